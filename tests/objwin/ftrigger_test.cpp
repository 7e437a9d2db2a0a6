// The trigger window's statements from its record, its catalog reader on the family fixture,
// and the round trip of every fixture trigger.

#include <gtest/gtest.h>

#include "core/kxsub_options.h"
#include "ftrigger_fixture.h"
#include "objwin/table/frule_source.h"
#include "objwin/table/ftrigger_source.h"
#include "platform/db/fdquery.h"

using namespace Qt::StringLiterals;

// This stays outside the unnamed namespace because googletest finds it by argument-dependent
// lookup, which searches the global namespace where QString lives. Without it a failed comparison
// would print the string as a container of characters. The quotes keep empty and blank text
// visible.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

class TriggerSource : public ::testing::Test {
protected:
    void SetUp() override { GlobalOption.UseLowerName = true; }  // the stored default
    void TearDown() override { GlobalOption.UseLowerName = Saved; }
    // The initialiser runs when the fixture object is built, before SetUp overwrites the option,
    // so TearDown puts back the value from before the test.
    bool Saved = GlobalOption.UseLowerName;
};

// No event, row flag or timing is set here, so a test adds what it needs. A test that leaves
// Timing alone gets BEFORE.
TTriggerDefine NewTrigger() {
    TTriggerDefine D;
    D.Schema = u"s"_s;
    D.Table = u"t"_s;
    D.Name = u"trg"_s;
    D.FuncSchema = u"s"_s;
    D.FuncName = u"tf"_s;
    return D;
}

// The schema prefix goes in already quoted and with its dot. The builder appends one entry per
// source line and closes a statement with an entry that is just a semicolon, so the tests can
// compare line by line.
QStringList Create(const TTriggerDefine& D) {
    QStringList L;
    TriggerSourceCreate(D, u"\"s\"."_s, L);
    return L;
}

TEST_F(TriggerSource, NewRowTriggerOnTwoEvents) {
    TTriggerDefine D = NewTrigger();
    D.Insert = D.Update = D.Row = true;
    D.UpdCol = u"a"_s;
    D.When = u"(new.a > 0)"_s;
    EXPECT_EQ(Create(D), (QStringList{u"CREATE TRIGGER \"trg\""_s, u"BEFORE INSERT OR UPDATE OF \"a\""_s,
                                      u"ON \"s\".\"t\""_s, u"FOR EACH ROW"_s, u"WHEN (new.a > 0)"_s,
                                      u"EXECUTE PROCEDURE \"s\".\"tf\"()"_s, u";"_s}));
    // The leading space is part of the drop text. The text has no semicolon, so a caller that runs
    // it inside a script must add one.
    EXPECT_EQ(TriggerSourceDrop(D), u" DROP TRIGGER \"trg\" ON \"s\".\"t\""_s);
}

TEST_F(TriggerSource, EventsAndConstraintParts) {
    TTriggerDefine D = NewTrigger();
    D.Timing = TTriggerTiming::After;
    D.Delete = D.Update = D.Truncate = true;
    // Quoted and bare names may be mixed in one list, and both come out quoted. The events follow
    // the builder's own order, here DELETE, UPDATE, TRUNCATE.
    D.UpdCol = u"\"EXECUTE\", b"_s;
    D.Constraint = D.Deferrable = D.InitDeferred = D.Row = true;
    D.RefSchema = u"s"_s;
    D.RefTable = u"p"_s;
    EXPECT_EQ(Create(D),
              (QStringList{u"CREATE CONSTRAINT TRIGGER \"trg\""_s,
                           u"AFTER DELETE OR UPDATE OF \"EXECUTE\", \"b\" OR TRUNCATE"_s, u"ON \"s\".\"t\""_s,
                           u"FROM \"s\".\"p\""_s, u"DEFERRABLE "_s, u"INITIALLY DEFERRED"_s,
                           u"FOR EACH ROW"_s, u"EXECUTE PROCEDURE \"s\".\"tf\"()"_s, u";"_s}));
    // Below 9.1 the window offers no constraint trigger and no deferral.
    D.VersionParts = false;
    // The record still has Constraint, Deferrable and RefTable set. Clearing VersionParts alone
    // must turn the statement back into a plain trigger.
    const QStringList Old = Create(D);
    EXPECT_EQ(Old.first(), u"CREATE TRIGGER \"trg\""_s);
    EXPECT_FALSE(Old.join(u'\n').contains(u"FROM"_s) || Old.join(u'\n').contains(u"DEFERRABLE"_s));
}

TEST_F(TriggerSource, KeptPartsAndHostileNames) {
    TTriggerDefine D = NewTrigger();
    D.Name = u"x.\"a\";drop/**/y;--"_s;
    D.Table = u"Mixed Case"_s;
    // With these flags the names count as exact text, so the dot, the comment mark and the
    // semicolon in Name stay inside one identifier. Only the inner double quotes change, by being
    // doubled.
    D.RawNames = D.RawFunc = true;
    D.Timing = TTriggerTiming::After;
    D.Insert = true;
    D.NewTable = u"n t"_s;
    D.OldTable = u"o"_s;  // INSERT has no old table
    // CREATE TRIGGER cannot set the firing state, so a state other than the normal one needs a
    // second statement once the trigger exists.
    D.Enabled = u'D';
    D.Comment = u"説明 'x'"_s;
    const QString N = u"\"x.\"\"a\"\";drop/**/y;--\""_s;
    EXPECT_EQ(
        Create(D),
        (QStringList{u"CREATE TRIGGER "_s + N, u"AFTER INSERT"_s, u"ON \"s\".\"Mixed Case\""_s,
                     u"REFERENCING NEW TABLE AS \"n t\""_s, u"EXECUTE PROCEDURE \"s\".\"tf\"()"_s, u";"_s,
                     u"ALTER TABLE \"s\".\"Mixed Case\" DISABLE TRIGGER "_s + N, u";"_s,
                     u"COMMENT ON TRIGGER "_s + N + u" ON \"s\".\"Mixed Case\" IS '説明 ''x'''"_s, u";"_s}));
    // The transition tables go where the server would refuse them.
    for (auto Edit : {+[](TTriggerDefine& X) { X.Timing = TTriggerTiming::Before; },
                      +[](TTriggerDefine& X) { X.Constraint = true; },
                      +[](TTriggerDefine& X) {
                          // PostgreSQL refuses transition tables for a trigger with more than one
                          // event and for one with a column list. This edit brings in both.
                          X.Update = true;
                          X.UpdCol = u"v"_s;
                      }}) {
        // Each edit works on a fresh copy, so a missing REFERENCING line is down to that edit and
        // not to an earlier one.
        TTriggerDefine E = D;
        Edit(E);
        EXPECT_FALSE(Create(E).join(u'\n').contains(u"REFERENCING"_s));
    }
    D.Enabled = u'R';
    EXPECT_TRUE(Create(D).contains(u"ALTER TABLE \"s\".\"Mixed Case\" ENABLE REPLICA TRIGGER "_s + N));
    D.Enabled = u'A';
    EXPECT_TRUE(Create(D).contains(u"ALTER TABLE \"s\".\"Mixed Case\" ENABLE ALWAYS TRIGGER "_s + N));
}

// The argument box: what a text gives, and the box text of stored arguments.
struct TArgsCase {
    const char* Name;
    QString Box;
    QString Call;  // the end of the EXECUTE line
};

void PrintTo(const TArgsCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class TriggerArguments : public testing::TestWithParam<TArgsCase> {};

TEST_P(TriggerArguments, BoxToCall) {
    GlobalOption.UseLowerName = true;
    TTriggerDefine D = NewTrigger();
    D.Insert = true;
    D.Param = GetParam().Box;
    // Index 3 holds because this record has one event, no row flag and no WHEN: entry 0 is CREATE,
    // 1 the event, 2 the table and 3 the call.
    EXPECT_EQ(Create(D).at(3), u"EXECUTE PROCEDURE \"s\".\"tf\""_s + GetParam().Call);
    // What the box gives reads back into the same box.
    const QStringList Args = TriggerArgsOfText(GetParam().Box);
    EXPECT_EQ(TriggerArgsOfText(TriggerArgsText(Args)), Args);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, TriggerArguments,
    testing::Values(
        TArgsCase{"Plain", u"abc"_s, u"('abc')"_s},
        TArgsCase{"QuoteInside", u"it's"_s, u"('it''s')"_s},
        TArgsCase{"ListOfLiterals", u"'a', 'b'"_s, u"('a', 'b')"_s},
        TArgsCase{"FixtureArguments", u"'it''s', 'b,c', ''"_s, u"('it''s', 'b,c', '')"_s},
        TArgsCase{"Empty", u""_s, u"()"_s},
        TArgsCase{"Blank", u"  "_s, u"()"_s},
        TArgsCase{"EndsTheLiteralAttempt", u"x'); DROP TABLE s.t; --"_s, u"('x''); DROP TABLE s.t; --')"_s},
        TArgsCase{"CommaTextNotLiterals", u"a, 'b'"_s, u"('a, ''b''')"_s},
        TArgsCase{"TrailingComma", u"'a',"_s, u"('''a'',')"_s},
        TArgsCase{"EscapeLiteralIsText", u"E'a\\n'"_s, u"('E''a\\n''')"_s},
        TArgsCase{"Japanese", u"'日本', '語'"_s, u"('日本', '語')"_s}));
// clang-format on

TEST(TriggerArgumentsText, StoredArgumentsShowAsTheyReadBack) {
    EXPECT_EQ(TriggerArgsText({}), QString());
    EXPECT_EQ(TriggerArgsText({u"abc"_s}), u"abc"_s);
    EXPECT_EQ(TriggerArgsText({u"it's"_s}), u"it's"_s);
    // Shown bare, this one argument would read back as the two literals a and b. It is therefore
    // wrapped as one literal with its inner quotes doubled.
    EXPECT_EQ(TriggerArgsText({u"'a', 'b'"_s}), u"'''a'', ''b'''"_s);
    // An empty box means no arguments at all, so a single empty argument has to show as a pair of
    // quotes.
    EXPECT_EQ(TriggerArgsText({u""_s}), u"''"_s);
    EXPECT_EQ(TriggerArgsText({u"it's"_s, u"b,c"_s, u""_s}), u"'it''s', 'b,c', ''"_s);
    for (const QStringList& Args : {QStringList{u"'a', 'b'"_s}, QStringList{u""_s}, QStringList{u"'x'"_s},
                                    QStringList{u"it's"_s, u"b,c"_s, u""_s}})
        EXPECT_EQ(TriggerArgsOfText(TriggerArgsText(Args)), Args);
    // tgargs: each argument ended by a zero byte.
    EXPECT_EQ(TriggerArgsOfHex(u"6974277300622c630000"_s, 3), (QStringList{u"it's"_s, u"b,c"_s, u""_s}));
    EXPECT_EQ(TriggerArgsOfHex(u"e697a5e69cac00"_s, 1), QStringList{u"日本"_s});
    EXPECT_EQ(TriggerArgsOfHex(QString(), 0), QStringList());
}

TEST(TriggerType, FromTgType) {
    TTriggerDefine D;
    SetTriggerType(D, 7);  // trg_after_update: row, BEFORE, INSERT
    EXPECT_TRUE(D.Timing == TTriggerTiming::Before && D.Row && D.Insert && !D.Update && !D.Delete &&
                !D.Truncate);
    // The bits add up to 69 as 64 for INSTEAD OF, 4 for INSERT and 1 for row.
    SetTriggerType(D, 69);
    EXPECT_TRUE(D.Timing == TTriggerTiming::Instead && D.Row && D.Insert);
    // With neither 2 nor 64 set the timing is AFTER, and without 1 the trigger is per statement.
    // The record is reused, so values from the call before must be overwritten.
    SetTriggerType(D, 4 | 8 | 16 | 32);
    EXPECT_TRUE(D.Timing == TTriggerTiming::After && !D.Row && D.Insert && D.Delete && D.Update &&
                D.Truncate);
}

// ---- The reader on the fixture

TTriggerDefine Read(TFDConnection& Conn, const QString& Table, const QString& Name, int DBVer = 150000) {
    TTriggerDefine D;
    // An ASSERT macro cannot stand in a function that returns a value. A failed load is reported
    // with the trigger's name, and the record is returned anyway.
    EXPECT_TRUE(TriggerLoad(Conn, DBVer, u"s"_s, Table, Name, D)) << Name.toStdString();
    return D;
}

TEST(TriggerRead, ReadsTheCatalogAndReplaysToTheSameDump) {
    KX_REQUIRE_SERVER();
    // There is no fixture class here to restore the option. It is saved after the server check, so
    // a skipped test has not touched it.
    const bool SavedLower = GlobalOption.UseLowerName;
    GlobalOption.UseLowerName = true;
    kxtest::TFamilyDatabase F;
    auto Conn = F.Db.Connect();
    // The comment and the ENABLE ALWAYS state are added before the reference dump is taken, so the
    // replay below has to bring them back too.
    Conn->ExecSQL(u"COMMENT ON TRIGGER trg_const ON s.t IS 'trg の説明'"_s);
    Conn->ExecSQL(u"ALTER TABLE s.t ENABLE ALWAYS TRIGGER trg_const"_s);

    const TTriggerDefine T1 = Read(*Conn, u"t"_s, u"trg_after_update"_s);
    EXPECT_EQ(T1.Timing, TTriggerTiming::Before);
    EXPECT_TRUE(T1.Insert && !T1.Update && !T1.Delete && !T1.Truncate && T1.Row && !T1.Constraint);
    EXPECT_EQ(T1.When, u"(new.\"EXECUTE\" <> 'EXECUTE'::text)"_s);
    EXPECT_EQ(T1.Param, u"'it''s', 'b,c', ''"_s);
    EXPECT_EQ(T1.FuncName, u"tf"_s);

    const TTriggerDefine T2 = Read(*Conn, u"t"_s, u"trg2"_s);
    EXPECT_EQ(T2.NewTable, u"nt"_s);
    EXPECT_EQ(T2.Enabled, u'D');
    EXPECT_FALSE(T2.Row);
    EXPECT_TRUE(Read(*Conn, u"t"_s, u"trg2"_s, 90600).NewTable.isEmpty());  // no transition tables before 10

    const TTriggerDefine T3 = Read(*Conn, u"t"_s, u"trg_const"_s);
    EXPECT_TRUE(T3.Constraint && T3.Deferrable && T3.InitDeferred && T3.Insert && T3.Update);
    EXPECT_EQ(T3.Comment, u"trg の説明"_s);
    EXPECT_EQ(T3.Enabled, u'A');

    Conn->ExecSQL(
        u"CREATE TRIGGER "
        "\"upd \"\"cols\"\"\" BEFORE UPDATE OF \"EXECUTE\", b ON s.t FOR EACH ROW EXECUTE FUNCTION s.tf()"_s);
    EXPECT_EQ(Read(*Conn, u"t"_s, u"upd \"cols\""_s).UpdCol, u"\"EXECUTE\", \"b\""_s);

    // Trigger names are unique per table only. Asking for trg2 on v must fail although t has a
    // trigger of that name.
    TTriggerDefine Missing;
    EXPECT_FALSE(TriggerLoad(*Conn, 150000, u"s"_s, u"v"_s, u"trg2"_s, Missing));

    // Every query text of the window, each version's, is taken by the server.
    for (const QString& Sql : {TriggerQuerySQL(90000), TriggerQuerySQL(100000), TriggerQuerySQL(150000),
                               TriggerColumnSQL(), TriggerRelationKindSQL(), TriggerFunctionListSQL(false),
                               TriggerFunctionListSQL(true), RuleQuerySQL(90000)}) {
        TFDQuery P(Conn.get());
        P.SetSQL(Sql);
        EXPECT_NO_THROW(P.Prepare()) << Sql.toStdString();
    }
    EXPECT_FALSE(TriggerQuerySQL(90600).contains(u"TrgInf.tgoldtable"_s));

    const QStringList Before = F.Dump();
    for (const kxtest::TFamilyObject& C : kxtest::FamilyTriggers) {
        const QString Table = QString::fromUtf8(C.Table), Name = QString::fromUtf8(C.Name);
        const TTriggerDefine D = Read(*Conn, Table, Name);
        QStringList Create;
        TriggerSourceCreate(D, u"\"s\"."_s, Create);
        EXPECT_EQ(F.Replay(TriggerSourceDrop(D) + u";\n"_s), QString()) << C.Name;
        // The dump must differ after the drop. Otherwise a drop that did nothing would let the
        // final comparison pass without testing the create script.
        EXPECT_NE(F.Dump(), Before) << C.Name;
        EXPECT_EQ(F.Replay(Create.join(u'\n') + u'\n'), QString()) << C.Name;
        EXPECT_EQ(F.Dump(), Before) << C.Name;
    }
    GlobalOption.UseLowerName = SavedLower;
}

}  // namespace
