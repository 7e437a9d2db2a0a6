// The connection window against the sandbox: connecting, the statements it sends, what it
// registers and lists, and what its close leaves behind.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTcpServer>

#include <memory>

#include "controls/kxCommonData.h"
#include "controls/kxforms.h"
#include "controls/kxstsbar.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "fobject_fixture.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fderror.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "testenv.h"

namespace {

using kxtest::ConnectionWindow;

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
    EXPECT_EQ(Scalar(Conn(), u"SELECT application_name FROM pg_stat_activity WHERE pid = %1"_qs.arg(W->SPID)),
              u"kxp"_qs);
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
    const int Before = Backends();
    try {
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
    ASSERT_TRUE(Silent.listen(QHostAddress::LocalHost));
    TfrmObject::LoginTimeout = 2;
    TkxMsgAnswerScope Msg;
    EXPECT_THROW(new TfrmObject(Main.get(), u"127.0.0.1"_qs, QString::number(Silent.serverPort()), u"x"_qs,
                                u"s"_qs, u"u"_qs, u"p"_qs, 0),
                 EAbort);
    TfrmObject::LoginTimeout = 15;
    ASSERT_EQ(Msg.Requests.size(), 1);
    EXPECT_EQ(Msg.Requests[0].Text, u"タイムアウト時間が過ぎました。"_qs);
    EXPECT_EQ(Main->cmbDBName()->count(), 0);
}

TEST_F(ConnectionWindow, TwoLogonsAndALogoffThatRollsBack) {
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
    QPointer<TChild> Child = CreateForm<TChild>(A);
    Child->CreateTaskButton();
    Child->show();
    const int PidA = A->SPID;
    QPointer<QMdiSubWindow> SubA =
        A->parentWidget() ? qobject_cast<QMdiSubWindow*>(A->parentWidget()) : nullptr;
    ASSERT_TRUE(SubA);
    SubA->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(SubA.isNull());
    EXPECT_TRUE(Child.isNull());
    EXPECT_EQ(Main->cmbDBName()->count(), 1);
    EXPECT_EQ(Main->CurrentForm(), B);
    EXPECT_EQ(Main->pagTaskBar()->count(), 1);
    EXPECT_EQ(Scalar(Conn(), u"SELECT count(*) FROM pg_stat_activity WHERE pid = %1"_qs.arg(PidA)), u"0"_qs);
    EXPECT_EQ(Scalar(Conn(), u"SELECT count(*) FROM pg_tables WHERE schemaname = 'Sales'"_qs), u"0"_qs);
}

TEST_F(ConnectionWindow, ARefusingChildKeepsTheConnectionOpen) {
    TfrmObject* A = Logon(u"Sales"_qs);
    auto* Child = CreateForm<TkxForm>(A);
    Child->show();
    Child->SetModified(true);
    TkxMsgAnswer Cancel;
    Cancel.Button = IDCANCEL;
    TkxMsgAnswerScope Msg(Cancel);
    qobject_cast<QMdiSubWindow*>(A->parentWidget())->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Msg.Requests.size(), 1);
    EXPECT_EQ(Main->cmbDBName()->count(), 1);
    EXPECT_TRUE(A->dbsMain().Connected());
    Child->SetModified(false);
}

TEST(MainWindowMessages, LoopMessage) {
    InitializeCoreServices();
    {
        TfrmMain Main;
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
