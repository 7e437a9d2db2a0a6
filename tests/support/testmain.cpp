// Test entry: a QApplication (offscreen unless told otherwise) and a private settings folder.

#include <gtest/gtest.h>

#include "controls/kxcontrols.h"
#include "platform/ui/application.h"
#include <QTemporaryDir>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never touch the user's real settings: every test process gets its own folder.
    QTemporaryDir configDir;
    if (qEnvironmentVariableIsEmpty("KXP_CONFIG_DIR")) qputenv("KXP_CONFIG_DIR", configDir.path().toUtf8());
    // Likewise the per-user data folder (history and work files), also when the test run
    // names one: tests must not see each other's files.
    QTemporaryDir dataDir;
    qputenv("XDG_DATA_HOME", dataDir.path().toUtf8());

    TkxApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kxp-tests"));
    InitializeControls();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
