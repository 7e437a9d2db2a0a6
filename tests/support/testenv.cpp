/*
 * Reads the server settings from the process environment once, on the first call of Server(), and
 * keeps that copy for the life of the process. HasServer() and ConnInfo() work from the copy, so
 * variables changed later have no effect on them. The file and program helpers don't use it.
 */
#include "testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace kxtest {

namespace {
PgServer ReadServer() {
    const auto env = QProcessEnvironment::systemEnvironment();
    PgServer s;
    s.host = env.value(QStringLiteral("PGHOST"));
    s.port = env.value(QStringLiteral("PGPORT"), QStringLiteral("5432"));
    s.user = env.value(QStringLiteral("PGUSER"));
    s.password = env.value(QStringLiteral("PGPASSWORD"));
    // Falls back to the user read above, so the order matters: PGUSER=ann alone gives database
    // ann.
    s.database = env.value(QStringLiteral("PGDATABASE"), s.user);
    s.superUser = env.value(QStringLiteral("KXP_PGSUPERUSER"));
    s.superPassword = env.value(QStringLiteral("KXP_PGSUPERPASSWORD"));
    s.passFile = env.value(QStringLiteral("PGPASSFILE"));
    s.binDir = env.value(QStringLiteral("KXP_PGBINDIR"));
    return s;
}

QString Quoted(const QString& v) {
    QString r = v;
    // Backslashes go first; otherwise the one added before a quote would be doubled too. a'b
    // becomes 'a\'b'.
    r.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + r + QLatin1Char('\'');
}
}  // namespace

const PgServer& Server() {
    static const PgServer server = ReadServer();
    return server;
}

bool HasServer() { return !Server().host.isEmpty() && !Server().user.isEmpty(); }

QString ConnInfo(const QString& database) {
    const PgServer& s = Server();
    // One arg() call fills all the markers in a single pass, so a %1 inside a password stays as it
    // is.
    return QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5")
        .arg(Quoted(s.host), Quoted(s.port), Quoted(s.user), Quoted(s.password),
             Quoted(database.isEmpty() ? s.database : database));
}

QString WriteTestFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
    return path;
}

QString BuiltProgram(const QString& relativePath) {
    return QDir(QStringLiteral(KXP_BINARY_DIR_FOR_SUPPORT)).filePath(relativePath);
}

}  // namespace kxtest
