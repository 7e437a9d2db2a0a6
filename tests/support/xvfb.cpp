#include "xvfb.h"

#include <QStandardPaths>

namespace kxtest {

TXvfb::TXvfb() {
    const QString Xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (Xvfb.isEmpty()) return;
    // Xvfb picks a free display and writes its number to the given descriptor.
    FServer.setProcessChannelMode(QProcess::SeparateChannels);
    FServer.start(Xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    if (!FServer.waitForStarted(10000)) return;
    QByteArray Number;
    while (!Number.contains('\n') && FServer.waitForReadyRead(10000))
        Number += FServer.readAllStandardOutput();
    if (Number.contains('\n')) FDisplay = QStringLiteral(":") + QString::fromLatin1(Number.trimmed());
}

TXvfb::~TXvfb() {
    if (FServer.state() == QProcess::NotRunning) return;
    FServer.terminate();
    FServer.waitForFinished(5000);
}

}  // namespace kxtest
