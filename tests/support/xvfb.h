#pragma once
// A private X server for tests that need a real display: Xvfb on a display number of its own.

#include <QProcess>
#include <QString>

namespace kxtest {

class TXvfb {
public:
    // Starts the server (1280 x 1024, 24 bits); Display() is empty when it could not start.
    TXvfb();
    ~TXvfb();
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    // ":<n>", or empty.
    const QString& Display() const { return FDisplay; }

private:
    QProcess FServer;
    QString FDisplay;
};

}  // namespace kxtest
