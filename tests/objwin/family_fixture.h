#pragma once
// The fixture of a table's objects (tests/objwin/family.sql) in a database of its own, and the
// schema dumps that tell whether a script or a re-create gave back the same objects.

#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>

#include "core/kxsub_run.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "testenv.h"
#include "testroles.h"

namespace kxtest {

// psql or pg_dump of the sandbox server, with the connection arguments of Db's test role.
inline QStringList PgToolArguments(const TPgTempDatabase& Db) {
    const PgServer& S = Server();
    return {QStringLiteral("-h"), S.host, QStringLiteral("-p"), S.port, QStringLiteral("-U"), S.user,
            QStringLiteral("-d"), Db.Name(), QStringLiteral("-w")};
}

inline QString PgTool(const QString& Name) {
    const QString Dir = Server().binDir;
    return Dir.isEmpty() ? Name : QDir(Dir).filePath(Name);
}

// Runs Program and returns its output lines; a failed run fails the test and leaves Ok false.
inline QStringList RunPgTool(const QString& Program, const QStringList& Arguments, bool* Ok = nullptr) {
    QStringList Lines;
    const TkxRunResult R = RunCaptured(PgTool(Program), Arguments, [&Lines](const QString& L) { Lines << L; });
    if (Ok) *Ok = R.Succeeded();
    return Lines;
}

// Runs Script through psql -X -v ON_ERROR_STOP=1 on Db; the empty string when it ran whole,
// else psql's output.
inline QString ReplayScript(const TPgTempDatabase& Db, const QString& Script) {
    QTemporaryFile File(QDir::tempPath() + QStringLiteral("/kx-replay-XXXXXX.sql"));
    if (!File.open()) return QStringLiteral("cannot write the script file");
    File.write(Script.toUtf8());
    File.flush();
    bool Ok = false;
    const QStringList Out =
        RunPgTool(QStringLiteral("psql"),
                  PgToolArguments(Db) + QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                                     QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-f"),
                                                     File.fileName()},
                  &Ok);
    return Ok ? QString() : (Out.isEmpty() ? QStringLiteral("psql failed") : Out.join(QLatin1Char('\n')));
}

// pg_dump --schema-only of one schema, without comment and empty lines; the TO list of a
// policy is sorted, since the server keeps it in no particular order.
inline QStringList DumpSchema(const TPgTempDatabase& Db, const QString& Schema) {
    bool Ok = false;
    const QStringList Out = RunPgTool(
        QStringLiteral("pg_dump"),
        PgToolArguments(Db) + QStringList{QStringLiteral("--schema-only"), QStringLiteral("-n"), Schema,
                                           QStringLiteral("--restrict-key=kxfamily")},
        &Ok);
    if (!Ok) {
        ADD_FAILURE() << "pg_dump failed: " << Out.join(QLatin1Char('\n')).toStdString();
        return {};
    }
    static const QRegularExpression PolicyTo(QStringLiteral("^(CREATE POLICY .* TO )(.+?)( USING | WITH CHECK |;)"));
    QStringList Lines;
    for (QString L : Out) {
        if (L.trimmed().isEmpty() || L.startsWith(QStringLiteral("--"))) continue;
        const QRegularExpressionMatch M = PolicyTo.match(L);
        if (M.hasMatch()) {
            QStringList Roles = M.captured(2).split(QStringLiteral(", "));
            std::sort(Roles.begin(), Roles.end());
            L = M.captured(1) + Roles.join(QStringLiteral(", ")) + M.captured(3) + L.mid(M.capturedEnd(3));
        }
        Lines << L;
    }
    return Lines;
}

// A database with family.sql loaded into schema s: tables p, t, q, "Mixed Case", view v, and
// their indexes, constraints, triggers, rules and policies. Login and Group are roles made for
// this run (names kx_<random>_u1 and kx_<random>_r1), dropped with what they own afterwards.
// Another fixture file loads the same way, with the psql variables login and grp.
class TFamilyDatabase {
public:
    explicit TFamilyDatabase(const QString& File = QStringLiteral(KXP_SOURCE_DIR "/tests/objwin/family.sql"),
                             const QString& DbPrefix = QStringLiteral("kxfam"))
        : Db(DbPrefix) {
        const QString Prefix = QStringLiteral("kx_%1_").arg(QRandomGenerator::global()->generate() % 1000000000u, 0, 36);
        Login = Prefix + QStringLiteral("u1");
        Group = Prefix + QStringLiteral("r1");
        auto Conn = Db.Connect();
        Conn->ExecSQL(QStringLiteral("CREATE ROLE \"%1\" LOGIN").arg(Login));
        Conn->ExecSQL(QStringLiteral("CREATE ROLE \"%1\" NOLOGIN").arg(Group));
        Made = true;
        bool Ok = false;
        const QStringList Out = RunPgTool(
            QStringLiteral("psql"),
            PgToolArguments(Db) + QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                               QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-v"),
                                               QStringLiteral("login=") + Login, QStringLiteral("-v"),
                                               QStringLiteral("grp=") + Group, QStringLiteral("-f"), File},
            &Ok);
        if (!Ok) ADD_FAILURE() << File.toStdString() << " failed: " << Out.join(QLatin1Char('\n')).toStdString();
    }
    ~TFamilyDatabase() {
        if (!Made) return;
        auto Super = Db.ConnectSuperuser();
        DropTestRoles(*Super, {QLatin1Char('"') + Login + QLatin1Char('"'), QLatin1Char('"') + Group + QLatin1Char('"')});
    }
    TFamilyDatabase(const TFamilyDatabase&) = delete;
    TFamilyDatabase& operator=(const TFamilyDatabase&) = delete;

    QStringList Dump() const { return DumpSchema(Db, QStringLiteral("s")); }
    QString Replay(const QString& Script) const { return ReplayScript(Db, Script); }

    TPgTempDatabase Db;
    QString Login, Group;

private:
    bool Made = false;
};

}  // namespace kxtest
