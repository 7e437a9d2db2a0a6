// String grid without keys: saved state and its questions, row and column operations, check
// cells, drawing of check boxes, copy.

#include <gtest/gtest.h>

#include "controls/kxgrid.h"
#include "platform/exception.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QStyleOptionButton>

#include <functional>
#include <vector>

namespace {

// Three columns, a title row and Data rows "r<row>c<col>".
void Fill(TkxStringGrid& G, int Data) {
    G.SetColCount(3);
    // One more than Data for the title row: Fill(G, 3) gives rows 0 to 3, and the cell in column
    // 1, row 2 holds "r2c1". The counts come before the texts because SetCells throws for a cell
    // outside the grid.
    G.SetRowCount(Data + 1);
    G.SetFixedCols(0);
    G.SetFixedRows(1);
    G.SetHeader({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    for (int R = 1; R <= Data; ++R)
        for (int C = 0; C < 3; ++C) G.SetCells(C, R, QStringLiteral("r%1c%2").arg(R).arg(C));
}

}  // namespace

// Each case makes one edit on a freshly filled and saved grid, then asks whether the grid, row 2,
// column 1 and the cell where they cross differ from the saved state.
TEST(GridSavedState, QuestionsAfterEdits) {
    struct Case {
        const char* Name;
        std::function<void(TkxStringGrid&)> Change;
        // Expected answers in the order the checks ask: whole grid, row 2, column 1, cell (1,2).
        bool Changed, Row2, Col1, Cell12;
    };
    // Texts are compared with regard to case, so "R2C1" counts as a change from "r2c1". A title
    // belongs to its column, so changing it marks column 1 but not row 2.
    const std::vector<Case> Cases = {
        {"nothing", [](TkxStringGrid&) {}, false, false, false, false},
        {"old text typed back",
         [](TkxStringGrid& G) {
             G.SetCells(1, 2, QStringLiteral("x"));
             // The text equals the saved one again, so nothing counts as changed: the answer comes
             // from comparing texts, not from remembering that a cell was touched.
             G.SetCells(1, 2, QStringLiteral("r2c1"));
         },
         false, false, false, false},
        {"one cell", [](TkxStringGrid& G) { G.SetCells(1, 2, QStringLiteral("R2C1")); }, true, true, true,
         true},
        {"title only", [](TkxStringGrid& G) { G.SetCells(1, 0, QStringLiteral("b")); }, true, false, true,
         false},
        {"cell emptied", [](TkxStringGrid& G) { G.SetCells(1, 2, QString()); }, true, true, true, true},
        // A new empty row: the count differs, its cells hold nothing new.
        {"empty row appended", [](TkxStringGrid& G) { G.InsertRow(G.RowCount()); }, true, false, true, false},
        {"rows swapped", [](TkxStringGrid& G) { G.MoveRow(2, 1); }, true, true, true, true},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        TkxStringGrid G;
        Fill(G, 3);
        G.Save();
        K.Change(G);
        EXPECT_EQ(G.IsChanged(), K.Changed);
        EXPECT_EQ(G.GetIsChangedRow(2), K.Row2);
        EXPECT_EQ(G.GetIsChangedCol(1), K.Col1);
        EXPECT_EQ(G.GetIsChangedCell(1, 2), K.Cell12);
        // No case alters this cell. The swap exchanges rows 1 and 2 only, and the appended row
        // gets index 4.
        EXPECT_FALSE(G.GetIsChangedCell(0, 3));
    }
}

TEST(GridSavedState, AppendedRowCountsAsChangedOnlyOnceItHoldsText) {
    TkxStringGrid G;
    Fill(G, 2);
    G.Save();
    // Inserting at the row count appends: rows 0 to 2 exist, so the new row gets index 3.
    G.InsertRow(G.RowCount());
    ASSERT_EQ(G.RowCount(), 4);
    EXPECT_TRUE(G.IsChanged());
    // The row is new, its cells are not: an empty cell reads as the missing saved one.
    EXPECT_TRUE(G.GetIsChangedRow(3));
    EXPECT_FALSE(G.GetIsChangedCell(0, 3));
    G.SetCells(0, 3, QStringLiteral("new"));
    EXPECT_TRUE(G.GetIsChangedCell(0, 3));
    // Text in one cell of the new row does not mark its neighbours.
    EXPECT_FALSE(G.GetIsChangedCell(1, 3));
    // Rows and cells that exist nowhere compare as empty.
    EXPECT_FALSE(G.GetIsChangedRow(99));
    EXPECT_FALSE(G.GetIsChangedCell(7, 99));
}

TEST(GridSavedState, ClearKeepsTitlesAndOneEmptyRowAndTheSavedState) {
    TkxStringGrid G;
    Fill(G, 5);
    G.Save();
    // Puts the current cell at (2,4), which Clear removes, so the grid has to bring it back to the
    // first data cell.
    G.SetRow(4);
    G.SetCol(2);
    G.Clear();
    EXPECT_EQ(G.RowCount(), 2);
    EXPECT_EQ(G.Header(), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(G.Rows(1), QStringList({QString(), QString(), QString()}));
    EXPECT_EQ(G.Row(), 1);
    EXPECT_EQ(G.Col(), 0);
    // The saved state still has the title and five data rows, so a cleared grid can be compared
    // with it and its old texts read.
    EXPECT_EQ(G.SaveRowCount(), 6);
    EXPECT_EQ(G.GetSaveCells(2, 5), QStringLiteral("r5c2"));
    EXPECT_TRUE(G.IsChanged());
}

TEST(GridSavedState, SavedColumnsRowsAndTheirBounds) {
    TkxStringGrid G;
    Fill(G, 3);
    G.Save();
    // Edited after Save; the saved column below must still give "r1c1".
    G.SetCells(1, 1, QStringLiteral("edited"));
    const QStringList& Col1 = G.GetSaveCols(1);
    EXPECT_EQ(Col1.size(), G.SaveRowCount());
    EXPECT_EQ(Col1, QStringList({QStringLiteral("B"), QStringLiteral("r1c1"), QStringLiteral("r2c1"),
                                 QStringLiteral("r3c1")}));
    EXPECT_EQ(G.GetSaveRows(2).at(0), QStringLiteral("r2c0"));

    // A column added after Save is not in the saved rows.
    G.InsertCol(3);
    // The inserted column becomes the current one.
    EXPECT_EQ(G.Col(), 3);
    // Saved columns are 0 to 2 and saved rows 0 to 3. Reading beyond them throws, whereas the
    // GetIsChangedCol questions below answer true for a column without a saved counterpart, even
    // for -1.
    EXPECT_THROW(G.GetSaveCells(3, 1), EListIndexError);
    EXPECT_THROW(G.GetSaveRows(4), EListIndexError);
    EXPECT_TRUE(G.GetIsChangedCol(3));
    EXPECT_TRUE(G.GetIsChangedCol(-1));
    EXPECT_TRUE(G.IsChanged());
    // The new Save takes in the added column, so the read that threw before now gives an empty
    // text.
    G.Save();
    EXPECT_EQ(G.GetSaveCells(3, 1), QString());
    EXPECT_FALSE(G.IsChanged());

    // A second Save with fewer rows drops the rows beyond.
    G.DeleteRow(3);
    G.Save();
    // The title and two data rows remain; row 3 of the earlier Save must not be readable any more.
    EXPECT_EQ(G.SaveRowCount(), 3);
    EXPECT_THROW(G.GetSaveCells(0, 3), EListIndexError);
    EXPECT_EQ(G.GetSaveCols(0).size(), 3);
}

TEST(GridRows, MoveAndDeleteCarryCellsAndObjects) {
    TkxStringGrid G;
    Fill(G, 4);
    // Only the addresses matter: each row's object is a different pointer, so the checks can tell
    // which row an object came from.
    int Marks[5] = {};
    for (int R = 0; R < 5; ++R) G.SetObjects(2, R, &Marks[R]);
    // Takes row 1 out and puts it in at index 3; the rows between move up. Data rows r1 r2 r3 r4
    // become r2 r3 r1 r4.
    G.MoveRow(1, 3);
    EXPECT_EQ(G.Rows(3).at(0), QStringLiteral("r1c0"));
    EXPECT_EQ(G.Objects(2, 3), &Marks[1]);
    EXPECT_EQ(G.Rows(1).at(0), QStringLiteral("r2c0"));
    EXPECT_EQ(G.Objects(2, 1), &Marks[2]);
    EXPECT_EQ(G.Objects(2, 2), &Marks[3]);
    // The other direction: the last row goes to index 1 and the others move down, giving r4 r2 r3
    // r1.
    G.MoveRow(4, 1);
    EXPECT_EQ(G.Cols(0), QStringList({QStringLiteral("A"), QStringLiteral("r4c0"), QStringLiteral("r2c0"),
                                      QStringLiteral("r3c0"), QStringLiteral("r1c0")}));
    EXPECT_EQ(G.Objects(2, 1), &Marks[4]);

    G.SetRow(2);
    // Removes r2 and leaves r4 r3 r1. The current row number stays 2 and now means r3, whose
    // object has moved along with it.
    G.DeleteRow(2);
    EXPECT_EQ(G.RowCount(), 4);
    EXPECT_EQ(G.Row(), 2);
    EXPECT_EQ(G.Cols(0), QStringList({QStringLiteral("A"), QStringLiteral("r4c0"), QStringLiteral("r3c0"),
                                      QStringLiteral("r1c0")}));
    EXPECT_EQ(G.Objects(2, 2), &Marks[3]);
    // InsertRow gives a row without texts or objects at the place asked.
    G.InsertRow(1);
    EXPECT_EQ(G.Rows(1), QStringList({QString(), QString(), QString()}));
    EXPECT_EQ(G.Objects(2, 1), nullptr);
    // The row that was at 1 has moved down to 2 and kept its object.
    EXPECT_EQ(G.Objects(2, 2), &Marks[4]);
    // Bad indexes throw here, unlike SetEditStyles, which ignores a column outside the grid.
    EXPECT_THROW(G.MoveRow(0, 9), EListIndexError);
    EXPECT_THROW(G.SetCells(3, 0, QStringLiteral("x")), EListIndexError);
}

TEST(GridEditStyles, FollowTheColumnCount) {
    TkxStringGrid G;
    G.SetColCount(2);
    G.SetEditStyles(1, TkxGridEditStyle::gePickList);
    G.SetEditStyles(5, TkxGridEditStyle::geCheckBox);  // outside: ignored
    EXPECT_EQ(G.GetEditStyles(5), TkxGridEditStyle::geSimple);
    // Growing keeps the styles already set and gives the new columns the simple one.
    G.SetColCount(4);
    EXPECT_EQ(G.GetEditStyles(1), TkxGridEditStyle::gePickList);
    EXPECT_EQ(G.GetEditStyles(3), TkxGridEditStyle::geSimple);
    // Shrinking drops the style of column 1 for good; when the column comes back it starts as
    // simple.
    G.SetColCount(1);
    G.SetColCount(2);
    EXPECT_EQ(G.GetEditStyles(1), TkxGridEditStyle::geSimple);
    EXPECT_EQ(G.GetEditStyles(-1), TkxGridEditStyle::geSimple);
}

TEST(GridCheckCells, SetCheckedByStyleAndItsEvents) {
    TkxStringGrid G;
    Fill(G, 2);
    G.SetEditStyles(1, TkxGridEditStyle::geViewCheckBox);
    G.SetEditStyles(2, TkxGridEditStyle::geCheckBox);
    QStringList Events;
    G.OnBeforeSetEditText = [&](QObject* S, int C, int R, const QString& V) {
        EXPECT_EQ(S, &G);
        EXPECT_EQ(G.Cells(C, R), V);  // the cell already holds it
        Events << QStringLiteral("before %1,%2=%3").arg(C).arg(R).arg(V);
    };
    G.OnSetEditText = [&](QObject*, int C, int R, const QString& V) {
        Events << QStringLiteral("set %1,%2=%3").arg(C).arg(R).arg(V);
    };
    // Column 0 is not a check column, so the call writes nothing and raises no event.
    G.SetChecked(0, 1, true);
    EXPECT_EQ(G.Cells(0, 1), QStringLiteral("r1c0"));
    EXPECT_TRUE(Events.isEmpty());

    // A view-only check box refuses the user's keys and clicks, but code may still set it, with
    // the same two events in the same order.
    G.SetChecked(1, 1, true);
    EXPECT_EQ(G.Cells(1, 1), QStringLiteral("1"));
    EXPECT_TRUE(G.GetChecked(1, 1));
    EXPECT_EQ(Events, QStringList({QStringLiteral("before 1,1=1"), QStringLiteral("set 1,1=1")}));
    G.SetChecked(2, 2, false);
    EXPECT_EQ(G.Cells(2, 2), QString());

    // Only the exact text "1" counts as checked; "01" does not, so the text is not read as a
    // number.
    struct {
        const char* Text;
        bool Checked;
    } const Texts[] = {{"1", true}, {"2", false}, {"", false}, {"01", false}, {"x", false}};
    for (const auto& T : Texts) {
        G.SetCells(2, 1, QString::fromLatin1(T.Text));
        EXPECT_EQ(G.GetChecked(2, 1), T.Checked) << T.Text;
    }
    G.SetCells(0, 1, QStringLiteral("1"));
    EXPECT_FALSE(G.GetChecked(0, 1));  // not a check column
}

TEST(GridCheckCells, TextSelectsTheBoxLook) {
    TkxStringGrid G;
    Fill(G, 1);
    G.SetEditStyles(1, TkxGridEditStyle::geCheckBox);
    const QRect Cell(0, 0, 40, 30);
    auto Draw = [&](const QString& Text, bool Enabled) {
        G.SetCells(1, 1, Text);
        QImage I(Cell.size(), QImage::Format_ARGB32);
        I.fill(Qt::white);
        QPainter P(&I);
        G.DrawCheck(&P, 1, 1, Cell, Enabled);
        return I;
    };
    // Draws the box through the grid's own style, so the pixel comparison holds whichever style
    // the tests run under.
    auto Expected = [&](QStyle::State State, bool Enabled) {
        const QSize S = KxGridCheckBoxSize();
        QImage I(Cell.size(), QImage::Format_ARGB32);
        I.fill(Qt::white);
        QPainter P(&I);
        QStyleOptionButton O;
        O.initFrom(&G);
        O.rect = QRect((40 - S.width()) / 2, (30 - S.width()) / 2, S.width(), S.height());
        O.state = State | (Enabled ? QStyle::State_Enabled : QStyle::State_None);
        // Clearing State_Enabled alone does not change the palette, so its disabled colours are
        // chosen separately.
        if (!Enabled) O.palette.setCurrentColorGroup(QPalette::Disabled);
        G.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &O, &P, &G);
        return I;
    };
    const QImage On = Expected(QStyle::State_On, true), Grayed = Expected(QStyle::State_NoChange, true),
                 Off = Expected(QStyle::State_Off, true);
    // If the style drew two of these looks alike, the comparisons below could pass with the wrong
    // box.
    ASSERT_NE(On, Grayed);
    ASSERT_NE(Grayed, Off);
    EXPECT_EQ(Draw(QStringLiteral("1"), true), On);
    EXPECT_EQ(Draw(QStringLiteral("2"), true), Grayed);
    // The grayed look is a third state for drawing only; GetChecked still says no.
    EXPECT_FALSE(G.GetChecked(1, 1));
    EXPECT_EQ(Draw(QString(), true), Off);
    // An unknown text is drawn like an empty one, as an unchecked box.
    EXPECT_EQ(Draw(QStringLiteral("7"), true), Off);
    EXPECT_EQ(Draw(QStringLiteral("1"), false), Expected(QStyle::State_On, false));
    // The flat look draws its frames over the box.
    G.SetFlatCheckBox(true);
    EXPECT_NE(Draw(QStringLiteral("1"), true), On);
}

TEST(GridCopy, CurrentCellTextWithNoEditorOpen) {
    TkxStringGrid G;
    Fill(G, 2);
    G.SetCol(1);
    G.SetRow(2);
    // Puts a different text on the clipboard first, so the check below cannot pass on something
    // left there earlier.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    EXPECT_TRUE(G.EditCommand(TEditCommand::Copy));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("r2c1"));
    // Paste needs an open editor, so the grid reports it as not handled; Copy can fall back on the
    // current cell's text.
    EXPECT_FALSE(G.EditCommand(TEditCommand::Paste));
    EXPECT_TRUE(SendEditCommand(&G, TEditCommand::Copy));
}
