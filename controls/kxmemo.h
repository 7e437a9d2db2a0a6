#pragma once
// TkxMemo: the SQL editor control, on QScintilla.
//
// Text model: the document keeps CR LF line ends (text set, loaded or pasted is converted).
// Every index this class takes or gives is a UTF-16 index: a line break counts 2, a character
// outside the BMP counts 2. Rows are the document's logical lines. Scintilla itself works in
// UTF-8 byte positions; PosFromRowCol/RowColFromPos are the one conversion pair, and they
// read only the row concerned.
//
// The owner (the window or frame that created the editor) is kept apart from the Qt parent:
// completion requests (WM_CODEASSIST, a TkxCodeAssistEvent) go to the owner.

#include "controls/kxcodeassist.h"
#include "controls/kxmemo_search.h"
#include "core/kxmemoprop.h"
#include "platform/ui/messages.h"

#include <Qsci/qsciscintilla.h>

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class QMimeData;
class QTimer;
class TEncoding;
class TFDQuery;
class TkxMacroList;
class TkxMemo;

// The one conversion between Scintilla's UTF-8 byte positions and the program's UTF-16 places:
// a row and a UTF-16 column, read from that row's text only; indexes count a line end as 2.
int MemoPosFromRowCol(const QsciScintilla* Editor, int Row, int Col);
void MemoRowColFromPos(const QsciScintilla* Editor, int Pos, int& Row, int& Col);
int MemoIndexFromPos(const QsciScintilla* Editor, int Pos);
int MemoPosFromIndex(const QsciScintilla* Editor, int Index);

// Text with every line end (CR LF, a lone CR, a lone LF) made CR LF.
QString ToCrLf(const QString& Text);

// A file's text for the editor, CR LF line ends: a byte-order mark picks its encoding, else
// Encoding. A file that holds a NUL character or bytes not valid in its encoding raises
// EFileError naming the line, as does a file that cannot be read: the editor holds nothing it
// could not show whole.
QString ReadEditorFile(const QString& FileName, const TEncoding* Encoding);

enum TkxSelectionMode { smNormal, smBox };

// Row marks: rm0..rm9 are the user's numbered marks (each on at most one row); rm10..rm15 may be
// on any number of rows.
enum TRowMark { rm0, rm1, rm2, rm3, rm4, rm5, rm6, rm7, rm8, rm9, rm10, rm11, rm12, rm13, rm14, rm15 };
// A set of row marks: bit N stands for rmN.
using TRowMarks = quint16;
inline constexpr TRowMarks RowMarkBit(TRowMark Mark) {
    return TRowMarks(1u << int(Mark));
}

// The completion request the editor sends to its owner: WParam is the caret's x, LParam the top
// of its row, in the pixels of the editor's client area (its viewport()).
class TkxCodeAssistEvent : public TkxMessageEvent {
public:
    TkxCodeAssistEvent(TkxMemo* Memo, QPoint Point);
    ~TkxCodeAssistEvent() override;

    TkxMemo* Memo() const { return FMemo; }
    QPoint Point() const { return FPoint; }

private:
    TkxMemo* FMemo;
    QPoint FPoint;
};

// The editor's rows as a string list.
class TkxMemoLines {
public:
    explicit TkxMemoLines(TkxMemo* Memo) : FMemo(Memo) {}
    TkxMemoLines(const TkxMemoLines&) = delete;
    TkxMemoLines& operator=(const TkxMemoLines&) = delete;

    // 0 for an empty document; a text that ends with a line break has an empty last row.
    int Count() const;
    // Row Index without its line end; EListIndexError outside 0..Count()-1.
    QString Strings(int Index) const;
    QString operator[](int Index) const { return Strings(Index); }
    void SetStrings(int Index, const QString& S);

    // The whole text, CR LF between rows.
    QString Text() const;
    // The changes below work on a read-only editor too.
    // Replaces the whole text (any line ends) as one undo step.
    void SetText(const QString& S);
    // Appends a row (S may hold line ends of its own).
    void Add(const QString& S);
    void Clear();

    // Repainting stops until the matching EndUpdate; pairs nest.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Reads the file: a byte-order mark picks its encoding, else Encoding (null: the option's file
    // encoding); any line ends. The editor is then unmodified with no undo history. A file that
    // cannot be read, or holds a NUL or bytes not valid in its encoding, raises EFileError and
    // leaves the editor as it was.
    void LoadFromFile(const QString& FileName, const TEncoding* Encoding = nullptr);
    // Writes the text in Encoding (null: the option's file encoding), with its byte-order mark
    // when WriteBOM is set. A file that cannot be written raises EFileError.
    void SaveToFile(const QString& FileName, const TEncoding* Encoding = nullptr) const {
        SaveToFile(FileName, Encoding, WriteBOM);
    }
    void SaveToFile(const QString& FileName, const TEncoding* Encoding, bool WithBOM) const;

    bool WriteBOM = true;

private:
    TkxMemo* FMemo;
    int FUpdateCount = 0;
};

class TkxMemo : public QsciScintilla {
    Q_OBJECT

public:
    TkxMemo(QWidget* Parent, QObject* Owner);
    ~TkxMemo() override;

    QObject* Owner() const { return FOwner; }

    TkxMemoLines Lines;
    // Left bar settings; ZeroBase: line numbers count from 0.
    TkxMemoLeftbar Leftbar;

    // ---- Position conversion (the one pair; reads the row's text only)

    // Scintilla byte position of UTF-16 column Col of Row; Row and Col are limited to the text
    // (Col to the row's length without its line end; never inside a surrogate pair).
    int PosFromRowCol(int Row, int Col) const;
    void RowColFromPos(int Pos, int& Row, int& Col) const;
    // The same for a UTF-16 index into the whole text.
    int PosFromIndex(int Index) const;
    int IndexFromPos(int Pos) const;
    // UTF-16 index of the first character of Row.
    int RowStartIndex(int Row) const;
    // UTF-16 length of the whole text.
    int TextLength() const;

    // ---- Caret and view

    int Row() const;
    int Col() const;                     // UTF-16 characters left of the caret in its row
    void SetRowCol(int ARow, int ACol);  // caret there, nothing selected
    int TopRow() const;                  // the first row shown
    void SetTopRow(int ARow);
    // Row and UTF-16 character index of a viewport() point; false when the point lies on no row.
    bool StrInfoFromPos(QPoint Pos, int& ARow, int& Index) const;
    // The number of line numbers of the left bar: the row count, at least 1.
    int GetLineNumberCount() const;

    // ---- Selection

    TkxSelectionMode SelectionMode() const { return FSelectionMode; }
    void SetSelectionMode(TkxSelectionMode Mode);
    // Virtual space for the caret.
    bool FreeCaret() const { return FFreeCaret; }
    void SetFreeCaret(bool Value);

    // UTF-16 index of the selection's start (the caret when nothing is selected); setting it
    // moves the caret there with nothing selected.
    int SelStart() const;
    void SetSelStart(int Index);
    // UTF-16 length of the selection; setting it selects that many characters from SelStart.
    int SelLength() const;
    void SetSelLength(int Length);
    QString SelText() const;
    // Replaces the selection (line ends made CR LF) as one undo step; the caret ends after it.
    void SetSelText(const QString& S);
    // Drops the selection; the caret stays.
    void CleanSelection();
    bool HasSelection() const;

    // Caret to offset SelIndex from the start of StartRow; a line break counts 2 and an offset
    // past the row goes on into the following rows.
    void SetSelIndex(int StartRow, int SelIndex);
    // Selects whole rows SP..EP: from SP's start to (EP + 1)'s start, or to the end of the text
    // for the last row. EP past the end means the last row; SP past the end changes nothing.
    void MultiLineSelect(int SP, int EP);

    // Word selection with the delimiters: nothing when the character left of the point is a
    // delimiter, at a row's start or on an empty row. The token variants select a word too.
    void SelectWordFromCaret();
    void SelectWordFromPos(QPoint Pos);
    void SelectTokenFromCaret() { SelectWordFromCaret(); }
    void SelectTokenFromPos(QPoint Pos) { SelectWordFromPos(Pos); }
    void SelectTokenBracketFromCaret() { SelectWordFromCaret(); }
    void SelectTokenBracketFromPos(QPoint Pos) { SelectWordFromPos(Pos); }
    // The start and length (UTF-16, in Row) of the word left of and around Index; false when
    // there is none.
    static bool WordAt(const QString& RowText, int Index, int& Start, int& Length);

    // ---- Editing state

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool Value) { setReadOnly(Value); }
    bool Modified() const { return isModified(); }
    void SetModified(bool Value) { setModified(Value); }
    bool CanUndo() const { return isUndoAvailable(); }
    bool CanRedo() const { return isRedoAvailable(); }
    void Undo() { undo(); }
    void Redo() { redo(); }
    void ClearUndo();
    // Stands in for the undo window message: Redo for 1, Undo otherwise; nothing when read-only.
    void WMUndo(quintptr WParam);
    // Indent and unindent the selected rows (the caret row without a selection), one undo step.
    // A selection ending at a row's start does not take in that row.
    void SelIndent();
    void SelUnIndent();

    void BeginUpdate() { Lines.BeginUpdate(); }
    void EndUpdate() { Lines.EndUpdate(); }

    // Caret to the start of line number Line (from 1, or from 0 with Leftbar.ZeroBase), limited to
    // the text, with about ten rows of context; focuses the editor; nothing selected.
    void Jump(int Line);

    // ---- Row marks

    void PutRowMark(int ARow, TRowMark Mark);  // rm0..rm9 leave any other row first
    void DeleteRowMark(int ARow, TRowMark Mark);
    TRowMarks GetListRowMarks(int ARow) const;
    // The caret row's lowest numbered mark is removed; a row without one gets the lowest free
    // number (0 when all ten are given out).
    void SetRowMark();
    // Caret to column 0 of the next / previous row with a numbered mark; no wrap-around.
    void NextRowMark();
    void PrevRowMark();
    bool UsingRowMark() const;
    bool FwUseRowMark[10] = {};

    // ---- Completion request

    // Sends the completion request to the owner at once (nothing without an owner or during a
    // macro replay).
    void SendCodeAssistRequest();
    // The caret's point: x its left edge, y the top of its row, in viewport() pixels.
    QPoint CaretPoint() const;
    // Whether a delayed request is waiting.
    bool CodeAssistPending() const;
    // The word before the caret that the completion popup completes.
    QString GetCodeAssistToken() const;
    // Closes the completion popup, keeping its size in CASize; nothing when none is open.
    void CloseCodeAssist();

    bool CodeAssistCallOfDot = true;
    bool CodeAssistDelayShow = false;
    int CodeAssistDelayTime = 0;  // milliseconds, at most 10 s

    // ---- Focus and mouse

    TkxSelectionMode DefaultSelectMode = smNormal;
    bool DefaultCaretFreeCaret = false;
    // Set while Alt is held down; while set, a mouse drag selects a box.
    bool KeyDownAltKey = false;
    // While set, caret moves do not scroll the view.
    bool LockScrollCaret() const { return FLockScrollCaret; }
    void SetLockScrollCaret(bool Value);

    // ---- Key macros (each does nothing without a macro list)

    // The shared macro list this editor records into and replays from; not owned.
    TkxMacroList* MacroList = nullptr;
    virtual void BeginMacroRec();
    virtual void EndMacroRec();
    virtual void CancelMacroRec();
    // Replays a waiting macro into this editor (painting suspended meanwhile).
    virtual void ExecuteMacro();
    virtual void CancelMacroExec();
    // Ends a recording under way, then writes the macro; no events: no file. EFileError when the
    // file cannot be written.
    void SaveMacroFile(const QString& i_sFilePath);
    // True when the list then holds an event; a malformed file leaves the macro empty.
    bool LoadMacroFile(const QString& i_sFilePath);
    bool MacroReplaying() const;

    // ---- Search and replace

    // SearchValue, ReplaceValue, SearchOptions, NotFindMsg, Research and the current hit.
    TkxSearchState SearchState;
    void ShowSearchDialog();
    void ShowReplaceDialog();
    // 6 when a match was found (the caret on it), 7 otherwise.
    quint16 NextSearch();
    quint16 PrevSearch();
    // Removes the hit marks and the selection; i_bSearchValCrear also empties SearchValue.
    void ClearSearch(bool i_bSearchValCrear);
    // The next match of Value by Options from the selection or caret; true when found.
    bool Search(const QString& Value, TSearchOptions Options);
    // Marks every occurrence of Text on screen; empty: no marks.
    void SetHitText(const QString& Text);
    QString HitText() const { return SearchState.HitText; }
    int HitSelLength() const { return int(SearchState.HitSelLength); }
    bool HitToSelected();

    // ---- Line comments and settings

    // Toggles "--" line comments on the selected rows (the caret row without a selection), one
    // undo step; the wrap width comes from the assigned settings.
    void SelCommentOut();
    // Carries the editor settings onto this editor (font, colours, key words, bars, caret, marks).
    void Assign(const TkxMemoProp& Prop);

    // ---- Completion popup

    TkxCodeAssistSize CASize;  // the completion popup's size in this editor

    // Scintilla's marker number of a row mark.
    static int MarkerOf(TRowMark Mark) { return int(Mark); }

signals:
    void DblClick();
    void MouseWheelDown();
    void MouseWheelUp();

protected:
    bool event(QEvent* E) override;
    void keyPressEvent(QKeyEvent* E) override;
    void keyReleaseEvent(QKeyEvent* E) override;
    void focusInEvent(QFocusEvent* E) override;
    void focusOutEvent(QFocusEvent* E) override;
    void wheelEvent(QWheelEvent* E) override;
    void mousePressEvent(QMouseEvent* E) override;
    void mouseMoveEvent(QMouseEvent* E) override;
    void mouseDoubleClickEvent(QMouseEvent* E) override;
    void hideEvent(QHideEvent* E) override;
    void resizeEvent(QResizeEvent* E) override;
    void mouseReleaseEvent(QMouseEvent* E) override;
    void inputMethodEvent(QInputMethodEvent* E) override;
    // Pasted and dropped text comes in with CR LF line ends.
    QByteArray fromMimeData(const QMimeData* Source, bool& Rectangular) const override;

private:
    friend class TkxMemoLines;

    void ResetFocusState();
    void RecordMacroKey(const QKeyEvent& E);
    void RecordMacroInputMethod(const QInputMethodEvent& E);
    void StartDelayedCodeAssist();
    void DelayedCodeAssistTimeout();
    void UpdateUI(int Updated);
    // The row's text without its line end (UTF-16).
    QString RowText(int ARow) const;
    int RowCount() const;
    void SelectRange(int AnchorPos, int CaretPos);
    void SelectedRows(int& First, int& Last) const;

    QPointer<QObject> FOwner;
    TkxSelectionMode FSelectionMode = smNormal;
    bool FFreeCaret = false;
    bool FLockScrollCaret = false;
    int FLockedFirstLine = 0;
    int FLockedXOffset = 0;
    int FWheelDelta = 0;
    QTimer* FCodeAssistTimer;
    int FCodeAssistRow = -1;
    int FCodeAssistCol = -1;
};

// Selects the failing statement's rows StartRow..EndRow when nothing is selected; an existing
// selection stays. Query and Owner are not used.
void LocateSQLError(TkxMemo* Memo, TFDQuery* Query, QObject* Owner, int StartRow, int EndRow,
                    const QString& ErrorText);
