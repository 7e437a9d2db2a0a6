/*
 * Turns loosely typed variants into a double, an int or a date-time without raising an error, with
 * a caller-given default for what does not convert. The three converters share one order of tests:
 * NULL first, then unassigned, then the concrete type, with IsNumber and IsText sorting the
 * metatypes. That order matters because NULL gives the default while unassigned gives zero.
 * Nothing is kept between calls, but text follows the default QLocale of the moment.
 */
#include <QLocale>

#include <cmath>
#include <limits>

#include "core/kxsub_text.h"

namespace {

// The zero date and time: day 0 of a floating-point date.
QDateTime ZeroDateTime() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

bool IsText(const QVariant& V) {
    const int id = V.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}

// Bool is left out on purpose of the list: the float and int converters test it beforehand, and
// the date converter gives the default for it.
bool IsNumber(const QVariant& V) {
    switch (V.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return true;
        default:
            return false;
    }
}

}  // namespace

QVariant VarUnassigned() {
    return QVariant::fromValue(TVarUnassigned{});
}

bool VarIsUnassigned(const QVariant& V) {
    return V.metaType() == QMetaType::fromType<TVarUnassigned>();
}

// A valid variant that holds an empty or null QString is not NULL here; it goes on to the text
// branch.
bool VarIsNull(const QVariant& V) {
    return !V.isValid() || V.metaType() == QMetaType::fromType<std::nullptr_t>();
}

QVariant VarIfThen(bool Condition, const QVariant& TrueValue, const QVariant& FalseValue) {
    return Condition ? TrueValue : FalseValue;
}

double VarToFloatDef(const QVariant& V, double Default) {
    if (VarIsNull(V)) return Default;
    if (VarIsUnassigned(V)) return 0;
    if (V.metaType().id() == QMetaType::Bool) return V.toBool() ? 1 : 0;
    if (IsNumber(V)) return V.toDouble();
    if (IsText(V)) {
        bool ok = false;
        const double d = QLocale().toDouble(V.toString().trimmed(), &ok);
        return ok ? d : Default;
    }
    return Default;
}

int VarToIntDef(const QVariant& V, int Default) {
    if (VarIsNull(V)) return Default;
    if (VarIsUnassigned(V)) return 0;
    if (V.metaType().id() == QMetaType::Bool) return V.toBool() ? 1 : 0;
    if (IsNumber(V)) {
        // Rounds before the range test, with halves going to the even neighbour in the default
        // rounding mode: 2.5 gives 2, 3.5 gives 4. So 2147483647.4 still fits, while 2147483647.5
        // becomes 2147483648 and gives Default.
        const double d = std::nearbyint(V.toDouble());
        if (!std::isfinite(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            return Default;
        return static_cast<int>(d);
    }
    if (IsText(V)) {
        const QString text = V.toString().trimmed();
        bool ok = false;
        const int i = text.toInt(&ok, 10);
        if (ok) return i;
        if (text.compare(u"true"_qs, Qt::CaseInsensitive) == 0) return 1;
        if (text.compare(u"false"_qs, Qt::CaseInsensitive) == 0) return 0;
    }
    return Default;
}

QDateTime VarToDateTimeDef(const QVariant& V, const QDateTime& Default) {
    if (VarIsNull(V)) return Default;
    if (VarIsUnassigned(V)) return ZeroDateTime();
    switch (V.metaType().id()) {
        case QMetaType::QDateTime:
            return V.toDateTime();
        case QMetaType::QDate:
            return V.toDate().startOfDay();
        case QMetaType::QTime:
            return QDateTime(ZeroDateTime().date(), V.toTime());
        default:
            break;
    }
    if (IsNumber(V)) {
        // Days since the zero date, the fraction the time of day.
        const double days = V.toDouble();
        // Keeps the conversion to whole days and the date arithmetic within range; NaN and
        // infinities end here too.
        if (!std::isfinite(days) || std::fabs(days) > 3.0e6) return Default;
        // Floor keeps the remaining fraction from 0 up to 1, also before the zero date: 1.25 is
        // 1899-12-31 06:00, and -0.25 splits into day -1 and 0.75, which is 1899-12-29 18:00.
        const double whole = std::floor(days);
        const qint64 ms = std::llround((days - whole) * 86400000.0);
        return ZeroDateTime().addDays(static_cast<qint64>(whole)).addMSecs(ms);
    }
    if (IsText(V)) {
        const QString text = V.toString().trimmed();
        const QLocale locale;
        // From the fullest form to the barest: date with time, date alone (midnight), time alone
        // (on the zero date).
        for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
            const QDateTime dt = locale.toDateTime(text, f);
            if (dt.isValid()) return dt;
        }
        for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
            const QDate d = locale.toDate(text, f);
            if (d.isValid()) return d.startOfDay();
        }
        for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
            const QTime t = locale.toTime(text, f);
            if (t.isValid()) return QDateTime(ZeroDateTime().date(), t);
        }
    }
    return Default;
}
