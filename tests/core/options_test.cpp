// Program options in the main key: defaults, value names, fallbacks, round trips and the
// time-format rule.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QVariant>
#include <QWidget>

#include <functional>

#include "core/kxreg.h"
#include "core/kxsub_env.h"
#include "core/kxsub_options.h"
#include "options_fixture.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/registry/registry.h"
#include "platform/registry/regstore.h"
#include "testenv.h"

namespace {

using kxtest::OptionsTest;
using kxtest::ResetOptionRecords;

using kxtest::ChangeEveryValue;
using kxtest::Snapshot;

// Loading from a store without keys gives the defaults, and saving writes them under the value
// names of the main key. The fixture has already pointed the data and document folders into its
// temporary directory, so folder defaults can be compared exactly.
TEST_F(OptionsTest, FromAnEmptyStoreASaveWritesTheMainKeyWithEveryStoredValue) {
    LoadOptions(Store.get());
    SaveOptions(Store.get());
    Restart();  // what reached the file

    const QStringList names = ValueNames();
    // The count guards the stored format: a value added or dropped shows here, and again in the
    // round-trip test, which expects the same 99.
    EXPECT_EQ(names.size(), 99) << names.join(u' ').toStdString();
    // Some of these are field names whose values are stored under another name, such as ShowTable
    // under TypeTable; ExcelExt, CLOB_TO_CHAR and CharacterSet are read but not written.
    for (const char* absent :
         {"ExcelExt", "CLOB_TO_CHAR", "CharacterSet", "TreeDisp", "TimeOracle", "ShowTable", "UseLowerName",
          "PurgeTable", "OracleHome", "SaveBeforeSrc", "flgCallFromTbl"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(absent), Qt::CaseInsensitive)) << absent;

    auto reg = Open();
    EXPECT_EQ(reg->ReadInteger(u"UserUpperName"_qs), 1);
    EXPECT_EQ(reg->ReadInteger(u"TypeTable"_qs), 1);
    EXPECT_EQ(reg->ReadInteger(u"SaveBeforeSource"_qs), 0);
    EXPECT_EQ(reg->ReadInteger(u"OpenMode"_qs), 0);
    EXPECT_EQ(reg->ReadInteger(u"DefTopRecord"_qs), 1000);
    EXPECT_EQ(reg->ReadInteger(u"Encoding"_qs), 2);
    EXPECT_EQ(reg->ReadString(u"DataFontName"_qs), u"ＭＳ ゴシック"_qs);
    EXPECT_EQ(reg->ReadString(u"TimeFormat"_qs), u"HH:mm:ss"_qs);
    EXPECT_EQ(reg->ReadString(u"DateFormat"_qs), u"yyyy/MM/dd"_qs);
    EXPECT_EQ(reg->ReadString(u"TempDir"_qs), GlobalDataDir + u"temp/"_qs);
    EXPECT_EQ(reg->ReadString(u"SaveBeforeSrcDir"_qs), GlobalDataDir);
    EXPECT_EQ(reg->ReadString(u"ExcelFormMatrix"_qs), GlobalDataDir + u"xlsdef/kxmatrix.xlsx"_qs);
    EXPECT_EQ(reg->ReadString(u"CSVDir"_qs), GlobalDocumentDir);
    // The record holds a list of strings here, but the store keeps it as one text.
    EXPECT_EQ(reg->GetDataType(u"AlertLogPas"_qs), rdString);

    QStringList subkeys;
    reg->GetKeyNames(subkeys);
    for (const char* key :
         {"PRINTOPTION", "SHORTCUT", "TEXTOUT", "EXPORT", "IMPORT", "EXPORT_DP", "IMPORT_DP", "LOADER",
          "STATSPACK", "TRACE", "COMP", "PERFORM", "LOCK", "FORMAT", "DBTEST", "DB", "RESERVE", "EDITOR"})
        EXPECT_TRUE(subkeys.contains(QString::fromLatin1(key))) << key;
}

TEST_F(OptionsTest, ReadOnlyValuesAreReadAndKeepTheirStoredText) {
    {
        // The key is created here, as nothing has been saved yet and Open otherwise expects it to
        // exist.
        auto reg = Open(QString(), true);
        reg->WriteString(u"ExcelExt"_qs, u".xls"_qs);
        reg->WriteString(u"CharacterSet"_qs, u"SJIS"_qs);
        reg->WriteInteger(u"CLOB_TO_CHAR"_qs, 1);
    }
    LoadOptions(Store.get());
    EXPECT_EQ(GlobalOption.ExcelExt, u".xls"_qs);
    EXPECT_EQ(GlobalOption.CharacterSet, u"SJIS"_qs);
    EXPECT_TRUE(GlobalOption.CLOB_TO_CHAR);

    // Changed in memory to show that the save skips these fields: after Restart the file must
    // still hold the first values.
    GlobalOption.ExcelExt = u".xlsx"_qs;
    GlobalOption.CharacterSet = u"UTF8"_qs;
    GlobalOption.CLOB_TO_CHAR = false;
    SaveOptions(Store.get());
    Restart();
    auto reg = Open();
    EXPECT_EQ(reg->ReadString(u"ExcelExt"_qs), u".xls"_qs);
    EXPECT_EQ(reg->ReadString(u"CharacterSet"_qs), u"SJIS"_qs);
    EXPECT_EQ(reg->ReadInteger(u"CLOB_TO_CHAR"_qs), 1);
}

TEST_F(OptionsTest, MissingEmptyOrWronglyTypedValuesGiveTheirDefaults) {
    LoadOptions(Store.get());
    EXPECT_EQ(GlobalOption.CharacterSet, u"UTF8"_qs) << "read-only value missing";
    EXPECT_TRUE(GlobalOption.UseLowerName) << "UserUpperName missing";
    EXPECT_EQ(GlobalOption.TimeOracle, u"hh24:mi:ss"_qs);

    {
        auto reg = Open(QString(), true);
        // An empty folder counts as missing and gives the default folder, not an empty path.
        reg->WriteString(u"TempDir"_qs, QString());
        reg->WriteString(u"SaveBeforeSrcDir"_qs, QString());
        // Numbers held as text are not converted: "500" is ignored and 1000 used.
        reg->WriteString(u"DefTopRecord"_qs, u"500"_qs);
        reg->WriteInteger(u"OpenMode"_qs, 9);
        reg->WriteInteger(u"DataFontName"_qs, 3);
        // Four bytes are as long as a DWORD, so it is the type that rules them out; ShowDDL gets
        // its default, false.
        reg->WriteBinaryData(u"ShowDDL"_qs, QByteArray(4, '\1'));
    }
    // Zeroed records make sure that the defaults seen below come from this load and not from the
    // first one.
    ResetOptionRecords();
    LoadOptions(Store.get());
    EXPECT_EQ(GlobalOption.TempDir, GlobalDataDir + u"temp/"_qs);
    EXPECT_EQ(GlobalOption.SaveBeforeSrcDir, GlobalDataDir);
    EXPECT_EQ(GlobalOption.DefTopRecord, 1000);
    EXPECT_EQ(GlobalOption.OpenMode, omDefine);
    EXPECT_EQ(GlobalOption.DataFontName, u"ＭＳ ゴシック"_qs);
    EXPECT_FALSE(GlobalOption.ShowDDL);

    // The two neighbours of the valid range 0 to 4; an ordinal outside it gives omDefine instead
    // of a value the enumeration does not have.
    for (const int ordinal : {-1, 5}) {
        Open()->WriteInteger(u"OpenMode"_qs, ordinal);
        LoadOptions(Store.get());
        EXPECT_EQ(GlobalOption.OpenMode, omDefine) << ordinal;
    }
    Open()->WriteInteger(u"OpenMode"_qs, 4);
    LoadOptions(Store.get());
    EXPECT_EQ(GlobalOption.OpenMode, omGrant);
}

TEST_F(OptionsTest, ValueNamesThatDifferFromTheirFieldsReachTheRightField) {
    struct Case {
        const char* Value;
        // True while the field holds its default. The two save flags default to false and are
        // therefore negated. UserUpperName feeds UseLowerName without inversion: 1 gives true.
        std::function<bool()> Field;
    };
    const Case cases[] = {
        {"UserUpperName", [] { return GlobalOption.UseLowerName; }},
        {"TypeTable", [] { return GlobalOption.ShowTable; }},
        {"TypeIndex", [] { return GlobalOption.ShowIndex; }},
        {"TypeView", [] { return GlobalOption.ShowView; }},
        {"TypeFunc", [] { return GlobalOption.ShowFunc; }},
        {"TypeType", [] { return GlobalOption.ShowType; }},
        {"TypeTrigger", [] { return GlobalOption.ShowTrigger; }},
        {"TypeRule", [] { return GlobalOption.ShowRule; }},
        {"TypeSeq", [] { return GlobalOption.ShowSeq; }},
        {"TypeConst", [] { return GlobalOption.ShowConst; }},
        {"TypeMView", [] { return GlobalOption.ShowMView; }},
        {"TypeAgrg", [] { return GlobalOption.ShowAgrg; }},
        {"TypeProc", [] { return GlobalOption.ShowProc; }},
        {"TypePack", [] { return GlobalOption.ShowPack; }},
        {"TypeSynonym", [] { return GlobalOption.ShowSynonym; }},
        {"TypeDBLink", [] { return GlobalOption.ShowDBLink; }},
        {"SaveBeforeSource", [] { return !GlobalOption.SaveBeforeSrc; }},
        {"SaveAfterSource", [] { return !GlobalOption.SaveAfterSrc; }},
    };
    // One value at a time turned away from its default: only its own field follows.
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.Value);
        {
            auto reg = Open(QString(), true);
            QStringList names;
            reg->GetValueNames(names);
            // Clears what the previous case wrote, so that one value alone is left in the key. The
            // names were collected first, so deleting does not disturb the listing.
            for (const QString& n : names) reg->DeleteValue(n);
            const bool defaultTrue = name != u"SaveBeforeSource"_qs && name != u"SaveAfterSource"_qs;
            reg->WriteBool(name, !defaultTrue);
        }
        ResetOptionRecords();
        LoadOptions(Store.get());
        EXPECT_FALSE(c.Field()) << c.Value;
        int following = 0;
        // Counts the fields that left their default. Exactly one must, which also catches a value
        // read into two fields.
        for (const Case& other : cases) following += other.Field() ? 0 : 1;
        EXPECT_EQ(following, 1) << c.Value << " moved other fields too";
    }
}

TEST_F(OptionsTest, EveryStoredValueChangedSurvivesALoadAndASave) {
    LoadOptions(Store.get());
    SaveOptions(Store.get());
    {
        auto reg = Open();
        // Turns 0 into 1, 1 into 0 and 1000 into 1001, so a value that the load misses and
        // replaces by its default no longer matches after the next save.
        ChangeEveryValue(*reg);
    }
    const QMap<QString, QVariant> changed = Snapshot(*Open());
    ASSERT_EQ(changed.size(), 99);

    Restart();
    LoadOptions(Store.get());
    EXPECT_EQ(GlobalOption.TimeFormat, u"HH:mm:ssx"_qs);
    // OpenMode was saved as 0 and turned into 1, the ordinal of omSource.
    EXPECT_EQ(GlobalOption.OpenMode, omSource);
    EXPECT_FALSE(GlobalOption.UseLowerName);
    // The empty list was stored as an empty text, and the "x" added to it reads back as one entry.
    EXPECT_EQ(GlobalOption.AlertLogPas, QStringList{u"x"_qs});
    SaveOptions(Store.get());
    Restart();
    const QMap<QString, QVariant> saved = Snapshot(*Open());
    // A name missing from the second snapshot gives an invalid QVariant, which fails the
    // comparison.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        EXPECT_EQ(saved.value(it.key()), it.value()) << it.key().toStdString();
}

// Hours become hh24 whatever their case or length, even beside AM/PM, and m or n in either case
// becomes mi. A single S becomes ss, while "SS" is left as it is.
TEST(TimeFormatToOracle, GivesTheServersPattern) {
    const std::pair<const char*, const char*> cases[] = {
        {"HH:mm:ss", "hh24:mi:ss"},      {"hh:mm", "hh24:mi"},
        {"H:mm:ss", "hh24:mi:ss"},       {"hh:nn:ss", "hh24:mi:ss"},
        {"h:mm AM/PM", "hh24:mi AM/PM"}, {"H:N:S", "hh24:mi:ss"},
        {"HH:MM:SS", "hh24:mi:SS"},      {"", ""},
        {"H:m:s", "hh24:mi:ss"},         {"h:M", "hh24:mi"},  // a lone "m" is minutes too
        {"h:m ampm", "hh24:mi ampm"},
    };
    for (const auto& [format, oracle] : cases)
        EXPECT_EQ(TimeFormatToOracle(QString::fromLatin1(format)), QString::fromLatin1(oracle)) << format;
}

class TimeFormatOnServer : public kxtest::PgDatabaseTest {};

TEST_F(TimeFormatOnServer, TheDerivedPatternKeepsTheHour) {
    KX_REQUIRE_SERVER();
    TFDQuery q(&Conn());
    // The value is parsed with the derived pattern and printed with a fixed one, so a wrong
    // pattern shows as a changed time or an error: 9:05:07 must come back as 09:05:07.
    q.SetSQL(u"SELECT to_char(to_timestamp(:v, :p)::time, 'HH24:MI:SS')"_qs);
    q.ParamByName(u"v"_qs).SetAsString(u"9:05:07"_qs);
    q.ParamByName(u"p"_qs).SetAsString(TimeFormatToOracle(u"H:mm:ss"_qs));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), u"09:05:07"_qs);
}

TEST_F(OptionsTest, AFailedWriteRaisesAndLeavesTheStoredFileAsItWas) {
    LoadOptions(Store.get());
    SaveOptions(Store.get());
    QFile file(StoreFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // The folder of the store becomes unwritable: a file stands where the temporary file goes.
    GlobalOption.DefTopRecord = 7;
    const QString folder = ConfigDir();
    ASSERT_TRUE(QDir(folder).rename(folder, folder + u".moved"_qs));
    // Opening for writing creates an empty file, and the temporary QFile closes it at once. As the
    // path now names a file, nothing can be created beneath it.
    ASSERT_TRUE(QFile(folder).open(QIODevice::WriteOnly));  // a plain file in the folder's place
    // DefTopRecord is 7 by now instead of 1000, so a save that got through would change the file
    // and show in the comparison below.
    EXPECT_THROW(SaveOptions(Store.get()), ERegistryException);
    // The name must be free before the folder can be moved back.
    QFile::remove(folder);
    ASSERT_TRUE(QDir(folder + u".moved"_qs).rename(folder + u".moved"_qs, folder));

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST(OptionsStore, AnUnwritableStoreRaisesAtAPlacementSaveAndLoadingOnlyTellsIt) {
    // The process's own store, with something that is not a file where its file belongs.
    TRegStore& store = TRegStore::User();
    // A folder is made at the path of the store's file, so the file can be neither read nor
    // written there.
    ASSERT_TRUE(QDir().mkpath(store.FilePath()));
    QStringList told;
    // The receiver captures told by reference, so the previous one is put back before told goes
    // out of scope.
    const auto previous = TRegStore::SetWarningReceiver([&](const QString& Text) { told << Text; });
    QWidget form;
    form.setGeometry(10, 20, 300, 200);
    EXPECT_THROW(SaveFormPlacement(&form, u"PLACEMENT_TEST"_qs), ERegistryException);
    // Drops whatever the failed save told, so the count covers the load alone.
    told.clear();
    // The path goes through the blocking folder and up again, so fresh uses the folder of the
    // user's store and meets the same obstacle.
    TRegStore fresh(store.FilePath() + u"/.."_qs);
    EXPECT_NO_THROW(LoadOptions(&fresh));
    EXPECT_EQ(told.size(), 2) << told.join(u'|').toStdString();  // the file in the way, then the write
    TRegStore::SetWarningReceiver(previous);
    // The process's own store outlives this test, so the blocking folder must go before anything
    // else uses it.
    QDir(store.FilePath()).removeRecursively();
}

}  // namespace
