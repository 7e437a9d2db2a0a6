#pragma once
// The index window's record: what the loader read of one index, what the window's controls
// hold, and what the index has that no control shows (kept parts, written back by every
// re-create and script). The statement builders are functions of the record and a context of
// options; the loader fills the record from the catalogs.

#include <QString>
#include <QStringList>

class TfrmObjectIntf;

// One key column or key expression of an index, with its decoration as SQL text (each part
// with its leading blank, empty when the index has none).
struct TIndexKey {
    QString Column;      // raw name of a key column; empty for an expression
    QString Expression;  // an expression key as the server writes it ("lower(b)", "(a + 1)")
    QString Collation;   // " COLLATE \"C\""
    QString OpClass;     // " text_pattern_ops", with its parameters when it has any
    QString Order;       // " DESC", " DESC NULLS LAST", " NULLS FIRST"
};

// What the definition tab and the tablespace combo hold; the record keeps it twice: as loaded
// and as edited.
struct TIndexValues {
    QString TableSchema, TableName;  // cmbTableOwner, cmbTableName
    int IndexType = 0;               // cmbIndexType: 0 column index, 1 expression index
    bool Unique = false;             // chkUnique
    QString Method;                  // the checked radio button: "btree", "hash", "brin" or none ("")
    QStringList Columns;             // lstIdxCol: raw column names, in index order
    QString Func;                    // txtFunc: one key per line
    QString Tablespace;              // fraStorage.cmbTBS

    bool operator==(const TIndexValues&) const = default;
};

// What an existing index has that no control holds.
struct TIndexKept {
    QString AccessMethod;   // pg_am.amname
    QList<TIndexKey> Keys;  // the key columns and expressions, in index order
    QStringList Include;    // raw names of the INCLUDE columns
    bool NullsNotDistinct = false;
    QStringList With;   // "name=value" of the index's storage parameters
    QString Predicate;  // the WHERE condition without WHERE
    bool HasComment = false;
    QString Comment;
    bool ClusterOn = false;        // the table's CLUSTER ON mark
    bool ReplicaIdentity = false;  // the table's REPLICA IDENTITY USING INDEX mark
    // The index of the parent table this one is attached to (catalog names; empty: none).
    QString ParentSchema, ParentName;
    // The database's default tablespace when the index has none of its own: an index of a
    // partitioned table may not name it.
    QString DefaultTablespace;
};

struct TIndexDefine {
    QString Schema, Name;  // the index (catalog names once it exists)
    bool Exists = false;   // loaded from the catalogs
    bool Found = true;     // false when the loader found no catalog row
    // The table name is a catalog name (loaded, proposed by the caller or picked from the
    // list), quoted raw; a typed one goes through QuoteIdent.
    bool TableNameRaw = true;
    QChar IndexKind;        // 'i', or 'I' for an index of a partitioned table
    QChar TableKind;        // relkind of the table: 'r', 'p', 'm', 't'
    bool ReadOnly = false;  // the index of a TOAST table: nothing may be compiled or deleted
    // By server version: the "BRIN" button (90500), materialized views among the tables (90300).
    bool BrinVisible = false;
    bool MViewTables = false;

    TIndexValues Loaded, Edit;
    TIndexKept Kept;
};

// The options a builder reads.
struct TIndexSourceContext {
    bool Script = false;       // a script-writing instance (SourceMode smText)
    bool SourceTab = false;    // the source tab is active
    bool ShowStorage = true;   // the storage frame's gate for its TABLESPACE line
    bool UseLowerName = true;  // for names typed into the window
    QString TablePrefix;       // the schema prefix of the table ("" or quoted schema + ".")
    QString IndexPrefix;       // the schema prefix of the index
};

// The storage frame's gate for a CREATE clause: a visible window writes it only with the
// option ShowStorageSource, a script only with the script option Storage.
bool IndexStorageGate(bool Script, bool ShowStorageSource, bool ScriptStorage);

// The method written: the checked button's, else the index's own, else "btree".
QString IndexMethodOf(const TIndexDefine& D);
// The key lines of txtFunc for the kept keys, one a line; without operator classes or
// without orderings when told.
QString IndexKeyLines(const QList<TIndexKey>& Keys, bool OpClasses = true, bool Orders = true);

// True when the change needs DROP and CREATE (only the tablespace may change by ALTER).
bool NeedsCreate(const TIndexDefine& D, const TIndexSourceContext& C);
// CREATE INDEX, one clause a line, ";" and the kept statements, each followed by ";". A script
// writes an index of a partitioned table ON ONLY its table, and ends the script of an attached
// index with its ALTER INDEX … ATTACH PARTITION, so that a hierarchy replays index by index.
QStringList GetSourceCreate(const TIndexDefine& D, const TIndexSourceContext& C);
// ALTER INDEX … SET TABLESPACE when the tablespace changed, else nothing.
QStringList GetSourceAlter(const TIndexDefine& D, const TIndexSourceContext& C);
// DROP INDEX of the existing index.
QStringList GetSourceDrop(const TIndexDefine& D);

// The first required field that is missing, in the window's order, and its message.
enum class TIndexField { None, Name, Schema, Table, Columns, Func };
struct TIndexCheck {
    TIndexField Field = TIndexField::None;
    QString Message;
};
TIndexCheck CheckIndexDefine(const TIndexDefine& D, bool DefineTab);

// The catalog statements of the loader for a server version, with :NAME markers.
struct TIndexQueries {
    QString Index;       // the index by :SCHEMA and :IDXNAME
    QString Keys;        // its key and INCLUDE columns by :IX_OID
    QString Options;     // storage parameters by :IX_OID
    QString KeyOptions;  // an operator class's parameters by :IX_OID and :IX_COLNUM
    QString TabCol;      // the columns of :SCHEMA.:TBLNAME
    QString SpaceDef;    // the default tablespace of :DATABASE
};
TIndexQueries IndexQueries(int DBVer);

// Reads the index Schema.Name on the owner's connection (Found false without a row). An
// empty Name gives a new index on TableName. Catalog errors raise.
TIndexDefine LoadIndexDefine(TfrmObjectIntf& Owner, const QString& Schema, const QString& Name,
                             const QString& TableName);
// The columns of the table, in attribute order.
QStringList LoadIndexTableColumns(TfrmObjectIntf& Owner, const QString& Schema, const QString& Table);
