/*
 * Feeds SQL texts to ParseSQL and compares the kind, lists and view name it fills with the
 * expected ones. The error text passed in doubles as a switch: a non-empty one means strict
 * parsing and becomes the message of ESQLParseError, while an empty one means a tolerant mode that
 * reads on through several statements. ParseSQL appends to the lists it is given, so each text
 * needs a fresh TParsed unless appending is the point. Results are compared after errors too,
 * because the lists keep what was read up to then.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/kxsub_parse.h"
#include "core/kxsub_script.h"

using namespace Qt::StringLiterals;

// Lets GoogleTest print a readable string when a comparison fails. It stands in the global
// namespace beside QString because GoogleTest finds PrintTo by argument-dependent lookup, which
// would not see it inside the unnamed namespace below.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// Both texts are non-empty and therefore select strict parsing. Two different ones are needed to
// show that the message of an error comes from the caller and not from the parser.
const QString BuilderText = u"この SQL は、SQLビルダ上に表示する事は出来ません。"_s;
const QString AdviserText = u"この SQL を解析することは出来ません。"_s;

using TPairs = std::vector<std::pair<QString, QString>>;

// Copies the list into a vector of pairs, which EXPECT_EQ can compare as a whole, order included,
// and print when it differs.
TPairs Pairs(const TkxParseList& L) {
    TPairs R;
    for (int I = 0; I < L.Count(); ++I) R.emplace_back(L.GetObjectName(I), L.GetAlias(I));
    return R;
}

// Owns the outputs of one parse. The lists are passed by reference and outlive an exception, so a
// test can inspect them after a failed Run as long as the object is declared outside the try
// block.
struct TParsed {
    TkxSQLType Kind = sqltNone;
    TkxParseList SelectItems, Tables, OrderBy;
    QStringList Where, GroupBy, Having;
    // Starts with a value no test expects, so an empty name in the result proves that ParseSQL
    // overwrote it.
    QString ViewName = u"stale"_s;

    void Run(const QString& SQL, const QString& ErrorText) {
        // When ParseSQL throws, the assignment does not happen and Kind keeps its former value,
        // although the lists may already have grown.
        Kind = ParseSQL(SQL, SelectItems, Tables, OrderBy, Where, GroupBy, Having, ErrorText, ViewName);
    }
};

// One row of the table: a text, the mode to parse it in and the complete expected result. A field
// left as {} is still compared, and means that the list or name must be empty.
struct TParseCase {
    const char* Name;
    QString SQL;
    // True passes an empty error text, false passes BuilderText. Some texts depend on it: SELECT
    // f(a FROM t raises in strict mode, but in tolerant mode gives the item f with the alias (a.
    bool Tolerant;
    // For several statements in one tolerant text this is the kind of the first: a SELECT followed
    // by a DELETE stays sqltSelect, although the tables of both are collected.
    TkxSQLType Kind;
    // What a pair holds depends on the clause. SELECT a AS x gives a and x, UPDATE t SET a = 1
    // gives a and 1, and INSERT pairs a column with its value, or an empty name with the value
    // when no columns are listed. ORDER BY a DESC gives a and DESC. For INSERT with several rows
    // only the last stays, so (1, 2), (3, 4) leaves 3 and 4.
    TPairs SelectItems, Tables, OrderBy;
    // Conditions are flat lists of pieces, and the clauses cut differently: WHERE x>1 gives x, >
    // and 1, while HAVING count(*)>1 gives count, (*) and >1. A strict parse keeps (y = 2) as one
    // piece, but the tolerant row with IN (1, 2) expects the two pieces (1, and 2). Join
    // conditions after ON land in Where as well.
    QStringList Where, GroupBy, Having;
    // Set only for a text that ends with its CREATE VIEW statement. In tolerant mode a later
    // statement clears the name again, though the kind remains sqltCreateView.
    QString ViewName;
};

// Shows the row's name in failure output instead of a dump of the whole structure.
void PrintTo(const TParseCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class ParseSQLCases : public testing::TestWithParam<TParseCase> {};

// Runs one row and compares all eight outputs. EXPECT rather than ASSERT lets a single run report
// every output that differs, which helps when a parser change moves text from one list to another.
TEST_P(ParseSQLCases, FillsTheLists) {
    const TParseCase& C = GetParam();
    TParsed P;
    P.Run(C.SQL, C.Tolerant ? QString() : BuilderText);
    EXPECT_EQ(P.Kind, C.Kind);
    EXPECT_EQ(Pairs(P.SelectItems), C.SelectItems);
    EXPECT_EQ(Pairs(P.Tables), C.Tables);
    EXPECT_EQ(Pairs(P.OrderBy), C.OrderBy);
    EXPECT_EQ(P.Where, C.Where);
    EXPECT_EQ(P.GroupBy, C.GroupBy);
    EXPECT_EQ(P.Having, C.Having);
    EXPECT_EQ(P.ViewName, C.ViewName);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ParseSQLCases, testing::Values(
    TParseCase{"SelectWithAliasAndCondition", u"SELECT a, b FROM emp e WHERE e.x = 1"_s, false, sqltSelect,
               {{u"a"_s, u""_s}, {u"b"_s, u""_s}}, {{u"emp"_s, u"e"_s}}, {}, {u"e.x"_s, u"="_s, u"1"_s}, {}, {}, {}},
    TParseCase{"Star", u"SELECT * FROM t"_s, false, sqltSelect, {{u"*"_s, u""_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"ObjectCutBeforeAs", u"SELECT a AS x FROM t"_s, false, sqltSelect,
               {{u"a"_s, u"x"_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"CommaInParenthesesDoesNotSplit", u"SELECT f(a, b) n FROM t"_s, false, sqltSelect,
               {{u"f(a, b)"_s, u"n"_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"AsInsideParenthesesKept", u"SELECT CAST(a AS int) x FROM t"_s, false, sqltSelect,
               {{u"CAST(a AS int)"_s, u"x"_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"AsInsideParenthesesKeptTolerant", u"SELECT CAST(a AS int) x FROM t"_s, true, sqltSelect,
               {{u"CAST(a AS int)"_s, u"x"_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"AsInsideLiteralKept", u"SELECT 'a AS b' c FROM t"_s, false, sqltSelect,
               {{u"'a AS b'"_s, u"c"_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"LeftOuterJoin", u"SELECT * FROM a LEFT OUTER JOIN b ON a.id = b.id"_s, false, sqltSelect,
               {{u"*"_s, u""_s}}, {{u"a"_s, u""_s}, {u"b"_s, u""_s}}, {}, {u"a.id"_s, u"="_s, u"b.id"_s}, {}, {}, {}},
    TParseCase{"InnerJoinWithAliases", u"SELECT x FROM emp e INNER JOIN dept d ON e.d = d.id"_s, false, sqltSelect,
               {{u"x"_s, u""_s}}, {{u"emp"_s, u"e"_s}, {u"dept"_s, u"d"_s}}, {}, {u"e.d"_s, u"="_s, u"d.id"_s}, {}, {}, {}},
    TParseCase{"Update", u"UPDATE t SET a = 1, b = 'x' WHERE id = 2"_s, false, sqltUpdate,
               {{u"a"_s, u"1"_s}, {u"b"_s, u"'x'"_s}}, {{u"t"_s, u""_s}}, {}, {u"id"_s, u"="_s, u"2"_s}, {}, {}, {}},
    TParseCase{"InsertWithColumns", u"INSERT INTO t (a, b) VALUES (1, 'x')"_s, false, sqltInsert,
               {{u"a"_s, u"1"_s}, {u"b"_s, u"'x'"_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"InsertWithColumnsTolerant", u"INSERT INTO t(a, b) VALUES (1, 'x')"_s, true, sqltInsert,
               {{u"a"_s, u"1"_s}, {u"b"_s, u"'x'"_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"InsertWithoutColumns", u"INSERT INTO t VALUES (1, 2)"_s, false, sqltInsert,
               {{u""_s, u"1"_s}, {u""_s, u"2"_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"InsertKeepsLastRow", u"INSERT INTO t VALUES (1, 2), (3, 4)"_s, false, sqltInsert,
               {{u""_s, u"3"_s}, {u""_s, u"4"_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"Delete", u"DELETE FROM t WHERE a <> 'x y'"_s, false, sqltDelete,
               {}, {{u"t"_s, u""_s}}, {}, {u"a"_s, u"<>"_s, u"'x y'"_s}, {}, {}, {}},
    TParseCase{"CreateView", u"CREATE VIEW v AS SELECT a FROM t"_s, false, sqltCreateView,
               {{u"a"_s, u""_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, u"v"_s},
    TParseCase{"GroupHavingOrder", u"SELECT a FROM t GROUP BY a, b HAVING count(*) > 1 ORDER BY a DESC"_s, false, sqltSelect,
               {{u"a"_s, u""_s}}, {{u"t"_s, u""_s}}, {{u"a"_s, u"DESC"_s}}, {}, {u"a"_s, u"b"_s},
               {u"count"_s, u"(*)"_s, u">"_s, u"1"_s}, {}},
    TParseCase{"HavingKeepsOperatorWithValue", u"SELECT a FROM t GROUP BY a HAVING count(*)>1"_s, false, sqltSelect,
               {{u"a"_s, u""_s}}, {{u"t"_s, u""_s}}, {}, {}, {u"a"_s}, {u"count"_s, u"(*)"_s, u">1"_s}, {}},
    TParseCase{"WhereSplitsOperator", u"SELECT a FROM t WHERE x>1 AND (y = 2)"_s, false, sqltSelect,
               {{u"a"_s, u""_s}}, {{u"t"_s, u""_s}}, {}, {u"x"_s, u">"_s, u"1"_s, u"AND"_s, u"(y = 2)"_s}, {}, {}, {}},
    TParseCase{"JapaneseLiteralClosed", u"SELECT a FROM t WHERE b = 'データー' ORDER BY a"_s, false, sqltSelect,
               {{u"a"_s, u""_s}}, {{u"t"_s, u""_s}}, {{u"a"_s, u""_s}}, {u"b"_s, u"="_s, u"'データー'"_s}, {}, {}, {}},
    TParseCase{"NoStatementWord", u"VACUUM t"_s, false, sqltNone, {}, {}, {}, {}, {}, {}, {}},
    TParseCase{"KindWordInsideLongerWord", u"xSELECTy a FROM t"_s, false, sqltSelect,
               {{u"y"_s, u"a"_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"LoneSemicolonLineEndsStatement", u"SELECT a FROM t\r\n;\r\nSELECT b FROM u"_s, false, sqltSelect,
               {{u"a"_s, u""_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"TolerantStatementsShareLists", u"SELECT a FROM t SELECT b FROM u"_s, true, sqltSelect,
               {{u"a"_s, u""_s}, {u"b"_s, u""_s}}, {{u"t"_s, u""_s}, {u"u"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"TolerantIgnoresLoneSemicolon", u"SELECT a FROM t\r\n;\r\nDELETE FROM u x"_s, true, sqltSelect,
               {{u"a"_s, u""_s}}, {{u"t"_s, u""_s}, {u"u"_s, u"x"_s}}, {}, {}, {}, {}, {}},
    TParseCase{"TolerantAcceptsOpenParenthesis", u"SELECT f(a FROM t"_s, true, sqltSelect,
               {{u"f"_s, u"(a"_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"TolerantClearsViewNameForLaterStatement", u"CREATE VIEW v AS SELECT a FROM t DELETE FROM u"_s, true,
               sqltCreateView, {{u"a"_s, u""_s}}, {{u"t"_s, u""_s}, {u"u"_s, u""_s}}, {}, {}, {}, {}, {}},
    // The terminator is no value, no alias and no part of a name.
    TParseCase{"InsertEndsAtTerminator", u"INSERT INTO t (a, b) VALUES (1, 2);"_s, false, sqltInsert,
               {{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"InsertEndsAtTerminatorTolerant", u"INSERT INTO t (a, b) VALUES (1, 2);"_s, true, sqltInsert,
               {{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}},
    TParseCase{"SelectEndsAtTerminator", u"SELECT a FROM t x; garbage y"_s, false, sqltSelect,
               {{u"a"_s, u""_s}}, {{u"t"_s, u"x"_s}}, {}, {}, {}, {}, {}},
    TParseCase{"CommaInsideConditionParentheses", u"SELECT a FROM t x WHERE x.b IN (1, 2) ORDER BY a"_s, true, sqltSelect,
               {{u"a"_s, u""_s}}, {{u"t"_s, u"x"_s}}, {{u"a"_s, u""_s}}, {u"x.b"_s, u"IN"_s, u"(1,"_s, u"2)"_s}, {}, {}, {}},
    TParseCase{"DollarAndEscapeLiteralsAreWhole", u"SELECT $$a'b, c$$ AS v, E'x\\'y, z' w FROM t"_s, false, sqltSelect,
               {{u"$$a'b, c$$"_s, u"v"_s}, {u"E'x\\'y, z'"_s, u"w"_s}}, {{u"t"_s, u""_s}}, {}, {}, {}, {}, {}}));
// clang-format on

TEST(ParseSQL, ErrorsCarryTheCallersText) {
    // The texts cover constructs that are refused (UNION, FOR UPDATE), clauses without a FROM
    // before them, clauses in the wrong order, a comma at the top level of a condition, unbalanced
    // quotes or parentheses, and an INSERT whose column and value counts differ in either
    // direction.
    const QString Cases[] = {
        u"SELECT a FROM t UNION SELECT b FROM u"_s,
        u"SELECT a FROM t FOR UPDATE"_s,
        u"SELECT 1 WHERE true"_s,
        u"SELECT 1 GROUP BY a"_s,
        u"SELECT 1 HAVING a"_s,
        u"SELECT a FROM t ORDER BY a HAVING b"_s,
        u"SELECT a FROM t WHERE a = 1 , b = 2"_s,
        u"SELECT a FROM t GROUP BY a HAVING b , c"_s,
        u"SELECT a) FROM t"_s,
        u"SELECT 'a FROM t"_s,
        u"SELECT \"a FROM t"_s,
        u"SELECT f(a FROM t"_s,
        u"INSERT INTO t (a, b) VALUES (1)"_s,
        u"INSERT INTO t (a) VALUES (1, 2)"_s,
    };
    for (const QString& Text : {BuilderText, AdviserText}) {
        for (const QString& SQL : Cases) {
            // Created anew for each text, so nothing left by the previous failure can influence
            // the next parse.
            TParsed P;
            try {
                P.Run(SQL, Text);
                ADD_FAILURE() << "no error: " << SQL.toStdString();
            } catch (const ESQLParseError& E) {
                EXPECT_EQ(E.Message(), Text) << SQL.toStdString();
            }
        }
    }
}

// Tolerant does not mean silent. UNION, a comma at the top level of a condition, an unclosed
// literal and a surplus closing parenthesis still raise, and the message is the empty text that
// was passed in. A caller must therefore catch the error and cannot rely on it having a text to
// show.
TEST(ParseSQL, TolerantModeRaisesWithEmptyText) {
    for (const QString& SQL :
         {u"SELECT a FROM t UNION SELECT b FROM u"_s, u"SELECT a FROM t WHERE x = 1, 2"_s,
          u"SELECT a FROM t WHERE b = 'x"_s, u"SELECT a) FROM t"_s}) {
        TParsed P;
        try {
            P.Run(SQL, QString());
            ADD_FAILURE() << "no error: " << SQL.toStdString();
        } catch (const ESQLParseError& E) {
            EXPECT_TRUE(E.Message().isEmpty()) << SQL.toStdString();
        }
    }
}

TEST(ParseSQL, ListsKeepWhatTheyHeldBeforeTheError) {
    TParsed P;
    // The item a is stored once FROM ends the select list. UNION raises while t is still waiting
    // for a possible alias, so t never reaches Tables.
    EXPECT_THROW(P.Run(u"SELECT a FROM t UNION SELECT b FROM u"_s, BuilderText), ESQLParseError);
    EXPECT_EQ(Pairs(P.SelectItems), (TPairs{{u"a"_s, u""_s}}));
    EXPECT_EQ(P.Tables.Count(), 0);  // the table item was not ended yet

    // A later statement fails after the earlier ones went into the lists.
    TParsed Q;
    // The second statement fails only at the end of the text, on the unclosed literal. By then
    // both tables are stored, and the unfinished 'x is kept as the last piece of Where.
    EXPECT_THROW(Q.Run(u"SELECT a FROM t SELECT b FROM u WHERE c = 'x"_s, QString()), ESQLParseError);
    EXPECT_EQ(Pairs(Q.Tables), (TPairs{{u"t"_s, u""_s}, {u"u"_s, u""_s}}));
    EXPECT_EQ(Q.Where, (QStringList{u"c"_s, u"="_s, u"'x"_s}));
}

// ParseSQL does not clear the lists first. Entries put in beforehand stay in front of the new
// ones, so a caller that reuses its lists must empty them itself.
TEST(ParseSQL, AppendsToTheCallersLists) {
    TParsed P;
    P.Tables.Add(u"x"_s, u"y"_s);
    P.Where << u"w"_s;
    P.Run(u"SELECT a FROM t WHERE b = 1"_s, BuilderText);
    EXPECT_EQ(Pairs(P.Tables), (TPairs{{u"x"_s, u"y"_s}, {u"t"_s, u""_s}}));
    EXPECT_EQ(P.Where, (QStringList{u"w"_s, u"b"_s, u"="_s, u"1"_s}));
}

TEST(ParseSQL, AliasesOfAnEditorTextAfterCleaning) {
    QStringList Lines{u"-- header"_s,
                      u"select e.name, d.name  /* both */"_s,
                      u"from   emp e"_s,
                      u"join dept d on e.d = d.id;"_s,
                      u""_s,
                      u"select * from sales s where s.x in (1, 2)"_s};
    // Changes Lines in place, so it has to run before the join. The comments in the sample must
    // not turn up as names or aliases, and the tables of both statements are expected from one
    // parse.
    PrepareScript(Lines, false);
    TParsed P;
    P.Run(Lines.join(u"\r\n"_s), QString());
    EXPECT_EQ(Pairs(P.Tables), (TPairs{{u"emp"_s, u"e"_s}, {u"dept"_s, u"d"_s}, {u"sales"_s, u"s"_s}}));
}

// Whole editor texts in the manner of the server's regression scripts: the tables and aliases of
// every statement, whatever an earlier one holds. Whether the text as a whole raises is not the
// point here: what the lists hold is.
struct TEditorCase {
    const char* Name;
    QString SQL;
    // The order is compared and is not simply that of the text. Tables inside a subquery in FROM
    // come before the subquery's own entry, so t x precedes the item with alias s, and tables
    // found in a dollar-quoted body come after those of the statements around it, so dept d
    // precedes emp e.
    TPairs Tables;
};

void PrintTo(const TEditorCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class TolerantEditorTexts : public testing::TestWithParam<TEditorCase> {};

// Runs a whole text in tolerant mode and looks only at the tables. A statement that fails must not
// stop the later ones: in the row with five statements, emp e, t x, u y and dept d are still found
// around the errors, and the final DELETE adds w z. The SELECT with the surplus parenthesis fails
// before its FROM, so v q is not expected.
TEST_P(TolerantEditorTexts, EveryStatementGivesItsTables) {
    const TEditorCase& C = GetParam();
    // Declared outside the try block so that its lists survive the exception.
    TParsed P;
    try {
        P.Run(C.SQL, QString());
    } catch (const ESQLParseError&) {
    }
    EXPECT_EQ(Pairs(P.Tables), C.Tables);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(RegressionStyle, TolerantEditorTexts, testing::Values(
    TEditorCase{"CommaInConditionParentheses",
                u"SELECT e.name FROM emp e WHERE e.id IN (1, 2) AND e.x = f(a, b)\r\nSELECT * FROM dept d"_s,
                {{u"emp"_s, u"e"_s}, {u"dept"_s, u"d"_s}}},
    TEditorCase{"TerminatorIsNoPartOfTheAlias", u"SELECT * FROM emp e;\r\nSELECT * FROM dept d;"_s,
                {{u"emp"_s, u"e"_s}, {u"dept"_s, u"d"_s}}},
    TEditorCase{"InsertAfterASelect",
                u"SELECT a FROM t x\r\nINSERT INTO u (b, c) VALUES (1, 2)\r\nSELECT * FROM w y"_s,
                {{u"t"_s, u"x"_s}, {u"u"_s, u""_s}, {u"w"_s, u"y"_s}}},
    TEditorCase{"FailedStatementsDoNotHideTheNext",
                u"SELECT * FROM emp e FOR UPDATE;\r\nSELECT a FROM t x UNION SELECT b FROM u y;\r\n"
                u"UPDATE dept d SET a = 1 WHERE d.id = 1, 2;\r\nSELECT a) FROM v q;\r\nDELETE FROM w z"_s,
                {{u"emp"_s, u"e"_s}, {u"t"_s, u"x"_s}, {u"u"_s, u"y"_s}, {u"dept"_s, u"d"_s}, {u"w"_s, u"z"_s}}},
    TEditorCase{"DollarBodiesAreLiterals",
                u"CREATE FUNCTION f() RETURNS text AS $$\r\nSELECT 'it''s' FROM emp e\r\n;\r\n$$ LANGUAGE sql;\r\n"
                u"SELECT $q$it's; FROM x y$q$ AS v FROM dept d WHERE d.a = $$;$$"_s,
                {{u"dept"_s, u"d"_s}, {u"emp"_s, u"e"_s}}},
    TEditorCase{"BodyStillBeingTyped",
                u"SELECT 1 FROM a b;\r\nCREATE FUNCTION g() RETURNS int LANGUAGE plpgsql AS $fn$\r\nBEGIN\r\n"
                u"  RETURN (SELECT count(*) FROM emp x WHERE x.a = $q$'$q$ AND x."_s,
                {{u"a"_s, u"b"_s}, {u"emp"_s, u"x"_s}}},
    TEditorCase{"EscapeStrings",
                u"SELECT E'it\\'s', e'\\\\' FROM emp e, dept d WHERE e.x = E'\\'' AND d.y = 'a\\'\r\nSELECT 1 FROM w z"_s,
                {{u"emp"_s, u"e"_s}, {u"dept"_s, u"d"_s}, {u"w"_s, u"z"_s}}},
    TEditorCase{"QuotedNamesWithDoubledQuotes",
                u"SELECT * FROM \"we\"\"ird\" w, \"Ta;ble\" t, s.\"Mixed \"\"Case\"\"\" m WHERE w.\"a,b\" = 1"_s,
                {{u"\"we\"\"ird\""_s, u"w"_s}, {u"\"Ta;ble\""_s, u"t"_s}, {u"s.\"Mixed \"\"Case\"\"\""_s, u"m"_s}}},
    TEditorCase{"Unicode",
                u"SELECT s.名前 FROM 社員 s JOIN 部署 b ON s.部署id = b.id WHERE s.名前 = 'データー';\r\nSELECT * FROM ｔ１ x"_s,
                {{u"社員"_s, u"s"_s}, {u"部署"_s, u"b"_s}, {u"ｔ１"_s, u"x"_s}}},
    TEditorCase{"Subqueries",
                u"SELECT * FROM (SELECT a, b FROM t x WHERE x.c IN (1, 2)) s, u v\r\n"
                u"WHERE v.id = (SELECT max(id) FROM w y WHERE y.k = v.k) AND v.j IN (SELECT j FROM k z)"_s,
                {{u"t"_s, u"x"_s}, {u"(SELECT a, b FROM t x WHERE x.c IN (1, 2))"_s, u"s"_s}, {u"u"_s, u"v"_s},
                 {u"w"_s, u"y"_s}, {u"k"_s, u"z"_s}}},
    TEditorCase{"UpdateSetSubqueryAndInsertSelect",
                u"UPDATE emp e SET sal = (SELECT avg(sal) FROM emp x WHERE x.d = e.d), n = 1;\r\n"
                u"INSERT INTO log (a) SELECT b FROM src s"_s,
                {{u"emp"_s, u"e"_s}, {u"emp"_s, u"x"_s}, {u"log"_s, u""_s}, {u"src"_s, u"s"_s}}},
    TEditorCase{"WithQueries",
                u"WITH x AS (SELECT * FROM emp e), y AS (SELECT 1 FROM t z WHERE z.a = 1)\r\n"
                u"SELECT * FROM x JOIN dept d ON d.id = x.id"_s,
                {{u"emp"_s, u"e"_s}, {u"t"_s, u"z"_s}, {u"x"_s, u""_s}, {u"dept"_s, u"d"_s}}},
    TEditorCase{"OpenParenthesisWhileTyping", u"SELECT count( FROM emp e, dept d WHERE e.\r\nSELECT * FROM w z"_s,
                {{u"emp"_s, u"e"_s}, {u"dept"_s, u"d"_s}, {u"w"_s, u"z"_s}}}));
// clang-format on

TEST(ParseSQL, HundredThousandTolerantStatements) {
    QString SQL;
    // One statement adds two select items, a and (b), one table, three condition pieces, x.id, =
    // and 1, and one sort item. Times 100000 this gives the counts checked below.
    for (int I = 0; I < 100000; ++I) SQL += u"SELECT a, (b) FROM t x WHERE x.id = 1 ORDER BY a\r\n"_s;
    TParsed P;
    P.Run(SQL, QString());
    EXPECT_EQ(P.Kind, sqltSelect);
    EXPECT_EQ(P.SelectItems.Count(), 200000);
    // ASSERT, because reading position 99999 of a shorter list would raise EListIndexError.
    ASSERT_EQ(P.Tables.Count(), 100000);
    EXPECT_EQ(P.Tables.GetAlias(99999), u"x"_s);
    EXPECT_EQ(P.Where.size(), 300000);
    EXPECT_EQ(P.OrderBy.Count(), 100000);
}

// The loop checks no results: it passes if parsing and cleaning return. ESQLParseError is the one
// exception accepted here, so another type escaping from either call fails the test.
TEST(ParseSQL, BrokenAndHugeTextsFinish) {
    // Halves of a surrogate pair, which are not valid UTF-16 alone. One case puts the low half
    // before the high one, so they do not combine into a character.
    const QString Lone1 = QString(QChar(0xD800)), Lone2 = QString(QChar(0xDC00));
    // Balanced nesting 200000 levels deep. Code that called itself once per level could exhaust
    // the stack.
    const QString Deep = u"SELECT "_s + QString(200000, u'(') + u"1"_s + QString(200000, u')') + u" FROM t"_s;
    QString Big;
    // The limit counts 16-bit units, so the text has at least 10485760 of them and takes about 20
    // MB.
    while (Big.size() < 10 * 1024 * 1024)
        Big += u"SELECT a, 'x', \"y\" FROM t /* c */ WHERE (b = 1) -- d\r\n"_s;
    const QString Cases[] = {
        QString(),
        u" "_s,
        u"SELECT"_s,
        u"SELECT '"_s,
        u"SELECT \""_s,
        u"SELECT (((("_s,
        u"SELECT ))))"_s,
        u"SELECT a /* b"_s,
        u"INSERT INTO t ("_s,
        u"INSERT INTO t VALUES ("_s,
        u"UPDATE t SET ="_s,
        u"CREATE VIEW"_s,
        u"CREATE VIEW \"v AS SELECT"_s,
        u"SELECT "_s + Lone1 + u" FROM t"_s + Lone2 + u" WHERE x = '"_s + Lone1 + u"'"_s,
        Lone2 + Lone1 + u"SELECT"_s + Lone1,
        Deep,
        Big,
    };
    for (const QString& SQL : Cases) {
        // Both modes are run, as they accept different texts.
        for (const QString& Text : {QString(), BuilderText}) {
            TParsed P;
            try {
                P.Run(SQL, Text);
            } catch (const ESQLParseError&) {
            }
        }
        // The cleaning step gets the same text as lines, since it works on a list of them and not
        // on one string.
        QStringList Lines = SQL.split(u"\r\n"_s);
        PrepareScript(Lines, false);
    }
    TParsed P;
    P.Run(Deep, BuilderText);
    // Strict mode must accept the balanced nesting and return it unshortened as one item without
    // an alias.
    EXPECT_EQ(Pairs(P.SelectItems),
              (TPairs{{u"("_s.repeated(200000) + u"1"_s + u")"_s.repeated(200000), u""_s}}));
}

}  // namespace
