// The privilege frame on a host window of a real connection window: what it reads of the
// access lists, what the selection shows and changes, and the statements it writes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QRadioButton>
#include <QTest>

#include <memory>

#include "testroles.h"
#include "controls/fddlexec.h"
#include "controls/kxchklst.h"
#include "controls/kxcomctrls.h"
#include "core/kxsub_options.h"
#include "framehost.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fderror.h"
#include "platform/db/fdquery.h"
#include "platform/ui/messages.h"
#include "sqlexec/rgrant.h"

using namespace Qt::StringLiterals;

// Texts in failure messages as text.
static void PrintTo(const QString& S, std::ostream* Out) {
    *Out << '"' << S.toStdString() << '"';
}

namespace {

// Fixture that gives a test four login roles and a schema s owned by role o, then compares the
// frame with the server. SQL that changes rights runs through Super under SET ROLE, Host->Reload
// makes the frame read the access lists again, and Shown flattens its list into strings that a
// test can compare.
class GrantFrame : public kxtest::FrameHostTest {
protected:
    void SetUp() override {
        FrameHostTest::SetUp();
        // An early return leaves Super null, which TearDown tests before it drops roles.
        if (HasFatalFailure() || !Main) return;
        // Roles are cluster-wide: a prefix of this test's own, and only these are looked at.
        Prefix = u"kx_"_s + Database().Name().section(u'_', -1) + u'_';
        Super = Database().ConnectSuperuser();
        for (const QString& R : {u"o"_s, u"a"_s, u"b"_s, u"c"_s}) AddRole(R);
        // The server's user becomes a member of o. PostgreSQL lets members of an owning role grant
        // on its objects and records the owner as grantor.
        Super->ExecSQL(u"GRANT "_s + Role(u"o"_s) + u" TO \""_s + kxtest::Server().user + u'"');
        Super->ExecSQL(u"CREATE SCHEMA s AUTHORIZATION "_s + Role(u"o"_s));
        // Without USAGE on the schema, a and b could not reach s.t or s.agg, and a's own GRANT in
        // GrantChain would be refused.
        AsOwner(u"GRANT USAGE ON SCHEMA s TO PUBLIC"_s);
        AsOwner(u"CREATE TABLE s.t (id int)"_s);
        AsOwner(u"CREATE FUNCTION s.f(int) RETURNS int LANGUAGE sql AS $$ SELECT $1 $$"_s);
        AsOwner(u"CREATE TYPE s.ty AS (a int)"_s);
    }
    // Roles outlive the database they were used in, so they are dropped by name here, while Super
    // is still connected and before the base class tears down its part.
    void TearDown() override {
        if (Super) {
            QStringList Names;
            for (const QString& R : Created) Names << Role(R);
            kxtest::DropTestRoles(*Super, Names);
            Super.reset();
        }
        FrameHostTest::TearDown();
    }

    // The quoted name of this test's role Short.
    QString Role(const QString& Short) const { return u'"' + Name(Short).replace(u'"', u"\"\""_s) + u'"'; }
    // The bare catalog name, as the frame's list shows it. Use this for FindItem and Role for SQL
    // text, where a quote inside the name has to be doubled.
    QString Name(const QString& Short) const { return Prefix + Short; }
    // A role of this test, dropped after it.
    void AddRole(const QString& Short, const QString& Options = u"LOGIN"_s) {
        Super->ExecSQL(u"CREATE ROLE "_s + Role(Short) + u' ' + Options);
        Created << Short;
    }
    // Runs Sql as this test's role Short.
    void As(const QString& Short, const QString& Sql) {
        Super->ExecSQL(u"SET ROLE "_s + Role(Short));
        // The destructor resets the role when Sql throws as well, as it does for the refused
        // aggregate call. Otherwise the next statement through Super would run with the wrong
        // rights.
        struct TReset {
            TFDConnection* C;
            ~TReset() {
                try {
                    C->ExecSQL(u"RESET ROLE"_s);
                } catch (const EFDException& E) {
                    // An exception that left the destructor would end the program, so it is turned
                    // into a test failure.
                    ADD_FAILURE() << E.what();
                }
            }
        } Reset{Super.get()};
        Super->ExecSQL(Sql);
    }
    void AsOwner(const QString& Sql) { As(u"o"_s, Sql); }

    // A host of Kind holding a frame whose Reload reads Name of schema s.
    TfraGrant* Frame(int Kind, const QString& Object, TOid Oid = {}, const QString& Args = {}, int Mode = 0) {
        MakeHost(Kind);
        auto* F = Host->Embed(new TfraGrant(nullptr));
        F->SetShowMode(Mode);
        // Captured by value because the lambda runs again on later reloads, after Frame has
        // returned and its parameters are gone.
        Host->OnReload = [=] { F->ShowData(u"s"_s, Object, Oid, Args, QString()); };
        Host->Reload(nullptr);
        return F;
    }
    TOid OidOf(const QString& Regproc) {
        TFDQuery Q(Super.get());
        // regprocedure resolves a full signature such as s.f(int), so overloads stay apart. An oid
        // is unsigned 32-bit, and going through int8 keeps values above 2147483647 positive.
        Q.Open(u"SELECT '"_s + Regproc + u"'::regprocedure::oid::int8"_s);
        return TOid(quint32(Q.Fields(0).AsLargeInt()));
    }

    // Each listed role of this test with its current states, "-" for an empty one.
    QStringList Shown(const TfraGrant* F) const {
        // Yields one string per role in the list's own order. For a table, "b -*-*---" means plain
        // INSERT and SELECT; a G in place of the star means held with grant option.
        QStringList R;
        for (int J = 0; J < F->lstGrant->ItemCount(); ++J) {
            const TListItem* Item = F->lstGrant->Item(J);
            QString Caption = Item->Caption();
            // PUBLIC has no prefix and is let through first. Other names without the prefix are
            // not this test's and would make the result depend on the cluster.
            if (Caption != u"public"_s) {
                if (!Caption.startsWith(Prefix)) continue;
                Caption = Caption.mid(Prefix.size());
            }
            QStringList States;
            for (int I = 0; I < F->PrivilegeCount(); ++I) {
                const QString S = TfraGrant::State(Item, I);
                States << (S.isEmpty() ? u"-"_s : S);
            }
            R << Caption + u' ' + States.join(QString());
        }
        return R;
    }

    // Selects exactly the listed roles of these short names ("public" as it stands).
    void Select(TfraGrant* F, const QStringList& Shorts) {
        F->lstGrant->clearSelection();
        for (const QString& S : Shorts) {
            TListItem* Item = F->FindItem(S == u"public"_s ? S : Name(S));
            ASSERT_NE(Item, nullptr) << S.toStdString();
            Item->SetSelected(true);
        }
        QApplication::processEvents();
    }
    // A user's click on the left or right box of privilege row Row.
    static void Click(TfraGrant* F, int Row, bool Right) {
        TkxCheckListBox* L = F->chkGrant;
        const QRect R = L->visualRect(L->model()->index(Row, 0));
        // A row holds its two boxes in slots side by side. With a slot of 20 and a row starting at
        // 0, the clicks land at 10 and 30, the middles of the left and right box.
        const int X = R.left() + L->SlotWidth() / 2 + (Right ? L->SlotWidth() : 0);
        QTest::mouseClick(L->viewport(), Qt::LeftButton, {}, QPoint(X, R.center().y()));
    }
    // The owner grants SELECT with grant option to a and INSERT to b; a grants SELECT to b.
    void GrantChain(const QString& Table) {
        AsOwner(u"GRANT SELECT ON s."_s + Table + u" TO "_s + Role(u"a"_s) + u" WITH GRANT OPTION"_s);
        AsOwner(u"GRANT INSERT ON s."_s + Table + u" TO "_s + Role(u"b"_s));
        // Must follow the first grant, since a can pass SELECT on only while it holds the grant
        // option. The refused revoke relies on this entry of b, which has a and not the owner as
        // grantor.
        As(u"a"_s, u"GRANT SELECT ON s."_s + Table + u" TO "_s + Role(u"b"_s));
    }

    QString Prefix;
    QStringList Created;
    std::unique_ptr<TFDConnection> Super;
};

// Columns of a table: DELETE INSERT REFERENCES SELECT TRIGGER TRUNCATE UPDATE.

TEST_F(GrantFrame, DefaultRightsOfANullListAndNoneOfAnEmptiedOne) {
    // No GRANT has touched s.t yet, so its stored list is null and the server's built-in defaults
    // apply: the owner holds all seven table privileges.
    TfraGrant* F = Frame(45, u"t"_s);
    EXPECT_EQ(Shown(F), QStringList{u"o *******"_s});
    EXPECT_EQ(F->lstGrant->ColumnCount(), 8);
    EXPECT_EQ(F->lstGrant->Column(4).Caption, u"SELECT"_s);

    F = Frame(52, u"f"_s, OidOf(u"s.f(int)"_s), u"integer"_s);
    // PostgreSQL by default gives PUBLIC EXECUTE on functions and USAGE on types, which is why
    // public appears here but not for the table.
    EXPECT_EQ(Shown(F), (QStringList{u"o *"_s, u"public *"_s}));
    F = Frame(55, u"ty"_s);
    EXPECT_EQ(Shown(F), (QStringList{u"o *"_s, u"public *"_s}));

    // An emptied list has a null length as well, yet holds nothing.
    AsOwner(u"REVOKE ALL ON s.t FROM "_s + Role(u"o"_s));
    F = Frame(45, u"t"_s);
    EXPECT_EQ(Shown(F), QStringList{});
    AddRole(u"g"_s, u"NOLOGIN"_s);
    // Mode 1 also lists roles that hold nothing, which is needed to find o, g and public after the
    // revoke.
    F->SetShowMode(1);
    Host->Reload(nullptr);
    // Login roles, PUBLIC, then group roles.
    const TListItem* Group = F->FindItem(Name(u"g"_s));
    ASSERT_NE(Group, nullptr);
    EXPECT_EQ(Group->ImageIndex(), 68);
    EXPECT_GT(Group->Index(), F->FindItem(u"public"_s)->Index());
    const TListItem* Owner = F->FindItem(Name(u"o"_s));
    ASSERT_NE(Owner, nullptr);
    EXPECT_FALSE(F->Marked(Owner));
    EXPECT_EQ(Owner->ImageIndex(), 2);
    EXPECT_EQ(F->FindItem(kxtest::Server().user)->ImageIndex(), 3);
}

TEST_F(GrantFrame, EveryKindReadsItsListAndWritesStatementsTheServerTakes) {
    AsOwner(u"CREATE VIEW s.\"V w\" AS SELECT 1 AS a"_s);
    AsOwner(u"CREATE MATERIALIZED VIEW s.mv AS SELECT 1 AS a"_s);
    AsOwner(u"CREATE SEQUENCE s.\"Sq\""_s);
    AsOwner(u"CREATE PROCEDURE s.pr(a int, b text) LANGUAGE sql AS $$ SELECT 1 $$"_s);
    AsOwner(u"CREATE TYPE s.\"E.n\" AS ENUM ('x')"_s);
    // Signature is what regprocedure looks up; Args is the text between the parentheses of the
    // frame's statement. Both stay empty for the kinds without arguments.
    struct Case {
        int Kind;
        QString Name, Signature, Args, Owner, Statement;
    };
    const Case Cases[] = {
        {47, u"V w"_s, {}, {}, u"o *******"_s, u"GRANT DELETE ON TABLE \"s\".\"V w\" TO "_s},
        {61, u"mv"_s, {}, {}, u"o *******"_s, u"GRANT DELETE ON TABLE \"s\".\"mv\" TO "_s},
        {58, u"Sq"_s, {}, {}, u"o ***"_s, u"GRANT SELECT ON SEQUENCE \"s\".\"Sq\" TO "_s},
        {51, u"pr"_s, u"s.pr(int, text)"_s, u"integer, text"_s, u"o *"_s,
         u"GRANT EXECUTE ON PROCEDURE \"s\".\"pr\"(integer, text) TO "_s},
        {55, u"E.n"_s, {}, {}, u"o *"_s, u"GRANT USAGE ON TYPE \"s\".\"E.n\" TO "_s},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Kind);
        const TOid Oid = C.Signature.isEmpty() ? TOid() : OidOf(C.Signature);
        TfraGrant* F = Frame(C.Kind, C.Name, Oid, C.Args, 1);
        EXPECT_EQ(Shown(F).filter(QRegularExpression(u"^o "_s)), QStringList{C.Owner});
        EXPECT_EQ(F->Marked(F->FindItem(u"public"_s)), C.Kind == 51 || C.Kind == 55);
        Select(F, {u"c"_s});
        // Row 0 is the kind's first privilege, so this click means DELETE for the views, SELECT
        // for the sequence, EXECUTE for the procedure and USAGE for the type.
        Click(F, 0, false);
        QStringList S;
        F->GetSource(S);
        ASSERT_EQ(S, (QStringList{C.Statement + Role(u"c"_s), u";"_s}));
        Window->ExecuteSQL(S.first());
        Host->Reload(nullptr);
        EXPECT_TRUE(F->Marked(F->FindItem(Name(u"c"_s))));
    }
}

TEST_F(GrantFrame, EveryGrantorsEntriesAndHostileNames) {
    GrantChain(u"t"_s);
    // In text form an access list entry reads grantee=rights/grantor, with quotes around odd
    // names. This name holds all three marks, so splitting the text at them would cut it in the
    // wrong place.
    const QString Odd = u"x=y/\"z"_s;
    AddRole(Odd);
    AsOwner(u"GRANT UPDATE ON s.t TO "_s + Role(Odd));
    // a holds TRIGGER grantable from the owner and plain from c: grantable wins.
    AsOwner(u"GRANT TRIGGER ON s.t TO "_s + Role(u"a"_s) + u", "_s + Role(u"c"_s) + u" WITH GRANT OPTION"_s);
    // a now has two TRIGGER entries from different grantors. Keeping just the last one read could
    // show a plain star at index 4 instead of G.
    As(u"c"_s, u"GRANT TRIGGER ON s.t TO "_s + Role(u"a"_s));
    TfraGrant* F = Frame(45, u"t"_s);
    EXPECT_EQ(Shown(F), (QStringList{u"a ---GG--"_s, u"b -*-*---"_s, u"c ----G--"_s, u"o *******"_s,
                                     Odd + u" ------*"_s}));

    // Partitioned and foreign tables, and a name that reads like a quoted one.
    Super->ExecSQL(u"CREATE FOREIGN DATA WRAPPER kx_w"_s);
    Super->ExecSQL(u"CREATE SERVER kx_srv FOREIGN DATA WRAPPER kx_w"_s);
    Super->ExecSQL(u"GRANT USAGE ON FOREIGN SERVER kx_srv TO "_s + Role(u"o"_s));
    // The doubled quotes make the quotes part of the table's name. The frame is given that bare
    // name and must neither strip the quotes nor split it at the dot.
    AsOwner(u"CREATE TABLE s.\"\"\"p.q\"\"\" (a int) PARTITION BY LIST (a)"_s);
    AsOwner(u"CREATE FOREIGN TABLE s.\"Ft x\" (a int) SERVER kx_srv"_s);
    for (const QString& Table : {u"\"p.q\""_s, u"Ft x"_s}) {
        SCOPED_TRACE(Table.toStdString());
        EXPECT_EQ(Shown(Frame(45, Table)), QStringList{u"o *******"_s});
    }
    // CASCADE takes the foreign table along, and the wrapper can be dropped plainly once its
    // server is gone.
    Super->ExecSQL(u"DROP SERVER kx_srv CASCADE"_s);
    Super->ExecSQL(u"DROP FOREIGN DATA WRAPPER kx_w"_s);
}

TEST_F(GrantFrame, StatementsForTheChangesOnly) {
    GrantChain(u"t"_s);
    TfraGrant* F = Frame(45, u"t"_s, {}, {}, 1);
    ASSERT_TRUE(Host->UseLowerName());
    const QString Table = u" ON TABLE \"s\".\"t\" "_s;
    QStringList S;
    F->GetSource(S);
    EXPECT_EQ(S, QStringList{});
    EXPECT_FALSE(Host->Modified());

    Select(F, {u"c"_s});
    Click(F, 3, false);
    EXPECT_TRUE(Host->Modified());
    F->GetSource(S);
    EXPECT_EQ(S, (QStringList{u"GRANT SELECT"_s + Table + u"TO "_s + Role(u"c"_s), u";"_s}));

    // Only the grant option goes; the server refuses while b holds a's grant.
    Host->Reload(nullptr);
    Select(F, {u"a"_s});
    Click(F, 3, true);
    S.clear();
    F->GetSource(S);
    ASSERT_EQ(S,
              (QStringList{u"REVOKE GRANT OPTION FOR SELECT"_s + Table + u"FROM "_s + Role(u"a"_s), u";"_s}));
    // The SELECT that a gave to b rests on a's grant option. The statement has no CASCADE, so
    // PostgreSQL answers 2BP01, dependent objects still exist.
    EXPECT_EQ(kxtest::EngineError([&] { Window->ExecuteSQL(S.first()); }).SQLState(), u"2BP01"_s);
    Host->Reload(nullptr);
    EXPECT_EQ(Shown(F).filter(u"b "_s), QStringList{u"b -*-*---"_s});
    EXPECT_EQ(Shown(F).filter(u"a "_s), QStringList{u"a ---G---"_s});

    F = Frame(52, u"f"_s, OidOf(u"s.f(int)"_s), u"integer"_s, 1);
    Select(F, {u"c"_s});
    Click(F, 0, false);
    S.clear();
    F->GetSource(S);
    EXPECT_EQ(S,
              (QStringList{u"GRANT EXECUTE ON FUNCTION \"s\".\"f\"(integer) TO "_s + Role(u"c"_s), u";"_s}));
}

TEST_F(GrantFrame, ChangesRunAsShown) {
    GrantChain(u"t"_s);
    AsOwner(u"CREATE TABLE s.\"Ta \"\"b\"\".c\" (id int)"_s);
    AsOwner(u"GRANT ALL ON s.\"Ta \"\"b\"\".c\" TO "_s + Role(u"a"_s));
    struct Case {
        QString Table;
        QStringList Rows;
    };
    const Case Cases[] = {{u"t"_s, {u"b"_s, u"c"_s}}, {u"Ta \"b\".c"_s, {u"a"_s, u"c"_s}}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Table.toStdString());
        TfraGrant* F = Frame(45, C.Table, {}, {}, 1);
        // DELETE with grant option for both, INSERT taken from both, REFERENCES for c only.
        Select(F, C.Rows);
        // Both roles go to G at index 0. In the first case b turns from -*-*--- into G*-*--- and c
        // from ------- into G------.
        Click(F, 0, true);
        // One of the two roles holds INSERT and the other does not, so the box starts grayed and
        // may pass through checked before it is unchecked. Hence up to two clicks, the second made
        // only if still needed.
        if (F->chkGrant->GetStateL(1) != TCheckBoxState::cbUnchecked) Click(F, 1, false);
        if (F->chkGrant->GetStateL(1) != TCheckBoxState::cbUnchecked) Click(F, 1, false);
        Select(F, {C.Rows.last()});
        Click(F, 2, false);
        const QStringList Before = Shown(F);
        QStringList S;
        F->GetSource(S);
        ASSERT_FALSE(S.isEmpty());
        TfrmDDLExec::ShowWindow(Window, S);
        for (TfrmDDLExec* D : TfrmDDLExec::OpenDialogs()) {
            EXPECT_EQ(D->ErrorCount(), 0);
            delete D;
        }
        Host->Reload(nullptr);
        EXPECT_EQ(Shown(F), Before);
        // c is the last row in both cases and started with nothing: DELETE with grant option, no
        // INSERT and a plain REFERENCES give G-*----.
        EXPECT_TRUE(Shown(F).contains(C.Rows.last() + u" G-*----"_s));
    }
}

TEST_F(GrantFrame, SelectionShowsAndSetsTheSharedState) {
    AsOwner(u"GRANT SELECT ON s.t TO "_s + Role(u"a"_s) + u" WITH GRANT OPTION"_s);
    TfraGrant* F = Frame(45, u"t"_s, {}, {}, 1);
    EXPECT_FALSE(F->chkGrant->isEnabled());
    Select(F, {u"a"_s, u"b"_s});
    EXPECT_TRUE(F->chkGrant->isEnabled());
    // a holds SELECT with grant option and b does not hold it, so neither box has one answer that
    // fits both roles.
    EXPECT_EQ(F->chkGrant->GetStateL(3), TCheckBoxState::cbGrayed);
    EXPECT_EQ(F->chkGrant->GetStateR(3), TCheckBoxState::cbGrayed);
    EXPECT_EQ(F->chkGrant->GetStateL(1), TCheckBoxState::cbUnchecked);
    // A grayed row leaves each role as it was.
    Click(F, 1, false);
    EXPECT_EQ(Shown(F).filter(QRegularExpression(u"^[ab] "_s)),
              (QStringList{u"a -*-G---"_s, u"b -*-----"_s}));
    Select(F, {u"a"_s});
    EXPECT_EQ(F->chkGrant->GetStateL(3), TCheckBoxState::cbChecked);
    EXPECT_EQ(F->chkGrant->GetStateR(3), TCheckBoxState::cbChecked);

    // PUBLIC never holds a grant option; alone it cannot be given one.
    Select(F, {u"public"_s});
    EXPECT_FALSE(F->chkGrant->GetItemEnabledR(0));
    Select(F, {u"public"_s, u"c"_s});
    EXPECT_TRUE(F->chkGrant->GetItemEnabledR(0));
    // One click has two results: c gets the grant option, while public stops at the plain right.
    Click(F, 0, true);
    EXPECT_EQ(TfraGrant::State(F->FindItem(u"public"_s), 0), u"*"_s);
    EXPECT_EQ(TfraGrant::State(F->FindItem(Name(u"c"_s)), 0), u"G"_s);
}

TEST_F(GrantFrame, ShowModeReloadsTheHost) {
    TfraGrant* F = Frame(45, u"t"_s);
    EXPECT_EQ(F->FindItem(Name(u"c"_s)), nullptr);
    const int Reloads = Host->ReloadCount;
    F->findChild<QRadioButton*>(u"rdoShowMode1"_s)->click();
    EXPECT_EQ(Host->ReloadCount, Reloads + 1);
    EXPECT_NE(F->FindItem(Name(u"c"_s)), nullptr);
    EXPECT_NE(F->FindItem(u"public"_s), nullptr);
}

// A recreated aggregate starts with EXECUTE for PUBLIC again. The statements from
// GetSourceReregist therefore have to revoke that as well as repeat the grant to a, or b could
// call it.
TEST_F(GrantFrame, ReregistKeepsPublicOutOfARecreatedAggregate) {
    const QString Create = u"CREATE AGGREGATE s.agg(integer) (sfunc = int4pl, stype = integer)"_s;
    AsOwner(Create);
    AsOwner(u"REVOKE EXECUTE ON FUNCTION s.agg(integer) FROM PUBLIC"_s);
    AsOwner(u"GRANT EXECUTE ON FUNCTION s.agg(integer) TO "_s + Role(u"a"_s));
    TfraGrant* F = Frame(128, u"agg"_s, OidOf(u"s.agg(integer)"_s), u"integer"_s);
    EXPECT_EQ(Shown(F), (QStringList{u"a *"_s, u"o *"_s}));
    QStringList S;
    F->GetSourceReregist(S);
    EXPECT_TRUE(S.contains(u"REVOKE EXECUTE ON FUNCTION \"s\".\"agg\"(integer) FROM \"public\""_s));

    AsOwner(u"DROP AGGREGATE s.agg(integer)"_s);
    AsOwner(Create);
    Window->ExecuteSQL(S, false);
    EXPECT_NO_THROW(As(u"a"_s, u"SELECT s.agg(1)"_s));
    // This call would pass if the default right had come back; 42501 is insufficient privilege.
    EXPECT_EQ(kxtest::EngineError([&] { As(u"b"_s, u"SELECT s.agg(1)"_s); }).SQLState(), u"42501"_s);
}

TEST_F(GrantFrame, PackageOfTheImitatedCatalogs) {
    kxtest::LoadEdbImitation(Database(), true);
    Super->ExecSQL(u"CREATE SCHEMA pkg AUTHORIZATION "_s + Role(u"o"_s));
    Super->ExecSQL(
        u"INSERT INTO edbsim.nested_namespace (nspoid, nspparent, nspobjecttype)"
        " VALUES ('pkg'::regnamespace, 's'::regnamespace, 0)"_s);
    // makeaclitem takes grantee, grantor, privilege and grantable flag. o gets USAGE and a gets
    // EXECUTE, so the frame's one column, EXECUTE, has to show a as a holder and o as none.
    Super->ExecSQL(
        u"UPDATE pg_catalog.pg_namespace SET nspacl = ARRAY["_s +
        u"makeaclitem('%1'::regrole, '%1'::regrole, 'USAGE', false),"
        " makeaclitem('%2'::regrole, '%1'::regrole, 'EXECUTE', false)] WHERE nspname = 'pkg'"_s.arg(
            Name(u"o"_s), Name(u"a"_s)));
    kxtest::TForcedServer Forced(
        "PostgreSQL 10.5 (EnterpriseDB Advanced Server 10.5) on x86_64-pc-linux-gnu");
    Window = Logon(u"public"_s);
    ASSERT_TRUE(Window->g_bPostgresPlus());
    TfraGrant* F = Frame(53, u"pkg"_s, {}, {}, 1);
    EXPECT_EQ(Shown(F).filter(QRegularExpression(u"^[abo] "_s)), (QStringList{u"a *"_s, u"b -"_s, u"o -"_s}));
    Select(F, {u"b"_s});
    Click(F, 0, false);
    QStringList S;
    F->GetSource(S);
    EXPECT_EQ(S, (QStringList{u"GRANT EXECUTE ON PACKAGE \"s\".\"pkg\" TO "_s + Role(u"b"_s), u";"_s}));
}

TEST_F(GrantFrame, CatalogNamesStayNamesWithUpperCaseNamesOff) {
    GlobalOption.UseLowerName = false;
    // s.t from SetUp exists as well, so a frame that took this name for a quoted t would read and
    // change the wrong table.
    AsOwner(u"CREATE TABLE s.\"\"\"t\"\"\" (id int)"_s);
    TfraGrant* F = Frame(45, u"\"t\""_s, {}, {}, 1);
    ASSERT_FALSE(Host->UseLowerName());
    Select(F, {u"c"_s});
    Click(F, 3, false);
    QStringList S;
    F->GetSource(S);
    // With the option off, s and the role are written bare. The table still needs quoting because
    // the quotes belong to its name, and each of them is doubled inside the outer pair.
    EXPECT_EQ(S, (QStringList{u"GRANT SELECT ON TABLE s.\"\"\"t\"\"\" TO "_s + Name(u"c"_s), u";"_s}));
    Window->ExecuteSQL(S.first());
    Host->Reload(nullptr);
    EXPECT_TRUE(Shown(F).contains(u"c ---*---"_s));
}

}  // namespace
