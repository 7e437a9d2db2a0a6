#pragma once
// What ties a data grid to its dataset: the data link with the grid's field map, the list of
// selected records, and the record operations both grids share (pasting records, deleting
// the selection, copying selected records, the auto-commit bracket).

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "platform/db/dataset.h"

class QWidget;
class TFDConnection;
class TFDField;

// The grid side of a link. Both data grids implement it; the link and the bookmark list call
// it where the grid must react.
class TDBGridLinkHost {
public:
    virtual ~TDBGridLinkHost() = default;

    // The link became active or inactive.
    virtual void LinkActive(bool Value) = 0;
    // The records changed, or the dataset scrolled.
    virtual void DataChanged() = 0;
    // The dataset went between browse, edit and insert.
    virtual void EditingChanged() = 0;
    // A field of the current record changed (none: all of them).
    virtual void RecordChanged(TFDField* Field) = 0;
    // The fields changed: rebuild the layout. The link keeps the layout-from-dataset flag set
    // for the call.
    virtual void LayoutChanged() = 0;
    virtual bool& LayoutFromDatasetFlag() = 0;
    // Writes the grid's pending edit text into its selected field.
    virtual void UpdateData() = 0;
    // Makes Field's column (row) current; true when the grid then showed its editor for it.
    virtual bool FocusField(TFDField* Field) = 0;
    // Repaints the current record's grid row (column), or the whole grid.
    virtual void InvalidateCurrentRecord() = 0;
    virtual void InvalidateGrid() = 0;
};

class TGridDataLink : public TDataLink {
public:
    // The largest field map.
    static inline constexpr int MaxMapSize = 268435455;

    explicit TGridDataLink(TDBGridLinkHost* Grid);
    ~TGridDataLink() override;

    TDBGridLinkHost* Grid() const { return FGrid; }

    // Appends the field of FieldName to the map: looked up by FindField on a sparse map (no
    // field: -1), else by FieldByName, which raises for a missing name. Always true.
    bool AddMapping(const QString& FieldName);
    void ClearMapping();
    int FieldCount() const { return FFieldCount; }
    // The field of map entry I; none outside the map or for a -1 entry.
    TFDField* Fields(int I) const;
    // The dataset index of map entry I; -1 outside the map.
    int FieldIndex(int I) const;
    bool SparseMap() const { return FSparseMap; }
    void SetSparseMap(bool Value) { FSparseMap = Value; }
    // True without a dataset; false when a sparse map has an entry without a field.
    bool DefaultFields() const;

    // The grid holds edit text not yet written to its field.
    void Modified() { FModified = true; }
    bool IsModified() const { return FModified; }
    bool InUpdateData() const { return FInUpdateData; }
    // With pending edit text: reloads it from the fields. Otherwise cancels the dataset's
    // edit or insert.
    void Reset();

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int Distance) override;
    void EditingChanged() override;
    void RecordChanged(TFDField* Field) override;
    void LayoutChanged() override;
    void FocusControl(TFDField** Field) override;
    void UpdateData() override;

private:
    TDBGridLinkHost* FGrid;
    int FFieldCount = 0;
    std::vector<int> FFieldMap;
    bool FModified = false;
    bool FInUpdateData = false;
    bool FSparseMap = false;
};

// The selected records of a grid, as bookmarks in dataset order.
class TBookmarkList {
public:
    TBookmarkList(TDBGridLinkHost* Grid, TGridDataLink* Link);

    int Count() const { return int(FList.size()); }
    // Empties the list and repaints the grid when it held something.
    void Clear();
    // Binary search in dataset order. Index: the bookmark's place, or where it would go.
    bool Find(const TBookmark& Item, int& Index) const;
    int IndexOf(const TBookmark& Item) const;
    const TBookmark& Item(int Index) const { return FList.at(Index); }
    const QList<TBookmark>& Items() const { return FList; }
    // Selects or unselects the current record. Raises EInvalidGridOperation while the link
    // is inactive.
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool Value);
    // Selects or unselects the record of Bookmark (no repaint).
    void Select(const TBookmark& Bookmark, bool Value);
    // Deletes every selected record from the dataset, last to first, with the dataset's
    // controls disabled. Escape stops it between records; the records deleted stay deleted.
    void Delete();
    // Leaves edit mode and drops the bookmarks the dataset no longer knows; true when any was
    // dropped.
    bool Refresh();
    // The grid's link became active or inactive: empties the list.
    void LinkActive(bool Value);

private:
    TBookmark CurrentBookmark() const;

    TDBGridLinkHost* FGrid;
    TGridDataLink* FLink;
    QList<TBookmark> FList;
    // The last lookup.
    mutable TBookmark FCache;
    mutable int FCacheIndex = -1;
    mutable bool FCacheFind = false;
    bool FLinkActive = false;
};

// While it lives, the connection's auto-commit switch is the commit-on-every-post option;
// it is set back to off at the end. Posts decide by the option and the transaction state
// alone, so a post outside a bracket commits the same way.
class TGridAutoCommit {
public:
    explicit TGridAutoCommit(TDataSet* DataSet);
    ~TGridAutoCommit();
    TGridAutoCommit(const TGridAutoCommit&) = delete;
    TGridAutoCommit& operator=(const TGridAutoCommit&) = delete;

private:
    TFDConnection* FConnection = nullptr;
};

// The connection a grid's dataset runs on (none for other datasets).
TFDConnection* DataSetConnection(TDataSet* DataSet);

// Inserts one record a line and posts it by the next insert, values in the order of the
// grid's fields (those beyond the field count dropped), with the dataset's controls disabled
// and the hourglass shown. Ends on a new empty record in insert mode. Escape stops it between
// records; what was posted stays. A failed post raises with that record still in insert.
// Fields: the grid's field for each position (none, or a field that cannot be modified: the
// value is dropped).
void PasteGridRecords(TDataSet* DataSet, const std::vector<TFDField*>& Fields,
                      const QList<QStringList>& Records);

// The copy text of the selected records, read by bookmark without moving the current record
// (a pending edit is neither posted nor lost): each record's Fields, as full text, in order.
// Escape stops it; the result is then empty and Stopped is set.
QString CopyGridRecords(TDataSet* DataSet, const QList<TBookmark>& Bookmarks,
                        const std::vector<TFDField*>& Fields, bool* Stopped = nullptr);
