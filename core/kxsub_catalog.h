#pragma once
// Catalog query texts of the object lists, and routine arguments read from the catalog.
//
// Object lists: BuildObjectListSQL gives, per object kind, the FROM text and the WHERE text of
// the list's query; the caller writes the select list and adds its own conditions. Join them as
//     Select + FromText + " " + WhereText
// and then, for each further condition, " AND " + condition when WhereText (or the text so
// far) already has a WHERE, else " WHERE " + condition. The blank between FromText and
// WhereText is needed: the WHERE texts of kinds 51, 52 and 54 begin with "WHERE" and no blank.
// FromText always begins with a blank. The aliases of each kind (TblInf, TblNsp, Prc, Nms, C, N,
// TrgInf, ConInf, r, ns, pac ...) are part of the contract: callers name them in their select
// lists and conditions.

#include <vector>

#include <QString>

class TFDQuery;

// FROM and WHERE texts of the object list of one kind (45 table, 46 index, 47 view, 51
// procedure, 52 function, 53 package, 54 package body, 55 type, 57 trigger, 58 sequence, 60
// synonym, 61 materialized view, 64 database link, 66 constraint, 127 rule, 128 aggregate); both
// empty for any other kind. ServerVersion is major * 10000 + minor * 100 + patch; IsEDB matters
// for kinds 51 and 52 only. Below 110000 without EDB, kind 51 lists functions as well.
void BuildObjectListSQL(int Kind, QString& FromText, QString& WhereText, int ServerVersion, bool IsEDB);

// The schema list of a database, one column schema_name, ordered: every schema but the pg_
// ones, pg_catalog kept. With ObjList, pg_toast too and the temporary schemas folded into
// "pg_temp" and "pg_toast_temp". On EDB the packages (namespaces with a parent) are left out.
QString SchemaListSQL(bool ObjList, bool IsEDB, int ServerVersion);

// The parenthesised sub-select that lists EDB packages with the columns oid, pkgname,
// pkgnamespace, pkgowner, pkgheadsrc, pkgbodysrc, pkgproperties and pkgacl; ends with " ) ".
QString EdbPackageSubquery(int ServerVersion);

// The parenthesised sub-select of the variables ('V'), functions ('F') and procedures ('P') of
// all EDB packages, columns packageoid, eltname, visibilty (so named), eltclass, eltdatatype,
// nargs, argtypes, argmodes, argnames. Ends with " ) AS ": the caller appends the alias. The
// version is not consulted.
QString EdbPackageElementSubquery(int ServerVersion);

// One argument of a stored routine.
struct TFuncArgument {
    unsigned intOid = 0;      // oid of the argument's type
    QString strMode;          // "i" in, "o" out, "b" in-out, "v" variadic, "t" RETURNS TABLE column
    QString strArgName;       // empty when unnamed, and for an aggregated argument
    bool blnOrder = false;    // an aggregated (ORDER BY) argument of an ordered-set aggregate
    QString strSchema;        // schema of the type
    QString strTypeNaOri;     // the type's catalog name (typname: "int4", "_text")
    QString strTypeNaCon;     // the type's display name (format_type: "integer", "text[]")
    QString strTypeNaConLen;  // not filled by ReadFunctionArgs
    int intLength = 0;        // not filled by ReadFunctionArgs
};

// The arguments of a routine, in its argument order.
using FncArgArray = std::vector<TFuncArgument>;

// Reads the arguments of the routine Oid with Query (its text is replaced, its parameters
// rebuilt from the text, and it is closed after each use). A routine that does not exist gives
// an empty array. Server errors propagate. Returns true.
bool ReadFunctionArgs(unsigned Oid, TFDQuery& Query, FncArgArray& Args, int ServerVersion);

// Argument-mode selections of FormatFunctionArgs.
enum : unsigned char {
    ArgSelIn = 0,        // i
    ArgSelOut = 1,       // o
    ArgSelInOut = 2,     // b
    ArgSelVariadic = 3,  // v
    ArgSelTable = 4,     // t
    ArgSelInput = 5,     // i, b, v: the arguments that identify a routine
    ArgSelAll = 6,       // i, o, b, v, t
};

// The argument list (no parentheses) of the arguments whose mode is in Selection, joined by ","
// without blanks; types quoted with QuoteRawIdent, and qualified by their schema unless that is
// pg_catalog or Schema. Aggregated arguments of an ordered-set aggregate follow as
// " ORDER BY " + their types, whatever the selection.
QString FormatFunctionArgs(const FncArgArray& Args, unsigned char Selection, const QString& Schema);
