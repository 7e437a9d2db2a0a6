// The editor's key-macro commands: thin calls of the shared macro list's recorder and player.

#include "controls/kxmemo.h"
#include "core/kxmacro.h"

#include <QPointer>

// Without a macro list this is false, as if nothing were running.
bool TkxMemo::MacroReplaying() const {
    return MacroList && MacroList->Status == msRunning;
}

// Keys are passed on only in the msRecording state, so those arriving during a replay are not
// recorded.
void TkxMemo::RecordMacroKey(const QKeyEvent& E) {
    if (MacroList && MacroList->Status == msRecording) MacroRecordKey(*MacroList, E);
}

void TkxMemo::RecordMacroInputMethod(const QInputMethodEvent& E) {
    if (MacroList && MacroList->Status == msRecording) MacroRecordInputMethod(*MacroList, E);
}

void TkxMemo::BeginMacroRec() {
    if (MacroList) MacroList->BeginMacroRec();
}

void TkxMemo::EndMacroRec() {
    if (MacroList) MacroList->EndMacroRec();
}

void TkxMemo::CancelMacroRec() {
    if (MacroList) MacroList->CancelMacroRec();
}

void TkxMemo::CancelMacroExec() {
    if (MacroList) MacroList->CancelMacroExec();
}

void TkxMemo::ExecuteMacro() {
    // Starting only from msWaiting keeps a replay from being started inside another one or during
    // a recording.
    if (!MacroList || MacroList->Status != msWaiting || MacroList->Count() == 0) return;
    // The replay processes events: this editor may be closed meanwhile.
    QPointer<TkxMemo> Self(this);
    // Pairs the BeginUpdate below with EndUpdate on every way out of the replay. The guarded
    // pointer turns null when the editor is destroyed, and EndUpdate is then skipped.
    struct TUpdateScope {
        QPointer<TkxMemo>& Memo;
        ~TUpdateScope() {
            if (Memo) Memo->EndUpdate();
        }
    };
    BeginUpdate();
    TUpdateScope Scope{Self};
    MacroReplay(*MacroList, this);
}

void TkxMemo::SaveMacroFile(const QString& i_sFilePath) {
    if (MacroList) ::SaveMacroFile(*MacroList, i_sFilePath);
}

bool TkxMemo::LoadMacroFile(const QString& i_sFilePath) {
    return MacroList && ::LoadMacroFile(*MacroList, i_sFilePath);
}
