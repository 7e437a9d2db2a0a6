#pragma once
// TfrmView: the definition window of a view (kind 47). It shows the view's columns, comment and
// options, its source as a CREATE OR REPLACE VIEW script, its rows, the plan of the data tab's
// query, its privileges and dependencies. The definition tab's changes become COMMENT and
// ALTER VIEW statements; the source tab runs the edited text as it stands. A new view starts
// on its source tab with the CREATE VIEW template.

#include <QString>
#include <QStringList>

#include "objwin/table/fview_base.h"
#include "objwin/table/fview_source.h"

class QLabel;
class QSplitter;
class QToolButton;
class TfraExplan;

class TfrmView : public TkxViewForm {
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
    void actDataGenerateExecute();
    void FormResize() override;

    // TDataTabHost.
    int DataTabColumnRowCount() const override;
    void DataTabLoad() override;

    // ---- Components
    QWidget* tabExplan = nullptr;
    QToolButton* btnOptionOpener = nullptr;
    QLabel* lblSecurityBarrier = nullptr;
    TkxComboBox* cmbSecurityBarrier = nullptr;
    QLabel* lblCheckOption = nullptr;
    TkxComboBox* cmbCheckOption = nullptr;
    QSplitter* splExplan = nullptr;
    TfraExplan* fraExplan = nullptr;

    QAction* actDataGenerate = nullptr;

    // ---- Fields
    TViewOptions L_bViewOptions;

protected:
    void LoadObject() override;
    void GetFullSource(QStringList& Lines) override { GetViewSource(Lines); }
    void AfterOpen() override;
    void BuildStatements(QStringList& SQL) override;
    unsigned EmptyChangeIcon() const override;
    void ReloadAfterCompile() override;
    bool DeleteAsksCascade() const override { return false; }
    bool DeleteEnabled() const override;
    TkxMemo* CodeAssistEditor(TkxMemo* Asking) const override;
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
    int DBVer() const;

    TViewRecord FLoaded;
};

void RegisterViewWindow();
