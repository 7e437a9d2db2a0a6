#pragma once
// Driving a run of modal windows: each step in turn is given the next modal window that shows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kxtest {

using TModalStep = std::function<void(QWidget*)>;

// Runs Work while the steps take the modal windows it opens, one each; a window a step leaves
// open is closed. Every step must have run.
inline void DriveModalSteps(const QList<TModalStep>& Steps, const std::function<void()>& Work) {
    int Next = 0;
    QWidget* Last = nullptr;
    QTimer Poll;
    Poll.setInterval(5);
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        QWidget* W = QApplication::activeModalWidget();
        if (!W || W == Last || !W->isVisible() || Next >= Steps.size()) return;
        Last = W;
        Steps[Next++](W);
        if (QApplication::activeModalWidget() == W && W->isVisible()) W->close();
    });
    Poll.start();
    Work();
    EXPECT_EQ(Next, Steps.size());
}

}  // namespace kxtest
