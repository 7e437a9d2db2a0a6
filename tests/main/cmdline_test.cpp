// The logon values given on the command line.

#include <gtest/gtest.h>

#include "main/fmain_cmdline.h"

namespace {

// Feeds argument lists to ParseCommandLine and compares the six logon fields. A prefix counts in
// either letter case, its value keeps its own, and a later argument replaces an earlier one of the
// same kind.
TEST(CommandLine, PrefixesInAnyCaseValuesInTheirOwn) {
    struct Case {
        QStringList Arguments;
        TkxCommandLineLogon Expected;
    };
    // The value starts after the first equals sign, so "/PS=S=1" gives the password "S=1".
    // Arguments with another or no leading slash form, or an unknown letter, are ignored.
    const Case Cases[] = {
        {{u"/u=scott"_qs, u"/PS="_qs, u"/D=db"_qs}, {u"scott"_qs, u""_qs, u"db"_qs, {}, {}, {}}},
        {{u"/U=a"_qs, u"/U=b"_qs}, {u"b"_qs, {}, {}, {}, {}, {}}},
        {{u"/PS=x"_qs, u"/D=y"_qs}, {{}, u"x"_qs, u"y"_qs, {}, {}, {}}},
        {{u"/U="_qs}, {}},
        {{u"/s=Sales"_qs, u"/h=Db.Example"_qs, u"/p=5433"_qs},
         {{}, {}, {}, u"Db.Example"_qs, u"5433"_qs, u"Sales"_qs}},
        {{u"-U=x"_qs, u"U=x"_qs, u"/X=1"_qs, u"/PS=S=1"_qs}, {{}, u"S=1"_qs, {}, {}, {}, {}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Arguments.join(u' ').toStdString());
        const TkxCommandLineLogon L = ParseCommandLine(C.Arguments);
        // QString compares null and empty as equal, so {} and u"" expect the same.
        EXPECT_EQ(L.UserID, C.Expected.UserID);
        EXPECT_EQ(L.Password, C.Expected.Password);
        EXPECT_EQ(L.DBName, C.Expected.DBName);
        EXPECT_EQ(L.Host, C.Expected.Host);
        EXPECT_EQ(L.Port, C.Expected.Port);
        EXPECT_EQ(L.Schema, C.Expected.Schema);
    }
    // An empty value still replaces an earlier one.
    EXPECT_EQ(ParseCommandLine({u"/D=a"_qs, u"/d="_qs}).DBName, u""_qs);
}

}  // namespace
