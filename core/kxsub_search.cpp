/*
 * Finds and replaces text, keeps a list of recent search texts, places a dialog and stores
 * settings as registry strings. FindText tries one start position after another and lets MatchAt
 * measure each candidate; FindAllForward chains such searches, and its list is what ReplaceMatches
 * expects. The search functions keep no state, so the caller carries positions and lists from call
 * to call. TkxRegIniView holds only its root path and opens the key anew for each read or write.
 */
#include "core/kxsub_search.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "core/kxreg.h"

using namespace Qt::StringLiterals;

namespace {

// Blanks with tabs and line breaks are switched on separately, so with sfrIncludeSpace alone a
// match cannot run across a line end.
bool IsGap(QChar C, TSearchOptions Options) {
    const char16_t u = C.unicode();
    if (Options & sfrIncludeSpace && (u == u' ' || u == u'\t')) return true;
    if (Options & sfrIncludeCRLF && (u == u'\r' || u == u'\n')) return true;
    return false;
}

// Folding works on one UTF-16 unit at a time, so a match never depends on foldings that change the
// length: "ß" does not equal "ss".
bool SameChar(QChar A, QChar B, bool MatchCase) {
    return A == B || (!MatchCase && A.toCaseFolded() == B.toCaseFolded());
}

// The length of a match of Pattern starting exactly at Pos, or -1.
qsizetype MatchAt(QStringView Text, QStringView Pattern, qsizetype Pos, TSearchOptions Options) {
    const bool matchCase = Options & sfrMatchCase;
    const bool gaps = Options & (sfrIncludeSpace | sfrIncludeCRLF);
    const qsizetype n = Text.size();
    qsizetype i = Pos;
    for (qsizetype k = 0; k < Pattern.size(); ++k) {
        // Gaps are skipped only between pattern characters, so a match never starts or ends with a
        // skipped blank. The pattern character is compared before the gap test, which lets a blank
        // in Pattern match a blank in Text. With sfrIncludeSpace, "ab" matches "a  b" with length
        // 4.
        if (gaps && k > 0)
            while (i < n && !SameChar(Text[i], Pattern[k], matchCase) && IsGap(Text[i], Options)) ++i;
        if (i >= n || !SameChar(Text[i], Pattern[k], matchCase)) return -1;
        ++i;
    }
    // The neighbours just outside the match decide, and i already lies behind any gaps taken in.
    // The ends of the text count as boundaries.
    if (Options & sfrWholeWord) {
        if (Pos > 0 && !IsMemoDelimiter(Text[Pos - 1])) return -1;
        if (i < n && !IsMemoDelimiter(Text[i])) return -1;
    }
    return i - Pos;
}

}  // namespace

// Characters not listed count as part of a word: a whole-word search for "id" finds it in "id = 1"
// but not in "id=1".
bool IsMemoDelimiter(QChar C) {
    switch (C.unicode()) {
        case u' ':
        case u'(':
        case u')':
        case u'%':
        case u';':
        case u'.':
        case u',':
        case u'+':
        case u'-':
        case u'<':
        case u'>':
        case u'{':
        case u'}':
        case u'[':
        case u']':
        case u'"':
        case u'\'':
        case u'\r':
        case u'\n':
        case u'\t':
            return true;
        default:
            return false;
    }
}

TSearchMatch FindText(const QString& Text, const QString& Pattern, qsizetype From, TSearchOptions Options) {
    TSearchMatch result;
    if (Pattern.isEmpty()) return result;
    const qsizetype n = Text.size();
    const QChar first = Pattern[0];
    const bool matchCase = Options & sfrMatchCase;
    // The comparison of the first character spares the call of MatchAt at most positions. Text[p]
    // is read unchecked, so both loops below must keep p within 0 .. n - 1.
    auto tryAt = [&](qsizetype p) {
        if (!SameChar(Text[p], first, matchCase)) return false;
        const qsizetype len = MatchAt(Text, Pattern, p, Options);
        if (len < 0) return false;
        result = {p, len};
        return true;
    };
    if (Options & sfrDown) {
        for (qsizetype p = qMax<qsizetype>(From, 0); p < n; ++p)
            if (tryAt(p)) break;
    } else {
        // From itself is excluded, so passing the start of the current match moves on to the one
        // before it. In "abab", searching "ab" from 2 gives 0 here and 2 with sfrDown; From 0
        // finds nothing.
        for (qsizetype p = qMin(From, n) - 1; p >= 0; --p)
            if (tryAt(p)) break;
    }
    return result;
}

QList<TSearchMatch> FindAllForward(const QString& Text, const QString& Pattern, TSearchOptions Options) {
    QList<TSearchMatch> result;
    Options |= sfrDown;
    // A match is at least one character long, so End() moves forward each time and the loop ends.
    // Matches never overlap: "aa" in "aaa" is found once, at 0.
    for (TSearchMatch m = FindText(Text, Pattern, 0, Options); m.Found();
         m = FindText(Text, Pattern, m.End(), Options))
        result.append(m);
    return result;
}

QString ReplaceMatches(const QString& Text, const QList<TSearchMatch>& Matches, const QString& Replacement) {
    QString result;
    result.reserve(Text.size() + Matches.size() * (Replacement.size() + 1));
    // done is the end of the part of Text already copied. Matches must be in ascending order
    // without overlap; their positions refer to the unchanged Text, so a longer or shorter
    // Replacement does not shift them.
    qsizetype done = 0;
    for (const TSearchMatch& m : Matches) {
        result += QStringView(Text).mid(done, m.Pos - done);
        result += Replacement;
        done = m.End();
    }
    result += QStringView(Text).mid(done);
    return result;
}

QString SearchProductCode(const QString& ProgramFileName) {
    if (ProgramFileName.contains(u"24"_s) && ProgramFileName.toUpper().contains(u'R')) return u"KXP24R"_s;
    return u"KXP24"_s;
}

QString SearchProductCode() {
    // Only the file name is passed on, so a "24" or an "R" in a folder name has no influence.
    return SearchProductCode(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

void AddSearchHistory(QStringList& History, const QString& Text) {
    if (Text.isEmpty()) return;
    const qsizetype at = History.indexOf(Text);
    if (at >= 0) History.removeAt(at);
    History.prepend(Text);
    while (History.size() > SearchHistoryMax) History.removeLast();
}

QString SearchHistoryText(const QStringList& History) {
    QString result;
    for (const QString& entry : History) result += entry + u"\r\n"_s;
    return result;
}

QStringList SearchHistoryFromText(const QString& Text) {
    QStringList result = Text.split(u"\r\n"_s);
    // The stored form ends with CR LF, so the split leaves one empty piece at the end. Empty text
    // also splits into one empty piece and so gives an empty list.
    if (!result.isEmpty() && result.last().isEmpty()) result.removeLast();
    while (result.size() > SearchHistoryMax) result.removeLast();
    return result;
}

QPoint SearchDialogPos(QPoint Stored, QSize Size, const QRect& Desktop) {
    // On a 1920 x 1080 desktop at 0,0 a dialog of 400 x 200 is centred at 760,440. A stored Left
    // of 2000 becomes 1920 - 400 - 32 = 1488, while Top is judged on its own.
    if (Stored.x() == 0 && Stored.y() == 0)
        return {Desktop.x() + (Desktop.width() - Size.width()) / 2,
                Desktop.y() + (Desktop.height() - Size.height()) / 2};
    QPoint result = Stored;
    if (result.x() > Desktop.x() + Desktop.width())
        result.setX(Desktop.x() + Desktop.width() - Size.width() - 32);
    if (result.y() > Desktop.y() + Desktop.height())
        result.setY(Desktop.y() + Desktop.height() - Size.height() - 32);
    return result;
}

TkxRegIniView::TkxRegIniView(const QString& Root) : FRoot(Root) {}

QString TkxRegIniView::KeyPath(const QString& Section) const {
    return Section.isEmpty() ? FRoot : FRoot + u'\\' + Section;
}

QString TkxRegIniView::ReadString(const QString& Section, const QString& Ident,
                                  const QString& Default) const {
    TkxRegistry reg;
    if (!reg.OpenKeyReadOnly(KeyPath(Section))) return Default;
    return reg.GetString(Ident, Default);
}

int TkxRegIniView::ReadInteger(const QString& Section, const QString& Ident, int Default) const {
    bool ok = false;
    // A missing value arrives as an empty string, which fails to parse and so gives Default, as
    // other non-numeric text does. Blanks around the number are accepted.
    const int value = ReadString(Section, Ident).trimmed().toInt(&ok, 10);
    return ok ? value : Default;
}

bool TkxRegIniView::ReadBool(const QString& Section, const QString& Ident, bool Default) const {
    // Any number other than 0 reads as true; a word such as "true" is no number and gives Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TkxRegIniView::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    TkxRegistry reg;
    reg.OpenKey(KeyPath(Section), true);  // when that fails, the write raises
    reg.WriteString(Ident, Value);
}

void TkxRegIniView::WriteInteger(const QString& Section, const QString& Ident, int Value) {
    // Goes through WriteString because ReadInteger parses a string value.
    WriteString(Section, Ident, QString::number(Value));
}

void TkxRegIniView::WriteBool(const QString& Section, const QString& Ident, bool Value) {
    WriteString(Section, Ident, Value ? u"1"_s : u"0"_s);
}

QString SearchSettingsRoot(const QString& Code) {
    return u"\\Software\\Maravel\\"_s + Code;
}
