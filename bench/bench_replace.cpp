// Replace all of 10,000 matches in a 2 MB text in the SQL editor (one undo step, one repaint),
// beside QString::replace on the same text. Prints both times; the editor's target is 1 s.

#include <QApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "controls/kxmemo.h"

namespace {

constexpr int Matches = 10000;

// Rows of SQL about 200 bytes each, one "needle_col" in each; 2 MB in all.
const QString& Text() {
    static const QString T = [] {
        QString S;
        const QString Filler = QStringLiteral(
            "SELECT a.id, a.name, a.created_at, b.total FROM sales.orders a JOIN sales.totals b ON b.id = "
            "a.id "
            "WHERE a.state = 'open' AND b.total > 100 ORDER BY a.created_at DESC;\r\n");
        for (int I = 0; I < Matches; ++I) {
            S += QStringLiteral("-- %1 needle_col\r\n").arg(I, 6, 10, QChar(u'0'));
            S += Filler;
            if (I % 2 == 0) S += Filler;
        }
        return S;
    }();
    return T;
}

double g_editor = 0, g_qstring = 0;
using Clock = std::chrono::steady_clock;

void BM_EditorReplaceAll(benchmark::State& State) {
    TkxMemo Memo(nullptr, nullptr);
    for (auto _ : State) {
        State.PauseTiming();
        Memo.setText(Text());
        Memo.SearchState.SearchValue = QStringLiteral("needle_col");
        Memo.SearchState.ReplaceValue = QStringLiteral("replaced_column");
        Memo.SearchState.SearchOptions = sfrDown | sfrMatchCase;
        State.ResumeTiming();
        const auto T0 = Clock::now();
        const int N = ReplaceAll(&Memo, Memo.SearchState);
        g_editor += std::chrono::duration<double>(Clock::now() - T0).count() / double(State.max_iterations);
        if (N != Matches) State.SkipWithError("wrong number of replacements");
    }
}

void BM_QStringReplace(benchmark::State& State) {
    for (auto _ : State) {
        QString S = Text();
        const auto T0 = Clock::now();
        S.replace(QStringLiteral("needle_col"), QStringLiteral("replaced_column"));
        g_qstring += std::chrono::duration<double>(Clock::now() - T0).count() / double(State.max_iterations);
        benchmark::DoNotOptimize(S.data());
    }
}

BENCHMARK(BM_EditorReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QStringReplace)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    std::printf("text: %lld UTF-16 units, %d matches\n", static_cast<long long>(Text().size()), Matches);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("replace all in the editor %8.1f ms (target <= 1000 ms) %s; QString::replace %8.1f ms\n",
                g_editor * 1e3, g_editor <= 1.0 ? "ok" : "OVER", g_qstring * 1e3);
    return 0;
}
