/*
 * Implements a text grid in which edit styles per column and a grid-wide keyboard mode decide how
 * cells are edited, and which can compare its texts with a saved copy. The in-place editor sees
 * keys first while a cell is edited: it stores its text, opens its list or hands the key on to the
 * grid, which moves the current cell. Check columns bypass the editor: they hold "1" or an empty
 * text and are toggled by mouse or keyboard. Save copies all rows, and the change queries compare
 * the current texts with that copy, so they mean something only after Save.
 */
#include "controls/kxgrid.h"

#include "controls/kxstdctl.h"
#include "platform/exception.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

bool IsEnterKey(int Key) {
    return Key == Qt::Key_Return || Key == Qt::Key_Enter;
}

bool IsPickStyle(TkxGridEditStyle S) {
    return S == TkxGridEditStyle::gePickList || S == TkxGridEditStyle::geDropList;
}

// The texts as one text, each followed by a line break.
QString JoinedText(const QStringList& L) {
    QString S;
    for (const QString& T : L) S += T + QStringLiteral("\r\n");
    return S;
}

}  // namespace

QSize KxGridCheckBoxSize() {
    // Measured on the first call and kept from then on; the application object must exist by that
    // time because its style is asked.
    static const QSize Size = [] {
        QStyle* S = QApplication::style();
        return QSize(S->pixelMetric(QStyle::PM_IndicatorWidth), S->pixelMetric(QStyle::PM_IndicatorHeight));
    }();
    return Size;
}

// ---------------------------------------------------------------------------------------------
// TkxInplaceEditor

TkxInplaceEditor::TkxInplaceEditor(TkxStringGrid* Grid, QWidget* Parent)
    : TInplaceEdit(Grid, Parent), FKxGrid(Grid) {
    SetDropDownRows(20);
    // The handler is taken over once, when the editor is created, so it should be assigned to the
    // grid before the first edit.
    OnGetPickListItems = Grid->OnGetPickListitems;
}

void TkxInplaceEditor::InputComplite() {
    UpdateText();
}

// Setting Key to 0 marks it as handled. Keys that no branch claims reach the inherited handler at
// the end.
void TkxInplaceEditor::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    TkxStringGrid* G = FKxGrid;
    const TkxGridEditorMode Mode = G->GridMode();
    const TkxGridEditStyle Style = G->GetEditStyles(Col());
    const bool Access = Mode == TkxGridEditorMode::geAccess;
    if (Access) {
        // In geAccess mode these keys can leave the cell, so the text is stored first; the key
        // itself then goes on to the code below.
        switch (Key) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Escape:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_End:
            case Qt::Key_Home:
            case Qt::Key_Up:
            case Qt::Key_Down:
                InputComplite();
                break;
            default:
                break;
        }
    }
    // Left and Right leave the cell only when the text is empty or wholly selected. With "abc"
    // fully selected the grid gets the key; with just a caret in "abc" the inherited handler gets
    // it.
    if (Access && (Key == Qt::Key_Left || Key == Qt::Key_Right)) {
        const int Len = Text().length();
        const bool All = Len == 0 || (Edit()->selectionStart() == 0 && Edit()->selectionLength() == Len);
        if (All) {
            InputComplite();
            G->KeyDown(Key, Shift);
            Key = 0;
            return;
        }
    }
    if (IsEnterKey(Key)) {
        if (Access) {
            InputComplite();
            G->KeyDown(Key, Shift);
            Key = 0;
            return;
        }
        // Only plain text columns pass Enter to the grid in geExcel mode; other columns leave it
        // to the inherited handler.
        if (Mode == TkxGridEditorMode::geExcel && Style == TkxGridEditStyle::geSimple) {
            G->KeyDown(Key, Shift);
            Key = 0;
            return;
        }
    }
    // In geAccess mode a plain Down belongs to row movement, so opening the list there takes
    // Alt+Down.
    if (Key == Qt::Key_Down && IsPickStyle(Style) && (!Access || (Shift & Qt::AltModifier))) {
        DropDown();
        Key = 0;
        return;
    }
    TInplaceEdit::KeyDown(Key, Shift);
}

// Completes typed text from the pick list; the first item that matches without regard to case
// wins, and its own spelling replaces what was typed. With the items "integer" and "interval",
// typing t after "in" gives "integer" with "eger" selected. Typing e and then r makes the prefix
// "inter", which gives "interval" with "val" selected. Without a match the key is left as it is.
void TkxInplaceEditor::KeyPress(QChar& Key) {
    TInplaceEdit::KeyPress(Key);
    if (Key.isNull() || Key.unicode() < 0x20 || Key.unicode() == 0x7f) return;
    if (!IsPickStyle(FKxGrid->GetEditStyles(Col())) || Edit()->isReadOnly()) return;
    // Incremental completion from the drop-down list.
    const QString Prefix = (Edit()->hasSelectedText() ? Text().left(Edit()->selectionStart()) : Text()) + Key;
    DoGetPickListItems();
    for (const QString& Item : PickListItems()) {
        if (!Item.startsWith(Prefix, Qt::CaseInsensitive)) continue;
        SetText(Item);
        Edit()->setSelection(Prefix.length(), Item.length() - Prefix.length());
        // The item already contains the typed character, so the key is cleared to keep it from
        // being inserted again.
        Key = QChar();
        return;
    }
}

void TkxInplaceEditor::DblClick() {
    if (IsPickStyle(FKxGrid->GetEditStyles(Col()))) {
        DoGetPickListItems();
        // With fewer than two items there is nothing to switch between, so the double click is
        // dropped.
        if (PickListItems().size() < 2) return;
    }
    TInplaceEdit::DblClick();
}

void TkxInplaceEditor::EditButtonClick() {
    if (FKxGrid->OnEditButtonClick) FKxGrid->OnEditButtonClick(FKxGrid);
    TInplaceEdit::EditButtonClick();
}

void TkxInplaceEditor::ListAccepted(int Index) {
    if (FKxGrid->OnSelectListItems)
        FKxGrid->OnSelectListItems(FKxGrid, FKxGrid->Col(), FKxGrid->Row(), Index);
}

void TkxInplaceEditor::UpdateContents() {
    TInplaceEdit::UpdateContents();
    if (FKxGrid->GetEditStyles(Col()) == TkxGridEditStyle::geDropList) SetMaxLength(0);
    // Raised last, so the handler can adjust an editor that is already set up for the cell.
    if (FKxGrid->OnShowEditor) FKxGrid->OnShowEditor(FKxGrid, Col(), Row(), this);
}

// ---------------------------------------------------------------------------------------------
// TkxStringGrid

TkxStringGrid::TkxStringGrid(QWidget* Parent) : TStringGrid(Parent) {
    // Virtual calls made by the base constructor do not reach this class's SizeChanged, so the
    // styles for the initial columns are created here.
    FEditStyles.fill(TkxGridEditStyle::geSimple, ColCount());
}

TkxStringGrid::~TkxStringGrid() = default;

TkxInplaceEditor* TkxStringGrid::InplaceEditor() const {
    return qobject_cast<TkxInplaceEditor*>(InplaceEdit());
}

void TkxStringGrid::SetFlatCheckBox(bool Value) {
    if (FFlatCheckBox == Value) return;
    FFlatCheckBox = Value;
    viewport()->update();
}

// geAccess keeps the editor always visible. Changing to another mode removes that option even if
// it had been set separately through SetOptions.
void TkxStringGrid::SetGridMode(TkxGridEditorMode Value) {
    if (FGridMode == Value) return;
    FGridMode = Value;
    if (Value == TkxGridEditorMode::geAccess)
        SetOptions(Options() | goAlwaysShowEditor);
    else
        SetOptions(Options() & ~TGridOptions(goAlwaysShowEditor));
}

TkxGridEditStyle TkxStringGrid::GetEditStyles(int Index) const {
    return Index >= 0 && Index < FEditStyles.size() ? FEditStyles[Index] : TkxGridEditStyle::geSimple;
}

void TkxStringGrid::SetEditStyles(int Index, TkxGridEditStyle Value) {
    // Styles for columns that do not exist are ignored, so the column count must be set before the
    // styles.
    if (Index < 0 || Index >= FEditStyles.size()) return;
    FEditStyles[Index] = Value;
    viewport()->update();
}

// Both kinds are drawn as boxes, but mouse and keyboard toggle only geCheckBox; geViewCheckBox
// changes through SetChecked or SetCells.
bool TkxStringGrid::IsCheckStyle(int ACol) const {
    const TkxGridEditStyle S = GetEditStyles(ACol);
    return S == TkxGridEditStyle::geCheckBox || S == TkxGridEditStyle::geViewCheckBox;
}

bool TkxStringGrid::GetChecked(int ACol, int ARow) const {
    return IsCheckStyle(ACol) && Cells(ACol, ARow) == u"1";
}

// Unchecked is stored as an empty text, not "0", and the change queries treat those two as
// different. The call to SetEditText also raises OnBeforeSetEditText, at which point the cell
// already holds the new text.
void TkxStringGrid::SetChecked(int ACol, int ARow, bool Value) {
    if (!IsCheckStyle(ACol)) return;
    const QString Text = Value ? QStringLiteral("1") : QString();
    SetCells(ACol, ARow, Text);
    SetEditText(ACol, ARow, Text);
}

bool TkxStringGrid::GetIsNull(int ACol, int ARow) const {
    return IsNullText(Cells(ACol, ARow));
}

void TkxStringGrid::DrawCheck(int ACol, int ARow, const QRect& R, bool AEnabled) {
    if (Canvas()) DrawCheck(Canvas(), ACol, ARow, R, AEnabled);
}

void TkxStringGrid::DrawCheck(QPainter* P, int ACol, int ARow, const QRect& R, bool AEnabled) {
    const QSize S = KxGridCheckBoxSize();
    const QRect Box(R.left() + (R.width() - S.width()) / 2, R.top() + (R.height() - S.width()) / 2, S.width(),
                    S.height());
    bool Ok = false;
    // The text selects the state: "1" is checked, "2" is the third state, and anything else,
    // including text that is not a number, is unchecked.
    int Value = Cells(ACol, ARow).toInt(&Ok);
    if (!Ok) Value = 0;
    QStyleOptionButton O;
    O.initFrom(this);
    O.rect = Box;
    O.state = Value == 1 ? QStyle::State_On : Value == 2 ? QStyle::State_NoChange : QStyle::State_Off;
    if (AEnabled)
        O.state |= QStyle::State_Enabled;
    else
        O.palette.setCurrentColorGroup(QPalette::Disabled);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &O, P, this);
    // Paints over the style's border with two one-pixel frames. Qt draws such an outline one pixel
    // wider than its rectangle, hence the extra -1: a 13-pixel box needs a 12-pixel rectangle for
    // the outer frame.
    if (FFlatCheckBox) {
        P->save();
        P->setBrush(Qt::NoBrush);
        P->setPen(palette().color(QPalette::Base));
        P->drawRect(Box.adjusted(1, 1, -2, -2));
        P->setPen(palette().color(QPalette::Dark));
        P->drawRect(Box.adjusted(0, 0, -1, -1));
        P->restore();
    }
}

// Leaves one row below the fixed ones. The focus moves to the first data cell before the rows go,
// so the current row is not among those removed. Both exits call EndUpdate to balance BeginUpdate.
void TkxStringGrid::Clear() {
    BeginUpdate();
    try {
        for (int R = FixedRows(); R < RowCount(); ++R)
            for (int C = FixedCols(); C < ColCount(); ++C) SetCells(C, R, QString());
        if (FixedCols() < ColCount() && FixedRows() < RowCount()) FocusCell(FixedCols(), FixedRows());
        SetRowCount(FixedRows() + 1);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Appends an empty row and moves it into place. With 5 rows and Index 2, the new row 5 moves to 2
// and the old rows 2 to 4 become 3 to 5.
void TkxStringGrid::InsertRow(int Index) {
    SetRowCount(RowCount() + 1);
    const int Last = RowCount() - 1;
    for (int C = 0; C < ColCount(); ++C) {
        SetCells(C, Last, QString());
        SetObjects(C, Last, nullptr);
    }
    MoveRow(Last, Index);
}

void TkxStringGrid::DeleteRow(int Index) {
    const bool Editing = EditorMode();
    TStringGrid::DeleteRow(Index);
    // RowCount is already the reduced count here. The row that moved up to Index becomes current;
    // after deleting the last row, Index equals RowCount and no row is chosen here.
    if (Index >= FixedRows() && Index < RowCount()) SetRow(Index);
    if (Editing) {
        // Closing and reopening the editor makes it load the cell that now lies under it.
        SetEditorMode(false);
        SetEditorMode(true);
    }
}

void TkxStringGrid::InsertCol(int Index) {
    SetColCount(ColCount() + 1);
    const int Last = ColCount() - 1;
    for (int R = 0; R < RowCount(); ++R) {
        SetCells(Last, R, QString());
        SetObjects(Last, R, nullptr);
    }
    MoveColumn(Last, Index);
    // A fixed column cannot be current, so the selection stays put when the new column lands among
    // them.
    if (Index >= FixedCols()) SetCol(Index);
}

void TkxStringGrid::Save() {
    FSaveRowCount = RowCount();
    FSaveRows.resize(FSaveRowCount);
    for (int R = 0; R < FSaveRowCount; ++R) FSaveRows[R] = Rows(R);
}

// Raises EListIndexError for a position outside the saved copy, whereas GetIsChangedCell treats
// such a position as empty.
QString TkxStringGrid::GetSaveCells(int ACol, int ARow) const {
    const QStringList& L = GetSaveRows(ARow);
    if (ACol < 0 || ACol >= L.size()) throw EListIndexError(ACol);
    return L[ACol];
}

const QStringList& TkxStringGrid::GetSaveRows(int ARow) const {
    if (ARow < 0 || ARow >= FSaveRowCount) throw EListIndexError(ARow);
    return FSaveRows[ARow];
}

// The returned list is one buffer shared by all calls; copy it before asking for another column.
const QStringList& TkxStringGrid::GetSaveCols(int ACol) {
    if (!FSaveCols) FSaveCols = std::make_unique<QStringList>();
    FSaveCols->clear();
    for (int R = 0; R < FSaveRowCount; ++R) FSaveCols->append(GetSaveCells(ACol, R));
    return *FSaveCols;
}

bool TkxStringGrid::IsChanged() const {
    // Equal counts also guarantee that FSaveRows has an entry for each row compared below. Before
    // the first Save the saved count is 0, so a grid with rows counts as changed.
    if (RowCount() != FSaveRowCount) return true;
    for (int R = 0; R < RowCount(); ++R)
        if (JoinedText(Rows(R)) != JoinedText(FSaveRows[R])) return true;
    return false;
}

// A row missing on one side compares as an empty text. Since every cell adds a line break, an
// added row of empty cells still counts as changed, although GetIsChangedCell reports none of its
// cells.
bool TkxStringGrid::GetIsChangedRow(int ARow) const {
    try {
        const QString Now = ARow >= 0 && ARow < RowCount() ? JoinedText(Rows(ARow)) : QString();
        const QString Saved = ARow >= 0 && ARow < FSaveRowCount ? JoinedText(FSaveRows[ARow]) : QString();
        return Now != Saved;
    } catch (...) {
        return true;
    }
}

bool TkxStringGrid::GetIsChangedCol(int ACol) const {
    // Once rows were added or removed, every column counts as changed, as does a column beyond the
    // width of the first saved row.
    if (RowCount() != FSaveRowCount) return true;
    if (ACol < 0 || ACol >= ColCount()) return true;
    if (FSaveRowCount == 0 || ACol >= FSaveRows[0].size()) return true;
    for (int R = 0; R < RowCount(); ++R)
        if (Cells(ACol, R) != FSaveRows[R].value(ACol)) return true;
    return false;
}

bool TkxStringGrid::GetIsChangedCell(int ACol, int ARow) const {
    const QString Saved = ARow >= 0 && ARow < FSaveRowCount ? FSaveRows[ARow].value(ACol) : QString();
    return Cells(ACol, ARow) != Saved;
}

bool TkxStringGrid::EditCommand(TEditCommand Command) {
    // While a cell is edited, the command acts on the editor's text and selection rather than on
    // the whole cell.
    if (TInplaceEdit* E = EditorMode() ? InplaceEdit() : nullptr) return SendEditCommand(E->Edit(), Command);
    if (Command != TEditCommand::Copy) return false;
    QApplication::clipboard()->setText(Cells(Col(), Row()));
    return true;
}

void TkxStringGrid::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    if (!IsEnterKey(Key)) {
        TStringGrid::KeyDown(Key, Shift);
        return;
    }
    // Enter is consumed in every mode, geNormal included, where it moves nothing.
    Key = 0;
    if (FGridMode == TkxGridEditorMode::geAccess) {
        // Stops at the last column; there is no wrap to the next row.
        if (Col() < ColCount() - 1) SetCol(Col() + 1);
    } else if (FGridMode == TkxGridEditorMode::geExcel &&
               GetEditStyles(Col()) == TkxGridEditStyle::geSimple) {
        SetEditorMode(false);
        if (Shift & Qt::ShiftModifier) {
            // Row 0 is not entered this way, even in a grid without fixed rows.
            if (Row() > 1 && Row() - 1 >= FixedRows()) SetRow(Row() - 1);
        } else if (Row() < RowCount() - 1) {
            SetRow(Row() + 1);
        }
    }
}

void TkxStringGrid::KeyPress(QChar& Key) {
    // Enter also arrives as a character after KeyDown has acted on it, so it is swallowed here in
    // the same modes.
    if (Key == u'\r') {
        if (FGridMode == TkxGridEditorMode::geAccess) {
            Key = QChar();
            return;
        }
        if (FGridMode == TkxGridEditorMode::geExcel && GetEditStyles(Col()) == TkxGridEditStyle::geSimple) {
            SetEditorMode(false);
            Key = QChar();
            return;
        }
    }
    // Any printable ASCII character toggles the cell, not just the space bar.
    if (Key.unicode() >= 0x20 && Key.unicode() <= 0x7e &&
        GetEditStyles(Col()) == TkxGridEditStyle::geCheckBox)
        SetChecked(Col(), Row(), !GetChecked(Col(), Row()));
    TStringGrid::KeyPress(Key);
}

void TkxStringGrid::SetEditText(int ACol, int ARow, const QString& Value) {
    if (OnBeforeSetEditText) OnBeforeSetEditText(this, ACol, ARow, Value);
    TStringGrid::SetEditText(ACol, ARow, Value);
}

TEditStyle TkxStringGrid::GetEditStyle(int ACol, int) {
    switch (GetEditStyles(ACol)) {
        case TkxGridEditStyle::geEllipsis:
            return TEditStyle::esEllipsis;
        case TkxGridEditStyle::gePickList:
        case TkxGridEditStyle::geDropList:
            return TEditStyle::esPickList;
        default:
            return TEditStyle::esSimple;
    }
}

bool TkxStringGrid::CanEditCell(int ACol, int ARow) const {
    // Check cells are toggled, never edited as text.
    return TStringGrid::CanEditCell(ACol, ARow) && !IsCheckStyle(ACol);
}

TInplaceEdit* TkxStringGrid::CreateEditor(QWidget* Parent) {
    return new TkxInplaceEditor(this, Parent);
}

void TkxStringGrid::DrawCell(int ACol, int ARow, const QRect& Rect, TGridDrawState State) {
    // Fixed rows of a check column are drawn as ordinary cells, so headings stay readable.
    if (ARow >= FixedRows() && IsCheckStyle(ACol)) {
        DrawCheck(ACol, ARow, Rect, true);
        DoDrawCell(ACol, ARow, Rect, State);
        return;
    }
    TStringGrid::DrawCell(ACol, ARow, Rect, State);
}

void TkxStringGrid::SizeChanged(int OldColCount, int OldRowCount) {
    // Resized before the base reacts, so the styles already match the new columns; added columns
    // start as geSimple.
    FEditStyles.resize(ColCount(), TkxGridEditStyle::geSimple);
    TStringGrid::SizeChanged(OldColCount, OldRowCount);
}

void TkxStringGrid::ToggleAfterPress(const QPoint& Pos) {
    // Only a press on a data cell of a check column toggles the current cell.
    int C = 0, R = 0;
    if (!MouseToCell(Pos, C, R) || GetEditStyles(C) != TkxGridEditStyle::geCheckBox) return;
    // The toggle acts on the current cell, not the one under the mouse, so the current column must
    // be a check column too.
    if (GetEditStyles(Col()) != TkxGridEditStyle::geCheckBox) return;
    SetChecked(Col(), Row(), !GetChecked(Col(), Row()));
}

void TkxStringGrid::mousePressEvent(QMouseEvent* E) {
    TStringGrid::mousePressEvent(E);
    // Must follow the inherited handler, which can move the current cell to the pressed one.
    ToggleAfterPress(E->position().toPoint());
}

// Qt delivers the second press of a fast pair as a double click, so without this every second
// quick click would not toggle.
void TkxStringGrid::mouseDoubleClickEvent(QMouseEvent* E) {
    TStringGrid::mouseDoubleClickEvent(E);
    ToggleAfterPress(E->position().toPoint());
}

void TkxStringGrid::focusInEvent(QFocusEvent* E) {
    TStringGrid::focusInEvent(E);
    SelectCell(Col(), Row());
    if (TkxInplaceEditor* Editor = InplaceEditor())
        if (OnShowEditor) OnShowEditor(this, Col(), Row(), Editor);
}
