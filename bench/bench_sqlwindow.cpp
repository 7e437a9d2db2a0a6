// The SQL window running a 10 MB text, against psql -f running the same file in the same run.
// The text is in the editor (as after opening the file, marked changed, so the run stores it in
// the history); the timed step is the execute command, from the press until it returns.
//   (a) one INSERT of 10 MB (one VALUES row a line, literals with ";" and "--" inside)
//   (b) a block of 10 MB of INSERTs ended by ";", no ";" line between them
//   (c) one SELECT of 10 MB over the same rows as a VALUES list
//   (d) the INSERT of (a) on one line
// Pairs interleaved (ours, psql, ours, psql …) after one warm-up pair, the table emptied before
// each run (untimed). Both sides run the whole text; psql as a whole process, whose start and
// logon are a few milliseconds of seconds. For each shape, printed last: the time ratio ours /
// psql (target <= 2.0) and the peak resident memory that the run adds against psql's peak
// resident size (target <= 2.0), medians of the pairs with min and max. A timed program; needs
// the sandbox server's PG* variables.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/benchdb.h"
#include "bench/benchmem.h"
#include "controls/kxcontrols.h"
#include "controls/kxmemo.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "platform/ui/application.h"
#include "sqlexec/fsql.h"
#include "sqlexec/rmemo.h"
#include "sqlexec/sqlexec.h"

namespace {

constexpr int Pairs = 5;
constexpr qsizetype Size = 10 << 20;

// A VALUES row of about 80 characters.
QString Row(int N) {
    return QStringLiteral("(%1, 'row %1; -- not a comment, /* nor this */', %2)").arg(N).arg(N % 977);
}

// (a), (d): one statement of Size characters, a VALUES row a line or all on one line.
QString OneInsert(int& Rows, bool OneLine) {
    QString S = QStringLiteral("insert into t (id, v, n) values\r\n");
    S.reserve(Size + 256);
    const QString Between = OneLine ? QStringLiteral(", ") : QStringLiteral(",\r\n");
    for (Rows = 1; S.size() < Size; ++Rows) S += Row(Rows) + Between;
    S += Row(Rows) + QStringLiteral(";\r\n");
    return S;
}

// (c): one SELECT of Size characters over the same rows.
QString OneSelect() {
    QString S = QStringLiteral("select count(*), sum(n) from (values\r\n");
    S.reserve(Size + 256);
    int N = 1;
    for (; S.size() < Size; ++N) S += Row(N) + QStringLiteral(",\r\n");
    S += Row(N) + QStringLiteral(") v (id, v, n);\r\n");
    return S;
}

// (b): statements of about 5 KB each, ended by ";" on the line of their last row.
QString ManyInserts(int& Rows, int& Statements) {
    QString S;
    S.reserve(Size + 8192);
    Rows = 0;
    for (Statements = 0; S.size() < Size; ++Statements) {
        S += QStringLiteral("insert into t (id, v, n) values\r\n");
        for (int I = 0; I < 60; ++I)
            S += Row(++Rows) + (I < 59 ? QStringLiteral(",\r\n") : QStringLiteral(";\r\n"));
    }
    return S;
}

struct TShape {
    const char* Title;
    QString Text;
    QString File;
    int Rows = 0;
    benchdb::TPairFigure Time, Memory;
    bool Wrong = false;
};

// psql -f File on the database: seconds (negative when it fails) and its peak resident size,
// read from its VmHWM while it runs.
double Psql(const QString& Database, const QString& File, double& PeakMiB) {
    QProcess P;
    P.setStandardOutputFile(QProcess::nullDevice());
    P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer T;
    T.start();
    P.start(QStringLiteral("psql"),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
             QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), Database, QStringLiteral("-f"), File});
    if (!P.waitForStarted(-1)) return -1;
    const QString Status = QStringLiteral("/proc/%1/status").arg(P.processId());
    qint64 Peak = 0;
    while (!P.waitForFinished(2)) {
        QFile F(Status);
        if (!F.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& L : F.readAll().split('\n'))
            if (L.startsWith("VmHWM:"))
                Peak = std::max(Peak, L.mid(6).trimmed().split(' ').value(0).toLongLong());
    }
    const double Seconds = double(T.nsecsElapsed()) / 1e9;
    PeakMiB = double(Peak) / 1024.0;
    return P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0 ? Seconds : -1;
}

int g_missed = 0;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir Config, Data, Files;
    qputenv("KXP_CONFIG_DIR", Config.path().toUtf8());
    qputenv("XDG_DATA_HOME", Data.path().toUtf8());
    TkxApplication App(argc, argv);
    InitializeControls();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    std::string DbName;
    PGconn* Conn = nullptr;
    if (!benchdb::Create("kxbench_sqlwindow_", DbName, Conn)) return 1;
    struct TDrop {
        std::string& Name;
        PGconn*& Conn;
        ~TDrop() { benchdb::Drop(Name, Conn); }
    } Drop{DbName, Conn};
    if (!benchdb::Exec(Conn, "CREATE TABLE t (id int, v text, n int)")) return 1;

    TShape Shapes[4];
    int Statements = 0;
    Shapes[0].Title = "(a) one INSERT of 10 MB";
    Shapes[0].Text = OneInsert(Shapes[0].Rows, false);
    Shapes[1].Title = "(b) 10 MB of INSERTs in one block";
    Shapes[1].Text = ManyInserts(Shapes[1].Rows, Statements);
    Shapes[2].Title = "(c) one SELECT of 10 MB";
    Shapes[2].Text = OneSelect();
    Shapes[3].Title = "(d) one INSERT of 10 MB on one line";
    Shapes[3].Text = OneInsert(Shapes[3].Rows, true);
    for (int I = 0; I < 4; ++I) {
        TShape& S = Shapes[I];
        S.File = Files.filePath(QStringLiteral("shape%1.sql").arg(I));
        QFile F(S.File);
        if (!F.open(QIODevice::WriteOnly) || F.write(S.Text.toUtf8()) < 0) return 1;
        std::printf("%s: %.1f MB, %d rows%s\n", S.Title, double(F.size()) / 1e6, S.Rows,
                    I == 1 ? qPrintable(QStringLiteral(", %1 statements").arg(Statements)) : "");
    }

    InitializeCoreServices();
    GlobalOption.UpdateToCommit = true;
    GlobalOption.UsePartial = false;
    // Every dialog answered at once, its boxes checked ("no more result dialogs").
    SetMsgAnswerHook([](const TkxMsgRequest&) {
        TkxMsgAnswer A;
        A.States = {true};
        return A;
    });
    RegisterSqlExecWindows();
    auto Main = std::make_unique<TfrmMain>();
    Main->resize(1280, 800);
    Main->show();
    TfrmObject* Window = nullptr;
    try {
        Window =
            new TfrmObject(Main.get(), qEnvironmentVariable("PGHOST"),
                           qEnvironmentVariable("PGPORT", QStringLiteral("5432")),
                           QString::fromStdString(DbName), QStringLiteral("public"),
                           qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD"), 0x00F0CAA6);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "logon failed: %s\n", E.what());
        return 1;
    }
    TfrmSQL* W = TfrmSQL::Create(Window);
    if (!W) return 1;
    QApplication::processEvents();
    TkxMemo* Memo = W->fraMemo->txtSQL;
    benchmem::TPeakMemory Peak;
    auto Count = [&] {
        PGresult* R = PQexec(Conn, "SELECT count(*) FROM t");
        const int N = PQresultStatus(R) == PGRES_TUPLES_OK ? atoi(PQgetvalue(R, 0, 0)) : -1;
        PQclear(R);
        return N;
    };

    // An argument "a", "b", "c" or "d" runs that shape only.
    const QString Only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (TShape& S : Shapes) {
        if (!Only.isEmpty() && !QString::fromLatin1(S.Title).startsWith(u'(' + Only + u')')) continue;
        double OursMiB = 0, PsqlMiB = 0;
        int Pair = 0;
        S.Time = benchdb::RunPairs(
            Pairs,
            [&] {
                benchdb::Exec(Conn, "TRUNCATE t");
                Memo->Lines.SetText(S.Text);
                Memo->setModified(true);
                QApplication::processEvents();
                Peak.Reset(true);
                const double Seconds = benchdb::Seconds([&] { W->actExecExecute(); });
                OursMiB = double(Peak.Rise()) / (1024.0 * 1024.0);
                if (Count() != S.Rows) S.Wrong = true;
                return Seconds;
            },
            [&] {
                benchdb::Exec(Conn, "TRUNCATE t");
                const double Seconds = Psql(QString::fromStdString(DbName), S.File, PsqlMiB);
                if (Seconds < 0 || Count() != S.Rows) S.Wrong = true;
                std::printf("%s pair %d: ours %.0f MiB, psql %.3f s %.0f MiB\n", S.Title, Pair, OursMiB,
                            Seconds, PsqlMiB);
                if (Pair++ > 0) S.Memory.Add(OursMiB, PsqlMiB);
                return Seconds;
            });
    }

    std::printf("\n");
    for (TShape& S : Shapes) {
        if (S.Time.Ratios.empty() && !S.Time.Failed) continue;
        if (S.Wrong) {
            ++g_missed;
            std::printf("%s: the rows inserted differ from %d\n", S.Title, S.Rows);
        }
        if (!benchdb::PrintFigure((std::string(S.Title) + ", time").c_str(), S.Time, 2.0)) ++g_missed;
        if (!benchdb::PrintFigure((std::string(S.Title) + ", peak memory").c_str(), S.Memory, 2.0, "MiB"))
            ++g_missed;
    }

    SetMsgAnswerHook({});
    Window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Main.reset();
    FinalizeCoreServices();
    return g_missed ? 2 : 0;
}
