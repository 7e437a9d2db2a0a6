// Object kind codes in both directions, and the caption layouts with their shortening.

#include <gtest/gtest.h>

#include <set>

#include <QStringList>

#include "core/kxsub_kinds.h"

namespace {

// 255 is the answer for a name that has no code. Case is ignored but blanks are not, so " TABLE"
// gives 255 where "Table" gives 45.
TEST(ObjectKind, NamesConvertInAnyCaseButUntrimmed) {
    const struct {
        QString name;
        int kind;
    } cases[] = {
        {u"table"_qs, 45},
        {u"Table"_qs, 45},
        {u"TABLE"_qs, 45},
        {u" TABLE"_qs, 255},
        {u"TABLE "_qs, 255},
        {u"package body"_qs, 54},
        {u"Materialized View Log"_qs, 62},
        {u"USER"_qs, 2},
        {u"COLUMN"_qs, 154},
        {u"SCHEMA"_qs, 255},
        {u"POLICY"_qs, 255},
        {u"PACKAGEBODY"_qs, 255},
        {QString(), 255},
    };
    for (const auto& c : cases) EXPECT_EQ(GetObjectKind(c.name), c.kind) << c.name.toStdString();
}

TEST(ObjectKind, CodesReadBackTheirNamesExceptTheAsymmetricOnes) {
    // Codes 2 and 3 share the name USER, which converts back to 2 only. Code 4 reads as SCHEMA,
    // yet SCHEMA converts to 255. COLUMN goes the other way: it converts to 154, but 154 has no
    // name.
    EXPECT_EQ(GetObjectKindName(2), u"USER"_qs);
    EXPECT_EQ(GetObjectKindName(3), u"USER"_qs);
    EXPECT_EQ(GetObjectKindName(4), u"SCHEMA"_qs);
    EXPECT_EQ(GetObjectKindName(154), QString());
    EXPECT_EQ(GetObjectKindName(129), QString());

    // Every other named code converts back to itself; the unnamed ones are exactly these.
    const std::set<int> oneWay = {3, 4};
    std::set<int> named;
    // The range runs past the named codes at both ends, so negative and large codes are also shown
    // to give an empty name.
    for (int kind = -5; kind <= 400; ++kind) {
        const QString name = GetObjectKindName(kind);
        if (name.isEmpty()) continue;
        named.insert(kind);
        if (!oneWay.count(kind)) {
            EXPECT_EQ(GetObjectKind(name), kind) << name.toStdString();
        }
    }
    // The eight single codes and the run 45 to 70, which has 26, make 34 named codes. A newly
    // named code inside the scanned range fails here until it is added.
    std::set<int> expected = {2, 3, 4, 72, 73, 74, 127, 128};
    for (int k = 45; k <= 70; ++k) expected.insert(k);
    EXPECT_EQ(named, expected);
}

// The fields have different texts, so a layout that mixes up two of them gives a visibly wrong
// caption.
TRecParam Sample(const QString& param = QString()) {
    return SetRecParam(u"h"_qs, u"db"_qs, u"s"_qs, u"p"_qs, u"u"_qs, u"SECRETPW"_qs, u"f"_qs, param, u"t"_qs);
}

TEST(Caption, EachLayoutPlacesItsFields) {
    // Layout 5 adds the parameters in parentheses and drops the parentheses when there are none.
    // Numbers outside 0 to 7 give an empty caption.
    const struct {
        int layout;
        QString param;
        QString expected;
    } cases[] = {
        {0, {}, u"u @ db/h:p"_qs},
        {1, {}, u"u.f @ db/h:p"_qs},
        {2, {}, u"u @ db/h:p:s"_qs},
        {3, {}, u"s @ db/h:p"_qs},
        {4, {}, u"s.f @ db/h:p"_qs},
        {5, {}, u"s.f @ db/h:p"_qs},
        {5, u"integer, text"_qs, u"s.f(integer, text) @ db/h:p"_qs},
        {6, {}, u"s.t.f @ db/h:p"_qs},
        {7, {}, u"f @ db/h:p"_qs},
        {8, {}, QString()},
        {255, {}, QString()},
        {-1, {}, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetCaptionText(Sample(c.param), c.layout, false), c.expected) << "layout " << c.layout;
}

TEST(Caption, SetRecParamKeepsTheArgumentOrder) {
    // All nine arguments are strings, so the compiler can't notice two that are swapped. The
    // digits show where each one lands.
    const TRecParam p =
        SetRecParam(u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs, u"6"_qs, u"7"_qs, u"8"_qs, u"9"_qs);
    EXPECT_EQ(QStringList({p.strServer, p.strDB, p.strSchema, p.strPort, p.strUserNm, p.strPassword,
                           p.strObjNm, p.strParamNm, p.strTblNm}),
              QStringList({u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs, u"6"_qs, u"7"_qs, u"8"_qs, u"9"_qs}));
}

TEST(Caption, PasswordAppearsInNoLayout) {
    // The other fields hold "PW", so a caption containing "SECRET" can have taken it only from the
    // password. Layouts 8 and 9 lie past the last one in use.
    TRecParam p = SetRecParam(u"PW"_qs, u"PW"_qs, u"PW"_qs, u"PW"_qs, u"PW"_qs, u"SECRETPW"_qs, u"PW"_qs,
                              u"PW"_qs, u"PW"_qs);
    for (int layout = 0; layout <= 9; ++layout)
        for (bool shorten : {false, true})
            EXPECT_FALSE(GetCaptionText(p, layout, shorten).contains(u"SECRET")) << layout;
}

// Length is counted in UTF-16 units. "u @ d/s:54321" has 13, so its first 10, "u @ d/s:54", are
// kept and the ellipsis makes 11. With nine letters and an emoji, a cut at 10 would split the
// pair, so 9 are kept.
TEST(Caption, ShortensAboveTwelveCharacters) {
    const struct {
        TRecParam param;
        QString expected;
    } cases[] = {
        {SetRecParam(u"dbserver"_qs, u"db1"_qs, {}, u"5432"_qs, u"postgres"_qs, {}, {}, {}, {}),
         u"postgres @\u2026"_qs},
        // exactly 12 characters stay whole; 13 become 10 and the ellipsis
        {SetRecParam(u"s"_qs, u"d"_qs, {}, u"5432"_qs, u"u"_qs, {}, {}, {}, {}), u"u @ d/s:5432"_qs},
        {SetRecParam(u"s"_qs, u"d"_qs, {}, u"54321"_qs, u"u"_qs, {}, {}, {}, {}), u"u @ d/s:54\u2026"_qs},
        // a surrogate pair across the cut is kept out whole
        {SetRecParam(u"s"_qs, u"d"_qs, {}, u"1"_qs, u"abcdefghi\U0001F600"_qs, {}, {}, {}, {}),
         u"abcdefghi\u2026"_qs},
    };
    for (const auto& c : cases) {
        const QString shortened = GetCaptionText(c.param, 0, true);
        EXPECT_EQ(shortened, c.expected);
        EXPECT_LE(shortened.size(), 12);
        // Nine is the shortest kept beginning in the table, so this holds for each case and shows
        // that shortening changes the end of the caption only.
        EXPECT_EQ(GetCaptionText(c.param, 0, false).left(9), c.expected.left(9));
    }
    EXPECT_EQ(GetCaptionText(cases[0].param, 0, false), u"postgres @ db1/dbserver:5432"_qs);
}

}  // namespace
