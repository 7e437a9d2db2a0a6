// The PostgreSQL installation folder from the machine keys.

#include <gtest/gtest.h>

#include <QFileInfo>

#include "core/kxsub.h"
#include "core/kxsub_env.h"
#include "platform/registry/regmachine.h"
#include "platform/registry/regstore.h"
#include "platform/registry/regtree.h"

namespace {

// Finds the PostgreSQL folder in machine stores whose keys each test supplies through a callback.
// The Location value is preferred, and the subkeys of Installations are the fallback. The result
// stays in GlobalPgInstallDir and ends later searches, so it is cleared around each test;
// otherwise one test's folder would answer the next.
class EnvPgInstallDir : public ::testing::Test {
protected:
    void SetUp() override { GlobalPgInstallDir.clear(); }
    void TearDown() override { GlobalPgInstallDir.clear(); }

    // Not in version order, and 9.6 would come after 15 if the versions were compared as text.
    const QList<TPgInstallation> Three{{u"/opt/pg/13"_qs, u"/opt/pg/13/bin"_qs, u"13"_qs},
                                       {u"/opt/pg/9.6"_qs, u"/opt/pg/9.6/bin"_qs, u"9.6"_qs},
                                       {u"/opt/pg/15"_qs, u"/opt/pg/15/bin"_qs, u"15"_qs}};
};

TEST_F(EnvPgInstallDir, LocationOfTheNewestInstallation) {
    TRegStore machine([this](TRegKeyTree& tree) { AddPgInstallationKeys(tree, Three); });
    GetPgInstallDir(&machine);
    EXPECT_EQ(GlobalPgInstallDir, u"/opt/pg/15"_qs);
}

TEST_F(EnvPgInstallDir, BaseDirectoryOfTheLastInstallationsSubkey) {
    // No global key: the last of the three subkeys, in the store's order, decides.
    TRegStore machine([](TRegKeyTree& tree) {
        const QStringList root{u"SOFTWARE"_qs, u"PostgreSQL"_qs, u"Installations"_qs};
        // Number 016 is added in the middle, so the expected result follows the order of the names
        // and not the order of adding.
        for (const char* name : {"postgresql-010", "postgresql-016", "postgresql-012"})
            tree.Apply({TRegChange::SetValue, root + QStringList{QString::fromLatin1(name)},
                        TRegValue::String(u"Base Directory"_qs, u"/base/"_qs + QString::fromLatin1(name))});
    });
    GetPgInstallDir(&machine);
    EXPECT_EQ(GlobalPgInstallDir, u"/base/postgresql-016"_qs);

    // Once set, later calls read nothing.
    bool read = false;
    // The callback runs when the store is first read, so the flag shows whether the second call
    // looked at it.
    TRegStore other([&read](TRegKeyTree&) { read = true; });
    GetPgInstallDir(&other);
    EXPECT_FALSE(read);
    EXPECT_EQ(GlobalPgInstallDir, u"/base/postgresql-016"_qs);
}

TEST_F(EnvPgInstallDir, NothingFoundLeavesItEmptyAndSearchesAgain) {
    // An empty result is not remembered, which lets the next call search another store.
    TRegStore empty([](TRegKeyTree&) {});
    GetPgInstallDir(&empty);
    EXPECT_TRUE(GlobalPgInstallDir.isEmpty());

    // A Location of the wrong type counts as missing; the Installations subkey still answers.
    TRegStore odd([this](TRegKeyTree& tree) {
        AddPgInstallationKeys(tree, Three.mid(0, 1));
        // Replaces the text that AddPgInstallationKeys stored under the same name.
        TRegValue dword;
        dword.Name = u"Location"_qs;
        dword.Type = rdInteger;
        tree.Apply({TRegChange::SetValue,
                    {u"SOFTWARE"_qs, u"PostgreSQL Global Development Group"_qs, u"PostgreSQL"_qs},
                    dword});
    });
    GetPgInstallDir(&odd);
    EXPECT_EQ(GlobalPgInstallDir, u"/opt/pg/13"_qs);
}

TEST_F(EnvPgInstallDir, ThisMachineNamesTheFolderAboveBin) {
    // Without an argument the real machine is searched, so the outcome depends on what is
    // installed there.
    GetPgInstallDir();
    if (GlobalPgInstallDir.isEmpty()) GTEST_SKIP() << "no PostgreSQL installation on this machine";
    EXPECT_TRUE(QFileInfo(GlobalPgInstallDir + u"/bin/pg_dump"_qs).isExecutable())
        << GlobalPgInstallDir.toStdString();
}

}  // namespace
