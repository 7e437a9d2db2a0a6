// The dispatch guard: exceptions from event handlers and slots stop at notify; a silent abort
// is never shown, any other exception is shown through the replaceable routine.

#include <gtest/gtest.h>

#include <stdexcept>

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include "platform/ui/application.h"

namespace {

class GuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetShowExceptionRoutine([this](std::exception_ptr e) { shown.push_back(ExceptionText(e)); });
    }
    void TearDown() override { SetShowExceptionRoutine({}); }

    // A real press and release on the button, dispatched as TkxApplication::notify does.
    bool Click(QPushButton& button) {
        const QPointF pos = button.rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, pos, button.mapToGlobal(pos), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, button.mapToGlobal(pos), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        TkxApplication::GuardedNotify(&button, &press);
        return TkxApplication::GuardedNotify(&button, &release);
    }

    std::vector<QString> shown;
};

TEST_F(GuardTest, ExceptionInSlotStopsAtNotifyAndIsShown) {
    QPushButton button;
    button.resize(80, 30);
    QObject::connect(&button, &QPushButton::clicked, [] { throw std::runtime_error("表示される失敗"); });
    EXPECT_NO_THROW(Click(button));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], QStringLiteral("表示される失敗"));
    // The button is usable again: a second click runs the slot and is shown again.
    Click(button);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(GuardTest, SilentAbortIsNotShown) {
    QPushButton button;
    button.resize(80, 30);
    QObject::connect(&button, &QPushButton::clicked, [] { Abort(); });
    EXPECT_NO_THROW(Click(button));
    EXPECT_TRUE(shown.empty());
}

TEST_F(GuardTest, RunGuardedReportsWhetherTheWorkFinished) {
    EXPECT_TRUE(RunGuarded([] {}));
    EXPECT_FALSE(RunGuarded([] { Abort(); }));
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(RunGuarded([] { throw 42; }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].isEmpty());
}

TEST_F(GuardTest, FailingShowRoutineIsContained) {
    SetShowExceptionRoutine([](std::exception_ptr) { throw std::logic_error("show failed"); });
    EXPECT_NO_THROW(RunGuarded([] { throw std::runtime_error("x"); }));
}

TEST(DefaultShowRoutine, ShowsTheTextInAnErrorBox) {
    SetShowExceptionRoutine({});
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    RunGuarded([] { throw std::runtime_error("接続できません"); });
    EXPECT_EQ(text, QStringLiteral("接続できません"));
    EXPECT_EQ(icon, QMessageBox::Critical);
}

}  // namespace
