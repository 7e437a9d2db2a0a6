// The text value dialog, driven through its real modal loop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "controls/fmemo.h"
#include "controls/fmemo_editor.h"
#include "controls/kxmemo_prop.h"
#include "core/kxreg.h"
#include "core/kxsub_options.h"
#include "fakemainwindow.h"
#include "platform/ui/editcmd.h"

namespace {

// Drives the text value dialog through its blocking ShowWindow call and checks what comes back in
// the caller's text and null flag. RunMemo starts a timer and enters ShowWindow; the timer finds
// the modal form and passes it to the test's lambda, which therefore runs while ShowWindow is
// still on the stack. Values captured in the lambda are checked after the call returns. The
// placement tests share the settings key below, so they delete it around their work to keep window
// positions from leaking into other tests.
const QString CommentKey = SettingsKeyPath(u"GUI\\COMMENT"_qs);

// ShowWindow with Drive run on the shown dialog; a dialog Drive leaves open is cancelled.
int RunMemo(QString& Text, bool& Null, bool NullShow, bool ReadOnly,
            const std::function<void(TfrmMemo&)>& Drive) {
    // Stays false if ShowWindow returns before the timer has found the form. Without this check a
    // test whose lambda never ran could pass.
    bool Driven = false;
    // On the heap because it is released from inside its own timeout handler, where only
    // deleteLater may be used.
    auto* Poll = new QTimer;
    Poll->setInterval(5);
    QObject::connect(Poll, &QTimer::timeout, [&, Poll] {
        auto* Form = qobject_cast<TfrmMemo*>(QApplication::activeModalWidget());
        // A tick before the form is up does nothing; the next one, 5 ms later, tries again.
        if (!Form || !Form->isVisible()) return;
        // Stopped before Drive: the waits below run the event loop, and another tick there would
        // drive the same form a second time.
        Poll->stop();
        Poll->deleteLater();
        Driven = true;
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form));
        Drive(*Form);
        // A Drive that only reads state leaves the form open, and ShowWindow would then never
        // return.
        if (Form->isVisible()) Form->reject();
    });
    Poll->start();
    const int Result = TfrmMemo::ShowWindow(Text, Null, NullShow, ReadOnly);
    EXPECT_TRUE(Driven);
    return Result;
}

// Types at the caret. RunMemo has waited for the form to become active by then, so the caret is at
// the end: "d" typed on "abc" gives "abcd".
void Type(TfrmMemo& Form, const QString& Keys) {
    QTest::keyClicks(Form.txtComment, Keys);
}

void ClearPlacement() {
    TkxRegistry Reg;
    Reg.DeleteKey(CommentKey);
}

}  // namespace

TEST(MemoDialog, CancelAndCloseLeaveValueAndNullUntouched) {
    QString Text = u"abc"_qs;
    bool Null = false;
    EXPECT_EQ(RunMemo(Text, Null, true, false,
                      [](TfrmMemo& F) {
                          Type(F, u"xyz"_qs);
                          // Both the text and the box are changed before Cancel, so a copy of
                          // either one back to the caller would show.
                          F.chkNull->click();
                          F.btnCancel->click();
                      }),
              TfrmMemo::mrCancel);
    EXPECT_EQ(Text, u"abc"_qs);
    EXPECT_FALSE(Null);

    Text.clear();
    // Now from NULL: typing clears the box in the form, yet neither "v" nor the cleared flag may
    // reach the caller.
    Null = true;
    EXPECT_EQ(RunMemo(Text, Null, true, false,
                      [](TfrmMemo& F) {
                          Type(F, u"v"_qs);
                          F.close();  // the close button
                      }),
              TfrmMemo::mrCancel);
    EXPECT_EQ(Text, QString());
    EXPECT_TRUE(Null);
}

TEST(MemoDialog, ReadOnlyDisablesOkButNotTheText) {
    QString Text = u"abc"_qs;
    bool Null = false;
    // Both start as the opposite of what is expected, so a lambda that never ran cannot satisfy
    // the checks.
    bool OkEnabled = true, StillOpen = false;
    QString Seen;
    EXPECT_EQ(RunMemo(Text, Null, false, true,
                      [&](TfrmMemo& F) {
                          OkEnabled = F.btnOk->isEnabled();
                          Type(F, u"d"_qs);
                          Seen = F.txtComment->Text();
                          // A disabled button ignores the click, so the form stays open. It is
                          // RunMemo's reject that ends it, hence mrCancel.
                          QTest::mouseClick(F.btnOk, Qt::LeftButton);
                          StillOpen = F.isVisible();
                      }),
              TfrmMemo::mrCancel);
    EXPECT_FALSE(OkEnabled);
    EXPECT_EQ(Seen, u"abcd"_qs);
    EXPECT_TRUE(StillOpen);
    EXPECT_EQ(Text, u"abc"_qs);
}

TEST(MemoDialog, NullBoxStartsAsGivenAndTypingClearsIt) {
    // A NULL value: the box starts checked, typing means "not NULL".
    QString Text;
    bool Null = true;
    bool Visible = false, Checked = false, CheckedAfterTyping = true;
    EXPECT_EQ(RunMemo(Text, Null, true, false,
                      [&](TfrmMemo& F) {
                          Visible = F.chkNull->isVisible();
                          Checked = F.chkNull->isChecked();
                          Type(F, u"v"_qs);
                          CheckedAfterTyping = F.chkNull->isChecked();
                          F.btnOk->click();
                      }),
              TfrmMemo::mrOk);
    EXPECT_TRUE(Visible);
    EXPECT_TRUE(Checked);
    EXPECT_FALSE(CheckedAfterTyping);
    EXPECT_EQ(Text, u"v"_qs);
    EXPECT_FALSE(Null);

    // Checking the box keeps the text; OK returns both.
    Text = u"t"_qs;
    Null = false;
    QString TextWhenChecked;
    EXPECT_EQ(RunMemo(Text, Null, true, false,
                      [&](TfrmMemo& F) {
                          // Nothing is typed after this click, since typing would clear the box
                          // again.
                          F.chkNull->click();
                          TextWhenChecked = F.txtComment->Text();
                          F.btnOk->click();
                      }),
              TfrmMemo::mrOk);
    EXPECT_EQ(TextWhenChecked, u"t"_qs);
    EXPECT_EQ(Text, u"t"_qs);
    EXPECT_TRUE(Null);

    // Without i_bNullShow the box is hidden.
    bool Hidden = false;
    RunMemo(Text, Null, false, false, [&](TfrmMemo& F) { Hidden = F.chkNull->isHidden(); });
    EXPECT_TRUE(Hidden);
}

TEST(MemoDialog, JsonButtonOnlyWhileJsonColumnIsSet) {
    QString Text = uR"({"a":1,"b":[1,2]})"_qs;
    bool Null = false;
    bool Hidden = false;
    // The flag is global to the process, so the first half means something only if no earlier test
    // left it on.
    ASSERT_FALSE(GlobalJsonColumn);
    RunMemo(Text, Null, false, false, [&](TfrmMemo& F) { Hidden = F.btnJsonShaping->isHidden(); });
    EXPECT_TRUE(Hidden);

    GlobalJsonColumn = true;
    bool Visible = false;
    QString Laid;
    const int Result = RunMemo(Text, Null, true, false, [&](TfrmMemo& F) {
        Visible = F.btnJsonShaping->isVisible();
        F.btnJsonShaping->click();
        Laid = F.txtComment->Text();
        F.btnOk->click();
    });
    // Put back before the checks, so later tests find it off whatever happens here.
    GlobalJsonColumn = false;
    EXPECT_TRUE(Visible);
    EXPECT_EQ(Result, TfrmMemo::mrOk);
    // In the editor the layout has the CR LF line ends that JsonShaping writes; the conversion to
    // LF happens on the way back to the caller.
    EXPECT_EQ(Laid, JsonShaping(uR"({"a":1,"b":[1,2]})"_qs));
    // The value came with no CR, so the layout goes back with LF line ends.
    EXPECT_EQ(Text, u"{\n    \"a\": 1,\n    \"b\": [\n        1,\n        2\n    ]\n}"_qs);
}

TEST(MemoDialog, LineEndsGoBackAsTheyCame) {
    // Value goes in and must come back unchanged; InEditor is the form the editor shows meanwhile.
    // An LF is shown as CR LF, while a lone CR stays as it is. For "a\r\nb\nc" the editor holds
    // two equal line ends, so converting its text back could not restore the value.
    const struct {
        const char* Name;
        QString Value, InEditor;
    } Cases[] = {
        {"LF value", u"a\nb"_qs, u"a\r\nb"_qs},
        {"CR LF value", u"a\r\nb"_qs, u"a\r\nb"_qs},
        {"no line break", u"a b"_qs, u"a b"_qs},
        {"trailing LF", u"a\n\n"_qs, u"a\r\n\r\n"_qs},
        {"no-break space and tab", u"x\u00a0\ty"_qs, u"x\u00a0\ty"_qs},
        // OK on an untouched value gives it back exactly, whatever its line ends.
        {"mixed line ends", u"a\r\nb\nc"_qs, u"a\r\nb\r\nc"_qs},
        {"lone CR", u"a\rb\nc"_qs, u"a\rb\r\nc"_qs},
    };
    for (const auto& C : Cases) {
        QString Text = C.Value;
        bool Null = false;
        QString Seen;
        EXPECT_EQ(RunMemo(Text, Null, false, false,
                          [&](TfrmMemo& F) {
                              Seen = F.txtComment->Text();
                              F.btnOk->click();
                          }),
                  TfrmMemo::mrOk)
            << C.Name;
        EXPECT_EQ(Seen, C.InEditor) << C.Name;
        EXPECT_EQ(Text, C.Value) << C.Name;
    }
}

TEST(MemoDialog, CaretGoesToTheEndOnEveryActivation) {
    QString Text = u"line1\nline2"_qs;
    bool Null = false;
    RunMemo(Text, Null, false, false, [](TfrmMemo& F) {
        Type(F, u"X"_qs);
        // Moves the caret away from the end, so that a later key can land there only if the
        // activation moved it back.
        QTest::keyClick(F.txtComment, Qt::Key_Home, Qt::ControlModifier);
        Type(F, u"A"_qs);
        // Away and back again.
        QEvent Deactivate(QEvent::WindowDeactivate), Activate(QEvent::WindowActivate);
        // Sent straight to the form, so the test does not depend on how the window system moves
        // activation.
        QApplication::sendEvent(&F, &Deactivate);
        QApplication::sendEvent(&F, &Activate);
        Type(F, u"Z"_qs);
        F.btnOk->click();
    });
    // X went to the end on opening, A to the start after Ctrl+Home, and Z behind X after the
    // second activation.
    EXPECT_EQ(Text, u"Aline1\nline2XZ"_qs);
}

TEST(MemoDialog, EditorTakesTheEditorSettings) {
    QString Text = u"abc"_qs;
    bool Null = false;
    const TkxMemoProp* Assigned = nullptr;
    bool SqlLexer = false;
    RunMemo(Text, Null, false, false, [&](TfrmMemo& F) {
        // Kept only to be compared with null once the dialog has closed, not to be read through
        // there.
        Assigned = AssignedMemoProp(F.txtComment);
        SqlLexer = dynamic_cast<TkxSQLLexer*>(F.txtComment->lexer()) != nullptr;
    });
    EXPECT_NE(Assigned, nullptr);
    EXPECT_TRUE(SqlLexer);
}

TEST(MemoDialog, PlacementIsWrittenAtCloseAndUsedNextTime) {
    ClearPlacement();
    QString Text = u"a"_qs;
    bool Null = false;
    RunMemo(Text, Null, false, false, [](TfrmMemo& F) {
        F.move(120, 80);
        F.resize(500, 300);
        F.btnOk->click();
    });
    {
        // The block ends the use of the key before the next dialog opens and writes to it.
        TkxRegistry Reg;
        ASSERT_TRUE(Reg.OpenKey(CommentKey, false));
        EXPECT_EQ(Reg.ReadInteger(u"Left"_qs), 120);
        EXPECT_EQ(Reg.ReadInteger(u"Top"_qs), 80);
        EXPECT_EQ(Reg.ReadInteger(u"Width"_qs), 500);
        EXPECT_EQ(Reg.ReadInteger(u"Height"_qs), 300);
    }

    // The next opening takes them; a cancelled dialog writes its placement too.
    QPoint Pos;
    QSize Size;
    RunMemo(Text, Null, false, false, [&](TfrmMemo& F) {
        Pos = F.pos();
        Size = F.size();
        // Moved after Pos and Size are taken, to a place different from the first, so the values
        // read below can only come from the cancelled dialog.
        F.move(130, 90);
        F.btnCancel->click();
    });
    EXPECT_EQ(Pos, QPoint(120, 80));
    EXPECT_EQ(Size, QSize(500, 300));
    TkxRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(CommentKey, false));
    EXPECT_EQ(Reg.ReadInteger(u"Left"_qs), 130);
    EXPECT_EQ(Reg.ReadInteger(u"Top"_qs), 90);
    ClearPlacement();
}

TEST(MemoDialog, OwnedByTheMainWindowAndCentredOverItWithoutPlacement) {
    // A stored placement would be used instead of centring.
    ClearPlacement();
    kxtest::TFakeMainWindow Main;
    Main.setGeometry(40, 30, 700, 560);
    Main.show();
    QWidget* Owner = nullptr;
    QRect MainFrame, Frame;
    QString Text;
    bool Null = false;
    RunMemo(Text, Null, false, false, [&](TfrmMemo& F) {
        Owner = F.parentWidget();
        // Both frames are read while the dialog is still open, when its window frame is part of
        // the geometry.
        MainFrame = Main.frameGeometry();
        Frame = F.frameGeometry();
    });
    EXPECT_EQ(Owner, &Main);
    // Centred before its frame existed, so off by at most the frame's margins.
    EXPECT_NEAR(Frame.center().x(), MainFrame.center().x(), 3);
    EXPECT_NEAR(Frame.center().y(), MainFrame.center().y(), 3);
    ClearPlacement();
}

TEST(MemoDialog, EditorTakesEditCommands) {
    // The editor is tested alone, without the dialog and without being shown.
    TMemoEditor E;
    E.SetText(u"ab\r\ncd"_qs);
    EXPECT_TRUE(SendEditCommand(&E, TEditCommand::SelectAll));
    SendEditCommand(&E, TEditCommand::Cut);
    EXPECT_EQ(E.Text(), QString());
    SendEditCommand(&E, TEditCommand::Undo);
    EXPECT_EQ(E.Text(), u"ab\r\ncd"_qs);
    SendEditCommand(&E, TEditCommand::SelectAll);
    SendEditCommand(&E, TEditCommand::Clear);
    EXPECT_EQ(E.Text(), QString());
    // Cut has left the old text on the clipboard, so new text is set to show that Paste reads the
    // clipboard.
    QGuiApplication::clipboard()->setText(u"xy"_qs);
    SendEditCommand(&E, TEditCommand::Paste);
    EXPECT_EQ(E.Text(), u"xy"_qs);
}
