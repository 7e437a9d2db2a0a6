#pragma once
// TfrmMView: the definition window of one materialized view (kind 61). It shows the view's
// columns and comment, its storage (tablespace, autovacuum), its source as a CREATE script with
// its indexes, its rows (read-only), privileges and dependencies. It changes comments,
// tablespace and storage parameters in place, re-creates the view from an edited source in one
// transaction (DROP, the source, the owner and the privileges again), sends REFRESH, drops,
// prints and saves the script and writes it for the connection window's script output.

#include <functional>

#include "objwin/table/fmview_source.h"
#include "objwin/table/kxdatatab.h"
#include "objwin/table/kxdefine.h"
#include "sqlexec/rmemo.h"

class QAction;
class QLabel;
class QMenu;
class TfraCross;
class TfraGrant;
class TfraMemo;
class TfraStorage;
class TkxStringGrid;

// The data tab of the materialized view window: no comment column, name and type in the column
// grid's cells 0 and 1, no key columns.
TDataTabKind MViewDataTabKind();

class TfrmMView : public TkxDefineForm, public TDataTabHost, public TkxMemoFileNameSource {
    Q_OBJECT
public:
    TfrmMView(TfrmObjectIntf* AOwner, TSourceMode Mode, int DefTopRecord);
    ~TfrmMView() override;

    // The registered constructor and script writer of "TfrmMView".
    static QWidget* Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                         TOpenMode OpenMode, int DefTopRecord);
    [[noreturn]] static void GetScript(const TkxScriptRequest& R);

    // What the last load read.
    const TMViewDefine& Define() const { return FDefine; }

    // The loader of the active tab; a missing view shows "定義情報を読み込めませんでした。"
    // (not in a hidden instance) and ends in the silent abort. Modified is false afterwards.
    void LoadDefine();
    // The full script (SourceMode smText or the source tab active), else the changes of the
    // definition and storage tabs.
    void GetMViewSource(QStringList& Lines);
    QString GetSourceDrop() const;
    // " CASCADE" / " WITH NO DATA" when the box was checked.
    static QString CascadeText(bool Checked);
    static QString NoDataText(bool Checked);

    void pagObjectChange() override;
    void ChangedIsNew() override;

    // Handlers.
    void actSendCommandExecute();
    void actPrintExecute();
    void actSaveExecute();
    void txtNameExit(QWidget* Box);
    void grdColumnEditButtonClick();
    void FormResize();

    // TDataTabHost.
    TkxForm* DataTabForm() const override { return const_cast<TfrmMView*>(this); }
    QString DataTabSchema() const override;
    QString DataTabName() const override;
    int DataTabColumnRowCount() const override;
    QString DataTabColumnCell(int Col, int Row) const override;
    void DataTabLoad() override;

    // TkxMemoFileNameSource.
    void MemoFileNameParts(QString& Schema, QString& Name) const override;

    // ---- Components
    QWidget* pnlFieldTop = nullptr;
    QLabel* lblComment = nullptr;
    TkxStrEdit* txtComment = nullptr;
    TkxStringGrid* grdColumn = nullptr;
    QWidget* tabStorage = nullptr;
    TfraMemo* fraMemo = nullptr;
    TkxDataTab* fraDataTab = nullptr;
    TfraStorage* fraStorage = nullptr;
    TfraGrant* fraGrant = nullptr;
    TfraCross* fraCross = nullptr;
    QAction* actOutput = nullptr;
    QAction* actPrint = nullptr;
    QAction* actSave = nullptr;
    QAction* actSendCommand = nullptr;
    QMenu* popOutput = nullptr;

    // A script written under another schema and name (GetScript's new names).
    QString CopySchema, CopyView;

protected:
    void LoadObject() override { LoadDefine(); }
    QWidget* PageOfMode(TOpenMode Mode) const override;
    void SetTargetControls(const TkxDefineTarget& Target) override;
    void SetScriptArguments(const TkxScriptRequest& R) override;
    void Compile(QObject* Sender) override;
    bool CanDelete() const override;
    bool DeleteEnabled() const override { return CanDelete(); }
    QString DropStatement(bool Cascade) const override;
    void AfterDelete() override;
    QStringList ScriptLines() const override;
    TkxMemo* CodeAssistEditor(TkxMemo* Asking) const override;
    void FormClose(TCloseAction& Action) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildDefineTab();
    void BuildOtherTabs(int DefTopRecord);
    void BuildActions();
    bool OutputEnabled() const;
    // P and N of the generated names.
    QString Prefix() const;
    QString QuotedName() const;
    QString MetaDefSchema() const;
    // The full script under the script options (print and save).
    QStringList TextScript();
    void SetPageShown(QWidget* Page, bool Shown);

    TMViewDefine FDefine;
    QStringList FScript;  // the hidden instance's script
    // The schema and name boxes' texts when they got the focus (the in-text rename).
    QString FSchemaOnEnter, FNameOnEnter;
};

// Registers "TfrmMView" with its constructor and GetScript.
void RegisterMViewWindow();
