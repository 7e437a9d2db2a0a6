// Script output of stored programs and types: 2,000 plpgsql functions and 500 types (composite,
// enum and range) of one schema, each written by the connection window's script output into
// one buffer; against `pg_dump --schema-only -n` of the same schema to the null device, in the
// same run, interleaved pair by pair.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <libpq-fe.h>

#include "bench/benchdb.h"
#include "core/kxsub.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_options.h"
#include "core/kxsub_records.h"
#include "core/kxsub_searchpath.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "main/fobject_script.h"
#include "objwin/objwin.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point Start) {
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

// These counts drive both the loops that create the objects and the check in main that they were
// all found, so a new kind of object needs its count in both places.
constexpr int Functions = 2000;
constexpr int Composites = 200, Enums = 200, Ranges = 100;

// Each group is created by one DO block looping on the server, so thousands of objects cost only a
// few round trips. For i = 7 the first block makes s.f7, whose b defaults to 'x7' and whose body
// returns n * 7.
bool BuildSchema(PGconn* C) {
    if (!benchdb::Exec(C, "CREATE SCHEMA s")) return false;
    std::string Sql =
        "DO $b$ BEGIN FOR i IN 1 .. " + std::to_string(Functions) +
        " LOOP EXECUTE format('CREATE FUNCTION s.f%s(a integer, b text DEFAULT %L) RETURNS integer "
        "LANGUAGE plpgsql AS $f$ DECLARE n integer := 0; BEGIN IF b IS NULL THEN RETURN a; END IF; "
        "n := a + length(b); RETURN n * %s; END $f$', i, 'x' || i, i); END LOOP; END $b$";
    if (!benchdb::Exec(C, Sql)) return false;
    // Quotes are doubled once for the format literal and once more for the enum label: ''it''''s''
    // reaches CREATE TYPE as 'it''s', the label it's. This gives every enum a value that needs
    // escaping when it is scripted.
    Sql = "DO $b$ BEGIN FOR i IN 1 .. " + std::to_string(Composites) +
          " LOOP EXECUTE format('CREATE TYPE s.c%s AS (id integer, name varchar(40) COLLATE \"C\", "
          "amount numeric(12,2), at timestamptz)', i); END LOOP; "
          "FOR i IN 1 .. " + std::to_string(Enums) +
          " LOOP EXECUTE format('CREATE TYPE s.e%s AS ENUM (''one'', ''two'', ''it''''s'', ''four'')', i); "
          "END LOOP; FOR i IN 1 .. " + std::to_string(Ranges) +
          " LOOP EXECUTE format('CREATE TYPE s.r%s AS RANGE (SUBTYPE = float8)', i); END LOOP; END $b$";
    // ANALYZE without a table name also covers the system catalogs, which have just grown by
    // thousands of rows.
    return benchdb::Exec(C, Sql) && benchdb::Exec(C, "ANALYZE");
}

// The objects to write: kind, name and a routine's oid.
struct TObject {
    // 52 for a function, 55 for a type, as the query in ListObjects sets them.
    int Kind;
    QString Name;
    // Zero for types; only functions carry their oid.
    TOid Oid;
};

std::vector<TObject> ListObjects(PGconn* C) {
    std::vector<TObject> L;
    // Creating a range type also creates constructor functions named after it, such as r1, in the
    // same schema; the LIKE 'f%' filter keeps them out. The typtype list likewise leaves out the
    // array types the server adds by itself.
    PGresult* R = PQexec(C,
                         "SELECT 52, proname, oid FROM pg_proc WHERE pronamespace = 's'::regnamespace "
                         "AND prokind = 'f' AND proname LIKE 'f%' UNION ALL "
                         "SELECT 55, typname, 0 FROM pg_type WHERE typnamespace = 's'::regnamespace "
                         "AND typtype IN ('c', 'e', 'r') ORDER BY 1, 2");
    // A failed query has no tuples, so the list stays empty and the count check in main ends the
    // run.
    for (int I = 0; I < PQntuples(R); ++I)
        L.push_back({std::atoi(PQgetvalue(R, I, 0)), QString::fromUtf8(PQgetvalue(R, I, 1)),
                     TOid::FromText(QString::fromLatin1(PQgetvalue(R, I, 2)))});
    PQclear(R);
    return L;
}

// Times the whole process, start and connection included. Returns -1 if it cannot start, crashes
// or exits with an error.
double PgDumpSeconds(const std::string& Db) {
    QProcess P;
    P.setStandardOutputFile(QProcess::nullDevice());
    P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer T;
    T.start();
    P.start(QStringLiteral("pg_dump"), {QStringLiteral("--schema-only"), QStringLiteral("-n"), QStringLiteral("s"),
                                       QStringLiteral("-d"), QString::fromStdString(Db)});
    if (!P.waitForFinished(-1) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0) return -1;
    return double(T.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    // The platform has to be chosen before QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString Config = QDir::tempPath() + QStringLiteral("/kxb_source_script_%1").arg(getpid());
    QDir().mkpath(Config);
    if (qEnvironmentVariableIsEmpty("KXP_CONFIG_DIR")) qputenv("KXP_CONFIG_DIR", Config.toUtf8());
    QApplication App(argc, argv);
    benchdb::TScratchDb Db;
    const auto BuildStart = Clock::now();
    if (!Db.Open("kxb_source_script_") || !BuildSchema(Db.Conn)) return 1;
    const std::vector<TObject> Objects = ListObjects(Db.Conn);
    std::printf("schema built in %.1f s: %d objects\n", Seconds(BuildStart), int(Objects.size()));
    std::fflush(stdout);
    // 2000 + 200 + 200 + 100 = 2500 objects; any other number would make the two sides' work
    // differ from what is reported.
    if (Objects.size() != size_t(Functions + Composites + Enums + Ranges)) return 1;

    InitializeCoreServices();
    RegisterObjWinWindows();
    int Failed = 0;
    benchdb::TPairFigure Figure;
    {
        auto Main = std::make_unique<TfrmMain>();
        Main->show();
        GlobalOption.UpdateToCommit = true;
        GlobalScriptOption.Owner = 0;
        auto* Window = new TfrmObject(Main.get(), qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT"),
                                      QString::fromStdString(Db.Name), QStringLiteral("public"),
                                      qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD"), 0);
        qint64 Bytes = 0;
        // One timed run over all objects into a fresh buffer; -1 as soon as one object has no
        // writer or fails.
        auto Ours = [&]() -> double {
            QBuffer B;
            B.open(QIODevice::WriteOnly);
            const auto Start = Clock::now();
            // As the connection window's script run: one catalog path for the whole run.
            TCatalogSearchPath CatalogPath(Window->dbsMain());
            for (const TObject& O : Objects) {
                const TScriptOutcome R =
                    Window->OutputScript(O.Kind, QStringLiteral("s"), O.Name, &B, {}, {}, O.Oid, QString());
                if (!R.HasWriter || R.Failed) {
                    ++Failed;
                    return -1;
                }
            }
            // Closed before the clock is read, so its cost counts in the figure.
            CatalogPath.Close();
            const double T = Seconds(Start);
            // The first run only records its size; each later one must produce the same number of
            // bytes.
            if (Bytes && B.size() != Bytes) ++Failed;
            Bytes = B.size();
            return T;
        };
        Figure = benchdb::RunPairs(5, Ours, [&] { return PgDumpSeconds(Db.Name); });
        std::printf("script text: %lld bytes (UTF-16)\n", static_cast<long long>(Bytes));
        Main->close();
        // No event loop runs here, so deletions deferred by the close are carried out by hand,
        // before Main is destroyed and the core services are shut down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FinalizeCoreServices();
    QDir(Config).removeRecursively();
    const bool Within = benchdb::PrintFigure("source script / pg_dump --schema-only -n", Figure, 3.0);
    if (Failed) std::printf("%d checks failed\n", Failed);
    // A failed check and a missed target both give exit code 1; the printed lines tell them apart.
    return Failed == 0 && Within ? 0 : 1;
}
