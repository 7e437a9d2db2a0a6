#pragma once
// The text rules of a run in the SQL window: which lines run, where statements end, what is
// stripped before a statement runs, how bind types are named and how the time reads. No
// server, no window.

#include <QString>
#include <QStringList>

#include <vector>

#include "platform/db/fdparams.h"
#include "platform/db/fdquery.h"

// One statement of a run: its lines (without the ";" line) and the indexes, within the
// collected lines, of its first line and of its last line (the ";" line that ended it, or the
// last collected line for the text after the last ";").
struct TSqlStatementLines {
    QStringList Lines;
    int FirstLine = 0;
    int LastLine = 0;
};

// The lines a run works on: with UsePartial on and a non-empty selection, the selection cut at
// every CR LF (the text after the last pair is the last line, also when empty); otherwise the
// editor's lines.
QStringList CollectRunLines(const QStringList& EditorLines, const QString& SelText, bool UsePartial);

// Cuts the collected lines at every line that, trimmed of blanks and control characters, is
// exactly ";". The text after the last such line is the last entry, also when it is empty, so
// that a text ending in ";" gives an empty last statement.
std::vector<TSqlStatementLines> CutStatements(const QStringList& Lines);

// Removes leading and trailing lines that are blank or REM / REMARK remarks (those words alone
// or followed by a blank, TAB, CR or LF, in any letter case); lines inside the statement stay.
// When the first or last remaining line starts with "select" (any case, after leading blanks),
// every TAB outside literals and quoted names becomes one blank.
void StripRemLines(QStringList& Lines);

// The statement's text as it goes to the query: its lines joined by CR LF.
QString StatementText(const QStringList& Lines);

// True when nothing is left to run: the text trimmed of blanks and control characters is empty.
bool IsBlankStatement(const QString& Text);

// Whether the query builds :NAME parameters from this statement: not when its first key word
// after blanks and comments is CREATE (a routine body's names are not the caller's).
bool ParamCreateFor(const QString& SQLText);

// The text to run after the query described the statement as Kind. A SELECT loses a final ";".
// DELETE, INSERT, UPDATE, CREATE, ALTER, DROP, COMMIT and ROLLBACK are trimmed and lose a
// final ";", except a text holding "CREATE " together with " PROCEDURE ", " FUNCTION ",
// " PACKAGE ", " TRIGGER " or " TYPE " (case-sensitive), which stays as it is. Other kinds stay.
QString TextToRun(TFDCommandKind Kind, const QString& SQLText);

// The binding type named in the bind grid's type column: true and Type set for the names of
// the table (a trailing "[]" is dropped first; names compared exactly), else false and ftString.
bool TypeNameToFieldType(const QString& TypeName, TFieldType& Type);

// The status-bar text of the run's accumulated time: "処理時間(HH:MM:SS.Ms)：" and hh:mm:ss.zzz.
QString ExecTimeText(qint64 Milliseconds);
