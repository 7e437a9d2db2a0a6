/*
 * Runs one SQL statement through a libpq connection and presents its rows as a dataset with a
 * current record. Open either stores the result whole, uses a locking read, or declares a scroll
 * cursor whose rows arrive in pages. A move turns a record's ordinal into a server row or a
 * locally inserted record (KeyAt), then finds or fetches the page holding that row (GoTo,
 * FetchRow, AddPage). m_serverPos mirrors where the server's cursor stands and m_total the row
 * count; -1 means unknown in both, so code that moves the cursor must keep them in step. Close and
 * ResetResult drop this state, while a prepared statement outlives it until Unprepare.
 */
#include "platform/db/fdquery.h"

#include <climits>

#include <libpq-fe.h>

#include "platform/db/fdconnection.h"
#include "platform/db/fdsqlparams.h"
#include "platform/db/fdsqltext.h"
#include "platform/db/fdstatement_p.h"
#include "platform/ui/listview.h"

namespace {

// The count comes as text and is empty for a command that reports none, which converts to 0. For
// MOVE it is the number of rows passed over, so the paging code uses it to learn where a cursor
// stopped.
qint64 CommandRows(const PGresult* result) {
    return QByteArray(PQcmdTuples(const_cast<PGresult*>(result))).toLongLong();
}

// ftUnknown is included because a parameter whose type was not set may still hold a string.
bool IsTextType(TFieldType type) {
    return type == ftUnknown || type == ftString || type == ftWideString || type == ftMemo ||
           type == ftWideMemo;
}

// Carries the SQLSTATE the server uses for a bad character, so a handler that looks at the state
// treats the local refusal like the server's. A position of 0 means that no place in the statement
// text applies.
TFDServerMessage NulFacts(const QString& detail, int position) {
    TFDServerMessage facts;
    facts.Severity = QStringLiteral("ERROR");
    facts.SQLState = QStringLiteral("22021");
    facts.Message = QStringLiteral("invalid byte sequence for encoding \"UTF8\": 0x00");
    facts.Detail = detail;
    facts.Position = position;
    return facts;
}

QString CursorLostText() {
    return QStringLiteral(
        "The result's cursor no longer exists (the transaction that opened it was rolled back); "
        "reopen the result.");
}

}  // namespace

TFDQuery::TFDQuery(QObject* parent) : TDataSet(parent) {}

TFDQuery::TFDQuery(TFDConnection* connection, QObject* parent) : TDataSet(parent) {
    SetConnection(connection);
}

TFDQuery::~TFDQuery() {
    // Both calls may send statements and throw, and an exception that left a destructor would end
    // the program. They need the connection, so detaching comes after them.
    try {
        Close();
        Unprepare();
    } catch (...) {
        // A destructor reports nothing; the server drops both with the session at the latest.
    }
    if (m_connection) m_connection->Detach(this);
}

TFDConnection* TFDQuery::Connection() const {
    return m_connection;
}

void TFDQuery::SetConnection(TFDConnection* connection) {
    if (connection == m_connection) return;
    // The cursor and the prepared statement live in the old connection's session, so they are
    // released there before the pointer changes.
    Close();
    Unprepare();
    if (m_connection) m_connection->Detach(this);
    m_connection = connection;
    if (m_connection) m_connection->Attach(this);
}

void TFDQuery::SetSQL(const QString& sql) {
    // An open result and a prepared statement belong to the old text, so both go before it is
    // replaced.
    Close();
    Unprepare();
    m_sql = sql;
    if (m_paramCreate) {
        const TFDParamSQL translated = TranslateNamedParams(sql);
        m_translated = translated.SQL;
        m_names = translated.Names;
        // Parameters whose names appear in the new text keep their values and types, so editing a
        // statement does not lose them.
        m_params.Rebuild(m_names);
    } else {
        m_translated = sql;
        m_names.clear();
        m_params.Clear();
    }
}

void TFDQuery::SetParamCreate(bool on) {
    if (on == m_paramCreate) return;
    m_paramCreate = on;
    // Setting the same text again derives the names and parameters afresh under the new mode. As a
    // side effect the query is closed and unprepared.
    SetSQL(m_sql);
}

TFDCommandKind TFDQuery::CommandKind() const {
    return FDCommandKindOf(m_sql);
}

// Raising may return to the caller when the error is dropped, so callers must still leave by their
// own return statement.
void TFDQuery::RaiseError(const QString& message) {
    RaiseFDError(this, EFDException(message), TFDErrorOrigin::Request);
}

bool TFDQuery::Ready() {
    if (!m_connection) {
        RaiseError(QStringLiteral("The query has no connection."));
        return false;
    }
    if (m_sql.trimmed().isEmpty()) {
        RaiseError(QStringLiteral("The command text is empty."));
        return false;
    }
    // libpq takes the statement as a zero-terminated string, so a NUL inside would cut it short
    // and a different statement would run.
    if (const int nul = FDNulPosition(m_sql)) {
        RaiseFDError(this,
                     EFDDBEngineException(NulFacts(QStringLiteral("The statement text holds a NUL character; "
                                                                  "it was not sent"),
                                                   nul)),
                     TFDErrorOrigin::Request);
        return false;
    }
    return true;
}

// Looks at one row of parameter values before anything is sent. arrayRow decides whether the row
// number goes into the exception; a single execution passes -1 instead.
bool TFDQuery::CheckValues(int row, bool arrayRow) {
    for (int i = 0; i < m_params.Count(); ++i) {
        const TFDParam& p = m_params[i];
        if (!IsTextType(p.DataType()) || p.IsNull(row)) continue;
        if (p.Value(row).toString().contains(QChar(0))) {
            // An unnamed parameter is reported by its position counted from 1, so index 0 reads as
            // "1".
            const QString name = p.Name().isEmpty() ? QString::number(i + 1) : p.Name();
            RaiseFDError(this,
                         EFDDBEngineException(
                             NulFacts(QStringLiteral("The value of parameter \"%1\" holds a NUL character; "
                                                     "the statement was not sent")
                                          .arg(name),
                                      0),
                             arrayRow ? row : -1),
                         TFDErrorOrigin::Request);
            return false;
        }
    }
    return true;
}

bool TFDQuery::BuildStatement(TFDStatement& st, int row, bool arrayRow) {
    if (!CheckValues(row, arrayRow)) return false;
    st.UserSQL = m_sql;
    st.Translated = m_translated;
    st.Names = m_names;
    const int n = m_params.Count();
    // Values, Nulls and Types run in parallel, one entry per parameter in the order of m_params.
    st.Values.assign(n, QByteArray());
    st.Nulls.assign(n, 0);
    st.Types.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        // ToServerText returns false for NULL, so its result is inverted to make the flag.
        st.Nulls[i] = m_params[i].ToServerText(row, st.Values[i]) ? 0 : 1;
        st.Types[i] = m_params[i].SentTypeOid();
    }
    if (Prepared()) {
        st.Kind = TFDStatement::TKind::Prepared;
        st.Name = m_statementName;
        // The types were fixed when the statement was prepared, so an execution by name sends
        // none. Open fills them in again when it needs a cursor.
        st.Types.clear();
    } else {
        st.Text = m_translated.toUtf8();
    }
    return true;
}

// --- prepare ---

void TFDQuery::Prepare() {
    if (Prepared() || !Ready()) return;
    const QByteArray name = m_connection->NewObjectName("stmt");
    TFDStatement st;
    st.Kind = TFDStatement::TKind::Prepare;
    st.Name = name;
    st.Text = m_translated.toUtf8();
    st.UserSQL = m_sql;
    st.Translated = m_translated;
    st.Names = m_names;
    // The types are settled here: changing a parameter's data type later does not reach the server
    // until the statement is prepared again.
    for (int i = 0; i < m_params.Count(); ++i) st.Types.push_back(m_params[i].SentTypeOid());
    if (!RunGuarded(st)) return;
    // Stored once the server has accepted the statement; otherwise Unprepare would deallocate a
    // name the server does not know.
    m_statementName = name;
    TFDStatement describe;
    describe.Kind = TFDStatement::TKind::Describe;
    describe.Name = name;
    // Describing yields the result's columns without running the statement; a count above zero
    // means that it returns rows.
    const TFDResultPtr r = m_connection->Run(describe, this);
    m_returnsRows = r && PQnfields(r.get()) > 0;
}

void TFDQuery::Unprepare() {
    if (!Prepared()) return;
    const QByteArray name = m_statementName;
    // Forgotten before the server is told, so a failing DEALLOCATE still leaves the query
    // unprepared and is not tried again.
    m_statementName.clear();
    m_returnsRows = false;
    if (m_connection) m_connection->RunHousekeeping("DEALLOCATE " + name, this);
}

// --- running ---

void TFDQuery::Open(const QString& sql) {
    SetSQL(sql);
    Open();
}

void TFDQuery::ExecSQL(const QString& sql) {
    SetSQL(sql);
    ExecSQL();
}

// Chooses how the result is read. A prepared statement bypasses the cache; reading whole and
// locking clauses have their own routes; other queries that allow it get a cursor, and what
// remains is stored.
void TFDQuery::Open() {
    Close();
    if (!Ready()) return;
    TFDStatement st;
    if (!BuildStatement(st, 0, false)) return;
    m_rowsAffected = 0;

    const bool cached = m_cached && !Prepared();
    if (m_readWhole && !cached) {
        if (!OpenStored(st, false)) return;
    } else if (!cached && FDIsQuery(m_sql) && !FDCanDeclareCursor(m_sql)) {
        // A locking clause: the server refuses SCROLL and WITH HOLD with it.
        if (!OpenLocking(st)) return;
    } else if (!cached && FDCanDeclareCursor(m_sql)) {
        // A scroll cursor that outlives the transaction: other statements, COMMIT and the
        // transaction's end leave its rows readable (the server keeps them, not this process).
        // Outside a transaction the query begins one of its own, reads the first page and
        // leaves the COMMIT, which stores the rest, to finish while the rows are shown.
        const bool inTransaction = m_connection->InTransaction();
        const int version = m_connection->ServerVersionNumber();
        const bool withItems = version >= 80400;  // servers before 8.4 know no WITH
        // With a held open the query runs its own transaction and sends the COMMIT without waiting
        // for it. Without that support, DECLARE outside a transaction commits by itself and waits
        // until the rows are stored.
        const bool held = !inTransaction && withItems && m_connection->CanSendHeldCommit();
        QString body = m_translated;
        int wrapLength = 0;
        if ((inTransaction && withItems) || held)
            body = FDMaterialisedQuery(m_translated, version >= 120000, &wrapLength);
        const QByteArray name = m_connection->NewObjectName("cur");
        const QByteArray prefix = "DECLARE " + name + " SCROLL CURSOR WITH HOLD FOR ";
        // DECLARE needs the query's text and cannot name a prepared statement, so the text goes
        // with its parameters and the prepared name is dropped.
        st.Kind = TFDStatement::TKind::Params;
        st.Name.clear();
        st.Text = prefix + body.toUtf8();
        // Counts what stands before the user's own text, the DECLARE and the wrapper alike. A
        // cursor named cur1 without a wrapper gives 41.
        st.PrefixLength = int(prefix.size()) + wrapLength;
        // BuildStatement leaves the types empty for a prepared query, but this text is sent as a
        // new statement and needs them.
        if (st.Types.empty())
            for (int i = 0; i < m_params.Count(); ++i) st.Types.push_back(m_params[i].SentTypeOid());
        if (held) {
            if (!OpenHeld(st, name)) return;
        } else {
            // Outside a transaction the DECLARE commits on its own, and that commit makes the
            // server store the rows of a WITH HOLD cursor.
            m_materialised = !inTransaction;
            if (!RunGuarded(st)) return;
            m_cursorName = name;
            m_serverPos = 0;
            m_total = -1;
            // Set before the first fetch because KeyAt and PrefetchArrived treat an inactive query
            // as having no rows.
            m_active = true;
            // FetchRow also returns false for an empty result, which is a valid open. Opening
            // stops here if the query is no longer active.
            if (!FetchRow(1) && !m_active) return;
        }
    } else if (!OpenStored(st, cached)) {
        return;
    }
    m_bof = true;
    // On an empty result GoOrd fails, so both ends are flagged at once.
    m_eof = !GoOrd(1);
    SetState(dsBrowse);
}

bool TFDQuery::OpenHeld(const TFDStatement& st, const QByteArray& name) {
    // Worded apart from the BEGIN of a window's transaction, for whoever reads the statements.
    if (!m_connection->RunText("START TRANSACTION", TFDErrorOrigin::Request, this)) return false;
    auto rollback = [this] {
        // Lowered first, since the transaction ends here whatever the server answers. The rollback
        // removes the cursor too, so resetting without a CLOSE is enough.
        m_ownTransaction = false;
        try {
            m_connection->RunText("ROLLBACK", TFDErrorOrigin::Housekeeping, this);
        } catch (...) {
            // The statement's own failure is the one to report.
        }
        ResetResult();
    };
    // While this is set, RunGuarded tells the connection that the open transaction is the query's
    // own and not the caller's.
    m_ownTransaction = true;
    try {
        // Goes out without a savepoint: when it fails, the whole transaction is rolled back.
        if (!m_connection->Run(st, this)) {
            rollback();
            return false;
        }
        m_cursorName = name;
        m_serverPos = 0;
        m_total = -1;
        m_active = true;
        // An empty result also returns false but leaves m_total at 0. False with the total still
        // unknown means that the fetch failed.
        if (!FetchRow(1) && m_total < 0) {
            rollback();
            return false;
        }
        // The grids ask whether the result can be edited as they lay out; the answer is read
        // now, so that they need not wait for the rest to be stored.
        if (m_total < 0 && !UpdateOptions().ReadOnly) ReadTableInfo();
    } catch (...) {
        rollback();
        throw;
    }
    m_ownTransaction = false;
    // A result read whole in its first page is stored at once; a longer one while it shows.
    if (m_total < 0 && m_connection->SendHeldCommit(this)) return true;
    // Reached when the first page held the whole result or the COMMIT could not be sent ahead;
    // this one is waited for.
    try {
        if (!m_connection->RunText("COMMIT", TFDErrorOrigin::Request, this)) {
            // A failed COMMIT takes the cursor with it, so there is nothing to close on the
            // server.
            ResetResult();
            return false;
        }
    } catch (...) {
        ResetResult();
        throw;
    }
    m_materialised = true;
    return true;
}

bool TFDQuery::Storing() const {
    return m_connection && m_connection->HeldCommitPending(this);
}

void TFDQuery::WaitStored() {
    // Collecting what is under way also brings in the COMMIT's outcome. HeldCursorStored notes a
    // failure, and the next call raises it.
    if (Storing()) m_connection->CollectPrefetch();
    RaiseStoreError();
}

void TFDQuery::RaiseStoreError() {
    if (!m_storeErrorPending) return;
    // Cleared before raising, so that the queued call and a read that gets here first do not
    // report the same failure twice.
    m_storeErrorPending = false;
    RaiseFDError(this, EFDDBEngineException(m_storeError), TFDErrorOrigin::Request);
}

// Takes one of three outcomes of the COMMIT: stored, failed with the server's message, or unknown.
// It must not throw, so a failure is noted and raised later.
void TFDQuery::HeldCursorStored(const TFDServerMessage* failure, bool stored) noexcept {
    if (!m_active) return;
    if (stored) {
        m_materialised = true;
        // The record count is known now: the grids show it in their scroll bars.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again because the query may have been closed or gone into editing before
                // the queued call runs.
                if (m_active && State() == dsBrowse) DataEvent(TDataEvent::DataSetScroll);
            },
            Qt::QueuedConnection);
        return;
    }
    // From here cursor statements are refused locally, and Close sends no CLOSE for this name.
    m_cursorLost = true;
    if (!failure) {
        // Whether the server kept the cursor is not known: close it if it did.
        if (m_connection) m_connection->RunHousekeepingLater("CLOSE " + m_cursorName);
        return;
    }
    m_storeError = *failure;
    m_storeErrorPending = true;
    // Reported when the query next reads, or on its own once the program is idle.
    QMetaObject::invokeMethod(
        this, [this] { RaiseStoreError(); }, Qt::QueuedConnection);
}

void TFDQuery::ExecSQL() {
    Close();
    if (!Ready()) return;
    TFDStatement st;
    if (!BuildStatement(st, 0, false)) return;
    st.DiscardRows = true;
    m_rowsAffected = 0;
    const bool cached = m_cached && !Prepared();
    // The choice between cached and direct running sits in the callback, so both go through the
    // same savepoint and error handling. Without a result the count stays 0.
    const TFDResultPtr r = RunGuarded(
        st, [&] { return cached ? m_connection->RunCached(st, this) : m_connection->Run(st, this); });
    if (r) m_rowsAffected = CommandRows(r.get());
}

// times is the end of the row range, not a count: Execute(5, 2) runs rows 2, 3 and 4.
void TFDQuery::Execute(int times, int offset) {
    Close();
    if (!Ready()) return;
    // A statement without parameters needs no rows of values, so it may be repeated beyond the
    // array size.
    if (times > m_params.ArraySize() && m_params.Count() > 0) {
        RaiseError(QStringLiteral("Execute(%1) needs %1 rows of parameter values; there are %2.")
                       .arg(times)
                       .arg(m_params.ArraySize()));
        return;
    }
    Prepare();
    if (!Prepared()) return;
    m_rowsAffected = 0;
    for (int row = std::max(offset, 0); row < times; ++row) {
        TFDStatement st;
        // When the error for a refused value was dropped, that row is skipped and the following
        // ones still run.
        if (!BuildStatement(st, row, true)) continue;
        st.RowIndex = row;
        st.DiscardRows = true;
        const TFDResultPtr r = RunGuarded(st);
        if (r) m_rowsAffected += CommandRows(r.get());
    }
}

void TFDQuery::Close() {
    // Nobody reads the rest: stop storing it, and drop the failure the stop causes.
    if (Storing()) m_connection->AbandonHeldCommit(this);
    m_storeErrorPending = false;
    // Cursor name, state and lock details are copied out because ResetResult clears them.
    const QByteArray cursor = m_cursorLost ? QByteArray() : m_cursorName;
    const bool wasActive = m_active;
    const TStoreState store = m_store;
    // Comes before the statements to the server, so a failure there still leaves the query without
    // a result.
    ResetResult();
    if (store.OwnLocks)
        EndLockTransaction(store.IdleMark);
    else if (!cursor.isEmpty() && m_connection)
        m_connection->RunHousekeeping("CLOSE " + cursor, this);
    if (wasActive || State() != dsInactive) SetState(dsInactive);
}

// Touches local state and sends nothing, so it also serves when the connection is gone. The
// prepared name, the parameters and the affected row count stay.
void TFDQuery::ResetResult() noexcept {
    m_active = false;
    m_fields.clear();
    FieldsChanged();
    m_pages.clear();
    m_cursorName.clear();
    m_current = -1;
    m_recNo = 0;
    m_bof = true;
    m_eof = true;
    m_total = -1;
    m_serverPos = 0;
    m_prefetchStart = -1;
    m_prefetchRows = 0;
    m_nextRows = 0;
    m_order.clear();
    m_materialised = false;
    m_cursorLost = false;
    m_ownTransaction = false;
    m_store = TStoreState();
    m_storeError = TFDServerMessage();
    m_ord = 0;
    m_curId = 0;
    m_readOrd = 0;
    m_deleted.clear();
    m_changed.clear();
    m_inserted.clear();
    m_edit.clear();
    m_editSet.clear();
    m_table = TTableInfo();
}

void TFDQuery::ConnectionLost() noexcept {
    ResetResult();
    // The statement ended with its session, so its name is forgotten here without a DEALLOCATE.
    m_statementName.clear();
    m_returnsRows = false;
    try {
        SetState(dsInactive);
    } catch (...) {
        // A link's reaction must not stop the connection from closing.
    }
}

void TFDQuery::TakeFields(const TFDResultPtr& result) {
    const PGresult* r = result.get();
    const int n = PQnfields(r);
    m_fields.assign(n, TFDField());
    FieldsChanged();
    // m_order maps a field's shown position to its result column. m_fields itself stays in column
    // order, because cells are read by column number.
    m_order.resize(n);
    for (int c = 0; c < n; ++c) {
        TFDField& f = m_fields[c];
        f.m_query = this;
        f.m_index = c;
        f.m_column = c;
        m_order[c] = c;
        f.m_label = QString::fromUtf8(PQfname(r, c));
        // A repeated name (case ignored) gets the first free suffix.
        f.m_name = f.m_label;
        auto taken = [&](const QString& name) {
            for (int k = 0; k < c; ++k)
                if (m_fields[k].m_name.compare(name, Qt::CaseInsensitive) == 0) return true;
            return false;
        };
        // Suffixed names are tested too: the labels id, ID, id become id, ID_1 and id_2, since
        // id_1 already counts as taken. The label keeps the server's spelling.
        for (int suffix = 1; taken(f.m_name); ++suffix) f.m_name = f.m_label + u'_' + QString::number(suffix);
        f.m_typeOid = PQftype(r, c);
        f.m_size = PQfsize(r, c);
        f.m_modifier = PQfmod(r, c);
        f.m_tableOid = PQftable(r, c);
        f.m_tableColumn = PQftablecol(r, c);
        Describe(f, f.m_typeOid);
    }
    ResolveDomains();
}

void TFDQuery::Describe(TFDField& f, unsigned typeOid) {
    int width = 30;
    const int size = FDFieldKindOf(typeOid, f.m_modifier, &f.m_dataType, &width);
    // A negative return means the type has no declared length; the size libpq reported then stays.
    if (size >= 0) f.m_size = size;
    f.m_displayWidth = width;
    f.m_alignment = FDIsNumberKind(f.m_dataType) ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
}

void TFDQuery::ResolveDomains() {
    // Built-in types have small numbers; a larger one may be a domain, which reads as its
    // base type (a domain over a domain: repeated).
    std::vector<unsigned> type(m_fields.size());
    // This working copy moves from domain to base type while m_typeOid keeps the type the server
    // reported.
    for (size_t c = 0; c < m_fields.size(); ++c) type[c] = m_fields[c].m_typeOid;
    // One round resolves at least one level of nesting. The search ends when no large number is
    // left or the catalog returns no domain; eight rounds bound it.
    for (int round = 0; round < 8 && m_connection; ++round) {
        QStringList oids;
        for (const unsigned oid : type)
            if (oid >= 10000 && !oids.contains(QString::number(oid))) oids.append(QString::number(oid));
        if (oids.isEmpty()) return;
        TFDStatement st;
        st.Text =
            "SELECT t.oid, t.typbasetype, t.typtypmod FROM pg_catalog.pg_type t "
            "WHERE t.oid = ANY ($1::pg_catalog.oid[]) AND t.typtype = 'd'";
        st.UserSQL = QString::fromUtf8(st.Text);
        // The numbers travel as one array in text form, such as {16401,16410}, so a single
        // statement serves the whole round.
        st.Values = {(u'{' + oids.join(u',') + u'}').toUtf8()};
        st.Nulls = {0};
        st.Types = {0};
        const TFDResultPtr r = m_connection->Run(st, this);
        if (!r || PQntuples(r.get()) == 0) return;
        for (int row = 0; row < PQntuples(r.get()); ++row) {
            const unsigned oid = QByteArray(PQgetvalue(r.get(), row, 0)).toUInt();
            const unsigned base = QByteArray(PQgetvalue(r.get(), row, 1)).toUInt();
            const int mod = QByteArray(PQgetvalue(r.get(), row, 2)).toInt();
            for (size_t c = 0; c < m_fields.size(); ++c) {
                if (type[c] != oid) continue;
                type[c] = base;
                TFDField& f = m_fields[c];
                // The modifier nearest to the column wins; one from a deeper level fills in while
                // none is known.
                if (f.m_modifier < 0) f.m_modifier = mod;
                Describe(f, base);
            }
        }
    }
}

// --- pages ---

int TFDQuery::RowsHeld() const {
    int rows = 0;
    for (const TPage& p : m_pages) rows += p.rows;
    return rows;
}

qint64 TFDQuery::BytesHeld() const {
    qint64 bytes = 0;
    for (const TPage& p : m_pages)
        bytes += p.store ? qint64(p.store->Footprint()) : qint64(PQresultMemorySize(p.result.get()));
    return bytes;
}

int TFDQuery::FindPage(int recNo) const {
    if (m_store.KeepPages) return FindKeptPage(recNo);
    // Rows count from 1: a page with firstRow 101 and 100 rows covers 101 to 200. Position 0, used
    // for inserted records, matches no page.
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (recNo >= m_pages[i].firstRow && recNo < m_pages[i].firstRow + m_pages[i].rows) return int(i);
    return -1;
}

void TFDQuery::SettlePrefetch() {
    if (m_prefetchStart >= 0 && m_connection) m_connection->CollectPrefetch();
}

TFDResultPtr TFDQuery::RunGuarded(const TFDStatement& st) {
    return RunGuarded(st, [&] { return m_connection->Run(st, this); });
}

TFDResultPtr TFDQuery::RunGuarded(const TFDStatement& st, const std::function<TFDResultPtr()>& run) {
    const QString sql = st.UserSQL.isEmpty() ? QString::fromUtf8(st.Text) : st.UserSQL;
    try {
        return m_connection->RunUnderSavepoint(sql, run, this, m_ownTransaction);
    } catch (const EFDDBEngineException& e) {
        // SQLSTATE 34000 means that the cursor does not exist. Without a cursor of its own the
        // query has nothing to explain, so the error passes on unchanged.
        if (e.SQLState() != u"34000" || m_cursorName.isEmpty()) throw;
        // The cursor went with the transaction that declared it.
        m_cursorLost = true;
        TFDServerMessage facts = e.Facts();
        facts.Hint = CursorLostText();
        RaiseFDError(this, EFDDBEngineException(facts), TFDErrorOrigin::Request);
        return {};
    }
}

// A cursor known to be lost is answered here without asking the server. An empty result means that
// the error was reported and dropped, so callers must test for it.
TFDResultPtr TFDQuery::RunCursorStatement(const QByteArray& sql) {
    if (m_cursorLost && !m_storeError.Message.isEmpty()) {
        // Storing the rest of the result failed: that failure is the reason.
        m_storeErrorPending = false;
        TFDServerMessage facts = m_storeError;
        facts.Hint = CursorLostText();
        RaiseFDError(this, EFDDBEngineException(facts), TFDErrorOrigin::Request);
        return {};
    }
    if (m_cursorLost) {
        TFDServerMessage facts;
        facts.Severity = QStringLiteral("ERROR");
        facts.SQLState = QStringLiteral("34000");
        facts.Message = CursorLostText();
        RaiseFDError(this, EFDDBEngineException(facts), TFDErrorOrigin::Request);
        return {};
    }
    TFDStatement st;
    st.Text = sql;
    st.UserSQL = QString::fromLatin1(sql);
    return RunGuarded(st);
}

// Makes the page holding a row available, moving the cursor first when needed. False means either
// a failure or a row past the end; callers tell them apart by whether m_total is known.
bool TFDQuery::FetchRow(int recNo) {
    if (m_store.ForwardOnly) return FetchForward(recNo);
    if (m_prefetchStart >= 0) {
        // A page under way leaves the cursor's position unknown, so it is collected before
        // deciding where to read. It may already hold the wanted row.
        SettlePrefetch();
        if (FindPage(recNo) >= 0) {
            Prefetch();
            return true;
        }
    }
    // Reading on from where the cursor stands continues a run of pages that grow; any other
    // row is read in the page of the set size that holds it.
    int start = 0, rows = m_pageSize;
    const bool readingOn = m_serverPos > 0 && recNo == m_serverPos + 1 && (m_total < 0 || recNo <= m_total);
    if (readingOn) {
        start = m_serverPos;
        rows = NextRows();
    } else {
        // Aligns a jump to a page boundary: with pages of 100, row 250 gives start 200 and reads
        // rows 201 to 300.
        start = (recNo - 1) / m_pageSize * m_pageSize;
        // A jump ends the run of growing pages; the next page read on starts from the set size
        // again.
        m_nextRows = 0;
    }
    const QByteArray cursor = m_cursorName;
    if (m_serverPos != start) {
        const bool back = m_serverPos < 0 || start < m_serverPos;
        const int from = m_serverPos;
        m_serverPos = -1;  // unknown until the move has succeeded
        // Rewinding pays when the way back is longer than the way from the beginning. From 1000 to
        // 300 is 700 back against 300 forward, so it rewinds; from 1000 to 600 it moves directly.
        if (m_materialised && back && start > 0 && (from < 0 || from - start > start)) {
            // Walking back through a materialised result is slow on the server: rewind and
            // go forward instead.
            if (!RunCursorStatement("MOVE ABSOLUTE 0 FROM " + cursor)) return false;
            m_serverPos = 0;
            const TFDResultPtr r =
                RunCursorStatement("MOVE FORWARD " + QByteArray::number(start) + " FROM " + cursor);
            if (!r) return false;
            const int moved = int(CommandRows(r.get()));
            // Fewer rows than asked means that the end was reached. Since the move began at 0, the
            // number moved is the row count, and the cursor stands just after the last row.
            if (moved < start) {
                m_total = moved;
                m_serverPos = m_total + 1;
                return false;
            }
        } else {
            const TFDResultPtr r =
                RunCursorStatement("MOVE ABSOLUTE " + QByteArray::number(start) + " FROM " + cursor);
            if (!r) return false;
            // MOVE ABSOLUTE reports 1 when it lands on a row and 0 otherwise. Start 0 lies before
            // the first row, so 0 is expected there.
            if (start > 0 && CommandRows(r.get()) == 0) return false;  // past the end; position unknown
        }
        m_serverPos = start;
    }
    // Unknown again until AddPage has seen how many rows came; after a failure the next fetch
    // repositions the cursor.
    m_serverPos = -1;
    TFDResultPtr r = RunCursorStatement("FETCH FORWARD " + QByteArray::number(rows) + " FROM " + cursor);
    if (!r) return false;
    // A result without rows still describes its columns, so an empty query gets its fields here
    // too.
    if (m_fields.empty() && start == 0) TakeFields(r);
    if (!AddPage(start, rows, std::move(r))) return false;
    // Once the rows are counted, only a run of pages read on is read ahead, not a jump.
    if (readingOn || m_total < 0) Prefetch();
    return FindPage(recNo) >= 0;
}

int TFDQuery::NextRows() const {
    return std::max(m_nextRows, m_pageSize);
}

void TFDQuery::GrowPages(int asked, const pg_result* result) {
    // Twice the rows each time, as long as a page stays within the byte budget.
    const int n = PQntuples(result);
    if (n <= 0) return;
    // The average row size of the page just read limits the next one. If 100 rows were asked and
    // the budget fits 150 of that size, the next page asks for 150, not 200; the limit does not go
    // below the set page size.
    const qint64 perRow = std::max<qint64>(qint64(PQresultMemorySize(result)) / n, 1);
    const qint64 limit = std::max<qint64>(MaxPageBytes / perRow, m_pageSize);
    m_nextRows = int(std::min<qint64>(qint64(asked) * 2, std::min<qint64>(limit, INT_MAX / 2)));
}

bool TFDQuery::PageInUse(const TPage& page) const {
    const int last = page.firstRow + page.rows - 1;
    if (m_recNo >= page.firstRow && m_recNo <= last) return true;
    // Rows in the links' windows stay, so that a link reads them without a fetch.
    int first = 0, end = -1;
    BufferedRange(&first, &end);
    if (end < first) return false;
    const TRecKey a = KeyAt(first);
    const TRecKey b = KeyAt(end);
    // Turns the window's first record into a row position; an inserted record counts at its
    // Anchor. If the start has no valid key, the range begins at row 1.
    const int lo = a.Pos > 0 ? a.Pos : (a.Id ? FindInserted(a.Id)->Anchor : 1);
    int hi = b.Pos > 0 ? b.Pos : (b.Id ? FindInserted(b.Id)->Anchor : INT_MAX);
    // When the window reaches past the known records, rows up to the end count as wanted.
    if (!b.Valid()) hi = INT_MAX;
    return page.firstRow <= hi && last >= lo;
}

bool TFDQuery::AddPage(int start, int asked, TFDResultPtr result) {
    const int n = PQntuples(result.get());
    // A short page reveals the end: start 200 with 37 of 100 rows gives a total of 237 and a
    // cursor at 238. A full page leaves the total unknown even if the result ends there; the next
    // fetch then comes back empty.
    if (n < asked) {
        m_total = start + n;
        m_serverPos = m_total + 1;
    } else {
        m_serverPos = start + n;
        GrowPages(asked, result.get());
    }
    if (n == 0) return false;
    // Keep a bounded number of pages: drop the least recently used that no one reads.
    while (int(m_pages.size()) >= m_maxPages) {
        int victim = -1;
        for (int i = 0; i < int(m_pages.size()); ++i) {
            const TPage& p = m_pages[i];
            if (PageInUse(p)) continue;
            if (victim < 0 || p.lastUse < m_pages[victim].lastUse) victim = i;
        }
        // With no page free to go, the limit gives way and the new page is added all the same.
        if (victim < 0) break;
        m_pages.erase(m_pages.begin() + victim);
    }
    TPage page;
    page.firstRow = start + 1;
    page.rows = n;
    page.lastUse = ++m_useCounter;
    page.result = std::move(result);
    m_pages.push_back(std::move(page));
    // Dropping pages shifts the indexes, so the current record's page is looked up again.
    m_current = FindPage(m_recNo);
    return true;
}

void TFDQuery::Prefetch() {
    // The next page is read ahead while the caller works on this one. The connection allows it
    // only outside a transaction, where the server has already filled the cursor, so reading
    // ahead cannot fail in a way the caller would not see when reading the page for real.
    if (m_serverPos <= 0 || (m_total >= 0 && m_serverPos >= m_total) || !m_connection ||
        FindPage(m_serverPos + 1) >= 0)
        return;
    const int start = m_serverPos;
    const int rows = NextRows();
    if (m_connection->SendPrefetch(this,
                                   "FETCH FORWARD " + QByteArray::number(rows) + " FROM " + m_cursorName)) {
        m_prefetchStart = start;
        m_prefetchRows = rows;
        // The cursor is moving on the server, so its position is unknown until the page arrives.
        // If nothing was sent, the old position still holds.
        m_serverPos = -1;
    }
}

void TFDQuery::PrefetchArrived(TFDResultPtr result) noexcept {
    const int start = m_prefetchStart;
    // Cleared first, so that nothing waits for this page again. When the result is dropped below,
    // m_serverPos stays -1 and the next FetchRow repositions the cursor.
    m_prefetchStart = -1;
    if (!m_active || !result || start < 0) return;  // the real fetch will repeat it
    AddPage(start, m_prefetchRows, std::move(result));
}

bool TFDQuery::GoTo(int recNo) {
    if (!m_active || recNo < 1 || (m_total >= 0 && recNo > m_total)) return false;
    int index = FindPage(recNo);
    // The fetch may add and drop pages, so the index is looked up afresh. On failure the current
    // record stays as it was.
    if (index < 0 && CursorBased() && FetchRow(recNo)) index = FindPage(recNo);
    if (index < 0) return false;
    m_current = index;
    m_pages[index].lastUse = ++m_useCounter;
    m_recNo = recNo;
    return true;
}

// Counts by moving the cursor to the end, which transfers no rows, and keeps the count in m_total
// for later calls.
int TFDQuery::TotalRows() {
    if (!m_active) return 0;
    SettlePrefetch();
    if (m_total >= 0 || !CursorBased()) return std::max(m_total, 0);
    if (m_store.ForwardOnly) {
        // Rows skipped here could not be read again: read them all.
        while (m_total < 0 && FetchForward(m_serverPos + 1)) {
        }
        return std::max(m_total, 0);
    }
    if (m_serverPos < 0) {
        if (!RunCursorStatement("MOVE ABSOLUTE 0 FROM " + m_cursorName)) return 0;
        m_serverPos = 0;
    }
    const int from = m_serverPos;
    m_serverPos = -1;
    const TFDResultPtr r = RunCursorStatement("MOVE FORWARD ALL FROM " + m_cursorName);
    if (!r) return 0;
    // The move counts from where the cursor stood: at 300 with 450 rows passed, the total is 750.
    m_total = from + int(CommandRows(r.get()));
    m_serverPos = m_total + 1;
    return m_total;
}

// --- record order ---

const TFDQuery::TInserted* TFDQuery::FindInserted(qint64 id) const {
    for (const TInserted& r : m_inserted)
        if (r.Id == id) return &r;
    return nullptr;
}

TFDQuery::TInserted* TFDQuery::FindInserted(qint64 id) {
    for (TInserted& r : m_inserted)
        if (r.Id == id) return &r;
    return nullptr;
}

// Example: rows 1 to 5, row 2 deleted, one record inserted with Anchor 4. The order is row 1, row
// 3, the inserted record, row 4, row 5, so ordinal 3 yields the inserted record and 4 yields row
// 4. The walk relies on m_inserted being ordered by Anchor.
TFDQuery::TRecKey TFDQuery::KeyAt(int ordinal) const {
    if (ordinal < 1 || !m_active) return {};
    // Records in order: for each row position the records inserted before it, then the row
    // unless it was deleted; the records appended after the last row.
    int produced = 0;
    int p = 1;
    auto ins = m_inserted.begin();
    auto del = m_deleted.begin();
    for (;;) {
        const int special = std::min(ins != m_inserted.end() ? ins->Anchor : EndAnchor,
                                     del != m_deleted.end() ? *del : EndAnchor);
        int limit = special - 1;
        if (m_total >= 0) limit = std::min(limit, m_total);
        if (limit >= p) {
            // An unchanged stretch of rows is passed in one step, so the cost depends on the
            // number of changes and not on the number of rows.
            const qint64 plain = qint64(limit) - p + 1;
            if (ordinal - produced <= plain) return {p + (ordinal - produced) - 1, 0};
            produced += int(plain);
        }
        if (special == EndAnchor) {
            // Records appended after the last row have no ordinal until the row count is known.
            if (m_total < 0) return {};
            for (; ins != m_inserted.end(); ++ins)
                if (++produced == ordinal) return {0, ins->Id};
            return {};
        }
        p = special;
        for (; ins != m_inserted.end() && ins->Anchor == p; ++ins)
            if (++produced == ordinal) return {0, ins->Id};
        if (del != m_deleted.end() && *del == p)
            ++del;
        else if ((m_total < 0 || p <= m_total) && ++produced == ordinal)
            return {p, 0};
        ++p;
    }
}

// The inverse of KeyAt; 0 means that the record is deleted or unknown. In the example there, row 4
// gives 4 minus one deleted plus one inserted, which is 4.
int TFDQuery::OrdinalOf(const TRecKey& key) const {
    if (key.Pos > 0) {
        if (m_deleted.count(key.Pos)) return 0;
        int ord = key.Pos - int(std::distance(m_deleted.begin(), m_deleted.lower_bound(key.Pos)));
        for (const TInserted& r : m_inserted)
            if (r.Anchor <= key.Pos) ++ord;
        return ord;
    }
    const TInserted* rec = FindInserted(key.Id);
    if (!rec) return 0;
    const int rowsBefore = rec->Anchor == EndAnchor ? std::max(m_total, 0) : rec->Anchor - 1;
    int ord = rowsBefore - int(std::distance(m_deleted.begin(), m_deleted.lower_bound(rowsBefore + 1))) + 1;
    // Records sharing an Anchor are ordered by Rank, so those with a lower one come first.
    for (const TInserted& r : m_inserted)
        if (r.Anchor < rec->Anchor || (r.Anchor == rec->Anchor && r.Rank < rec->Rank)) ++ord;
    return ord;
}

int TFDQuery::KnownRecords() const {
    // An unknown total counts as 0 here, so the result is a true count only after m_total has been
    // settled, as RecordCount does through TotalRows.
    return std::max(m_total, 0) - int(m_deleted.size()) + int(m_inserted.size());
}

// Confirms that records exist up to the wanted ordinal, fetching a page if needed, without
// counting the whole result. If that fails, it answers no more than the current ordinal.
int TFDQuery::RecordsUpTo(int want) {
    for (int guard = 0; guard < 4; ++guard) {
        if (!m_active || want < 1) return 0;
        if (m_total >= 0) return std::min(want, KnownRecords());
        const TRecKey k = KeyAt(want);
        if (k.Id > 0 || FindPage(k.Pos) >= 0) return want;
        if (!FetchRow(k.Pos) && m_total < 0) return std::min(want, m_ord);
    }
    return std::min(want, m_ord);
}

bool TFDQuery::GoOrd(int ordinal) {
    // The first attempt may discover the end and so change what the ordinal means. With 300 rows
    // and one appended record, 301 first looks like a row; the empty fetch sets the total, and the
    // second attempt finds the record.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const TRecKey k = KeyAt(ordinal);
        if (!k.Valid()) return false;
        if (k.Id > 0) {
            // An inserted record belongs to no server row, so the row position and page index are
            // cleared; Cell then reads its values by m_curId.
            m_curId = k.Id;
            m_recNo = 0;
            m_current = -1;
            m_ord = ordinal;
            return true;
        }
        if (GoTo(k.Pos)) {
            m_curId = 0;
            m_ord = ordinal;
            return true;
        }
        if (m_total < 0) return false;  // an error that was dropped
    }
    return false;
}

void TFDQuery::AfterMove(TMoveKind kind, int distance, int fromOrd) {
    m_readOrd = 0;
    // First and Last report even when the record stays the same; other moves report only a change.
    if (m_ord != fromOrd || kind == TMoveKind::First || kind == TMoveKind::Last) Moved(kind, distance);
}

bool TFDQuery::IsSequenced() const {
    // Until a cursor's rows are stored or counted, a count could make the server run the query to
    // its end.
    return m_active && (!CursorBased() || m_materialised || m_total >= 0);
}

// --- navigation ---

bool TFDQuery::LeaveEditing() {
    CheckBrowseMode();
    // A post whose error was dropped leaves the record in edit or insert: no move then.
    return State() != dsEdit && State() != dsInsert;
}

void TFDQuery::First() {
    if (!m_active) return;
    if (!LeaveEditing()) return;
    const int from = m_ord;
    m_eof = !GoOrd(1);
    m_bof = true;
    AfterMove(TMoveKind::First, 1 - from, from);
}

void TFDQuery::Next() {
    if (!m_active) return;
    if (!LeaveEditing()) return;
    const int from = m_ord;
    // Past the last record the current one stays and just the end flag is raised, with no move
    // reported.
    if (m_ord == 0 || !GoOrd(m_ord + 1)) {
        m_eof = true;
        return;
    }
    m_bof = false;
    m_eof = false;
    AfterMove(TMoveKind::Step, 1, from);
}

void TFDQuery::Prior() {
    if (!m_active) return;
    if (!LeaveEditing()) return;
    const int from = m_ord;
    if (m_ord <= 1 || !GoOrd(m_ord - 1)) {
        m_bof = true;
        return;
    }
    m_bof = false;
    m_eof = false;
    AfterMove(TMoveKind::Step, -1, from);
}

void TFDQuery::Last() {
    if (!m_active) return;
    if (!LeaveEditing()) return;
    const int from = m_ord;
    // The last ordinal is not known before the rows are counted.
    TotalRows();
    const int total = KnownRecords();
    if (total > 0) GoOrd(total);
    m_eof = true;
    m_bof = total == 0;
    AfterMove(TMoveKind::Last, m_ord - from, from);
}

// Returns the distance really moved. At record 8 of 10, MoveBy(5) lands on 10, sets the end flag
// and returns 2; MoveBy(-20) lands on 1, sets the start flag and returns -7.
int TFDQuery::MoveBy(int distance) {
    if (!m_active || distance == 0) return 0;
    if (!LeaveEditing()) return 0;
    if (m_ord == 0) return 0;
    const int from = m_ord;
    // Computed in 64 bits, since the sum may exceed the range of int.
    const qint64 target = qint64(from) + distance;
    if (distance > 0) {
        if (target > INT_MAX || !GoOrd(int(target))) {
            TotalRows();
            // Should counting fail, the known number may lie below the starting record; the
            // maximum then keeps the move from going backwards.
            GoOrd(std::max(KnownRecords(), from));
            m_eof = true;
        } else {
            m_eof = false;
        }
        m_bof = false;
    } else {
        GoOrd(int(std::max<qint64>(target, 1)));
        m_bof = target < 1;
        m_eof = false;
    }
    AfterMove(TMoveKind::Step, m_ord - from, from);
    return m_ord - from;
}

void TFDQuery::SetRecNo(int recNo) {
    if (!m_active) return;
    if (!LeaveEditing()) return;
    const int from = m_ord;
    // An ordinal out of range leaves the record and both end flags unchanged.
    if (GoOrd(recNo)) {
        m_bof = false;
        m_eof = false;
    }
    AfterMove(TMoveKind::Jump, m_ord - from, from);
}

int TFDQuery::RecordCount() {
    if (!m_active) return 0;
    TotalRows();
    return KnownRecords();
}

// --- fields ---

TFDField& TFDQuery::Fields(int index) {
    if (!m_active && m_order.empty()) {
        RaiseError(QStringLiteral("The query is closed: its fields cannot be read."));
        // When the error is dropped a reference must still be returned, so this shared field
        // belonging to no query stands in.
        static TFDField none;
        return none;
    }
    if (index < 0 || index >= int(m_order.size())) {
        RaiseError(
            QStringLiteral("Field index %1 is out of range (%2 fields).").arg(index).arg(m_order.size()));
        static TFDField none;
        return none;
    }
    return m_fields[m_order[index]];
}

TFDField* TFDQuery::FindField(const QString& name) {
    // Searches in shown order, so the name is matched against fields as they are arranged now.
    for (const int c : m_order)
        if (m_fields[c].m_name.compare(name, Qt::CaseInsensitive) == 0) return &m_fields[c];
    return nullptr;
}

TFDField& TFDQuery::FieldByName(const QString& name) {
    if (TFDField* f = FindField(name)) return *f;
    if (!m_active && m_order.empty()) {
        RaiseError(QStringLiteral("The query is closed: its fields cannot be read."));
        static TFDField none;
        return none;
    }
    RaiseError(QStringLiteral("Field \"%1\" not found.").arg(name));
    static TFDField none;
    return none;
}

void TFDField::SetIndex(int index) {
    if (!m_query) return;
    std::vector<int>& order = m_query->m_order;
    index = std::clamp(index, 0, int(order.size()) - 1);
    if (index == m_index) return;
    // Example: in the order 0, 1, 2, 3, moving the first field to index 2 gives 1, 2, 0, 3. The
    // target counts after the removal.
    order.erase(order.begin() + m_index);
    order.insert(order.begin() + index, m_column);
    // Positions between the old and the new place shift, so the fields are renumbered. The field
    // objects stay in place, so references to them remain valid.
    for (int i = 0; i < int(order.size()); ++i) m_query->m_fields[order[i]].m_index = i;
    m_query->DataEvent(TDataEvent::LayoutChange);
}

const char* TFDQuery::Cell(int column, int* length) const {
    if (!m_active || column < 0 || column >= int(m_fields.size())) return nullptr;
    auto fromValues = [&](const TRowValues& values) -> const char* {
        if (column >= int(values.size()) || !values[column]) return nullptr;
        *length = int(values[column]->size());
        return values[column]->constData();
    };
    // m_readOrd lets a caller read another record without moving. At 0, or when it equals the
    // current ordinal, the current record is read, including values being edited.
    const bool current = m_readOrd <= 0 || m_readOrd == m_ord;
    if (current) {
        if (m_ord == 0) return nullptr;
        if (State() == dsEdit || State() == dsInsert) return fromValues(m_edit);
        if (m_curId > 0) {
            const TInserted* rec = FindInserted(m_curId);
            return rec ? fromValues(rec->Values) : nullptr;
        }
    }
    const TRecKey key = current ? TRecKey{m_recNo, 0} : KeyAt(m_readOrd);
    if (key.Id > 0) {
        const TInserted* rec = FindInserted(key.Id);
        return rec ? fromValues(rec->Values) : nullptr;
    }
    if (key.Pos <= 0) return nullptr;
    // Values changed locally take precedence over the page, which still holds the row as it was
    // fetched.
    if (const auto it = m_changed.find(key.Pos); it != m_changed.end()) return fromValues(it->second);
    int index = current ? m_current : FindPage(key.Pos);
    if (index < 0 && CursorBased()) {
        // A row outside the kept pages (a link window larger than the pages): fetch it.
        auto* self = const_cast<TFDQuery*>(this);
        // This fetch may drop another page, so a pointer from an earlier call should not be kept
        // across calls.
        if (self->FetchRow(key.Pos)) index = FindPage(key.Pos);
    }
    if (index < 0) return nullptr;
    const TPage& page = m_pages[index];
    // Rows inside a page count from 0: row 205 in a page starting at 201 is row 4.
    return page.Value(key.Pos - page.firstRow, column, length);
}
