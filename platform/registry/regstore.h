#pragma once
// The store behind one root key.
//
// The user's store lives in <folder>/HKEY_CURRENT_USER.json (folder: KXP_CONFIG_DIR, else
// $XDG_CONFIG_HOME/kxp, else ~/.config/kxp; created 0700, file 0600). It is read on first
// use. Changes go to memory at once and into a journal; Flush takes the lock (the system's
// file lock on <file>.lock, so a holder that died never holds it), reads the
// file again when another process has replaced it since, applies the journal on top and
// writes the whole document atomically. A file that cannot be read is moved aside, the store
// starts empty and the user is warned (see SetWarningReceiver).
//
// The machine store is read-only; its keys are filled on first use by a routine.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TRegKeyTree;
struct TRegKeyNode;
struct TRegValue;
struct TRegChange;

class TRegStore {
public:
    // A writable store kept in a file of Folder.
    explicit TRegStore(const QString& Folder);
    // A read-only store whose keys Fill puts into an empty tree on first use. With Covers,
    // only a look-up of a path that Covers answers true for counts as a use: Fill adds
    // nothing anywhere else, so other paths are answered without it.
    explicit TRegStore(std::function<void(TRegKeyTree&)> Fill,
                       std::function<bool(const QStringList& Path)> Covers = {});
    // Writes what is pending.
    ~TRegStore();
    TRegStore(const TRegStore&) = delete;
    TRegStore& operator=(const TRegStore&) = delete;

    // The process's stores: HKEY_CURRENT_USER in DefaultFolder(), and HKEY_LOCAL_MACHINE
    // filled with the PostgreSQL installations of this machine when a key they could be in
    // is first read (so other reads never wait for pg_config). Both live until exit.
    static TRegStore& User();
    static TRegStore& Machine();
    static QString DefaultFolder();

    bool ReadOnly() const;
    QString FilePath() const;  // empty for a machine store

    // Null when the key does not exist. Valid until the next change or flush.
    const TRegKeyNode* FindKey(const QStringList& Path);
    // The changes answer false when the store is read-only, or when there is no such key
    // (SetValue needs its key to exist; DeleteValue and DeleteKey need their target).
    bool CreateKey(const QStringList& Path);
    bool SetValue(const QStringList& Path, const TRegValue& Value);
    bool DeleteValue(const QStringList& Path, const QString& Name);
    bool DeleteKey(const QStringList& Path);

    // Writes the pending changes; false when they could not be written (they stay pending;
    // LastError says why). The caller raises or, where it cannot, calls TellSaveFailed.
    bool Flush();
    bool HasPendingChanges() const;

    // A batch gathers every change until its end into one locked merge and one file write:
    // flushes inside it wait for the outermost EndBatch, which answers whether the write
    // succeeded; when it did not, every change of the batch is taken back (the changes made
    // before it stay pending). Batches nest.
    void BeginBatch();
    bool EndBatch();
    // Ends a batch without writing: the outermost one takes back every change made in it.
    void AbandonBatch();
    // Why the last write failed (empty after a successful one).
    QString LastError() const;

    // Warns the user once (until the next successful write) that the settings could not be
    // saved, with LastError: for writes that fail where nothing can raise (destructors).
    void TellSaveFailed();

    // The warnings kept since the last call (Japanese texts, each to be shown once).
    QStringList TakeWarnings();
    // From now on every store hands its warnings (a damaged file moved aside, a failed write
    // told) to Receiver at once instead of keeping them; an empty one keeps them again.
    // Returns the previous receiver.
    using TWarningReceiver = std::function<void(const QString& Text)>;
    static TWarningReceiver SetWarningReceiver(TWarningReceiver Receiver);

private:
    struct TState;
    void EnsureLoaded();
    void LoadFile();
    bool WriteFile();
    bool MoveAside(const QString& WarningText);
    void SaveFailed(const QString& Reason);
    void Warn(const QString& Text);
    bool Record(const TRegChange& Change);
    void DropBatchChanges();

    std::unique_ptr<TState> F;
};

// The warnings of the process's user store (see TRegStore::TakeWarnings).
QStringList TakeStoreWarnings();
