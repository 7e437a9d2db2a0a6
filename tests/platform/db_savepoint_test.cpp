// The savepoint rule of a shared connection: inside a transaction every statement stands under
// a savepoint of its own, so that its failure never takes the transaction's earlier work.

#include <gtest/gtest.h>

#include <functional>

#include "dbcapture.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdlex.h"
#include "platform/db/fdquery.h"

namespace {

using fdlex::TTransactionRule;
using kxtest::EngineError;
using kxtest::PgDatabaseTest;

// The rule comes from the leading key words, whatever their case, once comments are skipped: the
// nested comment before COMMIT PREPARED does not hide it, while a commit inside a string, quoted
// name, dollar body or comment leaves the statement Plain. Near misses stand beside their
// partners: "prepare transaction" is Control but "prepare p as" is Plain, "cluster" alone is
// OutsideBlock but "cluster t" is Plain, and concurrently_i is a name, not the key word.
TEST(TransactionRule, NamesTheStatementsThatNeedARuleOfTheirOwn) {
    using R = TTransactionRule;
    const struct {
        const char16_t* sql;
        R rule;
    } cases[] = {
        {u"commit", R::Control},
        {u"/* a /* nested */ b */ -- c\n  COMMIT PREPARED 'x'", R::Control},
        {u"End", R::Control},
        {u"rollback to savepoint a", R::Control},
        {u"ABORT", R::Control},
        {u"begin isolation level serializable", R::Control},
        {u"START TRANSACTION", R::Control},
        {u"savepoint a", R::Control},
        {u"release a", R::Control},
        {u"prepare transaction 'x'", R::Control},
        {u"prepare p as select 1", R::Plain},
        {u"select 'commit'", R::Plain},
        {u"\"commit\"", R::Plain},
        {u"-- commit\nselect 1", R::Plain},
        {u"$$commit$$", R::Plain},
        {u"insert into t values (1)", R::Plain},
        {u"vacuum (analyze) t", R::OutsideBlock},
        {u"create database x", R::OutsideBlock},
        {u"DROP TABLESPACE x", R::OutsideBlock},
        {u"alter system set work_mem = '8MB'", R::OutsideBlock},
        {u"create unique index concurrently i on t (a)", R::OutsideBlock},
        {u"create index concurrently_i on t (a)", R::Plain},
        {u"drop index concurrently i", R::OutsideBlock},
        {u"reindex index concurrently i", R::OutsideBlock},
        {u"reindex (verbose) schema s", R::OutsideBlock},
        {u"REINDEX INDEX \"s\".\"i\"", R::Plain},
        {u"alter table p detach partition c concurrently", R::OutsideBlock},
        {u"cluster", R::OutsideBlock},
        {u"cluster t", R::Plain},
        {u"discard all", R::OutsideBlock},
    };
    // The cases have no names, so the statement itself is printed to tell which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(fdlex::TransactionRuleOf(QString::fromUtf16(c.sql)), c.rule)
            << QString::fromUtf16(c.sql).toStdString();
}

// Each test starts inside an open transaction that holds one uncommitted row, so work lost through
// a failing statement shows up as a missing row 1.
class SavepointRule : public PgDatabaseTest {
protected:
    void SetUp() override {
        PgDatabaseTest::SetUp();
        // Created before BEGIN and so committed on its own: the table outlives a rollback, and a
        // second connection can see it.
        Conn().ExecSQL(QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, v text)"));
        Conn().ExecSQL(QStringLiteral("BEGIN"));
        Conn().ExecSQL(QStringLiteral("INSERT INTO t VALUES (1, 'pending')"));
    }
    // Commits and reads from a second connection what the first one committed.
    QString Committed() {
        // The commit has to come first, since another connection sees committed rows only. On a
        // failed transaction PostgreSQL turns COMMIT into a rollback, and the pending rows would
        // then be missing from the text.
        Conn().ExecSQL(QStringLiteral("COMMIT"));
        auto other = NewConnection();
        TFDQuery q(other.get());
        // One ordered string holds the whole table: rows (1, 'pending') and (2, 'after') read as
        // "1pending,2after".
        q.Open(QStringLiteral("SELECT string_agg(id::text || v, ',' ORDER BY id) FROM t"));
        return q.Fields(0).AsString();
    }
};

// The cases share one transaction and each fails by another route through the data layer. Damage
// done by one case would therefore also show in the cases after it.
TEST_F(SavepointRule, AFailingStatementLeavesTheTransactionsWorkWhole) {
    const struct {
        const char* name;
        // Proves that the statement failed for its own reason. 25P02 here would mean that an
        // earlier case had left the transaction failed.
        const char* sqlState;
        std::function<void(TFDConnection&)> run;
    } cases[] = {
        {"query read through a cursor", "22012",
         [](TFDConnection& c) { TFDQuery(&c).Open(QStringLiteral("SELECT 1/0")); }},
        {"query read whole (locking clause)", "22012",
         [](TFDConnection& c) { TFDQuery(&c).Open(QStringLiteral("SELECT 1/(id - 1) FROM t FOR UPDATE")); }},
        {"statement read whole (RETURNING)", "23505",
         [](TFDConnection& c) {
             // Row 1 is there since SetUp, so the primary key refuses this insert with 23505.
             TFDQuery(&c).Open(QStringLiteral("INSERT INTO t VALUES (1, 'x') RETURNING *"));
         }},
        {"query ExecSQL", "23505",
         [](TFDConnection& c) { TFDQuery(&c).ExecSQL(QStringLiteral("INSERT INTO t VALUES (1, 'x')")); }},
        {"cached statement", "22012",
         [](TFDConnection& c) {
             TFDQuery q(&c);
             q.SetCachedStatement(true);
             q.Open(QStringLiteral("SELECT 1/0"));
         }},
        {"prepare", "42P01",
         [](TFDConnection& c) {
             TFDQuery q(&c);
             q.SetSQL(QStringLiteral("SELECT * FROM nosuch"));
             q.Prepare();
         }},
        {"connection ExecSQL", "42601", [](TFDConnection& c) { c.ExecSQL(QStringLiteral("SELEC 1")); }},
        {"refused inside a transaction block", "25001",
         [](TFDConnection& c) { c.ExecSQL(QStringLiteral("VACUUM t")); }},
    };
    // Row 1 exists already. The pre-increment below gives id 2 after the first case and id 9 after
    // the eighth, without a duplicate key.
    int id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EngineError([&] { c.run(Conn()); }).SQLState(), QString::fromLatin1(c.sqlState));
        EXPECT_TRUE(Conn().InTransaction());
        EXPECT_FALSE(Conn().InFailedTransaction());
        // The transaction goes on: a later statement works in it.
        Conn().ExecSQL(QStringLiteral("INSERT INTO t VALUES (%1, 'after')").arg(++id));
    }
    // The row from SetUp and one row per case all reached the commit, and none of the refused 'x'
    // rows did.
    EXPECT_EQ(Committed(), u"1pending,2after,3after,4after,5after,6after,7after,8after,9after");
}

TEST_F(SavepointRule, EachStatementHasItsSavepointAndTransactionControlGoesBare) {
    // Started after SetUp, so the list begins with the update and its savepoint, not with BEGIN or
    // the first insert.
    kxtest::TStatementCapture capture;
    TFDQuery q(&Conn());
    q.ExecSQL(QStringLiteral("UPDATE t SET v = 'changed'"));
    const QStringList texts = capture.Texts();
    // An assertion, because the lines below index the list and must not run past its end.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[0].startsWith(u"SAVEPOINT "));
    EXPECT_EQ(texts[1], u"UPDATE t SET v = 'changed'");
    // Built from the first text, so the savepoint's name stays free: "SAVEPOINT s" must be
    // answered by "RELEASE SAVEPOINT s".
    EXPECT_EQ(texts[2], u"RELEASE "_qs + texts[0]);

    capture.Clear();
    // The leading comment must not hide the commit. Wrapped like other statements, it would be
    // followed by a RELEASE when the transaction and its savepoints are already gone.
    q.ExecSQL(QStringLiteral("/* done */ commit"));
    EXPECT_EQ(capture.Texts(), QStringList{u"/* done */ commit"_qs});
    // Outside a transaction nothing is added.
    capture.Clear();
    q.ExecSQL(QStringLiteral("UPDATE t SET v = 'again'"));
    EXPECT_EQ(capture.Texts(), QStringList{u"UPDATE t SET v = 'again'"_qs});
}

TEST_F(SavepointRule, ADroppedFailureStillRollsBackToTheSavepoint) {
    // An error routine that drops everything (as a filter may): the statement's failure is a
    // request's, and the transaction is restored although nothing was raised.
    std::vector<TFDErrorOrigin> origins;
    // The former routine is kept and put back straight after the statement. The lambda refers to
    // the local origins, so it must not stay installed beyond this test.
    const TFDRaiseErrorProc old =
        SetRaiseFDErrorProc([&](QObject*, const EFDException&, TFDErrorOrigin o) { origins.push_back(o); });
    TFDQuery q(&Conn());
    // Breaks the primary key, yet control comes back here normally because the routine above
    // raises nothing.
    q.ExecSQL(QStringLiteral("INSERT INTO t VALUES (1, 'again')"));
    SetRaiseFDErrorProc(old);
    EXPECT_EQ(origins, std::vector<TFDErrorOrigin>{TFDErrorOrigin::Request});
    EXPECT_FALSE(Conn().InFailedTransaction());
    // The refused row is absent and the pending one is kept, so the rollback went to the savepoint
    // and no further.
    EXPECT_EQ(Committed(), u"1pending");
}

// RELEASE belongs to the Control statements and is sent without a savepoint of its own, so nothing
// shields the transaction from its failure.
TEST_F(SavepointRule, AFailedTransactionGetsNoSavepoint) {
    // A failing transaction-control statement fails the transaction; from then on statements
    // run bare and fail until the rollback.
    EXPECT_EQ(EngineError([&] { Conn().ExecSQL(QStringLiteral("RELEASE SAVEPOINT nosuch")); }).SQLState(),
              u"3B001");
    // The rest of the test has a meaning only in a failed transaction, hence the assertion.
    ASSERT_TRUE(Conn().InFailedTransaction());
    kxtest::TStatementCapture capture;
    // In this state PostgreSQL refuses everything except the end of the transaction or a rollback
    // to a savepoint with 25P02. A SAVEPOINT sent ahead would be refused in the same way.
    EXPECT_EQ(EngineError([&] { Conn().ExecSQL(QStringLiteral("SELECT 1")); }).SQLState(), u"25P02");
    EXPECT_EQ(capture.Texts(), QStringList{u"SELECT 1"_qs});
    // Being a Control statement, ROLLBACK goes out bare and is accepted even here.
    Conn().ExecSQL(QStringLiteral("ROLLBACK"));
    EXPECT_FALSE(Conn().InTransaction());
}

}  // namespace
