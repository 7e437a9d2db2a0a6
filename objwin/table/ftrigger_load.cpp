// The catalog read of the trigger window.

#include "objwin/table/ftrigger_source.h"

#include "core/kxsub_quote.h"
#include "core/kxsub_scan.h"
#include "platform/db/fdquery.h"

// Below 100000 the two names are selected as NULL under the same aliases, so TriggerLoad can read
// tgoldtable and tgnewtable by name at either version. The joins to the referenced table and the
// function are outer ones: a trigger with no referenced table has 0 in tgconstrrelid, matches no
// pg_class row there and still comes back, with null in reftable and refschema.
QString TriggerQuerySQL(int DBVer) {
    // Transition tables from 10.
    const QString Transition =
        DBVer >= 100000
            ? QStringLiteral("TrgInf.tgoldtable, TrgInf.tgnewtable")
            : QStringLiteral("CAST(NULL AS name) AS tgoldtable, CAST(NULL AS name) AS tgnewtable");
    // tgattr leaves the server as a comma list such as 2,5, which TriggerLoad splits again. tgargs
    // travels as hex because its arguments are ended by zero bytes, which a text value can't
    // carry.
    return QStringLiteral(
               "SELECT TrgInf.tgname, TblInf.relname, TrgInf.tgconstraint, TrgInf.tgtype, TrgInf.tgenabled,\n"
               "       array_to_string(TrgInf.tgattr, ',') AS tgattr, TrgInf.tgnargs, RefTblInf.relname AS "
               "reftable,\n"
               "       TrgInf.tgdeferrable, TrgInf.tginitdeferred, pg_get_triggerdef(TrgInf.oid, true) AS "
               "StrCre,\n"
               "       FncInf.proname, encode(TrgInf.tgargs, 'hex') AS tgargs, TblInf.oid AS tbloid,\n"
               "       TblNms.nspname, RefTblNms.nspname AS refschema, FncNms.nspname AS fncschema,\n"
               "       ") +
           Transition +
           QStringLiteral(
               ", obj_description(TrgInf.oid, 'pg_trigger') AS comment\n"
               "FROM pg_trigger AS TrgInf\n"
               "JOIN pg_class AS TblInf ON TblInf.oid = TrgInf.tgrelid\n"
               "JOIN pg_namespace AS TblNms ON TblNms.oid = TblInf.relnamespace\n"
               "LEFT JOIN pg_class AS RefTblInf ON RefTblInf.oid = TrgInf.tgconstrrelid\n"
               "LEFT JOIN pg_namespace AS RefTblNms ON RefTblNms.oid = RefTblInf.relnamespace\n"
               "LEFT JOIN pg_proc AS FncInf ON FncInf.oid = TrgInf.tgfoid\n"
               "LEFT JOIN pg_namespace AS FncNms ON FncNms.oid = FncInf.pronamespace\n"
               "WHERE TblNms.nspname = :OWNER AND TrgInf.tgname = :TRGNM AND TblInf.relname = :TBLNM\n"
               "  AND TblInf.relkind IN ('r', 'p', 'v')");
}

// OpenBound binds both parameters as strings; the casts give them the types of attrelid and
// attnum.
QString TriggerColumnSQL() {
    return QStringLiteral(
        "SELECT attname\n"
        "FROM pg_attribute\n"
        "WHERE attrelid = CAST(:TBLOID AS oid)\n"
        "  AND attnum = CAST(:COLNO AS smallint)");
}

// The CASE names the same kinds as the WHERE list, so a returned row has a kind. An index or a
// sequence gives no row at all.
QString TriggerRelationKindSQL() {
    return QStringLiteral(
        "SELECT CASE WHEN C.relkind IN ('r', 'f', 't', 'p') THEN 'TABLE' WHEN C.relkind = 'v' THEN 'VIEW'\n"
        "            WHEN C.relkind = 'm' THEN 'MATERIALIZED VIEW' END\n"
        "FROM pg_class AS C JOIN pg_namespace AS N ON N.oid = C.relnamespace\n"
        "WHERE N.nspname = :OWNER AND C.relname = :TBLNM AND C.relkind IN ('r', 'f', 't', 'p', 'v', 'm')");
}

// :FNCNM is part of the statement only with ByName, so it may be bound only then. The conditions
// on Nms and Typ reject rows without a partner, which makes the outer joins act as inner ones.
QString TriggerFunctionListSQL(bool ByName) {
    return QStringLiteral(
               "SELECT Prc.proname\n"
               "FROM pg_proc AS Prc\n"
               "LEFT JOIN pg_namespace AS Nms ON Prc.pronamespace = Nms.oid\n"
               "LEFT JOIN pg_type AS Typ ON Prc.prorettype = Typ.oid\n"
               "WHERE Nms.nspname = :SCHEMA AND Typ.typname = :TYPENM\n") +
           (ByName ? QStringLiteral("AND Prc.proname = :FNCNM\n") : QString()) +
           QStringLiteral("ORDER BY Prc.proname");
}

namespace {

// Closes first because TriggerLoad runs several statements through one query object. The SQL is
// set before the values, since the parameters are looked up by name in it.
TFDQuery& OpenBound(TFDQuery& Q, const QString& Sql,
                    std::initializer_list<std::pair<const char16_t*, QString>> Values) {
    Q.Close();
    Q.SetCachedStatement(true);
    Q.SetSQL(Sql);
    for (const auto& [Name, Value] : Values) Q.ParamByName(QString::fromUtf16(Name)).SetAsString(Value);
    Q.Open();
    return Q;
}

}  // namespace

// Works in two steps: one joined row for the trigger, then one lookup for each column number. D is
// not written until the row is found, so after false it holds what the caller put there.
bool TriggerLoad(TFDConnection& Conn, int DBVer, const QString& Schema, const QString& Table,
                 const QString& Name, TTriggerDefine& D) {
    TFDQuery Q(&Conn);
    QString Definition;
    bool Found = false;
    // pg_get_triggerdef qualifies names according to the search path in force while it runs, so
    // the query is opened inside the callback.
    WithCatalogSearchPath(Conn, [&] {
        OpenBound(Q, TriggerQuerySQL(DBVer), {{u"OWNER", Schema}, {u"TRGNM", Name}, {u"TBLNM", Table}});
        Found = !Q.Eof();
        if (Found) Definition = Q.FieldByName(QStringLiteral("StrCre")).AsString();
    });
    if (!Found) return false;
    // F reads the current row of Q, so each value must be taken before Q.Close below.
    auto F = [&Q](const char* Field) -> TFDField& { return Q.FieldByName(QString::fromLatin1(Field)); };
    D.Name = F("tgname").AsString();
    D.Table = F("relname").AsString();
    D.Schema = F("nspname").AsString();
    D.RawNames = true;
    SetTriggerType(D, F("tgtype").AsInteger());
    const QString Enabled = F("tgenabled").AsString();
    // The test guards the index into an empty string; 'O' makes TriggerSourceKept write no ALTER
    // TABLE.
    D.Enabled = Enabled.isEmpty() ? u'O' : Enabled[0];
    // tgconstraint is an oid, 0 when no constraint belongs to the trigger.
    D.Constraint = F("tgconstraint").AsString() != u"0";
    D.RefSchema = F("refschema").AsString();
    D.RefTable = F("reftable").AsString();
    D.RawRef = true;
    D.Deferrable = F("tgdeferrable").AsBoolean();
    D.InitDeferred = F("tginitdeferred").AsBoolean();
    D.FuncSchema = F("fncschema").AsString();
    D.FuncName = F("proname").AsString();
    D.RawFunc = true;
    // The hex 61006200 with a count of 2 becomes the arguments a and b, and then the text 'a',
    // 'b'.
    D.Param = TriggerArgsText(TriggerArgsOfHex(F("tgargs").AsString(), F("tgnargs").AsInteger()));
    D.When = GroupAfter(Definition, u"WHEN");
    D.OldTable = F("tgoldtable").AsString();
    D.NewTable = F("tgnewtable").AsString();
    D.Comment = F("comment").AsString();
    const QString TblOid = F("tbloid").AsString();
    // A trigger without a column list has an empty tgattr. Skipping empty parts then gives no
    // numbers, instead of one empty string that the cast to smallint would refuse.
    const QStringList ColNos = F("tgattr").AsString().split(u',', Qt::SkipEmptyParts);
    Q.Close();

    QStringList Cols;
    for (const QString& ColNo : ColNos) {
        OpenBound(Q, TriggerColumnSQL(), {{u"TBLOID", TblOid}, {u"COLNO", ColNo}});
        // UpdCol has no raw flag, so the catalog's name is quoted here; QuotedColumns later leaves
        // a quoted name as it is. A number without a row is left out.
        if (!Q.Eof()) Cols << QuoteRawIdent(Q.Fields(0).AsString());
        Q.Close();
    }
    D.UpdCol = Cols.join(QStringLiteral(", "));
    return true;
}
