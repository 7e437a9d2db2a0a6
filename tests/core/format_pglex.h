#pragma once
// A lexer after the server's rules, independent of the code under test, to compare two SQL texts
// token by token: unquoted words are folded as the server folds them (ASCII letters only), string
// literals, quoted names and dollar-quoted strings are kept exactly (a literal continued on a later
// line is one token, as the server joins it, with its parts joined by a line break), comments are
// listed apart.

#include <QString>
#include <QStringList>

namespace kxtest {

struct TPgTokens {
    QStringList Tokens;
    QStringList Comments;
    QList<qsizetype> Semicolons;  // where each ";" token stands
};

namespace pglex_detail {

inline bool IsOp(QChar c) {
    return QStringView(u"+-*/<>=~!@#%^&|`?").contains(c);
}
inline bool IsIdStart(QChar c) {
    const char16_t u = c.unicode();
    return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}
inline bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
inline bool IsId(QChar c) {
    return IsIdStart(c) || IsDigit(c) || c == u'$';
}
inline bool IsSpace(QChar c) {
    return QStringView(u" \t\n\r\f\v").contains(c);
}
inline QString AsciiFold(QString s, bool upper) {
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (upper && u >= 'a' && u <= 'z') c = QChar(u - 32);
        if (!upper && u >= 'A' && u <= 'Z') c = QChar(u + 32);
    }
    return s;
}

// Index after the quoted run that opens at s[i]; a doubled quote stays inside, with escapes a
// backslash takes the next character along.
inline qsizetype Quoted(const QString& s, qsizetype i, QChar q, bool escapes) {
    for (++i; i < s.size(); ++i) {
        if (escapes && s[i] == u'\\') {
            ++i;
        } else if (s[i] == q) {
            if (i + 1 < s.size() && s[i + 1] == q)
                ++i;
            else
                return i + 1;
        }
    }
    return s.size();
}

// Index of the quote that continues the literal ending at i (blanks and "--" comments holding a
// line break, then a quote), or -1; the comments passed over go to comments.
inline qsizetype Continuation(const QString& s, qsizetype i, QStringList& comments) {
    bool line = false;
    QStringList passed;
    while (i < s.size()) {
        if (IsSpace(s[i])) {
            line |= s[i] == u'\n' || s[i] == u'\r';
            ++i;
        } else if (s.mid(i, 2) == u"--") {
            const qsizetype st = i;
            while (i < s.size() && s[i] != u'\n' && s[i] != u'\r') ++i;
            passed << s.mid(st, i - st);
        } else {
            break;
        }
    }
    if (!line || i >= s.size() || s[i] != u'\'') return -1;
    comments << passed;
    return i;
}

// End of a dollar-quote mark ($$ or $tag$) that starts at s[i], or -1.
inline qsizetype DollarMark(const QString& s, qsizetype i) {
    qsizetype j = i + 1;
    if (j < s.size() && IsIdStart(s[j]))
        while (j < s.size() && (IsIdStart(s[j]) || IsDigit(s[j]))) ++j;
    return j < s.size() && s[j] == u'$' ? j + 1 : -1;
}

}  // namespace pglex_detail

// With joinContinued off, each part of a continued literal is a token of its own.
inline TPgTokens PgLex(const QString& s, bool joinContinued = true) {
    using namespace pglex_detail;
    TPgTokens r;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const qsizetype st = i;
        if (IsSpace(c)) {
            ++i;
        } else if (s.mid(i, 2) == u"--") {
            while (i < n && s[i] != u'\n' && s[i] != u'\r') ++i;
            r.Comments << s.mid(st, i - st);
        } else if (s.mid(i, 2) == u"/*") {
            int level = 0;
            do {
                if (s.mid(i, 2) == u"/*") {
                    ++level;
                    i += 2;
                } else if (s.mid(i, 2) == u"*/") {
                    --level;
                    i += 2;
                } else {
                    ++i;
                }
            } while (i < n && level > 0);
            r.Comments << s.mid(st, i - st);
        } else if (c == u'"') {
            i = Quoted(s, i, c, false);
            r.Tokens << s.mid(st, i - st);
        } else if (c == u'$' && DollarMark(s, i) > 0) {
            const qsizetype e = DollarMark(s, i);
            const qsizetype close = s.indexOf(s.mid(i, e - i), e);
            i = close < 0 ? n : close + (e - i);
            r.Tokens << s.mid(st, i - st);
        } else if (c == u'$' && i + 1 < n && IsDigit(s[i + 1])) {
            ++i;
            while (i < n && IsDigit(s[i])) ++i;
            r.Tokens << s.mid(st, i - st);
        } else if (c == u'\'' ||
                   (IsIdStart(c) && i + 1 < n && s[i + 1] == u'\'' && QStringView(u"EeBbXxNn").contains(c)) ||
                   ((c == u'U' || c == u'u') && s.mid(i + 1, 2) == u"&'")) {
            // A literal, with its prefix letter folded and its continued parts joined.
            const bool escapes = c == u'E' || c == u'e';
            QString prefix = c == u'\'' ? QString() : AsciiFold(c, true);
            i += c == u'\'' ? 0 : (s[i + 1] == u'&' ? 2 : 1);
            if (prefix == u"U") prefix += u'&';
            QStringList parts;
            for (;;) {
                const qsizetype e = Quoted(s, i, u'\'', escapes);
                parts << s.mid(i, e - i);
                i = e;
                const qsizetype next = joinContinued ? Continuation(s, i, r.Comments) : -1;
                if (next < 0) break;
                i = next;
            }
            r.Tokens << prefix + parts.join(u'\n');
        } else if ((c == u'U' || c == u'u') && s.mid(i + 1, 2) == u"&\"") {
            i = Quoted(s, i + 2, u'"', false);
            r.Tokens << QStringLiteral("U&") + s.mid(st + 2, i - st - 2);
        } else if (IsIdStart(c)) {
            while (i < n && IsId(s[i])) ++i;
            r.Tokens << AsciiFold(s.mid(st, i - st), false);
        } else if (IsDigit(c) || (c == u'.' && i + 1 < n && IsDigit(s[i + 1]))) {
            while (i < n && IsDigit(s[i])) ++i;
            if (i < n && s[i] == u'.' && !(i + 1 < n && s[i + 1] == u'.')) {
                ++i;
                while (i < n && IsDigit(s[i])) ++i;
            }
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-')) ++j;
                if (j < n && IsDigit(s[j])) {
                    i = j;
                    while (i < n && IsDigit(s[i])) ++i;
                }
            }
            r.Tokens << AsciiFold(s.mid(st, i - st), true);
        } else if (IsOp(c)) {
            qsizetype j = i;
            while (j < n && IsOp(s[j]) && !(j > i && (s.mid(j, 2) == u"--" || s.mid(j, 2) == u"/*"))) ++j;
            qsizetype len = j - i;
            if (len > 1 && (s[i + len - 1] == u'+' || s[i + len - 1] == u'-')) {
                bool special = false;
                for (qsizetype k = i; k < i + len - 1; ++k)
                    special |= QStringView(u"~!@#%^&|`?").contains(s[k]);
                if (!special)
                    while (len > 1 && (s[i + len - 1] == u'+' || s[i + len - 1] == u'-')) --len;
            }
            r.Tokens << s.mid(i, len);
            i += len;
        } else {
            if (c == u';') r.Semicolons << i;
            const QString two = s.mid(i, 2);
            const qsizetype len = (two == u"::" || two == u":=" || two == u"..") ? 2 : 1;
            r.Tokens << s.mid(i, len);
            i += len;
        }
    }
    return r;
}

// The statements of a script, each with its ";", cut at every ";" token; those without a token
// other than comments are left out.
inline QStringList PgStatements(const QString& script) {
    QStringList r;
    qsizetype start = 0;
    auto add = [&](qsizetype end) {
        const QString st = script.mid(start, end - start).trimmed();
        if (!PgLex(st).Tokens.isEmpty()) r << st;
        start = end;
    };
    for (const qsizetype semi : PgLex(script).Semicolons) add(semi + 1);
    add(script.size());
    return r;
}

}  // namespace kxtest
