// The connection window's object list over a schema "bench" of 10,000 tables of 5 columns, each
// with a primary key (30,000 objects with their indexes and constraints), in a database of its
// own, kxbench_objlist, made once and kept between runs (a marker table says it is whole).
// Times ShowObject until the list is filled and sorted, against psql -X -A -t running the same
// statement texts, bound values as literals, to /dev/null, interleaved in the same run:
//   (a) the detailed TABLE list of bench          <= 2 x psql
//   (b) the plain TABLE list of bench             <= 2 x psql
//   (c) the schema node's combined list, with the type map statement before it   <= 2 x psql
// Prints each step's median, its baseline and the ratio; for the reading also the same
// statements over an open libpq connection and psql's own start (connect and SELECT 1).
// A timed program; needs the sandbox server's PG* variables (the role needs CREATEDB).

#include <QApplication>
#include <QCollator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/benchdb.h"

#include "controls/kxcomctrls.h"
#include "controls/kxcontrols.h"
#include "core/kxsub.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "main/fobject_listsql.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdsqltext.h"
#include "platform/ui/application.h"

namespace {

const char* const DbName = "kxbench_objlist";
constexpr int Tables = 10000;
// Each table takes several locks (table, key index, TOAST table and index): batches stay well
// inside the server's lock table.
constexpr int TablesPerTransaction = 500;
constexpr int Runs = 7;

// ---------------------------------------------------------------------------------------------
// The database

PGconn* Connect(const std::string& Database) {
    const char* Keys[] = {"dbname", nullptr};
    const char* Values[] = {Database.c_str(), nullptr};
    PGconn* C = PQconnectdbParams(Keys, Values, 1);
    if (PQstatus(C) != CONNECTION_OK) {
        std::fprintf(stderr, "no connection to %s: %s", Database.c_str(), PQerrorMessage(C));
        PQfinish(C);
        return nullptr;
    }
    return C;
}

std::string Scalar(PGconn* C, const std::string& Sql) {
    PGresult* R = PQexec(C, Sql.c_str());
    std::string V;
    if (PQresultStatus(R) == PGRES_TUPLES_OK && PQntuples(R) > 0) V = PQgetvalue(R, 0, 0);
    PQclear(R);
    return V;
}

// True when the database is there and whole: its marker holds the table count.
bool DatabaseWhole() {
    PGconn* Admin = Connect("");
    if (!Admin) return false;
    const bool Exists =
        Scalar(Admin, std::string("SELECT 1 FROM pg_database WHERE datname = '") + DbName + "'") == "1";
    PQfinish(Admin);
    if (!Exists) return false;
    PGconn* C = Connect(DbName);
    if (!C) return false;
    const std::string Marker = Scalar(C,
                                      "SELECT tables FROM public.kxbench_ready WHERE "
                                      "to_regclass('public.kxbench_ready') IS NOT NULL");
    PQfinish(C);
    return Marker == std::to_string(Tables);
}

bool MakeDatabase() {
    PGconn* Admin = Connect("");
    if (!Admin) return false;
    const bool Made =
        benchdb::Exec(Admin, std::string("DROP DATABASE IF EXISTS ") + DbName + " WITH (FORCE)") &&
        benchdb::Exec(Admin, std::string("CREATE DATABASE ") + DbName + " TEMPLATE template0");
    PQfinish(Admin);
    if (!Made) return false;
    PGconn* C = Connect(DbName);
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

// ---------------------------------------------------------------------------------------------
// The statements as psql gets them

// Sql with $n replaced by the literal of Values[n - 1].
QString WithLiterals(const QString& Sql, const QStringList& Values) {
    static const QRegularExpression Marker(QStringLiteral("\\$([0-9]+)"));
    QString Out;
    qsizetype At = 0;
    for (auto M = Marker.globalMatch(Sql); M.hasNext();) {
        const QRegularExpressionMatch Hit = M.next();
        Out += QStringView(Sql).mid(At, Hit.capturedStart() - At);
        Out += QuoteLiteral(Values.value(Hit.captured(1).toInt() - 1));
        At = Hit.capturedEnd();
    }
    Out += QStringView(Sql).mid(At);
    return Out;
}

long Rows(PGconn* C, const QString& Sql) {
    PGresult* R = PQexec(C, Sql.toUtf8().constData());
    long N = PQresultStatus(R) == PGRES_TUPLES_OK ? PQntuples(R) : -1;
    if (N < 0) std::fprintf(stderr, "failed: %s", PQresultErrorMessage(R));
    PQclear(R);
    return N;
}

// Seconds psql takes for the statements, one -c each; negative when it fails.
double Psql(const QStringList& Statements) {
    QStringList Args{QStringLiteral("-d"), QString::fromLatin1(DbName)};
    for (const QString& S : Statements) Args << QStringLiteral("-c") << S;
    return benchdb::PsqlSeconds(Args);
}

// ---------------------------------------------------------------------------------------------
// The window

std::unique_ptr<TfrmMain> g_main;
TfrmObject* g_window = nullptr;
PGconn* g_conn = nullptr;

// Statements the data layer sent since the last Take, the list's DECLARE among them.
struct TSent {
    int Count = 0;
    QByteArray Declare;
    std::vector<std::optional<QByteArray>> DeclareValues;
} g_sent;

void Settle(int Ms) {
    QElapsedTimer T;
    T.start();
    while (T.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QTreeWidgetItem* SchemaNode() {
    QTreeWidget* Tree = g_window->lstTree;
    for (int I = 0; I < Tree->topLevelItemCount(); ++I)
        for (int J = 0; J < Tree->topLevelItem(I)->childCount(); ++J)
            if (Tree->topLevelItem(I)->child(J)->text(0) == u"bench") return Tree->topLevelItem(I)->child(J);
    return nullptr;
}

// Selects the schema node (Kind empty) or its kind node, and lets the tree's own fill run.
bool Select(const QString& Kind) {
    QTreeWidgetItem* Node = SchemaNode();
    if (Node && !Kind.isEmpty()) {
        QTreeWidgetItem* Schema = Node;
        Node = nullptr;
        for (int I = 0; I < Schema->childCount(); ++I)
            if (Schema->child(I)->text(0) == Kind) Node = Schema->child(I);
    }
    if (!Node) return false;
    g_window->lstTree->setCurrentItem(Node);
    Settle(200);
    return true;
}

struct TStep {
    const char* Name = "";
    const char* Title = "";
    QString Kind;  // the tree node's kind; empty: the schema node
    bool TreeData = false;
    // Filled when the step is prepared.
    TObjectListSQL Sql;
    QStringList Statements;  // for psql, literals in place of the bound values
    long ListRows = 0;
    long ServerRows = 0;
    int Sent = 0;
    bool SameStatement = false;
    bool Sorted = false;
    std::vector<double> Ours, Base, Libpq, Start;
};

std::vector<TStep> g_steps;
int g_failed = 0;

TObjectListSQL Statement(const TStep& Step) {
    TObjectListInput In;
    In.Node = TObjectListNode{Step.Kind.isEmpty() ? QStringLiteral("%") : Step.Kind, QStringLiteral("bench")};
    In.Disp = g_window->Disp;
    In.TreeData = Step.TreeData;
    In.FindAuto = GlobalOption.FindAuto;
    In.DBVer = g_window->DBVer();
    In.IsEDB = g_window->g_bPostgresPlus();
    In.DatabaseName = QString::fromLatin1(DbName);
    return BuildObjectListStatement(In);
}

double FillOnce(TStep& Step) {
    g_sent = {};
    QElapsedTimer T;
    T.start();
    g_window->ShowObject(false);
    const double S = double(T.nsecsElapsed()) / 1e9;
    Step.Sent = g_sent.Count;
    Step.ListRows = g_window->ObjectCount();
    Settle(20);  // the repaint, outside the timing
    return S;
}

bool Prepare(TStep& Step) {
    GlobalOption.TreeData = Step.TreeData;
    if (!Select(Step.Kind)) {
        std::fprintf(stderr, "%s: no tree node\n", Step.Name);
        return false;
    }
    Step.Sql = Statement(Step);
    Step.Statements.clear();
    if (Step.Sql.NeedsTypeMap) Step.Statements << ObjectListTypeMapSQL();
    Step.Statements << WithLiterals(Step.Sql.SQL, Step.Sql.Values);
    Step.ServerRows = Rows(g_conn, Step.Statements.last());
    if (Step.Sql.NeedsTypeMap) Rows(g_conn, Step.Statements.first());
    FillOnce(Step);
    // The window ran the builder's text with the builder's values.
    std::vector<std::optional<QByteArray>> Values;
    for (const QString& V : Step.Sql.Values) Values.emplace_back(V.toUtf8());
    // The layer declares the cursor over the statement as it stands or as a materialised WITH item.
    const QByteArray Wrapped = FDMaterialisedQuery(Step.Sql.SQL, true, nullptr).toUtf8();
    Step.SameStatement = (g_sent.Declare.endsWith(Step.Sql.SQL.toUtf8()) || g_sent.Declare.endsWith(Wrapped)) &&
                         g_sent.DeclareValues == Values;
    // Sorted by the caption, as the list's own collation orders it.
    QCollator Collator;
    Collator.setCaseSensitivity(Qt::CaseSensitive);
    TkxListView* List = g_window->lstObject;
    Step.Sorted = List->SortKey() == 1;
    for (int I = 1; Step.Sorted && I < List->ItemCount(); ++I)
        Step.Sorted = Collator.compare(List->Item(I - 1)->Caption(), List->Item(I)->Caption()) <= 0;
    return true;
}

void RunStep(benchmark::State& State, TStep* Step) {
    if (!Prepare(*Step)) {
        State.SkipWithError("no tree node");
        ++g_failed;
        return;
    }
    Psql(Step->Statements);
    for (auto _ : State) {
        const double Ours = FillOnce(*Step);
        const double Base = Psql(Step->Statements);
        if (Base < 0) {
            State.SkipWithError("psql failed");
            ++g_failed;
            return;
        }
        Step->Ours.push_back(Ours);
        Step->Base.push_back(Base);
        // For the reading: the same statements over one open libpq connection, and psql's own
        // start (connect, one trivial statement).
        QElapsedTimer T;
        T.start();
        for (const QString& S : Step->Statements) Rows(g_conn, S);
        Step->Libpq.push_back(double(T.nsecsElapsed()) / 1e9);
        Step->Start.push_back(Psql({QStringLiteral("SELECT 1")}));
        State.SetIterationTime(Ours);
    }
    State.counters["rows"] = double(Step->ListRows);
}

using benchdb::Median;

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

    if (DatabaseWhole()) {
        std::printf("database %s: kept from an earlier run\n", DbName);
    } else {
        QElapsedTimer T;
        T.start();
        if (!MakeDatabase()) return 1;
        std::printf("database %s: made in %.1f s\n", DbName, double(T.elapsed()) / 1000);
    }
    g_conn = Connect(DbName);
    if (!g_conn) return 1;

    InitializeCoreServices();
    GlobalOption.UpdateToCommit = true;
    GlobalOption.TreeSort = 0;
    GlobalOption.ShowTable = true;
    GlobalOption.ShowLevel1 = true;
    GlobalOption.Progress = false;
    g_main = std::make_unique<TfrmMain>();
    g_main->resize(1280, 800);
    g_main->show();
    try {
        g_window =
            new TfrmObject(g_main.get(), qEnvironmentVariable("PGHOST"),
                           qEnvironmentVariable("PGPORT", QStringLiteral("5432")),
                           QString::fromLatin1(DbName), QStringLiteral("bench"),
                           qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD"), 0x00F0CAA6);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "logon failed: %s\n", E.what());
        return 1;
    }
    Settle(300);
    SetFDStatementHook([](const QByteArray& Text, const std::vector<std::optional<QByteArray>>& Values) {
        ++g_sent.Count;
        if (Text.startsWith("DECLARE ")) {
            g_sent.Declare = Text;
            g_sent.DeclareValues = Values;
        }
    });

    g_steps.resize(3);
    g_steps[0].Name = "detailed_table";
    g_steps[0].Title = "(a) detailed TABLE list";
    g_steps[0].Kind = QStringLiteral("TABLE");
    g_steps[0].TreeData = true;
    g_steps[1].Name = "plain_table";
    g_steps[1].Title = "(b) plain TABLE list";
    g_steps[1].Kind = QStringLiteral("TABLE");
    g_steps[2].Name = "combined";
    g_steps[2].Title = "(c) combined list of the schema";
    for (TStep& Step : g_steps)
        benchmark::RegisterBenchmark(Step.Name, RunStep, &Step)
            ->Iterations(Runs)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    int Missed = 0;
    std::printf("\n%-32s %6s %5s %9s %9s %6s   %9s %11s %6s\n", "step (median of runs)", "rows", "sent",
                "ours ms", "psql ms", "ratio", "libpq ms", "psql start", "ours/(psql-start)");
    for (const TStep& Step : g_steps) {
        if (Step.Ours.empty()) continue;
        const double Ours = Median(Step.Ours), Base = Median(Step.Base);
        const double Libpq = Median(Step.Libpq), Start = Median(Step.Start);
        const double Ratio = Ours / Base;
        const bool Ok = Ratio <= 2.0 && Step.ListRows == Step.ServerRows && Step.SameStatement && Step.Sorted;
        if (!Ok) ++Missed;
        std::printf("%-32s %6ld %5d %9.1f %9.1f %6.2f %-6s %9.1f %11.1f %6.2f\n", Step.Title, Step.ListRows,
                    Step.Sent, Ours * 1000, Base * 1000, Ratio, Ratio <= 2.0 ? "ok" : "MISSED", Libpq * 1000,
                    Start * 1000, Base > Start ? Ours / (Base - Start) : 0.0);
        if (Step.ListRows != Step.ServerRows)
            std::printf("  the list holds %ld rows, the statement gives %ld\n", Step.ListRows,
                        Step.ServerRows);
        if (!Step.SameStatement) std::printf("  the window did not send the builder's statement\n");
        if (!Step.Sorted) std::printf("  the list is not sorted by its caption\n");
    }
    std::printf("target: each ratio <= 2.0; %d missed\n", Missed + g_failed);

    SetFDStatementHook({});
    g_window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_main.reset();
    FinalizeCoreServices();
    PQfinish(g_conn);
    return Missed + g_failed ? 2 : 0;
}
