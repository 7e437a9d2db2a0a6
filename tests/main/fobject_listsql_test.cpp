// Object list statements, column layouts and row rules; the last test runs every statement on
// the sandbox server.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>

#include "core/kxsub_catalog.h"
#include "core/kxsub_options.h"
#include "fobject_fixture.h"
#include "main/fobject_listsql.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "sqlfixture.h"
#include "testenv.h"

namespace {

// Checks how a tree node becomes an object list: BuildObjectListStatement turns a TObjectListInput
// into SQL text, bound values, column layout and list shape, and the row rules turn the fetched
// fields into a caption and sub-items. The first tests compare statements and hand-made rows
// without a server. The server tests run the statements on a real database and pass the fields
// through TObjectListRowBuilder. Values are bound by position, so their order has to follow the
// markers in the text. GlobalOption.UseLowerName is global, so a scope guard sets it and puts it
// back.
class TUseLowerName {
public:
    // The initializer reads the old value before the body overwrites it. Guards can therefore
    // nest: an inner one set to false gives back the true of the outer one at the end of its
    // block.
    explicit TUseLowerName(bool on) : m_was(GlobalOption.UseLowerName) { GlobalOption.UseLowerName = on; }
    ~TUseLowerName() { GlobalOption.UseLowerName = m_was; }

private:
    bool m_was;
};

// The fourteen kinds that have a statement of their own. The combined list "%" is not among them
// and is added where a test wants it.
const QStringList AllKinds = {
    u"TABLE"_qs, u"INDEX"_qs,    u"VIEW"_qs,     u"PROCEDURE"_qs, u"FUNCTION"_qs,          u"PACKAGE"_qs,
    u"TYPE"_qs,  u"TRIGGER"_qs,  u"SEQUENCE"_qs, u"SYNONYM"_qs,   u"MATERIALIZED VIEW"_qs, u"CONSTRAINT"_qs,
    u"RULE"_qs,  u"AGGREGATE"_qs};

// Disp, ChosenSchemas, FindText, FindAuto and IsEDB keep the defaults of the struct, so a test
// that depends on one sets it after this call.
TObjectListInput Input(const QString& Kind, const QString& Schema, bool TreeData = true) {
    TObjectListInput in;
    in.Node = {Kind, Schema};
    in.TreeData = TreeData;
    in.DBVer = 150000;
    in.DatabaseName = u"db"_qs;
    return in;
}

// Cuts at the first WHERE, which may belong to a subselect such as the tablespace one of the
// detailed TABLE list. Without a WHERE the index is -1 and mid returns the whole text.
QString WhereOf(const QString& Sql) {
    return Sql.mid(Sql.indexOf(u"WHERE"_qs));
}

// The kinds of the members of a combined statement, in order.
QStringList MemberKinds(const QString& Sql) {
    // Relies on the OBJECT_TYPE alias that the members of a combined statement carry. The blank in
    // the character class lets MATERIALIZED VIEW match as one kind.
    QStringList kinds;
    static const QRegularExpression member(u"SELECT '([A-Z ]+)' AS OBJECT_TYPE"_qs);
    for (auto it = member.globalMatch(Sql); it.hasNext();) kinds << it.next().captured(1);
    return kinds;
}

}  // namespace

TEST(ObjectListStatement, DetailedViewOfChosenSchemasWithFindText) {
    // A blank schema together with filter 2 brings the chosen list into play: a and b take $1 and
    // $2, which moves the name pattern to $3.
    TObjectListInput in = Input(u"VIEW"_qs, QString());
    in.Disp = 2;
    in.ChosenSchemas = {u"a"_qs, u"b"_qs};
    in.FindText = u"emp"_qs;
    in.FindAuto = true;
    const TObjectListSQL s = BuildObjectListStatement(in);
    QString from, where;
    // FROM and WHERE come from the same catalog helper the builder is compared against, so the
    // first comparison fixes the select list and the added conditions. The second one spells the
    // WHERE text out and would notice a change in the helper.
    BuildObjectListSQL(47, from, where, 150000, false);
    EXPECT_EQ(s.SQL,
              u"SELECT 'VIEW', TblInf.relname AS TABLE_NAME, TblNsp.nspname AS TABLE_SCHEMA, 'VIEW', "
              u"TblInf.oid AS TABLE_OID, TblRol.rolname AS OWNER, obj_description(TblInf.oid, 'pg_class') AS "
              u"COMMENTS"_qs +
                  from + where +
                  u" AND TblNsp.nspname IN ($1,$2) AND upper(TblInf.relname) LIKE upper($3)"_qs);
    EXPECT_EQ(
        WhereOf(s.SQL),
        u"WHERE  TblInf.relkind    IN  ('v') AND TblNsp.nspname IN ($1,$2) AND upper(TblInf.relname) LIKE "
        u"upper($3)"_qs);
    // The order is that of the markers. The find text has no "%" of its own, so FindAuto wraps emp
    // into %emp%.
    EXPECT_EQ(s.Values, (QStringList{u"a"_qs, u"b"_qs, u"%emp%"_qs}));
    EXPECT_EQ(s.ViewType, u"VIEW"_qs);
    EXPECT_EQ(s.TreeDispState, u"VIEW"_qs);
    EXPECT_EQ(s.Shape, TObjectListShape::Detailed);
    EXPECT_FALSE(s.NeedsTypeMap);
}

TEST(ObjectListStatement, SchemaConditionAndNamePattern) {
    struct Case {
        QString Schema;
        int Disp;
        QStringList Chosen;
        QString Find;
        bool FindAuto;
        QString Condition;
        QStringList Values;
    };
    // The last value of each case is the name pattern, the ones before it belong to the schema
    // condition. An empty chosen name is dropped: {"", "s1"} leaves IN ($1) with s1. Wildcards in
    // a schema name are escaped, so a%b\c is bound as a\%b\\c, and the backslash itself is
    // doubled. The find text is trimmed but not escaped; FindAuto adds "%" on both sides when the
    // text has none, so emp% stays as it is, and a blank text becomes "%".
    const QList<Case> cases = {
        // A blank schema lists every schema, also under filter 2 without a chosen list.
        {QString(), 0, {}, QString(), false, u"LIKE $1"_qs, {u"%"_qs, u"%"_qs}},
        {u"  "_qs, 2, {}, QString(), false, u"LIKE $1"_qs, {u"%"_qs, u"%"_qs}},
        {QString(), 2, {u""_qs, u"s1"_qs}, QString(), false, u"IN ($1)"_qs, {u"s1"_qs, u"%"_qs}},
        // Filter 2 narrows only the nodes that stand for every schema.
        {u"s2"_qs, 2, {u"s1"_qs}, QString(), false, u"LIKE $1"_qs, {u"s2"_qs, u"%"_qs}},
        // A schema name matches itself only.
        {u"my_app"_qs, 0, {}, QString(), false, u"LIKE $1"_qs, {u"my\\_app"_qs, u"%"_qs}},
        {u"a%b\\c"_qs, 0, {}, QString(), false, u"LIKE $1"_qs, {u"a\\%b\\\\c"_qs, u"%"_qs}},
        {u"pg_toast"_qs, 0, {}, QString(), false, u"LIKE $1"_qs, {u"pg\\_toast"_qs, u"%"_qs}},
        // The temporary groups stand for every temporary schema.
        {u"pg_temp"_qs, 0, {}, QString(), false, u"LIKE $1"_qs, {u"pg\\_temp%"_qs, u"%"_qs}},
        {u"pg_toast_temp"_qs, 0, {}, QString(), false, u"LIKE $1"_qs, {u"pg\\_toast\\_temp%"_qs, u"%"_qs}},
        // The find text keeps its wildcards and its letter case.
        {u"s1"_qs, 0, {}, u"emp"_qs, true, u"LIKE $1"_qs, {u"s1"_qs, u"%emp%"_qs}},
        {u"s1"_qs, 0, {}, u"emp%"_qs, true, u"LIKE $1"_qs, {u"s1"_qs, u"emp%"_qs}},
        {u"s1"_qs, 0, {}, u" e_P "_qs, false, u"LIKE $1"_qs, {u"s1"_qs, u"e_P"_qs}},
        {u"s1"_qs, 0, {}, u" É "_qs, true, u"LIKE $1"_qs, {u"s1"_qs, u"%É%"_qs}},
        {u"s1"_qs, 0, {}, u"   "_qs, true, u"LIKE $1"_qs, {u"s1"_qs, u"%"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Schema.toStdString() + " / " + c.Find.toStdString());
        // The plain list is used here because the detailed TABLE list binds the database name
        // first, which would shift the markers by one.
        TObjectListInput in = Input(u"TABLE"_qs, c.Schema, false);
        in.Disp = c.Disp;
        in.ChosenSchemas = c.Chosen;
        in.FindText = c.Find;
        in.FindAuto = c.FindAuto;
        const TObjectListSQL s = BuildObjectListStatement(in);
        // The name pattern is bound last, so its marker number equals the number of values: $2
        // after one schema value.
        const QString marker = u'$' + QString::number(c.Values.size());
        EXPECT_TRUE(s.SQL.endsWith(u" AND TblNsp.nspname "_qs + c.Condition +
                                   u" AND upper(TblInf.relname) LIKE upper("_qs + marker + u')'))
            << s.SQL.toStdString();
        EXPECT_EQ(s.Values, c.Values);
    }
}

TEST(ObjectListStatement, WhereFollowsFromWithOneBlank) {
    // Kinds 51, 52 and 54 give their WHERE text without a blank in front, the others with one
    // or none at all; every statement has exactly one blank before each WHERE of a member.
    static const QRegularExpression badJoin(u"(\\S|  )WHERE"_qs);
    // Two server types, five versions, two layouts and fifteen kinds make 300 statements. Version
    // and layout both change the text that stands in front of WHERE, so the joins are tried in
    // combination.
    for (bool edb : {false, true})
        for (int ver : {90200, 90400, 100000, 110000, 150000})
            for (bool treeData : {false, true})
                for (const QString& k : AllKinds + QStringList{u"%"_qs}) {
                    TObjectListInput in = Input(k, u"s1"_qs, treeData);
                    in.DBVer = ver;
                    in.IsEDB = edb;
                    const TObjectListSQL s = BuildObjectListStatement(in);
                    SCOPED_TRACE(k.toStdString() + " " + std::to_string(ver));
                    // The builder gives a statement even for a kind the server lacks, such as
                    // PACKAGE without EDB or PROCEDURE at 90200. Leaving such kinds out is up to
                    // the caller.
                    ASSERT_FALSE(s.SQL.isEmpty());
                    EXPECT_FALSE(badJoin.match(s.SQL).hasMatch()) << s.SQL.toStdString();
                    // The join in front of the name condition is held to one blank as well.
                    EXPECT_FALSE(s.SQL.contains(u"  AND upper"_qs));
                }
    const TObjectListSQL f = BuildObjectListStatement(Input(u"FUNCTION"_qs, u"s1"_qs));
    // The two blanks after 'f' are part of the expected text. The rule above concerns the blanks
    // before WHERE and before the name condition, not those inside the base condition.
    EXPECT_TRUE(
        f.SQL.contains(u"Agr.aggfnoid WHERE 1 = 1 AND Prc.prokind = 'f'  AND Agr.aggfnoid IS NULL AND "
                       u"Nms.nspname LIKE $1 AND upper(Prc.proname) LIKE upper($2)"_qs))
        << f.SQL.toStdString();
    // Kinds without a base condition start their own WHERE; the trigger's schema is that of its
    // table or view.
    const TObjectListSQL t = BuildObjectListStatement(Input(u"TRIGGER"_qs, u"s1"_qs));
    // The schema is bound once though the condition uses it twice: PostgreSQL allows $1 to be
    // repeated, so the name pattern is still $2.
    EXPECT_TRUE(
        t.SQL.endsWith(u"TblInf.relowner WHERE (TblShe.schemaname LIKE $1 OR VieShe.schemaname LIKE $1) "
                       u"AND upper(TrgInf.tgname) LIKE upper($2)"_qs))
        << t.SQL.toStdString();
    // Names outside the fourteen kinds list nothing.
    for (const QString& k : {u"PACKAGE BODY"_qs, u"DATABASE LINK"_qs, u"PUBLIC"_qs}) {
        // An unknown kind is answered with an empty statement and no columns, not with an
        // exception, so a caller can test SQL for emptiness.
        const TObjectListSQL n = BuildObjectListStatement(Input(k, u"s1"_qs));
        EXPECT_TRUE(n.SQL.isEmpty());
        EXPECT_TRUE(n.Columns.empty());
    }
}

TEST(ObjectListStatement, CombinedMembersByServer) {
    struct Case {
        int Ver;
        bool Edb;
        QStringList Members;
    };
    // MATERIALIZED_VIEW is written with an underscore because the lists are split at blanks; the
    // loop turns it back. The order counts as well as the set. Materialized views join at 90300,
    // aggregates are there at 100000 and procedures at 110000. On EDB, procedures, packages and
    // synonyms are already there at 90300.
    const QList<Case> cases = {
        {90200, false, u"TABLE INDEX VIEW FUNCTION TYPE TRIGGER RULE SEQUENCE CONSTRAINT"_qs.split(u' ')},
        {90300, false,
         u"TABLE INDEX VIEW FUNCTION TYPE TRIGGER RULE SEQUENCE CONSTRAINT MATERIALIZED_VIEW"_qs.split(u' ')},
        {100000, false,
         u"TABLE INDEX VIEW FUNCTION AGGREGATE TYPE TRIGGER RULE SEQUENCE CONSTRAINT MATERIALIZED_VIEW"_qs
             .split(u' ')},
        {110000, false,
         u"TABLE INDEX VIEW FUNCTION PROCEDURE AGGREGATE TYPE TRIGGER RULE SEQUENCE CONSTRAINT MATERIALIZED_VIEW"_qs
             .split(u' ')},
        {150000, false,
         u"TABLE INDEX VIEW FUNCTION PROCEDURE AGGREGATE TYPE TRIGGER RULE SEQUENCE CONSTRAINT MATERIALIZED_VIEW"_qs
             .split(u' ')},
        {90300, true,
         u"TABLE INDEX VIEW FUNCTION PROCEDURE PACKAGE TYPE TRIGGER RULE SEQUENCE SYNONYM CONSTRAINT "
         u"MATERIALIZED_VIEW"_qs.split(u' ')},
        {100000, true,
         u"TABLE INDEX VIEW FUNCTION PROCEDURE AGGREGATE PACKAGE TYPE TRIGGER RULE SEQUENCE SYNONYM "
         u"CONSTRAINT "
         u"MATERIALIZED_VIEW"_qs.split(u' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Ver) + (c.Edb ? " EDB" : ""));
        TObjectListInput in = Input(u"%"_qs, QString());
        in.DBVer = c.Ver;
        in.IsEDB = c.Edb;
        in.Disp = 2;
        in.ChosenSchemas = {u"a"_qs, u"b"_qs};
        in.FindText = u"x"_qs;
        const TObjectListSQL s = BuildObjectListStatement(in);
        QStringList expected = c.Members;
        expected.replaceInStrings(u"_"_qs, u" "_qs);
        EXPECT_EQ(MemberKinds(s.SQL), expected);
        // Nine members, as for 90200, need eight joins. A missing or doubled UNION ALL would show
        // here even if the kinds were right.
        EXPECT_EQ(s.SQL.count(u" UNION ALL "_qs), expected.size() - 1);
        // One set of values for every member.
        EXPECT_EQ(s.Values, (QStringList{u"a"_qs, u"b"_qs, u"x"_qs}));
        // Markers belong to the whole statement, so the members can share them. Two schemas and
        // one pattern give $1 to $3 however many members there are; a member that bound its own
        // values would bring in $4.
        EXPECT_EQ(s.SQL.count(u"upper($3)"_qs), expected.size());
        EXPECT_FALSE(s.SQL.contains(u"$4"_qs));
        EXPECT_EQ(s.Shape, TObjectListShape::Combined);
        // The combined list shares the view type SOURCE with the plain lists, so "%" in
        // TreeDispState is what tells it from them.
        EXPECT_EQ(s.ViewType, u"SOURCE"_qs);
        EXPECT_EQ(s.TreeDispState, u"%"_qs);
        EXPECT_TRUE(s.NeedsTypeMap);
    }
}

TEST(ObjectListStatement, EdbFlagAndDatabaseName) {
    TObjectListInput in = Input(u"PROCEDURE"_qs, u"s1"_qs);
    // Below 110000 on purpose: the split must come from the EDB flag, not from the version.
    in.DBVer = 100000;
    in.IsEDB = true;
    // Procedures are told from functions on EDB below 110000 too.
    EXPECT_TRUE(
        BuildObjectListStatement(in).SQL.contains(u"WHERE 1 = 1 AND Prc.protype = '1' AND Agr.aggfnoid"_qs));
    in.Node.Kind = u"FUNCTION"_qs;
    EXPECT_TRUE(BuildObjectListStatement(in).SQL.contains(u"Prc.protype = '0'"_qs));
    in.Node.Kind = u"%"_qs;
    // Both conditions appear in one text because functions and procedures are separate members of
    // the combined list.
    const QString combined = BuildObjectListStatement(in).SQL;
    EXPECT_TRUE(combined.contains(u"Prc.protype = '1'"_qs));
    EXPECT_TRUE(combined.contains(u"Prc.protype = '0'"_qs));
    in.IsEDB = false;
    in.Node.Kind = u"PROCEDURE"_qs;
    // The protype column exists on EDB only; plain PostgreSQL has no such column in pg_proc and
    // would reject the statement.
    EXPECT_FALSE(BuildObjectListStatement(in).SQL.contains(u"protype"_qs));

    // The database name of the tablespace default is bound, whatever it holds.
    for (const QString& k : {u"TABLE"_qs, u"INDEX"_qs}) {
        TObjectListInput t = Input(k, u"s1"_qs);
        // The apostrophe would end a literal early if the name were pasted into the text.
        t.DatabaseName = u"it's"_qs;
        const TObjectListSQL s = BuildObjectListStatement(t);
        EXPECT_TRUE(s.SQL.contains(u"WHERE D.datname = $1)) AS "_qs)) << s.SQL.toStdString();
        EXPECT_FALSE(s.SQL.contains(u"it's"_qs));
        // The tablespace subselect stands in the select list, ahead of the schema condition, so
        // the database name takes $1 and schema and pattern move to $2 and $3.
        EXPECT_EQ(s.Values, (QStringList{u"it's"_qs, u"s1"_qs, u"%"_qs}));
        // The plain list has no tablespace column.
        t.TreeData = false;
        EXPECT_EQ(BuildObjectListStatement(t).Values, (QStringList{u"s1"_qs, u"%"_qs}));
    }
    // Timing and events of a trigger come from tgtype.
    const QString trg = BuildObjectListStatement(Input(u"TRIGGER"_qs, u"s1"_qs)).SQL;
    // The same column is read twice under two aliases, since the row rules derive two cells from
    // it: the timing from one and the events from the other.
    EXPECT_TRUE(
        trg.contains(u"Nms.nspname, TrgInf.tgtype AS TrgTim, TrgInf.tgtype AS TrgEve, FncNms.nspname"_qs));
    EXPECT_FALSE(trg.contains(u"pg_get_triggerdef"_qs));
}

TEST(ObjectListStatement, ColumnLayouts) {
    struct Case {
        QString Kind;
        bool TreeData;
        QString ViewType;
        QStringList Names;  // width value names, in column order
        QStringList Right;  // captions of right-aligned columns
        QStringList Centred;
    };
    // Builds the numbered width names of a detailed list: ("VIEW", 6) gives VIEW0 to VIEW5, in
    // column order.
    auto names = [](const QString& k, int n) {
        QStringList l;
        for (int i = 0; i < n; ++i) l << k + QString::number(i);
        return l;
    };
    // Name, schema and type open every plain and combined list, so these three width names are
    // common to them.
    const QStringList plain = {u"SOURCE0"_qs, u"SOURCE1"_qs, u"SOURCE2"_qs};
    // In the SOURCE layouts the number in a width name is not the position. It goes with the
    // meaning: 7 is the owner, 5 the comment, 4 the return type, so a width set in one list is
    // found again in another where the column stands elsewhere. Some columns share a name; the
    // combined list uses SOURCE3 for both table name and arguments. With TreeData on, the combined
    // list has one more column, SOURCE6 for the OID. TYPE is the one detailed list with no
    // right-aligned column.
    const QList<Case> cases = {
        {u"TABLE"_qs,
         true,
         u"TABLE"_qs,
         names(u"TABLE"_qs, 12),
         {u"OID"_qs, u"サイズ(KB)"_qs},
         {u"インデックス"_qs, u"トリガー"_qs, u"ルール"_qs, u"継承"_qs}},
        {u"INDEX"_qs, true, u"INDEX"_qs, names(u"INDEX"_qs, 10), {u"OID"_qs, u"サイズ(KB)"_qs}, {}},
        {u"VIEW"_qs, true, u"VIEW"_qs, names(u"VIEW"_qs, 6), {u"OID"_qs}, {}},
        {u"MATERIALIZED VIEW"_qs,
         true,
         u"MATERIALIZED VIEW"_qs,
         names(u"MATERIALIZED VIEW"_qs, 6),
         {u"OID"_qs},
         {}},
        {u"SEQUENCE"_qs,
         true,
         u"SEQUENCE"_qs,
         names(u"SEQUENCE"_qs, 12),
         {u"OID"_qs, u"現在値"_qs, u"最小値"_qs, u"最大値"_qs, u"増分"_qs, u"サイクル"_qs, u"キャッシュ"_qs},
         {}},
        {u"CONSTRAINT"_qs, true, u"CONSTRAINT"_qs, names(u"CONSTRAINT"_qs, 9), {u"OID"_qs}, {}},
        {u"TRIGGER"_qs, true, u"TRIGGER"_qs, names(u"TRIGGER"_qs, 12), {u"OID"_qs}, {}},
        {u"RULE"_qs, true, u"RULE"_qs, names(u"RULE"_qs, 11), {u"OID"_qs}, {}},
        {u"FUNCTION"_qs, true, u"FUNCTION"_qs, names(u"FUNCTION"_qs, 8), {u"OID"_qs}, {}},
        {u"PROCEDURE"_qs, true, u"PROCEDURE"_qs, names(u"PROCEDURE"_qs, 8), {u"OID"_qs}, {}},
        {u"AGGREGATE"_qs, true, u"AGGREGATE"_qs, names(u"AGGREGATE"_qs, 8), {u"OID"_qs}, {}},
        {u"TYPE"_qs, true, u"TYPE"_qs, names(u"TYPE"_qs, 7), {}, {}},
        {u"PACKAGE"_qs, true, u"PACKAGE"_qs, names(u"PACKAGE"_qs, 6), {u"OID"_qs}, {}},
        {u"SYNONYM"_qs, true, u"SYNONYM"_qs, names(u"SYNONYM"_qs, 9), {u"OID"_qs}, {}},
        {u"TABLE"_qs, false, u"SOURCE"_qs, plain + QStringList{u"SOURCE7"_qs, u"SOURCE5"_qs}, {}, {}},
        {u"RULE"_qs,
         false,
         u"SOURCE"_qs,
         plain + QStringList{u"SOURCE3"_qs, u"SOURCE7"_qs, u"SOURCE5"_qs},
         {},
         {}},
        {u"CONSTRAINT"_qs,
         false,
         u"SOURCE"_qs,
         plain + QStringList{u"SOURCE2"_qs, u"SOURCE3"_qs, u"SOURCE7"_qs, u"SOURCE5"_qs},
         {},
         {}},
        {u"SYNONYM"_qs,
         false,
         u"SOURCE"_qs,
         plain + QStringList{u"SOURCE2"_qs, u"SOURCE7"_qs, u"SOURCE5"_qs},
         {},
         {}},
        {u"AGGREGATE"_qs,
         false,
         u"SOURCE"_qs,
         plain + QStringList{u"SOURCE3"_qs, u"SOURCE4"_qs, u"SOURCE7"_qs, u"SOURCE5"_qs},
         {},
         {}},
        {u"%"_qs,
         true,
         u"SOURCE"_qs,
         plain + QStringList{u"SOURCE6"_qs, u"SOURCE3"_qs, u"SOURCE3"_qs, u"SOURCE4"_qs, u"SOURCE7"_qs,
                             u"SOURCE5"_qs},
         {},
         {}},
        {u"%"_qs,
         false,
         u"SOURCE"_qs,
         plain + QStringList{u"SOURCE3"_qs, u"SOURCE3"_qs, u"SOURCE4"_qs, u"SOURCE7"_qs, u"SOURCE5"_qs},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind.toStdString() + (c.TreeData ? " detailed" : " plain"));
        const TObjectListSQL s = BuildObjectListStatement(Input(c.Kind, u"s1"_qs, c.TreeData));
        EXPECT_EQ(s.ViewType, c.ViewType);
        QStringList got, right, centred;
        // Collects captions in column order, so the comparisons below also fail when the right
        // columns are aligned but stand in another order.
        for (const TObjectListColumn& col : s.Columns) {
            got << col.WidthName;
            if (col.Alignment == TAlignment::taRightJustify) right << col.Caption;
            if (col.Alignment == TAlignment::taCenter) centred << col.Caption;
        }
        EXPECT_EQ(got, c.Names);
        EXPECT_EQ(right, c.Right);
        EXPECT_EQ(centred, c.Centred);
    }
    // Captions and widths of two layouts in full.
    const TObjectListSQL t = BuildObjectListStatement(Input(u"TABLE"_qs, u"s1"_qs));
    QStringList cap;
    QList<int> widths;
    for (const auto& col : t.Columns) {
        cap << col.Caption;
        widths << col.DefaultWidth;
    }
    EXPECT_EQ(cap.join(u'|'),
              u"オブジェクト名|スキーマ|タイプ|OID|テーブルスペース|サイズ(KB)|インデックス|トリガー|ルール|"
              u"継承|作成者|コメント"_qs);
    EXPECT_EQ(widths, (QList<int>{200, 100, 140, 100, 140, 140, 100, 80, 80, 80, 100, 200}));
    const TObjectListSQL c = BuildObjectListStatement(Input(u"%"_qs, u"s1"_qs, false));
    cap.clear();
    widths.clear();
    for (const auto& col : c.Columns) {
        cap << col.Caption;
        widths << col.DefaultWidth;
    }
    // Read next to the width names of the same case above, this shows which caption each SOURCE
    // number stands for.
    EXPECT_EQ(cap.join(u'|'), u"オブジェクト名|スキーマ|タイプ|テーブル名|引数|戻り値|作成者|コメント"_qs);
    EXPECT_EQ(widths, (QList<int>{200, 100, 140, 140, 140, 140, 100, 200}));
}

TEST(ObjectListNode, KindAndSchemaOfTreeNodes) {
    // Level is the depth in the tree, 0 being the database. SchemaFirst tells whether schemas
    // stand above kinds or the other way round. An Expected of nullopt means the node lists
    // nothing.
    struct Case {
        int Level;
        bool SchemaFirst;
        QString Node, Parent;
        int Disp;
        bool Level0, Level1;
        std::optional<std::pair<QString, QString>> Expected;
    };
    using P = std::pair<QString, QString>;
    // The two Level flags matter for the root and for schema nodes at level 1; a kind node at
    // level 1 lists its objects with both off. Where the node names no schema, filter 1 puts in
    // the login schema, while filter 2 leaves it blank for the chosen list to narrow later. At
    // level 2 both names come from the tree, and SchemaFirst decides which of node and parent is
    // the kind.
    const QList<Case> cases = {
        {0, true, u"db"_qs, {}, 0, false, true, std::nullopt},
        {0, false, u"db"_qs, {}, 0, true, false, P{u"%"_qs, u""_qs}},
        {0, true, u"db"_qs, {}, 1, true, false, P{u"%"_qs, u"login"_qs}},
        {0, true, u"db"_qs, {}, 2, true, false, P{u"%"_qs, u""_qs}},
        {1, true, u"s1"_qs, u"db"_qs, 1, true, false, std::nullopt},
        {1, true, u"s1"_qs, u"db"_qs, 1, false, true, P{u"%"_qs, u"s1"_qs}},
        {1, false, u"TABLE"_qs, u"db"_qs, 1, false, false, P{u"TABLE"_qs, u"login"_qs}},
        {1, false, u"TABLE"_qs, u"db"_qs, 0, false, false, P{u"TABLE"_qs, u""_qs}},
        {2, true, u"TABLE"_qs, u"s1"_qs, 1, false, false, P{u"TABLE"_qs, u"s1"_qs}},
        {2, false, u"s1"_qs, u"TABLE"_qs, 1, false, false, P{u"TABLE"_qs, u"s1"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Level * 10 + c.Disp);
        const auto n =
            ObjectListNode(c.Level, c.SchemaFirst, c.Node, c.Parent, c.Disp, u"login"_qs, c.Level0, c.Level1);
        // Fatal, so that the expected value is read below only when there is one.
        ASSERT_EQ(n.has_value(), c.Expected.has_value());
        if (n) {
            EXPECT_EQ(P(n->Kind, n->Schema), *c.Expected);
        }
    }
}

TEST(ObjectListNode, FindHistory) {
    // The newest text comes first. Entering emp again moves it to the front without a second
    // entry, while Emp counts as a different text because letter case is compared.
    QStringList h = UpdateFindHistory({}, u"emp"_qs);
    h = UpdateFindHistory(h, u"dept"_qs);
    h = UpdateFindHistory(h, u"emp"_qs);
    EXPECT_EQ(h, (QStringList{u"emp"_qs, u"dept"_qs}));
    h = UpdateFindHistory(h, u"Emp"_qs);
    EXPECT_EQ(h, (QStringList{u"Emp"_qs, u"emp"_qs, u"dept"_qs}));
    QStringList full;
    for (int i = 0; i < 20; ++i) full << QString::number(i);
    h = UpdateFindHistory(full, u"new"_qs);
    // The history holds twenty texts: with 0 to 19 in it, adding one drops the oldest, 19, and
    // leaves 18 at the end.
    ASSERT_EQ(h.size(), 20);
    EXPECT_EQ(h.first(), u"new"_qs);
    EXPECT_EQ(h.last(), u"18"_qs);
}

TEST(ObjectListRows, SizesAndTriggerTypes) {
    struct Size {
        QString In, Out;
    };
    // Bytes are divided by 1024 and the rest is dropped: 1023 gives 0, 1024000 gives 1000 and is
    // shown as 1,000. The last size needs more than 32 bits before and after the division. Empty
    // or non-numeric text counts as 0.
    for (const Size& s :
         {Size{u"24576"_qs, u"24"_qs}, Size{u"1073741824"_qs, u"1,048,576"_qs}, Size{u"x"_qs, u"0"_qs},
          Size{QString(), u"0"_qs}, Size{u"1023"_qs, u"0"_qs}, Size{u"1024000"_qs, u"1,000"_qs},
          Size{u"102400"_qs, u"100"_qs}, Size{u"8796093022208000"_qs, u"8,589,934,592,000"_qs}})
        EXPECT_EQ(FormatObjectSizeKB(s.In), s.Out) << s.In.toStdString();

    struct Trg {
        int TgType;
        QString Timing, Events;
    };
    // Row bit 1, BEFORE 2, INSERT 4, DELETE 8, UPDATE 16, TRUNCATE 32, INSTEAD 64.
    for (const Trg& t :
         {Trg{1 | 16, u"AFTER"_qs, u"UPDATE"_qs}, Trg{1 | 2 | 4 | 8, u"BEFORE"_qs, u"INSERT, DELETE"_qs},
          Trg{1 | 64 | 4, u"INSTEAD"_qs, u"INSERT"_qs}, Trg{32, u"AFTER"_qs, u"TRUNCATE"_qs},
          Trg{1 | 4 | 16, u"AFTER"_qs, u"INSERT, UPDATE"_qs},
          Trg{2 | 4 | 8 | 16 | 32, u"BEFORE"_qs, u"INSERT, UPDATE, DELETE, TRUNCATE"_qs}}) {
        // AFTER has no bit of its own; it is what remains when neither 2 nor 64 is set, as with 32
        // alone. The value 15 (1 + 2 + 4 + 8) is BEFORE with INSERT and DELETE.
        EXPECT_EQ(TriggerTiming(QString::number(t.TgType)), t.Timing) << t.TgType;
        // The events come in the order INSERT, UPDATE, DELETE, TRUNCATE, which is not the order of
        // the bits, since DELETE is 8 and UPDATE 16.
        EXPECT_EQ(TriggerEvents(QString::number(t.TgType)), t.Events) << t.TgType;
    }
    // Text that is not a number gives an empty cell. Read as 0 it would have come out as AFTER.
    EXPECT_EQ(TriggerTiming(QString()), QString());
    EXPECT_EQ(TriggerEvents(u"x"_qs), QString());
}

TEST(ObjectListRows, ArgumentTypesAndSignatures) {
    TUseLowerName lower(true);
    // Maps a type's oid to its name and schema. Array types are ordinary entries whose name starts
    // with an underscore, as 1007 shows.
    TTypeMap map{{23, {u"int4"_qs, u"pg_catalog"_qs}},    {25, {u"text"_qs, u"pg_catalog"_qs}},
                 {1007, {u"_int4"_qs, u"pg_catalog"_qs}}, {9001, {u"en"_qs, u"s1"_qs}},
                 {9002, {u"mc"_qs, u"Mixed Case"_qs}},    {9003, {u"loc"_qs, u"public"_qs}}};
    struct Case {
        QString Types, Modes, Display, Signature;
    };
    // Types and modes are lists with CR LF between the items, matched by position. The display
    // text names every argument, while the signature keeps just the ones that identify the
    // routine: modes i, b and v, but not o and t. With no modes at all, each argument is an input.
    // For 23 and 25 with modes i and o the display is int4,text and the signature "int4". The
    // schema is left off for pg_catalog and for the schema passed in, here public, so 9003 is loc
    // but 9001 is s1.en.
    const QList<Case> cases = {
        {u"23\r\n25"_qs, u"i\r\no"_qs, u"int4,text"_qs, u"\"int4\""_qs},
        {QString(), QString(), QString(), QString()},
        {u"9001\r\n9002"_qs, QString(), u"s1.en,Mixed Case.mc"_qs, u"\"s1\".\"en\",\"Mixed Case\".\"mc\""_qs},
        {u"9003"_qs, QString(), u"loc"_qs, u"\"loc\""_qs},
        {u"25\r\n1007"_qs, u"i\r\nv"_qs, u"text,_int4"_qs, u"\"text\",\"_int4\""_qs},
        {u"23\r\n25"_qs, u"b\r\no"_qs, u"int4,text"_qs, u"\"int4\""_qs},
        // RETURNS TABLE columns are results, not arguments that name the routine.
        {u"23\r\n25"_qs, u"i\r\nt"_qs, u"int4,text"_qs, u"\"int4\""_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Types.toStdString());
        EXPECT_EQ(RoutineArgTypes(c.Types, map, u"public"_qs), c.Display);
        EXPECT_EQ(RoutineSignature(c.Types, c.Modes, map, u"public"_qs), c.Signature);
    }
    {
        // Type names come from the catalog: quoted whatever the option.
        TUseLowerName off(false);
        EXPECT_EQ(RoutineSignature(u"9002\r\n23"_qs, QString(), map, u"public"_qs),
                  u"\"Mixed Case\".\"mc\",\"int4\""_qs);
    }
    // A type the map misses is looked up once; one the server does not know shows its oid.
    int calls = 0;
    // Knows 9100 alone; nullopt stands for a type the server does not have.
    const TTypeLookup lookup = [&calls](quint32 oid) -> std::optional<TTypeName> {
        ++calls;
        if (oid == 9100) return TTypeName{u"late"_qs, u"s2"_qs};
        return std::nullopt;
    };
    EXPECT_EQ(RoutineArgTypes(u"9100\r\n9200"_qs, map, u"public"_qs, lookup), u"s2.late,9200"_qs);
    EXPECT_EQ(RoutineSignature(u"9100"_qs, QString(), map, u"public"_qs, lookup), u"\"s2\".\"late\""_qs);
    // One call each for 9100 and 9200, both from the first line. The signature then finds 9100 in
    // the map, because the first lookup was stored there.
    EXPECT_EQ(calls, 2);
}

TEST(ObjectListRows, HiddenSubItemsOfEveryList) {
    TUseLowerName lower(true);
    TTypeMap map{{23, {u"int4"_qs, u"pg_catalog"_qs}}, {25, {u"text"_qs, u"pg_catalog"_qs}}};
    // An integer input and a text output, so the visible arguments and the hidden signature must
    // differ.
    const QString fTypes = u"23\r\n25"_qs, fModes = u"i\r\no"_qs;
    struct Case {
        QString List;  // the node kind
        bool TreeData;
        QStringList Fields;
        // Expected texts by sub-item index. Indexes left out are not compared.
        std::map<int, QString> SubItems;
    };
    auto nulls = [](int n) { return QStringList(n, QString()); };
    // Field 0 is the kind, field 1 the caption, and from field 2 on a field normally lands two
    // places lower: in the detailed FUNCTION list field 4 becomes sub-item 2. The combined list
    // with TreeData off leaves out the OID in field 4, so the visible cells move up by one and the
    // arguments in field 6 land at 3 instead of 4. The hidden cells other code reads keep their
    // places in every list: the OID of routines and types at 8, the table of a trigger or
    // constraint at 11, the signature at 12, the type letter at 13.
    const QList<Case> cases = {
        // FUNCTION f(integer, OUT text), oid 500.
        {u"FUNCTION"_qs,
         true,
         QStringList{u"FUNCTION"_qs, u"f"_qs, u"s1"_qs, u"FUNCTION"_qs, u"500"_qs, fTypes, u"text"_qs,
                     u"me"_qs, u"c"_qs, QString(), u"500"_qs, QString(), QString(), QString(), fModes},
         {{2, u"500"_qs}, {3, u"int4,text"_qs}, {4, u"text"_qs}, {8, u"500"_qs}, {12, u"\"int4\""_qs}}},
        {u"FUNCTION"_qs,
         false,
         QStringList{u"FUNCTION"_qs, u"f"_qs, u"s1"_qs, u"FUNCTION"_qs, fTypes, u"text"_qs, u"me"_qs, u"c"_qs,
                     QString(), QString(), u"500"_qs, QString(), QString(), QString(), fModes},
         {{2, u"int4,text"_qs}, {3, u"text"_qs}, {4, u"me"_qs}, {8, u"500"_qs}, {12, u"\"int4\""_qs}}},
        {u"%"_qs,
         true,
         QStringList{u"FUNCTION"_qs, u"f"_qs, u"s1"_qs, u"FUNCTION"_qs, u"500"_qs, QString(), fTypes,
                     u"text"_qs, u"me"_qs, u"c"_qs, u"500"_qs, QString(), QString(), QString(), fModes,
                     QString()},
         {{2, u"500"_qs}, {4, u"int4,text"_qs}, {8, u"500"_qs}, {12, u"\"int4\""_qs}}},
        {u"%"_qs,
         false,
         QStringList{u"FUNCTION"_qs, u"f"_qs, u"s1"_qs, u"FUNCTION"_qs, u"500"_qs, QString(), fTypes,
                     u"text"_qs, u"me"_qs, u"c"_qs, u"500"_qs, QString(), QString(), QString(), fModes,
                     QString()},
         {{2, QString()},
          {3, u"int4,text"_qs},
          {4, u"text"_qs},
          {5, u"me"_qs},
          {8, u"500"_qs},
          {12, u"\"int4\""_qs}}},
        // TYPE s1.en, oid 600.
        {u"TYPE"_qs,
         true,
         QStringList{u"TYPE"_qs, u"en"_qs, u"s1"_qs, u"TYPE"_qs, u"600"_qs, u"e"_qs, u"me"_qs, QString()} +
             QStringList{QString(), QString(), u"600"_qs, QString(), QString(), QString(), QString(),
                         u"e"_qs},
         {{2, u"600"_qs}, {3, u"e"_qs}, {8, u"600"_qs}, {13, u"e"_qs}}},
        {u"TYPE"_qs,
         false,
         QStringList{u"TYPE"_qs, u"en"_qs, u"s1"_qs, u"TYPE"_qs, u"me"_qs, QString()} + nulls(4) +
             QStringList{u"600"_qs} + nulls(4) + QStringList{u"e"_qs},
         {{8, u"600"_qs}, {13, u"e"_qs}}},
        {u"%"_qs,
         false,
         QStringList{u"TYPE"_qs, u"en"_qs, u"s1"_qs, u"TYPE"_qs, u"600"_qs} + nulls(5) +
             QStringList{u"600"_qs, u"e"_qs, QString(), QString(), QString(), u"e"_qs},
         {{8, u"600"_qs}, {13, u"e"_qs}}},
        // TRIGGER trg1 on insert_log, AFTER UPDATE.
        {u"TRIGGER"_qs,
         true,
         QStringList{u"TRIGGER"_qs, u"trg1"_qs, u"s1"_qs, u"TRIGGER"_qs, u"700"_qs, u"insert_log"_qs,
                     u"s1"_qs, u"17"_qs, u"17"_qs, u"s1"_qs, u"before_audit"_qs, u"me"_qs, QString(),
                     u"insert_log"_qs},
         {{2, u"700"_qs},
          {5, u"AFTER"_qs},
          {6, u"UPDATE"_qs},
          {8, u"before_audit"_qs},
          {11, u"insert_log"_qs}}},
        {u"TRIGGER"_qs,
         false,
         QStringList{u"TRIGGER"_qs, u"trg1"_qs, u"s1"_qs, u"TRIGGER"_qs, u"insert_log"_qs, u"me"_qs,
                     QString()} +
             nulls(6) + QStringList{u"insert_log"_qs},
         {{2, u"insert_log"_qs}, {11, u"insert_log"_qs}}},
        {u"%"_qs,
         false,
         QStringList{u"TRIGGER"_qs, u"trg1"_qs, u"s1"_qs, u"TRIGGER"_qs, u"700"_qs, u"insert_log"_qs,
                     QString(), QString(), u"me"_qs, QString(), u"0"_qs, QString(), QString(),
                     u"insert_log"_qs, QString(), QString()},
         {{2, u"insert_log"_qs}, {5, u"me"_qs}, {7, u"0"_qs}, {11, u"insert_log"_qs}}},
        {u"%"_qs,
         true,
         QStringList{u"CONSTRAINT"_qs, u"ck"_qs, u"s1"_qs, u"CONSTRAINT"_qs, u"800"_qs, u"t1"_qs, QString(),
                     QString(), u"me"_qs, QString(), u"0"_qs, QString(), QString(), u"t1"_qs, QString(),
                     QString()},
         {{2, u"800"_qs}, {3, u"t1"_qs}, {11, u"t1"_qs}}},
        // The detailed TABLE list converts its size.
        {u"TABLE"_qs,
         true,
         QStringList{u"TABLE"_qs, u"t1"_qs, u"s1"_qs, u"TABLE"_qs, u"900"_qs, u"pg_default"_qs, u"24576"_qs,
                     u"○"_qs, u"－"_qs, u"－"_qs, u"－"_qs, u"me"_qs, u"c"_qs},
         {{2, u"900"_qs}, {4, u"24"_qs}, {10, u"c"_qs}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.List.toStdString() + (c.TreeData ? " on " : " off ") + c.Fields[1].toStdString());
        // Nothing is run here; the statement object just tells the row rules which layout the
        // fields follow.
        const TObjectListSQL s = BuildObjectListStatement(Input(c.List, u"s1"_qs, c.TreeData));
        const TObjectListRow r = ObjectListRow(s, c.Fields, map, u"public"_qs);
        EXPECT_EQ(r.Caption, c.Fields[1]);
        // The icon follows the kind in the row's own first field, not that of the node, which in
        // the combined list would be "%".
        EXPECT_EQ(r.ImageIndex, GetObjectKind(c.Fields[0]));
        EXPECT_EQ(r.SubItems.value(0), u"s1"_qs);
        EXPECT_EQ(r.SubItems.value(1), c.Fields[0]);
        for (const auto& [i, v] : c.SubItems)
            EXPECT_EQ(r.SubItems.value(i, u"<none>"_qs), v) << "sub-item " << i;
    }
}

TEST(ObjectListRows, SequenceValues) {
    TUseLowerName lower(true);
    // From 100000 on, the values come from the pg_sequences view, where schema and name are
    // ordinary text and can be bound.
    const TBoundSQL now = SequenceValuesSQL(u"s1"_qs, u"Sq"_qs, 100000);
    EXPECT_TRUE(now.SQL.endsWith(u"FROM pg_sequences where schemaname = $1 and sequencename = $2"_qs));
    EXPECT_EQ(now.Values, (QStringList{u"s1"_qs, u"Sq"_qs}));
    const TBoundSQL old = SequenceValuesSQL(u"s1"_qs, u"Sq"_qs, 90600);
    // The older form reads the sequence itself as a relation. Names in FROM cannot be bound, so
    // they are quoted into the text and the value list stays empty.
    EXPECT_EQ(old.SQL,
              u"SELECT last_value, min_value, max_value, increment_by, CASE WHEN is_cycled THEN 'YES' ELSE "
              u"'NO' END CYCLED, cache_value FROM \"s1\".\"Sq\""_qs);
    EXPECT_TRUE(old.Values.isEmpty());

    // Field 5 asks for the six values; fields 6 to 10 add nothing.
    const TObjectListSQL s = BuildObjectListStatement(Input(u"SEQUENCE"_qs, u"s1"_qs));
    // Six empty fields, 5 to 10, hold the place of the values, so owner and comment stand at 11
    // and 12 as in a full row.
    const QStringList fields = QStringList{u"SEQUENCE"_qs, u"Sq"_qs, u"s1"_qs, u"SEQUENCE"_qs, u"42"_qs} +
                               QStringList(6, QString()) + QStringList{u"me"_qs, u"c"_qs};
    TTypeMap map;
    QString asked;
    const TObjectListRow r =
        ObjectListRow(s, fields, map, u"public"_qs, {}, [&asked](const QString& schema, const QString& name) {
            asked = schema + u'.' + name;
            return std::optional<QStringList>({u"5"_qs, u"1"_qs, u"99"_qs, u"1"_qs, u"NO"_qs, u"1"_qs});
        });
    // The callback gets schema and name as the catalog has them, unquoted, since SequenceValuesSQL
    // does its own quoting or binding.
    EXPECT_EQ(asked, u"s1.Sq"_qs);
    // The six values fill sub-items 3 to 8 in the order given, and owner and comment follow at 9
    // and 10.
    EXPECT_EQ(r.SubItems, (QStringList{u"s1"_qs, u"SEQUENCE"_qs, u"42"_qs, u"5"_qs, u"1"_qs, u"99"_qs,
                                       u"1"_qs, u"NO"_qs, u"1"_qs, u"me"_qs, u"c"_qs}));
    const TObjectListRow failed = ObjectListRow(s, fields, map, u"public"_qs, {},
                                                [](const QString&, const QString&) { return std::nullopt; });
    // With no values to show, the row still gets six empty cells. Fewer would push owner and
    // comment under the wrong columns.
    EXPECT_EQ(failed.SubItems, (QStringList{u"s1"_qs, u"SEQUENCE"_qs, u"42"_qs, QString(), QString(),
                                            QString(), QString(), QString(), QString(), u"me"_qs, u"c"_qs}));
}

// ---- On the server

namespace {

// Besides the shared objects: two schemas whose names differ where the first has "_".
const char* const Fixture = R"SQL(
CREATE SCHEMA my_app;
CREATE SCHEMA myxapp;
CREATE TABLE my_app.t (a int);
CREATE TABLE myxapp.t (a int);
)SQL";

// Gives the server tests a database with the shared objects and two schemas of its own. Rows joins
// the two halves under test: it runs a built statement and makes list rows from what comes back,
// including the extra reads for sequences and unknown types.
class ObjectListServer : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        PgDatabaseTest::SetUp();
        // The EDB catalogs the lists read, imitated.
        kxtest::LoadEdbImitation(Database(), false);
        kxtest::LoadObjects(Conn());
        for (const QString& sql : kxtest::SplitSqlScript(QString::fromUtf8(Fixture))) Conn().ExecSQL(sql);
    }

    // Closes the query first, so one object can serve several statements in a row, as the sequence
    // and type lookups need. One parameter is added per value, p1 for $1 and so on, so the values
    // must come in marker order. The same query is returned, already open on its first row.
    TFDQuery& Run(TFDQuery& q, const QString& sql, const QStringList& values) {
        q.Close();
        q.SetParamCreate(false);
        q.SetSQL(sql);
        for (qsizetype i = 0; i < values.size(); ++i)
            q.Params().Add(u"p"_qs + QString::number(i + 1)).SetAsString(values[i]);
        q.Open();
        return q;
    }

    TTypeMap ReadTypeMap() {
        TTypeMap map;
        TFDQuery q(&Conn());
        Run(q, ObjectListTypeMapSQL(), {});
        // The columns are oid, name and schema. An oid is an unsigned 32-bit number, so the larger
        // ones would not fit an int.
        for (; !q.Eof(); q.Next())
            map.insert(q.Fields(0).AsString().toUInt(), {q.Fields(1).AsString(), q.Fields(2).AsString()});
        return map;
    }

    // The rows of a statement, made by the row rules.
    std::vector<TObjectListRow> Rows(const TObjectListSQL& s, int dbVer, TTypeMap map = {},
                                     const TTypeLookup& lookup = {}) {
        // An empty map means the types are to be read now. A test that wants some type to be
        // missing passes its own map; that is a copy, so types looked up later do not reach the
        // caller.
        if (map.isEmpty()) map = ReadTypeMap();
        std::vector<TObjectListRow> rows;
        // A second query is needed because the sequence values are read while q still stands on a
        // row of the list.
        TFDQuery q(&Conn()), seq(&Conn());
        Run(q, s.SQL, s.Values);
        const auto sequence = [&](const QString& schema, const QString& name) -> std::optional<QStringList> {
            // dbVer picks the form of this read on its own; it can differ from the version the
            // list statement was built for.
            const TBoundSQL b = SequenceValuesSQL(schema, name, dbVer);
            Run(seq, b.SQL, b.Values);
            QStringList v;
            for (int i = 0; i < seq.FieldCount(); ++i) v << seq.Fields(i).AsString();
            seq.Close();
            return v;
        };
        // One builder serves all rows, so a type looked up for one row is known for the next.
        TObjectListRowBuilder builder(s, map, u"public"_qs, lookup, sequence);
        for (; !q.Eof(); q.Next()) {
            QStringList fields;
            for (int i = 0; i < q.FieldCount(); ++i) fields << q.Fields(i).AsString();
            rows.push_back(builder.Row(fields));
        }
        return rows;
    }

    // Returns the first field as text without testing for an empty result, so the statement has to
    // give a row.
    QString Scalar(const QString& sql) {
        TFDQuery q(&Conn());
        Run(q, sql, {});
        return q.Fields(0).AsString();
    }
};

// Gives the first row with that name, or null. A subItem of -1 compares the name alone; otherwise
// the cell must match too, which tells overloads or equal names in two schemas apart. The pointer
// goes into rows, so the vector must be a named one that outlives it.
const TObjectListRow* Find(const std::vector<TObjectListRow>& rows, const QString& name, int subItem = -1,
                           const QString& value = QString()) {
    for (const auto& r : rows)
        if (r.Caption == name && (subItem < 0 || r.SubItems.value(subItem) == value)) return &r;
    return nullptr;
}

}  // namespace

TEST_F(ObjectListServer, EveryStatementRunsAndFillsItsRows) {
    TUseLowerName lower(true);
    // The version of the server the tests run on; the versions in the loop below are mostly
    // pretended.
    const int real = Scalar(u"SHOW server_version_num"_qs).toInt();
    struct Server {
        int Ver;
        bool Edb;
    };
    // Every kind the tree can show on the server, every schema form, both layouts.
    int runs = 0;
    // A statement built for an older version still runs on the real server, so it has to be valid
    // there too.
    for (const Server& sv :
         {Server{90200, false}, Server{90300, false}, Server{100000, false}, Server{110000, false},
          Server{real, false}, Server{100000, true}, Server{110000, true}}) {
        // The imitated EDB catalogs live in edbsim. PostgreSQL searches pg_catalog first unless
        // the path names it, so naming it second lets the imitation win. The other branch goes
        // back to the default path.
        Conn().ExecSQL(sv.Edb ? u"SET search_path = edbsim, pg_catalog"_qs : u"RESET search_path"_qs);
        QStringList kinds = {u"%"_qs,    u"TABLE"_qs,   u"INDEX"_qs,    u"VIEW"_qs,       u"FUNCTION"_qs,
                             u"TYPE"_qs, u"TRIGGER"_qs, u"SEQUENCE"_qs, u"CONSTRAINT"_qs, u"RULE"_qs};
        // These conditions give the kinds that exist on the pretended server; the builder itself
        // would make a statement for any of them.
        if (sv.Edb || sv.Ver >= 110000) kinds << u"PROCEDURE"_qs;
        if (sv.Edb) kinds << u"PACKAGE"_qs << u"SYNONYM"_qs;
        if (sv.Ver >= 90300) kinds << u"MATERIALIZED VIEW"_qs;
        if (sv.Ver >= 90400) kinds << u"AGGREGATE"_qs;
        for (const QString& k : kinds)
            for (bool treeData : {true, false})
                for (int form = 0; form < 4; ++form) {
                    TObjectListInput in;
                    // Four schema forms: 0 is one schema, 1 a blank schema with a find text, 2 the
                    // chosen schemas, 3 the group of temporary schemas.
                    in.Node = {k, form == 0 ? u"s1"_qs : form == 3 ? u"pg_temp"_qs : QString()};
                    in.Disp = form == 2 ? 2 : 0;
                    // Set for every form but used in form 2 alone, since the others leave the
                    // filter at 0.
                    in.ChosenSchemas = {u"s1"_qs, u"Mixed Case"_qs};
                    in.FindText = form == 1 ? u"t"_qs : QString();
                    in.FindAuto = true;
                    in.TreeData = treeData;
                    in.DBVer = sv.Ver;
                    in.IsEDB = sv.Edb;
                    in.DatabaseName = Database().Name();
                    const TObjectListSQL s = BuildObjectListStatement(in);
                    SCOPED_TRACE(k.toStdString() + " " + std::to_string(sv.Ver) + (sv.Edb ? " EDB " : " ") +
                                 std::to_string(form) + (treeData ? " detailed" : " plain"));
                    ASSERT_FALSE(s.SQL.isEmpty());
                    try {
                        // Below 100000 the value statement selects min_value and its neighbours
                        // from the sequence relation, which a server from version 10 on does not
                        // have there. The real version is passed instead, so the list text is that
                        // of the old server while the value read fits the one at hand.
                        const auto rows = Rows(s, sv.Ver >= 100000 ? sv.Ver : real);
                        // A row may have more cells than the list has columns, because the hidden
                        // ones follow, but never fewer. The 1 added is the caption, which fills
                        // the first column.
                        for (const auto& r : rows)
                            EXPECT_GE(r.SubItems.size() + 1, qsizetype(s.Columns.size()));
                        ++runs;
                    } catch (const std::exception& e) {
                        // Caught for each statement, so one that fails is reported with its text
                        // and the remaining ones still run.
                        ADD_FAILURE() << e.what() << "\n" << s.SQL.toStdString();
                    }
                }
    }
    // Guards against loops that quietly do nothing. On a server from 110000 on there are 89 kinds
    // over the seven entries, times two layouts and four forms: 712 runs.
    EXPECT_GT(runs, 400);
}

TEST_F(ObjectListServer, RowsOfTheFixture) {
    TUseLowerName lower(true);
    const int ver = Scalar(u"SHOW server_version_num"_qs).toInt();
    // Two functions are named f, so the rows are told apart by oid, and the server resolves each
    // signature to it.
    const QString fOid = Scalar(u"SELECT 's1.f(integer)'::regprocedure::oid"_qs);
    const QString f2Oid = Scalar(u"SELECT 's1.f(s1.en, \"Mixed Case\".mc)'::regprocedure::oid"_qs);
    const QString enOid = Scalar(u"SELECT 's1.en'::regtype::oid"_qs);
    // Builds and runs a list with the real version, so what comes back is what the window would
    // get from this server.
    auto list = [&](const QString& kind, bool treeData, const QString& schema = u"s1"_qs,
                    const QString& find = QString()) {
        TObjectListInput in;
        in.Node = {kind, schema};
        in.TreeData = treeData;
        in.DBVer = ver;
        in.FindText = find;
        in.FindAuto = true;
        in.DatabaseName = Database().Name();
        return Rows(BuildObjectListStatement(in), ver);
    };
    for (bool treeData : {true, false}) {
        SCOPED_TRACE(treeData ? "detailed and combined on" : "plain and combined off");
        for (const QString& k : {u"FUNCTION"_qs, u"%"_qs}) {
            SCOPED_TRACE(k.toStdString());
            const auto rows = list(k, treeData);
            const TObjectListRow* f = Find(rows, u"f"_qs, 8, fOid);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->SubItems.value(12), u"\"int4\""_qs);
            // Looks in any cell because the arguments column stands at a different index in the
            // four lists; the hidden signature can be read by a fixed one.
            EXPECT_TRUE(f->SubItems.contains(u"int4,text"_qs));
            const TObjectListRow* f2 = Find(rows, u"f"_qs, 8, f2Oid);
            ASSERT_TRUE(f2);
            EXPECT_EQ(f2->SubItems.value(12), u"\"s1\".\"en\",\"Mixed Case\".\"mc\""_qs);
            EXPECT_TRUE(f2->SubItems.contains(u"s1.en,Mixed Case.mc"_qs));
            const TObjectListRow* ft = Find(rows, u"ft"_qs);
            ASSERT_TRUE(ft);
            EXPECT_EQ(ft->SubItems.value(12), u"\"int4\""_qs);
            // Overloads are two rows; aggregates and procedures are not functions.
            EXPECT_EQ(k == u"%"_qs, Find(rows, u"agg"_qs) != nullptr);
            EXPECT_EQ(k == u"%"_qs, Find(rows, u"pr"_qs) != nullptr);
        }
        for (const QString& k : {u"TYPE"_qs, u"%"_qs}) {
            const auto rows = list(k, treeData);  // the row found points into it
            const TObjectListRow* en = Find(rows, u"en"_qs);
            ASSERT_TRUE(en);
            EXPECT_EQ(en->SubItems.value(8), enOid);
            EXPECT_EQ(en->SubItems.value(13), u"e"_qs);
        }
        for (const QString& k : {u"TRIGGER"_qs, u"%"_qs}) {
            const auto rows = list(k, treeData);  // the row found points into it
            const TObjectListRow* trg = Find(rows, u"trg1"_qs);
            ASSERT_TRUE(trg);
            EXPECT_EQ(trg->SubItems.value(11), u"insert_log"_qs);
        }
        for (const QString& k : {u"CONSTRAINT"_qs, u"%"_qs}) {
            const auto rows = list(k, treeData);  // the row found points into it
            const TObjectListRow* ck = Find(rows, u"ck"_qs);
            ASSERT_TRUE(ck);
            EXPECT_EQ(ck->SubItems.value(11), u"t1"_qs);
        }
        for (const QString& k : {u"AGGREGATE"_qs, u"PROCEDURE"_qs}) {
            const auto rows = list(k, treeData);
            // Exactly one row, so nothing from the function list may leak into these two kinds.
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].SubItems.value(12), u"\"int4\""_qs);
        }
    }
    // Timing and events of the detailed trigger list.
    const auto triggers = list(u"TRIGGER"_qs, true);
    struct Trg {
        QString Name, Timing, Events;
    };
    for (const Trg& t :
         {Trg{u"trg1"_qs, u"AFTER"_qs, u"UPDATE"_qs}, Trg{u"trg2"_qs, u"BEFORE"_qs, u"INSERT, DELETE"_qs},
          Trg{u"trg3"_qs, u"AFTER"_qs, u"TRUNCATE"_qs}, Trg{u"trg4"_qs, u"INSTEAD"_qs, u"INSERT"_qs}}) {
        const TObjectListRow* r = Find(triggers, t.Name);
        ASSERT_TRUE(r) << t.Name.toStdString();
        // Sub-items 5 and 6 both come from tgtype, decoded by the row rules and not by the server.
        EXPECT_EQ(r->SubItems.value(5), t.Timing);
        EXPECT_EQ(r->SubItems.value(6), t.Events);
    }
    // The detailed sequence list reads the values per row.
    const auto seqs = list(u"SEQUENCE"_qs, true);
    ASSERT_EQ(seqs.size(), 1u);
    // The first cell is empty because pg_sequences gives no last value until the sequence has been
    // used. The maximum is that of a bigint, 2^63 - 1.
    EXPECT_EQ(seqs[0].SubItems.mid(3, 6),
              (QStringList{QString(), u"1"_qs, u"9223372036854775807"_qs, u"1"_qs, u"NO"_qs, u"1"_qs}));
    // Tables: partitions and partitioned tables, sizes, the comment.
    const auto tables = list(u"TABLE"_qs, true);
    // A partitioned table and its partition are both rows of the list.
    ASSERT_TRUE(Find(tables, u"pt"_qs) && Find(tables, u"pt1"_qs));
    const TObjectListRow* t1 = Find(tables, u"t1"_qs);
    ASSERT_TRUE(t1);
    // A size below 1024 bytes is shown as 0.
    EXPECT_EQ(t1->SubItems.value(4), u"0"_qs);
    EXPECT_EQ(t1->SubItems.value(5), u"○"_qs);
    EXPECT_EQ(t1->SubItems.value(10), u"first table"_qs);
    // The find text, any letter case; a schema name matches only itself.
    const auto found = list(u"TABLE"_qs, false, u"s1"_qs, u"T1%"_qs);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Caption, u"t1"_qs);
    const auto mine = list(u"TABLE"_qs, false, u"my_app"_qs);
    // Unescaped, the "_" of my_app would match the x of myxapp too, and two tables would come
    // back.
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].SubItems.value(0), u"my_app"_qs);
    // A blank schema lists every schema.
    const auto all = list(u"TABLE"_qs, false, QString());
    // The schema cell is compared as well, to show that rows of both s1 and s2 are in the one
    // list.
    EXPECT_TRUE(Find(all, u"point"_qs, 0, u"s2"_qs));
    EXPECT_TRUE(Find(all, u"t1"_qs, 0, u"s1"_qs));
    // The pg_temp group lists another connection's temporary tables.
    auto other = NewConnection();
    other->ExecSQL(u"CREATE TEMP TABLE tmp_other (a int)"_qs);
    const auto temps = list(u"TABLE"_qs, false, u"pg_temp"_qs);
    const TObjectListRow* tmp = Find(temps, u"tmp_other"_qs);
    ASSERT_TRUE(tmp);
    // The schema's real name ends in a number the server assigns, so just the prefix is compared.
    EXPECT_TRUE(tmp->SubItems.value(0).startsWith(u"pg_temp_"_qs));
}

TEST_F(ObjectListServer, TypeMadeAfterTheMapIsLookedUpOnce) {
    TUseLowerName lower(true);
    const int ver = Scalar(u"SHOW server_version_num"_qs).toInt();
    // Read before the type is created, so the map cannot contain it and the row rules have to look
    // it up.
    const TTypeMap map = ReadTypeMap();
    Conn().ExecSQL(u"CREATE TYPE s2.late AS ENUM ('x')"_qs);
    Conn().ExecSQL(u"CREATE FUNCTION s2.g(s2.late, int) RETURNS int LANGUAGE sql AS $$SELECT 1$$"_qs);
    int calls = 0;
    // A query of its own, because the lookup runs in the middle of reading the function rows.
    TFDQuery one(&Conn());
    const TTypeLookup lookup = [&](quint32 oid) -> std::optional<TTypeName> {
        ++calls;
        Run(one, ObjectListTypeLookupSQL(), {QString::number(oid)});
        // No row means the server does not know the oid; the row rules then show the number
        // itself.
        if (one.Eof()) return std::nullopt;
        return TTypeName{one.Fields(0).AsString(), one.Fields(1).AsString()};
    };
    TObjectListInput in;
    in.Node = {u"FUNCTION"_qs, u"s2"_qs};
    in.TreeData = true;
    in.DBVer = ver;
    const auto rows = Rows(BuildObjectListStatement(in), ver, map, lookup);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].SubItems.value(3), u"s2.late,int4"_qs);
    EXPECT_EQ(rows[0].SubItems.value(12), u"\"s2\".\"late\",\"int4\""_qs);
    // The type is needed twice for the one row, for the visible arguments and for the signature,
    // yet is asked for once.
    EXPECT_EQ(calls, 1);
}

TEST_F(ObjectListServer, HiddenSubItemsOfEveryList) {
    TUseLowerName lower(true);
    const int ver = Scalar(u"SHOW server_version_num"_qs).toInt();
    const QString fOid = Scalar(u"SELECT 's1.f(integer)'::regprocedure::oid"_qs);
    const QString enOid = Scalar(u"SELECT 's1.en'::regtype::oid"_qs);
    // Searched by name alone with the first row taken, so the fixture may hold just one trigger of
    // this name.
    const QString trgOid = Scalar(u"SELECT oid FROM pg_trigger WHERE tgname = 'trg1'"_qs);
    const QString ckOid = Scalar(u"SELECT oid FROM pg_constraint WHERE conname = 'ck'"_qs);
    struct Case {
        QString Kind, Name, Oid;
        // These cells must stand at the same index in all four lists a row appears in, because
        // readers of the list use fixed indexes.
        std::map<int, QString> Hidden;  // sub-items in every list of the row
        QString Arguments;              // the "引数" column, where the list has one
    };
    const QList<Case> cases = {
        {u"FUNCTION"_qs, u"f"_qs, fOid, {{8, fOid}, {12, u"\"int4\""_qs}}, u"int4,text"_qs},
        {u"TYPE"_qs, u"en"_qs, enOid, {{8, enOid}, {13, u"e"_qs}}, QString()},
        {u"TRIGGER"_qs, u"trg1"_qs, trgOid, {{11, u"insert_log"_qs}}, QString()},
        {u"CONSTRAINT"_qs, u"ck"_qs, ckOid, {{11, u"t1"_qs}}, QString()},
    };
    // Each object is looked for in four lists: that of its own kind and the combined one, each
    // with TreeData on and off.
    for (const Case& c : cases)
        for (const QString& kind : {c.Kind, u"%"_qs})
            for (bool treeData : {true, false}) {
                SCOPED_TRACE(c.Name.toStdString() + " in " + kind.toStdString() +
                             (treeData ? " on" : " off"));
                TObjectListInput in;
                in.Node = {kind, u"s1"_qs};
                in.TreeData = treeData;
                in.DBVer = ver;
                in.DatabaseName = Database().Name();
                const TObjectListSQL s = BuildObjectListStatement(in);
                const auto rows = Rows(s, ver);
                const TObjectListRow* r = nullptr;
                // Name and kind are compared because the combined list mixes kinds. A function
                // needs its oid too, as f is overloaded; for the other kinds sub-item 8 need not
                // be the oid.
                for (const auto& row : rows)
                    if (row.Caption == c.Name && row.SubItems.value(1) == c.Kind &&
                        (c.Kind != u"FUNCTION"_qs || row.SubItems.value(8) == c.Oid))
                        r = &row;
                ASSERT_TRUE(r);
                EXPECT_EQ(r->ImageIndex, GetObjectKind(c.Kind));
                EXPECT_EQ(r->SubItems.value(0), u"s1"_qs);
                // The OID column of every detailed list and of the combined one with TreeData on.
                if (treeData) {
                    // With TreeData off there is no OID column, and sub-item 2 holds whatever
                    // column comes next.
                    EXPECT_EQ(r->SubItems.value(2), c.Oid);
                }
                for (const auto& [i, v] : c.Hidden) EXPECT_EQ(r->SubItems.value(i, u"<none>"_qs), v) << i;
                // Finds the arguments by caption, since their position differs between lists.
                // Column 0 is the caption of the row, so column n is sub-item n - 1, and the
                // search starts at 1.
                for (size_t col = 1; col < s.Columns.size(); ++col)
                    if (s.Columns[col].Caption == u"引数"_qs && !c.Arguments.isEmpty()) {
                        EXPECT_EQ(r->SubItems.value(int(col) - 1), c.Arguments);
                    }
            }
}
