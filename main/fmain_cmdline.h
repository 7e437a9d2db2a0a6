#pragma once
// The logon values of the command line: /U= user, /PS= password, /D= database, /H= host,
// /P= port, /S= schema.

#include <QStringList>

struct TkxCommandLineLogon {
    QString UserID, Password, DBName, Host, Port, Schema;
};

// Prefixes are matched without regard to case and values keep theirs (an empty value counts); a
// later argument of a prefix replaces an earlier one, and other arguments are ignored. Arguments
// come without the program name.
TkxCommandLineLogon ParseCommandLine(const QStringList& Arguments);
