#pragma once
// The constraint window TfrmConst (kind 66): primary, unique and foreign keys, checks and
// exclusion constraints of one table. A constraint cannot be altered in place: every compile of
// an existing one drops it and adds it again in one transaction.
//
// What the window shows and edits lives in one record, TConstDefine; the statements are pure
// functions of it and of TConstBuildOptions. An existing constraint's record also keeps what no
// control shows (deferral, NOT VALID, MATCH FULL, NO INHERIT, INCLUDE, NULLS NOT DISTINCT, the
// index's WITH, an exclusion's WHERE, the comment, the table's CLUSTER ON and REPLICA IDENTITY
// marks on the key's index), so a re-create or a script gives the constraint back whole.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/db/fdoid.h"

class TFDConnection;
class TkxForm;
struct TkxScriptRequest;

// The type combo's indexes.
enum TConstType { ctPrimary = 0, ctUnique = 1, ctForeign = 2, ctCheck = 3, ctExclude = 4 };

// The combo index of pg_constraint.contype ('p', 'u', 'f', 'c', 'x'); -1 for any other.
int ConstTypeOfContype(const QString& Contype);
// The action radio index of confupdtype / confdeltype ('a', 'r', 'c', 'n', 'd'); 0 otherwise.
int ConstActionOfCode(const QString& Code);

// A name as a control holds it. Names read from the catalog or picked from a list of catalog
// names are raw names (QuoteRawIdent); only text the user typed goes through QuoteIdent.
struct TConstName {
    QString Text;
    bool Typed = false;
    QString Quoted() const;
    bool IsEmpty() const { return Text.trimmed().isEmpty(); }
};

// One pair of a foreign key: the referenced column and the column of this table (raw names).
struct TConstFKPair {
    QString RefColumn;
    QString Column;
};

// One element of an exclusion constraint, as its grid row shows it.
struct TConstExcludeRow {
    QString Column;    // a raw column name, or an expression as the server writes it
    QString Order;     // "ASC", "DESC" or empty
    QString Nulls;     // "FIRST", "LAST" or empty
    QString OpClass;   // operator class name
    QString Operator;  // exclusion operator name
    // Loaded state: whether Column is an expression, and what the cells held.
    bool IsExpression = false;
    QString LoadedColumn, LoadedOpClass, LoadedOperator;
    // Kept while the column is unchanged: a collation other than the column's ("COLLATE …"),
    // an operator class that must be written with any access method (qualified), an operator
    // outside pg_catalog (as OPERATOR(schema.op)).
    QString KeptCollate;
    QString KeptOpClass;
    QString KeptOperator;
};

struct TConstDefine {
    bool IsNew = true;
    TConstName Schema;  // the table's schema
    TConstName Name;
    TConstName Table;
    int Type = ctPrimary;

    // Keys: the key columns (raw names) in key order.
    QStringList KeyColumns;
    // Foreign key.
    TConstName RefSchema, RefTable, RefIndex;
    QList<TConstFKPair> Pairs;
    int UpdateAction = 0;
    int DeleteAction = 0;
    // Check: the editor's text.
    QString CheckText;
    // Exclusion.
    QString AccessMethod;  // upper case, as the combo shows it
    QList<TConstExcludeRow> ExcludeRows;
    // The storage tab's tablespace (loaded: the index's, else the database's default).
    TConstName Tablespace;

    // Kept parts of an existing constraint.
    bool Deferrable = false;
    bool InitiallyDeferred = false;
    bool NotValid = false;
    bool MatchFull = false;
    bool NoInherit = false;
    bool NullsNotDistinct = false;
    QStringList IncludeColumns;  // raw names
    QStringList IndexOptions;    // "name=value" as pg_class.reloptions holds them
    QString ExcludeWhere;        // the predicate, without its enclosing parentheses
    QString Comment;
    bool HasComment = false;
    bool ClusterOn = false;
    bool ReplicaIdentity = false;

    // Catalog identity of the loaded constraint (not used by the builders).
    TOid TableOid, RefTableOid, IndexOid;
    QString IndexName;
};

struct TConstBuildOptions {
    // What goes before the table name in ADD CONSTRAINT and COMMENT (GetSchemaPrefixEx).
    QString SchemaPrefix;
    // The storage frame's CREATE clauses (its tablespace line) when the storage gate is open:
    // the option ShowStorageSource for an existing constraint in a window, the script option
    // Storage in a script. Empty otherwise; "USING INDEX" is written only before such lines.
    QStringList StorageLines;
};

// The CHECK line of an editor text: each line break, the one after the last line included,
// becomes a blank; text whose first "(" closes at its last ")" is written after "CHECK ",
// any other text inside "CHECK (" and ")" (quoted names, literals and comments stepped over).
QString ConstCheckLine(const QString& EditorText);

// "ALTER TABLE schema.table DROP CONSTRAINT name", ";".
void ConstGetSourceDrop(const TConstDefine& D, QStringList& S);
// The ADD CONSTRAINT statement, ";", then the kept statements (comment, CLUSTER ON, REPLICA
// IDENTITY), each followed by ";".
void ConstGetSourceAdd(const TConstDefine& D, const TConstBuildOptions& O, QStringList& S);
// The storage frame's lines for a constraint: "TABLESPACE" and the tablespace when the gate is
// open. The window's gate: ShowStorageSource for an existing constraint, or a script with the
// script option Storage. The frame's gate: in a window (or while CallFromTbl makes it one)
// ShowStorageSource, in a script the option Storage. Both must be open, so a statement never
// gets "USING INDEX" without a line after it.
struct TConstStorageGate {
    bool Script = false;       // SourceMode smText
    bool CallFromTbl = false;  // GlobalOption.flgCallFromTbl
    bool ShowStorageSource = false;
    bool ScriptStorage = false;  // GlobalScriptOption.Storage
};
QStringList ConstStorageLines(const TConstDefine& D, const TConstStorageGate& G);
// The gate from the global options.
TConstStorageGate ConstStorageGateOf(bool Script);

// The words that GetStorageScript appends to the caller's "… USING INDEX " line: the storage
// lines joined without a separator, for a primary or unique key only.
QString ConstStorageWords(const TConstDefine& D, const TConstBuildOptions& O);

// The schema prefix of a script (SourceMode smText): the quoted schema, or none by the script
// option Owner (1: none in CompareSchema, 2: never).
QString ConstScriptSchemaPrefix(const QString& Schema, const QString& CompareSchema);

// Catalog reading. The query texts, each with its :NAME markers, for the server version; every
// value is bound.
struct TConstQueries {
    QString Const;         // :SCHEMA, :CONNAME (and :TBLNAME with a table name)
    QString ConstByTable;  // the same with the table condition
    QString IndexColumns;  // :INDOID
    QString IndexByName;   // :SCHEMA, :IDXNAME
    QString IndexOptions;  // :INDOID
    QString FKPairs;       // :CONOID
    QString ExcludeRows;   // :INDOID, :CONOID
    QString TabCol;        // :SCHEMA, :TBLNAME
    QString SpaceDef;      // :DATABASE
    QString RefIndexList;  // :SCHEMANAME, :TBLNAME
    QString AccessMethods;
    QString OpClasses;  // :AMNAME
    QString Operators;
};
TConstQueries ConstQueries(int DBVer);

// Reads one constraint. Table empty: found by schema and name only. nullopt when the catalog
// has no such constraint. Database names the connection's database (for the default
// tablespace).
std::optional<TConstDefine> LoadConstDefine(TFDConnection& Conn, int DBVer, const QString& Schema,
                                            const QString& Name, const QString& Table,
                                            const QString& Database);
// The table's columns in column order (ordinary and partitioned tables).
QStringList LoadConstTableColumns(TFDConnection& Conn, int DBVer, const QString& Schema,
                                  const QString& Table);
// The key columns and INCLUDE columns of an index by oid.
void LoadConstIndexColumns(TFDConnection& Conn, int DBVer, TOid IndexOid, QStringList& Keys,
                           QStringList* Include);
// The oid of the index Schema.Name (no oid when there is none).
TOid FindConstIndex(TFDConnection& Conn, int DBVer, const QString& Schema, const QString& Name);

// The class operations. GetScript writes the ADD CONSTRAINT script (no DROP) of
// R.Schema.R.ObjectName on the table R.TableName (by schema and name only when it is empty)
// into R.Stream; a missing constraint writes nothing. GetStorageScript appends to the last
// line of S, the caller's "… USING INDEX " line, the storage words of a primary or unique key;
// a missing constraint appends nothing and, when the table window is shown, says so. Both end
// in the silent abort (EAbort).
[[noreturn]] void ConstGetScript(const TkxScriptRequest& R);
[[noreturn]] void ConstGetStorageScript(TkxForm* AOwner, const QString& Schema, const QString& ObjectName,
                                        const QString& TblName, QStringList& S);

// ---- The window ------------------------------------------------------------------------------

#include <QPair>

#include "objwin/table/kxdefine.h"

class QGroupBox;
class QListWidget;
class QStackedWidget;
class QToolButton;
class TStorageTargetGroup;
class TfraStorage;
class TkxComboBox;
class TkxListBox;
class TkxMemo;
class TkxStringGrid;

// Registers "TfrmConst" (kind 66) with its constructor and GetScript.
void RegisterConstWindow();

class TfrmConst : public TkxDefineForm {
    Q_OBJECT
public:
    TfrmConst(TfrmObjectIntf* AOwner, TSourceMode Mode);
    ~TfrmConst() override;

    // Opens the window on Schema.ObjectName of TableName (an empty name: a new constraint on
    // TableName); always on the definition tab.
    static TfrmConst* Create(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                             const QString& TableName);

    // The record of what the controls hold now, with the loaded constraint's kept parts.
    TConstDefine Define() const;
    // What the last load read (nothing for a new constraint).
    const TConstDefine& LoadedDefine() const { return FLoaded; }

    void LoadDefine();
    void LoadTableColumns();
    void LoadIndexColumns();
    void GetSourceAdd(QStringList& S) const;
    void GetSourceDrop(QStringList& S) const;

    // Handlers.
    void cmbConstTypeChange();
    void cmbTableNameExit();
    void cmbTableNameDropDown();
    void cmbRefSchemaDropDown();
    void cmbRefTableDropDown();
    void cmbRefIndexDropDown();
    void cmbRefSchemaExit();
    void cmbAccessMethodDropDown();
    void cmbAccessMethodChange();
    void btnInsAllClick();
    void btnInsClick();
    void btnDelClick();
    void btnDelAllClick();
    void btnGridInsClick();
    void btnGridDelClick();
    void grdForeignGetPickListitems(int ACol, int ARow, QStringList& Items);
    void grdExcludeGetPickListitems(int ACol, int ARow, QStringList& Items);

    // Controls, by their names.
    QLabel* lblTableName;
    TkxComboBox* cmbTableName;
    QWidget* pnlObj;
    TkxComboBox* cmbConstType;
    QWidget* tabStorage;
    TfraStorage* fraStorage;
    QStackedWidget* pagType;
    QWidget* tabPrimary;
    QWidget* tabUnique;
    QWidget* tabForeign;
    QWidget* tabCheck;
    QWidget* tabExclude;
    QWidget* pnlIndexTop;
    QWidget* pnlIndex;
    TkxListBox* lstIdxCol;
    TkxListBox* lstTabCol;
    QToolButton* btnInsAll;
    QToolButton* btnIns;
    QToolButton* btnDel;
    QToolButton* btnDelAll;
    TkxComboBox* cmbRefSchema;
    TkxComboBox* cmbRefTable;
    TkxComboBox* cmbRefIndex;
    TStorageTargetGroup* rdoUpdateAction;
    TStorageTargetGroup* rdoDeleteAction;
    TkxStringGrid* grdForeign;
    TkxMemo* txtCheck;
    QWidget* pnlExclude;
    TkxComboBox* cmbAccessMethod;
    TkxStringGrid* grdExclude;
    QToolButton* btnGridIns;
    QToolButton* btnGridDel;

protected:
    void SetTargetControls(const TkxDefineTarget& Target) override;
    QWidget* PageOfMode(TOpenMode Mode) const override;
    TkxDefineTarget CaptionTarget() const override;
    void LoadObject() override { LoadDefine(); }
    void ValidateInput() override;
    void BuildStatements(QStringList& SQL) override;
    QString HistoryTableName() const override;
    void ReloadAfterCompile() override;
    bool WaitAfterRollback() const override { return false; }
    bool CompileEnabled() const override { return Modified(); }
    bool DeleteEnabled() const override { return !IsNew(); }
    bool CanDelete() const override { return !IsNew(); }
    bool DeleteAsksCascade() const override { return false; }
    QString DropStatement(bool Cascade) const override;
    void AfterDelete() override;

public:
    void ChangedIsNew() override;

private:
    void BuildControls();
    QWidget* BuildKeyPage();
    QWidget* BuildForeignPage();
    QWidget* BuildExcludePage();
    void ShowDefine(const TConstDefine& D);
    // A combo's name: raw when it is the loaded value or one of its catalog items.
    TConstName ComboName(const TkxComboBox* Combo, const QString& Loaded) const;
    void SetStorageTabVisible(bool Visible);
    void FillForeignFromIndex();
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    QString FTableName;                      // the table given to the constructor; empty in a script instance
    QString FLastTable;                      // the table the column list was read for
    QPair<QString, QString> FRefIndexShown;  // the referenced schema and index the grid shows
    TConstDefine FLoaded;
};
