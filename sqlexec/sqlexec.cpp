#include "sqlexec/sqlexec.h"

#include "main/fmain_windows.h"
#include "sqlexec/fsql.h"

void RegisterSqlExecWindows() {
    RegisterWindowOpener(QStringLiteral("TfrmSQL"),
                         [](const TkxOpenArgs& Args) { return TfrmSQL::Create(Args.Owner) != nullptr; });
}
