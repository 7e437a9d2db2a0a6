// Code assist against the sandbox server: the lookup chain and the rows it gives, on
// tests/fixtures/codeassist.sql in a schema of its own, and the EDB paths on the imitation.

#include <gtest/gtest.h>

#include <QSet>

#include "core/kxsub_codeassist.h"
#include "core/kxsub_quote.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "sqlfixture.h"
#include "testenv.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The version as the connection window holds it: 15.20 is 152000.
int DBVerOf(TFDConnection& conn) {
    // Asks the server itself, so a version text forced on the connection does not change the
    // result.
    TFDQuery q(&conn);
    q.Open(QStringLiteral("SELECT current_setting('server_version_num')::int"));
    const int num = q.Fields(0).AsInteger();
    // For 150020 the first part gives 150000 and the rest, 20, times 100 gives 2000, together
    // 152000. This fits server numbers made of a major version and a minor one below 100.
    return num / 10000 * 10000 + num % 10000 * 100;
}

using TRows = std::vector<std::tuple<QString, QString, int>>;

// Cuts each entry down to caption, second column and image, in list order, so that whole lists can
// be compared in one step.
TRows RowsOf(const TCodeAssistResult& r) {
    TRows rows;
    for (const TCodeAssistEntry& e : r.Entries) rows.emplace_back(e.Caption, e.SubItem, e.ImageIndex);
    return rows;
}

// Holds what one popup call needs: a schema filled from the fixture file, the version and two
// queries on the same connection. Tests go through Assist unless they need a request field that it
// does not set.
class CodeAssistServerTest : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        PgDatabaseTest::SetUp();
        Conn().ExecSQL(QStringLiteral("CREATE SCHEMA ca_s"));
        // The names in the SQL file carry no schema, so the path has to be set before the file
        // runs; the path also decides where tables created later by the tests go.
        Conn().ExecSQL(QStringLiteral("SET search_path = ca_s"));
        kxtest::RunSqlFile(Conn(), KX_FIXTURE("codeassist.sql"));
        m_version = DBVerOf(Conn());
        // Two query objects, because the lookup takes a second one for the keys. They live as long
        // as the test, so repeated calls reuse them and whatever they keep between lookups.
        m_query = std::make_unique<TFDQuery>(&Conn());
        m_keyQuery = std::make_unique<TFDQuery>(&Conn());
    }
    void TearDown() override {
        // The queries point at the connection that the base class owns, so they must go before its
        // TearDown.
        m_query.reset();
        m_keyQuery.reset();
        PgDatabaseTest::TearDown();
    }

    // One lookup as the editor would ask for it: word is the text before the cursor, and text is
    // the whole editor content, needed only to resolve aliases.
    TCodeAssistResult Assist(const QString& word, const QString& text = QString()) {
        TCodeAssistRequest req;
        req.Word = word;
        req.Schema = QStringLiteral("ca_s");
        req.ServerVersion = m_version;
        req.IsEDB = false;
        req.EditorText = text;
        // Deliberately not in alphabetical order, which lets a test see that key words keep the
        // order given.
        req.KeyWords = {QStringLiteral("SELECT"), QStringLiteral("FROM")};
        return RunCodeAssist(req, *m_query, *m_keyQuery);
    }

    // The full column list of emp, shared by the tests that reach the table by different words.
    // The star leads the list without a type, and the key column empno is the one with an image.
    const TRows EmpColumns = {
        {QStringLiteral("*"), QString(), -1},
        {QStringLiteral("empno"), QStringLiteral("int4"), 46},
        {QStringLiteral("name"), QStringLiteral("varchar(20)"), -1},
        {QStringLiteral("nation"), QStringLiteral("text"), -1},
        {QStringLiteral("sal"), QStringLiteral("numeric(7,2)"), -1},
        {QStringLiteral("code"), QStringLiteral("bpchar(4)"), -1},
    };

    int m_version = 0;
    std::unique_ptr<TFDQuery> m_query, m_keyQuery;
};

// With no word at all the popup offers the whole schema and then the key words. Typing is true
// here and the filter empty, so every entry stays visible.
TEST_F(CodeAssistServerTest, EmptyWordListsTheSchemaInObjNoOrderThenKeyWords) {
    const TCodeAssistResult r = Assist(QString());
    ASSERT_TRUE(r.Show);
    EXPECT_EQ(r.List, TCodeAssistList::Objects);
    EXPECT_EQ(r.Header0, u"オブジェクト名");
    EXPECT_EQ(r.Header1, u"タイプ");
    EXPECT_TRUE(r.Typing);
    EXPECT_EQ(r.Filter, QString());
    // Types in ObjNo order, each with its image; names grouped under their type.
    QStringList types;
    QHash<QString, QSet<QString>> names;
    for (const TCodeAssistEntry& e : r.Entries) {
        // A type is added whenever it differs from the one before. If rows of one type were
        // scattered, the type would appear twice and the comparison below would fail, so this
        // checks the grouping too.
        if (types.isEmpty() || types.last() != e.SubItem) types.append(e.SubItem);
        names[e.SubItem].insert(e.Caption);
        EXPECT_EQ(e.ImageIndex, e.SubItem == u"KEYWORD" ? 10 : CodeAssistObjectImage(e.SubItem))
            << e.Caption.toStdString();
    }
    // The order is that of the object numbers, not of the alphabet, with the key words last.
    EXPECT_EQ(types, (QStringList{u"TABLE"_s, u"VIEW"_s, u"INDEX"_s, u"FUNCTION"_s, u"CONSTRAINT"_s,
                                  u"RULE"_s, u"MATERIALIZED VIEW"_s, u"KEYWORD"_s}));
    // Compared as a set, since the order within a type is checked separately. It holds names that
    // need quoting, given without their quotes.
    EXPECT_EQ(names[u"TABLE"_s],
              (QSet<QString>{u"emp"_s, u"dept"_s, u"pt"_s, u"pt_1"_s, u"MyTable"_s, u"user"_s, u"a;b"_s}));
    EXPECT_EQ(names[u"INDEX"_s], (QSet<QString>{u"emp_pkey"_s, u"dept_pkey"_s}));
    EXPECT_EQ(names[u"FUNCTION"_s], QSet<QString>{u"myfunc"_s});
    EXPECT_EQ(names[u"RULE"_s], QSet<QString>{u"_RETURN"_s});
    EXPECT_EQ(names[u"MATERIALIZED VIEW"_s], QSet<QString>{u"mv_emp"_s});
    EXPECT_EQ(r.Entries.back().Caption, u"FROM");
    EXPECT_EQ(r.Entries[r.Entries.size() - 2].Caption, u"SELECT");
    // Sorted by name within a type, as the server orders them.
    for (size_t i = 1; i + 2 < r.Entries.size(); ++i)
        if (r.Entries[i].SubItem == r.Entries[i - 1].SubItem && r.Entries[i].SubItem == u"TABLE") {
            // The server is asked to compare each neighbouring pair as type name, so the test does
            // not rely on Qt sorting the same way. The strict comparison also rules out a table
            // listed twice. The loop stops two short of the end because of the key words.
            TFDQuery q(&Conn());
            q.SetSQL(QStringLiteral("SELECT :A::name < :B::name"));
            q.ParamByName(QStringLiteral("A")).SetAsString(r.Entries[i - 1].Caption);
            q.ParamByName(QStringLiteral("B")).SetAsString(r.Entries[i].Caption);
            q.Open();
            EXPECT_TRUE(q.Fields(0).AsBoolean()) << r.Entries[i].Caption.toStdString();
        }
}

// Three spellings reach the same table: as stored, in upper case, and with the schema in front.
// The word ends in a dot, so nothing has been typed of the column yet and Typing is false.
TEST_F(CodeAssistServerTest, TableColumnsWithTypesSizesAndKey) {
    for (const QString& word : {u"emp."_s, u"EMP."_s, u"ca_s.emp."_s}) {
        SCOPED_TRACE(word.toStdString());
        const TCodeAssistResult r = Assist(word);
        ASSERT_TRUE(r.Show);
        EXPECT_EQ(r.List, TCodeAssistList::Columns);
        EXPECT_EQ(r.Header0, u"列名");
        EXPECT_EQ(r.Header1, u"データ型");
        EXPECT_EQ(RowsOf(r), EmpColumns);
        EXPECT_EQ(r.PrimaryKeys, QStringList{u"empno"_s});
        EXPECT_FALSE(r.Typing);
    }
}

TEST_F(CodeAssistServerTest, ColumnsOfPartitionedTableViewAndMatView) {
    // No column here carries the key image, in contrast to empno of the table emp.
    const TRows pt = {{u"*"_s, QString(), -1}, {u"id"_s, u"int4"_s, -1}, {u"part_key"_s, u"int4"_s, -1}};
    EXPECT_EQ(RowsOf(Assist(u"pt."_s)), pt);
    const TRows view = {
        {u"*"_s, QString(), -1}, {u"empno"_s, u"int4"_s, -1}, {u"name"_s, u"varchar(20)"_s, -1}};
    EXPECT_EQ(RowsOf(Assist(u"v_emp."_s)), view);
    // The type names differ from those of a table: integer rather than int4, and numeric without
    // its size.
    const TRows mv = {{u"*"_s, QString(), -1}, {u"empno"_s, u"integer"_s, -1}, {u"sal"_s, u"numeric"_s, -1}};
    EXPECT_EQ(RowsOf(Assist(u"mv_emp."_s)), mv);  // the catalog gives no sizes for them
    // The word gives MyTable and user without quotes, though SQL would need them for both: one has
    // capitals and the other is a reserved word.
    const TRows quoted = {{u"*"_s, QString(), -1}, {u"id"_s, u"int4"_s, -1}};
    EXPECT_EQ(RowsOf(Assist(u"MyTable."_s)), quoted);
    EXPECT_EQ(RowsOf(Assist(u"user."_s)), quoted);
}

// The scale as the server writes the type: negative scales exist from PostgreSQL 15.
TEST_F(CodeAssistServerTest, NumericScalesAsTheTypeModifierGivesThem) {
    // The server keeps the scale in 11 bits of the type modifier, so -2 is held as 2046 and has to
    // be turned back into a signed number. The statement itself fails on servers before 15, which
    // refuse a negative scale.
    Conn().ExecSQL(QStringLiteral(
        "CREATE TABLE nums (neg numeric(5,-2), pos numeric(5,2), zero numeric(5,0), plain numeric, "
        "arr numeric(10,2)[], n int)"));
    // A scale of zero is still written out, while a column without a modifier shows the bare type.
    // The array shows its catalog name without the size.
    const TRows want = {{u"*"_s, QString(), -1},
                        {u"neg"_s, u"numeric(5,-2)"_s, -1},
                        {u"pos"_s, u"numeric(5,2)"_s, -1},
                        {u"zero"_s, u"numeric(5,0)"_s, -1},
                        {u"plain"_s, u"numeric"_s, -1},
                        {u"arr"_s, u"_numeric"_s, -1},
                        {u"n"_s, u"int4"_s, -1}};
    EXPECT_EQ(RowsOf(Assist(u"nums."_s)), want);
}

// The part after the last dot becomes the filter, in upper case, while the entries themselves stay
// complete: "emp.na" still lists all columns of emp and gives NA.
TEST_F(CodeAssistServerTest, TypedWordGivesTheFilter) {
    TCodeAssistResult r = Assist(u"emp.na"_s);
    EXPECT_EQ(RowsOf(r), EmpColumns);
    EXPECT_TRUE(r.Typing);
    EXPECT_EQ(r.Filter, u"NA");
    r = Assist(u"ca_s.em"_s);
    EXPECT_EQ(r.List, TCodeAssistList::Objects);
    EXPECT_EQ(r.Filter, u"EM");
    EXPECT_NE(std::get<1>(RowsOf(r).back()), u"KEYWORD");  // no key words after a schema
    // With three parts the first is the schema, the second the table and the last the filter.
    r = Assist(u"ca_s.emp.co"_s);
    EXPECT_EQ(RowsOf(r), EmpColumns);
    EXPECT_EQ(r.Filter, u"CO");
    r = Assist(u"ca_s."_s);
    EXPECT_EQ(r.List, TCodeAssistList::Objects);
    // A schema followed by a bare dot lists its objects, but as nothing is typed after the dot
    // Typing is false. An empty word, by contrast, gives true.
    EXPECT_FALSE(r.Typing);
}

// When no object bears the name before the dot, the editor text is searched for an alias. The
// calls build on one schema, so their order counts.
TEST_F(CodeAssistServerTest, AliasesOfTheEditorText) {
    const QString text = u"SELECT * FROM emp e WHERE e.na"_s;
    TCodeAssistResult r = Assist(u"e.na"_s, text);
    EXPECT_EQ(RowsOf(r), EmpColumns);
    EXPECT_EQ(r.Filter, u"NA");
    EXPECT_EQ(RowsOf(Assist(u"E."_s, text)), EmpColumns);  // ASCII case ignored
    // The terminator is no part of the alias, and a comma in a condition hides no later statement.
    EXPECT_EQ(RowsOf(Assist(u"e."_s, u"SELECT * FROM emp e;"_s)), EmpColumns);
    // The alias looked for is in the second statement, while the first has its own table, alias
    // and commas. A search that stopped at the first statement would find no e.
    const QString two = u"SELECT * FROM dept d WHERE d.deptno IN (1, 2);\r\nSELECT e. FROM emp e;"_s;
    EXPECT_EQ(RowsOf(Assist(u"e."_s, two)), EmpColumns);
    // A lone dot: the first table without an alias.
    const TRows dept = {{u"*"_s, QString(), -1}, {u"deptno"_s, u"int4"_s, 46}, {u"dname"_s, u"text"_s, -1}};
    EXPECT_EQ(RowsOf(Assist(u"."_s, u"SELECT * FROM dept WHERE "_s)), dept);
    // A quoted, qualified object name behind the alias.
    const TRows quoted = {{u"*"_s, QString(), -1}, {u"id"_s, u"int4"_s, -1}};
    // The text behind the alias has to be taken apart into schema and name and freed of its quotes
    // before the catalog is asked.
    EXPECT_EQ(RowsOf(Assist(u"m."_s, u"SELECT * FROM ca_s.\"MyTable\" m"_s)), quoted);
    // A table named like the alias wins.
    Conn().ExecSQL(QStringLiteral("CREATE TABLE e (x int)"));
    // This step has to stay last: once a table e exists, the earlier lookups of e in this test
    // would give its columns instead of those of emp.
    const TRows tableE = {{u"*"_s, QString(), -1}, {u"x"_s, u"int4"_s, -1}};
    EXPECT_EQ(RowsOf(Assist(u"e."_s, text)), tableE);
}

// Words that must end in a hidden, empty popup rather than an error: a function, an index, a
// missing name, too many parts, dots without names, a column followed by a dot, and an alias that
// the text does not define.
TEST_F(CodeAssistServerTest, NothingToShow) {
    for (const QString& word : {u"myfunc."_s, u"a.b.c.d.e"_s, u".."_s, u"nosuch."_s, u"emp_pkey."_s,
                                u"ca_s.emp.name."_s, u"e.na"_s}) {
        const TCodeAssistResult r = Assist(word, u"SELECT 1"_s);
        EXPECT_FALSE(r.Show) << word.toStdString();
        EXPECT_TRUE(r.Entries.empty()) << word.toStdString();
    }
}

// The callback supplies rows that go in front of the list. It is asked for with "em" and not for
// "emp." or "ca_s.e", where the word already names a table or a schema.
TEST_F(CodeAssistServerTest, LeadingRowsOnlyForASingleTypedWord) {
    int calls = 0;
    TCodeAssistRequest req;
    req.Schema = u"ca_s"_s;
    req.ServerVersion = m_version;
    req.LeadingEntries = [&] {
        ++calls;
        // The callback may run while a lookup is under way, so the query must not be in its cached
        // mode at that moment; otherwise the caller's own use of it would inherit that mode.
        EXPECT_FALSE(m_query->CachedStatement());
        return std::vector<TCodeAssistEntry>{{u"a"_s, u"integer"_s, 80}};
    };
    req.Word = u"em"_s;
    TCodeAssistResult r = RunCodeAssist(req, *m_query, *m_keyQuery);
    ASSERT_FALSE(r.Entries.empty());
    EXPECT_EQ(r.Entries.front().Caption, u"a");
    EXPECT_EQ(r.Entries.front().ImageIndex, 80);
    req.Word = u"emp."_s;
    r = RunCodeAssist(req, *m_query, *m_keyQuery);
    EXPECT_EQ(r.Entries.front().Caption, u"*");
    req.Word = u"ca_s.e"_s;
    RunCodeAssist(req, *m_query, *m_keyQuery);
    // One call in total for the three lookups, the one for "em".
    EXPECT_EQ(calls, 1);
    // The caller's query modes come back as they were.
    EXPECT_FALSE(m_query->CachedStatement());
    EXPECT_FALSE(m_keyQuery->CachedStatement());
    // The request shares the caller's query objects, so a mode left switched would change the
    // meaning of the caller's next statement.
    EXPECT_TRUE(m_query->ParamCreate());
}

// Prepared statements can vanish on the server without the client dropping them. The lookup has to
// notice and go on, but must not swallow an error that has another cause.
TEST_F(CodeAssistServerTest, LookupsSurviveLostStatementsAndReportServerErrors) {
    // The first lookup gives the queries a chance to prepare their statements, so that the next
    // step has something to lose.
    ASSERT_TRUE(Assist(u"emp."_s).Show);
    Conn().ExecSQL(QStringLiteral("DEALLOCATE ALL"));
    EXPECT_EQ(RowsOf(Assist(u"emp."_s)), EmpColumns);
    // Here the command sits inside a DO block, so the server reports only DO and the client gets
    // no hint that its statements are gone.
    Conn().ExecSQL(QStringLiteral("DO $$ BEGIN EXECUTE 'DEALLOCATE ALL'; END $$"));
    EXPECT_EQ(RowsOf(Assist(u"emp."_s)), EmpColumns);

    // In a failed transaction the server's error reaches the caller; after ROLLBACK all is well.
    Conn().StartTransaction();
    kxtest::FailTransaction(Conn());
    try {
        Assist(u"emp."_s);
        // Reached only if the lookup did not throw; an empty list in place of the error would hide
        // the failed transaction from the user.
        ADD_FAILURE() << "no error";
    } catch (const EFDDBEngineException& e) {
        // The state 25P02 says that the transaction has failed and commands are ignored until it
        // ends. Trying again inside it could not help, so the error must come through.
        EXPECT_EQ(e.SQLState(), u"25P02");
    }
    Conn().Rollback();
    // The failed call must not leave the queries unusable: the same objects give the full list
    // once the transaction is over.
    EXPECT_EQ(RowsOf(Assist(u"emp."_s)), EmpColumns);
}

// The object rows of a statement: (ObjNm, ObjTyp, ObjNo) in the order read.
TRows ObjectRows(TFDConnection& conn, const QString& sql, const QString& schema) {
    // Serves both the lookup's statement and the one for the lists, which therefore must share the
    // OWNER parameter and the order of their first three columns.
    TFDQuery q(&conn);
    q.SetSQL(sql);
    q.ParamByName(u"OWNER"_s).SetAsString(schema);
    q.Open();
    TRows rows;
    for (; !q.Eof(); q.Next())
        rows.emplace_back(q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsInteger());
    return rows;
}

// In the server's order: ObjNo, then the name's bytes; rows alike but for the type word (a
// function and a procedure of one name) in any order.
bool InLookupOrder(const TRows& rows) {
    // Checks neighbours only, which is enough for a whole ordered list. An empty list or one with
    // a single row passes.
    for (size_t i = 1; i < rows.size(); ++i) {
        const auto& [a, at, an] = rows[i - 1];
        const auto& [b, bt, bn] = rows[i];
        // The number decides first: ("zz", 45) before ("a", 46) is in order, while ("emp", 45)
        // before ("dept", 45) is not. Names are compared as UTF-8 bytes, as QString's own
        // comparison works on UTF-16 units and can order some characters differently. Equal names
        // pass.
        if (an != bn ? an > bn : a.toUtf8() > b.toUtf8()) return false;
    }
    return true;
}

// Takes a copy, so the caller can still check the order of the original rows. Repeated rows are
// kept, so a row given twice by one statement alone makes the comparison fail.
TRows Sorted(TRows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// One of every kind, and names that repeat across kinds and tables.
void AddEveryKind(TFDConnection& conn) {
    // The repeated names test how rows are merged or kept: f is two functions and a procedure, and
    // "Trg" and ck each stand on two tables. The objects in ca_other share names with those in
    // ca_s and must not show up in its list. The trigger function has to come before the triggers.
    const QString script =
        uR"(
        CREATE TYPE "Mood" AS ENUM ('a', 'b');
        CREATE TYPE comp AS (x int, y text);
        CREATE TYPE fr AS RANGE (subtype = float8);
        CREATE DOMAIN dom AS int;
        CREATE SEQUENCE "s.q";
        CREATE FUNCTION f(int) RETURNS int LANGUAGE sql AS 'SELECT $1';
        CREATE FUNCTION f(text) RETURNS int LANGUAGE sql AS 'SELECT 1';
        CREATE PROCEDURE f(int, int) LANGUAGE sql AS 'SELECT 1';
        CREATE AGGREGATE agg(int) (sfunc = int4pl, stype = int);
        CREATE FUNCTION tf() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END';
        CREATE TRIGGER "Trg" BEFORE INSERT ON emp FOR EACH ROW EXECUTE FUNCTION tf();
        CREATE TRIGGER "Trg" BEFORE INSERT ON dept FOR EACH ROW EXECUTE FUNCTION tf();
        CREATE TRIGGER vt INSTEAD OF INSERT ON v_emp FOR EACH ROW EXECUTE FUNCTION tf();
        CREATE RULE r1 AS ON UPDATE TO v_emp DO INSTEAD NOTHING;
        ALTER TABLE emp ADD CONSTRAINT ck CHECK (empno > 0);
        ALTER TABLE dept ADD CONSTRAINT ck CHECK (deptno > 0);
        ALTER TABLE emp ADD CONSTRAINT fk FOREIGN KEY (empno) REFERENCES dept;
        CREATE TABLE other_schema_twin (id int);
        CREATE SCHEMA ca_other;
        CREATE TABLE ca_other.emp (id int);
        CREATE VIEW ca_other.v AS SELECT 1 AS a;
        CREATE TRIGGER "Trg" BEFORE INSERT ON ca_other.emp FOR EACH ROW EXECUTE FUNCTION tf();
    )"_s;
    // Each statement is sent by itself. The body of tf holds semicolons inside its quotes, so a
    // plain split at semicolons would cut it apart.
    for (const QString& statement : kxtest::SplitSqlScript(script)) conn.ExecSQL(statement);
}

// The statement the lists run gives the rows of the object lookup, for every server version
// the texts tell apart.
TEST_F(CodeAssistServerTest, ObjectStatementGivesTheRowsOfTheObjectLookup) {
    AddEveryKind(Conn());
    // The numbers choose the form of the text, not the server: all of them run on the connected
    // one. The last is the server's own version.
    for (const int version : {90200, 90300, 90400, 100000, 110000, m_version}) {
        SCOPED_TRACE(version);
        const TRows lookup = ObjectRows(Conn(), BuildObjectSQL(caLookupObjects, false, version), u"ca_s"_s);
        const TRows ours = ObjectRows(Conn(), CodeAssistObjectsSQL(false, version), u"ca_s"_s);
        // Content and order are checked apart, because the two statements may differ in the order
        // of rows that the sort leaves open.
        EXPECT_EQ(Sorted(ours), Sorted(lookup));
        EXPECT_TRUE(InLookupOrder(ours));
    }
    // Nothing for a schema that does not exist.
    EXPECT_TRUE(ObjectRows(Conn(), CodeAssistObjectsSQL(false, m_version), u"nosuch"_s).empty());
}

// A list narrowed by the typed prefix holds every candidate the popup's rule (both upper-cased,
// the name begins with the prefix) lets through, in the same order, and fewer rows.
TEST_F(CodeAssistServerTest, NarrowedListsHoldEveryMatch) {
    // Narrowing happens on the server and the final match in the client, and the two may disagree
    // on upper case. The list may therefore hold too many rows but must not lack one.
    AddEveryKind(Conn());
    for (const char16_t* name :
         {u"mytable", u"MYTABLE", u"my table", u"my.dot", u"\"quoted\"", u"Émile", u"émile", u"ſtuff", u"ıd",
          u"ßx", u"50%_off", u"50x_off", u"back\\slash", u"t_1", u"T_1", u"tx1", u"日本"})
        Conn().ExecSQL(u"CREATE TABLE "_s + QuoteRawIdent(QString::fromUtf16(name)) + u" (id int)"_s);
    QString narrowed;
    // The whole list is the yardstick for the prefixes below. An empty prefix leaves narrowed
    // empty, which means that nothing was left out.
    const std::vector<TCodeAssistEntry> all =
        ReadCodeAssistObjects(*m_query, false, m_version, u"ca_s"_s, QString(), narrowed);
    EXPECT_EQ(narrowed, QString());
    // Applies the popup's rule to any list, keeping its order. Filtering the narrowed list too
    // allows surplus rows in it and still shows a missing one.
    auto matches = [](const std::vector<TCodeAssistEntry>& rows, const QString& prefix) {
        TRows m;
        for (const TCodeAssistEntry& e : rows)
            if (e.Caption.toUpper().startsWith(prefix.toUpper()))
                m.emplace_back(e.Caption, e.SubItem, e.ImageIndex);
        return m;
    };
    for (const QString& prefix :
         {u"m"_s,  u"MY"_s,  u"MyT"_s,   u"my "_s,    u"my."_s, u"s"_s,   u"S"_s,  u"st"_s,  u"ss"_s, u"i"_s,
          u"I"_s,  u"50%"_s, u"50%_"_s,  u"back\\"_s, u"t_"_s,  u"T_1"_s, u"\""_s, u"\"q"_s, u"É"_s,  u"日"_s,
          u"em"_s, u"EMP"_s, u"emp_p"_s, u"ck"_s,     u"trg"_s, u"f"_s,   u"_r"_s, u"zz"_s}) {
        SCOPED_TRACE(prefix.toStdString());
        const std::vector<TCodeAssistEntry> got =
            ReadCodeAssistObjects(*m_query, false, m_version, u"ca_s"_s, prefix, narrowed);
        EXPECT_EQ(matches(got, prefix), matches(all, prefix));
        // The text in narrowed tells what the list was cut down to, which may differ from the
        // prefix asked for; it must at least be good enough for that prefix.
        EXPECT_TRUE(CodeAssistCovers(narrowed, prefix));
        // The reader may decline to narrow, and then the list is complete. Only a list said to be
        // narrowed has to be shorter.
        if (!narrowed.isEmpty()) {
            EXPECT_LT(got.size(), all.size());
        }
    }
    // Guards the yardstick itself: if the special names were not matched in the whole list, the
    // comparisons above would agree without testing them.
    EXPECT_EQ(matches(all, u"S"_s).size(), 3u);  // s.q, ſtuff, ßx
    EXPECT_EQ(matches(all, u"I"_s).size(), 1u);  // ıd
}

// The EDB paths on the catalog imitation, with the server identity forced.
class CodeAssistEdbTest : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        m_db = std::make_unique<kxtest::TPgTempDatabase>(u"kxt_caedb"_s);
        m_conn = m_db->ConnectSuperuser();
        kxtest::RunSqlFile(*m_conn, KX_FIXTURE("edb_imitation.sql"));
        // Created before the path changes and with its schema written out, so it is an ordinary
        // table of the demo schema, with a key for the column test.
        m_conn->ExecSQL(u"CREATE TABLE edbsim_demo.emp (empno int PRIMARY KEY, ename text)"_s);
        m_conn->ExecSQL(u"SET search_path = edbsim, pg_catalog"_s);
        // An ordinary server is made to look like EDB to the connection, which is what IsEDB goes
        // by. The catalogs it would have come from the search_path set just before.
        m_conn->SetForcedServerVersion(u"PostgreSQL 15.0 (EnterpriseDB Advanced Server 15.0)"_s);
        m_version = DBVerOf(*m_conn);
    }
    void TearDown() override {
        // The connection goes before the database it is connected to, as PostgreSQL refuses to
        // drop a database that is still in use.
        m_conn.reset();
        m_db.reset();
    }
    // The queries are made anew for each call, unlike in the class above. Without key words or
    // editor text the result holds nothing but catalog rows, so whole lists can be compared.
    TCodeAssistResult Assist(const QString& word) {
        TFDQuery q(m_conn.get()), k(m_conn.get());
        TCodeAssistRequest req;
        req.Word = word;
        req.Schema = u"edbsim_demo"_s;
        req.ServerVersion = m_version;
        req.IsEDB = m_conn->IsEDB();
        return RunCodeAssist(req, q, k);
    }

    std::unique_ptr<kxtest::TPgTempDatabase> m_db;
    std::unique_ptr<TFDConnection> m_conn;
    int m_version = 0;
};

// Goes from the list of the schema to the members of a package, then to columns, and last to the
// statements beneath them.
TEST_F(CodeAssistEdbTest, PackagesSynonymsAndLinksAmongTheObjects) {
    ASSERT_TRUE(m_conn->IsEDB());
    const TRows rows = RowsOf(Assist(QString()));
    // Looks for an exact row of name, type and image, as the full list also holds objects of the
    // fixture that do not matter here.
    auto has = [&](const char16_t* name, const char16_t* type, int image) {
        return std::find(rows.begin(), rows.end(),
                         std::make_tuple(QString::fromUtf16(name), QString::fromUtf16(type), image)) !=
               rows.end();
    };
    EXPECT_TRUE(has(u"emp", u"TABLE", 45));
    EXPECT_TRUE(has(u"emp_admin", u"PACKAGE", 53));
    EXPECT_TRUE(has(u"emp_consts", u"PACKAGE", 53));
    EXPECT_TRUE(has(u"emp_syn", u"SYNONYM", 60));
    EXPECT_TRUE(has(u"remote_link", u"DBLINK", 64));
    // A package schema lists its function and procedure, told apart by protype, and the link
    // of the schema's owner.
    const TRows package = RowsOf(Assist(u"emp_admin."_s));
    // A package is a nested namespace, so its name before the dot is looked up like a schema.
    // Functions come before procedures although their image number is the higher one: the list
    // order does not follow the images.
    const TRows want = {{u"get_count"_s, u"FUNCTION"_s, 52},
                        {u"reset"_s, u"PROCEDURE"_s, 51},
                        {u"remote_link"_s, u"DBLINK"_s, 64}};
    EXPECT_EQ(package, want);
    // Columns read through the imitated pg_namespace; a synonym or a link lists nothing.
    const TRows emp = {{u"*"_s, QString(), -1}, {u"empno"_s, u"int4"_s, 46}, {u"ename"_s, u"text"_s, -1}};
    EXPECT_EQ(RowsOf(Assist(u"emp."_s)), emp);
    EXPECT_FALSE(Assist(u"emp_syn."_s).Show);
    EXPECT_FALSE(Assist(u"remote_link."_s).Show);
    // The statement the lists run reads the imitated catalogs as the lookup does.
    const TRows lookup =
        ObjectRows(*m_conn, BuildObjectSQL(caLookupObjects, true, m_version), u"edbsim_demo"_s);
    const TRows ours = ObjectRows(*m_conn, CodeAssistObjectsSQL(true, m_version), u"edbsim_demo"_s);
    // The sorted rows must agree with the lookup's for the EDB texts too; the order is then
    // checked on the unsorted rows.
    EXPECT_EQ(Sorted(ours), Sorted(lookup));
    EXPECT_TRUE(InLookupOrder(ours));
    TFDQuery q(m_conn.get());
    QString narrowed;
    const std::vector<TCodeAssistEntry> em =
        ReadCodeAssistObjects(q, true, m_version, u"edbsim_demo"_s, u"em"_s, narrowed);
    // The prefix was used as typed, so the rows below are the narrowed ones; remote_link is left
    // out.
    EXPECT_EQ(narrowed, u"em");
    QStringList names;
    for (const TCodeAssistEntry& e : em) names << e.Caption + u' ' + e.SubItem;
    // The name emp_pkey comes twice, as an index and as the constraint it belongs to, each at the
    // place of its type.
    EXPECT_EQ(names, (QStringList{u"emp TABLE"_s, u"emp_pkey INDEX"_s, u"emp_admin PACKAGE"_s,
                                  u"emp_consts PACKAGE"_s, u"emp_pkey CONSTRAINT"_s, u"emp_syn SYNONYM"_s}));
}

}  // namespace
