// Quoting against the sandbox server: the key-word table, names in CREATE TABLE and literals
// read back by SELECT.

#include <gtest/gtest.h>

#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {

// Saves and restores the global UseLowerName around each test, because a test that stops early
// would otherwise leave its setting to the following ones.
class QuoteServerTest : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        PgDatabaseTest::SetUp();
        m_saved = GlobalOption.UseLowerName;
    }
    void TearDown() override {
        GlobalOption.UseLowerName = m_saved;
        PgDatabaseTest::TearDown();
    }

private:
    bool m_saved = false;
};

// Every word the sandbox keeps from being a bare table, column, type or function name is in the
// table, which also holds the words of newer and older servers.
TEST_F(QuoteServerTest, KeywordTableCoversTheServers) {
    TFDQuery q(&Conn());
    // R is reserved, T reserved except as a function or type name, and C unreserved but not usable
    // as a function or type name. Plain unreserved words are left out.
    q.SetSQL(QStringLiteral("SELECT word FROM pg_get_keywords() WHERE catcode IN ('R', 'T', 'C')"));
    q.Open();
    QStringList server;
    for (; !q.Eof(); q.Next()) server << q.Fields(0).AsString();
    // Without this an empty result would let the loop pass having checked nothing.
    ASSERT_GT(server.size(), 100);
    for (const QString& w : server) EXPECT_TRUE(IsIdentKeyword(w)) << w.toStdString();
}

TEST_F(QuoteServerTest, CreateTableWithQuotedNamesGivesTheNames) {
    // Emp and emp must coexist, which fails if case is folded. The last name holds quotes, a
    // semicolon and comment marks, and must remain one identifier.
    const QString names[] = {u"Emp"_qs, u"my table"_qs, u"a\"b"_qs, u"user"_qs,
                             u"x;y"_qs, u"日本語"_qs,   u"emp"_qs,  u"\"x\";drop/**/table/**/t;--"_qs};
    for (bool on : {true, false}) {
        GlobalOption.UseLowerName = on;
        // A separate schema per option value keeps the second round from colliding with the first,
        // and both names need quoting themselves.
        const QString schema = on ? u"Sch One"_qs : u"select"_qs;
        Conn().ExecSQL(u"CREATE SCHEMA "_qs + QuoteIdent(schema));
        for (const QString& n : names)
            Conn().ExecSQL(u"CREATE TABLE "_qs + QuoteIdent(schema) + u"."_qs + QuoteIdent(n) +
                           u" (id int)"_qs);
        TFDQuery q(&Conn());
        q.SetSQL(
            QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE n.nspname = :S ORDER BY 1"));
        // Bound as a value, so the plain name is passed, not the quoted one.
        q.ParamByName(QStringLiteral("S")).SetAsString(schema);
        q.Open();
        QStringList got;
        for (; !q.Eof(); q.Next()) got << q.Fields(0).AsString();
        QStringList want(std::begin(names), std::end(names));
        // Both lists are sorted here because the server's collation may order names differently
        // from Qt.
        want.sort();
        got.sort();
        EXPECT_EQ(got, want) << "option " << on;
    }
}

TEST_F(QuoteServerTest, SelectOfQuotedLiteralsReturnsTheValues) {
    for (const QString& v : {u"a'b"_qs, u"a\\'"_qs, u"line\r\nbreak"_qs, QString(), u"''"_qs, u"\\"_qs}) {
        TFDQuery q(&Conn());
        q.SetSQL(u"SELECT "_qs + QuoteLiteral(v));
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), v);
        // A null QString equals an empty one, so the comparison above cannot tell NULL from an
        // empty string.
        EXPECT_FALSE(q.Fields(0).IsNull());
    }
}

}  // namespace
