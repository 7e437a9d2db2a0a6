// SQL text services on a generated script of 1 MiB and 4 MiB: script cleaning, the tolerant clause
// scanner and the formatter, each run on 4 MiB and on 1 MiB in interleaved pairs. Targets at 1 MiB:
// 50, 100 and 250 ms; the 4 MiB time at most 4.5 times the 1 MiB time, pair by pair, for each.

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <string>

#include "bench/benchdb.h"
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

// Seconds of one call of each routine on the script of Mib; negative when it fails.
double PrepareSeconds(int Mib) {
    QStringList Work = ScriptOf(Mib).split(u"\r\n"_qs);
    return benchdb::Seconds([&] { PrepareScript(Work, false); });
}

double ParseSeconds(int Mib) {
    const QString& Sql = ScriptOf(Mib, false);
    TkxParseList Select, Tables, OrderBy;
    QStringList Where, GroupBy, Having;
    QString View;
    try {
        return benchdb::Seconds(
            [&] { ParseSQL(Sql, Select, Tables, OrderBy, Where, GroupBy, Having, QString(), View); });
    } catch (const ESQLParseError&) {
        std::fprintf(stderr, "ParseSQL refused the script\n");
        return -1;
    }
}

double FormatSeconds(int Mib) {
    const QString& Sql = ScriptOf(Mib);
    qsizetype Out = 0;
    const double S = benchdb::Seconds([&] { Out = FormatSQL(Sql).size(); });
    return Out > 0 ? S : -1;
}

}  // namespace

int main() {
    GlobalFormatOption.Indent = 4;  // the stored defaults
    GlobalFormatOption.ItemTrans = 2;

    struct TRoutine {
        const char* Name;
        std::function<double(int)> Run;
        double LimitMs;
    };
    const TRoutine Routines[] = {{"PrepareScript", PrepareSeconds, 50},
                                 {"ParseSQL", ParseSeconds, 100},
                                 {"FormatSQL", FormatSeconds, 250}};
    constexpr int Pairs = 5;
    benchdb::TPairFigure Figures[3];
    for (int I = 0; I < 3; ++I)
        Figures[I] = benchdb::RunPairs(
            Pairs, [&] { return Routines[I].Run(4); }, [&] { return Routines[I].Run(1); });
    std::printf("\n");
    bool Ok = true;
    for (int I = 0; I < 3; ++I)
        Ok &= !Figures[I].Failed &&
              benchdb::PrintLimit((std::string(Routines[I].Name) + ", 1 MiB").c_str(),
                                  benchdb::Median(Figures[I].Peer) * 1e3, Routines[I].LimitMs, "ms");
    for (int I = 0; I < 3; ++I)
        Ok &= benchdb::PrintFigure((std::string(Routines[I].Name) + ", 4 MiB / 1 MiB").c_str(), Figures[I],
                                   4.5);
    return Ok ? 0 : 2;
}
