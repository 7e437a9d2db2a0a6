// Message box: flag words to buttons, icon, default and Escape answer; ids of the answers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/ui/escwatch.h"
#include "platform/ui/msgbox.h"

namespace {

using B = QMessageBox;

// One row of the layout table: a flag word and the layout expected from it. The name becomes the
// suffix of the generated test name, so it has to be unique in the table and may hold only
// letters, digits and underscores.
struct TLayoutCase {
    const char* name;
    unsigned flags;
    QList<B::StandardButton> buttons;
    B::Icon icon;
    B::StandardButton defaultButton;
    B::StandardButton escapeButton;
};

class MsgBoxLayoutTest : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(MsgBoxLayoutTest, MapsFlags) {
    const TLayoutCase& c = GetParam();
    const TkxMsgBoxLayout layout = MsgBoxLayout(c.flags);
    // QList equality looks at order too, so a row also pins the sequence of the buttons: Yes, No,
    // Cancel does not match Cancel, No, Yes.
    EXPECT_EQ(layout.Buttons, c.buttons);
    EXPECT_EQ(layout.Icon, c.icon);
    EXPECT_EQ(layout.DefaultButton, c.defaultButton);
    EXPECT_EQ(layout.EscapeButton, c.escapeButton);
}

// A flag word is three choices joined by OR: button group, icon and number of the default button.
// MB_YESNO | MB_DEFBUTTON3 asks for the third of two buttons, so the default becomes NoButton
// while Escape still answers No. The raw values 0x6 and 0x50 test the two fallbacks separately: an
// unknown group gives a lone OK but keeps its icon, and an unknown icon gives NoIcon but keeps the
// buttons. A new group needs a row here for its Escape answer as well.
INSTANTIATE_TEST_SUITE_P(
    Flags, MsgBoxLayoutTest,
    ::testing::Values(
        TLayoutCase{"PlainOkHasNoIconAndOkAnswersEscape", MB_OK, {B::Ok}, B::NoIcon, B::Ok, B::Ok},
        TLayoutCase{"OkCancelEscapeIsCancel",
                    MB_OKCANCEL | MB_ICONINFORMATION,
                    {B::Ok, B::Cancel},
                    B::Information,
                    B::Ok,
                    B::Cancel},
        TLayoutCase{"AbortRetryIgnoreEscapeIsAbort",
                    MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON3,
                    {B::Abort, B::Retry, B::Ignore},
                    B::Critical,
                    B::Ignore,
                    B::Abort},
        TLayoutCase{"YesNoCancelThirdDefault",
                    MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3,
                    {B::Yes, B::No, B::Cancel},
                    B::Warning,
                    B::Cancel,
                    B::Cancel},
        TLayoutCase{"YesNoQuestionSecondDefaultEscapeIsNo",
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                    {B::Yes, B::No},
                    B::Question,
                    B::No,
                    B::No},
        TLayoutCase{"RetryCancel",
                    MB_RETRYCANCEL | MB_ICONEXCLAMATION,
                    {B::Retry, B::Cancel},
                    B::Warning,
                    B::Retry,
                    B::Cancel},
        TLayoutCase{"DefaultBeyondLastButtonMeansNone",
                    MB_YESNO | MB_DEFBUTTON3,
                    {B::Yes, B::No},
                    B::NoIcon,
                    B::NoButton,
                    B::No},
        TLayoutCase{"FourthDefaultOfThreeMeansNone",
                    MB_YESNOCANCEL | MB_DEFBUTTON4,
                    {B::Yes, B::No, B::Cancel},
                    B::NoIcon,
                    B::NoButton,
                    B::Cancel},
        TLayoutCase{"AliasesHandAndAsterisk", MB_OK | MB_ICONHAND, {B::Ok}, B::Critical, B::Ok, B::Ok},
        TLayoutCase{
            "UnknownGroupFallsBackToOk", 0x6 | MB_ICONASTERISK, {B::Ok}, B::Information, B::Ok, B::Ok},
        TLayoutCase{"UnknownIconValueShowsNone",
                    MB_OKCANCEL | 0x50,
                    {B::Ok, B::Cancel},
                    B::NoIcon,
                    B::Ok,
                    B::Cancel}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares with bare numbers instead of the ID names, so a changed constant shows up here and not
// only in callers. Save, a button without an id, answers 0, which none of the seven real answers
// uses.
TEST(MsgBoxButtonId, WindowsIds) {
    EXPECT_EQ(MsgBoxButtonId(B::Ok), 1);
    EXPECT_EQ(MsgBoxButtonId(B::Cancel), 2);
    EXPECT_EQ(MsgBoxButtonId(B::Abort), 3);
    EXPECT_EQ(MsgBoxButtonId(B::Retry), 4);
    EXPECT_EQ(MsgBoxButtonId(B::Ignore), 5);
    EXPECT_EQ(MsgBoxButtonId(B::Yes), 6);
    EXPECT_EQ(MsgBoxButtonId(B::No), 7);
    EXPECT_EQ(MsgBoxButtonId(B::Save), 0);
}

// Runs Action on the message box once it is shown, then answers what ShowMessageBox returned.
int ShowAndAct(unsigned flags, std::function<void(QMessageBox*)> action) {
    // The timer has to be set before ShowMessageBox, because that call blocks in the box's own
    // event loop. The zero timeout fires inside that loop, when the box is already the active
    // modal widget.
    QTimer::singleShot(0, [action] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda, not the test: the action is skipped, and
        // ShowMessageBox goes on waiting until something else closes the box.
        ASSERT_NE(box, nullptr);
        action(box);
    });
    // Returns once the box is closed, so each action must end by answering it.
    return ShowMessageBox(QStringLiteral("本文"), flags, QStringLiteral("見出し"));
}

// Copies caption and text inside the action, while the box is up; after ShowAndAct returns, just
// the id is left to look at.
TEST(ShowMessageBox, AnswersTheClickedButtonAndShowsCaptionAndText) {
    QString caption, text;
    const int id = ShowAndAct(MB_YESNOCANCEL | MB_ICONQUESTION, [&](QMessageBox* box) {
        caption = box->windowTitle();
        text = box->text();
        box->button(B::No)->click();
    });
    EXPECT_EQ(id, IDNO);
    EXPECT_EQ(caption, QStringLiteral("見出し"));
    EXPECT_EQ(text, QStringLiteral("本文"));
}

// Covers the three kinds of Escape answer: Cancel where there is one, No for Yes/No, and OK when
// it is the sole button.
TEST(ShowMessageBox, EscapeAnswersCancelOrNo) {
    const auto pressEscape = [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); };
    EXPECT_EQ(ShowAndAct(MB_OKCANCEL, pressEscape), IDCANCEL);
    EXPECT_EQ(ShowAndAct(MB_YESNO, pressEscape), IDNO);
    EXPECT_EQ(ShowAndAct(MB_OK, pressEscape), IDOK);
}

TEST(ShowMessageBox, EnterPressesTheDefaultAndNothingWithoutOne) {
    const auto pressEnter = [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); };
    // The second of Yes and No is the default, so Return answers No.
    EXPECT_EQ(ShowAndAct(MB_YESNO | MB_DEFBUTTON2, pressEnter), IDNO);
    // No default: Enter does nothing, so the box is still open afterwards.
    bool stillOpen = false;
    EXPECT_EQ(ShowAndAct(MB_YESNO | MB_DEFBUTTON3,
                         [&](QMessageBox* box) {
                             QTest::keyClick(box, Qt::Key_Return);
                             stillOpen = box->isVisible();
                             // Ends the box by a click, since Return is expected to leave it open
                             // and ShowAndAct would not come back otherwise. The answer IDYES also
                             // shows that Return had not picked a button before.
                             box->button(B::Yes)->click();
                         }),
              IDYES);
    EXPECT_TRUE(stillOpen);
}

// While a TkxLongWork is alive, a message box must still get its keys. The Escape pressed here
// belongs to the box: it answers Cancel, and the watcher must not report it afterwards as a wish
// to stop the work.
TEST(ShowMessageBox, TakesInputInsideLongWork) {
    TkxLongWork work;
    EXPECT_EQ(ShowAndAct(MB_OKCANCEL, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }),
              IDCANCEL);
    EXPECT_FALSE(TkxEscWatcher::EscPressed());
}

}  // namespace
