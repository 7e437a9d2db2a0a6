// The SQL editor's file reading: a file with a NUL character or with bytes that its encoding
// cannot read is refused with the line named, and the editor keeps what it held; valid text in
// every encoding still loads whole.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "controls/kxmemo.h"
#include "platform/encoding/encoding.h"
#include "platform/inifile/fileerror.h"
#include "testenv.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Seven lines, 91 bytes, a NUL in the third.
constexpr char SevenLines[] =
    "select id,\n"
    "  name\n"
    "  from t -- \0 here\n"
    " where id > 1\n"
    " and name <> 'x'\n"
    " order by 2\n"
    " limit 10;\n";
// The length is given because the text has a NUL inside, where a plain C string would end. The - 1
// drops the closing NUL of the literal.
const QByteArray SevenLinesWithNul(SevenLines, sizeof SevenLines - 1);

// Copies the units as they lie in memory, so the bytes are little-endian only on a little-endian
// machine. Two bytes per unit; a surrogate pair gives four.
QByteArray Utf16LE(const QString& S) {
    return QByteArray(reinterpret_cast<const char*>(S.utf16()), S.size() * 2);
}

class MemoFile : public ::testing::Test {
protected:
    // Each call writes the same f.sql in this test's own directory, which is removed with the
    // fixture, and returns its path.
    QString Write(const QByteArray& Bytes) { return kxtest::WriteTestFile(Dir.path(), u"f.sql"_s, Bytes); }
    QTemporaryDir Dir;
    TkxMemo Memo{nullptr, nullptr};
};

TEST_F(MemoFile, NulOrInvalidBytesRefuseTheFileAndLeaveTheEditorAsItWas) {
    // Makes sure that the NUL did not cut the data short, or the cases below would test less than
    // they seem to.
    ASSERT_EQ(SevenLinesWithNul.size(), 91);
    ASSERT_EQ(SevenLinesWithNul.count('\n'), 7);
    struct Case {
        const char* Name;
        QByteArray Bytes;
        const TEncoding* Encoding;
        QString Said;  // what the message says besides the file's name
    };
    // Six bytes, three for each character. Its first five leave 本 without its last byte.
    const QByteArray Nihon = u"日本"_s.toUtf8();
    // The line named is one more than the line ends before the fault, and a bare CR counts as one.
    // A mark still decides the encoding: the message names UTF-16LE where ANSI was asked for.
    // Literals with a NUL inside carry their length. The UTF-8 mark stands in a literal of its own
    // because a following "a" would be read as part of the hex escape.
    const Case Cases[] = {
        {"nul in line 3", SevenLinesWithNul, TEncoding::UTF8(), u"3行目にNUL文字"_s},
        {"nul after a byte-order mark, CR line ends",
         QByteArray("\xEF\xBB\xBF"
                    "a\rb\r\0c",
                    9),
         TEncoding::ANSI(), u"3行目にNUL文字"_s},
        {"nul in UTF-16", "\xFF\xFE" + Utf16LE(u"a\r\nb"_s + QChar(0) + u"c"_s), TEncoding::UTF8(),
         u"2行目にNUL文字"_s},
        {"invalid UTF-8 in line 5", "1\n2\n3\n4\nselect '\xFF';\n6\n", TEncoding::UTF8(),
         u"5行目に、文字コード UTF-8 では読めないバイト (0xFF)"_s},
        {"UTF-8 cut short at the end", "a\r\n" + Nihon.left(5), TEncoding::UTF8(), u"2行目"_s},
        {"a CP932 byte that is no character", "a\r\nb\r\nc\r\n'\x80'", TEncoding::ANSI(),
         u"4行目に、文字コード CP932 では読めないバイト (0x80)"_s},
        {"CP932 cut short at the end", "select '\x93\xfa\x96", TEncoding::ANSI(), u"1行目"_s},
        {"a lone surrogate in UTF-16",
         "\xFF\xFE" + Utf16LE(u"a\nb"_s) + QByteArray("\x00\xD8", 2) + Utf16LE(u"c"_s), TEncoding::ANSI(),
         u"2行目に、文字コード UTF-16LE"_s},
        {"an odd byte at the end of UTF-16", "\xFE\xFF" + QByteArray("\x00\x61\x00", 3), TEncoding::ANSI(),
         u"1行目"_s},
        {"invalid UTF-7", "a\n+ZeVnLA-\n+\xFF", TEncoding::UTF7(), u"3行目"_s},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Memo.Lines.SetText(u"before\r\nthe open"_s);
        // A successful load clears this flag, so finding it still set shows that the refused load
        // changed neither text nor state.
        Memo.SetModified(true);
        const QString Path = Write(C.Bytes);
        try {
            Memo.Lines.LoadFromFile(Path, C.Encoding);
            // Reached only when no exception came; the checks after the handler run all the same.
            ADD_FAILURE() << "the file was read";
        } catch (const EFileError& E) {
            EXPECT_TRUE(E.Message().contains(u"f.sql"_s)) << E.Message().toStdString();
            EXPECT_TRUE(E.Message().contains(C.Said)) << E.Message().toStdString();
        }
        EXPECT_EQ(Memo.Lines.Text(), u"before\r\nthe open"_s);
        EXPECT_TRUE(Memo.Modified());
        // The reading function refuses the same bytes when called without an editor.
        EXPECT_THROW(ReadEditorFile(Path, C.Encoding), EFileError);
    }
}

TEST_F(MemoFile, ValidTextOfEveryEncodingLoadsWhole) {
    struct Case {
        const char* Name;
        QByteArray Bytes;
        const TEncoding* Encoding;
        QString Text;
    };
    // Both ED 40 and FA 5C read as 纊, so comparing re-encoded bytes would wrongly refuse such a
    // file. The zero bytes in the UTF-16BE case are halves of units, not NUL characters. U+FEFF is
    // a mark only at the very start; further on it stays in the text. The empty file comes last
    // and must clear the text loaded before it.
    const Case Cases[] = {
        // NEC and IBM extensions, half-width kana: valid CP932 that maps back to other bytes.
        {"CP932 extensions", "\x87\x40\r\n\xED\x40\xFA\x5C\n\xB1", TEncoding::ANSI(), u"①\r\n纊纊\r\nｱ"_s},
        {"UTF-8 outside the BMP and a mark inside", u"𠮷\n\uFEFFx"_s.toUtf8(), TEncoding::UTF8(),
         u"𠮷\r\n\uFEFFx"_s},
        {"UTF-16BE by its mark", "\xFE\xFF" + QByteArray("\x65\xE5\x00\x0A\x00\x61", 6), TEncoding::ANSI(),
         u"日\r\na"_s},
        {"UTF-7", "+ZeVnLA-\r\nx", TEncoding::UTF7(), u"日本\r\nx"_s},
        {"empty", QByteArray(), TEncoding::UTF8(), QString()},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Memo.Lines.LoadFromFile(Write(C.Bytes), C.Encoding);
        EXPECT_EQ(Memo.Lines.Text(), C.Text);
        EXPECT_FALSE(Memo.Modified());
    }

    // Without its NUL, the seven-line file comes back whole, byte for byte but the line ends.
    QByteArray Clean = SevenLinesWithNul;
    // A blank takes the place of the NUL, so the length stays 91.
    Clean[Clean.indexOf('\0')] = ' ';
    const QString Path = Write(Clean);
    Memo.Lines.LoadFromFile(Path, TEncoding::UTF8());
    // Seven line ends make eight rows, the last one empty.
    EXPECT_EQ(Memo.Lines.Count(), 8);
    // The last argument leaves out the byte-order mark, so the file can be compared from its first
    // byte.
    Memo.Lines.SaveToFile(Path, TEncoding::UTF8(), false);
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    // replace() changes its object, so it works on a copy. Clean has bare LFs only, so no CR is
    // doubled.
    EXPECT_EQ(F.readAll(), QByteArray(Clean).replace("\n", "\r\n"));
}

}  // namespace
