#pragma once
// HKEY_LOCAL_MACHINE as this machine has it: the PostgreSQL installations found by
// "pg_config --bindir" (when on PATH) and under /usr/lib/postgresql/*/bin, each counted only
// when its bin folder holds pg_dump.
//
// Each installation appears as
//   SOFTWARE\PostgreSQL\Installations\postgresql-<version>   Base Directory, Bin Directory, Version
// and the newest as
//   SOFTWARE\PostgreSQL Global Development Group\PostgreSQL  Location, Version
// "Base Directory" and "Location" name the installation folder, the parent of the bin folder:
// <folder>/bin/pg_dump and <folder>/bin/pg_restore are the tools. The subkey names sort
// by version, so the last subkey listed is the newest installation.

#include <QList>
#include <QString>
#include <QStringList>

class TRegKeyTree;

struct TPgInstallation {
    QString BaseDir;  // the installation folder
    QString BinDir;   // BaseDir/bin
    QString Version;  // "15.18" from pg_config, else the folder name ("15")
};

QList<TPgInstallation> FindPgInstallations();

// Adds the keys above for Installations, in any order, to Tree.
void AddPgInstallationKeys(TRegKeyTree& Tree, QList<TPgInstallation> Installations);

// AddPgInstallationKeys with FindPgInstallations.
void FillMachineKeys(TRegKeyTree& Tree);
// Whether FillMachineKeys may add keys at or below Path: the root, SOFTWARE, and the
// SOFTWARE\PostgreSQL… keys.
bool MachineKeysCover(const QStringList& Path);
