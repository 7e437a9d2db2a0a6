#pragma once
// The text the data grid frame's exports write: a value's text, its quoting for pasted blocks
// (clipboard, workbook) and for CSV, and the field types that count as text. No server.

#include <QString>

#include "platform/db/fdparams.h"

class TFDField;

// The value as the exports write it: bytea empty, NULL empty, anything else its text.
QString DataExportText(const TFDField& Field);

// Clipboard and workbook blocks: a value holding a TAB, LF, CR or double quote has its CR LF
// and then its lone CR turned into LF, and is enclosed in double quotes with inner ones
// doubled; any other value stays as it is. Appends to Out.
void DataPasteQuote(const QString& Value, QString& Out);

// CSV quoting modes (the dialog's rdoQuotation items).
enum class TCSVQuoting { All = 0, Text = 1, Needed = 2 };

// A value needs quoting in mode Needed when it holds a comma, a double quote, white space,
// an ideographic space, CR or LF.
bool DataCSVNeedsQuote(const QString& Value);
// Enclosed in double quotes, inner ones doubled; appended to Out.
void DataCSVQuote(const QString& Value, QString& Out);
// Mode Text quotes fields of these types.
bool DataIsCSVTextType(TFieldType Type);
// The workbook gives these fields' columns (rows across) the text format "@".
bool DataIsSheetTextType(TFieldType Type);

// The largest block pasted into a sheet at once, in characters; a longer record goes alone.
inline constexpr int DataPasteBlockChars = 65535;
// Sheet limits of the .xlsx format.
inline constexpr int DataSheetMaxRows = 1048576;
inline constexpr int DataSheetMaxColumns = 16384;

// The refusal, or an empty text, for Fields visible fields and Records records placed from the
// 0-based start row R0 and column C0, with a titles line or column when Titles; Across puts
// one record a column.
QString DataSheetLimitError(qint64 Fields, qint64 Records, int R0, int C0, bool Titles, bool Across);

// The end message of an export and, when Escape stopped it after Done records, its note.
QString DataExportEndText(const QString& Message, bool Stopped, qint64 Done);
