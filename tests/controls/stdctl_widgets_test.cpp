// Input controls as widgets: saved values, number filter on every change, keys and focus.

#include <gtest/gtest.h>

#include "controls/kxstdctl.h"
#include "core/kxsub_msg.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// A shown, active window holding the controls under test in tab order.
class StdCtlWindow : public ::testing::Test {
protected:
    // The layout belongs to the window, so the raw pointer stays valid as long as the window does.
    void SetUp() override {
        Window = std::make_unique<QWidget>();
        Layout = new QVBoxLayout(Window.get());
    }
    // Without a parent the control goes into the window's layout, and the order of the calls
    // becomes the tab order the focus tests rely on. With a parent, the caller has to put it into
    // that parent's layout.
    template <class T>
    T* Add(QWidget* Parent = nullptr) {
        auto* W = new T(Parent ? Parent : Window.get());
        if (!Parent) Layout->addWidget(W);
        return W;
    }
    // QApplication::focusWidget() reports a control only while its window is active, so call this
    // before Focus().
    void Show() {
        Window->show();
        QApplication::setActiveWindow(Window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }
    // Qt line edits select all their text when focus arrives by Tab. This reason avoids that, so a
    // test can set the caret itself.
    void Focus(QWidget* W) {
        W->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), W);
    }
    // Owns the controls made by Add() as its children; a test must not delete them.
    std::unique_ptr<QWidget> Window;
    QVBoxLayout* Layout = nullptr;
};

}  // namespace

// IsChanged() compares the current text with the saved one and is no "was edited" flag: going abc,
// abd, abc ends as unchanged. Letter case counts as a difference.
TEST(StdCtlEdit, SavedValueIsComparedExactly) {
    TkxStrEdit E;
    E.setText(QStringLiteral("abc"));
    E.Save();
    EXPECT_FALSE(E.IsChanged());
    E.setText(QStringLiteral("abd"));
    EXPECT_TRUE(E.IsChanged());
    E.setText(QStringLiteral("abc"));
    EXPECT_FALSE(E.IsChanged());
    E.setText(QStringLiteral("ABC"));
    EXPECT_TRUE(E.IsChanged());
    E.setText(QStringLiteral("   "));
    EXPECT_TRUE(E.IsNull());
}

TEST(StdCtlEdit, CharCaseAppliesToTypedAndProgramText) {
    TkxStrEdit E;
    E.SetCharCase(TEditCharCase::ecLowerCase);
    E.setText(QStringLiteral("AbC"));
    EXPECT_EQ(E.text(), QStringLiteral("abc"));
    QTest::keyClicks(&E, QStringLiteral("XY"));
    EXPECT_EQ(E.text(), QStringLiteral("abcxy"));
    E.SetCharCase(TEditCharCase::ecUpperCase);  // a case switch converts what is there
    EXPECT_EQ(E.text(), QStringLiteral("ABCXY"));
    // Going back to normal keeps the converted "ABCXY" and only stops converting what comes later,
    // hence the small z at the end.
    E.SetCharCase(TEditCharCase::ecNormal);
    E.insert(QStringLiteral("z"));
    EXPECT_EQ(E.text(), QStringLiteral("ABCXYz"));
}

TEST(StdCtlNumEdit, FilterRewritesTypedPastedAndSetText) {
    TkxNumEdit E;
    // The whole text is filtered after each key: the second dot turns "1.2." into "12.", and the 3
    // then makes "12.3".
    QTest::keyClicks(&E, QStringLiteral("1.2.3"));
    EXPECT_EQ(E.text(), QStringLiteral("12.3"));
    E.clear();
    // This replaces the content of the application's clipboard, which other tests would see too.
    QApplication::clipboard()->setText(QStringLiteral("1,234.5"));
    E.paste();
    EXPECT_EQ(E.text(), QStringLiteral("1234.5"));
    E.setText(QStringLiteral("a1b2"));
    EXPECT_EQ(E.text(), QStringLiteral("12"));
    // Values set by code pass the same filter. Minus is not allowed yet, so -5 loses its sign.
    E.SetValueInt(-5);
    EXPECT_EQ(E.text(), QStringLiteral("5"));
    E.SetAllowMinus(true);
    E.clear();
    // The minus turns "12" into "-12" while typing. The caret has to stay behind the 2, or the
    // last key would not give "-123".
    QTest::keyClicks(&E, QStringLiteral("12-3"));
    EXPECT_EQ(E.text(), QStringLiteral("-123"));
    EXPECT_EQ(E.ValueInt(), -123);
}

TEST(StdCtlNumEdit, ChangeFiresOncePerSettledText) {
    TkxNumEdit E;
    QStringList Seen;
    // The handler reads the text at the moment of the signal. A signal sent before filtering would
    // record "x7", and one for each rewrite would add a second entry.
    QObject::connect(&E, &TkxCustomEdit::Change, [&] { Seen << E.text(); });
    E.setText(QStringLiteral("x7"));
    EXPECT_EQ(Seen, QStringList{QStringLiteral("7")});
}

TEST(StdCtlNumEdit, WritingZeroKeepsAnEmptyEditEmpty) {
    TkxNumEdit E;
    // An empty edit already reads as 0, so writing 0 leaves it empty. Over "7" the value differs,
    // and "0" is written.
    E.SetValueInt(0);
    EXPECT_EQ(E.text(), QString());
    E.SetValueFloat(0.0);
    EXPECT_EQ(E.text(), QString());
    E.setText(QStringLiteral("7"));
    E.SetValueInt(0);
    EXPECT_EQ(E.text(), QStringLiteral("0"));
    E.SetValueFloat(2.5);
    EXPECT_EQ(E.text(), QStringLiteral("2.5"));
    // 2.5 is a half and goes to the even neighbour, 2.
    EXPECT_EQ(E.ValueInt(), 2);
}

// The saved value has to keep all three states. If grayed and checked were both stored as "on",
// this change would go unnoticed.
TEST(StdCtlCheckBox, GrayedSavedThenCheckedIsChanged) {
    TkxCheckBox B;
    B.SetState(TCheckBoxState::cbGrayed);
    B.Save();
    B.SetState(TCheckBoxState::cbChecked);
    EXPECT_TRUE(B.IsChanged());
}

TEST(StdCtlCheckBox, ProgramGrayedDoesNotMakeClicksCycleThroughGrayed) {
    TkxCheckBox B;
    // QCheckBox switches its own tristate mode on when it is set to partially checked. Clicks must
    // follow the separate allow-grayed setting instead, so they go checked, unchecked, checked.
    B.SetState(TCheckBoxState::cbGrayed);
    std::vector<TCheckBoxState> Seen;
    for (int I = 0; I < 3; ++I) {
        B.click();
        Seen.push_back(B.State());
    }
    using S = TCheckBoxState;
    EXPECT_EQ(Seen, (std::vector<S>{S::cbChecked, S::cbUnchecked, S::cbChecked}));

    // The loop above left the box checked, so the first click unchecks it and the second reaches
    // grayed.
    B.SetAllowGrayed(true);
    B.click();  // checked -> unchecked
    B.click();
    EXPECT_EQ(B.State(), S::cbGrayed);
}

TEST(StdCtlListBox, SelectAllOnlyWithMultipleSelection) {
    TkxListBox L;
    L.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    L.setSelectionMode(QAbstractItemView::SingleSelection);
    SendEditCommand(&L, TEditCommand::SelectAll);
    EXPECT_EQ(L.selectedItems().size(), 0);
    L.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Multiple selection is already on here, so the empty result comes from the arguments and not
    // from the mode.
    L.SetSel(0, 2);  // not the select-all request
    EXPECT_EQ(L.selectedItems().size(), 0);
    SendEditCommand(&L, TEditCommand::SelectAll);
    EXPECT_EQ(L.selectedItems().size(), 3);
}

TEST(StdCtlComboBox, NoCompleterTwentyRowsAndStyle) {
    TkxComboBox C;
    EXPECT_EQ(C.maxVisibleItems(), 20);
    EXPECT_EQ(C.completer(), nullptr);
    C.addItems({QStringLiteral("one"), QStringLiteral("two")});
    C.SetCharCase(TEditCharCase::ecUpperCase);
    // The text is not among the items, but the editable style accepts it and applies the upper
    // case.
    C.SetText(QStringLiteral("abc"));
    EXPECT_EQ(C.Text(), QStringLiteral("ABC"));
    C.SetStyle(TComboBoxStyle::csDropDownList);
    EXPECT_FALSE(C.isEditable());
    // In the list style the text picks an existing item, and the upper case set earlier does not
    // alter it.
    C.SetText(QStringLiteral("two"));
    EXPECT_EQ(C.Text(), QStringLiteral("two"));
    // QComboBox creates a completer whenever it becomes editable again, so it has to be removed on
    // each such switch and not just at creation.
    C.SetStyle(TComboBoxStyle::csDropDown);
    EXPECT_EQ(C.completer(), nullptr);
}

TEST_F(StdCtlWindow, AutoSaveTakesTheValueWhenTheFocusEnters) {
    auto* A = Add<TkxStrEdit>();
    auto* B = Add<TkxStrEdit>();
    B->AutoSave = true;
    B->setText(QStringLiteral("loaded"));
    Show();
    // Focus goes to A first, so that B is still unsaved and "loaded" differs from its initial
    // empty value. Entering B then takes "loaded" as the saved value, and the typed key changes it
    // again.
    Focus(A);
    EXPECT_TRUE(B->IsChanged());
    Focus(B);
    EXPECT_FALSE(B->IsChanged());
    QTest::keyClick(B, Qt::Key_X);
    EXPECT_TRUE(B->IsChanged());
}

TEST_F(StdCtlWindow, ArrowsLeaveTheEditOnlyAtItsEnds) {
    auto* A = Add<TkxStrEdit>();
    auto* E = Add<TkxStrEdit>();
    auto* C = Add<TkxStrEdit>();
    E->setText(QStringLiteral("abc"));
    Show();

    Focus(E);
    // The caret is one place before the end: the first Right moves it from 2 to 3, and only the
    // second finds no room and moves the focus.
    E->setCursorPosition(2);
    QTest::keyClick(E, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), E);
    EXPECT_EQ(E->cursorPosition(), 3);
    QTest::keyClick(E, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), C);

    Focus(E);
    // A negative length puts the anchor at 3 and the caret at 0. Left then only drops the
    // selection, so being at the start is not enough to leave the edit.
    E->setSelection(3, -3);  // caret at 0 with a selection
    ASSERT_EQ(E->cursorPosition(), 0);
    QTest::keyClick(E, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), E);
    // Setting the position also clears any selection, so the next Left meets the plain start of
    // the text.
    E->setCursorPosition(0);
    QTest::keyClick(E, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), A);

    // Down and Up change the focus inside a one-line edit, where they have no line to move to.
    Focus(E);
    QTest::keyClick(E, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), C);
    QTest::keyClick(C, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), E);
}

TEST_F(StdCtlWindow, DropDownListMovesOnLeftRightAndChangesItemOnDown) {
    auto* A = Add<TkxStrEdit>();
    auto* C = Add<TkxComboBox>();
    auto* B = Add<TkxStrEdit>();
    C->SetStyle(TComboBoxStyle::csDropDownList);
    C->addItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
    C->setCurrentIndex(1);
    Show();
    Focus(C);
    QTest::keyClick(C, Qt::Key_Down);
    EXPECT_EQ(C->currentIndex(), 2);
    EXPECT_EQ(QApplication::focusWidget(), C);
    // Left and Right carry the focus out of a list-style combo and must not touch the item, which
    // the index of 2 confirms at the end.
    QTest::keyClick(C, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), B);
    Focus(C);
    QTest::keyClick(C, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), A);
    EXPECT_EQ(C->currentIndex(), 2);
}

TEST_F(StdCtlWindow, EnterMovesOnWithoutChangingTheText) {
    auto* E = Add<TkxStrEdit>();
    auto* K = Add<TkxCheckBox>();
    auto* N = Add<TkxNumEdit>();
    E->setText(QStringLiteral("abc"));
    Show();
    Focus(E);
    QTest::keyClick(E, Qt::Key_Return);
    EXPECT_EQ(E->text(), QStringLiteral("abc"));
    EXPECT_EQ(QApplication::focusWidget(), K);
    // Keypad Enter is a different key code from Return and has to move on as well, without
    // toggling the box.
    QTest::keyClick(K, Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), N);
    EXPECT_FALSE(K->Checked());

    // With the flag off, Enter stays in the edit, even though a next control exists.
    E->WantReturns = false;
    Focus(E);
    QTest::keyClick(E, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), E);
}

TEST_F(StdCtlWindow, InsideAFrameNothingMoves) {
    auto* Frame = Add<QWidget>();
    SetFocusFrame(Frame);
    // Add() with a parent skips the window's layout, so the frame needs its own.
    auto* FrameLayout = new QVBoxLayout(Frame);
    auto* E = Add<TkxStrEdit>(Frame);
    FrameLayout->addWidget(E);
    // Gives the focus somewhere to go. Without a later control the test would pass even if the
    // frame held nothing back.
    auto* After = Add<TkxStrEdit>();
    (void)After;
    Show();
    Focus(E);
    QTest::keyClick(E, Qt::Key_Return);
    QTest::keyClick(E, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), E);
}

TEST_F(StdCtlWindow, WantTabsKeepsTheFocus) {
    auto* E = Add<TkxStrEdit>();
    auto* B = Add<TkxStrEdit>();
    Show();
    // Tab normally moves the focus in Qt before a line edit can use it. The second half shows that
    // clearing the flag restores this at once.
    E->WantTabs = true;
    Focus(E);
    QTest::keyClick(E, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), E);
    E->WantTabs = false;
    QTest::keyClick(E, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), B);
}

TEST(StdCtlDialog, EnterPressesTheDefaultButton) {
    QDialog D;
    auto* L = new QVBoxLayout(&D);
    auto* E = new TkxNumEdit(&D);
    // This is where Enter would move the focus outside a dialog. The focus staying on E shows that
    // the default button took the key instead.
    auto* Next = new TkxStrEdit(&D);
    auto* Ok = new QPushButton(QStringLiteral("OK"), &D);
    Ok->setDefault(true);
    L->addWidget(E);
    L->addWidget(Next);
    L->addWidget(Ok);
    int Clicks = 0;
    QObject::connect(Ok, &QPushButton::clicked, [&] { ++Clicks; });
    D.show();
    QApplication::setActiveWindow(&D);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&D));
    E->setFocus();
    QTest::keyClick(E, Qt::Key_Return);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(QApplication::focusWidget(), E);
}

TEST_F(StdCtlWindow, ComboEditPartLeavesOnlyAtItsEnds) {
    auto* A = Add<TkxStrEdit>();
    auto* C = Add<TkxComboBox>();
    auto* B = Add<TkxStrEdit>();
    C->SetText(QStringLiteral("abc"));
    Show();
    Focus(C);
    // From caret 1 the first Left only reaches 0, and the second leaves. The focus widget is the
    // combo and not its line edit, because QComboBox makes itself the edit's focus proxy.
    C->lineEdit()->setCursorPosition(1);
    QTest::keyClick(C, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), C);
    QTest::keyClick(C, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), A);
    Focus(C);
    C->lineEdit()->setCursorPosition(3);
    QTest::keyClick(C, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), B);
    EXPECT_EQ(C->Text(), QStringLiteral("abc"));
}

TEST(StdCtlEdit, DisabledEditShowsTheButtonFace) {
    TkxStrEdit E;
    const QPalette Saved = QApplication::palette();
    QPalette App = Saved;
    App.setColor(QPalette::Active, QPalette::Button, Qt::darkGray);  // tell it from Qt's own disabled look
    QApplication::setPalette(App);
    // The disabled base colour is taken from the active group's button colour, the only one
    // changed above.
    E.setEnabled(false);
    EXPECT_EQ(E.palette().color(QPalette::Disabled, QPalette::Base),
              App.color(QPalette::Active, QPalette::Button));
    E.setEnabled(true);
    EXPECT_EQ(E.palette().color(QPalette::Active, QPalette::Base),
              App.color(QPalette::Active, QPalette::Base));
}

// A is saved as on and B as off. Checking B flips both, and checking A again brings both back to
// their saved flags.
TEST(StdCtlRadioButton, SavedCheckedFlag) {
    QWidget Group;
    auto* A = new TkxRadioButton(&Group);
    auto* B = new TkxRadioButton(&Group);
    A->setChecked(true);
    A->Save();
    B->Save();
    B->setChecked(true);  // auto-exclusive: A goes off
    EXPECT_TRUE(A->IsChanged());
    EXPECT_TRUE(B->IsChanged());
    A->setChecked(true);
    EXPECT_FALSE(A->IsChanged());
    EXPECT_FALSE(B->IsChanged());
}

TEST(StdCtlDialog, InputDialogNumberEditTakesEnterAsOk) {
    QString Value;
    QString Seen;
    auto* Poll = new QTimer;
    Poll->setInterval(5);
    // InputDialog() blocks in its own event loop, so the timer has to be started before the call
    // and act from inside that loop.
    QObject::connect(Poll, &QTimer::timeout, [&, Poll] {
        QWidget* Dialog = QApplication::activeModalWidget();
        // A tick may come before the dialog is up; the next one tries again.
        if (!Dialog || !Dialog->isVisible()) return;
        // Stopped before any key is sent, so a later tick cannot type the text twice. The timer is
        // running its own handler, hence the deferred delete.
        Poll->stop();
        Poll->deleteLater();
        auto* Edit = Dialog->findChild<TkxNumEdit*>();
        if (!Edit) {
            // Without an edit nothing would end the dialog, and the call below would never return.
            Dialog->close();
            return;
        }
        Edit->setFocus();
        // Minus is not allowed by default, so both it and the letter go: "-12a.5" becomes "12.5".
        QTest::keyClicks(Edit, QStringLiteral("-12a.5"));
        Seen = Edit->text();
        QTest::keyClick(Edit, Qt::Key_Return);
        if (Dialog->isVisible()) Dialog->close();  // never leave the test hanging
    });
    Poll->start();
    EXPECT_TRUE(InputDialog(QStringLiteral("c"), QStringLiteral("p"), Value, {}, 0x0001));
    EXPECT_EQ(Seen, QStringLiteral("12.5"));
    EXPECT_EQ(Value, QStringLiteral("12.5"));
}
