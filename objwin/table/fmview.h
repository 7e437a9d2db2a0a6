#pragma once
// TfrmMView: the definition window of one materialized view (kind 61). It shows the view's
// columns and comment, its storage (tablespace, autovacuum), its source as a CREATE script with
// its indexes, its rows (read-only), privileges and dependencies. It changes comments,
// tablespace and storage parameters in place, re-creates the view from an edited source in one
// transaction (DROP, the source, the owner and the privileges again), sends REFRESH, drops,
// prints and saves the script and writes it for the connection window's script output.

#include "objwin/table/fmview_source.h"
#include "objwin/table/fview_base.h"

class TfraStorage;

// The data tab of the materialized view window: no comment column, name and type in the column
// grid's cells 0 and 1, no key columns.
TDataTabKind MViewDataTabKind();

class TfrmMView : public TkxViewForm {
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

    // Handlers.
    void actSendCommandExecute();
    void txtNameExit(QWidget* Box);

    // TDataTabHost.
    int DataTabColumnRowCount() const override;

    // ---- Components
    QWidget* tabStorage = nullptr;
    TfraStorage* fraStorage = nullptr;
    QAction* actSendCommand = nullptr;

protected:
    void LoadObject() override { LoadDefine(); }
    void GetFullSource(QStringList& Lines) override { GetMViewSource(Lines); }
    void Compile(QObject* Sender) override;
    bool CanDelete() const override;
    bool DeleteEnabled() const override { return CanDelete(); }
    QString DropStatement(bool Cascade) const override;
    TkxMemo* CodeAssistEditor(TkxMemo* Asking) const override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildDefineTab();
    void BuildOtherTabs(int DefTopRecord);
    void BuildActions();
    // P and N of the generated names.
    QString Prefix() const;
    QString QuotedName() const;

    TMViewDefine FDefine;
    // The schema and name boxes' texts when they got the focus (the in-text rename).
    QString FSchemaOnEnter, FNameOnEnter;
};

// Registers "TfrmMView" with its constructor and GetScript.
void RegisterMViewWindow();
