// The materialized view window: its controls, tabs, actions, loader, refresh and registration.

#include "objwin/table/fmview.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_text.h"
#include "main/fobject.h"
#include "objwin/table/fview_source.h"
#include "objwin/table/rstorage.h"
#include "platform/db/fdconnection.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"
#include "sqlexec/rcross.h"
#include "sqlexec/rdata.h"
#include "sqlexec/rgrant.h"

using namespace Qt::Literals::StringLiterals;

// Builds the materialized view window and connects its controls to the catalog reads and to
// REFRESH. The constructor lays out the actions and tabs, and LoadDefine reads the view into
// FDefine, fills the controls and then saves their values as the baseline for finding changes. The
// schema and name boxes are shared state: the statement helpers read them at the moment of the
// call. For a new view, leaving either box carries the name into the source text.
TDataTabKind MViewDataTabKind() {
    return ViewFamilyDataTabKind(TfraDataOwner::TKind::MView, -1);
}

TfrmMView::TfrmMView(TfrmObjectIntf* AOwner, TSourceMode Mode, int DefTopRecord)
    : TkxViewForm(AOwner, okMaterializedView, Mode) {
    BuildActions();
    BuildDefineTab();
    BuildOtherTabs(DefTopRecord);
    // Both boxes report focus changes to eventFilter, which remembers their texts and, for a new
    // view, calls txtNameExit.
    cmbSchema->installEventFilter(this);
    txtName->installEventFilter(this);
}

TfrmMView::~TfrmMView() = default;

QWidget* TfrmMView::Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                         TOpenMode OpenMode, int DefTopRecord) {
    return OpenView<TfrmMView>(AOwner, okMaterializedView, Schema, ObjectName, OpenMode, DefTopRecord);
}

void TfrmMView::GetScript(const TkxScriptRequest& R) {
    WriteScript<TfrmMView>(R, 0);
}

void TfrmMView::BuildActions() {
    BuildOutputActions(u"プログラムの内容を外部に出力します。"_s,
                       u"ファイル保存|プログラムソースをファイルに保存します。"_s);
    actSendCommand = MakeAction("actSendCommand", u"最新(&A)"_s, u"REFRESHコマンドを送信します。"_s, 63);
    QToolButton* Output = AddCommandButton(actOutput, "btnOutput");
    // With InstantPopup a press opens the menu at once and does not trigger the button's own
    // action.
    Output->setPopupMode(QToolButton::InstantPopup);
    QToolButton* Send = AddCommandButton(actSendCommand, "btnSendCommand");
    // Compile, output, delete, refresh, send command, exit.
    for (QAction* A : tolCmd->actions()) tolCmd->removeAction(A);
    // Adding the buttons after the bar is emptied fixes their order. A widget taken off a toolbar
    // is hidden, hence the show() after it is added back.
    for (QToolButton* B : {btnCompile, Output, btnDelete, btnRefresh, Send, btnExit}) {
        tolCmd->addWidget(B);
        B->show();
    }

    connect(actSendCommand, &QAction::triggered, this,
            [this] { RunGuarded([this] { actSendCommandExecute(); }); });
    // REFRESH needs a view that exists in the database; actSendCommandExecute tests the same
    // condition again.
    actList->SetOnUpdate(actSendCommand, [this](QAction* A) { A->setEnabled(!IsNew()); });
}

void TfrmMView::BuildDefineTab() {
    QVBoxLayout* Layout = BuildCommentRow();
    auto* Row = new QHBoxLayout(pnlFieldTop);
    Row->setContentsMargins(0, 0, 0, 0);
    Row->addWidget(lblComment);
    Row->addWidget(txtComment, 1);
    BuildColumnGrid(Layout);
}

void TfrmMView::BuildOtherTabs(int DefTopRecord) {
    tabStorage = BuildTabs(u"tabStorage"_s, u"領域情報"_s, MViewDataTabKind(), DefTopRecord);
    // Rows of a materialized view are never edited.
    fraDataTab->fraData->btnUpdate->setChecked(false);
    fraDataTab->fraData->btnUpdate->setEnabled(false);
    fraStorage = new TfraStorage(tabStorage);
    fraStorage->setObjectName(u"fraStorage"_s);
    FillPage(tabStorage, fraStorage);
}

// ---- Tabs and state

void TfrmMView::pagObjectChange() {
    // The data tab queries the rows afresh here. A new view has none, so it takes the base class
    // path even on this tab.
    if (pagObject->currentWidget() == tabData && !IsNew()) {
        TkxWaitCursor Wait(crSQLWait);
        fraDataTab->Run();
    } else {
        TkxDefineForm::pagObjectChange();
    }
}

// The data tab rules deletion out, since there the command would concern the view and not the rows
// shown. DeleteEnabled gives the same answer.
bool TfrmMView::CanDelete() const {
    return !IsNew() && pagObject->currentWidget() != tabData;
}

// Like QuotedName, this reads the box and not FDefine, which lets GetMViewSource produce a copy's
// names by changing the box texts for a while.
QString TfrmMView::Prefix() const {
    return GetSchemaPrefixEx(cmbSchema->Text(), MetaDefSchema());
}

QString TfrmMView::QuotedName() const {
    // A loaded name is a catalog name; a typed one follows the quoting option.
    return IsNew() ? QuoteIdent(txtName->text(), GlobalOption.UseLowerName) : QuoteRawIdent(txtName->text());
}

// The leading blank belongs to the text, so callers append the result directly to a statement; an
// unchecked box adds nothing.
QString TfrmMView::CascadeText(bool Checked) {
    return Checked ? u" CASCADE"_s : QString();
}

QString TfrmMView::NoDataText(bool Checked) {
    return Checked ? u" WITH NO DATA"_s : QString();
}

QString TfrmMView::GetSourceDrop() const {
    return MViewSourceDrop(Prefix(), QuotedName());
}

QString TfrmMView::DropStatement(bool Cascade) const {
    return GetSourceDrop() + CascadeText(Cascade);
}

TkxMemo* TfrmMView::CodeAssistEditor(TkxMemo* Asking) const {
    Q_UNUSED(Asking);
    return fraMemo->txtSQL;
}

// ---- Loading

void TfrmMView::LoadDefine() {
    TkxWaitCursor Wait(crSQLWait);
    // The destructor clears the modified flag on every way out, the early return and the exception
    // from Abort included.
    struct TEnd {
        TfrmMView* Form;
        ~TEnd() { Form->SetModified(false); }
    } End{this};
    TfrmObjectIntf* Owner = OwnerForm();
    if (!Owner) return;
    const QString Schema = cmbSchema->Text();
    const QString Name = txtName->text();
    const bool Hidden = IsHiddenInstance();
    fraStorage->Init(Schema, Name);
    if (!IsNew()) {
        // A new view skips this read, so FDefine then holds nothing taken from the catalog by this
        // load.
        FDefine = ReadMViewDefine(*Owner, Schema, Name);
        if (!FDefine.Found) {
            if (!Hidden) ShowMsg(u"定義情報を読み込めませんでした。"_s, MB_ICONERROR);
            Abort();
        }
        QList<QStringList> Rows;
        // The cell order name, type, size, comment is the one GetMViewSource reads back from cells
        // 0 to 3.
        for (const TMViewColumn& C : FDefine.Columns) Rows << QStringList{C.Name, C.Type, C.Size, C.Comment};
        ShowColumnRows(Rows);
        // Must follow ShowColumnRows, because the data tab takes its column names and types from
        // that grid.
        fraDataTab->RebuildConditions();
        txtComment->setText(FDefine.Comment);
        fraStorage->cmbTBS->SetText(FDefine.Tablespace);
        fraStorage->SetToastTarget(FDefine.HasToast);
        fraStorage->ShowDefine();
    }
    // The saves come after the controls are filled and before any script is built, so loaded
    // values do not count as changes in GetMViewSource.
    txtComment->Save();
    fraStorage->Save();
    grdColumn->Save();

    if (Hidden) {
        // GetMViewSource appends to the list it is given, so the old script has to go first.
        FScript.clear();
        GetMViewSource(FScript);
    } else if (SourceTabActive() && !IsNew()) {
        QStringList Lines;
        GetMViewSource(Lines);
        // Keeps the memo from signalling a change while the loaded script is put in; the block
        // ends with this branch.
        const QSignalBlocker Block(fraMemo->txtSQL);
        ShowSourceText(Lines);
    }
    if (Hidden || IsNew()) return;
    // Every re-create grants again what the privilege frame shows: filled on every load.
    fraGrant->ShowData(Schema, Name, TOid(), QString(), QString());
    QWidget* Page = pagObject->currentWidget();
    // The source and dependency frames are filled just when their tab is showing.
    if (Page == tabSource) fraMemo->ShowData();
    if (Page == tabCross) fraCross->ShowData(Schema, Name, QString(), QString());
}

// ---- Data tab host

int TfrmMView::DataTabColumnRowCount() const {
    // Row 0 holds the headings, so a RowCount of 4 gives 3 column rows.
    return grdColumn->RowCount() - 1;
}

// ---- Commands

void TfrmMView::actSendCommandExecute() {
    TfrmObject* Owner = ObjectWindow();
    if (!Owner || IsNew()) return;
    bool NoData = false;
    // No is the default button, so a plain Enter sends nothing. The check box writes its state
    // into NoData.
    if (ShowMsgChecks(u"REFRESHコマンドを送信しますか？"_s, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                      {TkxCheckItem{u"WITH NO DATA オプション"_s, &NoData}}) != IDYES)
        return;
    {
        TkxWaitCursor Wait(crSQLWait);
        // Inside the user's transaction under a savepoint of its own: a refused REFRESH leaves
        // the pending work whole.
        TFDConnection& Db = Owner->dbsMain();
        const bool InBlock = Db.InTransaction();
        const int Levels = Db.TransactionLevels();
        if (InBlock) Db.StartTransaction();
        try {
            Owner->ExecuteSQL(u"REFRESH MATERIALIZED VIEW "_s + Prefix() + QuotedName() + NoDataText(NoData));
            if (InBlock) Db.Commit();
        } catch (...) {
            // Undoes just the level opened above. If Levels was 1, the savepoint made it 2; once
            // the count is back at 1, another Rollback would take the user's pending work.
            if (InBlock && Db.TransactionLevels() > Levels) {
                // A failing rollback is swallowed so that the error rethrown below is the one from
                // REFRESH.
                try {
                    Db.Rollback();
                } catch (...) {
                }
            }
            throw;
        }
    }
    ShowMsg(u"REFRESHコマンドを送信しました。"_s, MB_ICONINFORMATION);
    // An unpopulated view has no rows to show.
    if (pagObject->currentWidget() == tabData && !NoData) pagObjectChange();
}

void TfrmMView::txtNameExit(QWidget* Box) {
    TkxMemo* Source = fraMemo->txtSQL;
    const bool Schema = Box == cmbSchema;
    if (!TrimBlanks(Source->Lines.Text()).isEmpty()) {
        QStringList Lines = Source->Lines.Text().split(u"\r\n"_s);
        // The old name is the text the box had on receiving the focus. The memo is written back
        // just when the call reports a change.
        if (RenameInViewSource(Lines, Schema, Schema ? FSchemaOnEnter : FNameOnEnter,
                               Schema ? cmbSchema->Text() : txtName->text(), GlobalOption.UseLowerName))
            Source->Lines.SetText(Lines.join(u"\r\n"_s));
        // Returns even if nothing was renamed, so text already in the memo is not replaced by the
        // template.
        return;
    }
    // The template needs both names; with one still empty the memo stays blank until a later exit.
    if (cmbSchema->Text().isEmpty() || txtName->text().isEmpty()) return;
    Source->Lines.SetText(MViewTemplate(QuoteIdent(cmbSchema->Text(), GlobalOption.UseLowerName),
                                        QuoteIdent(txtName->text(), GlobalOption.UseLowerName))
                              .join(u"\r\n"_s));
}

// ---- Events

bool TfrmMView::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == cmbSchema || Watched == txtName) {
        if (Event->type() == QEvent::FocusIn) {
            // Both texts are noted whichever box gets the focus, so txtNameExit finds the old
            // value for either.
            FSchemaOnEnter = cmbSchema->Text();
            FNameOnEnter = txtName->text();
        } else if (Event->type() == QEvent::FocusOut && IsNew()) {
            QWidget* Box = static_cast<QWidget*>(Watched);
            // Guarded because an exception must not escape from a Qt event handler.
            RunGuarded([this, Box] { txtNameExit(Box); });
        }
    }
    // The event is passed on in any case, so the boxes keep their normal focus behaviour.
    return TkxViewForm::eventFilter(Watched, Event);
}

// ---- Registration

void RegisterMViewWindow() {
    TkxDefinitionWindow Entry;
    Entry.Create = TkxTableWindowCreate(&TfrmMView::Open);
    Entry.GetScript = [](const TkxScriptRequest& R) { TfrmMView::GetScript(R); };
    RegisterDefinitionWindow(u"TfrmMView"_s, Entry);
}
