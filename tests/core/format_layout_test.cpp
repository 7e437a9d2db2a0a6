// Layout of the formatter: the options-page sample and its variants, clause cases, block text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/kxsub.h"
#include "core/kxsub_format.h"
#include "format_fixture.h"

using kxtest::FormatTest;
using kxtest::U8;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Formats short SQL texts with FormatSQL and compares the output with literal expectations, mostly
// split into lines by Lines, so a wrong indent or a blank at the end of a line fails a test. The
// layout is steered by the global GlobalFormatOption, which a test changes in place before the
// call. Where one test tries several settings in a row, it puts the changed option back between
// them, or the next expectation would be checked under a mixture. Cases that depend on the exact
// line breaks compare the whole string instead of its lines.
const QString kSample =
    u"/* 表示サンプル */\r\n"
    u"BEGIN SELECT S01.COL01, S01.COL02 FROM SAMPLE01 S01, SMAPLE02 S02 WHERE S01.COL01 = S02.COL1 AND "
    u"S01.COL2 IS NOT NULL GROUP BY COL1 HAVING COL1 > 1 AND COL2 IS NOT NULL ORDER BY COL1, COL2 DESC; END;"_qs;

// Gives the indent of an expected line as a number, so that columns can be added up: Blanks(5)
// before "WHERE" ends the word in column 10.
QString Blanks(int n) {
    return QString(n, u' ');
}

}  // namespace

// Inside the block the clause words are right-aligned to the end of SELECT: 4 blanks and 6 letters
// make 10, as do 6 and 4 for FROM, 5 and 5 for WHERE, 7 and 3 for AND. A leading comma stands at
// 10, which puts its item at 11 under the first one. After ORDER BY the comma moves to 13, because
// 5 blanks and 8 characters come before it. The blank after "DESC;" is part of the expected line.
TEST_F(FormatTest, SampleGivesItsFourteenLines) {
    EXPECT_THAT(Lines(FormatSQL(kSample)),
                ElementsAre(u"/* 表示サンプル */"_qs, u"BEGIN"_qs, Blanks(4) + u"SELECT S01.COL01"_qs,
                            Blanks(10) + u",S01.COL02"_qs, Blanks(6) + u"FROM SAMPLE01 S01"_qs,
                            Blanks(10) + u",SMAPLE02 S02"_qs, Blanks(5) + u"WHERE S01.COL01 = S02.COL1"_qs,
                            Blanks(7) + u"AND S01.COL2 IS NOT NULL"_qs, Blanks(5) + u"GROUP BY COL1"_qs,
                            Blanks(4) + u"HAVING COL1 > 1"_qs, Blanks(7) + u"AND COL2 IS NOT NULL"_qs,
                            Blanks(5) + u"ORDER BY COL1"_qs, Blanks(13) + u",COL2 DESC; "_qs, u"END;"_qs));
}

TEST_F(FormatTest, SampleVariants) {
    // With CommaPos 1 the comma ends the line and the next item starts at 11, the column of the
    // first item after "SELECT ".
    GlobalFormatOption.CommaPos = 1;
    QStringList lines = Lines(FormatSQL(kSample));
    // A fatal check, since the indexing below would run past the end of a shorter list.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[2], Blanks(4) + u"SELECT S01.COL01,"_qs);
    EXPECT_EQ(lines[3], Blanks(11) + u"S01.COL02"_qs);

    // Back to the defaults, so that the next block differs from them in one option only.
    GlobalFormatOption = kxtest::DefaultFormatOption();
    // ReservePos 1 left-aligns the clause words and pads them to seven characters, so operands
    // still start at 11 after the indent of 4. GROUP BY is already longer than that and gets a
    // single blank.
    GlobalFormatOption.ReservePos = 1;
    lines = Lines(FormatSQL(kSample));
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[2], Blanks(4) + u"SELECT S01.COL01"_qs);
    EXPECT_EQ(lines[4], Blanks(4) + u"FROM   SAMPLE01 S01"_qs);
    EXPECT_EQ(lines[6], Blanks(4) + u"WHERE  S01.COL01 = S02.COL1"_qs);
    EXPECT_EQ(lines[7], Blanks(4) + u"AND    S01.COL2 IS NOT NULL"_qs);
    EXPECT_EQ(lines[8], Blanks(4) + u"GROUP BY COL1"_qs);

    GlobalFormatOption = kxtest::DefaultFormatOption();
    // ItemReturn 1 keeps items and AND conditions on the line of their clause, so FROM moves up
    // from index 4 to 3 and WHERE from 6 to 4.
    GlobalFormatOption.ItemReturn = 1;
    lines = Lines(FormatSQL(kSample));
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[2], Blanks(4) + u"SELECT S01.COL01, S01.COL02"_qs);
    EXPECT_EQ(lines[3], Blanks(6) + u"FROM SAMPLE01 S01, SMAPLE02 S02"_qs);
    EXPECT_EQ(lines[4], Blanks(5) + u"WHERE S01.COL01 = S02.COL1 AND S01.COL2 IS NOT NULL"_qs);
}

// The first AND belongs to BETWEEN and must not break the line; the second joins two conditions
// and does. BETWEEN therefore has to be remembered until its own AND has passed.
TEST_F(FormatTest, AndOfBetweenStaysOnItsLine) {
    EXPECT_THAT(
        Lines(FormatSQL(u"SELECT a FROM t WHERE x BETWEEN 1 AND 2 AND y = 3"_qs)),
        ElementsAre(u"SELECT a"_qs, u"  FROM t"_qs, u" WHERE x BETWEEN 1 AND 2"_qs, u"   AND y = 3"_qs));
}

// Both parentheses open in column 7, the one after "VALUES " by its place on the line and the
// column list by its indent, so the items of the two lists stand under each other.
TEST_F(FormatTest, InsertListsOneItemALine) {
    EXPECT_THAT(Lines(FormatSQL(u"INSERT INTO t (a, b) VALUES (1, 2);"_qs)),
                ElementsAre(u"INSERT INTO t"_qs, Blanks(7) + u"(a"_qs, Blanks(7) + u",b)"_qs, u"VALUES (1"_qs,
                            Blanks(7) + u",2) ;"_qs));
}

TEST_F(FormatTest, UpdateAndDeleteClauses) {
    // Operators written without blanks gain one on each side, in the SET list as well as in the
    // condition.
    EXPECT_THAT(Lines(FormatSQL(u"update t set a=1, b = 'x' where c>=2 or d is null;"_qs)),
                ElementsAre(u"UPDATE t"_qs, u"   SET a = 1"_qs, u"      ,b = 'x'"_qs, u" WHERE c >= 2"_qs,
                            u"    OR d IS NULL;"_qs));
    // The comma of an IN list breaks no line, unlike that of a select list, but it does get a
    // blank before it.
    EXPECT_THAT(Lines(FormatSQL(u"delete from t where a in (1,2)"_qs)),
                ElementsAre(u"DELETE"_qs, u"  FROM t"_qs, u" WHERE a IN(1 , 2)"_qs));
}

// Blanks go around an operator, not into it: splitting "!=" into "! =" or cutting 1.5e-3 at its
// minus sign would give the server different tokens.
TEST_F(FormatTest, ConditionBlanksKeepPostgresTokensWhole) {
    EXPECT_THAT(Lines(FormatSQL(u"SELECT a FROM t WHERE a!=1 AND b @> c AND d ~* 'x' AND e = 1.5e-3"_qs)),
                ElementsAre(u"SELECT a"_qs, u"  FROM t"_qs, u" WHERE a != 1"_qs, u"   AND b @> c"_qs,
                            u"   AND d ~* 'x'"_qs, u"   AND e = 1.5e-3"_qs));
    // The Part's own blank rules around parentheses.
    EXPECT_EQ(FormatSQL(u"SELECT a FROM t WHERE (a) IS NULL AND x>=1"_qs),
              u"SELECT a\r\n  FROM t\r\n WHERE (a)IS NULL\r\n   AND x >= 1"_qs);
}

TEST_F(FormatTest, RegionsAreCopiedUnchanged) {
    // The escaped quote does not end this literal. If it did, the "and" after it would be taken
    // for a condition word and broken onto a new line.
    const QString escaped = u"E'it\\'s and more'"_qs;
    EXPECT_EQ(FormatSQL(u"SELECT a FROM t WHERE b = "_qs + escaped),
              u"SELECT a\r\n  FROM t\r\n WHERE b = "_qs + escaped);
    // The same literal as a select item: the comma behind it must still be seen and start a new
    // line.
    EXPECT_EQ(FormatSQL(u"SELECT "_qs + escaped + u", 2"_qs), u"SELECT "_qs + escaped + u"\r\n      ,2"_qs);

    // Words in literals, quoted names and comments: no line break, no change of case.
    GlobalFormatOption.ItemTrans = 0;
    // ItemTrans 0 turns the bare name t into T, which shows that case conversion was at work while
    // the quoted name and the comment kept their letters.
    EXPECT_EQ(
        FormatSQL(u"select 'select a, b from x where c and d' as \"From, and\" /* where x, y */ from t"_qs),
        u"SELECT 'select a, b from x where c and d' AS \"From, and\" /* where x, y */\r\n  FROM T"_qs);
}

TEST_F(FormatTest, CommentsAroundCommasAndConditions) {
    // A comment after a comma: the next item on the line after it.
    EXPECT_THAT(Lines(FormatSQL(u"SELECT a, -- first\r\n b FROM t"_qs)),
                ElementsAre(u"SELECT a"_qs, u"      , -- first"_qs, u"       b"_qs, u"  FROM t"_qs));
    // With the comma at the end of the line, the comment can follow it there and the item needs no
    // separate comma line.
    GlobalFormatOption.CommaPos = 1;
    EXPECT_THAT(Lines(FormatSQL(u"SELECT a, -- first\r\n b FROM t"_qs)),
                ElementsAre(u"SELECT a, -- first"_qs, u"       b"_qs, u"  FROM t"_qs));
    // The cases below change AndPos, so the comma setting goes back first.
    GlobalFormatOption.CommaPos = 0;
    // After AND with AndPos 0 the comment ends the line before the AND.
    EXPECT_THAT(Lines(FormatSQL(u"SELECT a FROM t WHERE a = 1 AND -- why\r\n b = 2"_qs)),
                ElementsAre(u"SELECT a"_qs, u"  FROM t"_qs, u" WHERE a = 1 -- why"_qs, u"   AND b = 2"_qs));
    // AndPos 1 leaves AND at the end of the line, and the next condition starts at 7, under the
    // first one after " WHERE ".
    GlobalFormatOption.AndPos = 1;
    EXPECT_THAT(Lines(FormatSQL(u"SELECT a FROM t WHERE a = 1 AND b = 2"_qs)),
                ElementsAre(u"SELECT a"_qs, u"  FROM t"_qs, u" WHERE a = 1 AND"_qs, u"       b = 2"_qs));
    // A line comment never swallows what follows it.
    EXPECT_THAT(Lines(FormatSQL(u"SELECT a -- c\r\nFROM t WHERE x = 1 -- d\r\n"_qs)),
                ElementsAre(u"SELECT a -- c"_qs, u"  FROM t"_qs, u" WHERE x = 1 -- d"_qs, QString()));
}

TEST_F(FormatTest, JoinsCaseAndSubqueries) {
    // Only the first word of LEFT OUTER JOIN starts a line, and ON stays with its join.
    EXPECT_THAT(
        Lines(FormatSQL(u"SELECT a FROM t LEFT OUTER JOIN u ON t.id = u.id JOIN v ON v.id = t.id"_qs)),
        ElementsAre(u"SELECT a"_qs, u"  FROM t"_qs, u"  LEFT OUTER JOIN u ON t.id = u.id"_qs,
                    u"  JOIN v ON v.id = t.id"_qs));
    // WHEN and ELSE stand at 11, four past the CASE at 7, and END returns to the column of CASE.
    EXPECT_THAT(Lines(FormatSQL(u"SELECT CASE WHEN a = 1 THEN 'x' ELSE 'y' END AS k FROM t"_qs)),
                ElementsAre(u"SELECT CASE"_qs, Blanks(11) + u"WHEN a = 1 THEN 'x'"_qs,
                            Blanks(11) + u"ELSE 'y'"_qs, Blanks(7) + u"END AS k"_qs, u"  FROM t"_qs));
    // Commas inside f(b, c) break no line, while those between select items do. The subquery
    // starts again at column 0, and after its closing parenthesis the outer clauses go on with
    // their own layout.
    EXPECT_THAT(
        Lines(FormatSQL(u"SELECT a, f(b, c), (SELECT max(x) FROM u) FROM t ORDER BY a FOR UPDATE"_qs)),
        ElementsAre(u"SELECT a"_qs, u"      ,f(b, c)"_qs, u"      ,("_qs, u"SELECT max(x)"_qs,
                    u"  FROM u)"_qs, u"  FROM t"_qs, u" ORDER BY a"_qs, u" FOR UPDATE"_qs));
}

TEST_F(FormatTest, BlockText) {
    // Each level adds 4 blanks, and ELSE and END IF step back to the column of IF. The blank after
    // "x := 1;" comes from the input and stays at the end of the line.
    EXPECT_THAT(Lines(FormatSQL(u"BEGIN IF a THEN x := 1; ELSE x := 2; END IF; END;"_qs)),
                ElementsAre(u"BEGIN"_qs, u"    IF a THEN"_qs, u"        x := 1; "_qs, u"    ELSE"_qs,
                            u"        x := 2; "_qs, u"    END IF;"_qs, u"END;"_qs));
    // The LOOP that belongs to WHILE stays on its line; a LOOP on its own starts one. Both need
    // END LOOP to close exactly one level.
    EXPECT_THAT(
        Lines(FormatSQL(u"BEGIN WHILE a LOOP x := x + 1; END LOOP; LOOP EXIT; END LOOP; END;"_qs)),
        ElementsAre(u"BEGIN"_qs, u"    WHILE a LOOP"_qs, u"        x := x + 1; "_qs, u"    END LOOP;"_qs,
                    u"    LOOP"_qs, u"        EXIT; "_qs, u"    END LOOP;"_qs, u"END;"_qs));
    // The lines of a body, formatted on their own, are laid out as a block.
    const QString body =
        u"DECLARE\r\nn int;\r\nBEGIN\r\nSELECT count(*) INTO n FROM t;\r\nRETURN n;\r\nEXCEPTION\r\n"
        u"WHEN others THEN\r\nRETURN 0;\r\nEND;"_qs;
    // EXCEPTION returns to the column of BEGIN, and the statement under WHEN goes one level deeper
    // than WHEN itself. No blank follows the semicolons here, as line breaks came after them in
    // the input.
    EXPECT_THAT(Lines(FormatSQL(body)),
                ElementsAre(u"DECLARE"_qs, u"    n INT;"_qs, u"BEGIN"_qs, u"    SELECT count(*) INTO n"_qs,
                            u"      FROM t;"_qs, u"    RETURN n;"_qs, u"EXCEPTION"_qs,
                            u"    WHEN others THEN"_qs, u"        RETURN 0;"_qs, u"END;"_qs));
}

TEST_F(FormatTest, DollarQuotedTextIsCopiedByteForByte) {
    // Inside the statement that holds it, a body is one token, whatever its language.
    const QString plpgsql =
        u"$$\r\nDECLARE\r\nn int;\r\nBEGIN\r\nSELECT count(*) INTO n FROM t;\r\nEND;\r\n$$"_qs;
    // The type int becomes INT outside the body but stays as it is in "n int;" inside it.
    EXPECT_EQ(U8(FormatSQL(u"create function f() returns int as "_qs + plpgsql + u" language plpgsql;"_qs)),
              U8(u"CREATE FUNCTION f() RETURNS INT AS "_qs + plpgsql + u" LANGUAGE plpgsql;"_qs));
    // In this language the indent carries meaning, so moving a line would change the program.
    const QString python = u"$py$\n    if a is null:\n        return 'x, y'\n    return a\n$py$"_qs;
    EXPECT_EQ(
        U8(FormatSQL(u"CREATE FUNCTION g(a text) RETURNS text AS "_qs + python + u" LANGUAGE plpython3u"_qs)),
        U8(u"CREATE FUNCTION g(a TEXT) RETURNS TEXT AS "_qs + python + u" LANGUAGE plpython3u"_qs));
    EXPECT_EQ(U8(FormatSQL(u"SELECT $$value is null$$"_qs)), U8(u"SELECT $$value is null$$"_qs));
    // The comma and the words inside the quotes are text, while the comma between the two strings
    // still breaks the line. The single quote in $q$it's$q$ opens no literal.
    EXPECT_EQ(U8(FormatSQL(u"SELECT $$a, b$$, $t$ where x and y $t$ FROM t WHERE c = $q$it's$q$"_qs)),
              U8(u"SELECT $$a, b$$\r\n      ,$t$ where x and y $t$\r\n  FROM t\r\n WHERE c = $q$it's$q$"_qs));
    // "$" inside a name or before a digit starts no dollar quote.
    EXPECT_EQ(U8(FormatSQL(u"SELECT a$b$, $1 FROM t"_qs)), U8(u"SELECT a$b$\r\n      ,$1\r\n  FROM t"_qs));
}

// Full Unicode conversion would turn ß into SS and so change the name; only a to z and A to Z may
// change, which gives mixed results such as éCOLé.
TEST_F(FormatTest, CaseConversionTouchesAsciiLettersOnly) {
    GlobalFormatOption.ItemTrans = 0;
    EXPECT_EQ(U8(FormatSQL(u"select straße, écolé from t"_qs)),
              U8(u"SELECT STRAßE\r\n      ,éCOLé\r\n  FROM T"_qs));
    // Both options at 1 ask for lower case, where É and İ have to stay as they are.
    GlobalFormatOption.ItemTrans = 1;
    GlobalFormatOption.ReserveTrans = 1;
    EXPECT_EQ(U8(FormatSQL(u"SELECT STRAßE, ÉCOLE FROM İX"_qs)),
              U8(u"select straße\r\n      ,École\r\n  from İx"_qs));
}

// The condition of the subquery ends at the inner parenthesis, with the one of the VALUES list
// right behind it. "c = 1" must be written out before either of them, or it would land outside its
// subquery.
TEST_F(FormatTest, HeldConditionIsWrittenBeforeTheListCloses) {
    EXPECT_EQ(U8(FormatSQL(u"insert into t values((select 1 where c = 1))"_qs)),
              U8(u"INSERT INTO t\r\nVALUES ((\r\nSELECT 1\r\n WHERE c = 1))"_qs));
}

TEST_F(FormatTest, ContinuedLiteralsKeepTheirLineBreak) {
    // The server joins the two parts only if a line break stands between them, so pulling them
    // onto one line would break the statement. The second part starts with a minus sign, which
    // must not be treated as an operator.
    const QString lit = u"'first line'\r\n    ' - next line'"_qs;
    // The literal is used as a select item and again in a condition, to cover both places.
    EXPECT_EQ(U8(FormatSQL(u"SELECT "_qs + lit + u" AS a FROM t WHERE b = "_qs + lit)),
              U8(u"SELECT "_qs + lit + u" AS a\r\n  FROM t\r\n WHERE b = "_qs + lit));
    // The bare line feed inside the literal is kept, while the break before SET is written as a
    // carriage return and line feed.
    EXPECT_EQ(U8(FormatSQL(u"UPDATE t SET b = E'a\\n'\n'b'"_qs)),
              U8(u"UPDATE t\r\n   SET b = E'a\\n'\n'b'"_qs));
}

TEST_F(FormatTest, PlainTextIsOnlyReindentedAndCased) {
    EXPECT_EQ(FormatSQL(QString()), QString());
    GlobalFormatOption.ReserveTrans = 1;
    GlobalFormatOption.ItemTrans = 0;
    // Blanks and tabs at the start of a line go, but the two blanks after vacuum stay. The options
    // are opposed, so key words come out in lower case and names in upper case.
    EXPECT_EQ(FormatSQL(u"   grant ALL on Tab to Bob;\r\n\tvacuum  tab;"_qs),
              u"grant all on TAB to BOB;\r\nvacuum  TAB;"_qs);
}

TEST_F(FormatTest, CaseOfWords) {
    GlobalFormatOption.ReserveTrans = 1;
    GlobalFormatOption.ItemTrans = 0;
    EXPECT_EQ(ApplyKeywordCase(u"Select"_qs), u"select"_qs);
    // A built-in key word follows ReserveTrans even when passed as an item; otherwise ItemTrans 0
    // would give SELECT.
    EXPECT_EQ(ApplyItemCase(u"Select"_qs), u"select"_qs);
    EXPECT_EQ(ApplyItemCase(u"lateral"_qs), u"LATERAL"_qs);  // not in the built-in list
    EXPECT_EQ(ApplyItemCase(QString()), QString());
    // The user's key-word list plays no part.
    const QStringList saved = GlobalReserveWords;
    // If this list counted, Emp would be a key word and come out as "emp".
    GlobalReserveWords = {u"EMP"_qs};
    EXPECT_EQ(ApplyItemCase(u"Emp"_qs), u"EMP"_qs);
    // With the list empty, Select must still be known as a key word.
    GlobalReserveWords.clear();
    EXPECT_EQ(ApplyItemCase(u"Select"_qs), u"select"_qs);
    // The list is global, so it is put back for later tests; the checks above are non-fatal and
    // cannot return before this line.
    GlobalReserveWords = saved;
    // ReserveTrans 2 leaves the letters as written.
    GlobalFormatOption.ReserveTrans = 2;
    EXPECT_EQ(ApplyKeywordCase(u"SeLeCt"_qs), u"SeLeCt"_qs);
}

TEST_F(FormatTest, DeepOrOpenTextKeepsEveryCharacter) {
    // 100,000 levels: no recursion; each ")" after a ")" gets its blank.
    const QString deep =
        u"SELECT "_qs + QString(100000, u'(') + u"a"_qs + QString(100000, u')') + u" FROM t"_qs;
    // Formatting that called itself once per parenthesis could run out of stack at this depth.
    const QString out = FormatSQL(deep);
    EXPECT_TRUE(out.startsWith(u"SELECT "_qs + QString(100000, u'(') + u"a) )"_qs));
    // Together with the checks of both ends, the count shows that no closing parenthesis was lost
    // or added in the middle.
    EXPECT_EQ(out.count(u')'), 100000);
    EXPECT_TRUE(out.endsWith(u") )\r\n  FROM t"_qs));
    // Open literals, names and comments run to the end of the text, copied as they stand.
    for (const QString& open : {u"SELECT 'a, b FROM t"_qs, u"SELECT \"a, b FROM t"_qs, u"SELECT a /* b, c"_qs,
                                u"SELECT a -- b, c"_qs, u"SELECT E'a\\"_qs})
        EXPECT_EQ(FormatSQL(open), open) << open.toStdString();
}
