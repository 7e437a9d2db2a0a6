#pragma once
// String grid: a table of text cells with an object slot per cell, fixed title rows and
// columns first in the indexes, an in-place editor and keyboard navigation.

#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <QVector>

#include <functional>

class QComboBox;
class QLineEdit;
class QPainter;
class QToolButton;
class TStringGrid;
class TStringGridModel;

enum TGridOption : unsigned {
    goFixedVertLine = 0x0001,
    goFixedHorzLine = 0x0002,
    goVertLine = 0x0004,
    goHorzLine = 0x0008,
    goRangeSelect = 0x0010,
    goDrawFocusSelected = 0x0020,
    goRowSizing = 0x0040,
    goColSizing = 0x0080,
    goRowMoving = 0x0100,
    goColMoving = 0x0200,
    goEditing = 0x0400,
    goTabs = 0x0800,
    goRowSelect = 0x1000,
    goAlwaysShowEditor = 0x2000,
    goThumbTracking = 0x4000,
};
using TGridOptions = unsigned;

enum TGridDrawStateFlag : unsigned { gdSelected = 0x01, gdFocused = 0x02, gdFixed = 0x04 };
using TGridDrawState = unsigned;

// What the in-place editor shows besides its text field.
enum class TEditStyle { esSimple, esEllipsis, esPickList };

using TSelectCellEvent = std::function<void(QObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TSetEditEvent = std::function<void(QObject* Sender, int ACol, int ARow, const QString& Value)>;
using TGetEditEvent = std::function<void(QObject* Sender, int ACol, int ARow, QString& Value)>;
using TDrawCellEvent = std::function<void(QObject* Sender, int ACol, int ARow, const QRect& Rect,
                                          TGridDrawState State, QPainter* Painter)>;
using TOnGetPickListItems = std::function<void(int ACol, int ARow, QStringList& Items)>;

// The in-place editor of a grid cell: a text field, with an ellipsis button or as an editable
// drop-down list by its style. Keys reach KeyDown and KeyPress before the text field.
class TInplaceEdit : public QWidget {
    Q_OBJECT
public:
    TInplaceEdit(TStringGrid* Grid, QWidget* Parent);

    TStringGrid* Grid() const { return FGrid; }
    // Builds the inner controls; called once, before the editor is filled.
    void SetEditStyle(TEditStyle Value);
    TEditStyle EditStyle() const { return FEditStyle; }

    // The text field (the drop-down list's edit part for esPickList).
    QLineEdit* Edit() const { return FEdit; }
    QComboBox* PickList() const { return FPickList; }
    QToolButton* EditButton() const { return FButton; }

    QString Text() const;
    void SetText(const QString& Value);
    int MaxLength() const;
    // 0 is no limit.
    void SetMaxLength(int Value);
    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    int DropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(int Value);

    // The cell the editor shows.
    int Col() const { return FCol; }
    int Row() const { return FRow; }

    // Fills the drop-down list and opens it; closes it.
    void DropDown();
    void CloseUp(bool Accept);
    bool ListVisible() const;

    // Stores the text into the cell through the grid's set-edit-text path when it differs from
    // the cell's text.
    void UpdateText();

    TOnGetPickListItems OnGetPickListItems;
    std::function<void(QObject* Sender)> OnEditButtonClick;

protected:
    // Key handling before the text field; Key 0 swallows the key. The base passes navigation
    // keys on to the grid.
    virtual void KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    // A typed character (Enter, Tab, Escape and Backspace included); a null character
    // swallows it. The base first gives it to the grid.
    virtual void KeyPress(QChar& Key);
    // The base moves to the next item of the drop-down list.
    virtual void DblClick();
    virtual void EditButtonClick();
    // Fills the drop-down list through OnGetPickListItems.
    virtual void DoGetPickListItems();
    // A drop-down choice was accepted; Index is the list's selected item.
    virtual void ListAccepted(int Index);
    // Called each time the editor is filled for a cell: takes the cell's edit text.
    virtual void UpdateContents();

    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* E) override;

    QStringList PickListItems() const;
    void SetPickListItems(const QStringList& Items);

private:
    friend class TStringGrid;
    friend class TStringGridDelegate;
    void Fill(int ACol, int ARow);
    bool HandleKey(QKeyEvent* E);
    void Activated(int Index);

    TStringGrid* FGrid;
    TEditStyle FEditStyle = TEditStyle::esSimple;
    QLineEdit* FEdit = nullptr;
    QComboBox* FPickList = nullptr;
    QToolButton* FButton = nullptr;
    int FDropDownRows = 8;
    int FCol = -1;
    int FRow = -1;
    bool FSettingItems = false;
};

class TStringGrid : public QTableView {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* Parent = nullptr);
    ~TStringGrid() override;

    int ColCount() const { return FColCount; }
    void SetColCount(int Value);
    int RowCount() const { return int(FCells.size()); }
    void SetRowCount(int Value);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int Value);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int Value);

    // A cell outside the grid reads as empty; writing one raises EListIndexError.
    QString Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString& Value);
    void* Objects(int ACol, int ARow) const;
    void SetObjects(int ACol, int ARow, void* Value);
    QStringList Rows(int ARow) const;
    // Cells beyond the list become empty.
    void SetRows(int ARow, const QStringList& Value);
    QStringList Cols(int ACol) const;
    void SetCols(int ACol, const QStringList& Value);

    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int Value);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int Value);
    int ColWidths(int ACol) const;
    void SetColWidths(int ACol, int Value);
    int RowHeights(int ARow) const;
    void SetRowHeights(int ARow, int Value);

    // The current cell, always a data cell while there is one.
    int Col() const;
    void SetCol(int Value);
    int Row() const;
    void SetRow(int Value);
    void FocusCell(int ACol, int ARow);

    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions Value);

    // True while a cell is being edited. Turning it off stores the edited text.
    bool EditorMode() const;
    void SetEditorMode(bool Value);
    void ShowEditor() { SetEditorMode(true); }
    void HideEditor() { SetEditorMode(false); }
    TInplaceEdit* InplaceEdit() const { return FInplaceEdit.data(); }

    // Rows and columns move with their cells and objects.
    void MoveRow(int FromIndex, int ToIndex);
    void DeleteRow(int ARow);
    void MoveColumn(int FromIndex, int ToIndex);
    void DeleteColumn(int ACol);

    // First data row (column) in view; rows (columns) fully in view.
    int TopRow() const;
    void SetTopRow(int Value);
    int LeftCol() const;
    void SetLeftCol(int Value);
    int VisibleRowCount() const;
    int VisibleColCount() const;

    // The rectangle of a data cell in the viewport; empty for a fixed cell or one outside.
    QRect CellRect(int ACol, int ARow) const;
    // The data cell at a viewport point; false when there is none.
    bool MouseToCell(const QPoint& Pos, int& ACol, int& ARow) const;

    // Painting stops until the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();

    // The painter of the cell being drawn; nullptr outside cell drawing.
    QPainter* Canvas() const { return FCanvas; }
    bool DefaultDrawing = true;

    TSelectCellEvent OnSelectCell;
    TSetEditEvent OnSetEditText;
    TGetEditEvent OnGetEditText;
    TDrawCellEvent OnDrawCell;

    // The grid's own key handling: navigation, Tab with goTabs, F2. Key 0 swallows the key.
    virtual void KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    // Enter opens and closes the editor (without goAlwaysShowEditor), a printable character
    // opens it and is typed into it. A null character swallows it.
    virtual void KeyPress(QChar& Key);

protected:
    // Whether the current cell may move to the cell; the base asks OnSelectCell.
    virtual bool SelectCell(int ACol, int ARow);
    virtual QString GetEditText(int ACol, int ARow);
    // Stores an edited text: the cell, then OnSetEditText.
    virtual void SetEditText(int ACol, int ARow, const QString& Value);
    virtual TEditStyle GetEditStyle(int ACol, int ARow);
    // Whether the cell can be edited at all; the base asks goEditing and not goRowSelect.
    virtual bool CanEditCell(int ACol, int ARow) const;
    virtual TInplaceEdit* CreateEditor(QWidget* Parent);
    // Draws a data cell over its background with Canvas(); the base draws the text (with
    // DefaultDrawing) and calls OnDrawCell.
    virtual void DrawCell(int ACol, int ARow, const QRect& Rect, TGridDrawState State);
    // The size changed; Old... are the counts before.
    virtual void SizeChanged(int OldColCount, int OldRowCount);
    // Whether Tab stays in the grid; the base keeps it with goTabs.
    virtual bool WantTabs() const;
    // Calls OnDrawCell.
    void DoDrawCell(int ACol, int ARow, const QRect& Rect, TGridDrawState State);

    bool event(QEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void updateGeometries() override;

private:
    friend class TStringGridModel;
    friend class TStringGridDelegate;
    friend class TStringGridSelection;
    friend class TInplaceEdit;
    void CheckCell(int ACol, int ARow) const;
    void ApplyOptions();
    void ApplyHeaders();
    void ApplyColWidth(int ACol);
    void ApplyRowHeight(int ARow);
    void EnsureCurrent();
    QModelIndex IndexOf(int ACol, int ARow) const;
    void PaintCell(QPainter* P, const QRect& Rect, int ACol, int ARow, TGridDrawState State);

    TStringGridModel* FModel;
    int FColCount = 0;
    int FFixedCols = 0;
    int FFixedRows = 0;
    QVector<QStringList> FCells;       // [row][col]
    QVector<QVector<void*>> FObjects;  // [row][col]
    QVector<int> FColWidths;
    QVector<int> FRowHeights;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    TGridOptions FOptions;
    QPointer<TInplaceEdit> FInplaceEdit;
    QPainter* FCanvas = nullptr;
    int FUpdateCount = 0;
    bool FInSelect = false;
};
