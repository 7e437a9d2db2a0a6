// The data grids' record indicators: five distinct black shapes on a transparent ground, the
// horizontal ones the vertical ones turned so that the arrow points down.

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "controls/kxgridimages.h"
#include "platform/ui/imagelist.h"

namespace {

QImage ImageOf(const TImageList& L, int I) {
    return L.Icon(I).pixmap(L.Width(), L.Height()).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(GridIndicators, FiveDistinctShapesInBothDirections) {
    for (const TImageList* L : {&VerticalGridIndicators(), &HorizontalGridIndicators()}) {
        ASSERT_EQ(L->Count(), 5);
        for (int I = 0; I < 5; ++I) {
            const QImage A = ImageOf(*L, I);
            EXPECT_EQ(A.size(), QSize(L->Width(), L->Height()));
            for (int J = 0; J < I; ++J) EXPECT_NE(A, ImageOf(*L, J)) << I << " and " << J;
        }
    }
    EXPECT_EQ(VerticalGridIndicators().Width(), 6);
    EXPECT_EQ(VerticalGridIndicators().Height(), 11);
    EXPECT_EQ(HorizontalGridIndicators().Width(), 11);
    EXPECT_EQ(HorizontalGridIndicators().Height(), 6);

    // The current-record arrow: its tip points right in the vertical grid, down in the other;
    // the ground stays transparent.
    const QImage V = ImageOf(VerticalGridIndicators(), 0);
    EXPECT_EQ(V.pixelColor(4, 5), QColor(Qt::black));
    EXPECT_EQ(V.pixelColor(5, 5).alpha(), 0);
    EXPECT_EQ(V.pixelColor(4, 1).alpha(), 0);
    const QImage H = ImageOf(HorizontalGridIndicators(), 0);
    EXPECT_EQ(H.pixelColor(5, 4), QColor(Qt::black));
    EXPECT_EQ(H.pixelColor(1, 4).alpha(), 0);
}

}  // namespace
