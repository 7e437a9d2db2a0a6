// Opening the table window on a wide table: s.wide with 1,600 columns (a third commented, a
// tenth with defaults), a three-column key, 20 indexes, checks, foreign keys, triggers and a
// parent, opened through the connection window's open command until the window has painted;
// against the statements `psql -X -c '\d+ s.wide'` sends (taken once from its -E echo), run in
// turn on an open libpq connection and each read in single-row mode, so both sides start on an
// open connection. Interleaved pair by pair; printed last the ratio, median of the pairs with
// min and max (target <= 3).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QPointer>
#include <QProcess>

#include <libpq-fe.h>

#include "bench/benchdb.h"
#include "bench/benchpaint.h"
#include "bench/benchwindows.h"
#include "controls/kxforms.h"
#include "controls/kxgrid.h"
#include "main/fobject.h"
#include "main/fobject_open.h"
#include "objwin/table/ftable.h"
#include "objwin/table/ftable_define.h"

namespace {

using benchwindows::Clock;
using benchwindows::Seconds;

constexpr int Columns = 1600;  // the parent's one and the table's own

bool BuildSchema(PGconn* C) {
    std::string Wide = "CREATE TABLE s.wide (";
    const char* Types[] = {"integer", "text", "varchar(20)", "numeric(10,2)", "timestamp(3) with time zone"};
    for (int I = 1; I < Columns; ++I) {
        if (I > 1) Wide += ", ";
        Wide += "c" + std::to_string(I) + ' ' + (I <= 3 ? "integer" : Types[I % 5]);
        if (I % 10 == 0) Wide += " DEFAULT 0";  // an integer column
    }
    Wide += ", PRIMARY KEY (c1, c2, c3)";
    for (int I = 1; I <= 3; ++I)
        Wide += ", CONSTRAINT wide_fk" + std::to_string(I) + " FOREIGN KEY (c" + std::to_string(5 * I) +
                ") REFERENCES s.ref" + std::to_string(I) + " (id)";
    for (int I = 1; I <= 4; ++I)
        Wide += ", CONSTRAINT wide_chk" + std::to_string(I) + " CHECK (c" + std::to_string(5 * I) +
                " > 0 OR c" + std::to_string(5 * I + 5) + " IS NOT NULL)";
    Wide += ") INHERITS (s.parent)";
    if (!benchdb::Exec(C, "CREATE SCHEMA s") || !benchdb::Exec(C, "CREATE TABLE s.parent (p0 integer)"))
        return false;
    for (int I = 1; I <= 3; ++I)
        if (!benchdb::Exec(C, "CREATE TABLE s.ref" + std::to_string(I) + " (id integer PRIMARY KEY)"))
            return false;
    if (!benchdb::Exec(C, Wide)) return false;
    std::string Comments = "DO $b$ BEGIN FOR i IN 1 .. " + std::to_string(Columns - 1) +
                           " BY 3 LOOP EXECUTE format('COMMENT ON COLUMN s.wide.c%s IS %L', i, "
                           "'column ' || i || ' of the wide table'); END LOOP; END $b$";
    if (!benchdb::Exec(C, Comments)) return false;
    for (int I = 1; I <= 20; ++I) {
        const std::string N = std::to_string(I);
        const std::string Cols =
            I % 4 == 0 ? "c" + std::to_string(10 * I + 1) + ", lower(c" + std::to_string(10 * I + 1) + ")"
                       : "c" + std::to_string(10 * I + 1) + ", c" + std::to_string(10 * I + 6);
        if (!benchdb::Exec(C, "CREATE INDEX wide_ix" + N + " ON s.wide (" + Cols + ")")) return false;
    }
    if (!benchdb::Exec(C,
                       "CREATE FUNCTION s.touch() RETURNS trigger LANGUAGE plpgsql AS "
                       "$f$ BEGIN RETURN NEW; END $f$"))
        return false;
    for (int I = 1; I <= 3; ++I)
        if (!benchdb::Exec(C, "CREATE TRIGGER wide_tg" + std::to_string(I) +
                                  " BEFORE INSERT ON s.wide FOR EACH ROW EXECUTE FUNCTION s.touch()"))
            return false;
    return benchdb::Exec(C, "COMMENT ON TABLE s.wide IS 'the wide table'") &&
           benchdb::Exec(C, "ANALYZE s.wide");
}

// The statements psql sends for Args, from its -E echo; empty when it fails.
std::vector<std::string> PsqlStatements(const QStringList& Args) {
    QProcess P;
    P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    P.start(QStringLiteral("psql"), QStringList{QStringLiteral("-X"), QStringLiteral("-E")} + Args);
    if (!P.waitForFinished(-1) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0) return {};
    const QByteArray Out = P.readAllStandardOutput();
    const QByteArray Open = "********* QUERY **********\n", Close = "\n**************************\n";
    std::vector<std::string> Statements;
    for (qsizetype From = Out.indexOf(Open); From >= 0; From = Out.indexOf(Open, From)) {
        From += Open.size();
        const qsizetype To = Out.indexOf(Close, From);
        if (To < 0) break;
        Statements.push_back(Out.mid(From, To - From).toStdString());
        From = To + Close.size();
    }
    return Statements;
}

// Seconds of the statements read in turn in single-row mode; negative when one fails.
double ReplaySeconds(PGconn* Conn, const std::vector<std::string>& Statements) {
    double Sum = 0;
    for (const std::string& Sql : Statements) {
        const double S = benchdb::SingleRowSeconds(Conn, Sql);
        if (S < 0) return -1;
        Sum += S;
    }
    return Sum;
}

}  // namespace

int main(int argc, char** argv) {
    benchwindows::TRunFolder Folder("kxb_table_load_");
    QApplication App(argc, argv);
    benchdb::TScratchDb Db;
    if (!benchwindows::BuildScratch(Db, "kxb_table_load_", BuildSchema, "schema")) return 1;

    constexpr int Pairs = 10;
    benchdb::TPairFigure Figure;
    int Failed = 0;
    {
        benchwindows::TCoreServices Core;
        if (!HasDefinitionWindow(QStringLiteral("TfrmTable"))) {
            std::fprintf(stderr, "the table window is not registered\n");
            return 1;
        }
        benchwindows::TWindows Windows(Db.Name);
        TfrmObject* Window = Windows.Window;
        // The catalog reads alone, for where the time goes.
        std::vector<double> ReadTimes;
        {
            TTableDefineReader Reader(*Window);
            for (int I = 0; I < 6; ++I) {
                TTableDefine Define;
                const auto Start = Clock::now();
                Reader.Read(QStringLiteral("s"), QStringLiteral("wide"), Define);
                if (I > 0) ReadTimes.push_back(Seconds(Start));
                if (Define.Columns.size() != Columns) ++Failed;
            }
        }
        std::printf("catalog reads alone median %.3f s\n", benchdb::Median(ReadTimes));
        std::fflush(stdout);
        const std::vector<std::string> Statements =
            PsqlStatements({QStringLiteral("-d"), QString::fromStdString(Db.Name), QStringLiteral("-c"),
                            QStringLiteral("\\d+ s.wide")});
        std::printf("psql \\d+ sends %d statements\n", int(Statements.size()));
        if (Statements.empty()) ++Failed;
        Figure = benchdb::RunPairs(
            Pairs,
            [&] {
                benchpaint::TPaintCounter Painted;
                const auto Start = Clock::now();
                QPointer<QWidget> Table = Window->OpenObject(45, QStringLiteral("s"), QStringLiteral("wide"),
                                                             omDefine, false, 0, TOid(), QString());
                if (!Table) {
                    std::fprintf(stderr, "the table window did not open\n");
                    return -1.0;
                }
                // The whole table is what was read and shown.
                const auto* Shown = dynamic_cast<const TfrmTable*>(Table.data());
                if (!Shown || Shown->Define().Columns.size() != Columns ||
                    Shown->Define().Indexes.size() != 20 || Shown->grdColumn->RowCount() != Columns + 2)
                    ++Failed;
                Table->installEventFilter(&Painted);
                if (!Painted.WaitPainted(0)) ++Failed;
                const double Open = Seconds(Start);
                Table->removeEventFilter(&Painted);
                Table->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QApplication::processEvents();
                return Open;
            },
            [&] { return Statements.empty() ? -1.0 : ReplaySeconds(Db.Conn, Statements); });
    }
    std::printf("\n");
    const bool Ok = benchdb::PrintFigure("table window open / psql \\d+ statements on libpq", Figure, 3);
    if (Failed) std::printf("%d checks failed\n", Failed);
    return Failed || Figure.Failed ? 1 : Ok ? 0 : 2;
}
