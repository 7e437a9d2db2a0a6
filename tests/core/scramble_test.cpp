/*
 * Checks that a scrambled password reads back as the same bytes and that the stored text keeps its
 * length and small alphabet. Two helpers wrap the functions with output parameters, so a test can
 * nest them as a round trip. Equal passwords can give different stored texts, so the tests compare
 * what reads back, and one pinned text guards values that are already stored.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "core/kxsub_scramble.h"
#include "platform/encoding/encoding.h"

namespace {

QByteArray Scrambled(const QByteArray& plain) {
    QByteArray stored;
    ScramblePassword(plain, stored);
    return stored;
}

QByteArray Unscrambled(const QByteArray& stored) {
    QByteArray plain;
    UnscramblePassword(stored, plain);
    return plain;
}

TEST(Scramble, StoredLengthAndAlphabet) {
    QSet<char> alphabet;
    // Lengths up to 64 share one size, so a short password does not show its length. The sizes fit
    // twice the padded length plus 4: 2*64+4 is 132 and 2*65+4 is 134.
    for (const auto& [length, stored] : {std::pair{3, 132}, {64, 132}, {65, 134}}) {
        const QByteArray s = Scrambled(QByteArray(length, 'x'));
        EXPECT_EQ(s.size(), stored) << length;
        for (char c : s) alphabet.insert(c);
    }
    EXPECT_LE(alphabet.size(), 16);
}

TEST(Scramble, RoundTrips) {
    const QByteArray a = Scrambled("pw"), b = Scrambled("pw");
    EXPECT_EQ(Unscrambled(a), "pw");
    EXPECT_EQ(Unscrambled(b), "pw");
    // Random starts: 64 tries without two differing texts would mean a fixed form.
    bool differs = a != b;
    for (int i = 0; i < 64 && !differs; ++i) differs = Scrambled("pw") != a;
    EXPECT_TRUE(differs);

    // Blanks at the end are lost in this form.
    EXPECT_EQ(Unscrambled(Scrambled("pw ")), "pw");
    EXPECT_TRUE(Scrambled("").isEmpty());
    EXPECT_TRUE(Unscrambled("").isEmpty());
    const QByteArray japanese = TEncoding::ANSI()->GetBytes(QString::fromUtf16(u"パス"));
    EXPECT_EQ(Unscrambled(Scrambled(japanese)), japanese);
}

TEST(Scramble, PinnedTextStillReadsBack) {
    // Written once by this implementation; the table and mapping must never change.
    const QByteArray pinned =
        "HQZNHZRMJHUXJRZNQUMYHPQZRXUKRRVWSZTTTTTURSJMSVNSQHMPNYWQVWYVJMYXPQWJMJUHKNYRRKTNKUHYKPTZNXJKXRUWYZ"
        "XTZTSUNSXMTVVSKHHPTYMQXWNVZMXXQQQS";
    EXPECT_EQ(Unscrambled(pinned), "secret");
}

TEST(Scramble, ForeignTextsGiveSomePasswordWithoutCrashing) {
    for (const QByteArray& foreign : {QByteArray("abc"), QByteArray("KXP"), QByteArray(132, 'K'),
                                      QByteArray("0123456789ABCDEF0123456789ABCDEF")})
        Unscrambled(foreign);
}

}  // namespace
