#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "core/kxmainintf.h"
#include "core/kxsub_text.h"
#include "platform/ui/escwatch.h"
#include "platform/ui/messages.h"

namespace {

TChildWindowsHook& ChildWindowsHook() {
    static TChildWindowsHook hook;
    return hook;
}

}  // namespace

bool EscPressed() {
    if (!TkxEscWatcher::Active()) return false;
    TkxEscWatcher::Poll();
    return TkxEscWatcher::FirstKeyWasEscape();
}

void CommitActiveControl() {
    QWidget* w = QApplication::focusWidget();
    while (w) {
        if (auto* control = dynamic_cast<TkxCommitIntf*>(w)) {
            control->CommitEdit();
            return;
        }
        // The focus may sit in a control's inner editor (its focus proxy).
        QWidget* parent = w->parentWidget();
        if (!parent || parent->focusProxy() != w) return;
        w = parent;
    }
}

void SetChildWindowsHook(TChildWindowsHook Hook) {
    ChildWindowsHook() = std::move(Hook);
}

void RefreshObjectWindows() {
    const TChildWindowsHook& hook = ChildWindowsHook();
    if (!hook) return;
    // A window that goes away while an earlier one reloads is skipped.
    QList<QPointer<QWidget>> targets;
    for (QWidget* child : hook())
        if (dynamic_cast<TfrmObjectIntf*>(child)) targets << child;
    for (const QPointer<QWidget>& target : targets)
        if (target) SendMessage(target, WM_REFRESHLIST);
}
