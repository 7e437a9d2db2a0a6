/*
 * Decides when an SQL name must be double-quoted, quotes names and string literals, and takes
 * quotes off again. QuoteIdent sorts a name into one of three cases: it already looks quoted, the
 * option asks for quotes, or it must prove itself plain and no key word; the small predicates
 * above it answer those questions. Whatever needs quotes goes through Enclose, which also serves
 * QuoteRawIdent and QuoteLiteral. QuoteIdentList splits a text with SplitDelimited, sends the
 * items through the same rule and joins them again. The functions keep no state between calls
 * except the sorted key word list, which is built on first use; the only outside setting read is
 * GlobalOption.UseLowerName.
 */
#include "core/kxsub_quote.h"

#include <algorithm>

#include "core/kxsub_options.h"

namespace {

// The key words that a bare name cannot be on some server the program connects to: those with
// category reserved, type/function name or column name (pg_get_keywords() catcode R, T or C) of
// PostgreSQL 15, of the newer servers (16: system_user and the SQL/JSON constructors; 17: the
// SQL/JSON query functions and merge_action) and of the 8.x servers (new, old, off, over). A word
// too many only quotes a name that did not need it; a word too few sends it bare.
constexpr const char* Keywords[] = {"all",
                                    "analyse",
                                    "analyze",
                                    "and",
                                    "any",
                                    "array",
                                    "as",
                                    "asc",
                                    "asymmetric",
                                    "authorization",
                                    "between",
                                    "bigint",
                                    "binary",
                                    "bit",
                                    "boolean",
                                    "both",
                                    "case",
                                    "cast",
                                    "char",
                                    "character",
                                    "check",
                                    "coalesce",
                                    "collate",
                                    "collation",
                                    "column",
                                    "concurrently",
                                    "constraint",
                                    "create",
                                    "cross",
                                    "current_catalog",
                                    "current_date",
                                    "current_role",
                                    "current_schema",
                                    "current_time",
                                    "current_timestamp",
                                    "current_user",
                                    "dec",
                                    "decimal",
                                    "default",
                                    "deferrable",
                                    "desc",
                                    "distinct",
                                    "do",
                                    "else",
                                    "end",
                                    "except",
                                    "exists",
                                    "extract",
                                    "false",
                                    "fetch",
                                    "float",
                                    "for",
                                    "foreign",
                                    "freeze",
                                    "from",
                                    "full",
                                    "grant",
                                    "greatest",
                                    "group",
                                    "grouping",
                                    "having",
                                    "ilike",
                                    "in",
                                    "initially",
                                    "inner",
                                    "inout",
                                    "int",
                                    "integer",
                                    "intersect",
                                    "interval",
                                    "into",
                                    "is",
                                    "isnull",
                                    "join",
                                    "json",
                                    "json_array",
                                    "json_arrayagg",
                                    "json_exists",
                                    "json_object",
                                    "json_objectagg",
                                    "json_query",
                                    "json_scalar",
                                    "json_serialize",
                                    "json_table",
                                    "json_value",
                                    "lateral",
                                    "leading",
                                    "least",
                                    "left",
                                    "like",
                                    "limit",
                                    "localtime",
                                    "localtimestamp",
                                    "merge_action",
                                    "national",
                                    "natural",
                                    "nchar",
                                    "new",
                                    "none",
                                    "normalize",
                                    "not",
                                    "notnull",
                                    "null",
                                    "nullif",
                                    "numeric",
                                    "off",
                                    "offset",
                                    "old",
                                    "on",
                                    "only",
                                    "or",
                                    "order",
                                    "out",
                                    "outer",
                                    "over",
                                    "overlaps",
                                    "overlay",
                                    "placing",
                                    "position",
                                    "precision",
                                    "primary",
                                    "real",
                                    "references",
                                    "returning",
                                    "right",
                                    "row",
                                    "select",
                                    "session_user",
                                    "setof",
                                    "similar",
                                    "smallint",
                                    "some",
                                    "substring",
                                    "symmetric",
                                    "system_user",
                                    "table",
                                    "tablesample",
                                    "then",
                                    "time",
                                    "timestamp",
                                    "to",
                                    "trailing",
                                    "treat",
                                    "trim",
                                    "true",
                                    "union",
                                    "unique",
                                    "user",
                                    "using",
                                    "values",
                                    "varchar",
                                    "variadic",
                                    "verbose",
                                    "when",
                                    "where",
                                    "window",
                                    "with",
                                    "xmlattributes",
                                    "xmlconcat",
                                    "xmlelement",
                                    "xmlexists",
                                    "xmlforest",
                                    "xmlnamespaces",
                                    "xmlparse",
                                    "xmlpi",
                                    "xmlroot",
                                    "xmlserialize",
                                    "xmltable"};

// Takes in U+0000 to U+0020, NUL included. The isCtl test in SplitDelimited starts at 1 instead,
// because a NUL has its own meaning there.
bool IsBlankOrControl(QChar c) {
    return c.unicode() <= 0x20;
}

// Only these four count as blanks; a full-width space, for example, does not.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Used to look past leading blanks for a double quote. The callers go on to quote the untrimmed
// text, so the blanks themselves are not lost from a name.
QString TrimControls(const QString& S) {
    qsizetype from = 0;
    qsizetype to = S.size();
    while (from < to && IsBlankOrControl(S[from])) ++from;
    while (to > from && IsBlankOrControl(S[to - 1])) --to;
    // When the text is empty or holds nothing but blanks, both ends meet and the result is empty.
    return S.mid(from, to - from);
}

// A character that makes a name quoted whatever else holds.
bool HasForcingChar(const QString& S) {
    // QuoteIdent asks this only for a name that already looks quoted. The placeholder must count
    // like a blank, since QuoteIdentList has swapped the blanks out before QuoteIdent sees the
    // item.
    for (QChar ch : S) {
        const char16_t c = ch.unicode();
        if (c == u'(' || c == u')' || c == u'\uFF08' || c == u'\uFF09' || IsBlank(c) || c == u'@' ||
            c == u'=' || c == BlankPlaceholder)
            return true;
    }
    return false;
}

// Accepts ASCII only, so a letter such as é fails here and the name gets quoted, as does one with
// an upper-case letter. The server folds bare names to lower case, so only a name that is lower
// case already survives without quotes.
bool IsPlainLower(const QString& S) {
    if (S.isEmpty()) return false;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t c = S[i].unicode();
        const bool start = (c >= u'a' && c <= u'z') || c == u'_';
        if (start) continue;
        // A digit or "$" counts only after the first character: a1$ is plain, 1a is not.
        if (i > 0 && ((c >= u'0' && c <= u'9') || c == u'$')) continue;
        return false;
    }
    return true;
}

// Wider than IsPlainLower: a letter of any script and either case may start a bare part inside a
// chain the user wrote. A letter outside the basic plane is stored as two surrogates, neither of
// which is a letter, so such a part is refused and the text quoted whole.
bool IsPartStart(QChar c) {
    return c == u'_' || c.isLetter();
}

// Marks are accepted so that a letter followed by a combining accent stays one part.
bool IsPartChar(QChar c) {
    return c == u'_' || c == u'$' || c.isLetterOrNumber() || c.isMark();
}

// The whole text is one valid quoted identifier, or a dotted chain of parts each quoted or
// plain (letters, digits, "_", "$", not starting with a digit or "$").
bool IsWellFormedName(const QString& S) {
    const qsizetype n = S.size();
    qsizetype i = 0;
    // Each round reads one part and then wants the end or a dot. For a."B" the first round reads a
    // and steps over the dot, the second reads "B" and stops at the end with true.
    for (;;) {
        // Reached with nothing left for an empty text and after a dot at the very end, so "a." is
        // refused.
        if (i >= n) return false;
        if (S[i] == u'"') {
            // Remembers where the content begins, so that a part of two quotes with nothing
            // between them can be told apart below.
            const qsizetype start = ++i;
            bool closed = false;
            while (i < n) {
                if (S[i] == u'"') {
                    if (i + 1 < n && S[i + 1] == u'"') {
                        // A doubled quote is content, not the end of the part, so both characters
                        // are stepped over together.
                        i += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                // A server identifier cannot hold a NUL, even inside quotes.
                if (S[i].unicode() == 0) return false;
                ++i;
            }
            // An unclosed part fails, and so does an empty one: for "" the closing quote is found
            // at start itself.
            if (!closed || i == start) return false;
            ++i;
        } else {
            if (!IsPartStart(S[i])) return false;
            ++i;
            while (i < n && IsPartChar(S[i])) ++i;
        }
        if (i == n) return true;
        if (S[i] != u'.') return false;
        ++i;
    }
}

// Doubles each Quote inside S and leaves everything else as it is, backslashes included. With a
// double quote, a"b becomes "a""b"; an empty S gives just the two quotes.
QString Enclose(const QString& S, QChar Quote) {
    // One pass: QString::replace moves the tail once per occurrence.
    QString result;
    // The exact final length: for a"b that is 3 characters, 1 extra for the doubled quote and 2
    // for the ends, so 6.
    result.reserve(S.size() + S.count(Quote) + 2);
    result += Quote;
    for (QChar c : S) {
        result += c;
        if (c == Quote) result += Quote;
    }
    result += Quote;
    return result;
}

// Splits like a delimited string list: items end at Sep or a control character, control
// characters before an item are skipped, an item that begins with a double quote is read up
// to its closing quote (pairs made single), and a separator at the very end gives an empty
// last item.
struct TListItem {
    // For a quoted item this is the content without its outer quotes and with pairs made single.
    QString Text;
    bool Quoted = false;  // read from a quoted part
};

// With a comma, the text a,"b,c" gives a and b,c, the second marked Quoted. Items may also follow
// each other with no separator at all, when only a control character or a closing quote stands
// between them.
QList<TListItem> SplitDelimited(const QString& Text, QChar Sep) {
    QList<TListItem> items;
    const qsizetype n = Text.size();
    // NUL is left out so that the skipping loops stop at it; the unquoted branch below then ends
    // the item there and consumes it.
    auto isCtl = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 0x20; };
    qsizetype i = 0;
    while (i < n && isCtl(Text[i])) ++i;
    while (i < n) {
        QString item;
        const bool quoted = Text[i] == u'"';
        if (quoted) {
            ++i;
            // Inside quotes neither the separator nor a control character ends the item. Without a
            // closing quote the item runs to the end of the text.
            while (i < n) {
                if (Text[i] == u'"') {
                    if (i + 1 < n && Text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += Text[i++];
            }
        } else {
            // The item may be empty: in a,,b the second round starts on the separator, so an empty
            // item is stored between a and b.
            const qsizetype start = i;
            while (i < n && Text[i].unicode() > 0x20 && Text[i] != Sep) ++i;
            item = Text.mid(start, i - start);
            if (i < n && Text[i].unicode() == 0) ++i;  // a NUL ends the item and is dropped
        }
        items << TListItem{item, quoted};
        while (i < n && isCtl(Text[i])) ++i;
        if (i < n && Text[i] == Sep) {
            // Holds only when the separator is the last character: "a," gives a and an empty item,
            // while a comma followed by a line break and nothing more gives a alone.
            if (i + 1 == n) items << TListItem{};
            ++i;
            while (i < n && isCtl(Text[i])) ++i;
        }
    }
    return items;
}

}  // namespace

// The option is read on each call, so a change of it takes effect with the next name.
QString QuoteIdent(const QString& Name) {
    return QuoteIdent(Name, GlobalOption.UseLowerName);
}

// The quoted-looking case is tested first, so with UseLowerName on a valid "A"."b" is not quoted a
// second time. With the option off, orders stays bare, while Orders and the key word order get
// quotes. A chain without quotes, such as a.b, is taken as one name and becomes "a.b". An empty
// name is quoted only when the option is on.
QString QuoteIdent(const QString& Name, bool UseLowerName) {
    bool quote;
    if (TrimControls(Name).startsWith(u'"') || IsQualifiedQuoted(Name))
        quote = !IsWellFormedName(Name) || HasForcingChar(Name);
    else if (UseLowerName)
        quote = true;
    else
        quote = !Name.isEmpty() && !(IsPlainLower(Name) && !IsIdentKeyword(Name));
    // A name that looked quoted but failed a check is enclosed as plain text: "a b" holds a blank,
    // so it turns into """a b""".
    return quote ? Enclose(Name, u'"') : Name;
}

// Does not look at the name, so a column whose name really contains quotes keeps them: "x" becomes
// """x""", where QuoteIdent would take it as already quoted and pass it.
QString QuoteRawIdent(const QString& Name) {
    return Enclose(Name, u'"');
}

// For example it's becomes 'it''s', and an empty S becomes ''.
QString QuoteLiteral(const QString& S) {
    return Enclose(S, u'\'');
}

QString QuoteIdentList(const QString& Text, bool IsCommaText, const QString& Delimiter) {
    QString work = Text;
    // SplitDelimited ends a bare item at any character up to U+0020, so blanks are hidden first.
    // With UseLowerName off, a,My Table then splits into two names, not three, and comes out as
    // a,"My Table".
    work.replace(u' ', BlankPlaceholder);
    QChar sep = u',';
    QString joiner = QStringLiteral(",");
    if (!IsCommaText) {
        // Hands back Text, not work, so the placeholder cannot leak out through this early exit.
        if (Delimiter.isEmpty() || !work.contains(Delimiter)) return Text;
        // Splitting goes by one character while joining uses the whole delimiter; for a dot the
        // two are the same.
        sep = Delimiter[0];
        joiner = Delimiter;
    }
    QString result;
    // Quotes the user typed are not kept for their own sake: with UseLowerName off, "abc" is
    // dequoted to abc and stays bare, while "Abc" gets its quotes back.
    for (const TListItem& item : SplitDelimited(work, sep)) {
        if (!result.isEmpty()) result += joiner;
        // A dequoted name that itself looks quoted or qualified keeps its own quotes as text.
        if (item.Quoted && (TrimControls(item.Text).startsWith(u'"') || IsQualifiedQuoted(item.Text)))
            result += Enclose(item.Text, u'"');
        else
            result += QuoteIdent(item.Text);
    }
    // Must come after the quoting, so that the blanks return inside the names they belong to.
    result.replace(BlankPlaceholder, u' ');
    return result;
}

bool IsQualifiedQuoted(const QString& S) {
    // The search starts at 1 because the dot needs a character before it; a text that begins with
    // the dot does not match there.
    qsizetype i = S.indexOf(QStringLiteral(".\""), 1);
    while (i > 0) {
        const qsizetype close = S.indexOf(u'"', i + 2);
        // No quote after this position means that no later part could be closed either, so the
        // search can stop.
        if (close < 0) return false;
        // A closing quote right at i + 2 means an empty part, which does not count. In a."b" the
        // dot is at 1 and the quote at 4, so 4 > 3 gives true; in a."" it is at 3, and the search
        // goes on.
        if (close > i + 2) return true;
        i = S.indexOf(QStringLiteral(".\""), i + 1);
    }
    return false;
}

// Reads the first part only: "a""b".c gives a"b. StripQuotes differs in that it keeps pairs and
// looks at both ends of the text.
QString DequoteIdent(const QString& S) {
    if (!S.startsWith(u'"')) return S;
    QString result;
    for (qsizetype i = 1; i < S.size(); ++i) {
        if (S[i] == u'"') {
            if (i + 1 < S.size() && S[i + 1] == u'"') {
                result += u'"';
                // Steps over the second quote of the pair, which would otherwise be taken as the
                // closing one.
                ++i;
                continue;
            }
            break;
        }
        result += S[i];
    }
    return result;
}

QString StripQuotes(const QString& S) {
    // Only the two end characters are compared, not whether they belong together: "a"."b" gives
    // a"."b, so a chain has to be split before it comes here.
    if (S.isEmpty() || !S.startsWith(u'"') || !S.endsWith(u'"')) return S;
    if (S.size() == 1) return QString();
    return S.mid(1, S.size() - 2);
}

const QStringList& IdentKeywords() {
    // Built once, on the first call; C++ guarantees that even with several threads calling. The
    // reference stays valid for later callers.
    static const QStringList words = [] {
        QStringList list;
        for (const char* w : Keywords) list << QString::fromLatin1(w);
        // The binary search in IsIdentKeyword needs this order. Sorting here means that a word
        // added to Keywords may stand anywhere in the table.
        std::sort(list.begin(), list.end());
        return list;
    }();
    return words;
}

// Case does not matter to the caller: Order is found as order. The empty word is not in the list
// and gives false.
bool IsIdentKeyword(const QString& Word) {
    const QString lower = Word.toLower();
    const QStringList& words = IdentKeywords();
    return std::binary_search(words.begin(), words.end(), lower);
}
