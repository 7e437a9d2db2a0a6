// The data-access error filter: the text test as a table, and the whole path on the server.

#include <gtest/gtest.h>

#include "core/kxsub_fderror.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {

// Checks which data-access errors are dropped and which reach the caller. The table tests the
// message text alone; the next test shows that a matching text is dropped only when the error
// comes from housekeeping, not from a request. The server tests install the filter, switch the
// messages to Japanese and provoke real errors, which Raised turns into text for comparison.
struct TTextCase {
    const char* name;
    const char16_t* text;
    bool filtered;
};

TEST(FDErrorFilter, TextConditions) {
    // Most hits have a near miss beside them. The encoding message counts only with the byte 0x00,
    // and the message about something that does not exist counts only for a cursor. The parts may
    // stand in another order, but ERROR must be there in capitals.
    const TTextCase cases[] = {
        {"only blank colon blank", u" : ", true},
        {"colon blank is not", u": ", false},
        {"two trailing blanks are not", u" :  ", false},
        {"NUL byte", u"[FireDAC][Phys][PG][libpq] ERROR: invalid byte sequence for encoding \"UTF8\": 0x00",
         true},
        {"other byte",
         u"[FireDAC][Phys][PG][libpq] ERROR: invalid byte sequence for encoding \"UTF8\": 0xe3 0x81", false},
        {"NUL byte, parts in the other order", u"x: 0x00 ERROR: invalid byte sequence for encoding y", true},
        {"NUL byte, Japanese",
         u"[FireDAC][Phys][PG][libpq] ERROR: 符号化方式\"UTF8\"に対する不正なバイト列です: 0x00", true},
        {"NUL byte, older Japanese", u"ERROR: 符号化方式\"UTF8\"で無効なバイトシーケンスです: 0x00", true},
        {"other byte, Japanese", u"ERROR: 符号化方式\"UTF8\"に対する不正なバイト列です: 0xe3 0x81", false},
        {"missing cursor", u"[FireDAC][Phys][PG][libpq] ERROR: cursor \"c1\" does not exist", true},
        {"missing relation", u"[FireDAC][Phys][PG][libpq] ERROR: relation \"c1\" does not exist", false},
        {"missing cursor, Japanese", u"[FireDAC][Phys][PG][libpq] ERROR: カーソル\"c1\"は存在しません", true},
        {"missing relation, Japanese", u"ERROR: リレーション\"c1\"は存在しません", false},
        {"case matters", u"error: cursor \"c1\" does not exist", false},
        {"a notice is not an error", u"NOTICE: cursor \"c1\" does not exist", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFilteredFDErrorText(QString::fromUtf16(c.text)), c.filtered) << c.name;
}

TEST(FDErrorFilter, DropsOnlyHousekeeping) {
    const EFDException missing(QStringLiteral("ERROR: cursor \"c1\" does not exist"));
    EXPECT_NO_THROW(FilterRaiseFDError(nullptr, missing, TFDErrorOrigin::Housekeeping));
    // The same exception as above with only the origin changed, so the text alone does not decide.
    EXPECT_THROW(FilterRaiseFDError(nullptr, missing, TFDErrorOrigin::Request), EFDException);
    const EFDException other(QStringLiteral("ERROR: relation \"c1\" does not exist"));
    EXPECT_THROW(FilterRaiseFDError(nullptr, other, TFDErrorOrigin::Housekeeping), EFDException);
}

// The filter installed for one test, with the server's messages in Japanese.
class FDErrorFilterOnServer : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        PgDatabaseTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function; without this check
        // the code would go on to use a connection that may not exist.
        if (HasFatalFailure()) return;
        // The previous handler is kept so that TearDown can put it back for later tests.
        m_old = InstallFDErrorFilter();
        // The Japanese texts expected below depend on this session setting, so the server must be
        // able to give its messages in that locale.
        Conn().ExecSQL(QStringLiteral("SET lc_messages = 'ja_JP.UTF-8'"));
    }
    void TearDown() override {
        SetRaiseFDErrorProc(m_old);
        PgDatabaseTest::TearDown();
    }
    // Returns the message of the error that call raises, or an empty string when it raises none.
    // Exceptions of other types pass through and fail the test.
    QString Raised(const std::function<void()>& call) {
        try {
            call();
        } catch (const EFDException& e) {
            return e.Message();
        }
        return QString();
    }

private:
    TFDRaiseErrorProc m_old;
};

TEST_F(FDErrorFilterOnServer, HousekeepingCloseOfADroppedCursorIsSilent) {
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.Open(QStringLiteral("SELECT 1"));
    // Closes the cursors on the server without the query knowing, so that its own Close then
    // refers to one that is gone.
    Conn().ExecSQL(QStringLiteral("CLOSE ALL"));
    EXPECT_EQ(Raised([&] { q.Close(); }), QString());
    // Although the error was dropped, the query must still end up closed.
    EXPECT_FALSE(q.Active());
}

TEST_F(FDErrorFilterOnServer, UserStatementsWithTheSameTextsStillRaise) {
    // The text is one the filter matches, but the user asked for this statement, so the error must
    // come through.
    EXPECT_EQ(Raised([&] { Conn().ExecSQL(QStringLiteral("CLOSE nosuchcursor")); }),
              u"[FireDAC][Phys][PG][libpq] ERROR: カーソル\"nosuchcursor\"は存在しません");
    // The doubled backslash reaches the server as '\x00', a bytea of one zero byte, which cannot
    // be converted because server text cannot hold that character.
    EXPECT_EQ(Raised([&] { Conn().ExecSQL(QStringLiteral("SELECT convert_from('\\x00'::bytea, 'UTF8')")); }),
              u"[FireDAC][Phys][PG][libpq] ERROR: 符号化方式\"UTF8\"に対する不正なバイト列です: 0x00");
    TFDQuery q(&Conn());
    q.SetSQL(QStringLiteral("SELECT :s"));
    // The length 3 is given explicitly; without it the string would end at the NUL and only "a"
    // would be sent.
    q.ParamByName(QStringLiteral("s")).SetAsString(QString::fromUtf16(u"a\0b", 3));
    EXPECT_TRUE(Raised([&] { q.Open(); }).contains(u"0x00"));
}

TEST_F(FDErrorFilterOnServer, FetchingFromAVanishedCursorRaises) {
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    // With pages of 2 out of 10 rows, the loop below has to go back to the server for more after
    // the cursor has been closed.
    q.SetFetchPageSize(2);
    q.Open(QStringLiteral("SELECT generate_series(1, 10)"));
    Conn().ExecSQL(QStringLiteral("CLOSE ALL"));
    // Reading on is the caller's request, so the error has to appear; dropping it would hide that
    // the remaining rows never arrived.
    EXPECT_TRUE(Raised([&] {
                    while (!q.Eof()) q.Next();
                }).contains(u"カーソル"));
}

}  // namespace
