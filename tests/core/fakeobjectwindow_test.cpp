// The connection-window stand-in that later tests share.

#include <gtest/gtest.h>

#include <algorithm>

#include "fakeobjectwindow.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/messages.h"
#include "testenv.h"

namespace {

class FakeObjectWindow : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        Db = std::make_unique<kxtest::TPgTempDatabase>();
        Window = std::make_unique<kxtest::TFakeObjectWindow>(*Db);
    }
    void TearDown() override {
        // The window was built on the database, so it has to go first.
        Window.reset();
        Db.reset();
    }

    // Uses a query of its own, so that counting does not disturb qryCommand, whose state the tests
    // examine. Sql must return a number in the first column of its first row.
    qint64 Count(const QString& Sql) {
        TFDQuery q(&Window->dbsMain());
        q.Open(Sql);
        return q.Fields(0).AsLargeInt();
    }

    std::unique_ptr<kxtest::TPgTempDatabase> Db;
    std::unique_ptr<kxtest::TFakeObjectWindow> Window;
};

TEST_F(FakeObjectWindow, ExecuteSQLRunsOneCommandAndClosesTheQuery) {
    Window->ExecuteSQL(u"CREATE TABLE t (a text)"_qs);
    // No parameters: ":a" stays text.
    Window->ExecuteSQL(u"INSERT INTO t VALUES (':a')"_qs);
    // A statement that returns rows is accepted too, and the query must not stay open on them.
    Window->ExecuteSQL(u"SELECT a FROM t WHERE a = ':a'"_qs);
    EXPECT_FALSE(Window->qryCommand().Active());
    EXPECT_EQ(Window->qryCommand().Params().Count(), 0);
    EXPECT_EQ(Count(u"SELECT count(*) FROM t WHERE a = ':a'"_qs), 1);

    // It runs in the connection's transaction.
    Window->dbsMain().StartTransaction();
    Window->ExecuteSQL(u"INSERT INTO t VALUES ('b')"_qs);
    // Had the insert run outside this transaction, the row 'b' would survive the rollback and the
    // count would be 2.
    Window->dbsMain().Rollback();
    EXPECT_EQ(Count(u"SELECT count(*) FROM t"_qs), 1);

    // The second text holds two commands and must be refused as a whole. The final count shows it:
    // a kept INSERT would make it 2, and a completed DROP would make the count itself fail.
    const QString failing[] = {u"SELECT * FROM missing_table"_qs,
                               u"INSERT INTO t VALUES ('x'); DROP TABLE t"_qs};
    for (const QString& sql : failing) {
        EXPECT_THROW(Window->ExecuteSQL(sql), EFDDBEngineException) << sql.toStdString();
        EXPECT_FALSE(Window->qryCommand().Active());
    }
    EXPECT_EQ(Count(u"SELECT count(*) FROM t"_qs), 1);
}

TEST_F(FakeObjectWindow, SchemaListKeepsPgCatalogAndDropsOtherSystemSchemas) {
    Window->ExecuteSQL(u"CREATE SCHEMA \"Zeta\""_qs);
    Window->ExecuteSQL(u"CREATE SCHEMA pgx"_qs);
    // The old entry shows that the list is replaced, not added to.
    QStringList schemas{u"stale"_qs};
    Window->GetSchemaInfo(schemas, false);
    EXPECT_TRUE(schemas.contains(u"public"_qs));
    EXPECT_TRUE(schemas.contains(u"pg_catalog"_qs));
    EXPECT_TRUE(schemas.contains(u"information_schema"_qs));
    EXPECT_TRUE(schemas.contains(u"Zeta"_qs));
    EXPECT_TRUE(schemas.contains(u"pgx"_qs));  // "pg" without "_" is no system schema
    EXPECT_FALSE(schemas.contains(u"pg_toast"_qs));
    EXPECT_FALSE(schemas.contains(u"stale"_qs));
    // ORDER BY 1 on the name type sorts by bytes.
    EXPECT_TRUE(std::is_sorted(schemas.begin(), schemas.end())) << schemas.join(u' ').toStdString();
    // In byte order capitals come before small letters, so Zeta precedes information_schema and
    // the others. The quotes in CREATE SCHEMA are what keep its capital.
    EXPECT_EQ(schemas.first(), u"Zeta"_qs);
    EXPECT_FALSE(Window->qryCommand().Active());

    // The EDB branches only add conditions; this server has no nspparent, so they fail.
    Window->SetPostgresPlus(true);
    EXPECT_THROW(Window->GetSchemaInfo(schemas, false), EFDDBEngineException);
    // The statement is recorded even though it failed, so its text can still be checked after the
    // exception.
    EXPECT_TRUE(Window->ExecutedSQL().last().endsWith(
        u" AND ( NOT((nspparent != 0) AND (nspobjecttype = 0)) ) ORDER BY 1"_qs));
    // At this version the condition is expected without nspobjecttype.
    Window->SetDBVer(90100);
    EXPECT_THROW(Window->GetSchemaInfo(schemas, false), EFDDBEngineException);
    EXPECT_TRUE(Window->ExecutedSQL().last().endsWith(u" AND ( NOT(nspparent != 0)  ) ORDER BY 1"_qs));
}

TEST_F(FakeObjectWindow, CountsRefreshListMessages) {
    int seen = 0;
    Window->OnRefreshList = [&seen] { ++seen; };
    SendMessage(Window->Form(), WM_REFRESHLIST);
    // A different message between the two refreshes: three are sent, but only two may be counted.
    SendMessage(Window->Form(), WM_DBLISTCHANGED);
    SendMessage(Window->Form(), WM_REFRESHLIST);
    // No event loop runs between sending and checking, so the messages must have been handled
    // before SendMessage returned.
    EXPECT_EQ(Window->RefreshListCount(), 2);
    EXPECT_EQ(seen, 2);
    EXPECT_GE(Window->MYSID(), 1);
    EXPECT_GT(Window->FormID(), 0);
    // The version is expected as a six-digit number, such as 160004 for 16.4.
    EXPECT_GT(Window->DBVer(), 100000);
    EXPECT_LT(Window->DBVer(), 999999);
}

}  // namespace
