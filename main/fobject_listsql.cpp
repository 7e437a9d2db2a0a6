/*
 * Turns the selected tree node into the catalog query of an object list, and each result row into
 * a caption, an image index and sub-items. ObjectListNode gives kind and schema; from them
 * BuildObjectListStatement makes the SQL, its bound values and the columns, in one of three
 * shapes: Combined for kind "%", Detailed with TreeData, Plain otherwise. TObjectListRowBuilder
 * then reads rows by field position under the rules of ObjectListFieldRules, so SELECT lists,
 * column lists and rules must change together: field 1 is the caption, and field f from 2 on
 * stands for sub-item f - 2 unless a rule shifts it.
 */
#include "main/fobject_listsql.h"

#include <array>
#include <utility>

#include "core/kxsub_catalog.h"
#include "core/kxsub_quote.h"

namespace {

// Must stay equal to the separator inside the two array_to_string expressions below, because
// Lines() cuts their results at it.
const QString CrLf = QStringLiteral("\r\n");

// Argument types and modes of a routine, one entry a line.
const QString AryTypeExpr = QStringLiteral(
    "CASE WHEN Prc.proallargtypes IS NULL THEN array_to_string(Prc.proargtypes, '\r\n') "
    "ELSE array_to_string(Prc.proallargtypes, '\r\n') END");
// PostgreSQL leaves proargmodes NULL when all arguments are plain inputs; the empty text then
// yields no mode entries, and RoutineSignature keeps every type. When modes exist they run
// parallel to proallargtypes, entry by entry.
const QString AryModeExpr = QStringLiteral(
    "CASE WHEN Prc.proargmodes IS NULL THEN '' ELSE array_to_string(Prc.proargmodes, '\r\n') END");

// $n numbers by value name: a name asked for again gets its first number.
class TBinder {
public:
    // The key alone decides: a second call with a known key returns the old marker and ignores its
    // Value. After keys "database" and "schema", asking for "name" gives $3, and asking for
    // "schema" again gives $2. That lets one bound value serve several places in a statement.
    QString Marker(const QString& Key, const QString& Value) {
        for (qsizetype i = 0; i < m_keys.size(); ++i)
            if (m_keys[i] == Key) return u'$' + QString::number(i + 1);
        m_keys << Key;
        m_values << Value;
        return u'$' + QString::number(m_keys.size());
    }
    // Entry i belongs to marker $(i + 1), so take the list after the last Marker call and bind it
    // in this order.
    const QStringList& Values() const { return m_values; }

private:
    QStringList m_keys, m_values;
};

// The column texts use table aliases that the FROM text of BuildObjectListSQL has to define for
// the same kind; a renamed alias there breaks the WHERE built here.
struct TKindInfo {
    TObjectKind Kind;
    const char* SchemaColumn;  // empty for triggers (two columns)
    const char* NameColumn;
};

// The fourteen listed kinds with their schema and name columns.
constexpr std::array<TKindInfo, 14> Kinds = {{
    {okTable, "TblNsp.nspname", "TblInf.relname"},
    {okIndex, "N.nspname", "C.relname"},
    {okView, "TblNsp.nspname", "TblInf.relname"},
    {okProcedure, "Nms.nspname", "Prc.proname"},
    {okFunction, "Nms.nspname", "Prc.proname"},
    {okPackage, "Nms.nspname", "pac.pkgname"},
    {okType, "N.nspname", "T.typname"},
    {okTrigger, "", "TrgInf.tgname"},
    {okSequence, "N.nspname", "C.relname"},
    {okSynonym, "Nms.nspname", "Syn.synname"},
    {okMaterializedView, "TblNsp.nspname", "TblInf.relname"},
    {okConstraint, "ConNsp.nspname", "ConInf.conname"},
    {okRule, "ns.nspname", "r.rulename"},
    {okAggregate, "Nms.nspname", "Prc.proname"},
}};

// Gives null for a kind outside the table. BuildObjectListStatement relies on that to reject a
// node, and has to do so before FromWhere, which dereferences the result unchecked.
const TKindInfo* FindKind(TObjectKind Kind) {
    for (const TKindInfo& k : Kinds)
        if (k.Kind == Kind) return &k;
    return nullptr;
}

// These three kinds share the Prc alias, carry argument types and modes, and therefore need the
// type map.
bool IsRoutine(TObjectKind Kind) {
    return Kind == okFunction || Kind == okProcedure || Kind == okAggregate;
}

// The kind name as an SQL string literal. It is selected as field 0 of each row, where Row() turns
// it back into a kind, so the name must survive GetObjectKind and hold no apostrophe, as nothing
// is escaped here.
QString Lit(TObjectKind Kind) {
    return u'\'' + GetObjectKindName(Kind) + u'\'';
}

// The schema condition C and the name pattern of one statement, as bound markers.
struct TFilter {
    QString Condition;   // "LIKE $1" or "IN ($1,$2)"
    QString NameMarker;  // "$3"
};

// Binds the schema values first and the name pattern last. With two chosen schemas the result is
// "IN ($1,$2)" and "$3"; with one schema or none it is "LIKE $1" and "$2", each number moving up
// by one if the SELECT list has already bound the database name.
TFilter MakeFilter(const TObjectListInput& In, TBinder& B) {
    TFilter f;
    // A schema of blanks counts as no schema; any other text is kept untrimmed, since a quoted
    // schema name may begin or end with a space.
    const QString schema = In.Node.Schema.trimmed().isEmpty() ? QString() : In.Node.Schema;
    QStringList chosen;
    for (const QString& s : In.ChosenSchemas)
        if (!s.trimmed().isEmpty()) chosen << s;
    // The chosen schemas count only in display mode 2 and only when the node names no schema
    // itself. If the choice is empty the LIKE branch runs with "%", because an empty IN () would
    // be a syntax error.
    if (schema.isEmpty() && In.Disp == 2 && !chosen.isEmpty()) {
        QStringList markers;
        // Each schema gets a key of its own (schema0, schema1, ...); with one common key the
        // binder would return the first marker for all of them. IN compares whole names, so these
        // values go in without LIKE escapes.
        for (qsizetype i = 0; i < chosen.size(); ++i)
            markers << B.Marker(u"schema"_qs + QString::number(i), chosen[i]);
        f.Condition = u"IN ("_qs + markers.join(u',') + u')';
    } else {
        f.Condition = u"LIKE "_qs +
                      B.Marker(u"schema"_qs, schema.isEmpty() ? u"%"_qs : ObjectListSchemaPattern(schema));
    }
    f.NameMarker = B.Marker(u"name"_qs, ObjectListNamePattern(In.FindText, In.FindAuto));
    return f;
}

// FROM and WHERE of one kind with the schema condition and the name pattern.
QString FromWhere(TObjectKind Kind, const TObjectListInput& In, const TFilter& F) {
    QString from, where;
    // The EDB flag tells functions from procedures; the other kinds take none.
    const bool edb = In.IsEDB && (Kind == okFunction || Kind == okProcedure);
    // Fills both texts for the kind; where may stay empty, which is handled below.
    BuildObjectListSQL(Kind, from, where, In.DBVer, edb);
    const TKindInfo& k = *FindKind(Kind);
    // A trigger's schema is looked for in two columns, the table's and the view's, so the
    // condition is used twice with the same markers. The parentheses keep the OR from swallowing
    // the AND parts around it.
    const QString schemaPart = Kind == okTrigger ? u"(TblShe.schemaname "_qs + F.Condition +
                                                       u" OR VieShe.schemaname "_qs + F.Condition + u')'
                                                 : QString::fromLatin1(k.SchemaColumn) + u' ' + F.Condition;
    QString text = from;
    if (where.isEmpty()) {
        text += u" WHERE "_qs;
    } else {
        if (!where.startsWith(u' ')) text += u' ';  // 51, 52 and 54 begin with "WHERE"
        text += where + u" AND "_qs;
    }
    // Both sides are put in upper case, so the name search ignores case while the schema condition
    // stays exact in case.
    text += schemaPart + u" AND upper("_qs + QString::fromLatin1(k.NameColumn) + u") LIKE upper("_qs +
            F.NameMarker + u')';
    return text;
}

QString Select(const QStringList& Fields) {
    return u"SELECT "_qs + Fields.join(u", "_qs);
}

// Field order is fixed by DetailedColumns: 0 kind, 1 name, 2 schema, 3 kind again as the visible
// type column, 4 oid, and from 5 on the kind's own columns. Fields after the comment have no
// column; they only land in sub-items at fixed places. An empty result stands for a kind without a
// SELECT list.
QString DetailedSelect(TObjectKind Kind, const TObjectListInput& In, TBinder& B) {
    const QString t = Lit(Kind);
    switch (Kind) {
        case okTable: {
            const QString db = B.Marker(u"database"_qs, In.DatabaseName);
            // A table without a tablespace name of its own takes the default one of the database,
            // found by the bound name. USE_SIZE is in bytes, relpages times 8192, and the Size
            // rule later cuts it to KB: 10 pages give 81920 and show as 80.
            return Select(
                {t + u" AS OBJECT_TYPE"_qs, u"TblInf.relname AS TABLE_NAME"_qs,
                 u"TblNsp.nspname AS TABLE_SCHEMA"_qs, t + u" AS OBJECT_TYPE"_qs,
                 u"TblInf.oid AS TABLE_OID"_qs,
                 u"COALESCE(TblSpe.spcname, (SELECT TblSpe.spcname FROM pg_database D LEFT JOIN "
                 u"pg_tablespace TblSpe ON D.dattablespace = TblSpe.oid WHERE D.datname = "_qs +
                     db + u")) AS TBS_NAME"_qs,
                 u"(CAST(TblInf.relpages AS NUMERIC) * CAST(8192 AS NUMERIC)) as USE_SIZE"_qs,
                 u"CASE TblInf.relhasindex WHEN 'TRUE' THEN '○' ELSE '－' END AS TABLE_INDEX"_qs,
                 u"CASE TblInf.relhastriggers WHEN 'TRUE' THEN '○' ELSE '－' END AS TABLE_TRIGGER"_qs,
                 u"CASE TblInf.relhasrules WHEN 'TRUE' THEN '○' ELSE '－' END AS TABLE_RULES"_qs,
                 u"CASE TblInf.relhassubclass WHEN 'TRUE' THEN '○' ELSE '－' END AS TABLE_INHERITANCE"_qs,
                 u"TblRol.rolname AS OWNER"_qs, u"obj_description(TblInf.oid, 'pg_class') AS COMMENTS"_qs});
        }
        case okIndex: {
            const QString db = B.Marker(u"database"_qs, In.DatabaseName);
            return Select(
                {t + u" AS OBJECT_TYPE"_qs, u"C.relname AS INDEX_NAME"_qs, u"N.nspname AS INDEX_SCHEMA"_qs,
                 t + u" AS OBJECT_TYPE"_qs, u"C.oid AS INDEX_OID"_qs,
                 u"COALESCE(T.spcname, (SELECT T.spcname FROM pg_database D LEFT JOIN pg_tablespace T ON "
                 u"D.dattablespace = T.oid WHERE D.datname = "_qs +
                     db + u")) AS tblsp_name"_qs,
                 u"(CAST(C.relpages AS NUMERIC) * CAST(8192 AS NUMERIC)) as USE_SIZE"_qs,
                 u"C2.relname AS TABLE_NAME"_qs, u"N2.nspname AS TABLE_SCHEMA"_qs,
                 u"TblRol.rolname AS OWNER"_qs, u"D.description AS COMMENTS"_qs});
        }
        case okView:
        case okMaterializedView:
            return Select({t, u"TblInf.relname AS TABLE_NAME"_qs, u"TblNsp.nspname AS TABLE_SCHEMA"_qs, t,
                           u"TblInf.oid AS TABLE_OID"_qs, u"TblRol.rolname AS OWNER"_qs,
                           u"obj_description(TblInf.oid, 'pg_class') AS COMMENTS"_qs});
        // The six empty texts, fields 5 to 10, hold the places of values that are read per
        // sequence. The rule of field 5 writes all six sub-items and fields 6 to 10 are skipped,
        // so owner and comment stay at 11 and 12.
        case okSequence:
            return Select({t, u"C.relname"_qs, u"N.nspname"_qs, t, u"C.oid"_qs, u"'' AS LAST_VALUE"_qs,
                           u"'' AS MIN"_qs, u"'' AS MAX"_qs, u"'' AS INQ"_qs, u"'' AS CYCLE"_qs,
                           u"'' AS CHACH"_qs, u"TblRol.rolname AS OWNER"_qs,
                           u"obj_description(C.oid, 'pg_class') AS Comment"_qs});
        // Columns end at field 9, the comment. The three NULLs are padding that brings the table
        // name to field 13, which is sub-item 11, the same place it has for triggers and rules.
        case okConstraint:
            return Select({t, u"ConInf.conname"_qs, u"ConNsp.nspname"_qs, t, u"ConInf.oid"_qs,
                           u"UPPER(ConInf.contype)"_qs, u"TblInf.relname"_qs, u"TblNsp.nspname"_qs,
                           u"TblRol.rolname AS OWNER"_qs,
                           u"obj_description(ConInf.oid, 'pg_constraint') AS Comment"_qs, u"NULL"_qs,
                           u"NULL"_qs, u"NULL"_qs, u"TblInf.relname"_qs,
                           u"obj_description(ConInf.oid, 'pg_constraint')"_qs});
        case okTrigger:
            // Timing and events are decoded from tgtype (fields 7 and 8).
            return Select({t, u"TrgInf.tgname"_qs, u"Nms.nspname"_qs, t, u"TrgInf.oid"_qs,
                           u"TblInf.relname"_qs, u"Nms.nspname"_qs, u"TrgInf.tgtype AS TrgTim"_qs,
                           u"TrgInf.tgtype AS TrgEve"_qs, u"FncNms.nspname"_qs, u"FncInf.proname"_qs,
                           u"TblRol.rolname AS OWNER"_qs, u"TrgCom.description"_qs, u"TblInf.relname"_qs});
        case okRule:
            return Select(
                {t, u"r.rulename"_qs, u"ns.nspname"_qs, t, u"r.oid"_qs, u"c.relname"_qs, u"ns.nspname"_qs,
                 u"CASE ev_type WHEN '1' THEN 'SELECT' WHEN '2' THEN 'UPDATE' WHEN '3' THEN 'INSERT' "
                 u"WHEN '4' THEN 'DELETE' ELSE '(Unknown)' END AS ev_typename"_qs,
                 u"CASE is_instead WHEN true THEN 'INSTEAD' ELSE 'ALSO' END AS ev_action"_qs,
                 u"CASE ev_enabled WHEN 'O' THEN 'Origin' WHEN 'D' THEN 'Disable' WHEN 'R' THEN "
                 u"'Replica' WHEN 'A' THEN 'Always' ELSE '(Unknown)' END AS ev_enabledname"_qs,
                 u"TblRol.rolname AS OWNER"_qs, u"cm.description"_qs, u"NULL"_qs, u"c.relname"_qs});
        // The NULLs put the oid at field 10 and the argument modes at field 14, that is sub-items
        // 8 and 12. The modes field is replaced by the routine's signature when the row is built.
        case okFunction:
        case okProcedure:
        case okAggregate:
            return Select({t, u"Prc.proname"_qs, u"Nms.nspname"_qs, t, u"Prc.oid"_qs,
                           AryTypeExpr + u" AS AryType"_qs, u"Typ.typname"_qs, u"TblRol.rolname AS OWNER"_qs,
                           u"obj_description(Prc.oid, 'pg_proc') AS Comment"_qs, u"NULL"_qs, u"Prc.oid"_qs,
                           u"NULL"_qs, u"NULL"_qs, u"NULL"_qs, AryModeExpr + u" AS AryMode"_qs});
        // Padded like the routines: the oid comes again at field 10 (sub-item 8) and the type kind
        // again at field 15 (sub-item 13), behind the last visible column.
        case okType:
            return Select({t, u"T.typname"_qs, u"N.nspname"_qs, t, u"T.oid"_qs, u"T.typtype"_qs,
                           u"TblRol.rolname AS OWNER"_qs, u"obj_description(T.oid, 'pg_type') AS Comment"_qs,
                           u"NULL"_qs, u"NULL"_qs, u"T.oid"_qs, u"NULL"_qs, u"NULL"_qs, u"NULL"_qs,
                           u"NULL"_qs, u"T.typtype"_qs});
        case okPackage:
            return Select({t + u" AS \"OBJ_TYPE\""_qs, u"pac.pkgname AS \"OBJ_NAME\""_qs,
                           u"Nms.nspname AS \"OBJ_SCHEMA_NAME\""_qs, t + u" AS \"OBJ_TYPE_NAME\""_qs,
                           u"pac.oid::int8"_qs, u"TblRol.rolname AS \"OWNER_NAME\""_qs,
                           u"obj_description(pac.oid, 'pg_namespace') AS \"COMMENT\""_qs});
        case okSynonym:
            return Select({t + u" AS OBJECT_TYPE"_qs, u"Syn.synname AS SYNONYM_NAME"_qs,
                           u"Nms.nspname AS SYNONYM_SCHEMA"_qs, t + u" AS OBJECT_TYPE"_qs,
                           u"Syn.oid AS TABLE_OID"_qs, u"Syn.synobjname AS TABLE_NAME"_qs,
                           u"Syn.synobjschema AS TABLE_SCHEMA"_qs, u"Syn.synlink AS DBLINK"_qs,
                           u"TblRol.rolname AS OWNER"_qs,
                           u"obj_description(Syn.oid, 'pg_class') AS COMMENTS"_qs});
        default:
            return QString();
    }
}

// The list without oid column: fields 0 to 3 as in DetailedSelect, then the kind's few columns
// from field 4 on, matched by PlainColumns. The padding differs from the detailed lists because
// the visible part is shorter, yet the hidden fields land at the same numbers: 10 oid, 13 table,
// 14 modes, 15 type kind.
QString PlainSelect(TObjectKind Kind) {
    const QString t = Lit(Kind);
    switch (Kind) {
        case okTable:
        case okView:
        case okMaterializedView:
            return Select({t + u" AS OBJECT_TYPE"_qs, u"TblInf.relname AS TABLE_NAME"_qs,
                           u"TblNsp.nspname AS TABLE_SCHEMA"_qs, t + u" AS OBJECT_TYPE"_qs,
                           u"TblRol.rolname AS OWNER"_qs,
                           u"obj_description(TblInf.oid, 'pg_class') AS COMMENTS"_qs});
        case okIndex:
            return Select({t + u" AS OBJECT_TYPE"_qs, u"C.relname AS INDEX_NAME"_qs,
                           u"N.nspname AS INDEX_SCHEMA"_qs, t + u" AS OBJECT_TYPE"_qs,
                           u"TblRol.rolname AS OWNER"_qs, u"D.description AS COMMENTS"_qs});
        case okSequence:
            return Select({t, u"C.relname"_qs, u"N.nspname"_qs, t, u"TblRol.rolname AS OWNER"_qs,
                           u"obj_description(C.oid, 'pg_class') AS Comment"_qs});
        // Two visible fields, 4 and 5, come before owner and comment here, one more than for
        // triggers and rules; hence five NULLs instead of six to reach field 13.
        case okConstraint:
            return Select({t, u"ConInf.conname"_qs, u"ConNsp.nspname"_qs, t, u"UPPER(ConInf.contype)"_qs,
                           u"TblInf.relname"_qs, u"TblRol.rolname AS OWNER"_qs,
                           u"obj_description(ConInf.oid, 'pg_constraint') AS Comment"_qs, u"NULL"_qs,
                           u"NULL"_qs, u"NULL"_qs, u"NULL"_qs, u"NULL"_qs, u"TblInf.relname"_qs});
        case okTrigger:
            return Select({t, u"TrgInf.tgname"_qs, u"Nms.nspname"_qs, t, u"TblInf.relname"_qs,
                           u"TblRol.rolname AS OWNER"_qs, u"TrgCom.description"_qs, u"NULL"_qs, u"NULL"_qs,
                           u"NULL"_qs, u"NULL"_qs, u"NULL"_qs, u"NULL"_qs, u"TblInf.relname"_qs});
        case okRule:
            return Select({t, u"r.rulename"_qs, u"ns.nspname"_qs, t, u"c.relname"_qs,
                           u"TblRol.rolname AS OWNER"_qs, u"cm.description"_qs, u"NULL"_qs, u"NULL"_qs,
                           u"NULL"_qs, u"NULL"_qs, u"NULL"_qs, u"NULL"_qs, u"c.relname"_qs});
        case okFunction:
        case okProcedure:
        case okAggregate:
            return Select({t, u"Prc.proname"_qs, u"Nms.nspname"_qs, t, AryTypeExpr + u" AS AryType"_qs,
                           u"Typ.typname"_qs, u"TblRol.rolname AS OWNER"_qs,
                           u"obj_description(Prc.oid, 'pg_proc') AS Comment"_qs, u"NULL"_qs, u"NULL"_qs,
                           u"Prc.oid"_qs, u"NULL"_qs, u"NULL"_qs, u"NULL"_qs,
                           AryModeExpr + u" AS AryMode"_qs});
        case okPackage:
            return Select({t + u" AS OBJECT_TYPE"_qs, u"pac.pkgname AS PACKAGE_NAME"_qs,
                           u"Nms.nspname AS PACKAGE_SCHEMA"_qs, t + u" AS OBJECT_TYPE"_qs,
                           u"TblRol.rolname AS OWNER"_qs,
                           u"obj_description(pac.oid, 'pg_namespace') AS COMMENTS"_qs});
        case okType:
            return Select({t, u"T.typname"_qs, u"N.nspname"_qs, t, u"TblRol.rolname AS OWNER"_qs,
                           u"obj_description(T.oid, 'pg_type') AS Comment"_qs, u"NULL"_qs, u"NULL"_qs,
                           u"NULL"_qs, u"NULL"_qs, u"T.oid"_qs, u"NULL"_qs, u"NULL"_qs, u"NULL"_qs,
                           u"NULL"_qs, u"T.typtype"_qs});
        case okSynonym:
            return Select({t + u" AS OBJECT_TYPE"_qs, u"Syn.synname AS SYNONYM_NAME"_qs,
                           u"Nms.nspname AS SYNONYM_SCHEMA"_qs, t + u" AS OBJECT_TYPE"_qs,
                           u"Syn.synobjname AS TABLE_NAME"_qs, u"TblRol.rolname AS OWNER"_qs,
                           u"obj_description(Syn.oid, 'pg_class') AS COMMENTS"_qs});
        default:
            return QString();
    }
}

// One member of the combined list: sixteen fields; an empty text stands for NULL.
struct TMember {
    // The kind must also be in Kinds, since FromWhere looks its columns up there.
    TObjectKind Kind;
    const char* Name;
    const char* Schema;
    const char* Oid;
    const char* Table;
    // Both arguments of obj_description, the oid and the catalog name, as one text.
    const char* CommentOf;
    // Field 10 of the union. "0" marks kinds that pass no second oid; a number is used there
    // instead of NULL.
    const char* Oid2;
    // Field 13 of the union, the owning table of triggers, rules and constraints. It repeats Table
    // for these; a synonym fills Table but leaves this one empty.
    const char* ArgTable;
};

constexpr std::array<TMember, 14> Members = {{
    {okTable, "TblInf.relname", "TblNsp.nspname", "TblInf.oid", "", "TblInf.oid, 'pg_class'", "0", ""},
    {okIndex, "C.relname", "N.nspname", "C.oid", "", "C.oid, 'pg_class'", "0", ""},
    {okView, "TblInf.relname", "TblNsp.nspname", "TblInf.oid", "", "TblInf.oid, 'pg_class'", "0", ""},
    {okFunction, "Prc.proname", "Nms.nspname", "Prc.oid", "", "Prc.oid, 'pg_proc'", "Prc.oid", ""},
    {okProcedure, "Prc.proname", "Nms.nspname", "Prc.oid", "", "Prc.oid, 'pg_proc'", "Prc.oid", ""},
    {okAggregate, "Prc.proname", "Nms.nspname", "Prc.oid", "", "Prc.oid, 'pg_proc'", "Prc.oid", ""},
    {okPackage, "pac.pkgname", "Nms.nspname", "pac.oid::int8", "", "pac.oid, 'pg_namespace'", "pac.oid::int8",
     ""},
    {okType, "T.typname", "N.nspname", "T.oid", "", "T.oid, 'pg_type'", "T.oid", ""},
    {okTrigger, "TrgInf.tgname", "Nms.nspname", "TrgInf.oid", "TblInf.relname", "TrgInf.oid, 'pg_trigger'",
     "0", "TblInf.relname"},
    {okRule, "r.rulename", "ns.nspname", "r.oid", "c.relname", "r.oid, 'pg_rewrite'", "0", "c.relname"},
    {okSequence, "C.relname", "N.nspname", "C.oid", "", "C.oid, 'pg_class'", "0", ""},
    {okSynonym, "Syn.synname", "Nms.nspname", "Syn.oid", "Syn.synobjname", "Syn.oid, 'pg_class'", "0", ""},
    {okConstraint, "ConInf.conname", "ConNsp.nspname", "ConInf.oid", "TblInf.relname",
     "ConInf.oid, 'pg_constraint'", "0", "TblInf.relname"},
    {okMaterializedView, "TblInf.relname", "TblNsp.nspname", "TblInf.oid", "", "TblInf.oid, 'pg_class'", "0",
     ""},
}};

// Expects a valid pointer, as the Members table gives; only the empty text turns into NULL.
QString OrNull(const char* s) {
    return *s ? QString::fromLatin1(s) : u"NULL"_qs;
}

// UNION ALL needs the same number of fields in the same order from each member, so a kind without
// a value gives NULL or 0 instead of leaving the field out. The result's column names come from
// the first member and the rows are read by position, so a differing alias in a later member has
// no effect.
QString MemberSelect(const TMember& M) {
    const QString t = Lit(M.Kind);
    const bool routine = IsRoutine(M.Kind);
    const bool type = M.Kind == okType;
    return Select({
        t + u" AS OBJECT_TYPE"_qs,
        QString::fromLatin1(M.Name) + u" AS OBJECT_NAME"_qs,
        QString::fromLatin1(M.Schema) + u" AS OBJECT_SCHEMA"_qs,
        t + u" AS OBJECT_TYPE"_qs,
        QString::fromLatin1(M.Oid) + u" AS OBJECT_OID"_qs,
        OrNull(M.Table) + (M.Kind == okConstraint ? u" AS OBJECT_TYPE"_qs : u" AS TABLE_NAME"_qs),
        routine ? AryTypeExpr + u" AS AryType"_qs : u"NULL AS ARGUMENT"_qs,
        (routine ? u"Typ.typname"_qs : u"NULL"_qs) + u" AS RETURN_VALUE"_qs,
        u"TblRol.rolname AS OWNER"_qs,
        u"obj_description("_qs + QString::fromLatin1(M.CommentOf) + u") AS COMMENTS"_qs,
        QString::fromLatin1(M.Oid2) + u" AS OBJECT_OID"_qs,
        (type ? u"T.typtype::text"_qs : u"NULL"_qs) + u" AS TYPE_KIND"_qs,
        u"NULL AS DUMMY_COL1"_qs,
        OrNull(M.ArgTable) + u" AS ARG_TBLNAME"_qs,
        (routine ? AryModeExpr : u"NULL"_qs) + u" AS DEL_ARGUMENT"_qs,
        (type ? u"T.typtype::text"_qs : u"NULL"_qs) + u" AS TYPE_KIND"_qs,
    });
}

using TColumns = std::vector<TObjectListColumn>;

// Name is the settings key under which the column's width is stored, not a caption; Width is the
// default when nothing is stored there.
TObjectListColumn Col(const QString& Caption, const QString& Name, int Width,
                      TAlignment Align = TAlignment::taLeftJustify) {
    return TObjectListColumn{Caption, Name, Width, Align};
}

// Columns follow fields 1 to 9 of MemberSelect. The digit in the key is a storage slot and not the
// column's position: OID uses slot 6 although it stands fourth, and the table and argument columns
// both use SOURCE3.
TColumns CombinedColumns(bool TreeData) {
    const QString s = u"SOURCE"_qs;
    TColumns c{Col(u"オブジェクト名"_qs, s + u'0', 200), Col(u"スキーマ"_qs, s + u'1', 100),
               Col(u"タイプ"_qs, s + u'2', 140)};
    // Has to go along with the rule for field 4: without this column ObjectListFieldRules skips
    // the oid, otherwise each later value would show one column too far right.
    if (TreeData) c.push_back(Col(u"OID"_qs, s + u'6', 100));
    c.push_back(Col(u"テーブル名"_qs, s + u'3', 140));
    c.push_back(Col(u"引数"_qs, s + u'3', 140));
    c.push_back(Col(u"戻り値"_qs, s + u'4', 140));
    c.push_back(Col(u"作成者"_qs, s + u'7', 100));
    c.push_back(Col(u"コメント"_qs, s + u'5', 200));
    return c;
}

// The first three and last two columns are common; the switch adds what PlainSelect puts between
// type and owner. Keys share the SOURCE prefix with the combined list, so a width set in one list
// is found again in the other.
TColumns PlainColumns(TObjectKind Kind) {
    const QString s = u"SOURCE"_qs;
    TColumns c{Col(u"オブジェクト名"_qs, s + u'0', 200), Col(u"スキーマ"_qs, s + u'1', 100),
               Col(u"タイプ"_qs, s + u'2', 140)};
    switch (Kind) {
        case okTrigger:
        case okRule:
            c.push_back(Col(u"テーブル名"_qs, s + u'3', 200));
            break;
        case okConstraint:
            c.push_back(Col(u"タイプ"_qs, s + u'2', 140));
            c.push_back(Col(u"テーブル名"_qs, s + u'3', 200));
            break;
        case okSynonym:
            c.push_back(Col(u"参照名"_qs, s + u'2', 140));
            break;
        case okFunction:
        case okProcedure:
        case okAggregate:
            c.push_back(Col(u"引数"_qs, s + u'3', 140));
            c.push_back(Col(u"戻り値"_qs, s + u'4', 140));
            break;
        default:
            break;
    }
    c.push_back(Col(u"作成者"_qs, s + u'7', 100));
    c.push_back(Col(u"コメント"_qs, s + u'5', 200));
    return c;
}

// Keys start with the kind name, so widths are kept per kind. Column n shows field n + 1 of
// DetailedSelect; for a table the size is column 5 and field 6.
TColumns DetailedColumns(TObjectKind Kind) {
    const QString k = GetObjectKindName(Kind);
    constexpr auto R = TAlignment::taRightJustify;
    constexpr auto Ctr = TAlignment::taCenter;
    TColumns c{Col(u"オブジェクト名"_qs, k + u'0', 200), Col(u"スキーマ"_qs, k + u'1', 100),
               Col(u"タイプ"_qs, k + u'2', 140),
               Col(u"OID"_qs, k + u'3', 100, Kind == okType ? TAlignment::taLeftJustify : R)};
    // Further columns from position 4 on: caption, width, alignment.
    struct TMore {
        QString Caption;
        int Width;
        TAlignment Align;
    };
    const auto L = TAlignment::taLeftJustify;
    std::vector<TMore> more;
    switch (Kind) {
        case okTable:
            more = {{u"テーブルスペース"_qs, 140, L}, {u"サイズ(KB)"_qs, 140, R},
                    {u"インデックス"_qs, 100, Ctr},   {u"トリガー"_qs, 80, Ctr},
                    {u"ルール"_qs, 80, Ctr},          {u"継承"_qs, 80, Ctr},
                    {u"作成者"_qs, 100, L},           {u"コメント"_qs, 200, L}};
            break;
        case okIndex:
            more = {{u"テーブルスペース"_qs, 140, L}, {u"サイズ(KB)"_qs, 120, R}, {u"テーブル名"_qs, 140, L},
                    {u"テーブルスキーマ"_qs, 140, L}, {u"作成者"_qs, 100, L},     {u"コメント"_qs, 200, L}};
            break;
        case okView:
        case okMaterializedView:
        case okPackage:
            more = {{u"作成者"_qs, 100, L}, {u"コメント"_qs, 200, L}};
            break;
        case okSequence:
            more = {{u"現在値"_qs, 100, R}, {u"最小値"_qs, 100, R},   {u"最大値"_qs, 100, R},
                    {u"増分"_qs, 100, R},   {u"サイクル"_qs, 100, R}, {u"キャッシュ"_qs, 100, R},
                    {u"作成者"_qs, 100, L}, {u"コメント"_qs, 200, L}};
            break;
        case okConstraint:
            more = {{u"制約種別"_qs, 100, L},
                    {u"テーブル名"_qs, 140, L},
                    {u"テーブルスキーマ"_qs, 140, L},
                    {u"作成者"_qs, 100, L},
                    {u"コメント"_qs, 200, L}};
            break;
        case okTrigger:
            more = {{u"テーブル名"_qs, 140, L},  {u"テーブルスキーマ"_qs, 140, L},
                    {u"タイミング"_qs, 100, L},  {u"イベント"_qs, 100, L},
                    {u"ﾌｧﾝｸｼｮﾝｽｷｰﾏ"_qs, 140, L}, {u"使用ファンクション"_qs, 140, L},
                    {u"作成者"_qs, 100, L},      {u"コメント"_qs, 200, L}};
            break;
        case okRule:
            more = {{u"テーブル名"_qs, 140, L}, {u"テーブルスキーマ"_qs, 140, L},
                    {u"イベント"_qs, 100, L},   {u"動作種別"_qs, 100, L},
                    {u"制御"_qs, 100, L},       {u"作成者"_qs, 100, L},
                    {u"コメント"_qs, 140, L}};
            break;
        case okFunction:
        case okProcedure:
        case okAggregate:
            more = {{u"引数"_qs, 100, L},
                    {u"戻り値"_qs, 100, L},
                    {u"作成者"_qs, 100, L},
                    {u"コメント"_qs, 200, L}};
            break;
        case okType:
            more = {{u"タイプ種別"_qs, 100, L}, {u"作成者"_qs, 100, L}, {u"コメント"_qs, 200, L}};
            break;
        case okSynonym:
            more = {{u"参照名"_qs, 100, L},
                    {u"参照スキーマ"_qs, 200, L},
                    {u"参照DBリンク"_qs, 100, L},
                    {u"作成者"_qs, 100, L},
                    {u"コメント"_qs, 200, L}};
            break;
        default:
            break;
    }
    // The size is taken before the push, so it equals the position the new column will get: the
    // first extra column becomes number 4, after the four common ones.
    for (const TMore& m : more) c.push_back(Col(m.Caption, k + QString::number(c.size()), m.Width, m.Align));
    return c;
}

// False when the text is no integer, so that callers can tell unreadable input from a real 0.
bool ParseTgType(const QString& Text, int& Value) {
    bool ok = false;
    Value = Text.trimmed().toInt(&ok);
    return ok;
}

// Name and schema of a type oid; looked up once when the map misses it.
const TTypeName& TypeOf(quint32 Oid, const QString& OidText, TTypeMap& Map, const TTypeLookup& Lookup) {
    auto it = Map.find(Oid);
    if (it == Map.end()) {
        std::optional<TTypeName> found;
        if (Lookup) found = Lookup(Oid);
        // An unknown type keeps its oid, so the row still shows and the lookup is not repeated.
        it = Map.insert(Oid, found ? *found : TTypeName{OidText, u"pg_catalog"_qs});
    }
    // The reference points into Map, and a later insert may move the entries. Callers finish with
    // it before they ask for the next type.
    return *it;
}

// Types of pg_catalog and of the login schema are shown without schema prefix. Both compares are
// exact in case.
bool Unqualified(const QString& Schema, const QString& LoginSchema) {
    return Schema == u"pg_catalog"_qs || Schema == LoginSchema;
}

QStringList Lines(const QString& Text) {
    // Splitting an empty text would give one empty entry, and a routine without arguments would
    // then seem to have one of oid 0.
    if (Text.isEmpty()) return {};
    QStringList l = Text.split(CrLf);
    return l;
}

}  // namespace

// No result means that the list is to be emptied. Level 0 is the root, levels 1 and 2 are kind and
// schema in the order SchemaFirst tells. With schemas first, level 1 "sales" gives kind "%" in
// schema "sales"; with kinds first, the level 1 text is itself the kind.
std::optional<TObjectListNode> ObjectListNode(int Level, bool SchemaFirst, const QString& NodeText,
                                              const QString& ParentText, int Disp, const QString& LoginSchema,
                                              bool ShowLevel0, bool ShowLevel1) {
    // Display mode 1 narrows nodes that name no schema to the login's own. Level 2 always names
    // one and does not use this.
    const QString filterSchema = Disp == 1 ? LoginSchema : QString();
    switch (Level) {
        case 0:
            if (!ShowLevel0) return std::nullopt;
            return TObjectListNode{u"%"_qs, filterSchema};
        case 1:
            // ShowLevel1 matters only for a schema node, whose list mixes all kinds; a kind node
            // at this level is listed regardless.
            if (SchemaFirst) {
                if (!ShowLevel1) return std::nullopt;
                return TObjectListNode{u"%"_qs, NodeText};
            }
            return TObjectListNode{NodeText, filterSchema};
        case 2:
            return SchemaFirst ? TObjectListNode{NodeText, ParentText}
                               : TObjectListNode{ParentText, NodeText};
        default:
            return std::nullopt;
    }
}

// With FindAuto "emp" becomes "%emp%", while "emp%" stays as typed because the user has placed a
// wildcard. Without it "emp" finds just that name. An underscore is not escaped and so matches any
// one character.
QString ObjectListNamePattern(const QString& FindText, bool FindAuto) {
    const QString t = FindText.trimmed();
    if (t.isEmpty()) return u"%"_qs;
    if (FindAuto && !t.contains(u'%')) return u'%' + t + u'%';
    return t;
}

// Makes a schema name match itself under LIKE: "my_app" becomes "my\_app" and no longer fits
// "myXapp". The text goes out as a bound value, so the backslash reaches LIKE undoubled, where it
// is the default escape character.
QString ObjectListSchemaPattern(const QString& Schema) {
    QString p;
    p.reserve(Schema.size() + 4);
    for (const QChar c : Schema) {
        if (c == u'\\' || c == u'_' || c == u'%') p += u'\\';
        p += c;
    }
    // The sessions' temporary schemas have numbered names such as pg_temp_3; the open end lets the
    // one node cover them all. It is added after the loop so that this % stays a wildcard.
    if (Schema == u"pg_temp"_qs || Schema == u"pg_toast_temp"_qs) p += u'%';
    return p;
}

QStringList UpdateFindHistory(const QStringList& Items, const QString& Text) {
    QStringList l = Items;
    // All equal entries go before the text is put in front, so a repeated search moves up instead
    // of showing twice. The compare is exact, so "Emp" and "emp" are two entries. With 20 others
    // already present, the oldest falls out.
    l.removeAll(Text);
    l.prepend(Text);
    while (l.size() > 20) l.removeLast();
    return l;
}

// Read by position as oid, name, schema to fill the type map in one pass. The outer join keeps a
// type even if no schema row is found for it.
QString ObjectListTypeMapSQL() {
    return u"SELECT TY.oid, TY.typname, NA.nspname FROM pg_type TY LEFT JOIN pg_namespace NA ON "
           u"TY.typnamespace = "
           u"NA.oid ORDER BY TY.oid"_qs;
}

// One type by its oid, for types missing from the map, for instance those created after it was
// read. Fields are name, then schema.
QString ObjectListTypeLookupSQL() {
    return u"SELECT TY.typname, NA.nspname FROM pg_type TY LEFT JOIN pg_namespace NA ON TY.typnamespace = "
           u"NA.oid "
           u"WHERE TY.oid = $1"_qs;
}

// Both forms return the same six fields in the order of the sequence columns: current value,
// minimum, maximum, increment, cycle, cache. They are taken by position, so keep the two in step.
TBoundSQL SequenceValuesSQL(const QString& Schema, const QString& Name, int DBVer) {
    // The pg_sequences view finds the sequence by bound names. On older servers the sequence is
    // itself read like a table; a relation name cannot be a parameter, so it is quoted into the
    // text and the value list is empty.
    if (DBVer >= 100000)
        return {
            u"SELECT last_value, min_value, max_value, increment_by, CASE WHEN cycle THEN 'YES' ELSE 'NO' "
            u"END "
            u"CYCLED, cache_size FROM pg_sequences where schemaname = $1 and sequencename = $2"_qs,
            {Schema, Name}};
    return {
        u"SELECT last_value, min_value, max_value, increment_by, CASE WHEN is_cycled THEN 'YES' ELSE 'NO' "
        u"END "
        u"CYCLED, cache_value FROM "_qs +
            QuoteRawIdent(Schema) + u'.' + QuoteRawIdent(Name),
        {}};
}

// The result's SQL stays empty for a kind that is not listed, which the caller checks before it
// opens a query; TreeDispState is set even then.
TObjectListSQL BuildObjectListStatement(const TObjectListInput& In) {
    TObjectListSQL r;
    r.TreeDispState = In.Node.Kind;
    r.TreeData = In.TreeData;
    TBinder binder;
    if (In.Node.Kind == u"%"_qs) {
        r.Shape = TObjectListShape::Combined;
        r.ViewType = u"SOURCE"_qs;
        r.NeedsTypeMap = true;
        // One filter serves all members, so the same markers recur in each part of the union and
        // each value is bound once.
        const TFilter f = MakeFilter(In, binder);
        QStringList parts;
        for (const TMember& m : Members)
            if (KindOnServer(m.Kind, In.DBVer, In.IsEDB)) parts << MemberSelect(m) + FromWhere(m.Kind, In, f);
        r.SQL = parts.join(u" UNION ALL "_qs);
        r.Columns = CombinedColumns(In.TreeData);
        r.Values = binder.Values();
        return r;
    }
    const TObjectKind kind = GetObjectKind(In.Node.Kind);
    if (!FindKind(kind)) return r;
    r.Kind = kind;
    // Only routines have argument oids to resolve; other single-kind lists save the read of
    // pg_type.
    r.NeedsTypeMap = IsRoutine(kind);
    QString select;
    if (In.TreeData) {
        r.Shape = TObjectListShape::Detailed;
        r.ViewType = GetObjectKindName(kind);
        // May bind the database name before the filter below is made. For a table the markers are
        // then $1 database, $2 schema, $3 name; for a view, which binds nothing here, $1 schema
        // and $2 name.
        select = DetailedSelect(kind, In, binder);
        r.Columns = DetailedColumns(kind);
    } else {
        r.Shape = TObjectListShape::Plain;
        r.ViewType = u"SOURCE"_qs;
        select = PlainSelect(kind);
        r.Columns = PlainColumns(kind);
    }
    const TFilter f = MakeFilter(In, binder);
    r.SQL = select + FromWhere(kind, In, f);
    // Taken last, when both the SELECT list and the filter have bound their values.
    r.Values = binder.Values();
    return r;
}

// Rules start at field 2, hence the "- 2" in each index; fields 0 and 1 become kind and caption.
// Fields beyond the end of the vector count as text. The combined list goes by the row's own kind,
// the detailed one by the statement's.
std::vector<TFieldRule> ObjectListFieldRules(const TObjectListSQL& Sql, TObjectKind RowKind) {
    using R = TFieldRule;
    std::vector<R> rules;
    const bool routine = IsRoutine(RowKind);
    switch (Sql.Shape) {
        case TObjectListShape::Combined: {
            rules.assign(14, R::Text);  // fields 2 .. 15
            if (routine) {
                rules[6 - 2] = R::ArgTypes;
                rules[14 - 2] = R::Signature;
            }
            if (!Sql.TreeData) {
                // Without the OID column sub-items 8, 11 and 12 keep their places.
                rules[4 - 2] = R::Skip;
                // Skipping field 4 moves all later values one place down: field 10 would land in
                // sub-item 7. The extra empty cell takes 7, so the oid is back in 8, and fields 13
                // to 15 are again in 11 to 13.
                if (routine || RowKind == okType) rules[10 - 2] = R::EmptyThenText;
                // The same shift is made good later here: field 12 ends in sub-item 9, the empty
                // cell takes 10 and the table name of field 13 stands in 11.
                if (RowKind == okTrigger || RowKind == okConstraint || RowKind == okRule)
                    rules[13 - 2] = R::EmptyThenText;
            }
            return rules;
        }
        case TObjectListShape::Detailed:
            switch (Sql.Kind) {
                case okTable:
                    rules.assign(11, R::Text);  // fields 2 .. 12
                    rules[6 - 2] = R::Size;
                    return rules;
                case okIndex:
                    rules.assign(9, R::Text);
                    rules[6 - 2] = R::Size;
                    return rules;
                case okTrigger:
                    rules.assign(12, R::Text);
                    rules[7 - 2] = R::TriggerTiming;
                    rules[8 - 2] = R::TriggerEvents;
                    return rules;
                case okSequence:
                    rules.assign(11, R::Text);
                    // This one rule yields six sub-items, so the five placeholders after it must
                    // yield none.
                    rules[5 - 2] = R::SequenceValues;
                    for (int i = 6; i <= 10; ++i) rules[i - 2] = R::Skip;
                    return rules;
                case okFunction:
                case okProcedure:
                case okAggregate:
                    rules.assign(13, R::Text);
                    rules[5 - 2] = R::ArgTypes;
                    rules[14 - 2] = R::Signature;
                    return rules;
                default:
                    break;
            }
            break;
        case TObjectListShape::Plain:
            // Plain rows have no oid field, so the argument types stand at 4 instead of 5; the
            // modes stay at 14 thanks to the padding.
            if (routine && IsRoutine(Sql.Kind)) {
                rules.assign(13, R::Text);
                rules[4 - 2] = R::ArgTypes;
                rules[14 - 2] = R::Signature;
                return rules;
            }
            break;
    }
    return rules;  // empty: every field is text
}

// Whole KB, cut off and not rounded, with commas: "1234567890" gives 1205632 and shows as
// "1,205,632". Less than 1024 bytes shows as 0.
QString FormatObjectSizeKB(const QString& Bytes) {
    bool ok = false;
    qint64 v = Bytes.trimmed().toLongLong(&ok);
    // Text that is no whole number, the empty one included, shows as 0 and not as an empty cell.
    if (!ok) v = 0;
    v /= 1024;
    // The sign is kept apart while the commas are set; otherwise -100000 would come out as
    // "-,100,000".
    const bool negative = v < 0;
    QString digits = QString::number(negative ? -v : v);
    // Runs from the right, so an inserted comma does not shift the places still to come. For three
    // digits or fewer the start is not above 0 and nothing is inserted.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
    return negative ? u'-' + digits : digits;
}

// AFTER has no bit of its own in tgtype: it is what remains when neither 2 nor 64 is set. So 7 (1
// + 2 + 4) gives BEFORE and 5 gives AFTER; unreadable text gives an empty cell, not AFTER.
QString TriggerTiming(const QString& TgType) {
    int t = 0;
    if (!ParseTgType(TgType, t)) return QString();
    if (t & 2) return u"BEFORE"_qs;
    if (t & 64) return u"INSTEAD"_qs;
    return u"AFTER"_qs;
}

// A trigger may have several events, so each bit is tested. The order is that of the tests, not of
// the bit values: 28 (4 + 8 + 16) gives "INSERT, UPDATE, DELETE".
QString TriggerEvents(const QString& TgType) {
    int t = 0;
    if (!ParseTgType(TgType, t)) return QString();
    QStringList e;
    if (t & 4) e << u"INSERT"_qs;
    if (t & 16) e << u"UPDATE"_qs;
    if (t & 8) e << u"DELETE"_qs;
    if (t & 32) e << u"TRUNCATE"_qs;
    return e.join(u", "_qs);
}

// The arguments as shown in the list, results included and names unquoted. The oids 23 and 25 on
// two lines give "int4,text" if the map has both under pg_catalog. An oid missing from Map is
// looked up and added to it.
QString RoutineArgTypes(const QString& AryType, TTypeMap& Map, const QString& LoginSchema,
                        const TTypeLookup& Lookup) {
    QStringList out;
    for (const QString& o : Lines(AryType)) {
        const TTypeName& t = TypeOf(o.toUInt(), o, Map, Lookup);
        out << (Unqualified(t.Schema, LoginSchema) ? t.Name : t.Schema + u'.' + t.Name);
    }
    return out.join(u',');
}

// The quoted types that tell overloaded routines apart. The two texts are matched by line: types
// 23 and 25 with modes i and o leave only the first type. AryMode may be empty or shorter, and
// types without a mode count as inputs.
QString RoutineSignature(const QString& AryType, const QString& AryMode, TTypeMap& Map,
                         const QString& LoginSchema, const TTypeLookup& Lookup) {
    const QStringList oids = Lines(AryType);
    const QStringList modes = Lines(AryMode);
    QStringList out;
    for (qsizetype i = 0; i < oids.size(); ++i) {
        // Results (OUT and RETURNS TABLE columns) do not name the routine.
        if (i < modes.size() && (modes[i] == u"o"_qs || modes[i] == u"t"_qs)) continue;
        const TTypeName& t = TypeOf(oids[i].toUInt(), oids[i], Map, Lookup);
        out << (Unqualified(t.Schema, LoginSchema) ? QuoteRawIdent(t.Name)
                                                   : QuoteRawIdent(t.Schema) + u'.' + QuoteRawIdent(t.Name));
    }
    return out.join(u',');
}

// For a single row. A fill should keep one builder instead, as its cached rules are lost here
// after each call.
TObjectListRow ObjectListRow(const TObjectListSQL& Sql, const QStringList& Fields, TTypeMap& Map,
                             const QString& LoginSchema, const TTypeLookup& Lookup,
                             const TSequenceValues& Sequence) {
    return TObjectListRowBuilder(Sql, Map, LoginSchema, Lookup, Sequence).Row(Fields);
}

// Lookup and Sequence may be empty: an unknown type then keeps its oid as name, and the sequence
// cells stay blank.
TObjectListRowBuilder::TObjectListRowBuilder(const TObjectListSQL& Sql, TTypeMap& Map,
                                             const QString& LoginSchema, TTypeLookup Lookup,
                                             TSequenceValues Sequence)
    : m_sql(Sql),
      m_map(Map),
      m_loginSchema(LoginSchema),
      m_lookup(std::move(Lookup)),
      m_sequence(std::move(Sequence)) {}

TObjectListRow TObjectListRowBuilder::Row(const QStringList& Fields) {
    TObjectListRow row;
    const QString kindText = Fields.value(0);
    // Rows of one kind often follow each other, so the kind is worked out again only when its text
    // changes. The null test is needed for the first row, whose text could equal the initial empty
    // one.
    if (!m_lastRules || kindText != m_lastKindText) {
        m_lastKindText = kindText;
        m_lastKind = GetObjectKind(kindText);
        auto found = m_rules.find(m_lastKind);
        if (found == m_rules.end())
            found = m_rules.insert(m_lastKind, ObjectListFieldRules(m_sql, m_lastKind));
        // Taken anew after each possible insert, because growing m_rules may move the entry the
        // old pointer named.
        m_lastRules = &*found;
    }
    const TObjectKind kind = m_lastKind;
    row.Caption = Fields.value(1);
    row.ImageIndex = kind;
    const std::vector<TFieldRule>& rules = *m_lastRules;
    row.SubItems.reserve(Fields.size());
    // Relies on field order: the argument types (field 4, 5 or 6) come before the modes at 14.
    // With no such field before it the signature would be empty.
    QString argTypes;  // the oids of the argument-type field, for the signature
    for (qsizetype f = 2; f < Fields.size(); ++f) {
        const QString& v = Fields[f];
        // The size is checked first because the rule list may be shorter than the row, or empty.
        const TFieldRule rule = size_t(f - 2) < rules.size() ? rules[size_t(f - 2)] : TFieldRule::Text;
        switch (rule) {
            case TFieldRule::Text:
                row.SubItems << v;
                break;
            case TFieldRule::Skip:
                break;
            case TFieldRule::Size:
                row.SubItems << FormatObjectSizeKB(v);
                break;
            case TFieldRule::ArgTypes:
                argTypes = v;
                row.SubItems << RoutineArgTypes(v, m_map, m_loginSchema, m_lookup);
                break;
            case TFieldRule::Signature:
                row.SubItems << RoutineSignature(argTypes, v, m_map, m_loginSchema, m_lookup);
                break;
            case TFieldRule::TriggerTiming:
                row.SubItems << TriggerTiming(v);
                break;
            case TFieldRule::TriggerEvents:
                row.SubItems << TriggerEvents(v);
                break;
            // Calls back once per sequence row, with schema before name although the fields stand
            // the other way round.
            case TFieldRule::SequenceValues: {
                std::optional<QStringList> values;
                if (m_sequence) values = m_sequence(Fields.value(2), Fields.value(1));
                // Six cells are added even when the values could not be read, so that owner and
                // comment keep their columns; a list that is too short is filled up with empty
                // texts.
                for (int i = 0; i < 6; ++i) row.SubItems << (values ? values->value(i) : QString());
                break;
            }
            case TFieldRule::EmptyThenText:
                row.SubItems << QString() << v;
                break;
        }
    }
    return row;
}
