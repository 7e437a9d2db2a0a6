// The workspace store and the WHERE history files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <memory>

#include "core/kxreg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_workspace.h"
#include "platform/inifile/fileerror.h"
#include "platform/inifile/inifile.h"
#include "platform/registry/regstore.h"

// Writes the workspace list and the WHERE history to temporary folders and compares what comes
// back. The workspace cases fill GlobalWorkSpaces, save it through a TRegStore and load it again;
// the history cases point GlobalOption.TempDir at a temporary folder and go through
// SaveWhereHistory and LoadWhereHistory. TkxRegistry and TMemIniFile reach the same data directly,
// to prepare it or to look at what was stored. GlobalWorkSpaces and GlobalOption belong to the
// whole process, so the fixtures clear or restore them after a test.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

const QString W = u"\\Software\\Maravel\\KXP24\\WORKSPACE"_qs;

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray Content(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fields carry N, so a value that lands in the wrong entry shows up: N = 2 gives "title 2",
// oid 1002 and "t2". oid and TableName are filled whatever the kind, which lets a test see when
// the save drops them.
TkxWorkSpace Entry(int Kind, int N) {
    TkxWorkSpace e;
    e.ObjectType = Kind;
    e.Title = u"title %1"_qs.arg(N);
    e.Schema = u"s%1"_qs.arg(N);
    e.ObjectName = u"名前%1"_qs.arg(N);
    e.Connect = u"user@db%1"_qs.arg(N);
    e.oid = 1000 + N;
    e.TableName = u"t%1"_qs.arg(N);
    return e;
}

class WorkSpaceTest : public ::testing::Test {
protected:
    void TearDown() override { GlobalWorkSpaces.clear(); }

    // A new store on the same folder, so the next load depends on what reached the disk and not on
    // the old object.
    void Restart() { Store = std::make_unique<TRegStore>(Temp.path()); }
    // Value names or subkey names of Key, sorted as text, so the order in the store does not
    // matter to a comparison. A key that does not open gives an empty list.
    QStringList Names(const QString& Key, bool Values) {
        TkxRegistry reg(Store.get());
        QStringList names;
        if (reg.OpenKey(Key, false)) Values ? reg.GetValueNames(names) : reg.GetKeyNames(names);
        names.sort();
        return names;
    }

    // Must stay above Store: members are built in declaration order and Store takes its path from
    // here, and in the reverse destruction the store goes before its folder.
    QTemporaryDir Temp;
    std::unique_ptr<TRegStore> Store = std::make_unique<TRegStore>(Temp.path());
};

// Twelve entries are needed to tell the two orders apart: sorted as text the subkeys run 0, 1, 10,
// 11, 2, which would put "title 10" at position 2.
TEST_F(WorkSpaceTest, TwelveEntriesReloadInNumericOrder) {
    for (int i = 0; i < 12; ++i) GlobalWorkSpaces << Entry(45, i);
    SaveWorkSpace(Store.get());
    const QList<TkxWorkSpace> saved = GlobalWorkSpaces;
    GlobalWorkSpaces.clear();
    Restart();
    LoadWorkSpace(Store.get());
    ASSERT_EQ(GlobalWorkSpaces.size(), 12);
    EXPECT_EQ(GlobalWorkSpaces.at(2).Title, u"title 2"_qs) << "entry 2 comes from subkey \"2\", not \"10\"";
    EXPECT_EQ(GlobalWorkSpaces.at(11).Title, u"title 11"_qs);
    // Entry filled oid and TableName too, but kind 45 stores neither, so five value names remain.
    EXPECT_EQ(Names(W + u"\\10"_qs, true),
              (QStringList{u"Connect"_qs, u"ObjectName"_qs, u"ObjectType"_qs, u"Schema"_qs, u"Title"_qs}));

    // Saving a shorter list has to delete subkeys 3 to 11, or the next load would bring the old
    // entries back.
    GlobalWorkSpaces = {Entry(45, 0), Entry(45, 1), Entry(45, 2)};
    SaveWorkSpace(Store.get());
    EXPECT_EQ(Names(W, false), (QStringList{u"0"_qs, u"1"_qs, u"2"_qs}));
}

TEST_F(WorkSpaceTest, OidAndTableNameOnlyForTheirKinds) {
    // Kinds 51, 52 and 128 keep an oid, 57, 66 and 127 a table name, 45 and 47 neither. The kind
    // also serves as N, so the entry of kind 52 starts with oid 1052 and "t52".
    const struct {
        int Kind;
        bool Oid;
        bool Table;
    } cases[] = {{45, false, false}, {51, true, false}, {52, true, false},  {128, true, false},
                 {57, false, true},  {66, false, true}, {127, false, true}, {47, false, false}};
    for (const auto& c : cases) GlobalWorkSpaces << Entry(c.Kind, c.Kind);
    SaveWorkSpace(Store.get());
    // The list is not cleared first, so this also needs the load to replace it: entry 0 still
    // holds oid 1045 in memory and is expected to have 0 afterwards.
    LoadWorkSpace(Store.get());
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const auto& c = cases[i];
        // The subkey is the position in the list, not the kind.
        const QStringList values = Names(W + u'\\' + QString::number(i), true);
        EXPECT_EQ(values.contains(u"oid"_qs), c.Oid) << c.Kind;
        EXPECT_EQ(values.contains(u"TableName"_qs), c.Table) << c.Kind;
        TkxWorkSpace expected = Entry(c.Kind, c.Kind);
        // For a kind that does not use it the oid loads as 0, unlike the -1 of a kind that does
        // use it but has no stored value.
        if (!c.Oid) expected.oid = 0;
        if (!c.Table) expected.TableName.clear();
        EXPECT_EQ(GlobalWorkSpaces.at(i), expected) << c.Kind;
    }
}

TEST_F(WorkSpaceTest, MissingValuesLoadAsDefaults) {
    {
        // The block ends the registry object before the load reads the same store.
        TkxRegistry reg(Store.get());
        // W starts with a backslash, so both paths count from the root and key 1 does not end up
        // below key 0.
        ASSERT_TRUE(reg.OpenKey(W + u"\\0"_qs, true));
        reg.WriteString(u"Title"_qs, u"no kind"_qs);
        ASSERT_TRUE(reg.OpenKey(W + u"\\1"_qs, true));
        reg.WriteInteger(u"ObjectType"_qs, 52);
        reg.CloseKey();
    }
    LoadWorkSpace(Store.get());
    ASSERT_EQ(GlobalWorkSpaces.size(), 2);
    // Without a stored ObjectType the entry is taken as kind 45.
    EXPECT_EQ(GlobalWorkSpaces.at(0).ObjectType, 45);
    EXPECT_EQ(GlobalWorkSpaces.at(0).Title, u"no kind"_qs);
    // Kind 52 uses an oid; a missing one reads as -1.
    EXPECT_EQ(GlobalWorkSpaces.at(1).oid, -1);
}

TEST_F(WorkSpaceTest, AFailedWriteRaisesAndTheFileKeepsTheOldList) {
    GlobalWorkSpaces = {Entry(45, 0), Entry(45, 1)};
    SaveWorkSpace(Store.get());
    const QByteArray before = Content(Store->FilePath());
    // Holding the lock file beside the store's file keeps the save from writing, which must
    // surface as an exception.
    QLockFile other(Store->FilePath() + u".lock"_qs);
    ASSERT_TRUE(other.lock());
    // Differs from the saved list in length and content, so even a partial write would change the
    // bytes compared below.
    GlobalWorkSpaces = {Entry(45, 9)};
    EXPECT_THROW(SaveWorkSpace(Store.get()), ERegistryException);
    EXPECT_EQ(Content(Store->FilePath()), before);
    other.unlock();
}

// ---------------------------------------------------------------------------------------
// WHERE history

class WhereHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Saved = GlobalOption;
        // The closing slash is needed because File() appends the name directly. The folder itself
        // is not created here; one test relies on its being absent.
        GlobalOption.TempDir = Temp.filePath(u"work/temp/"_qs);
        // Fixed, so the files do not depend on the options in force before the test.
        GlobalOption.Encoding = 2;
    }
    void TearDown() override { GlobalOption = Saved; }

    QString File(const QString& Name) const { return GlobalOption.TempDir + Name; }

    QTemporaryDir Temp;
    TkxOption Saved;
};

// A shorter list is the beginning of a longer one, so Conditions(20) is what a cut of
// Conditions(25) must leave.
QStringList Conditions(int N) {
    QStringList list;
    for (int i = 0; i < N; ++i) list << u"id = %1"_qs.arg(i);
    return list;
}

TEST_F(WhereHistoryTest, FileNamesKeepDifferentNamesApart) {
    // The dot joins schema and table, so a dot inside a name becomes %2E and the percent sign
    // itself %25. Without that "a.b" with "c" and "a" with "b.c" would both give a.b.c.ini.
    // Characters that file systems reject are escaped as well, while Japanese names stay readable.
    const struct {
        const char16_t* Schema;
        const char16_t* Table;
        const char16_t* File;
    } cases[] = {
        {u"public", u"emp", u"public.emp.ini"},
        {u"s", u"a/b", u"s.a%2Fb.ini"},
        {u"s", u"ab", u"s.ab.ini"},
        {u"a.b", u"c", u"a%2Eb.c.ini"},
        {u"a", u"b.c", u"a.b%2Ec.ini"},
        {u"%", u"%", u"%25.%25.ini"},
        {u"x", u"*?\\:<>\"|", u"x.%2A%3F%5C%3A%3C%3E%22%7C.ini"},
        {u"..", u"t", u"%2E%2E.t.ini"},
        {u"s", u"a\nb", u"s.a%0Ab.ini"},
        {u"スキーマ", u"表", u"スキーマ.表.ini"},
    };
    for (const auto& c : cases) {
        const QString schema = QString::fromUtf16(c.Schema), table = QString::fromUtf16(c.Table);
        EXPECT_EQ(WhereHistoryName(schema, table), QString::fromUtf16(c.File));
        EXPECT_EQ(WhereHistoryFileName(schema, table), GlobalOption.TempDir + QString::fromUtf16(c.File));
    }
}

TEST_F(WhereHistoryTest, EmptyTableGivesNothingAndCreatesNoFolder) {
    // Filled beforehand to show that the load empties the list instead of leaving it alone.
    QStringList list{u"stale"_qs};
    LoadWhereHistory(u"public"_qs, QString(), list);
    EXPECT_TRUE(list.isEmpty());
    // Has to be checked before the next load, which creates the folder.
    EXPECT_FALSE(QFileInfo::exists(GlobalOption.TempDir));
    LoadWhereHistory(u"public"_qs, u"emp"_qs, list);  // a missing file: nothing, but the folder is made
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(QFileInfo(GlobalOption.TempDir).isDir());
}

TEST_F(WhereHistoryTest, ConditionsInKeyOrderAndAtMostTwenty) {
    // The ini file is written directly here, and the fixture leaves the folder uncreated.
    ASSERT_TRUE(QDir().mkpath(GlobalOption.TempDir));
    {
        TMemIniFile ini(File(u"s.t.ini"_qs), nullptr);
        // Written out of order to show the sorting by key. The empty "01" is skipped, and "20"
        // lies past the last key used, "19".
        ini.WriteString(u"WHERE"_qs, u"05"_qs, u"c = 5"_qs);
        ini.WriteString(u"WHERE"_qs, u"00"_qs, u"a = 0"_qs);
        ini.WriteString(u"WHERE"_qs, u"01"_qs, QString());
        ini.WriteString(u"WHERE"_qs, u"02"_qs, u"b = 2"_qs);
        ini.WriteString(u"WHERE"_qs, u"20"_qs, u"beyond"_qs);
        ini.UpdateFile();
    }
    QStringList list;
    LoadWhereHistory(u"s"_qs, u"t"_qs, list);
    EXPECT_EQ(list, (QStringList{u"a = 0"_qs, u"b = 2"_qs, u"c = 5"_qs}));

    // Of 25 conditions the first 20 are kept, under the keys "00" to "19".
    SaveWhereHistory(u"s"_qs, u"u"_qs, Conditions(25));
    QStringList keys;
    TMemIniFile(File(u"s.u.ini"_qs), nullptr).ReadSection(u"WHERE"_qs, keys);
    ASSERT_EQ(keys.size(), 20);
    EXPECT_EQ(keys.first(), u"00"_qs);
    EXPECT_EQ(keys.last(), u"19"_qs);
    LoadWhereHistory(u"s"_qs, u"u"_qs, list);
    EXPECT_EQ(list, Conditions(20));
}

TEST_F(WhereHistoryTest, FewerConditionsRemoveTheRestAndOtherSectionsStay) {
    SaveWhereHistory(u"s"_qs, u"t"_qs, Conditions(20));
    {
        // Adds what a save must not touch: another section, and a WHERE key outside "00" to "19".
        TMemIniFile ini(File(u"s.t.ini"_qs), nullptr);
        ini.WriteInteger(u"COLWIDTH_V"_qs, u"id"_qs, 40);
        ini.WriteString(u"WHERE"_qs, u"25"_qs, u"not ours"_qs);
        ini.UpdateFile();
    }
    // Three conditions take "00" to "02"; the earlier "03" to "19" must go, or the load would
    // still return them.
    SaveWhereHistory(u"s"_qs, u"t"_qs, {u"x = 1"_qs, u"y = 2"_qs, u"z = 3"_qs});
    QStringList list;
    LoadWhereHistory(u"s"_qs, u"t"_qs, list);
    EXPECT_EQ(list, (QStringList{u"x = 1"_qs, u"y = 2"_qs, u"z = 3"_qs}));
    const TMemIniFile ini(File(u"s.t.ini"_qs), nullptr);
    EXPECT_EQ(ini.ReadInteger(u"COLWIDTH_V"_qs, u"id"_qs, 0), 40);
    EXPECT_EQ(ini.ReadString(u"WHERE"_qs, u"25"_qs, QString()), u"not ours"_qs);
}

TEST_F(WhereHistoryTest, FilesFollowTheFileEncoding) {
    const QString condition = u"名前 = 'テスト'"_qs;
    // The bytes the file must start with: the Shift_JIS form of the condition for 0, byte order
    // marks for 2 to 4. An empty start matches any file, so 1 is checked by the round trip alone.
    // The UTF-16 rows give the length 4 because they contain a zero byte, at which the plain
    // constructor would stop.
    const std::pair<int, QByteArray> cases[] = {
        {0, QByteArray("[WHERE]\r\n00=\x96\xBC\x91\x4F")},
        {1, QByteArray()},
        {2, QByteArray("\xEF\xBB\xBF[WHERE]")},
        {3, QByteArray("\xFF\xFE[\0", 4)},
        {4, QByteArray("\xFE\xFF\0[", 4)},
    };
    for (const auto& [encoding, start] : cases) {
        GlobalOption.Encoding = encoding;
        // A table of its own per encoding, so no save meets a file written in another one.
        const QString table = u"t%1"_qs.arg(encoding);
        SaveWhereHistory(u"s"_qs, table, {condition});
        EXPECT_TRUE(Content(File(u"s.%1.ini"_qs.arg(table))).startsWith(start)) << encoding;
        QStringList list;
        LoadWhereHistory(u"s"_qs, table, list);
        EXPECT_EQ(list, QStringList{condition}) << encoding;
    }
}

TEST_F(WhereHistoryTest, UnusableFilesRaiseTheFileErrorNamingTheFile) {
    ASSERT_TRUE(QDir().mkpath(File(u"s.t.ini"_qs)));  // a folder where the file should be
    QStringList list;
    try {
        LoadWhereHistory(u"s"_qs, u"t"_qs, list);
        FAIL() << "read a folder";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.FileName(), File(u"s.t.ini"_qs));
        EXPECT_FALSE(e.Reason().isEmpty());
    }
    EXPECT_THROW(SaveWhereHistory(u"s"_qs, u"t"_qs, {u"a"_qs}), EFileError);

    // A work folder that cannot be made: the write names the file.
    QFile blocker(Temp.filePath(u"blocked"_qs));
    // An ordinary file called "blocked" makes it impossible to create the folder blocked/temp.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    GlobalOption.TempDir = Temp.filePath(u"blocked/temp/"_qs);
    try {
        SaveWhereHistory(u"s"_qs, u"t"_qs, {u"a"_qs});
        FAIL() << "wrote below a file";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Operation(), EFileError::foWrite);
        EXPECT_EQ(e.FileName(), GlobalOption.TempDir + u"s.t.ini"_qs);
    }
}

}  // namespace
