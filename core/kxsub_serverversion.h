#pragma once
// What the server's version() text says about it: the version number in the DBVer form
// (major * 10000 + minor * 100 + patch), the EDB flavour and a Linux build.

#include <QString>

// The version token: the characters after the first blank up to the next "," or blank; empty
// when neither follows. A "beta" or "rc" part becomes ".0" ("11beta2" -> "11.0", "9.6rc1" ->
// "9.6.0"), and at most three "."-separated parts are kept.
QString GetVersionToken(const QString& VersionText);

// a -> a * 10000, a.b -> + b * 100, a.b.c -> + c; 999999 for an empty token or any part that is
// not a number.
int VersionNumberOfToken(const QString& Token);

struct TServerIdentity {
    int DBVer = 999999;
    bool PostgresPlus = false;  // the text holds "EnterpriseDB", in any case
    bool LinuxVer = false;      // the text holds "linux"
};

TServerIdentity ServerIdentityOf(const QString& VersionText);
// The DBVer form of the number libpq reports (150004 → 150400, 90624 stays); 0 for none.
int DBVerOfServerVersion(int ServerVersion);
