#pragma once
// Datasets as the data-aware controls see them: states, notifications to data links through
// a data source, and each link's window of buffered records.

#include <functional>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QPointer>

class TDataSource;
class TDataLink;
class TFDField;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// An opaque record marker.
using TBookmark = QByteArray;

// Notifications a dataset sends to the links of its sources.
enum class TDataEvent {
    ActiveChange,
    DataSetChange,
    DataSetScroll,  // info: how far the link's window moved
    EditingChange,  // the state changed between browse, edit and insert
    RecordChange,   // a field of the current record changed (field: which; null for all)
    LayoutChange,
    FocusControl,  // a field wants the focus
    UpdateData,    // a post is about to happen: write pending edits
};

struct TFDUpdateOptions {
    bool ReadOnly = false;
};

struct TFDFetchOptions {
    int RowsetSize = 50;
};

// The commit-on-every-post setting; the application installs the reader of its option.
// Without one, posts on an idle connection commit at once.
std::function<bool()> SetFDUpdateToCommitProc(std::function<bool()> proc);
bool FDUpdateToCommit();

class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* parent = nullptr);
    ~TDataSet() override;

    TDataSetState State() const { return m_state; }
    virtual bool Active() const = 0;

    virtual void First() = 0;
    virtual void Last() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual int MoveBy(int distance) = 0;
    virtual bool Eof() const = 0;
    virtual bool Bof() const = 0;
    virtual bool IsEmpty() const = 0;
    // Record numbers and the record count are exact while the dataset is sequenced.
    virtual bool IsSequenced() const = 0;
    virtual int RecNo() const = 0;
    virtual void SetRecNo(int recNo) = 0;
    virtual int RecordCount() = 0;

    virtual void Edit() = 0;
    virtual void Insert() = 0;
    virtual void Append() = 0;
    virtual void Post() = 0;
    virtual void Cancel() = 0;
    virtual void Delete() = 0;
    // Leaves edit or insert: writes pending edits, posts a modified record, cancels one that
    // nobody changed.
    void CheckBrowseMode();
    bool Modified() const { return m_modified; }
    virtual bool CanModify() = 0;

    virtual TBookmark GetBookmark() const = 0;
    virtual void GotoBookmark(const TBookmark& bookmark) = 0;
    virtual bool BookmarkValid(const TBookmark& bookmark) const = 0;
    // <0, 0, >0 in dataset order; an empty bookmark sorts first.
    virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b) const = 0;
    // Makes the fields read the record of bookmark without moving the current record (as a
    // link's ActiveRecord does); false when it names no record. ReadCurrentRecord ends it.
    bool ReadBookmarkRecord(const TBookmark& bookmark);
    void ReadCurrentRecord() { SetReadOrdinal(0); }

    virtual int FieldCount() const = 0;
    virtual TFDField& Fields(int index) = 0;
    virtual TFDField& FieldByName(const QString& name) = 0;
    virtual TFDField* FindField(const QString& name) = 0;

    // Nested: notifications to visual links stop until the last EnableControls, which sends
    // one data-set-changed notification.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    TFDUpdateOptions& UpdateOptions() { return m_updateOptions; }
    TFDFetchOptions& FetchOptions() { return m_fetchOptions; }

    // Asks the links to focus field (a grid makes its column current).
    void FocusField(TFDField* field);

    // Changes whenever the dataset's fields are made again or dropped (open, close); the same
    // value is never used twice, by this dataset or another. A field pointer read while the
    // value stayed the same is still valid.
    quint64 FieldsGeneration() const { return m_fieldsGeneration; }

protected:
    friend class TDataSource;
    friend class TDataLink;

    enum class TMoveKind { Step, First, Last, Jump };

    void SetState(TDataSetState state);
    // The fields were made again or dropped.
    void FieldsChanged();
    void SetModified(bool on) { m_modified = on; }
    void DataEvent(TDataEvent event, TFDField* field = nullptr);
    // The current record moved: adjusts every link's window and notifies.
    void Moved(TMoveKind kind, int distance);
    // Windows after a change of the records (insert, delete, open).
    void Resynced();

    // Ordinal of the current record (1-based; 0 when none) and of the record the fields read.
    virtual int CurrentOrdinal() const = 0;
    // Records known to exist from 1 up to at least want (fetches as needed); the count found,
    // which may be smaller at the end.
    virtual int RecordsUpTo(int want) = 0;
    // The record the fields read: 0 means the current one.
    virtual void SetReadOrdinal(int ordinal) = 0;
    virtual int ReadOrdinal() const = 0;
    // Ordinal of the record of bookmark; 0 when it names none.
    virtual int BookmarkOrdinal(const TBookmark& bookmark) const = 0;
    // Ordinal range the links hold; the dataset keeps those rows in memory.
    void BufferedRange(int* first, int* last) const;

private:
    void AdjustWindow(TDataLink* link, TMoveKind kind, int distance);
    std::vector<TDataLink*> Links() const;

    std::vector<TDataSource*> m_sources;
    TDataSetState m_state = dsInactive;
    bool m_modified = false;
    int m_disableCount = 0;
    bool m_activeAtDisable = false;
    TFDUpdateOptions m_updateOptions;
    TFDFetchOptions m_fetchOptions;
    quint64 m_fieldsGeneration = 0;
};

class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* dataSet);
    TDataSetState State() const { return m_dataSet ? m_dataSet->State() : dsInactive; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on);
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool on) { m_autoEdit = on; }

private:
    friend class TDataSet;
    friend class TDataLink;
    void Notify(TDataEvent event, TFDField* field, int info, bool controlsDisabled);

    QPointer<TDataSet> m_dataSet;
    std::vector<TDataLink*> m_links;
    bool m_enabled = true;
    bool m_autoEdit = true;
};

class TDataLink {
public:
    TDataLink();
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return m_source; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const;
    bool Editing() const;
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    // A visual control's notifications stop while the dataset's controls are disabled.
    bool VisualControl() const { return m_visual; }
    void SetVisualControl(bool on) { m_visual = on; }

    // Records of the window; the window always holds the current record.
    int BufferCount() const { return m_bufferCount; }
    void SetBufferCount(int count);
    // Records actually in the window (fewer at the end of the data).
    int RecordCount() const;
    // Position of the current record in the window; setting it makes the fields read another
    // buffered record until it is set back.
    int ActiveRecord() const;
    void SetActiveRecord(int index);
    // Ordinal of the window's first record (1-based; 0 while inactive).
    int FirstRecord() const { return m_first; }

    // Puts the dataset into edit mode when the source allows; true when it is editing.
    bool Edit();
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {}
    virtual void DataSetScrolled(int distance) { (void)distance; }
    virtual void EditingChanged() {}
    virtual void RecordChanged(TFDField* field) { (void)field; }
    virtual void LayoutChanged() { DataSetChanged(); }
    // Clear *field when the request was handled.
    virtual void FocusControl(TFDField** field) { (void)field; }
    virtual void UpdateData() {}

private:
    friend class TDataSet;
    friend class TDataSource;
    void Deliver(TDataEvent event, TFDField* field, int info);

    TDataSource* m_source = nullptr;
    int m_bufferCount = 1;
    int m_first = 0;
    bool m_readOnly = false;
    bool m_visual = false;
    bool m_updating = false;
};
