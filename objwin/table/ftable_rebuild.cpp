/*
 * Plans the re-creation of a table as a list of SQL lines; the code here queries the catalog but
 * leaves running the list to its caller. The catalog record supplies the reasons to refuse, and
 * together with the table state it tells which dependents to script through their own windows.
 * BuildRebuild then joins everything in an order that matters: save the rows, detach what hangs on
 * the table, drop and create it, bring the rows back, and add dependents and privileges last.
 * Statements written here end with a line holding just ";", and the statement count relies on
 * that.
 */
#include "objwin/table/ftable_rebuild.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/kxsub_catalog_types.h"
#include "core/kxsub_env.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_text.h"
#include "main/fobject_open.h"
#include "objwin/table/ftable_alter.h"
#include "objwin/table/ftable_create.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"

using namespace Qt::StringLiterals;

namespace {

// Every dependent of the table or its row type that the rebuild does not write again. What it
// writes again: the table's own indexes, constraints, defaults, triggers, rules and policies,
// the keys of other tables that reference it, the sequences its columns own, and whatever
// belongs to it internally (its row type, TOAST table, identity sequences). A view is named by
// itself rather than by its rule.
const QString DependentsSql =
    u"SELECT DISTINCT CASE WHEN W.rulename = '_RETURN' "
    u"THEN pg_describe_object('pg_class'::regclass, W.ev_class, 0) "
    u"ELSE pg_describe_object(D.classid, D.objid, D.objsubid) END "
    u"FROM pg_depend D "
    u"LEFT JOIN pg_rewrite W ON D.classid = 'pg_rewrite'::regclass AND W.oid = D.objid "
    u"WHERE ((D.refclassid = 'pg_class'::regclass AND D.refobjid = C.oid) "
    u"OR (D.refclassid = 'pg_type'::regclass AND D.refobjid = C.reltype)) "
    u"AND D.deptype NOT IN ('i', 'e', 'x', 'p') "
    u"AND NOT (D.classid = 'pg_class'::regclass AND EXISTS (SELECT FROM pg_index I "
    u"WHERE I.indexrelid = D.objid AND I.indrelid = C.oid)) "
    u"AND NOT (D.classid = 'pg_class'::regclass AND D.deptype = 'a' AND EXISTS (SELECT FROM "
    u"pg_class S WHERE S.oid = D.objid AND S.relkind = 'S')) "
    u"AND NOT (D.classid = 'pg_attrdef'::regclass AND EXISTS (SELECT FROM pg_attrdef A "
    u"WHERE A.oid = D.objid AND A.adrelid = C.oid)) "
    u"AND NOT (D.classid = 'pg_constraint'::regclass AND EXISTS (SELECT FROM pg_constraint K "
    u"WHERE K.oid = D.objid AND (K.conrelid = C.oid OR (K.contype = 'f' AND K.confrelid = C.oid)))) "
    u"AND NOT (D.classid = 'pg_trigger'::regclass AND EXISTS (SELECT FROM pg_trigger T "
    u"WHERE T.oid = D.objid AND T.tgrelid = C.oid)) "
    u"AND NOT (D.classid = 'pg_rewrite'::regclass AND W.ev_class = C.oid AND W.rulename <> '_RETURN') "
    u"AND NOT (D.classid = 'pg_policy'::regclass AND EXISTS (SELECT FROM pg_policy P "
    u"WHERE P.oid = D.objid AND P.polrelid = C.oid))"_s;

// Returns one row with one JSON text. DependentsSql is embedded as a correlated subquery: the C it
// refers to is the pg_class row of this query, so the alias must stay the same in both. An
// aggregate over no rows gives a JSON null, which the reading code takes as an empty list. Oids
// and sequence increments travel as text and are converted after parsing.
const QString CatalogSql =
    u"SELECT json_build_object("
    u"'kind', C.relkind, 'partition', C.relispartition, "
    u"'owner', pg_get_userbyid(C.relowner), 'me', current_user, 'acl', C.relacl::text[], "
    u"'columns', (SELECT json_agg(json_build_array(A.attnum, A.attacl::text[]) ORDER BY A.attnum) "
    u"FROM pg_attribute A WHERE A.attrelid = C.oid AND A.attnum > 0 AND NOT A.attisdropped "
    u"AND A.attacl IS NOT NULL), "
    u"'keys', (SELECT json_agg(json_build_array(K.oid::text, N.nspname, R.relname, K.conname) "
    u"ORDER BY N.nspname, R.relname, K.conname) FROM pg_constraint K JOIN pg_class R ON R.oid = K.conrelid "
    u"JOIN pg_namespace N ON N.oid = R.relnamespace WHERE K.contype = 'f' AND K.confrelid = C.oid "
    u"AND K.conrelid <> C.oid AND K.conparentid = 0), "
    u"'rules', (SELECT json_agg(W.rulename ORDER BY W.rulename) FROM pg_rewrite W "
    u"WHERE W.ev_class = C.oid AND W.rulename <> '_RETURN'), "
    u"'identities', (SELECT json_agg(json_build_array(A.attnum, SN.nspname, S.relname, "
    u"Q.seqincrement::text)) FROM pg_attribute A "
    u"JOIN pg_depend D ON D.classid = 'pg_class'::regclass AND D.refclassid = 'pg_class'::regclass "
    u"AND D.refobjid = C.oid AND D.refobjsubid = A.attnum AND D.deptype = 'i' "
    u"JOIN pg_class S ON S.oid = D.objid AND S.relkind = 'S' JOIN pg_sequence Q ON Q.seqrelid = S.oid "
    u"JOIN pg_namespace SN ON SN.oid = S.relnamespace "
    u"WHERE A.attrelid = C.oid AND A.attidentity <> ''), "
    u"'dependents', (SELECT json_agg(X.d ORDER BY X.d) FROM ("_s +
    DependentsSql + u") X(d))"
                    u")::text FROM pg_class C WHERE C.oid = CAST(:OID AS oid)"_s;

// A null or missing value is no array, so it gives an empty list.
QStringList Texts(const QJsonValue& V) {
    QStringList L;
    for (const QJsonValue& I : V.toArray()) L << I.toString();
    return L;
}

// The letters of an access list in GRANT order, with their privilege words.
struct TPrivilegeLetter {
    QChar Letter;
    const char16_t* Word;
};
// The case of a letter counts: 'd' is DELETE, 'D' is TRUNCATE. GrantItems walks this array, so its
// order is that of the GRANT lines, whatever order the access list has.
constexpr TPrivilegeLetter TableLetters[] = {
    {u'd', u"DELETE"}, {u'a', u"INSERT"},   {u'x', u"REFERENCES"}, {u'r', u"SELECT"},
    {u't', u"TRIGGER"}, {u'D', u"TRUNCATE"}, {u'w', u"UPDATE"},     {u'm', u"MAINTAIN"},
};
constexpr TPrivilegeLetter ColumnLetters[] = {
    {u'a', u"INSERT"}, {u'r', u"SELECT"}, {u'w', u"UPDATE"}, {u'x', u"REFERENCES"}};

// PUBLIC has to stay an unquoted keyword; in quotes it would name a role.
QString Grantee(const QString& Name) {
    return Name == u"public" ? u"PUBLIC"_s : QuoteRawIdent(Name);
}

// Writes one GRANT per privilege found, as a text line and a ";" line. Privileges "ar*w" with
// TableLetters give INSERT, then SELECT WITH GRANT OPTION, then UPDATE. Columns is either empty or
// a bracketed list with a leading space, put directly after the privilege word.
template <size_t N>
void GrantItems(const QStringList& Items, const QString& Owner, const TPrivilegeLetter (&Letters)[N],
                const QString& Object, const QString& Columns, QStringList& Lines) {
    for (const QString& Item : Items) {
        QString Who, Privileges;
        SplitAclItem(Item, Owner, Who, Privileges);
        for (const TPrivilegeLetter& L : Letters) {
            const qsizetype At = Privileges.indexOf(L.Letter);
            if (At < 0) continue;
            // A star belongs to the letter right before it, so just the next character is looked
            // at.
            const bool Option = At + 1 < Privileges.size() && Privileges.at(At + 1) == u'*';
            Lines << u"GRANT "_s + QString::fromUtf16(L.Word) + Columns + u" ON "_s + Object + u" TO "_s +
                         Grantee(Who) + (Option ? u" WITH GRANT OPTION"_s : QString())
                  << u";"_s;
        }
    }
}

// Lines of a script written into a buffer as UTF-16LE with CR LF, trailing empty lines dropped.
QStringList BufferLines(const QByteArray& Bytes) {
    // The buffer size is in bytes and a UTF-16 unit takes two, hence the halving.
    QString Text = QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2);
    Text.replace(u"\r\n"_s, u"\n"_s);
    // An empty text splits into one empty line, which the loop below removes; an empty list
    // therefore means that nothing was written.
    QStringList Lines = Text.split(u'\n');
    while (!Lines.isEmpty() && Lines.back().trimmed().isEmpty()) Lines.removeLast();
    return Lines;
}

// Counts the lines that are exactly ";". A semicolon at the end of a longer line does not count.
int Statements(const QStringList& Lines) {
    return int(Lines.count(u";"_s));
}

}  // namespace

TTableRebuildCatalog ReadRebuildCatalog(TFDConnection& Connection, TOid Table) {
    TTableRebuildCatalog C;
    TFDQuery Q(&Connection);
    Q.SetSQL(CatalogSql);
    Q.ParamByName(u"OID"_s).SetAsString(Table.Text());
    Q.Open();
    // No pg_class row has this oid: the record goes back with Found still false.
    if (Q.Eof()) return C;
    const QJsonObject O = QJsonDocument::fromJson(Q.Fields(0).AsString().toUtf8()).object();
    C.Found = true;
    const QString Kind = O.value(u"kind"_s).toString();
    if (!Kind.isEmpty()) C.RelKind = Kind.front();
    C.IsPartition = O.value(u"partition"_s).toBool();
    C.Owner = O.value(u"owner"_s).toString();
    C.CurrentUser = O.value(u"me"_s).toString();
    // Null and empty differ. A null list stands for the default privileges, which
    // GetPrivilegeStatements writes out for the owner; an empty one means that all were revoked,
    // and no table GRANT is written.
    C.AclNull = O.value(u"acl"_s).isNull();
    C.Acl = Texts(O.value(u"acl"_s));
    for (const QJsonValue& V : O.value(u"columns"_s).toArray())
        C.ColumnAcls << TTableColumnAcl{V.toArray().at(0).toInt(), Texts(V.toArray().at(1))};
    for (const QJsonValue& V : O.value(u"keys"_s).toArray()) {
        const QJsonArray A = V.toArray();
        C.ReferencingKeys << TTableReferencingKey{TOid::FromText(A.at(0).toString()), A.at(1).toString(),
                                                  A.at(2).toString(), A.at(3).toString()};
    }
    C.Rules = Texts(O.value(u"rules"_s));
    for (const QJsonValue& V : O.value(u"identities"_s).toArray()) {
        const QJsonArray A = V.toArray();
        TFDQuery S(&Connection);
        // Reading the sequence as a relation leaves its counter where it is, which nextval would
        // not.
        S.SetSQL(u"SELECT last_value::text, is_called FROM "_s + QuoteRawIdent(A.at(1).toString()) + u'.' +
                 QuoteRawIdent(A.at(2).toString()));
        S.Open();
        TTableIdentityNext I;
        I.AttNum = A.at(0).toInt();
        // last_value has been handed out only if is_called is true. With last_value 41 and
        // increment 5 the next value is 46; if not yet called it is 41 itself.
        I.Next = S.Fields(0).AsString().toLongLong() +
                 (S.Fields(1).AsBoolean() ? A.at(3).toString().toLongLong() : 0);
        C.Identities << I;
    }
    C.Dependents = Texts(O.value(u"dependents"_s));
    return C;
}

// Adds a line for every reason that applies, so a partition that is itself partitioned gets two.
// Found is not consulted: a record of a table that was not found gives no lines either.
QStringList RebuildRefusal(const TTableRebuildCatalog& C) {
    QStringList Lines;
    if (C.RelKind == u'p') Lines << u"パーティションテーブルです。"_s;
    if (C.IsPartition) Lines << u"パーティションです。"_s;
    if (C.RelKind == u'f') Lines << u"外部テーブルです。"_s;
    for (const QString& D : C.Dependents) Lines << u"依存オブジェクトがあります: "_s + D;
    return Lines;
}

// The window class writes its script into a local buffer, which has to live until the lines are
// taken from it. An EAbort keeps what has been written up to then, while another exception
// discards it.
QStringList DependentScript(TfrmObjectIntf* Owner, const QString& ClassName, int Kind, const QString& Schema,
                            const QString& Name, const QString& TableName, TOid Oid) {
    const TkxDefinitionWindow* W = DefinitionWindow(ClassName);
    if (!W || !W->GetScript) return {};
    QBuffer Buffer;
    Buffer.open(QIODevice::WriteOnly);
    TkxScriptRequest R;
    R.Owner = Owner;
    R.Schema = Schema;
    R.ObjectName = Name;
    R.ObjectType = Kind;
    R.Stream = &Buffer;
    R.TableName = TableName;
    R.OID = Oid;
    try {
        W->GetScript(R);
    } catch (const EAbort&) {
    } catch (...) {
        return {};
    }
    return BufferLines(Buffer.data());
}

TTableDependents CollectDependents(TfrmObjectIntf* Owner, const TTableState& S, const TTableRebuildCatalog& C) {
    TTableDependents D;
    // A script that cannot be made is noted in Missing and the collection goes on, so one pass
    // finds all the failures.
    auto Add = [&](QStringList& To, const QString& ClassName, int Kind, const QString& KindText,
                   const QString& Schema, const QString& Name, const QString& TableName, TOid Oid) {
        const QStringList Lines = DependentScript(Owner, ClassName, Kind, Schema, Name, TableName, Oid);
        if (Lines.isEmpty())
            D.Missing << u"スクリプトを作成できません: "_s + KindText + u' ' + Name;
        else
            To << Lines;
    };
    for (const TTableTreeNode& N : S.Define.Indexes)
        Add(D.Objects, u"TfrmIndex"_s, 46, u"INDEX"_s, N.Schema, N.Name, S.Name, N.Oid);
    for (const TTableTreeNode& N : S.Define.Triggers)
        Add(D.Objects, u"TfrmTrigger"_s, 57, u"TRIGGER"_s, N.Schema, N.Name, S.Name, N.Oid);
    // The catalog record holds rules by name only, so the oid passed on is empty; the policies
    // below are handled the same way.
    for (const QString& Rule : C.Rules)
        Add(D.Objects, u"TfrmRule"_s, 127, u"RULE"_s, S.Schema, Rule, S.Name, TOid());
    // A referencing key belongs to the other table, so that table's name and the key's own schema
    // are passed instead of those of S.
    for (const TTableReferencingKey& K : C.ReferencingKeys)
        Add(D.Keys, u"TfrmConst"_s, 66, u"CONSTRAINT"_s, K.Schema, K.Name, K.Table, K.Oid);
    for (const TTablePolicyDefine& P : S.Define.Policies)
        Add(D.Policies, u"TfrmPolicy"_s, 129, u"POLICY"_s, S.Schema, P.Name, S.Name, TOid());
    return D;
}

// The name has at most 30 positions: 19 of the table, the underscore and ten digits.
// "customer_order_history" on 5 March at 14:30:00 gives "customer_order_hist_0305143000". Two
// calls for the same table within one second give the same name.
QString CopyTableName(const QString& Table, const QDateTime& Now) {
    QString Cut;
    int Positions = 0;
    for (qsizetype I = 0; I < Table.size();) {
        // A surrogate pair is taken as one character, so the cut cannot fall between its halves.
        const qsizetype Length = Table.at(I).isHighSurrogate() && I + 1 < Table.size() ? 2 : 1;
        const QString Ch = Table.mid(I, Length);
        const bool Wide = IsDBCSChar(Table, int(I) + 1) || EncodeByFileEncoding(Ch, 0) != Ch;
        const int Width = Wide ? 2 : 1;
        // Ends the name rather than skipping the character. Of ten double-byte characters nine are
        // kept at 18 positions, as the tenth would reach 20; a narrow one after it is not taken
        // either.
        if (Positions + Width > 19) break;
        Positions += Width;
        Cut += Ch;
        I += Length;
    }
    return Cut + u'_' + Now.toString(u"MMddHHmmss"_s);
}

void GetPrivilegeStatements(const QString& QualifiedTable, const TTableRebuildCatalog& C,
                            const std::function<QString(int AttNum)>& NewColumn, QStringList& Lines) {
    if (C.AclNull)
        Lines << u"GRANT DELETE, INSERT, REFERENCES, SELECT, TRIGGER, TRUNCATE, UPDATE ON "_s + QualifiedTable +
                     u" TO "_s + QuoteRawIdent(C.Owner)
              << u";"_s;
    else
        GrantItems(C.Acl, C.Owner, TableLetters, QualifiedTable, QString(), Lines);
    for (const TTableColumnAcl& A : C.ColumnAcls) {
        const QString Column = NewColumn(A.AttNum);
        // The column goes in brackets after the privilege, as in GRANT SELECT (qty) ON the table.
        // Privileges of a removed column are dropped with it.
        if (!Column.isEmpty()) GrantItems(A.Items, C.Owner, ColumnLetters, QualifiedTable, u" ("_s + Column + u')', Lines);
    }
}

TTableRebuild BuildRebuild(const TTableState& S, const TTableRebuildCatalog& C, const TTableDependents& D,
                           bool Copy, const QDateTime& Now, const QStringList& SourceLines) {
    TTableRebuild R;
    QStringList& L = R.Statements;
    const QString Table = AlterTableName(S);
    const QString Schema = S.QuoteName(S.Schema);
    // A source script typed by hand may define other columns than the grid shows, so the rows are
    // copied back just for a create made from the grid.
    const bool CopyBack = Copy && !S.SourceTabActive;

    // The named row of a loaded column, nullptr when the column was removed.
    auto RowOf = [&S](int Position) -> const TTableGridRow* {
        for (qsizetype I = 0; I + 1 < S.Rows.size(); ++I) {
            const TTableGridRow& Row = S.Rows.at(I);
            if (Row.Position == Position && !Row.Cells[TableCol::Name].trimmed().isEmpty()) return &Row;
        }
        return nullptr;
    };
    // Catalog data is keyed by attnum, which has gaps where columns were dropped, so it is first
    // turned into the loaded position and then into the grid row.
    auto RowOfAttNum = [&](int AttNum) -> const TTableGridRow* {
        for (const TTableColumnDefine& Column : S.Define.Columns)
            if (Column.AttNum == AttNum) return RowOf(Column.Position);
        return nullptr;
    };

    if (Copy) {
        R.CopyName = CopyTableName(S.Name, Now);
        const QString CopyTable = Schema + u'.' + QuoteRawIdent(R.CopyName);
        // A forced policy would hide rows from the owner's copy.
        if (S.Define.ForceRowSecurity) L << u"ALTER TABLE "_s + Table + u" NO FORCE ROW LEVEL SECURITY"_s << u";"_s;
        // CREATE TABLE AS takes over column names, types and rows but no constraints or defaults.
        // It has to run before the table is dropped.
        L << u"CREATE TABLE "_s + CopyTable << u"  AS SELECT * FROM "_s + Table << u";"_s;
        // The DROP of the copy is kept out of the list, so the copy outlives the commit. Without
        // CopyBack none is written, and the copy remains as the place where the old rows are.
        if (CopyBack) R.AfterCommit << u"DROP TABLE "_s + CopyTable << u";"_s;
    }
    // PostgreSQL refuses to drop a table that foreign keys of other tables still reference. D.Keys
    // adds them again near the end.
    for (const TTableReferencingKey& K : C.ReferencingKeys)
        L << u"ALTER TABLE "_s + S.QuoteName(K.Schema) + u'.' + S.QuoteName(K.Table) + u" DROP CONSTRAINT "_s +
                 S.QuoteName(K.Name)
          << u";"_s;
    auto Sequence = [&S](const TTableColumnKept& K) {
        return S.QuoteName(K.OwnedSeqSchema) + u'.' + S.QuoteName(K.OwnedSeqName);
    };
    // A sequence owned by a column is dropped along with its table, so it is detached before the
    // DROP and keeps its current value.
    for (const TTableColumnKept& K : S.Kept.Columns)
        if (!K.OwnedSeqName.isEmpty()) L << u"ALTER SEQUENCE "_s + Sequence(K) + u" OWNED BY NONE"_s << u";"_s;
    QString PKCol;
    GetSourceDrop(S, L, PKCol);

    if (S.SourceTabActive) {
        L << SourceLines;
    } else {
        TTableState Create = S;
        Create.ReCreating = true;
        Create.WithoutOwnedBy = true;
        // PKCol, passed to GetSourceDrop above, is handed on to the create.
        GetSourceCreate(Create, L, PKCol);
    }
    // The new table belongs to the user who creates it, so the statement is needed just for
    // another owner. It comes before the OWNED BY lines because PostgreSQL wants a sequence and
    // its table to have the same owner.
    if (!C.Owner.isEmpty() && C.Owner != C.CurrentUser)
        L << u"ALTER TABLE "_s + Table + u" OWNER TO "_s + QuoteRawIdent(C.Owner) << u";"_s;
    QStringList Removed;
    for (const TTableColumnKept& K : S.Kept.Columns) {
        if (K.OwnedSeqName.isEmpty()) continue;
        // A sequence follows its column under the new name, or is dropped if the column was
        // removed. With a source script neither statement is written.
        if (const TTableGridRow* Row = RowOfAttNum(K.AttNum); Row && !S.SourceTabActive)
            L << u"ALTER SEQUENCE "_s + Sequence(K) + u" OWNED BY "_s + Table + u'.' + S.QuoteColumn(*Row) << u";"_s;
        else if (!S.SourceTabActive)
            Removed << u"DROP SEQUENCE "_s + Sequence(K) << u";"_s;
    }

    if (CopyBack) {
        // The two lists run in parallel: New has the names in the grid, Old those in the copy. A
        // column renamed from qty to amount gives INSERT INTO the table (amount) SELECT qty FROM
        // the copy. Removed columns are left out, and so are generated ones, whose values
        // PostgreSQL computes itself.
        QStringList New, Old;
        bool Identity = false;
        for (const TTableColumnDefine& Column : S.Define.Columns) {
            const TTableGridRow* Row = RowOf(Column.Position);
            if (!Row || !Column.Generated.isNull()) continue;
            New << S.QuoteColumn(*Row);
            Old << S.QuoteName(Column.Name);
            Identity = Identity || !Column.Identity.isNull();
        }
        // With no loaded column left there is nothing to copy, and an INSERT with an empty column
        // list would not parse.
        if (!New.isEmpty()) {
            L << u"INSERT INTO "_s + Table << u"  ("_s + New.join(u", "_s) + u')';
            // PostgreSQL rejects explicit values for a GENERATED ALWAYS identity column without
            // this clause.
            if (Identity) L << u"  OVERRIDING SYSTEM VALUE"_s;
            L << u"  SELECT "_s + Old.join(u", "_s) + u" FROM "_s + Schema + u'.' +
                     QuoteRawIdent(R.CopyName)
              << u";"_s;
        }
        // Inserting explicit values does not move the new identity sequence. Without the restart
        // it would begin at its start value and hand out numbers that the copied rows already use.
        for (const TTableIdentityNext& I : C.Identities)
            if (const TTableGridRow* Row = RowOfAttNum(I.AttNum))
                L << u"ALTER TABLE "_s + Table + u" ALTER COLUMN "_s + S.QuoteColumn(*Row) + u" RESTART WITH "_s +
                         QString::number(I.Next)
                  << u";"_s;
    }
    L << Removed;
    // Has to be taken here, before the dependents' lines are added to the same list.
    R.CoreStatements = Statements(L);

    // Indexes come before the referencing keys, because a foreign key may rest on a unique index.
    // Row security is switched on after the INSERT, so the policies do not check the rows being
    // copied back.
    L << D.Objects << D.Keys << D.Policies;
    if (S.Define.RowSecurity) L << u"ALTER TABLE "_s + Table + u" ENABLE ROW LEVEL SECURITY"_s << u";"_s;
    if (S.Define.ForceRowSecurity) L << u"ALTER TABLE "_s + Table + u" FORCE ROW LEVEL SECURITY"_s << u";"_s;
    GetPrivilegeStatements(QuoteRawIdent(S.Schema) + u'.' + QuoteRawIdent(S.Name), C,
                           [&](int AttNum) {
                               const TTableGridRow* Row = RowOfAttNum(AttNum);
                               if (!Row) return QString();
                               const QString Q = S.QuoteColumn(*Row);
                               // QuoteColumn may return a name with or without quotes. One that is
                               // already quoted is passed on as it is, since quoting it again
                               // would make the quotes part of the name.
                               return Q.startsWith(u'"') ? Q : QuoteRawIdent(Q);
                           },
                           L);
    return R;
}
