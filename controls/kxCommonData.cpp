/*
 * Keeps two hash tables, one from session id to a connection's colours and names, the other from
 * window handle to session id. A caller that has just a window handle asks GetSessionID first and
 * takes that id to the colour getters. The tables share nothing but the id, so an entry in one can
 * exist without a partner in the other.
 */
#include "controls/kxCommonData.h"

#include <QApplication>
#include <QPalette>

#include "platform/exception.h"

TkxConnectionManager* ConnectionManager = nullptr;

bool ColorToRGB(TColor Color, TColor& Rgb) {
    // These two constants are no RGB values, so they are resolved before the range test below.
    if (Color == clBtnFace || Color == clBtnText) {
        const QColor C =
            QApplication::palette().color(Color == clBtnFace ? QPalette::Button : QPalette::ButtonText);
        Rgb = QColorToColor(C);
        return Rgb != clNone;
    }
    if (Color > 0x00FFFFFF) return false;
    Rgb = Color;
    return true;
}

void TkxConnectionManager::AddConnection(qint32 i_nHandle, qint32 i_nSessionID, const QString& i_sUser,
                                         const QString& i_sDatabase, const QString& i_sSchema,
                                         TColor i_wBackgroundColor) {
    if (i_sUser.isEmpty()) throw EArgumentException(QStringLiteral("User name [i_sUser]"));
    if (i_sDatabase.isEmpty()) throw EArgumentException(QStringLiteral("Database name [i_sDatabase]"));
    if (i_sSchema.isEmpty()) throw EArgumentException(QStringLiteral("Server name [i_sSchema]"));
    // The text colour is computed once and stored; another background passed later for a known
    // session has no effect.
    if (!FConnectionDictionary.contains(i_nSessionID))
        FConnectionDictionary.insert(i_nSessionID, {i_wBackgroundColor, GetInvertColor(i_wBackgroundColor),
                                                    i_sUser, i_sDatabase, i_sSchema, i_nSessionID});
    AddHandle(i_nHandle, i_nSessionID);
}

void TkxConnectionManager::RemoveConnection(qint32 i_nHandle, qint32 i_nSessionID) {
    RemoveHandle(i_nHandle);
    // The session's other windows still answer with this id, for which the colour getters then
    // give the defaults.
    FConnectionDictionary.remove(i_nSessionID);
}

void TkxConnectionManager::AddHandle(qint32 i_nHandle, qint32 i_nSessionID) {
    if (!FWindowDictionary.contains(i_nHandle))
        FWindowDictionary.insert(i_nHandle, {i_nHandle, i_nSessionID});
}

void TkxConnectionManager::RemoveHandle(qint32 i_nHandle) {
    FWindowDictionary.remove(i_nHandle);
}

void TkxConnectionManager::ChangeSessionID(qint32 i_nHandle, qint32 i_nSessionID) {
    // insert replaces an existing entry, which AddHandle would have kept.
    FWindowDictionary.insert(i_nHandle, {i_nHandle, i_nSessionID});
}

qint32 TkxConnectionManager::GetSessionID(qint32 i_nHandle) const {
    return FWindowDictionary.value(i_nHandle).SessionId;
}

TColor TkxConnectionManager::GetBackgroundColor(qint32 i_nSessionID) const {
    const auto It = FConnectionDictionary.constFind(i_nSessionID);
    return It == FConnectionDictionary.constEnd() ? clBtnFace : It->BackgroundColor;
}

TColor TkxConnectionManager::GetForegroundColor(qint32 i_nSessionID) const {
    const auto It = FConnectionDictionary.constFind(i_nSessionID);
    return It == FConnectionDictionary.constEnd() ? clBtnText : It->ForegroundColor;
}

TColor TkxConnectionManager::GetInvertColor(TColor i_wColor) {
    TColor Rgb = 0;
    if (!ColorToRGB(i_wColor, Rgb)) return clBtnFace;
    TColor Result = 0;
    // The mask after the subtraction keeps a wrap inside its channel: 0xFF becomes 0x9F, 0x20
    // becomes 0xC0.
    for (int Shift : {0, 8, 16}) Result |= ((((Rgb >> Shift) & 0xFF) - 0x60) & 0xFF) << Shift;
    return Result;
}

qint32 NewFormID() {
    static qint32 Last = 0;
    // Counting up before returning makes the first identity 1.
    return ++Last;
}
