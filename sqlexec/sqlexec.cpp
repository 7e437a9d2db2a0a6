#include "sqlexec/sqlexec.h"

void RegisterSqlExecWindows() {}
