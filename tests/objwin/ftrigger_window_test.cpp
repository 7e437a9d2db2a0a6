// The trigger window on the family fixture, through a real connection window: what it loads,
// the round trip of every fixture trigger through its script and through a re-create with no
// edit, a failed re-create, a missing trigger and an old server.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QRadioButton>

#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_quote.h"
#include "edbimitation.h"
#include "ftrigger_fixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/rmemo.h"

using namespace Qt::StringLiterals;

// QString belongs to the global namespace, so googletest finds this overload by argument lookup
// only if it stays outside the unnamed namespace.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}
// One entry per line makes two statement lists easy to compare when a check fails.
static void PrintTo(const QStringList& L, std::ostream* Os) {
    *Os << L.join(u'\n').toStdString();
}

namespace {

using TriggerWindow = kxtest::TFamilyWindows;

TEST_F(TriggerWindow, LoadsTheFixtureTrigger) {
    TkxMsgAnswerScope Answers;
    // The trigger's name does not match its definition: the checks below expect BEFORE, INSERT and
    // row level.
    TfrmTrigger* T = Open<TfrmTrigger>(okTrigger, u"t"_s, u"trg_after_update"_s);
    ASSERT_NE(T, nullptr);
    EXPECT_TRUE(T->rdoBefore->isChecked());
    EXPECT_TRUE(T->chkInsert->Checked());
    EXPECT_FALSE(T->chkUpdate->Checked() || T->chkDelete->Checked() || T->chkTruncate->Checked());
    EXPECT_TRUE(T->chkRow->Checked());
    EXPECT_EQ(T->txtWhen->text(), u"(new.\"EXECUTE\" <> 'EXECUTE'::text)"_s);
    EXPECT_EQ(T->txtParam->text(), u"'it''s', 'b,c', ''"_s);
    EXPECT_EQ(T->cmbFncNm->Text(), u"tf"_s);
    EXPECT_FALSE(T->Modified());
    EXPECT_FALSE(T->pnlName->isEnabled());
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

TEST_F(TriggerWindow, EveryFixtureTriggerSurvivesItsScriptAndARecreate) {
    const QStringList Before = F->Dump();
    for (const kxtest::TFamilyObject& C : kxtest::FamilyTriggers) {
        const QString Table = QString::fromUtf8(C.Table), Name = QString::fromUtf8(C.Name);
        const QString S = Script(okTrigger, Table, Name);
        EXPECT_TRUE(S.startsWith(u"CREATE "_s)) << S.toStdString();
        // The script only creates, so the test has to drop the trigger itself before it replays
        // the text.
        EXPECT_FALSE(S.contains(u"DROP"_s));
        auto Conn = F->Db.Connect();
        Conn->ExecSQL(u"DROP TRIGGER "_s + QuoteRawIdent(Name) + u" ON s."_s + QuoteRawIdent(Table));
        EXPECT_EQ(F->Replay(S), QString()) << C.Name;
        EXPECT_EQ(F->Dump(), Before) << C.Name << "\n" << S.toStdString();

        // Re-created from its source tab with no edit: only the window's statements.
        TkxMsgAnswerScope Answers;
        // Opening on the source tab makes the compile run the whole source, a drop followed by the
        // create statements, even though nothing was edited.
        TfrmTrigger* T = Open<TfrmTrigger>(okTrigger, Table, Name, omSource);
        ASSERT_NE(T, nullptr) << C.Name;
        kxtest::TStatementCapture Sent;
        T->actCompile->trigger();
        // The expected list starts with the drop text, trimmed because the builder puts a space in
        // front of it.
        QStringList Expected{TriggerSourceDrop(T->Loaded()).trimmed()};
        QStringList Lines;
        TriggerSourceCreate(T->Loaded(), u"\"s\"."_s, Lines);
        QString Statement;
        for (const QString& L : Lines) {
            // The builder's lines are folded into statements here. A lone semicolon closes the
            // current one and is not part of it; other lines are joined with CR LF, as the window
            // sends them.
            if (L == u";") {
                Expected << Statement;
                Statement.clear();
            } else {
                Statement += (Statement.isEmpty() ? QString() : u"\r\n"_s) + L;
            }
        }
        EXPECT_EQ(DDL(Sent), Expected) << C.Name;
        ASSERT_FALSE(Answers.Requests.isEmpty());
        EXPECT_EQ(Answers.Requests.last().Text, u"コンパイルは正常に終了しました。"_s);
        EXPECT_EQ(F->Dump(), Before) << C.Name;
        T->close();
        // Events left over from the close are handled before the next round opens another window.
        QCoreApplication::processEvents();
    }
}

TEST_F(TriggerWindow, NewTriggerFromTheControls) {
    TkxMsgAnswerScope Answers;
    // An empty name opens the window for a new trigger. It has no stored source yet, so its source
    // tab is hidden.
    TfrmTrigger* T = Open<TfrmTrigger>(okTrigger, u"t"_s, QString());
    ASSERT_NE(T, nullptr);
    EXPECT_FALSE(T->pagObject->isTabVisible(T->pagObject->indexOf(T->tabSource)));
    T->txtName->setText(u"trg"_s);
    T->cmbTableName->SetText(u"t"_s);
    // The boxes are clicked rather than set, so the window's own handlers run as they would for a
    // user.
    T->chkInsert->click();
    T->chkUpdate->click();
    T->chkRow->click();
    T->txtUpdCol->setText(u"a"_s);
    T->txtWhen->setText(u"(new.a > 0)"_s);
    T->cmbFncNm->SetText(u"tf"_s);
    QStringList L;
    T->GetSourceCreate(L);
    EXPECT_EQ(L, (QStringList{u"CREATE TRIGGER \"trg\""_s, u"BEFORE INSERT OR UPDATE OF \"a\""_s,
                              u"ON \"s\".\"t\""_s, u"FOR EACH ROW"_s, u"WHEN (new.a > 0)"_s,
                              u"EXECUTE PROCEDURE \"s\".\"tf\"()"_s, u";"_s}));
    // An argument that tries to end the literal stays one argument.
    T->txtParam->setText(u"x'); DROP TABLE s.t; --"_s);
    T->actCompile->trigger();
    EXPECT_FALSE(T->IsNew());
    auto Conn = F->Db.Connect();
    TFDQuery Q(Conn.get());
    Q.Open(u"SELECT tgnargs, to_regclass('s.t') IS NOT NULL FROM pg_trigger WHERE tgname = 'trg'"_s);
    ASSERT_FALSE(Q.Eof());
    // One stored argument shows that the whole text, with its quote and semicolons, stayed inside
    // a single literal.
    EXPECT_EQ(Q.Fields(0).AsInteger(), 1);
    EXPECT_TRUE(Q.Fields(1).AsBoolean());
}

TEST_F(TriggerWindow, AFailedRecreateKeepsTheEditsAndTheOldTrigger) {
    // The function is made and later dropped through a second connection. The window can then name
    // tf2 in a re-create that the server has to refuse.
    auto Other = F->Db.Connect();
    Other->ExecSQL(
        u"CREATE FUNCTION s.tf2() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NEW; END$$"_s);
    TkxMsgAnswerScope Answers;
    TfrmTrigger* T = Open<TfrmTrigger>(okTrigger, u"t"_s, u"trg_after_update"_s);
    ASSERT_NE(T, nullptr);
    T->cmbFncNm->SetText(u"tf2"_s);
    T->txtWhen->setText(u"(new.a > 1)"_s);
    T->Onchange();
    Other->ExecSQL(u"DROP FUNCTION s.tf2()"_s);
    // The dump is taken after tf2 is gone, so the later comparison is about the trigger alone. The
    // re-create starts with a DROP, and equal dumps show that this drop did not last.
    const QStringList Before = F->Dump();
    T->actCompile->trigger();
    ASSERT_FALSE(Answers.Requests.isEmpty());
    EXPECT_TRUE(Answers.Requests.last().Text.contains(u"tf2"_s))
        << Answers.Requests.last().Text.toStdString();
    // The icon is one part of the flag word, so it is masked out before the comparison.
    EXPECT_EQ(Answers.Requests.last().Flags & MB_ICONERROR, unsigned(MB_ICONERROR));
    EXPECT_EQ(T->cmbFncNm->Text(), u"tf2"_s);
    EXPECT_EQ(T->txtWhen->text(), u"(new.a > 1)"_s);
    EXPECT_TRUE(T->Modified());
    EXPECT_EQ(F->Dump(), Before);
}

TEST_F(TriggerWindow, AMissingTriggerOpensNothingAndScriptsNothing) {
    TkxMsgAnswerScope Answers;
    EXPECT_EQ(Open<TfrmTrigger>(okTrigger, u"t"_s, u"kx_none"_s), nullptr);
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests[0].Text, u"定義情報を読み込めませんでした。"_s);
    // The same missing trigger gives an empty script. The request count stays at the one message
    // the window showed.
    EXPECT_EQ(Script(okTrigger, u"t"_s, u"kx_none"_s), QString());
    EXPECT_EQ(Answers.Requests.size(), 1);  // the script writer shows nothing
}

TEST_F(TriggerWindow, BeforeNineOneNoConstraintPartsInTheWindowButInTheScript) {
    TfrmObject* Old = nullptr;
    {
        // The false version text is needed only while logging on. The new connection window keeps
        // the version it read then, so the override can end with this block.
        kxtest::TForcedServer Forced("PostgreSQL 9.0.23 on x86_64-pc-linux-gnu");
        Old = Logon();
    }
    ASSERT_NE(Old, W);
    ASSERT_LT(Old->DBVer(), 90100);
    TkxMsgAnswerScope Answers;
    // The window must be opened on Old. The fixture's own connection window has the real server's
    // version and would show the constraint parts.
    TfrmTrigger* T = Open<TfrmTrigger>(okTrigger, u"t"_s, u"trg_const"_s, omDefine, Old);
    ASSERT_NE(T, nullptr);
    EXPECT_FALSE(T->Define().VersionParts);
    EXPECT_TRUE(T->rdoInstead->isHidden() && T->grpConstraint->isHidden() && T->grpDefTiming->isHidden());
    QStringList L;
    T->GetSourceCreate(L);
    // The catalog says this is a constraint trigger, yet the window's text is a plain CREATE
    // TRIGGER because VersionParts is off.
    EXPECT_EQ(L.first(), u"CREATE TRIGGER \"trg_const\""_s);
    EXPECT_FALSE(L.join(u'\n').contains(u"DEFERRABLE"_s));
    // The script writer leaves the version test out.
    EXPECT_TRUE(Script(okTrigger, u"t"_s, u"trg_const"_s, Old).contains(u"DEFERRABLE"_s));
}

}  // namespace
