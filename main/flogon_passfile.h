#pragma once
// The client library's password file (PGPASSFILE, else ~/.pgpass): whether it supplies a
// password for a logon's values, by the library's own rules, so the logon can leave the
// password empty and let the library look it up.

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The password the file text gives for host, port, database and user: the first line whose
// four fields match ("*" matches anything, "\" escapes the next character; lines starting
// with "#" are comments). An empty host, or the default socket folder, looks up "localhost";
// an empty port "5432"; an empty database or user finds nothing. Empty when no line matches.
QString PassFilePassword(const QByteArray& FileText, const QString& Host, const QString& Port,
                         const QString& Database, const QString& User);

// The file the client library reads: PGPASSFILE when set, else .pgpass in the home folder.
QString PassFilePath();

// The password file as the client library sees it, read again only when it changed. A file
// that is not a plain file or that its group or others may read gives nothing, as the library
// then ignores it.
class TPassFile {
public:
    // Whether the file supplies a non-empty password for these values.
    bool Supplies(const QString& Host, const QString& Port, const QString& Database, const QString& User);

private:
    QString FPath;
    QDateTime FModified;
    qint64 FSize = -1;
    QByteArray FText;
};
