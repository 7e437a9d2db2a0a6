/*
 * Reads a row security policy from the PostgreSQL catalog and writes its CREATE, ALTER and DROP
 * statements. Everything passes through TPolicyDefine: ReadPolicyDefine looks up the policy by the
 * names in the record, then lets ReadPolicyRoles list all roles with the policy's own checked. The
 * statement builders use just that record and append to the caller's lines, closing each statement
 * with a ";" line. The two read-only rules for commands serve both these builders and the window's
 * editors, so what is locked there is not written here.
 */
#include "objwin/table/fpolicy_source.h"

#include <QRegularExpression>

#include "core/kxsub_quote.h"
#include "objwin/table/ftrigger_source.h"
#include "platform/db/fdquery.h"

namespace {

struct TCommandCode {
    const char16_t* Code;
    const char16_t* Command;
};
// Pairs the codes of pg_policy.polcmd with their SQL keywords and is searched in both directions.
// The lookups fall back to the first pair when nothing matches.
constexpr TCommandCode Commands[] = {
    {u"*", u"ALL"}, {u"r", u"SELECT"}, {u"a", u"INSERT"}, {u"w", u"UPDATE"}, {u"d", u"DELETE"},
};

QString Quoted(const TPolicyDefine& D, const QString& Name) { return D.RawNames ? QuoteRawIdent(Name) : QuoteIdent(Name); }

QString TableName(const TPolicyDefine& D) { return Quoted(D, D.Schema) + QLatin1Char('.') + Quoted(D, D.Table); }

QString Target(const TPolicyDefine& D) { return Quoted(D, D.Name) + QStringLiteral(" ON ") + TableName(D); }

// "TO " and the checked roles, login roles first; empty when none is checked.
QString ToLine(const TPolicyDefine& D) {
    // Role names come from pg_roles in both lists, so they are quoted as raw names even when the
    // policy's own names were typed.
    QStringList Names;
    for (const QList<TPolicyRole>* List : {&D.Users, &D.Roles})
        for (const TPolicyRole& R : *List)
            if (R.Checked) Names << QuoteRawIdent(R.Name);
    return Names.isEmpty() ? QString() : QStringLiteral("TO ") + Names.join(QStringLiteral(", "));
}

void AddBlock(QStringList& Lines, const QString& Head, const QString& Text) {
    Lines << Head;
    // CRLF stands first in the pattern so that it counts as one break; otherwise "a\r\nb" would
    // give an empty line in between. Head brings the opening bracket that the last line closes.
    Lines << Text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    Lines << QStringLiteral(")");
}

// The USING and WITH CHECK blocks; Trimmed decides whether blanks alone count as a text.
void AddExpressions(const TPolicyDefine& D, QStringList& Lines, bool Trimmed) {
    // CREATE passes true and leaves out a text of blanks, while ALTER passes false and writes it
    // as it stands. An empty text gives no block in either case.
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

// PostgreSQL accepts no USING for INSERT, which has no existing row to test, and no WITH CHECK for
// SELECT or DELETE, which write no new row.
bool PolicyUsingReadOnly(const QString& Command) { return Command == u"INSERT"; }

bool PolicyWithCheckReadOnly(const QString& Command) { return Command == u"SELECT" || Command == u"DELETE"; }

// The grammar fixes the clause order: AS, FOR, TO, USING, WITH CHECK. Permissive is the default
// and is not written, and without a TO line the policy applies to PUBLIC.
void PolicySourceCreate(const TPolicyDefine& D, QStringList& Lines) {
    Lines << QStringLiteral("CREATE POLICY ") + Target(D);
    if (D.Restrictive) Lines << QStringLiteral("AS RESTRICTIVE");
    Lines << QStringLiteral("FOR ") + D.Command;
    const QString To = ToLine(D);
    if (!To.isEmpty()) Lines << To;
    AddExpressions(D, Lines, true);
    Lines << QStringLiteral(";");
    // CREATE POLICY has no clause for a comment, so it takes a statement of its own; without it a
    // drop and re-create would lose the comment.
    if (!D.Comment.isEmpty())
        Lines << QStringLiteral("COMMENT ON POLICY ") + Target(D) + QStringLiteral(" IS ") + QuoteLiteral(D.Comment)
              << QStringLiteral(";");
}

void PolicySourceAlter(const TPolicyDefine& D, QStringList& Lines) {
    Lines << QStringLiteral("ALTER POLICY ") + Target(D);
    QString To = ToLine(D);
    // An ALTER without TO keeps the stored roles. If the policy was loaded with one role and that
    // is now unchecked, TO PUBLIC has to say so; a policy already open to PUBLIC needs no line.
    if (To.isEmpty() && D.LoadedWithRoles) To = QStringLiteral("TO PUBLIC");
    if (!To.isEmpty()) Lines << To;
    AddExpressions(D, Lines, false);
    Lines << QStringLiteral(";");
}

void PolicySourceDrop(const TPolicyDefine& D, QStringList& Lines) {
    Lines << QStringLiteral("DROP POLICY ") + Quoted(D, D.Name) << QStringLiteral("ON ") + TableName(D)
          << QStringLiteral(";");
}

// Servers below 100000 have no polpermissive column, so they get a constant true. ReadPolicyDefine
// reads the columns by position, so their order must not change.
QString PolicyQuerySQL(int DBVer) {
    return QStringLiteral(
               "SELECT PolInf.polname, PolInf.polcmd, array_to_string(PolInf.polroles , ',' ) AS RoleOID, "
               "pg_get_expr(PolInf.polqual, PolInf.polrelid) AS Qual, "
               "pg_get_expr(PolInf.polwithcheck, PolInf.polrelid) AS WithCheck, ") +
           (DBVer >= 100000 ? QStringLiteral("PolInf.polpermissive") : QStringLiteral("true")) +
           QStringLiteral(
               " AS Permissive, obj_description(PolInf.oid, 'pg_policy') AS Comment "
               "FROM pg_class TblInf LEFT JOIN pg_namespace NmsInf ON TblInf.relnamespace = NmsInf.oid "
               "JOIN pg_policy PolInf ON PolInf.polrelid = TblInf.oid "
               "WHERE NmsInf.nspname = :OWNER AND TblInf.relname = :TBLNM AND PolInf.polname = :POLNM");
}

QString PolicyRoleQuerySQL() {
    return QStringLiteral(
        "SELECT rolname, oid = ANY(CAST(:OIDS AS oid[])) AS Checkd, "
        "CASE WHEN rolcanlogin THEN 'USER' ELSE 'ROLE' END AS OBJTYPE FROM pg_roles ORDER BY rolname");
}

bool ReadPolicyDefine(TFDQuery& Query, int DBVer, TPolicyDefine& D) {
    Query.Close();
    Query.SetSQL(PolicyQuerySQL(DBVer));
    Query.ParamByName(QStringLiteral("OWNER")).SetAsString(D.Schema);
    Query.ParamByName(QStringLiteral("TBLNM")).SetAsString(D.Table);
    Query.ParamByName(QStringLiteral("POLNM")).SetAsString(D.Name);
    TFDQueryCloser Closer(Query);
    // The expressions name every schema whatever the session's search path.
    WithCatalogSearchPath(*Query.Connection(), [&Query] { Query.Open(); });
    if (Query.Eof()) return false;
    D.RawNames = true;
    D.Command = PolicyCommandOfCode(Query.Fields(1).AsString());
    // Kept in a local because the same query object is closed and reused for the role list further
    // down.
    const QString RoleOids = Query.Fields(2).AsString();
    D.Using = Query.Fields(3).AsString();
    D.WithCheck = Query.Fields(4).AsString();
    D.Restrictive = !Query.Fields(5).AsBoolean();
    D.Comment = Query.Fields(6).AsString();
    D.LoadedWithRoles = false;
    // PUBLIC is stored as OID 0, so "0" leaves the flag false while "16384" sets it.
    for (const QString& Oid : RoleOids.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (Oid.trimmed() != u"0") D.LoadedWithRoles = true;
    Query.Close();
    ReadPolicyRoles(Query, RoleOids, D);
    return true;
}

void ReadPolicyRoles(TFDQuery& Query, const QString& RoleOids, TPolicyDefine& D) {
    Query.Close();
    Query.SetSQL(PolicyRoleQuerySQL());
    // Builds the text of an array: "16384,16385" becomes "{16384,16385}". An empty list becomes
    // "{}", which matches no role, and the 0 of PUBLIC matches none either.
    Query.ParamByName(QStringLiteral("OIDS")).SetAsString(QLatin1Char('{') + RoleOids + QLatin1Char('}'));
    TFDQueryCloser Closer(Query);
    Query.Open();
    // Both lists are emptied first, so a record can be read into again without doubling its roles.
    D.Users.clear();
    D.Roles.clear();
    for (; !Query.Eof(); Query.Next()) {
        const TPolicyRole R{Query.Fields(0).AsString(), Query.Fields(1).AsBoolean()};
        (Query.Fields(2).AsString() == u"USER" ? D.Users : D.Roles) << R;
    }
}
