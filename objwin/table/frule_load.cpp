// The catalog read of the rule window.

#include "objwin/table/frule_source.h"

#include "objwin/table/ftrigger_source.h"
#include "platform/db/fdquery.h"

QString RuleQuerySQL(int DBVer) {
    Q_UNUSED(DBVer);  // the same text on every supported server
    // pg_rules leaves out the _RETURN rules of views, so for those ru.definition is null and
    // COALESCE takes the view's query from pg_views. Both are LEFT JOINs because an inner join
    // would lose the rule whenever one of them has no row.
    return QStringLiteral(
        "SELECT re.oid, re.rulename, re.ev_type, re.is_instead, re.ev_enabled, c.relname, ns.nspname,\n"
        "       COALESCE(ru.definition, v.definition) AS definition,\n"
        "       obj_description(re.oid, 'pg_rewrite') AS comment\n"
        "FROM pg_rewrite re\n"
        "JOIN pg_class c ON re.ev_class = c.oid\n"
        "JOIN pg_namespace ns ON c.relnamespace = ns.oid\n"
        "LEFT JOIN pg_rules ru ON ru.schemaname = ns.nspname AND ru.tablename = c.relname\n"
        "  AND ru.rulename = re.rulename\n"
        "LEFT JOIN pg_views v ON v.schemaname = ns.nspname AND v.viewname = c.relname\n"
        "WHERE ns.nspname = :SCHEMA AND c.relname = :TABLE AND re.rulename = :RULE");
}

bool RuleLoad(TFDConnection& Conn, int DBVer, const QString& Schema, const QString& Table,
              const QString& Name, TRuleDefine& D) {
    TFDQuery Q(&Conn);
    Q.SetCachedStatement(true);
    Q.SetSQL(RuleQuerySQL(DBVer));
    Q.ParamByName(QStringLiteral("SCHEMA")).SetAsString(Schema);
    Q.ParamByName(QStringLiteral("TABLE")).SetAsString(Table);
    Q.ParamByName(QStringLiteral("RULE")).SetAsString(Name);
    // The server prints names in a definition with or without their schema depending on the search
    // path in force, so the query is opened inside this call.
    WithCatalogSearchPath(Conn, [&Q] { Q.Open(); });
    // Nothing has been written to D yet, so a caller's record stays as it was when the rule isn't
    // found.
    if (Q.Eof()) return false;
    auto F = [&Q](const char* Field) { return Q.FieldByName(QString::fromLatin1(Field)).AsString(); };
    D.Schema = F("nspname");
    D.Table = F("relname");
    D.Name = F("rulename");
    D.RawNames = true;
    D.Event = RuleEventOfCode(F("ev_type"));
    D.Instead = Q.FieldByName(QStringLiteral("is_instead")).AsBoolean();
    const QString Enabled = F("ev_enabled");
    // An empty value counts as 'O', which also keeps the [0] access off an empty string.
    D.Enabled = Enabled.isEmpty() ? u'O' : Enabled[0];
    D.Comment = F("comment");
    // Event and Instead are passed from D, so they must be filled before this call.
    SplitRuleDefinition(F("definition"), D.Event, D.Instead, D.Where, D.Action);
    return true;
}
