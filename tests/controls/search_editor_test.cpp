// Search and replace operations on the editor, without the dialogs.

#include <gtest/gtest.h>

#include <QTest>

#include <Qsci/qsciscintilla.h>

#include "controls/kxmemo_search.h"
#include "core/kxsub_msg.h"

using namespace Qt::StringLiterals;
using B = QsciScintillaBase;

namespace {

class SearchEditor : public ::testing::Test {
protected:
    // Windows line ends match the breaks used in the test texts. With the undo buffer emptied, an
    // undo cannot go back beyond the text loaded here.
    void SetText(const QString& Text) {
        E.setEolMode(QsciScintilla::EolWindows);
        E.setText(Text);
        E.SendScintilla(B::SCI_EMPTYUNDOBUFFER);
        E.SendScintilla(B::SCI_GOTOPOS, 0UL);
    }
    qsizetype Caret() { return SearchIndexFromPos(&E, E.SendScintilla(B::SCI_GETCURRENTPOS)); }
    // Takes UTF-16 indexes and converts each to a byte position. From becomes the anchor and To
    // the caret, so the caret stands at the end of the selection when To is the larger.
    void SelectIndexes(qsizetype From, qsizetype To) {
        E.SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(SearchPosFromIndex(&E, From)),
                        SearchPosFromIndex(&E, To));
    }

    QsciScintilla E;
    TkxSearchState S;
    TkxMsgAnswerScope Msg;
};

}  // namespace

TEST_F(SearchEditor, IndexesAreUtf16WithCrLfAndSurrogates) {
    // The character after the break is one code point but two UTF-16 units and four UTF-8 bytes.
    // Its end is therefore index 4 + 2 = 6 and byte 4 + 4 = 8; with the x the text ends at index
    // 7.
    SetText(u"ab\r\n𠮷x"_s);
    EXPECT_EQ(SearchPosFromIndex(&E, 6), long(u"ab\r\n𠮷"_s.toUtf8().size()));
    EXPECT_EQ(SearchIndexFromPos(&E, long(u"ab\r\n𠮷"_s.toUtf8().size())), 6);
    EXPECT_EQ(SearchIndexFromPos(&E, E.SendScintilla(B::SCI_GETTEXTLENGTH)), 7);
}

TEST_F(SearchEditor, HitPutsCaretAtStartWithoutSelection) {
    SetText(u"𠮷 SELECT\r\nselect"_s);
    S.SearchValue = u"select"_s;
    ASSERT_EQ(NextSearch(&E, S), SearchFound);
    // The first character counts 2 and the space 1, so the hit starts at 3. It is found despite
    // its capitals because sfrMatchCase is not set.
    EXPECT_EQ(Caret(), 3);
    EXPECT_EQ(S.HitSelLength, 6);
    EXPECT_FALSE(E.hasSelectedText());
    // Drawn with the hit indicators over exactly the match.
    const long from = SearchPosFromIndex(&E, 3);
    EXPECT_NE(E.SendScintilla(B::SCI_INDICATORVALUEAT, S.HitIndicator, from), 0);
    // The hit covers 3 to 9; the indicator must end exactly at the byte position of index 9, not
    // run on into the line break.
    EXPECT_EQ(E.SendScintilla(B::SCI_INDICATOREND, S.HitIndicator, from), SearchPosFromIndex(&E, 9));
    EXPECT_NE(E.SendScintilla(B::SCI_INDICATORVALUEAT, S.HitForeIndicator, from), 0);
    // Forward again starts past the hit at the caret.
    ASSERT_EQ(NextSearch(&E, S), SearchFound);
    // The first match ends at 9 and the line break takes two more, so the second one starts at 11.
    EXPECT_EQ(Caret(), 11);
    ASSERT_EQ(PrevSearch(&E, S), SearchFound);
    EXPECT_EQ(Caret(), 3);
    // Without Research the search stops at the start of the text instead of wrapping.
    EXPECT_EQ(PrevSearch(&E, S), SearchNotFound);
    EXPECT_TRUE(Msg.Requests.isEmpty());  // NotFindMsg is off
}

TEST_F(SearchEditor, ForwardFromSelectionEndBackwardFromItsStart) {
    SetText(u"ab ab ab"_s);
    S.SearchValue = u"ab"_s;
    // Covers the end of the match at 3. Searching from index 4, the end of the selection, skips
    // that match and finds the one at 6.
    SelectIndexes(2, 4);
    ASSERT_EQ(NextSearch(&E, S), SearchFound);
    EXPECT_EQ(Caret(), 6);
    SelectIndexes(4, 6);
    ASSERT_EQ(PrevSearch(&E, S), SearchFound);
    // The match at 3 reaches to 5, past the selection start at 4. It still counts, so a backward
    // match has to begin before the selection, not end before it.
    EXPECT_EQ(Caret(), 3);
}

TEST_F(SearchEditor, ResearchWrapsToTheFirstMatchOnce) {
    S.Research = true;
    S.NotFindMsg = true;
    S.SearchValue = u"abc"_s;
    SetText(u"abc x abc"_s);
    ASSERT_EQ(NextSearch(&E, S), SearchFound);
    ASSERT_EQ(NextSearch(&E, S), SearchFound);
    EXPECT_EQ(Caret(), 6);
    // No match is left after 6, so the search goes round to 0 and reports it as an ordinary hit,
    // without a message.
    EXPECT_EQ(NextSearch(&E, S), SearchFound);
    EXPECT_EQ(Caret(), 0);
    // Backwards from the first match wraps to the last.
    EXPECT_EQ(PrevSearch(&E, S), SearchFound);
    EXPECT_EQ(Caret(), 6);

    // A lone match at 0 is found again, not looped over.
    SetText(u"abc def"_s);
    // Drops the hit of the previous text but, with false, keeps SearchValue for the searches that
    // follow.
    ClearSearch(&E, S, false);
    ASSERT_EQ(NextSearch(&E, S), SearchFound);
    EXPECT_EQ(Caret(), 0);
    EXPECT_EQ(NextSearch(&E, S), SearchFound);
    EXPECT_EQ(Caret(), 0);
    EXPECT_EQ(S.HitSelLength, 3);
    EXPECT_TRUE(Msg.Requests.isEmpty());
}

TEST_F(SearchEditor, AbsentTextShowsTheMessageOnceAndReturns7) {
    SetText(u"abc"_s);
    S.SearchValue = u"xyz"_s;
    S.Research = true;
    S.NotFindMsg = true;
    EXPECT_EQ(NextSearch(&E, S), SearchNotFound);
    // The search also wraps round here, yet the two passes together may show one message.
    ASSERT_EQ(Msg.Requests.size(), 1);
    EXPECT_EQ(Msg.Requests[0].Text, u"検索文字列  「xyz」\r\nは見つかりませんでした。"_s);

    S.NotFindMsg = false;
    EXPECT_EQ(NextSearch(&E, S), SearchNotFound);
    S.Research = false;
    EXPECT_EQ(PrevSearch(&E, S), SearchNotFound);
    EXPECT_EQ(Msg.Requests.size(), 1);

    // An empty search text answers 7 at once, even with the message on.
    S.NotFindMsg = true;
    S.SearchValue.clear();
    EXPECT_EQ(NextSearch(&E, S), SearchNotFound);
    EXPECT_EQ(Msg.Requests.size(), 1);
}

TEST_F(SearchEditor, ReplaceTakesTheWholeHitIgnoringBreaks) {
    SetText(u"a\r\nb c ab"_s);
    S.SearchValue = u"ab"_s;
    S.SearchOptions = sfrIncludeCRLF | sfrIncludeSpace;
    ASSERT_EQ(NextSearch(&E, S), SearchFound);
    // With breaks ignored, "ab" matches "a\r\nb": the hit is 4 units long although the search text
    // has 2. ReplaceHit must therefore go by the hit's length.
    EXPECT_EQ(S.HitSelLength, 4);
    S.ReplaceValue = u"X"_s;
    ReplaceHit(&E, S);
    EXPECT_EQ(E.text(), u"X c ab"_s);
    EXPECT_EQ(E.selectedText(), u"X"_s);
    // The next forward search starts after the replacement.
    ASSERT_EQ(NextSearch(&E, S), SearchFound);
    // The replacement stays selected, so the search goes on from its end at 1 and finds the "ab"
    // at 4 in "X c ab".
    EXPECT_EQ(Caret(), 4);
}

TEST_F(SearchEditor, ReplaceAllIsOneUndoStep) {
    SetText(u"a a a"_s);
    S.SearchValue = u"a"_s;
    S.ReplaceValue = u"aa"_s;
    int changed = 0;
    const auto counter = QObject::connect(&E, &QsciScintilla::textChanged, [&] { ++changed; });
    EXPECT_EQ(ReplaceAll(&E, S), 3);
    EXPECT_EQ(changed, 1);  // one change notice for the whole pass
    // Ends the counting before undo changes the text again.
    QObject::disconnect(counter);
    EXPECT_EQ(E.text(), u"aa aa aa"_s);
    EXPECT_FALSE(E.hasSelectedText());
    EXPECT_EQ(Caret(), 6);  // the start of the last replacement
    E.undo();
    EXPECT_EQ(E.text(), u"a a a"_s);
    // SetText emptied the undo buffer, so nothing left to undo means that the three replacements
    // were one step.
    EXPECT_FALSE(E.isUndoAvailable());

    SetText(u"a\r\nb c"_s);
    S.SearchValue = u"ab"_s;
    S.ReplaceValue = u"X"_s;
    // With breaks ignored, the two-letter search text takes in the line break too, and the pass
    // replaces it along with the letters.
    S.SearchOptions = sfrIncludeCRLF | sfrIncludeSpace;
    EXPECT_EQ(ReplaceAll(&E, S), 1);
    EXPECT_EQ(E.text(), u"X c"_s);

    // No match and NotFindMsg off: nothing shown, nothing changed.
    S.SearchValue = u"zz"_s;
    EXPECT_EQ(ReplaceAll(&E, S), 0);
    EXPECT_EQ(E.text(), u"X c"_s);
    EXPECT_TRUE(Msg.Requests.isEmpty());
}

TEST_F(SearchEditor, ClearSearchKeepsCaretAtSelectionStart) {
    SetText(u"one two"_s);
    SelectIndexes(4, 7);
    S.SearchValue = u"two"_s;
    ClearSearch(&E, S, false);
    EXPECT_FALSE(E.hasSelectedText());
    // SelectIndexes left the caret at 7; clearing moves it to the start of the selection, from
    // where the next forward search can find the same word.
    EXPECT_EQ(Caret(), 4);
    EXPECT_EQ(S.SearchValue, u"two"_s);
    ClearSearch(&E, S, true);
    EXPECT_TRUE(S.SearchValue.isEmpty());
}

TEST_F(SearchEditor, HitTextMarksOccurrencesOnScreen) {
    E.resize(400, 300);
    E.show();
    // The marks are set for the visible part of the text, so the window has to be on screen with a
    // real size first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&E));
    SetText(u"select x\r\nSELECT y select"_s);
    SetHitText(&E, S, u"select"_s);
    ASSERT_GE(S.HitTextIndicator, 0);
    auto marked = [&](qsizetype Index) {
        return E.SendScintilla(B::SCI_INDICATORVALUEAT, S.HitTextIndicator, SearchPosFromIndex(&E, Index)) !=
               0;
    };
    EXPECT_TRUE(marked(0));
    // The first line has 8 characters and a break of two, which puts "SELECT" at 10 and the last
    // "select" at 19. Index 7 is the x between matches and must stay unmarked.
    EXPECT_TRUE(marked(10));
    EXPECT_TRUE(marked(19));
    EXPECT_FALSE(marked(7));
    // Typed text is marked when the view updates.
    E.SendScintilla(B::SCI_GOTOPOS, 0UL);
    E.insert(u"select "_s);
    // The marks follow the view's update, so the test forces a repaint and then lets pending
    // events run before it looks.
    E.viewport()->repaint();
    QTest::qWait(20);
    EXPECT_TRUE(marked(0));
    // An empty text takes the marks away again.
    SetHitText(&E, S, QString());
    EXPECT_FALSE(marked(0));
}

TEST_F(SearchEditor, HitEditedAwayIsNoLongerTaken) {
    SetText(u"xx abc yy"_s);
    S.SearchValue = u"abc"_s;
    ASSERT_EQ(NextSearch(&E, S), SearchFound);
    E.SendScintilla(B::SCI_DELETERANGE, 4UL, 1L);  // "ac" is left where the hit was
    // A hit whose text has changed must not be selected, or a following replace would overwrite
    // something else. Its length goes to 0 to show that there is no hit any more.
    EXPECT_FALSE(HitToSelected(&E, S));
    EXPECT_EQ(S.HitSelLength, 0);
    // Text typed before the hit moves it along; a forward search then starts past it.
    SetText(u"xx abc yy"_s);
    ASSERT_EQ(NextSearch(&E, S), SearchFound);
    E.SendScintilla(B::SCI_INSERTTEXT, 0UL, "zz");
    // The two inserted characters move the hit from 3 to 5, and the caret is put at its new start.
    // The search then begins past the hit and finds nothing more.
    E.SendScintilla(B::SCI_GOTOPOS, 5UL);
    EXPECT_EQ(NextSearch(&E, S), SearchNotFound);
    // The failed search must not drop the hit, which can still be selected at its new place.
    ASSERT_TRUE(HitToSelected(&E, S));
    EXPECT_EQ(E.selectedText(), u"abc"_s);
}
