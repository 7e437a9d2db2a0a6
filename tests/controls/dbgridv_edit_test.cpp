// The vertical data grid's editing against the sandbox: the navigation keys, what the editor
// shows and accepts, Escape, leaving the grid, the commit option, and the columns the user
// sizes, moves and clicks.

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include "dbgridv_fixture.h"
#include "platform/ui/application.h"

namespace {

using dbgridv::GridTest;
using dbgridv::TCommitOption;
using dbgridv::TSentStatements;

// Forty records whose values carry the column letter and the id, such as b7, so a value tells
// which row and column it came from. Opening is left to OpenT, since some tests set grid options
// first or open another table.
class DBGridVEditTest : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        Exec(QStringLiteral("CREATE TABLE kx_grid.t (id int PRIMARY KEY, a text, b text, c text, d text)"));
        Exec(
            QStringLiteral("INSERT INTO kx_grid.t SELECT i, 'a' || i, 'b' || i, 'c' || i, 'd' || i "
                           "FROM generate_series(1, 40) i"));
    }
    // With ids 1 to 40 in order, a record's number equals its id until something is inserted or
    // changed.
    void OpenT() { Open(QStringLiteral("SELECT id, a, b, c, d FROM kx_grid.t ORDER BY id")); }
    // Returned unchecked, because one test expects the editor to be missing or hidden.
    QLineEdit* Editor() { return Grid->InplaceEditor(); }
};

TEST_F(DBGridVEditTest, NavigationKeysMoveRecordsAndColumns) {
    OpenT();
    const int Page = Grid->DataLink()->BufferCount();
    // With all 40 records in view, Page Down and Ctrl+Down would stop at the last record and the
    // cases could not tell paging from going to the end.
    ASSERT_LT(Page, 40);
    struct TCase {
        const char* Name;
        int Key;
        Qt::KeyboardModifiers Mods;
        int RecNo;
        int Column;
    };
    // Columns count from 0 without the indicator, and the start is record 1, column 2. Page Down
    // therefore lands on 1 + Page, Ctrl+Down on Page, the last record in view, and Left on column
    // 1.
    const TCase Cases[] = {
        {"home", Qt::Key_Home, Qt::NoModifier, 1, 0},
        {"end", Qt::Key_End, Qt::NoModifier, 1, 4},
        {"ctrl+end", Qt::Key_End, Qt::ControlModifier, 40, 2},
        {"page down", Qt::Key_PageDown, Qt::NoModifier, 1 + Page, 2},
        {"ctrl+down: last in view", Qt::Key_Down, Qt::ControlModifier, Page, 2},
        {"ctrl+left", Qt::Key_Left, Qt::ControlModifier, 1, 0},
        {"ctrl+right", Qt::Key_Right, Qt::ControlModifier, 1, 4},
        {"left", Qt::Key_Left, Qt::NoModifier, 1, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Starting again from the same record and column keeps the cases independent of their
        // order.
        Query->First();
        Grid->MoveToColumn(Grid->IndicatorOffset() + 2, 0);
        QTest::keyClick(Grid.get(), Qt::Key(C.Key), C.Mods);
        EXPECT_EQ(Query->RecNo(), C.RecNo);
        EXPECT_EQ(Grid->SelectedIndex(), C.Column);
    }
    // Ctrl+Home back from the end; Page Up and Ctrl+Up empty the selection.
    Query->Last();
    QTest::keyClick(Grid.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Query->RecNo(), 1);
    // Pressing the indicator both selects record 2 and makes it current, so Ctrl+Up has a
    // selection to empty and a record to move up from.
    Press(0, RowOf(2));
    ASSERT_EQ(Grid->SelectedRows().Count(), 1);
    QTest::keyClick(Grid.get(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Grid->SelectedRows().Count(), 0);
    EXPECT_EQ(Query->RecNo(), 1);
}

TEST_F(DBGridVEditTest, InsertOpensANewRecordBeforeTheCurrentOneAndEscapeDropsIt) {
    TCommitOption Commit(true);
    OpenT();
    Query->SetRecNo(3);
    TSentStatements Sent;
    QTest::keyClick(Editor(), Qt::Key_Insert);
    EXPECT_EQ(Query->State(), dsInsert);
    // The new record takes number 3 and pushes the old one down. After Escape the current record
    // is the one with id 3 again.
    EXPECT_EQ(Query->RecNo(), 3);
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_EQ(Query->State(), dsBrowse);
    EXPECT_EQ(Query->FieldByName(u"id"_qs).AsInteger(), 3);
    EXPECT_TRUE(Sent.Posts().empty());
}

TEST_F(DBGridVEditTest, EscapeFirstRestoresTheTextThenCancelsTheEdit) {
    TCommitOption Commit(true);
    OpenT();
    Grid->MoveToColumn(Grid->IndicatorOffset() + 1, 0);
    TSentStatements Sent;
    // The first typed character already puts the query into dsEdit.
    QTest::keyClicks(Editor(), u"qq"_qs);
    ASSERT_EQ(Query->State(), dsEdit);
    QTest::keyClick(Editor(), Qt::Key_Escape);
    // The first Escape only brings back the field's text; the query stays in dsEdit until the
    // second.
    EXPECT_EQ(Editor()->text(), u"a1"_qs);
    EXPECT_EQ(Query->State(), dsEdit);
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_EQ(Query->State(), dsBrowse);
    // Moving to another record posts a pending edit, so this shows that the second Escape left
    // nothing to post.
    QTest::keyClick(Editor(), Qt::Key_Down);
    EXPECT_TRUE(Sent.Posts().empty());
}

TEST_F(DBGridVEditTest, TheEditorShowsAndAcceptsWhatTheFieldTakes) {
    Exec(QStringLiteral("CREATE TABLE kx_grid.e (id int PRIMARY KEY, bin bytea, v varchar(5), n int)"));
    Exec(QStringLiteral("INSERT INTO kx_grid.e VALUES (1, decode(repeat('ab', 150), 'hex'), 'vv', 7)"));
    Open(QStringLiteral("SELECT id, bin, v, n FROM kx_grid.e"));
    const int IO = Grid->IndicatorOffset();

    // A binary value: the hex of its first 100 bytes, and no typing into it.
    Grid->MoveToColumn(IO + 1, 0);
    // Each byte takes two hex digits: the editor shows 200 characters for 100 bytes, while the
    // field's display text has 300 for all 150.
    EXPECT_EQ(Editor()->text(), QString(u"AB"_qs).repeated(100));
    EXPECT_EQ(Query->FieldByName(u"bin"_qs).DisplayText().size(), 300);
    // The letter c is a hex digit, so it is refused because the column is binary and not because
    // of the character.
    QTest::keyClicks(Editor(), u"c"_qs);
    EXPECT_EQ(Query->State(), dsBrowse);

    // varchar(5) limits the text; an int column takes digits only.
    Grid->MoveToColumn(IO + 2, 0);
    EXPECT_EQ(Editor()->maxLength(), 5);
    Grid->MoveToColumn(IO + 3, 0);
    // A refused character must not open an edit either. The 9 that follows is accepted and
    // replaces the 7 instead of being added to it.
    QTest::keyClicks(Editor(), u"x"_qs);
    EXPECT_EQ(Query->State(), dsBrowse);
    EXPECT_EQ(Editor()->text(), u"7"_qs);
    QTest::keyClicks(Editor(), u"9"_qs);
    EXPECT_EQ(Query->State(), dsEdit);
    EXPECT_EQ(Editor()->text(), u"9"_qs);

    // A read-only grid opens no edit.
    QTest::keyClick(Editor(), Qt::Key_Escape);
    // One Escape for the text and one for the edit, so the grid becomes read-only with no edit
    // open.
    QTest::keyClick(Editor(), Qt::Key_Escape);
    Grid->SetReadOnly(true);
    // A digit, which the int column accepted a moment ago, so only the read-only setting can
    // refuse it.
    QTest::keyClicks(Editor(), u"1"_qs);
    EXPECT_EQ(Query->State(), dsBrowse);
}

TEST_F(DBGridVEditTest, LeavingTheGridWritesTheTextAndDropsAnUntouchedNewRecord) {
    TCommitOption Commit(true);
    OpenT();
    // The grid and another control in one window.
    QWidget Window;
    auto* Layout = new QVBoxLayout(&Window);
    Grid->setParent(&Window);
    Layout->addWidget(Grid.get());
    auto* Other = new QLineEdit(&Window);
    Layout->addWidget(Other);
    Window.resize(1200, 400);
    Window.show();
    QApplication::setActiveWindow(&Window);
    // Qt hands keyboard focus to a widget only in the active window, and the steps below depend on
    // real focus changes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    Grid->setFocus();
    // Grid belongs to the fixture's unique_ptr, but a QWidget deletes its children. Declared after
    // Window, this guard is destroyed before it and takes the grid out in time; otherwise the grid
    // would be deleted twice.
    struct TTakeBack {
        std::unique_ptr<TkxDBGridV>& G;
        ~TTakeBack() { G->setParent(nullptr); }
    } TakeBack{Grid};

    Grid->MoveToColumn(Grid->IndicatorOffset() + 1, 0);
    TSentStatements Sent;
    QTest::keyClicks(Editor(), u"zz"_qs);
    // Leaving writes the editor's text to the field but does not post: the query stays in dsEdit
    // and nothing is sent.
    Other->setFocus();
    EXPECT_EQ(Query->State(), dsEdit);
    EXPECT_EQ(Query->FieldByName(u"a"_qs).AsString(), u"zz"_qs);
    EXPECT_TRUE(Sent.Posts().empty());

    // Ends the pending edit, so the new record below starts from browse state.
    Query->Cancel();
    Grid->setFocus();
    QTest::keyClick(Grid.get(), Qt::Key_Insert);
    ASSERT_EQ(Query->State(), dsInsert);
    // Nothing was typed into the new record, so leaving the grid cancels it instead of posting an
    // empty row.
    Other->setFocus();
    EXPECT_EQ(Query->State(), dsBrowse);
    EXPECT_TRUE(Sent.Posts().empty());

    // A question over the grid is not leaving it: Ctrl+Delete on an untouched new record
    // cancels that record and deletes nothing else.
    Grid->setFocus();
    Query->SetRecNo(2);
    QTest::keyClick(Grid.get(), Qt::Key_Insert);
    ASSERT_EQ(Query->State(), dsInsert);
    // Without a parent this edit is a window of its own, as a message box would be, while Other
    // shares the grid's window.
    QLineEdit Dialog;
    // Emitting the signal by hand gives the grid a focus change to a chosen widget without moving
    // the real focus. Going to Dialog keeps the new record; going to Other drops it.
    emit qApp->focusChanged(Editor(), &Dialog);
    EXPECT_EQ(Query->State(), dsInsert);
    emit qApp->focusChanged(Editor(), Other);
    EXPECT_EQ(Query->State(), dsBrowse);
}

TEST_F(DBGridVEditTest, PostsFollowTheCommitOption) {
    OpenT();
    Grid->MoveToColumn(Grid->IndicatorOffset() + 1, 0);
    {
        // The block limits the option to the first post; the second runs with it off.
        TCommitOption Commit(true);
        QTest::keyClicks(Editor(), u"on"_qs);
        // Down posts record 1 and moves to record 2, which the second half then edits.
        QTest::keyClick(Editor(), Qt::Key_Down);
        EXPECT_EQ(Seen(QStringLiteral("SELECT a FROM kx_grid.t WHERE id = 1")), QStringList{u"on"_qs});
        EXPECT_FALSE(Conn().InTransaction());
    }
    TCommitOption Commit(false);
    QTest::keyClicks(Editor(), u"off"_qs);
    QTest::keyClick(Editor(), Qt::Key_Up);
    // The post has reached the server but its transaction is still open, so Seen still reads the
    // old a2. After the commit it reads off.
    EXPECT_EQ(Seen(QStringLiteral("SELECT a FROM kx_grid.t WHERE id = 2")), QStringList{u"a2"_qs});
    EXPECT_TRUE(Conn().InTransaction());
    Conn().Commit();
    EXPECT_EQ(Seen(QStringLiteral("SELECT a FROM kx_grid.t WHERE id = 2")), QStringList{u"off"_qs});
}

TEST_F(DBGridVEditTest, AFailedPostIsShownAndKeepsTheRecordAndTheTypedValue) {
    TCommitOption Commit(true);
    OpenT();
    QStringList Shown;
    // Collects the exception's text in Shown instead of having it displayed.
    SetShowExceptionRoutine([&](std::exception_ptr E) { Shown << ExceptionText(E); });
    // The routine holds a reference to Shown. This guard is declared later and so is destroyed
    // first, which removes the routine while Shown still exists.
    struct TRestore {
        ~TRestore() { SetShowExceptionRoutine({}); }
    } Restore;
    Grid->MoveToColumn(Grid->IndicatorOffset(), 0);
    Editor()->selectAll();
    // Record 2 already has this id, so the post breaks the primary key.
    QTest::keyClicks(Editor(), u"2"_qs);
    QTest::keyClick(Editor(), Qt::Key_Down);
    ASSERT_EQ(Shown.size(), 1);
    // PostgreSQL names the primary key of table t t_pkey by default, and the error text carries
    // that name.
    EXPECT_TRUE(Shown.at(0).contains(u"t_pkey"_qs)) << qPrintable(Shown.at(0));
    // The move to the next record is given up as well: the edit stays open on record 1 with the
    // typed 2 in the editor.
    EXPECT_EQ(Query->State(), dsEdit);
    EXPECT_EQ(Query->RecNo(), 1);
    EXPECT_EQ(Editor()->text(), u"2"_qs);
    // Looked up by a, since id is the value being changed.
    EXPECT_EQ(Seen(QStringLiteral("SELECT id FROM kx_grid.t WHERE a = 'a1'")), QStringList{u"1"_qs});
    // Escape twice gives the record back as it was.
    QTest::keyClick(Editor(), Qt::Key_Escape);
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_EQ(Query->State(), dsBrowse);
    EXPECT_EQ(Query->FieldByName(u"id"_qs).AsInteger(), 1);
}

TEST_F(DBGridVEditTest, DraggingBelowTheRowsGoesOnPastTheBufferUntilReleased) {
    OpenT();
    const int Buffered = Grid->DataLink()->BufferCount();
    const QPoint Start = CellPoint(ColOf(1), RowOf(1));
    // Twenty pixels under the viewport, beyond the last row.
    const QPoint Below(Start.x(), Grid->viewport()->height() + 20);
    QList<QPoint> Moves;
    Grid->OnMouseMove = [&](QObject*, Qt::KeyboardModifiers, int X, int Y) { Moves << QPoint(X, Y); };
    QTest::mousePress(Grid->viewport(), Qt::LeftButton, {}, Start);
    QTest::mouseMove(Grid->viewport(), Below);
    // The handler gets the position as it is, not clipped to the viewport.
    EXPECT_EQ(Moves, QList<QPoint>{Below});
    // No more mouse moves are sent, so the grid has to go on by itself while the button is down.
    // The wait ends once the record passes the buffer, or after 50 rounds of 20 ms, about a
    // second.
    for (int I = 0; I < 50 && Query->RecNo() <= Buffered; ++I) QTest::qWait(20);
    EXPECT_GT(Query->RecNo(), Buffered);
    QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, {}, Below);
    const int Reached = Query->RecNo();
    // Time enough for a scroll still running to show: after the release the record must stay where
    // it was.
    QTest::qWait(200);
    EXPECT_EQ(Query->RecNo(), Reached);
}

TEST_F(DBGridVEditTest, AnInputMethodCompositionOpensTheEditor) {
    TCommitOption Commit(true);
    // Without this option the editor stays hidden until something opens it, which is the state the
    // composition needs to start from.
    Grid->SetOptions(Grid->Options() & ~TDBGridOptions(dgAlwaysShowEditor));
    OpenT();
    Grid->MoveToColumn(Grid->IndicatorOffset() + 1, 0);
    ASSERT_FALSE(Editor() && Editor()->isVisible());
    QInputMethodEvent Compose;
    Compose.setCommitString(u"あ"_qs);
    // Sent to the grid, as the editor is not up yet. The committed text must end up in the editor
    // and start an edit, just as a typed key does.
    QApplication::sendEvent(Grid.get(), &Compose);
    ASSERT_TRUE(Editor() && Editor()->isVisible());
    EXPECT_EQ(Editor()->text(), u"あ"_qs);
    EXPECT_EQ(Query->State(), dsEdit);
    QTest::keyClick(Editor(), Qt::Key_Down);
    EXPECT_EQ(Seen(QStringLiteral("SELECT a FROM kx_grid.t WHERE id = 1")), QStringList{u"あ"_qs});
    // A read-only grid takes no composition.
    Grid->SetReadOnly(true);
    // The Down key has posted the earlier edit, so the state would change here only if the
    // composition were accepted.
    QApplication::sendEvent(Grid.get(), &Compose);
    EXPECT_EQ(Query->State(), dsBrowse);
}

TEST_F(DBGridVEditTest, TheUserSizesAndMovesColumnsAndClicksTitlesAndCells) {
    OpenT();
    const int IO = Grid->IndicatorOffset();
    TColumn* A = Grid->Columns().Items(1);
    const int OldWidth = A->Width();
    const int Field0 = Query->FieldByName(u"a"_qs).DisplayWidth();
    const QRect Title = Grid->GetCellRect(IO + 1, 0);
    // The right edge of the title of a, where a drag sizes the column; a drag from the title's
    // centre moves it instead.
    const QPoint Border(Title.x() + Title.width(), Title.center().y());
    QTest::mousePress(Grid->viewport(), Qt::LeftButton, {}, Border);
    QTest::mouseMove(Grid->viewport(), Border + QPoint(40, 0));
    QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, {}, Border + QPoint(40, 0));
    EXPECT_EQ(A->Width(), OldWidth + 40);
    EXPECT_EQ(Grid->ColWidths(IO + 1), OldWidth + 40);
    // The new width reaches the field as well. Only the growth is checked, not an amount.
    EXPECT_GT(Query->FieldByName(u"a"_qs).DisplayWidth(), Field0);

    // Dragging the title of a onto c's moves the field too.
    std::vector<std::pair<int, int>> Moves;
    // The handler gets column numbers without the indicator, so moving a onto c reports 1 and 3.
    // The order is then id, b, c, a, d.
    Grid->OnColumnMoved = [&](QObject*, int From, int To) { Moves.push_back({From, To}); };
    const QPoint From = Grid->GetCellRect(IO + 1, 0).center();
    const QPoint To = Grid->GetCellRect(IO + 3, 0).center();
    QTest::mousePress(Grid->viewport(), Qt::LeftButton, {}, From);
    QTest::mouseMove(Grid->viewport(), To);
    QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, {}, To);
    EXPECT_EQ(Moves, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(Query->FieldByName(u"a"_qs).Index(), 3);
    EXPECT_EQ(Grid->Columns().Items(3)->Title()->Caption(), u"a"_qs);

    QStringList Clicks;
    Grid->OnTitleClick = [&](TColumn* C) { Clicks << u"title "_qs + C->FieldName(); };
    Grid->OnCellClick = [&](TColumn* C) { Clicks << u"cell "_qs + C->FieldName(); };
    // Waits out the double-click time, so that the next press is not joined with the drag's press
    // into a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // After the move, column 2 is c, while d is still column 4.
    Press(IO + 2, 0);
    Press(IO + 4, RowOf(2));
    EXPECT_EQ(Clicks, (QStringList{u"title c"_qs, u"cell d"_qs}));

    // A column's menu comes up on a right click over its cells.
    QMenu Menu;
    Menu.addAction(u"item"_qs);
    Grid->Columns().Items(0)->SetPopupMenu(&Menu);
    bool GridMenu = false;
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(Grid.get(), &QWidget::customContextMenuRequested, [&] { GridMenu = true; });
    // A right press, and the menu request the platform sends with it.
    auto RightClick = [&](int ACol, int ARow) {
        Press(ACol, ARow, {}, Qt::RightButton);
        const QPoint At = CellPoint(ACol, ARow);
        QContextMenuEvent E(QContextMenuEvent::Mouse, At, Grid->viewport()->mapToGlobal(At));
        QApplication::sendEvent(Grid->viewport(), &E);
    };
    // Column 0 has its own menu, which must come up without the grid's request also being raised.
    RightClick(IO, RowOf(1));
    EXPECT_TRUE(Menu.isVisible());
    EXPECT_FALSE(GridMenu);
    // An open popup takes the mouse input, so it is closed before the next click.
    Menu.close();
    // Elsewhere the grid's own menu request goes on.
    RightClick(IO + 1, RowOf(1));
    EXPECT_TRUE(GridMenu);
}

}  // namespace
