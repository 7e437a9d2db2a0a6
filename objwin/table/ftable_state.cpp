/*
 * Gathers what the statement builders need to know about a table into plain values and quotes its
 * names for them. ReadTableKept fetches from the catalog the settings that the loaded record
 * lacks, and TableStateFromDefine joins them with the record and the global options into a
 * TTableState. TableGridRows produces the same kind of rows from a live grid, with the user's
 * edits marked. The quoting methods then use those marks and the state's flags to tell catalog
 * names from typed ones, which follow different rules.
 */
#include "objwin/table/ftable_state.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "controls/kxgrid.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"

using namespace Qt::StringLiterals;

namespace {

// A text[] sent as array_to_json(...)::text: its elements, empty for NULL.
QStringList JsonTexts(const TFDField& F) {
    QStringList Items;
    if (F.IsNull()) return Items;
    // JSON keeps elements that contain commas or quotes whole, with no array literal to parse:
    // ["fillfactor=70"] gives the one item fillfactor=70. A text that does not parse gives an
    // empty list, not an error.
    for (const QJsonValue& V : QJsonDocument::fromJson(F.AsString().toUtf8()).array()) Items << V.toString();
    return Items;
}

}  // namespace

// Searches by attnum because the list index will not do: dropped columns leave gaps in the
// numbers. The pointer leads into Columns and holds only until that list changes; nullptr means no
// such column.
const TTableColumnKept* TTableKept::Column(int AttNum) const {
    for (const TTableColumnKept& C : Columns)
        if (C.AttNum == AttNum) return &C;
    return nullptr;
}

const TTableConstraintKept* TTableKept::Constraint(TOid Oid) const {
    for (const TTableConstraintKept& C : Constraints)
        if (C.Oid == Oid) return &C;
    return nullptr;
}

void ReadTableKept(TFDConnection& Connection, int DBVer, TOid Table, TTableKept& Kept) {
    // Cleared first so that a reused value keeps nothing of an earlier table. If the table is not
    // in the catalog, Read stays false and the lists stay empty.
    Kept = TTableKept();
    // Picks the SQL by server version, S1 from Version on and S2 below it. Where the two stand for
    // result columns, S2 must supply as many placeholders as S1 has columns, because the fields
    // are read by fixed index.
    auto From = [DBVer](int Version, const QString& S1, const QString& S2) {
        return DBVer >= Version ? S1 : S2;
    };
    {
        TFDQuery Q(&Connection);
        // The parent is joined only for a partition, which has exactly one. A table with ordinary
        // inheritance may have several, and they would multiply the row; below version 10 the
        // condition is false and no parent is found. Tables that are not foreign have null server
        // and options.
        Q.SetSQL(From(100000,
                      u"SELECT CASE WHEN C.relkind = 'p' THEN pg_get_partkeydef(C.oid) END, "
                      u"pg_get_expr(C.relpartbound, C.oid), "_s,
                      u"SELECT NULL, NULL, "_s) +
                 u"PN.nspname, P.relname, S.srvname, array_to_json(F.ftoptions)::text, "
                 u"array_to_json(C.reloptions)::text, C.relreplident, pg_get_userbyid(C.relowner) "
                 u"FROM pg_class C "
                 u"LEFT JOIN pg_inherits I ON I.inhrelid = C.oid AND "_s +
                 From(100000, u"C.relispartition "_s, u"false "_s) +
                 u"LEFT JOIN pg_class P ON P.oid = I.inhparent LEFT JOIN pg_namespace PN ON PN.oid = "
                 u"P.relnamespace "
                 u"LEFT JOIN pg_foreign_table F ON F.ftrelid = C.oid "
                 u"LEFT JOIN pg_foreign_server S ON S.oid = F.ftserver "
                 u"WHERE C.oid = CAST(:OID AS oid)"_s);
        Q.ParamByName(u"OID"_s).SetAsString(Table.Text());
        Q.Open();
        if (Q.Eof()) return;
        Kept.Read = true;
        Kept.PartitionKey = Q.Fields(0).AsString();
        Kept.PartitionBound = Q.Fields(1).AsString();
        Kept.PartitionParentSchema = Q.Fields(2).AsString();
        Kept.PartitionParent = Q.Fields(3).AsString();
        Kept.ForeignServer = Q.Fields(4).AsString();
        Kept.ForeignOptions = JsonTexts(Q.Fields(5));
        Kept.RelOptions = JsonTexts(Q.Fields(6));
        const QString Replica = Q.Fields(7).AsString();
        // front() must not be called on an empty string, so ReplicaIdentity stays a null character
        // then.
        if (!Replica.isEmpty()) Kept.ReplicaIdentity = Replica.front();
        Kept.Owner = Q.Fields(8).AsString();
    }
    {
        // The column's sequence: the identity's (deptype 'i') or a serial's (deptype 'a').
        TFDQuery Q(&Connection);
        // Storage comes back null when it equals the type's default, and a null statistics target
        // becomes -1, so the builders see only real deviations. The lateral query yields at most
        // one sequence, which keeps one row per column; as 'i' sorts after 'a', the descending
        // order prefers the identity's sequence when a column has both. Fields 11 to 17 are the
        // sequence's settings, placeholders below version 10.
        Q.SetSQL(
            u"SELECT A.attnum, A.attislocal, A.attinhcount, "
            u"CASE WHEN A.attstorage <> T.typstorage THEN A.attstorage::text END, "
            u"COALESCE(A.attstattarget::int, -1), "_s +
            From(140000, u"A.attcompression::text, "_s, u"NULL, "_s) +
            u"array_to_json(A.attoptions)::text, array_to_json(A.attfdwoptions)::text, "
            u"SD.deptype::text, SN.nspname, S.relname, "_s +
            From(100000,
                 u"format_type(Q.seqtypid, NULL), Q.seqstart, Q.seqincrement, Q.seqmin, Q.seqmax, "
                 u"Q.seqcache, Q.seqcycle "_s,
                 u"NULL, 0, 0, 0, 0, 0, false "_s) +
            u"FROM pg_attribute A JOIN pg_type T ON T.oid = A.atttypid "
            u"LEFT JOIN LATERAL (SELECT D.objid, D.deptype FROM pg_depend D "
            u"JOIN pg_class DS ON DS.oid = D.objid AND DS.relkind = 'S' "
            u"WHERE D.classid = 'pg_class'::regclass AND D.refclassid = 'pg_class'::regclass "
            u"AND D.refobjid = A.attrelid AND D.refobjsubid = A.attnum AND D.deptype IN ('i', 'a') "
            u"ORDER BY D.deptype DESC LIMIT 1) SD ON true "
            u"LEFT JOIN pg_class S ON S.oid = SD.objid LEFT JOIN pg_namespace SN ON SN.oid = S.relnamespace "_s +
            From(100000, u"LEFT JOIN pg_sequence Q ON Q.seqrelid = S.oid "_s, QString()) +
            u"WHERE A.attrelid = CAST(:OID AS oid) AND A.attnum > 0 AND NOT A.attisdropped "
            u"ORDER BY A.attnum"_s);
        Q.ParamByName(u"OID"_s).SetAsString(Table.Text());
        // Dropped columns are filtered out, so AttNum may run 1, 2, 4.
        for (Q.Open(); !Q.Eof(); Q.Next()) {
            TTableColumnKept C;
            C.AttNum = Q.Fields(0).AsInteger();
            C.IsLocal = Q.Fields(1).AsBoolean();
            C.InhCount = Q.Fields(2).AsInteger();
            C.Storage = Q.Fields(3).AsString();
            C.Statistics = Q.Fields(4).AsInteger();
            C.Compression = Q.Fields(5).AsString();
            C.Options = JsonTexts(Q.Fields(6));
            C.FdwOptions = JsonTexts(Q.Fields(7));
            // An identity fills the Seq fields and a serial only the OwnedSeq names, so at most
            // one of the two sets is filled. A column without a sequence leaves both empty.
            if (Q.Fields(8).AsString() == u"i") {
                C.SeqSchema = Q.Fields(9).AsString();
                C.SeqName = Q.Fields(10).AsString();
                C.SeqType = Q.Fields(11).AsString();
                C.SeqStart = Q.Fields(12).AsLargeInt();
                C.SeqIncrement = Q.Fields(13).AsLargeInt();
                C.SeqMin = Q.Fields(14).AsLargeInt();
                C.SeqMax = Q.Fields(15).AsLargeInt();
                C.SeqCache = Q.Fields(16).AsLargeInt();
                C.SeqCycle = Q.Fields(17).AsBoolean();
            } else if (Q.Fields(8).AsString() == u"a") {
                C.OwnedSeqSchema = Q.Fields(9).AsString();
                C.OwnedSeqName = Q.Fields(10).AsString();
            }
            Kept.Columns.append(C);
        }
    }
    {
        TFDQuery Q(&Connection);
        // The index is joined only for primary key, unique and exclusion constraints. A foreign
        // key's conindid names the index of the referenced table, whose options and tablespace do
        // not belong to this one. Below version 11 the parent is read as 0.
        Q.SetSQL(u"SELECT C.oid, C.conislocal, "_s + From(110000, u"C.conparentid, "_s, u"0, "_s) +
                 u"array_to_json(IC.reloptions)::text, TS.spcname, D.description "
                 u"FROM pg_constraint C "
                 u"LEFT JOIN pg_class IC ON IC.oid = C.conindid AND C.contype IN ('p', 'u', 'x') "
                 u"LEFT JOIN pg_tablespace TS ON TS.oid = IC.reltablespace "
                 u"LEFT JOIN pg_description D ON D.objoid = C.oid AND D.classoid = 'pg_constraint'::regclass "
                 u"WHERE C.conrelid = CAST(:OID AS oid) ORDER BY C.oid"_s);
        Q.ParamByName(u"OID"_s).SetAsString(Table.Text());
        for (Q.Open(); !Q.Eof(); Q.Next()) {
            TTableConstraintKept C;
            C.Oid = TOid::FromText(Q.Fields(0).AsString());
            C.IsLocal = Q.Fields(1).AsBoolean();
            C.Parent = TOid::FromText(Q.Fields(2).AsString());
            C.IndexOptions = JsonTexts(Q.Fields(3));
            C.IndexTablespace = Q.Fields(4).AsString();
            // Tells a missing comment from the text in Comment, where a null also has to become
            // some string.
            C.HasComment = !Q.Fields(5).IsNull();
            C.Comment = Q.Fields(5).AsString();
            Kept.Constraints.append(C);
        }
    }
    // tgparentid exists from version 13 on; below it ClonedTriggers stays empty.
    if (DBVer >= 130000) {
        TFDQuery Q(&Connection);
        Q.SetSQL(
            u"SELECT oid FROM pg_trigger WHERE tgrelid = CAST(:OID AS oid) AND tgparentid <> 0 ORDER BY oid"_s);
        Q.ParamByName(u"OID"_s).SetAsString(Table.Text());
        for (Q.Open(); !Q.Eof(); Q.Next()) Kept.ClonedTriggers.append(TOid::FromText(Q.Fields(0).AsString()));
    }
}

QString TTableState::SchemaPrefix(const QString& ASchema, const QString& CompareSchema) const {
    // In a script, owner option 0 writes the schema, 1 writes it only when it differs from
    // CompareSchema, and any other value leaves it out. With 1, "public" against "public" gives
    // nothing and "sales" against "public" gives "sales.". Outside a script the option has no
    // effect.
    if (Script()) {
        if (ScriptOwner == 1 && ASchema.trimmed() == CompareSchema.trimmed()) return QString();
        if (ScriptOwner != 0 && ScriptOwner != 1) return QString();
    }
    if (ASchema.trimmed().isEmpty()) return QString();
    // A new table's schema was typed and may already carry its own quotes; an existing one's comes
    // from the catalog and goes through QuoteName.
    return (IsNew ? QuoteIdent(ASchema, UseLowerName) : QuoteName(ASchema)) + u'.';
}

QString TTableState::QuoteName(const QString& Name) const {
    // A catalog name may itself contain quote characters. Treated as typed text it would pass for
    // already quoted and name another object, so it is quoted as raw text.
    if (Name.startsWith(u'"') || IsQualifiedQuoted(Name)) return QuoteRawIdent(Name);
    return QuoteIdent(Name, UseLowerName);
}

QString TTableState::QuoteColumn(const TTableGridRow& R) const {
    const QString& N = R.Cells[TableCol::Name];
    // All three tests must hold for a catalog name: a loaded row, no changed mark, and a text
    // equal to the saved one. Otherwise the cell is taken as typed, and quotes in it count as the
    // user's own.
    if (R.Position > 0 && !R.Changed[TableCol::Name] && N == R.Saved[TableCol::Name]) return QuoteName(N);
    return QuoteIdent(N, UseLowerName);
}

QString TTableState::QuoteTable() const {
    return IsNew ? QuoteIdent(Name, UseLowerName) : QuoteName(Name);
}

const TTableColumnDefine* TTableState::LoadedColumn(const TTableGridRow& R) const {
    // Position counts from 1, so 3 means index 2. An added row has 0 and gives nullptr, as does a
    // position past the end. The pointer leads into this state's Define and must not outlive it.
    if (R.Position <= 0 || R.Position > Define.Columns.size()) return nullptr;
    return &Define.Columns.at(R.Position - 1);
}

TTableState TableStateFromDefine(const TTableDefine& D, const TTableKept& K, TSourceMode Mode) {
    TTableState S;
    S.Schema = D.Schema;
    S.Name = D.Name;
    S.IsNew = !D.Found;
    S.Define = D;
    S.Kept = K;
    for (const TTableColumnDefine& C : D.Columns) {
        TTableGridRow R;
        // The order must follow the TableCol constants, as the cells are addressed by number.
        R.Cells = {C.Key ? u"1"_s : QString(),     C.Name,    C.TypeText, C.SizeText,
                   C.NotNull ? u"1"_s : QString(), C.Default, C.Comment};
        // Equal texts and unset Changed marks make each row look freshly loaded, which QuoteColumn
        // relies on.
        R.Saved = R.Cells;
        R.Position = C.Position;
        S.Rows.append(R);
    }
    S.Rows.append(TTableGridRow());  // the input row
    // Counts grid rows, so the header and the input row are added: three columns give 5, while
    // Rows, which has no header, holds 4.
    S.SaveRowCount = int(D.Columns.size()) + 2;
    S.Temporary = D.Persistence == u't';
    // Only 'u' is unlogged, so a temporary table counts as logged here.
    S.Logged = D.Persistence != u'u';
    // A table without a tablespace of its own falls back to the default one.
    S.KeyTablespace = D.Tablespace.isEmpty() ? D.DefaultTablespace : D.Tablespace;
    S.Comment = D.Comment;
    S.SavedComment = D.Comment;
    S.UseLowerName = GlobalOption.UseLowerName;
    S.SourceMode = Mode;
    // A script follows its own storage option, every other mode the one for displayed source.
    S.StorageWanted =
        Mode == TSourceMode::smText ? GlobalScriptOption.Storage : GlobalOption.ShowStorageSource;
    S.ScriptOwner = GlobalScriptOption.Owner;
    return S;
}

QList<TTableGridRow> TableGridRows(const TkxStringGrid& Grid) {
    QList<TTableGridRow> Rows;
    // Row 0 is the header, so grid row N becomes entry N - 1. The input row at the end is
    // included.
    for (int Row = 1; Row < Grid.RowCount(); ++Row) {
        TTableGridRow R;
        for (int Col = 0; Col < TableCol::Count; ++Col) {
            R.Cells[size_t(Col)] = Grid.Cells(Col, Row);
            // Rows past the saved ones have no saved text; their Saved cells stay empty.
            if (Row < Grid.SaveRowCount()) R.Saved[size_t(Col)] = Grid.GetSaveCells(Col, Row);
            R.Changed[size_t(Col)] = Grid.GetIsChangedCell(Col, Row);
        }
        // The slot holds a plain number stored as a pointer, not an address to follow. An empty
        // slot gives 0, the mark of an added row.
        R.Position = int(reinterpret_cast<quintptr>(Grid.Objects(TableCol::Name, Row)));
        Rows.append(R);
    }
    return Rows;
}
