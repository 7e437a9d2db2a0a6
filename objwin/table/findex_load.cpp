// The index window's catalog statements and its loader.

#include <QRegularExpression>

#include "core/kxmainintf.h"
#include "core/kxsub_quote.h"
#include "objwin/table/findex_define.h"
#include "objwin/table/ftrigger_source.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

namespace {

// From is inclusive, in server version numbers such as 90400 for 9.4. In a select list the Else
// text keeps the result column there on older servers, so the loader reads the same fields for any
// version.
QString Ver(int DBVer, int From, const char* Then, const char* Else) {
    return QString::fromUtf8(DBVer >= From ? Then : Else);
}

// A name of pg_catalog as the server writes it unqualified: bare when it needs no quotes.
QString CatalogName(const QString& Schema, const QString& Name) {
    // Example: text_pattern_ops stays bare, the collation C is quoted because of its capital, and
    // a name from another schema is always qualified.
    static const QRegularExpression Plain(u"^[a-z_][a-z0-9_$]*$"_qs);
    if (Schema != u"pg_catalog"_qs) return QuoteRawIdent(Schema) + u'.' + QuoteRawIdent(Name);
    return Plain.match(Name).hasMatch() && !IsIdentKeyword(Name) ? Name : QuoteRawIdent(Name);
}

QChar FirstChar(const QString& S) {
    return S.isEmpty() ? QChar() : S.front();
}

// Opens Sql with the values bound by name.
TFDQuery& OpenBound(TFDQuery& Q, const QString& Sql,
                    std::initializer_list<std::pair<const char16_t*, QString>> Values) {
    // Replaces whatever Q had open, so fields still needed must be copied out before the call.
    // Values are bound as strings, object ids included.
    Q.Close();
    Q.SetSQL(Sql);
    for (const auto& [Name, Value] : Values) Q.ParamByName(QString::fromUtf16(Name)).SetAsString(Value);
    Q.Open();
    return Q;
}

// "name=value" of the options a statement lists.
QStringList OptionList(TFDQuery& Q) {
    // Starts at the current row and reads two columns by position, so the statement must select
    // the name first and the value second.
    QStringList Options;
    for (; !Q.Eof(); Q.Next()) Options << Q.Fields(0).AsString() + u'=' + Q.Fields(1).AsString();
    return Options;
}

}  // namespace

// The loader reads the Index and Keys results by column name, so renaming an alias here means
// renaming it there; the other results are read by position.
TIndexQueries IndexQueries(int DBVer) {
    TIndexQueries Q;
    // One expression among the keys is enough to make isexpr true. The joins are outer ones, so an
    // index without a tablespace of its own (reltablespace 0) still gives a row, with a null
    // spcname.
    Q.Index =
        u"SELECT C.relname, C2.relname AS tblname, AM.amname, I.indisunique, C.oid,"
        " C.reltablespace, T.spcname, C2.relkind, I.indexprs IS NOT NULL AS isexpr,"
        " pg_get_expr(I.indpred, I.indrelid, true) AS pred,"
        " obj_description(C.oid, 'pg_class') AS comment, I.indisclustered, "_qs +
        Ver(DBVer, 90400, "I.indisreplident", "false") + u" AS indisreplident, "_qs +
        Ver(DBVer, 150000, "I.indnullsnotdistinct", "false") + u" AS indnullsnotdistinct, "_qs +
        Ver(DBVer, 110000, "I.indnkeyatts", "I.indnatts") +
        u" AS indnkeyatts, C.relkind AS indkind, N2.nspname AS tblschema"
        " FROM pg_class C"
        " LEFT JOIN pg_namespace N ON C.relnamespace = N.oid"
        " LEFT JOIN pg_index I ON C.oid = I.indexrelid"
        " LEFT JOIN pg_am AM ON C.relam = AM.oid"
        " LEFT JOIN pg_tablespace T ON C.reltablespace = T.oid"
        " LEFT JOIN pg_class C2 ON I.indrelid = C2.oid"
        " LEFT JOIN pg_namespace N2 ON C2.relnamespace = N2.oid"
        " WHERE C.relkind IN ("_qs +
        Ver(DBVer, 110000, "'i', 'I'", "'i'") + u") AND N.nspname = :SCHEMA AND C.relname = :IDXNAME"_qs;
    // One row per index attribute; the key columns come first, INCLUDE columns after them.
    // indkey is 0 for an expression; indcollation, indclass and indoption hold only the keys.
    Q.Keys =
        u"SELECT I.n, I.indkey[I.n - 1] AS attnum, A.attname,"
        " CASE WHEN I.indkey[I.n - 1] = 0 THEN pg_get_indexdef(I.indexrelid, I.n, true) END AS expr,"
        " I.indoption[I.n - 1] AS opt, CL.collname, CLN.nspname AS collschema,"
        " COALESCE(I.indcollation[I.n - 1] <> 0"
        " AND I.indcollation[I.n - 1] <> COALESCE(A.attcollation, TY.typcollation), false) AS showcoll,"
        " OC.opcname, OCN.nspname AS opcschema,"
        " COALESCE(NOT OC.opcdefault OR EXISTS (SELECT 1 FROM pg_opclass D"
        " WHERE D.opcmethod = OC.opcmethod AND D.opcdefault"
        " AND D.opcintype = COALESCE(A.atttypid, IA.atttypid) AND D.oid <> OC.oid), false) AS showopc, "_qs +
        Ver(DBVer, 130000, "IA.attoptions IS NOT NULL", "false") +
        u" AS hasopts"
        " FROM (SELECT X.*, generate_series(1, X.indnatts) AS n FROM pg_index X"
        " WHERE X.indexrelid = :IX_OID) AS I"
        " LEFT JOIN pg_attribute A ON A.attrelid = I.indrelid AND A.attnum = I.indkey[I.n - 1]"
        " AND I.indkey[I.n - 1] > 0"
        " LEFT JOIN pg_attribute IA ON IA.attrelid = I.indexrelid AND IA.attnum = I.n"
        " LEFT JOIN pg_type TY ON TY.oid = IA.atttypid"
        " LEFT JOIN pg_collation CL ON CL.oid = I.indcollation[I.n - 1]"
        " LEFT JOIN pg_namespace CLN ON CLN.oid = CL.collnamespace"
        " LEFT JOIN pg_opclass OC ON OC.oid = I.indclass[I.n - 1]"
        " LEFT JOIN pg_namespace OCN ON OCN.oid = OC.opcnamespace"
        " ORDER BY I.n"_qs;
    Q.Options =
        u"SELECT O.option_name, O.option_value"
        " FROM pg_options_to_table((SELECT C.reloptions FROM pg_class C WHERE C.oid = :IX_OID)) AS O"_qs;
    // Stays empty below version 13, where hasopts is the constant false and the loader does not
    // open it.
    Q.KeyOptions = DBVer >= 130000 ? u"SELECT O.option_name, O.option_value FROM pg_attribute A,"
                                     " pg_options_to_table(A.attoptions) AS O"
                                     " WHERE A.attrelid = :IX_OID AND A.attnum = :IX_COLNUM"_qs
                                   : QString();
    // The attnum test leaves out system columns. Kind 't' is listed so that the index of a TOAST
    // table finds its table's columns too.
    Q.TabCol =
        u"SELECT A.attname FROM pg_class C"
        " LEFT JOIN pg_namespace N ON C.relnamespace = N.oid"
        " LEFT JOIN pg_attribute A ON A.attrelid = C.oid"
        " WHERE C.relkind IN ('r', 't'"_qs +
        Ver(DBVer, 90300, ", 'm'", "") + Ver(DBVer, 110000, ", 'p'", "") +
        u") AND N.nspname = :SCHEMA AND C.relname = :TBLNAME"
        " AND A.attnum > 0 AND A.attisdropped = False ORDER BY A.attnum"_qs;
    Q.SpaceDef =
        u"SELECT T.spcname FROM pg_database D"
        " LEFT JOIN pg_tablespace T ON D.dattablespace = T.OID WHERE D.datname = :DATABASE"_qs;
    return Q;
}

// Gives an empty list when the table does not exist or is of a kind the statement leaves out.
QStringList LoadIndexTableColumns(TfrmObjectIntf& Owner, const QString& Schema, const QString& Table) {
    TFDQuery Q(&Owner.dbsMain());
    OpenBound(Q, IndexQueries(Owner.DBVer()).TabCol, {{u"SCHEMA", Schema}, {u"TBLNAME", Table}});
    QStringList Columns;
    for (; !Q.Eof(); Q.Next()) Columns << Q.Fields(0).AsString();
    return Columns;
}

// Runs in steps on one query object: the index row, the default tablespace, storage parameters,
// the parent index, the keys, then operator class parameters. For an empty Name none of it runs,
// and the record keeps the proposed table and btree with Exists false.
TIndexDefine LoadIndexDefine(TfrmObjectIntf& Owner, const QString& Schema, const QString& Name,
                             const QString& TableName) {
    const int DBVer = Owner.DBVer();
    const TIndexQueries Sql = IndexQueries(DBVer);
    TIndexDefine D;
    D.Schema = Schema;
    D.Name = Name;
    D.BrinVisible = DBVer >= 90500;
    D.MViewTables = DBVer >= 90300;
    D.Loaded.TableSchema = Schema;
    D.Loaded.TableName = TableName;
    D.Loaded.Method = u"btree"_qs;
    // The expressions and the predicate name every schema whatever the session's search path.
    if (!Name.isEmpty())
        WithCatalogSearchPath(Owner.dbsMain(), [&] {
            TFDQuery Q(&Owner.dbsMain());
            OpenBound(Q, Sql.Index, {{u"SCHEMA", Schema}, {u"IDXNAME", Name}});
            // The return leaves only the lambda, so Edit is still copied below; the record then
            // looks like a new index apart from Found.
            if (Q.Eof()) {
                D.Found = false;
                return;
            }
            D.Exists = true;
            const QString Oid = Q.FieldByName(u"oid"_qs).AsString();
            const QString Method = Q.FieldByName(u"amname"_qs).AsString();
            TIndexKept& K = D.Kept;
            K.AccessMethod = Method;
            // A method without a button, such as gin, leaves Method empty and lives on in
            // AccessMethod alone, from which IndexMethodOf takes it.
            D.Loaded.Method =
                QStringList{u"btree"_qs, u"hash"_qs, u"brin"_qs}.contains(Method) ? Method : QString();
            D.Loaded.Unique = Q.FieldByName(u"indisunique"_qs).AsBoolean();
            D.Loaded.IndexType = Q.FieldByName(u"isexpr"_qs).AsBoolean() ? 1 : 0;
            D.Loaded.TableSchema = Q.FieldByName(u"tblschema"_qs).AsString();
            D.Loaded.TableName = Q.FieldByName(u"tblname"_qs).AsString();
            D.TableKind = FirstChar(Q.FieldByName(u"relkind"_qs).AsString());
            D.IndexKind = FirstChar(Q.FieldByName(u"indkind"_qs).AsString());
            D.ReadOnly = D.TableKind == u't';
            K.Predicate = Q.FieldByName(u"pred"_qs).AsString();
            K.HasComment = !Q.FieldByName(u"comment"_qs).IsNull();
            K.Comment = Q.FieldByName(u"comment"_qs).AsString();
            K.ClusterOn = Q.FieldByName(u"indisclustered"_qs).AsBoolean();
            K.ReplicaIdentity = Q.FieldByName(u"indisreplident"_qs).AsBoolean();
            K.NullsNotDistinct = Q.FieldByName(u"indnullsnotdistinct"_qs).AsBoolean();
            // The key count and the tablespace fields have to be read while Q still holds the
            // index row; the next OpenBound discards it.
            const int KeyCount = Q.FieldByName(u"indnkeyatts"_qs).AsInteger();
            const bool OwnSpace = Q.FieldByName(u"reltablespace"_qs).AsString() != u"0"_qs;
            D.Loaded.Tablespace = OwnSpace ? Q.FieldByName(u"spcname"_qs).AsString() : QString();
            if (!OwnSpace) {
                OpenBound(Q, Sql.SpaceDef, {{u"DATABASE", Owner.dbsMain().Params().Value(u"Database"_qs)}});
                // Loaded gets the name to show it, DefaultTablespace to remember that the index
                // has no tablespace of its own, which GetSourceCreate needs for a partitioned
                // index.
                if (!Q.Eof()) D.Loaded.Tablespace = K.DefaultTablespace = Q.Fields(0).AsString();
            }
            OpenBound(Q, Sql.Options, {{u"IX_OID", Oid}});
            K.With = OptionList(Q);
            // For an index, pg_inherits holds a row once it is attached to the index of a
            // partitioned table, which is possible from version 11 on.
            if (DBVer >= 110000) {
                OpenBound(
                    Q,
                    u"SELECT N.nspname, C.relname FROM pg_inherits H JOIN pg_class C ON C.oid = H.inhparent"
                    " JOIN pg_namespace N ON N.oid = C.relnamespace WHERE H.inhrelid = :IX_OID"_qs,
                    {{u"IX_OID", Oid}});
                if (!Q.Eof()) {
                    K.ParentSchema = Q.Fields(0).AsString();
                    K.ParentName = Q.Fields(1).AsString();
                }
            }

            // Keeps what the second pass needs, since asking for operator class parameters inside
            // the loop below would replace the result it is reading.
            struct TRow {
                TIndexKey Key;
                bool Options = false;
                int Num = 0;
            };
            QList<TRow> Rows;
            OpenBound(Q, Sql.Keys, {{u"IX_OID", Oid}});
            for (; !Q.Eof(); Q.Next()) {
                TRow R;
                R.Num = Q.FieldByName(u"n"_qs).AsInteger();
                // Attributes are numbered from 1, so with a KeyCount of 2 row 3 is an INCLUDE
                // column, of which just the name is kept.
                if (R.Num > KeyCount) {
                    K.Include << Q.FieldByName(u"attname"_qs).AsString();
                    continue;
                }
                TIndexKey& Key = R.Key;
                if (Q.FieldByName(u"attnum"_qs).AsInteger() != 0)
                    Key.Column = Q.FieldByName(u"attname"_qs).AsString();
                else
                    Key.Expression = Q.FieldByName(u"expr"_qs).AsString();
                // showcoll is true when the collation differs from the column's own or, for an
                // expression, from its type's default; an inherited one is left unwritten.
                if (Q.FieldByName(u"showcoll"_qs).AsBoolean())
                    Key.Collation = u" COLLATE "_qs + CatalogName(Q.FieldByName(u"collschema"_qs).AsString(),
                                                                  Q.FieldByName(u"collname"_qs).AsString());
                R.Options = Q.FieldByName(u"hasopts"_qs).AsBoolean();
                // showopc covers a class that is not the default, and a default one when the key's
                // exact type has a different default. Parameters need the class name before them,
                // so hasopts brings it in even for a default class.
                if (R.Options || Q.FieldByName(u"showopc"_qs).AsBoolean())
                    Key.OpClass = u' ' + CatalogName(Q.FieldByName(u"opcschema"_qs).AsString(),
                                                     Q.FieldByName(u"opcname"_qs).AsString());
                // Values 0 to 3 give nothing, " DESC NULLS LAST", " NULLS FIRST" and " DESC".
                // Plain DESC already puts nulls first in PostgreSQL, so a NULLS clause is written
                // only where it departs from the default.
                const int Opt = Q.FieldByName(u"opt"_qs).AsInteger();
                // The ordering flags of the server: 1 descending, 2 nulls first.
                if (Opt & 1)
                    Key.Order = (Opt & 2) ? u" DESC"_qs : u" DESC NULLS LAST"_qs;
                else if (Opt & 2)
                    Key.Order = u" NULLS FIRST"_qs;
                Rows << R;
            }
            for (TRow& R : Rows) {
                if (R.Options) {
                    OpenBound(Q, Sql.KeyOptions, {{u"IX_OID", Oid}, {u"IX_COLNUM", QString::number(R.Num)}});
                    QStringList Opts;
                    for (const QString& O : OptionList(Q)) {
                        const qsizetype Eq = O.indexOf(u'=');
                        // The option "siglen=32" becomes siglen='32', so a tsvector_ops key ends
                        // up with " tsvector_ops (siglen='32')".
                        Opts << O.left(Eq) + u'=' + QuoteLiteral(O.mid(Eq + 1));
                    }
                    R.Key.OpClass += u" ("_qs + Opts.join(u", "_qs) + u')';
                }
                K.Keys << R.Key;
            }
            // An expression index puts all its keys into Func, plain columns included, and leaves
            // Columns empty. ExpressionList later compares the edited Func with this text to see
            // whether it was touched.
            if (D.Loaded.IndexType == 0)
                for (const TIndexKey& Key : K.Keys) D.Loaded.Columns << Key.Column;
            else
                D.Loaded.Func = IndexKeyLines(K.Keys);
        });
    // Edit starts equal to Loaded, so nothing counts as changed until a control's value differs.
    D.Edit = D.Loaded;
    return D;
}
