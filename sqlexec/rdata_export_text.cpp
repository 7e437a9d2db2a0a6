/*
 * Turns field values into text for pasted blocks and CSV, and builds the messages around an
 * export. Both quoting functions append to a buffer the caller owns. DataPasteQuote decides by
 * itself whether a value needs quotes, while DataCSVQuote encloses whatever it gets and leaves
 * that choice to its caller.
 */
#include "sqlexec/rdata_export.h"

#include "platform/db/fdquery.h"

using namespace Qt::Literals::StringLiterals;

QString DataExportText(const TFDField& Field) {
    if (Field.DataType() == ftBlob) return QString();
    return Field.AsString();
}

void DataPasteQuote(const QString& Value, QString& Out) {
    bool Special = false;
    for (const QChar C : Value)
        if (C == u'\t' || C == u'\n' || C == u'\r' || C == u'"') {
            Special = true;
            break;
        }
    if (!Special) {
        Out += Value;
        return;
    }
    Out += u'"';
    const qsizetype N = Value.size();
    // For A, CR, LF, B the CR at index 1 steps over the LF and writes a single LF. A CR in last
    // place has no following character to look at and still becomes LF.
    for (qsizetype I = 0; I < N; ++I) {
        const QChar C = Value.at(I);
        if (C == u'\r') {
            // CR LF and a lone CR both become LF.
            if (I + 1 < N && Value.at(I + 1) == u'\n') ++I;
            Out += u'\n';
        } else if (C == u'"') {
            Out += u"\"\""_s;
        } else {
            Out += C;
        }
    }
    Out += u'"';
}

bool DataCSVNeedsQuote(const QString& Value) {
    for (const QChar C : Value)
        if (C == u',' || C == u'"' || C == u'\r' || C == u'\n' || C == QChar(0x3000) || C.isSpace())
            return true;
    return false;
}

void DataCSVQuote(const QString& Value, QString& Out) {
    Out += u'"';
    if (Value.contains(u'"')) {
        QString Inner = Value;
        Out += Inner.replace(u'"', u"\"\""_s);
    } else {
        Out += Value;
    }
    Out += u'"';
}

bool DataIsCSVTextType(TFieldType Type) {
    switch (Type) {
        case ftString:
        case ftWideString:
        case ftMemo:
        case ftWideMemo:
        case ftFixedWideChar:
            return true;
        default:
            return false;
    }
}

bool DataIsSheetTextType(TFieldType Type) {
    // The byte kinds of the grid have no type of their own here: bytea is ftBlob, written empty.
    return DataIsCSVTextType(Type);
}

QString DataSheetLimitError(qint64 Fields, qint64 Records, int R0, int C0, bool Titles, bool Across) {
    // R0 and C0 are 0-based, so they equal the rows and columns in front of the block. From R0 = 0
    // with titles, 1048575 records downwards fill exactly 1048576 rows and pass; one more is
    // refused.
    const qint64 Title = Titles ? 1 : 0;
    const qint64 Columns = Across ? C0 + Title + Records : C0 + Fields;
    const qint64 Rows = Across ? R0 + Fields : R0 + Title + Records;
    // A block too large both ways reports its columns.
    if (Columns > DataSheetMaxColumns) return u"Excelの最大列数を超えているため、出力できません。"_s;
    if (Rows > DataSheetMaxRows) return u"Excelの最大行数を超えているため、出力できません。"_s;
    return QString();
}

QString DataExportEndText(const QString& Message, bool Stopped, qint64 Done) {
    if (!Stopped) return Message;
    return Message + u"\r\n（ESCキーにより "_s + QString::number(Done) + u" 件で中断しました）"_s;
}
