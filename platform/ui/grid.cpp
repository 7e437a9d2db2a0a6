/*
 * Implements a string grid on top of QTableView. Texts, object pointers, column widths and row
 * heights live in the grid's own lists, counted from 0 with the fixed rows and columns included.
 * Qt sees only the data cells, so the model, the selection model and the delegate add or subtract
 * FFixedCols and FFixedRows at the border, and the two headers show the fixed part. Changes of
 * size or order must stand between the model's Begin and End calls. Keys run through KeyDown and
 * then KeyPress, first in the in-place editor when one is open, and edited text comes back through
 * SetEditText.
 */
#include "platform/ui/grid.h"

#include "platform/exception.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>

// The view shows the data cells; the fixed rows are the horizontal header (their texts one
// line each), the fixed columns the vertical header.
class TStringGridModel : public QAbstractTableModel {
public:
    explicit TStringGridModel(TStringGrid* Grid) : QAbstractTableModel(Grid), G(Grid) {}

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override {
        // A table has no child rows, so a valid parent gives 0. A grid of 5 rows with 1 fixed row
        // shows Qt 4 rows.
        return Parent.isValid() ? 0 : std::max(0, G->RowCount() - G->FFixedRows);
    }
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override {
        return Parent.isValid() ? 0 : std::max(0, G->FColCount - G->FFixedCols);
    }
    QVariant data(const QModelIndex& Index, int Role) const override {
        if (!Index.isValid() || (Role != Qt::DisplayRole && Role != Qt::EditRole)) return QVariant();
        // With one fixed row and one fixed column, the index at row 0, column 2 reads Cells(3, 1).
        return G->Cells(Index.column() + G->FFixedCols, Index.row() + G->FFixedRows);
    }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
        if (Role != Qt::DisplayRole) return QVariant();
        // One header section gathers the texts of all fixed rows over its column. With two fixed
        // rows and one fixed column, section 2 joins Cells(3, 0) and Cells(3, 1) with a line
        // break; the vertical header joins its texts with a blank.
        QStringList Texts;
        if (Orientation == Qt::Horizontal)
            for (int R = 0; R < G->FFixedRows; ++R) Texts << G->Cells(Section + G->FFixedCols, R);
        else
            for (int C = 0; C < G->FFixedCols; ++C) Texts << G->Cells(C, Section + G->FFixedRows);
        return Texts.join(Orientation == Qt::Horizontal ? u'\n' : u' ');
    }
    Qt::ItemFlags flags(const QModelIndex& Index) const override {
        if (!Index.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags F = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Qt opens an editor only on an item that carries the editable flag, so CanEditCell also
        // governs the editing that a double click starts.
        if (G->CanEditCell(Index.column() + G->FFixedCols, Index.row() + G->FFixedRows))
            F |= Qt::ItemIsEditable;
        return F;
    }

    // The base class keeps these calls protected; the wrappers let the grid announce a change
    // before it touches its lists and finish it afterwards.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void BeginInsertRows(int First, int Last) { beginInsertRows(QModelIndex(), First, Last); }
    void EndInsertRows() { endInsertRows(); }
    void BeginRemoveRows(int First, int Last) { beginRemoveRows(QModelIndex(), First, Last); }
    void EndRemoveRows() { endRemoveRows(); }
    void BeginInsertCols(int First, int Last) { beginInsertColumns(QModelIndex(), First, Last); }
    void EndInsertCols() { endInsertColumns(); }
    void BeginRemoveCols(int First, int Last) { beginRemoveColumns(QModelIndex(), First, Last); }
    void EndRemoveCols() { endRemoveColumns(); }
    bool BeginMoveRow(int From, int To) {
        // Qt wants the row before which the moved one is inserted, counted before the move. Moving
        // row 1 to place 3 therefore passes 4, while moving row 3 to place 1 passes 1. The result
        // is false when Qt refuses the move, and then EndMoveRow must not be called.
        return beginMoveRows(QModelIndex(), From, From, QModelIndex(), To > From ? To + 1 : To);
    }
    void EndMoveRow() { endMoveRows(); }
    bool BeginMoveCol(int From, int To) {
        return beginMoveColumns(QModelIndex(), From, From, QModelIndex(), To > From ? To + 1 : To);
    }
    void EndMoveCol() { endMoveColumns(); }
    // Takes grid coordinates and signals the part of the view that shows the cell. With one fixed
    // row and column, cell (3, 0) refreshes section 2 of the horizontal header, (0, 3) section 2
    // of the vertical one, and (3, 3) the model index at row 2, column 2.
    void CellChanged(int ACol, int ARow) {
        if (ARow < G->FFixedRows)
            emit headerDataChanged(Qt::Horizontal, ACol - G->FFixedCols, ACol - G->FFixedCols);
        else if (ACol < G->FFixedCols)
            emit headerDataChanged(Qt::Vertical, ARow - G->FFixedRows, ARow - G->FFixedRows);
        else {
            const QModelIndex I = index(ARow - G->FFixedRows, ACol - G->FFixedCols);
            emit dataChanged(I, I);
        }
    }

private:
    TStringGrid* G;
};

// Asks the grid before the current cell moves; the selection is the current cell (or row).
class TStringGridSelection : public QItemSelectionModel {
public:
    TStringGridSelection(QAbstractItemModel* Model, TStringGrid* Grid)
        : QItemSelectionModel(Model, Grid), G(Grid) {}

    void setCurrentIndex(const QModelIndex& Index, QItemSelectionModel::SelectionFlags Command) override {
        // FInSelect keeps the question from nesting: when the OnSelectCell handler itself moves
        // the current cell, that move goes through unasked. EnsureCurrent sets the same flag to
        // place the first cell silently.
        if (Index.isValid() && Index != currentIndex() && !G->FInSelect) {
            G->FInSelect = true;
            bool Ok = true;
            try {
                Ok = G->SelectCell(Index.column() + G->FFixedCols, Index.row() + G->FFixedRows);
            } catch (...) {
                // Without this reset, a handler that throws would leave the flag set, and later
                // moves would no longer ask the grid.
                G->FInSelect = false;
                throw;
            }
            G->FInSelect = false;
            // A refusal leaves both the current cell and the selection as they were; callers find
            // out by comparing currentIndex().
            if (!Ok) return;
        }
        // FOwn opens the select() overrides below for this one update. It is needed although the
        // base class is called directly, because the base version for a single index goes on to
        // the virtual one for a selection. The caller's flags do not shape the selection; it
        // becomes the current cell or its row.
        FOwn = true;
        QItemSelectionModel::setCurrentIndex(Index, NoUpdate);
        if (Index.isValid() && Command != NoUpdate)
            QItemSelectionModel::select(Index,
                                        ClearAndSelect | (G->FOptions & goRowSelect ? Rows : NoUpdate));
        FOwn = false;
    }
    void select(const QModelIndex& Index, QItemSelectionModel::SelectionFlags Command) override {
        // Selection requests from the view, for instance during a mouse drag, arrive with FOwn
        // false and are dropped, so the selection cannot drift away from the current cell.
        if (FOwn) QItemSelectionModel::select(Index, Command);
    }
    void select(const QItemSelection& Selection, QItemSelectionModel::SelectionFlags Command) override {
        if (FOwn) QItemSelectionModel::select(Selection, Command);
    }

private:
    TStringGrid* G;
    bool FOwn = false;
};

// Paints cells through the grid and gives it its in-place editor.
class TStringGridDelegate : public QStyledItemDelegate {
public:
    explicit TStringGridDelegate(TStringGrid* Grid) : QStyledItemDelegate(Grid), G(Grid) {}

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&,
                          const QModelIndex& Index) const override {
        const int C = Index.column() + G->FFixedCols, R = Index.row() + G->FFixedRows;
        TInplaceEdit* E = G->CreateEditor(Parent);
        // The style comes first because it builds the text field; until then the editor has
        // nothing to fill. Registering the editor in FInplaceEdit makes it visible to the grid's
        // key handling.
        E->SetEditStyle(G->GetEditStyle(C, R));
        G->FInplaceEdit = E;
        return E;
    }
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
        auto* E = static_cast<TInplaceEdit*>(Editor);
        const int C = Index.column() + G->FFixedCols, R = Index.row() + G->FFixedRows;
        // A stored text does not refill the editor that is showing the cell.
        if (E->FCol == C && E->FRow == R) return;
        // Fill notes the cell in FCol and FRow, which makes the check above work. When UpdateText
        // stores a text, the model's change signal leads the view back here, and a refill would
        // select everything and move the cursor while the user types.
        E->Fill(C, R);
    }
    void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
        auto* E = static_cast<TInplaceEdit*>(Editor);
        // The position is taken from Index again, as Qt's index follows the cell when rows or
        // columns move under an open editor. The text goes through the grid and not straight to
        // the model, so that OnSetEditText is called.
        E->FCol = Index.column() + G->FFixedCols;
        E->FRow = Index.row() + G->FFixedRows;
        E->UpdateText();
    }
    void updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option,
                              const QModelIndex&) const override {
        Editor->setGeometry(Option.rect);
    }
    void destroyEditor(QWidget* Editor, const QModelIndex&) const override {
        // The editor lives on until the event loop deletes it, perhaps while its own key handler
        // is still running. Clearing the pointer now is how HandleKey learns that the editing has
        // ended; the comparison spares an editor that has been registered since.
        if (G->FInplaceEdit == Editor) G->FInplaceEdit = nullptr;
        Editor->deleteLater();
    }
    // The style draws the background panel and the focus frame; between the two the grid draws the
    // contents. The painter is saved around PaintCell so that a pen or font set by a draw handler
    // does not carry over to the next cell.
    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        QStyleOptionViewItem O = Option;
        initStyleOption(&O, Index);
        O.text.clear();
        const QWidget* W = O.widget;
        QStyle* S = W ? W->style() : QApplication::style();
        S->drawPrimitive(QStyle::PE_PanelItemViewItem, &O, P, W);
        TGridDrawState State = 0;
        if (O.state & QStyle::State_Selected) State |= gdSelected;
        if (Index == G->currentIndex() && G->hasFocus()) State |= gdFocused;
        P->save();
        P->setPen(
            O.palette.color(O.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        G->PaintCell(P, O.rect, Index.column() + G->FFixedCols, Index.row() + G->FFixedRows, State);
        P->restore();
        if (O.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect F;
            // Only the common part of the option is copied, such as the palette, state and
            // rectangle; the focus option has a different type with its own fields.
            F.QStyleOption::operator=(O);
            F.rect = O.rect.adjusted(1, 1, -1, -1);
            F.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            F.backgroundColor = O.palette.color(QPalette::Highlight);
            S->drawPrimitive(QStyle::PE_FrameFocusRect, &F, P, W);
        }
    }
    // Keys are the editor's own; focus loss still ends the editing.
    bool eventFilter(QObject* Object, QEvent* Event) override {
        // The base filter would use Tab, Enter and Escape to commit or close the editor. Returning
        // false lets them travel on to TInplaceEdit, which offers them to the grid first.
        if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::ShortcutOverride) return false;
        return QStyledItemDelegate::eventFilter(Object, Event);
    }

private:
    TStringGrid* G;
};

namespace {

// The character a key press types, including Enter, Tab, Escape and Backspace.
QChar KeyChar(const QKeyEvent* E) {
    switch (E->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QChar(u'\r');
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return QChar(u'\t');
        case Qt::Key_Escape:
            return QChar(0x1b);
        case Qt::Key_Backspace:
            return QChar(0x08);
        default:
            break;
    }
    // The named keys above keep their character with modifiers, so Ctrl+Enter still gives '\r',
    // while Ctrl+A gives a null character and never reaches KeyPress.
    if (E->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return QChar();
    const QString T = E->text();
    if (T.isEmpty() || T.at(0).unicode() < 0x20 || T.at(0).unicode() == 0x7f) return QChar();
    return T.at(0);
}

bool IsPrintable(QChar C) {
    // Turns down the control characters that KeyChar can return, such as '\r' and Escape, and also
    // the null character, whose code is 0.
    return C.unicode() >= 0x20 && C.unicode() != 0x7f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TInplaceEdit

TInplaceEdit::TInplaceEdit(TStringGrid* Grid, QWidget* Parent) : QWidget(Parent), FGrid(Grid) {
    setAutoFillBackground(true);
}

void TInplaceEdit::SetEditStyle(TEditStyle Value) {
    // The style can be set once per editor; a second call would build a second layout and field.
    // Before the first call FEdit is null, and the text accessors answer with defaults or do
    // nothing.
    if (FEdit) return;
    FEditStyle = Value;
    auto* L = new QHBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);
    if (Value == TEditStyle::esPickList) {
        FPickList = new QComboBox(this);
        FPickList->setObjectName(QStringLiteral("PickList"));
        FPickList->setEditable(true);
        // Without a completer the typed text stays as it is, and NoInsert keeps Enter from adding
        // it to the list, which belongs to OnGetPickListItems.
        FPickList->setCompleter(nullptr);
        FPickList->setInsertPolicy(QComboBox::NoInsert);
        FPickList->setMaxVisibleItems(FDropDownRows);
        FPickList->setFrame(false);
        FEdit = FPickList->lineEdit();
        L->addWidget(FPickList);
        connect(FPickList, &QComboBox::activated, this, &TInplaceEdit::Activated);
        // An editable combo box is the focus proxy of its own line edit. Key presses thus arrive
        // at the combo box and clicks into the text at the line edit, so both need the filter.
        FPickList->installEventFilter(this);
        setFocusProxy(FPickList);
    } else {
        FEdit = new QLineEdit(this);
        FEdit->setFrame(false);
        L->addWidget(FEdit);
        if (Value == TEditStyle::esEllipsis) {
            FButton = new QToolButton(this);
            FButton->setObjectName(QStringLiteral("EditButton"));
            FButton->setText(QStringLiteral("..."));
            // A click on the button leaves the focus in the text field and so does not start the
            // focus-out handling.
            FButton->setFocusPolicy(Qt::NoFocus);
            L->addWidget(FButton);
            connect(FButton, &QToolButton::clicked, this, [this] { EditButtonClick(); });
        }
        setFocusProxy(FEdit);
    }
    FEdit->setObjectName(QStringLiteral("Edit"));
    FEdit->installEventFilter(this);
}

QString TInplaceEdit::Text() const {
    return FEdit ? FEdit->text() : QString();
}

void TInplaceEdit::SetText(const QString& Value) {
    if (FEdit) FEdit->setText(Value);
}

int TInplaceEdit::MaxLength() const {
    // 0 means that no limit was set. QLineEdit's default of 32767 stands for that, so the getter
    // and the setter translate between the two.
    return FEdit && FEdit->maxLength() != 32767 ? FEdit->maxLength() : 0;
}

void TInplaceEdit::SetMaxLength(int Value) {
    if (FEdit) FEdit->setMaxLength(Value > 0 ? Value : 32767);
}

bool TInplaceEdit::ReadOnly() const {
    return FEdit && FEdit->isReadOnly();
}

void TInplaceEdit::SetReadOnly(bool Value) {
    if (FEdit) FEdit->setReadOnly(Value);
}

void TInplaceEdit::SetDropDownRows(int Value) {
    // The value is kept as well, because it may be set before SetEditStyle creates the list.
    FDropDownRows = Value;
    if (FPickList) FPickList->setMaxVisibleItems(Value);
}

void TInplaceEdit::DropDown() {
    if (!FPickList || ListVisible()) return;
    DoGetPickListItems();
    FPickList->showPopup();
}

void TInplaceEdit::CloseUp(bool Accept) {
    if (!FPickList || !ListVisible()) return;
    // The highlighted row is read while the popup is still open, and is -1 when no row is
    // highlighted; accepting then only closes the list.
    const int Index = FPickList->view()->currentIndex().row();
    FPickList->hidePopup();
    if (Accept && Index >= 0) {
        SetText(FPickList->itemText(Index));
        ListAccepted(Index);
    }
}

bool TInplaceEdit::ListVisible() const {
    return FPickList && FPickList->view()->isVisible();
}

void TInplaceEdit::UpdateText() {
    // The grid may have shrunk since the editor was filled, so a position outside it stores
    // nothing. A text equal to the stored one is not passed on either, which spares the
    // OnSetEditText handler.
    if (FCol < 0 || FRow < 0 || FCol >= FGrid->ColCount() || FRow >= FGrid->RowCount()) return;
    const QString T = Text();
    if (T != FGrid->Cells(FCol, FRow)) FGrid->SetEditText(FCol, FRow, T);
}

// Decides for each key whether the text field keeps it or the grid gets it. Key set to 0 tells
// HandleKey that the key is used up. SendToParent does this even when the grid left the key alone,
// so the text field never acts on a key that was passed on.
void TInplaceEdit::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    auto SendToParent = [&] {
        FGrid->KeyDown(Key, Shift);
        Key = 0;
    };
    const int Len = Text().length();
    int Start = FEdit->cursorPosition(), End = Start;
    if (FEdit->hasSelectedText()) {
        Start = FEdit->selectionStart();
        End = Start + FEdit->selectionLength();
    }
    // Left and Right leave the cell only when the cursor has nowhere to go or the whole text is
    // selected. With "abc", a cursor at 3 gives RightSide, a cursor at 0 gives LeftSide, and a
    // full selection (Start 0, End 3) gives both. With only "bc" selected neither holds, and the
    // field handles the key itself.
    const bool RightSide = (Start == 0 || End == Start) && End == Len;
    const bool LeftSide = Start == 0 && (End == 0 || End == Len);
    switch (Key) {
        case Qt::Key_Down:
            if (FPickList && (Shift & Qt::AltModifier)) {
                DropDown();
                Key = 0;
                break;
            }
            SendToParent();
            break;
        case Qt::Key_F4:
            if (FPickList) {
                DropDown();
                Key = 0;
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Escape:
            SendToParent();
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (!(Shift & Qt::AltModifier)) SendToParent();
            break;
        case Qt::Key_Left:
        case Qt::Key_Home:
            if (LeftSide) SendToParent();
            break;
        case Qt::Key_Right:
        case Qt::Key_End:
            if (RightSide) SendToParent();
            break;
        default:
            break;
    }
}

void TInplaceEdit::KeyPress(QChar& Key) {
    FGrid->KeyPress(Key);
    // The grid may have consumed the character, for example an Enter that has just closed this
    // editor, so nothing more is done here.
    if (Key.isNull()) return;
    switch (Key.unicode()) {
        case u'\t':
        case 0x1b:
            Key = QChar();
            break;
        // Enter arrives here when the grid did not use it to close the editor, as with
        // goAlwaysShowEditor. It then switches between the whole text selected and nothing
        // selected.
        case u'\r':
            if (FEdit->selectionStart() == 0 && FEdit->selectionLength() == Text().length())
                FEdit->deselect();
            else
                FEdit->selectAll();
            Key = QChar();
            break;
        default:
            break;
    }
}

void TInplaceEdit::DblClick() {
    if (!FPickList) return;
    DoGetPickListItems();
    const int Count = FPickList->count();
    if (Count == 0) return;
    // Steps to the next list entry and wraps around. With items a, b, c the text "b" gives index
    // 2, and "c" gives 3, which becomes 0. A text missing from the list is found at -1 and so
    // starts at the first item.
    int Index = FPickList->findText(Text(), Qt::MatchExactly | Qt::MatchCaseSensitive) + 1;
    if (Index >= Count) Index = 0;
    SetText(FPickList->itemText(Index));
    FEdit->selectAll();
    ListAccepted(Index);
}

void TInplaceEdit::EditButtonClick() {
    if (OnEditButtonClick) OnEditButtonClick(this);
}

void TInplaceEdit::DoGetPickListItems() {
    // The list is rebuilt at each request, so it can depend on the cell; without a handler it
    // becomes empty.
    QStringList Items;
    if (OnGetPickListItems) OnGetPickListItems(FCol, FRow, Items);
    SetPickListItems(Items);
}

void TInplaceEdit::ListAccepted(int) {}

void TInplaceEdit::UpdateContents() {
    SetText(FGrid->GetEditText(FCol, FRow));
    // With everything selected, the first typed character replaces the text, and the arrow keys go
    // straight to the next cell.
    FEdit->selectAll();
}

QStringList TInplaceEdit::PickListItems() const {
    QStringList Items;
    if (FPickList)
        for (int I = 0; I < FPickList->count(); ++I) Items << FPickList->itemText(I);
    return Items;
}

void TInplaceEdit::SetPickListItems(const QStringList& Items) {
    if (!FPickList) return;
    // Exchanging the items overwrites the text of the line edit, so text, selection and cursor are
    // saved here and put back at the end. Restoring has to follow setCurrentIndex, which writes
    // the found item, or nothing, into the field.
    const QString T = FEdit->text();
    const int Start = FEdit->selectionStart(), Length = FEdit->selectionLength(),
              Cursor = FEdit->cursorPosition();
    // Together with the signal blocker this keeps the exchange from looking like a choice made by
    // the user.
    FSettingItems = true;
    const QSignalBlocker Block(FPickList);
    FPickList->clear();
    FPickList->addItems(Items);
    FPickList->setCurrentIndex(FPickList->findText(T, Qt::MatchExactly | Qt::MatchCaseSensitive));
    FEdit->setText(T);
    if (Start >= 0)
        FEdit->setSelection(Start, Length);
    else
        FEdit->setCursorPosition(Cursor);
    FSettingItems = false;
}

void TInplaceEdit::Fill(int ACol, int ARow) {
    // UpdateContents reads the position from these two fields, so they must be set first.
    FCol = ACol;
    FRow = ARow;
    UpdateContents();
}

void TInplaceEdit::Activated(int Index) {
    if (FSettingItems) return;
    ListAccepted(Index);
}

bool TInplaceEdit::HandleKey(QKeyEvent* E) {
    // Handlers called from here may close or even delete the editor. The guarded pointer detects
    // that, and the grid is held in a local because FGrid is out of reach once this object is
    // gone.
    const QPointer<TInplaceEdit> Self(this);
    TStringGrid* G = FGrid;
    int Key = E->key();
    KeyDown(Key, E->modifiers());
    // When KeyDown has moved to another cell and so closed the editor, the character of the same
    // press goes to the grid and not into the old field.
    const bool Closed = !Self || G->FInplaceEdit != this;
    QChar Ch = KeyChar(E);
    const bool Typed = !Ch.isNull();
    if (Typed) {
        if (Closed)
            G->KeyPress(Ch);
        else
            KeyPress(Ch);
    }
    // True keeps the event from the text field. A plain 'a' passes KeyDown and KeyPress unchanged,
    // gives false and is typed. An Enter that closes the editor returns a null character and gives
    // true. The test of E->key() is there for the press built in TStringGrid::KeyPress, whose key
    // code is 0 from the start.
    const bool Swallowed = E->key() != 0 && Key == 0;
    return Swallowed || Closed || (Typed && Ch.isNull()) || !Self || G->FInplaceEdit != this;
}

bool TInplaceEdit::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched != FEdit && Watched != FPickList) return QWidget::eventFilter(Watched, Event);
    switch (Event->type()) {
        case QEvent::KeyPress:
            return HandleKey(static_cast<QKeyEvent*>(Event));
        case QEvent::FocusOut: {
            // Leaving the editor for a place outside it stores the text; unless only the window
            // or a popup took the focus, the editing ends.
            if (FGrid->FInplaceEdit != this || ListVisible()) break;
            QWidget* F = QApplication::focusWidget();
            if (F && (F == this || isAncestorOf(F))) break;
            const Qt::FocusReason Reason = static_cast<QFocusEvent*>(Event)->reason();
            // closeEditor() stores nothing by itself, so the text is written first. The
            // OnSetEditText handler may have closed the editor by then, hence the second look at
            // FInplaceEdit.
            UpdateText();
            if (FGrid->FInplaceEdit == this && Reason != Qt::ActiveWindowFocusReason &&
                Reason != Qt::PopupFocusReason)
                FGrid->closeEditor(this, QAbstractItemDelegate::NoHint);
            break;
        }
        case QEvent::MouseButtonPress:
            // The list's button opens the list: fill it first.
            if (Watched == FPickList && !ListVisible()) DoGetPickListItems();
            break;
        case QEvent::MouseButtonDblClick:
            // Only a pick list steps through its values; in a plain field the double click keeps
            // its usual meaning.
            if (!FPickList) break;
            DblClick();
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            // Drops over the editor go to the grid at the same place.
            auto* D = static_cast<QDropEvent*>(Event);
            auto* W = static_cast<QWidget*>(Watched);
            const QPoint P = FGrid->viewport()->mapFrom(W, D->position().toPoint());
            // The event is rebuilt with the position converted to the viewport and in the class
            // that matches its type. The grid's answer is then copied back, because the drag
            // source sees only the original event.
            if (Event->type() == QEvent::Drop) {
                QDropEvent Copy(P, D->possibleActions(), D->mimeData(), D->buttons(), D->modifiers());
                QCoreApplication::sendEvent(FGrid->viewport(), &Copy);
                D->setDropAction(Copy.dropAction());
                D->setAccepted(Copy.isAccepted());
            } else if (Event->type() == QEvent::DragEnter) {
                QDragEnterEvent Copy(P, D->possibleActions(), D->mimeData(), D->buttons(), D->modifiers());
                QCoreApplication::sendEvent(FGrid->viewport(), &Copy);
                D->setDropAction(Copy.dropAction());
                D->setAccepted(Copy.isAccepted());
            } else {
                QDragMoveEvent Copy(P, D->possibleActions(), D->mimeData(), D->buttons(), D->modifiers());
                QCoreApplication::sendEvent(FGrid->viewport(), &Copy);
                D->setDropAction(Copy.dropAction());
                D->setAccepted(Copy.isAccepted());
            }
            // The text field must not see the event too, or it would insert dropped text itself.
            return true;
        }
        default:
            break;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TInplaceEdit::keyPressEvent(QKeyEvent* E) {
    // Keys the text field leaves end here, not in the view.
    E->accept();
}

// ---------------------------------------------------------------------------------------------
// TStringGrid

TStringGrid::TStringGrid(QWidget* Parent)
    : QTableView(Parent),
      FModel(new TStringGridModel(this)),
      FOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect) {
    setModel(FModel);
    // setSelectionModel() does not delete the model it replaces, so the old one is kept here and
    // deleted after the switch.
    QItemSelectionModel* Old = selectionModel();
    setSelectionModel(new TStringGridSelection(FModel, this));
    delete Old;
    setItemDelegate(new TStringGridDelegate(this));
    // Per-item scrolling makes the scroll bar count rows and columns, not pixels; SetTopRow and
    // SetLeftCol depend on it.
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerItem);
    setCornerButtonEnabled(false);
    // Tab is handled by event() and KeyDown, and moves between cells only with goTabs.
    setTabKeyNavigation(false);
    setWordWrap(false);
    for (QHeaderView* H : {horizontalHeader(), verticalHeader()}) {
        H->setSectionsClickable(false);
        H->setHighlightSections(false);
        H->setMinimumSectionSize(0);
        H->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    horizontalHeader()->setDefaultSectionSize(FDefaultColWidth);
    verticalHeader()->setDefaultSectionSize(FDefaultRowHeight);
    // Sizes that the user drags in a header are written back, so ColWidths and RowHeights report
    // them. With one fixed column, section 2 belongs to FColWidths[3].
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int S, int, int Size) {
        if (S + FFixedCols < FColWidths.size()) FColWidths[S + FFixedCols] = Size;
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int S, int, int Size) {
        if (S + FFixedRows < FRowHeights.size()) FRowHeights[S + FFixedRows] = Size;
    });
    // The grid starts with 5 by 5 cells, one row and one column of them fixed, so the view shows 4
    // by 4. The sizes are applied after EndReset, when the view has its sections.
    FModel->BeginReset();
    FFixedCols = 1;
    FFixedRows = 1;
    FColCount = 5;
    for (int R = 0; R < 5; ++R) {
        FCells.append(QStringList(QList<QString>(5)));
        FObjects.append(QVector<void*>(5, nullptr));
    }
    FColWidths.fill(FDefaultColWidth, 5);
    FRowHeights.fill(FDefaultRowHeight, 5);
    FModel->EndReset();
    for (int C = 0; C < FColCount; ++C) ApplyColWidth(C);
    for (int R = 0; R < RowCount(); ++R) ApplyRowHeight(R);
    ApplyOptions();
    ApplyHeaders();
    EnsureCurrent();
}

TStringGrid::~TStringGrid() = default;

void TStringGrid::CheckCell(int ACol, int ARow) const {
    // Writing outside the grid throws with the offending number, the column being checked first;
    // Cells and Objects answer the same position with an empty result.
    if (ACol < 0 || ACol >= FColCount) throw EListIndexError(ACol);
    if (ARow < 0 || ARow >= RowCount()) throw EListIndexError(ARow);
}

QModelIndex TStringGrid::IndexOf(int ACol, int ARow) const {
    // The grid's methods take the column first, Qt's index takes the row first.
    return FModel->index(ARow - FFixedRows, ACol - FFixedCols);
}

void TStringGrid::SetColCount(int Value) {
    Value = std::max(0, Value);
    const int Old = FColCount;
    if (Value == Old) return;
    // A reset is needed when the number of fixed columns changes too. Shrinking 5 columns with 2
    // fixed ones to 2 leaves 1 fixed. Shrinking them to 3 keeps both and announces the removal of
    // model columns 1 to 2, and growing to 8 announces the insertion of 3 to 5.
    const bool Reset = Value <= FFixedCols || Old <= FFixedCols;
    const int NewFixed = Reset ? std::max(0, Value - 1) : FFixedCols;
    if (Reset)
        FModel->BeginReset();
    else if (Value > Old)
        FModel->BeginInsertCols(Old - FFixedCols, Value - FFixedCols - 1);
    else
        FModel->BeginRemoveCols(Value - FFixedCols, Old - FFixedCols - 1);
    FColCount = Value;
    FFixedCols = NewFixed;
    for (QStringList& R : FCells) {
        while (R.size() > Value) R.removeLast();
        while (R.size() < Value) R.append(QString());
    }
    for (QVector<void*>& R : FObjects) R.resize(Value, nullptr);
    FColWidths.resize(Value, FDefaultColWidth);
    if (Reset)
        FModel->EndReset();
    else if (Value > Old)
        FModel->EndInsertCols();
    else
        FModel->EndRemoveCols();
    // Without a reset only the new columns need their widths; after shrinking the loop does not
    // run.
    for (int C = Reset ? 0 : Old; C < Value; ++C) ApplyColWidth(C);
    ApplyHeaders();
    EnsureCurrent();
    // Called last, with the sizes from before the change, when lists, headers and current cell
    // agree again.
    SizeChanged(Old, RowCount());
}

void TStringGrid::SetRowCount(int Value) {
    Value = std::max(0, Value);
    const int Old = RowCount();
    if (Value == Old) return;
    const bool Reset = Value <= FFixedRows || Old <= FFixedRows;
    const int NewFixed = Reset ? std::max(0, Value - 1) : FFixedRows;
    if (Reset)
        FModel->BeginReset();
    else if (Value > Old)
        FModel->BeginInsertRows(Old - FFixedRows, Value - FFixedRows - 1);
    else
        FModel->BeginRemoveRows(Value - FFixedRows, Old - FFixedRows - 1);
    FFixedRows = NewFixed;
    FCells.resize(Value);
    FObjects.resize(Value);
    // Each new row gets FColCount empty texts and null pointers, because Cells and Objects check
    // only against FColCount before they index a row.
    for (int R = Old; R < Value; ++R) {
        FCells[R] = QStringList();
        for (int C = 0; C < FColCount; ++C) FCells[R].append(QString());
        FObjects[R] = QVector<void*>(FColCount, nullptr);
    }
    FRowHeights.resize(Value, FDefaultRowHeight);
    if (Reset)
        FModel->EndReset();
    else if (Value > Old)
        FModel->EndInsertRows();
    else
        FModel->EndRemoveRows();
    for (int R = Reset ? 0 : Old; R < Value; ++R) ApplyRowHeight(R);
    ApplyHeaders();
    EnsureCurrent();
    SizeChanged(FColCount, Old);
}

void TStringGrid::SetFixedCols(int Value) {
    // At least one column stays a data column: of 5 columns at most 4 can be fixed.
    Value = std::clamp(Value, 0, std::max(0, FColCount - 1));
    if (Value == FFixedCols) return;
    // Every data cell gets a new model index, since model column 0 is the first column after the
    // fixed ones. The reset drops the current cell, which EnsureCurrent sets again below.
    FModel->BeginReset();
    FFixedCols = Value;
    FModel->EndReset();
    for (int C = 0; C < FColCount; ++C) ApplyColWidth(C);
    ApplyHeaders();
    EnsureCurrent();
}

void TStringGrid::SetFixedRows(int Value) {
    Value = std::clamp(Value, 0, std::max(0, RowCount() - 1));
    if (Value == FFixedRows) return;
    FModel->BeginReset();
    FFixedRows = Value;
    FModel->EndReset();
    for (int R = 0; R < RowCount(); ++R) ApplyRowHeight(R);
    ApplyHeaders();
    EnsureCurrent();
}

QString TStringGrid::Cells(int ACol, int ARow) const {
    if (ARow < 0 || ARow >= RowCount() || ACol < 0 || ACol >= FColCount) return QString();
    return FCells[ARow][ACol];
}

void TStringGrid::SetCells(int ACol, int ARow, const QString& Value) {
    CheckCell(ACol, ARow);
    // An unchanged text sends no signal, so filling a grid with the same values again causes no
    // repainting.
    if (FCells[ARow][ACol] == Value) return;
    FCells[ARow][ACol] = Value;
    FModel->CellChanged(ACol, ARow);
}

void* TStringGrid::Objects(int ACol, int ARow) const {
    if (ARow < 0 || ARow >= RowCount() || ACol < 0 || ACol >= FColCount) return nullptr;
    return FObjects[ARow][ACol];
}

void TStringGrid::SetObjects(int ACol, int ARow, void* Value) {
    CheckCell(ACol, ARow);
    // The grid keeps the bare pointer and never deletes what it points to; removing a row or
    // column just drops it.
    FObjects[ARow][ACol] = Value;
}

QStringList TStringGrid::Rows(int ARow) const {
    if (ARow < 0 || ARow >= RowCount()) throw EListIndexError(ARow);
    return FCells[ARow];
}

void TStringGrid::SetRows(int ARow, const QStringList& Value) {
    if (ARow < 0 || ARow >= RowCount()) throw EListIndexError(ARow);
    // Surplus texts are ignored and missing ones clear their cells: three texts for a row of 5
    // columns empty columns 3 and 4.
    for (int C = 0; C < FColCount; ++C) SetCells(C, ARow, C < Value.size() ? Value[C] : QString());
}

QStringList TStringGrid::Cols(int ACol) const {
    if (ACol < 0 || ACol >= FColCount) throw EListIndexError(ACol);
    QStringList L;
    for (const QStringList& R : FCells) L << R[ACol];
    return L;
}

void TStringGrid::SetCols(int ACol, const QStringList& Value) {
    if (ACol < 0 || ACol >= FColCount) throw EListIndexError(ACol);
    for (int R = 0; R < RowCount(); ++R) SetCells(ACol, R, R < Value.size() ? Value[R] : QString());
}

void TStringGrid::SetDefaultColWidth(int Value) {
    FDefaultColWidth = Value;
    horizontalHeader()->setDefaultSectionSize(Value);
    // The new default also replaces widths that were set for single columns, the fixed ones
    // included.
    for (int C = 0; C < FColCount; ++C) SetColWidths(C, Value);
}

void TStringGrid::SetDefaultRowHeight(int Value) {
    FDefaultRowHeight = Value;
    verticalHeader()->setDefaultSectionSize(Value);
    for (int R = 0; R < RowCount(); ++R) SetRowHeights(R, Value);
}

int TStringGrid::ColWidths(int ACol) const {
    return ACol >= 0 && ACol < FColWidths.size() ? FColWidths[ACol] : FDefaultColWidth;
}

void TStringGrid::SetColWidths(int ACol, int Value) {
    if (ACol < 0 || ACol >= FColCount) throw EListIndexError(ACol);
    FColWidths[ACol] = Value;
    ApplyColWidth(ACol);
}

int TStringGrid::RowHeights(int ARow) const {
    return ARow >= 0 && ARow < FRowHeights.size() ? FRowHeights[ARow] : FDefaultRowHeight;
}

void TStringGrid::SetRowHeights(int ARow, int Value) {
    if (ARow < 0 || ARow >= RowCount()) throw EListIndexError(ARow);
    FRowHeights[ARow] = Value;
    ApplyRowHeight(ARow);
}

void TStringGrid::ApplyColWidth(int ACol) {
    const int W = FColWidths.value(ACol, FDefaultColWidth);
    // A fixed column has no section of its own in the view; its width counts in the total width of
    // the vertical header.
    if (ACol < FFixedCols) {
        ApplyHeaders();
        return;
    }
    // A negative width hides the column.
    setColumnHidden(ACol - FFixedCols, W < 0);
    if (W >= 0) setColumnWidth(ACol - FFixedCols, W);
}

void TStringGrid::ApplyRowHeight(int ARow) {
    const int H = FRowHeights.value(ARow, FDefaultRowHeight);
    if (ARow < FFixedRows) {
        ApplyHeaders();
        return;
    }
    setRowHidden(ARow - FFixedRows, H < 0);
    if (H >= 0) setRowHeight(ARow - FFixedRows, H);
}

void TStringGrid::ApplyHeaders() {
    int W = 0, H = 0;
    // The header is as large as its fixed rows or columns together: two fixed rows of 24 pixels
    // give a height of 48. Negative sizes count as 0.
    for (int C = 0; C < FFixedCols; ++C) W += std::max(0, ColWidths(C));
    for (int R = 0; R < FFixedRows; ++R) H += std::max(0, RowHeights(R));
    horizontalHeader()->setVisible(FFixedRows > 0);
    verticalHeader()->setVisible(FFixedCols > 0);
    if (FFixedRows > 0) horizontalHeader()->setFixedHeight(H);
    if (FFixedCols > 0) verticalHeader()->setFixedWidth(W);
}

int TStringGrid::Col() const {
    const QModelIndex I = currentIndex();
    // Without a current cell the first data column is reported, so callers can go on calculating
    // with the result.
    return I.isValid() ? I.column() + FFixedCols : FFixedCols;
}

void TStringGrid::SetCol(int Value) {
    FocusCell(Value, Row());
}

int TStringGrid::Row() const {
    const QModelIndex I = currentIndex();
    return I.isValid() ? I.row() + FFixedRows : FFixedRows;
}

void TStringGrid::SetRow(int Value) {
    FocusCell(Col(), Value);
}

void TStringGrid::FocusCell(int ACol, int ARow) {
    // Fixed cells cannot become current, so asking for one throws just as a position outside the
    // grid does.
    if (ACol < FFixedCols || ACol >= FColCount) throw EListIndexError(ACol);
    if (ARow < FFixedRows || ARow >= RowCount()) throw EListIndexError(ARow);
    const QModelIndex I = IndexOf(ACol, ARow);
    if (I == currentIndex()) return;
    QItemSelectionModel::SelectionFlags F = QItemSelectionModel::ClearAndSelect;
    if (FOptions & goRowSelect) F |= QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(I, F);
    // SelectCell may have refused the move, or its handler may have gone elsewhere; the view
    // scrolls only when the cell was reached.
    if (I == currentIndex()) scrollTo(I);
}

void TStringGrid::EnsureCurrent() {
    if (currentIndex().isValid() || FModel->rowCount() == 0 || FModel->columnCount() == 0) return;
    // The first data cell is chosen by the grid and not by the user, so the flag keeps SelectCell
    // from being asked.
    FInSelect = true;
    QItemSelectionModel::SelectionFlags F = QItemSelectionModel::ClearAndSelect;
    if (FOptions & goRowSelect) F |= QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(FModel->index(0, 0), F);
    FInSelect = false;
}

void TStringGrid::SetOptions(TGridOptions Value) {
    const TGridOptions Old = FOptions;
    FOptions = Value;
    ApplyOptions();
    // The current cell is set to itself again. This asks nobody and moves nothing, but it selects
    // anew, as a whole row or as one cell.
    if (((Value ^ Old) & goRowSelect) && currentIndex().isValid())
        selectionModel()->setCurrentIndex(currentIndex(), QItemSelectionModel::ClearAndSelect);
    // Without the focus the editor is not opened yet; focusInEvent does it later.
    if ((Value & goAlwaysShowEditor) && !(Old & goAlwaysShowEditor) && hasFocus()) ShowEditor();
}

void TStringGrid::ApplyOptions() {
    // These triggers cover the mouse and moves of the current cell. Editing started by F2, Enter
    // or typing is left to KeyDown and KeyPress.
    EditTriggers T = NoEditTriggers;
    if (FOptions & goEditing) {
        T = DoubleClicked | SelectedClicked;
        if (FOptions & goAlwaysShowEditor) T |= CurrentChanged;
    }
    setEditTriggers(T);
    setSelectionBehavior(FOptions & goRowSelect ? SelectRows : SelectItems);
    setSelectionMode(SingleSelection);
    setShowGrid(FOptions & (goVertLine | goHorzLine));
    horizontalHeader()->setSectionResizeMode(FOptions & goColSizing ? QHeaderView::Interactive
                                                                    : QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(FOptions & goRowSizing ? QHeaderView::Interactive
                                                                  : QHeaderView::Fixed);
}

bool TStringGrid::EditorMode() const {
    return FInplaceEdit && state() == EditingState;
}

void TStringGrid::SetEditorMode(bool Value) {
    if (Value) {
        if (EditorMode() || !currentIndex().isValid() || !CanEditCell(Col(), Row())) return;
        // AllEditTriggers makes Qt open the editor whatever triggers are set, provided the item is
        // editable.
        edit(currentIndex(), AllEditTriggers, nullptr);
    } else if (TInplaceEdit* E = FInplaceEdit.data()) {
        commitData(E);
        // Storing the text may run a handler that has already closed this editor, so it is closed
        // only if it is still the registered one.
        if (FInplaceEdit == E) closeEditor(E, QAbstractItemDelegate::NoHint);
    }
}

void TStringGrid::MoveRow(int FromIndex, int ToIndex) {
    if (FromIndex < 0 || FromIndex >= RowCount()) throw EListIndexError(FromIndex);
    if (ToIndex < 0 || ToIndex >= RowCount()) throw EListIndexError(ToIndex);
    if (FromIndex == ToIndex) return;
    const bool Data = FromIndex >= FFixedRows && ToIndex >= FFixedRows;
    // Only a move among data rows can be announced as a move. When a fixed row takes part, header
    // texts and cells change places, and a reset covers both.
    const bool Moving = Data && FModel->BeginMoveRow(FromIndex - FFixedRows, ToIndex - FFixedRows);
    if (!Moving) FModel->BeginReset();
    FCells.move(FromIndex, ToIndex);
    FObjects.move(FromIndex, ToIndex);
    FRowHeights.move(FromIndex, ToIndex);
    if (Moving)
        FModel->EndMoveRow();
    else
        FModel->EndReset();
    // Moving a row shifts only those between the two places: A B C D with 1 moved to 3 becomes A C
    // D B, so row 0 keeps its height.
    for (int R = std::min(FromIndex, ToIndex); R <= std::max(FromIndex, ToIndex); ++R) ApplyRowHeight(R);
    EnsureCurrent();
}

void TStringGrid::DeleteRow(int ARow) {
    if (ARow < 0 || ARow >= RowCount()) throw EListIndexError(ARow);
    // The row is first moved to the end, where shrinking cuts it off with its objects and height.
    // Deleting row 2 of 5 gives the order 0 1 3 4 2 and then drops the last.
    MoveRow(ARow, RowCount() - 1);
    SetRowCount(RowCount() - 1);
}

void TStringGrid::MoveColumn(int FromIndex, int ToIndex) {
    if (FromIndex < 0 || FromIndex >= FColCount) throw EListIndexError(FromIndex);
    if (ToIndex < 0 || ToIndex >= FColCount) throw EListIndexError(ToIndex);
    if (FromIndex == ToIndex) return;
    const bool Data = FromIndex >= FFixedCols && ToIndex >= FFixedCols;
    const bool Moving = Data && FModel->BeginMoveCol(FromIndex - FFixedCols, ToIndex - FFixedCols);
    if (!Moving) FModel->BeginReset();
    for (QStringList& R : FCells) R.move(FromIndex, ToIndex);
    for (QVector<void*>& R : FObjects) R.move(FromIndex, ToIndex);
    FColWidths.move(FromIndex, ToIndex);
    if (Moving)
        FModel->EndMoveCol();
    else
        FModel->EndReset();
    for (int C = std::min(FromIndex, ToIndex); C <= std::max(FromIndex, ToIndex); ++C) ApplyColWidth(C);
    // The texts of the fixed rows moved along with their columns, so the header has to read them
    // again.
    emit FModel->headerDataChanged(Qt::Horizontal, 0, std::max(0, FModel->columnCount() - 1));
    EnsureCurrent();
}

void TStringGrid::DeleteColumn(int ACol) {
    if (ACol < 0 || ACol >= FColCount) throw EListIndexError(ACol);
    MoveColumn(ACol, FColCount - 1);
    SetColCount(FColCount - 1);
}

int TStringGrid::TopRow() const {
    const int R = rowAt(0);
    // rowAt gives -1 when no row lies at the upper edge, as in an empty grid; the first data row
    // is then reported.
    return (R < 0 ? 0 : R) + FFixedRows;
}

void TStringGrid::SetTopRow(int Value) {
    // The scroll bar starts at the first data row: with one fixed row, top row 3 means the value
    // 2.
    verticalScrollBar()->setValue(std::max(0, Value - FFixedRows));
}

int TStringGrid::LeftCol() const {
    const int C = columnAt(0);
    return (C < 0 ? 0 : C) + FFixedCols;
}

void TStringGrid::SetLeftCol(int Value) {
    horizontalScrollBar()->setValue(std::max(0, Value - FFixedCols));
}

int TStringGrid::VisibleRowCount() const {
    const int H = viewport()->height();
    int N = 0;
    for (int R = TopRow() - FFixedRows; R < FModel->rowCount(); ++R) {
        if (isRowHidden(R)) continue;
        // Only rows that fit completely count. In a viewport 100 pixels high with rows of 24, the
        // fourth ends at 96 and the fifth would end at 120, so the result is 4.
        if (rowViewportPosition(R) + rowHeight(R) > H) break;
        ++N;
    }
    return N;
}

int TStringGrid::VisibleColCount() const {
    const int W = viewport()->width();
    int N = 0;
    for (int C = LeftCol() - FFixedCols; C < FModel->columnCount(); ++C) {
        if (isColumnHidden(C)) continue;
        if (columnViewportPosition(C) + columnWidth(C) > W) break;
        ++N;
    }
    return N;
}

QRect TStringGrid::CellRect(int ACol, int ARow) const {
    if (ACol < FFixedCols || ACol >= FColCount || ARow < FFixedRows || ARow >= RowCount()) return QRect();
    return visualRect(IndexOf(ACol, ARow));
}

bool TStringGrid::MouseToCell(const QPoint& Pos, int& ACol, int& ARow) const {
    const QModelIndex I = indexAt(Pos);
    // On a miss ACol and ARow keep the caller's values. Pos is meant in viewport coordinates.
    if (!I.isValid()) return false;
    ACol = I.column() + FFixedCols;
    ARow = I.row() + FFixedRows;
    return true;
}

void TStringGrid::BeginUpdate() {
    if (FUpdateCount++ == 0) setUpdatesEnabled(false);
}

void TStringGrid::EndUpdate() {
    // A surplus call is ignored, so the counter cannot become negative; with nested calls only the
    // last one switches painting on again.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) {
        setUpdatesEnabled(true);
        viewport()->update();
    }
}

bool TStringGrid::SelectCell(int ACol, int ARow) {
    bool CanSelect = true;
    if (OnSelectCell) OnSelectCell(this, ACol, ARow, CanSelect);
    return CanSelect;
}

QString TStringGrid::GetEditText(int ACol, int ARow) {
    QString S = Cells(ACol, ARow);
    if (OnGetEditText) OnGetEditText(this, ACol, ARow, S);
    return S;
}

void TStringGrid::SetEditText(int ACol, int ARow, const QString& Value) {
    // The text is stored before the handler runs, so the handler finds the new value in Cells.
    SetCells(ACol, ARow, Value);
    if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

TEditStyle TStringGrid::GetEditStyle(int, int) {
    return TEditStyle::esSimple;
}

bool TStringGrid::CanEditCell(int, int) const {
    // Selecting whole rows rules out editing, even when goEditing is set.
    return (FOptions & goEditing) && !(FOptions & goRowSelect);
}

TInplaceEdit* TStringGrid::CreateEditor(QWidget* Parent) {
    return new TInplaceEdit(this, Parent);
}

void TStringGrid::PaintCell(QPainter* P, const QRect& Rect, int ACol, int ARow, TGridDrawState State) {
    // FCanvas is valid only while a cell is drawn. The previous value comes back after an
    // exception too, so no pointer to a finished painter stays behind.
    QPainter* Old = FCanvas;
    FCanvas = P;
    try {
        DrawCell(ACol, ARow, Rect, State);
    } catch (...) {
        FCanvas = Old;
        throw;
    }
    FCanvas = Old;
}

void TStringGrid::DrawCell(int ACol, int ARow, const QRect& Rect, TGridDrawState State) {
    // The cell's own text goes first and the OnDrawCell handler paints over it; with
    // DefaultDrawing off the handler has the cell to itself.
    if (DefaultDrawing)
        FCanvas->drawText(Rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, Cells(ACol, ARow));
    DoDrawCell(ACol, ARow, Rect, State);
}

void TStringGrid::DoDrawCell(int ACol, int ARow, const QRect& Rect, TGridDrawState State) {
    if (OnDrawCell) OnDrawCell(this, ACol, ARow, Rect, State, FCanvas);
}

void TStringGrid::SizeChanged(int, int) {}

bool TStringGrid::WantTabs() const {
    return FOptions & goTabs;
}

void TStringGrid::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    // Besides having nowhere to go, an empty grid would give the clamps below an upper bound under
    // the lower one.
    if (FModel->rowCount() == 0 || FModel->columnCount() == 0) return;
    const bool Ctrl = Shift & Qt::ControlModifier;
    int C = Col(), R = Row();
    // A page is at least one row, so the page keys still move when no row fits completely.
    const int Page = std::max(1, VisibleRowCount());
    switch (Key) {
        case Qt::Key_Up:
            --R;
            break;
        case Qt::Key_Down:
            ++R;
            break;
        case Qt::Key_Left:
            --C;
            break;
        case Qt::Key_Right:
            ++C;
            break;
        case Qt::Key_PageUp:
            R -= Page;
            break;
        case Qt::Key_PageDown:
            R += Page;
            break;
        case Qt::Key_Home:
            if (Ctrl)
                R = FFixedRows;
            else
                C = FFixedCols;
            break;
        case Qt::Key_End:
            if (Ctrl)
                R = RowCount() - 1;
            else
                C = FColCount - 1;
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Key stays set here, so the press remains unhandled and can move the focus to another
            // widget.
            if (!(FOptions & goTabs) || (Shift & Qt::AltModifier)) return;
            // Shift+Tab may come as Backtab or as Tab with Shift. Going back from the first data
            // column leads to the last column of the row above: with 5 columns and one fixed each
            // way, (1, 2) goes to (4, 1). Forward, (4, 1) goes to (1, 2).
            if (Key == Qt::Key_Backtab || (Shift & Qt::ShiftModifier)) {
                if (C > FFixedCols)
                    --C;
                else if (R > FFixedRows) {
                    --R;
                    C = FColCount - 1;
                }
            } else if (C < FColCount - 1)
                ++C;
            else if (R < RowCount() - 1) {
                ++R;
                C = FFixedCols;
            }
            break;
        case Qt::Key_F2:
            ShowEditor();
            Key = 0;
            return;
        case Qt::Key_Escape:
            if (TInplaceEdit* E = FInplaceEdit.data()) {
                // The editor shows the cell's text again.
                E->SetText(GetEditText(E->Col(), E->Row()));
                if (!(FOptions & goAlwaysShowEditor)) closeEditor(E, QAbstractItemDelegate::RevertModelCache);
                Key = 0;
            }
            return;
        default:
            return;
    }
    // Steps past an edge stop there: PageDown from row 3 with a page of 4 asks for row 7 and gets
    // row 4 in a grid of 5. The key counts as used even when the cell stays the same.
    C = std::clamp(C, FFixedCols, FColCount - 1);
    R = std::clamp(R, FFixedRows, RowCount() - 1);
    FocusCell(C, R);
    Key = 0;
}

void TStringGrid::KeyPress(QChar& Key) {
    if (Key == u'\r') {
        // Enter opens and closes the editor in turn. With goAlwaysShowEditor it is left alone, and
        // the editor gives it a meaning of its own.
        if ((FOptions & goEditing) && !(FOptions & goAlwaysShowEditor)) {
            SetEditorMode(!EditorMode());
            Key = QChar();
        }
        return;
    }
    // With an editor open the character belongs to its text field. This also ends the second pass,
    // when the press sent below comes back here through the editor.
    if (!IsPrintable(Key) || !(FOptions & goEditing) || EditorMode()) return;
    if (!currentIndex().isValid() || !CanEditCell(Col(), Row())) return;
    ShowEditor();
    TInplaceEdit* E = FInplaceEdit.data();
    if (!E) return;
    const QChar Ch = Key;
    Key = QChar();
    // The character replaces the selected text, through the editor's own key handling.
    E->Edit()->selectAll();
    QWidget* Target = E->PickList() ? static_cast<QWidget*>(E->PickList()) : E->Edit();
    // The press carries only the character and key code 0, so KeyDown has nothing to act on and
    // the text field types it.
    QKeyEvent Press(QEvent::KeyPress, 0, Qt::NoModifier, QString(Ch));
    QCoreApplication::sendEvent(Target, &Press);
}

bool TStringGrid::event(QEvent* E) {
    if (E->type() == QEvent::KeyPress) {
        auto* K = static_cast<QKeyEvent*>(E);
        // QWidget::event() would turn Tab into a change of focus before keyPressEvent sees it, so
        // it is caught here.
        if ((K->key() == Qt::Key_Tab || K->key() == Qt::Key_Backtab) && WantTabs()) {
            keyPressEvent(K);
            return true;
        }
    }
    return QTableView::event(E);
}

void TStringGrid::keyPressEvent(QKeyEvent* E) {
    int Key = E->key();
    KeyDown(Key, E->modifiers());
    QChar Ch = KeyChar(E);
    const bool Typed = !Ch.isNull();
    if (Typed) KeyPress(Ch);
    // A key counts as used when KeyDown set it to 0 or KeyPress took its character; others are
    // ignored and go on to the parent widget. QTableView's own handler is not called, so Qt's key
    // navigation and its search by typing stay out.
    if ((E->key() != 0 && Key == 0) || (Typed && Ch.isNull()))
        E->accept();
    else
        E->ignore();
}

void TStringGrid::focusInEvent(QFocusEvent* E) {
    QTableView::focusInEvent(E);
    if ((FOptions & goAlwaysShowEditor) && !EditorMode()) ShowEditor();
}

void TStringGrid::updateGeometries() {
    // The base class sets page steps of its own, so it must run first. With 9 rows in view the
    // step becomes 4, and it never falls below 1.
    QTableView::updateGeometries();
    // A page is half the rows (columns) in view.
    verticalScrollBar()->setPageStep(std::max(1, VisibleRowCount() / 2));
    horizontalScrollBar()->setPageStep(std::max(1, VisibleColCount() / 2));
}
