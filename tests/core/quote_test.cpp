// Identifier and literal quoting: the rule table with the option on and off, names that must
// never pass through, and the key-word table.

#include <gtest/gtest.h>

#include <optional>

#include "core/kxsub_options.h"
#include "core/kxsub_quote.h"

namespace {

// Sets GlobalOption.UseLowerName for one test and puts it back afterwards.
class QuoteTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = GlobalOption.UseLowerName; }
    void TearDown() override { GlobalOption.UseLowerName = m_saved; }
    void SetOption(bool on) { GlobalOption.UseLowerName = on; }

private:
    bool m_saved = false;
};

enum class Fn { Ident, Literal, ListDot, ListComma, Dequote, Strip };

struct TCase {
    Fn fn;
    QString input;
    std::optional<bool> option;  // nullopt: the same result either way
    QString expected;
};

QString RunCase(const TCase& c) {
    switch (c.fn) {
        case Fn::Ident:
            return QuoteIdent(c.input);
        case Fn::Literal:
            return QuoteLiteral(c.input);
        case Fn::ListDot:
            return QuoteIdentList(c.input, false, QStringLiteral("."));
        case Fn::ListComma:
            return QuoteIdentList(c.input, true, QString());
        case Fn::Dequote:
            return DequoteIdent(c.input);
        case Fn::Strip:
            return StripQuotes(c.input);
    }
    return {};
}

TEST_F(QuoteTest, RuleTableWithTheOptionOnAndOff) {
    const TCase cases[] = {
        {Fn::Ident, u"emp"_qs, true, u"\"emp\""_qs},
        {Fn::Ident, u"emp"_qs, false, u"emp"_qs},
        {Fn::Ident, u"Emp"_qs, std::nullopt, u"\"Emp\""_qs},
        {Fn::Ident, u"my-table"_qs, std::nullopt, u"\"my-table\""_qs},
        {Fn::Ident, u"a b"_qs, false, u"\"a b\""_qs},
        {Fn::Ident, u"f(x)"_qs, false, u"\"f(x)\""_qs},
        {Fn::Ident, u"a=b"_qs, false, u"\"a=b\""_qs},
        {Fn::Ident, u"x@y"_qs, false, u"\"x@y\""_qs},
        {Fn::Ident, u"\"Emp\""_qs, std::nullopt, u"\"Emp\""_qs},
        {Fn::Ident, u"\"My Table\""_qs, std::nullopt, u"\"\"\"My Table\"\"\""_qs},
        {Fn::Ident, u"public.\"Emp\""_qs, std::nullopt, u"public.\"Emp\""_qs},
        {Fn::Ident, u""_qs, true, u"\"\""_qs},
        {Fn::Ident, u""_qs, false, u""_qs},
        {Fn::Ident, u"emp "_qs, false, u"\"emp \""_qs},
        {Fn::Literal, u""_qs, std::nullopt, u"''"_qs},
        {Fn::Literal, u"a'b"_qs, std::nullopt, u"'a''b'"_qs},
        {Fn::ListDot, u"public.Emp"_qs, true, u"\"public\".\"Emp\""_qs},
        {Fn::ListDot, u"public.Emp"_qs, false, u"public.\"Emp\""_qs},
        {Fn::ListDot, u"integer"_qs, std::nullopt, u"integer"_qs},
        {Fn::ListDot, u"public.\"My Table\""_qs, true, u"\"public\".\"My Table\""_qs},
        {Fn::ListComma, u"a,B"_qs, true, u"\"a\",\"B\""_qs},
        {Fn::ListComma, u"a,B"_qs, false, u"a,\"B\""_qs},
        {Fn::ListComma, u"a, b"_qs, false, u"a,\" b\""_qs},
        {Fn::Dequote, u"\"ab\"\"c\"x"_qs, std::nullopt, u"ab\"c"_qs},
        {Fn::Strip, u"\"a\"\"b\""_qs, std::nullopt, u"a\"\"b"_qs},
        {Fn::Strip, u"\"abc"_qs, std::nullopt, u"\"abc"_qs},
    };
    for (const TCase& c : cases) {
        for (bool on : {true, false}) {
            if (c.option && *c.option != on) continue;
            SetOption(on);
            EXPECT_EQ(RunCase(c), c.expected) << c.input.toStdString() << " option " << on;
        }
    }
}

// Texts that look quoted or qualified but are not one well-formed name are quoted whole.
TEST_F(QuoteTest, OnlyWellFormedNamesPassThrough) {
    const TCase cases[] = {
        {Fn::Ident, u"\"x\";drop/**/table/**/t;--"_qs, std::nullopt,
         u"\"\"\"x\"\";drop/**/table/**/t;--\""_qs},
        {Fn::Ident, u"a.\"b\"c"_qs, std::nullopt, u"\"a.\"\"b\"\"c\""_qs},
        {Fn::Ident, u"\"a"_qs, std::nullopt, u"\"\"\"a\""_qs},
        {Fn::Ident, u"x.\"a\";drop table t"_qs, std::nullopt, u"\"x.\"\"a\"\";drop table t\""_qs},
        {Fn::Ident, u"\"\""_qs, std::nullopt, u"\"\"\"\"\"\""_qs},
        {Fn::Ident, u" \"Emp\""_qs, std::nullopt, u"\" \"\"Emp\"\"\""_qs},
        {Fn::Ident, u"1x.\"a\""_qs, std::nullopt, u"\"1x.\"\"a\"\"\""_qs},
        {Fn::Ident, u"\"a\"\"b\""_qs, std::nullopt, u"\"a\"\"b\""_qs},
        {Fn::Ident, u"\"s\".t$1.\"Emp\""_qs, std::nullopt, u"\"s\".t$1.\"Emp\""_qs},
        {Fn::Ident, u"public.\"My Table\""_qs, std::nullopt, u"\"public.\"\"My Table\"\"\""_qs},
        // Text after a closing quote starts the next item.
        {Fn::ListComma, u"\"x\";drop,b"_qs, true, u"\"x\",\";drop\",\"b\""_qs},
        {Fn::ListComma, u"\"a\"\"b\",c"_qs, false, u"\"a\"\"b\",c"_qs},
    };
    for (const TCase& c : cases) {
        for (bool on : {true, false}) {
            if (c.option && *c.option != on) continue;
            SetOption(on);
            EXPECT_EQ(RunCase(c), c.expected) << c.input.toStdString() << " option " << on;
        }
    }
}

TEST_F(QuoteTest, OptionOffLeavesOnlyPlainLowerCaseNonKeywordsBare) {
    SetOption(false);
    for (const char* bare : {"emp", "emp$", "name", "_x1", "public", "text"})
        EXPECT_EQ(QuoteIdent(QString::fromUtf8(bare)), QString::fromUtf8(bare)) << bare;
    for (const char* quoted :
         {"user", "lateral", "select", "1abc", "a.b", "a+b", "Emp", "$a", "日本語", "a;b", "a\tb", "a\"b"}) {
        const QString name = QString::fromUtf8(quoted);
        EXPECT_EQ(QuoteIdent(name), u'"' + QString(name).replace(u'"', u"\"\""_qs) + u'"') << quoted;
    }
}

TEST_F(QuoteTest, ListEdgeCases) {
    SetOption(false);
    // A comma at the very end gives an empty last item; an empty first item adds no separator.
    EXPECT_EQ(QuoteIdentList(u"a,"_qs, true, QString()), u"a,"_qs);
    EXPECT_EQ(QuoteIdentList(u",a"_qs, true, QString()), u"a"_qs);
    // Control characters end an item; a blank belongs to it.
    EXPECT_EQ(QuoteIdentList(u"a\nb,c"_qs, true, QString()), u"a,b,c"_qs);
    // An empty delimiter is never found.
    EXPECT_EQ(QuoteIdentList(u"A.b"_qs, false, QString()), u"A.b"_qs);
    // A quoted part whose name holds quotes keeps them: it does not turn into a qualified name.
    EXPECT_EQ(QuoteIdentList(u"s.\"\"\"a\"\".\"\"b\"\"\""_qs, false, u"."_qs),
              u"s.\"\"\"a\"\".\"\"b\"\"\""_qs);
    SetOption(true);
    EXPECT_EQ(QuoteIdentList(u"s.\"a.b\".c"_qs, false, u"."_qs), u"\"s\".\"a.b\".\"c\""_qs);
}

// Long, unbalanced and broken texts come back quoted whole, without a crash.
TEST_F(QuoteTest, LargeAndBrokenTexts) {
    SetOption(false);
    const QString big = QString(u"\"a.\""_qs).repeated(2'500'000) + QChar(0xD800);
    const QString quoted = QuoteIdent(big);
    EXPECT_TRUE(quoted.startsWith(u"\"\"\""_qs));
    EXPECT_EQ(quoted.size(), big.size() + big.count(u'"') + 2);
    EXPECT_FALSE(QuoteIdentList(big, false, u"."_qs).isEmpty());
    EXPECT_FALSE(QuoteIdentList(big, true, QString()).isEmpty());
    EXPECT_EQ(QuoteIdent(QString(QChar(0xDC00))), u"\"\xDC00\""_qs);
}

TEST_F(QuoteTest, QualifiedQuotedSearch) {
    EXPECT_TRUE(IsQualifiedQuoted(u"public.\"Emp\""_qs));
    EXPECT_TRUE(IsQualifiedQuoted(u"x y.\"z\" w"_qs));
    EXPECT_FALSE(IsQualifiedQuoted(u".\"Emp\""_qs));
    EXPECT_FALSE(IsQualifiedQuoted(u"a.\"\""_qs));
    EXPECT_FALSE(IsQualifiedQuoted(u"a.\"b"_qs));
    EXPECT_TRUE(IsQualifiedQuoted(u"a.\"\".\"b\""_qs));
}

TEST_F(QuoteTest, DequoteAndStripEdges) {
    EXPECT_EQ(DequoteIdent(u"\"abc"_qs), u"abc"_qs);
    EXPECT_EQ(DequoteIdent(u"abc\""_qs), u"abc\""_qs);
    EXPECT_EQ(StripQuotes(u"\""_qs), QString());
    EXPECT_EQ(StripQuotes(u"\"\""_qs), QString());
    EXPECT_EQ(StripQuotes(QString()), QString());
}

// A name from the catalog is never SQL text: whatever it looks like and whatever the option, it is
// wrapped and its quotes doubled; only typed text passes through when it is already quoted.
TEST_F(QuoteTest, RawNamesAreAlwaysWrapped) {
    const QString long63 = QString(u"日"_qs).repeated(21);  // 63 bytes in UTF-8, the server's limit
    const struct {
        QString raw;
        QString expected;
    } cases[] = {
        {u"t1"_qs, u"\"t1\""_qs},
        {u"\"t1\""_qs, u"\"\"\"t1\"\"\""_qs},
        {u"a\"b"_qs, u"\"a\"\"b\""_qs},
        {u"x;y"_qs, u"\"x;y\""_qs},
        {u"日本語"_qs, u"\"日本語\""_qs},
        {long63, u'"' + long63 + u'"'},
        {QString(), u"\"\""_qs},
        {u"select"_qs, u"\"select\""_qs},
        {u"system_user"_qs, u"\"system_user\""_qs},
        {u"Emp"_qs, u"\"Emp\""_qs},
        {u"public.\"Emp\""_qs, u"\"public.\"\"Emp\"\"\""_qs},
        {u" emp "_qs, u"\" emp \""_qs},
        {u"\"x\";drop table t;--"_qs, u"\"\"\"x\"\";drop table t;--\""_qs},
    };
    for (bool on : {true, false}) {
        SetOption(on);
        for (const auto& c : cases)
            EXPECT_EQ(QuoteRawIdent(c.raw), c.expected) << c.raw.toStdString() << " option " << on;
    }
    // The same text typed by the user is one quoted identifier and stays as it is.
    EXPECT_EQ(QuoteIdent(u"\"t1\""_qs), u"\"t1\""_qs);
}

// Words that newer servers reserve (or keep from being bare column or type names) than the
// sandbox's: a bare name must not be one of them on any server the program connects to.
TEST_F(QuoteTest, NewerAndOlderServersKeywordsAreQuoted) {
    SetOption(false);
    for (const char* word : {"system_user", "json", "json_array", "json_arrayagg", "json_object",
                             "json_objectagg", "json_exists", "json_query", "json_scalar", "json_serialize",
                             "json_table", "json_value", "merge_action", "new", "old", "off", "over"}) {
        const QString w = QString::fromLatin1(word);
        EXPECT_TRUE(IsIdentKeyword(w)) << word;
        EXPECT_EQ(QuoteIdent(w), u'"' + w + u'"') << word;
    }
    // Unreserved words of those servers stay bare.
    for (const char* word : {"absent", "keys", "scalar", "format", "nested", "path", "merge"})
        EXPECT_EQ(QuoteIdent(QString::fromLatin1(word)), QString::fromLatin1(word)) << word;
}

TEST_F(QuoteTest, KeywordTableIsSortedAndLowerCase) {
    const QStringList& words = IdentKeywords();
    EXPECT_EQ(words.size(), 168);
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));
    for (const QString& w : words) EXPECT_EQ(w, w.toLower());
    EXPECT_TRUE(IsIdentKeyword(u"LATERAL"_qs));
    EXPECT_FALSE(IsIdentKeyword(u"name"_qs));
}

}  // namespace
