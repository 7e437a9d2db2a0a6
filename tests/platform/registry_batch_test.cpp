/*
 * Exercises TRegBatch, which gathers changes to many keys of a TRegStore so that they reach the
 * file together at Commit or not at all. The changes go through a TRegistry on the store while the
 * batch object is alive. The result is then read as raw bytes or through a second TRegStore on the
 * same folder, because the first store's memory does not prove what is on disk. Failures are
 * provoked by a held lock file, by a folder standing at the file's path, and by an exception that
 * leaves the batch's scope.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <stdexcept>

#include "platform/registry/registry.h"
#include "platform/registry/regstore.h"

namespace {

// Empty stands for a missing file too, so a copy kept for a later comparison is worth something
// only once it is known not to be empty.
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
    // A fresh store has nothing in memory, so finding K29, the last of the thirty keys, proves
    // that it was written.
    TRegStore later(temp.filePath(u"kxp"_qs));
    TRegistry check(&later);
    ASSERT_TRUE(check.OpenKeyReadOnly(u"\\Software\\K29"_qs));
    EXPECT_EQ(check.ReadInteger(u"V"_qs), 29);
}

TEST(RegistryBatch, AFailedBatchRaisesAndIsDroppedWhole) {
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
        // After the failure the store's memory must match the file again; otherwise the key New
        // would show up in reads and go out with a later save.
        EXPECT_THROW(batch.Commit(), ERegistryException);
    }
    EXPECT_FALSE(store.LastError().isEmpty());
    EXPECT_EQ(Content(store.FilePath()), before);
    EXPECT_FALSE(reg.KeyExists(u"\\Software\\New"_qs)) << "the failed batch is taken back";
    EXPECT_FALSE(store.HasPendingChanges());
    // The store needs the lock for its next write, so it has to be free before the key is closed
    // below.
    other.unlock();

    // Nothing of the failed batch reaches the file later, also with the next write.
    ASSERT_TRUE(reg.OpenKey(u"\\Software\\Old"_qs, false));
    reg.WriteInteger(u"W"_qs, 3);
    reg.CloseKey();
    TRegStore later(folder);
    TRegistry check(&later);
    EXPECT_FALSE(check.KeyExists(u"\\Software\\New"_qs));
    ASSERT_TRUE(check.OpenKeyReadOnly(u"\\Software\\Old"_qs));
    // Still the value from before the failed batch, next to W, which was saved after it.
    EXPECT_EQ(check.ReadInteger(u"V"_qs), 1);
    EXPECT_EQ(check.ReadInteger(u"W"_qs), 3);
}

TEST(RegistryBatch, ABatchLeftByAnExceptionTakesBackItsChanges) {
    QTemporaryDir temp;
    TRegStore store(temp.filePath(u"kxp"_qs));
    TRegistry reg(&store);
    ASSERT_TRUE(reg.OpenKey(u"\\Software\\List\\0"_qs, true));
    reg.WriteString(u"Title"_qs, u"old"_qs);
    reg.CloseKey();
    const QByteArray before = Content(store.FilePath());

    try {
        TRegBatch batch(&store);
        // The batch first deletes the whole branch and then builds part of it anew, so taking it
        // back has to restore removed keys as well as drop new ones.
        ASSERT_TRUE(reg.DeleteKey(u"\\Software\\List"_qs));
        ASSERT_TRUE(reg.OpenKey(u"\\Software\\List\\0"_qs, true));
        reg.WriteString(u"Title"_qs, u"half"_qs);
        // Leaves the scope without Commit and with the key still open; the batch's destruction is
        // what takes the changes back.
        throw std::runtime_error("refused half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(store.HasPendingChanges());
    // Nothing is pending any more, so this succeeds and leaves the bytes as they were.
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(Content(store.FilePath()), before);
    ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\Software\\List\\0"_qs));
    EXPECT_EQ(reg.ReadString(u"Title"_qs), u"old"_qs);
}

TEST(RegistryBatch, AFolderWhereTheFileBelongsIsNeitherReadNorReplaced) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(u"kxp"_qs);
    {
        TRegStore seed(folder);
        // Declared after seed and therefore destroyed before it; the open key is written at that
        // point.
        TRegistry reg(&seed);
        ASSERT_TRUE(reg.OpenKey(u"\\Software\\A"_qs, true));
        reg.WriteInteger(u"V"_qs, 1);
    }
    TRegStore store(folder);
    TRegistry reg(&store);
    ASSERT_TRUE(reg.KeyExists(u"\\Software\\A"_qs));
    // Replaced by a folder while the program runs.
    ASSERT_TRUE(QFile::remove(store.FilePath()));
    // Makes a folder with the file's name. The subfolder in it serves as a marker: had the folder
    // been renamed or replaced, "inside" would be missing from this path.
    ASSERT_TRUE(QDir().mkpath(store.FilePath() + u"/inside"_qs));
    TRegBatch batch(&store);
    ASSERT_TRUE(reg.OpenKey(u"\\Software\\B"_qs, true));
    reg.WriteInteger(u"V"_qs, 2);
    reg.CloseKey();
    EXPECT_THROW(batch.Commit(), ERegistryException);
    EXPECT_TRUE(QFileInfo(store.FilePath() + u"/inside"_qs).isDir()) << "the folder was moved or replaced";

    // Starting with the folder there: defaults, one warning, and still nothing replaced.
    TRegStore later(folder);
    TRegistry check(&later);
    EXPECT_FALSE(check.KeyExists(u"\\Software\\A"_qs));
    EXPECT_EQ(later.TakeWarnings().size(), 1);
    ASSERT_TRUE(check.OpenKey(u"\\Software\\C"_qs, true));
    check.WriteInteger(u"V"_qs, 3);
    // Flush reports the refused write by its return value, where Commit raises.
    EXPECT_FALSE(check.Flush());
    EXPECT_TRUE(QFileInfo(store.FilePath() + u"/inside"_qs).isDir());
}

TEST(RegistryBatch, AnEmptyLockFileLeftByAKillNeverBlocksASave) {
    QTemporaryDir temp;
    TRegStore store(temp.filePath(u"kxp"_qs));
    TRegistry reg(&store);
    ASSERT_TRUE(reg.OpenKey(u"\\Software"_qs, true));
    reg.CloseKey();
    // What a kill between creating the lock file and writing into it leaves.
    QFile left(store.FilePath() + u".lock"_qs);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();

    TRegBatch batch(&store);
    ASSERT_TRUE(reg.OpenKey(u"\\Software"_qs, true));
    reg.WriteInteger(u"V"_qs, 1);
    reg.CloseKey();
    EXPECT_NO_THROW(batch.Commit());
    // The batch object is still in scope, but after Commit it no longer holds changes back: this
    // key is found by the fresh store below.
    EXPECT_NO_THROW(reg.OpenKey(u"\\Software\\Next"_qs, true));
    EXPECT_NO_THROW(reg.CloseKey());
    TRegStore later(temp.filePath(u"kxp"_qs));
    TRegistry check(&later);
    ASSERT_TRUE(check.OpenKeyReadOnly(u"\\Software"_qs));
    EXPECT_EQ(check.ReadInteger(u"V"_qs), 1);
    EXPECT_TRUE(check.KeyExists(u"\\Software\\Next"_qs));
}

}  // namespace
