#pragma once
// The table's script writer: the CREATE statement with its comments and kept settings, the
// rows as INSERT statements (into the script or the data files), the row security switches,
// the index scripts and a partition's ATTACH, written by a hidden table window.

#include <QString>
#include <QStringList>

struct TkxScriptRequest;
struct TTableState;

// The class operation of the registry entry "TfrmTable": writes R's table into R.Stream and
// ends in the silent abort.
[[noreturn]] void TableGetScript(const TkxScriptRequest& R);

// The row security switches of a script ("ALTER TABLE … ENABLE|FORCE ROW LEVEL SECURITY", ";"),
// written after the rows, so that a forced policy does not refuse the owner's INSERTs before the
// policies exist.
QStringList TableSecuritySwitches(const TTableState& S);
