// Paste, copy and clear in the vertical data grid against the sandbox: what is posted, what
// reaches the clipboard, and what is asked.

#include "core/kxsub_msg.h"
#include "dbgridv_fixture.h"
#include "platform/ui/msgbox.h"

namespace {

using dbgridv::GridTest;
using dbgridv::TCommitOption;
using dbgridv::TSentStatements;

// Ordering by the key fixes the row order, so an expected list does not depend on insertion order:
// 'plain' comes before a key starting with 'ta' although it is inserted second.
const QString SelectP = QStringLiteral("SELECT x, y, z FROM kx_grid.p ORDER BY x");

class DBGridVClipTest : public GridTest {
protected:
    // The default on z shows which columns a paste left out: a row pasted as a, b comes back as
    // a|b|df.
    void SetUp() override {
        GridTest::SetUp();
        Exec(QStringLiteral("CREATE TABLE kx_grid.p (x text PRIMARY KEY, y text, z text DEFAULT 'df')"));
    }
    // EXPECT_TRUE records a failure and goes on. The ASSERT_ macros return without a value, so
    // they cannot be used in a function that returns a pointer.
    QLineEdit* Editor() {
        QLineEdit* Ed = Grid->InplaceEditor();
        EXPECT_TRUE(Ed && Ed->isVisible());
        return Ed;
    }
    // Replaces the clipboard, then sends Ctrl+V to the editor inside the grid, not to the grid
    // itself.
    void PasteText(const QString& Text) {
        QApplication::clipboard()->setText(Text);
        QTest::keyClick(Editor(), Qt::Key_V, Qt::ControlModifier);
    }
    // Selects records From..To (1-based) by the indicator, which selects whole records.
    void SelectRecords(int From, int To) {
        // The plain press starts the selection and the Shift press extends it to To. With From
        // equal to To the first press alone selects the one record.
        Press(0, RowOf(From));
        if (To != From) Press(0, RowOf(To), Qt::ShiftModifier);
    }
};

TEST_F(DBGridVClipTest, PastedLinesBecomePostedRecords) {
    TCommitOption Commit(true);
    struct TCase {
        const char* Name;
        QString Clipboard;
        QStringList Posted;
    };
    // Posted holds one string per expected row, values joined by a bar and null written as <null>.
    // In "lf lines" two lines of one value make two rows: y is null, z takes its default, and the
    // final line feed adds no third row.
    const TCase Cases[] = {
        {"crlf", u"a\tb\r\n"_qs, {u"a|b|df"_qs}},
        {"no line end", u"a\tb"_qs, {u"a|b|df"_qs}},
        {"extra values dropped", u"a\tb\tc\te"_qs, {u"a|b|c"_qs}},
        {"quoted tab", u"\"p\tq\"\tr"_qs, {u"p\tq|r|df"_qs}},
        {"quoted line feed", u"\"l1\nl2\"\tr"_qs, {u"l1\nl2|r|df"_qs}},
        {"doubled quote", u"\"a\"\"b\tc\"\td"_qs, {u"a\"b\tc|d|df"_qs}},
        {"lf lines", u"a\nb\n"_qs, {u"a|<null>|df"_qs, u"b|<null>|df"_qs}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The case before leaves the query in dsInsert. Closing and emptying the table also keeps
        // keys from colliding, since the first three cases all paste the key a.
        Query->Close();
        Exec(QStringLiteral("TRUNCATE kx_grid.p"));
        Open(SelectP);
        PasteText(C.Clipboard);
        EXPECT_EQ(Seen(SelectP), C.Posted);
        // The grid stands on one more new record, which nobody has touched.
        EXPECT_EQ(Query->State(), dsInsert);
        EXPECT_FALSE(Query->Modified());
    }
}

TEST_F(DBGridVClipTest, AWordOnlyGoesIntoTheEditor) {
    TCommitOption Commit(true);
    Exec(QStringLiteral("INSERT INTO kx_grid.p VALUES ('k', 'v', 'w')"));
    Open(SelectP);
    TSentStatements Sent;
    // Typed or pasted text goes in at the cursor, so it is put at the end to get k + word = kword.
    Editor()->setCursorPosition(Editor()->text().size());
    PasteText(u"word"_qs);
    EXPECT_EQ(Editor()->text(), u"kword"_qs);
    // Text without a tab or line end changes only the editor; the stored row stays as it was until
    // a post.
    EXPECT_TRUE(Sent.Posts().empty());
    EXPECT_EQ(Seen(SelectP), QStringList{u"k|v|w"_qs});
}

TEST_F(DBGridVClipTest, NothingIsPastedIntoAReadOnlyResult) {
    TCommitOption Commit(true);
    Exec(QStringLiteral("INSERT INTO kx_grid.p VALUES ('k', 'v', 'w')"));
    Query->UpdateOptions().ReadOnly = true;
    Open(SelectP);
    TSentStatements Sent;
    const QString Before = Editor()->text();
    // Both routes are tried: a tabbed line, which would otherwise become a record, and a plain
    // word, which would otherwise go into the editor.
    PasteText(u"a\tb\r\n"_qs);
    PasteText(u"word"_qs);
    EXPECT_TRUE(Sent.Sent.empty());
    EXPECT_EQ(Query->State(), dsBrowse);
    EXPECT_EQ(Editor()->text(), Before);
}

TEST_F(DBGridVClipTest, CopiedRecordsPasteBackUnchanged) {
    TCommitOption Commit(true);
    // The values hold what the clipboard format must quote: a tab, a double quote and a line
    // break. The empty z must come back as an empty string, neither null nor the default.
    Exec(QStringLiteral(
        "INSERT INTO kx_grid.p VALUES (E'ta\\tb', 'q\"uote', E'cr\\r\\nlf'), ('plain', 'x', '')"));
    // INCLUDING ALL copies the default and the primary key too, so a value lost in the paste would
    // show up as df.
    Exec(QStringLiteral("CREATE TABLE kx_grid.p2 (LIKE kx_grid.p INCLUDING ALL)"));
    Open(SelectP);
    SelectRecords(1, 2);
    ASSERT_EQ(Grid->SelectedRows().Count(), 2);
    Grid->EditCommand(TEditCommand::Copy);
    // Records end in CR LF, and only values with a tab, quote or line break are quoted, inner
    // quotes doubled: q"uote becomes "q""uote".
    EXPECT_EQ(Clip(), u"plain\tx\t\r\n\"ta\tb\"\t\"q\"\"uote\"\t\"cr\r\nlf\"\r\n"_qs);
    Query->Close();
    Open(QStringLiteral("SELECT x, y, z FROM kx_grid.p2 ORDER BY x"));
    PasteText(Clip());
    EXPECT_EQ(Seen(QStringLiteral("SELECT x, y, z FROM kx_grid.p2 ORDER BY x")), Seen(SelectP));
    // Spelled out as well, because two equally wrong tables would pass the comparison above.
    EXPECT_EQ(Seen(SelectP), (QStringList{u"plain|x|"_qs, u"ta\tb|q\"uote|cr\r\nlf"_qs}));
}

TEST_F(DBGridVClipTest, ClearAsksAndDeletesTheSelectedRecordsLastToFirst) {
    TCommitOption Commit(true);
    Exec(
        QStringLiteral("INSERT INTO kx_grid.p VALUES ('1', 'a', 'a'), ('2', 'b', 'b'), ('3', 'c', 'c'), "
                       "('4', 'd', 'd')"));
    Open(SelectP);
    SelectRecords(1, 3);
    ASSERT_EQ(Grid->SelectedRows().Count(), 3);
    {
        TkxMsgAnswerScope Answer(dbgridv::Answered(IDCANCEL));
        // The command goes to the editor, yet with records selected it concerns the records and
        // not the editor's text.
        Grid->InplaceEditor()->EditCommand(TEditCommand::Clear);
        ASSERT_EQ(Answer.Requests.size(), 1);
        EXPECT_EQ(Answer.Requests.at(0).Text, u"選択されたレコードをすべて削除してよいですか？"_qs);
    }
    EXPECT_EQ(Seen(QStringLiteral("SELECT count(*) FROM kx_grid.p")), QStringList{u"4"_qs});
    // A refused question must keep the selection, and the next block deletes by that same
    // selection.
    EXPECT_EQ(Grid->SelectedRows().Count(), 3);
    {
        TSentStatements Sent;
        TkxMsgAnswerScope Answer(dbgridv::Answered(IDOK));
        Grid->InplaceEditor()->EditCommand(TEditCommand::Clear);
        const auto Posts = Sent.Posts();
        ASSERT_EQ(Posts.size(), 3u);
        // The first value of a post here is the key, so records 1 to 3 are deleted as 3, 2, 1.
        EXPECT_EQ(Posts[0].Values.at(0), QByteArray("3"));
        EXPECT_EQ(Posts[2].Values.at(0), QByteArray("1"));
    }
    EXPECT_EQ(Grid->SelectedRows().Count(), 0);
    EXPECT_EQ(Seen(SelectP), QStringList{u"4|d|d"_qs});

    // A single selected record gets a different question from several.
    SelectRecords(1, 1);
    TkxMsgAnswerScope Answer(dbgridv::Answered(IDCANCEL));
    Grid->InplaceEditor()->EditCommand(TEditCommand::Clear);
    ASSERT_EQ(Answer.Requests.size(), 1);
    EXPECT_EQ(Answer.Requests.at(0).Text, u"レコードを削除しますか？"_qs);
    EXPECT_EQ(Seen(SelectP), QStringList{u"4|d|d"_qs});
}

TEST_F(DBGridVClipTest, CtrlCWithAPendingEditSendsNothing) {
    TCommitOption Commit(true);
    Exec(QStringLiteral("INSERT INTO kx_grid.p VALUES ('1', 'a', 'a'), ('2', 'b', 'b')"));
    Open(SelectP);
    // The column after x is y, which holds a in the first record.
    Grid->MoveToColumn(Grid->IndicatorOffset() + 1, 0);
    QTest::keyClicks(Editor(), u"zz"_qs);
    ASSERT_EQ(Query->State(), dsEdit);
    TSentStatements Sent;
    // The current record is marked by the column move: Ctrl+C copies it as stored.
    QTest::keyClick(Editor(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clip(), u"a"_qs);
    // With no record selected, the editor copies its own selected text.
    Grid->SelectedRows().Clear();
    Editor()->selectAll();
    QTest::keyClick(Editor(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clip(), u"zz"_qs);
    // Looks at all recorded statements, not just posts: neither copy may post the pending edit or
    // query the server.
    EXPECT_TRUE(Sent.Sent.empty());
    EXPECT_EQ(Query->State(), dsEdit);
    EXPECT_EQ(Editor()->text(), u"zz"_qs);
    EXPECT_EQ(Seen(SelectP), (QStringList{u"1|a|a"_qs, u"2|b|b"_qs}));
}

}  // namespace
