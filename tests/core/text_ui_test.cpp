// Helpers that touch the event loop: the Escape test of long loops, committing the focused
// control, and the object-list refresh of the connection windows.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QTest>

#include "core/kxsub_text.h"
#include "fakemainwindow.h"
#include "fakeobjectwindow.h"
#include "pgfixture.h"
#include "platform/db/fdconnection.h"
#include "platform/db/fdquery.h"
#include "platform/ui/escwatch.h"
#include "platform/ui/messages.h"
#include "testenv.h"

namespace {

// Key clicks go to a shown window with a focused editor, which also reveals whether a key got
// through as text. The window owns the editor.
class EscPressedTest : public ::testing::Test {
protected:
    void SetUp() override {
        edit = new QLineEdit(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
    }
    QWidget window;
    QLineEdit* edit = nullptr;
};

// EscPressed answers for the current TkxLongWork: false outside one, and inside one decided by the
// first key alone. A later A does not take the Escape back, and an Escape after an A does not
// count.
TEST_F(EscPressedTest, TrueOnlyWhenTheFirstKeyIsEscape) {
    EXPECT_FALSE(EscPressed());  // no long work
    {
        TkxLongWork work;
        EXPECT_FALSE(EscPressed());
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_TRUE(EscPressed());
        QTest::keyClick(edit, Qt::Key_A);
        EXPECT_TRUE(EscPressed());
    }
    // The end of the scope destroyed the work, and its answer went with it.
    EXPECT_FALSE(EscPressed());
    {
        TkxLongWork work;  // a new work starts clear
        EXPECT_FALSE(EscPressed());
        QTest::keyClick(edit, Qt::Key_A);
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_FALSE(EscPressed());
        // The watcher itself still saw the Escape, for statement cancelling.
        EXPECT_TRUE(TkxEscWatcher::EscPressed());
    }
    // The letter A was pressed twice, yet nothing was typed: keys pressed during long work do not
    // reach the control.
    EXPECT_EQ(edit->text(), QString());
}

class TCommitEdit : public QLineEdit, public TkxCommitIntf {
public:
    using QLineEdit::QLineEdit;
    // Keeps the text as it was at commit time, so a later change of the text without a commit can
    // be told apart.
    void CommitEdit() override { committed = text(); }
    QString committed;
};

class TCommitSpin : public QSpinBox, public TkxCommitIntf {
public:
    using QSpinBox::QSpinBox;
    void CommitEdit() override { ++commits; }
    int commits = 0;
};

// Committing must leave the focus where it is. The second round changes the text of the first
// editor, then focuses a plain one without TkxCommitIntf: the old commit has to stay "typed".
TEST(CommitActiveControlTest, CommitsTheFocusedControlOnly) {
    QWidget window;
    auto* own = new TCommitEdit(&window);
    auto* plain = new QLineEdit(&window);
    auto* spin = new TCommitSpin(&window);
    plain->move(0, 30);
    spin->move(0, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();

    own->setFocus();
    own->setText(u"typed"_qs);
    CommitActiveControl();
    EXPECT_EQ(own->committed, u"typed"_qs);
    EXPECT_EQ(QApplication::focusWidget(), own);

    own->setText(u"later"_qs);
    plain->setFocus();
    CommitActiveControl();
    EXPECT_EQ(own->committed, u"typed"_qs);
    EXPECT_EQ(QApplication::focusWidget(), plain);

    // The spin box's inner editor holds the focus.
    spin->setFocus();
    // The commit has to find its way from the focused inner editor up to the spin box, which is
    // the widget that implements the interface.
    CommitActiveControl();
    EXPECT_EQ(spin->commits, 1);
}

// The windows are added as first, other, second, and then second is made active. The expected
// order therefore differs from the order of adding, and the plain widget must receive nothing.
TEST(RefreshObjectWindowsTest, EachConnectionWindowOnceActiveFirstNoneWithoutHook) {
    KX_REQUIRE_SERVER();
    kxtest::TPgTempDatabase db;
    kxtest::TFakeMainWindow main;
    auto* first = new kxtest::TFakeObjectWindow(db);
    auto* second = new kxtest::TFakeObjectWindow(db);
    auto* other = new QWidget;
    main.AddChild(first);
    main.AddChild(other);
    QMdiSubWindow* secondSub = main.AddChild(second);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.mdiArea()->setActiveSubWindow(secondSub);

    QList<QWidget*> order;
    first->OnRefreshList = [&] { order << first; };
    second->OnRefreshList = [&] { order << second; };
    int otherEvents = 0;
    // Counts the refresh events sent to the plain widget. Returning false lets every event go on
    // to it, so the filter observes without changing anything.
    struct TCounter : QObject {
        int* count;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == MessageEventType(WM_REFRESHLIST)) ++*count;
            return false;
        }
    } counter;
    counter.count = &otherEvents;
    other->installEventFilter(&counter);

    // The hook is shared by the whole process, so this step relies on it being empty at the start
    // of the test.
    RefreshObjectWindows();  // no hook yet
    EXPECT_TRUE(order.isEmpty());

    SetChildWindowsHook([&main] { return main.MDIChildren(); });
    RefreshObjectWindows();
    // The hook holds a reference to the local main window and must be cleared before that window
    // is destroyed.
    SetChildWindowsHook({});
    EXPECT_EQ(order, (QList<QWidget*>{second, first}));
    EXPECT_EQ(first->RefreshListCount(), 1);
    EXPECT_EQ(second->RefreshListCount(), 1);
    EXPECT_EQ(otherEvents, 0);
}

}  // namespace
