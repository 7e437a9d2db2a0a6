// The self-sorting report list with 100,000 items (a text caption, a right-aligned number with
// thousands separators, two more sub items): filling it, then sorting by each of the two columns
// and reversing. Baselines in the same run: filling a bare QTreeWidget with the same items, and
// std::stable_sort of a plain vector of the same texts (case-sensitive collator) or parsed
// numbers with the same comparison. Prints each ratio against its target.

#include <QApplication>
#include <QCollator>
#include <QLocale>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "controls/kxcomctrls.h"

namespace {

constexpr int Items = 100000;

struct TRow {
    QString Caption;
    QString Number;
    QString Sub2;
    QString Sub3;
};

const std::vector<TRow>& Rows() {
    static const std::vector<TRow> R = [] {
        std::vector<TRow> V;
        V.reserve(Items);
        std::mt19937 Gen(42);
        std::uniform_int_distribution<int> Num(0, 99999999);
        const QLocale En(QLocale::English);
        for (int I = 0; I < Items; ++I) {
            TRow Row;
            Row.Caption = QStringLiteral("object_%1_%2").arg(Gen() % 100000, 5, 10, QChar(u'0')).arg(I);
            Row.Number = En.toString(Num(Gen));
            Row.Sub2 = QStringLiteral("public");
            Row.Sub3 = QStringLiteral("comment %1").arg(I % 977);
            V.push_back(std::move(Row));
        }
        return V;
    }();
    return R;
}

std::map<std::string, double> g_seconds;  // mean seconds per iteration, by benchmark name

void Record(const char* Key, benchmark::State& State, double Seconds) {
    g_seconds[Key] += Seconds / double(State.max_iterations);
}

using Clock = std::chrono::steady_clock;

void Fill(TkxListView& View) {
    View.BeginUpdate();
    View.ClearItems();
    for (const TRow& R : Rows()) {
        TListItem* It = View.AddItem(R.Caption);
        It->SetSubItems({R.Number, R.Sub2, R.Sub3});
    }
    View.EndUpdate();
}

void Columns(TkxListView& View) {
    View.AddColumn({QStringLiteral("名前"), 200, TAlignment::taLeftJustify});
    View.AddColumn({QStringLiteral("行数"), 100, TAlignment::taRightJustify});
    View.AddColumn({QStringLiteral("スキーマ"), 100, TAlignment::taLeftJustify});
    View.AddColumn({QStringLiteral("コメント"), 100, TAlignment::taLeftJustify});
}

void BM_ListViewFill(benchmark::State& State) {
    TkxListView View;
    Columns(View);
    View.SetSortKey(0);
    for (auto _ : State) {
        auto T0 = Clock::now();
        Fill(View);
        Record("fill", State, std::chrono::duration<double>(Clock::now() - T0).count());
    }
}

void BM_TreeWidgetFill(benchmark::State& State) {
    QTreeWidget View;
    View.setColumnCount(4);
    View.setRootIsDecorated(false);
    for (auto _ : State) {
        auto T0 = Clock::now();
        View.setUpdatesEnabled(false);
        View.clear();
        QList<QTreeWidgetItem*> L;
        L.reserve(Items);
        for (const TRow& R : Rows()) {
            auto* It = new QTreeWidgetItem(QStringList{R.Caption, R.Number, R.Sub2, R.Sub3});
            It->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            View.addTopLevelItem(It);
        }
        View.setUpdatesEnabled(true);
        Record("fill0", State, std::chrono::duration<double>(Clock::now() - T0).count());
    }
}

// Sort by column Key (1 = caption, 2 = number), then the same header again (reverse).
void ListViewSort(benchmark::State& State, int Column) {
    TkxListView View;
    Columns(View);
    View.SetSortKey(0);
    Fill(View);
    for (auto _ : State) {
        View.SetSortKey(0);
        auto T0 = Clock::now();
        View.SetSortKey(Column + 1);
        View.CustomSort(nullptr, 0);
        View.SetSortKey(-(Column + 1));
        View.CustomSort(nullptr, 0);
        Record(Column == 0 ? "text" : "number", State,
               std::chrono::duration<double>(Clock::now() - T0).count());
        State.PauseTiming();
        View.SetSortKey(0);
        Fill(View);
        State.ResumeTiming();
    }
}

void BM_ListViewSortCaption(benchmark::State& State) {
    ListViewSort(State, 0);
}
void BM_ListViewSortNumber(benchmark::State& State) {
    ListViewSort(State, 1);
}

void BM_VectorSortText(benchmark::State& State) {
    QCollator Coll;
    Coll.setCaseSensitivity(Qt::CaseSensitive);
    for (auto _ : State) {
        std::vector<QString> V;
        V.reserve(Items);
        for (const TRow& R : Rows()) V.push_back(R.Caption);
        auto T0 = Clock::now();
        std::stable_sort(V.begin(), V.end(),
                         [&](const QString& A, const QString& B) { return Coll.compare(A, B) < 0; });
        std::stable_sort(V.begin(), V.end(),
                         [&](const QString& A, const QString& B) { return Coll.compare(B, A) < 0; });
        Record("text0", State, std::chrono::duration<double>(Clock::now() - T0).count());
        benchmark::DoNotOptimize(V.data());
    }
}

void BM_VectorSortNumber(benchmark::State& State) {
    for (auto _ : State) {
        std::vector<double> V;
        V.reserve(Items);
        for (const TRow& R : Rows()) V.push_back(KxListNumber(R.Number));
        auto T0 = Clock::now();
        std::stable_sort(V.begin(), V.end(),
                         [](double A, double B) { return KxListCompareNumbers(A, B) < 0; });
        std::stable_sort(V.begin(), V.end(),
                         [](double A, double B) { return KxListCompareNumbers(B, A) < 0; });
        Record("number0", State, std::chrono::duration<double>(Clock::now() - T0).count());
        benchmark::DoNotOptimize(V.data());
    }
}

BENCHMARK(BM_ListViewFill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreeWidgetFill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListViewSortCaption)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VectorSortText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListViewSortNumber)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VectorSortNumber)->Unit(benchmark::kMillisecond)->Iterations(3);

void Ratio(const char* What, const char* Own, const char* Base, double Target) {
    const double A = g_seconds[Own], B = g_seconds[Base];
    if (A <= 0 || B <= 0) return;
    std::printf("%-28s %8.1f ms vs %8.1f ms  ratio %.2f (target <= %.1f) %s\n", What, A * 1e3, B * 1e3, A / B,
                Target, A / B <= Target ? "ok" : "OVER");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication App(argc, argv);
    Rows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Ratio("fill", "fill", "fill0", 1.2);
    Ratio("sort by caption, reverse", "text", "text0", 2.0);
    Ratio("sort by number, reverse", "number", "number0", 2.0);
    return 0;
}
