#pragma once
// The editor property set (TkxMemoProp) carried onto a QScintilla editor: font, colours,
// highlighting, left bar, caret options, marks and the ruler above the text.
//
// AssignMemoProp sets every part from the property set alone, so applying it twice gives the
// same editor as applying it once. Colours are 0x00BBGGRR; clNone keeps the editor's own
// colour (for a highlighted element: the editor's text colour and background).

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <Qsci/qscilexersql.h>

#include "core/kxmemoprop.h"

class QsciScintilla;

// ---- Fonts

// The face for a font name of the settings. The Windows faces "ＭＳ ゴシック" (fixed pitch) and
// "ＭＳ Ｐゴシック" map to Noto CJK: the first to Noto Sans Mono CJK JP where a fixed-pitch face
// is wanted, else to Noto Sans CJK JP. Other names stand as they are.
QString MapFontFamily(const QString& Name, bool FixedPitch);
// A font of the settings: the mapped face, the size in points and, with FixedPitch, fixed pitch
// with a monospace hint (which picks a fixed-pitch face when the mapped one is missing).
QFont SettingsFont(const QString& Name, int PointSize, bool FixedPitch);

// ---- Highlighting

// SQL highlighting with the user's key words (compared lower-cased): comments, single-quoted
// strings, symbols, numbers and key words have their own styles; double-quoted text (a quoted
// name) is plain text; no backslash escapes.
class TkxSQLLexer : public QsciLexerSQL {
    Q_OBJECT

public:
    explicit TkxSQLLexer(QObject* Parent = nullptr);

    // Set 1 holds the key words; the other sets are empty.
    const char* keywords(int Set) const override;
    void SetKeyWords(const QStringList& Words);
    QStringList KeyWords() const { return FWordList; }

    // Every style from the property set (fonts, colours, element styles).
    void AssignStyles(const TkxMemoProp& Prop, const QColor& OwnText, const QColor& OwnBack);

private:
    QByteArray FWords;
    QStringList FWordList;
};

// ---- Ruler

// A plain ruler for the top of an editor: a tick per column, a long tick with its number every
// GaugeRange columns, and the caret's column in the mark colour. It follows the editor's
// horizontal scrolling, its left margins and its font. The editor places it above its text
// (BarHeight() pixels); while Ruler.Visible is off the ruler is hidden.
class TkxRuler : public QWidget {
    Q_OBJECT

public:
    TkxRuler(QsciScintilla* Editor, QWidget* Parent);

    void Assign(const TkxMemoRuler& Ruler);
    const TkxMemoRuler& Ruler() const { return FRuler; }
    // The height the ruler needs; 0 while it is hidden by the settings.
    int BarHeight() const;
    // The column shown at the left edge of the ruler's text area and the caret's column.
    int CaretColumn() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* E) override;

private:
    int TextLeft() const;
    int ColumnWidth() const;

    QsciScintilla* FEditor;
    TkxMemoRuler FRuler;
};

// The editor's ruler as AssignMemoProp made it (a child of the editor); nullptr before.
TkxRuler* MemoRuler(QsciScintilla* Editor);

// ---- Indicators

// Indicator numbers of the search hits and of the full-width blank marks. They are defined on
// the editor by AssignMemoProp; the search code fills and clears their ranges.
inline constexpr int MemoHitIndicator = 30;             // the current hit
inline constexpr int MemoHitTextIndicator = 29;         // every occurrence of the hit text
inline constexpr int MemoFullWidthSpaceIndicator = 28;  // U+3000

// The hit colours of the property set: text and background (invalid for clNone or when the
// Hit element is not visible).
void MemoHitColors(const TkxMemoProp& Prop, QColor& Fore, QColor& Back);

// ---- Applying

// Carries every part of Prop that Scintilla can show onto the editor. The left bar is margin 0
// (line numbers, or a text margin for ZeroBase/ZeroLead); margin 1 (the editor's marks) keeps
// its width; margin 2 (the image bar) is hidden.
void AssignMemoProp(QsciScintilla* Editor, const TkxMemoProp& Prop);
// The property set last assigned to the editor; nullptr before the first AssignMemoProp.
const TkxMemoProp* AssignedMemoProp(const QsciScintilla* Editor);
// The left bar's text for a row (ZeroBase counts from 0; ZeroLead pads with zeros to Digits).
QString LeftbarText(int Row, const TkxMemoLeftbar& Leftbar, int Digits);
