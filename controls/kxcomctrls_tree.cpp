/*
 * Draws a tree whose nodes carry further texts under the sections of a separate header, and
 * searches that tree. Qt asks the delegate to paint an item; the delegate turns the style flags
 * into a draw state and hands the line to DrawNode, which reads the section edges from the
 * attached header. The view hooks into the header's two resize callbacks, calls the former ones
 * first and puts them back when it lets go. Changes to a node's texts or to the header end in a
 * viewport repaint.
 */
#include "controls/kxcomctrls.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// Folds only a to z, so other letters must match exactly: "Abc" equals "aBC", but "ä" differs from
// "Ä". The length test comes first and keeps B.at(I) in range.
bool SameAsciiCase(const QString& A, const QString& B) {
    if (A.size() != B.size()) return false;
    for (qsizetype I = 0; I < A.size(); ++I) {
        char16_t X = A.at(I).unicode(), Y = B.at(I).unicode();
        if (X >= u'a' && X <= u'z') X -= 32;
        if (Y >= u'a' && Y <= u'z') Y -= 32;
        if (X != Y) return false;
    }
    return true;
}

// Tests a child before its own children, and its subtree before its next sibling. Parent itself is
// not tested, and no hit gives null.
template <class Match>
TkxTreeNode* Walk(const TkxTreeNode* Parent, bool Recurse, const Match& M) {
    for (int I = 0; I < Parent->childCount(); ++I) {
        auto* C = static_cast<TkxTreeNode*>(Parent->child(I));
        if (M(C)) return C;
        if (Recurse && C->childCount() > 0)
            if (auto* R = Walk(C, true, M)) return R;
    }
    return nullptr;
}

class TkxTreeDelegate : public QStyledItemDelegate {
public:
    explicit TkxTreeDelegate(TkxTreeView* View) : QStyledItemDelegate(View), FView(View) {}

    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        auto* Node = dynamic_cast<TkxTreeNode*>(FView->NodeFromIndex(Index));
        // An index without a TkxTreeNode falls back to Qt's own painting.
        if (!Node) return QStyledItemDelegate::paint(P, Option, Index);
        TCustomDrawState State = 0;
        if (Option.state & QStyle::State_Selected) State |= cdsSelected;
        if (Option.state & QStyle::State_HasFocus) State |= cdsFocused;
        FView->DrawNode(P, Option.rect, Node, State);
    }

private:
    TkxTreeView* FView;
};

Qt::Alignment SectionAlign(TAlignment A) {
    switch (A) {
        case TAlignment::taRightJustify:
            return Qt::AlignRight;
        case TAlignment::taCenter:
            return Qt::AlignHCenter;
        case TAlignment::taLeftJustify:
            break;
    }
    return Qt::AlignLeft;
}

}  // namespace

// ---- TkxTreeNode

void TkxTreeNode::Changed() {
    if (auto* V = TreeView()) V->viewport()->update();
}

void TkxTreeNode::SetSubItems(const QStringList& L) {
    FSubItems = L;
    Changed();
}

void TkxTreeNode::AddSubItem(const QString& S) {
    FSubItems.append(S);
    Changed();
}

void TkxTreeNode::SetSubItem(int I, const QString& S) {
    while (FSubItems.size() <= I) FSubItems.append(QString());
    FSubItems[I] = S;
    Changed();
}

void TkxTreeNode::ClearSubItems() {
    FSubItems.clear();
    Changed();
}

TkxTreeNode* TkxTreeNode::FindName(const QString& S, bool ARecurse) const {
    return Walk(this, ARecurse, [&](TkxTreeNode* C) { return SameAsciiCase(C->Text(), S); });
}

// Compares the pointers themselves; a null P finds the first node whose Data is null.
TkxTreeNode* TkxTreeNode::FindData(void* P, bool ARecurse) const {
    return Walk(this, ARecurse, [&](TkxTreeNode* C) { return C->Data() == P; });
}

// ---- TkxTreeView

TkxTreeView::TkxTreeView(QWidget* Parent) : TTreeView(Parent) {
    // The view is the delegate's parent and so frees it; setItemDelegate takes no ownership.
    setItemDelegate(new TkxTreeDelegate(this));
    auto Scrolled = [this](int) {
        if (OnScroll) OnScroll(this);
    };
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, Scrolled);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, Scrolled);
}

TkxTreeView::~TkxTreeView() {
    // The header may outlive the view, and its callbacks capture this, so they must be taken out
    // here.
    ReleaseHeader();
}

void TkxTreeView::ReleaseHeader() {
    if (!FHeader) return;
    FHeader->OnResize = FPrevResize;
    FHeader->OnSectionResize = FPrevSectionResize;
    // Without this the old header's later destruction would clear the callbacks saved for a new
    // header.
    disconnect(FHeader, nullptr, this, nullptr);
    FHeader = nullptr;
}

void TkxTreeView::SetHeaderControl(THeaderControl* H) {
    if (H == FHeader.data()) return;
    ReleaseHeader();
    FPrevResize = nullptr;
    FPrevSectionResize = nullptr;
    FHeader = H;
    if (H) {
        // Saved before they are replaced, since the wrappers below call them ahead of the repaint.
        FPrevResize = H->OnResize;
        FPrevSectionResize = H->OnSectionResize;
        H->OnResize = [this](QObject* Sender) {
            if (FPrevResize) FPrevResize(Sender);
            viewport()->update();
        };
        H->OnSectionResize = [this](QObject* Sender, int Section) {
            if (FPrevSectionResize) FPrevSectionResize(Sender, Section);
            viewport()->update();
        };
        // A header freed first leaves the view as without one.
        connect(H, &QObject::destroyed, this, [this] {
            // FHeader is already null here: Qt clears QPointers before it emits destroyed.
            FPrevResize = nullptr;
            FPrevSectionResize = nullptr;
            viewport()->update();
        });
    }
    viewport()->update();
}

void TkxTreeView::DrawNode(QPainter* P, const QRect& LineRect, TkxTreeNode* Node, TCustomDrawState State) {
    P->save();
    QColor Font = Node->FontColor.isValid() ? Node->FontColor : palette().color(QPalette::Text);
    QColor Brush = Node->BrushColor.isValid() ? Node->BrushColor : palette().color(QPalette::Base);
    // The event sees the node's colours; the selection colours replace them afterwards.
    if (OnAdvancedCustomDrawItem) OnAdvancedCustomDrawItem(this, Node, Font, Brush);
    const bool Sel = State & cdsSelected;
    if (Sel) {
        Brush = palette().color(QPalette::Highlight);
        Font = palette().color(QPalette::HighlightedText);
    }
    // 1. Erase the line from the text's left edge.
    QRect Line(LineRect.left(), LineRect.top(), viewport()->width() - LineRect.left(), LineRect.height());
    // The fill runs on under the sub item columns: a left edge of 40 in a viewport 300 wide gives
    // a width of 260.
    P->fillRect(Line, Brush);
    // 2. Caption rectangle, limited to the first column.
    const QFontMetrics FM(font());
    QRect Cap(LineRect.left(), LineRect.top(), FM.horizontalAdvance(Node->Text()) + 4, LineRect.height());
    // The caption stops 5 pixels short of the first section's right edge: 120 gives 115. Without
    // sections the viewport width takes that place.
    const int Limit =
        (FHeader && FHeader->SectionCount() > 0 ? FHeader->SectionRight(0) : viewport()->width()) - 5;
    if (Cap.right() > Limit) Cap.setRight(Limit);
    if (hasFocus() && currentItem() == Node && !RowSelect()) {
        P->setPen(QPen(Font, 1, Qt::DotLine));
        P->drawRect(Cap.adjusted(0, 0, -1, -1));
    }
    // 3. The caption, single line with an end ellipsis.
    Cap.setLeft(Cap.left() + 2);
    P->setPen(Font);
    // A deeply indented node can start beyond Limit, which makes the width negative, hence the
    // clamp to 0.
    P->drawText(Cap, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                FM.elidedText(Node->Text(), Qt::ElideRight, std::max(0, Cap.width())));
    // 4. Sub items in the header's further sections.
    if (FHeader) {
        // Four sections and five texts draw three sub items; a header without sections gives -1
        // and the loop does not run.
        const int N = std::min(FHeader->SectionCount() - 1, int(Node->SubItems().size()));
        for (int I = 1; I <= N; ++I) {
            QRect R(FHeader->SectionLeft(I), LineRect.top(),
                    FHeader->SectionRight(I) - FHeader->SectionLeft(I), LineRect.height());
            bool DefaultDraw = true;
            // The handler gets the index into SubItems, not the section number, and clears
            // DefaultDraw when it has painted the cell itself.
            if (OnCustomDrawSubItem) OnCustomDrawSubItem(this, Node, I - 1, State, R, DefaultDraw, P);
            if (!DefaultDraw) continue;
            P->setPen(State == cdsSelected ? QColor(Qt::white) : Font);
            QRect T = R.adjusted(5, 0, -5, 0);
            P->drawText(T,
                        SectionAlign(FHeader->Section(I).Alignment) | Qt::AlignVCenter | Qt::TextSingleLine,
                        FM.elidedText(Node->SubItems().at(I - 1), Qt::ElideRight, std::max(0, T.width())));
        }
    }
    P->restore();
}

void TkxTreeView::Click(const QPoint& Pos) {
    // Anywhere on a node's line selects it; below the last node nothing stays selected.
    SetSelected(NodeAt(QPoint(0, Pos.y())));
}
