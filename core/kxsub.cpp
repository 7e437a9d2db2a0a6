/*
 * Holds the process-wide state of the core services, the start-up and shutdown steps that build
 * and release it, and helpers for files and folders private to their owner. InitializeCoreServices
 * needs the application object, which it asks for the program's folder, and it sets GlobalExeDir
 * before the other folders because MadeFolder falls back on it. It also hands callbacks to the
 * data layer, which from then on reads the commit option and polls for Escape through them.
 * FinalizeCoreServices withdraws the wait handler first and then frees the owned objects.
 */
#include "core/kxsub.h"

#include <sys/stat.h>

#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>

#include "core/kxmacro.h"
#include "core/kxreg.h"
#include "core/kxsub_env.h"
#include "core/kxsub_fderror.h"
#include "core/kxsub_options.h"
#include "platform/db/dataset.h"
#include "platform/db/fdwait.h"
#include "platform/encoding/encoding.h"
#include "platform/exception.h"
#include "platform/ui/escwatch.h"

QStringList GlobalSQLLogList;

namespace {
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

void MakeOwnerOnlyFolder(const QString& Folder) {
    if (QFileInfo::exists(Folder)) return;
    // The execute bit lets the owner enter the folder; with read and write alone the files in it
    // could not be opened.
    if (!QDir().mkpath(Folder) || !QFile::setPermissions(Folder, OwnerOnly | QFileDevice::ExeOwner))
        throw EKxException(QStringLiteral("cannot make ") + Folder);
}

void WriteOwnerOnlyFile(const QString& FileName, const QByteArray& Bytes) {
    // Turns the whole content into a one-part sequence: the first call finds Given false and gives
    // Bytes, the second gives the empty part that ends the loop. Empty Bytes end it at once and
    // leave an empty file.
    bool Given = false;
    WriteOwnerOnlyFile(FileName, [&] { return std::exchange(Given, true) ? QByteArray() : Bytes; });
}

void WriteOwnerOnlyFile(const QString& FileName, const std::function<QByteArray()>& NextPart) {
    // QSaveFile keeps the permissions of a file that exists, so there is one before it runs.
    const QFileInfo Info(FileName);
    if (Info.exists() && !Info.isFile()) throw EKxException(FileName + QStringLiteral(" is no file"));
    if (!Info.exists()) {
        QFile Blank(FileName);
        if (!Blank.open(QIODevice::WriteOnly, OwnerOnly)) throw EKxException(Blank.errorString());
    } else if (!QFile::setPermissions(FileName, OwnerOnly)) {
        throw EKxException(QStringLiteral("cannot protect ") + FileName);
    }
    // Writing goes to a temporary file that commit() renames over FileName. An exception before
    // that drops the temporary file and leaves FileName's content as it was.
    QSaveFile File(FileName);
    if (!File.open(QIODevice::WriteOnly)) throw EKxException(File.errorString());
    // An empty part means the end, so NextPart must not give one while content is still to come.
    for (QByteArray Part = NextPart(); !Part.isEmpty(); Part = NextPart())
        if (File.write(Part) != Part.size()) throw EKxException(File.errorString());
    if (!File.commit()) throw EKxException(File.errorString());
}

QByteArray SQLLogIndexFileBytes() {
    QString Text;
    for (const QString& Name : std::as_const(GlobalSQLLogList)) Text += Name + QStringLiteral("\r\n");
    return TEncoding::EncodeText(Text, GetFileEncoding());
}
QStringList GlobalReserveWords;
TkxMacroList* GlobalMacroList = nullptr;
QStringList GlobalAlertPaths;
TkxRegistry* GlobalRegistry = nullptr;
QString GlobalExeDir;
QString GlobalDocumentDir;
QString GlobalDataDir;
TOSVersionInfo GlobalOSVersionInfo;
QString GlobalOracleHome;
QString GlobalClientHome;
QString GlobalExcelFilter;
QString GlobalPgInstallDir;
bool GlobalObjectReadOnly = false;

QString WithTrailingSlash(const QString& Folder) {
    if (Folder.isEmpty()) return Folder;
    // cleanPath drops a closing slash except at the root: "/a//b/" becomes "/a/b" and then
    // "/a/b/", while "/" stays "/".
    QString f = QDir::cleanPath(Folder);
    if (!f.endsWith(u'/')) f += u'/';
    return f;
}

TOSVersionInfo ReadOSVersionInfo() {
    TOSVersionInfo info;
    info.IsWindows = QSysInfo::kernelType() == u"winnt"_qs;
    // Kernel numbers such as "6.1.0-18-amd64": major, minor and the third number as build.
    const QRegularExpressionMatch m =
        QRegularExpression(u"^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"_qs).match(QSysInfo::kernelVersion());
    // A group that took no part captures an empty text, which toInt turns into 0: "6.1" gives 6, 1
    // and 0.
    if (m.hasMatch()) {
        info.Major = m.captured(1).toInt();
        info.Minor = m.captured(2).toInt();
        info.Build = m.captured(3).toInt();
    }
    info.CpuArchitecture = QSysInfo::currentCpuArchitecture();
    info.ProductName = QSysInfo::prettyProductName();
    return info;
}

bool IsWindowsVista(bool OrLater) {
    // Reads the stored record, so the answer is false until the start-up step has filled it.
    if (!GlobalOSVersionInfo.IsWindows) return false;
    return OrLater ? GlobalOSVersionInfo.Major >= 6 : GlobalOSVersionInfo.Major == 6;
}

namespace {

// Makes the folder and gives its path with the closing slash. Mode 0 leaves the permissions alone;
// an empty Location gives the program's folder.
QString MadeFolder(const QString& Location, mode_t Mode) {
    if (Location.isEmpty()) return GlobalExeDir;
    const QString folder = WithTrailingSlash(Location);
    QDir().mkpath(folder);  // a failure shows later, where the folder is used
    if (Mode) ::chmod(QFile::encodeName(folder).constData(), Mode);
    return folder;
}

// Between the wait slices of a running statement: keep the windows painting, hold back
// other input, and stop the statement when Escape was pressed.
bool WaitForServer() {
    TkxLongWork work;
    // The result is computed before work is destroyed, so work spans the whole poll.
    return TkxEscWatcher::Poll();
}

}  // namespace

void InitializeCoreServices() {
    GlobalSQLLogList.clear();
    GlobalReserveWords.clear();
    GlobalMacroList = new TkxMacroList;
    GlobalAlertPaths.clear();

    // The data layer's posts follow the commit-on-every-edit option.
    SetFDUpdateToCommitProc([] { return GlobalOption.UpdateToCommit; });

    GlobalRegistry = new TkxRegistry;
    GlobalRegistry->SetRootKey(HKEY_CURRENT_USER);
    GlobalRegistry->SetAccess(KEY_ALL_ACCESS);

    GlobalExeDir = WithTrailingSlash(QCoreApplication::applicationDirPath());
    GlobalDocumentDir = MadeFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), 0);
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The empty case is tested before the subfolder is appended; otherwise the path would become
    // "/kxp/KXP24" at the root and MadeFolder would not see it as empty.
    GlobalDataDir = dataHome.isEmpty() ? GlobalExeDir : MadeFolder(dataHome + u"/kxp/KXP24"_qs, 0700);
    GlobalOSVersionInfo = ReadOSVersionInfo();

    InstallFDErrorFilter();
    SetFDWaitHandler(WaitForServer);
}

void FinalizeCoreServices() {
    SetFDWaitHandler({});
    // Its destructor writes what is still pending.
    delete GlobalRegistry;
    GlobalRegistry = nullptr;
    delete GlobalMacroList;
    GlobalMacroList = nullptr;
    GlobalSQLLogList.clear();
    GlobalReserveWords.clear();
    GlobalAlertPaths.clear();
}
