#include "admin/admin.h"

#include "admin/fsoption.h"
#include "main/fmain_windows.h"
#include "main/fobject.h"

void RegisterAdminWindows() {
    // Mode 1 with a connection window: the dialog before a script run; else the options form.
    RegisterWindowOpener(QStringLiteral("TfrmScriptOption"), [](const TkxOpenArgs& Args) {
        auto* Owner = dynamic_cast<TfrmObject*>(Args.Owner);
        if (Args.Mode == 1 && Owner) {
            QString Path, NameTable;
            return TfrmScriptOption::ShowWindow(Owner, Path, NameTable);
        }
        return TfrmScriptOption::ShowWindow();
    });
}
