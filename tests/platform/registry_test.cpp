/*
 * Drives TRegistry, the registry-like interface, over TRegStore, which keeps the user's keys in
 * one JSON file in a folder. Values go into the store's memory and reach the file when a key is
 * closed, another key is opened, Flush is called or the registry is destroyed; tests then open a
 * second store on the folder to see what was really saved. Other tests damage the file, put a
 * folder in its place or let two stores write in turn, and look at the copies set aside and the
 * warnings. The machine keys are a separate, read-only tree that describes PostgreSQL
 * installations.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/registry/registry.h"
#include "platform/registry/regmachine.h"
#include "platform/registry/regstore.h"
#include "platform/registry/regtree.h"
#include "testenv.h"

namespace {

// The mask leaves only the permission bits, so a regular file with the full mode 0100600 gives
// 0600. A path that cannot be examined gives -1, which matches no real mode.
int ModeOf(const QString& Path) {
    struct stat st;
    return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

QByteArray Content(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folder first, since a store that has not saved yet may not have made it.
// Existing content is replaced. A failed open ends only this helper, not the test that called it.
void WriteContent(const QString& Path, const QByteArray& Bytes) {
    QDir().mkpath(QFileInfo(Path).path());
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// Passes the names on in the order the registry lists them; they are not sorted here because the
// tests check that order.
QStringList KeyNames(TRegistry& Reg) {
    QStringList list;
    Reg.GetKeyNames(list);
    return list;
}

QStringList ValueNames(TRegistry& Reg) {
    QStringList list;
    Reg.GetValueNames(list);
    return list;
}

class RegistryTest : public ::testing::Test {
protected:
    QTemporaryDir Temp;
    // Uses Temp, so it has to be declared after it. Neither "config" nor "kxp" exists, so the
    // store must create both levels on its first save.
    QString Folder = Temp.filePath(u"config/kxp"_qs);  // not there yet
};

TEST_F(RegistryTest, KeysThreeLevelsDeepAreCreatedAndDeletedWithTheirSubkeys) {
    TRegStore store(Folder);
    TRegistry reg(&store);
    ASSERT_TRUE(reg.OpenKey(u"\\Software\\Maravel"_qs, true));
    ASSERT_TRUE(reg.OpenKey(u"KXP24\\GUI"_qs, true));  // relative to the open key
    // The path is given from the root without a leading backslash, even though the key was opened
    // with one.
    EXPECT_EQ(reg.CurrentPath(), u"Software\\Maravel\\KXP24\\GUI"_qs);
    reg.WriteInteger(u"Left"_qs, 10);
    EXPECT_TRUE(reg.KeyExists(u"\\Software\\Maravel\\KXP24\\GUI"_qs));

    // A failed open leaves no key open.
    EXPECT_FALSE(reg.OpenKey(u"\\Software\\Nowhere"_qs, false));
    EXPECT_FALSE(reg.HasOpenKey());
    EXPECT_FALSE(reg.KeyExists(u"\\Software\\Nowhere"_qs));

    // Opens a key inside the branch that is about to be deleted, so that the delete also has to
    // deal with the open key.
    ASSERT_TRUE(reg.OpenKey(u"\\Software\\Maravel\\KXP24"_qs, false));
    EXPECT_TRUE(reg.HasSubKeys());
    EXPECT_TRUE(reg.DeleteKey(u"\\Software\\Maravel"_qs));
    EXPECT_FALSE(reg.HasOpenKey());  // the open key went with it
    EXPECT_FALSE(reg.KeyExists(u"\\Software\\Maravel\\KXP24\\GUI"_qs));
    EXPECT_FALSE(reg.KeyExists(u"\\Software\\Maravel"_qs));
    EXPECT_TRUE(reg.KeyExists(u"\\Software"_qs));
    // The key is already gone; a second delete answers false and does not raise.
    EXPECT_FALSE(reg.DeleteKey(u"\\Software\\Maravel"_qs));

    // No key is open any more, yet after this call the deletion must be in the file, where a fresh
    // store looks for it.
    reg.CloseKey();
    TRegStore reread(Folder);
    EXPECT_FALSE(TRegistry(&reread).KeyExists(u"\\Software\\Maravel"_qs));
}

TEST_F(RegistryTest, NamesCompareWithoutCaseKeepTheirFirstSpellingAndListInOrder) {
    TRegStore store(Folder);
    TRegistry reg(&store);
    ASSERT_TRUE(reg.OpenKey(u"\\Software\\Database"_qs, true));
    reg.WriteInteger(u"Port"_qs, 5432);
    // Changes the value stored under Port to 5433 and leaves the name as first written, so the
    // listing below shows "Port" only.
    reg.WriteInteger(u"PORT"_qs, 5433);  // the same value
    for (const QString& name : {u"b"_qs, u"A"_qs, u"c"_qs}) reg.WriteString(name, name);
    // Sorted without regard to case. By character code the capital P of Port would come before the
    // small b.
    EXPECT_EQ(ValueNames(reg), (QStringList{u"A"_qs, u"b"_qs, u"c"_qs, u"Port"_qs}));

    ASSERT_TRUE(reg.OpenKey(u"\\SOFTWARE\\DataBase"_qs, false));
    EXPECT_EQ(reg.ReadInteger(u"port"_qs), 5433);
    EXPECT_TRUE(reg.ValueExists(u"pOrT"_qs));
    // Finds the existing Software although it is spelled differently; with the create flag set, a
    // case-sensitive search would have made a second key.
    ASSERT_TRUE(reg.OpenKey(u"\\software"_qs, true));
    ASSERT_TRUE(reg.OpenKey(u"zeta"_qs, true));
    ASSERT_TRUE(reg.OpenKey(u"\\software\\alpha"_qs, true));
    ASSERT_TRUE(reg.OpenKey(u"\\software"_qs, false));
    EXPECT_EQ(KeyNames(reg), (QStringList{u"alpha"_qs, u"Database"_qs, u"zeta"_qs}));
    EXPECT_TRUE(reg.DeleteKey(u"DATABASE"_qs));
    EXPECT_EQ(KeyNames(reg), (QStringList{u"alpha"_qs, u"zeta"_qs}));
}

TEST_F(RegistryTest, EveryValueFormSurvivesARestartAndTheFileIsPrivate) {
    QByteArray binary;
    // The product wraps at 256: i = 7 gives 259, stored as 3. As 37 is odd, the first 256 bytes
    // cover every byte value, zero included.
    for (int i = 0; i < 300; ++i) binary += char(i * 37);
    // Holds what a text file format can easily spoil: line breaks, quotes, a backslash, a tab, and
    // a character that takes two UTF-16 units.
    const QString text = QString::fromUtf16(u"一行目\r\n二行目 \"引用\" \\ 😀\t");
    // The 250 milliseconds must survive as well, although the date is kept as a number of days
    // with a fraction.
    const QDateTime when(QDate(2024, 3, 15), QTime(13, 45, 30, 250));
    {
        // Declared before reg, so the registry is destroyed first and can still write its open key
        // into a living store.
        TRegStore store(Folder);
        TRegistry reg(&store);
        ASSERT_TRUE(reg.OpenKey(u"\\Software\\Maravel\\KXP24"_qs, true));
        reg.WriteString(u"Text"_qs, text);
        reg.WriteExpandString(u"Expand"_qs, u"%HOME%/x"_qs);
        reg.WriteInteger(u"Negative"_qs, -1);
        reg.WriteInteger(u"Colour"_qs, 0x1FFFFFFF);
        reg.WriteBool(u"Flag"_qs, true);
        reg.WriteFloat(u"Float"_qs, 0.1);
        reg.WriteDateTime(u"When"_qs, when);
        reg.WriteCurrency(u"Money"_qs, -123456789012345);
        reg.WriteBinaryData(u"Binary"_qs, binary);
        // An empty value still exists: it must come back as binary with size 0, not as a missing
        // name.
        reg.WriteBinaryData(u"NoBytes"_qs, QByteArray());
        // Values are written out when the key closes, not one by one.
        EXPECT_FALSE(QFileInfo::exists(store.FilePath()));
        reg.CloseKey();
        ASSERT_TRUE(QFileInfo::exists(store.FilePath()));
        EXPECT_EQ(ModeOf(store.FilePath()), 0600);
        EXPECT_EQ(ModeOf(Folder), 0700);

        // Left open at the end: the registry's destruction writes it.
        ASSERT_TRUE(reg.OpenKey(u"\\Software\\Maravel\\KXP24\\Late"_qs, true));
        reg.WriteInteger(u"Last"_qs, 7);
    }
    TRegStore store(Folder);
    TRegistry reg(&store);
    ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\Software\\Maravel\\KXP24"_qs));
    EXPECT_EQ(reg.ReadString(u"Text"_qs), text);
    EXPECT_EQ(reg.GetDataType(u"Expand"_qs), rdExpandString);
    EXPECT_EQ(reg.ReadString(u"Expand"_qs), u"%HOME%/x"_qs);
    EXPECT_EQ(reg.ReadInteger(u"Negative"_qs), -1);
    EXPECT_EQ(reg.ReadInteger(u"Colour"_qs), 0x1FFFFFFF);
    EXPECT_TRUE(reg.ReadBool(u"Flag"_qs));
    // A bool has no type of its own and is kept as an integer.
    EXPECT_EQ(reg.GetDataType(u"Flag"_qs), rdInteger);
    EXPECT_EQ(reg.ReadFloat(u"Float"_qs), 0.1);
    EXPECT_EQ(reg.ReadDateTime(u"When"_qs), when);
    // A date takes the eight bytes of a double.
    EXPECT_EQ(reg.GetDataSize(u"When"_qs), 8);
    EXPECT_EQ(reg.ReadCurrency(u"Money"_qs), -123456789012345);
    EXPECT_EQ(reg.ReadBinaryData(u"Binary"_qs), binary);
    EXPECT_EQ(reg.GetDataType(u"NoBytes"_qs), rdBinary);
    EXPECT_EQ(reg.GetDataSize(u"NoBytes"_qs), 0);
    ASSERT_TRUE(reg.OpenKeyReadOnly(u"Late"_qs));
    EXPECT_EQ(reg.ReadInteger(u"Last"_qs), 7);
}

TEST_F(RegistryTest, ReadsOfMissingOrMistypedValuesAndRefusedWritesRaise) {
    TRegStore store(Folder);
    TRegistry reg(&store);
    EXPECT_THROW(reg.WriteInteger(u"X"_qs, 1), ERegistryException);  // no key open
    EXPECT_THROW(reg.ReadInteger(u"X"_qs), ERegistryException);
    ASSERT_TRUE(reg.OpenKey(u"\\Software"_qs, true));
    // Text that looks like a number is not converted: reading it as an integer raises.
    reg.WriteString(u"Text"_qs, u"5"_qs);
    // Four bytes are too few for the eight of a float or date, and binary data is not handed out
    // as a string either.
    reg.WriteBinaryData(u"Four"_qs, QByteArray(4, '\1'));
    EXPECT_THROW(reg.ReadInteger(u"Missing"_qs), ERegistryException);
    EXPECT_THROW(reg.ReadInteger(u"Text"_qs), ERegistryException);
    EXPECT_THROW(reg.ReadFloat(u"Four"_qs), ERegistryException);
    EXPECT_THROW(reg.ReadDateTime(u"Four"_qs), ERegistryException);
    EXPECT_THROW(reg.ReadString(u"Four"_qs), ERegistryException);
    EXPECT_FALSE(reg.DeleteValue(u"Missing"_qs));
    EXPECT_TRUE(reg.DeleteValue(u"TEXT"_qs));
    EXPECT_FALSE(reg.ValueExists(u"Text"_qs));

    // Opens the existing key for reading only. Writing then raises, while DeleteValue just answers
    // false; Four does exist, so the refusal comes from the access and not from a missing name.
    ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\Software"_qs));
    EXPECT_THROW(reg.WriteString(u"Text"_qs, u"x"_qs), ERegistryException);
    EXPECT_FALSE(reg.DeleteValue(u"Four"_qs));

    // Applies to the keys opened from here on: with read access alone a missing key is not
    // created, even when the create flag is set.
    reg.SetAccess(KEY_READ);
    EXPECT_FALSE(reg.OpenKey(u"\\Software\\New"_qs, true));
    // The create flag does no harm here because the key exists, but the key opened this way still
    // refuses writes.
    ASSERT_TRUE(reg.OpenKey(u"\\Software"_qs, true));
    EXPECT_THROW(reg.WriteString(u"Text"_qs, u"x"_qs), ERegistryException);
}

TEST_F(RegistryTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* What;
        QByteArray Content;
    };
    // The cases fail at different depths: JSON that breaks off, a valid document of another
    // format, a version above 1, and proper documents with a value that does not fit its type. "x"
    // is no number, and "abc" has an odd count of hex digits while a byte takes two.
    const Case cases[] = {
        {"torn write", R"({"format": "kxp-settings", "version": 1, "key": {"keys": {"Soft)"},
        {"garbage", "\x00\x01garbage\xff"},
        {"empty file", ""},
        {"another document", R"({"format": "other", "version": 1, "key": {}})"},
        {"newer version", R"({"format": "kxp-settings", "version": 2, "key": {}})"},
        {"bad value",
         R"({"format": "kxp-settings", "version": 1, "key": {"values": {"A": {"type": "dword", "data": "x"}}}})"},
        {"odd hex",
         R"({"format": "kxp-settings", "version": 1, "key": {"values": {"A": {"type": "binary", "data": "abc"}}}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The second argument may be null, so the parser must not write an error text through it
        // unchecked.
        EXPECT_FALSE(TRegKeyTree().FromJson(c.Content, nullptr)) << "a caller without an error text";
        QTemporaryDir temp;
        const QString folder = temp.filePath(u"kxp"_qs);
        // The store is made first because it supplies the path, and the damaged file is written
        // after that. It is still found, since the store reads the file no earlier than its first
        // use.
        TRegStore store(folder);
        WriteContent(store.FilePath(), c.Content);

        TRegistry reg(&store);
        // The first access: it reads the file, fails, moves it aside and goes on with an empty
        // tree.
        EXPECT_FALSE(reg.KeyExists(u"\\Software"_qs));
        const QStringList aside = QDir(folder).entryList({u"*.damaged-*"_qs}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        const QString asidePath = QDir(folder).filePath(aside[0]);
        // The bytes must be kept exactly, so that the user can still recover settings from the
        // copy.
        EXPECT_EQ(Content(asidePath), c.Content);

        const QStringList warnings = store.TakeWarnings();
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_EQ(warnings[0],
                  QString::fromUtf16(
                      u"設定ファイル %1 を読み込めなかったため、既定の設定で起動しました。元のファイルは %2 "
                      u"に保存しました。")
                      .arg(store.FilePath(), asidePath));
        // Taking the warnings empties the list, so each is handed out once.
        EXPECT_TRUE(store.TakeWarnings().isEmpty());

        ASSERT_TRUE(reg.OpenKey(u"\\Software"_qs, true));
        reg.WriteInteger(u"A"_qs, 1);
        reg.CloseKey();
        // The first save after the damage goes to the normal path and must not touch the copy.
        EXPECT_EQ(Content(asidePath), c.Content);
        TRegStore reread(folder);
        TRegistry check(&reread);
        ASSERT_TRUE(check.OpenKeyReadOnly(u"\\Software"_qs));
        EXPECT_EQ(check.ReadInteger(u"A"_qs), 1);
        EXPECT_TRUE(reread.TakeWarnings().isEmpty());
    }
}

TEST_F(RegistryTest, AFileDamagedWhileRunningIsKeptAsideBeforeSaving) {
    TRegStore store(Folder);
    TRegistry reg(&store);
    ASSERT_TRUE(reg.OpenKey(u"\\Software"_qs, true));
    reg.CloseKey();
    // Put there after the store has already worked with a valid file, so the damage can come to
    // light only when the file is looked at again.
    WriteContent(store.FilePath(), "{ edited by hand");

    ASSERT_TRUE(reg.OpenKey(u"\\Software"_qs, true));
    reg.WriteInteger(u"A"_qs, 1);
    // Closing the key is what saves. The file on disk is checked first, and the damaged one is
    // moved aside before the new content takes its place.
    reg.CloseKey();
    const QStringList aside = QDir(Folder).entryList({u"*.damaged-*"_qs}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(Content(QDir(Folder).filePath(aside[0])), "{ edited by hand");
    EXPECT_EQ(store.TakeWarnings().size(), 1);
    TRegStore reread(Folder);
    TRegistry check(&reread);
    ASSERT_TRUE(check.OpenKeyReadOnly(u"\\Software"_qs));
    EXPECT_EQ(check.ReadInteger(u"A"_qs), 1);
}

TEST_F(RegistryTest, TwoInstancesOnOneFolderKeepEachOthersWrites) {
    {  // what was there before both started
        TRegStore seed(Folder);
        TRegistry reg(&seed);
        ASSERT_TRUE(reg.OpenKey(u"\\Software\\Old"_qs, true));
        reg.WriteInteger(u"Kept"_qs, 1);
        // Stays open until the end of the scope, where the registry's destruction saves the empty
        // key.
        ASSERT_TRUE(reg.OpenKey(u"\\Software\\Doomed"_qs, true));
    }
    TRegStore first(Folder), second(Folder);
    TRegistry a(&first), b(&second);
    // Makes both stores load the old state before either one writes. Otherwise the second would
    // simply read the first one's result, and the test would say nothing about merging.
    ASSERT_TRUE(a.KeyExists(u"\\Software\\Old"_qs));
    ASSERT_TRUE(b.KeyExists(u"\\Software\\Old"_qs));

    ASSERT_TRUE(a.OpenKey(u"\\Software\\EDITOR"_qs, true));
    a.WriteInteger(u"FontSize"_qs, 12);
    a.CloseKey();
    ASSERT_TRUE(b.OpenKey(u"\\Software\\WORKSPACE"_qs, true));
    b.WriteString(u"Item1"_qs, u"w"_qs);
    // A deletion has to be merged like a value. The first store still has this key in memory and
    // must not bring it back with its own save.
    EXPECT_TRUE(b.DeleteKey(u"\\Software\\Doomed"_qs));
    b.CloseKey();
    EXPECT_TRUE(b.KeyExists(u"\\Software\\EDITOR"_qs));  // read back with its own flush
    // From here the first store writes again, with a memory older than the second one's save. It
    // may add only its own change, TabSize, to what the file holds now.
    ASSERT_TRUE(a.OpenKey(u"\\Software\\EDITOR"_qs, true));
    a.WriteInteger(u"TabSize"_qs, 4);
    // Saves without closing the key.
    ASSERT_TRUE(a.Flush());

    TRegStore later(Folder);
    TRegistry reg(&later);
    ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\Software\\EDITOR"_qs));
    EXPECT_EQ(reg.ReadInteger(u"FontSize"_qs), 12);
    EXPECT_EQ(reg.ReadInteger(u"TabSize"_qs), 4);
    ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\Software\\WORKSPACE"_qs));
    EXPECT_EQ(reg.ReadString(u"Item1"_qs), u"w"_qs);
    ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\Software\\Old"_qs));
    EXPECT_EQ(reg.ReadInteger(u"Kept"_qs), 1);
    EXPECT_FALSE(reg.KeyExists(u"\\Software\\Doomed"_qs));
}

TEST(RegistryMachine, IsReadOnlyAndNamesTheSandboxInstallation) {
    KX_REQUIRE_SERVER();
    const QString binDir = kxtest::Server().binDir;
    ASSERT_FALSE(binDir.isEmpty());
    QTemporaryDir temp;
    // Only fills the user's side; the keys below come from the machine tree chosen by the root
    // key.
    TRegStore user(temp.path());
    TRegistry reg(&user);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);

    // The default access asks for writing too, so even opening an existing key without creating it
    // fails; OpenKeyReadOnly is the way in.
    EXPECT_FALSE(reg.OpenKey(u"\\SOFTWARE\\PostgreSQL"_qs, false));  // full access is refused
    EXPECT_FALSE(reg.OpenKey(u"\\SOFTWARE\\Mine"_qs, true));
    EXPECT_FALSE(reg.DeleteKey(u"\\SOFTWARE\\PostgreSQL"_qs));
    ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\SOFTWARE\\PostgreSQL Global Development Group\\PostgreSQL"_qs));
    EXPECT_THROW(reg.WriteString(u"Location"_qs, u"/tmp"_qs), ERegistryException);
    const QString location = reg.ReadString(u"Location"_qs);

    ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\SOFTWARE\\PostgreSQL\\Installations"_qs));
    QStringList names;
    reg.GetKeyNames(names);
    ASSERT_FALSE(names.isEmpty());
    bool sandboxFound = false;
    QString lastBase;
    for (const QString& name : names) {
        // Uses the full path, because a bare name would be looked up below the installation opened
        // in the round before.
        ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\SOFTWARE\\PostgreSQL\\Installations\\"_qs + name));
        lastBase = reg.ReadString(u"Base Directory"_qs);
        const QDir bin(lastBase + u"/bin"_qs);
        EXPECT_TRUE(QFileInfo(bin.filePath(u"pg_dump"_qs)).isExecutable()) << name.toStdString();
        // Links are resolved on both sides, since one installation can be reached by several
        // paths.
        if (bin.canonicalPath() == QDir(binDir).canonicalPath()) sandboxFound = true;
    }
    EXPECT_TRUE(sandboxFound);
    EXPECT_EQ(location, lastBase);  // the last subkey is the newest installation
    EXPECT_TRUE(QFileInfo(location + u"/bin/pg_restore"_qs).isExecutable());

    // With read access set, plain OpenKey works as well, but writing still raises.
    reg.SetAccess(KEY_READ);
    EXPECT_TRUE(reg.OpenKey(u"\\SOFTWARE\\PostgreSQL"_qs, false));
    EXPECT_THROW(reg.WriteInteger(u"X"_qs, 1), ERegistryException);
}

TEST(RegistryMachine, InstallationSubkeysListInVersionOrder) {
    TRegKeyTree tree;
    // Given out of order on purpose. Compared as text, "9.6" would come last and "10" first;
    // compared by number the order is 9.6, 10, 15, 15.18.
    AddPgInstallationKeys(tree, {{u"/opt/pg15"_qs, u"/opt/pg15/bin"_qs, u"15.18"_qs},
                                 {u"/opt/pg96"_qs, u"/opt/pg96/bin"_qs, u"9.6"_qs},
                                 {u"/opt/pg10"_qs, u"/opt/pg10/bin"_qs, u"10"_qs},
                                 {u"/usr/lib/postgresql/15"_qs, u"/usr/lib/postgresql/15/bin"_qs, u"15"_qs}});
    // Builds a store from a function that fills its tree instead of from a folder. The local tree
    // is moved away in that call, so it must not be used afterwards.
    TRegStore machine([&tree](TRegKeyTree& t) { t = std::move(tree); });
    // There is no user store here; only the machine root may be used on this object.
    TRegistry reg(nullptr, &machine);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\SOFTWARE\\PostgreSQL\\Installations"_qs));
    QStringList bases;
    QStringList names;
    reg.GetKeyNames(names);
    for (const QString& name : names) {
        ASSERT_TRUE(reg.OpenKeyReadOnly(name));
        bases << reg.ReadString(u"Base Directory"_qs);
        // The name above was opened relative to this key, so the loop has to return here before it
        // opens the next one.
        ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\SOFTWARE\\PostgreSQL\\Installations"_qs));
    }
    EXPECT_EQ(bases,
              (QStringList{u"/opt/pg96"_qs, u"/opt/pg10"_qs, u"/usr/lib/postgresql/15"_qs, u"/opt/pg15"_qs}));
    ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\SOFTWARE\\PostgreSQL Global Development Group\\PostgreSQL"_qs));
    // Location names the highest version, 15.18, not the entry that was added last.
    EXPECT_EQ(reg.ReadString(u"Location"_qs), u"/opt/pg15"_qs);
}

TEST(RegistryDates, DaysSince1899WithTheTimeAsFraction) {
    struct Case {
        double Days;
        QDateTime Local;
    };
    // Day 0 is 30 December 1899. For 2.75, two days lead to 1 January 1900 and 0.75 of 24 hours is
    // 18:00. For -1.25 the whole part leads back to 29 December, and 0.25 then adds six hours from
    // midnight instead of taking them off.
    const Case cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {2.75, QDateTime(QDate(1900, 1, 1), QTime(18, 0))},
        {45000.5, QDateTime(QDate(2023, 3, 15), QTime(12, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},  // the fraction counts forward
        {-700000.0, QDateTime()},                              // before the year 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Days);
        EXPECT_EQ(RegDoubleToDateTime(c.Days), c.Local);
        // An invalid date stands for a number out of range, so there is no way back to check.
        if (c.Local.isValid()) {
            EXPECT_DOUBLE_EQ(DateTimeToRegDouble(c.Local), c.Days);
        }
    }
}

}  // namespace

namespace {

// The store's warnings as they are handed on, while the object lives.
class TWarningsSeen {
public:
    // The receiver belongs to the class TRegStore, not to one store, so warnings of all stores
    // arrive here. It holds this object's address, which is why the object must not move while it
    // is installed.
    TWarningsSeen() {
        FPrevious = TRegStore::SetWarningReceiver([this](const QString& Text) { Texts << Text; });
    }
    // Puts the earlier receiver back, so no warning is sent to a destroyed object. Nested objects
    // of this kind must end in the reverse order of their creation.
    ~TWarningsSeen() { TRegStore::SetWarningReceiver(FPrevious); }
    QStringList Texts;

private:
    TRegStore::TWarningReceiver FPrevious;
};

TEST(RegistryWrite, AWriteTheDiskRefusesRaisesOrIsToldAtOnce) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(u"kxp"_qs);
    TRegStore store(folder);
    {
        TRegistry reg(&store);
        ASSERT_TRUE(reg.OpenKey(u"\\Software"_qs, true));
        reg.WriteInteger(u"A"_qs, 1);
        reg.CloseKey();
    }
    // Something that is not a file now stands where the file belongs.
    ASSERT_TRUE(QFile::remove(store.FilePath()));
    // Creates a folder at the file's own path, so each later attempt to save fails.
    ASSERT_TRUE(QDir().mkpath(store.FilePath()));
    TWarningsSeen seen;

    TRegistry reg(&store);
    ASSERT_TRUE(reg.OpenKey(u"\\Software"_qs, true));
    reg.WriteInteger(u"A"_qs, 2);
    // An explicit close can raise, so the caller learns of the failure that way and the receiver
    // gets nothing.
    EXPECT_THROW(reg.CloseKey(), ERegistryException);
    // The failed close does not block the registry; keys can be opened and changed again.
    ASSERT_TRUE(reg.OpenKey(u"\\Software"_qs, true));
    reg.WriteInteger(u"A"_qs, 3);
    EXPECT_THROW(reg.OpenKey(u"\\Software\\Other"_qs, true), ERegistryException)
        << "opening the next key writes the last one's changes";
    EXPECT_TRUE(seen.Texts.isEmpty()) << "a raised failure is not told twice";

    {
        // Left with a changed key still open, so the failing save happens in the destructor.
        TRegistry quiet(&store);
        ASSERT_TRUE(quiet.OpenKey(u"\\Software"_qs, true));
        quiet.WriteInteger(u"A"_qs, 4);
    }  // the destructor cannot raise: the user is told now, once
    {
        // Opens the key but changes nothing; its end must not produce a second message about the
        // same failure.
        TRegistry again(&store);
        ASSERT_TRUE(again.OpenKey(u"\\Software"_qs, true));
    }
    ASSERT_EQ(seen.Texts.size(), 1);
    EXPECT_TRUE(seen.Texts[0].contains(u"保存できませんでした"_qs)) << seen.Texts[0].toStdString();
    // Frees the path before the objects above are destroyed, so a save that reg may still have to
    // make does not meet the folder.
    QDir(store.FilePath()).removeRecursively();
}

TEST(RegistryWrite, AFileDamagedWhileRunningIsToldWhenItIsFound) {
    QTemporaryDir temp;
    TRegStore store(temp.filePath(u"kxp"_qs));
    TRegistry reg(&store);
    ASSERT_TRUE(reg.OpenKey(u"\\Software"_qs, true));
    reg.CloseKey();
    WriteContent(store.FilePath(), "{ edited by hand");
    // Installed after the damage but before the next access, so it sees the message at the moment
    // the damage is found, without a call to TakeWarnings.
    TWarningsSeen seen;
    ASSERT_TRUE(reg.OpenKey(u"\\Software"_qs, true));
    reg.WriteInteger(u"A"_qs, 1);
    reg.CloseKey();
    ASSERT_EQ(seen.Texts.size(), 1);
    // The message must name the copy, so that the user can find the old settings.
    EXPECT_TRUE(seen.Texts[0].contains(u".damaged-"_qs)) << seen.Texts[0].toStdString();
}

}  // namespace

namespace {

TEST(RegistryMachine, PgConfigRunsOnceAndOnlyForTheKeysItFills) {
    // A pg_config first on PATH that notes each run (this process's machine store is new).
    QTemporaryDir temp;
    // Gets one line per run of the script, so its content is the count; as long as it does not
    // exist, the script has not run.
    const QString runs = temp.filePath(u"runs"_qs);
    const QString script = temp.filePath(u"pg_config"_qs);
    // Answers like pg_config with a program folder and a version. The folder does not exist,
    // because only the number of runs matters here.
    WriteContent(script, "#!/bin/sh\necho run >> '" + QFile::encodeName(runs) + "'\necho /nonexistent/bin\necho 'PostgreSQL 99.1'\n");
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Put in front of the old PATH, so this script is found before a real pg_config.
    qputenv("PATH", QFile::encodeName(temp.path()) + ':' + qgetenv("PATH"));

    // Built without stores of its own, so it uses the shared ones of this process.
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    reg.SetAccess(KEY_READ);
    EXPECT_FALSE(reg.OpenKeyReadOnly(u"\\SOFTWARE\\ORACLE"_qs));  // read at start, before the first paint
    EXPECT_FALSE(reg.KeyExists(u"\\Software\\Other\\Key"_qs));
    EXPECT_FALSE(QFile::exists(runs)) << "pg_config ran for a key it never fills";
    // The answer does not matter, only that asking for a key below PostgreSQL runs the script. The
    // next line asks for the other branch in different case and must be served from what is
    // already known.
    reg.KeyExists(u"\\SOFTWARE\\PostgreSQL\\Installations"_qs);
    reg.KeyExists(u"\\software\\postgresql global development group\\PostgreSQL"_qs);
    EXPECT_EQ(Content(runs), "run\n") << "asked once, kept for the run";
}

}  // namespace
