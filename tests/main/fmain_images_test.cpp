// The main window's tool bars show a button's state: a checked button and a disabled one each
// paint differently from a plain one, under the bars' own style.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "core/kxsub.h"
#include "main/fmain.h"
#include "platform/ui/imagelist.h"

namespace {

TEST(MainImages, TheBarsShowCheckedAndDisabledButtons) {
    InitializeCoreServices();
    {
        TfrmMain Main;
        auto* Bar = Main.findChild<QToolBar*>(u"pnlEdit"_qs);
        ASSERT_TRUE(Bar);
        auto* A = new QAction(Main.imgMain()->Icon(135), u"矩形"_qs, &Main);
        A->setCheckable(true);
        Bar->addAction(A);
        Main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
        auto* B = qobject_cast<QToolButton*>(Bar->widgetForAction(A));
        ASSERT_TRUE(B);
        EXPECT_TRUE(B->autoRaise());
        const QImage Plain = B->grab().toImage();
        A->setChecked(true);
        const QImage Checked = B->grab().toImage();
        A->setChecked(false);
        A->setEnabled(false);
        const QImage Disabled = B->grab().toImage();
        EXPECT_NE(Checked, Plain);
        EXPECT_NE(Disabled, Plain);
        EXPECT_NE(Disabled, Checked);
        Main.close();
    }
    FinalizeCoreServices();
}

}  // namespace
