#include "core/kxsub_options.h"

TkxOption GlobalOption;

QString TimeFormatToOracle(const QString& TimeFormat) {
    QString result;
    const qsizetype n = TimeFormat.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = TimeFormat.at(i).toLower();
        qsizetype run = 1;
        while (i + run < n && TimeFormat.at(i + run).toLower() == c) ++run;
        if (c == u'h' || c == u'n') {
            // every pair and a lone letter is one hour or minute field
            const QString field = c == u'h' ? u"hh24"_qs : u"mi"_qs;
            for (qsizetype k = 0; k < (run + 1) / 2; ++k) result += field;
        } else if (c == u'm') {
            for (qsizetype k = 0; k < run / 2; ++k) result += u"mi"_qs;
            if (run % 2) result += TimeFormat.at(i + run - 1);
        } else if (c == u's' && run == 1) {
            result += u"ss"_qs;
        } else {
            result += TimeFormat.mid(i, run);
        }
        i += run;
    }
    return result;
}
