// Code assist against a large schema: 10,000 tables in schema big, each with a primary key and
// five columns (about 30,000 objects with the key indexes and constraints), in a database of
// its own that is dropped at the end. Each case is timed end to end, offscreen: from the
// editor's completion request (Ctrl+Space) through the window's answer (the catalog lookups)
// to the popup's first rows drawn. The peer runs the same statements with the same parameters
// as prepared raw libpq statements on a second connection, as kxp runs them prepared on its
// own; the two run interleaved, ten pairs after a warm-up pair, the ratio taken pair by pair.
// Targets: "big.t5000." <= 1.5 x the peer, its first request on a new connection (preparation
// included) <= 200 ms; Ctrl+Space on an empty word in schema big (30,000 candidates) <= 50 ms
// median and <= 100 ms in every run; one character typed into that popup <= 20 ms; "t50"
// typed (the statement narrowed by it) <= 1.5 x the peer running the same narrowed statement;
// alias resolution in a 5,000-statement text adds <= 100 ms over a one-statement text.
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

std::string g_database;
PGconn* g_raw = nullptr;
std::unique_ptr<TFDConnection> g_conn;
int g_version = 0;

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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

// One statement of the peer: a lookup with its parameters, prepared once on the raw connection.
struct TRawStatement {
    std::string name;
    std::vector<std::string> values;
};

TRawStatement Raw(const std::string& name, const QString& sql, std::vector<std::string> values) {
    static std::vector<std::string> prepared;
    if (std::find(prepared.begin(), prepared.end(), name) == prepared.end()) {
        const TFDParamSQL t = TranslateNamedParams(sql);
        PGresult* r = PQprepare(g_raw, name.c_str(), t.SQL.toStdString().c_str(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) std::fprintf(stderr, "raw: %s\n", PQresultErrorMessage(r));
        PQclear(r);
        prepared.push_back(name);
    }
    return {name, std::move(values)};
}

TRawStatement Raw(int lookup, std::vector<std::string> values) {
    return Raw("kxb_lookup_" + std::to_string(lookup), BuildObjectSQL(lookup, false, g_version),
               std::move(values));
}

// Seconds for the statements, every row read; negative when one fails.
double RunRaw(const std::vector<TRawStatement>& statements) {
    const auto start = Clock::now();
    for (const TRawStatement& s : statements) {
        std::vector<const char*> values;
        for (const std::string& v : s.values) values.push_back(v.c_str());
        PGresult* r =
            PQexecPrepared(g_raw, s.name.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok) std::fprintf(stderr, "raw: %s\n", PQresultErrorMessage(r));
        PQclear(r);
        if (!ok) return -1;
    }
    return Ms(start) / 1000.0;
}

// Seconds of run, after an untimed prepare.
double Timed(const std::function<void()>& prepare, const std::function<void()>& run) {
    prepare();
    const auto start = Clock::now();
    run();
    return Ms(start) / 1000.0;
}

// Timed runs of one side alone, after a warm-up run; milliseconds.
std::vector<double> Runs(int count, const std::function<void()>& prepare, const std::function<void()>& run) {
    std::vector<double> t;
    for (int i = 0; i <= count; ++i) {
        const double s = Timed(prepare, run);
        if (i > 0) t.push_back(s * 1000.0);
    }
    return t;
}

struct TAbsolute {
    const char* name;
    std::vector<double> ms;
    double maxMedian;
    double maxEach;  // 0: no limit for a single run
};

// One line: the median, every run, the targets and "over target" where it is.
bool PrintAbsolute(const TAbsolute& a) {
    const double median = benchdb::Median(a.ms);
    const double worst = a.ms.empty() ? 0 : *std::max_element(a.ms.begin(), a.ms.end());
    const bool within = !a.ms.empty() && median <= a.maxMedian && (a.maxEach <= 0 || worst <= a.maxEach);
    std::printf("%s: median %.2f ms (runs", a.name, median);
    for (const double v : a.ms) std::printf(" %.1f", v);
    std::printf("), target median <= %.0f ms", a.maxMedian);
    if (a.maxEach > 0) std::printf(" and every run <= %.0f ms", a.maxEach);
    std::printf("%s\n", within ? "" : ", over target");
    return within;
}

void SendKey(QWidget* target, int key, const QString& text) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &e);
}

constexpr int Pairs = 10;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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

    // big.t5000.: the lookups of its parts, its columns and key.
    const QString columnText = QStringLiteral("SELECT big.t5000.");
    const std::vector<TRawStatement> columnRaw = {
        Raw(caLookupTable, {"public", "big"}),  Raw(caLookupView, {"public", "big"}),
        Raw(caLookupSchema, {"big"}),           Raw(caLookupTable, {"big", "t5000"}),
        Raw(caLookupColumns, {"big", "t5000"}), Raw(caLookupPrimaryKey, {"big", "t5000"}),
    };
    int columnRows = 0;
    benchdb::TPairFigure columns;
    {
        TAssistWindow w(*g_conn);
        columns = benchdb::RunPairs(
            Pairs, [&] { return Timed([&] { w.Prepare(columnText); }, [&] { columnRows = w.Request(); }); },
            [&] { return RunRaw(columnRaw); });
    }

    // The first request on a new connection: no statement prepared yet.
    std::vector<double> first;
    for (int i = 0; i < 7; ++i) {
        auto conn = Connect();
        TAssistWindow w(*conn);
        first.push_back(Timed([&] { w.Prepare(columnText); }, [&] { w.Request(); }) * 1000.0);
    }

    // Ctrl+Space on an empty word in schema big.
    const std::vector<TRawStatement> objectRaw = {
        Raw("kxb_objects", CodeAssistObjectsSQL(false, g_version), {"big"})};
    int candidates = 0, popupRows = 0;
    benchdb::TPairFigure objects;
    std::vector<double> typed;
    {
        TAssistWindow w(*g_conn);
        w.Schema = QStringLiteral("big");
        objects = benchdb::RunPairs(
            Pairs,
            [&] {
                return Timed([&] { w.Prepare(QStringLiteral("SELECT ")); }, [&] { popupRows = w.Request(); });
            },
            [&] { return RunRaw(objectRaw); });
        TkxCodeAssist* popup = ActiveCodeAssist(w.Memo);
        candidates = popup ? popup->CandidateCount() : 0;
        // A character typed into that popup and taken back: the prefix, the refilled list drawn,
        // the character in the editor; half of the pair is one character.
        if (popup) {
            popup->setFocus();
            for (double ms : Runs(
                     25, [] {},
                     [&] {
                         SendKey(popup, Qt::Key_T, QStringLiteral("t"));
                         popup->repaint();
                         SendKey(popup, Qt::Key_Backspace, QStringLiteral("\b"));
                         popup->repaint();
                     }))
                typed.push_back(ms / 2);
        }
    }

    // Ctrl+Space after "t50": the statement narrowed by the typed word.
    const TCodeAssistNarrowing t50 = CodeAssistNarrowing(QStringLiteral("T50"));
    std::vector<std::string> t50Values = {"big"};
    for (const QString& b : t50.Bounds) t50Values.push_back(b.toStdString());
    if (t50.NonAscii) t50Values.push_back("\x7f");
    const std::vector<TRawStatement> narrowedRaw = {
        Raw("kxb_objects_t50",
            CodeAssistObjectsSQL(false, g_version, int(t50.Bounds.size() / 2), t50.NonAscii), t50Values)};
    int narrowedRows = 0;
    benchdb::TPairFigure narrowed;
    {
        TAssistWindow w(*g_conn);
        w.Schema = QStringLiteral("big");
        narrowed = benchdb::RunPairs(
            Pairs,
            [&] {
                return Timed([&] { w.Prepare(QStringLiteral("SELECT t50")); },
                             [&] { narrowedRows = w.Request(); });
            },
            [&] { return RunRaw(narrowedRaw); });
    }

    // e.na after 5,000 other statements, against the same in a one-statement text.
    const QString last = QStringLiteral("SELECT * FROM big.t1 e WHERE e.na");
    QString big;
    for (int i = 2; big.size() < 500 * 1024 || i <= 5000; ++i)
        big +=
            QStringLiteral("SELECT x.id, x.name, x.amount FROM big.t%1 x WHERE x.code = 'A%1' -- row %1;\r\n")
                .arg(i % Tables + 1);
    big += last;
    std::vector<double> aliasAdded;
    bool aliasPutIn = true;
    {
        TAssistWindow w(*g_conn);
        // The one match, name, is put in at once.
        auto putIn = [&] { return w.Memo->text(w.Memo->lines() - 1) == last + QStringLiteral("me"); };
        for (int i = 0; i <= Pairs; ++i) {
            const double small = Timed([&] { w.Prepare(last); }, [&] { w.Request(); });
            aliasPutIn = aliasPutIn && putIn();
            const double large = Timed([&] { w.Prepare(big); }, [&] { w.Request(); });
            aliasPutIn = aliasPutIn && putIn();
            if (i > 0) aliasAdded.push_back((large - small) * 1000.0);
        }
    }

    std::printf("\nrequest event to the popup's rows drawn; peer: prepared raw libpq, all rows read\n");
    std::printf("big.t5000.: %d rows; empty word in big: %d candidates, %d rows shown; t50: %d rows\n",
                columnRows, candidates, popupRows, narrowedRows);
    bool met = columnRows == 6 && candidates > 3 * Tables && aliasPutIn && narrowedRows == 100;
    if (!aliasPutIn) std::printf("e.na was not completed to e.name\n");
    met = benchdb::PrintFigure("big.t5000. against prepared raw libpq", columns, 1.5) && met;
    met = benchdb::PrintFigure("empty word in big against prepared raw libpq", objects, 1.5) && met;
    std::vector<double> objectMs;
    for (double s : objects.Ours) objectMs.push_back(s * 1000.0);
    met = PrintAbsolute({"empty word in big, 30,000 candidates", objectMs, 50, 100}) && met;
    met = PrintAbsolute({"big.t5000. first on a new connection", first, 200, 0}) && met;
    met = PrintAbsolute({"one character typed into that popup", typed, 20, 0}) && met;
    met = benchdb::PrintFigure("t50 typed, narrowed, against prepared raw libpq", narrowed, 1.5) && met;
    met = PrintAbsolute({"e.na in a 5,000-statement text, added", aliasAdded, 100, 0}) && met;
    std::printf("targets %s\n", met ? "met" : "NOT met");
    DropDatabase();
    return met ? 0 : 2;
}
