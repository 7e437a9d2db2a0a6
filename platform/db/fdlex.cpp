#include "platform/db/fdlex.h"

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
        if (backslashEscapes && s[i] == u'\\') {
            ++i;
        } else if (s[i] == quote) {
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
    if (j >= s.size() || s[j] != u'$' || (j > i + 1 && s[i + 1].isDigit())) return i + 1;
    const QString tag = s.mid(i, j - i + 1);
    const qsizetype close = s.indexOf(tag, j + 1);
    return close < 0 ? s.size() : close + tag.size();
}

std::vector<TToken> Tokens(const QString& s, bool comments) {
    std::vector<TToken> tokens;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto Add = [&tokens, &i](TToken::TType Type, qsizetype End, QString Text = QString()) {
        tokens.push_back({Type, std::move(Text), i, End});
        i = End;
    };
    while (i < n) {
        const QChar c = s[i];
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            qsizetype end = i + 2;  // a line comment ends at LF or CR, as the server ends it
            while (end < n && s[end] != u'\n' && s[end] != u'\r') ++end;
            if (end < n) ++end;
            if (comments)
                Add(TToken::Comment, end);
            else
                i = end;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype end = SkipBlockComment(s, i);
            if (comments)
                Add(TToken::Comment, end);
            else
                i = end;
        } else if (c == u'\'') {
            Add(TToken::String, SkipQuoted(s, i, u'\'', false));
        } else if (c == u'"') {
            Add(TToken::QuotedName, SkipQuoted(s, i, u'"', false));
        } else if (c == u'$') {
            Add(TToken::Dollar, SkipDollarBody(s, i));
        } else if (IsIdentStart(c)) {
            qsizetype j = i + 1;
            while (j < n && IsIdentChar(s[j])) ++j;
            if (j - i == 1 && (c == u'E' || c == u'e') && j < n && s[j] == u'\'')
                Add(TToken::String, SkipQuoted(s, j, u'\'', true));
            else
                Add(TToken::Word, j, s.mid(i, j - i).toUpper());
        } else if (c.isDigit()) {
            qsizetype j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'.')) ++j;
            Add(TToken::Number, j);
        } else if (c == u'(') {
            Add(TToken::Open, i + 1);
        } else if (c == u')') {
            Add(TToken::Close, i + 1);
        } else if (c.isSpace()) {
            ++i;
        } else {
            Add(TToken::Symbol, i + 1, QString(c));
        }
    }
    return tokens;
}

}  // namespace fdlex
