/*
 * Loads one table's catalog definition into a TTableDefine through query objects whose texts are
 * fixed once, in the constructor, by the server version. ReadTable resets the record and stores
 * the schema and name; the column, constraint and policy bodies bind those stored names, so it has
 * to run first. The bodies run inside WithCatalogSearchPath, once for all three in Read or once
 * per part in ReadColumns, ReadConstraints and ReadPolicies. Result fields are read by position,
 * so a select list and the body that reads it must change together.
 */
#include "objwin/table/ftable_define.h"

#include <array>

#include "core/kxmainintf.h"
#include "core/kxsub_catalog_types.h"
#include "objwin/table/ftrigger_source.h"
#include "objwin/table/rstorage.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

using namespace Qt::StringLiterals;

namespace {

// The types whose grid text carries their fractional-second precision.
constexpr std::array<QStringView, 8> PrecisionTimeTypes = {
    u"time with time zone",         u"time with time zone[]",         u"time without time zone",
    u"time without time zone[]",    u"timestamp with time zone",      u"timestamp with time zone[]",
    u"timestamp without time zone", u"timestamp without time zone[]",
};

// The elements of a one-dimensional array literal as the server writes it ({a,"b c",NULL});
// a NULL element comes back empty.
QStringList ArrayElements(const QString& Text) {
    // A pass of the loop takes one element and steps over the comma behind it. For {a,"b c",NULL}
    // End is 13: "a" is read at 1, the quoted "b c" starts at 3, and the bare NULL runs from 9 to
    // End.
    QStringList Items;
    // The size test comes first because front() and back() need a non-empty string. Text without
    // the braces, including an empty string, gives an empty list.
    if (Text.size() < 2 || Text.front() != u'{' || Text.back() != u'}') return Items;
    const qsizetype End = Text.size() - 1;
    qsizetype I = 1;
    while (I < End) {
        QString Item;
        if (Text.at(I) == u'"') {
            for (++I; I < End && Text.at(I) != u'"'; ++I) {
                // A backslash makes the next character literal, so an escaped quote becomes part
                // of the name and does not end the element.
                if (Text.at(I) == u'\\' && I + 1 < End) ++I;
                Item += Text.at(I);
            }
            ++I;  // the closing quote
        } else {
            const qsizetype Comma = Text.indexOf(u',', I);
            // The last element has no comma after it and stops at End, which keeps the closing
            // brace out of the name.
            const qsizetype Stop = Comma < 0 || Comma > End ? End : Comma;
            Item = Text.mid(I, Stop - I);
            // An unquoted NULL is the null element. A column really named NULL is written in
            // quotes by the server and so takes the other branch.
            if (Item == u"NULL") Item.clear();
            I = Stop;
        }
        Items << Item;
        ++I;  // the comma
    }
    return Items;
}

// Gives a null QChar for empty text, where front() may not be called. Optional one-letter codes
// such as identity or generation thus compare unequal to every letter.
QChar FirstChar(const TFDField& F) {
    const QString S = F.AsString();
    return S.isEmpty() ? QChar() : S.front();
}

// The text of Definition after the first Marker, empty when it has none.
QString After(const QString& Definition, QStringView Marker) {
    // With the marker " USING ", the text "EXCLUDE USING gist (during WITH &&)" gives "gist
    // (during WITH &&)".
    const qsizetype At = Definition.indexOf(Marker);
    return At < 0 ? QString() : Definition.mid(At + Marker.size());
}

// The names come from the record, so a part loaded later queries the same table that ReadTable
// stored. TableParam exists because qryConst1 calls its parameter TABNAME while the others use
// TBLNAME.
void Bind(TFDQuery& Q, const TTableDefine& D, const QString& TableParam = u"TBLNAME"_s) {
    Q.ParamByName(u"SCHEMA"_s).SetAsString(D.Schema);
    Q.ParamByName(TableParam).SetAsString(D.Name);
}

}  // namespace

// Letters follows the index order SELECT, INSERT, UPDATE, DELETE. A policy with 'w' is marked at
// index 2 and nowhere else, one with '*' at all four; an index outside 0 to 3 gives an empty
// string before the array is touched.
QString TTablePolicyDefine::CommandMark(int Index) const {
    static constexpr char16_t Letters[] = {u'r', u'a', u'w', u'd'};
    if (Index < 0 || Index > 3) return QString();
    return Command == u'*' || Command == QChar(Letters[Index]) ? u"*"_s : QString();
}

// Searches by value because attnum is not a list index: after column 2 is dropped, attnum 3 sits
// at index 1. The pointer refers into Columns and is invalid once the columns are read again.
const TTableColumnDefine* TTableDefine::ColumnByAttNum(int AttNum) const {
    for (const TTableColumnDefine& C : Columns)
        if (C.AttNum == AttNum) return &C;
    return nullptr;
}

// The reader's queries, their texts set once by the server version.
struct TTableDefineReader::TQueries {
    // All the queries are built on one connection, the same one whose search path is switched
    // around the bodies.
    explicit TQueries(TFDConnection* C)
        : qryTable(C),
          qryColumn(C),
          qryConst1(C),
          qryConst2(C),
          qryConst3(C),
          qrySpaceDef(C),
          qryConstRef(C),
          qryPolicy(C),
          qryRole(C),
          qryParent(C) {}
    TFDQuery qryTable, qryColumn, qryConst1, qryConst2, qryConst3, qrySpaceDef, qryConstRef, qryPolicy,
        qryRole, qryParent;
};

// The texts are chosen here and not revisited, so a reader fits the server version its owner
// reported at construction. Where an older catalog lacks a column, a constant takes its place in
// the select list, so the field positions are the same for all versions.
TTableDefineReader::TTableDefineReader(TfrmObjectIntf& Owner)
    : FOwner(Owner), FQ(std::make_unique<TQueries>(&Owner.dbsMain())) {
    const int Ver = Owner.DBVer();
    // Picks S1 from the given version on, S2 below it: with Ver 90600, From(100000, S1, S2) yields
    // S2.
    auto From = [Ver](int Version, const QString& S1, const QString& S2) { return Ver >= Version ? S1 : S2; };

    // The LEFT JOINs keep the row of a table that has no comment or no tablespace of its own. The
    // relkind filter leaves out views, indexes and sequences, so such a name counts as not found.
    FQ->qryTable.SetSQL(
        u"SELECT D.description, TS.spcname, D.objsubid, "_s +
        From(90100, u"C.relpersistence, "_s, u"CASE WHEN C.relistemp THEN 't' ELSE '' END table_kind, "_s) +
        u"C.relisshared, C.reltoastrelid, C.relkind, C.oid, "_s +
        From(90500, u"C.relrowsecurity, C.relforcerowsecurity, "_s, u"false, false, "_s) +
        From(100000, u"C.relispartition "_s, u"false "_s) +
        u"FROM pg_class C LEFT JOIN pg_namespace NS ON C.relnamespace = NS.oid "
        u"LEFT JOIN pg_description D ON C.oid = D.objoid AND D.classoid = 'pg_class'::regclass AND "
        u"D.objsubid = 0 "
        u"LEFT JOIN pg_tablespace TS ON C.reltablespace = TS.oid "
        u"WHERE C.relkind IN ('r', 't', 'f', 'p') AND NS.nspname = :SCHEMA AND C.relname = :TBLNAME "
        u"ORDER BY D.objsubid"_s);

    // The numbers inside format_type's parentheses: "(20)", "(10,2)", "(3)".
    const QString Typed = u"format_type(ColInf.atttypid, ColInf.atttypmod)"_s;
    // A default without column references (generation expressions have them) needs no
    // deparse context over every column of the table, which costs a pg_get_expr call per
    // column on a wide table.
    const QString ExprRelation = u"CASE WHEN Def.adbin::text LIKE '%{VAR %' THEN Def.adrelid ELSE 0 END"_s;
    // Takes the first number in the parentheses: 10 for numeric(10,2), 20 for character
    // varying(20), null for a type without a modifier. The scale pattern used below also accepts a
    // minus sign, as numeric scales can be negative.
    const QString Length = u"substring("_s + Typed + u" from '\\((\\d+)')"_s;
    // A table has at most one primary key, so joining it does not multiply the column rows;
    // key_column is null for columns outside it. The collation join matches only when the column's
    // collation differs from its type's, and attnum > 0 leaves out the system columns.
    FQ->qryColumn.SetSQL(
        u"SELECT ColInf.attname, format_type(ColInf.atttypid, NULL) AS type_name, TypOwn.rolname AS type_owner, "_s +
        Length + u" AS col_length1, substring("_s + Typed + u" from '\\(\\d+,(-?\\d+)\\)') AS col_scale, "_s +
        u"CASE WHEN ColInf.attnotnull THEN '1' ELSE '' END AS attnotnull, "
        u"pg_get_expr(Def.adbin, "_s +
        ExprRelation +
        u") AS default_value, "
        u"ColDesc.description AS column_comment, "_s +
        Length + u" AS col_length2, 'C' AS char_unit, "_s +
        u"CASE WHEN ColInf.attnum = ANY(PK.conkey) THEN ColInf.attname END AS key_column, "
        u"ColInf.atttypmod, ColInf.attnum, "_s +
        From(100000, u"ColInf.attidentity, "_s, u"'' AS attidentity, "_s) +
        From(120000, u"ColInf.attgenerated, "_s, u"'' AS attgenerated, "_s) +
        From(90100, u"Coll.collname, CollNS.nspname AS collschema "_s,
             u"NULL AS collname, NULL AS collschema "_s) +
        u"FROM pg_attribute ColInf JOIN pg_class Tbl ON Tbl.oid = ColInf.attrelid "
        u"JOIN pg_namespace NS ON NS.oid = Tbl.relnamespace "
        u"LEFT JOIN pg_type Typ ON Typ.oid = ColInf.atttypid LEFT JOIN pg_roles TypOwn ON TypOwn.oid = "
        u"Typ.typowner "
        u"LEFT JOIN pg_attrdef Def ON Def.adrelid = ColInf.attrelid AND Def.adnum = ColInf.attnum "
        u"LEFT JOIN pg_description ColDesc ON ColDesc.objoid = ColInf.attrelid "
        u"AND ColDesc.classoid = 'pg_class'::regclass AND ColDesc.objsubid = ColInf.attnum "
        u"LEFT JOIN pg_constraint PK ON PK.conrelid = Tbl.oid AND PK.contype = 'p' "_s +
        From(90100,
             u"LEFT JOIN pg_collation Coll ON Coll.oid = ColInf.attcollation AND ColInf.attcollation <> "
             u"Typ.typcollation "
             u"LEFT JOIN pg_namespace CollNS ON CollNS.oid = Coll.collnamespace "_s,
             QString()) +
        u"WHERE NS.nspname = :SCHEMA AND Tbl.relname = :TBLNAME "
        u"AND ColInf.attnum > 0 AND ColInf.attisdropped = 'false' ORDER BY ColInf.attnum"_s);

    // Every constraint of the table with its definition and, for keys, its columns in key order.
    FQ->qryConst1.SetSQL(
        u"SELECT C.conname, C.contype, pg_get_expr(C.conbin, C.conrelid) as consrc, N.nspname, CL.relname, "
        u"C.confdeltype, pg_get_constraintdef(C.oid) AS constraintdef, C.oid, "
        u"ARRAY(SELECT A.attname FROM generate_subscripts(C.conkey, 1) K(i) JOIN pg_attribute A "
        u"ON A.attrelid = C.conrelid AND A.attnum = C.conkey[K.i] ORDER BY K.i) AS keycols "
        u"FROM pg_constraint C LEFT JOIN pg_namespace N ON N.oid = C.connamespace "
        u"LEFT JOIN pg_class CL ON CL.oid = C.conindid "
        u"JOIN pg_class T ON T.oid = C.conrelid JOIN pg_namespace TN ON TN.oid = T.relnamespace "
        u"WHERE TN.nspname = :SCHEMA AND T.relname = :TABNAME ORDER BY C.conname"_s);

    // The indexes that back none of the table's own key, unique or exclusion constraints, with
    // the text of each index column: pg_get_indexdef's for an expression, and for a plain
    // column the name quoted as pg_get_indexdef quotes it (each call of it deparses against
    // every column of the table).
    FQ->qryConst2.SetSQL(
        u"SELECT N.nspname, C.relname, I.indisunique, I.indexrelid, pg_get_indexdef(I.indexrelid) AS "
        u"indexdef, "
        u"(SELECT string_agg(CASE WHEN I.indkey[K.k - 1] = 0 THEN pg_get_indexdef(I.indexrelid, K.k, false) "
        u"ELSE quote_ident(A.attname) END, ', ' ORDER BY K.k) FROM generate_series(1, I.indnatts) K(k) "
        u"LEFT JOIN pg_attribute A ON A.attrelid = I.indrelid AND A.attnum = I.indkey[K.k - 1]) AS "
        u"index_colname "
        u"FROM pg_index I JOIN pg_class C ON C.oid = I.indexrelid "
        u"JOIN pg_namespace N ON N.oid = C.relnamespace "
        u"JOIN pg_class T ON T.oid = I.indrelid JOIN pg_namespace TN ON TN.oid = T.relnamespace "
        u"WHERE C.relkind IN ('i', 'I') AND TN.nspname = :SCHEMA AND T.relname = :TBLNAME "
        u"AND NOT EXISTS(SELECT con.oid FROM pg_constraint con WHERE con.conindid = C.oid "
        u"AND con.conrelid = T.oid AND con.contype IN ('p', 'u', 'x')) "
        u"ORDER BY C.relname"_s);

    // The tgisinternal test drops the triggers the server makes itself, for example to enforce
    // foreign keys.
    FQ->qryConst3.SetSQL(
        u"SELECT N.nspname, T.tgname, T.oid, pg_get_triggerdef(T.oid) AS triggerdef FROM pg_trigger T "
        u"LEFT JOIN pg_class C ON C.oid = T.tgrelid LEFT JOIN pg_namespace N ON N.oid = C.relnamespace "
        u"WHERE N.nspname = :SCHEMA AND C.relname = :TBLNAME AND T.tgisinternal = False ORDER BY T.tgname"_s);

    // Needed because a table in the database's default tablespace has no tablespace recorded in
    // pg_class.
    FQ->qrySpaceDef.SetSQL(
        u"SELECT T.spcname FROM pg_database D LEFT JOIN pg_tablespace T ON D.dattablespace = T.OID "
        u"WHERE D.datname = :DATABASE"_s);

    // Looks at foreign keys from the referenced side through confrelid. A key that points back to
    // its own table therefore shows up here and among the table's constraints.
    FQ->qryConstRef.SetSQL(
        u"SELECT N.nspname, C.conname FROM pg_constraint C LEFT JOIN pg_namespace N ON C.connamespace = "
        u"N.oid "
        u"LEFT JOIN pg_class CL ON C.confrelid = CL.oid LEFT JOIN pg_namespace CN ON CL.relnamespace = "
        u"CN.oid "
        u"WHERE C.contype = 'f' AND CN.nspname = :SCHEMA AND CL.relname = :TBLNAME ORDER BY N.nspname, C.conname"_s);

    // Starting from pg_class with a LEFT JOIN returns one row, with a null policy name, even for a
    // table without policies, so the row security flag can still be read. The text is set on older
    // servers too, but PoliciesBody runs it only where pg_policy exists.
    FQ->qryPolicy.SetSQL(
        u"SELECT CLS.relrowsecurity, POL.polname, POL.polcmd, array_to_string(POL.polroles , ',' ) AS "
        u"ROLEOID, "
        u"pg_get_expr(POL.polqual, POL.polrelid) AS Qual, pg_get_expr(POL.polwithcheck, POL.polrelid) AS WithCheck, "_s +
        From(100000, u"POL.polpermissive "_s, u"true AS polpermissive "_s) +
        u"FROM pg_class CLS LEFT JOIN pg_namespace NMS ON CLS.relnamespace = NMS.oid "
        u"LEFT JOIN pg_policy POL ON CLS.oid = POL.polrelid "
        u"WHERE NMS.nspname = :SCHEMA AND CLS.relname = :TBLNAME ORDER BY POL.polname"_s);

    // The roles of the policies, by oid (a name may hold commas and blanks).
    FQ->qryRole.SetSQL(
        u"SELECT oid, rolname, rolcanlogin FROM pg_roles WHERE oid = ANY(CAST(:ROLEOIDS AS oid[])) "
        u"ORDER BY rolname"_s);

    // Finds direct parents only, not grandparents. A table may inherit from several, and inhseqno
    // keeps them in declaration order.
    FQ->qryParent.SetSQL(
        u"SELECT PN.nspname, P.relname FROM pg_inherits I JOIN pg_class C ON C.oid = I.inhrelid "
        u"JOIN pg_namespace N ON N.oid = C.relnamespace JOIN pg_class P ON P.oid = I.inhparent "
        u"JOIN pg_namespace PN ON PN.oid = P.relnamespace "
        u"WHERE N.nspname = :SCHEMA AND C.relname = :TBLNAME ORDER BY I.inhseqno"_s);
}

// Defined here because TQueries is incomplete in the header, and unique_ptr needs the full type to
// delete it.
TTableDefineReader::~TTableDefineReader() = default;

bool TTableDefineReader::Read(const QString& Schema, const QString& Name, TTableDefine& Define) {
    // When the table is missing, the record holds just the schema and name asked for, and no
    // further part is read.
    if (!ReadTable(Schema, Name, Define)) return false;
    // The three bodies are called directly so that they share one switch of the search path, where
    // the public part methods would switch it once each.
    WithCatalogSearchPath(FOwner.dbsMain(), [&] {
        ColumnsBody(Define);
        ConstraintsBody(Define);
        PoliciesBody(Define);
    });
    // Runs after the search path block, outside the pg_catalog-only setting. Storage stays null if
    // an earlier step raises.
    Define.Storage = std::make_shared<TStorageDefine>(ReadStorageDefine(FOwner, Schema, Name, 45));
    return true;
}

// The server prints names qualified unless they are on the search path; the texts are read
// with pg_catalog alone on it, so that they name every schema whatever the logon schema.
void TTableDefineReader::ReadColumns(TTableDefine& Define) {
    // Replaces the column list alone, so it can be repeated without disturbing the other parts.
    WithCatalogSearchPath(FOwner.dbsMain(), [&] { ColumnsBody(Define); });
}

// Also refills indexes, triggers, references and the primary key's name and columns. The Key flag
// of a column comes from ColumnsBody, so after a key change both parts have to be read again.
void TTableDefineReader::ReadConstraints(TTableDefine& Define) {
    WithCatalogSearchPath(FOwner.dbsMain(), [&] { ConstraintsBody(Define); });
}

// Refreshes RowSecurity along with the policies, but ForceRowSecurity is set by ReadTable alone.
void TTableDefineReader::ReadPolicies(TTableDefine& Define) {
    WithCatalogSearchPath(FOwner.dbsMain(), [&] { PoliciesBody(Define); });
}

bool TTableDefineReader::ReadTable(const QString& Schema, const QString& Name, TTableDefine& Define) {
    // Drops everything from an earlier read, including the shared Storage pointer. Schema and Name
    // must not refer to Define's own fields, since this reset would empty them before they are
    // copied.
    Define = TTableDefine();
    Define.Schema = Schema;
    Define.Name = Name;
    {
        TFDQuery& Q = FQ->qryTable;
        TFDQueryCloser Closer(Q);
        Bind(Q, Define);
        Q.Open();
        // The record keeps Found at false here, and Closer still goes out of scope normally.
        if (Q.Eof()) return false;
        Define.Found = true;
        Define.Comment = Q.Fields(0).AsString();
        Define.Tablespace = Q.Fields(1).AsString();
        // Before 9.1 the query yields 't' or an empty text, so a permanent table gets a null
        // character here, not 'p'.
        Define.Persistence = FirstChar(Q.Fields(3));
        Define.ToastRelation = TOid::FromText(Q.Fields(5).AsString());
        Define.RelKind = FirstChar(Q.Fields(6));
        Define.Oid = TOid::FromText(Q.Fields(7).AsString());
        Define.RowSecurity = Q.Fields(8).AsBoolean();
        Define.ForceRowSecurity = Q.Fields(9).AsBoolean();
        Define.IsPartition = Q.Fields(10).AsBoolean();
    }
    // The database default is looked up only when the table names no tablespace; otherwise
    // DefaultTablespace stays empty.
    if (Define.Tablespace.isEmpty()) {
        TFDQuery& Q = FQ->qrySpaceDef;
        TFDQueryCloser Closer(Q);
        Q.ParamByName(u"DATABASE"_s).SetAsString(FOwner.dbsMain().Params().Value(u"Database"_s));
        Q.Open();
        if (!Q.Eof()) Define.DefaultTablespace = Q.Fields(0).AsString();
    }
    {
        TFDQuery& Q = FQ->qryParent;
        TFDQueryCloser Closer(Q);
        Bind(Q, Define);
        for (Q.Open(); !Q.Eof(); Q.Next())
            Define.Parents.append({Q.Fields(0).AsString(), Q.Fields(1).AsString()});
    }
    return true;
}

void TTableDefineReader::ColumnsBody(TTableDefine& Define) {
    Define.Columns.clear();
    TFDQuery& Q = FQ->qryColumn;
    TFDQueryCloser Closer(Q);
    Bind(Q, Define);
    // Counts loaded rows and not attnums: columns with attnum 1, 3 and 4 get positions 1, 2 and 3.
    int Position = 0;
    for (Q.Open(); !Q.Eof(); Q.Next()) {
        TTableColumnDefine C;
        C.Position = ++Position;
        C.Name = Q.Fields(0).AsString();
        C.TypeName = Q.Fields(1).AsString();
        C.TypeOwner = Q.Fields(2).AsString();
        C.Length1 = Q.Fields(3).AsString();
        C.Scale = Q.Fields(4).AsString();
        C.TypMod = Q.Fields(11).AsInteger();
        C.AttNum = Q.Fields(12).AsInteger();
        // TypeName was formatted with a NULL modifier and so lacks any precision or interval
        // fields. For these types the shown text is built from TypMod; the rest keep the plain
        // name.
        if (TypeInTable(PrecisionTimeTypes, C.TypeName))
            C.TypeText = FormatTypeName(C.TypeName, C.TypMod);
        else if (C.TypeName == u"interval" || C.TypeName == u"interval[]")
            C.TypeText = AppendIntervalFields(C.TypeName, C.TypMod);
        else
            C.TypeText = C.TypeName;
        // TypeText is an input and must be set first. The fields passed are the length twice
        // (col_length1 and col_length2), the scale and the length unit.
        C.SizeText = FormatColumnSize(C.TypeText, Q.Fields(3), Q.Fields(8), Q.Fields(4), &Q.Fields(9));
        C.NotNull = Q.Fields(5).AsString() == u"1";
        C.Default = Q.Fields(6).AsString().trimmed();
        // An explicit DEFAULT NULL counts as no default. The match is exact, so a cast form such
        // as NULL::character varying is kept as a default.
        if (C.Default == u"NULL") C.Default.clear();
        C.Comment = Q.Fields(7).AsString();
        // key_column holds the column's name for a key column and null otherwise, so the null test
        // is the whole answer.
        C.Key = !Q.Fields(10).IsNull();
        C.Identity = FirstChar(Q.Fields(13));
        C.Generated = FirstChar(Q.Fields(14));
        C.Collation = Q.Fields(15).AsString();
        C.CollationSchema = Q.Fields(16).AsString();
        Define.Columns.append(C);
    }
}

void TTableDefineReader::ConstraintsBody(TTableDefine& Define) {
    // All lists are emptied before the first query, so a repeated call does not append duplicates.
    Define.Constraints.clear();
    Define.Indexes.clear();
    Define.Triggers.clear();
    Define.References.clear();
    Define.PrimaryColumns.clear();
    Define.PrimaryKeyName.clear();
    {
        TFDQuery& Q = FQ->qryConst1;
        TFDQueryCloser Closer(Q);
        Bind(Q, Define, u"TABNAME"_s);
        for (Q.Open(); !Q.Eof(); Q.Next()) {
            TTableTreeNode N;
            N.Root = TTableNodeRoot::Constraint;
            N.Image = 66;
            N.Name = Q.Fields(0).AsString();
            N.ConType = FirstChar(Q.Fields(1));
            N.FullDefinition = Q.Fields(6).AsString();
            N.Oid = TOid::FromText(Q.Fields(7).AsString());
            // Keeps the order of the constraint and not of the table: PRIMARY KEY (b, a) gives b,
            // a.
            N.Columns = ArrayElements(Q.Fields(8).AsString());
            const QString Schema = Q.Fields(3).AsString();
            switch (N.ConType.unicode()) {
                case u'c':
                    N.KindText = u"CHECK"_s;
                    // The bare expression from conbin, without the word CHECK; the full clause
                    // stays in FullDefinition.
                    N.Definition = Q.Fields(2).AsString();
                    break;
                case u'p':
                    N.KindText = u"PRIMARY KEY"_s;
                    // "PRIMARY KEY " is 12 characters, so "PRIMARY KEY (id)" leaves "(id)". The
                    // server's text must start with exactly these words for the cut to fit.
                    N.Definition = N.FullDefinition.mid(12);
                    Define.PrimaryColumns = N.Columns;
                    Define.PrimaryKeyName = N.Name;
                    break;
                case u'u':
                    N.KindText = u"UNIQUE"_s;
                    // "UNIQUE " is 7 characters, so "UNIQUE (a, b)" leaves "(a, b)".
                    N.Definition = N.FullDefinition.mid(7);
                    break;
                case u'f':
                    N.KindText = u"FOREIGN KEY"_s;
                    // "FOREIGN KEY " is also 12 characters; what remains is the column list
                    // followed by the REFERENCES clause.
                    N.Definition = N.FullDefinition.mid(12);
                    N.Schema = Schema;
                    break;
                case u'x':
                    N.KindText = u"EXCLUDE"_s;
                    N.Definition = After(N.FullDefinition, u" USING ");
                    N.Schema = Schema;
                    break;
                default:
                    // Continues the row loop and not just the switch, so the half-filled node is
                    // dropped.
                    continue;  // constraint triggers and the like have no node
            }
            // Puts the primary key first while the others keep the query's name order: a_check,
            // t_pkey, z_fk becomes t_pkey, a_check, z_fk.
            if (N.ConType == u'p')
                Define.Constraints.prepend(N);
            else
                Define.Constraints.append(N);
        }
    }
    {
        TFDQuery& Q = FQ->qryConst2;
        TFDQueryCloser Closer(Q);
        Bind(Q, Define);
        for (Q.Open(); !Q.Eof(); Q.Next()) {
            TTableTreeNode N;
            N.Root = TTableNodeRoot::Index;
            N.Image = 46;
            N.Schema = Q.Fields(0).AsString();
            N.Name = Q.Fields(1).AsString();
            N.Unique = Q.Fields(2).AsBoolean();
            N.KindText = N.Unique ? u"UNIQUE INDEX"_s : u"NONUNIQUE INDEX"_s;
            N.Oid = TOid::FromText(Q.Fields(3).AsString());
            N.FullDefinition = Q.Fields(4).AsString();
            // The column list without parentheses, unlike the key constraints' texts. Sort
            // directions, operator classes and a partial index's condition appear only in
            // FullDefinition.
            N.Definition = Q.Fields(5).AsString();
            Define.Indexes.append(N);
        }
    }
    {
        TFDQuery& Q = FQ->qryConst3;
        TFDQueryCloser Closer(Q);
        Bind(Q, Define);
        for (Q.Open(); !Q.Eof(); Q.Next()) {
            TTableTreeNode N;
            N.Root = TTableNodeRoot::Trigger;
            N.Image = 57;
            N.KindText = u"TRIGGER"_s;
            // A trigger has no schema of its own, so this is its table's. Definition stays empty
            // for triggers.
            N.Schema = Q.Fields(0).AsString();
            N.Name = Q.Fields(1).AsString();
            N.Oid = TOid::FromText(Q.Fields(2).AsString());
            N.FullDefinition = Q.Fields(3).AsString();
            Define.Triggers.append(N);
        }
    }
    {
        TFDQuery& Q = FQ->qryConstRef;
        TFDQueryCloser Closer(Q);
        Bind(Q, Define);
        for (Q.Open(); !Q.Eof(); Q.Next())
            Define.References.append({Q.Fields(0).AsString(), Q.Fields(1).AsString()});
    }
}

void TTableDefineReader::PoliciesBody(TTableDefine& Define) {
    Define.Policies.clear();
    // Cleared before the version test and set again only after the policy rows are in, so an empty
    // list with PoliciesRead true means the table has no policies, while false means they were not
    // read.
    Define.PoliciesRead = false;
    if (!HasPolicies(FOwner.DBVer())) return;
    QStringList AllOids;
    {
        TFDQuery& Q = FQ->qryPolicy;
        TFDQueryCloser Closer(Q);
        Bind(Q, Define);
        for (Q.Open(); !Q.Eof(); Q.Next()) {
            Define.RowSecurity = Q.Fields(0).AsBoolean();
            // This is the single row of a table without policies; its flag has been taken above
            // and there is no policy to add.
            if (Q.Fields(1).IsNull()) continue;
            TTablePolicyDefine P;
            P.Name = Q.Fields(1).AsString();
            P.Command = FirstChar(Q.Fields(2));
            // The stored roles arrive as text such as "16384,16390". The oids go into the policy
            // as they stand and into AllOids for one shared name lookup.
            for (const QString& Oid : Q.Fields(3).AsString().split(u',', Qt::SkipEmptyParts)) {
                P.RoleOids.append(TOid::FromText(Oid.trimmed()));
                AllOids << Oid.trimmed();
            }
            P.Using = Q.Fields(4).AsString();
            P.WithCheck = Q.Fields(5).AsString();
            P.Permissive = Q.Fields(6).AsBoolean();
            Define.Policies.append(P);
        }
    }
    Define.PoliciesRead = true;
    AllOids.removeDuplicates();
    // Oid 0 is PUBLIC, which has no pg_roles row. It leaves the lookup list but stays in the
    // policy's RoleOids, where PUBLIC can still be recognised.
    AllOids.removeAll(u"0"_s);
    // When all policies apply to PUBLIC alone, no role query runs and RoleText stays empty.
    if (AllOids.isEmpty()) return;
    TFDQuery& Q = FQ->qryRole;
    TFDQueryCloser Closer(Q);
    // Builds an array literal such as {16384,16390} for the cast to oid[], so one query serves all
    // policies whatever the number of roles.
    Q.ParamByName(u"ROLEOIDS"_s).SetAsString(u'{' + AllOids.join(u',') + u'}');
    QList<TTablePolicyRole> Roles;
    for (Q.Open(); !Q.Eof(); Q.Next())
        Roles.append(
            {TOid::FromText(Q.Fields(0).AsString()), Q.Fields(1).AsString(), Q.Fields(2).AsBoolean()});
    // Hands the roles back to the policies by oid. Walking Roles in its name order, not RoleOids
    // in stored order, sorts the names: oids 20 (web) and 30 (app) give "app, web". An oid without
    // a pg_roles row adds no name.
    for (TTablePolicyDefine& P : Define.Policies) {
        QStringList Names;
        for (const TTablePolicyRole& R : Roles)
            if (P.RoleOids.contains(R.Oid)) {
                P.Roles.append(R);
                Names << R.Name;
            }
        P.RoleText = Names.join(u", "_s);
    }
}
