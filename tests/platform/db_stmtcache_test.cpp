// The connection's cache of prepared statements for queries that opt in, on the sandbox server.

#include <gtest/gtest.h>

#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {

using kxtest::PgDatabaseTest;

// NM stands twice but is given once, so the lookup also covers a repeated parameter. It reads the
// system catalog and needs no table of its own.
const QString LookupText = QStringLiteral("SELECT relname FROM pg_class WHERE relname = :NM AND :NM <> ''");

// Runs the cached lookup for name; returns the row it found (empty when none).
QString Lookup(TFDQuery& q, const QString& name) {
    // The choice belongs to the query object and is made before Open. The text and parameter are
    // set anew each time, so repeated lookups meet the cache by their text.
    q.SetCachedStatement(true);
    q.SetSQL(LookupText);
    q.ParamByName(QStringLiteral("NM")).SetAsString(name);
    q.Open();
    // Read before Close, while the row is still open.
    const QString found = q.Eof() ? QString() : q.Fields(0).AsString();
    q.Close();
    return found;
}

// Asks the server and not the connection's own count, so the two can be compared. The view lists
// the statements of the current session, and the name pattern leaves out those that are not from
// the cache.
int ServerStatements(TFDConnection& conn) {
    TFDQuery q(&conn);
    q.Open(QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE name LIKE 'kx_cst%'"));
    return q.Fields(0).AsInteger();
}

// The text starts with DO and the DEALLOCATE runs inside it, so the server drops the statements
// without the connection noticing. A plain DEALLOCATE ALL would be recognised and would empty the
// cache.
const QString DeallocateBehindTheLayer = QStringLiteral("DO $$ BEGIN EXECUTE 'DEALLOCATE ALL'; END $$");

// Two query objects with the same text share one entry, whatever the parameter's value and whether
// or not a row is found.
TEST_F(PgDatabaseTest, CachedStatementIsPreparedOnceAndSharedByQueries) {
    TFDQuery a(&Conn()), b(&Conn());
    EXPECT_EQ(Lookup(a, QStringLiteral("pg_class")), u"pg_class");
    EXPECT_EQ(Lookup(b, QStringLiteral("pg_type")), u"pg_type");
    EXPECT_EQ(Lookup(a, QStringLiteral("no_such")), QString());
    EXPECT_EQ(Conn().CachedStatementCount(), 1);
    EXPECT_EQ(ServerStatements(Conn()), 1);

    // A query that does not opt in never enters the cache.
    TFDQuery plain(&Conn());
    plain.SetSQL(LookupText);
    plain.ParamByName(QStringLiteral("NM")).SetAsString(QStringLiteral("pg_proc"));
    plain.Open();
    EXPECT_EQ(plain.Fields(0).AsString(), u"pg_proc");
    EXPECT_EQ(Conn().CachedStatementCount(), 1);

    // ExecSQL shares the entry of its text.
    a.SetCachedStatement(true);
    a.SetSQL(LookupText);
    a.ParamByName(QStringLiteral("NM")).SetAsString(QStringLiteral("pg_class"));
    a.ExecSQL();
    // The lookup of pg_class selects one row, and ExecSQL reports it as the affected count.
    EXPECT_EQ(a.RowsAffected(), 1);
    EXPECT_EQ(ServerStatements(Conn()), 1);
}

// Outside a transaction the loss is repaired unseen: the second lookup returns its row without an
// error, and the count of one shows that the new statement took the old one's place.
TEST_F(PgDatabaseTest, LostCachedStatementIsPreparedAgainOnce) {
    TFDQuery q(&Conn());
    ASSERT_EQ(Lookup(q, QStringLiteral("pg_class")), u"pg_class");
    Conn().ExecSQL(DeallocateBehindTheLayer);
    // Makes sure that the statement is really gone; otherwise the next lookup would prove nothing.
    EXPECT_EQ(ServerStatements(Conn()), 0);
    EXPECT_EQ(Lookup(q, QStringLiteral("pg_type")), u"pg_type");
    EXPECT_EQ(ServerStatements(Conn()), 1);
    EXPECT_EQ(Conn().CachedStatementCount(), 1);
}

// Inside a transaction the same loss is raised to the caller instead of being repaired. The
// failure must also clear the dead entry, or the following lookup would fail again.
TEST_F(PgDatabaseTest, LostCachedStatementInsideTransactionFailsOnlyItselfAndWorksNextTime) {
    TFDQuery q(&Conn());
    ASSERT_EQ(Lookup(q, QStringLiteral("pg_class")), u"pg_class");
    Conn().StartTransaction();
    Conn().ExecSQL(DeallocateBehindTheLayer);
    try {
        Lookup(q, QStringLiteral("pg_type"));
        // Reached only when the lookup did not throw.
        ADD_FAILURE() << "no error";
    } catch (const EFDDBEngineException& e) {
        EXPECT_EQ(e.SQLState(), u"26000");
    }
    // The failure stood under its own savepoint.
    EXPECT_FALSE(Conn().InFailedTransaction());
    // Still in the same transaction, so the statement is prepared anew without a rollback in
    // between.
    EXPECT_EQ(Lookup(q, QStringLiteral("pg_type")), u"pg_type");
    Conn().Rollback();
}

// Unlike the DO block, these statements are seen by the connection, which forgets its entries at
// once. They run before StartTransaction because PostgreSQL refuses DISCARD ALL inside a
// transaction block.
TEST_F(PgDatabaseTest, DeallocateOrDiscardStatementEmptiesTheCache) {
    for (const QString& statement : {QStringLiteral("DEALLOCATE ALL"), QStringLiteral("DISCARD ALL")}) {
        SCOPED_TRACE(statement.toStdString());
        TFDQuery q(&Conn());
        ASSERT_EQ(Lookup(q, QStringLiteral("pg_class")), u"pg_class");
        Conn().ExecSQL(statement);
        EXPECT_EQ(Conn().CachedStatementCount(), 0);
        // Known beforehand, so a transaction is not failed by the lost statement.
        Conn().StartTransaction();
        EXPECT_EQ(Lookup(q, QStringLiteral("pg_type")), u"pg_type");
        EXPECT_FALSE(Conn().InFailedTransaction());
        Conn().Rollback();
    }
}

// Prepared statements end with their server session. An entry kept over Close would name a
// statement that the new session does not know.
TEST_F(PgDatabaseTest, CacheEmptiesWhenTheConnectionCloses) {
    TFDQuery q(&Conn());
    ASSERT_EQ(Lookup(q, QStringLiteral("pg_class")), u"pg_class");
    ASSERT_EQ(Conn().CachedStatementCount(), 1);
    Conn().Close();
    EXPECT_EQ(Conn().CachedStatementCount(), 0);
    Conn().Open();
    EXPECT_EQ(Lookup(q, QStringLiteral("pg_type")), u"pg_type");
    EXPECT_EQ(ServerStatements(Conn()), 1);
}

TEST_F(PgDatabaseTest, CachedStatementThatFailsToPrepareRaisesAndIsNotKept) {
    TFDQuery q(&Conn());
    q.SetCachedStatement(true);
    // The double colon is a cast and must not be read as the start of a parameter.
    q.SetSQL(QStringLiteral("SELECT :A::int FROM no_such_table"));
    q.ParamByName(QStringLiteral("A")).SetAsString(QStringLiteral("1"));
    try {
        q.Open();
        ADD_FAILURE() << "no error";
    } catch (const EFDDBEngineException& e) {
        EXPECT_EQ(e.SQLState(), u"42P01");
        // SELECT starts at 1, :A at 8, ::int at 10 and FROM at 16, which puts the table name at
        // 21.
        EXPECT_EQ(e.Position(), 21);  // in the caller's text, :A and all
    }
    // The failed preparation leaves no entry behind that a later query with this text could pick
    // up.
    EXPECT_EQ(Conn().CachedStatementCount(), 0);
}

}  // namespace
