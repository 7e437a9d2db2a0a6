// Texts put together at random from the pieces that break text rules (dollar bodies with ";" lines,
// nested comments, E'' strings, quoted names with doubled quotes, continued literals, Unicode,
// operators): script cleaning keeps every token but the comments, and the formatter keeps every
// token, under random settings. The seed is fixed, so a failure repeats.

#include <gtest/gtest.h>

#include <random>

#include "core/kxsub_format.h"
#include "core/kxsub_script.h"
#include "format_fixture.h"

using kxtest::PgLex;
using kxtest::TPgTokens;
using kxtest::U8;

namespace {

const QStringList& Pieces() {
    static const QStringList pieces = {
        // words, clause and block words among them
        u"select"_qs, u"FROM"_qs, u"where"_qs, u"and"_qs, u"OR"_qs, u"insert"_qs, u"into"_qs, u"values"_qs,
        u"update"_qs, u"set"_qs, u"delete"_qs, u"group"_qs, u"order"_qs, u"by"_qs, u"having"_qs, u"join"_qs,
        u"left"_qs, u"on"_qs, u"case"_qs, u"when"_qs, u"then"_qs, u"else"_qs, u"end"_qs, u"between"_qs,
        u"union"_qs, u"for"_qs, u"begin"_qs, u"declare"_qs, u"if"_qs, u"loop"_qs, u"exception"_qs,
        u"create"_qs, u"is"_qs, u"cursor"_qs, u"returning"_qs, u"straße"_qs, u"ÉCOLE"_qs, u"İx"_qs, u"a$b"_qs,
        u"x1"_qs, u"t.col"_qs, u"日本語"_qs, u"カーソー"_qs,
        // quoted names
        u"\"Q\"\"x\""_qs, u"\"a;b\""_qs, u"\"/*x\""_qs, u"U&\"d\\0061\""_qs,
        // literals
        u"'it''s'"_qs, u"E'a\\'b -- c'"_qs, u"e'\\\\'"_qs, u"'x, y and z'"_qs, u"B'101'"_qs, u"X'1f'"_qs,
        u"'first'\n   'second'"_qs, u"'p'\r\n'q'"_qs, u"U&'d\\0061'"_qs,
        // dollar-quoted strings and bodies
        u"$$a, b where c$$"_qs, u"$t$ $$ -- $t$"_qs, u"$q$\nline\n;\n  next /*$q$"_qs,
        u"$$value is null$$"_qs, u"$fn$\nBEGIN\n  SELECT 1;\n;\nEND;\n$fn$"_qs,
        u"$py$\n    if a:\n        return 'x'\n$py$"_qs,
        // comments
        u"-- c\n"_qs, u"-- ' \"\r\n"_qs, u"/* a /* b */ c */"_qs, u"/* , and where */"_qs, u"/**/"_qs,
        // operators and punctuation
        u"="_qs, u"<>"_qs, u"!="_qs, u">="_qs, u"@>"_qs, u"->>"_qs, u"#>"_qs, u"||"_qs, u"::"_qs, u":="_qs,
        u"-"_qs, u"+"_qs, u"*"_qs, u"/"_qs, u"%"_qs, u"~*"_qs, u"=>"_qs, u"<@"_qs, u"&&"_qs, u"("_qs, u")"_qs,
        u"("_qs, u")"_qs, u","_qs, u","_qs, u";"_qs, u"[1:2]"_qs, u"."_qs,
        // numbers and parameters
        u"1"_qs, u"1.5e-3"_qs, u".5"_qs, u"$1"_qs, u":name"_qs};
    return pieces;
}

// Blanks between pieces; never none, so that pieces do not merge into other tokens.
const QStringList& Gaps() {
    static const QStringList gaps = {u" "_qs,    u" "_qs,    u" "_qs,    u"\n"_qs,
                                     u"\r\n"_qs, u"  \t"_qs, u" \n  "_qs};
    return gaps;
}

QString RandomText(std::mt19937& rng, int pieces) {
    std::uniform_int_distribution<int> piece(0, int(Pieces().size()) - 1), gap(0, int(Gaps().size()) - 1);
    QString s;
    for (int k = 0; k < pieces; ++k) {
        if (k > 0) s += Gaps()[gap(rng)];
        s += Pieces()[piece(rng)];
    }
    return s;
}

TEST(ScriptFuzz, CleaningKeepsEveryTokenButTheComments) {
    std::mt19937 rng(20240601);
    int failures = 0;
    for (int run = 0; run < 3000 && failures < 5; ++run) {
        // The lines of the text, as an editor holds them. A removed block comment may leave two
        // literals on their own lines, which the server then joins: parts are compared one by one.
        const QString text = RandomText(rng, 1 + run % 40);
        const TPgTokens in = PgLex(text, false);
        QStringList lines = text.split(u'\n');
        for (QString& l : lines)
            if (l.endsWith(u'\r')) l.chop(1);
        const bool cut = run % 3 == 0;
        PrepareScript(lines, cut);
        const TPgTokens out = PgLex(lines.join(u'\n'), false);
        QStringList want = in.Tokens;
        if (cut) {
            const qsizetype semi = want.indexOf(u";"_qs);
            if (semi >= 0) want = want.mid(0, semi);
        }
        // Trimming lines may change a literal or body that spans lines; compare those by their ends.
        auto shape = [](QStringList tokens) {
            for (QString& t : tokens)
                if (t.contains(u'\n')) t = t.left(3) + u"…"_qs + t.right(3);
            return tokens;
        };
        if (shape(out.Tokens) != shape(want) || !out.Comments.isEmpty()) {
            ++failures;
            ADD_FAILURE() << "cut " << cut << "\ninput:\n"
                          << U8(text) << "\noutput:\n"
                          << U8(lines.join(u'\n'));
        }
    }
}

class FormatFuzz : public kxtest::FormatTest {};

TEST_F(FormatFuzz, FormattingKeepsEveryToken) {
    std::mt19937 rng(19970101);
    std::uniform_int_distribution<int> two(0, 1), three(0, 2);
    int failures = 0;
    for (int run = 0; run < 4000 && failures < 5; ++run) {
        GlobalFormatOption.Indent = two(rng) ? 4 : 2;
        GlobalFormatOption.ItemReturn = two(rng);
        GlobalFormatOption.ReservePos = two(rng);
        GlobalFormatOption.CommaPos = two(rng);
        GlobalFormatOption.AndPos = two(rng);
        GlobalFormatOption.ReserveTrans = three(rng);
        GlobalFormatOption.ItemTrans = three(rng);
        const QString text = RandomText(rng, 1 + run % 60);
        const QString out = FormatSQL(text);
        const TPgTokens in = PgLex(text), got = PgLex(out);
        if (got.Tokens != in.Tokens || got.Comments != in.Comments) {
            ++failures;
            const TFormatOption& o = GlobalFormatOption;
            ADD_FAILURE() << "setting " << o.Indent << o.ItemReturn << o.ReservePos << o.CommaPos << o.AndPos
                          << o.ReserveTrans << o.ItemTrans << "\ninput:\n"
                          << U8(text) << "\noutput:\n"
                          << U8(out);
        }
    }
}

}  // namespace
