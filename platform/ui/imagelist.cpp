/*
 * Stores icons by index and makes icons that are drawn on demand. SvgIcon parses its files into
 * shared renderers and gives DrawnIcon a function that picks one and renders it. The engine behind
 * DrawnIcon runs that function on a transparent image, greys the result for the disabled mode and
 * caches the pixmap by size and mode.
 */
#include "platform/ui/imagelist.h"

#include <algorithm>
#include <memory>

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// Slots skipped by the growth hold null icons: setting index 5 in an empty list makes Count() 6,
// with 0 to 4 empty.
void TImageList::SetIcon(int Index, const QIcon& Icon) {
    if (Index < 0) return;
    if (Index >= FIcons.size()) FIcons.resize(Index + 1);
    FIcons[Index] = Icon;
}

QIcon TImageList::Icon(int Index) const {
    return Index >= 0 && Index < FIcons.size() ? FIcons.at(Index) : QIcon();
}

QImage GreyedImage(const QImage& Image) {
    QImage R = Image.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < R.height(); ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(R.scanLine(Y));
        for (int X = 0; X < R.width(); ++X) {
            const QRgb P = Line[X];
            // Lighter grey of the same lightness, at half the opacity.
            const int Grey = 128 + qGray(P) / 2;
            // Opaque black becomes grey 128 and white 255, both at alpha 128; a fully transparent
            // pixel stays at alpha 0.
            Line[X] = qRgba(Grey, Grey, Grey, (qAlpha(P) + 1) / 2);
        }
    }
    return R;
}

namespace {

class TDrawnEngine : public QIconEngine {
public:
    explicit TDrawnEngine(TImagePainter Paint) : FPaint(std::move(Paint)) {}

    void paint(QPainter* P, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override {
        P->drawPixmap(Rect, pixmap(Rect.size(), Mode, State));
    }

    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State) override {
        if (Size.isEmpty()) return QPixmap();
        const bool Greyed = Mode == QIcon::Disabled;
        // Bit 0 holds the greyed flag, the height starts at bit 1 and the width at bit 33, so two
        // sizes cannot share a key. State is left out because on and off look the same.
        const quint64 Key = (quint64(Size.width()) << 33) | (quint64(Size.height()) << 1) | Greyed;
        if (auto It = FCache.constFind(Key); It != FCache.cend()) return *It;
        QImage Image(Size, QImage::Format_ARGB32_Premultiplied);
        Image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is read for the result.
            QPainter G(&Image);
            G.setRenderHint(QPainter::Antialiasing);
            // A square picture, centred in a rectangle that is not one.
            const int Side = std::min(Size.width(), Size.height());
            // For 24 x 16 the side is 16 and the picture starts at x 4, y 0.
            FPaint(G, QRect((Size.width() - Side) / 2, (Size.height() - Side) / 2, Side, Side));
        }
        const QPixmap Result = QPixmap::fromImage(Greyed ? GreyedImage(Image) : Image);
        FCache.insert(Key, Result);
        return Result;
    }

    QSize actualSize(const QSize& Size, QIcon::Mode, QIcon::State) override { return Size; }
    QIconEngine* clone() const override { return new TDrawnEngine(FPaint); }
    QString key() const override { return QStringLiteral("TDrawnEngine"); }

private:
    TImagePainter FPaint;
    QHash<quint64, QPixmap> FCache;
};

}  // namespace

QIcon DrawnIcon(TImagePainter Paint) {
    return QIcon(new TDrawnEngine(std::move(Paint)));
}

QIcon SvgIcon(const QStringList& Files) {
    using TRenderers = std::vector<std::shared_ptr<QSvgRenderer>>;
    auto Renderers = std::make_shared<TRenderers>();
    for (const QString& F : Files) {
        QFile File(F);
        if (!File.open(QIODevice::ReadOnly)) continue;
        auto R = std::make_shared<QSvgRenderer>(File.readAll());
        if (R->isValid() && !R->defaultSize().isEmpty()) Renderers->push_back(std::move(R));
    }
    // Also guarantees that the search below finds a renderer to dereference.
    if (Renderers->empty()) return QIcon();
    return DrawnIcon([Renderers](QPainter& P, const QRect& Rect) {
        // The drawing made for the nearest size; a bigger one before a smaller at a tie.
        const auto Distance = [&Rect](const std::shared_ptr<QSvgRenderer>& R) {
            // At width 19, drawings of 16 and 22 score 6 and 5, so the 22 one wins; the doubling
            // leaves room for the tie-break of 1.
            return std::abs(R->defaultSize().width() - Rect.width()) * 2 -
                   (R->defaultSize().width() > Rect.width() ? 1 : 0);
        };
        const auto Best =
            std::min_element(Renderers->begin(), Renderers->end(),
                             [&](const auto& A, const auto& B) { return Distance(A) < Distance(B); });
        (*Best)->render(&P, Rect);
    });
}
