// Privilege scripts: the statements made from access lists, and OutputGrant on a real
// connection window reading the sandbox's catalogs.

#include <gtest/gtest.h>

#include <QBuffer>

#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "fobject_fixture.h"
#include "main/fobject_grant.h"
#include "platform/db/fderror.h"
#include "platform/exception.h"
#include "testroles.h"

using namespace Qt::StringLiterals;

// Google Test looks this up by argument type when a comparison fails, so it sits in the global
// namespace beside QString and not in the unnamed one below. Without it a QString counts as a
// container and a failed list comparison prints single characters instead of readable statements.
static void PrintTo(const QString& S, std::ostream* Out) {
    *Out << '"' << S.toStdString() << '"';
}

namespace {

// Builds the expected output from bare statements: the script puts the semicolon on a line of its
// own, so two statements become four entries. An empty list stays empty, which is how the tests
// expect "nothing written".
QStringList WithSemicolons(const QStringList& Statements) {
    QStringList Lines;
    for (const QString& S : Statements) Lines << S << u";"_s;
    return Lines;
}

// Grantee is the raw role name, without quotes. Quoting is the job of GrantStatements, so a name
// quoted here would come out quoted twice.
TGrantAclItem Item(const QString& Grantee, const QString& Privilege, bool Grantable = false) {
    return {Grantee, Privilege, Grantable};
}

// The seven privileges a table's owner holds by default, in the order the script writes them. The
// tests compare whole lists, so the order counts as much as the content.
const QStringList kTablePrivileges{u"DELETE"_s,  u"INSERT"_s,   u"REFERENCES"_s, u"SELECT"_s,
                                   u"TRIGGER"_s, u"TRUNCATE"_s, u"UPDATE"_s};

// The object starts with no items and its flag for class defaults false, so the output can come
// from the items alone. Schema and table names hold a quote, a dot and a space to exercise
// quoting: Mi"x.d must come out as "Mi""x.d".
TEST(GrantStatements, ExplicitListsOnePerGranteeAndPrivilegeInLetterOrder) {
    TGrantObject T{u"TABLE"_s, u"Mi\"x.d"_s, u"a b"_s, u"kx_alice"_s, {}, false, {}, {}};
    // aclexplode's order (bit order) differs from the written order.
    for (const QString& P :
         {u"INSERT"_s, u"SELECT"_s, u"UPDATE"_s, u"DELETE"_s, u"TRUNCATE"_s, u"REFERENCES"_s, u"TRIGGER"_s})
        T.Items << Item(u"kx_alice"_s, P);
    // A role name with a space, a comma and a quote. The comma must not split it into two
    // grantees, and the quote is doubled, giving "kx r,""2".
    T.Items << Item(u"kx r,\"2"_s, u"SELECT"_s, true);
    // The same privilege from two grantors is one statement, with the option one of them gave.
    T.Items << Item(u"kx_joe"_s, u"SELECT"_s) << Item(u"kx_joe"_s, u"SELECT"_s, true)
            << Item(u"kx_joe"_s, u"CREATE"_s);
    // Grantees keep the order in which they first appear in the items, and the privileges are
    // sorted within each grantee. The CREATE item of kx_joe has no line here because CREATE is not
    // a table privilege, and the two SELECT items of kx_joe fold into one.
    QStringList Expected;
    for (const QString& P : kTablePrivileges)
        Expected << u"GRANT "_s + P + u" ON TABLE \"Mi\"\"x.d\".\"a b\" TO \"kx_alice\""_s;
    Expected << u"GRANT SELECT ON TABLE \"Mi\"\"x.d\".\"a b\" TO \"kx r,\"\"2\" WITH GRANT OPTION"_s
             << u"GRANT SELECT ON TABLE \"Mi\"\"x.d\".\"a b\" TO \"kx_joe\" WITH GRANT OPTION"_s;
    EXPECT_EQ(GrantStatements({T}, {}), WithSemicolons(Expected));
}

// With the defaults flag set and no items, the statements must come from the class, the owner and
// the mode. Mode 1 gives EXECUTE or USAGE to PUBLIC before the owner for functions and types, but
// nothing for a procedure. Mode 2 does write the procedure's EXECUTE for an owner that is the
// chosen role.
TEST(GrantStatements, DefaultPrivilegesByClassAndMode) {
    struct Case {
        QString Class;
        int Mode;
        QString Owner;
        // Bare statements without semicolons; the loop below adds them. An empty list means that
        // the case must write nothing.
        QStringList Expected;
    };
    const QString F = u"FUNCTION \"s\".\"f\"(\"int4\")"_s;
    const Case Cases[] = {
        {u"FUNCTION"_s,
         1,
         u"O"_s,
         {u"GRANT EXECUTE ON "_s + F + u" TO \"public\""_s, u"GRANT EXECUTE ON "_s + F + u" TO \"O\""_s}},
        {u"PROCEDURE"_s, 1, u"O"_s, {}},
        {u"PACKAGE"_s, 1, u"O"_s, {}},
        {u"TYPE"_s,
         1,
         u"O"_s,
         {u"GRANT USAGE ON TYPE \"s\".\"f\" TO \"public\""_s, u"GRANT USAGE ON TYPE \"s\".\"f\" TO \"O\""_s}},
        {u"SEQUENCE"_s,
         1,
         u"O"_s,
         {u"GRANT SELECT ON SEQUENCE \"s\".\"f\" TO \"O\""_s,
          u"GRANT UPDATE ON SEQUENCE \"s\".\"f\" TO \"O\""_s,
          u"GRANT USAGE ON SEQUENCE \"s\".\"f\" TO \"O\""_s}},
        // For a role: only what it owns, and no PUBLIC.
        {u"FUNCTION"_s, 2, u"kx app"_s, {u"GRANT EXECUTE ON "_s + F + u" TO \"kx app\""_s}},
        {u"PROCEDURE"_s,
         2,
         u"kx app"_s,
         {u"GRANT EXECUTE ON PROCEDURE \"s\".\"f\"(\"int4\") TO \"kx app\""_s}},
        {u"TABLE"_s, 2, u"other"_s, {}},
        {u"TABLESPACE"_s, 3, u"O"_s, {}},
    };
    for (const Case& C : Cases) {
        // The argument list is passed to the classes without arguments too. Only the function and
        // procedure statements may show it, so \"int4\" turning up after a type or sequence name
        // would fail the case.
        TGrantObject O{C.Class, u"s"_s, u"f"_s, C.Owner, u"\"int4\""_s, true, {}, {}};
        TGrantOptions Options;
        Options.Mode = C.Mode;
        Options.Role = u"kx app"_s;
        // Class and mode are printed with a failure because the nine cases share this one line,
        // and FUNCTION occurs in two modes.
        EXPECT_EQ(GrantStatements({O}, Options), WithSemicolons(C.Expected))
            << C.Class.toStdString() << C.Mode;
    }
}

// kx_app is the beginning of kx_app_ro, so a comparison by prefix or substring would let the
// second role's SELECT through. The grant to PUBLIC is left out too, although kx_app benefits from
// it.
TEST(GrantStatements, RoleModeKeepsOnlyTheRolesItems) {
    TGrantObject T{u"TABLE"_s, u"s"_s, u"t"_s, u"kx_app"_s, {}, false, {}, {}};
    T.Items << Item(u"kx_app"_s, u"SELECT"_s) << Item(u"kx_app_ro"_s, u"SELECT"_s)
            << Item(u"public"_s, u"INSERT"_s);
    TGrantOptions Options;
    Options.Mode = 2;
    Options.Role = u"kx_app"_s;
    EXPECT_EQ(GrantStatements({T}, Options),
              WithSemicolons({u"GRANT SELECT ON TABLE \"s\".\"t\" TO \"kx_app\""_s}));
}

// Column lists follow the table's own statements (its defaults too), column by column, with
// the column's quoted name after each privilege; in role mode only the role's items.
TEST(GrantStatements, ColumnListsAfterTheTablesOwn) {
    // The defaults flag is true here although the columns have lists of their own: a grant on a
    // column does not replace the table's default privileges, so the owner still gets the seven
    // table statements.
    TGrantObject T{u"TABLE"_s, u"s"_s, u"t"_s, u"kx_o"_s, {}, true, {}, {}};
    // The items are out of letter order on purpose. UPDATE before SELECT for one grantee must come
    // out as SELECT, then UPDATE, while the columns keep their given order, so x"y stays ahead of
    // Note. The two INSERT items on Note merge into one statement with the grant option.
    T.Columns << TGrantColumn{u"x\"y"_s,
                              {Item(u"kx b"_s, u"UPDATE"_s), Item(u"kx b"_s, u"SELECT"_s),
                               Item(u"public"_s, u"REFERENCES"_s)}}
              << TGrantColumn{u"Note"_s, {Item(u"kx b"_s, u"INSERT"_s), Item(u"kx b"_s, u"INSERT"_s, true)}};
    QStringList Expected;
    for (const QString& P : kTablePrivileges)
        Expected << u"GRANT "_s + P + u" ON TABLE \"s\".\"t\" TO \"kx_o\""_s;
    Expected << u"GRANT SELECT (\"x\"\"y\") ON TABLE \"s\".\"t\" TO \"kx b\""_s
             << u"GRANT UPDATE (\"x\"\"y\") ON TABLE \"s\".\"t\" TO \"kx b\""_s
             << u"GRANT REFERENCES (\"x\"\"y\") ON TABLE \"s\".\"t\" TO \"public\""_s
             << u"GRANT INSERT (\"Note\") ON TABLE \"s\".\"t\" TO \"kx b\" WITH GRANT OPTION"_s;
    EXPECT_EQ(GrantStatements({T}, {}), WithSemicolons(Expected));

    // The role is not the owner, so the seven default statements drop out, and so does the
    // REFERENCES given to PUBLIC. Three of the eleven statements remain.
    TGrantOptions Role;
    Role.Mode = 2;
    Role.Role = u"kx b"_s;
    EXPECT_EQ(
        GrantStatements({T}, Role),
        WithSemicolons({u"GRANT SELECT (\"x\"\"y\") ON TABLE \"s\".\"t\" TO \"kx b\""_s,
                        u"GRANT UPDATE (\"x\"\"y\") ON TABLE \"s\".\"t\" TO \"kx b\""_s,
                        u"GRANT INSERT (\"Note\") ON TABLE \"s\".\"t\" TO \"kx b\" WITH GRANT OPTION"_s}));
}

TEST(GrantStatements, TablespaceWritesCreateOnly) {
    // A tablespace belongs to no schema, so that field is empty and the name is written without a
    // prefix. The SELECT item must vanish, as CREATE is the one privilege a tablespace has here.
    TGrantObject T{u"TABLESPACE"_s, {}, u"kx ts"_s, u"o"_s, {}, false, {}, {}};
    T.Items << Item(u"kx_bob"_s, u"CREATE"_s, true) << Item(u"public"_s, u"SELECT"_s)
            << Item(u"o"_s, u"CREATE"_s);
    TGrantOptions Options;
    Options.Mode = 3;
    EXPECT_EQ(GrantStatements({T}, Options),
              WithSemicolons({u"GRANT CREATE ON TABLESPACE \"kx ts\" TO \"kx_bob\" WITH GRANT OPTION"_s,
                              u"GRANT CREATE ON TABLESPACE \"kx ts\" TO \"o\""_s}));
}

// Option 0 writes the schema prefix, 1 leaves it out when the object lies in CurrentSchema, and 2
// leaves it out for both objects. The two schemas differ only in case, so with option 1 "Sales"
// loses its prefix and "sales" must keep it.
TEST(GrantStatements, SchemaPrefixByOwnerOption) {
    const TGrantObject Here{u"TABLE"_s, u"Sales"_s, u"t"_s, u"o"_s, {}, false, {Item(u"o"_s, u"SELECT"_s)},
                            {}};
    const TGrantObject There{u"TABLE"_s, u"sales"_s, u"t"_s, u"o"_s, {}, false, {Item(u"o"_s, u"SELECT"_s)},
                             {}};
    const struct {
        int Option;
        QString Here, There;
    } Cases[] = {{0, u"\"Sales\".\"t\""_s, u"\"sales\".\"t\""_s},
                 {1, u"\"t\""_s, u"\"sales\".\"t\""_s},
                 {2, u"\"t\""_s, u"\"t\""_s}};
    for (const auto& C : Cases) {
        TGrantOptions Options;
        Options.OwnerOption = C.Option;
        Options.CurrentSchema = u"Sales"_s;
        EXPECT_EQ(GrantStatements({Here, There}, Options),
                  WithSemicolons({u"GRANT SELECT ON TABLE "_s + C.Here + u" TO \"o\""_s,
                                  u"GRANT SELECT ON TABLE "_s + C.There + u" TO \"o\""_s}))
            << C.Option;
    }
}

// OutputGrant on a connection window logged on to schema s, with roles of this test.
class OutputGrantTest : public kxtest::ConnectionWindow {
protected:
    // A skip or fatal failure in the base SetUp returns from that function alone, so it has to be
    // checked again before the database is used. TearDown still runs in that case, with Super
    // null.
    void SetUp() override {
        ConnectionWindow::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // Roles belong to the whole server and not to one database, so their names carry the last
        // part of the database name. A database name ending in _42 gives the prefix kx_42_.
        Prefix = u"kx_"_s + Database().Name().section(u'_', -1) + u'_';
        Super = Database().ConnectSuperuser();
        Super->ExecSQL(u"CREATE SCHEMA s"_s);
        Super->ExecSQL(u"CREATE SCHEMA \"Mi\"\"x.d\""_s);
        // This option is global and one of the tests sets it to 1, so each test starts by putting
        // it back to 0, where the schema prefix is written.
        GlobalScriptOption.Owner = 0;
        // The logon names schema s, so it comes after that schema is created.
        W = Logon(u"s"_s);
    }
    // The roles would outlive the test's database, so they are dropped explicitly while Super is
    // still connected. Super is then closed before the base class finishes with the database.
    // Super is null when SetUp stopped early, and then no role was created.
    void TearDown() override {
        if (Super) {
            QStringList Names;
            for (const QString& R : Created) Names << Role(R);
            kxtest::DropTestRoles(*Super, Names);
        }
        Super.reset();
        ConnectionWindow::TearDown();
    }
    QString Name(const QString& Short) const { return Prefix + Short; }
    // The quoted form for SQL text, where Name gives the raw form for access lists and for
    // OutputGrant. With the prefix kx_42_, the short name b o"b becomes "kx_42_b o""b".
    QString Role(const QString& Short) const { return u'"' + Name(Short).replace(u'"', u"\"\""_s) + u'"'; }
    void AddRoles(const QStringList& Shorts) {
        // A role is noted in Created after its CREATE ROLE has succeeded, so TearDown drops just
        // the roles this test made.
        for (const QString& S : Shorts) {
            Super->ExecSQL(u"CREATE ROLE "_s + Role(S));
            Created << S;
        }
    }
    // Runs Sql as this test's role Short.
    void As(const QString& Short, const QString& Sql) {
        // SET ROLE makes the role the owner of what Sql creates and the grantor of what it grants.
        // RESET ROLE returns the session to the superuser, which the statements run directly on
        // Super rely on.
        Super->ExecSQL(u"SET ROLE "_s + Role(Short));
        Super->ExecSQL(Sql);
        Super->ExecSQL(u"RESET ROLE"_s);
    }
    // Regproc is a full signature such as s.f(int, text), with any identifier quotes in it, since
    // overloaded functions share a name. It is pasted into a quoted literal and so must not hold a
    // single quote. The cast to int8 yields the plain decimal number that OutputGrant takes as
    // text.
    QString OidOf(const QString& Regproc) {
        return Scalar(*Super, u"SELECT '"_s + Regproc + u"'::regprocedure::oid::int8"_s);
    }
    // The lines OutputGrant writes into a buffer.
    QStringList Grants(const QString& Schema, const QString& Object, int Mode, const QString& Class,
                       const QString& Oid = {}) {
        // The output is UTF-16, so the byte count is halved to get the number of code units: 40
        // bytes are 20 units.
        QBuffer B;
        B.open(QIODevice::WriteOnly);
        W->OutputGrant(Schema, Object, &B, Mode, Class, Oid);
        const QByteArray& D = B.data();
        const QString Text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(D.constData()), D.size() / 2);
        // Splitting an empty text would give a list with one empty string, not an empty list, and
        // the line-end check below would fail.
        if (Text.isEmpty()) return {};
        EXPECT_TRUE(Text.endsWith(u"\r\n"_s));
        // The last line end is cut off first, as the split would otherwise add an empty entry
        // after the final semicolon.
        return Text.chopped(2).split(u"\r\n"_s);
    }
    // The statements of Lines that name this test's roles, PUBLIC or none of the others.
    QStringList Own(const QStringList& Lines) {
        // Works on pairs, a statement and its semicolon line, and keeps a pair when the statement
        // contains this test's role prefix.
        QStringList R;
        for (int I = 0; I + 1 < Lines.size(); I += 2)
            if (Lines[I].contains(Prefix)) R << Lines[I] << Lines[I + 1];
        return R;
    }

    // Set in SetUp from the database name; Name, Role and Own depend on it, so none of them may be
    // used earlier.
    QString Prefix;
    std::unique_ptr<TFDConnection> Super;
    // Short names, without prefix or quotes; TearDown passes them through Role.
    QStringList Created;
    TfrmObject* W = nullptr;
};

TEST_F(OutputGrantTest, TableListWithGrantOptionAndSecondGrantor) {
    AddRoles({u"alice"_s, u"bob"_s, u"joe"_s});
    // Both roles need USAGE to reach s.t at all: alice as its owner, bob to pass his privilege on
    // later.
    Super->ExecSQL(u"GRANT USAGE ON SCHEMA s TO "_s + Role(u"alice"_s) + u", "_s + Role(u"bob"_s));
    Super->ExecSQL(u"GRANT CREATE ON SCHEMA s TO "_s + Role(u"alice"_s));
    As(u"alice"_s, u"CREATE TABLE s.t (id int)"_s);
    As(u"alice"_s, u"GRANT SELECT ON s.t TO "_s + Role(u"bob"_s) + u" WITH GRANT OPTION"_s);
    // Makes sure of the starting point before the script is judged. In the list, arwdDxt are the
    // owner's seven privileges, r is SELECT, the star marks the grant option, and the name after
    // the slash is the grantor.
    ASSERT_EQ(Scalar(*Super, u"SELECT relacl::text FROM pg_class WHERE oid = 's.t'::regclass"_s),
              u"{"_s + Name(u"alice"_s) + u"=arwdDxt/"_s + Name(u"alice"_s) + u","_s + Name(u"bob"_s) +
                  u"=r*/"_s + Name(u"alice"_s) + u"}"_s);
    QStringList Expected;
    for (const QString& P : kTablePrivileges)
        Expected << u"GRANT "_s + P + u" ON TABLE \"s\".\"t\" TO "_s + Role(u"alice"_s);
    Expected << u"GRANT SELECT ON TABLE \"s\".\"t\" TO "_s + Role(u"bob"_s) + u" WITH GRANT OPTION"_s;
    EXPECT_EQ(Grants(u"s"_s, u"t"_s, 1, u"TABLE"_s), WithSemicolons(Expected));

    // Now the grantor is bob, not the owner. The script does not name grantors, so joe's grant
    // simply adds one more line after the earlier ones.
    As(u"bob"_s, u"GRANT SELECT ON s.t TO "_s + Role(u"joe"_s));
    Expected << u"GRANT SELECT ON TABLE \"s\".\"t\" TO "_s + Role(u"joe"_s);
    EXPECT_EQ(Grants(u"s"_s, u"t"_s, 1, u"TABLE"_s), WithSemicolons(Expected));
}

// Column grants on the sandbox: given by the owner and by another grantor, to PUBLIC, on a
// plain and a partitioned table; a dropped column's list is gone. In role mode a table found
// only through a column grant gives that grant alone.
TEST_F(OutputGrantTest, ColumnGrants) {
    AddRoles({u"alice"_s, u"b o\"b"_s});
    const QString Alice = Role(u"alice"_s), Bob = Role(u"b o\"b"_s);
    const QString S = u"\"Mi\"\"x.d\""_s;
    Super->ExecSQL(u"GRANT USAGE, CREATE ON SCHEMA "_s + S + u" TO "_s + Alice);
    Super->ExecSQL(u"GRANT USAGE ON SCHEMA "_s + S + u" TO "_s + Bob);
    // The column order set here, id, x"y, gone, note, decides the order of the expected
    // statements, not the order in which the grants name the columns.
    As(u"alice"_s, u"CREATE TABLE "_s + S + u".\"T b\" (id int, \"x\"\"y\" text, gone int, note text)"_s);
    As(u"alice"_s, u"GRANT SELECT (\"x\"\"y\", id), UPDATE (note) ON "_s + S + u".\"T b\" TO "_s + Bob +
                       u" WITH GRANT OPTION"_s);
    As(u"alice"_s, u"GRANT REFERENCES (gone), INSERT (note) ON "_s + S + u".\"T b\" TO PUBLIC"_s);
    // Possible because bob holds SELECT on id with the grant option. It puts the owner herself
    // into that column's list, so a statement for alice on id is expected besides her table
    // privileges.
    As(u"b o\"b"_s, u"GRANT SELECT (id) ON "_s + S + u".\"T b\" TO "_s + Alice);
    As(u"alice"_s, u"ALTER TABLE "_s + S + u".\"T b\" DROP COLUMN gone"_s);
    // A partitioned table has its own relation kind in pg_class, but is still asked for as class
    // TABLE.
    As(u"alice"_s, u"CREATE TABLE "_s + S + u".vp (k int, v text) PARTITION BY LIST (k)"_s);
    As(u"alice"_s, u"GRANT UPDATE (v) ON "_s + S + u".vp TO "_s + Bob);

    const QString T = u" ON TABLE \"Mi\"\"x.d\".\"T b\" TO "_s;
    QStringList Expected;
    // No privilege was granted on the table as a whole, so its own list is null and these seven
    // lines come from the owner's defaults.
    for (const QString& P : kTablePrivileges) Expected << u"GRANT "_s + P + T + Alice;
    Expected << u"GRANT SELECT (\"id\")"_s + T + Bob + u" WITH GRANT OPTION"_s
             << u"GRANT SELECT (\"id\")"_s + T + Alice
             << u"GRANT SELECT (\"x\"\"y\")"_s + T + Bob + u" WITH GRANT OPTION"_s
             << u"GRANT UPDATE (\"note\")"_s + T + Bob + u" WITH GRANT OPTION"_s
             << u"GRANT INSERT (\"note\")"_s + T + u"\"public\""_s;
    EXPECT_EQ(Grants(u"Mi\"x.d"_s, u"T b"_s, 1, u"TABLE"_s), WithSemicolons(Expected));

    const QString P = u" ON TABLE \"Mi\"\"x.d\".\"vp\" TO "_s;
    Expected.clear();
    for (const QString& Priv : kTablePrivileges) Expected << u"GRANT "_s + Priv + P + Alice;
    Expected << u"GRANT UPDATE (\"v\")"_s + P + Bob;
    EXPECT_EQ(Grants(u"Mi\"x.d"_s, u"vp"_s, 1, u"TABLE"_s), WithSemicolons(Expected));

    // In role mode the first argument carries the raw role name instead of a schema, and the
    // others are passed as %. The role owns nothing, so both tables are found through column
    // grants alone, and the grants to alice and PUBLIC stay out.
    EXPECT_EQ(Grants(Name(u"b o\"b"_s), u"%"_s, 2, u"%"_s, u"%"_s),
              WithSemicolons({u"GRANT SELECT (\"id\")"_s + T + Bob + u" WITH GRANT OPTION"_s,
                              u"GRANT SELECT (\"x\"\"y\")"_s + T + Bob + u" WITH GRANT OPTION"_s,
                              u"GRANT UPDATE (\"note\")"_s + T + Bob + u" WITH GRANT OPTION"_s,
                              u"GRANT UPDATE (\"v\")"_s + P + Bob}));
}

TEST_F(OutputGrantTest, DefaultsRelationKindsAndSchemaPrefix) {
    const QString Me = QuoteRawIdent(kxtest::Server().user);
    // The objects below are created by the ordinary login user, who needs to own the schemas to do
    // so.
    Super->ExecSQL(u"ALTER SCHEMA s OWNER TO "_s + Me);
    Super->ExecSQL(u"ALTER SCHEMA \"Mi\"\"x.d\" OWNER TO "_s + Me);
    Conn().ExecSQL(u"CREATE FUNCTION s.f(int, text) RETURNS int LANGUAGE sql AS $$ SELECT 1 $$"_s);
    Conn().ExecSQL(u"CREATE PROCEDURE s.p() LANGUAGE sql AS $$ SELECT 1 $$"_s);
    Conn().ExecSQL(u"CREATE VIEW s.\"V w\" AS SELECT 1 AS a"_s);
    Conn().ExecSQL(u"CREATE TABLE s.pt (k int) PARTITION BY RANGE (k)"_s);
    // Taking away the owner's privileges turns the null list into an explicit one, so the defaults
    // no longer apply. An owner can still grant afterwards, which leaves the SELECT for PUBLIC as
    // the one expected statement.
    Conn().ExecSQL(u"REVOKE ALL ON s.\"V w\", s.pt FROM "_s + Me);
    Conn().ExecSQL(u"GRANT SELECT ON s.\"V w\", s.pt TO PUBLIC"_s);

    EXPECT_EQ(Grants(u"s"_s, u"f"_s, 1, u"FUNCTION"_s, OidOf(u"s.f(int, text)"_s)),
              WithSemicolons({u"GRANT EXECUTE ON FUNCTION \"s\".\"f\"(\"int4\",\"text\") TO \"public\""_s,
                              u"GRANT EXECUTE ON FUNCTION \"s\".\"f\"(\"int4\",\"text\") TO "_s + Me}));
    EXPECT_EQ(Grants(u"s"_s, u"p"_s, 1, u"PROCEDURE"_s, OidOf(u"s.p()"_s)), QStringList());
    EXPECT_EQ(Grants(u"s"_s, u"V w"_s, 1, u"VIEW"_s),
              WithSemicolons({u"GRANT SELECT ON TABLE \"s\".\"V w\" TO \"public\""_s}));
    EXPECT_EQ(Grants(u"s"_s, u"pt"_s, 1, u"TABLE"_s),
              WithSemicolons({u"GRANT SELECT ON TABLE \"s\".\"pt\" TO \"public\""_s}));

    // Owner 1: no prefix in the login schema only.
    Conn().ExecSQL(u"CREATE TABLE \"Mi\"\"x.d\".pt (k int)"_s);
    Conn().ExecSQL(u"REVOKE ALL ON \"Mi\"\"x.d\".pt FROM "_s + Me);
    Conn().ExecSQL(u"GRANT SELECT ON \"Mi\"\"x.d\".pt TO PUBLIC"_s);
    GlobalScriptOption.Owner = 1;
    EXPECT_EQ(Grants(u"s"_s, u"pt"_s, 1, u"TABLE"_s),
              WithSemicolons({u"GRANT SELECT ON TABLE \"pt\" TO \"public\""_s}));
    EXPECT_EQ(Grants(u"Mi\"x.d"_s, u"pt"_s, 1, u"TABLE"_s),
              WithSemicolons({u"GRANT SELECT ON TABLE \"Mi\"\"x.d\".\"pt\" TO \"public\""_s}));

    // A synonym has no privileges here; a bad OID raises with nothing written.
    EXPECT_EQ(Grants(u"s"_s, u"pt"_s, 1, u"SYNONYM"_s), QStringList());
    // The buffer is created here and not through Grants, since an exception there would lose what
    // had been written. The OID 12x begins with digits, so reading just its leading number would
    // wrongly accept it.
    QBuffer B;
    B.open(QIODevice::WriteOnly);
    EXPECT_THROW(W->OutputGrant(u"s"_s, u"f"_s, &B, 1, u"FUNCTION"_s, u"12x"_s), EKxException);
    EXPECT_TRUE(B.data().isEmpty());
}

TEST_F(OutputGrantTest, RoleModeTakesOwnedAndExactGranteeObjects) {
    // The three names contain one another, so matching anything but the whole name shows up as
    // extra statements.
    AddRoles({u"app"_s, u"app_ro"_s, u"ap"_s});
    Super->ExecSQL(u"GRANT USAGE, CREATE ON SCHEMA s TO "_s + Role(u"app"_s));
    As(u"app"_s, u"CREATE TABLE s.t (id int)"_s);
    As(u"app"_s, u"GRANT SELECT ON s.t TO "_s + Role(u"app_ro"_s));
    As(u"app"_s, u"CREATE PROCEDURE s.p(a int) LANGUAGE sql AS $$ SELECT 1 $$"_s);
    // Found only through a grant; and one granted to a role whose name holds "ap".
    Super->ExecSQL(u"CREATE SEQUENCE s.q"_s);
    Super->ExecSQL(u"GRANT USAGE ON SEQUENCE s.q TO "_s + Role(u"app"_s));
    Super->ExecSQL(u"CREATE TABLE s.u (id int)"_s);
    Super->ExecSQL(u"GRANT SELECT ON s.u TO "_s + Role(u"app_ro"_s));

    // The procedure and the table are found by ownership, the sequence by its grant. Table u has
    // no line, being granted to app_ro alone, and neither has app_ro's SELECT on t.
    QStringList Expected;
    Expected << u"GRANT EXECUTE ON PROCEDURE \"s\".\"p\"(\"int4\") TO "_s + Role(u"app"_s)
             << u"GRANT USAGE ON SEQUENCE \"s\".\"q\" TO "_s + Role(u"app"_s);
    for (const QString& P : kTablePrivileges)
        Expected << u"GRANT "_s + P + u" ON TABLE \"s\".\"t\" TO "_s + Role(u"app"_s);
    EXPECT_EQ(Grants(Name(u"app"_s), u"%"_s, 2, u"%"_s, u"%"_s), WithSemicolons(Expected));
    EXPECT_EQ(Grants(Name(u"ap"_s), u"%"_s, 2, u"%"_s, u"%"_s), QStringList());
}

TEST_F(OutputGrantTest, Tablespace) {
    AddRoles({u"bob"_s});
    kxtest::ExecSharedCatalog(
        *Super, u"GRANT CREATE ON TABLESPACE \"kx ts\" TO "_s + Role(u"bob"_s) + u" WITH GRANT OPTION"_s);
    // Tablespaces are shared by the whole server, so the list may hold grants from elsewhere; Own
    // narrows it to this test's roles.
    EXPECT_EQ(Own(Grants({}, u"kx ts"_s, 3, {})),
              WithSemicolons({u"GRANT CREATE ON TABLESPACE \"kx ts\" TO "_s + Role(u"bob"_s) +
                              u" WITH GRANT OPTION"_s}));
}

// Round trip: read an object's privileges, make the script, revoke everything, run the script and
// compare. The objects mix explicit lists with untouched ones (plain, F and Ty), for which the
// script has to spell out the defaults.
TEST_F(OutputGrantTest, RevokeAllAndReplayRestoresEachObject) {
    AddRoles({u"o"_s, u"kx r,\"2"_s, u"b"_s});
    const QString O = Role(u"o"_s), R = Role(u"kx r,\"2"_s), B = Role(u"b"_s);
    const QString S = u"\"Mi\"\"x.d\""_s;
    Super->ExecSQL(u"GRANT USAGE, CREATE ON SCHEMA "_s + S + u" TO "_s + O);
    As(u"o"_s, u"CREATE TABLE "_s + S + u".\"T b\" (id int)"_s);
    As(u"o"_s, u"GRANT SELECT, UPDATE ON "_s + S + u".\"T b\" TO "_s + R + u" WITH GRANT OPTION"_s);
    As(u"o"_s, u"GRANT INSERT ON "_s + S + u".\"T b\" TO PUBLIC"_s);
    As(u"o"_s, u"CREATE TABLE "_s + S + u".plain (id int)"_s);
    As(u"o"_s, u"CREATE VIEW "_s + S + u".\"v.1\" AS SELECT 1 AS a"_s);
    As(u"o"_s, u"GRANT TRIGGER ON "_s + S + u".\"v.1\" TO "_s + B);
    As(u"o"_s, u"CREATE SEQUENCE "_s + S + u".\"Seq\""_s);
    As(u"o"_s, u"GRANT USAGE ON SEQUENCE "_s + S + u".\"Seq\" TO "_s + R);
    As(u"o"_s, u"CREATE FUNCTION "_s + S + u".\"F\"(text) RETURNS int LANGUAGE sql AS $q$ SELECT 1 $q$"_s);
    As(u"o"_s, u"CREATE FUNCTION "_s + S + u".g() RETURNS int LANGUAGE sql AS $$ SELECT 2 $$"_s);
    As(u"o"_s, u"REVOKE EXECUTE ON FUNCTION "_s + S + u".g() FROM PUBLIC"_s);
    As(u"o"_s, u"GRANT EXECUTE ON FUNCTION "_s + S + u".g() TO "_s + R + u" WITH GRANT OPTION"_s);
    As(u"o"_s, u"CREATE TYPE "_s + S + u".\"Ty\" AS (a int)"_s);

    // Regclass is a query that returns the access list, the owner and the kind letter acldefault
    // expects. Revoke is the text that follows REVOKE ALL ON; a view is named there as TABLE. Oid
    // is filled for the functions and empty for the rest.
    struct Obj {
        QString Name, Class, Regclass, Oid, Revoke;
    };
    const QString FOid = OidOf(S + u".\"F\"(text)"_s), GOid = OidOf(S + u".g()"_s);
    const QList<Obj> Objects{
        {u"T b"_s,
         u"TABLE"_s,
         u"SELECT relacl, relowner, 'r' FROM pg_class WHERE oid = '"_s + S + u".\"T b\"'::regclass"_s,
         {},
         u"TABLE "_s + S + u".\"T b\""_s},
        {u"plain"_s,
         u"TABLE"_s,
         u"SELECT relacl, relowner, 'r' FROM pg_class WHERE oid = '"_s + S + u".plain'::regclass"_s,
         {},
         u"TABLE "_s + S + u".plain"_s},
        {u"v.1"_s,
         u"VIEW"_s,
         u"SELECT relacl, relowner, 'r' FROM pg_class WHERE oid = '"_s + S + u".\"v.1\"'::regclass"_s,
         {},
         u"TABLE "_s + S + u".\"v.1\""_s},
        {u"Seq"_s,
         u"SEQUENCE"_s,
         u"SELECT relacl, relowner, 's' FROM pg_class WHERE oid = '"_s + S + u".\"Seq\"'::regclass"_s,
         {},
         u"SEQUENCE "_s + S + u".\"Seq\""_s},
        {u"F"_s, u"FUNCTION"_s, u"SELECT proacl, proowner, 'f' FROM pg_proc WHERE oid = "_s + FOid, FOid,
         u"FUNCTION "_s + S + u".\"F\"(text)"_s},
        {u"g"_s, u"FUNCTION"_s, u"SELECT proacl, proowner, 'f' FROM pg_proc WHERE oid = "_s + GOid, GOid,
         u"FUNCTION "_s + S + u".g()"_s},
        {u"Ty"_s,
         u"TYPE"_s,
         u"SELECT typacl, typowner, 'T' FROM pg_type WHERE oid = '"_s + S + u".\"Ty\"'::regtype"_s,
         {},
         u"TYPE "_s + S + u".\"Ty\""_s},
    };
    // The privileges of the object as (grantee, privilege, grantable), its defaults when it has no list.
    auto Privileges = [&](const Obj& X) {
        // A null list is replaced by acldefault, so an object with untouched privileges can be
        // compared with one whose list is written out. PUBLIC has the grantee OID 0, which regrole
        // shows as a dash. The grantor is not part of the text.
        return Scalar(
            *Super,
            u"SELECT string_agg(a.grantee::regrole::text || ' ' || a.privilege_type || ' ' || "
            "a.is_grantable, ', ' ORDER BY 1) FROM ("_s +
                X.Regclass +
                u") o(acl, owner, k), aclexplode(coalesce(o.acl, acldefault(o.k::\"char\", o.owner))) a"_s);
    };
    for (const Obj& X : Objects) {
        const QString Before = Privileges(X);
        ASSERT_FALSE(Before.isEmpty()) << X.Name.toStdString();
        const QStringList Script = Grants(u"Mi\"x.d"_s, X.Name, 1, X.Class, X.Oid);
        ASSERT_FALSE(Script.isEmpty()) << X.Name.toStdString();
        // CASCADE also removes whatever a grantee with the grant option may have passed on. PUBLIC
        // is named because functions and types grant to it by default.
        Super->ExecSQL(u"REVOKE ALL ON "_s + X.Revoke + u" FROM PUBLIC, "_s + O + u", "_s + R + u", "_s + B +
                       u" CASCADE"_s);
        // Proves that the revoke took something away; otherwise the final comparison would succeed
        // even with a script that does nothing.
        ASSERT_NE(Privileges(X), Before);
        // Statements go to the server one by one, so the semicolon lines are skipped.
        for (const QString& Line : Script)
            if (Line != u";"_s) Super->ExecSQL(Line);
        // After the revoke the list is explicit and no longer null, so the defaults cannot fill in
        // for a missing statement: equality means the script itself restored them.
        EXPECT_EQ(Privileges(X), Before) << X.Name.toStdString();
    }
}

}  // namespace
