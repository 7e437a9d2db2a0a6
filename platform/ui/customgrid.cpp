/*
 * A scrolling grid with fixed rows and columns at its edges and a line editor laid over the
 * current cell. FTopLeft, FCurrent and the two size lists are the shared state: FocusCell moves
 * the current cell, MoveTopLeft moves the view, and FinishCountChange brings everything back into
 * range after counts, sizes or options change. Drawing and cell text go through hooks such as
 * DrawCell, GetEditText and SetEditText. The editor passes navigation keys to the grid's KeyDown,
 * and scroll bar actions become a scroll code that ends in MoveTopLeft. Typed text must be written
 * back before FCurrent changes.
 */
#include "platform/ui/customgrid.h"

#include <QInputMethodEvent>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Pixels on either side of a cell edge that still count as the edge: an edge at 85 is caught from
// 82 to 88.
constexpr int SizingMargin = 3;

// Tells keys that would change the text from keys that move or command. Backspace and Delete are
// named because their text is not printable; with Ctrl or Meta held, the other keys count as
// shortcuts.
bool IsEditingKey(const QKeyEvent* E) {
    if (E->key() == Qt::Key_Backspace || E->key() == Qt::Key_Delete) return true;
    if (E->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
    const QString T = E->text();
    return !T.isEmpty() && T.at(0).isPrint();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// In-place editor

TCustomGridInplaceEdit::TCustomGridInplaceEdit(TCustomGrid* Grid) : QLineEdit(Grid->viewport()), FGrid(Grid) {
    setFrame(false);
    hide();
    // textEdited is not emitted by setText, so loading a cell in UpdateContents does not write the
    // text straight back to the grid.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& Text) { FGrid->SetEditText(FGrid->Col(), FGrid->Row(), Text); });
}

// The length limit is set before the text, since a smaller limit left from the previous cell would
// cut the new text. A limit of 0 or less means InplaceEditMaxLength. The text ends up selected, so
// that typing replaces it.
void TCustomGridInplaceEdit::UpdateContents() {
    const int Limit = FGrid->GetEditLimit();
    setMaxLength(Limit > 0 ? Limit : InplaceEditMaxLength);
    setText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
    selectAll();
}

bool TCustomGridInplaceEdit::EditCanModify() {
    return !isReadOnly() && FGrid->CanEditModify();
}

TEditStyle TCustomGridInplaceEdit::GridEditStyle() const {
    return FGrid->GetEditStyle(FGrid->Col(), FGrid->Row());
}

void TCustomGridInplaceEdit::GridSetEditText(const QString& Value) {
    FGrid->SetEditText(FGrid->Col(), FGrid->Row(), Value);
}

bool TCustomGridInplaceEdit::EditCommand(TEditCommand Command) {
    switch (Command) {
        case TEditCommand::Copy:
            copy();
            return true;
        case TEditCommand::SelectAll:
            selectAll();
            return true;
        case TEditCommand::Cut:
        case TEditCommand::Paste:
        case TEditCommand::Clear:
        case TEditCommand::Undo:
            break;
    }
    // A refused change still answers true: the command counts as handled and must not go on to the
    // line edit's own handling.
    if (!EditCanModify()) return true;
    if (Command == TEditCommand::Cut)
        cut();
    else if (Command == TEditCommand::Paste)
        paste();
    else if (Command == TEditCommand::Clear)
        del();
    else
        undo();
    FGrid->SetEditText(FGrid->Col(), FGrid->Row(), text());
    return true;
}

void TCustomGridInplaceEdit::SendToGrid(int Key, Qt::KeyboardModifiers Shift) {
    // The grid's key handling runs hooks that may destroy the editor; after that neither this
    // object nor FGrid may be touched.
    QPointer<TCustomGridInplaceEdit> Self(this);
    FGrid->KeyDown(Key, Shift);
    // Key is this method's own copy, and the grid sets it to 0 when it has used the key. Escape on
    // a visible editor is used up there; Enter is not, so it goes on to KeyPress as a carriage
    // return and closes the editor.
    if (!Self || Key == 0) return;
    // What the grid's key handling left goes on as a typed character, as from the grid itself.
    QChar C;
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        C = u'\r';
    else if (Key == Qt::Key_Escape)
        C = QChar(0x1b);
    if (!C.isNull()) FGrid->KeyPress(C);
}

// Decides whether the grid or the line edit gets the key. A key sent to the grid comes back as 0
// even when the grid did nothing with it, so the line edit does not act on it as well.
void TCustomGridInplaceEdit::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    const bool Ctrl = Shift & Qt::ControlModifier;
    const bool Forward = FGrid->Options() & goAlwaysShowEditor;
    bool ToGrid = false;
    switch (Key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ToGrid = true;
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Delete:
            // Plain Home, End and Delete work on the text; with Ctrl they are the grid's.
            ToGrid = Ctrl;
            break;
        case Qt::Key_Insert:
            // Shift+Insert and Ctrl+Insert stay the editor's paste and copy.
            ToGrid = !(Shift & (Qt::ShiftModifier | Qt::ControlModifier));
            break;
        case Qt::Key_Left:
            // With the editor always shown, an arrow leaves the cell only from the end of the text
            // it points to. In "abc" with the caret at 1, the first Left moves it to 0 and the
            // second goes to the grid. A selection, as UpdateContents leaves it, must be dropped
            // first.
            ToGrid = Ctrl || (Forward && cursorPosition() == 0 && !hasSelectedText());
            break;
        case Qt::Key_Right:
            ToGrid = Ctrl || (Forward && cursorPosition() == text().size() && !hasSelectedText());
            break;
        default:
            break;
    }
    if (ToGrid) {
        SendToGrid(Key, Shift);
        Key = 0;
    }
}

bool TCustomGridInplaceEdit::event(QEvent* E) {
    // Tab and Shift+Tab belong to the grid, not to the focus chain.
    if (E->type() == QEvent::KeyPress) {
        auto* K = static_cast<QKeyEvent*>(E);
        // QWidget's event handling tries the focus chain before keyPressEvent, so the key is
        // delivered directly.
        if ((K->key() == Qt::Key_Tab || K->key() == Qt::Key_Backtab) && (FGrid->Options() & goTabs)) {
            keyPressEvent(K);
            return true;
        }
    }
    return QLineEdit::event(E);
}

bool TCustomGridInplaceEdit::focusNextPrevChild(bool Next) {
    // Answering false says that no other widget took the focus, which leaves Tab to the key
    // handling.
    if (FGrid->Options() & goTabs) return false;
    return QLineEdit::focusNextPrevChild(Next);
}

void TCustomGridInplaceEdit::keyPressEvent(QKeyEvent* E) {
    struct TCommandKey {
        QKeySequence::StandardKey Key;
        TEditCommand Command;
    };
    static const TCommandKey CommandKeys[] = {
        {QKeySequence::Copy, TEditCommand::Copy},
        {QKeySequence::Cut, TEditCommand::Cut},
        {QKeySequence::Paste, TEditCommand::Paste},
        {QKeySequence::Undo, TEditCommand::Undo},
    };
    // Tested before KeyDown, so that these shortcuts stay with the editor, and run through
    // EditCommand, so that cut, paste and undo ask EditCanModify first.
    for (const TCommandKey& C : CommandKeys)
        if (E->matches(C.Key)) {
            EditCommand(C.Command);
            E->accept();
            return;
        }
    QPointer<TCustomGridInplaceEdit> Self(this);
    int Key = E->key();
    KeyDown(Key, E->modifiers());
    // KeyDown may have destroyed the editor through the grid.
    if (!Self) return;
    if (Key == 0) {
        E->accept();
        return;
    }
    // Keys that would change the text are swallowed when the grid refuses the character or the
    // cell may not change. Caret movement and selection are not held up here.
    if (IsEditingKey(E)) {
        const QString T = E->text();
        if ((!T.isEmpty() && T.at(0).isPrint() && !FGrid->CanEditAcceptKey(T.at(0))) || !EditCanModify()) {
            E->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(E);
}

void TCustomGridInplaceEdit::inputMethodEvent(QInputMethodEvent* E) {
    // Composed text changes the cell like typed text: only when the cell may change.
    if (!E->commitString().isEmpty() && !EditCanModify()) {
        E->accept();
        return;
    }
    QLineEdit::inputMethodEvent(E);
}

void TCustomGridInplaceEdit::contextMenuEvent(QContextMenuEvent* E) {
    // The standard menu's items, known by their (translated) texts.
    static const std::pair<const char*, TEditCommand> Routed[] = {
        {"Cu&t", TEditCommand::Cut},     {"&Copy", TEditCommand::Copy}, {"&Paste", TEditCommand::Paste},
        {"Delete", TEditCommand::Clear}, {"&Undo", TEditCommand::Undo},
    };
    // popup returns at once, so the menu must delete itself when it closes.
    QMenu* M = createStandardContextMenu();
    M->setAttribute(Qt::WA_DeleteOnClose);
    // Menu texts may carry the shortcut after a tab, so the part before it is compared. Items
    // without a match in the table keep the action the line edit gave them.
    for (QAction* A : M->actions())
        for (const auto& [Name, Command] : Routed)
            if (A->text().section(u'\t', 0, 0) == QCoreApplication::translate("QLineEdit", Name)) {
                // Without this the line edit's own slot would run too, doing the command twice and
                // without the check in EditCommand.
                QObject::disconnect(A, &QAction::triggered, nullptr, nullptr);
                connect(A, &QAction::triggered, this, [this, Command = Command] { EditCommand(Command); });
            }
    M->popup(E->globalPos());
    E->accept();
}

void TCustomGridInplaceEdit::focusInEvent(QFocusEvent* E) {
    QLineEdit::focusInEvent(E);
    // The cell is painted differently with and without focus, and the editor's focus counts as the
    // grid's (see HasFocusHere).
    FGrid->InvalidateCell(FGrid->Col(), FGrid->Row());
}

void TCustomGridInplaceEdit::focusOutEvent(QFocusEvent* E) {
    QLineEdit::focusOutEvent(E);
    FGrid->InvalidateCell(FGrid->Col(), FGrid->Row());
}

// ---------------------------------------------------------------------------------------------
// Grid: counts and sizes

TCustomGrid::TCustomGrid(QWidget* Parent) : QAbstractScrollArea(Parent) {
    FColWidths.fill(FDefaultColWidth, 5);
    FRowHeights.fill(FDefaultRowHeight, 5);
    setFocusPolicy(Qt::StrongFocus);
    // mouseMoveEvent needs moves without a pressed button to show the sizing cursor over an edge.
    viewport()->setMouseTracking(true);
    for (Qt::Orientation Bar : {Qt::Vertical, Qt::Horizontal}) {
        QScrollBar* B = Bar == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
        // actionTriggered tells line, page and end steps apart, which a changed value alone would
        // not.
        connect(B, &QAbstractSlider::actionTriggered, this,
                [this, Bar](int Action) { BarAction(Bar, Action); });
        connect(B, &QAbstractSlider::sliderReleased, this, [this, Bar] { BarReleased(Bar); });
    }
    FScrollTimer = new QTimer(this);
    // Only prepared here: mouseMoveEvent starts the timer when a selecting drag leaves the
    // viewport.
    FScrollTimer->setInterval(60);
    connect(FScrollTimer, &QTimer::timeout, this, &TCustomGrid::TimedScrollTick);
    UpdateScrollBars();
}

TCustomGrid::~TCustomGrid() = default;

// Keeps at least one column, and at least one that is not fixed: with 2 fixed columns, a count of
// 2 lowers the fixed ones to 1. The qBound calls on the current cell and the view need FFixedCols
// to stay below the count.
void TCustomGrid::SetColCount(int Value) {
    Value = qMax(Value, 1);
    if (Value == ColCount()) return;
    if (FFixedCols >= Value) FFixedCols = Value - 1;
    // Columns that remain keep their widths; added ones get the default.
    FColWidths.resize(Value, FDefaultColWidth);
    FinishCountChange();
}

void TCustomGrid::SetRowCount(int Value) {
    Value = qMax(Value, 1);
    if (Value == RowCount()) return;
    if (FFixedRows >= Value) FFixedRows = Value - 1;
    FRowHeights.resize(Value, FDefaultRowHeight);
    FinishCountChange();
}

// A bad count throws and changes nothing, whereas SetColCount adjusts the value it is given.
void TCustomGrid::SetFixedCols(int Value) {
    if (Value < 0 || Value >= ColCount())
        throw EInvalidGridOperation(QStringLiteral("固定列の数は列の数より小さくしてください"));
    if (Value == FFixedCols) return;
    FFixedCols = Value;
    FinishCountChange();
}

void TCustomGrid::SetFixedRows(int Value) {
    if (Value < 0 || Value >= RowCount())
        throw EInvalidGridOperation(QStringLiteral("固定行の数は行の数より小さくしてください"));
    if (Value == FFixedRows) return;
    FFixedRows = Value;
    FinishCountChange();
}

// The common last step after a change of counts, sizes, line width or options. The current cell
// and the view are brought into range first, because the scroll bars are computed from FTopLeft
// and the editor's place from both. FTopLeft is set directly, so TopLeftChanged is not called from
// here.
void TCustomGrid::FinishCountChange() {
    ClampCurrent();
    FTopLeft.X = qBound(FFixedCols, FTopLeft.X, MaxLeftCol());
    FTopLeft.Y = qBound(FFixedRows, FTopLeft.Y, MaxTopRow());
    UpdateScrollBars();
    PlaceEditor();
    InvalidateGrid();
}

void TCustomGrid::ClampCurrent() {
    FCurrent.X = qBound(FFixedCols, FCurrent.X, ColCount() - 1);
    FCurrent.Y = qBound(FFixedRows, FCurrent.Y, RowCount() - 1);
}

// Overwrites widths set one by one as well, not just those that still had the old default.
void TCustomGrid::SetDefaultColWidth(int Value) {
    FDefaultColWidth = Value;
    FColWidths.fill(Value);
    FinishCountChange();
}

void TCustomGrid::SetDefaultRowHeight(int Value) {
    FDefaultRowHeight = Value;
    FRowHeights.fill(Value);
    FinishCountChange();
}

// An index outside the grid answers the default width; the setter throws for it.
int TCustomGrid::ColWidths(int ACol) const {
    return ACol >= 0 && ACol < ColCount() ? FColWidths.at(ACol) : FDefaultColWidth;
}

void TCustomGrid::SetColWidths(int ACol, int Value) {
    if (ACol < 0 || ACol >= ColCount()) throw EListIndexError(ACol);
    if (FColWidths.at(ACol) == Value) return;
    FColWidths[ACol] = Value;
    FinishCountChange();
}

int TCustomGrid::RowHeights(int ARow) const {
    return ARow >= 0 && ARow < RowCount() ? FRowHeights.at(ARow) : FDefaultRowHeight;
}

void TCustomGrid::SetRowHeights(int ARow, int Value) {
    if (ARow < 0 || ARow >= RowCount()) throw EListIndexError(ARow);
    if (FRowHeights.at(ARow) == Value) return;
    FRowHeights[ARow] = Value;
    FinishCountChange();
}

void TCustomGrid::SetGridLineWidth(int Value) {
    FGridLineWidth = qMax(0, Value);
    FinishCountChange();
}

void TCustomGrid::SetOptions(TGridOptions Value) {
    if (Value == FOptions) return;
    FOptions = Value;
    // Editing may have just been forbidden, and HideEditor then still writes the text back. An
    // always-shown editor appears at once only when the grid has the focus; otherwise focusInEvent
    // brings it up.
    if (!CanEditShow())
        HideEditor();
    else if ((FOptions & goAlwaysShowEditor) && HasFocusHere())
        ShowEditor();
    FinishCountChange();
}

void TCustomGrid::SetDefaultDrawing(bool Value) {
    FDefaultDrawing = Value;
    InvalidateGrid();
}

QColor TCustomGrid::Color() const {
    return palette().color(QPalette::Base);
}
QColor TCustomGrid::FixedColor() const {
    return palette().color(QPalette::Button);
}

// ---------------------------------------------------------------------------------------------
// Geometry

int TCustomGrid::LineV() const {
    // A line that is switched off takes no room. Positions, hit tests and painting take their line
    // widths from these four methods, which keeps them in step.
    return (FOptions & goVertLine) ? FGridLineWidth : 0;
}
int TCustomGrid::LineH() const {
    return (FOptions & goHorzLine) ? FGridLineWidth : 0;
}
int TCustomGrid::FixedLineV() const {
    return (FOptions & goFixedVertLine) ? FGridLineWidth : 0;
}
int TCustomGrid::FixedLineH() const {
    return (FOptions & goFixedHorzLine) ? FGridLineWidth : 0;
}

// Answers -1 for a column that has no place on screen: out of range, of width 0, scrolled away, or
// starting beyond the right edge. With one fixed column of 20, lines of 1, widths of 64 and
// FTopLeft.X at 3, column 3 starts at 21, column 4 at 86, and columns 1 and 2 give -1.
int TCustomGrid::ColLeft(int ACol) const {
    if (ACol < 0 || ACol >= ColCount() || (ACol >= FFixedCols && ACol < FTopLeft.X)) return -1;
    const int W = viewport()->width();
    int X = 0;
    auto Step = [&](int C) {
        // A column of width 0 is hidden and takes no line either.
        if (FColWidths.at(C) > 0) X += FColWidths.at(C) + (C < FFixedCols ? FixedLineV() : LineV());
    };
    for (int C = 0; C < FFixedCols && X < W; ++C) {
        if (C == ACol) return FColWidths.at(C) > 0 ? X : -1;
        Step(C);
    }
    for (int C = FTopLeft.X; C < ColCount() && X < W; ++C) {
        if (C == ACol) return FColWidths.at(C) > 0 ? X : -1;
        Step(C);
    }
    return -1;
}

// The row counterpart of ColLeft, with the same meaning of -1.
int TCustomGrid::RowTop(int ARow) const {
    if (ARow < 0 || ARow >= RowCount() || (ARow >= FFixedRows && ARow < FTopLeft.Y)) return -1;
    const int H = viewport()->height();
    int Y = 0;
    auto Step = [&](int R) {
        if (FRowHeights.at(R) > 0) Y += FRowHeights.at(R) + (R < FFixedRows ? FixedLineH() : LineH());
    };
    for (int R = 0; R < FFixedRows && Y < H; ++R) {
        if (R == ARow) return FRowHeights.at(R) > 0 ? Y : -1;
        Step(R);
    }
    for (int R = FTopLeft.Y; R < RowCount() && Y < H; ++R) {
        if (R == ARow) return FRowHeights.at(R) > 0 ? Y : -1;
        Step(R);
    }
    return -1;
}

// The rectangle leaves out the grid lines and is not cut at the viewport's edge, so a partly
// visible cell has its full size. An empty rectangle means that the cell is not on screen.
QRect TCustomGrid::CellRect(int ACol, int ARow) const {
    const int X = ColLeft(ACol);
    const int Y = RowTop(ARow);
    if (X < 0 || Y < 0) return QRect();
    return QRect(X, Y, FColWidths.at(ACol), FRowHeights.at(ARow));
}

TGridCoord TCustomGrid::MouseCoord(int X, int Y) const {
    TGridCoord R;
    auto Find = [](int P, int Fixed, int First, const QVector<int>& Sizes, int FixedLine, int Line,
                   int Extent) {
        int Pos = 0;
        auto Try = [&](int I) {
            if (Sizes.at(I) <= 0) return false;
            // The line after a cell belongs to it: a cell at 0 of width 64 with a line of 1 takes
            // the pixels 0 to 64, and the next starts at 65.
            const int Next = Pos + Sizes.at(I) + (I < Fixed ? FixedLine : Line);
            if (P >= Pos && P < Next) return true;
            Pos = Next;
            return false;
        };
        if (P < 0 || P >= Extent) return -1;
        for (int I = 0; I < Fixed; ++I)
            if (Try(I)) return I;
        for (int I = First; I < Sizes.size() && Pos < Extent; ++I)
            if (Try(I)) return I;
        return -1;
    };
    R.X = Find(X, FFixedCols, FTopLeft.X, FColWidths, FixedLineV(), LineV(), viewport()->width());
    R.Y = Find(Y, FFixedRows, FTopLeft.Y, FRowHeights, FixedLineH(), LineH(), viewport()->height());
    // A hit on one axis alone does not count; callers can test X by itself for a miss.
    if (R.X < 0 || R.Y < 0) return TGridCoord();
    return R;
}

namespace {

// Space the fixed entries take, and how many entries from First on fit wholly in Extent.
int FixedExtent(const QVector<int>& Sizes, int Fixed, int Line) {
    int E = 0;
    for (int I = 0; I < Fixed; ++I)
        if (Sizes.at(I) > 0) E += Sizes.at(I) + Line;
    return E;
}

// With sizes of 64 and a line of 1, an Avail of 194 holds three entries (64 + 1 + 64 + 1 + 64) and
// 193 holds two. Hidden entries are counted although they take no room, because ClampInView
// compares the result with a distance between indexes.
int FullyVisible(const QVector<int>& Sizes, int First, int Line, int Avail) {
    int N = 0;
    int Used = 0;
    for (int I = First; I < Sizes.size(); ++I) {
        const int S = Sizes.at(I) > 0 ? Sizes.at(I) + Line : 0;
        // The line after the last entry may fall outside.
        if (Used + S - Line > Avail && Sizes.at(I) > 0) break;
        Used += S;
        ++N;
    }
    return N;
}

// The smallest first entry from which the remaining ones fill Avail.
int MaxFirst(const QVector<int>& Sizes, int Fixed, int Line, int Avail) {
    const int Count = int(Sizes.size());
    int First = Count;
    int Used = 0;
    // Walks back from the last entry while the entries still fit. With 10 entries of 64, a line of
    // 1, 1 fixed and an Avail of 194, entries 9, 8 and 7 fit and the answer is 7. The last entry
    // is taken even when it is larger than Avail, so that it can still be scrolled to.
    while (First > Fixed) {
        const int S = Sizes.at(First - 1) > 0 ? Sizes.at(First - 1) + Line : 0;
        if (Used + S - Line > Avail && First < Count) break;
        Used += S;
        --First;
    }
    return qBound(Fixed, First, qMax(Fixed, Count - 1));
}

}  // namespace

int TCustomGrid::VisibleColCount() const {
    return FullyVisible(FColWidths, FTopLeft.X, LineV(),
                        viewport()->width() - FixedExtent(FColWidths, FFixedCols, FixedLineV()));
}

int TCustomGrid::VisibleRowCount() const {
    return FullyVisible(FRowHeights, FTopLeft.Y, LineH(),
                        viewport()->height() - FixedExtent(FRowHeights, FFixedRows, FixedLineH()));
}

int TCustomGrid::MaxTopRow() const {
    return MaxFirst(FRowHeights, FFixedRows, LineH(),
                    viewport()->height() - FixedExtent(FRowHeights, FFixedRows, FixedLineH()));
}

int TCustomGrid::MaxLeftCol() const {
    return MaxFirst(FColWidths, FFixedCols, LineV(),
                    viewport()->width() - FixedExtent(FColWidths, FFixedCols, FixedLineV()));
}

// Sizing starts only in the fixed area: column edges within the fixed rows, row edges within the
// fixed columns. Without fixed rows FixedH is 0 and no column can be sized. The lowest index
// within the margin wins, and Index is left alone when nothing is hit.
TGridState TCustomGrid::CalcSizingState(int X, int Y, int* Index) const {
    const int FixedW = FixedExtent(FColWidths, FFixedCols, FixedLineV());
    const int FixedH = FixedExtent(FRowHeights, FFixedRows, FixedLineH());
    if ((FOptions & goColSizing) && Y >= 0 && Y < FixedH) {
        for (int C = 0; C < ColCount(); ++C) {
            const int L = ColLeft(C);
            if (L < 0) continue;
            if (qAbs(X - (L + FColWidths.at(C))) <= SizingMargin) {
                if (Index) *Index = C;
                return TGridState::gsColSizing;
            }
        }
    }
    if ((FOptions & goRowSizing) && X >= 0 && X < FixedW) {
        for (int R = 0; R < RowCount(); ++R) {
            const int T = RowTop(R);
            if (T < 0) continue;
            if (qAbs(Y - (T + FRowHeights.at(R))) <= SizingMargin) {
                if (Index) *Index = R;
                return TGridState::gsRowSizing;
            }
        }
    }
    return TGridState::gsNormal;
}

// ---------------------------------------------------------------------------------------------
// Current cell and scrolling

void TCustomGrid::SetTopRow(int Value) {
    MoveTopLeft(FTopLeft.X, Value);
}
void TCustomGrid::SetLeftCol(int Value) {
    MoveTopLeft(Value, FTopLeft.Y);
}

// Scrolling by the bars, by the properties and by the current cell ends here, so callers may pass
// targets out of range. TopLeftChanged is called when the view really moved, with FTopLeft already
// new but the scroll bars not yet.
void TCustomGrid::MoveTopLeft(int ALeft, int ATop) {
    ALeft = qBound(FFixedCols, ALeft, MaxLeftCol());
    ATop = qBound(FFixedRows, ATop, MaxTopRow());
    if (ALeft == FTopLeft.X && ATop == FTopLeft.Y) return;
    FTopLeft = {ALeft, ATop};
    TopLeftChanged();
    UpdateScrollBars();
    // The editor is a widget of its own and does not move with the painted cells.
    PlaceEditor();
    InvalidateGrid();
}

// Scrolls as little as needed to show the current cell. A cell before the view becomes its first;
// for one behind it the view advances step by step.
void TCustomGrid::ClampInView() {
    int Left = FTopLeft.X;
    int Top = FTopLeft.Y;
    if (FCurrent.X < Left) Left = FCurrent.X;
    if (FCurrent.Y < Top) Top = FCurrent.Y;
    const int AvailW = viewport()->width() - FixedExtent(FColWidths, FFixedCols, FixedLineV());
    const int AvailH = viewport()->height() - FixedExtent(FRowHeights, FFixedRows, FixedLineH());
    // With three columns fitting, Left at 1 and the current column at 6, this stops at Left 4,
    // where 4, 5 and 6 are in view. The first test ends the loop at the current column when that
    // is wider than the space.
    while (Left < FCurrent.X && FullyVisible(FColWidths, Left, LineV(), AvailW) < FCurrent.X - Left + 1)
        ++Left;
    while (Top < FCurrent.Y && FullyVisible(FRowHeights, Top, LineH(), AvailH) < FCurrent.Y - Top + 1) ++Top;
    MoveTopLeft(Left, Top);
}

// Targets outside the grid are clamped to the nearest cell that is not fixed, so callers simply
// add their steps. A call for the cell that is already current does not ask SelectCell, but can
// still scroll it into view.
void TCustomGrid::FocusCell(int ACol, int ARow, bool Show) {
    ACol = qBound(FFixedCols, ACol, ColCount() - 1);
    ARow = qBound(FFixedRows, ARow, RowCount() - 1);
    if (ACol == FCurrent.X && ARow == FCurrent.Y) {
        if (Show) ClampInView();
        return;
    }
    // The hook may refuse, and up to here nothing has changed.
    if (!SelectCell(ACol, ARow)) return;
    // Must come before FCurrent changes: UpdateText writes to the current cell, and later the text
    // would land in the new one.
    UpdateText();
    if (!(FOptions & goAlwaysShowEditor)) HideEditor();
    const TGridCoord Old = FCurrent;
    FCurrent = {ACol, ARow};
    // Row selection marks the whole row, so both rows are repainted and not just two cells.
    if (FOptions & goRowSelect) {
        InvalidateRow(Old.Y);
        InvalidateRow(ARow);
    } else {
        InvalidateCell(Old.X, Old.Y);
        InvalidateCell(ACol, ARow);
    }
    if (Show) ClampInView();
    // An editor that stays shown moves to the new cell here and loads its text.
    PlaceEditor();
}

void TCustomGrid::InvalidateCell(int ACol, int ARow) {
    const QRect R = CellRect(ACol, ARow);
    if (!R.isEmpty()) viewport()->update(R.adjusted(-1, -1, FGridLineWidth + 1, FGridLineWidth + 1));
}

void TCustomGrid::InvalidateCol(int ACol) {
    const int X = ColLeft(ACol);
    if (X >= 0) viewport()->update(QRect(X, 0, FColWidths.at(ACol) + FGridLineWidth, viewport()->height()));
}

void TCustomGrid::InvalidateRow(int ARow) {
    const int Y = RowTop(ARow);
    if (Y >= 0) viewport()->update(QRect(0, Y, viewport()->width(), FRowHeights.at(ARow) + FGridLineWidth));
}

void TCustomGrid::InvalidateGrid() {
    viewport()->update();
}

void TCustomGrid::MoveColumn(int FromIndex, int ToIndex) {
    if (FromIndex == ToIndex) return;
    if (FromIndex < 0 || FromIndex >= ColCount()) throw EListIndexError(FromIndex);
    if (ToIndex < 0 || ToIndex >= ColCount()) throw EListIndexError(ToIndex);
    // Written back while the column numbers still mean what they did when the text was typed.
    UpdateText();
    FColWidths.move(FromIndex, ToIndex);
    ColumnMoved(FromIndex, ToIndex);
    PlaceEditor();
    InvalidateGrid();
}

void TCustomGrid::MoveRow(int FromIndex, int ToIndex) {
    if (FromIndex == ToIndex) return;
    if (FromIndex < 0 || FromIndex >= RowCount()) throw EListIndexError(FromIndex);
    if (ToIndex < 0 || ToIndex >= RowCount()) throw EListIndexError(ToIndex);
    // As in MoveColumn, the typed text must be stored before the rows change places.
    UpdateText();
    FRowHeights.move(FromIndex, ToIndex);
    RowMoved(FromIndex, ToIndex);
    PlaceEditor();
    InvalidateGrid();
}

// ---------------------------------------------------------------------------------------------
// Editor host

void TCustomGrid::TakeFocusBack() {
    // The editor was just hidden: taking the focus must not show it again.
    const bool Old = FTakingFocusBack;
    // focusInEvent tests this flag. The old value is put back, not false, so that a nested call
    // does not clear it too early.
    FTakingFocusBack = true;
    setFocus();
    FTakingFocusBack = Old;
}

// While a cell is edited the editor holds the focus, and the grid must still count as focused for
// painting and for SetOptions.
bool TCustomGrid::HasFocusHere() const {
    return hasFocus() || (FInplaceEdit && FInplaceEdit->hasFocus());
}

void TCustomGrid::SetEditorMode(bool Value) {
    if (Value)
        ShowEditor();
    else
        HideEditor();
}

void TCustomGrid::ShowEditor() {
    if (!CanEditShow()) return;
    // The editor is created on first use and kept; other methods must allow for it being null.
    if (!FInplaceEdit) FInplaceEdit = CreateEditor();
    if (!FInplaceEdit) return;
    // The mode says that editing is wanted; PlaceEditor decides whether the editor can be seen.
    // With the current cell scrolled out of view the mode stays on, and the editor comes back with
    // the cell.
    FEditorMode = true;
    PlaceEditor();
}

void TCustomGrid::HideEditor() {
    if (!FEditorMode) return;
    // Must run before the mode is cleared and the editor hidden, since UpdateText does nothing
    // after either.
    UpdateText();
    FEditorMode = false;
    if (FInplaceEdit) {
        // Asked before hide, because a hidden widget loses the focus.
        const bool HadFocus = FInplaceEdit->hasFocus();
        FInplaceEdit->hide();
        if (HadFocus) TakeFocusBack();
    }
    InvalidateCell(FCurrent.X, FCurrent.Y);
}

void TCustomGrid::PlaceEditor() {
    if (!FInplaceEdit) return;
    const QRect R = CellRect(FCurrent.X, FCurrent.Y);
    // Hides the editor when there is no cell to lay it on. Only when editing is no longer allowed
    // does the mode end as well.
    if (!FEditorMode || R.isEmpty() || !CanEditShow()) {
        if (FInplaceEdit->isVisible()) {
            const bool HadFocus = FInplaceEdit->hasFocus();
            FInplaceEdit->hide();
            if (HadFocus) TakeFocusBack();
        }
        if (!CanEditShow()) FEditorMode = false;
        return;
    }
    // The text is loaded again only for a new place or a new appearance. Doing it on each call
    // would disturb the caret and the selection while the user types.
    const bool Moved = FInplaceEdit->geometry() != R || !FInplaceEdit->isVisible();
    FInplaceEdit->setGeometry(R);
    if (Moved) FInplaceEdit->UpdateContents();
    if (!FInplaceEdit->isVisible()) {
        // The editor takes the focus from the grid alone, so showing it does not pull the focus
        // from another widget.
        const bool Focus = hasFocus();
        FInplaceEdit->show();
        if (Focus) FInplaceEdit->setFocus();
    }
}

void TCustomGrid::InvalidateEditor() {
    if (FInplaceEdit && FEditorMode && FInplaceEdit->isVisible()) FInplaceEdit->UpdateContents();
}

void TCustomGrid::UpdateText() {
    // Text in a hidden editor may belong to another cell and is not written.
    if (FEditorMode && FInplaceEdit && FInplaceEdit->isVisible())
        SetEditText(FCurrent.X, FCurrent.Y, FInplaceEdit->text());
}

bool TCustomGrid::CanEditShow() const {
    // Row selection rules out editing even when goEditing is set, and fixed cells cannot be
    // edited.
    return (FOptions & goEditing) && !(FOptions & goRowSelect) && FCurrent.X >= FFixedCols &&
           FCurrent.Y >= FFixedRows;
}

// This and the following hooks up to CreateEditor are neutral defaults: changes are allowed, every
// character is accepted, the text is empty, new text is dropped, and a limit of 0 lets
// UpdateContents use its own maximum.
bool TCustomGrid::CanEditModify() {
    return true;
}
bool TCustomGrid::CanEditAcceptKey(QChar) const {
    return true;
}
QString TCustomGrid::GetEditText(int, int) {
    return QString();
}
void TCustomGrid::SetEditText(int, int, const QString&) {}
int TCustomGrid::GetEditLimit() {
    return 0;
}
TEditStyle TCustomGrid::GetEditStyle(int, int) {
    return TEditStyle::esSimple;
}
TCustomGridInplaceEdit* TCustomGrid::CreateEditor() {
    return new TCustomGridInplaceEdit(this);
}

void TCustomGrid::DrawCell(QPainter*, int, int, const QRect&, TGridDrawState) {}
bool TCustomGrid::SelectCell(int, int) {
    return true;
}
void TCustomGrid::TopLeftChanged() {}
void TCustomGrid::ColWidthsChanged() {}
void TCustomGrid::RowHeightsChanged() {}
void TCustomGrid::ColumnMoved(int, int) {}
void TCustomGrid::RowMoved(int, int) {}

// ---------------------------------------------------------------------------------------------
// Scroll bars

void TCustomGrid::SetScrollInfo(Qt::Orientation Bar, int Min, int Max, int Page, int Pos) {
    QScrollBar* B = Bar == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    const bool Old = FSettingBars;
    // While this is set BarAction ignores the bars, so setting them cannot scroll the grid again.
    FSettingBars = true;
    if (B->minimum() != Min || B->maximum() != Max) B->setRange(Min, Max);
    if (Page > 0 && B->pageStep() != Page) B->setPageStep(Page);
    if (B->singleStep() != 1) B->setSingleStep(1);
    // During an action a slider has its new position but still its old value. Testing both makes
    // sure that the position is put back even when the value already matches.
    if (B->sliderPosition() != Pos || B->value() != Pos) B->setValue(Pos);
    FSettingBars = Old;
}

void TCustomGrid::UpdateScrollBars() {
    UpdateScrollBar(Qt::Vertical);
    UpdateScrollBar(Qt::Horizontal);
}

void TCustomGrid::UpdateScrollBar(Qt::Orientation Bar) {
    // The bar counts scrolling entries only. With 1 fixed row and a MaxTopRow of 15 it runs from 0
    // to 14, and a top row of 4 is shown as 3.
    if (Bar == Qt::Vertical)
        SetScrollInfo(Bar, 0, MaxTopRow() - FFixedRows, qMax(1, VisibleRowCount()), FTopLeft.Y - FFixedRows);
    else
        SetScrollInfo(Bar, 0, MaxLeftCol() - FFixedCols, qMax(1, VisibleColCount()), FTopLeft.X - FFixedCols);
}

void TCustomGrid::ScrollBarAction(Qt::Orientation Bar, TScrollCode Code, int Pos) {
    const bool V = Bar == Qt::Vertical;
    const int First = V ? FTopLeft.Y : FTopLeft.X;
    const int Fixed = V ? FFixedRows : FFixedCols;
    // At least 1, or paging would stand still when not even one entry fits wholly.
    const int Page = qMax(1, V ? VisibleRowCount() : VisibleColCount());
    // The targets below may leave the range; MoveTopLeft clamps them. A page up of 5 from row 3
    // asks for -2 and ends at the first row that is not fixed.
    int To = First;
    switch (Code) {
        case TScrollCode::scLineUp:
            To = First - 1;
            break;
        case TScrollCode::scLineDown:
            To = First + 1;
            break;
        case TScrollCode::scPageUp:
            To = First - Page;
            break;
        case TScrollCode::scPageDown:
            To = First + Page;
            break;
        case TScrollCode::scTop:
            To = Fixed;
            break;
        case TScrollCode::scBottom:
            To = V ? MaxTopRow() : MaxLeftCol();
            break;
        case TScrollCode::scTrack:
            // Without goThumbTracking the view stays put during the drag, and BarReleased brings
            // it to the final place.
            if (!(FOptions & goThumbTracking)) return;
            // The reverse of UpdateScrollBar: position 3 with 1 fixed row means row 4.
            To = Fixed + Pos;
            break;
        case TScrollCode::scPosition:
            To = Fixed + Pos;
            break;
    }
    if (V)
        MoveTopLeft(FTopLeft.X, To);
    else
        MoveTopLeft(To, FTopLeft.Y);
}

void TCustomGrid::BarAction(Qt::Orientation Bar, int Action) {
    if (FSettingBars) return;
    QScrollBar* B = Bar == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    TScrollCode Code;
    switch (Action) {
        case QAbstractSlider::SliderSingleStepAdd:
            Code = TScrollCode::scLineDown;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            Code = TScrollCode::scLineUp;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            Code = TScrollCode::scPageDown;
            break;
        case QAbstractSlider::SliderPageStepSub:
            Code = TScrollCode::scPageUp;
            break;
        case QAbstractSlider::SliderToMinimum:
            Code = TScrollCode::scTop;
            break;
        case QAbstractSlider::SliderToMaximum:
            Code = TScrollCode::scBottom;
            break;
        case QAbstractSlider::SliderMove:
            // A move without a held thumb, such as one by the wheel over the bar, has no release
            // to follow and is therefore final at once.
            Code = B->isSliderDown() ? TScrollCode::scTrack : TScrollCode::scPosition;
            break;
        default:
            return;
    }
    ScrollBarAction(Bar, Code, B->sliderPosition());
    // The bar shows what the hook decided, not where the action would have put it.
    if (Code != TScrollCode::scTrack) UpdateScrollBar(Bar);
}

void TCustomGrid::BarReleased(Qt::Orientation Bar) {
    QScrollBar* B = Bar == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    // Ends a drag. The bar is set again afterwards even if the view did not move, so that the
    // thumb rests on the row or column really shown.
    ScrollBarAction(Bar, TScrollCode::scPosition, B->sliderPosition());
    UpdateScrollBar(Bar);
}

void TCustomGrid::TimedScroll(int Horz, int Vert) {
    // Moves the current cell and lets the view follow. At the edge of the grid FocusCell clamps
    // the target and nothing more happens.
    FocusCell(FCurrent.X + Horz, FCurrent.Y + Vert, true);
}

void TCustomGrid::TimedScrollTick() {
    // The timer stops itself once the drag has ended, and below once the mouse is back inside.
    if (FGridState != TGridState::gsSelecting) {
        FScrollTimer->stop();
        return;
    }
    const QRect R = viewport()->rect();
    // The last known mouse place gives the direction, so scrolling goes on while the mouse rests
    // outside. In a viewport 300 wide, x = -1 goes left and x = 300, the first pixel outside, goes
    // right.
    const int Horz = FLastMouse.x() < 0 ? -1 : (FLastMouse.x() >= R.width() ? 1 : 0);
    const int Vert = FLastMouse.y() < 0 ? -1 : (FLastMouse.y() >= R.height() ? 1 : 0);
    if (Horz == 0 && Vert == 0) {
        FScrollTimer->stop();
        return;
    }
    TimedScroll(Horz, Vert);
}

void TCustomGrid::MouseWheel(int Steps) {
    // The wheel moves the current cell, not just the view, so SelectCell can refuse the step.
    FocusCell(FCurrent.X, FCurrent.Y + Steps, true);
}

// ---------------------------------------------------------------------------------------------
// Painting

void TCustomGrid::paintEvent(QPaintEvent* E) {
    QPainter P(viewport());
    const QRect Clip = E->rect();
    P.fillRect(Clip, Color());
    const int W = viewport()->width();
    const int H = viewport()->height();
    const bool Focused = HasFocusHere();
    const QColor FixedLine = palette().color(QPalette::Dark);
    const QColor Line = palette().color(QPalette::Midlight);

    // Visits the fixed entries and then those from First on, as ColLeft and MouseCoord do, so
    // cells are painted where clicks find them. Visit answers where the next entry starts.
    auto Walk = [](int Count, int Fixed, int First, const QVector<int>& Sizes, int Extent, auto&& Visit) {
        int Pos = 0;
        for (int I = 0; I < Fixed && Pos < Extent; ++I)
            if (Sizes.at(I) > 0) Pos = Visit(I, Pos);
        for (int I = First; I < Count && Pos < Extent; ++I)
            if (Sizes.at(I) > 0) Pos = Visit(I, Pos);
    };
    Walk(RowCount(), FFixedRows, FTopLeft.Y, FRowHeights, H, [&](int R, int Y) {
        const int RH = FRowHeights.at(R);
        const int LH = R < FFixedRows ? FixedLineH() : LineH();
        Walk(ColCount(), FFixedCols, FTopLeft.X, FColWidths, W, [&](int C, int X) {
            const int CW = FColWidths.at(C);
            const int LV = C < FFixedCols ? FixedLineV() : LineV();
            const QRect Cell(X, Y, CW, RH);
            const bool Fixed = C < FFixedCols || R < FFixedRows;
            // Cells outside the area to repaint are not drawn, but their size still counts for the
            // position of the next one.
            if (Cell.adjusted(0, 0, LV, LH).intersects(Clip)) {
                TGridDrawState State = 0;
                if (Fixed) {
                    State |= gdFixed;
                } else {
                    const bool Current = C == FCurrent.X && R == FCurrent.Y;
                    // Row selection marks the whole row as selected, while the focus stays with
                    // the one current cell.
                    if (Current || ((FOptions & goRowSelect) && R == FCurrent.Y)) State |= gdSelected;
                    if (Current && Focused) State |= gdFocused;
                }
                P.save();
                // Keeps DrawCell from painting over neighbouring cells. The grid lines lie outside
                // this clip and are therefore drawn after restore.
                P.setClipRect(Cell);
                if (FDefaultDrawing) {
                    // The focused cell is normally left plain and gets a focus frame instead. It
                    // is highlighted too when goDrawFocusSelected or goRowSelect is set.
                    const bool Highlight =
                        (State & gdSelected) &&
                        (!(State & gdFocused) || (FOptions & (goDrawFocusSelected | goRowSelect)));
                    P.fillRect(Cell, Fixed ? FixedColor()
                                           : (Highlight ? palette().color(QPalette::Highlight) : Color()));
                    P.setPen(palette().color(Highlight ? QPalette::HighlightedText : QPalette::Text));
                }
                DrawCell(&P, C, R, Cell, State);
                if (FDefaultDrawing && (State & gdFocused) && !(FOptions & goRowSelect)) {
                    QStyleOptionFocusRect O;
                    O.initFrom(this);
                    O.rect = Cell;
                    O.backgroundColor = Color();
                    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &O, &P, this);
                }
                P.restore();
                const QColor LC = Fixed ? FixedLine : Line;
                // Both lines run through the corner where they meet, so no gap shows there.
                if (LV > 0) P.fillRect(QRect(X + CW, Y, LV, RH + LH), LC);
                if (LH > 0) P.fillRect(QRect(X, Y + RH, CW + LV, LH), LC);
            }
            return X + CW + LV;
        });
        return Y + RH + LH;
    });
    // The mark shows where the moved column will land: at the right edge of the target when moving
    // right, at its left edge when moving left. Column 2 dragged onto 5 ends up as column 5,
    // behind the old one.
    if (FGridState == TGridState::gsColMoving && FMovePos >= 0) {
        const int X = ColLeft(FMovePos);
        if (X >= 0)
            P.fillRect(QRect(FMovePos > FMoveIndex ? X + FColWidths.at(FMovePos) - 1 : X, 0, 2, H),
                       Qt::black);
    } else if (FGridState == TGridState::gsRowMoving && FMovePos >= 0) {
        const int Y = RowTop(FMovePos);
        if (Y >= 0)
            P.fillRect(QRect(0, FMovePos > FMoveIndex ? Y + FRowHeights.at(FMovePos) - 1 : Y, W, 2),
                       Qt::black);
    }
}

void TCustomGrid::resizeEvent(QResizeEvent* E) {
    QAbstractScrollArea::resizeEvent(E);
    // A larger viewport lowers the last useful top row and left column, so the view may have to
    // move back.
    FTopLeft.X = qBound(FFixedCols, FTopLeft.X, MaxLeftCol());
    FTopLeft.Y = qBound(FFixedRows, FTopLeft.Y, MaxTopRow());
    UpdateScrollBars();
    PlaceEditor();
}

void TCustomGrid::focusInEvent(QFocusEvent* E) {
    QAbstractScrollArea::focusInEvent(E);
    // Passes the focus on to an always-shown editor, except when the grid takes it back from one
    // that was just hidden; the two would otherwise hand it back and forth.
    if ((FOptions & goAlwaysShowEditor) && !FTakingFocusBack && CanEditShow()) {
        ShowEditor();
        if (FInplaceEdit && FInplaceEdit->isVisible()) FInplaceEdit->setFocus();
    }
    InvalidateCell(FCurrent.X, FCurrent.Y);
}

void TCustomGrid::focusOutEvent(QFocusEvent* E) {
    QAbstractScrollArea::focusOutEvent(E);
    InvalidateCell(FCurrent.X, FCurrent.Y);
}

bool TCustomGrid::focusNextPrevChild(bool Next) {
    // Keeps Tab out of the focus chain so that it arrives in KeyDown.
    if (FOptions & goTabs) return false;
    return QAbstractScrollArea::focusNextPrevChild(Next);
}

// ---------------------------------------------------------------------------------------------
// Keys

void TCustomGrid::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    // Called for keys typed in the grid and for those the editor passes on. Key becomes 0 when it
    // was used; otherwise the caller may go on to treat it as a character.
    const bool Ctrl = Shift & Qt::ControlModifier;
    const int Page = qMax(1, VisibleRowCount());
    int C = FCurrent.X;
    int R = FCurrent.Y;
    // From itself is tested too, hence the C + Dir in the calls. Hidden columns are skipped, and
    // -1 means there is none that way.
    auto NextVisibleCol = [this](int From, int Dir) {
        for (int I = From; I >= FFixedCols && I < ColCount(); I += Dir)
            if (FColWidths.at(I) > 0) return I;
        return -1;
    };
    switch (Key) {
        case Qt::Key_Up:
            --R;
            break;
        case Qt::Key_Down:
            ++R;
            break;
        case Qt::Key_PageUp:
            R -= Page;
            break;
        case Qt::Key_PageDown:
            R += Page;
            break;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const int Dir = Key == Qt::Key_Left ? -1 : 1;
            // With Ctrl the search runs inward from the far end: Ctrl+Left starts at the first
            // column that is not fixed and looks right for a visible one.
            const int N = Ctrl ? NextVisibleCol(Dir < 0 ? FFixedCols : ColCount() - 1, -Dir)
                               : NextVisibleCol(C + Dir, Dir);
            if (N >= 0) C = N;
            break;
        }
        case Qt::Key_Home:
            C = NextVisibleCol(FFixedCols, 1);
            if (Ctrl) R = FFixedRows;
            break;
        case Qt::Key_End:
            C = NextVisibleCol(ColCount() - 1, -1);
            if (Ctrl) R = RowCount() - 1;
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            // Key stays set here, so the caller sees the key as unused.
            if (!(FOptions & goTabs) || (Shift & Qt::AltModifier)) return;
            const int Dir = (Key == Qt::Key_Backtab || (Shift & Qt::ShiftModifier)) ? -1 : 1;
            int N = NextVisibleCol(C + Dir, Dir);
            // At the end of a row Tab goes on in the next one: with 5 columns, 1 of them fixed, it
            // leads from column 4 of row 2 to column 1 of row 3. Past the last or first row the
            // cell stays, but the key is used up.
            if (N < 0) {
                const int NR = R + Dir;
                if (NR < FFixedRows || NR >= RowCount()) break;
                R = NR;
                N = NextVisibleCol(Dir > 0 ? FFixedCols : ColCount() - 1, Dir);
            }
            if (N >= 0) C = N;
            break;
        }
        case Qt::Key_F2:
            ShowEditor();
            Key = 0;
            return;
        case Qt::Key_Escape:
            if (FEditorMode && FInplaceEdit && FInplaceEdit->isVisible()) {
                // HideEditor is not called here because it would first write the editor's text to
                // the cell. Without a visible editor the key is left to the caller.
                FInplaceEdit->UpdateContents();
                if (!(FOptions & goAlwaysShowEditor)) {
                    FEditorMode = false;
                    const bool HadFocus = FInplaceEdit->hasFocus();
                    FInplaceEdit->hide();
                    if (HadFocus) TakeFocusBack();
                }
                Key = 0;
            }
            return;
        default:
            return;
    }
    // Home and End find no column when all the scrolling ones are hidden; the current column is
    // kept then.
    if (C < 0) C = FCurrent.X;
    // FocusCell clamps the row, so page steps may run past either end.
    FocusCell(C, R, true);
    Key = 0;
}

void TCustomGrid::KeyPress(QChar& Key) {
    if (Key == u'\r') {
        // Enter opens and closes the editor. It is used up here even when there is nothing to open
        // or close.
        if ((FOptions & goEditing) && !(FOptions & goAlwaysShowEditor)) {
            if (FEditorMode)
                HideEditor();
            else
                ShowEditor();
        }
        Key = QChar();
        return;
    }
    if (!Key.isPrint() || !CanEditShow() || !CanEditAcceptKey(Key)) return;
    // Typing on a cell opens the editor with the old text selected, so the character inserted
    // below replaces that text.
    ShowEditor();
    if (!FInplaceEdit || !FInplaceEdit->isVisible()) return;
    FInplaceEdit->setFocus();
    // The editor stays open for a cell that may not change, but the character is dropped.
    if (!FInplaceEdit->EditCanModify()) return;
    FInplaceEdit->insert(QString(Key));
    SetEditText(FCurrent.X, FCurrent.Y, FInplaceEdit->text());
    Key = QChar();
}

void TCustomGrid::keyPressEvent(QKeyEvent* E) {
    QPointer<TCustomGrid> Self(this);
    int Key = E->key();
    KeyDown(Key, E->modifiers());
    // Key handling may have destroyed the grid through a hook.
    if (!Self) return;
    if (Key == 0) {
        E->accept();
        return;
    }
    QChar C;
    // These keys get fixed character codes and do not depend on the text the event carries.
    if (E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter)
        C = u'\r';
    else if (E->key() == Qt::Key_Escape)
        C = QChar(0x1b);
    else if (E->key() == Qt::Key_Backspace)
        C = QChar(0x08);
    else if (!E->text().isEmpty())
        C = E->text().at(0);
    // A key without a character, such as Shift by itself, goes to the base class.
    if (C.isNull()) {
        QAbstractScrollArea::keyPressEvent(E);
        return;
    }
    KeyPress(C);
    E->accept();
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TCustomGrid::mousePressEvent(QMouseEvent* E) {
    if (E->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(E);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint P = E->position().toPoint();
    FLastMouse = P;
    int Index = -1;
    // Edges are tested before cells, because the margin around an edge lies within the cells
    // beside it.
    const TGridState S = CalcSizingState(P.x(), P.y(), &Index);
    if (S != TGridState::gsNormal) {
        UpdateText();
        FGridState = S;
        FSizingIndex = Index;
        // The mouse position minus the size, so that the edge does not jump when caught a little
        // off. Pressed at 85 on a width of 64 this is 21, and a move to 101 gives a width of 80.
        FSizingOrigin =
            S == TGridState::gsColSizing ? P.x() - FColWidths.at(Index) : P.y() - FRowHeights.at(Index);
        return;
    }
    const TGridCoord Cell = MouseCoord(P.x(), P.y());
    if (Cell.X < 0) return;
    if (Cell.Y < FFixedRows && Cell.X >= FFixedCols && (FOptions & goColMoving)) {
        UpdateText();
        FGridState = TGridState::gsColMoving;
        FMoveIndex = FMovePos = Cell.X;
        return;
    }
    if (Cell.X < FFixedCols && Cell.Y >= FFixedRows && (FOptions & goRowMoving)) {
        UpdateText();
        FGridState = TGridState::gsRowMoving;
        FMoveIndex = FMovePos = Cell.Y;
        return;
    }
    if (Cell.X < FFixedCols || Cell.Y < FFixedRows) return;
    // Read before FocusCell changes the current cell: the first click selects, and a click on the
    // cell that already was current opens the editor.
    const bool WasCurrent = Cell == FCurrent;
    FocusCell(Cell.X, Cell.Y, true);
    FGridState = TGridState::gsSelecting;
    if ((FOptions & goEditing) && (WasCurrent || (FOptions & goAlwaysShowEditor))) ShowEditor();
}

void TCustomGrid::mouseDoubleClickEvent(QMouseEvent* E) {
    // Qt sends this event in place of the second press, so a double click selects the cell and
    // then opens the editor.
    mousePressEvent(E);
}

void TCustomGrid::mouseMoveEvent(QMouseEvent* E) {
    const QPoint P = E->position().toPoint();
    FLastMouse = P;
    switch (FGridState) {
        case TGridState::gsColSizing:
            // At least 1, since a column of width 0 is hidden and its edge could not be caught
            // again.
            SetColWidths(FSizingIndex, qMax(1, P.x() - FSizingOrigin));
            return;
        case TGridState::gsRowSizing:
            SetRowHeights(FSizingIndex, qMax(1, P.y() - FSizingOrigin));
            return;
        case TGridState::gsColMoving:
        case TGridState::gsRowMoving: {
            const bool Col = FGridState == TGridState::gsColMoving;
            // Only the axis of the move counts. The other is set to 0, so the drag goes on when
            // the mouse leaves the fixed row or column.
            const TGridCoord Cell = MouseCoord(Col ? P.x() : 0, Col ? 0 : P.y());
            const int Pos = Col ? Cell.X : Cell.Y;
            // Over fixed cells or outside the grid the last valid target is kept.
            if (Pos >= (Col ? FFixedCols : FFixedRows) && Pos != FMovePos) {
                FMovePos = Pos;
                InvalidateGrid();
            }
            return;
        }
        case TGridState::gsSelecting:
            if (!viewport()->rect().contains(P)) {
                // The timer then moves the current cell; back inside it is stopped.
                if (!FScrollTimer->isActive()) FScrollTimer->start();
            } else {
                FScrollTimer->stop();
            }
            return;
        case TGridState::gsNormal: {
            const TGridState S = CalcSizingState(P.x(), P.y());
            viewport()->setCursor(S == TGridState::gsColSizing   ? Qt::SplitHCursor
                                  : S == TGridState::gsRowSizing ? Qt::SplitVCursor
                                                                 : Qt::ArrowCursor);
            return;
        }
    }
}

void TCustomGrid::mouseReleaseEvent(QMouseEvent* E) {
    const TGridState S = FGridState;
    // Reset before the hooks below run, so that they find the grid at rest and the next painting
    // leaves out the move mark.
    FGridState = TGridState::gsNormal;
    FScrollTimer->stop();
    switch (S) {
        case TGridState::gsColSizing:
            // Told once at the end of the drag, not for each step of it.
            ColWidthsChanged();
            break;
        case TGridState::gsRowSizing:
            RowHeightsChanged();
            break;
        case TGridState::gsColMoving:
            InvalidateGrid();
            if (FMovePos >= 0 && FMovePos != FMoveIndex) MoveColumn(FMoveIndex, FMovePos);
            break;
        case TGridState::gsRowMoving:
            InvalidateGrid();
            if (FMovePos >= 0 && FMovePos != FMoveIndex) MoveRow(FMoveIndex, FMovePos);
            break;
        default:
            QAbstractScrollArea::mouseReleaseEvent(E);
            break;
    }
    FMoveIndex = FMovePos = -1;
}

void TCustomGrid::wheelEvent(QWheelEvent* E) {
    // A notch of the wheel is 120. Turning away from the user gives positive values, so 120
    // becomes -1, one row up, and -240 becomes 2 rows down; less than a full notch gives 0.
    const int Steps = -E->angleDelta().y() / 120;
    if (Steps != 0) MouseWheel(Steps);
    E->accept();
}
