// 5,000 statements "COMMENT ON TABLE kx_bench IS '<n>'" run through the DDL execution dialog
// (offscreen) inside a transaction, beside the same SAVEPOINT, statement and RELEASE sequence
// sent over raw libpq PQexecParams on an open connection of its own, in interleaved pairs.
// Prints last the ratio dialog / libpq, median of the pairs with min and max (target <= 2).
// Needs the sandbox server's PG* variables.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QString>
#include <QStringList>

#include <libpq-fe.h>

#include "benchdb.h"
#include "controls/fddlexec.h"
#include "controls/kxcontrols.h"
#include "core/kxmainintf.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {

constexpr int Statements = 5000;

std::string g_db;
PGconn* g_raw = nullptr;

// The connection window as far as the dialog uses it; ExecuteSQL prepares, classifies and runs
// the statement on one command query, as the connection window does.
class TBenchOwner : public TfrmObjectIntf {
public:
    TBenchOwner() {
        Conn.Params().SetValue(QStringLiteral("OSAuthent"),
                               QStringLiteral("Yes"));  // PG* from the environment
        Conn.Params().SetValue(QStringLiteral("Database"), QString::fromStdString(g_db));
        Conn.Open();
        Command = std::make_unique<TFDQuery>(&Conn);
        Assist = std::make_unique<TFDQuery>(&Conn);
    }
    QWidget* Form() override { return nullptr; }
    TFDConnection& dbsMain() override { return Conn; }
    qint32 MYSID() const override { return 1; }
    qint32 FormID() const override { return 1; }
    int DBVer() const override { return 150000; }
    bool g_bPostgresPlus() const override { return false; }
    bool DBAMODE() const override { return false; }
    TFDQuery& qryCodeAssist() override { return *Assist; }
    void ExecuteSQL(const QString& SQLText) override {
        TFDQuery& Q = *Command;
        Q.Close();
        Q.SetParamCreate(false);
        Q.Params().Clear();
        Q.SetSQL(SQLText);
        Q.Prepare();
        if (Q.CommandKind() == TFDCommandKind::Select)
            Q.Open();
        else
            Q.ExecSQL();
        Q.Close();
    }
    void GetSchemaInfo(QStringList& ListData, bool) override { ListData.clear(); }

    TFDConnection Conn;
    std::unique_ptr<TFDQuery> Command, Assist;
};

std::string Comment(int N) {
    return "COMMENT ON TABLE kx_bench IS '" + std::to_string(N) + "'";
}

double DialogSeconds(TBenchOwner& Owner) {
    QStringList Lines;
    Lines.reserve(Statements * 2);
    for (int N = 0; N < Statements; ++N) Lines << QString::fromStdString(Comment(N)) << QStringLiteral(";");
    Owner.Conn.StartTransaction();
    const auto T0 = std::chrono::steady_clock::now();
    TfrmDDLExec::ShowWindow(&Owner, Lines);
    const auto T1 = std::chrono::steady_clock::now();
    TfrmDDLExec::CommitRun(&Owner);
    int Errors = 0;
    for (TfrmDDLExec* F : TfrmDDLExec::OpenDialogs()) {
        if (F->ErrorCount() != 0) std::fprintf(stderr, "the dialog counted %d errors\n", F->ErrorCount());
        Errors += F->ErrorCount();
        delete F;
    }
    return Errors ? -1 : std::chrono::duration<double>(T1 - T0).count();
}

bool RawExec(const std::string& Sql) {
    PGresult* R = PQexecParams(g_raw, Sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    const bool Ok = PQresultStatus(R) == PGRES_COMMAND_OK;
    if (!Ok) std::fprintf(stderr, "failed: %s\n%s", Sql.c_str(), PQresultErrorMessage(R));
    PQclear(R);
    return Ok;
}

double RawSeconds() {
    bool Ok = RawExec("BEGIN");
    const auto T0 = std::chrono::steady_clock::now();
    for (int N = 0; N < Statements && Ok; ++N)
        Ok = RawExec("SAVEPOINT kx_sp") && RawExec(Comment(N)) && RawExec("RELEASE SAVEPOINT kx_sp");
    const auto T1 = std::chrono::steady_clock::now();
    Ok = RawExec(Ok ? "COMMIT" : "ROLLBACK") && Ok;
    return Ok ? std::chrono::duration<double>(T1 - T0).count() : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    InitializeControls();
    if (!benchdb::Create("kx_bench_ddl_", g_db, g_raw)) return 1;
    if (!benchdb::Exec(g_raw, "CREATE TABLE kx_bench (id int)")) return 1;
    bool Ok = false;
    {
        TBenchOwner Owner;
        const benchdb::TPairFigure F = benchdb::RunPairs(
            5, [&] { return DialogSeconds(Owner); }, [] { return RawSeconds(); });
        Ok = benchdb::PrintFigure("DDL execution dialog / libpq, 5,000 statements", F, 2.0);
    }
    benchdb::Drop(g_db, g_raw);
    return Ok ? 0 : 2;
}
