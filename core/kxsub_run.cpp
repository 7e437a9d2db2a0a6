/*
 * Runs external programs through RunProcess and builds argument texts from a folder name or a
 * connection's parameters. The overload that takes a program and its arguments only fills a
 * request for the other one, so the cursor and the output handling stand in one place.
 */
#include "core/kxsub_run.h"

#include <QDir>
#include <QFileInfo>

#include "platform/db/fdconnection.h"
#include "platform/ui/waitcursor.h"

TkxRunResult RunCaptured(const QString& Program, const QStringList& Arguments,
                         const TkxAppendLine& AppendLine) {
    TkxProcessRequest request;
    request.Program = Program;
    request.Arguments = Arguments;
    return RunCaptured(request, AppendLine);
}

TkxRunResult RunCaptured(const TkxProcessRequest& Request, const TkxAppendLine& AppendLine) {
    TkxWaitCursor cursor(crSQLWait);
    // The channel is ignored, so both outputs reach one receiver; an empty AppendLine drops the
    // lines.
    return RunProcess(Request, [&AppendLine](const QString& line, TkxOutputChannel) {
        if (AppendLine) AppendLine(line);
    });
}

QString GetShortPathDir(const QString& FileName) {
    if (FileName.isEmpty()) return QString();
    const QFileInfo info(FileName);
    if (!info.isDir()) return QString();
    QString path = QDir::cleanPath(info.absoluteFilePath());
    // The root still ends in a slash after cleanPath and must not become "//".
    if (!path.endsWith(u'/')) path += u'/';
    return path;
}

QString GetConnectText(const TFDConnection& Connection) {
    const TFDConnectionParams& params = Connection.Params();
    QString text = params.Value(QStringLiteral("User_Name")) + u'/' +
                   params.Value(QStringLiteral("Password")) + u'@' + params.Value(QStringLiteral("Database"));
    const QString authMode = params.Value(QStringLiteral("AuthMode"));
    if (!authMode.isEmpty() && authMode.toUpper() != QStringLiteral("NORMAL"))
        text += QStringLiteral(" AS ") + authMode;
    return text;
}
