// The completion popup with the candidates of a large schema (30,000 object names, as a schema
// of 10,000 tables with their keys and indexes gives, plus the 403 key words), offscreen:
// opening it (candidates added, first 100 rows listed, shown), and one character typed into it
// (prefix, refill, the character in the editor; measured as a character and its Backspace).
// No server: the catalog's part is measured by bench_codeassist. Target: a typed character
// within 20 ms.

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "controls/kxcodeassist.h"
#include "controls/kxmemo.h"
#include "core/kxsub_keywords.h"

namespace {

struct TRow {
    QString Name, Type;
    int Image;
};

const std::vector<TRow>& Candidates() {
    static const std::vector<TRow> R = [] {
        std::vector<TRow> V;
        for (int I = 1; I <= 10000; ++I)
            V.push_back({QStringLiteral("t%1").arg(I), QStringLiteral("TABLE"), 45});
        for (int I = 1; I <= 10000; ++I)
            V.push_back({QStringLiteral("t%1_pkey").arg(I), QStringLiteral("INDEX"), 46});
        for (int I = 1; I <= 10000; ++I)
            V.push_back({QStringLiteral("t%1_pkey").arg(I), QStringLiteral("CONSTRAINT"), 66});
        QStringList Words;
        FillKeywords(Words);
        for (const QString& W : Words) V.push_back({W, QStringLiteral("KEYWORD"), 10});
        return V;
    }();
    return R;
}

struct TWindow {
    QWidget Owner;
    TkxMemo* Memo;
    TWindow() {
        Owner.resize(800, 600);
        Memo = new TkxMemo(&Owner, nullptr);
        Memo->setGeometry(0, 0, 780, 580);
        Owner.show();
    }
};

TkxCodeAssist* OpenPopup(TWindow& W) {
    auto* P = new TkxCodeAssist(W.Memo, &W.Owner, QPoint(10, 0), W.Memo->CASize);
    P->AddColumns(QStringLiteral("オブジェクト名"), QStringLiteral("タイプ"));
    for (const TRow& R : Candidates()) P->AddCandidate(R.Name, R.Type, R.Image, R.Image == 10);
    P->ShowItems();
    P->show();
    P->setFocus();
    QCoreApplication::processEvents();
    return P;
}

void Key(QWidget* W, int Key, const QString& Text) {
    QKeyEvent E(QEvent::KeyPress, Key, Qt::NoModifier, Text);
    QCoreApplication::sendEvent(W, &E);
}

double g_open = 0, g_type = 0;  // milliseconds

void BM_Open(benchmark::State& State) {
    TWindow W;
    for (auto _ : State) {
        TkxCodeAssist* P = OpenPopup(W);
        State.PauseTiming();
        P->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        State.ResumeTiming();
    }
}

void BM_TypeOneCharacter(benchmark::State& State) {
    TWindow W;
    TkxCodeAssist* P = OpenPopup(W);
    for (auto _ : State) {
        Key(P, Qt::Key_T, QStringLiteral("t"));
        Key(P, Qt::Key_Backspace, QStringLiteral("\b"));
        QCoreApplication::processEvents();
    }
    P->Close();
}

}  // namespace

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TypeOneCharacter)->Unit(benchmark::kMillisecond)->MinTime(1.0);

namespace {

class TReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& R : Runs) {
            const double Ms = R.GetAdjustedRealTime() * (R.time_unit == benchmark::kMillisecond ? 1.0 : 1e-6);
            if (R.run_name.function_name == "BM_Open") g_open = Ms;
            if (R.run_name.function_name == "BM_TypeOneCharacter") g_type = Ms / 2;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication App(argc, argv);
    Candidates();
    benchmark::Initialize(&argc, argv);
    TReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    std::printf("popup open with %zu candidates: %.2f ms\n", Candidates().size(), g_open);
    std::printf("one character typed: %.2f ms (target <= 20 ms: %s)\n", g_type,
                g_type <= 20.0 ? "met" : "MISSED");
    return 0;
}
