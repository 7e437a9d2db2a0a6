/*
 * Serves a fixed table that links report item codes to the caption users see and the key documents
 * store. BuildTable fills it once, on first use; ReportItem looks up by code and
 * GetReportItemIndex searches back from text to code. The enum value is the array index, so the
 * enum, ReportItemCount and the table must change together.
 */
#include "core/kxxls.h"

#include <array>

namespace {

using TTable = std::array<TkxRepItem, ReportItemCount>;

TTable BuildTable() {
    // Words the keys are made of.
    const QString wObject = u"OBJECT"_qs;
    const QString wType = u"TYPE"_qs;
    const QString wName = u"NAME"_qs;
    const QString wTable = u"TABLE"_qs;
    const QString wView = u"VIEW"_qs;
    const QString wIndex = u"INDEX"_qs;
    const QString wColumn = u"COLUMN"_qs;
    const QString wStorage = u"STORAGE"_qs;
    const QString wConst = u"CONST"_qs;
    const QString wValue = u"VALUE"_qs;

    // Entries are placed by enum value, so the order of the assignments does not matter, and codes
    // not assigned here keep two empty texts. The keys are matched against stored text, so
    // changing one stops lookups by the old key from finding the item.
    TTable t;
    t[rtObject] = {u"オブジェクト一覧"_qs, wObject};
    t[rtTable] = {u"テーブル定義"_qs, wTable};
    t[rtView] = {u"ビュー定義"_qs, wView};
    t[rtIndex] = {u"インデックス定義"_qs, wIndex};
    t[rtObjectType] = {u"オブジェクトタイプ"_qs, wObject + wType};
    t[rtSeq] = {u"連番"_qs, u"SEQ"_qs};
    t[rtObjectName] = {u"オブジェクト名"_qs, wObject + wName};
    t[rtSchema] = {u"スキーマ"_qs, u"SCHEMA"_qs};
    t[rtMaker] = {u"作成者"_qs, u"MAKER"_qs};
    t[rtComment] = {u"コメント"_qs, u"COMMENT"_qs};
    t[rtTableName] = {u"テーブル名"_qs, wTable + wName};
    t[rtStorageType] = {u"格納タイプ"_qs, wStorage + wType};
    t[rtTableSpace] = {u"表領域名"_qs, wStorage};
    t[rtCross] = {u"参照"_qs, u"CROSS"_qs};
    t[rtCoverCross] = {u"被参照"_qs, u"COVERCROSS"_qs};
    t[rtViewName] = {u"ビュー名"_qs, wView + wName};
    t[rtDDL] = {u"DDL文"_qs, u"DDL"_qs};
    t[rtIndexName] = {u"インデックス名"_qs, wIndex + wName};
    t[rtIndexType] = {u"インデックスタイプ"_qs, wIndex + wType};
    t[rtColumnName] = {u"カラム名"_qs, wColumn + wName};
    t[rtDataType] = {u"データ型"_qs, u"DTYPE"_qs};
    t[rtDataLength] = {u"長さ"_qs, u"LENGTH"_qs};
    t[rtDataScale] = {u"精度"_qs, u"SCALE"_qs};
    t[rtNotNull] = {u"必須"_qs, u"NOTNULL"_qs};
    t[rtDefaultValue] = {u"デフォルト値"_qs, u"DEFAULT"_qs};
    t[rtIsPrimaryKey] = {u"主キー"_qs, u"PK"_qs};
    t[rtConstName] = {u"制約・索引名"_qs, wConst + wName};
    t[rtConstValue] = {u"制約・索引情報"_qs, wConst + wValue};
    return t;
}

const TTable& Table() {
    static const TTable table = BuildTable();
    return table;
}

}  // namespace

const TkxRepItem& ReportItem(int Index) {
    // One shared empty item, so that the returned reference stays valid for a bad index too.
    static const TkxRepItem none;
    if (Index < 0 || Index >= ReportItemCount) return none;
    return Table()[Index];
}

TkxRepData GetReportItemIndex(const QString& Text, int Column) {
    if (Column != 0 && Column != 1) return rtObject;
    const TTable& table = Table();
    // The first match wins. An empty Text matches the first unfilled entry, rtCreateDate (8), and
    // not the fallback. A result of rtObject may mean either a real match at 0 or no match, so a
    // caller that must tell them apart has to compare the text itself.
    for (int i = 0; i < ReportItemCount; ++i) {
        const QString& value = Column == 0 ? table[i].Caption : table[i].Key;
        if (value == Text) return TkxRepData(i);
    }
    return rtObject;
}
