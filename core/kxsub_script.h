#pragma once
// Cleaning of SQL script text before it is parsed.

#include <QStringList>

// Cleans Lines in place: drops REM/REMARK and empty lines at the beginning and the end, trims every
// line (TAB, LF, CR and space), removes "--" comments (ended by LF or CR) and nested "/* */"
// comments outside literals ('…', E'…' with its escapes, $tag$…$tag$) and quoted names, and with
// CutAtSemicolon cuts the text before the first ";" outside them (later lines are deleted). A removed
// comment leaves a blank where the text on both sides of it would otherwise join; lines emptied by
// comment removal stay as empty lines. Never fails.
void PrepareScript(QStringList& Lines, bool CutAtSemicolon);
