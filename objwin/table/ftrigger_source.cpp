/*
 * Turns a TTriggerDefine into the lines of CREATE, ALTER, COMMENT and DROP statements, and
 * translates the catalog's coded type and arguments into its fields. TriggerSourceCreate appends
 * the clauses in the order the CREATE TRIGGER grammar demands, then passes the same list to
 * TriggerSourceKept for the enabled state and the comment. Arguments make a round trip:
 * TriggerArgsOfHex and TriggerArgsText produce the text that is kept, and TriggerArgsOfText takes
 * it apart when the statement is written, so a change to one of the last two needs the matching
 * change in the other. Nothing is remembered between calls.
 */
#include "objwin/table/ftrigger_source.h"

#include "core/kxsub_quote.h"
#include "core/kxsub_scan.h"

namespace {

// Quotes and capitals in a raw name belong to the name itself; a typed name may bring its own
// quotes along.
QString Quoted(const QString& Name, bool Raw) {
    return Raw ? QuoteRawIdent(Name) : QuoteIdent(Name);
}

QString TableOf(const TTriggerDefine& D, const QString& SchemaPrefix) {
    return SchemaPrefix + Quoted(D.Table, D.RawNames);
}

// The value of a plain literal token '…' (pairs of quotes made single).
QString LiteralValue(const QString& Token) {
    // The token must have both its quotes, thus at least two characters: 'it''s' gives it's.
    return Token.mid(1, Token.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
}

// The values of Text when it is wholly a comma list of plain literals; false otherwise.
bool ReadLiteralList(const QString& Text, QStringList* Values) {
    // Each part has to be a single string token that starts with a quote and ends exactly at the
    // end of the part. This turns away E'…' and dollar-quoted strings, which LiteralValue can't
    // decode. One bad part rejects the whole text and leaves Values untouched: 'a','b' gives a and
    // b, but 'a',5 gives false.
    const QStringList Parts = SplitTopLevel(Text);
    if (Parts.isEmpty()) return false;
    QStringList Out;
    for (const QString& P : Parts) {
        const TkxScan S(P);
        if (S.Count() != 1 || S[0].Type != fdlex::TToken::String || !P.startsWith(u'\'') ||
            !P.endsWith(u'\'') || S[0].End != P.size())
            return false;
        Out << LiteralValue(P);
    }
    if (Values) *Values = Out;
    return true;
}

// txtUpdCol's names, each through QuoteIdent (a name typed with its quotes stays as it is).
QString QuotedColumns(const QString& Text) {
    QStringList Names;
    // Empty parts are passed over, so a trailing comma adds no empty name.
    for (const QString& C : SplitTopLevel(Text))
        if (!C.isEmpty()) Names << QuoteIdent(C);
    return Names.join(QStringLiteral(", "));
}

// An event gets OR in front when one before it was written: an AFTER trigger with Insert and
// Truncate gives AFTER INSERT OR TRUNCATE. The pieces end in a blank, and the last one is trimmed
// off.
QString EventsLine(const TTriggerDefine& D) {
    QString S;
    if (D.Timing == TTriggerTiming::Before)
        S = QStringLiteral("BEFORE ");
    else if (D.Timing == TTriggerTiming::After)
        S = QStringLiteral("AFTER ");
    else if (D.VersionParts)
        S = QStringLiteral("INSTEAD OF ");
    if (D.Insert) S += QStringLiteral("INSERT ");
    if (D.Delete) S += (D.Insert ? QStringLiteral("OR ") : QString()) + QStringLiteral("DELETE ");
    if (D.Update) {
        S += (D.Insert || D.Delete ? QStringLiteral("OR ") : QString()) + QStringLiteral("UPDATE ");
        const QString Cols = QuotedColumns(D.UpdCol);
        if (!Cols.isEmpty()) S += QStringLiteral("OF ") + Cols + u' ';
    }
    if (D.Truncate)
        S += (D.Insert || D.Delete || D.Update ? QStringLiteral("OR ") : QString()) +
             QStringLiteral("TRUNCATE ");
    return S.trimmed();
}

// REFERENCING …: only where the server takes it (an AFTER trigger that is no constraint
// trigger and has no column list) and for the events that have the table.
QString ReferencingLine(const TTriggerDefine& D) {
    // The column test goes through QuotedColumns, as EventsLine does, so a list of nothing but
    // commas counts as no list in both. With both names set and Insert as the sole event, NEW
    // TABLE is written and OLD TABLE is not.
    if (D.Timing != TTriggerTiming::After || D.Constraint || !QuotedColumns(D.UpdCol).isEmpty()) return {};
    QString S;
    if (!D.OldTable.isEmpty() && (D.Update || D.Delete))
        S += QStringLiteral(" OLD TABLE AS ") + QuoteRawIdent(D.OldTable);
    if (!D.NewTable.isEmpty() && (D.Insert || D.Update))
        S += QStringLiteral(" NEW TABLE AS ") + QuoteRawIdent(D.NewTable);
    return S.isEmpty() ? S : QStringLiteral("REFERENCING") + S;
}

}  // namespace

void SetTriggerType(TTriggerDefine& D, int TgType) {
    // AFTER has no bit of its own and is what remains when neither other bit is set. A tgtype of
    // 29 is 16 + 8 + 4 + 1: an AFTER row trigger for update, delete and insert.
    D.Timing = (TgType & TriggerTypeInstead)  ? TTriggerTiming::Instead
               : (TgType & TriggerTypeBefore) ? TTriggerTiming::Before
                                              : TTriggerTiming::After;
    D.Row = TgType & TriggerTypeRow;
    D.Insert = TgType & TriggerTypeInsert;
    D.Delete = TgType & TriggerTypeDelete;
    D.Update = TgType & TriggerTypeUpdate;
    D.Truncate = TgType & TriggerTypeTruncate;
}

QString TriggerArgsText(const QStringList& Args) {
    if (Args.isEmpty()) return {};
    // The bare form is allowed only if TriggerArgsOfText would hand it back unchanged. The single
    // argument a, b passes as it stands; 'x' with its quotes would lose them on the way back, so
    // it is quoted once more.
    if (Args.size() == 1 && !Args[0].trimmed().isEmpty() && !ReadLiteralList(Args[0], nullptr))
        return Args[0];
    QStringList L;
    for (const QString& A : Args) L << QuoteLiteral(A);
    return L.join(QStringLiteral(", "));
}

QStringList TriggerArgsOfText(const QString& Text) {
    if (Text.trimmed().isEmpty()) return {};
    QStringList Values;
    if (ReadLiteralList(Text, &Values)) return Values;
    return {Text};
}

QStringList TriggerArgsOfHex(const QString& Hex, int NArgs) {
    const QByteArray Bytes = QByteArray::fromHex(Hex.toLatin1());
    QStringList Args;
    qsizetype Start = 0;
    // Counting to NArgs, not to the end of the bytes, keeps empty arguments: 610000 with 2 gives a
    // and an empty string. If the bytes run out early, the remaining arguments are empty.
    for (int I = 0; I < NArgs; ++I) {
        qsizetype End = Bytes.indexOf('\0', Start);
        if (End < 0) End = Bytes.size();
        Args << QString::fromUtf8(Bytes.mid(Start, End - Start));
        Start = End + 1;
    }
    return Args;
}

void TriggerSourceCreate(const TTriggerDefine& D, const QString& SchemaPrefix, QStringList& Lines) {
    // Without VersionParts the word CONSTRAINT, the FROM line and the deferral lines drop out
    // together.
    const bool Constraint = D.Constraint && D.VersionParts;
    Lines << (Constraint ? QStringLiteral("CREATE CONSTRAINT TRIGGER ") : QStringLiteral("CREATE TRIGGER ")) +
                 Quoted(D.Name, D.RawNames);
    Lines << EventsLine(D);
    Lines << QStringLiteral("ON ") + TableOf(D, SchemaPrefix);
    if (Constraint && !D.RefTable.isEmpty())
        Lines << QStringLiteral("FROM ") + Quoted(D.RefSchema, D.RawRef) + u'.' +
                     Quoted(D.RefTable, D.RawRef);
    // INITIALLY DEFERRED depends on DEFERRABLE, so InitDeferred alone writes nothing.
    if (Constraint && D.Deferrable) {
        Lines << QStringLiteral("DEFERRABLE ");
        if (D.InitDeferred) Lines << QStringLiteral("INITIALLY DEFERRED");
    }
    const QString Referencing = ReferencingLine(D);
    if (!Referencing.isEmpty()) Lines << Referencing;
    if (D.Row) Lines << QStringLiteral("FOR EACH ROW");
    if (!D.When.isEmpty()) Lines << QStringLiteral("WHEN ") + D.When;
    QStringList Args;
    // Trigger arguments are string literals in SQL, so a bare box text abc is written as 'abc'.
    for (const QString& A : TriggerArgsOfText(D.Param)) Args << QuoteLiteral(A);
    Lines << QStringLiteral("EXECUTE PROCEDURE ") + Quoted(D.FuncSchema, D.RawFunc) + u'.' +
                 Quoted(D.FuncName, D.RawFunc) + u'(' + Args.join(QStringLiteral(", ")) + u')';
    Lines << QStringLiteral(";");
    // These statements name the trigger, so they must follow the ";" that ends its CREATE.
    TriggerSourceKept(D, SchemaPrefix, Lines);
}

QString EnabledStateWords(QChar Enabled, const QString& Kind) {
    if (Enabled == u'D') return QStringLiteral("DISABLE ") + Kind + u' ';
    if (Enabled == u'R') return QStringLiteral("ENABLE REPLICA ") + Kind + u' ';
    if (Enabled == u'A') return QStringLiteral("ENABLE ALWAYS ") + Kind + u' ';
    // An unknown letter ends here like 'O', and TriggerSourceKept then writes no ALTER TABLE.
    return {};
}

void TriggerSourceKept(const TTriggerDefine& D, const QString& SchemaPrefix, QStringList& Lines) {
    const QString Target = Quoted(D.Name, D.RawNames);
    const QString State = EnabledStateWords(D.Enabled, QStringLiteral("TRIGGER"));
    if (!State.isEmpty())
        Lines << QStringLiteral("ALTER TABLE ") + TableOf(D, SchemaPrefix) + u' ' + State + Target
              << QStringLiteral(";");
    if (!D.Comment.isEmpty())
        Lines << QStringLiteral("COMMENT ON TRIGGER ") + Target + QStringLiteral(" ON ") +
                     TableOf(D, SchemaPrefix) + QStringLiteral(" IS ") + QuoteLiteral(D.Comment)
              << QStringLiteral(";");
}

// Takes the schema from D, not from a window prefix, and adds no ";" of its own.
QString TriggerSourceDrop(const TTriggerDefine& D) {
    return QStringLiteral(" DROP TRIGGER ") + Quoted(D.Name, D.RawNames) + QStringLiteral(" ON ") +
           Quoted(D.Schema, D.RawNames) + u'.' + Quoted(D.Table, D.RawNames);
}
