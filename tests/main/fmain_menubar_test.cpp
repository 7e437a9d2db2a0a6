// The bar colour of the menu bar, the tool-bar area and the task bar, and a hovered item.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QTabBar>
#include <QToolBar>

#include "core/kxsub.h"
#include "main/fmain.h"
#include "main/fmain_menubar.h"

namespace {

TEST(MainMenuBar, BarColourAcrossTheBarTheToolBarAreaAndTheTaskBar) {
    InitializeCoreServices();
    {
        TfrmMain Main;
        Main.resize(1280, 800);
        Main.show();
        QCoreApplication::processEvents();
        const QImage Shot = Main.grab().toImage();
        const QColor Bar(0xC7, 0xD9, 0xEB);
        QMenuBar* Menu = Main.menuBar();
        // Right of the items, and at the bar's right end.
        const QPoint MenuOrigin = Menu->mapTo(&Main, QPoint(0, 0));
        EXPECT_EQ(Shot.pixelColor(MenuOrigin + QPoint(Menu->width() * 3 / 4, Menu->height() / 2)), Bar);
        EXPECT_EQ(Shot.pixelColor(MenuOrigin + QPoint(Menu->width() - 2, Menu->height() / 2)), Bar);
        // The tool-bar area right of the last bar of the third row.
        auto* NewObj = Main.findChild<QToolBar*>(u"pnlNewObj"_qs);
        const QRect R = NewObj->geometry();
        EXPECT_EQ(Shot.pixelColor(Main.width() - 4, R.center().y()), Bar);
        // The task bar strip keeps its height without a tab.
        QTabBar* Tasks = Main.pagTaskBar();
        ASSERT_EQ(Tasks->count(), 0);
        ASSERT_GE(Tasks->height(), 16);
        const QPoint T = Tasks->mapTo(&Main, QPoint(Tasks->width() - 3, Tasks->height() / 2));
        EXPECT_EQ(Shot.pixelColor(T), Bar);

        // A hovered item: the highlight colour; the same item unhovered: the bar colour.
        QImage Item(80, 20, QImage::Format_RGB32);
        for (bool Hot : {true, false}) {
            QStyleOptionMenuItem O;
            O.initFrom(Menu);
            O.rect = Item.rect();
            O.text = u"表示(&V)"_qs;
            O.menuItemType = QStyleOptionMenuItem::Normal;
            O.state = QStyle::State_Enabled | (Hot ? QStyle::State_Selected : QStyle::State_None);
            QPainter P(&Item);
            Menu->style()->drawControl(QStyle::CE_MenuBarItem, &O, &P, Menu);
            P.end();
            EXPECT_EQ(Item.pixelColor(1, 1), Hot ? Menu->palette().color(QPalette::Highlight) : Bar);
        }
        Main.close();
    }
    FinalizeCoreServices();
}

}  // namespace
