// Named parameters up to the server's limit: statements of 16,384 and of 65,535 distinct :NAME
// markers (names of one length), through the translation to $n and through TFDQuery::SetSQL
// (translation and parameter list, set twice as a re-run does). The ratio compares the time per
// marker of the large statement with that of the small one, pair by pair (seven interleaved
// pairs), and prints its median with min and max: a name found in constant time keeps it near 1,
// a search through the names seen so far makes it 4.
// Targets: each ratio <= 2 (the cache misses of a larger hash stay below it); the 65,535-name
// translation <= 100 ms, its SetSQL x2 <= 300 ms.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <QString>

#include "bench/benchdb.h"
#include "platform/db/fdquery.h"
#include "platform/db/fdsqlparams.h"

namespace {

constexpr int Small = 16384;
constexpr int Large = 65535;
constexpr int Pairs = 7;

using Clock = std::chrono::steady_clock;

// "SELECT :p00000, :p00001, …, 1"
QString Statement(int markers) {
    QString sql = QStringLiteral("SELECT ");
    for (int i = 0; i < markers; ++i) sql += QStringLiteral(":p%1, ").arg(i, 5, 10, QLatin1Char('0'));
    return sql + u'1';
}

double Ms(const std::function<void(const QString&)>& work, const QString& sql) {
    const Clock::time_point start = Clock::now();
    work(sql);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct TFigure {
    const char* name;
    std::function<void(const QString&)> work;
    double maxMs;  // of the large statement
    std::vector<double> large = {}, small = {}, ratios = {};
};

}  // namespace

int main() {
    const QString small = Statement(Small), large = Statement(Large);
    TFigure figures[] = {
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
    for (int pair = 0; pair < Pairs; ++pair) {
        for (TFigure& f : figures) {
            const double a = Ms(f.work, large);
            const double b = Ms(f.work, small);
            f.large.push_back(a);
            f.small.push_back(b);
            f.ratios.push_back(b > 0 ? (a / Large) / (b / Small) : 0);
        }
    }
    std::printf("\n%-22s %14s %14s\n", "distinct names", "65,535 ms", "16,384 ms");
    for (const TFigure& f : figures)
        std::printf("%-22s %14.1f %14.1f\n", f.name, benchdb::Median(f.large), benchdb::Median(f.small));
    std::printf("\n");
    for (const TFigure& f : figures) {
        const double ratio = benchdb::Median(f.ratios);
        const auto [lo, hi] = std::minmax_element(f.ratios.begin(), f.ratios.end());
        const bool ok = ratio <= 2 && benchdb::Median(f.large) <= f.maxMs;
        std::printf("%-22s per-marker ratio %.2f (min %.2f, max %.2f), target <= 2 and <= %.0f ms%s\n",
                    f.name, ratio, *lo, *hi, f.maxMs, ok ? "" : "  over target");
    }
    return 0;
}
