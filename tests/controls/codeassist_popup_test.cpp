// The completion popup: the token before the caret, filtering, paging, accepting with quoting,
// the keys that close it, and its remembered size.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include "controls/kxcodeassist.h"
#include "controls/kximages.h"
#include "controls/kxmemo.h"
#include "core/kxsub_options.h"
#include "platform/ui/imagelist.h"

namespace {

// An owner window holding one editor, with the popup size the editor keeps.
class CodeAssistPopup : public ::testing::Test {
protected:
    void SetUp() override {
        // GlobalOption is shared by the whole test program, so the value is set here rather than
        // relied on.
        GlobalOption.UseLowerName = true;  // the default
        Owner.resize(700, 420);
        Editor = new TkxMemo(&Owner, nullptr);
        Editor->setGeometry(20, 10, 600, 400);
        Owner.show();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs its geometry or
        // focus checks on a window that never came up.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Owner));
    }
    void TearDown() override {
        // Editor is null here after the test that deletes it, so this call has to accept a null
        // pointer.
        CloseCodeAssist(Editor);
        // A closed popup is freed by a deferred delete. No event loop runs between tests, so the
        // pending deletions are delivered by hand while Owner still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Text with the caret at its end.
    void SetText(const QString& Text) {
        Editor->setText(Text);
        // The last line has no line ending, so its length is the index just behind its last
        // character. For text ending in a line break the last line is the empty one after it.
        const int Last = Editor->lines() - 1;
        Editor->setCursorPosition(Last, int(Editor->text(Last).size()));
    }
    // The editor returns a line together with its line ending, which would spoil the comparisons.
    QString Line0() const { return Editor->text(0).remove(u'\r').remove(u'\n'); }

    // Builds a popup in the order the tests depend on: columns and candidates first, then the
    // prefix, then ShowItems to fill the rows. Pos is in the coordinates of the editor's viewport.
    // The caller keeps Prefix in step with the text already before the caret, because the popup is
    // told its prefix here and does not get it from the editor.
    TkxCodeAssist* Open(const QStringList& Names, const QString& Prefix = QString(), QPoint Pos = {40, 0}) {
        auto* P = new TkxCodeAssist(Editor, &Owner, Pos, Size);
        P->AddColumns(u"オブジェクト名"_qs, u"タイプ"_qs);
        for (const QString& N : Names) P->AddCandidate(N, u"TABLE"_qs, 45);
        // A null Prefix skips SetBuffer, so the popup starts with an empty buffer and matches
        // every candidate.
        if (!Prefix.isNull()) P->SetBuffer(Prefix);
        P->ShowItems();
        P->show();
        // The focus-loss test needs the popup to hold the focus before it can lose it.
        P->setFocus();
        return P;
    }

    QWidget Owner;
    // Owned by Owner as its child widget. A test that deletes it earlier must reset this pointer,
    // since TearDown uses it.
    TkxMemo* Editor = nullptr;
    // Outlives the single popups of a test: each is opened from it, and Close writes the current
    // size and column widths back, so the next popup starts with them.
    TkxCodeAssistSize Size;
};

// Numbers run from 0, so Names(250, "t") gives t0 to t249.
QStringList Names(int Count, const QString& Stem) {
    QStringList L;
    for (int I = 0; I < Count; ++I) L << Stem + QString::number(I);
    return L;
}

}  // namespace

TEST(CodeAssistToken, RulesOnTheTextBeforeTheCaret) {
    struct Case {
        QString Before;
        QString Token;
    };
    // Quotes are dropped from the token and dots are kept, so a qualified name comes back whole:
    // "sch"."tab". gives sch.tab. with its last dot. Operators, blanks and brackets end the token,
    // as in a+b. which gives b. alone.
    const Case Cases[] = {
        {u"SELECT emp."_qs, u"emp."_qs},
        {u"SELECT ."_qs, u"."_qs},
        {u"."_qs, u"."_qs},
        {u"x = '"_qs, QString()},
        {u"FROM \"MyTab\"."_qs, u"MyTab."_qs},
        {u"a+b."_qs, u"b."_qs},
        {u"sch.tab.col"_qs, u"sch.tab.col"_qs},
        {u"SELECT "_qs, QString()},
        {u"max(col"_qs, u"col"_qs},
        {u"FROM \"sch\".\"ta"_qs, u"ta"_qs},  // an open quote ends the word
        {u"x = (\"."_qs, QString()},          // a quote after a delimiter names nothing
        {u"FROM 'a.csv'."_qs, u"."_qs},       // a file name in quotes
        {u"FROM \"sch\".\"tab\"."_qs, u"sch.tab."_qs},
        {u"表名."_qs, u"表名."_qs},
        {QString(), QString()},
    };
    // Passing the text's length as the caret puts the whole string before it.
    for (const Case& C : Cases)
        EXPECT_EQ(GetCodeAssistToken(C.Before, int(C.Before.size())), C.Token) << C.Before.toStdString();
    // Only what stands left of the caret counts.
    EXPECT_EQ(GetCodeAssistToken(u"emp.name FROM"_qs, 4), u"emp."_qs);
}

TEST_F(CodeAssistPopup, TokenFromTheEditorCaretRow) {
    // The caret ends up on the second row, so SELECT 1 on the first row must have no influence.
    SetText(u"SELECT 1\r\nFROM \"表\"."_qs);
    EXPECT_EQ(GetCodeAssistToken(Editor), u"表."_qs);
    Editor->clear();
    // Qt treats a null and an empty QString as equal, so either result passes.
    EXPECT_EQ(GetCodeAssistToken(Editor), QString());
}

// Every image the completion offers is drawn, and distinct kinds look distinct.
TEST(CodeAssistImages, EveryOfferedImageResolves) {
    const TImageList& L = ObjectImages();
    for (int I : {10, 45, 46, 47, 51, 52, 53, 54, 55, 57, 58, 60, 61, 64, 66, 80, 81, 82, 127, 128}) {
        SCOPED_TRACE(I);
        EXPECT_FALSE(L.Icon(I).pixmap(16, 16).isNull());
    }
    // Indexes outside the list give a null icon instead of failing; -1 is also what a candidate
    // without an image passes.
    EXPECT_TRUE(L.Icon(-1).isNull());
    EXPECT_TRUE(L.Icon(1000).isNull());
    // Compared as images, because QPixmap has no equality operator. This compares the drawn
    // pixels.
    EXPECT_NE(L.Icon(45).pixmap(16, 16).toImage(), L.Icon(47).pixmap(16, 16).toImage());
}

// The name's own form decides, not the upper-case-names option (on by default).
TEST(CodeAssistQuoting, CandidatesGoInAsNames) {
    struct Case {
        QString Name;
        QString Inserted;
    };
    // Names stay bare when they start with a letter or underscore, go on with letters, digits, _
    // or $, and hold no upper-case letter; reserved words such as user are quoted even so. Inside
    // quotes each quote is doubled: the three characters "x" become seven. The long-vowel mark in
    // データー counts as a letter, while full-width brackets and the ideographic space do not. In
    // Straße only the capital S calls for quotes, as straße shows.
    const Case Cases[] = {
        {u"MyTable"_qs, u"\"MyTable\""_qs},
        {u"my_table"_qs, u"my_table"_qs},
        {u"order-line"_qs, u"\"order-line\""_qs},
        {u"user"_qs, u"\"user\""_qs},
        {u"a;b"_qs, u"\"a;b\""_qs},
        {u"a\"b"_qs, u"\"a\"\"b\""_qs},
        {u"\"x\""_qs, u"\"\"\"x\"\"\""_qs},
        {u"1abc"_qs, u"\"1abc\""_qs},
        {u"t$1"_qs, u"t$1"_qs},
        {u"a b"_qs, u"\"a b\""_qs},
        {u"_x9"_qs, u"_x9"_qs},
        {u"社員"_qs, u"社員"_qs},
        {u"データー_1"_qs, u"データー_1"_qs},
        {u"straße"_qs, u"straße"_qs},
        {u"Straße"_qs, u"\"Straße\""_qs},
        {u"表（旧）"_qs, u"\"表（旧）\""_qs},
        {u"社員\u3000表"_qs, u"\"社員\u3000表\""_qs},
        {u"a@b"_qs, u"\"a@b\""_qs},
        {u"select"_qs, u"\"select\""_qs},
        {QString(), u"\"\""_qs},
    };
    // Saved because the option is global and later tests would see the change. The checks in the
    // loop are non-fatal, so the restoring line is reached even after a mismatch.
    const bool Saved = GlobalOption.UseLowerName;
    for (const bool Option : {true, false}) {
        GlobalOption.UseLowerName = Option;
        for (const Case& C : Cases)
            EXPECT_EQ(CodeAssistQuoteName(C.Name), C.Inserted)
                << C.Name.toStdString() << " option " << Option;
    }
    GlobalOption.UseLowerName = Saved;
}

TEST_F(CodeAssistPopup, AcceptReplacesTheWordAroundTheCaretInOneEdit) {
    struct Case {
        QString Text;  // | marks the caret
        QString Name;
        bool AsIs;
        QString Result;
    };
    // The word on both sides of the caret is replaced, so ab|cd becomes abx with no cd left over.
    // An opening quote before the word belongs to the replaced part, otherwise sch."My would end
    // with two opening quotes. Candidates with AsIs set skip quoting, which lets the keyword
    // SELECT go in bare although it is reserved.
    const Case Cases[] = {
        {u"SELECT my|"_qs, u"MyTable"_qs, false, u"SELECT \"MyTable\""_qs},
        {u"SELECT my|"_qs, u"my_table"_qs, false, u"SELECT my_table"_qs},
        {u"SEL|"_qs, u"SELECT"_qs, true, u"SELECT"_qs},
        {u"x *|"_qs, u"*"_qs, true, u"x *"_qs},
        {u"FROM us|"_qs, u"user"_qs, false, u"FROM \"user\""_qs},
        {u"FROM a|"_qs, u"a;b"_qs, false, u"FROM \"a;b\""_qs},
        {u"FROM a|"_qs, u"a\"b"_qs, false, u"FROM \"a\"\"b\""_qs},
        {u"FROM sch.\"My|"_qs, u"MyTable"_qs, false, u"FROM sch.\"MyTable\""_qs},
        {u"SELECT ab|cd FROM t"_qs, u"abx"_qs, false, u"SELECT abx FROM t"_qs},
        {u"WHERE 表|名 = 1"_qs, u"表名称"_qs, false, u"WHERE 表名称 = 1"_qs},
    };
    for (const Case& C : Cases) {
        // The marker's index is also the caret's index in the text without it, because nothing
        // before it is removed.
        const int Caret = int(C.Text.indexOf(u'|'));
        QString Plain = C.Text;
        Plain.remove(u'|');
        Editor->setText(Plain);
        Editor->setCursorPosition(0, Caret);
        auto* P = new TkxCodeAssist(Editor, &Owner, {0, 0}, Size);
        // No prefix is set, so the single candidate is listed whatever its name, and it is the row
        // that Accept takes.
        P->AddCandidate(C.Name, QString(), -1, C.AsIs);
        P->ShowItems();
        P->Accept();
        EXPECT_EQ(Line0(), C.Result) << C.Text.toStdString();
        // Removing the old word and inserting the new one must form a single undo step; as two
        // steps, one undo would leave the line without the word.
        Editor->undo();
        EXPECT_EQ(Line0(), Plain) << "one undo restores " << C.Text.toStdString();
        // Closed before the next case opens another popup on the same editor.
        P->Close();
    }
}

TEST_F(CodeAssistPopup, TypingNarrowsTheListAndReachesTheEditor) {
    SetText(u"SELECT * FROM ord"_qs);
    TkxCodeAssist* P = Open({u"orders"_qs, u"order_items"_qs, u"emp"_qs}, u"ord"_qs);
    // orders and order_items start with ord; emp does not and is left out.
    ASSERT_EQ(P->ItemCount(), 2);
    EXPECT_EQ(P->Item(0)->Caption(), u"orders"_qs);
    EXPECT_TRUE(P->Item(0)->isSelected());
    // The keys are sent to the popup, which extends its buffer from ord to order_ and passes the
    // characters on to the editor. Only order_items still matches.
    QTest::keyClicks(P, u"er_"_qs);
    ASSERT_EQ(P->ItemCount(), 1);
    EXPECT_EQ(P->Item(0)->Caption(), u"order_items"_qs);
    EXPECT_EQ(P->Item(0)->ImageIndex(), 45);
    EXPECT_EQ(ActiveCodeAssist(Editor), P) << "the popup stays open";
    EXPECT_EQ(Line0(), u"SELECT * FROM order_"_qs);
    // Case does not matter for the match; Enter takes the row and types nothing more.
    QTest::keyClick(P, Qt::Key_I, Qt::ShiftModifier);
    EXPECT_EQ(P->ItemCount(), 1);
    QTest::keyClick(P, Qt::Key_Return);
    EXPECT_EQ(ActiveCodeAssist(Editor), nullptr);
    // The typed order_I is replaced as a whole, so the candidate's own spelling wins over the
    // capital I.
    EXPECT_EQ(Line0(), u"SELECT * FROM order_items"_qs);
}

TEST_F(CodeAssistPopup, RowsAreAppendedBeforeTheListScrolls) {
    // The prefix is an upper-case T, so the 250 matches also show that case is ignored; x is the
    // one candidate left out.
    TkxCodeAssist* P = Open(Names(250, u"t"_qs) + QStringList{u"x"_qs}, u"T"_qs);
    EXPECT_EQ(P->MatchCount(), 250);
    // MatchCount covers all matches, while ItemCount is only the rows created so far; the first
    // fill stops at 100.
    EXPECT_EQ(P->ItemCount(), 100);
    // End has to create the remaining 150 rows before it can select the last one.
    QTest::keyClick(P, Qt::Key_End);
    EXPECT_EQ(P->ItemCount(), 250);
    EXPECT_EQ(P->currentItem(), P->Item(249));
    EXPECT_FALSE(P->AddItems()) << "never more rows than match";

    // A new fill starts over with the first 100 rows.
    P->ShowItems();
    EXPECT_EQ(P->ItemCount(), 100);
    // Rows are appended by the distance of the move: PageDown adds 8 (108), Down adds 1 (109), Up
    // adds none, and one step of the scroll bar adds 6 (115).
    QTest::keyClick(P, Qt::Key_PageDown);
    EXPECT_EQ(P->ItemCount(), 108);
    QTest::keyClick(P, Qt::Key_Down);
    EXPECT_EQ(P->ItemCount(), 109);
    QTest::keyClick(P, Qt::Key_Up);
    EXPECT_EQ(P->ItemCount(), 109);
    P->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(P->ItemCount(), 115);
}

// With no prefix every candidate matches: rows still come only as the list scrolls, and the
// row End reaches is the candidate put in.
TEST_F(CodeAssistPopup, AnEmptyPrefixListsEveryCandidateAsItScrolls) {
    SetText(u"SELECT "_qs);
    // MyTable is added last, so it is candidate 251 at index 250, well beyond the first 100 rows.
    TkxCodeAssist* P = Open(Names(250, u"t"_qs) + QStringList{u"MyTable"_qs});
    EXPECT_EQ(P->MatchCount(), 251);
    EXPECT_EQ(P->ItemCount(), 100);
    QTest::keyClick(P, Qt::Key_End);
    ASSERT_EQ(P->ItemCount(), 251);
    EXPECT_EQ(P->Item(250)->Caption(), u"MyTable"_qs);
    EXPECT_EQ(P->Item(250)->ImageIndex(), 45);
    QTest::keyClick(P, Qt::Key_Return);
    // Accepting a row that was appended later must still find its own candidate and quote it for
    // its capitals.
    EXPECT_EQ(Line0(), u"SELECT \"MyTable\""_qs);
}

TEST_F(CodeAssistPopup, KeysThatCloseThePopup) {
    // Backspace on an empty prefix: closed, and the editor deletes one character.
    SetText(u"SELECT e."_qs);
    // The buffer is empty here although e. stands before the caret: the prefix begins after the
    // dot. Backspace therefore has nothing to shorten and goes to the editor, which deletes the
    // dot.
    TkxCodeAssist* P = Open({u"empno"_qs, u"ename"_qs});
    QTest::keyClick(P, Qt::Key_Backspace);
    EXPECT_EQ(ActiveCodeAssist(Editor), nullptr);
    EXPECT_EQ(Line0(), u"SELECT e"_qs);

    // Backspace inside the prefix stays open and refills.
    SetText(u"SELECT en"_qs);
    P = Open({u"empno"_qs, u"ename"_qs}, u"en"_qs);
    // With the prefix cut from en to e, empno matches again beside ename.
    QTest::keyClick(P, Qt::Key_Backspace);
    EXPECT_EQ(ActiveCodeAssist(Editor), P);
    EXPECT_EQ(P->Buffer(), u"e"_qs);
    EXPECT_EQ(P->ItemCount(), 2);
    EXPECT_EQ(Line0(), u"SELECT e"_qs);

    // "." accepts, then types the dot.
    QTest::keyClick(P, Qt::Key_Down);
    QTest::keyClick(P, '.');
    EXPECT_EQ(ActiveCodeAssist(Editor), nullptr);
    EXPECT_EQ(Line0(), u"SELECT ename."_qs);

    // A blank accepts and types the blank; Escape closes and changes nothing.
    SetText(u"SELECT em"_qs);
    P = Open({u"empno"_qs}, u"em"_qs);
    QTest::keyClick(P, Qt::Key_Space);
    EXPECT_EQ(Line0(), u"SELECT empno "_qs);
    SetText(u"SELECT em"_qs);
    P = Open({u"empno"_qs}, u"em"_qs);
    QTest::keyClick(P, Qt::Key_Escape);
    EXPECT_EQ(ActiveCodeAssist(Editor), nullptr);
    EXPECT_EQ(Line0(), u"SELECT em"_qs);
    // Closing hands the focus back, so typing can go on in the editor.
    EXPECT_TRUE(Editor->hasFocus());

    // Ctrl+Space is ignored; Left at the prefix's start closes and moves the editor's caret.
    SetText(u"SELECT em"_qs);
    P = Open({u"empno"_qs}, u"em"_qs);
    QTest::keyClick(P, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(ActiveCodeAssist(Editor), P);
    // Home moves only the popup's caret. The editor's caret stays at 9, behind em, which is why
    // the Left that follows takes it to 8 and not to 6.
    QTest::keyClick(P, Qt::Key_Home);
    EXPECT_EQ(P->BufferCaret(), 0);
    QTest::keyClick(P, Qt::Key_Left);
    EXPECT_EQ(ActiveCodeAssist(Editor), nullptr);
    int Line = 0, Index = 0;
    Editor->getCursorPosition(&Line, &Index);
    EXPECT_EQ(Index, 8);
    EXPECT_EQ(Line0(), u"SELECT em"_qs);

    // Left inside the prefix moves both carets; Delete deletes right of both; Right at the
    // prefix's end closes and moves the editor's caret.
    Editor->setText(u"SELECT emZ x"_qs);
    // Index 9 lies between em and Z, so the prefix has editor text directly on its right.
    Editor->setCursorPosition(0, 9);
    P = Open({u"empno"_qs}, u"em"_qs);
    QTest::keyClick(P, Qt::Key_Left);
    EXPECT_EQ(ActiveCodeAssist(Editor), P);
    EXPECT_EQ(P->BufferCaret(), 1);
    Editor->getCursorPosition(&Line, &Index);
    EXPECT_EQ(Index, 8);
    QTest::keyClick(P, Qt::Key_Right);
    EXPECT_EQ(ActiveCodeAssist(Editor), P);
    // Both carets are at the end of em again, so the buffer has nothing to delete and keeps its
    // text, while the editor loses the Z.
    QTest::keyClick(P, Qt::Key_Delete);
    EXPECT_EQ(ActiveCodeAssist(Editor), P);
    EXPECT_EQ(P->Buffer(), u"em"_qs);
    EXPECT_EQ(Line0(), u"SELECT em x"_qs);
    // The buffer's caret is already at its end, 2, so the key goes to the editor and moves its
    // caret from 9 to 10.
    QTest::keyClick(P, Qt::Key_Right);
    EXPECT_EQ(ActiveCodeAssist(Editor), nullptr);
    Editor->getCursorPosition(&Line, &Index);
    EXPECT_EQ(Index, 10);
}

TEST_F(CodeAssistPopup, OpensBelowTheCaretRowAndKeepsItsSize) {
    SetText(u"SELECT\r\n"_qs);
    // Height in pixels of one text row; the popup is set lower by this much so that it does not
    // cover the row of the caret.
    const int RowHeight = int(Editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 1));
    const QPoint At = Editor->viewport()->mapTo(&Owner, QPoint(40, 30));
    TkxCodeAssist* P = Open({u"a"_qs}, QString(), {40, 30});
    // The popup is a child of Owner, so the viewport position has to be mapped into Owner's
    // coordinates. 256 by 150 is the size used before anything has been remembered.
    EXPECT_EQ(P->geometry(), QRect(At.x(), At.y() + RowHeight, 256, 150));
    EXPECT_EQ(P->minimumSize(), QSize(200, 100));
    EXPECT_EQ(P->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(P->columnWidth(0), 125);
    EXPECT_EQ(P->columnWidth(1), 90);
    EXPECT_TRUE(P->font().fixedPitch());
    // QFontInfo tells which font is really used, while QFont only repeats the request. The check
    // therefore needs this font to be installed.
    EXPECT_EQ(QFontInfo(P->font()).family(), u"Noto Sans Mono CJK JP"_qs);
    EXPECT_EQ(P->font().pointSize(), 10);

    P->resize(400, 300);
    P->setColumnWidth(0, 180);
    P->Close();
    // Close stores the size and both column widths; the second column was not touched and keeps
    // its 90.
    EXPECT_EQ(Size, (TkxCodeAssistSize{400, 300, {180, 90}}));

    P = Open({u"a"_qs}, QString(), {40, 30});
    EXPECT_EQ(P->size(), QSize(400, 300));
    EXPECT_EQ(P->columnWidth(0), 180);
    P->Close();

    // Past the editor's right edge less 30: moved left, 30 pixels inside, height 150.
    P = Open({u"a"_qs}, QString(), {450, 30});
    // The editor starts at x 20 and is 600 wide, so its right edge is 620 and the popup must end
    // at 590. With the remembered width of 400, opening at 450 would reach far beyond that.
    const int EditorRight = Editor->mapTo(&Owner, QPoint(Editor->width(), 0)).x();
    // QRect::right() is the last pixel inside the rectangle, one less than left plus width, hence
    // the + 1.
    EXPECT_EQ(P->geometry().right() + 1, EditorRight - 30);
    EXPECT_EQ(P->size(), QSize(400, 150));
}

TEST_F(CodeAssistPopup, OnePopupPerEditorUntilItCloses) {
    SetText(u"x"_qs);
    TkxCodeAssist* P = Open({u"a"_qs});
    EXPECT_EQ(ActiveCodeAssist(Editor), P);
    CloseCodeAssist(Editor);
    // Closing takes effect at once, but the object lives on until its deferred delete is
    // delivered, so P may still be used here.
    EXPECT_TRUE(P->Closed());
    EXPECT_FALSE(P->isEnabled());
    EXPECT_EQ(ActiveCodeAssist(Editor), nullptr);
    CloseCodeAssist(Editor);  // none open: nothing happens
    // QPointer turns null when its object is destroyed, which makes the later deletion visible
    // without touching freed memory.
    QPointer<TkxCodeAssist> Gone(P);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Gone.isNull());

    // An editor destroyed with its popup open takes the popup along.
    Gone = Open({u"a"_qs});
    delete Editor;
    // Keeps TearDown from using the deleted editor.
    Editor = nullptr;
    // The popup is hidden as soon as the editor goes, yet it is still a valid object until the
    // deferred delete below.
    EXPECT_FALSE(Gone->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Gone.isNull());
}

TEST_F(CodeAssistPopup, TabInputMethodDoubleClickAndFocusLoss) {
    // Tab accepts and then goes to the editor.
    SetText(u"SELECT em"_qs);
    TkxCodeAssist* P = Open({u"empno"_qs}, u"em"_qs);
    QTest::keyClick(P, Qt::Key_Tab);
    EXPECT_EQ(ActiveCodeAssist(Editor), nullptr);
    EXPECT_EQ(Line0(), u"SELECT empno\t"_qs);

    // A committed input-method text narrows the list and reaches the editor.
    SetText(u"SELECT "_qs);
    P = Open({u"表名"_qs, u"表x"_qs, u"emp"_qs});
    // Composed text arrives as an input-method event and not as key presses, so it takes a
    // different way into the buffer than the typing tests do.
    QInputMethodEvent Ime;
    Ime.setCommitString(u"表"_qs);
    QCoreApplication::sendEvent(P, &Ime);
    EXPECT_EQ(P->Buffer(), u"表"_qs);
    ASSERT_EQ(P->ItemCount(), 2);
    EXPECT_EQ(Line0(), u"SELECT 表"_qs);

    // A double click takes that row, quoted as a name.
    const QRect Row = P->visualRect(P->model()->index(1, 0));
    QTest::mouseDClick(P->viewport(), Qt::LeftButton, {}, Row.center());
    EXPECT_EQ(ActiveCodeAssist(Editor), nullptr);
    EXPECT_EQ(Line0(), u"SELECT 表x"_qs);

    // Focus going elsewhere than the editor closes it.
    auto* Other = new QLineEdit(&Owner);
    Other->setGeometry(640, 10, 50, 20);
    Other->show();
    // A widget has the focus only while its window is active, so without this wait the focus
    // checks below could not hold.
    Owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Owner));
    P = Open({u"a"_qs, u"b"_qs});
    ASSERT_TRUE(P->hasFocus());
    // No events are processed between this call and the checks, so the popup has to close while it
    // handles the loss of focus itself.
    Other->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(P->Closed());
    EXPECT_EQ(ActiveCodeAssist(Editor), nullptr);
}
