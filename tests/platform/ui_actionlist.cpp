// Action update handlers run when the event loop goes idle, for visible owners only.

#include <gtest/gtest.h>

#include <QAction>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "platform/ui/actionlist.h"
#include "platform/ui/application.h"

namespace {

// Lets the event loop run for Ms milliseconds, going idle in between.
void RunLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(ActionList, IdleRunsHandlersOfVisibleOwners) {
    QWidget shown, hidden;
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    QAction save(&shown), other(&hidden);
    TkxActionList shownList(&shown), hiddenList(&hidden);
    bool canSave = false;
    int hiddenRuns = 0;
    shownList.SetOnUpdate(&save, [&](QAction* a) { a->setEnabled(canSave); });
    hiddenList.SetOnUpdate(&other, [&](QAction*) { ++hiddenRuns; });

    RunLoopFor(30);
    EXPECT_FALSE(save.isEnabled());
    canSave = true;
    RunLoopFor(30);
    EXPECT_TRUE(save.isEnabled());
    EXPECT_EQ(hiddenRuns, 0);
}

TEST(ActionList, IdleRunsAreCoalesced) {
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QAction action(&owner);
    TkxActionList list(&owner);
    int runs = 0;
    list.SetOnUpdate(&action, [&](QAction*) { ++runs; });
    // A quiet loop wakes only for its own timer: a few runs, not one per spin.
    RunLoopFor(300);
    EXPECT_GE(runs, 1);
    EXPECT_LE(runs, 5);
    // A burst of queued events is followed by one idle run, not one per event.
    runs = 0;
    for (int i = 0; i < 50; ++i) QTimer::singleShot(0, [] {});
    RunLoopFor(30);
    EXPECT_GE(runs, 1);
    EXPECT_LE(runs, 4);
}

TEST(ActionList, ReplacingRemovingAndDeletedActions) {
    QWidget owner;
    owner.show();
    auto* a = new QAction(&owner);
    QAction b(&owner);
    TkxActionList list(&owner);
    QStringList calls;
    list.SetOnUpdate(a, [&](QAction*) { calls << QStringLiteral("a1"); });
    list.SetOnUpdate(&b, [&](QAction*) { calls << QStringLiteral("b"); });
    list.SetOnUpdate(a, [&](QAction*) { calls << QStringLiteral("a2"); });
    list.UpdateActions();
    EXPECT_EQ(calls, QStringList({QStringLiteral("a2"), QStringLiteral("b")}));
    calls.clear();
    delete a;
    list.UpdateActions();
    list.SetOnUpdate(&b, {});
    list.UpdateActions();
    EXPECT_EQ(calls, QStringList({QStringLiteral("b")}));
}

TEST(ActionList, HandlerExceptionIsShownAndDoesNotEscapeTheLoop) {
    std::vector<QString> shown;
    SetShowExceptionRoutine([&](std::exception_ptr e) { shown.push_back(ExceptionText(e)); });
    {
        QWidget owner;
        owner.show();
        QAction action(&owner);
        TkxActionList list(&owner);
        list.SetOnUpdate(&action, [](QAction*) { throw std::runtime_error("update failed"); });
        EXPECT_NO_THROW(RunLoopFor(30));
    }
    SetShowExceptionRoutine({});
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], QStringLiteral("update failed"));
}

}  // namespace
