/*
 * Creates and drops a throwaway database for each TPgTempDatabase and opens connections to it, as
 * the test role or the superuser. Creating and dropping go through a short-lived connection to the
 * server's configured database, since PostgreSQL cannot drop the database a session is connected
 * to. PgDatabaseTest ties one such database and one connection to each test.
 */
#include "pgfixture.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "platform/db/fdconnection.h"
#include "testenv.h"

namespace kxtest {

namespace {
void FillServer(TFDConnectionParams& params, const QString& database, bool superuser = false) {
    const PgServer& s = Server();
    params.SetValue(QStringLiteral("Server"), s.host);
    params.SetValue(QStringLiteral("Port"), s.port);
    params.SetValue(QStringLiteral("Database"), database);
    params.SetValue(QStringLiteral("User_Name"), superuser ? s.superUser : s.user);
    params.SetValue(QStringLiteral("Password"), superuser ? s.superPassword : s.password);
    params.SetValue(QStringLiteral("ApplicationName"), QStringLiteral("kxp-tests"));
}

std::unique_ptr<TFDConnection> MaintenanceConnection() {
    auto conn = std::make_unique<TFDConnection>();
    FillServer(conn->Params(), Server().database);
    conn->Open();
    return conn;
}

// The name is ours (lower-case letters, digits, "_"), so it can stand quoted in the text.
QString Quoted(const QString& name) {
    // One leading character and up to 62 more keep the name within PostgreSQL's 63 bytes, so the
    // server does not cut it.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    Q_ASSERT(plain.match(name).hasMatch());
    return QLatin1Char('"') + name + QLatin1Char('"');
}
}  // namespace

TPgTempDatabase::TPgTempDatabase(const QString& prefix) {
    // Prefix "KXT" in process 4242 gives "kxt_4242_" and up to 13 base-36 digits; lower-casing the
    // prefix keeps the name within what Quoted accepts.
    m_name = QStringLiteral("%1_%2_%3")
                 .arg(prefix.toLower())
                 .arg(QCoreApplication::applicationPid())
                 .arg(QRandomGenerator::global()->generate64(), 0, 36);
    // template0 accepts an encoding other than its own, so UTF8 works whatever the server's
    // default is.
    MaintenanceConnection()->ExecSQL(
        QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(Quoted(m_name)));
}

TPgTempDatabase::~TPgTempDatabase() {
    try {
        MaintenanceConnection()->ExecSQL(
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(Quoted(m_name)));
    } catch (const std::exception& e) {
        // An exception leaving a destructor would end the whole test program, so a failed drop is
        // reported as a test failure instead.
        ADD_FAILURE() << "dropping the test database " << m_name.toStdString() << " failed: " << e.what();
    }
}

void TPgTempDatabase::FillParams(TFDConnectionParams& params) const {
    FillServer(params, m_name);
}

std::unique_ptr<TFDConnection> TPgTempDatabase::Connect() const {
    auto conn = std::make_unique<TFDConnection>();
    FillParams(conn->Params());
    conn->Open();
    return conn;
}

std::unique_ptr<TFDConnection> TPgTempDatabase::ConnectSuperuser() const {
    if (Server().superUser.isEmpty()) ADD_FAILURE() << "KXP_PGSUPERUSER is not set";
    auto conn = std::make_unique<TFDConnection>();
    FillServer(conn->Params(), m_name, true);
    conn->Open();
    return conn;
}

QString TPgTempDatabase::ConnInfo() const {
    // Qualified because the member of the same name hides the free function.
    return kxtest::ConnInfo(m_name);
}

void PgDatabaseTest::SetUp() {
    KX_REQUIRE_SERVER();
    m_db = std::make_unique<TPgTempDatabase>();
    m_conn = m_db->Connect();
}

void PgDatabaseTest::TearDown() {
    // The connection closes before its database is dropped; both resets do nothing when SetUp
    // stopped early.
    m_conn.reset();
    m_db.reset();
}

// The connection must already be in a transaction: outside one, PostgreSQL answers with another
// SQLSTATE than 3B001, the one for an unknown savepoint.
void FailTransaction(TFDConnection& connection) {
    EXPECT_EQ(EngineError([&] {
                  connection.ExecSQL(QStringLiteral("RELEASE SAVEPOINT kx_no_such_savepoint"));
              }).SQLState(),
              u"3B001");
    EXPECT_TRUE(connection.InFailedTransaction());
}

}  // namespace kxtest
