/*
 * Runs an X server as a child process that lives as long as its TXvfb object, and reruns the
 * current test binary against it. A start that fails at some step leaves the display empty, which
 * RunOnXServer() checks before it launches the inner run.
 */
#include "xvfb.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "testenv.h"

namespace kxtest {

TXvfb::TXvfb() {
    const QString Xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (Xvfb.isEmpty()) return;
    // Xvfb picks a free display and writes its number to the given descriptor.
    FServer.setProcessChannelMode(QProcess::SeparateChannels);
    // Descriptor 1 is standard output, so the number can be read from there, apart from messages
    // on standard error.
    FServer.start(Xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp")});
    if (!FServer.waitForStarted(10000)) return;
    QByteArray Number;
    // The number may arrive in pieces, so only the newline completes it: "12\n" gives ":12", while
    // a lone "1" is not used. Ten seconds without output end the loop.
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

namespace kxtest {

QString RunOnXServer(const QString& GTestFilter) {
    const QString Dir = QDir(BuiltProgram(QString())).filePath(QStringLiteral("screenshots"));
    TXvfb Server;
    if (Server.Display().isEmpty()) {
        ADD_FAILURE() << "Xvfb is needed (scripts/deps)";
        return Dir;
    }
    QDir().mkpath(Dir);
    QProcess Inner;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // Replaces the inherited value, which may be the "offscreen" that main() set; main() leaves a
    // non-empty one alone.
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Env.insert(QStringLiteral("DISPLAY"), Server.Display());
    Env.insert(QStringLiteral("KX_SCREENS_DIR"), Dir);
    Inner.setProcessEnvironment(Env);
    Inner.setProcessChannelMode(QProcess::ForwardedChannels);
    Inner.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + GTestFilter});
    if (!Inner.waitForFinished(120000)) {
        ADD_FAILURE() << "the run on the X server did not end";
        Inner.kill();
        Inner.waitForFinished();
        return Dir;
    }
    EXPECT_EQ(Inner.exitCode(), 0);
    return Dir;
}

}  // namespace kxtest
