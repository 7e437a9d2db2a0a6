#pragma once
// The windows that main-window commands open, registered by class name by the folders that
// build them (main/ cannot include those). A command whose window is not registered stays
// disabled.

#include <QList>
#include <QString>

#include <functional>

class TfrmObjectIntf;

// What an opener is given: the current connection window (none for the commands that need no
// connection) and the few values some windows take.
struct TkxOpenArgs {
    TfrmObjectIntf* Owner = nullptr;
    int Mode = 0;
    QString Schema, Table, Text;
};

// True when the window did its work (a dialog: accepted).
using TkxWindowOpener = std::function<bool(const TkxOpenArgs& Args)>;

// An empty opener removes the class again.
void RegisterWindowOpener(const QString& ClassName, TkxWindowOpener Opener);
bool HasWindowOpener(const QString& ClassName);
// False, and nothing done, when the class is not registered.
bool OpenRegisteredWindow(const QString& ClassName, const TkxOpenArgs& Args);

// The window class a main-window action opens; empty for the other actions.
QString WindowClassOfAction(const QString& ActionName);

// Commands that a server of this version and flavour has: the kinds of the new-object buttons
// ("MView" for btnNewMView and actNewMView …) and the administration actions that only some
// servers offer. The main window and the active connection window apply the same rules.
struct TServerCommand {
    QString Name;
    bool On;
};
QList<TServerCommand> NewObjectKindsOfServer(int DBVer, bool Edb);
QList<TServerCommand> AdminCommandsOfServer(int DBVer, bool Edb);
