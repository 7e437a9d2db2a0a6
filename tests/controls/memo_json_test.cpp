// JSON layout of the text value dialog.

#include <gtest/gtest.h>

#include "controls/fmemo.h"

#include <QStringList>

namespace {

QString Lines(const QStringList& L) {
    return L.join(u"\r\n");
}

struct TJsonCase {
    const char* Name;
    QString In;
    QString Out;
    bool Idempotent;  // false where tabs or lone line feeds outside strings are kept
};

QList<TJsonCase> JsonCases() {
    return {
        {"EmptyText", u""_qs, u""_qs, true},
        {"EmptyObject", u"{}"_qs, Lines({u"{"_qs, u"}"_qs}), true},
        {"MemberAndArray", uR"({"a":1,"b":[1,2]})"_qs,
         Lines({u"{"_qs, uR"(    "a": 1,)"_qs, uR"(    "b": [)"_qs, u"        1,"_qs, u"        2"_qs,
                u"    ]"_qs, u"}"_qs}),
         true},
        // An escaped quote neither ends the string nor drops the blank in "y z".
        {"EscapedQuoteKeepsString", uR"({"a": "x \"y z\"", "b":[1,2], "c":{}})"_qs,
         Lines({u"{"_qs, uR"(    "a": "x \"y z\"",)"_qs, uR"(    "b": [)"_qs, u"        1,"_qs,
                u"        2"_qs, u"    ],"_qs, uR"(    "c": {)"_qs, u"    }"_qs, u"}"_qs}),
         true},
        // An escaped backslash does not escape the quote after it.
        {"EscapedBackslashThenQuoteEndsString", uR"({"a":"x\\","b":"c d"})"_qs,
         Lines({u"{"_qs, uR"(    "a": "x\\",)"_qs, uR"(    "b": "c d")"_qs, u"}"_qs}), true},
        {"BlanksBetweenTokensDropped", uR"(  { "k" : "a  b" , "名前" : "山田　太郎" }  )"_qs,
         Lines({u"{"_qs, uR"(    "k": "a  b",)"_qs, uR"(    "名前": "山田　太郎")"_qs, u"}"_qs}), true},
        {"LineBreaksJoinedFirst", u"{\r\n  \"a\": [\r\n 1 ]\r\n}"_qs,
         Lines({u"{"_qs, uR"(    "a": [)"_qs, u"        1"_qs, u"    ]"_qs, u"}"_qs}), true},
        {"TabsAndLoneLineFeedsKept", u"[1,\t2,\n3]"_qs,
         Lines({u"["_qs, u"    1,"_qs, u"    \t2,"_qs, u"    \n3"_qs, u"]"_qs}), false},
        // Closing brackets before any opening one never take the depth below 0.
        {"DepthNeverNegative", u"]}[1]"_qs, Lines({u""_qs, u"]"_qs, u"}["_qs, u"    1"_qs, u"]"_qs}), true},
        {"NotJsonLaidOutWithoutCheck", u"a b:c"_qs, u"ab: c"_qs, true},
        {"UnterminatedStringKeptWhole", uR"(["a\" ,x)"_qs, Lines({u"["_qs, uR"(    "a\" ,x)"_qs}), true},
    };
}

}  // namespace

TEST(MemoJson, LayoutTable) {
    for (const TJsonCase& C : JsonCases()) EXPECT_EQ(JsonShaping(C.In), C.Out) << C.Name;
}

TEST(MemoJson, LayingOutAgainChangesNothing) {
    for (const TJsonCase& C : JsonCases()) {
        if (!C.Idempotent) continue;
        const QString Once = JsonShaping(C.In);
        EXPECT_EQ(JsonShaping(Once), Once) << C.Name;
    }
}

TEST(MemoJson, DeepNestingIndentsEveryLevel) {
    const int Depth = 40;
    const QString In = QString(Depth, u'[') + QString(Depth, u']');
    const QStringList Out = JsonShaping(In).split(u"\r\n"_qs);
    ASSERT_EQ(Out.size(), 2 * Depth);
    for (int I = 0; I < Depth; ++I) {
        EXPECT_EQ(Out[I], QString(4 * I, u' ') + u'[');
        EXPECT_EQ(Out[2 * Depth - 1 - I], QString(4 * I, u' ') + u']');
    }
}
