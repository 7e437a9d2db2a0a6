// Placement of forms over the main window behind GlobalMainWindow.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "core/kxsub_env.h"
#include "fakemainwindow.h"

namespace {

// Checks that PlaceForm with -1, -1 centres a form: a dialog over the frame of the main window,
// and the main window itself over the desktop.
TEST(EnvPlaceFormMain, DialogsCentreOverTheMainWindowAndTheMainWindowOnTheDesktop) {
    kxtest::TFakeMainWindow main;
    ASSERT_EQ(GlobalMainWindow->Form(), &main);
    main.setGeometry(40, 50, 800, 900);
    const QRect frame = main.frameGeometry();

    QWidget dialog;
    dialog.resize(300, 600);
    PlaceForm(&dialog, -1, -1);
    // 150 and 300 are half the dialog's width and height.
    EXPECT_EQ(dialog.pos(),
              QPoint(frame.left() + frame.width() / 2 - 150, frame.top() + frame.height() / 2 - 300));

    QRect desktop;
    // The desktop is the rectangle around all screens, not just the primary one.
    for (const QScreen* s : QGuiApplication::screens()) desktop |= s->geometry();
    PlaceForm(&main, -1, -1);
    EXPECT_EQ(main.pos(),
              QPoint((desktop.width() - frame.width()) / 2, (desktop.height() - frame.height()) / 2));
}

}  // namespace
