// File encodings, name case, the date literal and the operating-system texts.

#include <gtest/gtest.h>

#include "core/kxsub.h"
#include "core/kxsub_env.h"
#include "core/kxsub_options.h"
#include "platform/encoding/encoding.h"

namespace {

// Checks the helpers that turn options and system records into an encoding, a name's case, a date
// literal or a system name, mostly by running a table of inputs against expected results. These
// tests pass each option as an argument, except the last one, which sets GlobalOption and calls
// the overloads that read it. The operating-system tests fill TOSVersionInfo by hand, so their
// results do not depend on the machine that runs them.
TEST(EnvEncoding, OnlyTheLowestByteOfTheOptionCounts) {
    const struct {
        // 258 is 0x102, so its lowest byte is 2 and selects UTF-8; 0x104 likewise counts as 4. The
        // lowest byte of -1 is 255, which has no encoding of its own and falls back to ANSI, as 7
        // does.
        int Encoding;
        // The rows compare pointers, so each TEncoding accessor must hand out the same object on
        // every call.
        const TEncoding* Expected;
    } cases[] = {
        {0, TEncoding::ANSI()},
        {7, TEncoding::ANSI()},
        {255, TEncoding::ANSI()},
        {-1, TEncoding::ANSI()},
        {1, TEncoding::UTF7()},
        {2, TEncoding::UTF8()},
        {258, TEncoding::UTF8()},
        {3, TEncoding::Unicode()},
        {4, TEncoding::BigEndianUnicode()},
        {0x104, TEncoding::BigEndianUnicode()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileEncoding(c.Encoding), c.Expected) << "Encoding " << c.Encoding;
}

TEST(EnvEncoding, RoundTripLosesOnlyWhatTheEncodingCannotHold) {
    // The emoji takes two UTF-16 units, yet a single question mark is expected for it: the loss is
    // counted by character, not by unit.
    const QString text = u"a😀b"_qs;
    EXPECT_EQ(EncodeByFileEncoding(text, 0), u"a?b"_qs);
    // 9 selects no encoding of its own, so it loses the same character as 0.
    EXPECT_EQ(EncodeByFileEncoding(text, 9), u"a?b"_qs);
    for (int encoding : {1, 2, 3, 4}) EXPECT_EQ(EncodeByFileEncoding(text, encoding), text) << encoding;
    // Japanese text survives the CP932 round trip.
    EXPECT_EQ(EncodeByFileEncoding(u"名前 = 'テスト'"_qs, 0), u"名前 = 'テスト'"_qs);
}

TEST(EnvNames, ApplyNameCaseLowersUnlessUpperCaseNamesAreAllowed) {
    EXPECT_EQ(ApplyNameCase(u"PK_"_qs, false), u"pk_"_qs);
    EXPECT_EQ(ApplyNameCase(u"PK_"_qs, true), u"PK_"_qs);
}

// The literal is the first of January 2000 at midnight, written in the given date format; a
// two-digit year therefore shows as 00. A format that is not matched exactly, such as the empty
// one or yy/mm/dd with small m, gets the yyyy/MM/dd form. Day and month are both 01, so MM/dd/yy
// and dd/MM/yy expect the same text.
TEST(EnvNames, MinDateTimeLiteralByDateFormat) {
    const struct {
        const char16_t* Format;
        const char16_t* Expected;
    } cases[] = {
        {u"yyyy/MM/dd", u"2000/01/01 00:00:00"}, {u"yy/MM/dd", u"00/01/01 00:00:00"},
        {u"MM/dd/yy", u"01/01/00 00:00:00"},     {u"dd/MM/yy", u"01/01/00 00:00:00"},
        {u"MM/dd/yyyy", u"01/01/2000 00:00:00"}, {u"dd/MM/yyyy", u"01/01/2000 00:00:00"},
        {u"YYYY/MM/DD", u"2000/01/01 00:00:00"},  // compared with its letter case
        {u"yy/mm/dd", u"2000/01/01 00:00:00"},   {u"", u"2000/01/01 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetMinDateTimeLiteral(QString::fromUtf16(c.Format)), QString::fromUtf16(c.Expected))
            << QString::fromUtf16(c.Format).toStdString();
}

// Builds a Windows record; the product name and service pack numbers keep their defaults. Cpu
// matters for the 5.2 rows and for the text that tells 32 from 64 bits.
TOSVersionInfo Windows(int Major, int Minor, int Build, bool Workstation, const char* Cpu = "x86_64") {
    TOSVersionInfo v;
    v.IsWindows = true;
    v.Major = Major;
    v.Minor = Minor;
    v.Build = Build;
    v.Workstation = Workstation;
    v.CpuArchitecture = QString::fromLatin1(Cpu);
    return v;
}

// Version 10.0 is told apart by build, with rows on both sides of each limit: a workstation is
// Windows 11 from 22000, while a server becomes 2019 at 17763 and 2022 at 20348. Version 5.2 on a
// workstation depends on the processor: x86_64 gives Windows XP and i386 gives Windows Server
// 2003. Versions without a name, here 4.0 and 6.4, return the caller's default.
TEST(EnvOS, WindowsNamesByVersionAndEdition) {
    const struct {
        TOSVersionInfo V;
        const char16_t* Expected;
    } cases[] = {
        {Windows(10, 0, 22631, true), u"Windows 11"},
        {Windows(10, 0, 22000, true), u"Windows 11"},
        {Windows(10, 0, 21999, true), u"Windows 10"},
        {Windows(10, 0, 20348, false), u"Windows Server 2022"},
        {Windows(10, 0, 20347, false), u"Windows Server 2019"},
        {Windows(10, 0, 17763, false), u"Windows Server 2019"},
        {Windows(10, 0, 17762, false), u"Windows Server 2016"},
        {Windows(6, 2, 9200, true), u"Windows 8 以降"},
        {Windows(6, 2, 9200, false), u"Windows Server 2012 以降"},
        {Windows(6, 3, 9600, true), u"Windows 8.1"},
        {Windows(6, 3, 9600, false), u"Windows Server 2012 R2"},
        {Windows(6, 1, 7601, true), u"Windows 7"},
        {Windows(6, 0, 6002, false), u"Windows Server 2008"},
        {Windows(5, 2, 3790, true, "x86_64"), u"Windows XP"},
        {Windows(5, 2, 3790, true, "i386"), u"Windows Server 2003"},
        {Windows(5, 0, 2195, true), u"Windows 2000"},
        {Windows(4, 0, 1381, true), u"Default"},
        {Windows(6, 4, 1, true), u"Default"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetWindowsName(c.V, u"Default"_qs), QString::fromUtf16(c.Expected))
            << c.V.Major << "." << c.V.Minor << "." << c.V.Build << (c.V.Workstation ? " ws" : " server");
}

TEST(EnvOS, LinuxRecordGivesTheProductNameAndKernelNumbers) {
    // IsWindows is left at its default, and the results below rest on that default being false.
    TOSVersionInfo v;
    v.Major = 6;
    v.Minor = 1;
    v.Build = 0;
    v.CpuArchitecture = u"x86_64"_qs;
    v.ProductName = u"Debian GNU/Linux 12 (bookworm)"_qs;
    EXPECT_FALSE(IsServerOS(v));
    EXPECT_EQ(GetWindowsName(v, u"Unknown"_qs), v.ProductName);
    EXPECT_EQ(GetOSInfoText(v, 4, u"?"_qs), v.ProductName);
    EXPECT_EQ(GetOSInfoText(v, 9, u"Unknown"_qs), u"6.1.0"_qs);
    EXPECT_EQ(GetOSInfoText(v, 0, u"?"_qs), u"64ビット"_qs);
    EXPECT_EQ(GetOSInfoText(v, 5, u"?"_qs), u"?"_qs);  // no platform text off Windows

    // The name is passed by reference; a start value that no system has shows that it is left
    // alone for this record.
    QString name = u"kept"_qs;
    GetWindows10Name(v, name);
    EXPECT_EQ(name, u"kept"_qs);

    // Without a product name there is nothing to report, so the caller's default comes back.
    v.ProductName.clear();
    EXPECT_EQ(GetWindowsName(v, u"Unknown"_qs), u"Unknown"_qs);
}

TEST(EnvOS, InfoTextKinds) {
    // The processor "arm" is expected to count as 32-bit in kind 0.
    TOSVersionInfo v = Windows(10, 0, 19045, true, "arm");
    v.ServicePackMajor = 2;
    v.ServicePackMinor = 1;
    const struct {
        // Kind 6 joins the values of kinds 7 and 8 into 2.1, and kind 9 joins major, minor and
        // build into 10.0.19045. Numbers outside 0 to 9 give the default.
        int Kind;
        const char16_t* Expected;
    } cases[] = {
        {0, u"32ビット"}, {1, u"19045"}, {2, u"10"}, {3, u"0"},          {4, u"Windows 10"}, {5, u"Windows"},
        {6, u"2.1"},      {7, u"2"},     {8, u"1"},  {9, u"10.0.19045"}, {10, u"dflt"},      {255, u"dflt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetOSInfoText(v, c.Kind, u"dflt"_qs), QString::fromUtf16(c.Expected)) << "kind " << c.Kind;

    // An architecture that is not recognised gives the default instead of a guess at 32 or 64
    // bits.
    v.CpuArchitecture = u"mips"_qs;
    EXPECT_EQ(GetOSInfoText(v, 0, u"dflt"_qs), u"dflt"_qs);
}

}  // namespace

namespace {

// The short forms follow GlobalOption.
TEST(EnvOptions, ShortFormsReadGlobalOption) {
    // GlobalOption is shared with other tests and is put back on the last line. The checks between
    // are EXPECT, not ASSERT, because a failing ASSERT would return early and skip that.
    const TkxOption saved = GlobalOption;
    GlobalOption.Encoding = 258;
    // True leaves the capitals as they are and false lowers them, so the flag works the other way
    // round from how its name reads.
    GlobalOption.UseLowerName = true;
    GlobalOption.DateFormat = u"dd/MM/yyyy"_qs;
    EXPECT_EQ(GetFileEncoding(), TEncoding::UTF8());
    EXPECT_EQ(EncodeByFileEncoding(u"a😀b"_qs), u"a😀b"_qs);
    EXPECT_EQ(ApplyNameCase(u"UK_"_qs), u"UK_"_qs);
    EXPECT_EQ(GetMinDateTimeLiteral(), u"01/01/2000 00:00:00"_qs);
    GlobalOption.Encoding = 0;
    GlobalOption.UseLowerName = false;
    EXPECT_EQ(EncodeByFileEncoding(u"a😀b"_qs), u"a?b"_qs);
    EXPECT_EQ(ApplyNameCase(u"UK_"_qs), u"uk_"_qs);
    GlobalOption = saved;
}

}  // namespace
