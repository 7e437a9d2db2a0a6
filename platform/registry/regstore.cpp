#include "platform/registry/regstore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QThread>
#include <QSaveFile>
#include <QStandardPaths>

#include <vector>

#include "platform/registry/regmachine.h"
#include "platform/registry/regtree.h"

namespace {

const QString FileName = u"HKEY_CURRENT_USER.json"_qs;
const QString RootName = u"HKEY_CURRENT_USER"_qs;
constexpr int LockTimeoutMs = 5000;

// Identifies one version of the file: a replacement by another process changes the inode,
// and an edit in place changes the size or the times.
struct TFileStamp {
    bool Exists = false;
    dev_t Dev = 0;
    ino_t Ino = 0;
    off_t Size = 0;
    long MTimeSec = 0, MTimeNsec = 0, CTimeSec = 0, CTimeNsec = 0;

    bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(const struct stat& St) {
    TFileStamp s;
    s.Exists = true;
    s.Dev = St.st_dev;
    s.Ino = St.st_ino;
    s.Size = St.st_size;
    s.MTimeSec = St.st_mtim.tv_sec;
    s.MTimeNsec = St.st_mtim.tv_nsec;
    s.CTimeSec = St.st_ctim.tv_sec;
    s.CTimeNsec = St.st_ctim.tv_nsec;
    return s;
}

TFileStamp StampOfPath(const QString& Path) {
    struct stat st;
    if (::stat(QFile::encodeName(Path).constData(), &st) != 0) return {};
    return StampOf(st);
}

// The store's lock: the operating system's lock on a file beside the store, so a holder that
// died never holds it. The file goes when the lock is let go; one found without a holder (left
// by a kill) is simply taken.
class TStoreLock {
public:
    explicit TStoreLock(const QString& Path) : FPath(QFile::encodeName(Path)) {}
    ~TStoreLock() {
        if (FFd < 0) return;
        ::unlink(FPath.constData());  // while still held, so nobody takes the old file
        ::close(FFd);
    }
    TStoreLock(const TStoreLock&) = delete;
    TStoreLock& operator=(const TStoreLock&) = delete;

    bool TryLock(int TimeoutMs) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const int fd = ::open(FPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) return false;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                // Held, unless the holder before removed the file in between: then again.
                struct stat held, named;
                if (::fstat(fd, &held) == 0 && ::stat(FPath.constData(), &named) == 0 &&
                    held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                    FFd = fd;
                    return true;
                }
                ::close(fd);
                continue;
            }
            const int error = errno;
            ::close(fd);
            if (error != EWOULDBLOCK && error != EINTR) return false;
            if (waited.elapsed() >= TimeoutMs) return false;
            QThread::msleep(5);
        }
    }

private:
    QByteArray FPath;
    int FFd = -1;
};

enum class TReadResult { Missing, Ok, Damaged, NotAFile };

// Reads the file; Stamp names the version that was read.
TReadResult ReadFile(const QString& Path, TRegKeyTree& Tree, TFileStamp& Stamp, QByteArray& Bytes) {
    Stamp = {};
    Bytes.clear();
    // A folder (or device) where the file belongs is in the way, not a damaged file: it is
    // neither read nor moved, and nothing is saved over it.
    if (const QFileInfo info(Path); info.exists() && !info.isFile()) return TReadResult::NotAFile;
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(Path) && !QFileInfo(Path).isSymLink()) return TReadResult::Missing;
        Stamp = StampOfPath(Path);
        return TReadResult::Damaged;
    }
    struct stat st;
    if (::fstat(file.handle(), &st) == 0) Stamp = StampOf(st);
    Bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return TReadResult::Damaged;
    QString error;
    if (!Tree.FromJson(Bytes, &error)) {
        qWarning("settings file %s: %s", qPrintable(Path), qPrintable(error));
        return TReadResult::Damaged;
    }
    return TReadResult::Ok;
}

QString NotAFileText(const QString& Path) {
    return u"設定ファイル %1 の場所にファイルではないものがあるため、設定を読み書きできません。"_qs.arg(
        QDir::toNativeSeparators(Path));
}

TRegStore::TWarningReceiver& WarningReceiver() {
    static TRegStore::TWarningReceiver receiver;
    return receiver;
}

}  // namespace

struct TRegStore::TState {
    QString Folder;
    QString FilePath;
    std::function<void(TRegKeyTree&)> Fill;  // set for a machine store
    std::function<bool(const QStringList&)> Covers;
    bool Loaded = false;
    TRegKeyTree Tree;
    std::vector<TRegChange> Journal;  // changes not yet written
    TFileStamp Stamp;                 // the file version Tree was read from or last written as
    QByteArray StampBytes;            // that version's content
    bool WriteBlocked = false;        // a damaged file could not be moved aside
    bool SaveFailTold = false;  // a failed write nobody could raise was told
    int BatchDepth = 0;
    size_t BatchMark = 0;  // journal length when the outermost batch began
    QString LastError;
    QStringList Warnings;
};

TRegStore::TRegStore(const QString& Folder) : F(std::make_unique<TState>()) {
    F->Folder = QDir(Folder).absolutePath();
    F->FilePath = QDir(F->Folder).filePath(FileName);
}

TRegStore::TRegStore(std::function<void(TRegKeyTree&)> Fill, std::function<bool(const QStringList&)> Covers)
    : F(std::make_unique<TState>()) {
    F->Fill = std::move(Fill);
    F->Covers = std::move(Covers);
}

TRegStore::~TRegStore() {
    if (!ReadOnly() && !Flush()) TellSaveFailed();
}

TRegStore::TWarningReceiver TRegStore::SetWarningReceiver(TWarningReceiver Receiver) {
    TWarningReceiver previous = std::move(WarningReceiver());
    WarningReceiver() = std::move(Receiver);
    return previous;
}

void TRegStore::Warn(const QString& Text) {
    if (WarningReceiver())
        WarningReceiver()(Text);
    else
        F->Warnings << Text;
}

void TRegStore::TellSaveFailed() {
    if (F->SaveFailTold) return;
    F->SaveFailTold = true;
    Warn(u"設定ファイル %1 に設定を保存できませんでした（%2）。"_qs.arg(QDir::toNativeSeparators(F->FilePath),
                                                                      F->LastError));
}

TRegStore& TRegStore::User() {
    static TRegStore store(DefaultFolder());
    return store;
}

TRegStore& TRegStore::Machine() {
    static TRegStore store{&FillMachineKeys, &MachineKeysCover};
    return store;
}

QString TRegStore::DefaultFolder() {
    const QString overridden = qEnvironmentVariable("KXP_CONFIG_DIR");
    if (!overridden.isEmpty()) return QDir(overridden).absolutePath();
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) base = QDir::home().filePath(u".config"_qs);
    return QDir(base).filePath(u"kxp"_qs);
}

bool TRegStore::ReadOnly() const {
    return bool(F->Fill);
}

QString TRegStore::FilePath() const {
    return F->FilePath;
}

void TRegStore::EnsureLoaded() {
    if (F->Loaded) return;
    F->Loaded = true;
    if (F->Fill)
        F->Fill(F->Tree);
    else
        LoadFile();
}

void TRegStore::LoadFile() {
    TRegKeyTree tree;
    TReadResult result = ReadFile(F->FilePath, tree, F->Stamp, F->StampBytes);
    if (result == TReadResult::NotAFile) {
        Warn(NotAFileText(F->FilePath));
        return;
    }
    if (result == TReadResult::Damaged) {
        // Under the lock, in case another process is just replacing the file.
        TStoreLock lock(F->FilePath + u".lock"_qs);
        lock.TryLock(LockTimeoutMs);
        tree = TRegKeyTree();
        result = ReadFile(F->FilePath, tree, F->Stamp, F->StampBytes);
        if (result == TReadResult::Damaged) {
            MoveAside(
                u"設定ファイル %1 を読み込めなかったため、既定の設定で起動しました。元のファイルは %2 に保存しました。"_qs);
            return;
        }
    }
    F->Tree = std::move(tree);
}

bool TRegStore::MoveAside(const QString& WarningText) {
    const QString base =
        F->FilePath + u".damaged-"_qs + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_qs);
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + u"-"_qs + QString::number(n);
    if (QFile::rename(F->FilePath, target)) {
        F->Stamp = {};
        F->StampBytes.clear();
        Warn(WarningText.arg(QDir::toNativeSeparators(F->FilePath), QDir::toNativeSeparators(target)));
        return true;
    }
    F->WriteBlocked = true;
    F->LastError = u"壊れた設定ファイルを退避できません"_qs;
    Warn(u"設定ファイル %1 を読み込めなかったため、既定の設定で起動しました。このファイルは移動も上書きもできないため、設定の変更は保存されません。"_qs
             .arg(QDir::toNativeSeparators(F->FilePath)));
    return false;
}

void TRegStore::SaveFailed(const QString& Reason) {
    qWarning("settings file %s not written: %s", qPrintable(F->FilePath), qPrintable(Reason));
    F->LastError = Reason;
}

const TRegKeyNode* TRegStore::FindKey(const QStringList& Path) {
    if (!F->Covers || F->Covers(Path)) EnsureLoaded();
    return F->Tree.Find(Path);
}

bool TRegStore::Record(const TRegChange& Change) {
    if (ReadOnly()) return false;
    EnsureLoaded();
    if (!F->Tree.Apply(Change)) return false;
    F->Journal.push_back(Change);
    return true;
}

bool TRegStore::CreateKey(const QStringList& Path) {
    if (ReadOnly()) return false;
    if (FindKey(Path)) return true;
    return Record({TRegChange::CreateKey, Path, {}});
}

bool TRegStore::SetValue(const QStringList& Path, const TRegValue& Value) {
    if (ReadOnly() || !FindKey(Path)) return false;
    return Record({TRegChange::SetValue, Path, Value});
}

bool TRegStore::DeleteValue(const QStringList& Path, const QString& Name) {
    TRegValue v;
    v.Name = Name;
    return Record({TRegChange::DeleteValue, Path, v});
}

bool TRegStore::DeleteKey(const QStringList& Path) {
    if (Path.isEmpty()) return false;
    return Record({TRegChange::DeleteKey, Path, {}});
}

bool TRegStore::HasPendingChanges() const {
    return !F->Journal.empty();
}

void TRegStore::BeginBatch() {
    EnsureLoaded();
    if (F->BatchDepth++ == 0) F->BatchMark = F->Journal.size();
}

void TRegStore::AbandonBatch() {
    Q_ASSERT(F->BatchDepth > 0);
    if (F->BatchDepth == 0 || --F->BatchDepth > 0) return;
    DropBatchChanges();
}

void TRegStore::DropBatchChanges() {
    // Back to the last file version read or written, with the changes made before the batch.
    F->Journal.resize(F->BatchMark);
    TRegKeyTree tree;
    if (!F->StampBytes.isEmpty()) tree.FromJson(F->StampBytes, nullptr);
    for (const TRegChange& change : F->Journal) tree.Apply(change);
    F->Tree = std::move(tree);
}

bool TRegStore::EndBatch() {
    Q_ASSERT(F->BatchDepth > 0);
    if (F->BatchDepth > 0 && --F->BatchDepth > 0) return true;
    if (Flush()) return true;
    // A batch that could not be written is dropped whole, so it never reaches the file later.
    DropBatchChanges();
    return false;
}

QString TRegStore::LastError() const { return F->LastError; }

bool TRegStore::Flush() {
    if (ReadOnly() || F->BatchDepth > 0) return true;
    if (F->Journal.empty()) return true;
    if (F->WriteBlocked) {
        F->LastError = u"設定ファイルが壊れていて退避できないため、保存を止めています"_qs;
        return false;
    }

    if (!QFileInfo::exists(F->Folder)) {
        if (!QDir().mkpath(F->Folder)) {
            SaveFailed(u"フォルダーを作成できません"_qs);
            return false;
        }
        QFile::setPermissions(F->Folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    TStoreLock lock(F->FilePath + u".lock"_qs);
    if (!lock.TryLock(LockTimeoutMs)) {
        SaveFailed(u"ロックファイルを取得できません"_qs);
        return false;
    }

    // Another process replaced the file: its content, then this process's changes on top.
    if (StampOfPath(F->FilePath) != F->Stamp) {
        TRegKeyTree fresh;
        TFileStamp stamp;
        QByteArray bytes;
        const TReadResult result = ReadFile(F->FilePath, fresh, stamp, bytes);
        if (result == TReadResult::NotAFile) {
            SaveFailed(NotAFileText(F->FilePath));
            return false;
        }
        if (result == TReadResult::Damaged) {
            // What this process holds is the best there is; the damaged file is kept.
            if (!MoveAside(
                    u"設定ファイル %1 を読み込めなかったため、元のファイルを %2 に移してから設定を保存しました。"_qs))
                return false;
        } else {
            for (const TRegChange& change : F->Journal) fresh.Apply(change);
            F->Tree = std::move(fresh);
            F->Stamp = stamp;
            F->StampBytes = bytes;
        }
    }

    if (!WriteFile()) return false;
    F->Journal.clear();
    F->SaveFailTold = false;
    F->LastError.clear();
    return true;
}

bool TRegStore::WriteFile() {
    const QByteArray bytes = F->Tree.ToJson(RootName);
    if (F->Stamp.Exists && bytes == F->StampBytes) return true;
    QSaveFile file(F->FilePath);
    if (!file.open(QIODevice::WriteOnly)) {
        SaveFailed(file.errorString());
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        SaveFailed(file.errorString());
        return false;
    }
    ::chmod(QFile::encodeName(F->FilePath).constData(), 0600);
    F->Stamp = StampOfPath(F->FilePath);
    F->StampBytes = bytes;
    return true;
}

QStringList TRegStore::TakeWarnings() {
    EnsureLoaded();
    QStringList result;
    result.swap(F->Warnings);
    return result;
}

QStringList TakeStoreWarnings() {
    return TRegStore::User().TakeWarnings();
}
