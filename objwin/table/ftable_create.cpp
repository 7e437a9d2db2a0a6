/*
 * Turns a table's state into the lines of its CREATE script, either under its own name or under
 * the name of a copy. GetSourceCreate drives the work: it picks the target name, then writes the
 * header, columns, keys, constraints, storage clauses and comments, followed by the settings that
 * need statements of their own and the partition attach. The grid rows supply what the user sees
 * and edits, while S.Kept supplies catalog details, looked up by attribute number for columns and
 * by Oid for constraints. Output is appended to a list in which a line holding just a semicolon
 * ends each statement, and the key columns go back through PKCol. The state itself is not changed,
 * but CreateColumnType switches a global option for the length of one call.
 */
#include "objwin/table/ftable_create.h"

#include <QMap>

#include <limits>

#include "core/kxsub_env.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_text.h"
#include "objwin/table/rstorage.h"

using namespace Qt::StringLiterals;

namespace {

// QuoteIdentList reads the option itself.
class TUseLowerNameScope {
public:
    explicit TUseLowerNameScope(bool Value) : FOld(GlobalOption.UseLowerName) {
        GlobalOption.UseLowerName = Value;
    }
    // The destructor puts the old value back on every way out of the block, an exception included.
    ~TUseLowerNameScope() { GlobalOption.UseLowerName = FOld; }
    // Copying is ruled out because a second object would restore the option a second time, at a
    // moment nobody expects.
    TUseLowerNameScope(const TUseLowerNameScope&) = delete;
    TUseLowerNameScope& operator=(const TUseLowerNameScope&) = delete;

private:
    bool FOld;
};

// The names the statements use for the table.
struct TTarget {
    QString Prefix;  // schema prefix, empty for a temporary table
    QString Table;   // quoted name
    QString Full() const { return Prefix + Table; }
};

TTarget TargetOf(const TTableState& S) {
    TTarget T;
    if (S.UnderOtherName()) {
        if (!S.Temporary) {
            // SchemaPrefix is asked on a small state of its own, marked as not new, so that the
            // prefix is worked out for the copy's schema and not from the table being edited.
            TTableState Copy;
            Copy.SourceMode = S.SourceMode;
            Copy.ScriptOwner = S.ScriptOwner;
            Copy.UseLowerName = S.UseLowerName;
            Copy.IsNew = false;
            T.Prefix = Copy.SchemaPrefix(S.CopySchema, S.MetaDefSchema);
        }
        T.Table = S.QuoteName(S.CopyTable);
    } else {
        if (!S.Temporary) T.Prefix = S.SchemaPrefix(S.Schema, S.MetaDefSchema);
        T.Table = S.QuoteTable();
    }
    return T;
}

bool IsForeign(const TTableState& S) {
    return S.Define.RelKind == u'f';
}
bool IsPartitioned(const TTableState& S) {
    return S.Define.RelKind == u'p';
}
bool IsPartition(const TTableState& S) {
    return S.Define.IsPartition;
}
// An inheritance child: its inherited columns and constraints come from its parents.
bool IsChild(const TTableState& S) {
    return !S.Define.Parents.isEmpty() && !S.Define.IsPartition;
}

// The result ends without a space, so each clause added to it has to start with one.
QString AlterHead(const TTableState& S, const TTarget& T) {
    return (IsForeign(S) ? u"ALTER FOREIGN TABLE "_s : u"ALTER TABLE "_s) + T.Full();
}

// "name=value" items as "name = 'value'" of an OPTIONS or SET list.
QString OptionList(const TTableState& S, const QStringList& Items, const QString& Separator) {
    QStringList Out;
    for (const QString& Item : Items) {
        // The split is at the first equals sign, so a value may contain more of them: "a=b=c"
        // gives the name a and the value b=c. An item without one gets an empty value.
        const qsizetype Eq = Item.indexOf(u'=');
        const QString Name = Eq < 0 ? Item : Item.left(Eq);
        const QString Value = Eq < 0 ? QString() : Item.mid(Eq + 1);
        Out << S.QuoteName(Name) + Separator + QuoteLiteral(Value);
    }
    return Out.join(u", "_s);
}

// The type's bounds for an identity sequence's defaults.
std::pair<qint64, qint64> TypeBounds(const QString& Type) {
    if (Type == u"smallint") return {std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
    if (Type == u"integer") return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    // Any type other than smallint and integer gets the bigint range.
    return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
}

// The identity sequence's options that differ from what the server gives by default.
QString IdentityOptions(const TTableState& S, const TTableColumnDefine& C, const TTableColumnKept& K) {
    // Without a known sequence nothing is written and the server's defaults apply.
    if (K.SeqName.isEmpty()) return QString();
    QStringList Items;
    // The server names an identity sequence after the table and column, as in t_id_seq, so a name
    // is written only where it differs. A copy gets none, because the original's sequence still
    // holds that name.
    if (!S.UnderOtherName() &&
        (K.SeqSchema != S.Define.Schema || K.SeqName != S.Define.Name + u'_' + C.Name + u"_seq"_s))
        Items << u"SEQUENCE NAME "_s + S.QuoteName(K.SeqSchema) + u'.' + S.QuoteName(K.SeqName);
    const auto [TypeMin, TypeMax] = TypeBounds(K.SeqType);
    // The defaults depend on the direction. An ascending integer sequence runs from 1 to
    // 2147483647, a descending one from -2147483648 to -1.
    const bool Up = K.SeqIncrement > 0;
    const qint64 DefMin = Up ? 1 : TypeMin;
    const qint64 DefMax = Up ? TypeMax : -1;
    // The default start is the minimum when counting up and the maximum when counting down: with a
    // minimum of 1, a start of 100 is written and a start of 1 is not.
    if (K.SeqStart != (Up ? K.SeqMin : K.SeqMax)) Items << u"START WITH "_s + QString::number(K.SeqStart);
    if (K.SeqIncrement != 1) Items << u"INCREMENT BY "_s + QString::number(K.SeqIncrement);
    if (K.SeqMin != DefMin) Items << u"MINVALUE "_s + QString::number(K.SeqMin);
    if (K.SeqMax != DefMax) Items << u"MAXVALUE "_s + QString::number(K.SeqMax);
    if (K.SeqCache != 1) Items << u"CACHE "_s + QString::number(K.SeqCache);
    if (K.SeqCycle) Items << u"CYCLE"_s;
    return Items.isEmpty() ? QString() : u" ("_s + Items.join(u' ') + u')';
}

// The column is written: a child writes its local columns only.
const TTableColumnKept* KeptOf(const TTableState& S, const TTableGridRow& R) {
    // A row the user added has no loaded column and gives null, so callers have to test the
    // result.
    const TTableColumnDefine* C = S.LoadedColumn(R);
    return C ? S.Kept.Column(C->AttNum) : nullptr;
}
bool Written(const TTableState& S, const TTableGridRow& R) {
    if (!R.HasName()) return false;
    const TTableColumnKept* K = KeptOf(S, R);
    // Inherited columns reach a child through its INHERITS clause. A row with no kept data counts
    // as local and is written.
    return !(IsChild(S) && K && !K->IsLocal);
}

// The grid shows bit and character without a length as bit(1) and character(1); a loaded,
// unchanged column of either keeps its unlimited type.
QString UnlimitedType(const TTableState& S, const TTableGridRow& R) {
    const TTableColumnDefine* C = S.LoadedColumn(R);
    // A type modifier of 0 or more means the column has a real length. Any edit of type or size
    // also ends the special case, because then the cells say what the user wants.
    if (!C || C->TypMod >= 0 || R.Changed[TableCol::Type] || R.Changed[TableCol::Size] ||
        R.Cells[TableCol::Type] != R.Saved[TableCol::Type] ||
        R.Cells[TableCol::Size] != R.Saved[TableCol::Size])
        return QString();
    const bool Array = C->TypeName.endsWith(u"[]");
    const QString Base = Array ? C->TypeName.chopped(2) : C->TypeName;
    const QString Array2 = Array ? u"[]"_s : QString();
    // In PostgreSQL a bare bit or character means a length of 1, which would cut longer values.
    // The quoted "bit" and the name bpchar carry no limit, so bit[] becomes "bit"[].
    if (Base == u"bit") return u"\"bit\""_s + Array2;
    if (Base == u"character") return u"bpchar"_s + Array2;
    return QString();
}

QString ColumnLine(const TTableState& S, const TTableGridRow& R) {
    const QString Unlimited = UnlimitedType(S, R);
    QString L = CreateColumnHead(S.QuoteColumn(R)) +
                (Unlimited.isEmpty()
                     ? CreateColumnType(R.Cells[TableCol::Type], R.Cells[TableCol::Size], S.UseLowerName)
                     : Unlimited);
    const TTableColumnDefine* C = S.LoadedColumn(R);
    if (C && !C->Collation.isEmpty()) {
        L += u" COLLATE "_s;
        // Names in pg_catalog are found without a schema, so that prefix is left out.
        if (!C->CollationSchema.isEmpty() && C->CollationSchema != u"pg_catalog")
            L += QuoteRawIdent(C->CollationSchema) + u'.';
        L += QuoteRawIdent(C->Collation);
    }
    const QString& Default = R.Cells[TableCol::Default];
    // For a stored generated column the default cell holds the expression, so it must not end up
    // in a DEFAULT clause.
    if (C && C->Generated == u's' && !Default.isEmpty()) {
        L += u" GENERATED ALWAYS AS ("_s + Default + u") STORED"_s;
    } else if (C && (C->Identity == u'a' || C->Identity == u'd')) {
        L +=
            C->Identity == u'a' ? u" GENERATED ALWAYS AS IDENTITY"_s : u" GENERATED BY DEFAULT AS IDENTITY"_s;
        if (const TTableColumnKept* K = KeptOf(S, R)) L += IdentityOptions(S, *C, *K);
    } else if (!Default.isEmpty()) {
        L += u" DEFAULT "_s + Default;
    }
    if (R.Checked(TableCol::NotNull)) L += u" NOT NULL"_s;
    // Every entry ends with a comma, and GetSourceCreate cuts the last one when it closes the
    // list.
    return L + u',';
}

// The deferral words that end pg_get_constraintdef, split off so that the index words can go
// before them.
std::pair<QString, QString> SplitDeferral(QString Definition) {
    QString Tail;
    // The words are tried from the end backwards: DEFERRABLE is at the end only after INITIALLY
    // DEFERRED is cut. "(a) DEFERRABLE INITIALLY DEFERRED" gives "(a)" and " DEFERRABLE INITIALLY
    // DEFERRED", and prepending keeps their order.
    for (const QString& Word : {u" INITIALLY DEFERRED"_s, u" DEFERRABLE"_s}) {
        if (Definition.endsWith(Word)) {
            Definition.chop(Word.size());
            Tail.prepend(Word);
        }
    }
    return {Definition, Tail};
}

// The body of a key line after "PRIMARY KEY " or "UNIQUE ": the definition with its index's
// WITH options and, with storage clauses, its tablespace, before the deferral words.
QString KeyBody(const TTableState& S, const TTableTreeNode& N, QStringView Kind) {
    // Cutting the keyword off the full definition keeps words that stand before the columns, such
    // as NULLS NOT DISTINCT. The short definition is the fallback when the text starts
    // differently.
    const QString Definition =
        N.FullDefinition.startsWith(Kind) ? N.FullDefinition.mid(Kind.size()) : N.Definition;
    auto [Body, Tail] = SplitDeferral(Definition);
    const TTableConstraintKept* K = S.Kept.Constraint(N.Oid);
    if (K && !K->IndexOptions.isEmpty()) {
        QStringList Items;
        for (const QString& O : K->IndexOptions) Items << O;
        Body += u" WITH ("_s + Items.join(u", "_s) + u')';
    }
    // The grammar fixes the order: columns, WITH, USING INDEX TABLESPACE, then deferral, as in
    // "(a) WITH (fillfactor=70) USING INDEX TABLESPACE ts DEFERRABLE".
    if (S.StorageWanted) {
        QString Space = K ? K->IndexTablespace : QString();
        // A key without a tablespace of its own is given the table's default one, except on a
        // partitioned table, where the clause is then left out.
        if (Space.isEmpty() && !IsPartitioned(S)) Space = S.Define.DefaultTablespace;
        if (!Space.isEmpty()) Body += u" USING INDEX TABLESPACE "_s + QuoteRawIdent(Space);
    }
    return Body + Tail;
}

// The names of the rows whose key box is checked.
QStringList CheckedKeyNames(const TTableState& S) {
    // These are plain names without quotes, because they are compared with the column names of the
    // constraint nodes.
    QStringList Names;
    for (const TTableGridRow& R : S.Rows)
        if (R.HasName() && R.Checked(TableCol::Key)) Names << R.Cells[TableCol::Name];
    return Names;
}

const TTableTreeNode* PrimaryNode(const TTableState& S) {
    if (S.Define.Constraints.isEmpty()) return nullptr;
    // Only the first node is looked at, so this relies on the tree listing the primary key first.
    // The pointer leads into S and is valid as long as S is.
    const TTableTreeNode& N = S.Define.Constraints.front();
    return N.KindText == u"PRIMARY KEY" ? &N : nullptr;
}

// The storage frame's lines as this kind of table takes them.
// A reloption's boolean text as the server takes it.
bool IsTrueOption(const QString& Value) {
    static const QStringList True = {u"true"_s, u"on"_s, u"yes"_s, u"1"_s, u"t"_s, u"y"_s};
    // Case and outer spaces do not matter, and any word not in the list counts as false.
    return True.contains(Value.trimmed().toLower());
}

QStringList StorageLines(const TTableState& S) {
    QStringList Lines;
    bool Inherits = false;
    for (const QString& L : S.StorageLines) {
        const bool IsInherits = L.startsWith(u"INHERITS ("_s);
        if (IsInherits && IsPartition(S)) continue;  // ATTACH makes it a partition
        if (!IsInherits && IsForeign(S)) continue;   // no storage of its own
        // A partitioned table with no tablespace set does not get the one the frame shows.
        if (L.startsWith(u"TABLESPACE "_s) && IsPartitioned(S) && S.Define.Tablespace.isEmpty()) continue;
        Lines << L;
        Inherits = Inherits || IsInherits;
    }
    // PARTITION BY has to follow INHERITS and precede the other storage clauses. Index 1 is right
    // because INHERITS, when present, is taken to be the first line.
    if (IsPartitioned(S) && !S.Kept.PartitionKey.isEmpty())
        Lines.insert(Inherits ? 1 : 0, u"PARTITION BY "_s + S.Kept.PartitionKey);
    return Lines;
}

// Writes what the CREATE statement above does not carry. Nodes and NodeNames run in parallel, and
// the name comes from NodeNames because a copy's key may have been renamed.
void KeptSettings(const TTableState& S, const TTarget& T, const QList<const TTableTreeNode*>& Nodes,
                  const QStringList& NodeNames, QStringList& Lines) {
    const QString Head = AlterHead(S, T);
    for (qsizetype I = 0; I < Nodes.size(); ++I) {
        const TTableConstraintKept* K = S.Kept.Constraint(Nodes[I]->Oid);
        if (K && K->HasComment)
            Lines << u"COMMENT ON CONSTRAINT "_s + NodeNames[I] + u" ON "_s + T.Full() + u" IS "_s +
                         QuoteLiteral(K->Comment)
                  << u";"_s;
    }
    QStringList Own;
    // The frame writes autovacuum_enabled only when it is on.
    bool FrameEnables = false;
    for (const QString& L : S.StorageLines)
        FrameEnables = FrameEnables || L.trimmed().startsWith(u"AUTOVACUUM_ENABLED ="_s);
    // Options the frame has written already are passed over, the others go into one SET. With
    // autovacuum_enabled=false kept and no such line from the frame, the false value is written
    // here. With true kept and no line, the user has switched it off, so the old value is dropped.
    for (const QString& O : S.Kept.RelOptions) {
        const QString Name = O.section(u'=', 0, 0);
        const bool FrameWrites =
            StorageParamNames().contains(Name) &&
            !(Name == u"autovacuum_enabled" && !FrameEnables && !IsTrueOption(O.section(u'=', 1)));
        if (!FrameWrites) Own << O;
    }
    if (!Own.isEmpty()) Lines << Head + u" SET ("_s + OptionList(S, Own, u"="_s) + u')' << u";"_s;

    // The keys are the storage letters of pg_attribute, and a letter outside the map writes
    // nothing.
    static const QMap<QString, QString> StorageWords = {
        {u"p"_s, u"PLAIN"_s}, {u"e"_s, u"EXTERNAL"_s}, {u"m"_s, u"MAIN"_s}, {u"x"_s, u"EXTENDED"_s}};
    static const QMap<QString, QString> CompressionWords = {{u"p"_s, u"pglz"_s}, {u"l"_s, u"lz4"_s}};
    QStringList Owned;
    for (const TTableGridRow& R : S.Rows) {
        // Inherited columns are passed over as in the column list, and a newly added row has no
        // kept settings to repeat.
        if (!Written(S, R)) continue;
        const TTableColumnKept* K = KeptOf(S, R);
        if (!K) continue;
        const QString Column = Head + u" ALTER COLUMN "_s + S.QuoteColumn(R);
        if (StorageWords.contains(K->Storage))
            Lines << Column + u" SET STORAGE "_s + StorageWords[K->Storage] << u";"_s;
        // A negative value means the server's default target, so there is nothing to set, while 0
        // is a real setting and is written.
        if (K->Statistics >= 0)
            Lines << Column + u" SET STATISTICS "_s + QString::number(K->Statistics) << u";"_s;
        if (CompressionWords.contains(K->Compression))
            Lines << Column + u" SET COMPRESSION "_s + CompressionWords[K->Compression] << u";"_s;
        if (!K->Options.isEmpty())
            Lines << Column + u" SET ("_s + OptionList(S, K->Options, u"="_s) + u')' << u";"_s;
        if (!K->FdwOptions.isEmpty())
            Lines << Column + u" OPTIONS ("_s + OptionList(S, K->FdwOptions, u" "_s) + u')' << u";"_s;
        // Ownership of a sequence stays with the original when a copy is written, and
        // WithoutOwnedBy lets a caller leave it out. The statements are gathered here and added
        // after all the other settings.
        if (!K->OwnedSeqName.isEmpty() && !S.UnderOtherName() && !S.WithoutOwnedBy)
            Owned << u"ALTER SEQUENCE "_s + S.SchemaPrefix(K->OwnedSeqSchema, S.MetaDefSchema) +
                         S.QuoteName(K->OwnedSeqName) + u" OWNED BY "_s + T.Full() + u'.' + S.QuoteColumn(R);
    }
    // A foreign table has no replica identity of its own ('n').
    if (S.Kept.ReplicaIdentity == u'f' && !IsForeign(S))
        Lines << Head + u" REPLICA IDENTITY FULL"_s << u";"_s;
    if (S.Kept.ReplicaIdentity == u'n' && !IsForeign(S))
        Lines << Head + u" REPLICA IDENTITY NOTHING"_s << u";"_s;
    // Row security is written for a script only; in the other modes this function leaves it out.
    if (S.Script() && S.Define.RowSecurity) Lines << Head + u" ENABLE ROW LEVEL SECURITY"_s << u";"_s;
    if (S.Script() && S.Define.ForceRowSecurity) Lines << Head + u" FORCE ROW LEVEL SECURITY"_s << u";"_s;
    for (const QString& O : Owned) Lines << O << u";"_s;
}

}  // namespace

QString CreateTableTarget(const TTableState& S) {
    return TargetOf(S).Full();
}

QString CreateColumnHead(const QString& QuotedName) {
    // A name is filled up to a display width of 31 plus one space, so types line up: a name of
    // width 5 gets 26 spaces and the separator. A longer name still gets that one space, as the
    // fill cannot go below zero.
    return u"    "_s + QuotedName + QString(qMax(0, 31 - GetDisplayWidth(QuotedName)), u' ') + u' ';
}

QString CreateColumnType(const QString& TypeCell, const QString& SizeCell, bool UseLowerName) {
    // The array mark is taken off first because the size goes before it: varchar[] with size 10
    // becomes varchar(10)[].
    const bool Array = TypeCell.endsWith(u"[]");
    const QString Base = Array ? TypeCell.chopped(2) : TypeCell;
    QString Type;
    {
        // The inner block ends the scope right after the quoting, so the global option is changed
        // for this one call.
        TUseLowerNameScope Scope(UseLowerName);
        Type = QuoteIdentList(Base, false, u"."_s);
    }
    if (!SizeCell.isEmpty()) Type += u'(' + SizeCell + u')';
    if (Array) Type += u"[]"_s;
    return Type;
}

// Appends to Lines without clearing it. PKCol is set where a key is handled and otherwise keeps
// its old value, so a caller that needs it empty for a table without a key has to clear it first.
void GetSourceCreate(const TTableState& S, QStringList& Lines, QString& PKCol) {
    const TTarget T = TargetOf(S);
    const bool Other = S.UnderOtherName();

    // 1. Header.
    if (S.Temporary)
        Lines << u"CREATE TEMPORARY TABLE "_s + T.Table;
    else if (IsForeign(S))
        Lines << u"CREATE FOREIGN TABLE "_s + T.Full();
    else
        Lines << u"CREATE"_s + (S.Logged ? QString() : u" UNLOGGED"_s) + u" TABLE "_s + T.Full();
    Lines << u"("_s;

    // 2. Columns.
    for (const TTableGridRow& R : S.Rows)
        if (Written(S, R)) Lines << ColumnLine(S, R);

    // 3. The key from the grid.
    const TTableTreeNode* Primary = PrimaryNode(S);
    // Once the grid's key is written, the tree's primary key has to be skipped, or the table would
    // have two.
    bool KeyWritten = false;
    // The check boxes decide the key for a new table and for a rebuild from the definition tab. In
    // all other cases, a copy included, it comes from the constraint tree.
    if (!Other && (S.IsNew || (S.DefineTabActive && S.ReCreating))) {
        QStringList Names;
        for (const TTableGridRow& R : S.Rows)
            if (R.HasName() && R.Checked(TableCol::Key)) Names << S.QuoteColumn(R);
        PKCol = Names.isEmpty() ? QString() : u'(' + Names.join(u", "_s) + u')';
        if (!PKCol.isEmpty()) {
            // An existing key keeps its constraint name; a new one is called PK_ followed by the
            // table name.
            const QString KeyName =
                Primary ? S.QuoteName(Primary->Name)
                        : QuoteIdent(ApplyNameCase(u"PK_"_s, S.UseLowerName) + S.Name, S.UseLowerName);
            QString L = u"    CONSTRAINT "_s + KeyName + u" PRIMARY KEY "_s + PKCol;
            if (S.StorageWanted) {
                if (Primary) {
                    // A copy of the old node carries the new columns through KeyBody, so the index
                    // options and tablespace of the old key survive a change of columns. The text
                    // has to start with "PRIMARY KEY " because KeyBody cuts that off.
                    TTableTreeNode N = *Primary;
                    N.FullDefinition = u"PRIMARY KEY "_s + PKCol;
                    L = u"    CONSTRAINT "_s + KeyName + u" PRIMARY KEY "_s + KeyBody(S, N, u"PRIMARY KEY ");
                } else {
                    L += u" USING INDEX TABLESPACE "_s +
                         QuoteRawIdent(S.KeyTablespace.isEmpty() ? u"pg_default"_s : S.KeyTablespace);
                }
            }
            Lines << L + u',';
            KeyWritten = true;
        }
    }

    // 4. Constraints from the tree.
    QList<const TTableTreeNode*> WrittenNodes;
    QStringList WrittenNames;
    int UniqueNumber = 0;
    const QStringList Checked = CheckedKeyNames(S);
    for (const TTableTreeNode& N : S.Define.Constraints) {
        const bool Key = N.ConType == u'p' || N.ConType == u'u';
        // A copy takes over primary and unique keys and no other constraints.
        if (Other && !Key) continue;
        const TTableConstraintKept* K = S.Kept.Constraint(N.Oid);
        // A constraint that is not local comes from the parents, so writing it would repeat it.
        if (IsChild(S) && K && !K->IsLocal) continue;
        // A foreign key that belongs to one of the parent's comes with the attach.
        if (IsPartition(S) && N.ConType == u'f' && K && K->Parent.Found()) continue;
        QString Name = S.QuoteName(N.Name);
        QString Body;
        switch (N.ConType.unicode()) {
            case u'p': {
                // Inside the switch, continue moves on to the next constraint, so no line is added
                // and the node is not recorded as written.
                if (KeyWritten) continue;
                // One checked column is enough to keep the key; it is dropped when the boxes of
                // all its columns are cleared.
                bool Still = false;
                for (const QString& C : N.Columns) Still = Still || Checked.contains(C);
                if (!Still) continue;
                // "PRIMARY KEY " is 12 characters long, so "PRIMARY KEY (a, b) DEFERRABLE" leaves
                // "(a, b)" once the deferral words are split off.
                PKCol = SplitDeferral(N.FullDefinition.mid(12)).first;
                if (Other && !S.CopyIndex)
                    Name = QuoteIdent(ApplyNameCase(u"PK_"_s + S.CopyTable, S.UseLowerName), S.UseLowerName);
                Body = u" PRIMARY KEY "_s + KeyBody(S, N, u"PRIMARY KEY ");
                break;
            }
            case u'u':
                // Index names must differ within a schema, so without CopyIndex a copy's unique
                // keys are numbered: a copy named t gets UK_t1, then UK_t2, before the name case
                // is applied.
                if (Other && !S.CopyIndex)
                    Name = QuoteIdent(ApplyNameCase(u"UK_"_s + S.CopyTable + QString::number(++UniqueNumber),
                                                    S.UseLowerName),
                                      S.UseLowerName);
                Body = u" UNIQUE "_s + KeyBody(S, N, u"UNIQUE ");
                break;
            case u'f':
                Body = u" FOREIGN KEY "_s + N.Definition;
                break;
            case u'x':
                // Dropping the 8 characters of "EXCLUDE " keeps the rest as the server gave it,
                // from the index method on.
                Body = u" EXCLUDE "_s + N.FullDefinition.mid(8);
                break;
            case u'c':
                // The short definition is the bare condition, so NO INHERIT has to be read from
                // the end of the full one.
                Body = u" CHECK ( "_s + N.Definition + u" )"_s +
                       (N.FullDefinition.endsWith(u" NO INHERIT") ? u" NO INHERIT"_s : QString()) + u' ';
                break;
            default:
                continue;
        }
        Lines << u"    CONSTRAINT "_s + Name + Body + u',';
        // The pointer leads into S, which outlives the list. Recording only what was written keeps
        // KeptSettings from commenting on a constraint the new table lacks.
        WrittenNodes << &N;
        WrittenNames << Name;
    }

    // 5. Close the column list.
    if (Lines.last().endsWith(u',')) Lines.last().chop(1);
    // When neither columns nor constraints were written, the last line is the opening bracket and
    // no comma is cut. The empty list that results is valid for a child whose columns are all
    // inherited.
    Lines << u")"_s;

    // 6. Storage clauses; a foreign table's server.
    Lines << StorageLines(S);
    if (IsForeign(S)) {
        // SERVER and OPTIONS close the statement of a foreign table, after a possible INHERITS
        // line.
        Lines << u"SERVER "_s + S.QuoteName(S.Kept.ForeignServer);
        if (!S.Kept.ForeignOptions.isEmpty())
            Lines << u"OPTIONS ("_s + OptionList(S, S.Kept.ForeignOptions, u" "_s) + u')';
    }
    Lines << u";"_s;

    // 7, 8. Comments.
    if (!S.Comment.isEmpty())
        Lines << (IsForeign(S) ? u"COMMENT ON FOREIGN TABLE "_s : u"COMMENT ON TABLE "_s) + T.Full() +
                     u" IS "_s + QuoteLiteral(S.Comment)
              << u";"_s;
    for (const TTableGridRow& R : S.Rows)
        if (Written(S, R) && !R.Cells[TableCol::Comment].isEmpty())
            Lines << u"COMMENT ON COLUMN "_s + T.Full() + u'.' + S.QuoteColumn(R) + u" IS "_s +
                         QuoteLiteral(R.Cells[TableCol::Comment])
                  << u";"_s;

    KeptSettings(S, T, WrittenNodes, WrittenNames, Lines);
    // The attach comes last, when the table has its settings. With WithoutAttach set, a caller can
    // add it later through GetSourceAttach.
    if (!S.WithoutAttach) GetSourceAttach(S, Lines);
}

void GetSourceAttach(const TTableState& S, QStringList& Lines) {
    // A copy is not attached and stays a table of its own, since the original holds the bound in
    // the parent.
    if (!IsPartition(S) || S.Kept.PartitionParent.isEmpty() || S.UnderOtherName()) return;
    const TTarget T = TargetOf(S);
    // The statement alters the parent, so it is ALTER TABLE even if the partition is a foreign
    // table. The kept bound is added as it stands, for example FOR VALUES IN (1).
    Lines << u"ALTER TABLE "_s + S.SchemaPrefix(S.Kept.PartitionParentSchema, S.MetaDefSchema) +
                 S.QuoteName(S.Kept.PartitionParent) + u" ATTACH PARTITION "_s + T.Full() + u' ' +
                 S.Kept.PartitionBound
          << u";"_s;
}
