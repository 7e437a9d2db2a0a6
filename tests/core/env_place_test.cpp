// Where forms appear, and the colour dialog's custom colours.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "core/kxmainintf.h"
#include "core/kxreg.h"
#include "core/kxsub_env.h"
#include "platform/registry/regstore.h"

namespace {

// Checks where PlaceFormPos and PlaceForm put a form, and how SelectColor passes colours between
// the dialog and the registry. The PlaceFormPos cases hand in the desktop, an optional main-window
// rectangle, the form size and a saved top and left, so they need no real window. The dialog cases
// queue an action through OnColorDialog before calling SelectColor, which returns only after that
// action has closed the dialog. They then read the entries back from a store kept in a temporary
// directory.
const QRect Desktop1920(0, 0, 1920, 1080);

TEST(EnvPlaceForm, SavedPositionInsideTheDesktopIsKept) {
    const std::optional<QRect> main = QRect(100, 50, 1200, 900);
    const QSize form(400, 600);
    // Half the free space is added to the main window's corner: (1200 - 400) / 2 = 400 from left
    // 100, and (900 - 600) / 2 = 150 from top 50, which gives (500, 200).
    const QPoint centred(100 + 400, 50 + 150);
    const struct {
        const char* What;
        // Top comes before Left, as in the call, while QPoint takes x first: Top 100 with Left 200
        // expects QPoint(200, 100).
        int Top, Left;
        QPoint Expected;
    } cases[] = {
        {"no saved position", -1, -1, centred},
        {"left beyond the desktop", 100, 5000, centred},
        {"inside", 100, 200, QPoint(200, 100)},
        {"right and bottom edges count as inside", 1080, 1920, QPoint(1920, 1080)},
        {"one past the bottom", 1081, 0, centred},
        {"above the top", -2, 10, centred},
        {"only one coordinate -1 is a position", -1, 10, centred},
        {"top-left corner", 0, 0, QPoint(0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceFormPos(Desktop1920, main, form, c.Top, c.Left), c.Expected) << c.What;
}

TEST(EnvPlaceForm, CentringOverTheMainWindowTruncatesTowardZero) {
    // A dialog 600 high over a main window 900 high at top 50 gets top 200.
    EXPECT_EQ(PlaceFormPos(Desktop1920, QRect(10, 50, 800, 900), QSize(300, 600), -1, -1), QPoint(260, 200));
    // Odd halves: 901/2 - 600/2 = 150.5 -> 150; 801/2 - 300/2 = 250.5 -> 250.
    EXPECT_EQ(PlaceFormPos(Desktop1920, QRect(10, 50, 801, 901), QSize(300, 600), -1, -1), QPoint(260, 200));
    // A form larger than the main window: -50.5 -> -50, not -51.
    EXPECT_EQ(PlaceFormPos(Desktop1920, QRect(0, 100, 100, 100), QSize(201, 201), -1, -1), QPoint(-50, 50));
}

TEST(EnvPlaceForm, MainWindowIsCentredOnTheDesktopMeasuredFromZero) {
    const QRect twoScreens(-1920, 0, 3840, 1080);
    // (3840 - 1000) / 2 = 1420 and (1080 - 700) / 2 = 190. The desktop's own left edge of -1920 is
    // not added; adding it would give -500.
    EXPECT_EQ(PlaceFormPos(twoScreens, std::nullopt, QSize(1000, 700), -1, -1), QPoint(1420, 190));
    // A saved position on the left screen is kept.
    EXPECT_EQ(PlaceFormPos(twoScreens, std::nullopt, QSize(1000, 700), 10, -1500), QPoint(-1500, 10));
}

TEST(EnvPlaceForm, WidgetWithoutMainWindowIsCentredOnTheScreens) {
    // The expected centre below is that of the screens, so the test stops here if a main window is
    // set.
    ASSERT_EQ(GlobalMainWindow, nullptr);
    QRect desktop;
    for (const QScreen* s : QGuiApplication::screens()) desktop |= s->geometry();
    QWidget form;
    form.resize(300, 200);
    PlaceForm(&form, -1, -1);
    EXPECT_EQ(form.pos(), QPoint((desktop.width() - 300) / 2, (desktop.height() - 200) / 2));
    PlaceForm(&form, 20, 30);
    EXPECT_EQ(form.pos(), QPoint(30, 20));
}

// Runs Action on the colour dialog once it is shown.
void OnColorDialog(std::function<void(QColorDialog&)> Action) {
    // The shared pointer lets the lambda name the function object that holds it, so that it can
    // queue itself again.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [Action, poll] {
        // The cast gives null while no modal widget is up, or while the modal one is of another
        // type; the poll then tries again after 10 ms.
        if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            Action(*dialog);
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    // The timer fires only once an event loop runs, so this must be queued before SelectColor,
    // whose dialog runs that loop.
    QTimer::singleShot(0, *poll);
}

class EnvSelectColor : public ::testing::Test {
protected:
    QString ReadColor(const QString& Name) {
        TkxRegistry reg(&Store);
        reg.OpenKey(u"\\Software\\Maravel\\KXP24\\COLORS"_qs, false);
        // The default differs from every expected text, so an entry that was never written fails
        // the comparison.
        return reg.GetString(Name, u"<missing>"_qs);
    }

    QTemporaryDir Temp;
    // Store is built from Temp's path, so Temp has to be declared first; it also outlives Store
    // when the fixture is destroyed.
    TRegStore Store{Temp.path()};
};

TEST_F(EnvSelectColor, CancelledStillWritesAllSixteenCustomColours) {
    {
        TkxRegistry reg(&Store);
        ASSERT_TRUE(reg.OpenKey(u"\\Software\\Maravel\\KXP24\\COLORS"_qs, true));
        reg.WriteString(u"Color_A"_qs, u"ColorA=0000FF"_qs);  // red in 0x00BBGGRR
        reg.WriteString(u"Color_B"_qs, u"ColorB=FF8000"_qs);
        // An entry that cannot be read as a colour is expected back as black, rewritten in the
        // regular form.
        reg.WriteString(u"Color_C"_qs, u"not a colour"_qs);
    }
    bool shownNonNative = false;
    OnColorDialog([&](QColorDialog& d) {
        shownNonNative = d.testOption(QColorDialog::DontUseNativeDialog);
        d.reject();
    });
    // A value other than black, so that a cancelled dialog that still wrote to color would show.
    quint32 color = 0x123456;
    EXPECT_FALSE(SelectColor(nullptr, color, &Store));
    EXPECT_TRUE(shownNonNative);
    EXPECT_EQ(color, 0x123456u);

    EXPECT_EQ(ReadColor(u"Color_A"_qs), u"ColorA=0000FF"_qs);
    EXPECT_EQ(ReadColor(u"Color_B"_qs), u"ColorB=FF8000"_qs);
    EXPECT_EQ(ReadColor(u"Color_C"_qs), u"ColorC=000000"_qs);
    // D to P are the 13 entries that were not seeded; with A, B and C they make up the sixteen.
    for (char letter = 'D'; letter <= 'P'; ++letter) {
        const QString l = QString(QLatin1Char(letter));
        EXPECT_EQ(ReadColor(u"Color_"_qs + l), u"Color"_qs + l + u"=000000"_qs);
    }
}

TEST_F(EnvSelectColor, ConfirmedGivesTheColourAndKeepsChangedCustomColours) {
    OnColorDialog([](QColorDialog& d) {
        d.setCurrentColor(QColor(0x11, 0x22, 0x33));
        // Custom colours are numbered from 0, so 15 is the last one and is stored under the letter
        // P.
        QColorDialog::setCustomColor(15, QColor(0xAA, 0xBB, 0xCC));
        d.accept();
    });
    quint32 color = 0;
    EXPECT_TRUE(SelectColor(nullptr, color, &Store));
    // Red sits in the lowest byte: 0x11 + (0x22 << 8) + (0x33 << 16) = 0x332211.
    EXPECT_EQ(color, 0x332211u);
    EXPECT_EQ(ReadColor(u"Color_P"_qs), u"ColorP=CCBBAA"_qs);
}

}  // namespace
