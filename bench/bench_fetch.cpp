// Reading a result to its end through TFDQuery: 1,000,000 rows of five mixed columns (an
// integer, a product, an md5 text, now() and a numeric quotient), every value's bytes read,
// with the connection outside a transaction and inside one. In the same run and interleaved
// (ours, libpq, psql; a first untimed round, then seven): raw libpq reading the same statement
// in single-row mode on an open connection (the physical limit), and psql -X -A -t reading it
// to /dev/null as a whole process. Ratios are taken round by round, their median counts:
//   ours / raw libpq single-row                       <= 1.3
//   ours / psql                                       printed beside
//   peak resident memory of our read, above the level before   <= 32 MiB
// Figures last. A timed program; needs the sandbox server's PG* variables.

#include <cstdio>
#include <string>

#include <QCoreApplication>
#include <QString>

#include "bench/benchdb.h"
#include "bench/benchmem.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {

const std::string ReadSQL =
    "select g, g*2, md5(g::text), now(), g::numeric/7 from generate_series(1,1000000) g";
constexpr int Rows = 1000000;
constexpr int Rounds = 7;
constexpr double MiB = 1024.0 * 1024.0;

// Opens the statement and reads every row to the end, each value's bytes taken; seconds,
// negative when a row is missing.
double ReadAll(TFDConnection& Conn, bool InTransaction, benchmem::TPeakMemory& Peak, qint64& Rise) {
    if (InTransaction) Conn.StartTransaction();
    Peak.Reset(true);
    qint64 Bytes = 0;
    int Read = 0;
    const double S = benchdb::Seconds([&] {
        TFDQuery Q(&Conn);
        Q.SetParamCreate(false);
        Q.Open(QString::fromStdString(ReadSQL));
        for (; !Q.Eof(); Q.Next()) {
            for (int C = 0; C < Q.FieldCount(); ++C) Bytes += Q.Fields(C).AsBytes().size();
            ++Read;
        }
    });
    Rise = Peak.Rise();
    if (InTransaction) Conn.Rollback();
    if (Read != Rows || Bytes == 0) {
        std::fprintf(stderr, "read %d rows\n", Read);
        return -1;
    }
    return S;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    TFDConnection Conn;
    Conn.Params().SetValue(QStringLiteral("OSAuthent"), QStringLiteral("Yes"));  // PG* from the environment
    try {
        Conn.Open();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "no server: %s\n", E.what());
        return 1;
    }
    PGconn* Raw = PQconnectdb("");
    if (PQstatus(Raw) != CONNECTION_OK) return 1;
    const QStringList PsqlArgs{QStringLiteral("-c"), QString::fromStdString(ReadSQL)};

    benchmem::TPeakMemory Peak;
    struct TMode {
        const char* Name;
        bool InTransaction;
        benchdb::TPairFigure Limit, Psql;
        std::vector<double> Rises;
    };
    TMode Modes[] = {{"outside a transaction", false, {}, {}, {}}, {"inside a transaction", true, {}, {}, {}}};
    for (TMode& M : Modes) {
        std::printf("== %s\n", M.Name);
        for (int Round = 0; Round <= Rounds; ++Round) {
            qint64 Rise = 0;
            const double Ours = ReadAll(Conn, M.InTransaction, Peak, Rise);
            const double Limit = benchdb::SingleRowSeconds(Raw, ReadSQL);
            const double Psql = benchdb::PsqlSeconds(PsqlArgs);
            if (Ours < 0 || Limit <= 0 || Psql <= 0) return 1;
            std::printf("  round %d: ours %.3f s (peak +%.1f MiB), libpq single-row %.3f s, psql %.3f s%s\n",
                        Round, Ours, double(Rise) / MiB, Limit, Psql, Round == 0 ? " (warm-up)" : "");
            if (Round == 0) continue;
            M.Limit.Add(Ours, Limit);
            M.Psql.Add(Ours, Psql);
            M.Rises.push_back(double(Rise) / MiB);
        }
    }
    PQfinish(Raw);

    std::printf("\n");
    bool Within = true;
    for (const TMode& M : Modes) {
        const std::string Name = std::string("every row read, ") + M.Name;
        Within &= benchdb::PrintFigure((Name + ": ours / libpq single-row").c_str(), M.Limit, 1.3);
        benchdb::PrintFigure((Name + ": ours / psql").c_str(), M.Psql, 0);
        Within &= benchdb::PrintLimit((Name + ": peak memory (median)").c_str(), benchdb::Median(M.Rises), 32,
                                      "MiB");
    }
    return Within ? 0 : 2;
}
