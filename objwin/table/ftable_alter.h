#pragma once
// The in-place change of an existing table: whether its edits need a re-create, the ALTER
// statements of the changed cells, and its DROP. Each statement is followed by ";".

#include <QString>
#include <QStringList>

#include "objwin/table/ftable_state.h"

// True when the table must be re-created: new, a script, the source tab, a storage change that
// needs it, or columns reordered, inserted between others, more than one added, or removed.
bool NeedsCreate(const TTableState& S);

// Appends the ALTER statements of the changed cells; PKCol is cleared, then set to the new key's
// column list when a key is added.
void GetSourceAlter(const TTableState& S, QStringList& Lines, QString& PKCol);

// "DROP TABLE <schema>.<table>" (+ " CASCADE") and ";"; PKCol is cleared.
void GetSourceDrop(const TTableState& S, QStringList& Lines, QString& PKCol, bool Cascade = false);

// The table as ALTER names it: quoted schema, ".", quoted name.
QString AlterTableName(const TTableState& S);
