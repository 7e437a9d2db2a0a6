#pragma once
// TfrmTable: the definition window of a table, TOAST table, foreign table or partitioned table.
// It shows the record that TTableDefineReader reads (columns, the tree of constraints, indexes
// and triggers, row policies), the storage frame, the data tab, privileges and dependencies.
//
// This window only reads: the column grid, the comment, the policy box, the storage and the
// privilege frames are disabled, and so are compile, data generation, output, print, save and
// the tree's popup; the source and partition tabs stay hidden. Delete works.

#include <QString>
#include <QStringList>

#include <memory>

#include "objwin/table/ftable_define.h"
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
class TfraStorage;
class TkxCheckBox;
class TkxListView;
class TkxMemo;
class TkxStrEdit;
class TkxStringGrid;
class TkxTreeNode;
class TkxTreeView;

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

    TfraStorage* fraStorage = nullptr;
    TkxDataTab* fraDataTab = nullptr;
    TfraGrant* fraGrant = nullptr;
    TfraCross* fraCross = nullptr;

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
    bool CompileEnabled() const override { return false; }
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
    void ShowColumns();
    void ShowPolicyEditors();
    TTableDefineReader& Reader();
    int DBVer() const;
    void ApplyConstHeight();
    void SetPageShown(QWidget* Page, bool Shown);

    TTableDefine FDefine;
    std::unique_ptr<TTableDefineReader> FReader;
    TkxTreeNode* FRoots[3] = {};
    // ConstHeight as read, applied again once the window has its size.
    int FConstHeight = -1;
    bool FConstHeightApplied = false;
};
