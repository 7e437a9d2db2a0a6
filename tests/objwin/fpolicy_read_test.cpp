// The policy reader on the family fixture, and the round trip of what it read.

#include <gtest/gtest.h>

#include "core/kxsub_options.h"
#include "family_fixture.h"
#include "objwin/table/fpolicy_source.h"
#include "platform/db/fdquery.h"

namespace {

struct TRead {
    const char* Table;
    const char* Name;
};

TPolicyDefine Read(TFDConnection& Conn, const QString& Table, const QString& Name, int DBVer = 150000) {
    TFDQuery Q(&Conn);
    TPolicyDefine D;
    D.Schema = QStringLiteral("s");
    D.Table = Table;
    D.Name = Name;
    EXPECT_TRUE(ReadPolicyDefine(Q, DBVer, D)) << Name.toStdString();
    return D;
}

QStringList Checked(const QList<TPolicyRole>& L) {
    QStringList R;
    for (const TPolicyRole& X : L)
        if (X.Checked) R << X.Name;
    return R;
}

TEST(PolicyRead, ReadsWhatTheCatalogHoldsAndReplaysToTheSameDump) {
    KX_REQUIRE_SERVER();
    const bool SavedLower = GlobalOption.UseLowerName;
    GlobalOption.UseLowerName = true;
    kxtest::TFamilyDatabase F;
    auto Conn = F.Db.Connect();

    const TPolicyDefine P1 = Read(*Conn, QStringLiteral("q"), QStringLiteral("p1"));
    EXPECT_EQ(P1.Command, QStringLiteral("SELECT"));
    EXPECT_TRUE(P1.Restrictive);
    EXPECT_EQ(P1.Comment, QStringLiteral("p1 の説明"));
    EXPECT_EQ(P1.Using, QStringLiteral("(id > 0)"));
    EXPECT_TRUE(P1.LoadedWithRoles);
    EXPECT_EQ(Checked(P1.Users), QStringList{F.Login});
    EXPECT_EQ(Checked(P1.Roles), QStringList{F.Group});

    const TPolicyDefine P2 = Read(*Conn, QStringLiteral("q"), QStringLiteral("p2"));
    EXPECT_EQ(P2.Command, QStringLiteral("ALL"));
    EXPECT_FALSE(P2.Restrictive);
    EXPECT_FALSE(P2.LoadedWithRoles);
    EXPECT_TRUE(Checked(P2.Users).isEmpty() && Checked(P2.Roles).isEmpty());
    EXPECT_EQ(P2.WithCheck, QStringLiteral("(c IS NOT NULL)"));

    // Logged on with schema s, the expressions still name it, and the session keeps its path.
    Conn->ExecSQL(QStringLiteral("CREATE FUNCTION s.ok(integer) RETURNS boolean LANGUAGE sql AS 'SELECT $1 > 0'"));
    Conn->ExecSQL(QStringLiteral("CREATE POLICY p3 ON s.q USING (s.ok(id))"));
    Conn->ExecSQL(QStringLiteral("SET search_path = s"));
    EXPECT_EQ(Read(*Conn, QStringLiteral("q"), QStringLiteral("p3")).Using, QStringLiteral("s.ok(id)"));
    {
        TFDQuery Path(Conn.get());
        Path.Open(QStringLiteral("SHOW search_path"));
        EXPECT_EQ(Path.Fields(0).AsString(), QStringLiteral("s"));
    }
    Conn->ExecSQL(QStringLiteral("DROP POLICY p3 ON s.q"));
    Conn->ExecSQL(QStringLiteral("DROP FUNCTION s.ok(integer)"));

    // Before version 10 there is no mode to read.
    EXPECT_FALSE(Read(*Conn, QStringLiteral("q"), QStringLiteral("p1"), 90600).Restrictive);

    TFDQuery Q(Conn.get());
    TPolicyDefine Missing;
    Missing.Schema = QStringLiteral("s");
    Missing.Table = QStringLiteral("t");
    Missing.Name = QStringLiteral("p1");
    EXPECT_FALSE(ReadPolicyDefine(Q, 150000, Missing));

    const QStringList Before = F.Dump();
    const TRead Cases[] = {{"q", "p1"}, {"q", "p2"}, {"Mixed Case", "x.\"a\";drop/**/y;--"}};
    for (const TRead& C : Cases) {
        const TPolicyDefine D = Read(*Conn, QString::fromUtf8(C.Table), QString::fromUtf8(C.Name));
        QStringList Drop, Create;
        PolicySourceDrop(D, Drop);
        PolicySourceCreate(D, Create);
        EXPECT_EQ(F.Replay(Drop.join(QLatin1Char('\n')) + QLatin1Char('\n')), QString()) << C.Name;
        EXPECT_NE(F.Dump(), Before) << C.Name;
        EXPECT_EQ(F.Replay(Create.join(QLatin1Char('\n')) + QLatin1Char('\n')), QString()) << C.Name;
        EXPECT_EQ(F.Dump(), Before) << C.Name;
    }
    GlobalOption.UseLowerName = SavedLower;
}

}  // namespace
