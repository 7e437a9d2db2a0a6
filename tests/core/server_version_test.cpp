// The server's version text read into the version number and the flavour flags.

#include <gtest/gtest.h>

#include "core/kxsub_serverversion.h"

namespace {

// The number is built as major * 10000 + second part * 100 + third part, so 9.6.24 gives 90624 and
// 16.2 gives 160200. Text after the digits of a part is dropped when a number precedes beta or rc,
// but "17devel" stays whole as a token and yields 999999, the value for an unreadable version. A
// version with nothing after it, as in "PostgreSQL 16.2", has no token.
TEST(ServerVersion, TokenAndNumberOfTheVersionText) {
    struct Case {
        const char* Text;
        const char* Token;
        int DBVer;
        bool Linux;
    };
    for (const Case& C : {
             Case{"PostgreSQL 16.2 on x86_64-pc-linux-gnu, compiled by gcc", "16.2", 160200, true},
             Case{"PostgreSQL 16.2", "", 999999, false},
             Case{"PostgreSQL 9.6.24, compiled by", "9.6.24", 90624, false},
             Case{"PostgreSQL 10.23 on", "10.23", 102300, false},
             Case{"PostgreSQL 11beta2 on", "11.0", 110000, false},
             Case{"PostgreSQL 9.6rc1 on", "9.6.0", 90600, false},
             Case{"PostgreSQL 15.20 (Debian 15.20-0+deb12u1) on x86_64-pc-linux-gnu", "15.20", 152000, true},
             Case{"PostgreSQL 9.6.24.7 on", "9.6.24", 90624, false},
             Case{"PostgreSQL 17devel on", "17devel", 999999, false},
             Case{"garbage", "", 999999, false},
             Case{"", "", 999999, false},
         }) {
        SCOPED_TRACE(C.Text);
        const QString Text = QString::fromUtf8(C.Text);
        EXPECT_EQ(GetVersionToken(Text), QString::fromUtf8(C.Token));
        const TServerIdentity Id = ServerIdentityOf(Text);
        EXPECT_EQ(Id.DBVer, C.DBVer);
        EXPECT_EQ(Id.LinuxVer, C.Linux);
        EXPECT_FALSE(Id.PostgresPlus);
    }
    EXPECT_TRUE(ServerIdentityOf(u"PostgreSQL 11.7 (EnterpriseDB Advanced Server 11.7.14)"_qs).PostgresPlus);
    // The product name is found in any letter case.
    EXPECT_TRUE(ServerIdentityOf(u"x enterprisedb"_qs).PostgresPlus);
    EXPECT_FALSE(ServerIdentityOf(u"PostgreSQL 16.2 on Linux,"_qs).LinuxVer);
}

}  // namespace

// From version 10 on the server reports the minor number in the last digits, 150004 for 15.4. It
// is moved up two digits to 150400 so that it compares with numbers read from the version text.
// Older numbers such as 90624 already have that form.
TEST(ServerVersion, NumberOfTheConnection) {
    struct Case {
        int Reported, DBVer;
    };
    for (const Case& C : {Case{150004, 150400}, Case{100023, 102300}, Case{90624, 90624}, Case{0, 0}})
        EXPECT_EQ(DBVerOfServerVersion(C.Reported), C.DBVer) << C.Reported;
}
