/*
 * Turns catalog values into display and DDL text: type names with their modifiers, column sizes,
 * access-list entries and grouped numbers. The type formatters take a trailing "[]" off the name,
 * decode the packed modifier with the interval or numeric splitter, and append the brackets last.
 * The size functions give just the part that would stand in the parentheses, one from a raw
 * modifier and one from information-schema values. No function here keeps state between calls, and
 * an interval modifier that is not recognised adds no text instead of raising an error.
 */
#include "core/kxsub_catalog_types.h"

#include <QComboBox>

#include "core/kxsub_quote.h"
#include "platform/db/fdquery.h"

namespace {

constexpr QStringView ArraySuffix = u"[]";

// The name without a trailing "[]", and whether it had one.
struct TStripped {
    QString Base;
    QString Suffix;
};

TStripped Strip(const QString& TypeName) {
    if (TypeName.endsWith(ArraySuffix)) return {TypeName.chopped(2), ArraySuffix.toString()};
    return {TypeName, QString()};
}

bool IsOneOf(QStringView Name, std::initializer_list<QStringView> Names) {
    for (QStringView n : Names)
        if (n == Name) return true;
    return false;
}

bool IsTimeType(QStringView Name) {
    return IsOneOf(Name,
                   {u"time with time zone", u"time without time zone", u"timestamp with time zone",
                    u"timestamp without time zone", u"time with time zone[]", u"time without time zone[]",
                    u"timestamp with time zone[]", u"timestamp without time zone[]"});
}

// ---- Interval modifiers: (range bits << 16) | precision, 0xFFFF for no precision.

constexpr quint32 NoPrecision = 0xFFFF;
constexpr quint32 NoRange = 0x7FFF;
constexpr quint32 MaxPrecision = 6;

// Modifier holds the whole type modifier with its low half at 0xFFFF, so it equals a modifier
// without precision as it stands. Words starts with a blank so that it can be appended straight to
// the base name.
struct TIntervalWords {
    quint32 Modifier;
    QStringView Words;
    bool TakesPrecision;  // the range ends in SECOND
};

constexpr TIntervalWords IntervalWords[] = {
    {0x2FFFF, u" MONTH", false},
    {0x4FFFF, u" YEAR", false},
    {0x6FFFF, u" YEAR TO MONTH", false},
    {0x8FFFF, u" DAY", false},
    {0x400FFFF, u" HOUR", false},
    {0x408FFFF, u" DAY TO HOUR", false},
    {0x800FFFF, u" MINUTE", false},
    {0xC00FFFF, u" HOUR TO MINUTE", false},
    {0xC08FFFF, u" DAY TO MINUTE", false},
    {0x1000FFFF, u" SECOND", true},
    {0x1800FFFF, u" MINUTE TO SECOND", true},
    {0x1C00FFFF, u" HOUR TO SECOND", true},
    {0x1C08FFFF, u" DAY TO SECOND", true},
};

struct TIntervalParts {
    QStringView Words;   // field words, empty when none
    int Precision = -1;  // 0 to 6, -1 when none
};

// Looks the fields up in IntervalWords. For 0x1C080003 the low half gives precision 3, and setting
// the low half to 0xFFFF gives 0x1C08FFFF, the entry " DAY TO SECOND". A precision between 7 and
// 0xFFFE, or an unlisted range, returns empty words and -1.
TIntervalParts SplitIntervalModifier(int Typmod) {
    const quint32 m = quint32(Typmod);
    const quint32 precision = m & 0xFFFF;
    const quint32 range = m >> 16;
    if (precision == NoPrecision) {
        for (const auto& w : IntervalWords)
            if (w.Modifier == m) return {w.Words, -1};
        return {};
    }
    if (precision > MaxPrecision) return {};
    // This range value stands for no field restriction and has no table entry, so it must be
    // handled before the search: 0x7FFF0003 gives precision 3 and no words.
    if (range == NoRange) return {QStringView(), int(precision)};
    for (const auto& w : IntervalWords)
        if (w.TakesPrecision && w.Modifier == (m | NoPrecision)) return {w.Words, int(precision)};
    return {};
}

// numeric: ((precision << 16) | scale) + 4, the scale in the low 11 bits with its sign.
struct TNumericModifier {
    int Precision;
    int Scale;
};

TNumericModifier SplitNumericModifier(int Typmod) {
    // The subtraction is unsigned so that a small or negative modifier wraps instead of
    // overflowing. For numeric(10,2) the modifier is 655366 and v is 655362: the high half is 10,
    // the low 11 bits are 2. The exclusive-or and subtraction extend the sign of those bits: 0x7FE
    // becomes 0x3FE, then 1022 - 1024 = -2.
    const quint32 v = quint32(Typmod) - 4u;
    const int scale = int(((v & 0x7FF) ^ 0x400)) - 0x400;
    return {int((v >> 16) & 0xFFFF), scale};
}

// Splits at the dots outside double quotes.
QStringList SplitQualified(const QString& Name) {
    QStringList parts;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Name.size(); ++i) {
        const QChar c = Name.at(i);
        // A doubled quote inside a quoted name flips the state twice and so leaves it unchanged.
        // For "a.b".c the first dot is skipped and the parts are "a.b", quotes included, and c.
        if (c == u'"')
            quoted = !quoted;
        else if (c == u'.' && !quoted) {
            parts.append(Name.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(Name.mid(start));
    return parts;
}

QString RequoteTypeName(const QString& TypeName) {
    const TStripped s = Strip(TypeName);
    const QStringList parts = SplitQualified(s.Base);
    // An unqualified name may be several words, such as character varying, which must not be
    // quoted as one identifier. For the others the array suffix was taken off first, or it would
    // end up inside the last quoted part.
    if (parts.size() == 1) return TypeName;
    QStringList quoted;
    quoted.reserve(parts.size());
    for (const QString& part : parts) quoted.append(QuoteRawIdent(DequoteIdent(part)));
    return quoted.join(u'.') + s.Suffix;
}

QString FieldText(const QVariant& V) {
    return V.isNull() ? QString() : V.toString();
}

// Keeps NULL as a null QVariant, so that FormatColumnSize can tell it from an empty text.
QVariant FieldValue(const TFDField& F) {
    return F.IsNull() ? QVariant() : QVariant(F.AsString());
}

}  // namespace

bool TypeInTable(std::span<const QStringView> Table, QStringView Name) {
    for (QStringView t : Table)
        if (t == Name) return true;
    return false;
}

QString FormatTypeName(const QString& TypeName, int Typmod) {
    if (Typmod == -1) return RequoteTypeName(TypeName);
    if (IsTimeType(TypeName)) {
        // The precision of a time type belongs after its first word, so this branch comes before
        // the ones that append: "timestamp without time zone[]" with 3 gives "timestamp(3) without
        // time zone[]".
        const qsizetype blank = TypeName.indexOf(u' ');
        return TypeName.left(blank) + u'(' + QString::number(Typmod) + u')' + TypeName.mid(blank);
    }
    const TStripped s = Strip(TypeName);
    if (TypeName.contains(u"interval")) {
        const TIntervalParts p = SplitIntervalModifier(Typmod);
        QString text = s.Base + p.Words.toString();
        if (p.Precision >= 0) text += u" ("_qs + QString::number(p.Precision) + u')';
        return text + s.Suffix;
    }
    if (TypeName.contains(u"numeric")) {
        const TNumericModifier n = SplitNumericModifier(Typmod);
        return s.Base + u'(' + QString::number(n.Precision) + u',' + QString::number(n.Scale) + u')' +
               s.Suffix;
    }
    if (TypeName.contains(u"bit")) return s.Base + u'(' + QString::number(Typmod) + u')' + s.Suffix;
    // Widened before subtracting so that no modifier can overflow int. A "character varying" with
    // modifier 14 gives "character varying(10)".
    return s.Base + u'(' + QString::number(qint64(Typmod) - 4) + u')' + s.Suffix;
}

QString TypmodToSizeText(const QString& TypeName, int Typmod) {
    if (Typmod == -1) return QString();
    if (IsOneOf(TypeName, {u"interval", u"interval[]"})) {
        const TIntervalParts p = SplitIntervalModifier(Typmod);
        return p.Precision >= 0 ? QString::number(p.Precision) : QString();
    }
    if (IsOneOf(TypeName, {u"numeric", u"numeric[]"})) {
        const TNumericModifier n = SplitNumericModifier(Typmod);
        // A decoded precision of 0 counts as no size. A zero scale is left out too, so
        // numeric(10,0) gives "10", while a negative one is shown, as in "5,-2".
        if (n.Precision == 0) return QString();
        if (n.Scale == 0) return QString::number(n.Precision);
        return QString::number(n.Precision) + u',' + QString::number(n.Scale);
    }
    if (IsOneOf(TypeName, {u"bit", u"bit[]", u"bit varying", u"bit varying[]", u"varbit", u"varbit[]"}) ||
        IsTimeType(TypeName))
        return QString::number(Typmod);
    return QString::number(qint64(Typmod) - 4);
}

QString AppendIntervalFields(const QString& TypeName, int Typmod) {
    const TStripped s = Strip(TypeName);
    // The words go before the brackets: "interval[]" with 0x1C08FFFF gives "interval DAY TO
    // SECOND[]", a spelling FormatColumnSize compares with. A modifier of -1 matches no table
    // entry, so the name stays as it is.
    return s.Base + SplitIntervalModifier(Typmod).Words.toString() + s.Suffix;
}

QString FormatColumnSize(const QString& TypeName, const QVariant& Length, const QVariant& Precision,
                         const QVariant& Scale) {
    if (IsOneOf(TypeName, {u"character", u"char", u"character varying", u"varchar", u"bpchar", u"character[]",
                           u"char[]", u"character varying[]", u"varchar[]", u"bpchar[]"}))
        return FieldText(Length);
    if (IsOneOf(TypeName, {u"numeric", u"numeric[]"})) {
        if (Precision.isNull()) return QString();
        if (Scale.isNull()) return FieldText(Precision);
        return FieldText(Precision) + u',' + FieldText(Scale);
    }
    if (IsOneOf(TypeName, {u"bit", u"bit varying", u"varbit", u"bit[]", u"bit varying[]", u"varbit[]"}))
        return Precision.isNull() ? FieldText(Length) : FieldText(Precision);
    if (IsOneOf(TypeName,
                {u"interval", u"interval SECOND", u"interval DAY TO SECOND", u"interval HOUR TO SECOND",
                 u"interval MINUTE TO SECOND", u"interval[]", u"interval SECOND[]",
                 u"interval DAY TO SECOND[]", u"interval HOUR TO SECOND[]", u"interval MINUTE TO SECOND[]"}))
        return FieldText(Precision);
    return QString();
}

QString FormatColumnSize(const QString& TypeName, const TFDField& LengthField, const TFDField& PrecisionField,
                         const TFDField& ScaleField, const TFDField* /*ExtraField*/,
                         const QString& /*ExtraText*/) {
    return FormatColumnSize(TypeName, FieldValue(LengthField), FieldValue(PrecisionField),
                            FieldValue(ScaleField));
}

void SplitAclItem(const QString& AclItem, const QString& /*Grantor*/, QString& Grantee, QString& Privileges) {
    // grantee "=" privileges "/" grantor; only the names can hold quotes, "=" or "/".
    qsizetype equals = -1;
    qsizetype slash = -1;
    bool quoted = false;
    // Stops at the first unquoted slash after the equals sign, so the grantor's name is not read.
    // The entry "a=b"=arw/owner, with its first name quoted, gives grantee a=b and privileges arw.
    for (qsizetype i = 0; i < AclItem.size() && slash < 0; ++i) {
        const QChar c = AclItem.at(i);
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'=' && equals < 0)
            equals = i;
        else if (!quoted && c == u'/' && equals >= 0)
            slash = i;
    }
    // Without a slash the privileges run to the end of the text. Without an equals sign no slash
    // is accepted either; equals stays -1, and the whole entry becomes Privileges with "public" as
    // the grantee.
    const qsizetype end = slash < 0 ? AclItem.size() : slash;
    Grantee = equals < 0 ? QString() : DequoteIdent(AclItem.left(equals));
    if (Grantee.isEmpty()) Grantee = u"public"_qs;
    Privileges = AclItem.mid(equals + 1, end - equals - 1);
}

int IndexOfText(const QStringList& Strings, const QString& Text) {
    for (qsizetype i = 0; i < Strings.size(); ++i)
        if (Strings.at(i) == Text) return int(i);
    return -1;
}

int IndexOfComboItem(const QComboBox* ComboBox, const QString& Text) {
    if (!ComboBox) return -1;
    for (int i = 0; i < ComboBox->count(); ++i)
        if (ComboBox->itemText(i) == Text) return i;
    return -1;
}

void SelectComboItem(QComboBox* ComboBox, const QString& Text) {
    // An index of -1 is passed on as it is, since Qt takes it to mean no current item.
    if (ComboBox) ComboBox->setCurrentIndex(IndexOfComboItem(ComboBox, Text));
}

// Works on the text and never converts to a number, so long values lose no digits. With comma and
// point as separators, " -0012345.600" becomes "-12,345.6".
QString FormatBcdDisplay(const QString& Value, const QLocale& Locale) {
    const QString text = Value.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) negative = text.at(i++) == u'-';
    // QChar::isDigit also accepts digits of other scripts, so the scans below add a bound of 128
    // to keep to ASCII.
    const qsizetype intStart = i;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) ++i;
    QString intDigits = text.mid(intStart, i - intStart);
    QString fraction;
    if (i < text.size() && text.at(i) == u'.') {
        const qsizetype fracStart = ++i;
        while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) ++i;
        fraction = text.mid(fracStart, i - fracStart);
    }
    // Anything left over, such as an exponent, or a text without digits returns the argument
    // itself, with its outer blanks.
    if (i != text.size() || (intDigits.isEmpty() && fraction.isEmpty())) return Value;

    // Stops one digit before the end, so "000" keeps one zero. An empty integer part skips the
    // loop and becomes "0", which makes ".5" read "0.5".
    qsizetype lead = 0;
    while (lead < intDigits.size() - 1 && intDigits.at(lead) == u'0') ++lead;
    intDigits = intDigits.mid(lead);
    if (intDigits.isEmpty()) intDigits = u"0"_qs;
    qsizetype fracEnd = fraction.size();
    while (fracEnd > 0 && fraction.at(fracEnd - 1) == u'0') --fracEnd;
    fraction.truncate(fracEnd);
    // Runs after the zeros are trimmed, so that "-0.00" shows as "0".
    if (intDigits == u"0" && fraction.isEmpty()) negative = false;

    const QString group = Locale.groupSeparator();
    QString result = negative ? u"-"_qs : QString();
    for (qsizetype d = 0; d < intDigits.size(); ++d) {
        // A separator goes where the count of remaining digits is a multiple of three: in 1234567
        // before the digits at index 1 and 4.
        if (d > 0 && (intDigits.size() - d) % 3 == 0) result += group;
        result += intDigits.at(d);
    }
    if (!fraction.isEmpty()) result += Locale.decimalPoint() + fraction;
    return result;
}

QString FormatBcdDisplay(qint64 Value, const QLocale& Locale) {
    return FormatBcdDisplay(QString::number(Value), Locale);
}

QString FormatBcdDisplay(double Value, const QLocale& Locale) {
    // Infinity and NaN have no digits to group. Finite values are written in fixed notation below,
    // because the text overload leaves exponent forms ungrouped.
    if (!qIsFinite(Value)) return QString::number(Value);
    return FormatBcdDisplay(QString::number(Value, 'f', QLocale::FloatingPointShortest), Locale);
}
