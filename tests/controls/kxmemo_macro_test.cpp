// The SQL editor's key macros: recorded in one editor, replayed in another, never through
// window shortcuts.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "controls/kxmemo.h"
#include "core/kxmacro.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Records key macros in one TkxMemo and replays them in another, comparing the text the replay
// leaves. The fixture puts editors A and B in separate windows, so a test can focus, activate or
// destroy one side alone, and gives both the same TkxMacroList, which carries the macro across.
// Recording runs from BeginMacroRec to EndMacroRec while the list's Status goes from msRecording
// to msWaiting; ExecuteMacro then runs what the list holds.
struct MemoMacro : ::testing::Test {
    // Declared before the windows, so it is destroyed after them: the editors inside them keep a
    // pointer to it.
    TkxMacroList List;
    std::unique_ptr<QWidget> WindowA = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> WindowB = std::make_unique<QWidget>();
    TkxMemo* A = new TkxMemo(WindowA.get(), WindowA.get());
    TkxMemo* B = new TkxMemo(WindowB.get(), WindowB.get());

    void SetUp() override {
        for (QWidget* W : {WindowA.get(), WindowB.get()}) {
            auto* L = new QVBoxLayout(W);
            L->addWidget(W == WindowA.get() ? A : B);
            W->resize(300, 200);
            W->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
        }
        A->MacroList = &List;
        B->MacroList = &List;
    }
};

}  // namespace

TEST_F(MemoMacro, RecordedInOneEditorReplayedInAnother) {
    A->setFocus();
    A->BeginMacroRec();
    EXPECT_EQ(List.Status, msRecording);
    QTest::keyClicks(A, u"ab"_s);
    // Left puts the caret between a and b, so the c typed next gives "acb". A replay that lost the
    // cursor key would end in "abc".
    QTest::keyClick(A, Qt::Key_Left);
    QTest::keyClicks(A, u"c"_s);
    // Composed text arrives as an input method event, not as key presses, so the recorder has to
    // catch it by a separate path.
    QInputMethodEvent Ime;
    Ime.setCommitString(u"日本"_s);
    QApplication::sendEvent(A, &Ime);
    A->EndMacroRec();
    EXPECT_EQ(List.Status, msWaiting);
    EXPECT_EQ(A->Lines.Text(), u"ac日本b"_s);

    B->setFocus();
    B->ExecuteMacro();
    EXPECT_EQ(B->Lines.Text(), u"ac日本b"_s);
    EXPECT_EQ(List.Status, msWaiting);

    // Kept in a file and read back, it replays the same.
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(u"m.kxmcr"_s);
    B->SaveMacroFile(Path);
    B->CancelMacroRec();
    // Without this the text of the first replay would still stand and mix with the second.
    B->Lines.Clear();
    EXPECT_TRUE(B->LoadMacroFile(Path));
    B->ExecuteMacro();
    EXPECT_EQ(B->Lines.Text(), u"ac日本b"_s);
}

TEST_F(MemoMacro, ReplayRunsNoWindowShortcutAndSendsNoCompletionRequest) {
    int Triggered = 0;
    auto* Run = new QAction(WindowB.get());
    Run->setShortcut(Qt::Key_F5);
    WindowB->addAction(Run);
    QObject::connect(Run, &QAction::triggered, [&] { ++Triggered; });

    int Requests = 0;
    // Counts the completion requests that reach the owner handed to C. Other events take the
    // normal QObject path.
    struct TOwner : QObject {
        int* Count;
        bool event(QEvent* E) override {
            if (TkxMessageEvent::As(E, WM_CODEASSIST)) {
                ++*Count;
                return true;
            }
            return QObject::event(E);
        }
    } Owner;
    Owner.Count = &Requests;
    auto* C = new TkxMemo(WindowB.get(), &Owner);
    C->MacroList = &List;

    WindowA->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(WindowA.get()));
    A->setFocus();
    A->BeginMacroRec();
    QTest::keyClick(A, Qt::Key_F5);
    QTest::keyClicks(A, u"x."_s);
    QTest::keyClick(A, Qt::Key_F6);
    A->EndMacroRec();
    ASSERT_EQ(Triggered, 0);

    // Typed into the active window, F5 is that window's command.
    WindowB->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(WindowB.get()));
    B->setFocus();
    QTest::keyClick(B, Qt::Key_F5);
    ASSERT_EQ(Triggered, 1);

    // Replayed, it is only a key for the editor.
    C->setFocus();
    C->ExecuteMacro();
    EXPECT_EQ(Triggered, 1);
    EXPECT_EQ(C->Lines.Text(), u"x."_s);
    EXPECT_EQ(Requests, 0);
    // Pressed directly, F6 does reach Owner, which shows that the zero above is not just a broken
    // connection.
    QTest::keyClick(C, Qt::Key_F6);
    EXPECT_EQ(Requests, 1);
}

TEST_F(MemoMacro, NothingWithoutAMacroListAndADestroyedEditorEndsItsRecording) {
    A->MacroList = nullptr;
    A->BeginMacroRec();
    EXPECT_EQ(List.Status, msNone);
    EXPECT_FALSE(A->LoadMacroFile(u"/nonexistent/x.kxmcr"_s));
    A->MacroList = &List;

    B->BeginMacroRec();
    QTest::keyClicks(B, u"q"_s);
    // Destroys B with its window in the middle of recording, so B must not be used afterwards. The
    // list belongs to the fixture and can still be read.
    WindowB.reset();
    EXPECT_EQ(List.Status, msWaiting);
    EXPECT_GT(List.Count(), 0);
}
