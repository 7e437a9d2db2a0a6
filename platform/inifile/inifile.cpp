/*
 * Keeps an ini file as lists of lines, one for the header and one per section, and rebuilds the
 * whole text from them. The constructor reads the file and hands its text to SetText; the Read and
 * Write methods work on memory alone, and nothing reaches the disk until UpdateFile writes what
 * Text builds. Lookups pass over lines with an empty Key, which Text puts back. Text and SetText
 * must agree on the mark line and the escapes, or values change between saving and loading.
 */
#include "platform/inifile/inifile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <utility>

#include "platform/encoding/encoding.h"
#include "platform/inifile/fileerror.h"

namespace {

bool SameName(const QString& A, const QString& B) {
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// The first line of a file whose values are escaped. Files without it (all files written
// before values could hold line breaks) are read as they stand.
const QString EscapedMark = u"; values escaped: \\ \\n \\r \\uXXXX"_qs;

// A value that would not come back as it is from a plain "key=value" line.
bool NeedsEscape(const QString& Value) {
    // Backslashes alone do not count: without the mark line they are read as plain characters.
    return Value.contains(u'\n') || Value.contains(u'\r') || Value != Value.trimmed();
}

QString Escape(const QString& Value) {
    QString out;
    out.reserve(Value.size());
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value.at(i);
        if (c == u'\\')
            out += u"\\\\"_qs;
        else if (c == u'\n')
            out += u"\\n"_qs;
        else if (c == u'\r')
            out += u"\\r"_qs;
        else if (c.isSpace() && (i == 0 || i == Value.size() - 1))  // trimmed when read
            out += u"\\u"_qs + QString::number(c.unicode(), 16).rightJustified(4, u'0');
        else
            out += c;
    }
    return out;
}

QString Unescape(const QString& Text) {
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c != u'\\' || i + 1 >= Text.size()) {
            out += c;
            continue;
        }
        const QChar next = Text.at(i + 1);
        bool ok = false;
        if (next == u'\\' || next == u'n' || next == u'r') {
            out += next == u'n' ? u'\n' : next == u'r' ? u'\r' : u'\\';
            ++i;
        } else if (const ushort code = Text.mid(i + 2, 4).toUShort(&ok, 16);
                   next == u'u' && ok && i + 6 <= Text.size()) {
            out += QChar(code);
            i += 5;
        } else {
            out += c;  // not an escape: kept as it stands
        }
    }
    return out;
}

}  // namespace

TMemIniFile::TMemIniFile(const QString& FileName, const TEncoding* Encoding)
    : FFileName(FileName), FEncoding(Encoding ? Encoding : TEncoding::UTF8()) {
    const QFileInfo info(FileName);
    // exists() follows links and is false for a link whose target is missing. isSymLink sends that
    // case on to ReadFileBytes, so it raises an error instead of giving an empty ini.
    if (!info.exists() && !info.isSymLink()) return;
    if (info.isDir()) throw EFileError(EFileError::foRead, FileName, u"フォルダーです"_qs);
    SetText(TEncoding::DecodeText(ReadFileBytes(FileName), FEncoding));
}

const TMemIniFile::TSection* TMemIniFile::FindSection(const QString& Section) const {
    for (const TSection& s : FSections)
        if (SameName(s.Name, Section)) return &s;
    return nullptr;
}

TMemIniFile::TSection* TMemIniFile::FindSection(const QString& Section) {
    for (TSection& s : FSections)
        if (SameName(s.Name, Section)) return &s;
    return nullptr;
}

const TMemIniFile::TLine* TMemIniFile::FindKey(const TSection& Section, const QString& Ident) {
    for (const TLine& line : Section.Lines)
        if (!line.Key.isEmpty() && SameName(line.Key, Ident)) return &line;
    return nullptr;
}

bool TMemIniFile::SectionExists(const QString& Section) const {
    return FindSection(Section.trimmed());
}

bool TMemIniFile::ValueExists(const QString& Section, const QString& Ident) const {
    const TSection* s = FindSection(Section.trimmed());
    return s && FindKey(*s, Ident.trimmed());
}

void TMemIniFile::ReadSections(QStringList& Strings) const {
    Strings.clear();
    for (const TSection& s : FSections) Strings << s.Name;
}

void TMemIniFile::ReadSection(const QString& Section, QStringList& Strings) const {
    Strings.clear();
    if (const TSection* s = FindSection(Section.trimmed()))
        for (const TLine& line : s->Lines)
            if (!line.Key.isEmpty()) Strings << line.Key;
}

QString TMemIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const {
    const TSection* s = FindSection(Section.trimmed());
    const TLine* line = s ? FindKey(*s, Ident.trimmed()) : nullptr;
    return line ? line->Text : Default;
}

int TMemIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const {
    // A missing key gives empty text, which toInt refuses, so it ends in Default like other text
    // that is no number. 0x10 gives 16; a value beyond the range of int, such as 0x80000000, gives
    // Default.
    const QString text = ReadString(Section, Ident, QString());
    bool ok = false;
    const int value =
        text.startsWith(u"0x"_qs, Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok);
    return ok ? value : Default;
}

bool TMemIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const {
    // A number other than 0 is true; a word such as "true" is no number and gives Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    const QString name = Section.trimmed();
    const QString key = Ident.trimmed();
    // An empty key would turn the value into a line without a key, and SetText would cut a key
    // holding "=" at that sign.
    Q_ASSERT(!key.isEmpty() && !key.contains(u'='));
    TSection* s = FindSection(name);
    if (!s) {
        FSections.append(TSection{name, {}});
        s = &FSections.last();
    }
    const QString& value = Value;
    for (TLine& line : s->Lines) {
        if (!line.Key.isEmpty() && SameName(line.Key, key)) {
            line.Text = value;
            return;
        }
    }
    // After the last key, so that trailing comments stay at the end of the section.
    qsizetype at = s->Lines.size();
    while (at > 0 && s->Lines.at(at - 1).Key.isEmpty()) --at;
    // With the lines a=1, b=2 and a comment, at ends as 2 and the new key goes before the comment;
    // in a section without keys it is 0.
    s->Lines.insert(at, TLine{key, value});
}

void TMemIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value) {
    WriteString(Section, Ident, QString::number(Value));
}

void TMemIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
    WriteString(Section, Ident, Value ? u"1"_qs : u"0"_qs);
}

void TMemIniFile::DeleteKey(const QString& Section, const QString& Ident) {
    TSection* s = FindSection(Section.trimmed());
    if (!s) return;
    const QString key = Ident.trimmed();
    for (qsizetype i = 0; i < s->Lines.size(); ++i) {
        if (!s->Lines.at(i).Key.isEmpty() && SameName(s->Lines.at(i).Key, key)) {
            s->Lines.removeAt(i);
            return;
        }
    }
}

void TMemIniFile::EraseSection(const QString& Section) {
    const QString name = Section.trimmed();
    FSections.removeIf([&](const TSection& s) { return SameName(s.Name, name); });
}

void TMemIniFile::Clear() {
    FHeader.clear();
    FSections.clear();
}

void TMemIniFile::SetText(const QString& Text) {
    Clear();
    QString text = Text;
    text.replace(u"\r\n"_qs, u"\n"_qs);
    text.replace(u'\r', u'\n');
    // The list that takes the next lines: the header until a section line comes. Appending to
    // FSections may move the list it points into, so it is set again right after.
    QList<TLine>* lines = &FHeader;
    bool escaped = false;
    bool first = true;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        // exchange clears first at the first line that is not empty, so the mark counts only
        // there; further down the same line is kept as a comment. The mark is not stored, as Text
        // decides anew whether to write it.
        if (std::exchange(first, false) && line == EscapedMark) {
            escaped = true;
            continue;
        }
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            TSection* s = FindSection(name);  // a repeated section continues the first
            if (!s) {
                FSections.append(TSection{name, {}});
                s = &FSections.last();
            }
            lines = &s->Lines;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        const bool comment = line.startsWith(u';') || line.startsWith(u'#');
        // The line is trimmed, so eq > 0 means that the key is not empty. The first "=" splits:
        // a=b=c gives the key a and the value b=c, while =x is kept as a line without a key.
        if (eq > 0 && !comment) {
            const QString value = line.mid(eq + 1).trimmed();
            lines->append(TLine{line.left(eq).trimmed(), escaped ? Unescape(value) : value});
        }
        else
            lines->append(TLine{QString(), line});
    }
}

QString TMemIniFile::Text() const {
    // Escaped only when some value needs it, so other files stay as they were.
    bool escaped = false;
    // The whole content is checked before anything is written, because the mark must come first
    // and applies to every value.
    auto check = [&](const QList<TLine>& Lines) {
        for (const TLine& line : Lines) escaped = escaped || (!line.Key.isEmpty() && NeedsEscape(line.Text));
    };
    check(FHeader);
    for (const TSection& s : FSections) check(s.Lines);
    QString text;
    if (escaped) text += EscapedMark + u"\r\n"_qs;
    auto put = [&](const QList<TLine>& Lines) {
        for (const TLine& line : Lines)
            text += (line.Key.isEmpty() ? line.Text : line.Key + u'=' + (escaped ? Escape(line.Text) : line.Text)) +
                    u"\r\n"_qs;
    };
    put(FHeader);
    for (const TSection& s : FSections) {
        // SetText drops empty lines, so the one between sections is made here; a section that
        // starts the file gets none above it.
        if (!text.isEmpty()) text += u"\r\n"_qs;
        text += u'[' + s.Name + u"]\r\n"_qs;
        put(s.Lines);
    }
    return text;
}

void TMemIniFile::UpdateFile() const {
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(EFileError::foWrite, FFileName, file.errorString());
    const QByteArray content = TEncoding::EncodeText(Text(), FEncoding);
    // QSaveFile writes to a temporary file, and commit puts it in place of the old one. A short
    // write skips commit, so the old content stays.
    if (file.write(content) != content.size() || !file.commit())
        throw EFileError(EFileError::foWrite, FFileName, file.errorString());
}
