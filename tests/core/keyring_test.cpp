// Runs against the real Secret Service that scripts/test starts on a private session bus.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QCoreApplication>
#include <QUuid>

#include "core/kxsub_keyring.h"

namespace {

QString UniqueKey() {
    return QStringLiteral("\\Software\\Maravel\\KXP24\\TEST\\") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool HasSessionBus() { return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"); }

TEST(Keyring, WriteReadDeleteKeepsTheExactText) {
    ASSERT_TRUE(HasSessionBus()) << "no session bus: run the tests through scripts/test";
    const QString key = UniqueKey();
    const QString password = QString::fromUtf16(u" p w パス ");
    ASSERT_TRUE(KeyringWrite(key, password).Ok());

    const TKeyringResult read = KeyringRead(key);
    ASSERT_TRUE(read.Ok()) << read.ErrorText.toStdString();
    EXPECT_EQ(read.Value, password);

    // The entry is findable by its service and settings path from outside the program.
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                                 QStringLiteral("kxp"), QStringLiteral("user"), key});
    ASSERT_TRUE(lookup.waitForFinished(5000));
    EXPECT_EQ(QString::fromUtf8(lookup.readAllStandardOutput()), password);

    EXPECT_TRUE(KeyringDelete(key).Ok());
    EXPECT_EQ(KeyringRead(key).Status, TKeyringStatus::NotFound);
    EXPECT_TRUE(KeyringDelete(key).Ok()) << "deleting a missing entry is not a failure";
}

TEST(Keyring, WithoutASessionBusEveryJobIsUnavailable) {
    // A child process of this test binary without the bus address (the child runs the case below).
    if (qEnvironmentVariableIsSet("KXP_KEYRING_CHILD")) {
        EXPECT_EQ(KeyringWrite(UniqueKey(), QStringLiteral("x")).Status, TKeyringStatus::Unavailable);
        EXPECT_EQ(KeyringRead(UniqueKey()).Status, TKeyringStatus::Unavailable);
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("KXP_KEYRING_CHILD"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=Keyring.WithoutASessionBusEveryJobIsUnavailable")});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

}  // namespace
