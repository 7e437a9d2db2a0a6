// The line comment toggle: its decision over the rows, and the editor operation.

#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include "controls/kxmemo_comment.h"

using namespace Qt::StringLiterals;

namespace {

// A bare caret: HasSelection and Box keep their defaults, and the row alone decides.
TCommentSelection Caret(int Row) {
    TCommentSelection s;
    s.CaretRow = Row;
    return s;
}

// The caret is placed at the end of the selection, as after a downward drag.
TCommentSelection Lines(int StartRow, int StartIndex, int EndRow, int EndIndex) {
    TCommentSelection s;
    s.HasSelection = true;
    s.StartRow = StartRow;
    s.StartIndex = StartIndex;
    s.EndRow = EndRow;
    s.EndIndex = EndIndex;
    s.CaretRow = EndRow;
    return s;
}

// HasSelection stays at its default here; Box marks the rectangular case. Column is a display
// column with tabs expanded, not a character index.
TCommentSelection Box(int TopRow, int BottomRow, int Column) {
    TCommentSelection s;
    s.Box = true;
    s.StartRow = TopRow;
    s.EndRow = BottomRow;
    s.BoxColumn = Column;
    return s;
}

// Turns on the width limit that can keep a row from being changed. The tab width keeps its
// default.
TCommentLayout Wrap(int WrapByte) {
    TCommentLayout l;
    l.WordWrap = true;
    l.WrapByte = WrapByte;
    return l;
}

// One row of the table: the text before, the selection and layout to plan with, and the text
// expected after.
struct TToggleCase {
    const char* Name;
    QStringList Before;
    TCommentSelection Selection;
    TCommentLayout Layout;
    QStringList After;
};

// Text must bring its own \r\n, because setEolMode does not convert line ends already in the text.
void SetCrLfText(QsciScintilla& E, const QString& Text) {
    E.setEolMode(QsciScintilla::EolWindows);
    E.setText(Text);
}

}  // namespace

TEST(CommentToggle, RowsBeforeAndAfter) {
    const QString longLine = QString(30, u'x');
    // The wrap cases sit on both sides of the limit of 20. With a tab width of 4, 16 characters
    // give 16 + 4 = 20 and are refused, while 15 give 19 and pass. Eight full-width characters
    // count 8 * 2 = 16 and are refused likewise. In box mode the two inserted characters count
    // instead: 17 + 2 = 19 passes, 18 + 2 = 20 does not.
    const TToggleCase cases[] = {
        {"plain row and indented comment: both get -- at column 0",
         {u"select 1"_s, u"  --note"_s},
         Lines(0, 0, 1, 8),
         {},
         {u"--select 1"_s, u"--  --note"_s}},
        {"every row commented: each loses its first --, indentation kept",
         {u"  --a"_s, u"--b -- c"_s},
         Lines(0, 0, 1, 3),
         {},
         {u"  a"_s, u"b -- c"_s}},
        {"an empty row makes the range uncommented",
         {u"--a"_s, QString(), u"--b"_s},
         Lines(0, 0, 2, 1),
         {},
         {u"----a"_s, u"--"_s, u"----b"_s}},
        {"a selection ending at a row's start leaves that row out",
         {u"r0"_s, u"r1"_s, u"r2"_s, u"r3"_s, u"r4"_s, u"r5"_s, u"r6"_s},
         Lines(3, 0, 6, 0),
         {},
         {u"r0"_s, u"r1"_s, u"r2"_s, u"--r3"_s, u"--r4"_s, u"--r5"_s, u"r6"_s}},
        {"a selection ending at the next row's start takes only its first row",
         {u"a"_s, u"b"_s},
         Lines(0, 1, 1, 0),
         {},
         {u"--a"_s, u"b"_s}},
        {"no selection: the caret row alone",
         {u"a"_s, u"--b"_s, u"c"_s},
         Caret(1),
         {},
         {u"a"_s, u"b"_s, u"c"_s}},
        {"box: a row shorter than the box's column is left alone",
         {u"abcd"_s, u"a"_s, u"abcd"_s},
         Box(0, 2, 2),
         {},
         {u"ab--cd"_s, u"a"_s, u"ab--cd"_s}},
        {"box: tabs are expanded to find the column",
         {u"\tx"_s, u"abcdx"_s},
         Box(0, 1, 4),
         {},
         {u"\t--x"_s, u"abcd--x"_s}},
        {"box: the -- at or after the box goes, not one left of it",
         {u"x='--' --c"_s},
         Box(0, 0, 7),
         {},
         {u"x='--' c"_s}},
        {"box bottom past the last row is limited",
         {u"ab"_s, u"ab"_s},
         Box(0, 9, 1),
         {},
         {u"a--b"_s, u"a--b"_s}},
        {"word wrap: a row as wide as the wrap width is never changed",
         {longLine, u"short"_s},
         Lines(0, 0, 1, 5),
         Wrap(20),
         {longLine, u"--short"_s}},
        {"word wrap: width plus tab width must stay below WrapByte",
         {QString(16, u'y'), QString(15, u'y')},
         Lines(0, 0, 1, 1),
         Wrap(20),
         {QString(16, u'y'), u"--"_s + QString(15, u'y')}},
        {"word wrap: full-width characters count two",
         {u"表表表表表表表表"_s},
         Caret(0),
         Wrap(20),
         {u"表表表表表表表表"_s}},
        {"word wrap in box mode: the row with -- inserted must stay shorter",
         {QString(17, u'z'), QString(18, u'z')},
         Box(0, 1, 0),
         Wrap(20),
         {u"--"_s + QString(17, u'z'), QString(18, u'z')}},
    };
    for (const TToggleCase& c : cases) {
        // The plan is made from the same rows it is applied to, since its positions refer to that
        // text.
        const TCommentPlan plan = PlanCommentToggle(c.Before, c.Selection, c.Layout);
        EXPECT_EQ(ApplyCommentPlan(c.Before, plan), c.After) << c.Name;
    }
}

TEST(CommentToggle, EditorRowsThreeToFiveAndOneUndo) {
    QsciScintilla e;
    SetCrLfText(e, u"r0\r\nr1\r\nr2\r\nr3\r\nr4\r\nr5\r\nr6"_s);
    // Ends at index 0 of row 6, so rows 3 to 5 are toggled and row 6 is not.
    e.setSelection(3, 0, 6, 0);
    SelCommentOut(&e, 200);
    EXPECT_EQ(e.text(), u"r0\r\nr1\r\nr2\r\n--r3\r\n--r4\r\n--r5\r\nr6"_s);
    int fromLine, fromIndex, toLine, toIndex;
    e.getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
    EXPECT_EQ(fromLine, 3);
    EXPECT_EQ(toLine, 6);
    // The end must stay at index 0. Had it moved into row 6, the second toggle would take in that
    // uncommented row and add marks instead of removing them.
    EXPECT_EQ(toIndex, 0);
    // Toggling the kept selection again takes the same rows back.
    SelCommentOut(&e, 200);
    EXPECT_EQ(e.text(), u"r0\r\nr1\r\nr2\r\nr3\r\nr4\r\nr5\r\nr6"_s);
    // One undo takes back a whole toggle, all three rows together; the second undo reaches the
    // first toggle.
    e.undo();
    EXPECT_EQ(e.text(), u"r0\r\nr1\r\nr2\r\n--r3\r\n--r4\r\n--r5\r\nr6"_s);
    e.undo();
    EXPECT_EQ(e.text(), u"r0\r\nr1\r\nr2\r\nr3\r\nr4\r\nr5\r\nr6"_s);
}

TEST(CommentToggle, EditorCaretRowEndsWithoutSelection) {
    QsciScintilla e;
    SetCrLfText(e, u"ab\r\n表cd\r\nef"_s);
    // Index 2 is behind "表c".
    e.setCursorPosition(1, 2);
    SelCommentOut(&e, 200);
    EXPECT_EQ(e.text(), u"ab\r\n--表cd\r\nef"_s);
    EXPECT_FALSE(e.hasSelectedText());
    int line, index;
    e.getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);  // the caret keeps its place in the row: after "--表c"
    // Compared in bytes, as Scintilla positions are: "--" is 2, "表" is 3 in UTF-8 and "c" is 1, so
    // the caret stands 6 bytes into the row.
    EXPECT_EQ(e.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS) -
                  e.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1),
              long(u"--表c"_s.toUtf8().size()));
}

TEST(CommentToggle, EditorBoxRemovesTheMarkInsideTheBox) {
    QsciScintilla e;
    SetCrLfText(e, u"x='--' --c\r\nnext"_s);
    // A box from column 7 to 9 on row 0.
    e.SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONANCHOR, 7UL);
    // Row 0 is plain ASCII at the start of the text, so positions equal columns. The box covers
    // the "--" at 7 and 8; the one inside the quotes at column 3 must survive.
    e.SendScintilla(QsciScintillaBase::SCI_SETRECTANGULARSELECTIONCARET, 9UL);
    ASSERT_TRUE(e.SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE));
    SelCommentOut(&e, 200);
    EXPECT_EQ(e.text(), u"x='--' c\r\nnext"_s);
    EXPECT_TRUE(e.SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE));
    e.undo();
    EXPECT_EQ(e.text(), u"x='--' --c\r\nnext"_s);
}

TEST(CommentToggle, EditorWrapLeavesLongLine) {
    QsciScintilla e;
    // Wrapping makes the width of 20 passed below count: the row of 30 stays as it is, "ab" gets
    // its mark.
    e.setWrapMode(QsciScintilla::WrapWord);
    SetCrLfText(e, QString(30, u'x') + u"\r\nab"_s);
    e.selectAll();
    SelCommentOut(&e, 20);
    EXPECT_EQ(e.text(), QString(30, u'x') + u"\r\n--ab"_s);
}
