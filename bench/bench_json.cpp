// JSON layout of the text value dialog on a generated 10 MiB and 40 MiB text, against Qt's own
// parse and indented write of the same text. Targets: at most the Qt time at 10 MiB, and the
// 40 MiB time within 4.4 times the 10 MiB time. The ratios of the fastest repetitions are printed
// after the runs.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QMap>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "controls/fmemo.h"

namespace {

// One record: nested objects and arrays, strings with blanks, escaped quotes and backslashes.
QString Record(int n) {
    const QString i = QString::number(n);
    return u"{\"id\": "_qs + i + u", \"name\": \"item \\\""_qs + i +
           u"\\\" of the list\", \"path\": \"C:\\\\data\\\\x y\", \"tags\": [\"a b\", \"c\", \"名前 "_qs + i +
           u"\"], \"pos\": {\"x\": 1.5, \"y\": -2, \"z\": [1, 2, [3, 4, {\"deep\": true}]]},"
           u" \"none\": null, \"empty\": {}, \"list\": []}"_qs;
}

// A JSON array of records, about Mib mebi-characters long.
QString JsonText(int Mib) {
    const qsizetype Chars = qsizetype(Mib) << 20;
    QString S;
    S.reserve(Chars + 1024);
    S += u'[';
    for (int n = 0; S.size() < Chars; ++n) {
        if (n) S += u',';
        S += Record(n);
    }
    S += u']';
    return S;
}

const QString& TextOf(int Mib) {
    static QMap<int, QString> Texts;
    auto It = Texts.find(Mib);
    if (It == Texts.end()) It = Texts.insert(Mib, JsonText(Mib));
    return *It;
}

void BM_JsonShaping(benchmark::State& State) {
    const QString& Text = TextOf(int(State.range(0)));
    qsizetype OutSize = 0;
    for (auto _ : State) {
        const QString Out = JsonShaping(Text);
        OutSize = Out.size();
        benchmark::DoNotOptimize(Out);
    }
    State.counters["out/in"] = double(OutSize) / double(Text.size());
}

// The Qt baseline gets its UTF-8 bytes made before the clock runs.
void BM_QJsonIndented(benchmark::State& State) {
    const QByteArray Utf8 = TextOf(int(State.range(0))).toUtf8();
    for (auto _ : State) {
        QJsonParseError Error;
        const QJsonDocument Doc = QJsonDocument::fromJson(Utf8, &Error);
        if (Error.error != QJsonParseError::NoError) {
            State.SkipWithError("the generated text is not JSON");
            break;
        }
        benchmark::DoNotOptimize(Doc.toJson(QJsonDocument::Indented));
    }
}

// The ratios take the fastest of a few repetitions: on a shared machine the slow runs are noise.
double Fastest(const std::vector<double>& V) {
    return V.empty() ? 0.0 : *std::min_element(V.begin(), V.end());
}

BENCHMARK(BM_JsonShaping)
    ->Arg(10)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", Fastest)
    ->ReportAggregatesOnly();
BENCHMARK(BM_QJsonIndented)
    ->Arg(10)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", Fastest)
    ->ReportAggregatesOnly();

// Console output, and the fastest time of each benchmark kept for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& Runs) override {
        ConsoleReporter::ReportRuns(Runs);
        for (const Run& R : Runs)
            if (!R.error_occurred && R.run_type == Run::RT_Aggregate && R.aggregate_name == "min")
                Times[R.run_name.function_name][R.run_name.args] = R.GetAdjustedRealTime();
    }
    std::map<std::string, std::map<std::string, double>> Times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    const auto Time = [&](const char* Name, const char* Arg) {
        const auto F = Reporter.Times.find(Name);
        if (F == Reporter.Times.end()) return 0.0;
        const auto A = F->second.find(Arg);
        return A == F->second.end() ? 0.0 : A->second;
    };
    const double Own10 = Time("BM_JsonShaping", "10"), Own40 = Time("BM_JsonShaping", "40");
    const double Qt10 = Time("BM_QJsonIndented", "10"), Qt40 = Time("BM_QJsonIndented", "40");
    std::printf("\n%-16s %10s %10s %8s\n", "routine", "10 MiB ms", "40 MiB ms", "40/10");
    if (Own10 > 0) std::printf("%-16s %10.1f %10.1f %8.2f\n", "JsonShaping", Own10, Own40, Own40 / Own10);
    if (Qt10 > 0) std::printf("%-16s %10.1f %10.1f %8.2f\n", "QJsonDocument", Qt10, Qt40, Qt40 / Qt10);
    if (Own10 > 0 && Qt10 > 0)
        std::printf("JsonShaping / QJsonDocument: 10 MiB %.3f (target <= 1), 40 MiB %.3f\n", Own10 / Qt10,
                    Qt40 > 0 ? Own40 / Qt40 : 0.0);
    if (Own10 > 0 && Own40 > 0) std::printf("JsonShaping 40/10: %.2f (target <= 4.4)\n", Own40 / Own10);
    return 0;
}
