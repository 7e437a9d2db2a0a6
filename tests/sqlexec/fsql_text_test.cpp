// The SQL window's run rules on text: cutting, remark lines, trailing semicolons, bind names
// and types, the time text. No server.

#include <gtest/gtest.h>

#include "platform/db/fdquery.h"
#include "sqlexec/fsql_text.h"

using namespace Qt::StringLiterals;

namespace {

// Feeds short SQL scripts to the text functions of the SQL window and compares what comes back
// with literal expectations, mostly through tables of named cases whose name is printed on a
// mismatch. Scripts are written as lists of UTF-16 lines and joined with CRLF, and the expected
// line numbers count those lines from 0. A cut is turned from offsets back into text before it is
// compared, so a wrong offset shows as wrong text. The bind test goes one step further and sets
// the SQL on a query object to see which parameters arise. The tests share no state and may run in
// whatever order.
QStringList L(std::initializer_list<const char16_t*> Lines) {
    QStringList R;
    for (const char16_t* S : Lines) R << QString::fromUtf16(S);
    return R;
}

// The lines joined as the editor holds them.
QString J(const QStringList& Lines) {
    return Lines.join(u"\r\n"_s);
}
// Takes the raw literals of a case table, then hands over to the QStringList overload so that both
// forms get the same line ends.
QString J(const std::vector<const char16_t*>& Lines) {
    QStringList R;
    for (const char16_t* S : Lines) R << QString::fromUtf16(S);
    return J(R);
}

// A statement of a cut as its text and lines, "+" when text follows it.
struct TCut {
    QString Text;
    // Both count from 0 and are inclusive, and Last takes in the ";" line that ended the
    // statement. For an empty rest behind the final ";" line Last is First - 1: after a script of
    // seven lines that is 7..6.
    int First, Last;
    bool More;
    // Compares the text, both lines and the flag, so comparing two vectors of cuts checks the
    // whole result at once.
    bool operator==(const TCut&) const = default;
};
// GoogleTest finds this operator by argument lookup, which is why it stands in the namespace of
// TCut. Without it a failed comparison would print raw bytes.
std::ostream& operator<<(std::ostream& O, const TCut& C) {
    return O << '{' << C.Text.toStdString() << ", " << C.First << ".." << C.Last << (C.More ? " +" : "")
             << '}';
}
std::vector<TCut> Cut(const QString& Text) {
    std::vector<TCut> R;
    // Pos and End are offsets into the whole text with End exclusive, so their difference is the
    // length. A ";" line lies outside this range, while a semicolon typed behind the SQL lies
    // inside it.
    for (const TSqlStatement& S : CutStatements(Text))
        R.push_back({Text.mid(S.Pos, S.End - S.Pos), S.FirstLine, S.LastLine, S.More});
    return R;
}

TEST(SqlTextCut, StatementsEndAtLinesThatHoldOnlyASemicolon) {
    const QString Text = J(std::vector<const char16_t*>{u"select 1;", u" ;\t", u"insert into t values (1)",
                                                        u";", u"select 2", u"where a = ';'", u"\x01;"});
    const std::vector<TCut> S = Cut(Text);
    const std::vector<TCut> Expected = {
        {u"select 1;"_s, 0, 1, true},
        {u"insert into t values (1)"_s, 2, 3, true},
        {u"select 2\r\nwhere a = ';'"_s, 4, 6, false},  // a ";" inside a literal does not cut
        // A final ";" line leaves an empty last statement, which a run skips.
        {QString(), 7, 6, false},
    };
    EXPECT_EQ(S, Expected);
    // The cut leaves the empty rest in its list, so a caller has to ask IsBlankStatement before it
    // runs an entry.
    EXPECT_TRUE(IsBlankStatement(S.back().Text));
}

TEST(SqlTextCut, TextWithoutSeparatorIsOneStatement) {
    // Nothing follows the semicolon, so there is no second entry, and unlike a ";" line it remains
    // in the text.
    EXPECT_EQ(Cut(u"select 1\r\nfrom t;"_s), (std::vector<TCut>{{u"select 1\r\nfrom t;"_s, 0, 1, false}}));
    EXPECT_EQ(Cut(u"select 1\r\nfrom t\r\n"_s),
              (std::vector<TCut>{{u"select 1\r\nfrom t\r\n"_s, 0, 2, false}}));
    EXPECT_EQ(Cut(QString()), (std::vector<TCut>{{QString(), 0, 0, false}}));
}

// Inputs in the style of the server's regression scripts: what a ";" line or an in-line ";"
// inside them must not cut.
TEST(SqlTextCut, LiteralsQuotedNamesBodiesAndCommentsHoldTheirSemicolons) {
    struct TCase {
        const char* Name;
        // Several inputs differ in one detail that turns the result. The backslash escapes the
        // quote in E'it\'s;' but not in 'c:\'. A trigger with a BEGIN block runs on to the ";"
        // line, while one that ends in execute function f() is cut at its semicolon. The word "is"
        // opens a body in "procedure p is begin" but not in "return a is null".
        std::vector<const char16_t*> In;
        // Remarks or comments behind the last semicolon make no statement, but their lines count
        // for the one before. In the remark case the insert covers 0..2, with the REM line and the
        // ";" line, and the select covers 3..5 although its text stops at its semicolon.
        std::vector<TCut> Out;
    } Cases[] = {
        {"dollar body with ; lines",
         {u"create function f() returns int language plpgsql as $body$", u"begin", u"  perform 1;", u";",
          u"  return 1;", u"end", u"$body$;", u";", u"select f()"},
         {{u"create function f() returns int language plpgsql as $body$\r\nbegin\r\n  perform 1;\r\n;\r\n"
           u"  return 1;\r\nend\r\n$body$;"_s,
           0, 7, true},
          {u"select f()"_s, 8, 8, false}}},
        {"a tag that only looks like the end",
         {u"select $a$ x $b$", u";", u"$b$ ;", u"$a$;", u"select 2;"},
         {{u"select $a$ x $b$\r\n;\r\n$b$ ;\r\n$a$;"_s, 0, 3, true}, {u"select 2;"_s, 4, 4, false}}},
        {"multi-line literal",
         {u"insert into t values ('a", u";", u"b;'); insert into t values (2);"},
         {{u"insert into t values ('a\r\n;\r\nb;');"_s, 0, 2, true},
          {u"insert into t values (2);"_s, 2, 2, false}}},
        {"E'' string with an escaped quote",
         {u"select E'it\\'s;", u";", u"still' as a;", u"select 3"},
         {{u"select E'it\\'s;\r\n;\r\nstill' as a;"_s, 0, 2, true}, {u"select 3"_s, 3, 3, false}}},
        {"plain string: a backslash escapes nothing",
         {u"select 'c:\\';", u"select 4"},
         {{u"select 'c:\\';"_s, 0, 0, true}, {u"select 4"_s, 1, 1, false}}},
        {"quoted name with doubled quotes",
         {u"select 1 as \"a\"\";", u";", u"b\"; select 5"},
         {{u"select 1 as \"a\"\";\r\n;\r\nb\";"_s, 0, 2, true}, {u"select 5"_s, 2, 2, false}}},
        {"nested block comment",
         {u"/* outer /* inner */", u";", u"still; */ select 6;", u"select 7;"},
         {{u"/* outer /* inner */\r\n;\r\nstill; */ select 6;"_s, 0, 2, true},
          {u"select 7;"_s, 3, 3, false}}},
        {"line comment ends at the line end",
         {u"select 8; -- not; cut", u"select 9 -- ;", u";"},
         {{u"select 8;"_s, 0, 0, true},
          {u"-- not; cut\r\nselect 9 -- ;"_s, 0, 2, false},
          {QString(), 3, 2, false}}},
        {"Unicode names and literals",
         {u"select '日本;語' as \"列;名\"; select 'ß'", u";"},
         {{u"select '日本;語' as \"列;名\";"_s, 0, 0, true},
          {u"select 'ß'"_s, 0, 1, false},
          {QString(), 2, 1, false}}},
        {"parentheses hold a rule's actions",
         {u"create rule r as on insert to t do also (insert into u values (1); insert into u values (2));",
          u"select 10;"},
         {{u"create rule r as on insert to t do also (insert into u values (1); insert into u values (2));"_s,
           0, 0, true},
          {u"select 10;"_s, 1, 1, false}}},
        {"BEGIN ATOMIC body with CASE",
         {u"CREATE OR REPLACE FUNCTION f(a int) RETURNS int LANGUAGE sql", u"BEGIN ATOMIC",
          u"  select case when a > 0 then 1 else 0 end;", u"  select 2;", u"END;", u"select f(1);"},
         {{u"CREATE OR REPLACE FUNCTION f(a int) RETURNS int LANGUAGE sql\r\nBEGIN ATOMIC\r\n"
           u"  select case when a > 0 then 1 else 0 end;\r\n  select 2;\r\nEND;"_s,
           0, 4, true},
          {u"select f(1);"_s, 5, 5, false}}},
        {"a body without quotes runs to the block's end",
         {u"create or replace procedure p is begin null; end;", u"select 11;", u";", u"select 12; select 13"},
         {{u"create or replace procedure p is begin null; end;\r\nselect 11;"_s, 0, 2, true},
          {u"select 12;"_s, 3, 3, true},
          {u"select 13"_s, 3, 3, false}}},
        {"package and trigger bodies without quotes",
         {u"CREATE PACKAGE BODY k AS PROCEDURE p IS BEGIN NULL; END; END k;", u";",
          u"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN NULL; END;", u";",
          u"create trigger tr2 after insert on t execute function f(); select 14"},
         {{u"CREATE PACKAGE BODY k AS PROCEDURE p IS BEGIN NULL; END; END k;"_s, 0, 1, true},
          {u"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN NULL; END;"_s, 2, 3, true},
          {u"create trigger tr2 after insert on t execute function f();"_s, 4, 4, true},
          {u"select 14"_s, 4, 4, false}}},
        {"a quoted routine body ends at its ;",
         {u"create function g() returns int as 'select 1;' language sql; select g();"},
         {{u"create function g() returns int as 'select 1;' language sql;"_s, 0, 0, true},
          {u"select g();"_s, 0, 0, false}}},
        {"remarks are no statements, and their quotes open nothing",
         {u"insert into t values (1);", u"REM it's a remark", u";", u"rem don't", u"select 15;", u"  -- end"},
         {{u"insert into t values (1);"_s, 0, 2, true}, {u"rem don't\r\nselect 15;"_s, 3, 5, false}}},
        {"empty statements between semicolons",
         {u"select 16;;", u"; ;select 17"},
         {{u"select 16;"_s, 0, 0, true}, {u"select 17"_s, 1, 1, false}}},
        {"RETURN with IS NULL is no body without quotes",
         {u"create function h(a int) returns bool language sql return a is null; select h(1)"},
         {{u"create function h(a int) returns bool language sql return a is null;"_s, 0, 0, true},
          {u"select h(1)"_s, 0, 0, false}}},
    };
    for (const TCase& C : Cases) EXPECT_EQ(Cut(J(C.In)), C.Out) << C.Name;
}

TEST(SqlTextCut, SelectionRunsOnlyWithUsePartial) {
    const QString Editor = u"select 1\r\n;\r\nselect 2"_s;
    // Without the partial option the selection is ignored and the whole editor text runs.
    EXPECT_EQ(CollectRunText(Editor, u"select 2"_s, false), Editor);
    // With the option on but nothing selected, the whole text runs again rather than nothing.
    EXPECT_EQ(CollectRunText(Editor, QString(), true), Editor);
    // A selection is passed on as it is, with its own ";" line and trailing line end, so it can
    // hold several statements.
    EXPECT_EQ(CollectRunText(Editor, u"a\r\n;\r\nb\r\n"_s, true), u"a\r\n;\r\nb\r\n"_s);
}

// The lines of a statement after StripRemLines.
QStringList Strip(const QStringList& Lines) {
    QString Text = J(Lines);
    // Works in place on the joined text, hence the copy in a variable.
    StripRemLines(Text);
    // Splitting an empty string would give a list with one empty line, not the empty list the
    // cases expect.
    return Text.isEmpty() ? QStringList() : Text.split(u"\r\n"_s);
}

TEST(SqlTextRem, RemarkAndBlankLinesGoOnlyAtTheEnds) {
    struct TCase {
        const char* name;
        // Removal stops at the first line from either end that is neither blank nor a remark. In
        // the first case three lines go at the top and two at the bottom, and the rem line between
        // select and from stays.
        QStringList in, out;
    } Cases[] = {
        {"rem words in any case, alone or with text",
         L({u"  rem", u"REMARK\tnote", u"Rem x", u"select 1", u"rem inside stays", u"from t", u"",
            u"\t remark "}),
         L({u"select 1", u"rem inside stays", u"from t"})},
        {"words that only begin like rem stay", L({u"REMARKS", u"REMOVE t"}), L({u"REMARKS", u"REMOVE t"})},
        {"only remarks and blanks", L({u"rem a", u"  ", u"REM"}), QStringList()},
    };
    for (auto& C : Cases) EXPECT_EQ(Strip(C.in), C.out) << C.name;
    EXPECT_TRUE(IsBlankStatement(u" \t\r\n"_s));
}

TEST(SqlTextRem, TabsOfASelectBecomeBlanksOutsideLiterals) {
    // The literals here trip a scanner that loses its place: the dollar literal holds tabs on both
    // sides of a line end, and in the E'' string the escaped quote does not close it, so the tab
    // behind that quote is still inside.
    const QStringList Lines = L({u"rem x", u"  SeLeCt\ta,\t'x\ty', \"c\td\"", u"from\tt -- c\tc",
                                 u"where b = $q$\t", u"\t$q$ and c = E'\\'\t' /*\t*/"});
    EXPECT_EQ(Strip(Lines), L({u"  SeLeCt a, 'x\ty', \"c\td\"", u"from t -- c\tc", u"where b = $q$\t",
                               u"\t$q$ and c = E'\\'\t' /*\t*/"}));
    // The last line decides too; a text that is no SELECT keeps its tabs.
    EXPECT_EQ(Strip(L({u"(", u"select\t1)"})), L({u"(", u"select 1)"}));
    // The text begins with insert, so it is the select at the start of the last line that has the
    // tab replaced.
    EXPECT_EQ(Strip(L({u"insert into t", u"select\t1"}))[1], u"select 1"_s);
    EXPECT_EQ(Strip(L({u"update t set a = 1", u"\twhere b = 2"}))[1], u"\twhere b = 2"_s);
}

TEST(SqlTextRun, TrailingSemicolonByKind) {
    using K = TFDCommandKind;
    // The two selects show that trimming goes with the semicolon: "select 1;" loses it together
    // with its line end, while the one without comes back with its blanks. The delete is trimmed
    // even though it has no semicolon.
    struct TCase {
        const char* name;
        // The caller supplies the kind, but for Create the text decides as well. CREATE TYPE keeps
        // its semicolon and CREATE TABLE loses it, and the same function text keeps it in upper
        // case and loses it in lower case.
        K kind;
        QString in, out;
    } Cases[] = {
        {"select loses its semicolon", K::Select, u"select 1;\r\n"_s, u"select 1"_s},
        {"select without one stays as typed", K::Select, u" select 1 \r\n"_s, u" select 1 \r\n"_s},
        {"insert", K::Insert, u"insert into t values (1);"_s, u"insert into t values (1)"_s},
        {"delete is trimmed", K::Delete, u"\r\ndelete from t \r\n"_s, u"delete from t"_s},
        {"rollback", K::Rollback, u"rollback;"_s, u"rollback"_s},
        {"upper-case create function keeps it", K::Create,
         u"CREATE FUNCTION f() RETURNS int AS $$ select 1; $$ LANGUAGE sql;"_s,
         u"CREATE FUNCTION f() RETURNS int AS $$ select 1; $$ LANGUAGE sql;"_s},
        {"lower-case create function loses it", K::Create,
         u"create function f() returns int as $$ select 1; $$ language sql;"_s,
         u"create function f() returns int as $$ select 1; $$ language sql"_s},
        {"create procedure keeps it", K::Create, u"CREATE OR REPLACE PROCEDURE p IS BEGIN NULL; END;"_s,
         u"CREATE OR REPLACE PROCEDURE p IS BEGIN NULL; END;"_s},
        {"create type keeps it", K::Create, u"CREATE TYPE t AS (a int);"_s, u"CREATE TYPE t AS (a int);"_s},
        {"create table loses it", K::Create, u"CREATE TABLE t (a int);"_s, u"CREATE TABLE t (a int)"_s},
        {"merge is left alone", K::Merge, u"merge into t using s on true when matched then delete;"_s,
         u"merge into t using s on true when matched then delete;"_s},
        {"other kinds are left alone", K::Other, u"set a = 1;"_s, u"set a = 1;"_s},
    };
    for (const auto& C : Cases) EXPECT_EQ(TextToRun(C.kind, C.in), C.out) << C.name;
}

TEST(SqlTextBind, NamesOutsideLiteralsAndCommentsBecomeParameters) {
    struct TCase {
        const char* name;
        QString sql;
        // A name used twice gives one parameter, in order of first use: :a, :b, :a becomes a, b.
        QStringList names;
    } Cases[] = {
        {"two variables", u"select :a, :b from t where c = :a"_s, {u"a"_s, u"b"_s}},
        {"in a literal", u"select ':a'"_s, {}},
        {"in a dollar body", u"select $$ :a $$"_s, {}},
        {"a cast", u"select x::int from t"_s, {}},
        {"in a line comment", u"select 1 -- :a"_s, {}},
        {"create after comments binds none",
         u"/* c */\r\n  create function f() returns int as 'select :a' "
         u"language sql"_s,
         {}},
        {"a comment that mentions create does not hide them", u"-- create\r\nselect :a"_s, {u"a"_s}},
        {"select into creates a table but keeps its variables", u"select :a into t"_s, {u"a"_s}},
    };
    for (const auto& C : Cases) {
        // A new query for each case, so no parameter of an earlier statement can remain.
        TFDQuery Q;
        // Has to come before SetSQL: the parameters are read right after the text is set, so the
        // switch must already be right by then.
        Q.SetParamCreate(ParamCreateFor(C.sql));
        Q.SetSQL(C.sql);
        QStringList Names;
        for (int I = 0; I < Q.Params().Count(); ++I) Names << Q.Params()[I].Name();
        EXPECT_EQ(Names, C.names) << C.name;
    }
}

TEST(SqlTextBind, TypeNamesOfTheBindGrid) {
    struct TCase {
        const char* name;
        // The expected return value. Names match exactly: "INTEGER" is unknown although "integer"
        // is known, and "timestamp" is unknown without its precision and time zone words.
        bool known;
        // The type is checked for unknown names too, which must come back as ftString. An array
        // gives the type of its element, so "integer[]" is ftInteger.
        TFieldType type;
    } Cases[] = {
        {"smallint", true, ftSmallint},
        {"integer", true, ftInteger},
        {"bigint", true, ftLargeint},
        {"numeric", true, ftBCD},
        {"real", true, ftFloat},
        {"double precision", true, ftFloat},
        {"smallserial", true, ftLargeint},
        {"serial", true, ftLargeint},
        {"bigserial", true, ftLargeint},
        {"char", true, ftString},
        {"varchar", true, ftString},
        {"character", true, ftString},
        {"character varying", true, ftString},
        {"text", true, ftString},
        {"time(6) without time zone", true, ftTime},
        {"timestamp(6) without time zone", true, ftDateTime},
        {"date", true, ftDate},
        {"boolean", true, ftBoolean},
        {"integer[]", true, ftInteger},
        {"text[]", true, ftString},
        {"INTEGER", false, ftString},
        {"timestamp", false, ftString},
        {"json", false, ftString},
        {"", false, ftString},
    };
    for (const auto& C : Cases) {
        // No case expects ftUnknown, so a call that leaves the type unset fails even where false
        // is the right answer.
        TFieldType T = ftUnknown;
        EXPECT_EQ(TypeNameToFieldType(QString::fromUtf8(C.name), T), C.known) << C.name;
        EXPECT_EQ(T, C.type) << C.name;
    }
}

TEST(SqlTextTime, AccumulatedTimeText) {
    EXPECT_EQ(ExecTimeText(0), u"処理時間(HH:MM:SS.Ms)：00:00:00.000"_s);
    // 3723045 ms is 3600000 + 120000 + 3000 + 45, that is 1 hour, 2 minutes, 3 seconds and 45 ms,
    // padded to three digits.
    EXPECT_EQ(ExecTimeText(3723045), u"処理時間(HH:MM:SS.Ms)：01:02:03.045"_s);
    // Hours do not wrap at a day: 25 hours and 1 ms read 25:00:00.001.
    EXPECT_EQ(ExecTimeText(25 * 3600000LL + 1), u"処理時間(HH:MM:SS.Ms)：25:00:00.001"_s);
}

}  // namespace
