// The vertical data grid over a 1,000,000-row result (int4 key, md5 text, numeric, timestamptz,
// boolean) in a 1280 x 800 window, commit-on-every-post on. Timed against psql reading the same
// SELECT in the same run: P (unaligned, to /dev/null) after every round of open, Ctrl+End,
// thumb jump and Ctrl+Home (one round to warm up, then five; ratios round by round, median
// counts), and P2 (tab-separated, to a file) right after the select and copy.
//   open until the first page is painted                       <= 0.5 x P
//   Ctrl+End until the last row is painted, a thumb jump to the
//   middle, Ctrl+Home                                          <= 0.25 x P each
//   peak resident memory over open, 200 x Page Down and jumps  <= 64 MiB above the level before
//   select every record (controls disabled) and copy them      <= 3 x P2, peak memory
//                                                                 <= 64 MiB + 3 x the text's UTF-16 size
// Then two cells of 50 MiB (a bytea and a text value) beside a short record in the same window:
//   open until painted, a step to the short record and back, a click on each long cell
//                                                              <= 1 s each
//   peak resident memory of the open and first paint           <= 5 x the two values
//   peak resident memory of the steps and clicks               <= 64 MiB above the level after
//                                                                 the first paint
// (psql reading the same rows is printed beside them). With --long-values only this part runs.
// Figures last. A timed program; needs the sandbox server's PG* variables.

#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bench/benchdb.h"
#include "bench/benchmem.h"
#include "bench/benchpaint.h"
#include "controls/kxdbgridv.h"
#include "platform/db/dataset.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {

constexpr int Rows = 1000000;
constexpr double MiB = 1024.0 * 1024.0;

using benchmem::TPeakMemory;

// ---------------------------------------------------------------------------------------------
// The grid, counting its paints

class TBenchGrid : public TkxDBGridV {
public:
    int Paints = 0;
    // Runs events until a paint after Before has finished; false on a time-out.
    bool WaitPainted(int Before, int TimeoutMs = 120000) { return benchpaint::WaitPast(Paints, Before, TimeoutMs); }

protected:
    void paintEvent(QPaintEvent* E) override {
        TkxDBGridV::paintEvent(E);
        ++Paints;
    }
};

void Key(TBenchGrid& Grid, int K, Qt::KeyboardModifiers Mods) {
    QWidget* W = QApplication::focusWidget();
    if (!W) W = &Grid;
    QKeyEvent Press(QEvent::KeyPress, K, Mods);
    QApplication::sendEvent(W, &Press);
    QKeyEvent Release(QEvent::KeyRelease, K, Mods);
    QApplication::sendEvent(W, &Release);
}

// A query shown in a focused 1280 x 800 grid with multi-select.
struct TGridRig {
    TFDQuery Query;
    TDataSource Source;
    TBenchGrid Grid;

    explicit TGridRig(TFDConnection* Conn) : Query(Conn) {
        Query.SetParamCreate(false);
        Source.SetDataSet(&Query);
        Grid.SetOptions(Grid.Options() | dgMultiSelect);
        Grid.SetDataSource(&Source);
        Grid.resize(1280, 800);
        Grid.show();
        QApplication::setActiveWindow(&Grid);
        Grid.setFocus();
        for (int I = 0; I < 100 && !Grid.hasFocus(); ++I)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

// ---------------------------------------------------------------------------------------------
// psql baselines

// Seconds psql takes for Sql; Tabs: tab-separated into OutFile, else unaligned to /dev/null.
double Psql(const QString& Sql, bool Tabs, const QString& OutFile) {
    QStringList Args;
    if (Tabs) Args << QStringLiteral("-F") << QStringLiteral("\t");
    Args << QStringLiteral("-c") << Sql;
    return benchdb::PsqlSeconds(Args, Tabs ? OutFile : QString());
}

using benchdb::Median;

// ---------------------------------------------------------------------------------------------
// Report

int g_missed = 0;
int g_sent = 0;  // statements the data layer sent

// Statements sent since the last call.
int Sent() {
    static int Last = 0;
    const int N = g_sent - Last;
    Last = g_sent;
    return N;
}

void Time(const char* What, double Seconds, double Limit, const char* LimitText) {
    const bool Ok = Seconds <= Limit;
    if (!Ok) ++g_missed;
    std::printf("%-46s %9.3f s   target %9.3f s (%s)   ratio %.3f   %s\n", What, Seconds, Limit, LimitText,
                Seconds / Limit, Ok ? "ok" : "MISSED");
}

void Memory(const char* What, qint64 Bytes, double Limit, const char* LimitText) {
    const bool Ok = double(Bytes) <= Limit;
    if (!Ok) ++g_missed;
    std::printf("%-46s %9.1f MiB target %9.1f MiB (%s)   ratio %.3f   %s\n", What, double(Bytes) / MiB,
                Limit / MiB, LimitText, double(Bytes) / Limit, Ok ? "ok" : "MISSED");
}

double Since(const QElapsedTimer& T) {
    return double(T.nsecsElapsed()) / 1e9;
}

// Two 50 MiB values and a short record in the grid: show, step and click, each until painted.
bool LongValues(TFDConnection& Conn, const QString& Schema) {
    constexpr qint64 Bytes = 50 * 1024 * 1024;
    const QString Table = Schema + QStringLiteral(".big");
    Conn.ExecSQL(QStringLiteral("CREATE TABLE %1 (id int PRIMARY KEY, b bytea, t text)").arg(Table));
    Conn.ExecSQL(QStringLiteral("INSERT INTO %1 VALUES (1, decode(repeat('0123456789abcdef', %2), 'hex'), "
                                "repeat('日本語テキスト and ascii ', %3)), (2, '\\x01ab', 'short')")
                     .arg(Table)
                     .arg(Bytes / 8)
                     .arg(Bytes / 32));
    const QString Sql = QStringLiteral("SELECT id, b, t FROM %1 ORDER BY id").arg(Table);
    std::vector<double> PRuns;
    for (int I = 0; I < 3; ++I) PRuns.push_back(Psql(Sql, false, QString()));
    if (*std::min_element(PRuns.begin(), PRuns.end()) < 0) return false;
    const double P = Median(PRuns);
    std::printf("\nlong values: P (psql -X -A -t > /dev/null): %.3f s (runs %.3f %.3f %.3f)\n", P, PRuns[0],
                PRuns[1], PRuns[2]);

    TPeakMemory Peak;
    TGridRig Rig(&Conn);
    TFDQuery& Query = Rig.Query;
    TBenchGrid& Grid = Rig.Grid;

    QElapsedTimer T;
    int Before = Grid.Paints;
    Peak.Reset(true);
    T.start();
    Query.Open(Sql);
    const double OpenCall = Since(T);
    if (!Grid.WaitPainted(Before)) return false;
    const double Open = Since(T);
    const qint64 OpenRise = Peak.Rise();
    // The rows are held now: from here on only the grid's own work counts.
    Peak.Reset();
    std::printf("  (Open itself %.3f s, %.2f x P; resident %.1f MiB)\n", OpenCall, Open / P,
                double(Peak.Base()) / MiB);

    auto Painted = [&](const std::function<void()>& Do) {
        const int B = Grid.Paints;
        QElapsedTimer S;
        S.start();
        Do();
        return Grid.WaitPainted(B) ? Since(S) : -1.0;
    };
    const double Down = Painted([&] { Key(Grid, Qt::Key_Down, Qt::NoModifier); });
    const double Up = Painted([&] { Key(Grid, Qt::Key_Up, Qt::NoModifier); });
    auto ClickCell = [&](int Col) {
        const QPoint At = Grid.GetCellRect(Col, 1).center();
        return Painted([&] {
            QMouseEvent Press(QEvent::MouseButtonPress, At, Grid.viewport()->mapToGlobal(At), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(Grid.viewport(), &Press);
            QMouseEvent Release(QEvent::MouseButtonRelease, At, Grid.viewport()->mapToGlobal(At),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(Grid.viewport(), &Release);
        });
    };
    const double ClickBytes = ClickCell(2);
    const double ClickText = ClickCell(3);
    const qint64 Rise = Peak.Rise();
    if (Down < 0 || Up < 0 || ClickBytes < 0 || ClickText < 0) return false;

    Time("long values: open until painted", Open, 1, "1 s");
    Time("long values: step to the short record", Down, 1, "1 s");
    Time("long values: step back to the long one", Up, 1, "1 s");
    Time("long values: click the bytea cell", ClickBytes, 1, "1 s");
    Time("long values: click the text cell", ClickText, 1, "1 s");
    Memory("long values: peak memory: open and first paint", OpenRise, 5.0 * 2 * Bytes, "5 x the values");
    Memory("long values: peak memory over steps and clicks", Rise, 64 * MiB, "64 MiB");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication App(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    TFDConnection Conn;
    Conn.Params().SetValue(QStringLiteral("OSAuthent"), QStringLiteral("Yes"));  // PG* from the environment
    try {
        Conn.Open();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "no server: %s\n", E.what());
        return 1;
    }

    // The table, in a schema of its own.
    const QString Schema = QStringLiteral("kx_gridbench_%1").arg(getpid());
    const QString Table = Schema + QStringLiteral(".t");
    struct TDropSchema {
        TFDConnection& Conn;
        QString Schema;
        ~TDropSchema() {
            try {
                Conn.ExecSQL(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(Schema));
            } catch (...) {
            }
        }
    } Drop{Conn, Schema};
    QElapsedTimer Setup;
    Setup.start();
    Conn.ExecSQL(QStringLiteral("CREATE SCHEMA %1").arg(Schema));
    SetFDUpdateToCommitProc([] { return true; });
    if (argc > 1 && std::strcmp(argv[1], "--long-values") == 0) {
        if (!LongValues(Conn, Schema)) return 1;
        std::printf("%d target(s) missed\n", g_missed);
        return g_missed ? 2 : 0;
    }
    Conn.ExecSQL(
        QStringLiteral("CREATE TABLE %1 (id int4 PRIMARY KEY, hash text NOT NULL, amount numeric(12,2), "
                       "stamp timestamptz, flag boolean)")
            .arg(Table));
    Conn.ExecSQL(QStringLiteral("INSERT INTO %1 SELECT g, md5(g::text), round((g * 1.37)::numeric, 2), "
                                "timestamptz '2020-01-01 00:00:00+00' + g * interval '17 seconds', g % 3 = 0 "
                                "FROM generate_series(1, %2) g")
                     .arg(Table)
                     .arg(Rows));
    Conn.ExecSQL(QStringLiteral("VACUUM ANALYZE %1").arg(Table));
    std::printf("setup: %d rows in %.1f s\n", Rows, Since(Setup));

    const QString Sql = QStringLiteral("SELECT id, hash, amount, stamp, flag FROM %1").arg(Table);

    const QString OutFile = QDir::tempPath() + QStringLiteral("/kx_gridbench_%1.tsv").arg(getpid());
    constexpr int Rounds = 5;

    SetFDStatementHook([](const QByteArray&, const std::vector<std::optional<QByteArray>>&) { ++g_sent; });
    TPeakMemory Peak;
    {
        TGridRig Rig(&Conn);
        TFDQuery& Query = Rig.Query;
        TBenchGrid& Grid = Rig.Grid;
        for (int I = 0; I < 20; ++I) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        TkxDBGridV::SetWholeRowSelected(false);

        // Rounds of open, Ctrl+End, a thumb jump and Ctrl+Home, each followed by psql reading
        // the same rows (P); the first round warms up. Memory from the level before opening.
        benchdb::TPairFigure OpenFig, CtrlEndFig, ThumbFig, HomeFig;
        QElapsedTimer T;
        int Before = 0;
        for (int Round = 0; Round <= Rounds; ++Round) {
            Query.Close();
            for (int I = 0; I < 5; ++I) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            Peak.Reset();
            Before = Grid.Paints;
            Sent();
            T.start();
            Query.Open(Sql);
            const double OpenCall = Since(T);
            if (!Grid.WaitPainted(Before)) return 1;
            const double Open = Since(T);
            // Nothing here may wait for the rest of the result to be stored.
            std::printf("  round %d: (Open itself %.3f s, %d statements; sequenced %d, %d visible rows, bar 0..%d)\n",
                        Round, OpenCall, Sent(), int(Query.IsSequenced()), Grid.VisibleRowCount(),
                        Grid.verticalScrollBar()->maximum());

            Before = Grid.Paints;
            T.restart();
            Key(Grid, Qt::Key_End, Qt::ControlModifier);
            if (!Grid.WaitPainted(Before)) return 1;
            const double CtrlEnd = Since(T);
            std::printf("    after Ctrl+End: record %d, bar %d, %d statements\n", Query.RecNo(),
                        Grid.verticalScrollBar()->value(), Sent());

            Before = Grid.Paints;
            T.restart();
            Grid.verticalScrollBar()->setSliderPosition(Query.RecordCount() / 2);  // the thumb dropped there
            if (!Grid.WaitPainted(Before)) return 1;
            const double Thumb = Since(T);
            std::printf("    after the thumb jump: record %d, bar %d, %d statements\n", Query.RecNo(),
                        Grid.verticalScrollBar()->value(), Sent());

            Before = Grid.Paints;
            T.restart();
            Key(Grid, Qt::Key_Home, Qt::ControlModifier);
            if (!Grid.WaitPainted(Before)) return 1;
            const double CtrlHome = Since(T);
            const double P = Psql(Sql, false, OutFile);
            if (P <= 0) return 1;
            std::printf("    after Ctrl+Home: record %d, %d statements; open %.3f s, Ctrl+End %.3f s, thumb %.3f s, "
                        "Ctrl+Home %.3f s | P %.3f s%s\n",
                        Query.RecNo(), Sent(), Open, CtrlEnd, Thumb, CtrlHome, P, Round == 0 ? " (warm-up)" : "");
            if (Round == 0) continue;
            OpenFig.Add(Open, P);
            CtrlEndFig.Add(CtrlEnd, P);
            ThumbFig.Add(Thumb, P);
            HomeFig.Add(CtrlHome, P);
        }

        T.restart();
        for (int I = 0; I < 200; ++I) {
            Before = Grid.Paints;
            Key(Grid, Qt::Key_PageDown, Qt::NoModifier);
            if (!Grid.WaitPainted(Before)) return 1;
        }
        const double PageDowns = Since(T);
        const qint64 ScrollRise = Peak.Rise();
        std::printf("  (200 x Page Down: %.3f s, %.2f ms each, at record %d, %d statements; rows held %d)\n",
                    PageDowns, PageDowns * 1000 / 200, Query.RecNo(), Sent(), Query.RowsHeld());

        // Every record selected, the way select-all walks, then copied as whole records.
        Peak.Reset();
        T.restart();
        Query.DisableControls();
        Query.First();
        while (!Query.Eof()) {
            Grid.SelectedRows().SetCurrentRowSelected(true);
            Query.Next();
        }
        Query.EnableControls();
        TkxDBGridV::SetWholeRowSelected(true);
        const double Select = Since(T);
        const int SelectSent = Sent();
        QElapsedTimer C;
        C.start();
        Grid.EditCommand(TEditCommand::Copy);
        const double Copy = Since(C);
        const double SelectCopy = Since(T);
        const qint64 CopyRise = Peak.Rise();
        const QString Clip = QApplication::clipboard()->text();
        const qint64 ClipBytes = qint64(Clip.size()) * 2;
        const qint64 ClipLines = Clip.count(u'\n');
        std::printf(
            "  (selected %d records in %.3f s, %d statements; copy %.3f s, %d statements: %lld lines, "
            "%.1f MiB of UTF-16)\n",
            Grid.SelectedRows().Count(), Select, SelectSent, Copy, Sent(), ClipLines,
            double(ClipBytes) / MiB);
        const bool Whole = ClipLines >= Rows && Clip.startsWith(QStringLiteral("1\t"));
        if (!Whole) std::printf("  the clipboard does not hold every record\n");
        // P2 right after, in the same state.
        const double P2 = Psql(Sql, true, OutFile);
        const qint64 TsvBytes = QFileInfo(OutFile).size();
        QFile::remove(OutFile);
        if (P2 <= 0) return 1;
        std::printf("  P2 (psql -X -A -t -F tab > file): %.3f s, file %.1f MiB\n", P2, double(TsvBytes) / MiB);

        std::printf("\n");
        auto Figure = [](const char* What, const benchdb::TPairFigure& F, double Target) {
            if (!benchdb::PrintFigure(What, F, Target)) ++g_missed;
        };
        Figure("open until the first page is painted / P", OpenFig, 0.5);
        Figure("Ctrl+End until the last row is painted / P", CtrlEndFig, 0.25);
        Figure("thumb jump to the middle / P", ThumbFig, 0.25);
        Figure("Ctrl+Home / P", HomeFig, 0.25);
        Memory("peak memory: open, 200 x Page Down, jumps", ScrollRise, 64 * MiB, "64 MiB");
        Time("select every record and copy (one run, P2 right after)", SelectCopy, 3 * P2, "3 x P2");
        Memory("peak memory: select and copy", CopyRise, 64 * MiB + 3.0 * double(ClipBytes),
               "64 MiB + 3 x clipboard");
        if (!Whole) ++g_missed;
        QApplication::clipboard()->clear();
    }
    if (!LongValues(Conn, Schema)) return 1;
    std::printf("%d target(s) missed\n", g_missed);
    return g_missed ? 2 : 0;
}
