// Base grid: geometry, current cell and scrolling, mouse sizing and moving, scroll-bar hooks,
// the cell painter and the editor host; the data grids' in-place editor on it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLibraryInfo>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include "platform/ui/dbgridedit.h"

using namespace Qt::StringLiterals;

namespace {

// A grid whose cells are "c,r" texts; records what the hooks were asked.
class TTestGrid : public TCustomGrid {
public:
    TTestGrid() {
        SetDefaultColWidth(50);
        SetDefaultRowHeight(20);
        SetColCount(6);
        SetRowCount(30);
        resize(300 + 2 * frameWidth(), 200 + 2 * frameWidth());
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    QMap<std::pair<int, int>, QString> Edited;
    QList<std::pair<int, int>> Moves;
    QList<std::tuple<int, int, TGridDrawState>> Drawn;
    int WidthChanges = 0;
    bool Modify = true;

    using TCustomGrid::UpdateScrollBars;

protected:
    QString GetEditText(int ACol, int ARow) override {
        const auto It = Edited.constFind({ACol, ARow});
        return It != Edited.cend() ? *It : u"%1,%2"_s.arg(ACol).arg(ARow);
    }
    void SetEditText(int ACol, int ARow, const QString& Value) override { Edited[{ACol, ARow}] = Value; }
    bool CanEditModify() override { return Modify; }
    void ColWidthsChanged() override { ++WidthChanges; }
    void ColumnMoved(int From, int To) override { Moves << std::pair{From, To}; }
    void DrawCell(QPainter*, int ACol, int ARow, const QRect&, TGridDrawState State) override {
        Drawn << std::tuple{ACol, ARow, State};
    }
};

class CustomGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.SetOptions(grid.Options() | goEditing | goColSizing | goColMoving | goTabs);
        grid.show();
        QApplication::setActiveWindow(&grid);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
        grid.setFocus();
        QApplication::processEvents();
    }
    void Key(int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
        QWidget* W = QApplication::focusWidget() ? QApplication::focusWidget() : &grid;
        QTest::keyClick(W, Qt::Key(K), M);
    }
    QPoint CellCentre(int C, int R) const { return grid.CellRect(C, R).center(); }

    TTestGrid grid;
};

TEST_F(CustomGridTest, GeometryFollowsSizesLinesAndScrolling) {
    // 50 px columns and 20 px rows, each with a 1 px line; 300 x 200 viewport.
    EXPECT_EQ(grid.CellRect(0, 0), QRect(0, 0, 50, 20));
    EXPECT_EQ(grid.CellRect(2, 3), QRect(102, 63, 50, 20));
    EXPECT_EQ(grid.VisibleColCount(), 4);  // columns 1..4 fit beside the fixed one (5 * 51 = 255)
    EXPECT_EQ(grid.VisibleRowCount(), 8);  // rows 1..8 (9 * 21 = 189; a tenth would end at 210)
    EXPECT_EQ(grid.MouseCoord(101, 62), (TGridCoord{1, 2}));  // a line belongs to the cell before it
    EXPECT_EQ(grid.MouseCoord(102, 63), (TGridCoord{2, 3}));
    EXPECT_EQ(grid.MouseCoord(299, 199).X, 5);
    EXPECT_EQ(grid.MouseCoord(-1, 5), TGridCoord());

    // A hidden column takes no space; a wider one pushes the rest.
    grid.SetColWidths(2, 0);
    grid.SetColWidths(3, 120);
    EXPECT_TRUE(grid.CellRect(2, 1).isEmpty());
    EXPECT_EQ(grid.CellRect(3, 1).left(), 102);
    EXPECT_EQ(grid.CellRect(4, 1).left(), 223);

    // Scrolled: fixed cells stay, rows above the top leave the view; the top is kept where the
    // last rows still fill the view.
    grid.SetTopRow(10);
    EXPECT_EQ(grid.TopRow(), 10);
    EXPECT_EQ(grid.CellRect(0, 0), QRect(0, 0, 50, 20));
    EXPECT_TRUE(grid.CellRect(1, 9).isEmpty());
    EXPECT_EQ(grid.CellRect(1, 10).top(), 21);
    grid.SetTopRow(1000);
    EXPECT_EQ(grid.TopRow(), 30 - 8);
    grid.SetTopRow(-5);
    EXPECT_EQ(grid.TopRow(), 1);

    // Without lines the cells touch.
    grid.SetOptions(grid.Options() & ~(goVertLine | goHorzLine | goFixedVertLine | goFixedHorzLine));
    EXPECT_EQ(grid.CellRect(1, 2), QRect(50, 40, 50, 20));
}

TEST_F(CustomGridTest, CountsKeepTheCurrentCellAndRefuseTooManyFixed) {
    grid.FocusCell(5, 29, true);
    grid.SetColCount(3);
    grid.SetRowCount(4);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 3);
    EXPECT_THROW(grid.SetFixedCols(3), EInvalidGridOperation);
    EXPECT_THROW(grid.SetFixedRows(4), EInvalidGridOperation);
    grid.SetFixedRows(2);
    EXPECT_EQ(grid.TopRow(), 2);
    EXPECT_EQ(grid.Row(), 3);
    // Fewer rows than fixed ones lower the fixed count: one scrolling row always remains.
    grid.SetRowCount(1);
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_THROW(grid.SetColWidths(9, 10), EListIndexError);
}

TEST_F(CustomGridTest, KeysMoveTheCurrentCellAndScrollItIntoView) {
    EXPECT_EQ((TGridCoord{grid.Col(), grid.Row()}), (TGridCoord{1, 1}));
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        int col, row, top;
    };
    const Step Steps[] = {
        {Qt::Key_Left, Qt::NoModifier, 1, 1, 1},  // never onto the fixed column
        {Qt::Key_Up, Qt::NoModifier, 1, 1, 1},
        {Qt::Key_PageDown, Qt::NoModifier, 1, 9, 2},  // one page down, scrolled to show it
        {Qt::Key_End, Qt::NoModifier, 5, 9, 2},
        {Qt::Key_Tab, Qt::NoModifier, 1, 10, 3},    // Tab past the last column wraps to the next row
        {Qt::Key_Tab, Qt::ShiftModifier, 5, 9, 3},  // and back
        {Qt::Key_End, Qt::ControlModifier, 5, 29, 22},
        {Qt::Key_Home, Qt::ControlModifier, 1, 1, 1},
    };
    for (const Step& S : Steps) {
        Key(S.key, S.mods);
        EXPECT_EQ(grid.Col(), S.col) << S.key;
        EXPECT_EQ(grid.Row(), S.row) << S.key;
        EXPECT_EQ(grid.TopRow(), S.top) << S.key;
    }
    // Hidden columns are stepped over.
    grid.SetColWidths(2, 0);
    Key(Qt::Key_Right);
    EXPECT_EQ(grid.Col(), 3);
}

TEST_F(CustomGridTest, MouseSizesAndMovesColumnsInTheFixedRow) {
    const int Border = grid.CellRect(1, 0).right() + 1;  // first pixel after column 1
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, QPoint(Border, 10));
    EXPECT_EQ(grid.GridState(), TGridState::gsColSizing);
    QMouseEvent Move(QEvent::MouseMove, QPointF(Border + 30, 10),
                     grid.viewport()->mapToGlobal(QPointF(Border + 30, 10)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &Move);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, QPoint(Border + 30, 10));
    EXPECT_EQ(grid.ColWidths(1), 80);
    EXPECT_EQ(grid.WidthChanges, 1);
    EXPECT_EQ(grid.GridState(), TGridState::gsNormal);

    // Dragging the title of column 1 onto column 3 moves it there with its width.
    const QPoint From = CellCentre(1, 0);
    const QPoint To = CellCentre(3, 0);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, From);
    EXPECT_EQ(grid.GridState(), TGridState::gsColMoving);
    QMouseEvent Drag(QEvent::MouseMove, QPointF(To), grid.viewport()->mapToGlobal(QPointF(To)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &Drag);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, To);
    ASSERT_EQ(grid.Moves.size(), 1);
    EXPECT_EQ(grid.Moves.first(), (std::pair{1, 3}));
    EXPECT_EQ(grid.ColWidths(3), 80);
    EXPECT_EQ(grid.ColWidths(1), 50);

    // A press in a data cell makes it current; without sizing options the border is a cell.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(2, 4));
    EXPECT_EQ((TGridCoord{grid.Col(), grid.Row()}), (TGridCoord{2, 4}));
    grid.SetOptions(grid.Options() & ~(goColSizing | goColMoving));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(Border, 10));
    EXPECT_EQ(grid.Moves.size(), 1);
    EXPECT_EQ(grid.WidthChanges, 1);
}

TEST_F(CustomGridTest, PainterGetsEachCellInViewWithItsState) {
    grid.FocusCell(2, 3, true);
    grid.Drawn.clear();
    grid.viewport()->grab();
    auto StateOf = [this](int C, int R) -> int {
        for (const auto& [DC, DR, S] : grid.Drawn)
            if (DC == C && DR == R) return int(S);
        return -1;
    };
    EXPECT_EQ(StateOf(0, 0), int(gdFixed));
    EXPECT_EQ(StateOf(3, 0), int(gdFixed));
    EXPECT_EQ(StateOf(0, 5), int(gdFixed));
    EXPECT_EQ(StateOf(1, 1), 0);
    EXPECT_EQ(StateOf(2, 3), int(gdSelected | gdFocused));
    EXPECT_EQ(StateOf(5, 9), 0);    // partly in view
    EXPECT_EQ(StateOf(1, 10), -1);  // below the view
    // Each cell once.
    EXPECT_EQ(grid.Drawn.size(), 6 * 10);

    grid.SetOptions(grid.Options() | goRowSelect);
    grid.Drawn.clear();
    grid.viewport()->grab();
    EXPECT_EQ(StateOf(4, 3), int(gdSelected));
}

// A grid that lets its vertical bar stand for something else: a position 0..100.
class TOwnBarGrid : public TTestGrid {
public:
    int Pos = 50;
    QList<std::pair<TScrollCode, int>> Codes;

protected:
    void UpdateScrollBar(Qt::Orientation Bar) override {
        if (Bar == Qt::Vertical)
            SetScrollInfo(Bar, 0, 100, 10, Pos);
        else
            TTestGrid::UpdateScrollBar(Bar);
    }
    void ScrollBarAction(Qt::Orientation Bar, TScrollCode Code, int P) override {
        if (Bar != Qt::Vertical) return TTestGrid::ScrollBarAction(Bar, Code, P);
        Codes << std::pair{Code, P};
        if (Code == TScrollCode::scLineDown) Pos += 2;  // not the bar's own step
        if (Code == TScrollCode::scPosition) Pos = P;
    }
};

TEST_F(CustomGridTest, ScrollBarsGoThroughTheHooks) {
    // The base: the vertical bar is the top row.
    grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QScrollBar* V = grid.verticalScrollBar();
    EXPECT_EQ(V->maximum(), 22 - 1);
    V->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(grid.TopRow(), 1 + grid.VisibleRowCount());
    EXPECT_EQ(V->value(), grid.TopRow() - 1);
    V->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(grid.TopRow(), 22);

    TOwnBarGrid Own;
    Own.show();
    Own.UpdateScrollBars();
    QScrollBar* B = Own.verticalScrollBar();
    EXPECT_EQ(B->maximum(), 100);
    EXPECT_EQ(B->value(), 50);
    B->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(B->value(), 52);   // where the hook put it
    EXPECT_EQ(Own.TopRow(), 1);  // the rows did not scroll
    // A dragged thumb tracks without the hook's position; its release is a position request.
    B->setSliderDown(true);
    B->setSliderPosition(80);
    B->setSliderDown(false);
    ASSERT_GE(Own.Codes.size(), 3);
    EXPECT_EQ(Own.Codes.at(1).first, TScrollCode::scTrack);
    EXPECT_EQ(Own.Codes.last(), (std::pair{TScrollCode::scPosition, 80}));
    EXPECT_EQ(B->value(), 80);
}

TEST_F(CustomGridTest, WheelMovesTheCurrentRow) {
    QWheelEvent Down(QPointF(10, 30), grid.viewport()->mapToGlobal(QPointF(10, 30)), QPoint(),
                     QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &Down);
    EXPECT_EQ(grid.Row(), 3);
}

TEST_F(CustomGridTest, EditorShowsEditsStoresAndCancels) {
    grid.FocusCell(2, 3, true);
    Key(Qt::Key_F2);
    TCustomGridInplaceEdit* E = grid.InplaceEditor();
    ASSERT_NE(E, nullptr);
    EXPECT_TRUE(grid.EditorMode());
    EXPECT_TRUE(E->isVisible());
    EXPECT_EQ(E->geometry(), grid.CellRect(2, 3));
    EXPECT_EQ(E->text(), u"2,3"_s);
    EXPECT_TRUE(E->hasFocus());

    // Typing replaces the selected text and reaches the grid as it goes.
    QTest::keyClicks(E, u"ab"_s);
    EXPECT_EQ(grid.Edited.value({2, 3}), u"ab"_s);

    // Moving stores the text and, without goAlwaysShowEditor, closes the editor.
    Key(Qt::Key_Down);
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_FALSE(E->isVisible());
    EXPECT_TRUE(grid.hasFocus());

    // A typed character opens the editor with it; Escape reloads the cell's text and closes.
    Key(Qt::Key_X);
    EXPECT_TRUE(E->isVisible());
    EXPECT_EQ(E->text(), u"x"_s);
    grid.Edited.clear();
    Key(Qt::Key_Escape);
    EXPECT_FALSE(E->isVisible());
    EXPECT_EQ(E->text(), u"2,4"_s);

    // When the grid refuses changes, typing and deleting do nothing; moving keys still work.
    grid.Modify = false;
    Key(Qt::Key_F2);
    QTest::keyClicks(E, u"zz"_s);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(E->text(), u"2,4"_s);
    Key(Qt::Key_Up);
    EXPECT_EQ(grid.Row(), 3);

    // With goAlwaysShowEditor the editor follows the current cell.
    grid.Modify = true;
    grid.SetOptions(grid.Options() | goAlwaysShowEditor);
    Key(Qt::Key_F2);
    Key(Qt::Key_Down);
    EXPECT_TRUE(E->isVisible());
    EXPECT_EQ(E->geometry(), grid.CellRect(2, 4));
    // Hidden on purpose, it stays hidden though the grid takes the focus back.
    grid.HideEditor();
    QApplication::processEvents();
    EXPECT_FALSE(E->isVisible());
    EXPECT_TRUE(grid.hasFocus());
}

// A data-grid stand-in: the host of the data grids' editor.
class THostGrid : public TTestGrid, public TDBGridEditorHost {
public:
    int Selected = 0;
    int Copies = 0;
    int Deletes = 0;
    int Buttons = 0;
    QList<QList<QStringList>> Pasted;
    QStringList Accepted;
    TEditStyle Style = TEditStyle::esSimple;
    bool ReadOnlyColumn = false;
    QList<int> GridKeys;  // keys the grid's own handling saw

    void KeyDown(int& Key, Qt::KeyboardModifiers Shift) override {
        GridKeys << Key;
        TTestGrid::KeyDown(Key, Shift);
    }

    int SelectedRecordCount() const override { return Selected; }
    void CopySelectedRecords() override { ++Copies; }
    void PasteRecords(const QList<QStringList>& Records) override { Pasted << Records; }
    void DeleteSelectedRecords() override { ++Deletes; }
    void EditButtonClick() override { ++Buttons; }
    QStringList PickListItems() override { return {u"one"_s, u"two"_s, u"three"_s}; }
    int DropDownRows() override { return 2; }
    void PickListAccepted(const QString& Value) override { Accepted << Value; }
    bool EditorReadOnly() override { return ReadOnlyColumn; }
    QFont EditorFont() override { return font(); }

protected:
    TCustomGridInplaceEdit* CreateEditor() override { return new TDBGridInplaceEdit(this); }
    TEditStyle GetEditStyle(int, int) override { return Style; }
};

class DBGridEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.SetOptions(grid.Options() | goEditing | goTabs);
        grid.show();
        QApplication::setActiveWindow(&grid);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
        grid.setFocus();
        grid.FocusCell(2, 2, true);
        grid.ShowEditor();
        edit = static_cast<TDBGridInplaceEdit*>(grid.InplaceEditor());
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->hasFocus());
    }

    THostGrid grid;
    TDBGridInplaceEdit* edit = nullptr;
};

TEST_F(DBGridEditTest, PasteSplitsRecordTextAndPastesAWordIntoTheText) {
    QApplication::clipboard()->setText(u"a\tb\r\n\"l1\nl2\"\tr\r\n"_s);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(grid.Pasted.size(), 1);
    EXPECT_EQ(grid.Pasted.first(), (QList<QStringList>{{u"a"_s, u"b"_s}, {u"l1\nl2"_s, u"r"_s}}));
    EXPECT_EQ(edit->text(), u"2,2"_s);

    // The menu command takes the same path.
    QApplication::clipboard()->setText(u"x\ny\n"_s);
    EXPECT_TRUE(SendEditCommand(edit, TEditCommand::Paste));
    ASSERT_EQ(grid.Pasted.size(), 2);
    EXPECT_EQ(grid.Pasted.last(), (QList<QStringList>{{u"x"_s}, {u"y"_s}}));

    QApplication::clipboard()->setText(u"word"_s);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(grid.Pasted.size(), 2);
    EXPECT_EQ(edit->text(), u"word"_s);
    EXPECT_EQ(grid.Edited.value({2, 2}), u"word"_s);

    // Nothing at all when the grid refuses changes (a read-only result) or the column is read-only.
    grid.Modify = false;
    QApplication::clipboard()->setText(u"a\tb"_s);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    SendEditCommand(edit, TEditCommand::Paste);
    QApplication::clipboard()->setText(u"other"_s);
    SendEditCommand(edit, TEditCommand::Paste);
    EXPECT_EQ(grid.Pasted.size(), 2);
    EXPECT_EQ(edit->text(), u"word"_s);
    grid.Modify = true;
    grid.ReadOnlyColumn = true;
    edit->UpdateContents();
    QApplication::clipboard()->setText(u"a\tb"_s);
    SendEditCommand(edit, TEditCommand::Paste);
    EXPECT_EQ(grid.Pasted.size(), 2);
}

TEST_F(DBGridEditTest, ContextMenuCommandsTakeTheSamePath) {
    auto Trigger = [this](const char* Name) {
        QContextMenuEvent Menu(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(edit, &Menu);
        auto* M = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(M, nullptr);
        QAction* A = nullptr;
        for (QAction* I : M->actions())
            if (I->text().section(u'\t', 0, 0) == QCoreApplication::translate("QLineEdit", Name)) A = I;
        ASSERT_NE(A, nullptr) << Name;
        A->trigger();
        M->close();
    };
    QApplication::clipboard()->setText(u"a\tb"_s);
    Trigger("&Paste");
    ASSERT_EQ(grid.Pasted.size(), 1);
    EXPECT_EQ(grid.Pasted.first(), (QList<QStringList>{{u"a"_s, u"b"_s}}));
    grid.Selected = 1;
    Trigger("&Copy");
    EXPECT_EQ(grid.Copies, 1);
    edit->selectAll();
    Trigger("Delete");
    EXPECT_EQ(grid.Deletes, 1);
    EXPECT_EQ(edit->text(), u"2,2"_s);

    // The program shows Qt's own texts in Japanese; the items are still found.
    QTranslator Ja;
    ASSERT_TRUE(Ja.load(u"qtbase_ja"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&Ja);
    EXPECT_NE(QCoreApplication::translate("QLineEdit", "&Paste"), u"&Paste"_s);
    grid.Selected = 0;
    Trigger("&Paste");
    QCoreApplication::removeTranslator(&Ja);
    EXPECT_EQ(grid.Pasted.size(), 2);
}

// The mouse held below the cells during a press keeps moving the current row down.
TEST_F(CustomGridTest, HeldMouseBelowTheCellsScrolls) {
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, CellCentre(1, 8));
    const QPointF Below(CellCentre(1, 8).x(), grid.viewport()->height() + 20);
    QMouseEvent Move(QEvent::MouseMove, Below, grid.viewport()->mapToGlobal(Below), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &Move);
    QTest::qWait(300);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, Below.toPoint());
    const int Row = grid.Row();
    EXPECT_GT(Row, 9);
    EXPECT_EQ(grid.TopRow(), Row - 7);
    QTest::qWait(150);
    EXPECT_EQ(grid.Row(), Row);
}

TEST_F(DBGridEditTest, CopyAndClearActOnSelectedRecordsOrOnTheText) {
    edit->setSelection(0, 1);
    QApplication::clipboard()->clear();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"2"_s);
    EXPECT_EQ(grid.Copies, 0);

    grid.Selected = 3;
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    SendEditCommand(edit, TEditCommand::Copy);
    EXPECT_EQ(grid.Copies, 2);
    EXPECT_EQ(QApplication::clipboard()->text(), u"2"_s);

    SendEditCommand(edit, TEditCommand::Clear);
    EXPECT_EQ(grid.Deletes, 1);
    EXPECT_EQ(edit->text(), u"2,2"_s);

    grid.Selected = 0;
    edit->setSelection(0, 2);
    SendEditCommand(edit, TEditCommand::Clear);
    EXPECT_EQ(edit->text(), u"2"_s);
    EXPECT_EQ(grid.Edited.value({2, 2}), u"2"_s);

    // A grid that refuses changes deletes nothing.
    grid.Modify = false;
    grid.Selected = 2;
    SendEditCommand(edit, TEditCommand::Clear);
    EXPECT_EQ(grid.Deletes, 1);
}

TEST_F(DBGridEditTest, LeftAndRightLeaveTheCellOnlyWithTheWholeTextSelected) {
    // Whole text selected: the text goes to the grid, then the key.
    edit->setText(u"abc"_s);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Left);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Edited.value({2, 2}), u"abc"_s);

    // Part of it selected: the caret moves, the cell stays.
    grid.ShowEditor();
    edit = static_cast<TDBGridInplaceEdit*>(grid.InplaceEditor());
    edit->setSelection(1, 2);
    QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_FALSE(edit->hasSelectedText());

    // An empty text counts as wholly selected.
    edit->setText(QString());
    QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_EQ(grid.Col(), 2);

    // Enter goes to the grid with the text.
    grid.ShowEditor();
    edit->setText(u"typed"_s);
    edit->setCursorPosition(2);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(grid.Edited.value({2, 2}), u"typed"_s);
    EXPECT_FALSE(grid.EditorMode());
}

TEST_F(DBGridEditTest, WithTheEditorAlwaysShownKeysThatBelongToTheGrid) {
    // Right at the end of typed text leaves the cell.
    grid.SetOptions(grid.Options() | goAlwaysShowEditor);
    edit->setText(u"ab"_s);
    edit->setCursorPosition(2);
    QTest::keyClick(edit, Qt::Key_Right);
    EXPECT_EQ(grid.Col(), 3);
    // Insert and Ctrl+Delete are the grid's; Shift+Insert stays the editor's paste.
    auto* E = static_cast<TDBGridInplaceEdit*>(grid.InplaceEditor());
    E->setFocus();
    grid.GridKeys.clear();
    QTest::keyClick(E, Qt::Key_Insert);
    QTest::keyClick(E, Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(E, Qt::Key_Insert, Qt::ShiftModifier);
    QList<int> Keys;
    for (int K : grid.GridKeys)
        if (K != Qt::Key_Control && K != Qt::Key_Shift) Keys << K;
    EXPECT_EQ(Keys, (QList<int>{Qt::Key_Insert, Qt::Key_Delete}));
}

TEST_F(DBGridEditTest, ComposedTextOnlyWhereTheCellMayChange) {
    auto Compose = [&](const QString& Text) {
        QInputMethodEvent E;
        E.setCommitString(Text);
        QApplication::sendEvent(edit, &E);
    };
    edit->setText(QString());
    Compose(u"あ"_s);
    EXPECT_EQ(edit->text(), u"あ"_s);
    grid.ReadOnlyColumn = true;
    grid.HideEditor();
    grid.ShowEditor();
    edit = static_cast<TDBGridInplaceEdit*>(grid.InplaceEditor());
    const QString Before = edit->text();
    Compose(u"い"_s);
    EXPECT_EQ(edit->text(), Before);
}

TEST_F(DBGridEditTest, EllipsisButtonAndPickList) {
    grid.Style = TEditStyle::esEllipsis;
    edit->UpdateContents();
    ASSERT_TRUE(edit->EditButton()->isVisible());
    edit->EditButton()->click();
    EXPECT_EQ(grid.Buttons, 1);

    grid.Style = TEditStyle::esPickList;
    edit->UpdateContents();
    QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(edit->ListVisible());
    EXPECT_EQ(edit->PickList()->count(), 3);
    edit->PickList()->setCurrentRow(1);
    QTest::keyClick(edit->PickList(), Qt::Key_Return);
    EXPECT_FALSE(edit->ListVisible());
    EXPECT_EQ(grid.Accepted, QStringList{u"two"_s});
    EXPECT_EQ(edit->text(), u"two"_s);
    EXPECT_EQ(grid.Buttons, 1);

    // Escape closes the list without a value; a refused change takes none either.
    edit->DropDown();
    edit->PickList()->setCurrentRow(2);
    QTest::keyClick(edit->PickList(), Qt::Key_Escape);
    grid.Modify = false;
    edit->DropDown();
    edit->PickList()->setCurrentRow(0);
    edit->CloseUp(true);
    EXPECT_EQ(grid.Accepted, QStringList{u"two"_s});
    EXPECT_EQ(edit->text(), u"two"_s);
}

}  // namespace
