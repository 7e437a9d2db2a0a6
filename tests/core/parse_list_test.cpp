/*
 * Exercises TkxParseList as a zero-based list of name and alias pairs that can be appended to,
 * inserted into, edited in place and searched. Positions shift after each insertion or deletion,
 * so the statements within a test depend on their order. A position outside the list must raise
 * EListIndexError.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/kxsub_parse.h"

using namespace Qt::StringLiterals;

namespace {

TEST(TkxParseList, AddInsertDeleteIndexOfClear) {
    TkxParseList L;
    EXPECT_EQ(L.Add(u"a"_s, u"x"_s), 0);
    EXPECT_EQ(L.Add(u"c"_s, u""_s), 1);
    // Inserting at 1 moves c to 2. The next insertion, at 3, equals the count and so appends,
    // which gives a, b, c, d.
    L.Insert(1, u"b"_s, u"y"_s);
    L.Insert(3, u"d"_s, u"z"_s);
    ASSERT_EQ(L.Count(), 4);
    EXPECT_EQ(L.GetObjectName(1), u"b"_s);
    EXPECT_EQ(L.GetAlias(3), u"z"_s);
    // A match needs both strings, compared with case: C misses c, and b with x misses because b
    // carries y.
    EXPECT_EQ(L.IndexOf(u"c"_s, u""_s), 2);
    EXPECT_EQ(L.IndexOf(u"C"_s, u""_s), -1);
    EXPECT_EQ(L.IndexOf(u"b"_s, u"x"_s), -1);
    L.SetObjectName(0, u"A"_s);
    L.SetAlias(0, u"X"_s);
    EXPECT_EQ(L.IndexOf(u"A"_s, u"X"_s), 0);
    L.Delete(0);
    EXPECT_EQ(L.Count(), 3);
    EXPECT_EQ(L.GetObjectName(0), u"b"_s);
    L.Clear();
    EXPECT_EQ(L.Count(), 0);
    EXPECT_EQ(L.IndexOf(u"b"_s, u"y"_s), -1);
}

TEST(TkxParseList, IndexOutsideRaisesListError) {
    TkxParseList L;
    for (int I = 0; I < 5; ++I) L.Add(QString::number(I), QString());
    try {
        L.Delete(5);
        FAIL() << "no error";
    } catch (const EListIndexError& E) {
        EXPECT_EQ(E.Message(), u"リストのインデックスが範囲を超えています (5)"_s);
    }

    // clang-format off
    const std::function<void(int)> Ops[] = {
        [&](int I) { L.Delete(I); },
        [&](int I) { (void)L.GetObjectName(I); },
        [&](int I) { (void)L.GetAlias(I); },
        [&](int I) { L.SetObjectName(I, u"x"_s); },
        [&](int I) { L.SetAlias(I, u"x"_s); },
        [&](int I) { (void)L.Item(I); },
    };
    // clang-format on
    for (const auto& Op : Ops) {
        // With five items, 5 is the first position past the end.
        for (int I : {-1, 5, 1000}) {
            try {
                Op(I);
                ADD_FAILURE() << "no error at " << I;
            } catch (const EListIndexError& E) {
                EXPECT_EQ(E.Message(), u"リストのインデックスが範囲を超えています (%1)"_s.arg(I));
            }
        }
    }
    // Insert takes one position more than the other calls, the count itself, so 5 appends and 6
    // fails. The failed calls must add nothing, or the final count would not be 6.
    EXPECT_THROW(L.Insert(6, u"x"_s, u""_s), EListIndexError);
    EXPECT_THROW(L.Insert(-1, u"x"_s, u""_s), EListIndexError);
    L.Insert(5, u"last"_s, u""_s);
    EXPECT_EQ(L.GetObjectName(5), u"last"_s);
    EXPECT_EQ(L.Count(), 6);
}

}  // namespace
