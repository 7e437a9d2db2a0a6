#pragma once
// TfrmTable: the definition window of a table, TOAST table, foreign table or partitioned table.
// It shows the record that TTableDefineReader reads (columns, the tree of constraints, indexes
// and triggers, row policies), the storage frame, the data tab, privileges and dependencies.
//
// The column grid, the comment, the policy box and the storage and privilege frames are edited;
// the tree's popup opens, drops and creates the table's indexes, triggers and constraints; the
// row policy tab opens the policy window; print and save write the CREATE statement; 生成(&W)
// opens the test-data generator once one is registered. The partition tab shows the table's
// hierarchies.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "objwin/table/ftable_define.h"
#include "objwin/table/ftable_rebuild.h"
#include "objwin/table/ftable_state.h"
#include "objwin/table/kxdatatab.h"
#include "objwin/table/kxdefine.h"

class QAction;
class QMenu;
class QSplitter;
class QToolButton;
class THeaderControl;
class TListItem;
class TfraCross;
class TfraGrant;
class TfraMemo;
class TfraPartition;
class TfraStorage;
class TkxCheckBox;
class TkxListView;
class TkxMemo;
class TkxStrEdit;
class TkxStringGrid;
class TkxTreeNode;
class TkxTreeView;
class TkxInplaceEditor;

class TfrmTable : public TkxDefineForm, public TDataTabHost {
    Q_OBJECT
public:
    TfrmTable(TfrmObjectIntf* AOwner, TSourceMode Mode, int DefTopRecord);
    ~TfrmTable() override;

    // The constructor the connection window calls (kinds 45 and 73): the window on
    // Schema.ObjectName (empty: a new table), first on the tab of OpenMode.
    static QWidget* Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                         TOpenMode OpenMode, int DefTopRecord);

    // What the last load read.
    const TTableDefine& Define() const { return FDefine; }

    // The loader of the active tab. A missing table shows "定義情報を読み込めませんでした。"
    // (not in a hidden instance) and ends in the silent abort; Modified is false afterwards.
    void LoadDefine();
    // The tree of constraints, indexes and triggers.
    void LoadConstraints();
    // The row policy tab (9.5 on).
    void LoadPolicies();
    // The roles and expressions of the selected policy.
    void lstPolicySelectItem(TListItem* Item, bool Selected);

    void pagObjectChange() override;
    void ChangedIsNew() override;
    void FormResize();
    void pnlPolicyDetailsResize();

    // The controls as the statement builders take them, with the kept settings of the last
    // load; ReCreating is left false.
    TTableState TableState() const;
    // What CREATE keeps beyond the record, read by each load of an existing table.
    const TTableKept& Kept() const { return FKept; }

    // ---- Commands
    // Column grid.
    void grdColumnSelectCell(int ACol, int ARow, bool& CanSelect);
    void grdColumnSetEditText(int ACol, int ARow, const QString& Value);
    void grdColumnShowEditor(int ACol, int ARow, TkxInplaceEditor* Editor);
    void grdColumnEditButtonClick();
    void grdColumnGetPickListitems(int ACol, int ARow, QStringList& Items);
    void btnColInsertClick();
    void btnColDeleteClick();
    void actColUpExecute();
    void actColDownExecute();
    bool ColUpEnabled() const;
    bool ColDownEnabled() const;
    // The size column takes a size for this type.
    static bool TypeHasSize(const QString& TypeText);
    // Constraint tree: the popup's items for the clicked node, and its three commands.
    void popConstPopup();
    void mnuConstOpenClick();
    void mnuConstDeleteClick();
    void mnuConstNewClick();
    // Output: print and save write the CREATE statement.
    void actOutputExecute();
    void actPrintExecute();
    void actSaveExecute();
    void actDataGenerateExecute();
    bool OutputEnabled() const;
    bool DataGenerateEnabled() const;
    // "作成画面": the policy window on the selected policy, or a new one.
    void btnPolicyOpenClick();

    // TDataTabHost.
    TkxForm* DataTabForm() const override { return const_cast<TfrmTable*>(this); }
    QString DataTabSchema() const override;
    QString DataTabName() const override;
    int DataTabColumnRowCount() const override;
    QString DataTabColumnCell(int Col, int Row) const override;
    QStringList DataTabPrimary() const override { return FPrimary; }
    void DataTabLoad() override;

    // ---- Components
    QWidget* tabStorage = nullptr;
    QWidget* tabPartition = nullptr;
    QWidget* tabPolicy = nullptr;

    QWidget* pnlComment = nullptr;
    QLabel* lblComment = nullptr;
    TkxStrEdit* txtComment = nullptr;
    QWidget* tolColumn = nullptr;
    QToolButton* btnColInsert = nullptr;
    QToolButton* btnColDelete = nullptr;
    QToolButton* btnColUp = nullptr;
    QToolButton* btnColDown = nullptr;
    TkxStringGrid* grdColumn = nullptr;
    QSplitter* splConst = nullptr;
    QWidget* pnlConst = nullptr;
    THeaderControl* hedConst = nullptr;
    TkxTreeView* lstConst = nullptr;
    QMenu* popConst = nullptr;
    QAction* mnuConstOpen = nullptr;
    QAction* mnuConstDelete = nullptr;
    QAction* mnuConstNew = nullptr;

    QAction* actDataGenerate = nullptr;
    QAction* actOutput = nullptr;
    QAction* actPrint = nullptr;
    QAction* actSave = nullptr;
    QMenu* popOutput = nullptr;
    QAction* actColUp = nullptr;
    QAction* actColDown = nullptr;

    TfraStorage* fraStorage = nullptr;
    TkxDataTab* fraDataTab = nullptr;
    TfraGrant* fraGrant = nullptr;
    TfraCross* fraCross = nullptr;
    // Partition tab
    TfraPartition* fraPartition = nullptr;

    TkxCheckBox* chkPolicyEnable = nullptr;
    TkxListView* lstPolicy = nullptr;
    QWidget* pnlPolicyDetails = nullptr;
    QWidget* pnlRole = nullptr;
    QWidget* pnlSecurity = nullptr;
    TkxListView* lstRole = nullptr;
    TkxMemo* txtSecurity = nullptr;
    TkxMemo* txtWithCheck = nullptr;
    QToolButton* btnPolicyOpen = nullptr;

    // ---- Fields
    QStringList FPrimary;
    QStringList FDataType;
    QString CopySchema, CopyTable;
    bool CopyIndex = false;
    QString PKCol;

protected:
    void LoadObject() override;
    void SetTargetControls(const TkxDefineTarget& Target) override;
    QWidget* PageOfMode(TOpenMode Mode) const override;
    void AfterOpen() override;
    bool DeleteEnabled() const override;
    void LoadMoreSettings(TkxRegistry& Reg) override;
    void SaveMoreSettings(TkxRegistry& Reg) override;
    void FormClose(TCloseAction& Action) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildDefineTab();
    void BuildPolicyTab();
    void BuildOtherTabs(int DefTopRecord);
    void BuildTableActions();
    void ConnectCommands();
    // The CREATE statement of the controls (print and save).
    QStringList CreateLines() const;
    // The constraint tree's node kinds: 0 constraint, 1 index, 2 trigger; -1 for none.
    int NodeKind(const TkxTreeNode* Node) const;
    // The connection window's window of a related object, through the registered class.
    void OpenTableObject(const QString& ClassName, const QString& Schema, const QString& Name,
                         TOpenMode Mode, const QString& TableName);
    // Empties every cell of the last row when it is the current one.
    void ClearInputRow();
    // Fills FKept for the loaded table (empty for a new one). Catalog errors raise.
    void ReadKept();
    void ShowColumns();
    void ShowPolicyEditors();
    TTableDefineReader& Reader();
    int DBVer() const;
    void ApplyConstHeight();
    void SetPageShown(QWidget* Page, bool Shown);

    // ---- Compile
public:
    // The source tab's editor: the CREATE of the loaded table; compiled, it re-creates it.
    TfraMemo* fraMemo = nullptr;

protected:
    void ValidateInput() override;
    void BuildStatements(QStringList& SQL) override;
    bool CommitAfterRun(const QList<int>& FailedBlocks) override;
    void AfterCommit() override;
    void ReloadAfterCompile() override;

private:
    // DefaultAutoQuote: typed defaults that are no number and not quoted become literals.
    void QuoteDefaults();
    // The refusal, the questions and the statements of a re-create through a copy.
    void BuildRebuildStatements(QStringList& SQL);
    void BuildSourceTab();
    TTableRebuild FRebuild;
    bool FRebuilding = false;
    bool FCompileNew = false;
    bool FCompileTemporary = false;
    QString FStartPKCol;
    // ---- End of compile

    // ---- Script output
protected:
    void SetScriptArguments(const TkxScriptRequest& R) override;
    QStringList ScriptLines() const override;
    void WriteScriptAdditions(const TkxScriptRequest& R) override;

private:
    // The loaded table as the builders take it in a script.
    TTableState ScriptState() const;
    // The rows as INSERT statements, into the stream or the data file by InsertMode.
    void WriteScriptRows(const TkxScriptRequest& R);
    mutable TTableState FScriptState;
    // ---- End of script output

private:
    TTableDefine FDefine;
    TTableKept FKept;
    std::unique_ptr<TTableDefineReader> FReader;
    TkxTreeNode* FRoots[3] = {};
    // ConstHeight as read, applied again once the window has its size.
    int FConstHeight = -1;
    bool FConstHeightApplied = false;
};
