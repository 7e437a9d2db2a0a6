/*
 * Runs lists of SQL lines through PrepareScript, which edits the list in place, and compares the
 * whole result with the expected list. The table cases cover remark lines at the two ends,
 * trimming, comments, literals, quoted identifiers, dollar bodies and the optional cut at a
 * semicolon. One test then feeds it a very long line and malformed fragments, where finishing with
 * a sensible line count is the point. The last test goes in through CodeAssistAliases, so a
 * cleaning error shows up there as a wrong or lost table alias.
 */
#include <gtest/gtest.h>

#include "core/kxsub_codeassist.h"
#include "core/kxsub_script.h"

using namespace Qt::StringLiterals;

// Stands outside the anonymous namespace because gtest finds PrintTo by argument-dependent lookup,
// and QString belongs to the global namespace. With it a failed list comparison shows each line as
// quoted text, so blanks at the ends can be seen.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// One row of the table. Cut goes to PrepareScript as its second argument: when true, the text from
// the first semicolon outside literals, identifiers, bodies and comments is dropped together with
// all later lines.
struct TPrepareCase {
    const char* Name;
    QStringList In;
    bool Cut;
    QStringList Out;
};

// Must share the namespace of TPrepareCase to be found by gtest, which would otherwise print the
// parameter as raw bytes.
void PrintTo(const TPrepareCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class PrepareScriptCases : public testing::TestWithParam<TPrepareCase> {};

TEST_P(PrepareScriptCases, CleansInPlace) {
    // The parameter is const and shared, so the cleaning works on a copy.
    QStringList Lines = GetParam().In;
    PrepareScript(Lines, GetParam().Cut);
    EXPECT_EQ(Lines, GetParam().Out) << Lines.join(u'|').toStdString();
}

const QString Tab = u"\t"_s;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, PrepareScriptCases,
    testing::Values(
        TPrepareCase{"EmptyListStaysEmpty", {}, false, {}},
        TPrepareCase{"OnlyRemarksBecomeEmpty", {u""_s, u"rem x"_s, u" REM "_s, u"Remark"_s, u"REM"_s + Tab + u"t"_s, u"  "_s}, false, {}},
        TPrepareCase{"RemarksAtBothEndsLiteralKeepsDashes",
                     {u"rem x"_s, u"select 'a--b' -- c"_s, u"REMARKS x"_s, u""_s, u"Remark"_s},
                     false,
                     {u"select 'a--b' "_s, u"REMARKS x"_s}},
        TPrepareCase{"NotRemarkWords", {u"REMOVE"_s, u"x"_s, u"REMARKS y"_s}, false, {u"REMOVE"_s, u"x"_s, u"REMARKS y"_s}},
        TPrepareCase{"RemarksInsideStay", {u"a"_s, u"rem x"_s, u""_s, u"b"_s}, false, {u"a"_s, u"rem x"_s, u""_s, u"b"_s}},
        TPrepareCase{"LinesTrimmedOfBlanksOnly", {u" \tselect 1 \r"_s, u"\u3000x\u3000"_s}, false, {u"select 1"_s, u"\u3000x\u3000"_s}},
        TPrepareCase{"CommentMarkInQuotedIdentifier", {u"select \"x/*y\" from t"_s}, false, {u"select \"x/*y\" from t"_s}},
        TPrepareCase{"BlockCommentsOnOneLine", {u"a /* b */ c"_s, u"a /* b */ c /* d */ e"_s}, false, {u"a  c"_s, u"a  c  e"_s}},
        TPrepareCase{"BlockCommentOverLines", {u"a /* b"_s, u"c"_s, u"d */ e"_s}, false, {u"a "_s, u""_s, u" e"_s}},
        TPrepareCase{"UnclosedCommentEmptiesTheRest", {u"a /* b"_s, u"c -- d"_s, u"e"_s}, false, {u"a "_s, u""_s, u""_s}},
        TPrepareCase{"NestedCommentEndsAtItsOwnClose", {u"/* a /* b */ c */ x"_s, u"y /* 1 /* 2"_s, u"*/ 3 */ z"_s}, false,
                     {u" x"_s, u"y "_s, u" z"_s}},
        TPrepareCase{"LiteralOverLines", {u"select 'a"_s, u"-- no comment"_s, u"b' -- c"_s}, false, {u"select 'a"_s, u"-- no comment"_s, u"b' "_s}},
        // A literal carried in from the line before stays closed after a comment on its last line.
        TPrepareCase{"LiteralOverLinesThenComment",
                     {u"'a"_s, u"b' /* c */ d"_s, u"e -- f"_s},
                     false,
                     {u"'a"_s, u"b'  d"_s, u"e "_s}},
        // A removed comment stands between the text on its two sides, as the server reads it.
        TPrepareCase{"RemovedCommentLeavesABlank",
                     {u"select a/**/from t"_s, u"a -/**/- b"_s, u"x //**/* y */ z"_s, u"p/*1*//*2*/q"_s},
                     false,
                     {u"select a from t"_s, u"a - - b"_s, u"x / * y */ z"_s, u"p q"_s}},
        TPrepareCase{"EscapedQuoteOfEStringKeepsDashes",
                     {u"select E'it\\'s -- x', e'\\\\' -- y"_s, u"E'a\\'"_s, u"-- no comment'"_s},
                     false,
                     {u"select E'it\\'s -- x', e'\\\\' "_s, u"E'a\\'"_s, u"-- no comment'"_s}},
        TPrepareCase{"DollarBodiesKeepTheirEnd",
                     {u"select $$SELECT 1 -- c$$, 2 -- d"_s, u"create function f() returns int as $body$"_s,
                      u"/* inside */ select 1; -- inside"_s, u"$body$ language sql; /* after */"_s},
                     true,
                     {u"select $$SELECT 1 -- c$$, 2 "_s, u"create function f() returns int as $body$"_s,
                      u"/* inside */ select 1; -- inside"_s, u"$body$ language sql"_s}},
        TPrepareCase{"OtherTagsAndParametersDoNotCloseADollarBody",
                     {u"select $a$ $b$ -- $$ $1 $a$ -- c"_s, u"select $1 -- d"_s},
                     false,
                     {u"select $a$ $b$ -- $$ $1 $a$ "_s, u"select $1 "_s}},
        TPrepareCase{"LineCommentEndsAtCarriageReturn", {u"select 1 -- c\rfrom t"_s}, false, {u"select 1 \rfrom t"_s}},
        TPrepareCase{"CutAtFirstSemicolon", {u"select 1; select 2"_s, u"select 3"_s}, true, {u"select 1"_s}},
        TPrepareCase{"SemicolonInLiteralIdentifierCommentDoesNotCut",
                     {u"select ';', \";\", 1 /* ; */"_s},
                     true,
                     {u"select ';', \";\", 1 "_s}},
        TPrepareCase{"SemicolonInLaterLineCuts", {u"select 1 /*"_s, u";*/ from t"_s, u"x; y"_s, u"z"_s}, true,
                     {u"select 1 "_s, u" from t"_s, u"x"_s}},
        TPrepareCase{"NoCutKeepsSemicolons", {u"select 1; select 2"_s}, false, {u"select 1; select 2"_s}},
        TPrepareCase{"JapaneseBesideMarks",
                     {u"select 'カーソー'/*コメント*/,\"列\"--注"_s},
                     false,
                     {u"select 'カーソー',\"列\""_s}}));
// clang-format on

TEST(PrepareScript, HugeAndBrokenTextsFinish) {
    // One 10 MB line with a million comments.
    QString Long;
    // Each round adds 10 characters, 10 million in all; a cleaner that moved the tail of the line
    // for each comment removed would take far too long here.
    for (int I = 0; I < 1000000; ++I) Long += u"a /* b */ "_s;
    QStringList Lines{Long};
    PrepareScript(Lines, false);
    ASSERT_EQ(Lines.size(), 1);
    EXPECT_TRUE(Lines[0].startsWith(u"a  a  a"_s));
    EXPECT_EQ(Lines[0].size(), 1000000 * 3 - 1);
    // The same after a literal carried over from the line before.
    Lines = QStringList{u"'x"_s, u"y' "_s + Long};
    PrepareScript(Lines, false);
    ASSERT_EQ(Lines.size(), 2);
    // The carried-in literal ends at "y' ", which adds 3 characters to the length computed above.
    EXPECT_EQ(Lines[1].size(), 3 + 1000000 * 3 - 1);
    EXPECT_TRUE(Lines[1].startsWith(u"y' a  a  a"_s));

    // Unpaired surrogates around a quote. In the pair of lines built from it, the first quote
    // opens a literal and the second line's quote closes it, so the semicolon at the end is
    // outside and cuts.
    const QString Lone = QString(QChar(0xD800)) + u"'"_s + QChar(0xDC00);
    // Marks that open without closing, a close without an open, and a comment mark split over two
    // lines, which is no comment mark.
    for (const QStringList& In :
         {QStringList{u"'"_s}, QStringList{u"\""_s, u"x"_s}, QStringList{u"/*"_s}, QStringList{u"*/"_s},
          QStringList{u"/"_s, u"*"_s}, QStringList{Lone, Lone + u";"_s}}) {
        QStringList L = In;
        PrepareScript(L, true);
        // Just an upper bound: the cleaning may drop lines but must not add any.
        EXPECT_LE(L.size(), In.size());
    }
}

// Through the caller that cleans the whole editor text: the aliases after a literal, a body or a
// comment that the cleaning once broke.
TEST(PrepareScript, CompletionAliasesSurviveLiteralsBodiesAndComments) {
    using TAliases = std::vector<std::pair<QString, QString>>;
    const TAliases Emp{{u"emp"_s, u"e"_s}};
    // Each text has a trap before "FROM emp e". If the nested comment ended at its first close,
    // "FROM t z" would add an alias; if the line comment ran past the carriage return, the real
    // FROM clause would be lost.
    for (const QString& Text :
         {u"SELECT $$ -- $$ FROM emp e"_s, u"SELECT 'a -- b' FROM emp e"_s, u"SELECT a/**/FROM emp e"_s,
          u"SELECT a /* x /* y */ FROM t z */ FROM emp e"_s, u"SELECT 1 -- c\rFROM emp e"_s})
        EXPECT_EQ(CodeAssistAliases(Text), Emp) << Text.toStdString();
}

}  // namespace
