// Named parameters up to the server's limit: statements of 16,384 and of 65,535 distinct :NAME
// markers (names of one length), through the translation to $n and through TFDQuery::SetSQL
// (translation and parameter list, set twice as a re-run does). The ratio compares the time per
// marker of the large statement with that of the small one, pair by pair (seven interleaved
// pairs), and prints its median with min and max: a name found in constant time keeps it near 1,
// a search through the names seen so far makes it 4.
// Targets: each ratio <= 2 (the cache misses of a larger hash stay below it); the 65,535-name
// translation <= 100 ms, its SetSQL x2 <= 300 ms.

#include <cstdio>
#include <functional>
#include <string>

#include <QString>

#include "bench/benchdb.h"
#include "platform/db/fdquery.h"
#include "platform/db/fdsqlparams.h"

namespace {

constexpr int Small = 16384;
constexpr int Large = 65535;
constexpr int Pairs = 7;

// "SELECT :p00000, :p00001, …, 1"
QString Statement(int markers) {
    QString sql = QStringLiteral("SELECT ");
    for (int i = 0; i < markers; ++i) sql += QStringLiteral(":p%1, ").arg(i, 5, 10, QLatin1Char('0'));
    return sql + u'1';
}

struct TFigure {
    const char* name;
    std::function<void(const QString&)> work;
    double maxMs;  // of the large statement
};

}  // namespace

int main() {
    const QString small = Statement(Small), large = Statement(Large);
    const TFigure figures[] = {
        {"TranslateNamedParams",
         [](const QString& sql) {
             if (TranslateNamedParams(sql).Names.isEmpty()) std::puts("no names");
         },
         100},
        {"TFDQuery::SetSQL x2",
         [](const QString& sql) {
             TFDQuery q;
             q.SetSQL(sql);
             q.SetSQL(sql);
         },
         300},
    };
    // Each side's nanoseconds per marker, so that the pair's ratio is the per-marker ratio.
    benchdb::TPairFigure results[2];
    for (int i = 0; i < 2; ++i) {
        const TFigure& f = figures[i];
        results[i] = benchdb::RunPairs(
            Pairs, [&] { return benchdb::Seconds([&] { f.work(large); }) * 1e9 / Large; },
            [&] { return benchdb::Seconds([&] { f.work(small); }) * 1e9 / Small; });
    }
    std::printf("\n");
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        const TFigure& f = figures[i];
        const benchdb::TPairFigure& r = results[i];
        ok &= benchdb::PrintLimit((std::string(f.name) + ", 65,535 names").c_str(),
                                  benchdb::Median(r.Ours) * Large / 1e6, f.maxMs, "ms");
        const double smallMs = benchdb::Median(r.Peer) * Small / 1e6;
        std::printf("%s, 16,384 names: %.1f ms\n", f.name, smallMs);
    }
    for (int i = 0; i < 2; ++i)
        ok &= benchdb::PrintFigure(
            (std::string(figures[i].name) + " per marker, 65,535 / 16,384 names").c_str(), results[i], 2,
            "ns/marker");
    return ok ? 0 : 2;
}
