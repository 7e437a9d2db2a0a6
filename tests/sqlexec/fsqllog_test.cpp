// The SQL history: storing with the number rule, reading entries back in the file encoding,
// previous/next, and the list window with preview, delete, move and find.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "controls/kxmemo.h"
#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_env.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "platform/encoding/encoding.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/stdctrls.h"
#include "sqlexec/fsqllog.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The permission bits of a file or folder (owner, group, others), as octal digits.
int Mode(const QString& Path) {
    // Asks the file system anew on each call, so a change of mode between two calls is seen.
    const QFileDevice::Permissions P = QFileInfo(Path).permissions();
    int R = 0;
    // Qt's permission flags have other numeric values than the Unix mode, so they are mapped one
    // by one. Owner read and write give 0400 | 0200 = 0600.
    const std::pair<QFileDevice::Permission, int> Bits[] = {
        {QFileDevice::ReadOwner, 0400}, {QFileDevice::WriteOwner, 0200}, {QFileDevice::ExeOwner, 0100},
        {QFileDevice::ReadGroup, 040},  {QFileDevice::WriteGroup, 020},  {QFileDevice::ExeGroup, 010},
        {QFileDevice::ReadOther, 04},   {QFileDevice::WriteOther, 02},   {QFileDevice::ExeOther, 01},
    };
    for (const auto& [Bit, Value] : Bits)
        if (P & Bit) R |= Value;
    return R;
}

// The same text is expected whether the entry's file or the index could not be written.
const QString StoreFailed = u"ファイルのアクセスに失敗しました。OSの権限を見直してください。"_s;

class SqlLog : public ::testing::Test {
protected:
    // Storing and loading work on global options and a global list, so both are saved before the
    // test changes them.
    void SetUp() override {
        SavedOption = GlobalOption;
        SavedList = GlobalSQLLogList;
        // The folder does not exist yet, so a test can see whether storing makes it. File names
        // are appended directly to this path, so the slash at the end is needed.
        GlobalOption.TempDir = Dir.filePath(u"temp"_s) + u'/';
        GlobalOption.SQLBuf = 3;
        // Files are then UTF-8 with a byte order mark, which Text and the expected index bytes
        // rely on.
        GlobalOption.Encoding = 2;
        GlobalSQLLogList.clear();
    }
    void TearDown() override {
        // Puts the globals back, or later tests in the same process would run with this folder and
        // buffer size.
        GlobalOption = SavedOption;
        GlobalSQLLogList = SavedList;
    }

    QByteArray Bytes(const QString& Name) const {
        QFile F(SQLHistoryPath(Name));
        // The marker makes a file that cannot be opened differ from an empty one in a failed
        // comparison.
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("(missing)");
    }
    // Decodes as UTF-8 whatever the option says, so it fits tests that leave the encoding at 2.
    QString Text(const QString& Name) const { return TEncoding::DecodeText(Bytes(Name), TEncoding::UTF8()); }
    // Stores each text; all must succeed without a message.
    void StoreAll(const QStringList& Texts) {
        // Messages raised during the scope are collected in Requests, where a test can check them
        // without a user to answer.
        TkxMsgAnswerScope Msg;
        for (const QString& T : Texts) EXPECT_TRUE(StoreSQLHistory(T)) << T.toStdString();
        EXPECT_TRUE(Msg.Requests.isEmpty());
    }

    // GoogleTest builds a new fixture for each test, so each one starts with its own empty folder,
    // which is deleted with this object.
    QTemporaryDir Dir;
    TkxOption SavedOption;
    QStringList SavedList;
};

TEST_F(SqlLog, FourStoresOfThreeReuseTheOldestNumber) {
    // The newest name goes to the front: after three stores the list is 3, 2, 1. The fourth store
    // drops number 1 from the end, writes over its file and puts it in front, giving 1, 3, 2.
    StoreAll({u"select 1"_s, u"select 2"_s, u"select 3"_s, u"select 4"_s});
    const QStringList Expected{u"SQLLOG1.SQL"_s, u"SQLLOG3.SQL"_s, u"SQLLOG2.SQL"_s};
    EXPECT_EQ(GlobalSQLLogList, Expected);
    EXPECT_EQ(Text(u"SQLLOG1.SQL"_s), u"select 4"_s);
    EXPECT_EQ(Text(u"SQLLOG2.SQL"_s), u"select 2"_s);
    // The index keeps the order of the list, one name to a line, with a CRLF after the last one
    // too.
    EXPECT_EQ(Bytes(u"SQLLOG.IDX"_s),
              "\xEF\xBB\xBF"
              "SQLLOG1.SQL\r\nSQLLOG3.SQL\r\nSQLLOG2.SQL\r\n");
    // The folder made for the history and every file in it are the user's only.
    EXPECT_EQ(Mode(GlobalOption.TempDir), 0700);
    for (const QString& Name : Expected + QStringList{u"SQLLOG.IDX"_s})
        EXPECT_EQ(Mode(SQLHistoryPath(Name)), 0600) << Name.toStdString();
}

TEST_F(SqlLog, AnExistingFileBecomesOwnerOnlyWhenItsNumberIsReused) {
    QDir().mkpath(GlobalOption.TempDir);
    QFile Old(SQLHistoryPath(u"SQLLOG1.SQL"_s));
    ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
    Old.write("left from before");
    Old.close();
    // Writing into an existing file leaves its mode as it was, so the read right for others would
    // survive unless storing sets the mode itself.
    QFile::setPermissions(Old.fileName(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // The list is empty, so the store takes number 1 and meets the file left there.
    StoreAll({u"new"_s});
    EXPECT_EQ(Text(u"SQLLOG1.SQL"_s), u"new"_s);
    EXPECT_EQ(Mode(Old.fileName()), 0600);
}

TEST_F(SqlLog, ALoweredBufferTrimsTheIndexAndStoringGoesOn) {
    // With room for two, one old name may stay beside the new entry, and that is the newest,
    // number 5. Number 1 has fallen out and is used for the new file. With room for one no old
    // name stays, and number 1 is taken again.
    GlobalSQLLogList = {u"SQLLOG5.SQL"_s, u"SQLLOG4.SQL"_s, u"SQLLOG3.SQL"_s, u"SQLLOG2.SQL"_s,
                        u"SQLLOG1.SQL"_s};
    GlobalOption.SQLBuf = 2;
    StoreAll({u"a"_s});
    EXPECT_EQ(GlobalSQLLogList, (QStringList{u"SQLLOG1.SQL"_s, u"SQLLOG5.SQL"_s}));
    GlobalOption.SQLBuf = 1;
    StoreAll({u"b"_s});
    EXPECT_EQ(GlobalSQLLogList, QStringList{u"SQLLOG1.SQL"_s});
    EXPECT_EQ(Text(u"SQLLOG1.SQL"_s), u"b"_s);
}

TEST_F(SqlLog, BufferZeroStoresNothing) {
    GlobalOption.SQLBuf = 0;
    GlobalSQLLogList = {u"SQLLOG1.SQL"_s};
    TkxMsgAnswerScope Msg;
    // False without a message means that the history is switched off; a failed write gives false
    // with a message. The old index entry stays and the folder is not made.
    EXPECT_FALSE(StoreSQLHistory(u"x"_s));
    EXPECT_EQ(GlobalSQLLogList, QStringList{u"SQLLOG1.SQL"_s});
    EXPECT_FALSE(QFileInfo::exists(GlobalOption.TempDir));
    EXPECT_TRUE(Msg.Requests.isEmpty());
}

TEST_F(SqlLog, AFailedWriteIsReportedAndLeavesNoNameInTheIndex) {
    // The temp folder would have to be made under a plain file.
    QFile Blocker(Dir.filePath(u"file"_s));
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    // A path below a plain file cannot be created even by root, whom permission bits would not
    // stop.
    GlobalOption.TempDir = Dir.filePath(u"file/temp/"_s);
    GlobalSQLLogList = {u"SQLLOG2.SQL"_s};
    TkxMsgAnswerScope Msg;
    EXPECT_FALSE(StoreSQLHistory(u"x"_s));
    // A name may enter the list after its file is written and not before, or the index would point
    // to an entry that does not exist.
    EXPECT_EQ(GlobalSQLLogList, QStringList{u"SQLLOG2.SQL"_s});
    ASSERT_EQ(Msg.Requests.size(), 1);
    EXPECT_EQ(Msg.Requests[0].Text, StoreFailed);
    EXPECT_EQ(Msg.Requests[0].Flags, MB_OK | MB_ICONERROR);

    // The entry's file written but not the index: the entry stands, the message shows.
    GlobalOption.TempDir = Dir.filePath(u"temp/"_s);
    QDir().mkpath(GlobalOption.TempDir + u"SQLLOG.IDX"_s);  // a folder where the index goes
    // The return value speaks for the entry, not for the index: true here, although the message
    // appears.
    EXPECT_TRUE(StoreSQLHistory(u"y"_s));
    EXPECT_EQ(GlobalSQLLogList, (QStringList{u"SQLLOG1.SQL"_s, u"SQLLOG2.SQL"_s}));
    // The same scope is still collecting, so 2 counts the message of the first failure as well.
    ASSERT_EQ(Msg.Requests.size(), 2);
    EXPECT_EQ(Msg.Requests[1].Text, StoreFailed);
}

TEST_F(SqlLog, EntriesAreWrittenAndReadInTheFileEncoding) {
    const QString Sql = u"select 'あ' -- 日本語\r\nfrom t"_s;
    struct TCase {
        int Encoding;
        // An empty preamble fits whatever the file begins with, so for encoding 0 it is reading
        // the text back that proves the case.
        QByteArray Preamble;
    } Cases[] = {{2, "\xEF\xBB\xBF"}, {3, "\xFF\xFE"}, {4, "\xFE\xFF"}, {0, ""}};
    for (const TCase& C : Cases) {
        GlobalOption.Encoding = C.Encoding;
        // With an empty list the store takes number 1 again, so each round checks the same file
        // name.
        GlobalSQLLogList.clear();
        StoreAll({Sql});
        EXPECT_TRUE(Bytes(u"SQLLOG1.SQL"_s).startsWith(C.Preamble)) << C.Encoding;
        QString Back;
        // Entries are read in the encoding set now, so the option must not change between storing
        // and loading.
        EXPECT_TRUE(LoadSQLHistoryEntry(0, Back)) << C.Encoding;
        EXPECT_EQ(Back, Sql) << C.Encoding;
    }
}

// A long entry is written in parts: the file holds the same bytes as the whole text encoded at
// once, also where a part ends inside a long line (of surrogate pairs) and between lines.
TEST_F(SqlLog, ALongEntryIsWrittenAsTheWholeTextEncoded) {
    QString Lines;
    for (int I = 0; I < 40'000; ++I) Lines += u"\r\nselect 'あ', "_s + QString::number(I) + u" -- 日本語"_s;
    // Every pair after the "x" starts at an odd index. CP932 holds no pair: a long line of kana.
    const QString Pairs = u"x"_s + u"𝄞"_s.repeated(600'000) + Lines;
    const QString Kana = u"あ"_s.repeated(1'100'000) + Lines;
    const struct {
        int Encoding;
        // A reference avoids copying strings of over a million units; both strings outlive the
        // table.
        const QString& Sql;
    } Cases[] = {{2, Pairs}, {3, Pairs}, {4, Pairs}, {1, Pairs}, {0, Kana}};
    for (const auto& C : Cases) {
        GlobalOption.Encoding = C.Encoding;
        GlobalSQLLogList.clear();
        StoreAll({C.Sql});
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print megabytes on a mismatch.
        EXPECT_TRUE(Bytes(u"SQLLOG1.SQL"_s) == TEncoding::EncodeText(C.Sql, GetFileEncoding(C.Encoding)))
            << C.Encoding;
    }
}

TEST_F(SqlLog, LoadingAMissingEntryGivesFalseAndNoText) {
    GlobalSQLLogList = {u"SQLLOG9.SQL"_s};
    // Filled beforehand to show that a failed load clears the caller's text instead of leaving the
    // old one.
    QString Back = u"old"_s;
    EXPECT_FALSE(LoadSQLHistoryEntry(0, Back));
    EXPECT_TRUE(Back.isEmpty());
    // Positions behind the end and below zero are refused rather than read from the list.
    EXPECT_FALSE(LoadSQLHistoryEntry(1, Back));
    EXPECT_FALSE(LoadSQLHistoryEntry(-1, Back));
}

TEST_F(SqlLog, ALoadedEntryLeavesTheEditorUnmodifiedWithoutUndo) {
    StoreAll({u"select 1\r\nfrom a"_s, u"select 2"_s});
    TkxMemo Memo(nullptr, nullptr);
    Memo.Lines.SetText(u"typed\r\ntext"_s);
    // Moves the cursor away from the start so that its reset by the load can be seen.
    Memo.SetRowCol(1, 2);
    // The list reads newest first, so position 1 is the entry stored first.
    EXPECT_TRUE(LoadSQLHistoryIntoEditor(Memo, 1));
    EXPECT_EQ(Memo.Lines.Text(), u"select 1\r\nfrom a"_s);
    EXPECT_FALSE(Memo.Modified());
    // Undo must not lead back to the typed text, since the loaded entry replaces it as a new
    // start.
    EXPECT_FALSE(Memo.CanUndo());
    EXPECT_EQ(Memo.Row(), 0);
    EXPECT_EQ(Memo.Col(), 0);
    QFile::remove(SQLHistoryPath(GlobalSQLLogList.at(0)));
    // A failed load empties the editor as well, so the text of the entry before cannot be taken
    // for this one.
    EXPECT_FALSE(LoadSQLHistoryIntoEditor(Memo, 0));
    EXPECT_EQ(Memo.Lines.Text(), QString());
}

TEST(SqlLogNavigation, PreviousAndNext) {
    struct TCase {
        // FLog is a position in the newest-first list, or -1 when no entry is shown, so previous
        // counts up and next counts down. Getting FLog back means there is nowhere to go.
        int FLog, Count, Prev, Next;
    } Cases[] = {
        {-1, 3, 0, -1},                 // nothing shown: previous loads the newest, next does nothing
        {0, 3, 1, -1},                  // next from the newest empties the editor
        {1, 3, 2, 0},    {2, 3, 2, 1},  // previous at the oldest does nothing
        {-1, 0, -1, -1},                // no history
        {5, 3, 5, 2},                   // entries removed in the list window: next comes back to the last
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(SQLHistoryPrev(C.FLog, C.Count), C.Prev) << C.FLog << "/" << C.Count;
        EXPECT_EQ(SQLHistoryNext(C.FLog, C.Count), C.Next) << C.FLog << "/" << C.Count;
    }
}

TEST(SqlLogItem, TimeFourBlanksAndTheFirstFiveLines) {
    const QDateTime T(QDate(2026, 3, 4), QTime(5, 6, 7));
    // An empty text leaves the time and the blanks, which serve as the expected start below. The
    // time format is thus checked just for its leading year.
    const QString Prefix = SQLHistoryItemText(T, QString());
    ASSERT_TRUE(Prefix.endsWith(u"    "_s));
    EXPECT_TRUE(Prefix.startsWith(u"2026"_s));
    struct TCase {
        // Lines from the sixth on are dropped, a trailing line end adds no blank, and a bare LF
        // parts lines like CRLF.
        QString Text, Rest;
    } Cases[] = {
        {u"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng"_s, u"a b c d e"_s},
        {u"select *\r\nfrom t\r\n"_s, u"select * from t"_s},
        {u"one\nline ends\nof LF"_s, u"one line ends of LF"_s},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(SQLHistoryItemText(T, C.Text), Prefix + C.Rest) << C.Rest.toStdString();
}

// ---- The list window

class SqlLogWindow : public SqlLog {
protected:
    void SetUp() override {
        // Has to run first: it sets the folder and empties the list that the stores below fill.
        SqlLog::SetUp();
        // After the stores row 0 is SQLLOG3.SQL, row 1 is SQLLOG2.SQL and row 2 is SQLLOG1.SQL;
        // the tests below remove files by these names.
        GlobalOption.SQLBuf = 10;
        // Stored oldest first: the list reads newest first.
        StoreAll({u"select OLD\r\nfrom a"_s, u"select 2"_s, u"SELECT SOMETHING FROM B"_s});
        // Fills the list from the index, so it comes after the stores.
        Form.Prepare(nullptr);
        Form.show();
    }

    QStringList Items() const {
        QStringList R;
        // Cuts off the time, which would change from run to run, by taking what follows the first
        // four blanks.
        for (int I = 0; I < Form.lstSQL->count(); ++I)
            R << Form.lstSQL->item(I)->text().section(u"    "_s, 1);
        return R;
    }
    // Rows must not be empty, because its first element becomes the current row.
    void Select(std::initializer_list<int> Rows) {
        Form.lstSQL->clearSelection();
        for (int Row : Rows) Form.lstSQL->item(Row)->setSelected(true);
        // The Select flag keeps the other rows selected; the call without it would leave this row
        // as the single one.
        Form.lstSQL->setCurrentRow(*Rows.begin(), QItemSelectionModel::Select);
    }

    TfrmSQLLog Form;
};

TEST_F(SqlLogWindow, ItemsPreviewAndAChoice) {
    EXPECT_EQ(Items(), (QStringList{u"SELECT SOMETHING FROM B"_s, u"select 2"_s, u"select OLD from a"_s}));
    Form.lstSQL->setCurrentRow(2);
    EXPECT_EQ(Form.txtSQL->Lines.Text(), u"select OLD\r\nfrom a"_s);
    EXPECT_EQ(Form.txtSQL->Row(), 0);
    Form.btnSelect->click();
    EXPECT_FALSE(Form.isVisible());
    // The result is the row in the list, which is also the position to load from the history.
    EXPECT_EQ(Form.Result(), 2);
}

TEST_F(SqlLogWindow, AnUnreadableEntryIsAnEmptyItemAndAnEmptyPreview) {
    QFile::remove(SQLHistoryPath(u"SQLLOG2.SQL"_s));
    // The items were made while the file still existed, so the list is built again.
    Form.Prepare(nullptr);
    EXPECT_EQ(Form.lstSQL->item(1)->text(), QString());
    // Shows a readable entry first, so the empty preview of row 1 proves that the old text was
    // cleared.
    Form.lstSQL->setCurrentRow(0);
    Form.lstSQL->setCurrentRow(1);
    EXPECT_EQ(Form.txtSQL->Lines.Text(), QString());
}

TEST_F(SqlLogWindow, DeletedEntriesStayDeletedWhenClosedWithoutAChoice) {
    Select({0, 2});
    QTest::keyClick(Form.lstSQL, Qt::Key_Delete);
    EXPECT_EQ(Items(), QStringList{u"select 2"_s});
    EXPECT_EQ(GlobalSQLLogList, QStringList{u"SQLLOG2.SQL"_s});
    EXPECT_TRUE(QFileInfo::exists(SQLHistoryPath(u"SQLLOG1.SQL"_s)));  // files stay on disk
    Form.lstSQL->setCurrentRow(0);
    Form.btnExit->click();
    // Leaving without a choice gives -1 but does not bring the deleted names back.
    EXPECT_EQ(Form.Result(), -1);
    EXPECT_EQ(GlobalSQLLogList, QStringList{u"SQLLOG2.SQL"_s});
}

TEST_F(SqlLogWindow, MovingTwoItemsIsRefusedAndOneMovesWithItsSelection) {
    const QStringList Before = GlobalSQLLogList;
    TkxMsgAnswerScope Msg;
    // Two selected rows bring one warning and leave the order alone.
    Select({0, 1});
    Form.btnDown->click();
    ASSERT_EQ(Msg.Requests.size(), 1);
    EXPECT_EQ(Msg.Requests[0].Text, u"同時に複数行を移動する事は出来ません。１行だけ選択して下さい。"_s);
    EXPECT_EQ(Msg.Requests[0].Flags, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(GlobalSQLLogList, Before);

    Select({0});
    Form.btnUp->click();  // the first cannot go up
    EXPECT_EQ(GlobalSQLLogList, Before);
    // From 3, 2, 1 the first click gives 2, 3, 1 and the second 2, 1, 3. The second works because
    // the selection moves with the entry.
    Form.btnDown->click();
    Form.btnDown->click();
    EXPECT_EQ(GlobalSQLLogList, (QStringList{Before[1], Before[2], Before[0]}));
    EXPECT_EQ(Items(), (QStringList{u"select 2"_s, u"select OLD from a"_s, u"SELECT SOMETHING FROM B"_s}));
    EXPECT_EQ(Form.lstSQL->currentRow(), 2);
    Form.btnDown->click();  // the last cannot go down
    Form.btnUp->click();
    // The refused move down changed nothing, so one step up gives 2, 3, 1, and the moved entry is
    // row 1.
    EXPECT_EQ(GlobalSQLLogList, (QStringList{Before[1], Before[0], Before[2]}));
    Form.btnSelect->click();
    EXPECT_EQ(Form.Result(), 1);
}

TEST_F(SqlLogWindow, FindFoldsAsciiCaseAndMarksMatches) {
    GlobalOption.UseLowerName = false;
    Form.txtFind->setFocus();
    // Delivers the focus event before typing, so that the field can take over the option set
    // above.
    QApplication::processEvents();
    QTest::keyClicks(Form.txtFind, u"Select O"_s);
    EXPECT_EQ(Form.txtFind->text(), u"select o"_s);  // lower case unless upper-case names are allowed
    QTest::keyClick(Form.txtFind, Qt::Key_Return);
    // Row 0 reads "select s" in lower case and row 1 "select 2", so "select o" fits row 2 alone.
    EXPECT_EQ((QList<bool>{Form.Marked(0), Form.Marked(1), Form.Marked(2)}),
              (QList<bool>{false, false, true}));

    // An entry that cannot be read keeps its mark; blanks find nothing new.
    QFile::remove(SQLHistoryPath(u"SQLLOG1.SQL"_s));
    Form.txtFind->setText(u"something"_s);
    Form.btnFind->click();
    // Row 0 gains a mark from this search, and row 2, whose file is gone, keeps the one from
    // before.
    EXPECT_EQ((QList<bool>{Form.Marked(0), Form.Marked(1), Form.Marked(2)}),
              (QList<bool>{true, false, true}));
    Form.txtFind->setText(u"  "_s);
    Form.btnFind->click();
    EXPECT_TRUE(Form.Marked(0));

    GlobalOption.UseLowerName = true;
    // The field already has the focus, so its handler is called directly to take over the changed
    // option.
    Form.txtFindEnter();
    Form.txtFind->setText(u"ABC"_s);
    EXPECT_EQ(Form.txtFind->text(), u"ABC"_s);
}

TEST_F(SqlLogWindow, ShowWindowReturnsTheChoiceAndKeepsItsSize) {
    Form.hide();
    {
        // The block ends the life of this registry object before ShowWindow looks for the size.
        TkxRegistry Reg;
        Reg.OpenKey(SettingsKeyPath(u"GUI\\SQLLOG"_s), true);
        Reg.WriteInteger(u"Width"_s, 500);
        Reg.WriteInteger(u"Height"_s, 360);
    }
    QSize Seen;
    // ShowWindow does not return until its window closes, so the steps inside it run from a timer
    // in its event loop.
    auto* Poll = new QTimer;
    Poll->setInterval(5);
    QObject::connect(Poll, &QTimer::timeout, [&, Poll] {
        auto* F = qobject_cast<TfrmSQLLog*>(QApplication::activeModalWidget());
        if (!F || !F->isVisible()) return;
        // Stopped before the key press, so that a further tick cannot repeat the steps.
        Poll->stop();
        Seen = F->size();
        // Differs from the stored size, so the check at the end shows that closing saved the new
        // one.
        F->resize(520, 380);
        F->lstSQL->setCurrentRow(1);
        QTest::keyClick(F->lstSQL, Qt::Key_Return);
        // If Return did not close the window, this does; otherwise the test would hang instead of
        // failing on the result.
        if (F->isVisible()) F->reject();
    });
    Poll->start();
    EXPECT_EQ(TfrmSQLLog::ShowWindow(nullptr), 1);
    delete Poll;
    EXPECT_EQ(Seen, QSize(500, 360));
    TkxRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(SettingsKeyPath(u"GUI\\SQLLOG"_s), false));
    // The default of 0 lets a missing value fail the comparison.
    EXPECT_EQ(Reg.GetInteger(u"Width"_s, 0), 520);
}

}  // namespace
