#pragma once
// Text search for the SQL editor: the search options, the matcher over a whole text, the
// search and replacement histories and their settings below \Software\Maravel\<code>\EDITOR.
//
// All positions are UTF-16 indexes into the text (a CR LF counts 2).

#include <QFlags>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

enum TSearchOption : unsigned {
    sfrDown = 0x001,
    sfrMatchCase = 0x002,
    sfrWholeWord = 0x004,
    sfrNoMatchZenkaku = 0x008,
    sfrReplace = 0x010,
    sfrReplaceAll = 0x020,
    sfrReplaceConfirm = 0x040,
    sfrIncludeCRLF = 0x080,
    sfrIncludeSpace = 0x100,
    sfrWholeFile = 0x200,
};
Q_DECLARE_FLAGS(TSearchOptions, TSearchOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSearchOptions)

// The 20 word delimiters of the SQL editor and its completion popup: blank ( ) % ; . , + - < > { }
// [ ] the double quote, the single quote, CR, LF and TAB.
bool IsMemoDelimiter(QChar C);

struct TSearchMatch {
    qsizetype Pos = -1;
    qsizetype Length = 0;
    bool Found() const { return Pos >= 0; }
    qsizetype End() const { return Pos + Length; }
    bool operator==(const TSearchMatch&) const = default;
};

// The next match of Pattern in Text. With sfrDown the first match starting at From or later;
// otherwise the last match starting before From. Case is ignored unless sfrMatchCase; with
// sfrWholeWord a match is bounded by delimiters or the text's ends; with sfrIncludeCRLF or
// sfrIncludeSpace runs of blanks, tabs and line breaks may stand between two characters of
// Pattern (the match then takes them in). An empty Pattern finds nothing.
TSearchMatch FindText(const QString& Text, const QString& Pattern, qsizetype From, TSearchOptions Options);

// The matches that successive forward searches find from the start of Text, each search
// beginning where the previous match ended (what a replace-all loop meets).
QList<TSearchMatch> FindAllForward(const QString& Text, const QString& Pattern, TSearchOptions Options);

// Text with every match of FindAllForward replaced.
QString ReplaceMatches(const QString& Text, const QList<TSearchMatch>& Matches, const QString& Replacement);

// The settings code of a program file name: "KXP24R" when the name contains "24" and,
// upper-cased, an "R"; "KXP24" otherwise.
QString SearchProductCode(const QString& ProgramFileName);
// The code for this program's own file name.
QString SearchProductCode();

inline constexpr int SearchHistoryMax = 32;
// Text put at the top of History; an equal entry (exact comparison) moves rather than repeats,
// and the list keeps at most SearchHistoryMax entries. An empty Text changes nothing.
void AddSearchHistory(QStringList& History, const QString& Text);
// The stored form: every entry followed by CR LF, newest first; and back.
QString SearchHistoryText(const QStringList& History);
QStringList SearchHistoryFromText(const QString& Text);

// Where a search dialog of Size opens for a stored Left/Top on Desktop: both 0 centre it; a
// coordinate past the desktop's width or height is pulled back to 32 pixels inside.
QPoint SearchDialogPos(QPoint Stored, QSize Size, const QRect& Desktop);

// An ini-style view over the settings store below Root ("\Software\Maravel\KXP24"): a section
// is a subkey, every value a string; integers in decimal, Booleans "0" and "1". A missing or
// unreadable value reads as Default.
class TkxRegIniView {
public:
    explicit TkxRegIniView(const QString& Root);

    QString ReadString(const QString& Section, const QString& Ident,
                       const QString& Default = QString()) const;
    int ReadInteger(const QString& Section, const QString& Ident, int Default = 0) const;
    bool ReadBool(const QString& Section, const QString& Ident, bool Default = false) const;
    // Writers raise ERegistryException when the store refuses.
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    void WriteInteger(const QString& Section, const QString& Ident, int Value);
    void WriteBool(const QString& Section, const QString& Ident, bool Value);

private:
    QString KeyPath(const QString& Section) const;
    QString FRoot;
};

// The settings root of the search dialogs: "\Software\Maravel\" + the code.
QString SearchSettingsRoot(const QString& Code);
