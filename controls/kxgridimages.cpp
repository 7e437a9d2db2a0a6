#include "controls/kxgridimages.h"

#include <QImage>
#include <QPixmap>

#include "platform/ui/imagelist.h"

namespace {

// 6 x 11 pixel art, '#' for black.
constexpr const char* Shapes[5][11] = {
    // current record: an arrow
    {"......", "#.....", "##....", "###...", "####..", "#####.", "####..", "###...", "##....", "#.....",
     "......"},
    // editing: an I-beam
    {"##.##.", "..#...", "..#...", "..#...", "..#...", "..#...", "..#...", "..#...", "..#...", "..#...",
     "##.##."},
    // inserting: an asterisk
    {"......", "......", "......", "#.#.#.", ".###..", "#####.", ".###..", "#.#.#.", "......", "......",
     "......"},
    // selected: a dot
    {"......", "......", "......", "......", ".###..", ".###..", ".###..", "......", "......", "......",
     "......"},
    // selected and current: an arrow outline around a dot
    {"#.....", "##....", "#.#...", "#..#..", "#.#.#.", "#.##.#", "#.#.#.", "#..#..", "#.#...", "##....",
     "#....."},
};

QImage Shape(int Index, bool Turned) {
    QImage Image(Turned ? QSize(11, 6) : QSize(6, 11), QImage::Format_ARGB32);
    Image.fill(Qt::transparent);
    for (int Y = 0; Y < 11; ++Y)
        for (int X = 0; X < 6; ++X)
            if (Shapes[Index][Y][X] == '#') {
                // Turned a quarter clockwise, so right becomes down.
                if (Turned)
                    Image.setPixelColor(10 - Y, X, Qt::black);
                else
                    Image.setPixelColor(X, Y, Qt::black);
            }
    return Image;
}

TImageList Build(bool Turned) {
    TImageList List(Turned ? 11 : 6, Turned ? 6 : 11);
    for (int I = 0; I < 5; ++I) List.SetIcon(I, QIcon(QPixmap::fromImage(Shape(I, Turned))));
    return List;
}

}  // namespace

const TImageList& VerticalGridIndicators() {
    static const TImageList List = Build(false);
    return List;
}

const TImageList& HorizontalGridIndicators() {
    static const TImageList List = Build(true);
    return List;
}
