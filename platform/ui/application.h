#pragma once
// Exceptions never cross the event loop: every event is dispatched under a guard that drops a
// silent abort and shows any other exception through one replaceable routine.

#include <exception>
#include <functional>

#include <QApplication>
#include <QString>
#include <QTranslator>

// The silent abort: ends the current command without a message.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override;
};

// Throws EAbort.
[[noreturn]] void Abort();

// Shows an exception to the user. The default routine shows a message box with the
// exception's text, the error icon and the application's display name as caption.
using TkxShowExceptionRoutine = std::function<void(std::exception_ptr)>;

// Replaces the show routine; an empty routine brings the default back.
void SetShowExceptionRoutine(TkxShowExceptionRoutine Routine);

// Shows Error through the current routine. An exception thrown by the routine itself is
// written to the log and dropped.
void ShowException(std::exception_ptr Error);

// The text of an exception: what() read as UTF-8, or a fixed text for a foreign type.
QString ExceptionText(std::exception_ptr Error);

// Runs Work under the dispatch guard: EAbort is dropped, any other exception is shown.
// Returns true when Work ran to its end.
bool RunGuarded(const std::function<void()>& Work);

// The application object of the program: dispatches every event under the guard.
class TkxApplication : public QApplication {
    Q_OBJECT
public:
    TkxApplication(int& argc, char** argv);
    ~TkxApplication() override;

    bool notify(QObject* Receiver, QEvent* Event) override;

    // The program's names ("kxp", "Kestrix for Postgres") and the platform's own dialog texts
    // in Japanese, as the program and its sample programs show them.
    void UseProgramIdentity();

    // What notify does, for any QApplication: QApplication::notify under the guard; false when
    // an exception ended the dispatch.
    static bool GuardedNotify(QObject* Receiver, QEvent* Event);

private:
    QTranslator FQtTexts;
};
