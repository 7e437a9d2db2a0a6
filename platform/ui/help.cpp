/*
 * Turns F1 presses and What's This clicks anywhere in the application into commands for one
 * registered help handler, and gives links and text popups replaceable back ends. Setting a
 * handler installs an application-wide event filter, which looks up the nearest help context above
 * the widget and sends it on. Handler, owner, help file and back ends share one state object.
 * Without a handler the filter lets everything through.
 */
#include "platform/ui/help.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QUrl>
#include <QWhatsThis>
#include <QWidget>

namespace {

inline constexpr char HelpContextProperty[] = "HelpContext";

struct THelpState {
    TkxHelpEvent Handler;
    const QObject* Owner = nullptr;
    QString HelpFile;
    TkxUrlOpener Opener;
    TkxTextPopup Popup;
};

THelpState& State() {
    static THelpState state;
    return state;
}

// Routes F1 and What's This clicks of every widget to the help handler.
class THelpRouter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        const QEvent::Type type = Event->type();
        if (type != QEvent::KeyPress && type != QEvent::WhatsThis && type != QEvent::QueryWhatsThis)
            return false;
        // An application filter also sees events of objects that are not widgets, so this test
        // must precede the cast.
        if (!Watched->isWidgetType() || !HasApplicationHelpHandler()) return false;
        auto* widget = static_cast<QWidget*>(Watched);

        if (type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(Event);
            // A held key opens the page once.
            if (key->key() != Qt::Key_F1 || key->isAutoRepeat() ||
                (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
                return false;
            const int context = FindHelpContext(widget);
            if (context == 0) return false;
            ApplicationHelpContext(context);
            // The key is consumed even if the handler reports failure.
            return true;
        }

        const int context = FindHelpContext(widget);
        if (context == 0) return false;  // the widget's own What's This text, if any
        Event->accept();
        // Accepting the query tells Qt that help exists here; the page opens only on the click
        // itself.
        if (type == QEvent::QueryWhatsThis) return true;
        const QPoint pos = static_cast<QHelpEvent*>(Event)->globalPos();
        // The page may open in the browser, so nothing else ends the mode.
        QWhatsThis::leaveWhatsThisMode();
        // The position goes first so the handler has it when the popup command arrives.
        ApplicationHelpCommand(HELP_SETPOPUP_POS, PackPopupPos(pos));
        ApplicationHelpCommand(HELP_CONTEXTPOPUP, context);
        return true;
    }
};

void InstallRouter() {
    // The application owns the router; the guarded pointer clears with it, so a later application
    // gets a new one.
    static QPointer<THelpRouter> router;
    if (router || !qApp) return;
    router = new THelpRouter(qApp);
    qApp->installEventFilter(router);
}

}  // namespace

void SetApplicationHelpHandler(TkxHelpEvent Handler, const QObject* Owner) {
    State().Handler = std::move(Handler);
    State().Owner = Owner;
    if (State().Handler) InstallRouter();
}

void RemoveApplicationHelpHandler(const QObject* Owner) {
    // An owner that has since been replaced cannot remove its successor's handler.
    if (State().Owner != Owner) return;
    State().Handler = nullptr;
    State().Owner = nullptr;
}

bool HasApplicationHelpHandler() {
    return static_cast<bool>(State().Handler);
}

bool ApplicationHelpCommand(quint16 Command, qintptr Data) {
    // A copy: the handler may replace itself while it runs.
    const TkxHelpEvent handler = State().Handler;
    if (!handler) return false;
    bool callHelp = true;
    const bool result = handler(Command, Data, callHelp);
    // The handler's result counts only if it clears callHelp; left true, the command is reported
    // as not handled.
    return callHelp ? false : result;
}

bool ApplicationHelpContext(int Context) {
    return ApplicationHelpCommand(HELP_CONTEXT, Context);
}

QString ApplicationHelpFile() {
    return State().HelpFile;
}

void SetApplicationHelpFile(const QString& FileName) {
    State().HelpFile = FileName;
}

int HelpContextOf(const QWidget* Widget) {
    // An unset property reads as 0, which means no context.
    return Widget ? Widget->property(HelpContextProperty).toInt() : 0;
}

void SetHelpContext(QWidget* Widget, int Context) {
    if (Widget) Widget->setProperty(HelpContextProperty, Context);
}

int FindHelpContext(const QWidget* Widget) {
    for (const QWidget* w = Widget; w; w = w->parentWidget()) {
        if (const int context = HelpContextOf(w)) return context;
        // Tested after the lookup, so a window's own context still counts, but the search never
        // leaves it. The content of an MDI subwindow ends the walk like a window.
        if (w->isWindow() || qobject_cast<const QMdiSubWindow*>(w->parentWidget())) break;
    }
    return 0;
}

// Packs x into the low and y into the high 16 bits: (300, 200) gives 200 * 65536 + 300 = 13107500.
// Negative coordinates keep their low 16 bits, -10 becoming 0xFFF6, so the reader must sign-extend
// each half.
qintptr PackPopupPos(const QPoint& Pos) {
    return static_cast<qintptr>((static_cast<quint32>(Pos.x()) & 0xFFFFu) |
                                ((static_cast<quint32>(Pos.y()) & 0xFFFFu) << 16));
}

void SetUrlOpener(TkxUrlOpener Opener) {
    State().Opener = std::move(Opener);
}

bool OpenUrl(const QUrl& Url) {
    // A set opener replaces the desktop service entirely; its failure does not fall back.
    if (State().Opener) return State().Opener(Url);
    return QDesktopServices::openUrl(Url);
}

void SetTextPopup(TkxTextPopup Popup) {
    State().Popup = std::move(Popup);
}

void ShowTextPopup(const QPoint& Pos, const QString& Text, QWidget* Parent) {
    if (State().Popup) {
        State().Popup(Pos, Text, Parent);
        return;
    }
    QWhatsThis::showText(Pos, Text, Parent);
}
