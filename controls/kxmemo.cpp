/*
 * Implements the program's text editor on top of QsciScintilla, together with its line access and
 * file loading. Scintilla counts UTF-8 bytes while callers use rows, UTF-16 columns and UTF-16
 * indexes, so caret, selection and search positions pass through the Memo... conversion functions.
 * Text that is loaded, set, added or pasted goes through ToCrLf first. Completion requests travel
 * as an event to FOwner, at once or through a timer that a caret move cancels. Input handlers
 * record macros, turn box mode into Scintilla's Alt gestures and close the completion popup before
 * the view changes.
 */
#include "controls/kxmemo.h"

#include "controls/kxmemo_comment.h"
#include "controls/kxmemo_prop.h"
#include "core/kxsub_env.h"
#include "platform/encoding/encoding.h"
#include "platform/exception.h"
#include "platform/inifile/fileerror.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// In milliseconds; longer settings of CodeAssistDelayTime are cut to this.
constexpr int MaxCodeAssistDelay = 10000;
// Bits 0 to 9, for rm0 to rm9. The masks go to Scintilla unchanged, so they rely on row mark N
// having marker number N.
constexpr TRowMarks NumberedMarks = 0x03FF;
constexpr TRowMarks AllMarks = 0xFFFF;

// UTF-16 units of the UTF-8 character that starts with byte B.
int UnitsOfLead(unsigned char B) {
    // Four-byte characters lie beyond U+FFFF and take a surrogate pair in UTF-16; the shorter ones
    // take one unit. A lead byte of 0xE3 therefore counts 1 and 0xF0 counts 2.
    return (B & 0xF8) == 0xF0 ? 2 : 1;
}
// Bytes of the UTF-8 character that starts with byte B (a stray byte counts alone).
int BytesOfLead(unsigned char B) {
    if (B < 0x80) return 1;
    if ((B & 0xE0) == 0xC0) return 2;
    if ((B & 0xF0) == 0xE0) return 3;
    if ((B & 0xF8) == 0xF0) return 4;
    return 1;
}

// The lines are changed by the program also in a read-only editor.
class TReadOnlyLift {
public:
    // Remembers the state found here and restores it when the scope ends, also through an
    // exception. A nested lift finds the editor writable and does nothing, so only the outer one
    // locks it again.
    explicit TReadOnlyLift(QsciScintilla* Editor) : FEditor(Editor), FReadOnly(Editor->isReadOnly()) {
        if (FReadOnly) FEditor->setReadOnly(false);
    }
    ~TReadOnlyLift() {
        if (FReadOnly) FEditor->setReadOnly(true);
    }
    TReadOnlyLift(const TReadOnlyLift&) = delete;
    TReadOnlyLift& operator=(const TReadOnlyLift&) = delete;

private:
    QsciScintilla* FEditor;
    bool FReadOnly;
};

}  // namespace

QString ToCrLf(const QString& Text) {
    // Text without line ends, the usual case for single rows, is returned without building a new
    // string.
    if (!Text.contains(u'\r') && !Text.contains(u'\n')) return Text;
    QString R;
    R.reserve(Text.size() + Text.size() / 16 + 2);
    const qsizetype N = Text.size();
    for (qsizetype I = 0; I < N; ++I) {
        const QChar C = Text.at(I);
        if (C == u'\r') {
            R += u"\r\n"_s;
            // Skips the LF of a CR LF pair so that it is not doubled: "a\rb\r\nc\n" becomes
            // "a\r\nb\r\nc\r\n".
            if (I + 1 < N && Text.at(I + 1) == u'\n') ++I;
        } else if (C == u'\n') {
            R += u"\r\n"_s;
        } else {
            R += C;
        }
    }
    return R;
}

namespace {

// The line number (from 1) of the character that follows Before, a text of any line ends.
int LineAfter(const QString& Before) {
    return int(ToCrLf(Before).count(u'\n')) + 1;
}

}  // namespace

QString ReadEditorFile(const QString& FileName, const TEncoding* Encoding) {
    const QByteArray Content = ReadFileBytes(FileName);
    // The result is the number of leading bytes to skip, so the offsets below count from the start
    // of Body and not of the file.
    const qsizetype Mark = TEncoding::GetBufferEncoding(Content, Encoding);
    const QByteArray Body = Content.mid(Mark);
    const qsizetype Bad = Encoding->InvalidByteOffset(Body);
    if (Bad >= 0) {
        // Just the part before the bad byte is decoded, and lines are counted in the decoded text,
        // because a line end need not be a single byte in every encoding.
        const int Line = LineAfter(Encoding->GetString(Body.left(Bad)));
        throw EFileError(EFileError::foRead, FileName,
                         u"%1行目に、文字コード %2 では読めないバイト (0x%3) があります。"_s.arg(Line)
                             .arg(Encoding->EncodingName())
                             .arg(QString::fromLatin1(Body.mid(Bad, 1).toHex().toUpper())));
    }
    const QString Text = Encoding->GetString(Body);
    // A NUL has to be refused here: SetText hands the text to SCI_SETTEXT as a NUL-terminated
    // string, so everything after it would be lost, and a later save would write the shortened
    // text.
    if (const qsizetype Nul = Text.indexOf(QChar(u'\0')); Nul >= 0)
        throw EFileError(
            EFileError::foRead, FileName,
            u"%1行目にNUL文字 (0x00) があります。テキストファイルではない可能性があります。"_s.arg(
                LineAfter(Text.left(Nul))));
    return ToCrLf(Text);
}

// ---- TkxCodeAssistEvent

TkxCodeAssistEvent::TkxCodeAssistEvent(TkxMemo* Memo, QPoint Point)
    : TkxMessageEvent(WM_CODEASSIST, quintptr(qintptr(Point.x())), qintptr(Point.y())),
      FMemo(Memo),
      FPoint(Point) {}
TkxCodeAssistEvent::~TkxCodeAssistEvent() = default;

// ---- TkxMemoLines

int TkxMemoLines::Count() const {
    // Scintilla has one line even in an empty document. Here an empty text has no lines, so
    // Strings(0) throws on it.
    if (FMemo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) == 0) return 0;
    return FMemo->RowCount();
}

QString TkxMemoLines::Strings(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListIndexError(Index);
    return FMemo->RowText(Index);
}

void TkxMemoLines::SetStrings(int Index, const QString& S) {
    if (Index < 0 || Index >= Count()) throw EListIndexError(Index);
    // S may contain line ends; the one row then becomes several and the rows below move down.
    const QByteArray B = ToCrLf(S).toUtf8();
    TReadOnlyLift Lift(FMemo);
    // The target covers the row without its line end, so the break to the next row survives.
    // Working through the target leaves the replacement independent of the current selection.
    FMemo->SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART,
                         FMemo->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, Index));
    FMemo->SendScintilla(QsciScintillaBase::SCI_SETTARGETEND,
                         FMemo->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, Index));
    FMemo->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, (unsigned long)B.size(), B.constData());
}

QString TkxMemoLines::Text() const {
    // Straight from the document's buffer: a long text is not copied twice on the way.
    const auto Length = qsizetype(FMemo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    if (Length == 0) return QString();
    // The pointer is valid only until the document changes, so the text is converted at once and
    // the pointer is not kept.
    const auto* P = reinterpret_cast<const char*>(
        FMemo->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, 0, long(Length)));
    return QString::fromUtf8(P, Length);
}

void TkxMemoLines::SetText(const QString& S) {
    const QByteArray B = ToCrLf(S).toUtf8();
    TReadOnlyLift Lift(FMemo);
    FMemo->SendScintilla(QsciScintillaBase::SCI_SETTEXT, B.constData());
}

void TkxMemoLines::Add(const QString& S) {
    const QString Row = ToCrLf(S);
    TReadOnlyLift Lift(FMemo);
    // The line end goes before the new row, not after it, so the text never gets an empty last
    // row. An empty document needs no separator.
    if (FMemo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) == 0)
        FMemo->append(Row);
    else
        FMemo->append(u"\r\n"_s + Row);
}

void TkxMemoLines::Clear() {
    TReadOnlyLift Lift(FMemo);
    FMemo->clear();
}

void TkxMemoLines::BeginUpdate() {
    // Calls may be nested: only the outermost pair switches painting off and on.
    if (FUpdateCount++ == 0) FMemo->viewport()->setUpdatesEnabled(false);
}

void TkxMemoLines::EndUpdate() {
    // A surplus call is ignored, which keeps the counter from going below zero.
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) {
        FMemo->viewport()->setUpdatesEnabled(true);
        FMemo->viewport()->update();
    }
}

void TkxMemoLines::LoadFromFile(const QString& FileName, const TEncoding* Encoding) {
    // The file is read and checked before the text is touched, so an exception leaves the old
    // content in place.
    SetText(ReadEditorFile(FileName, Encoding ? Encoding : GetFileEncoding()));
    // Without this, an undo after loading would bring back the text of the previous file.
    FMemo->ClearUndo();
    FMemo->setModified(false);
}

void TkxMemoLines::SaveToFile(const QString& FileName, const TEncoding* Encoding, bool WithBOM) const {
    const TEncoding* Enc = Encoding ? Encoding : GetFileEncoding();
    const QString S = Text();
    const QByteArray Content = WithBOM ? TEncoding::EncodeText(S, Enc) : Enc->GetBytes(S);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
    // keeps the old file. The modified flag is not reset here; that is left to the caller.
    QSaveFile F(FileName);
    if (!F.open(QIODevice::WriteOnly)) throw EFileError(EFileError::foWrite, FileName, F.errorString());
    if (F.write(Content) != Content.size() || !F.commit())
        throw EFileError(EFileError::foWrite, FileName, F.errorString());
}

// ---- TkxMemo

TkxMemo::TkxMemo(QWidget* Parent, QObject* Owner) : QsciScintilla(Parent), Lines(this), FOwner(Owner) {
    // Every position conversion below reads the document's buffer as UTF-8 and depends on this.
    setUtf8(true);
    setEolMode(EolWindows);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1);
    // Lets Scintilla keep the UTF-16 start of each line, which the index conversions ask for.
    SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, (unsigned long)SC_LINECHARACTERINDEX_UTF16);
    // Scintilla makes a box selection when Alt is held. The key and mouse handlers below add Alt
    // to events to get boxes in box mode.
    SendScintilla(SCI_SETRECTANGULARSELECTIONMODIFIER, (unsigned long)SCMOD_ALT);
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, (unsigned long)SCVS_RECTANGULARSELECTION);

    // Completion belongs to the owner window: no built-in lists, tips or keys for them.
    setAutoCompletionSource(AcsNone);
    setAutoCompletionThreshold(-1);
    setCallTipsStyle(CallTipsNone);
    const int CtrlSpace = QKeyCombination(Qt::CTRL, Qt::Key_Space).toCombined();
    for (QsciCommand* C : standardCommands()->commands()) {
        if (C->key() == CtrlSpace || C->key() == Qt::Key_F6) C->setKey(0);
        if (C->alternateKey() == CtrlSpace || C->alternateKey() == Qt::Key_F6) C->setAlternateKey(0);
    }

    // Row marks: rm0..rm9 show their digit, the others are defined by their users.
    for (int N = 0; N <= 9; ++N) markerDefine(char('0' + N), MarkerOf(TRowMark(N)));
    for (int N = 10; N <= 15; ++N) markerDefine(Invisible, MarkerOf(TRowMark(N)));
    setMarginType(1, SymbolMargin);
    setMarginWidth(1, 16);
    // The margin shows the sixteen row marks only; other markers stay out of it.
    setMarginMarkerMask(1, AllMarks);

    FCodeAssistTimer = new QTimer(this);
    FCodeAssistTimer->setSingleShot(true);
    FCodeAssistTimer->setTimerType(Qt::PreciseTimer);
    connect(FCodeAssistTimer, &QTimer::timeout, this, &TkxMemo::DelayedCodeAssistTimeout);
    // Moving away from the place where the wait began cancels the request. StartDelayedCodeAssist
    // runs after the dot is inserted, so the caret move of the dot itself does not count.
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this] {
        if (FCodeAssistTimer->isActive() && (Row() != FCodeAssistRow || Col() != FCodeAssistCol))
            FCodeAssistTimer->stop();
    });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &TkxMemo::UpdateUI);
    // Scrolling with the bars closes the completion popup.
    for (QScrollBar* Bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(Bar, &QAbstractSlider::actionTriggered, this, [this] { CloseCodeAssist(); });
}

TkxMemo::~TkxMemo() {
    EndMacroRec();
    CancelMacroExec();
}

// ---- Position conversion

int TkxMemo::RowCount() const {
    return int(SendScintilla(SCI_GETLINECOUNT));
}

QString TkxMemo::RowText(int ARow) const {
    const int Start = int(SendScintilla(SCI_POSITIONFROMLINE, ARow));
    // This position lies before the CR LF, so the returned row carries no line end.
    const int End = int(SendScintilla(SCI_GETLINEENDPOSITION, ARow));
    if (End <= Start) return QString();
    const auto* P = reinterpret_cast<const char*>(SendScintilla(SCI_GETRANGEPOINTER, Start, End - Start));
    return QString::fromUtf8(P, End - Start);
}

// ---- The one conversion pair: row + UTF-16 column <-> byte position, by the row's text

namespace {

void EnsureUtf16LineIndex(const QsciScintilla* E) {
    // Scintilla counts the allocations of this index, so it is requested only when absent. The
    // check is repeated on each use because E can be an editor that TkxMemo's constructor did not
    // set up.
    if (!(E->SendScintilla(QsciScintillaBase::SCI_GETLINECHARACTERINDEX) &
          QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16))
        E->SendScintilla(QsciScintillaBase::SCI_ALLOCATELINECHARACTERINDEX,
                         (unsigned long)QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
}

int MemoRowStartIndex(const QsciScintilla* E, int ARow) {
    EnsureUtf16LineIndex(E);
    ARow = std::clamp(ARow, 0, int(E->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT)) - 1);
    // Line ends count as two units each: in "ab\r\ncd" row 1 starts at index 4.
    return int(E->SendScintilla(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, ARow,
                                long(QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16)));
}

}  // namespace

int MemoPosFromRowCol(const QsciScintilla* E, int ARow, int ACol) {
    using B = QsciScintillaBase;
    // Rows and columns out of range are pulled in: a row past the end means the last one, and a
    // column past the row's text gives the row's end.
    ARow = std::clamp(ARow, 0, int(E->SendScintilla(B::SCI_GETLINECOUNT)) - 1);
    const int Start = int(E->SendScintilla(B::SCI_POSITIONFROMLINE, ARow));
    const int End = int(E->SendScintilla(B::SCI_GETLINEENDPOSITION, ARow));
    if (ACol <= 0 || End <= Start) return Start;
    const auto* P =
        reinterpret_cast<const unsigned char*>(E->SendScintilla(B::SCI_GETRANGEPOINTER, Start, End - Start));
    int Byte = 0, Units = 0;
    const int Len = End - Start;
    while (Byte < Len) {
        const int U = UnitsOfLead(P[Byte]);
        // A column between the halves of a surrogate pair stops before the character, so the
        // position never splits it. For a row "aあb", column 2 passes 1 + 3 bytes and gives byte 4.
        if (Units + U > ACol) break;
        Units += U;
        // The limit keeps a sequence cut off at the row's end from leading past the row.
        Byte += std::min(BytesOfLead(P[Byte]), Len - Byte);
        if (Units == ACol) break;
    }
    return Start + Byte;
}

void MemoRowColFromPos(const QsciScintilla* E, int Pos, int& ARow, int& ACol) {
    using B = QsciScintillaBase;
    Pos = std::clamp(Pos, 0, int(E->SendScintilla(B::SCI_GETLENGTH)));
    ARow = int(E->SendScintilla(B::SCI_LINEFROMPOSITION, Pos));
    const int Start = int(E->SendScintilla(B::SCI_POSITIONFROMLINE, ARow));
    ACol = 0;
    if (Pos <= Start) return;
    const auto* P =
        reinterpret_cast<const unsigned char*>(E->SendScintilla(B::SCI_GETRANGEPOINTER, Start, Pos - Start));
    // The reverse walk of MemoPosFromRowCol, over just the bytes from the row's start to Pos. Four
    // bytes into "aあb" gives column 2.
    int Byte = 0;
    const int Len = Pos - Start;
    while (Byte < Len) {
        ACol += UnitsOfLead(P[Byte]);
        Byte += BytesOfLead(P[Byte]);
    }
}

int MemoIndexFromPos(const QsciScintilla* E, int Pos) {
    int R = 0, C = 0;
    MemoRowColFromPos(E, Pos, R, C);
    return MemoRowStartIndex(E, R) + C;
}

int MemoPosFromIndex(const QsciScintilla* E, int Index) {
    EnsureUtf16LineIndex(E);
    // The upper bound is the document's length in UTF-16 units, obtained by converting its byte
    // length.
    Index =
        std::clamp(Index, 0, MemoIndexFromPos(E, int(E->SendScintilla(QsciScintillaBase::SCI_GETLENGTH))));
    // Finds the row first, then treats the rest as a column. In "ab\r\ncd" index 5 is on row 1,
    // which starts at 4, so the column is 1.
    const int R = int(E->SendScintilla(QsciScintillaBase::SCI_LINEFROMINDEXPOSITION, Index,
                                       long(QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16)));
    // An offset inside the line end stays before it.
    return MemoPosFromRowCol(E, R, Index - MemoRowStartIndex(E, R));
}

int TkxMemo::PosFromRowCol(int ARow, int ACol) const {
    return MemoPosFromRowCol(this, ARow, ACol);
}

void TkxMemo::RowColFromPos(int Pos, int& ARow, int& ACol) const {
    MemoRowColFromPos(this, Pos, ARow, ACol);
}

int TkxMemo::RowStartIndex(int ARow) const {
    return MemoRowStartIndex(this, ARow);
}

int TkxMemo::IndexFromPos(int Pos) const {
    return MemoIndexFromPos(this, Pos);
}

int TkxMemo::TextLength() const {
    return IndexFromPos(int(SendScintilla(SCI_GETLENGTH)));
}

int TkxMemo::PosFromIndex(int Index) const {
    return MemoPosFromIndex(this, Index);
}

// ---- Caret and view

int TkxMemo::Row() const {
    int R = 0, C = 0;
    RowColFromPos(int(SendScintilla(SCI_GETCURRENTPOS)), R, C);
    return R;
}

int TkxMemo::Col() const {
    int R = 0, C = 0;
    RowColFromPos(int(SendScintilla(SCI_GETCURRENTPOS)), R, C);
    return C;
}

void TkxMemo::SelectRange(int AnchorPos, int CaretPos) {
    // SCI_SETSELECTION takes the caret first and the anchor second, the reverse of this method's
    // parameters. It also drops additional selections.
    SendScintilla(SCI_SETSELECTION, (unsigned long)CaretPos, long(AnchorPos));
    if (!FLockScrollCaret) SendScintilla(SCI_SCROLLCARET);
}

void TkxMemo::SetRowCol(int ARow, int ACol) {
    const int Pos = PosFromRowCol(ARow, ACol);
    SelectRange(Pos, Pos);
}

int TkxMemo::TopRow() const {
    // Scintilla counts the first visible line in display lines, which differ from document rows
    // when lines are wrapped or hidden, hence the conversion here and in SetTopRow.
    return int(SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE)));
}

void TkxMemo::SetTopRow(int ARow) {
    ARow = std::clamp(ARow, 0, RowCount() - 1);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, SendScintilla(SCI_VISIBLEFROMDOCLINE, ARow));
}

bool TkxMemo::StrInfoFromPos(QPoint Pos, int& ARow, int& Index) const {
    if (Lines.Count() == 0) return false;
    // Scintilla gives the nearest text position even for a point below the last row. The height
    // test at the end rejects such points, while a point to the right of a row's text still counts
    // as that row. ARow and Index may have been set even when the result is false.
    const int P = int(SendScintilla(SCI_POSITIONFROMPOINT, (unsigned long)Pos.x(), long(Pos.y())));
    if (P < 0) return false;
    RowColFromPos(P, ARow, Index);
    const int Top = int(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, long(P)));
    const int Height = int(SendScintilla(SCI_TEXTHEIGHT, ARow));
    return Pos.y() >= Top && Pos.y() < Top + Height;
}

int TkxMemo::GetLineNumberCount() const {
    return std::max(1, RowCount());
}

// ---- Selection

void TkxMemo::SetSelectionMode(TkxSelectionMode Mode) {
    FSelectionMode = Mode;
}

void TkxMemo::SetFreeCaret(bool Value) {
    FFreeCaret = Value;
    // Box selections keep their virtual space either way; the value only decides whether the caret
    // itself may go beyond the end of a row.
    SendScintilla(
        SCI_SETVIRTUALSPACEOPTIONS,
        (unsigned long)(Value ? SCVS_RECTANGULARSELECTION | SCVS_USERACCESSIBLE : SCVS_RECTANGULARSELECTION));
}

int TkxMemo::SelStart() const {
    return IndexFromPos(int(SendScintilla(SCI_GETSELECTIONSTART)));
}

void TkxMemo::SetSelStart(int Index) {
    const int Pos = PosFromIndex(Index);
    SelectRange(Pos, Pos);
}

int TkxMemo::SelLength() const {
    // Measured in UTF-16 units, with a line end counting as two.
    return IndexFromPos(int(SendScintilla(SCI_GETSELECTIONEND))) - SelStart();
}

void TkxMemo::SetSelLength(int Length) {
    const int Start = SelStart();
    // A negative length selects nothing, and one past the end stops at the end of the text. The
    // caret lands at the end of the selection.
    SelectRange(PosFromIndex(Start), PosFromIndex(Start + std::max(0, Length)));
}

QString TkxMemo::SelText() const {
    const int Start = int(SendScintilla(SCI_GETSELECTIONSTART));
    const int End = int(SendScintilla(SCI_GETSELECTIONEND));
    if (End <= Start) return QString();
    // A single plain selection is one contiguous range and can be read directly from the buffer; a
    // box or several selections cannot.
    if (!SendScintilla(SCI_SELECTIONISRECTANGLE) && SendScintilla(SCI_GETSELECTIONS) == 1) {
        const auto* P = reinterpret_cast<const char*>(SendScintilla(SCI_GETRANGEPOINTER, Start, End - Start));
        return QString::fromUtf8(P, End - Start);
    }
    // A box: its rows joined by line ends.
    const long Size = SendScintilla(SCI_GETSELTEXT, 0UL, static_cast<void*>(nullptr));
    // The extra byte leaves room for the terminator whether or not Size includes it; the loop
    // below removes the trailing zeros.
    QByteArray Buf(Size + 1, '\0');
    SendScintilla(SCI_GETSELTEXT, 0UL, static_cast<void*>(Buf.data()));
    while (!Buf.isEmpty() && Buf.back() == '\0') Buf.chop(1);
    return QString::fromUtf8(Buf);
}

void TkxMemo::SetSelText(const QString& S) {
    // Deleting the old text and inserting the new one become a single undo step.
    beginUndoAction();
    replaceSelectedText(ToCrLf(S));
    endUndoAction();
}

void TkxMemo::CleanSelection() {
    SendScintilla(SCI_SETEMPTYSELECTION, SendScintilla(SCI_GETCURRENTPOS));
}

bool TkxMemo::HasSelection() const {
    return SendScintilla(SCI_GETSELECTIONSTART) != SendScintilla(SCI_GETSELECTIONEND);
}

void TkxMemo::SetSelIndex(int StartRow, int SelIndex) {
    // The offset counts from the start of StartRow and may run on into later rows, with two units
    // for each line end crossed.
    const int Pos = PosFromIndex(RowStartIndex(StartRow) + SelIndex);
    SelectRange(Pos, Pos);
}

void TkxMemo::MultiLineSelect(int SP, int EP) {
    const int N = RowCount();
    if (SP >= N) return;
    SP = std::max(SP, 0);
    EP = std::clamp(EP, SP, N - 1);
    CleanSelection();
    const int Start = int(SendScintilla(SCI_POSITIONFROMLINE, SP));
    // The selection ends at the start of the row after EP, so it includes EP's line end: rows 1 to
    // 2 of five run to the start of row 3. The last row has no successor and ends with the text.
    const int End =
        EP + 1 < N ? int(SendScintilla(SCI_POSITIONFROMLINE, EP + 1)) : int(SendScintilla(SCI_GETLENGTH));
    SelectRange(Start, End);
}

bool TkxMemo::WordAt(const QString& RowText, int Index, int& Start, int& Length) {
    // Index is a caret column, and the character before it decides. At 0 there is none, and with a
    // delimiter there the result is false even if a word starts right after the caret. Start and
    // Length are written only on success.
    if (Index <= 0 || RowText.isEmpty() || Index > RowText.size()) return false;
    if (IsMemoDelimiter(RowText.at(Index - 1))) return false;
    int S = Index - 1;
    while (S > 0 && !IsMemoDelimiter(RowText.at(S - 1))) --S;
    int E = Index - 1;
    while (E + 1 < RowText.size() && !IsMemoDelimiter(RowText.at(E + 1))) ++E;
    // S and E are the word's first and last characters. With a blank as delimiter, Index 6 in "foo
    // bar" gives S = 4 and E = 6, so Start is 4 and Length 3.
    Start = S;
    Length = E + 1 - S;
    return true;
}

void TkxMemo::SelectWordFromCaret() {
    if (Lines.Count() == 0) return;
    const int R = Row();
    int Start = 0, Length = 0;
    if (!WordAt(RowText(R), Col(), Start, Length)) return;
    // The caret goes to the word's first character.
    SelectRange(PosFromRowCol(R, Start + Length), PosFromRowCol(R, Start));
}

void TkxMemo::SelectWordFromPos(QPoint Pos) {
    int R = 0, Index = 0;
    if (!StrInfoFromPos(Pos, R, Index)) return;
    int Start = 0, Length = 0;
    if (!WordAt(RowText(R), Index, Start, Length)) return;
    // Anchor at the word's end and caret at its start, the same as in SelectWordFromCaret.
    SelectRange(PosFromRowCol(R, Start + Length), PosFromRowCol(R, Start));
}

// ---- Editing state

void TkxMemo::ClearUndo() {
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

void TkxMemo::WMUndo(quintptr WParam) {
    if (isReadOnly()) return;
    // 1 asks for redo; any other value is an undo.
    if (WParam == 1)
        redo();
    else
        undo();
}

void TkxMemo::SelectedRows(int& First, int& Last) const {
    if (!HasSelection()) {
        First = Last = Row();
        return;
    }
    const int Start = int(SendScintilla(SCI_GETSELECTIONSTART));
    const int End = int(SendScintilla(SCI_GETSELECTIONEND));
    First = int(SendScintilla(SCI_LINEFROMPOSITION, Start));
    Last = int(SendScintilla(SCI_LINEFROMPOSITION, End));
    // A selection that ends at the start of a row does not include that row. MultiLineSelect
    // leaves exactly this form, so indenting repeatedly keeps to the same rows.
    if (Last > First && End == int(SendScintilla(SCI_POSITIONFROMLINE, Last))) --Last;
}

void TkxMemo::SelIndent() {
    if (isReadOnly()) return;
    int First = 0, Last = 0;
    SelectedRows(First, Last);
    // Noted before the edits, because indenting moves the selection. With a bare caret, no rows
    // are selected afterwards.
    const bool Whole = HasSelection();
    // All rows are indented in one undo step.
    beginUndoAction();
    for (int R = First; R <= Last; ++R) indent(R);
    endUndoAction();
    if (Whole) MultiLineSelect(First, Last);
}

void TkxMemo::SelUnIndent() {
    if (isReadOnly()) return;
    int First = 0, Last = 0;
    SelectedRows(First, Last);
    const bool Whole = HasSelection();
    beginUndoAction();
    for (int R = First; R <= Last; ++R) unindent(R);
    endUndoAction();
    if (Whole) MultiLineSelect(First, Last);
}

void TkxMemo::Jump(int Line) {
    setFocus();
    const int N = GetLineNumberCount();
    const int Target = std::clamp(Leftbar.ZeroBase ? Line : Line - 1, 0, N - 1);
    // About ten rows of context below and above, then the row itself.
    SetRowCol(std::min(Target + 10, N - 1), 0);
    SetRowCol(std::max(Target - 10, 0), 0);
    SetRowCol(Target, 0);
}

// ---- Row marks

TRowMarks TkxMemo::GetListRowMarks(int ARow) const {
    if (ARow < 0 || ARow >= RowCount()) return 0;
    return TRowMarks(SendScintilla(SCI_MARKERGET, ARow) & AllMarks);
}

void TkxMemo::PutRowMark(int ARow, TRowMark Mark) {
    if (ARow < 0 || ARow >= RowCount()) return;
    // A numbered mark exists on one row at a time, so it is taken off its old row first. The marks
    // above rm9 may stand on several rows.
    if (Mark <= rm9) SendScintilla(SCI_MARKERDELETEALL, MarkerOf(Mark));
    // Scintilla would store the same marker twice on a row, hence the test before adding.
    if (!(GetListRowMarks(ARow) & RowMarkBit(Mark))) SendScintilla(SCI_MARKERADD, ARow, long(MarkerOf(Mark)));
}

void TkxMemo::DeleteRowMark(int ARow, TRowMark Mark) {
    if (ARow < 0 || ARow >= RowCount()) return;
    // Each SCI_MARKERDELETE removes one instance, and a row can hold several of the same marker,
    // so this repeats until the bit is gone.
    while (GetListRowMarks(ARow) & RowMarkBit(Mark))
        SendScintilla(SCI_MARKERDELETE, ARow, long(MarkerOf(Mark)));
}

void TkxMemo::SetRowMark() {
    const int R = Row();
    const TRowMarks Marks = GetListRowMarks(R) & NumberedMarks;
    // On a row that has numbered marks, the command takes away the lowest one and adds nothing.
    if (Marks) {
        int N = 0;
        while (!(Marks & (1u << N))) ++N;
        DeleteRowMark(R, TRowMark(N));
        FwUseRowMark[N] = false;
        return;
    }
    int N = 0;
    while (N < 10 && FwUseRowMark[N]) ++N;
    // With all ten in use, number 0 is taken again, and PutRowMark moves it here from its old row.
    if (N == 10) N = 0;
    PutRowMark(R, TRowMark(N));
    FwUseRowMark[N] = true;
}

void TkxMemo::NextRowMark() {
    // Starts one row below the caret, otherwise a marked caret row would find itself. The search
    // does not wrap around.
    const int From = Row() + 1;
    if (From >= RowCount()) return;
    const int R = int(SendScintilla(SCI_MARKERNEXT, From, long(NumberedMarks)));
    if (R >= 0) SetRowCol(R, 0);
}

void TkxMemo::PrevRowMark() {
    // The mirror of NextRowMark: it starts one row above the caret and stops at the first row.
    const int From = Row() - 1;
    if (From < 0) return;
    const int R = int(SendScintilla(SCI_MARKERPREVIOUS, From, long(NumberedMarks)));
    if (R >= 0) SetRowCol(R, 0);
}

bool TkxMemo::UsingRowMark() const {
    return std::any_of(std::begin(FwUseRowMark), std::end(FwUseRowMark), [](bool B) { return B; });
}

// ---- Completion request

QPoint TkxMemo::CaretPoint() const {
    const long Pos = SendScintilla(SCI_GETCURRENTPOS);
    return QPoint(int(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, Pos)),
                  int(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, Pos)));
}

void TkxMemo::SendCodeAssistRequest() {
    // Stopping the timer first means that a direct request also replaces a waiting one, so the
    // owner is not asked twice.
    FCodeAssistTimer->stop();
    if (!FOwner || MacroReplaying()) return;
    TkxCodeAssistEvent E(this, CaretPoint());
    // sendEvent returns after the owner has handled the event, so the event can live on the stack.
    QCoreApplication::sendEvent(FOwner, &E);
}

bool TkxMemo::CodeAssistPending() const {
    return FCodeAssistTimer->isActive();
}

void TkxMemo::StartDelayedCodeAssist() {
    if (MacroReplaying()) return;
    // The caret place is kept so that the request is dropped if typing or a click moves on before
    // the timer fires.
    FCodeAssistRow = Row();
    FCodeAssistCol = Col();
    FCodeAssistTimer->start(std::clamp(CodeAssistDelayTime, 0, MaxCodeAssistDelay));
}

void TkxMemo::DelayedCodeAssistTimeout() {
    // A second check beside the cursorPositionChanged handler, at the moment the request would go
    // out.
    if (Row() != FCodeAssistRow || Col() != FCodeAssistCol) return;
    SendCodeAssistRequest();
}

QString TkxMemo::GetCodeAssistToken() const {
    // The leading :: selects the free function; without it the name would find this member. The
    // search, comment and popup methods below do the same.
    return ::GetCodeAssistToken(RowText(Row()), Col());
}

void TkxMemo::CloseCodeAssist() {
    ::CloseCodeAssist(this);
}

// ---- Events

void TkxMemo::keyPressEvent(QKeyEvent* E) {
    // Recorded before any branch can return, so keys handled here, such as F6, are part of the
    // macro too.
    RecordMacroKey(*E);
    if (E->key() == Qt::Key_Alt) KeyDownAltKey = true;
    const Qt::KeyboardModifiers Mods =
        E->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (E->key() == Qt::Key_F6 && Mods == Qt::NoModifier) {
        E->accept();
        SendCodeAssistRequest();
        return;
    }
    if (E->key() == Qt::Key_Space && Mods == Qt::ControlModifier) {
        E->accept();
        // In a read-only editor Ctrl+Space is swallowed without a request, whereas F6 above asks
        // in either case.
        if (!isReadOnly()) SendCodeAssistRequest();
        return;
    }
    // Box mode: Shift with a movement key extends a box.
    if (FSelectionMode == smBox && (Mods & Qt::ShiftModifier) && !(Mods & Qt::AltModifier)) {
        switch (E->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown: {
                // A copy of the event with Alt added makes Scintilla extend a box. Its accepted
                // state is carried back because Qt looks at the original event.
                QKeyEvent Box(E->type(), E->key(), E->modifiers() | Qt::AltModifier, E->text(),
                              E->isAutoRepeat(), ushort(E->count()));
                QsciScintilla::keyPressEvent(&Box);
                E->setAccepted(Box.isAccepted());
                return;
            }
            default:
                break;
        }
    }
    // Tested before the key is processed, but the request goes out afterwards, when the dot is
    // already in the text and the caret stands behind it.
    const bool Dot = E->text() == u"."_s && !isReadOnly();
    QsciScintilla::keyPressEvent(E);
    if (Dot && CodeAssistCallOfDot) {
        if (CodeAssistDelayShow)
            StartDelayedCodeAssist();
        else
            SendCodeAssistRequest();
    }
}

void TkxMemo::keyReleaseEvent(QKeyEvent* E) {
    if (E->key() == Qt::Key_Alt) KeyDownAltKey = false;
    QsciScintilla::keyReleaseEvent(E);
}

void TkxMemo::ResetFocusState() {
    // Focus changes return to the default modes. The Alt flag is cleared because its release may
    // go to another window, and a flag left set would turn later clicks into box selections.
    SetSelectionMode(DefaultSelectMode);
    SetFreeCaret(DefaultCaretFreeCaret);
    KeyDownAltKey = false;
}

void TkxMemo::focusInEvent(QFocusEvent* E) {
    // A popup such as a context menu takes the focus only briefly, so the current modes are kept.
    if (E->reason() != Qt::PopupFocusReason) ResetFocusState();
    QsciScintilla::focusInEvent(E);
}

void TkxMemo::focusOutEvent(QFocusEvent* E) {
    if (TkxCodeAssist* Popup = ActiveCodeAssist(this)) {
        QWidget* To = QApplication::focusWidget();
        // Focus moving into the popup itself must not close it.
        if (To != Popup && !Popup->isAncestorOf(To)) {
            // Closing hands the focus back to the editor; it belongs where it went.
            CloseCodeAssist();
            if (To && To != this) {
                // The focus is set from the event loop, after the popup has closed, and the
                // guarded pointer covers a widget destroyed in the meantime.
                QPointer<QWidget> Target(To);
                QTimer::singleShot(0, this, [Target] {
                    if (Target) Target->setFocus(Qt::OtherFocusReason);
                });
            }
        }
    }
    if (E->reason() != Qt::PopupFocusReason) ResetFocusState();
    QsciScintilla::focusOutEvent(E);
}

void TkxMemo::wheelEvent(QWheelEvent* E) {
    const int Dy = E->angleDelta().y();
    // Horizontal movement and Ctrl with the wheel keep the base class's behaviour.
    if (Dy == 0 || (E->modifiers() & Qt::ControlModifier)) {
        QsciScintilla::wheelEvent(E);
        return;
    }
    E->accept();
    CloseCodeAssist();
    // One wheel notch is 120, and fine-grained devices send less at a time, so the rest is carried
    // over: three steps of 50 scroll one line and leave 30.
    FWheelDelta += Dy;
    while (FWheelDelta >= 120) {
        FWheelDelta -= 120;
        SendScintilla(SCI_LINESCROLL, 0UL, -1L);
        emit MouseWheelUp();
    }
    while (FWheelDelta <= -120) {
        FWheelDelta += 120;
        SendScintilla(SCI_LINESCROLL, 0UL, 1L);
        emit MouseWheelDown();
    }
}

void TkxMemo::mousePressEvent(QMouseEvent* E) {
    CloseCodeAssist();
    // Adding Alt makes Scintilla start a box. An event that already carries Alt does so by itself
    // and passes through unchanged.
    if ((KeyDownAltKey || FSelectionMode == smBox) && E->button() == Qt::LeftButton &&
        !(E->modifiers() & Qt::AltModifier)) {
        QMouseEvent Box(E->type(), E->position(), E->scenePosition(), E->globalPosition(), E->button(),
                        E->buttons(), E->modifiers() | Qt::AltModifier);
        QsciScintilla::mousePressEvent(&Box);
        return;
    }
    QsciScintilla::mousePressEvent(E);
}

void TkxMemo::mouseMoveEvent(QMouseEvent* E) {
    // Tests buttons() because button() reports no button for move events. The condition otherwise
    // matches mousePressEvent, so a drag continues in the mode it began in.
    if ((KeyDownAltKey || FSelectionMode == smBox) && (E->buttons() & Qt::LeftButton) &&
        !(E->modifiers() & Qt::AltModifier)) {
        QMouseEvent Box(E->type(), E->position(), E->scenePosition(), E->globalPosition(), E->button(),
                        E->buttons(), E->modifiers() | Qt::AltModifier);
        QsciScintilla::mouseMoveEvent(&Box);
        return;
    }
    QsciScintilla::mouseMoveEvent(E);
}

void TkxMemo::mouseReleaseEvent(QMouseEvent* E) {
    if (E->button() == Qt::RightButton) CloseCodeAssist();
    QsciScintilla::mouseReleaseEvent(E);
}

void TkxMemo::mouseDoubleClickEvent(QMouseEvent* E) {
    if (E->button() != Qt::LeftButton) {
        QsciScintilla::mouseDoubleClickEvent(E);
        return;
    }
    // The first press put the caret at the point.
    E->accept();
    // The base class is not called for the left button, so the word's limits come from WordAt and
    // not from Scintilla's own word rules.
    SelectWordFromCaret();
    emit DblClick();
}

bool TkxMemo::event(QEvent* E) {
    // The window's shortcuts come before the editor's own key bindings; only plain typing
    // keeps the editor's claim on a key.
    if (E->type() == QEvent::ShortcutOverride) {
        auto* K = static_cast<QKeyEvent*>(E);
        const Qt::KeyboardModifiers Mods = K->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        // Qt's key codes from Key_Escape upwards are the non-character keys. Those, and keys with
        // Ctrl, Alt or Meta, bypass the QsciScintilla handler that would claim them. Shift and the
        // keypad flag are ignored because they also occur in plain typing.
        if (Mods != Qt::NoModifier || K->key() >= Qt::Key_Escape) return QAbstractScrollArea::event(E);
    }
    return QsciScintilla::event(E);
}

void TkxMemo::inputMethodEvent(QInputMethodEvent* E) {
    RecordMacroInputMethod(*E);
    QsciScintilla::inputMethodEvent(E);
}

void TkxMemo::resizeEvent(QResizeEvent* E) {
    CloseCodeAssist();
    QsciScintilla::resizeEvent(E);
}

QByteArray TkxMemo::fromMimeData(const QMimeData* Source, bool& Rectangular) const {
    const QByteArray Text = QsciScintilla::fromMimeData(Source, Rectangular);
    // CR and LF bytes never occur inside a multi-byte UTF-8 character, so the raw bytes can be
    // tested without decoding.
    if (!Text.contains('\r') && !Text.contains('\n')) return Text;
    return ToCrLf(QString::fromUtf8(Text)).toUtf8();
}

void TkxMemo::hideEvent(QHideEvent* E) {
    // A waiting request must not open a popup for an editor that is no longer visible.
    FCodeAssistTimer->stop();
    QsciScintilla::hideEvent(E);
}

void TkxMemo::SetLockScrollCaret(bool Value) {
    FLockScrollCaret = Value;
    if (Value) {
        // The view to hold while locked; UpdateUI compares against these two values.
        FLockedFirstLine = int(SendScintilla(SCI_GETFIRSTVISIBLELINE));
        FLockedXOffset = int(SendScintilla(SCI_GETXOFFSET));
    }
}

void TkxMemo::UpdateUI(int Updated) {
    if (!FLockScrollCaret) return;
    // While locked, a selection change restores the stored view, but any other update, such as
    // scrolling by the user, becomes the new view to hold.
    if (Updated & SC_UPDATE_SELECTION) {
        // A caret move scrolled: put the view back.
        if (SendScintilla(SCI_GETFIRSTVISIBLELINE) != FLockedFirstLine)
            SendScintilla(SCI_SETFIRSTVISIBLELINE, FLockedFirstLine);
        if (SendScintilla(SCI_GETXOFFSET) != FLockedXOffset) SendScintilla(SCI_SETXOFFSET, FLockedXOffset);
    } else {
        FLockedFirstLine = int(SendScintilla(SCI_GETFIRSTVISIBLELINE));
        FLockedXOffset = int(SendScintilla(SCI_GETXOFFSET));
    }
}

// ---- Search and replace

void TkxMemo::ShowSearchDialog() {
    ::ShowSearchDialog(this, SearchState);
}

void TkxMemo::ShowReplaceDialog() {
    ::ShowReplaceDialog(this, SearchState);
}

quint16 TkxMemo::NextSearch() {
    return ::NextSearch(this, SearchState);
}

quint16 TkxMemo::PrevSearch() {
    return ::PrevSearch(this, SearchState);
}

void TkxMemo::ClearSearch(bool i_bSearchValCrear) {
    ::ClearSearch(this, SearchState, i_bSearchValCrear);
}

bool TkxMemo::Search(const QString& Value, TSearchOptions Options) {
    return ::Search(this, SearchState, Value, Options);
}

void TkxMemo::SetHitText(const QString& Text) {
    ::SetHitText(this, SearchState, Text);
}

bool TkxMemo::HitToSelected() {
    return ::HitToSelected(this, SearchState);
}

// ---- Line comments and settings

void TkxMemo::SelCommentOut() {
    // Without settings assigned to this editor, the default wrap width is used.
    const TkxMemoProp* Prop = AssignedMemoProp(this);
    ::SelCommentOut(this, Prop ? Prop->WrapOption.WrapByte : TkxMemoWrapOption().WrapByte);
}

void TkxMemo::Assign(const TkxMemoProp& Prop) {
    AssignMemoProp(this, Prop);
    Leftbar = Prop.Leftbar;
    SetFreeCaret(Prop.Caret.FreeCaret);
    QColor HitFore, HitBack;
    MemoHitColors(Prop, HitFore, HitBack);
    // A colour the settings leave invalid keeps its present value, each of the two on its own.
    SetHitColors(this, SearchState, HitFore.isValid() ? HitFore : SearchState.HitFore,
                 HitBack.isValid() ? HitBack : SearchState.HitBack);
    // Room above the text for the ruler, which places itself there.
    const TkxRuler* Ruler = MemoRuler(this);
    setViewportMargins(0, Ruler ? Ruler->BarHeight() : 0, 0, 0);
}

// ---- Error location

void LocateSQLError(TkxMemo* Memo, TFDQuery* Query, QObject* Owner, int StartRow, int EndRow,
                    const QString& ErrorText) {
    Q_UNUSED(Query);
    Q_UNUSED(Owner);
    Q_UNUSED(ErrorText);
    // An existing selection is left as it is. Otherwise the whole rows from StartRow to EndRow are
    // selected, with the limits MultiLineSelect applies.
    if (!Memo || Memo->HasSelection()) return;
    Memo->MultiLineSelect(StartRow, EndRow);
}
