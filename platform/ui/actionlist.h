#pragma once
// Update handlers of a window's actions, run when the event loop goes idle: once after each
// batch of events, for every list whose owner window is visible.

#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>

class QAction;
class QWidget;

class TkxActionList : public QObject {
    Q_OBJECT
public:
    using TUpdateHandler = std::function<void(QAction*)>;

    // Owner: the window whose actions these are; its handlers run only while it is visible.
    // The list is a child of Owner.
    explicit TkxActionList(QWidget* Owner);
    ~TkxActionList() override;

    // Sets the update handler of Action (replacing an earlier one); an empty handler removes it.
    void SetOnUpdate(QAction* Action, TUpdateHandler Handler);

    // Runs every handler of this list now, in the order they were set.
    void UpdateActions();

    // Runs the handlers of every list whose owner is visible; what the idle hook does.
    static void UpdateAll();

private:
    struct TEntry {
        QPointer<QAction> Action;
        TUpdateHandler Handler;
    };
    QPointer<QWidget> m_owner;
    std::vector<TEntry> m_entries;
};
