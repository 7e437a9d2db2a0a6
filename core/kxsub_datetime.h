#pragma once
// The program's date and time formats. Every date and time text the program writes goes
// through these, so it follows the options (Qt format strings) and never the system locale.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Sets the formats; an empty one falls back to "yyyy/MM/dd" or "HH:mm:ss".
void SetProgramDateTimeFormats(const QString& DateFormat, const QString& TimeFormat);
QString ProgramDateFormat();
QString ProgramTimeFormat();

QString DateToStr(const QDate& Date);
QString TimeToStr(const QTime& Time);
// The date, one blank and the time.
QString DateTimeToStr(const QDateTime& DateTime);
