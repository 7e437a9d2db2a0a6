#include "platform/inifile/inifile.h"

#include <QFileInfo>
#include <QSaveFile>

#include "platform/encoding/encoding.h"
#include "platform/inifile/fileerror.h"

namespace {

bool SameName(const QString& A, const QString& B) {
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

QString OneLine(QString Value) {
    Value.replace(u"\r\n"_qs, u" "_qs);
    Value.replace(u'\r', u' ');
    Value.replace(u'\n', u' ');
    return Value;
}

}  // namespace

TMemIniFile::TMemIniFile(const QString& FileName, const TEncoding* Encoding)
    : FFileName(FileName), FEncoding(Encoding ? Encoding : TEncoding::UTF8()) {
    const QFileInfo info(FileName);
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
    const QString text = ReadString(Section, Ident, QString());
    bool ok = false;
    const int value =
        text.startsWith(u"0x"_qs, Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok);
    return ok ? value : Default;
}

bool TMemIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    const QString name = Section.trimmed();
    const QString key = Ident.trimmed();
    Q_ASSERT(!key.isEmpty() && !key.contains(u'='));
    TSection* s = FindSection(name);
    if (!s) {
        FSections.append(TSection{name, {}});
        s = &FSections.last();
    }
    const QString value = OneLine(Value).trimmed();
    for (TLine& line : s->Lines) {
        if (!line.Key.isEmpty() && SameName(line.Key, key)) {
            line.Text = value;
            return;
        }
    }
    // After the last key, so that trailing comments stay at the end of the section.
    qsizetype at = s->Lines.size();
    while (at > 0 && s->Lines.at(at - 1).Key.isEmpty()) --at;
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
    QList<TLine>* lines = &FHeader;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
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
        if (eq > 0 && !comment)
            lines->append(TLine{line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
        else
            lines->append(TLine{QString(), line});
    }
}

QString TMemIniFile::Text() const {
    QString text;
    auto put = [&](const QList<TLine>& Lines) {
        for (const TLine& line : Lines)
            text += (line.Key.isEmpty() ? line.Text : line.Key + u'=' + line.Text) + u"\r\n"_qs;
    };
    put(FHeader);
    for (const TSection& s : FSections) {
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
    if (file.write(content) != content.size() || !file.commit())
        throw EFileError(EFileError::foWrite, FFileName, file.errorString());
}
