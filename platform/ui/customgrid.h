#pragma once
// Base grid without cell storage: fixed and scrolling rows and columns with their own sizes,
// a current cell, mouse sizing and moving, a cell painter to override and an in-place editor
// host. Both scroll bars are driven through virtual hooks, so a derived grid can let one of
// them stand for something other than its rows or columns (the records of a dataset).

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPointer>
#include <QVector>

#include "platform/exception.h"
#include "platform/ui/editcmd.h"
#include "platform/ui/grid.h"

class QTimer;
class TCustomGrid;

// A grid was asked for something it cannot do.
class EInvalidGridOperation : public EKxException {
public:
    using EKxException::EKxException;
};

struct TGridCoord {
    int X = -1;  // column
    int Y = -1;  // row
    bool operator==(const TGridCoord&) const = default;
};

// What a press started.
enum class TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

// Scroll bar requests, as the hooks receive them.
enum class TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom };

// The most characters an in-place editor holds when the grid gives it no limit of its own.
inline constexpr int InplaceEditMaxLength = 32767;

// The grid's in-place editor: a line edit over the current cell. Editing keys go through the
// grid's modify check first; keys that move between cells go to the grid. Copy, cut, paste
// and clear (menu commands, the editor's own shortcuts and its context menu alike) run through
// EditCommand.
class TCustomGridInplaceEdit : public QLineEdit, public TEditCommandIntf {
    Q_OBJECT
public:
    explicit TCustomGridInplaceEdit(TCustomGrid* Grid);

    TCustomGrid* Grid() const { return FGrid; }

    // Takes the current cell's edit text, length limit and style from the grid.
    virtual void UpdateContents();
    bool EditCommand(TEditCommand Command) override;
    // True when the text may change now: the editor is not read-only and the grid agrees.
    bool EditCanModify();

protected:
    // Key handling before the line edit; Key 0 swallows it. The base hands Up, Down, Page Up,
    // Page Down, Tab, Escape and Enter, Insert, Ctrl+Home, Ctrl+End, Ctrl+Delete, Ctrl+Left and
    // Ctrl+Right, and with goAlwaysShowEditor Left or Right past the ends of the text, to the grid.
    virtual void KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    // Hands Key to the grid's key handling and consumes it.
    void SendToGrid(int Key, Qt::KeyboardModifiers Shift);
    // The grid's edit style for the current cell; hands a text to the grid as the current
    // cell's edit text.
    TEditStyle GridEditStyle() const;
    void GridSetEditText(const QString& Value);

    bool event(QEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void inputMethodEvent(QInputMethodEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void focusOutEvent(QFocusEvent* E) override;
    bool focusNextPrevChild(bool Next) override;
    // The standard edit menu, its cut, copy, paste and delete run through EditCommand.
    void contextMenuEvent(QContextMenuEvent* E) override;

private:
    TCustomGrid* FGrid;
};

class TCustomGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TCustomGrid(QWidget* Parent = nullptr);
    ~TCustomGrid() override;

    int ColCount() const { return int(FColWidths.size()); }
    void SetColCount(int Value);
    int RowCount() const { return int(FRowHeights.size()); }
    void SetRowCount(int Value);
    // Fixed columns and rows stay in view; at least one scrolling column and row remain.
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int Value);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int Value);

    // Setting a default size gives it to every column (row).
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int Value);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int Value);
    // A size of 0 or less hides the column (row).
    int ColWidths(int ACol) const;
    void SetColWidths(int ACol, int Value);
    int RowHeights(int ARow) const;
    void SetRowHeights(int ARow, int Value);
    // Width of the lines between cells (when the options draw them).
    int GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int Value);

    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions Value);

    // The current cell, a scrolling cell. Setting it asks SelectCell and scrolls it into view.
    int Col() const { return FCurrent.X; }
    void SetCol(int Value) { FocusCell(Value, FCurrent.Y, true); }
    int Row() const { return FCurrent.Y; }
    void SetRow(int Value) { FocusCell(FCurrent.X, Value, true); }
    // Moves the current cell; Show false leaves the view where it is.
    void FocusCell(int ACol, int ARow, bool Show);

    // First scrolling row (column) in view, kept between the fixed ones and the last that
    // leaves the view full; scrolling columns and rows wholly in view.
    int TopRow() const { return FTopLeft.Y; }
    void SetTopRow(int Value);
    int LeftCol() const { return FTopLeft.X; }
    void SetLeftCol(int Value);
    int VisibleColCount() const;
    int VisibleRowCount() const;

    // A cell's rectangle in the viewport (without its lines); empty when it is not in view.
    QRect CellRect(int ACol, int ARow) const;
    // The cell at a viewport point; -1, -1 outside every cell.
    TGridCoord MouseCoord(int X, int Y) const;

    // Moves a column (row) with its size; ColumnMoved (RowMoved) follows.
    void MoveColumn(int FromIndex, int ToIndex);
    void MoveRow(int FromIndex, int ToIndex);

    // The editor is shown over the current cell while EditorMode is on and CanEditShow
    // agrees; turning it off stores the text through SetEditText first.
    bool EditorMode() const { return FEditorMode; }
    void SetEditorMode(bool Value);
    void ShowEditor();
    void HideEditor();
    // The editor once made (CreateEditor), or nullptr.
    TCustomGridInplaceEdit* InplaceEditor() const { return FInplaceEdit.data(); }
    // Refills the shown editor from the current cell.
    void InvalidateEditor();
    // Stores the shown editor's text through SetEditText.
    void UpdateText();

    void InvalidateCell(int ACol, int ARow);
    void InvalidateCol(int ACol);
    void InvalidateRow(int ARow);
    void InvalidateGrid();

    // What the mouse press under way is doing.
    TGridState GridState() const { return FGridState; }
    // What a press at the point would start (sizing state or normal).
    TGridState CalcSizingState(int X, int Y, int* Index = nullptr) const;

    // Sets a scroll bar's range, page and position, writing only what changed; used by the
    // scroll-bar hooks.
    void SetScrollInfo(Qt::Orientation Bar, int Min, int Max, int Page, int Pos);

    // Cell background colours.
    QColor Color() const;
    QColor FixedColor() const;

    // With DefaultDrawing the base fills a cell and frames the focused one around DrawCell.
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value);

    // Navigation keys, Tab with goTabs, F2 and Enter for the editor. Key 0 swallows the key.
    virtual void KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    // A typed character opens the editor (when editing is allowed) and goes into it.
    virtual void KeyPress(QChar& Key);

protected:
    // Draws one cell; Painter is clipped to Rect. The base draws nothing.
    virtual void DrawCell(QPainter* Painter, int ACol, int ARow, const QRect& Rect, TGridDrawState State);
    // Whether the current cell may move there; the base agrees.
    virtual bool SelectCell(int ACol, int ARow);
    // The first visible row or column changed.
    virtual void TopLeftChanged();
    // The user changed sizes with the mouse, or a column (row) moved.
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual void ColumnMoved(int FromIndex, int ToIndex);
    virtual void RowMoved(int FromIndex, int ToIndex);

    // Editor hooks. CanEditShow: goEditing, no goRowSelect, a current cell.
    virtual bool CanEditShow() const;
    // Asked before the editor's text changes; the base agrees.
    virtual bool CanEditModify();
    virtual bool CanEditAcceptKey(QChar Key) const;
    virtual QString GetEditText(int ACol, int ARow);
    virtual void SetEditText(int ACol, int ARow, const QString& Value);
    // 0 is no limit.
    virtual int GetEditLimit();
    virtual TEditStyle GetEditStyle(int ACol, int ARow);
    virtual TCustomGridInplaceEdit* CreateEditor();

    // Scroll-bar hooks. UpdateScrollBar sets a bar from the grid's state (the base: rows for the
    // vertical bar, columns for the horizontal one); ScrollBarAction answers a user request.
    virtual void UpdateScrollBar(Qt::Orientation Bar);
    virtual void ScrollBarAction(Qt::Orientation Bar, TScrollCode Code, int Pos);
    void UpdateScrollBars();
    // The mouse is held outside the cells during a selecting press: Vert -1 above, +1 below,
    // Horz -1 left, +1 right. The base moves the current cell that way.
    virtual void TimedScroll(int Horz, int Vert);

    // One wheel step; the base moves the current row.
    virtual void MouseWheel(int Steps);

    void paintEvent(QPaintEvent* E) override;
    void resizeEvent(QResizeEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void mousePressEvent(QMouseEvent* E) override;
    void mouseMoveEvent(QMouseEvent* E) override;
    void mouseReleaseEvent(QMouseEvent* E) override;
    void mouseDoubleClickEvent(QMouseEvent* E) override;
    void wheelEvent(QWheelEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void focusOutEvent(QFocusEvent* E) override;
    bool focusNextPrevChild(bool Next) override;
    void scrollContentsBy(int, int) override {}

private:
    friend class TCustomGridInplaceEdit;
    int LineV() const;  // line width after a scrolling column
    int LineH() const;
    int FixedLineV() const;
    int FixedLineH() const;
    // Left (top) pixel of each column (row) in view; -1 for one that is not.
    int ColLeft(int ACol) const;
    int RowTop(int ARow) const;
    int MaxTopRow() const;
    int MaxLeftCol() const;
    void MoveTopLeft(int ALeft, int ATop);
    void ClampInView();
    void ClampCurrent();
    void PlaceEditor();
    void BarAction(Qt::Orientation Bar, int Action);
    void BarReleased(Qt::Orientation Bar);
    void TimedScrollTick();
    bool HasFocusHere() const;
    void TakeFocusBack();
    void FinishCountChange();

    QVector<int> FColWidths;
    QVector<int> FRowHeights;
    int FFixedCols = 1;
    int FFixedRows = 1;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    int FGridLineWidth = 1;
    TGridOptions FOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
    TGridCoord FCurrent{1, 1};
    TGridCoord FTopLeft{1, 1};
    bool FDefaultDrawing = true;
    bool FEditorMode = false;
    bool FTakingFocusBack = false;
    QPointer<TCustomGridInplaceEdit> FInplaceEdit;
    TGridState FGridState = TGridState::gsNormal;
    int FSizingIndex = -1;
    int FSizingOrigin = 0;  // mouse position minus the size at the press
    int FMoveIndex = -1;
    int FMovePos = -1;
    bool FSettingBars = false;
    QTimer* FScrollTimer = nullptr;
    QPoint FLastMouse;
};
