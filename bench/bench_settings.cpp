// Loading and saving the settings: a store with every option, a key-word list of 5,000 words
// and 1,000 workspace entries. The baseline is one write of the whole store file.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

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

BENCHMARK(BM_StoreFileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOptions)->Unit(benchmark::kMillisecond);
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

    delete g_window;
    FinalizeCoreServices();
    return 0;
}
