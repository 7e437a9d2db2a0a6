// The grid with one record a column: field moves by Tab and Enter, Escape, Insert, Shift+arrow
// record selection, the scroll bar of a dataset still being read, empty and closed datasets,
// editor texts of binary values, leaving the grid, input-method composition, click events and
// the grid without dgMultiSelect.

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>

#include "controls/kxeditorsettings.h"
#include "core/kxsub_options.h"
#include "dbgridh_fixture.h"

namespace {

using kxtest::Answer;
using kxtest::TSentStatements;
using kxtest::TUpdateToCommit;
using DbGridH = kxtest::DbGridHTest;

// Drives a shown grid with simulated keys, clicks and Qt events, then compares its rows, selection
// and dataset state with what each action should leave. The fixture rebuilds the 30-record table
// for each test, and Open replaces query, source and grid, so options and page size must be set
// before it. Keys go to the in-place editor when it is visible and otherwise to the grid. Field
// rows count from 1 below the indicator row 0, while range ends and row items count from 0. The
// ordering by id makes record number n hold id n.
const QString TSql = u"SELECT id, a, b, c, d FROM kx_grid.t ORDER BY id"_qs;

// Returns null for a hidden editor as well as for a missing one, so a check on the result asks
// whether the editor is shown.
QLineEdit* Editor(TkxDBGridH& Grid) {
    auto* E = qobject_cast<QLineEdit*>(Grid.InplaceEditor());
    return E && E->isVisible() ? E : nullptr;
}

// Ctrl+Down reaches row 5, the field d. Tab from there wraps to row 1 of record 2, and Backtab
// returns to row 5 of record 1, whose zero-based range index is 4.
TEST_F(DbGridH, TabWrapsToTheNeighbouringRecordsAndEnterGoesDown) {
    Open(TSql);
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Grid->Row(), 5);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Query->RecNo(), 2);
    EXPECT_EQ(Grid->Row(), 1);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Query->RecNo(), 1);
    EXPECT_EQ(Grid->Row(), 5);
    EXPECT_EQ(Grid->RowStart(), 4);  // Shift with Tab still moves the range's anchor
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Grid->Row(), 1);

    // Enter writes the text into the field and goes to the next field row; with the editor
    // always shown the Enter itself goes no further.
    Key(Qt::Key_Down);
    // Created after the moves, so it records only what typing and Enter cause. The empty list of
    // posts together with dsEdit shows that "q" has reached the dataset's buffer but not the
    // server.
    TSentStatements Sent;
    QTest::keyClicks(KeyTarget(), u"q"_qs);
    Key(Qt::Key_Return);
    EXPECT_EQ(Grid->Row(), 3);
    EXPECT_EQ(Query->RecNo(), 1);
    EXPECT_EQ(Query->State(), dsEdit);
    EXPECT_EQ(Query->FieldByName(u"a"_qs).AsString(), u"q"_qs);
    EXPECT_TRUE(Sent.PostTexts().isEmpty());
    ASSERT_TRUE(Editor(*Grid));
    EXPECT_EQ(Editor(*Grid)->text(), u"b1"_qs);
}

// Runs with commit on post both on and off. The connection's AutoCommit must equal that setting
// while a handler runs and be off again once the event is over.
TEST_F(DbGridH, KeysAndPressesRunUnderTheAutoCommitBracket) {
    for (const bool On : {true, false}) {
        SCOPED_TRACE(On);
        TUpdateToCommit Commit(On);
        Open(TSql);
        QList<bool> Seen;
        Grid->OnKeyDown = [&](QObject*, int& K, Qt::KeyboardModifiers) {
            // The key click also presses the modifier itself, so Key_Control is filtered out to
            // leave one entry for each key.
            if (K != Qt::Key_Control) Seen << Conn().TxOptions().AutoCommit;
        };
        // Ctrl+End and Ctrl+Home change the record but stay in the same field row, so they add no
        // entry here. The click moves from row 1 to row 3 and adds the third.
        Grid->OnRowEnter = [&](QObject*) { Seen << Conn().TxOptions().AutoCommit; };
        Key(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(Query->RecNo(), 30);
        Key(Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(Query->RecNo(), 1);
        Click(2, 3);
        EXPECT_EQ(Seen, (QList<bool>{On, On, On}));
        EXPECT_FALSE(Conn().TxOptions().AutoCommit);
    }
}

TEST_F(DbGridH, EscapeReloadsTheTextThenCancelsTheEdit) {
    Open(TSql);
    Key(Qt::Key_Down);
    QTest::keyClicks(KeyTarget(), u"zz"_qs);
    // Typing alone puts the dataset in edit, before the text is written to the field. That is why
    // two Escapes are needed: the first restores the editor's text, the second cancels the edit.
    ASSERT_EQ(Query->State(), dsEdit);
    Key(Qt::Key_Escape);
    ASSERT_TRUE(Editor(*Grid));
    EXPECT_EQ(Editor(*Grid)->text(), u"a1"_qs);
    EXPECT_EQ(Query->State(), dsEdit);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Query->State(), dsBrowse);
}

TEST_F(DbGridH, InsertKeyInsertsAndLeavingTheGridCancelsTheUntouchedRecord) {
    TUpdateToCommit Commit(true);
    Open(TSql);
    // Being a child of the grid, it takes the focus without deactivating the window, and it is
    // deleted with the grid.
    auto* Outside = new QLineEdit(Grid.get());  // another control of the same window
    Outside->setGeometry(0, 250, 100, 20);
    Outside->show();
    Key(Qt::Key_Insert);
    ASSERT_EQ(Query->State(), dsInsert);
    Outside->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Query->State(), dsBrowse);

    // Typed text is written into its field on the way out, and not posted.
    Grid->setFocus();
    QApplication::processEvents();
    Key(Qt::Key_Down);
    TSentStatements Sent;
    QTest::keyClicks(KeyTarget(), u"ww"_qs);
    Outside->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Query->State(), dsEdit);
    EXPECT_EQ(Query->FieldByName(u"a"_qs).AsString(), u"ww"_qs);
    EXPECT_TRUE(Sent.PostTexts().isEmpty());
    // Still 30 on the second connection: the cancelled insert left no record behind.
    EXPECT_EQ(Committed(u"SELECT count(*) FROM kx_grid.t"_qs), QStringList{u"30"_qs});
}

// Two steps right from record 1 mark records 1 to 3, and the step back takes the mark off record
// 3. A plain Right then empties the selection and moves on from record 2 to 3.
TEST_F(DbGridH, ShiftArrowsSelectFromTheAnchor) {
    Open(TSql);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Grid->SelectedCols().Count(), 2);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Grid->SelectedCols().Count(), 3);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(Query->RecNo(), 2);
    EXPECT_EQ(Grid->SelectedCols().Count(), 2);
    Key(Qt::Key_Right);
    EXPECT_EQ(Grid->SelectedCols().Count(), 0);
    EXPECT_EQ(Query->RecNo(), 3);
}

TEST_F(DbGridH, RecordBarOfADatasetStillBeingRead) {
    Conn().StartTransaction();
    // Must precede Open, which hands the page size to the query before running it. With 10 of 30
    // records to a page the total is not yet known.
    PageSize = 10;
    Open(TSql);
    ASSERT_FALSE(Query->IsSequenced());
    QScrollBar* Bar = Grid->horizontalScrollBar();
    // Until the count is known the bar has a fixed range of 0 to 4: 0 stands for the first record,
    // 2 for a place in between, and 4 asks for the end.
    EXPECT_EQ(Bar->minimum(), 0);
    EXPECT_EQ(Bar->maximum(), 4);
    EXPECT_EQ(Bar->value(), 0);
    Key(Qt::Key_Right);
    EXPECT_EQ(Bar->value(), 2);
    // The thumb let go at the end goes to the last record; the count is known from there.
    Bar->setSliderPosition(4);
    QApplication::processEvents();
    EXPECT_EQ(Query->RecNo(), 30);
    ASSERT_TRUE(Query->IsSequenced());
    EXPECT_EQ(Bar->minimum(), 1);
    EXPECT_EQ(Bar->value(), 30);
    Bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(Query->RecNo(), 1);
    // Once the count is known, bar values are record numbers, and a page is the number of record
    // columns in view.
    Bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Query->RecNo(), 1 + Grid->VisibleColCount());
    Conn().Rollback();
}

TEST_F(DbGridH, EmptyAndClosedDatasets) {
    Open(u"SELECT x, y, z FROM kx_grid.p"_qs);
    // Three fields plus the indicator row give 4 rows. The title column plus one record column
    // give 2, even without records. Once closed, a single field row remains.
    EXPECT_EQ(Grid->RowCount(), 4);
    EXPECT_EQ(Grid->ColCount(), 2);
    Query->Close();
    EXPECT_EQ(Grid->Rows().Count(), 1);
    EXPECT_EQ(Grid->RowCount(), 2);
    EXPECT_EQ(Grid->ColCount(), 2);
    EXPECT_EQ(Grid->horizontalScrollBar()->maximum(), 0);
}

TEST_F(DbGridH, BinaryValuesEditAsTheHexOfTheirFirstHundredBytes) {
    Conn().ExecSQL(u"CREATE TABLE kx_grid.b (id int PRIMARY KEY, data bytea)"_qs);
    // 150 repeats of two bytes make 300 bytes. The editor shows 50 repeats, which is 200 hex
    // digits or 100 bytes, in upper case. Typing changes neither this shortened text nor the
    // dataset's state, so it cannot overwrite the full value.
    Conn().ExecSQL(u"INSERT INTO kx_grid.b SELECT 1, decode(repeat('ab01', 150), 'hex')"_qs);
    Open(u"SELECT id, data FROM kx_grid.b"_qs);
    Key(Qt::Key_Down);
    ASSERT_TRUE(Editor(*Grid));
    EXPECT_EQ(Editor(*Grid)->text(), u"AB01"_qs.repeated(50));
    QTest::keyClicks(KeyTarget(), u"12"_qs);
    EXPECT_EQ(Editor(*Grid)->text(), u"AB01"_qs.repeated(50));
    EXPECT_EQ(Query->State(), dsBrowse);
}

TEST_F(DbGridH, ACompositionOpensTheEditor) {
    Options = DBGridInitialOptions & ~TDBGridOptions(dgAlwaysShowEditor);
    Open(TSql);
    ASSERT_FALSE(Editor(*Grid));
    Key(Qt::Key_Down);
    // The composition starts at the grid because no editor is shown yet. The grid must open the
    // editor and give it the focus, so that the commit event can then go to the editor.
    QInputMethodEvent Start(u"あ"_qs, {});
    QApplication::sendEvent(Grid.get(), &Start);
    ASSERT_TRUE(Editor(*Grid));
    EXPECT_TRUE(Editor(*Grid)->hasFocus());
    QInputMethodEvent Commit;
    Commit.setCommitString(u"あい"_qs);
    QApplication::sendEvent(Editor(*Grid), &Commit);
    EXPECT_TRUE(Editor(*Grid)->text().contains(u"あい"_qs));
    EXPECT_EQ(Query->State(), dsEdit);
}

TEST_F(DbGridH, ClicksOnTitlesAndCellsAndTheRightButton) {
    // (A release over the shown editor raises no cell click.)
    Options = (DBGridInitialOptions & ~TDBGridOptions(dgAlwaysShowEditor)) | dgMultiSelect;
    Open(TSql);
    QStringList Clicks;
    Grid->OnTitleClick = [&](TRow* R) { Clicks << u"title "_qs + R->FieldName(); };
    Grid->OnCellClick = [&](TRow* R) { Clicks << u"cell "_qs + R->FieldName(); };
    // Column 0 is the title column and row 2 the field a. The second click hits record 2 in row 3,
    // the field b.
    Click(0, 2);
    Click(2, 3);
    EXPECT_EQ(Clicks, (QStringList{u"title a"_qs, u"cell b"_qs}));
    EXPECT_EQ(Query->RecNo(), 2);

    // A right press on a data cell moves there and empties the selection.
    Click(1, 0);
    Click(3, 0, Qt::ShiftModifier);
    ASSERT_EQ(Grid->SelectedCols().Count(), 3);
    Click(1, 4, {}, Qt::RightButton);
    EXPECT_EQ(Query->RecNo(), 1);
    EXPECT_EQ(Grid->Row(), 4);
    EXPECT_EQ(Grid->SelectedCols().Count(), 0);

    // A field row's own menu.
    QMenu Menu;
    Menu.addAction(u"x"_qs);
    // Item 1 counts from zero and is the field a, shown in grid row 2, hence the point in cell (1,
    // 2).
    Grid->Rows().Items(1)->SetPopupMenu(&Menu);
    const QPoint At = CellPoint(1, 2);
    QContextMenuEvent Context(QContextMenuEvent::Mouse, At, Grid->viewport()->mapToGlobal(At));
    QApplication::sendEvent(Grid->viewport(), &Context);
    EXPECT_TRUE(Context.isAccepted());
    // The menu is still open after the event has returned, so showing it must not block.
    EXPECT_TRUE(Menu.isVisible());
    Menu.hide();
}

TEST_F(DbGridH, WithoutMultiSelectNothingIsMarked) {
    TUpdateToCommit Commit(true);
    Options = DBGridInitialOptions;
    Open(TSql);
    // With dgMultiSelect this key would mark record 1. Here the three keys only move to field b of
    // record 2, so the copy takes that one cell and the deletion asks about a single record.
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    EXPECT_EQ(Grid->SelectedCols().Count(), 0);
    Grid->CopyToClipboard();
    EXPECT_EQ(Clipboard(), u"b2"_qs);
    TkxMsgAnswerScope Answers(Answer(IDOK));
    Key(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests[0].Text, u"レコードを削除しますか？"_qs);
    EXPECT_EQ(Committed(u"SELECT count(*) FROM kx_grid.t WHERE id = 2"_qs), QStringList{u"0"_qs});
}

TEST_F(DbGridH, WidthAndFontFromTheEditorSettings) {
    Open(TSql);
    const int OldWidth = GlobalOption.DataColWidthH;
    GlobalOption.DataColWidthH = 12;
    ApplyEditorSettings(Grid.get());
    // Put back right after use, since the option is global and would carry over into later tests.
    GlobalOption.DataColWidthH = OldWidth;
    // The setting counts characters: 12 stands for the width of twelve "A" in the grid's font.
    const int Twelve = QFontMetrics(Grid->font()).horizontalAdvance(u"AAAAAAAAAAAA"_qs);
    EXPECT_EQ(Grid->DefaultColWidth(), Twelve);
    EXPECT_EQ(Grid->DataLink().BufferCount(),
              qMax(1, (Grid->viewport()->width() - Grid->GetColWidth(0)) / (Twelve + 1)));

    Grid->SetDefaultColWidth(100);
    const int Title = Grid->GetColWidth(0);
    // Each record column takes its width plus one pixel of grid line, so 100 becomes 101.
    EXPECT_EQ(Grid->DataLink().BufferCount(), (Grid->viewport()->width() - Title) / 101);
    for (int C = 1; C < Grid->ColCount(); ++C) EXPECT_EQ(Grid->GetColWidth(C), 100);
    const int Before = Grid->RowHeights(1);
    QFont Big = Grid->font();
    Big.setPointSize(Big.pointSize() * 2);
    Grid->setFont(Big);
    EXPECT_GT(Grid->RowHeights(1), Before);
    EXPECT_EQ(Grid->Rows().Items(0)->Font(), Big);
}

}  // namespace
