// The program's date and time texts follow the options, not the locale.

#include <gtest/gtest.h>

#include <QLocale>

#include "core/kxsub_datetime.h"

// Formats one fixed moment under several program formats while the default locale is German, so a
// text taken from the locale would not match the expected one.
TEST(ProgramDateTime, TextsFollowTheFormats) {
    // Copies the default locale of the moment, so it has to come before setDefault; the last line
    // of the test puts it back.
    const QLocale Saved;
    QLocale::setDefault(QLocale(QLocale::German));
    const QDateTime At(QDate(2026, 3, 4), QTime(5, 6, 7));
    struct Case {
        const char16_t *Date, *Time, *Expected;
    };
    for (const Case& C :
         {Case{u"yyyy/MM/dd", u"HH:mm:ss", u"2026/03/04 05:06:07"},
          Case{u"dd/MM/yy", u"h:mm", u"04/03/26 5:06"}, Case{u"", u"", u"2026/03/04 05:06:07"}}) {
        SetProgramDateTimeFormats(QString::fromUtf16(C.Date), QString::fromUtf16(C.Time));
        EXPECT_EQ(DateTimeToStr(At), QString::fromUtf16(C.Expected));
    }
    SetProgramDateTimeFormats(u"MM/dd/yyyy"_qs, u"HH:mm"_qs);
    EXPECT_EQ(DateToStr(At.date()), u"03/04/2026");
    EXPECT_EQ(TimeToStr(At.time()), u"05:06");
    SetProgramDateTimeFormats(QString(), QString());
    QLocale::setDefault(Saved);
}
