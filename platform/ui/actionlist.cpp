#include "platform/ui/actionlist.h"

#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QList>
#include <QWidget>

#include "platform/ui/application.h"

namespace {

// The live action lists, and the hook on the main event dispatcher that updates them when
// the loop is about to wait, provided it was woken since the last update.
class TIdleHook : public QObject {
public:
    static TIdleHook* Find() { return Hook(); }
    static TIdleHook& Instance() {
        if (!Hook()) Hook() = new TIdleHook(QCoreApplication::instance());
        return *Hook();
    }

    QList<TkxActionList*> Lists;

private:
    explicit TIdleHook(QObject* parent) : QObject(parent) {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(parent->thread());
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { m_woken = true; });
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { OnIdle(); });
    }

    void OnIdle() {
        if (!m_woken || m_running) return;
        m_woken = false;
        m_running = true;
        RunGuarded(&TkxActionList::UpdateAll);
        m_running = false;
    }

    static QPointer<TIdleHook>& Hook() {
        static QPointer<TIdleHook> hook;
        return hook;
    }

    bool m_woken = true;
    bool m_running = false;
};

}  // namespace

TkxActionList::TkxActionList(QWidget* Owner) : QObject(Owner), m_owner(Owner) {
    TIdleHook::Instance().Lists.append(this);
}

TkxActionList::~TkxActionList() {
    if (TIdleHook* hook = TIdleHook::Find()) hook->Lists.removeOne(this);
}

void TkxActionList::SetOnUpdate(QAction* Action, TUpdateHandler Handler) {
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [Action](const TEntry& e) { return e.Action == Action; });
    if (!Handler) {
        if (it != m_entries.end()) m_entries.erase(it);
    } else if (it != m_entries.end()) {
        it->Handler = std::move(Handler);
    } else {
        m_entries.push_back({Action, std::move(Handler)});
    }
}

void TkxActionList::UpdateActions() {
    // Drop entries whose action is gone; a handler may add or remove entries while we run.
    std::erase_if(m_entries, [](const TEntry& e) { return e.Action.isNull(); });
    const std::vector<TEntry> entries = m_entries;
    for (const TEntry& e : entries)
        if (e.Action) e.Handler(e.Action);
}

void TkxActionList::UpdateAll() {
    TIdleHook& hook = TIdleHook::Instance();
    const QList<TkxActionList*> lists = hook.Lists;
    for (TkxActionList* list : lists) {
        // A handler may close a window and so destroy a later list.
        if (!hook.Lists.contains(list)) continue;
        if (list->m_owner && list->m_owner->isVisible()) list->UpdateActions();
    }
}
