/*
 * Translates between object type names and kind codes through one table, tells which kinds a
 * server version offers, and builds window captions from a connection's identity. Both
 * translations scan the table from the top and return the first row whose flag allows that
 * direction. Captions are assembled in full first and shortened last, so the cut may fall inside
 * any part.
 */
#include "core/kxsub_kinds.h"

#include <QStringView>

namespace {

struct TKindName {
    TObjectKind Kind;
    QStringView Name;
    // The flags open a row to one direction each. "USER" stands in two rows, but only okUser has
    // NameToCode, so the name gives 2 while codes 2 and 3 both give "USER".
    bool NameToCode;
    bool CodeToName;
};

constexpr TKindName KindNames[] = {
    {okUser, u"USER", true, true},
    {okCurrentUser, u"USER", false, true},
    {okSchema, u"SCHEMA", false, true},
    {okTable, u"TABLE", true, true},
    {okIndex, u"INDEX", true, true},
    {okView, u"VIEW", true, true},
    {okJavaSource, u"JAVA SOURCE", true, true},
    {okJavaClass, u"JAVA CLASS", true, true},
    {okJavaResource, u"JAVA RESOURCE", true, true},
    {okProcedure, u"PROCEDURE", true, true},
    {okFunction, u"FUNCTION", true, true},
    {okPackage, u"PACKAGE", true, true},
    {okPackageBody, u"PACKAGE BODY", true, true},
    {okType, u"TYPE", true, true},
    {okTypeBody, u"TYPE BODY", true, true},
    {okTrigger, u"TRIGGER", true, true},
    {okSequence, u"SEQUENCE", true, true},
    {okCluster, u"CLUSTER", true, true},
    {okSynonym, u"SYNONYM", true, true},
    {okMaterializedView, u"MATERIALIZED VIEW", true, true},
    {okMaterializedViewLog, u"MATERIALIZED VIEW LOG", true, true},
    {okRefreshGroup, u"REFRESH GROUP", true, true},
    {okDatabaseLink, u"DATABASE LINK", true, true},
    {okLibrary, u"LIBRARY", true, true},
    {okConstraint, u"CONSTRAINT", true, true},
    {okProfile, u"PROFILE", true, true},
    {okRole, u"ROLE", true, true},
    {okTablespace, u"TABLESPACE", true, true},
    {okRollbackSegment, u"ROLLBACK SEGMENT", true, true},
    {okDirectory, u"DIRECTORY", true, true},
    {okTablePartition, u"TABLE PARTITION", true, true},
    {okIndexPartition, u"INDEX PARTITION", true, true},
    {okRule, u"RULE", true, true},
    {okAggregate, u"AGGREGATE", true, true},
    {okColumn, u"COLUMN", true, false},
};

// The gap between the limits leaves texts of 11 or 12 UTF-16 units whole; one of 13 becomes 10
// plus the ellipsis.
constexpr qsizetype CaptionLimit = 12;
constexpr qsizetype CaptionKeep = 10;

}  // namespace

TObjectKind GetObjectKind(const QString& TypeName) {
    const QString upper = TypeName.toUpper();
    for (const auto& k : KindNames)
        if (k.NameToCode && k.Name == upper) return k.Kind;
    return okUnknown;
}

// DBVer is in PostgreSQL's server_version_num form: 90300 is 9.3 and 110000 is 11. Kinds without a
// case pass, even okUnknown, so true does not prove that a kind is valid.
bool KindOnServer(TObjectKind Kind, int DBVer, bool IsEDB) {
    switch (Kind) {
        case okProcedure:
            return IsEDB || DBVer >= 110000;
        case okPackage:
        case okSynonym:
            return IsEDB;
        case okMaterializedView:
            return DBVer >= 90300;
        case okAggregate:
            return DBVer >= 90400;
        default:
            return true;
    }
}

QString GetObjectKindName(int Kind) {
    // Kind is compared as an int, not narrowed to a byte: 301 finds nothing, though its low byte
    // is 45, the code for "TABLE".
    for (const auto& k : KindNames)
        if (k.CodeToName && k.Kind == Kind) return k.Name.toString();
    return QString();
}

TRecParam SetRecParam(const QString& Server, const QString& DB, const QString& Schema, const QString& Port,
                      const QString& UserNm, const QString& Password, const QString& ObjNm,
                      const QString& ParamNm, const QString& TblNm) {
    // Fields are filled by position and all are QString, so reordering them in TRecParam would
    // compile and silently mix up values.
    return TRecParam{Server, DB, Schema, Port, UserNm, Password, ObjNm, ParamNm, TblNm};
}

QString GetCaptionText(const TRecParam& Param, int Layout, bool Shorten) {
    const QString at = u" @ "_qs + Param.strDB + u'/' + Param.strServer + u':' + Param.strPort;
    QString text;
    switch (Layout) {
        case clConnection:
            text = Param.strUserNm + at;
            break;
        case clUserObject:
            text = Param.strUserNm + u'.' + Param.strObjNm + at;
            break;
        case clConnSchema:
            text = Param.strUserNm + at + u':' + Param.strSchema;
            break;
        case clSchema:
            text = Param.strSchema + at;
            break;
        case clSchemaObject:
            text = Param.strSchema + u'.' + Param.strObjNm + at;
            break;
        case clRoutine:
            text = Param.strSchema + u'.' + Param.strObjNm;
            if (!Param.strParamNm.isEmpty()) text += u'(' + Param.strParamNm + u')';
            text += at;
            break;
        case clTableObject:
            text = Param.strSchema + u'.' + Param.strTblNm + u'.' + Param.strObjNm + at;
            break;
        case clObject:
            text = Param.strObjNm + at;
            break;
        default:
            return QString();
    }
    // With user "bob", database "sales", server "srv" and port "5432", layout 0 gives "bob @
    // sales/srv:5432", shortened to "bob @ sale…".
    if (Shorten && text.size() > CaptionLimit) {
        qsizetype keep = CaptionKeep;
        // A pair at indexes 9 and 10 would be split, so the cut moves back to 9. Index 10 exists
        // because the text is longer than 12.
        if (text.at(keep - 1).isHighSurrogate() && text.at(keep).isLowSurrogate()) --keep;
        text = text.left(keep) + u'\u2026';
    }
    return text;
}
