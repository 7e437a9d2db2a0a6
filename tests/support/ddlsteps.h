#pragma once
// Driving the DDL execution dialog from the event loop: steps that wait for the dialog's
// state, also inside its own loops.

#include <QList>
#include <QObject>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "controls/fddlexec.h"
#include "controls/kxstdctl.h"

namespace kxtest {

// Calls Step from the event loop until it answers true; the timer is a child of Parent.
inline void EveryTick(QObject* Parent, std::function<bool()> Step) {
    auto* T = new QTimer(Parent);
    T->setInterval(0);
    QObject::connect(T, &QTimer::timeout, [T, Step] {
        if (!Step()) return;
        T->stop();
        T->deleteLater();
    });
    T->start();
}

// The newest open execution dialog; nullptr for none.
inline TfrmDDLExec* LastDDLDialog() {
    const QList<TfrmDDLExec*> Open = TfrmDDLExec::OpenDialogs();
    return Open.isEmpty() ? nullptr : Open.last();
}

// Waiting at its error stop.
inline bool DDLStopped(TfrmDDLExec* F) {
    return F && !F->Running() && F->btnOK->isEnabled();
}

// At the error stop: Action, then the step is done.
inline void DDLAtStop(QObject* Parent, std::function<void(TfrmDDLExec&)> Action) {
    EveryTick(Parent, [Action] {
        TfrmDDLExec* F = LastDDLDialog();
        if (!DDLStopped(F)) return false;
        Action(*F);
        return true;
    });
}

// Unchecks the error stop as soon as the dialog shows.
inline void DDLErrorStopOff(QObject* Parent) {
    EveryTick(Parent, [] {
        TfrmDDLExec* F = LastDDLDialog();
        if (!F) return false;
        F->chkErrorStop->setChecked(false);
        return true;
    });
}

}  // namespace kxtest
