#include "platform/ui/listview.h"

#include <QDrag>
#include <QHeaderView>
#include <QLineEdit>

#include <vector>

namespace {

Qt::Alignment ToQt(TAlignment A) {
    switch (A) {
        case TAlignment::taRightJustify:
            return Qt::AlignRight | Qt::AlignVCenter;
        case TAlignment::taCenter:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case TAlignment::taLeftJustify:
            break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Bottom-up merge sort; takes from the right run only when it compares strictly less,
// so equal items keep their order whatever the comparison does.
template <class T, class Less>
void MergeSort(std::vector<T>& V, Less RightFirst) {
    std::vector<T> Buf(V.size());
    const size_t N = V.size();
    for (size_t Width = 1; Width < N; Width *= 2) {
        for (size_t Lo = 0; Lo < N; Lo += 2 * Width) {
            size_t Mid = std::min(Lo + Width, N), Hi = std::min(Lo + 2 * Width, N);
            size_t I = Lo, J = Mid, K = Lo;
            while (I < Mid && J < Hi) Buf[K++] = RightFirst(V[J], V[I]) ? V[J++] : V[I++];
            while (I < Mid) Buf[K++] = V[I++];
            while (J < Hi) Buf[K++] = V[J++];
        }
        V.swap(Buf);
    }
}

}  // namespace

// ---- TListItem

void TListItem::SetCaption(const QString& S) {
    FCaption = S;
    Refresh();
}

void TListItem::SetSubItems(const QStringList& L) {
    FSubItems = L;
    Refresh();
}

void TListItem::AddSubItem(const QString& S) {
    FSubItems.append(S);
    Refresh();
}

void TListItem::SetSubItem(int I, const QString& S) {
    while (FSubItems.size() <= I) FSubItems.append(QString());
    FSubItems[I] = S;
    Refresh();
}

bool TListItem::Checked() const {
    return checkState(0) == Qt::Checked;
}

void TListItem::SetChecked(bool B) {
    setCheckState(0, B ? Qt::Checked : Qt::Unchecked);
}

int TListItem::Index() const {
    auto* V = treeWidget();
    return V ? V->indexOfTopLevelItem(const_cast<TListItem*>(this)) : -1;
}

TListView* TListItem::ListView() const {
    return qobject_cast<TListView*>(treeWidget());
}

void TListItem::Refresh() {
    TListView* V = ListView();
    if (!V) return;
    V->FInRefresh = true;
    Qt::ItemFlags F = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (!V->FReadOnly) F |= Qt::ItemIsEditable;
    if (V->FCheckboxes) {
        F |= Qt::ItemIsUserCheckable;
        if (QTreeWidgetItem::data(0, Qt::CheckStateRole).isNull()) setCheckState(0, Qt::Unchecked);
    }
    if (flags() != F)
        setFlags(F);
    else if (V->FUpdateCount > 0)
        V->FRefreshPending = true;
    else
        emitDataChanged();
    V->FInRefresh = false;
}

QVariant TListItem::data(int Column, int Role) const {
    if (Role == Qt::DisplayRole || Role == Qt::EditRole) {
        if (Column == 0) return FCaption;
        return Column - 1 < FSubItems.size() ? FSubItems.at(Column - 1) : QString();
    }
    if (Role == Qt::TextAlignmentRole) {
        TListView* V = ListView();
        if (V && Column < V->ColumnCount()) return int(ToQt(V->Column(Column).Alignment));
        return int(ToQt(TAlignment::taLeftJustify));
    }
    return QTreeWidgetItem::data(Column, Role);
}

void TListItem::setData(int Column, int Role, const QVariant& Value) {
    if (Role != Qt::DisplayRole && Role != Qt::EditRole) {
        QTreeWidgetItem::setData(Column, Role, Value);
        return;
    }
    // Only the caption is edited in place.
    if (Column != 0) return;
    QString S = Value.toString();
    if (S == FCaption) return;
    TListView* V = ListView();
    if (V && !V->FInRefresh && V->OnEdited) V->OnEdited(V, this, S);
    SetCaption(S);
}

bool TListItem::operator<(const QTreeWidgetItem& Other) const {
    const auto* O = Other.type() == ItemType ? static_cast<const TListItem*>(&Other) : nullptr;
    if (O && FSortSlot >= 0 && O->FSortSlot >= 0) return FSortSlot < O->FSortSlot;
    return QTreeWidgetItem::operator<(Other);
}

// ---- TListView

TListView::TListView(QWidget* Parent) : QTreeWidget(Parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    header()->setSortIndicatorShown(false);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    setColumnCount(1);
    setHeaderLabels({QString()});
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    ApplySelectionMode();
    connect(header(), &QHeaderView::sectionClicked, this, [this](int Section) {
        if (OnColumnClick) OnColumnClick(this, Section);
    });
}

void TListView::ApplyHeader() {
    const int N = std::max(1, ColumnCount());
    setColumnCount(N);
    QStringList Labels;
    for (const auto& C : FColumns) Labels << C.Caption;
    if (Labels.isEmpty()) Labels << QString();
    setHeaderLabels(Labels);
    for (int I = 0; I < ColumnCount(); ++I) {
        const auto& C = FColumns.at(I);
        headerItem()->setTextAlignment(I, ToQt(C.Alignment));
        if (C.AutoSize)
            header()->setSectionResizeMode(I, QHeaderView::ResizeToContents);
        else {
            header()->setSectionResizeMode(I, QHeaderView::Interactive);
            QTreeWidget::setColumnWidth(I, C.Width);
        }
    }
    for (int I = 0; I < ItemCount(); ++I) Item(I)->Refresh();
}

int TListView::AddColumn(const TListColumn& C) {
    FColumns.append(C);
    ApplyHeader();
    return ColumnCount() - 1;
}

void TListView::SetColumnWidth(int I, int Width) {
    FColumns[I].Width = Width;
    QTreeWidget::setColumnWidth(I, Width);
}

void TListView::ClearColumns() {
    FColumns.clear();
    ApplyHeader();
}

TListItem* TListView::AddItem(const QString& Caption) {
    auto* It = new TListItem;
    It->FCaption = Caption;
    addTopLevelItem(It);
    It->Refresh();
    return It;
}

TListItem* TListView::Item(int I) const {
    return static_cast<TListItem*>(topLevelItem(I));
}

void TListView::DeleteItem(int I) {
    delete takeTopLevelItem(I);
}

void TListView::ClearItems() {
    clear();
}

QList<TListItem*> TListView::SelectedItems() const {
    QList<TListItem*> R;
    for (int I = 0; I < ItemCount(); ++I)
        if (Item(I)->isSelected()) R.append(Item(I));
    return R;
}

TListItem* TListView::Selected() const {
    for (int I = 0; I < ItemCount(); ++I)
        if (Item(I)->isSelected()) return Item(I);
    return nullptr;
}

void TListView::SelectAll() {
    if (FMultiSelect) selectAll();
}

void TListView::SetMultiSelect(bool B) {
    FMultiSelect = B;
    ApplySelectionMode();
}

void TListView::SetRowSelect(bool B) {
    FRowSelect = B;
    ApplySelectionMode();
}

void TListView::ApplySelectionMode() {
    setSelectionMode(FMultiSelect ? QAbstractItemView::ExtendedSelection
                                  : QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(FRowSelect);
}

void TListView::SetReadOnly(bool B) {
    FReadOnly = B;
    for (int I = 0; I < ItemCount(); ++I) Item(I)->Refresh();
}

void TListView::SetCheckboxes(bool B) {
    FCheckboxes = B;
    for (int I = 0; I < ItemCount(); ++I) Item(I)->Refresh();
}

bool TListView::IsEditing() const {
    return state() == QAbstractItemView::EditingState;
}

void TListView::BeginUpdate() {
    if (FUpdateCount++ == 0) setUpdatesEnabled(false);
}

void TListView::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        if (FRefreshPending && ItemCount() > 0) {
            FRefreshPending = false;
            emit model()->dataChanged(model()->index(0, 0), model()->index(ItemCount() - 1, columnCount() - 1));
        }
        setUpdatesEnabled(true);
    }
}

bool TListView::CustomSort(const TLVCompare& Compare, std::intptr_t Data) {
    auto Cmp = [&](TListItem* A, TListItem* B) {
        if (Compare) return Compare(A, B, Data);
        int R = 0;
        if (OnCompare) OnCompare(this, A, B, Data, R);
        return R;
    };
    std::vector<TListItem*> V;
    V.reserve(ItemCount());
    for (int I = 0; I < ItemCount(); ++I) {
        V.push_back(Item(I));
        V.back()->FSortSlot = I;
    }
    SortStarting(V);
    try {
        MergeSort(V, [&](TListItem* R, TListItem* L) { return Cmp(L, R) > 0; });
    } catch (...) {
        SortFinished();
        for (auto* It : V) It->FSortSlot = -1;
        throw;
    }
    SortFinished();
    // The model moves the rows to the new places in one layout change; selection and the
    // current item go with them.
    for (size_t I = 0; I < V.size(); ++I) V[I]->FSortSlot = int(I);
    model()->sort(0, Qt::AscendingOrder);
    for (auto* It : V) It->FSortSlot = -1;
    return true;
}

bool TListView::AlphaSort() {
    if (OnCompare) return CustomSort(nullptr, 0);
    return CustomSort(
        [](TListItem* A, TListItem* B, std::intptr_t) { return A->Caption().compare(B->Caption()); }, 0);
}

void TListView::startDrag(Qt::DropActions Actions) {
    if (OnStartDrag) OnStartDrag(this);
    Q_UNUSED(Actions);
}
