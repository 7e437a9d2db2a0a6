// The beginning of a field's text against the sandbox: cut by characters, never inside one,
// the same as the whole text where nothing is cut.

#include <gtest/gtest.h>

#include <limits>

#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {

using kxtest::PgDatabaseTest;

class FieldTextPrefixTest : public PgDatabaseTest {};

TEST_F(FieldTextPrefixTest, CutsAtCharactersAndTellsWhenItCut) {
    TFDQuery Q(&Conn());
    Q.Open(
        QStringLiteral("select 'abc'::text, '日本語'::text, 'a😀b'::text, 'ééé'::text, "
                       "'\\x0aff'::bytea, null::text, repeat('x', 10000), true"));
    struct TCase {
        const char* Name;
        int Column;
        // Counts UTF-16 units of the result, not bytes. In 'a😀b' the emoji takes two units, so a
        // cap of 2 gives "a" alone and a cap of 3 gives "a😀".
        qsizetype Max;
        QString Expected;
        // Tells a shortened value from one that just fits: 'abc' with a cap of 3 is whole, with a
        // cap of 2 it is cut.
        bool Cut;
    } Cases[] = {
        {"shorter than the cap", 0, 5, u"abc"_qs, false},
        {"exactly the cap", 0, 3, u"abc"_qs, false},
        {"ASCII cut", 0, 2, u"ab"_qs, true},
        {"a zero cap", 0, 0, QString(), true},
        {"three-byte characters", 1, 2, u"日本"_qs, true},
        {"a pair is never split", 2, 2, u"a"_qs, true},
        {"a pair kept whole", 2, 3, u"a😀"_qs, true},
        {"all of a pair value", 2, 4, u"a😀b"_qs, false},
        {"no byte of a character is cut", 3, 1, u"é"_qs, true},
        {"bytea: upper-case hex digits", 4, 3, u"0AF"_qs, true},
        {"bytea: every digit", 4, 4, u"0AFF"_qs, false},
        {"NULL", 5, 3, QString(), false},
        {"a long value", 6, 4096, QString(4096, u'x'), true},
        {"a boolean as the server sent it", 7, 10, u"t"_qs, false},
    };
    for (const TCase& C : Cases) {
        // Starts as the opposite of the expected answer, so a call that does not set the flag
        // fails the check.
        bool Cut = !C.Cut;
        EXPECT_EQ(Q.Fields(C.Column).TextPrefix(C.Max, &Cut), C.Expected) << C.Name;
        EXPECT_EQ(Cut, C.Cut) << C.Name;
        // The largest possible cap must neither overflow nor cut, and the flag may be left out.
        // The result equals Text() for each column, the NULL included.
        EXPECT_EQ(Q.Fields(C.Column).TextPrefix(std::numeric_limits<qsizetype>::max()),
                  Q.Fields(C.Column).Text())
            << C.Name;
    }
}

}  // namespace
