/*
 * Drives the main window through creation, closing and destruction, and checks what each stage
 * does to the global state and the settings store. Options flow from the store into GlobalOption
 * when the window is created and back into the store when it closes, so tests prepare the store
 * first and inspect it after the close. Message boxes would block a test, so code that may raise
 * one runs under a helper that answers them. Other tests cover the lookup of child windows and the
 * globals that live only as long as the window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTimer>

#include "controls/kxCommonData.h"
#include "controls/kxstsbar.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_options.h"
#include "main/fmain.h"
#include "platform/registry/regstore.h"
#include "platform/ui/help.h"

namespace {

// Each test runs in a process of its own (CTest), with its own KXP_CONFIG_DIR.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { InitializeCoreServices(); }
    // Runs after the test body has returned, so windows local to the body are gone before the
    // services end.
    void TearDown() override { FinalizeCoreServices(); }

    // The message boxes shown while Body runs, each answered at once.
    static QStringList MessagesDuring(const std::function<void()>& Body) {
        QStringList texts;
        QTimer answer;
        // A modal box runs its own event loop inside Body, and the timer keeps firing there. A
        // tick that finds no message box in front does nothing and leaves it to the next one.
        QObject::connect(&answer, &QTimer::timeout, [&texts] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        // Started before Body, which may not return until a box is answered. The timer stops when
        // it is destroyed at the return.
        answer.start(20);
        Body();
        return texts;
    }

    // Returns the names of the values, not their contents, so comparing two results shows an added
    // or missing value but not a changed one. A key that can't be opened gives an empty list.
    static QStringList MainKeyValues() {
        TkxRegistry reg;
        QStringList names;
        if (reg.OpenKeyReadOnly(SettingsKeyPath())) reg.GetValueNames(names);
        return names;
    }
};

TEST_F(MainWindowTest, LoadsTheOptionsAtCreationAndWritesThemAtClose) {
    QStringList before;
    {
        TfrmMain window;
        EXPECT_EQ(GlobalMainWindow, &window);
        EXPECT_EQ(window.windowTitle(), QApplication::applicationDisplayName());
        EXPECT_EQ(GlobalOption.DefTopRecord, 1000);
        EXPECT_EQ(GlobalClientHome, GlobalOption.OracleHome);
        window.show();
        EXPECT_TRUE(MessagesDuring([&] { window.close(); }).isEmpty());
        before = MainKeyValues();
    }
    EXPECT_EQ(GlobalMainWindow, nullptr);
    // The exact number of values under the main key; saving one option more or fewer changes it.
    EXPECT_EQ(before.size(), 99);

    // The file itself: the main key's values and the feature subkeys, and no password anywhere.
    ASSERT_TRUE(TRegStore::User().Flush());
    QFile file(TRegStore::User().FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The quotes belong to the search text, so only a whole name matches: "Pass" is not found
    // inside "PlanPass", which therefore has its own check.
    EXPECT_FALSE(content.contains("\"Password\"")) << "a password value reached the settings file";
    EXPECT_FALSE(content.contains("\"Pass\""));
    EXPECT_FALSE(content.contains("\"PlanPass\""));
    for (const char* key : {"PRINTOPTION", "TEXTOUT", "EXPORT", "DBTEST", "EDITOR", "RESERVE"})
        EXPECT_TRUE(content.contains(QByteArray("\"") + key + "\"")) << key;

    // A second run leaves the values as they were.
    {
        TfrmMain again;
        again.close();
    }
    EXPECT_EQ(MainKeyValues(), before);
}

TEST_F(MainWindowTest, TheWorkbookExtensionIsAlwaysXlsx) {
    const struct {
        const char16_t *Stored, *Ext, *Filter;
    } Cases[] = {{nullptr, u".xlsx", u"Excelファイル(*.xlsx)|*.xlsx"},
                 {u"", u".xlsx", u"Excelファイル(*.xlsx)|*.xlsx"},
                 {u".xls", u".xlsx", u"Excelファイル(*.xlsx)|*.xlsx"}};
    for (const auto& C : Cases) {
        TkxRegistry reg;
        reg.OpenKey(SettingsKeyPath(), true);
        // A null entry stands for a value missing from the store, unlike the empty string, which
        // is stored as such.
        if (C.Stored)
            reg.WriteString(u"ExcelExt"_qs, QString::fromUtf16(C.Stored));
        else
            reg.DeleteValue(u"ExcelExt"_qs);
        TfrmMain window;
        EXPECT_EQ(GlobalOption.ExcelExt, QString::fromUtf16(C.Ext));
        EXPECT_EQ(GlobalExcelFilter, QString::fromUtf16(C.Filter));
        window.close();
        EXPECT_EQ(reg.ValueExists(u"ExcelExt"_qs), C.Stored != nullptr) << "the extension is not written";
    }
}

TEST_F(MainWindowTest, AFailedSaveIsShownOnceAndTheStoreIsLeftAsItWas) {
    // Created on the heap so that its destruction, too, can happen while messages are being
    // collected.
    auto* window = new TfrmMain;
    window->show();
    // The settings file's place is taken by a folder: nothing can be saved there.
    const QString path = TRegStore::User().FilePath();
    // The file has to go first, since a folder can't be created where a file of that name exists.
    // The subfolder keeps the new folder from being empty.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path + u"/kept"_qs));

    const QStringList shown = MessagesDuring([&] {
        window->close();
        window->close();
        delete window;
    });
    // Two closes and the destruction together may give only one message.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(u"設定の保存に失敗しました。\n"_qs)) << shown.first().toStdString();
    // The text must be longer than its fixed first line, so some detail has to follow the line
    // break.
    EXPECT_GT(shown.first().size(), int(u"設定の保存に失敗しました。\n"_qs.size()));
    EXPECT_TRUE(QDir(path + u"/kept"_qs).exists());
    QDir(path).removeRecursively();  // the later tests of this process save again
}

TEST_F(MainWindowTest, ChildrenAreFoundByClassAndCaption) {
    TfrmMain window;
    auto* a = new QWidget;
    a->setWindowTitle(u"SQL - a"_qs);
    auto* b = new QWidget;
    b->setWindowTitle(u"SQL - b"_qs);
    window.mdiArea()->addSubWindow(a)->show();
    window.mdiArea()->addSubWindow(b)->show();
    // Puts the first window in front, so that finding the second one with the last argument true
    // visibly changes the order.
    window.mdiArea()->setActiveSubWindow(window.mdiArea()->subWindowList().first());

    EXPECT_EQ(window.MDIChildren(), (QList<QWidget*>{a, b}));
    EXPECT_EQ(window.FindWindow(&QWidget::staticMetaObject, u"SQL - b"_qs, true), b);
    EXPECT_EQ(window.MDIChildren().first(), b) << "brought to the front";
    // The caption matches here but the class does not, and both are required.
    EXPECT_EQ(window.FindWindow(&QMainWindow::staticMetaObject, u"SQL - b"_qs, false), nullptr);
    EXPECT_EQ(window.FindWindow(&QWidget::staticMetaObject, u"SQL - c"_qs, false), nullptr);
    // A plain QWidget child does not count as a current form, even when it is active.
    EXPECT_EQ(window.CurrentForm(), nullptr);
    window.close();
}

TEST_F(MainWindowTest, OwnsTheRegistryTheHelpHandlerAndTheStatusBar) {
    {
        TfrmMain window;
        ASSERT_NE(ConnectionManager, nullptr);
        EXPECT_TRUE(HasApplicationHelpHandler());
        ASSERT_EQ(window.statusBar(), window.stsMain);
        ASSERT_EQ(window.stsMain->PanelCount(), 3);
        EXPECT_EQ(window.stsMain->PanelWidth(0), 100);
        EXPECT_EQ(window.stsMain->PanelAlignment(1), Qt::AlignHCenter);
        window.close();
        // Cleared at the close, before the window goes.
        EXPECT_EQ(ConnectionManager, nullptr);
    }
    // Checked outside the block because the handler is expected to be gone once the window is
    // destroyed.
    EXPECT_FALSE(HasApplicationHelpHandler());
}

}  // namespace
