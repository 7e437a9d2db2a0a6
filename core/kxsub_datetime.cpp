/*
 * Keeps one date format and one time format for the whole program and builds date and time texts
 * from them. A change through SetProgramDateTimeFormats takes effect from the next conversion.
 */
#include "core/kxsub_datetime.h"

namespace {

QString& DateFormatText() {
    // Created on the first call, so static initialisers elsewhere can already use it.
    static QString Format = u"yyyy/MM/dd"_qs;
    return Format;
}

QString& TimeFormatText() {
    static QString Format = u"HH:mm:ss"_qs;
    return Format;
}

}  // namespace

void SetProgramDateTimeFormats(const QString& DateFormat, const QString& TimeFormat) {
    DateFormatText() = DateFormat.isEmpty() ? u"yyyy/MM/dd"_qs : DateFormat;
    TimeFormatText() = TimeFormat.isEmpty() ? u"HH:mm:ss"_qs : TimeFormat;
}

QString ProgramDateFormat() {
    return DateFormatText();
}

QString ProgramTimeFormat() {
    return TimeFormatText();
}

QString DateToStr(const QDate& Date) {
    return Date.toString(DateFormatText());
}

QString TimeToStr(const QTime& Time) {
    return Time.toString(TimeFormatText());
}

QString DateTimeToStr(const QDateTime& DateTime) {
    return DateToStr(DateTime.date()) + u' ' + TimeToStr(DateTime.time());
}
