#pragma once
// A connection to a PostgreSQL server on libpq.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include "platform/db/fderror.h"
#include "platform/db/fdresult.h"

struct pg_conn;
struct pg_cancel;
struct TFDStatement;
class TFDQuery;
class QSocketNotifier;

// Connection parameters: an ordered name=value list, names compared without regard to case.
// Known names: Server, Port, Database, MetaDefSchema, User_Name, Password, ApplicationName,
// LoginTimeout, CharacterSet, OSAuthent.
class TFDConnectionParams {
public:
    QString Value(const QString& name) const;
    void SetValue(const QString& name, const QString& value);
    bool Contains(const QString& name) const;
    void Remove(const QString& name);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    QStringList Names() const;

private:
    qsizetype IndexOf(const QString& name) const;
    QList<QPair<QString, QString>> m_items;
};

// Sees every statement the layer sends: its text and its parameter values (nullopt: NULL).
using TFDStatementHook =
    std::function<void(const QByteArray& text, const std::vector<std::optional<QByteArray>>& values)>;
// Installs the process-wide hook (tests compare the statements sent); returns the one before.
TFDStatementHook SetFDStatementHook(TFDStatementHook hook);

struct TFDTxOptions {
    // Set by the data grids around a user's action; the posts of the layer decide by
    // commit-on-every-post (FDUpdateToCommit) and the transaction state alone.
    bool AutoCommit = true;
};

class TFDConnection : public QObject {
    Q_OBJECT
public:
    explicit TFDConnection(QObject* parent = nullptr);
    ~TFDConnection() override;
    TFDConnection(const TFDConnection&) = delete;
    TFDConnection& operator=(const TFDConnection&) = delete;

    TFDConnectionParams& Params() { return m_params; }
    const TFDConnectionParams& Params() const { return m_params; }
    TFDTxOptions& TxOptions() { return m_txOptions; }

    // Connects with the parameters (a failure raises with the client library's message), then
    // sets standard_conforming_strings = on and DateStyle ISO and reads the server's identity.
    // OSAuthent=Yes leaves user and password to the client library (peer, password file,
    // PGPASSWORD). The client encoding is always UTF8: every text crosses as QString.
    void Open();
    // Disconnects; open results of bound queries are dropped without a server call.
    void Close();
    bool Connected() const;
    // Opened, then ended by the server or the network (not by Close); true until Close or Open.
    bool Lost() const;
    void SetConnected(bool connected) { connected ? Open() : Close(); }

    // Begins a transaction; on a connection already in one (also one begun by a plain BEGIN
    // statement) it opens a savepoint instead, which Commit releases and Rollback rolls back.
    void StartTransaction();
    // Ends the innermost level begun by StartTransaction; with none, a transaction begun by
    // statement text is committed or rolled back. A COMMIT that the server turned into a
    // rollback raises.
    void Commit();
    void Rollback();
    // True while the server side is in a transaction (also a failed one).
    bool InTransaction() const;
    // True while the transaction has failed and only a rollback helps.
    bool InFailedTransaction() const;
    // Levels opened by StartTransaction that are still open.
    int TransactionLevels() const { return int(m_txLevels.size()); }
    // Layer-internal: counts the statements that left the connection outside a transaction,
    // so that an unchanged count means the transaction open before is still the same one.
    quint64 IdleCount() const { return m_idleCount; }

    // Runs one statement as it stands (no parameter markers) and returns its row count; under
    // the savepoint rule of RunUnderSavepoint.
    qint64 ExecSQL(const QString& sql);

    // The savepoint rule of the shared connection: while the connection is inside a
    // transaction that has not failed, statement (a callable that sends the statement sql, or
    // the few statements that make up its run, and returns a result) runs under a savepoint of
    // its own, released when it succeeds and rolled back to when it fails, so that a failure
    // never takes the transaction's earlier work with it. A failure is an exception, which
    // passes on, or an empty result (an error that the error filter dropped), which is
    // returned. sql decides by its words (fdlex::TransactionRuleOf): a statement that
    // controls the transaction itself runs bare. So does every statement outside a
    // transaction, in a failed one, and with ownTransaction (the caller began the transaction
    // for the statement and ends it itself). SAVEPOINT is part of the request; RELEASE and
    // ROLLBACK TO are the layer's housekeeping, and each result is checked: a failing RELEASE
    // raises, and a failing ROLLBACK TO adds its message to the statement's failure.
    template <class TStatement>
    auto RunUnderSavepoint(const QString& sql, TStatement&& statement, QObject* initiator = nullptr,
                           bool ownTransaction = false) -> decltype(statement());

    int ServerProcessID() const;
    // True while a statement runs (the wait handler may dispatch events meanwhile; a second
    // statement on the same connection is refused until the first has ended).
    bool Busy() const { return m_busy; }
    // Asks the server to cancel the running statement. Safe from any thread and from inside
    // the wait handler. Returns false when no statement runs or no request could be sent.
    bool Cancel();

    // The server's identity: the text of version() and whether it is an EDB server (the text
    // contains "EnterpriseDB", compared without regard to case). A forced text (below, or the
    // environment variable KXP_FORCE_SERVER_VERSION read at Open) stands in for the real one.
    QString ServerVersion() const;
    bool IsEDB() const;
    void SetForcedServerVersion(const QString& versionText) { m_forcedVersion = versionText; }
    QString ForcedServerVersion() const { return m_forcedVersion; }
    // True while a forced text stands in for the server's own.
    bool ServerIdentityForced() const;
    // The version number the server reported at connect (150004 for 15.4, 90624 for 9.6.24);
    // 0 when not connected.
    int ServerVersionNumber() const;

    // Tracing of the connection: errors are delayed by the error filter while it is on.
    bool Tracing() const { return m_tracing; }
    void SetTracing(bool on) { m_tracing = on; }

    // Layer-internal: a fresh name for a cursor or prepared statement on this connection.
    QByteArray NewObjectName(const char* kind);
    // Layer-internal: runs one statement and waits for its end; raises through RaiseFDError.
    // Returns an empty result when the error was dropped.
    TFDResultPtr Run(const TFDStatement& statement, QObject* initiator);
    // Layer-internal: a housekeeping statement (closing a cursor ...); runs now, or once the
    // failed transaction has ended.
    void RunHousekeeping(const QByteArray& sql, QObject* initiator);
    // Layer-internal: runs one statement text without parameters, as Run.
    TFDResultPtr RunText(const QByteArray& sql, TFDErrorOrigin origin, QObject* initiator = nullptr);
    // Layer-internal: a housekeeping statement that runs before the next statement.
    void RunHousekeepingLater(const QByteArray& sql) { m_pendingHousekeeping.push_back(sql); }
    // Layer-internal: runs statement (text and parameter types, values) as the connection's
    // prepared statement for that text and those types, preparing it on the first run. A
    // statement the server lost (SQLSTATE 26000) is prepared again once, outside a
    // transaction. Raises through RaiseFDError like Run.
    TFDResultPtr RunCached(const TFDStatement& statement, QObject* initiator);
    // Statements prepared for the cache and still held; the cache empties when the connection
    // closes and after a DEALLOCATE or DISCARD statement run on it.
    int CachedStatementCount() const { return int(m_stmtCache.size()); }
    void Attach(TFDQuery* query);
    void Detach(TFDQuery* query);
    // Layer-internal: sends a FETCH for the next page of query without waiting (only while no
    // transaction is open). The result is handed to the query by CollectPrefetch, which every
    // statement on the connection calls first.
    bool SendPrefetch(TFDQuery* owner, const QByteArray& sql);
    void CollectPrefetch();
    // Layer-internal: true on the program's main thread, whose event loop sees the socket, so
    // that a COMMIT can be left to finish while the program goes on (SendHeldCommit).
    bool CanSendHeldCommit() const;
    // Layer-internal: sends the COMMIT of the transaction that owner began for its held cursor,
    // without waiting: the server stores the rest of the result meanwhile. The outcome reaches
    // owner through HeldCursorStored once the socket has it, or when the next statement on the
    // connection collects it (waiting, with the wait handler, as for a statement). False when
    // it could not be sent.
    bool SendHeldCommit(TFDQuery* owner);
    // Layer-internal: true while owner's COMMIT is outstanding.
    bool HeldCommitPending(const TFDQuery* owner) const;
    // Layer-internal: stops owner's outstanding COMMIT and collects it.
    void AbandonHeldCommit(TFDQuery* owner);

signals:
    // A notice or warning from the server, delivered on the thread that runs the statement.
    void Notice(const TFDServerMessage& message);

private:
    struct TConnDeleter {
        void operator()(pg_conn* conn) const;
    };
    struct TCancelDeleter {
        void operator()(pg_cancel* cancel) const;
    };

    void RequireConnected();
    // The steps of RunUnderSavepoint: the savepoint's name, empty when the statement runs bare
    // (ok false: the SAVEPOINT failed and its error was dropped); its release after success;
    // its undo after a failure, false (with the reason) when the transaction stays failed.
    QByteArray OpenStatementSavepoint(const QString& sql, QObject* initiator, bool ownTransaction, bool& ok);
    void ReleaseStatementSavepoint(const QByteArray& name, QObject* initiator);
    bool UndoStatementSavepoint(const QByteArray& name, QObject* initiator, QString& reason);
    // Raises the failure being handled again, with reason added to the server's facts.
    [[noreturn]] static void RaiseWithUndoFailure(const QString& reason);
    // After a failure whose error was dropped: the undo's own failure, as housekeeping.
    void ReportUndoFailure(const QString& reason, QObject* initiator);
    void RaiseConnectionError(const QString& sqlState, QObject* initiator);
    TFDResultPtr Exchange(const TFDStatement& statement, QObject* initiator);
    bool BeginRun(const TFDStatement& statement, QObject* initiator);
    TFDResultPtr FinishRun(TFDResultPtr final, const TFDStatement& statement, QObject* initiator);
    void FlushHousekeeping(QObject* initiator);
    void RunHousekeepingStatement(const QByteArray& sql, QObject* initiator);
    // Waits until a result can be read; false when the connection failed (raised first when
    // raise is set). The wait handler runs only when useHandler is set.
    bool WaitForResult(QObject* initiator, bool useHandler, bool raise);
    int TransactionStatus() const;
    void DropStaleLevels();
    static void NoticeReceiver(void* arg, const struct pg_result* result);

    TFDConnectionParams m_params;
    TFDTxOptions m_txOptions;
    std::unique_ptr<pg_conn, TConnDeleter> m_conn;
    mutable std::mutex m_cancelMutex;
    std::unique_ptr<pg_cancel, TCancelDeleter> m_cancel;
    QString m_serverVersion;
    QString m_forcedVersion;
    bool m_tracing = false;
    bool m_busy = false;
    std::atomic<bool> m_running{false};  // a statement someone asked for is on the server
    // What was sent without waiting: a page read ahead, or a held cursor's COMMIT.
    enum class TPending { Prefetch, HeldCommit };
    // Waits for the held cursor's COMMIT (with the wait handler when asked) and tells its owner.
    void CollectHeldCommit(bool useHandler);
    // Sends sql for owner without waiting; false when the connection cannot take it now.
    bool SendPending(TFDQuery* owner, const QByteArray& sql, TPending kind);
    void PendingReadable();
    void DropPendingNotifier();
    // Reads the results of what was sent without waiting, keeping the first error or the last
    // result; false when the connection failed.
    bool ReadPendingResult(TFDResultPtr& final, bool useHandler);
    TFDQuery* m_prefetchOwner = nullptr;
    TPending m_pendingKind = TPending::Prefetch;
    int m_statusBeforePrefetch = 0;
    std::unique_ptr<QSocketNotifier> m_pendingNotifier;
    // Savepoint names of the levels opened by StartTransaction; an empty name stands for the
    // BEGIN that opened the transaction itself.
    std::vector<QByteArray> m_txLevels;
    std::vector<QByteArray> m_pendingHousekeeping;
    std::vector<TFDQuery*> m_queries;
    // Cached prepared statements: text NUL parameter types -> statement name.
    QHash<QByteArray, QByteArray> m_stmtCache;
    quint64 m_nameCounter = 0;
    quint64 m_idleCount = 0;
};

template <class TStatement>
auto TFDConnection::RunUnderSavepoint(const QString& sql, TStatement&& statement, QObject* initiator,
                                      bool ownTransaction) -> decltype(statement()) {
    using TResult = decltype(statement());
    bool ok = true;
    const QByteArray savepoint = OpenStatementSavepoint(sql, initiator, ownTransaction, ok);
    if (!ok) return TResult();
    if (savepoint.isEmpty()) return statement();
    TResult result;
    try {
        result = statement();
    } catch (...) {
        QString reason;
        if (!UndoStatementSavepoint(savepoint, initiator, reason)) RaiseWithUndoFailure(reason);
        throw;
    }
    if (!result) {
        QString reason;
        if (!UndoStatementSavepoint(savepoint, initiator, reason)) ReportUndoFailure(reason, initiator);
        return result;
    }
    ReleaseStatementSavepoint(savepoint, initiator);
    return result;
}
