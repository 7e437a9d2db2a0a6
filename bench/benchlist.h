#pragma once
// The connection window's object list filled from its tree against the same statements over an
// open libpq connection: shared by the object list benchmarks. Needs a TkxApplication, the core
// services and a shown TfrmMain; the window logs on with the sandbox server's PG* variables.

#include <QCollator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <libpq-fe.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/benchdb.h"

#include "controls/kxcomctrls.h"
#include "core/kxsub_options.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "main/fobject_listsql.h"
#include "platform/db/fdconnection.h"

namespace benchlist {

inline PGconn* Connect(const std::string& Database) {
    const char* Keys[] = {"dbname", nullptr};
    const char* Values[] = {Database.c_str(), nullptr};
    PGconn* C = PQconnectdbParams(Keys, Values, 1);
    if (PQstatus(C) != CONNECTION_OK) {
        std::fprintf(stderr, "no connection to %s: %s", Database.c_str(), PQerrorMessage(C));
        PQfinish(C);
        return nullptr;
    }
    return C;
}

struct TBound {
    QByteArray Sql;
    std::vector<QByteArray> Values;
};

inline TBound Bound(const QString& Sql, const QStringList& Values) {
    TBound B{Sql.toUtf8(), {}};
    for (const QString& V : Values) B.Values.push_back(V.toUtf8());
    return B;
}

// Rows of the statement read as one result, or in single-row mode; -1 when it fails.
inline long Rows(PGconn* C, const TBound& S, bool SingleRow) {
    std::vector<const char*> Values;
    for (const QByteArray& V : S.Values) Values.push_back(V.constData());
    const int N = int(Values.size());
    if (!SingleRow) {
        PGresult* R = PQexecParams(C, S.Sql.constData(), N, nullptr, Values.data(), nullptr, nullptr, 0);
        const long Rows = PQresultStatus(R) == PGRES_TUPLES_OK ? PQntuples(R) : -1;
        if (Rows < 0) std::fprintf(stderr, "failed: %s", PQresultErrorMessage(R));
        PQclear(R);
        return Rows;
    }
    if (!PQsendQueryParams(C, S.Sql.constData(), N, nullptr, Values.data(), nullptr, nullptr, 0) ||
        !PQsetSingleRowMode(C))
        return -1;
    long Rows = 0;
    bool Ok = true;
    while (PGresult* R = PQgetResult(C)) {
        const ExecStatusType St = PQresultStatus(R);
        if (St == PGRES_SINGLE_TUPLE)
            ++Rows;
        else if (St != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "failed: %s", PQresultErrorMessage(R));
            Ok = false;
        }
        PQclear(R);
    }
    return Ok ? Rows : -1;
}

inline void Settle(int Ms) {
    QElapsedTimer T;
    T.start();
    while (T.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One list: a tree node below the schema (Kind empty: the schema node itself) under the given
// options, and what its preparation found.
struct TStep {
    std::string Name;
    QString Kind;
    bool TreeData = false;
    bool Progress = true;
    TObjectListSQL Sql;
    std::vector<TBound> Statements;  // the type map first when the list needs it
    long ListRows = 0;
    long ServerRows = 0;
    int Sent = 0;
    bool SameStatement = false;
    bool Sorted = false;
    // The list holds the server's rows, ran the builder's statement and is sorted by caption.
    bool Whole() const { return ListRows == ServerRows && SameStatement && Sorted; }
};

// A connection window on Database, its schema Schema listed; a libpq connection beside it.
class TListBench {
public:
    TListBench(TfrmMain* Main, std::string Database, QString Schema)
        : FMain(Main), FDatabase(std::move(Database)), FSchema(std::move(Schema)) {}
    ~TListBench() { Close(); }

    bool Open() {
        FConn = Connect(FDatabase);
        if (!FConn) return false;
        try {
            FWindow = new TfrmObject(
                FMain, qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT", QStringLiteral("5432")),
                QString::fromStdString(FDatabase), FSchema, qEnvironmentVariable("PGUSER"),
                qEnvironmentVariable("PGPASSWORD"), 0x00F0CAA6);
        } catch (const std::exception& E) {
            std::fprintf(stderr, "logon failed: %s\n", E.what());
            return false;
        }
        Settle(300);
        SetFDStatementHook(
            [this](const QByteArray& Text, const std::vector<std::optional<QByteArray>>& Values) {
                FSent.emplace_back(Text, Values);
            });
        return true;
    }

    void Close() {
        if (FWindow) {
            SetFDStatementHook({});
            FWindow->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            FWindow = nullptr;
        }
        if (FConn) PQfinish(FConn);
        FConn = nullptr;
    }

    // Selects the step's node, lets the tree's own fill run, then fills once and checks it.
    bool Prepare(TStep& Step) {
        Options(Step);
        if (!Select(Step.Kind)) {
            std::fprintf(stderr, "%s: no tree node\n", Step.Name.c_str());
            return false;
        }
        Step.Sql = Statement(Step);
        Step.Statements.clear();
        if (Step.Sql.NeedsTypeMap) Step.Statements.push_back(Bound(ObjectListTypeMapSQL(), {}));
        Step.Statements.push_back(Bound(Step.Sql.SQL, Step.Sql.Values));
        Step.ServerRows = Rows(FConn, Step.Statements.back(), false);
        Fill(Step);
        std::vector<std::optional<QByteArray>> Values;
        for (const QString& V : Step.Sql.Values) Values.emplace_back(V.toUtf8());
        Step.SameStatement = false;
        for (const auto& [Text, Sent] : FSent)
            Step.SameStatement = Step.SameStatement || (Text == Step.Sql.SQL.toUtf8() && Sent == Values);
        // Sorted by the caption, as the list's own collation orders it.
        QCollator Collator;
        Collator.setCaseSensitivity(Qt::CaseSensitive);
        TkxListView* List = FWindow->lstObject;
        Step.Sorted = List->SortKey() == 1;
        for (int I = 1; Step.Sorted && I < List->ItemCount(); ++I)
            Step.Sorted = Collator.compare(List->Item(I - 1)->Caption(), List->Item(I)->Caption()) <= 0;
        return true;
    }

    // Seconds of the fill, its sort and the repaint of the list.
    double Fill(TStep& Step) {
        Options(Step);
        FSent.clear();
        QElapsedTimer T;
        T.start();
        FWindow->ShowObject(false);
        FWindow->lstObject->viewport()->repaint();
        const double S = double(T.nsecsElapsed()) / 1e9;
        Step.Sent = int(FSent.size());
        Step.ListRows = FWindow->ObjectCount();
        return S;
    }

    // Seconds of the step's statements over libpq, each read as one result or row by row.
    double Libpq(const TStep& Step, bool SingleRow) {
        QElapsedTimer T;
        T.start();
        for (const TBound& S : Step.Statements)
            if (Rows(FConn, S, SingleRow) < 0) return -1;
        return double(T.nsecsElapsed()) / 1e9;
    }

    // Both figures of a step, interleaved pair by pair: against the statements read as one
    // result, and against the physical limit (single-row mode).
    std::pair<benchdb::TPairFigure, benchdb::TPairFigure> Run(TStep& Step, int Pairs) {
        auto Ours = [&] { return Fill(Step); };
        benchdb::TPairFigure Whole = benchdb::RunPairs(Pairs, Ours, [&] { return Libpq(Step, false); });
        benchdb::TPairFigure Limit = benchdb::RunPairs(Pairs, Ours, [&] { return Libpq(Step, true); });
        std::printf("%s: %ld rows (server %ld), %d statements sent%s%s\n", Step.Name.c_str(), Step.ListRows,
                    Step.ServerRows, Step.Sent, Step.SameStatement ? "" : ", NOT the builder's statement",
                    Step.Sorted ? "" : ", NOT sorted by its caption");
        return {std::move(Whole), std::move(Limit)};
    }

    PGconn* Conn() const { return FConn; }

private:
    static void Options(const TStep& Step) {
        GlobalOption.TreeData = Step.TreeData;
        GlobalOption.Progress = Step.Progress;
    }

    QTreeWidgetItem* SchemaNode() const {
        QTreeWidget* Tree = FWindow->lstTree;
        for (int I = 0; I < Tree->topLevelItemCount(); ++I)
            for (int J = 0; J < Tree->topLevelItem(I)->childCount(); ++J)
                if (Tree->topLevelItem(I)->child(J)->text(0) == FSchema)
                    return Tree->topLevelItem(I)->child(J);
        return nullptr;
    }

    bool Select(const QString& Kind) {
        QTreeWidgetItem* Node = SchemaNode();
        if (Node && !Kind.isEmpty()) {
            QTreeWidgetItem* Schema = Node;
            Node = nullptr;
            for (int I = 0; I < Schema->childCount(); ++I)
                if (Schema->child(I)->text(0) == Kind) Node = Schema->child(I);
        }
        if (!Node) return false;
        FWindow->lstTree->setCurrentItem(Node);
        Settle(200);
        return true;
    }

    TObjectListSQL Statement(const TStep& Step) const {
        TObjectListInput In;
        In.Node = TObjectListNode{Step.Kind.isEmpty() ? QStringLiteral("%") : Step.Kind, FSchema};
        In.Disp = FWindow->Disp;
        In.TreeData = Step.TreeData;
        In.FindAuto = GlobalOption.FindAuto;
        In.DBVer = FWindow->DBVer();
        In.IsEDB = FWindow->g_bPostgresPlus();
        In.DatabaseName = QString::fromStdString(FDatabase);
        return BuildObjectListStatement(In);
    }

    TfrmMain* FMain;
    std::string FDatabase;
    QString FSchema;
    TfrmObject* FWindow = nullptr;
    PGconn* FConn = nullptr;
    std::vector<std::pair<QByteArray, std::vector<std::optional<QByteArray>>>> FSent;
};

}  // namespace benchlist
