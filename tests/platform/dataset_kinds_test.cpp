// Field kinds by server type, and the characters each kind takes. No server needed.

#include <gtest/gtest.h>

#include "platform/db/fdparams.h"

namespace {

// Each row gives a type oid and modifier and the expected results: FDFieldKindOf returns the size
// and hands kind and width back through pointers. A modifier of -1 means none was declared, and a
// size of -1 is expected where no length applies. The server adds 4 to a declared length, so
// varchar(20) arrives as 24 and must come out as size 20 and width 20. A numeric(10,2) packs
// precision and scale as (10 << 16 | 2) + 4 and is 12 wide: ten digits, a sign and a point.
TEST(DatasetKinds, TypeTable) {
    struct TCase {
        unsigned oid;
        int typmod;
        TFieldType kind;
        int size;
        int width;
    } cases[] = {
        {21, -1, ftSmallint, -1, 6},
        {23, -1, ftInteger, -1, 11},
        {20, -1, ftLargeint, -1, 20},
        {700, -1, ftFloat, -1, 15},
        {701, -1, ftFloat, -1, 24},
        {1700, -1, ftBCD, -1, 30},
        {1700, ((10 << 16) | 2) + 4, ftBCD, -1, 12},
        {26, -1, ftLongWord, -1, 10},
        {16, -1, ftBoolean, -1, 5},
        {1042, 5 + 4, ftFixedWideChar, 5, 5},
        {1043, 20 + 4, ftWideString, 20, 20},
        {1043, -1, ftWideMemo, -1, 30},
        {1042, -1, ftWideMemo, -1, 30},
        {25, -1, ftWideMemo, -1, 30},
        {114, -1, ftWideMemo, -1, 30},
        {3802, -1, ftWideMemo, -1, 30},
        {142, -1, ftWideMemo, -1, 30},
        {17, -1, ftBlob, -1, 30},
        {1082, -1, ftDate, -1, 13},
        {1083, -1, ftTime, -1, 15},
        {1266, -1, ftTime, -1, 21},
        {1114, -1, ftDateTime, -1, 26},
        {1184, -1, ftDateTime, -1, 29},
        {1007, -1, ftWideString, -1, 30},  // int4[]
        {2950, -1, ftWideString, -1, 36},  // uuid
        {1186, -1, ftWideString, -1, 30},  // interval
        {2249, -1, ftWideString, -1, 30},  // record
    };
    // Kind and width start from values that no row expects, so a result left unset fails too.
    for (const TCase& c : cases) {
        TFieldType kind = ftUnknown;
        int width = 0;
        EXPECT_EQ(FDFieldKindOf(c.oid, c.typmod, &kind, &width), c.size) << c.oid;
        EXPECT_EQ(kind, c.kind) << c.oid;
        EXPECT_EQ(width, c.width) << c.oid;
    }
}

TEST(DatasetKinds, CharactersAndEmptyText) {
    EXPECT_TRUE(FDIsNumberKind(ftLongWord));
    EXPECT_FALSE(FDIsFractionKind(ftInteger));
    EXPECT_TRUE(FDIsFractionKind(ftBCD));
    EXPECT_FALSE(FDIsNumberKind(ftDate));
    for (const TFieldType t : {ftWideString, ftFixedWideChar, ftWideMemo})
        EXPECT_TRUE(FDIsStringKind(t)) << t;
    for (const TFieldType t : {ftInteger, ftDate, ftBoolean, ftBlob}) EXPECT_FALSE(FDIsStringKind(t)) << t;
}

}  // namespace
