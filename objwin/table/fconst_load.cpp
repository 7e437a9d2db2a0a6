// The constraint window's catalog reading: one constraint into its record.

#include "core/kxsub_quote.h"
#include "objwin/table/fconst.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

using namespace Qt::StringLiterals;

// Reads a constraint from the PostgreSQL catalog into a TConstDefine and supplies the query texts,
// which the window's pick lists use too. LoadConstDefine runs the main query first, copies its
// fields, then uses the index and constraint oids found there for the detail queries its type
// needs. One query object serves these steps in turn, so a result must be read out before the next
// text is opened. Catalog columns that an older server lacks are replaced by a constant or an
// older column under the same alias, so the reading code needs no version tests.
TConstQueries ConstQueries(int DBVer) {
    TConstQueries Q;
    const QString NoInherit = DBVer >= 90200 ? u"CO.connoinherit"_s : u"false"_s;
    const QString ReplIdent = DBVer >= 90400 ? u"IDX.indisreplident"_s : u"false"_s;
    const QString NullsNotDistinct = DBVer >= 150000 ? u"IDX.indnullsnotdistinct"_s : u"false"_s;
    // The joins are left joins because a check has neither an index nor a referenced table, and
    // inner joins would lose its row. The contype filter admits just the types ConstTypeOfContype
    // can map.
    const QString Select =
        u"SELECT TBCL.relname AS tabname, CO.contype, pg_get_expr(CO.conbin, CO.conrelid) AS consrc,"
        " TBFNS.nspname AS refschema, COCL.relname AS idxname, CO.confdeltype, CO.confupdtype,"
        " COTS.spcname, TBFCL.relname AS reftable, TBCL.oid AS taboid, TBFCL.oid AS refoid,"
        " CO.oid AS conoid, CO.conindid, CO.condeferrable, CO.condeferred, CO.convalidated,"
        " CO.confmatchtype, "_s +
        NoInherit +
        u" AS connoinherit, obj_description(CO.oid, 'pg_constraint') AS comment,"
        " IDX.indisclustered, "_s +
        ReplIdent + u" AS indisreplident, "_s + NullsNotDistinct +
        u" AS indnullsnotdistinct,"
        " pg_get_expr(IDX.indpred, IDX.indrelid) AS indpred, AM.amname"
        " FROM pg_constraint CO"
        " LEFT JOIN pg_namespace CONS ON CONS.oid = CO.connamespace"
        " LEFT JOIN pg_class COCL ON COCL.oid = CO.conindid"
        " LEFT JOIN pg_index IDX ON IDX.indexrelid = CO.conindid"
        " LEFT JOIN pg_am AM ON AM.oid = COCL.relam"
        " LEFT JOIN pg_class TBCL ON TBCL.oid = CO.conrelid"
        " LEFT JOIN pg_namespace TBNS ON TBNS.oid = TBCL.relnamespace"
        " LEFT JOIN pg_class TBFCL ON TBFCL.oid = CO.confrelid"
        " LEFT JOIN pg_namespace TBFNS ON TBFNS.oid = TBFCL.relnamespace"
        " LEFT JOIN pg_tablespace COTS ON COTS.oid = COCL.reltablespace"
        " WHERE CO.contype IN ('p', 'u', 'f', 'c', 'x')"_s;
    // conrelid <> 0 leaves out constraints of domains. Constraint names are unique per table, not
    // per schema, so several rows can match; the order by table oid makes the choice of the first
    // one repeatable.
    Q.Const = Select +
              u" AND CONS.nspname = :SCHEMA AND CO.conname = :CONNAME AND CO.conrelid <> 0"
              " ORDER BY TBCL.oid"_s;
    Q.ConstByTable =
        Select + u" AND TBNS.nspname = :SCHEMA AND CO.conname = :CONNAME AND TBCL.relname = :TBLNAME"_s;
    // From version 11 on, indnatts also counts INCLUDE columns, and indnkeyatts counts the key
    // columns alone.
    const QString KeyCount = DBVer >= 110000 ? u"I.indnkeyatts"_s : u"I.indnatts"_s;
    // indkey is subscripted from 0, hence the series up to indnatts - 1. An index on (a, b)
    // INCLUDE (c) gives n = 0, 1, 2 with nkey = 2 in each row.
    Q.IndexColumns = u"SELECT K.n, A.attname, "_s + KeyCount +
                     u" AS nkey FROM pg_index I CROSS JOIN generate_series(0, I.indnatts - 1) AS K(n)"
                     " LEFT JOIN pg_attribute A ON A.attrelid = I.indrelid AND A.attnum = I.indkey[K.n]"
                     " WHERE I.indexrelid = :INDOID ORDER BY K.n"_s;
    // Relkind 'I' is the index of a partitioned table, which a foreign key can reference as well.
    Q.IndexByName =
        u"SELECT C.oid FROM pg_class C LEFT JOIN pg_namespace N ON C.relnamespace = N.oid"
        " WHERE C.relkind IN ('i', 'I') AND N.nspname = :SCHEMA AND C.relname = :IDXNAME"_s;
    Q.IndexOptions =
        u"SELECT option_name, option_value"
        " FROM pg_options_to_table((SELECT C.reloptions FROM pg_class C WHERE C.oid = :INDOID))"_s;
    // conkey and confkey are parallel arrays, so one subscript yields both columns of a pair.
    Q.FKPairs =
        u"SELECT A.attname AS conattname, FA.attname AS confattname"
        " FROM pg_constraint CO CROSS JOIN generate_subscripts(CO.conkey, 1) AS K(n)"
        " LEFT JOIN pg_attribute A ON A.attrelid = CO.conrelid AND A.attnum = CO.conkey[K.n]"
        " LEFT JOIN pg_attribute FA ON FA.attrelid = CO.confrelid AND FA.attnum = CO.confkey[K.n]"
        " WHERE CO.oid = :CONOID ORDER BY K.n"_s;
    // Two subscript bases meet here: indkey, indclass, indcollation and indoption start at 0,
    // while pg_get_indexdef and conexclop count from 1. The first element is therefore indkey[0]
    // but conexclop[1]. keepcoll is true for a column whose index collation differs from its own;
    // an expression has no column to compare with, so its collation is kept unless the oid is 0 or
    // 100.
    Q.ExcludeRows =
        u"SELECT K.n, pg_get_indexdef(I.indexrelid, K.n + 1, false) AS coldef, A.attname,"
        " I.indkey[K.n] = 0 AS isexpr, I.indoption[K.n] AS indoption,"
        " OPC.opcname, OPCNS.nspname AS opcschema, OPC.opcdefault,"
        " CASE WHEN I.indkey[K.n] <> 0 THEN I.indcollation[K.n] <> A.attcollation"
        " ELSE I.indcollation[K.n] NOT IN (0, 100) END AS keepcoll,"
        " COLL.collname, COLLNS.nspname AS collschema, OPE.oprname, OPENS.nspname AS oprschema"
        " FROM pg_index I CROSS JOIN generate_series(0, "_s +
        KeyCount +
        u" - 1) AS K(n)"
        " LEFT JOIN pg_attribute A ON A.attrelid = I.indrelid AND A.attnum = I.indkey[K.n]"
        " LEFT JOIN pg_opclass OPC ON OPC.oid = I.indclass[K.n]"
        " LEFT JOIN pg_namespace OPCNS ON OPCNS.oid = OPC.opcnamespace"
        " LEFT JOIN pg_collation COLL ON COLL.oid = I.indcollation[K.n]"
        " LEFT JOIN pg_namespace COLLNS ON COLLNS.oid = COLL.collnamespace"
        " LEFT JOIN pg_constraint CON ON CON.oid = :CONOID"
        " LEFT JOIN pg_operator OPE ON OPE.oid = CON.conexclop[K.n + 1]"
        " LEFT JOIN pg_namespace OPENS ON OPENS.oid = OPE.oprnamespace"
        " WHERE I.indexrelid = :INDOID ORDER BY K.n"_s;
    // attnum > 0 drops system columns, and attisdropped drops deleted ones, which stay in
    // pg_attribute under a placeholder name.
    Q.TabCol =
        u"SELECT A.attname FROM pg_class C LEFT JOIN pg_namespace N ON C.relnamespace = N.oid"
        " LEFT JOIN pg_attribute A ON C.oid = A.attrelid WHERE A.attisdropped = 'false'"
        " AND C.relkind IN ('r', 'p') AND N.nspname = :SCHEMA AND C.relname = :TBLNAME"
        " AND A.attnum > 0 ORDER BY A.attnum"_s;
    Q.SpaceDef =
        u"SELECT T.spcname FROM pg_database D LEFT JOIN pg_tablespace T ON D.dattablespace = T.OID"
        " WHERE D.datname = :DATABASE"_s;
    // Partial indexes (indpred set) are left out, as a foreign key cannot reference one.
    Q.RefIndexList =
        u"SELECT C.relname FROM pg_class C LEFT JOIN pg_namespace N ON C.relnamespace = N.oid"
        " LEFT JOIN pg_index I ON C.oid = I.indexrelid LEFT JOIN pg_am A ON C.relam = A.oid"
        " LEFT JOIN pg_class C2 ON C2.oid = I.indrelid WHERE C.relkind = 'i'"
        " AND A.amname IN('btree', 'hash') AND I.indpred IS NULL AND N.nspname = :SCHEMANAME"
        " AND C2.relname = :TBLNAME"_s;
    // Exclusion constraints need an access method with amgettuple. Before 9.6 pg_am has that
    // column to test; later it has only amhandler, so BRIN and GIN, which lack the function, are
    // ruled out by name.
    Q.AccessMethods = DBVer < 90600
                          ? u"SELECT UPPER(amname) FROM pg_am WHERE EXISTS (SELECT 1 FROM pg_proc WHERE "
                            "oid=amgettuple) ORDER BY amname"_s
                          : u"SELECT UPPER(amname) FROM pg_am WHERE EXISTS (SELECT 1 FROM pg_proc WHERE "
                            "oid=amhandler) AND UPPER(amname) NOt IN ('BRIN', 'GIN') ORDER BY amname"_s;
    Q.OpClasses =
        u"SELECT OP.opcname FROM pg_opclass OP LEFT JOIN pg_am AM ON AM.oid = OP.opcmethod"
        " WHERE AM.amname = :AMNAME ORDER BY 1"_s;
    Q.Operators = u"SELECT DISTINCT oprname FROM pg_operator ORDER BY oprname"_s;
    return Q;
}

namespace {

// Closes the previous result first, so callers can reuse one query for different texts. Every
// value is bound as text, oids included; names are given without the colon.
TFDQuery& OpenBound(TFDQuery& Q, const QString& Sql,
                    std::initializer_list<std::pair<const char16_t*, QString>> Values) {
    Q.Close();
    Q.SetCachedStatement(true);
    Q.SetSQL(Sql);
    for (const auto& [Name, Value] : Values) Q.ParamByName(QString::fromUtf16(Name)).SetAsString(Value);
    Q.Open();
    return Q;
}

// Each part is quoted on its own, so a dot inside a name is not taken for the separator.
QString Qualified(const QString& Schema, const QString& Name) {
    return QuoteRawIdent(Schema) + u'.' + QuoteRawIdent(Name);
}

// Adds one row per index element in key order. D.IndexOid and D.AccessMethod must be filled before
// the call.
void LoadExcludeRows(TFDQuery& Q, const TConstQueries& SQL, TConstDefine& D, const QString& ConOid) {
    const bool Btree = D.AccessMethod == u"BTREE";
    OpenBound(Q, SQL.ExcludeRows, {{u"INDOID", D.IndexOid.Text()}, {u"CONOID", ConOid}});
    TFDQueryCloser Closer(Q);
    for (Q.First(); !Q.Eof(); Q.Next()) {
        TConstExcludeRow R;
        R.IsExpression = Q.FieldByName(u"isexpr"_s).AsBoolean();
        // An expression has no attribute name, so the server's own text for the element is taken.
        R.Column =
            R.IsExpression ? Q.FieldByName(u"coldef"_s).AsString() : Q.FieldByName(u"attname"_s).AsString();
        R.OpClass = Q.FieldByName(u"opcname"_s).AsString();
        R.Operator = Q.FieldByName(u"oprname"_s).AsString();
        if (Btree) {
            // Bit 1 means descending and bit 2 nulls first: 0 gives ASC and LAST, 3 gives DESC and
            // FIRST. Other access methods have no such order, so both cells stay empty for them.
            const int Option = Q.FieldByName(u"indoption"_s).AsInteger();
            R.Order = Option & 1 ? u"DESC"_s : u"ASC"_s;
            R.Nulls = Option & 2 ? u"FIRST"_s : u"LAST"_s;
        }
        if (Q.FieldByName(u"keepcoll"_s).AsBoolean() && !Q.FieldByName(u"collname"_s).IsNull())
            R.KeptCollate = u"COLLATE "_s + Qualified(Q.FieldByName(u"collschema"_s).AsString(),
                                                      Q.FieldByName(u"collname"_s).AsString());
        // A default operator class is implied by the column type; any other must be written out,
        // with its schema so that the search path does not matter.
        if (!Q.FieldByName(u"opcdefault"_s).AsBoolean() && !R.OpClass.isEmpty())
            R.KeptOpClass = Qualified(Q.FieldByName(u"opcschema"_s).AsString(), R.OpClass);
        const QString OprSchema = Q.FieldByName(u"oprschema"_s).AsString();
        // Only the schema is quoted: an operator's name consists of symbols and is not an
        // identifier. The OPERATOR() form is the syntax that allows a schema.
        if (!OprSchema.isEmpty() && OprSchema != u"pg_catalog")
            R.KeptOperator = u"OPERATOR("_s + QuoteRawIdent(OprSchema) + u'.' + R.Operator + u')';
        // The values as loaded are stored beside the editable ones, so a later change of a cell
        // can be told and the kept parts apply only to an unchanged column.
        R.LoadedColumn = R.Column;
        R.LoadedOpClass = R.OpClass;
        R.LoadedOperator = R.Operator;
        D.ExcludeRows << R;
    }
}

}  // namespace

// Both lists are emptied first, so a missing oid yields empty lists without a query. With a null
// Include the INCLUDE columns are skipped.
void LoadConstIndexColumns(TFDConnection& Conn, int DBVer, TOid IndexOid, QStringList& Keys,
                           QStringList* Include) {
    Keys.clear();
    if (Include) Include->clear();
    if (!IndexOid.Found()) return;
    TFDQuery Q(&Conn);
    OpenBound(Q, ConstQueries(DBVer).IndexColumns, {{u"INDOID", IndexOid.Text()}});
    TFDQueryCloser Closer(Q);
    for (Q.First(); !Q.Eof(); Q.Next()) {
        const QString Name = Q.Fields(1).AsString();
        // Position n is compared with the number of key columns: with nkey = 2, positions 0 and 1
        // are keys and position 2 is an INCLUDE column.
        if (Q.Fields(0).AsInteger() < Q.Fields(2).AsInteger())
            Keys << Name;
        else if (Include)
            *Include << Name;
    }
}

TOid FindConstIndex(TFDConnection& Conn, int DBVer, const QString& Schema, const QString& Name) {
    TFDQuery Q(&Conn);
    OpenBound(Q, ConstQueries(DBVer).IndexByName, {{u"SCHEMA", Schema}, {u"IDXNAME", Name}});
    TFDQueryCloser Closer(Q);
    // No row gives an empty TOid, which LoadConstIndexColumns recognises through Found().
    return Q.Eof() ? TOid() : TOid::FromText(Q.Fields(0).AsString());
}

QStringList LoadConstTableColumns(TFDConnection& Conn, int DBVer, const QString& Schema,
                                  const QString& Table) {
    QStringList Columns;
    TFDQuery Q(&Conn);
    OpenBound(Q, ConstQueries(DBVer).TabCol, {{u"SCHEMA", Schema}, {u"TBLNAME", Table}});
    TFDQueryCloser Closer(Q);
    for (Q.First(); !Q.Eof(); Q.Next()) Columns << Q.Fields(0).AsString();
    return Columns;
}

std::optional<TConstDefine> LoadConstDefine(TFDConnection& Conn, int DBVer, const QString& Schema,
                                            const QString& Name, const QString& Table,
                                            const QString& Database) {
    const TConstQueries SQL = ConstQueries(DBVer);
    TFDQuery Q(&Conn);
    if (Table.isEmpty())
        OpenBound(Q, SQL.Const, {{u"SCHEMA", Schema}, {u"CONNAME", Name}});
    else
        OpenBound(Q, SQL.ConstByTable, {{u"SCHEMA", Schema}, {u"CONNAME", Name}, {u"TBLNAME", Table}});
    if (Q.Eof()) {
        Q.Close();
        return std::nullopt;
    }
    TConstDefine D;
    D.IsNew = false;
    D.Schema = {Schema, false};
    D.Name = {Name, false};
    // Taken from the catalog and not from the parameter, which is empty when the search goes by
    // schema and name only.
    D.Table = {Q.FieldByName(u"tabname"_s).AsString(), false};
    const QString Contype = Q.FieldByName(u"contype"_s).AsString();
    D.Type = ConstTypeOfContype(Contype);
    const QString ConOid = Q.FieldByName(u"conoid"_s).AsString();
    D.TableOid = TOid::FromText(Q.FieldByName(u"taboid"_s).AsString());
    D.RefTableOid = TOid::FromText(Q.FieldByName(u"refoid"_s).AsString());
    D.IndexOid = TOid::FromText(Q.FieldByName(u"conindid"_s).AsString());
    D.IndexName = Q.FieldByName(u"idxname"_s).AsString();
    D.Deferrable = Q.FieldByName(u"condeferrable"_s).AsBoolean();
    D.InitiallyDeferred = Q.FieldByName(u"condeferred"_s).AsBoolean();
    // A null leaves NotValid false, so only an explicit false in the catalog marks the constraint
    // NOT VALID.
    D.NotValid = !Q.FieldByName(u"convalidated"_s).IsNull() && !Q.FieldByName(u"convalidated"_s).AsBoolean();
    // Kept apart from the text, so that no comment can be told from an empty string.
    D.HasComment = !Q.FieldByName(u"comment"_s).IsNull();
    D.Comment = Q.FieldByName(u"comment"_s).AsString();
    // Copied now because Q is closed and reused before the tablespace is needed.
    const QString Tablespace = Q.FieldByName(u"spcname"_s).AsString();
    switch (D.Type) {
        case ctCheck:
            D.CheckText = Q.FieldByName(u"consrc"_s).AsString();
            D.NoInherit = Q.FieldByName(u"connoinherit"_s).AsBoolean();
            break;
        case ctForeign:
            D.RefSchema = {Q.FieldByName(u"refschema"_s).AsString(), false};
            D.RefTable = {Q.FieldByName(u"reftable"_s).AsString(), false};
            // For a foreign key conindid is the index on the referenced table, so the joined index
            // name belongs there.
            D.RefIndex = {D.IndexName, false};
            D.DeleteAction = ConstActionOfCode(Q.FieldByName(u"confdeltype"_s).AsString());
            D.UpdateAction = ConstActionOfCode(Q.FieldByName(u"confupdtype"_s).AsString());
            D.MatchFull = Q.FieldByName(u"confmatchtype"_s).AsString() == u"f";
            break;
        case ctPrimary:
        case ctUnique:
        case ctExclude:
            D.ClusterOn = Q.FieldByName(u"indisclustered"_s).AsBoolean();
            D.ReplicaIdentity = Q.FieldByName(u"indisreplident"_s).AsBoolean();
            D.NullsNotDistinct = Q.FieldByName(u"indnullsnotdistinct"_s).AsBoolean();
            D.ExcludeWhere = Q.FieldByName(u"indpred"_s).AsString();
            // Upper case matches the combo's entries and the "BTREE" comparison in
            // LoadExcludeRows.
            D.AccessMethod = Q.FieldByName(u"amname"_s).AsString().toUpper();
            break;
    }
    Q.Close();

    if (D.Type == ctPrimary || D.Type == ctUnique || D.Type == ctExclude) {
        D.Tablespace = {Tablespace, false};
        // pg_class.reltablespace is 0 for an index in the database's default tablespace, so the
        // join finds no name and it is read from the database instead.
        if (Tablespace.isEmpty()) {
            OpenBound(Q, SQL.SpaceDef, {{u"DATABASE", Database}});
            if (!Q.Eof()) D.Tablespace.Text = Q.Fields(0).AsString();
            Q.Close();
        }
        QStringList Keys;
        LoadConstIndexColumns(Conn, DBVer, D.IndexOid, Keys, &D.IncludeColumns);
        // An exclusion's elements can be expressions with their own operators, so LoadExcludeRows
        // reads them; only its INCLUDE columns are taken from this call.
        if (D.Type != ctExclude) D.KeyColumns = Keys;
        OpenBound(Q, SQL.IndexOptions, {{u"INDOID", D.IndexOid.Text()}});
        for (Q.First(); !Q.Eof(); Q.Next())
            D.IndexOptions << Q.Fields(0).AsString() + u'=' + Q.Fields(1).AsString();
        Q.Close();
    }
    if (D.Type == ctForeign) {
        OpenBound(Q, SQL.FKPairs, {{u"CONOID", ConOid}});
        // The query returns the local column first, but TConstFKPair starts with the referenced
        // one, so the fields are swapped: a column a referencing id becomes {id, a}.
        for (Q.First(); !Q.Eof(); Q.Next())
            D.Pairs << TConstFKPair{Q.Fields(1).AsString(), Q.Fields(0).AsString()};
        Q.Close();
    }
    if (D.Type == ctExclude) LoadExcludeRows(Q, SQL, D, ConOid);
    return D;
}
