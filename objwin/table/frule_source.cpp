/*
 * Converts between the rule text the server prints and the TRuleDefine record, and writes the
 * record out as SQL lines. SplitRuleDefinition() finds the condition and the action by key word,
 * and RuleSourceCreate() puts them back between the fixed clauses. Each statement is followed by a
 * ";" entry of its own, which callers can rely on to separate the statements.
 */
#include "objwin/table/frule_source.h"

#include <QRegularExpression>

#include "core/kxsub_quote.h"
#include "core/kxsub_scan.h"
#include "objwin/table/ftrigger_source.h"

namespace {

QString Quoted(const TRuleDefine& D, const QString& Name) {
    // Catalog names and typed names take different quoting, so every name in the statements passes
    // through here.
    return D.RawNames ? QuoteRawIdent(Name) : QuoteIdent(Name);
}

QString TableOf(const TRuleDefine& D, const QString& SchemaPrefix) {
    return SchemaPrefix + Quoted(D, D.Table);
}

QStringList LinesOf(const QString& Text) {
    // CR LF stands first in the pattern so that it matches as one break: "a\r\nb" gives two lines,
    // not three with an empty one between.
    static const QRegularExpression Breaks(QStringLiteral("\r\n|\n|\r"));
    return Text.split(Breaks);
}

}  // namespace

QString RuleEventOfCode(const QString& Code) {
    if (Code == u"1") return QStringLiteral("SELECT");
    if (Code == u"2") return QStringLiteral("UPDATE");
    if (Code == u"4") return QStringLiteral("DELETE");
    return QStringLiteral("INSERT");
}

void SplitRuleDefinition(const QString& Definition, const QString& Event, bool Instead, QString& Where,
                         QString& Action) {
    Q_UNUSED(Instead);
    Where.clear();
    Action.clear();
    if (Event == u"SELECT") {
        Action = Definition;
        return;
    }
    const TkxScan S(Definition);
    // Positions are word indexes. In "CREATE RULE r AS ON UPDATE TO t WHERE (a > 0) DO INSTEAD
    // NOTHING" the search starts at AS, finds ON UPDATE and looks for TO two words on. The
    // condition becomes a > 0 and the action NOTHING. If ON, TO or DO isn't found, both results
    // stay empty.
    const qsizetype On = S.FindWords({QStringLiteral("ON"), Event}, S.FindWord(u"AS"));
    const qsizetype To = On < 0 ? -1 : S.FindWord(u"TO", On + 2);
    if (To < 0) return;
    const qsizetype Do = S.FindWord(u"DO", To + 1);
    if (Do < 0) return;
    const qsizetype WherePos = S.FindWord(u"WHERE", To + 1);
    // A WHERE after DO belongs to the action, such as that of an UPDATE statement, and must not be
    // taken for the rule's condition.
    if (WherePos >= 0 && WherePos < Do) Where = StripEnclosing(S.Between(WherePos + 1, Do - 1));
    qsizetype First = Do + 1;
    if (S.IsWord(First, u"INSTEAD") || S.IsWord(First, u"ALSO")) ++First;
    Action = S.From(First).trimmed();
}

void RuleSourceCreate(const TRuleDefine& D, const QString& SchemaPrefix, QStringList& Lines) {
    const QString Name = Quoted(D, D.Name);
    Lines << QStringLiteral("CREATE OR REPLACE RULE ") + Name + QStringLiteral(" AS");
    Lines << QStringLiteral("ON ") + D.Event + QStringLiteral(" TO ") + TableOf(D, SchemaPrefix);
    if (!D.Where.isEmpty()) Lines << QStringLiteral("WHERE") << LinesOf(D.Where);
    Lines << (D.Instead ? QStringLiteral("DO INSTEAD") : QStringLiteral("DO "));
    if (D.Action.isEmpty())
        Lines << QStringLiteral("NOTHING");
    else
        Lines << LinesOf(D.Action);
    Lines << QStringLiteral(";");
    const QString State = EnabledStateWords(D.Enabled, QStringLiteral("RULE"));
    // Name follows State directly, so the words from EnabledStateWords() have to end with a blank.
    if (!State.isEmpty())
        Lines << QStringLiteral("ALTER TABLE ") + TableOf(D, SchemaPrefix) + u' ' + State + Name
              << QStringLiteral(";");
    if (!D.Comment.isEmpty())
        Lines << QStringLiteral("COMMENT ON RULE ") + Name + QStringLiteral(" ON ") +
                     TableOf(D, SchemaPrefix) + QStringLiteral(" IS ") + QuoteLiteral(D.Comment)
              << QStringLiteral(";");
}

void RuleSourceDrop(const TRuleDefine& D, bool Cascade, QStringList& Lines) {
    // The schema is always written out here, unlike in RuleSourceCreate(), where the caller's
    // prefix decides.
    Lines << QStringLiteral("DROP RULE ") + Quoted(D, D.Name) + QStringLiteral(" ON ") + Quoted(D, D.Schema) +
                 u'.' + Quoted(D, D.Table) + (Cascade ? QStringLiteral(" CASCADE") : QString())
          << QStringLiteral(";");
}
