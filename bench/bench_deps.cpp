// The dependency frame on a table under 300 views, 30 of them under 10 views each and 5 of
// those under 5 more (about 630 nodes at depth 3), beside 5,000 padding tables; against the
// same statements, node by node, through raw PQexecParams on an open connection of the same
// server, in interleaved pairs. Printed last: the frame's slowest run (target under 2 s) and the
// ratio frame / raw, median of the pairs with min and max (target <= 1.5).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QVBoxLayout>

#include <libpq-fe.h>

#include "bench/benchdb.h"
#include "controls/kxforms.h"
#include "core/kxsub.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_options.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "platform/db/fdsqlparams.h"
#include "sqlexec/rcross.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point Start) {
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

// Wraps Body in one DO block that runs it for each i from From to To, both ends included. Body
// reads the counter as i and may hold plain single quotes, because the block is quoted with $b$;
// that tag must not occur in Body.
std::string Batch(int From, int To, const char* Body) {
    return "DO $b$ BEGIN FOR i IN " + std::to_string(From) + " .. " + std::to_string(To) + " LOOP " + Body +
           " END LOOP; END $b$";
}

// Stops at the first statement that fails, and needs this order because each layer of views
// selects from the one before: 300 v views on t, 30 x 10 w views on v1 to v30, and 5 x 5 x views
// on w1_1 to w5_1, 625 in all.
bool BuildSchema(PGconn* C) {
    if (!benchdb::Exec(C, "CREATE SCHEMA bench") ||
        !benchdb::Exec(C, "CREATE TABLE bench.t (id int, v text)"))
        return false;
    // Ten blocks: 1 to 500, 501 to 1000, up to 4501 to 5000. A DO block runs in one transaction,
    // which keeps a lock on every table it creates until it ends, so smaller blocks hold fewer
    // locks at once.
    for (int I = 1; I <= 5000; I += 500)
        if (!benchdb::Exec(
                C, Batch(I, I + 499,
                         "EXECUTE format('CREATE TABLE bench.pad%s (id int4 PRIMARY KEY, v text)', i);")))
            return false;
    // ANALYZE comes last so that the catalog statistics count the tables and views just made.
    return benchdb::Exec(
               C,
               Batch(1, 300, "EXECUTE format('CREATE VIEW bench.v%s AS SELECT id, v FROM bench.t', i);")) &&
           benchdb::Exec(C, Batch(1, 30,
                                  "FOR j IN 1 .. 10 LOOP EXECUTE format('CREATE VIEW bench.w%s_%s AS "
                                  "SELECT id FROM bench.v%s', i, j, i); END LOOP;")) &&
           benchdb::Exec(C, Batch(1, 5,
                                  "FOR j IN 1 .. 5 LOOP EXECUTE format('CREATE VIEW bench.x%s_%s AS "
                                  "SELECT id FROM bench.w%s_1', i, j, i); END LOOP;")) &&
           benchdb::Exec(C, "ANALYZE pg_class, pg_namespace, pg_depend, pg_rewrite, pg_type, pg_attrdef");
}

// One statement with :NAME markers, bound by name, through PQexecParams.
class TRaw {
public:
    explicit TRaw(PGconn* C) : FConn(C) {}
    // The rows, each as its column texts; a failure is printed and gives none.
    std::vector<std::vector<QString>> Rows(const QString& Sql, const QHash<QString, QString>& Values) {
        const TFDParamSQL P = TranslateNamedParams(Sql);
        // Owns the UTF-8 text that Ptrs points into, so it must stay unchanged until PQexecParams
        // returns. A name absent from Values is bound as an empty string, not as NULL.
        std::vector<QByteArray> Bytes;
        for (const QString& N : P.Names) Bytes.push_back(Values.value(N).toUtf8());
        std::vector<const char*> Ptrs;
        for (const QByteArray& B : Bytes) Ptrs.push_back(B.constData());
        const QByteArray Text = P.SQL.toUtf8();
        PGresult* R = PQexecParams(FConn, Text.constData(), int(Ptrs.size()), nullptr, Ptrs.data(), nullptr,
                                   nullptr, 0);
        std::vector<std::vector<QString>> Out;
        if (PQresultStatus(R) != PGRES_TUPLES_OK)
            std::fprintf(stderr, "failed: %s\n", PQresultErrorMessage(R));
        else
            for (int I = 0; I < PQntuples(R); ++I) {
                std::vector<QString> Row;
                // PQgetvalue gives an empty string for NULL, so Walk's isEmpty tests cover both.
                for (int J = 0; J < PQnfields(R); ++J) Row.push_back(QString::fromUtf8(PQgetvalue(R, I, J)));
                Out.push_back(std::move(Row));
            }
        PQclear(R);
        return Out;
    }

private:
    PGconn* FConn;
};

// The frame's walk over one tree, on raw libpq: the view swap, the dependency rows, the
// resolve statement per node, the same filters; counts the nodes it would add.
struct TRawWalk {
    TRaw& Raw;
    int Ver;
    // Levels count from 0, so 3 means nodes are added at levels 0, 1 and 2.
    int MaxLevel;
    bool Referenced;
    // Counts entries, not distinct objects: one reached by two paths counts twice, as it would
    // fill two places in a tree.
    int Nodes = 0;

    // Handles one node, then calls itself for each entry it counts. Only MaxLevel ends the
    // recursion; there is no check for objects already visited.
    void Walk(QString Catalog, QString Oid, int Kind, const QString& Schema, const QString& Name, int Level) {
        if (Kind == okView || Kind == okMaterializedView) {
            // PostgreSQL records what a view selects from against its rewrite rule, while other
            // objects depend on the view's pg_class row. The walk therefore trades one identity
            // for the other, depending on its direction, before asking for dependencies.
            const bool Swap = Referenced ? Catalog == u"pg_rewrite" : Catalog == u"pg_class";
            if (Swap) {
                const auto R = Raw.Rows(TfraCross::ViewSwapSQL(Referenced), {{u"OID"_qs, Oid}});
                if (!R.empty()) {
                    Catalog = Referenced ? u"pg_class"_qs : u"pg_rewrite"_qs;
                    Oid = R[0][0];
                }
            }
        }
        const auto Deps = Raw.Rows(TfraCross::DependencySQL(Referenced),
                                   {{u"CLASSID"_qs, u"pg_catalog."_qs + Catalog}, {u"OBJID"_qs, Oid}});
        if (Deps.empty()) return;
        // Keeps the catalogs in first-seen order, which the hash would not. The position in this
        // list ties each OIDS parameter to its catalog in ResolveSQL, so both must use the same
        // list.
        QStringList Catalogs;
        QHash<QString, QStringList> Oids;
        for (const auto& D : Deps) {
            if (!TfraCross::Resolvable(D[1], false)) continue;
            if (!Oids.contains(D[1])) Catalogs << D[1];
            Oids[D[1]] << D[2];
        }
        if (Catalogs.isEmpty()) return;
        QHash<QString, QString> Values;
        // Catalog number 0 with the oids 17001 and 17002 becomes OIDS0 = {17001,17002}, an array
        // literal, so one statement resolves all children of the node.
        for (int I = 0; I < Catalogs.size(); ++I)
            Values.insert(u"OIDS"_qs + QString::number(I), u"{"_qs + Oids[Catalogs[I]].join(u',') + u"}"_qs);
        const auto Rows = Raw.Rows(TfraCross::ResolveSQL(Catalogs, Ver, false), Values);
        // Keyed by catalog and oid, as oids are unique only within a catalog. The pointers lead
        // into Rows, which must not change while the loop below runs; each recursive call has its
        // own.
        QHash<QString, const std::vector<QString>*> ByKey;
        for (const auto& R : Rows) ByKey.insert(R[0] + u'/' + R[1], &R);
        // Entries in dependency order, as the frame adds them.
        for (const auto& D : Deps)
            if (const std::vector<QString>* Found = ByKey.value(D[1] + u'/' + D[2])) {
                const std::vector<QString>& R = *Found;
                const QString Type = R[4] == u"CLASS" ? TfraCross::RelKindType(R[5]) : R[4];
                if (Type.isEmpty() || R[3].isEmpty() || R[2].isEmpty()) continue;
                // Leaves out an entry with the node's own schema and name, such as a view reached
                // again through its own rule.
                if (R[3] == Name && R[2] == Schema) continue;
                const bool Default = R[4] == u"CLASS" && R[7] != u"0";
                ++Nodes;
                // With MaxLevel 3 the v views are met at level 0, the w views at level 1 and the x
                // views at level 2, where they are counted but not expanded.
                if (Level + 1 < MaxLevel)
                    Walk(Default ? u"pg_class"_qs : R[0], Default ? R[7] : R[1], GetObjectKind(Type), R[2],
                         R[3], Level + 1);
            }
    }
};

class THost : public TkxForm {
public:
    explicit THost(TfrmObject* Owner) : TkxForm(Owner) {
        SetObjType(okTable);
        auto* L = new QVBoxLayout(this);
        Frame = new TfraCross(this);
        L->addWidget(Frame);
        resize(900, 600);
    }
    TfraCross* Frame;
};

// Counts the descendants without N itself, just as Walk leaves out its starting object. A root
// with two children, one of which has three, gives 2 + 3 = 5. N must not be null.
int CountNodes(const TTreeNode* N) {
    int C = N->Count();
    for (int I = 0; I < N->Count(); ++I) C += CountNodes(N->Item(I));
    return C;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString Config = QDir::tempPath() + QStringLiteral("/kxb_deps_%1").arg(getpid());
    QDir().mkpath(Config);
    // Set before the core services start; a directory already given in the environment is kept.
    if (qEnvironmentVariableIsEmpty("KXP_CONFIG_DIR")) qputenv("KXP_CONFIG_DIR", Config.toUtf8());
    QApplication App(argc, argv);
    benchdb::TScratchDb Db;
    const auto BuildStart = Clock::now();
    if (!Db.Open("kxb_deps_") || !BuildSchema(Db.Conn)) return 1;
    std::printf("schema built in %.1f s\n", Seconds(BuildStart));
    const int Num = PQserverVersion(Db.Conn);
    // From version 10 on this moves the minor number up two digits: 150004 becomes 150000 + 4 *
    // 100 = 150400.
    const int Ver = Num / 10000 * 10000 + Num % 10000 * 100;
    const std::string Oid = PQgetvalue(PQexec(Db.Conn, "SELECT 'bench.t'::regclass::oid"), 0, 0);

    InitializeCoreServices();
    constexpr int Pairs = 7;
    benchdb::TPairFigure Figure;
    int FrameNodes = 0, RawNodes = 0;
    {
        auto Main = std::make_unique<TfrmMain>();
        GlobalOption.UpdateToCommit = false;
        // Must equal the MaxLevel given to both raw walks, or the node counts differ and the run
        // ends with 1.
        GlobalOption.CrossLevel = 3;
        auto* Window =
            new TfrmObject(Main.get(), qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT"),
                           QString::fromStdString(Db.Name), QStringLiteral("public"),
                           qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD"), 0);
        auto* Host = CreateForm<THost>(Window);
        Host->show();
        TRaw Raw(Db.Conn);
        Figure = benchdb::RunPairs(
            Pairs,
            [&] {
                const auto Start = Clock::now();
                Host->Frame->ShowData(QStringLiteral("bench"), QStringLiteral("t"), QString(), QString());
                // Inside the timed span, so work the frame leaves in the event queue counts too.
                // The nodes are counted after the clock is read.
                QApplication::processEvents();
                const double F = Seconds(Start);
                FrameNodes = CountNodes(Host->Frame->lstTree1->TopItem(0)) +
                             CountNodes(Host->Frame->lstTree2->TopItem(0));
                return F;
            },
            [&] {
                const auto Start = Clock::now();
                TRawWalk Refs{Raw, Ver, 3, false};
                Refs.Walk(u"pg_class"_qs, QString::fromStdString(Oid), okTable, u"bench"_qs, u"t"_qs, 0);
                TRawWalk By{Raw, Ver, 3, true};
                By.Walk(u"pg_class"_qs, QString::fromStdString(Oid), okTable, u"bench"_qs, u"t"_qs, 0);
                const double R = Seconds(Start);
                RawNodes = Refs.Nodes + By.Nodes;
                return R;
            });
        delete Host;
        Main->close();
        // No event loop is running here, so objects waiting for deleteLater are freed by hand
        // before the core services shut down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FinalizeCoreServices();
    QDir(Config).removeRecursively();

    std::printf("nodes: frame %d, raw %d\n\n", FrameNodes, RawNodes);
    const double FrameMax =
        Figure.Ours.empty() ? 0 : *std::max_element(Figure.Ours.begin(), Figure.Ours.end());
    // A single & evaluates both sides, so the ratio is printed even when the time limit is missed.
    const bool Ok = benchdb::PrintLimit("ShowData, slowest run", FrameMax, 2.0, "s") &
                    benchdb::PrintFigure("ShowData / raw PQexecParams", Figure, 1.5);
    // 1 for a failed pair or unequal node counts, which make the ratio meaningless; 2 for a missed
    // target; 0 otherwise.
    return Figure.Failed || FrameNodes != RawNodes ? 1 : Ok ? 0 : 2;
}
