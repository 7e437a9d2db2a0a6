// The SQL editor's base: text model, UTF-16 positions, lines and files, selection, row marks.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "controls/kxmemo.h"
#include "platform/encoding/encoding.h"
#include "platform/exception.h"
#include "platform/inifile/fileerror.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Each test gets a fresh editor with neither parent nor owner, and it is never shown, so these
// tests rest on the text model alone.
struct MemoFixture : ::testing::Test {
    TkxMemo Memo{nullptr, nullptr};
};

using MemoBase = MemoFixture;

// EXPECT_TRUE is used because ASSERT_TRUE returns without a value and would not compile in a
// function that returns bytes.
QByteArray ReadAll(const QString& Path) {
    QFile F(Path);
    EXPECT_TRUE(F.open(QIODevice::ReadOnly));
    return F.readAll();
}

// A failed ASSERT_TRUE leaves only this helper, and the calling test runs on. The bytes are
// flushed when F is destroyed at the end, so the caller may read the file right after the call.
void WriteAll(const QString& Path, const QByteArray& Bytes) {
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Bytes);
}

}  // namespace

TEST_F(MemoBase, LineEndsBecomeCrLfWhereverTextComesIn) {
    // One LF, one bare CR and one CRLF: each becomes a single CRLF, so the text has four rows and
    // the CRLF is not doubled.
    Memo.Lines.SetText(u"a\nb\rc\r\nd"_s);
    EXPECT_EQ(Memo.Lines.Text(), u"a\r\nb\r\nc\r\nd"_s);
    EXPECT_EQ(Memo.Lines.Count(), 4);

    Memo.Lines.Clear();
    // An empty text counts as no rows, not as one empty row; Add therefore puts "x" on row 0 with
    // no line end before it.
    EXPECT_EQ(Memo.Lines.Count(), 0);
    Memo.Lines.Add(u"x"_s);
    // One Add with a line end inside makes two rows. The count is then 3, so index 3 is the first
    // that throws.
    Memo.Lines.Add(u"y\nz"_s);
    EXPECT_EQ(Memo.Lines.Text(), u"x\r\ny\r\nz"_s);
    EXPECT_EQ(Memo.Lines[1], u"y"_s);
    EXPECT_THROW(Memo.Lines.Strings(3), EListIndexError);
    EXPECT_THROW(Memo.Lines.Strings(-1), EListIndexError);

    // The program changes the lines of a read-only editor too; a whole new text is one undo step.
    Memo.SetReadOnly(true);
    Memo.Lines.SetStrings(1, u"表"_s);
    EXPECT_EQ(Memo.Lines.Text(), u"x\r\n表\r\nz"_s);
    Memo.Lines.SetText(u"new"_s);
    EXPECT_EQ(Memo.Lines.Text(), u"new"_s);
    EXPECT_TRUE(Memo.ReadOnly());
    Memo.SetReadOnly(false);
    // Undo takes back the whole SetText and nothing more: the row changed by SetStrings just
    // before it must still read 表.
    Memo.Undo();
    EXPECT_EQ(Memo.Lines.Text(), u"x\r\n表\r\nz"_s);

    // Row 2, column 1 is the end of "z". With nothing selected SetSelText inserts at the caret,
    // and its LF becomes CRLF as well.
    Memo.SetRowCol(2, 1);
    Memo.SetSelText(u"1\n2"_s);
    EXPECT_EQ(Memo.Lines.Text(), u"x\r\n表\r\nz1\r\n2"_s);
}

// Each index is UTF-16: a line break counts 2, so does a character outside the BMP.
TEST_F(MemoBase, IndexesAreUtf16) {
    // The indexes run: "ab" 0-1, line end 2-3, 𠮷 4-5, x 6, line end 7-8, 日本語 9-11, end of text 12.
    Memo.Lines.SetText(u"ab\r\n𠮷x\r\n日本語"_s);
    // The second argument counts on from the start of the given row and may cross line ends: 6
    // from row 0 is row 1, column 2, since row 1 starts at 4.
    Memo.SetSelIndex(0, 6);
    EXPECT_EQ(Memo.Row(), 1);
    EXPECT_EQ(Memo.Col(), 2);
    EXPECT_EQ(Memo.SelStart(), 6);
    EXPECT_EQ(Memo.TextLength(), 4 + 3 + 2 + 3);

    struct Case {
        int Row, Col, Index;
    };
    for (const Case& C : {Case{0, 0, 0}, Case{0, 2, 2}, Case{1, 0, 4}, Case{1, 2, 6}, Case{1, 3, 7},
                          Case{2, 0, 9}, Case{2, 2, 11}, Case{2, 3, 12}}) {
        SCOPED_TRACE(C.Index);
        // Pos is the editor's own position, and its value is not checked. What must hold is the
        // round trip: row and column to Pos and back, and index to Pos and back.
        const int Pos = Memo.PosFromRowCol(C.Row, C.Col);
        // The -1 values make the checks below fail if RowColFromPos leaves its output untouched.
        int R = -1, Col = -1;
        Memo.RowColFromPos(Pos, R, Col);
        EXPECT_EQ(R, C.Row);
        EXPECT_EQ(Col, C.Col);
        EXPECT_EQ(Memo.IndexFromPos(Pos), C.Index);
        EXPECT_EQ(Memo.PosFromIndex(C.Index), Pos);
    }
    // Never inside a surrogate pair or a line end; past a row's end stays at its end.
    EXPECT_EQ(Memo.PosFromRowCol(1, 1), Memo.PosFromRowCol(1, 0));
    EXPECT_EQ(Memo.PosFromRowCol(0, 50), Memo.PosFromRowCol(0, 2));
    // Index 3 lies between the CR and the LF of row 0 and falls back to 2, the end of "ab".
    EXPECT_EQ(Memo.PosFromIndex(3), Memo.PosFromRowCol(0, 2));

    // Selection in UTF-16 units.
    Memo.SetSelStart(5);
    EXPECT_EQ(Memo.SelStart(), 4);  // moved off the pair's middle
    Memo.SetSelStart(4);
    // Three units from index 4 are two for 𠮷 and one for x, so the selection ends at 7, before the
    // line end.
    Memo.SetSelLength(3);
    EXPECT_EQ(Memo.SelText(), u"𠮷x"_s);
    EXPECT_EQ(Memo.SelLength(), 3);
    Memo.CleanSelection();
    EXPECT_FALSE(Memo.HasSelection());
    EXPECT_EQ(Memo.SelLength(), 0);
}

TEST_F(MemoBase, FilesReadAnyLineEndAndKeepTheirEncoding) {
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(u"a.sql"_s);

    // A byte-order mark wins over the encoding asked for.
    WriteAll(Path, QByteArray("\xEF\xBB\xBF") + u"select\n'表'\rfrom x"_s.toUtf8());
    // ANSI is asked for although the bytes are UTF-8, so 表 comes out right only if the mark
    // decides. The file also mixes LF and bare CR.
    Memo.Lines.LoadFromFile(Path, TEncoding::ANSI());
    EXPECT_EQ(Memo.Lines.Text(), u"select\r\n'表'\r\nfrom x"_s);
    // Loading starts a new history: the text counts as unmodified, and Undo cannot bring back what
    // the editor held before.
    EXPECT_FALSE(Memo.Modified());
    EXPECT_FALSE(Memo.CanUndo());

    Memo.Lines.WriteBOM = false;
    Memo.Lines.SaveToFile(Path, TEncoding::ANSI());
    // The file must hold the CRLF text in the ANSI encoding with nothing before it. The LF and CR
    // it was first read with are not restored.
    EXPECT_EQ(ReadAll(Path), TEncoding::ANSI()->GetBytes(u"select\r\n'表'\r\nfrom x"_s));
    // Emptied first, so that the next check cannot pass on text left from before the save.
    Memo.Lines.Clear();
    Memo.Lines.LoadFromFile(Path, TEncoding::ANSI());
    EXPECT_EQ(Memo.Lines.Text(), u"select\r\n'表'\r\nfrom x"_s);

    Memo.Lines.WriteBOM = true;
    Memo.Lines.SaveToFile(Path, TEncoding::UTF8());
    EXPECT_TRUE(
        ReadAll(Path).startsWith("\xEF\xBB\xBF"
                                 "select\r\n"));

    // Failed reads and failed writes both surface as EFileError: here a file that does not exist,
    // then a directory that does not exist.
    EXPECT_THROW(Memo.Lines.LoadFromFile(Dir.filePath(u"missing.sql"_s)), EFileError);
    EXPECT_THROW(Memo.Lines.SaveToFile(Dir.filePath(u"no/such/dir/x.sql"_s)), EFileError);
}

TEST_F(MemoBase, WordSelectionStopsAtDelimiters) {
    struct Case {
        QString Text;
        int Col;
        QString Selected;
    };
    // The character left of the caret decides. In "max(col)" column 5 has "c" on its left and
    // gives "col"; column 4 has "(" there and gives nothing, although a word follows. "_", "$" and
    // Japanese characters belong to a word; ".", brackets, blanks and tabs end it.
    const Case Cases[] = {
        {u"max(col)"_s, 5, u"col"_s},   // after "c"
        {u"max(col)"_s, 4, QString()},  // right after "("
        {u"max(col)"_s, 0, QString()},  // row start
        {u"a.b"_s, 1, u"a"_s},         {u"a.b"_s, 3, u"b"_s},          {u"a_b"_s, 1, u"a_b"_s},
        {u"x a$b"_s, 3, u"a$b"_s},     {u"from 表名"_s, 6, u"表名"_s}, {u"a\tb"_s, 2, QString()},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE((C.Text + u" @"_s + QString::number(C.Col)).toStdString());
        // The tested text sits on row 1, so a word at column 0 is bounded by a line end and not by
        // the start of the whole text.
        Memo.Lines.SetText(u"-- first\r\n"_s + C.Text);
        Memo.SetRowCol(1, C.Col);
        Memo.SelectWordFromCaret();
        EXPECT_EQ(Memo.SelText(), C.Selected);
        if (!C.Selected.isEmpty()) {
            EXPECT_EQ(Memo.Row(), 1);
            // indexOf finds the first occurrence, so a new case needs a word that does not appear
            // earlier in its text.
            EXPECT_EQ(Memo.Col(), C.Text.indexOf(C.Selected));  // caret at the word's start
        }
    }
    Memo.Lines.Clear();
    Memo.SelectWordFromCaret();
    EXPECT_FALSE(Memo.HasSelection());
}

TEST_F(MemoBase, JumpLimitsToTheText) {
    for (int I = 0; I < 20; ++I) Memo.Lines.Add(u"row %1"_s.arg(I));
    struct Case {
        bool ZeroBase;
        int Line, Row;
    };
    // Without ZeroBase the row is Line - 1, with it the row is Line; both are then held within 0
    // to 19. So 0 gives -1 and lands on row 0, and 999 lands on row 19.
    for (const Case& C : {Case{false, 0, 0}, Case{false, 1, 0}, Case{false, 5, 4}, Case{false, 999, 19},
                          Case{true, 5, 5}, Case{true, -3, 0}, Case{true, 19, 19}}) {
        SCOPED_TRACE(C.Line);
        Memo.Leftbar.ZeroBase = C.ZeroBase;
        // Selects three characters from column 2, so the checks below show that Jump itself clears
        // the selection and goes to column 0.
        Memo.SetSelIndex(0, 2);
        Memo.SetSelLength(3);
        Memo.Jump(C.Line);
        EXPECT_EQ(Memo.Row(), C.Row);
        EXPECT_EQ(Memo.Col(), 0);
        EXPECT_FALSE(Memo.HasSelection());
    }
}

TEST_F(MemoBase, NumberedMarksAreUniqueAndMoveOnWhenAllAreTaken) {
    for (int I = 0; I < 15; ++I) Memo.Lines.Add(u"r%1"_s.arg(I));
    EXPECT_FALSE(Memo.UsingRowMark());
    for (int R = 0; R < 10; ++R) {
        Memo.SetRowCol(R, 0);
        Memo.SetRowMark();
    }
    EXPECT_TRUE(Memo.UsingRowMark());
    // SetRowMark gives out the lowest free number, so rows 0 to 9 got rm0 to rm9 in turn.
    // GetListRowMarks returns a bit set, as a row can carry several marks.
    EXPECT_EQ(Memo.GetListRowMarks(3), RowMarkBit(rm3));
    Memo.SetRowCol(12, 0);
    // The eleventh mark finds no number free, so rm0 moves here and row 0 loses it.
    Memo.SetRowMark();
    EXPECT_EQ(Memo.GetListRowMarks(12), RowMarkBit(rm0));
    EXPECT_EQ(Memo.GetListRowMarks(0), 0);

    // Toggling off frees the number, which the next row then gets.
    Memo.SetRowCol(5, 0);
    Memo.SetRowMark();
    EXPECT_EQ(Memo.GetListRowMarks(5), 0);
    EXPECT_FALSE(Memo.FwUseRowMark[5]);
    Memo.SetRowCol(14, 0);
    Memo.SetRowMark();
    EXPECT_EQ(Memo.GetListRowMarks(14), RowMarkBit(rm5));

    // Next/previous: no wrap-around.
    Memo.SetRowCol(9, 3);
    // Rows 1-4, 6-9, 12 and 14 are marked now. The search starts beyond the caret's own row: row 9
    // is marked itself, yet the next stop is 12.
    Memo.NextRowMark();
    EXPECT_EQ(Memo.Row(), 12);
    Memo.NextRowMark();
    EXPECT_EQ(Memo.Row(), 14);
    Memo.NextRowMark();
    EXPECT_EQ(Memo.Row(), 14);
    Memo.SetRowCol(4, 2);
    Memo.PrevRowMark();
    EXPECT_EQ(Memo.Row(), 3);
    EXPECT_EQ(Memo.Col(), 0);

    // rm10 and above may be on many rows; rm0..rm9 on one.
    Memo.PutRowMark(1, rm10);
    Memo.PutRowMark(2, rm10);
    // rm3 was on row 3 and is taken from there, while rm10 stays on row 1 when row 2 gets it too.
    Memo.PutRowMark(2, rm3);
    EXPECT_EQ(Memo.GetListRowMarks(1), RowMarkBit(rm1) | RowMarkBit(rm10));
    EXPECT_EQ(Memo.GetListRowMarks(2), RowMarkBit(rm2) | RowMarkBit(rm3) | RowMarkBit(rm10));
    EXPECT_EQ(Memo.GetListRowMarks(3), 0);
    Memo.DeleteRowMark(2, rm10);
    EXPECT_EQ(Memo.GetListRowMarks(2), RowMarkBit(rm2) | RowMarkBit(rm3));
}

TEST_F(MemoBase, UndoStepsAndReadOnly) {
    Memo.Lines.SetText(u"select 1\r\nfrom x"_s);
    // SetText is an undo step of its own, so the history is cleared to leave the edit below as its
    // only entry.
    Memo.ClearUndo();
    EXPECT_FALSE(Memo.CanUndo());

    Memo.SetSelIndex(0, 7);
    // Selects the "1" at index 7. Replacing it deletes and inserts, yet one undo must take back
    // both.
    Memo.SetSelLength(1);
    Memo.SetSelText(u"a,\nb"_s);
    EXPECT_EQ(Memo.Lines.Text(), u"select a,\r\nb\r\nfrom x"_s);
    // Argument 0 undoes, argument 1 redoes.
    Memo.WMUndo(0);
    EXPECT_EQ(Memo.Lines.Text(), u"select 1\r\nfrom x"_s);
    EXPECT_TRUE(Memo.CanRedo());

    Memo.SetReadOnly(true);
    // Read-only blocks the redo but does not use it up: it is still there once the editor can be
    // written again.
    Memo.WMUndo(1);
    EXPECT_EQ(Memo.Lines.Text(), u"select 1\r\nfrom x"_s);
    Memo.SetReadOnly(false);
    EXPECT_TRUE(Memo.CanRedo());
    EXPECT_FALSE(Memo.CanUndo());
    Memo.WMUndo(1);
    EXPECT_EQ(Memo.Lines.Text(), u"select a,\r\nb\r\nfrom x"_s);
}

TEST_F(MemoBase, IndentTakesTheSelectedRowsAsOneStep) {
    Memo.setIndentationsUseTabs(false);
    Memo.setIndentationWidth(2);
    Memo.Lines.SetText(u"a\r\nb\r\nc\r\nd"_s);
    Memo.ClearUndo();
    // From row 1's middle to row 3's start: rows 1 and 2.
    Memo.SetSelIndex(1, 1);
    // Index 4 plus 5 is 9, the start of "d". A row that the selection touches only at column 0 is
    // not indented.
    Memo.SetSelLength(5);
    Memo.SelIndent();
    EXPECT_EQ(Memo.Lines.Text(), u"a\r\n  b\r\n  c\r\nd"_s);
    // No new selection is made, so SelIndent must leave rows 1 and 2 selected for this call.
    Memo.SelUnIndent();
    EXPECT_EQ(Memo.Lines.Text(), u"a\r\nb\r\nc\r\nd"_s);
    Memo.Undo();
    EXPECT_EQ(Memo.Lines.Text(), u"a\r\n  b\r\n  c\r\nd"_s);
    Memo.Undo();
    EXPECT_EQ(Memo.Lines.Text(), u"a\r\nb\r\nc\r\nd"_s);
}

TEST_F(MemoBase, MultiLineSelectAndErrorLocation) {
    for (int I = 0; I < 6; ++I) Memo.Lines.Add(u"r%1"_s.arg(I));
    auto RowStart = [&](int R) { return Memo.RowStartIndex(R); };

    LocateSQLError(&Memo, nullptr, nullptr, 2, 4, u"error"_s);
    // Both row numbers are zero-based and included: rows 2 to 4 run from index 8 to 20, the start
    // of row 5, since "r0" and its line end take 4.
    EXPECT_EQ(Memo.SelStart(), RowStart(2));
    EXPECT_EQ(Memo.SelStart() + Memo.SelLength(), RowStart(5));

    // An existing selection stays.
    LocateSQLError(&Memo, nullptr, nullptr, 0, 0, u"error"_s);
    EXPECT_EQ(Memo.SelStart(), RowStart(2));

    // LocateSQLError does nothing while text is selected. MultiLineSelect, used further down,
    // replaces a selection.
    Memo.CleanSelection();
    LocateSQLError(&Memo, nullptr, nullptr, 3, 3, u"error"_s);
    EXPECT_EQ(Memo.SelText(), u"r3\r\n"_s);

    // The last row runs to the end of the text; EP past the end means the last row.
    Memo.MultiLineSelect(4, 99);
    EXPECT_EQ(Memo.SelText(), u"r4\r\nr5"_s);
    // SP past the end changes nothing.
    Memo.MultiLineSelect(9, 12);
    EXPECT_EQ(Memo.SelText(), u"r4\r\nr5"_s);
}

TEST_F(MemoBase, SearchMembersWorkOnTheEditorsOwnState) {
    Memo.Lines.SetText(u"select a\r\nfrom a"_s);
    Memo.SearchState.SearchValue = u"a"_s;
    Memo.SearchState.NotFindMsg = false;
    // 6 means a hit and 7 means none. The hits are at index 7 and on row 1; the third call finds
    // no more and does not start over from the top.
    EXPECT_EQ(Memo.NextSearch(), 6);
    EXPECT_EQ(Memo.SelStart(), 7);
    EXPECT_EQ(Memo.HitSelLength(), 1);
    EXPECT_EQ(Memo.NextSearch(), 6);
    EXPECT_EQ(Memo.Row(), 1);
    EXPECT_EQ(Memo.NextSearch(), 7);
    EXPECT_EQ(Memo.PrevSearch(), 6);
    Memo.ClearSearch(true);
    EXPECT_TRUE(Memo.SearchState.SearchValue.isEmpty());
    // With an empty search value the result is 7 too.
    EXPECT_EQ(Memo.NextSearch(), 7);
}

TEST_F(MemoBase, CommentToggleAndSettingsMembers) {
    TkxMemoProp Prop;
    Prop.Leftbar.ZeroBase = true;
    Memo.Assign(Prop);
    EXPECT_TRUE(Memo.Leftbar.ZeroBase);

    Memo.Lines.SetText(u"a\r\n  b\r\nc"_s);
    Memo.ClearUndo();
    Memo.MultiLineSelect(0, 1);
    Memo.SelCommentOut();
    // The marks go to column 0, before the indentation of "  b", so removing them gives back the
    // exact text.
    EXPECT_EQ(Memo.Lines.Text(), u"--a\r\n--  b\r\nc"_s);
    // The selection still covers rows 0 and 1, both of which now start with "--", so the same call
    // takes the marks away. Each toggle is one undo step for both rows.
    Memo.SelCommentOut();
    EXPECT_EQ(Memo.Lines.Text(), u"a\r\n  b\r\nc"_s);
    Memo.Undo();
    EXPECT_EQ(Memo.Lines.Text(), u"--a\r\n--  b\r\nc"_s);
}
