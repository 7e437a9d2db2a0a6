// The store's file against real processes: a writer killed at random moments, and two writers
// at once. The writers are this binary run again for one test.

#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include "platform/registry/registry.h"
#include "platform/registry/regstore.h"

namespace {

constexpr int ValueCount = 8;

QString ValueName(int I) { return u"V%1"_qs.arg(I); }

// Every value of the key is set to one number in one write, so a file that holds mixed
// numbers was torn.
void WriteGeneration(TRegistry& Reg, const QString& Key, int Generation) {
    if (!Reg.OpenKey(Key, true)) throw ERegistryException(u"cannot open "_qs + Key);
    for (int i = 0; i < ValueCount; ++i) Reg.WriteInteger(ValueName(i), Generation);
    Reg.CloseKey();
}

// The generation the folder's file holds; fails the test when it is torn or unreadable.
int ReadGeneration(const QString& Folder, const QString& Key) {
    TRegStore store(Folder);
    TRegistry reg(&store);
    EXPECT_TRUE(store.TakeWarnings().isEmpty()) << "the file did not parse";
    if (!reg.OpenKeyReadOnly(Key)) {
        ADD_FAILURE() << "no key " << Key.toStdString();
        return -1;
    }
    const int first = reg.ReadInteger(ValueName(0));
    for (int i = 1; i < ValueCount; ++i)
        EXPECT_EQ(reg.ReadInteger(ValueName(i)), first) << "a torn write at value " << i;
    return first;
}

QProcess* StartWriter(const QString& Folder, const QString& Key, int Count, QObject* Parent) {
    auto* child = new QProcess(Parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"KXP_WRITER_FOLDER"_qs, Folder);
    env.insert(u"KXP_WRITER_KEY"_qs, Key);
    env.insert(u"KXP_WRITER_COUNT"_qs, QString::number(Count));
    child->setProcessEnvironment(env);
    child->start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=RegistryWriter.Run"_qs});
    return child;
}

// The writer: from the file's generation up, one write after another; "go" once the first
// write is done. Count 0: until killed.
TEST(RegistryWriter, Run) {
    const QString folder = qEnvironmentVariable("KXP_WRITER_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "runs only as a writer process";
    const QString key = qEnvironmentVariable("KXP_WRITER_KEY");
    const int count = qEnvironmentVariableIntValue("KXP_WRITER_COUNT");
    TRegStore store(folder);
    TRegistry reg(&store);
    int generation = reg.OpenKeyReadOnly(key) ? reg.ReadInteger(ValueName(0)) : 0;
    for (int n = 0; count == 0 || n < count; ++n) {
        WriteGeneration(reg, key, ++generation);
        if (n == 0) {
            fputs("go\n", stdout);
            fflush(stdout);
        }
    }
}

TEST(RegistryKill, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewValues) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(u"kxp"_qs);
    const QString key = u"\\Software\\Kill"_qs;
    {
        TRegStore seed(folder);
        TRegistry reg(&seed);
        WriteGeneration(reg, key, 0);
    }
    int last = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<QProcess> child(StartWriter(folder, key, 0, nullptr));
        QByteArray said;
        while (!said.contains("go\n") && child->waitForReadyRead(30000)) said += child->readAllStandardOutput();
        ASSERT_TRUE(said.contains("go\n")) << said.toStdString() << child->readAllStandardError().toStdString();
        QThread::usleep(QRandomGenerator::global()->bounded(20000));
        ::kill(pid_t(child->processId()), SIGKILL);
        ASSERT_TRUE(child->waitForFinished(10000));
        const int now = ReadGeneration(folder, key);
        EXPECT_GT(now, last) << "the writer's first write was lost";
        last = now;
        ASSERT_FALSE(HasFailure());
    }
    EXPECT_TRUE(QDir(folder).entryList({u"*.damaged-*"_qs}).isEmpty());
}

TEST(RegistryKill, TwoLiveWritersBothLandTheirValues) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(u"kxp"_qs);
    QObject owner;
    constexpr int Writes = 40;
    QProcess* first = StartWriter(folder, u"\\Software\\One"_qs, Writes, &owner);
    QProcess* second = StartWriter(folder, u"\\Software\\Two"_qs, Writes, &owner);
    for (QProcess* child : {first, second}) {
        ASSERT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    }
    EXPECT_EQ(ReadGeneration(folder, u"\\Software\\One"_qs), Writes);
    EXPECT_EQ(ReadGeneration(folder, u"\\Software\\Two"_qs), Writes);
}

}  // namespace
