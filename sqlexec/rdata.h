#pragma once
// TfraData: the data grid frame. It shows one result in the vertical grid (one record a row)
// or the horizontal one (one record a column), sorts it by a title click, edits, inserts and
// deletes records, walks them, shows a column's aggregates and keeps the column widths of a
// table's data in the table's ini file. The window that holds it fills it (SQL, TableName,
// Primary, then Prepare and Open, or opens qryData itself) and tells it what kind of window it
// is through TfraDataOwner.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QDateTimeEdit;
class QFrame;
class QMenu;
class QScrollArea;
class QToolButton;
class TColumn;
class TDataSource;
class TFDConnection;
class TFDField;
class TFDQuery;
class TRow;
class TfrmObjectIntf;
class TCustomGrid;
class TkxDBGridH;
class TkxDBGridV;

// What the frame reads from the window that holds it.
class TfraDataOwner {
public:
    enum class TKind {
        Other,  // any window the frame decides nothing for
        Table,  // the table definition window
        View,   // the view definition window
        MView,  // the materialized-view definition window
        SQL,    // the SQL window
    };

    virtual ~TfraDataOwner() = default;

    // Read once, when the frame is made.
    virtual TKind DataOwnerKind() const = 0;
    // The connection window whose connection qryData runs on (read when the frame is made);
    // nullptr when none.
    virtual TfrmObjectIntf* DataOwnerForm() const = 0;
    // Table, view and materialized-view windows: the text of their row-count edit (txtRecord);
    // empty means no row limit.
    virtual QString DataRecordLimit() const { return {}; }
    // Table and view windows: their column grid (grdColumn). Rows count from 1 (row r describes
    // column r); the table window holds the name in column 1, the data type in column 2 and the
    // comment in column 6, the view window the name in column 0 and the comment in column 3.
    virtual int DataColumnRowCount() const { return 0; }
    virtual QString DataColumnCell(int Col, int Row) const {
        Q_UNUSED(Col);
        Q_UNUSED(Row);
        return {};
    }
};

class TfraData : public QWidget {
    Q_OBJECT
public:
    // Owner may be null (a frame that no window kind rules). qryData runs on the owner's
    // connection window's connection when there is one.
    explicit TfraData(QWidget* Parent, TfraDataOwner* Owner = nullptr);
    ~TfraData() override;

    TfraDataOwner* Owner() const { return FOwner; }

    // The statement as the owner gave it; setting it clears the sort.
    const QString& SQL() const { return FSQL; }
    void SetSQL(const QString& Value);
    // The schema, a dot and the object for table-family owners; "SQL", "SQL(n)" for the SQL
    // window's frames. It names the output files.
    const QString& TableName() const { return FTableName; }
    // Table-family owners: the schema and the object apart, so that dotted names keep one
    // widths file (the object's WHERE-history file).
    void SetTableName(const QString& Schema, const QString& Table);
    // A name without schema (the SQL window's frames).
    void SetTableName(const QString& Value);
    const QString& SchemaName() const { return FSchemaName; }
    const QString& ObjectName() const { return FObjectName; }
    // True while the vertical grid is shown; setting it shows that grid.
    bool GridType() const { return FGridType; }
    void SetGridType(bool Value);
    // The key columns; kept only for a table-window owner.
    const QStringList& Primary() const { return FPrimary; }
    void SetPrimary(const QStringList& Value);
    // 1-based column of the title-click sort as text (empty: none) and its direction.
    const QString& Sort() const { return FSort; }
    bool Desc() const { return FDesc; }
    bool ComHeader() const { return FComHeader; }

    // Puts the statement (with the sort) into qryData and makes it read-only unless btnUpdate
    // is down.
    void Prepare();
    // Makes qryData read-only unless btnUpdate is down, and both grids' editing follow.
    void ApplyUpdateToggle();
    // Opens qryData: the row limit and the client-encoding check for table-family owners, the
    // hidden-column check and the comment titles.
    void Open();

    // Handlers, also for owners that drive the frame.
    void qryDataAfterOpenClose();
    void qryDataBeforeClose();
    void btnGridTypeClick();
    void btnComHeaderClick();
    // The button has already toggled.
    void btnUpdateClick();
    void btnInsClick();
    void btnDelClick();
    void btnFirstClick();
    void btnPrevClick();
    void btnNextClick();
    void btnLastClick();
    void grdData1TitleClick(TColumn* Column);
    void grdData2TitleClick(TRow* Row);
    // The edit button of either grid, and a double click on either grid.
    void grdData1EditButtonClick();
    void dtpInputDateChange();
    void dtpInputDateCloseUp();
    // Ctrl+0 (top row or keypad) sets the selected field NULL while btnUpdate is down.
    void GridKeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void grdData1MouseMove(int X, int Y);
    void grdData2MouseMove(int X, int Y);
    void mnuCopyClick();
    void mnuPasteClick();
    void popColumnPopup();
    void mnuSortClick();
    // Aggregate F (COUNT, SUM, AVG, MAX, MIN) of the column under the last column popup.
    void Aggregate(const QString& Function);
    void ApplyTitleCaptions();
    // Exports of the result: the clipboard (tab- or comma-separated), a CSV file (options from
    // TfrmCSVSQL) and a workbook (options from TfrmXlsSQL, or a plain save dialog with the
    // option ExcelDialog). Each reads every row once, page by page; Escape stops and keeps what
    // was done.
    void btnCopyClick();
    void btnCSVClick();
    void btnExcelClick();

    // The popup the grid shows now (set on every mouse move); nullptr for none.
    QMenu* GridPopup(QWidget* Grid) const;

    // Components (owners reach them directly).
    TFDQuery* qryData;
    TFDQuery* qryTemp;
    TDataSource* dsrTableData;
    TkxDBGridV* grdData1;
    TkxDBGridH* grdData2;
    QScrollArea* scrButton;
    QWidget* tolLeft;
    QToolButton* btnUpdate;
    QToolButton* btnGridType;
    QToolButton* btnComHeader;
    QToolButton* btnExcel;
    QToolButton* btnCopy;
    QToolButton* btnCSV;
    QFrame* btnS1;
    QToolButton* btnIns;
    QToolButton* btnDel;
    QFrame* btnS2;
    QToolButton* btnFirst;
    QToolButton* btnPrev;
    QToolButton* btnNext;
    QToolButton* btnLast;
    QDateTimeEdit* dtpInputDate;
    QMenu* popRecord;
    QAction* mnuIns;
    QAction* mnuCopy;
    QAction* mnuPaste;
    QAction* mnuDel;
    QMenu* popColumn;
    QAction* mnuSort;
    QMenu* mnugroup;
    QAction* mnuCount;
    QAction* mnuSum;
    QAction* mnuAverage;
    QAction* mnuMax;
    QAction* mnuMin;

    // The column (vertical) or row (horizontal) under the last column popup.
    TColumn* SelectedColumn = nullptr;
    TRow* SelectedRow = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    class TOpenCloseLink;
    class TExportRun;

    void BuildControls();
    void BuildMenus();
    void BindGrids();
    void ShowGrids();
    // The statement text qryData gets: FSQL with the sort.
    QString PreparedText() const;
    // Asks before a statement that is not a plain SELECT runs again; true to go on.
    bool ConfirmRerun() const;
    void SortBy(int Index);
    // Before an export: the SQL window's frames run their own statement again, other owners are
    // sent WM_REFRESHLIST; false, after saying so, when no result is open then.
    bool ReRead();
    // The result columns in the order the server described them (fields move with columns).
    int ResultColumnOf(TFDField* Field) const;
    QString ServerName(const TFDField* Field) const;
    void CheckClientEncoding();
    void CheckHiddenColumns();
    void ApplyKeyTitles();
    void ApplyColumnWidths();
    void ApplyEditButtons();
    QString WidthFileName() const;
    QString WidthKey(TColumn* Column) const;
    bool KeepsWidths() const;
    bool IsOpen() const;
    bool Writable() const;
    bool EditAllowed() const;
    TFDField* VisibleSelectedField() const;
    TCustomGrid* VisibleGrid() const;
    void ClearVisibleSelection();
    void FocusVisibleGrid();
    void DrawColumnCell(QPainter* Painter, const QRect& Rect, TColumn* Column, int State);
    void DrawRowCell(QPainter* Painter, const QRect& Rect, TRow* Row, int State);
    bool EditText(TFDField* Field);
    bool EditDate(TFDField* Field);
    bool EditLob(TFDField* Field);
    // The record number (1-based) of the record a grid draws now.
    int DrawnRecNo(bool Vertical) const;

    TfraDataOwner* FOwner;
    // Taken at creation: the frame still needs it while its owner is being destroyed.
    TfraDataOwner::TKind FKind;
    QString FSQL;
    QString FTableName;
    QString FSchemaName;
    QString FObjectName;
    QString FSort;
    bool FDesc = false;
    bool FGridType = false;
    QStringList FPrimary;
    bool FComHeader = false;
    // The fields in result order and the server's names for them, taken when the result opened:
    // a title may show a comment instead.
    std::vector<TFDField*> FResultFields;
    QStringList FServerNames;
    QPointer<QMenu> FPopup1;
    QPointer<QMenu> FPopup2;
    // The field the date editor edits and the text it started from.
    TFDField* FDateField = nullptr;
    QString FDateOld;
    quint64 FDateGeneration = 0;
    std::unique_ptr<TDataSource> FWatchSource;
    std::unique_ptr<TOpenCloseLink> FWatchLink;
};
