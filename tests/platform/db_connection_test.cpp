// The connection against the sandbox server: opening, transactions, cancel, notices, identity.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QElapsedTimer>

#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/db/fdwait.h"
#include "testenv.h"

namespace {

using kxtest::PgDatabaseTest;

// Turns the outcome of a call into a string to compare. A call that raises nothing gives a text
// that matches no state, so a missing error fails the comparison. Exceptions that are not
// EFDDBEngineException pass through to the test.
QString SqlState(const std::function<void()>& call) {
    try {
        call();
    } catch (const EFDDBEngineException& e) {
        return e.SQLState();
    }
    return QStringLiteral("(no error)");
}

// Gives the first column of the first row as text. The query lives only for this call, so nothing
// of it stays open on the connection. Parameter creation is off because the statements are
// complete as written, though some hold colons, as in a::text.
QString Scalar(TFDConnection& conn, const QString& sql) {
    TFDQuery q(&conn);
    q.SetParamCreate(false);
    q.Open(sql);
    return q.Fields(0).AsString();
}

// Restores the wait handler that was installed before.
class TWaitHandlerScope {
public:
    // SetFDWaitHandler hands back the handler it replaces, which is kept for the destructor. The
    // handlers in these tests capture locals by reference, so the scope is declared after those
    // locals and is destroyed before them.
    explicit TWaitHandlerScope(std::function<bool()> handler) : m_old(SetFDWaitHandler(std::move(handler))) {}
    ~TWaitHandlerScope() { SetFDWaitHandler(m_old); }

private:
    std::function<bool()> m_old;
};

TEST(DbConnectionParams, NamesIgnoreCaseAndKeepTheirOrder) {
    TFDConnectionParams p;
    p.SetValue(QStringLiteral("Server"), QStringLiteral("a"));
    p.SetValue(QStringLiteral("User_Name"), QStringLiteral("u"));
    // Replaces the value stored under "Server" and adds no entry: the count stays 2, and the name
    // keeps its first spelling and place.
    p.SetValue(QStringLiteral("SERVER"), QStringLiteral("b"));
    EXPECT_EQ(p.Count(), 2);
    EXPECT_EQ(p.Value(QStringLiteral("server")), u"b");
    EXPECT_TRUE(p.Contains(QStringLiteral("user_name")));
    EXPECT_EQ(p.Names(), QStringList({QStringLiteral("Server"), QStringLiteral("User_Name")}));
    // A name that was never set reads as an empty string and does not raise. QString compares null
    // and empty as equal, so this does not tell the two apart.
    EXPECT_EQ(p.Value(QStringLiteral("Password")), QString());
    p.Clear();
    EXPECT_EQ(p.Count(), 0);
}

TEST(DbConnection, WrongPasswordRaisesWithTheLibraryMessage) {
    KX_REQUIRE_SERVER();
    TFDConnection conn;
    conn.Params().SetValue(QStringLiteral("Server"), kxtest::Server().host);
    conn.Params().SetValue(QStringLiteral("Port"), kxtest::Server().port);
    conn.Params().SetValue(QStringLiteral("Database"), kxtest::Server().database);
    conn.Params().SetValue(QStringLiteral("User_Name"), kxtest::Server().user);
    conn.Params().SetValue(QStringLiteral("Password"), QStringLiteral("wrong"));
    // The password file and PGPASSWORD would otherwise answer for the wrong password.
    const QByteArray passFile = qgetenv("PGPASSFILE"), password = qgetenv("PGPASSWORD");
    // The environment belongs to the whole process, so both variables are put back after the try
    // block for the tests that follow.
    qputenv("PGPASSFILE", "/nonexistent");
    qunsetenv("PGPASSWORD");
    try {
        conn.Open();
        // ADD_FAILURE does not leave the function, so the environment is restored on this path
        // too.
        ADD_FAILURE() << "connected with a wrong password";
    } catch (const EFDDBEngineException& e) {
        EXPECT_EQ(e.SQLState(), u"08001");
        EXPECT_TRUE(e.Message().startsWith(u"[FireDAC][Phys][PG][libpq] ")) << e.what();
        EXPECT_TRUE(e.Message().contains(u"password authentication failed")) << e.what();
    }
    qputenv("PGPASSFILE", passFile);
    qputenv("PGPASSWORD", password);
    EXPECT_FALSE(conn.Connected());
}

TEST(DbConnection, OSAuthentLeavesUserAndPasswordToTheLibrary) {
    KX_REQUIRE_SERVER();
    TFDConnection conn;
    conn.Params().SetValue(QStringLiteral("Server"), kxtest::Server().host);
    conn.Params().SetValue(QStringLiteral("Port"), kxtest::Server().port);
    conn.Params().SetValue(QStringLiteral("Database"), kxtest::Server().database);
    conn.Params().SetValue(QStringLiteral("User_Name"), QStringLiteral("nobody_at_all"));
    conn.Params().SetValue(QStringLiteral("Password"), QStringLiteral("wrong"));
    conn.Params().SetValue(QStringLiteral("OSAuthent"), QStringLiteral("Yes"));
    conn.Open();  // as PGUSER, with the password from the environment
    // The server is asked for the user, which proves that neither the made-up name nor the wrong
    // password was used.
    EXPECT_EQ(Scalar(conn, QStringLiteral("SELECT current_user")), kxtest::Server().user);
}

// libpq can expand a database name that contains an equals sign into connection settings. The text
// here names the real database and user; taken literally it is just a database that does not
// exist, so opening must fail.
TEST(DbConnection, DatabaseNameIsNeverReadAsAConnectionString) {
    KX_REQUIRE_SERVER();
    TFDConnection conn;
    conn.Params().SetValue(QStringLiteral("Server"), kxtest::Server().host);
    conn.Params().SetValue(QStringLiteral("Port"), kxtest::Server().port);
    conn.Params().SetValue(
        QStringLiteral("Database"),
        QStringLiteral("dbname=%1 user=%2").arg(kxtest::Server().database, kxtest::Server().user));
    EXPECT_EQ(SqlState([&] { conn.Open(); }), u"08001");
}

TEST_F(PgDatabaseTest, OpenSetsSessionAndIdentity) {
    EXPECT_EQ(Scalar(Conn(), QStringLiteral("SHOW standard_conforming_strings")), u"on");
    EXPECT_EQ(Scalar(Conn(), QStringLiteral("SHOW client_encoding")), u"UTF8");
    // The process ID known to the client must be that of the backend that answers, since it is
    // what another session needs to end this one.
    EXPECT_EQ(Scalar(Conn(), QStringLiteral("SELECT pg_backend_pid()")).toInt(), Conn().ServerProcessID());
    EXPECT_TRUE(Conn().ServerVersion().startsWith(u"PostgreSQL ")) << Conn().ServerVersion().toStdString();
    EXPECT_FALSE(Conn().IsEDB());
}

// The version is looked up at each call: the property first, then the environment variable, then
// what the server reported. Changes therefore show at once on the same connection.
TEST_F(PgDatabaseTest, ServerIdentityCanBeForced) {
    const QString edb = QStringLiteral(
        "PostgreSQL 12.3 (EnterpriseDB Advanced Server 12.3.4) on x86_64-pc-linux-gnu, compiled by gcc, "
        "64-bit");
    qputenv("KXP_FORCE_SERVER_VERSION", "PostgreSQL 9.6.24 enterprisedb build");
    EXPECT_TRUE(Conn().IsEDB());
    EXPECT_EQ(Conn().ServerVersion(), u"PostgreSQL 9.6.24 enterprisedb build");
    Conn().SetForcedServerVersion(edb);  // the property wins over the environment
    EXPECT_EQ(Conn().ServerVersion(), edb);
    qunsetenv("KXP_FORCE_SERVER_VERSION");
    // An empty string takes the forced version away. With the variable gone as well, the server's
    // own identity is back.
    Conn().SetForcedServerVersion(QString());
    EXPECT_FALSE(Conn().IsEDB());
}

TEST_F(PgDatabaseTest, SecondStatementInTheTextIsRefused) {
    Conn().ExecSQL(QStringLiteral("CREATE TABLE t (a int)"));
    // The text is refused as a whole, so the first statement does not run either. The count that
    // follows would itself raise if the DROP had been carried out.
    EXPECT_EQ(SqlState([&] { Conn().ExecSQL(QStringLiteral("SELECT 1; DROP TABLE t")); }), u"42601");
    EXPECT_EQ(Scalar(Conn(), QStringLiteral("SELECT count(*) FROM t")), u"0");
}

// Row 1 belongs to the outer level, row 2 goes with the inner rollback, and row 3 is kept by an
// inner commit. Only the outer commit makes 1 and 3 visible to others.
TEST_F(PgDatabaseTest, InnerRollbackKeepsTheOuterWork) {
    Conn().ExecSQL(QStringLiteral("CREATE TABLE t (a int)"));
    Conn().StartTransaction();
    Conn().ExecSQL(QStringLiteral("INSERT INTO t VALUES (1)"));
    Conn().StartTransaction();  // a savepoint
    EXPECT_EQ(Conn().TransactionLevels(), 2);
    Conn().ExecSQL(QStringLiteral("INSERT INTO t VALUES (2)"));
    Conn().Rollback();
    EXPECT_TRUE(Conn().InTransaction());
    Conn().StartTransaction();
    Conn().ExecSQL(QStringLiteral("INSERT INTO t VALUES (3)"));
    Conn().Commit();  // releases the savepoint only
    // A second session sees committed rows only, so a count of 0 shows that the inner Commit did
    // not end the real transaction.
    auto other = NewConnection();
    EXPECT_EQ(Scalar(*other, QStringLiteral("SELECT count(*) FROM t")), u"0");
    Conn().Commit();
    EXPECT_FALSE(Conn().InTransaction());
    EXPECT_EQ(Scalar(*other, QStringLiteral("SELECT string_agg(a::text, ',' ORDER BY a) FROM t")), u"1,3");
}

// The outer transaction is started by statement text and not by StartTransaction, so the
// connection has to notice it by itself. Otherwise the inner Rollback would discard row 1 as well.
TEST_F(PgDatabaseTest, StartTransactionInsideAPlainBeginOpensASavepoint) {
    Conn().ExecSQL(QStringLiteral("CREATE TABLE t (a int)"));
    Conn().ExecSQL(QStringLiteral("BEGIN"));
    Conn().ExecSQL(QStringLiteral("INSERT INTO t VALUES (1)"));
    Conn().StartTransaction();
    Conn().ExecSQL(QStringLiteral("INSERT INTO t VALUES (2)"));
    Conn().Rollback();
    EXPECT_TRUE(Conn().InTransaction());  // the window's own transaction goes on
    Conn().StartTransaction();
    Conn().Commit();
    EXPECT_TRUE(Conn().InTransaction());
    Conn().ExecSQL(QStringLiteral("COMMIT"));
    EXPECT_EQ(Scalar(Conn(), QStringLiteral("SELECT string_agg(a::text, ',') FROM t")), u"1");
}

TEST_F(PgDatabaseTest, CommitOfAFailedTransactionIsAFailure) {
    // A failing statement stands under its own savepoint; one that controls the transaction
    // runs bare and fails it.
    Conn().StartTransaction();
    EXPECT_EQ(SqlState([&] { Conn().ExecSQL(QStringLiteral("RELEASE SAVEPOINT nosuch")); }), u"3B001");
    EXPECT_TRUE(Conn().InFailedTransaction());
    // PostgreSQL answers COMMIT in a failed transaction with a rollback and no error. The
    // connection raises 40000 instead, so that the caller does not take the work as saved.
    EXPECT_EQ(SqlState([&] { Conn().Commit(); }), u"40000");
    EXPECT_FALSE(Conn().InTransaction());
    // The level count is back at zero although Commit raised, so no Rollback is due afterwards.
    EXPECT_EQ(Conn().TransactionLevels(), 0);

    // The same when COMMIT comes as statement text.
    Conn().ExecSQL(QStringLiteral("BEGIN"));
    EXPECT_EQ(SqlState([&] { Conn().ExecSQL(QStringLiteral("RELEASE SAVEPOINT nosuch")); }), u"3B001");
    EXPECT_EQ(SqlState([&] { Conn().ExecSQL(QStringLiteral("commit")); }), u"40000");
    EXPECT_FALSE(Conn().InTransaction());
}

TEST_F(PgDatabaseTest, FailedInnerLevelRaisesOnCommitAndRollsBackCleanly) {
    Conn().ExecSQL(QStringLiteral("CREATE TABLE t (a int)"));
    Conn().StartTransaction();
    Conn().ExecSQL(QStringLiteral("INSERT INTO t VALUES (1)"));
    Conn().StartTransaction();
    EXPECT_EQ(SqlState([&] { Conn().ExecSQL(QStringLiteral("ROLLBACK TO SAVEPOINT nosuch")); }), u"3B001");
    EXPECT_EQ(SqlState([&] { Conn().Commit(); }), u"25P02");  // RELEASE refused, level stays
    EXPECT_EQ(Conn().TransactionLevels(), 2);
    // Rolling back to the savepoint also ends the failed state, so the outer level can still
    // commit row 1.
    Conn().Rollback();
    EXPECT_FALSE(Conn().InFailedTransaction());
    Conn().Commit();
    EXPECT_EQ(Scalar(Conn(), QStringLiteral("SELECT count(*) FROM t")), u"1");
}

TEST_F(PgDatabaseTest, WaitHandlerCancelsARunningStatement) {
    int calls = 0;
    // Returning true asks for the running statement to be cancelled, here from the third call on.
    // The server then reports 57014.
    TWaitHandlerScope scope([&] { return ++calls >= 3; });
    EXPECT_EQ(SqlState([&] { Conn().ExecSQL(QStringLiteral("SELECT pg_sleep(30)")); }), u"57014");
    EXPECT_GE(calls, 3);
    EXPECT_EQ(Scalar(Conn(), QStringLiteral("SELECT 1")), u"1");  // the connection goes on
}

TEST_F(PgDatabaseTest, CancelFromAnotherThread) {
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        // A cancel that arrives before the statement has started has no effect, so it is repeated
        // until the main thread reports the end.
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            Conn().Cancel();
        }
    });
    const QString state = SqlState([&] { Conn().ExecSQL(QStringLiteral("SELECT pg_sleep(30)")); });
    done = true;
    // The thread uses the connection, so it must have ended before the test returns and the
    // fixture cleans up.
    canceller.join();
    EXPECT_EQ(state, u"57014");
}

TEST_F(PgDatabaseTest, SecondStatementWhileBusyIsRefused) {
    bool refused = false;
    // The handler runs while pg_sleep is still waiting, which makes its own ExecSQL a second
    // statement on a busy connection.
    TWaitHandlerScope scope([&] {
        try {
            Conn().ExecSQL(QStringLiteral("SELECT 1"));
        } catch (const EFDException& e) {
            // The refusal must be a plain EFDException. An EFDDBEngineException would leave the
            // flag false.
            refused = !dynamic_cast<const EFDDBEngineException*>(&e);
        }
        // Cancels the outer statement, which would otherwise sleep out its 30 seconds.
        return true;
    });
    EXPECT_EQ(SqlState([&] { Conn().ExecSQL(QStringLiteral("SELECT pg_sleep(30)")); }), u"57014");
    EXPECT_TRUE(refused);
}

TEST_F(PgDatabaseTest, NoticesReachTheirOwnConnectionOnly) {
    auto other = NewConnection();
    QList<TFDServerMessage> mine, theirs;
    QObject::connect(&Conn(), &TFDConnection::Notice, [&](const TFDServerMessage& m) { mine.append(m); });
    QObject::connect(other.get(), &TFDConnection::Notice,
                     [&](const TFDServerMessage& m) { theirs.append(m); });
    Conn().ExecSQL(QStringLiteral("DO $$BEGIN RAISE NOTICE 'hello %', 42 USING HINT = 'h'; END$$"));
    // ASSERT stops the test here if the list is empty, since the lines below index its first
    // entry.
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].Severity, u"NOTICE");
    EXPECT_EQ(mine[0].SQLState, u"00000");
    EXPECT_EQ(mine[0].Message, u"hello 42");
    EXPECT_EQ(mine[0].Hint, u"h");
    // The text joins prefix, severity and message; the hint is not part of it.
    EXPECT_EQ(mine[0].Text(), u"[FireDAC][Phys][PG][libpq] NOTICE: hello 42");
    EXPECT_TRUE(theirs.isEmpty());
}

TEST_F(PgDatabaseTest, LostConnectionRaises) {
    auto other = NewConnection();
    const int pid = Conn().ServerProcessID();
    TFDQuery kill(other.get());
    // The second argument is a timeout in milliseconds. It makes the server wait for the backend
    // to end, so the next statement meets a connection that is already gone.
    kill.SetSQL(QStringLiteral("SELECT pg_terminate_backend(:pid, 5000)"));
    kill.ParamByName(QStringLiteral("pid")).SetAsInteger(pid);
    kill.Open();
    const QString state = SqlState([&] { Conn().ExecSQL(QStringLiteral("SELECT 1")); });
    // Which state arrives depends on timing: 57P01 if the server's farewell message is still read,
    // 08006 if only the broken connection is seen.
    EXPECT_TRUE(state == u"57P01" || state == u"08006") << state.toStdString();
    EXPECT_FALSE(Conn().Connected());
    Conn().Open();  // opens anew
    EXPECT_EQ(Scalar(Conn(), QStringLiteral("SELECT 1")), u"1");
}

}  // namespace
