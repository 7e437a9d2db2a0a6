#pragma once
// Editable text grid with three keyboard styles, an edit style per column (text, ellipsis
// button, pick list, check cells), a saved copy of all cells and the questions asked of it.

#include "platform/ui/editcmd.h"
#include "platform/ui/grid.h"

#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class TkxInplaceEditor;
class TkxStringGrid;

enum class TkxGridEditorMode { geAccess, geExcel, geNormal };
enum class TkxGridEditStyle { geSimple, geEllipsis, gePickList, geDropList, geCheckBox, geViewCheckBox };

using TkxShowEditorEvent =
    std::function<void(TkxStringGrid* Sender, int ACol, int ARow, TkxInplaceEditor* Editor)>;
using TkxSelectListItemsEvent = std::function<void(TkxStringGrid* Sender, int ACol, int ARow, int Index)>;

// Size of one check box of the check cells.
QSize KxGridCheckBoxSize();

class TkxInplaceEditor : public TInplaceEdit {
    Q_OBJECT
public:
    TkxInplaceEditor(TkxStringGrid* Grid, QWidget* Parent);

    TkxStringGrid* KxGrid() const { return FKxGrid; }
    // Stores the editor's text into the current cell when it differs from the cell's.
    void InputComplite();

protected:
    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void KeyPress(QChar& Key) override;
    void DblClick() override;
    void EditButtonClick() override;
    void ListAccepted(int Index) override;
    void UpdateContents() override;

private:
    TkxStringGrid* FKxGrid;
};

class TkxStringGrid : public TStringGrid, public TEditCommandIntf {
    Q_OBJECT
public:
    explicit TkxStringGrid(QWidget* Parent = nullptr);
    ~TkxStringGrid() override;

    TkxInplaceEditor* InplaceEditor() const;
    QStringList Header() const { return Rows(0); }
    void SetHeader(const QStringList& Value) { SetRows(0, Value); }
    bool FlatCheckBox() const { return FFlatCheckBox; }
    void SetFlatCheckBox(bool Value);
    TkxGridEditorMode GridMode() const { return FGridMode; }
    void SetGridMode(TkxGridEditorMode Value);

    TkxGridEditStyle GetEditStyles(int Index) const;
    void SetEditStyles(int Index, TkxGridEditStyle Value);
    bool GetChecked(int ACol, int ARow) const;
    void SetChecked(int ACol, int ARow, bool Value);
    bool GetIsNull(int ACol, int ARow) const;

    // Draws the check box of a cell into R with Canvas(), or with P.
    void DrawCheck(int ACol, int ARow, const QRect& R, bool AEnabled);
    void DrawCheck(QPainter* P, int ACol, int ARow, const QRect& R, bool AEnabled);

    void Clear();
    void MoveRow(int FromIndex, int ToIndex) { TStringGrid::MoveRow(FromIndex, ToIndex); }
    void InsertRow(int Index);
    void DeleteRow(int Index);
    void InsertCol(int Index);

    // Saved state: a copy of every row's texts, fixed rows included.
    void Save();
    int SaveRowCount() const { return FSaveRowCount; }
    QString GetSaveCells(int ACol, int ARow) const;
    const QStringList& GetSaveRows(int ARow) const;
    // Rebuilt on every call.
    const QStringList& GetSaveCols(int ACol);
    bool IsChanged() const;
    bool GetIsChangedRow(int ARow) const;
    bool GetIsChangedCol(int ACol) const;
    bool GetIsChangedCell(int ACol, int ARow) const;

    // Copy with no cell being edited puts the current cell's text on the clipboard.
    bool EditCommand(TEditCommand Command) override;

    TkxShowEditorEvent OnShowEditor;
    TOnGetPickListItems OnGetPickListitems;
    TkxSelectListItemsEvent OnSelectListItems;
    std::function<void(QObject* Sender)> OnEditButtonClick;
    TSetEditEvent OnBeforeSetEditText;

    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void KeyPress(QChar& Key) override;

protected:
    void SetEditText(int ACol, int ARow, const QString& Value) override;
    TEditStyle GetEditStyle(int ACol, int ARow) override;
    bool CanEditCell(int ACol, int ARow) const override;
    TInplaceEdit* CreateEditor(QWidget* Parent) override;
    void DrawCell(int ACol, int ARow, const QRect& Rect, TGridDrawState State) override;
    void SizeChanged(int OldColCount, int OldRowCount) override;
    bool WantTabs() const override { return true; }

    void mousePressEvent(QMouseEvent* E) override;
    void mouseDoubleClickEvent(QMouseEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;

private:
    friend class TkxInplaceEditor;
    bool IsCheckStyle(int ACol) const;
    void ToggleAfterPress(const QPoint& Pos);

    TkxGridEditorMode FGridMode = TkxGridEditorMode::geNormal;
    int FSaveRowCount = 0;
    QVector<QStringList> FSaveRows;
    std::unique_ptr<QStringList> FSaveCols;
    QVector<TkxGridEditStyle> FEditStyles;
    bool FFlatCheckBox = false;
};
