#pragma once
// Object kind codes and the identity texts of child windows.
//
// A kind code is one byte and is also the kind's index in the main window's image list, so it
// selects a window's icon. The two conversions are not inverses of each other:
//  - GetObjectKind knows no "SCHEMA" (255) and never gives 3 or 4;
//  - GetObjectKindName reads 3 as "USER" and 4 as "SCHEMA", and has no name for 129 (policy)
//    or 154 (column), although "COLUMN" converts to 154.
//
// Captions are built from TRecParam in eight layouts; the password it carries never appears in
// any of them.

#include <QString>
#include <QtGlobal>

using TObjectKind = quint8;

inline constexpr TObjectKind okUser = 2;
inline constexpr TObjectKind okCurrentUser = 3;  // the role the connection logged on as
inline constexpr TObjectKind okSchema = 4;
inline constexpr TObjectKind okTable = 45;
inline constexpr TObjectKind okIndex = 46;
inline constexpr TObjectKind okView = 47;
inline constexpr TObjectKind okJavaSource = 48;
inline constexpr TObjectKind okJavaClass = 49;
inline constexpr TObjectKind okJavaResource = 50;
inline constexpr TObjectKind okProcedure = 51;
inline constexpr TObjectKind okFunction = 52;
inline constexpr TObjectKind okPackage = 53;
inline constexpr TObjectKind okPackageBody = 54;
inline constexpr TObjectKind okType = 55;
inline constexpr TObjectKind okTypeBody = 56;
inline constexpr TObjectKind okTrigger = 57;
inline constexpr TObjectKind okSequence = 58;
inline constexpr TObjectKind okCluster = 59;
inline constexpr TObjectKind okSynonym = 60;
inline constexpr TObjectKind okMaterializedView = 61;
inline constexpr TObjectKind okMaterializedViewLog = 62;
inline constexpr TObjectKind okRefreshGroup = 63;
inline constexpr TObjectKind okDatabaseLink = 64;
inline constexpr TObjectKind okLibrary = 65;
inline constexpr TObjectKind okConstraint = 66;
inline constexpr TObjectKind okProfile = 67;
inline constexpr TObjectKind okRole = 68;
inline constexpr TObjectKind okTablespace = 69;
inline constexpr TObjectKind okRollbackSegment = 70;
inline constexpr TObjectKind okDirectory = 72;
inline constexpr TObjectKind okTablePartition = 73;
inline constexpr TObjectKind okIndexPartition = 74;
inline constexpr TObjectKind okRule = 127;
inline constexpr TObjectKind okAggregate = 128;
inline constexpr TObjectKind okPolicy = 129;
inline constexpr TObjectKind okColumn = 154;
inline constexpr TObjectKind okUnknown = 255;

// The code of an object type name ("TABLE", "function" …): upper-cased, then compared exactly
// (no blanks trimmed); okUnknown when the name is not known.
TObjectKind GetObjectKind(const QString& TypeName);

// The type name of a kind code; empty for a code without one.
QString GetObjectKindName(int Kind);

// Whether a server of version DBVer (EDB or not) has objects of Kind.
bool KindOnServer(TObjectKind Kind, int DBVer, bool IsEDB);

// ---- Window identity

// Connection and object a window shows. strPassword is carried with the identity and never
// put into a text.
struct TRecParam {
    QString strServer;
    QString strDB;
    QString strSchema;
    QString strPort;
    QString strUserNm;
    QString strPassword;
    QString strObjNm;
    QString strParamNm;  // argument list of a routine, without parentheses
    QString strTblNm;    // table an index, constraint, trigger, rule or policy belongs to
};

TRecParam SetRecParam(const QString& Server, const QString& DB, const QString& Schema, const QString& Port,
                      const QString& UserNm, const QString& Password, const QString& ObjNm,
                      const QString& ParamNm, const QString& TblNm);

// Caption layouts; every one ends in " @ " db "/" server ":" port (layout 2 then ":" schema).
enum TCaptionLayout : quint8 {
    clConnection = 0,    // user
    clUserObject = 1,    // user "." obj
    clConnSchema = 2,    // user, then ":" schema after the port
    clSchema = 3,        // schema
    clSchemaObject = 4,  // schema "." obj
    clRoutine = 5,       // schema "." obj "(" param ")"; as 4 when param is empty
    clTableObject = 6,   // schema "." table "." obj
    clObject = 7,        // obj
};

// The text of Layout (empty above 7). Shorten: a text of more than 12 characters becomes its
// first 10 and "…" (U+2026); a surrogate pair is never cut in half.
QString GetCaptionText(const TRecParam& Param, int Layout, bool Shorten);
