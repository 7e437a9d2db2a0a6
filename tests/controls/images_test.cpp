// The shared image list: a picture for every index, greyed when disabled, drawn in place of a
// theme file that is missing; the checked state of a tool button; the dialogs that take theirs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include "controls/ffldlist.h"
#include "controls/fmemo.h"
#include "controls/kximages.h"
#include "platform/ui/imagelist.h"

namespace {

// Pixels that are not fully transparent.
int Painted(const QImage& Image) {
    // Counts each pixel with an alpha above 0, so faint edge pixels count as much as solid ones.
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) N += qAlpha(Image.pixel(X, Y)) > 0;
    return N;
}

// Fully transparent pixels are skipped, as their colour is not seen. An empty picture therefore
// passes, and the caller has to check Painted as well.
bool AllGrey(const QImage& Image) {
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) {
            const QRgb P = Image.pixel(X, Y);
            if (qAlpha(P) && (qRed(P) != qGreen(P) || qGreen(P) != qBlue(P))) return false;
        }
    return true;
}

// The fixed format makes == compare pixels rather than storage formats. QIcon may return a smaller
// pixmap than asked for, so a caller that relies on the size has to check it.
QImage Picture(const QIcon& Icon, int Size, QIcon::Mode Mode = QIcon::Normal) {
    return Icon.pixmap(Size, Mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The indexes the windows name: commands of the main window, the new-object buttons, the data
// grid frame, the column picker, the text value dialog, the definition windows, the object
// kinds and arguments.
const int UsedIndexes[] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,
                           16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  31,  32,  33,
                           34,  35,  36,  37,  38,  39,  40,  41,  42,  44,  45,  46,  47,  51,  52,  53,
                           54,  55,  57,  58,  60,  61,  64,  66,  68,  69,  75,  76,  80,  81,  82,  86,
                           87,  88,  91,  92,  93,  94,  95,  96,  98,  103, 105, 106, 107, 117, 119, 120,
                           126, 127, 128, 129, 130, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142,
                           143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158,
                           159};

TEST(Images, EveryUsedIndexHasAPictureGreyedWhenDisabled) {
    // Both lists must cover the same indexes, each at its own width.
    for (const TImageList* List : {&ObjectImages(), &ButtonImages()}) {
        const int Size = List->Width();
        for (int I : UsedIndexes) {
            SCOPED_TRACE(I);
            ASSERT_TRUE(List->HasImage(I));
            const QImage Normal = Picture(List->Icon(I), Size);
            ASSERT_EQ(Normal.size(), QSize(Size, Size));
            // A single full line paints Size pixels, so at width 20 a picture needs at least 21.
            EXPECT_GT(Painted(Normal), Size);  // more than a stray line
            const QImage Disabled = Picture(List->Icon(I), Size, QIcon::Disabled);
            EXPECT_NE(Disabled, Normal);
            EXPECT_TRUE(AllGrey(Disabled));
            // Greying may change colours but not the shape: the same number of pixels stays
            // visible.
            EXPECT_EQ(Painted(Disabled), Painted(Normal));
        }
    }
    EXPECT_EQ(ButtonImages().Width(), 20);
}

TEST(Images, ThemePicturesOwnDrawingsAndTheBadgeInPlaceOfAMissingFile) {
    // Without the theme the shared list would have no theme picture to compare, and the check on
    // index 17 below could not tell the two lists apart.
    ASSERT_TRUE(QDir(ImageThemeFolder()).exists()) << "the icon theme is needed (scripts/deps)";
    QTemporaryDir Empty;
    // No theme file is found in an empty folder, so this list shows what is drawn when files are
    // missing.
    const TImageList Without = LoadImages(Empty.path());
    const TImageList& With = ObjectImages();
    // Open (theme), table (own), 149 (a badge either way).
    for (int I : {17, 21, 28, 45, 94, 149}) {
        SCOPED_TRACE(I);
        ASSERT_TRUE(Without.HasImage(I));
        // More than 16 of the 256 pixels, so the replacement too is more than one line.
        EXPECT_GT(Painted(Picture(Without.Icon(I), 16)), 16);
    }
    // Index 17 comes from a theme file and changes when that is missing; 45 and 149 do not depend
    // on the folder and must be equal in both lists.
    EXPECT_NE(Picture(Without.Icon(17), 16), Picture(With.Icon(17), 16));
    EXPECT_EQ(Picture(Without.Icon(45), 16), Picture(With.Icon(45), 16));
    EXPECT_EQ(Picture(Without.Icon(149), 16), Picture(With.Icon(149), 16));
    // Our own drawings are in the resources.
    EXPECT_FALSE(SvgIcon({u":/icons/table.svg"_qs}).isNull());
    // When none of the files exists the icon is null rather than blank, so a caller can test for
    // it.
    EXPECT_TRUE(SvgIcon({Empty.filePath(u"none.svg"_qs)}).isNull());
}

TEST(Images, SvgIconDrawsFromTheNearestDesignSize) {
    QTemporaryDir Dir;
    // Writes a square of one colour and returns its full path. The colour tells later which file a
    // pixel was drawn from.
    auto Write = [&](const QString& Name, int Size, const char* Colour) {
        QFile F(Dir.filePath(Name));
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        // The first arg replaces every %1 with the size, which leaves %2 for the colour.
        F.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                               "viewBox=\"0 0 %1 %1\"><rect width=\"%1\" height=\"%1\" fill=\"%2\"/></svg>")
                    .arg(Size)
                    .arg(QLatin1String(Colour))
                    .toUtf8());
        return F.fileName();
    };
    // The design sizes are 16 for red and 22 for blue. The missing third file must not spoil the
    // other two.
    const QIcon I = SvgIcon({Write(u"a.svg"_qs, 16, "#ff0000"), Write(u"b.svg"_qs, 22, "#0000ff"),
                             Dir.filePath(u"missing.svg"_qs)});
    ASSERT_FALSE(I.isNull());
    EXPECT_EQ(QColor(Picture(I, 16).pixel(8, 8)), QColor(Qt::red));
    // 20 is 4 away from 16 but 2 away from 22, so blue is scaled down; 32 is above both and 22 is
    // again the nearer.
    EXPECT_EQ(QColor(Picture(I, 20).pixel(10, 10)), QColor(Qt::blue));
    EXPECT_EQ(QColor(Picture(I, 32).pixel(16, 16)), QColor(Qt::blue));
}

TEST(Images, ACheckedToolButtonLooksDifferent) {
    // Auto-raise changes how a style draws the button frame, so both kinds are checked. The button
    // is rendered by grab and need not be shown.
    for (bool Raised : {true, false}) {
        SCOPED_TRACE(Raised);
        QToolButton B;
        B.setIcon(ObjectImages().Icon(88));
        B.setAutoRaise(Raised);
        B.setCheckable(true);
        B.resize(24, 24);
        const QImage Up = B.grab().toImage();
        B.setChecked(true);
        const QImage Down = B.grab().toImage();
        EXPECT_NE(Up, Down);
    }
}

TEST(Images, TheColumnPickerAndTheTextDialogTakeTheirs) {
    TfrmFieldList Picker;
    // The number is the index in the shared list. Each button's icon is compared with that entry
    // by pixels, since two QIcon objects cannot be compared directly.
    const std::pair<QToolButton*, int> Buttons[] = {
        {Picker.btnInsAll, 31}, {Picker.btnIns, 32}, {Picker.btnDel, 33}, {Picker.btnDelAll, 34}};
    for (const auto& [Button, Image] : Buttons) {
        SCOPED_TRACE(Image);
        EXPECT_EQ(Button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_EQ(Picture(Button->icon(), 16), Picture(ObjectImages().Icon(Image), 16));
    }
    EXPECT_FALSE(Picker.windowIcon().isNull());
    TfrmMemo Memo(nullptr);
    EXPECT_EQ(Picture(Memo.windowIcon(), 16), Picture(ObjectImages().Icon(93), 16));
}

}  // namespace
