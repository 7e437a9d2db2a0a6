#pragma once
// Waiting for paints in benchmarks that time what a user sees.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

namespace benchpaint {

// Runs events until Count has moved past Before (a paint has finished); false on a time-out.
inline bool WaitPast(const int& Count, int Before, int TimeoutMs = 120000) {
    QElapsedTimer T;
    T.start();
    while (Count == Before) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (T.elapsed() > TimeoutMs) return false;
    }
    return true;
}

// Counts the paints a widget has finished: processEvents returns after the handler ran.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) ++Paints;
        return QObject::eventFilter(Watched, Event);
    }
    bool WaitPainted(int Before, int TimeoutMs = 120000) { return WaitPast(Paints, Before, TimeoutMs); }
};

}  // namespace benchpaint
