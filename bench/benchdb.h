#pragma once
// A throwaway database on the server of the PG* variables, for benchmarks that fill catalogs.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <libpq-fe.h>

namespace benchdb {

// The middle of the values (the upper one of an even count); 0 for none.
inline double Median(std::vector<double> V) {
    if (V.empty()) return 0;
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

// Interleaved pairs: Ours, Peer, Ours, Peer … (a first, untimed pair warms both up), each
// returning its seconds, negative on failure. The ratio Ours/Peer is taken pair by pair.
struct TPairFigure {
    std::vector<double> Ours, Peer, Ratios;
    bool Failed = false;
    double Ratio() const { return Median(Ratios); }
    double Min() const { return Ratios.empty() ? 0 : *std::min_element(Ratios.begin(), Ratios.end()); }
    double Max() const { return Ratios.empty() ? 0 : *std::max_element(Ratios.begin(), Ratios.end()); }
};
template <class TOurs, class TPeer>
TPairFigure RunPairs(int Pairs, TOurs&& OursRun, TPeer&& PeerRun) {
    TPairFigure F;
    for (int I = 0; I <= Pairs && !F.Failed; ++I) {
        const double A = OursRun();
        const double B = PeerRun();
        if (A < 0 || B <= 0) {
            F.Failed = true;
            break;
        }
        if (I == 0) continue;
        F.Ours.push_back(A);
        F.Peer.push_back(B);
        F.Ratios.push_back(A / B);
    }
    return F;
}

// The last lines of a benchmark: the medians of both sides, then one line per figure with its
// ratio (min, max), its target and "over target" where it is. True when within the target.
inline bool PrintFigure(const char* Name, const TPairFigure& F, double Target) {
    if (F.Failed || F.Ratios.empty()) {
        std::printf("%s: failed\n", Name);
        return false;
    }
    const bool Within = F.Ratio() <= Target;
    std::printf("%s: ours median %.3f s, peer median %.3f s, ratio %.2f (min %.2f, max %.2f, %d pairs), "
                "target <= %.2f%s\n",
                Name, Median(F.Ours), Median(F.Peer), F.Ratio(), F.Min(), F.Max(), int(F.Ratios.size()), Target,
                Within ? "" : ", over target");
    return Within;
}

// Seconds that `psql -X -A -t` with Args takes, its output to OutFile (the null device when
// empty); negative when it fails.
inline double PsqlSeconds(const QStringList& Args, const QString& OutFile = QString()) {
    QProcess P;
    P.setStandardOutputFile(OutFile.isEmpty() ? QProcess::nullDevice() : OutFile);
    P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer T;
    T.start();
    P.start(QStringLiteral("psql"),
            QStringList{QStringLiteral("-X"), QStringLiteral("-A"), QStringLiteral("-t")} + Args);
    if (!P.waitForFinished(-1) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0) {
        std::fprintf(stderr, "psql failed (%d)\n", P.exitCode());
        return -1;
    }
    return double(T.nsecsElapsed()) / 1e9;
}

// One statement; failures are printed and answered with false.
inline bool Exec(PGconn* Conn, const std::string& Sql) {
    PGresult* R = PQexec(Conn, Sql.c_str());
    const ExecStatusType Status = PQresultStatus(R);
    const bool Ok = Status == PGRES_COMMAND_OK || Status == PGRES_TUPLES_OK;
    if (!Ok) std::fprintf(stderr, "failed: %s\n%s\n", Sql.substr(0, 200).c_str(), PQresultErrorMessage(R));
    PQclear(R);
    return Ok;
}

// Creates <Prefix><pid>, sets Name to it and connects Conn to it; false when either fails.
inline bool Create(const std::string& Prefix, std::string& Name, PGconn*& Conn) {
    Name = Prefix + std::to_string(getpid());
    PGconn* Admin = PQconnectdb("");
    if (PQstatus(Admin) != CONNECTION_OK) {
        std::fprintf(stderr, "no server: %s", PQerrorMessage(Admin));
        PQfinish(Admin);
        return false;
    }
    const bool Ok = Exec(Admin, "CREATE DATABASE " + Name + " TEMPLATE template0");
    PQfinish(Admin);
    if (!Ok) return false;
    Conn = PQconnectdb(("dbname=" + Name).c_str());
    return PQstatus(Conn) == CONNECTION_OK;
}

// Closes Conn and drops the database Name, if there is one.
inline void Drop(const std::string& Name, PGconn*& Conn) {
    if (Conn) PQfinish(Conn);
    Conn = nullptr;
    if (Name.empty()) return;
    PGconn* Admin = PQconnectdb("");
    Exec(Admin, "DROP DATABASE IF EXISTS " + Name + " WITH (FORCE)");
    PQfinish(Admin);
}

// A database of one run's own: Open creates it and connects Conn; it is dropped, with its
// connection, when the object goes.
struct TScratchDb {
    std::string Name;
    PGconn* Conn = nullptr;
    bool Open(const std::string& Prefix) {
        if (Create(Prefix, Name, Conn)) return true;
        Drop(Name, Conn);
        Name.clear();
        return false;
    }
    ~TScratchDb() { Drop(Name, Conn); }
};

}  // namespace benchdb
