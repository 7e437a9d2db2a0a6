#pragma once
// Tree view whose nodes show further texts in the columns of a separate header control.

#include "platform/ui/headerctl.h"
#include "platform/ui/treeview.h"

#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>

class QPainter;
class TkxTreeView;

// Drawing state of a node.
enum TCustomDrawStateFlag : unsigned { cdsSelected = 0x01, cdsFocused = 0x10, cdsHot = 0x40 };
using TCustomDrawState = unsigned;

class TkxTreeNode : public TTreeNode {
public:
    TkxTreeNode() = default;

    // Text i shows in header section i + 1. Changes repaint the view.
    const QStringList& SubItems() const { return FSubItems; }
    void SetSubItems(const QStringList& L);
    void AddSubItem(const QString& S);
    void SetSubItem(int I, const QString& S);
    void ClearSubItems();

    void* Data2 = nullptr;
    void* Data3 = nullptr;

    // First child (in order, depth first with ARecurse) whose text equals S, ASCII case ignored.
    TkxTreeNode* FindName(const QString& S, bool ARecurse) const;
    // The same walk, matching Data.
    TkxTreeNode* FindData(void* P, bool ARecurse) const;

private:
    void Changed();
    QStringList FSubItems;
};

using TTVCustomDrawSubItemEvent =
    std::function<void(TkxTreeView* Sender, TkxTreeNode* Node, int Index, TCustomDrawState State,
                       const QRect& Rect, bool& DefaultDraw, QPainter* Painter)>;

class TkxTreeView : public TTreeView {
    Q_OBJECT
public:
    explicit TkxTreeView(QWidget* Parent = nullptr);
    ~TkxTreeView() override;

    THeaderControl* HeaderControl() const { return FHeader.data(); }
    void SetHeaderControl(THeaderControl* H);

    TkxTreeNode* AddNode(TkxTreeNode* Parent, const QString& Text) {
        return static_cast<TkxTreeNode*>(AddChild(Parent, Text));
    }

    TTVCustomDrawSubItemEvent OnCustomDrawSubItem;
    std::function<void(QObject* Sender)> OnScroll;

    // Draws one node's line by the post-paint steps; used by the view's delegate.
    void DrawNode(QPainter* P, const QRect& LineRect, TkxTreeNode* Node, TCustomDrawState State);

protected:
    TTreeNode* CreateNode() override { return new TkxTreeNode; }
    void Click(const QPoint& Pos) override;

private:
    void ReleaseHeader();

    QPointer<THeaderControl> FHeader;
    std::function<void(QObject*)> FPrevResize;
    std::function<void(QObject*, int)> FPrevSectionResize;
};
