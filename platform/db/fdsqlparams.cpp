#include "platform/db/fdsqlparams.h"

#include <QHash>

#include "platform/db/fdlex.h"

using fdlex::IsIdentChar;
using fdlex::IsIdentStart;
using fdlex::SkipBlockComment;
using fdlex::SkipDollarBody;
using fdlex::SkipQuoted;

namespace {

bool StartsPiece(QChar d) {
    return d == u'\'' || d == u'"' || d == u'-' || d == u'/' || d == u'$' || d == u':' || d == u'[' ||
           d == u']';
}

}  // namespace

TFDParamSQL TranslateNamedParams(const QString& sql) {
    TFDParamSQL result;
    QHash<QString, int> numbers;  // case-folded name -> its $n
    QString& out = result.SQL;
    out.reserve(sql.size() + 8);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    int brackets = 0;         // open "[" of subscripts and array constructors
    bool afterBound = false;  // the last piece ends an operand: a name, number, literal, ")" or "]"
    auto copyTo = [&](qsizetype end) {
        out += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        const bool afterIdent = i > 0 && IsIdentChar(sql[i - 1]);
        if (c == u'\'') {
            const bool escapes =
                i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') && !(i > 1 && IsIdentChar(sql[i - 2]));
            copyTo(SkipQuoted(sql, i, u'\'', escapes));
            afterBound = true;
        } else if (c == u'"') {
            copyTo(SkipQuoted(sql, i, u'"', false));
            afterBound = true;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype eol = i + 2;
            while (eol < n && sql[eol] != u'\n' && sql[eol] != u'\r') ++eol;
            copyTo(eol);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            copyTo(SkipBlockComment(sql, i));
        } else if (c == u'$' && !afterIdent) {
            copyTo(SkipDollarBody(sql, i));
            afterBound = true;
        } else if (c == u'[' || c == u']') {
            if (c == u'[')
                ++brackets;
            else if (brackets > 0)
                --brackets;
            afterBound = c == u']';
            copyTo(i + 1);
        } else if (c == u':') {
            const bool marker = i + 1 < n && IsIdentStart(sql[i + 1]) && !(brackets > 0 && afterBound);
            if (i + 1 < n && (sql[i + 1] == u':' || sql[i + 1] == u'=')) {
                copyTo(i + 2);
                afterBound = false;
            } else if (marker) {
                qsizetype j = i + 1;
                while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_')) ++j;
                const QString name = sql.mid(i + 1, j - i - 1);
                int& number = numbers[name.toCaseFolded()];  // 0 for a name not seen yet
                if (number == 0) {
                    result.Names.append(name);
                    number = int(result.Names.size());
                }
                out += u'$' + QString::number(number);
                i = j;
                afterBound = true;
            } else {
                // A slice separator inside brackets, or a ":" that starts nothing.
                copyTo(i + 1);
                afterBound = false;
            }
        } else {
            // Plain text up to the next character that can start something of interest.
            qsizetype j = i + 1;
            while (j < n && !StartsPiece(sql[j])) ++j;
            for (qsizetype k = j; k > i; --k) {
                const QChar d = sql[k - 1];
                if (d.isSpace()) continue;
                afterBound = IsIdentChar(d) || d == u')';
                break;
            }
            copyTo(j);
        }
    }
    // Without parameters the text goes as it is, shared rather than copied.
    if (result.Names.isEmpty()) result.SQL = sql;
    return result;
}
