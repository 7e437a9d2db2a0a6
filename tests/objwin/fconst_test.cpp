// The constraint window: its statements as pure functions of the record (no server), its
// catalog reading on the sandbox, and the window on the frame.

#include <gtest/gtest.h>

#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "objwin/table/fconst.h"

using namespace Qt::StringLiterals;

namespace {

// Default options for a test, restored after it.
class TOptionGuard {
public:
    // Copies both global option sets whole before changing any, so a test may alter whichever
    // option it likes and the destructor still puts back the state from before the test.
    TOptionGuard() : FOption(GlobalOption), FScript(GlobalScriptOption) {
        GlobalOption.UseLowerName = true;
        GlobalOption.ShowStorageSource = true;
    }
    ~TOptionGuard() {
        GlobalOption = FOption;
        GlobalScriptOption = FScript;
    }
    // A copy would write the saved options back a second time, at the end of its own life, and
    // could undo what a later guard had set.
    TOptionGuard(const TOptionGuard&) = delete;
    TOptionGuard& operator=(const TOptionGuard&) = delete;

private:
    TkxOption FOption;
    TScriptOption FScript;
};

// A name with a dot, quotes, a semicolon and both kinds of SQL comment mark. Written unquoted, it
// would end the statement early. As a quoted identifier it stays one name, with each inner quote
// doubled: x."a" becomes "x.""a""".
const QString kHostile = uR"(x."a";drop/**/y;--)"_s;
const QString kHostileQ = uR"("x.""a"";drop/**/y;--")"_s;

// Gives the record of a constraint already in the catalog. The false beside each text marks a
// catalog name, which is quoted as it stands; a name typed by the user carries true and follows
// the typing rule instead.
TConstDefine Existing(int Type, const QString& Schema, const QString& Table, const QString& Name) {
    TConstDefine D;
    D.IsNew = false;
    D.Type = Type;
    D.Schema = {Schema, false};
    D.Table = {Table, false};
    D.Name = {Name, false};
    return D;
}

// Storage lines go in exactly as given, past the rules of ConstStorageLines, so a test can offer
// them to a constraint type that must ignore them. Each element of the result is one line, and a
// lone ";" ends a statement.
QStringList Add(const TConstDefine& D, const QString& Prefix, const QStringList& Storage = {}) {
    QStringList S;
    ConstGetSourceAdd(D, TConstBuildOptions{Prefix, Storage}, S);
    return S;
}

}  // namespace

// Text counts as enclosed only when its first parenthesis closes at its very end. In "(a>0) AND
// (b>0)" the first group closes after "a>0", so a pair is added around the whole. Dropping that
// pair would leave the AND outside the CHECK, which the server refuses.
TEST(ConstSource, CheckLineEnclosesOnlyWhatIsNotWhollyEnclosed) {
    struct Case {
        const char* Fault;
        QString Text, Line;
    };
    // One blank follows the text in every row: before the added parenthesis when the text is
    // wrapped, after its own when it is not. A line break at the end of the text does not add a
    // second one, so "b > 0\r\n" still ends as "b > 0 )".
    const Case Cases[] = {
        {"bare text is wrapped, its line break a blank", u"a > 0"_s, u"CHECK (a > 0 )"_s},
        {"enclosed text stays, one blank after", u"(a > 0)"_s, u"CHECK (a > 0) "_s},
        {"two groups joined by AND are not enclosed", u"(a>0) AND (b>0)"_s, u"CHECK ((a>0) AND (b>0) )"_s},
        {"every line break is a blank", u"a > 0\r\nAND b > 0\r\n"_s, u"CHECK (a > 0 AND b > 0 )"_s},
        {"a parenthesis in a literal does not close", u"(a = ')') OR (b = '(')"_s,
         u"CHECK ((a = ')') OR (b = '(') )"_s},
        {"a parenthesis in a quoted name does not close", u"(\"a)\" > 0)"_s, u"CHECK (\"a)\" > 0) "_s},
        {"Japanese text", u"(\"列（一）\" <> '値')"_s, u"CHECK (\"列（一）\" <> '値') "_s},
        {"a parenthesis in a comment does not close", u"(a > 0 /* ) */)"_s, u"CHECK (a > 0 /* ) */) "_s},
        {"a call is not enclosed", u"f(a) AND g(b)"_s, u"CHECK (f(a) AND g(b) )"_s},
    };
    for (const Case& C : Cases) EXPECT_EQ(ConstCheckLine(C.Text), C.Line) << C.Fault;
}

// The storage line and RefIndex are both set, yet neither shows in the statement: a foreign key
// has no index of its own, and SQL names the parent's columns, not its index.
TEST(ConstSource, NewForeignKeyHasExactlyItsClauses) {
    TOptionGuard Options;
    TConstDefine D;
    D.Type = ctForeign;
    D.Schema = {u"s"_s, false};
    D.Table = {u"t"_s, false};
    D.Name = {u"fk_new"_s, true};
    D.RefSchema = {u"s"_s, false};
    D.RefTable = {u"p"_s, false};
    D.RefIndex = {u"p_pkey"_s, false};
    // The parent's column comes first in a pair, then the table's own. {id, a} therefore reads
    // FOREIGN KEY ("a") REFERENCES "s"."p"("id"); swapped, the key would point the wrong way.
    D.Pairs = {{u"id"_s, u"a"_s}};
    // The number is the place in the list of actions: 0 writes NO ACTION, 1 RESTRICT and 2
    // CASCADE. UpdateAction is not set here and comes out as NO ACTION.
    D.DeleteAction = 2;
    EXPECT_EQ(
        Add(D, u"\"s\"."_s, {u"TABLESPACE \"x\""_s}),
        QStringList(
            {u"ALTER TABLE \"s\".\"t\" ADD CONSTRAINT \"fk_new\""_s,
             u"FOREIGN KEY (\"a\") REFERENCES \"s\".\"p\"(\"id\") ON UPDATE NO ACTION ON DELETE CASCADE"_s,
             u";"_s}));
}

TEST(ConstSource, ReCreateKeepsWhatNoControlShows) {
    TOptionGuard Options;
    // fk1 with its delete action set to RESTRICT.
    TConstDefine Fk = Existing(ctForeign, u"s"_s, u"t"_s, u"fk1"_s);
    Fk.RefSchema = {u"s"_s, false};
    Fk.RefTable = {u"p"_s, false};
    // Two pairs keep their order on both sides: own columns (a, id) against parent columns (id,
    // x). The server matches them by position, so a reordered side would change the meaning of the
    // key.
    Fk.Pairs = {{u"id"_s, u"a"_s}, {u"x"_s, u"id"_s}};
    // MATCH FULL belongs inside the key's own line, while the deferral and NOT VALID each take a
    // line after it, in that order.
    Fk.MatchFull = Fk.Deferrable = Fk.InitiallyDeferred = Fk.NotValid = true;
    Fk.DeleteAction = 1;
    QStringList S;
    // Both functions append to the list they are given and do not clear it, so calling drop and
    // then add on one list yields the whole re-create script in running order.
    ConstGetSourceDrop(Fk, S);
    ConstGetSourceAdd(Fk, {u"\"s\"."_s, {}}, S);
    EXPECT_EQ(S,
              QStringList({u"ALTER TABLE \"s\".\"t\" DROP CONSTRAINT \"fk1\""_s, u";"_s,
                           u"ALTER TABLE \"s\".\"t\" ADD CONSTRAINT \"fk1\""_s,
                           u"FOREIGN KEY (\"a\", \"id\") REFERENCES \"s\".\"p\"(\"id\", \"x\") MATCH FULL ON "
                           "UPDATE NO ACTION ON DELETE RESTRICT"_s,
                           u"DEFERRABLE INITIALLY DEFERRED"_s, u"NOT VALID"_s, u";"_s}));

    // A unique key with every kept part, on hostile names.
    TConstDefine Uq = Existing(ctUnique, u"スキーマ"_s, u"Mixed Case"_s, kHostile);
    // The quote characters are part of the second column's name here, so they are doubled inside
    // the outer pair and the column is written with three quotes on each side.
    Uq.KeyColumns = {u"b"_s, u"\"EXECUTE\""_s};
    Uq.IncludeColumns = {u"列"_s};
    Uq.NullsNotDistinct = Uq.Deferrable = Uq.InitiallyDeferred = true;
    // An option is kept as name=value and written with the value as a literal: fillfactor=70
    // becomes fillfactor='70'.
    Uq.IndexOptions = {u"fillfactor=70"_s};
    // The comment is a statement of its own after the add, since COMMENT ON needs the constraint
    // to exist. Its apostrophe is doubled for the literal.
    Uq.HasComment = true;
    Uq.Comment = u"it's 一意"_s;
    // Dropping a key also drops its index, and with it the table's cluster mark and replica
    // identity. Both are set again by separate ALTER TABLE statements, which can only run once the
    // add has built the index anew.
    Uq.ClusterOn = Uq.ReplicaIdentity = true;
    const QString T = u"\"スキーマ\".\"Mixed Case\""_s;
    EXPECT_EQ(Add(Uq, u"\"スキーマ\"."_s, {u"TABLESPACE \"kx_ts2\""_s}),
              QStringList({u"ALTER TABLE "_s + T + u" ADD CONSTRAINT "_s + kHostileQ,
                           uR"(UNIQUE NULLS NOT DISTINCT ("b", """EXECUTE""") INCLUDE ("列"))"_s,
                           u"WITH (fillfactor='70')"_s, u"USING INDEX"_s, u"TABLESPACE \"kx_ts2\""_s,
                           u"DEFERRABLE INITIALLY DEFERRED"_s, u";"_s,
                           u"COMMENT ON CONSTRAINT "_s + kHostileQ + u" ON "_s + T + u" IS 'it''s 一意'"_s,
                           u";"_s, u"ALTER TABLE "_s + T + u" CLUSTER ON "_s + kHostileQ, u";"_s,
                           u"ALTER TABLE "_s + T + u" REPLICA IDENTITY USING INDEX "_s + kHostileQ, u";"_s}));

    // A check that is not inherited and not yet validated; a script without schema prefix.
    TConstDefine Ck = Existing(ctCheck, u"s"_s, u"t"_s, u"ck1"_s);
    // This text brings its own parentheses, so none are added and a single blank separates it from
    // NO INHERIT. The empty prefix leaves the table name without a schema, although the record
    // holds one.
    Ck.CheckText = u"(a < 100)"_s;
    Ck.NoInherit = Ck.NotValid = true;
    EXPECT_EQ(Add(Ck, QString()), QStringList({u"ALTER TABLE \"t\" ADD CONSTRAINT \"ck1\""_s,
                                               u"CHECK (a < 100) NO INHERIT"_s, u"NOT VALID"_s, u";"_s}));
    // The same condition without parentheses is wrapped, and there is still just one blank before
    // NO INHERIT.
    Ck.CheckText = u"a < 100"_s;
    EXPECT_EQ(Add(Ck, QString()).at(1), u"CHECK (a < 100 ) NO INHERIT"_s);
}

TEST(ConstSource, UsingIndexOnlyBeforeAStorageLine) {
    TOptionGuard Options;
    TConstDefine Pk = Existing(ctPrimary, u"s"_s, u"t"_s, u"t_pkey"_s);
    Pk.KeyColumns = {u"id"_s};
    // With no storage line there must be no USING INDEX either, because the server takes those
    // words only with a tablespace after them.
    EXPECT_EQ(Add(Pk, u"\"s\"."_s), QStringList({u"ALTER TABLE \"s\".\"t\" ADD CONSTRAINT \"t_pkey\""_s,
                                                 u"PRIMARY KEY (\"id\")"_s, u";"_s}));
    const TConstBuildOptions WithStorage{u"\"s\"."_s, {u"TABLESPACE \"pg_default\""_s}};
    QStringList S;
    ConstGetSourceAdd(Pk, WithStorage, S);
    EXPECT_EQ(S.mid(2, 2), QStringList({u"USING INDEX"_s, u"TABLESPACE \"pg_default\""_s}));
    // The words come without USING INDEX, for a caller whose key line already ends with it.
    EXPECT_EQ(ConstStorageWords(Pk, WithStorage), u"TABLESPACE \"pg_default\""_s);

    // The table's key line gains only the storage words, never the deferral after them.
    Pk.Deferrable = true;
    EXPECT_EQ(ConstStorageWords(Pk, WithStorage), u"TABLESPACE \"pg_default\""_s);
    TConstDefine Ck = Existing(ctCheck, u"s"_s, u"t"_s, u"c"_s);
    Ck.CheckText = u"a > 0"_s;
    EXPECT_TRUE(ConstStorageWords(Ck, WithStorage).isEmpty());
    // Three lines are the ALTER TABLE, the CHECK and the ";": the storage line offered to a check
    // is dropped.
    EXPECT_EQ(Add(Ck, u"\"s\"."_s, WithStorage.StorageLines).size(), 3);
    TConstDefine Ex = Existing(ctExclude, u"s"_s, u"t"_s, u"ex"_s);
    // An exclusion constraint does write its storage in its own ADD statement, but gives no words
    // for the key line of a table.
    Ex.AccessMethod = u"GIST"_s;
    EXPECT_TRUE(ConstStorageWords(Ex, WithStorage).isEmpty());
}

// In these rows the window needs ShowStorageSource and an existing constraint. A script with
// CallFromTbl true goes by ShowStorageSource, and one with CallFromTbl false goes by
// ScriptStorage. The switch that does not count is set the other way in several rows, so reading
// the wrong one fails the test.
TEST(ConstSource, StorageLineOnlyWhenBothGatesAreOpenSoUsingIndexNeverStandsAlone) {
    struct Case {
        const char* Fault;
        bool Script, CallFromTbl, ShowStorageSource, ScriptStorage, IsNew;
        bool Line;
    };
    const Case Cases[] = {
        {"window, existing, ShowStorageSource on", false, false, true, false, false, true},
        {"window, existing, ShowStorageSource off", false, false, false, true, false, false},
        {"window, new constraint", false, false, true, true, true, false},
        {"GetScript follows ShowStorageSource", true, true, true, false, false, true},
        {"GetScript with Storage on but ShowStorageSource off writes no lone USING INDEX", true, true, false,
         true, false, false},
        {"table script with Storage", true, false, false, true, false, true},
        {"table script without Storage writes no lone USING INDEX", true, false, true, false, false, false},
    };
    for (const Case& C : Cases) {
        TConstDefine D = Existing(ctUnique, u"s"_s, u"t"_s, u"uq"_s);
        D.IsNew = C.IsNew;
        // The blank in the name shows that the tablespace is written as a quoted identifier.
        D.Tablespace = {u"kx ts"_s, false};
        const QStringList Lines =
            ConstStorageLines(D, {C.Script, C.CallFromTbl, C.ShowStorageSource, C.ScriptStorage});
        EXPECT_EQ(Lines, C.Line ? QStringList{u"TABLESPACE \"kx ts\""_s} : QStringList()) << C.Fault;
    }
    // Every switch is open and a tablespace is set, so it is the type alone that keeps the foreign
    // key's list empty.
    TConstDefine Fk = Existing(ctForeign, u"s"_s, u"t"_s, u"fk"_s);
    Fk.Tablespace = {u"kx ts"_s, false};
    EXPECT_TRUE(ConstStorageLines(Fk, {false, false, true, true}).isEmpty());
    // A record without a tablespace gives no line, rather than TABLESPACE with an empty name.
    TConstDefine Empty = Existing(ctPrimary, u"s"_s, u"t"_s, u"pk"_s);
    EXPECT_TRUE(ConstStorageLines(Empty, {false, false, true, true}).isEmpty());
}

TEST(ConstSource, ExclusionElements) {
    TOptionGuard Options;
    // The operator class equals the loaded one and there is no kept form of it, so it is left out
    // of the statement. The expression is written as it stands; quoting it would turn it into a
    // column name.
    TConstExcludeRow Expr;
    Expr.Column = Expr.LoadedColumn = u"int4range(id, a)"_s;
    Expr.IsExpression = true;
    Expr.OpClass = Expr.LoadedOpClass = u"range_ops"_s;
    Expr.Operator = Expr.LoadedOperator = u"&&"_s;
    TConstDefine Ex = Existing(ctExclude, u"s"_s, u"t"_s, u"ex"_s);
    Ex.AccessMethod = u"GIST"_s;
    Ex.ExcludeRows = {Expr};
    // WHERE puts its own parentheses around the text even when the text has some, which gives ((a
    // > 0)). The doubled pair does no harm to the meaning.
    Ex.ExcludeWhere = u"(a > 0)"_s;
    EXPECT_EQ(Add(Ex, u"\"s\"."_s, {u"TABLESPACE \"kx_ts2\""_s}),
              QStringList({u"ALTER TABLE \"s\".\"t\" ADD CONSTRAINT \"ex\""_s,
                           u"EXCLUDE USING GIST (int4range(id, a) WITH &&)"_s, u"USING INDEX"_s,
                           u"TABLESPACE \"kx_ts2\""_s, u"WHERE ((a > 0))"_s, u";"_s}));

    // A column with a kept collation, operator class and operator; once the column changes,
    // its decorations go, and a changed operator class is the one written.
    TConstExcludeRow Col;
    // While a value equals its Loaded twin, the Kept form is written in its place. That keeps what
    // the short form cannot say, such as the schema of an operator class or operator.
    Col.Column = Col.LoadedColumn = kHostile;
    Col.OpClass = Col.LoadedOpClass = u"text_pattern_ops"_s;
    Col.KeptOpClass = u"\"pg_catalog\".\"text_pattern_ops\""_s;
    Col.KeptCollate = u"COLLATE \"pg_catalog\".\"C\""_s;
    Col.Operator = Col.LoadedOperator = u"="_s;
    Col.KeptOperator = u"OPERATOR(\"s\".=)"_s;
    // The sort order is given in lower case here and written as DESC.
    Col.Order = u"desc"_s;
    Col.Nulls = u"FIRST"_s;
    Ex.AccessMethod = u"BTREE"_s;
    Ex.ExcludeWhere.clear();
    // The second row is empty, like the blank last row of a grid, and must leave no trace: no
    // comma and no element.
    Ex.ExcludeRows = {Col, TConstExcludeRow{}};
    EXPECT_EQ(Add(Ex, QString()).at(1),
              u"EXCLUDE USING BTREE ("_s + kHostileQ +
                  u" COLLATE \"pg_catalog\".\"C\" \"pg_catalog\".\"text_pattern_ops\" DESC NULLS FIRST WITH "
                  "OPERATOR(\"s\".=))"_s);
    // All three values now differ from their Loaded twins, so COLLATE goes and the new class and
    // operator are written in their short form. Order and nulls have no such twin and stay: "b"
    // "int4_ops" DESC NULLS FIRST WITH <>.
    Ex.ExcludeRows[0].Column = u"b"_s;
    Ex.ExcludeRows[0].OpClass = u"int4_ops"_s;
    Ex.ExcludeRows[0].Operator = u"<>"_s;
    EXPECT_EQ(Add(Ex, QString()).at(1),
              u"EXCLUDE USING BTREE (\"b\" \"int4_ops\" DESC NULLS FIRST WITH <>)"_s);
}

TEST(ConstSource, TypedNamesFollowTheTypingRuleCatalogNamesAreAlwaysQuoted) {
    TOptionGuard Options;
    TConstDefine D;
    D.Type = ctCheck;
    // Catalog schema and table names whose quotes belong to the name get them doubled, while the
    // typed "Typed" is taken as already quoted and passes through unchanged.
    D.Schema = {u"\"s\""_s, false};
    D.Table = {u"\"s\""_s, false};
    D.Name = {u"\"Typed\""_s, true};
    D.CheckText = u"a > 0"_s;
    QStringList S;
    // The drop takes no prefix: it names the table with the record's own schema.
    ConstGetSourceDrop(D, S);
    EXPECT_EQ(S.first(), uR"(ALTER TABLE """s"""."""s""" DROP CONSTRAINT "Typed")"_s);
    // This typed name has quotes inside but not around it, so it is no quoted identifier and is
    // enclosed whole, with the same result as for a catalog name.
    D.Name = {kHostile, true};
    S.clear();
    ConstGetSourceDrop(D, S);
    EXPECT_EQ(S.first(), uR"(ALTER TABLE """s"""."""s""" DROP CONSTRAINT )"_s + kHostileQ);
}

// ---- Catalog reading on the sandbox ----------------------------------------------------------

#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "support/pgfixture.h"
#include "support/testenv.h"

namespace {

// The statements run in this order and build on each other. UNIQUE (id, x) on s.p gives fk1 the
// two-column key it needs. The columns of the "Mixed Case" key are NOT NULL because a replica
// identity index accepts no nullable column. The tablespace kx_ts2 must already exist on the
// server, since nothing here creates it.
const char* const kConstFixture[] = {
    "CREATE SCHEMA s",
    "CREATE TABLE s.p (id int PRIMARY KEY, x int, UNIQUE (id, x))",
    "CREATE TABLE s.t (id int CONSTRAINT t_pkey PRIMARY KEY, a int, b text, c int, r int4range, \"EXECUTE\" "
    "text)",
    "ALTER TABLE s.t ADD CONSTRAINT fk1 FOREIGN KEY (a, id) REFERENCES s.p(id, x) MATCH FULL ON DELETE "
    "CASCADE"
    " DEFERRABLE INITIALLY DEFERRED NOT VALID",
    "ALTER TABLE s.t ADD CONSTRAINT fk2 FOREIGN KEY (a) REFERENCES s.p(id)",
    "ALTER TABLE s.t ADD CONSTRAINT ck1 CHECK (a < 100) NO INHERIT",
    "COMMENT ON CONSTRAINT ck1 ON s.t IS 'it''s ck1'",
    "ALTER TABLE s.t ADD CONSTRAINT uq UNIQUE NULLS NOT DISTINCT (b) INCLUDE (c) DEFERRABLE INITIALLY "
    "DEFERRED",
    "ALTER TABLE s.t ADD CONSTRAINT ex EXCLUDE USING gist (int4range(id, a) WITH &&)",
    "ALTER TABLE s.t ADD CONSTRAINT ex2 EXCLUDE USING btree (\"EXECUTE\" COLLATE \"C\" text_pattern_ops DESC"
    " NULLS LAST WITH =) WHERE (id > 0)",
    "CREATE TABLE s.\"Mixed Case\" (\"Id\" int, \"x.\"\"a\" text NOT NULL, \"列\" int NOT NULL)",
    "ALTER TABLE s.\"Mixed Case\" ADD CONSTRAINT \"x.\"\"a\"\";drop/**/y;--\" UNIQUE (\"x.\"\"a\", \"列\")"
    " WITH (fillfactor=70) USING INDEX TABLESPACE kx_ts2",
    "ALTER TABLE s.\"Mixed Case\" CLUSTER ON \"x.\"\"a\"\";drop/**/y;--\"",
    "ALTER TABLE s.\"Mixed Case\" REPLICA IDENTITY USING INDEX \"x.\"\"a\"\";drop/**/y;--\"",
    "ALTER TABLE s.\"Mixed Case\" ADD CONSTRAINT \"制約\" CHECK (\"Id\" <> 0 AND \"列\" > 0)",
};

class ConstLoad : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        PgDatabaseTest::SetUp();
        // The fixture holds Japanese names, so the bytes are read as UTF-8.
        for (const char* S : kConstFixture) Conn().ExecSQL(QString::fromUtf8(S));
    }
    // What the catalog holds of a constraint, independently of the loader.
    QStringList Signature(const QString& Table, const QString& Name) {
        // For a foreign key, conindid names the index of the parent's key. The join therefore
        // skips type 'f'; otherwise the signature would hold the cluster mark and options of
        // another table's index. No oid is returned, because a re-created constraint gets a new
        // one.
        TFDQuery Q(&Conn());
        Q.SetSQL(
            u"SELECT pg_get_constraintdef(CO.oid), obj_description(CO.oid, 'pg_constraint'),"
            " I.indisclustered, I.indisreplident, IC.reltablespace, IC.reloptions::text"
            " FROM pg_constraint CO JOIN pg_class T ON T.oid = CO.conrelid"
            " LEFT JOIN pg_index I ON I.indexrelid = CO.conindid AND CO.contype <> 'f'"
            " LEFT JOIN pg_class IC ON IC.oid = I.indexrelid"
            " WHERE T.relname = :T AND CO.conname = :N"_s);
        Q.ParamByName(u"T"_s).SetAsString(Table);
        Q.ParamByName(u"N"_s).SetAsString(Name);
        Q.Open();
        QStringList Out;
        // A missing constraint gives an empty list, which callers must test for: two empty lists
        // would compare as equal.
        if (!Q.Eof())
            for (int I = 0; I < Q.FieldCount(); ++I) Out << Q.Fields(I).AsString();
        Q.Close();
        return Out;
    }
    // Collects lines until a lone ";" and sends them as one statement joined by line breaks. Lines
    // after the last ";" are not sent, so a list that lacks its closing line would lose its last
    // statement.
    void RunStatements(const QStringList& Lines) {
        QStringList Block;
        for (const QString& L : Lines) {
            if (L.trimmed() == u";") {
                Conn().ExecSQL(Block.join(u'\n'));
                Block.clear();
            } else {
                Block << L;
            }
        }
    }
};

}  // namespace

TEST_F(ConstLoad, EveryConstraintSurvivesDropAndItsScript) {
    TOptionGuard Options;
    const QString Hostile = uR"(x."a";drop/**/y;--)"_s;
    // The keys of s.p are not in the list: foreign keys reference them, and the drop written here
    // has no CASCADE, so the server would refuse it.
    const QList<QPair<QString, QString>> Cases = {
        {u"t"_s, u"t_pkey"_s}, {u"t"_s, u"fk1"_s},         {u"t"_s, u"fk2"_s},
        {u"t"_s, u"ck1"_s},    {u"t"_s, u"uq"_s},          {u"t"_s, u"ex"_s},
        {u"t"_s, u"ex2"_s},    {u"Mixed Case"_s, Hostile}, {u"Mixed Case"_s, u"制約"_s}};
    for (const auto& [Table, Name] : Cases) {
        SCOPED_TRACE(Name.toStdString());
        const QStringList Before = Signature(Table, Name);
        ASSERT_FALSE(Before.isEmpty());
        const std::optional<TConstDefine> D =
            LoadConstDefine(Conn(), Conn().ServerVersionNumber(), u"s"_s, Name, Table, Database().Name());
        ASSERT_TRUE(D.has_value());
        TConstBuildOptions O{u"\"s\"."_s, {}};
        // The storage line is built from the loaded tablespace, even where that is the database's
        // default. Naming the default outright must still leave reltablespace as it was, or the
        // signatures would differ.
        if (D->Type != ctForeign && D->Type != ctCheck)
            O.StorageLines = {u"TABLESPACE "_s + D->Tablespace.Quoted()};
        QStringList S;
        ConstGetSourceDrop(*D, S);
        ConstGetSourceAdd(*D, O, S);
        RunStatements(S);
        // The signature is read from the catalog by its own query, so a part that the loader
        // overlooks shows up here as a difference.
        EXPECT_EQ(Signature(Table, Name), Before) << S.join(u'\n').toStdString();
    }
}

TEST_F(ConstLoad, RecordHoldsWhatTheControlsShow) {
    const int Ver = Conn().ServerVersionNumber();
    // With an empty table name the constraint is found by schema and name, and the record's Table
    // is filled from the catalog.
    std::optional<TConstDefine> Fk =
        LoadConstDefine(Conn(), Ver, u"s"_s, u"fk1"_s, QString(), Database().Name());
    ASSERT_TRUE(Fk);
    EXPECT_EQ(Fk->Type, ctForeign);
    EXPECT_EQ(Fk->Table.Text, u"t"_s);
    EXPECT_EQ(Fk->RefTable.Text, u"p"_s);
    EXPECT_EQ(Fk->RefIndex.Text, u"p_id_x_key"_s);  // the key fk1 references, not another FK's
    // The size is asserted first, as the lines below index into the list and would run past its
    // end.
    ASSERT_EQ(Fk->Pairs.size(), 2);
    EXPECT_EQ(Fk->Pairs[0].Column, u"a"_s);
    EXPECT_EQ(Fk->Pairs[0].RefColumn, u"id"_s);
    EXPECT_EQ(Fk->Pairs[1].Column, u"id"_s);
    EXPECT_EQ(Fk->Pairs[1].RefColumn, u"x"_s);
    // ON DELETE CASCADE reads back as 2. The fixture gives fk1 no ON UPDATE, which reads back as
    // 0, NO ACTION.
    EXPECT_EQ(Fk->DeleteAction, 2);
    EXPECT_EQ(Fk->UpdateAction, 0);

    std::optional<TConstDefine> Key =
        LoadConstDefine(Conn(), Ver, u"s"_s, uR"(x."a";drop/**/y;--)"_s, u"Mixed Case"_s, Database().Name());
    ASSERT_TRUE(Key);
    // Columns come back as raw names, with one quote in x."a and none around it. The statement
    // builder does the quoting, so a name quoted here already would be quoted twice.
    EXPECT_EQ(Key->KeyColumns, QStringList({u"x.\"a"_s, u"列"_s}));
    EXPECT_EQ(Key->Tablespace.Text, u"kx_ts2"_s);
    EXPECT_TRUE(Key->ClusterOn);
    EXPECT_TRUE(Key->ReplicaIdentity);

    std::optional<TConstDefine> Pk =
        LoadConstDefine(Conn(), Ver, u"s"_s, u"t_pkey"_s, u"t"_s, Database().Name());
    ASSERT_TRUE(Pk);
    EXPECT_EQ(Pk->Tablespace.Text, u"pg_default"_s);  // the database's default

    std::optional<TConstDefine> Ex =
        LoadConstDefine(Conn(), Ver, u"s"_s, u"ex2"_s, u"t"_s, Database().Name());
    ASSERT_TRUE(Ex);
    EXPECT_EQ(Ex->AccessMethod, u"BTREE"_s);
    ASSERT_EQ(Ex->ExcludeRows.size(), 1);
    // Without the quotes of the fixture's SQL: the record holds the bare column name, in its own
    // letter case.
    EXPECT_EQ(Ex->ExcludeRows[0].Column, u"EXECUTE"_s);
    EXPECT_EQ(Ex->ExcludeRows[0].Order, u"DESC"_s);
    EXPECT_EQ(Ex->ExcludeRows[0].Nulls, u"LAST"_s);
    EXPECT_EQ(Ex->ExcludeRows[0].OpClass, u"text_pattern_ops"_s);
    EXPECT_EQ(Ex->ExcludeRows[0].Operator, u"="_s);

    // A constraint that is not found gives an empty result, not an exception.
    EXPECT_FALSE(LoadConstDefine(Conn(), Ver, u"s"_s, u"nosuch"_s, u"t"_s, Database().Name()));
    // The table counts when it is given: fk1 belongs to t and merely references p, so asking for
    // it on p finds nothing.
    EXPECT_FALSE(LoadConstDefine(Conn(), Ver, u"s"_s, u"fk1"_s, u"p"_s, Database().Name()));
}

TEST_F(ConstLoad, EveryQueryPreparesAndOldServersReadNoNewColumn) {
    // All versions are prepared on the one server of the sandbox, so the text for an old version
    // must also parse on a newer one.
    for (const int Ver : {90100, 90400, 90600, 110000, 150000}) {
        SCOPED_TRACE(Ver);
        const TConstQueries Q = ConstQueries(Ver);
        QStringList Texts = {Q.Const,        Q.ConstByTable, Q.IndexColumns, Q.IndexByName,
                             Q.IndexOptions, Q.FKPairs,      Q.ExcludeRows,  Q.TabCol,
                             Q.SpaceDef,     Q.RefIndexList, Q.OpClasses,    Q.Operators};
        if (Ver >= 90600) Texts << Q.AccessMethods;  // amgettuple is gone from 9.6 on
        for (const QString& Text : Texts) {
            TFDQuery P(&Conn());
            // Preparing makes the server parse the text and look up its tables and columns without
            // running it, so the parameters need no values.
            P.SetSQL(Text);
            EXPECT_NO_THROW(P.Prepare()) << Text.toStdString();
        }
    }
    const TConstQueries Old = ConstQueries(90100);
    // A column the old server lacks is replaced by a constant under the same alias, so the code
    // that reads the row can ask for one name on all versions.
    EXPECT_TRUE(Old.Const.contains(u"false AS connoinherit"_s));
    EXPECT_TRUE(Old.Const.contains(u"false AS indisreplident"_s));
    EXPECT_TRUE(Old.Const.contains(u"false AS indnullsnotdistinct"_s));
    EXPECT_TRUE(Old.IndexColumns.contains(u"I.indnatts AS nkey"_s));
    EXPECT_TRUE(Old.AccessMethods.contains(u"oid=amgettuple"_s));
    const TConstQueries V96 = ConstQueries(90600);
    // From 9.6 on the catalog no longer tells which methods can fetch single tuples. BRIN and GIN
    // cannot, and exclusion constraints need it, so they are ruled out by name. The text is
    // compared exactly, letter case included.
    EXPECT_EQ(V96.AccessMethods,
              u"SELECT UPPER(amname) FROM pg_am WHERE EXISTS (SELECT 1 FROM pg_proc WHERE oid=amhandler) AND "
              "UPPER(amname) NOt IN ('BRIN', 'GIN') ORDER BY amname"_s);
    // From 11 on an index can hold INCLUDE columns, and indnatts counts them too, so the number of
    // key columns has to come from indnkeyatts.
    EXPECT_TRUE(ConstQueries(110000).IndexColumns.contains(u"I.indnkeyatts AS nkey"_s));
}

// ---- Scripts through the connection window, on the shared fixture ----------------------------

#include <QBuffer>
#include <QCoreApplication>

#include "controls/fddlexec.h"
#include "controls/kxgrid.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxsub.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "family_fixture.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "main/fobject_open.h"
#include "main/fobject_script.h"
#include "objwin/table/rstorage.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "support/dbcapture.h"
#include "support/ddlsteps.h"

namespace {

class ConstFamily : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        // The order matters: the services and the window's registration come first, then the
        // database, then the main window, and the object window last, since it needs both the main
        // window and the database's name.
        InitializeCoreServices();
        RegisterConstWindow();
        F = std::make_unique<kxtest::TFamilyDatabase>();
        Main = std::make_unique<TfrmMain>();
        // The main window loads the options; the test's own come after.
        GlobalOption.UseLowerName = true;
        GlobalOption.ShowStorageSource = true;
        GlobalOption.UpdateToCommit = true;
        GlobalOption.ShowDDL = false;
        GlobalOption.CloseDDL = true;
        GlobalOption.SaveBeforeSrc = GlobalOption.SaveAfterSrc = false;
        GlobalScriptOption.NullLine = false;
        const kxtest::PgServer& S = kxtest::Server();
        Object = new TfrmObject(Main.get(), S.host, S.port, F->Db.Name(), u"public"_s, S.user, S.password, 0);
        // A connection of the test's own, apart from the one the windows use, for changes that
        // should not pass through the code under test.
        Conn = F->Db.Connect();
        Main->resize(1100, 800);
        Main->show();
        // Exceptions that reach the application's handler are collected as text, so a test can
        // assert that there were none. The routine holds this fixture's address and has to be
        // taken off again in TearDown.
        SetShowExceptionRoutine([this](std::exception_ptr E) { Errors << ExceptionText(E); });
    }
    void TearDown() override {
        // Runs even when SetUp stopped at the missing server, which is why Main is tested for null
        // below. Execution dialogs left open by a failed test go first, while the windows behind
        // them still exist.
        for (TfrmDDLExec* D : TfrmDDLExec::OpenDialogs()) delete D;
        SetShowExceptionRoutine({});
        // Closed before F goes, because the server does not drop a database that still has a
        // session.
        Conn.reset();
        // Takes the modified mark off each child, so that no unsaved edit stands in the way when
        // the main window closes.
        if (Main)
            for (QWidget* C : Main->MDIChildren())
                if (auto* K = qobject_cast<TkxForm*>(C)) K->SetModified(false);
        if (Main) Main->close();
        // Closed windows may only be marked for deletion. This carries those deletions out now,
        // while the main window and the database are still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main.reset();
        F.reset();
        // An empty opener takes the place of the one SetUp registered, so that the window does not
        // stay registered for the next test.
        RegisterDefinitionWindow(u"TfrmConst"_s, {});
        FinalizeCoreServices();
    }
    // Runs the script output for one constraint into memory and returns it as text; a constraint
    // that is not found gives an empty string without counting as a failure.
    QString Script(const QString& Table, const QString& Name) {
        QBuffer B;
        B.open(QIODevice::WriteOnly);
        const TScriptOutcome R =
            Object->OutputScript(okConstraint, u"s"_s, Name, &B, QString(), QString(), TOid(), Table);
        EXPECT_TRUE(R.HasWriter);
        EXPECT_FALSE(R.Failed) << R.Error.toStdString();
        const QByteArray Bytes = B.data();
        // The output is UTF-16, two bytes to a unit, so the byte count is halved to get the
        // length.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2);
    }
    // The constraints of schema s: table, name, and the FKs that reference it (table, name).
    struct TConstRow {
        QString Table, Name;
        QList<QPair<QString, QString>> Referencing;
    };
    QList<TConstRow> Constraints() {
        QList<TConstRow> Rows;
        TFDQuery Q(Conn.get());
        // The list of types leaves out constraint triggers, which pg_constraint also holds. The
        // sort keeps the order of the tests the same from run to run.
        Q.Open(
            u"SELECT T.relname, CO.conname, CO.oid FROM pg_constraint CO JOIN pg_class T ON T.oid = "
            u"CO.conrelid"
            " JOIN pg_namespace N ON N.oid = CO.connamespace WHERE N.nspname = 's'"
            " AND CO.contype IN ('p', 'u', 'f', 'c', 'x') ORDER BY 1, 2"_s);
        for (Q.First(); !Q.Eof(); Q.Next())
            Rows << TConstRow{Q.Fields(0).AsString(), Q.Fields(1).AsString(), {}};
        Q.Close();
        for (TConstRow& R : Rows) {
            // A foreign key stores the index of the key it references in conindid, so equal values
            // link the two. K is limited to primary and unique keys; without that, a foreign key
            // would match its own row and be listed as referencing itself. For p_id_x_key the
            // result includes fk1 on t.
            Q.SetSQL(
                u"SELECT T.relname, FK.conname FROM pg_constraint K JOIN pg_class KT ON KT.oid = K.conrelid"
                " JOIN pg_namespace N ON N.oid = K.connamespace"
                " JOIN pg_constraint FK ON FK.contype = 'f' AND FK.conindid = K.conindid AND K.contype IN "
                "('p', 'u')"
                " JOIN pg_class T ON T.oid = FK.conrelid"
                " WHERE N.nspname = 's' AND KT.relname = :T AND K.conname = :N ORDER BY 2"_s);
            Q.ParamByName(u"T"_s).SetAsString(R.Table);
            Q.ParamByName(u"N"_s).SetAsString(R.Name);
            Q.Open();
            for (Q.First(); !Q.Eof(); Q.Next())
                R.Referencing << qMakePair(Q.Fields(0).AsString(), Q.Fields(1).AsString());
            Q.Close();
        }
        return Rows;
    }

    // An empty name opens the window for a new constraint. The result is null when no window was
    // opened, so callers assert on it before use.
    TfrmConst* Open(const QString& Table, const QString& Name) {
        QWidget* W = Object->OpenObject(okConstraint, u"s"_s, Name, omDefine, false, 0, TOid(), Table);
        QCoreApplication::processEvents();
        return qobject_cast<TfrmConst*>(W);
    }
    static QStringList AddLines(const TfrmConst* W) {
        QStringList S;
        W->GetSourceAdd(S);
        return S;
    }

    std::unique_ptr<kxtest::TFamilyDatabase> F;
    std::unique_ptr<TfrmMain> Main;
    QStringList Errors;
    // Created with Main as its parent and not deleted by the fixture; valid only as long as Main
    // is.
    TfrmObject* Object = nullptr;
    std::unique_ptr<TFDConnection> Conn;
};

}  // namespace

TEST_F(ConstFamily, EveryConstraintsScriptReplaysToTheSameDump) {
    const QStringList Before = F->Dump();
    ASSERT_FALSE(Before.isEmpty());
    const QList<TConstRow> Rows = Constraints();
    // A lower bound, so that a query which finds too little cannot let the loop pass with next to
    // nothing tested.
    ASSERT_GE(Rows.size(), 9);
    for (const TConstRow& R : Rows) {
        SCOPED_TRACE((R.Table + u'.' + R.Name).toStdString());
        QString Text = Script(R.Table, R.Name);
        ASSERT_FALSE(Text.isEmpty());
        // The drop below takes the referencing foreign keys along, so their scripts are added
        // after the key's own, the order in which they can be created. All scripts must be read
        // before the drop, while the constraints still exist.
        for (const auto& [Table, Name] : R.Referencing) Text += Script(Table, Name);
        // CASCADE is needed for keys that foreign keys depend on. The raw name from the catalog is
        // quoted here, so mixed case and quotes come through.
        Conn->ExecSQL(u"ALTER TABLE s."_s + QuoteRawIdent(R.Table) + u" DROP CONSTRAINT "_s +
                      QuoteRawIdent(R.Name) + u" CASCADE"_s);
        // The statement lists end each statement with a line ";".
        EXPECT_EQ(F->Replay(Text), QString()) << Text.toStdString();
        // Compared after every constraint, not once at the end: it names the culprit and proves
        // that the next round starts from the unchanged schema.
        EXPECT_EQ(F->Dump(), Before) << Text.toStdString();
    }
}

TEST_F(ConstFamily, AMissingConstraintScriptsNothing) {
    // Script also checks that the run did not fail, so a missing constraint has to come out as
    // empty text and not as an error.
    EXPECT_TRUE(Script(u"t"_s, u"nosuch"_s).isEmpty());
    // Named on another table, the constraint is not taken from the table that has it.
    EXPECT_TRUE(Script(u"p"_s, u"fk1"_s).isEmpty());
    // A constraint trigger is the trigger window's.
    EXPECT_TRUE(Script(u"t"_s, u"trg_const"_s).isEmpty());
}

TEST_F(ConstFamily, ANewForeignKeyGivesExactlyItsStatement) {
    TfrmConst* W = Open(u"t"_s, QString());
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->windowTitle(), u"CONSTRAINT - 新規"_s);
    EXPECT_TRUE(W->pnlObj->isEnabled());
    W->txtName->setText(u"fk_new"_s);
    // The index alone is not relied on to run the window's handler, so the test calls it right
    // after.
    W->cmbConstType->setCurrentIndex(ctForeign);
    W->cmbConstTypeChange();
    EXPECT_FALSE(W->pagObject->isTabVisible(W->pagObject->indexOf(W->tabStorage)));
    // The parent's schema is filled in from the table's own schema once the type is a foreign key.
    EXPECT_EQ(W->cmbRefSchema->Text(), u"s"_s);
    // The parent table has to be set before the index list is opened, as the list offers that
    // table's keys.
    W->cmbRefTable->SetText(u"p"_s);
    W->cmbRefIndexDropDown();
    EXPECT_GE(W->cmbRefIndex->findText(u"p_id_x_key"_s), 0);
    W->cmbRefIndex->SetText(u"p_pkey"_s);
    // Leaving the field fills the grid from the chosen index: the parent's columns stand in column
    // 0 from row 1 on, so p_pkey puts id into cell (0, 1).
    W->cmbRefSchemaExit();
    EXPECT_EQ(W->grdForeign->Cells(0, 1), u"id"_s);
    QStringList Items;
    // The second column offers the columns of the table itself, in table order, since the user
    // picks the counterpart of each parent column there.
    W->grdForeignGetPickListitems(1, 1, Items);
    EXPECT_EQ(Items, QStringList({u"id"_s, u"a"_s, u"b"_s, u"c"_s, u"r"_s, u"EXECUTE"_s}));
    W->grdForeign->SetCells(1, 1, u"a"_s);
    W->rdoDeleteAction->SetItemIndex(2);
    EXPECT_EQ(AddLines(W),
              QStringList({u"ALTER TABLE \"s\".\"t\" ADD CONSTRAINT \"fk_new\""_s,
                           u"FOREIGN KEY (\"a\") REFERENCES \"s\".\"p\"(\"id\") ON UPDATE NO ACTION ON "
                           "DELETE CASCADE"_s,
                           u";"_s}));
    W->SetModified(true);
    W->Compile(W);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    // After a successful Compile the window stands for an existing constraint, so another Compile
    // would re-create it rather than add a second.
    EXPECT_FALSE(W->IsNew());
    // pg_dump leaves out ON UPDATE NO ACTION, which is the default, and quotes around plain names,
    // so its line is shorter than the statement that was sent.
    EXPECT_TRUE(F->Dump().contains(
        u"    ADD CONSTRAINT fk_new FOREIGN KEY (a) REFERENCES s.p(id) ON DELETE CASCADE;"_s));
}

TEST_F(ConstFamily, Fk1SetToRestrictKeepsEverythingElse) {
    const QStringList Before = F->Dump();
    TfrmConst* W = Open(u"t"_s, u"fk1"_s);
    ASSERT_NE(W, nullptr);
    // The panel is enabled for a new constraint and locked for an existing one.
    EXPECT_FALSE(W->pnlObj->isEnabled());
    EXPECT_EQ(W->cmbConstType->currentIndex(), ctForeign);
    EXPECT_EQ(W->cmbRefIndex->Text(), u"p_id_x_key"_s);
    EXPECT_EQ(W->rdoDeleteAction->ItemIndex(), 2);
    W->rdoDeleteAction->SetItemIndex(1);
    QStringList S;
    W->GetSourceDrop(S);
    W->GetSourceAdd(S);
    EXPECT_EQ(S,
              QStringList({u"ALTER TABLE \"s\".\"t\" DROP CONSTRAINT \"fk1\""_s, u";"_s,
                           u"ALTER TABLE \"s\".\"t\" ADD CONSTRAINT \"fk1\""_s,
                           u"FOREIGN KEY (\"a\", \"id\") REFERENCES \"s\".\"p\"(\"id\", \"x\") MATCH FULL ON "
                           "UPDATE NO ACTION ON DELETE RESTRICT"_s,
                           u"DEFERRABLE INITIALLY DEFERRED"_s, u"NOT VALID"_s, u";"_s}));
    W->SetModified(true);
    W->Compile(W);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    // The expected dump is the old one with a single word changed in the line of fk1, so any other
    // difference, such as a lost MATCH FULL or deferral, fails the comparison.
    QStringList Expected = Before;
    for (QString& L : Expected)
        if (L.contains(u"fk1 FOREIGN KEY"_s)) L.replace(u"ON DELETE CASCADE"_s, u"ON DELETE RESTRICT"_s);
    // Guards the replacement itself: had no line matched, the test would be expecting an unchanged
    // schema.
    EXPECT_NE(Expected, Before);
    EXPECT_EQ(F->Dump(), Expected);
    // The window is clean again after Compile and shows the new action, 1 for RESTRICT.
    EXPECT_FALSE(W->Modified());
    EXPECT_EQ(W->rdoDeleteAction->ItemIndex(), 1);
}

TEST_F(ConstFamily, EveryConstraintReCreatedByCompileWithoutAnEditGivesTheSameDump) {
    const QStringList Before = F->Dump();
    for (const TConstRow& R : Constraints()) {
        // A key that foreign keys reference cannot be dropped without them.
        if (!R.Referencing.isEmpty()) continue;
        SCOPED_TRACE((R.Table + u'.' + R.Name).toStdString());
        TfrmConst* W = Open(R.Table, R.Name);
        ASSERT_NE(W, nullptr);
        // Created after the window is open, so it holds the statements of Compile and not those of
        // loading.
        kxtest::TStatementCapture Sent;
        W->Compile(W);
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
        // Without this check, a Compile that does nothing at all would pass, since the dump would
        // be the same.
        EXPECT_FALSE(Sent.Starting({u"ALTER TABLE"_s}).empty());
        EXPECT_EQ(F->Dump(), Before);
        W->Close();
        QCoreApplication::processEvents();
    }
}

TEST_F(ConstFamily, ValidationInThePartsOrder) {
    TfrmConst* W = Open(QString(), QString());
    ASSERT_NE(W, nullptr);
    TkxMsgAnswerScope Answers;
    // Tries to compile and returns the text of the last message, or an empty string if there was
    // none. EAbort is how a refused check leaves Compile and is expected here. Taking the message
    // off the list keeps it from being read again by the next try.
    auto Try = [&] {
        W->SetModified(true);
        try {
            W->Compile(W);
        } catch (const EAbort&) {
        }
        return Answers.Requests.isEmpty() ? QString() : Answers.Requests.takeLast().Text;
    };
    // Each step repairs just what the last message asked for, so the next message shows which
    // check follows. The order is table, parent schema, parent table, index, name, schema and, for
    // a key, columns.
    EXPECT_EQ(Try(), u"テーブルを設定して下さい。"_s);
    W->cmbTableName->SetText(u"t"_s);
    W->cmbConstType->setCurrentIndex(ctForeign);
    W->cmbConstTypeChange();
    // Emptied by hand, because choosing the foreign key type can fill it in.
    W->cmbRefSchema->SetText(QString());
    EXPECT_EQ(Try(), u"スキーマを設定して下さい。"_s);
    W->cmbRefSchema->SetText(u"s"_s);
    EXPECT_EQ(Try(), u"親テーブルを設定して下さい。"_s);
    W->cmbRefTable->SetText(u"p"_s);
    EXPECT_EQ(Try(), u"インデックスを設定して下さい。"_s);
    W->cmbRefIndex->SetText(u"p_pkey"_s);
    EXPECT_EQ(Try(), u"名前を入力して下さい。"_s);
    W->txtName->setText(u"k"_s);
    W->cmbSchema->SetText(QString());
    EXPECT_EQ(Try(), u"スキーマ名を入力して下さい。"_s);
    W->cmbSchema->SetText(u"s"_s);
    // A change of type brings in the check for columns, which a primary key needs and has not been
    // given.
    W->cmbConstType->setCurrentIndex(ctPrimary);
    W->cmbConstTypeChange();
    EXPECT_EQ(Try(), u"列を指定して下さい。"_s);
    // None of the refused attempts may have reached the server.
    EXPECT_TRUE(F->Dump().filter(u"CONSTRAINT k "_s).isEmpty());
}

TEST_F(ConstFamily, AMissingConstraintOpensNoWindow) {
    TkxMsgAnswerScope Answers;
    // The failure shows as one message and a null window; no exception comes out of Open.
    EXPECT_EQ(Open(u"t"_s, u"nosuch"_s), nullptr);
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests[0].Text, u"定義情報を読み込めませんでした。"_s);
    for (QWidget* C : Main->MDIChildren()) EXPECT_EQ(qobject_cast<TfrmConst*>(C), nullptr);
}

TEST_F(ConstFamily, StorageScriptAppendsOnlyTheStorageWords) {
    TfrmConst* Table = Open(u"t"_s, u"t_pkey"_s);  // stands for the table window: a shown form
    ASSERT_NE(Table, nullptr);
    EXPECT_EQ(Table->lstIdxCol->count(), 1);
    EXPECT_EQ(Table->fraStorage->cmbTBS->Text(), u"pg_default"_s);
    QStringList S{u"CREATE TABLE s.t2 ("_s, u"    CONSTRAINT t_pkey PRIMARY KEY (id) USING INDEX "_s};
    // The call ends in EAbort even when it succeeds. Its result is the words added to the last
    // line of S, so a caller must catch the exception and then read the list.
    EXPECT_THROW(ConstGetStorageScript(Table, u"s"_s, u"t_pkey"_s, u"t"_s, S), EAbort);
    EXPECT_EQ(S.last(), u"    CONSTRAINT t_pkey PRIMARY KEY (id) USING INDEX TABLESPACE \"pg_default\""_s);
    // The words join the existing key line; no line is added.
    EXPECT_EQ(S.size(), 2);
    // The unique key's deferral is no storage word; a foreign key gives none.
    S = QStringList{u"x "_s};
    EXPECT_THROW(ConstGetStorageScript(Table, u"s"_s, u"uq"_s, u"t"_s, S), EAbort);
    EXPECT_EQ(S, QStringList{u"x TABLESPACE \"pg_default\""_s});
    // A foreign key leaves the list as it was but still ends in EAbort, so the exception alone
    // does not tell whether anything was added.
    EXPECT_THROW(ConstGetStorageScript(Table, u"s"_s, u"fk1"_s, u"t"_s, S), EAbort);
    EXPECT_EQ(S, QStringList{u"x TABLESPACE \"pg_default\""_s});
    TkxMsgAnswerScope Answers;
    // A constraint that cannot be read ends in the same exception; what sets it apart is the
    // message.
    EXPECT_THROW(ConstGetStorageScript(Table, u"s"_s, u"nosuch"_s, u"t"_s, S), EAbort);
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests[0].Text, u"定義情報を読み込めませんでした。"_s);
}

TEST_F(ConstFamily, DeleteDropsTheConstraintWithoutCascade) {
    TfrmConst* W = Open(u"t"_s, u"ck1"_s);
    ASSERT_NE(W, nullptr);
    TkxMsgAnswer Yes;
    // Yes is the answer to each question in this scope, here the one that confirms the deletion.
    Yes.Button = IDYES;
    TkxMsgAnswerScope Answers(Yes);
    kxtest::TStatementCapture Sent;
    W->actDeleteExecute();
    ASSERT_EQ(Answers.Requests.size(), 2);
    EXPECT_EQ(Answers.Requests[0].Kind, TkxMsgKind::Msg);
    EXPECT_EQ(Answers.Requests[0].Text, u"オブジェクトを削除しますか？"_s);
    EXPECT_EQ(Answers.Requests[1].Text, u"オブジェクトが削除されました。"_s);
    // Compares the whole statement, so one with CASCADE at the end would not match.
    EXPECT_TRUE(Sent.Texts().contains(u"ALTER TABLE \"s\".\"t\" DROP CONSTRAINT \"ck1\""_s))
        << Sent.Texts().join(u'\n').toStdString();
    // No line may name ck1 any more, which covers its comment as well as the constraint.
    EXPECT_TRUE(F->Dump().filter(u"ck1"_s).isEmpty());
}

TEST_F(ConstLoad, OldServersReadWhatTheyHad) {
    // 9.1: no NO INHERIT, no INCLUDE (every index column is a key), no NULLS NOT DISTINCT.
    Conn().ExecSQL(u"ALTER TABLE s.t ADD CONSTRAINT uq2 UNIQUE NULLS NOT DISTINCT (b) INCLUDE (c)"_s);
    const QString Db = Database().Name();
    // The server is new, and the version number passed in is what selects the query. The fixture's
    // ck1 does have NO INHERIT, so false proves that the column was not read.
    std::optional<TConstDefine> Ck = LoadConstDefine(Conn(), 90100, u"s"_s, u"ck1"_s, u"t"_s, Db);
    ASSERT_TRUE(Ck);
    EXPECT_FALSE(Ck->NoInherit);
    // INCLUDE came with 11 and NULLS NOT DISTINCT with 15. Read as version 10, both index columns
    // count as keys, so b and c land in KeyColumns; read as 15, c moves to IncludeColumns.
    std::optional<TConstDefine> Uq = LoadConstDefine(Conn(), 100000, u"s"_s, u"uq2"_s, u"t"_s, Db);
    ASSERT_TRUE(Uq);
    EXPECT_EQ(Uq->KeyColumns, QStringList({u"b"_s, u"c"_s}));
    EXPECT_TRUE(Uq->IncludeColumns.isEmpty());
    EXPECT_FALSE(Uq->NullsNotDistinct);
    Uq = LoadConstDefine(Conn(), 150000, u"s"_s, u"uq2"_s, u"t"_s, Db);
    ASSERT_TRUE(Uq);
    EXPECT_EQ(Uq->KeyColumns, QStringList{u"b"_s});
    EXPECT_EQ(Uq->IncludeColumns, QStringList{u"c"_s});
    EXPECT_TRUE(Uq->NullsNotDistinct);
}

TEST_F(ConstFamily, BeforeNineSixTheAccessMethodsAreThoseWithATupleFetch) {
    // Makes the connection report this version. It has to be set before the object window is
    // created, which is when the version is read, and is removed right after so that later
    // connections see the real one.
    qputenv("KXP_FORCE_SERVER_VERSION", "PostgreSQL 9.5.25 on x86_64-pc-linux-gnu");
    const kxtest::PgServer& S = kxtest::Server();
    auto* Old = new TfrmObject(Main.get(), S.host, S.port, F->Db.Name(), u"public"_s, S.user, S.password, 0);
    qunsetenv("KXP_FORCE_SERVER_VERSION");
    // 9.5.25 becomes 9 * 10000 + 5 * 100 + 25.
    ASSERT_EQ(Old->DBVer(), 90525);
    QWidget* Form = Old->OpenObject(okConstraint, u"s"_s, QString(), omDefine, false, 0, TOid(), u"t"_s);
    auto* W = qobject_cast<TfrmConst*>(Form);
    ASSERT_NE(W, nullptr);
    W->cmbConstType->setCurrentIndex(ctExclude);
    kxtest::TStatementCapture Sent;
    // The 9.5 catalog column is gone from this server: the text is what counts.
    EXPECT_ANY_THROW(W->cmbConstTypeChange());
    // The text for 9.5 asks for amgettuple and has no list of excluded names, unlike the one for
    // 9.6.
    EXPECT_FALSE(Sent.Texts()
                     .filter(u"SELECT UPPER(amname) FROM pg_am WHERE EXISTS (SELECT 1 FROM pg_proc WHERE "
                             "oid=amgettuple) ORDER BY amname"_s)
                     .isEmpty())
        << Sent.Texts().join(u'\n').toStdString();
    // The tab shows although the handler ended in an exception, so it is made visible before the
    // query runs.
    EXPECT_TRUE(W->pagObject->isTabVisible(W->pagObject->indexOf(W->tabStorage)));
    // An existing check loads with what 9.5 has: its NO INHERIT is kept.
    QWidget* Ck = Old->OpenObject(okConstraint, u"s"_s, u"ck1"_s, omDefine, false, 0, TOid(), u"t"_s);
    ASSERT_NE(qobject_cast<TfrmConst*>(Ck), nullptr);
    // NO INHERIT has existed since 9.2, so for 9.5 it is read from the catalog and not replaced by
    // a constant.
    EXPECT_EQ(AddLines(qobject_cast<TfrmConst*>(Ck)).at(1), u"CHECK (a < 100) NO INHERIT"_s);
}

// ---- Screen grabs on a real X server, for a reviewer's eye ----------------------------------

#include <QDir>
#include <QImage>
#include <QMdiSubWindow>
#include <QProcess>
#include <QStackedWidget>
#include <QTest>

#include "support/xvfb.h"

// Starts the ScreenGrabs test below on an X server, as it needs windows that are really drawn.
TEST(ConstScreens, OnAnXServer) {
    KX_REQUIRE_SERVER();
    kxtest::RunOnXServer(u"ConstFamily.ScreenGrabs"_s);
}

// Runs only inside ConstScreens.OnAnXServer.
TEST_F(ConstFamily, ScreenGrabs) {
    // The directory is given only by that run. In an ordinary run of all tests the variable is
    // empty and the test skips itself.
    const QString Dir = qEnvironmentVariable("KX_SCREENS_DIR");
    if (Dir.isEmpty()) GTEST_SKIP() << "run by ConstScreens.OnAnXServer";
    const QList<QPair<QString, QString>> Shots = {{u"fk1"_s, u"constraint-foreign-key.png"_s},
                                                  {u"uq"_s, u"constraint-unique.png"_s},
                                                  {u"ex"_s, u"constraint-exclude.png"_s},
                                                  {u"ck1"_s, u"constraint-check.png"_s}};
    for (const auto& [Name, File] : Shots) {
        TfrmConst* W = Open(u"t"_s, Name);
        ASSERT_NE(W, nullptr);
        if (QMdiSubWindow* Sub = W->SubWindow()) Sub->showMaximized();
        // A grab before the window is exposed could show an unpainted frame; the short wait after
        // it leaves time for the child window to be laid out and drawn.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
        QTest::qWait(200);
        const QImage Shot = Main->grab().toImage();
        EXPECT_TRUE(Shot.save(QDir(Dir).filePath(File)));
        // A shown window, not an empty frame: the definition tab's page holds the type's page.
        EXPECT_EQ(W->pagType->currentIndex(), W->cmbConstType->currentIndex());
        W->Close();
        QCoreApplication::processEvents();
    }
}

TEST_F(ConstFamily, AFailedReCreateLeavesTheOldConstraint) {
    const QStringList Before = F->Dump();
    // With fk1 matching (a, id) to (id, x), the parent row (50, 0) supports the row id 0, a 50.
    // That row passes the old check a < 100 and breaks the new one, a < 10.
    Conn->ExecSQL(u"INSERT INTO s.p VALUES (50, 0)"_s);
    Conn->ExecSQL(u"INSERT INTO s.t (id, a) VALUES (0, 50)"_s);
    // Closing the execution dialog at its stop is confirmed.
    TkxMsgAnswer Yes;
    Yes.Button = IDYES;
    TkxMsgAnswerScope Answers(Yes);
    // The ADD fails after the DROP: the rows break the new check.
    TfrmConst* Ck = Open(u"t"_s, u"ck1"_s);
    ASSERT_NE(Ck, nullptr);
    Ck->txtCheck->Lines.SetText(u"a < 10"_s);
    Ck->SetModified(true);
    // Set up before Compile, because the dialog stops at the failed statement while Compile is
    // still running, and something has to close it then.
    kxtest::DDLAtStop(Main.get(), [](TfrmDDLExec& D) { D.close(); });
    Ck->Compile(Ck);
    // The failed edit stays in the window, still marked as modified, so the user can correct it
    // and try again.
    EXPECT_TRUE(Ck->Modified());
    EXPECT_EQ(Ck->txtCheck->Lines.Text(), u"a < 10"_s);
    // The DROP fails: foreign keys reference the key.
    TfrmConst* Key = Open(u"p"_s, u"p_pkey"_s);
    ASSERT_NE(Key, nullptr);
    Key->SetModified(true);
    kxtest::DDLAtStop(Main.get(), [](TfrmDDLExec& D) { D.close(); });
    Key->Compile(Key);
    EXPECT_TRUE(TfrmDDLExec::OpenDialogs().isEmpty());
    // The rows of t go first, since they reference those of p.
    Conn->ExecSQL(u"DELETE FROM s.t"_s);
    Conn->ExecSQL(u"DELETE FROM s.p"_s);
    // Equal dumps mean that the drop of ck1, which had succeeded before its add failed, was undone
    // as well.
    EXPECT_EQ(F->Dump(), Before);
}
