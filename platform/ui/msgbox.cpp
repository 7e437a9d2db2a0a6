/*
 * Turns a message-box flag word into a QMessageBox and its answer back into a numeric button id.
 * MsgBoxLayout decodes the word without showing anything, ShowMessageBox applies that layout and
 * runs the box, and MsgBoxButtonId translates the button pressed. The layout's escape button
 * serves twice: as Qt's escape button and as the answer when no button was recorded.
 */
#include "platform/ui/msgbox.h"

#include <QAbstractButton>
#include <QPushButton>

#include "platform/ui/escwatch.h"

TkxMsgBoxLayout MsgBoxLayout(unsigned Flags) {
    using B = QMessageBox;
    TkxMsgBoxLayout layout;
    switch (Flags & MB_TYPEMASK) {
        case MB_OKCANCEL:
            layout.Buttons = {B::Ok, B::Cancel};
            layout.EscapeButton = B::Cancel;
            break;
        case MB_ABORTRETRYIGNORE:
            layout.Buttons = {B::Abort, B::Retry, B::Ignore};
            layout.EscapeButton = B::Abort;
            break;
        case MB_YESNOCANCEL:
            layout.Buttons = {B::Yes, B::No, B::Cancel};
            layout.EscapeButton = B::Cancel;
            break;
        case MB_YESNO:
            layout.Buttons = {B::Yes, B::No};
            layout.EscapeButton = B::No;
            break;
        case MB_RETRYCANCEL:
            layout.Buttons = {B::Retry, B::Cancel};
            layout.EscapeButton = B::Cancel;
            break;
        // Takes MB_OK as well as the undefined groups 6 to 15.
        default:
            layout.Buttons = {B::Ok};
            layout.EscapeButton = B::Ok;
            break;
    }
    switch (Flags & MB_ICONMASK) {
        case MB_ICONHAND:
            layout.Icon = B::Critical;
            break;
        case MB_ICONQUESTION:
            layout.Icon = B::Question;
            break;
        case MB_ICONEXCLAMATION:
            layout.Icon = B::Warning;
            break;
        case MB_ICONASTERISK:
            layout.Icon = B::Information;
            break;
        default:
            layout.Icon = B::NoIcon;
            break;
    }
    // The field becomes an index into Buttons. MB_YESNO with MB_DEFBUTTON2 is 0x104, index 1, so
    // No is the default; MB_OKCANCEL with MB_DEFBUTTON3 gives index 2 of 2 buttons, so
    // DefaultButton stays NoButton. Without a default flag the index is 0 and the first button is
    // the default.
    const auto defaultIndex = static_cast<qsizetype>((Flags & MB_DEFMASK) >> 8);
    if (defaultIndex < layout.Buttons.size()) layout.DefaultButton = layout.Buttons[defaultIndex];
    return layout;
}

int MsgBoxButtonId(QMessageBox::StandardButton Button) {
    switch (Button) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Abort:
            return IDABORT;
        case QMessageBox::Retry:
            return IDRETRY;
        case QMessageBox::Ignore:
            return IDIGNORE;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return 0;
    }
}

int ShowMessageBox(const QString& Text, unsigned Flags, const QString& Caption, QWidget* Parent) {
    const TkxMsgBoxLayout layout = MsgBoxLayout(Flags);
    QMessageBox box(Parent);
    box.setWindowTitle(Caption);
    box.setText(Text);
    box.setIcon(layout.Icon);
    for (QMessageBox::StandardButton b : layout.Buttons) {
        QPushButton* button = box.addButton(b);
        // Without a default, Enter must not press whichever button has the focus.
        if (layout.DefaultButton == QMessageBox::NoButton) button->setAutoDefault(false);
    }
    if (layout.DefaultButton != QMessageBox::NoButton) box.setDefaultButton(layout.DefaultButton);
    box.setEscapeButton(layout.EscapeButton);

    // Declared just before exec() so that it is in force for the whole modal loop and ends when
    // the function returns.
    TkxInputAllowed allowInput;
    box.exec();
    // NoButton here means that no standard button was recorded as clicked; the escape answer then
    // keeps the result within the ids of the group instead of 0.
    const QMessageBox::StandardButton answer = box.standardButton(box.clickedButton());
    return MsgBoxButtonId(answer == QMessageBox::NoButton ? layout.EscapeButton : answer);
}
