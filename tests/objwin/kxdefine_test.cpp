// The definition-window frame through a kind-45 test window on it, opened by a real
// connection window of a real main window against the sandbox server: duplicates, the compile
// pipeline with the real execution dialog and DDL history, the delete command, window
// settings, the tab question and the script skeleton.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include "controls/fddlexec.h"
#include "controls/fddlpreview.h"
#include "controls/kxstdctl.h"
#include "core/kxreg.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"
#include "core/kxsub_records.h"
#include "dbcapture.h"
#include "ddlsteps.h"
#include "main/fobject_fixture.h"
#include "main/fobject_open.h"
#include "main/script_writer.h"
#include "modalsteps.h"
#include "objwin/table/kxdefine.h"
#include "platform/encoding/encoding.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"
#include "testroles.h"

using namespace Qt::StringLiterals;

// Drives definition windows the way a user would and checks what reaches the server, the disk, the
// settings and the message boxes. A test logs on, opens a window through the connection window's
// OpenObject, hands the window the statement list its compile should run, marks it modified and
// triggers a command. The fixture redirects errors into a list, and scoped objects answer message
// boxes and record the SQL sent. A second connection reads the result, so it sees committed work
// only. Dialog actions must be armed before the command is triggered, because the trigger returns
// only after the dialog has closed.
static void PrintTo(const QString& S, std::ostream* Out) {
    *Out << '"' << S.toStdString() << '"';
}

namespace {

// A table window reduced to the frame: its statements are the lines it is given, its loader
// counts its runs and reads the table's comment, its script is that comment.
class TTestDefine : public TkxDefineForm {
    Q_OBJECT
public:
    // Assigning tabData tells the frame which page serves the data mode, so opening with omData
    // lands on the second page. No page is assigned for the source mode, which lets the tab test
    // check the fallback to the definition page.
    TTestDefine(TfrmObjectIntf* AOwner, TSourceMode Mode) : TkxDefineForm(AOwner, okTable, Mode) {
        tabSecond = AddPage(u"tabSecond"_s, u"二番目"_s);
        tabData = tabSecond;
    }

    // Handed to the compile unchanged by BuildStatements. An empty list, or one with blank entries
    // only, counts as no change.
    QStringList Statements;
    // Counts runs at their start, failed ones included. Tests compare it with a value taken
    // earlier to prove that a command did or did not reload.
    int Loads = 0;
    QString Comment;
    bool LoadFailed = false;
    QWidget* tabSecond;

protected:
    // Finds the object by the schema and name now in the controls, so both must be filled before
    // it runs. A new window skips the query and ends with an empty comment.
    void LoadObject() override {
        ++Loads;
        Comment.clear();
        if (!IsNew()) {
            // obj_description gives NULL for a table without a comment, but the row still comes
            // back. An empty result therefore means that the table itself does not exist, not that
            // it lacks a comment.
            TFDQuery& Q = ObjectWindow()->OpenSQL(
                u"SELECT obj_description(C.oid, 'pg_class') FROM pg_class AS C"
                " JOIN pg_namespace AS N ON N.oid = C.relnamespace WHERE N.nspname = :S AND C.relname = :N"_s,
                {cmbSchema->Text(), txtName->text()});
            if (Q.Eof()) {
                // A hidden instance writes scripts with nobody in front of it, so it fails without
                // a box; the abort below still ends the load.
                if (!IsHiddenInstance()) ShowMsg(u"定義情報を読み込めませんでした。"_s, MB_ICONERROR);
                SetModified(false);
                Abort();
            }
            Comment = Q.Fields(0).AsString();
        }
        // Reached only for a new window or a table that was found; a failed load has already left
        // through Abort.
        cmbSchema->Save();
        txtName->Save();
        SetModified(false);
    }
    void BuildStatements(QStringList& SQL) override { SQL = Statements; }
    // Written whatever the window state is. The size test looks for this 123 to show that settings
    // were saved even when width and height were left out.
    void SaveMoreSettings(TkxRegistry& Reg) override { Reg.WriteInteger(u"ConstHeight"_s, 123); }
    // Relies on LoadObject having filled Comment. The empty middle line is deliberate: it is the
    // line that the NullLine script option removes. Identifiers and the comment are quoted, so
    // names with dots or quotes stay one identifier.
    QStringList ScriptLines() const override {
        return {u"-- "_s + txtName->text(), QString(), u"COMMENT ON TABLE "_s + QuoteRawIdent(cmbSchema->Text()) +
                                                          u'.' + QuoteRawIdent(txtName->text()) + u" IS "_s +
                                                          QuoteLiteral(Comment) + u';'};
    }
};

// Registers the test window as the table class for its lifetime: OpenObject opens it, the
// DDL history writes through the test writer.
struct TTestDefineScope {
    // The frame looks windows up by class name, so registering under the table class makes a plain
    // OpenObject with okTable create the test window. GetScript supplies the text of the before
    // and after history files.
    TTestDefineScope() {
        TkxDefinitionWindow Entry;
        Entry.Create = TkxTableWindowCreate([](TfrmObjectIntf* AOwner, const QString& Schema,
                                               const QString& ObjectName, TOpenMode OpenMode, int) -> QWidget* {
            return TkxDefineForm::OpenWindow<TTestDefine>(AOwner, okTable,
                                                          TkxDefineTarget{Schema, ObjectName, {}, {}, OpenMode});
        });
        Entry.GetScript = kxtest::TestTableWriter;
        RegisterDefinitionWindow(u"TfrmTable"_s, Entry);
    }
    // Puts an empty entry in place, so no later open calls back into the test window.
    ~TTestDefineScope() { RegisterDefinitionWindow(u"TfrmTable"_s, {}); }
};

// Counts the WM_REFRESHLIST messages a window receives.
class TRefreshCounter : public QObject {
public:
    using QObject::QObject;
    int Count = 0;

protected:
    // Returns false so that the message still reaches the window; counting must not change what
    // the window does with it.
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == MessageEventType(WM_REFRESHLIST)) ++Count;
        return false;
    }
};

// The middle statement fails because s1.kx_missing is never created. The statements around it
// touch two different tables, so a test can tell separately whether the work before the failure
// and the work after it was kept. Each terminator is an entry of its own.
const QStringList Script{u"COMMENT ON TABLE s1.t_plain IS 'x'"_s, u";"_s,
                         u"INSERT INTO s1.kx_missing VALUES (1)"_s, u";"_s,
                         u"COMMENT ON TABLE s1.t_ref IS 'y'"_s, u";"_s};

class DefineFrame : public kxtest::ConnectionWindow {
protected:
    void SetUp() override {
        ConnectionWindow::SetUp();
        // A fatal failure or a skip in the base SetUp only leaves that function, so it has to be
        // checked here before the connection is used.
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(Dir.isValid());
        Conn().ExecSQL(u"CREATE SCHEMA s1"_s);
        Conn().ExecSQL(u"CREATE TABLE s1.t_plain (id serial PRIMARY KEY, a int)"_s);
        Conn().ExecSQL(u"CREATE TABLE s1.t_ref (id int)"_s);
        Conn().ExecSQL(u"CREATE TABLE s1.t_del (id int)"_s);
        // The view depends on t_del, so a plain DROP TABLE is refused and only CASCADE can remove
        // the table.
        Conn().ExecSQL(u"CREATE VIEW s1.v_del AS SELECT id FROM s1.t_del"_s);
        Conn().ExecSQL(u"CREATE SCHEMA \"s.x\""_s);
        // Dots inside both names would split wrongly if the window joined schema and name and
        // parsed them again.
        Conn().ExecSQL(u"CREATE TABLE \"s.x\".\"t.y\" (\"Id\" int)"_s);
        // The table's real name is Del "Me", with a space and double quotes; the doubled quotes
        // are SQL escaping.
        Conn().ExecSQL(u"CREATE TABLE \"s.x\".\"Del \"\"Me\"\"\" (id int)"_s);
        Conn().ExecSQL(u"COMMENT ON TABLE s1.t_plain IS 'old'"_s);
        Conn().ExecSQL(u"COMMENT ON TABLE s1.t_ref IS 'old'"_s);
        // Value 2 makes the history files UTF-8, as the script test's cases show for the same
        // option.
        GlobalOption.Encoding = 2;
        // With the preview off, a compile goes straight to the execution dialog. The preview test
        // turns it on for itself.
        GlobalOption.ShowDDL = false;
        GlobalOption.CloseDDL = true;
        GlobalOption.SaveBeforeSrc = GlobalOption.SaveAfterSrc = true;
        GlobalOption.SaveBeforeSrcDialog = GlobalOption.SaveAfterSrcDialog = false;
        GlobalOption.SaveBeforeSrcRenum = GlobalOption.SaveAfterSrcRenum = false;
        GlobalOption.SaveBeforeSrcHead = GlobalOption.SaveAfterSrcHead = false;
        // Both directories end in a slash because the tests append paths such as
        // s1/TABLE/t_plain.SQL directly.
        GlobalOption.SaveBeforeSrcDir = Before = Dir.path() + u"/before/"_s;
        GlobalOption.SaveAfterSrcDir = After = Dir.path() + u"/after/"_s;
        GlobalScriptOption.NameTable.clear();
        GlobalScriptOption.NullLine = false;
        TkxRegistry Reg;
        // Removes window settings left by an earlier test, which would otherwise decide the size
        // of new windows and satisfy the checks on written values.
        Reg.DeleteKey(SettingsKeyPath(u"GUI\\TABLE"_s));
        Main->resize(1100, 800);
        Main->show();
        Errors.clear();
        // Errors that reach the application's handler are collected instead of shown. The routine
        // captures the fixture, so TearDown has to clear it before the fixture goes away.
        SetShowExceptionRoutine([this](std::exception_ptr E) { Errors << ExceptionText(E); });
        // A session of its own, outside the windows' transactions: what it reads has been
        // committed.
        Other = NewConnection();
    }
    void TearDown() override {
        for (TfrmDDLExec* F : TfrmDDLExec::OpenDialogs()) delete F;
        // Main can be null when the base SetUp did not get that far.
        if (Main)
            for (TTestDefine* F : Windows()) F->SetModified(false);  // no close question
        SetShowExceptionRoutine({});
        Other.reset();
        // Roles belong to the whole server rather than to one database, so they need dropping
        // explicitly. This runs on the superuser connection and so must come before that
        // connection is closed.
        if (Super) kxtest::DropTestRoles(*Super, OtherRoles);
        Super.reset();
        ConnectionWindow::TearDown();
    }

    // Logs on with the options as they are now (UpdateToCommit decides the logon's BEGIN).
    TfrmObject* LogonNow() {
        TfrmObject* W = Logon(u"public"_s);
        QCoreApplication::processEvents();
        return W;
    }
    // Returns null when no new window was made, either because the object already had one for this
    // logon or because the load was aborted. An empty name asks for a new object. Pending events
    // are processed first, so the window has settled when the test looks at it.
    TTestDefine* Open(TfrmObject* W, const QString& Schema, const QString& Name, TOpenMode Mode = omDefine) {
        QWidget* Form = W->OpenObject(okTable, Schema, Name, Mode, false, 0, TOid(), QString());
        QCoreApplication::processEvents();
        return qobject_cast<TTestDefine*>(Form);
    }
    QList<TTestDefine*> Windows() const {
        QList<TTestDefine*> R;
        for (QWidget* W : Main->MDIChildren())
            if (auto* F = qobject_cast<TTestDefine*>(W)) R << F;
        return R;
    }
    // Null as well when the active window is of another kind, such as the connection window.
    TTestDefine* Active() const {
        QMdiSubWindow* Sub = Main->mdiArea()->activeSubWindow();
        return Sub ? qobject_cast<TTestDefine*>(Sub->widget()) : nullptr;
    }
    // The name is placed in the SQL as it stands and parsed by regclass, so a name needing quotes
    // must arrive quoted. Reading through the second connection shows the committed comment only.
    QString CommentOf(const QString& Table) {
        return Scalar(*Other, u"SELECT obj_description('"_s + Table + u"'::regclass, 'pg_class')"_s);
    }
    static QByteArray Read(const QString& Path) {
        QFile F(Path);
        // The marker text keeps a missing file distinct from an empty one in a comparison and in
        // the failure output.
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("(missing)");
    }
    static TfrmDDLExec* Dialog() { return kxtest::LastDDLDialog(); }
    void AtStop(std::function<void(TfrmDDLExec&)> Action) { kxtest::DDLAtStop(Main.get(), std::move(Action)); }
    void ErrorStopOff() { kxtest::DDLErrorStopOff(Main.get()); }
    // Closes the dialog once its run has ended; a close refused while long work runs (an
    // object list reloading) is tried again.
    void CloseWhenFinished() {
        // The step repeats until it returns true. The caption on the button shows that the run has
        // ended, and a refused close returns false, which leads to another try.
        kxtest::EveryTick(Main.get(), [] {
            TfrmDDLExec* F = Dialog();
            return F && F->btnCancel->text() == u"終了(&X)"_s && F->close();
        });
    }
    // An edit: modified, and the commands follow at once (as the idle update would).
    static void Modify(TTestDefine* F) {
        F->SetModified(true);
        F->actList->UpdateActions();
    }
    static int Rollbacks(const kxtest::TStatementCapture& Sent) {
        // Matches the whole text, so a rollback to a savepoint is not counted, only the end of a
        // whole transaction.
        return int(Sent.Texts().count(u"ROLLBACK"_s));
    }
    static TkxMsgAnswer Answer(int Button, QList<bool> States = {}) {
        TkxMsgAnswer A;
        A.Button = Button;
        A.States = States;
        return A;
    }
    static QStringList Texts(const TkxMsgAnswerScope& S) {
        QStringList R;
        for (const TkxMsgRequest& Q : S.Requests) R << Q.Text;
        return R;
    }

    TTestDefineScope Scope;
    QTemporaryDir Dir;
    QString Before, After;
    QStringList Errors;
    std::unique_ptr<TFDConnection> Other;
    std::unique_ptr<TFDConnection> Super;
    // Names are stored already quoted, ready for the DROP.
    QStringList OtherRoles;
};

TEST_F(DefineFrame, OneWindowPerObjectAndOwnerAndAnyNumberOfNewOnes) {
    TfrmObject* W = LogonNow();
    const auto& P = W->dbsMain().Params();
    // The title ends with database, server and port but no user, which is why two logons to one
    // database give equal titles further down.
    const QString At = u" @ "_s + P.Value(u"Database"_s) + u'/' + P.Value(u"Server"_s) + u':' + P.Value(u"Port"_s);

    TTestDefine* Plain = Open(W, u"s1"_s, u"t_plain"_s);
    ASSERT_NE(Plain, nullptr);
    EXPECT_EQ(Plain->windowTitle(), u"TABLE - s1.t_plain"_s + At);
    EXPECT_EQ(Plain->TaskCaption(), u"t_plain"_s);
    // The name of an existing object is locked; only a new object lets it be typed.
    EXPECT_FALSE(Plain->pnlName->isEnabled());
    TTestDefine* Dotted = Open(W, u"s.x"_s, u"t.y"_s);
    ASSERT_NE(Dotted, nullptr);
    EXPECT_EQ(Dotted->windowTitle(), u"TABLE - s.x.t.y"_s + At);
    EXPECT_EQ(Active(), Dotted);

    // The second open brings the first to the front and makes nothing.
    const int Tabs = Main->pagTaskBar()->count();
    // Null is the expected result here: the existing window was activated instead of a second one
    // being made.
    EXPECT_EQ(Open(W, u"s1"_s, u"t_plain"_s), nullptr);
    EXPECT_EQ(Active(), Plain);
    EXPECT_EQ(Windows().size(), 2);
    EXPECT_EQ(Main->pagTaskBar()->count(), Tabs);

    // New objects: as many as asked for, all captioned alike.
    TTestDefine* New1 = Open(W, u"s1"_s, QString());
    TTestDefine* New2 = Open(W, u"s1"_s, QString());
    ASSERT_NE(New1, nullptr);
    ASSERT_NE(New2, nullptr);
    EXPECT_NE(New1, New2);
    EXPECT_EQ(New1->windowTitle(), u"TABLE - 新規"_s);
    EXPECT_EQ(New2->windowTitle(), u"TABLE - 新規"_s);
    EXPECT_EQ(New2->TaskCaption(), u"新規"_s);
    EXPECT_TRUE(New2->pnlName->isEnabled());

    // Another user's logon on the same database gets a window of its own.
    Super = Database().ConnectSuperuser();
    // Role names are shared by the whole server, so the last part of the database name is worked
    // in to keep them apart. A database named a_b_42 gives kx_42_other.
    const QString Role = u"kx_"_s + Database().Name().section(u'_', -1) + u"_other"_s;
    Super->ExecSQL(u"CREATE ROLE "_s + QuoteRawIdent(Role) + u" LOGIN PASSWORD 'pw1'"_s);
    // Noted right after creation, so TearDown drops the role even if a later assertion ends the
    // test.
    OtherRoles << QuoteRawIdent(Role);
    const kxtest::PgServer& S = kxtest::Server();
    auto* W2 = new TfrmObject(Main.get(), S.host, S.port, Database().Name(), u"public"_s, Role, u"pw1"_s,
                              0x00F0CAA6);
    QCoreApplication::processEvents();
    TTestDefine* Theirs = Open(W2, u"s1"_s, u"t_plain"_s);
    ASSERT_NE(Theirs, nullptr);
    EXPECT_NE(Theirs, Plain);
    EXPECT_EQ(Theirs->windowTitle(), Plain->windowTitle());
    // The titles are equal, so the owner is what tells the two windows apart; the duplicate check
    // has to include it.
    EXPECT_EQ(Theirs->OwnerForm(), W2);
    // And each logon's second open finds its own.
    EXPECT_EQ(Open(W, u"s1"_s, u"t_plain"_s), nullptr);
    EXPECT_EQ(Active(), Plain);
    EXPECT_EQ(Open(W2, u"s1"_s, u"t_plain"_s), nullptr);
    EXPECT_EQ(Active(), Theirs);

    // Closing a logon closes its windows, a modified one too, and the other logon's stay.
    QPointer<TTestDefine> Gone = Theirs;
    Theirs->SetModified(true);
    // No gives up the edits and lets the close go on, while the question itself is still recorded.
    TkxMsgAnswerScope Answers(Answer(IDNO));
    W2->close();
    // Deferred deletions wait for an event loop that is not running here, so they are delivered by
    // hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Gone.isNull());
    EXPECT_EQ(Texts(Answers), QStringList{u"情報が変更されています。コンパイルしますか？"_s});
    // The two existing tables and the two new objects opened through the first logon remain.
    EXPECT_EQ(Windows().size(), 4);
}

TEST_F(DefineFrame, AMissingObjectOrARefusedLoadLeavesNothing) {
    TfrmObject* W = LogonNow();
    const int Tabs = Main->pagTaskBar()->count();
    TkxMsgAnswerScope Answers;
    // The loader aborts during opening, so the caller gets null; the checks below make sure the
    // half-built window leaves neither a task tab nor a subwindow.
    EXPECT_EQ(Open(W, u"s1"_s, u"no_such"_s), nullptr);
    EXPECT_EQ(Texts(Answers), QStringList{u"定義情報を読み込めませんでした。"_s});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Windows().isEmpty());
    EXPECT_EQ(Main->pagTaskBar()->count(), Tabs);
    EXPECT_EQ(Main->mdiArea()->subWindowList().size(), 1);  // the connection window
}

// The pipeline over a failing middle statement, by the stop box and the user's answer.
TEST_F(DefineFrame, PipelineByErrorStop) {
    enum class TWay { StopClosed, Continue, StopOff };
    for (const TWay Way : {TWay::StopClosed, TWay::Continue, TWay::StopOff}) {
        SCOPED_TRACE(int(Way));
        // All rounds share one database, so the comments a committed round has changed are put
        // back first.
        Conn().ExecSQL(u"COMMENT ON TABLE s1.t_plain IS 'old'"_s);
        Conn().ExecSQL(u"COMMENT ON TABLE s1.t_ref IS 'old'"_s);
        // Clears the history files of the previous round; otherwise an old after file would break
        // the check that a stopped compile writes none.
        QDir(Dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Dir.path()));
        TfrmObject* W = LogonNow();
        // A second logon shows that a successful compile refreshes the object lists of every
        // connection window involved, not just the owner's.
        TfrmObject* W2 = LogonNow();
        TRefreshCounter Refresh1, Refresh2;
        W->installEventFilter(&Refresh1);
        W2->installEventFilter(&Refresh2);

        // The previous round's window may still be open, but it belongs to an earlier logon, so it
        // does not count as a duplicate.
        TTestDefine* F = Open(W, u"s1"_s, u"t_plain"_s);
        ASSERT_NE(F, nullptr);
        const int LoadsBefore = F->Loads;
        F->Statements = Script;
        Modify(F);
        TkxMsgAnswerScope Answers(Answer(IDYES));
        kxtest::TStatementCapture Sent;
        // Three outcomes of the same failure: closing the dialog at the stop, pressing its button
        // to go on, and running with the stop switched off. The last two must end alike.
        if (Way == TWay::StopClosed)
            AtStop([](TfrmDDLExec& D) { D.close(); });
        else if (Way == TWay::Continue)
            AtStop([](TfrmDDLExec& D) { D.btnOK->click(); });
        else
            ErrorStopOff();
        // In the first way the stop action has already closed the dialog.
        if (Way != TWay::StopClosed) CloseWhenFinished();
        F->actCompile->trigger();

        EXPECT_TRUE(TfrmDDLExec::OpenDialogs().isEmpty());
        // Holds the old comment in each of the three ways, because the history is written before
        // the statements run.
        EXPECT_EQ(Read(Before + u"s1/TABLE/t_plain.SQL"_s),
                  QByteArray("COMMENT ON TABLE \"s1\".\"t_plain\" IS 'old';\r\n\r\n"));
        if (Way == TWay::StopClosed) {
            // The first statement had succeeded on the server, so the old comment proves that
            // closing the dialog rolled it back.
            EXPECT_EQ(CommentOf(u"s1.t_plain"_s), u"old"_s);
            EXPECT_EQ(CommentOf(u"s1.t_ref"_s), u"old"_s);
            EXPECT_EQ(Texts(Answers), QStringList{u"処理を中断しますか？"_s});  // the dialog's own
            EXPECT_TRUE(F->Modified());
            EXPECT_FALSE(QFile::exists(After + u"s1/TABLE/t_plain.SQL"_s));
            EXPECT_EQ(F->Loads, LoadsBefore);
            EXPECT_EQ(Refresh1.Count, 0);
            EXPECT_EQ(Rollbacks(Sent), 1);
        } else {
            // Going on past the failure keeps the statements on both sides of it, and the commit
            // makes them visible to the second connection.
            EXPECT_EQ(CommentOf(u"s1.t_plain"_s), u"x"_s);
            EXPECT_EQ(CommentOf(u"s1.t_ref"_s), u"y"_s);
            EXPECT_TRUE(Answers.Requests.isEmpty());
            EXPECT_FALSE(F->Modified());
            EXPECT_EQ(Read(After + u"s1/TABLE/t_plain.SQL"_s),
                      QByteArray("COMMENT ON TABLE \"s1\".\"t_plain\" IS 'x';\r\n\r\n"));
            EXPECT_EQ(F->Loads, LoadsBefore + 1);
            // The reload ran after the commit, so the window shows the new comment without a
            // further refresh.
            EXPECT_EQ(F->Comment, u"x"_s);
            EXPECT_EQ(Refresh1.Count, 1);
            EXPECT_EQ(Refresh2.Count, 1);
            EXPECT_EQ(Rollbacks(Sent), 0);
        }
        // Each statement of the list went to the server at most once.
        EXPECT_LE(Sent.Texts().count(u"COMMENT ON TABLE s1.t_plain IS 'x'"_s), 1);
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
        W->removeEventFilter(&Refresh1);
        W2->removeEventFilter(&Refresh2);
        F->SetModified(false);
    }
}

TEST_F(DefineFrame, PreviewCancelSendsNothingAndKeepsTheEdits) {
    GlobalOption.ShowDDL = true;
    TfrmObject* W = LogonNow();
    TTestDefine* F = Open(W, u"s1"_s, u"t_plain"_s);
    ASSERT_NE(F, nullptr);
    F->Statements = Script;
    Modify(F);
    kxtest::TStatementCapture Sent;
    kxtest::DriveModalSteps({[](QWidget* D) {
                                auto* P = qobject_cast<TfrmDDLPreview*>(D);
                                ASSERT_NE(P, nullptr);
                                // An assertion inside this step leaves only the lambda, not the
                                // test.
                                P->btnCancel->click();
                            }},
                            [&] { F->actCompile->trigger(); });
    // Nothing at all is sent, not even the query a before history would need; cancelling comes
    // ahead of both.
    EXPECT_TRUE(Sent.Sent.empty()) << Sent.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(F->Modified());
    EXPECT_FALSE(QFile::exists(Before + u"s1/TABLE/t_plain.SQL"_s));
    EXPECT_TRUE(TfrmDDLExec::OpenDialogs().isEmpty());
}

TEST_F(DefineFrame, APendingRowOfTheBlockSurvivesAStoppedCompile) {
    // Must be set before logging on, since the logon decides then whether to open a transaction
    // block. The block stays open until the test commits.
    GlobalOption.UpdateToCommit = false;
    TfrmObject* W = LogonNow();
    ASSERT_TRUE(W->dbsMain().InTransaction());
    // An uncommitted row in the user's own block, standing for work that a failed compile must not
    // take away.
    W->ExecuteSQL(u"INSERT INTO s1.t_ref VALUES (7)"_s);
    TTestDefine* F = Open(W, u"s1"_s, u"t_plain"_s);
    ASSERT_NE(F, nullptr);
    F->Statements = Script;
    Modify(F);
    TkxMsgAnswerScope Answers(Answer(IDYES));
    AtStop([](TfrmDDLExec& D) { D.close(); });
    F->actCompile->trigger();

    EXPECT_TRUE(F->Modified());
    EXPECT_TRUE(W->dbsMain().InTransaction());
    // The failed statement would leave a PostgreSQL block unusable; a usable one means that only
    // the compile's part was undone.
    EXPECT_FALSE(W->dbsMain().InFailedTransaction());
    EXPECT_EQ(Scalar(W->dbsMain(), u"SELECT count(*) FROM s1.t_ref"_s), u"1"_s);
    EXPECT_EQ(Scalar(W->dbsMain(), u"SELECT obj_description('s1.t_plain'::regclass, 'pg_class')"_s), u"old"_s);
    // Still 0 from outside, so the compile did not commit the block behind the user's back. After
    // the commit below it is 1.
    EXPECT_EQ(Scalar(*Other, u"SELECT count(*) FROM s1.t_ref"_s), u"0"_s);
    W->dbsMain().Commit();
    EXPECT_EQ(Scalar(*Other, u"SELECT count(*) FROM s1.t_ref"_s), u"1"_s);
}

TEST_F(DefineFrame, AnUnwritableAfterHistoryIsShownOnceAndTheCommitStands) {
    QFile Blocker(Dir.path() + u"/file"_s);
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    // The path runs through a regular file, so the directory cannot be created on any account, and
    // only the after history fails.
    GlobalOption.SaveAfterSrcDir = After = Blocker.fileName() + u"/after/"_s;
    TfrmObject* W = LogonNow();
    TRefreshCounter Refresh;
    W->installEventFilter(&Refresh);
    TTestDefine* F = Open(W, u"s1"_s, u"t_plain"_s);
    ASSERT_NE(F, nullptr);
    const int LoadsBefore = F->Loads;
    F->Statements = {u"COMMENT ON TABLE s1.t_plain IS 'x'"_s, u";"_s};
    Modify(F);
    kxtest::TStatementCapture Sent;
    F->actCompile->trigger();
    // One error from the after history, while the checks below show the compile otherwise
    // complete: committed, reloaded, refreshed and unmodified.
    EXPECT_EQ(Errors.size(), 1) << Errors.join(u'\n').toStdString();
    EXPECT_EQ(CommentOf(u"s1.t_plain"_s), u"x"_s);
    EXPECT_EQ(F->Loads, LoadsBefore + 1);
    EXPECT_EQ(Refresh.Count, 1);
    EXPECT_FALSE(F->Modified());
    EXPECT_TRUE(Sent.Starting({u"ROLLBACK"_s}).empty());
    W->removeEventFilter(&Refresh);
}

TEST_F(DefineFrame, BlankStatementsMeanNoChangeAndTheReloadAsksWhileModified) {
    TfrmObject* W = LogonNow();
    TTestDefine* F = Open(W, u"s1"_s, u"t_plain"_s);
    ASSERT_NE(F, nullptr);
    const int LoadsBefore = F->Loads;
    // Empty, spaces, a tab and a carriage return: each form of blank must be passed over.
    F->Statements = {QString(), u"  "_s, u"\t"_s, u"\r"_s};
    Modify(F);
    TkxMsgAnswerScope Answers;
    kxtest::TStatementCapture Sent;
    F->actCompile->trigger();
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests[0].Text, u"変更箇所が見つかりませんでした。"_s);
    EXPECT_EQ(Answers.Requests[0].Flags, unsigned(MB_ICONINFORMATION));
    // Finding nothing to change still reloads. From here the count goes to +2 with the unmodified
    // refresh, stays at +2 after No and reaches +3 after Yes.
    EXPECT_EQ(F->Loads, LoadsBefore + 1);
    EXPECT_FALSE(F->Modified());
    EXPECT_TRUE(Sent.Starting({u"BEGIN"_s, u"SAVEPOINT"_s}).empty());
    EXPECT_FALSE(QFile::exists(Before + u"s1/TABLE/t_plain.SQL"_s));

    // The reload asks only while modified; No keeps the edits.
    Answers.Requests.clear();
    F->actRefresh->trigger();
    EXPECT_TRUE(Answers.Requests.isEmpty());
    EXPECT_EQ(F->Loads, LoadsBefore + 2);
    Modify(F);
    Answers.Answer.Button = IDNO;
    F->actRefresh->trigger();
    EXPECT_EQ(Texts(Answers), QStringList{u"全ての変更を取り消しますか？"_s});
    EXPECT_EQ(Answers.Requests[0].Flags, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(F->Loads, LoadsBefore + 2);
    EXPECT_TRUE(F->Modified());
    Answers.Answer.Button = IDYES;
    F->actRefresh->trigger();
    EXPECT_EQ(F->Loads, LoadsBefore + 3);
    EXPECT_FALSE(F->Modified());

    // A missing name stops before anything else.
    F->txtName->setText(u"  "_s);
    Modify(F);
    Answers.Requests.clear();
    F->actCompile->trigger();
    EXPECT_EQ(Texts(Answers), QStringList{u"名前を入力して下さい。"_s});
}

TEST_F(DefineFrame, DeleteWithoutAndWithCascade) {
    GlobalOption.UpdateToCommit = false;
    TfrmObject* W = LogonNow();
    // A pending row that must come through the refused drop and be committed together with the
    // successful one.
    W->ExecuteSQL(u"INSERT INTO s1.t_ref VALUES (7)"_s);
    QPointer<TTestDefine> F = Open(W, u"s1"_s, u"t_del"_s);
    ASSERT_NE(F, nullptr);
    // Commands take their enabled state from an update pass, normally run when idle; the test runs
    // it at once.
    F->actList->UpdateActions();
    ASSERT_TRUE(F->actDelete->isEnabled());

    // Without the box the view keeps the table: the server's error, the window stays.
    {
        // Yes to the question with the CASCADE box left unticked.
        TkxMsgAnswerScope Answers(Answer(IDYES, {false}));
        F->actDelete->trigger();
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_EQ(Answers.Requests[0].Kind, TkxMsgKind::Checks);
        EXPECT_EQ(Answers.Requests[0].Text, u"オブジェクトを削除しますか？"_s);
        EXPECT_EQ(Answers.Requests[0].Flags, unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
        EXPECT_EQ(Answers.Requests[0].CheckCaptions, QStringList{u"CASCADE オプション"_s});
        ASSERT_EQ(Errors.size(), 1);
        // The server names the depending view in its message, so this shows that the error comes
        // from the refused drop.
        EXPECT_TRUE(Errors[0].contains(u"v_del"_s)) << Errors[0].toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(F.isNull());
        // The refused DROP is undone on its own, and the block with the pending row stays usable.
        EXPECT_FALSE(W->dbsMain().InFailedTransaction());
        EXPECT_EQ(Scalar(W->dbsMain(), u"SELECT count(*) FROM s1.t_ref"_s), u"1"_s);
    }
    // No keeps everything.
    {
        TkxMsgAnswerScope Answers(Answer(IDNO, {true}));
        kxtest::TStatementCapture Sent;
        F->actDelete->trigger();
        EXPECT_TRUE(Sent.Starting({u"DROP"_s}).empty());
    }
    // With it: exactly the DROP with CASCADE, the message, the window closes.
    {
        TkxMsgAnswerScope Answers(Answer(IDYES, {true}));
        kxtest::TStatementCapture Sent;
        F->actDelete->trigger();
        QStringList Drops;
        for (const auto& S : Sent.Starting({u"DROP"_s})) Drops << S.Text;
        EXPECT_EQ(Drops, QStringList{u"DROP TABLE \"s1\".\"t_del\" CASCADE"_s});
        EXPECT_EQ(Texts(Answers), (QStringList{u"オブジェクトを削除しますか？"_s, u"オブジェクトが削除されました。"_s}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(F.isNull());
    }
    // The drop ran inside the open block, so the second connection sees it only after this commit.
    // Both the table and the view are then gone, the view through CASCADE.
    W->dbsMain().Commit();
    EXPECT_EQ(Scalar(*Other, u"SELECT count(*) FROM s1.t_ref"_s), u"1"_s);
    EXPECT_EQ(Scalar(*Other, u"SELECT count(*) FROM pg_class WHERE relname IN ('t_del', 'v_del')"_s), u"0"_s);

    // A hostile name, quoted whole; a new window offers no delete.
    QPointer<TTestDefine> H = Open(W, u"s.x"_s, u"Del \"Me\""_s);
    ASSERT_NE(H, nullptr);
    H->actList->UpdateActions();
    {
        TkxMsgAnswerScope Answers(Answer(IDYES, {false}));
        kxtest::TStatementCapture Sent;
        H->actDelete->trigger();
        ASSERT_EQ(Sent.Starting({u"DROP"_s}).size(), 1u);
        // Each quote inside the name is doubled and the whole is wrapped once: Del "Me" becomes
        // "Del ""Me""".
        EXPECT_EQ(Sent.Starting({u"DROP"_s})[0].Text, u"DROP TABLE \"s.x\".\"Del \"\"Me\"\"\""_s);
    }
    TTestDefine* New = Open(W, u"s1"_s, QString());
    ASSERT_NE(New, nullptr);
    New->actList->UpdateActions();
    EXPECT_FALSE(New->actDelete->isEnabled());
    // Still only the error from the first, refused drop.
    EXPECT_TRUE(Errors.size() == 1) << Errors.join(u'\n').toStdString();
}

TEST_F(DefineFrame, SizesAreWrittenOnlyInTheNormalState) {
    TfrmObject* W = LogonNow();
    const QString Key = SettingsKeyPath(u"GUI\\TABLE"_s);
    QPointer<TTestDefine> F = Open(W, u"s1"_s, u"t_plain"_s);
    ASSERT_NE(F, nullptr);
    F->SubWindow()->showMaximized();
    QCoreApplication::processEvents();
    F->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(F.isNull());
    {
        TkxRegistry Reg;
        // The key was deleted in SetUp, so its presence proves that closing saved settings; only
        // the size is missing.
        ASSERT_TRUE(Reg.OpenKeyReadOnly(Key));
        EXPECT_FALSE(Reg.ValueExists(u"Width"_s));
        EXPECT_FALSE(Reg.ValueExists(u"Height"_s));
        EXPECT_EQ(Reg.GetInteger(u"ConstHeight"_s, 0), 123);
    }
    // Normal: the size is written and the next window takes it.
    F = Open(W, u"s1"_s, u"t_plain"_s);
    ASSERT_NE(F, nullptr);
    F->SubWindow()->showNormal();
    // The size saved and restored is that of the subwindow with its frame, not of the form inside
    // it.
    F->SubWindow()->resize(640, 420);
    F->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    {
        TkxRegistry Reg;
        ASSERT_TRUE(Reg.OpenKeyReadOnly(Key));
        EXPECT_EQ(Reg.GetInteger(u"Width"_s, 0), 640);
        EXPECT_EQ(Reg.GetInteger(u"Height"_s, 0), 420);
    }
    F = Open(W, u"s1"_s, u"t_plain"_s);
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->SubWindow()->size(), QSize(640, 420));
}

TEST_F(DefineFrame, TabChangesAskWhileModifiedAndCodeChangesRunNothing) {
    TfrmObject* W = LogonNow();
    // The open mode picks the first page; a mode without its page gives the definition tab.
    TTestDefine* D = Open(W, u"s1"_s, u"t_ref"_s, omData);
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->pagObject->currentWidget(), D->tabSecond);
    // Choosing the first page during opening must not cause a second load.
    EXPECT_EQ(D->Loads, 1);
    TTestDefine* S = Open(W, u"s.x"_s, u"t.y"_s, omSource);
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->pagObject->currentWidget(), S->tabDefine);

    TTestDefine* F = Open(W, u"s1"_s, u"t_plain"_s);
    ASSERT_NE(F, nullptr);
    const int LoadsBefore = F->Loads;
    Modify(F);
    {
        TkxMsgAnswerScope Answers(Answer(IDCANCEL));
        F->SetActivePage(F->tabSecond);  // code: no question, no load
        EXPECT_TRUE(Answers.Requests.isEmpty());
        EXPECT_EQ(F->Loads, LoadsBefore);
        // Back to the definition page by code, so the simulated click that follows is a real
        // change.
        F->SetActivePage(F->tabDefine);
        F->pagObject->tabBar()->setCurrentIndex(1);  // as a click
        EXPECT_EQ(Texts(Answers), QStringList{u"情報が変更されています。コンパイルしますか？"_s});
        // Cancel puts the old page back and keeps the edits.
        EXPECT_EQ(F->pagObject->currentWidget(), F->tabDefine);
        EXPECT_TRUE(F->Modified());
    }
    {
        // Yes with a compile that finds nothing: it reloads, so the change goes ahead.
        TkxMsgAnswerScope Answers(Answer(IDYES));
        F->Statements.clear();
        F->pagObject->tabBar()->setCurrentIndex(1);
        EXPECT_EQ(F->pagObject->currentWidget(), F->tabSecond);
        EXPECT_FALSE(F->Modified());
    }
    {
        // No drops the edits.
        Modify(F);
        TkxMsgAnswerScope Answers(Answer(IDNO));
        const int Loads = F->Loads;
        // The edits are dropped by loading again, which accounts for exactly one more run.
        F->pagObject->tabBar()->setCurrentIndex(0);
        EXPECT_EQ(F->pagObject->currentWidget(), F->tabDefine);
        EXPECT_FALSE(F->Modified());
        EXPECT_EQ(F->Loads, Loads + 1);
    }
    // A compile that fails its validation keeps the tab.
    Modify(F);
    // The empty name stops the compile before it can clear the modified state, so the tab change
    // is refused although the answer was Yes.
    F->txtName->setText(QString());
    TkxMsgAnswerScope Answers(Answer(IDYES));
    F->pagObject->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(F->pagObject->currentWidget(), F->tabDefine);
    EXPECT_TRUE(F->Modified());
    F->SetModified(false);
}

// The script skeleton writes through a hidden instance: UTF-16LE into a buffer, the options'
// encoding into a file, no byte-order mark, CR LF, empty lines by the script option, nothing
// shown, and the end is the silent abort.
TEST_F(DefineFrame, ScriptSkeletonByStream) {
    TfrmObject* W = LogonNow();
    // The non-ASCII character makes the encodings produce different bytes; plain ASCII could not
    // tell UTF-8 from ANSI.
    Conn().ExecSQL(u"COMMENT ON TABLE s1.t_plain IS '表 x'"_s);
    const int Tabs = Main->pagTaskBar()->count();
    const int Subs = int(Main->mdiArea()->subWindowList().size());
    TkxMsgAnswerScope Answers;
    auto Write = [&](QIODevice* Stream, const QString& Name) {
        TkxScriptRequest R;
        R.Owner = W;
        R.Schema = u"s1"_s;
        R.ObjectName = Name;
        R.ObjectType = okTable;
        R.Stream = Stream;
        // The abort ends successful and failed runs alike, so the caller has to judge by the bytes
        // written.
        EXPECT_THROW(TkxDefineForm::WriteScript<TTestDefine>(R), EAbort);
    };
    const QString Text = u"-- t_plain\r\n\r\nCOMMENT ON TABLE \"s1\".\"t_plain\" IS '表 x';\r\n"_s;

    QBuffer B;
    B.open(QIODevice::WriteOnly);
    Write(&B, u"t_plain"_s);
    // The file encoding is set to UTF-8 in SetUp and must not affect a memory buffer.
    EXPECT_EQ(B.data(), TEncoding::Unicode()->GetBytes(Text));
    EXPECT_FALSE(B.data().startsWith("\xFF\xFE"));

    struct TCase {
        int Encoding;
        bool NullLine;
        QByteArray Bytes;
    };
    const QString NoEmpty = u"-- t_plain\r\nCOMMENT ON TABLE \"s1\".\"t_plain\" IS '表 x';\r\n"_s;
    // The first two cases differ in encoding only, the third in the empty line only, so a failure
    // points to one option.
    const QList<TCase> Cases{{2, false, Text.toUtf8()},
                             {0, false, TEncoding::ANSI()->GetBytes(Text)},
                             {2, true, NoEmpty.toUtf8()}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Encoding);
        GlobalOption.Encoding = C.Encoding;
        GlobalScriptOption.NullLine = C.NullLine;
        // The same file serves each case; truncating keeps a shorter script from ending in
        // leftovers of a longer one.
        QFile F(Dir.filePath(u"script.sql"_s));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Write(&F, u"t_plain"_s);
        // Closed before reading back, so that buffered bytes are in the file.
        F.close();
        EXPECT_EQ(Read(F.fileName()), C.Bytes);
    }
    // Guards the cases themselves: were the ANSI and UTF-8 bytes equal, the second case would
    // prove nothing.
    EXPECT_NE(Cases[1].Bytes, Cases[0].Bytes);

    // A missing object: the loader's abort, and no message from a hidden instance.
    QBuffer Missing;
    Missing.open(QIODevice::WriteOnly);
    Write(&Missing, u"no_such"_s);
    EXPECT_TRUE(Missing.data().isEmpty());

    EXPECT_TRUE(Answers.Requests.isEmpty());
    EXPECT_EQ(Main->pagTaskBar()->count(), Tabs);
    EXPECT_EQ(int(Main->mdiArea()->subWindowList().size()), Subs);
    EXPECT_TRUE(Windows().isEmpty());
}

}  // namespace

#include "kxdefine_test.moc"
