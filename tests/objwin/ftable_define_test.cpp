// The table record against the catalogs: every fixture table read through a real connection
// window equals independent reads of the system catalogs field by field, and the texts of the
// definition tree and the policy list are the ones the window shows.

#include <gtest/gtest.h>

#include <QMap>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "dbcapture.h"
#include "edbimitation.h"
#include "main/fobject_fixture.h"
#include "objwin/table/ftable_define.h"
#include "objwin/table/rstorage.h"
#include "platform/db/fdquery.h"
#include "tables_fixture.h"

using namespace Qt::StringLiterals;

// Texts in failure messages as text.
[[maybe_unused]] static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// format_type texts that the grid's type and size do not spell back, with what they read.
// The grid names a type as format_type(oid, NULL) does, so a bare bpchar or a bit without its
// length (only a quoted "bit" gives one) reads as the type with the SQL standard's length 1.
const std::map<QString, QString> TypeExceptions = {
    {u"bpchar"_s, u"character"_s},
    {u"bpchar[]"_s, u"character[]"_s},
    {u"\"bit\""_s, u"bit"_s},
    {u"\"bit\"[]"_s, u"bit[]"_s},
};

// The grid's type and size as one text: the size in parentheses, before any "[]".
QString TypeWithSize(const TTableColumnDefine& C) {
    if (C.SizeText.isEmpty()) return C.TypeText;
    const bool Array = C.TypeText.endsWith(u"[]");
    // Cuts off the two characters of the array mark so that the size can go in before them:
    // character varying[] with size 20 gives character varying(20)[], which is how format_type
    // writes it.
    const QString Base = Array ? C.TypeText.chopped(2) : C.TypeText;
    return Base + u'(' + C.SizeText + u')' + (Array ? u"[]"_s : QString());
}

// Goes through the text once, with a flag for being inside quotes. In {a,"b,c"} the second comma
// is inside quotes and does not split, so the items are a and b,c without the quotes. Inside
// quotes a backslash takes the next character as it is.
QStringList ArrayItems(QString Text) {
    // Enough for role and name arrays: {a,"b c"}.
    QStringList Items;
    // An empty text, as Rows gives it for NULL, has no braces to take off and yields no items.
    if (Text.size() < 2) return Items;
    Text = Text.mid(1, Text.size() - 2);
    QString Item;
    bool Quoted = false;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar Ch = Text.at(I);
        if (Ch == u'"')
            Quoted = !Quoted;
        else if (Ch == u'\\' && Quoted && I + 1 < Text.size())
            Item += Text.at(++I);
        else if (Ch == u',' && !Quoted) {
            Items << Item;
            Item.clear();
        } else
            Item += Ch;
    }
    // The last item has no comma behind it and is added here. The test on Text keeps an empty
    // array, {}, from giving one empty item.
    if (!Text.isEmpty()) Items << Item;
    return Items;
}

// A catalog "char" as the server sends it: empty for none.
QString Text(QChar C) {
    // A null QChar turned straight into a QString would be one character long and would not equal
    // the empty text from the catalog.
    return C.isNull() ? QString() : QString(C);
}

// The names stand as the catalog has them, without quotes and in their own case, because they are
// bound as values and compared with nspname and relname. Queries that name no table pass an empty
// case.
struct TTableCase {
    QString Schema;
    QString Name;
};

// Loads the fixture, opens a window and holds the catalog reads that the tests compare with. A
// failed ASSERT inside Load or CheckAgainstCatalog leaves just that method, which is why the tests
// wrap Load in ASSERT_NO_FATAL_FAILURE. A test that needs another logon schema fills Fixture and
// Window itself.
class TableDefine : public kxtest::ConnectionWindow {
protected:
    void Load(bool WithBig) {
        Fixture = std::make_unique<kxtest::TTablesFixture>(Database(), WithBig);
        Window = Logon(u"public"_s);
        ASSERT_NE(Window, nullptr);
        // A temporary table can be used only in the session that made it, so this part has to run
        // on the window's own connection.
        Fixture->LoadSession(Window->dbsMain());
    }
    void TearDown() override {
        // The window goes first and the fixture second, with the base class last. Window is still
        // null when the logon failed.
        if (Window) Window->close();
        Fixture.reset();
        ConnectionWindow::TearDown();
    }

    // The rows of Sql on C, every value as text (NULL as empty), :S and :T bound to the
    // table's schema and name where the text has them.
    static std::vector<QStringList> Rows(TFDConnection& C, const QString& Sql, const TTableCase& T) {
        TFDQuery Q(&C);
        Q.SetSQL(Sql);
        auto Bind = [&](const QString& Name, const QString& Value) {
            // Finds a parameter only if a blank or a closing parenthesis follows it, so a query
            // must not end in :S or :T. Casts such as ::text do not match, because the comparison
            // heeds case.
            if (Sql.contains(u':' + Name + u' ') || Sql.contains(u':' + Name + u')'))
                Q.ParamByName(Name).SetAsString(Value);
        };
        Bind(u"S"_s, T.Schema);
        Bind(u"T"_s, T.Name);
        std::vector<QStringList> Result;
        // The rows are copied into plain lists, so a result stays usable after the query object is
        // gone and several of them can be held at once.
        for (Q.Open(); !Q.Eof(); Q.Next()) {
            QStringList Row;
            // Booleans arrive as the words True and False, which is what the comparisons below
            // look for.
            for (int I = 0; I < Q.FieldCount(); ++I) Row << Q.Fields(I).AsString();
            Result.push_back(Row);
        }
        return Result;
    }

    // Every field of the record against its own catalog read on C.
    void CheckAgainstCatalog(TFDConnection& C, const TTableCase& T, const TTableDefine& D) {
        SCOPED_TRACE((T.Schema + u'.' + T.Name).toStdString());
        // Ends the check for a table that was not found, since the fields below would then just
        // repeat the failure.
        ASSERT_TRUE(D.Found);
        // The table's oid by name (a cast to regclass needs USAGE on pg_toast).
        const QString Rel =
            u"(SELECT RC.oid FROM pg_class RC JOIN pg_namespace RN ON RN.oid = RC.relnamespace "
            u"WHERE RN.nspname = :S AND RC.relname = :T)"_s;

        const auto Table =
            Rows(C,
                 u"SELECT C.relkind, C.relpersistence, COALESCE(TS.spcname, (SELECT DT.spcname "
                 u"FROM pg_database DB JOIN pg_tablespace DT ON DT.oid = DB.dattablespace "
                 u"WHERE DB.datname = current_database())), C.reltoastrelid, "
                 u"obj_description(C.oid, 'pg_class'), C.relrowsecurity, C.oid "
                 u"FROM pg_class C LEFT JOIN pg_tablespace TS ON TS.oid = C.reltablespace "
                 u"WHERE C.oid = "_s +
                     Rel,
                 T);
        // Exactly one row is needed before Table[0] is touched; with none, the index would go past
        // the end.
        ASSERT_EQ(Table.size(), 1u);
        EXPECT_EQ(Text(D.RelKind), Table[0][0]);
        EXPECT_EQ(Text(D.Persistence), Table[0][1]);
        // PostgreSQL stores 0 as the tablespace of a table that lies in the database's default
        // one. The record then leaves Tablespace empty, while the query falls back to the
        // database's tablespace, so the default has to be filled in on this side.
        EXPECT_EQ(D.Tablespace.isEmpty() ? D.DefaultTablespace : D.Tablespace, Table[0][2]);
        EXPECT_EQ(D.ToastRelation.Text(), Table[0][3]);
        EXPECT_EQ(D.Comment, Table[0][4]);
        EXPECT_EQ(D.RowSecurity ? u"True"_s : u"False"_s, Table[0][5]);
        EXPECT_EQ(D.Oid.Text(), Table[0][6]);

        QStringList Parents;
        for (const auto& R : Rows(C,
                                  u"SELECT inhparent::regclass::text FROM pg_inherits WHERE inhrelid = "_s +
                                      Rel + u" ORDER BY inhseqno"_s,
                                  T))
            Parents << R[0];
        QStringList ReadParents;
        // regclass prints the schema just for a table outside the search path. The comparison
        // therefore relies on the logon with public, under which the parents in s1 come back as
        // s1.name. The order is that of inhseqno, the order in the INHERITS clause.
        for (const TTableReference& P : D.Parents) ReadParents << P.Schema + u'.' + P.Name;
        EXPECT_EQ(ReadParents, Parents);

        // Columns: type and size, default, identity, generated, NOT NULL, collation, comment, key.
        const auto Columns =
            Rows(C,
                 u"SELECT A.attnum, A.attname, format_type(A.atttypid, A.atttypmod), A.attnotnull, "
                 u"pg_get_expr(D.adbin, D.adrelid), A.attidentity, A.attgenerated, "
                 u"CASE WHEN A.attcollation <> T.typcollation THEN CO.collname END, "
                 u"col_description(A.attrelid, A.attnum), "
                 u"COALESCE(A.attnum = ANY(CAST(I.indkey AS int2[])), false) "
                 u"FROM pg_attribute A JOIN pg_type T ON T.oid = A.atttypid "
                 u"LEFT JOIN pg_attrdef D ON D.adrelid = A.attrelid AND D.adnum = A.attnum "
                 u"LEFT JOIN pg_collation CO ON CO.oid = A.attcollation "
                 u"LEFT JOIN pg_constraint PC ON PC.conrelid = A.attrelid AND PC.contype = 'p' "
                 u"LEFT JOIN pg_index I ON I.indexrelid = PC.conindid "
                 u"WHERE A.attrelid = "_s +
                     Rel + u" AND A.attnum > 0 AND NOT A.attisdropped ORDER BY A.attnum"_s,
                 T);
        // The sizes must agree before the loop, because it uses one index for both lists.
        ASSERT_EQ(D.Columns.size(), qsizetype(Columns.size()));
        for (qsizetype I = 0; I < D.Columns.size(); ++I) {
            const TTableColumnDefine& Col = D.Columns[I];
            const QStringList& R = Columns[size_t(I)];
            SCOPED_TRACE(Col.Name.toStdString());
            // Positions count on from 1 without gaps, while attribute numbers keep the gaps of
            // dropped columns. A column with attribute number 2 can thus stand at position 1.
            EXPECT_EQ(Col.Position, I + 1);
            EXPECT_EQ(QString::number(Col.AttNum), R[0]);
            EXPECT_EQ(Col.Name, R[1]);
            // Looked up by the server's text, so an exception holds for the plain type and its
            // array separately.
            const auto Exception = TypeExceptions.find(R[2]);
            if (Exception != TypeExceptions.end()) {
                EXPECT_EQ(TypeWithSize(Col), Exception->second);
            } else {
                // Case is left out because the grid writes interval fields in capitals: interval
                // DAY TO SECOND with size 3 gives "interval DAY TO SECOND(3)", where format_type
                // has "interval day to second(3)".
                EXPECT_EQ(TypeWithSize(Col).toLower(), R[2].toLower());
            }
            EXPECT_EQ(Col.NotNull, R[3] == u"True");
            QString Default = R[4].trimmed();
            // A default that is just NULL means the same as none, and the record holds it as an
            // empty text. An expression with a cast, such as NULL::text, is not touched by this.
            if (Default == u"NULL") Default.clear();
            EXPECT_EQ(Col.Default, Default);
            EXPECT_EQ(Text(Col.Identity), R[5]);
            EXPECT_EQ(Text(Col.Generated), R[6]);
            // The query gives a name only where the column's collation differs from that of its
            // type, so for most text columns both sides are empty.
            EXPECT_EQ(Col.Collation, R[7]);
            EXPECT_EQ(Col.Comment, R[8]);
            EXPECT_EQ(Col.Key, R[9] == u"True");
        }
        QStringList KeyNames;
        for (const auto& R :
             Rows(C,
                  u"SELECT A.attname FROM pg_constraint PC JOIN pg_index I ON I.indexrelid = PC.conindid, "
                  u"generate_subscripts(I.indkey, 1) K(i) JOIN pg_attribute A ON true "
                  u"WHERE PC.conrelid = "_s +
                      Rel +
                      u" AND PC.contype = 'p' AND A.attrelid = I.indrelid "
                      u"AND A.attnum = I.indkey[K.i] ORDER BY K.i"_s,
                  T))
            KeyNames << R[0];
        // The names follow their place in the key's index, not the attribute number: for a key on
        // (b, a) the list starts with b even if a was created first.
        EXPECT_EQ(D.PrimaryColumns, KeyNames);

        // Constraints: the key first, then by name; CHECKs with their expressions.
        std::vector<QStringList> Constraints =
            Rows(C,
                 u"SELECT conname, contype, pg_get_constraintdef(oid), pg_get_expr(conbin, conrelid) "
                 u"FROM pg_constraint WHERE conrelid = "_s +
                     Rel + u" AND contype IN ('p', 'u', 'f', 'c', 'x') ORDER BY contype <> 'p', conname"_s,
                 T);
        // The query sorts by contype <> 'p', which is false for the key, and false comes before
        // true. Its list of letters leaves out other entries of pg_constraint, such as constraint
        // triggers.
        ASSERT_EQ(D.Constraints.size(), qsizetype(Constraints.size()));
        for (qsizetype I = 0; I < D.Constraints.size(); ++I) {
            const TTableTreeNode& N = D.Constraints[I];
            const QStringList& R = Constraints[size_t(I)];
            EXPECT_EQ(N.Name, R[0]);
            EXPECT_EQ(Text(N.ConType), R[1]);
            EXPECT_EQ(N.FullDefinition, R[2]);
            // pg_get_expr gives the expression without the word CHECK, and this is the form that
            // Definition has to hold. For the other kinds just the full text is compared here.
            if (N.ConType == u'c') {
                EXPECT_EQ(N.KindText, u"CHECK");
                EXPECT_EQ(N.Definition, R[3]);
            }
            EXPECT_EQ(N.Image, 66);
        }

        // Indexes: all but those behind the table's own key, unique and exclusion constraints.
        const auto Indexes =
            Rows(C,
                 u"SELECT CL.relname, pg_get_indexdef(I.indexrelid), I.indisunique, "
                 u"(SELECT string_agg(pg_get_indexdef(I.indexrelid, K, false), ', ' ORDER BY K) "
                 u"FROM generate_series(1, I.indnatts) K) "
                 u"FROM pg_index I JOIN pg_class CL ON CL.oid = I.indexrelid "
                 u"WHERE I.indrelid = "_s +
                     Rel +
                     u" AND I.indexrelid NOT IN (SELECT conindid FROM pg_constraint "
                     u"WHERE conrelid = I.indrelid AND contype IN ('p', 'u', 'x')) "
                     u"ORDER BY CL.relname"_s,
                 T);
        // The filter in the query looks at constraints of this table alone. An index that another
        // table's foreign key relies on is still expected in the list.
        ASSERT_EQ(D.Indexes.size(), qsizetype(Indexes.size()));
        for (qsizetype I = 0; I < D.Indexes.size(); ++I) {
            const TTableTreeNode& N = D.Indexes[I];
            const QStringList& R = Indexes[size_t(I)];
            EXPECT_EQ(N.Name, R[0]);
            EXPECT_EQ(N.FullDefinition, R[1]);
            // The expected text joins the index columns one by one, so an expression column
            // appears in full, as in "a, lower(h)".
            EXPECT_EQ(N.Definition, R[3]);
            EXPECT_EQ(N.KindText, R[2] == u"True" ? u"UNIQUE INDEX"_s : u"NONUNIQUE INDEX"_s);
            // PostgreSQL puts an index into the schema of its table, so the table's schema is the
            // expected value.
            EXPECT_EQ(N.Schema, T.Schema);
        }

        const auto Triggers =
            Rows(C,
                 u"SELECT tgname, pg_get_triggerdef(oid) FROM pg_trigger WHERE tgrelid = "_s + Rel +
                     u" AND NOT tgisinternal ORDER BY tgname"_s,
                 T);
        // Internal triggers are left out by the query. PostgreSQL makes such triggers for foreign
        // keys, and they must not appear in the tree.
        ASSERT_EQ(D.Triggers.size(), qsizetype(Triggers.size()));
        for (qsizetype I = 0; I < D.Triggers.size(); ++I) {
            EXPECT_EQ(D.Triggers[I].Name, Triggers[size_t(I)][0]);
            EXPECT_EQ(D.Triggers[I].FullDefinition, Triggers[size_t(I)][1]);
            EXPECT_EQ(D.Triggers[I].KindText, u"TRIGGER");
            EXPECT_EQ(D.Triggers[I].Schema, T.Schema);
        }

        // Storage parameters as stored, the table's and its TOAST table's.
        ASSERT_TRUE(D.Storage);
        EXPECT_TRUE(D.Storage->Found);
        const QString Toast = u"(SELECT reltoastrelid FROM pg_class WHERE oid = "_s + Rel + u')';
        // The same check runs twice, once with the table and its values and once with the TOAST
        // table and its own. For a table without TOAST the second query returns no rows, so all of
        // its parameters are expected to be empty.
        for (const auto& [Relation, Values, Enabled] :
             {std::tuple{Rel, &D.Storage->Vacuum, D.Storage->Enabled},
              std::tuple{Toast, &D.Storage->ToastVacuum, D.Storage->ToastEnabled}}) {
            std::map<QString, QString> Stored;
            for (const auto& R :
                 Rows(C,
                      u"SELECT O.option_name, O.option_value, "
                      u"O.option_name = 'autovacuum_enabled' AND O.option_value::boolean "
                      u"FROM pg_class CL, pg_options_to_table(CL.reloptions) O WHERE CL.oid = "_s +
                          Relation,
                      T)) {
                Stored[R[0]] = R[1];
                // The flag is compared only where the option is stored. The value is cast to
                // boolean by the server first, so on and true count as the same.
                if (R[0] == u"autovacuum_enabled") {
                    EXPECT_EQ(Enabled, R[2] == u"True");
                }
            }
            // Goes through the parameter names and not through the stored options, so a value in
            // the record that the catalog does not have is noticed too. An option that has no such
            // name is not looked at.
            for (int I = 0; I < StorageParamCount; ++I) {
                const auto Found = Stored.find(StorageParamNames()[I]);
                EXPECT_EQ((*Values)[size_t(I)], Found == Stored.end() ? QString() : Found->second)
                    << StorageParamNames()[I].toStdString();
            }
        }

        // Policies against pg_policies.
        EXPECT_TRUE(D.PoliciesRead);
        const auto Policies =
            Rows(C,
                 u"SELECT policyname, permissive, roles::text, cmd, qual, with_check "
                 u"FROM pg_policies WHERE schemaname = :S AND tablename = :T ORDER BY policyname"_s,
                 T);
        ASSERT_EQ(D.Policies.size(), qsizetype(Policies.size()));
        // pg_policies spells the command out, while the record keeps the letter. A word outside
        // this list gives a null character and fails the comparison.
        const QMap<QString, QChar> Commands{{u"ALL"_s, u'*'},
                                            {u"SELECT"_s, u'r'},
                                            {u"INSERT"_s, u'a'},
                                            {u"UPDATE"_s, u'w'},
                                            {u"DELETE"_s, u'd'}};
        for (qsizetype I = 0; I < D.Policies.size(); ++I) {
            const TTablePolicyDefine& P = D.Policies[I];
            const QStringList& R = Policies[size_t(I)];
            EXPECT_EQ(P.Name, R[0]);
            EXPECT_EQ(P.Permissive, R[1] == u"PERMISSIVE");
            QStringList Roles = ArrayItems(R[2]);
            // A policy for everyone is listed by the view as {public}, while the record shows no
            // role at all. Sorting is needed because the roles are shown by name and the array
            // need not be in that order.
            Roles.removeAll(u"public"_s);
            std::sort(Roles.begin(), Roles.end());
            EXPECT_EQ(P.RoleText, Roles.join(u", "_s));
            EXPECT_EQ(P.Command, Commands.value(R[3]));
            EXPECT_EQ(P.Using, R[4]);
            EXPECT_EQ(P.WithCheck, R[5]);
        }
    }

    std::unique_ptr<kxtest::TTablesFixture> Fixture;
    // Not owned here: TearDown closes the window but does not delete it.
    TfrmObject* Window = nullptr;
};

// Every table of the fixture, the TOAST table of one, the temporary table on the window's own
// session: the record equals the catalogs.
TEST_F(TableDefine, EveryFixtureTableEqualsTheCatalog) {
    ASSERT_NO_FATAL_FAILURE(Load(true));
    TFDConnection& C = Window->dbsMain();
    std::vector<TTableCase> Tables;
    for (const QString& Name : {u"t_types"_s, u"t_plain"_s, u"t_code"_s, u"t_unlogged"_s, u"t_ts"_s,
                                u"t_av"_s, u"parent1"_s, u"parent2"_s, u"child"_s, u"pt"_s, u"pt_2024"_s,
                                u"pt_default"_s, u"ft"_s, u"t_rls"_s, u"t_del"_s, u"big"_s})
        Tables.push_back({u"s1"_s, Name});
    Tables.push_back({u"s.x"_s, u"t.y"_s});
    const auto Temp = Rows(C, u"SELECT nspname FROM pg_namespace WHERE oid = pg_my_temp_schema()"_s, {});
    // The name of the temporary schema depends on the session, so it is asked for on the window's
    // connection. Without a temporary table in that session there is no row, and the test stops
    // here.
    ASSERT_EQ(Temp.size(), 1u);
    Tables.push_back({Temp[0][0], u"t_temp"_s});
    const auto Toast =
        Rows(C,
             u"SELECT N.nspname, T.relname FROM pg_class T JOIN pg_namespace N ON N.oid = T.relnamespace "
             u"WHERE T.oid = (SELECT reltoastrelid FROM pg_class WHERE oid = 's1.t_av'::regclass)"_s,
             {});
    ASSERT_EQ(Toast.size(), 1u);
    Tables.push_back({Toast[0][0], Toast[0][1]});

    // One reader serves all the tables in turn, so something it kept from the table before would
    // show up as a difference.
    TTableDefineReader Reader(*Window);
    for (const TTableCase& T : Tables) {
        TTableDefine D;
        EXPECT_TRUE(Reader.Read(T.Schema, T.Name, D));
        EXPECT_EQ(D.Schema, T.Schema);
        EXPECT_EQ(D.Name, T.Name);
        CheckAgainstCatalog(C, T, D);
        // Each accepted base type and its array, and the named ones.
        if (T.Name == u"t_types") {
            // Guards the check itself: if the fixture made few type columns, the comparisons above
            // would still succeed but cover little.
            EXPECT_GT(D.Columns.size(), 150);
        }
    }
}

// The texts the window shows: the key past the dropped column, the interval's fields and
// precision, the tree's nodes, the policy marks and roles.
TEST_F(TableDefine, DisplayTexts) {
    ASSERT_NO_FATAL_FAILURE(Load(false));
    TTableDefineReader Reader(*Window);

    TTableDefine Plain;
    ASSERT_TRUE(Reader.Read(u"s1"_s, u"t_plain"_s, Plain));
    EXPECT_EQ(Plain.Comment, u"plain table");
    ASSERT_GE(Plain.Columns.size(), 2);
    EXPECT_EQ(Plain.Columns[0].Name, u"id");
    // Attribute number 1 belongs to a dropped column. The key's index refers to columns by
    // attribute number, so matching it by position would mark the wrong column.
    EXPECT_EQ(Plain.Columns[0].AttNum, 2);
    EXPECT_TRUE(Plain.Columns[0].Key);
    EXPECT_EQ(Plain.Columns[0].Default, u"nextval('s1.t_plain_id_seq'::regclass)");
    for (const TTableColumnDefine& C : Plain.Columns)
        EXPECT_EQ(C.Key, C.Name == u"id") << C.Name.toStdString();
    // Points into Plain.Columns, so the record must not change while it is in use. It stays null
    // if no column has that name.
    const TTableColumnDefine* Note = nullptr;
    for (const TTableColumnDefine& C : Plain.Columns)
        if (C.Name == u"Note \"q\" .x") Note = &C;
    ASSERT_NE(Note, nullptr);
    EXPECT_EQ(Note->TypeText, u"character varying");
    EXPECT_EQ(Note->SizeText, u"30");
    // The doubled quote and the $$ must come through as the server prints them, together with the
    // cast.
    EXPECT_EQ(Note->Default, u"'it''s $$ here'::character varying");

    using TNode = std::vector<QString>;
    // Reduces a node to its four shown texts so that whole nodes compare at once. As the expected
    // ones show, Schema is set for a foreign key, an exclusion, an index and a trigger, and empty
    // for a primary key, a CHECK and a unique constraint.
    auto Texts = [](const TTableTreeNode& N) { return TNode{N.Name, N.KindText, N.Definition, N.Schema}; };
    ASSERT_FALSE(Plain.Constraints.isEmpty());
    EXPECT_EQ(Texts(Plain.Constraints[0]),
              (TNode{u"t_plain_pkey"_s, u"PRIMARY KEY"_s, u"(id)"_s, QString()}));
    // Starts at 1 because the primary key, always first, was checked above; the rest are in order
    // of name.
    std::vector<TNode> Rest;
    for (qsizetype I = 1; I < Plain.Constraints.size(); ++I) Rest.push_back(Texts(Plain.Constraints[I]));
    const std::vector<TNode> Expected{
        {u"t_plain a or b"_s, u"CHECK"_s, u"((a IS NOT NULL) OR (b IS NOT NULL))"_s, QString()},
        {u"t_plain_a_b_key"_s, u"UNIQUE"_s, u"(a, b)"_s, QString()},
        {u"t_plain_code_fkey"_s, u"FOREIGN KEY"_s, u"(code) REFERENCES s1.t_code(code)"_s, u"s1"_s},
        {u"t_plain_during_excl"_s, u"EXCLUDE"_s, u"gist (during WITH &&)"_s, u"s1"_s},
        {u"t_plain_qty_check"_s, u"CHECK"_s, u"(qty > 0)"_s, QString()},
    };
    EXPECT_EQ(Rest, Expected);
    // Just one index is left, since those behind the key, the unique and the exclusion constraint
    // are shown as constraints.
    ASSERT_EQ(Plain.Indexes.size(), 1);
    EXPECT_EQ(Texts(Plain.Indexes[0]),
              (TNode{u"t_plain_a_lower"_s, u"NONUNIQUE INDEX"_s, u"a, lower(h)"_s, u"s1"_s}));
    EXPECT_EQ(Plain.Indexes[0].Image, 46);
    ASSERT_EQ(Plain.Triggers.size(), 2);
    EXPECT_EQ(Texts(Plain.Triggers[0]), (TNode{u"Audit \"T\""_s, u"TRIGGER"_s, QString(), u"s1"_s}));
    EXPECT_EQ(Texts(Plain.Triggers[1]), (TNode{u"t_plain_touch"_s, u"TRIGGER"_s, QString(), u"s1"_s}));
    EXPECT_EQ(Plain.Triggers[0].Image, 57);

    TTableDefine Dotted;
    // Schema and name go in as they are, dots included. Quotes appear only in the texts that the
    // server prints.
    ASSERT_TRUE(Reader.Read(u"s.x"_s, u"t.y"_s, Dotted));
    ASSERT_EQ(Dotted.Indexes.size(), 1);
    EXPECT_EQ(Texts(Dotted.Indexes[0]),
              (TNode{u"t.y \"C d\""_s, u"UNIQUE INDEX"_s, u"\"C d\", lower(\"C d\"), \"a.b\""_s, u"s.x"_s}));

    TTableDefine Code;
    ASSERT_TRUE(Reader.Read(u"s1"_s, u"t_code"_s, Code));
    ASSERT_EQ(Code.Indexes.size(), 1);  // only another table's foreign key uses it
    EXPECT_EQ(Texts(Code.Indexes[0]), (TNode{u"t_code_code_key"_s, u"UNIQUE INDEX"_s, u"code"_s, u"s1"_s}));
    ASSERT_EQ(Code.References.size(), 1);
    // References lists the foreign keys of other tables that point to this one, here that of
    // t_plain.
    EXPECT_EQ(Code.References[0].Name, u"t_plain_code_fkey");

    TTableDefine Pt;
    ASSERT_TRUE(Reader.Read(u"s1"_s, u"pt"_s, Pt));
    EXPECT_EQ(Pt.RelKind, u'p');
    ASSERT_EQ(Pt.Indexes.size(), 1);
    EXPECT_EQ(Texts(Pt.Indexes[0]), (TNode{u"pt_at_idx"_s, u"NONUNIQUE INDEX"_s, u"at"_s, u"s1"_s}));

    TTableDefine Types;
    ASSERT_TRUE(Reader.Read(u"s1"_s, u"t_types"_s, Types));
    std::map<QString, std::pair<QString, QString>> Shown;
    for (const TTableColumnDefine& C : Types.Columns) Shown[C.Name] = {C.TypeText, C.SizeText};
    // The precision of a timestamp stands in the middle of the type's name, so it stays in the
    // type text and the size is empty. That of an interval stands at the end and becomes the size.
    // A bpchar without a length shows as character with no size, unlike m_char, which has 1.
    const std::map<QString, std::pair<QString, QString>> Named{
        {u"m_varchar"_s, {u"character varying"_s, u"20"_s}},
        {u"m_char"_s, {u"character"_s, u"1"_s}},
        {u"m_bpchar"_s, {u"character"_s, QString()}},
        {u"m_numeric"_s, {u"numeric"_s, u"10,2"_s}},
        {u"m_bit"_s, {u"bit"_s, u"5"_s}},
        {u"m_tstz"_s, {u"timestamp(3) with time zone"_s, QString()}},
        {u"m_interval"_s, {u"interval DAY TO SECOND"_s, u"3"_s}},
        {u"m_varchar_arr"_s, {u"character varying[]"_s, u"20"_s}},
        {u"Mood"_s, {u"s1.mood"_s, QString()}},
    };
    // A name that is missing from Shown gives two empty texts here and fails, because each
    // expected type has some text.
    for (const auto& [Name, Text] : Named) EXPECT_EQ(Shown[Name], Text) << Name.toStdString();

    TTableDefine Rls;
    ASSERT_TRUE(Reader.Read(u"s1"_s, u"t_rls"_s, Rls));
    EXPECT_TRUE(Rls.RowSecurity);
    ASSERT_EQ(Rls.Policies.size(), 2);
    const TTablePolicyDefine& Sel = Rls.Policies[0];
    const TTablePolicyDefine& All = Rls.Policies[1];
    EXPECT_EQ(All.Name, u"p_all");
    // A policy for all commands marks all four places. The one for SELECT, below, marks just the
    // first.
    for (int I = 0; I < 4; ++I) EXPECT_EQ(All.CommandMark(I), u"*");
    EXPECT_EQ(All.RoleText, QString());
    EXPECT_EQ(All.Using, u"true");
    EXPECT_EQ(All.WithCheck, u"(id > 0)");
    EXPECT_EQ(Sel.Name, u"p sel");
    EXPECT_EQ((QStringList{Sel.CommandMark(0), Sel.CommandMark(1), Sel.CommandMark(2), Sel.CommandMark(3)}),
              (QStringList{u"*"_s, QString(), QString(), QString()}));
    ASSERT_EQ(Sel.Roles.size(), 2);
    EXPECT_EQ(Sel.Roles[0].Name, Fixture->LoginRole());  // "kx r,2 ..." sorts before "kx_r1_..."
    EXPECT_TRUE(Sel.Roles[0].CanLogin);
    EXPECT_EQ(Sel.Roles[1].Name, Fixture->GroupRole());
    EXPECT_FALSE(Sel.Roles[1].CanLogin);
    // A role name may hold a comma itself, as the first one does, so RoleText is for display and
    // cannot be split back into names. Code that needs the roles has to use Roles.
    EXPECT_EQ(Sel.RoleText, Fixture->LoginRole() + u", "_s + Fixture->GroupRole());

    TTableDefine Av;
    ASSERT_TRUE(Reader.Read(u"s1"_s, u"t_av"_s, Av));
    ASSERT_TRUE(Av.Storage);
    EXPECT_TRUE(Av.Storage->Enabled);
    EXPECT_EQ(Av.Storage->Vacuum[5], u"2.5");  // autovacuum_vacuum_cost_delay
    EXPECT_EQ(Av.Storage->ToastVacuum[1], u"100");

    TTableDefine Unlogged;
    ASSERT_TRUE(Reader.Read(u"s1"_s, u"t_unlogged"_s, Unlogged));
    EXPECT_EQ(Unlogged.Persistence, u'u');
    EXPECT_EQ(Unlogged.Comment, QString());  // its only comment is a column's

    // A missing table and a view are no table: nothing read past the table row.
    for (const QString& Name : {u"kx_missing"_s, u"v_del"_s}) {
        TTableDefine D;
        // A column left in the record beforehand shows that Read empties it even when it finds no
        // table.
        D.Columns.append(TTableColumnDefine());
        EXPECT_FALSE(Reader.Read(u"s1"_s, Name, D));
        EXPECT_FALSE(D.Found);
        EXPECT_TRUE(D.Columns.isEmpty());
    }
}

// Logged on with schema s1 (the search path the connection window sets), the server-printed
// texts still name s1, and the session's search path is left as it was.
TEST_F(TableDefine, TextsQualifiedUnderTheLogonSchema) {
    Fixture = std::make_unique<kxtest::TTablesFixture>(Database(), false);
    Window = Logon(u"s1"_s);
    ASSERT_NE(Window, nullptr);
    // Asks on the window's own connection, the session whose setting the reader could have
    // changed.
    auto Path = [this] {
        TFDQuery Q(&Window->dbsMain());
        Q.Open(u"SELECT current_setting('search_path')"_s);
        return Q.Fields(0).AsString();
    };
    const QString Before = Path();
    // Without s1 on the path the server would name the schema in any case, and the checks below
    // would prove nothing.
    ASSERT_TRUE(Before.contains(u"s1"));
    TTableDefineReader Reader(*Window);
    TTableDefine Plain;
    ASSERT_TRUE(Reader.Read(u"s1"_s, u"t_plain"_s, Plain));
    EXPECT_EQ(Path(), Before);
    // The server leaves the schema out of a regclass constant when that schema is on the search
    // path. The full name here, with the path unchanged on the line above, means that the reader
    // does not depend on the session's setting.
    EXPECT_EQ(Plain.Columns[0].Default, u"nextval('s1.t_plain_id_seq'::regclass)");
    // Set once the foreign key is found. Without it the test would succeed on a list that has
    // none.
    bool Fk = false;
    for (const TTableTreeNode& N : Plain.Constraints)
        if (N.ConType == u'f') {
            Fk = true;
            EXPECT_EQ(N.Definition, u"(code) REFERENCES s1.t_code(code)");
        }
    EXPECT_TRUE(Fk);
    ASSERT_EQ(Plain.Indexes.size(), 1);
    EXPECT_TRUE(Plain.Indexes[0].FullDefinition.contains(u" ON s1.t_plain "))
        << Plain.Indexes[0].FullDefinition.toStdString();
    ASSERT_FALSE(Plain.Triggers.isEmpty());
    EXPECT_TRUE(Plain.Triggers[0].FullDefinition.contains(u"s1.touch()"))
        << Plain.Triggers[0].FullDefinition.toStdString();
    TTableDefine Types;
    // The single steps are called directly, so qualified texts and an untouched path are required
    // of them too, not just of a full Read. ReadTable comes first, as ReadColumns works on the
    // record that it has filled.
    Reader.ReadTable(u"s1"_s, u"t_types"_s, Types);
    Reader.ReadColumns(Types);
    EXPECT_EQ(Path(), Before);
    bool Mood = false;
    for (const TTableColumnDefine& C : Types.Columns)
        if (C.Name == u"Mood") {
            Mood = true;
            EXPECT_EQ(C.TypeText, u"s1.mood");
        }
    EXPECT_TRUE(Mood);
}

// Before 9.5 there are no policies: the reader sends no policy query and reads the rest.
TEST_F(TableDefine, NoPolicyQueryBefore95) {
    kxtest::TForcedServer Forced("PostgreSQL 9.4.26 on x86_64-pc-linux-gnu, compiled by gcc, 64-bit");
    ASSERT_NO_FATAL_FAILURE(Load(false));
    // The version as one number: 9 * 10000 + 4 * 100 + 26. It proves that the forced text was in
    // place in time, which is why Forced is made before Load opens the window.
    ASSERT_EQ(Window->DBVer(), 90426);
    TTableDefineReader Reader(*Window);
    // Made after the logon, so that it holds the statements of the read and not those of the
    // window.
    kxtest::TStatementCapture Capture;
    TTableDefine D;
    ASSERT_TRUE(Reader.Read(u"s1"_s, u"t_rls"_s, D));
    for (const QString& Text : Capture.Texts())
        EXPECT_FALSE(Text.contains(u"pg_policy")) << Text.toStdString();
    EXPECT_FALSE(D.PoliciesRead);
    EXPECT_TRUE(D.Policies.isEmpty());
    // The same table reports row security on a newer server. Before 9.5 pg_class has no such
    // column, so the record keeps its default.
    EXPECT_FALSE(D.RowSecurity);
    EXPECT_EQ(D.Columns.size(), 2);

    TTableDefine Plain;
    ASSERT_TRUE(Reader.Read(u"s1"_s, u"t_plain"_s, Plain));
    // The key and the five other constraints that DisplayTexts lists, so the rest of the record is
    // read in full on the older version as well.
    EXPECT_EQ(Plain.Constraints.size(), 6);
    EXPECT_EQ(Plain.Columns[0].Name, u"id");
    EXPECT_TRUE(Plain.Columns[0].Key);
}

}  // namespace
