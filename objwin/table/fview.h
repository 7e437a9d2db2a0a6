#pragma once
// TfrmView: the definition window of a view (kind 47). It shows the view's columns, comment and
// options, its source as a CREATE OR REPLACE VIEW script, its rows, the plan of the data tab's
// query, its privileges and dependencies. The definition tab's changes become COMMENT and
// ALTER VIEW statements; the source tab runs the edited text as it stands. A new view starts
// on its source tab with the CREATE VIEW template.

#include <QString>
#include <QStringList>

#include <functional>

#include "objwin/table/fview_source.h"
#include "objwin/table/kxdatatab.h"
#include "objwin/table/kxdefine.h"
#include "sqlexec/rmemo.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QToolButton;
class TfraCross;
class TfraExplan;
class TfraGrant;
class TfraMemo;
class TkxStringGrid;

class TfrmView : public TkxDefineForm, public TDataTabHost, public TkxMemoFileNameSource {
    Q_OBJECT
public:
    TfrmView(TfrmObjectIntf* AOwner, TSourceMode Mode, int DefTopRecord);
    ~TfrmView() override;

    // The registered constructor and script writer of "TfrmView".
    static QWidget* Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                         TOpenMode OpenMode, int DefTopRecord);
    static void GetScript(const TkxScriptRequest& R);

    // The data tab of a view: name, comment and type in cells 0, 3 and 1 of every column row.
    static TDataTabKind DataTabKind();

    // What the last load read.
    const TViewRecord& Loaded() const { return FLoaded; }
    const TViewOptions& ViewOptions() const { return L_bViewOptions; }

    // The loader of the active tab; Modified is false afterwards.
    void LoadDefine();
    // The full script, or the definition tab's changes (see GetViewSource). A full script of a
    // view without a pg_views row shows "定義情報を読み込めませんでした。" (not in a script
    // instance) and ends in the silent abort.
    void GetViewSource(QStringList& Lines);
    // The definition tab's edits as GetViewSource takes them.
    TViewEdits Edits() const;

    void pagObjectChange() override;
    void ChangedIsNew() override;

    void txtNameExit(QObject* Sender);
    void btnOptionOpenerClick();
    void grdColumnSelectCell(int ACol, int ARow, bool& CanSelect);
    void grdColumnEditButtonClick();
    void actDataGenerateExecute();
    void actPrintExecute();
    void actSaveExecute();
    void FormResize();

    // TDataTabHost.
    TkxForm* DataTabForm() const override { return const_cast<TfrmView*>(this); }
    QString DataTabSchema() const override;
    QString DataTabName() const override;
    int DataTabColumnRowCount() const override;
    QString DataTabColumnCell(int Col, int Row) const override;
    void DataTabLoad() override;

    // TkxMemoFileNameSource.
    void MemoFileNameParts(QString& Schema, QString& Name) const override;

    // ---- Components
    QWidget* tabExplan = nullptr;
    QWidget* pnlFieldTop = nullptr;
    QLabel* lblComment = nullptr;
    TkxStrEdit* txtComment = nullptr;
    QToolButton* btnOptionOpener = nullptr;
    QLabel* lblSecurityBarrier = nullptr;
    TkxComboBox* cmbSecurityBarrier = nullptr;
    QLabel* lblCheckOption = nullptr;
    TkxComboBox* cmbCheckOption = nullptr;
    TkxStringGrid* grdColumn = nullptr;
    TfraMemo* fraMemo = nullptr;
    TkxDataTab* fraDataTab = nullptr;
    QSplitter* splExplan = nullptr;
    TfraExplan* fraExplan = nullptr;
    TfraGrant* fraGrant = nullptr;
    TfraCross* fraCross = nullptr;

    QAction* actDataGenerate = nullptr;
    QAction* actOutput = nullptr;
    QAction* actPrint = nullptr;
    QAction* actSave = nullptr;
    QMenu* popOutput = nullptr;

    // ---- Fields
    QString CopySchema, CopyView;
    TViewOptions L_bViewOptions;

protected:
    void LoadObject() override;
    void SetTargetControls(const TkxDefineTarget& Target) override;
    void SetScriptArguments(const TkxScriptRequest& R) override;
    QWidget* PageOfMode(TOpenMode Mode) const override;
    void AfterOpen() override;
    void BuildStatements(QStringList& SQL) override;
    unsigned EmptyChangeIcon() const override;
    void ReloadAfterCompile() override;
    bool DeleteAsksCascade() const override { return false; }
    void AfterDelete() override;
    bool DeleteEnabled() const override;
    QStringList ScriptLines() const override;
    TkxMemo* CodeAssistEditor(TkxMemo* Asking) const override;
    void FormClose(TCloseAction& Action) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildDefineTab();
    void BuildOtherTabs(int DefTopRecord);
    void BuildViewActions();
    void ShowColumns();
    void ShowOptions();
    void LayoutFieldTop();
    void SetFieldTopHeight(int Height);
    // The condition panel onto the explain tab (Explain) or back onto the data tab.
    void PlaceWherePanel(bool Explain);
    void ShowExplain();
    bool OutputEnabled() const;
    QStringList EditorLines() const;
    int DBVer() const;
    QString MetaDefSchema() const;

    TViewRecord FLoaded;
    // The script instance's full script (the editor's text in a window).
    QStringList FScript;
};

void RegisterViewWindow();
