// The vertical data grid against the sandbox: the mouse, keys, wheel and scroll bar, the
// record and column selection, and how the grid draws it.

#include <QDir>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QWheelEvent>

#include "controls/kxeditorsettings.h"
#include "core/kxsub_msg.h"
#include "dbgridv_fixture.h"
#include "platform/ui/msgbox.h"

namespace {

using dbgridv::GridTest;
using dbgridv::TCommitOption;
using dbgridv::TSentStatements;

// Drives a live grid with simulated presses, keys, wheel turns and scroll bar moves, then compares
// the dataset position, the selection, the clipboard, the database and grabbed pixels with what is
// expected. SetUp seeds five records whose text joins column letter and id, so a value such as c4
// names the cell it came from. OpenT opens them in id order and notes their bookmarks, which
// SelectedRecNos needs to turn marks into record numbers. The whole-row flag is static and so
// outlives a grid; the base fixture clears it before each test.
class DBGridVTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        Exec(QStringLiteral("CREATE TABLE kx_grid.t (id int PRIMARY KEY, a text, b text, c text, d text)"));
        Exec(
            QStringLiteral("INSERT INTO kx_grid.t SELECT i, 'a' || i, 'b' || i, 'c' || i, 'd' || i "
                           "FROM generate_series(1, 5) i"));
    }
    void OpenT() {
        Open(QStringLiteral("SELECT id, a, b, c, d FROM kx_grid.t ORDER BY id"));
        // This walks the result to its end and then returns to the record it started from, so a
        // test that needs an unread tail has to open its query another way.
        NoteBookmarks();
    }
};

TEST_F(DBGridVTest, OptionsStartAsGivenAndRowSelectDropsEditing) {
    TkxDBGridV G;
    EXPECT_EQ(G.Options(), 3327u);
    // The caller only adds dgRowSelect; the grid itself takes the two editing options out, which
    // is why the options are read back afterwards.
    G.SetOptions(G.Options() | dgRowSelect);
    EXPECT_FALSE(G.Options() & dgEditing);
    EXPECT_FALSE(G.Options() & dgAlwaysShowEditor);
    // No dataset: one empty data column after the indicator.
    EXPECT_EQ(G.ColCount(), 2);
    // The cast takes the complement in the option type, so only the dgIndicator bit is cleared.
    G.SetOptions(G.Options() & ~TDBGridOptions(dgIndicator));
    EXPECT_EQ(G.IndicatorOffset(), 0);
    // Without the indicator, grid column 0 is already data column 0. With it the two differ by
    // one, which is the shift ColOf adds.
    EXPECT_EQ(G.RawToDataColumn(0), 0);
}

TEST_F(DBGridVTest, RowsAreTheBufferedRecords) {
    // With the five seeded records this makes 1000, far more than fit in the view. The bounds of 3
    // and 40 below therefore show that the link buffers a window and not the whole result.
    Exec(
        QStringLiteral("INSERT INTO kx_grid.t SELECT i, 'a', 'b', 'c', 'd' FROM generate_series(6, 1000) i"));
    OpenT();
    // The indicator plus the five data columns id, a, b, c and d.
    EXPECT_EQ(Grid->ColCount(), 6);
    const int Buffered = Grid->DataLink()->BufferCount();
    EXPECT_GT(Buffered, 3);
    EXPECT_LT(Buffered, 40);
    EXPECT_EQ(Grid->RowCount(), Buffered + Grid->TitleOffset());
    // The rows fill the view without a partly shown one below.
    const QRect Last = Grid->GetCellRect(1, Grid->RowCount() - 1);
    EXPECT_LE(Last.bottom(), Grid->viewport()->height());
    // Half the height must shrink the buffer, and the row count must shrink with it: buffered
    // records plus the title offset, as before.
    Grid->resize(1200, 150);
    QApplication::processEvents();
    EXPECT_LT(Grid->DataLink()->BufferCount(), Buffered);
    EXPECT_EQ(Grid->RowCount(), Grid->DataLink()->BufferCount() + Grid->TitleOffset());
    // Columns wider than the view bring the horizontal bar, which takes height from the rows.
    Grid->resize(400, 300);
    QApplication::processEvents();
    ASSERT_TRUE(Grid->horizontalScrollBar()->isVisible());
    EXPECT_EQ(Grid->RowCount(), Grid->DataLink()->BufferCount() + Grid->TitleOffset());
    EXPECT_LE(Grid->GetCellRect(1, Grid->RowCount() - 1).bottom(), Grid->viewport()->height());
    // A null QRect has a bottom of -1 and would pass the check above, so the last row must also
    // have a real rectangle.
    EXPECT_FALSE(Grid->GetCellRect(1, Grid->RowCount() - 1).isEmpty());
    // Also when the bar comes with the columns of a result opened at this width.
    Query->Close();
    QApplication::processEvents();
    // Closing drops the data columns and with them the bar. This must hold first, or the part
    // below would not test a bar that appears during opening.
    ASSERT_FALSE(Grid->horizontalScrollBar()->isVisible());
    // The grid is already visible, so ShowGrid returns early and the width of 400 stays as it is.
    OpenT();
    QApplication::processEvents();
    ASSERT_TRUE(Grid->horizontalScrollBar()->isVisible());
    EXPECT_EQ(Grid->RowCount(), Grid->DataLink()->BufferCount() + Grid->TitleOffset());
    EXPECT_LE(Grid->GetCellRect(1, Grid->RowCount() - 1).bottom(), Grid->viewport()->height());
    EXPECT_FALSE(Grid->GetCellRect(1, Grid->RowCount() - 1).isEmpty());
}

TEST_F(DBGridVTest, AFontChangeLaysTheGridOutAgain) {
    Exec(QStringLiteral("INSERT INTO kx_grid.t SELECT i, 'a', 'b', 'c', 'd' FROM generate_series(6, 100) i"));
    OpenT();
    // These three values are taken before the font change, as the checks below only compare larger
    // with smaller and depend on no font metrics.
    const int Height = Grid->DefaultRowHeight();
    const int Buffered = Grid->DataLink()->BufferCount();
    const int Width = Grid->ColWidths(ColOf(1));
    QFont F = Grid->font();
    F.setPointSize(F.pointSize() * 2);
    Grid->setFont(F);
    EXPECT_GT(Grid->DefaultRowHeight(), Height);
    EXPECT_LT(Grid->DataLink()->BufferCount(), Buffered);
    EXPECT_GT(Grid->ColWidths(ColOf(1)), Width);
    // Until a title font is set, the title follows the grid's font.
    EXPECT_EQ(Grid->TitleFont().pointSize(), F.pointSize());
    // A title font given stays.
    QFont T = F;
    T.setBold(true);
    Grid->SetTitleFont(T);
    // Setting the same font again and then a really different one must both leave the given title
    // font alone. Bold is the marker, because F itself was not made bold.
    Grid->setFont(Grid->font());
    F.setPointSize(F.pointSize() / 2);
    Grid->setFont(F);
    EXPECT_TRUE(Grid->TitleFont().bold());
}

TEST_F(DBGridVTest, EditorSettingsGiveTheDataFont) {
    OpenT();
    const int OldSize = GlobalOption.DataFontSize;
    const QString OldName = GlobalOption.DataFontName;
    // The size must be above the grid's starting size, or the row height check at the end could
    // not hold.
    GlobalOption.DataFontSize = 17;
    GlobalOption.DataFontName = u"Noto Sans Mono CJK JP"_qs;
    const int Height = Grid->DefaultRowHeight();
    ApplyEditorSettings(Grid.get());
    // The global options go back before the expectations, so a failed check can't leak them into
    // other tests. The grid must have taken the font over by then.
    GlobalOption.DataFontSize = OldSize;
    GlobalOption.DataFontName = OldName;
    EXPECT_EQ(Grid->font().pointSize(), 17);
    EXPECT_TRUE(Grid->font().fixedPitch());
    EXPECT_GT(Grid->DefaultRowHeight(), Height);
}

TEST_F(DBGridVTest, ADateTimeOfDisplayWidth18FitsTheShortFormats) {
    Open(QStringLiteral("SELECT id, now()::timestamp AS ts, now()::date AS d FROM kx_grid.t"));
    TFDField& Ts = Query->FieldByName(u"ts"_qs);
    Ts.SetDisplayWidth(18);
    Query->FieldByName(u"d"_qs).SetDisplayWidth(18);
    // The width is adjusted during layout, so the layout has to be asked for after the fields got
    // their 18.
    Grid->RequestLayout();
    const QLocale L;
    // The length is that of the format patterns, not of a formatted value. With yyyy/MM/dd and
    // H:mm it would be 10 + 1 + 4 = 15.
    EXPECT_EQ(Ts.DisplayWidth(),
              int(L.dateFormat(QLocale::ShortFormat).size() + 1 + L.timeFormat(QLocale::ShortFormat).size()));
    // A plain date with the same width of 18 keeps it, so the width alone does not trigger the
    // change.
    EXPECT_EQ(Query->FieldByName(u"d"_qs).DisplayWidth(), 18);
}

// The left press table: data or indicator cell, with no modifier, Shift or Ctrl. Before each
// press record 1 is current in data column 1 (which marks it).
TEST_F(DBGridVTest, LeftPressSelectsByCellAndModifier) {
    OpenT();
    // One row of the table: where and how to press, then the state expected after it. Columns are
    // data columns counted from 0, so 3 is column c.
    struct TCase {
        const char* Name;
        bool Indicator;
        Qt::KeyboardModifiers Mods;
        std::vector<int> Selected;
        int ColStart, ColEnd;
        bool WholeRow;
    };
    // Every press goes to record 3. Shift marks the run from record 1 to 3, Ctrl adds record 3 to
    // the mark on 1, and a plain press drops that mark. On a data cell Shift also stretches the
    // columns to 1 to 3, while an indicator press leaves them at 1 to 1.
    const TCase Cases[] = {
        {"data", false, Qt::NoModifier, {}, 3, 3, false},
        {"data+shift", false, Qt::ShiftModifier, {1, 2, 3}, 1, 3, false},
        {"data+ctrl", false, Qt::ControlModifier, {1, 3}, 3, 3, true},
        {"indicator", true, Qt::NoModifier, {3}, 1, 1, true},
        {"indicator+shift", true, Qt::ShiftModifier, {1, 2, 3}, 1, 1, true},
        {"indicator+ctrl", true, Qt::ControlModifier, {1, 3}, 1, 1, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The order matters: old marks go first, then record 1 becomes current, and only then does
        // the column move mark it. The assertion stops the test if that starting state is not
        // reached.
        Grid->SelectedRows().Clear();
        Query->First();
        Grid->MoveToColumn(ColOf(1), 0);
        ASSERT_EQ(SelectedRecNos(), std::vector<int>{1});
        // Grid column 0 is the indicator. RowOf(3) is right because all five records are in the
        // buffer, which therefore starts at record 1.
        Press(C.Indicator ? 0 : ColOf(3), RowOf(3), C.Mods);
        EXPECT_EQ(Query->RecNo(), 3);
        EXPECT_EQ(SelectedRecNos(), C.Selected);
        EXPECT_EQ(Grid->ColStart(), C.ColStart);
        EXPECT_EQ(Grid->ColEnd(), C.ColEnd);
        EXPECT_EQ(TkxDBGridV::WholeRowSelected(), C.WholeRow);
    }
    // A Ctrl press on the indicator of a selected record takes it out again.
    Press(0, RowOf(3), Qt::ControlModifier);
    // The last case of the table left records 1 and 3 marked, so only record 1 remains.
    EXPECT_EQ(SelectedRecNos(), std::vector<int>{1});
}

TEST_F(DBGridVTest, EnterStaysInTheLastColumnTabWrapsToTheNextRecord) {
    OpenT();
    // Data column 4 is the last one, so Return has nowhere to go while Tab has to change the
    // record.
    Grid->MoveToColumn(ColOf(4), 0);
    Key(Qt::Key_Return);
    EXPECT_EQ(Grid->SelectedIndex(), 4);
    EXPECT_EQ(Query->RecNo(), 1);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Query->RecNo(), 2);
    EXPECT_EQ(Grid->SelectedIndex(), 0);
    // Shift+Tab goes back over the record boundary; the grid keeps the focus.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Query->RecNo(), 1);
    EXPECT_EQ(Grid->SelectedIndex(), 4);
    // Either may hold the focus, since the editor sits inside the grid; Key sends to whichever has
    // it.
    EXPECT_TRUE(Grid->hasFocus() || Grid->InplaceEditor()->hasFocus());
}

TEST_F(DBGridVTest, DownOnTheLastRecordAppendsAndUpCancelsTheUntouchedRecord) {
    // With a commit on every post, a record posted by mistake would show up in the count the
    // second connection reads at the end.
    TCommitOption Commit(true);
    OpenT();
    Query->Last();
    // Created after the query is open, so that it holds just what the keys below cause to be sent.
    TSentStatements Sent;
    Key(Qt::Key_Down);
    EXPECT_EQ(Query->State(), dsInsert);
    // The new record has a row of its own before anything is typed into it.
    EXPECT_EQ(Grid->RowCount() - Grid->TitleOffset(), Grid->DataLink()->RecordCount());
    // Down again on the untouched new record does nothing.
    Key(Qt::Key_Down);
    EXPECT_EQ(Query->State(), dsInsert);
    // Up gives up the empty record instead of posting it, and the cursor is back on record 5.
    Key(Qt::Key_Up);
    EXPECT_EQ(Query->State(), dsBrowse);
    EXPECT_EQ(Query->RecNo(), 5);
    EXPECT_TRUE(Sent.Posts().empty());
    EXPECT_EQ(Seen(QStringLiteral("SELECT count(*) FROM kx_grid.t")), QStringList{u"5"_qs});
}

TEST_F(DBGridVTest, TypedTextIsPostedWhenTheCursorLeavesTheRecord) {
    TCommitOption Commit(true);
    OpenT();
    Grid->MoveToColumn(ColOf(1), 0);
    // The typed letter opens the editor and replaces the old text: a1 becomes x, not a1x.
    Key(Qt::Key_X);
    EXPECT_EQ(Query->State(), dsEdit);
    Key(Qt::Key_Down);
    EXPECT_EQ(Query->State(), dsBrowse);
    // Reading through the second connection shows that the post was committed too, not merely
    // sent.
    EXPECT_EQ(Seen(QStringLiteral("SELECT a FROM kx_grid.t WHERE id = 1")), QStringList{u"x"_qs});
}

TEST_F(DBGridVTest, ShiftRightWidensTheColumnRangeAndCopyReadsIt) {
    OpenT();
    // The range starts as 2 to 2. Two Shift+Right steps move its end to 4, which covers b, c and
    // d.
    Grid->MoveToColumn(ColOf(2), 0);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Grid->ColStart(), 2);
    EXPECT_EQ(Grid->ColEnd(), 4);
    ASSERT_EQ(SelectedRecNos(), std::vector<int>{1});
    Grid->EditCommand(TEditCommand::Copy);
    // A single record is copied without a line end, so it can be pasted into one line.
    EXPECT_EQ(Clip(), u"b1\tc1\td1"_qs);
    // A second record by Shift+Down: each line ends with CR LF.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRecNos(), (std::vector<int>{1, 2}));
    Grid->EditCommand(TEditCommand::Copy);
    EXPECT_EQ(Clip(), u"b1\tc1\td1\r\nb2\tc2\td2\r\n"_qs);
    // Shift+Tab starts the range again at the column reached.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    // Only the collapse to a single column is checked, not which column it is.
    EXPECT_EQ(Grid->ColStart(), Grid->ColEnd());
}

TEST_F(DBGridVTest, CopyQuotesAValueWithAQuote) {
    Exec(QStringLiteral("UPDATE kx_grid.t SET a = 'a\"b' WHERE id = 1"));
    OpenT();
    Grid->MoveToColumn(ColOf(1), 0);
    Grid->EditCommand(TEditCommand::Copy);
    // The value a"b is wrapped in quotes and its inner quote doubled, which gives "a""b".
    EXPECT_EQ(Clip(), u"\"a\"\"b\""_qs);
    // Without selected records the current field's text goes as it stands.
    Grid->SetOptions(Grid->Options() & ~TDBGridOptions(dgMultiSelect));
    Grid->EditCommand(TEditCommand::Copy);
    EXPECT_EQ(Clip(), u"a\"b"_qs);
}

TEST_F(DBGridVTest, CtrlDeleteAsksForSelectedRecordsAndHonoursTheAnswer) {
    TCommitOption Commit(true);
    OpenT();
    Press(0, RowOf(2));
    Press(0, RowOf(3), Qt::ShiftModifier);
    ASSERT_EQ(SelectedRecNos(), (std::vector<int>{2, 3}));
    {
        // The scope answers the message in place of a user and records each request. The braces
        // end it before the next scope sets another answer.
        TkxMsgAnswerScope Answer(dbgridv::Answered(IDCANCEL));
        Key(Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_EQ(Answer.Requests.size(), 1);
        EXPECT_EQ(Answer.Requests.at(0).Text, u"選択されたレコードをすべて削除してよいですか？"_qs);
    }
    EXPECT_EQ(Seen(QStringLiteral("SELECT count(*) FROM kx_grid.t")), QStringList{u"5"_qs});
    {
        TkxMsgAnswerScope Answer(dbgridv::Answered(IDOK));
        // Cancel left records 2 and 3 marked, so the same key now deletes them without a new
        // selection.
        Key(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(Answer.Requests.size(), 1);
    }
    EXPECT_EQ(Seen(QStringLiteral("SELECT id FROM kx_grid.t ORDER BY id")),
              (QStringList{u"1"_qs, u"4"_qs, u"5"_qs}));
    EXPECT_EQ(Grid->SelectedRows().Count(), 0);
    // Without dgConfirmDelete nothing is asked; the current record goes.
    Grid->SetOptions(Grid->Options() & ~TDBGridOptions(dgConfirmDelete));
    Grid->SelectedRows().Clear();
    Query->First();
    // The prepared answer is Cancel, so if the grid did ask, record 1 would stay and the final
    // check would fail as well.
    TkxMsgAnswerScope Answer(dbgridv::Answered(IDCANCEL));
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(Answer.Requests.isEmpty());
    EXPECT_EQ(Seen(QStringLiteral("SELECT id FROM kx_grid.t ORDER BY id")), (QStringList{u"4"_qs, u"5"_qs}));
}

TEST_F(DBGridVTest, RightPressKeepsTheSelectionOnTheIndicatorsOnly) {
    OpenT();
    Press(0, RowOf(2));
    Press(0, RowOf(4), Qt::ShiftModifier);
    ASSERT_EQ(SelectedRecNos(), (std::vector<int>{2, 3, 4}));
    Press(0, RowOf(1), {}, Qt::RightButton);
    EXPECT_EQ(SelectedRecNos(), (std::vector<int>{2, 3, 4}));
    // The right press on the indicator of record 1 does not move the cursor; it stays on 4, where
    // the Shift press put it.
    EXPECT_EQ(Query->RecNo(), 4);
    Press(ColOf(2), RowOf(1), {}, Qt::RightButton);
    EXPECT_TRUE(SelectedRecNos().empty());
    EXPECT_EQ(Query->RecNo(), 1);
    EXPECT_EQ(Grid->SelectedIndex(), 2);
}

TEST_F(DBGridVTest, TheWheelRunsTheArrowKeys) {
    OpenT();
    QList<int> Keys;
    // The hook notes each key the grid handles, which tells a wheel turn that runs as a key from
    // one that just scrolls.
    Grid->OnKeyDown = [&](QObject*, int& K, Qt::KeyboardModifiers) { Keys << K; };
    const QPointF At = CellPoint(ColOf(1), RowOf(1));
    auto Turn = [&](int Delta) {
        // One wheel notch is an angle of 120, and a negative one turns towards the user. sendEvent
        // delivers at once, so the record number can be read straight after.
        QWheelEvent E(At, Grid->viewport()->mapToGlobal(At), QPoint(), QPoint(0, Delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Grid->viewport(), &E);
    };
    Turn(-120);
    EXPECT_EQ(Query->RecNo(), 2);
    Turn(120);
    EXPECT_EQ(Query->RecNo(), 1);
    EXPECT_EQ(Keys, (QList<int>{Qt::Key_Down, Qt::Key_Up}));
}

// A column move marks the current record; the next move's mark replaces it.
TEST_F(DBGridVTest, ScrollBarStepsBetweenColumnMovesLeaveOneRecordMarked) {
    Exec(QStringLiteral(
        "INSERT INTO kx_grid.t SELECT i, 'a' || i, 'b', 'c', 'd' FROM generate_series(6, 200) i"));
    OpenT();
    Grid->MoveToColumn(ColOf(0), 0);
    Key(Qt::Key_Right);
    for (int I = 0; I < 3; ++I)
        Grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Past this number the window no longer starts at record 1, so the record marked by the first
    // Right has left the buffer when its mark has to be replaced.
    EXPECT_GT(Query->RecNo(), Grid->DataLink()->BufferCount());
    Key(Qt::Key_Right);
    EXPECT_EQ(Grid->SelectedRows().Count(), 1);
    Grid->EditCommand(TEditCommand::Copy);
    // One value without a line end confirms the single mark; two marked records would give two
    // lines.
    EXPECT_EQ(Clip(), u"b"_qs);
    // A record the user marked keeps its mark.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Left);
    // Shift+Down marked a second record on purpose, so the plain column move may not reduce the
    // marks to one.
    EXPECT_EQ(Grid->SelectedRows().Count(), 2);
}

TEST_F(DBGridVTest, ScrollBarFollowsTheRecordNumberOrTheThreePositions) {
    Exec(QStringLiteral("INSERT INTO kx_grid.t SELECT i, 'a', 'b', 'c', 'd' FROM generate_series(6, 100) i"));
    QScrollBar* Bar = Grid->verticalScrollBar();
    // Outside a transaction the result is counted at once: record numbers.
    OpenT();
    const int Page = Bar->pageStep();
    EXPECT_GT(Page, 1);
    EXPECT_EQ(Bar->minimum(), 1);
    // Qt's maximum is the last thumb position; the scale runs to count + page - 1.
    EXPECT_EQ(Bar->maximum() + Page - 1, 100 + Page - 1);
    EXPECT_EQ(Bar->value(), 1);
    Query->SetRecNo(40);
    EXPECT_EQ(Bar->value(), 40);
    // Moving the thumb has to move the dataset, the reverse of the step above.
    Bar->setSliderPosition(70);
    EXPECT_EQ(Query->RecNo(), 70);
    Query->Close();

    // Inside a transaction the count is not known until the end is reached: 0, 2, 4.
    Exec(QStringLiteral(
        "INSERT INTO kx_grid.t SELECT i, 'a', 'b', 'c', 'd' FROM generate_series(101, 5000) i"));
    // A fetch of 50 out of 5000 records leaves the end unread, which keeps the count unknown.
    Query->SetFetchPageSize(50);
    Conn().StartTransaction();
    // OpenT would not do here: its walk over all records would reach the end and make the count
    // known.
    Query->Open(QStringLiteral("SELECT id, a, b, c, d FROM kx_grid.t ORDER BY id"));
    ASSERT_FALSE(Query->IsSequenced());
    EXPECT_EQ(Bar->minimum(), 0);
    EXPECT_EQ(Bar->maximum(), 4);
    EXPECT_EQ(Bar->value(), 0);
    Key(Qt::Key_Down);
    EXPECT_EQ(Bar->value(), 2);
    // A thumb just below the middle position acts as a page down: from record 2 the cursor goes on
    // by the visible rows, and the bar returns to 2.
    Bar->setSliderPosition(3);
    EXPECT_EQ(Query->RecNo(), 2 + Grid->VisibleRowCount());
    EXPECT_EQ(Bar->value(), 2);
    Bar->setSliderPosition(0);
    EXPECT_EQ(Query->RecNo(), 1);
    EXPECT_EQ(Bar->value(), 0);
    Query->Close();
    // The rows were inserted before StartTransaction, so this ends the transaction without undoing
    // them.
    Conn().Rollback();
}

// Two grids on one source: each its own rows and selection, one whole-row flag for both.
TEST_F(DBGridVTest, TwoGridsOnOneSourceShareOnlyTheWholeRowFlag) {
    Exec(QStringLiteral("INSERT INTO kx_grid.t SELECT i, 'a', 'b', 'c', 'd' FROM generate_series(6, 100) i"));
    OpenT();
    TkxDBGridV Small;
    Small.SetOptions(Small.Options() | dgMultiSelect);
    Small.resize(600, 120);
    Small.SetDataSource(Source.get());
    Small.show();
    // Showing the second window can take the activation away, so it is given back before the
    // presses below.
    QApplication::setActiveWindow(Grid.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Grid.get()));
    EXPECT_LT(Small.DataLink()->BufferCount(), Grid->DataLink()->BufferCount());
    Press(0, RowOf(3));
    EXPECT_TRUE(TkxDBGridV::WholeRowSelected());
    // The press marks a record in the pressed grid only, although both grids follow the same
    // dataset.
    EXPECT_EQ(Grid->SelectedRows().Count(), 1);
    EXPECT_EQ(Small.SelectedRows().Count(), 0);
    Grid->MoveToColumn(ColOf(1), 0);
    EXPECT_FALSE(TkxDBGridV::WholeRowSelected());
    // Far moves keep each window around the current record.
    Query->SetRecNo(60);
    // ActiveRecord counts from 0 within the window and FirstRecord from 1 in the result: a window
    // starting at 50 would have active record 10.
    EXPECT_EQ(Small.DataLink()->ActiveRecord() + Small.DataLink()->FirstRecord(), 60);
    EXPECT_EQ(Grid->DataLink()->ActiveRecord() + Grid->DataLink()->FirstRecord(), 60);
    EXPECT_EQ(Small.Row(), Small.TitleOffset() + Small.DataLink()->ActiveRecord());
}

TEST_F(DBGridVTest, SelectionOnAnInactiveLinkRaises) {
    OpenT();
    Query->Close();
    try {
        (void)Grid->SelectedRows().CurrentRowSelected();
        // Reached only if nothing was thrown. The try block stands here because the message text
        // is checked along with the type.
        ADD_FAILURE() << "no error";
    } catch (const EInvalidGridOperation& E) {
        EXPECT_EQ(QString::fromUtf8(E.what()), u"データセットは閉じているため, この操作は実行できません"_qs);
    }
}

// The data frame draws its own cells through the hooks, with the default drawing off.
TEST_F(DBGridVTest, DrawHooksGetEveryDataCellInView) {
    OpenT();
    int DataCells = 0;
    int ColumnCells = 0;
    QStringList Seen;
    Grid->SetDefaultDrawing(false);
    Grid->OnDrawDataCell = [&](QObject*, QPainter*, const QRect&, TFDField* F, TGridDrawState) {
        ++DataCells;
        if (F) Seen << F->AsString();
    };
    Grid->OnDrawColumnCell = [&](QObject*, QPainter* P, const QRect& R, int DataCol, TColumn*,
                                 TGridDrawState) {
        ++ColumnCells;
        if (DataCol == 4) P->fillRect(R, Qt::red);
    };
    // Grabbing paints the grid at once, so the counters hold the calls of that paint: five records
    // times five columns for each hook.
    const QImage Shot = Grid->grab().toImage();
    EXPECT_EQ(ColumnCells, 5 * 5);
    EXPECT_EQ(DataCells, 5 * 5);
    EXPECT_TRUE(Seen.contains(u"c4"_qs));
    const QRect R = Grid->GetCellRect(ColOf(4), RowOf(3));
    // Cell rectangles are relative to the viewport but the picture shows the whole grid, so each
    // point is shifted by the viewport's position.
    const QPoint Offset = Grid->viewport()->mapTo(Grid.get(), QPoint(0, 0));
    EXPECT_EQ(Shot.pixelColor(R.center() + Offset), QColor(Qt::red));
}

// Columns 1 to 3 of the one selected record are highlighted, the others are not; the grab is
// kept under the build folder to be looked at.
TEST_F(DBGridVTest, GrabShowsTheColumnRangeOfTheSelectedRecord) {
    OpenT();
    Query->Next();
    // Record 2 is marked while it is current, and then the cursor goes back to 1, so its highlight
    // can't come from being the current record.
    Grid->SelectedRows().SetCurrentRowSelected(true);
    Query->First();
    // The start is set beyond the end on purpose: a range of 3 to 1 must be drawn like 1 to 3.
    Grid->SetColStart(3);
    Grid->SetColEnd(1);
    // With the whole-row flag on, the column range would not limit the highlight.
    TkxDBGridV::SetWholeRowSelected(false);
    QApplication::processEvents();
    const QImage Shot = Grid->grab().toImage();
    const QString Dir = QDir(QStringLiteral(KXP_BINARY_DIR)).filePath(u"screenshots"_qs);
    QDir().mkpath(Dir);
    Shot.save(QDir(Dir).filePath(u"dbgridv-range.png"_qs));

    const QColor Highlight = Grid->palette().color(QPalette::Highlight);
    const QPoint Offset = Grid->viewport()->mapTo(Grid.get(), QPoint(0, 0));
    auto PixelAt = [&](int DataCol, int RecNo) {
        const QRect R = Grid->GetCellRect(ColOf(DataCol), RowOf(RecNo));
        // The sample lies near the top right corner: in a cell 100 wide, 98 to the right and 1
        // down.
        return Shot.pixelColor(R.topLeft() + Offset + QPoint(R.width() - 2, 1));
    };
    for (int C = 0; C <= 4; ++C) {
        SCOPED_TRACE(C);
        EXPECT_EQ(PixelAt(C, 2) == Highlight, C >= 1 && C <= 3);
        // Record 3 is not selected and serves as the counter-check for the same columns.
        EXPECT_NE(PixelAt(C, 3), Highlight);
    }
}

}  // namespace
