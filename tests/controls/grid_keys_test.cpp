// String grid in a shown window: the keys of the three grid modes on the in-place editor,
// pick-list completion, check cells by key and mouse.

#include <gtest/gtest.h>

#include "controls/kxgrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Drives a string grid in a shown, active window by simulated keys and mouse clicks, then checks
// the cells, the current cell and the in-place editor. Each test starts from a fresh window with
// three columns, title row 0 and data rows 1 to 3, and sets its own grid mode or edit style. Tests
// that type call Focus first. Keys and Key look up the receiving widget again for each stroke,
// because a stroke may open, close or move the editor.
class GridWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Window = std::make_unique<QWidget>();
        Window->resize(400, 300);
        auto* L = new QVBoxLayout(Window.get());
        Grid = new TkxStringGrid(Window.get());
        L->addWidget(Grid);
        Grid->SetColCount(3);
        Grid->SetRowCount(4);
        // With no fixed columns and one fixed row the first data cell is column 0, row 1, which is
        // where the tests expect to start.
        Grid->SetFixedCols(0);
        Grid->SetFixedRows(1);
        // Adds editing to whatever options the grid already has; assigning goEditing alone would
        // clear the rest.
        Grid->SetOptions(Grid->Options() | goEditing);
        Grid->SetHeader({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        Window->show();
        QApplication::setActiveWindow(Window.get());
        // Focus and keys need an active window. A failed ASSERT in SetUp also keeps the test body
        // from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }
    // Runs the pending events after moving the focus, so that whatever entering the grid has
    // queued is done before the test looks.
    void Focus() {
        Grid->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    // Gives null whenever the grid is not in editor mode, so a test can check for a closed editor
    // without looking at what InplaceEditor returns then.
    TkxInplaceEditor* Editor() const { return Grid->EditorMode() ? Grid->InplaceEditor() : nullptr; }
    // The widget that takes the editor's keys.
    QWidget* KeyTarget() const {
        TkxInplaceEditor* E = Editor();
        if (!E) return nullptr;
        return E->PickList() ? static_cast<QWidget*>(E->PickList()) : E->Edit();
    }
    // Needs an open editor, so tests that open one by typing send the first character to the grid
    // directly. Text must be Latin-1, because other characters become 0 in toLatin1. The ASSERT
    // leaves only this helper; the calling test runs on.
    void Keys(const QString& Text) {
        for (QChar C : Text) {
            QWidget* T = KeyTarget();
            ASSERT_NE(T, nullptr) << "no editor open";
            QTest::keyClick(T, C.toLatin1());
        }
    }
    // Falls back to the grid when no editor is open, so the same call can open an editor and later
    // close it.
    void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier) {
        QWidget* T = KeyTarget();
        QTest::keyClick(T ? T : static_cast<QWidget*>(Grid), K, M);
        QApplication::processEvents();
    }
    // The point is in viewport coordinates, so clicks at it must go to Grid->viewport() and not to
    // the grid itself.
    QPoint CellCenter(int C, int R) const { return Grid->CellRect(C, R).center(); }

    // Owns the layout and the grid through Qt's parent links; Grid is a plain pointer that must
    // not be deleted separately.
    std::unique_ptr<QWidget> Window;
    TkxStringGrid* Grid = nullptr;
};

}  // namespace

TEST_F(GridWindow, AccessModeKeepsAnEditorOpenAndStoresOnEveryMove) {
    Grid->SetGridMode(TkxGridEditorMode::geAccess);
    EXPECT_TRUE(Grid->Options() & goAlwaysShowEditor);
    Focus();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->Col(), 0);
    EXPECT_EQ(Editor()->Row(), 1);

    // Escape first stores what was typed, so it stays.
    Keys(QStringLiteral("abc"));
    Key(Qt::Key_Escape);
    EXPECT_EQ(Grid->Cells(0, 1), QStringLiteral("abc"));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->Text(), QStringLiteral("abc"));

    // Enter goes to the next column and stores; on the last column it stays and stores.
    Keys(QStringLiteral("d"));
    Key(Qt::Key_Return);
    // The d was appended, so after Escape the caret stands behind "abc" with nothing selected; a
    // selected text would have been replaced, leaving just "d".
    EXPECT_EQ(Grid->Cells(0, 1), QStringLiteral("abcd"));
    EXPECT_EQ(Grid->Col(), 1);
    Grid->SetCol(2);
    ASSERT_NE(Editor(), nullptr);
    Keys(QStringLiteral("z"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Grid->Col(), 2);
    EXPECT_EQ(Grid->Row(), 1);
    EXPECT_EQ(Grid->Cells(2, 1), QStringLiteral("z"));
    ASSERT_NE(Editor(), nullptr);

    // Left with the caret inside the text moves the caret; with all the text selected it
    // stores and moves one cell left.
    Editor()->Edit()->setText(QStringLiteral("zy"));
    // The caret stands between z and y, so Left still has room inside the text: it goes from 1 to
    // 0 and the grid stays on column 2.
    Editor()->Edit()->setCursorPosition(1);
    Key(Qt::Key_Left);
    EXPECT_EQ(Grid->Col(), 2);
    EXPECT_EQ(Editor()->Edit()->cursorPosition(), 0);
    Editor()->Edit()->selectAll();
    Key(Qt::Key_Left);
    EXPECT_EQ(Grid->Col(), 1);
    EXPECT_EQ(Grid->Cells(2, 1), QStringLiteral("zy"));
    ASSERT_NE(Editor(), nullptr);
    // The editor has to follow the current cell; one left on column 2 would store the next text in
    // the wrong cell.
    EXPECT_EQ(Editor()->Col(), 1);

    // Down stores and moves the row.
    Keys(QStringLiteral("q"));
    Key(Qt::Key_Down);
    EXPECT_EQ(Grid->Cells(1, 1), QStringLiteral("q"));
    EXPECT_EQ(Grid->Row(), 2);
}

TEST_F(GridWindow, ExcelModeEnterEndsEditingAndMovesTheRow) {
    Grid->SetGridMode(TkxGridEditorMode::geExcel);
    EXPECT_FALSE(Grid->Options() & goAlwaysShowEditor);
    Focus();
    EXPECT_EQ(Editor(), nullptr);
    // A typed character opens the editor with it.
    QTest::keyClick(Grid, 'q');
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->Text(), QStringLiteral("q"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Grid->Cells(0, 1), QStringLiteral("q"));
    EXPECT_EQ(Grid->Row(), 2);

    // Typed into row 2, where the last Enter led. Shift turns the direction round: the text is
    // stored in row 2 and the current row goes back to 1.
    QTest::keyClick(Grid, 'w');
    Key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Grid->Cells(0, 2), QStringLiteral("w"));
    EXPECT_EQ(Grid->Row(), 1);
    Key(Qt::Key_Return, Qt::ShiftModifier);  // not above row 1
    EXPECT_EQ(Grid->Row(), 1);

    // Row 3 is the last of the four rows, so Enter stores the text and ends editing but has
    // nowhere to move.
    Grid->SetRow(3);
    QTest::keyClick(Grid, 'e');
    Key(Qt::Key_Return);
    EXPECT_EQ(Grid->Cells(0, 3), QStringLiteral("e"));
    EXPECT_EQ(Grid->Row(), 3);
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(GridWindow, NormalModeEnterOpensAndClosesTheEditor) {
    Focus();
    // No mode is set here, so this is the grid's initial one. The first Return goes to the grid
    // and opens the editor, the second goes to the editor, stores the text and leaves the row
    // alone.
    Key(Qt::Key_Return);
    ASSERT_NE(Editor(), nullptr);
    Keys(QStringLiteral("n"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Grid->Cells(0, 1), QStringLiteral("n"));
    EXPECT_EQ(Grid->Row(), 1);
    // Escape in an editor brings the cell's text back.
    Key(Qt::Key_F2);
    Keys(QStringLiteral("x"));
    Key(Qt::Key_Escape);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Grid->Cells(0, 1), QStringLiteral("n"));
}

TEST_F(GridWindow, PickListCompletesFromTheListRegardlessOfCase) {
    Grid->SetEditStyles(1, TkxGridEditStyle::gePickList);
    // The handler reads this list by reference each time the grid asks, so the test can swap the
    // items later without setting a new handler.
    QStringList Items = {QStringLiteral("Apple"), QStringLiteral("apricot")};
    Grid->OnGetPickListitems = [&](int C, int R, QStringList& L) {
        EXPECT_EQ(C, 1);
        EXPECT_EQ(R, 1);
        L = Items;
    };
    Grid->SetCol(1);
    Focus();
    QTest::keyClick(Grid, 'a');
    ASSERT_NE(Editor(), nullptr);
    ASSERT_NE(Editor()->PickList(), nullptr);
    EXPECT_EQ(Editor()->PickList()->maxVisibleItems(), 20);
    // Both items start with an a; the first one wins and also gives its own capital letter. The
    // part not typed is selected, so the next key replaces it.
    EXPECT_EQ(Editor()->Text(), QStringLiteral("Apple"));
    EXPECT_EQ(Editor()->Edit()->selectedText(), QStringLiteral("pple"));
    // The p replaces the selected "pple", giving "Ap", which is completed again with only "ple"
    // selected.
    Keys(QStringLiteral("p"));
    EXPECT_EQ(Editor()->Text(), QStringLiteral("Apple"));
    EXPECT_EQ(Editor()->Edit()->selectedText(), QStringLiteral("ple"));
    // The x replaces "ple". No item starts with "Apx", so the text stays as typed, and Return
    // stores it although it is not in the list.
    Keys(QStringLiteral("x"));
    EXPECT_EQ(Editor()->Text(), QStringLiteral("Apx"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Grid->Cells(1, 1), QStringLiteral("Apx"));

    // A double-click cycles through a list of two or more items, never through one item.
    int Accepted = -1;
    Grid->OnSelectListItems = [&](TkxStringGrid*, int, int, int Index) { Accepted = Index; };
    Key(Qt::Key_F2);
    // "Apple" is item 0, so the double-click moves on to item 1 and reports that index.
    Editor()->SetText(QStringLiteral("Apple"));
    QTest::mouseDClick(Editor()->Edit(), Qt::LeftButton);
    EXPECT_EQ(Editor()->Text(), QStringLiteral("apricot"));
    EXPECT_EQ(Accepted, 1);
    Items = {QStringLiteral("Apple")};
    // No list index is -1, so the value still being there at the end shows that the handler was
    // not called.
    Accepted = -1;
    Editor()->SetText(QStringLiteral("x"));
    QTest::mouseDClick(Editor()->Edit(), Qt::LeftButton);
    EXPECT_EQ(Editor()->Text(), QStringLiteral("x"));
    EXPECT_EQ(Accepted, -1);
}

TEST_F(GridWindow, PickListDownOpensTheListExceptInAccessMode) {
    Grid->SetEditStyles(0, TkxGridEditStyle::geDropList);
    Grid->OnGetPickListitems = [](int, int, QStringList& L) {
        L = {QStringLiteral("one"), QStringLiteral("two")};
    };
    int Shown = 0;
    Grid->OnShowEditor = [&](TkxStringGrid* S, int C, int R, TkxInplaceEditor* E) {
        EXPECT_EQ(S, Grid);
        EXPECT_EQ(E->Col(), C);
        EXPECT_EQ(E->Row(), R);
        // Set while the editor is being shown. Both items have three letters, so the limit does
        // not get in the way of the choice made below.
        E->SetMaxLength(3);
        ++Shown;
    };
    Focus();
    Key(Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    // Asks for at least one call, not exactly one, so the test does not depend on how often the
    // grid shows the editor.
    EXPECT_GE(Shown, 1);
    EXPECT_EQ(Editor()->MaxLength(), 3);  // the window's limit holds
    // Outside access mode Down belongs to the list: it drops open and the current row stays 1.
    Key(Qt::Key_Down);
    ASSERT_TRUE(Editor()->ListVisible());
    EXPECT_EQ(Grid->Row(), 1);
    // A choice from the list reaches OnSelectListItems with the cell and the list index.
    QList<QList<int>> Chosen;
    Grid->OnSelectListItems = [&](TkxStringGrid* S, int C, int R, int Index) {
        EXPECT_EQ(S, Grid);
        Chosen << QList<int>{C, R, Index};
    };
    QAbstractItemView* V = Editor()->PickList()->view();
    V->setCurrentIndex(V->model()->index(1, 0));
    QTest::keyClick(V, Qt::Key_Return);
    EXPECT_FALSE(Editor()->ListVisible());
    // One report and no more: column 0, row 1, list index 1, which is "two".
    EXPECT_EQ(Chosen, QList<QList<int>>({{0, 1, 1}}));
    EXPECT_EQ(Editor()->Text(), QStringLiteral("two"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Grid->Cells(0, 1), QStringLiteral("two"));
    Grid->OnSelectListItems = nullptr;

    Grid->SetGridMode(TkxGridEditorMode::geAccess);
    Focus();
    ASSERT_NE(Editor(), nullptr);
    // In access mode plain Down moves from row 1 to row 2 with the list closed, so opening the
    // list takes Alt+Down.
    Key(Qt::Key_Down);
    EXPECT_EQ(Grid->Row(), 2);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_FALSE(Editor()->ListVisible());
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->ListVisible());
    Editor()->CloseUp(false);
}

TEST_F(GridWindow, CheckCellsToggleByBlankAndClickOnDataCellsOnly) {
    Grid->SetEditStyles(1, TkxGridEditStyle::geViewCheckBox);
    Grid->SetEditStyles(2, TkxGridEditStyle::geCheckBox);
    Grid->SetGridMode(TkxGridEditorMode::geAccess);
    Grid->SetCol(2);
    Focus();
    EXPECT_EQ(Editor(), nullptr);  // check cells take no text editor
    // Goes straight to the grid, as a check cell has no editor. Checked is stored as "1" and
    // unchecked as an empty text, not as "0".
    QTest::keyClick(Grid, Qt::Key_Space);
    EXPECT_EQ(Grid->Cells(2, 1), QStringLiteral("1"));
    QTest::keyClick(Grid, Qt::Key_Space);
    EXPECT_EQ(Grid->Cells(2, 1), QString());

    // A click on a data cell of the check column moves there and toggles it.
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(2, 2));
    EXPECT_EQ(Grid->Row(), 2);
    EXPECT_EQ(Grid->Cells(2, 2), QStringLiteral("1"));
    // A click on the title leaves the current check cell alone, as does one below the rows.
    const QHeaderView* H = Grid->horizontalHeader();
    QTest::mouseClick(H->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(H->sectionViewportPosition(2) + 5, H->height() / 2));
    // The point lies in the check column but three pixels above the viewport's bottom, below row
    // 3, so only the missing row keeps the click from toggling anything.
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(CellCenter(2, 3).x(), Grid->viewport()->height() - 3));
    EXPECT_EQ(Grid->Cells(2, 2), QStringLiteral("1"));
    EXPECT_EQ(Grid->Row(), 2);

    // A shown-only check cell ignores keys and clicks.
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(1, 3));
    // The click still makes the cell current; only the toggling is refused.
    EXPECT_EQ(Grid->Col(), 1);
    EXPECT_EQ(Grid->Row(), 3);
    QTest::keyClick(Grid, Qt::Key_Space);
    EXPECT_EQ(Grid->Cells(1, 3), QString());
    EXPECT_EQ(Grid->Cells(2, 3), QString());
}

TEST_F(GridWindow, TabStaysInTheGridAndWalksTheCells) {
    Grid->SetOptions(Grid->Options() | goTabs);
    Focus();
    Grid->SetCol(2);
    // Tab on the last column wraps to the first column of the next row, from (2,1) to (0,2), and
    // Backtab goes the same way back.
    QTest::keyClick(Grid, Qt::Key_Tab);
    EXPECT_EQ(Grid->Col(), 0);
    EXPECT_EQ(Grid->Row(), 2);
    EXPECT_EQ(QApplication::focusWidget(), Grid);
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so both are sent.
    QTest::keyClick(Grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Grid->Col(), 2);
    EXPECT_EQ(Grid->Row(), 1);
}

TEST_F(GridWindow, EllipsisButtonCallsTheGridsEventWithTheGrid) {
    Grid->SetEditStyles(0, TkxGridEditStyle::geEllipsis);
    QObject* Sender = nullptr;
    Grid->OnEditButtonClick = [&](QObject* S) { Sender = S; };
    Focus();
    Key(Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    ASSERT_NE(Editor()->EditButton(), nullptr);
    EXPECT_EQ(Editor()->PickList(), nullptr);
    QTest::mouseClick(Editor()->EditButton(), Qt::LeftButton);
    // The handler gets the grid as sender, not the button or the editor, so one handler can tell
    // several grids apart.
    EXPECT_EQ(Sender, Grid);
}

TEST_F(GridWindow, DeletingTheEditedRowReopensTheEditorOnTheCurrentCell) {
    Grid->SetCells(0, 2, QStringLiteral("second"));
    Grid->SetCells(0, 3, QStringLiteral("third"));
    Grid->SetGridMode(TkxGridEditorMode::geAccess);
    Grid->SetRow(2);
    Focus();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->Text(), QStringLiteral("second"));
    // Row 3 moves up into row 2 and the current row number stays 2. The editor must load "third";
    // keeping "second" would carry the deleted text into the row that moved up.
    Grid->DeleteRow(2);
    EXPECT_EQ(Grid->Row(), 2);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->Row(), 2);
    EXPECT_EQ(Editor()->Text(), QStringLiteral("third"));
}

TEST_F(GridWindow, SelectCellCanKeepTheCurrentCell) {
    // Refuses column 2 only, so the click on (2,2) is turned down while the later Down within
    // column 0 is let through.
    Grid->OnSelectCell = [](QObject*, int C, int, bool& CanSelect) { CanSelect = C != 2; };
    Focus();
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(2, 2));
    EXPECT_EQ(Grid->Col(), 0);
    EXPECT_EQ(Grid->Row(), 1);
    // The selection stays with the current cell.
    EXPECT_EQ(Grid->selectionModel()->selectedIndexes(), QModelIndexList({Grid->currentIndex()}));
    QTest::keyClick(Grid, Qt::Key_Down);
    EXPECT_EQ(Grid->Row(), 2);
}

TEST_F(GridWindow, ScrollsByWholeRowsAndHalfAPage) {
    // Far more rows than a window 300 pixels high can show, so there is something to scroll.
    Grid->SetRowCount(60);
    QApplication::processEvents();
    const int Visible = Grid->VisibleRowCount();
    ASSERT_GE(Visible, 4);
    EXPECT_EQ(Grid->TopRow(), 1);
    Grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page is half the visible rows, rounded down. With 9 visible the top row goes from 1 to 5,
    // and the single step back gives 4, which is 9 / 2.
    EXPECT_EQ(Grid->TopRow(), 1 + Visible / 2);
    Grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Grid->TopRow(), Visible / 2);
    Grid->SetTopRow(10);
    EXPECT_EQ(Grid->TopRow(), 10);
}

TEST_F(GridWindow, CellDrawingCallsTheWindowsHandlerAfterTheCheckBox) {
    Grid->SetEditStyles(2, TkxGridEditStyle::geCheckBox);
    QList<QPoint> Drawn;
    Grid->OnDrawCell = [&](QObject* S, int C, int R, const QRect& Rect, TGridDrawState, QPainter* P) {
        EXPECT_EQ(S, Grid);
        EXPECT_NE(P, nullptr);
        EXPECT_EQ(Rect, Grid->CellRect(C, R));
        Drawn << QPoint(C, R);
    };
    // Paints the grid at once into a pixmap, so the handler has run for the visible cells when the
    // checks below begin.
    Grid->grab();
    EXPECT_TRUE(Drawn.contains(QPoint(0, 1)));
    EXPECT_TRUE(Drawn.contains(QPoint(2, 3)));
    EXPECT_FALSE(Drawn.contains(QPoint(0, 0)));  // titles are the header's
}

TEST_F(GridWindow, FocusInAsksForTheCellAndFocusOutStoresTheText) {
    auto* Other = new QLineEdit(Window.get());
    Window->layout()->addWidget(Other);
    Grid->SetGridMode(TkxGridEditorMode::geAccess);
    Grid->SetRow(2);
    QList<QPoint> Asked;
    // Set after SetRow, which would otherwise be asked about and refused too; Asked therefore
    // holds only what the focus change and later steps cause.
    Grid->OnSelectCell = [&](QObject*, int C, int R, bool& CanSelect) {
        Asked << QPoint(C, R);
        CanSelect = false;  // ignored on entry
    };
    int Shown = 0;
    Grid->OnShowEditor = [&](TkxStringGrid*, int C, int R, TkxInplaceEditor*) {
        EXPECT_EQ(QPoint(C, R), QPoint(0, 2));
        ++Shown;
    };
    Focus();
    EXPECT_TRUE(Asked.contains(QPoint(0, 2)));
    EXPECT_GE(Shown, 1);
    ASSERT_NE(Editor(), nullptr);
    Keys(QStringLiteral("kept"));
    // Leaving the grid stores the typed text without Enter and without moving the current row.
    Other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(Grid->Cells(0, 2), QStringLiteral("kept"));
    EXPECT_EQ(Grid->Row(), 2);
}
