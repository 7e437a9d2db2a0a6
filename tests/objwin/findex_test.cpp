// The index window: its statement builders over the record (no server), its loader and
// window on the sandbox.

#include <gtest/gtest.h>

#include <functional>

#include <QCoreApplication>

#include <memory>

#include "core/kxsub.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "family_fixture.h"
#include "main/fmain.h"
#include "main/fobject.h"
#include "objwin/table/findex_define.h"
#include "platform/db/fdquery.h"

namespace {

// An existing btree index like the fixture's i1, in Schema.Name on Table.
TIndexDefine Existing(const QString& Schema, const QString& Name, const QString& Table) {
    TIndexDefine D;
    D.Schema = Schema;
    D.Name = Name;
    D.Exists = true;
    D.TableKind = u'r';
    D.IndexKind = u'i';
    D.Loaded.TableSchema = Schema;
    D.Loaded.TableName = Table;
    D.Loaded.Method = u"btree"_qs;
    D.Loaded.Columns = {u"a"_qs, u"b"_qs};
    D.Loaded.Tablespace = u"pg_default"_qs;
    D.Kept.AccessMethod = u"btree"_qs;
    D.Kept.Keys = {{u"a"_qs, {}, {}, {}, u" DESC NULLS LAST"_qs},
                   {u"b"_qs, {}, u" COLLATE \"C\""_qs, u" text_pattern_ops"_qs, {}}};
    D.Kept.Include = {u"c"_qs};
    D.Kept.Predicate = u"a > 0"_qs;
    D.Kept.HasComment = true;
    D.Kept.Comment = u"it's"_qs;
    D.Edit = D.Loaded;
    return D;
}

TIndexSourceContext Context(const QString& Schema) {
    TIndexSourceContext C;
    C.TablePrefix = C.IndexPrefix = QuoteRawIdent(Schema) + u'.';
    return C;
}

QStringList Lines(const char16_t* Text) {
    return QString::fromUtf16(Text).split(u'\n');
}

TEST(IndexSource, NewIndexIsTheFourLinesAndItsEnd) {
    TIndexDefine D;
    D.Schema = u"s"_qs;
    D.Name = u"i"_qs;
    D.Edit.TableSchema = u"s"_qs;
    D.Edit.TableName = u"t"_qs;
    D.Edit.Unique = true;
    D.Edit.Method = u"btree"_qs;
    D.Edit.Columns = {u"a"_qs, u"b"_qs};
    D.Edit.Tablespace = u"pg_default"_qs;
    const TIndexSourceContext C = Context(u"s"_qs);
    // A new index gets no tablespace clause.
    EXPECT_EQ(GetSourceCreate(D, C),
              Lines(u"CREATE UNIQUE INDEX \"i\"\nON \"s\".\"t\"\nUSING btree\n(\"a\", \"b\")\n;"));
    EXPECT_TRUE(NeedsCreate(D, C));
    EXPECT_TRUE(GetSourceAlter(D, C).isEmpty());
}

TEST(IndexSource, HostileAndJapaneseNames) {
    struct TCase {
        const char16_t *Schema, *Name, *Table, *Column;
        bool Exists, TableRaw;
        const char16_t* Expected;
    } Cases[] = {
        // Typed names are quoted whole, never passed through as SQL.
        {u"s", u"x.\"a\";drop/**/y;--", u"Mixed Case", u"EXECUTE", false, true,
         u"CREATE INDEX \"x.\"\"a\"\";drop/**/y;--\"\nON \"s\".\"Mixed Case\"\nUSING "
         u"btree\n(\"EXECUTE\")\n;"},
        // A catalog name that looks quoted stays a name.
        {u"スキーマ", u"\"x\"", u"表", u"列", true, true,
         u"CREATE INDEX \"\"\"x\"\"\"\nON \"スキーマ\".\"表\"\nUSING btree\n(\"列\")\nTABLESPACE "
         u"\"pg_default\"\n;"},
        // A typed table name that is a valid quoted identifier passes as typed.
        {u"s", u"索引", u"\"T\"", u"a b", false, false,
         u"CREATE INDEX \"索引\"\nON \"s\".\"T\"\nUSING btree\n(\"a b\")\n;"},
    };
    for (const TCase& T : Cases) {
        TIndexDefine D;
        D.Schema = QString::fromUtf16(T.Schema);
        D.Name = QString::fromUtf16(T.Name);
        D.Exists = T.Exists;
        D.TableNameRaw = T.TableRaw;
        D.Loaded.TableSchema = D.Schema;
        D.Loaded.TableName = QString::fromUtf16(T.Table);
        D.Loaded.Method = u"btree"_qs;
        D.Loaded.Columns = {QString::fromUtf16(T.Column)};
        D.Loaded.Tablespace = u"pg_default"_qs;
        D.Edit = D.Loaded;
        EXPECT_EQ(GetSourceCreate(D, Context(D.Schema)), Lines(T.Expected)) << D.Name.toStdString();
    }
    TIndexDefine D = Existing(u"x.\"a\";drop/**/y;--"_qs, u"x.\"a\";drop/**/y;--"_qs, u"t"_qs);
    EXPECT_EQ(GetSourceDrop(D),
              Lines(u"DROP INDEX \"x.\"\"a\"\";drop/**/y;--\".\"x.\"\"a\"\";drop/**/y;--\"\n;"));
    D.Edit.Tablespace = u"kx ts\"2"_qs;
    EXPECT_EQ(GetSourceAlter(D, Context(u"s"_qs)),
              Lines(u"ALTER INDEX \"s\".\"x.\"\"a\"\";drop/**/y;--\" SET TABLESPACE \"kx ts\"\"2\"\n;"));
}

TEST(IndexSource, ExistingIndexKeepsWhatNoControlShows) {
    TIndexDefine D = Existing(u"s"_qs, u"i1"_qs, u"t"_qs);
    D.Kept.ClusterOn = true;
    D.Kept.With = {u"fillfactor=70"_qs};
    const TIndexSourceContext C = Context(u"s"_qs);
    const QStringList Full = Lines(
        u"CREATE INDEX \"i1\"\nON \"s\".\"t\"\nUSING btree\n"
        "(\"a\" DESC NULLS LAST, \"b\" COLLATE \"C\" text_pattern_ops)\nINCLUDE (\"c\")\n"
        "WITH (fillfactor='70')\nTABLESPACE \"pg_default\"\nWHERE (a > 0)\n;\n"
        "COMMENT ON INDEX \"s\".\"i1\" IS 'it''s'\n;\nALTER TABLE \"s\".\"t\" CLUSTER ON \"i1\"\n;");
    EXPECT_EQ(GetSourceCreate(D, C), Full);
    // Nothing changed but the source tab or a script: still a re-create.
    EXPECT_FALSE(NeedsCreate(D, C));
    TIndexSourceContext Script = C;
    Script.Script = true;
    EXPECT_TRUE(NeedsCreate(D, Script));

    // An added column is bare; the listed ones keep their decoration.
    D.Edit.Columns << u"id"_qs;
    EXPECT_EQ(GetSourceCreate(D, C).value(3),
              u"(\"a\" DESC NULLS LAST, \"b\" COLLATE \"C\" text_pattern_ops, \"id\")"_qs);
    EXPECT_TRUE(NeedsCreate(D, C));

    // Without the storage gate there is no tablespace line; everything else stays.
    TIndexSourceContext NoStorage = C;
    NoStorage.ShowStorage = false;
    QStringList Expected = Full;
    Expected.removeAll(u"TABLESPACE \"pg_default\""_qs);
    D.Edit.Columns.removeLast();
    EXPECT_EQ(GetSourceCreate(D, NoStorage), Expected);
}

TEST(IndexSource, EditsDropOnlyWhatTheyMakeMeaningless) {
    const TIndexSourceContext C = Context(u"s"_qs);
    struct TCase {
        const char* Why;
        std::function<void(TIndexDefine&)> Edit;
        const char16_t* Expected;
    } Cases[] = {
        {"hash drops orderings, operator classes, INCLUDE, WITH and CLUSTER ON",
         [](TIndexDefine& D) {
             D.Edit.Method = u"hash"_qs;
             D.Edit.Unique = false;
             D.Edit.Columns = {u"b"_qs};
         },
         u"CREATE INDEX \"i1\"\nON \"s\".\"t\"\nUSING hash\n(\"b\" COLLATE \"C\")\nTABLESPACE "
         u"\"pg_default\"\n"
         "WHERE (a > 0)\n;\nCOMMENT ON INDEX \"s\".\"i1\" IS 'it''s'\n;"},
        {"another table drops decorations, INCLUDE, the predicate and the marks, keeps the comment",
         [](TIndexDefine& D) {
             D.Edit.TableName = u"u"_qs;
             D.Edit.Columns = {u"a"_qs};
         },
         u"CREATE UNIQUE INDEX \"i1\"\nON \"s\".\"u\"\nUSING btree\n(\"a\")\nNULLS NOT DISTINCT\nWITH "
         u"(fillfactor='70')\n"
         "TABLESPACE \"pg_default\"\n;\nCOMMENT ON INDEX \"s\".\"i1\" IS 'it''s'\n;"},
        {"no longer unique drops NULLS NOT DISTINCT and the replica identity",
         [](TIndexDefine& D) { D.Edit.Unique = false; },
         u"CREATE INDEX \"i1\"\nON \"s\".\"t\"\nUSING btree\n"
         "(\"a\" DESC NULLS LAST, \"b\" COLLATE \"C\" text_pattern_ops)\nINCLUDE (\"c\")\nWITH "
         "(fillfactor='70')\n"
         "TABLESPACE \"pg_default\"\nWHERE (a > 0)\n;\nCOMMENT ON INDEX \"s\".\"i1\" IS 'it''s'\n;\n"
         "ALTER TABLE \"s\".\"t\" CLUSTER ON \"i1\"\n;"},
    };
    for (const TCase& T : Cases) {
        TIndexDefine D = Existing(u"s"_qs, u"i1"_qs, u"t"_qs);
        D.Loaded.Unique = true;
        D.Kept.NullsNotDistinct = true;
        D.Kept.ReplicaIdentity = true;
        D.Kept.ClusterOn = true;
        D.Kept.With = {u"fillfactor=70"_qs};
        D.Edit = D.Loaded;
        T.Edit(D);
        EXPECT_EQ(GetSourceCreate(D, C), Lines(T.Expected)) << T.Why;
    }
}

TEST(IndexSource, OtherMethodsAndExpressions) {
    const TIndexSourceContext C = Context(u"s"_qs);
    // A gist index loads with no button checked and keeps its method and operator class.
    TIndexDefine D = Existing(u"s"_qs, u"i2"_qs, u"t"_qs);
    D.Kept = {};
    D.Kept.AccessMethod = u"gist"_qs;
    D.Kept.Keys = {{u"r"_qs, {}, {}, u" range_ops"_qs, {}}};
    D.Kept.With = {u"buffering=on"_qs};
    D.Loaded.Method.clear();
    D.Loaded.Columns = {u"r"_qs};
    D.Edit = D.Loaded;
    EXPECT_EQ(GetSourceCreate(D, C).mid(2, 3),
              (QStringList{u"USING gist"_qs, u"(\"r\" range_ops)"_qs, u"WITH (buffering='on')"_qs}));
    // Checking a method drops the operator classes and the method's parameters.
    D.Edit.Method = u"btree"_qs;
    EXPECT_EQ(GetSourceCreate(D, C).mid(2, 3),
              (QStringList{u"USING btree"_qs, u"(\"r\")"_qs, u"TABLESPACE \"pg_default\""_qs}));

    // Expression keys: one a line, a line ending in "," joined without a further separator.
    TIndexDefine E;
    E.Schema = E.Name = u"s"_qs;
    E.Edit.TableName = u"t"_qs;
    E.Edit.IndexType = 1;
    struct {
        const char16_t *Func, *Keys;
    } Cases[] = {{u"lower(b)", u"(lower(b))"},
                 {u"a\r\n\r\n  b  ", u"(a, b)"},
                 {u"a,\nb", u"(a,b)"},
                 {u"(a || ')')\n\"x, y\"", u"((a || ')'), \"x, y\")"}};
    for (const auto& T : Cases) {
        E.Edit.Func = QString::fromUtf16(T.Func);
        EXPECT_EQ(GetSourceCreate(E, C).value(3), QString::fromUtf16(T.Keys));
    }

    // A loaded expression index: the keys with their decorations, the predicate apart; a new
    // method strips the untouched keys.
    TIndexDefine X = Existing(u"s"_qs, u"i3"_qs, u"t"_qs);
    X.Kept.Keys = {{{}, u"lower(b)"_qs, {}, u" text_pattern_ops"_qs, u" DESC"_qs}, {u"a"_qs, {}, {}, {}, {}}};
    X.Kept.Include.clear();
    X.Loaded.IndexType = 1;
    X.Loaded.Columns.clear();
    X.Loaded.Func = IndexKeyLines(X.Kept.Keys);
    X.Edit = X.Loaded;
    EXPECT_EQ(X.Loaded.Func, u"lower(b) text_pattern_ops DESC\n\"a\""_qs);
    EXPECT_EQ(GetSourceCreate(X, C).value(3), u"(lower(b) text_pattern_ops DESC, \"a\")"_qs);
    X.Edit.Method = u"hash"_qs;
    EXPECT_EQ(GetSourceCreate(X, C).value(3), u"(lower(b), \"a\")"_qs);
}

TEST(IndexSource, ChecksInTheWindowsOrder) {
    struct TCase {
        std::function<void(TIndexDefine&)> Edit;
        bool DefineTab;
        TIndexField Field;
        const char16_t* Message;
    } Cases[] = {
        {[](TIndexDefine& D) { D.Name.clear(), D.Schema.clear(); }, true, TIndexField::Name,
         u"名前を入力して下さい。"},
        {[](TIndexDefine& D) { D.Schema.clear(); }, true, TIndexField::Schema,
         u"スキーマ名を入力して下さい。"},
        {[](TIndexDefine& D) { D.Edit.TableName.clear(); }, true, TIndexField::Table,
         u"テーブル名を入力して下さい。"},
        {[](TIndexDefine& D) { D.Edit.TableName.clear(); }, false, TIndexField::None, u""},
        {[](TIndexDefine& D) { D.Edit.Columns.clear(); }, true, TIndexField::Columns,
         u"インデックス列を指定して下さい。"},
        {[](TIndexDefine& D) { D.Edit.Method = u"hash"_qs; }, true, TIndexField::Columns,
         u"ハッシュ使用時は1項目のみ指定して下さい。"},
        {[](TIndexDefine& D) { D.Edit.IndexType = 1, D.Edit.Func = u" \r\n "_qs; }, true, TIndexField::Func,
         u"式列を指定して下さい。"},
        {[](TIndexDefine&) {}, true, TIndexField::None, u""},
    };
    for (const TCase& T : Cases) {
        TIndexDefine D = Existing(u"s"_qs, u"i"_qs, u"t"_qs);
        T.Edit(D);
        const TIndexCheck R = CheckIndexDefine(D, T.DefineTab);
        EXPECT_EQ(R.Field, T.Field);
        EXPECT_EQ(R.Message, QString::fromUtf16(T.Message));
    }
}

// The family fixture with a main window and a connection window on schema s, default options
// but commit on every edit (the dumps run in other sessions).
class IndexServer : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        InitializeCoreServices();
        GlobalOption.UpdateToCommit = true;
        F = std::make_unique<kxtest::TFamilyDatabase>();
        Main = std::make_unique<TfrmMain>();
        const kxtest::PgServer& S = kxtest::Server();
        W = new TfrmObject(Main.get(), S.host, S.port, F->Db.Name(), u"s"_qs, S.user, S.password, 0x00F0CAA6);
    }
    void TearDown() override {
        if (Main) Main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main.reset();
        FinalizeCoreServices();
        F.reset();
    }
    std::unique_ptr<kxtest::TFamilyDatabase> F;
    std::unique_ptr<TfrmMain> Main;
    TfrmObject* W = nullptr;
};

TEST_F(IndexServer, EveryQueryOfEveryVersionPrepares) {
    for (int Ver : {90100, 90300, 90400, 90500, 100000, 110000, 130000, 150000}) {
        const TIndexQueries Q = IndexQueries(Ver);
        for (const QString& Sql : {Q.Index, Q.Keys, Q.Options, Q.KeyOptions, Q.TabCol, Q.SpaceDef}) {
            if (Sql.isEmpty()) continue;
            TFDQuery P(&W->dbsMain());
            P.SetSQL(Sql);
            EXPECT_NO_THROW(P.Prepare()) << Ver << ": " << Sql.toStdString();
        }
    }
    // The old servers' texts name no column or kind they lack.
    const TIndexQueries Old = IndexQueries(90400);
    for (const char16_t* Newer :
         {u"I.indnkeyatts", u"I.indnullsnotdistinct", u"IA.attoptions", u"'I'", u"'p'", u"I.indisreplident"})
        EXPECT_EQ(Old.Index.contains(QString::fromUtf16(Newer)) ||
                      Old.Keys.contains(QString::fromUtf16(Newer)) ||
                      Old.TabCol.contains(QString::fromUtf16(Newer)),
                  QString::fromUtf16(Newer) == u"I.indisreplident"_qs)
            << QString::fromUtf16(Newer).toStdString();
    EXPECT_FALSE(IndexQueries(90200).TabCol.contains(u"'m'"_qs));
    EXPECT_FALSE(IndexQueries(90300).Index.contains(u"I.indisreplident"_qs));
}

TEST_F(IndexServer, LoadsWhatTheCatalogsHold) {
    TIndexDefine D = LoadIndexDefine(*W, u"s"_qs, u"i1"_qs, QString());
    ASSERT_TRUE(D.Found);
    EXPECT_TRUE(D.Exists);
    EXPECT_EQ(D.Edit.TableName, u"t"_qs);
    EXPECT_EQ(D.Edit.Columns, (QStringList{u"a"_qs, u"b"_qs}));
    ASSERT_EQ(D.Kept.Keys.size(), 2);
    EXPECT_EQ(D.Kept.Keys[0].Order, u" DESC NULLS LAST"_qs);
    EXPECT_EQ(D.Kept.Keys[0].OpClass, QString());
    EXPECT_EQ(D.Kept.Keys[1].Collation, u" COLLATE \"C\""_qs);
    EXPECT_EQ(D.Kept.Keys[1].OpClass, u" text_pattern_ops"_qs);
    EXPECT_EQ(D.Kept.Include, QStringList{u"c"_qs});
    EXPECT_EQ(D.Kept.Predicate, u"a > 0"_qs);
    EXPECT_EQ(D.Kept.Comment, u"i1 の説明"_qs);
    EXPECT_EQ(D.Edit.Tablespace, u"pg_default"_qs);
    EXPECT_FALSE(D.ReadOnly);

    D = LoadIndexDefine(*W, u"s"_qs, u"i4"_qs, QString());
    EXPECT_TRUE(D.Edit.Unique && D.Kept.NullsNotDistinct && D.Kept.ClusterOn);
    EXPECT_EQ(D.Kept.With, QStringList{u"fillfactor=70"_qs});
    EXPECT_FALSE(D.Kept.HasComment);

    D = LoadIndexDefine(*W, u"s"_qs, u"i2"_qs, QString());
    EXPECT_EQ(D.Edit.Method, QString());
    EXPECT_EQ(D.Kept.AccessMethod, u"gist"_qs);
    EXPECT_EQ(D.Kept.Keys.value(0).OpClass, QString());

    D = LoadIndexDefine(*W, u"s"_qs, u"i3"_qs, QString());
    EXPECT_EQ(D.Edit.IndexType, 1);
    EXPECT_EQ(D.Edit.Func, u"lower(b)"_qs);
    EXPECT_EQ(D.Kept.Predicate, u"a > 0"_qs);

    D = LoadIndexDefine(*W, u"s"_qs, u"x.\"a\";drop/**/y;--"_qs, QString());
    EXPECT_EQ(D.Edit.TableName, u"Mixed Case"_qs);
    EXPECT_EQ(D.Edit.Columns, QStringList{u"v"_qs});

    D = LoadIndexDefine(*W, u"s"_qs, u"nosuch"_qs, QString());
    EXPECT_FALSE(D.Found);
    EXPECT_FALSE(D.Exists);

    EXPECT_EQ(LoadIndexTableColumns(*W, u"s"_qs, u"t"_qs),
              (QStringList{u"id"_qs, u"a"_qs, u"b"_qs, u"c"_qs, u"r"_qs, u"EXECUTE"_qs}));
}

const QStringList FamilyIndexes = {u"i1"_qs,     u"i2"_qs,       u"i3"_qs,
                                   u"i4"_qs,     u"i_hash"_qs,   u"i_gin"_qs,
                                   u"i_brin"_qs, u"i_spgist"_qs, u"x.\"a\";drop/**/y;--"_qs};

TEST_F(IndexServer, EveryFixtureIndexSurvivesItsScript) {
    const QStringList Before = F->Dump();
    auto Conn = F->Db.Connect();
    for (const QString& Name : FamilyIndexes) {
        TIndexDefine D = LoadIndexDefine(*W, u"s"_qs, Name, QString());
        ASSERT_TRUE(D.Found) << Name.toStdString();
        TIndexSourceContext C;
        C.Script = true;
        C.TablePrefix = C.IndexPrefix = u"\"s\"."_qs;
        const QString Script = GetSourceCreate(D, C).join(u'\n') + u'\n';
        Conn->ExecSQL(u"DROP INDEX s."_qs + QuoteRawIdent(Name));
        EXPECT_EQ(F->Replay(Script), QString()) << Script.toStdString();
        EXPECT_EQ(F->Dump(), Before) << Script.toStdString();
    }
}

}  // namespace
