#pragma once
// Program-wide state of the core services, created before the main window exists
// and released after the last window has gone.

#include <functional>

#include <QByteArray>
#include <QString>
#include <QStringList>

class TkxRegistry;
class TkxMacroList;

// Names of the SQL history files, newest first.
extern QStringList GlobalSQLLogList;
// The history's index file "SQLLOG.IDX" as it is written: one name a line, each ending in
// CR LF, in the options' file encoding.
QByteArray SQLLogIndexFileBytes();
// Writes Bytes to FileName as a whole (never a torn file); the file is readable and writable
// by its owner only. Raises EKxException on failure.
void WriteOwnerOnlyFile(const QString& FileName, const QByteArray& Bytes);
// The same with the content in parts: NextPart gives each in turn, an empty one after the last.
void WriteOwnerOnlyFile(const QString& FileName, const std::function<QByteArray()>& NextPart);
// Makes Folder when it is missing, for its owner only. Raises EKxException on failure.
void MakeOwnerOnlyFolder(const QString& Folder);
// The editor's key words, sorted.
extern QStringList GlobalReserveWords;
// The one key macro shared by all editors.
extern TkxMacroList* GlobalMacroList;
// A carried setting (subkey LOCK).
extern QStringList GlobalAlertPaths;

// The one shared registry object: root HKEY_CURRENT_USER, full access.
extern TkxRegistry* GlobalRegistry;

// Folders, each ending in "/": the program's folder, the user's documents folder (the
// program's folder when there is none) and the per-user data folder.
extern QString GlobalExeDir;
extern QString GlobalDocumentDir;
extern QString GlobalDataDir;

// The operating system's version, as far as the program asks for it.
struct TOSVersionInfo {
    bool IsWindows = false;
    int Major = 0;
    int Minor = 0;
    int Build = 0;
    int ServicePackMajor = 0;
    int ServicePackMinor = 0;
    bool Workstation = true;  // product type: workstation, else server
    QString CpuArchitecture;  // QSysInfo::currentCpuArchitecture()
    QString ProductName;      // QSysInfo::prettyProductName()
};
extern TOSVersionInfo GlobalOSVersionInfo;

extern QString GlobalOracleHome;
extern QString GlobalClientHome;
extern QString GlobalExcelFilter;
extern QString GlobalPgInstallDir;
// While true, definition windows offer no save, change or delete.
extern bool GlobalObjectReadOnly;

// Start-up step: runs once, after the application object exists and before the first window.
void InitializeCoreServices();

// Shutdown step: runs once, after the last window was destroyed.
void FinalizeCoreServices();

// Windows Vista (major version 6), or with OrLater any later Windows; false elsewhere.
bool IsWindowsVista(bool OrLater);

// The version record of this machine (filled by the start-up step).
TOSVersionInfo ReadOSVersionInfo();
// A folder with exactly one "/" at its end; empty stays empty.
QString WithTrailingSlash(const QString& Folder);
