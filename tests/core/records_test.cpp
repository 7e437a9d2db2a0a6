// Feature option records in their subkeys: defaults a save writes, the unstored fields, list
// and file-name forms, and round trips of every stored value.

#include <gtest/gtest.h>

#include <QVariant>

#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_records.h"
#include "options_fixture.h"
#include "platform/registry/registry.h"

namespace {

using kxtest::ChangeEveryValue;
using kxtest::OptionsTest;
using kxtest::Snapshot;

// The round trip at the end walks these subkeys; a subkey that is not listed here is not covered
// by it.
const char* const FeatureKeys[] = {"PRINTOPTION", "TEXTOUT", "EXPORT",    "IMPORT", "EXPORT_DP",
                                   "IMPORT_DP",   "LOADER",  "STATSPACK", "TRACE",  "COMP",
                                   "PERFORM",     "LOCK",    "FORMAT",    "DBTEST", "DB"};

TEST_F(OptionsTest, ASaveOfDefaultsWritesTheTabledValues) {
    // The default of TrcPgm is built from this folder: /opt/client gives
    // /opt/client/BIN/TKPROF.EXE. It is set before the load so that it is in place when the
    // default is made.
    GlobalOracleHome = u"/opt/client"_qs;
    LoadOptions(Store.get());
    // Fields that are never stored stay out, whatever they hold.
    GlobalExpOption.Pass = u"hidden"_qs;
    GlobalExpOption.BufSize = 5;
    GlobalExpOption.Indexes = true;
    GlobalExpOption.Rows = true;
    GlobalExpOption.Statics = 3;
    SaveOptions(Store.get());
    Restart();

    // The folder already ends with its separator, so file names are appended directly.
    const QString docs = GlobalDocumentDir;
    // The type of Expected also chooses how a value is read: an int goes through ReadInteger,
    // anything else through ReadString. Flags are stored as the integers 0 and 1.
    const struct {
        const char* Key;
        const char* Value;
        QVariant Expected;
    } cases[] = {
        {"PRINTOPTION", "LeftMargin", 20},
        {"PRINTOPTION", "Orientation", 0},
        {"PRINTOPTION", "FontName", u"ＭＳ ゴシック"_qs},
        {"TEXTOUT", "SubDir", 0},
        {"TEXTOUT", "Schema", 1},
        {"TEXTOUT", "SameName", 1},
        {"TEXTOUT", "Path", docs},
        {"TEXTOUT", "NameTable", QString()},
        {"COMP", "Equrl", 1},
        {"COMP", "NotEqurl", 1},
        {"COMP", "Only1", 1},
        {"COMP", "Only2", 1},
        {"EXPORT", "FileName", docs + u"bkupdat.dmp"_qs},
        {"EXPORT", "LogFile", docs + u"psql_bkup.log"_qs},
        {"IMPORT", "FileName", docs + u"bkupdat.dmp"_qs},
        {"IMPORT", "LogFile", docs + u"psql_res.log"_qs},
        {"EXPORT_DP", "FileName", u"EXPDPDAT.DMP"_qs},
        {"EXPORT_DP", "Constraints", 1},
        {"EXPORT_DP", "LogFile", u"EXPDP.LOG"_qs},
        {"IMPORT_DP", "LogFile", u"IMPDP.LOG"_qs},
        {"LOADER", "HeaderTo", 1},
        {"LOADER", "OidTo", 0},
        {"LOADER", "OidFrom", 1},
        {"LOADER", "SaveDir", docs},
        {"STATSPACK", "REPORT", docs + u"REPORT.LST"_qs},
        {"STATSPACK", "STATSPACK", QString()},
        {"TRACE", "TKPROF", 0},
        {"TRACE", "Explan", 1},
        {"TRACE", "Aggregate", 1},
        {"TRACE", "PlanUser", QString()},
        {"TRACE", "TrcPgm", u"/opt/client/BIN/TKPROF.EXE"_qs},
        {"LOCK", "AlertPath", QString()},
        {"FORMAT", "Indent", 4},
        {"FORMAT", "ItemTrans", 2},
        {"FORMAT", "ReserveTrans", 0},
        {"DBTEST", "Session", 10},
        {"DBTEST", "Error", 1},
        {"DB", "AutoConfPath", QString()},
    };
    for (const auto& c : cases) {
        auto reg = Open(QString::fromLatin1(c.Key));
        const QString name = QString::fromLatin1(c.Value);
        // Both sides end up as variants of the same type, so the comparison covers the value
        // alone. For FORMAT, Indent the table holds the int 4, and ReadInteger must return 4.
        const QVariant stored = c.Expected.typeId() == QMetaType::Int ? QVariant(reg->ReadInteger(name))
                                                                      : QVariant(reg->ReadString(name));
        EXPECT_EQ(stored, c.Expected) << c.Key << "\\" << c.Value;
    }

    // This value is binary, so neither reader of the table fits it. Its default is eight zero
    // bytes.
    auto perform = Open(u"PERFORM"_qs);
    EXPECT_EQ(perform->ReadBinaryData(u"LastAutoSave"_qs), QByteArray(8, '\0'));

    // The count catches a value that is added or lost, and the list of names catches an unstored
    // field that slips in. Names are compared without regard to case, so another spelling is found
    // too.
    const QStringList exported = ValueNames(u"EXPORT"_qs);
    EXPECT_EQ(exported.size(), 32);
    for (const char* absent : {"Pass", "BufSize", "RecSize", "Indexes", "Rows", "Constraints", "Compress",
                               "IncType", "Records", "Consistent", "Statics", "ExpFile"})
        EXPECT_FALSE(exported.contains(QString::fromLatin1(absent), Qt::CaseInsensitive)) << absent;
    EXPECT_EQ(ValueNames(u"IMPORT"_qs).size(), 27);
}

TEST_F(OptionsTest, FileNamesListsAndOrdinalsReadBack) {
    {
        // An empty file name in the store counts as none, so the load gives the default name in
        // the document folder.
        Open(u"IMPORT"_qs, true)->WriteString(u"FileName"_qs, QString());
        // The load does not take over the ordinal 2; it gives poPortrait.
        Open(u"PRINTOPTION"_qs, true)->WriteInteger(u"Orientation"_qs, 2);
        // Both line endings separate items, and no carriage return stays behind: the text splits
        // into a, b and c.
        Open(u"TRACE"_qs, true)->WriteString(u"Path"_qs, u"a\nb\r\nc"_qs);
    }
    LoadOptions(Store.get());
    EXPECT_EQ(GlobalImpOption.ImpFile, GlobalDocumentDir + u"bkupdat.dmp"_qs);
    EXPECT_EQ(GlobalPrintOption.Orientation, poPortrait);
    EXPECT_EQ(GlobalTrcOption.Path, (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));

    GlobalImpdpOption.Constraints = false;
    GlobalPrintOption.Orientation = poLandscape;
    // The empty item in the middle must keep its place. The list is joined with CR LF and nothing
    // follows the last item, so two line breaks stand between db1=s.t and db2=x.y, and loading
    // gives three items again.
    GlobalScriptOption.NameTable = {u"db1=s.t"_qs, QString(), u"db2=x.y"_qs};
    GlobalAlertPaths = {u"/var/log/a"_qs};
    SaveOptions(Store.get());
    Restart();
    EXPECT_EQ(Open(u"TEXTOUT"_qs)->ReadString(u"NameTable"_qs), u"db1=s.t\r\n\r\ndb2=x.y"_qs);

    LoadOptions(Store.get());
    EXPECT_FALSE(GlobalImpdpOption.Constraints);
    EXPECT_EQ(GlobalPrintOption.Orientation, poLandscape);
    EXPECT_EQ(GlobalScriptOption.NameTable.size(), 3);
    EXPECT_EQ(GlobalScriptOption.NameTable.value(2), u"db2=x.y"_qs);
    EXPECT_EQ(GlobalAlertPaths, QStringList{u"/var/log/a"_qs});
}

// A value that the load ignores or the save writes differently no longer matches the snapshot
// taken after the change.
TEST_F(OptionsTest, EveryStoredFeatureValueChangedSurvivesALoadAndASave) {
    // The first save creates the stored values, so that there is something to change in each
    // subkey.
    LoadOptions(Store.get());
    SaveOptions(Store.get());
    // Subkey, then value name, then the changed value.
    QMap<QString, QMap<QString, QVariant>> changed;
    for (const char* key : FeatureKeys) {
        auto reg = Open(QString::fromLatin1(key));
        ChangeEveryValue(*reg);
        changed[QString::fromLatin1(key)] = Snapshot(*reg);
    }

    Restart();
    LoadOptions(Store.get());
    // These checks show that the changes reached the records: bkupdat.dmp gained an x, Indent went
    // from 4 to 5 and Equrl from 1 to false. Without them the comparison below would also pass if
    // neither the load nor the save touched the store.
    EXPECT_EQ(GlobalExpOption.ExpFile, GlobalDocumentDir + u"bkupdat.dmpx"_qs);
    EXPECT_TRUE(GlobalScriptOption.Dir);
    EXPECT_EQ(GlobalScriptOption.Owner, 0);
    EXPECT_FALSE(GlobalCompOption.Equrl);
    EXPECT_EQ(GlobalFormatOption.Indent, 5);
    SaveOptions(Store.get());
    Restart();
    for (auto key = changed.cbegin(); key != changed.cend(); ++key) {
        const QMap<QString, QVariant> saved = Snapshot(*Open(key.key()));
        // Equal sizes rule out extra values. A missing one shows up in the loop, where value()
        // returns an invalid variant that differs from the stored one.
        EXPECT_EQ(saved.size(), key.value().size()) << key.key().toStdString();
        for (auto it = key.value().cbegin(); it != key.value().cend(); ++it)
            EXPECT_EQ(saved.value(it.key()), it.value())
                << key.key().toStdString() << "\\" << it.key().toStdString();
    }
}

}  // namespace
