#include "platform/ui/treeview.h"

#include <QMouseEvent>

TTreeView* TTreeNode::TreeView() const {
    return qobject_cast<TTreeView*>(treeWidget());
}

TTreeView::TTreeView(QWidget* Parent) : QTreeWidget(Parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

TTreeNode* TTreeView::AddChild(TTreeNode* Parent, const QString& Text) {
    TTreeNode* N = CreateNode();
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
        clearSelection();
        setCurrentItem(nullptr);
    }
}

void TTreeView::mousePressEvent(QMouseEvent* E) {
    if (E->button() == Qt::RightButton) {
        if (auto* N = NodeAt(E->position().toPoint())) setCurrentItem(N);
        return;
    }
    QTreeWidget::mousePressEvent(E);
}

void TTreeView::mouseReleaseEvent(QMouseEvent* E) {
    QTreeWidget::mouseReleaseEvent(E);
    if (E->button() == Qt::LeftButton) Click(E->position().toPoint());
}

void TTreeView::Click(const QPoint&) {
    if (OnClick) OnClick(this);
}
