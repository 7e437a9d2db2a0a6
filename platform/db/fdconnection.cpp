/*
 * Runs statements on one PostgreSQL connection through libpq's asynchronous calls and turns each
 * outcome into a result or a raised error. Run and RunCached share a path: BeginRun checks the
 * state and settles pending work, Exchange sends and waits, FinishRun judges the result. Between
 * runs one answer may be outstanding, a read-ahead page or a held cursor's COMMIT; m_prefetchOwner
 * names its query, and it is collected before the next statement. m_busy refuses nested
 * statements, m_running gates Cancel, and m_cancelMutex covers just the cancel handle.
 * RaiseFDError can return, so callers still handle an empty result.
 */
#include "platform/db/fdconnection.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <libpq-fe.h>

#include "platform/db/fdlex.h"
#include "platform/db/fdquery.h"
#include "platform/db/fdsqltext.h"
#include "platform/db/fdstatement_p.h"
#include "platform/db/fdwait.h"

void TFDResultDeleter::operator()(pg_result* result) const {
    PQclear(result);
}

namespace {

// Slice of one wait on the socket, and the shortest time between two calls of the handler.
constexpr int WaitSliceMs = 50;

QString FieldText(const PGresult* result, int code) {
    // libpq returns null for a field the result does not carry, which becomes a null QString.
    const char* v = PQresultErrorField(result, code);
    return v ? QString::fromUtf8(v) : QString();
}

TFDServerMessage FactsOf(const PGresult* result) {
    TFDServerMessage m;
    m.Severity = FieldText(result, PG_DIAG_SEVERITY);
    m.SQLState = FieldText(result, PG_DIAG_SQLSTATE);
    m.Message = FieldText(result, PG_DIAG_MESSAGE_PRIMARY);
    m.Detail = FieldText(result, PG_DIAG_MESSAGE_DETAIL);
    m.Hint = FieldText(result, PG_DIAG_MESSAGE_HINT);
    // A missing position converts to 0, which stands for no position.
    m.Position = FieldText(result, PG_DIAG_STATEMENT_POSITION).toInt();
    // A result without a primary message field still gets a text: the whole libpq message.
    if (m.Message.isEmpty()) m.Message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    return m;
}

bool OnMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object any thread counts as the main one.
    return !app || QThread::currentThread() == app->thread();
}

// Marks the connection busy for one statement.
class TBusyGuard {
public:
    explicit TBusyGuard(bool& busy) : m_busy(busy) { m_busy = true; }
    // The flag is cleared, not put back to its earlier value, so two guards must not nest on one
    // connection. BeginRun refuses while it is set.
    ~TBusyGuard() { m_busy = false; }
    TBusyGuard(const TBusyGuard&) = delete;
    TBusyGuard& operator=(const TBusyGuard&) = delete;

private:
    bool& m_busy;
};

}  // namespace

// --- parameters ---

qsizetype TFDConnectionParams::IndexOf(const QString& name) const {
    // A linear search that ignores case and returns the first match. "server" and "Server" are
    // thus one parameter.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].first.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString TFDConnectionParams::Value(const QString& name) const {
    // A missing name and an empty value both come back empty; Contains tells them apart.
    const qsizetype i = IndexOf(name);
    return i < 0 ? QString() : m_items[i].second;
}

void TFDConnectionParams::SetValue(const QString& name, const QString& value) {
    // Overwriting keeps the entry's place and the spelling of its name from the first call.
    const qsizetype i = IndexOf(name);
    if (i < 0)
        m_items.append({name, value});
    else
        m_items[i].second = value;
}

bool TFDConnectionParams::Contains(const QString& name) const {
    return IndexOf(name) >= 0;
}

void TFDConnectionParams::Remove(const QString& name) {
    const qsizetype i = IndexOf(name);
    if (i >= 0) m_items.removeAt(i);
}

QStringList TFDConnectionParams::Names() const {
    QStringList names;
    for (const auto& item : m_items) names.append(item.first);
    return names;
}

// --- connection ---

void TFDConnection::TConnDeleter::operator()(pg_conn* conn) const {
    PQfinish(conn);
}
void TFDConnection::TCancelDeleter::operator()(pg_cancel* cancel) const {
    PQfreeCancel(cancel);
}

TFDConnection::TFDConnection(QObject* parent) : QObject(parent) {
    // Notice carries a TFDServerMessage, and a queued connection to it needs the type registered.
    qRegisterMetaType<TFDServerMessage>();
}

TFDConnection::~TFDConnection() {
    // With the flag still set, Close would refuse and return early; clearing it makes the
    // destructor take the full path.
    m_busy = false;
    Close();
}

bool TFDConnection::Connected() const {
    // This is libpq's own record of the connection, not a round trip: a server that went away is
    // noticed at the next read or send.
    return m_conn && PQstatus(m_conn.get()) == CONNECTION_OK;
}

bool TFDConnection::Lost() const {
    // A connection that was not opened, or was closed, is neither Connected nor Lost.
    return m_conn && PQstatus(m_conn.get()) == CONNECTION_BAD;
}

void TFDConnection::Open() {
    if (Connected()) return;
    // m_conn may still hold a broken connection here. Close tells the queries and drops the state
    // of the old session before a new one begins.
    Close();

    // Keyword arrays, never a spliced connection string; expand_dbname stays 0 so that a
    // database name is only ever a name.
    std::vector<std::pair<const char*, QByteArray>> pairs;
    auto add = [&](const char* keyword, const QString& name) {
        // An empty parameter is left out rather than sent as an empty string, so libpq applies its
        // default for that keyword.
        const QString v = m_params.Value(name);
        if (!v.isEmpty()) pairs.emplace_back(keyword, v.toUtf8());
    };
    add("host", QStringLiteral("Server"));
    add("port", QStringLiteral("Port"));
    add("dbname", QStringLiteral("Database"));
    add("connect_timeout", QStringLiteral("LoginTimeout"));
    add("application_name", QStringLiteral("ApplicationName"));
    // With OSAuthent=Yes the user name and password are left out even when they are set.
    if (m_params.Value(QStringLiteral("OSAuthent")).compare(u"Yes", Qt::CaseInsensitive) != 0) {
        add("user", QStringLiteral("User_Name"));
        add("password", QStringLiteral("Password"));
    }
    pairs.emplace_back("client_encoding", QByteArray("UTF8"));
    for (const auto& [keyword, value] : pairs) {
        // libpq takes C strings and would read a value only up to its first NUL, so a database
        // name could silently become a shorter, different one.
        if (value.contains('\0')) {
            RaiseFDError(this,
                         EFDDBEngineException(QStringLiteral("08001"),
                                              QStringLiteral("The connection parameter \"%1\" holds a NUL "
                                                             "character.")
                                                  .arg(QString::fromLatin1(keyword))),
                         TFDErrorOrigin::Request);
            return;
        }
    }
    // The arrays point into the byte arrays held by pairs, which must not change until the connect
    // call returns. The null entries below end both arrays.
    std::vector<const char*> keywords, values;
    for (const auto& [keyword, value] : pairs) {
        keywords.push_back(keyword);
        values.push_back(value.constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);

    m_conn.reset(PQconnectdbParams(keywords.data(), values.data(), 0));
    if (!Connected()) {
        // The message belongs to the connection object, so it is copied before the reset. libpq
        // returns no object at all when memory runs out.
        const QString message = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn.get())).trimmed()
                                       : QStringLiteral("out of memory");
        m_conn.reset();
        RaiseFDError(this, EFDDBEngineException(QStringLiteral("08001"), message), TFDErrorOrigin::Request);
        return;
    }
    // libpq keeps this pointer for as long as m_conn lives.
    PQsetNoticeReceiver(m_conn.get(), &TFDConnection::NoticeReceiver, this);
    {
        // PQcancel works on this separate handle, so a statement can be cancelled from another
        // thread while this one waits on m_conn. The lock keeps the handle from being freed during
        // that call.
        std::lock_guard lock(m_cancelMutex);
        m_cancel.reset(PQgetCancel(m_conn.get()));
    }
    m_txLevels.clear();
    m_pendingHousekeeping.clear();

    // One round trip reads the version and makes two settings; the argument false gives them to
    // the session instead of the current transaction.
    TFDResultPtr r = RunText(
        "SELECT version(), set_config('standard_conforming_strings', 'on', false), "
        "set_config('DateStyle', 'ISO', false)",
        TFDErrorOrigin::Request);
    // If this query fails without an exception, the connection stays open with an empty version
    // text.
    if (r && PQntuples(r.get()) > 0) m_serverVersion = QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
}

void TFDConnection::Close() {
    if (m_busy) {
        // Called from inside the wait of a running statement: stop it; the wait ends it.
        Cancel();
        RaiseFDError(this,
                     EFDException(QStringLiteral("The connection cannot close while a statement runs.")),
                     TFDErrorOrigin::Request);
        return;
    }
    // The owner is cleared before the queries are told, so a Detach made from ConnectionLost does
    // not try to read the pending answer.
    m_prefetchOwner = nullptr;
    DropPendingNotifier();
    m_running = false;
    // ConnectionLost may lead to Detach, which erases from m_queries, so the loop uses a copy.
    // m_conn still exists while the queries are told.
    const std::vector<TFDQuery*> queries = m_queries;
    for (TFDQuery* q : queries) q->ConnectionLost();
    {
        std::lock_guard lock(m_cancelMutex);
        m_cancel.reset();
    }
    m_conn.reset();
    m_txLevels.clear();
    m_pendingHousekeeping.clear();
    m_serverVersion.clear();
    // Prepared statements end with their session, so a name kept here would be unknown to the next
    // one.
    m_stmtCache.clear();
}

void TFDConnection::RequireConnected() {
    // RaiseFDError can return, so callers test Connected() again before they go on.
    if (!Connected())
        RaiseFDError(this, EFDException(QStringLiteral("The connection is not open.")),
                     TFDErrorOrigin::Request);
}

void TFDConnection::RaiseConnectionError(const QString& sqlState, QObject* initiator) {
    QString message = QString::fromUtf8(PQerrorMessage(m_conn.get())).trimmed();
    if (message.isEmpty()) message = QStringLiteral("The connection to the server was lost.");
    RaiseFDError(initiator, EFDDBEngineException(sqlState, message), TFDErrorOrigin::Request);
}

int TFDConnection::ServerProcessID() const {
    return m_conn ? PQbackendPID(m_conn.get()) : 0;
}

bool TFDConnection::Cancel() {
    // With nothing running no request is sent. True means the request was delivered, not that the
    // statement stopped: its result still has to be read, and it may have finished normally.
    if (!m_running) return false;
    std::lock_guard lock(m_cancelMutex);
    if (!m_cancel) return false;
    char error[256];
    return PQcancel(m_cancel.get(), error, sizeof error) == 1;
}

QString TFDConnection::ServerVersion() const {
    // The order is the version set on the object, then the environment variable, then what the
    // server reported at Open.
    if (!m_forcedVersion.isEmpty()) return m_forcedVersion;
    const QString forced = qEnvironmentVariable("KXP_FORCE_SERVER_VERSION");
    return forced.isEmpty() ? m_serverVersion : forced;
}

int TFDConnection::ServerVersionNumber() const {
    // This number comes from the server itself; a forced version text does not change it.
    return Connected() ? PQserverVersion(m_conn.get()) : 0;
}

bool TFDConnection::ServerIdentityForced() const {
    return !m_forcedVersion.isEmpty() || !qEnvironmentVariableIsEmpty("KXP_FORCE_SERVER_VERSION");
}

bool TFDConnection::IsEDB() const {
    return ServerVersion().contains(u"EnterpriseDB", Qt::CaseInsensitive);
}

QByteArray TFDConnection::NewObjectName(const char* kind) {
    // One counter serves all kinds and goes on across reconnects: "sp" may give kx_sp_7 and the
    // next "cst" kx_cst_8.
    return QByteArray("kx_") + kind + '_' + QByteArray::number(++m_nameCounter);
}

void TFDConnection::Attach(TFDQuery* query) {
    // Attaching twice has no effect, so ConnectionLost reaches a query once.
    if (std::find(m_queries.begin(), m_queries.end(), query) == m_queries.end()) m_queries.push_back(query);
}

void TFDConnection::Detach(TFDQuery* query) {
    if (m_prefetchOwner == query) {
        // Cleared first, so that nothing done while the answer is drained calls back into the
        // query that is leaving.
        m_prefetchOwner = nullptr;
        DropPendingNotifier();
        // Read and drop what the query no longer wants; storing a result nobody reads stops.
        if (m_pendingKind == TPending::HeldCommit) Cancel();
        // Must follow Cancel, which does nothing once m_running is false.
        m_running = false;
        TFDResultPtr dropped;
        // The answer has to be read to its end even though it is dropped: libpq accepts no new
        // statement while results are outstanding.
        ReadPendingResult(dropped, false);
    }
    std::erase(m_queries, query);
}

void TFDConnection::NoticeReceiver(void* arg, const pg_result* result) {
    // libpq calls this while it reads input and keeps ownership of result, so the fields are
    // copied before the signal goes out.
    auto* self = static_cast<TFDConnection*>(arg);
    emit self->Notice(FactsOf(result));
}

// --- statements ---

bool TFDConnection::WaitForResult(QObject* initiator, bool useHandler, bool raise) {
    // Returns true once PQgetResult can be called without blocking. It polls in slices of 50 ms
    // and, when asked, calls the wait handler between slices, on the main thread and no more often
    // than once per slice. An answer that arrives within the first slice does not involve the
    // handler.
    PGconn* conn = m_conn.get();
    const int socket = PQsocket(conn);
    using Clock = std::chrono::steady_clock;
    auto lastCall = Clock::now();
    bool cancelled = false;
    while (PQisBusy(conn)) {
        pollfd pfd{socket, POLLIN, 0};
        const int rc = ::poll(&pfd, 1, WaitSliceMs);
        // An interrupted poll is just tried again. A failed poll or read ends the wait, and raise
        // decides whether the caller's query hears of it here.
        if ((rc < 0 && errno != EINTR) || (rc > 0 && !PQconsumeInput(conn))) {
            if (raise) RaiseConnectionError(QStringLiteral("08006"), initiator);
            return false;
        }
        if (!useHandler || cancelled || Clock::now() - lastCall < std::chrono::milliseconds(WaitSliceMs))
            continue;
        lastCall = Clock::now();
        if (!OnMainThread()) continue;
        const std::function<bool()> handler = FDWaitHandler();
        if (!handler) continue;
        bool stop = false;
        try {
            stop = handler();
        } catch (...) {
            // Leave the connection usable: stop the statement and read its end.
            Cancel();
            while (PGresult* r = PQgetResult(conn)) PQclear(r);
            throw;
        }
        // After an accepted cancel the loop goes on until the server answers, without asking the
        // handler again. A cancel that could not be sent leaves the flag false, so the handler is
        // asked again.
        if (stop) cancelled = Cancel();
    }
    return true;
}

void TFDConnection::FlushHousekeeping(QObject* initiator) {
    // In a failed transaction the server would refuse these statements, so the list waits until
    // the transaction is over or repaired.
    if (m_pendingHousekeeping.empty() || InFailedTransaction()) return;
    // The list is taken out before it is run. Housekeeping queued by a wait handler meanwhile goes
    // to the emptied member and does not disturb this loop.
    const std::vector<QByteArray> pending = std::move(m_pendingHousekeeping);
    m_pendingHousekeeping.clear();
    for (const QByteArray& sql : pending) RunHousekeepingStatement(sql, initiator);
}

void TFDConnection::RunHousekeepingStatement(const QByteArray& sql, QObject* initiator) {
    auto run = [&](const QByteArray& text) { return RunText(text, TFDErrorOrigin::Housekeeping, initiator); };
    if (!InTransaction()) {
        run(sql);
        return;
    }
    // Inside a transaction a failing statement (a cursor a rollback already dropped) would fail
    // the transaction: a savepoint keeps it whole.
    const QByteArray savepoint = NewObjectName("hk");
    // Without the savepoint the statement is not run at all.
    if (!run("SAVEPOINT " + savepoint)) return;
    bool done = false;
    try {
        // Failure shows in two ways, as an exception or as an empty result, and both paths roll
        // back.
        done = bool(run(sql));
    } catch (...) {
        run("ROLLBACK TO SAVEPOINT " + savepoint);
        run("RELEASE SAVEPOINT " + savepoint);
        throw;
    }
    // ROLLBACK TO keeps the savepoint itself, so the RELEASE follows in either case; otherwise
    // savepoints would pile up in the transaction.
    if (!done) run("ROLLBACK TO SAVEPOINT " + savepoint);
    run("RELEASE SAVEPOINT " + savepoint);
}

void TFDConnection::RunHousekeeping(const QByteArray& sql, QObject* initiator) {
    // Dropped without a word: what such a statement would clean up ended with the session.
    if (!Connected()) return;
    if (m_busy || InFailedTransaction()) {
        // Kept until FlushHousekeeping, which BeginRun calls before the next Request statement.
        m_pendingHousekeeping.push_back(sql);
        return;
    }
    RunHousekeepingStatement(sql, initiator);
}

bool TFDConnection::BeginRun(const TFDStatement& st, QObject* initiator) {
    if (!Connected()) {
        RaiseFDError(initiator, EFDException(QStringLiteral("The connection is not open.")),
                     TFDErrorOrigin::Request);
        return false;
    }
    if (m_busy) {
        RaiseFDError(initiator,
                     EFDException(QStringLiteral("The connection is busy with another statement.")),
                     TFDErrorOrigin::Request);
        return false;
    }
    // libpq cannot send while an answer is outstanding, so a pending page or COMMIT is read first.
    CollectPrefetch();
    // Housekeeping goes through BeginRun too. Limiting the flush to Request statements stops it
    // from calling itself.
    if (st.Origin == TFDErrorOrigin::Request) FlushHousekeeping(initiator);
    return true;
}

TFDResultPtr TFDConnection::FinishRun(TFDResultPtr final, const TFDStatement& st, QObject* initiator) {
    // Empty means that Exchange has already reported the failure.
    if (!final) return {};
    // A COMMIT or ROLLBACK sent as statement text ended every level: known now, before a
    // window begins the next transaction.
    DropStaleLevels();
    const ExecStatusType status = PQresultStatus(final.get());
    if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR) {
        TFDServerMessage facts = FactsOf(final.get());
        // The server counts the position in the text it was sent, which can differ from the user's
        // text by a prefix and by translated parameter names. The position is mapped back so that
        // it points into what the user wrote.
        facts.Position = FDMapErrorPosition(st.UserSQL, st.Translated.isEmpty() ? st.UserSQL : st.Translated,
                                            st.Names, st.PrefixLength, facts.Position);
        final.reset();
        RaiseFDError(initiator, EFDDBEngineException(facts, st.RowIndex), st.Origin);
        return {};
    }
    // The first keyword matters for two checks below, so the text is scanned just when the cache
    // holds something or the server answered ROLLBACK.
    const QString first = (!m_stmtCache.isEmpty() || qstrcmp(PQcmdStatus(final.get()), "ROLLBACK") == 0)
                              ? FDFirstKeyword(st.UserSQL.isEmpty() ? QString::fromUtf8(st.Text) : st.UserSQL)
                              : QString();
    // The user's DEALLOCATE or DISCARD may have dropped the cached statements: forget them
    // before a later run finds out the hard way (inside a transaction, that would fail it).
    if (st.Origin == TFDErrorOrigin::Request && (first == u"DEALLOCATE" || first == u"DISCARD"))
        m_stmtCache.clear();
    // A COMMIT in a failed transaction does not give an error: the server answers with success and
    // the tag ROLLBACK. It is turned into an error here, with SQLSTATE 40000, so lost work is not
    // taken for saved. A plain ROLLBACK has the same tag but another first word, and passes.
    if (qstrcmp(PQcmdStatus(final.get()), "ROLLBACK") == 0) {
        if (first == u"COMMIT" || first == u"END") {
            final.reset();
            TFDServerMessage facts;
            facts.Severity = QStringLiteral("ERROR");
            facts.SQLState = QStringLiteral("40000");
            facts.Message = QStringLiteral(
                "トランザクションがエラー状態のため、コミットされずにロールバックされました。");
            RaiseFDError(initiator, EFDDBEngineException(facts, st.RowIndex), st.Origin);
            return {};
        }
    }
    return final;
}

TFDResultPtr TFDConnection::Run(const TFDStatement& st, QObject* initiator) {
    if (!BeginRun(st, initiator)) return {};
    return FinishRun(Exchange(st, initiator), st, initiator);
}

TFDResultPtr TFDConnection::RunCached(const TFDStatement& st, QObject* initiator) {
    if (!BeginRun(st, initiator)) return {};
    // The key is the text, a NUL and the type numbers, so types 23 and 25 append "23,25,". The
    // same text with other parameter types gets its own prepared statement.
    QByteArray key = st.Text;
    key.append('\0');
    for (const unsigned type : st.Types) key.append(QByteArray::number(type)).append(',');
    for (int attempt = 0;; ++attempt) {
        QByteArray name = m_stmtCache.value(key);
        if (name.isEmpty()) {
            TFDStatement prepare;
            prepare.Kind = TFDStatement::TKind::Prepare;
            prepare.Name = NewObjectName("cst");
            prepare.Text = st.Text;
            prepare.Types = st.Types;
            // A syntax error shows up while preparing, so the user's text goes along for FinishRun
            // to map the error position.
            prepare.UserSQL = st.UserSQL;
            prepare.Translated = st.Translated;
            prepare.Names = st.Names;
            prepare.Origin = st.Origin;
            TFDResultPtr r = Exchange(prepare, initiator);
            // A failed prepare is not cached, so the next call tries it again.
            if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
                return FinishRun(std::move(r), prepare, initiator);
            name = prepare.Name;
            m_stmtCache.insert(key, name);
        }
        TFDStatement run;
        run.Kind = TFDStatement::TKind::Prepared;
        run.Name = name;
        run.Values = st.Values;
        run.Nulls = st.Nulls;
        run.DiscardRows = st.DiscardRows;
        run.RowSink = st.RowSink;
        // Must be read before the run: afterwards an error inside a transaction has already
        // changed the status.
        const bool idleBefore = PQtransactionStatus(m_conn.get()) == PQTRANS_IDLE;
        TFDResultPtr r = Exchange(run, initiator);
        if (r && PQresultStatus(r.get()) == PGRES_FATAL_ERROR &&
            qstrcmp(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE), "26000") == 0) {
            // The server lost the statement. Outside a transaction nothing was harmed: prepare
            // it again, once. Inside one the error has failed the transaction and stands.
            m_stmtCache.remove(key);
            // The second pass finds no cached name and prepares afresh. If it fails in the same
            // way, attempt is 1 and the error is reported.
            if (attempt == 0 && idleBefore) continue;
        }
        // Finishes with st and not run, because run carries neither the SQL text nor the origin of
        // the request.
        return FinishRun(std::move(r), st, initiator);
    }
}

namespace {
std::mutex g_hookMutex;
TFDStatementHook g_hook;

void ReportStatement(const TFDStatement& st) {
    TFDStatementHook hook;
    {
        // Copied under the lock and called outside it, so a hook may replace itself.
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    if (!hook || st.Kind == TFDStatement::TKind::Describe) return;
    std::vector<std::optional<QByteArray>> values;
    // A null parameter is passed as nullopt, which keeps it apart from an empty string. Nulls must
    // be as long as Values.
    for (size_t i = 0; i < st.Values.size(); ++i)
        values.push_back(st.Nulls[i] ? std::nullopt : std::optional<QByteArray>(st.Values[i]));
    hook(st.Text, values);
}
}  // namespace

TFDStatementHook SetFDStatementHook(TFDStatementHook hook) {
    std::lock_guard lock(g_hookMutex);
    // Returns the previous hook, so a caller can put it back.
    std::swap(g_hook, hook);
    return hook;
}

TFDResultPtr TFDConnection::Exchange(const TFDStatement& st, QObject* initiator) {
    PGconn* conn = m_conn.get();
    // The hook hears of a statement before it is sent, so one that fails to go out is reported
    // too, as are housekeeping and the second try of RunCached.
    ReportStatement(st);
    TBusyGuard busy(m_busy);
    const int n = int(st.Values.size());
    std::vector<const char*> values(n);
    // A null pointer means SQL NULL to libpq. constData() of an empty array is not null, so an
    // empty value arrives as an empty string.
    for (int i = 0; i < n; ++i) values[i] = st.Nulls[i] ? nullptr : st.Values[i].constData();
    // Without types the server works them out itself. The cast reads the unsigned values as Oid,
    // which the size check below makes possible.
    const Oid* types = st.Types.empty() ? nullptr : reinterpret_cast<const Oid*>(st.Types.data());
    static_assert(sizeof(Oid) == sizeof(unsigned));

    int sent = 0;
    switch (st.Kind) {
        case TFDStatement::TKind::Params:
            sent = PQsendQueryParams(conn, st.Text.constData(), n, types, values.data(), nullptr, nullptr, 0);
            break;
        case TFDStatement::TKind::Prepare:
            sent = PQsendPrepare(conn, st.Name.constData(), st.Text.constData(), int(st.Types.size()), types);
            break;
        case TFDStatement::TKind::Prepared:
            sent = PQsendQueryPrepared(conn, st.Name.constData(), n, values.data(), nullptr, nullptr, 0);
            break;
        case TFDStatement::TKind::Describe:
            sent = PQsendDescribePrepared(conn, st.Name.constData());
            break;
    }
    if (!sent) {
        RaiseConnectionError(QStringLiteral("08006"), initiator);
        return {};
    }
    // libpq accepts this mode only directly after the send, before the first result is read. Rows
    // then arrive singly and are freed one by one, so a large result does not fill memory.
    if (st.DiscardRows || st.RowSink) PQsetSingleRowMode(conn);

    struct TRunning {
        std::atomic<bool>& flag;
        ~TRunning() { flag = false; }
    } running{m_running};
    // Set after the send has succeeded. The destructor of running clears it on each way out,
    // exceptions included, and does so before m_busy is released.
    m_running = true;
    TFDResultPtr final;
    for (;;) {
        // The loop runs until libpq returns null; stopping earlier would leave the connection
        // unable to send the next statement.
        if (!WaitForResult(initiator, true, true)) return {};
        PGresult* r = PQgetResult(conn);
        if (!r) break;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COPY_IN) {
            PQclear(r);
            // Ending the copy with an error text makes the server fail the statement; that error
            // arrives as the next result and is reported like others.
            PQputCopyEnd(conn, "COPY FROM STDIN is not supported by this program");
            continue;
        }
        if (status == PGRES_SINGLE_TUPLE) {
            // Takes ownership, so the row is freed after the sink has used it; a sink must not
            // keep the pointer. The result that follows the last row holds no rows and becomes
            // final.
            const TFDResultPtr row(r);
            if (st.RowSink) st.RowSink(r);
            continue;
        }
        if (status == PGRES_COPY_OUT) {
            // The copied data is read and thrown away, since the server's closing result comes
            // only after it.
            PQclear(r);
            char* buffer = nullptr;
            while (PQgetCopyData(conn, &buffer, 0) > 0) PQfreemem(buffer);
            continue;
        }
        // The first error is the one to report.
        const bool finalIsError = final && PQresultStatus(final.get()) == PGRES_FATAL_ERROR;
        // Without an earlier error a later result replaces the one before it, so a COPY ends with
        // its closing result.
        if (finalIsError)
            PQclear(r);
        else
            final.reset(r);
    }
    if (PQtransactionStatus(conn) == PQTRANS_IDLE) ++m_idleCount;
    // A statement that ends without a result is treated as a lost connection.
    if (!final) {
        RaiseConnectionError(QStringLiteral("08006"), initiator);
        return {};
    }
    return final;
}

TFDResultPtr TFDConnection::RunText(const QByteArray& sql, TFDErrorOrigin origin, QObject* initiator) {
    TFDStatement st;
    st.Text = sql;
    // The user text equals the text sent, so an error position needs no shift.
    st.UserSQL = QString::fromUtf8(sql);
    st.Origin = origin;
    return Run(st, initiator ? initiator : this);
}

// --- the savepoint rule ---

QByteArray TFDConnection::OpenStatementSavepoint(const QString& sql, QObject* initiator, bool ownTransaction,
                                                 bool& ok) {
    // An empty name with ok true means that the statement needs no savepoint; ok turns false when
    // SAVEPOINT itself failed.
    ok = true;
    if (ownTransaction || !Connected() || !InTransaction() || InFailedTransaction()) return {};
    // The rule needs the first words only; a long text is not scanned to its end.
    constexpr qsizetype WordsScanned = 8192;
    if (fdlex::TransactionRuleOf(sql.left(WordsScanned)) == fdlex::TTransactionRule::Control) return {};
    // A statement the server refuses inside a transaction block fails under the savepoint as
    // it would bare, and the savepoint keeps the transaction's work.
    const QByteArray name = NewObjectName("sp");
    ok = bool(RunText("SAVEPOINT " + name, TFDErrorOrigin::Request, initiator));
    return ok ? name : QByteArray();
}

void TFDConnection::ReleaseStatementSavepoint(const QByteArray& name, QObject* initiator) {
    // A statement that ended the transaction took the savepoint with it.
    if (!Connected() || !InTransaction()) return;
    RunText("RELEASE SAVEPOINT " + name, TFDErrorOrigin::Housekeeping, initiator);
}

bool TFDConnection::UndoStatementSavepoint(const QByteArray& name, QObject* initiator, QString& reason) {
    if (!Connected()) {
        reason = QStringLiteral("The connection is not open.");
        return false;
    }
    // With no transaction left there is nothing to undo, and the connection can be used.
    if (!InTransaction()) return true;
    // The savepoint is released just when the rollback to it worked. An exception becomes the
    // reason text instead of leaving the method, so the caller can still report the statement's
    // own error.
    try {
        if (RunText("ROLLBACK TO SAVEPOINT " + name, TFDErrorOrigin::Housekeeping, initiator))
            RunText("RELEASE SAVEPOINT " + name, TFDErrorOrigin::Housekeeping, initiator);
    } catch (const EKxException& e) {
        reason = e.Message();
    }
    // The server's state is the answer, also when an error was dropped on the way.
    if (!InFailedTransaction()) return true;
    if (reason.isEmpty())
        reason = QStringLiteral("ROLLBACK TO SAVEPOINT %1 failed.").arg(QString::fromLatin1(name));
    return false;
}

void TFDConnection::RaiseWithUndoFailure(const QString& reason) {
    const QString note = QStringLiteral("The transaction stays failed: ") + reason;
    // Must be called from within a catch block, because the bare throw raises the current
    // exception again. Exceptions of other types pass through unchanged.
    try {
        throw;
    } catch (const EFDDBEngineException& e) {
        if (e.Severity().isEmpty()) throw;  // a client-side failure: its text stays as it is
        TFDServerMessage facts = e.Facts();
        // The note joins the detail, so the primary message and SQLSTATE stay those of the
        // statement that failed.
        facts.Detail = facts.Detail.isEmpty() ? note : facts.Detail + u'\n' + note;
        throw EFDDBEngineException(facts, e.RowIndex());
    }
}

void TFDConnection::ReportUndoFailure(const QString& reason, QObject* initiator) {
    RaiseFDError(initiator ? initiator : this,
                 EFDException(QStringLiteral("The transaction stays failed: ") + reason),
                 TFDErrorOrigin::Housekeeping);
}

qint64 TFDConnection::ExecSQL(const QString& sql) {
    // libpq would take the text only up to the NUL: "DELETE FROM t", a NUL and " WHERE id = 1"
    // would delete every row. The statement is refused before it is sent.
    if (const int nul = FDNulPosition(sql)) {
        TFDServerMessage facts;
        facts.Severity = QStringLiteral("ERROR");
        facts.SQLState = QStringLiteral("22021");
        facts.Message = QStringLiteral("invalid byte sequence for encoding \"UTF8\": 0x00");
        facts.Detail = QStringLiteral("The statement text holds a NUL character; it was not sent");
        facts.Position = nul;
        RaiseFDError(this, EFDDBEngineException(facts), TFDErrorOrigin::Request);
        return 0;
    }
    const TFDResultPtr r = RunUnderSavepoint(
        sql, [&] { return RunText(sql.toUtf8(), TFDErrorOrigin::Request); }, this);
    // libpq gives the row count as text, "3" for three rows and empty for a statement without a
    // count, which converts to 0.
    return r ? QByteArray(PQcmdTuples(r.get())).toLongLong() : 0;
}

// --- read-ahead ---

bool TFDConnection::SendPrefetch(TFDQuery* owner, const QByteArray& sql) {
    // False just means no read-ahead: the query then fetches the page when it needs it. Waiting
    // housekeeping goes first.
    if (!m_pendingHousekeeping.empty() || !Connected() || PQtransactionStatus(m_conn.get()) != PQTRANS_IDLE)
        return false;
    return SendPending(owner, sql, TPending::Prefetch);
}

bool TFDConnection::SendPending(TFDQuery* owner, const QByteArray& sql, TPending kind) {
    // One answer at most can be outstanding. m_busy is not set after the send, so the next
    // statement gets through BeginRun, which collects this answer first.
    if (!Connected() || m_busy || m_prefetchOwner) return false;
    TFDStatement st;
    st.Text = sql;
    ReportStatement(st);
    if (!PQsendQueryParams(m_conn.get(), sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
        return false;
    // A read-ahead runs only outside a transaction, and the held cursor's transaction is the
    // query's own: to everyone else the connection is idle.
    m_statusBeforePrefetch = PQTRANS_IDLE;
    m_prefetchOwner = owner;
    m_pendingKind = kind;
    return true;
}

bool TFDConnection::CanSendHeldCommit() const {
    // Only where the socket's readiness is seen by the thread that uses the connection.
    return OnMainThread() && thread() == QThread::currentThread() &&
           QAbstractEventDispatcher::instance(QThread::currentThread()) != nullptr;
}

bool TFDConnection::SendHeldCommit(TFDQuery* owner) {
    // The transaction must be open and healthy: a COMMIT in a failed one would roll back and store
    // nothing.
    if (!CanSendHeldCommit() || !Connected() || PQtransactionStatus(m_conn.get()) != PQTRANS_INTRANS ||
        !SendPending(owner, "COMMIT", TPending::HeldCommit))
        return false;
    // Lets Cancel reach the COMMIT while the program does other work. The notifier collects the
    // answer from the event loop if no statement does so first.
    m_running = true;
    m_pendingNotifier = std::make_unique<QSocketNotifier>(PQsocket(m_conn.get()), QSocketNotifier::Read);
    connect(m_pendingNotifier.get(), &QSocketNotifier::activated, this, &TFDConnection::PendingReadable);
    return true;
}

void TFDConnection::DropPendingNotifier() {
    if (!m_pendingNotifier) return;
    // It may be the sender of the signal being handled: delete it once that is over.
    m_pendingNotifier->setEnabled(false);
    m_pendingNotifier.release()->deleteLater();
}

bool TFDConnection::HeldCommitPending(const TFDQuery* owner) const {
    return m_prefetchOwner == owner && m_pendingKind == TPending::HeldCommit;
}

void TFDConnection::AbandonHeldCommit(TFDQuery* owner) {
    if (!HeldCommitPending(owner)) return;
    // Also called as the query goes away: no events are dispatched while the cancel is read.
    Cancel();
    // If the COMMIT finished before the cancel reached the server, the query is still told that
    // its cursor was stored.
    CollectHeldCommit(false);
}

void TFDConnection::PendingReadable() {
    // The signal may come after the answer was collected elsewhere, or while a statement runs;
    // then there is nothing to do here.
    if (m_busy || !m_prefetchOwner || m_pendingKind != TPending::HeldCommit || !m_conn) return;
    // A partial answer is taken in and the next signal awaited. A failed read does not return:
    // CollectHeldCommit then finds the end and tells the query.
    if (PQconsumeInput(m_conn.get()) && PQisBusy(m_conn.get())) return;
    CollectHeldCommit(false);
}

bool TFDConnection::ReadPendingResult(TFDResultPtr& final, bool useHandler) {
    for (;;) {
        // Nothing is raised for a broken connection; false tells the caller. True with an empty
        // final means that no result came.
        if (!WaitForResult(this, useHandler, false)) return false;
        PGresult* r = PQgetResult(m_conn.get());
        if (!r) return true;
        // The first error is the one to report.
        if (final && PQresultStatus(final.get()) == PGRES_FATAL_ERROR)
            PQclear(r);
        else
            final.reset(r);
    }
}

void TFDConnection::CollectHeldCommit(bool useHandler) {
    TFDQuery* owner = m_prefetchOwner;
    // Cleared first, so TransactionStatus asks libpq again and a second collect finds nothing.
    m_prefetchOwner = nullptr;
    DropPendingNotifier();
    TFDResultPtr final;
    bool ended = true;
    {
        // The guard ends with this block, before the query is told of the outcome, so
        // HeldCursorStored may run statements.
        TBusyGuard busy(m_busy);
        try {
            ended = ReadPendingResult(final, useHandler);
        } catch (...) {
            // The wait handler failed; the wait stopped the COMMIT and read its end.
            m_running = false;
            owner->HeldCursorStored(nullptr, false);
            throw;
        }
        m_running = false;
    }
    if (!ended || !final) {
        owner->HeldCursorStored(nullptr, false);
        return;
    }
    // Success alone is not enough, since a COMMIT that rolled back also succeeds; the tag has to
    // read COMMIT. The query hears one of three things: stored, no answer, or the server's facts.
    if (PQresultStatus(final.get()) == PGRES_COMMAND_OK && qstrcmp(PQcmdStatus(final.get()), "COMMIT") == 0) {
        owner->HeldCursorStored(nullptr, true);
        return;
    }
    TFDServerMessage facts = FactsOf(final.get());
    // A COMMIT answered with ROLLBACK carries no SQLSTATE, so it gets the code that FinishRun uses
    // for the same case.
    if (facts.SQLState.isEmpty()) facts.SQLState = QStringLiteral("40000");
    owner->HeldCursorStored(&facts, false);
}

void TFDConnection::CollectPrefetch() {
    if (!m_prefetchOwner) return;
    if (m_pendingKind == TPending::HeldCommit) {
        CollectHeldCommit(true);
        return;
    }
    TFDQuery* owner = m_prefetchOwner;
    m_prefetchOwner = nullptr;
    // This guard stays up through PrefetchArrived, so a statement started from there would be
    // refused by BeginRun.
    TBusyGuard busy(m_busy);
    TFDResultPtr final;
    // Neither the wait handler nor an error here: the page is only read ahead, and reading it
    // for real repeats the statement and reports what goes wrong.
    if (!ReadPendingResult(final, false)) final.reset();
    // An empty result tells the query that the page did not arrive.
    if (final && PQresultStatus(final.get()) != PGRES_TUPLES_OK) final.reset();
    owner->PrefetchArrived(std::move(final));
}

// --- transactions ---

int TFDConnection::TransactionStatus() const {
    if (!m_conn) return PQTRANS_UNKNOWN;
    // While an answer is outstanding libpq reports the connection as active, which InTransaction
    // would take for a transaction. The remembered idle state is returned instead.
    return m_prefetchOwner ? m_statusBeforePrefetch : PQtransactionStatus(m_conn.get());
}

bool TFDConnection::InTransaction() const {
    const int status = TransactionStatus();
    // A status of active counts as in a transaction, so the answer is meaningful between
    // statements, not during one.
    return status != PQTRANS_IDLE && status != PQTRANS_UNKNOWN;
}

bool TFDConnection::InFailedTransaction() const {
    return TransactionStatus() == PQTRANS_INERROR;
}

void TFDConnection::DropStaleLevels() {
    // A COMMIT or ROLLBACK sent as statement text ended every level.
    if (!InTransaction()) m_txLevels.clear();
}

void TFDConnection::StartTransaction() {
    RequireConnected();
    if (!Connected()) return;
    DropStaleLevels();
    if (!InTransaction()) {
        // An empty name marks the level that BEGIN opened; the others hold savepoint names. Two
        // calls from idle give "" and, say, kx_sp_4: the first Commit releases kx_sp_4, the second
        // sends COMMIT.
        if (RunText("BEGIN", TFDErrorOrigin::Request)) m_txLevels.push_back(QByteArray());
        return;
    }
    const QByteArray name = NewObjectName("sp");
    // If BEGIN was sent as statement text, the list is empty although a transaction is open, and
    // this savepoint becomes its first level.
    if (RunText("SAVEPOINT " + name, TFDErrorOrigin::Request)) m_txLevels.push_back(name);
}

void TFDConnection::Commit() {
    RequireConnected();
    if (!Connected()) return;
    DropStaleLevels();
    if (!m_txLevels.empty() && !m_txLevels.back().isEmpty()) {
        // A failed release keeps the level, so a Rollback that follows can still return to this
        // savepoint.
        if (RunText("RELEASE SAVEPOINT " + m_txLevels.back(), TFDErrorOrigin::Request)) m_txLevels.pop_back();
        return;
    }
    if (!InTransaction()) return;
    // COMMIT ends the transaction whatever its outcome.
    m_txLevels.clear();
    RunText("COMMIT", TFDErrorOrigin::Request);
}

void TFDConnection::Rollback() {
    RequireConnected();
    if (!Connected()) return;
    DropStaleLevels();
    if (!m_txLevels.empty() && !m_txLevels.back().isEmpty()) {
        const QByteArray name = m_txLevels.back();
        // Unlike in Commit, the level goes whatever the outcome, so a further Rollback addresses
        // the level outside it.
        m_txLevels.pop_back();
        // This also works in a failed transaction and makes it usable again. The savepoint
        // survives it, hence the RELEASE.
        if (RunText("ROLLBACK TO SAVEPOINT " + name, TFDErrorOrigin::Request))
            RunText("RELEASE SAVEPOINT " + name, TFDErrorOrigin::Request);
        return;
    }
    // A call without a transaction does nothing and raises no error.
    if (!InTransaction()) return;
    m_txLevels.clear();
    RunText("ROLLBACK", TFDErrorOrigin::Request);
}
