// Pure rules of the input controls: number filter, rounding, null text, check box clicks.

#include <gtest/gtest.h>

#include "controls/kxstdctl.h"
#include "core/kxsub_msg.h"

#include <cmath>
#include <limits>

// Feeds plain values to free functions and one static method, so the rules are checked without
// creating or showing a widget. The filter and rounding cases are tables walked row by row, and
// the other tests call their function directly. An input such as "1.2.3" shows the filter at work:
// the earlier dot goes and the last stays, giving "12.3".
TEST(StdCtlRules, NumberFilterKeepsDigitsTheLastDotAndALeadingMinus) {
    struct Case {
        const char16_t* In;
        bool AllowMinus;
        const char16_t* Out;
    };
    const Case Cases[] = {
        {u"1.2.3", false, u"12.3"},                            // only the last "." survives
        {u"a1b2", false, u"12"},    {u"12-3", true, u"-123"},  // a minus anywhere goes in front
        {u"12-3", false, u"123"},   {u"-", true, u"-"},
        {u"-", false, u""},         {u"1,234.5", false, u"1234.5"},
        {u"--1-", true, u"-1"},  // one minus however many were typed
        {u"１２", false, u""},   // full-width digits are not digits here
        {u"", true, u""},
    };
    // The same input can stand in two rows with a different minus flag, so a failure prints both.
    for (const Case& C : Cases)
        EXPECT_EQ(FilterNumberText(QString::fromUtf16(C.In), C.AllowMinus), QString::fromUtf16(C.Out))
            << QString::fromUtf16(C.In).toStdString() << " minus=" << C.AllowMinus;
}

TEST(StdCtlRules, ValueIntRoundsHalvesToEvenAndSaturates) {
    struct Case {
        const char* In;
        qint32 Out;
    };
    // 2.5 gives 2 and 3.5 gives 4; rounding halves away from zero would give 3 for the first. A
    // lone "-" passes the filter when minus is allowed, so it has to read as 0. The lowest value
    // is written as a subtraction because 2147483648 does not fit a 32-bit int.
    const Case Cases[] = {
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"0.5", 0},
        {"2.6", 3},
        {"", 0},
        {".", 0},
        {"-", 0},
        {"7", 7},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(RoundToInt32(NumberTextToFloat(QString::fromLatin1(C.In))), C.Out) << C.In;
    // NaN compares false with both limits, so clamping alone would not catch it.
    EXPECT_EQ(RoundToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(RoundToInt32(std::numeric_limits<double>::infinity()), 2147483647);
}

TEST(StdCtlRules, FloatFormatHasNoExponent) {
    EXPECT_EQ(FormatFloatText(1.5), QStringLiteral("1.5"));
    // The sum is stored as roughly 0.30000000000000004, which 17 digits would show.
    EXPECT_EQ(FormatFloatText(0.1 + 0.2), QStringLiteral("0.3"));  // 15 significant digits
    EXPECT_EQ(FormatFloatText(1e20), QStringLiteral("100000000000000000000"));
    EXPECT_EQ(FormatFloatText(0.00001), QStringLiteral("0.00001"));
    EXPECT_EQ(FormatFloatText(-2.0), QStringLiteral("-2"));
    EXPECT_TRUE(FormatFloatText(std::nan("")).isEmpty());
}

TEST(StdCtlRules, NullTextIsBlanksAndControlCharactersOnly) {
    EXPECT_TRUE(IsNullText(QStringLiteral("")));
    EXPECT_TRUE(IsNullText(QStringLiteral("   ")));
    EXPECT_TRUE(IsNullText(QStringLiteral("\t\r\n")));
    EXPECT_TRUE(IsNullText(QString(QChar(0x01))));
    EXPECT_FALSE(IsNullText(QStringLiteral(" x ")));
    // QString::trimmed() would strip this character and the no-break space below, so it cannot
    // stand in for this rule.
    EXPECT_FALSE(IsNullText(QStringLiteral("\u3000")));  // the ideographic blank is text
    EXPECT_FALSE(IsNullText(QStringLiteral("\u00a0")));
}

TEST(StdCtlRules, CheckBoxClickCycle) {
    using S = TCheckBoxState;
    EXPECT_EQ(TkxCustomCheckBox::NextState(S::cbUnchecked, true), S::cbGrayed);
    EXPECT_EQ(TkxCustomCheckBox::NextState(S::cbGrayed, true), S::cbChecked);
    EXPECT_EQ(TkxCustomCheckBox::NextState(S::cbChecked, true), S::cbUnchecked);
    // Without graying the cycle has two states, yet a box that is already grayed still has a way
    // out, to checked.
    EXPECT_EQ(TkxCustomCheckBox::NextState(S::cbUnchecked, false), S::cbChecked);
    EXPECT_EQ(TkxCustomCheckBox::NextState(S::cbGrayed, false), S::cbChecked);
    EXPECT_EQ(TkxCustomCheckBox::NextState(S::cbChecked, false), S::cbUnchecked);
}
