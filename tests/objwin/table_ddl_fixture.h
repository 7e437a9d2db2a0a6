#pragma once
// The tables of tests/objwin/table_ddl.sql in a database of their own: schemas pre (what the
// tables use), app (the tables a script or a compile writes again) and rf (tables a rebuild
// refuses). A, B and Alice are roles made for this run (kx_<random>_a, _b, _alice), dropped
// with what they own afterwards.

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "family_fixture.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "sqlfixture.h"
#include "testenv.h"
#include "testroles.h"

namespace kxtest {

#define KX_TABLE_DDL_SQL QStringLiteral(KXP_SOURCE_DIR "/tests/objwin/table_ddl.sql")

// The tables of app in creation order (a partition after its table, parents before children).
inline QStringList TableDdlAppTables() {
    return {QStringLiteral("t"),          QStringLiteral("types"),  QStringLiteral("f"),
            QStringLiteral("o"),          QStringLiteral("ident"),  QStringLiteral("pt"),
            QStringLiteral("pt_2024"),    QStringLiteral("pt_def"), QStringLiteral("p1"),
            QStringLiteral("p2"),         QStringLiteral("c2"),     QStringLiteral("ft"),
            QStringLiteral("ul"),         QStringLiteral("rif"),    QStringLiteral("a\"b;c"),
            QStringLiteral("Mixed Case"), QStringLiteral("user"),   QStringLiteral("日本語")};
}

class TTableDdlDatabase {
public:
    TTableDdlDatabase() : Db(QStringLiteral("kxddl")) {
        const QString Prefix =
            QStringLiteral("kx_%1_").arg(QRandomGenerator::global()->generate() % 1000000000u, 0, 36);
        A = Prefix + QStringLiteral("a");
        B = Prefix + QStringLiteral("b");
        Alice = Prefix + QStringLiteral("alice");
        Super = Db.ConnectSuperuser();
        try {
            Run(*Super, QStringLiteral("super"));
            auto Owner = Db.Connect();
            Run(*Owner, QStringLiteral("owner"));
            Run(*Super, QStringLiteral("grantor"));
        } catch (const std::exception& E) {
            ADD_FAILURE() << "table_ddl.sql failed: " << E.what();
        }
    }
    ~TTableDdlDatabase() { DropTestRoles(*Super, {Quote(A), Quote(B), Quote(Alice)}); }
    TTableDdlDatabase(const TTableDdlDatabase&) = delete;
    TTableDdlDatabase& operator=(const TTableDdlDatabase&) = delete;

    // The statements of one section of the file, the role names filled in.
    QStringList Section(const QString& Name) const {
        QFile F(KX_TABLE_DDL_SQL);
        if (!F.open(QIODevice::ReadOnly)) throw std::runtime_error("table_ddl.sql is missing");
        const QString Text = QString::fromUtf8(F.readAll());
        const QString Marker = QStringLiteral("\n-- @") + Name + QLatin1Char('\n');
        const qsizetype Start = Text.indexOf(Marker);
        if (Start < 0) throw std::runtime_error("table_ddl.sql has no such section");
        const qsizetype End = Text.indexOf(QStringLiteral("\n-- @"), Start + Marker.size());
        QString Body = Text.mid(Start + Marker.size(), End < 0 ? -1 : End - Start - Marker.size());
        Body.replace(QStringLiteral("@OWNER@"), Quote(Server().user));
        Body.replace(QStringLiteral("@A@"), Quote(A));
        Body.replace(QStringLiteral("@B@"), Quote(B));
        Body.replace(QStringLiteral("@ALICE@"), Quote(Alice));
        return SplitSqlScript(Body);
    }

    // pg_dump --schema-only of Schema (DumpSchema) with the GRANT and REVOKE lines as a set:
    // sorted, after the rest.
    QStringList Dump(const QString& Schema = QStringLiteral("app")) const {
        QStringList Rest, Grants;
        for (const QString& L : DumpSchema(Db, Schema))
            (L.startsWith(QStringLiteral("GRANT ")) || L.startsWith(QStringLiteral("REVOKE ")) ? Grants
                                                                                               : Rest)
                << L;
        std::sort(Grants.begin(), Grants.end());
        return Rest + Grants;
    }

    // The rows of one table (quoted Qualified name) as their record texts, sorted.
    QStringList Rows(const QString& Qualified) const {
        bool Ok = false;
        QStringList Out = RunPgTool(
            QStringLiteral("psql"),
            PgToolArguments(Db) +
                QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                            QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                            QStringLiteral("-c"),
                            QStringLiteral("SELECT x::text FROM ONLY %1 x ORDER BY 1").arg(Qualified)},
            &Ok);
        if (!Ok)
            ADD_FAILURE() << "rows of " << Qualified.toStdString() << ": " << Out.join(u'\n').toStdString();
        return Out;
    }

    QString Replay(const QString& Script) const { return ReplayScript(Db, Script); }

    static QString Quote(const QString& Name) {
        return QLatin1Char('"') + QString(Name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QLatin1Char('"');
    }

    TPgTempDatabase Db;
    QString A, B, Alice;

private:
    void Run(TFDConnection& C, const QString& Name) const {
        for (const QString& Statement : Section(Name)) C.ExecSQL(Statement);
    }

    std::unique_ptr<TFDConnection> Super;
};

}  // namespace kxtest
