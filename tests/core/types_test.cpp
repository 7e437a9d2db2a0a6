// Type, size and privilege texts, list lookups and number display: pure text, no server.

#include <gtest/gtest.h>

#include <QComboBox>

#include "core/kxsub_catalog_types.h"
#include "core/kxsub_options.h"

namespace {

// The tests switch the global UseLowerName; TearDown puts it back even when a check fails.
class TypeTextTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = GlobalOption.UseLowerName; }
    void TearDown() override { GlobalOption.UseLowerName = m_saved; }

private:
    bool m_saved = false;
};

// The modifier is coded differently for each type. Character types store the length plus 4, so 14
// means 10, while bit types store it as it is. Numeric stores precision * 65536 + scale + 4:
// 655366 - 4 is 10 * 65536 + 2. The scale is a signed 11-bit number, so the remainder 2046 in
// 329730 means -2. An array's brackets go behind the modifier.
TEST_F(TypeTextTest, FormatTypeName) {
    const struct {
        QString name;
        // For interval the upper 16 bits are a mask of fields and the lower 16 the precision.
        // 0x1C080003 has the bits for day, hour, minute and second and precision 3. A mask of
        // 0x7FFF means all fields and adds no words; a lower half of 0xFFFF means no precision. A
        // precision above 6, or one on a mask without seconds, gives the bare name.
        int typmod;
        QString expected;
    } cases[] = {
        {u"character varying"_qs, 14, u"character varying(10)"_qs},
        {u"character varying[]"_qs, 14, u"character varying(10)[]"_qs},
        {u"bpchar"_qs, 9, u"bpchar(5)"_qs},
        {u"bit"_qs, 5, u"bit(5)"_qs},
        {u"bit varying"_qs, 7, u"bit varying(7)"_qs},
        {u"numeric"_qs, 655366, u"numeric(10,2)"_qs},
        {u"numeric[]"_qs, 655364, u"numeric(10,0)[]"_qs},
        {u"numeric"_qs, 329730, u"numeric(5,-2)"_qs},  // negative scale
        {u"numeric"_qs, (1000 << 16) + 1000 + 4, u"numeric(1000,1000)"_qs},
        {u"interval"_qs, 0x1C080003, u"interval DAY TO SECOND (3)"_qs},
        {u"interval"_qs, 0x10000000, u"interval SECOND (0)"_qs},
        {u"interval"_qs, 0x18000006, u"interval MINUTE TO SECOND (6)"_qs},
        {u"interval"_qs, 0x7FFF0002, u"interval (2)"_qs},
        {u"interval"_qs, 0x6FFFF, u"interval YEAR TO MONTH"_qs},
        {u"interval"_qs, 0x1C08FFFF, u"interval DAY TO SECOND"_qs},
        {u"interval[]"_qs, 0x408FFFF, u"interval DAY TO HOUR[]"_qs},
        {u"interval"_qs, 0x10000007, u"interval"_qs},  // no such precision
        {u"interval"_qs, 0x00080003, u"interval"_qs},  // DAY takes no precision
        {u"timestamp without time zone"_qs, 3, u"timestamp(3) without time zone"_qs},
        {u"timestamp with time zone[]"_qs, 0, u"timestamp(0) with time zone[]"_qs},
        {u"time with time zone"_qs, 6, u"time(6) with time zone"_qs},
        // typmod -1: unqualified names stay as they came, qualified ones are requoted part by part
        {u"integer"_qs, -1, u"integer"_qs},
        {u"character varying[]"_qs, -1, u"character varying[]"_qs},
        {u"\"MyType\""_qs, -1, u"\"MyType\""_qs},
        {u"\"x);drop table t;--\""_qs, -1, u"\"x);drop table t;--\""_qs},
        {u"\"a.b\""_qs, -1, u"\"a.b\""_qs},
    };
    // The expected texts are the same for both settings, which shows that the option has no say in
    // type names.
    for (bool option : {true, false}) {
        GlobalOption.UseLowerName = option;
        for (const auto& c : cases)
            EXPECT_EQ(FormatTypeName(c.name, c.typmod), c.expected)
                << c.name.toStdString() << " " << c.typmod;
    }
}

// The parts of a qualified type name are catalog names: each is quoted whatever the option, and
// a part whose name holds quotes keeps them.
TEST_F(TypeTextTest, QualifiedNamesAreRequotedPartByPart) {
    // A dot inside quotes does not separate parts: the name "a.b" followed by a second part is
    // split once, after its closing quote. Doubled quotes stand for one quote in the name and are
    // doubled again on output, and the array brackets stay outside the quotes.
    const struct {
        QString name;
        bool option;
        QString expected;
    } cases[] = {
        {u"s.\"My Type\"[]"_qs, true, u"\"s\".\"My Type\"[]"_qs},
        {u"s.\"My Type\"[]"_qs, false, u"\"s\".\"My Type\"[]"_qs},
        {u"public.Emp"_qs, false, u"\"public\".\"Emp\""_qs},
        {u"public.Emp"_qs, true, u"\"public\".\"Emp\""_qs},
        {u"\"a.b\".\"c\"\"d\""_qs, false, u"\"a.b\".\"c\"\"d\""_qs},
        {u"x.\"y);drop table t;--\""_qs, false, u"\"x\".\"y);drop table t;--\""_qs},
        {u"other.\"\"\"t1\"\"\""_qs, true, u"\"other\".\"\"\"t1\"\"\""_qs},
        {u"other.\"\"\"t1\"\"\"[]"_qs, false, u"\"other\".\"\"\"t1\"\"\"[]"_qs},
    };
    for (const auto& c : cases) {
        // Set anew for each row, because the rows mix both settings.
        GlobalOption.UseLowerName = c.option;
        EXPECT_EQ(FormatTypeName(c.name, -1), c.expected) << c.name.toStdString() << " " << c.option;
    }
}

// Gives the bare size for display. A scale of 0 is left out, so 655364 reads "10" here where
// FormatTypeName writes numeric(10,0). A modifier of 4 leaves precision 0 for numeric and gives
// nothing, whereas precision 0 of an interval is a real value and gives "0".
TEST(TypeText, TypmodToSizeText) {
    const struct {
        QString name;
        int typmod;
        QString expected;
    } cases[] = {
        {u"numeric"_qs, 655364, u"10"_qs},
        {u"numeric"_qs, 655366, u"10,2"_qs},
        {u"numeric[]"_qs, 329730, u"5,-2"_qs},
        {u"numeric"_qs, 4, QString()},
        {u"character varying"_qs, 14, u"10"_qs},
        {u"interval"_qs, 0x1C080003, u"3"_qs},
        {u"interval[]"_qs, 0x7FFF0000, u"0"_qs},
        {u"interval"_qs, 0x6FFFF, QString()},
        {u"bit varying"_qs, 7, u"7"_qs},
        {u"varbit"_qs, 7, u"7"_qs},
        {u"timestamp with time zone[]"_qs, 3, u"3"_qs},
        {u"integer"_qs, -1, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypmodToSizeText(c.name, c.typmod), c.expected) << c.name.toStdString() << " " << c.typmod;
}

// Reads the same field mask as FormatTypeName but ignores the lower 16 bits: 0x1C080003 yields the
// fields without the (3). A full mask or -1 leaves the name unchanged.
TEST(TypeText, AppendIntervalFieldsHasNoPrecision) {
    EXPECT_EQ(AppendIntervalFields(u"interval"_qs, 0x1C080003), u"interval DAY TO SECOND"_qs);
    EXPECT_EQ(AppendIntervalFields(u"interval[]"_qs, 0x10000002), u"interval SECOND[]"_qs);
    EXPECT_EQ(AppendIntervalFields(u"interval"_qs, 0x7FFF0002), u"interval"_qs);
    EXPECT_EQ(AppendIntervalFields(u"interval"_qs, 0x4FFFF), u"interval YEAR"_qs);
    EXPECT_EQ(AppendIntervalFields(u"interval"_qs, -1), u"interval"_qs);
}

// The type name chooses which value is used: character types take the length, numeric the
// precision and scale, bit types either the precision or the length. Other types give an empty
// text even when values are present, as integer does with 4, 32 and 0.
TEST(TypeText, FormatColumnSizeFromColumnRowValues) {
    const QVariant null;
    const struct {
        QString name;
        QVariant length, precision, scale;
        QString expected;
    } cases[] = {
        {u"character varying"_qs, 10, null, null, u"10"_qs},
        {u"bpchar"_qs, 5, null, null, u"5"_qs},
        {u"varchar[]"_qs, null, null, null, QString()},
        {u"numeric"_qs, 99, 10, 2, u"10,2"_qs},  // the precision, not the length
        {u"numeric"_qs, null, 10, null, u"10"_qs},
        {u"numeric"_qs, null, null, 2, QString()},
        {u"bit varying"_qs, null, 7, null, u"7"_qs},
        {u"varbit"_qs, 7, null, null, u"7"_qs},  // information_schema keeps bit lengths there
        {u"interval DAY TO SECOND[]"_qs, null, 3, null, u"3"_qs},
        {u"interval"_qs, 5, null, null, QString()},
        {u"Numeric"_qs, null, 10, 2, QString()},  // names compare exactly
        {u"integer"_qs, 4, 32, 0, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatColumnSize(c.name, c.length, c.precision, c.scale), c.expected)
            << c.name.toStdString();
}

// An item reads grantee=privileges/grantor. The equals sign and the slash are searched outside
// quotes, so the grantee "a=b" stays whole, and quoted names come back without their quotes. An
// empty grantee means public. The grantor handed in need not match the one in the item: with
// postgres passed, "joe=r*w/bob" still splits into joe and r*w.
TEST(TypeText, SplitAclItem) {
    const struct {
        QString item, grantor, grantee, privileges;
    } cases[] = {
        {u"joe=arwd/postgres"_qs, u"postgres"_qs, u"joe"_qs, u"arwd"_qs},
        {u"=r/postgres"_qs, u"postgres"_qs, u"public"_qs, u"r"_qs},
        {u"\"Joe X\"=r/\"Ad Min\""_qs, u"Ad Min"_qs, u"Joe X"_qs, u"r"_qs},
        {u"\"a=b\"=a*r/postgres"_qs, u"postgres"_qs, u"a=b"_qs, u"a*r"_qs},
        {u"\"a\"\"/b\"=U/\"o\"\"w\""_qs, u"o\"w"_qs, u"a\"/b"_qs, u"U"_qs},
        {u"joe=r*w/bob"_qs, u"postgres"_qs, u"joe"_qs, u"r*w"_qs},  // granted by someone else
        {u"joe=arwdDxt"_qs, u"postgres"_qs, u"joe"_qs, u"arwdDxt"_qs},
    };
    for (const auto& c : cases) {
        // Filled beforehand, so an output that the call leaves untouched fails the comparison.
        QString grantee = u"x"_qs, privileges = u"x"_qs;
        SplitAclItem(c.item, c.grantor, grantee, privileges);
        EXPECT_EQ(grantee, c.grantee) << c.item.toStdString();
        EXPECT_EQ(privileges, c.privileges) << c.item.toStdString();
    }
}

// Letter case counts and the whole text must match; among equal entries the first is returned.
TEST(TypeText, IndexOfTextAndComboItems) {
    EXPECT_EQ(IndexOfText({u"ABC"_qs, u"abc"_qs}, u"abc"_qs), 1);
    EXPECT_EQ(IndexOfText({u"ABC"_qs, u"abc"_qs, u"abc"_qs}, u"abc"_qs), 1);
    EXPECT_EQ(IndexOfText({u"ABC"_qs}, u"ab"_qs), -1);

    QComboBox combo;
    combo.addItems({u"ABC"_qs, u"abc"_qs, u"x"_qs});
    EXPECT_EQ(IndexOfComboItem(&combo, u"abc"_qs), 1);
    SelectComboItem(&combo, u"x"_qs);
    EXPECT_EQ(combo.currentIndex(), 2);
    SelectComboItem(&combo, u"X"_qs);
    // Selecting a text that is not in the list clears the previous selection instead of keeping
    // it.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(IndexOfComboItem(nullptr, u"x"_qs), -1);
}

// Digits are grouped as text, so a 30-digit value does not lose any by passing through a double.
// Zeros at the end of the fraction and at the front are dropped: "-1234.50" gives "-1,234.5" and
// "007" gives "7". A zero result loses its sign, and text that is not a plain decimal, such as
// "NaN" or "1e5", comes back unchanged.
TEST(TypeText, FormatBcdDisplayKeepsEveryDigit) {
    // The locale is passed in, so the expected separators do not depend on the machine's settings.
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const struct {
        QString value, expected;
    } cases[] = {
        {u"1234567"_qs, u"1,234,567"_qs},
        {u"1234.5"_qs, u"1,234.5"_qs},
        {u"-1234.50"_qs, u"-1,234.5"_qs},
        {u"123456789012345678901234567890"_qs, u"123,456,789,012,345,678,901,234,567,890"_qs},
        {u"0.000000000000000000000000000001"_qs, u"0.000000000000000000000000000001"_qs},
        {u"100.000"_qs, u"100"_qs},
        {u"999."_qs, u"999"_qs},
        {u".5"_qs, u"0.5"_qs},
        {u"-0.00"_qs, u"0"_qs},
        {u"007"_qs, u"7"_qs},
        {u"123"_qs, u"123"_qs},
        {u"NaN"_qs, u"NaN"_qs},
        {u"1e5"_qs, u"1e5"_qs},
        {QString(), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatBcdDisplay(c.value, en), c.expected) << c.value.toStdString();

    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FormatBcdDisplay(u"-1234567.25"_qs, de), u"-1.234.567,25"_qs);
    // The smallest qint64 is written as a subtraction because its positive counterpart does not
    // fit the type; a formatter that simply negated the value would overflow.
    EXPECT_EQ(FormatBcdDisplay(qint64(-9223372036854775807LL - 1), en), u"-9,223,372,036,854,775,808"_qs);
    EXPECT_EQ(FormatBcdDisplay(1234, en), u"1,234"_qs);
    EXPECT_EQ(FormatBcdDisplay(1234.5, en), u"1,234.5"_qs);
    EXPECT_EQ(FormatBcdDisplay(0.1, en), u"0.1"_qs);
    // A double this large is written out in digits, not with an exponent, although it lies beyond
    // the range of qint64.
    EXPECT_EQ(FormatBcdDisplay(1e20, en), u"100,000,000,000,000,000,000"_qs);
}

// A lookup ignores array brackets at the end of the name but respects letter case, so "Integer" is
// not found.
TEST(TypeText, TypeTables) {
    EXPECT_TRUE(TypeInTable(NumberTypes, u"double precision[]"));
    EXPECT_FALSE(TypeInTable(NumberTypes, u"Integer"));
    EXPECT_TRUE(TypeInTable(ModifierTypes, u"interval MINUTE TO SECOND[]"));
    EXPECT_FALSE(TypeInTable(ModifierTypes, u"integer"));
    EXPECT_TRUE(TypeInTable(DecimalTypes, u"numeric[]"));
    // No name twice in a table.
    for (std::span<const QStringView> table :
         {std::span<const QStringView>(NumberTypes), std::span<const QStringView>(ModifierTypes),
          std::span<const QStringView>(DecimalTypes)}) {
        QStringList names;
        for (QStringView n : table) names.append(n.toString());
        // Removes exact repeats; if the table held one, the list would come out shorter than the
        // table.
        names.removeDuplicates();
        EXPECT_EQ(names.size(), qsizetype(table.size()));
    }
}

}  // namespace
