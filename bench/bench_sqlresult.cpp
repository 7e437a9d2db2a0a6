// A SELECT's result in the data grid frame, opened the SQL window's way (the frame's qryData on
// a connection window's connection, prepared, then opened), shown offscreen in a 1280 x 800
// window. The table (int4 key, md5 text, numeric, timestamptz, boolean) is made once in a
// throwaway database; the statement reads its first 100,000 and all 1,000,000 rows, with the
// connection outside a transaction (commit on every post) and inside the edit transaction.
//   (a) open until the first page is painted                <= 0.5 s at every row count, and
//                                                              at 1,000,000 rows within 0.05 s
//                                                              of (a) at 100,000
//   (b) (a) plus btnLast until the last row is painted      <= 1.5 x (c): a jump (one page read)
//   (c) psql reading the same statement to /dev/null, a whole process
//   (d) (a) plus a walk of every row, each field's text read <= 1.5 x (c), the same work as
//       psql's, and <= 1.3 x (e)
//   (e) raw libpq reading the same statement in single-row mode on an open connection, the
//       physical limit
//   peak resident memory over (a), above the level before   <= 64 MiB, and the 1,000,000-row
//                                                              peak within 8 MiB of the 100,000
// Interleaved rounds (frame, psql, libpq): one to warm up, then five; ratios are taken round by
// round and their median counts. Figures last. A timed program; needs the sandbox server's PG*
// variables.

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/benchdb.h"
#include "bench/benchframe.h"
#include "bench/benchmem.h"
#include "controls/kxCommonData.h"
#include "controls/kxdbgridv.h"
#include "core/kxmainintf.h"
#include "core/kxsub_options.h"
#include "platform/db/dataset.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "sqlexec/fsql_text.h"
#include "sqlexec/rdata.h"

namespace {

constexpr int SmallRows = 100000;
constexpr int Rows = 1000000;
constexpr int Runs = 5;
constexpr double MiB = 1024.0 * 1024.0;

using benchmem::TPeakMemory;

using benchframe::Since;
using benchframe::TBenchWindow;
using benchpaint::TPaintCounter;

int g_sent = 0;  // statements the data layer sent

// Statements sent since the last call.
int Sent() {
    static int Last = 0;
    const int N = g_sent - Last;
    Last = g_sent;
    return N;
}

// One open and walk to the end.
struct TReading {
    double Open = -1;  // until the first page is painted
    double Last = -1;  // btnLast until the last row is painted
    double Walk = -1;  // (a) plus the walk of every row
    qint64 Rise = 0;   // peak memory over the open
    int OpenSent = 0;
    int LastSent = 0;
    int HeldOpen = 0;
    int HeldLast = 0;
    int Columns = 0;      // grid columns of some width after (a)
    int VisibleRows = 0;  // grid rows after (a)
    bool Reached = false;
};

// The SQL window's steps for a statement that returns rows, then the frame's last button.
bool Measure(TfraData& Frame, TPaintCounter& Paints, TPeakMemory& Peak, const QString& Text, int Expected,
             TReading& R) {
    TFDQuery* Q = Frame.qryData;
    Q->Close();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    Sent();
    Peak.Reset(true);
    int Before = Paints.Paints;
    QElapsedTimer T;
    T.start();
    Q->SetParamCreate(ParamCreateFor(Text));
    Q->SetSQL(Text);
    // Inside the edit transaction the statement stands under its own savepoint.
    TFDConnection* Conn = Q->Connection();
    const bool Guarded = Conn->InTransaction();
    if (Guarded) Conn->StartTransaction();
    Q->Prepare();
    if (!Q->ReturnsRows()) {
        if (Guarded) Conn->Rollback();
        return false;
    }
    Frame.SetSQL(Text);
    Frame.ApplyUpdateToggle();
    Q->Open();
    if (Guarded) Conn->Commit();
    Frame.grdData1->viewport()->update();
    if (!Paints.WaitPainted(Before)) return false;
    R.Open = Since(T);
    R.Rise = Peak.Rise();
    R.OpenSent = Sent();
    R.HeldOpen = Q->RowsHeld();
    for (int I = 0; I < Frame.grdData1->Columns().Count(); ++I)
        if (Frame.grdData1->Columns().Items(I)->Width() > 0) ++R.Columns;
    R.VisibleRows = Frame.grdData1->VisibleRowCount();

    Before = Paints.Paints;
    T.restart();
    Frame.btnLast->click();
    Frame.grdData1->viewport()->update();
    if (!Paints.WaitPainted(Before)) return false;
    R.Last = Since(T);
    R.LastSent = Sent();
    R.HeldLast = Q->RowsHeld();
    R.Reached = Q->RecNo() == Expected && Q->RecordCount() == Expected && R.Columns == 5 && R.VisibleRows > 1;

    // (d): every row visited and every value read as text, as psql formats each one.
    T.restart();
    Q->DisableControls();
    qint64 Chars = 0;
    int Walked = 0;
    for (Q->First(); !Q->Eof(); Q->Next()) {
        for (int I = 0; I < Q->FieldCount(); ++I) Chars += Q->Fields(I).Text().size();
        ++Walked;
    }
    Q->EnableControls();
    R.Walk = R.Open + Since(T);
    R.Reached = R.Reached && Walked == Expected && Chars > 0;
    Q->Close();
    return R.Reached;
}

// ---------------------------------------------------------------------------------------------
// Report

// The figures of one mode and row count.
struct TModeFigures {
    std::string Name;
    benchdb::TPairFigure Open, Last, Walk, WalkLimit;
    double Rise = 0;  // MiB, median
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication App(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    // The throwaway database and its table.
    benchdb::TScratchDb Scratch;
    if (!Scratch.Open("kx_sqlbench_")) return 1;
    const std::string& DbName = Scratch.Name;
    PGconn* const Admin = Scratch.Conn;
    QElapsedTimer Setup;
    Setup.start();
    if (!benchdb::Exec(Admin,
                       "CREATE TABLE t (id int4 PRIMARY KEY, hash text NOT NULL, amount numeric(12,2), "
                       "stamp timestamptz, flag boolean)") ||
        !benchdb::Exec(Admin,
                       "INSERT INTO t SELECT g, md5(g::text), round((g * 1.37)::numeric, 2), "
                       "timestamptz '2020-01-01 00:00:00+00' + g * interval '17 seconds', g % 3 = 0 "
                       "FROM generate_series(1, " +
                           std::to_string(Rows) + ") g") ||
        !benchdb::Exec(Admin, "VACUUM ANALYZE t"))
        return 1;
    std::printf("setup: %d rows in %.1f s, database %s\n", Rows, Since(Setup), DbName.c_str());

    const QString Db = QString::fromStdString(DbName);
    auto Statement = [](int N) {
        const QString Sql = QStringLiteral("SELECT id, hash, amount, stamp, flag FROM t");
        return N >= Rows ? Sql : Sql + QStringLiteral(" WHERE id <= %1").arg(N);
    };

    PGconn* const Raw = Scratch.Conn;  // the physical limit reads on an open connection
    TFDConnection Conn;
    if (!benchframe::OpenConnection(Conn, Db)) return 1;
    const QString Temp = benchframe::SetFrameOptions("kx_sqlbench_");
    bool CommitEveryPost = true;
    SetFDUpdateToCommitProc([&CommitEveryPost] { return CommitEveryPost; });
    SetFDStatementHook([](const QByteArray&, const std::vector<std::optional<QByteArray>>&) { ++g_sent; });

    TPeakMemory Peak;
    bool Failed = false;
    std::vector<TModeFigures> Figures;
    {
        TBenchWindow Window(Conn);
        auto* Frame = new TfraData(&Window, &Window);
        auto* Layout = new QVBoxLayout(&Window);
        Layout->setContentsMargins(0, 0, 0, 0);
        Layout->addWidget(Frame);
        TPaintCounter Paints;
        Frame->grdData1->installEventFilter(&Paints);
        Frame->grdData1->viewport()->installEventFilter(&Paints);
        Window.resize(1280, 800);
        Window.show();
        QApplication::setActiveWindow(&Window);
        for (int I = 0; I < 20; ++I) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!Frame->GridType()) {
            std::fprintf(stderr, "the frame does not show the vertical grid\n");
            return 1;
        }
        Peak.Reset(true);
        std::printf("peak memory from %s\n",
                    Peak.HwmReset() ? "VmHWM, reset through clear_refs, and sampled VmRSS" : "sampled VmRSS");

        // Fonts, glyphs and the statement machinery warmed up on a small result.
        TReading Warm;
        if (!Measure(*Frame, Paints, Peak, Statement(1000), 1000, Warm)) {
            std::fprintf(stderr, "the warm-up did not reach its last row\n");
            return 1;
        }

        struct TMode {
            const char* Name;
            bool CommitEveryPost;
        };
        for (const TMode Mode : {TMode{"commit on every post (no transaction)", true},
                                 TMode{"inside the edit transaction", false}}) {
            CommitEveryPost = Mode.CommitEveryPost;
            std::printf("\n== %s\n", Mode.Name);
            for (const int N : {SmallRows, Rows}) {
                // Interleaved rounds: the frame, psql, raw libpq; the first one warms up.
                benchdb::TPairFigure Last, Walk, WalkLimit, OpenFig;
                std::vector<double> Rises;
                for (int I = 0; I <= Runs && !Failed; ++I) {
                    if (!CommitEveryPost) Conn.StartTransaction();
                    TReading R;
                    const bool Ok = Measure(*Frame, Paints, Peak, Statement(N), N, R);
                    if (!CommitEveryPost) Conn.Rollback();
                    const double P =
                        benchdb::PsqlSeconds({QStringLiteral("-d"), Db, QStringLiteral("-c"), Statement(N)});
                    const double L = benchdb::SingleRowSeconds(Raw, Statement(N).toStdString());
                    std::printf(
                        "  %7d rows: (a) %.3f s, %d statements, %d rows held, peak +%.1f MiB; btnLast %.3f "
                        "s, %d statements, %d rows held; (d) %.3f s; %d columns x %d rows shown | psql %.3f s "
                        "| libpq single-row %.3f s%s%s\n",
                        N, R.Open, R.OpenSent, R.HeldOpen, double(R.Rise) / MiB, R.Last, R.LastSent,
                        R.HeldLast, R.Walk, R.Columns, R.VisibleRows, P, L, I == 0 ? " (warm-up)" : "",
                        Ok ? "" : "  -- the last row was not reached");
                    if (!Ok || P <= 0 || L <= 0) Failed = true;
                    if (Failed || I == 0) continue;
                    OpenFig.Add(R.Open, P);
                    Last.Add(R.Open + R.Last, P);
                    Walk.Add(R.Walk, P);
                    WalkLimit.Add(R.Walk, L);
                    Rises.push_back(double(R.Rise) / MiB);
                }
                if (Failed) break;
                TModeFigures& F = Figures.emplace_back();
                F.Name = std::string(Mode.Name) + ", " + std::to_string(N) + " rows";
                F.Open = OpenFig;
                F.Last = Last;
                F.Walk = Walk;
                F.WalkLimit = WalkLimit;
                F.Rise = benchdb::Median(Rises);
            }
            if (Failed) break;
        }
    }
    SetFDStatementHook(nullptr);
    QDir(Temp).removeRecursively();
    if (Failed) return 1;
    // Figures last. (a) against fixed limits; (b) and (d) pair by pair against psql, (d) also
    // against the physical limit.
    std::printf("\n");
    bool Within = true;
    std::vector<double> OpenSmall, OpenLarge, RiseSmall, RiseLarge;
    for (const TModeFigures& F : Figures) {
        const std::string N = F.Name;
        const double Open = benchdb::Median(F.Open.Ours);
        Within &= benchdb::PrintLimit((N + ": (a) first page painted").c_str(), Open, 0.5, "s");
        Within &= benchdb::PrintFigure((N + ": (b) last row painted (btnLast) / psql").c_str(), F.Last, 1.5);
        Within &= benchdb::PrintFigure((N + ": (d) every row read / psql").c_str(), F.Walk, 1.5);
        Within &= benchdb::PrintFigure((N + ": (d) every row read / libpq single-row").c_str(), F.WalkLimit, 1.3);
        Within &= benchdb::PrintLimit((N + ": peak memory over (a)").c_str(), F.Rise, 64, "MiB");
    }
    // Ten times the rows may not cost the first page or its memory more than this.
    for (size_t I = 0; I + 1 < Figures.size(); I += 2) {
        const TModeFigures& S = Figures[I];
        const TModeFigures& L = Figures[I + 1];
        Within &= benchdb::PrintLimit((L.Name + ": (a) less (a) at 100,000 rows").c_str(),
                                      benchdb::Median(L.Open.Ours) - benchdb::Median(S.Open.Ours), 0.05, "s");
        Within &= benchdb::PrintLimit((L.Name + ": peak memory less that at 100,000 rows").c_str(), L.Rise - S.Rise,
                                      8, "MiB");
    }
    return Within ? 0 : 2;
}
