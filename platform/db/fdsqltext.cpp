#include "platform/db/fdsqltext.h"

#include <vector>

#include "platform/db/fdlex.h"

namespace {

struct TWord {
    QString text;   // upper-cased key word or identifier; empty for a quoted identifier
    int depth = 0;  // parenthesis depth
};

std::vector<TWord> Words(const QString& s) {
    std::vector<TWord> words;
    int depth = 0;
    for (const fdlex::TToken& t : fdlex::Tokens(s)) {
        if (t.Type == fdlex::TToken::Word) words.push_back({t.Text, depth});
        if (t.Type == fdlex::TToken::QuotedName) words.push_back({QString(), depth});
        if (t.Type == fdlex::TToken::Open) ++depth;
        if (t.Type == fdlex::TToken::Close && depth > 0) --depth;
    }
    return words;
}

// UTF-16 index of the 1-based code point cp (s.size() when past the end).
qsizetype IndexOfCodePoint(const QString& s, int cp) {
    qsizetype i = 0;
    for (int k = 1; k < cp && i < s.size(); ++k) i += (s[i].isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
    return i;
}

// 1-based code point of the UTF-16 index i.
int CodePointOfIndex(const QString& s, qsizetype i) {
    int cp = 1;
    for (qsizetype k = 0; k < i && k < s.size(); ++k)
        if (!s[k].isLowSurrogate()) ++cp;
    return cp;
}

}  // namespace

QString FDFirstKeyword(const QString& sql) {
    const auto words = Words(sql);
    return words.empty() ? QString() : words.front().text;
}

namespace {
bool IsQueryWords(const std::vector<TWord>& words, bool allowLocking) {
    if (words.empty()) return false;
    const QString& first = words.front().text;
    if (first != u"SELECT" && first != u"VALUES" && first != u"TABLE" && first != u"WITH") return false;
    for (size_t k = 0; k < words.size(); ++k) {
        const QString& w = words[k].text;
        if (!allowLocking && w == u"FOR" && k + 1 < words.size()) {
            const QString& next = words[k + 1].text;
            if (next == u"UPDATE" || next == u"SHARE" || next == u"NO" || next == u"KEY") return false;
        }
        if (w == u"INTO" && words[k].depth == 0) return false;
        const bool lockWord = k > 0 && (words[k - 1].text == u"FOR" || words[k - 1].text == u"KEY");
        if (first == u"WITH" &&
            (w == u"INSERT" || w == u"DELETE" || w == u"MERGE" || (w == u"UPDATE" && !lockWord)))
            return false;
    }
    return true;
}
}  // namespace

bool FDIsQuery(const QString& sql) {
    return IsQueryWords(Words(sql), true);
}

bool FDCanDeclareCursor(const QString& sql) {
    return IsQueryWords(Words(sql), false);
}

QString FDMaterialisedQuery(const QString& sql, bool materializedKeyword, int* prefixLength) {
    qsizetype end = sql.size();
    const std::vector<fdlex::TToken> tokens = fdlex::Tokens(sql, true);
    for (auto t = tokens.rbegin(); t != tokens.rend(); ++t) {
        if (t->Type == fdlex::TToken::Comment) continue;
        if (t->Type != fdlex::TToken::Symbol || t->Text != u";") break;
        end = t->Pos;
    }
    const QString prefix = materializedKeyword ? QStringLiteral("WITH kx_rows AS MATERIALIZED (")
                                               : QStringLiteral("WITH kx_rows AS (");
    if (prefixLength) *prefixLength = int(prefix.size());
    return prefix + sql.left(end) + QStringLiteral("\n) SELECT * FROM kx_rows");
}

int FDNulPosition(const QString& text) {
    const qsizetype i = text.indexOf(QChar(0));
    return i < 0 ? 0 : CodePointOfIndex(text, i);
}

int FDMapErrorPosition(const QString& userSQL, const QString& translated, const QStringList& names,
                       int prefixLength, int sentPosition) {
    const int p = sentPosition - prefixLength;
    if (sentPosition <= 0 || p <= 0) return 0;
    const qsizetype target = IndexOfCodePoint(translated, p);
    qsizetype i = 0, j = 0;
    while (j < target && i < userSQL.size() && j < translated.size()) {
        if (translated[j] == userSQL[i]) {
            ++i;
            ++j;
            continue;
        }
        if (translated[j] != u'$' || userSQL[i] != u':') break;
        qsizetype k = j + 1;
        while (k < translated.size() && translated[k].isDigit()) ++k;
        const int n = translated.mid(j + 1, k - j - 1).toInt();
        if (n < 1 || n > names.size()) break;
        const QString& name = names[n - 1];
        if (userSQL.mid(i + 1, name.size()).compare(name, Qt::CaseInsensitive) != 0) break;
        if (target < k) break;  // inside the placeholder: point at its ':'
        i += 1 + name.size();
        j = k;
    }
    return CodePointOfIndex(userSQL, i);
}
