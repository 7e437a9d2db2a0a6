#pragma once
// The data grid with one record a row: a title row, an indicator column and one data column a
// field. Rows are the records of the data link's buffer, so only the records in view are read;
// the vertical scroll bar stands for the dataset, not for the grid's rows.

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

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
class TkxDBGridV;

using TDBGridVClickEvent = std::function<void(TColumn* Column)>;
using TDrawDataCellEvent = std::function<void(QObject* Sender, QPainter* Painter, const QRect& Rect,
                                              TFDField* Field, TGridDrawState State)>;
using TDrawColumnCellEvent = std::function<void(QObject* Sender, QPainter* Painter, const QRect& Rect,
                                                int DataCol, TColumn* Column, TGridDrawState State)>;
using TMovedEvent = std::function<void(QObject* Sender, int FromIndex, int ToIndex)>;
using TDBGridKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
using TDBGridNotifyEvent = std::function<void(QObject* Sender)>;
// X and Y in the grid's viewport.
using TDBGridMouseMoveEvent = std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;

class TkxDBGridV : public TCustomGrid,
                   public TDBGridEditorHost,
                   public TDBGridItemsHost,
                   public TDBGridLinkHost,
                   public TEditCommandIntf,
                   public TkxDataGridSettings {
    Q_OBJECT
public:
    explicit TkxDBGridV(QWidget* Parent = nullptr);
    ~TkxDBGridV() override;

    TDataSource* DataSource() const;
    // Empties the selection and links the grid to Value.
    void SetDataSource(TDataSource* Value);
    TGridDataLink* DataLink() const { return FDataLink.get(); }

    TDBGridOptions Options() const { return FOptions; }
    void SetOptions(TDBGridOptions Value);
    bool ReadOnly() const override { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value);
    // The titles' font follows the grid's font until one is given.
    QFont TitleFont() const override { return FTitleFont; }
    void SetTitleFont(const QFont& Value);

    TDBGridColumns& Columns() { return *FColumns; }
    const TDBGridColumns& Columns() const { return *FColumns; }
    void SetColumns(const TDBGridColumns& Value) { FColumns->Assign(Value); }

    // The selected column range as data column indexes (either order), and the whole-row flag
    // all vertical grids share: set, selected records are selected in every column.
    int ColStart() const { return FColStart; }
    void SetColStart(int Value) { FColStart = Value; }
    int ColEnd() const { return FColEnd; }
    void SetColEnd(int Value) { FColEnd = Value; }
    static bool WholeRowSelected();
    static void SetWholeRowSelected(bool Value);

    TBookmarkList& SelectedRows() { return *FBookmarks; }
    // Selects every record of the dataset.
    void SelectAllRecords() { DBGridSelectAllRecords(DataSet(), SelectedRows()); }
    int FieldCount() const { return FDataLink->FieldCount(); }
    TFDField* Fields(int FieldIndex) const { return FDataLink->Fields(FieldIndex); }
    bool ValidFieldIndex(int FieldIndex) const { return FDataLink->FieldIndex(FieldIndex) >= 0; }
    // The field of the current column; setting it moves to each column bound to it in turn.
    TFDField* SelectedField() const;
    void SetSelectedField(TFDField* Value);
    // The current data column.
    int SelectedIndex() const { return RawToDataColumn(Col()); }
    void SetSelectedIndex(int Value);
    int IndicatorOffset() const { return FIndicatorOffset; }
    int TitleOffset() const { return FTitleOffset; }
    int RawToDataColumn(int ACol) const { return ACol - FIndicatorOffset; }
    QRect GetCellRect(int ACol, int ARow) const { return CellRect(ACol, ARow); }
    // The grid cell under the last mouse press.
    TGridCoord SelectedCell() const { return FSelectedCell; }
    void SetSelectedCell(TGridCoord Value) { FSelectedCell = Value; }
    // Mouse actions take the keyboard focus first.
    bool AcquireFocus() const { return FAcquireFocus; }
    void SetAcquireFocus(bool Value) { FAcquireFocus = Value; }
    // Widths set on generated columns go to their fields' display widths.
    bool UpdateFields() const { return FUpdateFields; }
    void SetUpdateFields(bool Value) { FUpdateFields = Value; }
    // The five record indicators (current, editing, inserting, selected, selected current).
    const TImageList& Indicators() const { return FIndicators; }

    // Makes grid column RawCol current (Direction +1/-1: the next visible column that way).
    // Shift: the modifiers of the event that asked for it; ByTab: Tab asked, so Shift does not
    // keep ColStart.
    void MoveToColumn(int RawCol, int Direction, Qt::KeyboardModifiers Shift = {}, bool ByTab = false);

    // Takes the layout lock; the outermost EndLayout runs the layout.
    void BeginLayout() override;
    void EndLayout() override;
    void CancelLayout();
    void BeginUpdate();
    void EndUpdate();
    // Runs the layout now when no lock is held.
    virtual void RequestLayout();

    void DefaultDrawColumnCell(QPainter* Painter, const QRect& Rect, int DataCol, TColumn* Column,
                               TGridDrawState State);
    void DefaultDrawDataCell(QPainter* Painter, const QRect& Rect, TFDField* Field, TGridDrawState State);
    // Nested datasets have no field kind here; nothing to show.
    void ShowPopupEditor(TColumn* Column, int X = INT_MIN, int Y = INT_MIN);

    // Copy: the selected records as tab-separated text, or the current field's text.
    bool EditCommand(TEditCommand Command) override;

    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void KeyPress(QChar& Key) override;

    TDBGridVClickEvent OnCellClick;
    TDBGridVClickEvent OnTitleClick;
    TDBGridNotifyEvent OnColEnter;
    TDBGridNotifyEvent OnColExit;
    TMovedEvent OnColumnMoved;
    TDrawDataCellEvent OnDrawDataCell;
    TDrawColumnCellEvent OnDrawColumnCell;
    TDBGridNotifyEvent OnDblClick;
    TDBGridNotifyEvent OnEditButtonClick;
    TDBGridKeyEvent OnKeyDown;
    TDBGridKeyEvent OnKeyUp;
    TDBGridMouseMoveEvent OnMouseMove;

    // TkxDataGridSettings: the data font becomes the grid's font (the layout follows); the
    // columns take their widths from their fields, so there is no default column width.
    void SetDataFont(const QFont& Value) override { setFont(Value); }
    bool HasDefaultColumnWidth() const override { return false; }
    void SetDefaultColumnWidth(int) override {}

    // TDBGridItemsHost
    QFont Font() const override { return font(); }
    QColor Color() const override { return TCustomGrid::Color(); }
    QColor FixedColor() const override { return TCustomGrid::FixedColor(); }
    int DefaultColWidth() const override { return TCustomGrid::DefaultColWidth(); }
    bool ShowTitles() const override { return FOptions & dgTitles; }
    bool LayoutFromDataset() const override { return FLayoutFromDataset; }
    bool DataLinkActive() const override;
    TDataSet* DataSet() const override;
    bool UpdateFieldWidths() const override { return FUpdateFields; }
    bool HasWindow() const override { return true; }
    void ItemChanged(int Index) override;
    // TDBGridItemsHost and TDBGridLinkHost: the columns or the fields changed.
    void LayoutChanged() override;

    // TDBGridLinkHost
    void LinkActive(bool Value) override;
    void DataChanged() override;
    void EditingChanged() override;
    void RecordChanged(TFDField* Field) override;
    bool& LayoutFromDatasetFlag() override { return FLayoutFromDataset; }
    void UpdateData() override;
    bool FocusField(TFDField* Field) override;
    void InvalidateCurrentRecord() override;
    void InvalidateGrid() override { TCustomGrid::InvalidateGrid(); }

    // TDBGridEditorHost
    int SelectedRecordCount() const override;
    void CopySelectedRecords() override;
    void PasteRecords(const QList<QStringList>& Records) override;
    void DeleteSelectedRecords() override;
    void EditButtonClick() override;
    QStringList PickListItems() override;
    int DropDownRows() override;
    void PickListAccepted(const QString& Value) override;
    bool EditorReadOnly() override;
    QFont EditorFont() override;

protected:
    virtual void BuildFieldMap();
    virtual bool IsCellHighlighted(int DataCol, int DataRow, const QString& Value, TGridDrawState State);
    virtual void SetLinkActive(bool Value);
    virtual void ApplyColumnAttributes();

    void DrawCell(QPainter* Painter, int ACol, int ARow, const QRect& Rect, TGridDrawState State) override;
    void ColWidthsChanged() override;
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void TopLeftChanged() override;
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
    void MouseWheel(int Steps) override;

    bool event(QEvent* E) override;
    void changeEvent(QEvent* E) override;
    void resizeEvent(QResizeEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void keyReleaseEvent(QKeyEvent* E) override;
    void mousePressEvent(QMouseEvent* E) override;
    void mouseDoubleClickEvent(QMouseEvent* E) override;
    void mouseMoveEvent(QMouseEvent* E) override;
    void mouseReleaseEvent(QMouseEvent* E) override;
    void inputMethodEvent(QInputMethodEvent* E) override;
    bool viewportEvent(QEvent* E) override;
    bool focusNextPrevChild(bool Next) override;

private:
    // Layout.
    void InternalLayout();
    void BindColumns();
    void UpdateRowCount();
    void UpdateActive();
    void UpdateRowHeights();
    TColumn* CurrentColumn() const;
    // Takes the focus for a mouse action; false when the grid and its editor have none.
    bool TakeFocus();
    // The focus went from the grid to another control.
    void GridExit();

    // Navigation.
    void ClearSelection();
    void ClearRows();
    void NextRow(bool Select, Qt::KeyboardModifiers Shift);
    void PriorRow(bool Select, Qt::KeyboardModifiers Shift);
    void DoSelection(bool Select, int Direction, Qt::KeyboardModifiers Shift);
    void Tab(bool GoForward);
    void DeleteRecords();
    void MouseDown(QMouseEvent* E);
    // Selecting the current record on the user's behalf, or as the mark of a column move,
    // which the next move's mark replaces.
    void UserSelect(bool Value);
    void MoveMark();
    void DragScroll();
    bool InsertingUntouched() const;

    std::unique_ptr<TGridDataLink> FDataLink;
    std::unique_ptr<TDBGridColumns> FColumns;
    std::unique_ptr<TBookmarkList> FBookmarks;
    TImageList FIndicators;
    QImage FIndicatorImages[5];
    QFont FTitleFont;
    bool FTitleFontSet = false;
    bool FReadOnly = false;
    bool FLayoutFromDataset = false;
    TDBGridOptions FOptions = 0;
    int FTitleOffset = 1;
    int FIndicatorOffset = 1;
    int FUpdateLock = 0;
    int FLayoutLock = 0;
    bool FInColExit = false;
    int FColStart = 0;
    int FColEnd = 0;
    bool FDefaultDrawing = true;
    bool FSelecting = false;
    TBookmark FSelectionAnchor;
    int FSelRow = -1;
    QString FEditText;
    bool FUpdateFields = true;
    bool FAcquireFocus = true;
    TGridCoord FSelectedCell;
    std::vector<char> FTabStops;
    TPendingCall FDeferredLayout;
    // The record the last column move marked, and the selection count it left.
    TBookmark FMoveMark;
    int FMoveMarkCount = -1;
    // A left press on a data cell, dragged above or below the rows.
    bool FDragSelecting = false;
    int FDragDirection = 0;
    QTimer* FDragTimer = nullptr;
    bool FInExit = false;
    bool FResizePending = false;
    QMetaObject::Connection FFocusWatch;
};
