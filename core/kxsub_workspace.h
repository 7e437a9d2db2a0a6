#pragma once
// The workspace (the main window's list of favourite objects, kept in the settings store
// below \Software\Maravel\KXP24\WORKSPACE) and the WHERE history of each table (an ini file
// per table in the work folder).

#include <QList>
#include <QString>
#include <QStringList>

class TRegStore;

struct TkxWorkSpace {
    int ObjectType = 0;  // object kind code
    QString Title;       // caption in the workspace list
    QString Schema;
    QString ObjectName;
    QString Connect;    // caption of the connection the entry was added from
    int oid = 0;        // kept for procedures, functions and aggregates (51, 52, 128)
    QString TableName;  // kept for triggers, constraints and rules (57, 66, 127)
    bool operator==(const TkxWorkSpace&) const = default;
};

// The entries in the order the main window shows them.
extern QList<TkxWorkSpace> GlobalWorkSpaces;

// The kinds whose entries keep an oid, and those that keep a table name.
bool WorkSpaceKeepsOid(int ObjectType);
bool WorkSpaceKeepsTableName(int ObjectType);

// Replaces GlobalWorkSpaces with the stored entries (Store: the process's user store when
// null). Subkeys are taken in the numeric order of their names; reads never fail.
void LoadWorkSpace(TRegStore* Store = nullptr);
// Replaces the stored entries with GlobalWorkSpaces in one batch of the store. A failed write
// raises ERegistryException and leaves the file with the old list.
void SaveWorkSpace(TRegStore* Store = nullptr);

// The WHERE-history file of a table: GlobalOption.TempDir + "<schema>.<table>.ini". Within each
// name the characters / * ? \ : < > " | . % and control characters are written as "%" and two
// upper-case hex digits, so that different names never share a file. The data views keep their
// column widths in the same file.
QString WhereHistoryFileName(const QString& Schema, const QString& Table);
// The name part alone ("public.emp.ini").
QString WhereHistoryName(const QString& Schema, const QString& Table);

// Fills Strings with the table's stored conditions (keys "00" to "19" of section WHERE, empty
// ones skipped), in key order. An empty Table gives no conditions and touches no file. A file
// that exists but cannot be read raises EFileError.
void LoadWhereHistory(const QString& Schema, const QString& Table, QStringList& Strings);
// Stores the first 20 entries of Strings as keys "00", "01", ... and removes the keys after
// them up to "19"; other sections of the file stay. Raises EFileError when the file cannot be
// read or written. Files are in the program's file encoding.
void SaveWhereHistory(const QString& Schema, const QString& Table, const QStringList& Strings);
