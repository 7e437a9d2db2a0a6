#pragma once
// Formatter tests: GlobalFormatOption at the stored defaults for each test, put back after.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>

#include "core/kxsub_format.h"
#include "core/kxsub_records.h"
#include "format_pglex.h"

namespace kxtest {

// A text as UTF-8, so that a failure message shows it as text.
inline std::string U8(const QString& s) {
    return s.toStdString();
}

inline TFormatOption DefaultFormatOption() {
    TFormatOption o;
    o.Indent = 4;
    o.ItemReturn = 0;
    o.ReservePos = 0;
    o.CommaPos = 0;
    o.AndPos = 0;
    o.ReserveTrans = 0;
    o.ItemTrans = 2;
    return o;
}

class FormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GlobalFormatOption;
        GlobalFormatOption = DefaultFormatOption();
    }
    void TearDown() override { GlobalFormatOption = saved_; }

    static QStringList Lines(const QString& text) { return text.split(QStringLiteral("\r\n")); }

private:
    TFormatOption saved_;
};

// The combinations of the seven settings, numbered 0 .. kSettings - 1.
inline constexpr int kSettings = 2 * 2 * 2 * 2 * 2 * 3 * 3;
inline TFormatOption Setting(int combo) {
    TFormatOption o;
    o.Indent = (combo % 2) ? 4 : 0, combo /= 2;
    o.ItemReturn = combo % 2, combo /= 2;
    o.ReservePos = combo % 2, combo /= 2;
    o.CommaPos = combo % 2, combo /= 2;
    o.AndPos = combo % 2, combo /= 2;
    o.ReserveTrans = combo % 3, combo /= 3;
    o.ItemTrans = combo % 3;
    return o;
}

// Formats every text under every setting and reports the first few whose server tokens or
// comments changed. GlobalFormatOption is left at the last setting.
inline void ExpectTokensKeptUnderEverySetting(const QStringList& texts) {
    QList<TPgTokens> inputs;
    for (const QString& text : texts) inputs << PgLex(text);
    int failures = 0;
    for (int combo = 0; combo < kSettings && failures < 10; ++combo) {
        GlobalFormatOption = Setting(combo);
        for (qsizetype k = 0; k < texts.size() && failures < 10; ++k) {
            const QString out = FormatSQL(texts[k]);
            const TPgTokens got = PgLex(out);
            if (got.Tokens != inputs[k].Tokens || got.Comments != inputs[k].Comments) {
                ++failures;
                ADD_FAILURE() << "text " << k << ", setting " << combo << "\ninput:\n"
                              << U8(texts[k]) << "\noutput:\n"
                              << U8(out);
            }
        }
    }
}

}  // namespace kxtest
