#pragma once
// Small text, variant and file-name helpers shared by the windows. Positions are 1-based
// UTF-16 indexes unless a member says otherwise.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QByteArray;
class QWidget;

// S with its ASCII capitals made small, as the server folds an unquoted name (other letters stay).
QString AsciiLower(QString S);

// S without TAB, LF, CR and space at both ends (other control characters stay).
QString TrimBlanks(const QString& S);

// The characters of S from FromIndex through ToIndex: empty when ToIndex < FromIndex, clipped
// at the end of S, a FromIndex below 1 counts as 1.
QString CopyRange(const QString& S, int FromIndex, int ToIndex);

// With Offset <= 0 the position of the first SubStr in S; with Offset from 1 to the length of S
// the first one that begins after Offset (after Offset + 1 when the character at Offset is the
// first half of a surrogate pair); 0 when there is none or Offset is past the end.
int PosFrom(const QString& SubStr, const QString& S, int Offset);

// The same search in CP932 bytes, starting at byte Offset itself; a byte position, 0 when there
// is none, when Offset < 1 or when S is shorter than Offset. The QString form encodes both
// texts in CP932 first.
int AnsiPosFrom(const QByteArray& SubStr, const QByteArray& S, int Offset);
int AnsiPosFrom(const QString& SubStr, const QString& S, int Offset);

// True when the character at Index is a double-byte character in CP932; false for characters
// that CP932 cannot hold and for an Index outside S.
bool IsDBCSChar(const QString& S, int Index);

// True when S equals one of Values exactly (case-sensitive).
bool StrInArray(const QString& S, const QStringList& Values);

// The UTF-16LE bytes of S as upper-case hex pairs; with MaxBytes >= 0 the bytes are first cut
// to, or padded with zero bytes up to, exactly MaxBytes.
QString StrToHexBytes(const QString& S, int MaxBytes);

// The fixed-pitch columns S takes: 1 for U+0020..U+007E and U+FF61..U+FF9F, 2 for every other
// code point (control characters included; a surrogate pair is one character).
int GetDisplayWidth(const QString& S);

// Width conversion over the Halfwidth and Fullwidth Forms, the whole text at once:
//   ASCII U+0021..U+007E <-> U+FF01..U+FF5E, space <-> U+3000;
//   U+FF61..U+FF9F (half-width katakana and punctuation) <-> their full-width forms; a
//   half-width letter followed by ﾞ or ﾟ becomes the one voiced letter (ｶﾞ -> ガ), and a voiced
//   full-width letter splits back into two half-width characters;
//   U+FFE0..U+FFE6 <-> the narrow signs ¢ £ ¬ ¯ ¦ ¥ ₩.
// Other characters stay. On an internal failure "文字列の変換に失敗しました。" is shown with the
// error icon and S comes back unchanged.
QString ToFullWidth(const QString& S);
QString ToHalfWidth(const QString& S);

// S with every "/", "*", "?", "\", ":", "<", ">", double quote, "|" and NUL removed: one safe
// path component (a name made only of dots becomes empty).
QString SanitizeFileName(const QString& S);

// FileName when no such file exists; otherwise the first free name of the form name01.ext,
// name02.ext … (two digits up to 99, then on with as many digits as needed).
QString UniqueFileName(const QString& FileName);

// True when the extension of the file-name part of FileName, in lower case, is one of the
// known document, media, archive, program, script and log extensions.
bool IsKnownFileExt(const QString& FileName);

// Deletes every line that is exactly empty when GlobalScriptOption.NullLine is on.
void RemoveEmptyLines(QStringList& Strings);

// Variants. NULL is the null QVariant, as the data layer gives it; "unassigned" is its own value
// (VarUnassigned) and converts to 0.
struct TVarUnassigned {
    bool operator==(const TVarUnassigned&) const { return true; }
};
QVariant VarUnassigned();
bool VarIsUnassigned(const QVariant& V);
bool VarIsNull(const QVariant& V);

QVariant VarIfThen(bool Condition, const QVariant& TrueValue, const QVariant& FalseValue);
// Default when V is NULL or does not convert. Texts: a decimal integer, else "true"/"false" in
// any case as 1/0 (VarToIntDef); the regional number format (VarToFloatDef); the regional date
// and time formats (VarToDateTimeDef). Unassigned gives 0 (the zero date 1899-12-30 00:00).
double VarToFloatDef(const QVariant& V, double Default);
int VarToIntDef(const QVariant& V, int Default);
QDateTime VarToDateTimeDef(const QVariant& V, const QDateTime& Default);

// True when, during the current long work (TkxLongWork), the first key pressed was Escape;
// processes pending events at most every 50 ms. False outside long work.
bool EscPressed();

// The program's controls implement this: take over the value being edited, as when the focus
// leaves the control (without moving the focus).
class TkxCommitIntf {
public:
    virtual ~TkxCommitIntf() = default;
    virtual void CommitEdit() = 0;
};

// Calls CommitEdit of the focus widget (or of the control whose focus proxy it is) when it
// implements TkxCommitIntf; does nothing otherwise.
void CommitActiveControl();

// The main window registers the list of its child windows, the active one first, then in
// stacking order; an empty hook unregisters.
using TChildWindowsHook = std::function<QList<QWidget*>()>;
void SetChildWindowsHook(TChildWindowsHook Hook);

// Sends WM_REFRESHLIST synchronously to each child window that is a connection window
// (TfrmObjectIntf), in the hook's order; nothing without a hook.
void RefreshObjectWindows();
