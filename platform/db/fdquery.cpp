#include "platform/db/fdquery.h"

#include <climits>

#include <libpq-fe.h>

#include "platform/db/fdconnection.h"
#include "platform/db/fdsqlparams.h"
#include "platform/db/fdsqltext.h"
#include "platform/db/fdstatement_p.h"

namespace {

qint64 CommandRows(const PGresult* result) {
    return QByteArray(PQcmdTuples(const_cast<PGresult*>(result))).toLongLong();
}

bool IsTextType(TFieldType type) {
    return type == ftUnknown || type == ftString || type == ftWideString || type == ftMemo ||
           type == ftWideMemo;
}

TFDServerMessage NulFacts(const QString& detail, int position) {
    TFDServerMessage facts;
    facts.Severity = QStringLiteral("ERROR");
    facts.SQLState = QStringLiteral("22021");
    facts.Message = QStringLiteral("invalid byte sequence for encoding \"UTF8\": 0x00");
    facts.Detail = detail;
    facts.Position = position;
    return facts;
}

}  // namespace

TFDQuery::TFDQuery(QObject* parent) : QObject(parent) {}

TFDQuery::TFDQuery(TFDConnection* connection, QObject* parent) : QObject(parent) {
    SetConnection(connection);
}

TFDQuery::~TFDQuery() {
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
    Close();
    Unprepare();
    if (m_connection) m_connection->Detach(this);
    m_connection = connection;
    if (m_connection) m_connection->Attach(this);
}

void TFDQuery::SetSQL(const QString& sql) {
    Close();
    Unprepare();
    m_sql = sql;
    if (m_paramCreate) {
        const TFDParamSQL translated = TranslateNamedParams(sql);
        m_translated = translated.SQL;
        m_names = translated.Names;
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
    SetSQL(m_sql);
}

TFDCommandKind TFDQuery::CommandKind() const {
    if (FDFirstKeyword(m_sql).isEmpty()) return TFDCommandKind::Unknown;
    return FDIsQuery(m_sql) ? TFDCommandKind::Select : TFDCommandKind::Other;
}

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

bool TFDQuery::CheckValues(int row, bool arrayRow) {
    for (int i = 0; i < m_params.Count(); ++i) {
        const TFDParam& p = m_params[i];
        if (!IsTextType(p.DataType()) || p.IsNull(row)) continue;
        if (p.Value(row).toString().contains(QChar(0))) {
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
    st.Values.assign(n, QByteArray());
    st.Nulls.assign(n, 0);
    st.Types.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        st.Nulls[i] = m_params[i].ToServerText(row, st.Values[i]) ? 0 : 1;
        st.Types[i] = FDTypeOidOf(m_params[i].DataType());
    }
    if (Prepared()) {
        st.Kind = TFDStatement::TKind::Prepared;
        st.Name = m_statementName;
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
    for (int i = 0; i < m_params.Count(); ++i) st.Types.push_back(FDTypeOidOf(m_params[i].DataType()));
    if (!m_connection->Run(st, this)) return;
    m_statementName = name;
    TFDStatement describe;
    describe.Kind = TFDStatement::TKind::Describe;
    describe.Name = name;
    const TFDResultPtr r = m_connection->Run(describe, this);
    m_returnsRows = r && PQnfields(r.get()) > 0;
}

void TFDQuery::Unprepare() {
    if (!Prepared()) return;
    const QByteArray name = m_statementName;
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

void TFDQuery::Open() {
    Close();
    if (!Ready()) return;
    TFDStatement st;
    if (!BuildStatement(st, 0, false)) return;
    m_rowsAffected = 0;

    const bool cached = m_cached && !Prepared();
    if (!cached && FDCanDeclareCursor(m_sql)) {
        // A scroll cursor that outlives the transaction: other statements, COMMIT and the
        // transaction's end leave its rows readable (the server keeps them, not this process).
        const QByteArray name = m_connection->NewObjectName("cur");
        const QByteArray prefix = "DECLARE " + name + " SCROLL CURSOR WITH HOLD FOR ";
        st.Kind = TFDStatement::TKind::Params;
        st.Name.clear();
        st.Text = prefix + m_translated.toUtf8();
        st.PrefixLength = int(prefix.size());
        if (st.Types.empty())
            for (int i = 0; i < m_params.Count(); ++i)
                st.Types.push_back(FDTypeOidOf(m_params[i].DataType()));
        if (!m_connection->Run(st, this)) return;
        m_cursorName = name;
        m_serverPos = 0;
        m_total = -1;
        m_active = true;
        if (!FetchPage(0) && !m_active) return;
    } else {
        TFDResultPtr r = cached ? m_connection->RunCached(st, this) : m_connection->Run(st, this);
        if (!r) return;
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
            m_rowsAffected = CommandRows(r.get());
            RaiseError(QStringLiteral("The statement returns no result set; run it with ExecSQL."));
            return;
        }
        TakeFields(r);
        m_total = PQntuples(r.get());
        m_active = true;
        if (m_total > 0) {
            TPage page;
            page.rows = m_total;
            page.result = std::move(r);
            m_pages.push_back(std::move(page));
        }
    }
    m_bof = true;
    m_eof = !GoTo(1);
}

void TFDQuery::ExecSQL() {
    Close();
    if (!Ready()) return;
    TFDStatement st;
    if (!BuildStatement(st, 0, false)) return;
    st.DiscardRows = true;
    m_rowsAffected = 0;
    const TFDResultPtr r =
        m_cached && !Prepared() ? m_connection->RunCached(st, this) : m_connection->Run(st, this);
    if (r) m_rowsAffected = CommandRows(r.get());
}

void TFDQuery::Execute(int times, int offset) {
    Close();
    if (!Ready()) return;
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
        if (!BuildStatement(st, row, true)) continue;
        st.RowIndex = row;
        st.DiscardRows = true;
        const TFDResultPtr r = m_connection->Run(st, this);
        if (r) m_rowsAffected += CommandRows(r.get());
    }
}

void TFDQuery::Close() {
    const QByteArray cursor = m_cursorName;
    ResetResult();
    if (!cursor.isEmpty() && m_connection) m_connection->RunHousekeeping("CLOSE " + cursor, this);
}

void TFDQuery::ResetResult() noexcept {
    m_active = false;
    m_fields.clear();
    m_pages.clear();
    m_cursorName.clear();
    m_current = -1;
    m_recNo = 0;
    m_bof = true;
    m_eof = true;
    m_total = -1;
    m_serverPos = 0;
    m_prefetchStart = -1;
}

void TFDQuery::ConnectionLost() noexcept {
    ResetResult();
    m_statementName.clear();
    m_returnsRows = false;
}

void TFDQuery::TakeFields(const TFDResultPtr& result) {
    const PGresult* r = result.get();
    const int n = PQnfields(r);
    m_fields.assign(n, TFDField());
    for (int c = 0; c < n; ++c) {
        TFDField& f = m_fields[c];
        f.m_query = this;
        f.m_index = c;
        f.m_name = QString::fromUtf8(PQfname(r, c));
        f.m_typeOid = PQftype(r, c);
        f.m_dataType = FDFieldTypeOf(f.m_typeOid);
        f.m_size = PQfsize(r, c);
        f.m_modifier = PQfmod(r, c);
        f.m_tableOid = PQftable(r, c);
        f.m_tableColumn = PQftablecol(r, c);
    }
}

// --- pages ---

int TFDQuery::RowsHeld() const {
    int rows = 0;
    for (const TPage& p : m_pages) rows += p.rows;
    return rows;
}

int TFDQuery::FindPage(int recNo) const {
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (recNo >= m_pages[i].firstRow && recNo < m_pages[i].firstRow + m_pages[i].rows) return int(i);
    return -1;
}

void TFDQuery::SettlePrefetch() {
    if (m_prefetchStart >= 0 && m_connection) m_connection->CollectPrefetch();
}

bool TFDQuery::FetchPage(int pageIndex) {
    const int start = pageIndex * m_pageSize;  // rows before the page
    if (m_prefetchStart >= 0) {
        SettlePrefetch();
        if (FindPage(start + 1) >= 0) {
            Prefetch();
            return true;
        }
    }
    const QByteArray cursor = m_cursorName;
    if (m_serverPos != start) {
        m_serverPos = -1;  // unknown until the move has succeeded
        TFDStatement move;
        move.Text = "MOVE ABSOLUTE " + QByteArray::number(start) + " FROM " + cursor;
        move.UserSQL = QString::fromLatin1(move.Text);
        const TFDResultPtr r = m_connection->Run(move, this);
        if (!r) return false;
        if (start > 0 && CommandRows(r.get()) == 0) return false;  // past the end; position unknown
        m_serverPos = start;
    }
    TFDStatement fetch;
    fetch.Text = "FETCH FORWARD " + QByteArray::number(m_pageSize) + " FROM " + cursor;
    fetch.UserSQL = QString::fromLatin1(fetch.Text);
    m_serverPos = -1;
    TFDResultPtr r = m_connection->Run(fetch, this);
    if (!r) return false;
    if (m_fields.empty() && pageIndex == 0) TakeFields(r);
    if (!AddPage(start, std::move(r))) return false;
    Prefetch();
    return true;
}

bool TFDQuery::AddPage(int start, TFDResultPtr result) {
    const int n = PQntuples(result.get());
    if (n < m_pageSize) {
        m_total = start + n;
        m_serverPos = m_total + 1;
    } else {
        m_serverPos = start + n;
    }
    if (n == 0) return false;
    // Keep a bounded number of pages: drop the least recently used, never the current row's.
    while (int(m_pages.size()) >= m_maxPages) {
        int victim = -1;
        for (int i = 0; i < int(m_pages.size()); ++i) {
            const TPage& p = m_pages[i];
            if (m_recNo >= p.firstRow && m_recNo < p.firstRow + p.rows) continue;
            if (victim < 0 || p.lastUse < m_pages[victim].lastUse) victim = i;
        }
        if (victim < 0) break;
        m_pages.erase(m_pages.begin() + victim);
    }
    TPage page;
    page.firstRow = start + 1;
    page.rows = n;
    page.lastUse = ++m_useCounter;
    page.result = std::move(result);
    m_pages.push_back(std::move(page));
    m_current = FindPage(m_recNo);
    return true;
}

void TFDQuery::Prefetch() {
    // The next page is read ahead while the caller works on this one. The connection allows it
    // only outside a transaction, where the server has already filled the cursor, so reading
    // ahead cannot fail in a way the caller would not see when reading the page for real.
    if (m_total >= 0 || m_serverPos <= 0 || !m_connection || FindPage(m_serverPos + 1) >= 0) return;
    const int start = m_serverPos;
    if (m_connection->SendPrefetch(
            this, "FETCH FORWARD " + QByteArray::number(m_pageSize) + " FROM " + m_cursorName)) {
        m_prefetchStart = start;
        m_serverPos = -1;
    }
}

void TFDQuery::PrefetchArrived(TFDResultPtr result) noexcept {
    const int start = m_prefetchStart;
    m_prefetchStart = -1;
    if (!m_active || !result || start < 0) return;  // the real fetch will repeat it
    AddPage(start, std::move(result));
}

bool TFDQuery::GoTo(int recNo) {
    if (!m_active || recNo < 1 || (m_total >= 0 && recNo > m_total)) return false;
    int index = FindPage(recNo);
    if (index < 0 && CursorBased() && FetchPage((recNo - 1) / m_pageSize)) index = FindPage(recNo);
    if (index < 0) return false;
    m_current = index;
    m_pages[index].lastUse = ++m_useCounter;
    m_recNo = recNo;
    return true;
}

int TFDQuery::TotalRows() {
    if (!m_active) return 0;
    SettlePrefetch();
    if (m_total >= 0 || !CursorBased()) return std::max(m_total, 0);
    if (m_serverPos < 0) {
        TFDStatement rewind;
        rewind.Text = "MOVE ABSOLUTE 0 FROM " + m_cursorName;
        rewind.UserSQL = QString::fromLatin1(rewind.Text);
        if (!m_connection->Run(rewind, this)) return 0;
        m_serverPos = 0;
    }
    TFDStatement move;
    move.Text = "MOVE FORWARD ALL FROM " + m_cursorName;
    move.UserSQL = QString::fromLatin1(move.Text);
    const int from = m_serverPos;
    m_serverPos = -1;
    const TFDResultPtr r = m_connection->Run(move, this);
    if (!r) return 0;
    m_total = from + int(CommandRows(r.get()));
    m_serverPos = m_total + 1;
    return m_total;
}

// --- navigation ---

void TFDQuery::First() {
    if (!m_active) return;
    m_eof = !GoTo(1);
    m_bof = true;
}

void TFDQuery::Next() {
    if (!m_active) return;
    if (m_recNo == 0 || !GoTo(m_recNo + 1)) {
        m_eof = true;
        return;
    }
    m_bof = false;
    m_eof = false;
}

void TFDQuery::Prior() {
    if (!m_active) return;
    if (m_recNo <= 1 || !GoTo(m_recNo - 1)) {
        m_bof = true;
        return;
    }
    m_bof = false;
    m_eof = false;
}

void TFDQuery::Last() {
    if (!m_active) return;
    const int total = TotalRows();
    if (total > 0) GoTo(total);
    m_eof = true;
    m_bof = total == 0;
}

int TFDQuery::MoveBy(int distance) {
    if (!m_active || m_recNo == 0 || distance == 0) return 0;
    const int from = m_recNo;
    if (distance > 0) {
        const qint64 target = qint64(from) + distance;
        if (target > INT_MAX || !GoTo(int(target))) {
            GoTo(std::max(TotalRows(), from));
            m_eof = true;
        } else {
            m_eof = false;
        }
        m_bof = false;
    } else {
        const qint64 target = qint64(from) + distance;
        GoTo(int(std::max<qint64>(target, 1)));
        m_bof = target < 1;
        m_eof = false;
    }
    return m_recNo - from;
}

void TFDQuery::SetRecNo(int recNo) {
    if (GoTo(recNo)) {
        m_bof = false;
        m_eof = false;
    }
}

int TFDQuery::RecordCount() {
    return TotalRows();
}

// --- fields ---

TFDField& TFDQuery::Fields(int index) {
    if (index < 0 || index >= int(m_fields.size())) {
        RaiseError(
            QStringLiteral("Field index %1 is out of range (%2 fields).").arg(index).arg(m_fields.size()));
        static TFDField none;
        return none;
    }
    return m_fields[index];
}

TFDField* TFDQuery::FindField(const QString& name) {
    for (TFDField& f : m_fields)
        if (f.m_name.compare(name, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

TFDField& TFDQuery::FieldByName(const QString& name) {
    if (TFDField* f = FindField(name)) return *f;
    RaiseError(QStringLiteral("Field \"%1\" not found.").arg(name));
    static TFDField none;
    return none;
}

const char* TFDQuery::Cell(int column, int* length) const {
    // Row editing will keep the edited row in a buffer and answer from it here first.
    if (!m_active || m_recNo == 0 || m_current < 0 || column < 0 || column >= int(m_fields.size()))
        return nullptr;
    const TPage& page = m_pages[m_current];
    const PGresult* r = page.result.get();
    const int row = m_recNo - page.firstRow;
    if (PQgetisnull(r, row, column)) return nullptr;
    *length = PQgetlength(r, row, column);
    return PQgetvalue(r, row, column);
}
