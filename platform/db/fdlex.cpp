/*
 * Cuts SQL text into tokens and judges from a statement's leading words how it stands to a
 * transaction block. NextToken does the scanning, with the Skip functions finding the end of
 * quoted runs, comments and dollar bodies. Tokens collects the pieces and fills in their text,
 * Words reduces them to the first statement's words, and TransactionRuleOf compares those. A piece
 * that is never closed runs to the end of the text, so malformed input still ends the scan.
 */
#include "platform/db/fdlex.h"

#include <QStringList>

namespace fdlex {

bool IsIdentStart(QChar c) {
    return c.isLetter() || c == u'_';
}

bool IsIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

qsizetype SkipQuoted(const QString& s, qsizetype i, QChar quote, bool backslashEscapes) {
    const qsizetype n = s.size();
    for (++i; i < n; ++i) {
        // With backslash escapes on, the character after a backslash is passed over, so \' does
        // not close the run.
        if (backslashEscapes && s[i] == u'\\') {
            ++i;
        } else if (s[i] == quote) {
            // A doubled quote is stepped over as a pair: for 'it''s' starting at 0 the result is
            // 7, just past the last quote.
            if (i + 1 < n && s[i + 1] == quote)
                ++i;
            else
                return i + 1;
        }
    }
    return n;
}

qsizetype SkipBlockComment(const QString& s, qsizetype i) {
    const qsizetype n = s.size();
    int depth = 0;
    while (i < n) {
        if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
            ++depth;
            i += 2;
        } else if (s[i] == u'*' && i + 1 < n && s[i + 1] == u'/') {
            i += 2;
            if (--depth == 0) return i;
        } else {
            ++i;
        }
    }
    return n;
}

qsizetype SkipDollarBody(const QString& s, qsizetype i) {
    qsizetype j = i + 1;
    while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_')) ++j;
    // A tag may not begin with a digit, so a parameter such as $1 gives a lone "$" and then a
    // number. "$$" is a valid, empty tag.
    if (j >= s.size() || s[j] != u'$' || (j > i + 1 && s[i + 1].isDigit())) return i + 1;
    // The tag includes both dollar signs and the closing one must match exactly, letter case
    // included. For "$f$ x $f$" the second tag is found at 6 and the result is 9.
    const QString tag = s.mid(i, j - i + 1);
    const qsizetype close = s.indexOf(tag, j + 1);
    return close < 0 ? s.size() : close + tag.size();
}

bool NextToken(const QString& s, qsizetype& i, TToken& token, bool comments) {
    const qsizetype n = s.size();
    // Pos must be taken from i before i moves to End. Clearing Text keeps the word of an earlier
    // piece from lingering in a reused token.
    auto Set = [&token, &i](TToken::TType Type, qsizetype End) {
        token.Type = Type;
        token.Text.clear();
        token.Pos = i;
        token.End = End;
        i = End;
        return true;
    };
    while (i < n) {
        const QChar c = s[i];
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            qsizetype end = i + 2;  // a line comment ends at LF or CR, as the server ends it
            while (end < n && s[end] != u'\n' && s[end] != u'\r') ++end;
            // One line-end character belongs to the comment; with CR LF the LF remains and is
            // passed over as a blank.
            if (end < n) ++end;
            if (comments) return Set(TToken::Comment, end);
            i = end;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = SkipBlockComment(s, i);
            if (comments) return Set(TToken::Comment, end);
            i = end;
        } else if (c == u'\'') {
            return Set(TToken::String, SkipQuoted(s, i, u'\'', false));
        } else if (c == u'"') {
            return Set(TToken::QuotedName, SkipQuoted(s, i, u'"', false));
        } else if (c == u'$') {
            return Set(TToken::Dollar, SkipDollarBody(s, i));
        } else if (IsIdentStart(c)) {
            qsizetype j = i + 1;
            while (j < n && IsIdentChar(s[j])) ++j;
            // Only a single E directly before the quote makes an escape string; the quote is at j,
            // but the token still begins at the E.
            if (j - i == 1 && (c == u'E' || c == u'e') && j < n && s[j] == u'\'')
                return Set(TToken::String, SkipQuoted(s, j, u'\'', true));
            return Set(TToken::Word, j);
        } else if (c.isDigit()) {
            // Letters are taken too, so "1e5" is one piece, while "1.5e-3" comes out as a number,
            // a symbol and a number.
            qsizetype j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'.')) ++j;
            return Set(TToken::Number, j);
        } else if (c == u'(') {
            return Set(TToken::Open, i + 1);
        } else if (c == u')') {
            return Set(TToken::Close, i + 1);
        } else if (c.isSpace()) {
            ++i;
        } else {
            return Set(TToken::Symbol, i + 1);
        }
    }
    return false;
}

std::vector<TToken> Tokens(const QString& s, bool comments) {
    std::vector<TToken> tokens;
    TToken t{};
    for (qsizetype i = 0; NextToken(s, i, t, comments);) {
        if (t.Type == TToken::Word)
            t.Text = s.mid(t.Pos, t.End - t.Pos).toUpper();
        else if (t.Type == TToken::Symbol)
            t.Text = QString(s[t.Pos]);
        tokens.push_back(t);
    }
    return tokens;
}

namespace {

// The statement's key words and names, upper-cased; a quoted name, literal or other token
// stands as an empty word, so it never matches a key word.
QStringList Words(const QString& s) {
    QStringList words;
    for (const TToken& t : Tokens(s)) {
        // Reading stops at the first semicolon, so later statements in the same text do not count.
        if (t.Type == TToken::Symbol && t.Text == u";") break;
        words << (t.Type == TToken::Word ? t.Text : QString());
    }
    return words;
}

}  // namespace

TTransactionRule TransactionRuleOf(const QString& sql) {
    const QStringList w = Words(sql);
    // Positions past the end read as empty words, so short statements simply fail the comparisons.
    auto at = [&w](qsizetype i) { return i < w.size() ? w[i] : QString(); };
    const QString first = at(0);
    static const QStringList control = {u"BEGIN"_qs,    u"START"_qs, u"COMMIT"_qs,    u"END"_qs,
                                        u"ROLLBACK"_qs, u"ABORT"_qs, u"SAVEPOINT"_qs, u"RELEASE"_qs};
    if (control.contains(first)) return TTransactionRule::Control;
    // PREPARE alone creates a prepared statement and is not transaction control; the second word
    // decides.
    if (first == u"PREPARE" && at(1) == u"TRANSACTION") return TTransactionRule::Control;

    bool outside = false;
    if (first == u"VACUUM") {
        outside = true;
    } else if (first == u"CREATE" || first == u"DROP") {
        // UNIQUE shifts the kind by one place: in CREATE UNIQUE INDEX CONCURRENTLY i, kind is 2
        // and CONCURRENTLY is at 3.
        const qsizetype kind = at(1) == u"UNIQUE" ? 2 : 1;
        outside = at(1) == u"DATABASE" || at(1) == u"TABLESPACE" || at(1) == u"SUBSCRIPTION" ||
                  (at(kind) == u"INDEX" && at(kind + 1) == u"CONCURRENTLY");
    } else if (first == u"ALTER") {
        // Word 2 is the database name; a quoted name also fills one place, so SET and TABLESPACE
        // stay at 3 and 4.
        outside = at(1) == u"SYSTEM" || (at(1) == u"DATABASE" && at(3) == u"SET" && at(4) == u"TABLESPACE") ||
                  (at(1) == u"TABLE" && w.contains(u"DETACH"_qs) && w.last() == u"CONCURRENTLY");
    } else if (first == u"REINDEX") {
        // REINDEX [(options)] kind [CONCURRENTLY] name: the options and the key words before
        // the name decide.
        for (qsizetype i = 1; i < w.size() && i < 12; ++i) {
            const QString& k = w[i];
            if (k == u"CONCURRENTLY" || k == u"SCHEMA" || k == u"DATABASE" || k == u"SYSTEM") outside = true;
            if (k == u"INDEX" || k == u"TABLE" || k == u"SCHEMA" || k == u"DATABASE" || k == u"SYSTEM") {
                outside = outside || at(i + 1) == u"CONCURRENTLY";
                // What follows the kind is a name, and stopping here keeps a table called schema
                // from being taken for the key word.
                break;
            }
        }
    } else if (first == u"CLUSTER") {
        // Without a table name CLUSTER works on every table; a name makes the statement longer and
        // leaves it Plain.
        outside = w.size() == 1 || (w.size() == 2 && at(1) == u"VERBOSE");
    } else if (first == u"DISCARD") {
        outside = at(1) == u"ALL";
    }
    return outside ? TTransactionRule::OutsideBlock : TTransactionRule::Plain;
}

}  // namespace fdlex
