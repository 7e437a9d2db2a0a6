#pragma once
// A sheet part read into TXlsxSheetData, and written back from it.

#include <QString>

class QIODevice;
struct TXlsxSheetData;

// Reads Data.Raw: cells into the store, columns, merges and the selection into their fields,
// the rest into the shell. Raises EXlsxError (xeOpen, FileName) on bad XML.
void XlsxReadSheet(TXlsxSheetData& Data, const QString& FileName, int SharedCount);
// Streams the sheet part to Out; false when Out refuses a write.
bool XlsxWriteSheet(QIODevice& Out, TXlsxSheetData& Data, bool Active);
