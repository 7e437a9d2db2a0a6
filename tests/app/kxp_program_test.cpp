// Starts the real program and closes it again, offscreen and on a real X server.

#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "xvfb.h"

namespace {

QString ProgramPath() {
    return QDir(QStringLiteral(KXP_BINARY_DIR)).filePath(QStringLiteral("app/kxp"));
}

QProcessEnvironment ProgramEnvironment(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KXP_CONFIG_DIR"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    return env;
}

// Runs the program until it has been up for a while, then ends it with SIGTERM and
// expects a clean exit. `whileRunning` looks at the running program.
void RunAndClose(QProcessEnvironment env, const std::function<void()>& whileRunning = {}) {
    QProcess kxp;
    kxp.setProcessEnvironment(env);
    kxp.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kxp.start(ProgramPath(), {});
    ASSERT_TRUE(kxp.waitForStarted(10000)) << kxp.errorString().toStdString();
    EXPECT_FALSE(kxp.waitForFinished(1500)) << "the program ended by itself with code " << kxp.exitCode();
    ASSERT_EQ(kxp.state(), QProcess::Running);
    if (whileRunning) whileRunning();
    ::kill(static_cast<pid_t>(kxp.processId()), SIGTERM);
    ASSERT_TRUE(kxp.waitForFinished(10000)) << "the program did not close on SIGTERM";
    EXPECT_EQ(kxp.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kxp.exitCode(), 0);
}

TEST(KxpProgram, StartsAndClosesOffscreen) {
    QTemporaryDir home;
    QProcessEnvironment env = ProgramEnvironment(home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    RunAndClose(env);
}

TEST(KxpProgram, ShowsItsTitledMainWindowOnAnXServer) {
    const QString xwininfo = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    kxtest::TXvfb server;
    ASSERT_FALSE(server.Display().isEmpty() || xwininfo.isEmpty())
        << "Xvfb and xwininfo are needed (scripts/deps)";
    const QString display = server.Display();

    QTemporaryDir home;
    QProcessEnvironment env = ProgramEnvironment(home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    RunAndClose(env, [&] {
        // A loaded machine may take a while to map the window: look again until it shows.
        QString tree;
        for (int attempt = 0; attempt < 40; ++attempt) {
            QProcess info;
            QProcessEnvironment infoEnv = QProcessEnvironment::systemEnvironment();
            infoEnv.insert(QStringLiteral("DISPLAY"), display);
            info.setProcessEnvironment(infoEnv);
            info.start(xwininfo, {QStringLiteral("-root"), QStringLiteral("-tree")});
            ASSERT_TRUE(info.waitForFinished(10000));
            tree = QString::fromUtf8(info.readAllStandardOutput());
            if (tree.contains(QStringLiteral("\"Kestrix for Postgres\""))) break;
            QThread::msleep(250);
        }
        EXPECT_TRUE(tree.contains(QStringLiteral("\"Kestrix for Postgres\""))) << tree.toStdString();
    });
}

}  // namespace
