#pragma once
// An object id as the server keeps it: unsigned 32 bits, so ids above 2147483647 stay whole.
// 0 is no object (the server's invalid id), which also stands for "not found".

#include <QString>
#include <QStringView>
#include <QtGlobal>

class TOid {
public:
    constexpr TOid() = default;
    constexpr explicit TOid(quint32 Value) : FValue(Value) {}

    // Decimal text of 1 to 4294967295, blanks around allowed; anything else is none.
    static TOid FromText(QStringView Text) {
        bool Ok = false;
        const qulonglong V = Text.trimmed().toULongLong(&Ok);
        return Ok && V <= 0xFFFFFFFFull ? TOid(quint32(V)) : TOid();
    }

    constexpr quint32 Value() const { return FValue; }
    constexpr bool Found() const { return FValue != 0; }
    // Decimal; "0" for none.
    QString Text() const { return QString::number(FValue); }

    friend constexpr bool operator==(TOid A, TOid B) = default;

private:
    quint32 FValue = 0;
};
