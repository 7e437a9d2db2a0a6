#pragma once
// The application's help: one replaceable handler that receives every help request (the Windows
// help command codes), the help file location, help contexts on widgets, the routing of F1 and
// of What's This clicks to the handler, and the replaceable openers behind it.

#include <QPoint>
#include <QString>
#include <QtGlobal>
#include <functional>

class QObject;
class QUrl;
class QWidget;

// Help command codes.
inline constexpr quint16 HELP_CONTEXT = 0x0001;
inline constexpr quint16 HELP_CONTENTS = 0x0003;
inline constexpr quint16 HELP_CONTEXTPOPUP = 0x0008;
inline constexpr quint16 HELP_FINDER = 0x000B;
inline constexpr quint16 HELP_SETPOPUP_POS = 0x000D;

// The handler of the application's help requests. It clears CallHelp when it took the request;
// there is no help of the platform's own behind it, so a request it leaves goes nowhere.
using TkxHelpEvent = std::function<bool(quint16 Command, qintptr Data, bool& CallHelp)>;

// Makes Handler the application's help handler, on behalf of Owner. The first call installs the
// F1 and What's This routing on the application.
void SetApplicationHelpHandler(TkxHelpEvent Handler, const QObject* Owner = nullptr);
// Removes the handler when Owner is the one that set it.
void RemoveApplicationHelpHandler(const QObject* Owner);
bool HasApplicationHelpHandler();

// Passes a request to the handler; the handler's result when it cleared CallHelp, else false.
bool ApplicationHelpCommand(quint16 Command, qintptr Data);
// HELP_CONTEXT with Context.
bool ApplicationHelpContext(int Context);

// The application's help file; empty until set.
QString ApplicationHelpFile();
void SetApplicationHelpFile(const QString& FileName);

// A widget's help context, kept as its property "HelpContext"; 0 when it has none.
int HelpContextOf(const QWidget* Widget);
void SetHelpContext(QWidget* Widget, int Context);
// The first non-zero help context from Widget up to its window (an MDI child's form counts as
// a window); 0 when there is none.
int FindHelpContext(const QWidget* Widget);
// Data of HELP_SETPOPUP_POS: x in the low 16 bits, y in the high 16 bits.
qintptr PackPopupPos(const QPoint& Pos);

// Opens a URL in the desktop's program for it (the browser for a page); false when that failed.
using TkxUrlOpener = std::function<bool(const QUrl& Url)>;
// Replaces the opener; an empty one brings the desktop's back.
void SetUrlOpener(TkxUrlOpener Opener);
bool OpenUrl(const QUrl& Url);

// Shows a help text as a pop-up at a global position over Parent (What's This style).
using TkxTextPopup = std::function<void(const QPoint& Pos, const QString& Text, QWidget* Parent)>;
// Replaces the pop-up; an empty one brings QWhatsThis::showText back.
void SetTextPopup(TkxTextPopup Popup);
void ShowTextPopup(const QPoint& Pos, const QString& Text, QWidget* Parent);
