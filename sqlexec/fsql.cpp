// The SQL window: layout, connection combo, files, history navigation and window settings. The
// run of the statements is in fsql_exec.cpp.

#include "sqlexec/fsql.h"

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/kxdbgridh.h"
#include "controls/kxdbgridv.h"
#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_env.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "main/fmain.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/encoding/encoding.h"
#include "platform/inifile/fileerror.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/application.h"
#include "platform/ui/headerctl.h"
#include "platform/ui/help.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/waitcursor.h"
#include "sqlexec/fsqllog.h"
#include "sqlexec/rexplan.h"
#include "sqlexec/rmemo.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by LoadWindowSettings and SaveWindowSettings, which have to open the same key.
const QString SettingsKey = u"GUI\\EXECSQL"_s;
const QString FileFilter = u"SQLファイル(*.sql);;テキストファイル(*.txt);;すべてのファイル(*.*)"_s;
const QColor SplitterColour(0xD2, 0xD2, 0xD2);

// Combo items and the window caption both pass through this record on their way to GetCaptionText,
// so they describe a connection from the same parameters.
TRecParam RecParamOf(const TFDConnectionParams& P) {
    return SetRecParam(P.Value(u"Server"_s), P.Value(u"Database"_s), P.Value(u"MetaDefSchema"_s),
                       P.Value(u"Port"_s), P.Value(u"User_Name"_s), P.Value(u"Password"_s), QString(),
                       QString(), QString());
}

// name() gives "#d2d2d2". The selector limits the colour to the handle, so the panes keep their
// own background.
void ColourSplitter(QSplitter* Splitter) {
    Splitter->setStyleSheet(u"QSplitter::handle { background-color: %1; }"_s.arg(SplitterColour.name()));
}

// The local files a drag carries; empty when it carries none.
QStringList DroppedFiles(const QMimeData* Data) {
    QStringList Files;
    if (!Data || !Data->hasUrls()) return Files;
    for (const QUrl& Url : Data->urls())
        if (Url.isLocalFile()) Files << Url.toLocalFile();
    return Files;
}

// True only when none of the three flags is set. Sizes are loaded and saved under this condition,
// because a maximised or minimised size is not one to restore.
bool NormalState(const QWidget* W) {
    return !(W->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

}  // namespace

// Gives null without an owner. The loaded size is applied to the MDI frame after show(), since
// SaveWindowSettings measured the frame when there was one. If no usable size was loaded, the
// frame keeps the size it got.
TfrmSQL* TfrmSQL::Create(TfrmObjectIntf* AOwner) {
    if (!AOwner) return nullptr;
    auto* Form = CreateForm<TfrmSQL>(AOwner);
    Form->show();
    if (QMdiSubWindow* Sub = Form->SubWindow(); Sub && FormSizeValid(Form->FLoadedSize))
        Sub->resize(Form->FLoadedSize);
    Form->fraMemo->txtSQL->setFocus();
    return Form;
}

namespace {
// The base binds the window to the main window's current connection when there is one.
QObject* BaseOwner(TfrmObjectIntf* AOwner) {
    if (GlobalMainWindow && GlobalMainWindow->CurrentForm()) return GlobalMainWindow->Form();
    return AOwner ? AOwner->Form() : nullptr;
}
}  // namespace

bool TfrmSQL::FormSizeValid(const QSize& Size) {
    // Both sides must be positive: an unset QSize is -1 by -1 and fails here, as does a stored
    // width or height of 0.
    return Size.width() > 0 && Size.height() > 0;
}

TfrmSQL::TfrmSQL(TfrmObjectIntf* AOwner) : TkxForm(BaseOwner(AOwner)) {
    setObjectName(u"frmSQL"_s);
    setWindowTitle(u"SQL 実行"_s);
    SetHelpContext(this, HelpContext);
    // resizeEvent uses fraExplan, which does not exist yet. That holds because Qt puts off the
    // resize event of a widget that is not visible until it is shown.
    resize(780, 560);
    // Has to come before BuildControls, whose tool buttons take their actions from here.
    BuildActions();
    BuildControls();

    // FormCreate: the palette, the splitters' colour, the result area hidden.
    fraMemo->ShowData();
    ColourSplitter(splResult);
    ColourSplitter(splParam);
    ShowResult(false);
    // Stays after ShowResult(false), which may itself record a height taken before the window was
    // laid out.
    L_nResultTabHeight = 0;  // nothing shown yet: the first result takes half the window

    CreateTaskButton();
    SetTaskIcon(10);
    setAcceptDrops(true);
    // Drags over the editor reach its viewport and not the form, so they are caught by
    // eventFilter; dropEvent serves the rest of the window.
    fraMemo->txtSQL->viewport()->installEventFilter(this);
    fraData->SetTableName(u"SQL"_s);
    FillConnectionCombo();
    // Setting the combo's index in code does not emit activated, so the queries and frames are
    // bound to the connection by this direct call.
    cmbDBNameSelect(cmbDBName->currentIndex());
    // With no matching item the selection above has no connection window to work with, so the
    // caption is set here.
    if (cmbDBName->currentIndex() < 0) SetCaptionFromOwner();
}

TfrmSQL::~TfrmSQL() {
    FreeRunFrames();
    // The grids let go of their data before Qt deletes the child objects, so neither can turn to a
    // dataset that is already gone.
    fraData->grdData1->SetDataSource(nullptr);
    fraData->grdData2->SetDataSource(nullptr);
}

// Creates the commands and the menu. The update handlers and most command handlers use controls
// that BuildControls makes later, so none of them may run before the constructor has finished that
// step.
void TfrmSQL::BuildActions() {
    actObject = new TkxActionList(this);
    auto Make = [&](QAction*& A, const char* Name, const QString& Caption) {
        A = new QAction(Caption, this);
        A->setObjectName(QString::fromLatin1(Name));
    };
    Make(actExec, "actExec", u"実行(&E)"_s);
    Make(actPrev, "actPrev", u"前(&B)"_s);
    Make(actNext, "actNext", u"次(&N)"_s);
    Make(actLog, "actLog", u"履歴(&L)"_s);
    Make(actOpen, "actOpen", u"開く(&O)"_s);
    Make(actSave, "actSave", u"保存(&S)"_s);
    Make(actExit, "actExit", u"終了(&X)"_s);
    Make(actInsTable, "actInsTable", u"テーブル追加(&I)"_s);
    Make(actDelTable, "actDelTable", u"テーブル削除(&D)"_s);
    Make(actHideResult, "actHideResult", u"結果表示"_s);
    Make(actOutput, "actOutput", u"出力(&P)"_s);
    Make(actPrint, "actPrint", u"印刷(&P)"_s);
    // The builder comes with its own windows: not shown until then.
    for (QAction* A : {actInsTable, actDelTable}) {
        A->setVisible(false);
        A->setEnabled(false);
    }

    // Connects a command so that its method runs inside RunGuarded. The lambda keeps copies of the
    // form pointer and the member pointer, because it outlives this function.
    auto Guarded = [this](QAction* A, void (TfrmSQL::*Work)()) {
        connect(A, &QAction::triggered, this,
                [this, Work] { RunGuarded([this, Work] { (this->*Work)(); }); });
    };
    Guarded(actExec, &TfrmSQL::actExecExecute);
    Guarded(actPrev, &TfrmSQL::actPrevExecute);
    Guarded(actNext, &TfrmSQL::actNextExecute);
    Guarded(actLog, &TfrmSQL::actLogExecute);
    Guarded(actOpen, &TfrmSQL::actOpenExecute);
    Guarded(actSave, &TfrmSQL::actSaveExecute);
    Guarded(actHideResult, &TfrmSQL::actHideResultExecute);
    // Connected directly, as closing the window is all it does.
    connect(actExit, &QAction::triggered, this, [this] { Close(); });

    // Enabled states are recomputed by the action list instead of being set wherever the text
    // changes, so code that edits the memo need not think of them.
    actObject->SetOnUpdate(actExec, [this](QAction* A) { A->setEnabled(CanExecute()); });
    actObject->SetOnUpdate(actSave,
                           [this](QAction* A) { A->setEnabled(fraMemo->txtSQL->Lines.Count() > 0); });

    mnuTool = new QMenu(u"SQL実行(&O)"_s, this);
    mnuTool->setObjectName(u"mnuTool"_s);
    mnuTool->menuAction()->setObjectName(u"mnuTool"_s);
    mnuTool->menuAction()->setProperty("groupIndex", 2);
    mnuTool->addAction(actExec);
    mnuTool->addSeparator();
    mnuTool->addAction(actPrev);
    mnuTool->addAction(actNext);
    mnuTool->addAction(actLog);
    mnuTool->addSeparator();
    mnuTool->addAction(actOpen);
    mnuTool->addAction(actSave);
    BuildPrintCommands();
}

// The default action supplies the button's text, enabled state and click, so no clicked connection
// is needed. Once a widget sits in a toolbar its visibility belongs to the action that addWidget
// returns; hiding the button itself would not last.
QToolButton* TfrmSQL::AddButton(QToolBar* Bar, QAction* Action, const char* Name) {
    auto* B = new QToolButton(Bar);
    B->setObjectName(QString::fromLatin1(Name));
    B->setDefaultAction(Action);
    B->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A command that is not offered takes no place on the bar.
    if (!Action->isVisible())
        Bar->addWidget(B)->setVisible(false);
    else
        Bar->addWidget(B);
    return B;
}

void TfrmSQL::BuildControls() {
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);

    pnlToolbarPersonalizeHeader = new QWidget(this);
    pnlToolbarPersonalizeHeader->setObjectName(u"pnlToolbarPersonalizeHeader"_s);
    auto* Head = new QHBoxLayout(pnlToolbarPersonalizeHeader);
    Head->setContentsMargins(0, 0, 0, 0);
    Head->setSpacing(2);
    tolCmd = new QToolBar(pnlToolbarPersonalizeHeader);
    tolCmd->setObjectName(u"tolCmd"_s);
    btnExec = AddButton(tolCmd, actExec, "btnExec");
    btnPrev = AddButton(tolCmd, actPrev, "btnPrev");
    btnNext = AddButton(tolCmd, actNext, "btnNext");
    btnLog = AddButton(tolCmd, actLog, "btnLog");
    btnOutput = AddButton(tolCmd, actOutput, "btnOutput");
    btnOutput->setMenu(popOutput);
    btnOutput->setPopupMode(QToolButton::InstantPopup);
    btnExit = AddButton(tolCmd, actExit, "btnExit");
    for (QToolButton* B : {btnExec, btnPrev, btnNext, btnLog, btnOutput, btnExit}) B->setFixedWidth(78);
    Head->addWidget(tolCmd);

    tolOption = new QToolBar(pnlToolbarPersonalizeHeader);
    tolOption->setObjectName(u"tolOption"_s);
    btnOpen = AddButton(tolOption, actOpen, "btnOpen");
    btnExplan = new QToolButton(tolOption);
    btnExplan->setObjectName(u"btnExplan"_s);
    btnExplan->setCheckable(true);
    btnExplan->setText(u"実行計画"_s);
    btnExplan->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnExplan->setToolTip(u"実行計画"_s);
    btnExplan->setStatusTip(u"実行計画を表示します。"_s);
    // clicked is emitted after the check state has flipped, so btnExplanClick already sees the new
    // one. Unlike toggled it stays quiet when code calls setChecked.
    connect(btnExplan, &QToolButton::clicked, this, [this] { RunGuarded([this] { btnExplanClick(); }); });
    tolOption->addWidget(btnExplan);
    btnHideResult = AddButton(tolOption, actHideResult, "btnHideResult");
    btnShowDesign = new QToolButton(tolOption);
    btnShowDesign->setObjectName(u"btnShowDesign"_s);
    btnShowDesign->setCheckable(true);
    btnShowDesign->setToolTip(u"SQLビルダを表示します。"_s);
    // The builder comes later: its button stays hidden until then.
    btnShowDesign->setVisible(false);
    btnShowDesign->setEnabled(false);
    Head->addWidget(tolOption);

    pnlName = new QWidget(pnlToolbarPersonalizeHeader);
    pnlName->setObjectName(u"pnlName"_s);
    auto* NameLayout = new QHBoxLayout(pnlName);
    NameLayout->setContentsMargins(4, 0, 0, 0);
    lblName = new QLabel(u"　データベース"_s, pnlName);
    lblName->setObjectName(u"lblName"_s);
    cmbDBName = new QComboBox(pnlName);
    cmbDBName->setObjectName(u"cmbDBName"_s);
    cmbDBName->setMinimumWidth(280);
    TkxForm::UseConnectionComboBoxDrawing(cmbDBName);
    // Lets eventFilter refresh the tool tip when the mouse enters the combo.
    cmbDBName->installEventFilter(this);
    // activated reports choices of the user only, so refilling the combo in code does not close
    // the queries or switch the connection.
    connect(cmbDBName, &QComboBox::activated, this,
            [this](int Index) { RunGuarded([this, Index] { cmbDBNameSelect(Index); }); });
    NameLayout->addWidget(lblName);
    NameLayout->addWidget(cmbDBName, 1);
    Head->addWidget(pnlName, 1);
    Layout->addWidget(pnlToolbarPersonalizeHeader);

    pnlBuild = new QWidget(this);
    pnlBuild->setObjectName(u"pnlBuild"_s);
    // The panel stays hidden, but its height is still read: LoadWindowSettings takes it, and that
    // of pnlDesign below, as the default heights.
    pnlBuild->resize(pnlBuild->width(), 200);
    pnlDesign = new QWidget(pnlBuild);
    pnlDesign->setObjectName(u"pnlDesign"_s);
    pnlDesign->resize(pnlDesign->width(), 100);
    pnlBuild->hide();
    Layout->addWidget(pnlBuild);

    splResult = new QSplitter(Qt::Vertical, this);
    splResult->setObjectName(u"splResult"_s);
    // Dragging the handle stops at the minimum heights, 90 for the editor and 30 for a result
    // page, instead of folding a pane away.
    splResult->setChildrenCollapsible(false);
    pnlSQL = new QWidget(splResult);
    pnlSQL->setObjectName(u"pnlSQL"_s);
    // The editor's frame gives way to the results down to this height (splResult's minimum).
    pnlSQL->setMinimumHeight(90);
    auto* SQLLayout = new QHBoxLayout(pnlSQL);
    SQLLayout->setContentsMargins(0, 0, 0, 0);
    splParam = new QSplitter(Qt::Horizontal, pnlSQL);
    splParam->setObjectName(u"splParam"_s);
    splParam->setChildrenCollapsible(false);
    fraMemo = new TfraMemo(splParam);
    grdParam = new TkxStringGrid(splParam);
    grdParam->setObjectName(u"grdParam"_s);
    // Column 0 holds the name and column 2 the type, chosen from a list. One heading row and one
    // body row are there from the start.
    grdParam->SetColCount(3);
    grdParam->SetRowCount(2);
    // The name column is not a fixed one; it only looks like one because OnDrawCell paints it on
    // the button colour.
    grdParam->SetFixedCols(0);
    grdParam->SetFixedRows(1);
    grdParam->SetOptions(grdParam->Options() | goEditing | goColSizing);
    grdParam->SetEditStyles(2, TkxGridEditStyle::gePickList);
    // Asked for the entries of a cell's list; columns other than 2 leave Items as they got it.
    grdParam->OnGetPickListitems = [this](int ACol, int, QStringList& Items) {
        if (ACol == 2) Items = TypeList();
    };
    grdParam->OnSelectCell = [this](QObject*, int ACol, int ARow, bool& CanSelect) {
        grdParamSelectCell(ACol, ARow, CanSelect);
    };
    grdParam->OnDrawCell = [this](QObject*, int ACol, int ARow, const QRect& Rect, TGridDrawState,
                                  QPainter* Painter) {
        // Names on the button face.
        if (ACol != 0 || ARow < 1 || !Painter) return;
        // Fills the cell first, covering what the grid drew there, and then writes the name over
        // it. The heading row was left to the grid by the test on ARow.
        Painter->fillRect(Rect, palette().color(QPalette::Button));
        Painter->setPen(palette().color(QPalette::WindowText));
        Painter->drawText(Rect.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          grdParam->Cells(ACol, ARow));
    };
    // Stays hidden until ShowParamGrid(true).
    grdParam->hide();
    splParam->addWidget(fraMemo);
    splParam->addWidget(grdParam);
    // Only the editor has a stretch factor, so it takes the extra width when the window grows and
    // the grid keeps its own.
    splParam->setStretchFactor(0, 1);
    SQLLayout->addWidget(splParam);

    // A result page control with its one tab, which its frame fills.
    auto AddResultPages = [&](QTabWidget*& Pages, const char* Name, QWidget*& Tab, const char* TabName,
                              const QString& Caption, auto MakeFrame) {
        // Pages and Tab are references to the form's members, so both are set before MakeFrame
        // runs and gets the tab as its parent.
        Pages = new QTabWidget(splResult);
        Pages->setObjectName(QString::fromLatin1(Name));
        Pages->setTabPosition(QTabWidget::South);
        Pages->setMinimumHeight(30);
        Tab = new QWidget;
        Tab->setObjectName(QString::fromLatin1(TabName));
        auto* TabLayout = new QVBoxLayout(Tab);
        TabLayout->setContentsMargins(0, 0, 0, 0);
        TabLayout->addWidget(MakeFrame(Tab));
        Pages->addTab(Tab, Caption);
    };
    // The function stores the frame in its member and returns the same pointer, which
    // AddResultPages then puts into the tab's layout.
    AddResultPages(pagData, "pagData", tabData, "tabData", u"結果"_s,
                   [this](QWidget* Tab) { return fraData = new TfraData(Tab, this); });
    AddResultPages(pagExplan, "pagExplan", tabExplan, "tabExplan", u"実行計画"_s,
                   [this](QWidget* Tab) { return fraExplan = new TfraExplan(Tab); });
    // The order of the three panes is fixed: SetResultHeight passes its sizes as editor, results,
    // plan. Another order here would give the heights to the wrong panes.
    splResult->addWidget(pnlSQL);
    splResult->addWidget(pagData);
    splResult->addWidget(pagExplan);
    splResult->setStretchFactor(0, 1);
    Layout->addWidget(splResult, 1);

    // Has no connection yet; cmbDBNameSelect assigns it together with those of the frames.
    qrySQL = new TFDQuery(this);
    qrySQL->setObjectName(u"qrySQL"_s);
}

QList<QMenu*> TfrmSQL::MergedMenus() const {
    return {mnuTool};
}

bool TfrmSQL::CanExecute() const {
    // Asked on every idle moment: the text is only read while it is a line or two.
    const int Rows = fraMemo->txtSQL->Lines.Count();
    // One empty line, which reads as CR LF alone, cannot be run, while "select 1" can. From three
    // lines on the text is not looked at, so even blank lines count as something to run.
    return Rows > 2 || (Rows > 0 && fraMemo->txtSQL->Lines.Text() != u"\r\n"_s);
}

// ---- Connection

bool TfrmSQL::FillConnectionCombo() {
    // The list is rebuilt from the main window's combo each time, so connections opened or closed
    // meanwhile are picked up.
    cmbDBName->clear();
    QComboBox* Main = GlobalMainWindow ? GlobalMainWindow->cmbDBName() : nullptr;
    if (Main)
        for (int I = 0; I < Main->count(); ++I) {
            // Entries without a connection window are left out, so positions may differ from the
            // main combo's. Each item carries its own data, from which cmbDBNameSelect finds the
            // window again.
            TfrmObjectIntf* W = ConnectionWindowOfItem(Main, I);
            if (!W) continue;
            cmbDBName->addItem(GetCaptionText(RecParamOf(W->dbsMain().Params()), clConnSchema, false),
                               ConnectionItemData(W));
        }
    TfrmObjectIntf* Owner = OwnerForm();
    // The own connection is looked up by session, not by caption, because two connections may show
    // the same text. -1 stands for no owner or an owner that is no longer listed.
    const int Item = Owner ? GetItemIndexHasSessionID(cmbDBName, Owner->MYSID()) : -1;
    cmbDBName->setCurrentIndex(Item);
    cmbDBName->setToolTip(cmbDBName->currentText());
    // DBChange closes the window on false.
    return Item >= 0;
}

void TfrmSQL::cmbDBNameSelect(int Index) {
    TfrmObjectIntf* W = ConnectionWindowOfItem(cmbDBName, Index);
    // Nothing has been touched yet, so an index without a connection leaves the window on its
    // present one.
    if (!W) return;
    // The new owner is set first, because SetCaptionFromOwner below reads it back through
    // OwnerForm().
    SetOwnerForm(W);
    SwitchConnectionDisplay();
    TFDConnection* Conn = &W->dbsMain();
    // The queries are closed even when the connection stays the same, so choosing the current
    // entry again also drops the rows on show. Closing comes before SetConnection, so no open
    // result set is moved to another connection.
    for (TFDQuery* Q : {fraData->qryData, fraData->qryTemp}) {
        Q->Close();
        if (Q->Connection() != Conn) Q->SetConnection(Conn);
    }
    fraExplan->SetConnection(Conn);
    fraMemo->DBChanged();
    SetCaptionFromOwner();
    qrySQL->Close();
    if (qrySQL->Connection() != Conn) qrySQL->SetConnection(Conn);
}

// Form, MDI frame and task button get the same text. Without an owner the caption is the bare
// title, with no dash after it.
void TfrmSQL::SetCaptionFromOwner() {
    TfrmObjectIntf* Owner = OwnerForm();
    QString Caption = u"SQL 実行"_s;
    if (Owner)
        Caption += u" - "_s + GetCaptionText(RecParamOf(Owner->dbsMain().Params()), clConnection, false);
    setWindowTitle(Caption);
    if (SubWindow()) SubWindow()->setWindowTitle(Caption);
    SetTaskCaption(Caption);
}

void TfrmSQL::DBChange(QObject* Sender) {
    Q_UNUSED(Sender);
    // The connections have changed. If this window's own one is still listed the window stays,
    // otherwise it closes, having nothing left to run against.
    if (!FillConnectionCombo()) Close();
}

// CanClose is left as it came, so closing is not refused here. The grids are detached and the
// status text is cleared, which would otherwise stay in the main window after this one is gone.
void TfrmSQL::FormCloseQuery(bool& CanClose) {
    Q_UNUSED(CanClose);
    fraData->grdData1->SetDataSource(nullptr);
    fraData->grdData2->SetDataSource(nullptr);
    ShowStatus(QString());
}

// ---- Settings

void TfrmSQL::LoadWindowSettings() {
    TkxRegistry Reg;
    if (Reg.OpenKey(SettingsKeyPath(SettingsKey), false)) {
        // A window that is already maximised or minimised is not resized, and FLoadedSize stays as
        // it was; Create then uses it only if it is valid.
        if (NormalState(this)) {
            // Missing entries fall back to the current size. The value is kept in a member because
            // Create needs it again for the MDI frame, once the form is shown.
            FLoadedSize = QSize(Reg.GetInteger(u"Width"_s, width()), Reg.GetInteger(u"Height"_s, height()));
            resize(FLoadedSize);
        }
        // The button is hidden, but its state is loaded all the same, so SaveWindowSettings writes
        // the stored choice back instead of losing it.
        btnShowDesign->setChecked(Reg.GetBool(u"ShowBuild"_s, false));
    }
    // The builder panel shows only with the builder, which comes later.
    pnlBuild->setVisible(false);
    // BuildControls gave the two panels heights of 200 and 100.
    L_nDefaultpnlBuildHeight = pnlBuild->height();
    L_nDefaultpnlDesignHeight = pnlDesign->height();
    ShowParamGrid(false);
}

void TfrmSQL::SaveWindowSettings() {
    TkxRegistry Reg;
    if (!Reg.OpenKey(SettingsKeyPath(SettingsKey), true)) return;
    // Create applies the stored size to the frame, so the frame is what has to be measured.
    // Storing the inner form instead would make the window smaller by its border with each
    // session.
    const QWidget* Frame = SubWindow() ? static_cast<const QWidget*>(SubWindow()) : this;
    if (NormalState(Frame)) {
        Reg.WriteInteger(u"Width"_s, Frame->width());
        Reg.WriteInteger(u"Height"_s, Frame->height());
    }
    Reg.WriteBool(u"ShowBuild"_s, btnShowDesign->isChecked());
    Reg.WriteInteger(u"SQLHeight"_s, pnlSQL->height());
    Reg.WriteInteger(u"BuildHeight"_s, pnlBuild->height());
    Reg.WriteInteger(u"DesignHeight"_s, pnlDesign->height());
}

// ---- Layout

int TfrmSQL::ClientHeight() const {
    return height();
}

bool TfrmSQL::ResultShown() const {
    // isHidden() asks about the page control itself. isVisible() would also be false while the
    // whole window is not shown, and the results would then count as hidden.
    return !pagData->isHidden() || !pagExplan->isHidden();
}

QTabWidget* TfrmSQL::ResultPages() const {
    // The check state of the button alone decides which page control is the current one, so a
    // change of it has to be followed by ShowResult for the screen to agree.
    return btnExplan->isChecked() ? pagExplan : pagData;
}

void TfrmSQL::SetResultHeight(int Height) {
    const QList<int> Sizes = splResult->sizes();
    int Total = 0;
    for (int S : Sizes) Total += S;
    // Before the first layout the pane sizes add up to 0; the splitter's own height then stands
    // in.
    if (Total <= 0) Total = splResult->height();
    Height = std::clamp(Height, 0, std::max(Total, 0));
    const bool Plan = ResultPages() == pagExplan;
    // The editor gets what the results leave. With a total of 500 and a height of 200 this is 300,
    // 200, 0 for the results and 300, 0, 200 for the plan.
    splResult->setSizes({Total - Height, Plan ? 0 : Height, Plan ? Height : 0});
}

void TfrmSQL::ShowResult(bool Value) {
    // Hiding a hidden area changes nothing; a run of many statements hides it before each.
    if (!Value && !ResultShown()) return;
    // Hiding one page control and showing the other would be seen as flicker. The early return
    // stands before this line, so updates are not left switched off.
    setUpdatesEnabled(false);
    QTabWidget* Pages = ResultPages();
    QTabWidget* Other = Pages == pagData ? pagExplan : pagData;
    const int Client = ClientHeight();
    // The area's height, whichever page control shows it.
    const int Current = !Pages->isHidden() ? Pages->height() : Other->height();
    if (!Value) {
        if (!(Current <= 30 && Current >= Client - 100)) L_nResultTabHeight = Current;
        Pages->hide();
        Other->hide();
    } else {
        // Results already on show keep their height when the page control changes; otherwise the
        // height remembered from the last time is used.
        const int Known = ResultShown() ? Current : L_nResultTabHeight;
        // Kept only if above 30 and leaving at least 100 for the rest. With a client height of
        // 560, 200 is kept, while 0 and 500 both give 280, half the window rounded up.
        L_nResultTabHeight = (Known > 30 && Known <= Client - 100) ? Known : (Client + 1) / 2;
        // One page control is hidden before the other is shown, so at most one takes part in the
        // layout. The height is set after show(), since a hidden pane gets no room in the
        // splitter.
        Other->hide();
        Pages->show();
        SetResultHeight(L_nResultTabHeight);
        // Too little room left for the editor: half of it goes to the results.
        if (splResult->sizes().value(0) < 20) SetResultHeight(pnlSQL->height() / 2);
    }
    setUpdatesEnabled(true);
}

void TfrmSQL::actHideResultExecute() {
    // Shows whichever page control the plan button selects, not necessarily the one hidden last.
    ShowResult(!ResultShown());
}

void TfrmSQL::btnExplanClick() {
    // Checking brings up the plan in place of the results. Unchecking hides the whole area instead
    // of returning to the results: pagData is then the current page control, so the height to
    // remember is read from the plan page.
    ShowResult(btnExplan->isChecked());
    fraMemo->txtSQL->CloseCodeAssist();
}

void TfrmSQL::resizeEvent(QResizeEvent* Event) {
    TkxForm::resizeEvent(Event);
    // The first column takes what is left: at a width of 780 it gets 451. Below 329 the difference
    // turns negative, and the max in the loop holds it at 0.
    const int Widths[] = {width() - 329, 100, 80, 80};
    for (int I = 0; I < 4; ++I) fraExplan->hedPlan->SetSectionWidth(I, std::max(Widths[I], 0));
}

void TfrmSQL::ShowParamGrid(bool Value) {
    if (Value) {
        // The palette makes room for the grid. Hiding the grid later does not bring the palette
        // back.
        fraMemo->HidePalette();
        grdParam->show();
    } else {
        grdParam->hide();
    }
}

// ---- Files

QString TfrmSQL::ReadFiles(QStringList FileNames) {
    // Sorting makes the result independent of the order in which files were picked or dropped:
    // "b.sql" and "A.sql" are read as A, then b. The list is a copy, so the caller's order is
    // untouched.
    std::sort(FileNames.begin(), FileNames.end(),
              [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    QStringList Parts;
    for (const QString& Name : std::as_const(FileNames)) {
        QString Text = ReadEditorFile(Name, GetFileEncoding());
        // A file's last line break ends its last line; the next file starts on a line of its own.
        if (Text.endsWith(u"\r\n"_s)) Text.chop(2);
        Parts << Text;
    }
    // "select 1" with a final line break and "select 2" without one become two lines with no empty
    // line between. A single file loses its final line break in the same way.
    return Parts.join(u"\r\n"_s);
}

// Replaces the whole text. The undo history goes with it, so Undo cannot return to the former
// text, and the caret moves to the top.
void TfrmSQL::PutFilesText(const QString& Text) {
    TkxMemo* M = fraMemo->txtSQL;
    M->Lines.BeginUpdate();
    M->Lines.SetText(Text);
    M->Lines.EndUpdate();
    M->ClearUndo();
    M->SetRowCol(0, 0);
}

void TfrmSQL::OpenFiles(const QStringList& FileNames) {
    if (FileNames.isEmpty()) return;
    // All files are read before the editor is touched, so an exception during reading leaves the
    // present text in place.
    PutFilesText(ReadFiles(FileNames));
}

void TfrmSQL::DropFiles(const QStringList& FileNames) {
    if (FileNames.isEmpty()) return;
    PutFilesText(ReadFiles(FileNames));
}

void TfrmSQL::SaveToFile(const QString& FileName) {
    // Uses the same encoding setting as ReadFiles, so a saved script reads back alike as long as
    // the setting is not changed.
    fraMemo->txtSQL->Lines.SaveToFile(FileName, GetFileEncoding(), false);
}

void TfrmSQL::actOpenExecute() {
    const QStringList Names = QFileDialog::getOpenFileNames(this, QString(), QString(), FileFilter, nullptr,
                                                            QFileDialog::Options());
    if (Names.isEmpty()) return;
    OpenFiles(Names);
}

void TfrmSQL::actSaveExecute() {
    const QString Name = QFileDialog::getSaveFileName(this, QString(), u"Script.sql"_s, FileFilter);
    if (Name.isEmpty()) return;
    SaveToFile(Name);
    // An exception from SaveToFile skips this message, so it appears only after a write that went
    // through.
    ShowMsg(u"ファイルに出力しました。"_s, MB_ICONINFORMATION);
}

bool TfrmSQL::eventFilter(QObject* Watched, QEvent* Event) {
    // The selection may have changed since the tip was last set. The event is not consumed, so the
    // combo still handles it.
    if (Watched == cmbDBName && Event->type() == QEvent::Enter)
        cmbDBName->setToolTip(cmbDBName->currentText());
    if (Watched == fraMemo->txtSQL->viewport()) {
        // Both events need an answer, or the editor could refuse the drop while the mouse moves.
        // One cast serves both because QDragEnterEvent derives from QDragMoveEvent.
        if (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove) {
            auto* E = static_cast<QDragMoveEvent*>(Event);
            // Only drags with local files are taken over. Others, such as dragged text, fall
            // through to the editor's own handling.
            if (!DroppedFiles(E->mimeData()).isEmpty()) {
                E->acceptProposedAction();
                return true;
            }
        } else if (Event->type() == QEvent::Drop) {
            auto* E = static_cast<QDropEvent*>(Event);
            const QStringList Files = DroppedFiles(E->mimeData());
            if (!Files.isEmpty()) {
                E->acceptProposedAction();
                RunGuarded([&] { DropFiles(Files); });
                // Consumed, so the editor does not also insert the dropped file names as text.
                return true;
            }
        }
    }
    return TkxForm::eventFilter(Watched, Event);
}

// Answers drags over the parts of the window outside the editor; one without local files is not
// accepted here.
void TfrmSQL::dragEnterEvent(QDragEnterEvent* Event) {
    if (!DroppedFiles(Event->mimeData()).isEmpty()) Event->acceptProposedAction();
}

void TfrmSQL::dropEvent(QDropEvent* Event) {
    const QStringList Files = DroppedFiles(Event->mimeData());
    if (Files.isEmpty()) return;
    Event->acceptProposedAction();
    RunGuarded([&] { DropFiles(Files); });
}

// ---- History

void TfrmSQL::LoadHistoryEntry(int Index) {
    LoadSQLHistoryIntoEditor(*fraMemo->txtSQL, Index);
}

void TfrmSQL::actPrevExecute() {
    const int N = SQLHistoryPrev(FLog, int(GlobalSQLLogList.size()));
    // The same index means that the step led nowhere; returning here keeps what was typed in the
    // editor from being overwritten.
    if (N == FLog) return;
    FLog = N;
    if (FLog >= 0) LoadHistoryEntry(FLog);
}

void TfrmSQL::actNextExecute() {
    const int N = SQLHistoryNext(FLog, int(GlobalSQLLogList.size()));
    if (N == FLog) return;
    FLog = N;
    // A negative index means that no history entry is selected. The editor is then emptied below,
    // with its undo history and modified state reset, as for a new statement.
    if (FLog >= 0) {
        LoadHistoryEntry(FLog);
        return;
    }
    TkxMemo* M = fraMemo->txtSQL;
    M->Lines.Clear();
    M->SetModified(false);
    M->ClearUndo();
    M->CloseCodeAssist();
}

void TfrmSQL::actLogExecute() {
    const int Index = TfrmSQLLog::ShowWindow(this);
    if (Index < 0) return;
    // Remembered so that the previous and next commands go on from the chosen entry. A negative
    // answer was sorted out above and leaves both position and text alone.
    FLog = Index;
    LoadHistoryEntry(FLog);
}

void TfrmSQL::ShowStatus(const QString& Text) {
    // Without a main window the text is dropped; callers need not check for one.
    if (frmMain) frmMain->SetStatusText(Text);
}
