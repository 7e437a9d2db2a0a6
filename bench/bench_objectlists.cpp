// The object-list count queries over a large schema: 10,000 tables (each with a primary key, a
// trigger and a commented index), 5,000 functions and 1,000 views (each with a commented rule),
// in a database of its own that is dropped at the end. Each kind's query runs beside the bare
// count of its catalog for the same schema; for kinds 46, 57 and 127 the comment join that
// names its catalog runs beside the join on the oid alone, interleaved in the same run.
// Prints every kind's time, its ratio to the bare count, and the cost of the catalog condition.
// Targets: every kind under 100 ms; the catalog condition costs at most 10%.
// Needs the sandbox server's PG* variables (the role needs CREATEDB).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <QString>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include "bench/benchdb.h"

#include "core/kxsub_catalog.h"

namespace {

constexpr int Tables = 10000;
constexpr int Functions = 5000;
constexpr int Views = 1000;
constexpr int ServerVersion = 150000;

std::string g_database;
PGconn* g_conn = nullptr;
std::map<std::string, double> g_ms;  // mean milliseconds per run, by benchmark name
std::map<std::string, long> g_rows;  // count(*) result, by benchmark name

struct TKind {
    int kind;
    const char* schemaCondition;
    const char* bare;          // the bare count of the kind's catalog for the schema
    const char* catalogPiece;  // the comment join's catalog condition, or null
};

const TKind Kinds[] = {
    {45, "TblNsp.nspname = 'bench'",
     "SELECT count(*) FROM pg_class WHERE relnamespace = 'bench'::regnamespace", nullptr},
    {46, "N.nspname = 'bench'", "SELECT count(*) FROM pg_class WHERE relnamespace = 'bench'::regnamespace",
     " AND D.classoid = 'pg_class'::regclass AND D.objsubid = 0"},
    {47, "TblNsp.nspname = 'bench'",
     "SELECT count(*) FROM pg_class WHERE relnamespace = 'bench'::regnamespace", nullptr},
    {61, "TblNsp.nspname = 'bench'",
     "SELECT count(*) FROM pg_class WHERE relnamespace = 'bench'::regnamespace", nullptr},
    {58, "N.nspname = 'bench'", "SELECT count(*) FROM pg_class WHERE relnamespace = 'bench'::regnamespace",
     nullptr},
    {51, "Nms.nspname = 'bench'", "SELECT count(*) FROM pg_proc WHERE pronamespace = 'bench'::regnamespace",
     nullptr},
    {52, "Nms.nspname = 'bench'", "SELECT count(*) FROM pg_proc WHERE pronamespace = 'bench'::regnamespace",
     nullptr},
    {128, "Nms.nspname = 'bench'", "SELECT count(*) FROM pg_proc WHERE pronamespace = 'bench'::regnamespace",
     nullptr},
    {55, "N.nspname = 'bench'", "SELECT count(*) FROM pg_type WHERE typnamespace = 'bench'::regnamespace",
     nullptr},
    {57, "Nms.nspname = 'bench'",
     "SELECT count(*) FROM pg_trigger WHERE tgrelid IN "
     "(SELECT oid FROM pg_class WHERE relnamespace = 'bench'::regnamespace)",
     " AND TrgCom.classoid = 'pg_trigger'::regclass"},
    {66, "ConNsp.nspname = 'bench'",
     "SELECT count(*) FROM pg_constraint WHERE connamespace = 'bench'::regnamespace", nullptr},
    {127, "ns.nspname = 'bench'",
     "SELECT count(*) FROM pg_rewrite WHERE ev_class IN "
     "(SELECT oid FROM pg_class WHERE relnamespace = 'bench'::regnamespace)",
     " AND cm.classoid = 'pg_rewrite'::regclass"},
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

double TimeMs(PGconn* conn, const std::string& sql) {
    const auto start = std::chrono::steady_clock::now();
    Count(conn, sql);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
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

void RunCount(benchmark::State& state, const std::string& name, const std::string& sql) {
    long rows = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) rows = Count(g_conn, sql);
    g_ms[name] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                 double(state.iterations());
    g_rows[name] = rows;
    state.counters["rows"] = double(rows);
}

void Register() {
    for (const TKind& k : Kinds) {
        const std::string n = std::to_string(k.kind);
        const std::string kindSQL = KindSQL(k, false);
        const std::string bare = k.bare;
        benchmark::RegisterBenchmark(("kind_" + n).c_str(), [n, kindSQL](benchmark::State& s) {
            RunCount(s, "kind_" + n, kindSQL);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("bare_" + n).c_str(), [n, bare](benchmark::State& s) {
            RunCount(s, "bare_" + n, bare);
        })->Unit(benchmark::kMillisecond);
        if (k.catalogPiece) {
            const std::string original = KindSQL(k, true);
            benchmark::RegisterBenchmark(("kind_" + n + "_oid_only").c_str(), [n, original](
                                                                                  benchmark::State& s) {
                RunCount(s, "kind_" + n + "_oid_only", original);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

using benchdb::Median;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto buildStart = std::chrono::steady_clock::now();
    if (!CreateDatabase() || !BuildSchema(g_conn)) {
        DropDatabase();
        return 1;
    }
    std::printf("schema built in %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count());

    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bool met = true;
    std::printf("\n%-6s %10s %8s %10s %8s %7s\n", "kind", "ms", "rows", "bare ms", "bare", "ratio");
    for (const TKind& k : Kinds) {
        const std::string n = std::to_string(k.kind);
        if (!g_ms.count("kind_" + n)) continue;
        const double ms = g_ms["kind_" + n], bare = g_ms["bare_" + n];
        std::printf("%-6s %10.2f %8ld %10.2f %8ld %7.1f%s\n", n.c_str(), ms, g_rows["kind_" + n], bare,
                    g_rows["bare_" + n], ms / bare, ms < 100.0 ? "" : "  over 100 ms");
        met = met && ms < 100.0;
    }

    // The comment join's catalog condition, both texts interleaved so that they see the same server.
    std::printf("\ncomment join naming its catalog against the oid alone (median of 21 interleaved runs):\n");
    for (const TKind& k : Kinds) {
        if (!k.catalogPiece) continue;
        const std::string withCatalog = KindSQL(k, false), oidOnly = KindSQL(k, true);
        TimeMs(g_conn, withCatalog);
        TimeMs(g_conn, oidOnly);
        std::vector<double> a, b;
        for (int i = 0; i < 21; ++i) {
            a.push_back(TimeMs(g_conn, withCatalog));
            b.push_back(TimeMs(g_conn, oidOnly));
        }
        const double ma = Median(a), mb = Median(b);
        const double cost = (ma / mb - 1.0) * 100.0;
        std::printf("kind %-4d %8.2f ms against %8.2f ms: %+.1f%%%s\n", k.kind, ma, mb, cost,
                    cost <= 10.0 ? "" : "  over 10%");
        met = met && cost <= 10.0;
    }
    std::printf("\ntargets %s\n", met ? "met" : "NOT met");
    DropDatabase();
    return 0;
}
