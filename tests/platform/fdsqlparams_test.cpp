#include <gtest/gtest.h>

#include "platform/db/fdsqlparams.h"

namespace {

struct ParamCase {
    const char* name;
    const char16_t* sql;
    const char16_t* expected;
    QStringList names;
};

class TranslateNamedParamsTest : public ::testing::TestWithParam<ParamCase> {};

TEST_P(TranslateNamedParamsTest, Translates) {
    const ParamCase& c = GetParam();
    const TFDParamSQL r = TranslateNamedParams(QString::fromUtf16(c.sql));
    EXPECT_EQ(r.SQL, QString::fromUtf16(c.expected));
    EXPECT_EQ(r.Names, c.names);
}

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
};

INSTANTIATE_TEST_SUITE_P(Cases, TranslateNamedParamsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
