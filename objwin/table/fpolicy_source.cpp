#include "objwin/table/fpolicy_source.h"

#include <QRegularExpression>

#include "core/kxsub_quote.h"

namespace {

struct TCommandCode {
    const char16_t* Code;
    const char16_t* Command;
};
constexpr TCommandCode Commands[] = {
    {u"*", u"ALL"}, {u"r", u"SELECT"}, {u"a", u"INSERT"}, {u"w", u"UPDATE"}, {u"d", u"DELETE"},
};

QString Quoted(const TPolicyDefine& D, const QString& Name) { return D.RawNames ? QuoteRawIdent(Name) : QuoteIdent(Name); }

QString TableName(const TPolicyDefine& D) { return Quoted(D, D.Schema) + QLatin1Char('.') + Quoted(D, D.Table); }

QString Target(const TPolicyDefine& D) { return Quoted(D, D.Name) + QStringLiteral(" ON ") + TableName(D); }

// "TO " and the checked roles, login roles first; empty when none is checked.
QString ToLine(const TPolicyDefine& D) {
    QStringList Names;
    for (const QList<TPolicyRole>* List : {&D.Users, &D.Roles})
        for (const TPolicyRole& R : *List)
            if (R.Checked) Names << QuoteRawIdent(R.Name);
    return Names.isEmpty() ? QString() : QStringLiteral("TO ") + Names.join(QStringLiteral(", "));
}

void AddBlock(QStringList& Lines, const QString& Head, const QString& Text) {
    Lines << Head;
    Lines << Text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    Lines << QStringLiteral(")");
}

// The USING and WITH CHECK blocks; Trimmed decides whether blanks alone count as a text.
void AddExpressions(const TPolicyDefine& D, QStringList& Lines, bool Trimmed) {
    const auto Present = [Trimmed](const QString& S) { return Trimmed ? !S.trimmed().isEmpty() : !S.isEmpty(); };
    if (!PolicyUsingReadOnly(D.Command) && Present(D.Using)) AddBlock(Lines, QStringLiteral("USING ("), D.Using);
    if (!PolicyWithCheckReadOnly(D.Command) && Present(D.WithCheck))
        AddBlock(Lines, QStringLiteral("WITH CHECK ("), D.WithCheck);
}

}  // namespace

QString PolicyCommandOfCode(const QString& Code) {
    for (const TCommandCode& C : Commands)
        if (Code == QStringView(C.Code)) return QString::fromUtf16(C.Command);
    return QStringLiteral("ALL");
}

QString PolicyCodeOfCommand(const QString& Command) {
    for (const TCommandCode& C : Commands)
        if (Command == QStringView(C.Command)) return QString::fromUtf16(C.Code);
    return QStringLiteral("*");
}

bool PolicyUsingReadOnly(const QString& Command) { return Command == u"INSERT"; }

bool PolicyWithCheckReadOnly(const QString& Command) { return Command == u"SELECT" || Command == u"DELETE"; }

void PolicySourceCreate(const TPolicyDefine& D, QStringList& Lines) {
    Lines << QStringLiteral("CREATE POLICY ") + Target(D);
    if (D.Restrictive) Lines << QStringLiteral("AS RESTRICTIVE");
    Lines << QStringLiteral("FOR ") + D.Command;
    const QString To = ToLine(D);
    if (!To.isEmpty()) Lines << To;
    AddExpressions(D, Lines, true);
    Lines << QStringLiteral(";");
    if (!D.Comment.isEmpty())
        Lines << QStringLiteral("COMMENT ON POLICY ") + Target(D) + QStringLiteral(" IS ") + QuoteLiteral(D.Comment)
              << QStringLiteral(";");
}

void PolicySourceAlter(const TPolicyDefine& D, QStringList& Lines) {
    Lines << QStringLiteral("ALTER POLICY ") + Target(D);
    QString To = ToLine(D);
    if (To.isEmpty() && D.LoadedWithRoles) To = QStringLiteral("TO PUBLIC");
    if (!To.isEmpty()) Lines << To;
    AddExpressions(D, Lines, false);
    Lines << QStringLiteral(";");
}

void PolicySourceDrop(const TPolicyDefine& D, QStringList& Lines) {
    Lines << QStringLiteral("DROP POLICY ") + Quoted(D, D.Name) << QStringLiteral("ON ") + TableName(D)
          << QStringLiteral(";");
}
