/*
 * Makes two windows openable by name: TfrmSQL through an opener that reports success by whether
 * Create returned a window, and TfrmExecProc through a definition-window record whose Create hands
 * the new widget back to the caller.
 */
#include "sqlexec/sqlexec.h"

#include "main/fmain_windows.h"
#include "main/fobject_open.h"
#include "sqlexec/fexecproc.h"
#include "sqlexec/fsql.h"

void RegisterSqlExecWindows() {
    RegisterWindowOpener(QStringLiteral("TfrmSQL"),
                         [](const TkxOpenArgs& Args) { return TfrmSQL::Create(Args.Owner) != nullptr; });
    TkxDefinitionWindow ExecProc;
    ExecProc.Create =
        TkxExecProcWindowCreate([](TfrmObjectIntf* AOwner, const QString& Schema, const QString& ObjectName,
                                   int ObjectType, TOid OID, bool PLPGSQL) -> QWidget* {
            return TfrmExecProc::Create(AOwner, Schema, ObjectName, ObjectType, OID, PLPGSQL);
        });
    RegisterDefinitionWindow(QStringLiteral("TfrmExecProc"), ExecProc);
}
