#pragma once
// The key macro shared by every SQL editor: the recorded events and their status, recording
// from Qt's key and input-method events, replay into one widget, and the .kxmcr files.

#include <QtGlobal>

#include <memory>
#include <vector>

class QInputMethodEvent;
class QKeyEvent;
class QString;
class QWidget;

enum TkxMacroStatus { msNone, msRecording, msWaiting, msRunning };

// Message numbers of the recorded events.
inline constexpr quint32 CN_KEYDOWN = 0xBD00;   // 48384: a key went down (CharCode = virtual-key code)
inline constexpr quint32 CN_CHAR = 0xBD02;      // 48386: a typed character (CharCode = UTF-16 unit)
inline constexpr quint32 WM_IME_CHAR = 0x0286;  // 646: a character committed by an input method

// Key states of the Shift, Ctrl and Alt fields: bit 7 down, bit 0 toggled.
inline constexpr quint8 KeyStateDown = 0x80;

struct TKeyMacroData {
    quint32 Msg = 0;       // CN_KEYDOWN, CN_CHAR or WM_IME_CHAR
    quint16 CharCode = 0;  // virtual-key code or character
    qint32 KeyData = 0;    // repeat count, scan code and flags
    quint8 Shift = 0;
    quint8 Ctrl = 0;
    quint8 Alt = 0;

    friend bool operator==(const TKeyMacroData&, const TKeyMacroData&) = default;
};
using PKeyMacroData = TKeyMacroData*;

// One message as the editor received it, with the modifier keys' states at that moment.
struct TkxMacroMessage {
    quint32 Msg = 0;
    quint32 WParam = 0;
    qint32 LParam = 0;
    quint8 Shift = 0;
    quint8 Ctrl = 0;
    quint8 Alt = 0;
};

class TkxMacroList {
public:
    TkxMacroList() = default;
    virtual ~TkxMacroList();
    TkxMacroList(const TkxMacroList&) = delete;
    TkxMacroList& operator=(const TkxMacroList&) = delete;

    // Frees every record; the status stays as it is.
    virtual void Clear();
    // Records one received message: an input-method character counts one pending CN_CHAR, and
    // that CN_CHAR, when it comes, is skipped. Returns the new record, or nullptr when skipped.
    virtual PKeyMacroData Add(const TkxMacroMessage& Message);
    // Appends a copy of a record.
    PKeyMacroData Add(const TKeyMacroData& i_wMacroData);

    qsizetype Count() const { return qsizetype(FItems.size()); }
    PKeyMacroData Items(qsizetype Index) const;  // EListIndexError when out of range

    // The status changes of the editor's macro commands.
    void BeginMacroRec();    // unless recording or replaying: empty the list, status recording
    void EndMacroRec();      // recording → waiting
    void CancelMacroRec();   // recording → none, list emptied
    void CancelMacroExec();  // replaying → waiting; the replay stops after the event in progress

    TkxMacroStatus Status = msNone;
    // Input-method characters recorded whose follow-up CN_CHAR has not arrived yet.
    int FIMECharCount = 0;

private:
    std::vector<std::unique_ptr<TKeyMacroData>> FItems;
};

// Recording, called by the editor before it handles the event; both do nothing unless the
// list is recording. A key press gives CN_KEYDOWN (when the key has a virtual-key code) and a
// CN_CHAR per UTF-16 unit of its text. Returns whether anything was recorded.
bool MacroRecordKey(TkxMacroList& List, const QKeyEvent& E);
// Each committed character (UTF-16 unit) gives one WM_IME_CHAR.
void MacroRecordInputMethod(TkxMacroList& List, const QInputMethodEvent& E);

// Replays a waiting, non-empty macro into Target only, never through shortcut handling. Status is
// msRunning meanwhile and msWaiting afterwards. Returns true when every event was sent; false when
// nothing was replayed, the status was changed meanwhile (cancel), or Target went away.
bool MacroReplay(TkxMacroList& List, QWidget* Target);

// The .kxmcr files. Loading returns whether the list then holds an event; a malformed file leaves
// it empty. Saving with no events writes nothing. A file that cannot be read or written raises
// EFileError.
bool LoadMacroFile(TkxMacroList& List, const QString& FilePath);
void SaveMacroFile(TkxMacroList& List, const QString& FilePath);

// Qt key ↔ Windows virtual-key code. QtKeyToVirtualKey gives 0 for a key without one; Keypad
// selects the numeric-keypad codes. VirtualKeyToQtKey gives Qt::Key_unknown for an unknown code
// and sets Keypad for a keypad code.
quint16 QtKeyToVirtualKey(int Key, bool Keypad = false);
int VirtualKeyToQtKey(quint16 VirtualKey, bool* Keypad = nullptr);
