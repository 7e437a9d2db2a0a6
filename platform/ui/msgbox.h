#pragma once
// Message boxes driven by the Windows message-box flag words and answering with the Windows
// button ids, on QMessageBox.

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

// Button group (low four bits).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;
// Icon.
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONERROR = MB_ICONHAND;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr unsigned MB_ICONMASK = 0xF0;
// Default button, counted in the group's order.
inline constexpr unsigned MB_DEFBUTTON1 = 0x000;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFBUTTON4 = 0x300;
inline constexpr unsigned MB_DEFMASK = 0xF00;

// Button ids.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// What a flag word asks of the box.
struct TkxMsgBoxLayout {
    QList<QMessageBox::StandardButton> Buttons;  // in the group's order
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton DefaultButton = QMessageBox::NoButton;  // NoButton: none is default
    QMessageBox::StandardButton EscapeButton = QMessageBox::NoButton;   // answer to Escape and closing
};

// The layout for Flags. A group above MB_RETRYCANCEL gives OK alone, an icon value other than
// the four gives no icon, and a default button beyond the group's last gives none. Escape
// answers Cancel where there is one, OK for MB_OK, No for MB_YESNO and Abort for
// MB_ABORTRETRYIGNORE.
TkxMsgBoxLayout MsgBoxLayout(unsigned Flags);

// The Windows id of a standard button (IDOK…IDNO); 0 for any other.
int MsgBoxButtonId(QMessageBox::StandardButton Button);

// Shows a modal box with Text, Caption and the buttons, icon and default of Flags, and returns
// the id of the answer. User input is let through even inside long work.
int ShowMessageBox(const QString& Text, unsigned Flags, const QString& Caption, QWidget* Parent = nullptr);
