// The main window's editor commands: the Edit menu, the edit tool bar and the editors' popup
// act on the focused control through one set of handlers and enabling rules.

#include "main/fmain_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

#include "controls/kxcomctrls.h"
#include "controls/kxdbgridh.h"
#include "controls/kxdbgridv.h"
#include "controls/kxmemo.h"
#include "core/kxmacro.h"
#include "core/kxsub_format.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_text.h"
#include "main/fmain.h"
#include "main/fmain_actions.h"
#include "platform/ui/actionlist.h"
#include "platform/ui/application.h"
#include "platform/ui/customgrid.h"
#include "platform/ui/editcmd.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/msgbox.h"

namespace {

// Counted in UTF-16 units, as QString::length() gives them; a row of exactly 1000 still passes.
// The warning in FormatEditor spells the number out, so the two must change together.
constexpr int MaxFormatLineLength = 1000;
// Also inclusive and in UTF-16 units, and also repeated as text in the message of
// ConvertSelection.
constexpr int MaxConvertLength = 100000;

// Holds the replacement for the macro file dialog. It is returned by reference so that
// SetMacroFileDialogHook can assign to it, and as a local static it exists from its first use,
// whatever the order in which other globals are initialized.
TMacroFileDialogHook& MacroDialogHook() {
    static TMacroFileDialogHook Hook;
    return Hook;
}

// The order matters: the position of the chosen filter becomes FilterIndex, and
// MacroFileNameWithExtension adds .txt for index 1 and .kxmcr otherwise.
const QStringList& MacroFilters() {
    static const QStringList Filters = {u"KXマクロファイル(*.kxmcr)"_qs, u"すべてのファイル(*.*)"_qs};
    return Filters;
}

// Both macro commands ask for their file here. An installed hook answers instead of the dialog and
// gets the same request. After a cancelled dialog FileName stays empty, which the callers take as
// the sign to stop.
TMacroFileDialogAnswer RunMacroDialog(QWidget* Parent, const TMacroFileDialogRequest& Request) {
    if (MacroDialogHook()) return MacroDialogHook()(Parent, Request);
    QFileDialog Dialog(Parent, Request.Title);
    Dialog.setAcceptMode(Request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!Request.Save) Dialog.setFileMode(QFileDialog::ExistingFile);
    Dialog.setNameFilters(Request.Filters);
    if (!Request.FileName.isEmpty()) Dialog.selectFile(Request.FileName);
    TMacroFileDialogAnswer Answer;
    if (Dialog.exec() == QDialog::Accepted && !Dialog.selectedFiles().isEmpty()) {
        Answer.FileName = Dialog.selectedFiles().first();
        // indexOf gives -1 for a filter that is not in the list; that counts as the first one.
        Answer.FilterIndex = std::max<int>(0, Request.Filters.indexOf(Dialog.selectedNameFilter()));
    }
    return Answer;
}

// The SQL editor that has the keyboard focus, or nullptr.
TkxMemo* ActiveMemo() {
    // The focus may sit on a child of the editor, so the parents are searched too. The walk ends
    // at the window, and at once if nothing has the focus.
    for (QWidget* W = QApplication::focusWidget(); W && !W->isWindow(); W = W->parentWidget())
        if (auto* Memo = qobject_cast<TkxMemo*>(W)) return Memo;
    return nullptr;
}

TkxMemo* WritableMemo() {
    TkxMemo* Memo = ActiveMemo();
    return Memo && !Memo->isReadOnly() ? Memo : nullptr;
}

bool IsDataGrid(const QWidget* W) {
    return qobject_cast<const TkxDBGridV*>(W) || qobject_cast<const TkxDBGridH*>(W);
}

// The data grid that has the focus itself or through its cell editor, or nullptr.
TCustomGrid* ActiveDataGrid() {
    // With no focus the casts yield nullptr, IsDataGrid is false and the result is nullptr. Any
    // grid returned is therefore a TkxDBGridV or a TkxDBGridH, which SelectAll relies on for its
    // static_cast.
    QWidget* W = QApplication::focusWidget();
    if (auto* Editor = qobject_cast<TCustomGridInplaceEdit*>(W)) W = Editor->Grid();
    return IsDataGrid(W) ? static_cast<TCustomGrid*>(W) : nullptr;
}

bool Recording(const TkxMemo* Memo) {
    return Memo->MacroList && Memo->MacroList->Status == msRecording;
}

bool MacroWaiting(const TkxMemo* Memo) {
    return Memo->MacroList && Memo->MacroList->Status == msWaiting;
}

// Whether the text holds anything but blanks and control characters, read without copying it.
bool HasNonBlankText(TkxMemo* Memo) {
    const long Length = Memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    // The bytes are read one by one up to the first hit, so a long text usually costs little. The
    // cast to quint8 keeps the bytes of multibyte characters, 0x80 and above, from comparing as
    // negative; an ideographic space, E3 80 80 in UTF-8, thus counts as text.
    for (long Pos = 0; Pos < Length; ++Pos)
        if (quint8(Memo->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, Pos)) > 0x20) return true;
    return false;
}

// Either sign is enough: the editor's own box mode, or a rectangular selection that Scintilla
// reports while the mode is another one.
bool BoxSelected(TkxMemo* Memo) {
    return Memo->SelectionMode() == smBox || Memo->SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE);
}

// ---- Commands on the focused control

void SendUndo(bool Redo) {
    // Only the SQL editor knows a redo; any other control undoes its one step.
    if (TkxMemo* Memo = ActiveMemo()) {
        Memo->WMUndo(Redo ? 1 : 0);
        return;
    }
    SendEditCommand(QApplication::focusWidget(), TEditCommand::Undo);
}

// Clear takes its own path in the SQL editor: it removes the selection directly and so has to test
// for read-only itself. The other commands, and all commands for other controls, go through
// SendEditCommand.
void SendEdit(TEditCommand Command) {
    if (TkxMemo* Memo = ActiveMemo()) {
        if (Command != TEditCommand::Clear)
            SendEditCommand(Memo, Command);
        else if (!Memo->isReadOnly())
            Memo->removeSelectedText();
        return;
    }
    SendEditCommand(QApplication::focusWidget(), Command);
}

// An empty text counts as wholly selected; otherwise select-all in an empty cell would never get
// past the cell to the records.
bool WholeTextSelected(const QLineEdit* Editor) {
    const qsizetype Length = Editor->text().length();
    return Length == 0 || (Editor->selectionStart() == 0 && Editor->selectedText().length() == Length);
}

void SelectAll() {
    if (TCustomGrid* Grid = ActiveDataGrid()) {
        // A cell being edited first selects its whole text; then every record.
        TCustomGridInplaceEdit* Editor = Grid->InplaceEditor();
        // With "abc" in the cell and only "b" selected, the first call selects "abc" and returns;
        // the second finds the whole text selected and goes on to the records.
        if (Editor && Editor->isVisible() && !WholeTextSelected(Editor)) {
            Editor->selectAll();
            return;
        }
        if (auto* V = qobject_cast<TkxDBGridV*>(Grid))
            V->SelectAllRecords();
        else
            static_cast<TkxDBGridH*>(Grid)->SelectAllRecords();
        return;
    }
    SendEdit(TEditCommand::SelectAll);
}

// Any mode other than smNormal goes back to smNormal. KeyDownAltKey is set along with the mode, so
// that it is true exactly when box mode was switched on.
void ToggleSelectMode(TkxMemo* Memo) {
    const bool Box = Memo->SelectionMode() == smNormal;
    Memo->SetSelectionMode(Box ? smBox : smNormal);
    Memo->KeyDownAltKey = Box;
}

// Formats by selecting the range and replacing the selection. All rows are measured before
// anything changes, so one overlong row stops the command with the text and selection untouched,
// even if that row lies outside the selection.
void FormatEditor(TkxMemo* Memo) {
    const int Rows = Memo->Lines.Count();
    for (int R = 0; R < Rows; ++R) {
        // A row's UTF-8 length is never below its UTF-16 length.
        if (Memo->SendScintilla(QsciScintillaBase::SCI_LINELENGTH, R) <= MaxFormatLineLength) continue;
        // Only rows that are long in bytes are fetched as strings for the exact count. A row of
        // 400 kana takes 1200 bytes in UTF-8, fails the quick test above and passes here with 400.
        if (Memo->Lines.Strings(R).length() > MaxFormatLineLength) {
            ShowMsg(u"1行の文字数が1000文字を超えているため、整形できません。"_qs, MB_ICONWARNING);
            return;
        }
    }
    if (Memo->HasSelection()) {
        // From the start of the row on which the selection begins.
        const int End = Memo->SelStart() + Memo->SelLength();
        int Row = 0, Col = 0;
        Memo->RowColFromPos(Memo->PosFromIndex(Memo->SelStart()), Row, Col);
        const int Start = Memo->RowStartIndex(Row);
        Memo->SetSelStart(Start);
        Memo->SetSelLength(End - Start);
    } else {
        Memo->SetSelStart(0);
        Memo->SetSelLength(Memo->TextLength());
    }
    Memo->SetSelText(FormatSQL(Memo->SelText()));
}

void JumpToLine(TkxMemo* Memo) {
    // The input dialog runs its own event loop, in which the editor can be destroyed. The guard is
    // then null, and the test after the dialog keeps Memo from being used.
    QPointer<TkxMemo> Guard(Memo);
    QString Value;
    if (!InputDialog(u"行ジャンプ"_qs, u"指定行"_qs, Value, {}, 1) || !Guard) return;
    int Line = 0;
    if (ParseJumpLine(Value, Memo->Leftbar.ZeroBase, Memo->GetLineNumberCount(), Line))
        Memo->Jump(Line);
    else
        ShowMsg(u"指定行 "_qs + Value.trimmed() + u" は見つかりませんでした。"_qs, MB_ICONWARNING);
}

// Replaces the selected text by what Convert makes of it. A box selection is left alone without a
// message, because the start and length used here describe one continuous range. The length is
// checked before the text is fetched, and an exception from the conversion or the replacement ends
// in a message.
void ConvertSelection(TkxMemo* Memo, QString (*Convert)(const QString&)) {
    if (BoxSelected(Memo)) return;
    const int Start = Memo->SelStart();
    const int Length = Memo->SelLength();
    if (Length > MaxConvertLength) {
        ShowMsg(u"変換する文字列は100000文字以内にしてください。"_qs, MB_ICONWARNING);
        return;
    }
    try {
        Memo->SetSelText(Convert(Memo->SelText()));
        Memo->SetSelStart(Start);
        Memo->SetSelLength(Length);
    } catch (...) {
        ShowMsg(u"文字列の変換に失敗しました。"_qs, MB_ICONERROR);
    }
}

// ConvertSelection takes a plain function pointer, which a member function such as
// QString::toUpper does not fit; hence this wrapper and the next.
QString UpperCase(const QString& S) {
    return S.toUpper();
}

QString LowerCase(const QString& S) {
    return S.toLower();
}

// Every state but recording, including an editor that has no MacroList yet, starts a recording.
void ToggleMacroRecording(TkxMemo* Memo) {
    if (Recording(Memo))
        Memo->EndMacroRec();
    else
        Memo->BeginMacroRec();
}

// Each dialog here can outlive the editor, so Guard is tested again after the file dialog and
// after the overwrite question, before Memo is next used.
void SaveMacro(QWidget* Parent, TkxMemo* Memo) {
    QPointer<TkxMemo> Guard(Memo);
    if (Recording(Memo) && ShowMsg(u"マクロを記録中ですがマクロファイルを保存してよろしいですか？"_qs,
                                   MB_ICONWARNING | MB_YESNO) != IDYES)
        return;
    TMacroFileDialogRequest Request;
    Request.Save = true;
    Request.Title = u"名前を付けて保存"_qs;
    Request.FileName = u"KXマクロ.kxmcr"_qs;
    Request.Filters = MacroFilters();
    const TMacroFileDialogAnswer Answer = RunMacroDialog(Parent, Request);
    if (Answer.FileName.isEmpty() || !Guard) return;
    // "abc" chosen with the first filter becomes "abc.kxmcr". If the extension was already known
    // the name is unchanged, and the extra question below is skipped.
    const QString FileName = MacroFileNameWithExtension(Answer.FileName, Answer.FilterIndex);
    // The dialog asked about the name typed, not about the one with the extension added.
    if (FileName != Answer.FileName && QFileInfo::exists(FileName) &&
        ShowMsg(FileName + u" はすでに存在します。\r\n上書きしますか？"_qs, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!Guard) return;
    Memo->SaveMacroFile(FileName);
    ShowMsg(u"ファイルを出力しました。"_qs, MB_ICONINFORMATION);
}

void LoadMacro(QWidget* Parent, TkxMemo* Memo) {
    QPointer<TkxMemo> Guard(Memo);
    if (Recording(Memo) &&
        ShowMsg(u"マクロを記録中ですがマクロファイルを開いてよろしいですか？"_qs, MB_YESNO) != IDYES)
        return;
    TMacroFileDialogRequest Request;
    Request.Save = false;
    Request.Title = u"マクロを開く"_qs;
    Request.Filters = MacroFilters();
    const TMacroFileDialogAnswer Answer = RunMacroDialog(Parent, Request);
    // The recording is dropped only once a file has been chosen; cancelling the question or the
    // file dialog leaves it running.
    if (Answer.FileName.isEmpty() || !Guard) return;
    // The file replaces the recording under way.
    if (Recording(Memo)) Memo->CancelMacroRec();
    if (!Memo->LoadMacroFile(Answer.FileName))
        ShowMsg(u"キーマクロファイルを読み込めませんでした。"_qs, MB_ICONWARNING);
}

// Its action is enabled at all times, so the tests for a focused list view and a selected item
// decide here whether anything happens. The item is made current before its first column is opened
// for editing.
void RenameListItem() {
    auto* List = qobject_cast<TkxListView*>(QApplication::focusWidget());
    if (!List) return;
    if (TListItem* Item = List->Selected()) {
        List->setCurrentItem(Item);
        List->editItem(Item, 0);
    }
}

// Qt marks keys from the numeric pad with KeypadModifier. It is removed so that such a key
// compares equal to a shortcut defined without it.
QKeySequence KeyOf(const QKeyEvent* E) {
    return QKeySequence(QKeyCombination(E->modifiers() & ~Qt::KeypadModifier, Qt::Key(E->key())));
}

// The editor commands of one main window: their handlers and update handlers, and the key
// rules that Qt's shortcut handling alone would not give.
class TEditCommands : public QObject {
public:
    // The main window owns this object as its QObject parent. The clipboard is read once here and
    // again at each change, so the rule for Paste only looks at a flag. Only text counts: an image
    // alone leaves Paste disabled.
    explicit TEditCommands(TfrmMain* Main) : QObject(Main), FMain(Main), FList(new TkxActionList(Main)) {
        QClipboard* Clipboard = QApplication::clipboard();
        FClipboardText = !Clipboard->text().isEmpty();
        connect(Clipboard, &QClipboard::dataChanged, this,
                [this, Clipboard] { FClipboardText = !Clipboard->text().isEmpty(); });
        // Installed on the application, the filter sees a key event before the focused control
        // does, whichever control that is.
        qApp->installEventFilter(this);
    }

    // Handler and enabling rule of the action Name.
    void Bind(const char* Name, std::function<void()> Run, std::function<bool()> Enabled) {
        QAction* A = FMain->Action(QString::fromLatin1(Name));
        if (!A) return;
        FActions << A;
        connect(A, &QAction::triggered, this, [Run = std::move(Run)] { RunGuarded(Run); });
        FList->SetOnUpdate(A, [Enabled = std::move(Enabled)](QAction* Act) { Act->setEnabled(Enabled()); });
    }
    // A command on the editor that has the focus; nothing without one.
    void BindMemo(const char* Name, std::function<void(TkxMemo*)> Run, std::function<bool()> Enabled) {
        Bind(
            Name,
            [Run = std::move(Run)] {
                if (TkxMemo* Memo = ActiveMemo()) Run(Memo);
            },
            std::move(Enabled));
    }
    // For actions whose update sets more than the enabled state, such as a check mark or a
    // caption.
    void SetOnUpdate(const char* Name, TkxActionList::TUpdateHandler Handler) {
        FList->SetOnUpdate(FMain->Action(QString::fromLatin1(Name)), std::move(Handler));
    }
    bool ClipboardText() const { return FClipboardText; }

protected:
    // Qt sends ShortcutOverride to the focused control before it looks for a matching shortcut, so
    // actions can still be enabled or disabled in time for this very key press. Other events,
    // objects that are not widgets and widgets of other windows pass through unchanged.
    bool eventFilter(QObject* Watched, QEvent* E) override {
        if (E->type() != QEvent::ShortcutOverride || !Watched->isWidgetType()) return false;
        auto* Focus = static_cast<QWidget*>(Watched);
        if (Focus->window() != FMain) return false;
        const QKeySequence Key = KeyOf(static_cast<QKeyEvent*>(E));
        // A data grid's cell editor leaves the select-all key to the command, which selects
        // the records once the whole text is selected.
        if (auto* Editor = qobject_cast<TCustomGridInplaceEdit*>(Focus); Editor && IsDataGrid(Editor->Grid())) {
            QAction* SelectAll = FMain->Action(u"actEditSelectAll"_qs);
            if (SelectAll && SelectAll->isEnabled() && SelectAll->shortcuts().contains(Key)) return true;
        }
        // A control's own command with the key comes first: the editor commands step aside
        // until their next update.
        if (HasOwnCommand(Focus, Key))
            for (QAction* A : std::as_const(FActions))
                if (A->isEnabled() && A->shortcuts().contains(Key)) A->setEnabled(false);
        return false;
    }

private:
    // Looks for an enabled action with this key on the focused control or its parents below the
    // window. A WidgetShortcut counts only on the focused control itself, a
    // WidgetWithChildrenShortcut on any parent as well; wider contexts do not count. Were such an
    // action and an editor command both enabled, Qt would find the key ambiguous and trigger
    // neither.
    static bool HasOwnCommand(QWidget* Focus, const QKeySequence& Key) {
        for (QWidget* W = Focus; W && !W->isWindow(); W = W->parentWidget())
            for (QAction* A : W->actions()) {
                const Qt::ShortcutContext Context = A->shortcutContext();
                const bool Reaches = Context == Qt::WidgetWithChildrenShortcut ||
                                     (Context == Qt::WidgetShortcut && W == Focus);
                if (Reaches && A->isEnabled() && A->shortcuts().contains(Key)) return true;
            }
        return false;
    }

    TfrmMain* FMain;
    TkxActionList* FList;
    // Filled by Bind; these are the actions that eventFilter may disable for a key press.
    QList<QAction*> FActions;
    bool FClipboardText = false;
};

// The caption, hint and image of the recording command for its two states.
void ShowMacroRecState(QAction* A, bool Recording, const TImageList* Images) {
    const QString Caption = Recording ? u"マクロ記録終了"_qs : u"マクロ記録開始"_qs;
    // The caption doubles as the record of the state shown. Updates that bring no change stop here
    // and do not set the texts and the icon again.
    if (A->text() == Caption) return;
    const QString Hint = Recording ? u"マクロ記録終了|キーボードマクロの記録を終了します。"_qs
                                   : u"マクロ記録開始|キーボードマクロの記録を開始します。"_qs;
    const int Image = Recording ? 140 : 141;
    A->setText(Caption);
    A->setToolTip(ShortHint(Hint));
    A->setStatusTip(LongHint(Hint));
    A->setProperty("imageIndex", Image);
    if (Images) A->setIcon(Images->Icon(Image));
}

}  // namespace

// An empty hook brings the normal file dialog back.
void SetMacroFileDialogHook(TMacroFileDialogHook Hook) {
    MacroDialogHook() = std::move(Hook);
}

// With no known extension, "abc" becomes "abc.txt" for index 1 and "abc.kxmcr" for any other
// index.
QString MacroFileNameWithExtension(const QString& FileName, int FilterIndex) {
    if (IsKnownFileExt(FileName)) return FileName;
    return FileName + (FilterIndex == 1 ? u".txt"_qs : u".kxmcr"_qs);
}

// Blanks around the number are ignored, so " 12 " gives 12. Empty input, "1a" and numbers too
// large for an int fail, and Line is then left unchanged. The lowest number accepted is 0 with
// ZeroBase and 1 without; the number is returned as typed, not shifted.
bool ParseJumpLine(const QString& Input, bool ZeroBase, int LineCount, int& Line) {
    bool Ok = false;
    const int N = Input.trimmed().toInt(&Ok, 10);
    if (!Ok || N < (ZeroBase ? 0 : 1) || N > LineCount) return false;
    Line = N;
    return true;
}

// Ties each action to its handler and to the rule that enables it. The rules ask for the focused
// control at every update, so one action serves all editors, and for the general commands other
// controls too.
void TfrmMain::CreateEditCommands() {
    auto* C = new TEditCommands(this);
    // W: no editor, or a writable one.
    const auto W = [] {
        TkxMemo* Memo = ActiveMemo();
        return !Memo || !Memo->isReadOnly();
    };
    const auto Always = [] { return true; };
    // An editor has the focus, read-only or not: enough for commands that leave the text as it is.
    const auto E = [] { return ActiveMemo() != nullptr; };
    const auto M = [] { return WritableMemo() != nullptr; };
    // A writable editor with a selection, as the conversions need.
    const auto S = [] {
        TkxMemo* Memo = WritableMemo();
        return Memo && Memo->HasSelection();
    };

    C->Bind("actEditUndo", [] { SendUndo(false); }, W);
    C->Bind("actEditRedo", [] { SendUndo(true); }, W);
    C->Bind("actEditCut", [] { SendEdit(TEditCommand::Cut); }, W);
    C->Bind("actEditCopy", [] { SendEdit(TEditCommand::Copy); }, Always);
    // Two conditions: the clipboard holds text, and the focus is not in a read-only editor.
    C->Bind("actEditPaste", [] { SendEdit(TEditCommand::Paste); }, [C, W] { return C->ClipboardText() && W(); });
    C->Bind("actEditDelete", [] { SendEdit(TEditCommand::Clear); }, W);
    C->Bind("actEditSelectAll", [] { SelectAll(); }, Always);
    C->BindMemo("actEditSelectMode", ToggleSelectMode, E);
    if (QAction* A = Action(u"actEditSelectMode"_qs)) A->setCheckable(true);
    // The check mark is taken from the focused editor at each update, since every editor has its
    // own mode and the focus can move between them.
    C->SetOnUpdate("actEditSelectMode", [](QAction* A) {
        TkxMemo* Memo = ActiveMemo();
        A->setEnabled(Memo);
        A->setChecked(Memo && Memo->SelectionMode() == smBox);
    });
    C->BindMemo("actEditFind", [](TkxMemo* Memo) { Memo->ShowSearchDialog(); }, E);
    C->BindMemo("actEditFindNext", [](TkxMemo* Memo) { Memo->NextSearch(); }, E);
    C->BindMemo("actEditFindPrev", [](TkxMemo* Memo) { Memo->PrevSearch(); }, E);
    C->BindMemo("actEditFindClear", [](TkxMemo* Memo) { Memo->ClearSearch(true); }, E);
    C->BindMemo("actEditReplace", [](TkxMemo* Memo) { Memo->ShowReplaceDialog(); }, M);
    C->BindMemo("actEditJump", JumpToLine, E);
    C->BindMemo("actEditUpperCase", [](TkxMemo* Memo) { ConvertSelection(Memo, UpperCase); }, S);
    C->BindMemo("actEditLowerCase", [](TkxMemo* Memo) { ConvertSelection(Memo, LowerCase); }, S);
    C->BindMemo("actEditHanToZen", [](TkxMemo* Memo) { ConvertSelection(Memo, ToFullWidth); }, S);
    C->BindMemo("actEditZenToHan", [](TkxMemo* Memo) { ConvertSelection(Memo, ToHalfWidth); }, S);
    // C: a writable editor; in box mode only with a selection.
    const auto Rows = [] {
        TkxMemo* Memo = WritableMemo();
        return Memo && (Memo->SelectionMode() == smNormal || Memo->HasSelection());
    };
    C->BindMemo("actEditIndentF", [](TkxMemo* Memo) { Memo->SelIndent(); }, Rows);
    C->BindMemo("actEditIndentR", [](TkxMemo* Memo) { Memo->SelUnIndent(); }, Rows);
    C->BindMemo("actEditComment", [](TkxMemo* Memo) { Memo->SelCommentOut(); }, Rows);
    // FormatEditor works on one continuous range, so box mode is ruled out. The text scan comes
    // last and is skipped when a cheaper test has already failed.
    C->BindMemo("actEditFormat", FormatEditor, [] {
        TkxMemo* Memo = WritableMemo();
        return Memo && Memo->SelectionMode() == smNormal && HasNonBlankText(Memo);
    });

    C->BindMemo("actEditMacroRec", ToggleMacroRecording, M);
    // Without a writable editor the command shows its start caption and is disabled.
    C->SetOnUpdate("actEditMacroRec", [this](QAction* A) {
        TkxMemo* Memo = WritableMemo();
        ShowMacroRecState(A, Memo && Recording(Memo), imgMain());
        A->setEnabled(Memo);
    });
    C->BindMemo(
        "actEditMacroExec",
        [](TkxMemo* Memo) {
            // Tested again here because the status can change between the last update and the
            // trigger.
            if (MacroWaiting(Memo)) Memo->ExecuteMacro();
        },
        [] {
            TkxMemo* Memo = WritableMemo();
            return Memo && MacroWaiting(Memo);
        });
    C->BindMemo(
        "actEditMacroSave", [this](TkxMemo* Memo) { SaveMacro(this, Memo); },
        [] {
            TkxMemo* Memo = WritableMemo();
            return Memo && MacroWaiting(Memo) && Memo->MacroList->Count() > 0;
        });
    // Stays available during a recording; LoadMacro then asks first.
    C->BindMemo("actEditMacroLoad", [this](TkxMemo* Memo) { LoadMacro(this, Memo); }, M);
    C->Bind("actEditRename", RenameListItem, Always);

    // The Edit menu's macro item answers Ctrl+M as well.
    if (QAction* Exec = Action(u"actEditMacroExec"_qs)) {
        // This second action has no enabling rule of its own. It asks for the state of Exec when
        // the key is pressed, so Ctrl+M runs the macro only when the menu item could. With Exec as
        // the context object, the connection ends if Exec is destroyed.
        auto* Key = new QAction(this);
        Key->setObjectName(u"actEditMacroExecMenuKey"_qs);
        Key->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
        addAction(Key);
        connect(Key, &QAction::triggered, Exec, [Exec] {
            if (Exec->isEnabled()) Exec->trigger();
        });
    }
}
