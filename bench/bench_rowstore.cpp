// Results that cannot be a held cursor, in the data grid frame opened the SQL window's way
// (the frame's qryData on a connection window's connection, prepared, then opened), shown
// offscreen in a 1280 x 800 window, outside a transaction (commit on every post):
//   SELECT … FOR UPDATE of 1,000,000 rows   (a forward-only cursor in the query's own
//                                             transaction, rows kept in the row store)
//   INSERT … RETURNING of 1,000,000 rows    (into a scratch table emptied before every run;
//                                             read in single-row mode into the row store)
// Per run: (a) open until the first page is painted, (b) btnLast until the last row is
// painted, peak resident memory over (a) and (b) above the level before. Against, in the same
// run and interleaved (frame, psql, libpq; one round to warm up, then five): psql -X -A -t reading the same
// statement to /dev/null as a whole process (time, and its peak resident memory above that of
// psql running SELECT 1), and raw libpq in single-row mode in this process, the physical limit.
// Ratios are taken round by round; their median, min and max are printed. Target: peak memory
// under 2 x psql's. A timed program; needs the sandbox server's PG* variables.

#include <QApplication>
#include <QDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchdb.h"
#include "bench/benchframe.h"
#include "bench/benchmem.h"
#include "controls/kxdbgridv.h"
#include "core/kxsub_options.h"
#include "sqlexec/fsql_text.h"

namespace {

constexpr int Rows = 1000000;
constexpr int Rounds = 5;
constexpr double MiB = 1024.0 * 1024.0;

using benchframe::Since;
using benchmem::TPeakMemory;

struct TReading {
    double First = -1;  // (a)
    double Last = -1;   // (a) + (b)
    qint64 Rise = 0;
};

// The SQL window's steps for a statement that returns rows, then the frame's last button.
bool MeasureFrame(TfraData& Frame, benchpaint::TPaintCounter& Paints, TPeakMemory& Peak, const QString& Text,
                  TReading& R) {
    TFDQuery* Q = Frame.qryData;
    Q->Close();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    Peak.Reset(true);
    int Before = Paints.Paints;
    QElapsedTimer T;
    T.start();
    Q->SetParamCreate(ParamCreateFor(Text));
    Q->SetSQL(Text);
    Q->Prepare();
    if (!Q->ReturnsRows()) return false;
    Frame.SetSQL(Text);
    Frame.ApplyUpdateToggle();
    Q->Open();
    Frame.grdData1->viewport()->update();
    if (!Paints.WaitPainted(Before)) return false;
    R.First = Since(T);
    Before = Paints.Paints;
    Frame.btnLast->click();
    Frame.grdData1->viewport()->update();
    if (!Paints.WaitPainted(Before)) return false;
    R.Last = Since(T);
    R.Rise = Peak.Rise();
    const bool Reached = Q->RecNo() == Rows && Q->RecordCount() == Rows;
    Q->Close();
    return Reached;
}

// Raw libpq in single-row mode, every value's length read.
bool MeasureLibpq(PGconn* Conn, TPeakMemory& Peak, const std::string& Sql, TReading& R) {
    Peak.Reset(true);
    QElapsedTimer T;
    T.start();
    if (!PQsendQuery(Conn, Sql.c_str()) || !PQsetSingleRowMode(Conn)) return false;
    qint64 Count = 0, Bytes = 0;
    bool Ok = true;
    while (PGresult* Res = PQgetResult(Conn)) {
        const ExecStatusType S = PQresultStatus(Res);
        if (S == PGRES_SINGLE_TUPLE) {
            if (Count++ == 0) R.First = Since(T);
            for (int C = 0; C < PQnfields(Res); ++C) Bytes += PQgetlength(Res, 0, C);
        } else if (S != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "libpq: %s", PQresultErrorMessage(Res));
            Ok = false;
        }
        PQclear(Res);
    }
    R.Last = Since(T);
    R.Rise = Peak.Rise();
    return Ok && Count == Rows && Bytes > 0;
}

struct TFinal {
    std::string What;
    benchdb::TPairFigure Figure;
    double Target;  // 0: none
    const char* Unit;
};
std::vector<TFinal> g_final;

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication App(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    benchdb::TScratchDb Scratch;
    if (!Scratch.Open("kx_rowbench_")) return 1;
    const std::string& DbName = Scratch.Name;
    PGconn* const Admin = Scratch.Conn;
    QElapsedTimer Setup;
    Setup.start();
    const std::string Columns =
        "id int4 PRIMARY KEY, hash text NOT NULL, amount numeric(12,2), "
        "stamp timestamptz, flag boolean";
    if (!benchdb::Exec(Admin, "CREATE TABLE t (" + Columns + ")") ||
        !benchdb::Exec(Admin, "CREATE TABLE scratch (" + Columns + ")") ||
        !benchdb::Exec(Admin,
                       "INSERT INTO t SELECT g, md5(g::text), round((g * 1.37)::numeric, 2), "
                       "timestamptz '2020-01-01 00:00:00+00' + g * interval '17 seconds', g % 3 = 0 "
                       "FROM generate_series(1, " +
                           std::to_string(Rows) + ") g") ||
        !benchdb::Exec(Admin, "VACUUM ANALYZE t"))
        return 1;
    std::printf("setup: %d rows in %.1f s, database %s\n", Rows, Since(Setup), DbName.c_str());

    struct TStatement {
        const char* Name;
        std::string Sql;
        bool Scratch;  // empties the scratch table first
    };
    const TStatement Statements[] = {
        {"SELECT ... FOR UPDATE", "SELECT id, hash, amount, stamp, flag FROM t FOR UPDATE", false},
        {"INSERT ... RETURNING",
         "INSERT INTO scratch SELECT id, hash, amount, stamp, flag FROM t RETURNING id, hash, amount, stamp, "
         "flag",
         true},
    };

    TFDConnection Conn;
    if (!benchframe::OpenConnection(Conn, QString::fromStdString(DbName))) return 1;
    const QString Temp = benchframe::SetFrameOptions("kx_rowbench_");
    SetFDUpdateToCommitProc([] { return true; });

    const benchframe::TProcessRun PsqlBase = benchframe::PsqlRun({"-d", DbName, "-c", "SELECT 1"});
    if (PsqlBase.Seconds < 0) return 1;
    std::printf("psql running SELECT 1: peak %.1f MiB (subtracted from psql's peaks)\n",
                double(PsqlBase.PeakBytes) / MiB);

    TPeakMemory Peak;
    bool Failed = false;
    {
        benchframe::TBenchWindow Window(Conn);
        auto* Frame = new TfraData(&Window, &Window);
        auto* Layout = new QVBoxLayout(&Window);
        Layout->setContentsMargins(0, 0, 0, 0);
        Layout->addWidget(Frame);
        benchpaint::TPaintCounter Paints;
        Frame->grdData1->installEventFilter(&Paints);
        Frame->grdData1->viewport()->installEventFilter(&Paints);
        Window.resize(1280, 800);
        Window.show();
        QApplication::setActiveWindow(&Window);
        for (int I = 0; I < 20; ++I) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        Peak.Reset(true);
        std::printf("peak memory from %s\n",
                    Peak.HwmReset() ? "VmHWM, reset through clear_refs, and sampled VmRSS" : "sampled VmRSS");
        PGconn* Raw = PQconnectdb(("dbname=" + DbName).c_str());
        if (PQstatus(Raw) != CONNECTION_OK) return 1;

        for (const TStatement& S : Statements) {
            std::printf("\n== %s, %d rows\n", S.Name, Rows);
            const QString Text = QString::fromStdString(S.Sql);
            auto Empty = [&] { return !S.Scratch || benchdb::Exec(Admin, "TRUNCATE scratch"); };
            benchdb::TPairFigure FirstFig, LastFig, MemFig, RawLast, RawMem;
            for (int Round = 0; Round <= Rounds && !Failed; ++Round) {
                TReading F, L;
                if (!Empty() || !MeasureFrame(*Frame, Paints, Peak, Text, F)) {
                    std::fprintf(stderr, "the frame did not reach the last row\n");
                    Failed = true;
                    break;
                }
                if (!Empty()) return 1;
                const benchframe::TProcessRun P = benchframe::PsqlRun({"-d", DbName, "-c", S.Sql});
                if (!Empty() || P.Seconds < 0 || !MeasureLibpq(Raw, Peak, S.Sql, L)) {
                    Failed = true;
                    break;
                }
                const double PsqlRise = double(std::max<qint64>(P.PeakBytes - PsqlBase.PeakBytes, 1));
                std::printf(
                    "  round %d: frame (a) %.3f s (b) %.3f s peak +%.1f MiB | psql %.3f s peak +%.1f MiB | "
                    "libpq first row %.3f s last %.3f s peak +%.1f MiB%s\n",
                    Round, F.First, F.Last, double(F.Rise) / MiB, P.Seconds, PsqlRise / MiB, L.First, L.Last,
                    double(L.Rise) / MiB, Round == 0 ? " (warm-up)" : "");
                if (Round == 0) continue;
                FirstFig.Add(F.First, P.Seconds);
                LastFig.Add(F.Last, P.Seconds);
                MemFig.Add(double(F.Rise) / MiB, PsqlRise / MiB);
                RawLast.Add(F.Last, L.Last);
                RawMem.Add(double(L.Rise) / MiB, PsqlRise / MiB);
            }
            if (Failed) break;
            const std::string N = S.Name;
            g_final.push_back({N + ": first page painted / psql", FirstFig, 0, "s"});
            g_final.push_back({N + ": last row painted / psql", LastFig, 0, "s"});
            g_final.push_back({N + ": last row painted / libpq single-row", RawLast, 0, "s"});
            g_final.push_back({N + ": peak memory frame / psql", MemFig, 2.0, "MiB"});
            g_final.push_back({N + ": peak memory libpq single-row / psql", RawMem, 0, "MiB"});
        }
        PQfinish(Raw);
    }
    QDir(Temp).removeRecursively();
    if (Failed) return 1;
    int Over = 0;
    std::printf("\n");
    for (const TFinal& F : g_final)
        if (!benchdb::PrintFigure(F.What.c_str(), F.Figure, F.Target, F.Unit)) ++Over;
    return Over ? 2 : 0;
}
