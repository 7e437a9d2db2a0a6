#pragma once
// TMemIniFile: an ini file held in memory and written back whole.
//
// Sections ("[name]") and their keys ("key=value") stay in file order; names of sections and
// keys are compared without regard to case, and the first of two equal names counts. Lines of
// a section that hold no key (comments, other text) are kept as they are. Any line end is
// read (CR LF, LF, CR); names are trimmed. Files are written with CR LF.
//
// Values come back exactly as written. When one holds a line break or blanks at its ends, the
// file is written with a mark line first and every value escaped ("\\" for "\", "\n", "\r",
// "\uXXXX" for a blank at either end), so no value can start a key or a section; a file
// without the mark is read as it stands (values trimmed), as files always were.
//
// The file's text is in one encoding (TEncoding); a byte-order mark at its start is skipped
// when reading (another Unicode mark wins) and written back when the encoding has one
// (UTF-8, UTF-16). UpdateFile replaces the file atomically, so other programs see the old
// content or the new, never half of it.

#include <QList>
#include <QString>
#include <QStringList>

class TEncoding;

class TMemIniFile {
public:
    // Reads FileName; a missing file gives an empty ini. A file that exists but cannot be read
    // raises EFileError. A null Encoding means UTF-8.
    TMemIniFile(const QString& FileName, const TEncoding* Encoding);

    QString FileName() const { return FFileName; }
    const TEncoding* Encoding() const { return FEncoding; }

    bool SectionExists(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Ident) const;
    // Section names, and the key names of one section, in file order.
    void ReadSections(QStringList& Strings) const;
    void ReadSection(const QString& Section, QStringList& Strings) const;

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    // Decimal or "0x" hexadecimal; anything else gives Default.
    int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;

    // Sets the key, adding it (and the section) at the end when missing.
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    void WriteInteger(const QString& Section, const QString& Ident, int Value);
    void WriteBool(const QString& Section, const QString& Ident, bool Value);

    void DeleteKey(const QString& Section, const QString& Ident);
    void EraseSection(const QString& Section);
    void Clear();

    // The content as text, and content from text (replacing everything).
    QString Text() const;
    void SetText(const QString& Text);

    // Writes the whole content to FileName in the encoding, atomically; raises EFileError.
    // The folder must exist.
    void UpdateFile() const;

private:
    struct TLine {
        QString Key;   // empty for a line that holds no key
        QString Text;  // the value, or the line as it stood
    };
    struct TSection {
        QString Name;
        QList<TLine> Lines;
    };

    const TSection* FindSection(const QString& Section) const;
    TSection* FindSection(const QString& Section);
    static const TLine* FindKey(const TSection& Section, const QString& Ident);

    QString FFileName;
    const TEncoding* FEncoding;
    QList<TLine> FHeader;  // lines before the first section
    QList<TSection> FSections;
};
