#pragma once
// Catalog query texts of the object lists.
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

#include <QString>

// FROM and WHERE texts of the object list of one kind (45 table, 46 index, 47 view, 51
// procedure, 52 function, 53 package, 54 package body, 55 type, 57 trigger, 58 sequence, 60
// synonym, 61 materialized view, 64 database link, 66 constraint, 127 rule, 128 aggregate); both
// empty for any other kind. ServerVersion is major * 10000 + minor * 100 + patch; IsEDB matters
// for kinds 51 and 52 only. Below 110000 without EDB, kind 51 lists functions as well.
void BuildObjectListSQL(int Kind, QString& FromText, QString& WhereText, int ServerVersion, bool IsEDB);

// The parenthesised sub-select that lists EDB packages with the columns oid, pkgname,
// pkgnamespace, pkgowner, pkgheadsrc, pkgbodysrc, pkgproperties and pkgacl; ends with " ) ".
QString EdbPackageSubquery(int ServerVersion);

// The parenthesised sub-select of the variables ('V'), functions ('F') and procedures ('P') of
// all EDB packages, columns packageoid, eltname, visibilty (so named), eltclass, eltdatatype,
// nargs, argtypes, argmodes, argnames. Ends with " ) AS ": the caller appends the alias. The
// version is not consulted.
QString EdbPackageElementSubquery(int ServerVersion);
