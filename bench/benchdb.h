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
    // One pair measured elsewhere (memory, or a second figure from the same runs).
    void Add(double A, double B) {
        Ours.push_back(A);
        Peer.push_back(B);
        Ratios.push_back(B > 0 ? A / B : 0);
    }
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
        F.Add(A, B);
    }
    return F;
}

// The last lines of a benchmark: the medians of both sides, then one line per figure with its
// ratio (min, max), its target and "over target" where it is. True when within the target.
// A target of 0 prints the figure for reference only (the physical limit, say).
inline bool PrintFigure(const char* Name, const TPairFigure& F, double Target, const char* Unit = "s") {
    if (F.Failed || F.Ratios.empty()) {
        std::printf("%s: failed\n", Name);
        return false;
    }
    const bool Within = Target <= 0 || F.Ratio() <= Target;
    std::printf("%s: ours median %.3f %s, peer median %.3f %s, ratio %.2f (min %.2f, max %.2f, %d pairs), ",
                Name, Median(F.Ours), Unit, Median(F.Peer), Unit, F.Ratio(), F.Min(), F.Max(),
                int(F.Ratios.size()));
    if (Target > 0)
        std::printf("target <= %.2f%s\n", Target, Within ? "" : ", over target");
    else
        std::printf("no target\n");
    return Within;
}

// A figure against a fixed limit rather than a peer, printed the same way.
inline bool PrintLimit(const char* Name, double Value, double Limit, const char* Unit) {
    const bool Within = Value <= Limit;
    std::printf("%s: %.3f %s, target <= %.3f %s%s\n", Name, Value, Unit, Limit, Unit,
                Within ? "" : ", over target");
    return Within;
}

// Seconds that Work takes.
template <class TWork>
double Seconds(TWork&& Work) {
    QElapsedTimer T;
    T.start();
    Work();
    return double(T.nsecsElapsed()) / 1e9;
}

// The physical limit of reading rows: raw libpq sends Sql and reads it in single-row mode, the
// length of every value taken. Seconds, negative on failure; Rows gets the count.
inline double SingleRowSeconds(PGconn* Conn, const std::string& Sql, long long* Rows = nullptr) {
    QElapsedTimer T;
    T.start();
    if (!PQsendQuery(Conn, Sql.c_str()) || !PQsetSingleRowMode(Conn)) {
        std::fprintf(stderr, "single-row read failed: %s", PQerrorMessage(Conn));
        while (PGresult* R = PQgetResult(Conn)) PQclear(R);
        return -1;
    }
    long long Count = 0, Bytes = 0;
    bool Ok = true;
    while (PGresult* R = PQgetResult(Conn)) {
        const ExecStatusType S = PQresultStatus(R);
        if (S == PGRES_SINGLE_TUPLE) {
            ++Count;
            for (int C = 0; C < PQnfields(R); ++C) Bytes += PQgetlength(R, 0, C);
        } else if (S != PGRES_TUPLES_OK && S != PGRES_COMMAND_OK) {
            std::fprintf(stderr, "single-row read failed: %s", PQresultErrorMessage(R));
            Ok = false;
        }
        PQclear(R);
    }
    if (Rows) *Rows = Count;
    return Ok ? double(T.nsecsElapsed()) / 1e9 : -1;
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
