// Statement text checks of the data layer (no server).

#include <gtest/gtest.h>

#include "platform/db/fdsqlparams.h"
#include "platform/db/fdsqltext.h"

namespace {

struct TCursorCase {
    const char* name;
    const char16_t* sql;
    bool cursor;
};

// Besides SELECT, the forms VALUES, TABLE and WITH count as plain queries. Locking clauses, INTO,
// a data-modifying WITH and other commands rule a cursor out, but only where the key words stand
// bare, not within strings, quoted names or dollar bodies. Text with nothing but a comment gives
// false.
TEST(DbSqlText, OnlyPlainQueriesGoThroughACursor) {
    const TCursorCase cases[] = {
        {"select", u"SELECT 1", true},
        {"lower case and comments first", u"/* x */ -- y\n  select a from t", true},
        {"parenthesised union", u"(SELECT 1) UNION (SELECT 2)", true},
        {"values", u"VALUES (1), (2)", true},
        {"table", u"TABLE pg_class", true},
        {"with select", u"WITH x AS (SELECT 1) SELECT * FROM x", true},
        {"key word inside a string", u"SELECT 'FOR UPDATE', 'INTO' FROM t", true},
        {"key word inside a quoted name", u"SELECT \"into\" FROM t", true},
        {"key word inside a dollar body", u"SELECT $q$ FOR UPDATE $q$", true},
        {"insert into in a subquery is not select into", u"SELECT (SELECT 1) AS a", true},
        {"for update", u"SELECT * FROM t FOR UPDATE", false},
        {"for no key update", u"SELECT * FROM t FOR NO KEY UPDATE", false},
        {"for share", u"select * from t for share", false},
        {"select into", u"SELECT * INTO newtab FROM t", false},
        {"data-modifying with", u"WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d", false},
        {"insert returning", u"INSERT INTO t VALUES (1) RETURNING *", false},
        {"show", u"SHOW search_path", false},
        {"explain", u"EXPLAIN SELECT 1", false},
        {"empty", u"  -- nothing\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FDCanDeclareCursor(QString::fromUtf16(c.sql)), c.cursor) << c.name;
}

// Differs from the cursor check on locking clauses: SELECT ... FOR UPDATE is a query here although
// it cannot go through a cursor. INTO and a data-modifying WITH are refused by both.
TEST(DbSqlText, QueryClassAllowsLockingClauses) {
    EXPECT_TRUE(FDIsQuery(QStringLiteral("SELECT * FROM t FOR UPDATE")));
    EXPECT_TRUE(FDIsQuery(QStringLiteral("WITH x AS (SELECT 1) SELECT * FROM x FOR UPDATE")));
    EXPECT_FALSE(FDIsQuery(QStringLiteral("WITH x AS (UPDATE t SET a = 1 RETURNING *) SELECT * FROM x")));
    EXPECT_FALSE(FDIsQuery(QStringLiteral("SELECT 1 INTO t")));
}

// Semicolons that end the statement are taken out, even with a comment between them: "SELECT 1 ;
// -- done\n;" loses both and keeps the comment. Those within strings, dollar bodies or comments
// stay. The closing parenthesis goes on a new line, since a trailing line comment would otherwise
// swallow it.
TEST(DbSqlText, MaterialisedQueryWrapsTheStatementWhole) {
    const struct {
        const char16_t* sql;
        const char16_t* inner;  // what stands between the prefix and the closing line
    } cases[] = {
        {u"SELECT 1", u"SELECT 1"},
        {u"SELECT 1;", u"SELECT 1"},
        {u"SELECT 1 ; -- done\n;", u"SELECT 1  -- done\n"},
        {u"SELECT ';' -- last;", u"SELECT ';' -- last;"},
        {u"SELECT $$;$$ /* ; */", u"SELECT $$;$$ /* ; */"},
    };
    for (const auto& c : cases) {
        // No valid length, so a prefix that is not written shows up.
        int prefix = -1;
        const QString sent = FDMaterialisedQuery(QString::fromUtf16(c.sql), true, &prefix);
        EXPECT_EQ(sent, u"WITH kx_rows AS MATERIALIZED ("_qs + QString::fromUtf16(c.inner) +
                            u"\n) SELECT * FROM kx_rows"_qs);
        // The length of "WITH kx_rows AS MATERIALIZED (", by which an error position from the
        // server has to be moved back.
        EXPECT_EQ(prefix, 30);
    }
    int prefix = -1;
    EXPECT_EQ(FDMaterialisedQuery(u"TABLE t"_qs, false, &prefix), u"WITH kx_rows AS (TABLE t\n) SELECT * FROM kx_rows"_qs);
    // Without the word MATERIALIZED and its space, 13 characters fewer than 30.
    EXPECT_EQ(prefix, 17);
}

// The word comes back in upper case. Comments, blanks and opening parentheses before it are
// skipped, the semicolon after it is not part of it, and empty text gives an empty string.
TEST(DbSqlText, FirstKeyword) {
    EXPECT_EQ(FDFirstKeyword(QStringLiteral("  /* c */ commit")), u"COMMIT");
    EXPECT_EQ(FDFirstKeyword(QStringLiteral("-- c\nEnd;")), u"END");
    EXPECT_EQ(FDFirstKeyword(QStringLiteral("((select 1))")), u"SELECT");
    EXPECT_EQ(FDFirstKeyword(QStringLiteral("")), QString());
}

// The position counts from 1, which leaves 0 free to mean that there is no NUL.
TEST(DbSqlText, NulPositionCountsCodePoints) {
    EXPECT_EQ(FDNulPosition(QStringLiteral("abc")), 0);
    // The length is passed because fromUtf16 would otherwise stop at the NUL under test.
    EXPECT_EQ(FDNulPosition(QString::fromUtf16(u"ab\0c", 4)), 3);
    // U+20BB7 is two UTF-16 units but one code point.
    EXPECT_EQ(FDNulPosition(QString::fromUtf16(u"\U00020BB7x\0", 4)), 3);
}

// Positions count characters from 1, and 0 stands for no position. The prefix is the number of
// characters sent ahead of the translated statement.
struct TPositionCase {
    const char* name;
    const char16_t* sql;
    int prefix;
    int sentPosition;
    int expected;
};

// In the second case ":abcdef" is sent as "$1", five characters shorter, so nosuch stands at 12 in
// the sent text and at 17 in the caller's. With a prefix of 10, position 22 is first reduced to
// 12. A position within the prefix has no counterpart and gives 0.
TEST(DbSqlText, ErrorPositionMapsBackIntoTheCallersText) {
    const TPositionCase cases[] = {
        {"no parameters", u"SELECT nosuch", 0, 8, 8},
        {"after a longer name", u"SELECT :abcdef, nosuch", 0, 12, 17},
        {"after a repeated name", u"SELECT :ab + :AB, nosuch", 0, 17, 19},
        {"inside a placeholder points at its colon", u"SELECT 1 + :abc", 0, 13, 12},
        {"behind a cursor prefix", u"SELECT :p, nosuch", 10, 10 + 12, 12},
        {"inside the prefix", u"SELECT 1", 10, 5, 0},
        {"none", u"SELECT 1", 0, 0, 0},
        {"after a character outside the BMP", u"SELECT '\U00020BB7', :pp, nosuch", 0, 17, 18},
    };
    for (const auto& c : cases) {
        const QString sql = QString::fromUtf16(c.sql);
        // The mapping needs the names as well as the translated text, since the length of each
        // name decides how far the later positions shift.
        const TFDParamSQL t = TranslateNamedParams(sql);
        EXPECT_EQ(FDMapErrorPosition(sql, t.SQL, t.Names, c.prefix, c.sentPosition), c.expected) << c.name;
    }
}

}  // namespace
