#pragma once
// The statements the data grid frame builds from the statement it shows: the title-click sort,
// the column aggregates and the row limit of the table windows; and the text its date editor
// writes. Text work only, no server.

#include <QDateTime>
#include <QString>

#include <vector>

// True when, outside literals, quoted names and comments, the text holds ORDER BY, LIMIT,
// OFFSET, FETCH or a locking clause (FOR UPDATE, FOR SHARE, FOR NO KEY UPDATE, FOR KEY SHARE),
// key words compared without regard to case: an ORDER BY appended after them would be wrong.
bool DataSortNeedsWrap(const QString& SQL);

// The statement sorted by its 1-based output column Column: the text without its trailing ";",
// a line end and " ORDER BY n" (+ " DESC"); a text with one of the clauses above is wrapped
// instead: "SELECT * FROM (" + text + line end + ") s ORDER BY n" (+ " DESC").
QString DataSortStatement(const QString& SQL, int Column, bool Desc);

// "SELECT F(column) FROM (" + the text trimmed, without its trailing ";" + line end + ") TBL".
// QuotedColumn is already an SQL identifier.
QString DataAggregateStatement(const QString& Function, const QString& QuotedColumn, const QString& SQL);

// The text, ending in a line end, followed by "LIMIT " and the row count, when Limit (trimmed)
// is a number of digits; the text unchanged otherwise.
QString DataLimitStatement(const QString& SQL, const QString& Limit);

// The text's half of the rule for running a statement again without asking: a query without
// SELECT … INTO and without a data-modifying WITH part. The frame also asks the server whether
// a function it calls (DataCalledFunctions) is volatile; anything else is asked about before a
// sort, an edit toggle, an aggregate or the re-read after a delete runs it again.
bool DataIsPlainSelect(const QString& SQL);

// A function that a statement calls: the schema it is qualified with (empty: the search path
// finds it) and its name, as the server reads them.
struct TDataFunctionCall {
    QString Schema, Name;
    bool operator==(const TDataFunctionCall&) const = default;
};

// Every name followed by "(" outside literals and comments, in text order without repeats:
// plain names folded to lower case (ASCII letters only, as the server folds them), quoted names
// as they stand, "schema.name" and "db.schema.name" split. Key words that take "(" (IN, VALUES,
// AS …) come along too; they name no function on the server.
std::vector<TDataFunctionCall> DataCalledFunctions(const QString& SQL);

// The date editor's value for a field whose text was Old, after the picker showed Picked. The
// parts the picker does not show come from the old value: the zone offset, and the fractional
// seconds while the time is the old one (from a text like "2024-05-01 10:20:30.123456+09").
// Date is true for a date column (no time part written). The text is in the server's ISO form
// with every fraction digit kept.
QString DataDateEditorText(const QString& Old, const QDateTime& Picked, bool Date);
