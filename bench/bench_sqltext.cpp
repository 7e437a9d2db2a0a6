// SQL text services on a generated script of 1 MiB and 4 MiB: script cleaning, the tolerant clause
// scanner and the formatter. Targets at 1 MiB: 50, 100 and 250 ms; the 4 MiB time is at most 4.5 times
// the 1 MiB time for each. The ratios are printed after the runs.

#include <benchmark/benchmark.h>

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdio>

#include "core/kxsub_format.h"
#include "core/kxsub_parse.h"
#include "core/kxsub_records.h"
#include "core/kxsub_script.h"

namespace {

// Statements of every clause kind, comments, literals and a procedural block. The clause scanner
// gets the script without its INSERTs: in tolerant mode all statements fill the same lists, so an
// INSERT after a SELECT never has as many values as the list has items, and it raises. Nor does the
// script hold UNION or FOR, or a comma in a condition, which the scanner refuses too.
QString Piece(int n, bool withInsert) {
    const QString i = QString::number(n);
    QString s =
        u"-- piece "_qs + i +
        u"\r\nSELECT e.emp_id, e.name AS \"Name\", d.dept_name, count(*) AS cnt\r\n"
        u"  FROM emp e LEFT OUTER JOIN dept d ON d.dept_id = e.dept_id /* join "_qs +
        i +
        u" */\r\n WHERE e.salary BETWEEN 100 AND 200 AND e.name LIKE 'A%, or B' OR e.flag IS NOT NULL\r\n"
        u" GROUP BY e.emp_id, e.name, d.dept_name HAVING count(*) > 1 ORDER BY e.name, d.dept_name DESC;\r\n"_qs;
    if (withInsert)
        s += u"INSERT INTO audit (id, note, at) VALUES ("_qs + i + u", E'it\\'s row "_qs + i +
             u"', now());\r\n"_qs;
    s += u"UPDATE emp SET salary = salary * 1.5e-1 + 10, note = 'x' WHERE emp_id = "_qs + i +
         u" AND dept_id BETWEEN 1 AND 3;\r\n"
         u"DELETE FROM audit WHERE at < now() - interval '1 day' AND note !~* 'keep';\r\n"
         u"DO $$ DECLARE n int; BEGIN IF n > 1 THEN n := n - 1; ELSE n := 0; END IF; END $$;\r\n"_qs;
    return s;
}

QString Script(qsizetype chars, bool withInsert) {
    QString s;
    s.reserve(chars + 2048);
    for (int n = 0; s.size() < chars; ++n) s += Piece(n, withInsert);
    return s;
}

const QString& ScriptOf(int mib, bool withInsert = true) {
    static QMap<int, QString> scripts;
    const int key = mib * 2 + (withInsert ? 1 : 0);
    auto it = scripts.find(key);
    if (it == scripts.end()) it = scripts.insert(key, Script(qsizetype(mib) << 20, withInsert));
    return *it;
}

void BM_PrepareScript(benchmark::State& state) {
    const QStringList lines = ScriptOf(int(state.range(0))).split(u"\r\n"_qs);
    for (auto _ : state) {
        QStringList work = lines;
        PrepareScript(work, false);
        benchmark::DoNotOptimize(work);
    }
}

void BM_ParseSQL(benchmark::State& state) {
    const QString& sql = ScriptOf(int(state.range(0)), false);
    for (auto _ : state) {
        TkxParseList select, tables, orderBy;
        QStringList where, groupBy, having;
        QString view;
        try {
            benchmark::DoNotOptimize(
                ParseSQL(sql, select, tables, orderBy, where, groupBy, having, QString(), view));
        } catch (const ESQLParseError&) {
            state.SkipWithError("ParseSQL refused the script");
            break;
        }
    }
}

void BM_FormatSQL(benchmark::State& state) {
    const QString& sql = ScriptOf(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(FormatSQL(sql));
}

BENCHMARK(BM_PrepareScript)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSQL)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatSQL)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Console output, and the time of each run kept for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                Times[run.run_name.function_name][run.run_name.args] = run.GetAdjustedRealTime();
    }
    std::map<std::string, std::map<std::string, double>> Times;
};

}  // namespace

int main(int argc, char** argv) {
    GlobalFormatOption.Indent = 4;  // the stored defaults
    GlobalFormatOption.ItemTrans = 2;

    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-18s %10s %10s %8s\n", "routine", "1 MiB ms", "4 MiB ms", "4/1");
    for (const auto& [name, times] : reporter.Times) {
        const auto one = times.find("1"), four = times.find("4");
        if (one == times.end() || four == times.end() || one->second <= 0) continue;
        std::printf("%-18s %10.1f %10.1f %8.2f\n", name.c_str(), one->second, four->second,
                    four->second / one->second);
    }
    return 0;
}
