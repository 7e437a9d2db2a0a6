#pragma once
// Statement parameters: named, typed, NULL or a value, one value per row of an array execution.

#include <vector>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

// Data types of parameters and fields.
enum TFieldType {
    ftUnknown,
    ftString,
    ftWideString,
    ftInteger,
    ftLargeint,
    ftFloat,
    ftBCD,  // numeric, kept as decimal text
    ftBoolean,
    ftDate,
    ftTime,
    ftDateTime,
    ftBlob,  // bytes
    ftMemo,
    ftWideMemo,
    ftSmallint,
    ftLongWord,       // oid
    ftFixedWideChar,  // char(n)
};

// The parameter type sent with a value of this data type: 0 (the server decides) for text and
// unknown, the matching type otherwise.
unsigned FDTypeOidOf(TFieldType type);
// The data type a result column of this server type is read as.
TFieldType FDFieldTypeOf(unsigned typeOid);
// The kind of a result column of this server type and modifier: sets *type and *displayWidth
// (the declared length, the widest text of a fixed-size type, else 30) and returns the
// declared length of char(n) and varchar(n), else -1.
int FDFieldKindOf(unsigned typeOid, int typmod, TFieldType* type, int* displayWidth);
// Kinds shown right-aligned that take only number characters.
bool FDIsNumberKind(TFieldType type);
// Number kinds that also take ".", "e" and "E".
bool FDIsFractionKind(TFieldType type);
// String and memo kinds, where an empty text stays an empty string.
bool FDIsStringKind(TFieldType type);

class TFDParam {
public:
    explicit TFDParam(const QString& name = QString(), int arraySize = 1);

    const QString& Name() const { return m_name; }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType type) { m_dataType = type; }
    // A server type sent in place of the data type's (0: the data type's); the value still
    // goes as the data type's text.
    unsigned TypeOid() const { return m_typeOid; }
    void SetTypeOid(unsigned oid) { m_typeOid = oid; }
    // The parameter type sent with the value.
    unsigned SentTypeOid() const { return m_typeOid ? m_typeOid : FDTypeOidOf(m_dataType); }

    // Each setter sets the value of one row (row 0 unless told) and the data type.
    void SetAsString(const QString& value, int row = 0) { Set(ftString, value, row); }
    void SetAsWideString(const QString& value, int row = 0) { Set(ftWideString, value, row); }
    void SetAsMemo(const QString& value, int row = 0) { Set(ftMemo, value, row); }
    void SetAsInteger(int value, int row = 0) { Set(ftInteger, value, row); }
    void SetAsLargeInt(qint64 value, int row = 0) { Set(ftLargeint, value, row); }
    void SetAsFloat(double value, int row = 0) { Set(ftFloat, value, row); }
    // A numeric value as decimal text ("12.50"), so no digit is lost.
    void SetAsBCD(const QString& value, int row = 0) { Set(ftBCD, value, row); }
    void SetAsBoolean(bool value, int row = 0) { Set(ftBoolean, value, row); }
    void SetAsDate(const QDate& value, int row = 0) { Set(ftDate, value, row); }
    void SetAsTime(const QTime& value, int row = 0) { Set(ftTime, value, row); }
    void SetAsDateTime(const QDateTime& value, int row = 0) { Set(ftDateTime, value, row); }
    void SetAsBytes(const QByteArray& value, int row = 0) { Set(ftBlob, value, row); }
    // A value of the current data type; a null QVariant is NULL.
    void SetValue(const QVariant& value, int row = 0);
    // Makes the row's value NULL (the data type stays).
    void Clear(int row = 0);

    bool IsNull(int row = 0) const;
    const QVariant& Value(int row = 0) const;
    QString AsString(int row = 0) const { return Value(row).toString(); }

    // The value as text for the server; false when NULL.
    bool ToServerText(int row, QByteArray& text) const;

    int ArraySize() const { return int(m_values.size()); }
    void SetArraySize(int size);

private:
    void Set(TFieldType type, const QVariant& value, int row);

    QString m_name;
    TFieldType m_dataType = ftUnknown;
    unsigned m_typeOid = 0;
    std::vector<QVariant> m_values;  // one per row; a null QVariant is NULL
};

// The parameters of a statement, by position and by name (compared without regard to case).
class TFDParams {
public:
    int Count() const { return int(m_params.size()); }
    TFDParam& operator[](int index) { return m_params.at(index); }
    const TFDParam& operator[](int index) const { return m_params.at(index); }
    // Null when no parameter has that name.
    TFDParam* FindParam(const QString& name);
    // The parameter of that name; adds it when there is none.
    TFDParam& ParamByName(const QString& name);
    TFDParam& Add(const QString& name);
    void Clear() { m_params.clear(); }

    // Rows of an array execution, for every parameter.
    int ArraySize() const { return m_arraySize; }
    void SetArraySize(int size);

    // Rebuilds the list for these names in this order, keeping the value and type of a
    // parameter whose name stays.
    void Rebuild(const QStringList& names);

private:
    std::vector<TFDParam> m_params;
    int m_arraySize = 1;
};
