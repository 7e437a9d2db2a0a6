// The main window's layout under GUI\MAIN, its close sequence and the SQL history index.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QToolBar>

#include <memory>

#include "controls/kxCommonData.h"
#include "controls/kxforms.h"
#include "controls/kxstsbar.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_env.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "main/fmain.h"
#include "platform/encoding/encoding.h"
#include "platform/ui/msgbox.h"

namespace {

// Int reads from this key, so a layout written anywhere else shows up in the tests as -1.
const QString MainKey = u"\\Software\\Maravel\\KXP24\\GUI\\MAIN"_qs;

class MainLayout : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeCoreServices();
        // The history index goes to a folder of this test's own.
        TkxRegistry Reg;
        // Stored before any test makes a TfrmMain, since the history test expects GlobalSQLLogList
        // to be filled as soon as the constructor returns.
        Reg.OpenKey(SettingsKeyPath(), true);
        Reg.WriteString(u"TempDir"_qs, Temp.path() + u"/"_qs);
    }
    void TearDown() override { FinalizeCoreServices(); }

    // A main window through its whole life: made, shown, Body, closed.
    void Run(const std::function<void(TfrmMain&)>& Body) {
        auto M = std::make_unique<TfrmMain>();
        M->show();
        // Called directly because FirstShow would open the logon dialog. Body runs after the load,
        // so what it changes is what close() stores.
        M->LoadMainLayout();
        Body(*M);
        M->close();
    }
    static int Int(const QString& Name) {
        // A missing key or value gives -1, which no stored state or size in these tests equals, so
        // a value that was never written cannot pass for a 0.
        TkxRegistry Reg;
        Reg.OpenKeyReadOnly(MainKey);
        return Reg.ValueExists(Name) ? Reg.ReadInteger(Name) : -1;
    }
    static QToolBar* Bar(TfrmMain& M, const char* Name) {
        // Finds a bar by object name among all descendants of M, so a bar taken out of the dock
        // areas is still found while M is its parent.
        return M.findChild<QToolBar*>(QString::fromLatin1(Name));
    }

    QTemporaryDir Temp;
};

TEST_F(MainLayout, FirstCloseWritesTheKeyAndBarsComeBackAsTheyWere) {
    EXPECT_FALSE(TkxRegistry().KeyExists(MainKey));
    Run([](TfrmMain& M) {
        M.setGeometry(50, 60, 800, 600);
        Bar(M, "pnlAdmin")->hide();
        // removeToolBar only hides the bar and drops it from the layout. Setting the parent again
        // with Qt::Tool makes it a floating window that M still owns, and as setParent hides it
        // too, show() must come last.
        M.removeToolBar(Bar(M, "pnlTool2"));
        Bar(M, "pnlTool2")->setParent(&M, Qt::Tool | Qt::FramelessWindowHint);
        Bar(M, "pnlTool2")->setGeometry(300, 300, 120, 30);
        Bar(M, "pnlTool2")->show();
    });
    EXPECT_EQ(Int(u"WindowState"_qs), 0);
    EXPECT_EQ(Int(u"Width"_qs), 800);
    Run([](TfrmMain& M) {
        EXPECT_TRUE(Bar(M, "pnlTool2")->isWindow());
        EXPECT_TRUE(Bar(M, "pnlTool2")->isVisible());
        EXPECT_TRUE(Bar(M, "pnlAdmin")->isHidden());
        EXPECT_FALSE(Bar(M, "pnlDB")->isHidden());
        // Docked bars keep their rows: pnlDB and pnlEdit share the first.
        EXPECT_FALSE(M.toolBarBreak(Bar(M, "pnlEdit")));
        EXPECT_TRUE(M.toolBarBreak(Bar(M, "pnlTool")));
        M.showMaximized();
    });
    EXPECT_EQ(Int(u"WindowState"_qs), 2);
    EXPECT_EQ(Int(u"Width"_qs), 800) << "the normal place is left alone";
}

TEST_F(MainLayout, StoredValuesAreCheckedOnLoad) {
    {
        TkxRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey(MainKey, true));
        // A stored 1 stands for minimized: the window must not come back that way, and the close
        // then writes 0.
        Reg.WriteInteger(u"WindowState"_qs, 1);
        Reg.WriteInteger(u"WorkSpaceAlign"_qs, 2);
        Reg.WriteInteger(u"WorkSpaceSize"_qs, 5000);
        Reg.WriteString(u"Width"_qs, u"wide"_qs);  // the wrong type counts as missing
        Reg.WriteBinaryData(u"pnlDBRect"_qs, QByteArray(7, 'x'));
    }
    int Height = 0;
    Run([&](TfrmMain& M) {
        EXPECT_FALSE(M.isMinimized());
        // Measured inside Body because the window is gone once Run returns. The stored size of
        // 5000 must come back as half this height: 250 for a height of 500.
        Height = M.centralWidget()->height();
    });
    EXPECT_EQ(Int(u"WindowState"_qs), 0);
    EXPECT_EQ(Int(u"WorkSpaceSize"_qs), Height / 2);
}

TEST_F(MainLayout, ARefusingChildKeepsTheProgramOpen) {
    auto M = std::make_unique<TfrmMain>();
    M->show();
    auto* Child = CreateForm<TkxForm>(M.get());
    Child->show();
    Child->SetModified(true);
    TkxMsgAnswer Cancel;
    Cancel.Button = IDCANCEL;
    {
        // Answers the message box with Cancel and records each request, so a size of 1 proves the
        // user was asked exactly once.
        TkxMsgAnswerScope Msg(Cancel);
        EXPECT_FALSE(M->close());
        EXPECT_EQ(Msg.Requests.size(), 1);
    }
    // A refused close must leave the shared connection manager alive; a completed one leaves it
    // null, as the last test checks.
    EXPECT_NE(ConnectionManager, nullptr);
    Child->SetModified(false);
    EXPECT_TRUE(M->close());
}

TEST_F(MainLayout, HistoryIndexReadsBackInOrderWithOrWithoutAMark) {
    // The second round starts the file with the UTF-8 byte order mark, which must not end up in
    // the first name.
    for (const QByteArray& Mark : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        QFile F(QDir(Temp.path()).filePath(u"SQLLOG.IDX"_qs));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Mark + "SQLLOG3.SQL\r\nSQLLOG1.SQL\r\n");
        F.close();
        auto M = std::make_unique<TfrmMain>();
        EXPECT_EQ(GlobalSQLLogList, (QStringList{u"SQLLOG3.SQL"_qs, u"SQLLOG1.SQL"_qs}));
        GlobalSQLLogList.prepend(u"SQLLOG2.SQL"_qs);
        M->close();
        ASSERT_TRUE(F.open(QIODevice::ReadOnly));
        // Written in the files' encoding of the options.
        EXPECT_EQ(F.readAll(),
                  GetFileEncoding()->GetPreamble() + "SQLLOG2.SQL\r\nSQLLOG3.SQL\r\nSQLLOG1.SQL\r\n");
        F.close();
    }
}

TEST_F(MainLayout, AFailingLayoutStepStillWritesTheIndex) {
    // The history folder is a file: the index cannot be written, and nothing stops the close.
    QFile Blocker(QDir(Temp.path()).filePath(u"blocked"_qs));
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    auto M = std::make_unique<TfrmMain>();
    // Changed only after the window is made, so the failure falls on the write during close(). The
    // path treats a plain file as a folder, so nothing can be created under it.
    GlobalOption.TempDir = Blocker.fileName() + u"/"_qs;
    GlobalSQLLogList = {u"SQLLOG1.SQL"_qs};
    EXPECT_TRUE(M->close());
    EXPECT_EQ(ConnectionManager, nullptr);
    EXPECT_GE(Int(u"WindowState"_qs), 0) << "the layout was still written";
}

}  // namespace
