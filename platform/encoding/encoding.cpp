/*
 * Converts between QString and file bytes through two kinds of TEncoding, one built on iconv and
 * one on Qt's converters. The iconv kind goes by way of UTF-8 in both directions. The shared
 * objects are const and hold only their settings, and a converter is opened afresh for each call,
 * so no state passes between calls. DecodeText lets a byte-order mark overrule the encoding asked
 * for; EncodeText puts the encoding's own mark in front.
 */
#include "platform/encoding/encoding.h"

#include <cerrno>
#include <iconv.h>

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Runs iconv over the whole input; an input sequence that cannot be converted is skipped
// (`skipLength` tells how many bytes) and "?" written in its place.
QByteArray IconvAll(const char* to, const char* from, const QByteArray& input,
                    qsizetype (*skipLength)(const char* p, size_t left), const QByteArray& question) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    QByteArray out;
    // Only a first guess: 10 input bytes get room for 36, and E2BIG doubles it. Until the final
    // resize outUsed, not the array's size, tells how much is filled.
    out.resize(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = size_t(input.size());
    size_t outUsed = 0;
    bool flushing = false;
    for (;;) {
        char* outPtr = out.data() + outUsed;
        size_t outLeft = size_t(out.size()) - outUsed;
        // A call with null input converts nothing and writes only the bytes that end a shift
        // state, such as those closing a base64 run of UTF-7.
        const size_t rc = flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft)
                                   : iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        outUsed = size_t(outPtr - out.data());
        if (rc != size_t(-1)) {
            if (flushing) break;
            flushing = true;  // write any shift state back to the initial one
            continue;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else if (errno == EILSEQ || errno == EINVAL) {
            // iconv stops with in at the start of the bad sequence. At least one byte is skipped,
            // so that the loop moves on.
            const auto skip = size_t(qMax<qsizetype>(1, skipLength(in, inLeft)));
            in += qMin(skip, inLeft);
            inLeft -= qMin(skip, inLeft);
            // A shift-state encoding must return to its initial state before a literal "?".
            char* resetPtr = out.data() + outUsed;
            size_t resetLeft = size_t(out.size()) - outUsed;
            if (resetLeft < 16 + size_t(question.size())) {
                out.resize(out.size() * 2 + 16);
                continue;
            }
            iconv(cd, nullptr, nullptr, &resetPtr, &resetLeft);
            outUsed = size_t(resetPtr - out.data());
            memcpy(out.data() + outUsed, question.constData(), size_t(question.size()));
            outUsed += size_t(question.size());
        } else {
            break;
        }
    }
    iconv_close(cd);
    out.resize(qsizetype(outUsed));
    return out;
}

// Length of the UTF-8 sequence at p.
qsizetype Utf8SequenceLength(const char* p, size_t left) {
    // The lead byte alone decides: 0xE3 gives 3, a stray continuation byte such as 0x85 gives 1.
    // The cap at the bytes left turns E3 with one byte after it into 2.
    const auto lead = static_cast<unsigned char>(*p);
    qsizetype n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return qMin<qsizetype>(n, qsizetype(left));
}

// For input in a charset only iconv knows: the length of a bad sequence is unknown, so conversion
// tries again at the next byte.
qsizetype OneByte(const char*, size_t) { return 1; }

// The index of the first surrogate in Text that is not half of a pair; -1 when there is none.
qsizetype LoneSurrogateIndex(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return i;
    }
    return -1;
}

// The offset of the first input byte iconv cannot convert (or that ends the input cut short).
qsizetype IconvInvalidOffset(const char* to, const char* from, const QByteArray& input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return input.isEmpty() ? -1 : 0;
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = size_t(input.size());
    char scratch[4096];
    qsizetype result = -1;
    while (inLeft > 0) {
        char* outPtr = scratch;
        size_t outLeft = sizeof scratch;
        // The converted text is thrown away, so a full scratch buffer is no error and the next
        // pass goes on from in. Other errors leave in at the sequence's first byte: CP932 bytes 41
        // 82, cut off after a lead byte, give 1.
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1) || errno == E2BIG) continue;
        result = qsizetype(in - input.constData());
        break;
    }
    iconv_close(cd);
    return result;
}

class TIconvEncoding final : public TEncoding {
public:
    TIconvEncoding(const char* charset, const char* name) : FCharset(charset), FName(QLatin1String(name)) {}
    QByteArray GetBytes(const QString& S) const override {
        return IconvAll(FCharset, "UTF-8", S.toUtf8(), Utf8SequenceLength, QByteArrayLiteral("?"));
    }
    QString GetString(const QByteArray& Bytes) const override {
        return QString::fromUtf8(IconvAll("UTF-8", FCharset, Bytes, OneByte, QByteArrayLiteral("?")));
    }
    QByteArray GetPreamble() const override { return {}; }
    QString EncodingName() const override { return FName; }
    qsizetype InvalidByteOffset(const QByteArray& Bytes) const override {
        return IconvInvalidOffset("UTF-8", FCharset, Bytes);
    }

private:
    // Kept as a pointer, not copied, so the string must outlive the object; the functions below
    // pass literals.
    const char* FCharset;
    QString FName;
};

class TQtEncoding final : public TEncoding {
public:
    TQtEncoding(QStringConverter::Encoding encoding, QByteArray preamble, const char* name)
        : FEncoding(encoding), FPreamble(std::move(preamble)), FName(QLatin1String(name)) {}
    QByteArray GetBytes(const QString& S) const override {
        QStringEncoder encoder(FEncoding, QStringConverter::Flag::Stateless);
        return encoder.encode(S);
    }
    QString GetString(const QByteArray& Bytes) const override {
        QStringDecoder decoder(FEncoding, QStringConverter::Flag::Stateless);
        return decoder.decode(Bytes);
    }
    QByteArray GetPreamble() const override { return FPreamble; }
    QString EncodingName() const override { return FName; }
    // Valid text comes back byte for byte from its decoded form; a replaced byte does not. A
    // lone surrogate of UTF-16 comes through both ways and is looked for apart.
    qsizetype InvalidByteOffset(const QByteArray& Bytes) const override {
        // ConvertInitialBom keeps a leading U+FEFF in the text. The decoder would otherwise drop
        // it, and the comparison below would fail on valid bytes.
        QStringDecoder decoder(FEncoding,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QString text = decoder.decode(Bytes);
        const QByteArray again = GetBytes(text);
        if (decoder.hasError() || again != Bytes) {
            // The offset is the length of the start both arrays share. UTF-8 bytes 41 FF decode to
            // A and U+FFFD, which encode to 41 EF BF BD, so i stops at 1.
            const qsizetype n = qMin(again.size(), Bytes.size());
            qsizetype i = 0;
            while (i < n && again.at(i) == Bytes.at(i)) ++i;
            // If the new bytes begin with the whole input, i equals its size, and the cap moves
            // the offset back to the last byte.
            return qMin(i, Bytes.size() - 1);
        }
        const qsizetype lone = LoneSurrogateIndex(text);
        // Encoding the text before the surrogate turns its index into a byte offset: in UTF-16LE
        // 41 00 00 D8 it has index 1, which gives 2.
        return lone < 0 ? -1 : GetBytes(text.left(lone)).size();
    }

private:
    QStringConverter::Encoding FEncoding;
    QByteArray FPreamble;
    QString FName;
};

}  // namespace

const TEncoding* TEncoding::ANSI() {
    static const TIconvEncoding encoding("CP932", "CP932");
    return &encoding;
}

const TEncoding* TEncoding::UTF7() {
    static const TIconvEncoding encoding("UTF-7", "UTF-7");
    return &encoding;
}

const TEncoding* TEncoding::UTF8() {
    static const TQtEncoding encoding(QStringConverter::Utf8, QByteArray("\xEF\xBB\xBF", 3), "UTF-8");
    return &encoding;
}

const TEncoding* TEncoding::Unicode() {
    static const TQtEncoding encoding(QStringConverter::Utf16LE, QByteArray("\xFF\xFE", 2), "UTF-16LE");
    return &encoding;
}

const TEncoding* TEncoding::BigEndianUnicode() {
    static const TQtEncoding encoding(QStringConverter::Utf16BE, QByteArray("\xFE\xFF", 2), "UTF-16BE");
    return &encoding;
}

qsizetype TEncoding::GetBufferEncoding(const QByteArray& Buffer, const TEncoding*& Encoding) {
    // Only encodings with a mark may stand in this list, as an empty mark would match every
    // buffer.
    for (const TEncoding* candidate : {UTF8(), Unicode(), BigEndianUnicode()}) {
        const QByteArray mark = candidate->GetPreamble();
        if (Buffer.startsWith(mark)) {
            Encoding = candidate;
            return mark.size();
        }
    }
    return 0;
}

QString TEncoding::DecodeText(const QByteArray& Content, const TEncoding* Encoding) {
    // Must run before GetString, since it may point the local Encoding at another object: FF FE 41
    // 00 asked for as UTF-8 gives skip 2, UTF-16LE and the text A. Without a mark Encoding stays
    // as passed, so it must not be null.
    const qsizetype skip = GetBufferEncoding(Content, Encoding);
    return Encoding->GetString(Content.mid(skip));
}

QByteArray TEncoding::EncodeText(const QString& Text, const TEncoding* Encoding) {
    return Encoding->GetPreamble() + Encoding->GetBytes(Text);
}
