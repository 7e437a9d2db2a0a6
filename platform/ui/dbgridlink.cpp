/*
 * Connects a data grid to its dataset: dataset events are passed on to the grid host, and a
 * pending-text flag decides whether the grid is asked to write its text back. The bookmark list
 * keeps the selection sorted by the dataset's own comparison and caches the last lookup, which
 * must be dropped whenever the list changes. Paste, copy and bulk delete poll for Escape between
 * records. Scope objects undo temporary state, such as disabled controls, even when an exception
 * ends the work.
 */
#include "platform/ui/dbgridlink.h"

#include <algorithm>

#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/customgrid.h"
#include "platform/ui/dbgridshared.h"
#include "platform/ui/escwatch.h"
#include "platform/ui/waitcursor.h"

namespace {

// Nested DisableControls for a scope.
class TControlsDisabled {
public:
    explicit TControlsDisabled(TDataSet* DataSet) : FDataSet(DataSet) { FDataSet->DisableControls(); }
    ~TControlsDisabled() { FDataSet->EnableControls(); }
    // A copy would call EnableControls a second time for a single DisableControls.
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    TDataSet* FDataSet;
};

}  // namespace

// --- data link ---

TGridDataLink::TGridDataLink(TDBGridLinkHost* Grid) : FGrid(Grid) {
    SetVisualControl(true);
}

TGridDataLink::~TGridDataLink() {
    ClearMapping();
}

bool TGridDataLink::AddMapping(const QString& FieldName) {
    if (FFieldCount >= MaxMapSize)
        RaiseGridOperationError(QStringLiteral("グリッドの 256 カラム数の限界を超えました"));
    TFDField* field = nullptr;
    // A sparse map stores -1 for a name it cannot resolve. Otherwise the error is raised before
    // the count changes, so a failed call leaves the map as it was.
    if (TDataSet* ds = DataSet()) {
        field = FSparseMap ? ds->FindField(FieldName) : &ds->FieldByName(FieldName);
    } else if (!FSparseMap) {
        RaiseGridOperationError(QStringLiteral("Field '%1' not found").arg(FieldName));
    }
    // The vector's size is the room available and FFieldCount the part in use, so the room goes 8,
    // 16, 32 and so on. Doubling is done in 64 bits and then capped at MaxMapSize.
    if (int(FFieldMap.size()) == FFieldCount) {
        const qint64 grown = FFieldMap.empty() ? 8 : qint64(FFieldMap.size()) * 2;
        FFieldMap.resize(size_t(std::min<qint64>(std::max<qint64>(grown, FFieldCount + 1), MaxMapSize)));
    }
    FFieldMap[size_t(FFieldCount)] = field ? field->Index() : -1;
    ++FFieldCount;
    return true;
}

void TGridDataLink::ClearMapping() {
    FFieldMap.clear();
    FFieldCount = 0;
}

// The stored index dates from AddMapping, so it is checked against the present field count. An
// entry left over from a wider result gives null instead of reading past the fields.
TFDField* TGridDataLink::Fields(int I) const {
    const int index = FieldIndex(I);
    TDataSet* ds = DataSet();
    if (index < 0 || !ds || !ds->Active() || index >= ds->FieldCount()) return nullptr;
    return &ds->Fields(index);
}

int TGridDataLink::FieldIndex(int I) const {
    return I >= 0 && I < FFieldCount ? FFieldMap[size_t(I)] : -1;
}

bool TGridDataLink::DefaultFields() const {
    if (!DataSet()) return true;
    if (FSparseMap)
        for (int i = 0; i < FFieldCount; ++i)
            if (FFieldMap[size_t(i)] < 0) return false;
    // Our datasets make their fields from the result: always default fields.
    return true;
}

// While text is pending, the first call only discards it, because RecordChanged also clears
// FModified. A second call then finds the flag clear and cancels the dataset's edit or insert.
void TGridDataLink::Reset() {
    if (FModified)
        RecordChanged(nullptr);
    else if (TDataSet* ds = DataSet(); ds && (ds->State() == dsEdit || ds->State() == dsInsert))
        ds->Cancel();
}

void TGridDataLink::ActiveChanged() {
    FGrid->LinkActive(Active());
    FModified = false;
}

void TGridDataLink::DataSetChanged() {
    FGrid->DataChanged();
    FModified = false;
}

// Unlike DataSetChanged, this leaves FModified as it is.
void TGridDataLink::DataSetScrolled(int Distance) {
    (void)Distance;
    FGrid->DataChanged();
}

void TGridDataLink::EditingChanged() {
    FGrid->EditingChanged();
}

void TGridDataLink::RecordChanged(TFDField* Field) {
    FGrid->RecordChanged(Field);
    FModified = false;
}

void TGridDataLink::LayoutChanged() {
    bool& flag = FGrid->LayoutFromDatasetFlag();
    // The former value is put back rather than false, so a nested call does not clear the flag for
    // an outer one that is still running.
    const bool saved = flag;
    flag = true;
    try {
        FGrid->LayoutChanged();
    } catch (...) {
        flag = saved;
        throw;
    }
    flag = saved;
    TDataLink::LayoutChanged();
}

// The caller's pointer is cleared only when the grid has taken the field, which tells the caller
// that the request was met.
void TGridDataLink::FocusControl(TFDField** Field) {
    if (Field && *Field && FGrid->FocusField(*Field)) *Field = nullptr;
}

void TGridDataLink::UpdateData() {
    FInUpdateData = true;
    // Clears the flag on an exception too. FModified then stays set, so the text still counts as
    // pending.
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{FInUpdateData};
    if (FModified) FGrid->UpdateData();
    FModified = false;
}

// --- bookmark list ---

TBookmarkList::TBookmarkList(TDBGridLinkHost* Grid, TGridDataLink* Link) : FGrid(Grid), FLink(Link) {}

void TBookmarkList::Clear() {
    if (FList.isEmpty()) return;
    FList.clear();
    FCacheIndex = -1;
    FGrid->InvalidateGrid();
}

// Needs FList sorted by this same comparison. Looking for 20 in 10, 20, 30: middle is 1 and
// matches, low becomes 1 and high 0, so the loop ends with Index 1. Looking for 15 also ends with
// Index 1, but not found: that is where it would be inserted.
bool TBookmarkList::Find(const TBookmark& Item, int& Index) const {
    // An index of -1 marks the cache as empty. A failed lookup is cached as well, together with
    // its insertion place.
    if (FCacheIndex >= 0 && Item == FCache) {
        Index = FCacheIndex;
        return FCacheFind;
    }
    TDataSet* ds = FLink->DataSet();
    auto compare = [&](const TBookmark& a, const TBookmark& b) {
        return ds ? ds->CompareBookmarks(a, b) : (a < b ? -1 : (b < a ? 1 : 0));
    };
    bool found = false;
    int low = 0;
    int high = int(FList.size()) - 1;
    // Selections usually grow at the end: try past the last entry first.
    if (high >= 0 && compare(FList.at(high), Item) < 0) {
        // The loop is skipped and the place is the end of the list, so selecting records in
        // dataset order costs one comparison each.
        low = high + 1;
    } else {
        while (high >= low) {
            const int middle = (low + high) / 2;
            const int c = compare(FList.at(middle), Item);
            if (c < 0) {
                low = middle + 1;
            } else {
                high = middle - 1;
                if (c == 0) {
                    low = middle;
                    found = true;
                }
            }
        }
    }
    Index = low;
    FCache = Item;
    FCacheIndex = low;
    FCacheFind = found;
    return found;
}

int TBookmarkList::IndexOf(const TBookmark& Item) const {
    int index = 0;
    return Find(Item, index) ? index : -1;
}

TBookmark TBookmarkList::CurrentBookmark() const {
    if (!FLink->Active())
        RaiseGridOperationError(QStringLiteral("データセットは閉じているため, この操作は実行できません"));
    return FLink->DataSet()->GetBookmark();
}

bool TBookmarkList::CurrentRowSelected() const {
    const TBookmark bookmark = CurrentBookmark();
    int index = 0;
    return !bookmark.isEmpty() && Find(bookmark, index);
}

// Inserting at the place Find reports is what keeps the list sorted. An empty bookmark, or a
// record already in the wanted state, changes nothing.
void TBookmarkList::Select(const TBookmark& Bookmark, bool Value) {
    if (Bookmark.isEmpty()) return;
    int index = 0;
    if (Find(Bookmark, index) == Value) return;
    if (Value)
        FList.insert(index, Bookmark);
    else
        FList.removeAt(index);
    // The insertion or removal has shifted positions, so the cached place no longer holds.
    FCacheIndex = -1;
}

void TBookmarkList::SetCurrentRowSelected(bool Value) {
    const TBookmark bookmark = CurrentBookmark();
    if (bookmark.isEmpty()) return;
    int index = 0;
    if (Find(bookmark, index) == Value) return;
    // Select looks the bookmark up again, but the cache just filled answers at once.
    Select(bookmark, Value);
    FGrid->InvalidateCurrentRecord();
}

void TBookmarkList::Delete() {
    TDataSet* ds = FLink->DataSet();
    if (!ds || FList.isEmpty()) return;
    TkxWaitCursor wait;
    TkxLongWork work;
    TControlsDisabled disabled(ds);
    while (!FList.isEmpty()) {
        if (TkxEscWatcher::Poll()) break;
        const TBookmark bookmark = FList.last();
        // A bookmark the dataset no longer knows is dropped from the list without deleting
        // anything.
        if (ds->BookmarkValid(bookmark)) {
            ds->GotoBookmark(bookmark);
            ds->Delete();
        }
        // Done only after the delete has returned: if that raises, the record stays selected.
        FList.removeLast();
        FCacheIndex = -1;
    }
}

bool TBookmarkList::Refresh() {
    TDataSet* ds = FLink->DataSet();
    if (!ds) return false;
    bool dropped = false;
    // Repaints on every way out, so bookmarks dropped before an exception do not stay drawn as
    // selected.
    struct TResync {
        TBookmarkList* List;
        bool& Dropped;
        ~TResync() {
            if (Dropped) List->FGrid->InvalidateGrid();
        }
    } resync{this, dropped};
    ds->CheckBrowseMode();
    // Runs backwards so that a removal does not shift the entries still to be checked.
    for (int i = int(FList.size()) - 1; i >= 0; --i) {
        if (!ds->BookmarkValid(FList.at(i))) {
            FList.removeAt(i);
            FCacheIndex = -1;
            dropped = true;
        }
    }
    return dropped;
}

void TBookmarkList::LinkActive(bool Value) {
    Clear();
    FLinkActive = Value;
}

// --- record operations ---

TFDConnection* DataSetConnection(TDataSet* DataSet) {
    // The cast gives null for a null dataset or one of another class, and TGridAutoCommit then has
    // nothing to switch.
    const auto* query = qobject_cast<TFDQuery*>(DataSet);
    return query ? query->Connection() : nullptr;
}

TGridAutoCommit::TGridAutoCommit(TDataSet* DataSet) : FConnection(DataSetConnection(DataSet)) {
    if (FConnection) FConnection->TxOptions().AutoCommit = FDUpdateToCommit();
}

TGridAutoCommit::~TGridAutoCommit() {
    if (FConnection) FConnection->TxOptions().AutoCommit = false;
}

void PasteGridRecords(TDataSet* DataSet, const std::vector<TFDField*>& Fields,
                      const QList<QStringList>& Records) {
    if (!DataSet || Records.isEmpty()) return;
    TkxWaitCursor wait;
    TkxLongWork work;
    TControlsDisabled disabled(DataSet);
    TGridAutoCommit autoCommit(DataSet);
    // Fields the result cannot take (generated, expression columns) drop their values, so a
    // copied record pastes back and no record is left half filled.
    std::vector<TFDField*> writable(Fields.size());
    // Fields that cannot be written stay null in their position, so the later values still line up
    // with their own fields.
    for (size_t i = 0; i < Fields.size(); ++i)
        if (Fields[i] && Fields[i]->CanModify()) writable[i] = Fields[i];
    // Each insert posts the record before it. Two pasted records take three inserts: the last one
    // posts the second record and leaves the empty one. After Escape the last filled record is
    // already posted.
    DataSet->Insert();
    for (const QStringList& values : Records) {
        if (TkxEscWatcher::Poll()) break;
        // A line with fewer values than fields leaves the remaining fields as the insert set them.
        const int n = std::min<int>(int(values.size()), int(writable.size()));
        for (int i = 0; i < n; ++i)
            if (TFDField* field = writable[size_t(i)]) field->SetText(values.at(i));
        // The next insert posts this record.
        DataSet->Insert();
    }
}

QString CopyGridRecords(TDataSet* DataSet, const QList<TBookmark>& Bookmarks,
                        const std::vector<TFDField*>& Fields, bool* Stopped) {
    if (Stopped) *Stopped = false;
    if (!DataSet || !DataSet->Active()) return {};
    TkxWaitCursor wait;
    TkxLongWork work;
    // Reading by bookmark puts another record's values into the fields. This loads the current
    // record again on every exit, including Escape and exceptions.
    struct TReadBack {
        TDataSet* DataSet;
        ~TReadBack() { DataSet->ReadCurrentRecord(); }
    } readBack{DataSet};
    // The count only serves to reserve room, since records that cannot be read are skipped below.
    TGridCopyText text(int(Bookmarks.size()));
    QStringList values;
    values.reserve(int(Fields.size()));
    for (const TBookmark& bookmark : Bookmarks) {
        if (TkxEscWatcher::Poll()) {
            if (Stopped) *Stopped = true;
            return {};
        }
        if (!DataSet->ReadBookmarkRecord(bookmark)) continue;
        values.clear();
        // A missing field still adds an empty value, so the columns stay aligned across records.
        for (TFDField* field : Fields) values.append(field ? field->AsString() : QString());
        text.AddRecord(values);
    }
    return text.TakeText();
}
