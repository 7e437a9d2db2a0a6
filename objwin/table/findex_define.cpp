/*
 * Builds the CREATE, ALTER and DROP INDEX text from the index record and checks its required
 * fields, keeping no state between calls. KeptUse compares the edited values with the loaded ones
 * and decides which kept parts survive; the key lists and GetSourceCreate follow its flags.
 * NeedsCreate tells a change that needs a new index from one of the tablespace alone, which
 * GetSourceAlter writes. Statements come back as lists of lines in which every ";" is an entry of
 * its own.
 */
#include "objwin/table/findex_define.h"

#include <QHash>
#include <QRegularExpression>

#include "core/kxsub_quote.h"
#include "core/kxsub_text.h"

namespace {

const QString Btree = QStringLiteral("btree");

// Comes without a schema, because PostgreSQL refuses one in CREATE INDEX and CLUSTER ON;
// statements that take one put C.IndexPrefix in front.
QString IndexName(const TIndexDefine& D, const TIndexSourceContext& C) {
    return D.Exists ? QuoteRawIdent(D.Name) : QuoteIdent(D.Name, C.UseLowerName);
}

QString TableName(const TIndexDefine& D, const TIndexSourceContext& C) {
    return C.TablePrefix +
           (D.TableNameRaw ? QuoteRawIdent(D.Edit.TableName) : QuoteIdent(D.Edit.TableName, C.UseLowerName));
}

bool TableChanged(const TIndexDefine& D) {
    return D.Exists && (D.Edit.TableSchema != D.Loaded.TableSchema || D.Edit.TableName != D.Loaded.TableName);
}

// Compares the buttons only: a loaded gin index has an empty Method and counts as unchanged until
// a button is checked.
bool MethodChanged(const TIndexDefine& D) {
    return D.Exists && D.Edit.Method != D.Loaded.Method;
}

// What the edits leave of the kept parts.
struct TKeptUse {
    bool Decoration, OpClass, Order, Include, With, Predicate, ClusterOn, ReplicaIdentity;
};

// Going from btree to hash on the same table drops operator classes, orderings, INCLUDE, WITH and
// both marks but keeps collations and the predicate. Going from gist to btree keeps INCLUDE and
// still drops WITH and operator classes, which belong to the old method.
TKeptUse KeptUse(const TIndexDefine& D) {
    const bool Table = TableChanged(D);
    const bool Method = MethodChanged(D);
    const bool Ordered = IndexMethodOf(D) == Btree;
    // Another method keeps what only the index's own method gave it where btree takes it too.
    const bool MethodKeeps = !Method || Ordered;
    TKeptUse U;
    U.Decoration = D.Exists && !Table;
    U.OpClass = !Method;
    U.Order = Ordered || !Method;
    U.Include = !Table && MethodKeeps;
    U.With = !Method;
    U.Predicate = !Table;
    U.ClusterOn = !Table && MethodKeeps;
    // PostgreSQL takes only a unique index on plain columns as replica identity, so clearing
    // Unique or switching the index type gives up the mark.
    U.ReplicaIdentity = !Table && MethodKeeps && D.Edit.Unique && D.Edit.IndexType == D.Loaded.IndexType;
    return U;
}

QString Decoration(const TIndexKey& K, const TKeptUse& U) {
    return K.Collation + (U.OpClass ? K.OpClass : QString()) + (U.Order ? K.Order : QString());
}

QString ColumnList(const TIndexDefine& D, const TKeptUse& U) {
    QStringList Items;
    QHash<QString, int> Seen;
    for (const QString& Col : D.Edit.Columns) {
        QString Item = QuoteRawIdent(Col);
        if (U.Decoration) {
            // The n-th listing of a name takes the n-th loaded key of that name.
            int Nth = Seen[Col]++;
            // Nth goes down only on a key of the same name. With loaded keys a, b DESC and the
            // edited list b, a, b the result is (b DESC, a, b): the second b finds no key left and
            // stays bare.
            for (const TIndexKey& K : D.Kept.Keys)
                if (K.Column == Col && Nth-- == 0) {
                    Item += Decoration(K, U);
                    break;
                }
        }
        Items << Item;
    }
    return u'(' + Items.join(u", "_qs) + u')';
}

QString ExpressionList(const TIndexDefine& D, const TKeptUse& U) {
    QString Func = D.Edit.Func;
    // Untouched loaded keys lose what the new method cannot take.
    if (D.Exists && D.Loaded.IndexType == 1 && Func == D.Loaded.Func && (!U.OpClass || !U.Order))
        Func = IndexKeyLines(D.Kept.Keys, U.OpClass, U.Order);
    // Non-blank lines are joined by a comma unless the text so far ends in one: "lower(a)" and "b
    // DESC" give (lower(a), b DESC).
    QString Text;
    for (const QString& Line : Func.split(u'\n')) {
        const QString T = TrimBlanks(Line);
        if (T.isEmpty()) continue;
        if (!Text.isEmpty() && !Text.endsWith(u',')) Text += u", "_qs;
        Text += T;
    }
    return u'(' + Text + u')';
}

QString OptionName(const QString& Name) {
    static const QRegularExpression Plain(u"^[a-z_][a-z0-9_.]*$"_qs);
    return Plain.match(Name).hasMatch() ? Name : QuoteRawIdent(Name);
}

}  // namespace

bool IndexStorageGate(bool Script, bool ShowStorageSource, bool ScriptStorage) {
    return Script ? ScriptStorage : ShowStorageSource;
}

QString IndexMethodOf(const TIndexDefine& D) {
    if (!D.Edit.Method.isEmpty()) return D.Edit.Method;
    if (!D.Kept.AccessMethod.isEmpty()) return D.Kept.AccessMethod;
    return Btree;
}

QString IndexKeyLines(const QList<TIndexKey>& Keys, bool OpClasses, bool Orders) {
    QStringList Lines;
    for (const TIndexKey& K : Keys)
        Lines << (K.Column.isEmpty() ? K.Expression : QuoteRawIdent(K.Column)) + K.Collation +
                     (OpClasses ? K.OpClass : QString()) + (Orders ? K.Order : QString());
    return Lines.join(u'\n');
}

// The tablespace is blanked in copies, so changing it alone gives false, while changing it along
// with, say, Unique gives true. Reordering the columns counts as a change.
bool NeedsCreate(const TIndexDefine& D, const TIndexSourceContext& C) {
    if (!D.Exists || C.Script || C.SourceTab) return true;
    TIndexValues A = D.Loaded, B = D.Edit;
    A.Tablespace.clear();
    B.Tablespace.clear();
    return A != B;
}

QStringList GetSourceCreate(const TIndexDefine& D, const TIndexSourceContext& C) {
    const TKeptUse U = KeptUse(D);
    const TIndexKept& K = D.Kept;
    const QString Name = IndexName(D, C);
    const QString Table = TableName(D, C);
    QStringList S;
    S << u"CREATE "_qs + (D.Edit.Unique ? u"UNIQUE "_qs : QString()) + u"INDEX "_qs + Name;
    S << (C.Script && D.IndexKind == u'I' ? u"ON ONLY "_qs : u"ON "_qs) + Table;
    S << u"USING "_qs + IndexMethodOf(D);
    S << (D.Edit.IndexType == 1 ? ExpressionList(D, U) : ColumnList(D, U));
    // The clauses from here to WHERE follow the order of PostgreSQL's grammar and cannot be
    // swapped.
    if (D.Exists) {
        if (U.Include && !K.Include.isEmpty()) {
            QStringList Cols;
            for (const QString& Col : K.Include) Cols << QuoteRawIdent(Col);
            S << u"INCLUDE ("_qs + Cols.join(u", "_qs) + u')';
        }
        if (K.NullsNotDistinct && D.Edit.Unique) S << u"NULLS NOT DISTINCT"_qs;
        if (U.With && !K.With.isEmpty()) {
            QStringList Opts;
            for (const QString& O : K.With) {
                // Splits at the first "=" only, so a value may hold more of them; "fillfactor=70"
                // becomes fillfactor='70'.
                const qsizetype Eq = O.indexOf(u'=');
                Opts << (Eq < 0 ? OptionName(O)
                                : OptionName(O.left(Eq)) + u'=' + QuoteLiteral(O.mid(Eq + 1)));
            }
            S << u"WITH ("_qs + Opts.join(u", "_qs) + u')';
        }
        // The loader leaves DefaultTablespace empty when the index has a tablespace of its own, so
        // for a partitioned index only the inherited default is left out.
        if (C.ShowStorage && !D.Edit.Tablespace.isEmpty() &&
            !(D.IndexKind == u'I' && D.Edit.Tablespace == K.DefaultTablespace))
            S << u"TABLESPACE "_qs + QuoteRawIdent(D.Edit.Tablespace);
        if (U.Predicate && !K.Predicate.isEmpty()) S << u"WHERE ("_qs + K.Predicate + u')';
    }
    S << u";"_qs;
    if (D.Exists) {
        // DROP INDEX takes the comment and the table's marks with it, so a re-create has to write
        // them again after the CREATE.
        if (K.HasComment)
            S << u"COMMENT ON INDEX "_qs + C.IndexPrefix + Name + u" IS "_qs + QuoteLiteral(K.Comment)
              << u";"_qs;
        if (U.ClusterOn && K.ClusterOn)
            S << u"ALTER TABLE "_qs + Table + u" CLUSTER ON "_qs + Name << u";"_qs;
        if (U.ReplicaIdentity && K.ReplicaIdentity)
            S << u"ALTER TABLE "_qs + Table + u" REPLICA IDENTITY USING INDEX "_qs + Name << u";"_qs;
        if (C.Script && !K.ParentName.isEmpty()) {
            const QString Parent =
                (K.ParentSchema == D.Schema ? C.IndexPrefix : QuoteRawIdent(K.ParentSchema) + u'.') +
                QuoteRawIdent(K.ParentName);
            S << u"ALTER INDEX "_qs + Parent + u" ATTACH PARTITION "_qs + C.IndexPrefix + Name << u";"_qs;
        }
    }
    return S;
}

QStringList GetSourceAlter(const TIndexDefine& D, const TIndexSourceContext& C) {
    if (!D.Exists || D.Edit.Tablespace == D.Loaded.Tablespace) return {};
    return {u"ALTER INDEX "_qs + C.IndexPrefix + IndexName(D, C) + u" SET TABLESPACE "_qs +
                QuoteRawIdent(D.Edit.Tablespace),
            u";"_qs};
}

// Uses no CASCADE, so the server refuses the drop while other objects depend on the index.
QStringList GetSourceDrop(const TIndexDefine& D) {
    return {u"DROP INDEX "_qs + QuoteRawIdent(D.Schema) + u'.' + QuoteRawIdent(D.Name), u";"_qs};
}

// Name and schema are checked even without the definition tab, whose own fields count only when
// DefineTab is set.
TIndexCheck CheckIndexDefine(const TIndexDefine& D, bool DefineTab) {
    if (TrimBlanks(D.Name).isEmpty()) return {TIndexField::Name, u"名前を入力して下さい。"_qs};
    if (TrimBlanks(D.Schema).isEmpty()) return {TIndexField::Schema, u"スキーマ名を入力して下さい。"_qs};
    if (!DefineTab) return {};
    if (TrimBlanks(D.Edit.TableName).isEmpty())
        return {TIndexField::Table, u"テーブル名を入力して下さい。"_qs};
    if (D.Edit.IndexType == 0) {
        if (D.Edit.Columns.isEmpty()) return {TIndexField::Columns, u"インデックス列を指定して下さい。"_qs};
        if (D.Edit.Method == u"hash"_qs && D.Edit.Columns.size() > 1)
            return {TIndexField::Columns, u"ハッシュ使用時は1項目のみ指定して下さい。"_qs};
    } else if (TrimBlanks(D.Edit.Func).isEmpty()) {
        return {TIndexField::Func, u"式列を指定して下さい。"_qs};
    }
    return {};
}
