#pragma once
// A rewrite rule as the rule window holds it, and the statements built from it: no window,
// no server. RuleLoad (frule_load.cpp) fills it from the catalog.

#include <QString>
#include <QStringList>

class TFDConnection;

struct TRuleDefine {
    // The name panel: typed for a new rule, the catalog's names (RawNames) once loaded.
    QString Schema, Table, Name;
    bool RawNames = false;
    // "SELECT", "INSERT", "UPDATE" or "DELETE".
    QString Event = QStringLiteral("INSERT");
    bool Instead = false;
    // txtWhere (without the enclosing pair the server prints) and txtAction, lines joined by
    // LF or CR LF.
    QString Where, Action;
    // Kept from the catalog, shown by no control: the enabled state (ev_enabled: 'O' on,
    // 'D' disabled, 'R' replica, 'A' always) and the comment.
    QChar Enabled = u'O';
    QString Comment;
};

// ev_type of pg_rewrite ('1' SELECT, '2' UPDATE, '3' INSERT, '4' DELETE) to the event word;
// an unknown code gives "INSERT".
QString RuleEventOfCode(const QString& Code);

// Condition and action of a definition printed by the server (pg_rules.definition): the
// WHERE, DO and INSTEAD found as key words after "ON <event> TO <table>"; the condition loses
// its enclosing pair only when its first "(" closes at its last ")". A SELECT rule's action is
// the whole text.
void SplitRuleDefinition(const QString& Definition, const QString& Event, bool Instead, QString& Where,
                         QString& Action);

// CREATE OR REPLACE RULE … AS, ON … TO …, [WHERE and the condition's lines], "DO INSTEAD" or
// "DO ", the action's lines or "NOTHING", ";", then the kept state and comment, each a
// statement of its own followed by ";". SchemaPrefix is what stands before the table.
void RuleSourceCreate(const TRuleDefine& D, const QString& SchemaPrefix, QStringList& Lines);
// "DROP RULE "name" ON "schema"."table"" [CASCADE], then ";".
void RuleSourceDrop(const TRuleDefine& D, bool Cascade, QStringList& Lines);

// The catalog read of one rule; parameters :SCHEMA, :TABLE, :RULE.
QString RuleQuerySQL(int DBVer);
// Reads the rule Name of Schema.Table into D (its names, RawNames set): false when there is
// no such rule.
bool RuleLoad(TFDConnection& Conn, int DBVer, const QString& Schema, const QString& Table,
              const QString& Name, TRuleDefine& D);
