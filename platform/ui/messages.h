#pragma once
// The program's private window messages, carried as QEvent types with their Windows numbers.
//
// The event type numbers 0x8001 to 0x8003 belong to these messages: no other code may use
// them, neither as a literal QEvent::Type nor as a registerEventType() hint.
// ReservePrivateMessages() registers them so that registerEventType() never hands them out.

#include <QEvent>
#include <QtGlobal>

class QObject;

inline constexpr int WM_APP = 0x8000;
inline constexpr int WM_DBLISTCHANGED = WM_APP + 1;  // the connection list changed: run DBChange
inline constexpr int WM_REFRESHLIST = WM_APP + 2;    // run Reload
inline constexpr int WM_CODEASSIST = WM_APP + 3;     // the editor asks its window for completion data

// The event type of a message number.
constexpr QEvent::Type MessageEventType(int Msg) {
    return static_cast<QEvent::Type>(Msg);
}

// A private message with its two parameters. A receiver handles it in event() or customEvent()
// and may set a result for the sender.
class TkxMessageEvent : public QEvent {
public:
    TkxMessageEvent(int Msg, quintptr WParam, qintptr LParam);
    ~TkxMessageEvent() override;

    int Msg() const { return static_cast<int>(type()); }
    quintptr WParam() const { return m_wParam; }
    qintptr LParam() const { return m_lParam; }
    qintptr Result() const { return m_result; }
    void SetResult(qintptr Result) { m_result = Result; }

    // The message event in Event when it is message Msg, else nullptr.
    static TkxMessageEvent* As(QEvent* Event, int Msg);

private:
    quintptr m_wParam;
    qintptr m_lParam;
    qintptr m_result = 0;
};

// Registers the private message numbers with Qt's event-type registry (once; later calls do
// nothing). Returns true when all were free.
bool ReservePrivateMessages();

// Delivers the message at once and returns the receiver's result (0 for no receiver).
qintptr SendMessage(QObject* Receiver, int Msg, quintptr WParam = 0, qintptr LParam = 0);

// Queues the message for Receiver; it is dropped if Receiver is destroyed first.
void PostMessage(QObject* Receiver, int Msg, quintptr WParam = 0, qintptr LParam = 0);
