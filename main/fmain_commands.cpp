// The main window's actions, menus and tool bars, the enabling of the commands by connection,
// and the handlers of the commands the main window runs itself.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QToolBar>

#include <algorithm>

#include "controls/kxcomctrls.h"
#include "controls/kxeditorsettings.h"
#include "controls/kxhhelp.h"
#include "controls/kxmemo.h"
#include "controls/kxstsbar.h"
#include "core/kxsub_datetime.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "main/flogon.h"
#include "main/fmain.h"
#include "main/fmain_actions.h"
#include "main/fmain_windows.h"
#include "main/fobject.h"
#include "main/fobject_open.h"
#include "platform/db/fdconnection.h"
#include "platform/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/help.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"

namespace {

// The new-object buttons: name, hint, image (the object kind code).
struct TNewButton {
    // ShowNewObjectButtons finds a button as "btnNew" plus the name of a kind, so the part after
    // that prefix has to match the kind's name.
    const char* Name;
    const char16_t* Hint;
    // Serves twice: as the icon's index and, read back from the button's property, as the kind
    // that chooses the definition window.
    int Image;
};
// The buttons appear on the bar in this order.
constexpr TNewButton NewButtons[] = {
    {"btnNewTable", u"新規テーブル", 45},  {"btnNewIndex", u"新規インデックス", 46},
    {"btnNewView", u"新規ビュー", 47},     {"btnNewFunc", u"新規ファンクション", 52},
    {"btnNewType", u"新規タイプ", 55},     {"btnNewTrigger", u"新規トリガー", 57},
    {"btnNewSeq", u"新規シーケンス", 58},  {"btnNewMView", u"新規マテリアライズドビュー", 61},
    {"btnNewConst", u"新規制約", 66},      {"btnNewRule", u"新規ルール", 127},
    {"btnNewAgrg", u"新規集約関数", 128},  {"btnNewProc", u"新規プロシージャ", 51},
    {"btnNewPack", u"新規パッケージ", 53}, {"btnNewSynonym", u"新規シノニム", 60},
};

// Reads up to the terminating zero and makes a copy, so S has to be terminated.
QString Text(const char16_t* S) {
    return QString::fromUtf16(S);
}

}  // namespace

// Makes the actions first, then adds those with window-wide keys to the window, and connects the
// handlers last. It has to run before the menus and bars are built, as they take the finished
// actions from FActions.
void TfrmMain::CreateActions() {
    const TImageList* Images = imgMain();
    for (const TkxActionDef& D : MainActionDefs()) {
        const QString Name = QString::fromLatin1(D.Name);
        auto* A = new QAction(Text(D.Caption), this);
        A->setObjectName(Name);
        A->setToolTip(ShortHint(Text(D.Hint)));
        A->setStatusTip(LongHint(Text(D.Hint)));
        A->setProperty("category", Text(D.Category));
        A->setProperty("imageIndex", D.Image);
        if (D.Image >= 0 && Images) A->setIcon(Images->Icon(D.Image));
        // An empty key gives an empty sequence, so the action has no shortcut.
        A->setShortcut(QKeySequence(QString::fromLatin1(D.Key), QKeySequence::PortableText));
        // The editor commands wait for their update handlers; the definition jump stays off.
        if (IsEditAction(Name)) A->setEnabled(false);
        // The key equals the object name, which lets the loops below classify an action from the
        // pointer alone.
        FActions.insert(Name, A);
    }
    // The key carriers stay in no widget: their keys reach the focused control.
    for (QAction* A : std::as_const(FActions))
        if (!IsKeyCarrier(A->objectName())) addAction(A);

    // These connects need rows of the same names in the table; for a missing one Action gives null
    // and the command would have no handler.
    connect(Action(u"actDBCommit"_qs), &QAction::triggered, this, [this] { EndTransaction(true); });
    connect(Action(u"actDBRollback"_qs), &QAction::triggered, this, [this] { EndTransaction(false); });
    connect(Action(u"actDBLogon"_qs), &QAction::triggered, this, [this] { Logon(TkxCommandLineLogon()); });
    connect(Action(u"actDBLogoff"_qs), &QAction::triggered, this, [this] { Logoff(); });
    connect(Action(u"actFileExit"_qs), &QAction::triggered, this, &QWidget::close);
    connect(Action(u"actWindowCascade"_qs), &QAction::triggered, FMdiArea, &QMdiArea::cascadeSubWindows);
    connect(Action(u"actWindowTileH"_qs), &QAction::triggered, this, [this] { TileChildren(true); });
    connect(Action(u"actWindowTileV"_qs), &QAction::triggered, this, [this] { TileChildren(false); });
    connect(Action(u"actWindowMinimizeAll"_qs), &QAction::triggered, this, [this] {
        // The list is a copy, so changes of the active window while the children are minimised do
        // not disturb the walk.
        const QList<QWidget*> Children = MDIChildren();
        for (auto It = Children.crbegin(); It != Children.crend(); ++It)
            if (auto* Sub = qobject_cast<QMdiSubWindow*>((*It)->parentWidget())) Sub->showMinimized();
    });
    connect(Action(u"actWindowClose"_qs), &QAction::triggered, this, [this] {
        if (QMdiSubWindow* Sub = FMdiArea->activeSubWindow()) Sub->close();
    });
    connect(Action(u"actHelp"_qs), &QAction::triggered, this,
            [] { ApplicationHelpCommand(HELP_CONTENTS, 0); });
    connect(Action(u"actToolOption"_qs), &QAction::triggered, this, [this] { RunOptions(); });
    connect(Action(u"actToolEditorOption"_qs), &QAction::triggered, this, [this] {
        // The open editors take the settings again only when the call reports true.
        if (OpenRegisteredWindow(u"TfrmEditorOption"_qs, {})) ApplyEditorPropToAll();
    });

    // The commands that open windows of other parts of the program.
    for (QAction* A : std::as_const(FActions)) {
        // An action without a window class has nothing to open here. The two option dialogs are
        // skipped because they were connected above; a second connection would open them twice for
        // one click.
        const QString Class = WindowClassOfAction(A->objectName());
        if (Class.isEmpty() || A->objectName() == u"actToolOption"_qs ||
            A->objectName() == u"actToolEditorOption"_qs)
            continue;
        // Name and class are captured by value, as the loop's variables are gone when the command
        // runs.
        connect(A, &QAction::triggered, this,
                [this, Name = A->objectName(), Class] { OpenWindowOf(Name, Class); });
    }
    CreateEditCommands();
}

// Collects what the window needs (the owning connection, the selected text, a mode, a schema) and
// hands it to the opener registered for the class.
void TfrmMain::OpenWindowOf(const QString& ActionName, const QString& ClassName) {
    TkxOpenArgs Args;
    Args.Owner = CurrentForm();
    static const QStringList NoConnection = {u"actViewTemplate"_qs,     u"actToolCommandSetup"_qs,
                                             u"actToolReportSetup"_qs,  u"actToolEditorOption"_qs,
                                             u"actToolScriptOption"_qs, u"actHelpSupport"_qs};
    // Commands outside the list do nothing without a connection. The test also protects the backup
    // branch below, which uses Args.Owner without asking again.
    if (!Args.Owner && !NoConnection.contains(ActionName)) return;
    if (ActionName == u"actViewTemplate"_qs) {
        // The selection of the focused SQL editor; nothing from any other control.
        for (QWidget* W = QApplication::focusWidget(); W && !W->isWindow(); W = W->parentWidget())
            if (auto* Memo = qobject_cast<TkxMemo*>(W)) {
                // The walk climbs from the focused control to its window, so the focus may also be
                // in a control nested inside the editor. The nearest editor wins.
                Args.Text = Memo->SelText();
                break;
            }
    }
    if (ActionName == u"actAdminExport"_qs) {
        Args.Mode = 1;
        Args.Schema = Args.Owner->dbsMain().Params().Value(u"MetaDefSchema"_qs);
    }
    OpenRegisteredWindow(ClassName, Args);
}

// Fills the menu bar, the editors' context menu and the tool-bar menu, and records the finished
// row of top items for MergeMenus. The tool bars do not exist yet at this point.
void TfrmMain::CreateMenus() {
    QMenuBar* Bar = menuBar();
    Bar->setObjectName(u"mnuMain"_qs);
    // The group number fixes an item's place when a child's menus are merged. The groups used here
    // are 0, 1, 3, 4 and 5, so a child menu of group 2 lands between Edit and View.
    auto Top = [&](const char* Name, const char16_t* Caption, int Group) {
        QMenu* M = Bar->addMenu(Text(Caption));
        M->setObjectName(QString::fromLatin1(Name));
        M->menuAction()->setObjectName(QString::fromLatin1(Name));
        M->menuAction()->setProperty("groupIndex", Group);
        return M;
    };
    // An empty name stands for a separator.
    auto Add = [&](QMenu* M, std::initializer_list<const char*> Names) {
        for (const char* N : Names) {
            if (!*N)
                M->addSeparator();
            else
                M->addAction(Action(QString::fromLatin1(N)));
        }
    };

    QMenu* File = Top("mnuFile", u"ファイル(&F)", 0);
    Add(File, {"actDBCommit", "actDBRollback", "actDBLogon", "actDBLogoff", "", "actFileExit"});

    QMenu* Edit = Top("mnuEdit", u"編集(&E)", 1);
    Add(Edit, {"actEditUndo",
               "actEditRedo",
               "",
               "actEditCut",
               "actEditCopy",
               "actEditPaste",
               "actEditDelete",
               "actEditSelectAll",
               "actEditSelectMode",
               "",
               "actEditFind",
               "actEditFindNext",
               "actEditFindPrev",
               "actEditReplace",
               "actEditFindClear",
               "actEditJump",
               "",
               "actEditUpperCase",
               "actEditLowerCase",
               "actEditHanToZen",
               "actEditZenToHan",
               "",
               "actEditIndentF",
               "actEditIndentR",
               "actEditComment",
               "actEditFormat",
               "",
               "actEditMacroRec",
               "actEditMacroExec",
               "actEditMacroSave",
               "actEditMacroLoad",
               "",
               "actEditOpen"});
    // The editors' context menu: the same items, then the table browser and the templates.
    for (QAction* A : Edit->actions()) FPopEditor->addAction(A);
    // The context menu shares the action objects with the Edit menu, so enabling or disabling one
    // changes both places.
    Add(FPopEditor, {"actViewField", "actViewTemplate"});

    QMenu* Display = Top("mnuDisplay", u"表示(&V)", 3);
    Add(Display, {"actViewSQL", "actViewScript", "actViewField", "actViewTemplate", ""});
    mnuToolbar = Display->addMenu(u"ツールバー"_qs);
    mnuToolbar->setObjectName(u"mnuToolbar"_qs);
    // The item starts checked; the handler that runs before the View menu opens replaces this with
    // the real state.
    auto Check = [](QAction* A, const char* Name) {
        A->setObjectName(QString::fromLatin1(Name));
        A->setCheckable(true);
        A->setChecked(true);
        return A;
    };
    const std::pair<const char*, const char16_t*> BarItems[] = {
        {"mnuTool1", u"標準"}, {"mnuTool2", u"編集"},   {"mnuTool3", u"表示"},
        {"mnuTool4", u"管理"}, {"mnuTool7", u"ツール"}, {"mnuTool5", u"新規作成"},
    };
    // Runs parallel to BarItems by position, not by the number in the name: mnuTool7 at index 4
    // switches pnlTool2, and mnuTool5 at index 5 switches pnlNewObj.
    const char* BarOfItem[] = {"pnlDB", "pnlEdit", "pnlTool", "pnlAdmin", "pnlTool2", "pnlNewObj"};
    for (int I = 0; I < 6; ++I) {
        QAction* A = Check(mnuToolbar->addAction(Text(BarItems[I].second)), BarItems[I].first);
        const QString BarName = QString::fromLatin1(BarOfItem[I]);
        // The bar is looked up by name at the click, because CreateToolBars runs only after the
        // menus are built.
        connect(A, &QAction::triggered, this, [this, BarName](bool On) {
            if (QToolBar* T = findChild<QToolBar*>(BarName)) T->setVisible(On);
        });
    }
    // The separator and the reset item have to stay behind the six bar items, since the items are
    // later reached by the positions 0 to 5.
    mnuToolbar->addSeparator();
    QAction* Reset = mnuToolbar->addAction(u"位置の初期化"_qs);
    Reset->setObjectName(u"mnuTool6"_qs);
    connect(Reset, &QAction::triggered, this, [this] {
        if (ShowMsg(u"ツールバーの位置を初期化します。よろしいですか？"_qs, MB_ICONINFORMATION | MB_YESNO) ==
            IDYES)
            ResetToolBars();
    });
    QAction* WorkSpaceItem = Check(Display->addAction(u"ワークスペース"_qs), "mnuWorkSpace");
    // The triggered signal carries the new check state, which becomes the Show argument.
    connect(WorkSpaceItem, &QAction::triggered, this, &TfrmMain::mnuWorkSpaceClick);
    QAction* TaskBarItem = Check(Display->addAction(u"タスクバー"_qs), "mnuTaskBar");
    connect(TaskBarItem, &QAction::triggered, FTaskBar, &QWidget::setVisible);
    QAction* StatusItem = Check(Display->addAction(u"ステータスバー"_qs), "mnuStsbar");
    connect(StatusItem, &QAction::triggered, stsMain, &QWidget::setVisible);
    Display->addSeparator();
    // The group is exclusive, so checking one of the two styles clears the other.
    auto* Views = new QActionGroup(this);
    QAction* List = Display->addAction(u"一覧(&L)"_qs);
    List->setObjectName(u"mnuDispList"_qs);
    QAction* Report = Display->addAction(u"詳細(&D)"_qs);
    Report->setObjectName(u"mnuDispReport"_qs);
    for (QAction* A : {List, Report}) {
        A->setCheckable(true);
        Views->addAction(A);
        A->setEnabled(false);
        // Every open connection window's object list takes the style.
        connect(A, &QAction::triggered, this, [this, A, List] {
            A->setChecked(true);
            // Goes through the combo's items, so all connections are reached, not just the current
            // one; items without a TfrmObject are passed over.
            for (int I = 0; I < FDBName->count(); ++I)
                if (auto* W = dynamic_cast<TfrmObject*>(ConnectionWindowOfItem(FDBName, I)))
                    W->SetListStyle(A == List ? TViewStyle::vsList : TViewStyle::vsReport);
        });
    }
    Report->setChecked(true);
    Display->addSeparator();
    QAction* Reload = Display->addAction(u"最新の情報に更新(&R)"_qs);
    Reload->setObjectName(u"mnuReload"_qs);
    Reload->setShortcut(Qt::Key_F5);
    connect(Reload, &QAction::triggered, this, [this] {
        // The active child gets the message, whatever its kind; without an active child the key
        // does nothing.
        if (QMdiSubWindow* Sub = FMdiArea->activeSubWindow())
            if (Sub->widget()) SendMessage(Sub->widget(), WM_REFRESHLIST);
    });
    // The check marks are taken from the widgets each time, because these can also be shown or
    // hidden by other means than this menu. setChecked does not emit triggered, so correcting a
    // mark does not run its handler.
    connect(Display, &QMenu::aboutToShow, this, [this, Reload, WorkSpaceItem, TaskBarItem, StatusItem] {
        Reload->setEnabled(FDBName->count() > 0);
        // isHidden asks only about the list's own state, so the mark does not depend on whether
        // its parents are visible.
        WorkSpaceItem->setChecked(!lstWorkSpace->isHidden());
        TaskBarItem->setChecked(FTaskBar->isVisible());
        StatusItem->setChecked(stsMain->isVisible());
        const char* Bars[] = {"pnlDB", "pnlEdit", "pnlTool", "pnlAdmin", "pnlTool2", "pnlNewObj"};
        const QList<QAction*> Items = mnuToolbar->actions();
        for (int I = 0; I < 6; ++I)
            if (QToolBar* T = findChild<QToolBar*>(QString::fromLatin1(Bars[I])))
                Items[I]->setChecked(T->isVisible());
    });
    connect(Display, &QMenu::aboutToShow, this, [this, List, Report] {
        List->setEnabled(FDBName->count() > 0);
        Report->setEnabled(FDBName->count() > 0);
    });

    QMenu* Admin = Top("mnuAdmin", u"管理(&A)", 4);
    Add(Admin, {"actAdminUser", "actAdminStorage", "actAdminSession", "actAdminLock", "actAdminDatabase",
                "actAdminPerform", "actAdminDBLink", "actAdminEventList", "", "actAdminExport",
                "actAdminImport", "actAdminLoad"});

    QMenu* Tool = Top("mnuTool", u"ツール(&T)", 4);
    QMenu* Commands = Tool->addMenu(u"ユーザー定義コマンド"_qs);
    Commands->setObjectName(u"mnuCommandMenu"_qs);
    Commands->addSeparator()->setObjectName(u"mnuTB1"_qs);
    Commands->addAction(Action(u"actToolCommandSetup"_qs));
    QMenu* Reports = Tool->addMenu(u"レポート出力"_qs);
    Reports->setObjectName(u"mnuReportMenu"_qs);
    Reports->addSeparator()->setObjectName(u"mnuTB2"_qs);
    Reports->addAction(Action(u"actToolReportSetup"_qs));
    Add(Tool, {"actViewComp", "actToolIndexAdviser", "actViewSQLCatch", "actViewSQLCRUD", "", "actToolOption",
               "actToolEditorOption", "actToolScriptOption"});

    QMenu* Window = Top("mnuWindow", u"ウィンドウ(&W)", 5);
    Add(Window, {"actWindowCascade", "actWindowTileH", "actWindowTileV", "actWindowMinimizeAll", "",
                 "actWindowClose"});
    // The open children below the items, the active one checked; picking one activates it.
    connect(Window, &QMenu::aboutToShow, this, [this, Window] {
        // Deleting an action also takes it out of the menu. The loop runs over a copied list, so
        // this is possible during the walk.
        for (QAction* A : Window->actions())
            if (A->property("childWindow").isValid()) delete A;
        const QList<QMdiSubWindow*> Subs = FMdiArea->subWindowList(QMdiArea::CreationOrder);
        // The separator carries the mark too, or one more would stay behind at each opening.
        if (!Subs.isEmpty()) Window->addSeparator()->setProperty("childWindow", true);
        int N = 0;
        for (QMdiSubWindow* Sub : Subs) {
            // The third window, titled "Orders", becomes "&3 Orders" and can be picked with the
            // key 3. From the tenth on the mnemonic is the first digit, so "&10" answers to 1 as
            // well.
            QAction* A = Window->addAction(u"&%1 %2"_qs.arg(++N).arg(Sub->windowTitle()));
            A->setProperty("childWindow", true);
            A->setCheckable(true);
            A->setChecked(Sub == FMdiArea->activeSubWindow());
            // The window can be destroyed while the entry still exists; the guarded pointer is
            // then null and the handler returns.
            QPointer<QMdiSubWindow> Target = Sub;
            connect(A, &QAction::triggered, this, [this, Target] {
                if (!Target) return;
                if (Target->isMinimized()) Target->showNormal();
                FMdiArea->setActiveSubWindow(Target);
            });
        }
    });

    QMenu* Help = Top("mnuHelp", u"ヘルプ(&H)", 5);
    Add(Help, {"actHelp", ""});
    QMenu* HomePage = Help->addMenu(u"ホームページを開く"_qs);
    HomePage->setObjectName(u"mnuHelpHomePage"_qs);
    // Filled by the start-up menus, which are not built yet.
    HomePage->setEnabled(false);
    Add(Help, {"", "actHelpSupport"});

    QAction* NewFeatures = Bar->addAction(u"新機能(&N)"_qs);
    NewFeatures->setObjectName(u"mnuNewFeatures"_qs);
    NewFeatures->setProperty("groupIndex", 5);
    connect(NewFeatures, &QAction::triggered, this, [] { ApplicationHelpContext(50); });
    QAction* Tips = Bar->addAction(u"活用のヒント(&I)"_qs);
    Tips->setObjectName(u"mnuKxInfo"_qs);
    Tips->setProperty("groupIndex", 5);
    // The tips come with the start-up checks, which are not built yet.
    Tips->setEnabled(false);

    // Taken after the last top item is added. MergeMenus rebuilds the bar from this list, so an
    // item added to the bar later would vanish at the next rebuild.
    FMainMenuItems = Bar->actions();
    // Without an active window the signal passes null, and the merge then brings back the main
    // window's own items.
    connect(FMdiArea, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* Sub) { MergeMenus(Sub ? Sub->widget() : nullptr); });
}

// Starts from the main window's items each time, so nothing of the previous child remains. Each
// menu of the child replaces the main items of its group: one of group 4 removes both Admin and
// Tool and stands between View and Window.
void TfrmMain::MergeMenus(QWidget* Child) {
    QList<QAction*> Items = FMainMenuItems;
    // A missing property reads as 0, so a child menu without a group number would take the place
    // of the File menu.
    auto Group = [](const QAction* A) { return A->property("groupIndex").toInt(); };
    if (const auto* Merged = dynamic_cast<const TkxMergedMenus*>(Child)) {
        for (QMenu* M : Merged->MergedMenus()) {
            QAction* A = M->menuAction();
            const int G = Group(A);
            // Only the main window's items are removed, so two child menus of the same group both
            // stay.
            Items.removeIf([&](QAction* I) { return Group(I) == G && FMainMenuItems.contains(I); });
            // The place is before the first item of a higher group, or the end if there is none.
            // Child menus of one group therefore keep the order in which the child lists them.
            auto At = std::find_if(Items.begin(), Items.end(), [&](QAction* I) { return Group(I) > G; });
            Items.insert(At, A);
        }
    }
    QMenuBar* Bar = menuBar();
    // An unchanged row is left alone, which spares the bar a rebuild when the user moves between
    // children with the same menus.
    if (Bar->actions() == Items) return;
    // removeAction only takes the item off the bar and does not delete it, so the menus can be
    // added again.
    for (QAction* A : Bar->actions()) Bar->removeAction(A);
    Bar->addActions(Items);
}

void TfrmMain::CreateToolBars() {
    // In the list of names an empty string is a separator and "cmbDBName" puts in the connection
    // combo; other names are looked up among the actions.
    auto Bar = [&](const char* Name, const char16_t* Title, std::initializer_list<const char*> Actions) {
        auto* T = new QToolBar(Text(Title), this);
        T->setObjectName(QString::fromLatin1(Name));
        T->setMovable(true);
        T->setFloatable(true);
        T->setIconSize(QSize(16, 16));
        for (const char* A : Actions) {
            if (!*A)
                T->addSeparator();
            else if (qstrcmp(A, "cmbDBName") == 0)
                T->addWidget(FDBName);
            else
                T->addAction(Action(QString::fromLatin1(A)));
        }
        return T;
    };
    FDBName->setFixedWidth(340);
    FDBName->setToolTip(u"現行データベース"_qs);
    // The positions in this list matter: ResetToolBars arranges the bars by index, and the code
    // below takes the last one for the new-object buttons.
    FToolBars = {
        Bar("pnlDB", u"データベース",
            {"actDBLogon", "actDBLogoff", "cmbDBName", "actDBCommit", "actDBRollback"}),
        Bar("pnlEdit", u"編集", {"actEditUndo", "", "actEditCut", "actEditCopy", "actEditPaste"}),
        Bar("pnlTool", u"ツール", {"actViewSQL", "actViewScript", "actViewField"}),
        Bar("pnlAdmin", u"管理",
            {"actAdminUser", "actAdminStorage", "actAdminSession", "actAdminLock", "actAdminDatabase",
             "actAdminPerform", "actAdminDBLink", "actAdminEventList"}),
        Bar("pnlTool2", u"ツール",
            {"actViewComp", "actToolIndexAdviser", "actViewSQLCatch", "actViewSQLCRUD"}),
        Bar("pnlNewObj", u"新規オブジェクト", {}),
    };
    QToolBar* NewObj = FToolBars.last();
    const TImageList* Images = imgMain();
    for (const TNewButton& B : NewButtons) {
        // These buttons are kept in FNewButtons and not in FActions, so Action does not find them
        // and UpdateCommands handles them through ShowNewObjectButtons.
        auto* A = new QAction(Text(B.Hint), this);
        A->setObjectName(QString::fromLatin1(B.Name));
        A->setToolTip(Text(B.Hint));
        if (Images) A->setIcon(Images->Icon(B.Image));
        A->setProperty("imageIndex", B.Image);
        // The current connection window opens the empty definition window; errors are dropped.
        connect(A, &QAction::triggered, this, [this, A] {
            try {
                if (auto* W = dynamic_cast<TfrmObject*>(CurrentForm())) W->actNewExecute(A);
            } catch (...) {
            }
        });
        NewObj->addAction(A);
        FNewButtons.insert(A->objectName(), A);
    }
    // Docks the bars for the first time; until here they are only children of the window, outside
    // its tool-bar area.
    ResetToolBars();
}

void TfrmMain::ResetToolBars() {
    // All bars leave the layout before the first one returns, so their earlier places have no
    // influence on the new rows.
    for (QToolBar* T : std::as_const(FToolBars)) {
        removeToolBar(T);
        removeToolBarBreak(T);
    }
    // The numbers index FToolBars: pnlDB and pnlEdit in the first row, pnlTool, pnlAdmin and
    // pnlTool2 in the second, pnlNewObj alone in the third.
    const QList<QList<int>> Rows = {{0, 1}, {2, 3, 4}, {5}};
    for (int R = 0; R < Rows.size(); ++R) {
        if (R > 0) addToolBarBreak(Qt::TopToolBarArea);
        for (int I : Rows[R]) {
            addToolBar(Qt::TopToolBarArea, FToolBars[I]);
            // removeToolBar hides a bar, so it has to be shown again. This also brings back bars
            // the user had switched off.
            FToolBars[I]->show();
        }
    }
    ShowNewObjectButtons();
}

void TfrmMain::ShowNewObjectButtons() {
    // Without a connection all but the EDB-only buttons; with one, by its version and flavour.
    TfrmObjectIntf* Current = CurrentForm();
    const bool Edb = Current && Current->g_bPostgresPlus();
    // The high number lets the buttons pass a minimum version while no connection is there.
    const int Ver = Current ? Current->DBVer() : 999999;
    // Decides only whether a button is seen; the loop below decides whether it can be used, so a
    // button may be visible and disabled. A kind without a button is skipped.
    for (const TServerCommand& K : NewObjectKindsOfServer(Ver, Edb))
        if (QAction* A = FNewButtons.value(u"btnNew"_qs + K.Name)) A->setVisible(K.On);
    // With a connection, each button whose definition window is there.
    for (QAction* A : std::as_const(FNewButtons)) {
        const int Kind = A->property("imageIndex").toInt();
        // Kind 55, the new-type button, also needs a server version of at least 80000.
        A->setEnabled(Current && (Kind != 55 || Ver >= 80000) &&
                      HasDefinitionWindow(DefinitionClassOfKind(Kind)));
    }
}

// Sets the state of the commands anew from the connection list and the current connection. It has
// to run after each change of either, which cmbDBNameChange does.
void TfrmMain::UpdateCommands() {
    const bool Connections = FDBName->count() > 0;
    TfrmObjectIntf* Current = CurrentForm();
    auto SetAction = [this](const QString& N, bool On) {
        QAction* A = Action(N);
        if (!A) return;
        const QString Class = WindowClassOfAction(N);
        // Both conditions have to hold: the command is wanted now, and if it opens a window, an
        // opener for that class is registered. A command without a window class depends on the
        // first alone.
        A->setEnabled(On && (Class.isEmpty() || HasWindowOpener(Class)));
    };
    auto Set = [&SetAction](const char* Name, bool On) { SetAction(QString::fromLatin1(Name), On); };
    for (const char* N : {"actDBCommit", "actDBRollback", "actDBLogoff"}) Set(N, Connections);
    for (const char* N : {"actViewSQL", "actViewScript", "actViewTemplate", "actViewComp", "actViewField",
                          "actViewSQLCatch", "actViewSQLCRUD", "actToolIndexAdviser"})
        Set(N, Connections);
    // These need a current connection and not just an entry in the list, as they work on the
    // selected one.
    for (const char* N :
         {"actAdminUser", "actAdminStorage", "actAdminSession", "actAdminLock", "actAdminDatabase",
          "actAdminPerform", "actAdminExport", "actAdminImport", "actAdminLoad"})
        Set(N, Current);
    const int Ver = Current ? Current->DBVer() : 0;
    // Runs after the group above, so for a name found in both, the result by version and flavour
    // stands.
    for (const TServerCommand& C : AdminCommandsOfServer(Ver, Current && Current->g_bPostgresPlus()))
        SetAction(C.Name, Current && C.On);
    // Wanted with or without a connection, but SetAction still leaves them disabled while no
    // opener for their window is registered.
    for (const char* N : {"actToolCommandSetup", "actToolReportSetup", "actToolOption", "actToolEditorOption",
                          "actToolScriptOption", "actHelpSupport"})
        Set(N, true);
    Set("actDBLogon", true);
    // The home-page commands come with the start-up menus.
    Set("actHelpHomePageTop", false);
    Set("actHelpHomePageFAQ", false);
    ShowNewObjectButtons();
}

void TfrmMain::EndTransaction(bool Commit) {
    auto* Current = dynamic_cast<TfrmObject*>(CurrentForm());
    if (!Current) return;
    try {
        // A COMMIT that the server turned into a rollback raises. With commit-on-every-edit off
        // the statement runner begins the next transaction itself, failed or not.
        Current->ExecuteSQL(Commit ? u"COMMIT"_qs : u"ROLLBACK"_qs);
        const auto& P = Current->dbsMain().Params();
        // Reached only when the statement did not raise, so the status bar does not report a
        // transaction end that failed.
        SetStatusText(u"現行データベース [ "_qs + P.Value(u"User_Name"_qs) + u" @ "_qs + P.Value(u"Database"_qs) +
                      (Commit ? u" ] のトランザクションを COMMIT しました。"_qs
                              : u" ] のトランザクションを ROLLBACK しました。"_qs));
    } catch (const EAbort&) {
    } catch (const std::exception&) {
        // EAbort is caught by the handler before this one and ends the command without a message;
        // other standard exceptions are shown.
        ShowException(std::current_exception());
    }
}

// Without a user name the other values are not passed on: "/D=sales" alone opens an empty dialog.
void TfrmMain::Logon(const TkxCommandLineLogon& Values) {
    // With a user name the logon runs at once; the dialog opens when it fails.
    const bool AutoPass = !Values.UserID.isEmpty();
    try {
        if (AutoPass)
            TfrmLogon::ShowWindow(Values.Host, Values.Port, Values.DBName, Values.Schema, Values.UserID,
                                  Values.Password, true);
        else
            TfrmLogon::ShowWindow({}, {}, {}, {}, {}, {}, false);
    } catch (const EAbort&) {
    } catch (const std::exception&) {
        ShowException(std::current_exception());
    }
}

// The saved layout comes first, so the window already has its place and bars when the logon
// starts.
void TfrmMain::FirstShow() {
    LoadMainLayout();
    QStringList Arguments = QCoreApplication::arguments();
    // The first argument is the program name, which ParseCommandLine does not expect.
    if (!Arguments.isEmpty()) Arguments.removeFirst();
    // Pending events are handled here so that the main window is painted before the logon takes
    // over.
    QCoreApplication::processEvents();
    Logon(ParseCommandLine(Arguments));
}

// Closes the current connection's window through its MDI frame, so the window gets its normal
// close event and can refuse. This also works while another child is active.
void TfrmMain::Logoff() {
    TfrmObjectIntf* Current = CurrentForm();
    if (!Current) return;
    try {
        for (QMdiSubWindow* Sub : FMdiArea->subWindowList())
            if (Sub->widget() == Current->Form()) {
                FMdiArea->setActiveSubWindow(Sub);
                Sub->close();
                // The connection window may no longer exist after the close, so the loop ends here
                // and does not use Current again.
                break;
            }
    } catch (...) {
    }
}

// Horizontal puts the windows in rows of full width, one above the other; otherwise they stand in
// columns of full height. Hidden and minimised windows take no share of the space.
void TfrmMain::TileChildren(bool Horizontal) {
    QList<QMdiSubWindow*> Subs;
    for (QMdiSubWindow* Sub : FMdiArea->subWindowList(QMdiArea::CreationOrder))
        if (Sub->isVisible() && !Sub->isMinimized()) Subs << Sub;
    if (Subs.isEmpty()) return;
    const QRect Area = FMdiArea->viewport()->rect();
    const int N = int(Subs.size());
    for (int I = 0; I < N; ++I) {
        // A maximised window has to return to its normal state before it can take a new geometry.
        Subs[I]->showNormal();
        if (Horizontal) {
            // Each edge is computed from the whole height, so rounding leaves no gap. With a
            // height of 1000 and 3 windows the tops are 0, 333 and 666, and the last window is 334
            // high.
            const int Top = Area.height() * I / N, Bottom = Area.height() * (I + 1) / N;
            Subs[I]->setGeometry(0, Top, Area.width(), Bottom - Top);
        } else {
            const int Left = Area.width() * I / N, Right = Area.width() * (I + 1) / N;
            Subs[I]->setGeometry(Left, 0, Right - Left, Area.height());
        }
    }
}

void TfrmMain::ApplyEditorPropToAll() {
    for (QWidget* Child : MDIChildren())
        for (TkxMemo* Memo : Child->findChildren<TkxMemo*>()) {
            // findChildren searches all levels, so editors deep inside a child are reached. The
            // repaint follows the settings so that it shows them.
            ApplyEditorSettings(Memo);
            Memo->update();
        }
}

void TfrmMain::SetShortCut() {
    for (QWidget* Child : MDIChildren())
        if (auto* W = qobject_cast<TfrmObject*>(Child)) W->SetShortCut();
}

void TfrmMain::RunOptions() {
    // Read before the dialog opens, since the dialog can change GlobalOption and the old value is
    // needed for the comparison.
    const bool Before = GlobalOption.UpdateToCommit;
    OpenRegisteredWindow(u"TfrmOption"_qs, {});
    // Applied again whatever the dialog returned, so changed date and time formats take effect
    // without a restart.
    SetProgramDateTimeFormats(GlobalOption.DateFormat, GlobalOption.TimeFormat);
    if (GlobalOption.UpdateToCommit == Before) return;
    // Every connection follows the new setting; a failure is shown and the others still switch.
    for (int I = 0; I < FDBName->count(); ++I) {
        TfrmObjectIntf* W = ConnectionWindowOfItem(FDBName, I);
        if (!W) continue;
        // The try block is inside the loop, so an error on one connection does not keep the rest
        // from switching.
        try {
            // When the setting goes on, COMMIT ends the transaction left open until now; when it
            // goes off, BEGIN opens one for the edits to come.
            W->ExecuteSQL(GlobalOption.UpdateToCommit ? u"COMMIT"_qs : u"BEGIN"_qs);
        } catch (const std::exception&) {
            ShowException(std::current_exception());
        }
    }
}
