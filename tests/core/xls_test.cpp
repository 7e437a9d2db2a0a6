// The report item table and the lookup of an item by caption or key.

#include <gtest/gtest.h>

#include <map>

#include "core/kxxls.h"

namespace {

// Checks the report item table both ways: GetReportItemIndex finds an index from a text, and
// ReportItem gives the entry at an index. Column 0 searches the captions and column 1 the keys. A
// text that is not found gives 0, which is also the index of a real entry, so a result of 0 alone
// does not prove a match.
TEST(ReportItems, LookupByCaptionOrKey) {
    // "OBJECT" and "NOSUCHKEY" both expect 0, the first as a match and the second as the fallback.
    const struct {
        QString text;
        int column;
        int expected;
    } cases[] = {
        {u"TABLENAME"_qs, 1, 12},
        {u"テーブル名"_qs, 0, 12},
        {u"OBJECT"_qs, 1, 0},
        {u"オブジェクト一覧"_qs, 0, 0},
        {u"NOSUCHKEY"_qs, 1, 0},
        {u"tablename"_qs, 1, 0},  // keys compare case-sensitively
        {u"TABLENAME"_qs, 0, 0},  // a key is no caption
        {u"テーブル名"_qs, 1, 0},
        {QString(), 0, 8},  // the first empty entry
        {QString(), 1, 8},
        {u"STORAGE"_qs, 1, rtTableSpace},
        {u"STORAGETYPE"_qs, 1, rtStorageType},
        {u"CONSTVALUE"_qs, 1, rtConstValue},
        {u"制約・索引情報"_qs, 0, 47},
        {u"PK"_qs, 1, rtIsPrimaryKey},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetReportItemIndex(c.text, c.column), c.expected)
            << c.text.toStdString() << " " << c.column;
}

TEST(ReportItems, OnlyTheListedEntriesAreFilledAndEachIsFoundAtItsIndex) {
    // Indexes left out here, such as 8 and 9, must be empty in the table. That makes 8 the first
    // empty entry, the one an empty text finds.
    const std::map<int, std::pair<QString, QString>> filled = {
        {0, {u"オブジェクト一覧"_qs, u"OBJECT"_qs}},
        {1, {u"テーブル定義"_qs, u"TABLE"_qs}},
        {2, {u"ビュー定義"_qs, u"VIEW"_qs}},
        {3, {u"インデックス定義"_qs, u"INDEX"_qs}},
        {4, {u"オブジェクトタイプ"_qs, u"OBJECTTYPE"_qs}},
        {5, {u"連番"_qs, u"SEQ"_qs}},
        {6, {u"オブジェクト名"_qs, u"OBJECTNAME"_qs}},
        {7, {u"スキーマ"_qs, u"SCHEMA"_qs}},
        {10, {u"作成者"_qs, u"MAKER"_qs}},
        {11, {u"コメント"_qs, u"COMMENT"_qs}},
        {12, {u"テーブル名"_qs, u"TABLENAME"_qs}},
        {13, {u"格納タイプ"_qs, u"STORAGETYPE"_qs}},
        {14, {u"表領域名"_qs, u"STORAGE"_qs}},
        {32, {u"参照"_qs, u"CROSS"_qs}},
        {33, {u"被参照"_qs, u"COVERCROSS"_qs}},
        {35, {u"ビュー名"_qs, u"VIEWNAME"_qs}},
        {36, {u"DDL文"_qs, u"DDL"_qs}},
        {37, {u"インデックス名"_qs, u"INDEXNAME"_qs}},
        {38, {u"インデックスタイプ"_qs, u"INDEXTYPE"_qs}},
        {39, {u"カラム名"_qs, u"COLUMNNAME"_qs}},
        {40, {u"データ型"_qs, u"DTYPE"_qs}},
        {41, {u"長さ"_qs, u"LENGTH"_qs}},
        {42, {u"精度"_qs, u"SCALE"_qs}},
        {43, {u"必須"_qs, u"NOTNULL"_qs}},
        {44, {u"デフォルト値"_qs, u"DEFAULT"_qs}},
        {45, {u"主キー"_qs, u"PK"_qs}},
        {46, {u"制約・索引名"_qs, u"CONSTNAME"_qs}},
        {47, {u"制約・索引情報"_qs, u"CONSTVALUE"_qs}},
    };
    for (int i = 0; i < ReportItemCount; ++i) {
        const TkxRepItem& item = ReportItem(i);
        const auto it = filled.find(i);
        if (it == filled.end()) {
            EXPECT_TRUE(item.Caption.isEmpty() && item.Key.isEmpty()) << i;
            continue;
        }
        EXPECT_EQ(item.Caption, it->second.first) << i;
        EXPECT_EQ(item.Key, it->second.second) << i;
        // Finding i again also shows that no lower entry has the same text, since the lookup
        // returns the first match.
        EXPECT_EQ(GetReportItemIndex(item.Caption, 0), i);
        EXPECT_EQ(GetReportItemIndex(item.Key, 1), i);
    }
    // An index just below or just above the table gives an empty entry.
    EXPECT_TRUE(ReportItem(-1).Key.isEmpty());
    EXPECT_TRUE(ReportItem(ReportItemCount).Caption.isEmpty());
    // Ties the enumeration to the table size: an item added to one and not the other fails here.
    EXPECT_EQ(int(rtIndexUsed), ReportItemCount - 1);
}

}  // namespace
