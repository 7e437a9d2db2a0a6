/*
 * Checks the conversion between text and bytes in five encodings. EncodeText puts the encoding's
 * byte order mark, if it has one, before the content, and DecodeText takes it off again, so a
 * round trip returns the same text.
 */
#include <gtest/gtest.h>

#include "platform/encoding/encoding.h"

namespace {

const TEncoding* AllEncodings[] = {TEncoding::ANSI(), TEncoding::UTF7(), TEncoding::UTF8(),
                                   TEncoding::Unicode(), TEncoding::BigEndianUnicode()};

TEST(Encoding, JapaneseTextRoundTripsInEveryEncoding) {
    // The circled digit and the last kanji are vendor extensions that CP932 has and plain
    // Shift_JIS lacks.
    const QString text = QString::fromUtf16(u"名前 = 'テスト'\r\n①髙");
    for (const TEncoding* e : AllEncodings) {
        const QByteArray file = TEncoding::EncodeText(text, e);
        EXPECT_EQ(TEncoding::DecodeText(file, e), text) << e->EncodingName().toStdString();
    }
}

TEST(Encoding, PreamblesAndAnsiBytes) {
    EXPECT_TRUE(TEncoding::EncodeText(u"a"_qs, TEncoding::UTF8()).startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(TEncoding::EncodeText(u"a"_qs, TEncoding::Unicode()).startsWith("\xFF\xFE"));
    EXPECT_TRUE(TEncoding::EncodeText(u"a"_qs, TEncoding::BigEndianUnicode()).startsWith("\xFE\xFF"));
    // Two bytes for each character, and nothing in front, as ANSI has no mark.
    EXPECT_EQ(TEncoding::EncodeText(QString::fromUtf16(u"名前"), TEncoding::ANSI()), QByteArray("\x96\xBC\x91\x4F"));
    EXPECT_TRUE(TEncoding::UTF7()->GetPreamble().isEmpty());
}

TEST(Encoding, UnencodableCharactersBecomeQuestionMarks) {
    // The emoji is two UTF-16 units, yet it must become one "?" and not two.
    const QString text = QString::fromUtf16(u"a😀b");
    EXPECT_EQ(TEncoding::ANSI()->GetBytes(text), QByteArray("a?b"));
    for (const TEncoding* e : {TEncoding::UTF7(), TEncoding::UTF8(), TEncoding::Unicode(), TEncoding::BigEndianUnicode()})
        EXPECT_EQ(e->GetString(e->GetBytes(text)), text) << e->EncodingName().toStdString();
    // An undecodable CP932 byte is one "?", and the rest survives.
    EXPECT_EQ(TEncoding::ANSI()->GetString(QByteArray("x\xFFy")), u"x?y"_qs);
}

TEST(Encoding, AnotherUnicodeMarkWinsWhenReading) {
    // The encoding passed to DecodeText counts only when the data has no mark of its own; here FF
    // FE selects UTF-16 although ANSI is asked for.
    const QByteArray utf16 = TEncoding::EncodeText(QString::fromUtf16(u"表"), TEncoding::Unicode());
    EXPECT_EQ(TEncoding::DecodeText(utf16, TEncoding::ANSI()), QString::fromUtf16(u"表"));
    const QByteArray utf8 = TEncoding::EncodeText(QString::fromUtf16(u"表"), TEncoding::UTF8());
    EXPECT_EQ(TEncoding::DecodeText(utf8, TEncoding::BigEndianUnicode()), QString::fromUtf16(u"表"));
}

}  // namespace
