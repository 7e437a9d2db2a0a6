// The data grid frame against the sandbox: sorting, editing, deleting, the row limit and the
// encoding check of table windows, column widths, drawing, the cell editors and aggregates.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

#include "controls/fmemo.h"
#include "controls/fmemo_editor.h"
#include "controls/kxdbgridh.h"
#include "controls/kxdbgridv.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_workspace.h"
#include "dbcapture.h"
#include "fakeobjectwindow.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/inifile/inifile.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgridshared.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/flob.h"
#include "sqlexec/rdata.h"

namespace {

using kxtest::TStatementCapture;
using kxtest::TUpdateToCommit;

// The window holding the frame: it says what kind it is, and counts what the frame read.
class TRecordingOwner : public QWidget, public TfraDataOwner {
public:
    // Form is kept as a bare pointer and is not owned, so the object window behind it must outlive
    // this widget. The fixture's TearDown drops its members in that order.
    TRecordingOwner(TKind Kind, TfrmObjectIntf* Form) : FKind(Kind), FForm(Form) {}

    TKind DataOwnerKind() const override { return FKind; }
    TfrmObjectIntf* DataOwnerForm() const override { return FForm; }
    QString DataRecordLimit() const override {
        // The method is const, which is why the counter is mutable. A test can check that the
        // frame never asked for the limit, which a look at the result rows alone would not show.
        ++LimitReads;
        return Limit;
    }
    int DataColumnRowCount() const override { return int(ColumnGrid.size()); }
    QString DataColumnCell(int Col, int Row) const override {
        // Rows count from 1 here, so Row 1 reads entry 0. QList::at() needs an index inside the
        // list, so Row has to lie between 1 and DataColumnRowCount().
        const QStringList& R = ColumnGrid.at(Row - 1);
        // A row may be shorter than the column asked for and then gives an empty string. Tests can
        // therefore leave trailing cells out, as in {"", "id", "int"}, where cell 6 reads as
        // empty.
        return Col < R.size() ? R.at(Col) : QString();
    }

    QString Limit;
    QList<QStringList> ColumnGrid;  // row r of the column grid is entry r - 1
    mutable int LimitReads = 0;

private:
    TKind FKind;
    TfrmObjectIntf* FForm;
};

// Each test gets schema s with a five-row table t, a fake object window and, after Make, one frame
// inside an owner widget. Show or OpenDirect then fills the frame, Column reads back what the
// frame holds, and Seen reads what another session finds in the table. The global options are
// changed for the test and put back at its end.
class FraDataTest : public kxtest::PgDatabaseTest {
protected:
    void SetUp() override {
        kxtest::PgDatabaseTest::SetUp();
        ASSERT_TRUE(FTemp.isValid());
        // Taken before the first change below, because TearDown writes this copy back and the
        // options are shared by the whole test program.
        FOldOption = GlobalOption;
        // The trailing slash is needed: file names are appended to TempDir directly, as in TempDir
        // + "s.t.ini".
        GlobalOption.TempDir = FTemp.path() + u'/';
        GlobalOption.UpdateMode = true;
        GlobalOption.UpdateToCommit = true;
        // Tests that compare whole cell images turn the stripes off again, since record 1 is odd
        // and would be tinted.
        GlobalOption.AddStripe = true;
        GlobalOption.DataShowMode = 0;
        GlobalOption.DataColWidthV = 30;
        GlobalOption.DataColWidthH = 20;
        GlobalOption.CharacterSet = QStringLiteral("UTF8");
        GlobalOption.DateFormat = QStringLiteral("yyyy/MM/dd");
        GlobalOption.TimeFormat = QStringLiteral("HH:mm:ss");
        Conn().ExecSQL(QStringLiteral("CREATE SCHEMA s"));
        Conn().ExecSQL(QStringLiteral("CREATE TABLE s.t (id int PRIMARY KEY, a text, b int)"));
        // Column b is NULL in all five rows, which the COUNT and SUM tests rely on. The semicolon
        // inside the first value of a checks that statements are not cut at a semicolon within a
        // literal.
        Conn().ExecSQL(
            QStringLiteral("INSERT INTO s.t VALUES (1, 'x;y', NULL), (2, 'b', NULL), (3, 'c', NULL), "
                           "(4, 'd', NULL), (5, 'e', NULL)"));
        Window = std::make_unique<kxtest::TFakeObjectWindow>(Database());
    }
    void TearDown() override {
        // The frame is a child widget of the owner, so it goes first. Were the owner deleted
        // first, it would delete the frame too and the unique_ptr would then delete it a second
        // time. The window goes last because the owner still points to it.
        Frame.reset();
        Owner.reset();
        Window.reset();
        // Restored after the frame is gone: a closing frame may write its column widths, and
        // TempDir must still name the temporary folder at that moment.
        GlobalOption = FOldOption;
        kxtest::PgDatabaseTest::TearDown();
    }

    // A frame held by an owner of Kind, shown on the screen.
    TfraData& Make(TfraDataOwner::TKind Kind) {
        // The old frame has to go before its owner is replaced, for the same parent and child
        // reason as in TearDown. References returned by an earlier Make are dangling from here on,
        // so tests that call Make twice go through Frame afterwards.
        Frame.reset();
        Owner = std::make_unique<TRecordingOwner>(Kind, Window.get());
        Frame = std::make_unique<TfraData>(Owner.get(), Owner.get());
        Owner->resize(900, 400);
        Frame->resize(900, 400);
        Owner->show();
        QApplication::setActiveWindow(Owner.get());
        // EXPECT rather than ASSERT, because an ASSERT macro returns without a value and cannot
        // stand in a function that returns a reference. The window must be active for the tests
        // that set focus and send keys.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Owner.get()));
        return *Frame;
    }
    // The table window's way: SQL, TableName, Primary, Prepare, Open.
    void Show(const QString& SQL, const QString& Schema = QStringLiteral("s"),
              const QString& Table = QStringLiteral("t")) {
        Frame->SetSQL(SQL);
        Frame->SetTableName(Schema, Table);
        // The key is id whatever the statement selects. It decides which title gets the key colour
        // and which column the WHERE of a posted UPDATE names.
        Frame->SetPrimary({QStringLiteral("id")});
        Frame->Prepare();
        Frame->Open();
        QApplication::processEvents();
    }
    // The SQL window's way: it opens the frame's query itself.
    void OpenDirect(const QString& SQL) {
        // The text goes to both places: the frame keeps its own copy as the base for sorting and
        // aggregates, while the query runs the one set on the next line.
        Frame->SetSQL(SQL);
        Frame->qryData->SetSQL(SQL);
        // Set before Open so that the result opens writable or read-only according to the toggle.
        // No table name or key is given on this path.
        Frame->qryData->UpdateOptions().ReadOnly = !Frame->btnUpdate->isChecked();
        Frame->qryData->Open();
        QApplication::processEvents();
    }
    QStringList Column(int Index) {
        QStringList V;
        TFDQuery* Q = Frame->qryData;
        // Reading moves the frame's own query, and with it the visible grid, so the place is
        // remembered and taken up again afterwards. A NULL is listed as "<null>" to keep it apart
        // from an empty string.
        const TBookmark Here = Q->GetBookmark();
        for (Q->First(); !Q->Eof(); Q->Next())
            V << (Q->Fields(Index).IsNull() ? QStringLiteral("<null>") : Q->Fields(Index).AsString());
        Q->GotoBookmark(Here);
        return V;
    }
    QStringList Seen(const QString& SQL) {
        // A separate connection sees committed data only. With an open transaction on the window's
        // connection, this still returns the old rows, and that difference is what the commit
        // tests measure. Just the first field of each row is returned.
        auto Other = NewConnection();
        TFDQuery Q(Other.get());
        Q.Open(SQL);
        QStringList Rows;
        for (Q.First(); !Q.Eof(); Q.Next()) Rows << Q.Fields(0).AsString();
        return Rows;
    }
    QString IniFile() const { return WhereHistoryFileName(QStringLiteral("s"), QStringLiteral("t")); }

    // Members are destroyed in reverse order, so this declaration order gives the same sequence as
    // TearDown: frame, owner, window.
    std::unique_ptr<kxtest::TFakeObjectWindow> Window;
    std::unique_ptr<TRecordingOwner> Owner;
    std::unique_ptr<TfraData> Frame;

private:
    QTemporaryDir FTemp;
    TkxOption FOldOption;
};

TEST_F(FraDataTest, StartsClosedWithOnlyTheViewButtonsAtWork) {
    // Must be set before Make, as the toggle's first state comes from this option. The second half
    // of the test sets it to true and gets a pressed toggle.
    GlobalOption.UpdateMode = false;
    TfraData& F = Make(TfraDataOwner::TKind::SQL);
    EXPECT_FALSE(F.btnUpdate->isChecked());
    EXPECT_TRUE(F.btnUpdate->isEnabled());
    EXPECT_TRUE(F.btnGridType->isEnabled());
    EXPECT_FALSE(F.btnComHeader->isEnabled()) << "only table and view windows show comments";
    for (QToolButton* B :
         {F.btnIns, F.btnDel, F.btnFirst, F.btnPrev, F.btnNext, F.btnLast, F.btnExcel, F.btnCopy, F.btnCSV})
        EXPECT_FALSE(B->isEnabled()) << B->objectName().toStdString();
    // GridType() is true while grdData1 is the visible grid and false for grdData2.
    EXPECT_TRUE(F.GridType());
    EXPECT_TRUE(F.grdData1->isVisible());
    EXPECT_FALSE(F.grdData2->isVisible());

    // Opened read-only: reading commands only; the grid type switches without reopening.
    OpenDirect(QStringLiteral("select * from s.t order by id"));
    EXPECT_TRUE(F.btnLast->isEnabled());
    for (QToolButton* B : {F.btnExcel, F.btnCopy, F.btnCSV}) EXPECT_TRUE(B->isEnabled());
    EXPECT_TRUE(F.mnuSort->isEnabled());
    EXPECT_FALSE(F.btnIns->isEnabled());
    EXPECT_FALSE(F.mnuPaste->isEnabled());
    // RecNo counts from 1, so the five rows end at 5. Going back one gives 4, and First gives 1.
    F.btnLastClick();
    EXPECT_EQ(F.qryData->RecNo(), 5);
    F.btnPrevClick();
    EXPECT_EQ(F.qryData->RecNo(), 4);
    F.btnFirstClick();
    EXPECT_EQ(F.qryData->RecNo(), 1);
    F.btnGridTypeClick();
    EXPECT_TRUE(F.grdData2->isVisible());
    EXPECT_TRUE(F.qryData->Active());
    // Closing the query directly, without a call to the frame, must be enough to switch the
    // navigation buttons off.
    F.qryData->Close();
    EXPECT_FALSE(F.btnLast->isEnabled());

    GlobalOption.UpdateMode = true;
    // Make destroys the frame that F refers to, so the next check uses Frame instead.
    EXPECT_TRUE(Make(TfraDataOwner::TKind::Table).btnComHeader->isEnabled());
    EXPECT_TRUE(Frame->btnUpdate->isChecked());
}

TEST_F(FraDataTest, TitleClickSortsAscendingThenFlips) {
    TfraData& F = Make(TfraDataOwner::TKind::SQL);
    // The closing semicolon is deliberate. The sorted statement expected below has lost it, as an
    // ORDER BY put behind it would not parse.
    OpenDirect(QStringLiteral("select * from s.t;"));
    // Capturing starts after the first open, so a statement with ORDER BY found in it can only
    // come from the title clicks.
    TStatementCapture Sent;
    F.grdData1TitleClick(F.grdData1->Columns().Items(1));
    // Sort() holds the column's place in the select list counted from 1: grid item 1 is column a,
    // which gives "2".
    EXPECT_EQ(F.Sort(), u"2");
    EXPECT_FALSE(F.Desc());
    F.grdData1TitleClick(F.grdData1->Columns().Items(1));
    EXPECT_TRUE(F.Desc());
    EXPECT_EQ(F.qryData->SQL(), QStringLiteral("select * from s.t\r\n ORDER BY 2 DESC"));
    EXPECT_EQ(Column(1), QStringList({u"x;y"_qs, u"e"_qs, u"d"_qs, u"c"_qs, u"b"_qs}));
    // The order of the rows alone would not tell where the sorting was done. Finding the clause
    // among the sent texts shows that the server did it.
    bool SentSorted = false;
    for (const QString& T : Sent.Texts()) SentSorted |= T.contains(u"ORDER BY 2 DESC");
    EXPECT_TRUE(SentSorted);
    // Another column starts ascending again; a new statement clears the sort.
    F.grdData1TitleClick(F.grdData1->Columns().Items(0));
    EXPECT_EQ(F.Sort(), u"1");
    EXPECT_FALSE(F.Desc());
    // A column dragged elsewhere still sorts by its own place in the statement.
    F.grdData1->Columns().Items(2)->SetIndex(0);
    // The columns were id, a, b and are now b, id, a. Item 0 is therefore b, and a click on it
    // must sort by 3, its place in the statement, not by 1, its place in the grid.
    ASSERT_EQ(F.grdData1->Columns().Items(0)->Field()->FieldName(), u"b"_qs);
    F.grdData1TitleClick(F.grdData1->Columns().Items(0));
    EXPECT_EQ(F.Sort(), u"3");
    // A new text alone clears the sort; nothing has to be run for that.
    F.SetSQL(QStringLiteral("select 1"));
    EXPECT_TRUE(F.Sort().isEmpty());
}

TEST_F(FraDataTest, SortKeepsLiteralsAndWrapsAnExistingOrder) {
    TfraData& F = Make(TfraDataOwner::TKind::SQL);
    // Rows 1, 4 and 5 match: row 1 through the literal, the others through id > 3. The semicolon
    // in 'x;y' must not be taken for the end of the statement.
    OpenDirect(QStringLiteral("select * from s.t where a = 'x;y' or id > 3"));
    F.grdData1TitleClick(F.grdData1->Columns().Items(0));
    // The first click sorts ascending and the second flips it, so the ids come back as 5, 4, 1.
    F.grdData1TitleClick(F.grdData1->Columns().Items(0));
    EXPECT_EQ(Column(0), QStringList({u"5"_qs, u"4"_qs, u"1"_qs}));

    // Ordered by a, the ids are 2, 3, 4, 5, 1, and LIMIT 4 drops 1. Sorting those four by id
    // descending gives 5, 4, 3, 2. The mixed case of "Order By" must not hide the clause.
    OpenDirect(QStringLiteral("SELECT * FROM s.t Order By a LIMIT 4"));
    F.grdData1TitleClick(F.grdData1->Columns().Items(0));
    F.grdData1TitleClick(F.grdData1->Columns().Items(0));
    EXPECT_EQ(Column(0), QStringList({u"5"_qs, u"4"_qs, u"3"_qs, u"2"_qs})) << "the limit before the sort";
}

TEST_F(FraDataTest, BindValuesSurviveASortInBothGrids) {
    TfraData& F = Make(TfraDataOwner::TKind::SQL);
    for (const bool Vertical : {true, false}) {
        // Switches only when the other grid is showing, since the click handler flips the state
        // rather than setting it.
        if (F.GridType() != Vertical) F.btnGridTypeClick();
        // SetSQL also clears the sort left by the first pass, so the two clicks mean ascending and
        // then descending again in the second grid.
        F.SetSQL(QStringLiteral("select id, a from s.t where id >= :lo and a <> :skip"));
        F.qryData->SetSQL(F.SQL());
        // Parameters exist once the query has its SQL text, hence the order. id >= 3 leaves 3, 4
        // and 5, and skipping 'd' removes 4, so descending gives 5, 3.
        F.qryData->ParamByName(u"lo"_qs).SetAsInteger(3);
        F.qryData->ParamByName(u"skip"_qs).SetAsString(u"d"_qs);
        F.qryData->Open();
        QApplication::processEvents();
        if (Vertical)
            F.grdData1TitleClick(F.grdData1->Columns().Items(0));
        else
            F.grdData2TitleClick(F.grdData2->Rows().Items(0));
        // The second click on the same column, which turns the order to descending. In grdData2
        // the fields are rows, so its Rows take the place of Columns.
        if (Vertical)
            F.grdData1TitleClick(F.grdData1->Columns().Items(0));
        else
            F.grdData2TitleClick(F.grdData2->Rows().Items(0));
        EXPECT_EQ(Column(0), QStringList({u"5"_qs, u"3"_qs})) << (Vertical ? "vertical" : "horizontal");
    }
}

TEST_F(FraDataTest, RerunOfAStatementThatWritesIsAskedFirst) {
    TfraData& F = Make(TfraDataOwner::TKind::SQL);
    OpenDirect(QStringLiteral("insert into s.t values (6, 'f') returning id, a"));
    {
        // While this object lives, message boxes are answered with the chosen button and recorded
        // in Requests. The inner block ends it before the plain SELECT is tried with a fresh one.
        TkxMsgAnswerScope Answer;
        Answer.Answer.Button = IDCANCEL;
        F.grdData1TitleClick(F.grdData1->Columns().Items(0));
        // A real click flips the toggle before the handler runs, so the test flips it by hand
        // first and then calls btnUpdateClick.
        F.btnUpdate->setChecked(!F.btnUpdate->isChecked());
        const bool Down = F.btnUpdate->isChecked();
        F.btnUpdateClick();
        EXPECT_EQ(F.btnUpdate->isChecked(), !Down) << "the toggle goes back when the run is refused";
        // The column menu works on SelectedColumn. No popup was opened here to set it, so the test
        // does.
        F.SelectedColumn = F.grdData1->Columns().Items(0);
        F.mnuCount->trigger();
        // One question each for the sort, the edit toggle and the count.
        ASSERT_EQ(Answer.Requests.size(), 3);
        for (const TkxMsgRequest& R : Answer.Requests) EXPECT_TRUE(R.Flags & MB_ICONQUESTION);
    }
    // Five rows from SetUp and the one inserted when the result was opened; the three refused runs
    // left it at that.
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from s.t")), QStringList({u"6"_qs}));
    // A refused sort must not be remembered, or the next run would carry an order the user never
    // got.
    EXPECT_TRUE(F.Sort().isEmpty());
    // A plain SELECT is read again without a question.
    OpenDirect(QStringLiteral("select * from s.t"));
    TkxMsgAnswerScope Answer;
    F.grdData1TitleClick(F.grdData1->Columns().Items(0));
    EXPECT_TRUE(Answer.Requests.isEmpty());
}

TEST_F(FraDataTest, RerunOfAVolatileCallIsAskedAndNoRunsNothing) {
    Conn().ExecSQL(QStringLiteral("CREATE SEQUENCE s.seq"));
    const QString LastValue = QStringLiteral("select last_value from s.seq");
    TfraData& F = Make(TfraDataOwner::TKind::SQL);
    OpenDirect(QStringLiteral("select pg_catalog.nextval('s.seq') as n, id from s.t"));
    // nextval ran once for each of the five rows, so the sequence stands at 5. Any further run of
    // the statement would move it on, which makes it a counter of runs.
    ASSERT_EQ(Seen(LastValue), QStringList({u"5"_qs}));
    {
        TkxMsgAnswerScope Answer;
        Answer.Answer.Button = IDCANCEL;
        // Item 1 is id, a harmless column. The question is about the statement as a whole, since
        // sorting by any column runs nextval again.
        F.grdData1TitleClick(F.grdData1->Columns().Items(1));
        F.btnUpdate->setChecked(!F.btnUpdate->isChecked());
        F.btnUpdateClick();
        ASSERT_EQ(Answer.Requests.size(), 2);
        for (const TkxMsgRequest& R : Answer.Requests) EXPECT_TRUE(R.Flags & MB_ICONQUESTION);
    }
    // Read through another session; sequence values are not tied to a transaction, so a run that
    // was rolled back would show here too.
    EXPECT_EQ(Seen(LastValue), QStringList({u"5"_qs})) << "nothing ran again";
    // Immutable and stable calls read again without a question.
    OpenDirect(QStringLiteral("select id, upper(a), now() from s.t"));
    TkxMsgAnswerScope Answer;
    F.grdData1TitleClick(F.grdData1->Columns().Items(0));
    EXPECT_TRUE(Answer.Requests.isEmpty());
    // The sort went through, so the absence of a question does not come from a click that did
    // nothing.
    EXPECT_EQ(F.Sort(), u"1");
}

TEST_F(FraDataTest, DeletingFromAResultThatWritesAsksBeforeReadingAgain) {
    TUpdateToCommit Commit(true);
    TfraData& F = Make(TfraDataOwner::TKind::SQL);
    OpenDirect(QStringLiteral(
        "with u as (update s.t set b = coalesce(b, 0) + 1 returning id, a, b) select * from u order by id"));
    // The result comes from an UPDATE inside a WITH, yet its rows can still be deleted; the point
    // of the test is what follows the delete.
    ASSERT_TRUE(F.btnDel->isEnabled());
    for (const int RecNo : {1, 2}) {
        F.qryData->SetRecNo(RecNo);
        F.grdData1->SelectedRows().SetCurrentRowSelected(true);
    }
    QStringList Asked;
    // Two questions need different answers, so a hook is used instead of one fixed button. The
    // text is added first, so the size is 1 at the first question, which gets OK, and 2 at the
    // second, which gets Cancel.
    SetMsgAnswerHook([&](const TkxMsgRequest& R) {
        Asked << R.Text;
        TkxMsgAnswer A;
        A.Button = Asked.size() == 1 ? IDOK : IDCANCEL;  // delete, but do not run it again
        return A;
    });
    F.btnDelClick();
    // The hook holds references to locals of this test and must be taken out before they go out of
    // scope.
    SetMsgAnswerHook({});
    ASSERT_EQ(Asked.size(), 2);
    EXPECT_EQ(Asked[0], u"レコードを削除しますか？"_qs);
    // b started as NULL, so one run of the UPDATE gives coalesce(NULL, 0) + 1 = 1. A second run
    // would show 3:2, 4:2 and 5:2.
    EXPECT_EQ(Seen(QStringLiteral("select id || ':' || b from s.t order by id")),
              QStringList({u"3:1"_qs, u"4:1"_qs, u"5:1"_qs}))
        << "the UPDATE ran once";
    // The two deleted rows have left the grid's own data although the statement was not read
    // again.
    EXPECT_EQ(Column(0), QStringList({u"3"_qs, u"4"_qs, u"5"_qs}));
}

TEST_F(FraDataTest, EditingPostsByTheKeyAndAJoinCannotBeWritten) {
    TUpdateToCommit Commit(true);
    TfraData& F = Make(TfraDataOwner::TKind::Table);
    Show(QStringLiteral("select * from s.t order by id"));
    ASSERT_TRUE(F.btnIns->isEnabled());
    TStatementCapture Sent;
    F.qryData->First();
    F.qryData->Edit();
    F.qryData->FieldByName(u"a"_qs).SetAsString(u"new"_qs);
    F.qryData->Post();
    // ASSERT, because the lines below index the first entry.
    ASSERT_EQ(Sent.Posts().size(), 1u);
    // The SET part names just the changed column, and the row is found by its key in the WHERE, so
    // other columns are not written back.
    EXPECT_TRUE(Sent.Posts()[0].Text.startsWith(u"UPDATE \"s\".\"t\" SET \"a\" = $1 WHERE \"id\" = $2"))
        << Sent.Posts()[0].Text.toStdString();
    EXPECT_EQ(Sent.Posts()[0].Values.at(0), kxtest::V("new")) << "the value is bound";
    EXPECT_EQ(Seen(QStringLiteral("select a from s.t where id = 1")), QStringList({u"new"_qs}));
    F.btnInsClick();
    ASSERT_EQ(F.qryData->State(), dsInsert);
    // The key alone is given; the insert must work with a and b left unset. The check through Seen
    // also shows that it was committed.
    F.qryData->FieldByName(u"id"_qs).SetAsInteger(9);
    F.qryData->Post();
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from s.t where id = 9")), QStringList({u"1"_qs}));

    Conn().ExecSQL(QStringLiteral("CREATE TABLE s.u (id int PRIMARY KEY, t_id int)"));
    Conn().ExecSQL(QStringLiteral("INSERT INTO s.u VALUES (1, 1)"));
    // The toggle is released first so that the join opens read-only. Pressing it below then has to
    // find out that the result cannot be written.
    F.btnUpdate->setChecked(false);
    Show(QStringLiteral("select t.id, t.a, u.id as uid from s.t join s.u on u.t_id = t.id"));
    EXPECT_FALSE(F.btnIns->isEnabled());
    TkxMsgAnswerScope Answer;
    F.btnUpdate->setChecked(true);
    F.btnUpdateClick();
    // One message says that this result set cannot be written to, and afterwards the toggle is up
    // again, so it does not claim an editing mode that is not there.
    ASSERT_EQ(Answer.Requests.size(), 1);
    EXPECT_EQ(Answer.Requests[0].Text, u"この結果セットには書き込み出来ません。"_qs);
    EXPECT_FALSE(F.btnUpdate->isChecked());
}

TEST_F(FraDataTest, DeletingSelectedRowsWaitsForCommitWhenCommitOnEveryEditIsOff) {
    TUpdateToCommit Commit(false);
    GlobalOption.UpdateToCommit = false;
    // Starts the transaction on the connection the frame works with. The deletes below belong to
    // it and stay invisible to other sessions until the COMMIT.
    Window->dbsMain().ExecSQL(QStringLiteral("BEGIN"));
    TfraData& F = Make(TfraDataOwner::TKind::Table);
    Show(QStringLiteral("select * from s.t order by id"));
    TFDQuery* Q = F.qryData;
    // The rows are ordered by id from 1 to 5, so the record numbers are also the ids.
    // SetCurrentRowSelected marks the current record, hence the move before each call.
    for (const int RecNo : {1, 3, 4}) {
        Q->SetRecNo(RecNo);
        F.grdData1->SelectedRows().SetCurrentRowSelected(true);
    }
    {
        // Cancel leaves all five rows, and the selection has to survive it, because the second
        // btnDelClick works on the same three rows.
        TkxMsgAnswerScope Cancel;
        Cancel.Answer.Button = IDCANCEL;
        F.btnDelClick();
        EXPECT_EQ(Cancel.Requests.size(), 1);
        EXPECT_EQ(Column(0).size(), 5);
    }
    TkxMsgAnswerScope Answer;
    TStatementCapture Sent;
    F.btnDelClick();
    ASSERT_EQ(Answer.Requests.size(), 1);
    EXPECT_EQ(Answer.Requests[0].Text, u"レコードを削除しますか？"_qs);
    // The first bound value of each captured DELETE is the key, so this list shows both which rows
    // went and in what order.
    QStringList Deleted;
    for (const TStatementCapture::TSent& P : Sent.Posts())
        Deleted << QString::fromUtf8(P.Values.at(0).value_or(QByteArray()));
    EXPECT_EQ(Deleted, QStringList({u"4"_qs, u"3"_qs, u"1"_qs})) << "last selected first";
    EXPECT_EQ(Column(0), QStringList({u"2"_qs, u"5"_qs})) << "read again after the deletes";
    // The bookmarks of deleted rows must not stay selected, or a later delete would act on them
    // instead of the current record.
    EXPECT_EQ(F.grdData1->SelectedRows().Count(), 0);
    EXPECT_FALSE(Window->dbsMain().TxOptions().AutoCommit);
    // The other session still counts 5 before the COMMIT and 2 after it, for the ids 2 and 5.
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from s.t")), QStringList({u"5"_qs}));
    Window->dbsMain().ExecSQL(QStringLiteral("COMMIT"));
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from s.t")), QStringList({u"2"_qs}));
    // Without a selection the current record goes.
    TUpdateToCommit CommitNow(true);
    // The remaining records are ids 2 and 5, so record 2 is id 5. Deleting it leaves id 2.
    Q->SetRecNo(2);
    F.btnDelClick();
    EXPECT_EQ(Seen(QStringLiteral("select id from s.t")), QStringList({u"2"_qs}));
}

TEST_F(FraDataTest, TableWindowsGetTheRowLimitAndAKnownClientEncoding) {
    TfraData& F = Make(TfraDataOwner::TKind::View);
    Owner->Limit = QStringLiteral("2");
    Show(QStringLiteral("select * from s.t order by id"));
    EXPECT_EQ(Column(0).size(), 2);
    EXPECT_TRUE(F.qryData->SQL().endsWith(u"\r\nLIMIT 2"));
    // An empty limit means that no LIMIT clause is added, so all five rows come back.
    Owner->Limit.clear();
    Show(QStringLiteral("select * from s.t order by id"));
    EXPECT_EQ(Column(0).size(), 5);

    // The SQL window's statement has no limit, whatever the owner could say.
    Make(TfraDataOwner::TKind::SQL);
    // Make has built a new owner, so LimitReads starts from 0 again and the reads of the View part
    // above do not count.
    Owner->Limit = QStringLiteral("1");
    Show(QStringLiteral("select * from s.t"));
    EXPECT_EQ(Column(0).size(), 5);
    EXPECT_EQ(Owner->LimitReads, 0);

    // A name the server does not know is refused before anything is read; a known one keeps
    // the text readable.
    Make(TfraDataOwner::TKind::Table);
    Conn().ExecSQL(QStringLiteral(u"UPDATE s.t SET a = '日本語' WHERE id = 2"));
    GlobalOption.CharacterSet = QStringLiteral("NOSUCH'; drop table s.t; --");
    // Show is not used because it would call Open itself. With Prepare outside EXPECT_THROW, the
    // exception is known to come from Open.
    Frame->SetSQL(QStringLiteral("select * from s.t order by id"));
    Frame->Prepare();
    EXPECT_THROW(Frame->Open(), EKxException);
    EXPECT_FALSE(Frame->qryData->Active());
    // This encoding can hold the Japanese text, so the value must arrive unchanged although the
    // server stores it differently. Index 1 is the row with id 2.
    GlobalOption.CharacterSet = QStringLiteral("SJIS");
    Show(QStringLiteral("select * from s.t order by id"));
    EXPECT_EQ(Column(1).at(1), u"日本語"_qs);
}

TEST_F(FraDataTest, ColumnWidthsLiveInTheTablesIniFile) {
    TfraData& F = Make(TfraDataOwner::TKind::Table);
    Show(QStringLiteral("select id, a from s.t"));
    // Three different numbers, so a width saved under the wrong column or section would be
    // noticed.
    F.grdData1->Columns().Items(0)->SetWidth(55);
    F.grdData1->Columns().Items(1)->SetWidth(77);
    F.grdData2->SetDefaultColWidth(66);
    F.Prepare();  // closes: the widths are written
    EXPECT_EQ(IniFile(), GlobalOption.TempDir + u"s.t.ini"_qs) << "the WHERE history's file";
    ASSERT_TRUE(QFile::exists(IniFile()));
    {
        // Opened anew from the disk, so it shows what was really written. The vertical grid has
        // one entry per column name; the horizontal grid has a single width for all records under
        // "(ALL)".
        const TMemIniFile Ini(IniFile(), nullptr);
        EXPECT_EQ(Ini.ReadInteger(u"COLWIDTH_V"_qs, u"id"_qs, 0), 55);
        EXPECT_EQ(Ini.ReadInteger(u"COLWIDTH_V"_qs, u"a"_qs, 0), 77);
        EXPECT_EQ(Ini.ReadInteger(u"COLWIDTH_H"_qs, u"(ALL)"_qs, 0), 66);
    }
    // Saved columns get their widths, a new one at most DataColWidthV letters.
    Conn().ExecSQL(QStringLiteral("ALTER TABLE s.t ADD c varchar(200)"));
    Show(QStringLiteral("select id, a, c from s.t"));
    EXPECT_EQ(F.grdData1->Columns().Items(0)->Width(), 55);
    EXPECT_EQ(F.grdData1->Columns().Items(1)->Width(), 77);
    // The bound is thirty times the letter A in the grid's font, following DataColWidthV = 30 from
    // SetUp. The varchar(200) column has no saved width, so this bound applies to it.
    const int WV = QFontMetrics(F.grdData1->font()).horizontalAdvance(QString(30, u'A'));
    EXPECT_LE(F.grdData1->Columns().Items(2)->Width(), WV);
    EXPECT_EQ(F.grdData2->DefaultColWidth(), 66);
    // The window closes with the frame inside it: written again.
    Frame.release();
    // Frame has just given up ownership, so the owner deletes the frame as its child, once, like a
    // closing window does.
    Owner.reset();
    // Column c was not in the result when the file was first written, so its entry proves a second
    // write.
    EXPECT_TRUE(TMemIniFile(IniFile(), nullptr).ValueExists(u"COLWIDTH_V"_qs, u"c"_qs));

    // Dotted names keep one file: "s.x"."t.y" is not "s"."x.t.y".
    Make(TfraDataOwner::TKind::Table);
    Show(QStringLiteral("select id, a from s.t"), QStringLiteral("s.x"), QStringLiteral("t.y"));
    EXPECT_EQ(Frame->TableName(), u"s.x.t.y"_qs) << "the output files' base name";
    Frame->grdData1->Columns().Items(0)->SetWidth(44);
    Frame->Prepare();
    const QString Dotted = WhereHistoryFileName(QStringLiteral("s.x"), QStringLiteral("t.y"));
    EXPECT_EQ(TMemIniFile(Dotted, nullptr).ReadInteger(u"COLWIDTH_V"_qs, u"id"_qs, 0), 44);
    // Joined by plain dots, both name pairs give s.x.t.y. The file name must keep them apart, or
    // two tables would share their widths.
    EXPECT_FALSE(QFile::exists(WhereHistoryFileName(QStringLiteral("s"), QStringLiteral("x.t.y"))));
    Show(QStringLiteral("select id, a from s.t"), QStringLiteral("s.x"), QStringLiteral("t.y"));
    EXPECT_EQ(Frame->grdData1->Columns().Items(0)->Width(), 44);

    // 100 columns or more: nothing is written.
    QFile::remove(IniFile());
    Make(TfraDataOwner::TKind::Table);
    QStringList Items;
    // Columns c0 to c99, exactly 100, which is the lowest count at which saving stops.
    for (int I = 0; I < 100; ++I) Items << QStringLiteral("%1 AS c%1").arg(I);
    Show(QStringLiteral("select ") + Items.join(u", "));
    Frame->Prepare();
    EXPECT_FALSE(QFile::exists(IniFile()));
}

// Draws one cell of the visible grid through the frame's hook onto white.
QImage DrawnCell(TfraData& F, int Index, QRect Rect, TGridDrawState State = 0) {
    // The image reaches from the origin to the far corner of Rect, so a cell that does not start
    // at 0,0 still fits. Index counts the grid's columns, and the value drawn is that of the
    // current record.
    QImage Image(Rect.size() + QSize(Rect.x(), Rect.y()), QImage::Format_RGB32);
    Image.fill(Qt::white);
    QPainter P(&Image);
    P.setFont(F.grdData1->font());
    P.setBrush(Qt::white);
    P.setPen(Qt::black);
    // With the horizontal grid showing, nothing is drawn and the image stays white, so callers
    // need the vertical grid.
    if (F.GridType()) {
        TColumn* C = F.grdData1->Columns().Items(Index);
        F.grdData1->OnDrawColumnCell(F.grdData1, &P, Rect, Index, C, State);
    }
    return Image;
}

// The same cell as the drawing rule says it should look.
QImage ExpectedCell(TfraData& F, QRect Rect, const QString& Text, Qt::Alignment Align, QColor Pen,
                    QColor Brush = Qt::white) {
    // Size, format, background and font repeat DrawnCell exactly, because the two images are
    // compared pixel by pixel.
    QImage Image(Rect.size() + QSize(Rect.x(), Rect.y()), QImage::Format_RGB32);
    Image.fill(Qt::white);
    QPainter P(&Image);
    P.setFont(F.grdData1->font());
    P.setBrush(Brush);
    P.setPen(Pen);
    DrawCellText(&P, Rect, 2, 2, Text, Align);
    return Image;
}

TEST_F(FraDataTest, CellsAreDrawnByKind) {
    // The result has one record, number 1, which would be tinted as an odd one and differ from the
    // white background of the expected image.
    GlobalOption.AddStripe = false;
    TfraData& F = Make(TfraDataOwner::TKind::SQL);
    OpenDirect(QStringLiteral(
        "select null::int AS n, .5::numeric AS half, '\\x01ab'::bytea AS bin, 'memo'::text AS m"));
    const QRect R(0, 0, 120, 20);
    struct TCase {
        const char* Name;
        int Index;
        QString Text;
        Qt::Alignment Align;
        QColor Pen;
    } Cases[] = {
        {"NULL number in blue on the left", 0, u"(NULL)"_qs, Qt::AlignLeft, Qt::blue},
        {".5 as 0.5 on the right", 1, u"0.5"_qs, Qt::AlignRight, Qt::black},
        {"bytea as hexadecimal", 2, u"01AB"_qs, Qt::AlignLeft, Qt::black},
        {"text on the left", 3, u"memo"_qs, Qt::AlignLeft, Qt::black},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(DrawnCell(F, C.Index, R), ExpectedCell(F, R, C.Text, C.Align, C.Pen)) << C.Name;
}

TEST_F(FraDataTest, HorizontalGridAlignsByTheShowMode) {
    GlobalOption.AddStripe = false;
    TfraData& F = Make(TfraDataOwner::TKind::SQL);
    F.btnGridTypeClick();
    OpenDirect(QStringLiteral("select null::text AS n from generate_series(1, 2)"));
    // Where the blue "(NULL)" stands in the second record's cell (the first one is current):
    // left or right half.
    auto BlueSide = [&](int Mode) {
        // The mode is changed while the result is open and the grid is repainted, so the drawing
        // must read the option at each paint.
        GlobalOption.DataShowMode = Mode;
        F.grdData2->update();
        const QImage Shot = F.grdData2->viewport()->grab().toImage();
        // Column 0 holds the field names, so column 2 belongs to the second record.
        const QRect Cell = F.grdData2->GetCellRect(2, 1);
        int Left = 0, Right = 0;
        for (int X = Cell.left(); X <= Cell.right(); ++X)
            for (int Y = Cell.top(); Y <= Cell.bottom(); ++Y) {
                const QColor C = Shot.pixelColor(X, Y);
                // Counts pixels that are clearly blue. Pale edge pixels of smoothed letters have
                // too much red and green and are skipped.
                if (C.blue() > 200 && C.red() < 80 && C.green() < 80)
                    (X < Cell.center().x() ? Left : Right)++;
            }
        // -1 stands for text in the left half and 1 for the right half. Text in both halves or
        // none at all gives 0, so a cell that was not drawn fails both expectations below.
        return Left > 0 && Right == 0 ? -1 : Right > 0 && Left == 0 ? 1 : 0;
    };
    EXPECT_EQ(BlueSide(1), -1);
    EXPECT_EQ(BlueSide(2), 1);
}

TEST_F(FraDataTest, OddRecordsAreTintedUnlessSelected) {
    TfraData& F = Make(TfraDataOwner::TKind::SQL);
    OpenDirect(QStringLiteral("select id from s.t order by id"));
    const QRect R(0, 0, 60, 20);
    const QColor Stripe(0xF9, 0xF4, 0xFF);
    auto Corner = [&](int RecNo) {
        // The drawing hook reads the current record, so moving the query picks the row to draw.
        // The pixel is one step in from the cell's lower right corner.
        F.qryData->SetRecNo(RecNo);
        return DrawnCell(F, 0, R).pixelColor(R.right() - 1, R.bottom() - 1);
    };
    EXPECT_EQ(Corner(1), Stripe);
    EXPECT_EQ(Corner(2), QColor(Qt::white));
    EXPECT_EQ(Corner(3), Stripe);
    F.qryData->SetRecNo(3);
    // Corner passes no selected state to the hook, so the missing tint shows that the frame looks
    // the row up in SelectedRows itself.
    F.grdData1->SelectedRows().SetCurrentRowSelected(true);
    EXPECT_EQ(Corner(3), QColor(Qt::white)) << "a selected row is not tinted";
}

TEST_F(FraDataTest, KeyColumnsAndCommentTitles) {
    TfraData& F = Make(TfraDataOwner::TKind::Table);
    // Cell 1 of each row is the column's name and cell 6 its comment. Column b is left out on
    // purpose, and its caption must then come out empty.
    Owner->ColumnGrid = {{u""_qs, u"id"_qs, u"int"_qs, u""_qs, u""_qs, u""_qs, u"番号"_qs},
                         {u""_qs, u"a"_qs, u"text"_qs, u""_qs, u""_qs, u""_qs, u"名前"_qs}};
    Show(QStringLiteral("select id, a, b from s.t"));
    EXPECT_EQ(F.grdData1->Columns().Items(0)->Title()->Color(), QColor(0xFF, 0xF5, 0x87));
    EXPECT_NE(F.grdData1->Columns().Items(1)->Title()->Color(), QColor(0xFF, 0xF5, 0x87));
    // This handler flips the button itself, unlike btnUpdateClick, which expects the toggle to be
    // moved beforehand.
    F.btnComHeaderClick();
    EXPECT_TRUE(F.btnComHeader->isChecked());
    EXPECT_EQ(F.grdData1->Columns().Items(0)->Title()->Caption(), u"番号"_qs);
    EXPECT_EQ(F.grdData1->Columns().Items(1)->Title()->Caption(), u"名前"_qs);
    EXPECT_EQ(F.grdData1->Columns().Items(2)->Title()->Caption(), QString()) << "not in the column grid";
    {
        // The server is still asked for the column by its own name.
        F.SelectedColumn = F.grdData1->Columns().Items(0);
        TkxMsgAnswerScope Answer;
        F.Aggregate(u"COUNT"_qs);
        // The message carries the visible title, the comment, while the count of 5 can only come
        // from a query that used the real name id. value(0) gives an empty request instead of
        // failing when no message came.
        EXPECT_EQ(Answer.Requests.value(0).Text, u"\"番号\"列の件数 = 5"_qs);
    }
    F.btnComHeaderClick();
    EXPECT_EQ(F.grdData1->Columns().Items(0)->Title()->Caption(), u"id"_qs);
    // Both grids keep key colours and edit buttons across grid-type switches.
    F.btnGridTypeClick();
    // In the horizontal grid each field is a row, so three columns make three rows. ASSERT,
    // because the next lines index them.
    ASSERT_EQ(F.grdData2->Rows().Count(), 3);
    EXPECT_EQ(F.grdData2->Rows().Items(0)->Title()->Color(), QColor(0xFF, 0xF5, 0x87));
    EXPECT_EQ(F.grdData2->Rows().Items(1)->ButtonStyle(), cbsEllipsis);
    EXPECT_NE(F.grdData2->Rows().Items(2)->ButtonStyle(), cbsEllipsis) << "no editor for numbers";
    F.btnGridTypeClick();
    EXPECT_EQ(F.grdData1->Columns().Items(0)->Title()->Color(), QColor(0xFF, 0xF5, 0x87));
    EXPECT_EQ(F.grdData1->Columns().Items(1)->ButtonStyle(), cbsEllipsis);
}

TEST_F(FraDataTest, CtrlZeroSetsNullOnlyWhileEditable) {
    TfraData& F = Make(TfraDataOwner::TKind::Table);
    Show(QStringLiteral("select id, a from s.t order by id"));
    F.grdData1->setFocus();
    F.grdData1->SetSelectedIndex(1);
    QApplication::processEvents();
    // The key goes to whichever widget really holds the focus, which need not be the grid object
    // itself. It is checked for null before use.
    QWidget* Focus = QApplication::focusWidget();
    ASSERT_TRUE(Focus);
    QTest::keyClick(Focus, Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(F.qryData->FieldByName(u"a"_qs).IsNull());
    EXPECT_EQ(F.qryData->State(), dsEdit);
    // Drops the unposted NULL, so the read-only half below starts from the stored value.
    F.qryData->Cancel();

    F.btnUpdate->setChecked(false);
    F.btnUpdateClick();
    // Turning editing off has read the data again, so focus and selected column are set once more
    // before the key is sent.
    F.grdData1->setFocus();
    F.grdData1->SetSelectedIndex(1);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_0, Qt::ControlModifier);
    // The row still has its value and the query never left browsing, so the key did nothing at
    // all.
    EXPECT_FALSE(F.qryData->FieldByName(u"a"_qs).IsNull());
    EXPECT_EQ(F.qryData->State(), dsBrowse);
}

TEST_F(FraDataTest, TextEditorWritesTheDialogsValueAndOffersJsonLayout) {
    Conn().ExecSQL(QStringLiteral("ALTER TABLE s.t ADD j json"));
    TfraData& F = Make(TfraDataOwner::TKind::Table);
    Owner->ColumnGrid = {{u""_qs, u"id"_qs, u"int"_qs}, {u""_qs, u"j"_qs, u"json"_qs}};
    Show(QStringLiteral("select id, j from s.t order by id"));
    F.grdData1->setFocus();
    F.grdData1->SetSelectedIndex(1);
    bool JsonShown = false;
    bool NullOffered = false;
    // The edit button opens a modal dialog that does not return until it is closed. The timer
    // keeps running in the dialog's own event loop, so it is started beforehand and looks every 5
    // ms for the dialog.
    auto* Poll = new QTimer;
    Poll->setInterval(5);
    QObject::connect(Poll, &QTimer::timeout, [&, Poll] {
        auto* Memo = qobject_cast<TfrmMemo*>(QApplication::activeModalWidget());
        if (!Memo || !Memo->isVisible()) return;
        // Stopped before anything is clicked, so that a further tick cannot act on the dialog
        // twice.
        Poll->stop();
        Poll->deleteLater();
        // Has to be read while the dialog is open, since the flag is cleared once it closes.
        JsonShown = GlobalJsonColumn;
        NullOffered = !Memo->chkNull->isHidden();
        Memo->txtComment->SetText(u"{\"k\": 1}"_qs);
        Memo->btnOk->click();
    });
    Poll->start();
    F.grdData1EditButtonClick();
    EXPECT_TRUE(JsonShown);
    EXPECT_TRUE(NullOffered);
    EXPECT_FALSE(GlobalJsonColumn) << "cleared after the dialog";
    // The dialog puts the text into the field of a record in edit state; the table changes with
    // this Post. A json column keeps the text as entered, so the spacing can be compared exactly.
    F.qryData->Post();
    EXPECT_EQ(Seen(QStringLiteral("select j::text from s.t where id = 1")), QStringList({u"{\"k\": 1}"_qs}));
}

TEST_F(FraDataTest, TextEditorLeavesAnUntouchedValueAsItWas) {
    // Holds both kinds of line break, CR LF and a lone LF. An editor that makes them uniform would
    // change the value even when the user typed nothing.
    Conn().ExecSQL(QStringLiteral("UPDATE s.t SET a = E'a\\r\\nb\\nc' WHERE id = 1"));
    TfraData& F = Make(TfraDataOwner::TKind::Table);
    Show(QStringLiteral("select id, a from s.t order by id"));
    F.grdData1->setFocus();
    F.grdData1->SetSelectedIndex(1);
    auto* Poll = new QTimer;
    Poll->setInterval(5);
    QObject::connect(Poll, &QTimer::timeout, [Poll] {
        auto* Memo = qobject_cast<TfrmMemo*>(QApplication::activeModalWidget());
        if (!Memo || !Memo->isVisible()) return;
        Poll->stop();
        Poll->deleteLater();
        Memo->btnOk->click();
    });
    Poll->start();
    TStatementCapture Sent;
    F.grdData1EditButtonClick();
    EXPECT_EQ(F.qryData->State(), dsBrowse);
    EXPECT_EQ(F.qryData->FieldByName(u"a"_qs).AsString(), u"a\r\nb\nc"_qs);
    // Moving to another record would post a pending edit, so an empty capture after it shows that
    // there was none.
    F.qryData->Next();
    EXPECT_TRUE(Sent.Posts().empty());
    EXPECT_EQ(
        Seen(QStringLiteral("select replace(replace(a, E'\\r', 'CR'), E'\\n', 'LF') from s.t where id = 1")),
        QStringList({u"aCRLFbLFc"_qs}));
}

TEST_F(FraDataTest, DateEditorKeepsFractionAndOffset) {
    Conn().ExecSQL(QStringLiteral("ALTER TABLE s.t ADD ts timestamptz"));
    Conn().ExecSQL(QStringLiteral("UPDATE s.t SET ts = '2024-05-01 10:20:30.123456+00'"));
    // The editor shows the time in the session's zone. Setting it to UTC before the read makes the
    // expected 10:20:30 independent of the server's settings.
    Window->dbsMain().ExecSQL(QStringLiteral("SET TimeZone = 'UTC'"));
    TfraData& F = Make(TfraDataOwner::TKind::Table);
    Show(QStringLiteral("select id, ts from s.t order by id"));
    F.grdData1->setFocus();
    F.grdData1->SetSelectedIndex(1);
    F.grdData1EditButtonClick();
    ASSERT_TRUE(F.dtpInputDate->isVisible());
    // The editor works in milliseconds, so .123456 shows as 123. The remaining 456 microseconds
    // have to be kept elsewhere and are checked after the post.
    EXPECT_EQ(F.dtpInputDate->dateTime(), QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 123)));
    // Only the day is changed, so the full fraction must come back with the new date.
    F.dtpInputDate->setDate(QDate(2024, 5, 2));
    EXPECT_EQ(F.qryData->State(), dsEdit);
    F.dtpInputDateCloseUp();
    EXPECT_FALSE(F.dtpInputDate->isVisible());
    F.qryData->Post();
    EXPECT_EQ(
        Seen(QStringLiteral("select to_char(ts at time zone 'UTC', 'YYYY-MM-DD HH24:MI:SS.US') from s.t "
                            "where id = 1")),
        QStringList({u"2024-05-02 10:20:30.123456"_qs}));
    // A time the user changed has no fraction of the old one.
    F.grdData1->setFocus();
    F.qryData->First();
    F.grdData1EditButtonClick();
    ASSERT_TRUE(F.dtpInputDate->isVisible());
    // The new time has no milliseconds. The old microseconds must not be added to it, so exactly
    // 11:00:00.000000 is stored.
    F.dtpInputDate->setTime(QTime(11, 0, 0));
    F.dtpInputDateCloseUp();
    F.qryData->Post();
    EXPECT_EQ(
        Seen(QStringLiteral("select to_char(ts at time zone 'UTC', 'YYYY-MM-DD HH24:MI:SS.US') from s.t "
                            "where id = 1")),
        QStringList({u"2024-05-02 11:00:00.000000"_qs}));

    // A materialized view's data is never edited.
    Make(TfraDataOwner::TKind::MView);
    Show(QStringLiteral("select id, ts from s.t order by id"));
    // Editing is switched on by the options here, so it is the kind of window that keeps the date
    // editor away.
    Frame->grdData1->SetSelectedIndex(1);
    Frame->grdData1EditButtonClick();
    EXPECT_FALSE(Frame->dtpInputDate->isVisible());
}

// Runs Drive on the value dialog once it is shown.
void OnLobDialog(const std::function<void(TfrmLob&)>& Drive) {
    // Must be called before the dialog is opened, as the opening call blocks. Drive is copied into
    // the timer's function because the first tick comes after this function has returned.
    auto* Poll = new QTimer;
    Poll->setInterval(5);
    QObject::connect(Poll, &QTimer::timeout, [Drive, Poll] {
        auto* Lob = qobject_cast<TfrmLob*>(QApplication::activeModalWidget());
        if (!Lob || !Lob->isVisible()) return;
        Poll->stop();
        Poll->deleteLater();
        Drive(*Lob);
        // A dialog that Drive left open is cancelled here; otherwise the modal call would never
        // return and the test would hang.
        if (Lob->isVisible()) Lob->reject();
    });
    Poll->start();
}

TEST_F(FraDataTest, BinaryValuesGoThroughTheValueDialog) {
    Conn().ExecSQL(QStringLiteral("ALTER TABLE s.t ADD bin bytea"));
    Conn().ExecSQL(QStringLiteral("UPDATE s.t SET bin = '\\x01ab'"));
    TfraData& F = Make(TfraDataOwner::TKind::Table);
    Show(QStringLiteral("select id, bin from s.t order by id"));
    F.grdData1->setFocus();
    F.grdData1->SetSelectedIndex(1);
    // OK on an unchanged value leaves the record alone.
    bool Writable = false;
    // Notes whether OK can be pressed and presses it without a change. The query must then stay in
    // browsing, so nothing would be posted.
    OnLobDialog([&](TfrmLob& Lob) {
        Writable = Lob.btnOk->isEnabled();
        Lob.btnOk->click();
    });
    F.grdData1EditButtonClick();
    EXPECT_TRUE(Writable);
    EXPECT_EQ(F.qryData->State(), dsBrowse);
    // Text emptied on the text page is an empty value, not NULL.
    OnLobDialog([&](TfrmLob& Lob) {
        Lob.pagData->setCurrentWidget(Lob.tabText);
        Lob.txtData->setFocus();
        Lob.txtData->clear();
        // Typing a letter and erasing it leaves the page empty through real key input, as a user
        // would do it.
        QTest::keyClicks(Lob.txtData, u"x"_qs);
        QTest::keyClick(Lob.txtData, Qt::Key_Backspace);
        Lob.btnOk->click();
    });
    F.grdData1EditButtonClick();
    ASSERT_EQ(F.qryData->State(), dsEdit);
    EXPECT_FALSE(F.qryData->FieldByName(u"bin"_qs).IsNull());
    F.qryData->Post();
    // The comparison with ''::bytea is not true for NULL, so a count of 1 means an empty value was
    // stored.
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from s.t where bin = ''::bytea")), QStringList({u"1"_qs}));
    // Deleting the content sets NULL.
    OnLobDialog([&](TfrmLob& Lob) {
        // Deleting the content brings up a question. It is answered with Yes from inside the
        // dialog, and the scope ends with this function.
        TkxMsgAnswerScope Yes;
        Yes.Answer.Button = IDYES;
        Lob.btnDataDeleteClick();
    });
    F.grdData1EditButtonClick();
    ASSERT_EQ(F.qryData->State(), dsEdit);
    EXPECT_TRUE(F.qryData->FieldByName(u"bin"_qs).IsNull());
    F.qryData->Post();
    EXPECT_EQ(Seen(QStringLiteral("select count(*) from s.t where bin is null")), QStringList({u"1"_qs}));

    // The SQL window shows binary values read-only.
    Make(TfraDataOwner::TKind::SQL);
    OpenDirect(QStringLiteral("select id, bin from s.t order by id"));
    Frame->grdData1->setFocus();
    Frame->grdData1->SetSelectedIndex(1);
    // Starts as true so that the test fails if the dialog never appears. The function below closes
    // nothing; OnLobDialog cancels the dialog afterwards.
    Writable = true;
    OnLobDialog([&](TfrmLob& Lob) { Writable = Lob.btnOk->isEnabled(); });
    Frame->grdData1EditButtonClick();
    EXPECT_FALSE(Writable);
}

TEST_F(FraDataTest, PopupsFollowTheMousePlace) {
    TfraData& F = Make(TfraDataOwner::TKind::SQL);
    OpenDirect(QStringLiteral("select * from s.t"));
    // Cell coordinates are column, row: row 0 holds the titles and column 0 the record marks, so
    // (2, 2) is a data cell.
    const QRect Title = F.grdData1->GetCellRect(2, 0);
    const QRect Indicator = F.grdData1->GetCellRect(0, 2);
    const QRect Data = F.grdData1->GetCellRect(2, 2);
    // The frame remembers the place of the last mouse move, and GridPopup answers from it. Each
    // check therefore needs its own move first.
    F.grdData1MouseMove(Indicator.center().x(), Indicator.center().y());
    EXPECT_EQ(F.GridPopup(F.grdData1), F.popRecord);
    F.grdData1MouseMove(Title.center().x(), Title.center().y());
    EXPECT_EQ(F.GridPopup(F.grdData1), F.popColumn);
    QContextMenuEvent Menu(QContextMenuEvent::Mouse, Title.center(),
                           F.grdData1->viewport()->mapToGlobal(Title.center()));
    QApplication::sendEvent(F.grdData1->viewport(), &Menu);
    EXPECT_TRUE(F.popColumn->isVisible()) << "the right button shows it";
    F.popColumn->close();
    F.grdData1MouseMove(Data.center().x(), Data.center().y());
    EXPECT_EQ(F.GridPopup(F.grdData1), nullptr);
    F.btnGridTypeClick();
    // In the horizontal grid the titles stand in column 0 instead of row 0, so that column gets
    // the column menu.
    const QRect RowTitle = F.grdData2->GetCellRect(0, 2);
    F.grdData2MouseMove(RowTitle.center().x(), RowTitle.center().y());
    EXPECT_EQ(F.GridPopup(F.grdData2), F.popColumn);
    // An owner that hides the edit button gets no popups.
    F.btnUpdate->hide();
    F.grdData2MouseMove(RowTitle.center().x(), RowTitle.center().y());
    EXPECT_EQ(F.GridPopup(F.grdData2), nullptr);
}

TEST_F(FraDataTest, AggregatesOfTheColumnUnderThePopup) {
    TfraData& F = Make(TfraDataOwner::TKind::SQL);
    // The frame's text keeps its semicolon while the query's has none. The aggregate must cope
    // with it, since a semicolon inside a wrapped statement would not parse.
    F.SetSQL(QStringLiteral("select id, a, b from s.t where id > :lo;"));
    F.qryData->SetSQL(QStringLiteral("select id, a, b from s.t where id > :lo"));
    F.qryData->ParamByName(u"lo"_qs).SetAsInteger(1);
    F.qryData->Open();
    QApplication::processEvents();
    // Runs one aggregate and returns its message together with whether EAbort was thrown. Each
    // call is expected to show exactly one message, whether it succeeds or not.
    auto Run = [&](int Index, const QString& Function) {
        F.SelectedColumn = F.grdData1->Columns().Items(Index);
        TkxMsgAnswerScope Answer;
        bool Aborted = false;
        try {
            F.Aggregate(Function);
        } catch (const EAbort&) {
            Aborted = true;
        }
        EXPECT_EQ(Answer.Requests.size(), 1) << Function.toStdString();
        return std::make_pair(Answer.Requests.value(0), Aborted);
    };
    auto [Count, CountAborted] = Run(0, u"COUNT"_qs);
    // lo is 1, so the ids 2, 3, 4 and 5 remain, which makes 4. Without the bind value the
    // statement could not run.
    EXPECT_EQ(Count.Text, u"\"id\"列の件数 = 4"_qs) << "the bind value holds";
    EXPECT_EQ(Count.Flags, MB_OK);
    EXPECT_FALSE(CountAborted);
    EXPECT_EQ(Run(2, u"COUNT"_qs).first.Text, u"\"b\"列の件数 = 0"_qs);
    // COUNT over a column of NULLs is 0 and is shown as a number, but SUM over it is NULL. That
    // gives the message that there are no records and ends in an abort.
    auto [Sum, SumAborted] = Run(2, u"SUM"_qs);
    EXPECT_EQ(Sum.Text, u"レコードがありません"_qs);
    EXPECT_TRUE(SumAborted);
    EXPECT_EQ(Run(0, u"MAX"_qs).first.Text, u"\"id\"列の最大 = 5"_qs);
    // There is no sum for text, so the server refuses the statement. Its reason follows the
    // frame's own sentence in the same message.
    auto [Failed, FailedAborted] = Run(1, u"SUM"_qs);
    EXPECT_TRUE(Failed.Text.startsWith(u"集計情報を求めることができません。\r\n"_qs))
        << Failed.Text.toStdString();
    EXPECT_TRUE(Failed.Text.contains(u"sum(text)"_qs)) << "the server's reason is shown";
    EXPECT_TRUE(Failed.Flags & MB_ICONWARNING);
}

}  // namespace
