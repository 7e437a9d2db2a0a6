// The materialized view window's catalog reads.

#include <QStringList>

#include "core/kxmainintf.h"
#include "objwin/table/fmview_source.h"
#include "objwin/table/ftable_rebuild.h"
#include "objwin/table/ftrigger_source.h"
#include "objwin/table/fview_source.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads one materialized view from the PostgreSQL catalogs over the owner's main connection.
// ReadMViewDefine looks the view up by schema and name, then uses the oid it found to read the
// storage options and indexes. If the first query has no row, Found is not set and the other
// queries are not run. MViewIndexScripts takes the index names from such a read and collects a
// script for each.
const QString MViewSQL =
    u"SELECT pg_get_viewdef(CL.oid) AS definition, CL.relispopulated,"
    " COALESCE(TS.spcname, 'pg_default') AS spcname, CL.reltoastrelid, CL.oid,"
    " pg_get_userbyid(CL.relowner) AS owner, current_user AS curuser"
    " FROM pg_class CL"
    " LEFT JOIN pg_namespace NS ON CL.relnamespace = NS.oid"
    " LEFT JOIN pg_tablespace TS ON CL.reltablespace = TS.oid"
    " WHERE NS.nspname = :SCHEMA AND CL.relname = :NAME"_s;

const QString CommentSQL =
    u"SELECT obj_description(C.oid, 'pg_class') FROM pg_class C"
    " LEFT JOIN pg_namespace NS ON C.relnamespace = NS.oid"
    " WHERE C.relkind IN ('m') AND NS.nspname = :SCHEMA AND C.relname = :NAME"_s;

// The reader takes these columns by position, so their order matters. format_type with a null
// modifier gives the bare type, such as numeric, and with atttypmod the full one, such as
// numeric(10,2). System columns have an attnum below 1, and dropped columns stay in pg_attribute
// with a flag, so both are filtered out.
const QString ColumnSQL =
    u"SELECT AT.attname, format_type(AT.atttypid, null) AS typname,"
    " format_type(AT.atttypid, AT.atttypmod) AS fulltype, RL.rolname, AT.atttypmod,"
    " CASE WHEN AT.attnotnull THEN '1' ELSE '' END AS attnotnull, NULL AS dft, D.description"
    " FROM pg_class CL"
    " LEFT JOIN pg_namespace NS ON CL.relnamespace = NS.oid"
    " LEFT JOIN pg_attribute AT ON AT.attrelid = CL.oid"
    " LEFT JOIN pg_type TY ON AT.atttypid = TY.oid"
    " LEFT JOIN pg_roles RL ON TY.typowner = RL.oid"
    " LEFT JOIN pg_description D ON D.objoid = CL.oid AND D.objsubid = AT.attnum"
    " WHERE CL.relkind = 'm' AND AT.attnum > 0 AND AT.attisdropped = False"
    " AND NS.nspname = :SCHEMA AND CL.relname = :NAME"
    " ORDER BY AT.attnum"_s;

// The storage parameters of the view and, with "toast.", of its TOAST table.
const QString OptionSQL =
    u"SELECT O.option_name, O.option_value FROM pg_class C,"
    " pg_options_to_table(C.reloptions) AS O WHERE C.oid = :OID"
    " UNION ALL"
    " SELECT 'toast.' || O.option_name, O.option_value FROM pg_class C JOIN pg_class T"
    " ON T.oid = C.reltoastrelid, pg_options_to_table(T.reloptions) AS O WHERE C.oid = :OID"_s;

// Sorting by name keeps the order of the index scripts the same from one load to the next.
const QString IndexSQL =
    u"SELECT IC.relname FROM pg_index I JOIN pg_class IC ON IC.oid = I.indexrelid"
    " WHERE I.indrelid = :OID ORDER BY IC.relname"_s;

void OpenBound(TFDQuery& Q, const QString& Sql, const QList<std::pair<QString, QString>>& Values) {
    // One query object serves several statements in turn, so the previous result is closed before
    // the SQL is replaced. Values are bound as strings, the oid too.
    Q.Close();
    Q.SetSQL(Sql);
    for (const auto& [Name, Value] : Values) Q.ParamByName(Name).SetAsString(Value);
    Q.Open();
}

}  // namespace

TMViewDefine ReadMViewDefine(TfrmObjectIntf& Owner, const QString& Schema, const QString& Name) {
    TMViewDefine D;
    TFDConnection& Conn = Owner.dbsMain();
    const QList<std::pair<QString, QString>> Keys{{u"SCHEMA"_s, Schema}, {u"NAME"_s, Name}};
    // The definition names every schema whatever the session's search path.
    WithCatalogSearchPath(Conn, [&] {
        TFDQuery Q(&Conn);
        OpenBound(Q, MViewSQL, Keys);
        if (Q.Eof()) return;
        D.Found = true;
        D.Definition = Q.FieldByName(u"definition"_s).AsString();
        D.Populated = Q.FieldByName(u"relispopulated"_s).AsBoolean();
        D.Tablespace = Q.FieldByName(u"spcname"_s).AsString();
        // A reltoastrelid of 0 means the view has no TOAST table.
        D.HasToast = Q.FieldByName(u"reltoastrelid"_s).AsString() != u"0"_s;
        D.Oid = Q.FieldByName(u"oid"_s).AsString();
        D.Owner = Q.FieldByName(u"owner"_s).AsString();
        D.CurrentUser = Q.FieldByName(u"curuser"_s).AsString();
    });
    if (!D.Found) return D;
    TFDQuery Q(&Conn);
    OpenBound(Q, CommentSQL, Keys);
    if (!Q.Eof()) D.Comment = Q.Fields(0).AsString();
    OpenBound(Q, ColumnSQL, Keys);
    for (; !Q.Eof(); Q.Next()) {
        TMViewColumn C;
        C.Name = Q.Fields(0).AsString();
        const QString Type = Q.Fields(1).AsString();
        // A modifier of -1 means the type has none; varchar(20) is stored as 24, because the
        // length includes 4 extra bytes.
        const int Typmod = Q.Fields(4).AsInteger();
        C.Type = ViewColumnTypeText(Type, Q.Fields(2).AsString(), Typmod);
        C.Size = ViewColumnSizeText(Type, Typmod);
        C.Comment = Q.Fields(7).AsString();
        D.Columns << C;
    }
    OpenBound(Q, OptionSQL, {{u"OID"_s, D.Oid}});
    // Gives entries such as autovacuum_enabled=false, or toast.autovacuum_enabled=false for the
    // TOAST table.
    for (; !Q.Eof(); Q.Next()) D.Options << Q.Fields(0).AsString() + u'=' + Q.Fields(1).AsString();
    OpenBound(Q, IndexSQL, {{u"OID"_s, D.Oid}});
    for (; !Q.Eof(); Q.Next()) D.Indexes << Q.Fields(0).AsString();
    return D;
}

QList<QStringList> MViewIndexScripts(TfrmObjectIntf* Owner, const QString& Schema, const QString& View,
                                     const QStringList& Indexes) {
    QList<QStringList> Scripts;
    for (const QString& Index : Indexes) {
        QStringList Lines = DependentScript(Owner, u"TfrmIndex"_s, 46, Schema, Index, View, TOid());
        // An index without a script is an error and is not skipped: dropping a materialized view
        // drops its indexes, so a script lacking one would lose it when the view is re-created.
        if (Lines.isEmpty())
            throw EKxException(u"インデックスのスクリプトを作成できません: "_s + Schema + u'.' + Index);
        // One list per index, in the order of Indexes.
        Scripts << Lines;
    }
    return Scripts;
}
