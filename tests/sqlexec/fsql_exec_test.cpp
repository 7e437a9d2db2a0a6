// The SQL window's run against the sandbox: statements cut at ";" lines with one result tab per
// SELECT and the row-count dialog, bind variables from the grid, errors that go on or stop with
// the failing lines selected, the savepoint of each statement in the edit transaction, a typed
// COMMIT, a one-table result edited in the edit transaction, the selection with UsePartial, the
// time text and Escape.

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "controls/kxdbgridv.h"
#include "controls/kxgrid.h"
#include "dbcapture.h"
#include "fsql_fixture.h"
#include "main/fmain.h"
#include "platform/db/fdquery.h"
#include "platform/ui/dbgridcolumns.h"
#include "sqlexec/rdata.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class SqlRun : public kxtest::SqlWindowTest {
protected:
    QString Rows() {
        return Scalar(Conn(), u"SELECT coalesce(string_agg(a::text, ',' ORDER BY a), '') FROM t"_s);
    }
    static QString First(TfraData* F) {
        return F->qryData->Active() ? F->qryData->Fields(0).AsString() : u"(closed)"_s;
    }
};

const QString Done1 = u" SQLを実行しました。\r\n(対象：1 レコード )"_s;
const QString NoMoreDialogs = u"以降の結果ダイアログを表示しない"_s;
const QString GoOn = u"処理を続行する"_s;

TEST_F(SqlRun, SelectsGetTabsAndOtherStatementsTheRowCount) {
    TfrmSQL* W = Open(Logon(u"public"_s));
    Run(W,
        u"select 1;\r\n;\r\nREM a remark\r\nREMARK another\r\n;\r\n   \r\n;\r\ninsert into t values "
        u"(1)\r\n;\r\n"
        u"select 2\r\n;"_s);
    ASSERT_EQ(W->pagData->count(), 2);
    EXPECT_EQ(W->pagData->tabText(0), u"結果"_s);
    EXPECT_EQ(W->pagData->tabText(1), u"結果2"_s);
    EXPECT_EQ(First(W->fraData), u"1"_s);
    ASSERT_EQ(W->FSQLCount, 3);  // the remark and blank blocks and the final ";" count nothing
    EXPECT_EQ(W->fraDatas[1]->objectName(), u"fraData1"_s);
    EXPECT_EQ(W->fraDatas[2]->TableName(), u"SQL(3)"_s);
    EXPECT_EQ(First(W->fraDatas[2]), u"2"_s);
    EXPECT_TRUE(W->ResultShown());
    const QList<TkxMsgRequest> R = Take();
    ASSERT_EQ(R.size(), 1);
    EXPECT_EQ(R[0].Kind, TkxMsgKind::Checks);
    EXPECT_EQ(R[0].Text, Done1);
    EXPECT_EQ(R[0].CheckCaptions, QStringList{NoMoreDialogs});
    EXPECT_EQ(Rows(), u"1"_s);
    EXPECT_TRUE(Status().startsWith(u"処理時間(HH:MM:SS.Ms)：00:00:"_s)) << Status().toStdString();

    // The next run frees the tabs of this one; a checked "no more dialogs" box holds for the run.
    Answer = [](const TkxMsgRequest&) {
        TkxMsgAnswer A;
        A.States = {true};
        return A;
    };
    Run(W, u"update t set a = 2\r\n;\r\ninsert into t values (3)\r\n;\r\ninsert into t values (4)"_s);
    EXPECT_EQ(W->pagData->count(), 1);
    EXPECT_FALSE(W->ResultShown());
    EXPECT_EQ(Take().size(), 1);
    EXPECT_EQ(Rows(), u"2,3,4"_s);

    // A statement that returns rows shows them, whatever its first word; the last statement's
    // dialog has no box.
    Answer = {};
    Run(W, u"insert into t values (5) returning a * 10\r\n;\r\ndelete from t where a >= 3"_s);
    EXPECT_EQ(First(W->fraData), u"50"_s);
    const QList<TkxMsgRequest> R2 = Take();
    ASSERT_EQ(R2.size(), 1);
    EXPECT_EQ(R2[0].Text, u" SQLを実行しました。\r\n(対象：3 レコード )"_s);
    EXPECT_TRUE(R2[0].CheckCaptions.isEmpty());

    // Statements that refuse a transaction block run on an idle connection.
    Run(W, u"vacuum t"_s);
    const QList<TkxMsgRequest> R3 = Take();
    ASSERT_EQ(R3.size(), 1);
    EXPECT_EQ(R3[0].Text, u" SQLを実行しました。\r\n(対象：0 レコード )"_s);
}

// Statements ended by ";" with no ";" line between them run one by one, with or without the edit
// transaction: a tab per SELECT, a row count for the others, an error that goes on with the
// failing statement's line selected; a ";" line inside a body, literal or comment cuts nothing.
TEST_F(SqlRun, ABlockOfStatementsRunsOneByOne) {
    const QString Text =
        u"insert into t values (1);\r\n"
        u"insert into t values (2); select a * 10 from t order by a;\r\n"
        u"create function kx_f() returns int language plpgsql as $$\r\n"
        u"begin\r\n"
        u"  /*\r\n"
        u";\r\n"
        u"  */\r\n"
        u"  return 7;\r\n"
        u"end\r\n"
        u"$$;\r\n"
        u"select kx_f() || 'a\r\n"
        u";\r\n"
        u"b' as v;\r\n"
        u"insert into nosuch values (3);\r\n"
        u"insert into t values (4);"_s;
    for (const bool Commit : {false, true}) {
        SCOPED_TRACE(Commit ? "commit on every edit" : "edit transaction");
        GlobalOption.UpdateToCommit = Commit;
        Conn().ExecSQL(u"DROP FUNCTION IF EXISTS kx_f()"_s);
        Conn().ExecSQL(u"TRUNCATE t"_s);
        Answer = [](const TkxMsgRequest& R) {
            TkxMsgAnswer A;
            if (R.CheckCaptions == QStringList{GoOn}) A.States = {true};
            return A;
        };
        TfrmObject* O = Logon(u"public"_s);
        TfrmSQL* W = Open(O);
        Run(W, Text);
        const QList<TkxMsgRequest> R = Take();
        QStringList Texts;
        for (const TkxMsgRequest& M : R) Texts << M.Text;
        ASSERT_EQ(R.size(), 5) << Texts.join(u" | "_s).toStdString();
        EXPECT_EQ(R[0].Text, Done1);
        EXPECT_EQ(R[0].CheckCaptions, QStringList{NoMoreDialogs});  // statements follow on the same line
        EXPECT_EQ(R[1].Text, Done1);
        EXPECT_EQ(R[2].Text, u" SQLを実行しました。\r\n(対象：0 レコード )"_s);
        EXPECT_TRUE(R[3].Text.contains(u"nosuch"_s)) << R[3].Text.toStdString();
        EXPECT_EQ(R[3].CheckCaptions, QStringList{GoOn});
        EXPECT_EQ(R[4].Text, Done1);
        EXPECT_TRUE(R[4].CheckCaptions.isEmpty());
        // The failing statement's own line is selected, not its block's first one.
        EXPECT_EQ(W->fraMemo->txtSQL->SelText(), u"insert into nosuch values (3);\r\n"_s);

        ASSERT_EQ(W->pagData->count(), 2);
        EXPECT_EQ(W->pagData->tabText(1), u"結果2"_s);
        EXPECT_EQ(First(W->fraData), u"10"_s);
        W->fraData->qryData->Last();
        EXPECT_EQ(W->fraData->qryData->RecordCount(), 2);
        TfraData* Second = W->fraDatas.back();
        for (TfraData* F : W->fraDatas)
            if (F != W->fraData && F->qryData->Active()) Second = F;
        EXPECT_EQ(First(Second), u"7a\r\n;\r\nb"_s);

        EXPECT_FALSE(O->dbsMain().InFailedTransaction());
        if (!Commit) {
            EXPECT_EQ(Rows(), QString());  // another session sees nothing before COMMIT
            Main->Action(u"actDBCommit"_s)->trigger();
        }
        EXPECT_EQ(Rows(), u"1,2,4"_s);
        EXPECT_EQ(Scalar(Conn(), u"select kx_f()"_s), u"7"_s);
        CloseWindow(O);
    }
}

TEST_F(SqlRun, BindVariablesAskFirstThenBind) {
    TfrmSQL* W = Open(Logon(u"public"_s));
    TkxStringGrid* G = W->grdParam;
    Run(W, u"select :a::int + :b::int as s"_s);
    EXPECT_FALSE(G->isHidden());
    EXPECT_EQ(G->Header(), (QStringList{u"バインド変数名"_s, u"値"_s, u"型"_s}));
    EXPECT_EQ(G->RowCount(), 3);
    EXPECT_EQ(G->Cells(0, 1), u"a"_s);
    EXPECT_EQ(G->Cells(0, 2), u"b"_s);
    EXPECT_EQ(Status(), u"バインド変数値を入力して下さい。"_s);
    // The cursor waits on the first value; the names are not edited.
    EXPECT_EQ(G->Col(), 1);
    EXPECT_EQ(G->Row(), 1);
    G->SetCol(0);
    EXPECT_FALSE(G->Options() & goEditing);
    G->SetCol(1);
    EXPECT_TRUE(G->Options() & goEditing);
    EXPECT_FALSE(W->fraData->qryData->Active());
    EXPECT_TRUE(Take().isEmpty());

    G->SetCells(1, 1, u"2"_s);
    G->SetCells(1, 2, u"40"_s);
    G->SetCells(2, 2, u"integer"_s);
    Run(W, u"select :a::int + :b::int as s"_s);
    EXPECT_EQ(First(W->fraData), u"42"_s);

    // Another name empties that row only and stops again; the kept value binds next time.
    Run(W, u"select :a::int * :c::int"_s);
    EXPECT_EQ(G->Cells(1, 1), u"2"_s);
    EXPECT_EQ(G->Cells(1, 2), QString());
    EXPECT_FALSE(W->fraData->qryData->Active());
    G->SetCells(1, 2, u"5"_s);
    Run(W, u"select :a::int * :c::int"_s);
    EXPECT_EQ(First(W->fraData), u"10"_s);

    // A value that does not convert to the chosen type fails like a statement.
    G->SetCells(1, 1, u"x"_s);
    G->SetCells(2, 1, u"integer"_s);
    Run(W, u"select :a::int * :c::int"_s);
    QList<TkxMsgRequest> R = Take();
    ASSERT_EQ(R.size(), 1);
    EXPECT_TRUE(R[0].Text.contains(u"'x'"_s)) << R[0].Text.toStdString();

    // Colons in literals, dollar quotes, casts and comments are no variables; a statement
    // without variables hides the grid.
    for (const QString& Text :
         {u"select ':a'"_s, u"select $$ :a $$"_s, u"select 1::int"_s, u"select 1 -- :a"_s}) {
        Run(W, Text);
        EXPECT_TRUE(G->isHidden()) << Text.toStdString();
        EXPECT_TRUE(W->fraData->qryData->Active()) << Text.toStdString();
    }
    EXPECT_TRUE(Take().isEmpty());

    // A hidden grid stops the run once more before binding.
    Run(W, u"select :a::int"_s);
    EXPECT_FALSE(G->isHidden());
    EXPECT_FALSE(W->fraData->qryData->Active());
}

TEST_F(SqlRun, ATitleSortKeepsTheBoundValues) {
    Conn().ExecSQL(u"INSERT INTO t VALUES (1), (2), (3), (4)"_s);
    TfrmSQL* W = Open(Logon(u"public"_s));
    const QString Text = u"select a from t where a >= :m;"_s;
    Run(W, Text);
    W->grdParam->SetCells(1, 1, u"2"_s);
    W->grdParam->SetCells(2, 1, u"integer"_s);
    Run(W, Text);
    TfraData* F = W->fraData;
    auto Values = [F] {
        QStringList V;
        for (F->qryData->First(); !F->qryData->Eof(); F->qryData->Next())
            V << F->qryData->Fields(0).AsString();
        return V;
    };
    ASSERT_EQ(Values().size(), 3);
    F->grdData1TitleClick(F->grdData1->Columns().Items(0));
    F->grdData1TitleClick(F->grdData1->Columns().Items(0));
    EXPECT_EQ(Values(), (QStringList{u"4"_s, u"3"_s, u"2"_s}));
    EXPECT_TRUE(Take().isEmpty());
}

TEST_F(SqlRun, TheEditToggleDecidesWhetherAResultIsEditable) {
    Conn().ExecSQL(u"CREATE TABLE k (id int PRIMARY KEY, v text)"_s);
    TfrmSQL* W = Open(Logon(u"public"_s));
    TfraData* F = W->fraData;
    for (bool Edit : {true, false}) {
        F->btnUpdate->setChecked(Edit);
        Run(W, u"select * from k"_s);
        EXPECT_EQ(F->qryData->UpdateOptions().ReadOnly, !Edit);
        EXPECT_EQ(F->qryData->CanModify(), Edit);
        EXPECT_EQ(bool(F->grdData1->Options() & dgEditing), Edit);
        EXPECT_EQ(F->btnUpdate->isChecked(), Edit);
    }
}

TEST_F(SqlRun, AResultOfOneTableIsWrittenByItsKeyInTheEditTransaction) {
    GlobalOption.UpdateToCommit = false;
    Conn().ExecSQL(u"CREATE SCHEMA s"_s);
    Conn().ExecSQL(u"CREATE TABLE s.t (id int PRIMARY KEY, a text)"_s);
    Conn().ExecSQL(u"CREATE TABLE s.u (id int PRIMARY KEY, t_id int)"_s);
    Conn().ExecSQL(u"INSERT INTO s.t SELECT g, 'v' || g FROM generate_series(1, 5) g"_s);
    Conn().ExecSQL(u"INSERT INTO s.u VALUES (1, 1)"_s);
    auto Seen = [this](const QString& Sql) { return Scalar(Conn(), Sql); };
    TfrmSQL* W = Open(Logon(u"public"_s));
    TfraData* F = W->fraData;
    F->btnUpdate->setChecked(true);
    Run(W, u"select * from s.t order by id"_s);
    ASSERT_TRUE(F->btnIns->isEnabled());
    TFDQuery* Q = F->qryData;
    {
        kxtest::TStatementCapture Sent;
        Q->First();
        Q->Edit();
        Q->FieldByName(u"a"_s).SetAsString(u"new"_s);
        Q->Post();
        ASSERT_EQ(Sent.Posts().size(), 1u);
        EXPECT_TRUE(Sent.Posts()[0].Text.startsWith(u"UPDATE \"s\".\"t\" SET \"a\" = $1 WHERE \"id\" = $2"_s))
            << Sent.Posts()[0].Text.toStdString();
        EXPECT_EQ(Sent.Posts()[0].Values.at(0), kxtest::V("new"));
        EXPECT_EQ(Sent.Posts()[0].Values.at(1), kxtest::V("1"));
    }

    // Three selected rows go after one question; another session sees none of it until COMMIT.
    for (const int RecNo : {2, 3, 5}) {
        Q->SetRecNo(RecNo);
        F->grdData1->SelectedRows().SetCurrentRowSelected(true);
    }
    F->btnDelClick();
    const QList<TkxMsgRequest> R = Take();
    ASSERT_EQ(R.size(), 1);
    EXPECT_EQ(R[0].Text, u"レコードを削除しますか？"_s);
    EXPECT_EQ(Seen(u"select string_agg(id || a, ',' ORDER BY id) from s.t"_s), u"1v1,2v2,3v3,4v4,5v5"_s);
    Main->Action(u"actDBCommit"_s)->trigger();
    EXPECT_EQ(Seen(u"select string_agg(id || a, ',' ORDER BY id) from s.t"_s), u"1new,4v4"_s);

    // A join cannot be written: the toggle says so and goes off.
    Run(W, u"select t.id, t.a, u.id as uid from s.t join s.u on u.t_id = t.id"_s);
    EXPECT_FALSE(F->btnIns->isEnabled());
    F->btnUpdate->setChecked(true);
    F->btnUpdateClick();
    const QList<TkxMsgRequest> J = Take();
    ASSERT_EQ(J.size(), 1);
    EXPECT_EQ(J[0].Text, u"この結果セットには書き込み出来ません。"_s);
    EXPECT_FALSE(F->btnUpdate->isChecked());
}

// A SELECT that fails before it shows anything leaves the first tab to the next result.
TEST_F(SqlRun, AFailedSelectLeavesTheFirstTabToTheNextResult) {
    Answer = [](const TkxMsgRequest& R) {
        TkxMsgAnswer A;
        if (R.CheckCaptions == QStringList{GoOn}) A.States = {true};
        return A;
    };
    TfrmSQL* W = Open(Logon(u"public"_s));
    Run(W, u"select * from nosuch\r\n;\r\nselect 5"_s);
    EXPECT_EQ(Take().size(), 1);
    EXPECT_EQ(W->pagData->count(), 1);
    EXPECT_EQ(First(W->fraData), u"5"_s);
    EXPECT_TRUE(W->ResultShown());
}

// A long result is stored on the server after its first page shows; one that fails on the way
// is that statement's error, and the run stops before the next one.
TEST_F(SqlRun, AResultThatFailsWhileStoredStopsTheRun) {
    TfrmSQL* W = Open(Logon(u"public"_s));
    Run(W, u"select 1 / (g - 5000) from generate_series(1, 10000) g\r\n;\r\ninsert into t values (1)"_s);
    const QList<TkxMsgRequest> R = Take();
    ASSERT_EQ(R.size(), 1);
    EXPECT_TRUE(R[0].Text.contains(u"22012"_s) || R[0].Text.contains(u"zero"_s) ||
                R[0].Text.contains(u"ゼロ"_s))
        << R[0].Text.toStdString();
    EXPECT_EQ(R[0].CheckCaptions, QStringList{GoOn});
    EXPECT_EQ(Rows(), QString());

    // The last statement of a run shows its first page at once; storing the rest ends on its own.
    Run(W, u"select g from generate_series(1, 100000) g"_s);
    EXPECT_TRUE(Take().isEmpty());
    EXPECT_EQ(First(W->fraData), u"1"_s);
    W->fraData->qryData->WaitStored();
    EXPECT_EQ(W->fraData->qryData->RecordCount(), 100000);
}

// OUT and INOUT values of a procedure come back as its result row.
TEST_F(SqlRun, ACallShowsItsOutputValues) {
    Conn().ExecSQL(
        u"CREATE PROCEDURE public.kx_double(INOUT a int) LANGUAGE plpgsql AS $$ BEGIN a := a * 2; END $$"_s);
    TfrmSQL* W = Open(Logon(u"public"_s));
    Run(W, u"call public.kx_double(21)"_s);
    EXPECT_TRUE(Take().isEmpty());
    EXPECT_EQ(First(W->fraData), u"42"_s);
}

TEST_F(SqlRun, NumericValuesKeepEveryDigit) {
    TfrmSQL* W = Open(Logon(u"public"_s));
    Run(W, u"select :n::text"_s);
    W->grdParam->SetCells(1, 1, u"12345678901234567890.123456789"_s);
    W->grdParam->SetCells(2, 1, u"numeric"_s);
    Run(W, u"select :n::text"_s);
    EXPECT_EQ(First(W->fraData), u"12345678901234567890.123456789"_s);
}

TEST_F(SqlRun, AnErrorGoesOnOnlyWhenTheBoxIsChecked) {
    TfrmSQL* W = Open(Logon(u"public"_s));
    const QString Text =
        u"insert into t values (1)\r\n;\r\ninsert into nosuch values (2)\r\n;\r\ninsert into t values (3)"_s;
    struct TCase {
        bool Checked;
        const char16_t* Rows;
    };
    for (const TCase& C : {TCase{false, u"1"}, TCase{true, u"1,1,3"}}) {
        Answer = [&](const TkxMsgRequest& R) {
            TkxMsgAnswer A;
            if (R.CheckCaptions == QStringList{GoOn}) A.States = {C.Checked};
            return A;
        };
        W->fraMemo->txtSQL->CleanSelection();
        Run(W, Text);
        const QList<TkxMsgRequest> R = Take();
        ASSERT_GE(R.size(), 2);
        EXPECT_EQ(R[1].Kind, TkxMsgKind::Checks);
        EXPECT_EQ(R[1].CheckCaptions, QStringList{GoOn});
        EXPECT_TRUE(R[1].Text.contains(u"nosuch"_s)) << R[1].Text.toStdString();
        EXPECT_EQ(R.size(), C.Checked ? 3 : 2);
        EXPECT_EQ(Rows(), QString::fromUtf16(C.Rows));
        // The failing statement's lines, its ";" line included, are selected.
        EXPECT_EQ(W->fraMemo->txtSQL->SelText(), u"insert into nosuch values (2)\r\n;\r\n"_s);
    }

    // A checked box stays checked for the rest of the run: a later error left as it comes up
    // goes on too.
    int Errors = 0;
    Answer = [&](const TkxMsgRequest& R) {
        TkxMsgAnswer A;
        if (R.CheckCaptions == QStringList{GoOn} && ++Errors == 1) A.States = {true};
        return A;
    };
    Conn().ExecSQL(u"TRUNCATE t"_s);
    Run(W,
        u"insert into nosuch values (1)\r\n;\r\ninsert into nosuch values (2)\r\n;\r\ninsert into t values (3)"_s);
    EXPECT_EQ(Errors, 2);
    EXPECT_EQ(Rows(), u"3"_s);
}

TEST_F(SqlRun, EachStatementHasItsSavepointInTheEditTransaction) {
    GlobalOption.UpdateToCommit = false;
    TfrmObject* O = Logon(u"public"_s);
    TfrmSQL* W = Open(O);
    Run(W, u"insert into t values (1)\r\n;\r\nselect a * 10 from t\r\n;\r\ninsert into nosuch values (2)"_s);
    const QList<TkxMsgRequest> R = Take();
    ASSERT_EQ(R.size(), 2);
    // The result opened before the failure stays readable.
    EXPECT_EQ(First(W->fraDatas.at(1)), u"10"_s);
    W->fraDatas.at(1)->qryData->Last();
    EXPECT_EQ(W->fraDatas.at(1)->qryData->RecordCount(), 1);
    EXPECT_TRUE(R[1].CheckCaptions.isEmpty());  // nothing follows the failing statement
    EXPECT_TRUE(O->dbsMain().InTransaction());
    EXPECT_FALSE(O->dbsMain().InFailedTransaction());
    EXPECT_EQ(Rows(), QString());  // not committed yet

    Main->Action(u"actDBCommit"_s)->trigger();
    EXPECT_EQ(Rows(), u"1"_s);
    EXPECT_TRUE(O->dbsMain().InTransaction());

    // Going on past a failure in the middle: the statements on both sides stay in the
    // transaction, and only the main window's COMMIT shows them to another session.
    Answer = [](const TkxMsgRequest& R) {
        TkxMsgAnswer A;
        if (R.CheckCaptions == QStringList{GoOn}) A.States = {true};
        return A;
    };
    Run(W,
        u"insert into t values (2)\r\n;\r\ninsert into nosuch values (0)\r\n;\r\ninsert into t values (3)"_s);
    EXPECT_EQ(Take().size(), 3);
    EXPECT_FALSE(O->dbsMain().InFailedTransaction());
    EXPECT_EQ(Rows(), u"1"_s);
    Main->Action(u"actDBCommit"_s)->trigger();
    EXPECT_EQ(Rows(), u"1,2,3"_s);
}

TEST_F(SqlRun, ATypedCommitOrRollbackBeginsAgain) {
    GlobalOption.UpdateToCommit = false;
    TfrmObject* O = Logon(u"public"_s);
    TfrmSQL* W = Open(O);
    Run(W, u"insert into t values (1)\r\n;\r\ncommit"_s);
    EXPECT_EQ(Rows(), u"1"_s);
    EXPECT_TRUE(O->dbsMain().InTransaction());
    Run(W, u"insert into t values (2)\r\n;\r\nrollback\r\n;\r\ninsert into t values (3)"_s);
    EXPECT_TRUE(O->dbsMain().InTransaction());
    Main->Action(u"actDBCommit"_s)->trigger();
    EXPECT_EQ(Rows(), u"1,3"_s);
    // A COMMIT of a failed transaction is a failure, and the next transaction begins.
    Take();
    kxtest::FailTransaction(O->dbsMain());
    ASSERT_TRUE(O->dbsMain().InFailedTransaction());
    Run(W, u"commit"_s);
    const QList<TkxMsgRequest> R = Take();
    ASSERT_EQ(R.size(), 1);
    EXPECT_EQ(R[0].Flags & 0xF0, unsigned(0x30));  // the warning of a failed statement
    EXPECT_TRUE(O->dbsMain().InTransaction());
    EXPECT_FALSE(O->dbsMain().InFailedTransaction());
}

TEST_F(SqlRun, UsePartialRunsOnlyTheSelection) {
    TfrmSQL* W = Open(Logon(u"public"_s));
    TkxMemo* M = W->fraMemo->txtSQL;
    for (bool Partial : {true, false}) {
        GlobalOption.UsePartial = Partial;
        M->Lines.SetText(u"select 1\r\n;\r\nselect 2"_s);
        M->SetSelStart(M->Lines.Text().indexOf(u"select 2"_s));
        M->SetSelLength(8);
        W->actExecExecute();
        EXPECT_EQ(W->pagData->count(), Partial ? 1 : 2);
        EXPECT_EQ(First(W->fraData), Partial ? u"2"_s : u"1"_s);
    }
}

TEST_F(SqlRun, EscapeCancelsARunningStatement) {
    TfrmSQL* W = Open(Logon(u"public"_s));
    QTimer::singleShot(400, W, [W] {
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(W->fraMemo->txtSQL, &Press);
    });
    QElapsedTimer T;
    T.start();
    Run(W, u"insert into t values (1)\r\n;\r\nselect pg_sleep(30)"_s);
    EXPECT_LT(T.elapsed(), 15000);
    const QList<TkxMsgRequest> R = Take();
    ASSERT_EQ(R.size(), 2);
    EXPECT_EQ(R[1].Flags & 0xF0, unsigned(0x30));
    EXPECT_TRUE(R[1].Text.contains(u"57014"_s) || R[1].Text.contains(u"cancel"_s) ||
                R[1].Text.contains(u"キャンセル"_s))
        << R[1].Text.toStdString();
    // The window runs again at once; the work before the cancelled statement stays.
    Run(W, u"select count(*) from t"_s);
    EXPECT_TRUE(Take().isEmpty());
    EXPECT_EQ(First(W->fraData), u"1"_s);
}

// A SELECT that fails on its first page, or is cancelled there, inside the edit transaction:
// its savepoint is rolled back, and closing its query later must not fail the transaction.
TEST_F(SqlRun, AFailedOrCancelledSelectLeavesTheEditTransactionUsable) {
    GlobalOption.UpdateToCommit = false;
    TfrmObject* O = Logon(u"public"_s);
    TfrmSQL* W = Open(O);
    auto Count = [&] {
        Run(W, u"select count(*) from t"_s);
        for (const TkxMsgRequest& M : Take()) ADD_FAILURE() << M.Text.toStdString();
        return First(W->fraData);
    };
    Run(W, u"insert into t values (1)\r\n;\r\nselect 1 / (a - 1) from t"_s);
    EXPECT_EQ(Take().size(), 2);
    EXPECT_EQ(Count(), u"1"_s);

    QTimer::singleShot(400, W, [W] {
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(W->fraMemo->txtSQL, &Press);
    });
    Run(W, u"insert into t values (2)\r\n;\r\nselect pg_sleep(30)"_s);
    EXPECT_EQ(Take().size(), 2);
    EXPECT_EQ(Count(), u"2"_s);

    ASSERT_FALSE(O->dbsMain().InFailedTransaction());  // a failed COMMIT shows a modal message
    EXPECT_EQ(Rows(), QString());
    Main->Action(u"actDBCommit"_s)->trigger();
    EXPECT_EQ(Rows(), u"1,2"_s);
}

}  // namespace
