#pragma once
// The table window's state as the statement builders take it: the column grid's rows with
// their saved texts and changed marks, the loaded record, the storage frame's CREATE lines,
// the comment, the options and the copy target. The builders read nothing else, so they run
// without a window; the window fills this value from its controls, a script or a test from a
// record alone.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

#include "controls/kxforms.h"
#include "objwin/table/ftable_define.h"

class TFDConnection;
class TkxStringGrid;

// The cells of a grdColumn row.
namespace TableCol {
inline constexpr int Key = 0;      // "1" for a key column
inline constexpr int Name = 1;     // column name
inline constexpr int Type = 2;     // type as shown
inline constexpr int Size = 3;     // "20", "10,2"
inline constexpr int NotNull = 4;  // "1" for NOT NULL
inline constexpr int Default = 5;  // default expression
inline constexpr int Comment = 6;  // column comment
inline constexpr int Count = 7;
}  // namespace TableCol

// One row of the column grid below the header.
struct TTableGridRow {
    std::array<QString, TableCol::Count> Cells;
    std::array<QString, TableCol::Count> Saved;   // GetSaveCells (empty beyond the saved rows)
    std::array<bool, TableCol::Count> Changed{};  // GetIsChangedCell
    int Position = 0;  // the object slot of column 1: the loaded position, 0 for an added row

    bool HasName() const { return !Cells[TableCol::Name].isEmpty(); }
    bool Checked(int Col) const { return Cells[size_t(Col)] == u"1"; }
};

// A column's settings that the grid does not show, kept by CREATE.
struct TTableColumnKept {
    int AttNum = 0;
    bool IsLocal = true;  // attislocal
    int InhCount = 0;     // attinhcount
    // The identity sequence (attidentity set).
    QString SeqSchema, SeqName, SeqType;
    qint64 SeqStart = 0, SeqIncrement = 0, SeqMin = 0, SeqMax = 0, SeqCache = 0;
    bool SeqCycle = false;
    // A serial column's sequence owned by the column (deptype 'a').
    QString OwnedSeqSchema, OwnedSeqName;
    QString Storage;         // attstorage when it differs from the type's: "p", "e", "m", "x"
    int Statistics = -1;     // attstattarget, -1 for the default
    QString Compression;     // attcompression: "p" pglz, "l" lz4, empty for the default
    QStringList Options;     // attoptions, "name=value"
    QStringList FdwOptions;  // attfdwoptions, "name=value"
};

// A constraint's settings beyond its definition.
struct TTableConstraintKept {
    TOid Oid;
    bool IsLocal = true;       // conislocal
    TOid Parent;               // conparentid: a partition's copy of its table's constraint
    QStringList IndexOptions;  // the key index's reloptions, "name=value"
    QString IndexTablespace;   // the key index's own tablespace, empty for the default
    QString Comment;
    bool HasComment = false;
};

// What CREATE keeps of a table beyond the record.
struct TTableKept {
    bool Read = false;
    QString PartitionKey;                            // pg_get_partkeydef
    QString PartitionBound;                          // pg_get_expr(relpartbound)
    QString PartitionParentSchema, PartitionParent;  // a partition's table
    QString ForeignServer;
    QStringList ForeignOptions;  // ftoptions, "name=value"
    QStringList RelOptions;      // reloptions, "name=value"
    QChar ReplicaIdentity;       // relreplident
    QString Owner;
    QList<TTableColumnKept> Columns;
    QList<TTableConstraintKept> Constraints;
    // Triggers a partition got from its table (tgparentid set): no script writes them.
    QList<TOid> ClonedTriggers;

    const TTableColumnKept* Column(int AttNum) const;
    const TTableConstraintKept* Constraint(TOid Oid) const;
};

// Reads what CREATE keeps of the table Oid. Catalog errors raise.
void ReadTableKept(TFDConnection& Connection, int DBVer, TOid Table, TTableKept& Kept);

struct TTableState {
    // The schema and name controls; for an existing table its catalog names.
    QString Schema;
    QString Name;
    bool IsNew = true;
    TTableDefine Define;  // the loaded record (tree, parents, columns); empty for a new table
    TTableKept Kept;

    // Rows 1 .. RowCount - 1 of grdColumn (the last one the input row) and its SaveRowCount.
    QList<TTableGridRow> Rows;
    int SaveRowCount = 0;

    // The storage frame: its CREATE lines (TfraStorage::GetSourceCreate), "一時表", chkLog and
    // the tablespace a new key's index goes to (cmbTBS; empty when hidden or empty).
    QStringList StorageLines;
    bool Temporary = false;
    bool Logged = true;
    QString KeyTablespace;

    QString Comment;  // txtComment
    QString SavedComment;

    bool UseLowerName = false;
    TSourceMode SourceMode = TSourceMode::smShow;
    // Storage clauses wanted: ShowStorageSource in a window, the script option Storage in a script.
    bool StorageWanted = false;
    int ScriptOwner = 0;    // GlobalScriptOption.Owner
    QString MetaDefSchema;  // the connection's MetaDefSchema
    bool DefineTabActive = true;
    bool ReCreating = false;  // NeedsCreate, for an existing table
    // A script under another name (both set) and its index option.
    QString CopySchema;
    QString CopyTable;
    bool CopyIndex = false;
    // The script writer writes the ATTACH of a partition itself, after the indexes.
    bool WithoutAttach = false;
    // The rebuild writes the sequences' OWNED BY itself, after the owner.
    bool WithoutOwnedBy = false;
    bool SourceTabActive = false;
    // The storage frame's ALTER parts: IsCreate, GetSourceAlterN's items, GetSourceAlterV's and
    // GetSourceAlterP's statements.
    bool StorageIsCreate = false;
    QStringList StorageAlterN, StorageAlterV, StorageAlterP;

    bool Script() const { return SourceMode == TSourceMode::smText; }
    bool UnderOtherName() const { return !CopySchema.isEmpty() && !CopyTable.isEmpty(); }
    // GetSchemaPrefixEx: the quoted schema and ".", or none by the script option Owner.
    QString SchemaPrefix(const QString& ASchema, const QString& CompareSchema) const;
    // A name the catalog gave (QuoteIdent's rule, but a text that looks quoted is quoted whole).
    QString QuoteName(const QString& Name) const;
    // The name in row R's name cell: a loaded, unchanged name as a catalog name, else as typed.
    QString QuoteColumn(const TTableGridRow& R) const;
    // The table's own name and schema, quoted by where they came from.
    QString QuoteTable() const;
    // The loaded column of a row, nullptr for an added one.
    const TTableColumnDefine* LoadedColumn(const TTableGridRow& R) const;
};

// The state of a freshly loaded table, as the loader leaves the controls: the grid rows of the
// record's columns and the input row, saved; the comment; options from GlobalOption and
// GlobalScriptOption for SourceMode.
TTableState TableStateFromDefine(const TTableDefine& D, const TTableKept& K = {},
                                 TSourceMode Mode = TSourceMode::smShow);

// The rows of a column grid with its saved state; the object slot of column 1 holds the loaded
// position.
QList<TTableGridRow> TableGridRows(const TkxStringGrid& Grid);
