// The connection window's object list over a schema "bench" of N tables of 5 columns, each with
// a primary key (3 N objects with their indexes and constraints), for N = 1,000, 10,000 and
// 50,000, each in a database of its own, kxbench_objlist_<N>, made once and kept between runs
// (a marker table says it is whole). Times ShowObject until the list is filled, sorted and
// repainted, against the same statements with the same bound values over an open libpq
// connection (one result each), interleaved pair by pair:
//   (a) the detailed TABLE list of bench          <= 1.5 x libpq
//   (b) the plain TABLE list of bench             <= 1.5 x libpq
//   (c) the schema node's combined list, with the type map statement before it   <= 1.5 x libpq
// Beside each, the physical limit: libpq reading the statements in single-row mode.
// A timed program; needs the sandbox server's PG* variables (the role needs CREATEDB).
// Arguments after the benchmark flags: the table counts to run (default 1000 10000 50000).

#include <QApplication>
#include <QCollator>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/benchdb.h"

#include "controls/kxcomctrls.h"
#include "controls/kxcontrols.h"
#include "core/kxsub.h"
#include "core/kxsub_options.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "main/fobject_listsql.h"
#include "platform/db/fdconnection.h"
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
    const bool Exists = Scalar(Admin, "SELECT 1 FROM pg_database WHERE datname = '" + g_dbName + "'") == "1";
    PQfinish(Admin);
    if (!Exists) return false;
    PGconn* C = Connect(g_dbName);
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
    const bool Made = benchdb::Exec(Admin, "DROP DATABASE IF EXISTS " + g_dbName + " WITH (FORCE)") &&
                      benchdb::Exec(Admin, "CREATE DATABASE " + g_dbName + " TEMPLATE template0");
    PQfinish(Admin);
    if (!Made) return false;
    PGconn* C = Connect(g_dbName);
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
// The same statements over libpq

struct TBound {
    QByteArray Sql;
    std::vector<QByteArray> Values;
};

TBound Bound(const QString& Sql, const QStringList& Values) {
    TBound B{Sql.toUtf8(), {}};
    for (const QString& V : Values) B.Values.push_back(V.toUtf8());
    return B;
}

// Rows of the statement read as one result, or in single-row mode; -1 when it fails.
long Rows(PGconn* C, const TBound& S, bool SingleRow) {
    std::vector<const char*> Values;
    for (const QByteArray& V : S.Values) Values.push_back(V.constData());
    const int N = int(Values.size());
    if (!SingleRow) {
        PGresult* R = PQexecParams(C, S.Sql.constData(), N, nullptr, Values.data(), nullptr, nullptr, 0);
        const long Rows = PQresultStatus(R) == PGRES_TUPLES_OK ? PQntuples(R) : -1;
        if (Rows < 0) std::fprintf(stderr, "failed: %s", PQresultErrorMessage(R));
        PQclear(R);
        return Rows;
    }
    if (!PQsendQueryParams(C, S.Sql.constData(), N, nullptr, Values.data(), nullptr, nullptr, 0) ||
        !PQsetSingleRowMode(C))
        return -1;
    long Rows = 0;
    bool Ok = true;
    while (PGresult* R = PQgetResult(C)) {
        const ExecStatusType St = PQresultStatus(R);
        if (St == PGRES_SINGLE_TUPLE)
            ++Rows;
        else if (St != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "failed: %s", PQresultErrorMessage(R));
            Ok = false;
        }
        PQclear(R);
    }
    return Ok ? Rows : -1;
}

// ---------------------------------------------------------------------------------------------
// The window

std::unique_ptr<TfrmMain> g_main;
TfrmObject* g_window = nullptr;
PGconn* g_conn = nullptr;

// Statements the data layer sent since the last Take, the list's statement among them.
struct TSent {
    int Count = 0;
    std::vector<std::pair<QByteArray, std::vector<std::optional<QByteArray>>>> All;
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
    QString Kind;  // the tree node's kind; empty: the schema node
    bool TreeData = false;
    // Filled when the step is prepared.
    TObjectListSQL Sql;
    std::vector<TBound> Statements;
    long ListRows = 0;
    long ServerRows = 0;
    int Sent = 0;
    bool SameStatement = false;
    bool Sorted = false;
};

TObjectListSQL Statement(const TStep& Step) {
    TObjectListInput In;
    In.Node = TObjectListNode{Step.Kind.isEmpty() ? QStringLiteral("%") : Step.Kind, QStringLiteral("bench")};
    In.Disp = g_window->Disp;
    In.TreeData = Step.TreeData;
    In.FindAuto = GlobalOption.FindAuto;
    In.DBVer = g_window->DBVer();
    In.IsEDB = g_window->g_bPostgresPlus();
    In.DatabaseName = QString::fromStdString(g_dbName);
    return BuildObjectListStatement(In);
}

// The fill, its sort and the repaint of the list.
double FillOnce(TStep& Step) {
    g_sent = {};
    QElapsedTimer T;
    T.start();
    g_window->ShowObject(false);
    g_window->lstObject->viewport()->repaint();
    const double S = double(T.nsecsElapsed()) / 1e9;
    Step.Sent = g_sent.Count;
    Step.ListRows = g_window->ObjectCount();
    return S;
}

double LibpqOnce(const TStep& Step, bool SingleRow) {
    QElapsedTimer T;
    T.start();
    for (const TBound& S : Step.Statements)
        if (Rows(g_conn, S, SingleRow) < 0) return -1;
    return double(T.nsecsElapsed()) / 1e9;
}

bool Prepare(TStep& Step) {
    GlobalOption.TreeData = Step.TreeData;
    if (!Select(Step.Kind)) {
        std::fprintf(stderr, "%s: no tree node\n", Step.Name);
        return false;
    }
    Step.Sql = Statement(Step);
    Step.Statements.clear();
    if (Step.Sql.NeedsTypeMap) Step.Statements.push_back(Bound(ObjectListTypeMapSQL(), {}));
    Step.Statements.push_back(Bound(Step.Sql.SQL, Step.Sql.Values));
    Step.ServerRows = Rows(g_conn, Step.Statements.back(), false);
    FillOnce(Step);
    // The window ran the builder's text with the builder's values.
    std::vector<std::optional<QByteArray>> Values;
    for (const QString& V : Step.Sql.Values) Values.emplace_back(V.toUtf8());
    Step.SameStatement = false;
    for (const auto& [Text, Sent] : g_sent.All)
        Step.SameStatement = Step.SameStatement || (Text == Step.Sql.SQL.toUtf8() && Sent == Values);
    // Sorted by the caption, as the list's own collation orders it.
    QCollator Collator;
    Collator.setCaseSensitivity(Qt::CaseSensitive);
    TkxListView* List = g_window->lstObject;
    Step.Sorted = List->SortKey() == 1;
    for (int I = 1; Step.Sorted && I < List->ItemCount(); ++I)
        Step.Sorted = Collator.compare(List->Item(I - 1)->Caption(), List->Item(I)->Caption()) <= 0;
    return true;
}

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
    g_conn = Connect(g_dbName);
    if (!g_conn) return false;
    try {
        g_window =
            new TfrmObject(g_main.get(), qEnvironmentVariable("PGHOST"),
                           qEnvironmentVariable("PGPORT", QStringLiteral("5432")),
                           QString::fromStdString(g_dbName), QStringLiteral("bench"),
                           qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD"), 0x00F0CAA6);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "logon failed: %s\n", E.what());
        return false;
    }
    Settle(300);
    SetFDStatementHook([](const QByteArray& Text, const std::vector<std::optional<QByteArray>>& Values) {
        ++g_sent.Count;
        g_sent.All.emplace_back(Text, Values);
    });

    TStep Steps[3];
    Steps[0].Name = "(a) detailed TABLE list";
    Steps[0].Kind = QStringLiteral("TABLE");
    Steps[0].TreeData = true;
    Steps[1].Name = "(b) plain TABLE list";
    Steps[1].Kind = QStringLiteral("TABLE");
    Steps[2].Name = "(c) combined list";
    bool Ok = true;
    for (TStep& Step : Steps) {
        if (!Prepare(Step)) {
            Ok = false;
            continue;
        }
        TResult R;
        R.Title = std::string(Step.Name) + " of " + std::to_string(N) + " tables";
        R.Libpq = benchdb::RunPairs(
            Pairs, [&] { return FillOnce(Step); }, [&] { return LibpqOnce(Step, false); });
        R.Limit = benchdb::RunPairs(
            Pairs, [&] { return FillOnce(Step); }, [&] { return LibpqOnce(Step, true); });
        std::printf("%s: %ld rows (server %ld), %d statements sent%s%s\n", R.Title.c_str(), Step.ListRows,
                    Step.ServerRows, Step.Sent, Step.SameStatement ? "" : ", NOT the builder's statement",
                    Step.Sorted ? "" : ", NOT sorted by its caption");
        R.Target = Step.ListRows == Step.ServerRows && Step.SameStatement && Step.Sorted;
        Ok = Ok && R.Target;
        Results.push_back(std::move(R));
    }

    SetFDStatementHook({});
    g_window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_window = nullptr;
    PQfinish(g_conn);
    g_conn = nullptr;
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
    GlobalOption.UpdateToCommit = true;
    GlobalOption.TreeSort = 0;
    GlobalOption.ShowTable = true;
    GlobalOption.ShowLevel1 = true;
    GlobalOption.Progress = false;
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
