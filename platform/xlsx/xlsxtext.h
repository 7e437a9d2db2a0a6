#pragma once
// Text rules of the workbook layer: cell addresses, formula references, cell text escaping,
// pasted text and sheet names.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <deque>
#include <vector>

// "A" for 1, "XFD" for 16384.
QString XlsxColumnName(int Column);
// "B3" into row 3, column 2; false when it is no cell name.
bool XlsxParseCell(QStringView Text, int& Row, int& Column);
// "A1", "A1:C4", "A:C", "3:4" ("$" allowed); false when it is none of them.
bool XlsxParseAddress(QStringView Text, int& Row, int& Column, int& LastRow, int& LastColumn);

// The formula with its relative references moved by the offsets; a reference moved off the
// sheet becomes "#REF!". Absolute parts ("$A$3") stay.
QString XlsxShiftFormula(const QString& Formula, int RowOffset, int ColumnOffset);

// Cell text into XML content: &, <, > as entities; characters XML cannot hold (and CR) as
// "_xHHHH_"; a literal "_xHHHH_" keeps its underscore as "_x005F_".
void XlsxAppendEscaped(QByteArray& Out, QByteArrayView Utf8);
// The reverse, for text read from a file.
QString XlsxUnescape(const QString& Text);

// "-12.5", "007": digits with an optional sign and fraction, nothing else.
bool XlsxIsPlainDecimal(QByteArrayView Text);
// Pasted text: TAB between fields, CR LF (or LF, CR) between rows; a field starting with a
// double quote runs to the closing one and may hold TAB, line ends and doubled quotes. Fields
// are slices of Utf8 (which must outlive them), or of Owned where quotes were taken out.
struct TXlsxPasteRows {
    std::vector<std::vector<QByteArrayView>> Rows;
    std::deque<QByteArray> Owned;
};
TXlsxPasteRows XlsxSplitPaste(const QByteArray& Utf8);
QList<QStringList> XlsxSplitPasteText(const QString& Text);

// Empty when Name may be a sheet's name, else why not.
QString XlsxSheetNameError(const QString& Name);
// A sheet name as a formula prefix: Sheet1! or 'My sheet'!.
QString XlsxSheetPrefix(const QString& Name);
