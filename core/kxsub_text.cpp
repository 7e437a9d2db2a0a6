/*
 * Helpers for strings, file names and line lists, independent of each other apart from a few
 * shared steps. Positions in CopyRange and in the Pos functions count from 1, with 0 for "not
 * found", while the Qt calls inside count from 0. The ANSI functions convert through
 * TEncoding::ANSI() and work on the resulting bytes.
 */
#include "core/kxsub_text.h"

#include <QByteArray>
#include <QFileInfo>

#include "core/kxsub_records.h"
#include "platform/encoding/encoding.h"

namespace {

bool IsTrimmedBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The file-name part of a path: after its last "/".
qsizetype FileNameStart(const QString& Path) {
    // Without a "/" lastIndexOf gives -1, so the name starts at 0.
    return Path.lastIndexOf(u'/') + 1;
}

// Index of the extension's "." in Path, or -1 when the file-name part has none.
qsizetype ExtensionDot(const QString& Path) {
    // A dot in a folder name does not count: in "/a.b/c" the dot is at 2 but the name starts at 5,
    // so the result is -1.
    const qsizetype dot = Path.lastIndexOf(u'.');
    return dot >= FileNameStart(Path) ? dot : -1;
}

}  // namespace

// Changes A to Z only; letters such as "É" or full-width ones keep their case.
QString AsciiLower(QString S) {
    for (QChar& C : S)
        if (C.unicode() >= u'A' && C.unicode() <= u'Z') C = QChar(C.unicode() + 32);
    return S;
}

// Narrower than QString::trimmed, which also removes other white space such as the full-width
// blank. An all-blank string gives an empty one.
QString TrimBlanks(const QString& S) {
    qsizetype from = 0;
    qsizetype to = S.size();
    while (from < to && IsTrimmedBlank(S[from])) ++from;
    while (to > from && IsTrimmedBlank(S[to - 1])) --to;
    return S.mid(from, to - from);
}

// Both ends are included: 2 to 4 of "abcdef" is "bcd". A start below 1 counts as 1, an end past
// the string is clipped, and a reversed range is empty.
QString CopyRange(const QString& S, int FromIndex, int ToIndex) {
    const qsizetype from = qMax(FromIndex, 1);
    if (ToIndex < from || from > S.size()) return QString();
    const qsizetype to = qMin<qsizetype>(ToIndex, S.size());
    return S.mid(from - 1, to - from + 1);
}

int PosFrom(const QString& SubStr, const QString& S, int Offset) {
    if (SubStr.isEmpty() || Offset > S.size()) return 0;
    qsizetype start = 0;  // 0-based index where the search begins
    if (Offset >= 1) {
        // The search begins after the character at Offset, so passing the last hit finds the next
        // one: "a" in "abca" from 1 gives 4. An Offset below 1 searches from the first character.
        start = Offset;
        // Steps over the second half of a surrogate pair as well.
        if (S[Offset - 1].isHighSurrogate()) ++start;
    }
    const qsizetype found = S.indexOf(SubStr, start);
    return found < 0 ? 0 : static_cast<int>(found + 1);
}

int AnsiPosFrom(const QByteArray& SubStr, const QByteArray& S, int Offset) {
    if (Offset < 1 || S.size() < Offset || SubStr.isEmpty()) return 0;
    // Unlike PosFrom, this search includes the position Offset itself.
    const qsizetype found = S.indexOf(SubStr, Offset - 1);
    return found < 0 ? 0 : static_cast<int>(found + 1);
}

// Offset and result count ANSI bytes, not characters of S, so they must not be used as indexes
// into S when it holds double-byte characters.
int AnsiPosFrom(const QString& SubStr, const QString& S, int Offset) {
    const TEncoding* ansi = TEncoding::ANSI();
    return AnsiPosFrom(ansi->GetBytes(SubStr), ansi->GetBytes(S), Offset);
}

bool IsDBCSChar(const QString& S, int Index) {
    if (Index < 1 || Index > S.size()) return false;
    QString ch(S[Index - 1]);
    // Both halves of a surrogate pair are converted together, as neither is a character alone.
    if (S[Index - 1].isHighSurrogate() && Index < S.size()) ch += S[Index];
    const QByteArray bytes = TEncoding::ANSI()->GetBytes(ch);
    if (bytes.isEmpty()) return false;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    // CP932 lead bytes; an unrepresentable character comes back as the single byte "?".
    return bytes.size() >= 2 && ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC));
}

bool StrInArray(const QString& S, const QStringList& Values) {
    return Values.contains(S, Qt::CaseSensitive);
}

QString StrToHexBytes(const QString& S, int MaxBytes) {
    QByteArray bytes;
    bytes.reserve(S.size() * 2);
    for (QChar c : S) {
        // Low byte first, whatever the machine's byte order: "AB" gives "41004200".
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    // Cuts or pads with zero bytes to exactly MaxBytes; "AB" with 6 gives "410042000000". A
    // negative MaxBytes keeps the full length.
    if (MaxBytes >= 0) bytes.resize(MaxBytes, '\0');
    return QString::fromLatin1(bytes.toHex().toUpper());
}

int GetDisplayWidth(const QString& S) {
    int width = 0;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t c = S[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < S.size() && S[i + 1].isLowSurrogate()) {
            ++i;
            width += 2;
        } else if ((c >= 0x20 && c <= 0x7E) || (c >= 0xFF61 && c <= 0xFF9F)) {
            width += 1;
        } else {
            width += 2;
        }
    }
    return width;
}

// Forbidden characters are dropped, not replaced: "a/b:c.txt" becomes "abc.txt". The result can be
// empty, which the caller must expect.
QString SanitizeFileName(const QString& S) {
    QString result;
    result.reserve(S.size());
    for (QChar c : S) {
        switch (c.unicode()) {
            case u'/':
            case u'*':
            case u'?':
            case u'\\':
            case u':':
            case u'<':
            case u'>':
            case u'"':
            case u'|':
            case 0:
                break;
            default:
                result += c;
        }
    }
    // "." and ".." name folders, not files.
    if (!result.isEmpty() && result.count(u'.') == result.size()) return QString();
    return result;
}

QString UniqueFileName(const QString& FileName) {
    if (!QFileInfo::exists(FileName)) return FileName;
    const qsizetype dot = ExtensionDot(FileName);
    const QString stem = dot < 0 ? FileName : FileName.left(dot);
    const QString ext = dot < 0 ? QString() : FileName.mid(dot);
    for (int n = 1;; ++n) {
        // The number goes before the extension with at least two digits: "a.sql" becomes
        // "a01.sql", later "a100.sql". Since arg sees only "%1", a "%" in the file name is left
        // alone.
        const QString candidate = stem + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) + ext;
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

bool IsKnownFileExt(const QString& FileName) {
    static const QStringList known = {
        u".doc"_qs,  u".docx"_qs, u".docm"_qs, u".xls"_qs,   u".xlsx"_qs, u".xlsm"_qs, u".ppt"_qs,
        u".pptx"_qs, u".pptm"_qs, u".mdb"_qs,  u".accdb"_qs, u".txt"_qs,  u".pdf"_qs,  u".csv"_qs,
        u".html"_qs, u".htm"_qs,  u".asp"_qs,  u".xml"_qs,   u".css"_qs,  u".wav"_qs,  u".wma"_qs,
        u".mp3"_qs,  u".ogg"_qs,  u".m4a"_qs,  u".cda"_qs,   u".bmp"_qs,  u".gif"_qs,  u".jpeg"_qs,
        u".jpg"_qs,  u".tiff"_qs, u".tif"_qs,  u".png"_qs,   u".wmv"_qs,  u".avi"_qs,  u".mpeg"_qs,
        u".mpg"_qs,  u".vob"_qs,  u".ogm"_qs,  u".mov"_qs,   u".rm"_qs,   u".divx"_qs, u".lzh"_qs,
        u".zip"_qs,  u".exe"_qs,  u".com"_qs,  u".bat"_qs,   u".dll"_qs,  u".ini"_qs,  u".sql"_qs,
        u".dmp"_qs,  u".log"_qs,  u".lst"_qs,  u".kxmcr"_qs};
    QString name = FileName;
    name.replace(u'\\', u'/');  // names typed in the Windows form still find their file-name part
    const qsizetype dot = ExtensionDot(name);
    // Only the last extension counts, in any case; entries of the list must be lower-case and
    // start with the dot.
    return dot >= 0 && known.contains(name.mid(dot).toLower());
}

void RemoveEmptyLines(QStringList& Strings) {
    if (!GlobalScriptOption.NullLine) return;
    // A line holding only blanks is not empty and stays unless it was trimmed before.
    Strings.removeIf([](const QString& line) { return line.isEmpty(); });
}
