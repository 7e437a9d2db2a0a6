// Results that cannot be read again from the server: the compact row store, statements that
// cannot be a cursor read row by row into it, and SELECTs with a locking clause read through a
// forward-only cursor that lives in the transaction.

#include <gtest/gtest.h>

#include <optional>

#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/db/fdrowstore.h"

namespace {

using kxtest::EngineError;
using kxtest::PgDatabaseTest;

TEST(RowPage, KeepsNullsEmptyValuesAndLengthsApart) {
    TFDRowPage page(3);
    // The NULL and the empty value both have length 0. Only the null pointer tells them apart.
    const char* row1[] = {"abc", "", nullptr};
    const int len1[] = {3, 0, 0};
    const char* row2[] = {nullptr, "x\0y", "日本"};
    // Lengths count bytes: the embedded NUL is included in the 3, and the two characters after it
    // take 6 bytes in UTF-8.
    const int len2[] = {0, 3, 6};
    page.AppendRow(row1, len1);
    page.AppendRow(row2, len2);
    ASSERT_EQ(page.Rows(), 2);
    // std::nullopt stands for an expected NULL.
    struct TCase {
        int row, column;
        std::optional<QByteArray> value;
    };
    const TCase cases[] = {
        {0, 0, QByteArray("abc")},     {0, 1, QByteArray("")},  // empty is not NULL
        {0, 2, std::nullopt},          {1, 0, std::nullopt},
        {1, 1, QByteArray("x\0y", 3)}, {1, 2, QByteArray("日本")},
    };
    for (const TCase& c : cases) {
        // If Value left this at -1, QByteArray would measure up to the first NUL and "x\0y" would
        // come out as one byte.
        int length = -1;
        const char* v = page.Value(c.row, c.column, &length);
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        ASSERT_EQ(v != nullptr, c.value.has_value());
        EXPECT_EQ(page.IsNull(c.row, c.column), !c.value);
        if (!v) continue;
        EXPECT_EQ(QByteArray(v, length), *c.value);
        EXPECT_EQ(v[length], '\0');  // readers that need a terminated value get one
    }
    // One past the last row or column gives null, just as a NULL value does.
    int length = 0;
    EXPECT_EQ(page.Value(2, 0, &length), nullptr);
    EXPECT_EQ(page.Value(0, 3, &length), nullptr);

    // Rows without columns still count.
    TFDRowPage none(0);
    // With no columns there is nothing to read, so null arrays are accepted.
    none.AppendRow(nullptr, nullptr);
    EXPECT_EQ(none.Rows(), 1);
}

// Gives the tests a table and a procedure whose names contain quotes, blanks and a semicolon, so
// code that examines the SQL has to respect quoting. A second session observes from outside what
// is committed and what is locked.
class RowStoreTest : public PgDatabaseTest {
protected:
    void SetUp() override {
        PgDatabaseTest::SetUp();
        // The real table name is Ta"b; le, and the semicolon in it must not be taken for the end
        // of the statement.
        Conn().ExecSQL(
            QStringLiteral("CREATE TABLE \"Ta\"\"b; le\" (id int PRIMARY KEY, \"v a\"\"l\" text);"));
        // The dollar-quoted body holds semicolons of its own. The procedure doubles its argument.
        Conn().ExecSQL(QStringLiteral(
            "CREATE PROCEDURE \"pr\"\"oc\"(INOUT n int) LANGUAGE plpgsql AS $body$ BEGIN n := n * 2; "
            "END $body$"));
        m_other = NewConnection();
    }
    void TearDown() override {
        // The second session closes before the base class tears down, the reverse of SetUp.
        m_other.reset();
        PgDatabaseTest::TearDown();
    }
    // Inserts ids 1 to rows with the texts r1, r2 and so on. The ids are primary keys, so a second
    // call in the same test would collide.
    void Fill(int rows) {
        Conn().ExecSQL(
            QStringLiteral("INSERT INTO \"Ta\"\"b; le\" SELECT g, 'r' || g FROM generate_series(1, %1) g")
                .arg(rows));
    }
    // What a second session sees committed.
    QString Committed(const QString& sql) {
        TFDQuery q(m_other.get());
        q.SetParamCreate(false);
        q.Open(sql);
        return q.Fields(0).AsString();
    }
    // True when a second session cannot lock row id.
    bool Locked(int id) {
        TFDQuery q(m_other.get());
        q.SetParamCreate(false);
        // NOWAIT makes a conflict fail at once with 55P03. Waiting would hang the test, since the
        // session holding the lock runs in the same thread. FOR UPDATE conflicts with even the
        // weakest row lock, so one probe serves for the different clauses. A lock the probe does
        // obtain goes when q is destroyed.
        const EFDDBEngineException e = EngineError([&] {
            q.Open(QStringLiteral("SELECT id FROM \"Ta\"\"b; le\" WHERE id = %1 FOR UPDATE NOWAIT").arg(id));
        });
        return e.SQLState() == u"55P03";
    }
    std::unique_ptr<TFDConnection> m_other;
};

// Walks every record forward, back and by jumps, checking the first column against
// expected(recNo).
template <typename F>
void Walk(TFDQuery& q, int rows, F expected) {
    // A failed ASSERT leaves just this function; the calling test goes on.
    ASSERT_TRUE(q.Active());
    int seen = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        ++seen;
        ASSERT_EQ(q.Fields(0).AsInteger(), expected(q.RecNo())) << q.RecNo();
    }
    EXPECT_EQ(seen, rows);
    EXPECT_EQ(q.RecordCount(), rows);
    q.Last();
    EXPECT_EQ(q.Fields(0).AsInteger(), expected(rows));
    // The last pass calls Prior on record 1, which stays there and sets Bof.
    for (int n = rows; n >= 1; --n) {
        ASSERT_EQ(q.Fields(0).AsInteger(), expected(n)) << n;
        q.Prior();
    }
    EXPECT_TRUE(q.Bof());
    // Jumps to the middle, then asks for more steps back than exist. With 25 rows that is record
    // 13 and a move of -12 instead of -25; with a single row it is record 1 and a move of 0.
    q.SetRecNo(rows / 2 + 1);
    EXPECT_EQ(q.Fields(0).AsInteger(), expected(rows / 2 + 1));
    EXPECT_EQ(q.MoveBy(-rows), -(rows / 2));
    EXPECT_EQ(q.Fields(0).AsInteger(), expected(1));
}

TEST_F(RowStoreTest, StatementsThatCannotBeCursorsAreReadRowByRowIntoPages) {
    Fill(10);
    // A rows value of -1 leaves the count open, and a null first skips the walk where the first
    // column has no expected integer. The lambdas must not capture, as they convert to a plain
    // function pointer.
    struct TCase {
        const char* name;
        QString sql;
        int rows;
        int (*first)(int recNo);  // the first column of record recNo
    };
    // The cases build on each other in this order: ids 1 to 10 exist, 11 to 35 are added, the
    // first ten are updated and the five above 30 are deleted.
    const TCase cases[] = {
        {"insert returning with a dollar-quoted value",
         QStringLiteral("INSERT INTO \"Ta\"\"b; le\" SELECT g, $x$it's; -- no comment$x$ FROM "
                        "generate_series(11, 35) g RETURNING id, \"v a\"\"l\""),
         25, [](int n) { return n + 10; }},
        {"data-modifying WITH",
         QStringLiteral(
             "WITH u AS (UPDATE \"Ta\"\"b; le\" SET \"v a\"\"l\" = 'u' WHERE id <= 10 RETURNING id) "
             "SELECT id FROM u ORDER BY id"),
         10, [](int n) { return n; }},
        {"delete returning", QStringLiteral("DELETE FROM \"Ta\"\"b; le\" WHERE id > 30 RETURNING id"), 5,
         nullptr},
        {"call", QStringLiteral("CALL \"pr\"\"oc\"(21)"), 1, [](int) { return 42; }},
        {"show", QStringLiteral("SHOW standard_conforming_strings"), 1, nullptr},
        {"explain", QStringLiteral("EXPLAIN SELECT * FROM \"Ta\"\"b; le\""), -1, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFDQuery q(&Conn());
        q.SetParamCreate(false);
        q.SetFetchPageSize(4);
        q.SetMaxCachedPages(2);
        q.Open(c.sql);
        EXPECT_FALSE(q.CursorBased());
        const int rows = q.RecordCount();
        if (c.rows >= 0) {
            EXPECT_EQ(rows, c.rows);
        }
        EXPECT_GE(rows, 1);
        // Every row stays, in pages of the page size, however few pages a cursor would keep.
        EXPECT_EQ(q.RowsHeld(), rows);
        // Rounded up to whole pages: 25 rows take 7 pages, 5 rows take 2 and a single row takes 1,
        // although the query is limited to 2 cached pages.
        EXPECT_EQ(q.PagesHeld(), (rows + 3) / 4);
        if (c.first) Walk(q, rows, c.first);
    }
    // Each ran once.
    EXPECT_EQ(Committed(QStringLiteral("SELECT count(*) || '/' || count(*) FILTER (WHERE \"v a\"\"l\" = "
                                       "$x$it's; -- no comment$x$) FROM \"Ta\"\"b; le\"")),
              u"30/20");
}

TEST_F(RowStoreTest, StoredResultKeepsTypesNullsAndPostsByThePrimaryKey) {
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.SetFetchPageSize(3);
    // Even ids get NULL and odd ids the empty string, so records 2 and 5 check that a stored page
    // keeps the two apart.
    q.Open(
        QStringLiteral("INSERT INTO \"Ta\"\"b; le\" SELECT g, CASE WHEN g % 2 = 0 THEN NULL ELSE '' END "
                       "FROM generate_series(1, 7) g RETURNING *"));
    ASSERT_EQ(q.FieldCount(), 2);
    // The doubled quote in the SQL stands for one quote in the name.
    EXPECT_EQ(q.Fields(1).FieldName(), u"v a\"l");
    q.SetRecNo(2);
    EXPECT_TRUE(q.Fields(1).IsNull());
    q.SetRecNo(5);
    EXPECT_FALSE(q.Fields(1).IsNull());
    EXPECT_EQ(q.Fields(1).AsString(), u"");

    // Rows that came back from the table are posted by its key, as a cursor's rows are.
    ASSERT_TRUE(q.CanModify());
    q.Edit();
    q.Fields(1).SetAsString(QStringLiteral("posted"));
    q.Post();
    EXPECT_EQ(q.Fields(1).AsString(), u"posted");
    EXPECT_EQ(Committed(QStringLiteral("SELECT \"v a\"\"l\" FROM \"Ta\"\"b; le\" WHERE id = 5")), u"posted");
    // Moving away and back reads the row from the store again. The INSERT cannot be repeated to
    // refresh it, so Post must have updated the stored row too.
    q.Prior();
    q.Next();
    EXPECT_EQ(q.Fields(1).AsString(), u"posted");
}

// In PostgreSQL an error normally spoils the whole transaction. Here the failing statement alone
// is undone, and the user's earlier insert survives.
TEST_F(RowStoreTest, FailuresInsideTheUsersTransactionKeepItsWork) {
    Fill(10);
    Conn().StartTransaction();
    Conn().ExecSQL(QStringLiteral("INSERT INTO \"Ta\"\"b; le\" VALUES (100, 'pending')"));
    // The last statement divides by zero at id 9, beyond the first page of 4, so the error can
    // surface while reading on rather than in Open. That is why the loop also calls Last.
    const QString failing[] = {
        // Fails as it runs, before any row.
        QStringLiteral("INSERT INTO \"Ta\"\"b; le\" VALUES (1, 'dup') RETURNING id"),
        // Fails after rows were read: the fourth row divides by zero.
        QStringLiteral(
            "WITH u AS (UPDATE \"Ta\"\"b; le\" SET \"v a\"\"l\" = 'w' WHERE id <= 10 RETURNING id) "
            "SELECT 1 / (id - 4) FROM u"),
        QStringLiteral("SELECT id / (id - 9) FROM \"Ta\"\"b; le\" ORDER BY id FOR UPDATE"),
    };
    for (const QString& sql : failing) {
        SCOPED_TRACE(sql.toStdString());
        TFDQuery q(&Conn());
        q.SetParamCreate(false);
        q.SetFetchPageSize(4);
        EXPECT_FALSE(EngineError([&] {
                         q.Open(sql);
                         q.Last();
                     })
                         .SQLState()
                         .isEmpty());
        // Were the transaction failed, the server would refuse the next statement of the loop and
        // the checks after it.
        EXPECT_FALSE(Conn().InFailedTransaction());
    }
    TFDQuery check(&Conn());
    check.SetParamCreate(false);
    check.Open(QStringLiteral("SELECT \"v a\"\"l\" FROM \"Ta\"\"b; le\" WHERE id = 100"));
    EXPECT_EQ(check.Fields(0).AsString(), u"pending");
    // The UPDATE had already changed rows when the division failed. None of those changes may
    // remain.
    check.Open(QStringLiteral("SELECT count(*) FROM \"Ta\"\"b; le\" WHERE \"v a\"\"l\" = 'w'"));
    EXPECT_EQ(check.Fields(0).AsInteger(), 0);
    check.Close();
    Conn().Rollback();
}

TEST_F(RowStoreTest, LockingSelectsReadInPagesAndHoldTheirLocksInTheUsersTransaction) {
    Fill(25);
    // Covers the four lock strengths and a clause with OF and SKIP LOCKED. The statement built
    // from it also ends in a semicolon, which must not get in the way of the cursor.
    const char* clauses[] = {"FOR UPDATE", "FOR NO KEY UPDATE", "FOR SHARE", "FOR KEY SHARE",
                             "FOR UPDATE OF t SKIP LOCKED"};
    for (const char* clause : clauses) {
        SCOPED_TRACE(clause);
        Conn().StartTransaction();
        {
            TFDQuery q(&Conn());
            q.SetParamCreate(false);
            q.SetFetchPageSize(4);
            q.Open(
                QStringLiteral("SELECT id, \"v a\"\"l\" FROM \"Ta\"\"b; le\" t ORDER BY id %1;").arg(clause));
            ASSERT_TRUE(q.CursorBased());
            EXPECT_EQ(q.RowsHeld(), 4);  // the first page only
            // Locks are taken as rows are fetched, so the first page is enough to lock id 1.
            EXPECT_TRUE(Locked(1));
            Walk(q, 25, [](int n) { return n; });
            EXPECT_EQ(q.RowsHeld(), 25);  // read forward once, kept for moving back
            EXPECT_TRUE(Locked(25));
        }
        // Closing the result leaves the locks to the user's transaction.
        EXPECT_TRUE(Conn().InTransaction());
        EXPECT_TRUE(Locked(25));
        Conn().Rollback();
        // The rollback frees the rows, so the next clause starts without leftover locks.
        EXPECT_FALSE(Locked(25));
    }
}

TEST_F(RowStoreTest, LockingSelectOutsideATransactionHoldsItsLocksUntilClosedAndKeepsPosts) {
    Fill(9);
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.SetFetchPageSize(4);
    // Ids 3 to 9 match, seven records. The first page of 4 holds ids 3 to 6, which is why 9 is
    // still free below, while id 1 is not part of the result.
    q.Open(QStringLiteral("SELECT * FROM \"Ta\"\"b; le\" WHERE id > 2 ORDER BY id FOR UPDATE"));
    ASSERT_TRUE(q.CursorBased());
    // No transaction was open, so the query started one to keep its locks.
    EXPECT_TRUE(Conn().InTransaction());
    EXPECT_TRUE(Locked(3));
    EXPECT_FALSE(Locked(1));
    EXPECT_FALSE(Locked(9));  // not read yet

    ASSERT_TRUE(q.CanModify());
    // Record 6 is id 8. Reaching it fetches the second page, ids 7 to 9, and thereby locks 9.
    q.SetRecNo(6);  // past the first page
    EXPECT_TRUE(Locked(9));
    q.Edit();
    q.Fields(1).SetAsString(QStringLiteral("kept"));
    q.Post();
    // The post is part of the query's open transaction, so the other session still sees the old
    // text.
    EXPECT_EQ(Committed(QStringLiteral("SELECT \"v a\"\"l\" FROM \"Ta\"\"b; le\" WHERE id = 8")), u"r8");
    EXPECT_EQ(q.RecordCount(), 7);
    // The cursor cannot go back, so this record comes from the rows kept in memory.
    q.First();
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);

    // Closing commits the transaction the query began, which releases the locks and makes the
    // posted text visible to others.
    q.Close();
    EXPECT_FALSE(Conn().InTransaction());
    EXPECT_FALSE(Locked(3));
    EXPECT_EQ(Committed(QStringLiteral("SELECT \"v a\"\"l\" FROM \"Ta\"\"b; le\" WHERE id = 8")), u"kept");

    // Reopened, the result takes a new transaction of its own; an empty one too.
    q.Open(QStringLiteral("SELECT * FROM \"Ta\"\"b; le\" WHERE id < 0 FOR SHARE"));
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(Conn().InTransaction());
    q.Close();
    EXPECT_FALSE(Conn().InTransaction());
}

TEST_F(RowStoreTest, LockingSelectsTransactionEndedByTheUserIsNotEndedAgain) {
    Fill(9);
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.SetFetchPageSize(4);
    q.Open(QStringLiteral("SELECT id FROM \"Ta\"\"b; le\" ORDER BY id FOR UPDATE"));
    // Ends the query's own transaction through plain SQL, which takes the cursor with it.
    Conn().ExecSQL(QStringLiteral("ROLLBACK"));
    // The user's next transaction is theirs: closing the result must not commit it.
    Conn().ExecSQL(QStringLiteral("BEGIN"));
    Conn().ExecSQL(QStringLiteral("INSERT INTO \"Ta\"\"b; le\" VALUES (50, 'theirs')"));
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);  // rows read stay readable
    // Record 8 lies beyond the first page of 4 and would need the vanished cursor. The error must
    // not fail the user's new transaction either.
    EXPECT_EQ(EngineError([&] { q.SetRecNo(8); }).SQLState(), u"34000");
    EXPECT_FALSE(Conn().InFailedTransaction());
    q.Close();
    // The query has to notice that the transaction now open is not the one it started. The other
    // session finding no row 50 confirms that nothing was committed.
    EXPECT_TRUE(Conn().InTransaction());
    EXPECT_EQ(Committed(QStringLiteral("SELECT count(*) FROM \"Ta\"\"b; le\" WHERE id = 50")), u"0");
    Conn().ExecSQL(QStringLiteral("ROLLBACK"));
}

}  // namespace
