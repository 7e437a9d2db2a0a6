// The data grid frame's statement builders and its date editor's text, without a server.

#include <gtest/gtest.h>

#include <QDateTime>

#include "sqlexec/rdata_sql.h"

namespace {

// Hands literal statement and value text to the builders and compares what comes back, so a
// changed blank or line end fails just like a changed clause. The tests share no state and run in
// any order. Where one rule has many inputs, a test walks a table of named cases and prints the
// name on a mismatch; this struct is a row of the sort table. The narrow strings there are read as
// UTF-8.
struct TSortCase {
    const char* Name;
    const char* SQL;
    int Column;
    bool Desc;
    const char* Expected;
};

// A statement without its own ordering, row limit or locking clause gets ORDER BY appended on a
// new line. One that has such a clause becomes a sub-select, since PostgreSQL rejects an ORDER BY
// after it: "limit 5" stays inside, and the outer sort orders those five rows. The line end
// matters in both forms, as it closes a trailing line comment.
TEST(RdataSqlTest, SortAppendsOrWrapsOutsideLiteralsAndComments) {
    const TSortCase Cases[] = {
        {"trailing semicolon dropped", "select * from t;", 2, true, "select * from t\r\n ORDER BY 2 DESC"},
        {"semicolon in a literal kept", "select * from t where a = 'x;y'", 1, false,
         "select * from t where a = 'x;y'\r\n ORDER BY 1"},
        {"semicolon inside a literal at the end kept", "select ';'", 1, false, "select ';'\r\n ORDER BY 1"},
        {"only the last semicolon", "select 'a;' ;", 1, false, "select 'a;' \r\n ORDER BY 1"},
        {"comment after the semicolon stays ahead of the line end", "select 1; -- done", 1, false,
         "select 1 -- done\r\n ORDER BY 1"},
        {"semicolon in a comment is no end", "select 1 -- x;", 1, false, "select 1 -- x;\r\n ORDER BY 1"},
        {"order by in a literal does not wrap", "select 'order by' from t", 1, false,
         "select 'order by' from t\r\n ORDER BY 1"},
        {"order by in a quoted name does not wrap", "select \"ORDER BY\" from t", 1, false,
         "select \"ORDER BY\" from t\r\n ORDER BY 1"},
        {"order by in a dollar body does not wrap", "select $q$ order by $q$", 1, false,
         "select $q$ order by $q$\r\n ORDER BY 1"},
        {"lower-case order by wraps", "select * from t order by a;", 3, false,
         "SELECT * FROM (select * from t order by a\r\n) s ORDER BY 3"},
        {"order by split over lines wraps", "select * from t order\r\n  by a", 1, true,
         "SELECT * FROM (select * from t order\r\n  by a\r\n) s ORDER BY 1 DESC"},
        {"limit wraps", "select * from t limit 5", 1, false,
         "SELECT * FROM (select * from t limit 5\r\n) s ORDER BY 1"},
        {"for update wraps", "select * from t for update", 2, false,
         "SELECT * FROM (select * from t for update\r\n) s ORDER BY 2"},
        {"line comment at the end cannot swallow the wrap", "select * from t limit 1 -- c", 1, false,
         "SELECT * FROM (select * from t limit 1 -- c\r\n) s ORDER BY 1"},
        {"text ending in a line end gets no second one", "select 1\r\n", 1, false, "select 1\r\n ORDER BY 1"},
    };
    // EXPECT rather than ASSERT, so a failing row does not hide the rows after it.
    for (const TSortCase& C : Cases)
        EXPECT_EQ(DataSortStatement(QString::fromUtf8(C.SQL), C.Column, C.Desc),
                  QString::fromUtf8(C.Expected))
            << C.Name;
}

TEST(RdataSqlTest, NeedsWrapSeesClausesNotLookAlikes) {
    EXPECT_TRUE(DataSortNeedsWrap(QStringLiteral("select * from t fetch first 3 rows only")));
    EXPECT_TRUE(DataSortNeedsWrap(QStringLiteral("select * from t offset 2")));
    // Words may stand between FOR and UPDATE, so looking for the two side by side would miss this
    // clause.
    EXPECT_TRUE(DataSortNeedsWrap(QStringLiteral("select * from t for no key update")));
    EXPECT_TRUE(DataSortNeedsWrap(QStringLiteral("select * from t FOR SHARE")));
    // FOR is part of the substring call here, and the other two names merely begin with ORDER and
    // BY.
    EXPECT_FALSE(DataSortNeedsWrap(QStringLiteral("select substring(a for 2), ordered, bylaw from t")));
    // In an e'' literal the backslash escapes the quote. Read as a plain literal it would end
    // there and leave "order by" standing as a clause.
    EXPECT_FALSE(DataSortNeedsWrap(QStringLiteral("select e'it\\'s order by' from t")));
    // PostgreSQL nests block comments, so the first closing mark ends the inner one and "by" is
    // still comment text.
    EXPECT_FALSE(DataSortNeedsWrap(QStringLiteral("select 1 /* order /* nested */ by */")));
    // A dollar sign may continue an unquoted name, which makes a$limit a single word.
    EXPECT_FALSE(DataSortNeedsWrap(QStringLiteral("select a$limit from t")));
}

// The column text goes in unchanged, so it must arrive already quoted where needed. Outer blanks
// go along with the last semicolon, while the one in the literal stays.
TEST(RdataSqlTest, AggregateWrapsTheStatementWithoutItsSemicolon) {
    EXPECT_EQ(DataAggregateStatement(QStringLiteral("COUNT"), QStringLiteral("\"ID\""),
                                     QStringLiteral("  select * from t where a = ';' ;  \r\n")),
              QStringLiteral("SELECT COUNT(\"ID\") FROM (select * from t where a = ';'\r\n) TBL"));
    // A line comment at the end stays inside the sub-select.
    EXPECT_EQ(DataAggregateStatement(QStringLiteral("MAX"), QStringLiteral("a"),
                                     QStringLiteral("select a from t -- x")),
              QStringLiteral("SELECT MAX(a) FROM (select a from t -- x\r\n) TBL"));
}

TEST(RdataSqlTest, LimitTakesOnlyDigits) {
    EXPECT_EQ(DataLimitStatement(QStringLiteral("select * from s.t"), QStringLiteral("100")),
              QStringLiteral("select * from s.t\r\nLIMIT 100"));
    // The limit goes after the sort. Added first, it would make DataSortStatement wrap the text
    // and sort just the limited rows.
    EXPECT_EQ(DataLimitStatement(QStringLiteral("select * from s.t\r\n ORDER BY 2"), QStringLiteral(" 7 ")),
              QStringLiteral("select * from s.t\r\n ORDER BY 2\r\nLIMIT 7"));
    EXPECT_EQ(DataLimitStatement(QStringLiteral("select 1"), QString()), QStringLiteral("select 1"));
    // Text that is not wholly digits is dropped as a whole, not cut down to its leading 1.
    EXPECT_EQ(DataLimitStatement(QStringLiteral("select 1"), QStringLiteral("1; drop table t")),
              QStringLiteral("select 1"));
}

// The first word does not decide: a WITH may hold a DELETE, EXPLAIN ANALYZE runs its statement,
// and SELECT INTO creates a table.
TEST(RdataSqlTest, PlainSelectIsOnlyAReadingQuery) {
    EXPECT_TRUE(DataIsPlainSelect(QStringLiteral("select * from t")));
    EXPECT_TRUE(DataIsPlainSelect(QStringLiteral("with x as (select 1) select * from x")));
    EXPECT_TRUE(DataIsPlainSelect(QStringLiteral("values (1)")));
    EXPECT_FALSE(DataIsPlainSelect(QStringLiteral("insert into t values (1) returning *")));
    EXPECT_FALSE(DataIsPlainSelect(QStringLiteral("with d as (delete from t returning *) select * from d")));
    EXPECT_FALSE(DataIsPlainSelect(QStringLiteral("explain analyze delete from t")));
    EXPECT_FALSE(DataIsPlainSelect(QStringLiteral("select * into u from t")));
}

// A call is a schema, empty if none was written, and a name; db.s.f() keeps its last two parts.
// Quoted names keep their case and turn a doubled quote into one. The list can hold key words such
// as "in", so an entry is not proof of a function.
TEST(RdataSqlTest, CalledFunctionsAreTheNamesBeforeAParenthesis) {
    using TCalls = std::vector<TDataFunctionCall>;
    const struct {
        const char* Name;
        const char* SQL;
        TCalls Calls;
    } Cases[] = {
        {"plain name folded", "SELECT NextVal('s') FROM t", {{"", "nextval"}}},
        {"qualified and quoted",
         "select \"My\"\"Fn\"(1), pg_catalog.random(), db.s.f()",
         {{"", "My\"Fn"}, {"pg_catalog", "random"}, {"s", "f"}}},
        {"repeats once", "select f(1), f(2)", {{"", "f"}}},
        {"only ASCII letters folded", "select STRASSE_Ä(1)", {{"", "strasse_Ä"}}},
        {"literals and comments skipped", "select 'g(1)', $$h(2)$$ /* k(3) */ -- m(4)\n", {}},
        {"key words come along", "select * from t where a in (1)", {{"", "in"}}},
    };
    for (const auto& C : Cases) {
        const std::vector<TDataFunctionCall> Got = DataCalledFunctions(QString::fromUtf8(C.SQL));
        TCalls Expected;
        for (const TDataFunctionCall& E : C.Calls) Expected.push_back(E);
        // Vector equality also checks the order, which is that of first appearance.
        EXPECT_EQ(Got, Expected) << C.Name;
    }
}

// The fraction survives if the old time equals the picked one to the second: 10:20:30.123456 keeps
// it, 08:00:00.5 loses it. Offset and era are carried over as text, with no conversion of the
// time.
TEST(RdataSqlTest, DateEditorKeepsWhatThePickerCannotShow) {
    const QDateTime Picked(QDate(2024, 5, 2), QTime(10, 20, 30));
    struct TCase {
        const char* Name;
        const char* Old;
        bool Date;
        const char* Expected;
    } Cases[] = {
        {"fraction and offset kept", "2024-05-01 10:20:30.123456+09", false, "2024-05-02 10:20:30.123456+09"},
        {"minute offset kept", "2024-05-01 10:20:30-03:30", false, "2024-05-02 10:20:30-03:30"},
        {"no fraction", "2024-05-01 08:00:00", false, "2024-05-02 10:20:30"},
        {"changed time drops the fraction", "2024-05-01 08:00:00.5+09", false, "2024-05-02 10:20:30+09"},
        {"changed second drops the fraction", "2024-05-02 10:20:31.999", false, "2024-05-02 10:20:30"},
        {"empty value", "", false, "2024-05-02 10:20:30"},
        {"date column", "2024-05-01", true, "2024-05-02"},
        {"era kept", "0044-03-15 BC", true, "2024-05-02 BC"},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(DataDateEditorText(QString::fromUtf8(C.Old), Picked, C.Date), QString::fromUtf8(C.Expected))
            << C.Name;
}

}  // namespace
