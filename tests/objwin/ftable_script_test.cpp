// The table's script writer on the sandbox: DDL, rows and indexes written and replayed.

#include <gtest/gtest.h>

#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "table_ddl_fixture.h"

using namespace Qt::StringLiterals;

namespace {

// The fixture loads whole: every app table in the listed order, and the grant given by a role
// that is not the owner.
TEST(TableDdlFixture, Loads) {
    KX_REQUIRE_SERVER();
    kxtest::TTableDdlDatabase F;
    auto C = F.Db.Connect();
    TFDQuery Q(C.get());
    Q.SetSQL(u"SELECT string_agg(relname, ',' ORDER BY oid) FROM pg_class"
             u" WHERE relnamespace = 'app'::regnamespace AND relkind IN ('r', 'p', 'f')"_s);
    Q.Open();
    EXPECT_EQ(Q.Fields(0).AsString(), kxtest::TableDdlAppTables().join(u','));
    Q.Close();
    Q.SetSQL(u"SELECT relacl::text FROM pg_class WHERE oid = 'rf.t_gr'::regclass"_s);
    Q.Open();
    EXPECT_TRUE(Q.Fields(0).AsString().contains(F.B + u"=r/"_s + F.Alice)) << Q.Fields(0).AsString().toStdString();
}

}  // namespace
