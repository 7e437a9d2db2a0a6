// A connection window whose server session ends under it (the backend ended from a second
// connection, as a server restart or a lost network would): one message in the program's
// language, the windows and the object list as they were, and a logoff and a new logon work.

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QThread>
#include <QTreeWidget>

#include "controls/kxcomctrls.h"
#include "fobject_fixture.h"
#include "platform/ui/application.h"
#include "platform/ui/messages.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class LostConnection : public kxtest::ConnectionWindow {
protected:
    void SetUp() override {
        ConnectionWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Conn().ExecSQL(u"CREATE TABLE \"Sales\".emp (id int)"_qs);
        Conn().ExecSQL(u"CREATE TABLE \"Sales\".dept (id int)"_qs);
        GlobalOption.ShowTable = true;
        GlobalOption.ShowLevel1 = true;
        GlobalOption.Progress = false;
        SetShowExceptionRoutine([this](std::exception_ptr E) { Shown << ExceptionText(E); });
    }
    void TearDown() override {
        SetShowExceptionRoutine({});
        ConnectionWindow::TearDown();
    }
    void EndBackend(TfrmObject* W) {
        Conn().ExecSQL(u"SELECT pg_terminate_backend(%1)"_qs.arg(W->SPID));
        // Until the server has ended it.
        QElapsedTimer T;
        T.start();
        while (T.elapsed() < 5000 &&
               Scalar(Conn(), u"SELECT count(*) FROM pg_stat_activity WHERE pid = %1"_qs.arg(W->SPID)) !=
                   u"0")
            QThread::msleep(20);
    }
    static void Settle(int Ms = 300) {
        QElapsedTimer T;
        T.start();
        while (T.elapsed() < Ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    static QStringList Captions(TfrmObject* W) {
        QStringList Out;
        for (int I = 0; I < W->lstObject->ItemCount(); ++I) Out << W->lstObject->Item(I)->Caption();
        Out.sort();
        return Out;
    }
    QStringList Shown;
};

TEST_F(LostConnection, OneMessageTheListStaysAndLoggingOnAgainWorks) {
    for (bool UpdateToCommit : {true, false}) {
        SCOPED_TRACE(UpdateToCommit);
        GlobalOption.UpdateToCommit = UpdateToCommit;
        Shown.clear();
        TfrmObject* W = Logon(u"Sales"_qs);
        SelectKind(W, u"Sales"_qs, u"TABLE"_qs);
        Settle();
        ASSERT_EQ(Captions(W), (QStringList{u"dept"_qs, u"emp"_qs}));
        const QString Title = W->windowTitle();
        const int Columns = W->lstObject->ColumnCount();
        const QString Lost = u"データベース%1への接続が切断されました。"_qs.arg(Database().Name());
        EndBackend(W);

        // Each command on the dead connection says so once, in the program's language.
        for (int Try = 0; Try < 2; ++Try) {
            SendMessage(W, WM_REFRESHLIST);
            Settle();
            EXPECT_EQ(Shown, QStringList{Lost}) << Try;
            Shown.clear();
            EXPECT_EQ(Captions(W), (QStringList{u"dept"_qs, u"emp"_qs})) << Try;
            EXPECT_EQ(W->lstObject->ColumnCount(), Columns) << Try;
        }
        EXPECT_EQ(W->windowTitle(), Title);
        EXPECT_EQ(Main->mdiArea()->subWindowList().size(), 1);
        EXPECT_EQ(W->lstTree->topLevelItem(0)->text(0), Database().Name());

        // Logging off closes it without a word; a new logon lists again.
        ASSERT_EQ(Main->CurrentForm(), W);
        Main->Action(u"actDBLogoff"_qs)->trigger();
        Settle();
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join(u'\n').toStdString();
        EXPECT_TRUE(Main->mdiArea()->subWindowList().isEmpty());
        TfrmObject* Again = Logon(u"Sales"_qs);
        SelectKind(Again, u"Sales"_qs, u"TABLE"_qs);
        Settle();
        EXPECT_EQ(Captions(Again), (QStringList{u"dept"_qs, u"emp"_qs}));
        EXPECT_TRUE(Shown.isEmpty()) << Shown.join(u'\n').toStdString();
        Again->close();
        Settle();
    }
}

}  // namespace
