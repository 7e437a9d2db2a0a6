/*
 * Turns a table's rows into INSERT statements and works out which data file they belong in.
 * WriteTableRows drives the first part: for each row it has FormatRowValue write every column that
 * is not generated, lets AppendInsertLines wrap the statement, and hands the lines to the caller's
 * sink before fetching the next row. Date and time values are parsed and rewritten in the
 * configured notation, and a text that does not fit the expected pattern is passed on as a quoted
 * literal. RowDataFile only computes paths; folders and files are made when OpenRowDataFile is
 * called with its result.
 */
#include "objwin/table/ftable_script_rows.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTime>

#include <optional>

#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "main/fobject_script.h"
#include "objwin/table/ftable_define.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

using namespace Qt::StringLiterals;

namespace {

// Type oids of the built-in types written other than as literals.
enum : unsigned {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    NumericOid = 1700,
};

// "hh:mm:ss" with an optional fraction, in the options' notation: the text and its format.
struct TTimeParts {
    QString Text;
    QString Format;
};
std::optional<TTimeParts> TimeParts(const QString& H, const QString& M, const QString& S,
                                    const QString& Fraction, const TRowValueFormat& F) {
    const QTime T(H.toInt(), M.toInt(), S.toInt());
    // QTime refuses times such as "24:00:00", which the server accepts. The callers then write the
    // original text as a literal.
    if (!T.isValid()) return std::nullopt;
    TTimeParts P{T.toString(F.TimeFormat), F.TimeOracle};
    if (!Fraction.isEmpty()) {
        // US counts microseconds, so the fraction is filled on the right: ".5" becomes ".500000".
        // Without the filling, 5 would be read as five microseconds.
        P.Text += u'.' + Fraction.leftJustified(6, u'0');
        P.Format += u".US"_s;
    }
    return P;
}

QString ToDate(const QString& Text, const QString& Format) {
    return u"to_date("_s + QuoteLiteral(Text) + u", "_s + QuoteLiteral(Format) + u')';
}
QString ToTimestamp(const QString& Text, const QString& Format) {
    return u"to_timestamp("_s + QuoteLiteral(Text) + u", "_s + QuoteLiteral(Format) + u')';
}

// The one pattern serves both QDate and to_date, so text and format cannot drift apart:
// "2024-03-05" becomes to_date('2024/03/05', 'yyyy/MM/dd') with the default notation. "infinity",
// BC dates and years of more than four digits do not match and stay literals.
QString DateValue(const QString& Text, const TRowValueFormat& F) {
    static const QRegularExpression Re(u"^(\\d{4})-(\\d{2})-(\\d{2})$"_s);
    const QRegularExpressionMatch M = Re.match(Text);
    const QDate D =
        M.hasMatch() ? QDate(M.captured(1).toInt(), M.captured(2).toInt(), M.captured(3).toInt()) : QDate();
    return D.isValid() ? ToDate(D.toString(F.DateFormat), F.DateFormat) : QuoteLiteral(Text);
}

QString TimeValue(const QString& Text, const TRowValueFormat& F) {
    static const QRegularExpression Re(u"^(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,6}))?$"_s);
    const QRegularExpressionMatch M = Re.match(Text);
    if (!M.hasMatch()) return QuoteLiteral(Text);
    const auto P = TimeParts(M.captured(1), M.captured(2), M.captured(3), M.captured(4), F);
    return P ? ToTimestamp(P->Text, P->Format) : QuoteLiteral(Text);
}

QString TimestampValue(const QString& Text, bool WithZone, const TRowValueFormat& F) {
    static const QRegularExpression Re(
        u"^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,6}))?([+-]\\d{2}(?::\\d{2})?)?$"_s);
    const QRegularExpressionMatch M = Re.match(Text);
    // The offset must be there exactly when the type has a zone. An offset with seconds, such as
    // "+09:18:59", does not match the pattern at all and also ends as a literal.
    if (!M.hasMatch() || WithZone != M.hasCaptured(8)) return QuoteLiteral(Text);
    const QDate D(M.captured(1).toInt(), M.captured(2).toInt(), M.captured(3).toInt());
    const auto P = TimeParts(M.captured(4), M.captured(5), M.captured(6), M.captured(7), F);
    if (!D.isValid() || !P) return QuoteLiteral(Text);
    const QString Date = D.toString(F.DateFormat);
    if (!WithZone) {
        // Midnight is written by its date alone, but only without a fraction and only for the type
        // without a zone, since a zoned value must still carry its offset.
        if (M.captured(7).isEmpty() && M.captured(4) == u"00" && M.captured(5) == u"00" &&
            M.captured(6) == u"00")
            return ToTimestamp(Date, F.DateFormat);
        return ToTimestamp(Date + u' ' + P->Text, F.DateFormat + u' ' + P->Format);
    }
    QString Offset = M.captured(8);
    // The format asks for TZH:TZM, so a bare hour is completed: "+09" becomes "+09:00", while
    // "+05:30" stays. With the default notations "2024-03-05 12:30:00.5+09" gives '2024/03/05
    // 12:30:00.500000 +09:00'.
    if (Offset.size() == 3) Offset += u":00"_s;
    return ToTimestamp(Date + u' ' + P->Text + u' ' + Offset,
                       F.DateFormat + u' ' + P->Format + u" TZH:TZM"_s);
}

}  // namespace

// An empty option leaves the default of TRowValueFormat in place. TimeOracle is settled last
// because it is derived from the TimeFormat just chosen; the two must describe the same notation,
// or the server would misread the times.
TRowValueFormat RowValueFormatOf() {
    TRowValueFormat F;
    if (!GlobalOption.DateFormat.isEmpty()) F.DateFormat = GlobalOption.DateFormat;
    if (!GlobalOption.TimeFormat.isEmpty()) F.TimeFormat = GlobalOption.TimeFormat;
    F.TimeOracle =
        GlobalOption.TimeOracle.isEmpty() ? TimeFormatToOracle(F.TimeFormat) : GlobalOption.TimeOracle;
    return F;
}

QString FormatRowValue(bool IsNull, const QString& Text, unsigned TypeOid, const TRowValueFormat& F) {
    // Tested before the type, because the text alone does not tell a null from an empty string.
    if (IsNull) return u"null"_s;
    switch (TypeOid) {
        case BoolOid:
            return Text == u"t" || Text.compare(u"true", Qt::CaseInsensitive) == 0 ? u"true"_s : u"false"_s;
        case Int2Oid:
        case Int4Oid:
        case Int8Oid:
        case OidOid:
        case Float4Oid:
        case Float8Oid:
        case NumericOid:
            // Unquoted, NaN and Infinity would be read as column names.
            return Text == u"NaN" || Text == u"Infinity" || Text == u"-Infinity" ? QuoteLiteral(Text) : Text;
        case ByteaOid:
            // The prefix is cut when present and then always written, so "\xDEAD" and "DEAD" both
            // give '\xdead', and an empty value gives '\x'.
            return u"'\\x"_s + (Text.startsWith(u"\\x") ? Text.mid(2) : Text).toLower() + u'\'';
        case DateOid:
            return DateValue(Text, F);
        case TimeOid:
            return TimeValue(Text, F);
        case TimestampOid:
            return TimestampValue(Text, false, F);
        case TimestampTzOid:
            return TimestampValue(Text, true, F);
        default:
            return QuoteLiteral(Text);
    }
}

QList<TRowColumnPlan> RowColumnPlan(const TTableDefine& D) {
    QList<TRowColumnPlan> Plan;
    for (const TTableColumnDefine& C : D.Columns) Plan.append({C.Generated == u's', C.Identity == u'a'});
    return Plan;
}

void AppendInsertLines(const QString& Target, bool Overriding, const QStringList& Values,
                       QStringList& Lines) {
    // A table without columns still has rows, and an empty VALUES list is not valid SQL.
    if (Values.isEmpty()) {
        Lines << u"INSERT INTO "_s + Target + u" DEFAULT VALUES"_s << u";"_s;
        return;
    }
    QString Line =
        u"INSERT INTO "_s + Target + (Overriding ? u" OVERRIDING SYSTEM VALUE"_s : QString()) + u" VALUES("_s;
    for (qsizetype I = 0; I < Values.size(); ++I) {
        Line += Values[I];
        if (I + 1 < Values.size()) Line += u',';
        // The length is tested after a whole value and its comma, so a literal is never split.
        // "INSERT INTO a.t VALUES(" has 23 characters: a first value of 46 and its comma make 70
        // and the line goes on, one of 47 makes 71 and ends it. When the last value ends a line,
        // ")" stands alone on the next.
        if (Line.size() > 70) {
            Lines << Line;
            Line.clear();
        }
    }
    Lines << Line + u')' << u";"_s;
}

qint64 WriteTableRows(TFDConnection& Connection, const QString& Schema, const QString& Name,
                      const QString& Target, const QList<TRowColumnPlan>& Plan, const TRowValueFormat& F,
                      const std::function<void(const QStringList&)>& Sink) {
    TFDQuery Q(&Connection);
    // One cached page of 500 rows bounds the memory, however large the table is.
    Q.SetFetchPageSize(500);
    Q.SetMaxCachedPages(1);
    // ONLY leaves out the rows of child tables and partitions, which would otherwise be written
    // again by a script of those tables.
    Q.SetSQL(u"SELECT * FROM ONLY "_s + QuoteRawIdent(Schema) + u'.' + QuoteRawIdent(Name));
    // Closes the query on every way out, also when Sink throws because a data file cannot be
    // opened.
    TFDQueryCloser Closer(Q);
    Q.Open();
    bool Overriding = false;
    // One identity ALWAYS column is enough: the server refuses an explicit value for it without
    // the OVERRIDING clause, and the clause applies to the whole statement.
    for (const TRowColumnPlan& P : Plan) Overriding = Overriding || P.IdentityAlways;
    qint64 Rows = 0;
    QStringList Values;
    QStringList Lines;
    for (; !Q.Eof(); Q.Next()) {
        Values.clear();
        Lines.clear();
        for (int I = 0; I < Q.FieldCount(); ++I) {
            const TFDField& Field = Q.Fields(I);
            // The INSERT names no columns, so values count by position. A generated column cannot
            // be skipped and gets DEFAULT, the only thing the server accepts there. A field beyond
            // the plan is written as an ordinary value.
            if (I < Plan.size() && Plan[I].Generated)
                Values << u"DEFAULT"_s;
            else
                Values << FormatRowValue(Field.IsNull(), Field.Text(), Field.TypeOid(), F);
        }
        AppendInsertLines(Target, Overriding, Values, Lines);
        Sink(Lines);
        ++Rows;
    }
    return Rows;
}

TRowDataFile RowDataFile(const QString& Path, int InsertMode, bool Dir, bool SchemaFirst,
                         const QString& Schema, const QString& Table, bool FirstOfRun) {
    TRowDataFile R;
    QList<QStringList> Folders;
    QStringList File;
    // For table T in schema S the file is S/DATA/T.SQL with SchemaFirst and DATA/S/T.SQL without.
    // Folders lists each parent before its child.
    if (InsertMode == 1) {
        if (SchemaFirst) {
            Folders = {{Schema}, {Schema, u"DATA"_s}};
            File = {Schema, u"DATA"_s, Table + u".SQL"_s};
        } else {
            Folders = {{u"DATA"_s}, {u"DATA"_s, Schema}};
            File = {u"DATA"_s, Schema, Table + u".SQL"_s};
        }
    } else if (InsertMode == 2) {
        R.Append = !FirstOfRun;
        if (Dir && SchemaFirst) {
            Folders = {{Schema}};
            File = {Schema, u"_DATA.SQL"_s};
        } else if (Dir) {
            Folders = {{u"TABLE"_s}};
            File = {u"TABLE"_s, u"_DATA.SQL"_s};
        } else {
            // This file lies directly in Path, so no folder is listed and Path itself must already
            // exist.
            File = {u"_DATA.SQL"_s};
        }
    } else {
        // Any other mode has no data file. The empty File makes OpenRowDataFile return false.
        return R;
    }
    for (const QStringList& Parts : Folders) {
        const QString Folder = ScriptPathUnder(Path, Parts);
        // One refused part empties the whole result, so no caller sees a folder list without a
        // usable file.
        if (Folder.isEmpty()) return TRowDataFile();
        R.Folders << Folder;
    }
    R.File = ScriptPathUnder(Path, File);
    if (R.File.isEmpty()) return TRowDataFile();
    return R;
}

bool OpenRowDataFile(const TRowDataFile& R, QFile& File) {
    if (R.File.isEmpty()) return false;
    for (const QString& Folder : R.Folders)
        if (!QDir().mkpath(Folder)) return false;
    File.setFileName(R.File);
    // Opened without the Text flag, so line ends reach the disk just as they are written, on
    // Windows too.
    return File.open(QIODevice::WriteOnly | (R.Append ? QIODevice::Append : QIODevice::Truncate));
}
