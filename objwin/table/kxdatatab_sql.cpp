// The data tab's statement: the condition grid rebuilt for the columns, and the SELECT of the
// tab's state. No controls here.

#include <QSet>

#include <algorithm>

#include "core/kxsub_quote.h"
#include "objwin/table/kxdatatab.h"

using namespace Qt::StringLiterals;

namespace {

// The cells a row takes part with (the sort cell aside).
bool HasCondition(const TDataTabCondition& Row) {
    // A row whose five cells are all empty adds nothing to the WHERE clause, though its sort cell
    // can still put it into ORDER BY.
    return !Row.Equal.isEmpty() || !Row.NotEqual.isEmpty() || !Row.Lower.isEmpty() || !Row.Upper.isEmpty() ||
           !Row.Like.isEmpty();
}

// An empty cell stays empty so that HasCondition still counts it as unused. A value that starts
// with a single quote is taken as already quoted: abc goes through QuoteLiteral, 'abc' is kept as
// typed.
QString QuotedValue(const QString& Value) {
    return Value.isEmpty() || Value.startsWith(u'\'') ? Value : QuoteLiteral(Value);
}

bool ContainsName(const QVector<TDataTabCondition>& Rows, const QString& Name) {
    return std::any_of(Rows.begin(), Rows.end(),
                       [&](const TDataTabCondition& R) { return R.Name.compare(Name, Qt::CaseInsensitive) == 0; });
}

// A sort cell taking part: its key, its row and its direction.
struct TSortEntry {
    // The sort number padded with zeros to five digits, so that comparing text gives number order:
    // 00002 comes before 00010.
    QString Key;
    // Index into State.Conditions and equally into Result.SortCells, which gets one cell per
    // condition.
    int Row;
    bool Desc;
};

}  // namespace

bool IsDataTabTextType(const QString& Type) {
    // The whole type string must match, case included, so varchar(10) does not count as text.
    static const QStringList Types = {u"character"_s,   u"char"_s,   u"character varying"_s,
                                      u"varchar"_s,     u"character[]"_s, u"char[]"_s,
                                      u"character varying[]"_s, u"varchar[]"_s, u"text"_s};
    return Types.contains(Type, Qt::CaseSensitive);
}

TDataTabCondition AutoQuoteCondition(const TDataTabCondition& Row) {
    TDataTabCondition R = Row;
    R.Equal = QuotedValue(R.Equal);
    R.NotEqual = QuotedValue(R.NotEqual);
    R.Lower = QuotedValue(R.Lower);
    R.Upper = QuotedValue(R.Upper);
    // A pattern with its own % or _ is quoted as typed; plain text becomes a "contains" search, so
    // abc turns into %abc% before quoting.
    if (!R.Like.isEmpty() && !R.Like.startsWith(u'\''))
        R.Like = R.Like.contains(u'%') || R.Like.contains(u'_') ? QuoteLiteral(R.Like)
                                                                 : QuoteLiteral(u'%' + R.Like + u'%');
    return R;
}

// The result follows Columns in order and number. Cells typed earlier are carried over by column
// name, ignoring case, and those of a column that is gone are dropped. ShowFld is changed in place
// to match.
QVector<TDataTabCondition> RebuildConditions(const QVector<TDataTabCondition>& Old,
                                             const QVector<TDataTabCondition>& Columns,
                                             bool WhereAutoQuote, QStringList& ShowFld) {
    QVector<TDataTabCondition> Rows;
    Rows.reserve(Columns.size());
    for (const TDataTabCondition& C : Columns) {
        TDataTabCondition R;
        R.Name = C.Name;
        R.Comment = C.Comment;
        R.Type = C.Type;
        const auto Was = std::find_if(Old.begin(), Old.end(), [&](const TDataTabCondition& O) {
            return O.Name.compare(C.Name, Qt::CaseInsensitive) == 0;
        });
        if (Was != Old.end()) {
            R.Equal = Was->Equal;
            R.NotEqual = Was->NotEqual;
            R.Lower = Was->Lower;
            R.Upper = Was->Upper;
            R.Like = Was->Like;
            R.Sort = Was->Sort;
        }
        // Quoting comes after the old cells are copied and goes by the new column type, so numeric
        // and other non-text columns keep their values as typed.
        if (WhereAutoQuote && IsDataTabTextType(R.Type)) R = AutoQuoteCondition(R);
        Rows << R;
    }
    // Walks backwards so that removing an entry does not shift the ones still to be checked.
    for (qsizetype I = ShowFld.size() - 1; I >= 0; --I)
        if (!ContainsName(Rows, ShowFld.at(I))) ShowFld.removeAt(I);
    // With no shown column left, all columns are shown again, which keeps the SELECT list from
    // being empty.
    if (ShowFld.isEmpty())
        for (const TDataTabCondition& R : std::as_const(Rows)) ShowFld << R.Name;
    return Rows;
}

QString DataTabIdent(const QString& Name, bool UseLowerName) {
    // Without a double quote in it QuoteIdent leaves only a plain lower-case name bare.
    if (!UseLowerName && !Name.contains(u'"') && QuoteIdent(Name, false) == Name) return Name;
    return QuoteRawIdent(Name);
}

TDataTabSelect BuildSelectSQL(const TDataTabState& State) {
    TDataTabSelect Result;
    // An empty limit means no check. Text that is no integer, or 0, sets LimitRefused and returns
    // without any SQL; the limit itself is not written into the statement.
    if (!State.RecordLimit.isEmpty()) {
        bool Ok = false;
        const qint64 Limit = State.RecordLimit.toLongLong(&Ok);
        if (!Ok || Limit == 0) {
            Result.LimitRefused = true;
            return Result;
        }
    }

    QStringList Items;
    for (const QString& F : State.ShowFld) Items << QuoteRawIdent(F);
    QString S = u"SELECT "_s + Items.join(u", "_s) + u" FROM "_s + QuoteRawIdent(State.Schema) + u'.' +
                QuoteRawIdent(State.Name);

    // Remembers whether WHERE has been written, which also decides how the free State.Where text
    // is joined on below.
    bool AnyRow = false;
    for (const TDataTabCondition& R : State.Conditions) {
        if (!HasCondition(R)) continue;
        if (!AnyRow) S += u" WHERE "_s;
        AnyRow = true;
        const QString N = DataTabIdent(R.Name, State.UseLowerName);
        // Each comparison ends in " AND ", so the next can follow without knowing whether it is
        // the first; the surplus one is cut after the loop.
        if (!R.Equal.isEmpty()) S += N + u" = "_s + R.Equal + u" AND "_s;
        if (!R.NotEqual.isEmpty()) S += N + u" <> "_s + R.NotEqual + u" AND "_s;
        if (!R.Like.isEmpty()) S += N + u" LIKE "_s + R.Like + u" AND "_s;
        // Both bounds give one BETWEEN, inclusive at both ends like the single >= and <= forms.
        if (!R.Lower.isEmpty() && !R.Upper.isEmpty()) {
            S += N + u" BETWEEN "_s + R.Lower + u" AND "_s + R.Upper + u" AND "_s;
        } else {
            if (!R.Lower.isEmpty()) S += N + u" >= "_s + R.Lower + u" AND "_s;
            if (!R.Upper.isEmpty()) S += N + u" <= "_s + R.Upper + u" AND "_s;
        }
    }
    // The last " AND " loses "AND " only: the blank before it stays.
    QString Trimmed = S;
    while (!Trimmed.isEmpty() && Trimmed.back().isSpace()) Trimmed.chop(1);
    if (Trimmed.endsWith(u"AND"_s, Qt::CaseInsensitive)) S.chop(4);

    Result.History = State.History;
    if (!State.Where.isEmpty()) {
        S += (AnyRow ? u" AND "_s : u" WHERE "_s) + State.Where;
        // Drops earlier copies, ignoring case, so the text used now appears once, at the front of
        // the history.
        for (qsizetype I = Result.History.size() - 1; I >= 0; --I)
            if (Result.History.at(I).compare(State.Where, Qt::CaseInsensitive) == 0) Result.History.removeAt(I);
        Result.History.prepend(State.Where);
        Result.HistoryChanged = true;
    }

    std::vector<TSortEntry> Entries;
    for (int I = 0; I < State.Conditions.size(); ++I) {
        // Added before any skip, so that SortCells keeps the same indexes as Conditions.
        Result.SortCells << QString();
        const QString Text = State.Conditions.at(I).Sort.trimmed();
        if (Text.isEmpty()) continue;
        const bool Desc = Text.toUpper().contains(u"DESC"_s);
        QString Digits;
        for (const QChar C : Text)
            if (C >= u'0' && C <= u'9') Digits += C;
        // A cell such as "asc" has neither digits nor DESC and is ignored. DESC alone takes part
        // with number 0 and so sorts ahead of 1.
        if (Digits.isEmpty() && !Desc) continue;
        bool Ok = false;
        int Number = Digits.toInt(&Ok);
        if (!Ok) Number = 0;
        Entries.push_back({u"%1"_s.arg(Number, 5, 10, QChar(u'0')), I, Desc});
    }
    if (!Entries.empty()) {
        // The stable sort keeps grid order between rows with the same number.
        std::stable_sort(Entries.begin(), Entries.end(),
                         [](const TSortEntry& A, const TSortEntry& B) { return A.Key < B.Key; });
        S += u" ORDER BY "_s;
        for (size_t P = 0; P < Entries.size(); ++P) {
            const TSortEntry& E = Entries[P];
            if (P > 0) S += u',';
            S += DataTabIdent(State.Conditions.at(E.Row).Name, State.UseLowerName);
            if (E.Desc) S += u" DESC"_s;
            // Cells are renumbered from 1 in final order: cells "5" and "2 desc" become "2" and "1
            // DESC".
            Result.SortCells[E.Row] = QString::number(P + 1) + (E.Desc ? u" DESC"_s : QString());
        }
    }
    Result.SQL = S;
    return Result;
}
