// The source window's text rules, without a server.

#include <gtest/gtest.h>

#include "core/kxsub_kinds.h"
#include "objwin/other/fsource.h"

using namespace Qt::StringLiterals;

// Checks the pure text builders of the source window by feeding them small hand-made inputs and
// comparing the exact lines they return. Type records, stored package texts, templates and header
// lines go in; lists of lines or a single string come out, so blanks, quoting and commas all
// count. The tests share only the constant head line and do not depend on each other's order. This
// printer joins a list with line breaks so that a failed comparison shows readable text.
static void PrintTo(const QStringList& L, std::ostream* Os) {
    *Os << L.join(u'\n').toStdString();
}

namespace {

const QString Head = u"CREATE TYPE \"s\".\"t\""_s;

// One record per TypType letter, each under the same head line. An enum label holding CR or LF
// must switch to the E'' form with escapes, while a plain quote is only doubled, and the last
// label has no comma.
TEST(SourceTypeText, EveryKindOfTypeWithItsOwnLines) {
    TSourceTypeRecord Enum;
    Enum.TypType = u'e';
    Enum.Labels = {u"happy"_s, u"a\r\nb"_s, u"it's"_s};
    EXPECT_EQ(SourceTypeText(Head, Enum), (QStringList{Head, u"AS ENUM ("_s, u"    'happy',"_s, u"    E'a\\r\\nb',"_s,
                                                      u"    'it''s'"_s, u")"_s}));

    TSourceTypeRecord Comp;
    Comp.TypType = u'c';
    // The third field is PostgreSQL's type modifier, where -1 means none. For character varying it
    // is the length plus 4, so 24 prints as (20). For numeric it is (precision << 16 | scale) + 4,
    // here 655366, which prints as (10,2). A quoted name is filled up to 30 characters, and a
    // longer one, like the 40 characters of the third, still gets one blank before its type.
    Comp.Attrs = {{u"x"_s, u"integer"_s, -1, {}},
                  {u"y"_s, u"character varying"_s, 24, u"\"C\""_s},
                  {u"attribute_name_of_thirty_eight_chars_x"_s, u"numeric"_s, (10 << 16 | 2) + 4, {}}};
    EXPECT_EQ(SourceTypeText(Head, Comp),
              (QStringList{Head, u"AS ("_s, u"    \"x\""_s + QString(27, u' ') + u"integer,"_s,
                           u"    \"y\""_s + QString(27, u' ') + u"character varying(20) COLLATE \"C\","_s,
                           u"    \"attribute_name_of_thirty_eight_chars_x\" numeric(10,2)"_s, u")"_s}));
    // A composite type without attributes is legal, so the brackets must stay.
    Comp.Attrs.clear();
    EXPECT_EQ(SourceTypeText(Head, Comp), (QStringList{Head, u"AS ("_s, u")"_s}));

    // Items after the first carry a leading comma, so an optional one can be left out without
    // touching its neighbours.
    TSourceTypeRecord Range;
    Range.TypType = u'r';
    Range.Subtype = u"float8"_s;
    Range.OpClass = u"float8_ops"_s;
    Range.SubDiff = u"\"s\".\"fdiff\""_s;
    EXPECT_EQ(SourceTypeText(Head, Range),
              (QStringList{Head, u"AS RANGE ("_s, u"    SUBTYPE = float8"_s, u"  , SUBTYPE_OPCLASS = float8_ops"_s,
                           u"  , SUBTYPE_DIFF = \"s\".\"fdiff\""_s, u")"_s}));
    // Subtype, OpClass and SubDiff are still filled here, yet none is printed: the flag alone
    // decides, not the fields.
    Range.DetailsRead = false;
    EXPECT_EQ(SourceTypeText(Head, Range), (QStringList{Head, u"AS RANGE ("_s, u")"_s}));

    // PREFERRED and COLLATABLE are printed as FALSE although the record never sets them, whereas
    // empty texts such as Receive give no line at all. The single letters are spelled out, for
    // example 'i' as int4 and 'p' as plain.
    TSourceTypeRecord Base;
    Base.TypType = u'b';
    Base.Input = u"\"s\".\"b_in\""_s;
    Base.Output = u"\"s\".\"b_out\""_s;
    Base.Length = 4;
    Base.ByValue = true;
    Base.Align = u'i';
    Base.Storage = u'p';
    Base.Category = u'U';
    Base.Delimiter = u',';
    EXPECT_EQ(SourceTypeText(Head, Base),
              (QStringList{Head, u"("_s, u"    INPUT = \"s\".\"b_in\""_s, u"  , OUTPUT = \"s\".\"b_out\""_s,
                           u"  , INTERNALLENGTH = 4"_s, u"  , PASSEDBYVALUE"_s, u"  , ALIGNMENT = int4"_s,
                           u"  , STORAGE = plain"_s, u"  , CATEGORY = 'U'"_s, u"  , PREFERRED = FALSE"_s,
                           u"  , DELIMITER = ','"_s, u"  , COLLATABLE = FALSE"_s, u")"_s}));
    // The default becomes a quoted literal, '0', while the element type and the receive function
    // are written bare. Only the presence of these lines is checked, not their place.
    Base.Default = u"0"_s;
    Base.Element = u"int4"_s;
    Base.Receive = u"int4recv"_s;
    const QStringList WithAll = SourceTypeText(Head, Base);
    EXPECT_TRUE(WithAll.contains(u"  , DEFAULT = '0'"_s) && WithAll.contains(u"  , ELEMENT = int4"_s) &&
                WithAll.contains(u"  , RECEIVE = int4recv"_s));

    // This kind has no body, so the head stands alone without brackets.
    TSourceTypeRecord Shell;
    Shell.TypType = u'p';
    EXPECT_EQ(SourceTypeText(Head, Shell), QStringList{Head});
}

TEST(PackageSourceText, RebuildsTheStoredHeadersOrKeepsTheText) {
    const QStringList Full = PackageSourceText(
        u"\"edbsim_full\"."_s, u"emp_full"_s, u"CREATE OR REPLACE PACKAGE emp_full IS\n  total int4;\nEND emp_full;"_s,
        u"create or replace package body emp_full is\nEND emp_full;"_s);
    // The stored header, in either letter case, is replaced by an upper-case one with the schema
    // prefix and the quoted name. Each part ends with a line holding only ";", and an empty line
    // separates head and body.
    EXPECT_EQ(Full, (QStringList{u"CREATE OR REPLACE PACKAGE \"edbsim_full\".\"emp_full\" IS"_s, u"  total int4;"_s,
                                 u"END emp_full;"_s, u";"_s, QString(),
                                 u"CREATE OR REPLACE PACKAGE BODY \"edbsim_full\".\"emp_full\" IS"_s,
                                 u"END emp_full;"_s, u";"_s}));
    // Without a body, and with a head that names no CREATE line.
    const QString H = u"PACKAGE emp_consts IS max_salary CONSTANT numeric := 10000; END emp_consts;"_s;
    // The text is kept as it is when no CREATE header is found. The two empty strings are the
    // separator and then the missing body, which still gets its closing ";".
    EXPECT_EQ(PackageSourceText(QString(), u"emp_consts"_s, H, QString()),
              (QStringList{H, u";"_s, QString(), QString(), u";"_s}));
}

// The signature starts after the kind word, is upper-cased and stops at the AS that opens the
// body. Blanks vanish up to the closing bracket; later lines are joined with nothing between them,
// which is why "IS" and "BEGIN" run together further down.
TEST(SourceSignature, NameArgumentsAndResultButNotTheBody) {
    const QStringList F{u"CREATE OR REPLACE FUNCTION s.f(a integer)"_s, u" RETURNS integer"_s, u" LANGUAGE sql"_s,
                        u"AS $function$ SELECT a $function$"_s};
    const QString Sig = SourceSignature(F, u"FUNCTION"_s);
    EXPECT_EQ(Sig, u"S.F(AINTEGER)  RETURNS INTEGER LANGUAGE SQL"_s);
    struct TCase {
        int Line;
        QString Text;
        bool Same;
    };
    // Each case swaps one line of F: a new body or other spacing must keep the signature, while
    // another name, argument type or result type must change it.
    const TCase Cases[] = {
        {3, u"AS $function$ SELECT a + 1 $function$"_s, true},
        {0, u"CREATE   OR REPLACE  FUNCTION s.f( a  integer )"_s, true},
        {0, u"CREATE OR REPLACE FUNCTION s.g(a integer)"_s, false},
        {0, u"CREATE OR REPLACE FUNCTION s.f(a bigint)"_s, false},
        {1, u" RETURNS bigint"_s, false},
    };
    for (const TCase& C : Cases) {
        QStringList L = F;
        L[C.Line] = C.Text;
        EXPECT_EQ(SourceSignature(L, u"FUNCTION"_s) == Sig, C.Same) << C.Text.toStdString();
    }
    // "IS" ending a line after the header runs on into the body, up to a later form.
    EXPECT_EQ(SourceSignature({u"CREATE PROCEDURE p(a int)"_s, u"IS"_s, u"BEGIN"_s, u"  x := a AS y;"_s}, u"PROCEDURE"_s),
              u"P(AINT) ISBEGIN  X := A "_s);
    // Both parts are needed: here no AS or IS follows the header, and in the next call there is an
    // AS but no kind word. Either way the result is empty.
    EXPECT_EQ(SourceSignature({u"CREATE FUNCTION f()"_s}, u"FUNCTION"_s), QString());
    EXPECT_EQ(SourceSignature({u"SELECT 1"_s, u"AS x"_s}, u"FUNCTION"_s), QString());
}

TEST(SourceTemplate, NewFunctionHeaderThenRenamesOnlyTheHeader) {
    QStringList L = SourceTemplate(okFunction, u"\"src\""_s, QString(), 150000);
    // An empty name leaves "src".() with a gap after the dot, which the rename below relies on.
    EXPECT_EQ(L.value(0), u"CREATE FUNCTION \"src\".() /* (引数, 引数...) */"_s);
    EXPECT_EQ(L.value(1), u"RETURNS -- 戻り値のデータ型"_s);
    EXPECT_EQ(L.value(7), u"$$ LANGUAGE plpgsql;"_s);
    // The name entered later goes after the first ".".
    ASSERT_TRUE(RenameInSourceText(L, u"."_s, u".\"f\""_s, false));
    EXPECT_EQ(L.value(0), u"CREATE FUNCTION \"src\".\"f\"() /* (引数, 引数...) */"_s);
    const QStringList Before = L;
    ASSERT_TRUE(RenameInSourceText(L, u".\"f\""_s, u".\"g\""_s, false));
    EXPECT_EQ(L.value(0), u"CREATE FUNCTION \"src\".\"g\"() /* (引数, 引数...) */"_s);
    L[0] = Before[0];
    EXPECT_EQ(L, Before);
    // No line holds the old text: nothing changes.
    EXPECT_FALSE(RenameInSourceText(L, u"\"x\"."_s, u"\"y\"."_s, false));
    EXPECT_EQ(L, Before);
    for (int Kind : {okProcedure, okFunction, okPackage, okType})
        for (const QString& Line : SourceTemplate(Kind, u"s"_s, u"n"_s, 150000)) EXPECT_NE(Line.trimmed(), u";"_s);
    EXPECT_EQ(SourceTemplate(okProcedure, u"s"_s, u"n"_s, 100000),
              (QStringList{u"CREATE PROCEDURE s.n() /* (引数, 引数...) */"_s, u"IS"_s, u"BEGIN"_s, u"  NULL;"_s,
                           u"END ;"_s}));
    // A package renames its head and its body.
    QStringList P = SourceTemplate(okPackage, u"\"a\""_s, u"\"p\""_s, 150000);
    ASSERT_TRUE(RenameInSourceText(P, u"\"a\"."_s, u"\"b\"."_s, true));
    // With the last argument true the replacement goes on past the first match, so both the head
    // and the body line carry the new schema.
    EXPECT_EQ(P.filter(u"\"b\".\"p\""_s).size(), 2);
}

TEST(ScriptHeaderLine, OnlyTheSchemaOfTheHeader) {
    struct TCase {
        QString Line, Prefix, Want;
    };
    // The schema may itself hold a dot or a doubled quote, as in "a.""b", so the split must
    // respect quoting. A dot inside the object's own quoted name and the schema of an argument
    // type must survive, and a bare name stays as it is when the prefix is empty.
    const TCase Cases[] = {
        {u"CREATE OR REPLACE FUNCTION src.calc()"_s, QString(), u"CREATE OR REPLACE FUNCTION calc()"_s},
        {u"CREATE OR REPLACE FUNCTION src.calc()"_s, u"\"x\"."_s, u"CREATE OR REPLACE FUNCTION \"x\".calc()"_s},
        {u"CREATE OR REPLACE PROCEDURE \"a.\"\"b\".pr(a integer)"_s, QString(), u"CREATE OR REPLACE PROCEDURE pr(a integer)"_s},
        {u"CREATE OR REPLACE FUNCTION src.\"Odd \"\"Fn\"\". x\"(v src.\"p,q\")"_s, QString(),
         u"CREATE OR REPLACE FUNCTION \"Odd \"\"Fn\"\". x\"(v src.\"p,q\")"_s},
        {u"CREATE OR REPLACE FUNCTION calc()"_s, QString(), u"CREATE OR REPLACE FUNCTION calc()"_s},
    };
    for (const TCase& C : Cases) EXPECT_EQ(ScriptHeaderLine(C.Line, C.Prefix), C.Want) << C.Line.toStdString();
}

}  // namespace
