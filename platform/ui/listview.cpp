/*
 * Shows a flat list in a QTreeView through a model that keeps no data of its own and reads the
 * items straight from the view's vector. Each item in a view holds a pointer back to it and its
 * own row number, which must match its place in the vector; the code that adds, removes or
 * reorders items renumbers them before it tells Qt that the change is done. A changed item
 * announces itself through Refresh, at once or, between BeginUpdate and EndUpdate, as one
 * announcement at the end. Sorting works out a new sequence first and then applies it in a single
 * Reorder.
 */
#include "platform/ui/listview.h"

#include "platform/ui/imagelist.h"
#include "platform/ui/mergesort.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>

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

}  // namespace

// Flat model over the view's item vector: row I is FItems[I], column 0 the caption, column C
// sub item C - 1.
class TListModel : public QAbstractTableModel {
public:
    explicit TListModel(TListView* View) : QAbstractTableModel(View), FView(View) {}

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override {
        return Parent.isValid() ? 0 : FView->ItemCount();
    }
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override {
        // Reports one column even when none is defined, so that captions still show. AddColumn and
        // ClearColumns depend on this placeholder column.
        return Parent.isValid() ? 0 : std::max(1, FView->ColumnCount());
    }

    // Item() checks the row, so an invalid index yields an empty value here and no flags in
    // flags().
    QVariant data(const QModelIndex& Index, int Role) const override {
        TListItem* It = FView->Item(Index.row());
        if (!It) return QVariant();
        const int C = Index.column();
        switch (Role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return It->text(C);
            case Qt::TextAlignmentRole:
                return int(
                    ToQt(C < FView->ColumnCount() ? FView->Column(C).Alignment : TAlignment::taLeftJustify));
            case Qt::CheckStateRole:
                if (C == 0 && FView->FCheckboxes) return int(It->FChecked ? Qt::Checked : Qt::Unchecked);
                break;
            case Qt::DecorationRole:
                if (C == 0 && FView->FSmallImages && FView->FSmallImages->HasImage(It->ImageIndex()))
                    return FView->FSmallImages->Icon(It->ImageIndex());
                break;
            default:
                break;
        }
        return QVariant();
    }

    // Emits no dataChanged itself: setText and SetChecked reach RowsChanged through Refresh when
    // something really changes.
    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override {
        TListItem* It = FView->Item(Index.row());
        if (!It || Index.column() != 0) return false;
        if (Role == Qt::EditRole) {
            It->setText(0, Value.toString());
            return true;
        }
        if (Role == Qt::CheckStateRole && FView->FCheckboxes) {
            // A value other than Qt::Checked, partially checked included, clears the tick.
            It->SetChecked(Value.toInt() == Qt::Checked);
            return true;
        }
        return false;
    }

    Qt::ItemFlags flags(const QModelIndex& Index) const override {
        TListItem* It = FView->Item(Index.row());
        if (!It) return Qt::NoItemFlags;
        Qt::ItemFlags F = It->flags();
        // The item's flags are meant for the whole row; editing and ticking apply to the caption
        // cell alone.
        if (Index.column() != 0) F &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        return F;
    }

    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
        if (Orientation != Qt::Horizontal || Section >= FView->ColumnCount()) return QVariant();
        if (Role == Qt::DisplayRole) return FView->Column(Section).Caption;
        if (Role == Qt::TextAlignmentRole) return int(ToQt(FView->Column(Section).Alignment));
        return QVariant();
    }

    void RowsChanged(int First, int Last) {
        // An empty list arrives here as 0 to -1 and must not be announced, as it has no valid
        // indexes.
        if (First <= Last) emit dataChanged(index(First, 0), index(Last, columnCount() - 1));
    }

    using QAbstractItemModel::beginInsertColumns;
    using QAbstractItemModel::beginInsertRows;
    using QAbstractItemModel::beginRemoveColumns;
    using QAbstractItemModel::beginRemoveRows;
    using QAbstractItemModel::beginResetModel;
    using QAbstractItemModel::changePersistentIndexList;
    using QAbstractItemModel::endInsertColumns;
    using QAbstractItemModel::endInsertRows;
    using QAbstractItemModel::endRemoveColumns;
    using QAbstractItemModel::endRemoveRows;
    using QAbstractItemModel::endResetModel;
    using QAbstractItemModel::persistentIndexList;

private:
    TListView* FView;
};

// ---- TListItem

TListItem::~TListItem() {
    // The view's own bulk deletions clear FView first, so this runs just for an item deleted on
    // its own.
    if (FView) FView->TakeItem(this);
}

void TListItem::SetCaption(const QString& S) {
    FCaption = S;
    Refresh();
}

void TListItem::SetSubItems(const QStringList& L) {
    FSubItems = L;
    Refresh();
}

void TListItem::SetImageIndex(int I) {
    if (I == FImageIndex) return;
    FImageIndex = I;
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

void TListItem::SetChecked(bool B) {
    if (FChecked == B) return;
    FChecked = B;
    Refresh();
}

// Without a view there is nothing to tell, so items can be filled before AddItems takes them. The
// generation rises even during an update, so that keys cached from the old texts count as stale at
// once; just the announcement waits for EndUpdate.
void TListItem::Refresh() {
    if (!FView) return;
    ++FView->FItemsGeneration;
    if (FView->FUpdateCount > 0)
        FView->FRefreshPending = true;
    else
        FView->FModel->RowsChanged(FRow, FRow);
}

QString TListItem::text(int Column) const {
    if (Column == 0) return FCaption;
    return Column > 0 && Column - 1 < FSubItems.size() ? FSubItems.at(Column - 1) : QString();
}

void TListItem::setText(int Column, const QString& S) {
    if (Column != 0 || S == FCaption) return;
    QString T = S;
    // The handler gets T by reference, and what it leaves there becomes the caption. SetCaption
    // called directly does not raise OnEdited.
    if (FView && FView->OnEdited) FView->OnEdited(FView, this, T);
    SetCaption(T);
}

Qt::ItemFlags TListItem::flags() const {
    Qt::ItemFlags F = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (!FView || !FView->FReadOnly) F |= Qt::ItemIsEditable;
    if (FView && FView->FCheckboxes) F |= Qt::ItemIsUserCheckable;
    return F;
}

bool TListItem::isSelected() const {
    if (!FView || !FView->selectionModel()) return false;
    // Column 0 stands for the whole row, because the view selects by rows.
    return FView->selectionModel()->isSelected(FView->FModel->index(FRow, 0));
}

void TListItem::setSelected(bool B) {
    if (!FView || !FView->selectionModel()) return;
    // No clear flag is passed, so the selection of other rows stays as it is.
    FView->selectionModel()->select(
        FView->FModel->index(FRow, 0),
        (B ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

// ---- TListView

TListView::TListView(QWidget* Parent) : QTreeView(Parent), FModel(new TListModel(this)) {
    setModel(FModel);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    // Qt's own sorting stays off; a header click just raises OnColumnClick, and its handler
    // decides whether to sort.
    setSortingEnabled(false);
    header()->setSortIndicatorShown(false);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    ApplySelectionMode();
    connect(header(), &QHeaderView::sectionClicked, this, [this](int Section) {
        if (OnColumnClick) OnColumnClick(this, Section);
    });
}

TListView::~TListView() {
    // The view lets go of the model before the items go, so nothing reads them after.
    setModel(nullptr);
    delete FModel;
    for (TListItem* It : FItems) {
        // Cleared before the delete, since the item's destructor would otherwise call TakeItem,
        // which changes FItems during this loop and uses the model already deleted.
        It->FView = nullptr;
        delete It;
    }
    FItems.clear();
}

// The header must already have section I, so AddColumn calls this after the model has announced
// the column.
void TListView::ApplyColumn(int I) {
    const auto& C = FColumns.at(I);
    if (C.AutoSize)
        header()->setSectionResizeMode(I, QHeaderView::ResizeToContents);
    else {
        header()->setSectionResizeMode(I, QHeaderView::Interactive);
        QTreeView::setColumnWidth(I, C.Width);
    }
}

int TListView::AddColumn(const TListColumn& C) {
    const int N = ColumnCount();
    ++FItemsGeneration;
    if (N == 0) {
        // The first column takes over the placeholder the model already reports, so the column
        // count stays 1 and just the header and cells are announced as changed. Later columns are
        // real insertions.
        FColumns.append(C);
        emit FModel->headerDataChanged(Qt::Horizontal, 0, 0);
        FModel->RowsChanged(0, ItemCount() - 1);
    } else {
        FModel->beginInsertColumns(QModelIndex(), N, N);
        FColumns.append(C);
        FModel->endInsertColumns();
    }
    ApplyColumn(N);
    return N;
}

void TListView::SetColumnWidth(int I, int Width) {
    // Column(I).Width keeps the width last set in code; one dragged by the user is not written
    // back here.
    FColumns[I].Width = Width;
    QTreeView::setColumnWidth(I, Width);
}

void TListView::ClearColumns() {
    const int N = ColumnCount();
    ++FItemsGeneration;
    // Column 0 is never announced as removed, because the model goes on reporting it as the
    // placeholder. With three columns, 1 and 2 are removed and 0 merely loses its definition.
    if (N > 1) {
        FModel->beginRemoveColumns(QModelIndex(), 1, N - 1);
        FColumns.erase(FColumns.begin() + 1, FColumns.end());
        FModel->endRemoveColumns();
    }
    FColumns.clear();
    emit FModel->headerDataChanged(Qt::Horizontal, 0, 0);
    FModel->RowsChanged(0, ItemCount() - 1);
}

TListItem* TListView::AddItem(const QString& Caption) {
    auto* It = new TListItem;
    It->FCaption = Caption;
    const int Row = ItemCount();
    ++FItemsGeneration;
    // Must come before FItems grows, as the model's row count is read from it. The item's view and
    // row are set before endInsertRows, when Qt may start to read the new row.
    FModel->beginInsertRows(QModelIndex(), Row, Row);
    It->FView = this;
    It->FRow = Row;
    FItems.push_back(It);
    FModel->endInsertRows();
    return It;
}

void TListView::AddItems(std::vector<TListItem*>&& Items) {
    if (Items.empty()) return;
    const size_t First = FItems.size();
    const bool Reset = First == 0;
    ++FItemsGeneration;
    if (Reset)
        FModel->beginResetModel();
    else
        FModel->beginInsertRows(QModelIndex(), int(First), int(First + Items.size() - 1));
    FItems.reserve(First + Items.size());
    for (TListItem* It : Items) {
        It->FView = this;
        It->FRow = int(FItems.size());
        FItems.push_back(It);
    }
    // The view owns the items now, so the caller's vector is left empty.
    Items.clear();
    if (Reset)
        FModel->endResetModel();
    else
        FModel->endInsertRows();
}

TListItem* TListView::Item(int I) const {
    return I >= 0 && I < ItemCount() ? FItems[size_t(I)] : nullptr;
}

// Detaches the item without deleting it; its destructor is the caller. The rows behind it move up
// by one and are renumbered before endRemoveRows, so that indexes built from FRow are right again
// when Qt reacts.
void TListView::TakeItem(TListItem* It) {
    const int Row = It->FRow;
    ++FItemsGeneration;
    FModel->beginRemoveRows(QModelIndex(), Row, Row);
    FItems.erase(FItems.begin() + Row);
    for (size_t I = size_t(Row); I < FItems.size(); ++I) FItems[I]->FRow = int(I);
    It->FView = nullptr;
    It->FRow = -1;
    FModel->endRemoveRows();
}

void TListView::DeleteItem(int I) {
    // The item's destructor takes it out of the view. An index out of range gives nullptr, and
    // deleting that does nothing.
    delete Item(I);
}

void TListView::ClearItems() {
    ++FItemsGeneration;
    // One reset replaces a removal, with its renumbering, for each item. FView is cleared below so
    // that the destructors do not call TakeItem.
    FModel->beginResetModel();
    for (TListItem* It : FItems) {
        It->FView = nullptr;
        delete It;
    }
    FItems.clear();
    FModel->endResetModel();
}

QList<TListItem*> TListView::SelectedItems() const {
    QList<TListItem*> R;
    if (!selectionModel() || FItems.empty()) return R;
    // Qt returns the ranges in no fixed row order. Marking rows first gives the items in row order
    // and each one once: ranges 5 to 6 and 2 to 3 yield rows 2, 3, 5, 6.
    std::vector<char> Marks(FItems.size(), 0);
    for (const QItemSelectionRange& S : selectionModel()->selection())
        if (S.left() == 0)
            for (int Row = std::max(0, S.top()); Row <= S.bottom() && Row < ItemCount(); ++Row)
                Marks[size_t(Row)] = 1;
    for (size_t I = 0; I < Marks.size(); ++I)
        if (Marks[I]) R.append(FItems[I]);
    return R;
}

TListItem* TListView::Selected() const {
    const QList<TListItem*> L = SelectedItems();
    return L.isEmpty() ? nullptr : L.first();
}

TListItem* TListView::NextSelected(const TListItem* Item) const {
    // An item that is in no view has index -1, so the search then starts at row 0.
    for (int I = Item->Index() + 1; I < ItemCount(); ++I)
        if (FItems[I]->Selected()) return FItems[I];
    return nullptr;
}

void TListView::SelectAll() {
    if (FMultiSelect) selectAll();
}

TListItem* TListView::currentItem() const {
    const QModelIndex I = currentIndex();
    return I.isValid() ? Item(I.row()) : nullptr;
}

void TListView::setCurrentItem(TListItem* It) {
    if (It && It->FView == this) setCurrentIndex(FModel->index(It->FRow, 0));
}

void TListView::editItem(TListItem* It, int Column) {
    // The model makes just column 0 editable, so for another column no editor opens.
    if (It && It->FView == this) edit(FModel->index(It->FRow, Column));
}

void TListView::SetMultiSelect(bool B) {
    FMultiSelect = B;
    ApplySelectionMode();
}

void TListView::SetRowSelect(bool B) {
    FRowSelect = B;
    ApplySelectionMode();
}

// Whole rows are selected in either mode, which isSelected and SelectedItems rely on. FRowSelect
// merely decides whether the focus is shown across all columns.
void TListView::ApplySelectionMode() {
    setSelectionMode(FMultiSelect ? QAbstractItemView::ExtendedSelection
                                  : QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(FRowSelect);
}

// Used for options that change flags or check marks but no texts, so the generation is left alone.
void TListView::ItemsChanged() {
    if (FUpdateCount > 0)
        FRefreshPending = true;
    else
        FModel->RowsChanged(0, ItemCount() - 1);
}

void TListView::SetReadOnly(bool B) {
    FReadOnly = B;
    ItemsChanged();
}

void TListView::SetSmallImages(const TImageList* Images) {
    if (Images == FSmallImages) return;
    FSmallImages = Images;
    // Unsetting the images leaves the icon size as it was.
    if (Images) setIconSize(QSize(Images->Width(), Images->Height()));
    viewport()->update();
}

void TListView::SetCheckboxes(bool B) {
    FCheckboxes = B;
    ItemsChanged();
}

bool TListView::IsEditing() const {
    return state() == QAbstractItemView::EditingState;
}

void TListView::BeginUpdate() {
    // Calls may nest, and just the outermost pair switches painting. Added and removed rows are
    // still announced to Qt at once in between.
    if (FUpdateCount++ == 0) setUpdatesEnabled(false);
}

void TListView::EndUpdate() {
    // A call without a matching BeginUpdate is ignored. The pending flag does not record which
    // rows changed, so all of them are announced, before painting resumes.
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        if (FRefreshPending) {
            FRefreshPending = false;
            FModel->RowsChanged(0, ItemCount() - 1);
        }
        setUpdatesEnabled(true);
    }
}

// Puts the items in the given order in one layout change; the selection, the current item
// and an open editor move with their items.
void TListView::Reorder(const std::vector<TListItem*>& Order) {
    emit FModel->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal above, because views and selection models may create persistent
    // indexes in response to it.
    const QModelIndexList From = FModel->persistentIndexList();
    std::vector<TListItem*> Moved;
    Moved.reserve(size_t(From.size()));
    // The items are looked up by their old rows while FItems still has the old order; afterwards
    // each index follows its item's new FRow. An index on row 2 whose item moves to the top
    // becomes row 0, same column.
    for (const QModelIndex& I : From) Moved.push_back(Item(I.row()));
    FItems = Order;
    for (size_t I = 0; I < FItems.size(); ++I) FItems[I]->FRow = int(I);
    QModelIndexList To;
    To.reserve(From.size());
    for (qsizetype I = 0; I < From.size(); ++I) {
        TListItem* It = Moved[size_t(I)];
        To.append(It ? FModel->index(It->FRow, From.at(I).column()) : QModelIndex());
    }
    FModel->changePersistentIndexList(From, To);
    emit FModel->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool TListView::CustomSort(const TLVCompare& Compare, std::intptr_t Data) {
    const size_t N = FItems.size();
    if (!Compare) {
        std::vector<int> Order(N);
        for (size_t I = 0; I < N; ++I) Order[I] = int(I);
        // Order {2, 0, 1} brings the third item to the front. This path does not raise the
        // generation, so a subclass can permute its keys along with the rows and go on using them.
        if (SortByKeys(Order)) {
            bool Same = true;
            std::vector<TListItem*> V(N);
            for (size_t I = 0; I < N; ++I) {
                V[I] = FItems[size_t(Order[I])];
                Same = Same && Order[I] == int(I);
            }
            if (!Same) Reorder(V);
            return true;
        }
    }
    auto Cmp = [&](TListItem* A, TListItem* B) {
        if (Compare) return Compare(A, B, Data);
        int R = 0;
        // With neither Compare nor OnCompare, R stays 0 and all items count as equal.
        if (OnCompare) OnCompare(this, A, B, Data, R);
        return R;
    };
    // The sort works on a copy, so Item() and Index() keep giving the old rows while the callbacks
    // run, and an exception leaves the list in its old order.
    std::vector<TListItem*> V = FItems;
    SortStarting();
    try {
        // True just when L compares strictly greater than R, so equal items are not reported as
        // out of order and the sort can stay stable.
        StableMergeSort(V, [&](TListItem* R, TListItem* L) { return Cmp(L, R) > 0; });
    } catch (...) {
        // SortFinished must also run when a comparison throws, so that it pairs with SortStarting.
        SortFinished();
        throw;
    }
    SortFinished();
    // An unchanged order causes no layout change and keeps cached keys valid.
    if (V != FItems) {
        ++FItemsGeneration;
        Reorder(V);
    }
    return true;
}

// Order {2, 0, 1} turns A, B, C into C, A, B. A list of the wrong length is ignored and the
// identity order changes nothing. Unlike the key path of CustomSort, this raises the generation.
void TListView::Arrange(const std::vector<int>& Order) {
    const size_t N = FItems.size();
    if (Order.size() != N) return;
    std::vector<TListItem*> V(N);
    bool Same = true;
    for (size_t I = 0; I < N; ++I) {
        V[I] = FItems[size_t(Order[I])];
        Same = Same && Order[I] == int(I);
    }
    if (Same) return;
    ++FItemsGeneration;
    Reorder(V);
}

bool TListView::AlphaSort() {
    // Passing no Compare lets SortByKeys try first. The caption sort below passes one and so skips
    // it; that comparison is case-sensitive.
    if (OnCompare) return CustomSort(nullptr, 0);
    return CustomSort(
        [](TListItem* A, TListItem* B, std::intptr_t) { return A->Caption().compare(B->Caption()); }, 0);
}

void TListView::startDrag(Qt::DropActions Actions) {
    // The base method is not called, so Qt starts no drag of its own.
    if (OnStartDrag) OnStartDrag(this);
    Q_UNUSED(Actions);
}
