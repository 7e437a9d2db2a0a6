#pragma once
// The main window's bar colour #C7D9EB, and the style that paints its menu bar and tool bars in
// it: the menu bar's whole width, the band right of the last item and beside a maximized
// child's buttons included; a hovered or open item in the highlight colour with the
// highlighted-text colour. Drop-down menus and the buttons keep the style's own drawing.

#include <QColor>
#include <QProxyStyle>

inline const QColor MainBarColor(0xC7, 0xD9, 0xEB);

class TkxBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override;
    void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                       const QWidget* Widget) const override;
};
