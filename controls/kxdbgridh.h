#pragma once
// The data grid with one record a column: field rows under a fixed indicator row, row titles in
// a fixed column at the left, and as many record columns as fit beside them. The horizontal
// scroll bar walks the records, the vertical one the fields. Only the records in view are
// buffered by the data link.

#include <QFont>
#include <QPointer>

#include <functional>
#include <memory>

#include "controls/kxdbgrid.h"
#include "controls/kxeditorsettings.h"
#include "platform/ui/customgrid.h"
#include "platform/ui/dbgridcolumns.h"
#include "platform/ui/dbgridedit.h"
#include "platform/ui/dbgridlink.h"
#include "platform/ui/dbgridshared.h"
#include "platform/ui/imagelist.h"

class TDataSource;
class TFDField;

class TkxDBGridH : public TCustomGrid,
                   public TDBGridEditorHost,
                   public TDBGridLinkHost,
                   public TDBGridItemsHost,
                   public TEditCommandIntf,
                   public TkxDataGridSettings {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TDrawRowCellEvent =
        std::function<void(QObject* Sender, const QRect& Rect, int DataRow, TRow* Row, TGridDrawState State)>;
    using TDrawDataCellEvent =
        std::function<void(QObject* Sender, const QRect& Rect, TFDField* Field, TGridDrawState State)>;
    using TClickEvent = std::function<void(TRow* Row)>;
    using TMovedEvent = std::function<void(QObject* Sender, int FromIndex, int ToIndex)>;
    using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
    using TMouseEvent = std::function<void(QObject* Sender, Qt::MouseButton Button,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;

    explicit TkxDBGridH(QWidget* Parent = nullptr);
    ~TkxDBGridH() override;

    TDataSource* DataSource() const { return FDataSource.data(); }
    // Empties SelectedCols and re-links.
    void SetDataSource(TDataSource* Value);
    TDataSet* DataSet() const override;

    TDBGridRows& Rows() { return *FRows; }
    void SetRows(const TDBGridRows& Value) { FRows->Assign(Value); }

    TDBGridOptions Options() const { return FOptions; }
    void SetOptions(TDBGridOptions Value);

    // The selected field-row range; both ends included, in either order.
    int RowStart() const { return FRowStart; }
    void SetRowStart(int Value);
    int RowEnd() const { return FRowEnd; }
    void SetRowEnd(int Value);

    QFont TitleFont() const override { return FTitleFont; }
    void SetTitleFont(const QFont& Value);
    bool ReadOnly() const override { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value);
    // The width of every record column.
    int DefaultColWidth() const override { return TCustomGrid::DefaultColWidth(); }
    void SetDefaultColWidth(int Value);
    QColor Color() const override { return FColor; }
    void SetColor(const QColor& Value);
    QColor FixedColor() const override { return FFixedColor; }
    void SetFixedColor(const QColor& Value);

    int FieldCount() const { return FDataLink.FieldCount(); }
    TFDField* Fields(int FieldIndex) const { return FDataLink.Fields(FieldIndex); }
    bool ValidFieldIndex(int FieldIndex) const { return FDataLink.FieldIndex(FieldIndex) >= 0; }
    // The field of the current row; none when SelectedIndex is -1.
    TFDField* SelectedField() const;
    void SetSelectedField(TFDField* Value);
    int SelectedIndex() const { return RawToDataRow(Row()); }
    void SetSelectedIndex(int Value);
    TBookmarkList& SelectedCols() { return FSelectedCols; }
    // Selects every record of the dataset.
    void SelectAllRecords() { DBGridSelectAllRecords(DataSet(), SelectedCols()); }
    TGridDataLink& DataLink() { return FDataLink; }
    int IndicatorOffset() const { return FIndicatorOffset; }
    int TitleOffset() const { return FTitleOffset; }
    TGridCoord SelectedCell() const { return FSelectedCell; }
    void SetSelectedCell(TGridCoord Value) { FSelectedCell = Value; }
    int RawToDataRow(int ARow) const { return ARow - FIndicatorOffset; }
    int DataToRawRow(int ARow) const { return ARow + FIndicatorOffset; }
    int GetColWidth(int I) const { return ColWidths(I); }
    // A cell's rectangle in the viewport; empty when it is not in view.
    QRect GetCellRect(int ACol, int ARow) const { return CellRect(ACol, ARow); }

    // The standard look of a data cell, for owner-drawing handlers.
    void DefaultDrawRowCell(QPainter* Painter, const QRect& Rect, int DataRow, TRow* Row,
                            TGridDrawState State);
    void DefaultDrawDataCell(QPainter* Painter, const QRect& Rect, TFDField* Field, TGridDrawState State);
    // The painter of the cell being drawn (nullptr outside painting).
    QPainter* Canvas() const { return FCanvas; }

    // Lays the grid out now when no lock is held.
    void RequestLayout();
    // Makes grid row RawRow current: Direction +1 or -1 passes over rows without height, 0
    // moves without searching. Marks the current record (replacing the previous move's mark).
    void MoveToRow(int RawRow, int Direction);

    // The whole-record flag shared by every grid of this kind: selected records count with all
    // their fields.
    static bool WholeRecord();
    static void SetWholeRecord(bool Value);

    // Copy: the selection (or the current field's text) as tab-separated text; Clear: deletes
    // the selected records after the delete question; Paste goes to the editor.
    bool EditCommand(TEditCommand Command) override;
    void CopyToClipboard();

    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void KeyPress(QChar& Key) override;

    TDrawRowCellEvent OnDrawRowCell;
    TDrawDataCellEvent OnDrawDataCell;
    TClickEvent OnCellClick;
    TClickEvent OnTitleClick;
    TNotifyEvent OnRowEnter;
    TNotifyEvent OnRowExit;
    TMovedEvent OnRowMoved;
    TNotifyEvent OnEditButtonClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TMouseEvent OnMouseMove;

    // TkxDataGridSettings: the data font becomes the grid's font; the default column width
    // is that of every record column.
    void SetDataFont(const QFont& Value) override { setFont(Value); }
    bool HasDefaultColumnWidth() const override { return true; }
    void SetDefaultColumnWidth(int Width) override { SetDefaultColWidth(Width); }

    // TDBGridEditorHost
    int SelectedRecordCount() const override { return FSelectedCols.Count(); }
    void CopySelectedRecords() override { CopyToClipboard(); }
    void PasteRecords(const QList<QStringList>& Records) override;
    void DeleteSelectedRecords() override;
    void EditButtonClick() override;
    QStringList PickListItems() override;
    int DropDownRows() override;
    void PickListAccepted(const QString& Value) override;
    bool EditorReadOnly() override;
    QFont EditorFont() override;

    // TDBGridLinkHost
    void LinkActive(bool Value) override;
    void DataChanged() override;
    void EditingChanged() override;
    void RecordChanged(TFDField* Field) override;
    void LayoutChanged() override;
    bool& LayoutFromDatasetFlag() override { return FLayoutFromDataset; }
    void UpdateData() override;
    bool FocusField(TFDField* Field) override;
    void InvalidateCurrentRecord() override;
    void InvalidateGrid() override { TCustomGrid::InvalidateGrid(); }

    // TDBGridItemsHost
    QFont Font() const override { return font(); }
    void BeginLayout() override;
    void EndLayout() override;
    bool LayoutFromDataset() const override { return FLayoutFromDataset; }
    bool DataLinkActive() const override { return FDataLink.Active(); }
    bool UpdateFieldWidths() const override { return false; }
    bool HasWindow() const override { return true; }
    bool ShowTitles() const override { return FOptions & dgTitles; }
    void ItemChanged(int Index) override;

protected:
    void DrawCell(QPainter* Painter, int ACol, int ARow, const QRect& Rect, TGridDrawState State) override;
    void ColWidthsChanged() override;
    void TopLeftChanged() override;
    // Rows are never dragged here.
    void RowMoved(int FromIndex, int ToIndex) override;

    bool CanEditShow() const override;
    bool CanEditModify() override;
    bool CanEditAcceptKey(QChar Key) const override;
    QString GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const QString& Value) override;
    int GetEditLimit() override;
    TEditStyle GetEditStyle(int ACol, int ARow) override;
    TCustomGridInplaceEdit* CreateEditor() override;

    void UpdateScrollBar(Qt::Orientation Bar) override;
    void ScrollBarAction(Qt::Orientation Bar, TScrollCode Code, int Pos) override;
    void TimedScroll(int Horz, int Vert) override;
    void MouseWheel(int Steps) override;

    bool event(QEvent* E) override;
    void changeEvent(QEvent* E) override;
    void resizeEvent(QResizeEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void mousePressEvent(QMouseEvent* E) override;
    void mouseMoveEvent(QMouseEvent* E) override;
    void mouseReleaseEvent(QMouseEvent* E) override;
    void mouseDoubleClickEvent(QMouseEvent* E) override;
    void contextMenuEvent(QContextMenuEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void focusOutEvent(QFocusEvent* E) override;
    bool focusNextPrevChild(bool Next) override;
    void inputMethodEvent(QInputMethodEvent* E) override;

private:
    // Holds the update lock for a scope.
    class TUpdateLock {
    public:
        explicit TUpdateLock(TkxDBGridH* Grid) : FGrid(Grid) { ++FGrid->FUpdateLock; }
        ~TUpdateLock() { --FGrid->FUpdateLock; }
        TUpdateLock(const TUpdateLock&) = delete;
        TUpdateLock& operator=(const TUpdateLock&) = delete;

    private:
        TkxDBGridH* FGrid;
    };

    void LayoutGrid();
    void DeferLayout();
    void BuildFieldMap();
    void BindRows();
    void MeasureHeights();
    void UpdateBuffer();
    int FittingRecords() const;
    void UpdateActive();
    void SetScrollBar();
    bool AcquireLayoutLock();
    int FirstFieldRow() const { return FIndicatorOffset; }

    // Paints.
    void DrawIndicatorCell(QPainter* P, int ACol, const QRect& Rect, int FrameOffset);
    void DrawTitleCell(QPainter* P, int ARow, const QRect& Rect, int FrameOffset);
    bool IsCellHighlighted(int DataCol, int DataRow, TGridDrawState State) const;
    bool RecordSelected() const;

    // Moves.
    void ClearSelection();
    void RecordStep(int Direction, bool Select, Qt::KeyboardModifiers Shift);
    void NextRecord(bool Select, Qt::KeyboardModifiers Shift);
    void PriorRecord(bool Select, Qt::KeyboardModifiers Shift);
    bool InsertUntouched() const;
    void TabStep(bool Backward);
    void MoveLink(int Distance);
    bool ConfirmDelete(int Count);
    void DeleteRecords();
    void MarkCurrentRecord();
    void KeepMarks();
    void WriteEditText();
    bool CanTakeFocus() const;
    void FocusChanged(QWidget* Old, QWidget* Now);
    // The modifiers of the event being handled, else those held now.
    Qt::KeyboardModifiers CurrentShift() const;

    QPointer<TDataSource> FDataSource;
    TImageList FIndicators;
    QFont FTitleFont;
    bool FReadOnly = false;
    bool FLayoutFromDataset = false;
    TDBGridOptions FOptions = DBGridInitialOptions;
    int FTitleOffset = 1;
    int FIndicatorOffset = 1;
    int FUpdateLock = 0;
    int FLayoutLock = 0;
    bool FInRowExit = false;
    bool FDefaultDrawing = true;
    bool FSelecting = false;
    int FIndicatorCol = -1;
    TGridDataLink FDataLink;
    QString FEditText;
    std::unique_ptr<TDBGridRows> FRows;
    int FRowStart = 0;
    int FRowEnd = 0;
    TBookmarkList FSelectedCols;
    TBookmark FSelectionAnchor;
    // The record the last MoveToRow marked, and the selection's size just after.
    TBookmark FMoveMark;
    int FMoveMarkCount = -1;
    bool FAcquireFocus = true;
    TGridCoord FSelectedCell;
    QColor FColor;
    QColor FFixedColor;
    QPainter* FCanvas = nullptr;
    TPendingCall FPendingLayout;
    // A press ignored or consumed by the grid: its release does nothing more.
    bool FPressHandled = false;
    bool FInEvent = false;
    Qt::KeyboardModifiers FEventShift;
    bool FTabDown = false;
    bool FFocusInside = false;
    QMetaObject::Connection FFocusConnection;
};
