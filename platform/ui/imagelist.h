#pragma once
// Image list: icons by index, as the views and windows of the program name them. An index
// without an image gives a null icon.

#include <functional>

#include <QIcon>
#include <QImage>
#include <QStringList>
#include <QVector>

class QPainter;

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

// Paints one picture into the square given.
using TImagePainter = std::function<void(QPainter&, const QRect&)>;

// An icon drawn at whatever size it is asked for. Its disabled form is the greyed picture,
// made here rather than by the style, so it looks the same on every platform.
QIcon DrawnIcon(TImagePainter Paint);

// An icon from SVG files, one a design size (say a 16 and a 22 pixel drawing of the same
// picture); each size is drawn from the file whose design size is nearest. Files that are
// missing or unreadable are skipped; a null icon when none is left.
QIcon SvgIcon(const QStringList& Files);

// The picture greyed: its lightness kept, its colour dropped, faded.
QImage GreyedImage(const QImage& Image);
