#include "core/kxmacro.h"

#include "platform/exception.h"

// ---- TkxMacroList -------------------------------------------------------------------------

TkxMacroList::~TkxMacroList() {
    Clear();
}

void TkxMacroList::Clear() {
    FItems.clear();
}

PKeyMacroData TkxMacroList::Add(const TkxMacroMessage& Message) {
    if (Message.Msg == WM_IME_CHAR) {
        ++FIMECharCount;
    } else if (Message.Msg == CN_CHAR && FIMECharCount > 0) {
        // The character the platform makes from the input-method character just recorded.
        --FIMECharCount;
        return nullptr;
    }
    TKeyMacroData data;
    data.Msg = Message.Msg;
    data.CharCode = quint16(Message.WParam);
    data.KeyData = Message.LParam;
    data.Shift = Message.Shift;
    data.Ctrl = Message.Ctrl;
    data.Alt = Message.Alt;
    return Add(data);
}

PKeyMacroData TkxMacroList::Add(const TKeyMacroData& i_wMacroData) {
    FItems.push_back(std::make_unique<TKeyMacroData>(i_wMacroData));
    return FItems.back().get();
}

PKeyMacroData TkxMacroList::Items(qsizetype Index) const {
    if (Index < 0 || Index >= Count()) throw EListIndexError(int(Index));
    return FItems[size_t(Index)].get();
}

void TkxMacroList::BeginMacroRec() {
    if (Status == msRecording || Status == msRunning) return;
    Clear();
    FIMECharCount = 0;
    Status = msRecording;
}

void TkxMacroList::EndMacroRec() {
    if (Status == msRecording) Status = msWaiting;
}

void TkxMacroList::CancelMacroRec() {
    if (Status != msRecording) return;
    EndMacroRec();
    Clear();
    Status = msNone;
}

void TkxMacroList::CancelMacroExec() {
    if (Status == msRunning) Status = msWaiting;
}
