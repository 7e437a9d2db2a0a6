#pragma once
// The registry of open connections and of the windows that belong to them: session ids, the
// connections' personal colours, and which window belongs to which session. No I/O.

#include <QHash>
#include <QString>
#include <QtGlobal>

#include "core/kxmemoprop.h"

// System colours as TColor values; ColorToRGB resolves them from the application palette.
inline constexpr TColor clBtnFace = 0x8000000F;
inline constexpr TColor clBtnText = 0x80000012;

// A TColor as a plain 0x00BBGGRR value: clBtnFace and clBtnText from the palette's Button and
// ButtonText; plain colours as they are; false for anything else.
bool ColorToRGB(TColor Color, TColor& Rgb);

struct TkxConnectionData {
    TColor BackgroundColor = clBtnFace;
    TColor ForegroundColor = clBtnText;
    QString UserName;
    QString DatabaseName;
    QString Schema;
    qint32 SessionId = 0;
};

struct TkxWindowData {
    qint32 SelfHandle = 0;
    qint32 SessionId = 0;
};

class TkxConnectionManager {
public:
    // Registers the connection of session i_nSessionID (unless that session is known already,
    // whose record then stays) and its window i_nHandle. An empty user, database or schema
    // raises EArgumentException and registers nothing.
    void AddConnection(qint32 i_nHandle, qint32 i_nSessionID, const QString& i_sUser,
                       const QString& i_sDatabase, const QString& i_sSchema, TColor i_wBackgroundColor);
    // Unregisters the window and the session; the session's other windows stay registered.
    void RemoveConnection(qint32 i_nHandle, qint32 i_nSessionID);
    // A window already registered keeps its entry.
    void AddHandle(qint32 i_nHandle, qint32 i_nSessionID);
    void RemoveHandle(qint32 i_nHandle);
    // Moves a registered window to another session, or registers it.
    void ChangeSessionID(qint32 i_nHandle, qint32 i_nSessionID);

    // 0 for a window that is not registered.
    qint32 GetSessionID(qint32 i_nHandle) const;
    bool HasSession(qint32 i_nSessionID) const { return FConnectionDictionary.contains(i_nSessionID); }
    // clBtnFace / clBtnText for an unknown session.
    TColor GetBackgroundColor(qint32 i_nSessionID) const;
    TColor GetForegroundColor(qint32 i_nSessionID) const;
    // The text colour for a background: 0x60 less in each channel, modulo 256; clBtnFace when
    // the colour cannot be resolved.
    static TColor GetInvertColor(TColor i_wColor);

private:
    QHash<qint32, TkxConnectionData> FConnectionDictionary;
    QHash<qint32, TkxWindowData> FWindowDictionary;
};

// The registry while the main window lives; the main window clears it before deleting it, and
// code that may run later (window destruction) checks it first.
extern TkxConnectionManager* ConnectionManager;

// A new window identity, unique for the program's run: connection windows and child windows
// draw from the same counter, and no identity is given twice.
qint32 NewFormID();
