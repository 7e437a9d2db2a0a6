#pragma once
// Tree view: nodes with text, image, Data and their own colours.

#include <QColor>
#include <QTreeWidget>

#include <functional>

class TTreeView;

class TTreeNode : public QTreeWidgetItem {
public:
    TTreeNode() = default;
    virtual ~TTreeNode() = default;

    QString Text() const { return text(0); }
    void SetText(const QString& S) { setText(0, S); }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int I) { FImageIndex = I; }
    void* Data() const { return FData; }
    void SetData(void* P) { FData = P; }
    int Count() const { return childCount(); }
    TTreeNode* Item(int I) const { return static_cast<TTreeNode*>(child(I)); }
    TTreeNode* Parent() const { return static_cast<TTreeNode*>(parent()); }
    TTreeView* TreeView() const;

    // Per-node colours; invalid means the view's own.
    QColor FontColor;
    QColor BrushColor;

private:
    int FImageIndex = -1;
    void* FData = nullptr;
};

class TTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TTreeView(QWidget* Parent = nullptr);

    // Adds a node made by CreateNode under Parent (top level when null).
    TTreeNode* AddChild(TTreeNode* Parent, const QString& Text);
    int TopCount() const { return topLevelItemCount(); }
    TTreeNode* TopItem(int I) const { return static_cast<TTreeNode*>(topLevelItem(I)); }
    TTreeNode* Selected() const { return static_cast<TTreeNode*>(currentItem()); }
    void SetSelected(TTreeNode* N);
    void ClearNodes() { clear(); }
    TTreeNode* NodeAt(const QPoint& ViewportPos) const {
        return static_cast<TTreeNode*>(itemAt(ViewportPos));
    }

    TTreeNode* NodeFromIndex(const QModelIndex& I) const { return static_cast<TTreeNode*>(itemFromIndex(I)); }

    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool B) { FRowSelect = B; }

    // Lets the owner set a node's colours before it is drawn.
    std::function<void(QObject* Sender, TTreeNode* Node, QColor& FontColor, QColor& BrushColor)>
        OnAdvancedCustomDrawItem;
    std::function<void(QObject* Sender)> OnClick;

protected:
    virtual TTreeNode* CreateNode() { return new TTreeNode; }
    // Mouse press: a right click selects the node under the cursor.
    void mousePressEvent(QMouseEvent* E) override;
    void mouseReleaseEvent(QMouseEvent* E) override;
    // A left click released at Pos (viewport coordinates); raises OnClick.
    virtual void Click(const QPoint& Pos);

private:
    bool FRowSelect = false;
};
