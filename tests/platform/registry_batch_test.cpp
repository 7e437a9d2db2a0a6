#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include "platform/registry/registry.h"
#include "platform/registry/regstore.h"

namespace {

QByteArray Content(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(RegistryBatch, ChangesOfManyKeysReachTheFileOnlyAtItsEnd) {
    QTemporaryDir temp;
    TRegStore store(temp.filePath(u"kxp"_qs));
    TRegistry reg(&store);
    {
        TRegBatch batch(&store);
        for (int i = 0; i < 30; ++i) {
            ASSERT_TRUE(reg.OpenKey(u"\\Software\\K%1"_qs.arg(i), true));
            reg.WriteInteger(u"V"_qs, i);
            reg.CloseKey();  // would write the file outside a batch
            EXPECT_FALSE(QFileInfo::exists(store.FilePath())) << "written before the batch ended, at " << i;
        }
        batch.Commit();
    }
    EXPECT_FALSE(store.HasPendingChanges());
    TRegStore later(temp.filePath(u"kxp"_qs));
    TRegistry check(&later);
    ASSERT_TRUE(check.OpenKeyReadOnly(u"\\Software\\K29"_qs));
    EXPECT_EQ(check.ReadInteger(u"V"_qs), 29);
}

TEST(RegistryBatch, AFailedWriteRaisesAndLeavesTheOldFileWhole) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(u"kxp"_qs);
    TRegStore store(folder);
    TRegistry reg(&store);
    ASSERT_TRUE(reg.OpenKey(u"\\Software\\Old"_qs, true));
    reg.WriteInteger(u"V"_qs, 1);
    reg.CloseKey();
    const QByteArray before = Content(store.FilePath());
    ASSERT_FALSE(before.isEmpty());

    // Another holder of the store's lock keeps the write from happening.
    QLockFile other(store.FilePath() + u".lock"_qs);
    ASSERT_TRUE(other.lock());
    {
        TRegBatch batch(&store);
        ASSERT_TRUE(reg.OpenKey(u"\\Software\\New"_qs, true));
        reg.WriteInteger(u"V"_qs, 2);
        reg.CloseKey();
        EXPECT_THROW(batch.Commit(), ERegistryException);
    }
    EXPECT_FALSE(store.LastError().isEmpty());
    EXPECT_EQ(Content(store.FilePath()), before);
    other.unlock();
    EXPECT_TRUE(store.Flush()) << "the changes stay pending and are written once the lock is free";
}

}  // namespace
