// A table's rows as INSERT statements: the script output of s.rows (1,000,000 rows of 8
// columns: integers, numeric, text, varchar, date, timestamp, boolean) through the connection
// window's OutputScript with the rows in a data file of their own (InsertMode 1), against
// `pg_dump --data-only --inserts -t s.rows` in the same run, interleaved pair by pair. The
// client's peak resident size above the level before each script is printed with it.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <libpq-fe.h>

#include "bench/benchdb.h"
#include "bench/benchmem.h"
#include "core/kxsub.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_options.h"
#include "core/kxsub_records.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "main/fobject_script.h"
#include "objwin/objwin.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point Start) {
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

// Sizes both the generated table and the check in main, which expects exactly this many INSERT
// statements in each output file.
constexpr int Rows = 1000000;

// The && chain stops at the first statement that fails. Rows vary by i: i = 7 has a NULL note,
// while i = 8 gives amount 0.08, flag true and the note "note 8 it's", whose quote needs escaping
// in a script. The bigint cast matters, since 1000000 * 1000003 overflows a 32-bit integer. VACUUM
// cannot run inside a transaction block, so it is sent as a statement of its own, and it finishes
// before anything is timed.
bool BuildTable(PGconn* C) {
    return benchdb::Exec(C, "CREATE SCHEMA s") &&
           benchdb::Exec(
               C,
               "CREATE TABLE s.rows (id integer PRIMARY KEY, big bigint, amount numeric(12,2), note text,"
               " code varchar(40), day date, at timestamp, flag boolean)") &&
           benchdb::Exec(
               C,
               "INSERT INTO s.rows SELECT i, i * 1000003::bigint, (i % 100000) / 100.0,"
               " CASE WHEN i % 7 = 0 THEN NULL ELSE 'note ' || i || ' it''s' END, md5(i::text),"
               " DATE '2024-01-01' + i % 3000, TIMESTAMP '2024-01-01 00:00:00' + i * INTERVAL '37 second',"
               " i % 2 = 0 FROM generate_series(1, " +
                   std::to_string(Rows) + ") i") &&
           benchdb::Exec(C, "VACUUM ANALYZE s.rows");
}

// Seconds that pg_dump takes for the table's rows as INSERT statements; negative on failure.
double PgDumpSeconds(const std::string& Db, const QString& OutFile) {
    // When the variable is unset or empty, pg_dump is looked up through PATH.
    const QString Bin = qEnvironmentVariable("KXP_PGBINDIR");
    QProcess P;
    P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer T;
    T.start();
    // The timer is already running, so process start and connecting count towards the figure.
    // Host, port and user come from the inherited PG* environment. With -w pg_dump fails instead
    // of prompting for a password, which matters because the wait below has no time limit.
    P.start(Bin.isEmpty() ? QStringLiteral("pg_dump") : QDir(Bin).filePath(QStringLiteral("pg_dump")),
            {QStringLiteral("-w"), QStringLiteral("--data-only"), QStringLiteral("--inserts"),
             QStringLiteral("-t"), QStringLiteral("s.rows"), QStringLiteral("-f"), OutFile,
             QStringLiteral("-d"), QString::fromStdString(Db)});
    // A program that could not be started makes waitForFinished return false, so it ends here too.
    if (!P.waitForFinished(-1) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0) {
        std::fprintf(stderr, "pg_dump failed (%d)\n", P.exitCode());
        return -1;
    }
    return double(T.nsecsElapsed()) / 1e9;
}

// The number of INSERT statements in a file.
qint64 InsertCount(const QString& Path) {
    QFile F(Path);
    // -1 can never equal Rows, so an unreadable file fails the count check.
    if (!F.open(QIODevice::ReadOnly)) return -1;
    qint64 N = 0;
    // Counts lines, not parsed statements. That works here because no generated value holds a line
    // break.
    while (!F.atEnd())
        if (F.readLine().startsWith("INSERT INTO ")) ++N;
    return N;
}

}  // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen while QApplication is constructed, so the variable has to be
    // set before it. A value from the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString Work = QDir::tempPath() + QStringLiteral("/kxb_table_rows_%1").arg(getpid());
    QDir().mkpath(Work + QStringLiteral("/config"));
    if (qEnvironmentVariableIsEmpty("KXP_CONFIG_DIR"))
        qputenv("KXP_CONFIG_DIR", (Work + QStringLiteral("/config")).toUtf8());
    QApplication App(argc, argv);
    benchmem::TPeakMemory Peak;
    // Declared outside the block below, so the database is dropped when main returns, after the
    // window is closed, and on the early returns as well.
    benchdb::TScratchDb Db;
    const auto BuildStart = Clock::now();
    if (!Db.Open("kxb_table_rows_") || !BuildTable(Db.Conn)) return 1;
    std::printf("table of %d rows built in %.1f s\n", Rows, Seconds(BuildStart));
    std::fflush(stdout);

    InitializeCoreServices();
    RegisterObjWinWindows();
    constexpr int Pairs = 3;
    std::vector<double> Ratios, ScriptTimes, DumpTimes;
    qint64 PeakRise = 0;
    int Failed = 0;
    {
        auto Main = std::make_unique<TfrmMain>();
        GlobalScriptOption.Insert = true;
        GlobalScriptOption.InsertMode = 1;
        GlobalScriptOption.Index = false;
        GlobalScriptOption.OneScript = false;
        GlobalScriptOption.Owner = 0;
        GlobalScriptOption.Path = Work + QStringLiteral("/out/");
        auto* Window =
            new TfrmObject(Main.get(), qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT"),
                           QString::fromStdString(Db.Name), QStringLiteral("public"),
                           qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD"), 0);
        // Schemas first, the connection window's default layout.
        const QString DataFile = Work + QStringLiteral("/out/s/DATA/rows.SQL");
        const QString DumpFile = Work + QStringLiteral("/dump.sql");
        // With Pairs = 3 the loop runs four times and records I = 1 to 3.
        for (int I = 0; I < Pairs + 1; ++I) {  // the first pair warms both up
            QFile Script(Work + QStringLiteral("/rows.SQL"));
            if (!Script.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
            // Reset comes before the clock starts and Rise is read after it stops, so measuring
            // memory adds nothing to T.
            Peak.Reset(true);
            const auto Start = Clock::now();
            const TScriptOutcome R =
                Window->OutputScript(okTable, QStringLiteral("s"), QStringLiteral("rows"), &Script, QString(),
                                     QString(), TOid(), QString());
            const double T = Seconds(Start);
            // The warm-up pair counts here too, although its times are dropped.
            PeakRise = std::max(PeakRise, Peak.Rise());
            Script.close();
            if (!R.HasWriter || R.Failed) {
                std::fprintf(stderr, "the script failed: %s\n", qPrintable(R.Error));
                ++Failed;
                break;
            }
            const double D = PgDumpSeconds(Db.Name, DumpFile);
            if (D <= 0) ++Failed;
            // Reading both files back is slow, so it happens once and outside both timings.
            if (I == 0) {
                // Every row written, as pg_dump writes them.
                const qint64 Ours = InsertCount(DataFile), Theirs = InsertCount(DumpFile);
                std::printf("INSERT statements: %lld written, %lld by pg_dump\n", Ours, Theirs);
                if (Ours != Rows || Theirs != Rows) ++Failed;
                continue;
            }
            ScriptTimes.push_back(T);
            DumpTimes.push_back(D);
            // Each ratio stays within its pair, so a slow spell of the machine affects both sides.
            // The median ratio can differ from the ratio of medians: 4/2, 6/4 and 9/5 give 1.8,
            // while the medians 6 and 4 give 1.5.
            Ratios.push_back(T / D);
            std::printf("pair %d: script %.2f s, pg_dump %.2f s\n", I, T, D);
            std::fflush(stdout);
        }
        Main->close();
        // No event loop runs here, so deletions requested with deleteLater are delivered by hand,
        // before the core services are finalized.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FinalizeCoreServices();
    QDir(Work).removeRecursively();
    // min_element and max_element are dereferenced below, which needs at least one recorded pair.
    if (Ratios.empty()) return 1;

    const double Ratio = benchdb::Median(Ratios);
    const double PeakMiB = double(PeakRise) / (1024.0 * 1024.0);
    std::printf(
        "table script with rows (InsertMode 1) median %.2f s, pg_dump --data-only --inserts median %.2f s"
        " (%d pairs)\n",
        benchdb::Median(ScriptTimes), benchdb::Median(DumpTimes), int(Ratios.size()));
    std::printf("script / pg_dump: %.2f (min %.2f, max %.2f), target <= 2%s\n", Ratio,
                *std::min_element(Ratios.begin(), Ratios.end()),
                *std::max_element(Ratios.begin(), Ratios.end()), Ratio <= 2 ? "" : "  over target");
    std::printf("client peak above the start of a script: %.1f MiB, target < 64 MiB%s\n", PeakMiB,
                PeakMiB < 64 ? "" : "  over target");
    if (Failed) std::printf("%d checks failed\n", Failed);
    // Only failed runs and wrong counts change the exit code; a figure over its target is just
    // printed.
    return Failed == 0 ? 0 : 1;
}
