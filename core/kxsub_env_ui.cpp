/*
 * Lets the user pick a colour and places windows on the desktop, with the registry store keeping
 * state between sessions. SelectColor loads the custom colours, runs the dialog and stores the
 * colours again. For windows, LoadFormPlacement reads what SaveFormPlacement wrote and passes it
 * to PlaceForm, which collects the screen and main window geometry for the pure calculation in
 * PlaceFormPos. Colours are held with red in the lowest byte, so they are taken apart and put
 * together byte by byte.
 */
#include <QColorDialog>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

#include <cmath>

#include "core/kxmainintf.h"
#include "core/kxreg.h"
#include "core/kxsub_env.h"
#include "core/kxsub_options.h"

namespace {

const QString ColorsKey = u"\\Software\\Maravel\\KXP24\\COLORS"_qs;
constexpr int CustomColorCount = 16;

// Index 0 gives A and index 15 gives P, the last of the sixteen custom colours.
QChar ColorLetter(int Index) {
    return QChar(u'A' + Index);
}

// "ColorA=BBGGRR" (hex of 0x00BBGGRR); black when it cannot be read.
QColor ParseCustomColor(const QString& Text) {
    static const QRegularExpression form(u"^Color[A-Za-z]=([0-9A-Fa-f]{1,6})$"_qs);
    const QRegularExpressionMatch m = form.match(Text.trimmed());
    if (!m.hasMatch()) return Qt::black;
    const uint bgr = m.captured(1).toUInt(nullptr, 16);
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Writes the form ParseCustomColor reads. Pure red at index 0 becomes ColorA=0000FF, because red
// sits in the lowest byte.
QString CustomColorText(int Index, const QColor& Color) {
    const uint bgr = uint(Color.red()) | (uint(Color.green()) << 8) | (uint(Color.blue()) << 16);
    return u"Color"_qs + ColorLetter(Index) + u'=' + u"%1"_qs.arg(bgr, 6, 16, QLatin1Char('0')).toUpper();
}

// The union of the screen rectangles; it can start at negative coordinates when a screen lies left
// of or above the primary one.
QRect DesktopRect() {
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens()) desktop |= screen->geometry();
    return desktop;
}

}  // namespace

bool SelectColor(QWidget* Owner, quint32& Color, TRegStore* Store) {
    QColorDialog dialog(Owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    {
        // The block closes this registry object before the dialog opens, so the key is not held
        // while the user chooses.
        TkxRegistry reg(Store);
        if (reg.OpenKey(ColorsKey, true)) {
            for (int i = 0; i < CustomColorCount; ++i) {
                const QString letter = ColorLetter(i);
                const QString text =
                    reg.GetString(u"Color_"_qs + letter, u"Color"_qs + letter + u"=000000"_qs);
                QColorDialog::setCustomColor(i, ParseCustomColor(text));
            }
        }
    }
    // A value with bits above the lower 24 is not a plain colour, so the dialog keeps its own
    // initial colour.
    if (Color <= 0xFFFFFF)
        dialog.setCurrentColor(
            QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF)));

    const bool chosen = dialog.exec() == QDialog::Accepted;
    if (chosen) {
        const QColor c = dialog.selectedColor();
        Color = quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
    }

    // This runs after a cancelled dialog too, so custom colours defined there are kept even when
    // no colour was chosen.
    TkxRegistry reg(Store);
    if (reg.OpenKey(ColorsKey, true)) {
        try {
            for (int i = 0; i < CustomColorCount; ++i)
                reg.WriteString(u"Color_"_qs + ColorLetter(i),
                                CustomColorText(i, QColorDialog::customColor(i)));
        } catch (const ERegistryException&) {
            // Custom colours are a convenience; a refused write loses only them.
        }
    }
    return chosen;
}

QPoint PlaceFormPos(const QRect& Desktop, const std::optional<QRect>& MainWindow, const QSize& FormSize,
                    int Top, int Left) {
    // The desktop's right and bottom edges are part of it.
    const bool saved = !(Top == -1 && Left == -1);
    // A saved position counts only while its top left corner still lies on the desktop, for
    // instance not after a screen was removed.
    if (saved && Top >= Desktop.top() && Top <= Desktop.top() + Desktop.height() && Left >= Desktop.left() &&
        Left <= Desktop.left() + Desktop.width())
        return QPoint(Left, Top);
    if (!MainWindow)
        return QPoint((Desktop.width() - FormSize.width()) / 2, (Desktop.height() - FormSize.height()) / 2);
    const QRect& m = *MainWindow;
    // Truncation goes towards zero: with a main window at top 50 and height 100 and a form 201
    // high, the offset is -50.5, cut to -50, and the form lands at top 0.
    const int top = m.top() + int(std::trunc(m.height() / 2.0 - FormSize.height() / 2.0));
    const int left = m.left() + int(std::trunc(m.width() / 2.0 - FormSize.width() / 2.0));
    return QPoint(left, top);
}

void PlaceForm(QWidget* Form, int Top, int Left) {
    if (!Form) return;
    std::optional<QRect> mainWindow;
    if (GlobalMainWindow) {
        const QWidget* main = GlobalMainWindow->Form();
        // The main window cannot be centred on itself, so it is treated as if there were none.
        if (main && main != Form) mainWindow = main->frameGeometry();
    }
    Form->move(PlaceFormPos(DesktopRect(), mainWindow, Form->frameGeometry().size(), Top, Left));
}

void LoadFormPlacement(QWidget* Form, const QString& SubKey) {
    TkxRegistry Reg;
    if (!Reg.OpenKey(SettingsKeyPath(SubKey), false)) {
        PlaceForm(Form, -1, -1);
        return;
    }
    // A missing value falls back to the form's present one, so a partly filled key still works.
    const int Left = Reg.GetInteger(u"Left"_qs, Form->x());
    const int Top = Reg.GetInteger(u"Top"_qs, Form->y());
    // The size has to be set before PlaceForm, which centres by the frame size.
    Form->resize(Reg.GetInteger(u"Width"_qs, Form->width()), Reg.GetInteger(u"Height"_qs, Form->height()));
    PlaceForm(Form, Top, Left);
}

void SaveFormPlacement(const QWidget* Form, const QString& SubKey) {
    TkxRegistry Reg;
    Reg.OpenKey(SettingsKeyPath(SubKey), true);  // when that fails, the first write raises
    Reg.WriteInteger(u"Left"_qs, Form->x());
    Reg.WriteInteger(u"Top"_qs, Form->y());
    Reg.WriteInteger(u"Width"_qs, Form->width());
    Reg.WriteInteger(u"Height"_qs, Form->height());
    Reg.CloseKey();  // raises when the file cannot be written
}
