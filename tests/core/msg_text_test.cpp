// Message text cleaning, format directives and the check-box message's flag table.

#include <gtest/gtest.h>

#include "core/kxsub_msg.h"
#include "platform/ui/msgbox.h"

using namespace Qt::StringLiterals;

// The prefix goes wherever it occurs, but only together with its blank. What remains is then
// compared with exactly ": ", so the prefix followed by ": " gives the fixed syntax error text,
// while " : " and ": x" are no bare colons and stay.
TEST(CleanMsgText, DriverPrefixAndBareColon) {
    const struct {
        QString in, out;
    } cases[] = {
        {u"[FireDAC][Phys][PG][libpq] ERROR: x"_s, u"ERROR: x"_s},
        {u"[FireDAC][Phys][PG][libpq] a [FireDAC][Phys][PG][libpq] b"_s, u"a b"_s},
        {u": "_s, u"ERROR: SQL構文エラー"_s},
        {u"[FireDAC][Phys][PG][libpq] : "_s, u"ERROR: SQL構文エラー"_s},
        {u" : "_s, u" : "_s},
        {u": x"_s, u": x"_s},
        {u"[FireDAC][Phys][PG][libpq]ERROR"_s,
         u"[FireDAC][Phys][PG][libpq]ERROR"_s},  // prefix needs its blank
    };
    for (const auto& c : cases) EXPECT_EQ(CleanMsgText(c.in), c.out) << c.in.toStdString();
}

// The precision in %.5d is a minimum digit count: -42 gives -00042, with the sign not counted, and
// %.2d does not shorten 12345. A % that starts no known directive is kept as text, so "50% off"
// comes out unchanged.
TEST(FormatMsg, Directives) {
    const struct {
        QString fmt;
        QVariantList args;
        QString out;
    } cases[] = {
        {u"%s を削除しますか？"_s, {u"t1"_s}, u"t1 を削除しますか？"_s},
        {u"%d 件 / %s"_s, {12, u"x"_s}, u"12 件 / x"_s},
        {u"[%.5d]"_s, {42}, u"[00042]"_s},
        {u"[%.5d]"_s, {-42}, u"[-00042]"_s},
        {u"[%.d]"_s, {7}, u"[7]"_s},
        {u"[%.2d]"_s, {12345}, u"[12345]"_s},
        {u"100%% %s"_s, {u"a"_s}, u"100% a"_s},
        {u"%s%s"_s, {u"a"_s}, u"a"_s},  // a missing argument is empty
        {u"50% off"_s, {}, u"50% off"_s},
        {u"end %"_s, {}, u"end %"_s},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMsg(c.fmt, c.args), c.out) << c.fmt.toStdString();
}

TEST(MsgChecksLayout, ButtonGroupsInCreationOrder) {
    // Indexed by the low flag value, 0 to 7; 6 gives the same buttons as 4, and 7 the same as 5.
    // The order matters, as DefaultIndex points into it.
    const QList<int> expected[] = {
        {IDOK},                        // 0
        {IDOK, IDCANCEL},              // 1
        {IDABORT, IDRETRY, IDIGNORE},  // 2
        {IDYES, IDNO, IDCANCEL},       // 3
        {IDYES, IDNO},                 // 4
        {IDCANCEL, IDRETRY},           // 5: Cancel is created before Retry
        {IDYES, IDNO},                 // 6
        {IDCANCEL, IDRETRY},           // 7
    };
    for (unsigned flags = 0; flags < 8; ++flags)
        EXPECT_EQ(MsgChecksLayout(flags).Buttons, expected[flags]) << flags;
}

TEST(MsgChecksLayout, Icons) {
    EXPECT_EQ(MsgChecksLayout(0x10).Icon, QMessageBox::Critical);
    EXPECT_EQ(MsgChecksLayout(0x20).Icon, QMessageBox::Question);
    EXPECT_EQ(MsgChecksLayout(0x30).Icon, QMessageBox::Warning);
    EXPECT_EQ(MsgChecksLayout(0x40).Icon, QMessageBox::Information);
    // Without an icon flag the information icon is used as well.
    EXPECT_EQ(MsgChecksLayout(0x00).Icon, QMessageBox::Information);
}

TEST(MsgChecksLayout, DefaultButton) {
    const struct {
        unsigned flags;
        // Position in the creation order, not a button ID. For MB_RETRYCANCEL it is 1, since Retry
        // is created after Cancel; -1 means no default.
        int index;
        // True when the flags ask for a certain button, even one that does not exist; false when
        // the set's own default applies.
        bool named;
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, 1, true},  // No
        {MB_YESNO | MB_DEFBUTTON3, -1, true},                   // no third button: none
        {MB_YESNOCANCEL | MB_DEFBUTTON3, 2, true},              // Cancel
        {MB_OK | MB_DEFBUTTON3, -1, true},
        {MB_OKCANCEL, 0, false},          // own default: OK
        {MB_YESNOCANCEL, 0, false},       // Yes
        {MB_RETRYCANCEL, 1, false},       // Retry, after Cancel
        {MB_ABORTRETRYIGNORE, 1, false},  // Retry
    };
    for (const auto& c : cases) {
        const TkxMsgChecksLayout layout = MsgChecksLayout(c.flags);
        EXPECT_EQ(layout.DefaultIndex, c.index) << c.flags;
        EXPECT_EQ(layout.DefaultNamed, c.named) << c.flags;
    }
}

// The last dot alone survives, so "1.2.3" becomes "12.3". An allowed minus moves to the front, as
// "12-3" becomes "-123". Full-width digits are dropped like letters, though Unicode counts them as
// digits.
TEST(FilterNumberText, DigitsLastDotAndMinus) {
    const struct {
        QString in;
        bool allowMinus;
        QString out;
    } cases[] = {
        {u"1.2.3"_s, false, u"12.3"_s},     {u"a1b2"_s, false, u"12"_s},     {u"12-3"_s, true, u"-123"_s},
        {u"12-3"_s, false, u"123"_s},       {u"-"_s, true, u"-"_s},          {u"-"_s, false, QString()},
        {u"1,234.5"_s, false, u"1234.5"_s}, {u"-12a.5"_s, true, u"-12.5"_s}, {u"１２"_s, false, QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(FilterNumberText(c.in, c.allowMinus), c.out) << c.in.toStdString();
}
