// Keys, mouse, selection and copy of the grid with one record a column.

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include "controls/kxdbgridh.h"
#include "platform/db/dataset.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"

namespace {

// Sets a value for the length of a scope.
template <typename T>
class TScopedValue {
public:
    // FOld is copied in the initializer list, before the body overwrites the target, so nested
    // scopes unwind to the outer value and an exception restores it too. The target is held by
    // reference and must outlive the scope.
    TScopedValue(T& Target, T Value) : FTarget(Target), FOld(Target) { FTarget = Value; }
    ~TScopedValue() { FTarget = FOld; }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

private:
    T& FTarget;
    T FOld;
};

// Reduces a bookmark comparison to -1, 0 or 1, so that it can be tested for equality with a step
// direction.
int Sign(int V) {
    return V < 0 ? -1 : (V > 0 ? 1 : 0);
}

}  // namespace

// While KeyDown or mousePressEvent runs, the modifiers come from the event itself, since the live
// keyboard state may have changed by then. A move made from program code falls back to the live
// state.
Qt::KeyboardModifiers TkxDBGridH::CurrentShift() const {
    return FInEvent ? FEventShift : QGuiApplication::keyboardModifiers();
}

// ---------------------------------------------------------------------------------------------
// Selection

void TkxDBGridH::ClearSelection() {
    // Dropping FSelecting makes the next Shift step take a new anchor. The empty mark and the
    // count of 0 fit the emptied list, so the next MarkCurrentRecord has no earlier mark to
    // remove.
    FSelectedCols.Clear();
    FSelecting = false;
    FMoveMark.clear();
    FMoveMarkCount = 0;
}

// Turns the present selection into one that moves leave alone: with FMoveMark empty, the next
// MarkCurrentRecord adds its record without taking another away. Call it after changing
// FSelectedCols on purpose.
void TkxDBGridH::KeepMarks() {
    FMoveMark.clear();
    FMoveMarkCount = FSelectedCols.Count();
}

void TkxDBGridH::MarkCurrentRecord() {
    // Raises while the link is inactive.
    const bool Already = FSelectedCols.CurrentRowSelected();
    // Without dgMultiSelect no record is marked.
    if (!(FOptions & dgMultiSelect)) return;
    // The bookmark identifies the record across moves. An empty one gives nothing to remember, so
    // the selection and the earlier mark stay as they are.
    const TBookmark Current = DataSet()->GetBookmark();
    if (Current.isEmpty()) return;
    // The previous move's mark goes, unless the selection changed in between (the user
    // selected records since, or the selection was filled from outside).
    if (!FMoveMark.isEmpty() && FMoveMark != Current && FSelectedCols.Count() == FMoveMarkCount) {
        // Example: a move marked A and left a count of 1. On the next move, to B, the count is
        // still 1, so A is unselected and B becomes the mark. Had the user added a record, the
        // count would be 2 and A would stay.
        FSelectedCols.Select(FMoveMark, false);
        InvalidateGrid();
    }
    if (!Already) {
        FSelectedCols.SetCurrentRowSelected(true);
        FMoveMark = Current;
    } else if (FMoveMark != Current) {
        // The record was selected by something other than the last move. Forgetting the mark keeps
        // the next move from unselecting it.
        FMoveMark.clear();
    }
    FMoveMarkCount = FSelectedCols.Count();
}

void TkxDBGridH::MoveToRow(int RawRow, int Direction) {
    // The typed text belongs to the row being left, so it is written before the current row can
    // change. This happens even when the move then comes to nothing.
    WriteEditText();
    // Clamps to the field rows: with one indicator row and RowCount() 6, a request for row 9
    // becomes 5 and one for row 0 becomes 1.
    RawRow = qMax(FIndicatorOffset, qMin(RawRow, RowCount() - 1));
    if (Direction != 0) {
        while (RawRow >= FIndicatorOffset && RawRow < RowCount() && RowHeights(RawRow) <= 0)
            RawRow += Direction;
        // The search ran off the end, so no row with a height lies that way. The current row and
        // the selection stay as they were.
        if (RawRow < FIndicatorOffset || RawRow >= RowCount()) return;
    }
    if (RawRow != Row()) {
        // A handler of OnRowExit may call MoveToRow itself; the flag keeps that inner move from
        // raising OnRowExit again.
        if (!FInRowExit) {
            const int Before = Row();
            {
                TScopedValue<bool> InExit(FInRowExit, true);
                if (OnRowExit) OnRowExit(this);
            }
            // The handler has already moved to another row. Its choice stands and this move is
            // dropped, without OnRowEnter from here.
            if (Row() != Before) return;
        }
        if (!(FOptions & dgAlwaysShowEditor)) HideEditor();
        FocusCell(Col(), RawRow, true);
        if (OnRowEnter) OnRowEnter(this);
    }
    const Qt::KeyboardModifiers Shift = CurrentShift();
    // A plain move collapses the range to the new row; with Shift the start stays and the end
    // follows. From data row 3, Shift+Down twice gives 3 to 5. Shift+Tab is a backward step and
    // not a range selection, which is why FTabDown overrides Shift.
    if (!(Shift & Qt::ShiftModifier) || FTabDown) FRowStart = RawToDataRow(Row());
    FRowEnd = RawToDataRow(Row());
    InvalidateGrid();
    MarkCurrentRecord();
    // A move made with Ctrl switches to whole records and one without it switches back to the row
    // range; CopyToClipboard reads this flag to choose its fields.
    SetWholeRecord(Shift & Qt::ControlModifier);
    InvalidateGrid();
}

// ---------------------------------------------------------------------------------------------
// Record moves

void TkxDBGridH::MoveLink(int Distance) {
    // Distance counts records from the current one, negative for earlier ones. Testing the link
    // first lets callers pass a distance without checking that a dataset is open.
    if (Distance != 0 && FDataLink.Active()) DataSet()->MoveBy(Distance);
}

// True for a new record into which nothing has been entered, neither in the dataset nor as an edit
// still held by the link. Such a record can be cancelled without losing input.
bool TkxDBGridH::InsertUntouched() const {
    TDataSet* DS = DataSet();
    return DS && DS->State() == dsInsert && !DS->Modified() && !FDataLink.IsModified();
}

void TkxDBGridH::RecordStep(int Direction, bool Select, Qt::KeyboardModifiers Shift) {
    TUpdateLock Lock(this);
    TDataSet* DS = DataSet();
    bool SelectReached = false;
    if ((FOptions & dgMultiSelect) && FDataLink.Active()) {
        if (Select && (Shift & Qt::ShiftModifier)) {
            // The first Shift step fixes the anchor at the record being left and selects it; later
            // steps grow or shrink the selection around that anchor.
            if (!FSelecting) {
                FSelectionAnchor = DS->GetBookmark();
                FSelectedCols.SetCurrentRowSelected(true);
                FSelecting = true;
                // The record to select is the one the cursor reaches, so this is carried out after
                // MoveLink, because SetCurrentRowSelected works on the current record.
                SelectReached = true;
            } else if (Sign(DS->CompareBookmarks(DS->GetBookmark(), FSelectionAnchor)) == -Direction) {
                FSelectedCols.SetCurrentRowSelected(false);
            } else {
                SelectReached = true;
            }
            KeepMarks();
        } else {
            // A step without Shift, or one whose caller passes Select as false, ends the selection
            // before the cursor moves.
            ClearSelection();
        }
    }
    MoveLink(Direction);
    if (SelectReached) {
        FSelectedCols.SetCurrentRowSelected(true);
        KeepMarks();
    }
}

void TkxDBGridH::NextRecord(bool Select, Qt::KeyboardModifiers Shift) {
    TDataSet* DS = DataSet();
    if (!DS) return;
    // Stepping on from a blank new record would leave it behind, so it is cancelled instead. At
    // the end of the data nothing follows it, and the blank record simply stays.
    if (InsertUntouched()) {
        if (DS->Eof()) return;
        DS->Cancel();
    } else {
        RecordStep(1, Select, Shift);
    }
    // Stepping past the last record starts a new one, provided that both the dataset and the grid
    // allow editing. The test comes after the move because the move is what sets Eof.
    if (DS->Eof() && DS->CanModify() && !FReadOnly && (FOptions & dgEditing)) DS->Append();
}

void TkxDBGridH::PriorRecord(bool Select, Qt::KeyboardModifiers Shift) {
    TDataSet* DS = DataSet();
    if (!DS) return;
    // For a blank record at the end, cancelling it is the whole step; no further move is made on
    // top of it.
    if (InsertUntouched() && DS->Eof())
        DS->Cancel();
    else
        RecordStep(-1, Select, Shift);
}

void TkxDBGridH::TabStep(bool Backward) {
    TUpdateLock Lock(this);
    const int Dir = Backward ? -1 : 1;
    const int Start = Row();
    int R = Start;
    // The guard bounds the walk to RowCount() + 2 rounds, so it ends even if no row has a height.
    for (int Guard = 0; Guard <= RowCount() + 1; ++Guard) {
        R += Dir;
        if (R >= RowCount()) {
            // Past the last field the walk goes on at the first field of the next record: with
            // RowCount() 4 and one indicator row, Tab on row 3 reaches 4, steps the record and
            // continues at row 1. Empty modifiers keep Shift+Tab from extending the record
            // selection.
            NextRecord(false, {});
            R = FirstFieldRow();
        } else if (R < FirstFieldRow()) {
            PriorRecord(false, {});
            R = RowCount() - 1;
        }
        // Back at the starting row, as in a grid with a single field row: the record may have
        // changed, but the row needs no move.
        if (R == Start) return;
        if (RowHeights(R) > 0) {
            // Direction 0 is enough here, as the row is already known to have a height.
            MoveToRow(R, 0);
            return;
        }
    }
}

bool TkxDBGridH::ConfirmDelete(int Count) {
    return DBGridConfirmDelete(FOptions, Count);
}

void TkxDBGridH::DeleteRecords() {
    TDataSet* DS = DataSet();
    if (FReadOnly || !DS || DS->IsEmpty() || !DS->CanModify()) return;
    if (!ConfirmDelete(FSelectedCols.Count())) return;
    // With no records selected, the deletion falls to the current record; the question has been
    // asked in either case.
    if (FSelectedCols.Count() > 0) {
        FSelectedCols.Delete();
        // The remembered mark may name a record that is now gone, and the count has changed, so
        // both are set afresh.
        KeepMarks();
        InvalidateGrid();
    } else {
        DS->Delete();
    }
}

// Unlike DeleteRecords, this does nothing without a selection and does not fall back to the
// current record.
void TkxDBGridH::DeleteSelectedRecords() {
    if (FSelectedCols.Count() == 0) return;
    if (!ConfirmDelete(FSelectedCols.Count())) return;
    FSelectedCols.Delete();
    KeepMarks();
    InvalidateGrid();
}

void TkxDBGridH::PasteRecords(const QList<QStringList>& Records) {
    TDataSet* DS = DataSet();
    if (!DS || !FDataLink.Active()) return;
    std::vector<TFDField*> Fields;
    Fields.reserve(size_t(DS->FieldCount()));
    // Takes the fields in dataset order, hidden ones included; the records' texts are matched to
    // this list by PasteGridRecords.
    for (int I = 0; I < DS->FieldCount(); ++I) Fields.push_back(&DS->Fields(I));
    PasteGridRecords(DS, Fields, Records);
    InvalidateEditor();
}

// ---------------------------------------------------------------------------------------------
// Copy

void TkxDBGridH::CopyToClipboard() {
    TDataSet* DS = DataSet();
    if (!DS || !FDataLink.Active()) return;
    if (FSelectedCols.Count() == 0) {
        // With no records selected, the copy is the current field's text. Without a current field
        // the clipboard keeps what it had.
        if (TFDField* F = SelectedField()) QApplication::clipboard()->setText(F->AsString());
        return;
    }
    // The range may have been drawn upwards, so its ends are put in order first: a start of 4 and
    // an end of 2 take fields 2, 3 and 4, less the invisible ones. WholeRecord() lifts the range
    // but not the visibility test.
    const int Low = qMin(FRowStart, FRowEnd);
    const int High = qMax(FRowStart, FRowEnd);
    std::vector<TFDField*> Fields;
    for (int I = 0; I < DS->FieldCount(); ++I) {
        TFDField& F = DS->Fields(I);
        if (!F.Visible()) continue;
        if (WholeRecord() || (I >= Low && I <= High)) Fields.push_back(&F);
    }
    bool Stopped = false;
    const QString Text = CopyGridRecords(DS, FSelectedCols.Items(), Fields, &Stopped);
    // A copy that was stopped leaves the clipboard as it was, instead of replacing it with part of
    // the records.
    if (!Stopped) QApplication::clipboard()->setText(Text);
}

bool TkxDBGridH::EditCommand(TEditCommand Command) {
    switch (Command) {
        case TEditCommand::Copy:
            CopyToClipboard();
            return true;
        case TEditCommand::Paste:
        case TEditCommand::Clear: {
            // Through the editor, which asks the grid whether the cell may change.
            ShowEditor();
            auto* E = qobject_cast<TDBGridInplaceEdit*>(InplaceEditor());
            // ShowEditor may leave no visible editor, for instance where the cell may not be
            // edited. The command then has no effect but still counts as handled.
            if (E && E->isVisible()) E->EditCommand(Command);
            return true;
        }
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Keys

void TkxDBGridH::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    // Key is passed by reference, and 0 tells the caller that it was used up. The objects below
    // are destroyed in reverse order, so the event state is restored before the bracket ends, on
    // every return path.
    TGridAutoCommit Bracket(DataSet());
    TScopedValue<bool> InEvent(FInEvent, true);
    TScopedValue<Qt::KeyboardModifiers> EventShift(FEventShift, Shift);
    // Taken from the key as pressed, before OnKeyDown can replace it.
    TScopedValue<bool> TabDown(FTabDown, Key == Qt::Key_Tab || Key == Qt::Key_Backtab);
    if (OnKeyDown) {
        OnKeyDown(this, Key, Shift);
        if (Key == 0) return;
    }
    if (!FDataLink.Active()) return;
    TDataSet* DS = DataSet();
    // In a right-to-left layout the arrows are swapped once here, so the code below can treat
    // Right as the next record and Left as the prior one.
    if (layoutDirection() == Qt::RightToLeft) {
        if (Key == Qt::Key_Left)
            Key = Qt::Key_Right;
        else if (Key == Qt::Key_Right)
            Key = Qt::Key_Left;
    }
    const int LastRow = RowCount() - 1;
    if (Shift & Qt::ControlModifier) {
        switch (Key) {
            // The selection ends for these moves only. Delete is left out because DeleteRecords
            // works on the selection.
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_End:
            case Qt::Key_Home:
            case Qt::Key_Up:
            case Qt::Key_Down:
                ClearSelection();
                break;
            default:
                break;
        }
        switch (Key) {
            case Qt::Key_End:
                DS->Last();
                break;
            case Qt::Key_Home:
                DS->First();
                break;
            case Qt::Key_Left:
                // Goes to the first buffered record: with ActiveRecord() 3 the distance is -3.
                MoveLink(-FDataLink.ActiveRecord());
                break;
            case Qt::Key_Right:
                // Goes to the last buffered record: 5 buffered records with ActiveRecord() 1 give
                // a distance of 3.
                MoveLink(FDataLink.RecordCount() - 1 - FDataLink.ActiveRecord());
                break;
            case Qt::Key_Up:
                // The search runs inwards from the edge, so a first row without height is passed
                // over downwards, and the last row below is treated likewise upwards.
                MoveToRow(FirstFieldRow(), 1);
                break;
            case Qt::Key_Down:
                MoveToRow(LastRow, -1);
                break;
            case Qt::Key_Delete:
                DeleteRecords();
                break;
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                break;
            default:
                // Key keeps its value, so other Ctrl combinations remain for the caller.
                return;
        }
        Key = 0;
        return;
    }
    // Where there is no field row to move between, or rows are not chosen singly, Home and End go
    // to the first and last record instead of the first and last field.
    const bool OneRow = RowCount() - FIndicatorOffset <= 1 || (FOptions & dgRowSelect);
    switch (Key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (Shift & Qt::AltModifier) return;
            TabStep(Key == Qt::Key_Backtab || (Shift & Qt::ShiftModifier));
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            // With dgRowSelect, Down and Up walk the records. They pass Select as false, so Shift
            // does not extend the selection as it does with Left and Right.
            if (FOptions & dgRowSelect)
                NextRecord(false, Shift);
            else
                MoveToRow(Row() + 1, 1);
            // Enter goes on as a typed character.
            if (Key != Qt::Key_Down) return;
            break;
        case Qt::Key_Up:
            if (FOptions & dgRowSelect)
                PriorRecord(false, Shift);
            else
                MoveToRow(Row() - 1, -1);
            break;
        case Qt::Key_Right:
            NextRecord(true, Shift);
            break;
        case Qt::Key_Left:
            PriorRecord(true, Shift);
            break;
        case Qt::Key_Home:
            if (OneRow) {
                ClearSelection();
                DS->First();
            } else {
                MoveToRow(FirstFieldRow(), 1);
            }
            break;
        case Qt::Key_End:
            if (OneRow) {
                ClearSelection();
                DS->Last();
            } else {
                MoveToRow(LastRow, -1);
            }
            break;
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            ClearSelection();
            // A page is as many records as there are record columns in view.
            MoveLink(Key == Qt::Key_PageDown ? VisibleColCount() : -VisibleColCount());
            break;
        case Qt::Key_Insert:
            if (DS->CanModify() && !FReadOnly && (FOptions & dgEditing)) {
                ClearSelection();
                DS->Insert();
            }
            break;
        case Qt::Key_Escape:
            FDataLink.Reset();
            ClearSelection();
            // With dgAlwaysShowEditor the editor stays open after Escape.
            if (!(FOptions & dgAlwaysShowEditor)) HideEditor();
            break;
        case Qt::Key_F2:
            SetEditorMode(true);
            break;
        default:
            return;
    }
    Key = 0;
}

void TkxDBGridH::KeyPress(QChar& Key) {
    if (Key == u'\r') {
        // KeyDown lets Enter through after moving the row. Where the editor is permanently shown,
        // the character is cleared here and the base class does not receive it; otherwise pending
        // text is written first.
        if (FOptions & dgAlwaysShowEditor) {
            Key = QChar();
            return;
        }
        WriteEditText();
    }
    TCustomGrid::KeyPress(Key);
}

void TkxDBGridH::keyPressEvent(QKeyEvent* E) {
    if (E->matches(QKeySequence::Copy)) {
        CopyToClipboard();
        E->accept();
        return;
    }
    TCustomGrid::keyPressEvent(E);
}

namespace {

// The keys the grid handles itself, which no shortcut of its window may take.
bool GridKey(const QKeyEvent* K) {
    // Shift is ignored because it extends selections and types capitals, the keypad flag because
    // it comes with keypad arrows. Ctrl, Alt and Meta still count.
    const Qt::KeyboardModifiers M = K->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    switch (K->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Delete:
            return M == Qt::NoModifier || M == Qt::ControlModifier;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Insert:
        case Qt::Key_Backspace:
        case Qt::Key_F2:
            // Combined with Ctrl or Alt these keys stay free for the window's shortcuts.
            return M == Qt::NoModifier;
        default:
            break;
    }
    if (K->matches(QKeySequence::Copy)) return true;
    const QString T = K->text();
    // Printable text is meant for the cell, so a plain-letter shortcut must not take it. Shift+A
    // gives "A" and is kept; Ctrl+S still carries Ctrl and is left to the window.
    return M == Qt::NoModifier && !T.isEmpty() && T.at(0).isPrint();
}

}  // namespace

bool TkxDBGridH::event(QEvent* E) {
    if (E->type() == QEvent::ShortcutOverride && GridKey(static_cast<QKeyEvent*>(E))) {
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // firing a matching shortcut.
        E->accept();
        return true;
    }
    if (E->type() == QEvent::KeyPress) {
        // Tab stays in the grid whatever the options.
        auto* K = static_cast<QKeyEvent*>(E);
        if (K->key() == Qt::Key_Tab || K->key() == Qt::Key_Backtab) {
            // Called directly, because QWidget's own event handling would first try Tab as a focus
            // change.
            keyPressEvent(K);
            return true;
        }
    }
    return TCustomGrid::event(E);
}

bool TkxDBGridH::focusNextPrevChild(bool) {
    // Refuses the focus step. A child widget with Qt's default behaviour passes the request up to
    // its parent, so Tab in such a child does not leave the grid either.
    return false;
}

void TkxDBGridH::inputMethodEvent(QInputMethodEvent* E) {
    // A composition opens the editor and goes on in it.
    if (!E->preeditString().isEmpty() || !E->commitString().isEmpty()) {
        ShowEditor();
        TCustomGridInplaceEdit* Ed = InplaceEditor();
        if (Ed && Ed->isVisible()) {
            Ed->setFocus();
            // Sent synchronously, so the editor has dealt with the composition before it is
            // accepted here. For a cell that may not change, the event is accepted and dropped.
            if (Ed->EditCanModify()) QCoreApplication::sendEvent(Ed, E);
            E->accept();
            return;
        }
    }
    TCustomGrid::inputMethodEvent(E);
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TkxDBGridH::mousePressEvent(QMouseEvent* E) {
    TGridAutoCommit Bracket(DataSet());
    TScopedValue<bool> InEvent(FInEvent, true);
    TScopedValue<Qt::KeyboardModifiers> EventShift(FEventShift, E->modifiers());
    // Set in advance, so that the early returns below make the matching release do nothing more;
    // it is cleared once the press is taken as a normal one.
    FPressHandled = true;
    const Qt::MouseButton Button = E->button();
    const Qt::KeyboardModifiers Shift = E->modifiers();
    const QPoint P = E->position().toPoint();
    // Returns before the selection can be cleared, so a right press in this top strip keeps the
    // selected records.
    if (Button == Qt::RightButton && FSelectedCols.Count() > 0 && P.y() < FIndicatorOffset + 17) return;
    if (FAcquireFocus && CanTakeFocus()) {
        setFocus(Qt::MouseFocusReason);
        // A press that could not take the focus is ignored (a window still being activated
        // gets it later).
        const bool Focused = hasFocus() || (InplaceEditor() && InplaceEditor()->hasFocus());
        if (!Focused && isActiveWindow()) return;
    }
    // The event type tells a double click from a press, as mouseDoubleClickEvent forwards here.
    // The first press has already chosen the cell, so just the handler is called.
    if (Button == Qt::LeftButton && E->type() == QEvent::MouseButtonDblClick) {
        if (OnDblClick) OnDblClick(this);
        return;
    }
    FPressHandled = false;
    if (Button == Qt::LeftButton && CalcSizingState(P.x(), P.y()) != TGridState::gsNormal) {
        WriteEditText();
        TCustomGrid::mousePressEvent(E);
        return;
    }
    const TGridCoord Cell = MouseCoord(P.x(), P.y());
    FSelectedCell = Cell;
    if (Cell.X < 0 || Cell.Y < 0) {
        TCustomGrid::mousePressEvent(E);
        return;
    }
    if (Cell.X < FTitleOffset && Cell.Y >= FIndicatorOffset && (FOptions & dgColumnResize)) {
        WriteEditText();
        // A press on a row title moves nothing, but FPressHandled is already false, so the release
        // can still raise OnTitleClick.
        return;
    }
    if (!FDataLink.Active()) return;
    // The position before the press: it is the start of a Shift range and decides at the end
    // whether the current cell was pressed again.
    const TGridCoord Old{Col(), Row()};
    const bool InIndicator = Cell.Y < FIndicatorOffset;
    {
        TUpdateLock Lock(this);
        WriteEditText();
        HideEditor();
        // Must come before MoveToRow, whose marking would otherwise take away the record marked by
        // the previous move.
        if (Shift & Qt::ControlModifier) KeepMarks();
        // One column is one record, so the difference in columns is the distance to move: pressing
        // column 5 from column 3 moves 2 records on. This precedes MoveToRow because that marks
        // whichever record is current.
        if (Cell.X >= FTitleOffset && Cell.X != Col()) MoveLink(Cell.X - Col());
        if (!InIndicator) MoveToRow(Cell.Y, 0);
        if ((FOptions & dgMultiSelect) && FDataLink.Active()) {
            FSelecting = false;
            if (Shift & Qt::ControlModifier) {
                FSelectedCols.SetCurrentRowSelected(!FSelectedCols.CurrentRowSelected());
                KeepMarks();
            } else if (Shift & Qt::ShiftModifier) {
                ClearSelection();
                const int To = Cell.X >= FTitleOffset ? Cell.X : Col();
                const int From = Old.X;
                const int Dir = To >= From ? 1 : -1;
                // The move above went to the pressed record, so the cursor first returns to where
                // the range starts.
                MoveLink(From - Col());
                for (int C = From;; C += Dir) {
                    FSelectedCols.SetCurrentRowSelected(true);
                    // Tested after selecting, so both ends are included and the cursor stays on
                    // the pressed record: from column 2 to 5 selects four records, and equal ends
                    // select one.
                    if (C == To) break;
                    MoveLink(Dir);
                }
                KeepMarks();
                FRowEnd = RawToDataRow(Row());
                SetWholeRecord(InIndicator);
            } else {
                // This also removes the mark MoveToRow has just set. After a plain press on a
                // field no record is selected, so a copy takes that field's text; a press on the
                // indicator row selects the whole record.
                ClearSelection();
                if (InIndicator) {
                    FSelectedCols.SetCurrentRowSelected(true);
                    KeepMarks();
                }
                SetWholeRecord(InIndicator);
            }
            InvalidateGrid();
        }
    }
    // Pressing the cell that was already current opens the editor; the first press on another cell
    // just moves there. The comparison comes after the locked block, when the move is complete.
    if ((Button == Qt::LeftButton && TGridCoord{Col(), Row()} == Old && Cell == Old) ||
        (FOptions & dgAlwaysShowEditor))
        ShowEditor();
    else
        InvalidateEditor();
}

void TkxDBGridH::mouseDoubleClickEvent(QMouseEvent* E) {
    // Qt sends the second press of a double click as this event instead of a press, so it is
    // routed through the same code.
    mousePressEvent(E);
}

void TkxDBGridH::mouseMoveEvent(QMouseEvent* E) {
    if (OnMouseMove) {
        const QPoint P = E->position().toPoint();
        OnMouseMove(this, E->button(), E->modifiers(), P.x(), P.y());
    }
    TCustomGrid::mouseMoveEvent(E);
}

void TkxDBGridH::mouseReleaseEvent(QMouseEvent* E) {
    // Read before the base class handles the release, which may end a sizing drag and reset the
    // state.
    const TGridState S = GridState();
    TCustomGrid::mouseReleaseEvent(E);
    if (S == TGridState::gsColSizing || S == TGridState::gsRowSizing || FPressHandled) return;
    const QPoint P = E->position().toPoint();
    if (InplaceEditor() && InplaceEditor()->isVisible() && InplaceEditor()->geometry().contains(P)) return;
    const TGridCoord Cell = MouseCoord(P.x(), P.y());
    if (Cell.X < 0 || Cell.Y < FIndicatorOffset) return;
    const int DataRow = RawToDataRow(Cell.Y);
    if (E->button() == Qt::LeftButton) {
        if (Cell.X < FTitleOffset) {
            if (OnTitleClick && DataRow < FRows->Count()) OnTitleClick(FRows->Items(DataRow));
        } else if (OnCellClick) {
            // The click is reported for the current row, not for the one under the mouse, and as
            // nullptr when there is no such row.
            const int I = SelectedIndex();
            OnCellClick(I >= 0 && I < FRows->Count() ? FRows->Items(I) : nullptr);
        }
    }
    E->accept();
}

void TkxDBGridH::contextMenuEvent(QContextMenuEvent* E) {
    // A field row's own menu, in place of the one the window may show.
    const QPoint P = viewport()->mapFromGlobal(E->globalPos());
    const TGridCoord Cell = MouseCoord(P.x(), P.y());
    const int DataRow = RawToDataRow(Cell.Y);
    if (Cell.X >= 0 && DataRow >= 0 && DataRow < FRows->Count())
        if (QMenu* M = FRows->Items(DataRow)->PopupMenu()) {
            M->popup(E->globalPos());
            E->accept();
            return;
        }
    TCustomGrid::contextMenuEvent(E);
}

void TkxDBGridH::MouseWheel(int Steps) {
    if (Steps == 0) return;
    // The text typed into the old row goes to its own field before the row changes.
    WriteEditText();
    // One row a call, whatever the size of Steps: 3 goes one row down and -3 one row up.
    FocusCell(Col(), Row() + (Steps > 0 ? 1 : -1), true);
}

void TkxDBGridH::TimedScroll(int Horz, int Vert) {
    if (Vert < 0)
        MoveLink(-(FDataLink.ActiveRecord() + 1));
    else if (Vert > 0)
        MoveLink(FDataLink.RecordCount() - FDataLink.ActiveRecord());
    if (Horz != 0) TCustomGrid::TimedScroll(Horz, 0);
}

void TkxDBGridH::ScrollBarAction(Qt::Orientation Bar, TScrollCode Code, int Pos) {
    if (Bar == Qt::Vertical) {
        TCustomGrid::ScrollBarAction(Bar, Code, Pos);
        return;
    }
    if (FAcquireFocus && CanTakeFocus()) setFocus(Qt::MouseFocusReason);
    if (!FDataLink.Active()) return;
    TDataSet* DS = DataSet();
    switch (Code) {
        case TScrollCode::scLineUp:
            // Aims one record before the first buffered one, which scrolls the view: with
            // ActiveRecord() 2 the distance is -3. The line down below aims just past the last
            // one: 5 buffered records give 3.
            MoveLink(-(FDataLink.ActiveRecord() + 1));
            break;
        case TScrollCode::scLineDown:
            MoveLink(FDataLink.RecordCount() - FDataLink.ActiveRecord());
            break;
        case TScrollCode::scPageUp:
            MoveLink(-VisibleColCount());
            break;
        case TScrollCode::scPageDown:
            MoveLink(VisibleColCount());
            break;
        case TScrollCode::scPosition:
            if (DS->IsSequenced()) {
                // Positions are record numbers counted from 1; both ends use First and Last, so an
                // out-of-range position does not reach SetRecNo.
                if (Pos <= 1)
                    DS->First();
                else if (Pos >= DS->RecordCount())
                    DS->Last();
                else
                    DS->SetRecNo(Pos);
            } else {
                // Without record numbers the position is a coarse one from 0 to 4: the ends go to
                // the first and last record, 1 and 3 move a page, and the middle, 2, moves
                // nothing.
                switch (Pos) {
                    case 0:
                        DS->First();
                        break;
                    case 1:
                        MoveLink(-VisibleColCount());
                        break;
                    case 3:
                        MoveLink(VisibleColCount());
                        break;
                    case 4:
                        DS->Last();
                        break;
                    default:
                        break;
                }
            }
            break;
        case TScrollCode::scTop:
            DS->First();
            break;
        case TScrollCode::scBottom:
            DS->Last();
            break;
        // Dragging the thumb moves no records; the move is made on scPosition.
        case TScrollCode::scTrack:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Focus

void TkxDBGridH::FocusChanged(QWidget*, QWidget* Now) {
    // Only a move to another control of the same window leaves the grid; a window losing
    // the activation does not.
    if (!Now || Now->window() != window()) return;
    TCustomGridInplaceEdit* Ed = InplaceEditor();
    // The editor and its children count as inside, so focus passing between the grid and its
    // editor raises neither OnEnter nor OnExit.
    const bool IsIn = Now == this || (Ed && (Now == Ed || Ed->isAncestorOf(Now)));
    const bool WasIn = FFocusInside;
    // Stored before the handlers run, so a focus change made inside one of them is compared with
    // the new state.
    FFocusInside = IsIn;
    if (!WasIn && IsIn) {
        if (OnEnter) OnEnter(this);
        return;
    }
    if (!WasIn || IsIn) return;
    try {
        if (FDataLink.Active()) {
            // With dgCancelOnExit a blank new record is dropped on leaving; any other pending text
            // is written to its field.
            if ((FOptions & dgCancelOnExit) && InsertUntouched())
                DataSet()->Cancel();
            else
                WriteEditText();
        }
    } catch (...) {
        // The field refused the text: the focus goes back to the grid where it can.
        if (CanTakeFocus()) {
            // Set before setFocus, so that the return of the focus is not taken for a new entry
            // and OnEnter is not raised again.
            FFocusInside = true;
            setFocus();
            ShowException(std::current_exception());
        }
        return;
    }
    if (OnExit) OnExit(this);
}

void TkxDBGridH::focusInEvent(QFocusEvent* E) {
    TCustomGrid::focusInEvent(E);
    // Focus coming back to an untouched cell selects its text again, so that Left and Right
    // go on to the neighbouring records.
    TCustomGridInplaceEdit* Ed = InplaceEditor();
    // Text with a pending edit is not selected, since the next typed character would replace it.
    if (Ed && Ed->isVisible() && Ed->hasFocus() && !FDataLink.IsModified()) Ed->selectAll();
}

void TkxDBGridH::focusOutEvent(QFocusEvent* E) {
    TCustomGrid::focusOutEvent(E);
}
