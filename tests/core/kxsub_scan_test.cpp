/*
 * Pins down how SQL text is scanned: key words, parenthesised groups and commas count only outside
 * literals, quoted names and deeper parentheses. Three tables feed parameterised tests, each row
 * giving a label, a text and the expected result; the label reaches gtest's output through
 * PrintTo. The last two tests call SplitTopLevel and TkxScan directly, the latter mostly by token
 * index instead of character position. The inputs are plain strings, and no state passes from one
 * case to the next.
 */
#include <gtest/gtest.h>

#include "core/kxsub_scan.h"

using namespace Qt::StringLiterals;

// gtest finds PrintTo by argument-dependent lookup, so this overload sits in the global namespace
// beside QString. Without it gtest would print a QString as a container of characters, which is
// hard to read in a failure.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// Where a key word is found: never inside a quoted name, literal, dollar body, comment or
// parentheses, and only as a whole word.
struct TFindCase {
    // Serves the output alone: no name generator is passed to the suite, so gtest numbers the
    // cases.
    const char* Name;
    QString Text;
    QString Word;
    // Index where the search starts. In "DO a DO" a start of 1 lies inside the first word, whose
    // remaining "O" is no match, so the second DO is found.
    qsizetype From;
    // Counted in QString's UTF-16 units from the start of Text, not from From, and -1 when the
    // word is not found. With a quoted one-character Japanese name at 0 to 2 and a blank at 3,
    // WHERE is at 4.
    qsizetype Pos;
};

void PrintTo(const TFindCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class ScanFindKeyword : public testing::TestWithParam<TFindCase> {};

TEST_P(ScanFindKeyword, FindsTheWordAsAToken) {
    EXPECT_EQ(FindKeyword(GetParam().Text, GetParam().Word, GetParam().From), GetParam().Pos);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ScanFindKeyword,
    testing::Values(
        TFindCase{"PlainWordAnyCase", u"a do b"_s, u"DO"_s, 0, 2},
        TFindCase{"NotInsideALiteral", u"c = 'TO DO ' DO x"_s, u"DO"_s, 0, 13},
        TFindCase{"NotInsideAnELiteralWithEscapedQuote", u"E'it\\' DO ' DO x"_s, u"do"_s, 0, 12},
        TFindCase{"NotInsideAQuotedName", u"\"DO\" \"a \"\" DO\" DO"_s, u"DO"_s, 0, 15},
        TFindCase{"NotInsideADollarBody", u"$f$ DO $f$ DO"_s, u"DO"_s, 0, 11},
        TFindCase{"NotInsideComments", u"-- DO\n/* DO /* DO */ DO */ DO"_s, u"DO"_s, 0, 27},
        TFindCase{"NotInsideParentheses", u"f(x DO y) DO"_s, u"DO"_s, 0, 10},
        TFindCase{"NotPartOfALongerWord", u"DONE UNDO DO_ DO"_s, u"DO"_s, 0, 14},
        TFindCase{"FromAPosition", u"DO a DO"_s, u"DO"_s, 1, 5},
        TFindCase{"Missing", u"'DO' \"DO\" (DO)"_s, u"DO"_s, 0, -1},
        TFindCase{"JapaneseNamesAround", u"\"表\" WHERE \"列 WHERE\" > 0"_s, u"WHERE"_s, 0, 4}));
// clang-format on

// The group after a key word, as the trigger condition is read after WHEN.
struct TGroupCase {
    const char* Name;
    QString Text;
    // Includes the outer parentheses. Empty when there is no WHEN outside quotes, when the group
    // is not closed, or when something other than "(" follows WHEN, as in "WHEN a THEN (b)".
    QString Group;
};

void PrintTo(const TGroupCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class ScanGroupAfter : public testing::TestWithParam<TGroupCase> {};

TEST_P(ScanGroupAfter, ReadsTheWholeGroup) {
    EXPECT_EQ(GroupAfter(GetParam().Text, u"WHEN"), GetParam().Group);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ScanGroupAfter,
    testing::Values(
        TGroupCase{"LiteralHoldingExecute",
                   u"CREATE TRIGGER t BEFORE INSERT ON s.t FOR EACH ROW WHEN ((new.\"EXECUTE\" <> 'EXECUTE'::text)) "
                   "EXECUTE FUNCTION s.tf('it''s')"_s,
                   u"((new.\"EXECUTE\" <> 'EXECUTE'::text))"_s},
        TGroupCase{"ParenthesisInsideLiteralAndName",
                   u"CREATE TRIGGER \"when (\" AFTER UPDATE ON t FOR EACH ROW WHEN (old.\")\" IS DISTINCT FROM ')') "
                   "EXECUTE FUNCTION f()"_s,
                   u"(old.\")\" IS DISTINCT FROM ')')"_s},
        TGroupCase{"NoWhen", u"CREATE TRIGGER \"WHEN\" AFTER INSERT ON t EXECUTE FUNCTION f('WHEN (x)')"_s, QString()},
        TGroupCase{"Unclosed", u"x WHEN (a > (b)"_s, QString()},
        TGroupCase{"NoGroupRightAfter", u"CASE WHEN a THEN (b) END"_s, QString()}));
// clang-format on

// Whether a text is one enclosed group, as the rule condition loses its pair.
struct TEnclosedCase {
    const char* Name;
    QString Text;
    // True if the first "(" is closed by the last ")". "(a>0) AND (b>0)" begins and ends with
    // parentheses, but its first group closes early; cutting the ends would leave "a>0) AND (b>0".
    bool Enclosed;
    // The text without its outer pair and the blanks around it, or the text as it was when
    // Enclosed is false. One pair goes at a time: "((a) OR (b))" becomes "(a) OR (b)".
    QString Stripped;
};

void PrintTo(const TEnclosedCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class ScanEnclosed : public testing::TestWithParam<TEnclosedCase> {};

TEST_P(ScanEnclosed, OnlyAWholeGroupLosesItsPair) {
    // Both functions are checked because an empty text and "()" strip to the same empty result and
    // differ only in IsEnclosed.
    EXPECT_EQ(IsEnclosed(GetParam().Text), GetParam().Enclosed);
    EXPECT_EQ(StripEnclosing(GetParam().Text), GetParam().Stripped);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ScanEnclosed,
    testing::Values(
        TEnclosedCase{"OnePair", u" (a > 0) "_s, true, u"a > 0"_s},
        TEnclosedCase{"TwoGroupsJoined", u"(a>0) AND (b>0)"_s, false, u"(a>0) AND (b>0)"_s},
        TEnclosedCase{"NestedPairLosesOnlyTheOuter", u"((a) OR (b))"_s, true, u"(a) OR (b)"_s},
        TEnclosedCase{"FunctionCall", u"f(x)"_s, false, u"f(x)"_s},
        TEnclosedCase{"ParenthesesInLiteral", u"(c = ')(') "_s, true, u"c = ')('"_s},
        TEnclosedCase{"LiteralLooksClosed", u"(c = 'x)') AND (d)"_s, false, u"(c = 'x)') AND (d)"_s},
        TEnclosedCase{"QuotedNameWithParenthesis", u"(\"a)\" > 0)"_s, true, u"\"a)\" > 0"_s},
        TEnclosedCase{"Unclosed", u"(a > 0"_s, false, u"(a > 0"_s},
        TEnclosedCase{"Empty", u""_s, false, u""_s},
        TEnclosedCase{"EmptyPair", u"()"_s, true, u""_s}));
// clang-format on

TEST(ScanSplitTopLevel, CutsOnlyOutsideQuotesAndParentheses) {
    // Pieces are trimmed but keep their quotes, so the literal '' stays a piece of two characters.
    EXPECT_EQ(SplitTopLevel(u"'it''s', 'b,c', ''"_s), (QStringList{u"'it''s'"_s, u"'b,c'"_s, u"''"_s}));
    // In E'\',' the backslash escapes the second quote, so the comma after it is still inside the
    // literal; the $$ pair guards its comma as well.
    EXPECT_EQ(SplitTopLevel(u"a DESC, f(b, c), \"x,y\", $$,$$, E'\\',' "_s),
              (QStringList{u"a DESC"_s, u"f(b, c)"_s, u"\"x,y\""_s, u"$$,$$"_s, u"E'\\','"_s}));
    EXPECT_EQ(SplitTopLevel(u"  "_s), QStringList());
    // A blank text has no pieces at all, but a comma makes one on each side, so "a," gives "a" and
    // an empty piece.
    EXPECT_EQ(SplitTopLevel(u"a,"_s), (QStringList{u"a"_s, u""_s}));
}

TEST(ScanTokens, DepthAndSequences) {
    const TkxScan S(u"CREATE RULE r AS ON INSERT TO s.q WHERE (new.c = 'TO DO '::text) DO  INSERT INTO x (a) "
                    "VALUES (f(1))"_s);
    // FindWords gives the index of the first word of the sequence, so To holds the token ON. The
    // later search that finds INSERT INTO at Do + 1 shows the same.
    const qsizetype To = S.FindWords({u"ON"_s, u"INSERT"_s, u"TO"_s});
    ASSERT_GE(To, 0);
    const qsizetype Where = S.FindWord(u"WHERE", To);
    const qsizetype Do = S.FindWord(u"DO", Where);
    ASSERT_GT(Where, To);
    ASSERT_GT(Do, Where);
    // Both token indexes are included, so the range runs from "(" to ")".
    EXPECT_EQ(S.Between(Where + 1, Do - 1), u"(new.c = 'TO DO '::text)"_s);
    EXPECT_EQ(S.From(Do + 1), u"INSERT INTO x (a) VALUES (f(1))"_s);
    // "(" and ")" stand outside their group; what is inside is one deeper.
    const qsizetype Open = Where + 1;
    EXPECT_EQ(S[Open].Depth, 0);
    EXPECT_EQ(S[Open + 1].Depth, 1);
    EXPECT_EQ(S[S.CloseOf(Open)].Depth, 0);
    // The depths of the closing tokens ( f ( 1 ) ) run 0 1 1 2 1 0, so the last but one is 1.
    EXPECT_EQ(S[S.Count() - 2].Depth, 1);  // the ")" of f(1)
    EXPECT_EQ(S.FindWords({u"INSERT"_s, u"INTO"_s}, Do), Do + 1);
    // Both words occur, but "x (a)" stands between them: a sequence must be adjacent tokens.
    EXPECT_EQ(S.FindWords({u"INTO"_s, u"VALUES"_s}), -1);
    // A stray ")" does not take the depth below zero.
    const TkxScan T(u") a (b"_s);
    // The tokens are ) a ( b. Were the depth to drop to -1 at the first, b would end up at 0 and
    // count as top level.
    EXPECT_EQ(T[1].Depth, 0);
    EXPECT_EQ(T[3].Depth, 1);
    EXPECT_EQ(T.CloseOf(2), -1);
}

}  // namespace
