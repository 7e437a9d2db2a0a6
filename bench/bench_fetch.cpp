// Reading 1,000,000 rows of five mixed columns: through TFDQuery (paged cursor) and through one
// plain PQexec, every field read as a string. Prints both times, their ratio and the peak
// memory of each way, measured in a child process of its own.
// Needs the sandbox server's PG* variables.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include <QString>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {

const char* const FetchSQL =
    "SELECT g, 'text value ' || g, (g * 1.25)::numeric(14,2), timestamp '2024-01-01' + g * interval '1 "
    "second', "
    "g % 2 = 0 FROM generate_series(1, 1000000) g";
constexpr int Rows = 1000000;

std::map<std::string, double> g_seconds;  // mean seconds per iteration, by benchmark name

std::unique_ptr<TFDConnection> Connect() {
    auto conn = std::make_unique<TFDConnection>();
    conn->Params().SetValue(QStringLiteral("OSAuthent"), QStringLiteral("Yes"));  // PG* from the environment
    conn->Open();
    return conn;
}

qint64 FetchPaged(TFDConnection& conn, int pageSize) {
    TFDQuery q(&conn);
    q.SetParamCreate(false);
    q.SetFetchPageSize(pageSize);
    q.Open(QString::fromLatin1(FetchSQL));
    qint64 chars = 0;
    int rows = 0;
    for (; !q.Eof(); q.Next()) {
        for (int c = 0; c < 5; ++c) chars += q.Fields(c).AsString().size();
        ++rows;
    }
    if (rows != Rows) std::fprintf(stderr, "paged fetch read %d rows\n", rows);
    return chars;
}

qint64 FetchWhole(PGconn* conn) {
    PGresult* r = PQexec(conn, FetchSQL);
    qint64 chars = 0;
    const int n = PQntuples(r);
    for (int row = 0; row < n; ++row)
        for (int c = 0; c < 5; ++c)
            chars += QString::fromUtf8(PQgetvalue(r, row, c), PQgetlength(r, row, c)).size();
    if (n != Rows) std::fprintf(stderr, "PQexec read %d rows: %s\n", n, PQresultErrorMessage(r));
    PQclear(r);
    return chars;
}

void BM_TFDQueryPaged(benchmark::State& state) {
    auto conn = Connect();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(FetchPaged(*conn, int(state.range(0))));
    g_seconds["TFDQuery, page size " + std::to_string(state.range(0))] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
}
BENCHMARK(BM_TFDQueryPaged)
    ->Arg(500)
    ->Arg(TFDQuery::DefaultFetchPageSize)
    ->Arg(10000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_RawPQexec(benchmark::State& state) {
    PGconn* conn = PQconnectdb("");
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(FetchWhole(conn));
    g_seconds["PQexec"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / state.iterations();
    PQfinish(conn);
}
BENCHMARK(BM_RawPQexec)->Iterations(3)->Unit(benchmark::kMillisecond);

long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Runs work in a child process and returns the child's peak resident memory in KiB.
template <typename F>
long PeakOfChild(F work) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        work();
        const long peak = PeakKiB();
        if (write(pipeFds[1], &peak, sizeof peak) != sizeof peak) _exit(1);
        _exit(0);
    }
    close(pipeFds[1]);
    long peak = -1;
    if (read(pipeFds[0], &peak, sizeof peak) != sizeof peak) peak = -1;
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    return peak;
}

}  // namespace

int main(int argc, char** argv) {
    // Memory first, in children, before this process holds anything.
    const long basePeak = PeakOfChild([] { Connect(); });
    const long pagedPeak = PeakOfChild([] {
        auto conn = Connect();
        FetchPaged(*conn, TFDQuery::DefaultFetchPageSize);
    });
    const long wholePeak = PeakOfChild([] {
        PGconn* conn = PQconnectdb("");
        FetchWhole(conn);
        PQfinish(conn);
    });

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double raw = g_seconds["PQexec"];
    std::printf("\nraw PQexec: %.3f s per fetch\n", raw);
    for (const auto& [name, seconds] : g_seconds) {
        if (name == "PQexec") continue;
        std::printf("%s: %.3f s per fetch, ratio to PQexec %.2f\n", name.c_str(), seconds, seconds / raw);
    }
    std::printf("peak memory (VmHWM): connection only %.1f MiB, paged fetch %.1f MiB, PQexec %.1f MiB\n",
                basePeak / 1024.0, pagedPeak / 1024.0, wholePeak / 1024.0);
    return 0;
}
