// The in-place change of a table: NeedsCreate's decision, the exact ALTER texts of the changed
// cells (hostile names included), and on the sandbox every ALTER case applied to a real table
// dumps the same as the reference statement run on a twin database.

#include <gtest/gtest.h>

#include <functional>

#include "family_fixture.h"
#include "objwin/table/ftable_alter.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "sqlfixture.h"
#include "table_ddl_run.h"

using namespace Qt::StringLiterals;

// Checks how edits to a loaded table's grid become ALTER statements, or are judged to need a new
// CREATE instead. Loaded builds a state, a case edits its cells, Mark derives the changed flags,
// and then NeedsCreate or GetSourceAlter reads them; the flags must therefore be set after the
// edit and before either call. The same case list serves the text comparison and the server run,
// where the generated statements go to one database and a hand-written reference to its twin.
// Equal schema dumps then show that both had the same effect.
[[maybe_unused]] static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}
// Joining the lines makes a failure show as one readable text. An argument written with braces
// needs its own round brackets, because the preprocessor would split it at the commas.
#define EXPECT_LINES(A, B) EXPECT_EQ((A).join(u'\n').toStdString(), (B).join(u'\n').toStdString())

namespace {

// The expected texts fill a column name up to 31 characters, then add one blank. "name" needs 27,
// "qty" 28 and the quoted "日本語" 26, since quotes count and a Japanese character counts as one.
QString Blanks(int N) {
    return QString(N, u' ');
}

// AttNum and Position get the same number, so the columns start in their stored order, with no
// gaps from dropped ones.
TTableColumnDefine Column(int Position, const QString& Name, const QString& Type, const QString& Size = {},
                          bool NotNull = false, const QString& Default = {}, bool Key = false) {
    TTableColumnDefine C;
    C.AttNum = Position;
    C.Position = Position;
    C.Name = Name;
    C.TypeText = Type;
    C.SizeText = Size;
    C.NotNull = NotNull;
    C.Default = Default;
    C.Key = Key;
    return C;
}

// A loaded table: app.t (id key pk_t, name varchar(20), note text, qty integer) unless the
// names are given.
TTableState Loaded(const QString& Schema = u"app"_s, const QString& Name = u"t"_s,
                   const QStringList& Columns = {u"id"_s, u"name"_s, u"note"_s, u"qty"_s}) {
    TTableDefine D;
    D.Found = true;
    D.Schema = Schema;
    D.Name = Name;
    D.RelKind = u'r';
    D.Persistence = u'p';
    D.Columns << Column(1, Columns[0], u"integer"_s, {}, true, {}, true)
              << Column(2, Columns[1], u"character varying"_s, u"20"_s) << Column(3, Columns[2], u"text"_s)
              << Column(4, Columns[3], u"integer"_s);
    // The key is described three times, by the column's Key flag, this list and the constraint
    // node, and the three must agree for the state to look like a loaded table.
    D.PrimaryColumns = {Columns[0]};
    D.PrimaryKeyName = u"pk_t"_s;
    TTableTreeNode Key;
    Key.Name = u"pk_t"_s;
    Key.KindText = u"PRIMARY KEY"_s;
    Key.ConType = u'p';
    // This text stays "(id)" even when the caller passes another first column name. The expected
    // key lists are made of the current column names, not of this text.
    Key.Definition = u"(id)"_s;
    D.Constraints << Key;
    TTableState S = TableStateFromDefine(D);
    // With this off, names keep the case they were typed in, so "Memo" must come out quoted rather
    // than lower-cased.
    S.UseLowerName = false;
    S.StorageWanted = false;
    return S;
}

// The changed marks of the grid: a cell differs from its saved text.
void Mark(TTableState& S) {
    // The edits write straight into Cells, so nothing else sets these flags. Every flag is
    // recomputed from the two texts, which makes a second call harmless: a cell set back to its
    // saved text counts as unchanged.
    for (TTableGridRow& R : S.Rows)
        for (int C = 0; C < TableCol::Count; ++C) R.Changed[size_t(C)] = R.Cells[size_t(C)] != R.Saved[size_t(C)];
}

// A new row as the grid leaves it: typed into the input row, a new input row below.
TTableGridRow Added(const QString& Name, const QString& Type, const QString& Default = {}, bool NotNull = false) {
    // Saved is left at its default, so Mark compares the typed cells with that and not with any
    // loaded column.
    TTableGridRow R;
    R.Cells[TableCol::Name] = Name;
    R.Cells[TableCol::Type] = Type;
    R.Cells[TableCol::Default] = Default;
    if (NotNull) R.Cells[TableCol::NotNull] = u"1"_s;
    return R;
}

// Edit works on a fresh loaded state, and Expected holds the exact lines. PKCol is the key list
// reported beside them; its default lets the cases that add no key leave it out.
struct TAlterCase {
    const char* Label;
    std::function<void(TTableState&)> Edit;
    QStringList Expected;
    QString PKCol = {};
};

// The state is taken by value, so marking it here does not reach the caller's copy.
QStringList Alter(TTableState S, QString* PKCol = nullptr) {
    Mark(S);
    QStringList Lines;
    // Starting from a non-empty text shows that the call itself clears the key list when no key is
    // added.
    QString Key = u"stale"_s;
    GetSourceAlter(S, Lines, Key);
    if (PKCol) *PKCol = Key;
    return Lines;
}

// The issue's ALTER table on app.t, UseLowerName off.
const QList<TAlterCase>& AlterCases() {
    // The order matters: the sandbox test pairs the first eight cases by index with its references
    // and takes the last one as the change that must fail. A new case has to go in with a
    // reference at the same index, and before the last.
    static const QList<TAlterCase> Cases = {
        {"size 40", [](TTableState& S) { S.Rows[1].Cells[TableCol::Size] = u"40"_s; },
         {u"ALTER TABLE app.t"_s, u"    ALTER COLUMN name"_s + Blanks(27) + u" TYPE character varying(40)"_s, u";"_s}},
        {"size 40 and rename",
         [](TTableState& S) {
             // The type change still uses the saved name, because the rename is a later statement.
             // Swapping the two would make ALTER COLUMN name a column that no longer exists.
             S.Rows[1].Cells[TableCol::Size] = u"40"_s;
             S.Rows[1].Cells[TableCol::Name] = u"title"_s;
         },
         {u"ALTER TABLE app.t"_s, u"    ALTER COLUMN name"_s + Blanks(27) + u" TYPE character varying(40)"_s, u";"_s,
          u"ALTER TABLE app.t RENAME COLUMN name TO title"_s, u";"_s}},
        {"add memo",
         [](TTableState& S) { S.Rows.insert(4, Added(u"memo"_s, u"text"_s, u"'x'"_s, true)); },
         {u"ALTER TABLE app.t"_s, u"ADD COLUMN memo"_s + Blanks(27) + u" text DEFAULT 'x' NOT NULL"_s, u";"_s}},
        {"qty not null and default",
         [](TTableState& S) {
             // Each property gets its own ALTER TABLE, with NOT NULL ahead of the default.
             S.Rows[3].Cells[TableCol::NotNull] = u"1"_s;
             S.Rows[3].Cells[TableCol::Default] = u"0"_s;
         },
         {u"ALTER TABLE app.t"_s, u"    ALTER COLUMN qty"_s + Blanks(28) + u" SET NOT NULL"_s, u";"_s,
          u"ALTER TABLE app.t"_s, u"    ALTER COLUMN qty"_s + Blanks(28) + u" SET DEFAULT 0"_s, u";"_s}},
        {"qty default emptied, not null dropped",
         [](TTableState& S) {
             // Here the saved side is edited instead: the table is treated as having had DEFAULT 0
             // and NOT NULL, and the empty current cells then read as removals. The blank after
             // DROP DEFAULT is part of the expected text.
             S.Rows[3].Saved[TableCol::Default] = u"0"_s;
             S.Rows[3].Saved[TableCol::NotNull] = u"1"_s;
         },
         {u"ALTER TABLE app.t"_s, u"    ALTER COLUMN qty"_s + Blanks(28) + u" DROP NOT NULL"_s, u";"_s,
          u"ALTER TABLE app.t"_s, u"    ALTER COLUMN qty"_s + Blanks(28) + u" DROP DEFAULT "_s, u";"_s}},
        {"key (id, name)",
         [](TTableState& S) {
             // Extending the key drops the old constraint first, since a table can have only one
             // primary key, and adds it again under the same name after the column changes.
             S.Rows[1].Cells[TableCol::Key] = u"1"_s;
             S.Rows[1].Cells[TableCol::NotNull] = u"1"_s;
         },
         {u"ALTER TABLE app.t DROP CONSTRAINT pk_t"_s, u";"_s, u"ALTER TABLE app.t"_s,
          u"    ALTER COLUMN name"_s + Blanks(27) + u" SET NOT NULL"_s, u";"_s,
          u"ALTER TABLE app.t ADD CONSTRAINT pk_t"_s, u"PRIMARY KEY (id, name)"_s, u";"_s},
         u"(id, name)"_s},
        {"key off", [](TTableState& S) { S.Rows[0].Cells[TableCol::Key].clear(); },
         {u"ALTER TABLE app.t DROP CONSTRAINT pk_t"_s, u";"_s}},
        {"comments",
         [](TTableState& S) {
             // The current table comment stays empty, so "old" against nothing gives COMMENT with
             // an empty literal, which removes the comment in PostgreSQL.
             S.SavedComment = u"old"_s;
             S.Rows[2].Cells[TableCol::Comment] = u"メモ"_s;
         },
         {u"COMMENT ON TABLE app.t IS ''"_s, u";"_s, u"COMMENT ON COLUMN app.t.note IS 'メモ'"_s, u";"_s}},
        {"note to integer", [](TTableState& S) { S.Rows[2].Cells[TableCol::Type] = u"integer"_s; },
         {u"ALTER TABLE app.t"_s, u"    ALTER COLUMN note"_s + Blanks(27) + u" TYPE integer"_s, u";"_s}},
    };
    return Cases;
}

TEST(TableAlter, TheIssueCases) {
    for (const TAlterCase& C : AlterCases()) {
        SCOPED_TRACE(C.Label);
        TTableState S = Loaded();
        C.Edit(S);
        // NeedsCreate reads this state directly, so it has to be marked here; Alter marks its own
        // copy again.
        Mark(S);
        EXPECT_FALSE(NeedsCreate(S));
        QString PKCol;
        EXPECT_LINES(Alter(S, &PKCol), C.Expected);
        EXPECT_EQ(PKCol, C.PKCol);
    }
}

// Hostile names: a schema with a blank, a table with a quote and a semicolon, a key word, a
// Japanese name and a name that looks quoted; the saved name leads ALTER COLUMN, the new one
// the rename, comments and the key.
TEST(TableAlter, HostileNames) {
    TTableState S = Loaded(u"Mixed Case"_s, u"a\"b;c"_s, {u"user"_s, u"日本語"_s, u"\"q\""_s, u"a.b"_s});
    S.Rows[1].Cells[TableCol::Size] = u"40"_s;
    S.Rows[1].Cells[TableCol::Name] = u"顧客 名"_s;
    S.Rows[2].Cells[TableCol::Comment] = u"it's"_s;
    S.Rows[3].Cells[TableCol::Key] = u"1"_s;
    S.Rows[3].Cells[TableCol::NotNull] = u"1"_s;
    // The type is quoted part by part, giving s2."MyType"[]: the lower-case schema stays bare and
    // the array brackets stay outside the quotes.
    S.Rows[3].Cells[TableCol::Type] = u"s2.MyType[]"_s;
    S.Rows.insert(4, Added(u"Memo"_s, u"text"_s));
    Mark(S);
    EXPECT_FALSE(NeedsCreate(S));
    const QString T = u"\"Mixed Case\".\"a\"\"b;c\""_s;
    const QString H = u"ALTER TABLE "_s + T;
    // The whole order is fixed here: drop the key, change columns row by row with type before NOT
    // NULL, add columns, rename, add the key, then comment. Keys and comments come after the
    // renames because they use the new names. The column whose name already contains quotes shows
    // them doubled inside a new pair, as """q""".
    EXPECT_LINES(Alter(S),
                 (QStringList{H + u" DROP CONSTRAINT pk_t"_s, u";"_s,
                              H, u"    ALTER COLUMN \"日本語\""_s + Blanks(26) + u" TYPE character varying(40)"_s, u";"_s,
                              H, u"    ALTER COLUMN \"a.b\""_s + Blanks(26) + u" TYPE s2.\"MyType\"[]"_s, u";"_s,
                              H, u"    ALTER COLUMN \"a.b\""_s + Blanks(26) + u" SET NOT NULL"_s, u";"_s,
                              H, u"ADD COLUMN \"Memo\""_s + Blanks(25) + u" text"_s, u";"_s,
                              H + u" RENAME COLUMN \"日本語\" TO \"顧客 名\""_s, u";"_s,
                              H + u" ADD CONSTRAINT pk_t"_s, u"PRIMARY KEY (\"user\", \"a.b\")"_s, u";"_s,
                              u"COMMENT ON COLUMN "_s + T + u".\"\"\"q\"\"\" IS 'it''s'"_s, u";"_s}));
}

// The storage frame's parts join the statement: its item after an added column, its
// statements after the renames.
TEST(TableAlter, StorageParts) {
    TTableState S = Loaded();
    S.Rows.insert(4, Added(u"memo"_s, u"text"_s));
    S.Rows[1].Cells[TableCol::Name] = u"title"_s;
    // This item has no ALTER TABLE of its own. It joins the statement that adds the column, so the
    // ADD COLUMN line gains a comma and one ";" closes both.
    S.StorageAlterN = {u"SET UNLOGGED"_s};
    // These lists are complete statements with their own ";" lines, so they are appended
    // unchanged, this one before StorageAlterP.
    S.StorageAlterV = {u"ALTER TABLE app.t SET TABLESPACE kx_ts2"_s, u";"_s};
    S.StorageAlterP = {u"ALTER TABLE app.t SET (fillfactor=70)"_s, u";"_s};
    EXPECT_LINES(Alter(S), (QStringList{u"ALTER TABLE app.t"_s, u"ADD COLUMN memo"_s + Blanks(27) + u" text,"_s,
                                        u"SET UNLOGGED"_s, u";"_s, u"ALTER TABLE app.t RENAME COLUMN name TO title"_s,
                                        u";"_s, u"ALTER TABLE app.t SET TABLESPACE kx_ts2"_s, u";"_s,
                                        u"ALTER TABLE app.t SET (fillfactor=70)"_s, u";"_s}));
    // An unchanged table gives nothing; its drop has no CASCADE unless asked.
    QString PKCol = u"stale"_s;
    QStringList Drop;
    GetSourceDrop(Loaded(u"Mixed Case"_s), Drop, PKCol);
    // The second call adds to the same list, so both drops are found in it, in call order.
    GetSourceDrop(Loaded(), Drop, PKCol, true);
    EXPECT_LINES(Drop, (QStringList{u"DROP TABLE \"Mixed Case\".t"_s, u";"_s, u"DROP TABLE app.t CASCADE"_s, u";"_s}));
    EXPECT_TRUE(PKCol.isEmpty());
    EXPECT_TRUE(Alter(Loaded()).isEmpty());
}

TEST(TableAlter, NeedsCreateCases) {
    struct TCase {
        const char* Label;
        std::function<void(TTableState&)> Edit;
        bool Expected;
    };
    // An in-place change is possible while the four loaded columns keep their order and names are
    // not emptied, with at most one named row added after them. A row without a name is ignored.
    // The last four cases leave the grid alone and set one other field each, so that field by
    // itself must force the CREATE.
    const QList<TCase> Cases = {
        {"unchanged", [](TTableState&) {}, false},
        {"rename", [](TTableState& S) { S.Rows[0].Cells[TableCol::Name] = u"ID"_s; }, false},
        {"one added at the end", [](TTableState& S) { S.Rows.insert(4, Added(u"m"_s, u"text"_s)); }, false},
        {"an empty row inserted", [](TTableState& S) { S.Rows.insert(1, TTableGridRow()); }, false},
        {"move down", [](TTableState& S) { S.Rows.swapItemsAt(1, 2); }, true},
        {"move up to the top", [](TTableState& S) { S.Rows.swapItemsAt(0, 1); }, true},
        {"delete", [](TTableState& S) { S.Rows.removeAt(2); }, true},
        {"delete the last", [](TTableState& S) { S.Rows.removeAt(3); }, true},
        {"name emptied", [](TTableState& S) { S.Rows[3].Cells[TableCol::Name].clear(); }, true},
        {"insert between", [](TTableState& S) { S.Rows.insert(1, Added(u"m"_s, u"text"_s)); }, true},
        {"two added",
         [](TTableState& S) {
             // One column added at the end is accepted above; the second one tips the decision.
             S.Rows.insert(4, Added(u"m"_s, u"text"_s));
             S.Rows.insert(5, Added(u"n"_s, u"text"_s));
         },
         true},
        {"source tab", [](TTableState& S) { S.SourceTabActive = true; }, true},
        {"storage", [](TTableState& S) { S.StorageIsCreate = true; }, true},
        {"script", [](TTableState& S) { S.SourceMode = TSourceMode::smText; }, true},
        {"new", [](TTableState& S) { S.IsNew = true; }, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Label);
        TTableState S = Loaded();
        C.Edit(S);
        Mark(S);
        EXPECT_EQ(NeedsCreate(S), C.Expected);
    }
}

// ---- On the sandbox

const char* const TableSql =
    "CREATE SCHEMA app;"
    "CREATE TABLE app.t (id integer NOT NULL, name varchar(20), note text, qty integer,"
    " CONSTRAINT pk_t PRIMARY KEY (id));"
    "COMMENT ON TABLE app.t IS 'old';"
    "INSERT INTO app.t VALUES (1, 'a', 'abc', 1), (2, 'b', NULL, 2);";

// Gives each test two databases with the same starting schema and rows, A for the generated
// statements and B for the reference.
class TableAlterTwins : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        A = std::make_unique<kxtest::TPgTempDatabase>(u"kxalta"_s);
        B = std::make_unique<kxtest::TPgTempDatabase>(u"kxaltb"_s);
        CA = A->Connect();
        CB = B->Connect();
        for (const QString& S : kxtest::SplitSqlScript(QString::fromUtf8(TableSql))) {
            CA->ExecSQL(S);
            CB->ExecSQL(S);
        }
    }
    // Members are destroyed in reverse order, so the connections go before the databases they were
    // opened on. Keep the databases declared first.
    std::unique_ptr<kxtest::TPgTempDatabase> A, B;
    std::unique_ptr<TFDConnection> CA, CB;
};

// Each case's statements on A, its reference on B: the dumps are equal. The type change over
// 'abc' fails and leaves A as it was.
TEST_F(TableAlterTwins, EachCaseEqualsItsReference) {
    const QStringList References = {
        u"ALTER TABLE app.t ALTER name TYPE varchar(40)"_s,
        u"ALTER TABLE app.t ALTER name TYPE varchar(40); ALTER TABLE app.t RENAME name TO title"_s,
        u"ALTER TABLE app.t ADD memo text NOT NULL DEFAULT 'x'"_s,
        u"ALTER TABLE app.t ALTER qty SET NOT NULL, ALTER qty SET DEFAULT 0"_s,
        QString(),  // the saved default case has no table of its own
        u"ALTER TABLE app.t DROP CONSTRAINT pk_t, ALTER name SET NOT NULL, ADD CONSTRAINT pk_t PRIMARY KEY (id, name)"_s,
        u"ALTER TABLE app.t DROP CONSTRAINT pk_t"_s,
        u"COMMENT ON TABLE app.t IS ''; COMMENT ON COLUMN app.t.note IS 'メモ'"_s,
    };
    // Taken before any case runs, for the check after the failing change at the end.
    const QStringList Before = kxtest::DumpSchema(*A, u"app"_s);
    for (qsizetype I = 0; I < References.size(); ++I) {
        const TAlterCase& C = AlterCases().at(I);
        if (References.at(I).isEmpty()) continue;
        SCOPED_TRACE(C.Label);
        TTableState S = Loaded();
        S.SavedComment = u"old"_s;
        // The database really holds the comment 'old', so both sides of the state must say so, or
        // every case would also emit a COMMENT. Only the "comments" case leaves the new one empty.
        // Comparing with a std::string compares the characters, not the pointers.
        S.Comment = C.Label == std::string("comments") ? QString() : u"old"_s;
        C.Edit(S);
        // An empty result means that every statement ran. A failure ends the test here, because
        // the databases would no longer be comparable.
        ASSERT_EQ(kxtest::RunStatements(*CA, Alter(S)), QString());
        for (const QString& R : kxtest::SplitSqlScript(References.at(I))) CB->ExecSQL(R);
        EXPECT_EQ(kxtest::DumpSchema(*A, u"app"_s), kxtest::DumpSchema(*B, u"app"_s));
        // Back to the start on both.
        for (TFDConnection* Conn : {CA.get(), CB.get()}) {
            // Rebuilding both schemas keeps one case's changes from leaking into the next, and
            // leaves A in its first state for the check below the loop.
            Conn->ExecSQL(u"DROP SCHEMA app CASCADE"_s);
            for (const QString& St : kxtest::SplitSqlScript(QString::fromUtf8(TableSql))) Conn->ExecSQL(St);
        }
    }
    TTableState S = Loaded();
    // The last case turns the text column note into an integer, which PostgreSQL refuses. The
    // error text must not be empty, and the dump must equal the one taken at the start.
    AlterCases().back().Edit(S);
    EXPECT_NE(kxtest::RunStatements(*CA, Alter(S)), QString());
    EXPECT_EQ(kxtest::DumpSchema(*A, u"app"_s), Before);
}

}  // namespace
