// Type and argument texts built from catalog names name the type they were read from, also when
// that name looks like SQL text (a type literally named "t1" beside t1, a"b, Japanese, 63 bytes).

#include <gtest/gtest.h>

#include "catalognames.h"
#include "core/kxsub_catalog.h"
#include "core/kxsub_catalog_types.h"
#include "core/kxsub_options.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {

using kxtest::SqlName;

// Builds a schema with the type t1, one further type per entry of Names, and an overload of f for
// each of these types. The decoy t1 matters: a text that lost the quotes belonging to the name
// "t1" would still resolve, but to the wrong type, so the tests compare oids instead of waiting
// for an error.
class QuoteCatalogTest : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        PgDatabaseTest::SetUp();
        // The option is global and the tests change it, so the old value is kept for TearDown to
        // put back.
        m_saved = GlobalOption.UseLowerName;
        Conn().ExecSQL(u"CREATE SCHEMA other"_qs);
        Conn().ExecSQL(u"CREATE TYPE other.t1 AS (x int)"_qs);
        Conn().ExecSQL(u"CREATE FUNCTION other.f(other.t1) RETURNS int LANGUAGE sql AS 'SELECT 0'"_qs);
        for (const QString& N : Names) {
            Conn().ExecSQL(u"CREATE TYPE other."_qs + SqlName(N) + u" AS (y text)"_qs);
            Conn().ExecSQL(u"CREATE FUNCTION other.f(other."_qs + SqlName(N) +
                           u") RETURNS int LANGUAGE sql AS 'SELECT 1'"_qs);
        }
    }
    void TearDown() override {
        GlobalOption.UseLowerName = m_saved;
        PgDatabaseTest::TearDown();
    }
    // Returns the first column of the first row as text. V is bound only when Value is not null,
    // so a statement without that parameter can leave the argument out.
    QString Scalar(const QString& Sql, const QString& Value = {}) {
        TFDQuery q(&Conn());
        q.SetSQL(Sql);
        if (!Value.isNull()) q.ParamByName(u"V"_qs).SetAsString(Value);
        q.Open();
        return q.Fields(0).AsString();
    }

    const QStringList Names = {u"\"t1\""_qs, u"a\"b"_qs, u"日本語"_qs, kxtest::Name63(u'型')};

private:
    bool m_saved = false;
};

// Goes full circle: name to oid, oid to the server's text, that text through FormatTypeName into a
// new column, and the column's type back to an oid.
TEST_F(QuoteCatalogTest, TypeTextsNameTheTypeTheyWereReadFrom) {
    int I = 0;
    for (bool On : {true, false}) {
        GlobalOption.UseLowerName = On;
        for (const QString& N : Names) {
            const QString Oid = Scalar(u"SELECT CAST(:V AS regtype)::oid"_qs, u"other."_qs + SqlName(N));
            // Outside the search path the server's text is qualified.
            const QString Text = Scalar(u"SELECT format_type(CAST(:V AS oid), NULL)"_qs, Oid);
            ASSERT_TRUE(Text.startsWith(u"other."_qs)) << Text.toStdString();
            // The counter runs on across both option values, giving c1 to c8 for four names, so no
            // table is created twice.
            const QString Table = u"c"_qs + QString::number(++I);
            Conn().ExecSQL(u"CREATE TABLE "_qs + Table + u" (v "_qs + FormatTypeName(Text, -1) + u')');
            EXPECT_EQ(Scalar(u"SELECT atttypid FROM pg_attribute WHERE attrelid = CAST(:V AS regclass) AND "
                             u"attname = 'v'"_qs,
                             Table),
                      Oid)
                << N.toStdString() << " option " << On;
        }
    }
}

// The cast to regprocedure picks an overload by its exact argument types, so a signature naming
// the wrong type yields another oid or an error.
TEST_F(QuoteCatalogTest, ArgumentTextsNameTheOverloadTheyWereReadFrom) {
    for (bool On : {true, false}) {
        GlobalOption.UseLowerName = On;
        for (const QString& N : Names) {
            const QString Oid =
                Scalar(u"SELECT CAST(:V AS regprocedure)::oid"_qs, u"other.f(other."_qs + SqlName(N) + u')');
            TFDQuery q(&Conn());
            // Declared inside the loop so that arguments of one overload cannot mix with the next.
            FncArgArray Args;
            ASSERT_TRUE(ReadFunctionArgs(Oid.toUInt(), q, Args, Conn().ServerVersionNumber()));
            const QString Signature =
                u"other.f("_qs + FormatFunctionArgs(Args, ArgSelInput, u"public"_qs) + u')';
            EXPECT_EQ(Scalar(u"SELECT CAST(:V AS regprocedure)::oid"_qs, Signature), Oid)
                << Signature.toStdString() << " option " << On;
        }
    }
}

}  // namespace
