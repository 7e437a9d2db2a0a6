// The rule window's statements from its record, the reading of the server's rule text, the
// catalog reader on the family fixture and the round trip of every fixture rule.

#include <gtest/gtest.h>

#include "core/kxsub_options.h"
#include "ftrigger_fixture.h"
#include "objwin/table/frule_source.h"

using namespace Qt::StringLiterals;

static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

class RuleSource : public ::testing::Test {
protected:
    void SetUp() override { GlobalOption.UseLowerName = true; }  // the stored default
    void TearDown() override { GlobalOption.UseLowerName = Saved; }
    bool Saved = GlobalOption.UseLowerName;
};

QStringList Create(const TRuleDefine& D) {
    QStringList L;
    RuleSourceCreate(D, u"\"s\"."_s, L);
    return L;
}

TEST_F(RuleSource, NewAlsoRuleWithoutAction) {
    TRuleDefine D;
    D.Schema = u"s"_s;
    D.Table = u"q"_s;
    D.Name = u"r"_s;
    EXPECT_EQ(Create(D), (QStringList{u"CREATE OR REPLACE RULE \"r\" AS"_s, u"ON INSERT TO \"s\".\"q\""_s,
                                      u"DO "_s, u"NOTHING"_s, u";"_s}));
    QStringList Drop;
    RuleSourceDrop(D, true, Drop);
    EXPECT_EQ(Drop, (QStringList{u"DROP RULE \"r\" ON \"s\".\"q\" CASCADE"_s, u";"_s}));
}

TEST_F(RuleSource, ConditionActionKeptPartsAndHostileNames) {
    TRuleDefine D;
    D.Schema = u"s"_s;
    D.Table = u"Mixed Case"_s;
    D.Name = u"x.\"a\";drop/**/y;--"_s;
    D.RawNames = true;
    D.Event = u"UPDATE"_s;
    D.Instead = true;
    D.Where = u"new.v = 'TO DO '\nAND old.v <> 'x'"_s;
    D.Action = u"INSERT INTO s.p (id, x)\r\n  VALUES (new.id, 0);"_s;
    D.Enabled = u'D';
    D.Comment = u"規則"_s;
    const QString N = u"\"x.\"\"a\"\";drop/**/y;--\""_s;
    EXPECT_EQ(
        Create(D),
        (QStringList{u"CREATE OR REPLACE RULE "_s + N + u" AS"_s, u"ON UPDATE TO \"s\".\"Mixed Case\""_s,
                     u"WHERE"_s, u"new.v = 'TO DO '"_s, u"AND old.v <> 'x'"_s, u"DO INSTEAD"_s,
                     u"INSERT INTO s.p (id, x)"_s, u"  VALUES (new.id, 0);"_s, u";"_s,
                     u"ALTER TABLE \"s\".\"Mixed Case\" DISABLE RULE "_s + N, u";"_s,
                     u"COMMENT ON RULE "_s + N + u" ON \"s\".\"Mixed Case\" IS '規則'"_s, u";"_s}));
}

// The server's rule text into condition and action.
struct TSplitCase {
    const char* Name;
    QString Definition;
    QString Event;
    bool Instead;
    QString Where, Action;
};

void PrintTo(const TSplitCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class RuleSplit : public testing::TestWithParam<TSplitCase> {};

TEST_P(RuleSplit, ConditionAndAction) {
    QString Where, Action;
    SplitRuleDefinition(GetParam().Definition, GetParam().Event, GetParam().Instead, Where, Action);
    EXPECT_EQ(Where, GetParam().Where);
    EXPECT_EQ(Action, GetParam().Action);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, RuleSplit,
    testing::Values(
        TSplitCase{"ConditionHoldingDo",
                   u"CREATE RULE r1 AS\n    ON INSERT TO s.q\n   WHERE (new.c = 'TO DO '::text) DO  INSERT INTO s.p (id, x)\n"
                   "  VALUES (new.id, 0);"_s,
                   u"INSERT"_s, false, u"new.c = 'TO DO '::text"_s, u"INSERT INTO s.p (id, x)\n  VALUES (new.id, 0);"_s},
        TSplitCase{"InsteadNothing", u"CREATE RULE r2 AS\n    ON DELETE TO s.q DO INSTEAD NOTHING;"_s, u"DELETE"_s, true,
                   u""_s, u"NOTHING;"_s},
        TSplitCase{"TwoGroupsKeepTheirParentheses",
                   u"CREATE RULE r AS\n    ON UPDATE TO s.q\n   WHERE ((new.id > 0) AND (old.c = ' DO ')) DO  NOTHING;"_s,
                   u"UPDATE"_s, false, u"(new.id > 0) AND (old.c = ' DO ')"_s, u"NOTHING;"_s},
        TSplitCase{"NamesThatLookLikeKeyWords",
                   u"CREATE RULE \"WHERE DO\" AS\n    ON INSERT TO s.\"TO DO\"\n   WHERE (new.\"DO\" = 1) DO INSTEAD  "
                   "UPDATE s.\"TO DO\" SET \"DO\" = 2;"_s,
                   u"INSERT"_s, true, u"new.\"DO\" = 1"_s, u"UPDATE s.\"TO DO\" SET \"DO\" = 2;"_s},
        TSplitCase{"SeveralActions",
                   u"CREATE RULE r AS\n    ON INSERT TO s.q DO ( INSERT INTO s.p (id) VALUES (1);\n"
                   " DELETE FROM s.p WHERE (p.id = 2);\n);"_s,
                   u"INSERT"_s, false, u""_s, u"( INSERT INTO s.p (id) VALUES (1);\n DELETE FROM s.p WHERE (p.id = 2);\n);"_s},
        TSplitCase{"SelectRuleIsTheWholeText", u" SELECT t.id\n   FROM s.t;"_s, u"SELECT"_s, true, u""_s,
                   u" SELECT t.id\n   FROM s.t;"_s}));
// clang-format on

TEST(RuleRead, ReadsTheCatalogAndReplaysToTheSameDump) {
    KX_REQUIRE_SERVER();
    const bool SavedLower = GlobalOption.UseLowerName;
    GlobalOption.UseLowerName = true;
    kxtest::TFamilyDatabase F;
    auto Conn = F.Db.Connect();
    Conn->ExecSQL(u"COMMENT ON RULE r1 ON s.q IS 'r1 の説明'"_s);

    TRuleDefine R1;
    ASSERT_TRUE(RuleLoad(*Conn, 150000, u"s"_s, u"q"_s, u"r1"_s, R1));
    EXPECT_EQ(R1.Event, u"INSERT"_s);
    EXPECT_FALSE(R1.Instead);
    EXPECT_EQ(R1.Where, u"new.c = 'TO DO '::text"_s);
    EXPECT_EQ(R1.Comment, u"r1 の説明"_s);
    TRuleDefine R2;
    ASSERT_TRUE(RuleLoad(*Conn, 150000, u"s"_s, u"q"_s, u"r2"_s, R2));
    EXPECT_EQ(R2.Event, u"DELETE"_s);
    EXPECT_TRUE(R2.Instead);
    EXPECT_EQ(R2.Action, u"NOTHING;"_s);
    EXPECT_EQ(R2.Enabled, u'D');
    TRuleDefine Missing;
    EXPECT_FALSE(RuleLoad(*Conn, 150000, u"s"_s, u"t"_s, u"r1"_s, Missing));

    const QStringList Before = F.Dump();
    for (const kxtest::TFamilyObject& C : kxtest::FamilyRules) {
        TRuleDefine D;
        ASSERT_TRUE(
            RuleLoad(*Conn, 150000, u"s"_s, QString::fromUtf8(C.Table), QString::fromUtf8(C.Name), D));
        QStringList Drop, Create;
        RuleSourceDrop(D, false, Drop);
        RuleSourceCreate(D, u"\"s\"."_s, Create);
        EXPECT_EQ(Create.first().right(3), u" AS"_s);
        EXPECT_EQ(F.Replay(Drop.join(u'\n') + u'\n'), QString()) << C.Name;
        EXPECT_NE(F.Dump(), Before) << C.Name;
        EXPECT_EQ(F.Replay(Create.join(u'\n') + u'\n'), QString()) << C.Name;
        EXPECT_EQ(F.Dump(), Before) << C.Name;
    }
    GlobalOption.UseLowerName = SavedLower;
}

}  // namespace
