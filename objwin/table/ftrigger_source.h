#pragma once
// A trigger as the trigger window holds it, and the statements built from it: no window, no
// server. The catalog reader that fills it is TriggerLoad (ftrigger_load.cpp).

#include <QString>
#include <QStringList>

#include "core/kxsub_searchpath.h"

#include <functional>

class TFDConnection;

enum class TTriggerTiming { Before, After, Instead };

struct TTriggerDefine {
    // The name panel: typed for a new trigger, the catalog's names (RawNames) once loaded.
    QString Schema, Table, Name;
    bool RawNames = false;

    TTriggerTiming Timing = TTriggerTiming::Before;
    bool Insert = false, Update = false, Delete = false, Truncate = false;
    bool Row = false;
    // txtUpdCol: a comma list of column names, each quoted as typed (QuoteIdent).
    QString UpdCol;
    // txtWhen: the condition with its parentheses, written after WHEN as it stands.
    QString When;

    bool Constraint = false;
    QString RefSchema, RefTable;
    bool RawRef = false;  // the referenced table's names are the catalog's
    bool Deferrable = false, InitDeferred = false;

    QString FuncSchema, FuncName;
    bool RawFunc = false;  // the function's names are the catalog's
    // txtParam: see TriggerArgsOfText.
    QString Param;

    // Whether the parts from server version 9.1 are offered (INSTEAD OF, constraint trigger,
    // deferral); a script always writes them.
    bool VersionParts = true;

    // Kept from the catalog, shown by no control: the transition tables, the enabled state
    // (tgenabled: 'O' on, 'D' disabled, 'R' replica, 'A' always) and the comment.
    QString OldTable, NewTable;
    QChar Enabled = u'O';
    QString Comment;
};

// tgtype bits of pg_trigger.
inline constexpr int TriggerTypeRow = 1, TriggerTypeBefore = 2, TriggerTypeInsert = 4, TriggerTypeDelete = 8,
                     TriggerTypeUpdate = 16, TriggerTypeTruncate = 32, TriggerTypeInstead = 64;
// Timing, events and level of D from tgtype.
void SetTriggerType(TTriggerDefine& D, int TgType);

// The box text of stored arguments: none gives "", one argument itself, several (or one that
// would read back as a list of literals, or an empty one) literals joined by ", ".
QString TriggerArgsText(const QStringList& Args);
// The arguments of a box text: empty or blank gives none; a text that is wholly a comma list
// of plain literals ('…') gives their values; any other text is one argument, as it stands.
QStringList TriggerArgsOfText(const QString& Text);
// tgargs as the hex text of encode(tgargs, 'hex'): NArgs arguments, each ended by a zero byte.
QStringList TriggerArgsOfHex(const QString& Hex, int NArgs);

// CREATE [CONSTRAINT] TRIGGER …, ";", then the kept state and comment, each a statement of its
// own followed by ";". SchemaPrefix is what stands before the table (the window's schema prefix).
void TriggerSourceCreate(const TTriggerDefine& D, const QString& SchemaPrefix, QStringList& Lines);
// " DROP TRIGGER "name" ON "schema"."table"" (with its leading blank).
QString TriggerSourceDrop(const TTriggerDefine& D);
// The words of ALTER TABLE for an enabled state of a trigger or rule (Kind "TRIGGER" or
// "RULE"), with a trailing blank: "DISABLE RULE ", "ENABLE REPLICA TRIGGER " …; empty for 'O'.
QString EnabledStateWords(QChar Enabled, const QString& Kind);
// The kept statements alone (ALTER TABLE … DISABLE|ENABLE REPLICA|ENABLE ALWAYS TRIGGER,
// COMMENT ON TRIGGER), each followed by ";".
void TriggerSourceKept(const TTriggerDefine& D, const QString& SchemaPrefix, QStringList& Lines);

// The catalog read of one trigger at server version DBVer; parameters :OWNER, :TRGNM, :TBLNM.
QString TriggerQuerySQL(int DBVer);
// The name of column ColNo of the table with oid TblOid; parameters :TBLOID, :COLNO.
QString TriggerColumnSQL();

// The window's kind test of a relation ("TABLE", "VIEW", "MATERIALIZED VIEW"); :OWNER, :TBLNM.
QString TriggerRelationKindSQL();
// The functions returning trigger of a schema; :SCHEMA, :TYPENM, with ByName also :FNCNM.
QString TriggerFunctionListSQL(bool ByName);

// Reads the trigger Name of Schema.Table into D (its names, RawNames set): false when the
// catalog has no such trigger of a table or view.
bool TriggerLoad(TFDConnection& Conn, int DBVer, const QString& Schema, const QString& Table,
                 const QString& Name, TTriggerDefine& D);
