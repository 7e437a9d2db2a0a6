// Code assist against a large schema: 10,000 tables in schema big, each with a primary key and
// five columns (about 30,000 objects with the key indexes and constraints), in a database of
// its own that is dropped at the end. Each case runs the core routine RunCodeAssist end to end
// (split, lookups, rows; the popup itself is not part of it) beside a baseline of raw
// PQexecParams calls of the same statements and parameters on a second connection. Medians
// of 25 runs after five warm-up runs (past the server's first executions of each statement).
// Targets: "big.t5000." median <= 1.3 x baseline and <= 50 ms, its first request on a new
// connection (preparation included) <= 200 ms; Ctrl+Space on an empty word in schema big
// <= 1.5 x baseline and <= 500 ms; alias resolution in a 5,000-statement text adds <= 100 ms
// over a one-statement text.
// Needs the sandbox server's PG* variables (the role needs CREATEDB).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include "bench/benchdb.h"

#include "core/kxsub_codeassist.h"
#include "core/kxsub_keywords.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/db/fdsqlparams.h"

namespace {

constexpr int Tables = 10000;
constexpr int WarmUp = 5;
constexpr int Runs = 25;

std::string g_database;
PGconn* g_raw = nullptr;
std::unique_ptr<TFDConnection> g_conn;
int g_version = 0;
QStringList g_keyWords;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool CreateDatabase() {
    return benchdb::Create("kxb_codeassist_", g_database, g_raw);
}

void DropDatabase() {
    g_conn.reset();
    benchdb::Drop(g_database, g_raw);
}

bool BuildSchema() {
    if (!benchdb::Exec(g_raw, "CREATE SCHEMA big")) return false;
    // A few hundred tables per transaction keep its locks inside the server's lock table.
    constexpr int step = 250;
    for (int i = 1; i <= Tables; i += step) {
        const std::string batch =
            "DO $b$ BEGIN FOR i IN " + std::to_string(i) + " .. " +
            std::to_string(std::min(i + step - 1, Tables)) +
            " LOOP EXECUTE format('CREATE TABLE big.t%s (id int4 PRIMARY KEY, name varchar(40), "
            "amount numeric(10,2), code char(4), note text)', i); END LOOP; END $b$";
        if (!benchdb::Exec(g_raw, batch)) return false;
    }
    return benchdb::Exec(g_raw,
                         "ANALYZE pg_class, pg_namespace, pg_attribute, pg_constraint, pg_index, pg_type");
}

std::unique_ptr<TFDConnection> Connect() {
    auto conn = std::make_unique<TFDConnection>();
    auto& p = conn->Params();
    p.SetValue(QStringLiteral("Server"), qEnvironmentVariable("PGHOST"));
    p.SetValue(QStringLiteral("Port"), qEnvironmentVariable("PGPORT"));
    p.SetValue(QStringLiteral("Database"), QString::fromStdString(g_database));
    p.SetValue(QStringLiteral("User_Name"), qEnvironmentVariable("PGUSER"));
    p.SetValue(QStringLiteral("Password"), qEnvironmentVariable("PGPASSWORD"));
    conn->Open();
    return conn;
}

TCodeAssistRequest Request(const QString& word, const QString& schema, const QString& text = QString()) {
    TCodeAssistRequest req;
    req.Word = word;
    req.Schema = schema;
    req.ServerVersion = g_version;
    req.EditorText = text;
    req.KeyWords = g_keyWords;
    return req;
}

size_t Assist(TFDConnection& conn, const TCodeAssistRequest& req) {
    TFDQuery q(&conn), k(&conn);
    return RunCodeAssist(req, q, k).Entries.size();
}

// One statement of a baseline: a lookup with its parameters, as raw libpq runs it.
struct TRawStatement {
    std::string sql;
    std::vector<std::string> values;
};

TRawStatement Raw(int lookup, std::vector<std::string> values) {
    const TFDParamSQL t = TranslateNamedParams(BuildObjectSQL(lookup, false, g_version));
    return {t.SQL.toStdString(), std::move(values)};
}

void RunRaw(const std::vector<TRawStatement>& statements) {
    for (const TRawStatement& s : statements) {
        std::vector<const char*> values;
        for (const std::string& v : s.values) values.push_back(v.c_str());
        PGresult* r = PQexecParams(g_raw, s.sql.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                                   nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) std::fprintf(stderr, "raw: %s\n", PQresultErrorMessage(r));
        PQclear(r);
    }
}

struct TFigures {
    double median = 0;
    double baseline = 0;
};

std::vector<double> Times(const std::function<void()>& run) {
    for (int i = 0; i < WarmUp; ++i) run();
    std::vector<double> t;
    for (int i = 0; i < Runs; ++i) {
        const auto start = Clock::now();
        run();
        t.push_back(Ms(start));
    }
    return t;
}

TFigures g_column, g_objects, g_aliasBig, g_aliasSmall;
double g_firstRequest = 0;
size_t g_objectRows = 0;
size_t g_columnRows = 0;

// Google Benchmark drives each case once; the loops inside collect the medians.
void BM_ColumnsOfBigT5000(benchmark::State& state) {
    const TCodeAssistRequest req = Request(QStringLiteral("big.t5000."), QStringLiteral("public"));
    const std::vector<TRawStatement> raw = {
        Raw(caLookupTable, {"public", "big"}),  Raw(caLookupView, {"public", "big"}),
        Raw(caLookupSchema, {"big"}),           Raw(caLookupTable, {"big", "t5000"}),
        Raw(caLookupColumns, {"big", "t5000"}), Raw(caLookupPrimaryKey, {"big", "t5000"}),
    };
    for (auto _ : state) {
        g_columnRows = Assist(*g_conn, req);
        g_column.median = Median(Times([&] { Assist(*g_conn, req); }));
        g_column.baseline = Median(Times([&] { RunRaw(raw); }));
    }
    state.counters["median_ms"] = g_column.median;
    state.counters["baseline_ms"] = g_column.baseline;
}

void BM_FirstRequestOnNewConnection(benchmark::State& state) {
    const TCodeAssistRequest req = Request(QStringLiteral("big.t5000."), QStringLiteral("public"));
    for (auto _ : state) {
        std::vector<double> t;
        for (int i = 0; i < 7; ++i) {
            auto conn = Connect();
            const auto start = Clock::now();
            Assist(*conn, req);
            t.push_back(Ms(start));
        }
        g_firstRequest = Median(t);
    }
    state.counters["median_ms"] = g_firstRequest;
}

void BM_EmptyWordInBig(benchmark::State& state) {
    const TCodeAssistRequest req = Request(QString(), QStringLiteral("big"));
    const std::vector<TRawStatement> raw = {Raw(caLookupObjects, {"big"})};
    for (auto _ : state) {
        g_objects.median = Median(Times([&] { g_objectRows = Assist(*g_conn, req); }));
        g_objects.baseline = Median(Times([&] { RunRaw(raw); }));
    }
    state.counters["median_ms"] = g_objects.median;
    state.counters["baseline_ms"] = g_objects.baseline;
    state.counters["rows"] = double(g_objectRows);
}

void BM_AliasInLongText(benchmark::State& state) {
    const QString first = QStringLiteral("SELECT * FROM big.t1 e WHERE e.na");
    QString big = first + QStringLiteral(";\r\n");
    for (int i = 2; big.size() < 500 * 1024 || i <= 5000; ++i)
        big +=
            QStringLiteral("SELECT x.id, x.name, x.amount FROM big.t%1 x WHERE x.code = 'A%1' -- row %1;\r\n")
                .arg(i % Tables + 1);
    const TCodeAssistRequest small = Request(QStringLiteral("e.na"), QStringLiteral("public"), first);
    const TCodeAssistRequest large = Request(QStringLiteral("e.na"), QStringLiteral("public"), big);
    for (auto _ : state) {
        g_aliasSmall.median = Median(Times([&] { Assist(*g_conn, small); }));
        g_aliasBig.median = Median(Times([&] { Assist(*g_conn, large); }));
    }
    state.counters["one_statement_ms"] = g_aliasSmall.median;
    state.counters["long_text_ms"] = g_aliasBig.median;
    state.counters["text_kb"] = double(big.size()) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto buildStart = Clock::now();
    if (!CreateDatabase() || !BuildSchema()) {
        DropDatabase();
        return 1;
    }
    std::printf("schema built in %.1f s\n", Ms(buildStart) / 1000.0);
    g_conn = Connect();
    const int num = PQserverVersion(g_raw);  // 150020 for 15.20
    g_version = num / 10000 * 10000 + num % 10000 * 100;
    FillKeywords(g_keyWords);

    benchmark::RegisterBenchmark("columns_big_t5000", BM_ColumnsOfBigT5000)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("first_request_new_connection", BM_FirstRequestOnNewConnection)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("empty_word_big", BM_EmptyWordInBig)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("alias_long_text", BM_AliasInLongText)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bool met = true;
    auto line = [&](const char* name, double ms, double base, double maxRatio, double maxMs) {
        const double ratio = base > 0 ? ms / base : 0;
        const bool ok = (maxRatio <= 0 || ratio <= maxRatio) && ms <= maxMs;
        met = met && ok;
        if (base > 0)
            std::printf("%-40s %9.2f ms  baseline %9.2f ms  ratio %5.2f  %s\n", name, ms, base, ratio,
                        ok ? "ok" : "OVER TARGET");
        else
            std::printf("%-40s %9.2f ms  %s\n", name, ms, ok ? "ok" : "OVER TARGET");
    };
    std::printf("\nmedians of %d runs (core routine end to end; the popup is not included)\n", Runs);
    char columns[64];
    std::snprintf(columns, sizeof columns, "big.t5000. (6 statements, %zu rows)", g_columnRows);
    line(columns, g_column.median, g_column.baseline, 1.3, 50);
    met = met && g_columnRows == 6;
    line("big.t5000. first on new connection", g_firstRequest, 0, 0, 200);
    char objects[64];
    std::snprintf(objects, sizeof objects, "empty word in big (%zu rows)", g_objectRows);
    met = met && g_objectRows > size_t(3 * Tables);
    line(objects, g_objects.median, g_objects.baseline, 1.5, 500);
    std::printf("%-40s %9.2f ms  one statement %9.2f ms  added %7.2f ms  %s\n",
                "e.na in a 5,000-statement text", g_aliasBig.median, g_aliasSmall.median,
                g_aliasBig.median - g_aliasSmall.median,
                g_aliasBig.median - g_aliasSmall.median <= 100 ? "ok" : "OVER TARGET");
    met = met && g_aliasBig.median - g_aliasSmall.median <= 100;
    std::printf("\ntargets %s\n", met ? "met" : "NOT met");
    DropDatabase();
    return met ? 0 : 2;
}
