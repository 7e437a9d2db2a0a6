/*
 * Checks that TOid reads text as an unsigned 32-bit number, blanks around it allowed, up to
 * 4294967295. Negative, larger, empty or partly numeric text gives 0, the value that Found reports
 * as none.
 */
#include <gtest/gtest.h>

#include "platform/db/fdoid.h"

TEST(Oid, TextKeepsTheUnsignedRangeAndAnythingElseIsNone) {
    struct TCase {
        const char16_t* Text;
        quint32 Value;
    } const Cases[] = {
        {u"4711", 4711},
        {u" 12 ", 12},
        {u"2147483648", 2147483648u},
        {u"4294967295", 4294967295u},
        {u"4294967296", 0},
        {u"-1", 0},
        {u"0", 0},
        {u"", 0},
        {u"12a", 0},
    };
    for (const TCase& C : Cases) {
        const TOid O = TOid::FromText(QStringView(C.Text));
        EXPECT_EQ(O.Value(), C.Value) << QString::fromUtf16(C.Text).toStdString();
        EXPECT_EQ(O.Found(), C.Value != 0);
    }
    EXPECT_EQ(TOid(4294967295u).Text(), u"4294967295");
    EXPECT_EQ(TOid().Text(), u"0");
}
