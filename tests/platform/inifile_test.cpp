/*
 * Writes small ini files into a temporary folder as raw bytes, loads them through TMemIniFile, and
 * checks both what the object reads and which bytes go back to disk. A typical path is Put,
 * constructor, reads and writes by section and key, UpdateFile, then Content or a second
 * TMemIniFile on the same path. Changes stay in the object until UpdateFile, so a test that wants
 * to see them on disk has to call it first. The fixture gives each test its own folder, so no file
 * passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/encoding/encoding.h"
#include "platform/inifile/fileerror.h"
#include "platform/inifile/inifile.h"

// Stands outside the unnamed namespace because gtest finds PrintTo by the argument's namespace,
// and QString lives in the global one.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so only a comparison
// with non-empty bytes proves that the file is there.
QByteArray Content(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it. A failure ends only this helper, and the calling test
// goes on. The bytes are on disk when it returns, since the QFile closes with the scope.
void Put(const QString& Path, const QByteArray& Bytes) {
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

class IniFileTest : public ::testing::Test {
protected:
    QString Path(const char* Name = "t.ini") const { return Temp.filePath(QString::fromUtf8(Name)); }
    QTemporaryDir Temp;
};

TEST_F(IniFileTest, AnyLineEndCaseIgnoredNamesAndFileOrder) {
    // Mixes all three line ends: CR LF, a lone CR after b=2, and LF. The blanks around "A = 1 "
    // belong to neither name nor value, so the key "a" reads as "1".
    Put(Path(), "; head\r\n[Zeta]\r\nb=2\rA = 1 \n[alpha]\n\n  x=y=z\n; note\n[ZETA]\nc=3\n");
    const TMemIniFile ini(Path(), TEncoding::UTF8());
    QStringList names;
    ini.ReadSections(names);
    EXPECT_EQ(names, (QStringList{u"Zeta"_qs, u"alpha"_qs}));  // a repeated section continues the first
    // The list still holds Zeta and alpha from the call before; the expected result shows that it
    // is replaced, not added to.
    ini.ReadSection(u"zeta"_qs, names);
    EXPECT_EQ(names, (QStringList{u"b"_qs, u"A"_qs, u"c"_qs}));
    EXPECT_EQ(ini.ReadString(u"ZETA"_qs, u"a"_qs, u"-"_qs), u"1"_qs);
    EXPECT_EQ(ini.ReadString(u"Alpha"_qs, u"X"_qs, u"-"_qs), u"y=z"_qs);  // split at the first "="
    EXPECT_EQ(ini.ReadString(u"alpha"_qs, u"; note"_qs, u"-"_qs), u"-"_qs);
    EXPECT_EQ(ini.ReadString(u"none"_qs, u"a"_qs, u"-"_qs), u"-"_qs);
    EXPECT_EQ(ini.ReadInteger(u"zeta"_qs, u"c"_qs, 0), 3);
    EXPECT_TRUE(ini.ValueExists(u"ALPHA"_qs, u"x"_qs));
    EXPECT_FALSE(ini.ValueExists(u"alpha"_qs, u"y"_qs));
}

TEST_F(IniFileTest, RewriteKeepsOtherSectionsCommentsAndOrder) {
    Put(Path(), "; head\n[COLWIDTH_V]\nid=40\nname=120\n[WHERE]\n00=a\n; mine\n");
    {
        TMemIniFile ini(Path(), TEncoding::UTF8());
        // The section is found without regard to case and 00 is replaced in place. The new key 01
        // goes behind the section's last key but before its closing comment, and the unknown
        // section NEW goes to the end.
        ini.WriteString(u"where"_qs, u"00"_qs, u"b"_qs);
        ini.WriteString(u"WHERE"_qs, u"01"_qs, u"c"_qs);
        ini.WriteInteger(u"NEW"_qs, u"n"_qs, 7);
        ini.UpdateFile();
    }
    EXPECT_EQ(Content(Path()),
              QByteArray("\xEF\xBB\xBF; head\r\n\r\n[COLWIDTH_V]\r\nid=40\r\nname=120\r\n\r\n"
                         "[WHERE]\r\n00=b\r\n01=c\r\n; mine\r\n\r\n[NEW]\r\nn=7\r\n"));
    TMemIniFile again(Path(), TEncoding::UTF8());
    again.DeleteKey(u"where"_qs, u"00"_qs);
    // Erasing takes the header and both keys along, while the comment above the first section
    // stays. Text shows this without UpdateFile and carries no byte order mark.
    again.EraseSection(u"colwidth_v"_qs);
    EXPECT_EQ(again.Text(), u"; head\r\n\r\n[WHERE]\r\n01=c\r\n; mine\r\n\r\n[NEW]\r\nn=7\r\n"_qs);
}

TEST_F(IniFileTest, ValuesComeBackExactlyAndNeverMakeANewKeyOrSection) {
    // Written raw, these would break the line format: a line feed would start a new key, "[OTHER]"
    // a new section, and blanks at the ends would be trimmed. The texts that already look like
    // escapes must not be decoded into something else.
    const QString values[] = {
        u"a = 1 -- the first\r\nAND b = 2\nAND c = 3"_qs,  // a WHERE condition over lines
        u"a = 1\r\n[OTHER]\nx=1"_qs,
        u"\\n is no line break, nor is \\\\n or \\u0041"_qs,
        u"C:\\new\\"_qs,
        u"  blanks and a tab at the ends\t"_qs,
        u"\r\n"_qs,
        u"\\"_qs,
        QString(),
    };
    TMemIniFile ini(Path(), TEncoding::UTF8());
    for (int i = 0; i < int(std::size(values)); ++i) ini.WriteString(u"WHERE"_qs, QString::number(i), values[i]);
    ini.WriteString(u"PLAIN"_qs, u"path"_qs, u"C:\\tmp"_qs);
    ini.UpdateFile();
    const TMemIniFile back(Path(), TEncoding::UTF8());
    QStringList names;
    back.ReadSections(names);
    EXPECT_EQ(names, (QStringList{u"WHERE"_qs, u"PLAIN"_qs}));
    back.ReadSection(u"WHERE"_qs, names);
    EXPECT_EQ(names.size(), int(std::size(values)));
    // The default "-" is not among the values, so a lost key cannot pass for the empty string at
    // the end of the list.
    for (int i = 0; i < int(std::size(values)); ++i)
        EXPECT_EQ(back.ReadString(u"WHERE"_qs, QString::number(i), u"-"_qs), values[i]) << i;
    EXPECT_EQ(back.ReadString(u"PLAIN"_qs, u"path"_qs, QString()), u"C:\\tmp"_qs);
}

TEST_F(IniFileTest, FilesWrittenBeforeReadAsTheyStandAndStayUnchanged) {
    // Backslashes in an older file are text, not escapes.
    const QByteArray old = "[WHERE]\r\n00=a ~ '\\n' AND p = 'C:\\new'\r\n";
    Put(Path(), old);
    TMemIniFile ini(Path(), TEncoding::ANSI());
    EXPECT_EQ(ini.ReadString(u"WHERE"_qs, u"00"_qs, QString()), u"a ~ '\\n' AND p = 'C:\\new'"_qs);
    ini.UpdateFile();
    EXPECT_EQ(Content(Path()), old) << "nothing to escape: written as before";
}

TEST_F(IniFileTest, EveryEncodingWithItsByteOrderMark) {
    const QString condition = u"名前 = 'テスト'"_qs;
    const struct {
        const TEncoding* Encoding;
        // The bytes the file must begin with. The UTF-16 entries give their length, since a
        // QByteArray built from a plain literal ends at the first zero byte.
        QByteArray Start;
    } cases[] = {
        {TEncoding::ANSI(), QByteArray("[W]\r\n00=\x96\xBC\x91\x4F")},
        {TEncoding::UTF7(), QByteArray()},
        {TEncoding::UTF8(), QByteArray("\xEF\xBB\xBF[W]")},
        {TEncoding::Unicode(), QByteArray("\xFF\xFE[\0", 4)},
        {TEncoding::BigEndianUnicode(), QByteArray("\xFE\xFF\0[", 4)},
    };
    // The order matters: the last case leaves a UTF-16 file with its mark on disk, and the final
    // check after the loop reads that one.
    for (const auto& c : cases) {
        const std::string name = c.Encoding->EncodingName().toStdString();
        TMemIniFile ini(Path(), c.Encoding);
        // Every round uses the same path, so the constructor loads the file of the round before;
        // Clear drops it.
        ini.Clear();
        ini.WriteString(u"W"_qs, u"00"_qs, condition);
        ini.UpdateFile();
        const QByteArray content = Content(Path());
        EXPECT_TRUE(content.startsWith(c.Start)) << name << " " << content.toHex().toStdString();
        // Every content starts with an empty array, so for UTF-7 the check above proves nothing
        // and the missing mark is tested by itself.
        if (c.Start.isEmpty()) {
            EXPECT_FALSE(content.startsWith("+/v")) << "no UTF-7 mark";
        }
        EXPECT_EQ(TMemIniFile(Path(), c.Encoding).ReadString(u"w"_qs, u"00"_qs, QString()), condition)
            << name;
    }
    // The file's own mark wins over the encoding the reader was given.
    EXPECT_EQ(TMemIniFile(Path(), TEncoding::ANSI()).ReadString(u"W"_qs, u"00"_qs, QString()), condition);
}

TEST_F(IniFileTest, MissingFileIsEmptyAndUnusableFilesRaiseWithNameAndReason) {
    const TMemIniFile missing(Path("none.ini"), TEncoding::UTF8());
    EXPECT_EQ(missing.Text(), QString());
    EXPECT_FALSE(QFile::exists(Path("none.ini")));

    // A folder at the path exists but cannot be read as a file, so it raises, whereas a path with
    // nothing there counts as an empty file.
    ASSERT_TRUE(QDir().mkdir(Path("dir.ini")));
    try {
        TMemIniFile ini(Path("dir.ini"), TEncoding::UTF8());
        FAIL() << "read a folder";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Operation(), EFileError::foRead);
        EXPECT_EQ(e.FileName(), Path("dir.ini"));
        EXPECT_FALSE(e.Reason().isEmpty());
        EXPECT_TRUE(e.Message().contains(Path("dir.ini")));
    }

    Put(Path(), "[A]\nx=1\n");
    const QByteArray before = Content(Path());
    TMemIniFile ini(Path(), TEncoding::UTF8());
    ini.WriteString(u"A"_qs, u"x"_qs, u"2"_qs);
    // The constructor accepts a path whose folder is missing; only UpdateFile raises.
    TMemIniFile elsewhere(Path("no/such/folder/t.ini"), TEncoding::UTF8());
    elsewhere.WriteString(u"A"_qs, u"x"_qs, u"2"_qs);
    try {
        elsewhere.UpdateFile();
        FAIL() << "wrote into a missing folder";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Operation(), EFileError::foWrite);
        EXPECT_EQ(e.FileName(), Path("no/such/folder/t.ini"));
        EXPECT_FALSE(e.Reason().isEmpty());
    }
    // The change made through ini was never sent with UpdateFile, so the file must still hold x=1.
    EXPECT_EQ(Content(Path()), before);
}

}  // namespace
