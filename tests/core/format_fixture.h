#pragma once
// Formatter tests: GlobalFormatOption at the stored defaults for each test, put back after.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>

#include "core/kxsub_records.h"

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

}  // namespace kxtest
