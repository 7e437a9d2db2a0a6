/*
 * Packs window pointers into item and tab data and unpacks them; each pair must use the same
 * variant type.
 */
#include "core/kxmainintf.h"

#include <QComboBox>
#include <QTabBar>

TfrmMainIntf* GlobalMainWindow = nullptr;

QVariant ConnectionItemData(TfrmObjectIntf* Window) {
    return QVariant::fromValue(reinterpret_cast<quintptr>(Window));
}

TfrmObjectIntf* ConnectionWindowOfItem(const QComboBox* Combo, int Index) {
    if (Index < 0 || Index >= Combo->count()) return nullptr;
    // An item without data yields 0 here, hence nullptr, like an index of -1.
    return reinterpret_cast<TfrmObjectIntf*>(Combo->itemData(Index).value<quintptr>());
}

QVariant TaskTabData(QObject* Window) {
    return QVariant::fromValue(Window);
}

QObject* WindowOfTaskTab(const QTabBar* Bar, int Index) {
    if (Index < 0 || Index >= Bar->count()) return nullptr;
    return Bar->tabData(Index).value<QObject*>();
}
