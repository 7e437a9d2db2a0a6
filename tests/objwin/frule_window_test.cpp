// The rule window on the family fixture, through a real connection window: what it loads, the
// round trip of every fixture rule through its script and through a re-create with no edit,
// the event buttons, a missing rule.

#include <gtest/gtest.h>

#include "controls/kxmemo.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_quote.h"
#include "ftrigger_fixture.h"
#include "platform/db/fdconnection.h"
#include "sqlexec/rmemo.h"

using namespace Qt::StringLiterals;

// Tests open rule windows through the fixture and compare three views of a rule: the window's
// controls, the statements captured on their way to the server, and a catalog dump taken before
// and after. A message scope records requests, so a test can assert that none came up or read the
// text of one. PrintTo gives gtest a readable, quoted QString for failure output.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

using RuleWindow = kxtest::TFamilyWindows;

TEST_F(RuleWindow, LoadsTheConditionWhole) {
    TkxMsgAnswerScope Answers;
    TfrmRule* R = Open<TfrmRule>(okRule, u"q"_s, u"r1"_s);
    ASSERT_NE(R, nullptr);
    EXPECT_TRUE(R->rdoInsert->isChecked());
    EXPECT_TRUE(R->rdoAlso->isChecked());
    EXPECT_EQ(R->txtWhere->Lines.Text(), u"new.c = 'TO DO '::text"_s);
    EXPECT_EQ(R->txtAction->Lines.Text(), u"INSERT INTO s.p (id, x)\r\n  VALUES (new.id, 0);"_s);
    EXPECT_FALSE(R->Modified());
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

TEST_F(RuleWindow, EveryFixtureRuleSurvivesItsScriptAndARecreate) {
    // Taken once before the loop, so each rule has to leave the schema exactly as it found it.
    const QStringList Before = F->Dump();
    for (const kxtest::TFamilyObject& C : kxtest::FamilyRules) {
        const QString Table = QString::fromUtf8(C.Table), Name = QString::fromUtf8(C.Name);
        const QString S = Script(okRule, Table, Name);
        EXPECT_TRUE(S.startsWith(u"CREATE OR REPLACE RULE "_s + QuoteRawIdent(Name) + u" AS\r\n"_s))
            << S.toStdString();
        auto Conn = F->Db.Connect();
        // The script says CREATE OR REPLACE; were the old rule still there, an unchanged dump
        // would not prove that the script can make it.
        Conn->ExecSQL(u"DROP RULE "_s + QuoteRawIdent(Name) + u" ON s."_s + QuoteRawIdent(Table));
        EXPECT_EQ(F->Replay(S).toStdString(), "") << C.Name;
        EXPECT_TRUE(F->Dump() == Before) << C.Name << "\n" << S.toStdString();

        TkxMsgAnswerScope Answers;
        TfrmRule* R = Open<TfrmRule>(okRule, Table, Name, omSource);
        ASSERT_NE(R, nullptr) << C.Name;
        kxtest::TStatementCapture Sent;
        R->actCompile->trigger();
        const QStringList Ddl = DDL(Sent);
        // The drop and the create are read by index below; whatever follows them may only be ALTER
        // TABLE.
        ASSERT_GE(Ddl.size(), 2) << C.Name;
        EXPECT_EQ(Ddl[0], u"DROP RULE "_s + QuoteRawIdent(Name) + u" ON \"s\"."_s + QuoteRawIdent(Table));
        EXPECT_TRUE(Ddl[1].startsWith(u"CREATE OR REPLACE RULE "_s));
        for (const QString& D : Ddl.mid(2)) EXPECT_TRUE(D.startsWith(u"ALTER TABLE "_s)) << D.toStdString();
        EXPECT_TRUE(F->Dump() == Before) << C.Name;
        R->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(RuleWindow, NewRuleAndTheEventButtons) {
    TkxMsgAnswerScope Answers;
    TfrmRule* R = Open<TfrmRule>(okRule, u"q"_s, QString());
    ASSERT_NE(R, nullptr);
    R->txtName->setText(u"r"_s);
    QStringList L;
    R->GetSourceCreate(L);
    EXPECT_EQ(L, (QStringList{u"CREATE OR REPLACE RULE \"r\" AS"_s, u"ON INSERT TO \"s\".\"q\""_s, u"DO "_s,
                              u"NOTHING"_s, u";"_s}));
    // Gives the SELECT event a condition to clear.
    R->txtWhere->Lines.SetText(u"new.id > 0"_s);
    // PostgreSQL accepts an ON SELECT rule only as an unconditional INSTEAD rule named _RETURN, so
    // the button forces all three.
    R->rdoSelect->click();
    EXPECT_EQ(R->txtName->text(), u"_RETURN"_s);
    EXPECT_TRUE(R->rdoInstead->isChecked());
    EXPECT_FALSE(R->rdoAlso->isEnabled());
    EXPECT_FALSE(R->txtWhere->isEnabled());
    EXPECT_TRUE(R->txtWhere->Lines.Text().isEmpty());
    R->rdoUpdate->click();
    EXPECT_TRUE(R->rdoAlso->isEnabled() && R->txtWhere->isEnabled());
    EXPECT_TRUE(R->Modified());
}

TEST_F(RuleWindow, AMissingRuleOpensNothingAndScriptsNothing) {
    TkxMsgAnswerScope Answers;
    // The first test opens r1 on q; asked for on t it is missing, so the lookup has to go by table
    // as well as name.
    EXPECT_EQ(Open<TfrmRule>(okRule, u"t"_s, u"r1"_s), nullptr);
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests[0].Text, u"定義情報を読み込めませんでした。"_s);
    EXPECT_EQ(Script(okRule, u"t"_s, u"r1"_s), QString());
}

}  // namespace
