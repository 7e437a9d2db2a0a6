#pragma once
// Messages to the user: the flag-word message box, a message with check boxes under the text,
// and a small dialog that asks for one value.

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QLineEdit;
class QWidget;

// One check box of a message or input dialog: its caption and the caller's Boolean, which gives
// the initial state and receives the final one.
struct TkxCheckItem {
    QString Text;
    bool* Checked = nullptr;
};
using TkxCheckItems = QList<TkxCheckItem>;

// The text as shown: the driver prefix removed, a bare ": " made readable.
QString CleanMsgText(const QString& Text);

// Fmt with Args: %s, %d with an optional precision (%.d, %.5d) and %%.
QString FormatMsg(const QString& Fmt, const QVariantList& Args);

// What the check-box message makes of a flag word.
struct TkxMsgChecksLayout {
    QList<int> Buttons;  // button ids in creation order
    QMessageBox::Icon Icon = QMessageBox::Information;
    int DefaultIndex = -1;      // index into Buttons; -1: none is default
    bool DefaultNamed = false;  // a MB_DEFBUTTON2..4 flag chose it
};
TkxMsgChecksLayout MsgChecksLayout(unsigned Flags);

// The number filter of numeric edits: digits and the last "." kept; with AllowMinus a "-"
// anywhere puts one in front.
QString FilterNumberText(const QString& Text, bool AllowMinus);

int ShowMsg(const QString& Text, unsigned Flags);
int ShowMsgFmt(const QString& Fmt, const QVariantList& Args, unsigned Flags);
// 1..7 for the button ids, 8 for any other end; check states written back in every case.
int ShowMsgChecks(const QString& Text, unsigned Flags, const TkxCheckItems& Checks);
// True on OK; only then are Value and the check states written back. A non-zero low byte of
// Mode asks for a numeric edit, a non-zero high byte lets it take a minus sign.
bool InputDialog(const QString& Caption, const QString& Prompt, QString& Value, const TkxCheckItems& Checks,
                 unsigned Mode);

// Numeric edits come from the controls layer, which registers its maker at start.
using TNumEditFactory = std::function<QLineEdit*(QWidget* Parent, bool AllowMinus)>;
void SetNumEditFactory(TNumEditFactory Factory);

// Answer hook for tests: when set, the four routines ask it instead of showing a window.
enum class TkxMsgKind { Msg, Checks, Input };
struct TkxMsgRequest {
    TkxMsgKind Kind = TkxMsgKind::Msg;
    QString Text;        // cleaned message text, or the input dialog's prompt
    QString Caption;     // window caption
    unsigned Flags = 0;  // message flags, or the input dialog's mode
    QString Value;       // the input dialog's initial value
    QStringList CheckCaptions;
};
struct TkxMsgAnswer {
    int Button = 1;      // button id; for the input dialog IDOK means OK, anything else Cancel
    QString Value;       // the input dialog's answer
    QList<bool> States;  // check states by item; missing ones keep the item's state
};
using TkxMsgAnswerHook = std::function<TkxMsgAnswer(const TkxMsgRequest&)>;
// An empty hook brings back the real windows.
void SetMsgAnswerHook(TkxMsgAnswerHook Hook);

// Installs a hook for its lifetime that records each request and gives Answer.
class TkxMsgAnswerScope {
public:
    explicit TkxMsgAnswerScope(TkxMsgAnswer Answer = {});
    ~TkxMsgAnswerScope();
    TkxMsgAnswerScope(const TkxMsgAnswerScope&) = delete;
    TkxMsgAnswerScope& operator=(const TkxMsgAnswerScope&) = delete;
    TkxMsgAnswer Answer;
    QList<TkxMsgRequest> Requests;
};
