#pragma once
// Test seam of the workbook layer.

#include <QtGlobal>

// Saves fail once this many bytes went out (negative: never), as a full disk would.
void XlsxFailSavesAfter(qint64 Bytes);
