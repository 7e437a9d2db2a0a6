/*
 * Carries out an edit command on whatever widget it is given and reports whether the command was
 * taken. A widget with its own TEditCommandIntf decides for itself. For others, combos and spin
 * boxes hand over to their inner line edit, read-only text refuses changes, and the matching Qt
 * slot is called by name.
 */
#include "platform/ui/editcmd.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QByteArray>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

const char* SlotName(TEditCommand Command) {
    switch (Command) {
        case TEditCommand::Copy:
            return "copy";
        case TEditCommand::Cut:
            return "cut";
        case TEditCommand::Paste:
            return "paste";
        case TEditCommand::SelectAll:
            return "selectAll";
        case TEditCommand::Undo:
            return "undo";
        case TEditCommand::Clear:
            return nullptr;
    }
    return nullptr;
}

// Other widget classes count as writable here, which leaves the decision to the slot lookup.
bool ReadOnlyText(QWidget* W) {
    if (auto* E = qobject_cast<QLineEdit*>(W)) return E->isReadOnly();
    if (auto* E = qobject_cast<QTextEdit*>(W)) return E->isReadOnly();
    if (auto* E = qobject_cast<QPlainTextEdit*>(W)) return E->isReadOnly();
    return false;
}

bool ClearSelection(QWidget* W) {
    if (auto* E = qobject_cast<QLineEdit*>(W)) {
        if (E->isReadOnly()) return false;
        E->del();
        return true;
    }
    if (auto* E = qobject_cast<QTextEdit*>(W)) {
        if (E->isReadOnly()) return false;
        E->textCursor().removeSelectedText();
        return true;
    }
    if (auto* E = qobject_cast<QPlainTextEdit*>(W)) {
        if (E->isReadOnly()) return false;
        E->textCursor().removeSelectedText();
        return true;
    }
    return false;
}

}  // namespace

bool SendEditCommand(QWidget* W, TEditCommand Command) {
    if (!W) return false;
    // The widget's own answer is final: a refusal does not fall through to the slots below.
    if (auto* Intf = dynamic_cast<TEditCommandIntf*>(W)) return Intf->EditCommand(Command);
    // Editable combos and spin boxes take commands in their line edit.
    if (auto* C = qobject_cast<QComboBox*>(W)) {
        // A combo that is not editable has no line edit and so nothing to act on.
        if (!C->lineEdit()) return false;
        W = C->lineEdit();
    } else if (auto* S = qobject_cast<QAbstractSpinBox*>(W)) {
        // The spin box's own selectAll leaves out its prefix and suffix, which the line edit's
        // would include.
        if (Command == TEditCommand::SelectAll) {
            S->selectAll();
            return true;
        }
        if (auto* E = S->findChild<QLineEdit*>()) W = E;
    }
    // Has to come before the lookup by name, since SlotName gives null for Clear.
    if (Command == TEditCommand::Clear) return ClearSelection(W);
    // A read-only text keeps its text: only copying and selecting reach it.
    if (Command != TEditCommand::Copy && Command != TEditCommand::SelectAll && ReadOnlyText(W)) return false;
    const char* Slot = SlotName(Command);
    if (qobject_cast<QAbstractItemView*>(W) && Command != TEditCommand::SelectAll) return false;
    // A widget without a parameterless method of that name is refused here, before invokeMethod
    // would fail with a warning.
    if (W->metaObject()->indexOfMethod(QByteArray(Slot) + "()") < 0) return false;
    // The result says that the slot was called, not that it changed or copied anything.
    return QMetaObject::invokeMethod(W, Slot, Qt::DirectConnection);
}
