// The DDL preview dialog, driven through its real modal loop.

#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "controls/fddlpreview.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxreg.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "fakemainwindow.h"
#include "platform/encoding/encoding.h"
#include "platform/ui/application.h"

namespace {

// SetUp deletes this key, so a placement left by an earlier test can't move the next dialog. The
// tests also use it as evidence: its absence shows that no placement was stored, and values
// planted in it steer the next opening.
const QString PreviewKey = SettingsKeyPath(u"GUI\\SQLPREVIEW"_qs);

class DdlPreview : public ::testing::Test {
protected:
    // ShowDDL is on by default because ShowWindow opens the dialog just when it is set. The main
    // window gets a fixed place, since the placement test measures the centring against it.
    void SetUp() override {
        SavedOption = GlobalOption;
        GlobalOption.ShowDDL = true;
        Main.setGeometry(100, 80, 600, 450);
        Main.show();
        TkxRegistry Reg;
        Reg.DeleteKey(PreviewKey);
    }
    // The save routines set by the tests capture locals of the test body by reference, so the
    // routine is emptied before another test could call it.
    void TearDown() override {
        GlobalOption = SavedOption;
        SetDDLSaveFileProc({});
    }

    // ShowWindow with Drive run on the shown dialog; a dialog Drive leaves open is cancelled.
    bool Run(QStringList& Lines, const QString& Schema, const QString& Name,
             const std::function<void(TfrmDDLPreview&)>& Drive) {
        // The timer callback runs inside ShowWindow's modal loop, while these locals are still
        // alive. Driven stays false if ShowWindow returned without showing a dialog, and the check
        // after it then fails.
        bool Driven = false;
        auto* Poll = new QTimer;
        Poll->setInterval(5);
        QObject::connect(Poll, &QTimer::timeout, [&, Poll] {
            auto* Form = qobject_cast<TfrmDDLPreview*>(QApplication::activeModalWidget());
            // An early tick may find no modal widget or one not yet visible; the next tick tries
            // again.
            if (!Form || !Form->isVisible()) return;
            // The timer stops before Drive runs, as Drive may process events and a further tick
            // would drive the same dialog twice. deleteLater is needed because this is the timer's
            // own signal.
            Poll->stop();
            Poll->deleteLater();
            Driven = true;
            Drive(*Form);
            // A dialog that Drive already closed must be left alone: a second reject would turn an
            // accepted result into a cancelled one.
            if (Form->isVisible()) Form->reject();
        });
        // ShowWindow blocks until the dialog closes, so the timer has to be running before the
        // call.
        Poll->start();
        const bool Result = TfrmDDLPreview::ShowWindow(Lines, Schema, Name);
        EXPECT_TRUE(Driven);
        return Result;
    }

    TkxOption SavedOption;
    kxtest::TFakeMainWindow Main;
};

// A file that can't be opened gives an empty array, so a missing file shows up as a content
// mismatch in the comparison.
QByteArray ReadAll(const QString& Path) {
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

}  // namespace

TEST_F(DdlPreview, OptionOffRunsAtOnceWithoutAWindow) {
    GlobalOption.ShowDDL = false;
    QStringList Lines{u"DROP TABLE t"_qs, u";"_qs};
    const QStringList Before = Lines;
    bool Shown = false;
    // If ShowWindow entered a modal loop, this zero timer would fire inside it and see the dialog.
    // Otherwise it fires in processEvents below, when no modal widget exists.
    QTimer::singleShot(0, [&] { Shown = QApplication::activeModalWidget() != nullptr; });
    EXPECT_TRUE(TfrmDDLPreview::ShowWindow(Lines, u"app"_qs, u"t"_qs));
    QApplication::processEvents();
    EXPECT_FALSE(Shown);
    EXPECT_EQ(Lines, Before);
    TkxRegistry Reg;
    EXPECT_FALSE(Reg.KeyExists(PreviewKey));
}

TEST_F(DdlPreview, CaptionAndProposedFileName) {
    struct Case {
        QString Schema, Name, Caption, File;
    };
    // An empty schema drops the prefix and its dot. The defragmentation title is no object name:
    // the caption leaves the schema out and the file is called script, so schema app gives
    // app.script.sql.
    const Case Cases[] = {
        {u"app"_qs, u"t1"_qs, u"app.t1 のコンパイル"_qs, u"app.t1.sql"_qs},
        {u""_qs, u"r1"_qs, u"r1 のコンパイル"_qs, u"r1.sql"_qs},
        {u"app"_qs, u"インデックスの断片化解消"_qs, u"インデックスの断片化解消を実行"_qs,
         u"app.script.sql"_qs},
        {u""_qs, u"インデックスの断片化解消"_qs, u"インデックスの断片化解消を実行"_qs, u"script.sql"_qs},
    };
    for (const Case& C : Cases) {
        QStringList Lines{u"SELECT 1"_qs};
        QString Caption, Proposed;
        SetDDLSaveFileProc([&](QWidget*, const QString& Name) {
            Proposed = Name;
            return QString();  // cancelled: nothing is written, nothing is said
        });
        // The scope records message requests, so an empty list afterwards shows that the cancelled
        // save put up no message.
        TkxMsgAnswerScope Answers;
        Run(Lines, C.Schema, C.Name, [&](TfrmDDLPreview& F) {
            Caption = F.windowTitle();
            EXPECT_TRUE(F.chkModifySource->isHidden());
            EXPECT_TRUE(F.txtLog->ReadOnly());
            F.btnSave->click();
            EXPECT_TRUE(F.isVisible());
        });
        EXPECT_EQ(Caption, C.Caption);
        EXPECT_EQ(Proposed, C.File);
        EXPECT_TRUE(Answers.Requests.isEmpty());
    }
}

TEST_F(DdlPreview, OkGivesBackTheVeryLinesAndTheCloseBoxGivesFalse) {
    // The tab, the empty line and the leading blanks must all survive the trip through the editor.
    const QStringList Given{u"CREATE TABLE 表 (\tid int,"_qs, u""_qs, u"  名前 text)"_qs, u";"_qs};
    QStringList Lines = Given;
    EXPECT_TRUE(Run(Lines, u"app"_qs, u"表"_qs, [](TfrmDDLPreview& F) { F.btnOK->click(); }));
    EXPECT_EQ(Lines, Given);  // no extra empty last line from the editor's CR LF

    // A list that really ends in an empty line must keep it. Stripping all trailing empty lines
    // would pass the check above but return one item here instead of two.
    QStringList EndsEmpty{u"a"_qs, u""_qs};
    EXPECT_TRUE(Run(EndsEmpty, u""_qs, u"x"_qs, [](TfrmDDLPreview& F) { F.btnOK->click(); }));
    EXPECT_EQ(EndsEmpty, (QStringList{u"a"_qs, u""_qs}));

    Lines = Given;
    EXPECT_FALSE(Run(Lines, u"app"_qs, u"表"_qs, [](TfrmDDLPreview& F) { F.close(); }));
    EXPECT_EQ(Lines, Given);
    EXPECT_FALSE(Run(Lines, u"app"_qs, u"表"_qs, [](TfrmDDLPreview& F) { F.btnCancel->click(); }));
    EXPECT_EQ(Lines, Given);
}

TEST_F(DdlPreview, SavedFileHasTheEncodingsMarkAndCrLfAfterEveryLine) {
    const QStringList Given{u"COMMENT ON TABLE t IS '表'"_qs, u";"_qs};
    const QByteArray Body = u"COMMENT ON TABLE t IS '表'\r\n;\r\n"_qs.toUtf8();
    struct Case {
        int Encoding;
        QByteArray Expected;
    };
    const QString Text = u"COMMENT ON TABLE t IS '表'\r\n;\r\n"_qs;
    // Each case pairs an Encoding value with its leading mark and the encoded text. In the CP932
    // case 表 is the two bytes 95 5C, the second of which equals a backslash and must not be
    // altered.
    const Case Cases[] = {
        {2, QByteArray("\xEF\xBB\xBF") + Body},
        {3, QByteArray("\xFF\xFE") + TEncoding::Unicode()->GetBytes(Text)},
        {4, QByteArray("\xFE\xFF") + TEncoding::BigEndianUnicode()->GetBytes(Text)},
        {0, QByteArray("COMMENT ON TABLE t IS '\x95\x5C'\r\n;\r\n")},  // CP932, no mark
    };
    QTemporaryDir Dir;
    for (const Case& C : Cases) {
        GlobalOption.Encoding = C.Encoding;
        const QString Path = Dir.filePath(u"out%1.sql"_qs.arg(C.Encoding));
        SetDDLSaveFileProc([&](QWidget*, const QString&) { return Path; });
        QStringList Lines = Given;
        TkxMsgAnswerScope Answers;
        // Read inside the callback, because Run rejects a dialog that is still open before it
        // returns.
        bool StillOpen = false;
        Run(Lines, u"app"_qs, u"t"_qs, [&](TfrmDDLPreview& F) {
            F.btnSave->click();
            StillOpen = F.isVisible();
        });
        EXPECT_TRUE(StillOpen);
        EXPECT_EQ(ReadAll(Path), C.Expected) << C.Encoding;
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_EQ(Answers.Requests[0].Text, u"SQL文の保存が完了しました。"_qs);
    }
}

TEST_F(DdlPreview, FailedSaveLeavesTheOldFileWholeAndIsShown) {
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(u"old.sql"_qs);
    {
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("old content\r\n");
    }
    // The folder takes no new file, so no temporary file can be made beside the target.
    ASSERT_TRUE(QFile::setPermissions(Dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                      QFileDevice::ReadOther | QFileDevice::ExeOther));
    // The folder's ReadOther and ExeOther bits keep it passable for the unprivileged user, so the
    // old file stays reachable and it is the creation of a new one that fails.
    const bool AsRoot = ::geteuid() == 0;
    SetDDLSaveFileProc([&](QWidget*, const QString&) { return Path; });
    QStringList Shown;
    SetShowExceptionRoutine([&](std::exception_ptr E) { Shown << ExceptionText(E); });
    TkxMsgAnswerScope Answers;
    QStringList Lines{u"DROP TABLE t"_qs, u";"_qs};
    bool StillOpen = false;
    Run(Lines, u""_qs, u"t"_qs, [&](TfrmDDLPreview& F) {
        // root ignores the folder's mode; take the rights of nobody for the write
        if (AsRoot) {
            ASSERT_EQ(::seteuid(65534), 0);
        }
        F.btnSave->click();
        // seteuid changes the effective id and leaves the saved one at 0, which lets the process
        // return to root before the later steps need its rights.
        if (AsRoot) {
            ASSERT_EQ(::seteuid(0), 0);
        }
        StillOpen = F.isVisible();
    });
    SetShowExceptionRoutine({});
    // The folder must be writable again before QTemporaryDir removes its contents.
    QFile::setPermissions(Dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(StillOpen);
    EXPECT_EQ(ReadAll(Path), QByteArray("old content\r\n"));
    EXPECT_EQ(Shown.size(), 1);
    EXPECT_TRUE(Answers.Requests.isEmpty());  // no success message
}

TEST_F(DdlPreview, PlacementIsWrittenWhenMaximisedAndAnOffDesktopCornerIsCentred) {
    QStringList Lines{u"SELECT 1"_qs};
    Run(Lines, u""_qs, u"x"_qs, [](TfrmDDLPreview& F) {
        F.showMaximized();
        // Lets the maximised state take effect before the dialog closes and stores its placement.
        QApplication::processEvents();
        F.close();
    });
    {
        TkxRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey(PreviewKey, false));
        for (const QString& Name : {u"Left"_qs, u"Top"_qs, u"Width"_qs, u"Height"_qs})
            EXPECT_TRUE(Reg.ValueExists(Name)) << Name.toStdString();
    }
    {
        TkxRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey(PreviewKey, true));
        // A corner at 30000, 30000 is meant to lie off the desktop, while 300 by 200 is a usable
        // size: the position is replaced and the size is kept.
        Reg.WriteInteger(u"Left"_qs, 30000);
        Reg.WriteInteger(u"Top"_qs, 30000);
        Reg.WriteInteger(u"Width"_qs, 300);
        Reg.WriteInteger(u"Height"_qs, 200);
    }
    QPoint Centre, MainCentre = Main.frameGeometry().center();
    QSize Size;
    Run(Lines, u""_qs, u"x"_qs, [&](TfrmDDLPreview& F) {
        Centre = F.frameGeometry().center();
        Size = F.size();
    });
    EXPECT_EQ(Size, QSize(300, 200));
    // Centring halves widths and heights, so a few pixels are allowed for rounding.
    EXPECT_LE((Centre - MainCentre).manhattanLength(), 4) << Centre.x() << "," << Centre.y();
}
