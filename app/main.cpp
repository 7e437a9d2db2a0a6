// kxp: the program's entry.

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include "controls/kxcontrols.h"
#include "core/kxsub.h"
#include "main/fmain.h"
#include "platform/registry/regstore.h"
#include "platform/ui/application.h"
#include "platform/ui/msgbox.h"
#include "admin/admin.h"
#include "objwin/objwin.h"
#include "objwin/other/fsample.h"
#include "sqlexec/sqlexec.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnTerminateSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT close the main window the normal way, so its close handling runs.
void InstallTerminateHandler(QWidget* mainWindow) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, mainWindow, [mainWindow] {
        char c;
        [[maybe_unused]] auto n = ::read(g_signalPipe[0], &c, 1);
        // An open dialog (the logon, a question) is closed first, so its own loop ends too.
        while (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
            if (QApplication::activeModalWidget() == modal) break;
        }
        mainWindow->close();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// What the settings store had to say at start (a damaged file kept aside), shown once; from
// then on its warnings are shown as they come, from the event loop.
void ShowStoreWarnings(QWidget* parent) {
    for (const QString& text : TakeStoreWarnings())
        ShowMessageBox(text, MB_OK | MB_ICONWARNING, QApplication::applicationDisplayName(), parent);
    TRegStore::SetWarningReceiver([window = QPointer<QWidget>(parent)](const QString& text) {
        if (!window) return;
        QTimer::singleShot(0, window, [window, text] {
            ShowMessageBox(text, MB_OK | MB_ICONWARNING, QApplication::applicationDisplayName(), window);
        });
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    TkxApplication app(argc, argv);
    // The user interface is Japanese: so are the platform's own dialog texts.
    app.UseProgramIdentity();

    InitializeCoreServices();
    InitializeControls();
    RegisterSqlExecWindows();
    RegisterObjWinWindows();
    RegisterAdminWindows();
    InstallSampleFiles(BuiltinSampleFolder(), GlobalDataDir + u"sample/"_qs);
    int rc = 0;
    {
        TfrmMain mainWindow;
        InstallTerminateHandler(&mainWindow);
        mainWindow.show();
        QTimer::singleShot(0, &mainWindow, [&mainWindow] {
            ShowStoreWarnings(&mainWindow);
            mainWindow.FirstShow();
        });
        rc = QApplication::exec();
    }
    FinalizeCoreServices();
    return rc;
}
