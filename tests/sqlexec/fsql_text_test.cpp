// The SQL window's run rules on text: cutting, remark lines, trailing semicolons, bind names
// and types, the time text. No server.

#include <gtest/gtest.h>

#include "platform/db/fdquery.h"
#include "sqlexec/fsql_text.h"

using namespace Qt::StringLiterals;

namespace {

QStringList L(std::initializer_list<const char16_t*> Lines) {
    QStringList R;
    for (const char16_t* S : Lines) R << QString::fromUtf16(S);
    return R;
}

TEST(SqlTextCut, StatementsEndAtLinesThatHoldOnlyASemicolon) {
    const QStringList Lines = L(
        {u"select 1;", u" ;\t", u"insert into t values (1)", u";", u"select 2", u"where a = ';'", u"\x01;"});
    const auto S = CutStatements(Lines);
    ASSERT_EQ(S.size(), 4u);
    EXPECT_EQ(S[0].Lines, L({u"select 1;"}));
    EXPECT_EQ(S[0].FirstLine, 0);
    EXPECT_EQ(S[0].LastLine, 1);
    EXPECT_EQ(S[1].Lines, L({u"insert into t values (1)"}));
    EXPECT_EQ(S[1].FirstLine, 2);
    EXPECT_EQ(S[1].LastLine, 3);
    EXPECT_EQ(S[2].Lines, L({u"select 2", u"where a = ';'"}));  // a ";" inside a line does not cut
    EXPECT_EQ(S[2].FirstLine, 4);
    EXPECT_EQ(S[2].LastLine, 6);
    // A final ";" line leaves an empty last statement, which a run skips.
    EXPECT_TRUE(S[3].Lines.isEmpty());
    EXPECT_EQ(S[3].FirstLine, 7);
    EXPECT_EQ(S[3].LastLine, 6);
    EXPECT_TRUE(IsBlankStatement(StatementText(S[3].Lines)));
}

TEST(SqlTextCut, TextWithoutSeparatorIsOneStatement) {
    const auto S = CutStatements(L({u"select 1", u"from t;"}));
    ASSERT_EQ(S.size(), 1u);
    EXPECT_EQ(S[0].FirstLine, 0);
    EXPECT_EQ(S[0].LastLine, 1);
    EXPECT_EQ(StatementText(S[0].Lines), u"select 1\r\nfrom t;"_s);
}

TEST(SqlTextCut, SelectionRunsOnlyWithUsePartial) {
    const QStringList Editor = L({u"select 1", u";", u"select 2"});
    EXPECT_EQ(CollectRunLines(Editor, u"select 2"_s, false), Editor);
    EXPECT_EQ(CollectRunLines(Editor, QString(), true), Editor);
    EXPECT_EQ(CollectRunLines(Editor, u"a\r\n;\r\nb\r\n"_s, true), L({u"a", u";", u"b", u""}));
}

TEST(SqlTextRem, RemarkAndBlankLinesGoOnlyAtTheEnds) {
    struct TCase {
        const char* name;
        QStringList in, out;
    } Cases[] = {
        {"rem words in any case, alone or with text",
         L({u"  rem", u"REMARK\tnote", u"Rem x", u"select 1", u"rem inside stays", u"from t", u"",
            u"\t remark "}),
         L({u"select 1", u"rem inside stays", u"from t"})},
        {"words that only begin like rem stay", L({u"REMARKS", u"REMOVE t"}), L({u"REMARKS", u"REMOVE t"})},
        {"only remarks and blanks", L({u"rem a", u"  ", u"REM"}), QStringList()},
    };
    for (auto& C : Cases) {
        StripRemLines(C.in);
        EXPECT_EQ(C.in, C.out) << C.name;
    }
    EXPECT_TRUE(IsBlankStatement(u" \t\r\n"_s));
}

TEST(SqlTextRem, TabsOfASelectBecomeBlanksOutsideLiterals) {
    QStringList Lines = L({u"rem x", u"  SeLeCt\ta,\t'x\ty', \"c\td\"", u"from\tt -- c\tc",
                           u"where b = $q$\t", u"\t$q$ and c = E'\\'\t' /*\t*/"});
    StripRemLines(Lines);
    EXPECT_EQ(Lines, L({u"  SeLeCt a, 'x\ty', \"c\td\"", u"from t -- c\tc", u"where b = $q$\t",
                        u"\t$q$ and c = E'\\'\t' /*\t*/"}));
    // The last line decides too; a text that is no SELECT keeps its tabs.
    QStringList Last = L({u"(", u"select\t1)"});
    StripRemLines(Last);
    EXPECT_EQ(Last, L({u"(", u"select 1)"}));
    QStringList Insert = L({u"insert into t", u"select\t1"});
    StripRemLines(Insert);
    EXPECT_EQ(Insert[1], u"select 1"_s);
    QStringList Update = L({u"update t set a = 1", u"\twhere b = 2"});
    StripRemLines(Update);
    EXPECT_EQ(Update[1], u"\twhere b = 2"_s);
}

TEST(SqlTextRun, TrailingSemicolonByKind) {
    using K = TFDCommandKind;
    struct TCase {
        const char* name;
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
        TFDQuery Q;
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
        bool known;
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
        TFieldType T = ftUnknown;
        EXPECT_EQ(TypeNameToFieldType(QString::fromUtf8(C.name), T), C.known) << C.name;
        EXPECT_EQ(T, C.type) << C.name;
    }
}

TEST(SqlTextTime, AccumulatedTimeText) {
    EXPECT_EQ(ExecTimeText(0), u"処理時間(HH:MM:SS.Ms)：00:00:00.000"_s);
    EXPECT_EQ(ExecTimeText(3723045), u"処理時間(HH:MM:SS.Ms)：01:02:03.045"_s);
    EXPECT_EQ(ExecTimeText(25 * 3600000LL + 1), u"処理時間(HH:MM:SS.Ms)：25:00:00.001"_s);
}

}  // namespace
