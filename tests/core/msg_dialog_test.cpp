// The four message routines through the answer hook, and the real dialogs driven from a timer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/kxsub_msg.h"
#include "platform/ui/msgbox.h"

using namespace Qt::StringLiterals;

namespace {

// Runs Action on the modal dialog as soon as it is up.
void WhenModal(std::function<void(QDialog*)> Action) {
    // Has to be called before the routine that opens the dialog, because that call blocks in its
    // own event loop until the dialog closes. The timer fires inside that loop, and a tick that
    // finds no visible dialog is simply followed by another 5 ms later.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, Action] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        // Stopped before Action, so that an event loop run by Action cannot start it a second
        // time. deleteLater is used because the timer is still emitting its signal.
        timer->stop();
        timer->deleteLater();
        Action(dlg);
    });
    timer->start();
}

// Sets the application display name, which the message routines use as caption, and puts the old
// one back on scope exit, since the name is shared by the whole process.
class TitleScope {
public:
    TitleScope() : m_old(QApplication::applicationDisplayName()) {
        QApplication::setApplicationDisplayName(u"Kestrix for Postgres"_s);
    }
    ~TitleScope() { QApplication::setApplicationDisplayName(m_old); }

private:
    QString m_old;
};

}  // namespace

TEST(MsgAnswerHook, RecordsEachRoutineAndAnswers) {
    TitleScope title;
    bool cascade = false, other = true;
    const TkxCheckItems checks{{u"CASCADE オプション"_s, &cascade}, {u"x"_s, &other}};
    {
        // The answer is a button, an input value and the check states. One state is given for two
        // boxes, so cascade becomes true and other is left as it was.
        TkxMsgAnswerScope hook({IDNO, u"v"_s, {true}});
        // IDNO comes back although the box has only an OK button: the hook's answer is not matched
        // against the flags.
        EXPECT_EQ(ShowMsg(u"[FireDAC][Phys][PG][libpq] ERROR: x"_s, MB_OK | MB_ICONERROR), IDNO);
        EXPECT_EQ(ShowMsgFmt(u"%s: %.3d"_s, {u"t"_s, 5}, MB_YESNO), IDNO);
        EXPECT_EQ(ShowMsgChecks(u"オブジェクトを削除しますか？"_s, 0x0124, checks), IDNO);
        // States written back even on No; a state the answer leaves out keeps its value.
        EXPECT_TRUE(cascade);
        EXPECT_TRUE(other);
        ASSERT_EQ(hook.Requests.size(), 3);
        EXPECT_EQ(hook.Requests[0].Text, u"ERROR: x"_s);
        EXPECT_EQ(hook.Requests[0].Flags, MB_OK | MB_ICONERROR);
        EXPECT_EQ(hook.Requests[0].Caption, u"Kestrix for Postgres"_s);
        EXPECT_EQ(hook.Requests[1].Text, u"t: 005"_s);
        EXPECT_EQ(hook.Requests[2].Kind, TkxMsgKind::Checks);
        EXPECT_EQ(hook.Requests[2].Flags, 0x0124u);
        EXPECT_EQ(hook.Requests[2].CheckCaptions, (QStringList{u"CASCADE オプション"_s, u"x"_s}));

        // The answer may be replaced while the hook stands and applies from the next call.
        hook.Answer = {99, {}, {}};
        EXPECT_EQ(ShowMsgChecks(u"m"_s, MB_OK, {}), 8);  // out-of-range answers become 8
    }
    {
        QString value = u"old"_s;
        cascade = false;
        TkxMsgAnswerScope hook({IDCANCEL, u"new"_s, {true, false}});
        // Unlike ShowMsgChecks on No, the input dialog writes back neither the value nor the
        // states on IDCANCEL.
        EXPECT_FALSE(InputDialog(u"件数"_s, u"件数を入力"_s, value, checks, 0x0101));
        EXPECT_EQ(value, u"old"_s);
        EXPECT_FALSE(cascade);
        EXPECT_TRUE(other);
        hook.Answer.Button = IDOK;
        EXPECT_TRUE(InputDialog(u"件数"_s, u"件数を入力"_s, value, checks, 0x0101));
        EXPECT_EQ(value, u"new"_s);
        EXPECT_TRUE(cascade);
        EXPECT_FALSE(other);
        EXPECT_EQ(hook.Requests[0].Kind, TkxMsgKind::Input);
        EXPECT_EQ(hook.Requests[0].Caption, u"件数"_s);
        EXPECT_EQ(hook.Requests[0].Text, u"件数を入力"_s);
        // The request keeps the value passed in, not the answered "new".
        EXPECT_EQ(hook.Requests[0].Value, u"old"_s);
        EXPECT_EQ(hook.Requests[0].Flags, 0x0101u);
    }
}

TEST(ShowMsgChecksDialog, BoxesUnderTextInOrderAndWrittenBackOnNo) {
    TitleScope title;
    bool cascade = false, other = true;
    QString caption;
    bool boxesBelow = false, captionsFit = false;
    QString focusName;
    WhenModal([&](QDialog* dlg) {
        caption = dlg->windowTitle();
        auto* message = dlg->findChild<QLabel*>(u"Message"_s);
        auto* c0 = dlg->findChild<QCheckBox*>(u"Check0"_s);
        auto* c1 = dlg->findChild<QCheckBox*>(u"Check1"_s);
        ASSERT_TRUE(message && c0 && c1);
        EXPECT_EQ(message->text(), u"オブジェクトを削除しますか？"_s);
        EXPECT_EQ(c0->text(), u"CASCADE オプション"_s);
        EXPECT_FALSE(c0->isChecked());
        EXPECT_TRUE(c1->isChecked());
        boxesBelow = c0->y() >= message->geometry().bottom() && c1->y() > c0->y();
        // A box narrower than its size hint would cut off its caption.
        captionsFit = c0->width() >= c0->sizeHint().width() && c1->width() >= c1->sizeHint().width();
        // Yes and No only, No the default and first in the tab order.
        auto* yes = dlg->findChild<QPushButton*>(u"Yes"_s);
        auto* no = dlg->findChild<QPushButton*>(u"No"_s);
        ASSERT_TRUE(yes && no);
        EXPECT_EQ(dlg->findChildren<QPushButton*>().size(), 2);
        EXPECT_TRUE(no->isDefault());
        EXPECT_FALSE(yes->isDefault());
        // Tab leads from No to Check0, and from Check1 on to Yes.
        EXPECT_EQ(no->nextInFocusChain(), c0);
        EXPECT_EQ(c1->nextInFocusChain(), yes);
        EXPECT_EQ(dlg->property("kxIcon").toInt(), int(QMessageBox::Question));
        // An empty name stands for no focus and fails the later comparison with "No", instead of a
        // null pointer being followed.
        focusName = dlg->focusWidget() ? dlg->focusWidget()->objectName() : QString();
        // click() toggles, so Check0 goes from false to true; Check1 is not touched and keeps the
        // true it was shown with.
        c0->click();
        no->click();
    });
    // 0x0124 combines MB_YESNO (0x4), the question icon (0x20) and the second button as default
    // (0x100), hence No.
    const int answer = ShowMsgChecks(u"[FireDAC][Phys][PG][libpq] オブジェクトを削除しますか？"_s, 0x0124,
                                     {{u"CASCADE オプション"_s, &cascade}, {u"x"_s, &other}});
    EXPECT_EQ(answer, IDNO);
    EXPECT_TRUE(cascade);
    EXPECT_TRUE(other);
    EXPECT_EQ(caption, u"Kestrix for Postgres"_s);
    EXPECT_TRUE(boxesBelow);
    EXPECT_TRUE(captionsFit);
    EXPECT_EQ(focusName, u"No"_s);
}

TEST(ShowMsgChecksDialog, CloseReturnsEightAndWritesBack) {
    bool flag = false;
    WhenModal([](QDialog* dlg) {
        dlg->findChild<QCheckBox*>(u"Check0"_s)->setChecked(true);
        dlg->close();
    });
    // Closing without a button gives 8, not IDCANCEL, even though this box has a Cancel button.
    EXPECT_EQ(ShowMsgChecks(u"m"_s, MB_OKCANCEL | MB_ICONWARNING, {{u"a"_s, &flag}}), 8);
    EXPECT_TRUE(flag);
}

TEST(ShowMsgChecksDialog, EmptyListAndMissingDefault) {
    // -1 marks that the action did not run, as 0 is the expected count for both.
    int boxes = -1, defaults = -1;
    WhenModal([&](QDialog* dlg) {
        boxes = int(dlg->findChildren<QCheckBox*>().size());
        defaults = 0;
        // autoDefault counts too: Qt turns it on for push buttons in a dialog, and such a button
        // acts as the default once it has the focus.
        for (auto* b : dlg->findChildren<QPushButton*>()) defaults += b->isDefault() || b->autoDefault();
        dlg->findChild<QPushButton*>(u"OK"_s)->click();
    });
    // 0x0200 asks for the third button as default, but MB_OK has one button, so none becomes the
    // default.
    EXPECT_EQ(ShowMsgChecks(u"m"_s, 0x0200, {}), IDOK);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(defaults, 0);
}

namespace {

// Shows the input dialog, lets Action act on it, and tells what it returned.
bool RunInput(QString& value, const TkxCheckItems& checks, unsigned mode,
              std::function<void(QDialog*)> action) {
    WhenModal(std::move(action));
    return InputDialog(u"行番号"_s, u"移動する行番号"_s, value, checks, mode);
}

}  // namespace

TEST(InputDialogWindow, CancelAndEscapeLeaveEverythingUntouched) {
    for (const bool escape : {false, true}) {
        QString value = u"abc"_s;
        bool flag = false;
        const bool ok = RunInput(value, {{u"c"_s, &flag}}, 0, [escape](QDialog* dlg) {
            auto* edit = dlg->findChild<QLineEdit*>(u"Edit"_s);
            // Both the text and the box are changed first, so the unchanged results show that
            // cancelling discards edits.
            edit->setText(u"changed"_s);
            dlg->findChild<QCheckBox*>(u"Check0"_s)->setChecked(true);
            // Escape is sent to the edit, which has to let it through to the dialog.
            if (escape)
                QTest::keyClick(edit, Qt::Key_Escape);
            else
                dlg->findChild<QPushButton*>(u"btnCancel"_s)->click();
        });
        EXPECT_FALSE(ok) << escape;
        EXPECT_EQ(value, u"abc"_s) << escape;
        EXPECT_FALSE(flag) << escape;
    }
}

TEST(InputDialogWindow, OkWritesValueAndStatesAndCaptionAndWidth) {
    QString value = u"abc"_s;
    bool flag = false;
    QString caption, cancelText, selected;
    int width = 0, expectedWidth = 0;
    const bool ok = RunInput(value, {{u"c"_s, &flag}}, 0, [&](QDialog* dlg) {
        caption = dlg->windowTitle();
        width = dlg->width();
        const QFontMetrics fm(dlg->font());
        const int cx = fm.horizontalAdvance(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s) / 52;
        // 180 units of a quarter of the average letter width each. As 180 is a multiple of 4, the
        // + 2 does not alter the result: a width of 7 gives 1262 / 4 = 315.
        expectedWidth = (180 * cx + 2) / 4;
        cancelText = dlg->findChild<QPushButton*>(u"btnCancel"_s)->text();
        auto* edit = dlg->findChild<QLineEdit*>(u"Edit"_s);
        // The initial value is fully selected when the dialog opens.
        selected = edit->selectedText();
        QTest::keyClicks(edit, u"xyz"_s);  // replaces the selection
        dlg->findChild<QCheckBox*>(u"Check0"_s)->setChecked(true);
        QTest::keyClick(edit, Qt::Key_Return);  // OK is the default
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(value, u"xyz"_s);
    EXPECT_TRUE(flag);
    EXPECT_EQ(caption, u"行番号"_s);
    EXPECT_EQ(cancelText, u"キャンセル"_s);
    EXPECT_EQ(selected, u"abc"_s);
    EXPECT_EQ(width, expectedWidth);
}

TEST(InputDialogWindow, NumericModesAndLengthLimits) {
    const struct {
        // 0x0000 is free text of up to 255 characters, 0x0001 a number without sign, 0x0101 a
        // number that may have a minus. Numbers stop at 9 characters.
        unsigned mode;
        QString typed, result;
    } cases[] = {
        {0x0001, u"-12a.5"_s, u"12.5"_s},
        {0x0101, u"-12a.5"_s, u"-12.5"_s},
        {0x0001, u"123456789012"_s, u"123456789"_s},
        {0x0000, QString(300, u'x'), QString(255, u'x')},
    };
    for (const auto& c : cases) {
        QString value;
        const bool ok = RunInput(value, {}, c.mode, [&](QDialog* dlg) {
            auto* edit = dlg->findChild<QLineEdit*>(u"Edit"_s);
            // Keys arrive one at a time, so the edit must cope with unfinished numbers such as "-"
            // or "12." on the way.
            QTest::keyClicks(edit, c.typed);
            dlg->findChild<QPushButton*>(u"btnOk"_s)->click();
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(value, c.result) << c.mode << " " << c.typed.toStdString();
    }
}

TEST(ShowMsgWindow, ShowsCleanedTextUnderTheTitle) {
    TitleScope title;
    QString text, caption;
    WhenModal([&](QDialog* dlg) {
        auto* box = qobject_cast<QMessageBox*>(dlg);
        ASSERT_NE(box, nullptr);
        text = box->text();
        caption = box->windowTitle();
        box->button(QMessageBox::No)->click();
    });
    // The bare ": " after the driver prefix appears only once the argument is filled in, so
    // cleaning has to follow formatting. Done first it would see "%s", and the colon alone would
    // be shown.
    EXPECT_EQ(ShowMsgFmt(u"[FireDAC][Phys][PG][libpq] %s"_s, {u": "_s}, MB_YESNO), IDNO);
    EXPECT_EQ(text, u"ERROR: SQL構文エラー"_s);
    EXPECT_EQ(caption, u"Kestrix for Postgres"_s);
}

TEST(InputDialogWindow, NumericEditComesFromTheRegisteredFactory) {
    QList<bool> asked;
    // The factory is process-wide and captures asked by reference, so it is removed again before
    // asked goes out of scope and before another test opens a numeric dialog.
    SetNumEditFactory([&asked](QWidget* parent, bool allowMinus) {
        asked << allowMinus;
        // The parent owns and deletes the edit.
        auto* edit = new QLineEdit(parent);
        edit->setProperty("fromFactory", true);
        return edit;
    });
    bool fromFactory = false;
    int maxLength = 0;
    QString value = u"5"_s;
    RunInput(value, {}, 0x0101, [&](QDialog* dlg) {
        auto* edit = dlg->findChild<QLineEdit*>(u"Edit"_s);
        fromFactory = edit->property("fromFactory").toBool();
        // The factory sets neither a limit nor an object name, so the 9 and the name "Edit" both
        // come from the dialog.
        maxLength = edit->maxLength();
        dlg->reject();
    });
    SetNumEditFactory({});
    EXPECT_EQ(asked, QList<bool>{true});
    EXPECT_TRUE(fromFactory);
    EXPECT_EQ(maxLength, 9);
}
