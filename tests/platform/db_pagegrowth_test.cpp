// Reading a result on: pages that grow while the rows are read forward, a page size changed in
// the middle of a read, and rows that are computed once however they are scrolled.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "dbcapture.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {

using kxtest::EngineError;
using kxtest::PgDatabaseTest;

// The three ways a cursor result is read: outside a transaction (held and stored by the
// query's own COMMIT), inside the user's transaction, and forward only (a locking clause).
struct TReadCase {
    const char* name;
    bool inTransaction;
    bool locking;
};
const TReadCase ReadCases[] = {
    {"outside a transaction", false, false},
    {"inside a transaction", true, false},
    {"locking clause", false, true},
};

class PageGrowth : public PgDatabaseTest {
protected:
    void SetUp() override {
        PgDatabaseTest::SetUp();
        Conn().ExecSQL(QStringLiteral("CREATE TABLE \"Rows Of\" (id int PRIMARY KEY, \"V\" text)"));
        Conn().ExecSQL(
            QStringLiteral("INSERT INTO \"Rows Of\" SELECT g, 'v''' || g FROM generate_series(1, 300) g"));
    }
    void Begin(const TReadCase& c) {
        if (c.inTransaction) Conn().ExecSQL(QStringLiteral("BEGIN"));
    }
    void End(const TReadCase& c) {
        if (c.inTransaction) Conn().ExecSQL(QStringLiteral("ROLLBACK"));
    }
};

TEST_F(PageGrowth, APageSizeChangedMidReadLosesAndDoublesNoRow) {
    for (const TReadCase& c : ReadCases) {
        SCOPED_TRACE(c.name);
        Begin(c);
        {
            TFDQuery q(&Conn());
            q.SetParamCreate(false);
            q.SetFetchPageSize(3);
            q.SetMaxCachedPages(2);
            q.Open(QStringLiteral("SELECT id, \"V\" FROM \"Rows Of\" ORDER BY id") +
                   (c.locking ? QStringLiteral(" FOR UPDATE") : QString()));
            ASSERT_TRUE(q.CursorBased());
            auto at = [&] { return q.Fields(0).AsInteger(); };
            int seen = 0, maxHeld = 0;
            for (; !q.Eof(); q.Next()) {
                ++seen;
                ASSERT_EQ(at(), q.RecNo());
                ASSERT_EQ(q.Fields(1).AsString(), QStringLiteral("v'%1").arg(seen));
                maxHeld = std::max(maxHeld, q.RowsHeld());
                if (seen == 40) q.SetFetchPageSize(7);
                if (seen == 120) q.SetFetchPageSize(2);
            }
            EXPECT_EQ(seen, 300);
            EXPECT_EQ(q.RecNo(), 300);
            // Reading on made the pages larger than the two of three rows kept at first.
            if (!c.locking) {
                EXPECT_GT(maxHeld, 2 * 3);
            }
            // Back over pages that were dropped after they grew.
            for (int expected = 300; expected >= 1; --expected) {
                ASSERT_EQ(at(), expected);
                q.Prior();
            }
            EXPECT_TRUE(q.Bof());
            for (const int recNo : {250, 5, 299, 41, 121, 1}) {
                q.SetRecNo(recNo);
                EXPECT_EQ(at(), recNo);
                EXPECT_EQ(q.RecNo(), recNo);
            }
            EXPECT_EQ(q.MoveBy(60), 60);
            EXPECT_EQ(at(), 61);
            EXPECT_EQ(q.RecordCount(), 300);
            q.Last();
            EXPECT_EQ(at(), 300);
        }
        End(c);
    }
}

TEST_F(PageGrowth, TheSizeChangedBeforeTheEndIsCountedRight) {
    // The forward-only read counts the rest from wherever the last page ended.
    for (const TReadCase& c : ReadCases) {
        SCOPED_TRACE(c.name);
        Begin(c);
        {
            TFDQuery q(&Conn());
            q.SetParamCreate(false);
            q.SetFetchPageSize(4);
            q.Open(QStringLiteral("SELECT id FROM \"Rows Of\" ORDER BY id") +
                   (c.locking ? QStringLiteral(" FOR SHARE") : QString()));
            EXPECT_EQ(q.MoveBy(5), 5);
            q.SetFetchPageSize(5);
            EXPECT_EQ(q.RecordCount(), 300);
            EXPECT_EQ(q.Fields(0).AsInteger(), 6);
        }
        End(c);
    }
}

TEST_F(PageGrowth, VolatileRowsAreComputedOnceWhenScrolledBack) {
    Conn().ExecSQL(QStringLiteral("CREATE SEQUENCE \"Seq s\""));
    for (const TReadCase& c : ReadCases) {
        SCOPED_TRACE(c.name);
        Conn().ExecSQL(QStringLiteral("ALTER SEQUENCE \"Seq s\" RESTART"));
        Begin(c);
        {
            TFDQuery q(&Conn());
            q.SetParamCreate(false);
            q.SetFetchPageSize(3);
            q.SetMaxCachedPages(2);
            q.Open(QStringLiteral(
                       "SELECT id, nextval('\"Seq s\"') AS n, random() AS r FROM \"Rows Of\" ORDER BY id") +
                   (c.locking ? QStringLiteral(" FOR UPDATE") : QString()));
            std::vector<std::pair<qint64, QString>> first;
            for (; !q.Eof(); q.Next()) first.emplace_back(q.Fields(1).AsLargeInt(), q.Fields(2).AsString());
            ASSERT_EQ(first.size(), 300u);
            // Twice back and forth, over pages dropped and read again.
            for (int round = 0; round < 2; ++round) {
                for (int i = 300; i >= 1; --i) {
                    q.SetRecNo(i);
                    ASSERT_EQ(q.Fields(1).AsLargeInt(), first[i - 1].first) << i;
                    ASSERT_EQ(q.Fields(2).AsString(), first[i - 1].second) << i;
                }
                q.First();
                for (int i = 1; !q.Eof(); q.Next(), ++i)
                    ASSERT_EQ(q.Fields(1).AsLargeInt(), first[i - 1].first) << i;
            }
            q.WaitStored();
            TFDQuery count(&Conn());
            count.Open(QStringLiteral("SELECT last_value FROM \"Seq s\""));
            // nextval ran once for each row, and no more.
            EXPECT_EQ(count.Fields(0).AsLargeInt(), 300);
        }
        End(c);
    }
}

TEST_F(PageGrowth, ReadingOnInsideTheEditTransactionKeepsItsWork) {
    // The user's pending work stands in the transaction; every page read on stands under its
    // own savepoint, and a row that fails in a grown page leaves that work whole.
    Conn().ExecSQL(QStringLiteral("BEGIN"));
    Conn().ExecSQL(QStringLiteral("INSERT INTO \"Rows Of\" VALUES (1000, 'pending')"));
    kxtest::TStatementCapture capture;
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.SetFetchPageSize(3);
    q.Open(QStringLiteral("SELECT id, 10 / (id - 150) FROM \"Rows Of\" ORDER BY id"));
    const EFDDBEngineException e = EngineError([&] {
        for (; !q.Eof(); q.Next()) ASSERT_LT(q.Fields(0).AsInteger(), 150);
    });
    EXPECT_EQ(e.SQLState(), u"22012");
    EXPECT_TRUE(Conn().InTransaction());
    EXPECT_FALSE(Conn().InFailedTransaction());
    const QStringList texts = capture.Texts();
    int fetches = 0;
    for (int i = 0; i < texts.size(); ++i) {
        if (!texts[i].startsWith(u"FETCH ")) continue;
        ++fetches;
        ASSERT_GT(i, 0);
        EXPECT_TRUE(texts[i - 1].startsWith(u"SAVEPOINT ")) << texts[i].toStdString();
    }
    // 149 rows in pages of 3, 6, 12 … : a handful of fetches, not fifty.
    EXPECT_GE(fetches, 5);
    EXPECT_LE(fetches, 8);
    q.Close();
    TFDQuery pending(&Conn());
    pending.Open(QStringLiteral("SELECT \"V\" FROM \"Rows Of\" WHERE id = 1000"));
    EXPECT_EQ(pending.Fields(0).AsString(), u"pending");
    Conn().ExecSQL(QStringLiteral("ROLLBACK"));
}

}  // namespace
