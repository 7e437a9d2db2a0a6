#pragma once
// Texts made from catalog values: a data type from its name and type modifier (atttypmod),
// the size part alone, interval field words, the size of an information-schema column row,
// the grantee and privileges of an access-list entry, combo-box lookups, and numbers with
// thousands separators.
//
// Type names are those format_type(oid, NULL) writes ("character varying", "numeric",
// "timestamp with time zone", a trailing "[]" for arrays); code completion passes catalog
// names, of which "bpchar" and "varbit" are understood as character and bit varying.
// Modifiers follow the server's encoding: -1 none; character types n + 4; bit types n; time
// types the fractional-second precision; numeric ((precision << 16) | scale) + 4 with the
// scale in 11 bits, signed; interval (range bits << 16) | precision.

#include <array>
#include <span>

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

class QComboBox;
class TFDField;

// ---- Type tables

// Numeric types, with their array forms.
inline constexpr std::array<QStringView, 16> NumberTypes = {
    u"bigint",    u"bigserial",   u"double precision",   u"integer",
    u"numeric",   u"real",        u"smallint",           u"serial",
    u"bigint[]",  u"bigserial[]", u"double precision[]", u"integer[]",
    u"numeric[]", u"real[]",      u"smallint[]",         u"serial[]",
};

// Types that carry a length or precision modifier.
inline constexpr std::array<QStringView, 24> ModifierTypes = {
    u"character",
    u"char",
    u"character varying",
    u"varchar",
    u"bit",
    u"bit varying",
    u"numeric",
    u"character[]",
    u"char[]",
    u"character varying[]",
    u"varchar[]",
    u"bit[]",
    u"bit varying[]",
    u"numeric[]",
    u"interval",
    u"interval[]",
    u"interval SECOND",
    u"interval SECOND[]",
    u"interval DAY TO SECOND",
    u"interval DAY TO SECOND[]",
    u"interval HOUR TO SECOND",
    u"interval HOUR TO SECOND[]",
    u"interval MINUTE TO SECOND",
    u"interval MINUTE TO SECOND[]",
};

// Types with a scale.
inline constexpr std::array<QStringView, 2> DecimalTypes = {u"numeric", u"numeric[]"};

// Whether Name is one of Table (compared exactly).
bool TypeInTable(std::span<const QStringView> Table, QStringView Name);

// ---- Type texts

// The full type text for DDL and display: "character varying(10)", "numeric(10,2)[]",
// "timestamp(3) without time zone", "interval DAY TO SECOND (3)". With Typmod -1 an
// unqualified name comes back as it came; a qualified one is split at its dots outside
// quotes and each part dequoted and quoted again by QuoteRawIdent.
QString FormatTypeName(const QString& TypeName, int Typmod);

// The size part alone for a size column: "10", "10,2", "3"; empty when there is none.
QString TypmodToSizeText(const QString& TypeName, int Typmod);

// The type name with the interval's field words and no precision: "interval DAY TO SECOND".
QString AppendIntervalFields(const QString& TypeName, int Typmod);

// The size text of an information-schema column row: the length of character types, the
// precision and scale of numeric, the precision of bit and interval types (for bit types the
// length when the precision is NULL); empty for others. Names compare exactly. A null
// QVariant is NULL. ExtraField and ExtraText are not consulted.
QString FormatColumnSize(const QString& TypeName, const QVariant& Length, const QVariant& Precision,
                         const QVariant& Scale);
QString FormatColumnSize(const QString& TypeName, const TFDField& LengthField, const TFDField& PrecisionField,
                         const TFDField& ScaleField, const TFDField* ExtraField = nullptr,
                         const QString& ExtraText = QString());

// ---- Access lists

// Splits an access-list entry, grantee "=" privileges "/" grantor (names quoted as the server
// quotes them), into the dequoted grantee ("public" when empty) and the privilege letters
// ("*" after a letter held with grant option). The grantor part is found by reading the
// entry, so a grantor other than Grantor (the object owner's plain name) splits as well.
void SplitAclItem(const QString& AclItem, const QString& Grantor, QString& Grantee, QString& Privileges);

// ---- Lists

// Index of the first string equal to Text (letter case counts); -1 when none.
int IndexOfText(const QStringList& Strings, const QString& Text);
int IndexOfComboItem(const QComboBox* ComboBox, const QString& Text);
// Selects the first item equal to Text; an absent text clears the selection.
void SelectComboItem(QComboBox* ComboBox, const QString& Text);

// ---- Numbers

// A decimal number (its text: optional sign, digits, optional point and digits) with every
// digit kept, the integer part grouped by three and the locale's separators; trailing
// fraction zeros and a bare point are dropped. A text of any other form comes back unchanged.
QString FormatBcdDisplay(const QString& Value, const QLocale& Locale = QLocale());
QString FormatBcdDisplay(qint64 Value, const QLocale& Locale = QLocale());
inline QString FormatBcdDisplay(int Value, const QLocale& Locale = QLocale()) {
    return FormatBcdDisplay(qint64(Value), Locale);
}
// The shortest decimal text that reads back as Value.
QString FormatBcdDisplay(double Value, const QLocale& Locale = QLocale());
