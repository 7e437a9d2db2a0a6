// Reading a field's text value as the type the caller asks for.

#include <algorithm>
#include <cmath>
#include <limits>

#include <libpq-fe.h>

#include "platform/db/fderror.h"
#include "platform/db/fdquery.h"

namespace {

// The result means something only when *ok is true; a false return with *ok false says the text is
// no boolean word.
bool ParseBool(QByteArrayView v, bool* ok) {
    *ok = true;
    const QByteArray t = v.toByteArray().trimmed().toLower();
    if (t == "t" || t == "true" || t == "y" || t == "yes" || t == "on" || t == "1") return true;
    if (t == "f" || t == "false" || t == "n" || t == "no" || t == "off" || t == "0") return false;
    *ok = false;
    return false;
}

double ParseDouble(QByteArrayView v, bool* ok) {
    const QByteArray t = v.toByteArray().trimmed();
    *ok = true;
    // The server's spellings of the special values are matched exactly before the general
    // conversion is tried.
    if (t == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (t == "Infinity") return std::numeric_limits<double>::infinity();
    if (t == "-Infinity") return -std::numeric_limits<double>::infinity();
    return t.toDouble(ok);
}

// "HH:MM[:SS[.fraction]]"; the rest (a zone offset) is left in rest.
QTime ParseTime(QStringView s, QStringView* rest) {
    qsizetype end = 0;
    while (end < s.size() && (s[end].isDigit() || s[end] == u':' || s[end] == u'.')) ++end;
    *rest = s.mid(end);
    // For "12:30:45.5+02" the scan stops at the plus sign, so t is "12:30:45.5" and the caller
    // finds "+02" in rest.
    const QStringView t = s.first(end);
    const auto parts = t.split(u':');
    if (parts.size() < 2) return QTime();
    bool ok1 = false, ok2 = false;
    const int h = parts[0].toInt(&ok1);
    const int m = parts[1].toInt(&ok2);
    if (!ok1 || !ok2) return QTime();
    int sec = 0, ms = 0;
    if (parts.size() > 2) {
        const QStringView sp = parts[2];
        const qsizetype dot = sp.indexOf(u'.');
        sec = (dot < 0 ? sp : sp.first(dot)).toInt();
        // Padding with zeros and keeping three digits scales the fraction to milliseconds: "5"
        // becomes "500", and "123456" becomes "123", cut rather than rounded.
        if (dot >= 0) ms = (sp.mid(dot + 1).toString() + QStringLiteral("00")).left(3).toInt();
    }
    // The server accepts 24:00:00 as a time of day but QTime does not, so it becomes the last
    // millisecond of the day instead of an invalid time.
    if (h == 24 && m == 0 && sec == 0) return QTime(23, 59, 59, 999);
    return QTime(h, m, sec, ms);
}

// A zone offset "+09", "-05:30", "+01:02:03" in seconds; false when there is none.
bool ParseOffset(QStringView s, int* seconds) {
    s = s.trimmed();
    if (s.isEmpty() || (s[0] != u'+' && s[0] != u'-')) return false;
    const int sign = s[0] == u'-' ? -1 : 1;
    const auto parts = s.mid(1).split(u':');
    int value = 0;
    const int scale[] = {3600, 60, 1};
    // The sign is applied to the whole sum afterwards, so "-05:30" gives -(5 * 3600 + 30 * 60) =
    // -19800.
    for (qsizetype i = 0; i < parts.size() && i < 3; ++i) value += parts[i].toInt() * scale[i];
    *seconds = sign * value;
    return true;
}

QDateTime ParseDateTime(const QString& text, bool* ok) {
    *ok = true;
    // QDateTime has no infinity, so the two infinite values become the ends of the range from year
    // 1 to year 9999.
    if (text == u"infinity") return QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
    if (text == u"-infinity") return QDateTime(QDate(1, 1, 1), QTime(0, 0));
    QStringView s(text);
    const qsizetype space = s.indexOf(u' ');
    const QStringView datePart = space < 0 ? s : s.first(space);
    QDate date = QDate::fromString(datePart.toString(), Qt::ISODate);
    if (!date.isValid()) {
        *ok = false;
        return {};
    }
    QTime time(0, 0);
    int offset = 0;
    bool hasOffset = false;
    if (space >= 0) {
        QStringView rest;
        time = ParseTime(s.mid(space + 1), &rest);
        if (!time.isValid()) {
            *ok = false;
            return {};
        }
        // The era follows the zone offset, as in "0044-03-15 12:00:00+00 BC", so it must be
        // removed before the offset is parsed. Qt has no year 0 and counts 1 BC as -1, so negating
        // the year is enough.
        if (rest.endsWith(u" BC")) {
            date = QDate(-date.year(), date.month(), date.day());
            rest.chop(3);
        }
        hasOffset = ParseOffset(rest, &offset);
    }
    // Without an offset the value is taken as local time; with one it keeps the server's
    // wall-clock reading and carries the offset.
    return hasOffset ? QDateTime(date, time, Qt::OffsetFromUTC, offset) : QDateTime(date, time);
}

}  // namespace

// A null pointer stands for NULL and also for a field without a query; the readers below test the
// pointer, not the length, because an empty string has length 0 too.
const char* TFDField::Raw(int* length) const {
    *length = 0;
    return m_query ? m_query->Cell(m_column, length) : nullptr;
}

// This can return, because the installed error routine may drop the error; each caller therefore
// returns a default value after it.
void TFDField::ConversionError(const char* target) const {
    int length = 0;
    const char* v = Raw(&length);
    // The three-argument arg() replaces all places in one pass, so a "%2" inside the value itself
    // is left alone.
    RaiseFDError(m_query,
                 EFDException(QStringLiteral("The value \"%1\" of field \"%2\" cannot be read as %3.")
                                  .arg(QString::fromUtf8(v, length), m_name, QString::fromLatin1(target))),
                 TFDErrorOrigin::Request);
}

bool TFDField::IsNull() const {
    int length = 0;
    return Raw(&length) == nullptr;
}

QString TFDField::TextPrefix(qsizetype maxChars, bool* cut) const {
    if (cut) *cut = false;
    int length = 0;
    const char* v = Raw(&length);
    if (!v) return QString();
    maxChars = std::max<qsizetype>(maxChars, 0);
    // Binary data arrives as "\x" and hex digits. The two leading characters are dropped and
    // maxChars counts digits: "\x0aff" with a limit of 3 gives "0AF" and sets cut.
    if (m_dataType == ftBlob && length >= 2 && v[0] == '\\' && v[1] == 'x') {
        const qsizetype digits = std::min<qsizetype>(length - 2, maxChars);
        if (cut) *cut = digits < length - 2;
        return QString::fromLatin1(v + 2, digits).toUpper();
    }
    // Every UTF-16 unit takes one to three bytes of UTF-8.
    if (maxChars >= length) return QString::fromUtf8(v, length);
    // Only enough bytes for maxChars units are decoded, and the loop backs up so that no character
    // is split. With a limit of 1 and "é€" (2 + 3 bytes), n starts at 3, inside the second
    // character, and drops to 2, leaving "é". A limit of 0 gives n = 0, so at(maxChars - 1) below
    // is never reached with -1.
    qsizetype n = std::min<qsizetype>(length, maxChars * 3);
    while (n < length && n > 0 && (static_cast<unsigned char>(v[n]) & 0xC0) == 0x80) --n;
    QString s = QString::fromUtf8(v, n);
    bool left = n < length;
    if (s.size() > maxChars) {
        // Cutting after a high surrogate would leave half a pair, so the result is then one unit
        // shorter than the limit.
        s.truncate(s.at(maxChars - 1).isHighSurrogate() ? maxChars - 1 : maxChars);
        left = true;
    }
    if (cut) *cut = left;
    return s;
}

QString TFDField::AsString() const {
    int length = 0;
    const char* v = Raw(&length);
    if (!v) return QString();
    if (m_dataType == ftBoolean && length == 1)
        return v[0] == 't' ? QStringLiteral("True") : QStringLiteral("False");
    if (m_dataType == ftBlob) return Text();
    return QString::fromUtf8(v, length);
}

qint64 TFDField::AsLargeInt() const {
    int length = 0;
    const char* v = Raw(&length);
    if (!v) return 0;
    const QByteArrayView text(v, length);
    bool ok = false;
    // The integer reading comes first because a double cannot hold every 64-bit value:
    // 9007199254740993 would lose its last digit.
    const qint64 n = text.toLongLong(&ok);
    if (ok) return n;
    const double d = ParseDouble(text, &ok);
    // Halves round away from zero, so "2.5" gives 3 and "-2.5" gives -3. NaN and the infinities
    // fall through to the error.
    if (ok && std::isfinite(d)) return qint64(std::llround(d));
    const bool b = ParseBool(text, &ok);
    if (ok) return b ? 1 : 0;
    ConversionError("an integer");
    return 0;
}

int TFDField::AsInteger() const {
    const qint64 n = AsLargeInt();
    // If AsLargeInt has already reported an error that was dropped, its 0 passes this check and no
    // second error is raised.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
        ConversionError("a 32-bit integer");
        return 0;
    }
    return int(n);
}

double TFDField::AsFloat() const {
    int length = 0;
    const char* v = Raw(&length);
    if (!v) return 0;
    bool ok = false;
    const QByteArrayView text(v, length);
    const double d = ParseDouble(text, &ok);
    if (ok) return d;
    const bool b = ParseBool(text, &ok);
    if (ok) return b ? 1 : 0;
    ConversionError("a number");
    return 0;
}

bool TFDField::AsBoolean() const {
    int length = 0;
    const char* v = Raw(&length);
    if (!v) return false;
    bool ok = false;
    const QByteArrayView text(v, length);
    // Boolean words are tried before numbers, so "t" and "1" end here, while "2" is read as a
    // number below and counts as true.
    const bool b = ParseBool(text, &ok);
    if (ok) return b;
    const double d = ParseDouble(text, &ok);
    if (ok) return d != 0;
    ConversionError("a boolean");
    return false;
}

QDateTime TFDField::AsDateTime() const {
    int length = 0;
    const char* v = Raw(&length);
    if (!v) return QDateTime();
    // ParseTime leaves rest as a view into this string, so the string must stay alive until the
    // offset has been parsed.
    const QString text = QString::fromUtf8(v, length);
    if (m_dataType == ftTime) {
        QStringView rest;
        const QTime t = ParseTime(text, &rest);
        int offset = 0;
        if (t.isValid()) {
            // Day zero of the date-time arithmetic the callers were written for.
            const QDate dayZero(1899, 12, 30);
            return ParseOffset(rest, &offset) ? QDateTime(dayZero, t, Qt::OffsetFromUTC, offset)
                                              : QDateTime(dayZero, t);
        }
    } else {
        bool ok = false;
        const QDateTime dt = ParseDateTime(text, &ok);
        if (ok) return dt;
    }
    ConversionError("a date-time");
    return QDateTime();
}

QDate TFDField::AsDate() const {
    if (IsNull()) return QDate();
    // A plain date has no time part and passes through AsDateTime as midnight. A value with an
    // offset gives the date as written, not the local one.
    return AsDateTime().date();
}

QTime TFDField::AsTime() const {
    if (IsNull()) return QTime();
    // For a time field this takes the clock time back off the fixed day that AsDateTime attached.
    return AsDateTime().time();
}

QByteArray TFDField::AsBytes() const {
    int length = 0;
    const char* v = Raw(&length);
    if (!v) return QByteArray();
    if (m_dataType != ftBlob) return QByteArray(v, length);
    size_t n = 0;
    // PQunescapeBytea takes no length and reads up to the terminating zero byte, so Raw must
    // supply one. The buffer it allocates is copied before PQfreemem releases it.
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
    if (!bytes) {
        ConversionError("bytes");
        return QByteArray();
    }
    QByteArray result(reinterpret_cast<const char*>(bytes), qsizetype(n));
    PQfreemem(bytes);
    return result;
}

QVariant TFDField::AsVariant() const {
    if (IsNull()) return QVariant();
    switch (m_dataType) {
        case ftSmallint:
        case ftInteger:
            return AsInteger();
        // Object ids are unsigned 32-bit numbers and those above 2147483647 do not fit an int, so
        // they are read as 64 bits.
        case ftLongWord:
        case ftLargeint:
            return AsLargeInt();
        case ftFloat:
            return AsFloat();
        case ftBoolean:
            return AsBoolean();
        case ftDate:
            return AsDate();
        case ftTime:
            return AsTime();
        case ftDateTime:
            return AsDateTime();
        case ftBlob:
            return AsBytes();
        // Kinds without a case, ftBCD among them, stay text, so a numeric value keeps all its
        // digits instead of being rounded to a double.
        default: {
            int length = 0;
            const char* v = Raw(&length);
            return QString::fromUtf8(v, length);
        }
    }
}
