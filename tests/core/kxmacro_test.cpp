/*
 * Tests keyboard macros from recording through replay to storage in a file. Key presses and input
 * method commits become events in a TkxMacroList, and its Status decides what is allowed:
 * recording fills the list, ending it makes the macro wait, and replay runs from waiting back to
 * waiting. The replay tests type into one line edit and play the result into another, so both
 * texts can be compared. They need a window that can become active. The file tests write lines of
 * six numbers by hand and compare the loaded events, or save a list and compare the bytes.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "core/kxmacro.h"
#include "platform/inifile/fileerror.h"

namespace {

// Copies the events out, so that a whole list can be compared with an expected vector in one
// check.
std::vector<TKeyMacroData> Events(const TkxMacroList& List) {
    std::vector<TKeyMacroData> events;
    for (qsizetype i = 0; i < List.Count(); ++i) events.push_back(*List.Items(i));
    return events;
}

// The defaults describe a plain key without modifiers. A held modifier is 128 in these tests, in
// the order Shift, Ctrl, Alt.
TKeyMacroData Event(quint32 Msg, quint16 CharCode, qint32 KeyData = 1, quint8 Shift = 0, quint8 Ctrl = 0,
                    quint8 Alt = 0) {
    return {Msg, CharCode, KeyData, Shift, Ctrl, Alt};
}

// A waiting macro holding the given events.
void MakeMacro(TkxMacroList& List, const std::vector<TKeyMacroData>& Events) {
    List.BeginMacroRec();
    for (const TKeyMacroData& e : Events) List.Add(e);
    List.EndMacroRec();
}

// ---- The list -----------------------------------------------------------------------------

TEST(KeyMacroList, StatusChanges) {
    TkxMacroList list;
    EXPECT_EQ(list.Status, msNone);
    // Ending without a recording must not make an empty list look like a waiting macro.
    list.EndMacroRec();
    EXPECT_EQ(list.Status, msNone);

    list.BeginMacroRec();
    list.Add(Event(CN_CHAR, 'a'));
    list.CancelMacroRec();
    EXPECT_EQ(list.Status, msNone);
    EXPECT_EQ(list.Count(), 0);

    MakeMacro(list, {Event(CN_CHAR, 'a')});
    EXPECT_EQ(list.Status, msWaiting);
    list.Clear();  // the status stays
    EXPECT_EQ(list.Status, msWaiting);

    // Clear left the list empty. With one event in it again, the count of 1 below shows that the
    // refused BeginMacroRec didn't clear the list either.
    list.Add(Event(CN_CHAR, 'a'));
    list.Status = msRunning;
    list.BeginMacroRec();  // refused while replaying
    EXPECT_EQ(list.Status, msRunning);
    EXPECT_EQ(list.Count(), 1);
    list.CancelMacroExec();
    EXPECT_EQ(list.Status, msWaiting);
    // With one event the valid index is 0, so 1 is the first index past the end.
    EXPECT_THROW(list.Items(1), EListIndexError);
}

TEST(KeyMacroList, InputMethodCharacterSkipsItsFollowUp) {
    TkxMacroList list;
    list.BeginMacroRec();
    // Add returns null when it drops the message. An input method character is followed by an
    // ordinary character message for the same letter, and recording both would type it twice.
    EXPECT_NE(list.Add(TkxMacroMessage{WM_IME_CHAR, 0x65E5, 1}), nullptr);
    EXPECT_EQ(list.Add(TkxMacroMessage{CN_CHAR, 0x65E5, 1}), nullptr);
    // The one expected follow-up has been used up, so this character is recorded as usual.
    EXPECT_NE(list.Add(TkxMacroMessage{CN_CHAR, 'x', 1}), nullptr);
    EXPECT_EQ(Events(list), (std::vector{Event(WM_IME_CHAR, 0x65E5), Event(CN_CHAR, 'x')}));

    // A recording cancelled with a follow-up still pending: the next recording keeps its keys.
    list.Add(TkxMacroMessage{WM_IME_CHAR, 0x672C, 1});
    list.CancelMacroRec();
    list.BeginMacroRec();
    // A count left over from the cancelled recording would swallow the 'y' below.
    EXPECT_EQ(list.FIMECharCount, 0);
    EXPECT_NE(list.Add(TkxMacroMessage{CN_CHAR, 'y', 1}), nullptr);
}

// ---- Key codes and recording --------------------------------------------------------------

TEST(KeyMacroKeys, VirtualKeyCodesBothWays) {
    // Each row is checked in both directions, so it may hold only keys that are the main key of
    // their code. Keys that share a code are tested after the loop.
    struct {
        int Key;
        bool Keypad;
        quint16 VirtualKey;
    } const cases[] = {
        {Qt::Key_A, false, 0x41},         {Qt::Key_Z, false, 0x5A},      {Qt::Key_0, false, 0x30},
        {Qt::Key_9, false, 0x39},         {Qt::Key_F1, false, 0x70},     {Qt::Key_F24, false, 0x87},
        {Qt::Key_Left, false, 0x25},      {Qt::Key_Down, false, 0x28},   {Qt::Key_Home, false, 0x24},
        {Qt::Key_End, false, 0x23},       {Qt::Key_PageUp, false, 0x21}, {Qt::Key_PageDown, false, 0x22},
        {Qt::Key_Insert, false, 0x2D},    {Qt::Key_Delete, false, 0x2E}, {Qt::Key_Backspace, false, 0x08},
        {Qt::Key_Tab, false, 0x09},       {Qt::Key_Return, false, 0x0D}, {Qt::Key_Escape, false, 0x1B},
        {Qt::Key_Space, false, 0x20},     {Qt::Key_Period, false, 0xBE}, {Qt::Key_Comma, false, 0xBC},
        {Qt::Key_Semicolon, false, 0xBA}, {Qt::Key_Slash, false, 0xBF},  {Qt::Key_7, true, 0x67},
        {Qt::Key_Asterisk, true, 0x6A},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QtKeyToVirtualKey(c.Key, c.Keypad), c.VirtualKey) << c.Key;
        // Starts at the opposite of the expected value, so the check below passes only if the
        // function really sets it.
        bool keypad = !c.Keypad;
        EXPECT_EQ(VirtualKeyToQtKey(c.VirtualKey, &keypad), c.Key) << c.VirtualKey;
        EXPECT_EQ(keypad, c.Keypad) << c.VirtualKey;
    }
    // This works in one direction: 0xBE converts back to the period key, as the table shows.
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Greater), 0xBE);  // the shifted key shares the code
    EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_VolumeUp), 0);
    // An unknown key gives code 0, and an unknown code gives Key_unknown.
    EXPECT_EQ(VirtualKeyToQtKey(0xFF), Qt::Key_unknown);
}

TEST(KeyMacroKeys, RecordsKeyDownThenCharacterWithModifierStates) {
    TkxMacroList list;
    const QKeyEvent shiftA(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, u"A"_qs);
    EXPECT_FALSE(MacroRecordKey(list, shiftA));  // not recording
    EXPECT_EQ(list.Count(), 0);

    list.BeginMacroRec();
    // One press gives two events, the key down 0x41 and the character 'A', both with Shift at 128.
    EXPECT_TRUE(MacroRecordKey(list, shiftA));
    // Ctrl+Alt+F5 carries no text, so it gives a key down and no character.
    EXPECT_TRUE(
        MacroRecordKey(list, QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier)));
    // This key has no virtual key code. Nothing is recorded, and the result says so.
    EXPECT_FALSE(MacroRecordKey(list, QKeyEvent(QEvent::KeyPress, Qt::Key_VolumeUp, Qt::NoModifier)));
    EXPECT_EQ(Events(list), (std::vector{Event(CN_KEYDOWN, 0x41, 1, 128), Event(CN_CHAR, 'A', 1, 128),
                                         Event(CN_KEYDOWN, 0x74, 1, 0, 128, 128)}));
}

// ---- Replay -------------------------------------------------------------------------------

// Records what reaches the watched widget while the list records, then lets it through.
class TRecorder : public QObject {
public:
    // Keeps a reference, so the list must live longer than the recorder.
    explicit TRecorder(TkxMacroList& List) : FList(List) {}

protected:
    // Returning false lets the event go on to the widget, so the editor shows what was typed while
    // it is being recorded.
    bool eventFilter(QObject*, QEvent* E) override {
        if (E->type() == QEvent::KeyPress) MacroRecordKey(FList, *static_cast<QKeyEvent*>(E));
        if (E->type() == QEvent::InputMethod)
            MacroRecordInputMethod(FList, *static_cast<QInputMethodEvent*>(E));
        return false;
    }

private:
    TkxMacroList& FList;
};

class KeyMacroReplay : public ::testing::Test {
protected:
    void SetUp() override {
        // Adding the editors to the layout makes them children of Window, which deletes them.
        auto* layout = new QVBoxLayout(&Window);
        layout->addWidget(EditA = new QLineEdit);
        layout->addWidget(EditB = new QLineEdit);
        Window.show();
        QApplication::setActiveWindow(&Window);
        // Keyboard focus works only in an active window, so a test that went on without one would
        // fail for an unrelated reason.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        // Only EditA is watched. EditB is the replay target and sends nothing to the recorder.
        EditA->installEventFilter(&Recorder);
    }
    // Sends finished text the way an input method does, without any key press.
    void Commit(QWidget* W, const QString& Text) {
        QInputMethodEvent e;
        e.setCommitString(Text);
        QCoreApplication::sendEvent(W, &e);
    }

    // The order matters: Recorder takes a reference to List, so List is built first. Window comes
    // after both and is destroyed before them, together with the editor that is filtered.
    TkxMacroList List;
    TRecorder Recorder{List};
    QWidget Window;
    QLineEdit* EditA = nullptr;
    QLineEdit* EditB = nullptr;
};

TEST_F(KeyMacroReplay, TypedInOneEditorReplaysInAnother) {
    List.BeginMacroRec();
    EditA->setFocus();
    QTest::keyClicks(EditA, u"ab"_qs);
    // Moves the cursor between a and b, so that c gives "acb". A replay that lost this key, which
    // has no character, would give "abc".
    QTest::keyClick(EditA, Qt::Key_Left);
    QTest::keyClicks(EditA, u"c"_qs);
    List.EndMacroRec();
    ASSERT_EQ(EditA->text(), u"acb"_qs);

    EditB->setFocus();
    EXPECT_TRUE(MacroReplay(List, EditB));
    EXPECT_EQ(EditB->text(), u"acb"_qs);
    // The macro goes back to waiting and keeps its events, so it can be played again.
    EXPECT_EQ(List.Status, msWaiting);
}

TEST_F(KeyMacroReplay, InputMethodCommitReplaysOnce) {
    List.BeginMacroRec();
    Commit(EditA, u"日本"_qs);
    QTest::keyClicks(EditA, u"x"_qs);
    // This character lies outside the 16-bit range while CharCode has 16 bits. It needs two
    // events, which must come together again as one character in EditB.
    Commit(EditA, u"𠮷"_qs);
    List.EndMacroRec();
    ASSERT_EQ(EditA->text(), u"日本x𠮷"_qs);
    // A recorded commit must leave no follow-up pending, or the typed x would have been dropped as
    // one.
    EXPECT_EQ(List.FIMECharCount, 0);

    EXPECT_TRUE(MacroReplay(List, EditB));
    EXPECT_EQ(EditB->text(), u"日本x𠮷"_qs);
}

TEST_F(KeyMacroReplay, NothingToReplay) {
    EXPECT_FALSE(MacroReplay(List, EditB));  // no events
    List.BeginMacroRec();
    List.Add(Event(CN_CHAR, 'a'));
    EXPECT_FALSE(MacroReplay(List, EditB));  // still recording
    // The refused replay must not end the recording that is in progress.
    EXPECT_EQ(List.Status, msRecording);
    EXPECT_EQ(EditB->text(), QString());
}

TEST_F(KeyMacroReplay, PunctuationAndModifiersFromTheRecord) {
    // Shift+Home selects what was typed; "." and ">" arrive as their own keys.
    MakeMacro(List, {Event(CN_KEYDOWN, 0x41), Event(CN_CHAR, 'a'), Event(CN_KEYDOWN, 0xBE),
                     Event(CN_CHAR, '.'), Event(CN_KEYDOWN, 0xBE, 1, 128), Event(CN_CHAR, '>', 1, 128),
                     Event(CN_KEYDOWN, 0x24, 1, 128)});
    // Code 0xBE gives "." without Shift and ">" with it. The states come from the recorded events,
    // since no key is held during the test.
    EXPECT_TRUE(MacroReplay(List, EditB));
    EXPECT_EQ(EditB->text(), u"a.>"_qs);
    // Home alone would only move the cursor. The full selection shows that the recorded Shift went
    // along with it.
    EXPECT_EQ(EditB->selectedText(), u"a.>"_qs);
}

TEST_F(KeyMacroReplay, CancelStopsAfterTheEventInProgress) {
    MakeMacro(List, {Event(CN_CHAR, 'a'), Event(CN_CHAR, 'b'), Event(CN_CHAR, 'c')});
    // Cancels from inside the delivery of the first key. The filter still lets that key through,
    // so 'a' arrives, 'b' and 'c' don't, and MacroReplay returns false.
    struct TCancel : QObject {
        TkxMacroList& List;
        explicit TCancel(TkxMacroList& L) : List(L) {}
        bool eventFilter(QObject*, QEvent* E) override {
            if (E->type() == QEvent::KeyPress) List.CancelMacroExec();
            return false;
        }
    } cancel(List);
    EditB->installEventFilter(&cancel);
    EXPECT_FALSE(MacroReplay(List, EditB));
    EXPECT_EQ(EditB->text(), u"a"_qs);
    EXPECT_EQ(List.Status, msWaiting);
}

TEST_F(KeyMacroReplay, TargetClosedMidwayEndsTheReplay) {
    // The window closes while the replay lets pending events run.
    struct TCloser : QObject {
        // Deleting the editor right here would destroy it in the middle of its own event, so a
        // zero timer does it once the event loop runs. Several events may queue several timers;
        // the QPointer is null after the first deletion, and deleting null does nothing.
        bool eventFilter(QObject* O, QEvent* E) override {
            if (E->type() == QEvent::InputMethod)
                QTimer::singleShot(0, [P = QPointer(O)] { delete P.data(); });
            return false;
        }
    } closer;
    EditB->installEventFilter(&closer);
    // A hundred events leave plenty to send after the editor is gone. They are input method
    // characters because the filter above reacts to InputMethod events.
    MakeMacro(List, std::vector<TKeyMacroData>(100, Event(WM_IME_CHAR, 'z')));
    // EditB keeps its old address after the deletion and must not be used then. This pointer turns
    // null by itself.
    const QPointer<QLineEdit> target(EditB);
    EXPECT_FALSE(MacroReplay(List, EditB));
    EXPECT_TRUE(target.isNull());
    EXPECT_EQ(List.Status, msWaiting);
}

// A shortcut of the window, or a parent's own key handling, never sees a replayed key.
TEST(KeyMacroReplayTarget, KeysDoNotReachShortcutsOrParents) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit;
    layout->addWidget(edit);
    QAction refresh(&dialog);
    refresh.setShortcut(Qt::Key_F5);
    dialog.addAction(&refresh);
    int triggered = 0;
    QObject::connect(&refresh, &QAction::triggered, [&] { ++triggered; });
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus();

    // Sent the plain way, F5 runs the action: the fault the replay must not have.
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &f5);
    // Proves that the shortcut works in this window. Without it, an unchanged count after the
    // replay would say nothing.
    ASSERT_EQ(triggered, 1);

    TkxMacroList list;
    // F5 would run the window's action, and Escape would close the dialog. Escape is given both as
    // a key down and as a character, the two forms a recorded key can take.
    MakeMacro(list, {Event(CN_KEYDOWN, 0x74), Event(CN_KEYDOWN, 0x1B), Event(CN_CHAR, 0x1B)});
    EXPECT_TRUE(MacroReplay(list, edit));
    // Still the one run from the plain event above.
    EXPECT_EQ(triggered, 1);
    EXPECT_TRUE(dialog.isVisible());  // Escape did not reach the dialog
    // Rules out an accepted dialog. A rejected one also has the result 0, which is why visibility
    // is checked as well.
    EXPECT_EQ(dialog.result(), 0);
}

// ---- Macro files --------------------------------------------------------------------------

class KeyMacroFile : public ::testing::Test {
protected:
    QString Path(const QString& Name = u"m.kxmcr"_qs) const { return Dir.filePath(Name); }
    // Returns the path so that the call can stand inside a load. The file is closed when the
    // function ends, so its content is complete before the caller opens it.
    QString Write(const QByteArray& Content) const {
        QFile f(Path());
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Content);
        return Path();
    }
    // A file that can't be opened reads as empty, which then fails the byte comparison in the
    // calling test.
    QByteArray Read() const {
        QFile f(Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir Dir;
    TkxMacroList List;
};

TEST_F(KeyMacroFile, LoadsGoodLines) {
    // The six numbers are message, character code, key data, Shift, Ctrl and Alt. Too large values
    // keep their low bits: 4295015680 - 4294967296 = 48384, 65601 - 65536 = 65, 4294967295 becomes
    // -1, and 384 - 256 = 128. The UTF-16 text is split after each zero byte, because a digit
    // right behind it could be read as part of the escape, and it needs its length of 32 because
    // it contains zeros.
    struct {
        const char* Name;
        QByteArray Content;
        std::vector<TKeyMacroData> Expected;
    } const cases[] = {
        {"one quoted line", R"("48384","65","1966081","0","0","0")", {Event(CN_KEYDOWN, 65, 1966081)}},
        {"unquoted, CR LF",
         "48384,65,1966081,0,0,0\r\n48386,97,1,0,0,0\r\n",
         {Event(CN_KEYDOWN, 65, 1966081), Event(CN_CHAR, 97)}},
        {"blanks separate", " 48386 97  -5 , 0 0 0\n", {Event(CN_CHAR, 97, -5)}},
        {"values cut to their widths",
         R"("4295015680","65601","4294967295","384","511","257")",
         {Event(CN_KEYDOWN, 65, -1, 128, 255, 1)}},
        {"UTF-16 with its mark",
         QByteArray("\xFF\xFE", 2) + QByteArray("4\0"
                                                "8\0"
                                                "3\0"
                                                "8\0"
                                                "6\0"
                                                ",\0"
                                                "9\0"
                                                "7\0"
                                                ",\0"
                                                "1\0"
                                                ",\0"
                                                "0\0"
                                                ",\0"
                                                "0\0"
                                                ",\0"
                                                "0\0",
                                                32),
         {Event(CN_CHAR, 97)}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(LoadMacroFile(List, Write(c.Content))) << c.Name;
        // The same list serves every case, so equality also shows that a load replaces the earlier
        // events.
        EXPECT_EQ(Events(List), c.Expected) << c.Name;
        EXPECT_EQ(List.Status, msWaiting) << c.Name;
    }
}

TEST_F(KeyMacroFile, BadFileLoadsNothing) {
    // Covers no lines, blank lines, five or seven fields, empty or non-numeric fields, and a
    // number too large for 64 bits. One bad line is enough: a good line before or after it doesn't
    // count.
    const char* const cases[] = {
        "",
        "\r\n",
        R"("48384","65","1","0","0")",
        R"("48384","65","1","0","0","0","0")",
        R"("48384","","1","0","0","0")",
        R"("48384","x","1","0","0","0")",
        R"("48384","65","1","0","0",)",
        "\"48384\",\"65\",\"1\",\"0\",\"0\",\"0\"\r\n\"48384\",\"65\",\"1\",\"0\",\"0\"\r\n",
        "48384,65,1,0,0,0\r\n\r\n48384,65,1,0,0,0\r\n",
        "48384,65,99999999999999999999,0,0,0",
    };
    for (const char* c : cases) {
        // Gives the list an event first, so that a count of 0 shows that the failed load removed
        // the old macro too.
        MakeMacro(List, {Event(CN_CHAR, 'q')});
        EXPECT_FALSE(LoadMacroFile(List, Write(c))) << c;
        EXPECT_EQ(List.Count(), 0) << c;
        EXPECT_EQ(List.Status, msWaiting) << c;
    }
}

TEST_F(KeyMacroFile, UnreadableFileRaises) {
    EXPECT_THROW(LoadMacroFile(List, Path(u"missing.kxmcr"_qs)), EFileError);
    EXPECT_THROW(LoadMacroFile(List, Dir.path()), EFileError);
    // The list began at msNone, so a load changes the status to waiting even when it raises.
    EXPECT_EQ(List.Status, msWaiting);
}

TEST_F(KeyMacroFile, SaveWithoutEventsWritesNoFile) {
    List.BeginMacroRec();
    // With no events the save does nothing: it writes no file and doesn't end the recording.
    SaveMacroFile(List, Path());
    EXPECT_FALSE(QFileInfo::exists(Path()));
    EXPECT_EQ(List.Status, msRecording);
}

TEST_F(KeyMacroFile, SaveWhileRecordingEndsItAndWritesCrLfLines) {
    Write("old content that is replaced\r\n");
    List.BeginMacroRec();
    List.Add(Event(CN_KEYDOWN, 0x41, 1966081, 128));
    List.Add(Event(WM_IME_CHAR, 0x65E5, -5, 0, 129, 1));
    // The recording is ended as part of the save, so no EndMacroRec is needed before it.
    SaveMacroFile(List, Path());
    EXPECT_EQ(List.Status, msWaiting);
    // The numbers are decimal, so WM_IME_CHAR appears as 646 and 0x65E5 as 26085. Key data keeps
    // its sign, and the last line also ends in CR LF. Comparing the whole file shows that nothing
    // of the old content is left.
    EXPECT_EQ(Read(), QByteArray("\"48384\",\"65\",\"1966081\",\"128\",\"0\",\"0\"\r\n"
                                 "\"646\",\"26085\",\"-5\",\"0\",\"129\",\"1\"\r\n"));

    TkxMacroList loaded;
    EXPECT_TRUE(LoadMacroFile(loaded, Path()));
    EXPECT_EQ(Events(loaded), Events(List));
}

TEST_F(KeyMacroFile, UnwritableFileRaises) {
    MakeMacro(List, {Event(CN_CHAR, 'a')});
    // The folder doesn't exist, and saving raises instead of creating it.
    EXPECT_THROW(SaveMacroFile(List, Dir.filePath(u"no/such/folder/m.kxmcr"_qs)), EFileError);
}

}  // namespace
