// The grid with one record a column, shown offscreen over editable results on the sandbox
// server: layout and column widths, selection by mouse and keys, piled-up marks, record moves
// that append, cancel and commit, paste, copy and clear, and a screen grab.

#include <QDir>
#include <QScrollBar>

#include "dbgridh_fixture.h"
#include "platform/ui/application.h"

namespace {

using kxtest::Answer;
using kxtest::TSentStatements;
using kxtest::TUpdateToCommit;
using DbGridH = kxtest::DbGridHTest;

// Checks the grid against three witnesses: its own geometry and selection, the statements captured
// on its connection, and the rows a second connection can see. A change that is posted but not
// committed therefore shows in the second and not in the third. Statement captures are created
// after Open where the opening query must not count. Message answers must be in scope before the
// key or command that asks. The whole-record flag is static, shared by all grids, and the fixture
// clears it before each test.
const QString TSql = u"SELECT id, a, b, c, d FROM kx_grid.t ORDER BY id"_qs;

// --- layout ---

TEST_F(DbGridH, BuffersTheRecordColumnsInViewAndResizesThemAllTogether) {
    Open(TSql, 600);
    TGridDataLink& Link = Grid->DataLink();
    const int Title = Grid->GetColWidth(0);
    EXPECT_GE(Title, 64);
    // The -1 and +1 cancel out, leaving the space beside the title column divided by 65, a column
    // of 64 plus its line pixel. A viewport of 598 with a title of 64 would give 534 / 65 = 8
    // columns.
    const int Fits = (Grid->viewport()->width() - Title - 1 + 1) / (64 + 1);
    EXPECT_EQ(Link.BufferCount(), Fits);
    EXPECT_EQ(Grid->ColCount(), Fits + 1);
    EXPECT_EQ(Grid->VisibleColCount(), Fits);
    EXPECT_EQ(Grid->horizontalScrollBar()->pageStep(), Fits);
    // The bar spans 1 .. count + page - 1 (its maximum plus the page, less one).
    EXPECT_EQ(Grid->horizontalScrollBar()->minimum(), 1);
    // Solved for the maximum this gives 30, the record count, so the bar's values are record
    // numbers.
    EXPECT_EQ(Grid->horizontalScrollBar()->maximum() + Grid->horizontalScrollBar()->pageStep() - 1,
              30 + Fits - 1);
    // The last record column is wholly in view.
    const QRect Last = Grid->GetCellRect(Grid->ColCount() - 1, 1);
    EXPECT_LE(Last.right(), Grid->viewport()->width());

    // A narrower grid must shrink the link's buffer and the bar's page together, as both count the
    // record columns in view.
    Grid->resize(400, 300);
    QApplication::processEvents();
    const int Fewer = (Grid->viewport()->width() - Title) / 65;
    EXPECT_LT(Fewer, Fits);
    EXPECT_EQ(Link.BufferCount(), Fewer);
    EXPECT_EQ(Grid->horizontalScrollBar()->pageStep(), Fewer);

    // Dragging the border of the second record column to 120 pixels.
    const QRect Second = Grid->GetCellRect(2, 0);
    // The first pixel past the cell is its border line, and y = 3 lies in the indicator row, where
    // the border can be grabbed.
    const QPoint From(Second.x() + Second.width(), 3);
    QTest::mousePress(Grid->viewport(), Qt::LeftButton, {}, From);
    const QPointF To(Second.x() + 120, 3);
    // Built by hand so that it carries the left button as held during the move.
    QMouseEvent Move(QEvent::MouseMove, To, Grid->viewport()->mapToGlobal(To), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(Grid->viewport(), &Move);
    QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, {}, QPoint(Second.x() + 120, 3));
    QApplication::processEvents();
    // The drag sets the default width, so all record columns follow, while the title column keeps
    // its own. The buffer is refilled for 120 + 1 pixels a column.
    EXPECT_EQ(Grid->DefaultColWidth(), 120);
    for (int C = 1; C < Grid->ColCount(); ++C) EXPECT_EQ(Grid->GetColWidth(C), 120) << C;
    EXPECT_EQ(Grid->GetColWidth(0), Title);
    EXPECT_EQ(Link.BufferCount(), qMax(1, (Grid->viewport()->width() - Title) / 121));
}

TEST_F(DbGridH, TitleColumnTakesTheWidestCaptionAndEveryLayoutResetsIt) {
    Open(u"SELECT id, a AS \"a rather long caption for a field\" FROM kx_grid.t ORDER BY id"_qs);
    // The caption gets 4 pixels of padding, and 64 is the least width of the title column.
    const int Wide =
        QFontMetrics(Grid->TitleFont()).horizontalAdvance(u"a rather long caption for a field"_qs) + 4;
    EXPECT_EQ(Grid->GetColWidth(0), qMax(64, Wide));
    // A width set by hand lasts only until the next layout, which measures the captions again.
    Grid->SetColWidths(0, 300);
    Grid->RequestLayout();
    EXPECT_EQ(Grid->GetColWidth(0), qMax(64, Wide));
    Query->Close();
    // The short caption "x" takes the column back to 64, so nothing of the former result's width
    // is kept.
    Query->Open(u"SELECT 1 AS x"_qs);
    QApplication::processEvents();
    EXPECT_EQ(Grid->GetColWidth(0), 64);
    EXPECT_EQ(Grid->Rows().Count(), 1);
    EXPECT_EQ(Grid->ColCount(), 2);
}

// --- selection ---

TEST_F(DbGridH, IndicatorClicksSelectWholeRecordsAndCopyThem) {
    Open(TSql);
    // Row 0 is the indicator row. A click there marks the record and raises the whole-record flag,
    // which makes the copy take all five fields instead of the field range.
    Click(1, 0);
    ASSERT_EQ(Grid->SelectedCols().Count(), 1);
    EXPECT_TRUE(TkxDBGridH::WholeRecord());
    Grid->CopyToClipboard();
    // A single record is copied without a line end. With several, each record ends in CR LF, the
    // last one too.
    EXPECT_EQ(Clipboard(), u"1\ta1\tb1\tc1\t1"_qs);

    Click(3, 0, Qt::ShiftModifier);
    EXPECT_EQ(Grid->SelectedCols().Count(), 3);
    EXPECT_EQ(Query->RecNo(), 3);
    EXPECT_TRUE(TkxDBGridH::WholeRecord());
    Grid->CopyToClipboard();
    EXPECT_EQ(Clipboard(), u"1\ta1\tb1\tc1\t1\r\n2\ta2\tb2\tc2\t2\r\n3\ta3\tb3\tc3\t3\r\n"_qs);

    // A right press on the indicator row keeps the selection; a plain click on a data cell
    // makes that record current with only the pressed cell's row in range.
    Click(1, 0, {}, Qt::RightButton);
    EXPECT_EQ(Grid->SelectedCols().Count(), 3);
    Click(2, 3);
    EXPECT_EQ(Query->RecNo(), 2);
    EXPECT_EQ(Grid->SelectedCols().Count(), 0);
    // Row 3 is field index 2, and both ends of the range collapse onto it. The flag must fall as
    // well, or the next copy would still take whole records.
    EXPECT_EQ(Grid->RowStart(), 2);
    EXPECT_EQ(Grid->RowEnd(), 2);
    EXPECT_FALSE(TkxDBGridH::WholeRecord());
}

TEST_F(DbGridH, ShiftDownFromTheFirstFieldExtendsTheFieldRange) {
    Open(TSql);
    Click(1, 0);
    Click(2, 0, Qt::ShiftModifier);
    ASSERT_EQ(Grid->SelectedCols().Count(), 2);
    // The indicator clicks leave the field row at 1, so the two Shift+Down extend the range from
    // index 0 to 2. That lowers the whole-record flag but keeps both marks, and the copy becomes
    // the first three fields of the two records.
    ASSERT_EQ(Grid->Row(), 1);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Grid->RowStart(), 0);
    EXPECT_EQ(Grid->RowEnd(), 2);
    EXPECT_FALSE(TkxDBGridH::WholeRecord());
    EXPECT_EQ(Grid->SelectedCols().Count(), 2);
    Grid->CopyToClipboard();
    EXPECT_EQ(Clipboard(), u"1\ta1\tb1\r\n2\ta2\tb2\r\n"_qs);
}

TEST_F(DbGridH, AMoveMarkReplacesThePreviousMovesMark) {
    Open(TSql);
    // Moving down a row marks the current record by itself. Such a mark is provisional: the next
    // one made by a move on another record takes its place.
    Key(Qt::Key_Down);  // marks record 1
    EXPECT_EQ(Grid->SelectedCols().Count(), 1);
    for (int I = 0; I < 3; ++I)
        Grid->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QApplication::processEvents();
    // Read back instead of assumed, so the expected clipboard text is built from the record
    // actually reached. The second Down has moved to the field b.
    const int Rec = Query->RecNo();
    EXPECT_GT(Rec, 1);
    Key(Qt::Key_Down);
    EXPECT_EQ(Grid->SelectedCols().Count(), 1);
    Grid->CopyToClipboard();
    EXPECT_EQ(Clipboard(), u"b%1"_qs.arg(Rec));

    // A record the user selected keeps its mark.
    Click(Grid->Col(), 0, Qt::ControlModifier);  // unselects the current one
    EXPECT_EQ(Grid->SelectedCols().Count(), 0);
    // The second Ctrl+click sets the mark again, this time as the user's own. The move on the next
    // record then adds its mark beside it, giving 2.
    Click(Grid->Col(), 0, Qt::ControlModifier);
    Grid->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QApplication::processEvents();
    Key(Qt::Key_Up);
    EXPECT_EQ(Grid->SelectedCols().Count(), 2);
}

TEST_F(DbGridH, WheelAndCtrlPageKeysLeaveTheRangeAndRecord) {
    Open(TSql);
    Key(Qt::Key_Down);
    ASSERT_EQ(Grid->RowEnd(), 1);
    QWheelEvent Wheel(CellPoint(1, 2), Grid->viewport()->mapToGlobal(CellPoint(1, 2)), {}, {0, -120},
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Grid->viewport(), &Wheel);
    // One wheel notch moves the current row from 2 to 3 but leaves the range at index 1, unlike an
    // arrow key, which takes the range along.
    EXPECT_EQ(Grid->Row(), 3);
    EXPECT_EQ(Grid->RowStart(), 1);
    EXPECT_EQ(Grid->RowEnd(), 1);
    EXPECT_EQ(Grid->SelectedCols().Count(), 1);
    Key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(Query->RecNo(), 1);
    // The record stays, yet the mark that Down had left is gone.
    EXPECT_EQ(Grid->SelectedCols().Count(), 0);
}

TEST_F(DbGridH, SelectionNeedsAnActiveLink) {
    Open(TSql);
    // Rows built only from the open dataset would shrink to a single one on closing. Stored rows
    // keep all five, which gives index 2 below a row to go to.
    Grid->Rows().RebuildRows();  // stored rows stay while the dataset is closed
    Query->Close();
    ASSERT_EQ(Grid->Rows().Count(), 5);
    EXPECT_THROW(Grid->SelectedCols().CurrentRowSelected(), EInvalidGridOperation);
    // Caught by hand because the message text is checked too, and the index has to be read after
    // the throw.
    try {
        Grid->SetSelectedIndex(2);
        ADD_FAILURE() << "no error";
    } catch (const EInvalidGridOperation& E) {
        EXPECT_EQ(QString::fromUtf8(E.what()), u"データセットは閉じているため, この操作は実行できません"_qs);
    }
    EXPECT_EQ(Grid->SelectedIndex(), 2);  // the row changed first
}

// --- record moves ---

TEST_F(DbGridH, RightAtTheEndAppendsAndLeftCancelsTheUntouchedRecord) {
    // The two first moves reach record 3, the last one, and the third starts an insert. A further
    // Right must not start a second one, and Left drops the untouched record without posting.
    TUpdateToCommit Commit(true);
    Open(u"SELECT id, a FROM kx_grid.t WHERE id <= 3 ORDER BY id"_qs);
    TSentStatements Sent;
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    EXPECT_EQ(Query->RecNo(), 3);
    EXPECT_EQ(Query->State(), dsBrowse);
    Key(Qt::Key_Right);
    EXPECT_EQ(Query->State(), dsInsert);
    Key(Qt::Key_Right);  // nothing more at the end
    EXPECT_EQ(Query->State(), dsInsert);
    Key(Qt::Key_Left);
    EXPECT_EQ(Query->State(), dsBrowse);
    EXPECT_EQ(Query->RecNo(), 3);
    EXPECT_TRUE(Sent.PostTexts().isEmpty()) << Sent.PostTexts().join(u'\n').toStdString();
}

TEST_F(DbGridH, LeavingAnEditedRecordByRightCommitsAtOnce) {
    TUpdateToCommit Commit(true);
    Open(TSql);
    Key(Qt::Key_Down);  // field a
    QTest::keyClicks(KeyTarget(), u"zz"_qs);
    // Without the whole text selected, Right would only move the caret inside the editor, and the
    // record would be neither left nor posted.
    SelectEditorText();
    Key(Qt::Key_Right);
    EXPECT_EQ(Query->RecNo(), 2);
    EXPECT_EQ(Committed(u"SELECT a FROM kx_grid.t WHERE id = 1"_qs), QStringList{u"zz"_qs});
    // The post must not leave a transaction open behind it, since nobody else would commit it.
    EXPECT_FALSE(Conn().InTransaction());
}

TEST_F(DbGridH, WithoutCommitOnEveryPostTheEditWaitsForTheTransaction) {
    TUpdateToCommit Commit(false);
    Open(TSql);
    Key(Qt::Key_Down);
    QTest::keyClicks(KeyTarget(), u"yy"_qs);
    SelectEditorText();
    Key(Qt::Key_Right);
    // The second connection still reads a1 because the posted update sits in the open transaction.
    // Only the explicit commit below makes yy visible.
    EXPECT_EQ(Committed(u"SELECT a FROM kx_grid.t WHERE id = 1"_qs), QStringList{u"a1"_qs});
    ASSERT_TRUE(Conn().InTransaction());
    Conn().Commit();
    EXPECT_EQ(Committed(u"SELECT a FROM kx_grid.t WHERE id = 1"_qs), QStringList{u"yy"_qs});
}

TEST_F(DbGridH, CtrlDeleteAsksAndDeletesTheSelectedRecords) {
    TUpdateToCommit Commit(true);
    Open(TSql);
    Click(1, 0);
    Click(2, 0, Qt::ShiftModifier);
    // Supplies the answer and records each question, so the test can check the text and that it
    // was asked once. Several marked records get a different question from a single one.
    TkxMsgAnswerScope Answers(Answer(IDOK));
    Key(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests[0].Text, u"選択されたレコードをすべて削除してよいですか？"_qs);
    EXPECT_EQ(Committed(u"SELECT count(*) FROM kx_grid.t WHERE id <= 2"_qs), QStringList{u"0"_qs});
    EXPECT_EQ(Grid->SelectedCols().Count(), 0);
}

// --- paste, copy, clear ---

struct TPasteCase {
    // Shown by the trace when a case fails, to tell which row of the table it was.
    const char* Name;
    QString Clipboard;
    // In the form Committed returns, so a NULL reads "~". A field the pasted line does not reach
    // is not written: z gets its default df, and y, without a default, stays NULL.
    QStringList Rows;  // x|y|z, in x order
};

TEST_F(DbGridH, PastesTabSeparatedLinesAsRecords) {
    TUpdateToCommit Commit(true);
    const QString Tab = u"\t"_qs;
    // Tabs part the values and line ends part the records, except inside quotes, where a doubled
    // quote stands for one. A fourth value finds no field and is dropped.
    const std::vector<TPasteCase> Cases = {
        {"CR LF", u"a\tb\r\n"_qs, {u"a|b|df"_qs}},
        {"no line end", u"a\tb"_qs, {u"a|b|df"_qs}},
        {"values beyond the fields", u"a\tb\tc\te"_qs, {u"a|b|c"_qs}},
        {"quoted tab", u"\"p\tq\"\tr"_qs, {u"p\tq|r|df"_qs}},
        {"quoted LF", u"\"l1\nl2\"\tr"_qs, {u"l1\nl2|r|df"_qs}},
        {"doubled quote", u"\"a\"\"b\tc\"\td"_qs, {u"a\"b\tc|d|df"_qs}},
        {"LF lines", u"a\nb\n"_qs, {u"a|~|df"_qs, u"b|~|df"_qs}},
    };
    for (const TPasteCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Several cases paste the same key "a", which would clash with the record left by the case
        // before.
        Conn().ExecSQL(u"TRUNCATE kx_grid.p"_qs);
        Open(u"SELECT x, y, z FROM kx_grid.p ORDER BY x"_qs);
        QApplication::clipboard()->setText(C.Clipboard);
        Grid->EditCommand(TEditCommand::Paste);
        EXPECT_EQ(Committed(u"SELECT x, y, z FROM kx_grid.p ORDER BY x"_qs), C.Rows);
        // Pasting ends on a fresh, untouched insert record, which can be left again without a
        // post.
        EXPECT_EQ(Query->State(), dsInsert);
        EXPECT_FALSE(Query->Modified());
    }
    (void)Tab;
}

TEST_F(DbGridH, PasteSkipsFieldsThatCannotBeWritten) {
    TUpdateToCommit Commit(true);
    Conn().ExecSQL(
        u"CREATE TABLE kx_grid.g (x text PRIMARY KEY, n int, dbl int GENERATED ALWAYS AS (n * 2) STORED)"_qs);
    // dbl is generated and nxt an expression, so neither can be written, but each still uses up
    // its value in the line. From "a, 99, 98, 5" the 5 therefore reaches n, and the server
    // computes dbl as 10.
    Open(u"SELECT x, dbl, n + 1 AS nxt, n FROM kx_grid.g ORDER BY x"_qs);
    QApplication::clipboard()->setText(u"a\t99\t98\t5\r\nb\t0\t0\t6\r\n"_qs);
    Grid->EditCommand(TEditCommand::Paste);
    EXPECT_EQ(Committed(u"SELECT x, dbl, n FROM kx_grid.g ORDER BY x"_qs),
              QStringList({u"a|10|5"_qs, u"b|12|6"_qs}));
    EXPECT_EQ(Query->State(), dsInsert);
    EXPECT_FALSE(Query->Modified());
}

TEST_F(DbGridH, AWordPastesIntoTheEditorAndAReadOnlyResultTakesNothing) {
    TUpdateToCommit Commit(true);
    Conn().ExecSQL(u"INSERT INTO kx_grid.p VALUES ('k', 'v', 'w')"_qs);
    Open(u"SELECT x, y, z FROM kx_grid.p ORDER BY x"_qs);
    {
        TSentStatements Sent;
        QApplication::clipboard()->setText(u"word"_qs);
        auto* E = qobject_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor());
        ASSERT_TRUE(E && E->isVisible());
        // Selecting everything makes the paste replace the old text instead of adding to it. The
        // word changes only the editor and posts nothing.
        E->selectAll();
        E->EditCommand(TEditCommand::Paste);
        EXPECT_EQ(E->text(), u"word"_qs);
        EXPECT_TRUE(Sent.PostTexts().isEmpty());
    }
    Open(u"SELECT x, y, z FROM kx_grid.p ORDER BY x"_qs, 600, 300, true);
    // Starts after Open so that its SELECT is not counted. Any statement at all fails the check,
    // and the dataset must not even enter insert.
    TSentStatements Sent;
    QApplication::clipboard()->setText(u"a\tb\r\n"_qs);
    Grid->EditCommand(TEditCommand::Paste);
    EXPECT_TRUE(Sent.Texts().isEmpty()) << Sent.Texts().join(u'\n').toStdString();
    EXPECT_EQ(Query->State(), dsBrowse);
}

TEST_F(DbGridH, CopiedRecordsPasteBackUnchanged) {
    TUpdateToCommit Commit(true);
    Conn().ExecSQL(
        u"INSERT INTO kx_grid.p VALUES (E'a\\tb', E'say \"hi\"', E'l1\\r\\nl2'), ('plain', '', NULL)"_qs);
    // INCLUDING ALL copies the default of z and the primary key, so the target table treats pasted
    // records as the source would.
    Conn().ExecSQL(u"CREATE TABLE kx_grid.p2 (LIKE kx_grid.p INCLUDING ALL)"_qs);
    Open(u"SELECT x, y, z FROM kx_grid.p ORDER BY x"_qs);
    Click(1, 0);
    Click(2, 0, Qt::ShiftModifier);
    Grid->CopyToClipboard();
    const QString Copied = Clipboard();
    // Only values holding a tab, a quote or a line break are quoted. The empty text and the NULL
    // of the second record both come out as nothing between the separators.
    EXPECT_EQ(Copied, u"\"a\tb\"\t\"say \"\"hi\"\"\"\t\"l1\r\nl2\"\r\nplain\t\t\r\n"_qs);
    Open(u"SELECT x, y, z FROM kx_grid.p2 ORDER BY x"_qs);
    QApplication::clipboard()->setText(Copied);
    // The two queries below replace NULL differently on purpose. A NULL z in p2 would read "~" and
    // fail, and so would the default df, so the pasted z has to be an empty text.
    Grid->EditCommand(TEditCommand::Paste);
    // The empty z pastes as NULL (the memo kind keeps an empty text: '').
    EXPECT_EQ(Committed(u"SELECT x, y, coalesce(z, '~') FROM kx_grid.p2 ORDER BY x"_qs),
              Committed(u"SELECT x, y, coalesce(z, '') FROM kx_grid.p ORDER BY x"_qs));
}

TEST_F(DbGridH, ClearAsksTheDeleteQuestionForTheSelectedRecords) {
    TUpdateToCommit Commit(true);
    Conn().ExecSQL(u"INSERT INTO kx_grid.p SELECT 'r' || i, 'y', 'z' FROM generate_series(1, 4) i"_qs);
    Open(u"SELECT x, y, z FROM kx_grid.p ORDER BY x"_qs);
    Click(1, 0);
    Click(3, 0, Qt::ShiftModifier);
    ASSERT_EQ(Grid->SelectedCols().Count(), 3);
    {
        // Cancelling must leave both the records and the marks, so that the same selection can be
        // cleared in the next step.
        TkxMsgAnswerScope Answers(Answer(IDCANCEL));
        Grid->EditCommand(TEditCommand::Clear);
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_EQ(Answers.Requests[0].Text, u"選択されたレコードをすべて削除してよいですか？"_qs);
    }
    EXPECT_EQ(Committed(u"SELECT count(*) FROM kx_grid.p"_qs), QStringList{u"4"_qs});
    EXPECT_EQ(Grid->SelectedCols().Count(), 3);
    {
        TSentStatements Sent;
        TkxMsgAnswerScope Answers(Answer(IDOK));
        Grid->EditCommand(TEditCommand::Clear);
        const QStringList Posts = Sent.PostTexts();
        // One DELETE for each marked record, not a single statement for all of them.
        ASSERT_EQ(Posts.size(), 3);
        for (const QString& P : Posts)
            EXPECT_TRUE(P.startsWith(u"DELETE FROM \"kx_grid\".\"p\""_qs)) << P.toStdString();
    }
    EXPECT_EQ(Committed(u"SELECT x FROM kx_grid.p"_qs), QStringList{u"r4"_qs});
    EXPECT_EQ(Grid->SelectedCols().Count(), 0);

    // With only one record marked the question changes to the one for a single record.
    Click(1, 0);
    TkxMsgAnswerScope Answers(Answer(IDCANCEL));
    Grid->EditCommand(TEditCommand::Clear);
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests[0].Text, u"レコードを削除しますか？"_qs);
}

TEST_F(DbGridH, CtrlCDuringAnEditSendsNothing) {
    TUpdateToCommit Commit(true);
    Open(TSql);
    Key(Qt::Key_Down);
    QTest::keyClicks(KeyTarget(), u"typed"_qs);
    // Starts after typing, so the list shows what the copy alone sends.
    TSentStatements Sent;
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(Sent.Texts().isEmpty()) << Sent.Texts().join(u'\n').toStdString();
    EXPECT_EQ(Query->State(), dsEdit);
    // The typed text is still only in the editor. Copying must not write it to the field, so the
    // clipboard gets a1 while the editor keeps "typed".
    EXPECT_EQ(Clipboard(), u"a1"_qs);  // the record as it stands in the dataset
    auto* E = qobject_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor());
    ASSERT_TRUE(E);
    EXPECT_EQ(E->text(), u"typed"_qs);
}

TEST_F(DbGridH, AFailedPostKeepsTheRecordInEdit) {
    TUpdateToCommit Commit(true);
    Open(TSql);
    QStringList Errors;
    // Collects the error the grid reports instead of letting it be shown. It refers to the local
    // list, so it is taken out again right after the key.
    SetShowExceptionRoutine([&](std::exception_ptr E) { Errors << ExceptionText(E); });
    QTest::keyClicks(KeyTarget(), u"2"_qs);  // id 1 becomes the existing 2
    SelectEditorText();
    Key(Qt::Key_Right);
    SetShowExceptionRoutine({});
    // The primary key rejects the second 2. The move is then given up: record 1 stays current and
    // in edit with the typed value, ready to be corrected, and neither AutoCommit nor a
    // transaction is left on.
    EXPECT_EQ(Errors.size(), 1);
    EXPECT_EQ(Query->State(), dsEdit);
    EXPECT_EQ(Query->RecNo(), 1);
    EXPECT_EQ(Query->FieldByName(u"id"_qs).AsString(), u"2"_qs);
    EXPECT_FALSE(Conn().TxOptions().AutoCommit);
    EXPECT_FALSE(Conn().InTransaction());
}

TEST_F(DbGridH, ASelectionFilledFromOutsideKeepsTheMovesMark) {
    Open(TSql);
    Key(Qt::Key_Down);  // marks record 1
    // What the frame's select-all does: every record walked with the controls disabled.
    Query->DisableControls();
    for (Query->First(); !Query->Eof(); Query->Next()) Grid->SelectedCols().SetCurrentRowSelected(true);
    Query->EnableControls();
    ASSERT_EQ(Grid->SelectedCols().Count(), 30);
    Key(Qt::Key_Down);
    // The move's mark on record 1 now belongs to a selection made elsewhere. Were it still
    // replaced as provisional, 29 would remain.
    EXPECT_EQ(Grid->SelectedCols().Count(), 30);
}

// --- look ---

TEST_F(DbGridH, HighlightAndIndicatorsFollowTheSelection) {
    Open(TSql);
    const QColor Highlight = Grid->palette().color(QPalette::Highlight);
    auto Shot = [&] { return Grid->viewport()->grab().toImage(); };
    auto Highlighted = [&](const QImage& I, int ACol, int ARow) {
        const QRect R = Grid->GetCellRect(ACol, ARow);
        // Samples one pixel near the lower left corner, where the cell's background is likely to
        // be free of text.
        return I.pixelColor(R.left() + 1, R.bottom() - 1) == Highlight;
    };
    // Dark pixels of the indicator image in a record's indicator cell.
    auto Marks = [&](const QImage& I, int ACol) {
        const QRect R = Grid->GetCellRect(ACol, 0);
        int N = 0;
        for (int X = R.left(); X < R.left() + 16; ++X)
            for (int Y = R.top(); Y <= R.bottom(); ++Y)
                if (qGray(I.pixel(X, Y)) < 60) ++N;
        return N;
    };
    QImage I = Shot();
    // The current record shows an indicator and its neighbour none. The later checks compare only
    // the number of dark pixels, which is enough to tell the images apart without knowing their
    // shape.
    const int Arrow = Marks(I, 1);
    EXPECT_GT(Arrow, 0);
    EXPECT_EQ(Marks(I, 2), 0);

    Click(1, 0);  // the whole record
    Click(2, 0, Qt::ControlModifier);
    I = Shot();
    EXPECT_TRUE(Highlighted(I, 1, 5));
    EXPECT_TRUE(Highlighted(I, 2, 2));  // (its current cell holds the editor)
    EXPECT_FALSE(Highlighted(I, 3, 2));
    // Record 1 is now marked but not current, and record 2 is both, so the two cells must show
    // different images.
    const int Dot = Marks(I, 1);
    const int ArrowDot = Marks(I, 2);
    EXPECT_GT(Dot, 0);
    EXPECT_NE(Dot, Arrow);
    EXPECT_NE(ArrowDot, Dot);

    // Without the flag only the field rows of the range, in either order.
    TkxDBGridH::SetWholeRecord(false);
    // The range runs backwards from 3 to 1 and must paint like 1 to 3, which is grid rows 2 to 4.
    // Rows 1 and 5 lie just outside.
    Grid->SetRowStart(3);
    Grid->SetRowEnd(1);
    I = Shot();
    EXPECT_FALSE(Highlighted(I, 1, 1));
    for (int R = 2; R <= 4; ++R) EXPECT_TRUE(Highlighted(I, 1, R)) << R;
    EXPECT_FALSE(Highlighted(I, 1, 5));
}

TEST_F(DbGridH, ScreenGrab) {
    Open(TSql, 640, 220);
    Click(1, 0);
    Click(3, 0, Qt::ShiftModifier);
    // Two steps extend the range to the first three fields and end the whole-record highlight, so
    // row 5 can serve as the unmarked cell below.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClicks(KeyTarget(), u"x"_qs);  // the record being edited
    const QImage Image = Grid->grab().toImage();
    const QString Dir = QDir(kxtest::BuiltProgram(QString())).filePath(u"screenshots"_qs);
    // Saving fails when the folder is missing, so it is created first.
    QDir().mkpath(Dir);
    EXPECT_TRUE(Image.save(QDir(Dir).filePath(u"dbgridh.png"_qs)));
    // The highlight covers rows 0 to 2 of the selected records.
    const QColor Highlight = Grid->palette().color(QPalette::Highlight);
    const QRect Cell = Grid->GetCellRect(1, 2);
    EXPECT_EQ(Image.pixelColor(Cell.left() + 1, Cell.bottom() - 1), Highlight);
    const QRect Outside = Grid->GetCellRect(1, 5);
    EXPECT_NE(Image.pixelColor(Outside.left() + 1, Outside.bottom() - 1), Highlight);
}

}  // namespace
