// Results that cannot be read again from the server, kept in the compact row store: a SELECT
// with a locking clause through a forward-only cursor without hold, and what cannot be a
// cursor at all in single-row mode.

#include <algorithm>
#include <climits>
#include <new>

#include <libpq-fe.h>

#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/db/fdstatement_p.h"

namespace {
qint64 CommandRows(const PGresult* result) {
    return QByteArray(PQcmdTuples(const_cast<PGresult*>(result))).toLongLong();
}
}  // namespace

const char* TFDQuery::TPage::Value(int row, int column, int* length) const {
    if (store) return store->Value(row, column, length);
    const PGresult* r = result.get();
    if (!r || PQgetisnull(r, row, column)) return nullptr;
    *length = PQgetlength(r, row, column);
    return PQgetvalue(r, row, column);
}

int TFDQuery::FindKeptPage(int recNo) const {
    // Kept pages follow one another in row order.
    auto it = std::upper_bound(m_pages.begin(), m_pages.end(), recNo,
                               [](int row, const TPage& page) { return row < page.firstRow; });
    if (it == m_pages.begin()) return -1;
    --it;
    if (recNo >= it->firstRow + it->rows) return -1;
    return int(it - m_pages.begin());
}

bool TFDQuery::OpenLocking(TFDStatement& st) {
    // The locks must last while the rows are shown, so the cursor lives in the transaction:
    // the user's one when there is one (declared and read under savepoints), else one of the
    // query's own that Close ends.
    const QByteArray name = m_connection->NewObjectName("cur");
    const QByteArray prefix = "DECLARE " + name + " NO SCROLL CURSOR FOR ";
    st.Kind = TFDStatement::TKind::Params;
    st.Name.clear();
    st.Text = prefix + m_translated.toUtf8();
    st.PrefixLength = int(prefix.size());
    if (st.Types.empty())
        for (int i = 0; i < m_params.Count(); ++i) st.Types.push_back(m_params[i].SentTypeOid());

    const bool own = !m_connection->InTransaction();
    if (own && !m_connection->RunText("START TRANSACTION", TFDErrorOrigin::Request, this)) return false;
    const quint64 idleMark = m_connection->IdleCount();
    auto fail = [&] {
        const bool declared = !m_cursorName.isEmpty() && !m_cursorLost;
        ResetResult();
        try {
            if (own)
                m_connection->RunText("ROLLBACK", TFDErrorOrigin::Housekeeping, this);
            else if (declared)
                m_connection->RunHousekeeping("CLOSE " + name, this);
        } catch (...) {
            // The statement's own failure is the one to report.
        }
    };
    // While the cursor opens in the query's own transaction a failure rolls all of it back:
    // no savepoints then.
    m_ownTransaction = own;
    try {
        if (!RunGuarded(st)) {
            fail();
            return false;
        }
        m_cursorName = name;
        m_store.KeepPages = true;
        m_store.ForwardOnly = true;
        m_serverPos = 0;
        m_total = -1;
        m_active = true;
        if (!FetchForward(1) && m_total < 0) {
            fail();
            return false;
        }
    } catch (...) {
        fail();
        throw;
    }
    m_ownTransaction = false;
    m_store.OwnLocks = own;
    m_store.IdleMark = idleMark;
    return true;
}

bool TFDQuery::FetchForward(int want) {
    // Every row read stays: the cursor cannot move back to it.
    while (m_total < 0 && m_serverPos < want) {
        const int asked = NextRows();
        TFDResultPtr r =
            RunCursorStatement("FETCH FORWARD " + QByteArray::number(asked) + " FROM " + m_cursorName);
        if (!r) return false;
        const int start = m_serverPos;
        if (start == 0 && m_fields.empty()) TakeFields(r);
        const int n = PQntuples(r.get());
        if (n == asked) GrowPages(asked, r.get());
        TFDRowPageBuilder builder(m_pageSize);
        builder.AddAll(r.get());
        r.reset();
        int first = start + 1;
        for (TFDRowPage& rows : builder.Take()) {
            TPage page;
            page.firstRow = first;
            page.rows = rows.Rows();
            page.lastUse = ++m_useCounter;
            page.store = std::make_unique<TFDRowPage>(std::move(rows));
            first += page.rows;
            m_pages.push_back(std::move(page));
        }
        m_serverPos = start + n;
        if (n < asked) {
            m_total = m_serverPos;
            m_serverPos = m_total + 1;
        }
    }
    m_current = FindPage(m_recNo);
    return FindPage(want) >= 0;
}

bool TFDQuery::OpenStored(TFDStatement& st, bool cached) {
    TFDRowPageBuilder builder(m_pageSize);
    bool outOfMemory = false;
    st.RowSink = [&](const pg_result* row) {
        if (outOfMemory) return;
        try {
            builder.Add(row, 0);
        } catch (const std::bad_alloc&) {
            // Read on to the statement's end, holding nothing, and report it then.
            outOfMemory = true;
            builder = TFDRowPageBuilder(m_pageSize);
        }
    };
    const TFDResultPtr r = RunGuarded(
        st, [&] { return cached ? m_connection->RunCached(st, this) : m_connection->Run(st, this); });
    st.RowSink = nullptr;
    if (!r) return false;
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        m_rowsAffected = CommandRows(r.get());
        RaiseError(QStringLiteral("The statement returns no result set; run it with ExecSQL."));
        return false;
    }
    if (outOfMemory || builder.RowCount() > INT_MAX) {
        RaiseError(QStringLiteral("The result of %1 rows does not fit in memory.").arg(builder.RowCount()));
        return false;
    }
    TakeFields(r);
    m_store.KeepPages = true;
    m_total = int(builder.RowCount());
    int first = 1;
    for (TFDRowPage& rows : builder.Take()) {
        TPage page;
        page.firstRow = first;
        page.rows = rows.Rows();
        page.store = std::make_unique<TFDRowPage>(std::move(rows));
        first += page.rows;
        m_pages.push_back(std::move(page));
    }
    m_active = true;
    return true;
}

void TFDQuery::EndLockTransaction(quint64 idleMark) {
    // Only while the transaction is still the one the query began: once it has ended (the
    // user's COMMIT or ROLLBACK) the cursor went with it, and a later transaction is not ours.
    if (!m_connection || !m_connection->Connected() || !m_connection->InTransaction() ||
        m_connection->IdleCount() != idleMark)
        return;
    // COMMIT, not ROLLBACK: records posted while the rows were shown stand in this transaction
    // and the user posted them to keep them; what the statement did the user asked for, and
    // its locks end either way. A transaction that failed meanwhile is rolled back by the COMMIT, and
    // that is raised.
    m_connection->RunText("COMMIT", TFDErrorOrigin::Request, this);
}
