#pragma once
// Report items: the cells of a report definition name one item each, by the caption the user
// picks or by the key the definition documents store. The table is fixed; only some of its
// 52 entries are filled, the others hold an empty caption and key.

#include <QString>
#include <QtGlobal>

enum TkxRepData : quint8 {
    rtObject,
    rtTable,
    rtView,
    rtIndex,
    rtObjectType,
    rtSeq,
    rtObjectName,
    rtSchema,
    rtCreateDate,
    rtUpdateDate,
    rtMaker,
    rtComment,
    rtTableName,
    rtStorageType,
    rtTableSpace,
    rtLogging,
    rtPctFree,
    rtPctUsed,
    rtIniTrans,
    rtMaxTrans,
    rtInitExtent,
    rtNextExtent,
    rtPctIncrease,
    rtMinExtent,
    rtMaxExtent,
    rtFreeLists,
    rtFreeGroup,
    rtBufferPool,
    rtCache,
    rtPartitionKey,
    rtInherits,
    rtWith,
    rtCross,
    rtCoverCross,
    rtRowMovement,
    rtViewName,
    rtDDL,
    rtIndexName,
    rtIndexType,
    rtColumnName,
    rtDataType,
    rtDataLength,
    rtDataScale,
    rtNotNull,
    rtDefaultValue,
    rtIsPrimaryKey,
    rtConstName,
    rtConstValue,
    rtIndexStatus,
    rtIndexMonStart,
    rtIndexMonEnd,
    rtIndexUsed,
};

inline constexpr int ReportItemCount = 52;

struct TkxRepItem {
    QString Caption;  // what the user sees and picks
    QString Key;      // what a definition document stores
};

// Entry Index of the table (0 to ReportItemCount - 1); an index outside gives empty texts.
const TkxRepItem& ReportItem(int Index);

// The first entry whose caption (Column 0) or key (Column 1) equals Text exactly (letter case
// counts); rtObject when none does, and for any other Column.
TkxRepData GetReportItemIndex(const QString& Text, int Column);
