#pragma once
// Running the command-line tools (pg_dump, pg_restore and others) and building parts of
// their arguments.

#include <functional>

#include <QString>
#include <QStringList>

#include "platform/process/runner.h"

class TFDConnection;

using TkxRunResult = TkxProcessResult;
using TkxAppendLine = std::function<void(const QString&)>;

// Runs Program with Arguments and hands every output line (standard output and standard
// error, in the order read) to AppendLine, with the SQL-wait cursor shown meanwhile.
// The result tells whether it started and how it ended; only Succeeded() is success.
TkxRunResult RunCaptured(const QString& Program, const QStringList& Arguments,
                         const TkxAppendLine& AppendLine);

// The same with an environment or working folder of the program's own.
TkxRunResult RunCaptured(const TkxProcessRequest& Request, const TkxAppendLine& AppendLine);

// The absolute path of the existing folder FileName, ending in "/"; the empty string when
// FileName is no existing folder.
QString GetShortPathDir(const QString& FileName);

// User_Name + "/" + Password + "@" + Database of the connection's parameters, then " AS " +
// AuthMode when AuthMode is set and is not "NORMAL" (in any letter case).
QString GetConnectText(const TFDConnection& Connection);
