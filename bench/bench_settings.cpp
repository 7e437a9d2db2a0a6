// Loading and saving the settings: a store with every option, a key-word list of 5,000 words
// and 1,000 workspace entries. The baseline is one write of the whole store file.
//
// After the benchmarks, two figures in interleaved pairs: LoadOptions from the file on disk on
// a new store (read and parse included) against reading and parsing that file alone, and the
// first run on an empty store (every key made, one file write) against one write of the file
// it leaves.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_options.h"
#include "core/kxsub_workspace.h"
#include "main/fmain.h"
#include "platform/registry/registry.h"
#include "platform/registry/regstore.h"

namespace {

TfrmMain* g_window = nullptr;

void FillStore() {
    LoadOptions();
    GlobalReserveWords.clear();
    for (int i = 0; i < 5000; ++i) GlobalReserveWords << u"KEYWORD_%1"_qs.arg(i, 5, 10, QLatin1Char('0'));
    GlobalWorkSpaces.clear();
    for (int i = 0; i < 1000; ++i) {
        TkxWorkSpace w;
        w.ObjectType = i % 2 ? 45 : 52;
        w.Title = w.ObjectName = u"object_%1"_qs.arg(i);
        w.Schema = u"public"_qs;
        w.Connect = u"user @ db/localhost:5432"_qs;
        w.oid = 16384 + i;
        GlobalWorkSpaces << w;
    }
    SaveOptions();
    SaveWorkSpace();
}

void BM_StoreFileWrite(benchmark::State& state) {
    TkxRegistry reg;
    int n = 0;
    for (auto _ : state) {
        reg.OpenKey(u"\\Software\\Maravel\\KXP24\\BENCH"_qs, true);
        reg.WriteInteger(u"N"_qs, ++n);
        reg.CloseKey();  // one locked merge and one atomic write of the whole file
    }
}

void BM_LoadOptions(benchmark::State& state) {
    for (auto _ : state) LoadOptions();
}

void BM_SaveOptions(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        GlobalOption.DefTopRecord = 1000 + (++n % 2);  // something to write each time
        SaveOptions();
    }
}

void BM_SaveWorkSpace(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        GlobalWorkSpaces.first().Title = u"renamed %1"_qs.arg(++n);
        SaveWorkSpace();
    }
}

// Seconds of one call.
double Seconds(const std::function<void()>& Work) {
    QElapsedTimer t;
    t.start();
    Work();
    return double(t.nsecsElapsed()) / 1e9;
}

// LoadOptions as at start: a store not yet read, on the file of Folder.
void LoadCold(const QString& Folder) {
    TRegStore store(Folder);
    LoadOptions(&store);
}

// Reading and parsing the same file alone.
void ParseOnly(const QString& Folder) {
    TRegStore store(Folder);
    store.FindKey({u"Software"_qs});
}

void BM_LoadOptionsColdFromDisk(benchmark::State& state) {
    const QString folder = TRegStore::DefaultFolder();
    for (auto _ : state) LoadCold(folder);
}

void BM_LoadOptionsFirstRun(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir fresh;
        state.ResumeTiming();
        LoadCold(fresh.path());
    }
}

struct TFigure {
    const char* Name;
    double Target;
    std::vector<double> Ratios;
};

void PrintFigure(const TFigure& F) {
    std::vector<double> r = F.Ratios;
    std::sort(r.begin(), r.end());
    std::printf("%s: ratio median %.2f (min %.2f, max %.2f) over %zu pairs, target <= %.1f%s\n", F.Name,
                r[r.size() / 2], r.front(), r.back(), r.size(), F.Target,
                r[r.size() / 2] > F.Target ? "  over target" : "");
}

void RunPairs() {
    constexpr int Pairs = 9;
    const QString folder = TRegStore::DefaultFolder();
    TFigure cold{"LoadOptions cold from disk / read and parse of the file", 2.0, {}};
    TFigure first{"LoadOptions first run on an empty store / one write of its file", 15.0, {}};
    for (int i = 0; i < Pairs; ++i) {
        const double a = Seconds([&] { LoadCold(folder); });
        const double b = Seconds([&] { ParseOnly(folder); });
        cold.Ratios.push_back(a / b);

        QTemporaryDir fresh;
        const double c = Seconds([&] { LoadCold(fresh.path()); });
        QFile made(QDir(fresh.path()).filePath(u"HKEY_CURRENT_USER.json"_qs));
        if (!made.open(QIODevice::ReadOnly)) return;
        const QByteArray bytes = made.readAll();
        QTemporaryDir other;
        const double d = Seconds([&] {
            QSaveFile out(QDir(other.path()).filePath(u"HKEY_CURRENT_USER.json"_qs));
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            out.commit();
        });
        first.Ratios.push_back(c / d);
    }
    PrintFigure(cold);
    PrintFigure(first);
}

BENCHMARK(BM_StoreFileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOptions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOptionsColdFromDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOptionsFirstRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOptions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWorkSpace)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("KXP_CONFIG_DIR", config.path().toUtf8());
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QApplication app(argc, argv);
    InitializeCoreServices();
    g_window = new TfrmMain;  // gives the editor settings their home
    FillStore();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunPairs();

    delete g_window;
    FinalizeCoreServices();
    return 0;
}
