// Keys, mouse, wheel and scroll bar of the grid with one record a row; the record selection
// and the clipboard.

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include "controls/kxdbgridv.h"
#include "platform/db/dataset.h"
#include "platform/db/fdquery.h"

namespace {

// Turns keys, mouse presses, the wheel and the record scroll bar into moves of the dataset's
// current record and of the grid's current column, with the record selection kept in step.
// Keyboard input runs through KeyDown, and the wheel borrows the same path by making up arrow
// keys. Column changes go through MoveToColumn, single record steps with selection through
// DoSelection. The column range, the whole-row flag and the bookmark list they leave behind are
// what CopySelectedRecords reads later. Pending edits are written with UpdateRecord before a
// column changes or a press moves the record. The scope class here holds the update lock over
// several moves and releases it on an exception too.
class TUpdateScope {
public:
    explicit TUpdateScope(TkxDBGridV* Grid) : FGrid(Grid) { FGrid->BeginUpdate(); }
    ~TUpdateScope() { FGrid->EndUpdate(); }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    TkxDBGridV* FGrid;
};

// Reduces a bookmark comparison to -1, 0 or 1 so that DoSelection can compare it with a direction.
int Sign(int Value) {
    return Value < 0 ? -1 : (Value > 0 ? 1 : 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Selection

void TkxDBGridV::ClearRows() {
    // The move mark points into the list being emptied, so it goes with it; otherwise the next
    // MoveMark could take a later selection of the same size for its own.
    FBookmarks->Clear();
    FMoveMark.clear();
    FMoveMarkCount = -1;
}

void TkxDBGridV::ClearSelection() {
    if (!(FOptions & dgMultiSelect)) return;
    ClearRows();
    // Ends the Shift+arrow run, so the next one takes a new anchor at the record where it starts.
    FSelecting = false;
}

// Selects or deselects the current record for the user and keeps the move mark honest. Touching
// the marked record itself makes it the user's, so the mark is forgotten and a later column move
// leaves that record alone.
void TkxDBGridV::UserSelect(bool Value) {
    FBookmarks->SetCurrentRowSelected(Value);
    const TBookmark Current = DataSet()->GetBookmark();
    if (!FMoveMark.isEmpty() && Current == FMoveMark) {
        FMoveMark.clear();
        FMoveMarkCount = -1;
    } else if (!FMoveMark.isEmpty()) {
        // The mark is on another record and still valid; the new count tells MoveMark that this
        // change was a known one.
        FMoveMarkCount = FBookmarks->Count();
    }
}

// Selects the current record as a side effect of a column move, replacing the record marked by the
// previous move. With A selected by the user and B marked, the count is 2; a column move on C
// deselects B, selects C and stores C with a count of 2, while A stays selected.
void TkxDBGridV::MoveMark() {
    TDataSet* DS = DataSet();
    const TBookmark Current = DS->GetBookmark();
    // Without a bookmark there is no record to mark, so selection and old mark stay as they are.
    if (Current.isEmpty()) return;
    // The previous move's mark goes, unless the selection was changed since by other hands.
    if (!FMoveMark.isEmpty() && FMoveMark != Current && FBookmarks->Count() == FMoveMarkCount) {
        FBookmarks->Select(FMoveMark, false);
        InvalidateGrid();
    }
    // Read before selecting: a record that was selected already belongs to the user unless it is
    // the old mark, and must not become a mark that the next move would deselect.
    const bool Was = FBookmarks->CurrentRowSelected();
    FBookmarks->SetCurrentRowSelected(true);
    if (!Was || FMoveMark == Current)
        FMoveMark = Current;
    else
        FMoveMark.clear();
    FMoveMarkCount = FMoveMark.isEmpty() ? -1 : FBookmarks->Count();
}

int TkxDBGridV::SelectedRecordCount() const {
    return FBookmarks->Count();
}

// ---------------------------------------------------------------------------------------------
// Columns

void TkxDBGridV::MoveToColumn(int RawCol, int Direction, Qt::KeyboardModifiers Shift, bool ByTab) {
    // Comes first, so a pending edit is written while the old column is still current; if it
    // throws, the column has not moved.
    FDataLink->UpdateRecord();
    // Keeps the request within the data columns. With four grid columns and column 3 current, the
    // Right key asks for 4 and gets 3.
    RawCol = std::max(std::min(RawCol, ColCount() - 1), FIndicatorOffset);
    if (Direction != 0) {
        // Hidden columns have a width of 0 or less and are stepped over in the asked direction.
        // With Direction 0 the column is taken as given.
        while (RawCol >= FIndicatorOffset && RawCol < ColCount() && ColWidths(RawCol) <= 0)
            RawCol += Direction;
        // No visible column lies that way, so the current column and the selection stay unchanged.
        if (RawCol < FIndicatorOffset || RawCol >= ColCount()) return;
    }
    if (RawCol != Col()) {
        // An OnColExit handler may call MoveToColumn itself. The flag keeps that inner call from
        // raising OnColExit again, and the reset object clears it on return or exception.
        if (!FInColExit) {
            FInColExit = true;
            struct TReset {
                bool& F;
                ~TReset() { F = false; }
            } Reset{FInColExit};
            const int Before = Col();
            if (OnColExit) OnColExit(this);
            // The handler has chosen another column; carrying on would override its choice.
            if (Col() != Before) return;
        }
        if (!(FOptions & dgAlwaysShowEditor)) HideEditor();
        SetCol(RawCol);
        if (OnColEnter) OnColEnter(this);
    }
    const bool Ctrl = Shift & Qt::ControlModifier;
    // The range's end follows the current column, even when the column did not change. The start
    // stays behind only while Shift is held, which is how a range grows.
    FColEnd = RawToDataColumn(Col());
    if (!(Shift & Qt::ShiftModifier) || ByTab) FColStart = FColEnd;
    SetWholeRowSelected(Ctrl);
    if (FDataLink->Active() && (FOptions & dgMultiSelect)) {
        // A move with Ctrl takes the current record out of the selection and turns on whole-row
        // selection; other moves mark the record.
        if (Ctrl)
            UserSelect(false);
        else
            MoveMark();
    }
    InvalidateGrid();
}

// ---------------------------------------------------------------------------------------------
// Records

bool TkxDBGridV::focusNextPrevChild(bool) {
    // Tells Qt that no focus change took place, so its own Tab handling cannot carry the focus to
    // a neighbouring control.
    return false;
}

// Moves one record in Direction and, with Shift and multi-selection, grows or shrinks the run that
// began at the anchor. Without both Select and Shift the selection is cleared instead. The dataset
// must be there, as the move is made whatever the options say.
void TkxDBGridV::DoSelection(bool Select, int Direction, Qt::KeyboardModifiers Shift) {
    TUpdateScope Update(this);
    TDataSet* DS = DataSet();
    bool AddAfter = false;
    if ((FOptions & dgMultiSelect) && FDataLink->Active()) {
        if (Select && (Shift & Qt::ShiftModifier)) {
            if (!FSelecting) {
                // The first step of a run: the record being left becomes the anchor and is
                // selected, and the one reached is added after the move.
                FSelectionAnchor = DS->GetBookmark();
                UserSelect(true);
                FSelecting = true;
                AddAfter = true;
            } else {
                // Tells moving away from the anchor from moving back. With the anchor at record 5
                // and record 7 current the sign is 1: going down, -Direction is -1, so record 8 is
                // added; going up, -Direction is 1, so record 7 is deselected before the move to
                // 6. On the anchor the sign is 0 and both ways add.
                AddAfter = Sign(DS->CompareBookmarks(DS->GetBookmark(), FSelectionAnchor)) != -Direction;
                if (!AddAfter) UserSelect(false);
            }
        } else {
            ClearSelection();
        }
    }
    DS->MoveBy(Direction);
    if (AddAfter) UserSelect(true);
}

void TkxDBGridV::NextRow(bool Select, Qt::KeyboardModifiers Shift) {
    TDataSet* DS = DataSet();
    if (InsertingUntouched()) {
        // Already on an untouched new record at the end: stopping here keeps repeated Down keys
        // from adding another one.
        if (DS->Eof()) return;
        DS->Cancel();
    } else {
        DoSelection(Select, 1, Shift);
    }
    // Stepping past the last record opens a new one, provided that the dataset, the grid and its
    // options allow editing.
    if (DS->Eof() && DS->CanModify() && !FReadOnly && (FOptions & dgEditing)) DS->Append();
}

void TkxDBGridV::PriorRow(bool Select, Qt::KeyboardModifiers Shift) {
    TDataSet* DS = DataSet();
    // Cancelling the untouched record at the end stands in for the step; no further move is made.
    if (InsertingUntouched() && DS->Eof())
        DS->Cancel();
    else
        DoSelection(Select, -1, Shift);
}

// Looks for the next tab stop, going on to the neighbouring record at either end of the row. With
// four grid columns and an indicator offset of 1, Tab from column 3 reaches 4, steps to the next
// record and tries column 1.
void TkxDBGridV::Tab(bool GoForward) {
    TUpdateScope Update(this);
    int ACol = Col();
    const int Original = ACol;
    for (;;) {
        ACol += GoForward ? 1 : -1;
        if (ACol >= ColCount()) {
            // Passing no modifiers keeps the Shift of Shift+Tab from extending the record
            // selection.
            NextRow(false, {});
            ACol = FIndicatorOffset;
        } else if (ACol < FIndicatorOffset) {
            PriorRow(false, {});
            ACol = ColCount() - 1;
        }
        // A full circle without another stop ends the search, which would otherwise not end when
        // no column is a tab stop. The record may have changed by then; the column has not.
        if (ACol == Original) return;
        if (ACol < int(FTabStops.size()) && FTabStops[size_t(ACol)]) {
            MoveToColumn(ACol, 0, {}, true);
            return;
        }
    }
}

void TkxDBGridV::DeleteRecords() {
    TDataSet* DS = DataSet();
    if (FReadOnly || DS->IsEmpty() || !DS->CanModify()) return;
    // A count of 0 stands here for deleting the current record alone.
    if (!DBGridConfirmDelete(FOptions, FBookmarks->Count())) return;
    if (FBookmarks->Count() > 0) {
        // The marked record may be among those deleted, so the mark must not outlive them.
        FMoveMark.clear();
        FBookmarks->Delete();
    } else {
        DS->Delete();
    }
}

void TkxDBGridV::DeleteSelectedRecords() {
    // Unlike DeleteRecords, this does not fall back on the current record, so an empty selection
    // ends it without a question.
    if (FBookmarks->Count() == 0) return;
    if (!DBGridConfirmDelete(FOptions, FBookmarks->Count())) return;
    FMoveMark.clear();
    FBookmarks->Delete();
}

// ---------------------------------------------------------------------------------------------
// Keys

void TkxDBGridV::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    // Spans the handler and the moves below, down to each return.
    TGridAutoCommit Bracket(DataSet());
    if (OnKeyDown) {
        // The handler may destroy the grid; the guarded pointer shows this, and no member may be
        // touched afterwards.
        QPointer<TkxDBGridV> Self(this);
        OnKeyDown(this, Key, Shift);
        if (!Self) return;
    }
    // A handler that sets the key to 0 has consumed it.
    if (Key == 0) return;
    if (!FDataLink->Active()) {
        // Keys that move nothing here must not scroll the view either.
        switch (Key) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                Key = 0;
                break;
            default:
                break;
        }
        return;
    }
    TDataSet* DS = DataSet();
    // In a right-to-left layout the column order is mirrored on screen. The swap comes before both
    // switches, so Ctrl+Left and Ctrl+Right follow it too.
    if (layoutDirection() == Qt::RightToLeft) {
        if (Key == Qt::Key_Left)
            Key = Qt::Key_Right;
        else if (Key == Qt::Key_Right)
            Key = Qt::Key_Left;
    }
    // At least 1, so that the page keys still move when the buffer is empty.
    const int Page = std::max(1, FDataLink->BufferCount());
    if (Shift & Qt::ControlModifier) {
        switch (Key) {
            case Qt::Key_Up:
            case Qt::Key_PageUp:
                ClearSelection();
                // Goes to the first record in view without scrolling: with the active record at 3,
                // the move is -3.
                DS->MoveBy(-FDataLink->ActiveRecord());
                break;
            case Qt::Key_Down:
            case Qt::Key_PageDown:
                ClearSelection();
                // Goes to the last record in view: with 10 records and the active one at 3, the
                // move is 10 - 3 - 1 = 6, which reaches 9.
                DS->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord() - 1);
                break;
            case Qt::Key_Home:
                ClearSelection();
                DS->First();
                break;
            case Qt::Key_End:
                ClearSelection();
                DS->Last();
                break;
            case Qt::Key_Left:
                // Starts at the first data column and searches to the right, so hidden leading
                // columns are passed over.
                MoveToColumn(FIndicatorOffset, 1, Shift);
                break;
            case Qt::Key_Right:
                MoveToColumn(ColCount() - 1, -1, Shift);
                break;
            case Qt::Key_Delete:
                DeleteRecords();
                break;
            default:
                // The key stays non-zero, which tells the caller that it was not used here.
                return;
        }
        Key = 0;
        return;
    }
    const bool RowSelect = FOptions & dgRowSelect;
    // With one data column Home and End have no column to go to, so they move through the records
    // instead.
    const bool SingleColumn = ColCount() == FIndicatorOffset + 1;
    switch (Key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Backward for Backtab and for Tab with Shift. With Alt nothing moves, but the key is
            // still consumed below.
            if (!(Shift & Qt::AltModifier)) Tab(Key == Qt::Key_Tab && !(Shift & Qt::ShiftModifier));
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Right:
            if (RowSelect)
                NextRow(false, Shift);
            else
                MoveToColumn(Col() + 1, 1, Shift);
            // Enter goes on as a typed character (KeyPress).
            if (Key != Qt::Key_Right) return;
            break;
        case Qt::Key_Left:
            if (RowSelect)
                PriorRow(false, Shift);
            else
                MoveToColumn(Col() - 1, -1, Shift);
            break;
        case Qt::Key_Up:
            PriorRow(true, Shift);
            break;
        case Qt::Key_Down:
            NextRow(true, Shift);
            break;
        case Qt::Key_PageUp:
            ClearSelection();
            DS->MoveBy(-Page);
            break;
        case Qt::Key_PageDown:
            ClearSelection();
            DS->MoveBy(Page);
            break;
        case Qt::Key_Home:
            if (SingleColumn || RowSelect) {
                ClearSelection();
                DS->First();
            } else {
                MoveToColumn(FIndicatorOffset, 1, Shift);
            }
            break;
        case Qt::Key_End:
            if (SingleColumn || RowSelect) {
                ClearSelection();
                DS->Last();
            } else {
                MoveToColumn(ColCount() - 1, -1, Shift);
            }
            break;
        case Qt::Key_Escape:
            FDataLink->Reset();
            ClearSelection();
            if (!(FOptions & dgAlwaysShowEditor)) HideEditor();
            break;
        case Qt::Key_Insert:
            if (DS->CanModify() && !FReadOnly && (FOptions & dgEditing)) {
                ClearSelection();
                DS->Insert();
            }
            break;
        case Qt::Key_F2:
            SetEditorMode(true);
            break;
        default:
            return;
    }
    Key = 0;
}

void TkxDBGridV::KeyPress(QChar& Key) {
    if (Key == u'\r') {
        if (FOptions & dgAlwaysShowEditor) {
            Key = QChar();
            // With the editor permanently shown, Enter is swallowed here and does not reach the
            // base class.
            return;
        }
        // The edit is written before the base class acts on the Enter.
        FDataLink->UpdateRecord();
    }
    TCustomGrid::KeyPress(Key);
}

bool TkxDBGridV::event(QEvent* E) {
    // Tab and Shift+Tab move between cells, never out of the grid.
    if (E->type() == QEvent::KeyPress) {
        // Caught ahead of the base class, because Qt would treat these keys as a wish to change
        // the focus.
        auto* K = static_cast<QKeyEvent*>(E);
        if (K->key() == Qt::Key_Tab || K->key() == Qt::Key_Backtab) {
            keyPressEvent(K);
            return true;
        }
    }
    return TCustomGrid::event(E);
}

void TkxDBGridV::keyPressEvent(QKeyEvent* E) {
    if (E->matches(QKeySequence::Copy)) {
        // Copying reads the fields as they are: a half-typed edit stays where it is.
        EditCommand(TEditCommand::Copy);
        E->accept();
        return;
    }
    TCustomGrid::keyPressEvent(E);
}

void TkxDBGridV::keyReleaseEvent(QKeyEvent* E) {
    if (OnKeyUp) {
        int Key = E->key();
        // The handler gets a copy of the key; changing it does not alter the event passed on to
        // the base class.
        OnKeyUp(this, Key, E->modifiers());
    }
    TCustomGrid::keyReleaseEvent(E);
}

void TkxDBGridV::inputMethodEvent(QInputMethodEvent* E) {
    // A composition opens the editor and goes on in it, when the cell may change.
    if (E->preeditString().isEmpty() && E->commitString().isEmpty()) {
        TCustomGrid::inputMethodEvent(E);
        return;
    }
    // Accepted before the checks, so a composition that the cell refuses ends here.
    E->accept();
    if (!CanEditShow()) return;
    ShowEditor();
    // Fetched after ShowEditor, which may have created the editor just now.
    TCustomGridInplaceEdit* Ed = InplaceEditor();
    if (!Ed || !Ed->isVisible() || !Ed->EditCanModify()) return;
    Ed->setFocus();
    // Hands the same event on at once, so the text that opened the editor is not lost.
    QCoreApplication::sendEvent(Ed, E);
}

bool TkxDBGridV::EditCommand(TEditCommand Command) {
    if (Command != TEditCommand::Copy) return false;
    CopySelectedRecords();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool TkxDBGridV::TakeFocus() {
    TCustomGridInplaceEdit* Ed = InplaceEditor();
    // Captures the editor pointer by reference, so the second call sees the pointer fetched again
    // after the focus change.
    auto HasFocus = [&] { return hasFocus() || (Ed && Ed->hasFocus()); };
    if (FAcquireFocus && !HasFocus() && focusPolicy() != Qt::NoFocus && isEnabled())
        setFocus(Qt::MouseFocusReason);
    Ed = InplaceEditor();  // taking the focus may have made and shown it
    return HasFocus();
}

void TkxDBGridV::mousePressEvent(QMouseEvent* E) {
    TGridAutoCommit Bracket(DataSet());
    MouseDown(E);
}

void TkxDBGridV::MouseDown(QMouseEvent* E) {
    const QPoint P = E->position().toPoint();
    const Qt::KeyboardModifiers Shift = E->modifiers();
    // A right press on the indicators keeps the selection for the context menu.
    if (E->button() == Qt::RightButton && FBookmarks->Count() > 0 && P.x() < FIndicatorOffset + 10) return;
    if (!TakeFocus()) return;
    // A press on a sizing border belongs to the base class; the record is written first, and
    // neither the current cell nor the selection changes.
    if (CalcSizingState(P.x(), P.y()) != TGridState::gsNormal) {
        FDataLink->UpdateRecord();
        TCustomGrid::mousePressEvent(E);
        return;
    }
    const TGridCoord Cell = MouseCoord(P.x(), P.y());
    FSelectedCell = Cell;
    // Outside the cells, or without an active dataset, there is no record to move to.
    if (Cell.X < 0 || !FDataLink->Active()) {
        TCustomGrid::mousePressEvent(E);
        return;
    }
    if (Cell.Y < FTitleOffset && (FOptions & dgColumnResize)) {
        FDataLink->UpdateRecord();
        TCustomGrid::mousePressEvent(E);
        return;
    }
    TDataSet* DS = DataSet();
    // Kept from before the moves: it is the start of a Shift range and tells whether the press hit
    // the cell that was already current.
    const TGridCoord Old{Col(), Row()};
    {
        TUpdateScope Update(this);
        FDataLink->UpdateRecord();
        if (!(FOptions & dgAlwaysShowEditor)) HideEditor();
        // Grid rows and buffer records run in parallel, so the row difference is the distance to
        // move: a press on row 5 with row 2 current moves by 3.
        if (Cell.Y >= FTitleOffset && Cell.Y != Row()) DS->MoveBy(Cell.Y - Row());
        if (Cell.X >= FIndicatorOffset) MoveToColumn(Cell.X, 0, Shift);
        if (FOptions & dgMultiSelect) {
            const bool Indicator = Cell.X < FIndicatorOffset;
            // A press ends a Shift+arrow run; the next one sets its own anchor.
            FSelecting = false;
            if (Shift & Qt::ControlModifier) {
                UserSelect(!FBookmarks->CurrentRowSelected());
            } else if (Shift & Qt::ShiftModifier) {
                // Also drops the mark that MoveToColumn may have set a moment ago.
                ClearRows();
                const int To = Row();
                const int Dir = Old.Y <= To ? 1 : -1;
                // Goes back to the old row so that the walk can select each record on the way.
                // From row 3 to row 6 this moves by -3, then the loop selects rows 3, 4, 5 and 6.
                if (Old.Y >= FTitleOffset && Old.Y != To) DS->MoveBy(Old.Y - To);
                for (;;) {
                    UserSelect(true);
                    // A move of 0 records means that the dataset cannot go further, which ends the
                    // loop even if the target row is not reached.
                    if (Row() == To || DS->MoveBy(Dir) == 0) break;
                }
                FColEnd = RawToDataColumn(Col());
                // A press on the indicators selects whole rows, one on a data cell the column
                // range.
                SetWholeRowSelected(Indicator);
            } else {
                ClearRows();
                if (Indicator) UserSelect(true);
                SetWholeRowSelected(Indicator);
            }
        }
    }
    InvalidateGrid();
    // The first press on a cell just makes it current; pressing it again opens the editor.
    if (E->button() == Qt::LeftButton && ((Cell == Old) || (FOptions & dgAlwaysShowEditor)))
        ShowEditor();
    else
        InvalidateEditor();
    FDragSelecting = E->button() == Qt::LeftButton && Cell.Y >= FTitleOffset;
}

// Qt sends this in place of the second press, so MouseDown does not run for it, though the release
// that follows still reaches mouseReleaseEvent.
void TkxDBGridV::mouseDoubleClickEvent(QMouseEvent* E) {
    TGridAutoCommit Bracket(DataSet());
    if (!TakeFocus()) return;
    if (E->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
}

void TkxDBGridV::mouseMoveEvent(QMouseEvent* E) {
    TCustomGrid::mouseMoveEvent(E);
    if (OnMouseMove) {
        const QPoint P = E->position().toPoint();
        OnMouseMove(this, E->modifiers(), P.x(), P.y());
    }
    if (!FDragSelecting || !(E->buttons() & Qt::LeftButton)) return;
    const int Y = int(E->position().y());
    // Measured in the viewport: with a height of 200, -1 gives up, 200 gives down and 199 still
    // counts as inside.
    FDragDirection = Y < 0 ? -1 : (Y >= viewport()->height() ? 1 : 0);
    if (FDragDirection == 0)
        FDragTimer->stop();
    else if (!FDragTimer->isActive())
        FDragTimer->start();
}

void TkxDBGridV::DragScroll() {
    if (!FDragSelecting || FDragDirection == 0 || !FDataLink->Active()) {
        FDragTimer->stop();
        return;
    }
    TGridAutoCommit Bracket(DataSet());
    try {
        // Moves to the record just outside the view. With 10 records and the active one at 4, up
        // is -5 and down is +6, so every tick scrolls by one record whichever row was current.
        if (FDragDirection < 0)
            DataSet()->MoveBy(-FDataLink->ActiveRecord() - 1);
        else
            DataSet()->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
    } catch (...) {
        // A timer left running would raise the same error again on its next tick.
        FDragTimer->stop();
        FDragSelecting = false;
        throw;
    }
}

void TkxDBGridV::mouseReleaseEvent(QMouseEvent* E) {
    const QPoint P = E->position().toPoint();
    const TGridCoord Cell = MouseCoord(P.x(), P.y());
    // Read before the base class handles the release, which may end the sizing state; the release
    // of a sizing drag must not count as a click.
    const TGridState Before = GridState();
    FDragSelecting = false;
    FDragTimer->stop();
    TCustomGrid::mouseReleaseEvent(E);
    E->accept();
    if (Before == TGridState::gsColSizing || Before == TGridState::gsRowSizing) return;
    if (E->button() != Qt::LeftButton || !FDataLink->Active()) return;
    if (Cell.X < FIndicatorOffset || Cell.Y < 0) return;
    if (Cell.Y < FTitleOffset) {
        const int DataCol = RawToDataColumn(Cell.X);
        if (OnTitleClick && DataCol < FColumns->Count()) OnTitleClick(FColumns->Items(DataCol));
    } else if (OnCellClick) {
        OnCellClick(CurrentColumn());
    }
}

bool TkxDBGridV::viewportEvent(QEvent* E) {
    // A column's own menu comes up in place of the grid's or the window's.
    if (E->type() == QEvent::ContextMenu) {
        auto* C = static_cast<QContextMenuEvent*>(E);
        const TGridCoord Cell = MouseCoord(C->pos().x(), C->pos().y());
        const int DataCol = RawToDataColumn(Cell.X);
        // Limited to the mouse, since the position of a menu asked for by keyboard need not name
        // the column meant.
        if (C->reason() == QContextMenuEvent::Mouse && Cell.Y >= 0 && Cell.X >= FIndicatorOffset &&
            DataCol < FColumns->Count()) {
            if (QMenu* M = FColumns->Items(DataCol)->PopupMenu()) {
                M->popup(C->globalPos());
                C->accept();
                return true;
            }
        }
    }
    return TCustomGrid::viewportEvent(E);
}

// Replays each wheel step as an arrow key without modifiers, so it clears a multiple selection and
// can append at the end just as the Down key does.
void TkxDBGridV::MouseWheel(int Steps) {
    for (int I = 0; I < std::abs(Steps); ++I) {
        int Key = Steps > 0 ? Qt::Key_Down : Qt::Key_Up;
        KeyDown(Key, Qt::NoModifier);
        if (OnKeyUp) {
            // KeyDown sets a key it has used to 0, so the key is restored for the release handler.
            Key = Steps > 0 ? Qt::Key_Down : Qt::Key_Up;
            OnKeyUp(this, Key, Qt::NoModifier);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The record scroll bar

void TkxDBGridV::UpdateScrollBar(Qt::Orientation Bar) {
    if (Bar != Qt::Vertical) {
        TCustomGrid::UpdateScrollBar(Bar);
        return;
    }
    if (!FDataLink || !FDataLink->Active()) {
        SetScrollInfo(Qt::Vertical, 0, 0, 1, 0);
        return;
    }
    TDataSet* DS = DataSet();
    if (DS->IsSequenced()) {
        // Qt's maximum is the last thumb position: records 1 .. count, a page of visible rows
        // (the whole scale is count + page - 1).
        const int Page = std::max(1, VisibleRowCount());
        const int Count = std::max(1, DS->RecordCount());
        // While a record is being inserted the thumb stays where it is instead of following a
        // record number.
        const int Pos = DS->State() == dsInsert ? verticalScrollBar()->value() : DS->RecNo();
        SetScrollInfo(Qt::Vertical, 1, Count, Page, std::clamp(Pos, 1, Count));
    } else {
        // Without record numbers the bar has five positions: 0 for the start, 4 for the end and 2
        // for anywhere between. That leaves 1 and 3 free for ScrollBarAction to read as a page up
        // or down.
        const int Pos = DS->Bof() ? 0 : (DS->Eof() ? 4 : 2);
        SetScrollInfo(Qt::Vertical, 0, 4, 1, Pos);
    }
}

void TkxDBGridV::ScrollBarAction(Qt::Orientation Bar, TScrollCode Code, int Pos) {
    if (Bar != Qt::Vertical) {
        TCustomGrid::ScrollBarAction(Bar, Code, Pos);
        return;
    }
    if (!TakeFocus() || !FDataLink->Active()) return;
    TDataSet* DS = DataSet();
    const int Page = std::max(1, VisibleRowCount());
    switch (Code) {
        case TScrollCode::scLineUp:
            // Counted from the first record in view, not from the current one, so the view itself
            // scrolls: with the active record at 4 the move is -5.
            DS->MoveBy(-FDataLink->ActiveRecord() - 1);
            break;
        case TScrollCode::scLineDown:
            DS->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
            break;
        case TScrollCode::scPageUp:
            DS->MoveBy(-Page);
            break;
        case TScrollCode::scPageDown:
            DS->MoveBy(Page);
            break;
        case TScrollCode::scTop:
            DS->First();
            break;
        case TScrollCode::scBottom:
            DS->Last();
            break;
        case TScrollCode::scPosition:
            if (DS->IsSequenced()) {
                if (Pos <= 1)
                    DS->First();
                else if (Pos >= DS->RecordCount())
                    DS->Last();
                else
                    DS->SetRecNo(Pos);
            } else {
                switch (Pos) {
                    case 0:
                        DS->First();
                        break;
                    case 1:
                        DS->MoveBy(-Page);
                        break;
                    case 3:
                        DS->MoveBy(Page);
                        break;
                    case 4:
                        DS->Last();
                        break;
                    default:
                        break;
                }
            }
            break;
        case TScrollCode::scTrack:
            // Dragging the thumb moves no records; they follow when a position is reported.
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Clipboard

void TkxDBGridV::CopySelectedRecords() {
    TDataSet* DS = DataSet();
    if (!DS || !FDataLink->Active()) return;
    if (FBookmarks->Count() == 0) {
        if (TFDField* F = SelectedField()) QApplication::clipboard()->setText(F->AsString());
        return;
    }
    // The range may have been drawn from right to left: a start of 5 and an end of 2 give 2 to 5.
    const int Lo = std::min(FColStart, FColEnd);
    const int Hi = std::max(FColStart, FColEnd);
    std::vector<TFDField*> Fields;
    for (int I = 0; I < DS->FieldCount(); ++I) {
        TFDField& F = DS->Fields(I);
        if (!F.Visible()) continue;
        if (WholeRowSelected() || (I >= Lo && I <= Hi)) Fields.push_back(&F);
    }
    bool Stopped = false;
    const QString Text = CopyGridRecords(DS, FBookmarks->Items(), Fields, &Stopped);
    // A copy that was stopped leaves the clipboard as it was instead of putting part of the
    // records there.
    if (!Stopped) QApplication::clipboard()->setText(Text);
}

void TkxDBGridV::PasteRecords(const QList<QStringList>& Records) {
    TDataSet* DS = DataSet();
    if (!DS || !FDataLink->Active()) return;
    // Values go to the dataset's fields in field order; those the result cannot take
    // (generated, expression columns) are dropped, so a copied record pastes back.
    std::vector<TFDField*> Fields;
    for (int I = 0; I < DS->FieldCount(); ++I) {
        TFDField& F = DS->Fields(I);
        // The null keeps the place: if the second of three fields cannot be changed, the third
        // value still goes to the third field.
        Fields.push_back(F.CanModify() ? &F : nullptr);
    }
    // One bracket spans the whole paste, not one for each record.
    TGridAutoCommit Bracket(DS);
    PasteGridRecords(DS, Fields, Records);
}
