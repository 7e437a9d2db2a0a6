// A new user's first two runs against the sandbox, through the real main window and logon
// dialog: log on with the dialog and save the entry, exit; start again, pick the saved entry
// (its password from the keyring that scripts/test starts), commit, log off, exit.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "controls/kxCommonData.h"
#include "controls/kxcomctrls.h"
#include "controls/kxstdctl.h"
#include "controls/kxstsbar.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_keyring.h"
#include "core/kxsub_options.h"
#include "main/flogon.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/registry/regstore.h"
#include "platform/ui/application.h"
#include "testenv.h"

namespace {

class LogonWalk : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            << "no session bus: run the tests through scripts/test";
        PgDatabaseTest::SetUp();
        Conn().ExecSQL(u"CREATE SCHEMA \"Sales\""_qs);
        // Only what the user typed, or the keyring, can give the password.
        FEnvPassword = qgetenv("PGPASSWORD");
        FEnvPassFile = qgetenv("PGPASSFILE");
        qunsetenv("PGPASSWORD");
        qputenv("PGPASSFILE", "/nonexistent");
        SetShowExceptionRoutine([this](std::exception_ptr Error) { Errors << ExceptionText(Error); });
    }
    void TearDown() override {
        SetShowExceptionRoutine({});
        KeyringDelete(TfrmLogon::PasswordKey(u"DB000"_qs));
        qputenv("PGPASSWORD", FEnvPassword);
        if (FEnvPassFile.isEmpty())
            qunsetenv("PGPASSFILE");
        else
            qputenv("PGPASSFILE", FEnvPassFile);
        PgDatabaseTest::TearDown();
    }

    // One run of the program: the core services, the main window shown and its first show
    // (which opens the logon dialog: the test binary's arguments name no user). Dialog works
    // the dialog when it opens; Body runs after the logon. The services end with the run.
    void ProgramRun(const std::function<void(TfrmLogon&)>& Dialog,
                    const std::function<void(TfrmMain&)>& Body) {
        InitializeCoreServices();
        {
            auto Main = std::make_unique<TfrmMain>();
            Main->show();
            int Dialogs = 0;
            QTimer Driver;
            QObject::connect(&Driver, &QTimer::timeout, [&] {
                auto* D = qobject_cast<TfrmLogon*>(QApplication::activeModalWidget());
                if (!D || Dialogs > 0) return;
                ++Dialogs;
                Dialog(*D);
                if (D->isVisible()) D->reject();
            });
            Driver.start(10);
            Main->FirstShow();
            Driver.stop();
            EXPECT_EQ(Dialogs, 1);
            EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
            Body(*Main);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        FinalizeCoreServices();
    }

    QString ConnectionText() const {
        const kxtest::PgServer& S = kxtest::Server();
        return S.user + u" @ "_qs + Database().Name() + u"/"_qs + S.host + u":"_qs + S.port;
    }
    static QString Scalar(TFDConnection& C, const QString& Sql) {
        TFDQuery Q(&C);
        Q.Open(Sql);
        return Q.Fields(0).AsString();
    }
    static QString Value(const QString& Key, const QString& Name) {
        TkxRegistry Reg;
        if (!Reg.OpenKeyReadOnly(SettingsKeyPath(Key))) return u"<no key>"_qs;
        return Reg.ValueExists(Name) ? Reg.ReadString(Name) : u"<none>"_qs;
    }
    static QStringList SavedEntries() {
        TkxRegistry Reg;
        QStringList Names;
        if (Reg.OpenKeyReadOnly(SettingsKeyPath(u"DATABASE"_qs))) Reg.GetKeyNames(Names);
        return Names;
    }
    // The connection window that the logon opened, checked as the user sees it.
    TfrmObject* CheckLoggedOn(TfrmMain& Main) {
        EXPECT_EQ(Main.cmbDBName()->count(), 1);
        auto* W = dynamic_cast<TfrmObject*>(Main.CurrentForm());
        if (!W) {
            ADD_FAILURE() << "no connection window";
            return nullptr;
        }
        EXPECT_EQ(W->windowTitle(), u"オブジェクトリスト - "_qs + ConnectionText());
        EXPECT_EQ(Main.cmbDBName()->currentText(), ConnectionText());
        EXPECT_EQ(Main.pagTaskBar()->count(), 1);
        EXPECT_EQ(Main.pagTaskBar()->tabText(0), ConnectionText().left(10) + u"…"_qs);
        EXPECT_EQ(Scalar(W->dbsMain(), u"SHOW search_path"_qs), u"\"Sales\""_qs);
        EXPECT_EQ(
            Scalar(Conn(), u"SELECT application_name FROM pg_stat_activity WHERE pid = %1"_qs.arg(W->SPID)),
            u"kxp"_qs);
        EXPECT_EQ(Main.stsMain->PanelText(2), u"0個のオブジェクトがあります。"_qs);
        EXPECT_TRUE(Main.Action(u"actDBCommit"_qs)->isEnabled());
        return W;
    }
    // Whether the backend is listed; a closed one may take a moment to leave the list.
    bool Backend(int Pid) {
        const QString Sql = u"SELECT count(*) FROM pg_stat_activity WHERE pid = %1"_qs.arg(Pid);
        for (int I = 0; I < 40 && Scalar(Conn(), Sql) != u"0"_qs; ++I) QTest::qWait(50);
        return Scalar(Conn(), Sql) != u"0"_qs;
    }
    // Exit from the File menu: everything closes and the settings are written.
    static void Exit(TfrmMain& Main) {
        Main.Action(u"actFileExit"_qs)->trigger();
        EXPECT_FALSE(Main.isVisible());
        EXPECT_EQ(ConnectionManager, nullptr);
        EXPECT_TRUE(TRegStore::User().Flush());
    }

    QStringList Errors;

private:
    QByteArray FEnvPassword, FEnvPassFile;
};

TEST_F(LogonWalk, LogOnSaveRestartPickCommitLogOffExit) {
    const kxtest::PgServer& S = kxtest::Server();
    const QString Password = S.password;
    ASSERT_FALSE(Password.isEmpty());
    EXPECT_TRUE(SavedEntries().isEmpty());

    // First run: an empty dialog; the user types the values, ticks chkSave and connects.
    int Pid = 0;
    ProgramRun(
        [&](TfrmLogon& D) {
            EXPECT_TRUE(D.txtUserID->text().isEmpty());
            EXPECT_EQ(D.lstUserID->ItemCount(), 0);
            EXPECT_FALSE(D.btnOk->isEnabled());
            QTest::keyClicks(D.txtUserID, S.user);
            QTest::keyClicks(D.txtPassword, Password);
            QTest::keyClicks(D.txtDatabase, Database().Name());
            QTest::keyClicks(D.txtHost, S.host);
            QTest::keyClicks(D.txtPort, S.port);
            QTest::keyClicks(D.txtSchema, u"Sales"_qs);
            D.txtComment->setText(u"はじめての接続"_qs);  // typed through an input method
            D.chkSave->click();
            D.UpdateActions();
            ASSERT_TRUE(D.btnOk->isEnabled());
            D.btnOk->click();
        },
        [&](TfrmMain& Main) {
            TfrmObject* W = CheckLoggedOn(Main);
            ASSERT_NE(W, nullptr);
            Pid = W->SPID;
            EXPECT_GT(Pid, 0);
            EXPECT_EQ(SavedEntries(), QStringList{u"DB000"_qs});
            EXPECT_EQ(Value(u"DATABASE\\DB000"_qs, u"UserID"_qs), S.user);
            EXPECT_EQ(Value(u"DATABASE\\DB000"_qs, u"Schema"_qs), u"Sales"_qs);
            EXPECT_EQ(Value(u"DATABASE\\DB000"_qs, u"Comment"_qs), u"はじめての接続"_qs);
            EXPECT_EQ(Value(u"DATABASE\\DB000"_qs, u"Password"_qs), u"<none>"_qs);
            EXPECT_EQ(KeyringRead(TfrmLogon::PasswordKey(u"DB000"_qs)).Value, Password);
            Exit(Main);
        });
    EXPECT_FALSE(Backend(Pid)) << "the exit closed the connection";
    EXPECT_TRUE(TkxRegistry().KeyExists(SettingsKeyPath(u"GUI\\MAIN"_qs)))
        << "the first exit wrote the layout";
    {
        QFile Settings(TRegStore::User().FilePath());
        ASSERT_TRUE(Settings.open(QIODevice::ReadOnly));
        const QByteArray Text = Settings.readAll();
        EXPECT_TRUE(Text.contains("DB000"));
        EXPECT_FALSE(Text.contains(Password.toUtf8())) << "no password in the settings file";
    }

    // Second run: the dialog shows the last values and the saved entry; the user clears the
    // fields, picks the entry (every field filled, the password from the keyring) and connects.
    ProgramRun(
        [&](TfrmLogon& D) {
            EXPECT_EQ(D.txtUserID->text(), S.user);
            EXPECT_EQ(D.txtDatabase->text(), Database().Name());
            ASSERT_EQ(D.lstUserID->ItemCount(), 1);
            for (TkxStrEdit* E :
                 {D.txtUserID, D.txtPassword, D.txtDatabase, D.txtHost, D.txtSchema, D.txtComment})
                E->clear();
            D.txtPort->clear();
            D.UpdateActions();
            EXPECT_FALSE(D.btnOk->isEnabled());
            const QRect Row = D.lstUserID->visualRect(D.lstUserID->model()->index(0, 0));
            QTest::mouseClick(D.lstUserID->viewport(), Qt::LeftButton, Qt::NoModifier, Row.center());
            EXPECT_EQ(D.txtUserID->text(), S.user);
            EXPECT_EQ(D.txtPassword->text(), Password);
            EXPECT_EQ(D.txtDatabase->text(), Database().Name());
            EXPECT_EQ(D.txtHost->text(), S.host);
            EXPECT_EQ(D.txtPort->text(), S.port);
            EXPECT_EQ(D.txtSchema->text(), u"Sales"_qs);
            EXPECT_EQ(D.txtComment->text(), u"はじめての接続"_qs);
            D.UpdateActions();
            ASSERT_TRUE(D.btnOk->isEnabled());
            D.btnOk->click();
        },
        [&](TfrmMain& Main) {
            TfrmObject* W = CheckLoggedOn(Main);
            ASSERT_NE(W, nullptr);
            Pid = W->SPID;
            // Commit: every edit is committed by default, so the connection is idle afterwards.
            ASSERT_TRUE(GlobalOption.UpdateToCommit);
            W->ExecuteSQL(u"CREATE TABLE \"Sales\".walk (a int)"_qs);
            Main.Action(u"actDBCommit"_qs)->trigger();
            EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
            EXPECT_EQ(Main.stsMain->PanelText(2), u"現行データベース [ "_qs + S.user + u" @ "_qs +
                                                      Database().Name() +
                                                      u" ] のトランザクションを COMMIT しました。"_qs);
            EXPECT_FALSE(W->dbsMain().InTransaction());
            EXPECT_EQ(Scalar(Conn(), u"SELECT count(*) FROM pg_tables WHERE schemaname = 'Sales'"_qs),
                      u"1"_qs);

            // Log off: the window, its combo item and tab go, and so does the backend.
            Main.Action(u"actDBLogoff"_qs)->trigger();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(Main.cmbDBName()->count(), 0);
            EXPECT_EQ(Main.pagTaskBar()->count(), 0);
            EXPECT_TRUE(Main.mdiArea()->subWindowList().isEmpty());
            EXPECT_FALSE(Backend(Pid));
            EXPECT_FALSE(Main.Action(u"actDBCommit"_qs)->isEnabled());
            Exit(Main);
        });
    // The entry was matched, not saved twice, and keeps its password in the keyring.
    EXPECT_EQ(SavedEntries(), QStringList{u"DB000"_qs});
    EXPECT_EQ(KeyringRead(TfrmLogon::PasswordKey(u"DB000"_qs)).Value, Password);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
}

}  // namespace
