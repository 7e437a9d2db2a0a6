// A SELECT of 1,000,000 rows x 10 columns exported by the data grid frame, offscreen, opened the
// SQL window's way on a connection window's connection, against psql writing the same rows as
// CSV. Each timed step opens the statement and writes the file, as psql does:
//   (a) the frame's CSV export (btnCSVClick), quoting where needed   (a)/(c) <= 2.5
//   (b) the frame's workbook export (btnExcelClick), from A1 with titles   (b)/(c) <= 10
//   (c) psql \copy (<the SELECT>) to '<file>' csv
//   raw libpq reading the same statement in single-row mode, printed as the physical limit
//   peak resident memory over (a) at 100,000 and at 1,000,000 rows    equal within 16 MiB
//   peak resident memory over (b)                                      under 256 MiB
//   openpyxl reads (b)'s last row
// Runs interleave (a), then (c) with the raw read and (b), five times after one warm-up round; each
// ratio is taken pair by pair, its median printed with min and max. A timed program; needs the
// sandbox server's PG* variables.

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchdb.h"
#include "bench/benchframe.h"
#include "bench/benchmem.h"
#include "controls/fcsvsql.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "sqlexec/fsql_text.h"
#include "sqlexec/fxlssql.h"
#include "sqlexec/rdata.h"

namespace {

constexpr int SmallRows = 100000;
constexpr int Rows = 1000000;
constexpr int Runs = 5;
constexpr double MiB = 1024.0 * 1024.0;

using benchframe::Since;
using benchmem::TPeakMemory;

QString Statement(int N) {
    const QString Sql =
        QStringLiteral("SELECT id, hash, amount, stamp, flag, code, note, ratio, day, tag FROM t");
    return N >= Rows ? Sql : Sql + QStringLiteral(" WHERE id <= %1").arg(N);
}

// The SQL window's steps for a statement that returns rows.
void OpenInFrame(TfraData& Frame, const QString& Text) {
    TFDQuery* Q = Frame.qryData;
    Q->Close();
    Q->SetParamCreate(ParamCreateFor(Text));
    Q->SetSQL(Text);
    Q->Prepare();
    Frame.SetSQL(Text);
    Frame.ApplyUpdateToggle();
    Q->Open();
}

struct TRun {
    double Seconds = -1;
    qint64 Rise = 0;
    qint64 Bytes = 0;
    int Lines = 0;
};

int CountLines(const QString& File) {
    QFile F(File);
    if (!F.open(QIODevice::ReadOnly)) return -1;
    int N = 0;
    char Buffer[1 << 16];
    for (qint64 Got; (Got = F.read(Buffer, sizeof Buffer)) > 0;)
        N += int(std::count(Buffer, Buffer + Got, '\n'));
    return N;
}

// One export: the statement opened in the frame, then Export run with its options dialog
// (TDialog) answered with File and confirmed.
template <class TDialog>
void MeasureExport(TfraData& Frame, TPeakMemory& Peak, int N, const QString& File, void (TfraData::*Export)(),
                   TRun& R) {
    QFile::remove(File);
    Frame.qryData->Close();
    QCoreApplication::processEvents();
    Peak.Reset(true);
    QElapsedTimer T;
    T.start();
    OpenInFrame(Frame, Statement(N));
    QTimer::singleShot(0, [File] {
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* D = qobject_cast<TDialog*>(W); D && D->isVisible()) {
                D->txtSaveFile->setText(File);
                D->btnOkClick();
            }
    });
    (Frame.*Export)();
    R.Seconds = Since(T);
    R.Rise = Peak.Rise();
    Frame.qryData->Close();
    R.Bytes = QFileInfo(File).size();
}

// (a): written as CSV; every record and the titles are in the file.
bool MeasureCSV(TfraData& Frame, TPeakMemory& Peak, int N, const QString& File, TRun& R) {
    MeasureExport<TfrmCSVSQL>(Frame, Peak, N, File, &TfraData::btnCSVClick, R);
    R.Lines = CountLines(File);
    return R.Lines == N + 1;
}

// (b): written as a workbook.
bool MeasureExcel(TfraData& Frame, TPeakMemory& Peak, int N, const QString& File, TRun& R) {
    MeasureExport<TfrmXlsSQL>(Frame, Peak, N, File, &TfraData::btnExcelClick, R);
    return R.Bytes > 0;
}

// openpyxl's row count and last row of the workbook (Debian's python3, the script beside the
// tests of the source tree the build folder is in); empty when it fails.
QJsonObject LastRow(const QString& File) {
    QProcess Python;
    Python.start(QStringLiteral("/usr/bin/python3"), {QCoreApplication::applicationDirPath() +
                                                          QStringLiteral("/../../tests/support/xlsx_dump.py"),
                                                      File, QStringLiteral("--last-row")});
    if (!Python.waitForFinished(-1) || Python.exitCode() != 0) {
        std::fprintf(stderr, "openpyxl: %s\n", Python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(Python.readAllStandardOutput()).object();
}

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

    benchdb::TScratchDb Scratch;
    if (!Scratch.Open("kx_exportbench_")) return 1;
    QElapsedTimer Setup;
    Setup.start();
    if (!benchdb::Exec(
            Scratch.Conn,
            "CREATE TABLE t (id int4 PRIMARY KEY, hash text NOT NULL, amount numeric(12,2), "
            "stamp timestamptz, flag boolean, code varchar(12), note text, ratio float8, day date, "
            "tag text)") ||
        !benchdb::Exec(
            Scratch.Conn,
            "INSERT INTO t SELECT g, md5(g::text), round((g * 1.37)::numeric, 2), "
            "timestamptz '2020-01-01 00:00:00+00' + g * interval '17 seconds', g % 3 = 0, "
            "'C' || (g % 100000), CASE WHEN g % 10 = 0 THEN 'a, b' WHEN g % 10 = 1 THEN 'say \"x\"' "
            "ELSE 'plain' END, g / 7.0, date '2000-01-01' + g % 9000, "
            "CASE WHEN g % 2 = 0 THEN NULL ELSE 'タグ' || g % 50 END "
            "FROM generate_series(1, " +
                std::to_string(Rows) + ") g") ||
        !benchdb::Exec(Scratch.Conn, "VACUUM ANALYZE t"))
        return 1;
    std::printf("setup: %d rows x 10 columns in %.1f s, database %s\n", Rows, Since(Setup),
                Scratch.Name.c_str());
    const QString Db = QString::fromStdString(Scratch.Name);

    TFDConnection Conn;
    if (!benchframe::OpenConnection(Conn, Db)) return 1;
    const QString Temp = benchframe::SetFrameOptions("kx_exportbench_");
    GlobalOption.CSVHeader = true;
    GlobalOption.CSVQuotation = 2;
    GlobalOption.CSVLineBreak = 1;
    GlobalOption.CSVRefresh = false;
    GlobalOption.Encoding = 2;
    GlobalOption.ExcelDialog = false;
    GlobalOption.ExcelHeader = true;
    GlobalOption.ExcelMode = 0;
    GlobalOption.ExcelTop = 0;
    GlobalOption.ExcelLeft = 0;
    GlobalOption.ExcelSheet.clear();
    GlobalOption.ExcelForm.clear();
    GlobalOption.ExcelRefresh = false;
    SetMsgAnswerHook([](const TkxMsgRequest&) { return TkxMsgAnswer(); });
    const QString FrameFile = Temp + QStringLiteral("frame.csv");
    const QString PsqlFile = Temp + QStringLiteral("psql.csv");
    const QString BookFile = Temp + QStringLiteral("frame.xlsx");

    TPeakMemory Peak;
    bool Failed = false;
    {
        benchframe::TBenchWindow Window(Conn);
        auto* Frame = new TfraData(&Window, &Window);
        auto* Layout = new QVBoxLayout(&Window);
        Layout->setContentsMargins(0, 0, 0, 0);
        Layout->addWidget(Frame);
        Window.resize(1280, 800);
        Window.show();
        for (int I = 0; I < 20; ++I) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        Frame->btnUpdate->setChecked(false);

        TRun Warm;
        if (!MeasureCSV(*Frame, Peak, 1000, FrameFile, Warm)) {
            std::fprintf(stderr, "the warm-up wrote %d lines\n", Warm.Lines);
            return 1;
        }

        // Ours: (a) at 100,000 rows (its memory only), then at 1,000,000; peer: (c), then the
        // raw read and (b), whose figures are taken against the same (c).
        std::vector<double> RiseB, RiseSmall, RiseLarge;
        benchdb::TPairFigure Book, Raw;
        int Pair = 0;
        double LastCsv = 0;
        const benchdb::TPairFigure Csv = benchdb::RunPairs(
            Runs,
            [&] {
                TRun Small, Large;
                if (!MeasureCSV(*Frame, Peak, SmallRows, FrameFile, Small) ||
                    !MeasureCSV(*Frame, Peak, Rows, FrameFile, Large))
                    return -1.0;
                std::printf(
                    "  round %d: (a) %.3f s, %.1f MiB file, peak +%.1f MiB (100,000 rows: %.3f s, +%.1f MiB)",
                    Pair, Large.Seconds, double(Large.Bytes) / MiB, double(Large.Rise) / MiB, Small.Seconds,
                    double(Small.Rise) / MiB);
                if (Pair > 0) {
                    RiseSmall.push_back(double(Small.Rise));
                    RiseLarge.push_back(double(Large.Rise));
                }
                LastCsv = Large.Seconds;
                return Large.Seconds;
            },
            [&] {
                const double P = benchdb::PsqlSeconds(
                    {QStringLiteral("-d"), Db, QStringLiteral("-c"),
                     QStringLiteral("\\copy (%1) to '%2' csv header").arg(Statement(Rows), PsqlFile)});
                long long Read = 0;
                const double L =
                    benchdb::SingleRowSeconds(Scratch.Conn, Statement(Rows).toStdString(), &Read);
                TRun B;
                if (P <= 0 || L <= 0 || Read != Rows || !MeasureExcel(*Frame, Peak, Rows, BookFile, B))
                    return -1.0;
                std::printf(
                    "; (c) %.3f s, %.1f MiB file; libpq %.3f s; (b) %.3f s, %.1f MiB file, peak +%.1f MiB\n",
                    P, double(QFileInfo(PsqlFile).size()) / MiB, L, B.Seconds, double(B.Bytes) / MiB,
                    double(B.Rise) / MiB);
                if (Pair++ > 0) {
                    Book.Add(B.Seconds, P);
                    Raw.Add(LastCsv, L);
                    RiseB.push_back(double(B.Rise));
                }
                return P;
            });
        Failed = Csv.Failed;
        if (!Failed) {
            std::printf("\n");
            const QJsonObject Read = LastRow(BookFile);
            const QJsonArray Last = Read[QStringLiteral("last_row")].toArray();
            const bool LastOk = Read[QStringLiteral("max_row")].toInt() == Rows + 1 && !Last.isEmpty() &&
                                Last.at(0).toDouble() == Rows;
            std::printf(
                "openpyxl reads (b): %d rows, last row starts %s\n", Read[QStringLiteral("max_row")].toInt(),
                Last.isEmpty() ? "(nothing)"
                               : QJsonDocument(Last).toJson(QJsonDocument::Compact).left(80).constData());
            const double MSmall = benchdb::Median(RiseSmall), MLarge = benchdb::Median(RiseLarge);
            Check("peak memory over (b), 1,000,000 rows", *std::max_element(RiseB.begin(), RiseB.end()) / MiB,
                  256, "MiB", "256 MiB");
            if (!LastOk) {
                ++g_missed;
                std::printf("openpyxl did not read (b)'s last row                       over target\n");
            }
            Check("peak memory over (a), 1,000,000 less 100,000 rows", std::abs(MLarge - MSmall) / MiB, 16,
                  "MiB", "16 MiB");
            benchdb::PrintFigure("(a) CSV / raw libpq single-row read, 1,000,000 rows (physical limit)", Raw,
                                 0);
            if (!benchdb::PrintFigure("(a)/(c) CSV / psql \\copy, 1,000,000 rows", Csv, 2.5)) ++g_missed;
            if (!benchdb::PrintFigure("(b)/(c) workbook / psql \\copy, 1,000,000 rows", Book, 10)) ++g_missed;
        }
    }
    SetMsgAnswerHook({});
    QDir(Temp).removeRecursively();
    if (Failed) {
        std::fprintf(stderr, "a run failed\n");
        return 1;
    }
    return g_missed ? 2 : 0;
}
