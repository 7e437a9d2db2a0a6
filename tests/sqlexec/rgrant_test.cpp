// The privilege frame on a host window of a real connection window: what it reads of the
// access lists, what the selection shows and changes, and the statements it writes.

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "controls/kxchklst.h"
#include "controls/kxcomctrls.h"
#include "framehost.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/messages.h"
#include "sqlexec/rgrant.h"

using namespace Qt::StringLiterals;

namespace {

class GrantFrame : public kxtest::FrameHostTest {
protected:
    void SetUp() override {
        FrameHostTest::SetUp();
        if (HasFatalFailure() || !Main) return;
        // Roles are cluster-wide: a prefix of this test's own, and only these are looked at.
        Prefix = u"kx_"_s + Database().Name().section(u'_', -1) + u'_';
        Super = Database().ConnectSuperuser();
        for (const QString& R : {u"o"_s, u"a"_s, u"b"_s, u"c"_s})
            Super->ExecSQL(u"CREATE ROLE "_s + Role(R) + u" LOGIN"_s);
        Created << u"o"_s << u"a"_s << u"b"_s << u"c"_s;
        Super->ExecSQL(u"GRANT "_s + Role(u"o"_s) + u" TO \""_s + kxtest::Server().user + u'"');
        Super->ExecSQL(u"CREATE SCHEMA s AUTHORIZATION "_s + Role(u"o"_s));
        Super->ExecSQL(u"SET ROLE "_s + Role(u"o"_s));
        Super->ExecSQL(u"CREATE TABLE s.t (id int)"_s);
        Super->ExecSQL(u"CREATE FUNCTION s.f(int) RETURNS int LANGUAGE sql AS $$ SELECT $1 $$"_s);
        Super->ExecSQL(u"CREATE TYPE s.ty AS (a int)"_s);
        Super->ExecSQL(u"RESET ROLE"_s);
    }
    void TearDown() override {
        if (Super) {
            QStringList Names;
            for (const QString& R : Created) Names << Role(R);
            Super->ExecSQL(u"DROP OWNED BY "_s + Names.join(u", "_s) + u" CASCADE"_s);
            Super->ExecSQL(u"DROP ROLE "_s + Names.join(u", "_s));
            Super.reset();
        }
        FrameHostTest::TearDown();
    }

    // The quoted name of this test's role Short.
    QString Role(const QString& Short) const { return u'"' + Name(Short) + u'"'; }
    QString Name(const QString& Short) const { return Prefix + Short; }
    // A role of another name, made for one test and dropped with the others.
    void AddRole(const QString& Short, const QString& Options = u"LOGIN"_s) {
        Super->ExecSQL(u"CREATE ROLE "_s + Role(Short) + u' ' + Options);
        Created << Short;
    }
    void AsOwner(const QString& Sql) {
        Super->ExecSQL(u"SET ROLE "_s + Role(u"o"_s));
        Super->ExecSQL(Sql);
        Super->ExecSQL(u"RESET ROLE"_s);
    }

    // A host of Kind holding a frame whose Reload reads Name of schema s.
    TfraGrant* Frame(int Kind, const QString& Object, quint32 Oid = 0, const QString& Args = {},
                     int Mode = 0) {
        MakeHost(Kind);
        auto* F = Host->Embed(new TfraGrant(nullptr));
        F->SetShowMode(Mode);
        Host->OnReload = [=] { F->ShowData(u"s"_s, Object, Oid, Args, QString()); };
        Host->Reload(nullptr);
        return F;
    }
    quint32 OidOf(const QString& Regproc) {
        TFDQuery Q(Super.get());
        Q.Open(u"SELECT '"_s + Regproc + u"'::regprocedure::oid::int8"_s);
        return quint32(Q.Fields(0).AsLargeInt());
    }

    // Each listed role of this test with its current states, "-" for an empty one.
    QStringList Shown(const TfraGrant* F) const {
        QStringList R;
        for (int J = 0; J < F->lstGrant->ItemCount(); ++J) {
            const TListItem* Item = F->lstGrant->Item(J);
            QString Caption = Item->Caption();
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

    QString Prefix;
    QStringList Created;
    std::unique_ptr<TFDConnection> Super;
};

// Columns of a table: DELETE INSERT REFERENCES SELECT TRIGGER TRUNCATE UPDATE.

TEST_F(GrantFrame, DefaultRightsOfANullListAndNoneOfAnEmptiedOne) {
    TfraGrant* F = Frame(45, u"t"_s);
    EXPECT_EQ(Shown(F), QStringList{u"o *******"_s});
    EXPECT_EQ(F->lstGrant->ColumnCount(), 8);
    EXPECT_EQ(F->lstGrant->Column(4).Caption, u"SELECT"_s);

    F = Frame(52, u"f"_s, OidOf(u"s.f(int)"_s), u"integer"_s);
    EXPECT_EQ(Shown(F), (QStringList{u"o *"_s, u"public *"_s}));
    F = Frame(55, u"ty"_s);
    EXPECT_EQ(Shown(F), (QStringList{u"o *"_s, u"public *"_s}));

    // An emptied list has a null length as well, yet holds nothing.
    AsOwner(u"REVOKE ALL ON s.t FROM "_s + Role(u"o"_s));
    F = Frame(45, u"t"_s);
    EXPECT_EQ(Shown(F), QStringList{});
    F->SetShowMode(1);
    Host->Reload(nullptr);
    const TListItem* Owner = F->FindItem(Name(u"o"_s));
    ASSERT_NE(Owner, nullptr);
    EXPECT_FALSE(F->Marked(Owner));
    EXPECT_EQ(Owner->ImageIndex(), 2);
    EXPECT_EQ(F->FindItem(kxtest::Server().user)->ImageIndex(), 3);
}

}  // namespace
