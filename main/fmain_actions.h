#pragma once
// The main window's commands as data: name, caption, hint ("short|long"), image index, default
// key and category of every action, and the menu and tool-bar layouts that hold them.

#include <QString>
#include <QStringList>

struct TkxActionDef {
    const char* Name;
    const char16_t* Caption;
    const char16_t* Hint;  // the short part is the tool tip, the long part the status tip
    int Image;             // index in imgMain; -1 for none
    const char* Key;       // default key in QKeySequence's portable form; "" for none
    const char16_t* Category;
};

// Every action of the main window, in the order of the action list: the window's own commands,
// the editor commands and the key carriers of the object-list commands.
const QList<TkxActionDef>& MainActionDefs();

// The editor commands (created disabled; their update handlers enable them).
bool IsEditAction(const QString& Name);
// The key carriers: they belong to no widget, so their keys reach the focused control.
bool IsKeyCarrier(const QString& Name);

// The hint's short part (tool tip) and long part (status tip; the whole hint without "|").
QString ShortHint(const QString& Hint);
QString LongHint(const QString& Hint);
