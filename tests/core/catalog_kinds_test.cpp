// The object-list texts run on the sandbox server over the catalog fixture: each kind lists
// exactly its objects, EDB kinds under the EDB imitation.

#include <gtest/gtest.h>

#include "catalog_fixture.h"
#include "core/kxsub_catalog.h"

namespace {

// Joins the list's texts and one condition as callers do.
QString ListSQL(const QString& select, int kind, int version, bool edb, const QString& condition) {
    // The kind alone picks the FROM and WHERE texts; version and edb then vary the catalogs and
    // conditions they name. Both strings start empty here and are filled by the call.
    QString from, where;
    BuildObjectListSQL(kind, from, where, version, edb);
    // Kinds such as 57 have an empty WHERE text, so the condition must open the clause itself; for
    // kind 45 the text already holds one and the condition is added with AND. The blank after the
    // FROM text is needed because some WHERE texts, such as that of kind 52, start directly with
    // the word.
    return select + from + QLatin1Char(' ') + where +
           (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + condition;
}

// One row of the table below: a kind, the condition that narrows its list to fixture objects, and
// the items it must give. The name becomes the test's suffix, so it must be unique and made of
// letters, digits and underscores.
struct TKindCase {
    const char* name;
    int kind;
    // Drives two things that must agree: the search_path that puts the imitated catalogs in front,
    // and the edb argument that makes the texts read them.
    bool edb;
    const char* condition;
    // An SQL expression over the aliases of that kind's FROM text, for example Prc.proname for
    // functions. It may join several values with ':' but must give no comma, since commas are
    // counted to get the number of rows.
    const char* item;      // what each row names
    // Sorted as the database sorts text. Rows of the same name are repeated, not merged:
    // floatmultirange stands three times because three overloads carry that name.
    const char* expected;  // the items, sorted, joined by ","
    // A number here builds the texts for another version but still runs them on the connected
    // server, so this works only where the older text is still valid there.
    int version = 0;       // 0: the server's own
};

// The database fixture is set up anew for each case, so no case sees the search_path or the rows
// left by another.
class CatalogKinds : public kxtest::CatalogDatabaseTest, public ::testing::WithParamInterface<TKindCase> {};

// Runs two statements over the same FROM, WHERE and condition, one counting the rows and one
// naming them. Both are needed: string_agg skips NULL items, so a stray row without a name would
// show in the count alone.
TEST_P(CatalogKinds, ListExactlyTheirObjects) {
    const TKindCase& c = GetParam();
    // Has to come before the queries. PostgreSQL searches pg_catalog first unless the path names
    // it, so listing it after edbsim is what lets the imitated catalogs hide the real ones.
    UseEdbImitation(c.edb);
    const int version = c.version ? c.version : ServerVersion();
    const QString item = QString::fromUtf8(c.item);
    const QString sql =
        ListSQL(QStringLiteral("SELECT count(*)"), c.kind, version, c.edb, QString::fromUtf8(c.condition));
    // The placeholder stands twice and one arg call fills both, so the rows are sorted by the very
    // text that is joined. It is filled before the condition is appended, which keeps any percent
    // sign in a condition out of its reach.
    const QString names =
        ListSQL(QStringLiteral("SELECT string_agg((%1)::text, ',' ORDER BY (%1)::text)").arg(item), c.kind,
                version, c.edb, QString::fromUtf8(c.condition));
    const QString expected = QString::fromUtf8(c.expected);
    // The row count is the number of commas plus one: "emp,remote_emp,sales,sales_east" has three
    // commas and so stands for four rows. An empty text has to be told apart, as it would
    // otherwise count as one.
    EXPECT_EQ(QueryText(sql).toInt(), expected.isEmpty() ? 0 : expected.count(QLatin1Char(',')) + 1)
        << sql.toStdString();
    EXPECT_EQ(QueryText(names).toStdString(), c.expected);
}

// The conditions use the namespace alias of each kind's own text (TblNsp, Nms, N, ConNsp, ns), so
// renaming an alias in the catalog texts breaks the cases here.
INSTANTIATE_TEST_SUITE_P(
    Fixture, CatalogKinds,
    ::testing::Values(
        TKindCase{"tables", 45, false, "TblNsp.nspname = 'catkinds'", "TblInf.relname",
                  "emp,remote_emp,sales,sales_east"},
        TKindCase{"toast_table", 45, false,
                  "TblInf.oid = (SELECT reltoastrelid FROM pg_class WHERE oid = 'catkinds.emp'::regclass)",
                  "TblInf.relkind", "t"},
        TKindCase{"indexes", 46, false, "N.nspname = 'catkinds'", "C.relname || ':' || C2.relname",
                  "emp_code_key:emp,emp_name_idx:emp,emp_pkey:emp"},
        TKindCase{"views", 47, false, "TblNsp.nspname = 'catkinds'", "TblInf.relname", "emp_view"},
        TKindCase{"materialized_views", 61, false, "TblNsp.nspname = 'catkinds'", "TblInf.relname",
                  "emp_mview"},
        TKindCase{"procedures", 51, false, "Nms.nspname = 'catkinds'", "Prc.proname", "p"},
        // Before 11 nothing tells procedures from functions: the list holds both.
        TKindCase{"procedures_before_11", 51, false, "Nms.nspname = 'catkinds'", "Prc.proname",
                  "emp_touch,f,f2,f3,f_modes,f_none,f_other,floatmultirange,floatmultirange,"
                  "floatmultirange,floatrange,floatrange,p,pct_final,pct_step",
                  100000},
        // The range type's constructors count; the procedure and the aggregates do not.
        TKindCase{"functions", 52, false, "Nms.nspname = 'catkinds'", "Prc.proname",
                  "emp_touch,f,f2,f3,f_modes,f_none,f_other,floatmultirange,floatmultirange,"
                  "floatmultirange,floatrange,floatrange,pct_final,pct_step"},
        TKindCase{"aggregates", 128, false, "Nms.nspname = 'catkinds'", "Prc.proname", "pct,total"},
        // Composite, enum, range and shell; not the domain, the row types, arrays or multirange.
        TKindCase{"types", 55, false, "N.nspname = 'catkinds'", "T.typname", "floatrange,later,mood,pair"},
        TKindCase{"types_other_schema", 55, false, "N.nspname = 'catkinds_other'", "T.typname", "Pt"},
        // The foreign key's four internal triggers count as well.
        TKindCase{"triggers", 57, false, "Nms.nspname = 'catkinds'",
                  "CASE WHEN TrgInf.tgisinternal THEN 'internal' ELSE TrgInf.tgname || ':' || "
                  "COALESCE(TrgCom.description, '') END",
                  "emp_audit:,emp_touch:keeps the row as it is,internal,internal,internal,internal"},
        TKindCase{"sequences", 58, false, "N.nspname = 'catkinds'", "C.relname", "emp_id_seq,ticket_seq"},
        // Not the constraint trigger; the domain's check counts.
        TKindCase{"constraints", 66, false, "ConNsp.nspname = 'catkinds'", "ConInf.conname",
                  "emp_boss_fkey,emp_code_key,emp_pkey,emp_salary_check,posint_check"},
        TKindCase{"rules", 127, false, "ns.nspname = 'catkinds'",
                  "r.rulename || ':' || COALESCE(cm.description, '')",
                  "_RETURN:,_RETURN:,emp_notify:tells listeners of deletions"},
        // Under the EDB imitation.
        TKindCase{"edb_functions", 52, true, "Nms.nspname IN ('catkinds', 'emp_admin')", "Prc.proname",
                  "emp_touch,f,f2,f3,f_modes,f_none,f_other,floatmultirange,floatmultirange,"
                  "floatmultirange,floatrange,floatrange,get_count,pct_final,pct_step"},
        TKindCase{"edb_procedures", 51, true, "Nms.nspname IN ('catkinds', 'emp_admin')", "Prc.proname",
                  "p,reset"},
        TKindCase{"edb_aggregates", 128, true, "Nms.nspname = 'catkinds'", "Prc.proname", "pct,total"},
        TKindCase{"edb_packages", 53, true, "Nms.nspname = 'edbsim_demo'", "pac.pkgname",
                  "emp_admin,emp_consts"},
        // Before 9.2 every nested namespace counts as a package.
        TKindCase{"edb_packages_9_1", 53, true, "Nms.nspname = 'edbsim_demo'", "pac.pkgname",
                  "addr_type,emp_admin,emp_consts", 90100},
        TKindCase{"edb_package_bodies", 54, true, "Nms.nspname = 'edbsim_demo'",
                  "pac.pkgname || ':' || pac.pkgproperties || ':' || (TblRol.rolname = current_user)",
                  "emp_admin:P:true"},
        TKindCase{"edb_synonyms", 60, true, "Nms.nspname = 'edbsim_demo'", "Syn.synname", "emp_syn"},
        TKindCase{"edb_database_links", 64, true, "Nsp.nspname = 'edbsim_demo'", "Lnk.lnkname",
                  "remote_link"}),
    [](const auto& info) { return std::string(info.param.name); });

using CatalogEdbElements = kxtest::CatalogDatabaseTest;

// The sub-select reads columns such as protype that PostgreSQL's own pg_proc lacks, so it runs
// only with the imitation in front. Its text ends in " AS ", which is why the statement goes on
// directly with the alias el.
TEST_F(CatalogEdbElements, ListVariablesFunctionsAndProcedures) {
    UseEdbImitation(true);
    const QString sql =
        QStringLiteral(
            "SELECT string_agg(el.eltname || ':' || el.eltclass || ':' || el.visibilty::text, ','"
            " ORDER BY el.eltname) FROM") +
        EdbPackageElementSubquery(999999) +
        QStringLiteral("el WHERE el.packageoid = 'emp_admin'::regnamespace::oid::int8");
    // Sorted by element name. The middle letter is the class: V for a variable, F for a function
    // and P for a procedure.
    EXPECT_EQ(QueryText(sql).toStdString(), "counter:V:+,get_count:F:+,reset:P:+");
}

// A pg_description row whose oid equals the object's but that belongs to another catalog (as
// after oid wrap-around) must not add a row; the join without the catalog does add one.
struct TWrapCase {
    const char* name;
    int kind;
    const char* condition;
    // An SQL expression placed between parentheses in the INSERT, so both a sub-select and a plain
    // cast will do.
    const char* object;    // the object's oid
    const char* classoid;  // catalog of the stray comment
    // Zero means a comment on the object itself, another number one on a column. The index_column
    // case uses the right catalog with 1 here, so it is the objsubid condition alone that keeps
    // its row out.
    int objsubid;
    // Copied from the join text letter for letter, including the leading blank; a change of
    // spacing there has to be repeated here.
    const char* catalogPiece;  // the part of the join that names the comment's catalog
};

// The inserted comment goes into the case's own database, so it can't disturb the counts of the
// next case.
class CatalogCommentWrapAround : public kxtest::CatalogDatabaseTest,
                                 public ::testing::WithParamInterface<TWrapCase> {};

// Compares the real statement with a copy that lacks the catalog condition. The copy is the
// control: it shows that the stray row really would match by oid, so an unchanged count of the
// real statement means something.
TEST_P(CatalogCommentWrapAround, StrayCommentAddsNoRow) {
    const TWrapCase& c = GetParam();
    const QString condition = QString::fromUtf8(c.condition);
    const QString sql = ListSQL(QStringLiteral("SELECT count(*)"), c.kind, ServerVersion(), false, condition);
    QString unqualified = sql;
    // remove drops every occurrence, so the length shrinks by exactly one piece only if the piece
    // stood there once. Without this check a changed join text would leave both statements alike.
    ASSERT_EQ(unqualified.remove(QString::fromUtf8(c.catalogPiece)).size(),
              sql.size() - qsizetype(strlen(c.catalogPiece)));
    const int before = QueryText(sql).toInt();
    // Before the insert the condition must make no difference, otherwise the later difference of
    // one could not be put down to the stray row.
    ASSERT_EQ(QueryText(unqualified).toInt(), before);
    ASSERT_GT(before, 0);

    // Writing to a system catalog takes the superuser connection of the fixture. The first arg
    // call fills the two texts and the second fills the lowest placeholder left, the objsubid.
    Conn().ExecSQL(QStringLiteral("INSERT INTO pg_description (objoid, classoid, objsubid, description) "
                                  "SELECT (%1), '%2'::regclass, %3, 'stray'")
                       .arg(QString::fromUtf8(c.object), QString::fromUtf8(c.classoid))
                       .arg(c.objsubid));
    EXPECT_EQ(QueryText(sql).toInt(), before);
    // With one matching row before, the control now gives two: the object joined once to no
    // comment or its own, and once to the stray one.
    EXPECT_EQ(QueryText(unqualified).toInt(), before + 1);
}

// Each condition picks a single named object of the fixture, which keeps the counts small and free
// of other objects' comments.
INSTANTIATE_TEST_SUITE_P(
    Fixture, CatalogCommentWrapAround,
    ::testing::Values(TWrapCase{"trigger", 57, "TrgInf.tgname = 'emp_touch'",
                                "SELECT oid FROM pg_trigger WHERE tgname = 'emp_touch'", "pg_proc", 0,
                                " AND TrgCom.classoid = 'pg_trigger'::regclass"},
                      TWrapCase{"index", 46, "C.relname = 'emp_name_idx'",
                                "'catkinds.emp_name_idx'::regclass::oid", "pg_proc", 0,
                                " AND D.classoid = 'pg_class'::regclass AND D.objsubid = 0"},
                      TWrapCase{"index_column", 46, "C.relname = 'emp_name_idx'",
                                "'catkinds.emp_name_idx'::regclass::oid", "pg_class", 1,
                                " AND D.classoid = 'pg_class'::regclass AND D.objsubid = 0"},
                      TWrapCase{"rule", 127, "r.rulename = 'emp_notify'",
                                "SELECT oid FROM pg_rewrite WHERE rulename = 'emp_notify'", "pg_proc", 0,
                                " AND cm.classoid = 'pg_rewrite'::regclass"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
