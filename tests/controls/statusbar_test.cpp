// Status bar: panels with width and alignment, the last one taking the rest; the status tips of
// menu items and tool buttons leave the panels' texts in place and visible.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "controls/kxstsbar.h"

namespace {

// A shown main window with a menu item and a tool button that both carry status tips.
class StatusTipWindow {
public:
    explicit StatusTipWindow(QStatusBar* Bar) {
        Window.setStatusBar(Bar);
        Menu = Window.menuBar()->addMenu(u"ファイル(&F)"_qs);
        MenuItem = Menu->addAction(u"終了(&X)"_qs);
        MenuItem->setStatusTip(u"アプリケーションを終了します。"_qs);
        QToolBar* tools = Window.addToolBar(u"tools"_qs);
        QAction* tool = tools->addAction(u"COMMIT"_qs);
        tool->setStatusTip(u"現在継続中のトランザクション操作を確定します。"_qs);
        Button = qobject_cast<QToolButton*>(tools->widgetForAction(tool));
        Window.resize(600, 400);
        Window.show();
    }

    // Hovers the menu item, then enters the tool button; the first tip seen by the bar.
    QString Hover() {
        QString seen;
        auto watch =
            QObject::connect(Window.statusBar(), &QStatusBar::messageChanged, [&](const QString& Text) {
                if (seen.isEmpty()) seen = Text;
            });
        Window.menuBar()->setActiveAction(Menu->menuAction());
        Menu->setActiveAction(MenuItem);
        Menu->close();
        const QPointF local(2, 2);
        QEnterEvent enter(local, local, Button->mapToGlobal(local));
        QApplication::sendEvent(Button, &enter);
        QObject::disconnect(watch);
        return seen;
    }

    QMainWindow Window;
    QMenu* Menu = nullptr;
    QAction* MenuItem = nullptr;
    QToolButton* Button = nullptr;
};

TEST(StatusBar, PlainBarTakesTheTipsTheWindowReceives) {
    // Guards the trigger of the next test: without the filter the tips do reach the bar.
    StatusTipWindow w(new QStatusBar);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.Window));
    EXPECT_EQ(w.Hover(), u"アプリケーションを終了します。"_qs);
    EXPECT_EQ(w.Window.statusBar()->currentMessage(), u"現在継続中のトランザクション操作を確定します。"_qs);
}

TEST(StatusBar, TipsLeaveThePanelsTextsAndVisible) {
    auto* bar = new TkxStatusBar;  // put on the window after creation, as a window does
    bar->AddPanel(100, Qt::AlignRight);
    bar->AddPanel(20, Qt::AlignHCenter);
    bar->AddPanel(50);
    StatusTipWindow w(bar);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.Window));
    const QStringList texts{u"12:00"_qs, u"R"_qs, u"実行時間 0.01 秒"_qs};
    for (int i = 0; i < 3; ++i) bar->SetPanelText(i, texts[i]);

    EXPECT_EQ(w.Hover(), QString());
    EXPECT_TRUE(bar->currentMessage().isEmpty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bar->PanelText(i), texts[i]);
        EXPECT_TRUE(bar->Panel(i)->isVisible()) << i;
    }
    // A message shown on the bar by code hides no panel either.
    bar->showMessage(u"x"_qs);
    EXPECT_TRUE(bar->Panel(0)->isVisible());
}

TEST(StatusBar, PanelsKeepTheirWidthsAndTheLastTakesTheRest) {
    QMainWindow window;
    auto* bar = new TkxStatusBar(&window);
    window.setStatusBar(bar);
    EXPECT_EQ(bar->AddPanel(100, Qt::AlignRight), 0);
    EXPECT_EQ(bar->AddPanel(20, Qt::AlignHCenter), 1);
    EXPECT_EQ(bar->AddPanel(50), 2);
    window.resize(600, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(bar->Panel(0)->width(), 100);
    EXPECT_EQ(bar->Panel(1)->width(), 20);
    EXPECT_GT(bar->Panel(2)->width(), 300);
    EXPECT_LT(bar->Panel(0)->x(), bar->Panel(1)->x());
    EXPECT_LT(bar->Panel(1)->x(), bar->Panel(2)->x());
    EXPECT_EQ(bar->PanelAlignment(0), Qt::AlignRight);
    EXPECT_EQ(bar->PanelAlignment(1), Qt::AlignHCenter);
    EXPECT_EQ(bar->PanelAlignment(2), Qt::AlignLeft);

    bar->SetPanelWidth(0, 150);
    QApplication::processEvents();
    EXPECT_EQ(bar->PanelWidth(0), 150);
    EXPECT_EQ(bar->Panel(0)->width(), 150);
    EXPECT_EQ(bar->Panel(7), nullptr);
    bar->SetPanelText(7, u"ignored"_qs);  // no such panel: nothing happens
}

}  // namespace
