#pragma once
// TfraStorage: the storage tab of the table, index, constraint and materialized view windows.
// It shows a relation's tablespace, storage type (ordinary, temporary, inheriting), logging, the
// ON COMMIT choice of a new temporary table, its parent tables and the autovacuum parameters of
// the relation and of its TOAST table; it remembers the loaded state and writes the CREATE
// clauses and ALTER statements of the changes. It runs no statement that changes anything and
// shows no message.
//
// The host is the TkxForm the frame sits in (found up its parent chain); its ObjType picks the
// rules: 45 table, 46 index, 61 materialized view, 66 constraint. The frame reads only the
// widgets' own state (hidden, enabled, checked), never whether they are on screen, so it works
// in a window that is never shown.

#include <QGroupBox>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

class QButtonGroup;
class QLabel;
class QStackedWidget;
class QToolButton;
class TFDConnection;
class TFDQuery;
class TfrmObjectIntf;
class TkxCheckBox;
class TkxComboBox;
class TkxForm;
class TkxNumEdit;
class TkxRadioButton;
class TkxStringGrid;

// The storage type chosen in cmbStorageType: "標準", "継承" (parents edited), "一時表".
enum class TStorageType { ptNormal, ptPartition, ptTemp };

// The number of autovacuum parameters of a relation (and of its TOAST table).
inline constexpr int StorageParamCount = 10;
// The parameter names as stored in reloptions, in the frame's order: autovacuum_enabled,
// autovacuum_vacuum_threshold, autovacuum_analyze_threshold, autovacuum_vacuum_scale_factor,
// autovacuum_analyze_scale_factor, autovacuum_vacuum_cost_delay, autovacuum_vacuum_cost_limit,
// autovacuum_freeze_min_age, autovacuum_freeze_max_age, autovacuum_freeze_table_age.
const QStringList& StorageParamNames();

// One parent table of a relation: its raw names and its number in name order (from 1).
struct TStorageParent {
    QString Schema;
    QString Name;
    int RowNumber = 0;
};

// What the storage frame reads of one relation from the catalogs. Texts are raw catalog
// values; a null QString stands for a value that is not set.
struct TStorageDefine {
    // The relation was found by schema and name.
    bool Found = false;
    QString RelKind;         // pg_class.relkind
    QString Persistence;     // relpersistence: "p" logged, "u" unlogged, "t" temporary
    bool Logged = false;     // "p"
    bool Temporary = false;  // "t"; the server keeps no ON COMMIT action of its own
    // The relation's own tablespace (null when it has none) and the database's default one.
    QString OwnTablespace;
    QString DatabaseTablespace;
    // The own tablespace, else the database's: what the host puts into cmbTBS.
    QString Tablespace() const { return OwnTablespace.isEmpty() ? DatabaseTablespace : OwnTablespace; }
    bool HasToast = false;  // reltoastrelid is not 0
    // The autovacuum option row was read (tables, TOAST tables, materialized views).
    bool VacuumFound = false;
    // Each parameter of StorageParamNames() as stored in the relation's reloptions, and in its
    // TOAST table's (autovacuum_analyze_* are never set there); null when not set.
    std::array<QString, StorageParamCount> Vacuum;
    std::array<QString, StorageParamCount> ToastVacuum;
    // autovacuum_enabled as the server reads it as a boolean ("on", "true", "1" ...); false
    // when not set.
    bool Enabled = false;
    bool ToastEnabled = false;
    // Parent tables in name order.
    QList<TStorageParent> Parents;
};

// The catalog statements, bound by name (:SCHEMA, :TBLNAME).
// Persistence, own and database tablespace, TOAST relation and relkind of one relation.
QString StorageQuerySQL(int DBVer);
// The autovacuum options of the relation and its TOAST table, read whole: columns 0-9 the
// relation's, 10-19 the TOAST table's in StorageParamNames() order, the enabled ones (0, 10)
// read as booleans; 20 and 21 the two enabled options as stored.
QString VacuumQuerySQL(int DBVer);
// The parents: nspname, relname and their number in name order, in that order.
QString PartitionQuerySQL();
// The pick list of parent candidates: ordinary tables outside the system schemas.
QString ParentCandidatesSQL();

// Reads the storage of the relation Schema.Name for a host of kind HostKind (45, 46, 61, 66),
// without widgets: the relation facts for every kind, autovacuum options for tables and
// materialized views, parents for tables. Catalog errors raise.
TStorageDefine ReadStorageDefine(TFDConnection& Connection, const QString& Schema, const QString& Name,
                                 int HostKind, int DBVer);
TStorageDefine ReadStorageDefine(TfrmObjectIntf& Owner, const QString& Schema, const QString& Name,
                                 int HostKind);

// The target choice "テーブル" / "トーストテーブル" of the autovacuum group: a group box of radio
// buttons whose items the hosts add and remove.
class TStorageTargetGroup : public QGroupBox {
    Q_OBJECT
public:
    TStorageTargetGroup(const QString& Caption, QWidget* Parent);

    int Count() const;
    QString Item(int Index) const;
    void AddItem(const QString& Text);
    void DeleteItem(int Index);
    // -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int Index);
    // A button of an item, for tests and layout.
    TkxRadioButton* Button(int Index) const;

signals:
    // The user picked an item.
    void Click();

private:
    QButtonGroup* FGroup;
    QList<TkxRadioButton*> FButtons;
};

class TfraStorage : public QWidget {
    Q_OBJECT
public:
    explicit TfraStorage(QWidget* AOwner = nullptr);
    ~TfraStorage() override;

    // Sets identity, storage-type items and query texts. A host other than a table that was
    // initialised before only gets its names changed.
    void Init(const QString& Schema, const QString& ObjectName);
    // Reads the catalogs for the existing object and fills the controls; catalog errors raise.
    void ShowDefine();
    // Stores every control's value as its saved state.
    void Save();
    // Validates nothing and never fails.
    void Check() {}
    // The storage changes cannot be made by ALTER: the table has to be re-created.
    bool IsCreate() const;
    // Autovacuum changes of the selected target (ptNormal only).
    bool IsChanged(TStorageType p_Mode) const;
    // Appends INHERITS, WITH, ON COMMIT and TABLESPACE lines of a CREATE statement.
    void GetSourceCreate(QStringList& Source);
    // Appends at most one ALTER TABLE action: "SET LOGGED" or "SET UNLOGGED".
    void GetSourceAlterN(QStringList& Source) const;
    // Appends ALTER TABLE ... INHERIT / NO INHERIT statements, each followed by ";". Catalog
    // errors raise.
    void GetSourceAlterP(QStringList& Source) const;
    // Appends the autovacuum SET and RESET statements, each followed by ";".
    void GetSourceAlterV(QStringList& Source) const;
    // Does nothing (the index window calls it after another table was picked).
    void ShowLocalPartInit() {}
    TStorageType GetStorageType() const;

    // The host's TOAST choice: with a TOAST table the target item "トーストテーブル" is added
    // when missing; without one it is removed and "テーブル" selected.
    void SetToastTarget(bool HasToast);

    // What the last ShowDefine read.
    const TStorageDefine& Define() const { return FDefine; }

    bool IsInit() const { return FIsInit; }
    int ObjType() const { return FObjType; }
    const QString& Schema() const { return FSchema; }
    const QString& ObjectName() const { return FObjectName; }
    // The relation whose catalog rows are read; Init sets it to the object name.
    QString TableName;

    // Handlers.
    void OnChange();
    void chkEnabledClick() { OnChange(); }
    void chkLogClick() { OnChange(); }
    void cmbStorageTypeChange();
    void cmbTBSDropDown();
    void chkAutoVacuumClick();
    void rdoVacuumTargetClick();
    void btnPartInsClick();
    void btnPartDelClick();
    void grdPartitionGetPickListitems(int ACol, int ARow, QStringList& Items);

    // Controls, by their names.
    QWidget* pnlStorageType = nullptr;
    QLabel* lblStorageType = nullptr;
    TkxComboBox* cmbStorageType = nullptr;
    TkxCheckBox* chkLog = nullptr;
    QStackedWidget* pagStorage = nullptr;
    QWidget* tabDefault = nullptr;
    QWidget* tabTemporary = nullptr;
    QWidget* tabPartition = nullptr;
    QLabel* lblTBS = nullptr;
    TkxComboBox* cmbTBS = nullptr;
    TkxCheckBox* chkAutoVacuum = nullptr;
    QGroupBox* grpAutoVacuum = nullptr;
    TStorageTargetGroup* rdoVacuumTarget = nullptr;
    QLabel* lblEnabled = nullptr;
    TkxCheckBox* chkEnabled = nullptr;
    TkxCheckBox* chkToastEnabled = nullptr;
    QLabel* lblVacuumThreshold = nullptr;
    QLabel* lblAnalyzeThreshold = nullptr;
    QLabel* lblVacuumFactor = nullptr;
    QLabel* lblAnalyzeFactor = nullptr;
    QLabel* lblVaccumDelay = nullptr;
    QLabel* lblVacuumLimit = nullptr;
    QLabel* lblFreezeMin = nullptr;
    QLabel* lblFreezeMax = nullptr;
    QLabel* lblFreezeTable = nullptr;
    TkxNumEdit* txtVacuumThreshold = nullptr;
    TkxNumEdit* txtAnalyzeThreshold = nullptr;
    TkxNumEdit* txtVacuumFactor = nullptr;
    TkxNumEdit* txtAnalyzeFactor = nullptr;
    TkxNumEdit* txtVaccumDelay = nullptr;
    TkxNumEdit* txtVacuumLimit = nullptr;
    TkxNumEdit* txtFreezeMin = nullptr;
    TkxNumEdit* txtFreezeMax = nullptr;
    TkxNumEdit* txtFreezeTable = nullptr;
    TkxNumEdit* txtToastVacuumThreshold = nullptr;
    TkxNumEdit* txtToastAnalyzeThreshold = nullptr;
    TkxNumEdit* txtToastVacuumFactor = nullptr;
    TkxNumEdit* txtToastAnalyzeFactor = nullptr;
    TkxNumEdit* txtToastVaccumDelay = nullptr;
    TkxNumEdit* txtToastVacuumLimit = nullptr;
    TkxNumEdit* txtToastFreezeMin = nullptr;
    TkxNumEdit* txtToastFreezeMax = nullptr;
    TkxNumEdit* txtToastFreezeTable = nullptr;
    QGroupBox* grpOnCommit = nullptr;
    TkxRadioButton* rdoTransaction = nullptr;
    TkxRadioButton* rdoSession = nullptr;
    TkxStringGrid* grdPartition = nullptr;
    QToolButton* btnPartIns = nullptr;
    QToolButton* btnPartDel = nullptr;
    TFDQuery* qryPartition = nullptr;
    TFDQuery* qryVacuum = nullptr;
    TFDQuery* qryStorage = nullptr;

    // The nine edits of the relation and of its TOAST table, in parameter order (the enabled
    // boxes are not among them).
    const std::array<TkxNumEdit*, StorageParamCount - 1>& RelationEdits() const { return FRelEdits; }
    const std::array<TkxNumEdit*, StorageParamCount - 1>& ToastEdits() const { return FToastEdits; }

private:
    TkxForm* HostForm() const;
    void SetHostModified();
    bool IsTableHost() const { return FObjType == 45; }
    bool IsMViewHost() const { return FObjType == 61; }
    bool IsExisting() const;
    bool TempSchema() const;
    // The storage-clause gate of a visible window (step 2 of the CREATE clauses): false when
    // nothing is to be written.
    bool StorageSourceWanted() const;
    // Binds a query of the frame to the host's connection.
    void BindQuery(TFDQuery* Query) const;
    // The relation as "schema"."name".
    QString QualifiedName() const;
    // The parents as they are now in the catalog.
    QList<TStorageParent> ReadParents() const;

    int FObjType = -1;
    QString FSchema;
    QString FObjectName;
    bool FIsInit = false;
    TStorageDefine FDefine;
    std::array<TkxNumEdit*, StorageParamCount - 1> FRelEdits{};
    std::array<TkxNumEdit*, StorageParamCount - 1> FToastEdits{};
};
