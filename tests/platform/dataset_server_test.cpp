// Editable results against the sandbox server: posts by the key, the read-only rule, the
// commit rule, field texts, link windows, bookmarks and the held cursor.

#include <gtest/gtest.h>

#include <QTest>

#include <optional>
#include <vector>

#include "dbcapture.h"
#include "pgfixture.h"
#include "platform/db/dataset.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/db/fdwait.h"
#include "platform/ui/application.h"
#include "platform/ui/listview.h"

namespace {

using kxtest::EngineError;
using kxtest::PgDatabaseTest;
using kxtest::TStatementCapture;
using kxtest::TUpdateToCommit;
using kxtest::V;

// Writes down each notification in order of arrival, so a test can compare the whole sequence and
// not just the final state. Tests clear the list just before the step they check.
class TRecordingLink : public TDataLink {
public:
    QStringList events;

protected:
    void ActiveChanged() override { events << QStringLiteral("active"); }
    void DataSetChanged() override { events << QStringLiteral("changed"); }
    void DataSetScrolled(int distance) override { events << QStringLiteral("scrolled %1").arg(distance); }
    void EditingChanged() override { events << QStringLiteral("editing"); }
    // A null field is recorded as "record " with an empty name, which keeps it apart from a change
    // to a named field.
    void RecordChanged(TFDField* field) override {
        events << QStringLiteral("record %1").arg(field ? field->FieldName() : QString());
    }
    void UpdateData() override { events << QStringLiteral("update"); }
};

// The table name holds a space and a double quote, written doubled inside the quotes, so a post
// that failed to quote names would not parse. Quoted is the same name in the form the dataset
// sends, with the schema quoted as well.
const QString Table = QStringLiteral("kx_grid.\"Or\"\"der Items\"");
const QString Quoted = QStringLiteral("\"kx_grid\".\"Or\"\"der Items\"");
// The columns a post reads back, in field order and by column name: the field t appears as
// "title", and the computed nxt is left out because no table column stands behind it.
const QString Returning = QStringLiteral(" RETURNING \"id\", \"title\", \"qty\", \"dbl\"");

// Gives each test a fresh three-row table and a second connection, so what a post sent and what it
// committed can be checked apart.
class DatasetTest : public PgDatabaseTest {
protected:
    // The base fixture goes first because Conn() is used right after it. The serial key gives the
    // rows ids 1 to 3, so the first id the server hands out in a test is 4. The generated dbl is
    // twice qty and cannot be written.
    void SetUp() override {
        PgDatabaseTest::SetUp();
        Conn().ExecSQL(QStringLiteral("CREATE SCHEMA kx_grid"));
        Conn().ExecSQL(QStringLiteral("CREATE TABLE ") + Table +
                       QStringLiteral(" (id serial PRIMARY KEY, title text, qty int DEFAULT 1, "
                                      "dbl int GENERATED ALWAYS AS (qty * 2) STORED)"));
        Conn().ExecSQL(QStringLiteral("INSERT INTO ") + Table +
                       QStringLiteral(" (title, qty) VALUES ('a', 1), ('b', 2), ('c', 3)"));
        m_other = NewConnection();
    }
    // The second connection goes before the base fixture tears down, the reverse of the order in
    // SetUp.
    void TearDown() override {
        m_other.reset();
        PgDatabaseTest::TearDown();
    }

    // The result mixes the cases a post must tell apart: the key, a renamed column (t), a plain
    // column, a generated column (dbl) and an expression (nxt). Sorting by id makes record number
    // and id agree until a test changes them.
    void OpenItems(TFDQuery& q) {
        q.SetParamCreate(false);
        q.Open(QStringLiteral("SELECT id, title AS t, qty, dbl, qty + 1 AS nxt FROM ") + Table +
               QStringLiteral(" ORDER BY id"));
    }
    // A value as the second connection sees it (committed data only).
    QString Seen(const QString& sql) {
        // No row and a null value come back as different texts, so neither can pass for an empty
        // string or for the other.
        TFDQuery q(m_other.get());
        q.SetParamCreate(false);
        q.Open(sql);
        return q.IsEmpty()            ? QStringLiteral("(none)")
               : q.Fields(0).IsNull() ? QStringLiteral("(null)")
                                      : q.Fields(0).AsString();
    }
    TFDConnection& Other() { return *m_other; }
    // A partitioned table with a row in each of its two partitions.
    void MakePartitions() {
        // The upper bound of a range partition is exclusive, so key 1 goes to parts_a and key 11
        // to parts_b.
        Conn().ExecSQL(
            QStringLiteral("CREATE TABLE kx_grid.parts (k int PRIMARY KEY, v text) PARTITION BY RANGE (k)"));
        Conn().ExecSQL(QStringLiteral(
            "CREATE TABLE kx_grid.parts_a PARTITION OF kx_grid.parts FOR VALUES FROM (0) TO (10)"));
        Conn().ExecSQL(QStringLiteral(
            "CREATE TABLE kx_grid.parts_b PARTITION OF kx_grid.parts FOR VALUES FROM (10) TO (20)"));
        Conn().ExecSQL(QStringLiteral("INSERT INTO kx_grid.parts VALUES (1, 'one'), (11, 'eleven')"));
    }

private:
    std::unique_ptr<TFDConnection> m_other;
};

TEST_F(DatasetTest, UpdatePostsChangedFieldsByTheKeyAndRefusesReadOnlyFields) {
    // With true a post is committed at once, as CommitRuleOfPosts shows. Seen depends on it here,
    // since the second connection would otherwise still read the old title.
    TUpdateToCommit commit(true);
    TFDQuery q(&Conn());
    OpenItems(q);
    ASSERT_TRUE(q.CanModify());
    TStatementCapture capture;
    q.Edit();
    EXPECT_EQ(q.State(), dsEdit);
    q.FieldByName(QStringLiteral("t")).SetAsString(QStringLiteral("it's"));
    EXPECT_TRUE(q.Modified());
    // Setting a generated or computed field raises at the assignment and not at Post. The edit
    // stays open with its earlier change, so the statement below still carries the title alone.
    EXPECT_THROW(q.FieldByName(QStringLiteral("dbl")).SetAsString(QStringLiteral("7")), EFDException);
    EXPECT_THROW(q.FieldByName(QStringLiteral("nxt")).SetAsString(QStringLiteral("7")), EFDException);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("dbl")).ReadOnly());
    EXPECT_FALSE(q.FieldByName(QStringLiteral("qty")).ReadOnly());
    q.Post();
    EXPECT_EQ(q.State(), dsBrowse);
    const auto posts = capture.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].Text, QStringLiteral("UPDATE ") + Quoted +
                                 QStringLiteral(" SET \"title\" = $1 WHERE \"id\" = $2") + Returning);
    // $1 is the new title and $2 the key of the first record. The apostrophe travels as a bound
    // value and needs no escaping.
    EXPECT_EQ(posts[0].Values, (std::vector<std::optional<QByteArray>>{V("it's"), V("1")}));
    EXPECT_EQ(Seen(QStringLiteral("SELECT title FROM ") + Table + QStringLiteral(" WHERE id = 1")), u"it's");

    // Nothing changed: nothing is sent.
    capture.Clear();
    // Setting the text a field already holds does not count as a change, so Post ends the edit
    // without a statement.
    q.Edit();
    q.FieldByName(QStringLiteral("t")).SetAsString(QStringLiteral("it's"));
    q.Post();
    EXPECT_TRUE(capture.Posts().empty());
    EXPECT_EQ(q.State(), dsBrowse);
}

TEST_F(DatasetTest, KeyChangeUsesTheOldKeyAndTheRecordTakesTheReturnedValues) {
    TUpdateToCommit commit(true);
    TFDQuery q(&Conn());
    OpenItems(q);
    TStatementCapture capture;
    // The fields are set in the order qty, id, but the SET list below follows the order of the
    // fields in the result.
    q.Edit();
    q.FieldByName(QStringLiteral("qty")).SetAsString(QStringLiteral("5"));
    q.FieldByName(QStringLiteral("id")).SetAsString(QStringLiteral("10"));
    q.Post();
    auto posts = capture.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].Text, QStringLiteral("UPDATE ") + Quoted +
                                 QStringLiteral(" SET \"id\" = $1, \"qty\" = $2 WHERE \"id\" = $3") +
                                 Returning);
    // The WHERE clause takes the key as it was read, 1, while SET carries the new key, 10.
    // Searching by the new key would find no row.
    EXPECT_EQ(posts[0].Values, (std::vector<std::optional<QByteArray>>{V("10"), V("5"), V("1")}));
    // The server computed 5 * 2 and RETURNING brought it back, so the record shows the new
    // generated value without reading the result again.
    EXPECT_EQ(q.FieldByName(QStringLiteral("dbl")).AsInteger(), 10);
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).AsInteger(), 10);

    // The record stays found after moving away and back, and posts by its new key.
    q.Next();
    // Leaving the record and returning shows that the new values were stored in the record itself
    // and not just in the edit buffer.
    q.Prior();
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).AsInteger(), 10);
    capture.Clear();
    q.Edit();
    q.FieldByName(QStringLiteral("t")).SetAsString(QStringLiteral("x"));
    q.Post();
    posts = capture.Posts();
    ASSERT_EQ(posts.size(), 1u);
    // The last bound value belongs to the WHERE clause. It must be 10 now, because the row with id
    // 1 no longer exists.
    EXPECT_EQ(posts[0].Values.back(), V("10"));
    EXPECT_EQ(Seen(QStringLiteral("SELECT title || qty FROM ") + Table + QStringLiteral(" WHERE id = 10")),
              u"x5");
}

TEST_F(DatasetTest, InsertSendsOnlyTheSetFieldsAndDeleteByTheReturnedKey) {
    TUpdateToCommit commit(true);
    TFDQuery q(&Conn());
    OpenItems(q);
    q.Last();
    TStatementCapture capture;
    q.Append();
    EXPECT_EQ(q.State(), dsInsert);
    q.FieldByName(QStringLiteral("t")).SetAsString(QStringLiteral("new"));
    q.Post();
    auto posts = capture.Posts();
    ASSERT_EQ(posts.size(), 1u);
    // Fields that were not set are left out of the column list instead of being sent as null,
    // which would override the default of qty and break the not-null key.
    EXPECT_EQ(posts[0].Text, QStringLiteral("INSERT INTO ") + Quoted +
                                 QStringLiteral(" (\"title\") VALUES ($1)") + Returning);
    // None of these three values was typed. The id came from the sequence, qty from its default
    // and dbl from 1 * 2, all through RETURNING.
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).AsInteger(), 4);
    EXPECT_EQ(q.FieldByName(QStringLiteral("qty")).AsInteger(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("dbl")).AsInteger(), 2);
    EXPECT_EQ(q.RecNo(), 4);
    EXPECT_EQ(q.RecordCount(), 4);

    capture.Clear();
    q.Delete();
    posts = capture.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].Text, QStringLiteral("DELETE FROM ") + Quoted + QStringLiteral(" WHERE \"id\" = $1"));
    // The delete finds its row by the key the insert returned. Without that key a new record could
    // not be deleted or edited until the result was reopened.
    EXPECT_EQ(posts[0].Values, (std::vector<std::optional<QByteArray>>{V("4")}));
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(Seen(QStringLiteral("SELECT count(*) FROM ") + Table), u"3");

    // With no field set the defaults apply.
    capture.Clear();
    // An explicit Post sends an insert even when nothing was set, whereas a move off such a record
    // cancels it, as the next test shows. An empty column list is not valid SQL, hence DEFAULT
    // VALUES.
    q.Insert();
    q.Post();
    posts = capture.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].Text,
              QStringLiteral("INSERT INTO ") + Quoted + QStringLiteral(" DEFAULT VALUES") + Returning);
    // The sequence does not hand out 4 again after that row was deleted.
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).AsInteger(), 5);
}

TEST_F(DatasetTest, InsertStandsBeforeTheCurrentRecordAndCancelRemovesIt) {
    TFDQuery q(&Conn());
    OpenItems(q);
    q.Next();  // id 2
    q.Insert();
    // The new record takes number 2 and pushes the old one to 3. The null id proves that the
    // current record is the new one and not id 2.
    EXPECT_EQ(q.RecNo(), 2);
    EXPECT_TRUE(q.FieldByName(QStringLiteral("id")).IsNull());
    q.Cancel();
    EXPECT_EQ(q.State(), dsBrowse);
    EXPECT_EQ(q.RecNo(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).AsInteger(), 2);
    EXPECT_EQ(q.RecordCount(), 3);
    // An unchanged insert is cancelled by a move; a changed one is posted first.
    q.Insert();
    q.Next();
    // Three records again: the move dropped the untouched insert instead of posting a row of
    // defaults.
    EXPECT_EQ(q.RecordCount(), 3);
    q.First();
    q.Insert();
    q.FieldByName(QStringLiteral("t")).SetAsString(QStringLiteral("first"));
    q.Next();
    // The field was set, so the same move posts the record and the count grows to four.
    EXPECT_EQ(q.RecordCount(), 4);
    q.First();
    // The posted record stays where it was inserted, in front of id 1, although its id from the
    // sequence would sort last under ORDER BY id.
    EXPECT_EQ(q.FieldByName(QStringLiteral("t")).AsString(), u"first");
    q.Next();
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).AsInteger(), 1);
}

TEST_F(DatasetTest, MovedFieldsAndAnEmptyResult) {
    TUpdateToCommit commit(true);
    TFDQuery q(&Conn());
    OpenItems(q);
    TFDField& qty = q.FieldByName(QStringLiteral("qty"));
    // Moving a field renumbers those it passes, giving qty, id, t, dbl, nxt. The reference taken
    // before the move stays usable and still reads its own column.
    qty.SetIndex(0);
    EXPECT_EQ(q.Fields(0).FieldName(), u"qty");
    EXPECT_EQ(q.Fields(1).FieldName(), u"id");
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).Index(), 1);
    EXPECT_EQ(qty.AsInteger(), 1);
    TStatementCapture capture;
    q.Edit();
    q.FieldByName(QStringLiteral("t")).SetAsString(QStringLiteral("x"));
    qty.SetAsString(QStringLiteral("4"));
    q.Post();
    const auto posts = capture.Posts();
    ASSERT_EQ(posts.size(), 1u);
    // Both the SET and the RETURNING list follow the moved order. The returned values must be
    // matched to the fields by that order too, or dbl would not read 8 (4 * 2) below.
    EXPECT_EQ(posts[0].Text,
              QStringLiteral("UPDATE ") + Quoted +
                  QStringLiteral(" SET \"qty\" = $1, \"title\" = $2 WHERE \"id\" = $3 RETURNING "
                                 "\"qty\", \"id\", \"title\", \"dbl\""));
    EXPECT_EQ(q.FieldByName(QStringLiteral("dbl")).AsInteger(), 8);
    // An integer field takes a minus sign but no decimal point, while a text field takes the
    // point.
    EXPECT_TRUE(qty.IsValidChar(u'-'));
    EXPECT_FALSE(qty.IsValidChar(u'.'));
    EXPECT_TRUE(q.FieldByName(QStringLiteral("t")).IsValidChar(u'.'));

    // Editing an empty result inserts.
    TFDQuery empty(&Conn());
    empty.SetParamCreate(false);
    empty.Open(QStringLiteral("SELECT * FROM ") + Table + QStringLiteral(" WHERE false"));
    EXPECT_TRUE(empty.IsEmpty());
    // There is no record to edit, so Edit starts an insert and the state is dsInsert, not dsEdit.
    empty.Edit();
    EXPECT_EQ(empty.State(), dsInsert);
    empty.FieldByName(QStringLiteral("title")).SetAsString(QStringLiteral("e"));
    empty.Post();
    EXPECT_EQ(empty.RecordCount(), 1);
    // The update above used no sequence value, so the first insert of this test gets id 4.
    EXPECT_EQ(empty.FieldByName(QStringLiteral("id")).AsInteger(), 4);
}

TEST_F(DatasetTest, PostOfARowGoneElsewhereRaisesNamingTheTableAndKeepsTheValue) {
    TUpdateToCommit commit(true);
    TFDQuery q(&Conn());
    OpenItems(q);
    q.Next();
    // The row goes after the query has read it, so the record in hand is stale when it is posted.
    Other().ExecSQL(QStringLiteral("DELETE FROM ") + Table + QStringLiteral(" WHERE id = 2"));
    q.Edit();
    q.FieldByName(QStringLiteral("t")).SetAsString(QStringLiteral("typed"));
    try {
        // An UPDATE that matches no row is not an error to the server, so the dataset itself has
        // to notice and raise. The message must name the table, which is why the exception is
        // caught here and not just expected.
        q.Post();
        ADD_FAILURE() << "no error";
    } catch (const EFDException& e) {
        EXPECT_TRUE(e.Message().contains(Quoted)) << e.what();
    }
    // A failed post leaves the edit open with the typed text, so the user can copy it or cancel.
    EXPECT_EQ(q.State(), dsEdit);
    EXPECT_EQ(q.FieldByName(QStringLiteral("t")).AsString(), u"typed");
    // The move that would post does not happen.
    EXPECT_THROW(q.Next(), EFDException);
    // Next posts first, and since that raised, the position must not have changed.
    EXPECT_EQ(q.RecNo(), 2);
    // Cancel gives up the edit but cannot bring the row back, so deleting the stale record fails
    // in the same way.
    q.Cancel();
    EXPECT_THROW(q.Delete(), EFDException);
}

TEST_F(DatasetTest, APostWhoseErrorIsDroppedStaysAndStopsTheMove) {
    TUpdateToCommit commit(true);
    TFDQuery q(&Conn());
    OpenItems(q);
    q.Next();
    q.Edit();
    q.FieldByName(QStringLiteral("id")).SetAsString(QStringLiteral("1"));  // a duplicate key
    int dropped = 0;
    // This handler counts the error and returns without throwing, so Next gets no exception to
    // stop it. The dataset must check for itself that the post failed, or it would leave the
    // record and lose the edit.
    const TFDRaiseErrorProc old =
        SetRaiseFDErrorProc([&](QObject*, const EFDException&, TFDErrorOrigin) { ++dropped; });
    q.Next();
    // The old handler goes back before the checks, because the lambda refers to a local variable
    // of this test.
    SetRaiseFDErrorProc(old);
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(q.State(), dsEdit);
    EXPECT_EQ(q.RecNo(), 2);
    // The refused key is still in the edit buffer, and Cancel below brings back the 2 that was
    // read.
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).AsInteger(), 1);
    q.Cancel();
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).AsInteger(), 2);
}

TEST_F(DatasetTest, ResultsThatCannotBeModified) {
    Conn().ExecSQL(QStringLiteral("CREATE VIEW kx_grid.v AS SELECT * FROM ") + Table);
    Conn().ExecSQL(QStringLiteral("CREATE TABLE kx_grid.nokey (a int, b text)"));
    Conn().ExecSQL(QStringLiteral("CREATE TABLE kx_grid.other (id int PRIMARY KEY)"));
    // Each row of this view takes its id from one row of the table and its title from the row
    // after it, so id 1 stands beside the title of id 2.
    Conn().ExecSQL(QStringLiteral("CREATE VIEW kx_grid.pairs AS SELECT a.id, b.title FROM ") + Table +
                   QStringLiteral(" a JOIN ") + Table + QStringLiteral(" b ON b.id = a.id + 1"));
    MakePartitions();
    // The cases fail for different reasons: more than one table behind the rows, no key to build a
    // WHERE clause from, a key that was not selected, rows merged by a union, or the option set by
    // the caller. A self-join is the subtle one, since all its columns come from a single table
    // and its key is present.
    struct TCase {
        const char* name;
        QString sql;
        bool readOnlySwitch;
    } cases[] = {
        {"join",
         QStringLiteral("SELECT i.id, o.id AS oid FROM ") + Table +
             QStringLiteral(" i JOIN kx_grid.other o ON o.id = i.id"),
         false},
        {"view", QStringLiteral("SELECT * FROM kx_grid.v"), false},
        {"keyless", QStringLiteral("SELECT * FROM kx_grid.nokey"), false},
        {"without key", QStringLiteral("SELECT title FROM ") + Table, false},
        {"union", QStringLiteral("SELECT id, title FROM ") + Table + QStringLiteral(" UNION SELECT 9, 'x'"),
         false},
        {"read-only switch", QStringLiteral("SELECT * FROM ") + Table, true},
        // Each record shows two rows of the table: a post would write the wrong one.
        {"self-join",
         QStringLiteral("SELECT a.id, b.title FROM ") + Table + QStringLiteral(" a JOIN ") + Table +
             QStringLiteral(" b ON b.id = a.id + 1"),
         false},
        {"self-join in a subquery",
         QStringLiteral("SELECT s.id, s.title FROM (SELECT a.id, b.title FROM ") + Table +
             QStringLiteral(" a JOIN ") + Table + QStringLiteral(" b ON b.id = a.id + 1) s"),
         false},
        {"view over a self-join", QStringLiteral("SELECT * FROM kx_grid.pairs"), false},
        {"subquery reading the table again",
         QStringLiteral("SELECT id, title FROM ") + Table +
             QStringLiteral(" WHERE id IN (SELECT id + 1 FROM ") + Table + QStringLiteral(")"),
         false},
        {"self-join of a partitioned table",
         QStringLiteral("SELECT a.k, b.v FROM kx_grid.parts a JOIN kx_grid.parts b ON b.k = a.k + 10"),
         false},
    };
    // The refusal must show in the same way everywhere: in CanModify, in the fields and in Edit,
    // which raises and leaves the dataset browsing.
    for (const TCase& c : cases) {
        TFDQuery q(&Conn());
        q.SetParamCreate(false);
        q.UpdateOptions().ReadOnly = c.readOnlySwitch;
        q.Open(c.sql);
        EXPECT_FALSE(q.CanModify()) << c.name;
        EXPECT_TRUE(q.Fields(0).ReadOnly()) << c.name;
        EXPECT_THROW(q.Edit(), EFDException) << c.name;
        EXPECT_EQ(q.State(), dsBrowse) << c.name;
    }
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    // Repeated column names get a numbered suffix so that each field can be found by name, and
    // names differing just in case count as repeats. The display label keeps the column's own
    // name. With no table behind the result it cannot be edited.
    q.Open(QStringLiteral("SELECT 1 AS a, 2 AS a, 3 AS A"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("a")).AsInteger(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("a_1")).AsInteger(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("a_2")).AsInteger(), 3);
    EXPECT_EQ(q.Fields(1).DisplayLabel(), u"a");
    EXPECT_FALSE(q.CanModify());
}

// The counterpart of the test before it: parameters, locks, a WITH clause or partitions must not
// be mistaken for a second reading of the table.
TEST_F(DatasetTest, ResultsThatReadTheirTableOnceStayEditable) {
    MakePartitions();
    const QString TitleOf2 = QStringLiteral("SELECT title FROM ") + Table + QStringLiteral(" WHERE id = 2");
    struct TCase {
        const char* name;
        QString sql;
        bool inTransaction;
        QString check;  // the posted value as a second connection sees it
    } cases[] = {
        {"bound value", QStringLiteral("SELECT id, title FROM ") + Table + QStringLiteral(" WHERE id = :id"),
         false, TitleOf2},
        {"locking clause in the transaction",
         QStringLiteral("SELECT id, title FROM ") + Table + QStringLiteral(" WHERE id = :id FOR UPDATE"),
         true, TitleOf2},
        {"data-modifying WITH",
         QStringLiteral("WITH u AS (UPDATE ") + Table +
             QStringLiteral(" SET qty = qty WHERE id = :id RETURNING id, title) SELECT * FROM u"),
         false, TitleOf2},
        {"partitioned table",
         QStringLiteral("SELECT k, v AS title FROM kx_grid.parts WHERE k >= :id ORDER BY k"), false,
         QStringLiteral("SELECT v FROM kx_grid.parts WHERE k = 11")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TUpdateToCommit commit(true);
        // The case with a locking clause holds its row lock until this transaction ends. The test
        // commits it after the post, before the second connection looks.
        if (c.inTransaction) Conn().StartTransaction();
        TFDQuery q(&Conn());
        q.SetSQL(c.sql);
        // The value 2 picks a single record in each case. For the partitioned table, k >= 2 leaves
        // just key 11, which lies in the second partition, and the check reads that key.
        q.ParamByName(QStringLiteral("id")).SetAsInteger(2);
        q.Open();
        ASSERT_TRUE(q.CanModify());
        q.Last();
        q.Edit();
        // The case's own name is the posted value, so a title left by the case before cannot pass
        // the check.
        q.FieldByName(QStringLiteral("title")).SetAsString(QString::fromUtf8(c.name));
        q.Post();
        if (c.inTransaction) Conn().Commit();
        EXPECT_EQ(Seen(c.check), QString::fromUtf8(c.name));
    }
}

TEST_F(DatasetTest, CommitRuleOfPosts) {
    TFDQuery q(&Conn());
    OpenItems(q);
    const QString titleOf1 = QStringLiteral("SELECT title FROM ") + Table + QStringLiteral(" WHERE id = 1");
    {
        // First half of the rule: with true, the post leaves no transaction open and its value is
        // visible to others straight away.
        TUpdateToCommit commit(true);
        q.Edit();
        q.FieldByName(QStringLiteral("t")).SetAsString(QStringLiteral("now"));
        q.Post();
        EXPECT_FALSE(Conn().InTransaction());
        EXPECT_EQ(Seen(titleOf1), u"now");
    }
    // Second half: with false, the post opens a transaction and leaves it open, so the second
    // connection still reads "now" until Commit.
    TUpdateToCommit commit(false);
    q.Edit();
    q.FieldByName(QStringLiteral("t")).SetAsString(QStringLiteral("later"));
    q.Post();
    EXPECT_TRUE(Conn().InTransaction());
    EXPECT_EQ(Seen(titleOf1), u"now");
    // A failing post inside the transaction rolls back only itself.
    q.Append();
    q.FieldByName(QStringLiteral("id")).SetAsString(QStringLiteral("2"));
    // Key 2 is taken, so the server refuses the insert. An error normally makes a transaction
    // refuse further work, which would also lose the title "later" posted before it. The checks
    // below show that the transaction stays usable and that the earlier post is committed.
    EXPECT_THROW(q.Post(), EFDDBEngineException);
    EXPECT_EQ(q.State(), dsInsert);
    EXPECT_FALSE(Conn().InFailedTransaction());
    q.Cancel();
    Conn().Commit();
    EXPECT_EQ(Seen(titleOf1), u"later");
    // The refused insert left no row behind.
    EXPECT_EQ(Seen(QStringLiteral("SELECT count(*) FROM ") + Table), u"3");
    // The result read before the commit reads on.
    q.Last();
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).AsInteger(), 3);

    // The table is read once the failed transaction has ended, never through it.
    TFDQuery late(&Conn());
    // This query is opened before the transaction starts and is not asked about editing until the
    // transaction has failed.
    OpenItems(late);
    Conn().StartTransaction();
    // Releasing an unknown savepoint is an error that leaves the transaction failed.
    EXPECT_THROW(Conn().ExecSQL(QStringLiteral("RELEASE SAVEPOINT nosuch")), EFDDBEngineException);
    // The answer is no for now, because a failed transaction takes no queries. It must not be
    // remembered: after Rollback the same query answers yes.
    EXPECT_FALSE(late.CanModify());
    Conn().Rollback();
    EXPECT_TRUE(late.CanModify());
}

TEST_F(DatasetTest, FieldTextsRoundTrip) {
    TUpdateToCommit commit(true);
    Conn().ExecSQL(QStringLiteral(
        "CREATE TABLE kx_grid.kinds (id int PRIMARY KEY, n int, s text, arr int[], b bytea, v varchar(8))"));
    Conn().ExecSQL(QStringLiteral("INSERT INTO kx_grid.kinds VALUES (1, 5, 'x', '{3}', '\\x01ab', 'v')"));
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.Open(QStringLiteral("SELECT * FROM kx_grid.kinds"));
    // Binary data shows as upper-case hex digits without the server's \x prefix, while AsBytes
    // gives the two raw bytes.
    EXPECT_EQ(q.FieldByName(QStringLiteral("b")).Text(), u"01AB");
    EXPECT_EQ(q.FieldByName(QStringLiteral("b")).AsBytes(), QByteArray("\x01\xab", 2));
    EXPECT_EQ(q.FieldByName(QStringLiteral("v")).Size(), 8);
    q.Edit();
    // The same empty text means different things by type: the integer becomes null, and the text
    // column keeps an empty string.
    q.FieldByName(QStringLiteral("n")).SetAsString(QString());
    q.FieldByName(QStringLiteral("s")).SetAsString(QString());
    q.FieldByName(QStringLiteral("arr")).SetAsString(QStringLiteral("{1,2}"));
    q.FieldByName(QStringLiteral("b")).SetAsString(QStringLiteral("FF00"));
    q.Post();
    const auto seen = [&](const char* expr) {
        // The comparisons run on the server, so they test the stored value and not how the client
        // shows it. A null s would make s = '' null, which reads as "(null)" and not "True".
        return Seen(QStringLiteral("SELECT ") + QLatin1String(expr) + QStringLiteral(" FROM kx_grid.kinds"));
    };
    EXPECT_EQ(seen("n"), u"(null)");
    EXPECT_EQ(seen("s = ''"), u"True");
    EXPECT_EQ(seen("arr = '{1,2}'"), u"True");
    EXPECT_EQ(seen("b = '\\xff00'"), u"True");
    // After the post the record itself reads the same values, with the array in the server's
    // notation and the bytes as hex again.
    EXPECT_TRUE(q.FieldByName(QStringLiteral("n")).IsNull());
    EXPECT_EQ(q.FieldByName(QStringLiteral("arr")).Text(), u"{1,2}");
    EXPECT_EQ(q.FieldByName(QStringLiteral("b")).Text(), u"FF00");
}

TEST_F(DatasetTest, DomainsReadAsTheirBaseType) {
    Conn().ExecSQL(QStringLiteral("CREATE DOMAIN kx_grid.code AS varchar(6)"));
    Conn().ExecSQL(QStringLiteral("CREATE DOMAIN kx_grid.amount AS int8"));
    // A domain over another domain has to be followed through both steps to reach int8.
    Conn().ExecSQL(QStringLiteral("CREATE DOMAIN kx_grid.big AS kx_grid.amount"));
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.Open(QStringLiteral("SELECT 'ab'::kx_grid.code, 5::kx_grid.amount, 6::kx_grid.big"));
    EXPECT_EQ(q.Fields(0).DataType(), ftWideString);
    // The length comes from the domain's definition, varchar(6), since the cast itself names none.
    EXPECT_EQ(q.Fields(0).Size(), 6);
    EXPECT_EQ(q.Fields(1).DataType(), ftLargeint);
    EXPECT_EQ(q.Fields(2).DataType(), ftLargeint);
    // Alignment follows the base type as well: numbers to the right, text to the left.
    EXPECT_EQ(q.Fields(2).Alignment(), TAlignment::taRightJustify);
    EXPECT_EQ(q.Fields(0).Alignment(), TAlignment::taLeftJustify);
}

class TWindowLink : public TRecordingLink {};

TEST_F(DatasetTest, LinksKeepTheirOwnWindows) {
    Conn().ExecSQL(QStringLiteral("CREATE TABLE kx_grid.many (id int PRIMARY KEY)"));
    Conn().ExecSQL(QStringLiteral("INSERT INTO kx_grid.many SELECT generate_series(1, 100)"));
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.SetFetchPageSize(10);
    q.Open(QStringLiteral("SELECT id FROM kx_grid.many ORDER BY id"));
    TDataSource source;
    source.SetDataSet(&q);
    TRecordingLink a, b;
    a.SetDataSource(&source);
    b.SetDataSource(&source);
    // Two links of different height watch one dataset, so each must keep a first record of its own
    // while they share the current one.
    a.SetBufferCount(5);
    b.SetBufferCount(3);
    EXPECT_EQ(a.FirstRecord(), 1);
    EXPECT_EQ(a.RecordCount(), 5);
    // Steps inside the window leave it; a step past the edge shifts it by the step.
    for (int i = 0; i < 4; ++i) q.Next();
    // Four steps lead to record 5. The window of five still holds it as its last line (1 to 5,
    // index 4), while the window of three had to move on to 3 to 5 (index 2).
    EXPECT_EQ(a.FirstRecord(), 1);
    EXPECT_EQ(a.ActiveRecord(), 4);
    EXPECT_EQ(b.FirstRecord(), 3);
    EXPECT_EQ(b.ActiveRecord(), 2);
    a.events.clear();
    q.Next();
    // Record 6 lies one past the edge, so the window becomes 2 to 6 and the link is told to scroll
    // by one instead of being redrawn.
    EXPECT_EQ(a.FirstRecord(), 2);
    EXPECT_EQ(a.events, QStringList{QStringLiteral("scrolled 1")});
    // Another buffered record reads without a fetch.
    TStatementCapture capture;
    // Choosing a buffered record redirects what the fields read without moving the dataset. Index
    // 0 of the window 2 to 6 gives id 2, and index 4 gives 6, the current record, so the fields
    // end up where they started.
    a.SetActiveRecord(0);
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    a.SetActiveRecord(a.ActiveRecord());
    a.SetActiveRecord(4);
    EXPECT_EQ(q.Fields(0).AsInteger(), 6);
    EXPECT_TRUE(capture.Sent.empty());
    // Jumps centre, the ends put the window at the ends.
    q.SetRecNo(50);
    // Record 50 sits in the middle of both windows: 48 to 52 for five lines and 49 to 51 for
    // three.
    EXPECT_EQ(a.FirstRecord(), 48);
    EXPECT_EQ(b.FirstRecord(), 49);
    q.Last();
    // At the end the window is filled from the last record backwards, 96 to 100, so it shows no
    // blank lines.
    EXPECT_EQ(a.FirstRecord(), 96);
    EXPECT_EQ(a.ActiveRecord(), 4);
    q.First();
    EXPECT_EQ(a.FirstRecord(), 1);
    EXPECT_EQ(q.MoveBy(20), 20);
    // Twenty records on from 1 is 21, outside the window, so this counts as a jump and is centred:
    // 19 to 23.
    EXPECT_EQ(a.FirstRecord(), 19);
    // Nested disabling: one data-set-changed at the end, for visual links only.
    a.SetVisualControl(true);
    a.events.clear();
    b.events.clear();
    q.DisableControls();
    q.DisableControls();
    q.Next();
    q.Next();
    // The first call just undoes the inner DisableControls, so the visual link still hears
    // nothing. The second ends the silence.
    q.EnableControls();
    EXPECT_TRUE(a.events.isEmpty());
    q.EnableControls();
    EXPECT_EQ(a.events, QStringList{QStringLiteral("changed")});
    // This link is not marked as visual, so disabling the controls did not silence it.
    EXPECT_EQ(b.events.size(), 3);
    q.Close();
    EXPECT_FALSE(a.Active());
}

TEST_F(DatasetTest, LinksSeeEditsInsertsAndDeletes) {
    TUpdateToCommit commit(true);
    TFDQuery q(&Conn());
    OpenItems(q);
    TDataSource source;
    source.SetDataSet(&q);
    TRecordingLink link;
    link.SetDataSource(&source);
    link.SetBufferCount(3);
    // Reads the id shown on a given line of the window by making that line active for a moment.
    auto idAt = [&](int index) {
        link.SetActiveRecord(index);
        const QString text = q.FieldByName(QStringLiteral("id")).Text();
        // The line of the current record is its number less the window's first. Without this step,
        // later field reads and edits would work on the line last looked at.
        link.SetActiveRecord(q.RecNo() - link.FirstRecord());
        return text;
    };
    q.Next();
    link.events.clear();
    q.Insert();
    EXPECT_EQ(link.RecordCount(), 3);
    // The new record stands in the middle of the window, between id 1 and id 2, and id 3 has
    // dropped off the end. Its id reads as empty text until the server assigns one.
    EXPECT_EQ(link.ActiveRecord(), 1);
    EXPECT_EQ(idAt(0), u"1");
    EXPECT_EQ(idAt(1), QString());
    EXPECT_EQ(idAt(2), u"2");
    q.FieldByName(QStringLiteral("t")).SetAsString(QStringLiteral("n"));
    // The insert reports the new state before the new data. The last event names the field that
    // was set, so a link can redraw one cell.
    EXPECT_EQ(link.events, (QStringList{QStringLiteral("editing"), QStringLiteral("changed"),
                                        QStringLiteral("record t")}));
    link.events.clear();
    q.Post();
    // "update" must come first: it gives a link the chance to hand over text still being typed
    // before the post is built.
    EXPECT_EQ(link.events,
              (QStringList{QStringLiteral("update"), QStringLiteral("editing"), QStringLiteral("changed")}));
    EXPECT_EQ(idAt(1), u"4");
    // Another record's value reads through its bookmark while it is active.
    link.SetActiveRecord(2);
    // The bookmark belongs to the line made active, id 2, and not to the current record, which is
    // the new one.
    const TBookmark second = q.GetBookmark();
    // The link is put back on the current record before the dataset moves.
    link.SetActiveRecord(1);
    q.GotoBookmark(second);
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).AsInteger(), 2);
    q.Delete();
    // The record after the deleted one becomes current, and the window closes the gap with id 3.
    EXPECT_EQ(q.FieldByName(QStringLiteral("id")).AsInteger(), 3);
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(link.RecordCount(), 3);
    EXPECT_EQ(idAt(0), u"1");
    EXPECT_EQ(idAt(1), u"4");
    EXPECT_EQ(idAt(2), u"3");
}

TEST_F(DatasetTest, BookmarksSurviveRefetchesAndFollowDatasetOrder) {
    TUpdateToCommit commit(true);
    Conn().ExecSQL(QStringLiteral("CREATE TABLE kx_grid.big (id int PRIMARY KEY)"));
    Conn().ExecSQL(QStringLiteral("INSERT INTO kx_grid.big SELECT generate_series(1, 100000)"));
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.Open(QStringLiteral("SELECT id FROM kx_grid.big ORDER BY id"));
    // The rows beyond the first page are stored in the background. Once that is done the record
    // count is known and IsSequenced is true.
    q.WaitStored();
    EXPECT_TRUE(q.IsSequenced());
    q.SetRecNo(10);
    const TBookmark ten = q.GetBookmark();
    q.Last();
    EXPECT_EQ(q.Fields(0).AsInteger(), 100000);
    EXPECT_EQ(q.RecNo(), 100000);
    const TBookmark last = q.GetBookmark();
    q.First();
    // The cache has a limit, so the bookmark taken on record 10 must work without its page having
    // stayed in memory between.
    EXPECT_LE(q.RowsHeld(), q.FetchPageSize() * q.MaxCachedPages());
    ASSERT_TRUE(q.BookmarkValid(ten));
    q.GotoBookmark(ten);
    EXPECT_EQ(q.Fields(0).AsInteger(), 10);
    EXPECT_LT(q.CompareBookmarks(ten, last), 0);
    // A record inserted here sorts where it stands.
    q.Insert();
    // Key 0 would sort first on the server, but the record stays at number 10, where it was
    // inserted, and bookmarks compare by that place.
    q.FieldByName(QStringLiteral("id")).SetAsString(QStringLiteral("0"));
    q.Post();
    const TBookmark inserted = q.GetBookmark();
    EXPECT_EQ(q.RecNo(), 10);
    q.Next();
    EXPECT_EQ(q.CompareBookmarks(inserted, q.GetBookmark()), -1);
    // The record with id 10 now has number 11, yet its old bookmark still equals a fresh one, so a
    // bookmark cannot simply be a record number.
    EXPECT_EQ(q.CompareBookmarks(q.GetBookmark(), ten), 0);
    q.GotoBookmark(inserted);
    q.Delete();
    EXPECT_FALSE(q.BookmarkValid(inserted));
    q.GotoBookmark(ten);
    q.Delete();
    EXPECT_FALSE(q.BookmarkValid(ten));
    // Deleting id 10 makes the next record current, which is id 11.
    EXPECT_EQ(q.Fields(0).AsInteger(), 11);
    // One insert and two deletes on 100000 rows leave 99999.
    EXPECT_EQ(q.RecordCount(), 99999);
}

TEST_F(DatasetTest, FarRowsAreReachedByMovesNotFetches) {
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.SetFetchPageSize(1000);
    q.Open(QStringLiteral("SELECT g FROM generate_series(1, 100000) g"));
    q.Last();
    // Recording starts after Last, so the statements that reached the end are not in the list.
    TStatementCapture capture;
    q.SetRecNo(30000);  // far back in a materialised result: rewind, then forward
    EXPECT_EQ(q.Fields(0).AsInteger(), 30000);
    q.SetRecNo(90000);
    EXPECT_EQ(q.Fields(0).AsInteger(), 90000);
    QStringList cursorStatements;
    for (const auto& s : capture.Starting({QStringLiteral("MOVE"), QStringLiteral("FETCH")}))
        cursorStatements << s.Text.section(u' ', 0, 2);
    // With pages of 1000, record 30000 closes the page that starts at 29001, so the cursor is
    // placed at 29000 and one page is fetched. Record 90000 is reached the same way from 89000. In
    // both cases the rows skipped are not sent to the client.
    EXPECT_EQ(cursorStatements,
              (QStringList{QStringLiteral("MOVE ABSOLUTE 0"), QStringLiteral("MOVE FORWARD 29000"),
                           QStringLiteral("FETCH FORWARD 1000"), QStringLiteral("MOVE ABSOLUTE 89000"),
                           QStringLiteral("FETCH FORWARD 1000")}));
}

TEST_F(DatasetTest, CursorInsideATransaction) {
    Conn().ExecSQL(QStringLiteral("CREATE TABLE kx_grid.big (id int PRIMARY KEY)"));
    Conn().ExecSQL(QStringLiteral("INSERT INTO kx_grid.big SELECT generate_series(1, 100000)"));
    Conn().StartTransaction();
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.Open(QStringLiteral("SELECT id FROM kx_grid.big ORDER BY id"));
    // Inside the caller's transaction the rest of the rows is not stored, so the total is still
    // unknown.
    EXPECT_FALSE(q.IsSequenced());
    q.MoveBy(100);
    EXPECT_EQ(q.Fields(0).AsInteger(), 101);
    // The rollback takes the cursor with it, leaving just the pages already fetched.
    Conn().Rollback();
    // Rows in hand still read; a fetch beyond them says the result must be reopened.
    q.Prior();
    EXPECT_EQ(q.Fields(0).AsInteger(), 100);
    try {
        q.MoveBy(50000);
        ADD_FAILURE() << "no error";
    } catch (const EFDException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("reopen the result"))) << e.what();
    }
    EXPECT_THROW(q.Last(), EFDException);
    // Neither failed move may change the position: the record is still 100.
    EXPECT_EQ(q.Fields(0).AsInteger(), 100);
    // Posting a row in hand still works.
    {
        TUpdateToCommit commit(true);
        q.Edit();
        // The post finds its row by the key and needs no cursor. The id changes from 100 to -100,
        // and the second connection sees it because the post is committed at once.
        q.Fields(0).SetAsString(QStringLiteral("-100"));
        q.Post();
        EXPECT_EQ(Seen(QStringLiteral("SELECT count(*) FROM kx_grid.big WHERE id = -100")), u"1");
    }

    // A failing fetch inside a transaction leaves it usable.
    Conn().StartTransaction();
    TFDQuery bad(&Conn());
    bad.SetParamCreate(false);
    bad.SetFetchPageSize(10);
    bad.Open(QStringLiteral("SELECT 1 / (g - 50) FROM generate_series(1, 100) g"));
    // Row 50 divides by zero. It lies beyond the first page of ten, so Open succeeds and the error
    // comes up during the move.
    EXPECT_THROW(bad.MoveBy(60), EFDDBEngineException);
    // The failed fetch must be undone on its own, since a failed transaction would refuse the next
    // statement.
    EXPECT_FALSE(Conn().InFailedTransaction());
    EXPECT_NO_THROW(Conn().ExecSQL(QStringLiteral("SELECT 1")));

    // So does a fetch stopped by Escape.
    TFDQuery slow(&Conn());
    slow.SetParamCreate(false);
    slow.SetFetchPageSize(10);
    slow.Open(QStringLiteral("SELECT g, pg_sleep(0.01) FROM generate_series(1, 2000) g"));
    // A wait handler that returns true asks for the running statement to be stopped, which stands
    // in for the key press here. The server then reports 57014, a cancelled query.
    const auto old = SetFDWaitHandler([] { return true; });
    EXPECT_EQ(EngineError([&] { slow.MoveBy(1500); }).SQLState(), u"57014");
    SetFDWaitHandler(old);
    EXPECT_FALSE(Conn().InFailedTransaction());
    // The stopped move leaves the dataset on its first record, with the rows it already had.
    EXPECT_EQ(slow.Fields(0).AsInteger(), 1);
    Conn().Rollback();
}

// The server stores a held cursor's rows at COMMIT; rows read before must not be computed again
// then, nor on a later read: each row of a volatile query is computed once.
TEST_F(DatasetTest, VolatileRowsAreComputedOnceWhereverTheCursorOpens) {
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "outside a transaction");
        // A new sequence in each round starts at 1, so its value counts how many rows the server
        // has computed.
        Conn().ExecSQL(QStringLiteral("DROP SEQUENCE IF EXISTS kx_grid.s"));
        Conn().ExecSQL(QStringLiteral("CREATE SEQUENCE kx_grid.s"));
        if (inTransaction) Conn().StartTransaction();
        TFDQuery q(&Conn());
        q.SetParamCreate(false);
        q.SetFetchPageSize(10);
        // Two pages of ten rows can be held. Moving on to record 25 therefore pushes out the first
        // page, and First has to ask the server again.
        q.SetMaxCachedPages(2);
        q.Open(QStringLiteral("SELECT nextval('kx_grid.s') AS v FROM generate_series(1, 50)"));
        q.MoveBy(24);
        EXPECT_EQ(q.Fields(0).AsInteger(), 25);
        if (inTransaction) Conn().Commit();
        q.First();  // its page was dropped: read again from the server
        // A row computed a second time would carry a later sequence value than 1.
        EXPECT_EQ(q.Fields(0).AsInteger(), 1);
        q.Last();
        EXPECT_EQ(q.Fields(0).AsInteger(), 50);
        EXPECT_EQ(q.RecordCount(), 50);
        TFDQuery seq(&Conn());
        seq.SetParamCreate(false);
        seq.Open(QStringLiteral("SELECT last_value FROM kx_grid.s"));
        // Fifty rows used exactly fifty values, so reading, committing and reading again computed
        // none of them twice.
        EXPECT_EQ(seq.Fields(0).AsInteger(), 50);
    }
}

// Outside a transaction the first page comes from a transaction of the query's own; its
// COMMIT stores the rest while the rows show, and the connection is idle to everyone else.
TEST_F(DatasetTest, OutsideATransactionTheFirstPageShowsBeforeTheRestIsStored) {
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.SetFetchPageSize(100);
    {
        TStatementCapture capture;
        // The text ends in a line comment, so anything put after it on the same line would be
        // swallowed. The semicolon inside the comment must do no harm either.
        q.Open(QStringLiteral("SELECT g FROM generate_series(1, 1000) g -- the last line;"));
        QStringList sent;
        for (const auto& s : capture.Sent) sent << s.Text.section(u' ', 0, 0);
        // FETCH comes before COMMIT, which is what makes the first page available before the
        // server stores the rest.
        EXPECT_EQ(sent, (QStringList{QStringLiteral("START"), QStringLiteral("DECLARE"),
                                     QStringLiteral("FETCH"), QStringLiteral("COMMIT")}));
    }
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    EXPECT_FALSE(Conn().InTransaction());
    // Right after Open just the first page is in hand. The dataset becomes sequenced, with a known
    // count, once the storing is done.
    EXPECT_FALSE(q.IsSequenced());
    q.WaitStored();
    EXPECT_TRUE(q.IsSequenced());
    EXPECT_EQ(q.RecordCount(), 1000);
    q.Last();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1000);

    // A result that fits its first page is stored before Open returns.
    TFDQuery small(&Conn());
    small.SetParamCreate(false);
    // A closing semicolon in the text is accepted, although the statement is sent inside a cursor
    // declaration.
    small.Open(QStringLiteral("SELECT 1;"));
    EXPECT_TRUE(small.IsSequenced());
    EXPECT_FALSE(Conn().InTransaction());

    // An error in the statement or its first page ends the query's transaction.
    TFDQuery bad(&Conn());
    bad.SetParamCreate(false);
    // SQLSTATE 22012 is division by zero. The failed Open must leave the query inactive and must
    // not leave its own transaction open.
    EXPECT_EQ(EngineError([&] {
                  bad.Open(QStringLiteral("SELECT 1 / 0 FROM generate_series(1, 5000)"));
              }).SQLState(),
              u"22012");
    EXPECT_FALSE(bad.Active());
    EXPECT_FALSE(Conn().InTransaction());
    const EFDDBEngineException e = EngineError([&] { bad.Open(QStringLiteral("SELECT nosuchcolumn")); });
    EXPECT_EQ(e.SQLState(), u"42703");
    // The position counts from the start of the caller's text: "SELECT " takes seven characters,
    // so the unknown column begins at 8. The declaration put in front must not be counted.
    EXPECT_EQ(e.Position(), 8);
    EXPECT_FALSE(Conn().InTransaction());
}

TEST_F(DatasetTest, AFailureWhileStoringIsReported) {
    // Row 5000 divides by zero, far beyond the first page of 100, so Open succeeds and the failure
    // comes while the rest is being stored.
    const QString failing = QStringLiteral("SELECT 1 / (g - 5000) FROM generate_series(1, 10000) g");
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.SetFetchPageSize(100);
    q.Open(failing);
    EXPECT_EQ(EngineError([&] { q.WaitStored(); }).SQLState(), u"22012");
    // Rows in hand still read; reading on says why there are no more.
    q.MoveBy(50);
    // Record 51 is 1 / (51 - 5000), which is 0 in integer division.
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
    // Record 551 was not fetched, so the move needs the server and raises the error from the
    // storing again, instead of acting as if the result ended there.
    EXPECT_EQ(EngineError([&] { q.MoveBy(500); }).SQLState(), u"22012");
    EXPECT_FALSE(Conn().InTransaction());
    EXPECT_EQ(Conn().ExecSQL(QStringLiteral("SELECT 1")), 1);

    // Nobody asks: the failure shows once the program is idle.
    std::vector<QString> shown;
    // The routine collects the texts instead of showing them. It refers to a local variable, so it
    // is removed as soon as the wait is over.
    SetShowExceptionRoutine([&](std::exception_ptr e) { shown.push_back(ExceptionText(e)); });
    TFDQuery quiet(&Conn());
    quiet.SetParamCreate(false);
    quiet.SetFetchPageSize(100);
    quiet.Open(failing);
    // The wait keeps the event loop running, which the idle report needs, and gives up after 30
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }, 30000));
    SetShowExceptionRoutine({});
    // The failure is reported once, not again on later idle turns.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(Conn().InTransaction());

    // Closing a result that is still being stored stops the storing, silently.
    Conn().ExecSQL(QStringLiteral("CREATE SEQUENCE kx_grid.slow"));
    TFDQuery slow(&Conn());
    slow.SetParamCreate(false);
    slow.SetFetchPageSize(10);
    // At a hundredth of a second per row, storing all 3000 rows would take about 30 seconds, so
    // Close comes while it is still running.
    slow.Open(
        QStringLiteral("SELECT nextval('kx_grid.slow'), pg_sleep(0.01) FROM generate_series(1, 3000) g"));
    slow.Close();
    EXPECT_FALSE(Conn().InTransaction());
    TFDQuery seq(&Conn());
    seq.SetParamCreate(false);
    seq.Open(QStringLiteral("SELECT last_value FROM kx_grid.slow"));
    // Sequence values are not given back on a rollback, so the last value shows how far the server
    // got. Anything under 3000 means the storing was cut short.
    EXPECT_LT(seq.Fields(0).AsInteger(), 3000);
}

// Housekeeping inside a transaction stands under a savepoint: closing a cursor that a rollback
// to a savepoint already dropped leaves the transaction usable.
TEST_F(DatasetTest, ClosingACursorARollbackDroppedKeepsTheTransaction) {
    // The second call nests inside the first, so the Rollback below undoes just the inner level.
    // The cursor was opened at that level and goes with it, while the outer transaction lives on.
    Conn().StartTransaction();
    Conn().StartTransaction();
    TFDQuery q(&Conn());
    q.SetParamCreate(false);
    q.Open(QStringLiteral("SELECT g FROM generate_series(1, 10) g"));
    Conn().Rollback();
    try {
        q.Close();  // the program's error filter drops this error; the layer alone raises it
    } catch (const EFDDBEngineException& e) {
        // 34000 is the server's code for a cursor that does not exist. Other engine errors fail
        // the test here.
        EXPECT_EQ(e.SQLState(), u"34000");
    }
    // The failed close must not have spoiled the outer transaction, which still runs a statement
    // before it is rolled back.
    EXPECT_FALSE(Conn().InFailedTransaction());
    EXPECT_EQ(Conn().ExecSQL(QStringLiteral("SELECT 1")), 1);
    Conn().Rollback();
}

}  // namespace
