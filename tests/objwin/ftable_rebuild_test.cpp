// The rebuild through a copy: the privilege statements, the copy name and the statement order
// without a server; on the sandbox the refusal read finds each cause, and a rebuild that drops
// a column equals the reference DROP COLUMN on a twin database, rows included.

#include <gtest/gtest.h>

#include <QDateTime>

#include "core/kxsub_quote.h"
#include "family_fixture.h"
#include "main/fobject_fixture.h"
#include "objwin/table/ftable_alter.h"
#include "objwin/table/ftable_create.h"
#include "objwin/objwin.h"
#include "objwin/table/findex.h"
#include "objwin/table/ftable_rebuild.h"
#include "platform/db/fdquery.h"
#include "sqlfixture.h"
#include "table_ddl_run.h"

using namespace Qt::StringLiterals;

// QString lives in the global namespace, so argument-dependent lookup lets gtest find this
// overload and show a failing value as quoted text instead of a list of characters. The attribute
// keeps the compiler quiet if nothing uses the static function.
[[maybe_unused]] static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}
// Joining both lists into one multi-line string lets gtest print a line diff on failure. A braced
// list with commas has to be wrapped in parentheses by the caller, because the preprocessor splits
// macro arguments at commas that only braces enclose.
#define EXPECT_LINES(A, B) EXPECT_EQ((A).join(u'\n').toStdString(), (B).join(u'\n').toStdString())

namespace {

// A fixed time keeps the copy names predictable: 18 December, 01:02:03 becomes the suffix
// 1218010203. The year does not appear in it.
const QDateTime Noon(QDate(2026, 12, 18), QTime(1, 2, 3));

TEST(TableRebuild, Privileges) {
    const QString T = u"\"app\".\"t\""_s;
    // Builds a catalogue owned by kx_o and returns the statements made from it. Only attribute
    // number 3 resolves to a column name; any other number gives an empty string, which is how a
    // removed column is reported.
    auto Grants = [&](bool Null, const QStringList& Acl, const QList<TTableColumnAcl>& Columns = {}) {
        TTableRebuildCatalog C;
        C.Owner = u"kx_o"_s;
        C.AclNull = Null;
        C.Acl = Acl;
        C.ColumnAcls = Columns;
        QStringList L;
        GetPrivilegeStatements(T, C, [](int AttNum) { return AttNum == 3 ? u"\"note\""_s : QString(); }, L);
        return L;
    };
    // A null ACL in PostgreSQL means the owner's default privileges, so the owner gets one GRANT
    // naming all seven instead of one statement per privilege.
    EXPECT_LINES(Grants(true, {}),
                 (QStringList{u"GRANT DELETE, INSERT, REFERENCES, SELECT, TRIGGER, TRUNCATE, UPDATE ON \"app\".\"t\" TO \"kx_o\""_s,
                              u";"_s}));
    // An ACL entry reads grantee=privileges/grantor. A star after a letter becomes WITH GRANT
    // OPTION, an empty grantee becomes PUBLIC, and the grantor is not written: the entry granted
    // by kx_alice gives the same plain form. The owner has no entry here, so nothing is granted to
    // it.
    EXPECT_LINES(Grants(false, {u"kx_a=r*/kx_o"_s, u"kx_b=r/kx_alice"_s, u"=d/kx_o"_s, u"kx_c=w*/kx_o"_s}),
                 (QStringList{u"GRANT SELECT ON "_s + T + u" TO \"kx_a\" WITH GRANT OPTION"_s, u";"_s,
                              u"GRANT SELECT ON "_s + T + u" TO \"kx_b\""_s, u";"_s,
                              u"GRANT DELETE ON "_s + T + u" TO PUBLIC"_s, u";"_s,
                              u"GRANT UPDATE ON "_s + T + u" TO \"kx_c\" WITH GRANT OPTION"_s, u";"_s}));
    // Column privileges under the new names; a removed column's are dropped.
    EXPECT_LINES(Grants(false, {}, {{3, {u"kx_b=ax*/kx_o"_s, u"\"a b\"=w/kx_o"_s}}, {4, {u"kx_b=r/kx_o"_s}}}),
                 (QStringList{u"GRANT INSERT (\"note\") ON "_s + T + u" TO \"kx_b\""_s, u";"_s,
                              u"GRANT REFERENCES (\"note\") ON "_s + T + u" TO \"kx_b\" WITH GRANT OPTION"_s, u";"_s,
                              u"GRANT UPDATE (\"note\") ON "_s + T + u" TO \"a b\""_s, u";"_s}));
}

TEST(TableRebuild, CopyNames) {
    EXPECT_EQ(CopyTableName(u"t"_s, Noon), u"t_1218010203"_s);
    // Full-width characters count two positions each. Nine of them take 18, and a tenth would
    // reach 20, past the 19 left for the stem.
    EXPECT_EQ(CopyTableName(u"あ"_s + QString(20, u'ア'), Noon), u"あ"_s + QString(8, u'ア') + u"_1218010203"_s);
    // The suffix with its underscore takes 11 positions, so a stem of 25 is cut to 19 and the
    // whole name has 30.
    EXPECT_EQ(CopyTableName(QString(25, u'a'), Noon), QString(19, u'a') + u"_1218010203"_s);
    // Half-width katakana is one position; a character CP932 cannot hold counts two.
    EXPECT_EQ(CopyTableName(QString(18, u'ｱ') + u"ｱｲ"_s, Noon), QString(19, u'ｱ') + u"_1218010203"_s);
    // The emoji would move the count from 18 to 20, so the stem ends before it. The b behind it
    // would still fit in one position but is not pulled forward.
    EXPECT_EQ(CopyTableName(QString(18, u'a') + u"😀b"_s, Noon), QString(18, u'a') + u"_1218010203"_s);
    // With 17 positions used the emoji ends exactly at 19 and is kept whole; its two UTF-16 units
    // must not be separated by the cut.
    EXPECT_EQ(CopyTableName(QString(17, u'a') + u"😀b"_s, Noon), QString(17, u'a') + u"😀_1218010203"_s);
}

TEST(TableRebuild, RefusalLines) {
    // The causes are independent: each adds its own line, in the order kind, partition,
    // dependents. An empty list means the rebuild may go ahead.
    TTableRebuildCatalog C;
    C.RelKind = u'p';
    C.IsPartition = true;
    C.Dependents = {u"view rf.v"_s};
    EXPECT_LINES(RebuildRefusal(C), (QStringList{u"パーティションテーブルです。"_s, u"パーティションです。"_s,
                                                 u"依存オブジェクトがあります: view rf.v"_s}));
    C = TTableRebuildCatalog();
    C.RelKind = u'f';
    EXPECT_LINES(RebuildRefusal(C), QStringList{u"外部テーブルです。"_s});
    C.RelKind = u'r';
    EXPECT_TRUE(RebuildRefusal(C).isEmpty());
}

// The order of a rebuild: copy, referencing keys dropped, sequences let go, DROP without
// CASCADE, CREATE, owner, sequences owned again, rows (without the generated column, the
// identity's values kept), the removed column's sequence, dependents, switches, GRANTs; the
// copy's DROP after the commit.
TEST(TableRebuild, StatementOrder) {
    TTableDefine D;
    D.Found = true;
    D.Schema = u"app"_s;
    D.Name = u"Mixed Case"_s;
    D.RelKind = u'r';
    D.Persistence = u'p';
    // Position counts from 1 while AttNum runs one ahead, so id is 2, user 3, gone 4 and g 5. The
    // owned sequences, column privileges and identities below are keyed by AttNum; code that used
    // the position instead would pick the wrong column.
    auto Column = [](int N, const QString& Name, const QString& Type) {
        TTableColumnDefine C;
        C.AttNum = N + 1;  // a dropped column before them
        C.Position = N;
        C.Name = Name;
        C.TypeText = Type;
        return C;
    };
    D.Columns << Column(1, u"id"_s, u"integer"_s) << Column(2, u"user"_s, u"integer"_s)
              << Column(3, u"gone"_s, u"integer"_s) << Column(4, u"g"_s, u"integer"_s);
    // GENERATED ALWAYS on id is what makes the INSERT need OVERRIDING SYSTEM VALUE, since
    // PostgreSQL otherwise rejects explicit values. The stored generated column g accepts no
    // values at all, so it must be absent from both column lists.
    D.Columns[0].Identity = u'a';
    D.Columns[3].Generated = u's';
    D.Columns[3].Default = u"(id * 2)"_s;
    D.RowSecurity = D.ForceRowSecurity = true;
    TTableKept K;
    K.Read = true;
    TTableColumnKept Serial;
    Serial.AttNum = 3;
    Serial.OwnedSeqSchema = u"app"_s;
    Serial.OwnedSeqName = u"Mixed Case_user_seq"_s;
    // The copy takes over the schema; just the attribute number and the sequence name are changed.
    TTableColumnKept Gone = Serial;
    Gone.AttNum = 4;
    Gone.OwnedSeqName = u"Mixed Case_gone_seq"_s;
    K.Columns << Serial << Gone;
    TTableState S = TableStateFromDefine(D, K);
    S.UseLowerName = false;
    S.StorageWanted = false;
    // Index 2 is the row of gone. The row of user stays at index 1, which the rename relies on.
    S.Rows.removeAt(2);
    // Only the current cell changes. The saved name remains "user", so the rows are selected from
    // the copy under the old name and inserted under the new one.
    S.Rows[1].Cells[TableCol::Name] = u"User Name"_s;
    // The cells were edited directly, so the changed flags are worked out here by comparing each
    // cell with its saved value. This has to follow the last edit.
    for (TTableGridRow& R : S.Rows)
        for (int C = 0; C < TableCol::Count; ++C) R.Changed[size_t(C)] = R.Cells[size_t(C)] != R.Saved[size_t(C)];
    ASSERT_TRUE(NeedsCreate(S));

    TTableRebuildCatalog C;
    C.Found = true;
    C.RelKind = u'r';
    C.Owner = u"kx_o"_s;
    // The current user differs from the owner, and the expected statements hand the new table back
    // with OWNER TO.
    C.CurrentUser = u"kx_me"_s;
    C.AclNull = false;
    C.Acl = {u"kx_o=arwdDxt/kx_o"_s};
    // Attribute 3 is the renamed column, so its grant must come out under "User Name". Attribute 4
    // is the removed column, so its grant must not come out at all.
    C.ColumnAcls = {{3, {u"kx_b=r/kx_o"_s}}, {4, {u"kx_b=r/kx_o"_s}}};
    C.ReferencingKeys = {{TOid(7), u"o s"_s, u"o"_s, u"o_f_fk"_s}};
    C.Identities = {{2, 11}};
    // Ready-made texts stand in for the collected dependents. They must reach the result
    // unchanged, so the test can concentrate on where they are placed.
    TTableDependents Deps;
    Deps.Objects = {u"CREATE INDEX i ON app.\"Mixed Case\" (id)"_s, u";"_s};
    Deps.Keys = {u"ALTER TABLE \"o s\".o ADD CONSTRAINT o_f_fk FOREIGN KEY (x) REFERENCES app.\"Mixed Case\"(id)"_s, u";"_s};
    Deps.Policies = {u"CREATE POLICY p ON app.\"Mixed Case\""_s, u";"_s};

    const TTableRebuild R = BuildRebuild(S, C, Deps, true, Noon);
    const QString T = u"app.\"Mixed Case\""_s;
    const QString Copy = u"app.\"Mixed Case_1218010203\""_s;
    // The expected CREATE comes from the same generator, so this test checks its place in the
    // sequence and not its wording. WithoutOwnedBy matches the separate OWNED BY statement that
    // follows later.
    QStringList Create;
    TTableState CS = S;
    CS.ReCreating = true;
    CS.WithoutOwnedBy = true;
    QString PKCol;
    GetSourceCreate(CS, Create, PKCol);
    // Forced row security also filters the owner's reads, so it goes off before the copy or rows
    // could be missed. Foreign keys of other tables would block a DROP without CASCADE, and
    // sequences still owned would vanish with the table, along with their next values. The owner
    // is set before OWNED BY because PostgreSQL wants table and sequence to have the same owner.
    // RESTART follows the INSERT since explicit values do not advance an identity.
    const QStringList Core =
        QStringList{u"ALTER TABLE "_s + T + u" NO FORCE ROW LEVEL SECURITY"_s, u";"_s,
                    u"CREATE TABLE "_s + Copy, u"  AS SELECT * FROM "_s + T, u";"_s,
                    u"ALTER TABLE \"o s\".o DROP CONSTRAINT o_f_fk"_s, u";"_s,
                    u"ALTER SEQUENCE app.\"Mixed Case_user_seq\" OWNED BY NONE"_s, u";"_s,
                    u"ALTER SEQUENCE app.\"Mixed Case_gone_seq\" OWNED BY NONE"_s, u";"_s,
                    u"DROP TABLE "_s + T, u";"_s} +
        Create +
        QStringList{u"ALTER TABLE "_s + T + u" OWNER TO \"kx_o\""_s, u";"_s,
                    u"ALTER SEQUENCE app.\"Mixed Case_user_seq\" OWNED BY "_s + T + u".\"User Name\""_s, u";"_s,
                    u"INSERT INTO "_s + T, u"  (id, \"User Name\")"_s, u"  OVERRIDING SYSTEM VALUE"_s,
                    u"  SELECT id, \"user\" FROM "_s + Copy, u";"_s,
                    u"ALTER TABLE "_s + T + u" ALTER COLUMN id RESTART WITH 11"_s, u";"_s,
                    u"DROP SEQUENCE app.\"Mixed Case_gone_seq\""_s, u";"_s};
    EXPECT_LINES(R.Statements.mid(0, Core.size()), Core);
    // Every statement ends with a separate ";" element, so counting those elements counts
    // statements. The core ends before the first dependent.
    EXPECT_EQ(R.CoreStatements, int(Core.count(u";"_s)));
    // Triggers and policies come after the rows, so they cannot fire on or reject the INSERT. Keys
    // follow the objects because a foreign key needs a unique index on the columns it references.
    // The stored ACL arwdDxt becomes one GRANT per privilege, in alphabetical order of the
    // privilege names.
    const QStringList Tail =
                 Deps.Objects + Deps.Keys + Deps.Policies +
                     QStringList{u"ALTER TABLE "_s + T + u" ENABLE ROW LEVEL SECURITY"_s, u";"_s,
                                 u"ALTER TABLE "_s + T + u" FORCE ROW LEVEL SECURITY"_s, u";"_s,
                                 u"GRANT DELETE ON \"app\".\"Mixed Case\" TO \"kx_o\""_s, u";"_s,
                                 u"GRANT INSERT ON \"app\".\"Mixed Case\" TO \"kx_o\""_s, u";"_s,
                                 u"GRANT REFERENCES ON \"app\".\"Mixed Case\" TO \"kx_o\""_s, u";"_s,
                                 u"GRANT SELECT ON \"app\".\"Mixed Case\" TO \"kx_o\""_s, u";"_s,
                                 u"GRANT TRIGGER ON \"app\".\"Mixed Case\" TO \"kx_o\""_s, u";"_s,
                                 u"GRANT TRUNCATE ON \"app\".\"Mixed Case\" TO \"kx_o\""_s, u";"_s,
                                 u"GRANT UPDATE ON \"app\".\"Mixed Case\" TO \"kx_o\""_s, u";"_s,
                                 u"GRANT SELECT (\"User Name\") ON \"app\".\"Mixed Case\" TO \"kx_b\""_s, u";"_s};
    // With the prefix compared above, this covers the whole list; an extra statement anywhere
    // would show.
    EXPECT_LINES(R.Statements.mid(Core.size()), Tail);
    EXPECT_LINES(R.AfterCommit, (QStringList{u"DROP TABLE "_s + Copy, u";"_s}));
    // Without CASCADE, an overlooked dependent makes the DROP fail instead of disappearing
    // silently.
    EXPECT_FALSE(R.Statements.join(u'\n').contains(u"CASCADE"_s));
    EXPECT_FALSE(R.Statements.contains(u"COMMIT"_s));

    // Without the copy: no copy, no rows, nothing after the commit.
    const TTableRebuild Lost = BuildRebuild(S, C, Deps, false, Noon);
    // An empty name tells the caller that no copy was made.
    EXPECT_TRUE(Lost.CopyName.isEmpty());
    EXPECT_TRUE(Lost.AfterCommit.isEmpty());
    EXPECT_FALSE(Lost.Statements.join(u'\n').contains(u"INSERT INTO"_s));
    // From the source tab the edited text stands for the CREATE and the copy stays.
    S.SourceTabActive = true;
    // The edited text is passed in the usual form, with ";" as its own element. It is used as
    // given, even though its table name differs from the one being rebuilt.
    const TTableRebuild Source = BuildRebuild(S, C, Deps, true, Noon, {u"CREATE TABLE x ()"_s, u";"_s});
    EXPECT_TRUE(Source.Statements.contains(u"CREATE TABLE x ()"_s));
    EXPECT_FALSE(Source.Statements.join(u'\n').contains(u"INSERT INTO"_s));
    // No INSERT has brought the rows back, so the copy holds the only ones and must not be
    // dropped.
    EXPECT_TRUE(Source.AfterCommit.isEmpty());
}

// ---- On the sandbox

TOid TableOid(TFDConnection& C, const QString& Qualified) {
    TFDQuery Q(&C);
    // The regclass cast resolves quoted and qualified names as the server does and raises an error
    // for a missing table, so a row always comes back. Binding the name as a parameter avoids
    // escaping one such as rf."a""b;c".
    Q.SetSQL(u"SELECT CAST(:T AS regclass)::oid::text"_s);
    Q.ParamByName(u"T"_s).SetAsString(Qualified);
    Q.Open();
    return TOid::FromText(Q.Fields(0).AsString());
}

// Adds nothing to ConnectionWindow; it gives the server tests a suite name of their own.
class TableRebuildServer : public kxtest::ConnectionWindow {};

// One read finds every cause on a small fixture; a table whose dependents are all written
// again has none.
TEST_F(TableRebuildServer, RefusalCauses) {
    // Installing file_fdw needs a superuser. The two grants then let the ordinary test user create
    // the foreign table: USAGE for the server, and pg_read_server_files for the filename option.
    auto Super = Database().ConnectSuperuser();
    Super->ExecSQL(u"CREATE EXTENSION IF NOT EXISTS file_fdw"_s);
    Super->ExecSQL(u"CREATE SERVER kx_files FOREIGN DATA WRAPPER file_fdw"_s);
    Super->ExecSQL(u"GRANT USAGE ON FOREIGN SERVER kx_files TO "_s + QuoteRawIdent(kxtest::Server().user));
    Super->ExecSQL(u"GRANT pg_read_server_files TO "_s + QuoteRawIdent(kxtest::Server().user));
    // Each of the first tables carries one kind of blocking dependency. The last one gathers what
    // a rebuild can write again: serial, identity, self-reference, check, index, trigger, rule,
    // policy and a key from rf.o. Its name holds a quote and a semicolon to exercise quoting and
    // splitting.
    const QString Fixture =
        u"CREATE SCHEMA rf;"
        u"CREATE TABLE rf.pt (a integer) PARTITION BY RANGE (a);"
        u"CREATE TABLE rf.pt1 PARTITION OF rf.pt FOR VALUES FROM (0) TO (10);"
        u"CREATE FOREIGN TABLE rf.ft (a integer) SERVER kx_files OPTIONS (filename '/dev/null');"
        u"CREATE TABLE rf.t_del (a integer, b text);"
        u"CREATE VIEW rf.\"v w\" AS SELECT a FROM rf.t_del;"
        u"CREATE TABLE rf.t_fn (a integer);"
        u"CREATE FUNCTION rf.rows_of() RETURNS SETOF rf.t_fn LANGUAGE sql AS $$ SELECT * FROM rf.t_fn $$;"
        u"CREATE TABLE rf.t_st (a integer, b integer);"
        u"CREATE STATISTICS rf.st ON a, b FROM rf.t_st;"
        u"CREATE TABLE rf.t_rl (a integer);"
        u"CREATE TABLE rf.o2 (a integer);"
        u"CREATE RULE rr AS ON INSERT TO rf.o2 DO ALSO INSERT INTO rf.t_rl VALUES (NEW.a);"
        u"CREATE TABLE rf.par (a integer);"
        u"CREATE TABLE rf.chi () INHERITS (rf.par);"
        u"CREATE TABLE rf.\"a\"\"b;c\" (id serial PRIMARY KEY, i integer GENERATED BY DEFAULT AS IDENTITY,"
        u" s integer REFERENCES rf.\"a\"\"b;c\", n text DEFAULT 'x' CHECK (n <> ''));"
        u"CREATE INDEX ON rf.\"a\"\"b;c\" (n);"
        u"CREATE FUNCTION rf.tf() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$;"
        u"CREATE TRIGGER tr BEFORE INSERT ON rf.\"a\"\"b;c\" FOR EACH ROW EXECUTE FUNCTION rf.tf();"
        u"CREATE RULE r AS ON DELETE TO rf.\"a\"\"b;c\" DO ALSO NOTHING;"
        u"CREATE POLICY p ON rf.\"a\"\"b;c\" USING (true);"
        u"CREATE TABLE rf.o (x integer REFERENCES rf.\"a\"\"b;c\");"_s;
    for (const QString& S : kxtest::SplitSqlScript(Fixture)) Conn().ExecSQL(S);

    // The partitioned parent gives two lines, because its partition also counts as a dependent.
    // The rule case names rf.o2, the table the rule sits on, although the refused table is the one
    // its action writes to.
    const QList<std::pair<QString, QStringList>> Cases = {
        {u"rf.pt"_s, {u"パーティションテーブルです。"_s, u"依存オブジェクトがあります: table rf.pt1"_s}},
        {u"rf.pt1"_s, {u"パーティションです。"_s}},
        {u"rf.ft"_s, {u"外部テーブルです。"_s}},
        {u"rf.t_del"_s, {u"依存オブジェクトがあります: view rf.\"v w\""_s}},
        {u"rf.t_fn"_s, {u"依存オブジェクトがあります: function rf.rows_of()"_s}},
        {u"rf.t_st"_s, {u"依存オブジェクトがあります: statistics object rf.st"_s}},
        {u"rf.t_rl"_s, {u"依存オブジェクトがあります: rule rr on table rf.o2"_s}},
        {u"rf.par"_s, {u"依存オブジェクトがあります: table rf.chi"_s}},
        {u"rf.\"a\"\"b;c\""_s, {}},
    };
    for (const auto& [Table, Expected] : Cases) {
        SCOPED_TRACE(Table.toStdString());
        const TTableRebuildCatalog C = ReadRebuildCatalog(Conn(), TableOid(Conn(), Table));
        ASSERT_TRUE(C.Found);
        EXPECT_LINES(RebuildRefusal(C), Expected);
    }
    const TTableRebuildCatalog C = ReadRebuildCatalog(Conn(), TableOid(Conn(), u"rf.\"a\"\"b;c\""_s));
    EXPECT_EQ(C.Rules, QStringList{u"r"_s});
    ASSERT_EQ(C.ReferencingKeys.size(), 1);  // the self-reference is CREATE's
    EXPECT_EQ(C.ReferencingKeys[0].Table, u"o"_s);
    EXPECT_EQ(C.Owner, C.CurrentUser);
    // No GRANT was run on this table, so its stored ACL is still null.
    EXPECT_TRUE(C.AclNull);
}

// A rebuild that drops a column keeps the rows, the identity's and the serial's next values,
// the comments, the grants and the column grant, the index, trigger, rule, policies and the
// key of another table that references it; it equals DROP COLUMN on a twin.
TEST_F(TableRebuildServer, DroppedColumnEqualsTheReference) {
    // Both databases run the same script. Only the first is rebuilt; the twin gets a plain DROP
    // COLUMN and supplies the expected result.
    kxtest::TPgTempDatabase B(u"kxrbb"_s);
    auto CB = B.Connect();
    // The row in app.o points at id 1, so adding the key again succeeds only if the rebuild kept
    // the identity values. Quotes, semicolons and dollar quoting inside names and expressions test
    // that the definitions survive being read and written again.
    const QString Fixture =
        u"CREATE SCHEMA app;"
        u"CREATE TABLE app.\"Mixed Case\" (id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
        u" \"user\" serial, gone text, note text DEFAULT 'x''y' NOT NULL, g integer GENERATED ALWAYS AS (id * 2) STORED);"
        u"INSERT INTO app.\"Mixed Case\" (gone, note) VALUES ('a', 'O''Brien'), ('b', '日本語'), (NULL, 'x');"
        u"COMMENT ON TABLE app.\"Mixed Case\" IS 'テーブル';"
        u"COMMENT ON COLUMN app.\"Mixed Case\".note IS 'メモ';"
        u"GRANT SELECT ON app.\"Mixed Case\" TO PUBLIC;"
        u"CREATE POLICY \"p'1\" ON app.\"Mixed Case\" AS RESTRICTIVE FOR UPDATE USING (note <> $$a;b$$);"
        u"CREATE POLICY p2 ON app.\"Mixed Case\" USING (true);"
        u"ALTER TABLE app.\"Mixed Case\" ENABLE ROW LEVEL SECURITY;"
        u"ALTER TABLE app.\"Mixed Case\" FORCE ROW LEVEL SECURITY;"
        u"CREATE INDEX \"i n\" ON app.\"Mixed Case\" (lower(note)) WHERE note <> 'x';"
        u"CREATE FUNCTION app.tf() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$;"
        u"CREATE TRIGGER \"T r\" BEFORE UPDATE ON app.\"Mixed Case\" FOR EACH ROW EXECUTE FUNCTION app.tf();"
        u"CREATE TABLE app.log (n text);"
        u"CREATE RULE \"r;1\" AS ON DELETE TO app.\"Mixed Case\" DO ALSO INSERT INTO app.log VALUES (OLD.note);"
        u"CREATE TABLE app.o (x integer CONSTRAINT o_f_fk REFERENCES app.\"Mixed Case\" (id));"
        u"INSERT INTO app.o VALUES (1);"_s;
    const QString Column = u"GRANT UPDATE (note) ON app.\"Mixed Case\" TO PUBLIC"_s;
    for (const QString& S : kxtest::SplitSqlScript(Fixture)) {
        Conn().ExecSQL(S);
        CB->ExecSQL(S);
    }
    Conn().ExecSQL(Column);
    CB->ExecSQL(Column);

    RegisterObjWinWindows();
    RegisterIndexWindow();
    TfrmObject* Window = Logon(u"public"_s);
    ASSERT_NE(Window, nullptr);
    // Rebuilds the table without the column at Position through Run (the window's connection,
    // or a superuser's: the table then goes back to its owner).
    auto Rebuild = [&](int Position, TFDConnection& Run) {
        // Everything is read afresh on each call, because a rebuild leaves a new table with a new
        // OID and renumbered attributes.
        TTableDefineReader Reader(*Window);
        TTableDefine D;
        ASSERT_TRUE(Reader.Read(u"app"_s, u"Mixed Case"_s, D));
        TTableKept K;
        ReadTableKept(Window->dbsMain(), Window->DBVer(), D.Oid, K);
        TTableState S = TableStateFromDefine(D, K);
        // Position counts from 1, the rows from 0.
        S.Rows.removeAt(Position - 1);
        ASSERT_TRUE(NeedsCreate(S));
        // Reading through Run makes CurrentUser the user who will execute the statements. For the
        // superuser it differs from the owner, which the rebuild has to restore.
        const TTableRebuildCatalog C = ReadRebuildCatalog(Run, D.Oid);
        ASSERT_TRUE(RebuildRefusal(C).isEmpty()) << RebuildRefusal(C).join(u'\n').toStdString();
        const TTableDependents Deps = CollectDependents(Window, S, C);
        EXPECT_TRUE(Deps.Missing.isEmpty()) << Deps.Missing.join(u'\n').toStdString();
        // One terminator for each of the policies "p'1" and p2.
        EXPECT_EQ(Deps.Policies.count(u";"_s), 2);
        EXPECT_FALSE(Deps.Keys.isEmpty());
        EXPECT_FALSE(Deps.Objects.isEmpty());
        const TTableRebuild R = BuildRebuild(S, C, Deps, true, QDateTime::currentDateTime());
        // An empty result from RunStatements means success; otherwise the statements are printed
        // with the failure. The copy is dropped only once this run has succeeded.
        ASSERT_EQ(kxtest::RunStatements(Run, R.Statements), QString()) << R.Statements.join(u'\n').toStdString();
        ASSERT_EQ(kxtest::RunStatements(Run, R.AfterCommit), QString());
    };
    // The columns are id, user, gone, note, g, so position 3 is gone.
    Rebuild(3, Window->dbsMain());
    CB->ExecSQL(u"ALTER TABLE app.\"Mixed Case\" DROP COLUMN gone"_s);
    EXPECT_LINES(kxtest::DumpSchema(Database(), u"app"_s), kxtest::DumpSchema(B, u"app"_s));
    auto Super = Database().ConnectSuperuser();
    // With gone removed, g has moved up to position 4. This second run rebuilds a table that is
    // itself the product of a rebuild.
    Rebuild(4, *Super);
    CB->ExecSQL(u"ALTER TABLE app.\"Mixed Case\" DROP COLUMN g"_s);
    // Both id and user are left out, so their sequences supply them. Three rows exist, so each
    // should yield 4, as on the twin; a lost sequence position would give another number or a
    // duplicate key.
    const QString Next = u"INSERT INTO app.\"Mixed Case\" (note) VALUES ('new')"_s;
    Conn().ExecSQL(Next);
    CB->ExecSQL(Next);
    EXPECT_LINES(kxtest::DumpSchema(Database(), u"app"_s), kxtest::DumpSchema(B, u"app"_s));
    // Ordering by id makes the text independent of physical row order, which a rebuild may change.
    // The first row reads 1|1|O'Brien.
    const QString Rows = u"SELECT string_agg(format('%s|%s|%s', id, \"user\", note), ';' ORDER BY id) "
                         u"FROM app.\"Mixed Case\""_s;
    EXPECT_EQ(Scalar(Conn(), Rows), Scalar(*CB, Rows));
}

}  // namespace
