// Text, variant and file-name helpers without a server.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/kxsub_records.h"
#include "core/kxsub_text.h"

namespace {

// Positions here are 1-based as in Pascal strings, and 0 means not found. CopyRange takes the
// first and last position, both included, and clips them to the text; a reversed range gives an
// empty string.
TEST(TextTest, RangesAndSearches) {
    EXPECT_EQ(CopyRange(u"abcdef"_qs, 2, 4), u"bcd"_qs);
    EXPECT_EQ(CopyRange(u"abc"_qs, 3, 2), QString());
    EXPECT_EQ(CopyRange(u"abc"_qs, 0, 2), u"ab"_qs);
    EXPECT_EQ(CopyRange(u"abc"_qs, 2, 99), u"bc"_qs);
    EXPECT_EQ(CopyRange(u"abc"_qs, 5, 9), QString());

    // PosFrom looks behind the offset: in "12.3.4" offset 3 skips the dot at 3 and finds the one
    // at 5. A negative offset works like 0, and the emoji takes two positions, which puts the x at
    // 3.
    struct {
        const char16_t* sub;
        const char16_t* s;
        int offset;
        int expected;
    } cases[] = {
        {u".", u"12.3.4", 0, 3},      {u".", u"12.3.4", 3, 5}, {u".", u"12.3.4", 5, 0},
        {u".", u"12.3.4", -4, 3},     {u".", u"12.3.4", 9, 0}, {u"", u"abc", 0, 0},
        {u"x", u"\U0001F600x", 1, 3}, {u"3", u"12.3.4", 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PosFrom(QString::fromUtf16(c.sub), QString::fromUtf16(c.s), c.offset), c.expected)
            << QString::fromUtf16(c.s).toStdString() << " " << c.offset;

    // Byte positions in CP932: "あ" takes two bytes.
    EXPECT_EQ(AnsiPosFrom(u"b"_qs, u"あb"_qs, 1), 3);
    // Unlike in PosFrom, the start position itself is searched: the b at byte 4 is found from 4. A
    // start of 0 finds nothing, even for a text that begins with the pattern.
    EXPECT_EQ(AnsiPosFrom(u"b"_qs, u"あbb"_qs, 4), 4);
    EXPECT_EQ(AnsiPosFrom(u"b"_qs, u"ab"_qs, 3), 0);
    EXPECT_EQ(AnsiPosFrom(u"a"_qs, u"ab"_qs, 0), 0);

    // The half-width kana is a single byte in CP932, so just the middle character counts as
    // double-byte.
    const QString s = u"aあｱ"_qs;
    const bool dbcs[] = {false, true, false};
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(IsDBCSChar(s, i), dbcs[i - 1]) << i;
    EXPECT_FALSE(IsDBCSChar(s, 0));
    EXPECT_FALSE(IsDBCSChar(s, 4));
    EXPECT_FALSE(IsDBCSChar(u"한"_qs, 1));  // not in CP932

    EXPECT_TRUE(StrInArray(u"b"_qs, {u"a"_qs, u"b"_qs}));
    EXPECT_FALSE(StrInArray(u"B"_qs, {u"a"_qs, u"b"_qs}));
}

TEST(TextTest, TrimWidthAndHex) {
    EXPECT_EQ(TrimBlanks(u"\ta b\r\n"_qs), u"a b"_qs);
    // A control character is not a blank here and shields the blanks next to it.
    EXPECT_EQ(TrimBlanks(u"\x01 a \x01"_qs), u"\x01 a \x01"_qs);

    // Widths are in half-width columns: half-width kana and Latin letters take 1, full-width kana,
    // a tab and an emoji 2.
    EXPECT_EQ(GetDisplayWidth(u"ｱｲｳabc"_qs), 6);
    EXPECT_EQ(GetDisplayWidth(u"アイウ"_qs), 6);
    EXPECT_EQ(GetDisplayWidth(u"\t"_qs), 2);
    EXPECT_EQ(GetDisplayWidth(u"a\U0001F600"_qs), 3);

    // The bytes are UTF-16 with the low byte first, so U+0041 gives 4100. A size of -1 takes the
    // whole text; another size is a byte count that pads with zero bytes or cuts, even in the
    // middle of a character.
    EXPECT_EQ(StrToHexBytes(u"A"_qs, -1), u"4100"_qs);
    EXPECT_EQ(StrToHexBytes(u"A"_qs, 4), u"41000000"_qs);
    EXPECT_EQ(StrToHexBytes(u"AB"_qs, 1), u"41"_qs);
    EXPECT_EQ(StrToHexBytes(u"あ"_qs, -1), u"4230"_qs);
}

TEST(TextTest, WidthConversionBothWays) {
    // A voiced full-width kana becomes a letter and a separate mark in half width, so the two
    // texts differ in length (4 and 6) and the way back has to join the pairs.
    const QString full = u"ガパ\u3000ａ"_qs;
    const QString half = u"ｶﾞﾊﾟ a"_qs;
    EXPECT_EQ(ToHalfWidth(full), half);
    EXPECT_EQ(ToFullWidth(half), full);
    EXPECT_EQ(ToFullWidth(u"A~\\ ｡｢ｰﾞ¥"_qs), u"Ａ～＼\u3000。「ー゛￥"_qs);
    EXPECT_EQ(ToHalfWidth(u"Ａ～＼。「ー゛￥ヴ"_qs), u"A~\\｡｢ｰﾞ¥ｳﾞ"_qs);
    // Hiragana and kanji have no half-width form; a mark after a letter that takes none stays apart.
    EXPECT_EQ(ToHalfWidth(u"がな漢"_qs), u"がな漢"_qs);
    EXPECT_EQ(ToFullWidth(u"ｱﾞ"_qs), u"ア゛"_qs);

    // The whole text converts at once: a voiced mark right after the old 20000-character seam joins.
    QString longText(25000, u'a');
    // The letter sits at index 19999 and its mark at 20000. Joining them shortens the 25000
    // characters by one.
    longText.replace(19999, 2, u"ｶﾞ"_qs);
    const QString converted = ToFullWidth(longText);
    EXPECT_EQ(converted.size(), 24999);
    EXPECT_EQ(converted.mid(19999, 1), u"ガ"_qs);
    EXPECT_EQ(converted.right(1), u"ａ"_qs);
}

TEST(TextTest, FileNames) {
    EXPECT_EQ(SanitizeFileName(u"a/b:c*d"_qs), u"abcd"_qs);
    // The literal keeps the embedded NUL, which is removed like the other forbidden characters.
    EXPECT_EQ(SanitizeFileName(u"?<>\"|\\x\0y"_qs), u"xy"_qs);
    // Dots are kept inside a name, but a name of just two dots would mean the parent folder and
    // becomes empty.
    EXPECT_EQ(SanitizeFileName(u".."_qs), QString());
    EXPECT_EQ(SanitizeFileName(u"../etc"_qs), u"..etc"_qs);
    EXPECT_EQ(SanitizeFileName(u"public.emp"_qs), u"public.emp"_qs);

    // The extension is what follows the last dot of the file name, in any letter case; a dot in a
    // folder name does not count.
    EXPECT_TRUE(IsKnownFileExt(u"C:\\x\\Report.SQL"_qs));
    EXPECT_TRUE(IsKnownFileExt(u"/tmp/m.kxmcr"_qs));
    EXPECT_FALSE(IsKnownFileExt(u"a.sql.bak"_qs));
    EXPECT_FALSE(IsKnownFileExt(u"dir.sql/name"_qs));
    EXPECT_FALSE(IsKnownFileExt(u"noext"_qs));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Creates an empty file, closed when f goes out of scope. The ASSERT inside leaves just the
    // lambda, not the test.
    auto touch = [&](const QString& name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    const QString a = dir.filePath(u"a.sql"_qs);
    EXPECT_EQ(UniqueFileName(a), a);
    touch(u"a.sql"_qs);
    touch(u"a01.sql"_qs);
    EXPECT_EQ(UniqueFileName(a), dir.filePath(u"a02.sql"_qs));
    // Fills the numbers 02 to 100. Two digits are a minimum width, so the search goes on with a101
    // and does not stop at 99.
    for (int n = 2; n <= 100; ++n) touch(QStringLiteral("a%1.sql").arg(n, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(UniqueFileName(a), dir.filePath(u"a101.sql"_qs));
    // Without an extension the number goes at the end; a dot in a folder name is no extension.
    QDir(dir.path()).mkdir(u"d.x"_qs);
    touch(u"d.x/n"_qs);
    EXPECT_EQ(UniqueFileName(dir.filePath(u"d.x/n"_qs)), dir.filePath(u"d.x/n01"_qs));
}

TEST(TextTest, RemoveEmptyLinesFollowsTheOption) {
    // The option is global and outlives this test, so it is put back at the end; the EXPECT checks
    // in between do not return early.
    const bool saved = GlobalScriptOption.NullLine;
    const QStringList lines = {u""_qs, u"a"_qs, u" "_qs, u""_qs, u"b"_qs, u""_qs};
    QStringList work = lines;
    GlobalScriptOption.NullLine = false;
    RemoveEmptyLines(work);
    EXPECT_EQ(work, lines);
    GlobalScriptOption.NullLine = true;
    RemoveEmptyLines(work);
    // Just lines of length zero go; the line holding a blank stays.
    EXPECT_EQ(work, (QStringList{u"a"_qs, u" "_qs, u"b"_qs}));
    GlobalScriptOption.NullLine = saved;
}

// Null and unassigned are different values here: null gives the default, unassigned converts to
// zero. Text that cannot be read, or a number that does not fit an int, such as 2^40, gives the
// default too.
TEST(TextTest, VariantConversions) {
    const QVariant null;
    EXPECT_EQ(VarToIntDef(null, 7), 7);
    EXPECT_EQ(VarToIntDef(VarUnassigned(), 7), 0);
    EXPECT_EQ(VarToIntDef(u"12"_qs, 7), 12);
    EXPECT_EQ(VarToIntDef(u" -3 "_qs, 7), -3);
    EXPECT_EQ(VarToIntDef(u"x"_qs, 7), 7);
    EXPECT_EQ(VarToIntDef(u"TRUE"_qs, 7), 1);
    EXPECT_EQ(VarToIntDef(u"false"_qs, 7), 0);
    EXPECT_EQ(VarToIntDef(u"99999999999"_qs, 7), 7);
    EXPECT_EQ(VarToIntDef(2.5, 7), 2);
    EXPECT_EQ(VarToIntDef(qint64(1) << 40, 7), 7);
    EXPECT_EQ(VarToIntDef(true, 7), 1);

    EXPECT_DOUBLE_EQ(VarToFloatDef(null, 1.5), 1.5);
    EXPECT_DOUBLE_EQ(VarToFloatDef(VarUnassigned(), 1.5), 0);
    EXPECT_DOUBLE_EQ(VarToFloatDef(3, 1.5), 3);
    // The text is written with the default locale, as it is read with that locale's decimal sign.
    EXPECT_DOUBLE_EQ(VarToFloatDef(QLocale().toString(2.25), 1.5), 2.25);
    EXPECT_DOUBLE_EQ(VarToFloatDef(u"abc"_qs, 1.5), 1.5);

    const QDateTime def(QDate(2000, 1, 1), QTime(1, 2));
    EXPECT_EQ(VarToDateTimeDef(null, def), def);
    // Zero as a date is 1899-12-30, the day from which date numbers count. So 1.5 below is one day
    // and twelve hours later, noon on 1899-12-31.
    EXPECT_EQ(VarToDateTimeDef(VarUnassigned(), def), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(VarToDateTimeDef(u"no date"_qs, def), def);
    // Whole minutes, since a short format may leave out the seconds.
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8));
    EXPECT_EQ(VarToDateTimeDef(QLocale().toString(when, QLocale::ShortFormat), def), when);
    EXPECT_EQ(VarToDateTimeDef(1.5, def), QDateTime(QDate(1899, 12, 31), QTime(12, 0)));

    EXPECT_TRUE(VarIsNull(null));
    EXPECT_FALSE(VarIsNull(VarUnassigned()));
    EXPECT_EQ(VarIfThen(true, 1, u"x"_qs), QVariant(1));
    EXPECT_EQ(VarIfThen(false, 1, u"x"_qs), QVariant(u"x"_qs));
}

}  // namespace
