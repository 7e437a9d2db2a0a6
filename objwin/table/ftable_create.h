#pragma once
// The CREATE TABLE statement of a table state: columns, keys and constraints, the storage
// clauses, the comments and the settings CREATE cannot hold, each statement followed by ";".

#include <QString>
#include <QStringList>

#include "objwin/table/ftable_state.h"

// Appends the statements to Lines. PKCol is set where a key line is written from the grid or
// from the tree (left as it was otherwise). A partition's ATTACH comes last unless
// S.WithoutAttach is set.
void GetSourceCreate(const TTableState& S, QStringList& Lines, QString& PKCol);

// "ALTER TABLE <parent> ATTACH PARTITION <table> <bound>", ";" for a partition; nothing for
// another table or under another name.
void GetSourceAttach(const TTableState& S, QStringList& Lines);

// The table as the statements name it: the schema prefix and the quoted name, the copy's under
// another name; no prefix for a temporary table.
QString CreateTableTarget(const TTableState& S);

// The column line's start: "    " + the quoted name padded with blanks to a display width of
// 31 (none when wider) + " ".
QString CreateColumnHead(const QString& QuotedName);

// A type cell with its size: dotted parts quoted, the size in parentheses before any "[]".
QString CreateColumnType(const QString& TypeCell, const QString& SizeCell, bool UseLowerName);
