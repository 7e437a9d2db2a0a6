// Loading and saving the settings: a store with every option, a key-word list of 5,000 words
// and 1,000 workspace entries. The baseline is one write of the whole store file.
//
// After the benchmarks, printed last, two figures in interleaved pairs: LoadOptions from the
// file on disk on a new store (read and parse included) against reading and parsing that file
// alone, and the first run on an empty store (every key made, one file write) against one write
// of the file it leaves.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

#include "bench/benchdb.h"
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

// The two figures in interleaved pairs, each side timed alone (its folders made untimed).
bool RunFigures() {
    constexpr int Pairs = 9;
    const QString folder = TRegStore::DefaultFolder();
    const benchdb::TPairFigure cold = benchdb::RunPairs(
        Pairs, [&] { return benchdb::Seconds([&] { LoadCold(folder); }); },
        [&] { return benchdb::Seconds([&] { ParseOnly(folder); }); });

    QByteArray bytes;  // the file the first run left, written again by the peer
    const benchdb::TPairFigure first = benchdb::RunPairs(
        Pairs,
        [&] {
            QTemporaryDir fresh;
            const double s = benchdb::Seconds([&] { LoadCold(fresh.path()); });
            QFile made(QDir(fresh.path()).filePath(u"HKEY_CURRENT_USER.json"_qs));
            if (!made.open(QIODevice::ReadOnly)) return -1.0;
            bytes = made.readAll();
            return s;
        },
        [&] {
            QTemporaryDir other;
            bool ok = false;
            const double s = benchdb::Seconds([&] {
                QSaveFile out(QDir(other.path()).filePath(u"HKEY_CURRENT_USER.json"_qs));
                ok = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
            });
            return ok ? s : -1.0;
        });
    std::printf("\n");
    return benchdb::PrintFigure("LoadOptions cold from disk / read and parse of the file", cold, 2.0) &
           benchdb::PrintFigure("LoadOptions first run on an empty store / one write of its file", first,
                                15.0);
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
    const bool ok = RunFigures();

    delete g_window;
    FinalizeCoreServices();
    return ok ? 0 : 2;
}
