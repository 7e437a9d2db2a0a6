// Runs against the real Secret Service that scripts/test starts on a private session bus.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QCoreApplication>
#include <QUuid>

#include <QTemporaryDir>

#include <functional>

#include "core/kxreg.h"
#include "core/kxsub_keyring.h"
#include "core/kxsub_records.h"
#include "platform/registry/regstore.h"

namespace {

// Each call makes a new UUID, so entries left behind by another run can't be found by mistake. A
// test that writes and then reads has to keep the returned key in a variable.
QString UniqueKey() {
    return QStringLiteral("\\Software\\Maravel\\KXP24\\TEST\\") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Looks only at whether the variable has text. It doesn't connect, so a stale address still counts
// as a bus here.
bool HasSessionBus() { return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"); }

TEST(Keyring, WriteReadDeleteKeepsTheExactText) {
    ASSERT_TRUE(HasSessionBus()) << "no session bus: run the tests through scripts/test";
    const QString key = UniqueKey();
    // The blanks at both ends and inside, plus the Japanese letters, make the comparison fail if
    // the text is trimmed or passes through a narrow encoding.
    const QString password = QString::fromUtf16(u" p w パス ");
    ASSERT_TRUE(KeyringWrite(key, password).Ok());

    const TKeyringResult read = KeyringRead(key);
    ASSERT_TRUE(read.Ok()) << read.ErrorText.toStdString();
    EXPECT_EQ(read.Value, password);

    // The entry is findable by its service and settings path from outside the program.
    QProcess lookup;
    // The lookup matches on two attributes, server = kxp and user = the full settings path, so
    // these names are part of what other programs may rely on. If secret-tool can't be started,
    // the wait below returns false and the test stops there.
    lookup.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                                 QStringLiteral("kxp"), QStringLiteral("user"), key});
    ASSERT_TRUE(lookup.waitForFinished(5000));
    // Compared without trimming, so an added line break would fail too.
    EXPECT_EQ(QString::fromUtf8(lookup.readAllStandardOutput()), password);

    EXPECT_TRUE(KeyringDelete(key).Ok());
    EXPECT_EQ(KeyringRead(key).Status, TKeyringStatus::NotFound);
    EXPECT_TRUE(KeyringDelete(key).Ok()) << "deleting a missing entry is not a failure";
}

// One test in two roles. The parent starts this binary again without a bus, and the child, known
// by KXP_KEYRING_CHILD, does the real checks. A child process is used so that the parent's own
// environment stays as it is for the other tests.
TEST(Keyring, WithoutASessionBusEveryJobIsUnavailable) {
    // A child process of this test binary without the bus address (the child runs the case below).
    if (qEnvironmentVariableIsSet("KXP_KEYRING_CHILD")) {
        EXPECT_EQ(KeyringWrite(UniqueKey(), QStringLiteral("x")).Status, TKeyringStatus::Unavailable);
        EXPECT_EQ(KeyringRead(UniqueKey()).Status, TKeyringStatus::Unavailable);
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // D-Bus clients can also find or launch a bus through the X display, so removing the address
    // alone might not be enough.
    env.remove(QStringLiteral("DISPLAY"));
    // Without this mark the child would take the parent's path and start a further child.
    env.insert(QStringLiteral("KXP_KEYRING_CHILD"), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=Keyring.WithoutASessionBusEveryJobIsUnavailable")});
    ASSERT_TRUE(child.waitForFinished(30000));
    // A gtest binary exits with a non-zero code when a check fails. The child's merged output is
    // then shown as the reason.
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

// Runs this binary again for one test, with the environment changed by Edit.
void RunChild(const QString& Test, const std::function<void(QProcessEnvironment&)>& Edit) {
    // Starts from a copy of the current environment, so Edit names only the differences.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    Edit(env);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter="_qs + Test});
    // A failed ASSERT leaves this helper only. The calling test carries on with its next line.
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

TEST(Keyring, AnEntryThatCouldNotBeReadSurvivesTheSave) {
    // The child loads while its bus address leads nowhere (a keyring that failed at start),
    // then saves with the keyring back.
    const QString bus = qEnvironmentVariable("KXP_KEYRING_BUS");
    // An empty KXP_KEYRING_BUS means this is the parent. It hands the real address over in that
    // variable because the child's own bus variable is overwritten with a dead path.
    if (bus.isEmpty()) {
        ASSERT_TRUE(HasSessionBus()) << "no session bus: run the tests through scripts/test";
        const QString folder = u"\\Software\\Maravel\\KXP24\\TEST-"_qs + QUuid::createUuid().toString(QUuid::Id128);
        for (const QString& name : {u"Kept"_qs, u"Typed"_qs})
            ASSERT_TRUE(KeyringWrite(folder + u'\\' + name, u"before"_qs).Ok());
        RunChild(u"Keyring.AnEntryThatCouldNotBeReadSurvivesTheSave"_qs, [&](QProcessEnvironment& env) {
            env.insert(u"KXP_KEYRING_BUS"_qs, qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
            env.insert(u"KXP_KEYRING_FOLDER"_qs, folder);
            env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"unix:path=/nonexistent/bus"_qs);
            env.remove(u"DISPLAY"_qs);
        });
        // The child saved an empty text for Kept after a failed read. The old value must still be
        // there, because the empty text came from the failure and not from the user.
        EXPECT_EQ(KeyringRead(folder + u"\\Kept"_qs).Value, u"before"_qs) << "an unread entry is never deleted";
        EXPECT_EQ(KeyringRead(folder + u"\\Typed"_qs).Value, u"typed"_qs) << "a password the user typed is kept";
        for (const QString& name : {u"Kept"_qs, u"Typed"_qs}) KeyringDelete(folder + u'\\' + name);
        return;
    }

    QTemporaryDir temp;
    TRegStore store(temp.path());
    TkxRegistry reg(&store);
    ASSERT_TRUE(reg.OpenKey(qEnvironmentVariable("KXP_KEYRING_FOLDER"), true));
    QStringList loaded;
    {
        // This object is gone before the save below, which uses a new one. What is known about the
        // failed read therefore can't depend on this object's members.
        TKeptPasswords passwords;
        for (const QString& name : {u"Kept"_qs, u"Typed"_qs}) loaded << passwords.Load(reg, name);
    }
    // Both entries hold "before" in the keyring, so empty texts here prove that the reads failed.
    // Without that the rest would test an ordinary save.
    EXPECT_EQ(loaded, (QStringList{QString(), QString()})) << "the keyring should have failed";
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.toLocal8Bit());
    TKeptPasswords passwords;
    // An empty text for an entry that could not be read leaves the entry alone, while the typed
    // text in the next line replaces "before".
    passwords.Save(reg, u"Kept"_qs, QString());
    passwords.Save(reg, u"Typed"_qs, u"typed"_qs);
}

}  // namespace
