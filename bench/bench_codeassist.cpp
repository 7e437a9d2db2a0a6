// Code assist against a large schema: 10,000 tables in schema big, each with a primary key and
// five columns (about 30,000 objects with the key indexes and constraints), in a database of
// its own that is dropped at the end. Each case is timed end to end, offscreen: from the
// editor's completion request (Ctrl+Space) through the window's answer (the catalog lookups)
// to the popup's first rows drawn, beside a baseline of raw PQexecParams calls of the same
// statements and parameters on a second connection. Medians of 25 runs after five warm-up
// runs (past the server's first executions of each statement).
// Targets: "big.t5000." median <= 1.3 x baseline and <= 50 ms, its first request on a new
// connection (preparation included) <= 200 ms; Ctrl+Space on an empty word in schema big
// <= 1.5 x baseline and <= 500 ms; one character typed into that popup <= 20 ms; alias
// resolution in a 5,000-statement text adds <= 100 ms over a one-statement text.
// Needs the sandbox server's PG* variables (the role needs CREATEDB).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include "bench/benchdb.h"

#include "controls/kxcodeassist.h"
#include "controls/kxmemo.h"
#include "core/kxsub.h"
#include "core/kxsub_codeassist.h"
#include "core/kxsub_keywords.h"
#include "core/kxsub_options.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/db/fdsqlparams.h"
#include "platform/ui/messages.h"

namespace {

constexpr int Tables = 10000;
constexpr int WarmUp = 5;
constexpr int Runs = 25;

std::string g_database;
PGconn* g_raw = nullptr;
std::unique_ptr<TFDConnection> g_conn;
int g_version = 0;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using benchdb::Median;

bool CreateDatabase() {
    return benchdb::Create("kxb_codeassist_", g_database, g_raw);
}

void DropDatabase() {
    g_conn.reset();
    benchdb::Drop(g_database, g_raw);
}

bool BuildSchema() {
    if (!benchdb::Exec(g_raw, "CREATE SCHEMA big")) return false;
    // A few hundred tables per transaction keep its locks inside the server's lock table.
    constexpr int step = 250;
    for (int i = 1; i <= Tables; i += step) {
        const std::string batch =
            "DO $b$ BEGIN FOR i IN " + std::to_string(i) + " .. " +
            std::to_string(std::min(i + step - 1, Tables)) +
            " LOOP EXECUTE format('CREATE TABLE big.t%s (id int4 PRIMARY KEY, name varchar(40), "
            "amount numeric(10,2), code char(4), note text)', i); END LOOP; END $b$";
        if (!benchdb::Exec(g_raw, batch)) return false;
    }
    return benchdb::Exec(g_raw,
                         "ANALYZE pg_class, pg_namespace, pg_attribute, pg_constraint, pg_index, pg_type");
}

std::unique_ptr<TFDConnection> Connect() {
    auto conn = std::make_unique<TFDConnection>();
    auto& p = conn->Params();
    p.SetValue(QStringLiteral("Server"), qEnvironmentVariable("PGHOST"));
    p.SetValue(QStringLiteral("Port"), qEnvironmentVariable("PGPORT"));
    p.SetValue(QStringLiteral("Database"), QString::fromStdString(g_database));
    p.SetValue(QStringLiteral("User_Name"), qEnvironmentVariable("PGUSER"));
    p.SetValue(QStringLiteral("Password"), qEnvironmentVariable("PGPASSWORD"));
    conn->Open();
    return conn;
}

// An editor window that answers its editor's completion requests, as the SQL windows do.
class TAssistWindow : public QWidget {
public:
    explicit TAssistWindow(TFDConnection& conn) : Query(&conn) {
        resize(800, 600);
        Memo = new TkxMemo(this, this);
        Memo->setGeometry(0, 0, 780, 580);
        show();
    }
    ~TAssistWindow() override { Close(); }

    bool event(QEvent* e) override {
        if (auto* m = TkxMessageEvent::As(e, WM_CODEASSIST)) {
            auto* r = static_cast<TkxCodeAssistEvent*>(m);
            CodeAssist(r->Memo(), this, Query, Schema, g_version, false, false, r->Point());
            return true;
        }
        return QWidget::event(e);
    }

    // Untimed: no popup, the text in place, the caret at its end.
    void Prepare(const QString& text) {
        Close();
        if (Memo->text() != text) Memo->setText(text);
        const int last = Memo->lines() - 1;
        Memo->setCursorPosition(last, int(Memo->text(last).size()));
    }

    // Timed: Ctrl+Space, the answer, the popup's rows drawn. The rows listed, 0 when the one
    // match was put in at once.
    int Request() {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(Memo, &key);
        TkxCodeAssist* popup = ActiveCodeAssist(Memo);
        if (!popup) return 0;
        popup->repaint();
        return popup->ItemCount();
    }

    void Close() {
        CloseCodeAssist(Memo);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TFDQuery Query;
    QString Schema = QStringLiteral("public");
    TkxMemo* Memo;
};

// One statement of a baseline: a lookup with its parameters, as raw libpq runs it.
struct TRawStatement {
    std::string sql;
    std::vector<std::string> values;
};

TRawStatement Raw(int lookup, std::vector<std::string> values) {
    const TFDParamSQL t = TranslateNamedParams(BuildObjectSQL(lookup, false, g_version));
    return {t.SQL.toStdString(), std::move(values)};
}

void RunRaw(const std::vector<TRawStatement>& statements) {
    for (const TRawStatement& s : statements) {
        std::vector<const char*> values;
        for (const std::string& v : s.values) values.push_back(v.c_str());
        PGresult* r = PQexecParams(g_raw, s.sql.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                                   nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) std::fprintf(stderr, "raw: %s\n", PQresultErrorMessage(r));
        PQclear(r);
    }
}

struct TFigures {
    double median = 0;
    double baseline = 0;
};

// Warm-up runs, then the timed runs of run, each after an untimed prepare.
std::vector<double> Times(const std::function<void()>& prepare, const std::function<void()>& run) {
    for (int i = 0; i < WarmUp; ++i) {
        prepare();
        run();
    }
    std::vector<double> t;
    for (int i = 0; i < Runs; ++i) {
        prepare();
        const auto start = Clock::now();
        run();
        t.push_back(Ms(start));
    }
    return t;
}

std::vector<double> Times(const std::function<void()>& run) {
    return Times([] {}, run);
}

TFigures g_column, g_objects, g_aliasBig, g_aliasSmall;
double g_firstRequest = 0, g_typed = 0;
int g_objectRows = 0, g_columnRows = 0, g_popupRows = 0;
bool g_aliasPutIn = true;

// Google Benchmark drives each case once; the loops inside collect the medians.
void BM_ColumnsOfBigT5000(benchmark::State& state) {
    const QString text = QStringLiteral("SELECT big.t5000.");
    const std::vector<TRawStatement> raw = {
        Raw(caLookupTable, {"public", "big"}),  Raw(caLookupView, {"public", "big"}),
        Raw(caLookupSchema, {"big"}),           Raw(caLookupTable, {"big", "t5000"}),
        Raw(caLookupColumns, {"big", "t5000"}), Raw(caLookupPrimaryKey, {"big", "t5000"}),
    };
    TAssistWindow w(*g_conn);
    for (auto _ : state) {
        g_column.median = Median(Times([&] { w.Prepare(text); }, [&] { g_columnRows = w.Request(); }));
        g_column.baseline = Median(Times([&] { RunRaw(raw); }));
    }
    state.counters["median_ms"] = g_column.median;
    state.counters["baseline_ms"] = g_column.baseline;
}

void BM_FirstRequestOnNewConnection(benchmark::State& state) {
    const QString text = QStringLiteral("SELECT big.t5000.");
    for (auto _ : state) {
        std::vector<double> t;
        for (int i = 0; i < 7; ++i) {
            auto conn = Connect();
            TAssistWindow w(*conn);
            w.Prepare(text);
            const auto start = Clock::now();
            w.Request();
            t.push_back(Ms(start));
        }
        g_firstRequest = Median(t);
    }
    state.counters["median_ms"] = g_firstRequest;
}

void BM_EmptyWordInBig(benchmark::State& state) {
    const std::vector<TRawStatement> raw = {Raw(caLookupObjects, {"big"})};
    TAssistWindow w(*g_conn);
    w.Schema = QStringLiteral("big");
    for (auto _ : state) {
        g_objects.median =
            Median(Times([&] { w.Prepare(QStringLiteral("SELECT ")); }, [&] { g_popupRows = w.Request(); }));
        g_objectRows = ActiveCodeAssist(w.Memo) ? ActiveCodeAssist(w.Memo)->CandidateCount() : 0;
        g_objects.baseline = Median(Times([&] { RunRaw(raw); }));
    }
    state.counters["median_ms"] = g_objects.median;
    state.counters["baseline_ms"] = g_objects.baseline;
    state.counters["candidates"] = double(g_objectRows);
}

void SendKey(QWidget* target, int key, const QString& text) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &e);
}

// A character typed into the open popup of the empty-word case and taken back: the prefix,
// the refilled list drawn, the character in the editor; half of the pair is one character.
void BM_TypeIntoPopup(benchmark::State& state) {
    TAssistWindow w(*g_conn);
    w.Schema = QStringLiteral("big");
    w.Prepare(QStringLiteral("SELECT "));
    w.Request();
    TkxCodeAssist* popup = ActiveCodeAssist(w.Memo);
    if (!popup) {
        state.SkipWithError("no popup");
        return;
    }
    popup->setFocus();
    for (auto _ : state) {
        g_typed = Median(Times([&] {
                      SendKey(popup, Qt::Key_T, QStringLiteral("t"));
                      popup->repaint();
                      SendKey(popup, Qt::Key_Backspace, QStringLiteral("\b"));
                      popup->repaint();
                  })) /
                  2;
    }
    state.counters["per_character_ms"] = g_typed;
}

void BM_AliasInLongText(benchmark::State& state) {
    // The statement being completed comes last, after 5,000 others.
    const QString last = QStringLiteral("SELECT * FROM big.t1 e WHERE e.na");
    QString big;
    for (int i = 2; big.size() < 500 * 1024 || i <= 5000; ++i)
        big +=
            QStringLiteral("SELECT x.id, x.name, x.amount FROM big.t%1 x WHERE x.code = 'A%1' -- row %1;\r\n")
                .arg(i % Tables + 1);
    big += last;
    TAssistWindow w(*g_conn);
    // The one match, name, is put in at once.
    auto putIn = [&] { return w.Memo->text(w.Memo->lines() - 1) == last + QStringLiteral("me"); };
    for (auto _ : state) {
        g_aliasSmall.median = Median(Times([&] { w.Prepare(last); }, [&] { w.Request(); }));
        g_aliasPutIn = putIn();
        g_aliasBig.median = Median(Times([&] { w.Prepare(big); }, [&] { w.Request(); }));
        g_aliasPutIn = g_aliasPutIn && putIn();
    }
    state.counters["one_statement_ms"] = g_aliasSmall.median;
    state.counters["long_text_ms"] = g_aliasBig.median;
    state.counters["text_kb"] = double(big.size()) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const auto buildStart = Clock::now();
    if (!CreateDatabase() || !BuildSchema()) {
        DropDatabase();
        return 1;
    }
    std::printf("schema built in %.1f s\n", Ms(buildStart) / 1000.0);
    g_conn = Connect();
    const int num = PQserverVersion(g_raw);  // 150020 for 15.20
    g_version = num / 10000 * 10000 + num % 10000 * 100;
    GlobalOption.CodeAssist = true;
    FillKeywords(GlobalReserveWords);

    using TCase = void (*)(benchmark::State&);
    const std::pair<const char*, TCase> cases[] = {
        {"columns_big_t5000", BM_ColumnsOfBigT5000},
        {"first_request_new_connection", BM_FirstRequestOnNewConnection},
        {"empty_word_big", BM_EmptyWordInBig},
        {"type_into_popup", BM_TypeIntoPopup},
        {"alias_long_text", BM_AliasInLongText},
    };
    for (const auto& [name, fn] : cases)
        benchmark::RegisterBenchmark(name, fn)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bool met = true;
    auto line = [&](const char* name, double ms, double base, double maxRatio, double maxMs) {
        const double ratio = base > 0 ? ms / base : 0;
        const bool ok = (maxRatio <= 0 || ratio <= maxRatio) && ms <= maxMs;
        met = met && ok;
        if (base > 0)
            std::printf("%-44s %9.2f ms  baseline %9.2f ms  ratio %5.2f  %s\n", name, ms, base, ratio,
                        ok ? "ok" : "OVER TARGET");
        else
            std::printf("%-44s %9.2f ms  %s\n", name, ms, ok ? "ok" : "OVER TARGET");
    };
    std::printf("\nmedians of %d runs, request event to the popup's rows drawn\n", Runs);
    char columns[64];
    std::snprintf(columns, sizeof columns, "big.t5000. (6 statements, %d rows)", g_columnRows);
    line(columns, g_column.median, g_column.baseline, 1.3, 50);
    met = met && g_columnRows == 6;
    line("big.t5000. first on new connection", g_firstRequest, 0, 0, 200);
    char objects[80];
    std::snprintf(objects, sizeof objects, "empty word in big (%d candidates, %d rows)", g_objectRows,
                  g_popupRows);
    met = met && g_objectRows > 3 * Tables;
    line(objects, g_objects.median, g_objects.baseline, 1.5, 500);
    line("one character typed into that popup", g_typed, 0, 0, 20);
    std::printf("%-44s %9.2f ms  one statement %9.2f ms  added %7.2f ms  %s\n",
                "e.na in a 5,000-statement text", g_aliasBig.median, g_aliasSmall.median,
                g_aliasBig.median - g_aliasSmall.median,
                g_aliasBig.median - g_aliasSmall.median <= 100 && g_aliasPutIn ? "ok" : "OVER TARGET");
    met = met && g_aliasBig.median - g_aliasSmall.median <= 100 && g_aliasPutIn;
    if (!g_aliasPutIn) std::printf("e.na was not completed to e.name\n");
    std::printf("\ntargets %s\n", met ? "met" : "NOT met");
    DropDatabase();
    return met ? 0 : 2;
}
