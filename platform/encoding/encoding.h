#pragma once
// Text encodings of files: the shared encoding objects (CP932 as "ANSI", UTF-7, UTF-8,
// UTF-16LE, UTF-16BE). A character that an encoding cannot hold becomes "?"; nothing fails.

#include <QByteArray>
#include <QString>

class TEncoding {
public:
    virtual ~TEncoding() = default;
    TEncoding(const TEncoding&) = delete;
    TEncoding& operator=(const TEncoding&) = delete;

    virtual QByteArray GetBytes(const QString& S) const = 0;
    virtual QString GetString(const QByteArray& Bytes) const = 0;
    // The byte-order mark written at the start of a file (empty for CP932 and UTF-7).
    virtual QByteArray GetPreamble() const = 0;
    virtual QString EncodingName() const = 0;
    // The offset of the first byte of Bytes (without a byte-order mark) that is not valid text in
    // this encoding, a sequence cut short at the end included; -1 when all of it is.
    virtual qsizetype InvalidByteOffset(const QByteArray& Bytes) const = 0;

    // The shared objects; they live for the whole run and are never freed by callers.
    static const TEncoding* ANSI();  // CP932 (Shift_JIS with the Windows extensions)
    static const TEncoding* UTF7();
    static const TEncoding* UTF8();
    static const TEncoding* Unicode();           // UTF-16 little-endian
    static const TEncoding* BigEndianUnicode();  // UTF-16 big-endian

    // Looks for a byte-order mark at the start of Buffer: when it names a Unicode encoding,
    // Encoding becomes that one; returns the length of the mark (0 when there is none).
    static qsizetype GetBufferEncoding(const QByteArray& Buffer, const TEncoding*& Encoding);

    // The text of file content in Encoding, its byte-order mark skipped (another Unicode mark wins).
    static QString DecodeText(const QByteArray& Content, const TEncoding* Encoding);
    // The file content of Text: the encoding's byte-order mark, then its bytes.
    static QByteArray EncodeText(const QString& Text, const TEncoding* Encoding);

protected:
    TEncoding() = default;
};
