// The editor's text matcher, its histories and the dialogs' placement and settings code.

#include <gtest/gtest.h>

#include "core/kxsub_search.h"

using namespace Qt::StringLiterals;

namespace {

struct TFindCase {
    const char* Name;
    QString Text;
    QString Pattern;
    // Counted in UTF-16 units, like the start and length in Expected.
    qsizetype From;
    TSearchOptions Options;
    // Start and length of the match; a default-constructed value stands for no match.
    TSearchMatch Expected;
};

}  // namespace

// Direction decides how From is read. Forward, a match may begin at From itself. Backward, it must
// begin before From: in "ab ab" from 3 the match at 3 is skipped and {0, 2} is returned. A From
// past the end is accepted when searching backward.
TEST(SearchMatch, FindTextCases) {
    const TSearchOptions down = sfrDown;
    // With these options line breaks and blanks may lie between two pattern characters and count
    // in the length: "ab" in "a\r\n \tb c" gives {0, 6}. They may not come before the first
    // character, so " ab" matches at 1.
    const TSearchOptions gaps = sfrDown | sfrIncludeCRLF | sfrIncludeSpace;
    const TFindCase cases[] = {
        {"plain ignores case", u"x SELECT y"_s, u"select"_s, 0, down, {2, 6}},
        {"match case refuses other case", u"Select select"_s, u"select"_s, 0, down | sfrMatchCase, {7, 6}},
        {"forward starts at From", u"ab ab ab"_s, u"ab"_s, 1, down, {3, 2}},
        {"forward finds a match at From", u"ab ab"_s, u"ab"_s, 3, down, {3, 2}},
        {"nothing after the last", u"ab ab"_s, u"ab"_s, 4, down, {}},
        {"backward finds the last before From", u"ab ab ab"_s, u"ab"_s, 6, {}, {3, 2}},
        {"backward from a match's start skips it", u"ab ab"_s, u"ab"_s, 3, {}, {0, 2}},
        {"backward from 0 finds nothing", u"ab"_s, u"ab"_s, 0, {}, {}},
        {"backward From past the end", u"ab"_s, u"ab"_s, 99, {}, {0, 2}},
        {"whole word bounded by delimiters", u"xcol col(col)"_s, u"col"_s, 0, down | sfrWholeWord, {5, 3}},
        {"whole word at the text's ends", u"col"_s, u"col"_s, 0, down | sfrWholeWord, {0, 3}},
        {"whole word: underscore is word text", u"a_col col_b"_s, u"col"_s, 0, down | sfrWholeWord, {}},
        {"whole word: quote and dot delimit", u"t.\"col\""_s, u"col"_s, 0, down | sfrWholeWord, {3, 3}},
        {"whole word: Japanese is word text", u"表名 表"_s, u"表"_s, 0, down | sfrWholeWord, {3, 1}},
        {"breaks and blanks between characters", u"a\r\n \tb c"_s, u"ab"_s, 0, gaps, {0, 6}},
        {"no gap before the first character", u" ab"_s, u"ab"_s, 0, gaps, {1, 2}},
        {"gaps are not taken without the option", u"a\r\nb"_s, u"ab"_s, 0, down, {}},
        {"a blank in the pattern still matches a blank", u"a  b"_s, u"a b"_s, 0, gaps, {0, 4}},
        {"empty pattern finds nothing", u"abc"_s, QString(), 0, down, {}},
        {"non-BMP text keeps UTF-16 indexes", u"𠮷x 𠮷x"_s, u"x"_s, 3, down, {6, 1}},
    };
    for (const TFindCase& c : cases)
        EXPECT_EQ(FindText(c.Text, c.Pattern, c.From, c.Options), c.Expected) << c.Name;
}

// These characters bound a whole-word match, so a change to the set changes what the whole-word
// search finds. The size check guards the literal itself against a lost or doubled escape.
TEST(SearchMatch, DelimitersAreExactlyTheTwenty) {
    const QString delimiters = u" ()%;.,+-<>{}[]\"'\r\n\t"_s;
    ASSERT_EQ(delimiters.size(), 20);
    for (QChar c : delimiters) EXPECT_TRUE(IsMemoDelimiter(c)) << int(c.unicode());
    // Underscore, dollar sign, operators, kanji and the full-width blank all count as word text.
    for (QChar c : u"a_$#@*/=:!表\u3000"_s) EXPECT_FALSE(IsMemoDelimiter(c)) << int(c.unicode());
}

TEST(SearchMatch, ReplaceAllPassesStartAfterEachMatch) {
    // A replacement holding the search text is not searched again.
    const QString text = u"a a a"_s;
    // The options are empty, without sfrDown, yet the search runs forward.
    const auto matches = FindAllForward(text, u"a"_s, {});
    // The matches are collected on the original text before anything is replaced, so a replacement
    // that contains the pattern cannot loop.
    EXPECT_EQ(ReplaceMatches(text, matches, u"aa"_s), u"aa aa aa"_s);
    // Overlapping candidates: each search begins at the previous match's end.
    EXPECT_EQ(FindAllForward(u"aaa"_s, u"aa"_s, {}).size(), 1);
    // The match covers "a\r\nb", 4 characters, so the break inside it disappears with the
    // replacement.
    const QString broken = u"a\r\nb c"_s;
    EXPECT_EQ(
        ReplaceMatches(broken, FindAllForward(broken, u"ab"_s, sfrIncludeCRLF | sfrIncludeSpace), u"X"_s),
        u"X c"_s);
    EXPECT_TRUE(FindAllForward(u"abc"_s, u"x"_s, {}).isEmpty());
}

// The newest entry stands first and the list holds 32. After t1 to t33 have been added, t1 has
// fallen off the end and t2 is last.
TEST(SearchHistory, ThirtyThirdDropsOldestAndRepeatMovesToTop) {
    QStringList history;
    for (int i = 1; i <= 33; ++i) AddSearchHistory(history, u"t%1"_s.arg(i));
    ASSERT_EQ(history.size(), 32);
    EXPECT_EQ(history.first(), u"t33"_s);
    EXPECT_EQ(history.last(), u"t2"_s);
    // A known text is moved, not added again, so the full list loses no entry.
    AddSearchHistory(history, u"t10"_s);
    EXPECT_EQ(history.size(), 32);
    EXPECT_EQ(history.first(), u"t10"_s);
    EXPECT_EQ(history.count(u"t10"_s), 1);
    AddSearchHistory(history, u"T10"_s);  // exact comparison: another entry
    EXPECT_EQ(history.count(u"t10"_s), 1);
    EXPECT_EQ(history[1], u"t10"_s);
    // An empty text leaves the history as it was.
    AddSearchHistory(history, QString());
    EXPECT_EQ(history.first(), u"T10"_s);
}

// The last entry has its CR LF too, and reading the text back must not turn that into an extra
// empty entry.
TEST(SearchHistory, StoredTextHasCrLfAfterEveryEntry) {
    EXPECT_EQ(SearchHistoryText({u"b"_s, u"a"_s}), u"b\r\na\r\n"_s);
    EXPECT_EQ(SearchHistoryFromText(u"b\r\na\r\n"_s), (QStringList{u"b"_s, u"a"_s}));
    EXPECT_TRUE(SearchHistoryFromText(QString()).isEmpty());
}

// A position too far right or down is pulled back to leave 32 pixels: 1920 - 400 - 32 = 1488 and
// 1080 - 200 - 32 = 848. Position (0, 0) stands for no stored place and centres the dialog: (1920
// - 400) / 2 = 760. Each axis is limited by itself, so x = 100 survives a y of 5000.
TEST(SearchDialogPlacement, PulledInsideOrCentred) {
    const QRect desk(0, 0, 1920, 1080);
    const QSize size(400, 200);
    EXPECT_EQ(SearchDialogPos({5000, 5000}, size, desk), QPoint(1920 - 400 - 32, 1080 - 200 - 32));
    EXPECT_EQ(SearchDialogPos({0, 0}, size, desk), QPoint(760, 440));
    EXPECT_EQ(SearchDialogPos({100, 5000}, size, desk), QPoint(100, 1080 - 200 - 32));
    EXPECT_EQ(SearchDialogPos({0, 50}, size, desk), QPoint(0, 50));          // only both 0 centre
    EXPECT_EQ(SearchDialogPos({0, 0}, {401, 201}, desk), QPoint(759, 439));  // fraction dropped
}

// The case of the file name does not matter. An r alone does not give the longer code: "kxpr"
// lacks the 24 and falls back to KXP24, as the bare "kxp" does.
TEST(SearchProductCode, FromProgramFileName) {
    EXPECT_EQ(SearchProductCode(u"kxp24r"_s), u"KXP24R"_s);
    EXPECT_EQ(SearchProductCode(u"KXP24Pro"_s), u"KXP24R"_s);
    EXPECT_EQ(SearchProductCode(u"kxp"_s), u"KXP24"_s);
    EXPECT_EQ(SearchProductCode(u"kxp24"_s), u"KXP24"_s);
    EXPECT_EQ(SearchProductCode(u"kxpr"_s), u"KXP24"_s);
}
