#pragma once
// A statement on a connection: :NAME parameters, array execution, and a result read page by
// page through a server-side cursor.

#include <memory>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "platform/db/fdparams.h"
#include "platform/db/fdresult.h"

class TFDConnection;
class TFDQuery;
struct TFDStatement;

// One column of the open result; its value is that of the current row.
class TFDField {
public:
    const QString& FieldName() const { return m_name; }
    int Index() const { return m_index; }
    TFieldType DataType() const { return m_dataType; }
    unsigned TypeOid() const { return m_typeOid; }
    // Bytes of a fixed-size type, -1 for a variable-size one.
    int Size() const { return m_size; }
    // The type modifier (length, precision), -1 when none.
    int Modifier() const { return m_modifier; }
    // Table and column number the column comes from; 0 when it is not a plain table column.
    unsigned TableOid() const { return m_tableOid; }
    int TableColumn() const { return m_tableColumn; }

    // NULL reads as an empty string, 0, false or an invalid date-time.
    bool IsNull() const;
    QString AsString() const;  // booleans read "True" / "False"
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDate AsDate() const;
    QTime AsTime() const;
    // A time column reads as that time on 1899-12-30; a value with a zone offset keeps it.
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;  // bytea decoded; other types as their UTF-8 text
    // The value in the type that fits the data type; a null QVariant for NULL.
    QVariant AsVariant() const;

private:
    friend class TFDQuery;
    const char* Raw(int* length) const;
    void ConversionError(const char* target) const;

    const TFDQuery* m_query = nullptr;
    int m_index = 0;
    QString m_name;
    TFieldType m_dataType = ftUnknown;
    unsigned m_typeOid = 0;
    int m_size = -1;
    int m_modifier = -1;
    unsigned m_tableOid = 0;
    int m_tableColumn = 0;
};

enum class TFDCommandKind {
    Unknown,  // empty text
    Select,   // a query that returns rows (SELECT, VALUES, TABLE, WITH without data change)
    Other,
};

class TFDQuery : public QObject {
    Q_OBJECT
public:
    explicit TFDQuery(QObject* parent = nullptr);
    explicit TFDQuery(TFDConnection* connection, QObject* parent = nullptr);
    ~TFDQuery() override;
    TFDQuery(const TFDQuery&) = delete;
    TFDQuery& operator=(const TFDQuery&) = delete;

    TFDConnection* Connection() const;
    // Closes and unprepares, then binds the query to another connection.
    void SetConnection(TFDConnection* connection);

    const QString& SQL() const { return m_sql; }
    // Closes and unprepares; with parameter creation on, rebuilds Params from the :NAME
    // markers (values of names that stay are kept); with it off, clears Params.
    void SetSQL(const QString& sql);
    // Off: the text goes to the server unchanged; every ":" stays; Params (if the caller adds
    // any) are bound in order to $1, $2 ….
    bool ParamCreate() const { return m_paramCreate; }
    void SetParamCreate(bool on);
    TFDParams& Params() { return m_params; }
    TFDParam& ParamByName(const QString& name) { return m_params.ParamByName(name); }

    // Opt-in: Open and ExecSQL run the text as the connection's cached prepared statement for
    // it (prepared on the first run on that connection, reused by every query that opts in,
    // dropped when the connection closes). Rows are then read whole, not through a cursor:
    // for statements with small or bounded results that run often (catalog lookups).
    bool CachedStatement() const { return m_cached; }
    void SetCachedStatement(bool on) { m_cached = on; }

    // Parses the statement on the server once (prepared statement); ExecSQL and Execute reuse it.
    void Prepare();
    void Unprepare();
    bool Prepared() const { return !m_statementName.isEmpty(); }
    // Known after Prepare: the statement returns rows.
    bool ReturnsRows() const { return m_returnsRows; }
    // From the text alone.
    TFDCommandKind CommandKind() const;

    // Runs the statement and opens its rows. A query runs through a server-side scroll cursor
    // WITH HOLD and is read in pages, so other statements, COMMIT and ROLLBACK on the connection
    // can run while it is open: outside a transaction the server computes the whole result when
    // the query opens (and keeps it, not this process); inside one the rows are computed as they
    // are read and COMMIT keeps the rest readable, while a ROLLBACK of that transaction drops
    // them and reading on raises. Statements that cannot stand in a cursor (SHOW, EXPLAIN,
    // INSERT … RETURNING, a locking clause …) are read whole.
    void Open();
    void Open(const QString& sql);
    // Runs the statement; rows it returns are counted and dropped, never held.
    void ExecSQL();
    void ExecSQL(const QString& sql);
    // Array execution: runs the statement once for each parameter row offset .. times-1;
    // stops at the first row that fails (its index is in the exception's RowIndex).
    void Execute(int times, int offset = 0);
    void Close();
    bool Active() const { return m_active; }
    // Rows changed by the last ExecSQL or Execute (summed), or returned by the last ExecSQL.
    qint64 RowsAffected() const { return m_rowsAffected; }

    int FieldCount() const { return int(m_fields.size()); }
    TFDField& Fields(int index);
    // Raises when the result has no column of that name (compared without regard to case).
    TFDField& FieldByName(const QString& name);
    TFDField* FindField(const QString& name);

    void First();
    void Next();
    void Prior();
    void Last();
    // Moves by distance rows (negative: backwards); returns the rows actually moved.
    int MoveBy(int distance);
    bool Eof() const { return !m_active || m_eof; }
    bool Bof() const { return !m_active || m_bof; }
    bool IsEmpty() const { return !m_active || m_recNo == 0; }
    // 1-based number of the current row; 0 when there is none.
    int RecNo() const { return m_recNo; }
    void SetRecNo(int recNo);
    // All rows of the result (counted on the server once for a cursor).
    int RecordCount();

    // Rows fetched in one page, and pages kept in memory; set before Open.
    int FetchPageSize() const { return m_pageSize; }
    void SetFetchPageSize(int rows) { m_pageSize = std::max(rows, 1); }
    int MaxCachedPages() const { return m_maxPages; }
    void SetMaxCachedPages(int pages) { m_maxPages = std::max(pages, 1); }
    // Rows held in client memory now.
    int RowsHeld() const;
    // True while the result is read through a server-side cursor.
    bool CursorBased() const { return !m_cursorName.isEmpty(); }

    static inline constexpr int DefaultFetchPageSize = 2000;
    static inline constexpr int DefaultMaxCachedPages = 4;

private:
    friend class TFDField;
    friend class TFDConnection;

    struct TPage {
        TFDResultPtr result;
        int firstRow = 1;  // 1-based number of its first row
        int rows = 0;
        quint64 lastUse = 0;
    };

    // Called by the connection when it closes: drops results without a server call.
    void ConnectionLost() noexcept;
    bool Ready();
    bool BuildStatement(TFDStatement& st, int row, bool arrayRow);
    bool CheckValues(int row, bool arrayRow);
    void RaiseError(const QString& message);
    void TakeFields(const TFDResultPtr& result);
    void ResetResult() noexcept;
    bool FetchPage(int pageIndex);
    bool AddPage(int start, TFDResultPtr result);
    void Prefetch();
    void SettlePrefetch();
    // Called by the connection with the page read ahead (empty when reading it failed).
    void PrefetchArrived(TFDResultPtr result) noexcept;
    int FindPage(int recNo) const;
    bool GoTo(int recNo);
    int TotalRows();
    // The current row's value of one column; null when NULL or there is no row.
    // Seam for row editing: an edited row buffer would answer here before the fetched page.
    const char* Cell(int column, int* length) const;

    QPointer<TFDConnection> m_connection;
    QString m_sql;
    bool m_paramCreate = true;
    bool m_cached = false;
    QString m_translated;  // the text with $n markers
    QStringList m_names;   // parameter name of each $n
    TFDParams m_params;
    QByteArray m_statementName;
    bool m_returnsRows = false;

    bool m_active = false;
    qint64 m_rowsAffected = 0;
    std::vector<TFDField> m_fields;
    QByteArray m_cursorName;
    int m_serverPos = 0;       // row the cursor stands on: 0 before the first, total + 1 after the last
    int m_total = -1;          // rows of the result; -1 until known
    int m_prefetchStart = -1;  // rows before the page being read ahead; -1 when none
    std::vector<TPage> m_pages;
    int m_current = -1;  // page of the current row
    quint64 m_useCounter = 0;
    int m_recNo = 0;
    bool m_bof = true;
    bool m_eof = true;
    int m_pageSize = DefaultFetchPageSize;
    int m_maxPages = DefaultMaxCachedPages;
};
