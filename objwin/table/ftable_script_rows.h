#pragma once
// A table's rows as INSERT statements for its script: each value written by its type, the
// statements wrapped at 70 characters, the rows read one at a time through a server-side
// cursor, and the data files the rows go to.

#include <QString>
#include <QStringList>

#include <functional>

class QFile;
class TFDConnection;
struct TTableDefine;

// The date and time notations of the options: DateFormat, TimeFormat and its to_char form.
struct TRowValueFormat {
    QString DateFormat = QStringLiteral("yyyy/MM/dd");
    QString TimeFormat = QStringLiteral("HH:mm:ss");
    QString TimeOracle = QStringLiteral("hh24:mi:ss");
};
// The notations of GlobalOption.
TRowValueFormat RowValueFormatOf();

// One value as SQL text, by the type oid of its result column: "null"; numbers as sent, NaN and
// the infinities quoted; true/false; bytea '\x…'; date, time and timestamp values through
// to_date/to_timestamp in the options' notations (a timestamp at midnight by the date alone, a
// fraction as six digits and ".US", a zone's offset and " TZH:TZM"); infinite, BC and other
// values of those types, time with time zone and everything else as a literal. Text is the
// server's text form (DateStyle ISO; bytea as its hex digits).
QString FormatRowValue(bool IsNull, const QString& Text, unsigned TypeOid, const TRowValueFormat& F);

// How the INSERT treats a column: a generated column gets DEFAULT; an identity ALWAYS column
// makes the statement OVERRIDING SYSTEM VALUE.
struct TRowColumnPlan {
    bool Generated = false;
    bool IdentityAlways = false;
};
// The plan of the record's columns, in column order.
QList<TRowColumnPlan> RowColumnPlan(const TTableDefine& D);

// The lines of one INSERT statement: "INSERT INTO " + Target + " VALUES(" (with " OVERRIDING
// SYSTEM VALUE" before VALUES when asked), the values with "," between them, a new line after a
// value that leaves the line longer than 70 characters, ")" and the line ";".
void AppendInsertLines(const QString& Target, bool Overriding, const QStringList& Values, QStringList& Lines);

// Reads "SELECT * FROM ONLY schema.name" through a server-side cursor and hands the statement
// of each row to Sink before the next row is read. Returns the number of rows. Catalog and
// statement errors raise.
qint64 WriteTableRows(TFDConnection& Connection, const QString& Schema, const QString& Name,
                      const QString& Target, const QList<TRowColumnPlan>& Plan, const TRowValueFormat& F,
                      const std::function<void(const QStringList&)>& Sink);

// Where a table's rows go for InsertMode 1 (a file per table) and 2 (one _DATA.SQL for all):
// "/" paths under Path, each catalog name one sanitised part.
struct TRowDataFile {
    QString File;         // empty when the parts would leave Path
    QStringList Folders;  // to create first, in order
    bool Append = false;  // mode 2 after the run's first table
};
// SchemaFirst: the connection window shows schema → object. FirstOfRun: the run's first table
// with rows (mode 2 starts the file anew then).
TRowDataFile RowDataFile(const QString& Path, int InsertMode, bool Dir, bool SchemaFirst,
                         const QString& Schema, const QString& Table, bool FirstOfRun);

// Opens R's file for writing: its folders made, then a new file, or with R.Append the existing
// one (made when missing) at its end. False with File's error text when it cannot.
bool OpenRowDataFile(const TRowDataFile& R, QFile& File);
