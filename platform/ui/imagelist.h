#pragma once
// Image list: icons by index, as the views and windows of the program name them. An index
// without an image gives a null icon.

#include <QIcon>
#include <QVector>

class TImageList {
public:
    explicit TImageList(int Width = 16, int Height = 16) : FWidth(Width), FHeight(Height) {}

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // One past the highest index that was set.
    int Count() const { return int(FIcons.size()); }

    // The list grows as far as Index; a negative index is ignored.
    void SetIcon(int Index, const QIcon& Icon);
    QIcon Icon(int Index) const;
    bool HasImage(int Index) const { return !Icon(Index).isNull(); }

private:
    int FWidth, FHeight;
    QVector<QIcon> FIcons;
};
