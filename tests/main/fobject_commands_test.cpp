// The connection window's object-list commands against the sandbox: enabling, renaming in
// place, REINDEX, opening objects through registered recording windows (stand-ins for the
// definition windows not built yet), the selection walk, the tool windows and the keys.

#include <gtest/gtest.h>

#include <QAction>
#include <QFocusEvent>
#include <QLineEdit>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include <malloc.h>

#include "controls/fddlexec.h"
#include "controls/fddlpreview.h"
#include "controls/kxcomctrls.h"
#include "controls/kxstdctl.h"
#include "core/kxreg.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "dbcapture.h"
#include "fobject_fixture.h"
#include "main/fmain_windows.h"
#include "main/fobject_open.h"
#include "platform/ui/application.h"
#include "platform/ui/escwatch.h"
#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"
#include "sqlfixture.h"

namespace {

using kxtest::ConnectionWindow;

// ---- Renaming statements (no server)

TEST(ObjectCommandsPure, RenameStatements) {
    // Signature matters for routines and aggregates, Table for triggers and constraints. With
    // Lower true the typed name keeps its case in quotes, giving "Foo"; with false it is folded
    // and unquoted, giving foo.
    struct TCase {
        int Kind;
        const char16_t* Old;
        const char16_t* Typed;
        const char16_t* Signature;
        const char16_t* Table;
        int Ver;
        bool Lower;
        const char16_t* Expected;
    };
    // The procedure appears twice to pin the version rule: at 100000 its statement has no argument
    // list, at 150000 it carries ("int4").
    const TCase Cases[] = {
        {45, u"t1", u"t2", u"", u"", 150000, true, uR"(ALTER TABLE "s1"."t1" RENAME TO "t2")"},
        {52, u"f", u"Foo", uR"("int4")", u"", 150000, true,
         uR"(ALTER FUNCTION "s1"."f" ("int4") RENAME TO "Foo")"},
        {52, u"f", u"Foo", u"int4", u"", 150000, false, uR"(ALTER FUNCTION "s1"."f" (int4) RENAME TO foo)"},
        {51, u"pr", u"x", uR"("int4")", u"", 100000, true, uR"(ALTER PROCEDURE "s1"."pr" RENAME TO "x")"},
        {51, u"pr", u"x", uR"("int4")", u"", 150000, true,
         uR"(ALTER PROCEDURE "s1"."pr" ("int4") RENAME TO "x")"},
        {57, u"trg1", u"trg2", u"", u"insert_log", 150000, true,
         uR"(ALTER TRIGGER "trg1" ON "s1"."insert_log" RENAME TO "trg2")"},
        {66, u"ck", u"ck2", u"", u"t1", 150000, true,
         uR"(ALTER TABLE "s1"."t1" RENAME CONSTRAINT "ck" TO "ck2")"},
        {128, u"ag", u"ag2", uR"("int4")", u"", 150000, true,
         uR"(ALTER AGGREGATE "s1"."ag" ("int4") RENAME TO "ag2")"},
        {61, u"mv", u"mv2", u"", u"", 150000, true, uR"(ALTER MATERIALIZED VIEW "s1"."mv" RENAME TO "mv2")"},
    };
    for (const TCase& C : Cases) {
        const TRenameStatement R =
            RenameStatement(C.Kind, u"s1"_qs, QString::fromUtf16(C.Old), QString::fromUtf16(C.Typed),
                            QString::fromUtf16(C.Signature), QString::fromUtf16(C.Table), C.Ver, C.Lower);
        EXPECT_EQ(R.SQL, QString::fromUtf16(C.Expected)) << C.Kind;
    }
    // The same name, also after folding, runs nothing.
    EXPECT_TRUE(RenameStatement(45, u"s1"_qs, u"t1"_qs, u"t1"_qs, {}, {}, 150000, true).SQL.isEmpty());
    // T1 is folded to t1, which equals the old name, so no statement results. NewName still
    // returns the folded name.
    const TRenameStatement Folded = RenameStatement(45, u"s1"_qs, u"t1"_qs, u"T1"_qs, {}, {}, 150000, false);
    EXPECT_TRUE(Folded.SQL.isEmpty());
    EXPECT_EQ(Folded.NewName, u"t1");
    // Constraints only from 9.2; packages, synonyms and rules never.
    EXPECT_FALSE(CanRenameKind(66, 90100));
    EXPECT_TRUE(CanRenameKind(66, 90200));
    for (int K : {53, 60, 127, 54}) EXPECT_FALSE(CanRenameKind(K, 150000)) << K;
}

// ---- Recording windows

struct TRecorder {
    // One text per creation in calling order, the class followed by its arguments, such as
    // TfrmTable(s1,t1,1,7). Tests compare these texts to see which window was asked for and with
    // what.
    QStringList Calls;
    // Grows in step with Calls, but tests that clear Calls leave it alone, so it can cover a whole
    // series of openings.
    QList<TfrmObjectIntf*> Owners;
    // Runs inside a creation, after the new window is shown. Tests use it to act in the middle of
    // a walk over several rows.
    std::function<void()> OnCreate;
};
// Points to the fixture's Recorder without owning it. The registered creators reach their recorder
// through this variable, so it must be set before a window is opened.
TRecorder* Rec = nullptr;

// The shared body of the recording creators. The call is logged before the search for an open
// window of the same caption, so an opening that ends in Abort() still appears in Calls, which the
// dependency tests rely on.
QWidget* Make(TfrmObjectIntf* Owner, const QString& Class, const QString& Schema, const QString& Name,
              const QStringList& Args) {
    Rec->Calls << Class + u'(' + Args.join(u',') + u')';
    Rec->Owners << Owner;
    // Windows of new objects are never the same.
    const QString Caption =
        Class + u':' + Schema + u'.' + (Name.isEmpty() ? u"#"_qs + QString::number(Rec->Calls.size()) : Name);
    if (GlobalMainWindow->FindWindow(&QWidget::staticMetaObject, Caption, true)) Abort();
    // Made without a parent, since addSubWindow wraps it in a sub-window that takes it over.
    auto* W = new QWidget;
    W->setWindowTitle(Caption);
    W->setAttribute(Qt::WA_DeleteOnClose);
    GlobalMainWindow->mdiArea()->addSubWindow(W)->show();
    // Comes after the window has been added and shown, so the callback sees the child area with
    // the new window in it.
    if (Rec->OnCreate) Rec->OnCreate();
    return W;
}

// Also takes the open mode and the bool of the execution window, which convert to int; true is
// therefore recorded as 1.
QString N(int I) {
    return QString::number(I);
}

// Wraps a typed creator as a registry entry by filling its Create member. The creator is taken by
// value and moved in.
TkxDefinitionWindow Entry(TkxDefinitionCreate Create) {
    TkxDefinitionWindow E;
    E.Create = std::move(Create);
    return E;
}

// The classes are grouped by the signature of their creator, and each group records the arguments
// it receives. The class name is captured by value, because the creators outlive the loop that
// registers them.
void RegisterRecorders() {
    for (const char16_t* C : {u"TfrmTable", u"TfrmView", u"TfrmMView"}) {
        const QString Class = QString::fromUtf16(C);
        RegisterDefinitionWindow(
            Class, Entry(TkxTableWindowCreate(
                       [Class](TfrmObjectIntf* O, const QString& S, const QString& Nm, TOpenMode M, int Top) {
                           // The last argument is the row limit, recorded as 0 when the opening
                           // command sets none.
                           return Make(O, Class, S, Nm, {S, Nm, N(M), N(Top)});
                       })));
    }
    for (const char16_t* C : {u"TfrmIndex", u"TfrmTrigger", u"TfrmRule"}) {
        const QString Class = QString::fromUtf16(C);
        RegisterDefinitionWindow(
            Class,
            Entry(TkxTableObjectWindowCreate([Class](TfrmObjectIntf* O, const QString& S, const QString& Nm,
                                                     TOpenMode M, const QString& T) {
                return Make(O, Class, S, Nm, {S, Nm, N(M), T});
            })));
    }
    RegisterDefinitionWindow(
        u"TfrmConst"_qs, Entry(TkxConstWindowCreate(
                             [](TfrmObjectIntf* O, const QString& S, const QString& Nm, const QString& T) {
                                 // This signature has no open mode, so a recorded constraint shows
                                 // just schema, name and table.
                                 return Make(O, u"TfrmConst"_qs, S, Nm, {S, Nm, T});
                             })));
    for (const char16_t* C : {u"TfrmSource", u"TfrmAggregate"}) {
        const QString Class = QString::fromUtf16(C);
        RegisterDefinitionWindow(
            Class, Entry(TkxSourceWindowCreate([Class](TfrmObjectIntf* O, const QString& S, const QString& Nm,
                                                       int K, TOpenMode M, TOid Oid) {
                // The OID is recorded as text, which keeps values beyond the signed 32-bit range
                // readable.
                return Make(O, Class, S, Nm, {S, Nm, N(K), N(M), Oid.Text()});
            })));
    }
    RegisterDefinitionWindow(u"TfrmSeq"_qs,
                             Entry(TkxSchemaObjectWindowCreate(
                                 [](TfrmObjectIntf* O, const QString& S, const QString& Nm, TOpenMode M) {
                                     return Make(O, u"TfrmSeq"_qs, S, Nm, {S, Nm, N(M)});
                                 })));
    RegisterDefinitionWindow(
        u"TfrmSynonym"_qs,
        Entry(TkxSynonymWindowCreate([](TfrmObjectIntf* O, const QString& S, const QString& Nm, TOpenMode M,
                                        const QString& TS, const QString& TN, const QString& TT) {
            return Make(O, u"TfrmSynonym"_qs, S, Nm, {S, Nm, N(M), TS, TN, TT});
        })));
    for (const char16_t* C : {u"TfrmUser", u"TfrmRole", u"TfrmSchema", u"TfrmTBS"}) {
        const QString Class = QString::fromUtf16(C);
        RegisterDefinitionWindow(
            Class, Entry(TkxNamedWindowCreate([Class](TfrmObjectIntf* O, const QString& Nm, TOpenMode M) {
                // These objects get an empty schema for the caption, and the recorded text holds
                // name and mode alone, as in TfrmRole(r,1).
                return Make(O, Class, QString(), Nm, {Nm, N(M)});
            })));
    }
    RegisterDefinitionWindow(u"TfrmExecProc"_qs,
                             Entry(TkxExecProcWindowCreate([](TfrmObjectIntf* O, const QString& S,
                                                              const QString& Nm, int K, TOid Oid, bool Pl) {
                                 return Make(O, u"TfrmExecProc"_qs, S, Nm, {S, Nm, N(K), Oid.Text(), N(Pl)});
                             })));
}

// Puts an empty entry in place of each recorder. The names must match those in RegisterRecorders;
// a class left out would keep a creator that uses Rec after it was cleared.
void UnregisterRecorders() {
    for (const char16_t* C :
         {u"TfrmTable", u"TfrmView", u"TfrmMView", u"TfrmIndex", u"TfrmTrigger", u"TfrmRule", u"TfrmConst",
          u"TfrmSource", u"TfrmAggregate", u"TfrmSeq", u"TfrmSynonym", u"TfrmUser", u"TfrmRole",
          u"TfrmSchema", u"TfrmTBS", u"TfrmExecProc"})
        RegisterDefinitionWindow(QString::fromUtf16(C), {});
}

class ObjectCommands : public ConnectionWindow {
protected:
    // The order counts: the database objects exist before a test logs on, and Rec is set before
    // the creators are registered.
    void SetUp() override {
        ConnectionWindow::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before the connection is used.
        if (IsSkipped()) return;
        // The primary key of t1 brings an index of its own beside t1_b. The function f has an OUT
        // argument, so its rename needs an argument list the server accepts for it.
        for (const char16_t* Sql : {
                 u"CREATE SCHEMA s1",
                 u"CREATE TABLE s1.t1 (a int PRIMARY KEY, b int, CONSTRAINT ck CHECK (a > 0))",
                 u"CREATE INDEX t1_b ON s1.t1 (b)",
                 u"CREATE TABLE s1.t3 (a int)",
                 u"CREATE FUNCTION s1.f(integer, OUT text) LANGUAGE sql AS 'SELECT ''x'''",
                 u"CREATE TABLE s1.insert_log (a int)",
                 u"CREATE FUNCTION s1.before_audit() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; "
                 u"END'",
                 u"CREATE TRIGGER trg1 AFTER UPDATE ON s1.insert_log FOR EACH ROW EXECUTE FUNCTION "
                 u"s1.before_audit()",
             })
            Conn().ExecSQL(QString::fromUtf16(Sql));
        // The options are global to the process. Setting them here gives each test the same start,
        // also after one that turned ShowDDL on or changed TreeSort.
        GlobalOption.TreeSort = 0;
        GlobalOption.ShowTable = GlobalOption.ShowIndex = GlobalOption.ShowFunc = true;
        GlobalOption.ShowTrigger = GlobalOption.ShowConst = true;
        GlobalOption.ShowLevel1 = true;
        GlobalOption.TreeData = true;
        GlobalOption.Find = true;
        GlobalOption.Progress = false;
        GlobalOption.ShowDDL = false;
        GlobalOption.UseLowerName = true;
        Recorder = std::make_unique<TRecorder>();
        Rec = Recorder.get();
        RegisterRecorders();
        // Exceptions that reach the application's handler are collected as text, so a test can
        // check that an error was reported, or that none was.
        SetShowExceptionRoutine([this](std::exception_ptr E) { Errors << ExceptionText(E); });
    }
    // The handler captures this fixture and is removed first. The recorders go before Rec is
    // cleared, and the base class tears down last.
    void TearDown() override {
        SetShowExceptionRoutine({});
        UnregisterRecorders();
        Rec = nullptr;
        ConnectionWindow::TearDown();
    }

    // Hides the base version of the same name and fixes the schema to s1, where SetUp puts its
    // objects.
    static void SelectKind(TfrmObject* W, const QString& Kind) {
        ConnectionWindow::SelectKind(W, u"s1"_qs, Kind);
    }
    // Returns the first row with this caption, or null if there is none. The pointer must not be
    // kept across a reload, which replaces the rows.
    static TListItem* Row(TfrmObject* W, const QString& Caption) {
        for (int I = 0; I < W->lstObject->ItemCount(); ++I)
            if (W->lstObject->Item(I)->Caption() == Caption) return W->lstObject->Item(I);
        return nullptr;
    }
    // Replaces the list by rows of (caption, kind, schema, sub-item 8, sub-item 11), all selected.
    static void SetRows(TfrmObject* W, const QList<QStringList>& Rows) {
        // No query is made, so rows may name objects that do not exist, which the failure tests
        // use. Fields left out become empty, except the schema, which becomes s1: {t1, 45} is a
        // table row t1 in s1 without OID or table.
        W->lstObject->ClearItems();
        for (const QStringList& R : Rows) {
            TListItem* It = W->lstObject->AddItem(R.value(0));
            It->SetImageIndex(R.value(1).toInt());
            // Thirteen empty entries, so that the sub-items 8 and 11 exist before they are filled.
            QStringList Sub(13);
            Sub[0] = R.value(2, u"s1"_qs);
            Sub[1] = GetObjectKindName(R.value(1).toInt());
            Sub[8] = R.value(3);
            Sub[11] = R.value(4);
            It->SetSubItems(Sub);
            It->SetSelected(true);
        }
        // Brings the commands' enabled and visible states in line with the new selection, which
        // tests read or trigger right afterwards.
        W->mnuObjectClick();
    }
    // Walks deselect the rows they have dealt with, so this count shows how far a command got.
    static int Selected(TfrmObject* W) { return W->lstObject->SelCount(); }
    // Asks the database itself through the fixture's connection. The answer is text, which is why
    // counts are compared with "1".
    QString Name(const QString& Sql) { return Scalar(Conn(), Sql); }

    // Owns what Rec points to, and lives until the fixture object is destroyed, after TearDown has
    // cleared Rec.
    std::unique_ptr<TRecorder> Recorder;
    QStringList Errors;
};

TEST_F(ObjectCommands, TheFirstSelectedRowDecidesAndThePreviewShowsOnlyIndexes) {
    TfrmObject* W = Logon(u"s1"_qs);
    QAction* Reindex = W->ObjectAction(u"actIndexFragment"_qs);
    ASSERT_NE(Reindex, nullptr);
    // The same two rows are tried in both orders. With the table first REINDEX is off, with the
    // index first it is on, although the selection holds the same objects.
    SetRows(W, {{u"t1"_qs, u"45"_qs}, {u"t1_b"_qs, u"46"_qs}});
    EXPECT_FALSE(Reindex->isEnabled());
    EXPECT_TRUE(W->ObjectAction(u"actRename"_qs)->isEnabled());
    EXPECT_FALSE(W->ObjectAction(u"actExec"_qs)->isEnabled());
    EXPECT_FALSE(W->ObjectAction(u"actSynonym"_qs)->isVisible());
    SetRows(W, {{u"t1_b"_qs, u"46"_qs}, {u"t1"_qs, u"45"_qs}});
    EXPECT_TRUE(Reindex->isEnabled());
    EXPECT_FALSE(W->ObjectAction(u"actCross"_qs)->isEnabled());
    // A package row reverses the picture of the table row: it can be executed but not renamed.
    SetRows(W, {{u"pk"_qs, u"53"_qs}});
    EXPECT_FALSE(W->ObjectAction(u"actRename"_qs)->isEnabled());
    EXPECT_TRUE(W->ObjectAction(u"actExec"_qs)->isEnabled());

    // With the preview on, its lines hold only the index; cancelling runs and reloads nothing.
    SetRows(W, {{u"t1_b"_qs, u"46"_qs}, {u"t1"_qs, u"45"_qs}});
    GlobalOption.ShowDDL = true;
    QStringList Shown;
    // trigger() does not return while the preview is open, so a timer has to end it from within
    // the dialog's own event loop. The lines are copied before reject() closes it.
    QTimer Closer;
    QObject::connect(&Closer, &QTimer::timeout, [&] {
        for (QWidget* Top : QApplication::topLevelWidgets())
            if (auto* P = qobject_cast<TfrmDDLPreview*>(Top); P && P->isVisible()) {
                Shown = P->Lines();
                P->reject();
            }
    });
    Closer.start(20);
    // While this object lives, message boxes get the given button, input text and check states
    // instead of waiting for a user, and each one is noted in Requests.
    TkxMsgAnswerScope Answers({IDYES, {}, {}});
    Reindex->trigger();
    Closer.stop();
    EXPECT_EQ(Shown, (QStringList{uR"(REINDEX INDEX "s1"."t1_b")"_qs, u";"_qs}));
    // The one request is the question at the start. A cancelled preview brings no closing message,
    // yet the selection is cleared.
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_TRUE(Answers.Requests[0].CheckCaptions.isEmpty());
    EXPECT_EQ(W->ObjectCount(), 2);
    EXPECT_EQ(Selected(W), 0);
    W->close();
}

// The number of message boxes tells the outcomes apart: a question and a result when the command
// runs, the question alone when it is declined.
TEST_F(ObjectCommands, ReindexReportsEachOutcome) {
    TfrmObject* W = Logon(u"s1"_qs);
    QAction* Reindex = W->ObjectAction(u"actIndexFragment"_qs);
    {
        SetRows(W, {{u"t1_b"_qs, u"46"_qs}});
        TkxMsgAnswerScope Answers({IDYES, {}, {}});
        Reindex->trigger();
        ASSERT_EQ(Answers.Requests.size(), 2);
        EXPECT_EQ(Answers.Requests[0].Text, u"インデックス再構築を行いますか？");
        EXPECT_TRUE(Answers.Requests[0].CheckCaptions.isEmpty());
        EXPECT_EQ(Answers.Requests[1].Text, u"再構築が完了しました。");
    }
    {
        // Two indexes, one gone meanwhile, errors ignored: the other is rebuilt, the failures counted.
        SetRows(W, {{u"gone"_qs, u"46"_qs}, {u"t1_b"_qs, u"46"_qs}});
        // With two indexes the question offers a box for ignoring errors, which the single index
        // above did not get. The third part of the answer ticks it.
        TkxMsgAnswerScope Answers({IDYES, {}, {true}});
        Reindex->trigger();
        ASSERT_EQ(Answers.Requests.size(), 2);
        EXPECT_EQ(Answers.Requests[0].CheckCaptions, QStringList{u"エラーを無視する"_qs});
        EXPECT_TRUE(Answers.Requests[1].Text.startsWith(u"再構築に失敗しました。"_qs));
        EXPECT_TRUE(Answers.Requests[1].Text.endsWith(u"エラー: 1 件"_qs));
        // With errors ignored, the failure appears only as a count in the closing message and does
        // not reach the exception handler.
        EXPECT_TRUE(Errors.isEmpty());
    }
    {
        SetRows(W, {{u"gone"_qs, u"46"_qs}, {u"t1_b"_qs, u"46"_qs}});
        // The same rows with the box unticked: the failure goes to the exception handler and the
        // closing message has no count.
        TkxMsgAnswerScope Answers({IDYES, {}, {false}});
        Reindex->trigger();
        ASSERT_EQ(Answers.Requests.size(), 2);
        EXPECT_EQ(Answers.Requests[1].Text, u"再構築に失敗しました。");
        ASSERT_EQ(Errors.size(), 1);
        EXPECT_TRUE(Errors[0].contains(u"gone"_qs));
    }
    {
        // Anything but Yes ends the command.
        SetRows(W, {{u"t1_b"_qs, u"46"_qs}});
        TkxMsgAnswerScope Answers({IDNO, {}, {}});
        Reindex->trigger();
        EXPECT_EQ(Answers.Requests.size(), 1);
        // Declining leaves the selection as it was, unlike cancelling in the preview.
        EXPECT_EQ(Selected(W), 1);
    }
    W->close();
}

TEST_F(ObjectCommands, RenameInPlaceRunsTheKindsStatement) {
    Main->show();
    TfrmObject* W = Logon(u"s1"_qs);
    SelectKind(W, u"TABLE"_qs);
    TListItem* T1 = Row(W, u"t1"_qs);
    ASSERT_NE(T1, nullptr);
    // Setting the text stands for finishing the in-place editor. The rename runs within this call,
    // so caption and database can be checked at once.
    T1->setText(0, u"t2"_qs);
    EXPECT_EQ(T1->Caption(), u"t2");
    EXPECT_EQ(Name(u"SELECT count(*) FROM pg_class WHERE relname = 't2'"_qs), u"1");
    // A failure keeps the old caption and is shown.
    T1->setText(0, u"t3"_qs);
    EXPECT_EQ(T1->Caption(), u"t2");
    ASSERT_EQ(Errors.size(), 1);

    SelectKind(W, u"FUNCTION"_qs);
    TListItem* F = Row(W, u"f"_qs);
    ASSERT_NE(F, nullptr);
    // The capital letter must survive up to the server, where an unquoted name would be folded to
    // foo.
    F->setText(0, u"Foo"_qs);
    EXPECT_EQ(F->Caption(), u"Foo");
    EXPECT_EQ(Name(u"SELECT count(*) FROM pg_proc WHERE proname = 'Foo'"_qs), u"1");

    SelectKind(W, u"TRIGGER"_qs);
    TListItem* Trg = Row(W, u"trg1"_qs);
    ASSERT_NE(Trg, nullptr);
    Trg->setText(0, u"trg2"_qs);
    EXPECT_EQ(Name(u"SELECT count(*) FROM pg_trigger WHERE tgname = 'trg2'"_qs), u"1");

    SelectKind(W, u"CONSTRAINT"_qs);
    TListItem* Ck = Row(W, u"ck"_qs);
    ASSERT_NE(Ck, nullptr);
    Ck->setText(0, u"ck2"_qs);
    EXPECT_EQ(Ck->Caption(), u"ck2");
    EXPECT_EQ(Name(u"SELECT count(*) FROM pg_constraint WHERE conname = 'ck2'"_qs), u"1");
    // Still the one error from the refused table name, so the renames since then reported none.
    EXPECT_EQ(Errors.size(), 1);

    // The editor opens only for kinds that can be renamed; Delete then stays in the editor.
    SetRows(W, {{u"pk"_qs, u"53"_qs}});
    W->lstObject->setFocus();
    QTest::keyClick(W->lstObject, Qt::Key_F2);
    EXPECT_FALSE(W->lstObject->IsEditing());
    SetRows(W, {{u"t3"_qs, u"45"_qs}});
    QTest::keyClick(W->lstObject, Qt::Key_F2);
    EXPECT_TRUE(W->lstObject->IsEditing());
    // Opening an object ends an edit in progress, whichever object the editor belonged to.
    W->OpenObject(46, u"s1"_qs, u"t1_b"_qs, omDefine, false, 0, TOid(), QString());
    EXPECT_FALSE(W->lstObject->IsEditing());
    W->close();
}

TEST_F(ObjectCommands, OpenObjectReachesEachClassWithItsArguments) {
    TfrmObject* W = Logon(u"s1"_qs);
    struct TCase {
        int Kind;
        const char16_t* Name;
        const char16_t* Expected;
    };
    // Each kind is opened with the same row limit 7, OID 99 and table tbl, so the expected text
    // shows which of them its class receives. Kinds 51, 52 and 128 get the OID, while 53 and 55
    // get 0. For 73 and 74 the name is cut at the dot, p.x becoming p, and 73 gets the limit 0.
    const TCase Cases[] = {
        {2, u"u", u"TfrmUser(u,1)"},
        {3, u"me", u"TfrmUser(me,1)"},
        {4, u"s2", u"TfrmSchema(s2,1)"},
        {126, u"s1", u"TfrmSchema(s1,1)"},
        {45, u"t1", u"TfrmTable(s1,t1,1,7)"},
        {46, u"i", u"TfrmIndex(s1,i,1,)"},
        {47, u"v", u"TfrmView(s1,v,1,7)"},
        {51, u"pr", u"TfrmSource(s1,pr,51,1,99)"},
        {52, u"f", u"TfrmSource(s1,f,52,1,99)"},
        {53, u"pk", u"TfrmSource(s1,pk,53,1,0)"},
        {55, u"ty", u"TfrmSource(s1,ty,55,1,0)"},
        {57, u"tg", u"TfrmTrigger(s1,tg,1,tbl)"},
        {58, u"sq", u"TfrmSeq(s1,sq,1)"},
        {60, u"sy", u"TfrmSynonym(s1,sy,1,,,)"},
        {61, u"mv", u"TfrmMView(s1,mv,1,7)"},
        {66, u"ck", u"TfrmConst(s1,ck,tbl)"},
        {68, u"r", u"TfrmRole(r,1)"},
        {69, u"ts", u"TfrmTBS(ts,1)"},
        {73, u"p.x", u"TfrmTable(s1,p,1,0)"},
        {74, u"q.y", u"TfrmIndex(s1,q,1,)"},
        {127, u"ru", u"TfrmRule(s1,ru,1,tbl)"},
        {128, u"ag", u"TfrmAggregate(s1,ag,128,1,99)"},
    };
    TkxMsgAnswerScope Answers;
    for (const TCase& C : Cases) {
        Rec->Calls.clear();
        EXPECT_NE(
            W->OpenObject(C.Kind, u"s1"_qs, QString::fromUtf16(C.Name), omSource, false, 7, TOid(99), u"tbl"_qs),
            nullptr)
            << C.Kind;
        EXPECT_EQ(Rec->Calls, QStringList{QString::fromUtf16(C.Expected)}) << C.Kind;
    }
    // The owners were not cleared between the cases, so this covers every window opened by the
    // loop.
    EXPECT_TRUE(std::all_of(Rec->Owners.begin(), Rec->Owners.end(), [W](auto* O) { return O == W; }));
    // Codes without a window, and a window already open: none, silently, no new window.
    Rec->Calls.clear();
    for (int K : {54, 56, 64, 129})
        EXPECT_EQ(W->OpenObject(K, u"s1"_qs, u"x"_qs, omDefine, false, 0, TOid(), {}), nullptr);
    EXPECT_TRUE(Rec->Calls.isEmpty());
    const qsizetype Open = Main->mdiArea()->subWindowList().size();
    // The loop left TfrmTable:s1.t1 open. The caption does not contain the open mode, so asking
    // with another mode still meets the same window.
    EXPECT_EQ(W->OpenObject(45, u"s1"_qs, u"t1"_qs, omDefine, false, 0, TOid(), {}), nullptr);
    EXPECT_EQ(Main->mdiArea()->subWindowList().size(), Open);
    EXPECT_TRUE(Answers.Requests.isEmpty());

    // A code whose class is not registered says so once per walk.
    RegisterDefinitionWindow(u"TfrmTable"_qs, {});
    // Three rows of the unregistered class give one message, not three, and all are deselected at
    // the end.
    SetRows(W, {{u"a"_qs, u"45"_qs}, {u"b"_qs, u"45"_qs}, {u"c"_qs, u"45"_qs}});
    W->ObjectAction(u"actOpenDefine"_qs)->trigger();
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests[0].Text, u"TABLE の定義ウィンドウはまだありません。");
    EXPECT_EQ(Selected(W), 0);
    W->close();
}

TEST_F(ObjectCommands, WalksOpenTheSelectionAndStopAtEscape) {
    TfrmObject* W = Logon(u"s1"_qs);
    // Rows take OID and table from sub-items 8 and 11.
    SetRows(
        W, {{u"f"_qs, u"52"_qs, u"s1"_qs, u"4711"_qs}, {u"tg"_qs, u"57"_qs, u"s2"_qs, QString(), u"tbl"_qs}});
    // f takes its OID 4711 from sub-item 8 and tg its table from sub-item 11. The schema comes
    // from the row as well, so tg opens in s2.
    W->ObjectAction(u"actOpenSource"_qs)->trigger();
    EXPECT_EQ(Rec->Calls, (QStringList{u"TfrmSource(s1,f,52,1,4711)"_qs, u"TfrmTrigger(s2,tg,1,tbl)"_qs}));

    // Escape during the first of three leaves two selected.
    Rec->Calls.clear();
    SetRows(W, {{u"a"_qs, u"45"_qs}, {u"b"_qs, u"45"_qs}, {u"c"_qs, u"45"_qs}});
    // Keeps the key to the first creation. Escape is pressed while row a is being opened, so a is
    // finished and b and c stay selected.
    bool Pressed = false;
    Rec->OnCreate = [W, &Pressed] {
        if (Pressed) return;
        Pressed = true;
        QTest::keyClick(W->lstObject, Qt::Key_Escape);
    };
    W->ObjectAction(u"actOpenData"_qs)->trigger();
    Rec->OnCreate = nullptr;
    EXPECT_EQ(Rec->Calls, QStringList{u"TfrmTable(s1,a,2,0)"_qs});
    EXPECT_EQ(Selected(W), 2);

    // A reload asked for during a walk waits for its end.
    Rec->Calls.clear();
    SetRows(W, {{u"h"_qs, u"45"_qs}, {u"i"_qs, u"45"_qs}});
    QList<int> During;
    Rec->OnCreate = [W, &During] {
        // The count is taken right after the request. It is 2 in both creations, so the rows being
        // walked were not replaced under the loop.
        SendMessage(W, WM_REFRESHLIST);
        During << W->ObjectCount();
    };
    W->ObjectAction(u"actOpenDefine"_qs)->trigger();
    Rec->OnCreate = nullptr;
    EXPECT_EQ(During, (QList<int>{2, 2}));
    EXPECT_EQ(Rec->Calls.size(), 2);
    // The postponed reload runs from the event queue and replaces the two invented rows with the
    // real objects.
    QCoreApplication::processEvents();
    EXPECT_GT(W->ObjectCount(), 2);

    // The row count: an empty answer opens with 0 and keeps the default; 250 ticked sets it.
    GlobalOption.DefTopRecord = 100;
    Rec->Calls.clear();
    SetRows(W, {{u"d"_qs, u"45"_qs}});
    {
        // The ticked box alone does not change the default: an empty input leaves DefTopRecord at
        // 100, which is also the value the question proposes.
        TkxMsgAnswerScope Answers({IDOK, QString(), {true}});
        W->ObjectAction(u"actOpenDataTop"_qs)->trigger();
        ASSERT_EQ(Answers.Requests.size(), 1);
        EXPECT_EQ(Answers.Requests[0].Text, u"レコード件数");
        EXPECT_EQ(Answers.Requests[0].Value, u"100");
    }
    EXPECT_EQ(Rec->Calls, QStringList{u"TfrmTable(s1,d,2,0)"_qs});
    EXPECT_EQ(GlobalOption.DefTopRecord, 100);
    SetRows(W, {{u"e"_qs, u"45"_qs}});
    {
        TkxMsgAnswerScope Answers({IDOK, u"250"_qs, {true}});
        W->ObjectAction(u"actOpenDataTop"_qs)->trigger();
    }
    EXPECT_EQ(Rec->Calls.last(), u"TfrmTable(s1,e,2,250)");
    EXPECT_EQ(GlobalOption.DefTopRecord, 250);
    {
        SetRows(W, {{u"g"_qs, u"45"_qs}});
        TkxMsgAnswerScope Answers({IDCANCEL, {}, {}});
        W->ObjectAction(u"actOpenDataTop"_qs)->trigger();
        // Cancelling the question keeps the row selected.
        EXPECT_EQ(Selected(W), 1);
    }

    // Execution: functions with their OID (also one past the signed range), packages with none,
    // other kinds passed over.
    Rec->Calls.clear();
    // 4294967295 is the largest unsigned 32-bit value, which would turn negative in a signed
    // integer. The view v1 between the routines must be skipped without ending the walk.
    SetRows(W, {{u"f"_qs, u"52"_qs, u"s1"_qs, u"77"_qs},
                {u"v1"_qs, u"47"_qs},
                {u"pk"_qs, u"53"_qs},
                {u"g"_qs, u"52"_qs, u"s1"_qs, u"4294967295"_qs}});
    W->ObjectAction(u"actExec"_qs)->trigger();
    EXPECT_EQ(Rec->Calls, (QStringList{u"TfrmExecProc(s1,f,52,77,1)"_qs, u"TfrmExecProc(s1,pk,53,0,1)"_qs,
                                       u"TfrmExecProc(s1,g,52,4294967295,1)"_qs}));

    // Dependencies: a window already open ends the walk there, the rest staying selected.
    W->OpenObject(47, u"s1"_qs, u"v1"_qs, omDefine, false, 0, TOid(), {});
    Rec->Calls.clear();
    SetRows(W, {{u"t1"_qs, u"45"_qs}, {u"v1"_qs, u"47"_qs}, {u"t3"_qs, u"45"_qs}});
    W->ObjectAction(u"actCross"_qs)->trigger();
    // v1 is listed although no second window opens, because the recorder logs the call before it
    // finds the open one. Mode 3 marks the dependency view, and t3 is not reached.
    EXPECT_EQ(Rec->Calls, (QStringList{u"TfrmTable(s1,t1,3,0)"_qs, u"TfrmView(s1,v1,3,0)"_qs}));
    EXPECT_FALSE(W->lstObject->Item(0)->Selected());
    EXPECT_TRUE(W->lstObject->Item(2)->Selected());
    EXPECT_TRUE(Errors.isEmpty());

    // Synonyms only on EDB.
    Rec->Calls.clear();
    SetRows(W, {{u"t1"_qs, u"45"_qs}});
    // The command is triggered directly, although it is not visible on this server. It must then
    // open nothing and leave the selection alone.
    W->ObjectAction(u"actSynonym"_qs)->trigger();
    EXPECT_TRUE(Rec->Calls.isEmpty());
    EXPECT_EQ(Selected(W), 1);
    W->close();
}

TEST_F(ObjectCommands, AReloadQueuedBeforeTheCloseRunsNoMore) {
    TfrmObject* W = Logon(u"s1"_qs);
    // A reload asked for during a walk is queued for its end; the window closes first.
    SetRows(W, {{u"a"_qs, u"45"_qs}});
    // The request comes from inside the creation, as in the walk test above, but here no events
    // are processed before close(). The queued reload must not run on the closed window.
    Rec->OnCreate = [W] { SendMessage(W, WM_REFRESHLIST); };
    W->ObjectAction(u"actOpenDefine"_qs)->trigger();
    Rec->OnCreate = nullptr;
    W->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
}

TEST_F(ObjectCommands, ToolWindowsGetTheSelection) {
    QList<TkxOpenArgs> Opened;
    for (const char16_t* C : {u"TfrmExp", u"TfrmLoader", u"TfrmAnalyze"}) {
        const QString Class = QString::fromUtf16(C);
        // Each opener stores a copy of its arguments and then puts its class into Text, so that
        // the entries in Opened can be told apart later.
        RegisterWindowOpener(Class, [&Opened, Class](const TkxOpenArgs& A) {
            Opened << A;
            Opened.last().Text = Class;
            return true;
        });
    }
    TfrmObject* W = Logon(u"s1"_qs);
    SetRows(W, {{u"t1"_qs, u"45"_qs}, {u"v1"_qs, u"47"_qs}});
    W->ObjectAction(u"actExport"_qs)->trigger();
    W->ObjectAction(u"actLoad"_qs)->trigger();
    W->ObjectAction(u"actAnalyze"_qs)->trigger();
    SetRows(W, {{u"t1"_qs, u"45"_qs}});
    W->ObjectAction(u"actAnalyze"_qs)->trigger();
    // The tree menu's backup: the whole database at the root, one schema below it.
    W->FRSelected = W->lstTree->topLevelItem(0);
    W->ObjectAction(u"actDBExport"_qs)->trigger();
    QTreeWidgetItem* S1 = nullptr;
    // itemBelow() steps through the visible rows of the tree in order, so the s1 node is found
    // only if its parents are expanded.
    for (QTreeWidgetItem* It = W->lstTree->topLevelItem(0); It; It = W->lstTree->itemBelow(It))
        if (It->text(0) == u"s1"_qs) S1 = It;
    ASSERT_NE(S1, nullptr);
    W->FRSelected = S1;
    W->ObjectAction(u"actDBExport"_qs)->trigger();
    // The order of the entries is export, load, analyze with two rows, analyze with one, then
    // backup at the root and at s1.
    ASSERT_EQ(Opened.size(), 6);
    EXPECT_EQ(Opened[4].Mode, 0);
    EXPECT_EQ(Opened[4].Schema, QString());
    EXPECT_EQ(Opened[5].Mode, 1);
    EXPECT_EQ(Opened[5].Schema, u"s1");
    EXPECT_EQ(Opened[0].Text, u"TfrmExp");
    EXPECT_EQ(Opened[0].Mode, 2);
    EXPECT_EQ(Opened[0].Schema, u"s1\r\ns1\r\n");
    EXPECT_EQ(Opened[0].Table, u"t1\r\nv1\r\n");
    EXPECT_EQ(Opened[1].Text, u"TfrmLoader");
    EXPECT_EQ(Opened[1].Table, u"t1\r\nv1\r\n");
    // Analyze passes a schema and table for a single row; with two rows the schema is empty.
    EXPECT_EQ(Opened[2].Schema, QString());
    EXPECT_EQ(Opened[3].Schema, u"s1");
    EXPECT_EQ(Opened[3].Table, u"t1");
    EXPECT_EQ(Opened[0].Owner, W);
    W->close();
    // The openers hold a reference to the local list Opened, so they are removed before the
    // function returns.
    for (const char16_t* C : {u"TfrmExp", u"TfrmLoader", u"TfrmAnalyze"})
        RegisterWindowOpener(QString::fromUtf16(C), {});
}

TEST_F(ObjectCommands, MenuKeysNewObjectsAndListStyle) {
    Main->show();
    TfrmObject* W = Logon(u"s1"_qs);
    // The window's menu joins the bar while it is active.
    Main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(W->parentWidget()));
    EXPECT_TRUE(Main->menuBar()->actions().contains(W->mnuObject->menuAction()));

    // The main window's new-table button opens an empty table window in the login schema.
    QAction* NewTable = Main->findChild<QAction*>(u"btnNewTable"_qs);
    ASSERT_NE(NewTable, nullptr);
    EXPECT_TRUE(NewTable->isEnabled());
    // The empty name and mode 0 stand for a new table, with the schema taken from the login.
    NewTable->trigger();
    EXPECT_EQ(Rec->Calls, QStringList{u"TfrmTable(s1,,0,0)"_qs});

    // A key of the main window's open command reaches the list.
    Main->Action(u"actOpen"_qs)->setShortcut(QKeySequence(u"Ctrl+K"_qs));
    // The key was changed on the main window's action after logon, so the connection window has to
    // copy it over.
    W->SetShortCut();
    EXPECT_EQ(W->ObjectAction(u"actOpen"_qs)->shortcut(), QKeySequence(u"Ctrl+K"_qs));
    Rec->Calls.clear();
    SetRows(W, {{u"t1"_qs, u"45"_qs}});
    Main->activateWindow();
    W->lstObject->setFocus();
    // A shortcut fires only in the active window. Activation is asynchronous and can move the
    // focus, so the list gets the focus again afterwards.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    W->lstObject->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), W->lstObject);
    QTest::keyClick(W->lstObject, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(Rec->Calls, QStringList{u"TfrmTable(s1,t1,0,0)"_qs});

    // Copy and paste keys belong to the find box while it has the focus.
    QAction* Copy = W->ObjectAction(u"actCopy"_qs);
    // Focus events are sent straight to the widgets, which tests the reaction without depending on
    // the window system. An editable combo box receives them in its line edit.
    QFocusEvent In(QEvent::FocusIn);
    QApplication::sendEvent(
        W->cmbFind->lineEdit() ? static_cast<QWidget*>(W->cmbFind->lineEdit()) : W->cmbFind, &In);
    // With the action's key empty, the key press is left to the text field, whose own copy then
    // works.
    EXPECT_TRUE(Copy->shortcut().isEmpty());
    QApplication::sendEvent(W->lstObject, &In);
    EXPECT_EQ(Copy->shortcut(), Main->Action(u"actEditCopy"_qs)->shortcut());
    // Enter opens too.
    Rec->Calls.clear();
    SetRows(W, {{u"t3"_qs, u"45"_qs}});
    QTest::keyClick(W->lstObject, Qt::Key_Return);
    EXPECT_EQ(Rec->Calls, QStringList{u"TfrmTable(s1,t3,0,0)"_qs});

    // The View menu's plain list shows the names only.
    SelectKind(W, u"TABLE"_qs);
    QAction* List = Main->findChild<QAction*>(u"mnuDispList"_qs);
    ASSERT_NE(List, nullptr);
    // trigger() does nothing on a disabled action, so the item is enabled by hand.
    List->setEnabled(true);
    List->trigger();
    EXPECT_EQ(W->lstObject->ViewStyle(), TViewStyle::vsList);
    EXPECT_TRUE(W->lstObject->isColumnHidden(1));
    // Showing the objects again fills the list anew, and the hidden columns must survive that.
    W->ShowObject(false);
    EXPECT_TRUE(W->lstObject->isColumnHidden(1));
    QAction* Report = Main->findChild<QAction*>(u"mnuDispReport"_qs);
    Report->setEnabled(true);
    Report->trigger();
    EXPECT_FALSE(W->lstObject->isColumnHidden(1));
    W->close();
}

TEST_F(ObjectCommands, TheStoredOpenKeyOpensTheSelectionFromTheList) {
    // The main window reads the keys at its start, the connection window takes them at logon.
    Main->close();
    // The fixture's window was made before the key is stored below, so it is replaced by one that
    // starts afterwards.
    Main.reset();
    {
        TkxRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey(u"\\Software\\Maravel\\KXP24\\SHORTCUT"_qs, true));
        Reg.WriteString(u"ObjectOpen"_qs, u"Ctrl+K"_qs);
    }
    Main = std::make_unique<TfrmMain>();
    Main->show();
    TfrmObject* W = Logon(u"s1"_qs);
    EXPECT_EQ(W->ObjectAction(u"actOpen"_qs)->shortcut(), QKeySequence(u"Ctrl+K"_qs));
    SetRows(W, {{u"t1"_qs, u"45"_qs}});
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    W->lstObject->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), W->lstObject);
    QTest::keyClick(W->lstObject, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(Rec->Calls, QStringList{u"TfrmTable(s1,t1,0,0)"_qs});
    // A key changed in the main window reaches the open connection window through its pass.
    Main->Action(u"actOpen"_qs)->setShortcut(QKeySequence(u"Ctrl+J"_qs));
    // Changing the action alone leaves the open connection window at Ctrl+K; SetShortCut() then
    // hands the new key on.
    EXPECT_EQ(W->ObjectAction(u"actOpen"_qs)->shortcut(), QKeySequence(u"Ctrl+K"_qs));
    Main->SetShortCut();
    EXPECT_EQ(W->ObjectAction(u"actOpen"_qs)->shortcut(), QKeySequence(u"Ctrl+J"_qs));
    W->close();
}

TEST_F(ObjectCommands, RenameOfAProcedureRunsAndAnOldServersConstraintIsNotEdited) {
    Conn().ExecSQL(u"CREATE PROCEDURE s1.pr(int) LANGUAGE sql AS 'SELECT 1'"_qs);
    // SetUp does not set this option, and without it the tree need not show the procedure node
    // selected below.
    GlobalOption.ShowProc = true;
    Main->show();
    TfrmObject* W = Logon(u"s1"_qs);
    SelectKind(W, u"PROCEDURE"_qs);
    TListItem* Pr = Row(W, u"pr"_qs);
    ASSERT_NE(Pr, nullptr);
    Pr->setText(0, u"x"_qs);
    EXPECT_EQ(Pr->Caption(), u"x");
    // prokind 'p' restricts the count to procedures, so a function named x would not satisfy it.
    EXPECT_EQ(Name(u"SELECT count(*) FROM pg_proc WHERE proname = 'x' AND prokind = 'p'"_qs), u"1");
    EXPECT_TRUE(Errors.isEmpty());
    W->close();

    // Below 9.2 neither F2 nor the command starts editing a constraint; a table still can.
    qputenv("KXP_FORCE_SERVER_VERSION", "PostgreSQL 9.1.24 on x86_64-pc-linux-gnu, compiled");
    // The pretended version is read during the logon and kept for that window, so the variable can
    // be removed right after it and does not affect later logons.
    W = Logon(u"s1"_qs);
    qunsetenv("KXP_FORCE_SERVER_VERSION");
    SetRows(W, {{u"ck"_qs, u"66"_qs, u"s1"_qs, QString(), u"t1"_qs}});
    W->lstObject->setFocus();
    QTest::keyClick(W->lstObject, Qt::Key_F2);
    EXPECT_FALSE(W->lstObject->IsEditing());
    W->ObjectAction(u"actRename"_qs)->trigger();
    EXPECT_FALSE(W->lstObject->IsEditing());
    // The counter-check under the same old version: editing as such works, so the constraint was
    // refused for its kind.
    SetRows(W, {{u"t1"_qs, u"45"_qs}});
    QTest::keyClick(W->lstObject, Qt::Key_F2);
    EXPECT_TRUE(W->lstObject->IsEditing());
    W->close();
}

TEST_F(ObjectCommands, AnOpenWindowComesToTheFront) {
    Main->show();
    TfrmObject* W = Logon(u"s1"_qs);
    // Returns the caption of the frontmost child window, or an empty text if there is none. The
    // recorders set captions like TfrmTable:s1.t1.
    auto Active = [this] {
        QMdiSubWindow* Sub = Main->mdiArea()->activeSubWindow();
        return Sub && Sub->widget() ? Sub->widget()->windowTitle() : QString();
    };
    TkxMsgAnswerScope Answers;
    ASSERT_NE(W->OpenObject(47, u"s1"_qs, u"v1"_qs, omDefine, false, 0, TOid(), {}), nullptr);
    ASSERT_NE(W->OpenObject(45, u"s1"_qs, u"t1"_qs, omDefine, false, 0, TOid(), {}), nullptr);
    EXPECT_EQ(Active(), u"TfrmTable:s1.t1");
    // The second request for v1 returns null like a failed opening, but the window that is already
    // open is activated.
    EXPECT_EQ(W->OpenObject(47, u"s1"_qs, u"v1"_qs, omDefine, false, 0, TOid(), {}), nullptr);
    EXPECT_EQ(Active(), u"TfrmView:s1.v1");

    // The dependencies walk opens the first, brings the open second to the front and stops.
    Rec->Calls.clear();
    SetRows(W, {{u"t3"_qs, u"45"_qs}, {u"t1"_qs, u"45"_qs}, {u"v1"_qs, u"47"_qs}});
    W->ObjectAction(u"actCross"_qs)->trigger();
    // The call for t1 is recorded and then finds the open window, which ends the walk. The row v1
    // behind it is not tried and stays selected.
    EXPECT_EQ(Rec->Calls, (QStringList{u"TfrmTable(s1,t3,3,0)"_qs, u"TfrmTable(s1,t1,3,0)"_qs}));
    EXPECT_EQ(Active(), u"TfrmTable:s1.t1");
    EXPECT_TRUE(W->lstObject->Item(2)->Selected());
    EXPECT_TRUE(Answers.Requests.isEmpty());
    EXPECT_TRUE(Errors.isEmpty());
    W->close();
}

TEST_F(ObjectCommands, NewObjectsTakeTheKindOfTheirCommand) {
    TfrmObject* W = Logon(u"s1"_qs);
    QAction* New = W->ObjectAction(u"actNew"_qs);
    // The generic command carries the selected kind node's image; it opens in the login schema.
    SelectKind(W, u"INDEX"_qs);
    // The command takes its kind when the menu state is refreshed, so this has to follow each
    // change of the tree's selection.
    W->mnuObjectClick();
    ASSERT_TRUE(New->isVisible());
    New->trigger();
    EXPECT_EQ(Rec->Calls, QStringList{u"TfrmIndex(s1,,0,)"_qs});
    // In kind-then-schema order a schema node takes the kind of the node above it.
    W->btnTree2->click();
    ASSERT_EQ(GlobalOption.TreeSort, 1);
    QTreeWidgetItem* Root = W->lstTree->topLevelItem(0);
    QTreeWidgetItem* Schema = nullptr;
    // Looks for s1 below the TRIGGER node. In this order the kinds are the root's children and the
    // schemas lie one level deeper.
    for (int K = 0; K < Root->childCount(); ++K)
        for (int I = 0; Root->child(K)->text(0) == u"TRIGGER"_qs && I < Root->child(K)->childCount(); ++I)
            if (Root->child(K)->child(I)->text(0) == u"s1"_qs) Schema = Root->child(K)->child(I);
    ASSERT_NE(Schema, nullptr);
    W->lstTree->setCurrentItem(Schema);
    W->mnuObjectClick();
    // 57 is the kind code trigger rows carry, so the command took its kind from the parent of the
    // schema node.
    EXPECT_EQ(New->property("imageIndex").toInt(), 57);
    // A sender without a kind, or not an action, opens nothing.
    Rec->Calls.clear();
    QAction NoKind;
    // -1 stands for no image, and thus no kind. The second call passes a list widget, which is no
    // action at all.
    NoKind.setProperty("imageIndex", -1);
    W->actNewExecute(&NoKind);
    W->actNewExecute(W->lstObject);
    EXPECT_TRUE(Rec->Calls.isEmpty());
    W->close();
}

TEST_F(ObjectCommands, SynonymsOnEdbPointAtEachTableOrRoutine) {
    {
        // The superuser connection is needed for the setup alone and ends with this block, before
        // the logon.
        auto Super = Database().ConnectSuperuser();
        kxtest::RunSqlFile(*Super, KX_FIXTURE("edb_imitation.sql"));
        // PostgreSQL applies a database's search_path to sessions started later, so this must come
        // before the logon. With edbsim ahead of pg_catalog, unqualified catalog names are found
        // there first.
        Super->ExecSQL(
            u"ALTER DATABASE \"%1\" SET search_path = edbsim, pg_catalog"_qs.arg(Database().Name()));
        const QString Role = u"\""_qs + kxtest::Server().user + u"\""_qs;
        Super->ExecSQL(u"GRANT USAGE ON SCHEMA edbsim TO "_qs + Role);
        Super->ExecSQL(u"GRANT SELECT ON ALL TABLES IN SCHEMA edbsim TO "_qs + Role);
    }
    qputenv("KXP_FORCE_SERVER_VERSION", "PostgreSQL 11.2 (EnterpriseDB Advanced Server 11.2) on x");
    TfrmObject* W = Logon(u"s1"_qs);
    qunsetenv("KXP_FORCE_SERVER_VERSION");
    ASSERT_TRUE(W->g_bPostgresPlus());
    SetRows(W, {{u"t1"_qs, u"45"_qs}, {u"t1_b"_qs, u"46"_qs}, {u"f"_qs, u"52"_qs}});
    EXPECT_TRUE(W->ObjectAction(u"actSynonym"_qs)->isVisible());
    W->ObjectAction(u"actSynonym"_qs)->trigger();
    // The index row is passed over, since a synonym is offered for the table and the function.
    // Each new synonym has an empty name of its own and carries its target's schema, name and
    // type.
    EXPECT_EQ(Rec->Calls,
              (QStringList{u"TfrmSynonym(s1,,0,s1,t1,TABLE)"_qs, u"TfrmSynonym(s1,,0,s1,f,FUNCTION)"_qs}));
    EXPECT_EQ(Selected(W), 0);
    W->close();
}

}  // namespace

namespace {

// With commit-on-every-edit off: a failing rename or REINDEX keeps the user's pending work.
TEST_F(ObjectCommands, RenameAndReindexFailuresKeepTheEditTransaction) {
    GlobalOption.UpdateToCommit = false;
    Main->show();
    TfrmObject* W = Logon(u"s1"_qs);
    W->ExecuteSQL(u"INSERT INTO s1.t3 VALUES (7)"_qs);  // the user's pending work
    SelectKind(W, u"TABLE"_qs);
    TListItem* T1 = Row(W, u"t1"_qs);
    ASSERT_NE(T1, nullptr);
    T1->setText(0, u"t3"_qs);  // taken
    EXPECT_EQ(T1->Caption(), u"t1");
    EXPECT_EQ(Errors.size(), 1);
    // After an error PostgreSQL rejects further statements until a rollback, so a rename that
    // failed inside the user's transaction must not leave it in that state.
    EXPECT_FALSE(W->dbsMain().InFailedTransaction());

    SetRows(W, {{u"gone"_qs, u"46"_qs}});
    {
        TkxMsgAnswerScope Answers({IDYES, {}, {}});
        W->ObjectAction(u"actIndexFragment"_qs)->trigger();
        ASSERT_EQ(Answers.Requests.size(), 2);
        EXPECT_EQ(Answers.Requests[1].Text, u"再構築に失敗しました。");
    }
    EXPECT_EQ(Errors.size(), 2);
    // The insert is still uncommitted here: the transaction is open and usable after both
    // failures.
    EXPECT_TRUE(W->dbsMain().InTransaction());
    EXPECT_FALSE(W->dbsMain().InFailedTransaction());
    // The commit is the proof: the inserted row is found afterwards, and t1 still has its old
    // name.
    Main->Action(u"actDBCommit"_qs)->trigger();
    EXPECT_EQ(Name(u"SELECT count(*) FROM s1.t3"_qs), u"1");
    EXPECT_EQ(Name(u"SELECT count(*) FROM pg_class WHERE relname = 't1'"_qs), u"1");
    W->close();
}

// REINDEX through the preview and the DDL dialog: the end message counts the dialog's errors.
TEST_F(ObjectCommands, ReindexWithTheDdlDialogReportsItsErrors) {
    GlobalOption.ShowDDL = true;
    GlobalOption.CloseDDL = true;
    TfrmObject* W = Logon(u"s1"_qs);
    // Plays the user while trigger() is busy with its dialogs: it accepts the preview, lets the
    // DDL dialog go on after an error, and closes it at the end.
    QTimer Driver;
    QObject::connect(&Driver, &QTimer::timeout, [] {
        for (QWidget* Top : QApplication::topLevelWidgets())
            if (auto* P = qobject_cast<TfrmDDLPreview*>(Top); P && P->isVisible()) P->accept();
        for (TfrmDDLExec* F : TfrmDDLExec::OpenDialogs()) {
            F->chkErrorStop->setChecked(false);
            // A running dialog is left alone until a later tick, since its buttons matter only
            // once it has stopped.
            if (F->Running()) continue;
            if (F->btnOK->isEnabled())
                F->btnOK->click();  // stopped at the error before the box was unticked
            else if (F->btnCancel->text() == u"終了(&X)"_qs)
                F->close();
        }
    });
    Driver.start(10);
    // The first round has one missing and one existing index, so exactly one error is counted. The
    // second has the existing index alone and must end with the plain success message.
    for (const bool Fails : {true, false}) {
        SetRows(W, Fails ? QList<QStringList>{{u"gone"_qs, u"46"_qs}, {u"t1_b"_qs, u"46"_qs}}
                         : QList<QStringList>{{u"t1_b"_qs, u"46"_qs}});
        TkxMsgAnswerScope Answers({IDYES, {}, {}});
        W->ObjectAction(u"actIndexFragment"_qs)->trigger();
        ASSERT_EQ(Answers.Requests.size(), 2);
        EXPECT_EQ(Answers.Requests[1].Text,
                  Fails ? u"再構築に失敗しました。\nエラー: 1 件"_qs : u"再構築が完了しました。"_qs);
    }
    Driver.stop();
    // Errors shown in the DDL dialog are counted there and must not be reported a second time
    // through the exception handler.
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    W->close();
}

// The tree's reload comes due while the REINDEX walk processes events: the walk holds no row
// across that, and the list changes once the walk is over.
TEST_F(ObjectCommands, AReloadDuringTheReindexWalkWaitsForItsEnd) {
    // Together with t1_b and the index behind the primary key of t1 this makes three, enough for
    // the walk to have rows left when the reload comes due.
    Conn().ExecSQL(u"CREATE INDEX t3_a ON s1.t3 (a)"_qs);
    TfrmObject* W = Logon(u"s1"_qs);
    SelectKind(W, u"INDEX"_qs);
    QTest::qWait(100);  // the tree's own reload of the node
    const int Indexes = W->ObjectCount();
    ASSERT_GE(Indexes, 3);
    // Real rows are selected here instead of SetRows, because the reload has to replace the very
    // rows the walk was started on.
    for (int I = 0; I < Indexes; ++I) W->lstObject->Item(I)->SetSelected(true);
    W->mnuObjectClick();
    QTreeWidgetItem* Table = nullptr;
    // The current node is INDEX, so its parent is the schema node, whose children include the
    // TABLE node looked for.
    QTreeWidgetItem* Schema = W->lstTree->currentItem()->parent();
    for (int I = 0; Schema && I < Schema->childCount(); ++I)
        if (Schema->child(I)->text(0) == u"TABLE"_qs) Table = Schema->child(I);
    ASSERT_NE(Table, nullptr);
    TkxEscWatcher::Poll();
    W->lstTree->setCurrentItem(Table);  // its reload is due in 50 ms
    // Sleeping blocks the thread without handling events. The reload timer passes its 50 ms but
    // cannot fire until something inside the walk processes events.
    QThread::msleep(120);               // and the walk's first poll processes events
    kxtest::TStatementCapture Sent;
    // Freed rows are overwritten at once, so that a row held across the reload is seen.
    mallopt(M_PERTURB, 0xA5);
    {
        TkxMsgAnswerScope Answers({IDYES, {}, {}});
        W->ObjectAction(u"actIndexFragment"_qs)->trigger();
    }
    // The setting applies to the whole process, so it is switched off again for the tests that
    // follow.
    mallopt(M_PERTURB, 0);
    // One statement for each selected index, so neither a row was lost nor the walk cut short by
    // the reload.
    EXPECT_EQ(int(Sent.Starting({u"REINDEX"_qs}).size()), Indexes);
    // Gives the postponed reload time to run, after which the list must hold tables.
    QTest::qWait(200);
    EXPECT_NE(Row(W, u"t3"_qs), nullptr);  // the table list the tree asked for
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    W->close();
}

}  // namespace
