// Screen grabs of the main window and the logon dialog on a real X server, for a reviewer's
// eye, with the bar colour checked on the grabs. The outer test starts a private X server and
// runs the inner one there; the grabs go to build/screenshots/.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "controls/kxcomctrls.h"
#include "controls/kxforms.h"
#include "controls/kxstdctl.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "main/flogon.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "testenv.h"
#include "xvfb.h"

namespace {

const QColor Bar(0xC7, 0xD9, 0xEB);

TEST(MainScreens, OnAnXServer) {
    const QString Dir = kxtest::RunOnXServer(u"MainScreensInner.*"_qs);
    std::printf("screenshots in %s\n", qPrintable(Dir));
}

// Runs only inside the outer test, on its X server.
TEST(MainScreensInner, GrabsWithTheBarColour) {
    const QString Dir = qEnvironmentVariable("KX_SCREENS_DIR");
    if (Dir.isEmpty()) GTEST_SKIP() << "run by MainScreens.OnAnXServer";
    InitializeCoreServices();
    TkxMsgAnswerScope Answers;  // any question is answered at once
    {
        TfrmMain Main;
        Main.resize(1100, 700);
        Main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
        QTest::qWait(200);
        QImage Shot = Main.grab().toImage();
        QMenuBar* Menu = Main.menuBar();
        const QPoint RightEnd = Menu->mapTo(&Main, QPoint(Menu->width() - 3, Menu->height() / 2));
        EXPECT_EQ(Shot.pixelColor(RightEnd), Bar);
        // The empty workspace list at the bottom, under the child area and its splitter.
        EXPECT_TRUE(Main.lstWorkSpace->isVisible());
        EXPECT_EQ(Main.lstWorkSpace->height(), 100);
        EXPECT_GT(Main.lstWorkSpace->mapTo(&Main, QPoint()).y(),
                  Main.mdiArea()->mapTo(&Main, QPoint()).y() + Main.mdiArea()->height());
        Shot.save(QDir(Dir).filePath(u"main-no-connection.png"_qs));

        if (kxtest::HasServer()) {
            const kxtest::PgServer& S = kxtest::Server();
            new TfrmObject(&Main, S.host, S.port, S.database, u"public"_qs, S.user, S.password, 0x00F0CAA6);
            auto* Child = CreateForm<TkxForm>(&Main);
            Child->setWindowTitle(u"子ウィンドウ"_qs);
            Child->CreateTaskButton();
            Child->SetTaskCaption(u"子ウィンドウ"_qs);
            Child->show();
            Child->SubWindow()->showMaximized();
            QTest::qWait(300);
            Shot = Main.grab().toImage();
            // The band beside the maximized child's buttons.
            const QWidget* Buttons = Menu->cornerWidget(Qt::TopRightCorner);
            const int X =
                Buttons && Buttons->isVisible() ? Buttons->geometry().left() - 5 : Menu->width() - 3;
            EXPECT_EQ(Shot.pixelColor(Menu->mapTo(&Main, QPoint(X, Menu->height() / 2))), Bar);
            Shot.save(QDir(Dir).filePath(u"main-logged-on.png"_qs));
        }

        QMenu* View = Main.findChild<QMenu*>(u"mnuDisplay"_qs);
        View->popup(
            Main.mapToGlobal(Menu->mapTo(&Main, Menu->actionGeometry(View->menuAction()).bottomLeft())));
        QTest::qWait(300);
        Main.screen()->grabWindow(0).save(QDir(Dir).filePath(u"main-view-menu.png"_qs));
        View->hide();

        // The logon dialog with three saved, coloured entries.
        auto* Logon = new TfrmLogon(&Main);
        const struct {
            const char16_t *User, *Host, *Db;
            int Colour;
        } Entries[] = {{u"scott", u"db1.example", u"sales", 1},
                       {u"hr", u"db2.example", u"hr", 3},
                       {u"admin", u"localhost", u"postgres", 5}};
        for (const auto& E : Entries) {
            Logon->txtUserID->setText(QString::fromUtf16(E.User));
            Logon->txtHost->setText(QString::fromUtf16(E.Host));
            Logon->txtDatabase->setText(QString::fromUtf16(E.Db));
            Logon->txtPort->setText(u"5432"_qs);
            Logon->txtSchema->setText(u"public"_qs);
            Logon->cbxPersonalColor->setCurrentIndex(E.Colour + 1);
            Logon->chkSave->setChecked(true);
            Logon->SaveConnectionList(true);
        }
        Logon->LoadConnectionList();
        Logon->show();
        QTest::qWait(300);
        Logon->grab().save(QDir(Dir).filePath(u"logon-dialog.png"_qs));
        delete Logon;

        // A connection window with its tree and the detailed TABLE list of pg_catalog.
        if (kxtest::HasServer()) {
            const kxtest::PgServer& S = kxtest::Server();
            GlobalOption.TreeData = true;
            GlobalOption.ShowTable = GlobalOption.ShowView = GlobalOption.ShowFunc = true;
            auto* W = new TfrmObject(&Main, S.host, S.port, S.database, u"pg_catalog"_qs, S.user, S.password,
                                     0x00C0FFC0);
            QTreeWidgetItem* Schema = W->lstTree->currentItem();
            ASSERT_NE(Schema, nullptr);
            ASSERT_GT(Schema->childCount(), 0);
            W->lstTree->setCurrentItem(Schema->child(0));  // TABLE
            W->ShowObject(false);
            EXPECT_GT(W->ObjectCount(), 10);
            qobject_cast<QMdiSubWindow*>(W->parentWidget())->showMaximized();
            QTest::qWait(300);
            Main.grab().save(QDir(Dir).filePath(u"connection-window.png"_qs));
        }
        Main.close();
    }
    FinalizeCoreServices();
}

}  // namespace
