// Scrolling a 1,000,000-row result end to end the way a data grid does: a link of 40 records,
// a page step at a time, every buffered record's fields read through the link's active record
// (one paint a step); then Last and First. Prints the rows held at most.
// Needs the sandbox server's PG* variables.

#include <cstdio>

#include <QString>

#include <benchmark/benchmark.h>

#include "platform/db/dataset.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {

const char* const ScrollSQL = "SELECT g, 'text value ' || g, g * 2 FROM generate_series(1, 1000000) g";
constexpr int Window = 40;

class TPaintLink : public TDataLink {
public:
    // Reads every field of every buffered record, as a paint of the grid would.
    qint64 Paint(TFDQuery& q) {
        qint64 chars = 0;
        const int current = ActiveRecord();
        for (int r = 0; r < RecordCount(); ++r) {
            SetActiveRecord(r);
            for (int c = 0; c < q.FieldCount(); ++c) chars += q.Fields(c).DisplayText().size();
        }
        SetActiveRecord(current);
        return chars;
    }
};

std::unique_ptr<TFDConnection> Connect() {
    auto conn = std::make_unique<TFDConnection>();
    conn->Params().SetValue(QStringLiteral("OSAuthent"), QStringLiteral("Yes"));  // PG* from the environment
    conn->Open();
    return conn;
}

void BM_ScrollEndToEnd(benchmark::State& state) {
    auto conn = Connect();
    int maxHeld = 0;
    for (auto _ : state) {
        TFDQuery q(conn.get());
        q.SetParamCreate(false);
        q.Open(QString::fromLatin1(ScrollSQL));
        TDataSource source;
        source.SetDataSet(&q);
        TPaintLink link;
        link.SetDataSource(&source);
        link.SetBufferCount(Window);
        qint64 chars = link.Paint(q);
        while (!q.Eof()) {
            q.MoveBy(Window);
            chars += link.Paint(q);
            maxHeld = std::max(maxHeld, q.RowsHeld());
        }
        q.First();
        chars += link.Paint(q);
        q.Last();
        chars += link.Paint(q);
        benchmark::DoNotOptimize(chars);
    }
    state.counters["max rows held"] = maxHeld;
}
BENCHMARK(BM_ScrollEndToEnd)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_JumpsAcrossTheResult(benchmark::State& state) {
    auto conn = Connect();
    TFDQuery q(conn.get());
    q.SetParamCreate(false);
    q.Open(QString::fromLatin1(ScrollSQL));
    TDataSource source;
    source.SetDataSet(&q);
    TPaintLink link;
    link.SetDataSource(&source);
    link.SetBufferCount(Window);
    int target = 1;
    for (auto _ : state) {
        target = (target * 7919 + 104729) % 1000000 + 1;  // far apart, back and forth
        q.SetRecNo(target);
        benchmark::DoNotOptimize(link.Paint(q));
    }
    state.counters["max rows held"] = q.RowsHeld();
}
BENCHMARK(BM_JumpsAcrossTheResult)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
