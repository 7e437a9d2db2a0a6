/*
 * Builds new statements by adding text around the one the grid shows, using the lexer to tell key
 * words, names and parentheses apart. A sort asks DataSortNeedsWrap whether ORDER BY can be
 * appended or the text must become a subquery; an aggregate wraps the text in any case. Trailing
 * semicolons come off first, since a clause after one would no longer belong to the statement.
 */
#include "sqlexec/rdata_sql.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

#include "core/kxsub_quote.h"
#include "core/kxsub_text.h"
#include "platform/db/fdlex.h"
#include "platform/db/fdsqltext.h"

namespace {

const QString LineEnd = QStringLiteral("\r\n");

using fdlex::TToken;

// The key word of a token, upper-cased; empty for any other piece.
QString WordOf(const std::vector<TToken>& Tokens, size_t I) {
    return I < Tokens.size() && Tokens[I].Type == TToken::Word ? Tokens[I].Text : QString();
}

QString SortClause(int Column, bool Desc) {
    return QStringLiteral(" ORDER BY ") + QString::number(Column) +
           (Desc ? QStringLiteral(" DESC") : QString());
}

// Without the line end, a statement ending in a "--" comment would swallow the clause appended to
// it.
QString WithLineEnd(const QString& S) {
    return S.endsWith(u'\n') || S.endsWith(u'\r') ? S : S + LineEnd;
}

// The name a plain or quoted name token stands for; empty for any other token.
QString NameOf(const QString& SQL, const TToken& T) {
    if (T.Type == TToken::QuotedName) return DequoteIdent(SQL.mid(T.Pos, T.End - T.Pos));
    if (T.Type != TToken::Word) return QString();
    return AsciiLower(SQL.mid(T.Pos, T.End - T.Pos));
}

}  // namespace

bool DataSortNeedsWrap(const QString& SQL) {
    const std::vector<TToken> Tokens = fdlex::Tokens(SQL);
    // Parentheses are not tracked, so an ORDER BY inside a subquery asks for the wrap too; the
    // sort then still applies to the outer rows.
    for (size_t I = 0; I < Tokens.size(); ++I) {
        const QString W = WordOf(Tokens, I);
        const QString Next = WordOf(Tokens, I + 1);
        if (W == u"LIMIT" || W == u"OFFSET" || W == u"FETCH") return true;
        if (W == u"ORDER" && Next == u"BY") return true;
        if (W == u"FOR" && (Next == u"UPDATE" || Next == u"SHARE" || Next == u"NO" || Next == u"KEY"))
            return true;
    }
    return false;
}

QString DataSortStatement(const QString& SQL, int Column, bool Desc) {
    const QString Body = FDWithoutTrailingSemicolons(SQL);
    if (DataSortNeedsWrap(Body))
        return QStringLiteral("SELECT * FROM (") + Body + LineEnd + QStringLiteral(") s") +
               SortClause(Column, Desc);
    return WithLineEnd(Body) + SortClause(Column, Desc);
}

QString DataAggregateStatement(const QString& Function, const QString& QuotedColumn, const QString& SQL) {
    return QStringLiteral("SELECT ") + Function + u'(' + QuotedColumn + QStringLiteral(") FROM (") +
           FDWithoutTrailingSemicolons(SQL.trimmed()).trimmed() + LineEnd + QStringLiteral(") TBL");
}

QString DataLimitStatement(const QString& SQL, const QString& Limit) {
    static const QRegularExpression Digits(QStringLiteral("^[0-9]+$"));
    const QString N = Limit.trimmed();
    // An empty limit or one with a sign or letters returns the text untouched, trailing semicolons
    // included.
    if (!Digits.match(N).hasMatch()) return SQL;
    return WithLineEnd(FDWithoutTrailingSemicolons(SQL)) + QStringLiteral("LIMIT ") + N;
}

bool DataIsPlainSelect(const QString& SQL) {
    return FDIsQuery(SQL);
}

std::vector<TDataFunctionCall> DataCalledFunctions(const QString& SQL) {
    const std::vector<TToken> Tokens = fdlex::Tokens(SQL);
    std::vector<TDataFunctionCall> Calls;
    // Comparing I + 1 leaves out the last token, which nothing follows, and also copes with an
    // empty list, where size() - 1 would wrap around.
    for (size_t I = 0; I + 1 < Tokens.size(); ++I) {
        if (Tokens[I + 1].Type != TToken::Open) continue;
        TDataFunctionCall Call{QString(), NameOf(SQL, Tokens[I])};
        if (Call.Name.isEmpty()) continue;
        // For db.app.f( the dot stands before f and app before the dot, so Schema becomes app and
        // db is dropped.
        if (I >= 2 && Tokens[I - 1].Type == TToken::Symbol && Tokens[I - 1].Text == u".")
            Call.Schema = NameOf(SQL, Tokens[I - 2]);
        if (std::find(Calls.begin(), Calls.end(), Call) == Calls.end()) Calls.push_back(std::move(Call));
    }
    return Calls;
}

// With Old "2024-05-01 10:20:30.123456+09", picking May 2 at the same time gives "2024-05-02
// 10:20:30.123456+09"; picking 10:21:00 instead drops the fraction and keeps "+09".
QString DataDateEditorText(const QString& Old, const QDateTime& Picked, bool Date) {
    // Date, time, fraction, zone offset and era of the server's ISO text.
    static const QRegularExpression Iso(QStringLiteral(
        "^\\s*(\\d{4,}-\\d{2}-\\d{2})(?:[ T](\\d{2}:\\d{2}:\\d{2})(\\.\\d+)?([+-]\\d{2}(?::?\\d{2}){0,2})?)?"
        "( BC)?\\s*$"));
    const QRegularExpressionMatch M = Iso.match(Old);
    const QString DateText = Picked.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString TimeText = Picked.time().toString(QStringLiteral("HH:mm:ss"));
    // An old text that is empty or not in ISO form has no parts to carry over, so the picker's own
    // milliseconds are written, padded to three digits: 7 becomes ".007".
    if (!M.hasMatch()) {
        if (Date) return DateText;
        const int Ms = Picked.time().msec();
        return DateText + u' ' + TimeText +
               (Ms ? QStringLiteral(".%1").arg(Ms, 3, 10, QChar(u'0')) : QString());
    }
    const QString Era = M.captured(5);
    if (Date) return DateText + Era;
    // The fraction belongs to the old time: a time the user changed has none.
    const QString Fraction = TimeText == M.captured(2) ? M.captured(3) : QString();
    return DateText + u' ' + TimeText + Fraction + M.captured(4) + Era;
}
