// The DDL execution dialog against the sandbox server, with a caller that opens a transaction,
// runs the dialog, commits through it and rolls back on any exception.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

#include "controls/fddlexec.h"
#include "controls/kxmemo.h"
#include "controls/kxstdctl.h"
#include "core/kxreg.h"
#include "core/kxsub_fderror.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "ddlsteps.h"
#include "fakemainwindow.h"
#include "fakeobjectwindow.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "testenv.h"

namespace {

// Runs statement lists through the dialog on a temporary database and checks the log, the lines
// left over and what a second connection sees, which is only what was committed. The list here
// fails in its middle statement, so tests can tell what happens before, at and after an error.
// ShowWindow does not return while a run is going on or stopped, so anything to be done at a stop
// is armed beforehand and runs from a timer. Compile plays the caller, and TearDown removes
// dialogs, windows, connections and database in that order.
const QStringList Script{u"CREATE TABLE kx_a (id int)"_qs,        u";"_qs,
                         u"INSERT INTO kx_missing VALUES (1)"_qs, u";"_qs,
                         u"CREATE TABLE kx_c (id int)"_qs,        u";"_qs};
const QString Rollbacked = u"トランザクションがエラー状態のため、コミットされずにロールバックされました。"_qs;

// How the caller's transaction ended. Aborted also stands for an unexpected exception, but Compile
// then fails the test as well.
enum class TEnd { Committed, Aborted };

// A click as the window system delivers it, so that window modality applies.
void UserClick(QWidget* W) {
    // The native window handle exists only once the window has been shown. A click sent straight
    // to the widget would go past the modality check.
    QWindow* Handle = W->window()->windowHandle();
    QTest::mouseClick(Handle, Qt::LeftButton, Qt::NoModifier, W->mapTo(W->window(), W->rect().center()));
    QApplication::processEvents();
}

TkxMsgAnswer Answer(int Button) {
    TkxMsgAnswer A;
    A.Button = Button;
    return A;
}

class DdlExec : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        // The options and the error filter are global, so both are kept here and put back in
        // TearDown. InstallFDErrorFilter hands over the filter that was set before.
        SavedOption = GlobalOption;
        SavedFilter = InstallFDErrorFilter();
        Db = std::make_unique<kxtest::TPgTempDatabase>();
        Main = std::make_unique<kxtest::TFakeMainWindow>();
        Main->setGeometry(50, 50, 700, 500);
        Window = new kxtest::TFakeObjectWindow(*Db);
        Main->AddChild(Window);
        Main->show();
        // A second session on the same database; it can't see uncommitted work of the window's own
        // connection.
        Other = Db->Connect();
        TkxRegistry Reg;
        // Old window positions are removed, so position values found later were written by the
        // test itself.
        Reg.DeleteKey(SettingsKeyPath(u"GUI\\LOG"_qs));
    }
    void TearDown() override {
        // Dialogs left open go first, while the window and connection they worked with still
        // exist.
        for (TfrmDDLExec* F : TfrmDDLExec::OpenDialogs()) delete F;
        Other.reset();
        Main.reset();  // the connection window with it
        // PostgreSQL refuses to drop a database that still has sessions, so both connections are
        // gone before this.
        Db.reset();
        SetRaiseFDErrorProc(SavedFilter);
        GlobalOption = SavedOption;
    }

    TFDConnection& Session() { return Window->dbsMain(); }

    // Reads the first field of the first record as a number, so the query has to return one.
    static qint64 Count(TFDConnection& C, const QString& Sql) {
        TFDQuery Q(&C);
        Q.Open(Sql);
        const qint64 N = Q.Fields(0).AsLargeInt();
        Q.Close();
        return N;
    }
    // The answer depends on the connection: a table made in an open transaction exists for that
    // session but not yet for another. The name is looked up in all schemas.
    static bool Exists(TFDConnection& C, const QString& Table) {
        return Count(C, u"SELECT count(*) FROM pg_class WHERE relname = '"_qs + Table + u"'"_qs) == 1;
    }

    void Every(std::function<bool()> Step) { kxtest::EveryTick(Main.get(), std::move(Step)); }
    static TfrmDDLExec* Dialog() { return kxtest::LastDDLDialog(); }
    static bool Stopped(TfrmDDLExec* F) { return kxtest::DDLStopped(F); }
    static QString Log(TfrmDDLExec* F) { return F->txtLog->text(); }
    void ErrorStopOff() { kxtest::DDLErrorStopOff(Main.get()); }
    // Must be called before the run starts; the action then runs while ShowWindow is still waiting
    // at the error.
    void AtStop(std::function<void(TfrmDDLExec&)> Action) { kxtest::DDLAtStop(Main.get(), std::move(Action)); }

    // The caller of a compile: transaction, dialog, commit; roll back on any exception.
    TEnd Compile(QStringList& Lines, QStringList* Display = nullptr) {
        Session().StartTransaction();
        try {
            TfrmDDLExec::ShowWindow(Window, Lines, Display);
            // Inside the try block because the commit can raise the silent abort too, when the
            // server turns it into a rollback.
            TfrmDDLExec::CommitRun(Window);
            return TEnd::Committed;
        } catch (const EAbort&) {
            Session().Rollback();
            return TEnd::Aborted;
        } catch (...) {
            // The transaction is ended here as well, so that an unexpected exception does not
            // leave the session inside it.
            Session().Rollback();
            ADD_FAILURE() << "an exception other than the silent abort";
            return TEnd::Aborted;
        }
    }

    // What stop off and 継続 both give: one error, the rest committed.
    void ExpectOneErrorAndTheRestCommitted(TfrmDDLExec* F) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(F, nullptr);
        const QStringList Lines = Log(F).split(u"\r\n"_qs);
        EXPECT_EQ(Lines.count(u"《エラー》"_qs), 1);
        const qsizetype E = Lines.indexOf(u"《エラー》"_qs);
        ASSERT_GE(E, 0);
        ASSERT_LT(E + 1, Lines.size());
        // The server's message stands on the line right after the error marker.
        EXPECT_TRUE(Lines[E + 1].contains(u"relation \"kx_missing\" does not exist"_qs))
            << Lines[E + 1].toStdString();
        // After an error PostgreSQL refuses further statements in the transaction with this text.
        // Its absence shows that the failed statement was undone by itself before the rest ran.
        EXPECT_FALSE(Log(F).contains(u"current transaction is aborted"_qs));
        EXPECT_TRUE(Lines.contains(u"エラー: 1 件"_qs));
        EXPECT_EQ(F->ErrorCount(), 1);
        EXPECT_TRUE(Exists(*Other, u"kx_a"_qs));
        EXPECT_TRUE(Exists(*Other, u"kx_c"_qs));
        EXPECT_TRUE(F->isVisible());  // open because of the error
        EXPECT_EQ(F->btnCancel->text(), u"終了(&X)"_qs);
    }

    TkxOption SavedOption;
    TFDRaiseErrorProc SavedFilter;
    std::unique_ptr<kxtest::TPgTempDatabase> Db;
    std::unique_ptr<kxtest::TFakeMainWindow> Main;
    kxtest::TFakeObjectWindow* Window = nullptr;
    std::unique_ptr<TFDConnection> Other;
};

}  // namespace

TEST(DdlStatements, SplitAtLinesThatAreExactlyASemicolon) {
    struct Case {
        const char* Name;
        QStringList Lines;
        QStringList Statements;
    };
    // A separator is a line holding just the semicolon. A line with a space before it, or b; with
    // the semicolon at its end, stays part of the statement, and the lines of one statement are
    // joined by LF.
    const Case Cases[] = {
        {"blank before the semicolon separates nothing", {u"a"_qs, u" ;"_qs, u"b"_qs}, {u"a\n ;\nb"_qs}},
        {"empty statements are skipped", {u";"_qs, u";"_qs, u"a"_qs}, {u"a"_qs}},
        {"no lines, no statement", {}, {}},
        {"inner blank line kept, LF joins", {u"a"_qs, u""_qs, u"b"_qs, u";"_qs}, {u"a\n\nb"_qs}},
        {"blank-only statement skipped",
         {u"a"_qs, u";"_qs, u"  "_qs, u";"_qs, u"b;"_qs},
         {u"a"_qs, u"b;"_qs}},
    };
    for (const Case& C : Cases) EXPECT_EQ(DDLSplitStatements(C.Lines), C.Statements) << C.Name;

    QStringList Lines{u"a"_qs, u";"_qs, u"b"_qs, u";"_qs};
    // The separator line is removed with the statement, so the next call starts at b.
    EXPECT_EQ(DDLTakeStatement(Lines), QStringList{u"a"_qs});
    EXPECT_EQ(Lines, (QStringList{u"b"_qs, u";"_qs}));  // the list is consumed as it goes
}

TEST_F(DdlExec, ErrorStopOffGoesOnInsideTheCallersTransaction) {
    QStringList Lines = Script;
    ErrorStopOff();
    EXPECT_EQ(Compile(Lines), TEnd::Committed);
    // The caller's list is used up by the run, including the statement that failed.
    EXPECT_TRUE(Lines.isEmpty());
    ExpectOneErrorAndTheRestCommitted(Dialog());
}

TEST_F(DdlExec, ErrorStopWaitsAndContinueRunsTheRestInTheSameTransaction) {
    QStringList Lines = Script;
    QStringList AtTheStop;
    bool Focused = false;
    AtStop([&](TfrmDDLExec& F) {
        // A copy taken during the stop: the failed statement is already out of the list and only
        // the third one with its semicolon is left.
        AtTheStop = Lines;
        Focused = F.focusWidget() == F.btnOK;
        // The caller's code has not gone on: nothing is committed yet.
        EXPECT_FALSE(Exists(*Other, u"kx_a"_qs));
        F.btnOK->click();
        F.btnOK->click();  // a second press starts nothing
    });
    EXPECT_EQ(Compile(Lines), TEnd::Committed);
    EXPECT_EQ(AtTheStop, (QStringList{u"CREATE TABLE kx_c (id int)"_qs, u";"_qs}));
    EXPECT_TRUE(Focused);
    // This is the proof for the double click above: the remaining statement was run once.
    EXPECT_EQ(Window->ExecutedSQL().count(u"CREATE TABLE kx_c (id int)"_qs), 1);
    ExpectOneErrorAndTheRestCommitted(Dialog());
}

TEST_F(DdlExec, CloseAtTheStopAbortsAndTheCallerRollsBack) {
    QStringList Lines = Script;
    // The first question is answered with No. The action below changes the answer in the same
    // scope, so one list records both questions.
    TkxMsgAnswerScope Answers(Answer(IDNO));
    bool OpenAfterNo = false;
    AtStop([&](TfrmDDLExec& F) {
        QTest::keyClick(&F, Qt::Key_Escape);  // asks like the close box; No keeps it
        // After No the dialog must still be visible and still be stopped, not carry on with the
        // script.
        OpenAfterNo = F.isVisible() && Stopped(&F);
        Answers.Answer.Button = IDYES;
        F.close();
    });
    EXPECT_EQ(Compile(Lines), TEnd::Aborted);
    EXPECT_TRUE(OpenAfterNo);
    ASSERT_EQ(Answers.Requests.size(), 2);
    EXPECT_EQ(Answers.Requests[0].Text, u"処理を中断しますか？"_qs);
    // No is the default button, so a stray Return does not abort the run.
    EXPECT_EQ(Answers.Requests[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(Lines, (QStringList{u"CREATE TABLE kx_c (id int)"_qs, u";"_qs}));
    EXPECT_EQ(Window->ExecutedSQL().count(u"CREATE TABLE kx_c (id int)"_qs), 0);
    // The session itself does not see the table either, so the work was rolled back and is not
    // just uncommitted.
    EXPECT_FALSE(Exists(Session(), u"kx_a"_qs));
    EXPECT_FALSE(Exists(*Other, u"kx_a"_qs));
    EXPECT_FALSE(Exists(*Other, u"kx_c"_qs));
    EXPECT_TRUE(TfrmDDLExec::OpenDialogs().isEmpty());
}

TEST_F(DdlExec, WithoutACallerTransactionEachStatementCommitsByItself) {
    QStringList Lines = Script;
    TkxMsgAnswerScope Answers(Answer(IDYES));
    AtStop([](TfrmDDLExec& F) { F.btnCancel->click(); });
    // ShowWindow is called without StartTransaction. The first table was therefore committed on
    // its own and survives the abort, while the third statement never ran.
    EXPECT_THROW(TfrmDDLExec::ShowWindow(Window, Lines), EAbort);
    EXPECT_TRUE(Exists(*Other, u"kx_a"_qs));
    EXPECT_FALSE(Exists(*Other, u"kx_c"_qs));
    EXPECT_EQ(Window->ExecutedSQL().count(u"CREATE TABLE kx_c (id int)"_qs), 0);
    EXPECT_FALSE(Session().InTransaction());
}

TEST_F(DdlExec, PendingEditsOfTheLogonTransactionSurviveBothWays) {
    for (const bool StopOn : {false, true}) {
        SCOPED_TRACE(StopOn ? "error stop on, then closed" : "error stop off");
        // Clears what the previous round left: kx_p is created before BEGIN, so the ROLLBACK at
        // the end does not remove it.
        Session().ExecSQL(u"DROP TABLE IF EXISTS kx_a, kx_c, kx_p"_qs);
        Session().ExecSQL(u"CREATE TABLE kx_p (id int)"_qs);
        // Compile now starts its transaction inside one that is already open, so its commit or
        // rollback may settle only its own part.
        Session().ExecSQL(u"BEGIN"_qs);  // the logon's BEGIN while UpdateToCommit is off
        Window->ExecuteSQL(u"INSERT INTO kx_p VALUES (1)"_qs);

        QStringList Lines = Script;
        TkxMsgAnswerScope Answers(Answer(IDYES));
        if (StopOn)
            AtStop([](TfrmDDLExec& F) { F.close(); });
        else
            ErrorStopOff();
        EXPECT_EQ(Compile(Lines), StopOn ? TEnd::Aborted : TEnd::Committed);

        // Both ways the outer transaction must still be open and usable, since it belongs to the
        // logon and not to the run.
        EXPECT_TRUE(Session().InTransaction());
        EXPECT_FALSE(Session().InFailedTransaction());
        // Continuing keeps the tables visible to the session; closing at the stop undoes them.
        EXPECT_EQ(Exists(Session(), u"kx_a"_qs), !StopOn);
        EXPECT_EQ(Exists(Session(), u"kx_c"_qs), !StopOn);
        // The row inserted before the run is there in both rounds; a full rollback would have lost
        // it.
        EXPECT_EQ(Count(Session(), u"SELECT count(*) FROM kx_p"_qs), 1);
        EXPECT_FALSE(Exists(*Other, u"kx_a"_qs));  // nothing is seen before COMMIT
        EXPECT_EQ(Count(*Other, u"SELECT count(*) FROM kx_p"_qs), 0);
        Session().ExecSQL(u"ROLLBACK"_qs);
        // Removed so that the next round does not pick up the dialog of this one.
        for (TfrmDDLExec* F : TfrmDDLExec::OpenDialogs()) delete F;
    }
}

TEST_F(DdlExec, ListedCommitTakesTheSavepointWithItWithoutAnError) {
    // The COMMIT in the list ends the caller's transaction and any savepoint in it. The table
    // after it is then committed by itself, and the final commit has to cope with no transaction
    // being open.
    QStringList Lines{u"CREATE TABLE kx_a (id int)"_qs, u";"_qs, u"COMMIT"_qs, u";"_qs,
                      u"CREATE TABLE kx_c (id int)"_qs, u";"_qs};
    EXPECT_EQ(Compile(Lines), TEnd::Committed);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Dialog()->ErrorCount(), 0);
    EXPECT_TRUE(Exists(*Other, u"kx_a"_qs));
    EXPECT_TRUE(Exists(*Other, u"kx_c"_qs));
    EXPECT_FALSE(Session().InTransaction());
}

TEST_F(DdlExec, CommitTurnedIntoRollbackIsAFailure) {
    QStringList Lines{u"CREATE TABLE kx_a (id int)"_qs, u";"_qs};
    Session().StartTransaction();
    TfrmDDLExec::ShowWindow(Window, Lines);
    // The run has ended without an error, and the transaction is broken only now. PostgreSQL
    // answers COMMIT in a failed transaction with a rollback and no error, so CommitRun has to
    // notice the difference itself.
    kxtest::FailTransaction(Session());
    TkxMsgAnswerScope Answers;
    EXPECT_THROW(TfrmDDLExec::CommitRun(Window), EAbort);
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_TRUE(Answers.Requests[0].Text.contains(Rollbacked)) << Answers.Requests[0].Text.toStdString();
    EXPECT_EQ(Answers.Requests[0].Flags & MB_ICONMASK, MB_ICONERROR);
    TfrmDDLExec* F = Dialog();
    ASSERT_NE(F, nullptr);
    EXPECT_TRUE(Log(F).contains(u"《エラー》\r\n"_qs));
    EXPECT_TRUE(Log(F).contains(Rollbacked));
    // The run itself had no errors, so the count of 1 comes from the commit.
    EXPECT_EQ(F->ErrorCount(), 1);
    EXPECT_NO_THROW(Session().Rollback());  // the caller's rollback ends quietly
    EXPECT_FALSE(Session().InTransaction());
    EXPECT_FALSE(Exists(*Other, u"kx_a"_qs));
}

TEST_F(DdlExec, AllSucceedLogsEachStatementAndTheSummary) {
    for (const bool CloseDDL : {false, true}) {
        SCOPED_TRACE(CloseDDL ? "CloseDDL on" : "CloseDDL off");
        Session().ExecSQL(u"DROP TABLE IF EXISTS kx_a, kx_c, kx_missing"_qs);
        // The table missing in other tests exists here, so all three statements succeed.
        Session().ExecSQL(u"CREATE TABLE kx_missing (id int)"_qs);
        GlobalOption.CloseDDL = CloseDDL;
        QStringList Lines = Script;
        EXPECT_EQ(Compile(Lines), TEnd::Committed);
        EXPECT_TRUE(Exists(*Other, u"kx_c"_qs));
        EXPECT_EQ(Count(*Other, u"SELECT count(*) FROM kx_missing"_qs), 1);
        TfrmDDLExec* F = Dialog();
        if (CloseDDL) {
            // With CloseDDL on and no error, nothing of the dialog is left to look at, so the log
            // is checked in the other round only.
            EXPECT_EQ(F, nullptr);  // closed itself
            continue;
        }
        ASSERT_NE(F, nullptr);
        // Each statement gives three lines, its text, the success marker and a blank one, and the
        // two summary lines follow.
        EXPECT_EQ(Log(F).split(u"\r\n"_qs),
                  (QStringList{u"CREATE TABLE kx_a (id int)"_qs, u"《正常終了》"_qs, u""_qs,
                               u"INSERT INTO kx_missing VALUES (1)"_qs, u"《正常終了》"_qs, u""_qs,
                               u"CREATE TABLE kx_c (id int)"_qs, u"《正常終了》"_qs, u""_qs,
                               u"スクリプト実行が完了しました。"_qs, u"エラー: 0 件"_qs}));
        EXPECT_EQ(F->btnCancel->text(), u"終了(&X)"_qs);
        F->close();  // ended: no question
        EXPECT_TRUE(TfrmDDLExec::OpenDialogs().isEmpty());
    }
}

TEST_F(DdlExec, EmptyListShowsTheSummaryAtOnce) {
    QStringList Lines;
    TfrmDDLExec::ShowWindow(Window, Lines);
    ASSERT_NE(Dialog(), nullptr);
    // With no statement in the list the log holds only the summary, without a marker or blank line
    // before it.
    EXPECT_EQ(Log(Dialog()), u"スクリプト実行が完了しました。\r\nエラー: 0 件"_qs);
}

TEST_F(DdlExec, FailingSingleStatementsAreErrors) {
    struct Case {
        QString Sql;
        QStringList NotCreated;
    };
    // The first fails because there is no such cursor. The second puts two commands into one
    // entry, which must fail as a whole and create neither table.
    const Case Cases[] = {
        {u"CLOSE kx_nocursor"_qs, {}},
        {u"CREATE TABLE kx_x (a int); CREATE TABLE kx_y (a int)"_qs, {u"kx_x"_qs, u"kx_y"_qs}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Sql.toStdString());
        // There is no closing semicolon line; the end of the list ends the statement.
        QStringList Lines{C.Sql};
        ErrorStopOff();
        EXPECT_EQ(Compile(Lines), TEnd::Committed);
        TfrmDDLExec* F = Dialog();
        ASSERT_NE(F, nullptr);
        EXPECT_TRUE(Log(F).startsWith(C.Sql + u"\r\n《エラー》\r\n"_qs)) << Log(F).toStdString();
        EXPECT_EQ(F->ErrorCount(), 1);
        for (const QString& T : C.NotCreated) EXPECT_FALSE(Exists(*Other, T));
        delete F;
    }
}

TEST_F(DdlExec, CloseDuringAStatementCancelsItAndStartsNothingMore) {
    QStringList Lines{u"SELECT pg_sleep(30)"_qs, u";"_qs, u"CREATE TABLE kx_after (a int)"_qs, u";"_qs};
    TkxMsgAnswerScope Answers(Answer(IDYES));
    ErrorStopOff();
    QElapsedTimer Closed;
    // The step returns false until the dialog exists and its statement is running, and true once
    // it has closed the dialog.
    Every([&] {
        TfrmDDLExec* F = Dialog();
        if (!F || !Session().Busy()) return false;
        QTest::qWait(100);  // the statement is on the server
        // The clock starts just before the close, so it measures the cancelling and not the start
        // of the run.
        Closed.start();
        F->close();
        return true;
    });
    // Turns null when the dialog is deleted, so the test can tell a hidden dialog from a deleted
    // one after ShowWindow has thrown.
    QPointer<TfrmDDLExec> F;
    Every([&] {
        F = Dialog();
        return !F.isNull();
    });
    EXPECT_THROW(TfrmDDLExec::ShowWindow(Window, Lines), EAbort);
    ASSERT_TRUE(Closed.isValid());
    EXPECT_LT(Closed.elapsed(), 5000);  // far from the 30 seconds
    EXPECT_EQ(Window->ExecutedSQL().count(u"CREATE TABLE kx_after (a int)"_qs), 0);
    // The cancelled statement had already been taken from the list; the one after it was not
    // touched.
    EXPECT_EQ(Lines, (QStringList{u"CREATE TABLE kx_after (a int)"_qs, u";"_qs}));
    ASSERT_FALSE(F.isNull());  // deleted only later, once the run has left it
    EXPECT_TRUE(Log(F).contains(u"《エラー》"_qs));
    EXPECT_EQ(F->ErrorCount(), 1);
    EXPECT_FALSE(F->isVisible());
    EXPECT_FALSE(Session().Busy());
    // A query that returns its value shows that no leftover of the cancelled statement is in the
    // way.
    EXPECT_EQ(Count(Session(), u"SELECT 1"_qs), 1);  // the connection is usable again
}

TEST_F(DdlExec, DisplayCopyKeepsThePasswordOutOfTheLog) {
    // Roles belong to the whole server and not to one database, so the name takes in that of the
    // temporary database to stay distinct.
    const QString Role = u"kx_r_"_qs + Db->Name();
    struct TDropRole {
        TFDConnection& C;
        QString Role;
        // Dropping the database would not remove the role. This runs when the test body ends,
        // before TearDown closes the session it needs.
        ~TDropRole() { C.ExecSQL(u"DROP ROLE IF EXISTS "_qs + Role); }
    } Drop{Session(), Role};
    // The password is also used as a date in the second statement. That is no valid date, so the
    // server's error quotes it, and the log must hide it there too.
    const QStringList Real{u"CREATE ROLE "_qs + Role + u" LOGIN PASSWORD 'secret1'"_qs, u";"_qs,
                           u"ALTER ROLE "_qs + Role + u" VALID UNTIL 'secret1'"_qs, u";"_qs};
    const QStringList Shown{u"CREATE ROLE "_qs + Role + u" LOGIN PASSWORD '********'"_qs, u";"_qs,
                            u"ALTER ROLE "_qs + Role + u" VALID UNTIL '********'"_qs, u";"_qs};
    for (int Run = 1; Run <= 2; ++Run) {
        SCOPED_TRACE(Run);
        // The two lists must match line by line: Real is what is executed and Shown is what is
        // logged for it.
        QStringList Lines = Real, Display = Shown;
        ErrorStopOff();
        EXPECT_EQ(Compile(Lines, &Display), TEnd::Committed);
        EXPECT_TRUE(Display.isEmpty());
        TfrmDDLExec* F = Dialog();
        ASSERT_NE(F, nullptr);
        EXPECT_FALSE(Log(F).contains(u"secret1"_qs)) << Log(F).toStdString();
        EXPECT_TRUE(Log(F).contains(u"'********'"_qs));
        // The second statement fails with the server quoting the value; the second run's
        // CREATE fails because the role exists.
        EXPECT_EQ(F->ErrorCount(), Run);
        delete F;
    }
    TFDConnection Logon;
    Db->FillParams(Logon.Params());
    Logon.Params().SetValue(u"User_Name"_qs, Role);
    Logon.Params().SetValue(u"Password"_qs, u"secret1"_qs);
    // Logging on with the real password proves that the masked text went to the log only and was
    // not what the server received.
    EXPECT_NO_THROW(Logon.Open());
    Logon.Close();
}

TEST_F(DdlExec, MainWindowTakesNoInputWhileTheDialogIsOpen) {
    auto* Child = new QPushButton(u"child"_qs);
    int Clicks = 0;
    QObject::connect(Child, &QPushButton::clicked, [&] { ++Clicks; });
    Main->AddChild(Child)->show();
    QApplication::processEvents();

    QStringList Lines = Script;
    TkxMsgAnswerScope Answers(Answer(IDYES));
    bool Waiting = false, DialogTookInput = false;
    AtStop([&](TfrmDDLExec& F) {
        Waiting = Main->cursor().shape() == Qt::WaitCursor;
        // Sent through the window system so that the open dialog can block it; the same kind of
        // click on the dialog's own box must get through.
        UserClick(Child);
        const bool Before = F.chkErrorStop->isChecked();
        UserClick(F.chkErrorStop);
        DialogTookInput = F.chkErrorStop->isChecked() != Before;
        F.close();
    });
    EXPECT_EQ(Compile(Lines), TEnd::Aborted);
    EXPECT_TRUE(Waiting);
    EXPECT_TRUE(DialogTookInput);
    EXPECT_EQ(Clicks, 0);
    QApplication::processEvents();
    UserClick(Child);
    // The button counts once the dialog is gone, so the zero above came from the blocking and not
    // from a click that missed.
    EXPECT_EQ(Clicks, 1);
    EXPECT_NE(Main->cursor().shape(), Qt::WaitCursor);
    TkxRegistry Reg;
    // SetUp deleted this key, so the position values were stored by the dialog that has just
    // closed.
    ASSERT_TRUE(Reg.OpenKey(SettingsKeyPath(u"GUI\\LOG"_qs), false));
    for (const QString& Name : {u"Left"_qs, u"Top"_qs, u"Width"_qs, u"Height"_qs})
        EXPECT_TRUE(Reg.ValueExists(Name)) << Name.toStdString();
}

TEST_F(DdlExec, WaitProcReturnsOnlyAfterTheLastDialogClosed) {
    TfrmDDLExec::WaitProc();  // none open: returns at once
    QStringList First{u"SELECT 1"_qs}, Second{u"SELECT 2"_qs};
    TfrmDDLExec::ShowWindow(Window, First);
    TfrmDDLExec::ShowWindow(Window, Second);
    // Both runs have finished, yet their dialogs stay open until they are closed.
    ASSERT_EQ(TfrmDDLExec::OpenDialogs().size(), 2);
    // The start value of -1 shows whether the second timer ran at all.
    int Ticks = 0, OpenWhenLastClosed = -1;
    QTimer Tick;
    QObject::connect(&Tick, &QTimer::timeout, [&] { ++Ticks; });
    Tick.start(5);
    QTimer::singleShot(100, [] { TfrmDDLExec::OpenDialogs().first()->close(); });
    QTimer::singleShot(200, [&] {
        // Read before closing, so it counts the dialog about to go: one is left at this point, and
        // WaitProc must still be waiting for it.
        OpenWhenLastClosed = int(TfrmDDLExec::OpenDialogs().size());
        TfrmDDLExec::OpenDialogs().first()->close();
    });
    TfrmDDLExec::WaitProc();
    EXPECT_EQ(OpenWhenLastClosed, 1);
    EXPECT_TRUE(TfrmDDLExec::OpenDialogs().isEmpty());
    // The timer can tick only if events are handled during the wait. At 5 ms over some 200 ms
    // about 40 ticks are possible, so 5 leaves room for a slow machine.
    EXPECT_GT(Ticks, 5);
}
