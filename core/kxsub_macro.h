#pragma once
// The key-macro store shared by every SQL editor: the recorded events and the status.
// Recording, replay and the macro files belong to the editor control.

#include <vector>
#include <QtGlobal>

#include <memory>

enum TkxMacroStatus { msNone, msRecording, msWaiting, msRunning };

// Message numbers of the recorded events.
inline constexpr quint32 CN_KEYDOWN = 0xBD00;
inline constexpr quint32 CN_CHAR = 0xBD02;
inline constexpr quint32 WM_IME_CHAR = 0x0286;

struct TKeyMacroData {
    quint32 Msg = 0;       // CN_KEYDOWN, CN_CHAR or WM_IME_CHAR
    quint16 CharCode = 0;  // virtual-key code or character
    qint32 KeyData = 0;    // repeat count, scan code and flags
    quint8 Shift = 0;      // key states: bit 7 down, bit 0 toggled
    quint8 Ctrl = 0;
    quint8 Alt = 0;
};
using PKeyMacroData = TKeyMacroData*;

class TkxMacroList {
public:
    TkxMacroList() = default;
    virtual ~TkxMacroList() { Clear(); }
    TkxMacroList(const TkxMacroList&) = delete;
    TkxMacroList& operator=(const TkxMacroList&) = delete;

    // Frees every record; the status stays as it is.
    virtual void Clear() { FItems.clear(); }
    // Appends a copy of a record.
    PKeyMacroData Add(const TKeyMacroData& i_wMacroData) {
        FItems.push_back(std::make_unique<TKeyMacroData>(i_wMacroData));
        return FItems.back().get();
    }

    qsizetype Count() const { return qsizetype(FItems.size()); }
    PKeyMacroData Items(qsizetype Index) const { return FItems.at(size_t(Index)).get(); }

    TkxMacroStatus Status = msNone;
    // IME characters recorded whose generated character event has not arrived yet.
    int FIMECharCount = 0;

private:
    std::vector<std::unique_ptr<TKeyMacroData>> FItems;
};
