// Re-creating a table through a copy in the table window: s.big with 1,000,000 rows of six
// columns, a key and two indexes; each run swaps two columns in the grid and compiles (copy,
// drop, CREATE, rows back, indexes, grants, the copy's drop), which leaves the next run the same
// work. The peer is psql -X -1 on a twin table: CREATE TABLE ... AS with the same swap, DROP,
// RENAME, the key and the indexes. Interleaved pair by pair; the client's peak memory is printed.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QDir>
#include <QPointer>

#include <libpq-fe.h>

#include "bench/benchdb.h"
#include "bench/benchmem.h"
#include "controls/fddlexec.h"
#include "controls/kxgrid.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "objwin/objwin.h"
#include "objwin/table/ftable.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads a steady clock, so a change of the system time during a run cannot distort the figure.
double Seconds(Clock::time_point Start) {
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

constexpr int Rows = 1000000;

// Called for big and twin alike, so both sides start from the same rows and indexes. The && chain
// stops at the first failing statement. VACUUM stands in a call of its own because PostgreSQL
// refuses it inside a transaction block. The values repeat: a has 1,000 distinct values and e has
// 5,000, so row 5001 holds a = 1 and e = 'e1'.
bool BuildTable(PGconn* C, const std::string& Name) {
    const std::string T = "s." + Name;
    return benchdb::Exec(C, "CREATE TABLE " + T +
                                " (id integer PRIMARY KEY, a integer, b text, c numeric(10,2), d timestamp, "
                                "e varchar(20))") &&
           benchdb::Exec(C, "INSERT INTO " + T +
                                " SELECT i, i % 1000, 'row ' || i, i / 100.0, "
                                "timestamp '2024-01-01' + i * interval '1 second', 'e' || (i % 5000) "
                                "FROM generate_series(1, " +
                                std::to_string(Rows) + ") i") &&
           benchdb::Exec(C, "CREATE INDEX " + Name + "_a ON " + T + " (a)") &&
           benchdb::Exec(C, "CREATE INDEX " + Name + "_e ON " + T + " (e, d)") &&
           benchdb::Exec(C, "VACUUM ANALYZE " + T);
}

// The peer's rebuild of s.twin with d and e swapped (Swapped: which order it has now).
QString PeerScript(bool Swapped) {
    // BuildTable creates d before e, so the first call, with Swapped false, selects "e, d"; the
    // next gets true and selects "d, e", which restores the first order.
    const QString Order = Swapped ? QStringLiteral("d, e") : QStringLiteral("e, d");
    // DROP has to come before RENAME and the CREATE INDEX statements: it frees the name twin and,
    // with the old table's indexes, the names twin_a and twin_e. CREATE TABLE AS carries over
    // neither key nor indexes, hence the last three statements.
    return QStringLiteral(
               "CREATE TABLE s.twin_copy AS SELECT id, a, b, c, %1 FROM s.twin;"
               "DROP TABLE s.twin;"
               "ALTER TABLE s.twin_copy RENAME TO twin;"
               "ALTER TABLE s.twin ADD PRIMARY KEY (id);"
               "CREATE INDEX twin_a ON s.twin (a);"
               "CREATE INDEX twin_e ON s.twin (e, d);")
        .arg(Order);
}

}  // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen when QApplication is constructed, so this must be set before
    // it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The process id in the name keeps concurrent runs apart. A KXP_CONFIG_DIR that is already set
    // wins, and this folder then stays unused.
    const QString Config = QDir::tempPath() + QStringLiteral("/kxb_table_rebuild_%1").arg(getpid());
    QDir().mkpath(Config);
    if (qEnvironmentVariableIsEmpty("KXP_CONFIG_DIR")) qputenv("KXP_CONFIG_DIR", Config.toUtf8());
    QApplication App(argc, argv);
    benchdb::TScratchDb Db;
    const auto BuildStart = Clock::now();
    if (!Db.Open("kxb_table_rebuild_") || !benchdb::Exec(Db.Conn, "CREATE SCHEMA s") ||
        !BuildTable(Db.Conn, "big") || !BuildTable(Db.Conn, "twin"))
        return 1;
    std::printf("tables built in %.1f s\n", Seconds(BuildStart));
    std::fflush(stdout);

    InitializeCoreServices();
    RegisterObjWinWindows();
    constexpr int Pairs = 5;
    int Failed = 0;
    qint64 Peak = 0;
    benchdb::TPairFigure Figure;
    {
        auto Main = std::make_unique<TfrmMain>();
        Main->resize(1280, 900);
        Main->show();
        // Assigned after InitializeCoreServices, so these values hold whatever it has set up.
        GlobalOption.UpdateToCommit = true;
        GlobalOption.ShowDDL = false;
        GlobalOption.CloseDDL = true;
        GlobalOption.BackupData = true;
        GlobalOption.SaveBeforeSrc = GlobalOption.SaveAfterSrc = false;
        // Answers with Yes for the rest of the block, so that no dialog stops the run; a request
        // recorded here still counts as a failed check below.
        TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
        auto* Window =
            new TfrmObject(Main.get(), qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT"),
                           QString::fromStdString(Db.Name), QStringLiteral("public"),
                           qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD"), 0);
        // The cast gives null when another kind of window comes back, and the QPointer turns null
        // if the window is deleted later.
        QPointer<TfrmTable> Table = qobject_cast<TfrmTable*>(Window->OpenObject(
            45, QStringLiteral("s"), QStringLiteral("big"), omDefine, false, 0, TOid(), QString()));
        if (!Table) {
            std::fprintf(stderr, "the table window did not open\n");
            return 1;
        }
        // Reset once, with the window already open, and read after the last pair: the figure
        // covers all rebuilds together, without the cost of opening.
        benchmem::TPeakMemory Memory;
        Memory.Reset(true);
        bool OursSwapped = false, PeerSwapped = false;
        // With -1 and ON_ERROR_STOP a failing statement rolls the whole script back, so s.twin is
        // not left dropped or half built.
        const QStringList Psql{QStringLiteral("-1"), QStringLiteral("-q"), QStringLiteral("-v"),
                               QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                               QString::fromStdString(Db.Name)};
        Figure = benchdb::RunPairs(
            Pairs,
            [&]() -> double {
                // d (row 5) and e (row 6) change places.
                Table->grdColumn->MoveRow(6, 5);
                // Set before the clock starts; the check after the run relies on it, since a flag
                // that is still set means the compile did not go through.
                Table->SetModified(true);
                const auto Start = Clock::now();
                RunGuarded([&] { Table->Compile(Table); });
                // Waited for inside the timed span, so the seconds run until this returns and not
                // just until Compile does.
                TfrmDDLExec::WaitProc();
                const double S = Seconds(Start);
                // Flipped before the check, so it tells the order expected now: after the first
                // run row 5 must hold e, after the second d again.
                OursSwapped = !OursSwapped;
                const QString Fifth = Table->grdColumn->Cells(1, 5);
                if (Table->Modified() || Fifth != (OursSwapped ? QStringLiteral("e") : QStringLiteral("d"))) {
                    std::fprintf(stderr, "the rebuild did not complete\n");
                    ++Failed;
                    return -1;
                }
                return S;
            },
            [&]() -> double {
                const double S = benchdb::PsqlSeconds(Psql + QStringList{QStringLiteral("-c"), PeerScript(PeerSwapped)});
                // Kept apart from OursSwapped because the two tables are rebuilt independently,
                // each by its own side.
                PeerSwapped = !PeerSwapped;
                return S;
            });
        Peak = Memory.Rise();
        if (!Answers.Requests.isEmpty()) {
            std::fprintf(stderr, "asked: %s\n", Answers.Requests.first().Text.toUtf8().constData());
            ++Failed;
        }
        if (Table) Table->close();
        Main->close();
        // No event loop runs here, and processEvents would not carry out deleteLater, so the
        // deletions are sent by hand while Main and the core services still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FinalizeCoreServices();
    // Removes the folder made above, not one that the caller named in KXP_CONFIG_DIR.
    QDir(Config).removeRecursively();

    // Bytes to MiB: 33,554,432 bytes give 32.0, which already misses the target, as the comparison
    // is strict.
    const double PeakMiB = double(Peak) / (1024.0 * 1024.0);
    std::printf("client peak above start: %.1f MiB, target < 32%s\n", PeakMiB, PeakMiB < 32 ? "" : ", over target");
    const bool Within = benchdb::PrintFigure("table window rebuild / psql -1 CREATE AS + DROP + RENAME + key + indexes",
                                             Figure, 2.5);
    if (Failed) std::printf("%d checks failed\n", Failed);
    // A failed check and a missed target both end in 1.
    return Failed == 0 && Within && PeakMiB < 32 ? 0 : 1;
}
