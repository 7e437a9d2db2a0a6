/*
 * Carries numbered messages between objects as Qt events, either at once with a result or through
 * the event queue. Both send paths reserve the numbers first, then do nothing for a null receiver.
 */
#include "platform/ui/messages.h"

#include <QCoreApplication>
#include <QObject>

TkxMessageEvent::TkxMessageEvent(int Msg, quintptr WParam, qintptr LParam)
    : QEvent(MessageEventType(Msg)), m_wParam(WParam), m_lParam(LParam) {}

TkxMessageEvent::~TkxMessageEvent() = default;

TkxMessageEvent* TkxMessageEvent::As(QEvent* Event, int Msg) {
    if (!Event || Event->type() != MessageEventType(Msg)) return nullptr;
    return dynamic_cast<TkxMessageEvent*>(Event);
}

bool ReservePrivateMessages() {
    static const bool reserved = [] {
        bool all = true;
        // The registration stands left of && so that the remaining numbers are still registered
        // after one fails.
        for (int msg : {WM_DBLISTCHANGED, WM_REFRESHLIST, WM_CODEASSIST})
            all = QEvent::registerEventType(msg) == msg && all;
        return all;
    }();
    return reserved;
}

qintptr SendMessage(QObject* Receiver, int Msg, quintptr WParam, qintptr LParam) {
    ReservePrivateMessages();
    if (!Receiver) return 0;
    // Delivery is synchronous, so the event can live on the stack and still holds the receiver's
    // result afterwards.
    TkxMessageEvent event(Msg, WParam, LParam);
    QCoreApplication::sendEvent(Receiver, &event);
    return event.Result();
}

void PostMessage(QObject* Receiver, int Msg, quintptr WParam, qintptr LParam) {
    ReservePrivateMessages();
    if (!Receiver) return;
    // Must be on the heap: Qt's queue takes ownership and deletes it.
    QCoreApplication::postEvent(Receiver, new TkxMessageEvent(Msg, WParam, LParam));
}
