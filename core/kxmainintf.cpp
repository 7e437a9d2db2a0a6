#include "core/kxmainintf.h"

#include <QComboBox>

TfrmMainIntf* GlobalMainWindow = nullptr;

QVariant ConnectionItemData(TfrmObjectIntf* Window) {
    return QVariant::fromValue(reinterpret_cast<quintptr>(Window));
}

TfrmObjectIntf* ConnectionWindowOfItem(const QComboBox* Combo, int Index) {
    if (Index < 0 || Index >= Combo->count()) return nullptr;
    return reinterpret_cast<TfrmObjectIntf*>(Combo->itemData(Index).value<quintptr>());
}
