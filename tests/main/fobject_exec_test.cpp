// The connection window's statement runner and catalog lists against the sandbox.

#include <gtest/gtest.h>

#include <QTimer>

#include "controls/fddlexec.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"

#include "dbcapture.h"
#include "fobject_fixture.h"
#include "platform/db/fderror.h"
#include "platform/exception.h"

namespace {

using kxtest::ConnectionWindow;
using kxtest::TStatementCapture;

// Runs a real connection window against a sandbox PostgreSQL server and checks what it sends, what
// it returns and what it leaves in the database. The tests follow one path: prepare objects
// through Conn(), log on with Logon, call the window, then compare results, closing the window at
// the end. Two observers stand outside the window: TStatementCapture holds the texts and values
// sent, and Conn() is a separate session, which sees the window's work only once it is committed.
// Settings in GlobalOption and forced server versions are put in place before Logon, because the
// window's state after logging on depends on them.
class StatementRunner : public ConnectionWindow {
protected:
    // Whether the second connection sees the table.
    bool Visible(const QString& Table) {
        // The count covers relations of that name in every schema, so "1" also means that no other
        // schema has one. An uncommitted table counts as "0" here.
        return Scalar(Conn(), u"SELECT count(*) FROM pg_class WHERE relname = '"_qs + Table + u"'"_qs) ==
               u"1";
    }
};

TEST_F(StatementRunner, ListsRunTheirBlocksAndStopOrGoOnAfterErrors) {
    TfrmObject* W = Logon(u"Sales"_qs);
    // Created after Logon, so the statements compared below are those of the calls under test.
    TStatementCapture Capture;
    // Five lines: two statements; the blank block between the ";" lines is not sent.
    const QStringList Two = {u"CREATE TABLE \"Sales\".a (x int)"_qs, u"  ;  "_qs, u""_qs, u";"_qs,
                             u"CREATE TABLE \"Sales\".b (x int DEFAULT '1'::int);"_qs};
    // The return value is the number of failed blocks. With false an error is thrown instead of
    // counted, so a normal return is 0.
    EXPECT_EQ(W->ExecuteSQL(Two, false), 0);
    const auto Creates = Capture.Starting({u"CREATE"_qs});
    ASSERT_EQ(Creates.size(), 2u);
    // The text goes out as written: the ";" at the end of a longer line is kept, and "::int" is
    // not taken for a parameter.
    EXPECT_EQ(Creates[1].Text, u"CREATE TABLE \"Sales\".b (x int DEFAULT '1'::int);"_qs);
    EXPECT_TRUE(Visible(u"b"_qs));

    // Stops at the first error; with IgnoreError runs on and counts the failures.
    const QStringList Failing = {u"CREATE TABLE \"Sales\".a (x int)"_qs, u";"_qs,
                                 u"CREATE TABLE \"Sales\".c (x int)"_qs};
    // Table a exists from the first list, so the first block fails. Without IgnoreError the block
    // for c is not reached; with it, the same list gives one failure and creates c.
    EXPECT_THROW(W->ExecuteSQL(Failing, false), EFDDBEngineException);
    EXPECT_FALSE(Visible(u"c"_qs));
    EXPECT_EQ(W->ExecuteSQL(Failing, true), 1);
    EXPECT_TRUE(Visible(u"c"_qs));
    // Two statements in one block fail.
    EXPECT_EQ(W->ExecuteSQL(QStringList{u"SELECT 1; SELECT 2"_qs}, true), 1);
    W->close();
}

TEST_F(StatementRunner, InsideTheEditTransactionFailuresKeepTheOtherBlocks) {
    // With this option off the window works inside an open transaction from logon on, so nothing
    // shows on Conn() until a COMMIT.
    GlobalOption.UpdateToCommit = false;
    TfrmObject* W = Logon(u"Sales"_qs);
    EXPECT_TRUE(W->dbsMain().InTransaction());
    const QStringList Blocks = {u"CREATE TABLE \"Sales\".a (x int)"_qs, u";"_qs, u"SELECT 1/0"_qs, u";"_qs,
                                u"CREATE TABLE \"Sales\".b (x int)"_qs};
    // PostgreSQL refuses further statements in a transaction after an error until something is
    // rolled back. Here 1/0 fails between two good blocks, yet a survives and b is still created,
    // so only the failed block may be undone, not the transaction.
    EXPECT_EQ(W->ExecuteSQL(Blocks, true), 1);
    EXPECT_FALSE(W->dbsMain().InFailedTransaction());
    EXPECT_FALSE(Visible(u"a"_qs));  // not committed yet
    W->ExecuteSQL(u"COMMIT"_qs);
    EXPECT_TRUE(Visible(u"a"_qs));
    EXPECT_TRUE(Visible(u"b"_qs));
    // After COMMIT, even a failed one, the connection is in a transaction again.
    EXPECT_TRUE(W->dbsMain().InTransaction());
    // A COMMIT in a failed transaction cannot keep its work, so the call has to raise. The window
    // must still end up in a new, usable transaction, or every later statement would be refused.
    kxtest::FailTransaction(W->dbsMain());
    EXPECT_ANY_THROW(W->ExecuteSQL(u"COMMIT"_qs));
    EXPECT_TRUE(W->dbsMain().InTransaction());
    EXPECT_FALSE(W->dbsMain().InFailedTransaction());
    W->close();
}

TEST_F(StatementRunner, ParametersAndTheSharedQuery) {
    TfrmObject* W = Logon(u"Sales"_qs);
    TStatementCapture Capture;
    // Values go to names in order of first appearance, not alphabetically: B gets "1" and A gets
    // "2", so B || A || B is "121". The "::" inside the literal and the cast after it are not
    // markers.
    TFDQuery& Q = W->OpenSQL(u"SELECT :B || :A || :B, '::' || 'x'::text"_qs, {u"1"_qs, u"2"_qs});
    EXPECT_EQ(Q.Fields(0).AsString(), u"121");
    EXPECT_EQ(Q.Fields(1).AsString(), u"::x");
    // A later call closes the result; reading it raises.
    W->ExecuteSQL(u"SELECT 1"_qs);
    EXPECT_FALSE(Q.Active());
    EXPECT_THROW((void)Q.Fields(0), EFDException);
    // A wrong number of values is refused before anything is sent.
    Capture.Clear();
    EXPECT_THROW(W->ExecuteSQL(u"SELECT :A, :B"_qs, {u"1"_qs}), EFDException);
    EXPECT_TRUE(Capture.Starting({u"SELECT"_qs}).empty());
    W->ExecuteSQL(u"CREATE TABLE \"Sales\".t (v text)"_qs);
    // The apostrophe would end a quoted literal if the value were pasted into the text. It arrives
    // unchanged when passed as a parameter.
    W->ExecuteSQL(u"INSERT INTO \"Sales\".t VALUES (:V)"_qs, {u"it's"_qs});
    EXPECT_EQ(Scalar(Conn(), u"SELECT v FROM \"Sales\".t"_qs), u"it's");
    // The first text is chosen when the server is at least the given version, so the server's own
    // version still gives "new" and one above it gives "old".
    EXPECT_EQ(W->VerStr(W->DBVer(), u"new"_qs, u"old"_qs), u"new");
    EXPECT_EQ(W->VerStr(W->DBVer() + 1, u"new"_qs, u"old"_qs), u"old");
    W->close();
}

TEST_F(StatementRunner, CatalogLists) {
    Conn().ExecSQL(u"CREATE TABLE \"Sales\".point (x int)"_qs);
    Conn().ExecSQL(u"CREATE TYPE \"Sales\".mood AS ENUM ('a')"_qs);
    Conn().ExecSQL(u"CREATE FUNCTION \"Sales\".f() RETURNS int LANGUAGE sql AS 'SELECT 1'"_qs);
    Conn().ExecSQL(u"CREATE VIEW public.v AS SELECT 1 AS a"_qs);
    TfrmObject* W = Logon(u"Sales"_qs);
    // One list serves all the calls. The exact comparisons further down hold only because a call
    // replaces what the list held before.
    QStringList L;
    W->GetUser(L, true);
    EXPECT_TRUE(L.contains(kxtest::Server().user));
    // With true the list ends with "public", which is not a user but stands for everyone in
    // grants.
    EXPECT_EQ(L.last(), u"public");
    W->GetRole(L);
    EXPECT_TRUE(L.contains(u"pg_monitor"));
    W->GetTBS(L);
    EXPECT_TRUE(L.contains(u"pg_default"));
    // This server has no EDB imitation loaded, and asking it for database links raises an error
    // rather than giving an empty list.
    EXPECT_ANY_THROW(W->GetDBLink(L));

    W->GetObject(L, u"Sales"_qs, u"TABLE"_qs);
    EXPECT_EQ(L, QStringList{u"point"_qs});
    W->GetObject(L, u"Sales"_qs, u"FUNCTION"_qs);
    EXPECT_EQ(L, QStringList{u"f"_qs});
    W->GetObject(L, u"Sales"_qs, u"TYPE"_qs);
    EXPECT_TRUE(L.contains(u"mood"));
    // A blank schema lists every schema's objects.
    W->GetObject(L, u" "_qs, u"VIEW"_qs);
    EXPECT_TRUE(L.contains(u"v"));
    EXPECT_TRUE(L.contains(u"pg_stat_activity"));
    // A try block is used because the message is checked too: it must name the kind that was
    // refused.
    try {
        W->GetObject(L, u"Sales"_qs, u"INDEX"_qs);
        ADD_FAILURE() << "no error for a kind without a list";
    } catch (const EKxException& E) {
        EXPECT_TRUE(E.Message().contains(u"INDEX"));
    }

    W->GetDataType(L, 0);
    // Array forms are listed beside their base types, and user types carry their schema without
    // quotes even when it has capitals. The plain "point" is the built-in type, although Sales
    // also has a table of that name.
    for (const char16_t* Name : {u"timestamp(6) without time zone[]", u"serial", u"interval DAY TO SECOND[]",
                                 u"integer", u"point", u"Sales.mood", u"Sales.mood[]"})
        EXPECT_TRUE(L.contains(QString::fromUtf16(Name))) << QString::fromUtf16(Name).toStdString();
    // The first three are pseudo-types, which no column can have. The last one must not appear
    // under this spelling, without a precision.
    for (const char16_t* Name : {u"void", u"record", u"trigger", u"timestamp with time zone"})
        EXPECT_FALSE(L.contains(QString::fromUtf16(Name))) << QString::fromUtf16(Name).toStdString();
    // Built-in types come ahead of the user types.
    EXPECT_EQ(L.indexOf(u"bigserial"_qs) < L.indexOf(u"Sales.mood"_qs), true);
    W->close();
}

TEST_F(StatementRunner, SchemaAndObjectListsOfTheCatalog) {
    // Temporary tables of two connections: two temporary schemas, folded into one entry.
    Conn().ExecSQL(u"CREATE TEMP TABLE tmp1 (x int)"_qs);
    // PostgreSQL gives each session its own numbered schema for temporary tables, so a second
    // session is needed to get two of them.
    auto Other = NewConnection();
    Other->ExecSQL(u"CREATE TEMP TABLE tmp2 (x int)"_qs);
    Conn().ExecSQL(u"CREATE SCHEMA s2"_qs);
    Conn().ExecSQL(u"CREATE TABLE \"Sales\".parted (k int) PARTITION BY RANGE (k)"_qs);
    Conn().ExecSQL(
        u"CREATE TABLE \"Sales\".part1 PARTITION OF \"Sales\".parted FOR VALUES FROM (0) TO (10)"_qs);
    Conn().ExecSQL(u"CREATE TABLE s2.other (k int)"_qs);
    Conn().ExecSQL(u"CREATE FUNCTION \"Sales\".g(int) RETURNS int LANGUAGE sql AS 'SELECT 1'"_qs);
    Conn().ExecSQL(u"CREATE FUNCTION \"Sales\".g(text) RETURNS int LANGUAGE sql AS 'SELECT 2'"_qs);
    TfrmObject* W = Logon(u"Sales"_qs);
    QStringList L;
    W->GetSchemaInfo(L, true);
    // Two schemas such as pg_temp_3 and pg_temp_4 must give a single "pg_temp" entry.
    EXPECT_EQ(L.count(u"pg_temp"_qs), 1);
    for (const char16_t* Name : {u"pg_toast", u"pg_toast_temp", u"pg_catalog"})
        EXPECT_TRUE(L.contains(QString::fromUtf16(Name))) << QString::fromUtf16(Name).toStdString();
    // With false, pg_catalog stays while the temporary and toast schemas are left out.
    W->GetSchemaInfo(L, false);
    EXPECT_FALSE(L.contains(u"pg_toast"_qs));
    EXPECT_FALSE(L.contains(u"pg_temp"_qs));
    EXPECT_TRUE(L.contains(u"pg_catalog"_qs));

    W->GetObject(L, u"Sales"_qs, u"TABLE"_qs);
    // A partition is listed beside its partitioned table, as both are tables, and the names come
    // sorted.
    EXPECT_EQ(L, (QStringList{u"part1"_qs, u"parted"_qs}));
    W->GetObject(L, u"Sales"_qs, u"FUNCTION"_qs);
    // Each overload is an entry of its own, so g(int) and g(text) give the same name twice.
    // Removing duplicates would hide one.
    EXPECT_EQ(L, (QStringList{u"g"_qs, u"g"_qs}));
    W->GetObject(L, QString(), u"TABLE"_qs);
    EXPECT_TRUE(L.contains(u"parted"_qs));
    EXPECT_TRUE(L.contains(u"other"_qs));
    W->close();
}

TEST_F(StatementRunner, ObjectListStatementTexts) {
    TfrmObject* W = Logon(u"Sales"_qs);
    // The exact texts of two kinds, as a later window opens them.
    const QString Sql = W->ObjectListSQL(u"TABLE"_qs, true);
    // The double space belongs to the expected text, so tidying the SQL breaks this check.
    EXPECT_TRUE(Sql.startsWith(u"SELECT  TblInf.relname "_qs)) << Sql.toStdString();
    EXPECT_TRUE(Sql.contains(u"TblNsp.nspname = :SCHEMA"_qs));
    EXPECT_TRUE(Sql.endsWith(u" ORDER BY      TblInf.relname"_qs));
    EXPECT_TRUE(W->ObjectListSQL(u"DATABASE LINK"_qs, true).contains(u"Nsp.nspname = :SCHEMA"_qs));
    // With false there is no schema marker, so the statement can be opened without a value.
    EXPECT_FALSE(W->ObjectListSQL(u"VIEW"_qs, false).contains(u":SCHEMA"_qs));
    W->close();
}

// The statement of a sent text, without the cursor declaration that opens it.
QString Unwrapped(const QString& Sent) {
    const QString Declare = u"SCROLL CURSOR WITH HOLD FOR "_qs;
    const qsizetype At = Sent.indexOf(Declare);
    // Text that is not a cursor declaration comes back unchanged, so callers need not know how a
    // query was sent.
    if (!Sent.startsWith(u"DECLARE "_qs) || At < 0) return Sent;
    QString Query = Sent.mid(At + Declare.size());
    const QString With = u"WITH kx_rows AS MATERIALIZED ("_qs, Rest = u"\n) SELECT * FROM kx_rows"_qs;
    // Both ends must match before anything is cut. "DECLARE c SCROLL CURSOR WITH HOLD FOR SELECT
    // 1" gives "SELECT 1", and so does the same query inside the kx_rows wrapper.
    if (Query.startsWith(With) && Query.endsWith(Rest))
        Query = Query.mid(With.size(), Query.size() - With.size() - Rest.size());
    return Query;
}

TEST_F(StatementRunner, BlockEndsAndParameterMarkers) {
    TfrmObject* W = Logon(u"Sales"_qs);
    TStatementCapture Capture;
    // Only a line that trims to ";" ends a block; a block keeps its lines as they stand.
    struct Case {
        QStringList Lines;
        QStringList Sent;
    };
    // Lines of a block are joined with CR LF. In the second case "  2 AS y;" does not trim to ";"
    // and so stays in the block. In the third the blank first block is dropped, the last needs no
    // closing ";", and its empty last line leaves a final CR LF. The fourth has only blank blocks
    // and sends nothing.
    const Case Cases[] = {
        {{u"SELECT 1"_qs, u" ; "_qs, u"SELECT 2"_qs}, {u"SELECT 1"_qs, u"SELECT 2"_qs}},
        {{u"SELECT 1 AS x,"_qs, u"  2 AS y;"_qs, u"\t;"_qs}, {u"SELECT 1 AS x,\r\n  2 AS y;"_qs}},
        {{u""_qs, u"  "_qs, u";"_qs, u"-- note"_qs, u"SELECT 3"_qs, u""_qs}, {u"-- note\r\nSELECT 3\r\n"_qs}},
        {{u"\t"_qs, u";"_qs, u";"_qs}, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Lines.join(u'|').toStdString());
        Capture.Clear();
        EXPECT_EQ(W->ExecuteSQL(C.Lines, false), 0);
        // The whole list is compared, so an extra statement, such as one for a blank block, fails
        // the case.
        EXPECT_EQ(Capture.Texts(), C.Sent);
    }

    // Without values ":" is never a marker.
    Capture.Clear();
    W->ExecuteSQL(u"select 1::int"_qs);
    ASSERT_EQ(Capture.Sent.size(), 1u);
    EXPECT_EQ(Capture.Sent[0].Text, u"select 1::int");
    EXPECT_TRUE(Capture.Sent[0].Values.empty());
    // With values: one a distinct name in order of first use; a cast after a marker stays a cast.
    Capture.Clear();
    W->ExecuteSQL(u"select :A::text || :B || :A"_qs, {u"x"_qs, u"y"_qs});
    ASSERT_EQ(Capture.Sent.size(), 1u);
    EXPECT_EQ(Capture.Sent[0].Values,
              (std::vector<std::optional<QByteArray>>{kxtest::V("x"), kxtest::V("y")}));
    // A is "x" and B is "y", so A || B || A reads "xyx": the second :A reuses the first value and
    // takes no third one.
    EXPECT_EQ(W->OpenSQL(u"select :A::text || :B || :A"_qs, {u"x"_qs, u"y"_qs}).Fields(0).AsString(), u"xyx");
    // Three values for two names: refused before anything is sent.
    Capture.Clear();
    EXPECT_THROW(W->ExecuteSQL(u"select :A::text || :B || :A"_qs, {u"x"_qs, u"y"_qs, u"z"_qs}), EFDException);
    EXPECT_THROW(W->OpenSQL(u"select :A::text || :B || :A"_qs, {u"x"_qs, u"y"_qs, u"z"_qs}), EFDException);
    // (Closing the last call's cursor is all that goes out.)
    EXPECT_TRUE(Capture.Texts().filter(u"||"_qs).isEmpty()) << Capture.Texts().join(u'\n').toStdString();
    W->close();
}

TEST_F(StatementRunner, VersionChoiceAtAForcedServer) {
    // Replaces the version text the window works from, while the real server stays the same. It
    // must exist before Logon.
    kxtest::TForcedServer Forced("PostgreSQL 9.4.0 on x86_64-pc-linux-gnu, compiled by gcc");
    TfrmObject* W = Logon(u"Sales"_qs);
    // 9.4.0 becomes 9 * 10000 + 4 * 100 + 0 = 90400. The three choices below sit on and beside
    // that number, so the test stops here if it differs.
    ASSERT_EQ(W->DBVer(), 90400);
    EXPECT_EQ(W->VerStr(90400, u"S1"_qs, u"S2"_qs), u"S1");
    EXPECT_EQ(W->VerStr(90399, u"S1"_qs, u"S2"_qs), u"S1");
    EXPECT_EQ(W->VerStr(90401, u"S1"_qs, u"S2"_qs), u"S2");
    W->close();
}

TEST_F(StatementRunner, EdbSchemaListsLeaveOutPackages) {
    kxtest::LoadEdbImitation(Database(), true);
    // "#" is the escape character, so "#_" matches a real underscore instead of any character.
    // Names beginning with pg_ are dropped and pg_catalog is let back in.
    const QString Plain =
        u" SELECT nspname AS \"schema_name\" FROM pg_namespace WHERE ( NOT(nspname LIKE 'pg#_%' escape '#') "
        u"OR "
        u"nspname = 'pg_catalog' )"_qs;
    // The CASE turns numbered schemas such as pg_temp_3 into "pg_temp", and DISTINCT then merges
    // the equal names into one row.
    const QString Tree =
        u" SELECT DISTINCT CASE WHEN nspname LIKE 'pg#_temp%' escape '#' THEN 'pg_temp' WHEN nspname LIKE "
        u"'pg#_toast#_temp%' escape '#' THEN 'pg_toast_temp' ELSE nspname END \"schema_name\" FROM "
        u"pg_namespace "
        u"WHERE (NOT(nspname LIKE 'pg#_%' escape '#') OR (nspname = 'pg_catalog') OR (nspname LIKE "
        u"'pg#_temp%' "
        u"escape '#') OR (nspname LIKE 'pg#_toast' escape '#') OR (nspname LIKE 'pg#_toast#_temp%' escape "
        u"'#'))"_qs;
    struct Case {
        const char* Version;
        int DBVer;
        // The condition added for this version. The 9.1 form drops every namespace that has a
        // parent; the 9.2 form drops it only if nspobjecttype is also 0, so addr_type appears
        // there.
        QString Clause;
        bool ObjectTypeListed;  // addr_type: a nested namespace that is no package
    };
    const Case Cases[] = {
        {"PostgreSQL 9.1.0 (EnterpriseDB Advanced Server 9.1.0) on x86_64-pc-linux-gnu", 90100,
         u" AND ( NOT(nspparent != 0)  )"_qs, false},
        {"PostgreSQL 9.2.0 (EnterpriseDB Advanced Server 9.2.0) on x86_64-pc-linux-gnu", 90200,
         u" AND ( NOT((nspparent != 0) AND (nspobjecttype = 0)) )"_qs, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Version);
        kxtest::TForcedServer Forced(C.Version);
        TfrmObject* W = Logon(u"Sales"_qs);
        EXPECT_EQ(W->DBVer(), C.DBVer);
        EXPECT_TRUE(W->g_bPostgresPlus());
        for (bool ObjList : {false, true}) {
            // A new capture for each pass, so exactly one schema query is expected in it.
            TStatementCapture Capture;
            QStringList L;
            W->GetSchemaInfo(L, ObjList);
            const QStringList Lists = Capture.Texts().filter(u"FROM pg_namespace"_qs);
            ASSERT_EQ(Lists.size(), 1);
            // The query may travel inside a cursor declaration, so it is unwrapped first. The
            // comparison is exact, spaces included.
            EXPECT_EQ(Unwrapped(Lists[0]), (ObjList ? Tree : Plain) + C.Clause + u" ORDER BY 1"_qs);
            EXPECT_TRUE(L.contains(u"Sales"_qs));
            EXPECT_TRUE(L.contains(u"edbsim_demo"_qs));
            EXPECT_FALSE(L.contains(u"emp_admin"_qs));
            EXPECT_FALSE(L.contains(u"emp_consts"_qs));
            EXPECT_EQ(L.contains(u"addr_type"_qs), C.ObjectTypeListed);
        }
        W->close();
        // Carries out deletions that were posted for later, which sendPostedEvents does when asked
        // for this event type by name. The old window is then gone before the forced version ends
        // and the next pass logs on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(StatementRunner, EdbObjectListsRunUnderTheImitation) {
    kxtest::LoadEdbImitation(Database(), true);
    struct Case {
        QString Kind, Schema;
        QStringList Names;
    };
    // For the last two entries the package name is passed as the schema, since a package is a
    // namespace that holds its own routines.
    const QList<Case> Cases = {
        // Every package, also one without a body.
        {u"PACKAGE BODY"_qs, u"edbsim_demo"_qs, {u"emp_admin"_qs, u"emp_consts"_qs}},
        {u"SYNONYM"_qs, u"edbsim_demo"_qs, {u"emp_syn"_qs}},
        // Links are listed by the schemas their owner owns.
        {u"DATABASE LINK"_qs, u"edbsim_demo"_qs, {u"remote_link"_qs}},
        {u"DATABASE LINK"_qs, u"Sales"_qs, {}},
        // Procedures and functions of a package are told apart on every EDB version.
        {u"PROCEDURE"_qs, u"emp_admin"_qs, {u"reset"_qs}},
        {u"FUNCTION"_qs, u"emp_admin"_qs, {u"get_count"_qs}},
    };
    // The versions lie on either side of PostgreSQL 11, which replaced the proisagg and
    // proiswindow columns of pg_proc with prokind, so a routine query that suits one may fail on
    // the other.
    for (const char* Version :
         {"PostgreSQL 10.5 (EnterpriseDB Advanced Server 10.5) on x86_64-pc-linux-gnu",
          "PostgreSQL 11.2 (EnterpriseDB Advanced Server 11.2) on x86_64-pc-linux-gnu"}) {
        SCOPED_TRACE(Version);
        kxtest::TForcedServer Forced(Version);
        TfrmObject* W = Logon(u"Sales"_qs);
        ASSERT_TRUE(W->g_bPostgresPlus());
        for (const Case& C : Cases) {
            SCOPED_TRACE(C.Kind.toStdString() + " in " + C.Schema.toStdString());
            QStringList L;
            // An exception would end the whole test. Caught here, it is recorded with its message
            // and the remaining kinds still run.
            try {
                W->GetObject(L, C.Schema, C.Kind);
            } catch (const EKxException& E) {
                ADD_FAILURE() << E.Message().toStdString();
            }
            // L is new for each case, so an empty expected list means that the query ran and found
            // nothing.
            EXPECT_EQ(L, C.Names);
        }
        // A blank schema: the links of every schema.
        QStringList L;
        W->GetObject(L, QString(), u"DATABASE LINK"_qs);
        EXPECT_TRUE(L.contains(u"remote_link"_qs));
        W->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(StatementRunner, DataTypesOfTheObjectsFixture) {
    kxtest::LoadObjects(Conn());
    TfrmObject* W = Logon(u"Sales"_qs);
    QStringList L;
    W->GetDataType(L, 0);
    // User types qualified by their schema; the table s2.point hides no built-in type.
    for (const char16_t* Name : {u"timestamp(6) without time zone[]", u"serial", u"interval DAY TO SECOND[]",
                                 u"s1.en", u"s1.en[]", u"s1.rg", u"Mixed Case.mc", u"point"})
        EXPECT_EQ(L.count(QString::fromUtf16(Name)), 1) << QString::fromUtf16(Name).toStdString();
    // PostgreSQL creates a row type along with each table; s2.point is such a type and must not be
    // offered as a data type.
    for (const char16_t* Name : {u"void", u"record", u"cstring[]", u"cstring", u"s2.point", u"s1.t1"})
        EXPECT_FALSE(L.contains(QString::fromUtf16(Name))) << QString::fromUtf16(Name).toStdString();
    // The role of the fixture has no login.
    W->GetRole(L);
    EXPECT_TRUE(L.contains(u"kxt_nologin"_qs));
    W->GetUser(L, false);
    EXPECT_FALSE(L.contains(u"kxt_nologin"_qs));
    W->close();
}

}  // namespace

namespace {

// The DDL dialog on the real connection window, which begins again after a listed COMMIT or
// ROLLBACK: what each statement did decides, and a failure keeps the transaction's work.
TEST_F(StatementRunner, DdlListWithCommitAndRollbackOnTheEditTransaction) {
    GlobalOption.UpdateToCommit = false;
    // Keeps the dialog open after the run, so that its log can be read below.
    GlobalOption.CloseDDL = false;
    // Created through the second connection, so the table is already committed and the window's
    // ROLLBACK cannot remove it.
    Conn().ExecSQL(u"CREATE TABLE \"Sales\".kx_t (id int PRIMARY KEY)"_qs);
    TfrmObject* W = Logon(u"Sales"_qs);
    W->ExecuteSQL(u"INSERT INTO \"Sales\".kx_t VALUES (1)"_qs);  // the user's pending work
    // The pending 1 is joined by 2, the second 1 breaks the primary key, 3 goes in, and COMMIT
    // saves 1, 2 and 3. Then 4 is undone by ROLLBACK, and 5 is left pending in the transaction
    // begun after it.
    QStringList Lines = {u"INSERT INTO \"Sales\".kx_t VALUES (2)"_qs, u";"_qs,
                         u"INSERT INTO \"Sales\".kx_t VALUES (1)"_qs, u";"_qs,  // taken: fails
                         u"INSERT INTO \"Sales\".kx_t VALUES (3)"_qs, u";"_qs,
                         u"COMMIT"_qs,                              u";"_qs,
                         u"INSERT INTO \"Sales\".kx_t VALUES (4)"_qs, u";"_qs,
                         u"ROLLBACK"_qs,                            u";"_qs,
                         u"INSERT INTO \"Sales\".kx_t VALUES (5)"_qs, u";"_qs};
    // The run goes on after the failure.
    QTimer ErrorStopOff;
    // The dialog exists only once ShowWindow has made it, and the results are read right after
    // that call. A zero-interval timer fires from the event loop during the run and clears the
    // checkbox there.
    QObject::connect(&ErrorStopOff, &QTimer::timeout, [] {
        for (TfrmDDLExec* F : TfrmDDLExec::OpenDialogs()) F->chkErrorStop->setChecked(false);
    });
    ErrorStopOff.start(0);
    // Starts at -1, so a count that was not written cannot pass for a result.
    int Errors = -1;
    TfrmDDLExec::ShowWindow(W, Lines, nullptr, &Errors);
    ErrorStopOff.stop();
    ASSERT_EQ(TfrmDDLExec::OpenDialogs().size(), 1);
    const QString Log = TfrmDDLExec::OpenDialogs().first()->txtLog->text();
    EXPECT_EQ(Errors, 1) << Log.toStdString();
    EXPECT_EQ(Log.count(u"《エラー》"_qs), 1);
    // The log puts the outcome on the line after the statement, so this ties the success mark to
    // the COMMIT itself.
    EXPECT_TRUE(Log.contains(u"COMMIT\r\n《正常終了》"_qs));
    EXPECT_TRUE(Log.contains(u"ROLLBACK\r\n《正常終了》"_qs));
    EXPECT_TRUE(W->dbsMain().InTransaction());
    EXPECT_FALSE(W->dbsMain().InFailedTransaction());
    // Joins the ids in order into one value, so a single comparison shows both missing and surplus
    // rows.
    const QString Rows = u"SELECT string_agg(id::text, ',' ORDER BY id) FROM \"Sales\".kx_t"_qs;
    // Seen from outside, 5 is not there yet. It appears only after the COMMIT below, which shows
    // that the dialog left the last transaction open.
    EXPECT_EQ(Scalar(Conn(), Rows), u"1,2,3");
    W->ExecuteSQL(u"COMMIT"_qs);
    EXPECT_EQ(Scalar(Conn(), Rows), u"1,2,3,5");
    // The dialog was kept open on purpose, so it is deleted here, before its connection window
    // closes.
    for (TfrmDDLExec* F : TfrmDDLExec::OpenDialogs()) delete F;
    W->close();
}

}  // namespace
