#include "platform/db/fdsqlparams.h"

#include "platform/db/fdlex.h"

using fdlex::IsIdentChar;
using fdlex::IsIdentStart;
using fdlex::SkipBlockComment;
using fdlex::SkipDollarBody;
using fdlex::SkipQuoted;

TFDParamSQL TranslateNamedParams(const QString& sql) {
    TFDParamSQL result;
    QString& out = result.SQL;
    out.reserve(sql.size() + 8);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto copyTo = [&](qsizetype end) {
        out += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        const bool afterIdent = i > 0 && IsIdentChar(sql[i - 1]);
        if (c == u'\'') {
            const bool escapes = i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') &&
                                 !(i > 1 && IsIdentChar(sql[i - 2]));
            copyTo(SkipQuoted(sql, i, u'\'', escapes));
        } else if (c == u'"') {
            copyTo(SkipQuoted(sql, i, u'"', false));
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype eol = sql.indexOf(u'\n', i);
            copyTo(eol < 0 ? n : eol);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            copyTo(SkipBlockComment(sql, i));
        } else if (c == u'$' && !afterIdent) {
            copyTo(SkipDollarBody(sql, i));
        } else if (c == u':') {
            if (i + 1 < n && (sql[i + 1] == u':' || sql[i + 1] == u'=')) {
                copyTo(i + 2);
            } else if (i + 1 < n && IsIdentStart(sql[i + 1])) {
                qsizetype j = i + 1;
                while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_')) ++j;
                const QString name = sql.mid(i + 1, j - i - 1);
                qsizetype index = -1;
                for (qsizetype k = 0; k < result.Names.size(); ++k) {
                    if (result.Names[k].compare(name, Qt::CaseInsensitive) == 0) {
                        index = k;
                        break;
                    }
                }
                if (index < 0) {
                    result.Names.append(name);
                    index = result.Names.size() - 1;
                }
                out += u'$' + QString::number(index + 1);
                i = j;
            } else {
                copyTo(i + 1);
            }
        } else {
            // Plain text up to the next character that can start something of interest.
            qsizetype j = i + 1;
            while (j < n) {
                const QChar d = sql[j];
                if (d == u'\'' || d == u'"' || d == u'-' || d == u'/' || d == u'$' || d == u':') break;
                ++j;
            }
            copyTo(j);
        }
    }
    return result;
}
