/*
 * Checks the keyword list that FillKeywords adds to a caller's string list: its size, ends, order
 * and lack of duplicates, and which words a case-insensitive search finds.
 */
#include <gtest/gtest.h>

#include "core/kxsub_keywords.h"

TEST(FillKeywords, GivesTheFixedListAndAppends) {
    QStringList words;
    FillKeywords(words);
    ASSERT_EQ(words.size(), 403);
    EXPECT_EQ(words.first(), QStringLiteral("ABORT"));
    EXPECT_EQ(words.last(), QStringLiteral("MATERIALIZED"));
    // Stops at index 401, because MATERIALIZED at index 402 stands after the sorted part.
    for (qsizetype i = 1; i < 402; ++i) EXPECT_LT(words[i - 1], words[i]) << "at " << i;
    EXPECT_EQ(words.removeDuplicates(), 0);

    // The list is not cleared first: 403 + 403 = 806.
    FillKeywords(words);
    EXPECT_EQ(words.size(), 806);
}

TEST(FillKeywords, CaseInsensitiveLookups) {
    QStringList words;
    FillKeywords(words);
    for (const char* word : {"select", "Select", "SELECT", "MATERIALIZED", "with"})
        EXPECT_TRUE(words.contains(QLatin1String(word), Qt::CaseInsensitive)) << word;
    for (const char* word : {"RETURN", "LATERAL", "FILTER"})
        EXPECT_FALSE(words.contains(QLatin1String(word), Qt::CaseInsensitive)) << word;
}
