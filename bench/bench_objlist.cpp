// The connection window's object list over a schema "bench" of N tables of 5 columns, each with
// a primary key (3 N objects with their indexes and constraints), for N = 1,000, 10,000 and
// 50,000, each in a database of its own, kxbench_objlist_<N>, made once and kept between runs
// (a marker table says it is whole). Times ShowObject until the list is filled, sorted and
// repainted, under the default options (rows shown while they load), against the same
// statements with the same bound values over an open libpq connection (one result each),
// interleaved pair by pair:
//   (a) the detailed TABLE list of bench          <= 1.5 x libpq
//   (b) the plain TABLE list of bench             <= 1.5 x libpq
//   (c) the schema node's combined list, with the type map statement before it   <= 1.5 x libpq
//   (d) the plain TABLE list with the progress option off   <= 1.5 x libpq
// Beside each, the physical limit: libpq reading the statements in single-row mode.
// A timed program; needs the sandbox server's PG* variables (the role needs CREATEDB).
// Arguments after the benchmark flags: the table counts to run (default 1000 10000 50000).

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench/benchdb.h"
#include "bench/benchlist.h"

#include "controls/kxcontrols.h"
#include "core/kxsub.h"
#include "core/kxsub_options.h"
#include "main/fmain.h"
#include "platform/ui/application.h"

namespace {

int Tables = 10000;
std::string g_dbName;
// Each table takes several locks (table, key index, TOAST table and index): batches stay well
// inside the server's lock table.
constexpr int TablesPerTransaction = 500;
constexpr int Pairs = 7;

// ---------------------------------------------------------------------------------------------
// The database

std::string Scalar(PGconn* C, const std::string& Sql) {
    PGresult* R = PQexec(C, Sql.c_str());
    std::string V;
    if (PQresultStatus(R) == PGRES_TUPLES_OK && PQntuples(R) > 0) V = PQgetvalue(R, 0, 0);
    PQclear(R);
    return V;
}

// True when the database is there and whole: its marker holds the table count.
bool DatabaseWhole() {
    PGconn* Admin = benchlist::Connect("");
    if (!Admin) return false;
    const bool Exists = Scalar(Admin, "SELECT 1 FROM pg_database WHERE datname = '" + g_dbName + "'") == "1";
    PQfinish(Admin);
    if (!Exists) return false;
    PGconn* C = benchlist::Connect(g_dbName);
    if (!C) return false;
    const std::string Marker = Scalar(C,
                                      "SELECT tables FROM public.kxbench_ready WHERE "
                                      "to_regclass('public.kxbench_ready') IS NOT NULL");
    PQfinish(C);
    return Marker == std::to_string(Tables);
}

bool MakeDatabase() {
    PGconn* Admin = benchlist::Connect("");
    if (!Admin) return false;
    const bool Made = benchdb::Exec(Admin, "DROP DATABASE IF EXISTS " + g_dbName + " WITH (FORCE)") &&
                      benchdb::Exec(Admin, "CREATE DATABASE " + g_dbName + " TEMPLATE template0");
    PQfinish(Admin);
    if (!Made) return false;
    PGconn* C = benchlist::Connect(g_dbName);
    if (!C) return false;
    bool Ok = benchdb::Exec(C, "CREATE SCHEMA bench");
    for (int From = 1; Ok && From <= Tables; From += TablesPerTransaction) {
        const int To = std::min(From + TablesPerTransaction - 1, Tables);
        Ok = benchdb::Exec(C, "DO $b$ BEGIN FOR i IN " + std::to_string(From) + " .. " + std::to_string(To) +
                                  " LOOP EXECUTE format('CREATE TABLE bench.t%s (id int4 PRIMARY KEY, "
                                  "name text, amount numeric(12,2), stamp timestamptz, flag boolean)', i); "
                                  "END LOOP; END $b$");
    }
    // The catalogs the lists read (the shared ones are the superuser's), then the marker.
    Ok = Ok &&
         benchdb::Exec(C,
                       "ANALYZE pg_class, pg_namespace, pg_type, pg_constraint, pg_index, pg_attribute, "
                       "pg_description, pg_proc, pg_trigger, pg_rewrite, pg_depend") &&
         benchdb::Exec(C, "CREATE TABLE public.kxbench_ready (tables int4)") &&
         benchdb::Exec(C, "INSERT INTO public.kxbench_ready VALUES (" + std::to_string(Tables) + ")");
    PQfinish(C);
    return Ok;
}

std::unique_ptr<TfrmMain> g_main;

struct TResult {
    std::string Title;
    benchdb::TPairFigure Libpq, Limit;
    bool Target = false;
};

// One table count: its database, a connection window on it, and the three steps.
bool RunSize(int N, std::vector<TResult>& Results) {
    Tables = N;
    g_dbName = "kxbench_objlist_" + std::to_string(N);
    if (DatabaseWhole()) {
        std::printf("database %s: kept from an earlier run\n", g_dbName.c_str());
    } else {
        QElapsedTimer T;
        T.start();
        if (!MakeDatabase()) return false;
        std::printf("database %s: made in %.1f s\n", g_dbName.c_str(), double(T.elapsed()) / 1000);
    }
    benchlist::TListBench Bench(g_main.get(), g_dbName, QStringLiteral("bench"));
    if (!Bench.Open()) return false;
    // Default options but for the switches each step names.
    benchlist::TStep Steps[4];
    Steps[0].Name = "(a) detailed TABLE list";
    Steps[0].Kind = QStringLiteral("TABLE");
    Steps[0].TreeData = true;
    Steps[1].Name = "(b) plain TABLE list";
    Steps[1].Kind = QStringLiteral("TABLE");
    Steps[2].Name = "(c) combined list";
    Steps[3].Name = "(d) plain TABLE list without progress";
    Steps[3].Kind = QStringLiteral("TABLE");
    Steps[3].Progress = false;
    bool Ok = true;
    for (benchlist::TStep& Step : Steps) {
        Step.Name += " of " + std::to_string(N) + " tables";
        if (!Bench.Prepare(Step)) {
            Ok = false;
            continue;
        }
        TResult R;
        R.Title = Step.Name;
        std::tie(R.Libpq, R.Limit) = Bench.Run(Step, Pairs);
        R.Target = Step.Whole();
        Ok = Ok && R.Target;
        Results.push_back(std::move(R));
    }
    Bench.Close();
    return Ok;
}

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
    std::vector<int> Sizes;
    for (int I = 1; I < argc; ++I)
        if (const int N = std::atoi(argv[I]); N > 0) Sizes.push_back(N);
    if (Sizes.empty()) Sizes = {1000, 10000, 50000};

    InitializeCoreServices();
    // The main window loads the default options.
    g_main = std::make_unique<TfrmMain>();
    g_main->resize(1280, 800);
    g_main->show();

    std::vector<TResult> Results;
    bool Ok = true;
    for (const int N : Sizes) Ok = RunSize(N, Results) && Ok;

    std::printf("\n");
    int Missed = Ok ? 0 : 1;
    for (const TResult& R : Results) {
        const std::string Limit = R.Title + " against libpq in single-row mode (the limit)";
        benchdb::PrintFigure(Limit.c_str(), R.Limit, 1.5);
    }
    for (const TResult& R : Results) {
        const std::string Name = R.Title + " against libpq";
        if (!benchdb::PrintFigure(Name.c_str(), R.Libpq, 1.5) || !R.Target) ++Missed;
    }

    g_main.reset();
    FinalizeCoreServices();
    return Missed ? 2 : 0;
}
