// A SELECT's result in the data grid frame, opened the SQL window's way (the frame's qryData on
// a connection window's connection, prepared, then opened), shown offscreen in a 1280 x 800
// window. The table (int4 key, md5 text, numeric, timestamptz, boolean) is made once in a
// throwaway database; the statement reads its first 100,000 and all 1,000,000 rows, with the
// connection outside a transaction (commit on every post) and inside the edit transaction.
//   (a) open until the first page is painted                <= 0.5 s at every row count, and
//                                                              at 1,000,000 rows within 0.05 s
//                                                              of (a) at 100,000
//   (b) (a) plus btnLast until the last row is painted      <= 1.5 x (c)
//   (c) psql reading the same statement to /dev/null
//   (d) (a) plus a walk of every row, each field's text read   / (c), the same work as psql's;
//       each run paired with a psql run of its own, the ratio taken pair by pair
//   peak resident memory over (a), above the level before   <= 64 MiB, and the 1,000,000-row
//                                                              peak within 8 MiB of the 100,000
// Five runs of each, the medians count. Prints every figure, ratio and whether each target is
// met. A timed program; needs the sandbox server's PG* variables.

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

int g_missed = 0;

void Check(const char* What, double Value, double Limit, const char* Unit, const char* LimitText) {
    const bool Ok = Value <= Limit;
    if (!Ok) ++g_missed;
    std::printf("%-58s %9.3f %-3s target %9.3f %-3s (%s)   ratio %.3f   %s\n", What, Value, Unit, Limit, Unit,
                LimitText, Limit > 0 ? Value / Limit : 0.0, Ok ? "ok" : "over target");
}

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

    // (c): psql on the same statements, three runs each.
    std::vector<double> PSmall, PLarge;
    for (int I = 0; I < Runs; ++I) {
        for (auto [N, V] : {std::pair{SmallRows, &PSmall}, std::pair{Rows, &PLarge}}) {
            const double S =
                benchdb::PsqlSeconds({QStringLiteral("-d"), Db, QStringLiteral("-c"), Statement(N)});
            if (S < 0) return 1;
            V->push_back(S);
        }
    }
    const double CSmall = benchdb::Median(PSmall);
    const double CLarge = benchdb::Median(PLarge);
    std::printf("(c) psql -X -A -t > /dev/null: %7d rows %.3f s (median of %d)\n", SmallRows, CSmall, Runs);
    std::printf("(c) psql -X -A -t > /dev/null: %7d rows %.3f s (median of %d)\n", Rows, CLarge, Runs);

    TFDConnection Conn;
    if (!benchframe::OpenConnection(Conn, Db)) return 1;
    const QString Temp = benchframe::SetFrameOptions("kx_sqlbench_");
    bool CommitEveryPost = true;
    SetFDUpdateToCommitProc([&CommitEveryPost] { return CommitEveryPost; });
    SetFDStatementHook([](const QByteArray&, const std::vector<std::optional<QByteArray>>&) { ++g_sent; });

    TPeakMemory Peak;
    bool Failed = false;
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
            std::vector<TReading> Small, Large;
            std::vector<double> WalkSmall, WalkLarge;  // (d)/(c), pair by pair
            for (int I = 0; I < Runs && !Failed; ++I) {
                for (auto [N, V] : {std::pair{SmallRows, &Small}, std::pair{Rows, &Large}}) {
                    if (!CommitEveryPost) Conn.StartTransaction();
                    TReading R;
                    const bool Ok = Measure(*Frame, Paints, Peak, Statement(N), N, R);
                    if (!CommitEveryPost) Conn.Rollback();
                    // psql's run of the pair for (d), right after the frame's.
                    const double P =
                        benchdb::PsqlSeconds({QStringLiteral("-d"), Db, QStringLiteral("-c"), Statement(N)});
                    if (P <= 0) Failed = true;
                    (N == Rows ? WalkLarge : WalkSmall).push_back(R.Walk / P);
                    std::printf(
                        "  %7d rows: (a) %.3f s, %d statements, %d rows held, peak +%.1f MiB; btnLast %.3f "
                        "s, "
                        "%d statements, %d rows held; %d columns x %d rows shown%s\n",
                        N, R.Open, R.OpenSent, R.HeldOpen, double(R.Rise) / MiB, R.Last, R.LastSent,
                        R.HeldLast, R.Columns, R.VisibleRows, Ok ? "" : "  -- the last row was not reached");
                    if (!Ok) Failed = true;
                    V->push_back(R);
                }
            }
            if (Failed) break;
            auto Med = [](const std::vector<TReading>& V, auto Get) {
                std::vector<double> X;
                for (const TReading& R : V) X.push_back(Get(R));
                return benchdb::Median(X);
            };
            const auto OpenOf = [](const TReading& R) { return R.Open; };
            const auto TotalOf = [](const TReading& R) { return R.Open + R.Last; };
            const auto RiseOf = [](const TReading& R) { return double(R.Rise); };
            const double ASmall = Med(Small, OpenOf), ALarge = Med(Large, OpenOf);
            const double BSmall = Med(Small, TotalOf), BLarge = Med(Large, TotalOf);
            const double MSmall = Med(Small, RiseOf), MLarge = Med(Large, RiseOf);
            std::printf(
                "  medians:   %7d rows (a) %.3f s (b) %.3f s (c) %.3f s  (b)/(c) %.3f  (a)/(c) %.3f\n",
                SmallRows, ASmall, BSmall, CSmall, BSmall / CSmall, ASmall / CSmall);
            std::printf(
                "             %7d rows (a) %.3f s (b) %.3f s (c) %.3f s  (b)/(c) %.3f  (a)/(c) %.3f\n", Rows,
                ALarge, BLarge, CLarge, BLarge / CLarge, ALarge / CLarge);
            std::printf("             (a) at %d rows / (a) at %d rows: %.2f\n", Rows, SmallRows,
                        ALarge / ASmall);
            Check("(a) first page painted, 100,000 rows", ASmall, 0.5, "s", "0.5 s");
            Check("(a) first page painted, 1,000,000 rows", ALarge, 0.5, "s", "0.5 s");
            // Whatever the row count: ten times the rows may not cost the first page more than this.
            Check("(a) at 1,000,000 less (a) at 100,000 rows", ALarge - ASmall, 0.05, "s", "0.05 s");
            Check("(b)/(c) last row painted / psql, 100,000 rows", BSmall / CSmall, 1.5, "", "1.5");
            Check("(b)/(c) last row painted / psql, 1,000,000 rows", BLarge / CLarge, 1.5, "", "1.5");
            for (auto [N, W] : {std::pair{SmallRows, &WalkSmall}, std::pair{Rows, &WalkLarge}})
                std::printf("             %7d rows (d)/(c) walk of every row / psql, pair by pair: median %.3f "
                            "min %.3f max %.3f\n",
                            N, benchdb::Median(*W), *std::min_element(W->begin(), W->end()),
                            *std::max_element(W->begin(), W->end()));
            Check("(d)/(c) every row walked / psql, 100,000 rows", benchdb::Median(WalkSmall), 1.5, "", "1.5");
            Check("(d)/(c) every row walked / psql, 1,000,000 rows", benchdb::Median(WalkLarge), 1.5, "", "1.5");
            Check("peak memory over (a), 100,000 rows", MSmall / MiB, 64, "MiB", "64 MiB");
            Check("peak memory over (a), 1,000,000 rows", MLarge / MiB, 64, "MiB", "64 MiB");
            Check("peak memory over (a), 1,000,000 less 100,000 rows", (MLarge - MSmall) / MiB, 8, "MiB",
                  "8 MiB");
        }
    }
    SetFDStatementHook(nullptr);
    QDir(Temp).removeRecursively();
    if (Failed) return 1;
    std::printf("\n%d target(s) missed\n", g_missed);
    return g_missed ? 2 : 0;
}
