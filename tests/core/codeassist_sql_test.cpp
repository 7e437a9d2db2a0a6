// Code assist: the lookup texts, written out, and the pure steps (token split, name
// normalisation, the decision from the parts, aliases, argument rows).

#include <gtest/gtest.h>

#include "core/kxsub_codeassist.h"
#include "platform/db/fdquery.h"

using namespace Qt::StringLiterals;

namespace {

// clang-format off
// Branches of lookup 16, each with the blank that begins it.
const QString kTable = QString::fromUtf16(
    u" SELECT TblInf.relname    AS ObjNm,       'TABLE'  AS ObjTyp,       1                 AS "
    u"ObjNo  FROM pg_class            AS TblInf LEFT JOIN pg_namespace   AS TblNsp  ON  "
    u"TblNsp.oid          =   TblInf.relnamespace LEFT JOIN pg_tablespace  AS TblSpe  ON  "
    u"TblSpe.oid          =   TblInf.reltablespace LEFT JOIN pg_roles       AS TblRol  ON  "
    u"TblRol.oid          =  TblInf.relowner  WHERE  TblInf.relkind    IN  ('r', 'f', 't', 'p') "
    u"AND    TblNsp.nspname    =   :OWNER");
// Relation kind 'v' alone: materialized views have kind 'm' and their own branch, kMatView,
// because servers before 9.3 do not have them.
const QString kView = QString::fromUtf16(
    u" SELECT TblInf.relname    AS ObjNm,       'VIEW'  AS ObjTyp,       2                 AS "
    u"ObjNo  FROM pg_class            AS TblInf LEFT JOIN pg_namespace   AS TblNsp  ON  "
    u"TblNsp.oid          =   TblInf.relnamespace LEFT JOIN pg_roles       AS TblRol  ON  "
    u"TblRol.oid          =  TblInf.relowner  WHERE  TblInf.relkind    IN  ('v') AND    "
    u"TblNsp.nspname    =   :OWNER");
// Most of these joins feed no output column, but the text is compared character for character, so
// they belong to the expected value. The conditions on classoid and objsubid matter for the row
// count: an oid is unique within one catalog, so without them a description of some other object,
// or of a single column, could match and repeat the index name. There is no DISTINCT here to fold
// such repeats.
const QString kIndex = QString::fromUtf16(
    u" SELECT C.relname         AS ObjNm,       'INDEX'  AS ObjTyp,       3                 AS "
    u"ObjNo  FROM pg_class            AS C LEFT JOIN pg_namespace   AS N  ON  C.relnamespace      "
    u"=   N.oid LEFT JOIN pg_index       AS I  ON  C.oid               =   I.indexrelid LEFT JOIN "
    u"pg_am          AS AM  ON  C.relam             =   AM.oid LEFT JOIN pg_tablespace  AS T  ON  "
    u"C.reltablespace     =   T.oid LEFT JOIN pg_class       AS C2  ON  I.indrelid          =   "
    u"C2.oid LEFT JOIN pg_namespace   AS N2  ON  C2.relnamespace     =   N2.oid LEFT JOIN "
    u"pg_description AS D  ON  C.oid               =   D.objoid AND D.classoid = "
    u"'pg_class'::regclass AND D.objsubid = 0 LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid  "
    u"        =  C.relowner  WHERE  C.relkind         =   'i' AND    N.nspname         =   :OWNER");
// Used for 9.2 and 9.3 on plain PostgreSQL. Nothing filters out aggregates here, so they come back
// as functions; from 9.4 on they get their own branch. DISTINCT folds overloads, which share a
// name, into one row. The opening 1 = 1 lets each further condition start with AND, as the EDB
// variants do with protype.
const QString kFunction92 = QString::fromUtf16(
    u" SELECT DISTINCT        Prc.proname       AS ObjNm,       'FUNCTION'  AS ObjTyp,       4    "
    u"             AS ObjNo  FROM pg_proc             AS Prc LEFT JOIN pg_namespace   AS Nms  ON  "
    u"Prc.pronamespace    =   Nms.oid LEFT JOIN pg_type        AS Typ  ON  Prc.prorettype      =  "
    u" Typ.oid LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid          =  Prc.proowner WHERE "
    u"1 = 1 AND    Nms.nspname       =   :OWNER");
// Lists composite types (relkind 'c'), enums, ranges, pseudo-types, and base types whose category
// is outside the listed letters. A base type of category 'U' passes, while an array type, category
// 'A', does not. The lower-case c.oid still means the alias C, because PostgreSQL folds unquoted
// names to lower case.
const QString kType = QString::fromUtf16(
    u" SELECT T.typname         AS ObjNm,       'TYPE'  AS ObjTyp,       5                 AS "
    u"ObjNo  FROM pg_type             AS T LEFT JOIN pg_namespace   AS N  ON  T.typnamespace      "
    u"=   N.oid LEFT JOIN pg_class       AS C  ON  T.typrelid          =   c.oid LEFT JOIN "
    u"pg_roles       AS TblRol  ON  TblRol.oid          =  T.typowner  WHERE  (              "
    u"C.relkind = 'c'          OR  T.typtype = 'e'          OR  T.typtype = 'r'          OR  "
    u"T.typtype = 'p'          OR  (                    T.typtype     =       'b'                "
    u"AND T.typcategory NOT IN  ('A','B','C','D','E','G','I','N','P','R','S','T','V','X')         "
    u"     )        ) AND    N.nspname         =   :OWNER");
// The schema is tested through pg_tables and pg_views, so the trigger's relation has to be found
// in one of them under the same name and schema. :OWNER stands here twice but must be bound once,
// which SchemaUsedTwiceIsOneParameter checks. DISTINCT folds triggers of the same name on
// different tables into one row.
const QString kTrigger = QString::fromUtf16(
    u" SELECT DISTINCT        TrgInf.tgname     AS ObjNm,       'TRIGGER'  AS ObjTyp,       6     "
    u"            AS ObjNo  FROM pg_trigger            AS TrgInf LEFT JOIN pg_class         AS "
    u"TblInf   ON  TrgInf.tgrelid       =   TblInf.oid LEFT JOIN pg_class         AS RefTblInf   "
    u"ON  TrgInf.tgconstrrelid =   RefTblInf.oid LEFT JOIN pg_proc          AS FncInf   ON  "
    u"TrgInf.tgfoid        =   FncInf.oid LEFT JOIN pg_namespace     AS Nms   ON  "
    u"TblInf.relnamespace  =   Nms.oid LEFT JOIN pg_tables        AS TblShe   ON  TblInf.relname  "
    u"     =   TblShe.tablename   AND Nms.nspname          =   TblShe.schemaname LEFT JOIN "
    u"pg_views         AS VieShe   ON  TblInf.relname       =   VieShe.viewname   AND Nms.nspname "
    u"         =   VieShe.schemaname LEFT JOIN pg_namespace     AS FncNms   ON  "
    u"FncInf.pronamespace  =   FncNms.oid LEFT JOIN pg_description   AS TrgCom   ON  TrgInf.oid   "
    u"        =   TrgCom.Objoid AND TrgCom.classoid = 'pg_trigger'::regclass LEFT JOIN pg_roles   "
    u"      AS TblRol  ON  TblRol.oid            =  TblInf.relowner WHERE  (TblShe.schemaname = "
    u":OWNER OR VieShe.schemaname = :OWNER)");
const QString kSequence = QString::fromUtf16(
    u" SELECT C.relname         AS ObjNm,       'SEQUENCE'  AS ObjTyp,       7                 AS "
    u"ObjNo  FROM pg_class            AS C LEFT JOIN pg_namespace   AS N  ON  C.relnamespace      "
    u"=  N.oid LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid          =  C.relowner  WHERE  "
    u"C.relkind         = 'S' AND    N.nspname         =   :OWNER");
// Type 't' is a constraint trigger, which is left out here because the trigger branch reads
// pg_trigger. The schema tested is that of the constraint (ConNsp), not the one joined for its
// table (TblNsp). Without DISTINCT, the same constraint name on two tables gives two rows.
const QString kConstraint = QString::fromUtf16(
    u" SELECT ConInf.conname    AS ObjNm,       'CONSTRAINT'  AS ObjTyp,       8                 "
    u"AS ObjNo  FROM pg_constraint       AS ConInf LEFT JOIN pg_namespace   AS ConNsp  ON  "
    u"ConNsp.oid          =   ConInf.connamespace LEFT JOIN pg_class       AS TblInf  ON  "
    u"TblInf.oid          =   ConInf.conrelid LEFT JOIN pg_namespace   AS TblNsp  ON  TblNsp.oid  "
    u"        =   TblInf.relnamespace LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid          "
    u"=  TblInf.relowner  WHERE  ConInf.contype    <>  't' AND    ConNsp.nspname    =   :OWNER");
// 'RULE' is followed by one blank where the other type names have two;
// TextsShowTheirCharacteristicPieces pins that down. DISTINCT matters here because each view
// carries a rule named _RETURN, which would otherwise be repeated once per view.
const QString kRule = QString::fromUtf16(
    u" SELECT DISTINCT        r.rulename        AS ObjNm,       'RULE' AS ObjTyp,       9         "
    u"        AS ObjNo  FROM pg_rewrite          AS r LEFT JOIN pg_class       AS c  ON  c.oid    "
    u"           =   r.ev_class LEFT JOIN pg_namespace   AS ns  ON  ns.oid              =   "
    u"c.relnamespace LEFT JOIN pg_description AS cm  ON  r.oid               =   cm.Objoid AND "
    u"cm.classoid = 'pg_rewrite'::regclass LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid     "
    u"     =  c.relowner WHERE  ns.nspname        =   :OWNER");
// On EDB, protype splits pg_proc into functions ('0') and procedures ('1'). Both branches carry
// number 4, so the final ORDER BY mixes them by name instead of listing one kind after the other.
const QString kFunctionEdb92 = QString::fromUtf16(
    u" SELECT DISTINCT        Prc.proname       AS ObjNm,       'FUNCTION'  AS ObjTyp,       4    "
    u"             AS ObjNo  FROM pg_proc             AS Prc LEFT JOIN pg_namespace   AS Nms  ON  "
    u"Prc.pronamespace    =   Nms.oid LEFT JOIN pg_type        AS Typ  ON  Prc.prorettype      =  "
    u" Typ.oid LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid          =  Prc.proowner WHERE "
    u"1 = 1 AND Prc.protype = '0' AND    Nms.nspname       =   :OWNER");
// The counterpart of kFunctionEdb92: same joins, protype '1' and another type name. EDB gets this
// branch from 9.2 on, plain PostgreSQL gets a procedure branch from 11 on.
const QString kProcedureEdb92 = QString::fromUtf16(
    u" SELECT DISTINCT        Prc.proname       AS ObjNm,       'PROCEDURE'  AS ObjTyp,       4   "
    u"              AS ObjNo  FROM pg_proc             AS Prc LEFT JOIN pg_namespace   AS Nms  ON "
    u" Prc.pronamespace    =   Nms.oid LEFT JOIN pg_type        AS Typ  ON  Prc.prorettype      = "
    u"  Typ.oid LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid          =  Prc.proowner WHERE "
    u"1 = 1 AND Prc.protype = '1' AND    Nms.nspname       =   :OWNER");
// Packages are read from pg_namespace: a row with a parent and object type 0 is a package, and its
// parent is the schema compared with :OWNER. The number is 4 again, so packages sort by name among
// functions and procedures.
const QString kPackage = QString::fromUtf16(
    u" SELECT DISTINCT        pac.pkgname       AS ObjNm,       'PACKAGE'  AS ObjTyp,       4     "
    u"            AS ObjNo  FROM  ( SELECT oid         AS \"oid\" , nspname   AS \"pkgname\" , "
    u"nspparent AS \"pkgnamespace\" , nspowner  AS \"pkgowner\" , pg_catalog.edb_get_packageheaddef"
    u"(oid) AS \"pkgheadsrc\" , pg_catalog.edb_get_packagebodydef(oid) AS \"pkgbodysrc\" , "
    u"'P'::char AS pkgproperties , nspacl AS \"pkgacl\" FROM pg_namespace WHERE (nspparent != 0) "
    u"AND (nspobjecttype = 0) )          AS pac LEFT JOIN pg_namespace   AS Nms  ON  "
    u"pac.pkgnamespace    = Nms.oid LEFT JOIN pg_roles       AS TblRol  ON  pac.pkgowner        = "
    u"TblRol.oid WHERE  Nms.nspname       =   :OWNER");
// An EDB branch, numbered 14 so that synonyms sort behind the kinds both flavours share, whose
// highest number is 11.
const QString kSynonym = QString::fromUtf16(
    u" SELECT DISTINCT        Syn.synname       AS ObjNm,       'SYNONYM'  AS ObjTyp,       14    "
    u"            AS ObjNo  FROM pg_synonym          AS Syn LEFT JOIN pg_namespace   AS Nms  ON  "
    u"Syn.synnamespace    =  Nms.oid LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid          "
    u"=  Syn.synowner WHERE  Nms.nspname       =   :OWNER");
// The statement reaches a schema through the role that owns the link: Lnk.lnkowner leads to Rol,
// and Rol to the namespaces it owns. A link is therefore listed under each schema its owner holds,
// and DISTINCT folds repeated names.
const QString kDBLink = QString::fromUtf16(
    u" SELECT DISTINCT        Lnk.lnkname       AS ObjNm,       'DBLINK'  AS ObjTyp,       15     "
    u"           AS ObjNo  FROM edb_dblink          AS Lnk LEFT JOIN pg_roles       AS Rol  ON  "
    u"Rol.oid             =  Lnk.lnkowner LEFT JOIN pg_namespace   AS Nsp  ON  Nsp.nspowner       "
    u" = Rol.oid WHERE  Nsp.nspname       =   :OWNER");
// Added from 9.3 on. Number 10 sorts these rows behind the rules (9) and away from ordinary views
// (2), wherever the branch stands in the text.
const QString kMatView = QString::fromUtf16(
    u" SELECT TblInf.relname    AS ObjNm,       'MATERIALIZED VIEW'  AS ObjTyp,       10          "
    u"      AS ObjNo  FROM pg_class            AS TblInf LEFT JOIN pg_namespace   AS TblNsp  ON  "
    u"TblNsp.oid          =   TblInf.relnamespace LEFT JOIN pg_roles       AS TblRol  ON  "
    u"TblRol.oid          =  TblInf.relowner  WHERE  TblInf.relkind    IN  ('m') AND    "
    u"TblNsp.nspname    =   :OWNER");
// From 9.4 on the left join to pg_aggregate combined with IS NULL keeps just the routines without
// an aggregate entry. The aggregates dropped here come back through kAggregate, so both must enter
// the union together or names would go missing or appear under two types.
const QString kFunction94 = QString::fromUtf16(
    u" SELECT DISTINCT        Prc.proname       AS ObjNm,       'FUNCTION'  AS ObjTyp,       4    "
    u"             AS ObjNo  FROM pg_proc             AS Prc LEFT JOIN pg_namespace   AS Nms  ON  "
    u"Prc.pronamespace    =   Nms.oid LEFT JOIN pg_type        AS Typ  ON  Prc.prorettype      =  "
    u" Typ.oid LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid          =  Prc.proowner LEFT "
    u"JOIN pg_aggregate   AS Agr  ON  Prc.oid             =  Agr.aggfnoid WHERE 1 = 1  AND "
    u"Agr.aggfnoid IS NULL AND    Nms.nspname       =   :OWNER");
// The mirror image of the filter in kFunction94: IS NOT NULL keeps the routines that do have an
// aggregate entry. It is shared by both flavours and does not change at version 11.
const QString kAggregate = QString::fromUtf16(
    u" SELECT DISTINCT        Prc.proname       AS ObjNm,       'AGGREGATE'  AS ObjTyp,       11  "
    u"              AS ObjNo  FROM pg_proc             AS Prc LEFT JOIN pg_namespace   AS Nms  ON "
    u" Prc.pronamespace    =   Nms.oid LEFT JOIN pg_type        AS Typ  ON  Prc.prorettype      = "
    u"  Typ.oid LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid          =  Prc.proowner LEFT "
    u"JOIN pg_aggregate   AS Agr  ON  Prc.oid             =  Agr.aggfnoid  WHERE  Agr.aggfnoid    "
    u"  IS NOT NULL AND    Nms.nspname       =   :OWNER");
// The 9.4 function text with the protype test in front of the aggregate test. The doubled blanks
// around AND differ from kFunction94 and are part of the expected text.
const QString kFunctionEdb94 = QString::fromUtf16(
    u" SELECT DISTINCT        Prc.proname       AS ObjNm,       'FUNCTION'  AS ObjTyp,       4    "
    u"             AS ObjNo  FROM pg_proc             AS Prc LEFT JOIN pg_namespace   AS Nms  ON  "
    u"Prc.pronamespace    =   Nms.oid LEFT JOIN pg_type        AS Typ  ON  Prc.prorettype      =  "
    u" Typ.oid LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid          =  Prc.proowner LEFT "
    u"JOIN pg_aggregate   AS Agr  ON  Prc.oid             =  Agr.aggfnoid WHERE 1 = 1 AND "
    u"Prc.protype = '0'  AND  Agr.aggfnoid IS NULL AND    Nms.nspname       =   :OWNER");
const QString kProcedureEdb94 = QString::fromUtf16(
    u" SELECT DISTINCT        Prc.proname       AS ObjNm,       'PROCEDURE'  AS ObjTyp,       4   "
    u"              AS ObjNo  FROM pg_proc             AS Prc LEFT JOIN pg_namespace   AS Nms  ON "
    u" Prc.pronamespace    =   Nms.oid LEFT JOIN pg_type        AS Typ  ON  Prc.prorettype      = "
    u"  Typ.oid LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid          =  Prc.proowner LEFT "
    u"JOIN pg_aggregate   AS Agr  ON  Prc.oid             =  Agr.aggfnoid WHERE 1 = 1 AND "
    u"Prc.protype = '1' AND Agr.aggfnoid IS NULL AND    Nms.nspname       =   :OWNER");
// From 11 on, pg_proc has prokind. Testing for 'f' also leaves out window functions ('w'), which
// the 9.4 text still lists as functions. The doubled blank stands after 'f' here but before
// Prc.prokind in kProcedure11, so one text cannot be made from the other by swapping the letter
// and the type name.
const QString kFunction11 = QString::fromUtf16(
    u" SELECT DISTINCT        Prc.proname       AS ObjNm,       'FUNCTION'  AS ObjTyp,       4    "
    u"             AS ObjNo  FROM pg_proc             AS Prc LEFT JOIN pg_namespace   AS Nms  ON  "
    u"Prc.pronamespace    =   Nms.oid LEFT JOIN pg_type        AS Typ  ON  Prc.prorettype      =  "
    u" Typ.oid LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid          =  Prc.proowner LEFT "
    u"JOIN pg_aggregate   AS Agr  ON  Prc.oid             =  Agr.aggfnoid WHERE 1 = 1 AND "
    u"Prc.prokind = 'f'  AND Agr.aggfnoid IS NULL AND    Nms.nspname       =   :OWNER");
// Plain PostgreSQL knows procedures since 11, so this branch has no earlier version for that
// flavour.
const QString kProcedure11 = QString::fromUtf16(
    u" SELECT DISTINCT        Prc.proname       AS ObjNm,       'PROCEDURE'  AS ObjTyp,       4   "
    u"              AS ObjNo  FROM pg_proc             AS Prc LEFT JOIN pg_namespace   AS Nms  ON "
    u" Prc.pronamespace    =   Nms.oid LEFT JOIN pg_type        AS Typ  ON  Prc.prorettype      = "
    u"  Typ.oid LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid          =  Prc.proowner LEFT "
    u"JOIN pg_aggregate   AS Agr  ON  Prc.oid             =  Agr.aggfnoid WHERE 1 = 1 AND  "
    u"Prc.prokind = 'p' AND Agr.aggfnoid IS NULL AND    Nms.nspname       =   :OWNER");
// EDB 11 tests both columns: prokind 'f' as plain PostgreSQL does, and protype '0' as the older
// EDB texts do. A row has to satisfy both.
const QString kFunctionEdb11 = QString::fromUtf16(
    u" SELECT DISTINCT        Prc.proname       AS ObjNm,       'FUNCTION'  AS ObjTyp,       4    "
    u"             AS ObjNo  FROM pg_proc             AS Prc LEFT JOIN pg_namespace   AS Nms  ON  "
    u"Prc.pronamespace    =   Nms.oid LEFT JOIN pg_type        AS Typ  ON  Prc.prorettype      =  "
    u" Typ.oid LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid          =  Prc.proowner LEFT "
    u"JOIN pg_aggregate   AS Agr  ON  Prc.oid             =  Agr.aggfnoid WHERE 1 = 1 AND "
    u"Prc.prokind = 'f' AND Prc.protype = '0'  AND  Agr.aggfnoid IS NULL AND    Nms.nspname       "
    u"=   :OWNER");
// Differs from kFunctionEdb11 in more than the two letters: the blanks around the conditions sit
// in other places, and the comparison notices them.
const QString kProcedureEdb11 = QString::fromUtf16(
    u" SELECT DISTINCT        Prc.proname       AS ObjNm,       'PROCEDURE'  AS ObjTyp,       4   "
    u"              AS ObjNo  FROM pg_proc             AS Prc LEFT JOIN pg_namespace   AS Nms  ON "
    u" Prc.pronamespace    =   Nms.oid LEFT JOIN pg_type        AS Typ  ON  Prc.prorettype      = "
    u"  Typ.oid LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid          =  Prc.proowner LEFT "
    u"JOIN pg_aggregate   AS Agr  ON  Prc.oid             =  Agr.aggfnoid WHERE 1 = 1 AND  "
    u"Prc.prokind = 'p' AND Prc.protype = '1' AND Agr.aggfnoid IS NULL AND    Nms.nspname       = "
    u"  :OWNER");
// An existence lookup: the joins and filters of the table branch, but with the name alone as
// output and the exact name bound as :TBLNM. It needs no type, number or ORDER BY, since it is not
// part of a union.
const QString kLookup0 = QString::fromUtf16(
    u" SELECT TblInf.relname  FROM pg_class            AS TblInf LEFT JOIN pg_namespace   AS "
    u"TblNsp  ON  TblNsp.oid          =   TblInf.relnamespace LEFT JOIN pg_tablespace  AS TblSpe  "
    u"ON  TblSpe.oid          =   TblInf.reltablespace LEFT JOIN pg_roles       AS TblRol  ON  "
    u"TblRol.oid          =  TblInf.relowner  WHERE  TblInf.relkind    IN  ('r', 'f', 't', 'p') "
    u"AND    TblNsp.nspname    =   :OWNER AND    TblInf.relname    =   :TBLNM");
// The existence form of the trigger branch. Its WHERE is spaced differently from kTrigger although
// it tests the same two schemas, so the two texts have to be maintained separately.
const QString kLookup6 = QString::fromUtf16(
    u" SELECT DISTINCT        TrgInf.tgname  FROM pg_trigger            AS TrgInf LEFT JOIN "
    u"pg_class         AS TblInf   ON  TrgInf.tgrelid       =   TblInf.oid LEFT JOIN pg_class     "
    u"    AS RefTblInf   ON  TrgInf.tgconstrrelid =   RefTblInf.oid LEFT JOIN pg_proc          AS "
    u"FncInf   ON  TrgInf.tgfoid        =   FncInf.oid LEFT JOIN pg_namespace     AS Nms   ON  "
    u"TblInf.relnamespace  =   Nms.oid LEFT JOIN pg_tables        AS TblShe   ON  TblInf.relname  "
    u"     =   TblShe.tablename   AND Nms.nspname          =   TblShe.schemaname LEFT JOIN "
    u"pg_views         AS VieShe   ON  TblInf.relname       =   VieShe.viewname   AND Nms.nspname "
    u"         =   VieShe.schemaname LEFT JOIN pg_namespace     AS FncNms   ON  "
    u"FncInf.pronamespace  =   FncNms.oid LEFT JOIN pg_description   AS TrgCom   ON  TrgInf.oid   "
    u"        =   TrgCom.Objoid AND TrgCom.classoid = 'pg_trigger'::regclass LEFT JOIN pg_roles   "
    u"      AS TblRol  ON  TblRol.oid            =  TblInf.relowner WHERE  (              "
    u"TblShe.schemaname   =   :OWNER          OR  VieShe.schemaname   =   :OWNER        ) AND    "
    u"TrgInf.tgname   =   :TRGNM");
// The primary key's columns are read as attributes of the index behind the constraint (conindid),
// not of the table. That makes attnum the position within the key, so a key declared as (b, a)
// yields b before a. The tabs around the equals sign are part of the text.
const QString kLookup18 = QString::fromUtf16(
    u" SELECT Att.attname FROM   pg_constraint     AS Con LEFT JOIN pg_namespace   AS Nms  ON  "
    u"Con.connamespace    =   Nms.oid LEFT JOIN pg_class       AS Cls  ON  Con.conindid        =  "
    u" Cls.oid LEFT JOIN pg_attribute   AS Att  ON  Cls.oid             =   Att.attrelid LEFT "
    u"JOIN pg_class       AS Cls2  ON  Con.conrelid        =   Cls2.oid WHERE  Con.contype\t\t\t  "
    u"=\t'p' AND    Att.attnum        > 0 AND    Nms.nspname       =   :OWNER AND    Cls2.relname "
    u"     =   :TBLNM ORDER BY     Cls2.relname,       Att.attnum");
// Columns of tables, partitioned tables, foreign tables and views. The scale is cut out of the
// formatted type: for numeric(10,2) the pattern finds ",2)" and returns 2, while a type without a
// comma gives NULL. A minus sign is allowed for, so a negative scale survives the cast. The
// conditions on attnum and attisdropped leave out system columns and dropped ones.
const QString kLookup17Tables = QString::fromUtf16(
    u" SELECT Col.column_name,       Typ.typname,       Col.character_maximum_length,       "
    u"Col.numeric_precision,       substring(format_type(Att.atttypid, Att.atttypmod) FROM "
    u"',(-?[0-9]+)[)]')::int,       Col.column_default,       "
    u"Dsc.description,       Att.attnum    AS ORDNO FROM   information_schema.columns  AS Col "
    u"LEFT JOIN pg_namespace   AS Nms  ON  Col.table_schema    =   Nms.nspname LEFT JOIN pg_class "
    u"      AS Cls  ON  Col.table_name      =   Cls.relname  AND Nms.oid             =   "
    u"Cls.relnamespace LEFT JOIN pg_description AS Dsc  ON  Cls.oid             =   Dsc.objoid  "
    u"AND Col.ordinal_position  =   Dsc.objsubid LEFT JOIN pg_attribute   AS Att  ON  Cls.oid     "
    u"        =   Att.attrelid  AND Col.column_name     =   Att.attname LEFT JOIN pg_type        "
    u"AS Typ  ON  Att.atttypid        =   Typ.oid WHERE  (              Cls.relkind =   'r'       "
    u"   OR  Cls.relkind =   'p'          OR  Cls.relkind =   'f'          OR  Cls.relkind =   "
    u"'v'        ) AND    Col.table_schema  =   :OWNER AND    Col.table_name    =   :TBLNM AND    "
    u"Att.attnum        >   0 AND    Att.attisdropped  =   False");
// The second half of lookup 17, needed because information_schema.columns does not list
// materialized views. It must return the same eight columns in the same order as the first half,
// so zeros fill the length, precision and scale places, NULL the default and an empty text the
// description. The type comes from format_type without a modifier, so numeric(10,2) shows as
// numeric. It brings its own UNION ALL and is simply appended.
const QString kLookup17MatViews = QString::fromUtf16(
    u" UNION ALL SELECT Att2.attname,       format_type(Att2.atttypid, null),       0,       0,   "
    u"    0,       NULL,       '',       Att2.attnum       AS ORDNO FROM   pg_class          AS "
    u"Cls2 LEFT JOIN pg_namespace   AS Nms2  ON  Cls2.relnamespace   =   Nms2.oid LEFT JOIN "
    u"pg_attribute   AS Att2  ON  Cls2.oid            =   Att2.attrelid LEFT JOIN pg_description "
    u"AS Dsc2  ON  Cls2.oid            =   Dsc2.objoid  AND Att2.attnum         =   Dsc2.objsubid "
    u"WHERE  Cls2.relkind      =   'm' AND    Nms2.nspname      =   :OWNER AND    Cls2.relname    "
    u"  =   :TBLNM AND    Att2.attnum       >   0 AND    Att2.attisdropped =   False");
// clang-format on

const QString kObjectsOrder = QStringLiteral(" ORDER BY     ObjNo,       ObjNm");
// ORDNO is the output alias given in both halves. In a union, ORDER BY can name output columns but
// not columns of the joined tables, so the alias must stay.
const QString kColumnsOrder = QStringLiteral(" ORDER BY     ORDNO");

// Builds the expected text of lookup 16 from its branches, in the order given. The order shapes
// the text that is compared; the order of the rows comes from the closing ORDER BY.
QString UnionAll(std::initializer_list<QString> branches) {
    QString text;
    // While the text is still empty no UNION ALL is put in front, so it stands between branches
    // and not before the first. Each branch begins with its own blank, hence no separator after
    // the words: two branches " A" and " B" give " A UNION ALL B".
    for (const QString& b : branches) text += (text.isEmpty() ? QString() : QStringLiteral(" UNION ALL")) + b;
    // One ORDER BY for the whole union, added last: SQL does not accept one inside an
    // unparenthesised branch.
    return text + kObjectsOrder;
}

// One server version and flavour with the complete texts expected for it. Lookups whose text is
// the same in each row of the table are compared with a single constant instead.
struct TVersionCase {
    // In PostgreSQL's numeric form: 90200 is 9.2 and 110000 is 11.
    int version;
    // Adds packages, synonyms and database links, and procedures already before version 11.
    bool edb;
    QString objects;  // lookup 16
    QString columns;  // lookup 17
};

// The listed versions are those where a text changes: 9.3 adds materialized views to both lookups,
// 9.4 separates aggregates from functions, and 11 brings prokind. The table is built at run time
// from the strings above, which works because objects of one source file are initialised in the
// order they are defined. It must therefore stay below them.
const TVersionCase kVersionCases[] = {
    {90200, false,
     UnionAll({kTable, kView, kIndex, kFunction92, kType, kTrigger, kSequence, kConstraint, kRule}),
     kLookup17Tables + kColumnsOrder},
    {90200, true,
     UnionAll({kTable, kView, kIndex, kFunctionEdb92, kProcedureEdb92, kPackage, kType, kTrigger, kSequence,
               kConstraint, kRule, kSynonym, kDBLink}),
     kLookup17Tables + kColumnsOrder},
    {90300, false,
     UnionAll({kTable, kView, kIndex, kFunction92, kType, kTrigger, kSequence, kConstraint, kRule, kMatView}),
     kLookup17Tables + kLookup17MatViews + kColumnsOrder},
    {90300, true,
     UnionAll({kTable, kView, kIndex, kFunctionEdb92, kProcedureEdb92, kPackage, kType, kTrigger, kSequence,
               kConstraint, kRule, kMatView, kSynonym, kDBLink}),
     kLookup17Tables + kLookup17MatViews + kColumnsOrder},
    {90400, false,
     UnionAll({kTable, kView, kIndex, kFunction94, kType, kTrigger, kSequence, kConstraint, kRule, kMatView,
               kAggregate}),
     kLookup17Tables + kLookup17MatViews + kColumnsOrder},
    {90400, true,
     UnionAll({kTable, kView, kIndex, kFunctionEdb94, kProcedureEdb94, kPackage, kType, kTrigger, kSequence,
               kConstraint, kRule, kMatView, kAggregate, kSynonym, kDBLink}),
     kLookup17Tables + kLookup17MatViews + kColumnsOrder},
    {110000, false,
     UnionAll({kTable, kView, kIndex, kFunction11, kProcedure11, kType, kTrigger, kSequence, kConstraint,
               kRule, kMatView, kAggregate}),
     kLookup17Tables + kLookup17MatViews + kColumnsOrder},
    {110000, true,
     UnionAll({kTable, kView, kIndex, kFunctionEdb11, kProcedureEdb11, kPackage, kType, kTrigger, kSequence,
               kConstraint, kRule, kMatView, kAggregate, kSynonym, kDBLink}),
     kLookup17Tables + kLookup17MatViews + kColumnsOrder},
};

// Compares whole texts, so a lost blank fails as surely as a wrong condition.
TEST(CodeAssistSql, LookupTextsPerVersionAndFlavour) {
    for (const TVersionCase& c : kVersionCases) {
        // Names the row in a failure message; the texts alone would not tell which version and
        // flavour produced them.
        SCOPED_TRACE(testing::Message() << c.version << (c.edb ? " EDB" : ""));
        // Lookups 0, 6 and 18 are held against one constant in all eight rows, which also checks
        // that version and flavour do not leak into them.
        EXPECT_EQ(BuildObjectSQL(caLookupTable, c.edb, c.version), kLookup0);
        EXPECT_EQ(BuildObjectSQL(caLookupTrigger, c.edb, c.version), kLookup6);
        EXPECT_EQ(BuildObjectSQL(caLookupObjects, c.edb, c.version), c.objects);
        EXPECT_EQ(BuildObjectSQL(caLookupColumns, c.edb, c.version), c.columns);
        EXPECT_EQ(BuildObjectSQL(caLookupPrimaryKey, c.edb, c.version), kLookup18);
    }
}

// Checks short pieces written out by hand, whose spacing is easily lost when the long constants
// and the builder are edited together.
TEST(CodeAssistSql, TextsShowTheirCharacteristicPieces) {
    const QString objects = BuildObjectSQL(caLookupObjects, false, 110000);
    // Numbers are padded to a fixed width: one digit is followed by one blank more than two
    // digits, so AS begins at the same place in both.
    EXPECT_TRUE(objects.contains(u",       1                 AS ObjNo "));
    EXPECT_TRUE(objects.contains(u",       10                AS ObjNo "));
    EXPECT_TRUE(objects.contains(u"'RULE' AS ObjTyp"));
    EXPECT_TRUE(objects.contains(u"'TABLE'  AS ObjTyp"));
    EXPECT_TRUE(
        BuildObjectSQL(caLookupPrimaryKey, false, 110000).contains(u"WHERE  Con.contype\t\t\t  =\t'p'"));
    // The kinds do not depend on the version: 'p' is in the text for 9.2 too, although partitioned
    // tables came with 10. On an older server that comparison simply matches no row.
    EXPECT_TRUE(
        BuildObjectSQL(caLookupColumns, false, 90200)
            .contains(u" Cls.relkind =   'r'          OR  Cls.relkind =   'p'          OR  Cls.relkind =   "
                      u"'f'          OR  Cls.relkind =   'v' "));
    // Att2 is an alias from the materialized view half, so its absence shows that 9.2 gets the
    // first half alone.
    EXPECT_FALSE(BuildObjectSQL(caLookupColumns, false, 90200).contains(u"Att2"));
    // Every text begins with a blank and never holds a piece glued to the next.
    for (int i = 0; i < caLookupCount; ++i) {
        // EDB at version 11 is used because each lookup exists there; on plain PostgreSQL some
        // indexes give an empty text and the next check would stop the test.
        const QString sql = BuildObjectSQL(i, true, 110000);
        SCOPED_TRACE(i);
        // An assertion rather than an expectation: it ends the test at the first empty text, as
        // the checks below have nothing to say about one.
        ASSERT_FALSE(sql.isEmpty());
        EXPECT_TRUE(sql.startsWith(u' '));
        // Typical places where two pieces meet. If a piece lost its leading blank, a parameter
        // would be read as OWNERAND, or a keyword would melt into the alias before it.
        EXPECT_FALSE(sql.contains(u":OWNERAND") || sql.contains(u")AND") || sql.contains(u"ObjNmFROM"));
    }
}

// An empty text is how the builder reports a lookup the server cannot answer, so callers can tell
// it from a statement that merely finds no rows.
TEST(CodeAssistSql, LookupsThatDoNotExistOnTheServerAreEmpty) {
    // Procedures depend on both inputs: plain PostgreSQL has them from 11 on, so 100000 gives
    // nothing and 110000 a text, while EDB has them already at 9.2.
    EXPECT_EQ(BuildObjectSQL(caLookupProcedure, false, 100000), QString());
    EXPECT_FALSE(BuildObjectSQL(caLookupProcedure, false, 110000).isEmpty());
    EXPECT_FALSE(BuildObjectSQL(caLookupProcedure, true, 90200).isEmpty());
    // These kinds depend on the flavour: at the same version 11 they are empty without EDB and
    // filled with it.
    for (const int i : {caLookupPackage, caLookupSynonym, caLookupDBLink}) {
        EXPECT_EQ(BuildObjectSQL(i, false, 110000), QString()) << i;
        EXPECT_FALSE(BuildObjectSQL(i, true, 110000).isEmpty()) << i;
    }
    // The first index below the range and the first one above it: both give an empty text instead
    // of reaching outside the lookups.
    EXPECT_EQ(BuildObjectSQL(-1, false, 110000), QString());
    EXPECT_EQ(BuildObjectSQL(caLookupCount, false, 110000), QString());
}

// The query component must find each parameter once, in the order of first appearance. The texts
// also contain casts such as 'pg_trigger'::regclass and ::int, whose double colon must not be
// taken for a parameter; an extra name in the list would reveal that.
TEST(CodeAssistSql, SchemaUsedTwiceIsOneParameter) {
    const std::pair<int, QStringList> cases[] = {
        {caLookupTrigger, {QStringLiteral("OWNER"), QStringLiteral("TRGNM")}},
        {caLookupObjects, {QStringLiteral("OWNER")}},
        {caLookupColumns, {QStringLiteral("OWNER"), QStringLiteral("TBLNM")}},
        {caLookupSchema, {QStringLiteral("SCHNM")}},
    };
    for (const auto& [index, names] : cases) {
        // A new query for each text, so no parameters of the previous one can be carried over.
        TFDQuery q;
        q.SetSQL(BuildObjectSQL(index, true, 110000));
        QStringList got;
        for (int i = 0; i < q.Params().Count(); ++i) got.append(q.Params()[i].Name());
        EXPECT_EQ(got, names) << index;
    }
}

// The synonym text is spaced differently around its schema condition than the branch in lookup 16,
// so it is written out in full.
TEST(CodeAssistSql, ExistenceLookupsOfEdbObjects) {
    EXPECT_EQ(
        BuildObjectSQL(caLookupSynonym, true, 110000),
        u" SELECT DISTINCT        Syn.synname  FROM pg_synonym          AS Syn LEFT JOIN pg_namespace   AS "
        u"Nms  ON  Syn.synnamespace    =  Nms.oid LEFT JOIN pg_roles       AS TblRol  ON  TblRol.oid       "
        u"   =  Syn.synowner WHERE  Nms.nspname   =   :OWNER AND    Syn.synname   =   :SYNNM");
    // The '#' escapes the underscore, which LIKE would otherwise treat as any character: 'pg_%'
    // would reject a schema named pgx as well, 'pg#_%' rejects only names beginning with pg_.
    // pg_catalog is let back in by the second condition.
    EXPECT_EQ(
        BuildObjectSQL(caLookupSchema, false, 110000),
        u" SELECT nspname FROM   pg_namespace WHERE  (              NOT(nspname LIKE 'pg#_%' escape '#')   "
        u"       OR  nspname = 'pg_catalog'        ) AND    nspname           =   :SCHNM");
}

// How far a typed prefix narrows the object statement: ASCII case variants of its leading
// part, never a character some non-ASCII one could stand for in a candidate.
TEST(CodeAssistNarrowingRule, LeadingAsciiPartAndItsCaseVariants) {
    // One typed text and what narrowing makes of it. The variants are counted as upper and lower
    // case spellings of the prefix: each letter doubles them, digits and signs do not.
    struct TCase {
        QString typed, prefix;
        qsizetype variants;
        bool nonAscii;
    };
    // The prefix ends at the first character that cannot be used or that would push the variants
    // past four. EM gives 2 x 2 = 4, and the P of EMP would make 8, so it is left for later
    // filtering. "50%_" has no letters and keeps its single spelling, and "Émile" stops before its
    // first character and yields no variants.
    const TCase cases[] = {
        {QString(), QString(), 0, false},
        {u"em"_s, u"em"_s, 4, false},
        {u"EMP"_s, u"EM"_s, 4, false},      // a third letter would make eight
        {u"t5000"_s, u"t5000"_s, 2, true},  // T: an ASCII letter some other letter upper-cases to
        {u"ss"_s, u"s"_s, 2, true},         // the second s could be the long s or half of ß
        {u"MyTable"_s, u"M"_s, 2, false},   // y: U+1E99 upper-cases to Y and a ring
        {u"_x"_s, u"_x"_s, 2, false},
        {u"50%_"_s, u"50%_"_s, 1, false},  // no LIKE: % and _ are characters like any other
        {u"bc\\d"_s, u"bc\\"_s, 4, false},
        {u"\"q"_s, u"\"q"_s, 2, false},  // a name that looks quoted
        {u"x.y"_s, u"x."_s, 2, false},
        {u"Émile"_s, QString(), 0, false},  // no narrowing by a character outside ASCII
        {u"日本"_s, QString(), 0, false},
        {u"e日"_s, u"e"_s, 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const TCodeAssistNarrowing n = CodeAssistNarrowing(c.typed);
        EXPECT_EQ(n.Prefix, c.prefix);
        // Each spelling needs a lower and an upper bound, so "em" with four spellings gives eight
        // strings.
        EXPECT_EQ(n.Bounds.size(), 2 * c.variants);
        EXPECT_EQ(n.NonAscii, c.nonAscii);
        // Whatever is cut off, the list fetched for the prefix must still hold the matches for the
        // full typed text.
        EXPECT_TRUE(CodeAssistCovers(n.Prefix, c.typed));
    }
    // Bounds come in pairs, lower then upper, where the upper one is the spelling with its last
    // character raised by one: "t5" pairs with "t6". The pairs for the capital T follow.
    EXPECT_EQ(CodeAssistNarrowing(u"t5"_s).Bounds, (QStringList{u"t5"_s, u"t6"_s, u"T5"_s, u"T6"_s}));
    // A quote inside the name neither ends the prefix nor adds spellings: a and b give four, hence
    // eight bounds.
    EXPECT_EQ(CodeAssistNarrowing(u"a\"b"_s).Bounds.size(), 8);
}

// Decides whether a list already fetched can be reused while the user goes on typing. The first
// argument is the prefix it was fetched for, the second the text typed now.
TEST(CodeAssistNarrowingRule, AFetchedListCoversItsPrefixExtendedNotShortened) {
    EXPECT_TRUE(CodeAssistCovers(QString(), QString()));
    // An empty prefix means the list was fetched without narrowing, so it serves any text.
    EXPECT_TRUE(CodeAssistCovers(QString(), u"anything"_s));
    EXPECT_TRUE(CodeAssistCovers(u"em"_s, u"EMP_"_s));
    EXPECT_TRUE(CodeAssistCovers(u"EM"_s, u"em"_s));
    // After deleting a letter the old list is too small: fetched for "em", it lacks names such as
    // "ex" that "e" must offer.
    EXPECT_FALSE(CodeAssistCovers(u"em"_s, u"e"_s));
    EXPECT_FALSE(CodeAssistCovers(u"em"_s, QString()));
    EXPECT_FALSE(CodeAssistCovers(u"em"_s, u"en"_s));
    // The dotless ı upper-cases to I, so a comparison of upper-cased texts would wrongly accept
    // it. Case is ignored for ASCII letters, not across such pairs.
    EXPECT_FALSE(CodeAssistCovers(u"i"_s, u"ı"_s));
}

TEST(CodeAssistNarrowingRule, ObjectStatementParameters) {
    // Returns the parameter names the query finds in the object statement, for a given number of
    // bound pairs, on EDB 11.
    auto names = [](int ranges, bool nonAscii) {
        TFDQuery q;
        q.SetSQL(CodeAssistObjectsSQL(true, 110000, ranges, nonAscii));
        QStringList got;
        for (int i = 0; i < q.Params().Count(); ++i) got.append(q.Params()[i].Name());
        return got;
    };
    EXPECT_EQ(names(0, false), QStringList{u"OWNER"_s});
    // Two ranges give two numbered LO and HI pairs after the schema; the nonAscii flag adds TOP at
    // the end.
    EXPECT_EQ(names(2, true), (QStringList{u"OWNER"_s, u"LO1"_s, u"HI1"_s, u"LO2"_s, u"HI2"_s, u"TOP"_s}));
    // Nine ranges are asked for, yet the result is OWNER plus four pairs, 1 + 4 x 2 = 9 names.
    // Four is also the largest number of spellings the narrowing cases above produce.
    EXPECT_EQ(names(9, false).size(), 9);                                     // at most four pairs
    EXPECT_FALSE(CodeAssistObjectsSQL(false, 90200).contains(u"'S', 'm')"));  // no materialized views
    EXPECT_TRUE(CodeAssistObjectsSQL(false, 90300).contains(u"'S', 'm')"));
    // The same limit as for lookup 16: prokind arrives with 11, so naming it on 10 would make the
    // server reject the statement.
    EXPECT_FALSE(CodeAssistObjectsSQL(false, 100000).contains(u"prokind = 'p'"));
    EXPECT_FALSE(CodeAssistObjectsSQL(false, 110000).contains(u"pg_synonym"));
    EXPECT_TRUE(CodeAssistObjectsSQL(true, 110000).contains(u"pg_synonym"));
}

TEST(CodeAssistToken, SplitAtDots) {
    struct TCase {
        QString word;
        // Whether the token leads to a list at all; false for a word of dots alone with more than
        // one dot, and for more than four parts.
        bool shown;
        QStringList parts;
        // True when the last part is still being written, false when the word ends in a dot and
        // the list should open for what stands before it.
        bool typing;
    };
    // A closing dot adds no empty part: "emp." has one part, and "a.b.c.d." still has four and is
    // accepted, while "a.b.c.d.e" has five and is refused. Empty parts elsewhere are kept, so
    // "a..b" gives three and ".x" two. A lone dot counts as one empty part that is finished.
    const TCase cases[] = {
        {QString(), true, {QString()}, true},
        {QStringLiteral("em"), true, {QStringLiteral("em")}, true},
        {QStringLiteral("emp."), true, {QStringLiteral("emp")}, false},
        {QStringLiteral("."), true, {QString()}, false},
        {QStringLiteral(".."), false, {}, false},
        {QStringLiteral("..."), false, {}, false},
        {QStringLiteral("public.em"), true, {QStringLiteral("public"), QStringLiteral("em")}, true},
        {QStringLiteral("s.t.c"),
         true,
         {QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("c")},
         true},
        {QStringLiteral("a.b.c.d"),
         true,
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")},
         true},
        {QStringLiteral("a.b.c.d."),
         true,
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")},
         false},
        {QStringLiteral("a.b.c.d.e"), false, {}, true},
        {QStringLiteral("a..b"), true, {QStringLiteral("a"), QString(), QStringLiteral("b")}, true},
        {QStringLiteral(".x"), true, {QString(), QStringLiteral("x")}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        TCodeAssistToken token;
        EXPECT_EQ(SplitCodeAssistToken(c.word, token), c.shown);
        // For a refused word the token's content is left open, so the parts and typing values in
        // those rows carry no meaning.
        if (!c.shown) continue;
        EXPECT_EQ(token.Parts, c.parts);
        EXPECT_EQ(token.Typing, c.typing);
    }
}

TEST(CodeAssistToken, NormalizeTypedName) {
    // One trailing semicolon is taken off first, and just one: "emp;;" becomes "emp;". Then a
    // quoted name loses its outer quotes, has doubled quotes folded into one and keeps its case,
    // while an unquoted name is lower-cased, letters outside ASCII included. A semicolon inside
    // the quotes is part of the name.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("EMP"), QStringLiteral("emp")},
        {QStringLiteral("Emp;"), QStringLiteral("emp")},
        {QStringLiteral("emp;;"), QStringLiteral("emp;")},
        {QStringLiteral("\"MyTable\""), QStringLiteral("MyTable")},
        {QStringLiteral("\"My\"\"T\";"), QStringLiteral("My\"T")},
        {QStringLiteral("\"a;b\""), QStringLiteral("a;b")},
        {QStringLiteral("ÄBC"), QStringLiteral("äbc")},
        {QString(), QString()},
    };
    for (const auto& [name, normal] : cases)
        EXPECT_EQ(NormalizeTypedName(name), normal) << name.toStdString();
}

// The kinds of the parts together choose the list. The last part, if still being typed, becomes
// the filter; the parts before it name the schema and table.
TEST(CodeAssistDecision, TableOfPartKinds) {
    // Stands in wherever no part names a schema.
    const QString def = QStringLiteral("def");
    auto part = [](const char* text, int kind) { return TCodeAssistPart{QString::fromUtf8(text), kind}; };
    struct TCase {
        std::vector<TCodeAssistPart> parts;
        TCodeAssistList list;
        // The filter is expected in upper case, whatever was typed; schema and table are not
        // upper-cased.
        QString schema, table, filter;
        // Key words are offered in one situation: a single part still being typed. After a schema,
        // table or alias they would make no sense.
        bool keyWords;
    };
    const auto O = TCodeAssistList::Objects, C = TCodeAssistList::Columns, N = TCodeAssistList::None;
    // An alias part carries the table text from the statement, so it is split and normalised:
    // Pub."T"; becomes schema pub and table T, the semicolon dropped and the quoted case kept. A
    // finished schema leads to its objects, a finished table or alias to its columns. Functions, a
    // table followed by another finished table, and the four-part row lead to no list.
    const TCase cases[] = {
        {{part("em", capTyping)}, O, def, {}, QStringLiteral("EM"), true},
        {{part("", capTyping)}, O, def, {}, {}, true},
        {{part("sch", capSchema)}, O, QStringLiteral("sch"), {}, {}, false},
        {{part("emp", capTable)}, C, def, QStringLiteral("emp"), {}, false},
        {{part("emp", capAlias)}, C, def, QStringLiteral("emp"), {}, false},
        {{part("\"MyTable\"", capAlias)}, C, def, QStringLiteral("MyTable"), {}, false},
        {{part("Pub.\"T\";", capAlias)}, C, QStringLiteral("pub"), QStringLiteral("T"), {}, false},
        {{part("s", capSchema), part("na", capTyping)},
         O,
         QStringLiteral("s"),
         {},
         QStringLiteral("NA"),
         false},
        {{part("s", capSchema), part("t", capTable)}, C, QStringLiteral("s"), QStringLiteral("t"), {}, false},
        {{part("t", capTable), part("na", capTyping)},
         C,
         def,
         QStringLiteral("t"),
         QStringLiteral("NA"),
         false},
        {{part("EMP", capAlias), part("na", capTyping)},
         C,
         def,
         QStringLiteral("emp"),
         QStringLiteral("NA"),
         false},
        {{part("s", capSchema), part("t", capTable), part("c", capTyping)},
         C,
         QStringLiteral("s"),
         QStringLiteral("t"),
         QStringLiteral("C"),
         false},
        {{part("f", capFunction)}, N, {}, {}, {}, false},
        {{part("t", capTable), part("u", capTable)}, N, {}, {}, {}, false},
        {{part("s", capSchema), part("f", capFunction)}, N, {}, {}, {}, false},
        {{part("s", capSchema), part("t", capTable), part("c", capTable)}, N, {}, {}, {}, false},
        {{part("a", capSchema), part("b", capTable), part("c", capTable), part("d", capTyping)},
         N,
         {},
         {},
         {},
         false},
    };
    int row = 0;
    for (const TCase& c : cases) {
        // The parts have no printable form here, so a failure is found by its row number, counted
        // from zero.
        SCOPED_TRACE(row++);
        const TCodeAssistDecision d = DecideCodeAssist(c.parts, def);
        EXPECT_EQ(d.List, c.list);
        // With no list to show, the other fields are not looked at, and their empty values in the
        // table are placeholders.
        if (c.list == N) continue;
        EXPECT_EQ(d.Schema, c.schema);
        EXPECT_EQ(d.Table, c.table);
        EXPECT_EQ(d.Filter, c.filter);
        EXPECT_EQ(d.KeyWords, c.keyWords);
    }
}

TEST(CodeAssistAliasList, CommentsIgnoredParserErrorsSwallowed) {
    // The commented FROM and the commented ", x y" must not contribute a pair. The text breaks off
    // inside open parentheses, so it cannot be parsed completely; the aliases read up to that
    // point are still expected, including the one in the subquery. Both kinds of line break occur.
    const auto aliases = CodeAssistAliases(
        QStringLiteral("-- FROM nope n\r\nSELECT * FROM emp e /* , x y */\r\n  JOIN public.dept d ON (\n"
                       "SELECT 1 FROM \"MyTable\" m WHERE ((("));
    // Table texts are kept as written, with schema and quotes; normalising them is left to the
    // decision step.
    std::vector<std::pair<QString, QString>> want = {
        {QStringLiteral("emp"), QStringLiteral("e")},
        {QStringLiteral("public.dept"), QStringLiteral("d")},
        {QStringLiteral("\"MyTable\""), QStringLiteral("m")},
    };
    EXPECT_EQ(aliases, want);
}

// Editor texts in the manner of the server's regression scripts: every statement's aliases, with
// the terminator off the alias, whatever an earlier statement holds.
TEST(CodeAssistAliasList, RegressionStyleEditorTexts) {
    using TAliases = std::vector<std::pair<QString, QString>>;
    // The texts place quotes, commas and semicolons where a simple split would go wrong: in
    // comments, strings, quoted names and dollar-quoted bodies. Block comments nest, as in
    // PostgreSQL, so the first closing mark does not end the outer one and ", e f" stays hidden.
    const struct {
        const char* name;
        QString text;
        // Pairs of table and alias, compared in order. A table without an alias has an empty
        // second text, as t after INSERT INTO. Pairs from a function body follow those of the
        // surrounding statements, so dept comes before emp in that case although it stands later
        // in the text.
        TAliases want;
    } cases[] = {
        {"TerminatorStripped", u"SELECT * FROM emp e;"_s, {{u"emp"_s, u"e"_s}}},
        {"CommaInConditionKeepsLaterStatements",
         u"SELECT * FROM emp e WHERE e.id IN (1, 2) AND e.n = ANY ('{a,b}');\r\nSELECT * FROM dept d\r\nWHERE d."_s,
         {{u"emp"_s, u"e"_s}, {u"dept"_s, u"d"_s}}},
        {"FailedStatementKeepsItsAndLaterAliases",
         u"SELECT * FROM emp e FOR UPDATE;\r\nINSERT INTO t (a, b) VALUES (1, 2);\r\nSELECT * FROM dept d;"_s,
         {{u"emp"_s, u"e"_s}, {u"t"_s, QString()}, {u"dept"_s, u"d"_s}}},
        {"NestedAndLineComments",
         u"-- FROM a b\r\nSELECT /* x /* FROM c d */ , e f */ * FROM emp e -- , g h\r\n, dept d"_s,
         {{u"emp"_s, u"e"_s}, {u"dept"_s, u"d"_s}}},
        {"FunctionBodyWithSemicolonLines",
         u"CREATE FUNCTION f() RETURNS int AS $body$\r\nBEGIN\r\n  -- it's\r\n"
         u"  SELECT count(*) INTO n FROM emp e WHERE e.x = E'\\'';\r\n;\r\n  RETURN n;\r\nEND\r\n"
         u"$body$ LANGUAGE plpgsql;\r\nSELECT $$a'$$ FROM dept d"_s,
         {{u"dept"_s, u"d"_s}, {u"emp"_s, u"e"_s}}},
        {"QuotedNamesAndUnicode",
         u"SELECT * FROM \"we\"\"ird\" w, \"Ta;ble\" t;\r\nSELECT * FROM 社員 s WHERE s.名前 = 'データー;'"_s,
         {{u"\"we\"\"ird\""_s, u"w"_s}, {u"\"Ta;ble\""_s, u"t"_s}, {u"社員"_s, u"s"_s}}},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeAssistAliases(c.text), c.want) << c.name;
}

TEST(CodeAssistRows, ObjectImagesAndArgumentRows) {
    EXPECT_EQ(CodeAssistObjectImage(QStringLiteral("TABLE")), 45);
    EXPECT_EQ(CodeAssistObjectImage(QStringLiteral("MATERIALIZED VIEW")), 61);
    EXPECT_EQ(CodeAssistObjectImage(QStringLiteral("DBLINK")), 64);
    // The type name is matched with its case: the lookup texts deliver upper case, and anything
    // else gives -1 for no image.
    EXPECT_EQ(CodeAssistObjectImage(QStringLiteral("table")), -1);
    FncArgArray args(4);
    // PostgreSQL's argument mode letters: in, out, in and out, and variadic. The last has no image
    // of its own and shows how an unmapped mode is treated.
    const char* modes[] = {"i", "o", "b", "v"};
    for (int i = 0; i < 4; ++i) {
        args[i].strMode = QString::fromLatin1(modes[i]);
        args[i].strArgName = QStringLiteral("a%1").arg(i);
        args[i].strTypeNaCon = QStringLiteral("integer");
    }
    const auto rows = FunctionArgumentEntries(args);
    // Stops here if the count is wrong, because the lines below index into the rows.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].Caption, u"a1");
    EXPECT_EQ(rows[1].SubItem, u"integer");
    // The images follow the mode, 80 to 82 for i, o and b; the mode v yields -1 but keeps its row.
    EXPECT_EQ(rows[0].ImageIndex, 80);
    EXPECT_EQ(rows[1].ImageIndex, 81);
    EXPECT_EQ(rows[2].ImageIndex, 82);
    EXPECT_EQ(rows[3].ImageIndex, -1);
}

}  // namespace
