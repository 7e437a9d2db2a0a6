#include "sqlexec/rdata_sql.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

#include "platform/db/fdsqltext.h"

namespace {

const QString LineEnd = QStringLiteral("\r\n");

bool IsWordStart(QChar C) {
    return C.isLetter() || C == u'_';
}
bool IsWordChar(QChar C) {
    return C.isLetterOrNumber() || C == u'_' || C == u'$';
}

// Index just past a quoted run starting at I (the opening quote); a doubled quote stays inside,
// and with Backslash a backslash escapes the next character.
qsizetype SkipQuoted(const QString& S, qsizetype I, QChar Quote, bool Backslash) {
    const qsizetype N = S.size();
    for (qsizetype J = I + 1; J < N; ++J) {
        if (Backslash && S.at(J) == u'\\') {
            ++J;
            continue;
        }
        if (S.at(J) == Quote) {
            if (J + 1 < N && S.at(J + 1) == Quote) {
                ++J;
                continue;
            }
            return J + 1;
        }
    }
    return N;
}

qsizetype SkipBlockComment(const QString& S, qsizetype I) {
    const qsizetype N = S.size();
    int Depth = 0;
    for (qsizetype J = I; J < N; ++J) {
        if (S.at(J) == u'/' && J + 1 < N && S.at(J + 1) == u'*') {
            ++Depth;
            ++J;
        } else if (S.at(J) == u'*' && J + 1 < N && S.at(J + 1) == u'/') {
            ++J;
            if (--Depth == 0) return J + 1;
        }
    }
    return N;
}

// The tag "$name$" or "$$" starting at I; empty when none starts there.
QString DollarTag(const QString& S, qsizetype I) {
    const qsizetype N = S.size();
    qsizetype J = I + 1;
    if (J < N && S.at(J) == u'$') return QStringLiteral("$$");
    if (J >= N || !IsWordStart(S.at(J))) return {};
    while (J < N && (S.at(J).isLetterOrNumber() || S.at(J) == u'_')) ++J;
    if (J < N && S.at(J) == u'$') return S.mid(I, J - I + 1);
    return {};
}

// The pieces of the text outside literals, quoted names and comments: its key words (upper
// case) and the position of every other character that is not a blank.
struct TToken {
    QString Word;  // empty for a single character
    qsizetype Pos = 0;
    QChar Char;
};

std::vector<TToken> Scan(const QString& S) {
    std::vector<TToken> Tokens;
    const qsizetype N = S.size();
    qsizetype I = 0;
    while (I < N) {
        const QChar C = S.at(I);
        if (C.isSpace()) {
            ++I;
        } else if (C == u'-' && I + 1 < N && S.at(I + 1) == u'-') {
            while (I < N && S.at(I) != u'\n' && S.at(I) != u'\r') ++I;
        } else if (C == u'/' && I + 1 < N && S.at(I + 1) == u'*') {
            I = SkipBlockComment(S, I);
        } else if (C == u'\'') {
            // E'…' takes backslash escapes.
            const bool Escapes =
                I > 0 && (S.at(I - 1) == u'E' || S.at(I - 1) == u'e') && (I < 2 || !IsWordChar(S.at(I - 2)));
            Tokens.push_back({QString(), I, C});
            I = SkipQuoted(S, I, u'\'', Escapes);
        } else if (C == u'"') {
            Tokens.push_back({QString(), I, C});
            I = SkipQuoted(S, I, u'"', false);
        } else if (C == u'$' && !(I > 0 && IsWordChar(S.at(I - 1)))) {
            const QString Tag = DollarTag(S, I);
            if (Tag.isEmpty()) {
                Tokens.push_back({QString(), I, C});
                ++I;
            } else {
                Tokens.push_back({QString(), I, C});
                const qsizetype End = S.indexOf(Tag, I + Tag.size());
                I = End < 0 ? N : End + Tag.size();
            }
        } else if (IsWordStart(C)) {
            const qsizetype Start = I;
            while (I < N && IsWordChar(S.at(I))) ++I;
            Tokens.push_back({S.mid(Start, I - Start).toUpper(), Start, C});
        } else {
            Tokens.push_back({QString(), I, C});
            ++I;
        }
    }
    return Tokens;
}

QString SortClause(int Column, bool Desc) {
    return QStringLiteral(" ORDER BY ") + QString::number(Column) +
           (Desc ? QStringLiteral(" DESC") : QString());
}

QString WithLineEnd(const QString& S) {
    return S.endsWith(u'\n') || S.endsWith(u'\r') ? S : S + LineEnd;
}

}  // namespace

QString DataStripTrailingSemicolon(const QString& SQL) {
    const std::vector<TToken> Tokens = Scan(SQL);
    QString R = SQL;
    for (auto T = Tokens.rbegin(); T != Tokens.rend(); ++T) {
        if (!T->Word.isEmpty() || T->Char != u';') break;
        R.remove(T->Pos, 1);
    }
    return R;
}

bool DataSortNeedsWrap(const QString& SQL) {
    const std::vector<TToken> Tokens = Scan(SQL);
    for (size_t I = 0; I < Tokens.size(); ++I) {
        const QString& W = Tokens[I].Word;
        const QString Next = I + 1 < Tokens.size() ? Tokens[I + 1].Word : QString();
        if (W == u"LIMIT" || W == u"OFFSET" || W == u"FETCH") return true;
        if (W == u"ORDER" && Next == u"BY") return true;
        if (W == u"FOR" && (Next == u"UPDATE" || Next == u"SHARE" || Next == u"NO" || Next == u"KEY"))
            return true;
    }
    return false;
}

QString DataSortStatement(const QString& SQL, int Column, bool Desc) {
    const QString Body = DataStripTrailingSemicolon(SQL);
    if (DataSortNeedsWrap(Body))
        return QStringLiteral("SELECT * FROM (") + Body + LineEnd + QStringLiteral(") s") +
               SortClause(Column, Desc);
    return WithLineEnd(Body) + SortClause(Column, Desc);
}

QString DataAggregateStatement(const QString& Function, const QString& QuotedColumn, const QString& SQL) {
    return QStringLiteral("SELECT ") + Function + u'(' + QuotedColumn + QStringLiteral(") FROM (") +
           DataStripTrailingSemicolon(SQL.trimmed()).trimmed() + LineEnd + QStringLiteral(") TBL");
}

QString DataLimitStatement(const QString& SQL, const QString& Limit) {
    static const QRegularExpression Digits(QStringLiteral("^[0-9]+$"));
    const QString N = Limit.trimmed();
    if (!Digits.match(N).hasMatch()) return SQL;
    return WithLineEnd(DataStripTrailingSemicolon(SQL)) + QStringLiteral("LIMIT ") + N;
}

bool DataIsPlainSelect(const QString& SQL) {
    return FDIsQuery(SQL);
}

QString DataDateEditorText(const QString& Old, const QDateTime& Picked, bool Date) {
    // Date, time, fraction, zone offset and era of the server's ISO text.
    static const QRegularExpression Iso(QStringLiteral(
        "^\\s*(\\d{4,}-\\d{2}-\\d{2})(?:[ T](\\d{2}:\\d{2}:\\d{2})(\\.\\d+)?([+-]\\d{2}(?::?\\d{2}){0,2})?)?"
        "( BC)?\\s*$"));
    const QRegularExpressionMatch M = Iso.match(Old);
    const QString DateText = Picked.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString TimeText = Picked.time().toString(QStringLiteral("HH:mm:ss"));
    if (!M.hasMatch()) {
        if (Date) return DateText;
        const int Ms = Picked.time().msec();
        return DateText + u' ' + TimeText +
               (Ms ? QStringLiteral(".%1").arg(Ms, 3, 10, QChar(u'0')) : QString());
    }
    const QString Era = M.captured(5);
    if (Date) return DateText + Era;
    return DateText + u' ' + TimeText + M.captured(3) + M.captured(4) + Era;
}
