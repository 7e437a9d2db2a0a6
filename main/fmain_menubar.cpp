/*
 * Fills the bar backgrounds with one flat colour and draws the menu bar's items itself, handing
 * everything else to QProxyStyle. Qt asks for these backgrounds partly as control elements and
 * partly as primitives, so both overrides have to fill them. Nothing is kept between calls; the
 * colours come from MainBarColor and from the palette in the option.
 */
#include "main/fmain_menubar.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

void TkxBarStyle::drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                              const QWidget* Widget) const {
    if (Element == CE_MenuBarEmptyArea || Element == CE_ToolBar) {
        Painter->fillRect(Option->rect, MainBarColor);
        return;
    }
    if (Element == CE_MenuBarItem) {
        const auto* Item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
        if (!Item) {
            QProxyStyle::drawControl(Element, Option, Painter, Widget);
            return;
        }
        // Both flags are needed: a disabled item under the mouse keeps the bar colour and its
        // normal text colour.
        const bool Hot = (Item->state & State_Selected) && (Item->state & State_Enabled);
        Painter->fillRect(Item->rect, Hot ? Item->palette.color(QPalette::Highlight) : MainBarColor);
        QStyleOptionMenuItem Text = *Item;
        Text.state &= ~(State_Selected | State_Sunken);
        Text.palette.setColor(QPalette::ButtonText, Hot ? Item->palette.color(QPalette::HighlightedText)
                                                        : Item->palette.color(QPalette::ButtonText));
        Text.palette.setColor(QPalette::Window,
                              Hot ? Item->palette.color(QPalette::Highlight) : MainBarColor);
        Text.palette.setColor(QPalette::Button, Text.palette.color(QPalette::Window));
        const uint Align = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
        // The pen is changed for the text, and save() and restore() give the caller its own pen
        // back.
        Painter->save();
        Painter->setPen(Hot ? Item->palette.color(QPalette::HighlightedText)
                            : Item->palette.color(QPalette::ButtonText));
        // TextShowMnemonic shows "&File" as File with the F underlined instead of printing the
        // ampersand.
        Painter->drawText(Item->rect, int(Align), Item->text);
        Painter->restore();
        return;
    }
    QProxyStyle::drawControl(Element, Option, Painter, Widget);
}

void TkxBarStyle::drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                                const QWidget* Widget) const {
    if (Element == PE_PanelToolBar || Element == PE_PanelMenuBar) {
        Painter->fillRect(Option->rect, MainBarColor);
        return;
    }
    QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
}
