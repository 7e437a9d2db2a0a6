/*
 * Assembles SQL texts that list PostgreSQL and EDB catalog objects; nothing is executed here.
 * BuildObjectListSQL picks FROM and WHERE texts by kind, with small helpers supplying the joins
 * that several kinds share, and the server version and EDB flag decide which catalog columns may
 * be named. The package sub-select feeds kinds 53 and 54 and uses the same version split as
 * SchemaListSQL, so what one lists as a package the other leaves out as a schema. Aliases and
 * leading blanks are relied on by callers that append their own text.
 */
#include "core/kxsub_catalog.h"

#include <QStringList>

namespace {

// Appends each piece after one blank.
class TPieces {
public:
    // Keeps a reference and no other state, so the caller's string must outlive the object, and
    // direct appends to that string may be mixed freely with pieces.
    explicit TPieces(QString& text) : m_text(text) {}
    TPieces& operator<<(const char* piece) {
        m_text += QLatin1Char(' ');
        m_text += QLatin1String(piece);
        return *this;
    }
    TPieces& operator<<(const QString& piece) {
        m_text += QLatin1Char(' ');
        m_text += piece;
        return *this;
    }

private:
    QString& m_text;
};

// Shared by tables, views and materialized views. The outer joins keep a relation's row even when
// no partner is found.
void TableFrom(QString& from, bool withTablespace) {
    TPieces p(from);
    p << "FROM pg_class            AS TblInf"
      << "LEFT JOIN pg_namespace   AS TblNsp"
      << " ON  TblNsp.oid          =   TblInf.relnamespace";
    // reltablespace is 0 for a relation in the database's default tablespace, so TblSpe is then
    // null. Without this join the alias TblSpe does not exist, and a select list for kinds 47 or
    // 61 must not name it.
    if (withTablespace)
        p << "LEFT JOIN pg_tablespace  AS TblSpe"
          << " ON  TblSpe.oid          =   TblInf.reltablespace";
    p << "LEFT JOIN pg_roles       AS TblRol"
      << " ON  TblRol.oid          =  TblInf.relowner";
}

// Common base of procedures, functions and aggregates. Each join goes to the oid of its catalog,
// so a routine is not repeated.
void RoutineFrom(QString& from) {
    TPieces(from) << "FROM pg_proc             AS Prc"
                  << "LEFT JOIN pg_namespace   AS Nms"
                  << " ON  Prc.pronamespace    =   Nms.oid"
                  << "LEFT JOIN pg_type        AS Typ"
                  << " ON  Prc.prorettype      =   Typ.oid"
                  << "LEFT JOIN pg_roles       AS TblRol"
                  << " ON  TblRol.oid          =  Prc.proowner";
}

// Must come after RoutineFrom, whose alias Prc it names. For a routine that is no aggregate, Agr
// is null, and that is what the callers' conditions test.
void AggregateJoin(QString& from) {
    TPieces(from) << "LEFT JOIN pg_aggregate   AS Agr"
                  << " ON  Prc.oid             =  Agr.aggfnoid";
}

void PackageFrom(QString& from, int serverVersion) {
    // The + binds tighter than <<, so the keyword, the sub-select and the alias pac arrive as a
    // single piece. Nms is the schema that holds the package, since pkgnamespace is the parent of
    // the package's own namespace.
    TPieces(from) << QStringLiteral("FROM ") + EdbPackageSubquery(serverVersion) +
                         QStringLiteral("         AS pac")
                  << "LEFT JOIN pg_namespace   AS Nms"
                  << " ON  pac.pkgnamespace    = Nms.oid"
                  << "LEFT JOIN pg_roles       AS TblRol"
                  << " ON  pac.pkgowner        = TblRol.oid";
}

}  // namespace

void BuildObjectListSQL(int Kind, QString& FromText, QString& WhereText, int ServerVersion, bool IsEDB) {
    // Clearing both first gives an unlisted kind two empty texts and lets a caller reuse its
    // strings.
    FromText.clear();
    WhereText.clear();
    // Both writers point at the output strings, so a case can call a helper on FromText and then
    // go on with where.
    TPieces from(FromText);
    TPieces where(WhereText);
    switch (Kind) {
        // The relkinds are ordinary, foreign, TOAST and partitioned tables.
        case 45:
            TableFrom(FromText, true);
            where << "WHERE  TblInf.relkind    IN  ('r', 'f', 't', 'p')";
            break;
        // C is the index itself and C2 the table it belongs to, reached through pg_index. N and N2
        // are their schemas in the same order, and the owner comes from the index's row.
        case 46:
            from << "FROM pg_class            AS C"
                 << "LEFT JOIN pg_namespace   AS N"
                 << " ON  C.relnamespace      =   N.oid"
                 << "LEFT JOIN pg_index       AS I"
                 << " ON  C.oid               =   I.indexrelid"
                 << "LEFT JOIN pg_am          AS AM"
                 << " ON  C.relam             =   AM.oid"
                 << "LEFT JOIN pg_tablespace  AS T"
                 << " ON  C.reltablespace     =   T.oid"
                 << "LEFT JOIN pg_class       AS C2"
                 << " ON  I.indrelid          =   C2.oid"
                 << "LEFT JOIN pg_namespace   AS N2"
                 << " ON  C2.relnamespace     =   N2.oid"
                 << "LEFT JOIN pg_description AS D"
                 // The comment's catalog and sub-id: an oid reused by another catalog, or a
                 // column comment, must not duplicate the index's row.
                 << " ON  C.oid               =   D.objoid"
                    " AND D.classoid = 'pg_class'::regclass AND D.objsubid = 0"
                 << "LEFT JOIN pg_roles       AS TblRol"
                 << " ON  TblRol.oid          =  C.relowner";
            where << "WHERE  C.relkind         =   'i'";
            break;
        case 47:
            TableFrom(FromText, false);
            where << "WHERE  TblInf.relkind    IN  ('v')";
            break;
        case 61:
            TableFrom(FromText, false);
            where << "WHERE  TblInf.relkind    IN  ('m')";
            break;
        case 51:
            RoutineFrom(FromText);
            if (ServerVersion >= 90400) AggregateJoin(FromText);
            // The true condition lets each optional test below start with AND, whichever of them
            // apply. For version 150000 without EDB the text becomes "WHERE 1 = 1 AND  Prc.prokind
            // = 'p' AND Agr.aggfnoid IS NULL".
            WhereText = QStringLiteral("WHERE 1 = 1");
            // prokind exists from PostgreSQL 11 on; naming it on an older server would make the
            // query fail.
            if (ServerVersion >= 110000) where << "AND  Prc.prokind = 'p'";
            // protype is a column of EDB's pg_proc, so a plain PostgreSQL server must not see it.
            if (IsEDB) where << "AND Prc.protype = '1'";
            // Names Agr, so its version test must stay the same as that of AggregateJoin above.
            if (ServerVersion >= 90400) where << "AND Agr.aggfnoid IS NULL";
            break;
        case 52:
            RoutineFrom(FromText);
            if (ServerVersion >= 90400) AggregateJoin(FromText);
            WhereText = QStringLiteral("WHERE 1 = 1");
            // From version 11 on, 'f' takes normal functions and leaves out procedures, aggregates
            // and window functions.
            if (ServerVersion >= 110000) WhereText += QStringLiteral(" AND Prc.prokind = 'f'");
            if (IsEDB) WhereText += QStringLiteral(" AND Prc.protype = '0'");
            if (ServerVersion >= 90400) {
                if (IsEDB)
                    where << " AND  Agr.aggfnoid IS NULL";
                else
                    where << " AND Agr.aggfnoid IS NULL";
            }
            break;
        case 128:
            RoutineFrom(FromText);
            // Joined whatever the version, because the WHERE text of this kind always names Agr.
            AggregateJoin(FromText);
            where << "WHERE  Agr.aggfnoid      IS NOT NULL";
            break;
        case 53:
            // WhereText stays empty, so the caller's first condition has to bring its own WHERE.
            PackageFrom(FromText, ServerVersion);
            break;
        case 54:
            PackageFrom(FromText, ServerVersion);
            WhereText = QStringLiteral("WHERE");
            // The same rows as kind 53, less the packages whose body source is null.
            WhereText += QStringLiteral(" pac.pkgbodysrc IS NOT null");
            break;
        // For a type without attributes typrelid is 0, so C is null and the typtype tests decide.
        // Relkind 'c' takes standalone composite types and leaves out the row types that belong to
        // tables. Enums, ranges and pseudo-types pass by typtype; a base type passes only outside
        // the listed categories. The array type _int4, for example, has typtype 'b' and category
        // 'A' and drops out, while a base type of category 'U' stays.
        case 55:
            from << "FROM pg_type             AS T"
                 << "LEFT JOIN pg_namespace   AS N"
                 << " ON  T.typnamespace      =   N.oid"
                 << "LEFT JOIN pg_class       AS C"
                 << " ON  T.typrelid          =   c.oid"
                 << "LEFT JOIN pg_roles       AS TblRol"
                 << " ON  TblRol.oid          =  T.typowner";
            where << "WHERE  ("
                  << "             C.relkind = 'c'"
                  << "         OR  T.typtype = 'e'"
                  << "         OR  T.typtype = 'r'"
                  << "         OR  T.typtype = 'p'"
                  << "         OR  ("
                  << "                   T.typtype     =       'b'"
                  << "               AND T.typcategory NOT IN  "
                     "('A','B','C','D','E','G','I','N','P','R','S','T','V','X')"
                  << "             )"
                  << "       )";
            break;
        case 57:
            // pg_tables and pg_views carry no oid, so they are matched by name and schema
            // together; by name alone, a table of the same name in another schema would repeat the
            // trigger's row. Which of TblShe and VieShe is filled tells whether the trigger sits
            // on a table or a view. RefTblInf is null unless the trigger belongs to a constraint
            // that refers to another table.
            from << "FROM pg_trigger            AS TrgInf"
                 << "LEFT JOIN pg_class         AS TblInf"
                 << "  ON  TrgInf.tgrelid       =   TblInf.oid"
                 << "LEFT JOIN pg_class         AS RefTblInf"
                 << "  ON  TrgInf.tgconstrrelid =   RefTblInf.oid"
                 << "LEFT JOIN pg_proc          AS FncInf"
                 << "  ON  TrgInf.tgfoid        =   FncInf.oid"
                 << "LEFT JOIN pg_namespace     AS Nms"
                 << "  ON  TblInf.relnamespace  =   Nms.oid"
                 << "LEFT JOIN pg_tables        AS TblShe"
                 << "  ON  TblInf.relname       =   TblShe.tablename"
                 << "  AND Nms.nspname          =   TblShe.schemaname"
                 << "LEFT JOIN pg_views         AS VieShe"
                 << "  ON  TblInf.relname       =   VieShe.viewname"
                 << "  AND Nms.nspname          =   VieShe.schemaname"
                 << "LEFT JOIN pg_namespace     AS FncNms"
                 << "  ON  FncInf.pronamespace  =   FncNms.oid"
                 << "LEFT JOIN pg_description   AS TrgCom"
                 << "  ON  TrgInf.oid           =   TrgCom.Objoid"
                    " AND TrgCom.classoid = 'pg_trigger'::regclass"
                 << "LEFT JOIN pg_roles         AS TblRol"
                 << " ON  TblRol.oid            =  TblInf.relowner";
            // No WHERE text here: internal triggers are in the result unless the caller filters
            // them.
            break;
        case 58:
            from << "FROM pg_class            AS C"
                 << "LEFT JOIN pg_namespace   AS N"
                 << " ON  C.relnamespace      =  N.oid"
                 << "LEFT JOIN pg_roles       AS TblRol"
                 << " ON  TblRol.oid          =  C.relowner";
            where << "WHERE  C.relkind         = 'S'";
            break;
        // pg_synonym is a catalog of EDB servers, so this kind is of use only there.
        case 60:
            from << "FROM pg_synonym          AS Syn"
                 << "LEFT JOIN pg_namespace   AS Nms"
                 << " ON  Syn.synnamespace    =  Nms.oid"
                 << "LEFT JOIN pg_roles       AS TblRol"
                 << " ON  TblRol.oid          =  Syn.synowner";
            break;
        case 64:
            from << "FROM edb_dblink          AS Lnk"
                 << "LEFT JOIN pg_roles       AS Rol"
                 << " ON  Rol.oid             =  Lnk.lnkowner"
                 << "LEFT JOIN pg_namespace   AS Nsp"
                 << " ON  Nsp.nspowner        = Rol.oid";
            break;
        case 66:
            // conrelid is 0 for a constraint on a domain, so TblInf, TblNsp and TblRol are null in
            // its row. The owner is the table's, as pg_constraint has no owner column. Contype 't'
            // marks constraint triggers, which kind 57 lists.
            from << "FROM pg_constraint       AS ConInf"
                 << "LEFT JOIN pg_namespace   AS ConNsp"
                 << " ON  ConNsp.oid          =   ConInf.connamespace"
                 << "LEFT JOIN pg_class       AS TblInf"
                 << " ON  TblInf.oid          =   ConInf.conrelid"
                 << "LEFT JOIN pg_namespace   AS TblNsp"
                 << " ON  TblNsp.oid          =   TblInf.relnamespace"
                 << "LEFT JOIN pg_roles       AS TblRol"
                 << " ON  TblRol.oid          =  TblInf.relowner";
            where << "WHERE  ConInf.contype    <>  't'";
            break;
        case 127:
            // A rule has neither schema nor owner of its own; both are taken from the relation it
            // is attached to. Views appear through their "_RETURN" rule.
            from << "FROM pg_rewrite          AS r"
                 << "LEFT JOIN pg_class       AS c"
                 << " ON  c.oid               =   r.ev_class"
                 << "LEFT JOIN pg_namespace   AS ns"
                 << " ON  ns.oid              =   c.relnamespace"
                 << "LEFT JOIN pg_description AS cm"
                 << " ON  r.oid               =   cm.Objoid"
                    " AND cm.classoid = 'pg_rewrite'::regclass"
                 << "LEFT JOIN pg_roles       AS TblRol"
                 << " ON  TblRol.oid          =  c.relowner";
            break;
        default:
            break;
    }
}

QString SchemaListSQL(bool ObjList, bool IsEDB, int ServerVersion) {
    QString Sql;
    // In LIKE an underscore matches any character, so '#' escapes it: "pg_toast" is dropped but
    // "pgadmin" stays. With ObjList the CASE folds numbered schemas and DISTINCT merges them, so
    // "pg_temp_3" and "pg_temp_7" give a single "pg_temp" row.
    if (!ObjList)
        Sql =
            u" SELECT nspname AS \"schema_name\" FROM pg_namespace WHERE ( NOT(nspname LIKE 'pg#_%' escape "
            u"'#') OR nspname = 'pg_catalog' )"_qs;
    else
        Sql =
            u" SELECT DISTINCT CASE WHEN nspname LIKE 'pg#_temp%' escape '#' THEN 'pg_temp' WHEN nspname "
            u"LIKE "
            u"'pg#_toast#_temp%' escape '#' THEN 'pg_toast_temp' ELSE nspname END \"schema_name\""
            u" FROM pg_namespace WHERE (NOT(nspname LIKE 'pg#_%' escape '#') OR (nspname = 'pg_catalog')"
            u" OR (nspname LIKE 'pg#_temp%' escape '#') OR (nspname LIKE 'pg#_toast' escape '#')"
            u" OR (nspname LIKE 'pg#_toast#_temp%' escape '#'))"_qs;
    // Both texts above keep their ORs inside parentheses, so a further AND applies to the whole
    // condition. From 90200 on, a namespace with a parent counts as a package only when
    // nspobjecttype is 0.
    if (IsEDB)
        Sql += ServerVersion >= 90200 ? u" AND ( NOT((nspparent != 0) AND (nspobjecttype = 0)) )"_qs
                                      : u" AND ( NOT(nspparent != 0)  )"_qs;
    // Sorts by column position, which suits both select lists, the plain column and the CASE.
    return Sql + u" ORDER BY 1"_qs;
}

QString EdbPackageSubquery(int ServerVersion) {
    QString sql = QStringLiteral(
        " ("
        " SELECT"
        " oid         AS \"oid\""
        " , nspname   AS \"pkgname\""
        " , nspparent AS \"pkgnamespace\""
        " , nspowner  AS \"pkgowner\""
        " , pg_catalog.edb_get_packageheaddef(oid) AS \"pkgheadsrc\""
        " , pg_catalog.edb_get_packagebodydef(oid) AS \"pkgbodysrc\""
        " , 'P'::char AS pkgproperties"
        " , nspacl AS \"pkgacl\""
        " FROM"
        " pg_namespace"
        " WHERE");
    // The opposite of the filter in SchemaListSQL; change the two together, or a package could
    // show up as a schema too or in neither list.
    sql += ServerVersion < 90200 ? QStringLiteral(" nspparent != 0")
                                 : QStringLiteral(" (nspparent != 0) AND (nspobjecttype = 0)");
    sql += QStringLiteral(" ) ");
    return sql;
}

QString EdbPackageElementSubquery(int /*ServerVersion*/) {
    // A UNION takes its column names from the first SELECT, so callers see "visibilty" and not the
    // second one's "visibility". The NULLs give variables the same nine columns as routines.
    // DECODE turns protype '0' into 'F' and '1' into 'P', in line with the tests of kinds 52 and
    // 51.
    return QStringLiteral(
        " ("
        " SELECT"
        " varpackage::int8 AS \"packageoid\""
        " , varname        AS \"eltname\""
        " , varaccess      AS \"visibilty\""
        " , 'V'            AS \"eltclass\""
        " , vartype::int8  AS \"eltdatatype\""
        " , NULL           AS \"nargs\""
        " , NULL           AS \"argtypes\""
        " , NULL           AS \"argmodes\""
        " , NULL           AS \"argnames\""
        " FROM"
        " edb_variable"
        " UNION"
        " SELECT"
        " pronamespace::int8 AS \"packageoid\""
        " , proname          AS \"eltname\""
        " , proaccess        AS \"visibility\""
        " , DECODE(protype,'0','F','1','P' ) AS \"eltclass\""
        " , prorettype::int4 AS \"eltdatatype\""
        " , pronargs         AS \"nargs\""
        " , proargtypes      AS \"argtypes\""
        " , proargmodes      AS \"argmodes\""
        " , proargnames      AS \"argnames\""
        " FROM"
        " pg_proc"
        " WHERE"
        " pg_proc.pronamespace IN (SELECT oid FROM pg_namespace WHERE nspparent != 0)"
        " ) AS ");
}
