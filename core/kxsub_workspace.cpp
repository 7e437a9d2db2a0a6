/*
 * Keeps two kinds of user data: the favourite objects in the settings store and the WHERE
 * conditions of each table in an ini file. The favourites pass through GlobalWorkSpaces, which
 * loading replaces and saving writes out under numbered subkeys; NumericLess restores that
 * numbering on the next load. Conditions pass through the caller's list, with WhereKey and the
 * file-name functions shared by both directions so that reading finds what writing stored.
 */
#include "core/kxsub_workspace.h"

#include <algorithm>

#include <QDir>

#include "core/kxreg.h"
#include "core/kxsub.h"
#include "core/kxsub_env.h"
#include "core/kxsub_options.h"
#include "platform/inifile/inifile.h"
#include "platform/registry/registry.h"

QList<TkxWorkSpace> GlobalWorkSpaces;

namespace {

const QString KeyRoot = u"\\Software\\Maravel\\KXP24"_qs;
const QString KeyWorkSpace = u"\\Software\\Maravel\\KXP24\\WORKSPACE"_qs;
const QString SectionWhere = u"WHERE"_qs;
constexpr int MaxWhereHistory = 20;

// Two digits with a leading zero, so index 7 is "07".
QString WhereKey(int Index) {
    return u"%1"_qs.arg(Index, 2, 10, QChar(u'0'));
}

// A subkey name as a number for sorting; names that are no number go last, as text.
bool NumericLess(const QString& A, const QString& B) {
    bool okA = false, okB = false;
    const qlonglong a = A.toLongLong(&okA);
    const qlonglong b = B.toLongLong(&okB);
    if (okA != okB) return okA;
    // Plain text order would put "10" before "9". Equal numbers such as "007" and "7" fall through
    // to the text comparison, which keeps the order definite.
    if (okA && a != b) return a < b;
    return A < B;
}

// Escaping the dot keeps the separator between the names unambiguous: schema "a.b" with table "c"
// gives "a%2Eb.c.ini", schema "a" with table "b.c" gives "a.b%2Ec.ini". The percent sign is
// escaped as well, so a name that really contains "%2E" becomes "%252E".
QString EscapeNamePart(const QString& Name) {
    static const QString special = u"/*?\\:<>\"|.%"_qs;
    QString out;
    out.reserve(Name.size());
    for (const QChar c : Name) {
        if (special.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += u'%' + u"%1"_qs.arg(c.unicode(), 2, 16, QChar(u'0')).toUpper();
        else
            out += c;
    }
    return out;
}

}  // namespace

bool WorkSpaceKeepsOid(int ObjectType) {
    return ObjectType == 51 || ObjectType == 52 || ObjectType == 128;
}

bool WorkSpaceKeepsTableName(int ObjectType) {
    return ObjectType == 57 || ObjectType == 66 || ObjectType == 127;
}

void LoadWorkSpace(TRegStore* Store) {
    TkxRegistry reg(Store);
    QStringList names;
    if (reg.OpenKey(KeyWorkSpace, true)) reg.GetKeyNames(names);
    reg.CloseKey();
    std::sort(names.begin(), names.end(), NumericLess);

    QList<TkxWorkSpace> entries(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!reg.OpenKey(KeyWorkSpace + u'\\' + names.at(i), false)) continue;
        TkxWorkSpace& e = entries[i];
        // Read first, because the kind decides whether an oid, a table name or neither is read
        // below.
        e.ObjectType = reg.GetInteger(u"ObjectType"_qs, 45);
        e.Title = reg.GetString(u"Title"_qs, QString());
        e.Schema = reg.GetString(u"Schema"_qs, QString());
        e.ObjectName = reg.GetString(u"ObjectName"_qs, QString());
        e.Connect = reg.GetString(u"Connect"_qs, QString());
        if (WorkSpaceKeepsOid(e.ObjectType))
            e.oid = reg.GetInteger(u"oid"_qs, -1);
        else if (WorkSpaceKeepsTableName(e.ObjectType))
            e.TableName = reg.GetString(u"TableName"_qs, QString());
        reg.CloseKey();
    }
    // The global list is replaced in one step at the end, so it keeps its old entries while the
    // store is being read.
    GlobalWorkSpaces = entries;
}

void SaveWorkSpace(TRegStore* Store) {
    TRegBatch batch(Store);
    {
        TkxRegistry reg(Store);
        // The old subkeys go first; otherwise saving three entries over five would leave "3" and
        // "4" behind to be loaded again.
        reg.DeleteKey(KeyWorkSpace);
        for (qsizetype i = 0; i < GlobalWorkSpaces.size(); ++i) {
            const TkxWorkSpace& e = GlobalWorkSpaces.at(i);
            reg.OpenKey(KeyWorkSpace + u'\\' + QString::number(i), true);
            reg.WriteInteger(u"ObjectType"_qs, e.ObjectType);
            reg.WriteString(u"Title"_qs, e.Title);
            reg.WriteString(u"Schema"_qs, e.Schema);
            reg.WriteString(u"ObjectName"_qs, e.ObjectName);
            reg.WriteString(u"Connect"_qs, e.Connect);
            if (WorkSpaceKeepsOid(e.ObjectType))
                reg.WriteInteger(u"oid"_qs, e.oid);
            else if (WorkSpaceKeepsTableName(e.ObjectType))
                reg.WriteString(u"TableName"_qs, e.TableName);
            reg.CloseKey();
        }
    }
    // The inner block has ended, so reg is destroyed before the batch is committed. An exception
    // on the way there skips the commit.
    batch.Commit();
}

QString WhereHistoryName(const QString& Schema, const QString& Table) {
    return EscapeNamePart(Schema) + u'.' + EscapeNamePart(Table) + u".ini"_qs;
}

QString WhereHistoryFileName(const QString& Schema, const QString& Table) {
    return WithTrailingSlash(GlobalOption.TempDir) + WhereHistoryName(Schema, Table);
}

void LoadWhereHistory(const QString& Schema, const QString& Table, QStringList& Strings) {
    Strings.clear();
    if (Table.isEmpty()) return;
    QDir().mkpath(GlobalOption.TempDir);  // a failure shows when the file is used
    const TMemIniFile ini(WhereHistoryFileName(Schema, Table), GetFileEncoding());
    for (int i = 0; i < MaxWhereHistory; ++i) {
        const QString condition = ini.ReadString(SectionWhere, WhereKey(i), QString());
        // Gaps close up in the list: with "00" and "02" filled and "01" empty, the caller gets two
        // conditions, and saving them again numbers them "00" and "01".
        if (!condition.isEmpty()) Strings << condition;
    }
}

void SaveWhereHistory(const QString& Schema, const QString& Table, const QStringList& Strings) {
    QDir().mkpath(GlobalOption.TempDir);
    TMemIniFile ini(WhereHistoryFileName(Schema, Table), GetFileEncoding());
    const int count = int(std::min<qsizetype>(Strings.size(), MaxWhereHistory));
    for (int i = 0; i < count; ++i) ini.WriteString(SectionWhere, WhereKey(i), Strings.at(i));
    // Clears what a longer earlier list left: saving three conditions writes "00" to "02" and
    // deletes "03" to "19".
    for (int i = count; i < MaxWhereHistory; ++i) ini.DeleteKey(SectionWhere, WhereKey(i));
    ini.UpdateFile();
}
