#pragma once
// A database of its own for a test: created by the test role under a unique name on the
// sandbox server, and dropped with everything in it afterwards.

#include <memory>

#include <QString>

#include <gtest/gtest.h>

#include "platform/db/fderror.h"

class TFDConnection;
class TFDConnectionParams;

namespace kxtest {

class TPgTempDatabase {
public:
    // Creates the database; raises EFDException when the server refuses.
    explicit TPgTempDatabase(const QString& prefix = QStringLiteral("kxt"));
    // Drops the database, ending any session still connected to it.
    ~TPgTempDatabase();
    TPgTempDatabase(const TPgTempDatabase&) = delete;
    TPgTempDatabase& operator=(const TPgTempDatabase&) = delete;

    const QString& Name() const { return m_name; }
    // Server, Port, Database, User_Name and Password of the test role on this database.
    void FillParams(TFDConnectionParams& params) const;
    // A new open connection to this database.
    std::unique_ptr<TFDConnection> Connect() const;
    // A new open connection to this database as the sandbox superuser (KXP_PGSUPERUSER).
    std::unique_ptr<TFDConnection> ConnectSuperuser() const;
    // A libpq connection string for this database.
    QString ConnInfo() const;

private:
    QString m_name;
};

// Fixture: every test gets a fresh database and an open connection to it (Conn()).
class PgDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TFDConnection& Conn() { return *m_conn; }
    std::unique_ptr<TFDConnection> NewConnection() const { return m_db->Connect(); }
    const TPgTempDatabase& Database() const { return *m_db; }

private:
    std::unique_ptr<TPgTempDatabase> m_db;
    std::unique_ptr<TFDConnection> m_conn;
};

// Fails the transaction the connection is in, with a statement that controls the transaction
// (such statements run bare; a failing plain statement only rolls back to its savepoint).
void FailTransaction(TFDConnection& connection);

// Runs call and returns the engine error it raised (a default one when it raised none).
template <typename F>
EFDDBEngineException EngineError(F call) {
    try {
        call();
    } catch (const EFDDBEngineException& e) {
        return e;
    }
    return EFDDBEngineException(QStringLiteral("(none)"), QStringLiteral("no error"));
}

}  // namespace kxtest
