// The view window on the views fixture, through a real connection window.

#include <gtest/gtest.h>

#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "views_parts_fixture.h"

using namespace Qt::StringLiterals;

namespace {

TEST(ViewsPartsFixture, LoadsTheViewsWithTheirOptions) {
    KX_REQUIRE_SERVER();
    kxtest::TViewsPartsDatabase F;
    auto Conn = F.Db.Connect();
    TFDQuery Q(Conn.get());
    Q.Open(u"SELECT c.relname, array_to_string(c.reloptions, ',') FROM pg_class c JOIN pg_namespace n "
           u"ON n.oid = c.relnamespace WHERE c.relkind = 'v' AND n.nspname IN ('s', 'Mixed Case') "
           u"ORDER BY 1"_s);
    QStringList Rows;
    for (; !Q.Eof(); Q.Next()) Rows << Q.Fields(0).AsString() + u':' + Q.Fields(1).AsString();
    EXPECT_EQ(Rows, (QStringList{u"v\"1:"_s, u"v_dep:"_s, u"v_inv:security_invoker=true"_s, u"v_long:"_s,
                                 u"v_opt:security_barrier=true,check_option=local"_s}));
}

}  // namespace
