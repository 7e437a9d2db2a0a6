/*
 * Records keystrokes as Windows-style messages, replays them to a widget as Qt events and keeps
 * them in text files. A key press becomes CN_KEYDOWN followed by one CN_CHAR per UTF-16 unit of
 * its text, and input-method text becomes WM_IME_CHAR; the replay joins a key with its character
 * again. The list's Status steers this: keys are recorded only in msRecording, a replay starts
 * only from msWaiting, and it stops as soon as Status leaves msRunning. Loading a file passes
 * through the recording states, so a loaded macro can be replayed like a recorded one.
 */
#include "core/kxmacro.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QSaveFile>
#include <QStringList>
#include <QWidget>

#include <limits>

#include "platform/encoding/encoding.h"
#include "platform/exception.h"
#include "platform/inifile/fileerror.h"

// ---- TkxMacroList -------------------------------------------------------------------------

TkxMacroList::~TkxMacroList() {
    Clear();
}

void TkxMacroList::Clear() {
    FItems.clear();
}

PKeyMacroData TkxMacroList::Add(const TkxMacroMessage& Message) {
    // FIMECharCount holds how many input-method characters still await their CN_CHAR. WM_IME_CHAR
    // raises it; the next CN_CHAR lowers it and is dropped with a null result, so the character is
    // not replayed twice.
    if (Message.Msg == WM_IME_CHAR) {
        ++FIMECharCount;
    } else if (Message.Msg == CN_CHAR && FIMECharCount > 0) {
        // The character the platform makes from the input-method character just recorded.
        --FIMECharCount;
        return nullptr;
    }
    TKeyMacroData data;
    data.Msg = Message.Msg;
    // Cut to 16 bits, which hold a virtual-key code or one UTF-16 unit.
    data.CharCode = quint16(Message.WParam);
    data.KeyData = Message.LParam;
    data.Shift = Message.Shift;
    data.Ctrl = Message.Ctrl;
    data.Alt = Message.Alt;
    return Add(data);
}

PKeyMacroData TkxMacroList::Add(const TKeyMacroData& i_wMacroData) {
    // Entries are allocated one by one, so the returned pointer survives growth of the vector and
    // is valid until Clear. The list keeps ownership.
    FItems.push_back(std::make_unique<TKeyMacroData>(i_wMacroData));
    return FItems.back().get();
}

PKeyMacroData TkxMacroList::Items(qsizetype Index) const {
    if (Index < 0 || Index >= Count()) throw EListIndexError(int(Index));
    return FItems[size_t(Index)].get();
}

void TkxMacroList::BeginMacroRec() {
    // A running recording or replay keeps its list; the call then does nothing.
    if (Status == msRecording || Status == msRunning) return;
    Clear();
    // A count left over from the last recording would swallow the first typed character of this
    // one.
    FIMECharCount = 0;
    Status = msRecording;
}

void TkxMacroList::EndMacroRec() {
    // An empty recording ends in msWaiting too; MacroReplay tests the count itself.
    if (Status == msRecording) Status = msWaiting;
}

void TkxMacroList::CancelMacroRec() {
    if (Status != msRecording) return;
    EndMacroRec();
    Clear();
    // Overrides the msWaiting set by EndMacroRec, so nothing counts as ready for replay.
    Status = msNone;
}

void TkxMacroList::CancelMacroExec() {
    // The loop in MacroReplay sees the change after the current event and returns false.
    if (Status == msRunning) Status = msWaiting;
}

// ---- Virtual-key codes --------------------------------------------------------------------

namespace {

// One pair of the tables below, which are searched in both directions.
struct TKeyCode {
    int Key;
    quint16 VirtualKey;
};

// The first entry of a virtual-key code is the key it replays as.
constexpr TKeyCode KeyCodes[] = {
    {Qt::Key_Backspace, 0x08},
    {Qt::Key_Tab, 0x09},
    {Qt::Key_Backtab, 0x09},
    {Qt::Key_Clear, 0x0C},
    {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},
    {Qt::Key_Alt, 0x12},
    {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},
    {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},
    {Qt::Key_Help, 0x2F},
    // The shifted digits of a US keyboard share their digit's code.
    {Qt::Key_ParenRight, 0x30},
    {Qt::Key_Exclam, 0x31},
    {Qt::Key_At, 0x32},
    {Qt::Key_NumberSign, 0x33},
    {Qt::Key_Dollar, 0x34},
    {Qt::Key_Percent, 0x35},
    {Qt::Key_AsciiCircum, 0x36},
    {Qt::Key_Ampersand, 0x37},
    {Qt::Key_ParenLeft, 0x39},
    {Qt::Key_Menu, 0x5D},
    {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91},
    {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Colon, 0xBA},
    {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC},
    {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},
    {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},
    {Qt::Key_Slash, 0xBF},
    {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},
    {Qt::Key_AsciiTilde, 0xC0},
    {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC},
    {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},
    {Qt::Key_yen, 0xDC},
};

// Keypad keys other than the digits.
constexpr TKeyCode KeypadCodes[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},   {Qt::Key_Comma, 0x6C},
    {Qt::Key_Minus, 0x6D},    {Qt::Key_Period, 0x6E}, {Qt::Key_Slash, 0x6F},
};

// Qt numbers its function keys consecutively.
constexpr int F24 = Qt::Key_F1 + 23;

}  // namespace

quint16 QtKeyToVirtualKey(int Key, bool Keypad) {
    // Keypad keys have codes of their own: 5 gives 0x65 here but 0x35 on the main row. Keypad keys
    // missing from KeypadCodes, such as Enter, fall through to the general table.
    if (Keypad) {
        if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return quint16(0x60 + (Key - Qt::Key_0));
        for (const TKeyCode& k : KeypadCodes)
            if (k.Key == Key) return k.VirtualKey;
    }
    // For digits and capital letters the Qt key, the ASCII code and the virtual-key code are the
    // same number.
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return quint16(Key);
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z) return quint16(Key);
    if (Key >= Qt::Key_F1 && Key <= F24) return quint16(0x70 + (Key - Qt::Key_F1));
    for (const TKeyCode& k : KeyCodes)
        if (k.Key == Key) return k.VirtualKey;
    // 0 means no code; MacroRecordKey then falls back on VK_PACKET if the key has text.
    return 0;
}

// The inverse of QtKeyToVirtualKey, except where keys share a code: 0xBE comes back as Key_Period
// even if Key_Greater was recorded. MacroReplay corrects this from the recorded character.
int VirtualKeyToQtKey(quint16 VirtualKey, bool* Keypad) {
    if (Keypad) *Keypad = false;
    if ((VirtualKey >= 0x30 && VirtualKey <= 0x39) || (VirtualKey >= 0x41 && VirtualKey <= 0x5A))
        return VirtualKey;
    if (VirtualKey >= 0x70 && VirtualKey <= 0x87) return Qt::Key_F1 + (VirtualKey - 0x70);
    if (VirtualKey >= 0x60 && VirtualKey <= 0x6F) {
        // Tells the caller to add the keypad modifier, without which the replayed key would look
        // like one from the main block.
        if (Keypad) *Keypad = true;
        if (VirtualKey <= 0x69) return Qt::Key_0 + (VirtualKey - 0x60);
        for (const TKeyCode& k : KeypadCodes)
            if (k.VirtualKey == VirtualKey) return k.Key;
    }
    for (const TKeyCode& k : KeyCodes)
        if (k.VirtualKey == VirtualKey) return k.Key;
    return Qt::Key_unknown;
}

// ---- Recording ----------------------------------------------------------------------------

namespace {

// The code recorded for a key with text that the table does not know.
constexpr quint16 VK_PACKET = 0xE7;

TkxMacroMessage MessageOf(quint32 Msg, quint32 WParam, Qt::KeyboardModifiers Modifiers) {
    TkxMacroMessage m;
    m.Msg = Msg;
    m.WParam = WParam;
    m.LParam = 1;
    m.Shift = Modifiers & Qt::ShiftModifier ? KeyStateDown : 0;
    m.Ctrl = Modifiers & Qt::ControlModifier ? KeyStateDown : 0;
    m.Alt = Modifiers & Qt::AltModifier ? KeyStateDown : 0;
    return m;
}

}  // namespace

bool MacroRecordKey(TkxMacroList& List, const QKeyEvent& E) {
    if (List.Status != msRecording) return false;
    const Qt::KeyboardModifiers modifiers = E.modifiers();
    const QString text = E.text();
    quint16 vk = QtKeyToVirtualKey(E.key(), modifiers & Qt::KeypadModifier);
    if (!vk && !text.isEmpty()) vk = VK_PACKET;
    bool recorded = false;
    // The key-down has to come directly before its characters, because the replay pairs it with
    // the entry that follows. Shift+A gives CN_KEYDOWN 0x41, then CN_CHAR 0x41.
    if (vk && List.Add(MessageOf(CN_KEYDOWN, vk, modifiers))) recorded = true;
    // A character outside the 16-bit range takes two entries, which TakeChar joins again.
    for (const QChar c : text)
        if (List.Add(MessageOf(CN_CHAR, c.unicode(), modifiers))) recorded = true;
    return recorded;
}

void MacroRecordInputMethod(TkxMacroList& List, const QInputMethodEvent& E) {
    if (List.Status != msRecording) return;
    // An input-method event carries no modifiers, so the current keyboard state is used.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    for (const QChar c : E.commitString()) {
        List.Add(MessageOf(WM_IME_CHAR, c.unicode(), modifiers));
        // Qt makes no character event of its own from a commit: this is the follow-up
        // character, which the count skips.
        List.Add(MessageOf(CN_CHAR, c.unicode(), modifiers));
    }
}

// ---- Replay -------------------------------------------------------------------------------

namespace {

// While the replay sends an event: every shortcut check is answered "the widget takes the key",
// so no shortcut fires, and the event does not propagate past the target to its parents.
class TReplaySender : public QObject {
public:
    explicit TReplaySender(QWidget* Target) : FTarget(Target) {
        // A filter on the application sees events before the receiving objects and their own
        // filters do.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TReplaySender() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool Alive() const { return !FTarget.isNull(); }

    void Send(QEvent& E) {
        // An earlier event of the replay may have destroyed the target.
        if (!FTarget) return;
        // The filter acts only while FEvent is set, so events handled between two sends, as in
        // processEvents, pass untouched.
        FEvent = &E;
        QCoreApplication::sendEvent(FTarget, &E);
        FEvent = nullptr;
    }

protected:
    bool eventFilter(QObject* Object, QEvent* E) override {
        if (!FEvent) return false;
        if (E->type() == QEvent::ShortcutOverride) {
            E->accept();
            return true;
        }
        // Qt offers an ignored key press to the parents as the same event object; seeing it at
        // another object therefore means propagation, which ends here.
        return E == FEvent && Object != FTarget;
    }

private:
    QPointer<QWidget> FTarget;
    QEvent* FEvent = nullptr;
};

Qt::KeyboardModifiers ModifiersOf(const TKeyMacroData& D) {
    Qt::KeyboardModifiers m;
    if (D.Shift & KeyStateDown) m |= Qt::ShiftModifier;
    if (D.Ctrl & KeyStateDown) m |= Qt::ControlModifier;
    if (D.Alt & KeyStateDown) m |= Qt::AltModifier;
    return m;
}

// The character of the event before Index; a high surrogate takes the low one that follows in
// an event of the same message.
QString TakeChar(const TkxMacroList& List, qsizetype& Index, const TKeyMacroData& D) {
    // Index already points past D and moves on only if a second unit is taken. D83D followed by
    // DE00 becomes one character; a surrogate without its partner is returned alone.
    QString text(QChar(D.CharCode));
    if (QChar::isHighSurrogate(D.CharCode) && Index < List.Count()) {
        const TKeyMacroData& next = *List.Items(Index);
        if (next.Msg == D.Msg && QChar::isLowSurrogate(next.CharCode)) {
            text += QChar(next.CharCode);
            ++Index;
        }
    }
    return text;
}

// The key of a typed character: a printable ASCII character is its own key.
int KeyOfChar(const QString& Text) {
    // A surrogate pair has size 2 and so has no key either.
    if (Text.size() != 1) return Qt::Key_unknown;
    const char16_t c = Text[0].unicode();
    if (c <= 0x20 || c >= 0x7F) return Qt::Key_unknown;
    // Qt letter keys carry the capital's code: "a" gives 0x41.
    return QChar(c).toUpper().unicode();
}

}  // namespace

bool MacroReplay(TkxMacroList& List, QWidget* Target) {
    if (!Target || List.Status != msWaiting || List.Count() == 0) return false;

    // A replayed key may close and delete the target, which this pointer then shows.
    QPointer<QWidget> target(Target);
    const bool repaint = Target->updatesEnabled();
    // The destructor runs on each way out, exceptions included. It returns the list to msWaiting,
    // so the macro can run again, and turns updates on only if they were on before and the target
    // still exists.
    struct TFinish {
        TkxMacroList& List;
        QPointer<QWidget>& Target;
        bool Repaint;
        ~TFinish() {
            List.Status = msWaiting;
            if (Target && Repaint) Target->setUpdatesEnabled(true);
        }
    } finish{List, target, repaint};
    List.Status = msRunning;
    if (repaint) Target->setUpdatesEnabled(false);

    TReplaySender sender(Target);
    QElapsedTimer sincePoll;
    sincePoll.start();
    qsizetype index = 0;
    while (index < List.Count()) {
        // Copied, because handling the event could change the list.
        const TKeyMacroData d = *List.Items(index++);
        const Qt::KeyboardModifiers modifiers = ModifiersOf(d);
        bool inputMethod = false;
        if (d.Msg == CN_KEYDOWN) {
            bool keypad = false;
            int key = VirtualKeyToQtKey(d.CharCode, &keypad);
            QString text;
            // Key and character go out as one event, as Qt delivers a real key press; sent
            // separately, they would arrive as two presses.
            if (index < List.Count() && List.Items(index)->Msg == CN_CHAR) {
                const TKeyMacroData c = *List.Items(index++);
                text = TakeChar(List, index, c);
                // A punctuation key replays as the key of its character ("." or ">").
                const int charKey = KeyOfChar(text);
                // Taken only if the character's key leads back to the recorded code. Code 0xBE
                // with ">" becomes Key_Greater; a character that another keyboard layout puts on
                // this key fails the test, and the key from the table stays. Letters already have
                // the right key.
                if (charKey != Qt::Key_unknown && !(charKey >= Qt::Key_A && charKey <= Qt::Key_Z) &&
                    QtKeyToVirtualKey(charKey, keypad) == d.CharCode)
                    key = charKey;
            }
            QKeyEvent e(QEvent::KeyPress, key, keypad ? modifiers | Qt::KeypadModifier : modifiers, text);
            sender.Send(e);
        } else if (d.Msg == CN_CHAR) {
            // Reached by characters without a key-down directly before them, such as the second
            // one when a key yields two.
            const QString text = TakeChar(List, index, d);
            QKeyEvent e(QEvent::KeyPress, KeyOfChar(text), modifiers, text);
            sender.Send(e);
        } else if (d.Msg == WM_IME_CHAR) {
            QInputMethodEvent e;
            e.setCommitString(TakeChar(List, index, d));
            sender.Send(e);
            inputMethod = true;
        }
        // Events are processed after each input-method text and otherwise once 50 ms have passed,
        // so the program stays responsive and a cancel can get through.
        if (inputMethod || sincePoll.elapsed() >= 50) {
            QCoreApplication::processEvents();
            sincePoll.restart();
        }
        // Ends early when the target is gone or CancelMacroExec has changed the status.
        if (!sender.Alive() || List.Status != msRunning) return false;
    }
    return true;
}

// ---- Macro files --------------------------------------------------------------------------

namespace {

// Lines as a string list reads them: CR LF, CR or LF ends a line, a last line break adds no
// empty line, and a NUL ends the text.
QStringList SplitLines(const QString& Text) {
    QStringList lines;
    const qsizetype n = Text.indexOf(QChar(0)) < 0 ? Text.size() : Text.indexOf(QChar(0));
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && Text[i] != u'\r' && Text[i] != u'\n') ++i;
        lines.append(Text.mid(start, i - start));
        // CR and a following LF are skipped together: "a\r\nb\n" gives "a" and "b", while "\n\r"
        // ends two lines.
        if (i < n && Text[i] == u'\r') ++i;
        if (i < n && Text[i] == u'\n') ++i;
    }
    return lines;
}

// NUL is not a blank, and an unquoted field stops at it as well, so SplitCommaText would not
// advance past one. It relies on SplitLines having cut the text at the first NUL.
bool IsBlank(QChar C) {
    return C.unicode() >= 1 && C.unicode() <= 0x20;
}

// A comma text: fields separated by commas or by blanks outside quotes; a double-quoted field
// is taken without its quotes (a doubled quote inside stands for one).
QStringList SplitCommaText(const QString& Line) {
    QStringList fields;
    const qsizetype n = Line.size();
    qsizetype i = 0;
    while (i < n && IsBlank(Line[i])) ++i;
    while (i < n) {
        QString field;
        if (Line[i] == u'"') {
            ++i;
            while (i < n) {
                if (Line[i] == u'"') {
                    // The field "a""b" in quotes reads as a"b. A field whose closing quote is
                    // missing runs to the end of the line.
                    if (i + 1 < n && Line[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += Line[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && Line[i].unicode() > 0x20 && Line[i] != u',') ++i;
            field = Line.mid(start, i - start);
        }
        fields.append(field);
        while (i < n && IsBlank(Line[i])) ++i;
        if (i < n && Line[i] == u',') {
            // A comma at the very end stands for one more, empty field: "1,2," has three.
            if (i + 1 == n) fields.append(QString());
            do {
                ++i;
            } while (i < n && IsBlank(Line[i]));
        }
    }
    return fields;
}

// A 64-bit integer: leading blanks, an optional sign, decimal digits or "$"/"0x" hexadecimal.
bool ReadInt64(const QString& Field, qint64& Value) {
    QStringView s(Field);
    while (!s.isEmpty() && s.front() == u' ') s = s.mid(1);
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    // A sign or prefix without digits is no number.
    if (s.isEmpty()) return false;
    // The digits are checked here because toULongLong would also take a sign or blanks; "--5" and
    // "- 5" are refused.
    for (const QChar c : s)
        if (!(c.isDigit() && c.unicode() < 0x80) &&
            !(base == 16 && QStringLiteral("abcdefABCDEF").contains(c)))
            return false;
    bool ok = false;
    const quint64 magnitude = s.toULongLong(&ok, base);
    if (!ok) return false;
    // Only decimal numbers must fit the signed range, with one more allowed below zero for
    // -9223372036854775808. Hexadecimal may use all 64 bits: $FFFFFFFFFFFFFFFF gives -1.
    if (base == 10) {
        const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
        if (magnitude > limit) return false;
    }
    // Negated while unsigned, since the smallest value has no positive counterpart in qint64.
    Value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    return true;
}

bool ReadMacroLine(const QString& Line, TKeyMacroData& Data) {
    const QStringList fields = SplitCommaText(Line);
    // A blank line has no fields and fails here as well. Data is written only after all six have
    // been read.
    if (fields.size() != 6) return false;
    qint64 v[6];
    for (int i = 0; i < 6; ++i)
        if (fields[i].isEmpty() || !ReadInt64(fields[i], v[i])) return false;
    // The numbers are cut to the width of their members, not range-checked: 65601 as CharCode
    // becomes 65.
    Data.Msg = quint32(v[0]);
    Data.CharCode = quint16(v[1]);
    Data.KeyData = qint32(quint32(v[2]));
    Data.Shift = quint8(v[3]);
    Data.Ctrl = quint8(v[4]);
    Data.Alt = quint8(v[5]);
    return true;
}

QString ReadTextFile(const QString& FilePath) {
    // Tested first so that a folder gets this message and not the system's.
    if (QFileInfo(FilePath).isDir()) throw EFileError(EFileError::foRead, FilePath, u"フォルダーです"_qs);
    QFile file(FilePath);
    if (!file.open(QIODevice::ReadOnly)) throw EFileError(EFileError::foRead, FilePath, file.errorString());
    const QByteArray content = file.readAll();
    // readAll returns what it got before an error, so only the error state reveals a partial read.
    if (file.error() != QFileDevice::NoError)
        throw EFileError(EFileError::foRead, FilePath, file.errorString());
    return TEncoding::DecodeText(content, TEncoding::ANSI());
}

}  // namespace

bool LoadMacroFile(TkxMacroList& List, const QString& FilePath) {
    // Empties the list, unless a recording or replay is under way, before the file is opened; a
    // file that cannot be read then leaves no macro.
    List.BeginMacroRec();
    // Ends the recording state even when reading the file throws.
    struct TEnd {
        TkxMacroList& List;
        ~TEnd() { List.EndMacroRec(); }
    } end{List};
    for (const QString& line : SplitLines(ReadTextFile(FilePath))) {
        TKeyMacroData data;
        if (!ReadMacroLine(line, data)) {
            // One bad line discards the lines read before it, so a macro is not loaded in part.
            List.Clear();
            return false;
        }
        // This overload bypasses the input-method count; the follow-up characters were already
        // left out when recording.
        List.Add(data);
    }
    return List.Count() > 0;
}

void SaveMacroFile(TkxMacroList& List, const QString& FilePath) {
    // An empty list writes nothing, so an existing file stays and a recording in progress goes on.
    if (List.Count() == 0) return;
    List.EndMacroRec();
    QString text;
    for (qsizetype i = 0; i < List.Count(); ++i) {
        const TKeyMacroData& d = *List.Items(i);
        // Six quoted decimal fields in the order ReadMacroLine takes them. A negative KeyData is
        // written with its sign and survives the way back through quint32.
        text += u"\"%1\",\"%2\",\"%3\",\"%4\",\"%5\",\"%6\"\r\n"_qs.arg(d.Msg)
                    .arg(d.CharCode)
                    .arg(d.KeyData)
                    .arg(uint(d.Shift))
                    .arg(uint(d.Ctrl))
                    .arg(uint(d.Alt));
    }
    // QSaveFile writes to a temporary file and replaces the old one only in commit, so a failed
    // save leaves the previous macro intact.
    QSaveFile file(FilePath);
    if (!file.open(QIODevice::WriteOnly)) throw EFileError(EFileError::foWrite, FilePath, file.errorString());
    // The same encoding that ReadTextFile passes when it decodes.
    const QByteArray content = TEncoding::EncodeText(text, TEncoding::ANSI());
    if (file.write(content) != content.size() || !file.commit())
        throw EFileError(EFileError::foWrite, FilePath, file.errorString());
}
