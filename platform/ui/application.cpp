/*
 * Runs event dispatch and single pieces of work under a catch that drops EAbort and passes other
 * exceptions to ShowException. That calls the routine held by CurrentShowRoutine, at first a
 * message box with the text from ExceptionText. ShowException is the last stop: what the routine
 * itself throws ends in the log.
 */
#include "platform/ui/application.h"

#include <QLibraryInfo>
#include <QWidget>
#include <QtDebug>

#include "platform/ui/messages.h"
#include "platform/ui/msgbox.h"

namespace {

void DefaultShowException(std::exception_ptr Error) {
    ShowMessageBox(ExceptionText(Error), MB_OK | MB_ICONERROR, QGuiApplication::applicationDisplayName(),
                   QApplication::activeWindow());
}

// A static inside the function is built on first use, so it is ready even for a caller that runs
// during static initialisation.
TkxShowExceptionRoutine& CurrentShowRoutine() {
    static TkxShowExceptionRoutine routine = DefaultShowException;
    return routine;
}

}  // namespace

const char* EAbort::what() const noexcept {
    return "Operation aborted";
}

void Abort() {
    throw EAbort();
}

void SetShowExceptionRoutine(TkxShowExceptionRoutine Routine) {
    // Calling an empty std::function would throw, so an empty routine is replaced here.
    CurrentShowRoutine() = Routine ? std::move(Routine) : TkxShowExceptionRoutine(DefaultShowException);
}

void ShowException(std::exception_ptr Error) {
    try {
        CurrentShowRoutine()(Error);
    } catch (const std::exception& e) {
        qWarning("exception while showing an exception: %s", e.what());
    } catch (...) {
        qWarning("exception while showing an exception");
    }
}

// Throwing the exception again is how its type is found. A null pointer must not be rethrown and
// gives an empty text.
QString ExceptionText(std::exception_ptr Error) {
    try {
        if (Error) std::rethrow_exception(Error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("不明な例外が発生しました。");
    }
    return QString();
}

bool RunGuarded(const std::function<void()>& Work) {
    try {
        Work();
        return true;
    } catch (const EAbort&) {
    } catch (...) {
        ShowException(std::current_exception());
    }
    return false;
}

TkxApplication::TkxApplication(int& argc, char** argv) : QApplication(argc, argv) {
    ReservePrivateMessages();
}

TkxApplication::~TkxApplication() = default;

bool TkxApplication::notify(QObject* Receiver, QEvent* Event) {
    return GuardedNotify(Receiver, Event);
}

bool TkxApplication::GuardedNotify(QObject* Receiver, QEvent* Event) {
    auto* app = static_cast<QApplication*>(QCoreApplication::instance());
    // The guard of RunGuarded, written out: this runs for every event.
    try {
        // The qualified name bypasses the virtual call; otherwise TkxApplication::notify would
        // call itself without end.
        return app->QApplication::notify(Receiver, Event);
    } catch (const EAbort&) {
    } catch (...) {
        ShowException(std::current_exception());
    }
    return false;
}

void TkxApplication::UseProgramIdentity() {
    setApplicationName(QStringLiteral("kxp"));
    setApplicationDisplayName(QStringLiteral("Kestrix for Postgres"));
    if (FQtTexts.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&FQtTexts);
}
