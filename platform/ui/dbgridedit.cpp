/*
 * Edits one grid cell in a line edit, with an optional button at its right end and a popup list of
 * values. A refresh from the grid fixes the edit style, and that style decides how the button, the
 * text margin and the opening keys behave. Text typed, pasted or chosen goes back through
 * GridSetEditText, while work on whole records goes to the host interface found on the grid. A
 * grid without that interface still gets a working editor, because each use of the host is
 * guarded.
 */
#include "platform/ui/dbgridedit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QToolButton>

#include "platform/ui/dbgridshared.h"

TDBGridInplaceEdit::TDBGridInplaceEdit(TCustomGrid* Grid) : TCustomGridInplaceEdit(Grid) {
    FButton = new QToolButton(this);
    FButton->setObjectName(QStringLiteral("EditButton"));
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setCursor(Qt::ArrowCursor);
    FButton->hide();
    // The style is read at click time, so this one connection serves both kinds of button.
    connect(FButton, &QToolButton::clicked, this, [this] {
        if (FEditStyle == TEditStyle::esPickList) {
            if (ListVisible())
                CloseUp(false);
            else
                DropDown();
        } else if (TDBGridEditorHost* H = Host()) {
            H->EditButtonClick();
        }
    });
}

TDBGridEditorHost* TDBGridInplaceEdit::Host() const {
    // A cross-cast from the grid to an interface it may not implement; the result is null when it
    // does not, so callers must test it.
    return dynamic_cast<TDBGridEditorHost*>(Grid());
}

bool TDBGridInplaceEdit::ListVisible() const {
    return FPickList && FPickList->isVisible();
}

void TDBGridInplaceEdit::UpdateContents() {
    // Closed first and without accepting, so a list opened for the previous cell cannot write its
    // value into the new one.
    CloseUp(false);
    TCustomGridInplaceEdit::UpdateContents();
    SetEditStyle(GridEditStyle());
    if (TDBGridEditorHost* H = Host()) {
        setReadOnly(H->EditorReadOnly());
        setFont(H->EditorFont());
    }
}

void TDBGridInplaceEdit::SetEditStyle(TEditStyle Value) {
    FEditStyle = Value;
    if (Value == TEditStyle::esSimple) {
        FButton->hide();
        setTextMargins(0, 0, 0, 0);
        return;
    }
    FButton->setText(Value == TEditStyle::esEllipsis ? QStringLiteral("…") : QString());
    FButton->setArrowType(Value == TEditStyle::esPickList ? Qt::DownArrow : Qt::NoArrow);
    PlaceButton();
    FButton->show();
}

void TDBGridInplaceEdit::PlaceButton() {
    // The button is square up to 18 pixels: a 14 pixel high editor gets a width of 14, a 24 pixel
    // one gets 18. The right text margin matches, which keeps text from running under the button.
    const int W = qMin(height(), 18);
    FButton->setGeometry(width() - W, 0, W, height());
    setTextMargins(0, 0, FEditStyle == TEditStyle::esSimple ? 0 : W, 0);
}

void TDBGridInplaceEdit::resizeEvent(QResizeEvent* E) {
    TCustomGridInplaceEdit::resizeEvent(E);
    if (FEditStyle != TEditStyle::esSimple) PlaceButton();
}

void TDBGridInplaceEdit::DropDown() {
    if (ListVisible() || FEditStyle != TEditStyle::esPickList) return;
    TDBGridEditorHost* H = Host();
    if (!H) return;
    // Built on first use and then reused; the editor is its parent and deletes it. As a popup it
    // is a window of its own, hence the global coordinates below.
    if (!FPickList) {
        FPickList = new QListWidget(this);
        FPickList->setObjectName(QStringLiteral("PickList"));
        FPickList->setWindowFlags(Qt::Popup);
        FPickList->installEventFilter(this);
        connect(FPickList, &QListWidget::itemClicked, this, [this] { CloseUp(true); });
    }
    FPickList->clear();
    FPickList->addItems(H->PickListItems());
    FPickList->setFont(font());
    // A host value of 0 or less means 8, then the item count limits it and 1 is the minimum: 7
    // rows with 3 items gives 3, an empty list gives 1.
    const int Rows = qMax(1, qMin(H->DropDownRows() > 0 ? H->DropDownRows() : 8, FPickList->count()));
    const int RowH = FPickList->sizeHintForRow(0) > 0 ? FPickList->sizeHintForRow(0) : fontMetrics().height();
    const QList<QListWidgetItem*> Same = FPickList->findItems(text(), Qt::MatchExactly);
    if (!Same.isEmpty()) FPickList->setCurrentItem(Same.first());
    FPickList->resize(width(), Rows * RowH + 2 * FPickList->frameWidth());
    FPickList->move(mapToGlobal(QPoint(0, height())));
    FPickList->show();
    FPickList->setFocus();
}

void TDBGridInplaceEdit::CloseUp(bool Accept) {
    if (!ListVisible()) return;
    QListWidgetItem* Item = FPickList->currentItem();
    // A list can have a current item that is not selected, and that does not count as a choice.
    const bool Chosen = Item && Item->isSelected();
    const QString Value = Chosen ? Item->text() : QString();
    FPickList->hide();
    setFocus();
    update();
    if (!Accept || !Chosen || !EditCanModify()) return;
    setText(Value);
    selectAll();
    GridSetEditText(Value);
    if (TDBGridEditorHost* H = Host()) H->PickListAccepted(Value);
}

bool TDBGridInplaceEdit::eventFilter(QObject* Watched, QEvent* E) {
    // The open list holds the keyboard focus, so its keys arrive here and not in KeyDown; other
    // keys go on to the list.
    if (Watched == FPickList && E->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(E)->key();
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            CloseUp(true);
            return true;
        }
        if (Key == Qt::Key_Escape) {
            CloseUp(false);
            return true;
        }
    }
    return TCustomGridInplaceEdit::eventFilter(Watched, E);
}

void TDBGridInplaceEdit::KeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    if ((Key == Qt::Key_Left || Key == Qt::Key_Right) && !(Shift & Qt::ControlModifier)) {
        const bool Whole = text().isEmpty() || (selectionStart() == 0 && selectionLength() >= text().size());
        if (Whole) {
            // The text must reach the grid before the key, since the key may move to another cell.
            GridSetEditText(text());
            SendToGrid(Key, Shift);
            Key = 0;
            return;
        }
    }
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        GridSetEditText(text());
        SendToGrid(Key, Shift);
        Key = 0;
        return;
    }
    if (FEditStyle == TEditStyle::esPickList &&
        (Key == Qt::Key_F4 || (Key == Qt::Key_Down && (Shift & Qt::AltModifier)))) {
        DropDown();
        Key = 0;
        return;
    }
    TCustomGridInplaceEdit::KeyDown(Key, Shift);
}

bool TDBGridInplaceEdit::EditCommand(TEditCommand Command) {
    TDBGridEditorHost* H = Host();
    if (!H) return TCustomGridInplaceEdit::EditCommand(Command);
    switch (Command) {
        case TEditCommand::Copy:
            if (H->SelectedRecordCount() > 0)
                H->CopySelectedRecords();
            else
                copy();
            return true;
        case TEditCommand::Paste: {
            if (!EditCanModify()) return true;
            const QString Text = QApplication::clipboard()->text();
            if (IsRecordPaste(Text)) {
                H->PasteRecords(SplitPasteText(Text));
            } else {
                insert(Text);
                GridSetEditText(text());
            }
            return true;
        }
        case TEditCommand::Clear:
            if (!EditCanModify()) return true;
            if (H->SelectedRecordCount() > 0) {
                H->DeleteSelectedRecords();
            } else {
                // With no selection, del removes the character to the right of the cursor.
                del();
                GridSetEditText(text());
            }
            return true;
        default:
            return TCustomGridInplaceEdit::EditCommand(Command);
    }
}
