/*
 * Shows a tree whose nodes carry their own colours and reports left clicks. AddChild gets its
 * nodes from CreateNode, and lookups cast items to TTreeNode unchecked, so every item in the tree
 * must be one. Colours are resolved by the delegate whenever Qt prepares an item's style.
 */
#include "platform/ui/treeview.h"

#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

// Applies each node's own colours, after OnAdvancedCustomDrawItem had its say.
class TTreeColourDelegate : public QStyledItemDelegate {
public:
    explicit TTreeColourDelegate(TTreeView* View) : QStyledItemDelegate(View), FView(View) {}

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override {
        QStyledItemDelegate::initStyleOption(Option, Index);
        TTreeNode* Node = FView->NodeFromIndex(Index);
        if (!Node) return;
        // Copies, so what the handler changes holds for this pass only and the node keeps its
        // colours.
        QColor Font = Node->FontColor, Brush = Node->BrushColor;
        if (FView->OnAdvancedCustomDrawItem) FView->OnAdvancedCustomDrawItem(FView, Node, Font, Brush);
        if (Font.isValid()) Option->palette.setColor(QPalette::Text, Font);
        if (Brush.isValid()) Option->backgroundBrush = Brush;
    }

private:
    TTreeView* FView;
};

}  // namespace

// Gives nullptr while the node is in no tree.
TTreeView* TTreeNode::TreeView() const {
    return qobject_cast<TTreeView*>(treeWidget());
}

TTreeView::TTreeView(QWidget* Parent) : QTreeWidget(Parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new TTreeColourDelegate(this));
}

TTreeNode* TTreeView::AddChild(TTreeNode* Parent, const QString& Text) {
    TTreeNode* N = CreateNode();
    // Set before the node joins the tree, so no itemChanged signal is emitted for it.
    N->SetText(Text);
    if (Parent)
        Parent->addChild(N);
    else
        addTopLevelItem(N);
    return N;
}

void TTreeView::SetSelected(TTreeNode* N) {
    if (N)
        setCurrentItem(N);
    else {
        // Selected() reads the current item, so clearing the selection alone would still return
        // the old node.
        clearSelection();
        setCurrentItem(nullptr);
    }
}

void TTreeView::mousePressEvent(QMouseEvent* E) {
    if (E->button() == Qt::RightButton) {
        if (auto* N = NodeAt(E->position().toPoint())) setCurrentItem(N);
        // The base class never sees a right press; on empty space the current node stays.
        return;
    }
    QTreeWidget::mousePressEvent(E);
}

void TTreeView::mouseReleaseEvent(QMouseEvent* E) {
    // Qt finishes its own release handling before OnClick runs. The click is raised even where no
    // node lies.
    QTreeWidget::mouseReleaseEvent(E);
    if (E->button() == Qt::LeftButton) Click(E->position().toPoint());
}

void TTreeView::Click(const QPoint&) {
    if (OnClick) OnClick(this);
}
