/*
 * Builds a privilege script in two stages. TfrmObject::OutputGrant chooses a catalog query by
 * intMode, reads its rows into TGrantObject values, and completes them with column access lists
 * and routine arguments. GrantStatements then turns the finished objects into lines without
 * touching the database. The SQL builders share one column layout that the read loop and kOrder
 * address by position, so a column added or moved in one of them has to be changed in the others
 * and in the loop too.
 */
#include "main/fobject_grant.h"

#include <QHash>
#include <QIODevice>

#include "core/kxsub_catalog.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "main/fobject.h"
#include "main/fobject_script.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/exception.h"

using namespace Qt::StringLiterals;

namespace {

// The object privileges in the order they are written.
const QStringList kObjectPrivileges = {u"DELETE"_s,  u"EXECUTE"_s,  u"INSERT"_s, u"REFERENCES"_s, u"SELECT"_s,
                                       u"TRIGGER"_s, u"TRUNCATE"_s, u"UPDATE"_s, u"USAGE"_s};

// Gives the privileges an owner holds while no access list is stored, in the same order as
// kObjectPrivileges. A class without a case here, such as PACKAGE or TABLESPACE, gets an empty
// list and so no owner lines.
QStringList DefaultPrivileges(const QString& Class) {
    if (Class == u"TABLE")
        return {u"DELETE"_s,  u"INSERT"_s,   u"REFERENCES"_s, u"SELECT"_s,
                u"TRIGGER"_s, u"TRUNCATE"_s, u"UPDATE"_s};
    if (Class == u"SEQUENCE") return {u"SELECT"_s, u"UPDATE"_s, u"USAGE"_s};
    if (Class == u"FUNCTION" || Class == u"PROCEDURE") return {u"EXECUTE"_s};
    if (Class == u"TYPE") return {u"USAGE"_s};
    return {};
}

// Gives the part after ON. With OwnerOption 1 and CurrentSchema sales, table orders of schema
// sales becomes TABLE "orders", while the same table in schema hr becomes TABLE "hr"."orders".
QString ObjectText(const TGrantObject& O, const TGrantOptions& Options) {
    // A tablespace belongs to no schema, so it leaves before the prefix test; with OwnerOption 0
    // it would otherwise get an empty schema name and a dot.
    if (O.Class == u"TABLESPACE") return u"TABLESPACE "_s + QuoteRawIdent(O.Name);
    const bool Prefix =
        Options.OwnerOption == 0 || (Options.OwnerOption == 1 && O.Schema != Options.CurrentSchema);
    QString Text =
        O.Class + u' ' + (Prefix ? QuoteRawIdent(O.Schema) + u'.' : QString()) + QuoteRawIdent(O.Name);
    // The argument types tell overloads apart. The parentheses are written for a routine without
    // arguments as well.
    if (O.Class == u"FUNCTION" || O.Class == u"PROCEDURE") Text += u'(' + O.Arguments + u')';
    return Text;
}

// Appends two entries, the statement and a separate ";", which gives the line layout promised in
// the header.
void Add(QStringList& Lines, const QString& Privilege, const QString& Object, const QString& Grantee,
         bool Grantable) {
    Lines << u"GRANT "_s + Privilege + u" ON "_s + Object + u" TO "_s + QuoteRawIdent(Grantee) +
                 (Grantable ? u" WITH GRANT OPTION"_s : QString())
          << u";"_s;
}

// The statements of one access list: grantees in the order of the list, one statement per
// privilege, with the grant option when any grantor gave it. Column (a column's list) follows
// each privilege word.
void AddExplicit(QStringList& Lines, const QList<TGrantAclItem>& Items, const QStringList& Order,
                 const QString& Column, const QString& Object, const TGrantOptions& Options) {
    // The first pass collects the distinct grantees, the second walks Order for each of them. The
    // items bob UPDATE, amy SELECT, bob SELECT with grant option give bob SELECT WITH GRANT
    // OPTION, bob UPDATE, amy SELECT.
    QStringList Grantees;
    // In mode 2 the query selects whole objects, so their lists still carry the items of other
    // grantees; these are dropped here.
    for (const TGrantAclItem& I : Items)
        if (!Grantees.contains(I.Grantee) && (Options.Mode != 2 || I.Grantee == Options.Role))
            Grantees << I.Grantee;
    for (const QString& G : Grantees)
        for (const QString& P : Order) {
            // Two grantors may have given the same privilege to one grantee, which makes two
            // items. They are folded into one statement. An item whose privilege is not in Order
            // produces no line.
            bool Held = false, Grantable = false;
            for (const TGrantAclItem& I : Items)
                if (I.Grantee == G && I.Privilege == P) {
                    Held = true;
                    Grantable = Grantable || I.Grantable;
                }
            if (Held) Add(Lines, P + Column, Object, G, Grantable);
        }
}

}  // namespace

QStringList GrantStatements(const QList<TGrantObject>& Objects, const TGrantOptions& Options) {
    const bool Tablespace = Options.Mode != 1 && Options.Mode != 2;
    QStringList Lines;
    for (const TGrantObject& O : Objects) {
        const QString Object = ObjectText(O, Options);
        // DefaultAcl stands for a NULL list in the catalog. A list that exists but is empty, after
        // everything was revoked, takes the else branch and gives no statement for the object
        // itself.
        if (O.DefaultAcl) {
            if (Options.Mode == 1) {
                // A procedure's and a package's defaults are not written for one object.
                if (O.Class != u"PROCEDURE") {
                    // PostgreSQL gives PUBLIC the EXECUTE privilege on new functions and USAGE on
                    // new types, so these defaults need a line beside the owner's.
                    if (O.Class == u"FUNCTION") Add(Lines, u"EXECUTE"_s, Object, u"public"_s, false);
                    if (O.Class == u"TYPE") Add(Lines, u"USAGE"_s, Object, u"public"_s, false);
                    for (const QString& P : DefaultPrivileges(O.Class)) Add(Lines, P, Object, O.Owner, false);
                }
            } else if (Options.Mode == 2 && O.Owner == Options.Role) {
                // Default privileges belong to the owner, so a role that was found through a
                // column's list gets nothing here and is served by the column loop below. Unlike
                // mode 1, a procedure's EXECUTE is written.
                for (const QString& P : DefaultPrivileges(O.Class))
                    Add(Lines, P, Object, Options.Role, false);
            }
        } else {
            AddExplicit(Lines, O.Items, Tablespace ? QStringList{u"CREATE"_s} : kObjectPrivileges, QString(),
                        Object, Options);
        }
        // This runs in both cases, because a table without a list of its own can still have
        // columns with one.
        for (const TGrantColumn& C : O.Columns)
            AddExplicit(Lines, C.Items, kObjectPrivileges, u" ("_s + QuoteRawIdent(C.Name) + u')', Object,
                        Options);
    }
    return Lines;
}

namespace {

// The columns every part reads: class, schema, name, owner, no explicit list, routine OID, the
// object's key, then one access item (grantee, privilege, grant option; NULL when none).
QString ItemColumns(const QString& Acl) {
    // Continues the four leading columns of each part. Read by index from 0, these are 4 defacl, 5
    // oid, 6 okey, 7 grantee, 8 privilege, 9 grant option and 10 the position in the list. The
    // caller fills %1 and %2 with one arg call. Grantee 0 is how an access list stores PUBLIC.
    return u", "_s + Acl +
           u" IS NULL AS defacl, %1 AS oid, %2 AS okey"
           ", CASE WHEN a.grantee = 0 THEN 'public' ELSE gr.rolname END AS grantee"
           ", a.privilege_type, a.is_grantable, a.n"_s;
}
// The outer join keeps an object whose list is NULL or empty as one row with NULL item columns; an
// inner join would lose the objects with default privileges. The aliases a and gr are the ones
// ItemColumns uses, and n keeps the order of the list.
QString ItemJoins(const QString& Acl) {
    return u" LEFT JOIN LATERAL aclexplode("_s + Acl +
           u") WITH ORDINALITY AS a(grantor, grantee, privilege_type, is_grantable, n) ON true"
           " LEFT JOIN pg_roles gr ON gr.oid = a.grantee"_s;
}
// The role :UNAME owns the object or is one of the grantees of its list (or, for a table, of
// one of its columns' lists).
QString RoleCondition(const QString& OwnerColumn, const QString& Acl, bool Columns = false) {
    // The text starts with AND, so a condition must stand before it. Items for PUBLIC do not
    // match, since grantee 0 has no row in pg_roles. Columns refers to the alias cl and therefore
    // fits just the parts built by ClassPart.
    return u" AND ("_s + OwnerColumn + u" = :UNAME OR EXISTS (SELECT 1 FROM aclexplode("_s + Acl +
           u") e JOIN pg_roles er ON er.oid = e.grantee WHERE er.rolname = :UNAME)"_s +
           (Columns ? u" OR EXISTS (SELECT 1 FROM pg_attribute ca, aclexplode(ca.attacl) e"
                      " JOIN pg_roles er ON er.oid = e.grantee WHERE ca.attrelid = cl.oid AND ca.attnum > 0"
                      " AND NOT ca.attisdropped AND er.rolname = :UNAME)"_s
                    : QString()) +
           u')';
}
// The escape makes the underscore literal, so pg_catalog is left out while a schema named pgcrypto
// stays. It needs the alias na for pg_namespace.
const QString kNoSystemSchema =
    u" AND NOT(na.nspname LIKE 'pg#_%' escape '#') AND na.nspname <> 'information_schema'"_s;

// Where must be a complete condition and stays at the end, because callers append further AND
// terms to the result. The arg call works on the ItemColumns text alone, so a percent sign in
// Where is left as it is.
QString ClassPart(const QString& Class, const QString& Where) {
    return u"SELECT '"_s + Class + u"'::text AS cls, na.nspname, cl.relname, au.rolname"_s +
           ItemColumns(u"cl.relacl"_s).arg(u"NULL::int8"_s, u"cl.oid::int8"_s) +
           u" FROM pg_class cl LEFT JOIN pg_namespace na ON cl.relnamespace = na.oid"
           " LEFT JOIN pg_roles au ON cl.relowner = au.oid"_s +
           ItemJoins(u"cl.relacl"_s) + u" WHERE "_s + Where;
}
// Views, materialized views, partitioned and foreign tables get the class TABLE too, since GRANT
// addresses them as tables.
QString TablePart(int DBVer) {
    return ClassPart(u"TABLE"_s, DBVer >= 90300 ? u"cl.relkind IN ('r', 'v', 'm', 'p', 'f')"_s
                                                : u"cl.relkind IN ('r', 'v', 'f')"_s);
}
QString SequencePart() {
    return ClassPart(u"SEQUENCE"_s, u"cl.relkind = 'S'"_s);
}
// ClassExpr is an SQL expression, not a bare name: mode 1 passes a quoted literal, mode 2 may pass
// a CASE. The routine's OID fills both oid and okey.
QString RoutinePart(const QString& ClassExpr, const QString& Where) {
    return u"SELECT "_s + ClassExpr + u" AS cls, na.nspname, pr.proname, au.rolname"_s +
           ItemColumns(u"pr.proacl"_s).arg(u"pr.oid::int8"_s, u"pr.oid::int8"_s) +
           u" FROM pg_proc pr LEFT JOIN pg_namespace na ON pr.pronamespace = na.oid"
           " LEFT JOIN pg_roles au ON pr.proowner = au.oid"_s +
           ItemJoins(u"pr.proacl"_s) + u" WHERE "_s + Where;
}
// Where is added to a finished condition here, so it has to be empty or begin with AND, unlike in
// ClassPart and RoutinePart. Testing relkind 'c' leaves out the row types that belong to tables,
// and the category list leaves out array types among others.
QString TypePart(const QString& Where) {
    return u"SELECT 'TYPE'::text AS cls, na.nspname, ty.typname, au.rolname"_s +
           ItemColumns(u"ty.typacl"_s).arg(u"NULL::int8"_s, u"ty.oid::int8"_s) +
           u" FROM pg_type ty LEFT JOIN pg_namespace na ON ty.typnamespace = na.oid"
           " LEFT JOIN pg_class cl ON ty.typrelid = cl.oid LEFT JOIN pg_roles au ON ty.typowner = au.oid"_s +
           ItemJoins(u"ty.typacl"_s) +
           u" WHERE (cl.relkind = 'c' OR ty.typtype = 'e' OR ty.typtype = 'r' OR ( ty.typtype = 'b' AND"
           " ty.typcategory NOT IN('A','B','C','D','E','G','I','N','P','R','S','T','V','X')) )"_s +
           Where;
}
// Sorts by schema, name, okey and list position. Without okey the items of two overloads
// f(integer) and f(text) would interleave by position, and the read loop, which starts an object
// at each key change, would split them into several objects.
const QString kOrder = u" ORDER BY 2, 3, 7, 11"_s;

// The access items of the columns of the tables :OIDS (an oid array literal): table, column,
// grantee, privilege, grant option; by table, column number and list order.
const QString kColumnItems =
    u"SELECT at.attrelid::int8, at.attname"
    ", CASE WHEN a.grantee = 0 THEN 'public' ELSE gr.rolname END, a.privilege_type, a.is_grantable"
    " FROM pg_attribute at"
    " CROSS JOIN LATERAL aclexplode(at.attacl) WITH ORDINALITY AS a(grantor, grantee, privilege_type,"
    " is_grantable, n)"
    " LEFT JOIN pg_roles gr ON gr.oid = a.grantee"
    " WHERE at.attrelid = ANY (CAST(:OIDS AS oid[])) AND at.attnum > 0 AND NOT at.attisdropped"
    " AND at.attacl IS NOT NULL"
    " ORDER BY at.attrelid, at.attnum, a.n"_s;

}  // namespace

// The meaning of the arguments depends on intMode. In mode 1 Schema and ObjectName name the object
// and strObjCls its kind; in mode 2 Schema is the role; otherwise ObjectName is the tablespace.
// strOid is read for routines alone.
void TfrmObject::OutputGrant(const QString& Schema, const QString& ObjectName, QIODevice* Stream, int intMode,
                             const QString& strObjCls, const QString& strOid) {
    const QString ByName = u" AND na.nspname = :SCHEMA AND %1 = :OBJNAME"_s;
    const QStringList SchemaAndName{Schema, ObjectName};
    QString SQL;
    QStringList Params;
    if (intMode == 1) {
        const int Kind = GetObjectKind(strObjCls);
        // A name can stand for several overloads, so a routine is found by OID. Text that is not a
        // whole number, or is negative, raises an exception before any query runs.
        auto Routine = [&](const QString& Class) {
            bool Ok = false;
            const qint64 Oid = strOid.toLongLong(&Ok);
            if (!Ok || Oid < 0) throw EKxException(u"\"%1\" は有効な整数値ではありません。"_s.arg(strOid));
            SQL = RoutinePart(u"'"_s + Class + u"'::text"_s, u"pr.oid = CAST(:FUNCOID AS oid)"_s) + kOrder;
            Params = {QString::number(Oid)};
        };
        switch (Kind) {
            case okTable:
            case okView:
            case okMaterializedView:
                SQL = TablePart(FDBVer) + ByName.arg(u"cl.relname"_s) + kOrder;
                Params = SchemaAndName;
                break;
            case okProcedure:
                Routine(u"PROCEDURE"_s);
                break;
            case okFunction:
            // GRANT has no form for aggregates; they are addressed as functions.
            case okAggregate:
                Routine(u"FUNCTION"_s);
                break;
            case okPackage:
                // Packages come from their own row source, but the select list keeps the order of
                // the other parts so that the read loop needs no special case.
                SQL = u"SELECT 'PACKAGE'::text AS cls, nsp.nspname, pkg.pkgname, rol.rolname"_s +
                      ItemColumns(u"pkg.pkgacl"_s).arg(u"pkg.oid::int8"_s, u"pkg.oid::int8"_s) + u" FROM "_s +
                      EdbPackageSubquery(FDBVer) +
                      u" pkg LEFT JOIN pg_namespace nsp ON pkg.pkgnamespace = nsp.oid"
                      " LEFT JOIN pg_roles rol ON pkg.pkgowner = rol.oid"_s +
                      ItemJoins(u"pkg.pkgacl"_s) +
                      u" WHERE nsp.nspname = :SCHEMA AND pkg.pkgname = :OBJNAME"_s + kOrder;
                Params = SchemaAndName;
                break;
            case okType:
                // pg_type has its typacl column from 9.2 on; for an older server nothing is
                // written.
                if (FDBVer < 90200) return;
                SQL = TypePart(ByName.arg(u"ty.typname"_s)) + kOrder;
                Params = SchemaAndName;
                break;
            case okSequence:
                SQL = SequencePart() + ByName.arg(u"cl.relname"_s) + kOrder;
                Params = SchemaAndName;
                break;
            default:
                return;
        }
    } else if (intMode == 2) {
        // pg_proc.prokind exists from version 11 on; before that the routines are written as
        // functions.
        const QString RoutineClass =
            FDBVer >= 110000 ? u"CASE WHEN pr.prokind = 'p' THEN 'PROCEDURE' ELSE 'FUNCTION' END"_s
                             : u"'FUNCTION'::text"_s;
        // Passing true for the columns also finds a table on which the role holds nothing but a
        // column privilege. In the routine part, the literal true gives the leading AND of
        // RoleCondition something to follow.
        SQL = TablePart(FDBVer) + RoleCondition(u"au.rolname"_s, u"cl.relacl"_s, true) + kNoSystemSchema +
              u" UNION ALL "_s +
              RoutinePart(RoutineClass, u"true"_s + RoleCondition(u"au.rolname"_s, u"pr.proacl"_s)) +
              kNoSystemSchema + u" UNION ALL "_s + SequencePart() +
              RoleCondition(u"au.rolname"_s, u"cl.relacl"_s) + kNoSystemSchema;
        if (FDBVer >= 90200)
            SQL +=
                u" UNION ALL "_s + TypePart(RoleCondition(u"au.rolname"_s, u"ty.typacl"_s) + kNoSystemSchema);
        SQL += kOrder;
        Params = {Schema};
    } else {
        // The NULL schema is a placeholder that keeps the later columns at their positions. A
        // tablespace name is unique, so sorting by list position is enough.
        SQL = u"SELECT 'TABLESPACE'::text AS cls, NULL::name AS nspname, TBS.spcname, ROL.rolname"_s +
              ItemColumns(u"TBS.spcacl"_s).arg(u"NULL::int8"_s, u"TBS.oid::int8"_s) +
              u" FROM pg_tablespace TBS LEFT JOIN pg_roles ROL ON TBS.spcowner = ROL.oid"_s +
              ItemJoins(u"TBS.spcacl"_s) + u" WHERE TBS.spcname = :TBSNM ORDER BY 11"_s;
        Params = {ObjectName};
    }

    // The rows are read whole before the routines' arguments are looked up.
    QList<TGrantObject> Objects;
    // Runs parallel to Objects, index by index; -1 marks an object without a routine OID.
    QList<qint64> RoutineOids;
    QHash<qint64, qsizetype> Tables;  // a table's pg_class oid → its object
    {
        TFDQuery& Q = OpenSQL(SQL, Params);
        TFDQueryCloser Closer(Q);
        QString LastKey;
        for (Q.First(); !Q.Eof(); Q.Next()) {
            // There is one row per access item, so a table with three items makes one object at
            // its first row and adds to it twice more. The class is part of the key because an OID
            // is unique only within its own catalog.
            const QString Key = Q.Fields(0).AsString() + u'/' + Q.Fields(6).AsString();
            if (Objects.isEmpty() || Key != LastKey) {
                TGrantObject O;
                O.Class = Q.Fields(0).AsString();
                O.Schema = Q.Fields(1).AsString();
                O.Name = Q.Fields(2).AsString();
                O.Owner = Q.Fields(3).AsString();
                O.DefaultAcl = Q.Fields(4).AsBoolean();
                Objects << O;
                RoutineOids << (Q.Fields(5).IsNull() ? -1 : Q.Fields(5).AsLargeInt());
                if (O.Class == u"TABLE") Tables.insert(Q.Fields(6).AsLargeInt(), Objects.size() - 1);
                LastKey = Key;
            }
            // A NULL privilege is the row of an object without items. The item goes to the copy
            // inside Objects, as O was already stored.
            if (!Q.Fields(8).IsNull())
                Objects.last().Items << TGrantAclItem{Q.Fields(7).AsString(), Q.Fields(8).AsString(),
                                                      Q.Fields(9).AsBoolean()};
        }
    }
    // One query serves the tables together, with a parameter such as {16400,16412}. The hash's
    // order does not matter, since the query sorts and each row finds its object through Tables.
    if (!Tables.isEmpty()) {
        QStringList Oids;
        for (auto It = Tables.cbegin(); It != Tables.cend(); ++It) Oids << QString::number(It.key());
        TFDQuery& Q = OpenSQL(kColumnItems, {u'{' + Oids.join(u',') + u'}'});
        TFDQueryCloser Closer(Q);
        for (Q.First(); !Q.Eof(); Q.Next()) {
            QList<TGrantColumn>& Columns = Objects[Tables.value(Q.Fields(0).AsLargeInt())].Columns;
            const QString Name = Q.Fields(1).AsString();
            // The rows arrive by table and column number, so comparing with the last column is
            // enough to see where a new one starts.
            if (Columns.isEmpty() || Columns.last().Name != Name) Columns << TGrantColumn{Name, {}};
            Columns.last().Items << TGrantAclItem{Q.Fields(2).AsString(), Q.Fields(3).AsString(),
                                                  Q.Fields(4).AsBoolean()};
        }
    }
    const QString Current = DequoteIdent(FConnection->Params().Value(u"MetaDefSchema"_s));
    for (int I = 0; I < Objects.size(); ++I) {
        TGrantObject& O = Objects[I];
        if (O.Class != u"FUNCTION" && O.Class != u"PROCEDURE") continue;
        FncArgArray Args;
        // The OID cannot be -1 here: both classes come from RoutinePart, which fills it with
        // pr.oid.
        ReadFunctionArgs(unsigned(RoutineOids[I]), *FObject2, Args, FDBVer);
        O.Arguments = FormatFunctionArgs(Args, ArgSelInput, Current);
    }
    TGrantOptions Options;
    Options.Mode = intMode;
    Options.Role = Schema;
    Options.OwnerOption = GlobalScriptOption.Owner;
    Options.CurrentSchema = Current;
    const QStringList Lines = GrantStatements(Objects, Options);
    // An object that was not found, or a procedure with default privileges in mode 1, leaves Lines
    // empty, and the stream stays untouched.
    if (!Lines.isEmpty()) WriteScriptLines(Stream, Lines);
}
