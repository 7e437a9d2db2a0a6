// The policy window's statements, from its record.

#include <gtest/gtest.h>

#include "core/kxsub_options.h"
#include "objwin/table/fpolicy_source.h"

namespace {

TPolicyDefine NewPolicy(const QString& Command) {
    TPolicyDefine D;
    D.Schema = QStringLiteral("s");
    D.Table = QStringLiteral("q");
    D.Name = QStringLiteral("p");
    D.Command = Command;
    // A group role that sorts before the login role: logins still come first.
    D.Users = {{QStringLiteral("zz_u1"), true}, {QStringLiteral("u2"), false}};
    D.Roles = {{QStringLiteral("aa_r1"), true}};
    D.Using = QStringLiteral("id > 0");
    D.WithCheck = QStringLiteral("c IS NOT NULL");
    return D;
}

QStringList Create(const TPolicyDefine& D) {
    QStringList L;
    PolicySourceCreate(D, L);
    return L;
}

QStringList Alter(const TPolicyDefine& D) {
    QStringList L;
    PolicySourceAlter(D, L);
    return L;
}

class PolicySource : public ::testing::Test {
protected:
    void SetUp() override { GlobalOption.UseLowerName = true; }  // the stored default
    void TearDown() override { GlobalOption.UseLowerName = Saved; }
    bool Saved = GlobalOption.UseLowerName;
};

TEST_F(PolicySource, CreateByCommand) {
    struct TCase {
        const char* Command;
        QStringList Lines;
    } Cases[] = {
        {"SELECT",
         {"CREATE POLICY \"p\" ON \"s\".\"q\"", "FOR SELECT", "TO \"zz_u1\", \"aa_r1\"", "USING (", "id > 0", ")",
          ";"}},
        {"INSERT",
         {"CREATE POLICY \"p\" ON \"s\".\"q\"", "FOR INSERT", "TO \"zz_u1\", \"aa_r1\"", "WITH CHECK (",
          "c IS NOT NULL", ")", ";"}},
        {"ALL",
         {"CREATE POLICY \"p\" ON \"s\".\"q\"", "FOR ALL", "TO \"zz_u1\", \"aa_r1\"", "USING (", "id > 0", ")",
          "WITH CHECK (", "c IS NOT NULL", ")", ";"}},
    };
    for (const TCase& C : Cases) EXPECT_EQ(Create(NewPolicy(QString::fromLatin1(C.Command))), C.Lines) << C.Command;
}

TEST_F(PolicySource, KeptModeAndCommentPublicAndBlankEditors) {
    TPolicyDefine D = NewPolicy(QStringLiteral("DELETE"));
    D.Restrictive = true;
    D.Comment = QStringLiteral("it's 説明");
    D.Users[0].Checked = false;
    D.Roles[0].Checked = false;
    D.Using = QStringLiteral("  \r\n");
    EXPECT_EQ(Create(D), (QStringList{"CREATE POLICY \"p\" ON \"s\".\"q\"", "AS RESTRICTIVE", "FOR DELETE", ";",
                                      "COMMENT ON POLICY \"p\" ON \"s\".\"q\" IS 'it''s 説明'", ";"}));
    // ALTER counts blanks as a text, and leaves the roles alone when none were there.
    EXPECT_EQ(Alter(D), (QStringList{"ALTER POLICY \"p\" ON \"s\".\"q\"", "USING (", "  ", "", ")", ";"}));
    // Unchecking every role of a policy that had some gives it to PUBLIC.
    D.LoadedWithRoles = true;
    D.Using.clear();
    EXPECT_EQ(Alter(D), (QStringList{"ALTER POLICY \"p\" ON \"s\".\"q\"", "TO PUBLIC", ";"}));
}

TEST_F(PolicySource, CatalogNamesAreQuotedAsTheyStand) {
    TPolicyDefine D = NewPolicy(QStringLiteral("ALL"));
    D.Schema = QStringLiteral("\"s\"");
    D.Table = QStringLiteral("Mixed Case");
    D.Name = QStringLiteral("x.\"a\";drop/**/y;--");
    D.RawNames = true;
    QStringList L;
    PolicySourceDrop(D, L);
    EXPECT_EQ(L, (QStringList{"DROP POLICY \"x.\"\"a\"\";drop/**/y;--\"", "ON \"\"\"s\"\"\".\"Mixed Case\"", ";"}));
    // Typed names follow the quoting rule of typed text.
    GlobalOption.UseLowerName = false;
    D = NewPolicy(QStringLiteral("ALL"));
    L.clear();
    PolicySourceDrop(D, L);
    EXPECT_EQ(L, (QStringList{"DROP POLICY p", "ON s.q", ";"}));
}

TEST(PolicyCommand, CodesAndEditors) {
    const QStringList Codes{"*", "r", "a", "w", "d"};
    const QStringList Words{"ALL", "SELECT", "INSERT", "UPDATE", "DELETE"};
    for (int I = 0; I < Codes.size(); ++I) {
        EXPECT_EQ(PolicyCommandOfCode(Codes[I]), Words[I]);
        EXPECT_EQ(PolicyCodeOfCommand(Words[I]), Codes[I]);
    }
    EXPECT_EQ(PolicyCommandOfCode(QStringLiteral("x")), QStringLiteral("ALL"));
    EXPECT_TRUE(PolicyUsingReadOnly(QStringLiteral("INSERT")));
    EXPECT_FALSE(PolicyUsingReadOnly(QStringLiteral("UPDATE")));
    EXPECT_TRUE(PolicyWithCheckReadOnly(QStringLiteral("SELECT")));
    EXPECT_TRUE(PolicyWithCheckReadOnly(QStringLiteral("DELETE")));
    EXPECT_FALSE(PolicyWithCheckReadOnly(QStringLiteral("ALL")));
}

}  // namespace
