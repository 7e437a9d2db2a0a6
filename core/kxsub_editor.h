#pragma once
// Editor, key-word and shortcut settings: the keys EDITOR, RESERVE and SHORTCUT below
// \Software\Maravel\KXP24.
//
// The routines open their keys by absolute path on the registry object they get, close them
// and start no batch of their own: the caller's batch covers them. A refused write raises
// ERegistryException; reads never fail.

#include <QString>
#include <QStringList>

class QKeySequence;
class TkxRegistry;
class TRegStore;
struct TkxMemoProp;

// Program-wide editor values kept in EDITOR beside the property set.
extern bool GlobalCodeAssistCallOfDot;  // typing "." opens the completion list
extern bool GlobalCodeAssistDelayShow;  // the completion list opens after a delay
extern int GlobalCodeAssistDelayTime;   // that delay in milliseconds
extern bool GlobalShowToolPalette;      // the editor frame shows its tool palette

// The 72 value names of SHORTCUT, in the order they are read and written.
const QStringList& ShortCutValueNames();
// The main-window action of a SHORTCUT value: "act" + name, a leading "Object" dropped
// (ObjectNew -> actNew, EditFind -> actEditFind).
QString ShortCutActionName(const QString& ValueName);

// A shortcut's text: "Shift+", "Ctrl+", "Alt+" in this order, then the key ("F5", "Del",
// "PgDn", "A", ...); only the first key of a sequence counts. Empty for no shortcut.
QString ShortCutToText(const QKeySequence& ShortCut);
// Reads any order and letter case of the modifiers and the key names that ShortCutToText
// writes; a text that names no key gives an empty sequence.
QKeySequence TextToShortCut(const QString& Text);

// SHORTCUT: sets each main-window action's shortcut from its value (a missing value keeps
// the action's key; an empty one clears it). Actions the main window lacks are skipped.
void LoadShortcutSettings(TkxRegistry& Reg);
void SaveShortcutSettings(TkxRegistry& Reg);

// RESERVE -> GlobalReserveWords: the value names, or the built-in key words when there are
// none; sorted without regard to case.
void LoadReserveWords(TkxRegistry& Reg);
// Deletes RESERVE and writes every entry of GlobalReserveWords as a value with empty data.
void SaveReserveWords(TkxRegistry& Reg);
// SaveReserveWords in a batch of its own on Store (the process's user store when null), for
// the editor option page; raises ERegistryException when the write fails.
void RewriteReserveWords(TRegStore* Store = nullptr);

// EDITOR -> Prop and the program-wide values above. An EDITOR key without
// CodeAssistCallOfDot (an older layout) is deleted with its subkeys first, so that every
// setting starts from its default. The key-word list becomes a copy of GlobalReserveWords.
void LoadEditorSettings(TkxRegistry& Reg, TkxMemoProp& Prop);
void SaveEditorSettings(TkxRegistry& Reg, const TkxMemoProp& Prop);
