#include "platform/db/fdsqlparams.h"

#include <QHash>

#include <algorithm>
#include <iterator>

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

// Appends "$n" without a string for the number.
void AppendMarker(QString& out, int number) {
    char16_t digits[12];
    qsizetype at = std::size(digits);
    do {
        digits[--at] = char16_t(u'0' + number % 10);
        number /= 10;
    } while (number > 0);
    digits[--at] = u'$';
    out.append(QStringView(digits + at, std::size(digits) - at));
}

}  // namespace

TFDParamSQL TranslateNamedParams(const QString& sql) {
    TFDParamSQL result;
    QHash<QString, int> numbers;  // case-folded name -> its $n
    // Room for every ":" up to the server's limit of parameters, so that the names are not
    // hashed again as the table grows.
    numbers.reserve(std::min<qsizetype>(sql.count(u':'), 65535));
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
                const QStringView name = QStringView(sql).sliced(i + 1, j - i - 1);
                const QString key = name.toString().toCaseFolded();
                int& number = numbers[key];  // 0 for a name not seen yet
                if (number == 0) {
                    // A name that is its own folded form shares the key's text.
                    result.Names.append(key == name ? key : name.toString());
                    number = int(result.Names.size());
                }
                AppendMarker(out, number);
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
