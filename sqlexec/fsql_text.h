#pragma once
// The text rules of a run in the SQL window: which lines run, where statements end, what is
// stripped before a statement runs, how bind types are named and how the time reads. No
// server, no window.

#include <QString>

#include <vector>

#include "platform/db/fdparams.h"
#include "platform/db/fdquery.h"

// One statement of a run, within the run's text (the collected lines joined by CR LF): the
// statement is Text.mid(Pos, End - Pos). FirstLine and LastLine are the indexes of the
// collected lines it starts and ends on; the last statement of a block ends on the ";" line
// that ended the block, or on the last collected line. More: collected text follows it.
struct TSqlStatement {
    qsizetype Pos = 0;
    qsizetype End = 0;
    int FirstLine = 0;
    int LastLine = 0;
    bool More = false;
};

// The text a run works on, its lines joined by CR LF: with UsePartial on and a non-empty
// selection the selection, otherwise the editor's text.
QString CollectRunText(QString EditorText, const QString& SelText, bool UsePartial);

// Cuts the run's text into blocks at every line that, trimmed of blanks and control
// characters, is exactly ";", and each block further after every ";" that ends a statement
// inside it; the ";" stays with its statement. Neither counts inside a string literal (E''
// too), a quoted name, a dollar-quoted body or a comment, whatever lines they span; a line
// that is a REM or REMARK remark is passed over like a comment. An in-line ";" does not cut
// inside parentheses, inside the BEGIN ATOMIC body of CREATE FUNCTION or PROCEDURE, nor after
// the start of a body written without quotes (CREATE FUNCTION or PROCEDURE with IS, or AS not
// followed by a literal; CREATE PACKAGE, TYPE BODY; CREATE TRIGGER with DECLARE or BEGIN): such
// a statement runs to the end of its block. A block without an in-line cut is one statement,
// also when empty (a text ending in a ";" line ends with an empty statement); a piece after a
// cut that holds only blanks, comments and remarks is no statement.
std::vector<TSqlStatement> CutStatements(const QString& Text);

// Removes leading and trailing lines of the statement text (lines joined by CR LF) that are
// blank or REM / REMARK remarks (those words alone or followed by a blank, TAB, CR or LF, in
// any letter case); lines inside the statement stay. When the first or last remaining line
// starts with "select" (any case, after leading blanks), every TAB outside literals, quoted
// names and comments becomes one blank.
void StripRemLines(QString& Text);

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
