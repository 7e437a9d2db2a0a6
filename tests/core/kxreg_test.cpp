/*
 * Tests the typed readers of TkxRegistry, which answer either the stored value or the default
 * passed in, and the life of the global registry object. The fixture writes one value of each kind
 * into a store in a temporary folder. Two tables of small reader functions then run against it,
 * first with the key open and then without an open key. The last test doesn't use the fixture: it
 * starts and ends the core services and looks at GlobalRegistry.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QVariant>

#include <functional>

#include "core/kxreg.h"
#include "core/kxsub.h"
#include "platform/registry/regstore.h"

namespace {

// The two moments differ in both date and time, so a result can't be mistaken for the other one.
const QDateTime Stored(QDate(2024, 5, 1), QTime(9, 30));
const QDateTime Fallback(QDate(2000, 1, 1), QTime(0, 0));

class KxRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store is new for each test, so the key doesn't exist yet and the true argument has
        // to create it.
        ASSERT_TRUE(Reg.OpenKey(u"\\Software\\Maravel\\KXP24\\TEST"_qs, true));
        Reg.WriteInteger(u"Two"_qs, 2);
        Reg.WriteInteger(u"Zero"_qs, 0);
        Reg.WriteString(u"One"_qs, u"1"_qs);
        Reg.WriteString(u"Empty"_qs, QString());
        Reg.WriteString(u"Text"_qs, u"abc"_qs);
        Reg.WriteExpandString(u"Expand"_qs, u"%TEMP%"_qs);
        Reg.WriteDateTime(u"When"_qs, Stored);
        Reg.WriteFloat(u"Half"_qs, 0.5);
        Reg.WriteCurrency(u"Money"_qs, 12345);
        // Date-times, floats and currency take 8 bytes. These two values lie on either side of
        // that, so a reader that checked only for "enough bytes" would accept the longer one.
        Reg.WriteBinaryData(u"Four"_qs, QByteArray(4, '\x7f'));
        Reg.WriteBinaryData(u"Sixteen"_qs, QByteArray(16, '\x7f'));
    }

    // Each member is built from the one before it and destroyed in reverse order. Keep this order,
    // or Store and Reg would start from something that doesn't exist yet.
    QTemporaryDir Temp;
    TRegStore Store{Temp.path()};
    TkxRegistry Reg{&Store};
};

// The results are wrapped in QVariant so that readers with different return types fit into one
// table.
struct ReaderCase {
    const char* What;
    std::function<QVariant(const TkxRegistry&)> Read;
    QVariant Expected;
};

TEST_F(KxRegistryTest, ReadersAnswerTheValueOrTheDefault) {
    // A reader accepts only its own kind of value and converts nothing: the text "1" is neither an
    // integer nor a bool, and a dword is no string. An empty string counts as no value. Names
    // ignore case, as "TEXT" finds "Text". GetDate and GetTime return the full stored moment, not
    // just their half of it.
    const ReaderCase cases[] = {
        {"dword 2 is true", [](auto& r) { return QVariant(r.GetBool(u"Two"_qs, false)); }, true},
        {"dword 0 is false", [](auto& r) { return QVariant(r.GetBool(u"Zero"_qs, true)); }, false},
        {"dword as integer", [](auto& r) { return QVariant(r.GetInteger(u"Two"_qs, -1)); }, 2},
        {"text \"1\" is no integer", [](auto& r) { return QVariant(r.GetInteger(u"One"_qs, -1)); }, -1},
        {"text \"1\" is no bool", [](auto& r) { return QVariant(r.GetBool(u"One"_qs, false)); }, false},
        {"dword is no string", [](auto& r) { return QVariant(r.GetString(u"Two"_qs, u"d"_qs)); }, u"d"_qs},
        {"empty string gives the default",
         [](auto& r) { return QVariant(r.GetString(u"Empty"_qs, u"d"_qs)); }, u"d"_qs},
        {"string", [](auto& r) { return QVariant(r.GetString(u"TEXT"_qs, u"d"_qs)); }, u"abc"_qs},
        {"expand string unexpanded", [](auto& r) { return QVariant(r.GetString(u"Expand"_qs, u"d"_qs)); },
         u"%TEMP%"_qs},
        {"missing value", [](auto& r) { return QVariant(r.GetInteger(u"Nothing"_qs, 42)); }, 42},
        {"8 bytes as date-time", [](auto& r) { return QVariant(r.GetDateTime(u"When"_qs, Fallback)); },
         Stored},
        {"8 bytes as date", [](auto& r) { return QVariant(r.GetDate(u"When"_qs, Fallback)); }, Stored},
        {"8 bytes as time", [](auto& r) { return QVariant(r.GetTime(u"When"_qs, Fallback)); }, Stored},
        {"4 bytes are no date-time", [](auto& r) { return QVariant(r.GetDateTime(u"Four"_qs, Fallback)); },
         Fallback},
        {"16 bytes are no date-time",
         [](auto& r) { return QVariant(r.GetDateTime(u"Sixteen"_qs, Fallback)); }, Fallback},
        {"dword is no date-time", [](auto& r) { return QVariant(r.GetDateTime(u"Two"_qs, Fallback)); },
         Fallback},
        {"float", [](auto& r) { return QVariant(r.GetFloat(u"Half"_qs, 9.0)); }, 0.5},
        {"4 bytes are no float", [](auto& r) { return QVariant(r.GetFloat(u"Four"_qs, 9.0)); }, 9.0},
        {"currency", [](auto& r) { return QVariant(r.GetCurrency(u"Money"_qs, 7)); }, qint64(12345)},
        {"16 bytes are no currency", [](auto& r) { return QVariant(r.GetCurrency(u"Sixteen"_qs, 7)); },
         qint64(7)},
        {"string is no currency", [](auto& r) { return QVariant(r.GetCurrency(u"Text"_qs, 7)); }, qint64(7)},
    };
    for (const ReaderCase& c : cases) EXPECT_EQ(c.Read(Reg), c.Expected) << c.What;
}

TEST_F(KxRegistryTest, EveryReaderGivesItsDefaultWithNoKeyOpen) {
    // The names were all written by SetUp with the right types, so a default here can come only
    // from the lack of an open key.
    const ReaderCase cases[] = {
        {"GetBool", [](auto& r) { return QVariant(r.GetBool(u"Two"_qs, false)); }, false},
        {"GetInteger", [](auto& r) { return QVariant(r.GetInteger(u"Two"_qs, -1)); }, -1},
        {"GetString", [](auto& r) { return QVariant(r.GetString(u"Text"_qs, u"d"_qs)); }, u"d"_qs},
        {"GetFloat", [](auto& r) { return QVariant(r.GetFloat(u"Half"_qs, 9.0)); }, 9.0},
        {"GetDateTime", [](auto& r) { return QVariant(r.GetDateTime(u"When"_qs, Fallback)); }, Fallback},
        {"GetDate", [](auto& r) { return QVariant(r.GetDate(u"When"_qs, Fallback)); }, Fallback},
        {"GetTime", [](auto& r) { return QVariant(r.GetTime(u"When"_qs, Fallback)); }, Fallback},
        {"GetCurrency", [](auto& r) { return QVariant(r.GetCurrency(u"Money"_qs, 7)); }, qint64(7)},
    };
    // Two states are tested: a key that was open and has been closed, and below a new object on
    // the same store that never opened one.
    Reg.CloseKey();
    for (const ReaderCase& c : cases) EXPECT_EQ(c.Read(Reg), c.Expected) << c.What << " after CloseKey";
    TkxRegistry fresh(&Store);
    for (const ReaderCase& c : cases) EXPECT_EQ(c.Read(fresh), c.Expected) << c.What << " before OpenKey";
}

TEST(GlobalRegistry, CreatedAtStartOnTheUserRootWithFullAccessAndFreedAtShutdown) {
    InitializeCoreServices();
    // Stops the test here if nothing was created, because the next lines use the pointer.
    ASSERT_NE(GlobalRegistry, nullptr);
    EXPECT_EQ(GlobalRegistry->RootKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(GlobalRegistry->Access(), KEY_ALL_ACCESS);
    FinalizeCoreServices();
    // The pointer is also reset, so code that runs after shutdown can test it for null.
    EXPECT_EQ(GlobalRegistry, nullptr);
}

}  // namespace
