// The main window's menus, actions and tool bars, the enabling of the commands by connection,
// and the commands it runs itself (commit, rollback, logoff, tiling, reload, options).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>

#include "controls/kxforms.h"
#include "controls/kxmemo.h"
#include "controls/kxstsbar.h"
#include "core/kxmainintf.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_editor.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "main/fmain.h"
#include "main/fmain_windows.h"
#include "main/fobject.h"
#include "dbcapture.h"
#include "pgfixture.h"
#include "platform/db/fdlex.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"
#include "sqlfixture.h"
#include "testenv.h"

namespace {

// Drives TfrmMain through its actions, menus and tool bars and checks what they change, first
// without a database and then on a sandbox server. The windows a command would open are replaced
// by functions given to RegisterWindowOpener under these class names, and a command whose class
// has no opener stays disabled. Openers, core services and GlobalOption are shared by the process.
// The fixtures therefore start the services before the main window is built, and afterwards remove
// the openers and destroy the window before the services end.
const QStringList AllWindowClasses = {
    u"TfrmSQL"_qs,      u"TfrmExecScript"_qs, u"TfrmField"_qs,      u"TfrmTemplate"_qs,
    u"TfrmComp"_qs,     u"TfrmSQLCatch"_qs,   u"TfrmSQLCRUD"_qs,    u"TfrmIndexAdviser"_qs,
    u"TfrmUserList"_qs, u"TfrmStorage"_qs,    u"TfrmSession"_qs,    u"TfrmLock"_qs,
    u"TfrmDB"_qs,       u"TfrmPerform"_qs,    u"TfrmDBLinkList"_qs, u"TfrmEventList"_qs,
    u"TfrmExp"_qs,      u"TfrmImp"_qs,        u"TfrmLoader"_qs};

class MainCommands : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeCoreServices();
        Main = std::make_unique<TfrmMain>();
    }
    // The openers outlive the window, and some refer to local variables of the finished test, so
    // they are emptied first. Closed windows wait for a deferred delete, which is delivered here
    // by hand so that they are gone before the main window and the services.
    void TearDown() override {
        for (const QString& C : AllWindowClasses) RegisterWindowOpener(C, {});
        RegisterWindowOpener(u"TfrmOption"_qs, {});
        Main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main.reset();
        FinalizeCoreServices();
    }
    // Name must be an existing action, as the result is used without a null check.
    bool On(const char* Name) { return Main->Action(QString::fromLatin1(Name))->isEnabled(); }

    std::unique_ptr<TfrmMain> Main;
};

TEST_F(MainCommands, MenusActionsAndKeys) {
    QStringList Top;
    for (QAction* A : Main->menuBar()->actions()) Top << A->text();
    EXPECT_EQ(Top, (QStringList{u"ファイル(&F)"_qs, u"編集(&E)"_qs, u"表示(&V)"_qs, u"管理(&A)"_qs,
                                u"ツール(&T)"_qs, u"ウィンドウ(&W)"_qs, u"ヘルプ(&H)"_qs, u"新機能(&N)"_qs,
                                u"活用のヒント(&I)"_qs}));
    // The editors' context menu has the Edit menu's items in its order, then two view commands.
    QStringList EditItems, PopItems;
    for (QAction* A : Main->findChild<QMenu*>(u"mnuEdit"_qs)->actions()) EditItems << A->objectName();
    for (QAction* A : Main->popEditor()->actions()) PopItems << A->objectName();
    EXPECT_EQ(PopItems, EditItems + QStringList({u"actViewField"_qs, u"actViewTemplate"_qs}));
    QAction* Sql = Main->Action(u"actViewSQL"_qs);
    ASSERT_TRUE(Sql);
    EXPECT_EQ(Sql->text(), u"SQL実行(&S)"_qs);
    EXPECT_EQ(Sql->toolTip(), u"SQL実行"_qs);
    EXPECT_EQ(Sql->statusTip(), u"SQL実行画面を開きます。"_qs);
    EXPECT_EQ(Sql->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(Sql->property("imageIndex").toInt(), 10);
    EXPECT_EQ(Main->Action(u"actEditComment"_qs)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    // Each shortcut name of the settings must lead to an existing action.
    for (const QString& Name : ShortCutValueNames())
        EXPECT_TRUE(Main->Action(ShortCutActionName(Name))) << Name.toStdString();
    // Every image a command names is there, also at the buttons' 20 pixels.
    for (QAction* A : Main->findChildren<QAction*>()) {
        // An action without the property counts as -1 and is skipped. Converting the invalid value
        // directly would give 0 and test image 0 instead.
        const int Image = A->property("imageIndex").isValid() ? A->property("imageIndex").toInt() : -1;
        if (Image < 0) continue;
        EXPECT_TRUE(Main->imgMain()->HasImage(Image)) << A->objectName().toStdString();
        EXPECT_TRUE(Main->imgButton()->HasImage(Image)) << A->objectName().toStdString();
    }
    EXPECT_EQ(Main->imgButton()->Width(), 20);
    // The editor commands are there but not yet usable.
    EXPECT_FALSE(On("actEditFind"));

    // Six tool bars in three rows; the EDB-only buttons hidden without a connection.
    QStringList Bars;
    for (QToolBar* T : Main->findChildren<QToolBar*>()) Bars << T->objectName();
    // Sorted because findChildren follows the object tree, not the layout.
    Bars.sort();
    EXPECT_EQ(Bars, (QStringList{u"pnlAdmin"_qs, u"pnlDB"_qs, u"pnlEdit"_qs, u"pnlNewObj"_qs, u"pnlTool"_qs,
                                 u"pnlTool2"_qs}));
    auto* NewObj = Main->findChild<QToolBar*>(u"pnlNewObj"_qs);
    // Counts the actions of the bar that are not hidden, whatever their kind. isVisible of an
    // action does not need the window to be shown.
    int Visible = 0;
    for (QAction* A : NewObj->actions()) Visible += A->isVisible() ? 1 : 0;
    EXPECT_EQ(Visible, 12);
    // True means that the bar starts a new row. The breaks before pnlTool and pnlNewObj make the
    // three rows, and pnlEdit continues one.
    EXPECT_EQ(Main->toolBarBreak(Main->findChild<QToolBar*>(u"pnlTool"_qs)), true);
    EXPECT_EQ(Main->toolBarBreak(Main->findChild<QToolBar*>(u"pnlEdit"_qs)), false);
    EXPECT_EQ(Main->toolBarBreak(NewObj), true);

    // The tool-bar reset asks first and is never checked.
    QAction* Reset = Main->findChild<QAction*>(u"mnuTool6"_qs);
    ASSERT_TRUE(Reset);
    // Hidden first, so the reset has something to bring back.
    Main->findChild<QToolBar*>(u"pnlAdmin"_qs)->hide();
    TkxMsgAnswer Yes;
    Yes.Button = IDYES;
    // While this object lives, message boxes are answered with Yes and recorded in Requests, so no
    // dialog waits for a user.
    TkxMsgAnswerScope Msg(Yes);
    Reset->trigger();
    ASSERT_EQ(Msg.Requests.size(), 1);
    EXPECT_EQ(Msg.Requests[0].Text, u"ツールバーの位置を初期化します。よろしいですか？"_qs);
    // The main window was never shown here, so isVisible would be false for its bars; isVisibleTo
    // asks whether the bar would show along with it.
    EXPECT_TRUE(Main->findChild<QToolBar*>(u"pnlAdmin"_qs)->isVisibleTo(Main.get()));
    EXPECT_FALSE(Reset->isChecked());
}

TEST_F(MainCommands, KeysOfTheSettingsTakeEffectAtTheNextStart) {
    // The close writes the keys in use.
    Main->close();
    // The old window has to be closed and gone before the settings are changed, as its closing
    // would write its own keys over the new ones.
    Main.reset();
    {
        TkxRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey(u"\\Software\\Maravel\\KXP24\\SHORTCUT"_qs, true));
        Reg.WriteString(u"ViewSQL"_qs, u"Ctrl+Q"_qs);
        // The names in the settings do not always match the action: "ObjectOpen" belongs to
        // actOpen, "ViewSQL" to actViewSQL.
        Reg.WriteString(u"ObjectOpen"_qs, u"Ctrl+K"_qs);
    }
    Main = std::make_unique<TfrmMain>();
    EXPECT_EQ(Main->Action(u"actViewSQL"_qs)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(Main->Action(u"actOpen"_qs)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
}

TEST_F(MainCommands, WithoutAConnectionTheConnectionCommandsAreOff) {
    // With an opener for each class, a disabled command can be put down to the missing connection
    // alone.
    for (const QString& C : AllWindowClasses)
        RegisterWindowOpener(C, [](const TkxOpenArgs&) { return true; });
    Main->cmbDBNameChange();
    for (const char* N : {"actDBCommit", "actDBRollback", "actDBLogoff", "actViewSQL", "actViewField",
                          "actAdminUser", "actAdminDBLink", "actAdminEventList", "actAdminExport"})
        EXPECT_FALSE(On(N)) << N;
    EXPECT_TRUE(On("actFileExit"));
    EXPECT_TRUE(On("actWindowCascade"));
    // A started command does nothing without a connection.
    int Opened = 0;
    RegisterWindowOpener(u"TfrmUserList"_qs, [&](const TkxOpenArgs&) { return ++Opened > 0; });
    // trigger() does nothing on a disabled action, so it is enabled by hand to reach the command's
    // own check for a connection.
    Main->Action(u"actAdminUser"_qs)->setEnabled(true);
    Main->Action(u"actAdminUser"_qs)->trigger();
    EXPECT_EQ(Opened, 0);
}

// A child that counts its refresh messages.
class TCounting : public QWidget {
public:
    int Refreshes = 0;
    // The refresh message is consumed here; other events go on to QWidget.
    bool event(QEvent* E) override {
        if (TkxMessageEvent::As(E, WM_REFRESHLIST)) {
            ++Refreshes;
            return true;
        }
        return QWidget::event(E);
    }
};

TEST_F(MainCommands, TilingReloadAndKeyCarriers) {
    Main->resize(900, 700);
    Main->show();
    QList<TCounting*> Children;
    for (int I = 0; I < 4; ++I) {
        auto* C = new TCounting;
        Children << C;
        // addSubWindow wraps the widget in a QMdiSubWindow, so parentWidget() is the frame that is
        // moved, minimized and activated below.
        Main->mdiArea()->addSubWindow(C)->show();
    }
    // A minimized child must stay so and take no part in the tiling, which leaves three windows to
    // share the area.
    qobject_cast<QMdiSubWindow*>(Children[3]->parentWidget())->showMinimized();
    Main->Action(u"actWindowTileH"_qs)->trigger();
    const int Width = Main->mdiArea()->viewport()->width();
    // Starts at -1 so that a first window at the top edge, 0, passes. QRect::bottom() is the last
    // row inside, so with a height of 200 the first window ends at 199 and the next may start at
    // 200.
    int LastBottom = -1;
    for (int I = 0; I < 3; ++I) {
        const QRect G = Children[I]->parentWidget()->geometry();
        EXPECT_EQ(G.width(), Width);
        EXPECT_GE(G.top(), LastBottom);
        LastBottom = G.bottom();
    }
    EXPECT_TRUE(Children[3]->parentWidget()->isMinimized());

    // The reload goes to the active child, so the other three counters have to stay at 0.
    Main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Children[1]->parentWidget()));
    Main->findChild<QAction*>(u"mnuReload"_qs)->trigger();
    EXPECT_EQ(Children[1]->Refreshes, 1);
    EXPECT_EQ(Children[0]->Refreshes + Children[2]->Refreshes + Children[3]->Refreshes, 0);

    // Delete belongs to the focused line edit, not to the object-list key carrier.
    auto* Edit = new QLineEdit(u"abc"_qs, Children[1]);
    // The line edit can take the focus only in an active window.
    QApplication::setActiveWindow(Main.get());
    Edit->setFocus();
    Edit->setCursorPosition(0);
    // With the cursor at 0 the key removes the "a". Had an action's shortcut taken the key, the
    // text would still be "abc".
    QTest::keyClick(Edit, Qt::Key_Delete);
    EXPECT_EQ(Edit->text(), u"bc"_qs);
}

TEST_F(MainCommands, EditorOptionsReachEveryEditorOfEveryChild) {
    auto* Child = new QWidget;
    auto* Frame = new QWidget(Child);
    // Two levels below the child window, so the options must be passed down through the whole
    // widget tree and not just to direct children.
    auto* Memo = new TkxMemo(Frame, nullptr);
    Main->mdiArea()->addSubWindow(Child)->show();
    bool Accept = false;
    // Stands in for the dialog: it changes the font size in both runs and reports through Accept
    // whether it was confirmed. The editors may follow only the confirmed run, although the option
    // itself has already changed in the first.
    RegisterWindowOpener(u"TfrmEditorOption"_qs, [&](const TkxOpenArgs&) {
        Main->prpEditor().Font.Size = 21;
        return Accept;
    });
    Main->cmbDBNameChange();
    Main->Action(u"actToolEditorOption"_qs)->trigger();
    EXPECT_NE(Memo->font().pointSize(), 21) << "a cancelled dialog changes no editor";
    Accept = true;
    Main->Action(u"actToolEditorOption"_qs)->trigger();
    EXPECT_EQ(Memo->font().pointSize(), 21);
    // This class is not in AllWindowClasses, so TearDown would leave it registered with references
    // to local variables of this test.
    RegisterWindowOpener(u"TfrmEditorOption"_qs, {});
}

// A child with a menu of group 2 for the main menu bar.
class TMenuChild : public QWidget, public TkxMergedMenus {
public:
    TMenuChild() : Menu(new QMenu(u"オブジェクトリスト(&O)"_qs, this)) {
        // The group number decides the place in the bar: with 2 the menu comes between the Edit
        // and the View menu.
        Menu->menuAction()->setProperty("groupIndex", 2);
    }
    QList<QMenu*> MergedMenus() const override { return {Menu}; }
    QMenu* Menu;
};

TEST_F(MainCommands, AnActiveChildsMenusJoinTheBarAndTheWindowMenuListsTheChildren) {
    Main->show();
    // Reads the first four titles of the bar, enough to see whether the child's menu stands in
    // third place.
    auto TopTexts = [this] {
        QStringList T;
        for (QAction* A : Main->menuBar()->actions()) T << A->text();
        return T.mid(0, 4);
    };
    auto* Plain = new QWidget;
    Plain->setWindowTitle(u"plain"_qs);
    QMdiSubWindow* PlainSub = Main->mdiArea()->addSubWindow(Plain);
    PlainSub->show();
    auto* Child = new TMenuChild;
    Child->setWindowTitle(u"list"_qs);
    // A QPointer, because closing the window below deletes it.
    QPointer<QMdiSubWindow> Sub = Main->mdiArea()->addSubWindow(Child);
    Sub->show();
    Main->mdiArea()->setActiveSubWindow(Sub);
    EXPECT_EQ(TopTexts(), (QStringList{u"ファイル(&F)"_qs, u"編集(&E)"_qs, u"オブジェクトリスト(&O)"_qs,
                                       u"表示(&V)"_qs}));

    auto* Window = Main->findChild<QMenu*>(u"mnuWindow"_qs);
    ASSERT_TRUE(Window);
    // The list of children is brought up to date when the menu is about to show; the signal is
    // sent by hand instead of opening the menu.
    emit Window->aboutToShow();
    QStringList Listed;
    QAction* Checked = nullptr;
    // The childWindow property marks the entries that belong to children. The fixed commands do
    // not have it, and a separator that does is left out.
    for (QAction* A : Window->actions())
        if (A->property("childWindow").isValid() && !A->isSeparator()) {
            Listed << A->text();
            if (A->isChecked()) Checked = A;
        }
    EXPECT_EQ(Listed, (QStringList{u"&1 plain"_qs, u"&2 list"_qs}));
    ASSERT_TRUE(Checked);
    EXPECT_EQ(Checked->text(), u"&2 list"_qs);
    // The entry before the checked one is "&1 plain". Choosing it activates that child, and the
    // merged menu leaves the bar together with the child it belongs to.
    Window->actions()[Window->actions().indexOf(Checked) - 1]->trigger();
    EXPECT_EQ(Main->mdiArea()->activeSubWindow(), PlainSub);
    EXPECT_EQ(TopTexts()[2], u"表示(&V)"_qs);

    Main->mdiArea()->setActiveSubWindow(Sub);
    Sub->close();
    // Delivers the deferred delete at once, so the bar is checked after the child has really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(TopTexts().contains(u"オブジェクトリスト(&O)"_qs));
}

// ---- on the sandbox

class MainCommandsServer : public kxtest::PgDatabaseTest {
protected:
    // Without a server this ends before the window is made, and TearDown still runs; that is why
    // it tests Main.
    void SetUp() override {
        KX_REQUIRE_SERVER();
        PgDatabaseTest::SetUp();
        InitializeCoreServices();
        Conn().ExecSQL(u"CREATE TABLE kx_t (a int)"_qs);
        Main = std::make_unique<TfrmMain>();
        // Set after the window is built, so a value loaded with the options does not decide the
        // test.
        GlobalOption.UpdateToCommit = true;
    }
    void TearDown() override {
        // The forced version would otherwise carry over to the logons of later tests.
        qunsetenv("KXP_FORCE_SERVER_VERSION");
        for (const QString& C : AllWindowClasses) RegisterWindowOpener(C, {});
        RegisterWindowOpener(u"TfrmOption"_qs, {});
        if (Main) Main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main.reset();
        FinalizeCoreServices();
        PgDatabaseTest::TearDown();
    }
    // Opens a connection window on the test database. It belongs to the main window, so a test
    // closes it through its MDI frame and does not delete it.
    TfrmObject* Logon() {
        const kxtest::PgServer& S = kxtest::Server();
        return new TfrmObject(Main.get(), S.host, S.port, Database().Name(), u"public"_qs, S.user, S.password,
                              0);
    }
    // Reads over the fixture's own connection, which sees the work of a connection window only
    // once that is committed.
    QString Scalar(const QString& Sql) {
        TFDQuery Q(&Conn());
        Q.Open(Sql);
        return Q.Fields(0).AsString();
    }
    bool On(const char* Name) { return Main->Action(QString::fromLatin1(Name))->isEnabled(); }

    std::unique_ptr<TfrmMain> Main;
};

TEST_F(MainCommandsServer, EnablingByVersionAndFlavour) {
    // The EDB catalogs the connection window reads, imitated.
    {
        // The database setting and the grants need rights that the test role may lack. PostgreSQL
        // applies a search_path set on the database to new sessions, so this must come before the
        // logons below.
        auto Super = Database().ConnectSuperuser();
        kxtest::RunSqlFile(*Super, KX_FIXTURE("edb_imitation.sql"));
        Super->ExecSQL(
            u"ALTER DATABASE \"%1\" SET search_path = edbsim, pg_catalog"_qs.arg(Database().Name()));
        const QString Role = u"\""_qs + kxtest::Server().user + u"\""_qs;
        // Reading a table takes USAGE on its schema as well as SELECT on the table.
        Super->ExecSQL(u"GRANT USAGE ON SCHEMA edbsim TO "_qs + Role);
        Super->ExecSQL(u"GRANT SELECT ON ALL TABLES IN SCHEMA edbsim TO "_qs + Role);
    }
    // TfrmLock is left out on purpose, to show that a command without an opener stays off even
    // with a connection.
    for (const QString& C : AllWindowClasses)
        if (C != u"TfrmLock"_qs) RegisterWindowOpener(C, [](const TkxOpenArgs&) { return true; });
    struct Case {
        const char* Version;
        bool DBLink, EventList;
    };
    // Plain PostgreSQL has neither command, the 10.5 server has the database links but not the
    // events, and 11.2 has both.
    for (const Case& C : {Case{"PostgreSQL 15.0 on x86_64-pc-linux-gnu, compiled", false, false},
                          Case{"PostgreSQL 10.5 (EnterpriseDB Advanced Server 10.5) on x", true, false},
                          Case{"PostgreSQL 11.2 (EnterpriseDB Advanced Server 11.2) on x", true, true}}) {
        SCOPED_TRACE(C.Version);
        // Must be set before the logon, so that the new connection window works with the forced
        // version.
        qputenv("KXP_FORCE_SERVER_VERSION", C.Version);
        TfrmObject* W = Logon();
        EXPECT_TRUE(On("actDBCommit"));
        EXPECT_TRUE(On("actViewSQL"));
        EXPECT_TRUE(On("actAdminUser"));
        EXPECT_FALSE(On("actAdminLock"));  // not registered
        EXPECT_EQ(On("actAdminDBLink"), C.DBLink);
        // The new-object buttons of the flavour: packages and synonyms on EDB only.
        EXPECT_EQ(Main->findChild<QAction*>(u"btnNewPack"_qs)->isVisible(), C.DBLink);
        EXPECT_EQ(On("actAdminEventList"), C.EventList);
        // Closed and deleted in each round, so the next version starts with no connection and the
        // check after the loop finds none.
        qobject_cast<QMdiSubWindow*>(W->parentWidget())->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(On("actDBCommit"));
}

TEST_F(MainCommandsServer, CommitAndRollbackWithAndWithoutCommitOnEveryEdit) {
    TfrmObject* W = Logon();
    const kxtest::PgServer& S = kxtest::Server();
    Main->Action(u"actDBCommit"_qs)->trigger();
    // With UpdateToCommit on, no transaction is left open after the command.
    EXPECT_FALSE(W->dbsMain().InTransaction());
    EXPECT_EQ(Main->stsMain->PanelText(2), u"現行データベース [ "_qs + S.user + u" @ "_qs +
                                               Database().Name() +
                                               u" ] のトランザクションを COMMIT しました。"_qs);
    qobject_cast<QMdiSubWindow*>(W->parentWidget())->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Changed between two logons: the first window is gone, and the second opens its transaction
    // while logging on.
    GlobalOption.UpdateToCommit = false;
    W = Logon();
    EXPECT_TRUE(W->dbsMain().InTransaction());
    W->ExecuteSQL(u"INSERT INTO kx_t VALUES (1)"_qs);
    // The statements that shape the transaction: one BEGIN after each COMMIT or ROLLBACK.
    kxtest::TStatementCapture Capture;
    // Keeps the statements that control the transaction and empties the capture, so a call reports
    // what was sent since the one before.
    auto Sent = [&Capture] {
        QStringList Control;
        for (const QString& T : Capture.Texts())
            if (fdlex::TransactionRuleOf(T) == fdlex::TTransactionRule::Control) Control << T;
        Capture.Clear();
        return Control;
    };
    Main->Action(u"actDBCommit"_qs)->trigger();
    EXPECT_EQ(Sent(), (QStringList{u"COMMIT"_qs, u"BEGIN"_qs}));
    EXPECT_TRUE(W->dbsMain().InTransaction());
    // Counted over another connection, which shows that the row was really committed.
    EXPECT_EQ(Scalar(u"SELECT count(*) FROM kx_t"_qs), u"1"_qs);
    Capture.Clear();  // the check's own statements
    Main->Action(u"actDBRollback"_qs)->trigger();
    EXPECT_EQ(Sent(), (QStringList{u"ROLLBACK"_qs, u"BEGIN"_qs}));
    EXPECT_TRUE(W->dbsMain().InTransaction());
    EXPECT_TRUE(Main->stsMain->PanelText(2).endsWith(u" ] のトランザクションを ROLLBACK しました。"_qs));

    // A COMMIT in an aborted transaction is a failure: shown, no status text, a new transaction.
    kxtest::FailTransaction(W->dbsMain());
    ASSERT_TRUE(W->dbsMain().InFailedTransaction());
    // A known text, so a status message written in spite of the failure would be noticed.
    Main->SetStatusText(u"before"_qs);
    QStringList Shown;
    // Collects the error instead of showing it. The function refers to Shown, so it is removed
    // again right after the command.
    SetShowExceptionRoutine([&](std::exception_ptr E) { Shown << ExceptionText(E); });
    Capture.Clear();
    Main->Action(u"actDBCommit"_qs)->trigger();
    SetShowExceptionRoutine({});
    EXPECT_EQ(Shown.size(), 1);
    // PostgreSQL ends an aborted transaction on COMMIT by rolling it back, so a BEGIN must follow
    // here as well.
    EXPECT_EQ(Sent(), (QStringList{u"COMMIT"_qs, u"BEGIN"_qs}));
    EXPECT_EQ(Main->stsMain->PanelText(2), u"before"_qs);
    EXPECT_TRUE(W->dbsMain().InTransaction());
    EXPECT_FALSE(W->dbsMain().InFailedTransaction());
}

TEST_F(MainCommandsServer, OptionsDialogSwitchesEveryConnection) {
    bool Flip = true;
    int Opened = 0;
    // Stands in for the options dialog: it is confirmed in every run and flips the option while
    // Flip is set.
    RegisterWindowOpener(u"TfrmOption"_qs, [&](const TkxOpenArgs&) {
        ++Opened;
        if (Flip) GlobalOption.UpdateToCommit = !GlobalOption.UpdateToCommit;
        return true;
    });
    TfrmObject* A = Logon();
    TfrmObject* B = Logon();
    Main->Action(u"actToolOption"_qs)->trigger();  // on -> off
    EXPECT_TRUE(A->dbsMain().InTransaction());
    EXPECT_TRUE(B->dbsMain().InTransaction());
    A->ExecuteSQL(u"INSERT INTO kx_t VALUES (1)"_qs);
    B->ExecuteSQL(u"INSERT INTO kx_t VALUES (2)"_qs);
    Main->Action(u"actToolOption"_qs)->trigger();  // off -> on
    EXPECT_FALSE(A->dbsMain().InTransaction());
    EXPECT_FALSE(B->dbsMain().InTransaction());
    // Switching back to commit on every edit commits the open work of both windows, so both rows
    // are visible from outside.
    EXPECT_EQ(Scalar(u"SELECT count(*) FROM kx_t"_qs), u"2"_qs);
    // A confirmed dialog that changes nothing must leave the connections as they are.
    Flip = false;
    Main->Action(u"actToolOption"_qs)->trigger();  // unchanged
    EXPECT_FALSE(A->dbsMain().InTransaction());
    EXPECT_EQ(Opened, 3);

    // A connection whose backend is gone: its error is shown, the other one still switches.
    Flip = true;
    // Ends the server process of A's session, so that its next statement fails while B's session
    // goes on.
    Conn().ExecSQL(u"SELECT pg_terminate_backend(%1)"_qs.arg(A->SPID));
    QStringList Shown;
    SetShowExceptionRoutine([&](std::exception_ptr E) { Shown << ExceptionText(E); });
    Main->Action(u"actToolOption"_qs)->trigger();  // on -> off
    SetShowExceptionRoutine({});
    EXPECT_EQ(Shown.size(), 1);
    EXPECT_TRUE(B->dbsMain().InTransaction());
}

}  // namespace

namespace {

// The popup menu that a right click at Pos of At opens; closed again at once.
QWidget* PopupOfRightClick(QWidget* At, QPoint Pos) {
    QWidget* Seen = nullptr;  // only compared: Qt's own menu is deleted once closed
    // A menu may run its own event loop inside the click, and then nothing after the click would
    // run until it closes. The timer fires in that loop too, notes the popup and closes it.
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&Seen] {
        if (QWidget* P = QApplication::activePopupWidget()) {
            Seen = P;
            P->close();
        }
    });
    Watch.start(5);
    // Sent to the window at the mapped position, not to At itself, so Qt finds the widget under
    // the point as for a real click.
    QTest::mouseClick(At->window()->windowHandle(), Qt::RightButton, {}, At->mapTo(At->window(), Pos));
    // A popup may also open after the click has returned, so events are processed for up to 300 ms
    // more. Without a popup in that time the result is null.
    QElapsedTimer Clock;
    Clock.start();
    while (!Seen && Clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Seen;
}

TEST_F(MainCommands, ARightClickOnTheToolBarAreaOpensTheToolBarMenu) {
    Main->resize(1000, 700);
    // The window must be shown before a click, as the click goes to its native window.
    Main->show();
    QApplication::setActiveWindow(Main.get());
    QCoreApplication::processEvents();
    auto* Menu = Main->findChild<QMenu*>(u"mnuToolbar"_qs);
    ASSERT_NE(Menu, nullptr);
    auto* DB = Main->findChild<QToolBar*>(u"pnlDB"_qs);
    auto* NewObj = Main->findChild<QToolBar*>(u"pnlNewObj"_qs);
    // On a bar's empty end, on a bar's button, and on the area right of the last bar of a row.
    EXPECT_EQ(PopupOfRightClick(DB, QPoint(DB->width() - 3, DB->height() / 2)), Menu);
    QWidget* Button = DB->widgetForAction(Main->Action(u"actDBLogon"_qs));
    ASSERT_NE(Button, nullptr);
    EXPECT_EQ(PopupOfRightClick(Button, Button->rect().center()), Menu);
    // Takes the height of the middle of pnlNewObj, the start of a row, and combines it with an x
    // close to the window's right edge.
    const QPoint Right = NewObj->mapTo(Main.get(), QPoint(0, NewObj->height() / 2));
    EXPECT_EQ(PopupOfRightClick(Main.get(), QPoint(Main->width() - 4, Right.y())), Menu);
    // Not on the child area.
    QWidget* Area = Main->mdiArea()->viewport();
    // Null passes too: either no popup opens here or it is a different one.
    EXPECT_NE(PopupOfRightClick(Area, Area->rect().center()), Menu);
}

}  // namespace

namespace {

TEST_F(MainCommandsServer, TheTemplateCommandTakesTheSelectedTextOfTheFocusedEditor) {
    QStringList Texts;
    // Records the text handed to the template window instead of opening one. Being registered
    // before the logon, it also lets the command be enabled.
    RegisterWindowOpener(u"TfrmTemplate"_qs, [&Texts](const TkxOpenArgs& A) {
        Texts << A.Text;
        return true;
    });
    TfrmObject* W = Logon();
    Main->show();
    QApplication::setActiveWindow(Main.get());
    auto* Child = CreateForm<TkxForm>(W);
    auto* Memo = new TkxMemo(Child, Child);
    auto* Edit = new QLineEdit(u"plain text"_qs, Child);
    Child->show();
    Memo->Lines.SetText(u"SELECT \"a\"\"b\", 'x''y'\r\n  FROM t -- 表\r\nWHERE 1 = 1"_qs);
    // Position 7 follows "SELECT ". The 29 characters run to the end of the comment: 14 up to the
    // line break, 2 for CR and LF, and 13 for the indented second line. Quotes, a line break and a
    // Japanese character must all arrive unchanged.
    Memo->SetSelStart(7);
    Memo->SetSelLength(29);
    const QString Selected = Memo->SelText();
    ASSERT_EQ(Selected, u"\"a\"\"b\", 'x''y'\r\n  FROM t -- 表"_qs);
    Memo->setFocus();
    ASSERT_TRUE(On("actViewTemplate"));
    // From the menu and from the editor's popup (the same command).
    Main->Action(u"actViewTemplate"_qs)->trigger();
    // The last item of the popup is actViewTemplate, so a command added after it would break this
    // line.
    Main->popEditor()->actions().last()->trigger();
    // A plain edit box is no SQL editor: an empty text.
    Edit->selectAll();
    Edit->setFocus();
    Main->Action(u"actViewTemplate"_qs)->trigger();
    // Two equal texts from the editor, then an empty one, although the line edit had its whole
    // text selected.
    EXPECT_EQ(Texts, (QStringList{Selected, Selected, QString()}));
    RegisterWindowOpener(u"TfrmTemplate"_qs, {});
}

}  // namespace
