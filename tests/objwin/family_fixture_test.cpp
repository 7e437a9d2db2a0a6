// The fixture and the dump comparison that the windows' round-trip tests stand on.

#include <gtest/gtest.h>

#include "family_fixture.h"

namespace {

TEST(FamilyFixture, ADroppedObjectReplayedFromItsDefinitionGivesTheSameDump) {
    KX_REQUIRE_SERVER();
    kxtest::TFamilyDatabase F;
    const QStringList Before = F.Dump();
    ASSERT_FALSE(Before.isEmpty());
    EXPECT_EQ(Before, F.Dump());
    // The policy's roles come sorted, whatever order the server keeps them in.
    QStringList Roles{F.Login, F.Group};
    std::sort(Roles.begin(), Roles.end());
    EXPECT_TRUE(Before.contains(QStringLiteral("CREATE POLICY p1 ON s.q AS RESTRICTIVE FOR SELECT TO ") +
                                Roles.join(QStringLiteral(", ")) + QStringLiteral(" USING ((id > 0));")))
        << Before.filter(QStringLiteral("POLICY p1")).join(QLatin1Char('\n')).toStdString();

    auto Conn = F.Db.Connect();
    Conn->ExecSQL(QStringLiteral("DROP INDEX s.i3"));
    EXPECT_NE(Before, F.Dump());
    EXPECT_EQ(F.Replay(QStringLiteral("CREATE INDEX i3 ON s.t USING btree (lower(b)) WHERE (a > 0);\n")), QString());
    EXPECT_EQ(Before, F.Dump());
    // A failing script is reported with the server's words.
    EXPECT_TRUE(F.Replay(QStringLiteral("CREATE INDEX i3 ON s.t (a);\n")).contains(QStringLiteral("i3")));
}

}  // namespace
