// The SQL editor's event handling: completion requests to the owner, focus resets, the wheel,
// the locked view and the double click.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <memory>
#include <vector>

#include "controls/kxcodeassist.h"
#include "controls/kxmemo.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Stands in for the window that answers completion requests.
class TRequestOwner : public QObject {
public:
    struct Request {
        TkxMemo* Memo;
        QPoint Point;
        quintptr WParam;
        qintptr LParam;
    };
    std::vector<Request> Requests;

    // Takes the completion message and leaves other events to QObject. Returning true marks the
    // message as handled.
    bool event(QEvent* E) override {
        if (auto* M = TkxMessageEvent::As(E, WM_CODEASSIST)) {
            // A message of the right number but the wrong class is reported as a failure, and the
            // null pointer is not used.
            auto* C = dynamic_cast<TkxCodeAssistEvent*>(M);
            EXPECT_NE(C, nullptr);
            if (C) Requests.push_back({C->Memo(), C->Point(), M->WParam(), M->LParam()});
            return true;
        }
        return QObject::event(E);
    }
};

// Owner is declared before Window and so is destroyed after it: the editor keeps a pointer to
// Owner and must not outlive it.
struct MemoEvents : ::testing::Test {
    TRequestOwner Owner;
    std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
    // Window deletes the editor as its child. Memo is a plain pointer and dangles once Window is
    // gone.
    TkxMemo* Memo = new TkxMemo(Window.get(), &Owner);

    void SetUp() override {
        Window->resize(400, 300);
        Memo->setGeometry(0, 0, 400, 300);
        Window->show();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Memo->setFocus();
    }
};

// Waits until Done() holds or Ms passed; true when it holds.
template <typename F>
bool WaitFor(F Done, int Ms) {
    // qWait runs the event loop between the looks at Done(); with a plain sleep no timer of the
    // editor could fire.
    QElapsedTimer T;
    T.start();
    while (!Done() && T.elapsed() < Ms) QTest::qWait(10);
    // Asked once more, so that a condition met during the last wait still counts.
    return Done();
}

}  // namespace

TEST_F(MemoEvents, DotSendsOneRequestWithTheCaretPointAfterTheDelay) {
    Memo->CodeAssistDelayShow = true;
    Memo->CodeAssistDelayTime = 800;
    Memo->Lines.SetText(u"select emp"_s);
    Memo->SetRowCol(0, 10);
    QElapsedTimer T;
    // Started before the key goes out, so the measured time cannot be shorter than the editor's
    // own delay.
    T.start();
    QTest::keyClick(Memo, Qt::Key_Period, Qt::NoModifier);
    EXPECT_EQ(Memo->Lines.Text(), u"select emp."_s);  // inserted first
    EXPECT_TRUE(Owner.Requests.empty());
    // Must be an ASSERT: the first request is read below, and an empty vector has none.
    ASSERT_TRUE(WaitFor([&] { return !Owner.Requests.empty(); }, 3000));
    // 790 and not 800, to allow for a timer that fires a few milliseconds early.
    EXPECT_GE(T.elapsed(), 790);
    // A second request sent by mistake would have time to arrive before the count is checked.
    QTest::qWait(100);
    ASSERT_EQ(Owner.Requests.size(), 1u);
    const auto& R = Owner.Requests[0];
    EXPECT_EQ(R.Memo, Memo);
    EXPECT_EQ(R.Point, Memo->CaretPoint());
    // The point travels twice, as Point() and in the two message parameters. WParam is unsigned,
    // so it is cast to a signed type before it is compared with x.
    EXPECT_EQ(qintptr(R.WParam), R.Point.x());
    EXPECT_EQ(R.LParam, R.Point.y());
    // x is the caret's left edge, y its row's top: right of the text start, on row 0.
    EXPECT_GT(R.Point.x(), 0);
    EXPECT_EQ(R.Point.y(), 0);
}

TEST_F(MemoEvents, CaretMoveWithinTheDelayCancelsTheRequest) {
    Memo->CodeAssistDelayShow = true;
    Memo->CodeAssistDelayTime = 800;
    Memo->Lines.SetText(u"x"_s);
    Memo->SetRowCol(0, 1);
    QTest::keyClick(Memo, Qt::Key_Period);
    EXPECT_TRUE(Memo->CodeAssistPending());
    QTest::qWait(100);
    QTest::keyClick(Memo, Qt::Key_Left);
    // 100 + 1000 ms is well past the 800 ms delay, so a request that was still pending would have
    // been sent by now.
    QTest::qWait(1000);
    EXPECT_TRUE(Owner.Requests.empty());
}

TEST_F(MemoEvents, RequestKeysAndReadOnly) {
    Memo->Lines.SetText(u"ab"_s);
    Memo->SetRowCol(0, 2);

    // Without a delay "." asks at once.
    QTest::keyClick(Memo, Qt::Key_Period);
    // Counted without any wait: the request must reach the owner before keyClick returns.
    EXPECT_EQ(Owner.Requests.size(), 1u);
    Memo->CodeAssistCallOfDot = false;
    QTest::keyClick(Memo, Qt::Key_Period);
    // With CodeAssistCallOfDot off the dot is still typed, which is why the text below ends in two
    // dots, but nothing is asked.
    EXPECT_EQ(Owner.Requests.size(), 1u);
    Memo->CodeAssistCallOfDot = true;

    // Ctrl+Space asks and inserts no blank.
    QTest::keyClick(Memo, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(Owner.Requests.size(), 2u);
    EXPECT_EQ(Memo->Lines.Text(), u"ab.."_s);
    QTest::keyClick(Memo, Qt::Key_F6);
    EXPECT_EQ(Owner.Requests.size(), 3u);

    // Read-only: F6 still asks; "." and Ctrl+Space do not.
    Memo->SetReadOnly(true);
    QTest::keyClick(Memo, Qt::Key_F6);
    EXPECT_EQ(Owner.Requests.size(), 4u);
    QTest::keyClick(Memo, Qt::Key_Period);
    QTest::keyClick(Memo, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(Owner.Requests.size(), 4u);
    EXPECT_EQ(Memo->Lines.Text(), u"ab.."_s);
}

TEST_F(MemoEvents, ClosedEditorSendsNothing) {
    Memo->CodeAssistDelayShow = true;
    Memo->CodeAssistDelayTime = 300;
    QTest::keyClick(Memo, Qt::Key_Period);
    ASSERT_TRUE(Memo->CodeAssistPending());
    // Deletes the editor while its request is pending. Memo must not be used after this line.
    Window.reset();
    // 500 ms outlasts the 300 ms delay. Owner is still alive and would record a late request.
    QTest::qWait(500);
    EXPECT_TRUE(Owner.Requests.empty());
}

TEST_F(MemoEvents, FocusResetsModesExceptForPopups) {
    Memo->DefaultSelectMode = smNormal;
    Memo->SetSelectionMode(smBox);  // as the menu command does
    Memo->KeyDownAltKey = true;
    // The events are made by hand and sent straight to the editor, so the test chooses the focus
    // reason and no real focus change is needed.
    QFocusEvent PopupOut(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(Memo, &PopupOut);
    QFocusEvent PopupIn(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(Memo, &PopupIn);
    EXPECT_EQ(Memo->SelectionMode(), smBox);
    EXPECT_TRUE(Memo->KeyDownAltKey);

    // Set after the popup events, so the next loss of focus has to apply it together with the
    // default selection mode.
    Memo->DefaultCaretFreeCaret = true;
    QFocusEvent Out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Memo, &Out);
    EXPECT_EQ(Memo->SelectionMode(), smNormal);
    EXPECT_FALSE(Memo->KeyDownAltKey);
    EXPECT_TRUE(Memo->FreeCaret());

    // Box mode is set again because the focus loss has already reset it; this shows that gaining
    // the focus resets it as well.
    Memo->SetSelectionMode(smBox);
    QFocusEvent In(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(Memo, &In);
    EXPECT_EQ(Memo->SelectionMode(), smNormal);
}

TEST_F(MemoEvents, BoxModeChosenFromAMenuSurvivesTheMenuClosing) {
    // Unlike the test before, this one uses real focus changes, and Qt gives a widget the focus
    // only in the active window.
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    Memo->setFocus();
    ASSERT_TRUE(Memo->hasFocus());
    QMenu Menu;
    QAction* Box = Menu.addAction(u"box"_s);
    QObject::connect(Box, &QAction::triggered, [&] { Memo->SetSelectionMode(smBox); });
    // The timer is set before exec(), which blocks until the menu closes; it fires inside the
    // menu's own event loop. The mode is changed first and the menu closed after, so the focus
    // comes back to an editor already in box mode.
    QTimer::singleShot(100, &Menu, [&] {
        Box->trigger();
        Menu.close();
    });
    Menu.exec(Memo->mapToGlobal(QPoint(10, 10)));
    QTest::qWait(50);
    EXPECT_EQ(Memo->SelectionMode(), smBox);
    EXPECT_TRUE(Memo->hasFocus());
}

TEST_F(MemoEvents, BoxModeShiftArrowsSelectABox) {
    Memo->Lines.SetText(u"abcd\r\nefgh\r\nijkl"_s);
    Memo->SetRowCol(0, 1);
    Memo->SetSelectionMode(smBox);
    QTest::keyClick(Memo, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(Memo, Qt::Key_Right, Qt::ShiftModifier);
    // The box now spans columns 1 to 3 on rows 0 and 1, that is "bc" and "fg".
    QTest::keyClick(Memo, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_TRUE(Memo->SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE));
    const QString Box = Memo->SelText();
    EXPECT_TRUE(Box.startsWith(u"bc"_s)) << Box.toStdString();
    EXPECT_TRUE(Box.contains(u"fg"_s)) << Box.toStdString();
    // This check tells a box from a normal selection: that would be "bcd", a line end and "efg",
    // which passes the two checks above but contains "cd".
    EXPECT_FALSE(Box.contains(u"cd"_s)) << Box.toStdString();
}

TEST_F(MemoEvents, PastedTextGetsCrLfAndPointsBelowTheTextHaveNoRow) {
    Memo->Lines.SetText(u"ab"_s);
    Memo->SetRowCol(0, 1);
    QApplication::clipboard()->setText(u"1\n2\r3"_s);
    Memo->paste();
    EXPECT_EQ(Memo->Lines.Text(), u"a1\r\n2\r\n3b"_s);

    int Row = -1, Index = -1;
    Memo->SetRowCol(1, 0);
    // One pixel right and two down from the caret is inside the first character of row 1, nearer
    // its left edge, so the index is 0.
    const QPoint P = Memo->CaretPoint() + QPoint(1, 2);
    ASSERT_TRUE(Memo->StrInfoFromPos(P, Row, Index));
    EXPECT_EQ(Row, 1);
    EXPECT_EQ(Index, 0);
    // Three rows end far above y = 250. A point below the last row gives false and is not moved to
    // the nearest row.
    EXPECT_FALSE(Memo->StrInfoFromPos(QPoint(5, 250), Row, Index));
    Memo->SelectWordFromPos(Memo->CaretPoint() + QPoint(1, 2));
    EXPECT_FALSE(Memo->HasSelection());  // at the row's start
}

TEST_F(MemoEvents, OneWheelNotchScrollsOneRow) {
    for (int I = 0; I < 200; ++I) Memo->Lines.Add(u"row %1"_s.arg(I));
    Memo->SetTopRow(50);
    int Downs = 0, Ups = 0;
    QObject::connect(Memo, &TkxMemo::MouseWheelDown, [&] { ++Downs; });
    QObject::connect(Memo, &TkxMemo::MouseWheelUp, [&] { ++Ups; });
    auto Wheel = [&](int Dy) {
        // The pixel delta is left empty, so the editor has only the angle to go by: 120 is one
        // notch, negative is down.
        QWheelEvent E(QPointF(20, 20), Memo->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, Dy),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Memo->viewport(), &E);
    };
    Wheel(-120);
    EXPECT_EQ(Memo->TopRow(), 51);
    // The half notch is kept, and the next 60 completes it to 120 for one row up.
    Wheel(60);  // half a notch: nothing yet
    EXPECT_EQ(Memo->TopRow(), 51);
    Wheel(60);
    EXPECT_EQ(Memo->TopRow(), 50);
    Wheel(-240);
    EXPECT_EQ(Memo->TopRow(), 52);
    // One signal for each row scrolled: 1 + 2 down. The two halves together make the single one
    // up.
    EXPECT_EQ(Downs, 3);
    EXPECT_EQ(Ups, 1);
}

TEST_F(MemoEvents, LockedViewDoesNotFollowTheCaret) {
    for (int I = 0; I < 300; ++I) Memo->Lines.Add(u"row %1"_s.arg(I));
    Memo->SetRowCol(0, 0);
    Memo->SetTopRow(0);
    Memo->SetLockScrollCaret(true);
    // The caret is moved once by the program and once by a key, as neither may scroll a locked
    // view.
    Memo->SetRowCol(250, 0);
    QTest::keyClick(Memo, Qt::Key_Down);
    QTest::qWait(50);
    EXPECT_EQ(Memo->TopRow(), 0);
    EXPECT_EQ(Memo->Row(), 251);
    Memo->SetLockScrollCaret(false);
    Memo->SetRowCol(200, 0);
    QTest::qWait(20);
    // The window is 300 pixels high and shows far fewer than 50 rows, so row 200 can be in view
    // only if the top row is above 150. The exact value depends on the font.
    EXPECT_GT(Memo->TopRow(), 150);
}

TEST_F(MemoEvents, DoubleClickSelectsTheWordThenSignals) {
    Memo->Lines.SetText(u"select max(col) from t"_s);
    int Signals = 0;
    QObject::connect(Memo, &TkxMemo::DblClick, [&] {
        ++Signals;
        // Checked inside the handler: the word must already be selected when the signal goes out.
        EXPECT_EQ(Memo->SelText(), u"col"_s);
    });
    // A point inside "col": just right of "c".
    Memo->SetRowCol(0, 12);
    const QPoint P = Memo->CaretPoint() + QPoint(1, 3);
    QTest::mouseDClick(Memo->viewport(), Qt::LeftButton, Qt::NoModifier, P);
    EXPECT_EQ(Signals, 1);
    EXPECT_EQ(Memo->Col(), 11) << P.x() << "," << P.y();
    EXPECT_EQ(Memo->SelText(), u"col"_s);
}

TEST_F(MemoEvents, PopupClosesOnClickResizeAndFocusLossButNotForItself) {
    Memo->Lines.SetText(u"select e"_s);
    Memo->SetRowCol(0, 8);
    // Opens the popup at the caret with the size kept in CASize and gives it the focus. The editor
    // thus loses the focus to its own popup, which must not close it.
    auto Open = [&] {
        auto* P = new TkxCodeAssist(Memo, Window.get(), Memo->CaretPoint(), Memo->CASize);
        P->AddColumns(u"オブジェクト名"_s, u"タイプ"_s);
        P->AddCandidate(u"emp"_s, u"TABLE"_s, 45);
        P->AddCandidate(u"emp2"_s, u"TABLE"_s, 45);
        P->ShowItems();
        P->show();
        P->setFocus();
        return P;
    };
    auto* P = Open();
    EXPECT_EQ(ActiveCodeAssist(Memo), P);  // the focus went to the popup: still open
    P->resize(300, 200);
    QTest::mouseClick(Memo->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Checked without running the event loop: the popup must be out of use as soon as the click
    // returns.
    EXPECT_EQ(ActiveCodeAssist(Memo), nullptr);
    // The popup's changed width was written back to the editor, and the next Open() passes it on.
    EXPECT_EQ(Memo->CASize.Width, 300);  // the size was kept

    Open();
    Memo->resize(380, 280);
    EXPECT_EQ(ActiveCodeAssist(Memo), nullptr);

    Open();
    auto* Other = new QWidget(Window.get());
    Other->setFocusPolicy(Qt::StrongFocus);
    Other->show();
    // The focus goes from the popup to the editor and on to a third widget, which has nothing to
    // do with either.
    Memo->setFocus();
    Other->setFocus();
    EXPECT_EQ(ActiveCodeAssist(Memo), nullptr);
    // Lets queued events run, since one of them could still pull the focus back to the editor.
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), Other);  // the focus stays where it went
}

TEST_F(MemoEvents, AWindowShortcutComesBeforeTheEditorsOwnKeys) {
    Memo->setText(u"alpha_beta"_s);
    Memo->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    const long End = Memo->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    // Ctrl+/ is one of the editor's own bindings (a move by word parts).
    QTest::keyClick(Memo, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_LT(Memo->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS), End);

    Memo->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    int Runs = 0;
    QAction Comment(Window.get());
    Comment.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Slash));
    Window->addAction(&Comment);
    QObject::connect(&Comment, &QAction::triggered, [&] { ++Runs; });
    QTest::keyClick(Memo, Qt::Key_Slash, Qt::ControlModifier);
    // In Qt a focused widget claims a key ahead of window shortcuts by accepting its
    // ShortcutOverride event. The editor must not claim Ctrl+/, so the action runs once and the
    // caret stays put.
    EXPECT_EQ(Runs, 1);
    EXPECT_EQ(Memo->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS), End);
    // Plain typing stays the editor's.
    QAction Letter(Window.get());
    Letter.setShortcut(QKeySequence(Qt::Key_Q));
    Window->addAction(&Letter);
    // Here the editor must claim the key: Q is typed although the window has a shortcut for it.
    QTest::keyClick(Memo, Qt::Key_Q);
    EXPECT_EQ(Memo->text(), u"alpha_betaq"_s);
}
