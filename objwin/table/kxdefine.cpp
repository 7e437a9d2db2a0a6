// The definition-window frame: construction, tabs, commands, window settings and the script
// skeleton. The compile and delete pipelines are in kxdefine_compile.cpp.

#include "objwin/table/kxdefine.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSaveFile>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "controls/fprint.h"
#include "controls/kxCommonData.h"
#include "controls/kxcodeassist.h"
#include "controls/kximages.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxmemoprop.h"
#include "core/kxreg.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_text.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "main/fobject_script.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/inifile/fileerror.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The three states are flags and can be combined, so all are masked at once; the window's size is
// loaded or saved just when none is set.
bool NormalState(const QWidget* W) {
    return !(W->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// Runs Work with a counter raised, so that tab changes meanwhile count as made by code.
void WithCounter(int& Counter, const std::function<void()>& Work) {
    // A counter rather than a flag, so nested calls work: the inner one ending does not make the
    // outer one's tab changes look like the user's.
    ++Counter;
    try {
        Work();
    } catch (...) {
        // The counter must come down on an exception as well, or TabChanged would take all later
        // clicks for changes made by code.
        --Counter;
        throw;
    }
    --Counter;
}

}  // namespace

TkxDropDownComboBox::TkxDropDownComboBox(QWidget* Parent) : TkxComboBox(Parent) {
    setEditable(true);
}

void TkxDropDownComboBox::showPopup() {
    // Runs before the base class opens the list, so the handler can still replace the items that
    // are about to be shown.
    if (OnDropDown) RunGuarded(OnDropDown);
    TkxComboBox::showPopup();
}

// ---- The class table

const QList<TkxDefineClass>& DefineClasses() {
    // The list is static and constant, so the pointers DefineClassOfKind returns, and the one kept
    // in FClass, stay valid while windows are open. An empty prefix makes DefineCaptionPrefix use
    // the kind's name.
    static const QList<TkxDefineClass> Classes{
        {u"TfrmTable"_s, {okTable, okTablePartition}, u"TABLE - "_s, 4, u"TABLE"_s},
        {u"TfrmView"_s, {okView}, u"VIEW - "_s, 4, u"VIEW"_s},
        {u"TfrmMView"_s, {okMaterializedView}, u"MATERIALIZED VIEW - "_s, 4, u"MATERIALIZED VIEW"_s},
        {u"TfrmIndex"_s, {okIndex, okIndexPartition}, u"INDEX - "_s, 4, u"INDEX"_s},
        {u"TfrmConst"_s, {okConstraint}, u"CONSTRAINT - "_s, 6, u"CONST"_s},
        {u"TfrmTrigger"_s, {okTrigger}, u"TRIGGER - "_s, 6, u"TRIGGER"_s},
        {u"TfrmPolicy"_s, {okPolicy}, u"POLICY - "_s, 6, u"POLUCY"_s},
        {u"TfrmRule"_s, {okRule}, u"RULE - "_s, 6, u"RULE"_s},
        {u"TfrmSource"_s, {okProcedure, okFunction, okPackage, okType}, QString(), 5, u"SOURCE"_s},
        {u"TfrmAggregate"_s, {okAggregate}, QString(), 5, u"AGGREGATE"_s},
        {u"TfrmSeq"_s, {okSequence}, u"SEQUENCE - "_s, 4, u"SEQ"_s},
        {u"TfrmSynonym"_s, {okSynonym}, u"SYNONYM - "_s, 4, u"SYNONYM"_s},
        {u"TfrmDBLink"_s, {okDatabaseLink}, u"DATABASE LINK - "_s, 4, u"DBLINK"_s},
        {u"TfrmTBS"_s, {okTablespace}, u"TABLESPACE - "_s, 7, u"TBS"_s},
        {u"TfrmUser"_s, {okCurrentUser, okUser}, u"USER - "_s, 7, u"USER"_s},
        {u"TfrmRole"_s, {okRole}, u"ROLE - "_s, 7, u"ROLE"_s},
        {u"TfrmSchema"_s, {okSchema, 126}, u"SCHEMA - "_s, 7, u"SCHEMA"_s},
    };
    return Classes;
}

const TkxDefineClass* DefineClassOfKind(int Kind) {
    for (const TkxDefineClass& C : DefineClasses())
        if (C.Kinds.contains(Kind)) return &C;
    return nullptr;
}

QString DefineCaptionPrefix(const TkxDefineClass& Class, int Kind) {
    // Both forms end in " - ", and BuildActions relies on that when it cuts three characters off
    // for the menu title.
    return Class.Prefix.isEmpty() ? GetObjectKindName(Kind) + u" - "_s : Class.Prefix;
}

// ---- Construction

TkxDefineForm::TkxDefineForm(TfrmObjectIntf* AOwner, int Kind, TSourceMode Mode)
    : TkxForm(AOwner ? AOwner->Form() : nullptr), FClass(DefineClassOfKind(Kind)), FKind(Kind) {
    // Thrown before anything is built, because the code below and the other methods use FClass
    // without checking it.
    if (!FClass) throw EKxException(u"定義画面のない種類です。"_s);
    // Set in the base constructor so that IsHiddenInstance already answers correctly while a
    // derived constructor builds its own controls.
    SourceMode = Mode;
    // Drops the leading T of the class name: TfrmTable gives frmTable.
    setObjectName(FClass->ClassName.mid(1));
    resize(760, 560);
    BuildActions();
    BuildFrame();
}

TkxDefineForm::~TkxDefineForm() = default;

TfrmObject* TkxDefineForm::ObjectWindow() const {
    return dynamic_cast<TfrmObject*>(OwnerForm());
}

void TkxDefineForm::BuildActions() {
    actList = new TkxActionList(this);
    // Creates one action and stores it through the reference to the member, with the same hint as
    // tool tip and status text.
    auto Make = [this](QAction*& A, const char* Name, const QString& Caption, const QString& Hint, int Image) {
        A = new QAction(Caption, this);
        A->setObjectName(QString::fromLatin1(Name));
        A->setToolTip(Hint);
        A->setStatusTip(Hint);
        A->setIcon(ObjectImages().Icon(Image));
    };
    Make(actCompile, "actCompile", u"作成(&C)"_s, u"現在の設定値を元にオブジェクトを作成・修正します。"_s, 15);
    Make(actRefresh, "actRefresh", u"戻す(&R)"_s, u"表示中の情報を変更前の状態に戻します。"_s, 16);
    Make(actDelete, "actDelete", u"削除(&D)"_s, u"オブジェクトを削除します。"_s, 41);
    Make(actExit, "actExit", u"終了(&X)"_s, u"画面を閉じます。"_s, 42);

    // Compile and Reload are virtual, so the button reaches the derived window's version; the
    // guard keeps an exception from leaving the Qt slot.
    connect(actCompile, &QAction::triggered, this, [this] { RunGuarded([this] { Compile(this); }); });
    connect(actRefresh, &QAction::triggered, this, [this] { RunGuarded([this] { Reload(this); }); });
    connect(actDelete, &QAction::triggered, this, [this] { RunGuarded([this] { actDeleteExecute(); }); });
    connect(actExit, &QAction::triggered, this, [this] { actExitExecute(); });

    // The enabled state is worked out by these callbacks from Modified, the active tab and the
    // read-only state, so setting it directly on the action would not last.
    actList->SetOnUpdate(actCompile, [this](QAction* A) { A->setEnabled(CompileEnabled()); });
    actList->SetOnUpdate(actRefresh, [](QAction* A) { A->setEnabled(true); });
    actList->SetOnUpdate(actDelete, [this](QAction* A) { A->setEnabled(DeleteEnabled()); });

    QString Title = DefineCaptionPrefix(*FClass, FKind);
    // "TABLE - " becomes "TABLE", giving the menu title "TABLE(&O)".
    Title.chop(3);  // " - "
    mnuTool = new QMenu(Title + u"(&O)"_s, this);
    mnuTool->setObjectName(u"mnuTool"_s);
    mnuTool->menuAction()->setObjectName(u"mnuTool"_s);
    mnuTool->menuAction()->setProperty("groupIndex", 2);
    mnuTool->addAction(actCompile);
    mnuTool->addAction(actDelete);
}

void TkxDefineForm::BuildFrame() {
    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(0, 0, 0, 0);
    Main->setSpacing(0);

    pnlHeader = new QWidget(this);
    pnlHeader->setObjectName(u"pnlHeader"_s);
    auto* Header = new QHBoxLayout(pnlHeader);
    Header->setContentsMargins(0, 0, 0, 0);
    Header->setSpacing(0);
    pnlPersonalColor = new QWidget(pnlHeader);
    pnlPersonalColor->setObjectName(u"pnlPersonalColor"_s);
    pnlPersonalColor->setFixedWidth(8);
    pnlPersonalColor->setAutoFillBackground(true);
    Header->addWidget(pnlPersonalColor);
    auto* Right = new QWidget(pnlHeader);
    auto* RightLayout = new QVBoxLayout(Right);
    RightLayout->setContentsMargins(2, 2, 2, 2);
    RightLayout->setSpacing(2);
    Header->addWidget(Right, 1);

    tolCmd = new QToolBar(Right);
    tolCmd->setObjectName(u"tolCmd"_s);
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    RightLayout->addWidget(tolCmd);
    btnCompile = AddCommandButton(actCompile, "btnCompile");
    btnRefresh = AddCommandButton(actRefresh, "btnRefresh");
    btnDelete = AddCommandButton(actDelete, "btnDelete");
    btnExit = AddCommandButton(actExit, "btnExit");

    pnlName = new QWidget(Right);
    pnlName->setObjectName(u"pnlName"_s);
    auto* Names = new QHBoxLayout(pnlName);
    Names->setContentsMargins(4, 0, 4, 2);
    lblSchema = new QLabel(u"スキーマ"_s, pnlName);
    lblSchema->setObjectName(u"lblSchema"_s);
    auto* Schema = new TkxDropDownComboBox(pnlName);
    // The schema list is read when the box is dropped down, not while the window is being built.
    Schema->OnDropDown = [this] { cmbSchemaDropDown(); };
    cmbSchema = Schema;
    cmbSchema->setObjectName(u"cmbSchema"_s);
    cmbSchema->setEditable(true);
    cmbSchema->AutoSave = true;
    cmbSchema->setMinimumWidth(160);
    lblName = new QLabel(u"名前"_s, pnlName);
    lblName->setObjectName(u"lblName"_s);
    txtName = new TkxStrEdit(pnlName);
    txtName->setObjectName(u"txtName"_s);
    txtName->AutoSave = true;
    txtName->setMinimumWidth(220);
    lblSchema->setBuddy(cmbSchema);
    lblName->setBuddy(txtName);
    Names->addWidget(lblSchema);
    Names->addWidget(cmbSchema);
    Names->addSpacing(8);
    Names->addWidget(lblName);
    Names->addWidget(txtName, 1);
    RightLayout->addWidget(pnlName);
    Main->addWidget(pnlHeader);

    pagObject = new QTabWidget(this);
    pagObject->setObjectName(u"pagObject"_s);
    Main->addWidget(pagObject, 1);
    // The first page is added before currentChanged is connected, so its becoming current starts
    // no load during construction.
    tabDefine = AddPage(u"tabDefine"_s, u"定義情報"_s);
    connect(pagObject, &QTabWidget::currentChanged, this, &TkxDefineForm::TabChanged);
    connect(cmbSchema, &TkxCustomComboBox::Change, this, &TkxDefineForm::Onchange);
    // textEdited is sent for typing but not for setText, so filling the name from code does not
    // mark the window as modified.
    connect(txtName, &QLineEdit::textEdited, this, &TkxDefineForm::Onchange);

    qrySQL = new TFDQuery(this);
    qrySQL->setObjectName(u"qrySQL"_s);
}

QToolButton* TkxDefineForm::AddCommandButton(QAction* Action, const char* Name) {
    auto* B = new QToolButton(tolCmd);
    B->setObjectName(QString::fromLatin1(Name));
    B->setDefaultAction(Action);
    B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tolCmd->addWidget(B);
    return B;
}

QWidget* TkxDefineForm::AddPage(const QString& Name, const QString& Caption) {
    auto* Page = new QWidget(pagObject);
    Page->setObjectName(Name);
    // QTabWidget makes the first page current by itself and signals it; the counter marks that as
    // a change by code.
    WithCounter(FCodeTabChange, [&] { pagObject->addTab(Page, Caption); });
    return Page;
}

QString TkxDefineForm::DefineCaption(TfrmObjectIntf* AOwner, int Kind, const TkxDefineTarget& Target) {
    const TkxDefineClass* Class = DefineClassOfKind(Kind);
    // An unknown kind or a missing owner gives an empty caption instead of an error.
    if (!Class || !AOwner) return QString();
    const auto& P = AOwner->dbsMain().Params();
    // OpenWindow looks for an already open window by this text, and ChangedIsNew sets the title
    // through the same function. Both must go on building it alike, or a second window on the same
    // object would not be noticed.
    const TRecParam Rec =
        SetRecParam(P.Value(u"Server"_s), P.Value(u"Database"_s), Target.Schema, P.Value(u"Port"_s),
                    P.Value(u"User_Name"_s), P.Value(u"Password"_s), Target.ObjectName, Target.ParamText,
                    Target.TableName);
    return DefineCaptionPrefix(*Class, Kind) + GetCaptionText(Rec, Class->Layout, false);
}

QWidget* TkxDefineForm::FindDefineWindow(const QMetaObject* AClass, const QString& Caption,
                                         TfrmObjectIntf* Owner) {
    // TfrmMain takes the owner into its search. For another main window class the owner has to be
    // compared here.
    if (auto* Main = dynamic_cast<TfrmMain*>(GlobalMainWindow))
        return Main->FindWindow(AClass, Caption, true, Owner);
    if (!GlobalMainWindow) return nullptr;
    // Looks with false first to see whose window it is. The call with true is made once the owner
    // is known to match, so a window of another connection is left alone.
    QWidget* Found = GlobalMainWindow->FindWindow(AClass, Caption, false);
    auto* Form = qobject_cast<TkxForm*>(Found);
    if (!Form || Form->OwnerForm() != Owner) return nullptr;
    return GlobalMainWindow->FindWindow(AClass, Caption, true);
}

// The order matters. The target and the name boxes are filled before the new flag is set, since
// the caption is built from them, and the page is chosen before the load, which works for the
// active tab. An exception passes to OpenWindow, which deletes the window.
void TkxDefineForm::StartWindow(const TkxDefineTarget& Target) {
    FTarget = Target;
    CreateTaskButton();
    SetObjType(FKind);
    SetTargetControls(Target);
    SetColourStrip();
    SetActivePage(PageOfMode(Target.OpenMode));
    // No object name means a new object.
    SetIsNewFromCode(Target.ObjectName.isEmpty());
    // SetActivePage runs no tab handler, so the first load has to be started here.
    pagObjectChange();
    AfterOpen();
}

void TkxDefineForm::ShowWindowNow() {
    show();
    // FLoadedSize is invalid (-1 by -1) until settings have been read in the normal state, and the
    // size is then left alone. The sub window is resized because its frame is what
    // SaveWindowSettings measures.
    if (QMdiSubWindow* Sub = SubWindow(); Sub && FLoadedSize.width() > 0 && FLoadedSize.height() > 0)
        Sub->resize(FLoadedSize);
    if (IsNew()) txtName->setFocus();
}

void TkxDefineForm::SetTargetControls(const TkxDefineTarget& Target) {
    cmbSchema->SetText(Target.Schema);
    txtName->setText(Target.ObjectName);
}

void TkxDefineForm::SetColourStrip() {
    TfrmObjectIntf* Owner = OwnerForm();
    // Without a connection manager or an owner the strip takes the normal button face colour.
    const TColor Colour =
        ConnectionManager && Owner ? ConnectionManager->GetBackgroundColor(Owner->MYSID()) : clBtnFace;
    TColor Rgb = 0;
    QPalette P = pnlPersonalColor->palette();
    P.setColor(QPalette::Window, ColorToRGB(Colour, Rgb) ? ColorToQColor(Rgb) : QColor());
    pnlPersonalColor->setPalette(P);
}

QWidget* TkxDefineForm::PageOfMode(TOpenMode Mode) const {
    QWidget* Page = nullptr;
    switch (Mode) {
        case omSource:
            Page = tabSource;
            break;
        case omData:
            Page = tabData;
            break;
        case omCross:
            Page = tabCross;
            break;
        case omGrant:
            Page = tabGrant;
            break;
        default:
            break;
    }
    // The optional tabs are null in windows that lack them, so an open mode without its tab falls
    // back to the definition page.
    return Page ? Page : tabDefine;
}

TkxDefineTarget TkxDefineForm::CaptionTarget() const {
    // Starts from a copy of FTarget so that table name, argument text and open mode survive;
    // schema and name come from the boxes, which the user may have changed since opening.
    TkxDefineTarget T = FTarget;
    T.Schema = cmbSchema->Text();
    T.ObjectName = txtName->text();
    return T;
}

QList<QMenu*> TkxDefineForm::MergedMenus() const {
    return {mnuTool};
}

// ---- New and existing

void TkxDefineForm::ChangedIsNew() {
    if (IsNew()) {
        setWindowTitle(DefineCaptionPrefix(*FClass, FKind) + u"新規"_s);
        SetTaskCaption(u"新規"_s);
    } else {
        setWindowTitle(DefineCaption(OwnerForm(), FKind, CaptionTarget()));
        SetTaskCaption(txtName->text());
    }
    // Schema and name can be edited for a new object only. The panel is enabled before the focus
    // call because a disabled control cannot take the focus.
    pnlName->setEnabled(IsNew());
    if (IsNew() && !IsHiddenInstance()) txtName->setFocus();
}

// ---- Tabs

void TkxDefineForm::SetIsNewFromCode(bool Value) {
    // Tab changes made while the window switches between new and existing must not bring up the
    // question or start a load.
    WithCounter(FCodeTabChange, [&] { SetIsNew(Value); });
}

void TkxDefineForm::SetActivePage(QWidget* Page) {
    const int Index = Page ? pagObject->indexOf(Page) : -1;
    // A null page, or one that is not in the tab control, leaves the current tab as it is.
    if (Index < 0) return;
    WithCounter(FCodeTabChange, [&] { pagObject->setCurrentIndex(Index); });
    // Set here as well because Qt sends no signal when the index does not change.
    FCurrentPage = pagObject->currentIndex();
}

// QTabWidget reports a change after it has happened, so a user's change is undone first, asked
// about, and then made again. Going from tab 0 to 2 shows 0 again, asks, and moves to 2 if
// allowed, followed by the load.
void TkxDefineForm::TabChanged(int Index) {
    // Changes by code are just recorded, and that includes the steps back and forth below.
    if (FCodeTabChange > 0 || Index == FCurrentPage) {
        FCurrentPage = Index;
        return;
    }
    // The user's change: the question is asked on the page it leaves.
    const int Old = FCurrentPage;
    // The old index may be -1 or past the end when pages have been removed; then there is no page
    // to go back to.
    if (Old >= 0 && Old < pagObject->count())
        WithCounter(FCodeTabChange, [&] { pagObject->setCurrentIndex(Old); });
    bool Allow = true;
    // If the question itself fails, the change goes through only when no edits would be lost.
    if (!RunGuarded([&] { pagObjectChanging(Allow); })) Allow = !Modified();
    // The old page is already showing again and FCurrentPage still names it, so a refusal needs no
    // more work.
    if (!Allow) return;
    WithCounter(FCodeTabChange, [&] { pagObject->setCurrentIndex(Index); });
    FCurrentPage = pagObject->currentIndex();
    // Runs after the switch so that LoadObject finds the new page active.
    RunGuarded([this] { pagObjectChange(); });
}

void TkxDefineForm::pagObjectChanging(bool& AllowChange) {
    AllowChange = true;
    // Nothing to save, or a read-only object, lets the user leave without a question.
    if (!Modified() || ObjectReadOnly()) return;
    switch (ShowMsg(u"情報が変更されています。コンパイルしますか？"_s, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDCANCEL:
            AllowChange = false;
            return;
        case IDYES:
            // A compile that fails or is given up leaves Modified set, and the last line then
            // keeps the user on the page.
            RunGuarded([this] { Compile(this); });
            break;
        default:
            // Answering No gives up the edits. The flag must be cleared here, or the last line
            // would still refuse the change.
            SetModified(false);
            break;
    }
    AllowChange = !Modified();
}

void TkxDefineForm::pagObjectChange() {
    // The wait cursor lasts until this method returns, also when LoadObject throws.
    TkxWaitCursor Wait(crSQLWait);
    LoadObject();
}

bool TkxDefineForm::SourceTabActive() const {
    // The null check matters: windows without a source tab have no page to compare.
    return tabSource && pagObject->currentWidget() == tabSource;
}

bool TkxDefineForm::CompileEnabled() const {
    // On the source tab an unchanged object can be compiled again; elsewhere there must be edits.
    // Read-only objects are excluded in both cases.
    return (Modified() || SourceTabActive()) && !ObjectReadOnly();
}

// ---- Commands

void TkxDefineForm::Onchange() {
    SetModified(true);
}

void TkxDefineForm::cmbSchemaDropDown() {
    TfrmObjectIntf* Owner = OwnerForm();
    if (!Owner) return;
    QStringList Names;
    Owner->GetSchemaInfo(Names, false);
    // Clearing an editable combo also empties its text, so what the user typed is kept and put
    // back after the new names are in.
    const QString Text = cmbSchema->Text();
    cmbSchema->clear();
    cmbSchema->addItems(Names);
    cmbSchema->SetText(Text);
}

void TkxDefineForm::Reload(QObject* Sender) {
    Q_UNUSED(Sender);
    // Any answer but Yes keeps the edits. An unmodified window reloads without asking.
    if (Modified() && ShowMsg(u"全ての変更を取り消しますか？"_s, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    pagObjectChange();
}

void TkxDefineForm::DBChange(QObject* Sender) {
    Q_UNUSED(Sender);
    if (IsHiddenInstance() || !GlobalMainWindow) return;
    TfrmObjectIntf* Owner = OwnerForm();
    // The window stays open as long as its owner still appears in the main window's connection
    // list.
    if (QComboBox* Combo = GlobalMainWindow->cmbDBName(); Owner && Combo)
        for (int I = 0; I < Combo->count(); ++I)
            if (ConnectionWindowOfItem(Combo, I) == Owner) return;
    // Cleared before Close so that the closing window finds no pending changes.
    SetModified(false);
    Close();
}

void TkxDefineForm::actDeleteExecute() {
    DeleteObject();
}

void TkxDefineForm::actExitExecute() {
    Close();
}

// ---- Window settings

void TkxDefineForm::LoadWindowSettings() {
    TkxRegistry Reg;
    if (!Reg.OpenKey(SettingsKeyPath(u"GUI\\"_s + FClass->Key), true)) return;
    if (NormalState(this)) {
        // The present size is the default for a missing value, so a first start keeps the size set
        // in the constructor. The size is kept for ShowWindowNow, which applies it to the sub
        // window.
        FLoadedSize = QSize(Reg.GetInteger(u"Width"_s, width()), Reg.GetInteger(u"Height"_s, height()));
        resize(FLoadedSize);
    }
    LoadMoreSettings(Reg);
    Reg.CloseKey();
}

void TkxDefineForm::SaveWindowSettings() {
    TkxRegistry Reg;
    if (!Reg.OpenKey(SettingsKeyPath(u"GUI\\"_s + FClass->Key), true)) return;
    // Inside the MDI area the sub window's frame is measured, otherwise the form itself.
    const QWidget* Frame = SubWindow() ? static_cast<const QWidget*>(SubWindow()) : this;
    // A minimized or maximized size is not stored, so the last normal size remains. The additional
    // settings below are written in any state.
    if (NormalState(Frame)) {
        Reg.WriteInteger(u"Width"_s, Frame->width());
        Reg.WriteInteger(u"Height"_s, Frame->height());
    }
    SaveMoreSettings(Reg);
    Reg.CloseKey();
}

// ---- Script skeleton

void TkxDefineForm::RunScript(const TkxScriptRequest& R) {
    SetObjType(FKind);
    FTarget = TkxDefineTarget{R.Schema, R.ObjectName, R.TableName, QString(), omDefine};
    SetTargetControls(FTarget);
    // Must come before LoadObject, so that a loader can already use the request's extra arguments.
    SetScriptArguments(R);
    SetActivePage(tabDefine);
    // Calls the loader directly rather than pagObjectChange, so no wait cursor is set for a
    // script.
    LoadObject();
    QStringList Lines = ScriptLines();
    RemoveEmptyLines(Lines);
    WriteScriptLines(R.Stream, Lines);
    // Additions such as a table's rows follow the definition in the same stream, so they have to
    // be written last.
    WriteScriptAdditions(R);
}

// ---- Events

void TkxDefineForm::FormShow() {
    // Buttons without a default action, such as the toolbar's own overflow button, keep their
    // width.
    for (QToolButton* B : tolCmd->findChildren<QToolButton*>())
        if (B->defaultAction()) B->setMinimumWidth(78);
}

void TkxDefineForm::showEvent(QShowEvent* Event) {
    TkxForm::showEvent(Event);
    // Qt sends a show event each time the window reappears, and FormShow is meant to run once.
    if (FShown) return;
    FShown = true;
    FormShow();
}

bool TkxDefineForm::event(QEvent* Event) {
    if (Event->type() == MessageEventType(WM_CODEASSIST)) {
        auto* Request = dynamic_cast<TkxCodeAssistEvent*>(Event);
        TfrmObjectIntf* Owner = OwnerForm();
        // The event carries the editor that asked; CodeAssistEditor may name another one or none,
        // and with none no completion is started.
        TkxMemo* Memo = Request ? CodeAssistEditor(Request->Memo()) : nullptr;
        if (Memo && Owner)
            RunGuarded([&] {
                CodeAssist(Memo, this, *qrySQL, Owner->dbsMain().Params().Value(u"MetaDefSchema"_s),
                           Owner->DBVer(), Owner->g_bPostgresPlus(), Owner->DBAMODE(), Request->Point());
            });
        // The message counts as handled even when no editor or owner was found, so it is not
        // passed on to the base class.
        return true;
    }
    return TkxForm::event(Event);
}

// ---- Print and save

namespace {

TMemoSaveDialogHook& DefineSaveDialogHook() {
    // Held in a function so that it is constructed at first use, whatever the order in which
    // static objects are set up.
    static TMemoSaveDialogHook Hook;
    return Hook;
}

}  // namespace

void TkxDefineForm::SetSaveDialogHook(TMemoSaveDialogHook Hook) {
    DefineSaveDialogHook() = std::move(Hook);
}

QString TkxDefineForm::ProposedFileName(const QString& Folder, const QString& Schema, const QString& Name) {
    // Each part is made safe by itself, so the dot between them stays: folder /tmp/sql with public
    // and t1 gives /tmp/sql/public.t1.sql.
    const QString File = SanitizeFileName(Schema) + u'.' + SanitizeFileName(Name) + u".sql"_s;
    return Folder.isEmpty() ? File : QDir(Folder).filePath(File);
}

void TkxDefineForm::PrintScript(const std::function<QStringList()>& MakeLines) {
    const QString Title = cmbSchema->Text() + u'.' + txtName->text();
    // The callback holds Title and MakeLines by reference, so it may run only while this call is
    // active. The lines are generated inside it, when printing begins.
    TfrmPrint::ShowWindow(Title, [&] {
        TfrmPrint::BeginPrint();
        try {
            TfrmPrint::PrintSource(Title, MakeLines(), true);
        } catch (...) {
            // EndPrint has to match BeginPrint on the failing path too, for instance when
            // MakeLines throws.
            TfrmPrint::EndPrint();
            throw;
        }
        TfrmPrint::EndPrint();
    });
}

void TkxDefineForm::SaveScriptAs(const std::function<QStringList()>& MakeLines, const QStringList& Filters) {
    TMemoSaveDialogRequest Request;
    Request.Title = u"名前を付けて保存"_s;
    Request.FileName = ProposedFileName(GlobalOption.FileDir, cmbSchema->Text(), txtName->text());
    Request.Filters =
        Filters.isEmpty() ? QStringList{u"SQLファイル(*.sql)"_s, u"すべてのファイル(*.*)"_s} : Filters;
    QString FileName;
    // With a hook set no dialog is created; an empty file name in its answer counts as cancel.
    if (DefineSaveDialogHook()) {
        FileName = DefineSaveDialogHook()(this, Request).FileName;
    } else {
        QFileDialog Dialog(this, Request.Title);
        Dialog.setAcceptMode(QFileDialog::AcceptSave);
        Dialog.setNameFilters(Request.Filters);
        Dialog.selectFile(Request.FileName);
        if (Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty())
            FileName = Dialog.selectedFiles().first();
    }
    if (FileName.isEmpty()) return;
    // The lines are made before the file is opened, so a failure while generating them leaves an
    // existing file untouched.
    const QStringList Lines = MakeLines();
    // QSaveFile writes to a temporary file and replaces the target in commit. If an exception
    // comes before that, the temporary file is dropped and the old one stays.
    QSaveFile File(FileName);
    if (!File.open(QIODevice::WriteOnly)) throw EFileError(EFileError::foWrite, FileName, File.errorString());
    WriteScriptLines(&File, Lines);
    // Write errors on the way also surface here, since commit fails after any of them.
    if (!File.commit()) throw EFileError(EFileError::foWrite, FileName, File.errorString());
    ShowMsg(u"スクリプトが出力されました。"_s, MB_ICONINFORMATION);
    // Reached only after a successful save, so a cancelled or failed one does not change the
    // folder proposed next time.
    GlobalOption.FileDir = QFileInfo(FileName).absolutePath() + u'/';
}
