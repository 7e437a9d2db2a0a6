#include "platform/ui/imagelist.h"

void TImageList::SetIcon(int Index, const QIcon& Icon) {
    if (Index < 0) return;
    if (Index >= FIcons.size()) FIcons.resize(Index + 1);
    FIcons[Index] = Icon;
}

QIcon TImageList::Icon(int Index) const {
    return Index >= 0 && Index < FIcons.size() ? FIcons.at(Index) : QIcon();
}
