// Statement kinds from the text alone (no server).

#include <gtest/gtest.h>

#include "platform/db/fdquery.h"

namespace {

// One row of the table below. The name shows up only in a failure message, and sql must be
// zero-terminated because it becomes a QString without a length.
struct TKindCase {
    const char* name;
    const char16_t* sql;
    TFDCommandKind kind;
};

// The first word decides only for plain statements. Blanks, comments and opening parentheses are
// passed over, and after WITH the parts are skipped until the main statement is reached. So WITH x
// AS (SELECT 1) DELETE FROM t is Delete, while a DELETE inside a part leaves the kind to the main
// SELECT.
TEST(CommandKind, ClassifiesByTheStatementsOwnKeyWord) {
    using K = TFDCommandKind;
    // An INTO at the top level of a SELECT makes it Create, but one in a literal or a quoted name
    // does not. EXPLAIN counts as Select even over an INSERT. Nothing but blanks and comments
    // gives Unknown, while BEGIN, TRUNCATE or an unfinished WITH gives Other.
    const TKindCase cases[] = {
        {"empty", u"", K::Unknown},
        {"only blanks and comments", u"  -- x\n /* y */ \t", K::Unknown},
        {"select", u"SELECT 1", K::Select},
        {"lower case after comments", u"/* a /* nested */ b */ -- c\n  select a from t", K::Select},
        {"parenthesised union", u"((select 1)) union (select 2)", K::Select},
        {"values", u"VALUES (1), (2)", K::Select},
        {"table", u"table pg_class", K::Select},
        {"show", u"SHOW search_path", K::Select},
        {"explain of an insert", u"EXPLAIN ANALYZE INSERT INTO t VALUES (1)", K::Select},
        {"select into creates a table", u"SELECT * INTO newtab FROM t", K::Create},
        {"into inside a subquery or a literal is not select into",
         u"SELECT (SELECT 1), 'INTO', \"into\" FROM t WHERE a IN (SELECT b FROM u)", K::Select},
        {"with select", u"WITH x AS (SELECT 1) SELECT * FROM x", K::Select},
        {"with recursive, columns, two parts",
         u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r), s AS (SELECT 2) TABLE r",
         K::Select},
        {"with materialized parts",
         u"WITH a AS MATERIALIZED (SELECT 1), b AS NOT MATERIALIZED (SELECT 2) VALUES (3)", K::Select},
        {"cte named like a key word", u"WITH update AS (SELECT 1), delete AS (SELECT 2) SELECT * FROM update",
         K::Select},
        {"with insert", u"with x as (select 1) insert into t select * from x", K::Insert},
        {"with update", u"WITH x AS (SELECT 1) UPDATE t SET a = 1", K::Update},
        {"with delete", u"WITH x AS (SELECT 1) DELETE FROM t", K::Delete},
        {"with a data-changing part, main select", u"WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d",
         K::Select},
        {"with search and cycle clauses",
         u"WITH RECURSIVE g(id, p) AS (SELECT 1, 0) SEARCH DEPTH FIRST BY id SET ord, "
         u"h AS (SELECT 1) CYCLE id SET is_cycle USING path DELETE FROM t",
         K::Delete},
        {"with a quoted name",
         u"WITH \"Select\" AS (SELECT 1) MERGE INTO t USING s ON true WHEN MATCHED THEN DELETE", K::Merge},
        {"incomplete with", u"WITH x AS", K::Other},
        {"insert returning", u"INSERT INTO t VALUES (1) RETURNING *", K::Insert},
        {"update", u"update t set a = 1", K::Update},
        {"delete", u"DELETE FROM t", K::Delete},
        {"merge", u"MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN DELETE", K::Merge},
        {"create", u"CREATE TABLE t (a int)", K::Create},
        {"create or replace function",
         u"create or replace function f() returns int as $$ select 1 $$ language sql", K::Create},
        {"alter", u"ALTER TABLE t ADD COLUMN b int", K::Alter},
        {"drop", u"DROP TABLE t", K::Drop},
        {"commit", u"COMMIT", K::Commit},
        {"end", u"end;", K::Commit},
        {"rollback", u"ROLLBACK", K::Rollback},
        {"abort", u"abort", K::Rollback},
        {"begin", u"BEGIN", K::Other},
        {"set", u"SET search_path = public", K::Other},
        {"truncate", u"TRUNCATE t", K::Other},
        {"do block", u"DO $$ BEGIN DELETE FROM t; END $$", K::Other},
        {"key word in a string first", u"'SELECT'", K::Other},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run names every row
    // that is wrong.
    for (const auto& c : cases) EXPECT_EQ(FDCommandKindOf(QString::fromUtf16(c.sql)), c.kind) << c.name;
}

// The query here has no connection, so the kind must come from the text that was set last.
TEST(CommandKind, QueryReadsItsOwnText) {
    TFDQuery q;
    EXPECT_EQ(q.CommandKind(), TFDCommandKind::Unknown);
    q.SetSQL(QStringLiteral("insert into t values (:a)"));
    EXPECT_EQ(q.CommandKind(), TFDCommandKind::Insert);
    q.SetParamCreate(false);
    // The line comment ends at the line break, which makes CREATE the first word; the select in
    // the quoted body does not count.
    q.SetSQL(QStringLiteral("-- c\nCREATE FUNCTION f() RETURNS int AS 'select :x' LANGUAGE sql"));
    EXPECT_EQ(q.CommandKind(), TFDCommandKind::Create);
}

}  // namespace
