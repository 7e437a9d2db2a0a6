#pragma once
// Escape during long work: while a TkxLongWork guard lives, an application event filter
// records Escape presses and holds back all other user input, so that nothing re-enters
// the code that is busy. Long loops poll with TkxEscWatcher::Poll().

#include <QElapsedTimer>
#include <QObject>

class TkxEscWatcher : public QObject {
    Q_OBJECT
public:
    // Events are processed by Poll() at most this often.
    static inline constexpr int PollIntervalMs = 50;

    // The one watcher of the application (created on first use, owned by the application).
    static TkxEscWatcher* Instance();

    // True once Escape was pressed during the current long work.
    static bool EscPressed();
    // True when the first key pressed during the current long work was Escape.
    static bool FirstKeyWasEscape();
    static void Clear();
    // Processes pending events when PollIntervalMs have passed since the last time, then
    // answers EscPressed(). Call it inside a TkxLongWork guard.
    static bool Poll();
    // True while at least one TkxLongWork guard lives.
    static bool Active();

signals:
    // Emitted at the first Escape press of a long work.
    void EscapeRecorded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TkxEscWatcher(QObject* parent);
    void BeginWork();
    void EndWork();
    void Record();

    friend class TkxLongWork;
    friend class TkxInputAllowed;
    int m_workDepth = 0;
    int m_allowDepth = 0;
    bool m_escPressed = false;
    bool m_keySeen = false;
    bool m_firstKeyEscape = false;
    QElapsedTimer m_lastPoll;
};

// Scoped: long work is going on. The outermost guard clears the Escape flag when it begins;
// the flag stays readable after the guard ends.
class TkxLongWork {
public:
    TkxLongWork();
    ~TkxLongWork();
    TkxLongWork(const TkxLongWork&) = delete;
    TkxLongWork& operator=(const TkxLongWork&) = delete;
};

// Scoped: lets user input through again inside long work, for a dialog that must be answered
// (the message box uses it). Escape is not recorded meanwhile.
class TkxInputAllowed {
public:
    TkxInputAllowed();
    ~TkxInputAllowed();
    TkxInputAllowed(const TkxInputAllowed&) = delete;
    TkxInputAllowed& operator=(const TkxInputAllowed&) = delete;
};
