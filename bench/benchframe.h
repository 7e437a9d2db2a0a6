#pragma once
// The data grid frame as the SQL window holds it, on a connection window's connection, for
// benchmarks that open results in it; and psql run as a whole process with its peak memory.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchpaint.h"
#include "controls/kxCommonData.h"
#include "core/kxmainintf.h"
#include "core/kxsub_options.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "sqlexec/rdata.h"

namespace benchframe {

// Opens Conn on the database Db with the PG* variables; false, saying why, when it cannot.
inline bool OpenConnection(TFDConnection& Conn, const QString& Db) {
    Conn.Params().SetValue(QStringLiteral("OSAuthent"), QStringLiteral("Yes"));
    Conn.Params().SetValue(QStringLiteral("Database"), Db);
    try {
        Conn.Open();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "no server: %s\n", E.what());
        return false;
    }
    return true;
}

// A work folder of the run's own (returned), and the options the frame reads at their defaults.
inline QString SetFrameOptions(const char* TempPrefix) {
    const QString Temp = QDir::tempPath() + QStringLiteral("/%1%2/").arg(QLatin1String(TempPrefix)).arg(getpid());
    QDir().mkpath(Temp);
    GlobalOption.TempDir = Temp;
    GlobalOption.UpdateMode = true;
    GlobalOption.UpdateToCommit = true;
    GlobalOption.DataShowMode = 0;
    GlobalOption.DataColWidthV = 30;
    GlobalOption.DataColWidthH = 20;
    GlobalOption.DataFontSize = 10;
    GlobalOption.DataFontName = QStringLiteral(u"ＭＳ ゴシック");
    GlobalOption.AddStripe = true;
    GlobalOption.DateFormat = QStringLiteral("yyyy/MM/dd");
    GlobalOption.TimeFormat = QStringLiteral("HH:mm:ss");
    GlobalOption.CharacterSet = QStringLiteral("UTF8");
    return Temp;
}

// The connection window the frame's query runs on, which also holds the frame as the SQL
// window would.
class TBenchWindow : public QWidget, public TfraDataOwner, public TfrmObjectIntf {
public:
    explicit TBenchWindow(TFDConnection& Conn) : FConn(Conn), FFormID(NewFormID()), FAssist(&Conn) {}

    // TfraDataOwner
    TKind DataOwnerKind() const override { return TKind::SQL; }
    TfrmObjectIntf* DataOwnerForm() const override { return const_cast<TBenchWindow*>(this); }

    // TfrmObjectIntf
    QWidget* Form() override { return this; }
    TFDConnection& dbsMain() override { return FConn; }
    qint32 MYSID() const override { return 1; }
    qint32 FormID() const override { return FFormID; }
    int DBVer() const override { return 999999; }
    bool g_bPostgresPlus() const override { return false; }
    bool DBAMODE() const override { return false; }
    TFDQuery& qryCodeAssist() override { return FAssist; }
    void ExecuteSQL(const QString& SQLText) override { FConn.ExecSQL(SQLText); }
    void GetSchemaInfo(QStringList& ListData, bool) override { ListData.clear(); }

private:
    TFDConnection& FConn;
    qint32 FFormID;
    TFDQuery FAssist;
};


inline double Since(const QElapsedTimer& T) {
    return double(T.nsecsElapsed()) / 1e9;
}

// One run of `psql -X -A -t` with Args, its output to the null device: seconds and the
// process's peak resident bytes (its own, from wait4); Seconds < 0 when it failed.
struct TProcessRun {
    double Seconds = -1;
    qint64 PeakBytes = 0;
};
inline TProcessRun PsqlRun(const std::vector<std::string>& Args) {
    std::vector<std::string> Argv = {"psql", "-X", "-A", "-t"};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    std::vector<char*> Ptrs;
    for (std::string& A : Argv) Ptrs.push_back(A.data());
    Ptrs.push_back(nullptr);
    TProcessRun Run;
    QElapsedTimer T;
    T.start();
    const pid_t Pid = fork();
    if (Pid == 0) {
        const int Null = open("/dev/null", O_WRONLY);
        dup2(Null, 1);
        execvp("psql", Ptrs.data());
        _exit(127);
    }
    if (Pid < 0) return Run;
    int Status = 0;
    rusage Usage{};
    if (wait4(Pid, &Status, 0, &Usage) != Pid || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return Run;
    Run.Seconds = Since(T);
    Run.PeakBytes = qint64(Usage.ru_maxrss) * 1024;
    return Run;
}

}  // namespace benchframe
