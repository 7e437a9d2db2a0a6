// The main window's editor commands on the focused control of a real SQL window: the SQL
// editor, a plain edit box of the connection window and the result grid.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "controls/kxcomctrls.h"
#include "controls/kxdbgridv.h"
#include "controls/kxstdctl.h"
#include "controls/kxmemo.h"
#include "core/kxmacro.h"
#include "core/kxsub.h"
#include "core/kxsub_format.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_text.h"
#include "fsql_fixture.h"
#include "main/fmain_edit.h"
#include "platform/db/fdquery.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/escwatch.h"
#include "platform/ui/msgbox.h"
#include "sqlexec/rdata.h"

using namespace Qt::StringLiterals;

namespace {

// Drives the edit actions by name and checks what they do to the control that has the focus. SetUp
// logs on, opens a SQL window and clears the global macro list; a test then fills the editor with
// SetText, moves the focus with Focus and runs a command with Trigger. Results are read from the
// control, the clipboard and the message requests handed over by Take. Enabling depends on focus,
// selection and clipboard, so the helpers call TkxActionList::UpdateAll before they trigger or
// read an action. MacroCommands builds on this with key recording and a replaced file dialog.
class EditCommands : public kxtest::SqlWindowTest {
protected:
    void SetUp() override {
        SqlWindowTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be asked for here, before Logon and Open use what the base was to create.
        if (HasFatalFailure() || !Main) return;
        Object = Logon(u"public"_s);
        Window = Open(Object);
        ASSERT_TRUE(Window);
        Memo = Window->fraMemo->txtSQL;
        // The macro list is global and outlives a test. A macro left in it would enable MacroExec
        // and MacroSave, which the expected lists of EnablingFollowsTheFocusedControl leave out.
        GlobalMacroList->CancelMacroRec();
        GlobalMacroList->Clear();
        GlobalMacroList->Status = msNone;
    }
    void TearDown() override {
        // The hooks set by tests capture the fixture or locals of the test by reference, so the
        // hook must be gone before those are.
        SetMacroFileDialogHook({});
        SqlWindowTest::TearDown();
    }

    QAction* Act(const QString& Name) { return Main->Action(Name); }
    // The command as the user chooses it: its enabling brought up to date first, as the idle
    // loop does.
    void Trigger(const QString& Name) {
        // The ASSERT leaves Trigger, not the test that called it: with an unknown name the test
        // fails but runs on.
        QAction* A = Act(Name);
        ASSERT_TRUE(A) << Name.toStdString();
        // QAction::trigger() does nothing on a disabled action. With stale enabling a command
        // could be skipped wrongly, or run where the user could not choose it.
        TkxActionList::UpdateAll();
        A->trigger();
    }
    // Events are processed between the focus change and the update, so that the enabling is worked
    // out for the new focus widget.
    void Focus(QWidget* W) {
        W->setFocus();
        QApplication::processEvents();
        TkxActionList::UpdateAll();
    }
    // The editor commands enabled now.
    QStringList Enabled() {
        // Names come back in the order of EditActionNames, and the tests compare whole lists with
        // ==, so an expected list must keep that order. mid(7) drops the "actEdit" prefix:
        // "actEditUndo" becomes "Undo".
        TkxActionList::UpdateAll();
        QStringList On;
        for (const char* N : EditActionNames)
            if (Act(QString::fromLatin1(N))->isEnabled()) On << QString::fromLatin1(N).mid(7);
        return On;
    }
    void SetText(const QString& Text) {
        Memo->Lines.SetText(Text);
        // Without this the loaded text would itself be an undo step. A test that wants that step
        // calls Memo->Lines.SetText directly.
        Memo->ClearUndo();
    }
    QLineEdit* EditBox() { return Object->cmbFind->lineEdit(); }
    // A result grid on three rows of a keyed table, editing on.
    TkxDBGridV* RunGrid() {
        // The name holds a double quote and capitals, so it has to be quoted, with the inner quote
        // doubled, wherever SQL names the table.
        Conn().ExecSQL(u"CREATE TABLE \"Key\"\"s\" (id int PRIMARY KEY, v text)"_s);
        Conn().ExecSQL(u"INSERT INTO \"Key\"\"s\" VALUES (1, 'one'), (2, 'two'), (3, 'three')"_s);
        // Set before the run, because the run decides from the toggle whether the result can be
        // edited; the grid tests need the cell editor that comes with it.
        Window->fraData->btnUpdate->setChecked(true);
        Run(Window, u"select * from \"Key\"\"s\" order by id"_s);
        return Window->fraData->grdData1;
    }

    // The order is part of the tests: Enabled reports in it. A new name needs the seven-character
    // prefix, an existing action, since Enabled does not check for null, and a place in the
    // expected lists if it can be enabled there.
    static constexpr const char* EditActionNames[] = {
        "actEditUndo",      "actEditRedo",      "actEditCut",        "actEditCopy",      "actEditPaste",
        "actEditDelete",    "actEditSelectAll", "actEditSelectMode", "actEditFind",      "actEditFindNext",
        "actEditFindPrev",  "actEditFindClear", "actEditReplace",    "actEditJump",      "actEditUpperCase",
        "actEditLowerCase", "actEditHanToZen",  "actEditZenToHan",   "actEditIndentF",   "actEditIndentR",
        "actEditComment",   "actEditFormat",    "actEditMacroRec",   "actEditMacroExec", "actEditMacroSave",
        "actEditMacroLoad", "actEditOpen",      "actEditRename"};

    // These three stay null if SetUp stops early; gtest then skips the test body, so the tests use
    // them unchecked.
    TfrmObject* Object = nullptr;
    TfrmSQL* Window = nullptr;
    TkxMemo* Memo = nullptr;
};

// Empty parts are skipped, so extra blanks do no harm, but a list spread over several literals
// needs a blank at the joint: "Jump " before "IndentF", or the two names would run together.
QStringList Split(const char* Names) {
    return QString::fromLatin1(Names).split(u' ', Qt::SkipEmptyParts);
}

TEST_F(EditCommands, EnablingFollowsTheFocusedControl) {
    // Paste is enabled by what the clipboard holds, so it gets text first; the empty case comes
    // further down.
    QApplication::clipboard()->setText(u"x"_s);
    const QStringList Plain = Split("Undo Redo Cut Copy Paste Delete SelectAll Rename");
    // Undo and Redo are expected although SetText has just cleared the history, and Cut, Copy and
    // Delete although nothing is selected: their enabling does not follow either state. The
    // conversions are missing for want of a selection, MacroExec and MacroSave for want of a
    // macro.
    const QStringList Editor = Split(
        "Undo Redo Cut Copy Paste Delete SelectAll SelectMode Find FindNext FindPrev FindClear Replace Jump "
        "IndentF IndentR Comment Format MacroRec MacroLoad Rename");
    const QStringList Conversions = Split("UpperCase LowerCase HanToZen ZenToHan");

    SetText(u"select \"A.b\" from t"_s);
    Focus(Memo);
    EXPECT_EQ(Enabled(), Editor);

    Memo->SetSelStart(0);
    Memo->SetSelLength(6);
    QStringList WithSelection = Editor;
    // The position of IndentF is looked up again on each pass, so every name lands just before it
    // and after the one inserted last. That gives UpperCase, LowerCase, HanToZen, ZenToHan, the
    // order in which Enabled reports them.
    for (const QString& N : Conversions) WithSelection.insert(WithSelection.indexOf(u"IndentF"_s), N);
    EXPECT_EQ(Enabled(), WithSelection);

    // Read-only: copying, selecting, searching and the jump only.
    Memo->SetReadOnly(true);
    // The six selected characters are still there, yet the conversions go, as do the commands that
    // would change the text. Macro recording and loading are off as well.
    EXPECT_EQ(Enabled(), Split("Copy SelectAll SelectMode Find FindNext FindPrev FindClear Jump Rename"));
    Memo->SetReadOnly(false);

    // Box mode without a selection: no row commands and no formatting.
    Memo->CleanSelection();
    Memo->SetSelectionMode(smBox);
    QStringList Box = Editor;
    for (const QString& N : Split("IndentF IndentR Comment Format")) Box.removeOne(N);
    EXPECT_EQ(Enabled(), Box);
    EXPECT_TRUE(Act(u"actEditSelectMode"_s)->isChecked());
    Memo->SetSelectionMode(smNormal);

    // Only blanks and line ends: nothing to format.
    SetText(u" \t\r\n  \r\n"_s);
    EXPECT_FALSE(Enabled().contains(u"Format"_s));

    // An empty clipboard: no paste anywhere.
    QApplication::clipboard()->clear();
    EXPECT_FALSE(Enabled().contains(u"Paste"_s));
    QApplication::clipboard()->setText(u"x"_s);

    Focus(EditBox());
    EXPECT_EQ(Enabled(), Plain);
    EXPECT_FALSE(Act(u"actEditSelectMode"_s)->isChecked());
}

TEST_F(EditCommands, UndoRedoAndClipboardCommandsOnTheEditor) {
    Focus(Memo);
    // Not the fixture's SetText, which would clear the undo history: loading this text is the very
    // step that Undo takes back and Redo restores.
    Memo->Lines.SetText(u"select 1"_s);
    Trigger(u"actEditUndo"_s);
    EXPECT_EQ(Memo->Lines.Text(), QString());
    Trigger(u"actEditRedo"_s);
    EXPECT_EQ(Memo->Lines.Text(), u"select 1"_s);

    // Position 7 of "select 1" is the digit. Cutting it leaves the seven characters "select ", and
    // two pastes at the caret make "select 11", nine characters, the length checked after
    // SelectAll.
    Memo->SetSelStart(7);
    Memo->SetSelLength(1);
    Trigger(u"actEditCut"_s);
    EXPECT_EQ(Memo->Lines.Text(), u"select "_s);
    EXPECT_EQ(QApplication::clipboard()->text(), u"1"_s);
    Trigger(u"actEditPaste"_s);
    Trigger(u"actEditPaste"_s);
    EXPECT_EQ(Memo->Lines.Text(), u"select 11"_s);
    Trigger(u"actEditSelectAll"_s);
    EXPECT_EQ(Memo->SelLength(), 9);
    Trigger(u"actEditCopy"_s);
    EXPECT_EQ(QApplication::clipboard()->text(), u"select 11"_s);
    Trigger(u"actEditDelete"_s);
    EXPECT_EQ(Memo->Lines.Text(), QString());
}

TEST_F(EditCommands, RedoInAPlainEditBoxUndoesItsOneStep) {
    QLineEdit* Box = EditBox();
    Focus(Box);
    QTest::keyClicks(Box, u"abc"_s);
    ASSERT_EQ(Box->text(), u"abc"_s);
    // The three keys count as one step, so a single Redo takes back the whole of "abc" and not
    // just its last letter.
    Trigger(u"actEditRedo"_s);
    EXPECT_EQ(Box->text(), QString());

    QTest::keyClicks(Box, u"xyz"_s);
    Trigger(u"actEditSelectAll"_s);
    EXPECT_EQ(Box->selectedText(), u"xyz"_s);
    Trigger(u"actEditCut"_s);
    EXPECT_EQ(Box->text(), QString());
    Trigger(u"actEditPaste"_s);
    EXPECT_EQ(Box->text(), u"xyz"_s);
    // A read-only box keeps its text.
    Box->setReadOnly(true);
    // With the text selected, Cut and Delete would have something to remove, so the unchanged text
    // is due to the read-only state and not to an empty selection.
    Box->selectAll();
    Trigger(u"actEditCut"_s);
    Trigger(u"actEditDelete"_s);
    EXPECT_EQ(Box->text(), u"xyz"_s);
    Box->setReadOnly(false);
}

TEST_F(EditCommands, SelectAllInAGridTakesTheCellTextFirstThenEveryRecord) {
    TkxDBGridV* Grid = RunGrid();
    ASSERT_EQ(Grid->DataSet()->RecordCount(), 3);
    Grid->setFocus();
    QApplication::processEvents();
    TCustomGridInplaceEdit* Cell = Grid->InplaceEditor();
    ASSERT_TRUE(Cell && Cell->isVisible());
    // The focus given to the grid must end up in its cell editor, since the command acts on the
    // focused control. The next check wants some text in the cell, because in an empty one
    // selected and unselected look alike.
    ASSERT_EQ(QApplication::focusWidget(), Cell);
    ASSERT_GE(Cell->text().length(), 1);
    // SelectAll goes on to the records once the cell's text is wholly selected. Starting with
    // nothing selected makes the first call stop at the text and the second take the three rows.
    Cell->setSelection(0, 0);
    Cell->setCursorPosition(0);
    Trigger(u"actEditSelectAll"_s);
    EXPECT_EQ(Cell->selectedText(), Cell->text());
    EXPECT_EQ(Grid->SelectedRows().Count(), 0);
    Trigger(u"actEditSelectAll"_s);
    EXPECT_EQ(Grid->SelectedRows().Count(), 3);

    // The same by the key: the cell editor leaves Ctrl+A to the command.
    Grid->SelectedRows().Clear();
    Cell->deselect();
    QTest::keyClick(Cell, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Grid->SelectedRows().Count(), 0);
    EXPECT_EQ(Cell->selectedText(), Cell->text());
    QTest::keyClick(Cell, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Grid->SelectedRows().Count(), 3);

    // Escape during the walk leaves the selection as it was.
    Grid->SelectedRows().Clear();
    // Posted, not sent, so the key is still waiting in the queue when the walk over the records
    // looks for it. Qt takes ownership of the posted event, hence the new.
    QCoreApplication::postEvent(Grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    // The watcher looks for the key at intervals; sleeping past one makes a look due during the
    // short walk. qSleep handles no events, so the key stays queued.
    QTest::qSleep(TkxEscWatcher::PollIntervalMs + 10);
    Trigger(u"actEditSelectAll"_s);
    EXPECT_TRUE(TkxEscWatcher::EscPressed());
    EXPECT_EQ(Grid->SelectedRows().Count(), 0);
    // Clears the queue before the command is tried again, so that the earlier Escape cannot stop
    // this walk too.
    QApplication::processEvents();
    Trigger(u"actEditSelectAll"_s);
    ASSERT_EQ(Grid->SelectedRows().Count(), 3);

    // Copy with the records selected puts them on the clipboard (the current column's values).
    QApplication::clipboard()->clear();
    Trigger(u"actEditCopy"_s);
    // The current column is id, and the query sorts by it. Each value ends with a line end, the
    // last one included.
    EXPECT_EQ(QApplication::clipboard()->text(), u"1\r\n2\r\n3\r\n"_s);
}

TEST_F(EditCommands, BoxSelectionModeToggles) {
    Focus(Memo);
    Trigger(u"actEditSelectMode"_s);
    EXPECT_EQ(Memo->SelectionMode(), smBox);
    EXPECT_TRUE(Memo->KeyDownAltKey);
    // Trigger refreshes the actions before the command runs, so the check mark needs one more
    // update to show the mode just set.
    TkxActionList::UpdateAll();
    EXPECT_TRUE(Act(u"actEditSelectMode"_s)->isChecked());
    Trigger(u"actEditSelectMode"_s);
    EXPECT_EQ(Memo->SelectionMode(), smNormal);
    EXPECT_FALSE(Memo->KeyDownAltKey);
}

TEST_F(EditCommands, FormattingWidensASelectionToItsRowStart) {
    Focus(Memo);
    const QString First = u"select \"Mixed\"\"Q\" from t;\r\n"_s;
    const QString Second = u"select a,b from \"x.y\" where a=1"_s;
    SetText(First + Second);
    // From the middle of the second row to its end.
    Memo->SetSelStart(int(First.length()) + 9);
    Memo->SetSelLength(int(Second.length()) - 9);
    Trigger(u"actEditFormat"_s);
    // The expected text comes from FormatSQL itself: the test fixes which part is formatted and
    // that line ends are CR LF, not the layout.
    EXPECT_EQ(Memo->Lines.Text(), First + ToCrLf(FormatSQL(Second)));
    EXPECT_TRUE(Take().isEmpty());

    // Without a selection the whole text.
    const QString Body = u"select $$ a  b $$ , x from t"_s;
    SetText(Body);
    Trigger(u"actEditFormat"_s);
    EXPECT_EQ(Memo->Lines.Text(), ToCrLf(FormatSQL(Body)));
}

TEST_F(EditCommands, FormattingRefusesARowOverAThousandCharacters) {
    Focus(Memo);
    for (int Length : {1000, 1001}) {
        // The second row is exactly Length long: three characters of "-- " and Length - 3 of the
        // filler. The filler takes several bytes in UTF-8, so the limit is shown to count
        // characters. 1000 still passes, 1001 is refused and the text stays untouched.
        const QString Text = u"select 1;\r\n-- "_s + QString(Length - 3, u'あ');
        SetText(Text);
        Trigger(u"actEditFormat"_s);
        const QList<TkxMsgRequest> Shown = Take();
        if (Length == 1000) {
            EXPECT_TRUE(Shown.isEmpty());
            EXPECT_EQ(Memo->Lines.Text(), ToCrLf(FormatSQL(Text)));
        } else {
            ASSERT_EQ(Shown.size(), 1);
            EXPECT_EQ(Shown[0].Text, u"1行の文字数が1000文字を超えているため、整形できません。"_s);
            EXPECT_EQ(Shown[0].Flags & MB_ICONMASK, MB_ICONWARNING);
            EXPECT_EQ(Memo->Lines.Text(), Text);
        }
    }
}

TEST_F(EditCommands, LineJump) {
    Focus(Memo);
    SetText(u"a\r\nb\r\nc\r\nd\r\ne"_s);
    struct TCase {
        const char16_t* Input;
        bool ZeroBase;
        int Row;  // -1: the not-found warning
    };
    // Row() counts from 0, the typed number from 1 unless ZeroBase is set: "3" gives row 2, but
    // "1" with ZeroBase gives row 1. Blanks around the number are ignored. With five rows, "0" and
    // "6" are out of range when counting from 1; "2.5" and empty input are no row number.
    const TCase Cases[] = {
        {u"3", false, 2}, {u" 5 ", false, 4}, {u"1", true, 1}, {u"0", true, 0},
        {u"0", false, -1}, {u"6", false, -1}, {u"2.5", false, -1}, {u"", false, -1},
    };
    for (const TCase& C : Cases) {
        const QString Input = QString::fromUtf16(C.Input);
        SCOPED_TRACE(Input.toStdString());
        Memo->Leftbar.ZeroBase = C.ZeroBase;
        // Every case starts on row 3, which none of the successful cases ends on, so a jump that
        // did nothing cannot pass for a good one.
        Memo->SetRowCol(3, 0);
        // Only the input box gets the value; the warning that may follow gets the default answer.
        // Input is captured by value because Answer outlives this pass of the loop.
        Answer = [Input](const TkxMsgRequest& R) {
            TkxMsgAnswer A;
            if (R.Kind == TkxMsgKind::Input) A.Value = Input;
            return A;
        };
        Trigger(u"actEditJump"_s);
        const QList<TkxMsgRequest> Shown = Take();
        ASSERT_GE(Shown.size(), 1);
        EXPECT_EQ(Shown[0].Kind, TkxMsgKind::Input);
        EXPECT_EQ(Shown[0].Caption, u"行ジャンプ"_s);
        EXPECT_EQ(Shown[0].Text, u"指定行"_s);
        EXPECT_EQ(Shown[0].Value, QString());
        if (C.Row >= 0) {
            EXPECT_EQ(Shown.size(), 1);
            EXPECT_EQ(Memo->Row(), C.Row);
        } else {
            ASSERT_EQ(Shown.size(), 2);
            EXPECT_EQ(Shown[1].Text, u"指定行 "_s + Input.trimmed() + u" は見つかりませんでした。"_s);
            EXPECT_EQ(Memo->Row(), 3);
        }
    }
    // Cancel: nothing moves.
    Memo->Leftbar.ZeroBase = false;
    // The answer carries a valid row along with IDCANCEL, so the caret staying on row 3, where the
    // last failed case left it, shows that the button decides and not the value.
    Answer = [](const TkxMsgRequest&) {
        TkxMsgAnswer A;
        A.Button = IDCANCEL;
        A.Value = u"1"_s;
        return A;
    };
    Trigger(u"actEditJump"_s);
    EXPECT_EQ(Take().size(), 1);
    EXPECT_EQ(Memo->Row(), 3);
}

TEST_F(EditCommands, ConversionsOfTheSelection) {
    Focus(Memo);
    struct TCase {
        const char* Action;
        const char16_t* Text;
        const char16_t* Result;
    };
    // Upper-casing is plain text conversion, not SQL-aware: quoted "Mixed" changes too, and so do
    // full-width letters. The width conversions include the blank. In all four cases the result is
    // as long as the input, which the later check of SelLength relies on.
    const TCase Cases[] = {
        {"actEditUpperCase", u"select ａｂ \"Mixed\"", u"SELECT ＡＢ \"MIXED\""},
        {"actEditLowerCase", u"SELECT ＡＢ", u"select ａｂ"},
        {"actEditHanToZen", u"abc 1", u"ａｂｃ　１"},
        {"actEditZenToHan", u"ａｂｃ　１", u"abc 1"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Action);
        const QString Text = QString::fromUtf16(C.Text);
        // The brackets lie just outside the selection, so a conversion that reached too far, or a
        // wrong replaced range, would show in the text.
        SetText(u"["_s + Text + u"]"_s);
        Memo->SetSelStart(1);
        Memo->SetSelLength(int(Text.length()));
        Trigger(QString::fromLatin1(C.Action));
        EXPECT_EQ(Memo->Lines.Text(), u"["_s + QString::fromUtf16(C.Result) + u"]"_s);
        EXPECT_EQ(Memo->SelStart(), 1);
        EXPECT_EQ(Memo->SelLength(), Text.length());
    }
    // A box selection is left alone.
    SetText(u"ab\r\ncd"_s);
    Memo->SetSelectionMode(smBox);
    Memo->SetSelStart(0);
    Memo->SetSelLength(1);
    Trigger(u"actEditUpperCase"_s);
    EXPECT_EQ(Memo->Lines.Text(), u"ab\r\ncd"_s);
    Memo->SetSelectionMode(smNormal);
    EXPECT_TRUE(Take().isEmpty());
}

TEST_F(EditCommands, ConversionLimitIsAHundredThousandCharacters) {
    Focus(Memo);
    // The limit itself is allowed: 100000 characters are converted, 100001 bring up the message
    // and leave the text in lower case.
    for (int Length : {100000, 100001}) {
        SetText(QString(Length, u'a'));
        Trigger(u"actEditSelectAll"_s);
        Trigger(u"actEditUpperCase"_s);
        const QList<TkxMsgRequest> Shown = Take();
        if (Length == 100000) {
            EXPECT_TRUE(Shown.isEmpty());
            EXPECT_EQ(Memo->Lines.Text(), QString(Length, u'A'));
        } else {
            ASSERT_EQ(Shown.size(), 1);
            EXPECT_EQ(Shown[0].Text, u"変換する文字列は100000文字以内にしてください。"_s);
            EXPECT_EQ(Memo->Lines.Text(), QString(Length, u'a'));
        }
    }
}

TEST_F(EditCommands, RowCommandsIndentAndComment) {
    Focus(Memo);
    SetText(u"select 1\r\nfrom t"_s);
    Trigger(u"actEditSelectAll"_s);
    Trigger(u"actEditComment"_s);
    EXPECT_EQ(Memo->Lines.Strings(0).left(2), u"--"_s);
    EXPECT_EQ(Memo->Lines.Strings(1).left(2), u"--"_s);
    // Works on the selection the first call left behind. As both rows now begin with "--", the
    // same command takes the marks off again.
    Trigger(u"actEditComment"_s);
    EXPECT_EQ(Memo->Lines.Text(), u"select 1\r\nfrom t"_s);
    Trigger(u"actEditIndentF"_s);
    // Whether a blank or a tab is inserted is left open; the test asks only that the reverse
    // command restores the text exactly.
    EXPECT_TRUE(Memo->Lines.Strings(1).startsWith(u' ') || Memo->Lines.Strings(1).startsWith(u'\t'));
    Trigger(u"actEditIndentR"_s);
    EXPECT_EQ(Memo->Lines.Text(), u"select 1\r\nfrom t"_s);
}

TEST_F(EditCommands, SearchCommandsReachTheEditor) {
    Focus(Memo);
    SetText(u"select \"A\" from a"_s);
    // The search value is put in directly, so FindNext runs without a search dialog. The hit
    // length of 4 is that of "from".
    Memo->SearchState.SearchValue = u"from"_s;
    Trigger(u"actEditFindNext"_s);
    EXPECT_EQ(Memo->HitSelLength(), 4);
    Trigger(u"actEditFindClear"_s);
    EXPECT_EQ(Memo->SearchState.SearchValue, QString());
    EXPECT_EQ(Memo->HitSelLength(), 0);
}

// The same action starts and stops a recording, so Record triggers it twice. The keys are also
// typed into the editor, so a test empties the text before playing a macro. AnswerSave replaces
// the file dialog and keeps its requests in Dialogs.
class MacroCommands : public EditCommands {
protected:
    // Records Keys typed into the editor.
    void Record(const QString& Keys) {
        Focus(Memo);
        Trigger(u"actEditMacroRec"_s);
        QTest::keyClicks(Memo, Keys);
        Trigger(u"actEditMacroRec"_s);
    }
    void AnswerSave(const QString& FileName, int Filter) {
        // FileName and Filter are captured by value, as the hook is called long after AnswerSave
        // has returned; this is captured too, and TearDown drops the hook in time.
        SetMacroFileDialogHook([this, FileName, Filter](QWidget*, const TMacroFileDialogRequest& R) {
            Dialogs << R;
            return TMacroFileDialogAnswer{FileName, Filter};
        });
    }
    // Requests in the order they came. An empty list proves that the command stopped before it
    // opened the dialog.
    QList<TMacroFileDialogRequest> Dialogs;
};

TEST_F(MacroCommands, RecordShowsItsStateAndPlays) {
    Focus(Memo);
    QAction* Rec = Act(u"actEditMacroRec"_s);
    EXPECT_EQ(Rec->text(), u"マクロ記録開始"_s);
    Trigger(u"actEditMacroRec"_s);
    EXPECT_EQ(GlobalMacroList->Status, msRecording);
    TkxActionList::UpdateAll();
    EXPECT_EQ(Rec->text(), u"マクロ記録終了"_s);
    EXPECT_EQ(Rec->toolTip(), u"マクロ記録終了"_s);
    EXPECT_EQ(Rec->statusTip(), u"キーボードマクロの記録を終了します。"_s);
    EXPECT_EQ(Rec->property("imageIndex").toInt(), 140);
    QTest::keyClicks(Memo, u"ab"_s);
    Trigger(u"actEditMacroRec"_s);
    EXPECT_EQ(GlobalMacroList->Status, msWaiting);
    TkxActionList::UpdateAll();
    EXPECT_EQ(Rec->text(), u"マクロ記録開始"_s);
    EXPECT_EQ(Rec->property("imageIndex").toInt(), 141);
    EXPECT_TRUE(Enabled().contains(u"MacroExec"_s));
    EXPECT_TRUE(Enabled().contains(u"MacroSave"_s));

    // Removes the "ab" typed while recording, so that what appears next can only come from playing
    // the macro.
    SetText(QString());
    Trigger(u"actEditMacroExec"_s);
    EXPECT_EQ(Memo->Lines.Text(), u"ab"_s);
    // The Edit menu's own key runs it too.
    QTest::keyClick(Memo, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(Memo->Lines.Text(), u"abab"_s);

    // Any other control shows the start state, disabled.
    Focus(EditBox());
    EXPECT_EQ(Rec->text(), u"マクロ記録開始"_s);
    EXPECT_FALSE(Rec->isEnabled());
    EXPECT_FALSE(Act(u"actEditMacroExec"_s)->isEnabled());
}

TEST_F(MacroCommands, SaveAppendsTheExtensionOfTheFilter) {
    Record(u"x"_s);
    struct TCase {
        const char16_t* Typed;
        int Filter;
        const char16_t* Written;
    };
    // Filter is the zero-based index of the chosen file type: 0 adds .kxmcr, 1 adds .txt. A name
    // already ending in either keeps it whatever the filter, while an unknown ending such as .q1z
    // counts as part of the name and gets the extension after it.
    const TCase Cases[] = {
        {u"m1", 0, u"m1.kxmcr"},
        {u"m2", 1, u"m2.txt"},
        {u"m3.txt", 0, u"m3.txt"},
        {u"m4.kxmcr", 1, u"m4.kxmcr"},
        {u"m 5.q1z", 0, u"m 5.q1z.kxmcr"},
    };
    for (const TCase& C : Cases) {
        const QString Typed = Temp.filePath(QString::fromUtf16(C.Typed));
        SCOPED_TRACE(Typed.toStdString());
        AnswerSave(Typed, C.Filter);
        Trigger(u"actEditMacroSave"_s);
        EXPECT_TRUE(QFile::exists(Temp.filePath(QString::fromUtf16(C.Written))));
        const QList<TkxMsgRequest> Shown = Take();
        ASSERT_EQ(Shown.size(), 1);
        EXPECT_EQ(Shown[0].Text, u"ファイルを出力しました。"_s);
        EXPECT_EQ(Shown[0].Flags & MB_ICONMASK, MB_ICONINFORMATION);
    }
    ASSERT_FALSE(Dialogs.isEmpty());
    EXPECT_TRUE(Dialogs[0].Save);
    EXPECT_EQ(Dialogs[0].Title, u"名前を付けて保存"_s);
    EXPECT_EQ(Dialogs[0].FileName, u"KXマクロ.kxmcr"_s);
    EXPECT_EQ(Dialogs[0].Filters, (QStringList{u"KXマクロファイル(*.kxmcr)"_s, u"すべてのファイル(*.*)"_s}));

    // What was saved loads back and plays.
    GlobalMacroList->Clear();
    GlobalMacroList->Status = msNone;
    SetMacroFileDialogHook([&](QWidget*, const TMacroFileDialogRequest& R) {
        Dialogs << R;
        return TMacroFileDialogAnswer{Temp.filePath(u"m1.kxmcr"_s), 0};
    });
    Trigger(u"actEditMacroLoad"_s);
    EXPECT_FALSE(Dialogs.last().Save);
    EXPECT_EQ(Dialogs.last().Title, u"マクロを開く"_s);
    EXPECT_EQ(GlobalMacroList->Status, msWaiting);
    SetText(QString());
    Trigger(u"actEditMacroExec"_s);
    EXPECT_EQ(Memo->Lines.Text(), u"x"_s);
    EXPECT_TRUE(Take().isEmpty());
}

TEST_F(MacroCommands, SaveOrLoadWhileRecordingAsksFirst) {
    Record(u"x"_s);
    // With a finished macro in the list, this update enables MacroSave. The commands below use
    // trigger() directly, because Trigger would update again and judge them by the recording
    // state.
    TkxActionList::UpdateAll();
    // The recording starts; the commands are chosen before the enabling catches up.
    Act(u"actEditMacroRec"_s)->trigger();
    ASSERT_EQ(GlobalMacroList->Status, msRecording);
    AnswerSave(Temp.filePath(u"rec"_s), 0);
    // No must stop the command before the file dialog and leave the recording running.
    Answer = [](const TkxMsgRequest&) { return TkxMsgAnswer{IDNO, {}, {}}; };
    Act(u"actEditMacroSave"_s)->trigger();
    QList<TkxMsgRequest> Shown = Take();
    ASSERT_EQ(Shown.size(), 1);
    EXPECT_EQ(Shown[0].Text, u"マクロを記録中ですがマクロファイルを保存してよろしいですか？"_s);
    EXPECT_EQ(Shown[0].Flags & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_TRUE(Dialogs.isEmpty());
    EXPECT_EQ(GlobalMacroList->Status, msRecording);

    Act(u"actEditMacroLoad"_s)->trigger();
    Shown = Take();
    ASSERT_EQ(Shown.size(), 1);
    EXPECT_EQ(Shown[0].Text, u"マクロを記録中ですがマクロファイルを開いてよろしいですか？"_s);
    EXPECT_TRUE(Dialogs.isEmpty());

    // Yes: the recording so far is saved.
    QTest::keyClicks(Memo, u"yz"_s);
    // Saving after Yes also ends the recording, so the state goes to msWaiting. The dialog opens
    // for the first time here, and the bare name "rec" gets its extension.
    Answer = [](const TkxMsgRequest&) { return TkxMsgAnswer{IDYES, {}, {}}; };
    Act(u"actEditMacroSave"_s)->trigger();
    EXPECT_EQ(Dialogs.size(), 1);
    EXPECT_TRUE(QFile::exists(Temp.filePath(u"rec.kxmcr"_s)));
    EXPECT_EQ(GlobalMacroList->Status, msWaiting);
}

TEST_F(MacroCommands, AFileThatIsNoMacroIsRefused) {
    const QString Bad = Temp.filePath(u"bad.kxmcr"_s);
    QFile F(Bad);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("not a macro\r\n");
    // Closing writes the buffered text to disk before the load command reads the file.
    F.close();
    Focus(Memo);
    SetMacroFileDialogHook([&](QWidget*, const TMacroFileDialogRequest&) { return TMacroFileDialogAnswer{Bad, 0}; });
    Trigger(u"actEditMacroLoad"_s);
    const QList<TkxMsgRequest> Shown = Take();
    ASSERT_EQ(Shown.size(), 1);
    EXPECT_EQ(Shown[0].Text, u"キーマクロファイルを読み込めませんでした。"_s);
    EXPECT_EQ(Shown[0].Flags & MB_ICONMASK, MB_ICONWARNING);
    // The refused load leaves no macro behind, so there is nothing to save.
    EXPECT_FALSE(Enabled().contains(u"MacroSave"_s));
}

TEST_F(EditCommands, ObjectListRenamesInPlaceAndKeepsItsOwnCopyKey) {
    Conn().ExecSQL(u"CREATE TABLE public.\"Mixed \"\"Case\" (a int)"_s);
    TkxListView* List = Object->lstObject;
    List->ClearItems();
    TListItem* Item = List->AddItem(u"Mixed \"Case"_s);
    // The image index and the kind name in the second sub-item stand for the same kind, so both
    // use one number. The first sub-item is the schema.
    Item->SetImageIndex(45);
    QStringList Sub(13);
    Sub[0] = u"public"_s;
    Sub[1] = GetObjectKindName(45);
    Item->SetSubItems(Sub);
    Item->SetSelected(true);
    Focus(List);
    ASSERT_EQ(QApplication::focusWidget(), List);
    Object->mnuObjectClick();
    ASSERT_TRUE(List->Selected()) << List->SelCount();

    // Copy takes the selected names.
    QApplication::clipboard()->clear();
    QTest::keyClick(List, Qt::Key_C, Qt::ControlModifier);
    // The clipboard gets the bare name with its single quote mark, not the doubled form that SQL
    // needs.
    EXPECT_EQ(QApplication::clipboard()->text(), u"Mixed \"Case"_s);

    // A key given to the rename command is the list's own rename key, which comes first.
    QAction* MainRename = Act(u"actEditRename"_s);
    MainRename->setShortcut(QKeySequence(u"Ctrl+Shift+H"_s));
    this->Main->SetShortCut();
    QAction* OwnRename = Object->ObjectAction(u"actRename"_s);
    ASSERT_TRUE(OwnRename && OwnRename->isEnabled() && OwnRename->isVisible());
    QSignalSpy Own(OwnRename, &QAction::triggered);
    // From here on Main is this spy and hides the fixture's window; Act still reaches the window,
    // being a member function.
    QSignalSpy Main(MainRename, &QAction::triggered);
    QTest::keyClick(List, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Own.count(), 1);
    EXPECT_EQ(Main.count(), 0);
    EXPECT_TRUE(List->IsEditing());
    // While a name is edited the focus is in the edit box, not the list, so the key goes to the
    // focus widget. Escape gives up the edit, and the caption is checked at the end.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_FALSE(List->IsEditing());
    TkxActionList::UpdateAll();
    EXPECT_TRUE(MainRename->isEnabled());

    Trigger(u"actEditRename"_s);
    EXPECT_TRUE(List->IsEditing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(List->IsEditing());
    EXPECT_EQ(Item->Caption(), u"Mixed \"Case"_s);
    EXPECT_TRUE(Take().isEmpty());
}

TEST_F(EditCommands, EditorPopupListsTheEditMenuThenTheBrowsers) {
    QMenu* Edit = Main->findChild<QMenu*>(u"mnuEdit"_s);
    ASSERT_TRUE(Edit);
    // The lists hold QAction pointers, so the popup must show the very same action objects as the
    // Edit menu, separators included and in the same order, with the two view actions last.
    QList<QAction*> Expected = Edit->actions();
    Expected << Act(u"actViewField"_s) << Act(u"actViewTemplate"_s);
    EXPECT_EQ(Main->popEditor()->actions(), Expected);
}

}  // namespace
