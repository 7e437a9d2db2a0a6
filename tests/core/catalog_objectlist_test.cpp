// Object-list FROM/WHERE texts and the EDB package sub-selects, as text.

#include <gtest/gtest.h>

#include "core/kxsub_catalog.h"

namespace {

// The inputs of one call and the WHERE text it must give, down to the blanks; the uneven spacing
// in the cases below is part of the expected value.
struct TWhereCase {
    const char* name;
    int kind;
    int version;
    bool edb;
    const char* where;
};

class CatalogWhereText : public ::testing::TestWithParam<TWhereCase> {};

// Compares text only and needs no server, so versions and EDB forms that the test server can't
// offer are covered as well.
TEST_P(CatalogWhereText, IsExact) {
    const TWhereCase& c = GetParam();
    QString from, where;
    BuildObjectListSQL(c.kind, from, where, c.version, c.edb);
    EXPECT_EQ(where.toStdString(), c.where);
    // Callers put the FROM text straight behind their select list, so its leading blank keeps the
    // two words apart.
    EXPECT_TRUE(from.startsWith(QLatin1String(" FROM "))) << from.toStdString();
}

// The versions sit on both sides of the changes in the text. A function list at 90300 has no
// aggregate condition, and prokind appears from 110000; the EDB cases add protype to it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CatalogWhereText,
    ::testing::Values(
        TWhereCase{"function_before_aggregate_join", 52, 90300, false, "WHERE 1 = 1"},
        TWhereCase{"function_edb_11", 52, 110000, true,
                   "WHERE 1 = 1 AND Prc.prokind = 'f' AND Prc.protype = '0'  AND  Agr.aggfnoid IS NULL"},
        TWhereCase{"function_15", 52, 150000, false,
                   "WHERE 1 = 1 AND Prc.prokind = 'f'  AND Agr.aggfnoid IS NULL"},
        TWhereCase{"procedure_before_prokind", 51, 100000, false, "WHERE 1 = 1 AND Agr.aggfnoid IS NULL"},
        TWhereCase{"procedure_edb_11", 51, 110000, true,
                   "WHERE 1 = 1 AND  Prc.prokind = 'p' AND Prc.protype = '1' AND Agr.aggfnoid IS NULL"},
        TWhereCase{"table", 45, 150000, false, " WHERE  TblInf.relkind    IN  ('r', 'f', 't', 'p')"},
        TWhereCase{"package_body", 54, 150000, true, "WHERE pac.pkgbodysrc IS NOT null"},
        TWhereCase{"aggregate", 128, 90300, false, " WHERE  Agr.aggfnoid      IS NOT NULL"},
        TWhereCase{"sequence", 58, 150000, false, " WHERE  C.relkind         = 'S'"},
        TWhereCase{"constraint", 66, 150000, false, " WHERE  ConInf.contype    <>  't'"}),
    [](const auto& info) { return std::string(info.param.name); });

// Callers choose between WHERE and AND by whether this text is empty, so a blank or a left-over
// value would give a broken statement.
TEST(CatalogObjectList, KindsWithoutWhereGiveOnlyFrom) {
    for (int kind : {53, 57, 60, 64, 127}) {
        // Starting from a value shows that the call clears the caller's string instead of leaving
        // it untouched.
        QString from, where = QStringLiteral("stale");
        BuildObjectListSQL(kind, from, where, 150000, true);
        EXPECT_TRUE(where.isEmpty()) << kind;
        EXPECT_TRUE(from.startsWith(QLatin1String(" FROM "))) << kind;
    }
}

TEST(CatalogObjectList, UnknownKindsGiveTwoEmptyTexts) {
    // Holds numbers between and beyond the known kinds, zero and a negative one. None may fail or
    // keep the caller's old text.
    for (int kind : {0, 4, 48, 56, 59, 68, 129, 154, -1}) {
        QString from = QStringLiteral("stale"), where = QStringLiteral("stale");
        BuildObjectListSQL(kind, from, where, 150000, true);
        EXPECT_TRUE(from.isEmpty()) << kind;
        EXPECT_TRUE(where.isEmpty()) << kind;
    }
}

// Written out in full because the double blanks come from two sources: the blank put between
// pieces and the one that a piece such as " ON" starts with itself.
TEST(CatalogObjectList, PiecesAreJoinedByOneBlank) {
    QString from, where;
    BuildObjectListSQL(47, from, where, 150000, false);
    EXPECT_EQ(from.toStdString(),
              " FROM pg_class            AS TblInf"
              " LEFT JOIN pg_namespace   AS TblNsp"
              "  ON  TblNsp.oid          =   TblInf.relnamespace"
              " LEFT JOIN pg_roles       AS TblRol"
              "  ON  TblRol.oid          =  TblInf.relowner");
    EXPECT_EQ(where.toStdString(), " WHERE  TblInf.relkind    IN  ('v')");
}

// The WHERE text names Agr only when the join is there, so the two must change at the same
// version, 90400 for kinds 51 and 52.
TEST(CatalogObjectList, AggregateJoinFollowsVersion) {
    const QString join = QStringLiteral("LEFT JOIN pg_aggregate   AS Agr");
    for (int kind : {51, 52}) {
        QString from, where;
        BuildObjectListSQL(kind, from, where, 90300, false);
        // Ending with the owner join shows that nothing follows it at 90300, so the aggregate join
        // is not there in some other spelling either.
        EXPECT_TRUE(from.endsWith(QLatin1String(" ON  TblRol.oid          =  Prc.proowner"))) << kind;
        BuildObjectListSQL(kind, from, where, 90400, false);
        // Exactly one, since a second join under the same alias would be refused by the server.
        EXPECT_EQ(from.count(join), 1) << kind;
    }
    QString from, where;
    BuildObjectListSQL(128, from, where, 90300, false);  // the aggregate list has it always, once
    EXPECT_EQ(from.count(join), 1);
    BuildObjectListSQL(128, from, where, 150000, false);
    EXPECT_EQ(from.count(join), 1);
}

// An oid is unique only within its catalog, so each comment join has to name the catalog as well.
// The index join also asks for objsubid 0, which leaves out comments on single columns.
TEST(CatalogObjectList, CommentJoinsNameTheirCatalog) {
    struct {
        int kind;
        const char* join;
    } cases[] = {
        {46,
         "  ON  C.oid               =   D.objoid AND D.classoid = 'pg_class'::regclass AND D.objsubid = 0 "},
        {57, "  ON  TrgInf.oid           =   TrgCom.Objoid AND TrgCom.classoid = 'pg_trigger'::regclass "},
        {127, "  ON  r.oid               =   cm.Objoid AND cm.classoid = 'pg_rewrite'::regclass "},
    };
    for (const auto& c : cases) {
        QString from, where;
        BuildObjectListSQL(c.kind, from, where, 150000, false);
        EXPECT_TRUE(from.contains(QLatin1String(c.join))) << c.kind << ": " << from.toStdString();
    }
}

TEST(CatalogObjectList, PackageSubqueryByVersion) {
    // The part that all versions share, up to the WHERE. The column aliases are what the package
    // lists read as pac.pkgname, pac.pkgbodysrc and so on.
    const std::string head =
        " ( SELECT oid         AS \"oid\" , nspname   AS \"pkgname\" , nspparent AS \"pkgnamespace\""
        " , nspowner  AS \"pkgowner\" , pg_catalog.edb_get_packageheaddef(oid) AS \"pkgheadsrc\""
        " , pg_catalog.edb_get_packagebodydef(oid) AS \"pkgbodysrc\" , 'P'::char AS pkgproperties"
        " , nspacl AS \"pkgacl\" FROM pg_namespace WHERE";
    // At 90100 any nested namespace is taken as a package; from 90200 nspobjecttype must be 0 too.
    EXPECT_EQ(EdbPackageSubquery(90100).toStdString(), head + " nspparent != 0 ) ");
    EXPECT_EQ(EdbPackageSubquery(90200).toStdString(), head + " (nspparent != 0) AND (nspobjecttype = 0) ) ");
    EXPECT_EQ(EdbPackageSubquery(150000), EdbPackageSubquery(90200));

    QString from, where;
    BuildObjectListSQL(53, from, where, 90100, true);
    // The sub-select takes the place of a table name, so the alias must follow it directly and the
    // namespace join must come next.
    EXPECT_TRUE(from.startsWith(QStringLiteral(" FROM ") + EdbPackageSubquery(90100) +
                                QStringLiteral("         AS pac LEFT JOIN pg_namespace   AS Nms")))
        << from.toStdString();
}

// The misspelt "visibilty" is the name under which the column is read, so correcting it in one
// place alone would break the reading statements.
TEST(CatalogObjectList, PackageElementSubqueryKeepsItsColumnNames) {
    const QString sql = EdbPackageElementSubquery(999999);
    EXPECT_TRUE(sql.startsWith(QLatin1String(" ( SELECT varpackage::int8 AS \"packageoid\" , varname ")));
    EXPECT_TRUE(sql.contains(QLatin1String(" , varaccess      AS \"visibilty\" ")));
    EXPECT_TRUE(sql.contains(QLatin1String(" , DECODE(protype,'0','F','1','P' ) AS \"eltclass\" ")));
    // The text stops after AS and leaves the alias to the caller.
    EXPECT_TRUE(
        sql.endsWith(QLatin1String(" FROM pg_proc WHERE pg_proc.pronamespace IN (SELECT oid FROM "
                                   "pg_namespace WHERE nspparent != 0) ) AS ")));
    // The version makes no difference here, unlike in EdbPackageSubquery.
    EXPECT_EQ(sql, EdbPackageElementSubquery(90100));
}

}  // namespace
