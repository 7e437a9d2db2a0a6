/*
 * Maps server type ids to field kinds and back, and holds named statement parameters with one
 * value per row of an array execution. Rebuild or Add sets up the list, Set and SetValue fill the
 * rows, and ToServerText writes one row's value in the form the server reads. TFDParams keeps the
 * array size so that parameters added later get as many rows as the existing ones.
 */
#include "platform/db/fdparams.h"

#include <QHash>

#include <cmath>

namespace {
const QVariant& NullValue() {
    // A static object lets Value return a reference even for a row that does not exist.
    static const QVariant null;
    return null;
}

QByteArray FloatText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // Seventeen significant digits are enough for any double to be read back unchanged; 0.1 is
    // written as 0.10000000000000001.
    return QByteArray::number(v, 'g', 17);
}
}  // namespace

// This is not the inverse of FDFieldTypeOf: float4 maps to ftFloat, which comes back as float8,
// and timestamptz comes back as timestamp.
unsigned FDTypeOidOf(TFieldType type) {
    switch (type) {
        case ftSmallint:
            return 21;  // int2
        case ftInteger:
            return 23;  // int4
        case ftLongWord:
            return 26;  // oid
        case ftLargeint:
            return 20;  // int8
        case ftFloat:
            return 701;  // float8
        case ftBCD:
            return 1700;  // numeric
        case ftBoolean:
            return 16;  // bool
        case ftDate:
            return 1082;  // date
        case ftTime:
            return 1083;  // time
        case ftDateTime:
            return 1114;  // timestamp
        case ftBlob:
            return 17;  // bytea
        default:
            // The string kinds end here. To libpq, a type id of 0 means that the server infers the
            // parameter's type.
            return 0;
    }
}

TFieldType FDFieldTypeOf(unsigned oid) {
    TFieldType type = ftUnknown;
    int width = 0;
    // No type modifier is known here, so varchar and bpchar count as unlimited and give
    // ftWideMemo.
    FDFieldKindOf(oid, -1, &type, &width);
    return type;
}

// Returns the declared character limit for bpchar and varchar, and -1 for every other case. Types
// that set no width of their own keep the preset 30.
int FDFieldKindOf(unsigned oid, int typmod, TFieldType* type, int* width) {
    // The widths are those of the widest text the server writes for the type.
    *width = 30;
    switch (oid) {
        case 21:  // int2
            *type = ftSmallint;
            *width = 6;
            return -1;
        case 23:  // int4
            *type = ftInteger;
            *width = 11;
            return -1;
        case 20:  // int8
            *type = ftLargeint;
            *width = 20;
            return -1;
        case 700:  // float4
            *type = ftFloat;
            *width = 15;
            return -1;
        case 701:  // float8
            *type = ftFloat;
            *width = 24;
            return -1;
        case 1700:  // numeric(p, s): digits, sign and point
            *type = ftBCD;
            // The modifier is precision * 65536 + scale, plus 4. For numeric(10,2) it is 655366,
            // which gives 10 and a width of 12, room for the sign and the point. Without a
            // modifier the width stays 30.
            if (typmod >= 4) *width = (((typmod - 4) >> 16) & 0xffff) + 2;
            return -1;
        case 26:  // oid
            *type = ftLongWord;
            *width = 10;
            return -1;
        case 16:  // bool
            *type = ftBoolean;
            *width = 5;
            return -1;
        case 1042:  // bpchar
        case 1043:  // varchar
            // A length modifier is the declared length plus 4, so varchar(20) arrives as 24 and
            // gives 20; a smaller value means no limit was declared.
            if (typmod >= 4) {
                *type = oid == 1042 ? ftFixedWideChar : ftWideString;
                *width = typmod - 4;
                return typmod - 4;
            }
            *type = ftWideMemo;
            return -1;
        case 25:    // text
        case 114:   // json
        case 3802:  // jsonb
        case 142:   // xml
            *type = ftWideMemo;
            return -1;
        case 17:  // bytea
            *type = ftBlob;
            return -1;
        case 1082:  // date, with " BC"
            *type = ftDate;
            *width = 13;
            return -1;
        case 1083:  // time
            *type = ftTime;
            *width = 15;
            return -1;
        case 1266:  // timetz
            *type = ftTime;
            *width = 21;
            return -1;
        case 1114:  // timestamp
            *type = ftDateTime;
            *width = 26;
            return -1;
        case 1184:  // timestamptz
            *type = ftDateTime;
            *width = 29;
            return -1;
        case 2950:  // uuid
            *type = ftWideString;
            *width = 36;
            return -1;
        default:
            *type = ftWideString;
            return -1;
    }
}

bool FDIsNumberKind(TFieldType type) {
    return type == ftSmallint || type == ftInteger || type == ftLargeint || type == ftFloat ||
           type == ftBCD || type == ftLongWord;
}

bool FDIsFractionKind(TFieldType type) {
    return type == ftFloat || type == ftBCD;
}

bool FDIsStringKind(TFieldType type) {
    return type == ftString || type == ftWideString || type == ftFixedWideChar || type == ftMemo ||
           type == ftWideMemo;
}

// There is always at least one row, which starts as null, even for a size of 0 or less.
TFDParam::TFDParam(const QString& name, int arraySize) : m_name(name), m_values(std::max(arraySize, 1)) {}

void TFDParam::Set(TFieldType type, const QVariant& value, int row) {
    // The type belongs to the whole parameter, so setting one row with another type changes how
    // all its rows are written.
    m_dataType = type;
    SetValue(value, row);
}

void TFDParam::SetValue(const QVariant& value, int row) {
    if (row < 0) return;
    // Writing past the end grows only this parameter: row 3 with one value present makes four, and
    // rows 1 and 2 are null.
    if (row >= int(m_values.size())) m_values.resize(row + 1);
    m_values[row] = value;
}

void TFDParam::Clear(int row) {
    SetValue(QVariant(), row);
}

bool TFDParam::IsNull(int row) const {
    return Value(row).isNull();
}

// The reference points into the value list, so it must not be kept across a call that resizes it.
const QVariant& TFDParam::Value(int row) const {
    return row >= 0 && row < int(m_values.size()) ? m_values[row] : NullValue();
}

void TFDParam::SetArraySize(int size) {
    // Shrinking discards the values of the rows cut off; growing adds null rows.
    m_values.resize(std::max(size, 1));
}

bool TFDParam::ToServerText(int row, QByteArray& text) const {
    const QVariant& v = Value(row);
    // False means SQL NULL and leaves text untouched, so the caller must check the result before
    // using text.
    if (v.isNull()) return false;
    switch (m_dataType) {
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
        case ftLongWord:
            text = QByteArray::number(v.toLongLong());
            break;
        case ftFloat:
            text = FloatText(v.toDouble());
            break;
        case ftBoolean:
            text = v.toBool() ? "true" : "false";
            break;
        case ftDate:
            text = v.toDate().toString(Qt::ISODate).toLatin1();
            break;
        case ftTime:
            text = v.toTime().toString(u"HH:mm:ss.zzz").toLatin1();
            break;
        case ftDateTime:
            // The clock reading is written as it stands, without its zone or offset, to the
            // millisecond.
            text = v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz").toLatin1();
            break;
        case ftBlob:
            // This is the server's hex form: the bytes 0A FF become \x0aff.
            text = "\\x" + v.toByteArray().toHex();
            break;
        default:
            // Strings, numeric values and parameters with no type set are sent as the variant's
            // own text.
            text = v.toString().toUtf8();
            break;
    }
    return true;
}

TFDParam* TFDParams::FindParam(const QString& name) {
    for (TFDParam& p : m_params)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

// An unknown name is added, not refused. The reference points into the vector, so a later Add or
// Rebuild can invalidate it.
TFDParam& TFDParams::ParamByName(const QString& name) {
    if (TFDParam* p = FindParam(name)) return *p;
    return Add(name);
}

TFDParam& TFDParams::Add(const QString& name) {
    m_params.emplace_back(name, m_arraySize);
    return m_params.back();
}

void TFDParams::SetArraySize(int size) {
    m_arraySize = std::max(size, 1);
    for (TFDParam& p : m_params) p.SetArraySize(m_arraySize);
}

void TFDParams::Rebuild(const QStringList& names) {
    // The old parameters by case-folded name, the first of a name winning, as FindParam finds it.
    QHash<QString, size_t> kept;
    kept.reserve(qsizetype(m_params.size()));
    // Going backwards lets the lowest index overwrite the others: with "a" at 0 and "A" at 2, the
    // entry ends as 0.
    for (size_t i = m_params.size(); i-- > 0;) kept.insert(m_params[i].Name().toCaseFolded(), i);
    std::vector<TFDParam> rebuilt;
    rebuilt.reserve(names.size());
    for (const QString& name : names) {
        // The old parameter is copied, not moved, because names may repeat a name and each
        // occurrence needs the full values. Kept parameters hold on to their type and rows; new
        // ones start null.
        const auto old = kept.constFind(name.toCaseFolded());
        if (old != kept.cend())
            rebuilt.push_back(m_params[*old]);
        else
            rebuilt.emplace_back(name, m_arraySize);
    }
    // The list now follows the order of names, and old parameters not named there are gone with
    // their values.
    m_params = std::move(rebuilt);
}
