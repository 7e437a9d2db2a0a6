// The object lists of a large schema: 10,000 tables (each with a primary key, a trigger and a
// commented index), 5,000 functions, 1,000 views (each with a commented rule) and 1,000
// composite types, in a database
// of its own that is dropped at the end. Each kind node's list is filled through the connection
// window under the default options (ShowObject until the list is filled, sorted and repainted)
// against the list's own statements with the same bound values over an open libpq connection,
// interleaved pair by pair; the schema node's combined list likewise. Target: each <= 1.5 x
// libpq; beside each, the physical limit (libpq in single-row mode).
// For kinds 46, 57 and 127 the comment join that names its catalog runs beside the join on the
// oid alone (count(*) over the kind's FROM and WHERE), interleaved: the catalog condition costs
// at most 10%.
// Arguments: the kind nodes to run, "%" for the schema node (default: all of them).
// Needs the sandbox server's PG* variables (the role needs CREATEDB).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include "bench/benchdb.h"
#include "bench/benchlist.h"

#include "controls/kxcontrols.h"
#include "core/kxsub.h"
#include "core/kxsub_catalog.h"
#include "main/fmain.h"
#include "platform/ui/application.h"

namespace {

constexpr int Tables = 10000;
constexpr int Functions = 5000;
constexpr int Views = 1000;
constexpr int ServerVersion = 150000;

std::string g_database;
PGconn* g_conn = nullptr;

struct TKind {
    int kind;
    const char* schemaCondition;
    const char* catalogPiece;  // the comment join's catalog condition
};

// The kinds whose comment join names its catalog.
const TKind Kinds[] = {
    {46, "N.nspname = 'bench'", " AND D.classoid = 'pg_class'::regclass AND D.objsubid = 0"},
    {57, "Nms.nspname = 'bench'", " AND TrgCom.classoid = 'pg_trigger'::regclass"},
    {127, "ns.nspname = 'bench'", " AND cm.classoid = 'pg_rewrite'::regclass"},
};

std::string KindSQL(const TKind& k, bool original) {
    QString from, where;
    BuildObjectListSQL(k.kind, from, where, ServerVersion, false);
    if (original && k.catalogPiece) from.remove(QString::fromLatin1(k.catalogPiece));
    QString sql = QStringLiteral("SELECT count(*)") + from + QLatin1Char(' ') + where +
                  (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
                  QString::fromLatin1(k.schemaCondition);
    return sql.toStdString();
}

long Count(PGconn* conn, const std::string& sql) {
    PGresult* r = PQexec(conn, sql.c_str());
    long n = -1;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
        n = std::stol(PQgetvalue(r, 0, 0));
    else
        std::fprintf(stderr, "failed: %s\n", PQresultErrorMessage(r));
    PQclear(r);
    return n;
}

double CountSeconds(PGconn* conn, const std::string& sql) {
    return benchdb::Seconds([&] { Count(conn, sql); });
}

std::string Batch(int from, int to, const char* body) {
    return "DO $bench$ BEGIN FOR i IN " + std::to_string(from) + " .. " + std::to_string(to) + " LOOP " +
           body + " END LOOP; END $bench$";
}

bool BuildSchema(PGconn* conn) {
    if (!benchdb::Exec(conn, "CREATE SCHEMA bench") ||
        !benchdb::Exec(conn,
                       "CREATE FUNCTION bench.touch() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$ BEGIN RETURN NEW; END $$"))
        return false;
    // Batches keep each transaction's locks well inside the server's lock table.
    constexpr int step = 100;
    for (int i = 1; i <= Tables; i += step) {
        if (!benchdb::Exec(conn,
                           Batch(i, std::min(i + step - 1, Tables),
                                 "EXECUTE format('CREATE TABLE bench.t%s (id int4 PRIMARY KEY, v text)', i);"
                                 "EXECUTE format('CREATE INDEX t%s_v_idx ON bench.t%s (v)', i, i);"
                                 "EXECUTE format('COMMENT ON INDEX bench.t%s_v_idx IS %L', i, 'index ' || i);"
                                 "EXECUTE format('CREATE TRIGGER t%s_touch BEFORE UPDATE ON bench.t%s "
                                 "FOR EACH ROW EXECUTE FUNCTION bench.touch()', i, i);")))
            return false;
    }
    for (int i = 1; i <= Functions; i += 1000) {
        if (!benchdb::Exec(conn,
                           Batch(i, std::min(i + 999, Functions),
                                 "EXECUTE format('CREATE FUNCTION bench.f%s(a int4, b text) RETURNS int4 "
                                 "LANGUAGE sql AS ''SELECT a''', i);")))
            return false;
    }
    for (int i = 1; i <= Views; i += step) {
        if (!benchdb::Exec(
                conn,
                Batch(i, std::min(i + step - 1, Views),
                      "EXECUTE format('CREATE VIEW bench.v%s AS SELECT id FROM bench.t%s', i, i);"
                      "EXECUTE format('CREATE TYPE bench.ty%s AS (a int4, b text)', i);"
                      "EXECUTE format('COMMENT ON RULE \"_RETURN\" ON bench.v%s IS %L', i, 'rule ' || i);")))
            return false;
    }
    // The catalogs the lists read; the shared ones are the superuser's to analyze.
    return benchdb::Exec(
        conn,
        "ANALYZE pg_class, pg_namespace, pg_proc, pg_type, pg_trigger, pg_constraint, pg_rewrite, "
        "pg_description, pg_index, pg_aggregate, pg_attribute");
}

bool CreateDatabase() {
    return benchdb::Create("kxb_objectlists_", g_database, g_conn);
}

void DropDatabase() {
    benchdb::Drop(g_database, g_conn);
}

std::unique_ptr<TfrmMain> g_main;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir Config, Data;
    qputenv("KXP_CONFIG_DIR", Config.path().toUtf8());
    qputenv("XDG_DATA_HOME", Data.path().toUtf8());
    TkxApplication App(argc, argv);
    InitializeControls();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    benchmark::Initialize(&argc, argv);
    // Arguments after the benchmark flags: the kind nodes to run ("%" for the schema node).
    std::vector<const char*> Nodes;
    for (int I = 1; I < argc; ++I) Nodes.push_back(std::string_view(argv[I]) == "%" ? "" : argv[I]);
    if (Nodes.empty())
        Nodes = {"TABLE", "INDEX", "VIEW", "FUNCTION", "TYPE", "TRIGGER", "CONSTRAINT", "RULE", ""};

    QElapsedTimer Build;
    Build.start();
    if (!CreateDatabase() || !BuildSchema(g_conn)) {
        DropDatabase();
        return 1;
    }
    std::printf("schema built in %.1f s\n", double(Build.elapsed()) / 1000);

    InitializeCoreServices();
    // The main window loads the default options.
    g_main = std::make_unique<TfrmMain>();
    g_main->resize(1280, 800);
    g_main->show();

    struct TResult {
        std::string Name;
        benchdb::TPairFigure Libpq, Limit;
        bool Whole = false;
    };
    std::vector<TResult> Results;
    bool Ok = true;
    {
        benchlist::TListBench Bench(g_main.get(), g_database, QStringLiteral("bench"));
        Ok = Bench.Open();
        for (const char* Node : Nodes) {
            if (!Ok) break;
            benchlist::TStep Step;
            Step.Kind = QString::fromLatin1(Node);
            Step.Name = *Node ? std::string(Node) + " list" : std::string("combined list");
            if (!Bench.Prepare(Step)) {
                Ok = false;
                break;
            }
            TResult R;
            R.Name = Step.Name;
            std::tie(R.Libpq, R.Limit) = Bench.Run(Step, 7);
            R.Whole = Step.Whole();
            Results.push_back(std::move(R));
        }
    }

    // The comment join's catalog condition, both texts interleaved so that they see the same server.
    std::vector<std::pair<std::string, benchdb::TPairFigure>> Joins;
    for (const TKind& k : Kinds) {
        const std::string withCatalog = KindSQL(k, false), oidOnly = KindSQL(k, true);
        Joins.emplace_back(
            "kind " + std::to_string(k.kind) + " comment join naming its catalog against the oid alone",
            benchdb::RunPairs(
                21, [&] { return CountSeconds(g_conn, withCatalog); },
                [&] { return CountSeconds(g_conn, oidOnly); }));
    }

    std::printf("\n");
    for (const TResult& R : Results) {
        const std::string Name = R.Name + " against libpq in single-row mode (the limit)";
        benchdb::PrintFigure(Name.c_str(), R.Limit, 1.5);
    }
    for (const TResult& R : Results) {
        const std::string Name = R.Name + " against libpq";
        Ok = benchdb::PrintFigure(Name.c_str(), R.Libpq, 1.5) && R.Whole && Ok;
    }
    for (const auto& [Name, Figure] : Joins) Ok = benchdb::PrintFigure(Name.c_str(), Figure, 1.10) && Ok;

    g_main.reset();
    FinalizeCoreServices();
    DropDatabase();
    return Ok ? 0 : 2;
}
