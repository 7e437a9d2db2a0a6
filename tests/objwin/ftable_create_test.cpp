// CREATE TABLE from a table state: exact texts of new and loaded tables without a server, and
// on the sandbox every fixture table read, written, dropped and replayed gives the same dump.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

#include "controls/kxgrid.h"
#include "controls/kxstdctl.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "family_fixture.h"
#include "main/fobject_fixture.h"
#include "objwin/table/ftable_create.h"
#include "objwin/table/rstorage.h"
#include "platform/db/fdquery.h"
#include "sqlexec/framehost.h"
#include "tables_fixture.h"

using namespace Qt::StringLiterals;

// Builds table states in three ways and compares the lines that GetSourceCreate writes for them
// with exact lists. NewTable makes a state from hand-written rows, Loaded sends a filled
// TTableDefine and TTableKept through TableStateFromDefine, and StateFromTheGrid reads the rows
// back from a TkxStringGrid. The last test works on a live database: it reads the listed tables,
// collects their script and dumps, drops the tables, replays the script and compares the new
// dumps. It changes GlobalOption and GlobalScriptOption, which the whole process shares, so its
// TearDown sets both again.
[[maybe_unused]] static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}
// Line lists compared as one text, so that a failure shows them.
#define EXPECT_LINES(A, B) EXPECT_EQ((A).join(u'\n').toStdString(), (B).join(u'\n').toStdString())

namespace {

// Pads a name in an expected line to 31 columns; the literal blank before the type follows. A bare
// id takes 2 + 29 and a quoted "id" 4 + 27, both 31, so a change of quoting in an expected line
// needs another count here.
QString Blanks(int N) {
    return QString(N, u' ');
}

TTableGridRow Row(bool Key, const QString& Name, const QString& Type, const QString& Size = {},
                  bool NotNull = false, const QString& Default = {}, const QString& Comment = {}) {
    TTableGridRow R;
    // The cells stand in the order of the TableCol columns, since the writer finds them by index.
    // A set flag is the text 1 and a cleared one an empty text.
    R.Cells = {Key ? u"1"_s : QString(), Name, Type, Size, NotNull ? u"1"_s : QString(), Default, Comment};
    return R;
}

// A new table app.t of the given rows, window mode, storage clauses off.
TTableState NewTable(QList<TTableGridRow> Rows, bool UseLowerName = false) {
    TTableState S;
    S.Schema = u"app"_s;
    S.Name = u"t"_s;
    S.IsNew = true;
    S.Rows = std::move(Rows);
    // The empty row at the end takes part in each new-table case: a row without a name must give
    // no line and no stray comma. With no other rows the parentheses stay empty.
    S.Rows << TTableGridRow();
    // With false a name is quoted just where it needs it, as in app.t and pk_t. With true plain
    // names are quoted too, and the key's name changes its case with it: "PK_t".
    S.UseLowerName = UseLowerName;
    return S;
}

// A loaded table app.t from a record.
TTableState Loaded(std::function<void(TTableDefine&, TTableKept&)> Fill,
                   TSourceMode Mode = TSourceMode::smShow) {
    TTableDefine D;
    D.Found = true;
    D.Schema = u"app"_s;
    D.Name = u"t"_s;
    D.RelKind = u'r';
    D.Persistence = u'p';
    D.DefaultTablespace = u"pg_default"_s;
    TTableKept K;
    // Fill runs after the defaults and before the conversion, so a test can replace a default, as
    // the family test does with RelKind. D and K are local, so this call is the one place where a
    // test can reach them before the state is made.
    Fill(D, K);
    TTableState S = TableStateFromDefine(D, K, Mode);
    // Set after the conversion, so that the expected texts rest on fixed values and not on what
    // TableStateFromDefine chose for these members. A test that wants storage clauses turns
    // StorageWanted on in the returned state.
    S.UseLowerName = false;
    S.StorageWanted = false;
    S.ScriptOwner = 0;
    return S;
}

TTableColumnDefine Column(int AttNum, const QString& Name, const QString& Type, bool NotNull = false) {
    TTableColumnDefine C;
    C.AttNum = AttNum;
    // Equal to the attribute number, which fits a table without dropped columns. Where the numbers
    // have a gap, the test has to number the positions again, as LoadedTables does.
    C.Position = AttNum;
    C.Name = Name;
    C.TypeText = Type;
    C.NotNull = NotNull;
    return C;
}

TTableTreeNode Constraint(quint32 Oid, const QString& Name, QChar Type, const QString& Full,
                          const QStringList& Columns = {}) {
    TTableTreeNode N;
    N.Oid = TOid(Oid);
    N.Name = Name;
    N.ConType = Type;
    N.FullDefinition = Full;
    N.Columns = Columns;
    // The words by constraint letter; a letter that is not listed gives an empty KindText.
    static const QMap<QChar, QString> Kinds = {{u'p', u"PRIMARY KEY"_s},
                                               {u'u', u"UNIQUE"_s},
                                               {u'f', u"FOREIGN KEY"_s},
                                               {u'c', u"CHECK"_s},
                                               {u'x', u"EXCLUDE"_s}};
    N.KindText = Kinds.value(Type);
    // Both "PRIMARY KEY " and "FOREIGN KEY " are 12 characters long, so "PRIMARY KEY (id)" leaves
    // "(id)". For unique and exclusion constraints Definition stays empty, and a test that needs
    // it must fill it.
    if (Type == u'p') N.Definition = Full.mid(12);
    if (Type == u'f') N.Definition = Full.mid(12);
    if (Type == u'c') {
        // Takes the bare expression out of the full text. "CHECK ((a > 0)) NO INHERIT" loses its
        // first 6 characters and the suffix, which leaves "((a > 0))"; taking one character off
        // each end then gives "(a > 0)".
        const QString Inner = Full.mid(6).section(u" NO INHERIT"_s, 0, 0);
        N.Definition = Inner.mid(1, Inner.size() - 2);
    }
    return N;
}

QStringList Create(const TTableState& S, QString* PKCol = nullptr) {
    QStringList Lines;
    // Starts as a word that no table gives. A writer that left the argument alone for a table
    // without a key would then fail the cases that expect an empty text.
    QString Key = u"unchanged"_s;
    GetSourceCreate(S, Lines, Key);
    if (PKCol) *PKCol = Key;
    return Lines;
}

TEST(TableCreate, NewTables) {
    // PKCol is the key's column list as the writer returns it beside the lines, in parentheses and
    // quoted like the names in the CREATE, and empty without a key. Label is shown when a case
    // fails.
    struct TCase {
        const char* Label;
        TTableState State;
        QStringList Lines;
        QString PKCol;
    };
    // The third case holds the special texts. The size goes before the array mark, so character
    // varying[] with 20 becomes character varying(20)[], and a dotted type is quoted part by part.
    // The three wide characters count two columns each, with the quotes 8, so 23 blanks follow;
    // the name of 31 characters gets no padding. The row without a name is dropped together with
    // its comment.
    const QList<TCase> Cases = {
        {"key and varchar, lower-case names",
         NewTable({Row(true, u"id"_s, u"integer"_s, {}, true),
                   Row(false, u"name"_s, u"character varying"_s, u"20"_s)}),
         {u"CREATE TABLE app.t"_s, u"("_s, u"    id"_s + Blanks(29) + u" integer NOT NULL,"_s,
          u"    name"_s + Blanks(27) + u" character varying(20),"_s,
          u"    CONSTRAINT pk_t PRIMARY KEY (id)"_s, u")"_s, u";"_s},
         u"(id)"_s},
        {"names quoted by the option",
         NewTable({Row(true, u"id"_s, u"integer"_s, {}, true)}, true),
         {u"CREATE TABLE \"app\".\"t\""_s, u"("_s, u"    \"id\""_s + Blanks(27) + u" integer NOT NULL,"_s,
          u"    CONSTRAINT \"PK_t\" PRIMARY KEY (\"id\")"_s, u")"_s, u";"_s},
         u"(\"id\")"_s},
        {"wide names by display width, arrays and dotted types, comments",
         NewTable({Row(false, u"顧客名"_s, u"character varying[]"_s, u"20"_s, false, {}, u"it's"_s),
                   Row(false, u"m"_s, u"s2.MyType"_s),
                   Row(false, QString(), u"text"_s, {}, false, {}, u"ignored"_s),
                   Row(false, u"abcdefghijklmnopqrstuvwxyz01234"_s, u"text"_s, {}, false, u"'x'"_s)}),
         {u"CREATE TABLE app.t"_s, u"("_s, u"    \"顧客名\""_s + Blanks(23) + u" character varying(20)[],"_s,
          u"    m"_s + Blanks(30) + u" s2.\"MyType\","_s,
          u"    abcdefghijklmnopqrstuvwxyz01234 text DEFAULT 'x'"_s, u")"_s, u";"_s,
          u"COMMENT ON COLUMN app.t.\"顧客名\" IS 'it''s'"_s, u";"_s},
         QString()},
        {"no columns", NewTable({}), {u"CREATE TABLE app.t"_s, u"("_s, u")"_s, u";"_s}, QString()},
    };
    for (const TCase& C : Cases) {
        QString PKCol;
        EXPECT_LINES(Create(C.State, &PKCol), C.Lines) << C.Label;
        EXPECT_EQ(PKCol, C.PKCol) << C.Label;
    }

    // Temporary and unlogged tables; a new key's index tablespace with storage clauses.
    TTableState Temp = NewTable({Row(true, u"id"_s, u"integer"_s, {}, true)});
    // A temporary table loses its schema both in the CREATE and in the COMMENT, as PostgreSQL
    // refuses to create one in an ordinary schema.
    Temp.Temporary = true;
    Temp.Comment = u"c"_s;
    // Brings in the key's index tablespace. The lines in StorageLines do not depend on it:
    // FamilyKinds gets them written with the switch off. They stand between the closing
    // parenthesis and the semicolon.
    Temp.StorageWanted = true;
    Temp.KeyTablespace = u"kx ts"_s;
    Temp.StorageLines = {u"ON COMMIT DELETE ROWS"_s};
    EXPECT_LINES(
        Create(Temp),
        (QStringList{u"CREATE TEMPORARY TABLE t"_s, u"("_s,
                     u"    id"_s + Blanks(29) + u" integer NOT NULL,"_s,
                     u"    CONSTRAINT pk_t PRIMARY KEY (id) USING INDEX TABLESPACE \"kx ts\""_s, u")"_s,
                     u"ON COMMIT DELETE ROWS"_s, u";"_s, u"COMMENT ON TABLE t IS 'c'"_s, u";"_s}));
    TTableState Unlogged = NewTable({Row(false, u"v"_s, u"text"_s)});
    // The word UNLOGGED comes from this member and not from the storage lines, so the first line
    // is enough to compare.
    Unlogged.Logged = false;
    EXPECT_EQ(Create(Unlogged).first(), u"CREATE UNLOGGED TABLE app.t");
}

TEST(TableCreate, LoadedTables) {
    // Identity, generated, collation; hostile names taken as catalog names; constraints of each
    // kind; the key's index words before its deferral; kept settings after the comments.
    TTableState S = Loaded([](TTableDefine& D, TTableKept& K) {
        // Attribute number 3 is missing, as after a dropped column. Kept settings find their
        // column by attribute number: User below has 5, which is the column user at position 4,
        // while position 5 would be "Mixed Case".
        D.Columns << Column(1, u"id"_s, u"integer"_s, true) << Column(2, u"a\"b;c"_s, u"text"_s)
                  << Column(4, u"\"x\""_s, u"text"_s) << Column(5, u"user"_s, u"integer"_s)
                  << Column(6, u"Mixed Case"_s, u"integer"_s);
        D.Columns[0].Key = true;
        D.Columns[0].Identity = u'a';
        D.Columns[1].Collation = u"C"_s;
        // A collation of pg_catalog is written without its schema, as COLLATE "C".
        D.Columns[1].CollationSchema = u"pg_catalog"_s;
        // With this letter the text in Default is no default: it becomes the expression of
        // GENERATED ALWAYS AS (...) STORED, and no DEFAULT is written for the column.
        D.Columns[2].Generated = u's';
        D.Columns[2].Default = u"('a'::text || 'b')"_s;
        D.Columns[3].Default = u"nextval('app.t_user_seq'::regclass)"_s;
        for (int I = 0; I < D.Columns.size(); ++I) D.Columns[I].Position = I + 1;
        D.Constraints << Constraint(10, u"t_pkey"_s, u'p',
                                    u"PRIMARY KEY (id) DEFERRABLE INITIALLY DEFERRED"_s, {u"id"_s})
                      << Constraint(11, u"Uq"_s, u'u', u"UNIQUE NULLS NOT DISTINCT (\"user\")"_s, {u"user"_s})
                      << Constraint(12, u"t_fk"_s, u'f', u"FOREIGN KEY (\"user\") REFERENCES app.t(id)"_s)
                      << Constraint(13, u"t_check"_s, u'c', u"CHECK ((\"user\" > 0)) NO INHERIT"_s);
        D.PrimaryKeyName = u"t_pkey"_s;
        D.Comment = u"テーブル"_s;
        // Leaves no trace in the first expected list, because the state starts in smShow mode. The
        // ENABLE statement appears once SourceMode is smText.
        D.RowSecurity = true;
        TTableColumnKept Id;
        Id.AttNum = 1;
        Id.SeqSchema = u"app"_s;
        Id.SeqName = u"t_id_seq"_s;
        Id.SeqType = u"integer"_s;
        // START WITH 5 is the one sequence setting in the expected text. The others hold what
        // PostgreSQL itself gives an ascending integer sequence, so they are left out.
        Id.SeqStart = 5;
        Id.SeqIncrement = 1;
        Id.SeqMin = 1;
        Id.SeqMax = 2147483647;
        Id.SeqCache = 1;
        TTableColumnKept Quoted;
        Quoted.AttNum = 2;
        // The storage letter and the statistics target become ALTER COLUMN statements behind the
        // CREATE, one for each setting, with the column's name quoted again.
        Quoted.Storage = u"e"_s;
        Quoted.Statistics = 200;
        TTableColumnKept User;
        User.AttNum = 5;
        // A sequence behind a plain default. The CREATE writes just the nextval call, and the
        // ownership follows as a statement of its own at the end, since OWNED BY names a column
        // that must exist by then.
        User.OwnedSeqSchema = u"app"_s;
        User.OwnedSeqName = u"t_user_seq"_s;
        K.Columns << Id << Quoted << User;
        TTableConstraintKept Pk;
        // Ties these settings to the constraint with oid 10, t_pkey. The name plays no part, so
        // the two oids have to agree.
        Pk.Oid = TOid(10);
        Pk.IndexOptions = {u"fillfactor=70"_s};
        Pk.Comment = u"key's"_s;
        Pk.HasComment = true;
        K.Constraints << Pk;
        // Each entry is split at its equals sign and the value quoted: fillfactor=80 becomes
        // fillfactor='80' in the ALTER TABLE. The key's own fillfactor=70 goes into its WITH list
        // unquoted.
        K.RelOptions = {u"fillfactor=80"_s, u"autovacuum_enabled=off"_s};
        K.ReplicaIdentity = u'f';
    });
    // A CHECK line has a blank inside each of its outer parentheses and one more at its end, here
    // after NO INHERIT. The blanks belong to the exact text, and as the line is the last one no
    // comma follows.
    const QString Check = u"    CONSTRAINT t_check CHECK ( (\"user\" > 0) ) NO INHERIT "_s;
    const QStringList Expected = {
        u"CREATE TABLE app.t"_s,
        u"("_s,
        u"    id"_s + Blanks(29) + u" integer GENERATED ALWAYS AS IDENTITY (START WITH 5) NOT NULL,"_s,
        u"    \"a\"\"b;c\""_s + Blanks(23) + u" text COLLATE \"C\","_s,
        u"    \"\"\"x\"\"\""_s + Blanks(24) + u" text GENERATED ALWAYS AS (('a'::text || 'b')) STORED,"_s,
        u"    \"user\""_s + Blanks(25) + u" integer DEFAULT nextval('app.t_user_seq'::regclass),"_s,
        u"    \"Mixed Case\""_s + Blanks(19) + u" integer,"_s,
        u"    CONSTRAINT t_pkey PRIMARY KEY (id) WITH (fillfactor=70) DEFERRABLE INITIALLY DEFERRED,"_s,
        u"    CONSTRAINT \"Uq\" UNIQUE NULLS NOT DISTINCT (\"user\"),"_s,
        u"    CONSTRAINT t_fk FOREIGN KEY (\"user\") REFERENCES app.t(id),"_s,
        Check,
        u")"_s,
        u";"_s,
        u"COMMENT ON TABLE app.t IS 'テーブル'"_s,
        u";"_s,
        u"COMMENT ON CONSTRAINT t_pkey ON app.t IS 'key''s'"_s,
        u";"_s,
        // The storage frame writes autovacuum_enabled only when it is on.
        u"ALTER TABLE app.t SET (fillfactor='80', autovacuum_enabled='off')"_s,
        u";"_s,
        u"ALTER TABLE app.t ALTER COLUMN \"a\"\"b;c\" SET STORAGE EXTERNAL"_s,
        u";"_s,
        u"ALTER TABLE app.t ALTER COLUMN \"a\"\"b;c\" SET STATISTICS 200"_s,
        u";"_s,
        u"ALTER TABLE app.t REPLICA IDENTITY FULL"_s,
        u";"_s,
        u"ALTER SEQUENCE app.t_user_seq OWNED BY app.t.\"user\""_s,
        u";"_s,
    };
    QString PKCol;
    EXPECT_LINES(Create(S, &PKCol), Expected);
    EXPECT_EQ(PKCol, u"(id)");

    // With storage clauses the index tablespace follows WITH; a script adds the row security
    // switch; under another name only the keys, renamed, and no OWNED BY.
    S.StorageWanted = true;
    // The key has no tablespace among its kept settings, so the clause names pg_default, the
    // default tablespace of the record. It still has to stand before DEFERRABLE, as PostgreSQL's
    // grammar wants the index words first.
    EXPECT_TRUE(Create(S).contains(
        u"    CONSTRAINT t_pkey PRIMARY KEY (id) WITH (fillfactor=70) USING INDEX TABLESPACE \"pg_default\" "
        u"DEFERRABLE INITIALLY DEFERRED,"_s));
    S.StorageWanted = false;
    S.SourceMode = TSourceMode::smText;
    EXPECT_TRUE(Create(S).contains(u"ALTER TABLE app.t ENABLE ROW LEVEL SECURITY"_s));
    S.CopySchema = u"s2"_s;
    S.CopyTable = u"T2"_s;
    const QStringList Copy = Create(S);
    EXPECT_EQ(Copy.first(), u"CREATE TABLE s2.\"T2\"");
    // The names are built from the target's name in lower case: pk_ and t2, and for the unique key
    // uk_, t2 and the number 1. The unique line below has no comma, so it closes the list, which
    // shows that the foreign key is left out as well as the CHECK.
    EXPECT_TRUE(Copy.contains(
        u"    CONSTRAINT pk_t2 PRIMARY KEY (id) WITH (fillfactor=70) DEFERRABLE INITIALLY DEFERRED,"_s));
    EXPECT_TRUE(Copy.contains(u"    CONSTRAINT uk_t21 UNIQUE NULLS NOT DISTINCT (\"user\")"_s));
    EXPECT_FALSE(Copy.join(u'\n').contains(u"OWNED BY"_s));
    EXPECT_FALSE(Copy.join(u'\n').contains(u"t_check"_s));

    // The last constraint keeps the blank before its comma; unchecking the key drops its line.
    S = Loaded([](TTableDefine& D, TTableKept&) {
        D.Columns << Column(1, u"q"_s, u"integer"_s, true);
        D.Columns[0].Key = true;
        D.Constraints << Constraint(1, u"t_pkey"_s, u'p', u"PRIMARY KEY (q)"_s, {u"q"_s})
                      << Constraint(2, u"c1"_s, u'c', u"CHECK ((q > 0))"_s);
    });
    // The constraint stays in the record, so the writer must go by the grid's mark and not by the
    // stored key. NOT NULL has a cell of its own and therefore remains.
    S.Rows[0].Cells[TableCol::Key].clear();
    EXPECT_LINES(Create(S), (QStringList{u"CREATE TABLE app.t"_s, u"("_s,
                                         u"    q"_s + Blanks(30) + u" integer NOT NULL,"_s,
                                         u"    CONSTRAINT c1 CHECK ( (q > 0) ) "_s, u")"_s, u";"_s}));
}

TEST(TableCreate, StateFromTheGrid) {
    // The column grid with its saved state: a loaded row renamed to a typed name, a loaded
    // row whose catalog name looks quoted, an added row; the object slot holds the position.
    TkxStringGrid Grid;
    Grid.SetColCount(TableCol::Count);
    // Row 0 is the heading, so five grid rows give four table rows; the last one is blank.
    Grid.SetRowCount(5);
    const QList<QStringList> Loaded = {{u"1"_s, u"id"_s, u"integer"_s, {}, u"1"_s, {}, {}},
                                       {{}, u"\"x\""_s, u"text"_s, {}, {}, {}, {}}};
    for (int R = 0; R < Loaded.size(); ++R) {
        for (int C = 0; C < TableCol::Count; ++C) Grid.SetCells(C, R + 1, Loaded[R][C]);
        // The slot is a pointer used as a plain number and never followed. Positions start at 1,
        // so a row whose slot was not set reads as 0, which marks it as added.
        Grid.SetObjects(TableCol::Name, R + 1, reinterpret_cast<void*>(quintptr(R + 1)));
    }
    // Has to come before the edits below, as Changed and Saved refer to the cells at this moment.
    // Row 1 then has id as its saved name and Id in the cell.
    Grid.Save();
    Grid.SetCells(TableCol::Name, 1, u"Id"_s);
    Grid.SetCells(TableCol::Name, 3, u"memo"_s);
    Grid.SetCells(TableCol::Type, 3, u"text"_s);

    TTableState S = NewTable({});
    S.IsNew = false;
    S.Rows = TableGridRows(Grid);
    ASSERT_EQ(S.Rows.size(), 4);
    EXPECT_EQ(S.Rows[0].Position, 1);
    EXPECT_EQ(S.Rows[1].Position, 2);
    EXPECT_EQ(S.Rows[2].Position, 0);
    EXPECT_TRUE(S.Rows[0].Changed[TableCol::Name]);
    EXPECT_FALSE(S.Rows[1].Changed[TableCol::Name]);
    EXPECT_EQ(S.Rows[0].Saved[TableCol::Name], u"id");
    // The record supplies the catalog names for positions 1 and 2. The untouched name "x" has
    // quotes as part of it, so they are doubled and the whole is quoted again; the typed name Id
    // is quoted for its capital letter.
    S.Define.Columns << Column(1, u"id"_s, u"integer"_s, true) << Column(2, u"\"x\""_s, u"text"_s);
    QString PKCol;
    // The text has to describe the grid as edited. The record holds no constraint, so the key line
    // is made from the marked cell, under the name pk_t and with the new column name.
    S.ReCreating = true;
    EXPECT_LINES(
        Create(S, &PKCol),
        (QStringList{u"CREATE TABLE app.t"_s, u"("_s, u"    \"Id\""_s + Blanks(27) + u" integer NOT NULL,"_s,
                     u"    \"\"\"x\"\"\""_s + Blanks(24) + u" text,"_s,
                     u"    memo"_s + Blanks(27) + u" text,"_s, u"    CONSTRAINT pk_t PRIMARY KEY (\"Id\")"_s,
                     u")"_s, u";"_s}));
    EXPECT_EQ(PKCol, u"(\"Id\")");
}

TEST(TableCreate, FamilyKinds) {
    // A child writes its local columns and constraints; a partitioned table its key after
    // INHERITS; a partition its ATTACH and no INHERITS; a foreign table its server.
    auto Family = [](QChar Kind, bool Partition, bool Inherited) {
        // Capturing by reference is enough here, because Loaded calls the function before it
        // returns and does not hand it on.
        return Loaded([&](TTableDefine& D, TTableKept& K) {
            D.RelKind = Kind;
            D.IsPartition = Partition;
            D.Parents << TTableReference{u"app"_s, u"p"_s};
            D.Columns << Column(1, u"a"_s, u"integer"_s) << Column(2, u"b"_s, u"text"_s);
            D.Constraints << Constraint(7, u"a_check"_s, u'c', u"CHECK ((a > 0))"_s)
                          << Constraint(8, u"p_fk"_s, u'f', u"FOREIGN KEY (a) REFERENCES app.o(id)"_s);
            TTableColumnKept A;
            A.AttNum = 1;
            A.IsLocal = !Inherited;
            TTableConstraintKept C;
            C.Oid = TOid(7);
            C.IsLocal = !Inherited;
            TTableConstraintKept F;
            F.Oid = TOid(8);
            F.IsLocal = !Inherited;
            // A parent other than 0 marks the foreign key as one that came from the parent table's
            // constraint. No constraint in the record has the oid 99.
            F.Parent = TOid(Inherited ? 99 : 0);
            K.Columns << A;
            K.Constraints << C << F;
            K.PartitionKey = u"RANGE (a)"_s;
            K.PartitionParentSchema = u"app"_s;
            K.PartitionParent = u"p"_s;
            K.PartitionBound = u"FOR VALUES FROM (1) TO (10)"_s;
            K.ForeignServer = u"kx files"_s;
            K.ForeignOptions = {u"filename=/dev/null"_s};
        });
    };
    // Column a and both constraints are not local, so they are left to INHERITS. Column b has no
    // kept entry and counts as the table's own.
    TTableState Child = Family(u'r', false, true);
    Child.StorageLines = {u"INHERITS (app.p)"_s, u"TABLESPACE pg_default"_s};
    EXPECT_LINES(Create(Child),
                 (QStringList{u"CREATE TABLE app.t"_s, u"("_s, u"    b"_s + Blanks(30) + u" text"_s, u")"_s,
                              u"INHERITS (app.p)"_s, u"TABLESPACE pg_default"_s, u";"_s}));

    TTableState Partitioned = Family(u'p', false, false);
    Partitioned.Define.Parents.clear();
    Partitioned.StorageLines = {u"TABLESPACE pg_default"_s};
    const QStringList P = Create(Partitioned);
    // The comparison starts at the first line that is a closing parenthesis and nothing else. The
    // TABLESPACE line given above must be gone, and PARTITION BY takes its place.
    EXPECT_LINES(P.mid(P.indexOf(u")"_s)), (QStringList{u")"_s, u"PARTITION BY RANGE (a)"_s, u";"_s}));

    // A partition is written as a full table of its own, so the inherited column and CHECK are
    // there although they are not local; ATTACH PARTITION demands that the table already has them.
    // The foreign key with a parent is left out, since attaching creates it.
    TTableState Part = Family(u'r', true, true);
    Part.StorageLines = {u"INHERITS (app.p)"_s, u"TABLESPACE pg_default"_s};
    EXPECT_LINES(
        Create(Part),
        (QStringList{u"CREATE TABLE app.t"_s, u"("_s, u"    a"_s + Blanks(30) + u" integer,"_s,
                     u"    b"_s + Blanks(30) + u" text,"_s, u"    CONSTRAINT a_check CHECK ( (a > 0) ) "_s,
                     u")"_s, u"TABLESPACE pg_default"_s, u";"_s,
                     u"ALTER TABLE app.p ATTACH PARTITION app.t FOR VALUES FROM (1) TO (10)"_s, u";"_s}));
    Part.WithoutAttach = true;
    EXPECT_FALSE(Create(Part).join(u'\n').contains(u"ATTACH"_s));

    TTableState Foreign = Family(u'f', false, false);
    Foreign.Define.Parents.clear();
    // Takes off the foreign key, which PostgreSQL does not allow on a foreign table. The
    // TABLESPACE line set below must not reach the text either.
    Foreign.Define.Constraints.removeLast();
    Foreign.Comment = u"f"_s;
    Foreign.StorageLines = {u"TABLESPACE pg_default"_s};
    const QStringList F = Create(Foreign);
    EXPECT_EQ(F.first(), u"CREATE FOREIGN TABLE app.t");
    EXPECT_LINES(F.mid(F.indexOf(u")"_s)),
                 (QStringList{u")"_s, u"SERVER \"kx files\""_s, u"OPTIONS (filename '/dev/null')"_s, u";"_s,
                              u"COMMENT ON FOREIGN TABLE app.t IS 'f'"_s, u";"_s}));
}

// The sandbox round trip: each fixture table's CREATE (script mode, storage clauses on, the
// storage frame of a hidden host writing its lines) replayed after every table was dropped
// gives back the table's dump, less the parts other writers own (triggers, policies,
// privileges); the indexes are replayed from their definitions as the script's index step does.
class TableCreateReplay : public kxtest::ConnectionWindow {
protected:
    // The test changes both options and can leave early through a failed ASSERT, so they are set
    // here and not at its end. Otherwise later tests in the same process would write other texts.
    void TearDown() override {
        GlobalScriptOption.Storage = false;
        GlobalOption.UseLowerName = true;
        ConnectionWindow::TearDown();
    }

    // pg_dump -t of one table, split into statements, without those of other writers.
    QStringList DumpTable(const QString& Table) {
        bool Ok = false;
        const QStringList Out = kxtest::RunPgTool(
            u"pg_dump"_s,
            kxtest::PgToolArguments(Database()) +
                QStringList{u"--schema-only"_s, u"-t"_s, Table, u"--restrict-key=kxcreate"_s},
            &Ok);
        EXPECT_TRUE(Ok) << Out.join(u'\n').toStdString();
        QStringList Statements;
        QString Current;
        for (const QString& L : Out) {
            // Lines that start with a backslash are commands for psql, not SQL. Leaving them out
            // with the blank and comment lines keeps them from being joined to the next statement.
            if (L.trimmed().isEmpty() || L.startsWith(u"--") || L.startsWith(u"\\")) continue;
            Current += (Current.isEmpty() ? QString() : u"\n"_s) + L;
            // A statement runs on until a line ends in a semicolon, so a CREATE TABLE of many
            // lines becomes one entry and a failure shows it whole.
            if (!L.endsWith(u';')) continue;
            static const QRegularExpression Others(
                u"^(SET |SELECT pg_catalog|CREATE TRIGGER|CREATE POLICY|GRANT |REVOKE |ALTER TABLE .* OWNER TO|ALTER FOREIGN TABLE .* OWNER TO|ALTER SEQUENCE .* OWNER TO)"_s);
            // The storage frame spells its options its own way: compare them as sets of values.
            static const QRegularExpression With(u"^WITH \\((.*)\\);$"_s,
                                                 QRegularExpression::MultilineOption);
            const QRegularExpressionMatch M = With.match(Current);
            if (M.hasMatch()) {
                // Brings both spellings to one form. "fillfactor='80', autovacuum_enabled='on'" is
                // split, on is turned into true, and sorting gives "autovacuum_enabled='true',
                // fillfactor='80'", whatever order the dump had.
                QStringList Items = M.captured(1).split(u", "_s);
                for (QString& I : Items) I.replace(u"='on'"_s, u"='true'"_s);
                Items.sort();
                Current.replace(M.capturedStart(1), M.capturedLength(1), Items.join(u", "_s));
            }
            if (!Others.match(Current).hasMatch()) Statements << Current;
            Current.clear();
        }
        return Statements;
    }
};

TEST_F(TableCreateReplay, EveryFixtureTableComesBack) {
    kxtest::TTablesFixture Fixture(Database(), false);
    // The replay runs as the test role, which the sandbox lets use its tablespaces and read
    // server files (the file table).
    TfrmObject* Window = Logon(u"public"_s);
    GlobalScriptOption.Storage = true;
    // A trigger of the partitioned table, cloned onto its partitions.
    Conn().ExecSQL(
        u"CREATE TRIGGER pt_touch BEFORE INSERT ON s1.pt FOR EACH ROW EXECUTE FUNCTION s1.touch()"_s);

    // Parents before their children, the referenced table before the referencing one.
    const QList<std::pair<QString, QString>> Tables = {
        {u"s1"_s, u"t_types"_s},    {u"s1"_s, u"t_code"_s},     {u"s1"_s, u"t_plain"_s},
        {u"s1"_s, u"t_unlogged"_s}, {u"s1"_s, u"t_av"_s},       {u"s1"_s, u"parent1"_s},
        {u"s1"_s, u"parent2"_s},    {u"s1"_s, u"child"_s},      {u"s1"_s, u"pt"_s},
        {u"s1"_s, u"pt_2024"_s},    {u"s1"_s, u"pt_default"_s}, {u"s1"_s, u"t_rls"_s},
        {u"s1"_s, u"t_del"_s},      {u"s.x"_s, u"t.y"_s},       {u"s1"_s, u"ft"_s},
        {u"s1"_s, u"t_ts"_s},
    };
    // The quoting matters for s.x and t.y: without it the dots would be read as separators, both
    // in the DROP and in the table pattern of pg_dump.
    auto Qualified = [](const std::pair<QString, QString>& T) {
        return QuoteRawIdent(T.first) + u'.' + QuoteRawIdent(T.second);
    };

    // Under both quoting options, the catalog names taken bare or quoted.
    for (const bool UseLowerName : {false, true}) {
        SCOPED_TRACE(UseLowerName ? "UseLowerName on" : "UseLowerName off");
        GlobalOption.UseLowerName = UseLowerName;
        // One script for all the tables, replayed in one go. Before gets one dump for each table
        // in the order of Tables, and the comparison at the end of the round pairs them by index.
        QStringList Script;
        QList<QStringList> Before;
        TTableDefineReader Reader(*Window);
        for (const auto& T : Tables) {
            TTableDefine D;
            ASSERT_TRUE(Reader.Read(T.first, T.second, D)) << T.second.toStdString();
            TTableKept K;
            // Needs the oid that Reader.Read has just put into D, so the two reads cannot change
            // places.
            ReadTableKept(Window->dbsMain(), Window->DBVer(), D.Oid, K);
            // The partitions' triggers came from their table (the first round's replay re-creates
            // the tables without triggers).
            if (!UseLowerName) {
                QList<TOid> Cloned;
                if (D.IsPartition) {
                    for (const TTableTreeNode& N : D.Triggers) Cloned << N.Oid;
                    EXPECT_EQ(Cloned.size(), 1) << T.second.toStdString();
                }
                // For a table that is no partition the expected list is empty. That includes pt,
                // whose trigger is its own and not a clone.
                EXPECT_EQ(K.ClonedTriggers, Cloned) << T.second.toStdString();
            }
            TTableState S = TableStateFromDefine(D, K, TSourceMode::smText);
            // The storage frame of a hidden table host, loaded as the table window loads it.
            kxtest::TFrameHost* Host = CreateForm<kxtest::TFrameHost>(Window, 45);
            Host->SetIsNew(false);
            Host->SourceMode = TSourceMode::smText;
            TfraStorage* F = Host->Embed(new TfraStorage);
            F->Init(T.first, T.second);
            F->cmbTBS->SetText(D.Storage->Tablespace());
            F->grpOnCommit->setVisible(D.Storage->Temporary);
            F->SetToastTarget(D.Storage->HasToast);
            F->ShowDefine();
            F->Save();
            // The frame's lines must be in the state before GetSourceCreate runs below, because
            // that call places them behind the closing parenthesis.
            F->GetSourceCreate(S.StorageLines);
            // A new host is made for each table, so nothing shown for one table can carry over to
            // the next.
            delete Host;
            // As the script writes it: CREATE, the indexes, then a partition's ATTACH.
            S.WithoutAttach = true;
            QString PKCol;
            QStringList Lines;
            GetSourceCreate(S, Lines, PKCol);
            // D.Indexes leaves out the indexes behind the table's own keys, which the CREATE makes
            // itself. The others come before ATTACH so that PostgreSQL can link a partition's
            // index to the matching one of the parent and need not build a second.
            for (const TTableTreeNode& N : D.Indexes) Lines << N.FullDefinition << u";"_s;
            GetSourceAttach(S, Lines);
            // The writer gives the closing semicolon as a line of its own. The added break leaves
            // a blank line between statements once the script is joined.
            for (const QString& L : Lines) Script << (L == u";" ? u";\n"_s : L);
            Before << DumpTable(Qualified(T));
        }
        // Serial sequences outlive their tables.
        Conn().ExecSQL(
            u"DO $$ DECLARE R record; BEGIN FOR R IN SELECT D.objid::regclass AS seq FROM pg_depend D "
            u"JOIN pg_class S ON S.oid = D.objid AND S.relkind = 'S' WHERE D.deptype = 'a' "
            u"AND D.classid = 'pg_class'::regclass AND D.refclassid = 'pg_class'::regclass "
            u"AND D.refobjid IN (SELECT oid FROM pg_class WHERE relnamespace IN ('s1'::regnamespace, "
            u"'\"s.x\"'::regnamespace)) LOOP EXECUTE format('ALTER SEQUENCE %s OWNED BY NONE', R.seq); END LOOP; END $$"_s);
        // Backwards, so that children go before their parents. The statement above has already
        // freed the sequences tied by an automatic dependency (deptype a); the DROP would take
        // them along, and the replayed nextval defaults need them. Identity sequences stay tied,
        // as the replayed CREATE makes them anew.
        for (qsizetype I = Tables.size() - 1; I >= 0; --I)
            Conn().ExecSQL((Tables[I].second == u"ft" ? u"DROP FOREIGN TABLE IF EXISTS "_s
                                                      : u"DROP TABLE IF EXISTS "_s) +
                           Qualified(Tables[I]) + u" CASCADE"_s);
        // An empty text means that the replay went through. It is compared as a std::string so
        // that a failure prints the message, with the whole script behind it.
        const std::string Replayed = kxtest::ReplayScript(Database(), Script.join(u'\n')).toStdString();
        EXPECT_EQ(Replayed, std::string()) << Script.join(u'\n').toStdString();
        // After a failed replay the tables are not all back, so the dumps and the second round
        // would just add errors that follow from the first.
        if (!Replayed.empty()) break;
        for (qsizetype I = 0; I < Tables.size(); ++I)
            EXPECT_LINES(DumpTable(Qualified(Tables[I])), Before[I]) << Tables[I].second.toStdString();
    }
}

}  // namespace
