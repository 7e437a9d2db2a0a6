// The formatter keeps every token: for all combinations of the seven settings, the server's tokens of
// the output equal those of the input (unquoted words as the server folds them, whitespace aside;
// literals, quoted names and dollar-quoted strings exactly; comments keep their text and order).

#include <gtest/gtest.h>

#include <QFile>

#include "core/kxsub_format.h"
#include "format_fixture.h"
#include "sqlfixture.h"

using kxtest::PgLex;

namespace {

// Formats a fixed set of SQL texts under the combinations of settings and compares tokens before
// and after with PgLex. That comparison is only as good as the lexer, so the lexer has its own
// test on hand-counted examples. The texts come from Corpus, which adds two files read from disk
// at its end; a file that cannot be opened gives an empty string here, and the property test
// checks those last two entries before it starts. The settings are global, so that test saves them
// first and restores them afterwards.
QString ReadFixture(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

// The texts mix ordinary statements with broken ones: open quotes and comments, unbalanced
// parentheses, clause words in places where no clause can start. The formatter need not understand
// them, but it may not lose a token. New texts belong before the fixture files, because the
// property test looks for those at the last two positions.
QStringList Corpus() {
    QStringList c = {
        u"/* 表示サンプル */\r\nBEGIN SELECT S01.COL01, S01.COL02 FROM SAMPLE01 S01, SMAPLE02 S02 WHERE "
        u"S01.COL01 "
        u"= S02.COL1 AND S01.COL2 IS NOT NULL GROUP BY COL1 HAVING COL1 > 1 AND COL2 IS NOT NULL ORDER BY "
        u"COL1, "
        u"COL2 DESC; END;"_qs,
        u"SELECT a FROM t WHERE x BETWEEN 1 AND 2 AND y = 3"_qs,
        u"INSERT INTO t (a, b) VALUES (1, 2);"_qs,
        u"insert into t(a,b) values (f(1,2),'x'),(3,4) returning *;"_qs,
        u"INSERT INTO t SELECT * FROM u ON CONFLICT (a) DO UPDATE SET b = excluded.b;"_qs,
        u"BEGIN IF a THEN x := 1; ELSE x := 2; END IF; END;"_qs,
        u"BEGIN WHILE a LOOP x := x + 1; END LOOP; LOOP EXIT; END LOOP; END;"_qs,
        u"SELECT a FROM t WHERE a!=1 AND b @> c AND d ~* 'x' AND e = 1.5e-3 OR f<@g AND h=>i AND j->>'k' = '1'"_qs,
        u"SELECT a FROM t WHERE b = E'it\\'s and more' AND c = U&'d\\0061' AND d = B'101' AND x'1f' = e"_qs,
        u"SELECT 'select a, b from x where c and d', \"From, \"\"and\"\"\" FROM t -- where, and\r\nWHERE 1=1"_qs,
        u"update t set a=1, b = -2, c = (select max(x) from u) where d>=2 or e is null and f in (1,2,3);"_qs,
        u"DELETE FROM t WHERE a IN (SELECT b FROM u WHERE c = 1 OR d = 2) AND e <> 3;"_qs,
        u"SELECT a, -- first\r\n b, /* second */ c\r\n-- own line\r\nFROM t WHERE a = 1 AND -- why\r\n b = 2 "
        u"OR /* or */ c = 3\r\n-- before group\r\nGROUP BY a, b ORDER BY a -- last"_qs,
        u"SELECT CASE WHEN a = 1 THEN 'x' WHEN a = 2 THEN 'y' ELSE 'z' END AS k, count(*) FROM t "
        u"LEFT OUTER JOIN u ON t.id = u.id AND u.x = 1 INNER JOIN v USING (id) CROSS JOIN w "
        u"WHERE CASE WHEN b THEN c ELSE d END GROUP BY 1 HAVING count(*) > 1 AND sum(x) < 10 "
        u"UNION ALL SELECT 1, 2 FROM z ORDER BY 1 FOR UPDATE OF t NOWAIT;"_qs,
        u"UPDATE t SET a = CASE WHEN b > 1 THEN 2 ELSE 3 END, c = d WHERE e = 1;"_qs,
        u"SELECT a.*, b::int, c[1:2], $1, f(g(x)), (a).b, -1, +2, .5, 1e10, 1.5E+3, 2 ^ 3, 5 % 2, |/ 9, ~ 1, "
        u"a || b, a#>>'{x}', point '(1,2)' <-> point '(3,4)' FROM t WHERE a#>'{x}' IS NOT NULL AND b !~~* 'x%'"_qs,
        u"SELECT a FROM t WHERE x = - -1 AND y = 2 - -3 AND z = a/ *b"_qs,
        u"SELECT /* outer /* inner */ still comment, and where */ a FROM t"_qs,
        u"SELECT a\r\nFROM t\r\n/\r\nSELECT b FROM u\r\n  /  \r\n"_qs,
        u"CREATE OR REPLACE FUNCTION f(a int, OUT b text) RETURNS text AS $body$\r\nDECLARE\r\n  n int := "
        u"0;\r\n"
        u"  c CURSOR IS SELECT x FROM t;\r\nBEGIN\r\n  FOR r IN SELECT * FROM t WHERE y > a LOOP\r\n"
        u"    n := n + 1;\r\n  END LOOP;\r\n  IF EXISTS (SELECT 1 FROM u WHERE v = n) THEN\r\n"
        u"    UPDATE u SET v = v + 1 WHERE v = n;\r\n  ELSIF n > 10 THEN\r\n    DELETE FROM u;\r\n  ELSE\r\n"
        u"    INSERT INTO u (v) VALUES (n);\r\n  END IF;\r\n  WHILE n > 0 LOOP n := n - 1; END LOOP;\r\n"
        u"  b := 'it''s';\r\n  RETURN b;\r\nEXCEPTION\r\n  WHEN division_by_zero THEN\r\n    RAISE EXCEPTION "
        u"'x';"
        u"\r\n  WHEN others THEN\r\n    RETURN NULL;\r\nEND;\r\n$body$ LANGUAGE plpgsql;"_qs,
        u"CREATE PROCEDURE p (a IN NUMBER) IS x NUMBER; BEGIN x := a; END;\r\n/\r\n"_qs,
        u"DO $$ DECLARE r record; BEGIN BEGIN PERFORM 1; EXCEPTION WHEN others THEN NULL; END; END $$;"_qs,
        u"COMMENT ON TABLE t IS 'a, b and c'; DROP TABLE IF EXISTS t; BEGIN; SELECT 1; COMMIT;"_qs,
        u"WITH x AS (SELECT a FROM t), y AS (SELECT b FROM u) SELECT * FROM x, y WHERE x.a = y.b;"_qs,
        u"select\tSELECT, FROM, WHERE, AND, OR, GROUP, BY, HAVING, ORDER, LEFT, RIGHT, INNER, OUTER, JOIN, "
        u"INSERT, INTO, VALUES, UPDATE, SET, DELETE, UNION, FOR, CASE, WHEN, THEN, ELSE, END, BETWEEN, "
        u"IF, LOOP, WHILE, BEGIN, DECLARE, EXCEPTION, CREATE, IS, CURSOR, ELSIF"_qs,
        u"SELECT 'SELECT', '-- no comment', '/* none */' /* SELECT FROM WHERE AND , */ -- GROUP BY , OR"_qs,
        u"GROUP BY ORDER BY INSERT VALUES SET FROM WHERE AND OR HAVING JOIN ; SELECT GROUP ORDER INSERT, a"_qs,
        u"select a from t where b = 'open quote, and more"_qs,
        u"select f(a, (b from t where c = \"open ident"_qs,
        u"SELECT a FROM t WHERE x = 1 /* open comment and, where"_qs,
        u"SELECT ((( a ))) FROM t WHERE ))) AND ((("_qs,
        u"   \r\n  \t \r\n"_qs,
        u"SELECT a\nFROM t\nWHERE b = 1\nAND c = 2;\n-- unix lines\nSELECT 1"_qs,
        u"SELECT a FROM t WHERE b = 'x'\r\n'y' AND c = 1"_qs,
    };
    // Dollar quotes with commas and condition words inside, subqueries closed by several
    // parentheses, and literals continued on a later line: cases where a wrong end of a region
    // would show up as changed tokens.
    c << u"SELECT $$value is null$$, $t$a, b where c and d$t$ FROM t WHERE x = $q$it's, or$q$ AND y = $1"_qs
      << u"CREATE FUNCTION g(a text) RETURNS text AS $py$\n    if a is null:\n        return 'x'\n$py$ "
         u"LANGUAGE plpython3u; SELECT a$b$, \"Straße\", straße, ÉCOLE FROM t"_qs
      << u"insert into t values((select 1 where c = 1)); insert into t select * from u where (a, b) in "
         u"(select 1, 2 where c = 1) returning (select x from y where z = 1);"_qs
      << u"SELECT 'first line'\n    ' - next line', E'a\\'\r\n'b' FROM t WHERE c = 'x'\n'y' AND d = 1;\n"
         u"UPDATE t SET a = 'p'\n  'q', b = 2;"_qs;
    // Two halves of a surrogate pair, kept apart by other text so that they form no character.
    // QString holds them as they are, but a detour through UTF-8 inside the formatter would lose
    // them and change the tokens.
    c << u"SELECT "_qs + QChar(0xD800) + u" FROM t WHERE a = "_qs + QChar(0xDC00);
    // KXP_SOURCE_DIR has to be a string literal, since it is joined to the path by the compiler.
    // These entries must stay last.
    for (const char* name : {"catalog_kinds.sql", "edb_imitation.sql"})
        c << ReadFixture(QStringLiteral(KXP_SOURCE_DIR "/tests/fixtures/") + QLatin1String(name));
    return c;
}

}  // namespace

// Pins down the lexer with expected values written by hand, since an error in it could hide a lost
// token in both texts alike.
TEST(FormatLexer, SplitsAsTheServerDoes) {
    // "=-" is first read as one run of operator characters. It ends in a minus and holds none of
    // the characters that allow such an ending, so the minus is split off and x=-1 gives four
    // tokens. Words are folded to lower case and the exponent to upper case, while straße and
    // strasse stay different names.
    EXPECT_EQ(
        PgLex(u"A!=1 b@>c 1.5e-3 x=-1 E'a\\'b' $$q$$ $1 straße STRASSE -- c"_qs).Tokens,
        QStringList({u"a"_qs, u"!="_qs, u"1"_qs, u"b"_qs, u"@>"_qs, u"c"_qs, u"1.5E-3"_qs, u"x"_qs, u"="_qs,
                     u"-"_qs, u"1"_qs, u"E'a\\'b'"_qs, u"$$q$$"_qs, u"$1"_qs, u"straße"_qs, u"strasse"_qs}));
    // The depth goes 1, 2, 1, 0, so the comment ends at the second closing mark; stopping at the
    // first would leave "c" as a token.
    EXPECT_EQ(PgLex(u"/* a /* b */ c */ d"_qs).Comments, QStringList({u"/* a /* b */ c */"_qs}));
    // A continued literal is one token; on one line the parts are two.
    EXPECT_EQ(PgLex(u"'a'\n  'b' 'c'"_qs).Tokens, QStringList({u"'a'\n'b'"_qs, u"'c'"_qs}));
    // A "$" within a word belongs to the word, so $b$ opens nothing. The single "$" inside the
    // quoted string does not close it, as only the full mark $x$ does.
    EXPECT_EQ(PgLex(u"a$b$c $x$ y $ $x$ z"_qs).Tokens,
              QStringList({u"a$b$c"_qs, u"$x$ y $ $x$"_qs, u"z"_qs}));
}

TEST(FormatProperty, EveryTokenSurvivesEverySetting) {
    // This is a plain TEST without the fixture class, so it keeps a copy of the global options
    // itself.
    const TFormatOption saved = GlobalFormatOption;
    const QStringList corpus = Corpus();
    // An empty text would keep its tokens under any setting and pass unnoticed, so missing files
    // have to fail here. The early return is harmless, because no option has been changed yet.
    ASSERT_FALSE(corpus.last().isEmpty() || corpus[corpus.size() - 2].isEmpty()) << "fixture files missing";
    kxtest::ExpectTokensKeptUnderEverySetting(corpus);
    // Reached even after a fatal failure inside the helper, since that ends only the helper and
    // not this test.
    GlobalFormatOption = saved;
}
