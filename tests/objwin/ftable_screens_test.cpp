// Screen grabs of the table window on a real X server, for a reviewer's eye: the definition,
// storage and data tabs of s1.t_plain. The outer test starts a private X server and runs the
// inner one there; the grabs go to build/screenshots/.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTabWidget>
#include <QTest>

#include <memory>

#include "controls/kxgrid.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "ftable_fixture.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "objwin/objwin.h"
#include "objwin/table/ftable.h"
#include "platform/ui/actionlist.h"
#include "pgfixture.h"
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

}  // namespace
