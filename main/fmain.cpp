/*
 * Builds the MDI frame and answers what other windows ask of it: which connection is current,
 * which child has a given class and caption, what the status bar shows. The selected item of the
 * connection combo decides the current connection window, and cmbDBNameChange makes the rest
 * follow it: it numbers the connections, updates the commands and raises that window. The
 * constructor runs in a fixed order, since its last step, FormCreate, ends in a first
 * cmbDBNameChange that needs the actions, bars and child area. The global pointers and hooks set
 * near its end refer to this window, so the destructor clears them.
 */
#include "main/fmain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "controls/kxprinter.h"
#include "controls/kxCommonData.h"
#include "controls/kxforms.h"
#include "controls/kxhhelp.h"
#include "controls/kximages.h"
#include "controls/kxstsbar.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_datetime.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_options.h"
#include "core/kxsub_text.h"
#include "main/flogon.h"
#include "main/fmain_menubar.h"
#include "main/fobject.h"
#include "platform/db/fdconnection.h"
#include "platform/ui/mdi.h"
#include "platform/ui/msgbox.h"

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent),
      hlpMain(new THTMLHelp(this)),
      stsMain(new TkxStatusBar),
      FMdiArea(new QMdiArea),
      FDBName(new QComboBox),
      FTaskBar(new QTabBar),
      FPopEditor(new QMenu(this)) {
    setObjectName(u"frmMain"_qs);
    setWindowTitle(QApplication::applicationDisplayName());
    setWindowIcon(ObjectImages().Icon(0));
    FMdiArea->setObjectName(u"mdiMain"_qs);
    FDBName->setObjectName(u"cmbDBName"_qs);
    FDBName->setMinimumContentsLength(40);
    FTaskBar->setObjectName(u"pagTaskBar"_qs);
    FPopEditor->setObjectName(u"popEditor"_qs);

    // The order is fixed: menus and bars fetch their actions by name, so the actions come first,
    // and UseToolBarMenu walks the bars and pops up mnuToolbar, so it comes last.
    CreateActions();
    CreateMenus();
    CreateToolBars();
    UseToolBarMenu();
    // The menu bar, the tool-bar area, the bars and the task bar in the program's bar colour.
    auto* BarStyle = new TkxBarStyle(QApplication::style()->name());
    // setStyle does not take ownership of a style, so the window owns it and deletes it with
    // itself.
    BarStyle->setParent(this);
    menuBar()->setStyle(BarStyle);
    for (QToolBar* T : std::as_const(FToolBars)) T->setStyle(BarStyle);
    {
        QPalette P = palette();
        P.setColor(QPalette::Window, MainBarColor);
        setPalette(P);
    }
    // With its background filled, the strip paints the Window colour it inherits from the palette
    // set above.
    FTaskBar->setAutoFillBackground(true);
    {
        // The strip keeps the height of a tab when no window is open.
        const int Tab = FTaskBar->addTab(ObjectImages().Icon(94), u"Ag"_qs);
        // Measured while the sample tab is still there; an empty bar would give a different size
        // hint.
        FTaskBar->setMinimumHeight(FTaskBar->sizeHint().height());
        FTaskBar->removeTab(Tab);
    }
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // splWorkSpace starts as null, so this call has to come before the layout takes it.
    CreateWorkSpace();
    layout->addWidget(splWorkSpace, 1);
    layout->addWidget(FTaskBar);
    setCentralWidget(central);
    stsMain->setObjectName(u"stsMain"_qs);
    // The order of these calls gives the panel indexes: the third panel is index 2, the one
    // SetStatusText writes to.
    stsMain->AddPanel(100, Qt::AlignRight);
    stsMain->AddPanel(20, Qt::AlignHCenter);
    stsMain->AddPanel(50);
    setStatusBar(stsMain);
    // The activated signal comes only from a choice by the user, so code that changes the list or
    // its selection has to call cmbDBNameChange itself.
    connect(FDBName, &QComboBox::activated, this, [this] { cmbDBNameChange(); });
    TkxForm::UseConnectionComboBoxDrawing(FDBName);
    FDBName->installEventFilter(this);
    // A task-bar tab shows its window.
    connect(FTaskBar, &QTabBar::tabBarClicked, this, [this](int Tab) {
        QObject* W = WindowOfTaskTab(FTaskBar, Tab);
        for (QMdiSubWindow* Sub : FMdiArea->subWindowList())
            if (Sub->widget() == W) {
                // Activation alone does not reopen a minimised window, so it is restored first.
                if (Sub->isMinimized()) Sub->showNormal();
                FMdiArea->setActiveSubWindow(Sub);
            }
    });
    resize(1024, 768);

    frmMain = this;
    GlobalMainWindow = this;
    // The routine captures this window, as does the children hook below; the destructor has to
    // replace both before the window is gone.
    TfrmLogon::SetCreateConnectionRoutine([this](const TLogonValues& V) {
        new TfrmObject(this, V.Host, V.Port, V.Database, V.Schema, V.UserID, V.Password, V.Color);
    });
    SetChildWindowsHook([this] { return MDIChildren(); });
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // The children go after this body; their deactivation must not merge menus into a main
    // window that is half gone.
    disconnect(FMdiArea, nullptr, this, nullptr);
    TfrmLogon::SetCreateConnectionRoutine({});
    // Cleared only while the global still points here, so destroying this window leaves the
    // globals of another main window alone.
    if (GlobalMainWindow == this) {
        SetChildWindowsHook({});
        GlobalMainWindow = nullptr;
    }
    if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::UseToolBarMenu() {
    for (QToolBar* T : std::as_const(FToolBars)) {
        T->setContextMenuPolicy(Qt::CustomContextMenu);
        // Pos is in the bar's own coordinates, while popup takes screen coordinates.
        connect(T, &QWidget::customContextMenuRequested, this,
                [this, T](const QPoint& Pos) { mnuToolbar->popup(T->mapToGlobal(Pos)); });
    }
}

void TfrmMain::contextMenuEvent(QContextMenuEvent* Event) {
    // Only the window's own area between the bars; children that pass the event on are not it.
    if (childAt(Event->pos())) {
        Event->ignore();
        return;
    }
    mnuToolbar->popup(Event->globalPos());
    Event->accept();
}

// LoadOptions fills GlobalOption, so the lines that read it come afterwards. The Excel extension
// is also assigned after it, or the loaded value would win.
void TfrmMain::FormCreate() {
    // Emptied first, so that it stays empty when the key cannot be opened.
    GlobalOracleHome.clear();
    {
        TkxRegistry machine;
        machine.SetRootKey(HKEY_LOCAL_MACHINE);
        machine.SetAccess(KEY_READ);
        if (machine.OpenKeyReadOnly(u"\\SOFTWARE\\ORACLE"_qs))
            GlobalOracleHome = machine.GetString(u"ORACLE_HOME"_qs, QString());
    }
    LoadOptions();
    GlobalClientHome = GlobalOption.OracleHome;
    SetProgramDateTimeFormats(GlobalOption.DateFormat, GlobalOption.TimeFormat);
    if (!ConnectionManager) ConnectionManager = new TkxConnectionManager;
    // A log index that fails to load is passed over, so that start-up goes on without it.
    try {
        LoadSQLLogIndex();
    } catch (const std::exception&) {
    }
    // Workbooks are our own .xlsx files, whatever extension an older setting holds.
    GlobalOption.ExcelExt = u".xlsx"_qs;
    GlobalExcelFilter = u"Excelファイル(*.xlsx)|*.xlsx"_qs;
    cmbDBNameChange();
}

// Only a registry error becomes a message here; other exceptions go on to the caller.
void TfrmMain::SaveSettings() {
    try {
        SaveOptions();
    } catch (const ERegistryException& e) {
        ShowMessageBox(u"設定の保存に失敗しました。\n"_qs + e.Message(), MB_OK | MB_ICONERROR,
                       QApplication::applicationDisplayName(), this);
    }
}

QWidget* TfrmMain::Form() {
    return this;
}

QList<QWidget*> TfrmMain::MDIChildren() {
    return MdiChildForms(FMdiArea);
}

QWidget* TfrmMain::FindWindow(const QMetaObject* AClass, const QString& ACaption, bool ShowWindow) {
    return FindMdiChild(FMdiArea, AClass, ACaption, ShowWindow);
}

// Walks from the last child to the first, so the last of several matches wins. A class derived
// from AClass matches too, and a null Owner matches only forms without an owner.
QWidget* TfrmMain::FindWindow(const QMetaObject* AClass, const QString& ACaption, bool ShowWindow,
                              const TfrmObjectIntf* Owner) {
    const QList<QWidget*> Forms = MdiChildForms(FMdiArea);
    for (auto It = Forms.crbegin(); It != Forms.crend(); ++It) {
        auto* Form = qobject_cast<TkxForm*>(*It);
        if (!Form || !Form->metaObject()->inherits(AClass) || Form->windowTitle() != ACaption ||
            Form->OwnerForm() != Owner)
            continue;
        if (ShowWindow)
            if (auto* Sub = qobject_cast<QMdiSubWindow*>(Form->parentWidget())) {
                // showNormal restores a minimised window, and also takes a maximised one back to
                // its normal size.
                Sub->showNormal();
                FMdiArea->setActiveSubWindow(Sub);
            }
        return Form;
    }
    return nullptr;
}

// The combo decides, not the active child, so the connection stays current while one of its other
// windows has the focus. Callers have to test the result for null.
TfrmObjectIntf* TfrmMain::CurrentForm() {
    return ConnectionWindowOfItem(FDBName, FDBName->currentIndex());
}

TfrmObject* TfrmMain::GetDBForm(const QString& ServerName) {
    if (auto* Current = dynamic_cast<TfrmObject*>(CurrentForm());
        Current && ConnectionTextOf(Current) == ServerName)
        return Current;
    const QList<QWidget*> Children = MDIChildren();
    for (auto It = Children.crbegin(); It != Children.crend(); ++It)
        if (auto* W = qobject_cast<TfrmObject*>(*It); W && ConnectionTextOf(W) == ServerName) return W;
    return nullptr;
}

QString ConnectionTextOf(TfrmObjectIntf* Window, bool Shorten) {
    const auto& P = Window->dbsMain().Params();
    return GetCaptionText(SetRecParam(P.Value(u"Server"_qs), P.Value(u"Database"_qs),
                                      P.Value(u"MetaDefSchema"_qs), P.Value(u"Port"_qs),
                                      P.Value(u"User_Name"_qs), QString(), QString(), QString(), QString()),
                          clConnection, Shorten);
}

QComboBox* TfrmMain::cmbDBName() {
    return FDBName;
}

TkxMemoProp& TfrmMain::prpEditor() {
    return FEditor;
}

QMenu* TfrmMain::popEditor() {
    return FPopEditor;
}

// An unknown name gives null, so a name used in a menu, a bar or a connect has to match a row of
// the action table exactly.
QAction* TfrmMain::Action(const QString& Name) {
    return FActions.value(Name);
}

QTabBar* TfrmMain::pagTaskBar() {
    return FTaskBar;
}

const TImageList* TfrmMain::imgMain() {
    return &ObjectImages();
}

const TImageList* TfrmMain::imgButton() {
    return &ButtonImages();
}

// Created at the first request and then kept, so callers share one object that lives as long as
// the window.
TkxPrintdata& TfrmMain::prtData() {
    if (!FPrintData) FPrintData = std::make_unique<TkxPrintdata>();
    return *FPrintData;
}

void TfrmMain::SetStatusText(const QString& Text) {
    stsMain->SetPanelText(2, Text);
}

void TfrmMain::SetDefMessage() {
    auto* Current = dynamic_cast<TfrmObject*>(CurrentForm());
    if (!Current) return;
    const int Count = Current->ObjectCount(), Selected = Current->SelectedObjectCount();
    SetStatusText(Selected == 0 ? u"%1個のオブジェクトがあります。"_qs.arg(Count)
                                : u"%1個中 %2個のオブジェクトを選択中。"_qs.arg(Count).arg(Selected));
}

// (0, 0) shows the Escape hint alone, (30, 0) a running count of 30, and (30, 200) the text "30 /
// 200", the last two with the hint behind them.
void TfrmMain::SetLoopMessage(int NowCount, int MaxCount) {
    const QString Hint = u" [ESC]キーを押すと処理を中断"_qs;
    if (NowCount == 0 && MaxCount == 0)
        SetStatusText(Hint);
    else if (MaxCount <= 0)
        SetStatusText(QString::number(NowCount) + u"件処理中..."_qs + Hint);
    else
        SetStatusText(u"%1 / %2"_qs.arg(NowCount).arg(MaxCount) + Hint);
    // The text is painted at once: the loop that follows handles no paint events for a while.
    stsMain->repaint();
}

// The hint is renewed at each entry, because the selection may have changed since the last one.
// The event is only observed and goes on to the base class.
bool TfrmMain::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FDBName && Event->type() == QEvent::Enter)
        FDBName->setToolTip(FDBName->currentIndex() < 0
                                ? QString()
                                : FDBName->itemData(FDBName->currentIndex(), Qt::ToolTipRole).toString());
    return QMainWindow::eventFilter(Watched, Event);
}

// Works in two passes: the first gives a number to each window that has none, the second writes
// the texts. The suffixes depend on the finished numbers, so the passes cannot be joined.
void TfrmMain::ShowConnectionTexts() {
    // The number a connection window got at logon: the smallest that no other open window of
    // its connection text holds.
    const char* const NumberName = "connectionNumber";
    auto NumberOf = [NumberName](TfrmObjectIntf* W) { return W->Form()->property(NumberName).toInt(); };
    QList<std::pair<TfrmObjectIntf*, QString>> Items;
    for (int I = 0; I < FDBName->count(); ++I)
        Items.append({ConnectionWindowOfItem(FDBName, I), FDBName->itemText(I)});
    for (const auto& [W, Text] : std::as_const(Items)) {
        // A missing property reads as 0, which marks a window without a number. A number once
        // given is kept, so a connection is not renamed when another one closes.
        if (!W || NumberOf(W) > 0) continue;
        QList<int> Taken;
        for (const auto& [Other, OtherText] : std::as_const(Items))
            if (Other && Other != W && OtherText == Text) Taken << NumberOf(Other);
        // The search takes the first gap: with 1 and 3 taken the new window gets 2. Zeros from
        // windows still without a number do not matter, as it starts at 1.
        int N = 1;
        while (Taken.contains(N)) ++N;
        W->Form()->setProperty(NumberName, N);
    }
    for (int I = 0; I < Items.size(); ++I) {
        const auto& [W, Text] = Items[I];
        if (!W) continue;
        // The item counts itself, so more than one means that another connection has the same
        // text. If number 1 closes, number 2 loses its suffix while it is alone and shows " (2)"
        // again when a new twin takes number 1.
        const bool Shared = std::count_if(Items.cbegin(), Items.cend(),
                                          [&Text](const auto& Item) { return Item.second == Text; }) > 1;
        const int N = W->Form()->property(NumberName).toInt();
        const QString Suffix = Shared && N > 1 ? u" (%1)"_qs.arg(N) : QString();
        FDBName->setItemData(I, Text + Suffix, ConnectionDisplayRole);
        FDBName->setItemData(I, Text + Suffix, Qt::ToolTipRole);
        // The suffix is added after the shortening, so it is not cut off and twins stay
        // distinguishable on their tabs.
        for (int Tab = 0; Tab < FTaskBar->count(); ++Tab)
            if (WindowOfTaskTab(FTaskBar, Tab) == W->Form())
                FTaskBar->setTabText(Tab, ConnectionTextOf(W, true) + Suffix);
    }
    FDBName->update();
}

// The commands are updated before the test for a current connection, so that they are also
// switched off when the last connection has gone.
void TfrmMain::cmbDBNameChange() {
    ShowConnectionTexts();
    UpdateCommands();
    if (TfrmObjectIntf* Current = CurrentForm()) {
        for (QMdiSubWindow* Sub : FMdiArea->subWindowList())
            if (Sub->widget() == Current->Form()) {
                if (FMdiArea->activeSubWindow() != Sub) FMdiArea->setActiveSubWindow(Sub);
                break;
            }
    }
}
