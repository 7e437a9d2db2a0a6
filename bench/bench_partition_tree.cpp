// The partition tab of the table window on a large hierarchy: s.big by range in 50 partitions,
// each by list in 40 (2,051 tables). prcShowData on the root until both trees are filled,
// against `psql -X -A -t` running one recursive catalog query that returns the same node rows,
// interleaved pair by pair in the same run.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <QApplication>
#include <QTabWidget>

#include <libpq-fe.h>

#include "bench/benchdb.h"
#include "bench/benchwindows.h"
#include "controls/kxcomctrls.h"
#include "objwin/table/ftable.h"
#include "objwin/table/rpartition.h"

namespace {

using benchwindows::Clock;
using benchwindows::Seconds;

// Every range partition is itself split into this many lists, so the leaves number 50 x 40 =
// 2,000.
constexpr int Ranges = 50, Lists = 40;
// The root, its 50 range partitions and their 2,000 leaves: 1 + 50 + 2,000 = 2,051. Each timed run
// is checked against this, so it must follow any change to the loops in BuildSchema.
constexpr int Tables = 1 + Ranges + Ranges * Lists;

// Runs the statements in order and stops at the first that fails. The primary key holds both id
// and k because PostgreSQL wants the partition columns of every level in a partitioned table's
// key. Key and index exist on s.big before the partitions, so each new partition gets its own copy
// of both. Range i takes ids from i * 1000 up to but not including (i + 1) * 1000: partition 1
// holds 1000 to 1999, partition 50 holds 50000 to 50999, with no overlap.
bool BuildSchema(PGconn* C) {
    return benchdb::Exec(C, "CREATE SCHEMA s") &&
           benchdb::Exec(
               C,
               "CREATE TABLE s.big (id integer NOT NULL, k integer NOT NULL, v text, PRIMARY KEY (id, k))"
               " PARTITION BY RANGE (id)") &&
           benchdb::Exec(C, "CREATE INDEX big_v ON s.big (v)") &&
           benchdb::Exec(
               C,
               "DO $b$ BEGIN FOR i IN 1 .. " + std::to_string(Ranges) +
                   " LOOP EXECUTE format('CREATE TABLE s.big_%s PARTITION OF s.big FOR VALUES FROM (%s) TO "
                   "(%s)"
                   " PARTITION BY LIST (k)', i, i * 1000, (i + 1) * 1000); FOR j IN 1 .. " +
                   std::to_string(Lists) +
                   " LOOP EXECUTE format('CREATE TABLE s.big_%s_%s PARTITION OF s.big_%s FOR VALUES IN (%s)',"
                   " i, j, i, j); END LOOP; END LOOP; END $b$");
}

// Every table below s.big in tree order with the figures the tree shows.
const char* PeerSql =
    "WITH RECURSIVE t(oid, lvl, path) AS (SELECT c.oid, 0, ARRAY[c.oid] FROM pg_class c"
    " JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 's' AND c.relname = 'big'"
    " UNION ALL SELECT i.inhrelid, t.lvl + 1, t.path || i.inhrelid FROM pg_inherits i JOIN t ON i.inhparent "
    "= t.oid"
    " WHERE t.lvl < 64)"
    " SELECT t.lvl, c.oid, n.nspname, c.relname,"
    " EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conrelid = c.oid AND k.contype = 'p'),"
    " (SELECT count(*) FROM pg_constraint k WHERE k.conrelid = c.oid),"
    " (SELECT count(*) FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid WHERE i.indrelid = c.oid"
    " AND ic.relkind IN ('i', 'I') AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = "
    "i.indexrelid"
    " AND k.conrelid = c.oid AND k.contype IN ('p', 'u', 'x'))),"
    " (SELECT count(*) FROM pg_trigger g WHERE g.tgrelid = c.oid AND NOT g.tgisinternal),"
    " COALESCE(ts.spcname, (SELECT dt.spcname FROM pg_database d JOIN pg_tablespace dt ON dt.oid = "
    "d.dattablespace"
    " WHERE d.datname = current_database()))"
    " FROM t JOIN pg_class c ON c.oid = t.oid JOIN pg_namespace n ON n.oid = c.relnamespace"
    " LEFT JOIN pg_tablespace ts ON ts.oid = c.reltablespace ORDER BY t.path";

// Counts the items at every depth, expanded or not, by walking down from each top-level item; an
// empty tree gives 0.
int CountNodes(QTreeWidget* Tree) {
    int N = 0;
    // A std::function held by reference, since the lambda has to call itself.
    std::function<void(QTreeWidgetItem*)> Walk = [&](QTreeWidgetItem* I) {
        ++N;
        for (int C = 0; C < I->childCount(); ++C) Walk(I->child(C));
    };
    for (int I = 0; I < Tree->topLevelItemCount(); ++I) Walk(Tree->topLevelItem(I));
    return N;
}

}  // namespace

int main(int argc, char** argv) {
    benchwindows::TRunFolder Folder("kxb_partition_tree_");
    QApplication App(argc, argv);
    // Declared outside the block below, so the window and the core services are gone before the
    // database object is destroyed.
    benchdb::TScratchDb Db;
    if (!benchwindows::BuildScratch(Db, "kxb_partition_tree_", BuildSchema,
                                    std::to_string(Tables) + " tables"))
        return 1;

    // Counts runs with a wrong result, at most one per run.
    int Failed = 0;
    benchdb::TPairFigure Figure;
    {
        benchwindows::TCoreServices Core;
        // Declared after Core and so destroyed before it.
        benchwindows::TWindows Windows(Db.Name);
        auto* Table = qobject_cast<TfrmTable*>(Windows.Window->OpenObject(
            45, QStringLiteral("s"), QStringLiteral("big"), omDefine, false, 0, TOid(), QString()));
        // The cast gives null both when no window came back and when it is of another class.
        if (!Table) {
            std::fprintf(stderr, "the table window did not open\n");
            return 1;
        }
        // The tab is brought up and its events handled before the first pair, which keeps that
        // work out of the timings.
        Table->pagObject->setCurrentWidget(Table->tabPartition);
        QApplication::processEvents();
        TfraPartition* Frame = Table->fraPartition;
        const QStringList Psql{QStringLiteral("-d"), QString::fromStdString(Db.Name), QStringLiteral("-c"),
                               QString::fromLatin1(PeerSql)};
        Figure = benchdb::RunPairs(
            10,
            [&] {
                const auto Start = Clock::now();
                Frame->prcShowData(QStringLiteral("s"), QStringLiteral("big"));
                // Taken before the check, so that walking 2,051 nodes is not charged to the tab.
                const double S = Seconds(Start);
                if (CountNodes(Frame->lstTables) != Tables || Frame->lstConst->topLevelItemCount() != 3)
                    ++Failed;
                // Handles what the fill left queued, untimed, before the other side runs.
                QApplication::processEvents();
                return S;
            },
            [&] { return benchdb::PsqlSeconds(Psql); });
    }
    const bool Within = benchdb::PrintFigure("partition tab prcShowData / psql recursive query", Figure, 3);
    if (Failed) std::printf("%d checks failed\n", Failed);
    // A wrong tree fails the program even when the ratio is within 3.
    return Failed == 0 && Within ? 0 : 1;
}
