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

namespace kxtest {

// Runs this test program again on a private X server (QT_QPA_PLATFORM xcb) with only the tests
// that GTestFilter names, their screen grabs going to build/screenshots/ (KX_SCREENS_DIR in the
// inner run). A missing Xvfb, a run that does not end in two minutes or a failed inner test
// fails the calling test. Returns the screenshot folder.
QString RunOnXServer(const QString& GTestFilter);

}  // namespace kxtest
