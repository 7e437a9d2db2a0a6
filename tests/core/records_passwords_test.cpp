// Passwords of the option records: kept in the real keyring that scripts/test starts, never in
// the store; old store values are read and moved; without a session bus nothing is kept and
// the user is told once.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "core/kxreg.h"
#include "core/kxsub_keyring.h"
#include "core/kxsub_records.h"
#include "core/kxsub_scramble.h"
#include "options_fixture.h"
#include "platform/encoding/encoding.h"

namespace {

using kxtest::OptionsTest;

// Each path joins the subkey and the value name. The tests use them to look into the keyring
// directly, without going through the option records.
const QString DBTestKey = u"\\Software\\Maravel\\KXP24\\DBTEST\\Password"_qs;
const QString ExpdpKey = u"\\Software\\Maravel\\KXP24\\EXPORT_DP\\Pass"_qs;

// The text goes through the ANSI encoding before it is scrambled, so Japanese text works too.
// Scrambling starts at random, so two calls with the same text can differ; a test that compares
// stored text must keep one result.
QString StoredForm(const QString& Password) {
    QByteArray stored;
    ScramblePassword(TEncoding::ANSI()->GetBytes(Password), stored);
    return QString::fromLatin1(stored);
}

// The base fixture is set up first and torn down last, so the store exists for as long as the
// notice handler is replaced.
class PasswordsTest : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        FPrevious = TKeptPasswords::SetNotice([this](const QString& Text) { Notices << Text; });
    }
    void TearDown() override {
        // The handler captures this fixture, so the previous one must be back before the fixture
        // is destroyed.
        TKeptPasswords::SetNotice(FPrevious);
        OptionsTest::TearDown();
    }

    // Searching the raw bytes finds a password wherever it landed in the store, not only under its
    // own value name.
    QByteArray FileBytes() {
        QFile file(StoreFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Empty passwords through a save: the keyring entries go (through the program's own path).
    void ClearKeptPasswords() {
        GlobalExpdpOption.Pass.clear();
        GlobalImpdpOption.Pass.clear();
        GlobalTrcOption.PlanPass.clear();
        GlobalDBTestOption.Password.clear();
        SaveOptions(Store.get());
    }

    QStringList Notices;

private:
    TKeptPasswords::TNotice FPrevious;
};

TEST_F(PasswordsTest, TheKeyringKeepsThemAndTheStoreNever) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        << "no session bus: run the tests through scripts/test";
    // The keyring is not part of the store, so entries left by an earlier test are cleared before
    // anything is checked.
    LoadOptions(Store.get());
    ClearKeptPasswords();

    // Typed with blanks: kept exactly, under the value's settings path.
    GlobalDBTestOption.Password = u"p w "_qs;
    SaveOptions(Store.get());
    const TKeyringResult kept = KeyringRead(DBTestKey);
    ASSERT_TRUE(kept.Ok()) << kept.ErrorText.toStdString();
    EXPECT_EQ(kept.Value, u"p w "_qs);
    // Neither the value name nor the plain text may be in the file.
    EXPECT_FALSE(FileBytes().contains("Password"));
    EXPECT_FALSE(FileBytes().contains("p w"));
    Restart();
    LoadOptions(Store.get());
    EXPECT_EQ(GlobalDBTestOption.Password, u"p w "_qs);
    ClearKeptPasswords();
    // Saving an empty password removes the entry; it does not keep an empty one.
    EXPECT_EQ(KeyringRead(DBTestKey).Status, TKeyringStatus::NotFound);

    // Values brought over: the stored form, and DBTEST's older plain text.
    Open(u"EXPORT_DP"_qs)->WriteString(u"Pass"_qs, StoredForm(u"secret"_qs));
    // Ten letters are far shorter than the 132 characters that a short password takes when
    // scrambled. The load must hand such text back unchanged.
    Open(u"DBTEST"_qs)->WriteString(u"Password"_qs, u"abcdefghij"_qs);
    Open(u"TRACE"_qs)->WriteString(u"PlanPass"_qs, StoredForm(u"パス"_qs));
    Restart();
    LoadOptions(Store.get());
    EXPECT_EQ(GlobalExpdpOption.Pass, u"secret"_qs);
    EXPECT_EQ(GlobalDBTestOption.Password, u"abcdefghij"_qs);
    EXPECT_EQ(GlobalTrcOption.PlanPass, u"パス"_qs);
    EXPECT_TRUE(GlobalImpdpOption.Pass.isEmpty());
    // This save does the move: it puts the passwords into the keyring and removes the old values
    // from the store.
    SaveOptions(Store.get());
    EXPECT_EQ(KeyringRead(ExpdpKey).Value, u"secret"_qs);
    EXPECT_EQ(KeyringRead(DBTestKey).Value, u"abcdefghij"_qs);
    Restart();
    EXPECT_FALSE(Open(u"EXPORT_DP"_qs)->ValueExists(u"Pass"_qs));
    EXPECT_FALSE(Open(u"DBTEST"_qs)->ValueExists(u"Password"_qs));
    EXPECT_FALSE(Open(u"TRACE"_qs)->ValueExists(u"PlanPass"_qs));
    EXPECT_TRUE(Notices.isEmpty());

    // A cleared password also drops the entry and an old value, so nothing comes back.
    LoadOptions(Store.get());
    // The record still holds abcdefghij here. If the save removed only the keyring entry, the next
    // load would pick up "stale".
    Open(u"DBTEST"_qs)->WriteString(u"Password"_qs, u"stale"_qs);
    ClearKeptPasswords();
    Restart();
    LoadOptions(Store.get());
    EXPECT_TRUE(GlobalDBTestOption.Password.isEmpty());
    EXPECT_TRUE(GlobalExpdpOption.Pass.isEmpty());
    EXPECT_EQ(KeyringRead(ExpdpKey).Status, TKeyringStatus::NotFound);
}

TEST_F(PasswordsTest, WithoutASessionBusNothingIsKeptAndTheUserIsToldOnce) {
    // Runs again as a child process of this binary without the bus address.
    if (!qEnvironmentVariableIsSet("KXP_PASSWORDS_CHILD")) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"DBUS_SESSION_BUS_ADDRESS"_qs);
        // D-Bus can also find or launch a session bus through the X display, so removing the
        // address alone is not enough.
        env.remove(u"DISPLAY"_qs);
        env.insert(u"KXP_PASSWORDS_CHILD"_qs, u"1"_qs);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--gtest_filter=PasswordsTest.WithoutASessionBusNothingIsKeptAndTheUserIsToldOnce"_qs});
        ASSERT_TRUE(child.waitForFinished(60000));
        // A failed check in the child gives a nonzero exit code, and its merged output is then
        // shown here.
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }

    const QString old = StoredForm(u"old"_qs);
    Open(u"TRACE"_qs, true)->WriteString(u"PlanPass"_qs, old);
    LoadOptions(Store.get());
    EXPECT_EQ(GlobalTrcOption.PlanPass, u"old"_qs) << "old values still load";
    EXPECT_TRUE(Notices.isEmpty()) << "loading is silent";

    GlobalDBTestOption.Password = u"kept-one"_qs;
    GlobalExpdpOption.Pass = u"kept-two"_qs;
    SaveOptions(Store.get());
    GlobalDBTestOption.Password = u"kept-three"_qs;
    SaveOptions(Store.get());
    // Two saves with three new passwords between them must add up to exactly one notice.
    EXPECT_EQ(Notices, QStringList{u"キーリングを利用できないため、パスワードは保存されません。"_qs});

    Restart();
    EXPECT_FALSE(Open(u"DBTEST"_qs)->ValueExists(u"Password"_qs));
    EXPECT_FALSE(Open(u"EXPORT_DP"_qs)->ValueExists(u"Pass"_qs));
    // With no keyring to move it to, removing the old value would lose the password.
    EXPECT_EQ(Open(u"TRACE"_qs)->ReadString(u"PlanPass"_qs), old) << "an old value stays";
    EXPECT_FALSE(FileBytes().contains("kept-"));
}

}  // namespace
