/*
 * Looks up a connection's password in the PostgreSQL client's password file. The lookup walks the
 * text line by line, matching host, port, database and user in that order, and takes the password
 * from the first line that fits. TPassFile answers only whether a non-empty password exists,
 * keeping the file's text between calls and rereading it when path, modification time or size
 * changes.
 */
#include "main/flogon_passfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

// The socket folder the client library was built with (Debian's); a host naming it is
// "localhost" in the file.
constexpr char DefaultSocketDir[] = "/var/run/postgresql";

// Where the rest of Line begins after a field matching Token (From is the field's start); -1
// when the field does not match.
qsizetype MatchField(const QByteArray& Line, qsizetype From, const QByteArray& Token) {
    // A failed earlier field passes -1 through, so nested calls need no checks between them.
    if (From < 0) return -1;
    // Only a bare star is a wildcard; an escaped one falls through and matches a literal star.
    if (Line.mid(From, 2) == "*:") return From + 2;
    qsizetype I = From, T = 0;
    bool Escaped = false;
    while (I < Line.size()) {
        if (Line.at(I) == '\\' && !Escaped) {
            ++I;
            Escaped = true;
            if (I == Line.size()) return -1;
        }
        // The field must end exactly where Token does; an escaped colon is compared as data
        // instead.
        if (Line.at(I) == ':' && T == Token.size() && !Escaped) return I + 1;
        Escaped = false;
        if (T == Token.size() || Line.at(I) != Token.at(T)) return -1;
        ++I;
        ++T;
    }
    return -1;
}

// The password field from From to the next unescaped ":" or the end, unescaped.
QByteArray PasswordField(const QByteArray& Line, qsizetype From) {
    QByteArray Out;
    for (qsizetype I = From; I < Line.size() && Line.at(I) != ':'; ++I) {
        // Skipping the backslash keeps the next character even if it is a colon, so a\:b:c yields
        // a:b. A lone backslash at the end is kept.
        if (Line.at(I) == '\\' && I + 1 < Line.size()) ++I;
        Out += Line.at(I);
    }
    return Out;
}

QString HomeFolder() {
    const QString Home = qEnvironmentVariable("HOME");
    if (!Home.isEmpty()) return Home;
    const passwd* Entry = getpwuid(geteuid());
    return Entry && Entry->pw_dir ? QString::fromLocal8Bit(Entry->pw_dir) : QString();
}

}  // namespace

QString PassFilePassword(const QByteArray& FileText, const QString& Host, const QString& Port,
                         const QString& Database, const QString& User) {
    if (Database.isEmpty() || User.isEmpty()) return QString();
    QByteArray HostKey = Host.toUtf8();
    if (HostKey.isEmpty() || HostKey == DefaultSocketDir) HostKey = "localhost";
    const QByteArray PortKey = Port.isEmpty() ? QByteArray("5432") : Port.toUtf8();
    const QByteArray DatabaseKey = Database.toUtf8(), UserKey = User.toUtf8();
    for (QByteArray Line : FileText.split('\n')) {
        while (Line.endsWith('\r') || Line.endsWith('\n')) Line.chop(1);
        if (Line.isEmpty() || Line.startsWith('#')) continue;
        // The innermost call runs first. For db1:5432:*:bob:pw the offsets go 4, 9, 11, 15, and
        // the password starts at 15.
        const qsizetype Rest = MatchField(
            Line, MatchField(Line, MatchField(Line, MatchField(Line, 0, HostKey), PortKey), DatabaseKey),
            UserKey);
        // The first match wins even when its password is empty, so specific lines must precede
        // wildcard ones.
        if (Rest >= 0) return QString::fromUtf8(PasswordField(Line, Rest));
    }
    return QString();
}

QString PassFilePath() {
    const QString Named = qEnvironmentVariable("PGPASSFILE");
    if (!Named.isEmpty()) return Named;
    const QString Home = HomeFolder();
    return Home.isEmpty() ? QString() : QDir(Home).filePath(u".pgpass"_qs);
}

bool TPassFile::Supplies(const QString& Host, const QString& Port, const QString& Database,
                         const QString& User) {
    const QString Path = PassFilePath();
    const QFileInfo Info(Path);
    const QFileDevice::Permissions Shared = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Any group or other permission bit rules the file out, as in the client library, which
    // ignores such a file.
    if (Path.isEmpty() || !Info.isFile() || (Info.permissions() & Shared)) return false;
    if (Path != FPath || Info.lastModified() != FModified || Info.size() != FSize) {
        FPath = Path;
        FModified = Info.lastModified();
        FSize = Info.size();
        QFile File(Path);
        FText = File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }
    return !PassFilePassword(FText, Host, Port, Database, User).isEmpty();
}
