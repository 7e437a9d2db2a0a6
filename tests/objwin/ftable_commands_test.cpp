// The table window's commands on a real connection window: the column grid's editing rules and
// row commands, the constraint tree's popup (open, delete, new), print, save, the test-data
// opener and the policy window button.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "controls/fddlexec.h"
#include "controls/fmemo.h"
#include "controls/fmemo_editor.h"
#include "controls/fprint.h"
#include "controls/kxcomctrls.h"
#include "controls/kxgrid.h"
#include "controls/kxprinter.h"
#include "controls/kxstdctl.h"
#include "core/kxsub.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_options.h"
#include "core/kxsub_records.h"
#include "dbcapture.h"
#include "main/fmain.h"
#include "main/fmain_windows.h"
#include "main/fobject.h"
#include "modalsteps.h"
#include "objwin/objwin.h"
#include "objwin/table/fconst.h"
#include "objwin/table/findex.h"
#include "objwin/table/fpolicy.h"
#include "objwin/table/ftable.h"
#include "objwin/table/ftrigger.h"
#include "pdfread.h"
#include "pgfixture.h"
#include "table_ddl_fixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/application.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/rmemo.h"
#include "testenv.h"
#include "xvfb.h"

// Drives table windows on a temporary PostgreSQL database and checks what their commands do to the
// grid, the tree, the SQL sent and the files written. The fixture builds the database, a main
// window and a connection window, and tests get their table window from Open and then act through
// its controls or handlers. Message boxes are answered by a TkxMsgAnswerScope and modal dialogs by
// scripted steps, so a test does not wait for a person. Options, hooks and openers are shared by
// the whole process, which is why TearDown puts them back before the next test. The closing pair
// of tests makes screenshots: the outer one starts the inner one on an X server.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}
// Stands outside the unnamed namespace, next to the Qt types, so that gtest finds it by
// argument-dependent lookup. A failed list comparison then prints one entry per line.
static void PrintTo(const QStringList& L, std::ostream* Os) {
    *Os << L.join(u'\n').toStdString();
}

namespace {

// The table DDL fixture's app.f (a key, f_amount_check, f_note, tr1, two policies) on a real
// connection window logged on to app, default options.
class TableCommands : public ::testing::Test {
protected:
    void SetUp() override {
        KX_REQUIRE_SERVER();
        InitializeCoreServices();
        // Copied before ShowDDL is changed, so that TearDown can write the earlier options back.
        Saved = GlobalOption;
        GlobalOption.ShowDDL = false;
        RegisterObjWinWindows();
        F = std::make_unique<kxtest::TTableDdlDatabase>();
        Main = std::make_unique<TfrmMain>();
        Main->resize(1100, 800);
        Main->show();
        const kxtest::PgServer& S = kxtest::Server();
        // The window gets Main as its first argument and is not deleted by the tests; the fixture
        // keeps just a plain pointer to it.
        W = new TfrmObject(Main.get(), S.host, S.port, F->Db.Name(), u"app"_qs, S.user, S.password,
                           0x00F0CAA6);
        // Handles the events posted while the windows were built, before the test body touches
        // them.
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // Hooks and openers set by tests capture locals of the test body by reference. Those are
        // gone by now, so both are emptied before closing windows can run any code that might call
        // them.
        TfrmTable::SetSaveDialogHook({});
        RegisterWindowOpener(u"TfrmDataGenerate"_qs, {});
        for (TfrmDDLExec* D : TfrmDDLExec::OpenDialogs()) delete D;
        {
            // Closing may ask about windows a test left modified. The answer No lets the close go
            // on without waiting for a user.
            TkxMsgAnswerScope Answers(TkxMsgAnswer{IDNO, {}, {}});
            // gtest calls TearDown even when SetUp ended early, so Main can still be null here.
            if (Main) Main->close();
        }
        // Objects given to deleteLater are destroyed now, while the main window and the core
        // services still exist, instead of waiting for an event loop that does not run again here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Main.reset();
        GlobalOption = Saved;
        FinalizeCoreServices();
        // The database goes last, after the windows that are connected to it.
        F.reset();
    }

    TfrmTable* Open(const QString& Schema, const QString& Name) {
        // An empty Name opens the window for a new table. The result is null when the form is not
        // a TfrmTable, which the callers assert against.
        QWidget* Form = W->OpenObject(45, Schema, Name, omDefine, false, 0, TOid(), {});
        QCoreApplication::processEvents();
        return qobject_cast<TfrmTable*>(Form);
    }
    // The child of root Root named Name, selected.
    static TkxTreeNode* SelectNode(TfrmTable* T, int Root, const QString& Name = {}) {
        TTreeNode* R = T->lstConst->TopItem(Root);
        // An empty name picks the root itself and the loop does not run. If no child has the name,
        // Found stays null, the selection is left as it was and the caller gets null.
        TTreeNode* Found = Name.isEmpty() ? R : nullptr;
        for (int I = 0; I < R->Count() && !Found; ++I)
            if (R->Item(I)->Text() == Name) Found = R->Item(I);
        if (Found) T->lstConst->SetSelected(Found);
        return static_cast<TkxTreeNode*>(Found);
    }
    static QStringList ChildNames(TfrmTable* T, int Root) {
        // Reads the texts shown in the tree, not the catalog, so a test can tell a reloaded tree
        // from one that was left alone.
        QStringList Names;
        TTreeNode* R = T->lstConst->TopItem(Root);
        for (int I = 0; I < R->Count(); ++I) Names << R->Item(I)->Text();
        return Names;
    }
    // Types Text into cell (Col, Row) through the in-place editor, as a user leaving the cell.
    static void Type(TfrmTable* T, int Col, int Row, const QString& Text) {
        TkxStringGrid* G = T->grdColumn;
        G->SetRow(Row);
        G->SetCol(Col);
        G->SetEditorMode(true);
        TkxInplaceEditor* E = G->InplaceEditor();
        // A fatal assertion leaves just this helper; the calling test carries on with its next
        // line.
        ASSERT_TRUE(E && G->EditorMode()) << Col << "," << Row;
        E->SetText(Text);
        E->UpdateText();
    }
    // Whether the in-place editor opens on (Col, Row).
    static bool Editable(TfrmTable* T, int Col, int Row) {
        TkxStringGrid* G = T->grdColumn;
        // Passing through column 0 makes the move to Col a real change of cell even if the cursor
        // was already there. The call also has a lasting effect: the cursor stays on the cell with
        // its editor open, which the memo dialog test relies on.
        G->SetCol(0);
        G->SetRow(Row);
        G->SetCol(Col);
        G->SetEditorMode(true);
        // The mode flag alone is not enough: the editor must also exist and be visible.
        return G->EditorMode() && G->InplaceEditor() && G->InplaceEditor()->isVisible();
    }
    template <class TWindow>
    QList<TWindow*> Windows() const {
        // The search goes through the whole object tree below Main, so it finds windows at any
        // depth and the result covers earlier windows of the same test as well as new ones.
        return Main->findChildren<TWindow*>();
    }

    TkxOption Saved;
    // Declared before Main, so the windows are destroyed first even by the members' own reverse
    // order of destruction.
    std::unique_ptr<kxtest::TTableDdlDatabase> F;
    std::unique_ptr<TfrmMain> Main;
    TfrmObject* W = nullptr;
};

TEST_F(TableCommands, GridEditingRules) {
    TfrmTable* T = Open(u"app"_qs, QString());
    ASSERT_NE(T, nullptr);
    TkxStringGrid* G = T->grdColumn;
    // Row 1 is the input row of the empty grid and has no name yet.
    EXPECT_FALSE(Editable(T, TableCol::Type, 1)) << "no type without a name";
    Type(T, TableCol::Name, 1, u"Id"_qs);
    // Three rows are the header, the row just typed and the fresh input row.
    EXPECT_EQ(G->RowCount(), 3) << "typing into the input row adds one below";
    // The object slot holds a loaded column's position, so null marks a column that did not come
    // from the server.
    EXPECT_EQ(G->Objects(TableCol::Name, 1), nullptr);
    EXPECT_TRUE(G->Cells(TableCol::Name, 2).isEmpty());
    EXPECT_EQ(G->Cells(TableCol::Name, 1), u"Id"_qs) << "the case as typed";
    EXPECT_TRUE(T->Modified());
    EXPECT_TRUE(Editable(T, TableCol::Type, 1));

    // Type, whether the size can be entered, and what the type change leaves in the size.
    const struct {
        const char* Type;
        bool Sized;
    } Types[] = {{"character varying", true}, {"numeric", true},  {"interval DAY TO SECOND", true},
                 {"bit varying[]", true},     {"integer", false}, {"text", false}};
    for (const auto& C : Types) {
        // The size is filled again before each type change, so its content afterwards shows what
        // the change did: "9" survives numeric but is emptied by integer. An array suffix or an
        // interval's fields do not take the size away.
        G->SetCells(TableCol::Size, 1, u"9"_qs);
        Type(T, TableCol::Type, 1, QString::fromUtf8(C.Type));
        EXPECT_EQ(G->Cells(TableCol::Size, 1).isEmpty(), !C.Sized) << C.Type;
        EXPECT_EQ(Editable(T, TableCol::Size, 1), C.Sized) << C.Type;
    }

    // A key column is NOT NULL, and stays so.
    G->SetChecked(TableCol::Key, 1, true);
    EXPECT_TRUE(G->GetChecked(TableCol::NotNull, 1));
    // Clearing the check is tried while the key is still set and must have no effect.
    G->SetChecked(TableCol::NotNull, 1, false);
    EXPECT_TRUE(G->GetChecked(TableCol::NotNull, 1));
    G->SetChecked(TableCol::Key, 1, false);
    // With the key off, the same call now does clear the check.
    G->SetChecked(TableCol::NotNull, 1, false);
    EXPECT_FALSE(G->GetChecked(TableCol::NotNull, 1));
    // Key and NOT NULL are check cells, so no text editor opens on them.
    EXPECT_FALSE(Editable(T, TableCol::Key, 1));
    EXPECT_FALSE(Editable(T, TableCol::NotNull, 1));

    // Type and size are typed without the input method; the pick list holds the server's types.
    ASSERT_TRUE(Editable(T, TableCol::Type, 1));
    EXPECT_FALSE(G->InplaceEditor()->Edit()->testAttribute(Qt::WA_InputMethodEnabled));
    ASSERT_TRUE(Editable(T, TableCol::Comment, 1));
    EXPECT_TRUE(G->InplaceEditor()->Edit()->testAttribute(Qt::WA_InputMethodEnabled));
    QStringList Items;
    G->OnGetPickListitems(TableCol::Type, 1, Items);
    EXPECT_TRUE(Items.contains(u"integer"_qs));
    EXPECT_TRUE(Items.contains(u"character varying"_qs));
    // The list offered must equal the window's own type list, order included, not just contain the
    // two names looked for.
    EXPECT_EQ(T->FDataType, Items);
}

TEST_F(TableCommands, RowCommandsKeepLoadedPositions) {
    TfrmTable* T = Open(u"app"_qs, u"f"_qs);
    ASSERT_NE(T, nullptr);
    TkxStringGrid* G = T->grdColumn;
    ASSERT_EQ(G->RowCount(), 10);  // header, eight columns, the input row
    // The first four rows and the last one: name and loaded position.
    auto Names = [G] {
        // Builds entries such as "code:2". The object slot holds a number stored as a pointer, so
        // it is converted and must not be dereferenced; 0 means a row that was not loaded.
        QStringList N;
        for (int R = 1; R < G->RowCount(); ++R)
            if (R <= 4 || R == G->RowCount() - 1)
                N << G->Cells(TableCol::Name, R) + u':' + QString::number(quintptr(G->Objects(TableCol::Name, R)));
        return N;
    };
    auto Trigger = [T](QAction* A) {
        // A disabled QAction ignores trigger(), so its enabled state is brought up to date with
        // the current row first.
        T->actList->UpdateActions();
        A->trigger();
    };
    // Up and down only within the data rows.
    const struct {
        int Row;
        bool Up, Down;
    } Moves[] = {{1, false, true}, {2, true, true}, {8, true, false}, {9, false, false}};
    // Row 1 cannot move above the header, row 8 is the last column and cannot move into the input
    // row, and row 9, the input row, moves neither way.
    for (const auto& M : Moves) {
        G->SetRow(M.Row);
        T->actList->UpdateActions();
        EXPECT_EQ(T->actColUp->isEnabled(), M.Up) << M.Row;
        EXPECT_EQ(T->actColDown->isEnabled(), M.Down) << M.Row;
    }
    G->SetRow(2);
    Trigger(T->actColUp);
    // The cursor follows the moved row, so the Down command that comes next acts on the same
    // column and restores the loaded order.
    EXPECT_EQ(G->Row(), 1);
    // The positions travel with their names: code keeps 2 although it now stands in row 1. That is
    // how a moved column can be told from a renamed one.
    EXPECT_EQ(Names(), (QStringList{u"code:2"_qs, u"id:1"_qs, u"amount:3"_qs, u"created:4"_qs, u":0"_qs}));
    EXPECT_TRUE(T->Modified());
    Trigger(T->actColDown);
    EXPECT_EQ(G->Row(), 2);
    T->btnColInsert->click();
    // The new row goes in above the current one, at row 2, with position 0; code moves down to row
    // 3 and still carries 2.
    EXPECT_EQ(Names(), (QStringList{u"id:1"_qs, u":0"_qs, u"code:2"_qs, u"amount:3"_qs, u":0"_qs}));
    // After the insert, row 4 holds amount.
    G->SetRow(4);
    T->btnColDelete->click();
    // The rows below close up without being renumbered, so created keeps 4 and the missing 3 marks
    // the deleted column.
    EXPECT_EQ(Names(), (QStringList{u"id:1"_qs, u":0"_qs, u"code:2"_qs, u"created:4"_qs, u":0"_qs}));
    // The input row is not deleted; whatever it holds is emptied.
    const int Last = G->RowCount() - 1;
    G->SetRow(Last);
    G->SetCells(TableCol::Comment, Last, u"x"_qs);
    T->btnColDelete->click();
    // One insert and one delete brought the count back to 10, so Last is 9 and the count must
    // still be 10 after this click.
    EXPECT_EQ(G->RowCount(), Last + 1);
    EXPECT_TRUE(G->Cells(TableCol::Comment, Last).isEmpty());
}

TEST_F(TableCommands, EllipsisEditsTheCellInTheMemoDialog) {
    TfrmTable* T = Open(u"app"_qs, u"f"_qs);
    ASSERT_NE(T, nullptr);
    TkxStringGrid* G = T->grdColumn;
    const int Row = 7;  // note
    ASSERT_EQ(G->Cells(TableCol::Name, Row), u"note"_qs);
    // Opens the editor as well as checking it; the ellipsis handler called below works on this
    // current cell.
    ASSERT_TRUE(Editable(T, TableCol::Comment, Row));
    // Starts as true so that the later check fails if the dialog does not appear and the step does
    // not run.
    bool NullShown = true;
    QString Given;
    kxtest::DriveModalSteps({[&](QWidget* D) {
                                auto* Memo = qobject_cast<TfrmMemo*>(D);
                                ASSERT_NE(Memo, nullptr);
                                // Reads the box's own hidden flag, which does not depend on
                                // whether the dialog around it is on screen yet.
                                NullShown = !Memo->chkNull->isHidden();
                                Memo->txtComment->SetText(u"メモ「改」"_qs);
                                Memo->btnOk->click();
                            }},
                            [&] { T->grdColumnEditButtonClick(); });
    EXPECT_FALSE(NullShown);
    EXPECT_EQ(G->Cells(TableCol::Comment, Row), u"メモ「改」"_qs);
    EXPECT_TRUE(T->Modified());
    // Leaving the cell keeps the new text.
    G->SetCol(TableCol::Name);
    // Catches an in-place editor that kept the old text and wrote it back when the cursor moved
    // away.
    EXPECT_EQ(G->Cells(TableCol::Comment, Row), u"メモ「改」"_qs);
    // A cancelled dialog changes nothing.
    T->SetModified(false);
    ASSERT_TRUE(Editable(T, TableCol::Default, Row));
    kxtest::DriveModalSteps({[](QWidget* D) {
                                auto* Memo = qobject_cast<TfrmMemo*>(D);
                                ASSERT_NE(Memo, nullptr);
                                Memo->txtComment->SetText(u"'x'"_qs);
                                Memo->btnCancel->click();
                            }},
                            [&] { T->grdColumnEditButtonClick(); });
    EXPECT_TRUE(G->Cells(TableCol::Default, Row).isEmpty());
    // The flag was cleared after the first dialog, so this speaks for the cancelled one alone.
    EXPECT_FALSE(T->Modified());
}

TEST_F(TableCommands, EditsOfTheCommentAndThePolicyBoxMarkTheWindow) {
    TfrmTable* T = Open(u"app"_qs, u"f"_qs);
    ASSERT_NE(T, nullptr);
    ASSERT_FALSE(T->Modified());
    // Real key events are sent instead of setting the text from code, so the edit arrives the way
    // a user's does.
    QTest::keyClicks(T->txtComment, u"x"_qs);
    EXPECT_TRUE(T->Modified());
    T->SetModified(false);
    T->pagObject->setCurrentWidget(T->tabPolicy);
    QCoreApplication::processEvents();
    // Showing the tab fills its controls from the table, and that must not count as an edit.
    // Without this check the click below could seem to have set the flag.
    ASSERT_FALSE(T->Modified());
    T->chkPolicyEnable->click();
    EXPECT_TRUE(T->Modified());
    T->SetModified(false);
}

TEST_F(TableCommands, PopupOffersByNodeAndTable) {
    TfrmTable* New = Open(u"app"_qs, QString());
    TfrmTable* T = Open(u"app"_qs, u"f"_qs);
    ASSERT_TRUE(New && T);
    // Finds the TOAST table that belongs to app.f. The server returns a qualified name such as
    // pg_toast.pg_toast_16400, and section cuts it after the first dot to pg_toast_16400.
    const QString Toast = [this] {
        auto Conn = F->Db.Connect();
        TFDQuery Q(Conn.get());
        Q.Open(u"SELECT reltoastrelid::regclass::text FROM pg_class WHERE oid = 'app.f'::regclass"_qs);
        return Q.Fields(0).AsString().section(u'.', 1);
    }();
    TfrmTable* Read = Open(u"pg_toast"_qs, Toast);
    ASSERT_NE(Read, nullptr);
    // Calls the popup handler without showing the menu, then returns what it enabled in the order
    // open, delete, new.
    auto Offered = [](TfrmTable* Form) {
        Form->popConstPopup();
        return QList<bool>{Form->mnuConstOpen->isEnabled(), Form->mnuConstDelete->isEnabled(),
                           Form->mnuConstNew->isEnabled()};
    };
    SelectNode(New, 1);
    EXPECT_EQ(Offered(New), (QList<bool>{false, false, false})) << "nothing for a new table";
    SelectNode(T, 1);
    EXPECT_EQ(Offered(T), (QList<bool>{false, false, true})) << "a root: new only";
    EXPECT_FALSE(T->mnuConstNew->icon().isNull()) << "with the kind's image";
    ASSERT_NE(SelectNode(T, 1, u"f_note"_qs), nullptr);
    // A child node can be opened and deleted, and New stays available because the kind is known
    // from its root.
    EXPECT_EQ(Offered(T), (QList<bool>{true, true, true}));
    SelectNode(Read, 0);
    EXPECT_EQ(Offered(Read), (QList<bool>{false, false, false})) << "a TOAST table changes nothing";
}

TEST_F(TableCommands, TreeDeletesRunTheirDropsAndReload) {
    TfrmTable* T = Open(u"app"_qs, u"f"_qs);
    ASSERT_NE(T, nullptr);
    // Gives the key list a value, so that the check after the loop has something to see cleared.
    T->PKCol = u"(id)"_qs;
    const struct {
        int Root;
        const char16_t* Name;
        const char16_t* Question;
        const char16_t* SQL;
        const char16_t* Done;
    } Cases[] = {
        {1, u"f_note", u"インデックスを削除しますか？", u"DROP INDEX \"app\".\"f_note\"", u"インデックスが削除されました。"},
        {2, u"tr1", u"トリガーを削除しますか？", u"DROP TRIGGER \"tr1\" ON \"app\".\"f\"", u"トリガーが削除されました。"},
        {0, u"f_amount_check", u"制約を削除しますか？", u"ALTER TABLE \"app\".\"f\" DROP CONSTRAINT \"f_amount_check\"",
         u"制約が削除されました。"},
    };
    // Each object is first refused and then deleted. The refusal must leave both the server and
    // the tree untouched, or the second half would find nothing to delete.
    for (const auto& C : Cases) {
        const QString Name = QString::fromUtf16(C.Name);
        // No keeps it.
        {
            TkxMsgAnswerScope Answers(TkxMsgAnswer{IDNO, {}, {}});
            kxtest::TStatementCapture Sent;
            ASSERT_NE(SelectNode(T, C.Root, Name), nullptr) << Name.toStdString();
            T->mnuConstDeleteClick();
            ASSERT_EQ(Answers.Requests.size(), 1);
            EXPECT_EQ(Answers.Requests[0].Text, QString::fromUtf16(C.Question));
            // The second button, No, is the default, so a stray Enter does not drop anything.
            EXPECT_EQ(Answers.Requests[0].Flags, unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
            // Other statements may be captured here; just a DROP would be wrong.
            for (const QString& S : Sent.Texts()) EXPECT_FALSE(S.contains(u"DROP"_qs)) << qPrintable(S);
            EXPECT_TRUE(ChildNames(T, C.Root).contains(Name));
        }
        TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
        kxtest::TStatementCapture Sent;
        SelectNode(T, C.Root, Name);
        // The trigger by the Delete key.
        if (C.Root == 2)
            QTest::keyClick(T->lstConst, Qt::Key_Delete);
        else
            T->mnuConstDeleteClick();
        EXPECT_TRUE(Sent.Texts().contains(QString::fromUtf16(C.SQL))) << Sent.Texts().join(u'\n').toStdString();
        // The same Yes scope also takes the closing notice, so two requests are the question and
        // the message that the object is gone.
        ASSERT_EQ(Answers.Requests.size(), 2);
        EXPECT_EQ(Answers.Requests[1].Text, QString::fromUtf16(C.Done));
        EXPECT_FALSE(ChildNames(T, C.Root).contains(Name)) << "the tree reloaded";
    }
    EXPECT_TRUE(T->PKCol.isEmpty()) << "a constraint's delete clears the key list";
    // The drops run on the server at once and are not pending edits of the table.
    EXPECT_FALSE(T->Modified());

    // A failing DROP is shown and the tree is not reloaded.
    TkxTreeNode* Node = SelectNode(T, 2, u"tr2"_qs);
    ASSERT_NE(Node, nullptr);
    // Changes the name in the tree alone. The server still knows the trigger as tr2, so the DROP
    // sent for "gone" has to fail.
    Node->SetText(u"gone"_qs);
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDYES, {}, {}});
    QStringList Errors;
    // Collects what would otherwise be shown to the user. The routine refers to the local Errors,
    // so it is removed again right after the key press.
    SetShowExceptionRoutine([&Errors](std::exception_ptr E) { Errors << ExceptionText(E); });
    QTest::keyClick(T->lstConst, Qt::Key_Delete);
    SetShowExceptionRoutine({});
    EXPECT_EQ(Answers.Requests.size(), 1) << "the question only";
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].contains(u"gone"_qs)) << Errors[0].toStdString();
    // A reload would have brought tr2 back under its real name, so the changed text still being
    // there proves that none took place.
    EXPECT_TRUE(ChildNames(T, 2).contains(u"gone"_qs));
}

TEST_F(TableCommands, TreeOpensAndCreatesTheTablesObjects) {
    TfrmTable* T = Open(u"app"_qs, u"f"_qs);
    ASSERT_NE(T, nullptr);
    TkxMsgAnswerScope Answers;
    SelectNode(T, 1, u"f_note"_qs);
    T->mnuConstOpenClick();
    SelectNode(T, 2, u"tr1"_qs);
    // The Return key is used for the trigger, so both ways of opening are covered.
    QTest::keyClick(T->lstConst, Qt::Key_Return);
    SelectNode(T, 0, u"f_amount_check"_qs);
    T->mnuConstOpenClick();
    QCoreApplication::processEvents();
    ASSERT_EQ(Windows<TfrmIndex>().size(), 1);
    EXPECT_EQ(Windows<TfrmIndex>()[0]->txtName->text(), u"f_note"_qs);
    ASSERT_EQ(Windows<TfrmTrigger>().size(), 1);
    EXPECT_EQ(Windows<TfrmTrigger>()[0]->txtName->text(), u"tr1"_qs);
    ASSERT_EQ(Windows<TfrmConst>().size(), 1);
    EXPECT_EQ(Windows<TfrmConst>()[0]->txtName->text(), u"f_amount_check"_qs);
    // Opening again brings the open window back and makes none.
    EXPECT_TRUE(Windows<TfrmConst>()[0]->windowTitle().startsWith(u"CONSTRAINT - app.f.f_amount_check @ "_qs))
        << Windows<TfrmConst>()[0]->windowTitle().toStdString();
    // The constraint is still the selected node, so this asks for the window that is already open.
    // The command then leaves by EAbort instead of returning, and called directly like this the
    // exception reaches the test.
    EXPECT_THROW(T->mnuConstOpenClick(), EAbort);
    EXPECT_EQ(Windows<TfrmConst>().size(), 1);

    // New, from a root or a child: a new window of the kind on this table.
    SelectNode(T, 1);
    T->mnuConstNewClick();
    SelectNode(T, 2, u"tr1"_qs);
    T->mnuConstNewClick();
    SelectNode(T, 0);
    T->mnuConstNewClick();
    QCoreApplication::processEvents();
    auto NewOnes = [](const auto& List) {
        // The windows opened above are still there, so the new ones are told apart by IsNew and
        // not by the number of windows.
        int N = 0;
        for (const auto* Form : List) N += Form->IsNew() ? 1 : 0;
        return N;
    };
    EXPECT_EQ(NewOnes(Windows<TfrmIndex>()), 1);
    EXPECT_EQ(NewOnes(Windows<TfrmTrigger>()), 1);
    EXPECT_EQ(NewOnes(Windows<TfrmConst>()), 1);
    for (const TfrmTrigger* Form : Windows<TfrmTrigger>())
        if (Form->IsNew()) {
            // A window made from the tree already names the table it was started from.
            EXPECT_EQ(Form->cmbTableName->Text(), u"f"_qs);
        }
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

TEST_F(TableCommands, SaveWritesTheCreateStatement) {
    QTemporaryDir Dir;
    // The proposed path is this folder followed by the file name, so the folder needs its closing
    // slash.
    GlobalOption.FileDir = Dir.path() + u"/"_qs;
    GlobalOption.Encoding = 2;  // UTF-8
    {
        auto Conn = F->Db.Connect();
        // A schema name that is legal in SQL but holds a character that cannot stand in a file
        // name.
        Conn->ExecSQL(u"CREATE SCHEMA \"a/b\""_qs);
        Conn->ExecSQL(u"CREATE TABLE \"a/b\".t (id integer)"_qs);
    }
    TfrmTable* T = Open(u"a/b"_qs, u"t"_qs);
    ASSERT_NE(T, nullptr);
    QList<TMemoSaveDialogRequest> Asked;
    QString Answer;
    // Answer is captured by reference and is still empty, which stands for a cancelled dialog.
    // Filling it later changes the reply without setting a new hook.
    TfrmTable::SetSaveDialogHook([&](QWidget*, const TMemoSaveDialogRequest& R) {
        Asked << R;
        return TMemoSaveDialogAnswer{Answer, 0};
    });
    TkxMsgAnswerScope Answers;
    T->actSaveExecute();  // cancelled
    ASSERT_EQ(Asked.size(), 1);
    // The slash is left out of the proposed name, so a/b and t give ab.t.sql, while the statement
    // checked below keeps "a/b".
    EXPECT_EQ(Asked[0].FileName, Dir.path() + u"/ab.t.sql"_qs);
    EXPECT_EQ(Asked[0].Filters, (QStringList{u"SQLファイル(*.sql)"_qs, u"すべてのファイル(*.*)"_qs}));
    EXPECT_TRUE(QDir(Dir.path()).isEmpty());
    EXPECT_TRUE(Answers.Requests.isEmpty());

    QTemporaryDir Other;
    Answer = Other.path() + u"/out.sql"_qs;
    T->actSaveExecute();
    // This F hides the fixture's database member for the rest of the test.
    QFile F(Answer);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Bytes = F.readAll();
    EXPECT_FALSE(Bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    // Lines in the file end with a carriage return and a line feed.
    EXPECT_TRUE(Bytes.startsWith("CREATE TABLE \"a/b\".\"t\"\r\n")) << Bytes.toStdString();
    EXPECT_TRUE(Bytes.contains("integer")) << Bytes.toStdString();
    ASSERT_EQ(Answers.Requests.size(), 1);
    EXPECT_EQ(Answers.Requests[0].Text, u"スクリプトが出力されました。"_qs);
    // The folder of the last save becomes the next proposal, again with its closing slash. The
    // cancelled call did not get this far.
    EXPECT_EQ(GlobalOption.FileDir, Other.path() + u"/"_qs);

    // Nothing to save while modified.
    T->Onchange();
    T->actList->UpdateActions();
    EXPECT_FALSE(T->actSave->isEnabled());
    EXPECT_FALSE(T->actPrint->isEnabled());
    // Called directly, past the disabled action, to show that the method itself also refuses. The
    // dialog count stays at 2: the cancelled save and the completed one.
    T->actSaveExecute();
    EXPECT_EQ(Asked.size(), 2);
}

TEST_F(TableCommands, PrintPutsTheCreateStatementOnThePage) {
    QTemporaryDir Dir;
    const QString Pdf = Dir.path() + u"/out.pdf"_qs;
    GlobalPrinter->SetPrinterIndex(TkxPrinter::PrinterNames().indexOf(TkxPrinter::PdfPrinterName()));
    GlobalPrinter->Refresh();
    // Supplies the output path in place of a file dialog. It refers to the local Pdf, so it is
    // taken back once printing is done.
    TfrmPrint::SetPrintFileNameHook([&](QWidget*, const QString&) { return Pdf; });
    TfrmTable* T = Open(u"app"_qs, u"f"_qs);
    ASSERT_NE(T, nullptr);
    // 出力(&P) drops its menu of print and save.
    bool MenuShown = false;
    // The menu holds up trigger() until it closes, so the timer that looks at it and closes it has
    // to be started beforehand.
    QTimer::singleShot(100, [&] {
        MenuShown = T->popOutput->isVisible();
        T->popOutput->close();
    });
    T->actList->UpdateActions();
    T->actOutput->trigger();
    EXPECT_TRUE(MenuShown);
    EXPECT_EQ(T->popOutput->actions(), (QList<QAction*>{T->actPrint, T->actSave}));
    kxtest::DriveModalSteps({[](QWidget* D) {
                                auto* P = qobject_cast<TfrmPrint*>(D);
                                ASSERT_NE(P, nullptr);
                                P->btnOk->click();
                            }},
                            [&] {
                                // The print action's enabled state is refreshed first, as
                                // trigger() does nothing on a disabled action.
                                T->actList->UpdateActions();
                                T->actPrint->trigger();
                            });
    TfrmPrint::SetPrintFileNameHook({});
    const QList<QStringList> Pages = kxtest::PdfPages(Pdf);
    // Fatal, because the next line reads the first page.
    ASSERT_FALSE(Pages.isEmpty());
    const QString Text = Pages[0].join(u'\n');
    EXPECT_TRUE(Text.contains(u"app.f"_qs)) << Text.toStdString();
    EXPECT_TRUE(Text.contains(u"CREATE TABLE"_qs)) << Text.toStdString();
    EXPECT_TRUE(Text.contains(u"f_amount_check"_qs)) << Text.toStdString();
}

TEST_F(TableCommands, TestDataOpensTheRegisteredGenerator) {
    TfrmTable* T = Open(u"app"_qs, u"f"_qs);
    TfrmTable* New = Open(u"app"_qs, QString());
    ASSERT_TRUE(T && New);
    T->actList->UpdateActions();
    EXPECT_FALSE(T->actDataGenerate->isEnabled()) << "no generator registered";
    QList<TkxOpenArgs> Opened;
    // Registering the opener is what makes the action available, and returning true reports the
    // window as opened. The lambda fills a local list, so TearDown replaces it with an empty
    // opener.
    RegisterWindowOpener(u"TfrmDataGenerate"_qs, [&](const TkxOpenArgs& A) {
        Opened << A;
        return true;
    });
    T->actList->UpdateActions();
    New->actList->UpdateActions();
    EXPECT_TRUE(T->actDataGenerate->isEnabled());
    EXPECT_FALSE(New->actDataGenerate->isEnabled()) << "only for an existing table";
    T->actDataGenerate->trigger();
    ASSERT_EQ(Opened.size(), 1);
    // The cast gives the pointer the type of the interface under which the owner is passed on, so
    // that both sides compare as the same type.
    EXPECT_EQ(Opened[0].Owner, static_cast<TfrmObjectIntf*>(W));
    EXPECT_EQ(Opened[0].Schema, u"app"_qs);
    EXPECT_EQ(Opened[0].Table, u"f"_qs);
    EXPECT_EQ(Opened[0].Mode, 0);
}

TEST_F(TableCommands, PolicyButtonOpensThePolicyWindow) {
    TfrmTable* T = Open(u"app"_qs, u"f"_qs);
    ASSERT_NE(T, nullptr);
    T->pagObject->setCurrentWidget(T->tabPolicy);
    QCoreApplication::processEvents();
    ASSERT_EQ(T->lstPolicy->ItemCount(), 2);
    EXPECT_FALSE(T->btnPolicyOpen->isHidden());
    EXPECT_EQ(T->btnPolicyOpen->text(), u"作成画面"_qs);
    TkxMsgAnswerScope Answers;
    T->btnPolicyOpen->click();  // none selected: a new policy of the table
    const QString Chosen = T->lstPolicy->Item(1)->Caption();
    // In Qt's item views the selected item and the current item are separate, so both are set, as
    // a click would do.
    T->lstPolicy->Item(1)->SetSelected(true);
    T->lstPolicy->setCurrentItem(T->lstPolicy->Item(1));
    T->btnPolicyOpen->click();
    QCoreApplication::processEvents();
    const QList<TfrmPolicy*> Policies = Windows<TfrmPolicy>();
    ASSERT_EQ(Policies.size(), 2);
    QStringList Names;
    for (const TfrmPolicy* P : Policies) {
        Names << P->txtName->text();
        EXPECT_EQ(P->cmbTableName->Text(), u"f"_qs);
    }
    // The search order of the windows is not part of the check. Sorting puts the new policy's
    // empty name ahead of the chosen one.
    Names.sort();
    EXPECT_EQ(Names, (QStringList{QString(), Chosen}));
    EXPECT_TRUE(Answers.Requests.isEmpty());
}

// Screen grabs on a real X server, for a reviewer's eye: a new table's grid being typed into,
// the tree's popup on an index and the row policy tab with "作成画面".
TEST(TableCommandScreens, OnAnXServer) {
    KX_REQUIRE_SERVER();
    const QString Dir = kxtest::RunOnXServer(u"TableCommandScreensInner.*"_qs);
    std::printf("screenshots in %s\n", qPrintable(Dir));
}

TEST(TableCommandScreensInner, GridPopupAndPolicyTab) {
    const QString Dir = qEnvironmentVariable("KX_SCREENS_DIR");
    // A plain run of the test program has no screenshot folder in its environment, so the inner
    // test steps aside there.
    if (Dir.isEmpty()) GTEST_SKIP() << "run by TableCommandScreens.OnAnXServer";
    KX_REQUIRE_SERVER();
    InitializeCoreServices();
    RegisterObjWinWindows();
    TkxMsgAnswerScope Answers(TkxMsgAnswer{IDNO, {}, {}});
    {
        // The block ends the windows and the database before the core services are shut down. Main
        // is declared after F and so is destroyed first.
        kxtest::TTableDdlDatabase F;
        TfrmMain Main;
        Main.resize(1200, 800);
        Main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
        const kxtest::PgServer& S = kxtest::Server();
        auto* W = new TfrmObject(&Main, S.host, S.port, F.Db.Name(), u"app"_qs, S.user, S.password, 0x00F0CAA6);
        auto Save = [&Dir](const QImage& Image, const char16_t* File) {
            // A fatal failure leaves just this lambda, so a missing picture does not stop the ones
            // after it.
            ASSERT_FALSE(Image.isNull());
            EXPECT_TRUE(Image.save(QDir(Dir).filePath(QString::fromUtf16(File))));
        };

        // A new table: two columns typed, the second one's type being picked.
        auto* New = qobject_cast<TfrmTable*>(W->OpenObject(45, u"app"_qs, QString(), omDefine, false, 0, TOid(), {}));
        ASSERT_NE(New, nullptr);
        New->SubWindow()->showMaximized();
        QTest::qWait(200);
        TkxStringGrid* G = New->grdColumn;
        const char16_t* Cells[][3] = {{u"id", u"integer", u""}, {u"顧客名", u"character varying", u"40"}};
        for (int R = 0; R < 2; ++R)
            for (int C = 0; C < 3; ++C) {
                // An empty entry is skipped: integer takes no size, so no editor would open on
                // that cell. Entry R, C goes to grid row R + 1 and column C + 1, as column 0 holds
                // the key check.
                if (!*Cells[R][C]) continue;
                G->SetRow(R + 1);
                G->SetCol(C + 1);
                G->SetEditorMode(true);
                ASSERT_TRUE(G->InplaceEditor());
                G->InplaceEditor()->SetText(QString::fromUtf16(Cells[R][C]));
                G->InplaceEditor()->UpdateText();
            }
        G->SetChecked(TableCol::Key, 1, true);
        G->SetRow(2);
        G->SetCol(TableCol::Type);
        G->SetEditorMode(true);
        QTest::qWait(100);
        G->InplaceEditor()->DropDown();
        QTest::qWait(300);
        // Window 0 means the whole screen. The open pick list is a window of its own and would be
        // missing from a picture of the table window alone.
        Save(New->screen()->grabWindow(0).toImage(), u"table-grid-editing.png");
        G->InplaceEditor()->CloseUp(false);
        New->close();

        // The existing table: the popup of an index node, then the row policy tab.
        auto* T = qobject_cast<TfrmTable*>(W->OpenObject(45, u"app"_qs, u"f"_qs, omDefine, false, 0, TOid(), {}));
        ASSERT_NE(T, nullptr);
        T->SubWindow()->showMaximized();
        T->splConst->setSizes({260, 300});
        QTest::qWait(200);
        TTreeNode* Index = T->lstConst->TopItem(1)->Item(0);
        ASSERT_NE(Index, nullptr);
        T->lstConst->SetSelected(Index);
        T->lstConst->scrollToItem(Index);
        QTest::qWait(100);
        // The handler sets the enabled items by hand here, because the menu is opened from code.
        T->popConstPopup();
        const QRect R = T->lstConst->visualItemRect(Index);
        // exec() below does not return until the menu closes, so the picture and the closing are
        // scheduled first.
        QTimer::singleShot(300, [&] {
            Save(T->screen()->grabWindow(0).toImage(), u"table-tree-popup.png");
            T->popConst->close();
        });
        T->popConst->exec(T->lstConst->viewport()->mapToGlobal(R.center()));
        T->pagObject->setCurrentWidget(T->tabPolicy);
        QTest::qWait(200);
        T->lstPolicy->Item(1)->SetSelected(true);
        T->lstPolicy->setCurrentItem(T->lstPolicy->Item(1));
        QTest::qWait(200);
        // Nothing is popped up over the tab, so drawing just the window's own content is enough.
        Save(T->grab().toImage(), u"table-policy-tab.png");
        EXPECT_TRUE(T->btnPolicyOpen->isVisible());
        Main.close();
        // Carries out the deletions that closing left pending while the database and the services
        // still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FinalizeCoreServices();
}

}  // namespace
