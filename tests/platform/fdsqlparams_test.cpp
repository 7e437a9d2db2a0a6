/*
 * Checks the rewriting of :name markers into the server's numbered $n parameters, together with
 * the list of names in order of first use. A repeated name shares its number whatever its case,
 * and the list keeps the first spelling. String literals, quoted identifiers, comments and
 * dollar-quoted bodies must come through unchanged. Two tables of cases feed one parameterised
 * test, and two separate tests build very long statements to check the numbering at scale.
 */
#include <gtest/gtest.h>

#include "platform/db/fdsqlparams.h"

namespace {

// names[0] belongs to $1, names[1] to $2 and so on. The name field also becomes part of the test's
// name, so it may hold only letters, digits and underscores and must be unique within its table.
struct ParamCase {
    const char* name;
    const char16_t* sql;
    const char16_t* expected;
    QStringList names;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParamCase. Without it a case would be printed as raw bytes.
void PrintTo(const ParamCase& c, std::ostream* os) {
    *os << c.name;
}

class TranslateNamedParamsTest : public ::testing::TestWithParam<ParamCase> {};

TEST_P(TranslateNamedParamsTest, Translates) {
    const ParamCase& c = GetParam();
    const TFDParamSQL r = TranslateNamedParams(QString::fromUtf16(c.sql));
    // Compared as UTF-8 strings so that a failure prints both statements as readable text.
    EXPECT_EQ(r.SQL.toStdString(), QString::fromUtf16(c.expected).toStdString());
    EXPECT_EQ(r.Names, c.names);
}

// Two rules are easy to break here. In a plain literal a backslash is an ordinary character, so
// 'a\' ends at that quote, while in E'a\' :no' the quote is escaped and the literal goes on.
// Inside brackets the position of the colon decides: in arr[:lo:hi] the first colon starts an
// operand and is a marker, the second follows one and is a separator, giving arr[$2:hi]; arr[:lo :
// :hi] has a separator and then a second marker, giving arr[$2 : $3].
const ParamCase kCases[] = {
    {"Plain", u"SELECT 1", u"SELECT 1", {}},
    {"OneName", u"SELECT * FROM pg_class WHERE oid = :OID", u"SELECT * FROM pg_class WHERE oid = $1", {"OID"}},
    {"RepeatedNameSharesNumber", u"SELECT :a, :b, :A", u"SELECT $1, $2, $1", {"a", "b"}},
    {"CastIsNotAParameter", u"SELECT :x::int, 'a'::text", u"SELECT $1::int, 'a'::text", {"x"}},
    {"AssignmentIsNotAParameter", u"v := :val;", u"v := $1;", {"val"}},
    {"SingleQuotedUntouched", u"SELECT ':x', 'it''s :y', :z", u"SELECT ':x', 'it''s :y', $1", {"z"}},
    {"EscapeStringWithBackslashQuote", u"SELECT E'a\\' :no', :yes", u"SELECT E'a\\' :no', $1", {"yes"}},
    {"BackslashInStandardStringEndsAtQuote", u"SELECT 'a\\', :p", u"SELECT 'a\\', $1", {"p"}},
    {"DoubleQuotedIdentifierUntouched", u"SELECT \"a:b\" FROM t WHERE c = :c", u"SELECT \"a:b\" FROM t WHERE c = $1", {"c"}},
    {"LineComment", u"SELECT 1 -- :no\n, :yes", u"SELECT 1 -- :no\n, $1", {"yes"}},
    {"NestedBlockComment", u"SELECT /* :a /* :b */ :c */ :d", u"SELECT /* :a /* :b */ :c */ $1", {"d"}},
    {"DollarBody", u"CREATE FUNCTION f() RETURNS int AS $$ SELECT :a $$ LANGUAGE sql", u"CREATE FUNCTION f() RETURNS int AS $$ SELECT :a $$ LANGUAGE sql", {}},
    {"TaggedDollarBody", u"DO $body$ BEGIN x := :a; END $body$; SELECT :b", u"DO $body$ BEGIN x := :a; END $body$; SELECT $1", {"b"}},
    {"PositionalDollarIsNotATag", u"SELECT $1, :a", u"SELECT $1, $1", {"a"}},
    {"DollarInsideIdentifier", u"SELECT a$b$ FROM t WHERE x = :x", u"SELECT a$b$ FROM t WHERE x = $1", {"x"}},
    {"ColonBeforeDigitIsNotAParameter", u"SELECT arr[1:2], :p", u"SELECT arr[1:2], $1", {"p"}},
    {"JapaneseName", u"SELECT :名前", u"SELECT $1", {QString::fromUtf16(u"名前")}},
    {"UnterminatedQuoteKeepsRest", u"SELECT ':a", u"SELECT ':a", {}},
    {"NameEndsAtPunctuation", u"WHERE a=:a1,b=:b_2)", u"WHERE a=$1,b=$2)", {"a1", "b_2"}},
    {"LineCommentEndsAtCarriageReturn", u"SELECT 1 -- :no\r, :yes", u"SELECT 1 -- :no\r, $1", {"yes"}},
    // Inside brackets a ":" after an operand separates slice bounds; where an operand begins it is a marker.
    {"SliceAfterNumber", u"SELECT arr[1:n], :p FROM t", u"SELECT arr[1:n], $1 FROM t", {"p"}},
    {"SliceBetweenNames", u"SELECT a[i:j], a[ lo : hi ] FROM t WHERE k = :k", u"SELECT a[i:j], a[ lo : hi ] FROM t WHERE k = $1", {"k"}},
    {"SliceAfterExpressions", u"SELECT a[f(x)+1:n], a[x::int:y], a['1':z], a[b[1]:c], a[$1:m]",
     u"SELECT a[f(x)+1:n], a[x::int:y], a['1':z], a[b[1]:c], a[$1:m]", {}},
    {"SliceOfASliceAfterTheBracketCloses", u"SELECT (a[1:n])[2:m], a[1:2][3:k]", u"SELECT (a[1:n])[2:m], a[1:2][3:k]", {}},
    {"MarkersAsBounds", u"SELECT arr[:i], arr[:lo:hi], arr[:lo : :hi], arr[n:], ARRAY[:a,:b], arr[f(:c)]",
     u"SELECT arr[$1], arr[$2:hi], arr[$2 : $3], arr[n:], ARRAY[$4,$5], arr[f($6)]", {"i", "lo", "hi", "a", "b", "c"}},
    {"MarkerAfterTheBracketsClose", u"SELECT arr[1:2] = :v", u"SELECT arr[1:2] = $1", {"v"}},
    {"BracketsInLiteralsAndCommentsDoNotCount", u"SELECT '[', \"[\", $$[$$, /* [ */ x:a -- [\n, y:b",
     u"SELECT '[', \"[\", $$[$$, /* [ */ x$1 -- [\n, y$2", {"a", "b"}},
};

// The generator puts the case's name in place of its index, so a single case can be picked with a
// test filter.
INSTANTIATE_TEST_SUITE_P(Cases, TranslateNamedParamsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Texts in the manner of the server's own regression scripts.
const ParamCase kRegressionStyle[] = {
    {"FunctionBodyWithSemicolonLines",
     u"CREATE FUNCTION f(int) RETURNS int AS $body$\nBEGIN\n  x := :a;\n  y := arr[1:2];\n;\nEND\n$body$ LANGUAGE plpgsql;\n"
     u"SELECT f(:b), $q$:c$q$, :B",
     u"CREATE FUNCTION f(int) RETURNS int AS $body$\nBEGIN\n  x := :a;\n  y := arr[1:2];\n;\nEND\n$body$ LANGUAGE plpgsql;\n"
     u"SELECT f($1), $q$:c$q$, $1",
     {"b"}},
    {"EscapeStrings", u"SELECT E'\\\\', :x, E'\\':y[1:n]', e'a''[:q', :z[1:k]",
     u"SELECT E'\\\\', $1, E'\\':y[1:n]', e'a''[:q', $2[1:k]", {"x", "z"}},
    {"QuotedNamesWithDoubledQuotes", u"SELECT \"a\"\"b\"[1:n], \"c:d\"[:i] FROM \"T\"\"[\" WHERE v = :v",
     u"SELECT \"a\"\"b\"[1:n], \"c:d\"[$1] FROM \"T\"\"[\" WHERE v = $2", {"i", "v"}},
    {"NestedCommentsAroundBrackets", u"SELECT /* [ /* :a ] */ :b */ arr[:c], arr[0:d]",
     u"SELECT /* [ /* :a ] */ :b */ arr[$1], arr[0:d]", {"c"}},
    {"UnicodeNames", u"SELECT 配列[1:件数], 配列[下限:上限], :名前, :ＡＢ FROM 表 WHERE 列 = :ａｂ",
     u"SELECT 配列[1:件数], 配列[下限:上限], $1, $2 FROM 表 WHERE 列 = $2", {QString::fromUtf16(u"名前"), QString::fromUtf16(u"ＡＢ")}},
    {"UnclosedBracketKeepsTheRule", u"SELECT arr[1:n, :m", u"SELECT arr[1:n, $1", {"m"}},
};

// The prefix must differ from the one above, as both instantiate the same suite. Among these
// cases, full-width letters also match without regard to case and share $2, and in an unclosed
// bracket the slice rule stays in force: in arr[1:n, :m the first colon follows an operand, the
// second follows a comma and is a marker.
INSTANTIATE_TEST_SUITE_P(RegressionStyle, TranslateNamedParamsTest, ::testing::ValuesIn(kRegressionStyle),
                         [](const auto& info) { return std::string(info.param.name); });

// The server's limit of 65,535 parameters: every distinct name its own number, any spelling of a
// name the number of its first use.
TEST(TranslateNamedParams, EveryDistinctNameOfTheServersLimit) {
    constexpr int Count = 65535;
    QString sql = QStringLiteral("SELECT ");
    for (int i = 0; i < Count; ++i) sql += QStringLiteral(":p%1, ").arg(i);
    sql += QStringLiteral(":P0, :P65534");
    const TFDParamSQL r = TranslateNamedParams(sql);
    // Fatal on a mismatch, because first() and last() below need a list that is not empty.
    ASSERT_EQ(r.Names.size(), Count);
    EXPECT_EQ(r.Names.first(), QStringLiteral("p0"));
    EXPECT_EQ(r.Names.last(), QStringLiteral("p65534"));
    // Numbers start at 1 and names at p0, so p65533 and p65534 end the run as $65534 and $65535.
    // The two upper-case names then find $1 and $65535 again.
    EXPECT_TRUE(r.SQL.endsWith(QStringLiteral("$65534, $65535, $1, $65535"))) << r.SQL.right(40).toStdString();
}

// Past the limit (the server refuses such a statement) the numbering goes on just the same, and
// every name, met again in another spelling, finds its number.
TEST(TranslateNamedParams, NamesPastTheLimitKeepTheirNumbers) {
    constexpr int Count = 70000;
    QString sql = QStringLiteral("SELECT ");
    for (int i = 0; i < Count; ++i) sql += QStringLiteral(":n%1, ").arg(i);
    // Runs from N69999 down to N0, so the second pass meets the names in the opposite order and in
    // the other case. The first one must find $70000 and the last one $1.
    for (int i = Count; i-- > 0;) sql += QStringLiteral(":N%1, ").arg(i);
    const TFDParamSQL r = TranslateNamedParams(sql);
    ASSERT_EQ(r.Names.size(), Count);
    QString expected = QStringLiteral("SELECT ");
    // From 1 to Count because n0 is $1. The trailing comma and blank stay, as the statement above
    // ends with them too.
    for (int i = 1; i <= Count; ++i) expected += QStringLiteral("$%1, ").arg(i);
    for (int i = Count; i > 0; --i) expected += QStringLiteral("$%1, ").arg(i);
    // A plain comparison, since EXPECT_EQ would print both strings on failure, each over a million
    // characters long.
    EXPECT_TRUE(r.SQL == expected);
}

}  // namespace
