/*
 * Holds back the user's input while the program is busy, and notes whether Escape was pressed. One
 * shared watcher counts the living guards: the first one starts a fresh recording and installs an
 * application-wide event filter, the last one removes it. A busy loop calls Poll(), which runs the
 * event queue so that waiting key presses reach the filter, and then reads the flag the filter has
 * set. A guard that allows input makes the filter step aside without ending the work.
 */
#include "platform/ui/escwatch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcutEvent>

namespace {

bool IsEscape(const QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        return static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (event->type() == QEvent::Shortcut)
        return static_cast<const QShortcutEvent*>(event)->key() == QKeySequence(Qt::Key_Escape);
    return false;
}

bool IsKeyDown(const QEvent* event) {
    return event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride ||
           event->type() == QEvent::Shortcut;
}

// User input that reaches a widget or window from outside the program.
bool IsHeldBack(const QObject* watched, const QEvent* event) {
    switch (event->type()) {
        // Shortcuts and their override queries come from key presses whatever their receiver.
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            return true;
        default:
            break;
    }
    // Events that the program sends or posts itself are not spontaneous and pass, so its own code
    // can still drive its widgets during the work.
    if (!event->spontaneous() || !(watched->isWidgetType() || watched->isWindowType())) return false;
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

}  // namespace

TkxEscWatcher::TkxEscWatcher(QObject* parent) : QObject(parent) {}

TkxEscWatcher* TkxEscWatcher::Instance() {
    static QPointer<TkxEscWatcher> instance;
    // The QPointer turns null when the application object deletes the watcher, so a later call
    // creates a new one instead of using a dead pointer.
    if (!instance) instance = new TkxEscWatcher(QCoreApplication::instance());
    return instance;
}

bool TkxEscWatcher::EscPressed() {
    return Instance()->m_escPressed;
}

bool TkxEscWatcher::FirstKeyWasEscape() {
    return Instance()->m_firstKeyEscape;
}

void TkxEscWatcher::Clear() {
    TkxEscWatcher* self = Instance();
    self->m_escPressed = false;
    self->m_keySeen = false;
    self->m_firstKeyEscape = false;
}

bool TkxEscWatcher::Active() {
    return Instance()->m_workDepth > 0;
}

bool TkxEscWatcher::Poll() {
    TkxEscWatcher* self = Instance();
    if (!self->m_lastPoll.isValid() || self->m_lastPoll.elapsed() >= PollIntervalMs) {
        QCoreApplication::processEvents();
        // The interval restarts after the events have run, so handlers that take 80 ms are still
        // followed by a full pause of PollIntervalMs.
        self->m_lastPoll.start();
    }
    return self->m_escPressed;
}

void TkxEscWatcher::BeginWork() {
    // Only the step from 0 to 1 resets the flags; a nested guard keeps an Escape that was already
    // recorded.
    if (m_workDepth++ == 0) {
        m_escPressed = false;
        m_keySeen = false;
        m_firstKeyEscape = false;
        // The interval runs across guards: a wait that opens a guard for each of its slices
        // still gets its events processed.
        if (!m_lastPoll.isValid()) m_lastPoll.start();
        QCoreApplication::instance()->installEventFilter(this);
    }
}

void TkxEscWatcher::EndWork() {
    if (--m_workDepth == 0) QCoreApplication::instance()->removeEventFilter(this);
}

void TkxEscWatcher::Record() {
    // The flag is set before the signal, so a slot that asks EscPressed() gets true, and further
    // presses emit nothing.
    if (m_escPressed) return;
    m_escPressed = true;
    emit EscapeRecorded();
}

bool TkxEscWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (m_workDepth == 0 || m_allowDepth > 0) return false;
    if (!IsHeldBack(watched, event)) return false;
    // One key press can arrive several times, first as ShortcutOverride and then as KeyPress;
    // m_keySeen lets the first arrival alone decide.
    if (IsKeyDown(event) && !m_keySeen) {
        m_keySeen = true;
        m_firstKeyEscape = IsEscape(event);
    }
    if (IsEscape(event)) Record();
    // A window asked to close by the user stays open while the work runs.
    if (event->type() == QEvent::Close) event->ignore();
    return true;
}

TkxLongWork::TkxLongWork() {
    TkxEscWatcher::Instance()->BeginWork();
}

TkxLongWork::~TkxLongWork() {
    TkxEscWatcher::Instance()->EndWork();
}

TkxInputAllowed::TkxInputAllowed() {
    ++TkxEscWatcher::Instance()->m_allowDepth;
}

TkxInputAllowed::~TkxInputAllowed() {
    --TkxEscWatcher::Instance()->m_allowDepth;
}
