/*
 * Cuts an SQL script into single statements and runs them in file order on a connection. The
 * splitter scans once from left to right and jumps over quoted text, comments and dollar-quoted
 * bodies, so only a semicolon outside these ends a statement.
 */
#include "sqlfixture.h"

#include <stdexcept>

#include <QFile>
#include <QRegularExpression>

#include "platform/db/fdconnection.h"

namespace kxtest {

QStringList SplitSqlScript(const QString& script) {
    // \G ties the match to the offset given, so a tag further on does not count; $$ and $body$
    // match, $1 does not.
    static const QRegularExpression dollarTag(QStringLiteral("\\G\\$([A-Za-z_][A-Za-z0-9_]*)?\\$"));
    QStringList statements;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = script.size();
    // Expects i past the opening mark; without a closing one, the rest of the script is swallowed.
    auto skipTo = [&](const QString& end) {
        const qsizetype at = script.indexOf(end, i);
        i = at < 0 ? n : at + end.size();
    };
    while (i < n) {
        const QChar c = script[i];
        const QChar next = i + 1 < n ? script[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            // A doubled quote inside reads as the end and a new start: the same result.
            ++i;
            skipTo(QString(c));
        } else if (c == u'-' && next == u'-') {
            skipTo(QStringLiteral("\n"));
        } else if (c == u'/' && next == u'*') {
            int depth = 0;
            while (i < n) {
                if (script.mid(i, 2) == QLatin1String("/*")) {
                    ++depth;
                    i += 2;
                } else if (script.mid(i, 2) == QLatin1String("*/")) {
                    i += 2;
                    if (--depth == 0) break;
                } else {
                    ++i;
                }
            }
        } else if (c == u'$') {
            const auto m = dollarTag.match(script, i);
            if (m.hasMatch()) {
                i += m.capturedLength();
                skipTo(m.captured(0));
            } else {
                ++i;
            }
        } else if (c == u';') {
            // "a; ;b" gives "a" and "b": the blank piece is dropped. Comments stay in the text.
            const QString statement = script.mid(start, i - start).trimmed();
            if (!statement.isEmpty()) statements << statement;
            start = ++i;
        } else {
            ++i;
        }
    }
    // The last statement needs no semicolon.
    const QString rest = script.mid(start).trimmed();
    if (!rest.isEmpty()) statements << rest;
    return statements;
}

void RunSqlFile(TFDConnection& conn, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    for (const QString& statement : SplitSqlScript(QString::fromUtf8(file.readAll())))
        conn.ExecSQL(statement);
}

}  // namespace kxtest
