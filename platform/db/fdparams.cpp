#include "platform/db/fdparams.h"

#include <cmath>

namespace {
const QVariant& NullValue() {
    static const QVariant null;
    return null;
}

QByteArray FloatText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    return QByteArray::number(v, 'g', 17);
}
}  // namespace

unsigned FDTypeOidOf(TFieldType type) {
    switch (type) {
        case ftInteger:
            return 23;  // int4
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
            return 0;
    }
}

TFieldType FDFieldTypeOf(unsigned oid) {
    switch (oid) {
        case 21:  // int2
        case 23:
            return ftInteger;
        case 20:
        case 26:  // oid
        case 28:  // xid
            return ftLargeint;
        case 700:
        case 701:
            return ftFloat;
        case 1700:
            return ftBCD;
        case 16:
            return ftBoolean;
        case 1082:
            return ftDate;
        case 1083:
        case 1266:
            return ftTime;
        case 1114:
        case 1184:
            return ftDateTime;
        case 17:
            return ftBlob;
        case 25:
            return ftWideMemo;
        default:
            return ftWideString;
    }
}

TFDParam::TFDParam(const QString& name, int arraySize) : m_name(name), m_values(std::max(arraySize, 1)) {}

void TFDParam::Set(TFieldType type, const QVariant& value, int row) {
    m_dataType = type;
    SetValue(value, row);
}

void TFDParam::SetValue(const QVariant& value, int row) {
    if (row < 0) return;
    if (row >= int(m_values.size())) m_values.resize(row + 1);
    m_values[row] = value;
}

void TFDParam::Clear(int row) {
    SetValue(QVariant(), row);
}

bool TFDParam::IsNull(int row) const {
    return Value(row).isNull();
}

const QVariant& TFDParam::Value(int row) const {
    return row >= 0 && row < int(m_values.size()) ? m_values[row] : NullValue();
}

void TFDParam::SetArraySize(int size) {
    m_values.resize(std::max(size, 1));
}

bool TFDParam::ToServerText(int row, QByteArray& text) const {
    const QVariant& v = Value(row);
    if (v.isNull()) return false;
    switch (m_dataType) {
        case ftInteger:
        case ftLargeint:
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
            text = v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz").toLatin1();
            break;
        case ftBlob:
            text = "\\x" + v.toByteArray().toHex();
            break;
        default:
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
    std::vector<TFDParam> rebuilt;
    rebuilt.reserve(names.size());
    for (const QString& name : names) {
        if (TFDParam* old = FindParam(name))
            rebuilt.push_back(*old);
        else
            rebuilt.emplace_back(name, m_arraySize);
    }
    m_params = std::move(rebuilt);
}
