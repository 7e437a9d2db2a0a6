#pragma once
// Cleaning of SQL script text before it is parsed.

#include <QStringList>

// Cleans Lines in place: drops REM/REMARK and empty lines at the beginning and the end, trims every
// line (TAB, LF, CR and space), removes "--" and "/* */" comments outside quotes, and with
// CutAtSemicolon cuts the text before the first ";" outside quotes and comments (later lines are
// deleted). Lines emptied by comment removal stay as empty lines. Never fails.
void PrepareScript(QStringList& Lines, bool CutAtSemicolon);
