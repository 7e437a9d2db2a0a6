// The source window of stored programs and types, and its sample viewer.

#include <gtest/gtest.h>

#include "platform/db/fdquery.h"
#include "source_fixture.h"

namespace {

QString Scalar(TFDConnection& Conn, const QString& SQL) {
    TFDQuery Q(&Conn);
    Q.Open(SQL);
    return Q.Fields(0).AsString();
}

TEST(SourceFixture, LoadsTheProgramsAndTypesTheWindowsNeed) {
    KX_REQUIRE_SERVER();
    kxtest::TPgTempDatabase Db(QStringLiteral("kxsrc"));
    kxtest::TSourceFixture F(Db);
    auto Conn = Db.Connect();
    // The range's constructors are the server's own (and its bootstrap superuser's).
    const QString Own = QStringLiteral("SELECT count(*) FROM pg_proc P WHERE pronamespace = 'src'::regnamespace AND "
                                       "NOT EXISTS (SELECT 1 FROM pg_depend D WHERE D.classid = 'pg_proc'::regclass "
                                       "AND D.objid = P.oid AND D.deptype = 'i')");
    EXPECT_EQ(Scalar(*Conn, Own), QStringLiteral("17"));
    EXPECT_EQ(Scalar(*Conn, QStringLiteral("SELECT string_agg(typtype::text, '' ORDER BY typname) FROM pg_type "
                                           "WHERE typnamespace = 'src'::regnamespace AND typname IN "
                                           "('b', 'dm', 'fr', 'mood', 'pt', 'sh')")),
              QStringLiteral("bdrecp"));
    EXPECT_EQ(Scalar(*Conn, QStringLiteral("SELECT string_agg(enumlabel, '|' ORDER BY enumsortorder) FROM pg_enum "
                                           "WHERE enumtypid = 'src.mood'::regtype")),
              QStringLiteral("happy|a\r\nb|it's"));
    EXPECT_EQ(Scalar(*Conn, QStringLiteral("SELECT src.b_out('42'::src.b)::text || src.add1(1::int4)")),
              QStringLiteral("422"));
    // Everything the test role is to re-create belongs to it.
    EXPECT_EQ(Scalar(*Conn, Own + QStringLiteral(" AND proowner <> current_user::regrole")), QStringLiteral("0"));
}

}  // namespace
