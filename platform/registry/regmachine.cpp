/*
 * Finds the PostgreSQL installations on this machine and lays them out as registry keys in a
 * TRegKeyTree. FindPgInstallations asks pg_config first and then walks the Debian folders, passing
 * each candidate through one filter; AddPgInstallationKeys sorts the result by version and applies
 * the values. MachineKeysCover answers from the path alone, which lets TRegStore::FindKey skip the
 * whole search for unrelated keys.
 */
#include "platform/registry/regmachine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

#include "platform/registry/regtree.h"

namespace {

const QString DebianRoot = u"/usr/lib/postgresql"_qs;
// Applies once to the normal run and again to the wait after a kill, so a hanging pg_config can
// hold the caller for about twice this long.
constexpr int PgConfigTimeoutMs = 3000;

bool HoldsPgDump(const QString& BinDir) {
    return QFileInfo(QDir(BinDir).filePath(u"pg_dump"_qs)).isExecutable();
}

// "15.18" gives {15, 18}. Lists compare number by number, so 9.6 sorts before 15, which plain text
// would reverse. A text without digits gives an empty list and sorts first.
QList<int> VersionNumbers(const QString& Version) {
    static const QRegularExpression number(u"\\d+"_qs);
    QList<int> result;
    for (auto it = number.globalMatch(Version); it.hasNext();) result << it.next().captured().toInt();
    return result;
}

// "postgresql-015", "postgresql-009.6": the names sort in version order.
QString KeyName(const QString& Version) {
    const QList<int> n = VersionNumbers(Version);
    QString name = u"postgresql-%1"_qs.arg(n.value(0), 3, 10, QLatin1Char('0'));
    // From 10 on the first number alone is the major version, so "15.18" becomes postgresql-015;
    // before that the second belongs to it, and "9.6.24" becomes postgresql-009.6.
    if (n.value(0) < 10 && n.size() > 1) name += u".%1"_qs.arg(n[1]);
    return name;
}

// The bin folder and version that pg_config on PATH reports.
bool AskPgConfig(QString& BinDir, QString& Version) {
    const QString program = QStandardPaths::findExecutable(u"pg_config"_qs);
    if (program.isEmpty()) return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, {u"--bindir"_qs, u"--version"_qs});
    if (!process.waitForFinished(PgConfigTimeoutMs)) {
        process.kill();
        process.waitForFinished(PgConfigTimeoutMs);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return false;
    // The answers come in the order of the options: the folder, then a line such as "PostgreSQL
    // 15.18", from which "15.18" is taken. If nothing matches there, Version stays empty and the
    // call still succeeds.
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n');
    if (lines.size() < 2 || lines[0].trimmed().isEmpty()) return false;
    BinDir = lines[0].trimmed();
    static const QRegularExpression version(u"\\d+(?:\\.\\d+)*"_qs);
    Version = version.match(lines[1]).captured();
    return true;
}

}  // namespace

QList<TPgInstallation> FindPgInstallations() {
    QList<TPgInstallation> found;
    auto add = [&found](const QString& binDir, const QString& version) {
        if (!HoldsPgDump(binDir)) return;
        // Symbolic links are resolved for the comparison only; the stored paths are merely made
        // absolute.
        const QString canonical = QFileInfo(binDir).canonicalFilePath();
        for (const TPgInstallation& i : found)
            if (QFileInfo(i.BinDir).canonicalFilePath() == canonical) return;
        QDir base(QDir(binDir).absolutePath());
        base.cdUp();
        found << TPgInstallation{base.absolutePath(), QDir(binDir).absolutePath(), version};
    };
    QString binDir, version;
    // Goes first because the first entry for a folder wins: a folder found both ways keeps the
    // fuller version, "15.18" rather than "15".
    if (AskPgConfig(binDir, version)) add(binDir, version);
    const QDir root(DebianRoot);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        add(root.filePath(name + u"/bin"_qs), name);
    return found;
}

void AddPgInstallationKeys(TRegKeyTree& Tree, QList<TPgInstallation> Installations) {
    std::stable_sort(Installations.begin(), Installations.end(), [](const auto& a, const auto& b) {
        return VersionNumbers(a.Version) < VersionNumbers(b.Version);
    });
    const QStringList installations{u"SOFTWARE"_qs, u"PostgreSQL"_qs, u"Installations"_qs};
    QStringList used;
    for (const TPgInstallation& i : Installations) {
        QString name = KeyName(i.Version);
        // Versions 15.3 and 15.18 both map to postgresql-015; the second gets postgresql-015-2. As
        // the list is sorted, the suffix goes to the later version.
        for (int n = 2; used.contains(name); ++n) name = KeyName(i.Version) + u"-%1"_qs.arg(n);
        used << name;
        const QStringList path = installations + QStringList{name};
        Tree.Apply({TRegChange::SetValue, path, TRegValue::String(u"Base Directory"_qs, i.BaseDir)});
        Tree.Apply({TRegChange::SetValue, path, TRegValue::String(u"Bin Directory"_qs, i.BinDir)});
        Tree.Apply({TRegChange::SetValue, path, TRegValue::String(u"Version"_qs, i.Version)});
    }
    // last() below needs a non-empty list; after the sort it is the newest installation.
    if (Installations.isEmpty()) return;
    const QStringList global{u"SOFTWARE"_qs, u"PostgreSQL Global Development Group"_qs, u"PostgreSQL"_qs};
    Tree.Apply({TRegChange::SetValue, global, TRegValue::String(u"Location"_qs, Installations.last().BaseDir)});
    Tree.Apply({TRegChange::SetValue, global, TRegValue::String(u"Version"_qs, Installations.last().Version)});
}

void FillMachineKeys(TRegKeyTree& Tree) {
    AddPgInstallationKeys(Tree, FindPgInstallations());
}

bool MachineKeysCover(const QStringList& Path) {
    if (Path.size() < 2) return Path.isEmpty() || Path[0].compare(u"SOFTWARE"_qs, Qt::CaseInsensitive) == 0;
    // The prefix takes in both "PostgreSQL" and "PostgreSQL Global Development Group". It may also
    // cover names that are never added, which costs a search but hides no key.
    return Path[0].compare(u"SOFTWARE"_qs, Qt::CaseInsensitive) == 0 &&
           Path[1].startsWith(u"PostgreSQL"_qs, Qt::CaseInsensitive);
}
