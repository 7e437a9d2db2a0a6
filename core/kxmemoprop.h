#pragma once
// TkxMemoProp: the editor settings as one plain value (font, margins, bars, caret, marks,
// highlighting, key words). The settings loader fills it; the editor control applies it.
//
// Colours are Windows colour values 0x00BBGGRR; clNone (0x1FFFFFFF) means "no colour": the
// element keeps the editor's own colour.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QColor;

using TColor = quint32;
inline constexpr TColor clNone = 0x1FFFFFFF;

// 0x00BBGGRR and QColor: clNone and any value with bits above the 24 colour bits give an
// invalid QColor; an invalid QColor gives clNone.
QColor ColorToQColor(TColor Value);
TColor QColorToColor(const QColor& Value);

struct TkxFontStyle {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool operator==(const TkxFontStyle&) const = default;
};

// One highlighted element of the text.
struct TkxFountainColor {
    bool Visible = true;
    TColor Color = clNone;
    TColor BkColor = clNone;
    TkxFontStyle Style;
    bool operator==(const TkxFountainColor&) const = default;
};

// Text between LeftBracket and RightBracket is drawn in ItemColor.
struct TkxBracketItem {
    QString LeftBracket;
    QString RightBracket;
    TkxFountainColor ItemColor;
    bool operator==(const TkxBracketItem&) const = default;
};

struct TkxMemoFont {
    QString Name = QStringLiteral("ＭＳ ゴシック");
    int Size = 10;  // points
    TColor Color = 0x000000;
    bool FixedPitch = true;
    bool operator==(const TkxMemoFont&) const = default;
};

struct TkxMemoMargin {
    int Top = 2;
    int Left = 2;
    int Character = 1;
    int Line = 0;
    bool operator==(const TkxMemoMargin&) const = default;
};

struct TkxMemoImageBar {
    bool Visible = false;
    int LeftMargin = 0;
    int DigitWidth = 0;
    int MarkWidth = 0;
    int RightMargin = 0;
    bool operator==(const TkxMemoImageBar&) const = default;
};

// How the left bar counts: by display row (wrapped lines count) or by text line.
enum class TkxNumberMode { nmRow, nmLine };

// The left bar with the line numbers.
struct TkxMemoLeftbar {
    bool Visible = true;
    bool ZeroBase = false;
    bool ZeroLead = false;
    TColor Color = 0x000000;
    TColor BkColor = 0xE6E6E6;
    TkxNumberMode NumberMode = TkxNumberMode::nmLine;
    int LeftMargin = 2;
    int RightMargin = 2;
    int Column = 4;  // digit columns
    bool operator==(const TkxMemoLeftbar&) const = default;
};

struct TkxMemoRuler {
    bool Visible = true;
    TColor Color = 0x000000;
    TColor BkColor = 0xE6E6E6;
    TColor MarkColor = 0x800080;
    int GaugeRange = 10;
    bool operator==(const TkxMemoRuler&) const = default;
};

enum class TkxScrollBars { ssNone, ssHorizontal, ssVertical, ssBoth };

struct TkxMemoCaret {
    bool AutoCursor = true;
    bool AutoIndent = true;
    bool BackSpaceUnIndent = true;
    bool FreeCaret = false;
    bool InTab = false;
    bool LockScroll = false;
    bool NextLine = true;
    bool TabIndent = false;
    bool SoftTab = true;
    int TabSpaceCount = 4;
    bool SelMove = true;  // move the selection by dragging
    bool KeepCaret = true;
    bool operator==(const TkxMemoCaret&) const = default;
};

struct TkxMark {
    TColor Color = clNone;
    bool Visible = true;
    bool operator==(const TkxMark&) const = default;
};

struct TkxMemoMarks {
    TkxMark EofMark{0x808000, true};
    TkxMark RetMark{0x808000, true};
    TkxMark Underline{0x800080, true};
    TkxMark TabMark{0xC0C0C0, true};
    TkxMark SemiSpaceMark{clNone, false};  // full-width space
    TkxMark SpaceMark{0xC0C0C0, true};
    bool operator==(const TkxMemoMarks&) const = default;
};

// The highlighted elements, in the order they are stored.
struct TkxMemoColors {
    TkxFountainColor Comment{true, 0x008000, clNone, {}};
    TkxFountainColor Str{true, 0x0000FF, clNone, {}};  // string literals
    TkxFountainColor Symbol{true, 0x0063C6, clNone, {}};
    TkxFountainColor Int{true, 0xFF0000, clNone, {}};                               // numbers
    TkxFountainColor Reserve{true, 0x800000, clNone, {true, false, false, false}};  // key words
    TkxFountainColor Hit{true, 0x000000, 0x00FFFF, {}};                             // search hits
    TkxFountainColor Select{true, 0xFFFFFF, 0x800000, {}};                          // selection
    bool operator==(const TkxMemoColors&) const = default;
};

struct TkxMemoView {
    QString Commenter = QStringLiteral("--");  // line comment
    QString Quotation = QStringLiteral("'");
    // "'" as well, so that the double quote delimits no string.
    QString DoubleQuotation = QStringLiteral("'");
    TkxMemoColors Colors;
    QList<TkxBracketItem> Brackets;
    bool operator==(const TkxMemoView&) const = default;
};

struct TkxMemoWrapOption {
    int WrapByte = 200;  // wrap width in single-width characters
    bool operator==(const TkxMemoWrapOption&) const = default;
};

// A default-constructed value holds the default settings, with no brackets.
struct TkxMemoProp {
    TkxMemoFont Font;
    TColor Color = 0xFFFFFF;  // background
    TkxMemoMargin Margin;
    TkxMemoImageBar Imagebar;
    TkxMemoLeftbar Leftbar;
    TkxMemoRuler Ruler;
    TkxScrollBars ScrollBars = TkxScrollBars::ssBoth;
    TkxMemoCaret Caret;
    TkxMemoMarks Marks;
    TkxMemoView View;
    bool WordWrap = false;
    TkxMemoWrapOption WrapOption;
    QStringList ReserveWordList;  // the highlighted key words
    bool operator==(const TkxMemoProp&) const = default;
};
