// The materialized view window: its controls, tabs, actions, loader, refresh, print, save and
// registration.

#include "objwin/table/fmview.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/fmemo.h"
#include "controls/fprint.h"
#include "controls/kxgrid.h"
#include "controls/kximages.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_text.h"
#include "main/fobject.h"
#include "main/fobject_script.h"
#include "objwin/table/fview_source.h"
#include "objwin/table/rstorage.h"
#include "platform/db/fdconnection.h"
#include "platform/inifile/fileerror.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"
#include "sqlexec/rcross.h"
#include "sqlexec/rdata.h"
#include "sqlexec/rgrant.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The widths of columns 0 to 2, which the comment column leaves.
constexpr int FixedColumnsWidth = 180 + 130 + 50;

QAction* MakeAction(QObject* Parent, const char* Name, const QString& Text, const QString& Hint, int Image) {
    auto* A = new QAction(Text, Parent);
    A->setObjectName(QString::fromLatin1(Name));
    A->setToolTip(Hint);
    A->setStatusTip(Hint);
    A->setIcon(ObjectImages().Icon(Image));
    return A;
}

}  // namespace

TDataTabKind MViewDataTabKind() {
    TDataTabKind K;
    K.Owner = TfraDataOwner::TKind::MView;
    K.CommentColumn = false;
    K.NameCell = 0;
    K.CommentCell = -1;
    K.TypeCell = 1;
    K.EmptyLastColumnRow = false;
    K.PassPrimary = false;
    K.WhereEnterUnguarded = false;
    K.ExecHintOnly = false;
    K.RouteFrameButtons = false;
    return K;
}

TfrmMView::TfrmMView(TfrmObjectIntf* AOwner, TSourceMode Mode, int DefTopRecord)
    : TkxDefineForm(AOwner, okMaterializedView, Mode) {
    BuildActions();
    BuildDefineTab();
    BuildOtherTabs(DefTopRecord);
    CopySchema.clear();
    CopyView.clear();
    cmbSchema->installEventFilter(this);
    txtName->installEventFilter(this);
}

TfrmMView::~TfrmMView() = default;

QWidget* TfrmMView::Open(TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                         TOpenMode OpenMode, int DefTopRecord) {
    TkxDefineTarget Target;
    Target.Schema = Schema;
    Target.ObjectName = ObjectName;
    Target.OpenMode = OpenMode;
    return OpenWindow<TfrmMView>(AOwner, okMaterializedView, Target, DefTopRecord);
}

void TfrmMView::GetScript(const TkxScriptRequest& R) {
    WriteScript<TfrmMView>(R, 0);
}

void TfrmMView::BuildActions() {
    actOutput = MakeAction(this, "actOutput", u"出力(&P)"_s, u"プログラムの内容を外部に出力します。"_s, 36);
    actPrint = MakeAction(this, "actPrint", u"印刷(&P)"_s, QString(), 98);
    actSave = MakeAction(this, "actSave", u"ファイル保存(&S)"_s,
                         u"ファイル保存|プログラムソースをファイルに保存します。"_s, 18);
    actSendCommand =
        MakeAction(this, "actSendCommand", u"最新(&A)"_s, u"REFRESHコマンドを送信します。"_s, 63);
    popOutput = new QMenu(this);
    popOutput->setObjectName(u"popOutput"_s);
    popOutput->addAction(actPrint);
    popOutput->addAction(actSave);
    actOutput->setMenu(popOutput);
    QToolButton* Output = AddCommandButton(actOutput, "btnOutput");
    Output->setPopupMode(QToolButton::InstantPopup);
    QToolButton* Send = AddCommandButton(actSendCommand, "btnSendCommand");
    // Compile, output, delete, refresh, send command, exit.
    for (QAction* A : tolCmd->actions()) tolCmd->removeAction(A);
    for (QToolButton* B : {btnCompile, Output, btnDelete, btnRefresh, Send, btnExit}) {
        tolCmd->addWidget(B);
        B->show();
    }

    connect(actPrint, &QAction::triggered, this, [this] { RunGuarded([this] { actPrintExecute(); }); });
    connect(actSave, &QAction::triggered, this, [this] { RunGuarded([this] { actSaveExecute(); }); });
    connect(actSendCommand, &QAction::triggered, this,
            [this] { RunGuarded([this] { actSendCommandExecute(); }); });
    for (QAction* A : {actOutput, actPrint, actSave})
        actList->SetOnUpdate(A, [this](QAction* Action) { Action->setEnabled(OutputEnabled()); });
    actList->SetOnUpdate(actSendCommand, [this](QAction* A) { A->setEnabled(!IsNew()); });
}

void TfrmMView::BuildDefineTab() {
    auto* Layout = new QVBoxLayout(tabDefine);
    Layout->setContentsMargins(2, 2, 2, 2);
    Layout->setSpacing(2);
    pnlFieldTop = new QWidget(tabDefine);
    pnlFieldTop->setObjectName(u"pnlFieldTop"_s);
    auto* Row = new QHBoxLayout(pnlFieldTop);
    Row->setContentsMargins(0, 0, 0, 0);
    lblComment = new QLabel(u"コメント"_s, pnlFieldTop);
    lblComment->setObjectName(u"lblComment"_s);
    txtComment = new TkxStrEdit(pnlFieldTop);
    txtComment->setObjectName(u"txtComment"_s);
    Row->addWidget(lblComment);
    Row->addWidget(txtComment, 1);
    Layout->addWidget(pnlFieldTop);

    grdColumn = new TkxStringGrid(tabDefine);
    grdColumn->setObjectName(u"grdColumn"_s);
    grdColumn->SetColCount(4);
    grdColumn->SetRowCount(2);
    grdColumn->SetFixedRows(1);
    grdColumn->SetFixedCols(0);
    grdColumn->SetHeader({u"項目名"_s, u"型"_s, u"長さ"_s, u"コメント"_s});
    const int Widths[] = {180, 130, 50, 100};
    for (int C = 0; C < 4; ++C) grdColumn->SetColWidths(C, Widths[C]);
    grdColumn->SetGridMode(TkxGridEditorMode::geAccess);
    grdColumn->SetEditStyles(3, TkxGridEditStyle::geEllipsis);
    // Only the comment column is edited.
    grdColumn->OnSelectCell = [this](QObject*, int C, int, bool&) {
        grdColumn->SetOptions(C == 3 ? grdColumn->Options() | goEditing
                                     : grdColumn->Options() & ~unsigned(goEditing));
    };
    grdColumn->OnSetEditText = [this](QObject*, int, int, const QString&) {
        SetModified(Modified() || grdColumn->IsChanged());
    };
    grdColumn->OnEditButtonClick = [this](QObject*) { grdColumnEditButtonClick(); };
    grdColumn->installEventFilter(this);
    Layout->addWidget(grdColumn, 1);
    connect(txtComment, &QLineEdit::textEdited, this, &TfrmMView::Onchange);
}

void TfrmMView::BuildOtherTabs(int DefTopRecord) {
    auto Fill = [](QWidget* Page, QWidget* Child, const QString& Name) {
        Child->setObjectName(Name);
        auto* L = new QVBoxLayout(Page);
        L->setContentsMargins(0, 0, 0, 0);
        L->addWidget(Child);
    };
    tabSource = AddPage(u"tabSource"_s, u"ソース"_s);
    tabData = AddPage(u"tabData"_s, u"データ"_s);
    tabStorage = AddPage(u"tabStorage"_s, u"領域情報"_s);
    tabGrant = AddPage(u"tabGrant"_s, u"権限"_s);
    tabCross = AddPage(u"tabCross"_s, u"相関"_s);
    fraMemo = new TfraMemo(tabSource);
    Fill(tabSource, fraMemo, u"fraMemo"_s);
    connect(fraMemo->txtSQL, &QsciScintilla::textChanged, this, &TfrmMView::Onchange);
    fraDataTab = new TkxDataTab(tabData, this, MViewDataTabKind(), DefTopRecord);
    Fill(tabData, fraDataTab, u"fraDataTab"_s);
    // Rows of a materialized view are never edited.
    fraDataTab->fraData->btnUpdate->setChecked(false);
    fraDataTab->fraData->btnUpdate->setEnabled(false);
    fraStorage = new TfraStorage(tabStorage);
    Fill(tabStorage, fraStorage, u"fraStorage"_s);
    fraGrant = new TfraGrant(tabGrant);
    Fill(tabGrant, fraGrant, u"fraGrant"_s);
    fraCross = new TfraCross(tabCross);
    Fill(tabCross, fraCross, u"fraCross"_s);
}

// ---- Tabs and state

void TfrmMView::SetPageShown(QWidget* Page, bool Shown) {
    const int Index = pagObject->indexOf(Page);
    if (Index >= 0) pagObject->setTabVisible(Index, Shown);
}

void TfrmMView::ChangedIsNew() {
    TkxDefineForm::ChangedIsNew();
    // A new view has only its source tab.
    if (IsNew()) SetActivePage(tabSource);
    for (QWidget* Page : {tabDefine, tabData, tabStorage, tabGrant, tabCross}) SetPageShown(Page, !IsNew());
}

QWidget* TfrmMView::PageOfMode(TOpenMode Mode) const {
    if (Target().ObjectName.isEmpty()) return tabSource;
    return TkxDefineForm::PageOfMode(Mode);
}

void TfrmMView::SetTargetControls(const TkxDefineTarget& Target) {
    TkxDefineForm::SetTargetControls(Target);
    if (!IsHiddenInstance()) fraDataTab->LoadHistory();
}

void TfrmMView::SetScriptArguments(const TkxScriptRequest& R) {
    if (!R.NewSchema.isEmpty() && !R.NewObjectName.isEmpty()) {
        CopySchema = R.NewSchema;
        CopyView = R.NewObjectName;
    }
}

void TfrmMView::pagObjectChange() {
    if (pagObject->currentWidget() == tabData && !IsNew()) {
        TkxWaitCursor Wait(crSQLWait);
        fraDataTab->Run();
    } else {
        TkxDefineForm::pagObjectChange();
    }
}

bool TfrmMView::OutputEnabled() const {
    return !Modified() && !IsNew();
}

bool TfrmMView::CanDelete() const {
    return !IsNew() && pagObject->currentWidget() != tabData;
}

QString TfrmMView::MetaDefSchema() const {
    return OwnerForm() ? OwnerForm()->dbsMain().Params().Value(u"MetaDefSchema"_s) : QString();
}

QString TfrmMView::Prefix() const {
    return GetSchemaPrefixEx(cmbSchema->Text(), MetaDefSchema());
}

QString TfrmMView::QuotedName() const {
    // A loaded name is a catalog name; a typed one follows the quoting option.
    return IsNew() ? QuoteIdent(txtName->text(), GlobalOption.UseLowerName) : QuoteRawIdent(txtName->text());
}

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

void TfrmMView::AfterDelete() {
    RefreshObjectWindows();
}

TkxMemo* TfrmMView::CodeAssistEditor(TkxMemo* Asking) const {
    Q_UNUSED(Asking);
    return fraMemo->txtSQL;
}

QStringList TfrmMView::ScriptLines() const {
    return FScript;
}

// ---- Loading

void TfrmMView::LoadDefine() {
    TkxWaitCursor Wait(crSQLWait);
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
        FDefine = ReadMViewDefine(*Owner, Schema, Name);
        if (!FDefine.Found) {
            if (!Hidden) ShowMsg(u"定義情報を読み込めませんでした。"_s, MB_ICONERROR);
            Abort();
        }
        grdColumn->Clear();
        grdColumn->SetRowCount(qMax(2, int(FDefine.Columns.size()) + 1));
        int Row = 1;
        for (const TMViewColumn& C : FDefine.Columns) {
            grdColumn->SetCells(0, Row, C.Name);
            grdColumn->SetCells(1, Row, C.Type);
            grdColumn->SetCells(2, Row, C.Size);
            grdColumn->SetCells(3, Row, C.Comment);
            ++Row;
        }
        grdColumn->SetRow(1);
        grdColumn->SetCol(3);
        fraDataTab->RebuildConditions();
        txtComment->setText(FDefine.Comment);
        fraStorage->cmbTBS->SetText(FDefine.Tablespace);
        fraStorage->SetToastTarget(FDefine.HasToast);
        fraStorage->ShowDefine();
    }
    txtComment->Save();
    fraStorage->Save();
    grdColumn->Save();

    TkxMemo* Source = fraMemo->txtSQL;
    if (Hidden) {
        FScript.clear();
        GetMViewSource(FScript);
    } else if (SourceTabActive() && !IsNew()) {
        QStringList Lines;
        GetMViewSource(Lines);
        const QSignalBlocker Block(Source);
        Source->Lines.SetText(Lines.join(u"\r\n"_s));
        Source->ClearUndo();
        Source->setCursorPosition(0, 0);
    }
    if (Hidden || IsNew()) return;
    // Every re-create grants again what the privilege frame shows: filled on every load.
    fraGrant->ShowData(Schema, Name, TOid(), QString(), QString());
    QWidget* Page = pagObject->currentWidget();
    if (Page == tabSource) fraMemo->ShowData();
    if (Page == tabCross) fraCross->ShowData(Schema, Name, QString(), QString());
}

// ---- Data tab host

QString TfrmMView::DataTabSchema() const {
    return cmbSchema->Text();
}

QString TfrmMView::DataTabName() const {
    return txtName->text();
}

int TfrmMView::DataTabColumnRowCount() const {
    return grdColumn->RowCount() - 1;
}

QString TfrmMView::DataTabColumnCell(int Col, int Row) const {
    return grdColumn->Cells(Col, Row);
}

void TfrmMView::DataTabLoad() {
    LoadDefine();
    SetModified(false);
}

void TfrmMView::MemoFileNameParts(QString& Schema, QString& Name) const {
    Schema = cmbSchema->Text();
    Name = txtName->text();
}

// ---- Commands

void TfrmMView::actSendCommandExecute() {
    TfrmObject* Owner = ObjectWindow();
    if (!Owner || IsNew()) return;
    bool NoData = false;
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
            if (InBlock && Db.TransactionLevels() > Levels) {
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
        if (RenameInViewSource(Lines, Schema, Schema ? FSchemaOnEnter : FNameOnEnter,
                               Schema ? cmbSchema->Text() : txtName->text(), GlobalOption.UseLowerName))
            Source->Lines.SetText(Lines.join(u"\r\n"_s));
        return;
    }
    if (cmbSchema->Text().isEmpty() || txtName->text().isEmpty()) return;
    Source->Lines.SetText(MViewTemplate(QuoteIdent(cmbSchema->Text(), GlobalOption.UseLowerName),
                                        QuoteIdent(txtName->text(), GlobalOption.UseLowerName))
                              .join(u"\r\n"_s));
}

void TfrmMView::grdColumnEditButtonClick() {
    const int Row = grdColumn->Row();
    if (Row < 1 || grdColumn->Col() != 3) return;
    QString Text = grdColumn->Cells(3, Row);
    bool Null = false;
    if (TfrmMemo::ShowWindow(Text, Null, false, false) != TfrmMemo::mrOk) return;
    if (Text == grdColumn->Cells(3, Row)) return;
    grdColumn->SetCells(3, Row, Text);
    SetModified(Modified() || grdColumn->IsChanged());
}

// ---- Print and save

QStringList TfrmMView::TextScript() {
    const TSourceMode Saved = SourceMode;
    SourceMode = TSourceMode::smText;
    QStringList Lines;
    try {
        GetMViewSource(Lines);
    } catch (...) {
        SourceMode = Saved;
        throw;
    }
    SourceMode = Saved;
    return Lines;
}

void TfrmMView::actPrintExecute() {
    if (!OutputEnabled()) return;
    PrintScript([this] { return TextScript(); });
}

void TfrmMView::actSaveExecute() {
    if (!OutputEnabled()) return;
    SaveScriptAs([this] { return TextScript(); });
}

// ---- Layout and events

void TfrmMView::FormResize() {
    if (!fraDataTab) return;
    grdColumn->SetColWidths(3, qMax(40, grdColumn->viewport()->width() - FixedColumnsWidth - 5));
    fraDataTab->FormResize();
}

void TfrmMView::resizeEvent(QResizeEvent* Event) {
    TkxDefineForm::resizeEvent(Event);
    FormResize();
}

void TfrmMView::FormClose(TCloseAction& Action) {
    fraDataTab->Teardown();
    TkxDefineForm::FormClose(Action);
}

bool TfrmMView::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == cmbSchema || Watched == txtName) {
        if (Event->type() == QEvent::FocusIn) {
            FSchemaOnEnter = cmbSchema->Text();
            FNameOnEnter = txtName->text();
        } else if (Event->type() == QEvent::FocusOut && IsNew()) {
            QWidget* Box = static_cast<QWidget*>(Watched);
            RunGuarded([this, Box] { txtNameExit(Box); });
        }
    } else if (Watched == grdColumn && Event->type() == QEvent::Resize) {
        FormResize();
    }
    return TkxDefineForm::eventFilter(Watched, Event);
}

// ---- Registration

void RegisterMViewWindow() {
    TkxDefinitionWindow Entry;
    Entry.Create = TkxTableWindowCreate(&TfrmMView::Open);
    Entry.GetScript = [](const TkxScriptRequest& R) { TfrmMView::GetScript(R); };
    RegisterDefinitionWindow(u"TfrmMView"_s, Entry);
}
