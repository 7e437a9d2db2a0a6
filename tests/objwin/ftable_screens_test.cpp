// Screen grabs of the table window on a real X server, for a reviewer's eye: the definition,
// storage and data tabs of s1.t_plain, and the execution log of a rebuild. The outer test
// starts a private X server and runs the inner ones there; the grabs go to build/screenshots/.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "controls/fddlexec.h"
#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "ddlsteps.h"
#include "ftable_fixture.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "objwin/objwin.h"
#include "objwin/table/ftable.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/actionlist.h"
#include "pgfixture.h"
#include "table_ddl_fixture.h"
#include "testenv.h"
#include "xvfb.h"

namespace {

TEST(TableScreens, OnAnXServer) {
    KX_REQUIRE_SERVER();
    const QString Dir = kxtest::RunOnXServer(u"TableScreensInner.*"_qs);
    std::printf("screenshots in %s\n", qPrintable(Dir));
}

// Runs only inside the outer test, on its X server.
TEST(TableScreensInner, DefinitionStorageAndData) {
    const QString Dir = qEnvironmentVariable("KX_SCREENS_DIR");
    if (Dir.isEmpty()) GTEST_SKIP() << "run by TableScreens.OnAnXServer";
    KX_REQUIRE_SERVER();
    InitializeCoreServices();
    RegisterObjWinWindows();
    kxtest::TPgTempDatabase Database;
    kxtest::TTableWindowFixture Tables(Database);
    TkxMsgAnswerScope Answers;
    {
        TfrmMain Main;
        Main.resize(1200, 800);
        Main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
        const kxtest::PgServer& S = kxtest::Server();
        auto* W = new TfrmObject(&Main, S.host, S.port, Database.Name(), u"s1"_qs, S.user, S.password, 0x00F0CAA6);
        auto* T = qobject_cast<TfrmTable*>(W->OpenObject(45, u"s1"_qs, u"t_plain"_qs, omDefine, false, 0, TOid(), {}));
        ASSERT_NE(T, nullptr);
        T->SubWindow()->showMaximized();
        QTest::qWait(300);
        const struct {
            QWidget* Page;
            const char16_t* File;
        } Shots[] = {{T->tabDefine, u"table-define.png"},
                     {T->tabStorage, u"table-storage.png"},
                     {T->tabData, u"table-data.png"}};
        for (const auto& Shot : Shots) {
            T->pagObject->setCurrentWidget(Shot.Page);
            QTest::qWait(300);
            T->actList->UpdateActions();
            QTest::qWait(50);
            EXPECT_EQ(T->pagObject->currentWidget(), Shot.Page);
            const QImage Image = T->grab().toImage();
            ASSERT_FALSE(Image.isNull());
            EXPECT_TRUE(Image.save(QDir(Dir).filePath(QString::fromUtf16(Shot.File))));
        }
        // The definition tab's grid was painted with its rows.
        EXPECT_GT(T->grdColumn->RowCount(), 3);
        Main.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(Answers.Requests.isEmpty());
    FinalizeCoreServices();
}

// The log of app.f re-created without a column: the copy, the new table, its rows and
// dependents, the index on the removed column failing after the core and 継続 to the end.
TEST(TableScreensInner, RebuildLog) {
    const QString Dir = qEnvironmentVariable("KX_SCREENS_DIR");
    if (Dir.isEmpty()) GTEST_SKIP() << "run by TableScreens.OnAnXServer";
    KX_REQUIRE_SERVER();
    InitializeCoreServices();
    RegisterObjWinWindows();
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    {
        kxtest::TTableDdlDatabase F;
        TfrmMain Main;
        const TkxOption Saved = GlobalOption;
        GlobalOption.UpdateToCommit = true;
        GlobalOption.ShowDDL = false;
        GlobalOption.BackupData = true;
        GlobalOption.SaveBeforeSrc = GlobalOption.SaveAfterSrc = false;
        Main.resize(1200, 800);
        Main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
        const kxtest::PgServer& S = kxtest::Server();
        auto* W = new TfrmObject(&Main, S.host, S.port, F.Db.Name(), u"app"_qs, S.user, S.password, 0x00F0CAA6);
        auto* T = qobject_cast<TfrmTable*>(W->OpenObject(45, u"app"_qs, u"f"_qs, omDefine, false, 0, TOid(), {}));
        ASSERT_NE(T, nullptr);
        T->SubWindow()->showMaximized();
        QTest::qWait(200);
        int Row = 0;
        for (int R = 1; R < T->grdColumn->RowCount(); ++R)
            if (T->grdColumn->Cells(TableCol::Name, R) == u"created") Row = R;
        ASSERT_GT(Row, 0);
        T->grdColumn->SetRow(Row);
        T->btnColDeleteClick();
        // 継続 at the stop; at the end the log is grabbed and the dialog closed, which lets
        // the compile return.
        QString Log;
        QImage Image;
        kxtest::EveryTick(&Main, [&] {
            TfrmDDLExec* D = kxtest::LastDDLDialog();
            if (kxtest::DDLStopped(D)) {
                D->btnOK->click();
                return false;
            }
            if (!D || D->Running() || D->btnCancel->text() != u"終了(&X)"_qs) return false;
            Log = D->txtLog->text();
            Image = D->grab().toImage();
            return D->close();
        });
        T->SetModified(true);
        RunGuarded([T] { T->Compile(T); });
        EXPECT_TRUE(Log.contains(u"CREATE TABLE \"app\".\"f\""_qs)) << Log.toStdString();
        EXPECT_TRUE(Log.contains(u"CREATE INDEX \"f_brin\""_qs)) << Log.toStdString();
        EXPECT_TRUE(Log.contains(u"スクリプト実行が完了しました。"_qs)) << Log.toStdString();
        ASSERT_FALSE(Image.isNull());
        EXPECT_TRUE(Image.save(QDir(Dir).filePath(u"table-rebuild-log.png"_qs)));
        TFDQuery Q(&W->dbsMain());
        Q.Open(u"SELECT count(*) FROM pg_attribute WHERE attrelid = 'app.f'::regclass AND attname = 'created'"_qs);
        EXPECT_EQ(Q.Fields(0).AsString(), u"0"_qs);
        Q.Close();
        GlobalOption = Saved;
        Main.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FinalizeCoreServices();
}

}  // namespace
