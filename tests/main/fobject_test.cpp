// The connection window against the sandbox: connecting, the statements it sends, what it
// registers and lists, and what its close leaves behind.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTcpServer>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

#include "controls/kxCommonData.h"
#include "controls/kxcomctrls.h"
#include "controls/kxforms.h"
#include "controls/kxstsbar.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "dbcapture.h"
#include "fobject_fixture.h"
#include "main/fmain.h"
#include "main/fmain_windows.h"
#include "main/fobject.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fderror.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "sqlfixture.h"
#include "testenv.h"

namespace {

using kxtest::ConnectionWindow;

// A child window that closes itself when its connection is gone.
class TClosingChild : public TkxForm {
public:
    using TkxForm::TkxForm;
    // The owner test has to come first, because the session id is read through OwnerForm(). A
    // child without an owner, or whose owner's session is no longer registered, closes itself.
    void DBChange(QObject*) override {
        if (!OwnerForm() || !ConnectionManager->HasSession(OwnerForm()->MYSID())) Close();
    }
};

// Gives the MDI frame around a docked window, or null when W has no parent or a parent of another
// class. Callers use the result without a test, so W must sit in the MDI area.
QMdiSubWindow* SubWindowOf(QWidget* W) {
    return W->parentWidget() ? qobject_cast<QMdiSubWindow*>(W->parentWidget()) : nullptr;
}

// Runs the event loop for about Ms milliseconds instead of sleeping, because timers such as the
// keep-alive one fire only while events are processed.
void Wait(int Ms) {
    QElapsedTimer Clock;
    Clock.start();
    while (Clock.elapsed() < Ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The imitated EDB catalogs, ahead of pg_catalog for every connection of the database.
void ImitateEdb(const kxtest::TPgTempDatabase& Db) {
    auto Super = Db.ConnectSuperuser();
    kxtest::RunSqlFile(*Super, KX_FIXTURE("edb_imitation.sql"));
    // A database-level setting is read when a session starts. Connections already open keep their
    // old search_path, so this has to run before the logon that should see the imitated catalogs.
    Super->ExecSQL(u"ALTER DATABASE \"%1\" SET search_path = edbsim, pg_catalog"_qs.arg(Db.Name()));
    // The superuser creates the schema and its tables, so the test server's ordinary role needs
    // USAGE and SELECT before its windows can read them.
    const QString Role = u"\""_qs + kxtest::Server().user + u"\""_qs;
    Super->ExecSQL(u"GRANT USAGE ON SCHEMA edbsim TO "_qs + Role);
    Super->ExecSQL(u"GRANT SELECT ON ALL TABLES IN SCHEMA edbsim TO "_qs + Role);
}

TEST_F(ConnectionWindow, LogonListsRegistersAndSetsTheLoginSchema) {
    TfrmObject* W = Logon(u"Sales"_qs);
    const kxtest::PgServer& S = kxtest::Server();
    const QString Text = S.user + u" @ "_qs + Database().Name() + u"/"_qs + S.host + u":"_qs + S.port;
    EXPECT_EQ(W->windowTitle(), u"オブジェクトリスト - "_qs + Text);
    EXPECT_EQ(Main->cmbDBName()->currentText(), Text);
    EXPECT_EQ(Main->CurrentForm(), W);
    QTabBar* Bar = Main->pagTaskBar();
    ASSERT_EQ(Bar->count(), 1);
    EXPECT_EQ(Bar->tabText(0), Text.left(10) + u"…"_qs);
    EXPECT_EQ(WindowOfTaskTab(Bar, 0), W);
    EXPECT_EQ(ConnectionManager->GetBackgroundColor(W->MYSID()), TColor(0x00F0CAA6));
    EXPECT_EQ(ConnectionManager->GetSessionID(W->FormID()), W->MYSID());
    EXPECT_EQ(Main->mdiArea()->subWindowList().size(), 1);

    EXPECT_EQ(Scalar(W->dbsMain(), u"SHOW search_path"_qs), u"\"Sales\""_qs);
    EXPECT_GT(W->SPID, 0);
    // The question goes through the test's own connection, so the answer comes from the server's
    // view of the window's backend and not from the window itself.
    EXPECT_EQ(Scalar(Conn(), u"SELECT application_name FROM pg_stat_activity WHERE pid = %1"_qs.arg(W->SPID)),
              u"kxp"_qs);
    // Only the major version is compared, because the two numbers count the minor version
    // differently. For 15.4 they are 150400 and 150004, and both give 15.
    EXPECT_EQ(W->DBVer() / 10000, Scalar(Conn(), u"SHOW server_version_num"_qs).toInt() / 10000);
    EXPECT_FALSE(W->g_bPostgresPlus());
    EXPECT_EQ(W->DBName, Database().Name());
    // No transaction with commit-on-every-edit on.
    EXPECT_FALSE(W->dbsMain().InTransaction());
    EXPECT_EQ(Main->stsMain->PanelText(2), u"0個のオブジェクトがあります。"_qs);
}

TEST_F(ConnectionWindow, SchemaOfAnotherCaseFallsBackToTheServersCurrentSchema) {
    TfrmObject* W = Logon(u"PUBLIC"_qs);
    QStringList Schemas;
    // The second argument decides whether the system group pg_toast is listed. Without it pg_toast
    // is missing, while pg_catalog and the user's schemas stay.
    W->GetSchemaInfo(Schemas, true);
    ASSERT_FALSE(Schemas.isEmpty());
    EXPECT_TRUE(Schemas.contains(u"pg_toast"_qs));
    EXPECT_EQ(W->dbsMain().Params().Value(u"MetaDefSchema"_qs), u"public");
    EXPECT_EQ(Scalar(W->dbsMain(), u"SHOW search_path"_qs), u"public");
    QStringList Plain;
    W->GetSchemaInfo(Plain, false);
    EXPECT_FALSE(Plain.contains(u"pg_toast"_qs));
    EXPECT_TRUE(Plain.contains(u"pg_catalog"_qs));
    EXPECT_TRUE(Plain.contains(u"Sales"_qs));
}

TEST_F(ConnectionWindow, FailuresLeaveNothingBehind) {
    // Counted before both failing logons, so the comparison at the end shows a server session that
    // either of them left open.
    const int Before = Backends();
    try {
        // An empty schema name is refused with an argument exception. The try block is used
        // instead of EXPECT_THROW so that the message can be checked, and ADD_FAILURE reports a
        // logon that wrongly succeeds.
        Logon(QString());
        ADD_FAILURE() << "no exception";
    } catch (const EArgumentException& E) {
        EXPECT_EQ(E.Message(), u"Server name [i_sSchema]"_qs);
    }
    EXPECT_THROW(Logon(u"Sales"_qs, u"wrong"_qs), EFDException);
    EXPECT_EQ(Main->cmbDBName()->count(), 0);
    EXPECT_EQ(Main->pagTaskBar()->count(), 0);
    EXPECT_TRUE(Main->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(Backends(), Before);
}

TEST_F(ConnectionWindow, SilentListenerTimesOutWithTheMessage) {
    QTcpServer Silent;
    // The listener lets the TCP connection come about but nobody answers on it. The logon
    // therefore waits for a reply until its time limit, rather than failing at once with a refused
    // connection.
    ASSERT_TRUE(Silent.listen(QHostAddress::LocalHost));
    // LoginTimeout is a static member, shared by all connection windows. It is shortened to keep
    // the test quick and put back to 15 right after the attempt, or later logons would run with 2.
    TfrmObject::LoginTimeout = 2;
    TkxMsgAnswerScope Msg;
    // The constructor itself connects and throws. C++ then releases the memory of the unfinished
    // object, so there is no pointer to delete.
    EXPECT_THROW(new TfrmObject(Main.get(), u"127.0.0.1"_qs, QString::number(Silent.serverPort()), u"x"_qs,
                                u"s"_qs, u"u"_qs, u"p"_qs, 0),
                 EAbort);
    TfrmObject::LoginTimeout = 15;
    ASSERT_EQ(Msg.Requests.size(), 1);
    EXPECT_EQ(Msg.Requests[0].Text, u"タイムアウト時間が過ぎました。"_qs);
    EXPECT_EQ(Main->cmbDBName()->count(), 0);
    EXPECT_TRUE(Main->mdiArea()->subWindowList().isEmpty());
}

TEST_F(ConnectionWindow, TwoLogonsAndALogoffThatRollsBack) {
    // With commit-on-every-edit off, a window holds a transaction open from the logon on. The
    // rollback checked at the end of this test depends on it.
    GlobalOption.UpdateToCommit = false;
    TfrmObject* A = Logon(u"Sales"_qs);
    TfrmObject* B = Logon(u"Sales"_qs);
    EXPECT_NE(A->MYSID(), B->MYSID());
    EXPECT_NE(A->SPID, B->SPID);
    EXPECT_TRUE(A->dbsMain().InTransaction());
    EXPECT_EQ(Main->cmbDBName()->count(), 2);

    // A child window of A closes with it; the pending row of A is rolled back.
    A->ExecuteSQL(u"CREATE TABLE \"Sales\".t (a int)"_qs);
    class TChild : public TkxForm {
    public:
        using TkxForm::TkxForm;
        void DBChange(QObject*) override {
            if (!OwnerForm() || !ConnectionManager->HasSession(OwnerForm()->MYSID())) Close();
        }
    };
    // The child is created with A as its owner, which is how its DBChange finds the session to ask
    // about. It closes once A's session has been taken out of the connection manager.
    QPointer<TChild> Child = CreateForm<TChild>(A);
    Child->CreateTaskButton();
    Child->show();
    // The pid is copied now because A is destroyed by the close, and the query on pg_stat_activity
    // below still needs it.
    const int PidA = A->SPID;
    QPointer<QMdiSubWindow> SubA =
        A->parentWidget() ? qobject_cast<QMdiSubWindow*>(A->parentWidget()) : nullptr;
    ASSERT_TRUE(SubA);
    SubA->close();
    // Deferred deletes wait for the event loop. Sending them here destroys the closed windows at
    // once, and without it the QPointer checks below could still find live objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(SubA.isNull());
    EXPECT_TRUE(Child.isNull());
    EXPECT_EQ(Main->cmbDBName()->count(), 1);
    EXPECT_EQ(Main->CurrentForm(), B);
    EXPECT_EQ(Main->pagTaskBar()->count(), 1);
    EXPECT_EQ(Scalar(Conn(), u"SELECT count(*) FROM pg_stat_activity WHERE pid = %1"_qs.arg(PidA)), u"0"_qs);
    // PostgreSQL rolls back DDL like any other change, so the uncommitted CREATE TABLE leaves no
    // table behind.
    EXPECT_EQ(Scalar(Conn(), u"SELECT count(*) FROM pg_tables WHERE schemaname = 'Sales'"_qs), u"0"_qs);
}

TEST_F(ConnectionWindow, ARefusingChildKeepsTheConnectionOpen) {
    TfrmObject* A = Logon(u"Sales"_qs);
    auto* Child = CreateForm<TkxForm>(A);
    Child->show();
    // A modified child asks before it closes. The prepared IDCANCEL answer makes it refuse, and
    // that refusal has to stop the close of the whole connection.
    Child->SetModified(true);
    QPointer<TkxForm> Kept(Child);
    TkxMsgAnswer Cancel;
    Cancel.Button = IDCANCEL;
    TkxMsgAnswerScope Msg(Cancel);
    qobject_cast<QMdiSubWindow*>(A->parentWidget())->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Msg.Requests.size(), 1);
    EXPECT_EQ(Main->cmbDBName()->count(), 1);
    EXPECT_TRUE(A->dbsMain().Connected());
    // Both windows stay open.
    ASSERT_FALSE(Kept.isNull());
    EXPECT_FALSE(Kept->isHidden());
    EXPECT_EQ(Main->mdiArea()->subWindowList().size(), 2);
    EXPECT_TRUE(ConnectionManager->HasSession(A->MYSID()));
    // Clears the flag so that closing the child later has no pending changes to ask about.
    Child->SetModified(false);
}

TEST_F(ConnectionWindow, TheSandboxVersionAndTheExactLoginSchema) {
    Conn().ExecSQL(u"CREATE SCHEMA \"Mixed Case\""_qs);
    struct TCase {
        const char16_t* Given;
        const char16_t* Schema;
        const char16_t* SearchPath;
    };
    const TCase Cases[] = {
        {u"Mixed Case", u"Mixed Case", uR"("Mixed Case")"},
        // Another case is another name: the server's current schema instead.
        {u"mixed case", u"public", u"public"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(QString::fromUtf16(C.Given).toStdString());
        TfrmObject* W = Logon(QString::fromUtf16(C.Given));
        EXPECT_EQ(W->dbsMain().Params().Value(u"MetaDefSchema"_qs), QString::fromUtf16(C.Schema));
        EXPECT_EQ(Scalar(W->dbsMain(), u"SHOW search_path"_qs), QString::fromUtf16(C.SearchPath));
        // major × 10000 + minor × 100, where the server counts major × 10000 + minor.
        const int Num = Scalar(Conn(), u"SHOW server_version_num"_qs).toInt();
        // For a server 15.4, Num is 150004. Num / 10000 * 10000 gives 150000 and Num % 10000 * 100
        // gives 400, so DBVer must be 150400.
        EXPECT_EQ(W->DBVer(), Num / 10000 * 10000 + Num % 10000 * 100);
        W->close();
    }
}

TEST_F(ConnectionWindow, TheEditTransactionOpensAtConnectAndEndsWithTheWindow) {
    for (const bool UpdateToCommit : {true, false}) {
        SCOPED_TRACE(UpdateToCommit);
        GlobalOption.UpdateToCommit = UpdateToCommit;
        // The capture has to exist before the logon, since the BEGIN being counted is sent while
        // the window connects.
        kxtest::TStatementCapture Capture;
        TfrmObject* W = Logon(u"Sales"_qs);
        EXPECT_EQ(W->dbsMain().InTransaction(), !UpdateToCommit);
        W->ExecuteSQL(u"CREATE TABLE \"Sales\".t (a int)"_qs);
        // A second connection sees the table only once it is committed.
        const QString Tables = u"SELECT count(*) FROM pg_tables WHERE schemaname = 'Sales'"_qs;
        EXPECT_EQ(Scalar(Conn(), Tables), UpdateToCommit ? u"1" : u"0");
        W->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The close must not change what others see: a table committed by the edit stays, and one
        // created in the open transaction never appears.
        EXPECT_EQ(Scalar(Conn(), Tables), UpdateToCommit ? u"1" : u"0");
        const QStringList Sent = Capture.Texts();
        EXPECT_EQ(Sent.count(u"BEGIN"_qs), UpdateToCommit ? 0 : 1);
        EXPECT_EQ(Sent.count(u"ROLLBACK"_qs), UpdateToCommit ? 0 : 1);
        // Nothing begins again after the closing ROLLBACK.
        if (!UpdateToCommit) {
            EXPECT_FALSE(Sent.mid(Sent.lastIndexOf(u"ROLLBACK"_qs)).contains(u"BEGIN"_qs));
        }
        // The first round commits its table, and the second round's CREATE TABLE would fail if it
        // were still there. In the second round there is nothing to drop, hence IF EXISTS.
        Conn().ExecSQL(u"DROP TABLE IF EXISTS \"Sales\".t"_qs);
    }
}

TEST_F(ConnectionWindow, AFailureAfterTheRegistrationTakesItBack) {
    const int Before = Backends();
    // An EDB identity without the EDB catalogs fails at the schema list, after registering.
    qputenv("KXP_FORCE_SERVER_VERSION", "PostgreSQL 11.2 (EnterpriseDB Advanced Server 11.2) on x");
    QString Error;
    // If the logon does not throw, Error stays empty and the check for nspparent fails. The
    // variable is unset after the try block so that it is cleared in either case.
    try {
        Logon(u"Sales"_qs);
    } catch (const EKxException& E) {
        Error = E.Message();
    }
    qunsetenv("KXP_FORCE_SERVER_VERSION");
    EXPECT_TRUE(Error.contains(u"nspparent"_qs)) << Error.toStdString();
    // The failed window drew the last form id.
    EXPECT_EQ(ConnectionManager->GetSessionID(NewFormID() - 1), 0);
    EXPECT_EQ(Main->cmbDBName()->count(), 0);
    EXPECT_EQ(Main->pagTaskBar()->count(), 0);
    EXPECT_TRUE(Main->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(Backends(), Before);
}

TEST_F(ConnectionWindow, ActivationShowsTheButtonsOfItsServer) {
    // Must come before the two logons, because the EDB window reads catalogs that a plain
    // PostgreSQL server does not have.
    ImitateEdb(Database());
    // Both window classes get an opener that reports success and opens nothing. The loop at the
    // end of the test replaces them with empty functions, since the registration is not tied to
    // this test's windows.
    for (const char16_t* C : {u"TfrmDBLinkList", u"TfrmEventList"})
        RegisterWindowOpener(QString::fromUtf16(C), [](const TkxOpenArgs&) { return true; });
    Main->show();
    // The forced version counts at logon. Each of the two windows keeps the server kind it was
    // opened with, even after the variable is changed or unset.
    qputenv("KXP_FORCE_SERVER_VERSION", "PostgreSQL 9.3.25 on x86_64-pc-linux-gnu, compiled");
    TfrmObject* Old = Logon(u"Sales"_qs);
    qputenv("KXP_FORCE_SERVER_VERSION", "PostgreSQL 10.5 (EnterpriseDB Advanced Server 10.5) on x");
    TfrmObject* Edb = Logon(u"Sales"_qs);
    qunsetenv("KXP_FORCE_SERVER_VERSION");
    const QStringList Kinds = {u"MView"_qs, u"Agrg"_qs, u"Proc"_qs, u"Pack"_qs, u"Synonym"_qs};
    struct TCase {
        TfrmObject* W;
        QStringList Shown;
        bool DBLink;
    };
    // The old server comes twice on purpose: going back to it from EDB shows that buttons are
    // hidden again, not merely added.
    const TCase Cases[] = {
        {Old, {u"MView"_qs}, false},
        {Edb, Kinds, true},
        {Old, {u"MView"_qs}, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.W->DBVer());
        Main->mdiArea()->setActiveSubWindow(SubWindowOf(C.W));
        EXPECT_EQ(Main->CurrentForm(), C.W);
        QTabBar* Bar = Main->pagTaskBar();
        EXPECT_EQ(WindowOfTaskTab(Bar, Bar->currentIndex()), C.W);
        for (const QString& K : Kinds) {
            QAction* Button = Main->findChild<QAction*>(u"btnNew"_qs + K);
            ASSERT_NE(Button, nullptr) << K.toStdString();
            EXPECT_EQ(Button->isVisible(), C.Shown.contains(K)) << K.toStdString();
            EXPECT_EQ(C.W->ObjectAction(u"actNew"_qs + K)->isVisible(), C.Shown.contains(K))
                << K.toStdString();
        }
        EXPECT_EQ(Main->Action(u"actAdminDBLink"_qs)->isEnabled(), C.DBLink);
        // Wait events need EDB from 11 on.
        EXPECT_FALSE(Main->Action(u"actAdminEventList"_qs)->isEnabled());
    }
    for (const char16_t* C : {u"TfrmDBLinkList", u"TfrmEventList"})
        RegisterWindowOpener(QString::fromUtf16(C), {});
}

TEST_F(ConnectionWindow, ACleanCloseTakesEverythingAwayAndWritesTheTreeAndTheWidths) {
    Conn().ExecSQL(u"CREATE TABLE \"Sales\".t (a int)"_qs);
    // Order 0 puts schemas above kinds. Together with ShowTable this makes TABLE the first child
    // of the selected login schema, which the steps below rely on.
    GlobalOption.TreeSort = 0;
    GlobalOption.ShowTable = true;
    GlobalOption.TreeData = true;
    TfrmObject* W = Logon(u"Sales"_qs);
    QTreeWidgetItem* Table = W->lstTree->currentItem();
    ASSERT_NE(Table, nullptr);
    ASSERT_EQ(Table->text(0), u"Sales");
    Table = Table->child(0);
    ASSERT_EQ(Table->text(0), u"TABLE");
    W->lstTree->setCurrentItem(Table);
    // Fills the object list for TABLE. Its columns have to exist before a width can be set and
    // later saved.
    W->ShowObject(false);
    ASSERT_GT(W->lstObject->ColumnCount(), 1);
    W->lstObject->setColumnWidth(1, 222);
    W->Disp = 1;
    QPointer<TClosingChild> Child = CreateForm<TClosingChild>(W);
    Child->show();
    // Both ids are copied before the close, because W no longer exists when the manager is asked
    // about them.
    const qint32 Form = W->FormID(), Session = W->MYSID();

    SubWindowOf(W)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Child.isNull());
    EXPECT_TRUE(Main->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(Main->cmbDBName()->count(), 0);
    EXPECT_EQ(Main->pagTaskBar()->count(), 0);
    EXPECT_EQ(ConnectionManager->GetSessionID(Form), 0);
    EXPECT_FALSE(ConnectionManager->HasSession(Session));
    TkxRegistry Reg;
    ASSERT_TRUE(Reg.OpenKeyReadOnly(u"\\Software\\Maravel\\KXP24\\OBJECTTREE\\"_qs + Database().Name()));
    EXPECT_EQ(Reg.ReadInteger(u"Disp"_qs), 1);
    ASSERT_TRUE(Reg.OpenKeyReadOnly(u"\\Software\\Maravel\\KXP24\\GUI\\OBJECT"_qs));
    // The value name is the kind followed by the column index, so the 222 set on column 1 of the
    // TABLE list is found under TABLE1. The tree's filter, by contrast, is kept in a key of its
    // own per database.
    EXPECT_EQ(Reg.ReadInteger(u"TABLE1"_qs), 222);
}

TEST_F(ConnectionWindow, KeepAliveTicksOnlyWithAnIntervalAndNeverInAnAbortedTransaction) {
    // The trailing blank belongs to the tick's text. The count compares whole strings, so a plain
    // "SELECT 1" would not be counted.
    auto Ticks = [](const kxtest::TStatementCapture& C) { return C.Texts().count(u"SELECT 1 "_qs); };
    TkxMsgAnswerScope Msg;
    {
        GlobalOption.KeepAliveInterval = 0;
        kxtest::TStatementCapture Capture;
        TfrmObject* W = Logon(u"Sales"_qs);
        Wait(1200);
        EXPECT_FALSE(W->tmrKeepAlive->isActive());
        EXPECT_EQ(Ticks(Capture), 0);
        W->close();
    }
    GlobalOption.KeepAliveInterval = 1;
    GlobalOption.UpdateToCommit = false;
    kxtest::TStatementCapture Capture;
    TfrmObject* W = Logon(u"Sales"_qs);
    kxtest::FailTransaction(W->dbsMain());
    ASSERT_TRUE(W->dbsMain().InFailedTransaction());
    // Drops what was sent during the logon and the forced failure, so that the count covers just
    // the time spent in the aborted transaction.
    Capture.Clear();
    Wait(1500);
    EXPECT_EQ(Ticks(Capture), 0);
    EXPECT_TRUE(Msg.Requests.isEmpty());
    // Rolled back and begun again: one tick a second, inside the new transaction.
    W->ExecuteSQL(u"ROLLBACK"_qs);
    ASSERT_FALSE(W->dbsMain().InFailedTransaction());
    Capture.Clear();
    // The timer's phase is unknown here. A first tick after 900 ms is followed by one at 1900,
    // which makes 2, and a first tick after 300 ms by 1300 and 2300, which makes 3.
    Wait(2600);
    const int N = Ticks(Capture);
    EXPECT_GE(N, 2);
    EXPECT_LE(N, 3);
    EXPECT_TRUE(W->dbsMain().InTransaction());
    EXPECT_TRUE(Msg.Requests.isEmpty());
    GlobalOption.KeepAliveInterval = 0;
    W->close();
}

TEST(MainWindowMessages, LoopMessage) {
    // This test has no fixture, so it starts and ends the core services itself. The inner block
    // destroys the main window before FinalizeCoreServices runs.
    InitializeCoreServices();
    {
        TfrmMain Main;
        // The first argument is the number done and the second the total. Zero done shows just the
        // ESC hint, a total of 0 or -1 shows the count alone, and a positive total shows "5 / 20".
        Main.SetLoopMessage(0, 0);
        EXPECT_EQ(Main.stsMain->PanelText(2), u" [ESC]キーを押すと処理を中断"_qs);
        Main.SetLoopMessage(5, 0);
        EXPECT_EQ(Main.stsMain->PanelText(2), u"5件処理中... [ESC]キーを押すと処理を中断"_qs);
        Main.SetLoopMessage(5, -1);
        EXPECT_EQ(Main.stsMain->PanelText(2), u"5件処理中... [ESC]キーを押すと処理を中断"_qs);
        Main.SetLoopMessage(5, 20);
        EXPECT_EQ(Main.stsMain->PanelText(2), u"5 / 20 [ESC]キーを押すと処理を中断"_qs);
        // No connection: the default message changes nothing.
        Main.SetDefMessage();
        EXPECT_EQ(Main.stsMain->PanelText(2), u"5 / 20 [ESC]キーを押すと処理を中断"_qs);
        Main.close();
    }
    FinalizeCoreServices();
}

}  // namespace
