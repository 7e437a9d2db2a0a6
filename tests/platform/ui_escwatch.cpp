// Escape during long work: recorded, other input held back, events polled; the wait cursor.

#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/ui/escwatch.h"
#include "platform/ui/waitcursor.h"

namespace {

class EscWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(200, 100);
        edit = new QLineEdit(&window);
        button = new QPushButton(QStringLiteral("b"), &window);
        button->move(0, 40);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
    }

    // A guarded long loop that polls; Input runs from the event loop in the middle of it.
    // Answers the number of passes until Escape stopped it (or the pass limit).
    int RunLoop(std::function<void()> input, int maxPasses = 200) {
        TkxLongWork work;
        QTimer::singleShot(0, input);
        int passes = 0;
        while (passes < maxPasses && !TkxEscWatcher::Poll()) {
            QTest::qSleep(5);
            ++passes;
        }
        return passes;
    }

    QWidget window;
    QLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
    int clicks = 0;
};

TEST_F(EscWatchTest, EscapeStopsTheLoopAndOtherInputIsHeldBack) {
    const int passes = RunLoop([this] {
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    EXPECT_LT(passes, 200);
    EXPECT_TRUE(TkxEscWatcher::EscPressed());
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(clicks, 0);
    // The flag stays readable after the work until cleared, and input flows again.
    EXPECT_FALSE(TkxEscWatcher::Active());
    QTest::keyClicks(edit, QStringLiteral("x"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("x"));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(TkxEscWatcher::EscPressed());
    TkxEscWatcher::Clear();
    EXPECT_FALSE(TkxEscWatcher::EscPressed());
}

TEST_F(EscWatchTest, OtherKeysDoNotCountAsEscapeAndNewWorkStartsClear) {
    {
        TkxLongWork work;
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_TRUE(TkxEscWatcher::EscPressed());
    }
    const int passes = RunLoop([this] { QTest::keyClick(edit, Qt::Key_A); }, 20);
    EXPECT_EQ(passes, 20);
    EXPECT_FALSE(TkxEscWatcher::EscPressed());
    EXPECT_EQ(edit->text(), QString());
}

TEST_F(EscWatchTest, UserCloseIsRefusedDuringWork) {
    TkxLongWork work;
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    // As a window system's close request arrives (sendEvent would clear the spontaneous mark).
    QCoreApplication::instance()->notify(&window, &close);
    EXPECT_FALSE(close.isAccepted());
}

TEST_F(EscWatchTest, NestedWorkKeepsHoldingBackUntilTheOuterEnds) {
    TkxLongWork outer;
    { TkxLongWork inner; }
    QTest::keyClicks(edit, QStringLiteral("a"));
    EXPECT_EQ(edit->text(), QString());
    {
        TkxInputAllowed allowed;
        QTest::keyClicks(edit, QStringLiteral("b"));
        QTest::keyClick(edit, Qt::Key_Escape);
    }
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
    EXPECT_FALSE(TkxEscWatcher::EscPressed());
}

TEST(EscWatchPoll, ProcessesEventsAtMostEveryInterval) {
    TkxLongWork work;
    QElapsedTimer clock;
    clock.start();
    // One queued call waits at a time; only a poll that processes events delivers it.
    bool pending = false;
    int deliveries = 0, polls = 0;
    while (clock.elapsed() < 4 * TkxEscWatcher::PollIntervalMs) {
        if (!pending) {
            pending = true;
            QTimer::singleShot(0, [&] {
                pending = false;
                ++deliveries;
            });
        }
        TkxEscWatcher::Poll();
        ++polls;
    }
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(deliveries, 1);
    EXPECT_LE(deliveries, elapsed / TkxEscWatcher::PollIntervalMs);
    EXPECT_GT(polls, deliveries);
    while (pending) QCoreApplication::processEvents();
}

TEST(WaitCursor, SetsAndRestoresTheOverrideCursor) {
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        TkxWaitCursor hourglass;
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            TkxWaitCursor sql(crSQLWait);
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        }
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
