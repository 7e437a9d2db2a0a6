#pragma once
// A statement on a connection: :NAME parameters, array execution, and a result read page by
// page through a server-side cursor.

#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <map>
#include <optional>
#include <set>

#include "platform/db/dataset.h"
#include "platform/db/fderror.h"
#include "platform/db/fdparams.h"
#include "platform/db/fdresult.h"
#include "platform/db/fdrowstore.h"
#include "platform/db/fdsqltext.h"

class TFDConnection;
class TFDQuery;
struct TFDStatement;

// The alignment of the list views and grids (platform/ui/listview.h).
enum class TAlignment;

// One column of the open result; its value is that of the current record (or of the record a
// data link reads for a moment).
class TFDField {
public:
    // The name, made unique: a name that repeats an earlier one (case ignored) gets "_1", "_2" ….
    const QString& FieldName() const { return m_name; }
    const QString& FullName() const { return m_name; }
    // The name the server gave the column.
    const QString& DisplayLabel() const { return m_label; }
    void SetDisplayLabel(const QString& label) { m_label = label; }
    // Position in the dataset's field list; setting it moves the field there.
    int Index() const { return m_index; }
    void SetIndex(int index);
    TFieldType DataType() const { return m_dataType; }
    unsigned TypeOid() const { return m_typeOid; }
    // The declared length of a char(n) or varchar(n) column; else the bytes of a fixed-size
    // type, -1 for a variable-size one.
    int Size() const { return m_size; }
    // The type modifier (length, precision), -1 when none.
    int Modifier() const { return m_modifier; }
    // Table and column number the column comes from; 0 when it is not a plain table column.
    unsigned TableOid() const { return m_tableOid; }
    int TableColumn() const { return m_tableColumn; }

    // Characters: the declared length, the widest text of a fixed-size type, or 30.
    int DisplayWidth() const { return m_displayWidth; }
    void SetDisplayWidth(int width) { m_displayWidth = width; }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment) { m_alignment = alignment; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool on) { m_visible = on; }
    // Expressions, system, generated and always-identity columns of an editable result are
    // read-only; so is every field of a result that cannot be modified.
    bool ReadOnly() const;
    void SetReadOnly(bool on) { m_readOnlySet = on; }
    bool CanModify() const;
    // Characters typed into the field: number kinds take digits and signs, the non-integer
    // ones also ".", "e" and "E"; other kinds take any.
    bool IsValidChar(QChar c) const;

    // NULL reads as an empty string, 0, false or an invalid date-time.
    bool IsNull() const;
    QString AsString() const;  // booleans read "True" / "False"; bytea upper-case hex
    // The server's text form (bytea: upper-case hex); empty for NULL.
    QString Text() const;
    QString DisplayText() const { return Text(); }
    // Text() cut to at most maxChars characters, converting only what it keeps (never part of
    // a character); *cut, when given, tells whether anything was left off.
    QString TextPrefix(qsizetype maxChars, bool* cut = nullptr) const;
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

    // Setting needs edit or insert mode and a field that may be modified. The text is sent as
    // it stands for the server to parse (bytea: hexadecimal digits). An empty text is NULL,
    // except for the string and memo kinds, which keep it.
    void SetAsString(const QString& text);
    // The value as bytes: bytea takes them as they are, other types as UTF-8 text; empty bytes
    // are an empty value, never NULL.
    void SetAsBytes(const QByteArray& bytes);
    void SetText(const QString& text) { SetAsString(text); }
    void SetAsInteger(qint64 value) { SetAsString(QString::number(value)); }
    void Clear();  // NULL

private:
    friend class TFDQuery;
    const char* Raw(int* length) const;
    void ConversionError(const char* target) const;

    TFDQuery* m_query = nullptr;
    int m_index = 0;   // position in the field list
    int m_column = 0;  // column of the result
    QString m_name;
    QString m_label;
    TFieldType m_dataType = ftUnknown;
    unsigned m_typeOid = 0;
    int m_size = -1;
    int m_modifier = -1;
    unsigned m_tableOid = 0;
    int m_tableColumn = 0;
    int m_displayWidth = 30;
    TAlignment m_alignment = TAlignment(0);  // left
    bool m_visible = true;
    bool m_readOnlySet = false;
    // Filled when the result's table is read: column name, and whether it may be written.
    QString m_baseName;
    bool m_baseWritable = false;
};

class TFDQuery : public TDataSet {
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
    // Opt-in: Open reads every row in single-row mode into the row store, without a cursor,
    // under the same transaction rule; for results the catalog bounds (object lists).
    bool ReadWhole() const { return m_readWhole; }
    void SetReadWhole(bool on) { m_readWhole = on; }

    // Parses the statement on the server once (prepared statement); ExecSQL and Execute reuse it.
    void Prepare();
    void Unprepare();
    bool Prepared() const { return !m_statementName.isEmpty(); }
    // Known after Prepare: the statement returns rows.
    bool ReturnsRows() const { return m_returnsRows; }
    // From the text alone (FDCommandKindOf); a WITH … SELECT that changes data is a Select
    // too, so whether rows come back is ReturnsRows' answer.
    TFDCommandKind CommandKind() const;

    // Runs the statement and opens its rows. A query runs through a server-side scroll cursor
    // WITH HOLD and is read in pages, so other statements, COMMIT and ROLLBACK on the connection
    // can run while it is open: outside a transaction the query reads its first page in a
    // transaction of its own, whose COMMIT then stores the whole result on the server (not in
    // this process) while the rows show; inside one the rows are computed as they are read and
    // COMMIT keeps the rest readable, while a ROLLBACK of that transaction drops them and
    // reading on raises. Either way each row is computed once (volatile functions run once).
    // A SELECT with a locking clause (FOR UPDATE, FOR SHARE …), which the server refuses as a
    // scroll or held cursor, is read in pages through a forward-only cursor that lives in the
    // transaction, so that its locks last while the rows are shown: the user's transaction when
    // there is one, else one the query begins and Close commits. Statements that cannot be a
    // cursor at all (SHOW, EXPLAIN, CALL, INSERT … RETURNING, a data-modifying WITH …) are read
    // row by row. Both keep every row read in the compact row store, never one whole result.
    void Open();
    void Open(const QString& sql);
    // Outside a transaction the server stores the rest of a long result after the first page
    // has been read; this waits for that (Escape stops it, as a statement) and raises when
    // storing failed. Later statements on the connection wait for it on their own, and a
    // failure is also reported when the query next reads, or once the program is idle.
    void WaitStored();
    // Runs the statement; rows it returns are counted and dropped, never held.
    void ExecSQL();
    void ExecSQL(const QString& sql);
    // Array execution: runs the statement once for each parameter row offset .. times-1;
    // stops at the first row that fails (its index is in the exception's RowIndex).
    void Execute(int times, int offset = 0);
    void Close();
    bool Active() const override { return m_active; }
    // Rows changed by the last ExecSQL or Execute (summed), or returned by the last ExecSQL.
    qint64 RowsAffected() const { return m_rowsAffected; }

    int FieldCount() const override { return int(m_order.size()); }
    TFDField& Fields(int index) override;
    // Raises when the result has no column of that name (compared without regard to case).
    TFDField& FieldByName(const QString& name) override;
    TFDField* FindField(const QString& name) override;

    // Records are the fetched rows, without those deleted here, with the records inserted
    // here in their places. Moving first leaves edit or insert mode (CheckBrowseMode).
    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    // Moves by distance records (negative: backwards); returns the records actually moved.
    int MoveBy(int distance) override;
    bool Eof() const override { return !m_active || m_eof; }
    bool Bof() const override { return !m_active || m_bof; }
    bool IsEmpty() const override { return !m_active || m_ord == 0; }
    // Read whole, declared outside a transaction once the server has stored the result, or
    // read to the end.
    bool IsSequenced() const override;
    // 1-based number of the current record; 0 when there is none.
    int RecNo() const override { return m_ord; }
    void SetRecNo(int recNo) override;
    // All records (the rows counted on the server once for a cursor).
    int RecordCount() override;

    // Editing. A result is editable when it was not opened read-only, all its table columns
    // come from one table or partitioned table, and that table's primary key is among them.
    bool CanModify() override;
    void Edit() override;
    // Inserts before the current record.
    void Insert() override;
    void Append() override;
    // Posts by the primary key with bound values: inside a transaction under a savepoint;
    // on an idle connection committed at once when commit-on-every-post is on, else after
    // BEGIN. A failure raises and leaves the record in edit or insert with its values.
    void Post() override;
    void Cancel() override;
    void Delete() override;

    // A bookmark names a fetched row by its position or a record inserted here.
    TBookmark GetBookmark() const override;
    void GotoBookmark(const TBookmark& bookmark) override;
    bool BookmarkValid(const TBookmark& bookmark) const override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const override;

    // Rows fetched in one page, and pages kept in memory; set before Open. Reading on from the
    // last page read asks for twice its rows, up to MaxPageBytes a page; a move elsewhere
    // reads a page of this size again.
    int FetchPageSize() const { return m_pageSize; }
    void SetFetchPageSize(int rows) { m_pageSize = std::max(rows, 1); }
    int MaxCachedPages() const { return m_maxPages; }
    void SetMaxCachedPages(int pages) { m_maxPages = std::max(pages, 1); }
    // Rows held in client memory now, and the pages that hold them.
    int RowsHeld() const;
    int PagesHeld() const { return int(m_pages.size()); }
    // Bytes the held pages take.
    qint64 BytesHeld() const;
    // True while the result is read through a server-side cursor.
    bool CursorBased() const { return !m_cursorName.isEmpty(); }

    static inline constexpr int DefaultFetchPageSize = 2000;
    static inline constexpr int DefaultMaxCachedPages = 4;
    static inline constexpr qint64 MaxPageBytes = 2 * 1024 * 1024;

protected:
    int CurrentOrdinal() const override { return m_ord; }
    int RecordsUpTo(int want) override;
    void SetReadOrdinal(int ordinal) override { m_readOrd = ordinal; }
    int ReadOrdinal() const override { return m_readOrd; }
    int BookmarkOrdinal(const TBookmark& bookmark) const override;

private:
    friend class TFDField;
    friend class TFDConnection;

    struct TPage {
        TFDResultPtr result;                // a page as fetched from a cursor
        std::unique_ptr<TFDRowPage> store;  // or a page of the compact row store
        int firstRow = 1;                   // 1-based number of its first row
        int rows = 0;
        quint64 lastUse = 0;
        // A value of row (0-based in the page); nullptr for NULL.
        const char* Value(int row, int column, int* length) const;
    };
    using TRowValues = std::vector<std::optional<QByteArray>>;
    // A record inserted here: it stands before fetched row Anchor (EndAnchor: after the last),
    // ordered by Rank among those before the same row.
    struct TInserted {
        qint64 Id = 0;
        int Anchor = 0;
        double Rank = 0;
        TRowValues Values;
    };
    static inline constexpr int EndAnchor = INT_MAX;
    // A record: a fetched row (Pos) or a record inserted here (Id).
    struct TRecKey {
        int Pos = 0;
        qint64 Id = 0;
        bool Valid() const { return Pos > 0 || Id > 0; }
    };
    struct TTableInfo {
        bool Read = false;
        bool Editable = false;
        QString Schema, Name;
        QStringList KeyNames;        // in key order
        std::vector<int> KeyFields;  // field column of each key column
    };

    // Called by the connection when it closes: drops results without a server call.
    void ConnectionLost() noexcept;
    bool Ready();
    bool BuildStatement(TFDStatement& st, int row, bool arrayRow);
    bool CheckValues(int row, bool arrayRow);
    void RaiseError(const QString& message);
    void TakeFields(const TFDResultPtr& result);
    void ResolveDomains();
    static void Describe(TFDField& field, unsigned typeOid);
    void ResetResult() noexcept;
    // Runs one of the dataset's own cursor statements; inside a transaction under a savepoint,
    // so that its failure does not abort the user's transaction.
    TFDResultPtr RunCursorStatement(const QByteArray& sql);
    // Runs statement (by run, when given) under the connection's savepoint rule
    // (TFDConnection::RunUnderSavepoint); the query's own transaction needs none. A cursor that
    // went with a rolled-back transaction is reported as lost.
    TFDResultPtr RunGuarded(const TFDStatement& statement);
    TFDResultPtr RunGuarded(const TFDStatement& statement, const std::function<TFDResultPtr()>& run);
    // Reads the page that holds row recNo (1-based); false when there is none.
    bool FetchRow(int recNo);
    // Rows to ask for when reading on; a full page makes the next one larger (GrowPages).
    int NextRows() const;
    void GrowPages(int asked, const pg_result* result);
    bool AddPage(int start, int asked, TFDResultPtr result);
    bool PageInUse(const TPage& page) const;
    void Prefetch();
    void SettlePrefetch();
    // Called by the connection with the page read ahead (empty when reading it failed).
    void PrefetchArrived(TFDResultPtr result) noexcept;
    // Opens the cursor in a transaction of its own and reads the first page (see Open).
    bool OpenHeld(const TFDStatement& st, const QByteArray& name);
    // The COMMIT that stores the rest ended: stored, failed (failure) or with an outcome not
    // known (neither).
    void HeldCursorStored(const TFDServerMessage* failure, bool stored) noexcept;
    void RaiseStoreError();
    // The COMMIT that stores the rest of the result is outstanding.
    bool Storing() const;
    int FindPage(int recNo) const;
    // Results that cannot be read again from the server: every row read stays in the row
    // store. A SELECT with a locking clause reads through a forward-only cursor without hold;
    // what cannot be a cursor is read in single-row mode.
    struct TStoreState {
        bool KeepPages = false;    // pages are never dropped
        bool ForwardOnly = false;  // the cursor reads forward only
        bool OwnLocks = false;     // the cursor's transaction is the query's own, ended by Close
        quint64 IdleMark = 0;      // the connection's idle count when that transaction began
    };
    bool OpenLocking(TFDStatement& st);
    bool OpenStored(TFDStatement& st, bool cached);
    bool FetchForward(int want);
    int FindKeptPage(int recNo) const;
    // Commits the query's own lock transaction when it is still the connection's.
    void EndLockTransaction(quint64 idleMark);
    TStoreState m_store;
    bool GoTo(int recNo);
    int TotalRows();

    // Record order.
    TRecKey KeyAt(int ordinal) const;
    int OrdinalOf(const TRecKey& key) const;
    int KnownRecords() const;  // all records; needs the row total
    const TInserted* FindInserted(qint64 id) const;
    TInserted* FindInserted(qint64 id);
    // Makes ordinal the current record, fetching as needed; false when there is none.
    bool GoOrd(int ordinal);
    // Leaves edit or insert before a move; false when the record stays in it.
    bool LeaveEditing();
    void AfterMove(TMoveKind kind, int distance, int fromOrd);
    void ClampAfterChange(int ordinal);

    // Editing.
    void ReadTableInfo();
    // The plan of the statement reads the table (family: it and its members) at most once.
    bool ReadsTableOnce(const QStringList& family);
    const char* Cell(int column, int* length) const;
    TRowValues CurrentValues() const;
    void SetFieldValue(TFDField& field, std::optional<QByteArray> value);
    void RequireEditable();
    // Runs a post statement under the transaction rule; raises on failure.
    TFDResultPtr RunPost(const QByteArray& sql, const std::vector<std::optional<QByteArray>>& values);
    void TakeReturned(const pg_result* result, TRowValues& values) const;
    QString TableName() const;
    QByteArray ReturningList() const;
    QByteArray KeyCondition(const TRowValues& values, std::vector<std::optional<QByteArray>>& params) const;

    QPointer<TFDConnection> m_connection;
    QString m_sql;
    bool m_paramCreate = true;
    bool m_cached = false;
    bool m_readWhole = false;
    QString m_translated;  // the text with $n markers
    QStringList m_names;   // parameter name of each $n
    TFDParams m_params;
    QByteArray m_statementName;
    bool m_returnsRows = false;

    bool m_active = false;
    qint64 m_rowsAffected = 0;
    std::vector<TFDField> m_fields;  // by result column
    std::vector<int> m_order;        // field list: result column of each position
    QByteArray m_cursorName;
    bool m_materialised = false;    // declared outside a transaction
    bool m_cursorLost = false;      // dropped by a rollback
    bool m_ownTransaction = false;  // the transaction the cursor is declared in is the query's own
    TFDServerMessage m_storeError;  // why storing failed
    bool m_storeErrorPending = false;
    int m_serverPos = 0;       // row the cursor stands on: 0 before the first, total + 1 after the last
    int m_total = -1;          // rows of the result; -1 until known
    int m_prefetchStart = -1;  // rows before the page being read ahead; -1 when none
    int m_prefetchRows = 0;    // rows asked for by the read-ahead
    int m_nextRows = 0;        // rows of the next page read on; 0: the page size
    std::vector<TPage> m_pages;
    int m_current = -1;  // page of the current row
    quint64 m_useCounter = 0;
    int m_recNo = 0;  // fetched row of the current record; 0 when it is an inserted one
    bool m_bof = true;
    bool m_eof = true;
    int m_pageSize = DefaultFetchPageSize;
    int m_maxPages = DefaultMaxCachedPages;

    int m_ord = 0;       // ordinal of the current record
    qint64 m_curId = 0;  // inserted record that is current
    int m_readOrd = 0;   // record a link reads for a moment; 0: the current one
    std::set<int> m_deleted;
    std::map<int, TRowValues> m_changed;  // rows posted here, by position
    std::vector<TInserted> m_inserted;    // in record order
    qint64 m_nextId = 0;
    TRowValues m_edit;            // values while editing or inserting
    std::vector<char> m_editSet;  // per column: set by the user
    TTableInfo m_table;
};

// Closes the query at the end of a scope, also when the statement failed.
class TFDQueryCloser {
public:
    explicit TFDQueryCloser(TFDQuery& Query) : FQuery(Query) {}
    ~TFDQueryCloser() { FQuery.Close(); }
    TFDQueryCloser(const TFDQueryCloser&) = delete;
    TFDQueryCloser& operator=(const TFDQueryCloser&) = delete;

private:
    TFDQuery& FQuery;
};
