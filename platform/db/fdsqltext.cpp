/*
 * Classifies and rewrites SQL text by walking the tokens of fdlex rather than parsing the grammar.
 * The query checks stream words with their parenthesis depth, while the command kind falls back to
 * a token list, with each group folded into one token, when the first word does not settle it. The
 * remaining functions wrap a statement for a held cursor and translate error positions between the
 * sent text and the caller's. Qt indexes count UTF-16 units but reported positions count code
 * points, so two helpers convert between them.
 */
#include "platform/db/fdsqltext.h"

#include <vector>

#include "platform/db/fdlex.h"

namespace {

// The words of a text one at a time, each with its parenthesis depth: a key word or name as
// written, empty for a quoted name. Nothing is stored, so a long text costs no memory.
struct TWord {
    QStringView text;
    int depth = 0;
};

// Holds a reference to the text and hands out views into it, so the string must outlive both the
// reader and the words it returned.
class TWordReader {
public:
    explicit TWordReader(const QString& s) : m_s(s) {}
    bool Next(TWord& w) {
        fdlex::TToken t{};
        while (fdlex::NextToken(m_s, m_i, t)) {
            if (t.Type == fdlex::TToken::Open) {
                ++m_depth;
            } else if (t.Type == fdlex::TToken::Close) {
                // A stray ")" is ignored, so the depth never goes negative and later words still
                // count as top level.
                if (m_depth > 0) --m_depth;
            } else if (t.Type == fdlex::TToken::Word || t.Type == fdlex::TToken::QuotedName) {
                w.text = t.Type == fdlex::TToken::Word ? QStringView(m_s).sliced(t.Pos, t.End - t.Pos)
                                                       : QStringView();
                w.depth = m_depth;
                return true;
            }
        }
        return false;
    }

private:
    const QString& m_s;
    qsizetype m_i = 0;
    int m_depth = 0;
};

// A quoted name arrives as an empty view and so matches no key word, whatever it spells.
bool Is(QStringView w, const char* word) {
    return w.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0;
}

// UTF-16 index of the 1-based code point cp (s.size() when past the end).
qsizetype IndexOfCodePoint(const QString& s, int cp) {
    qsizetype i = 0;
    // A surrogate pair is one code point but two units: if a pair starts the text, code point 2 is
    // at index 2.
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
    fdlex::TToken t{};
    for (qsizetype i = 0; fdlex::NextToken(sql, i, t);) {
        if (t.Type == fdlex::TToken::Word) return sql.mid(t.Pos, t.End - t.Pos).toUpper();
        // A quoted name ends the search, so a word after it is not taken for the statement's key
        // word.
        if (t.Type == fdlex::TToken::QuotedName) break;
    }
    return QString();
}

namespace {
// Keeps a window of three words, because FOR is judged by the word after it and UPDATE by the word
// before it. Both public checks share this walk and differ only in whether a locking clause is
// accepted.
bool IsQuery(const QString& sql, bool allowLocking) {
    TWordReader words(sql);
    TWord prev, cur, next;
    if (!words.Next(cur)) return false;
    const bool with = Is(cur.text, "WITH");
    if (!with && !Is(cur.text, "SELECT") && !Is(cur.text, "VALUES") && !Is(cur.text, "TABLE")) return false;
    bool hasNext = words.Next(next);
    for (bool first = true;; first = false) {
        const QStringView w = cur.text;
        // Depth is not looked at, so a locking clause in a subquery refuses the cursor too. NO and
        // KEY cover FOR NO KEY UPDATE and FOR KEY SHARE.
        if (!allowLocking && Is(w, "FOR") && hasNext &&
            (Is(next.text, "UPDATE") || Is(next.text, "SHARE") || Is(next.text, "NO") ||
             Is(next.text, "KEY")))
            return false;
        if (Is(w, "INTO") && cur.depth == 0) return false;
        // In FOR UPDATE and FOR NO KEY UPDATE the word UPDATE names a lock, not a data change, so
        // it must not reject a WITH query.
        const bool lockWord = !first && (Is(prev.text, "FOR") || Is(prev.text, "KEY"));
        // Checked at every depth, since the bodies of WITH items stand in parentheses. A column
        // bearing one of these words unquoted also gives false, which is the cautious answer.
        if (with && (Is(w, "INSERT") || Is(w, "DELETE") || Is(w, "MERGE") || (Is(w, "UPDATE") && !lockWord)))
            return false;
        if (!hasNext) return true;
        prev = cur;
        cur = next;
        hasNext = words.Next(next);
    }
}
}  // namespace

bool FDIsQuery(const QString& sql) {
    return IsQuery(sql, true);
}

bool FDCanDeclareCursor(const QString& sql) {
    return IsQuery(sql, false);
}

QString FDWithoutTrailingSemicolons(const QString& sql) {
    std::vector<qsizetype> trailing;  // the ";" after the last other piece
    fdlex::TToken t{};
    for (qsizetype i = 0; fdlex::NextToken(sql, i, t);) {
        // Any other token clears the list, so a ";" between two statements is kept.
        if (t.Type == fdlex::TToken::Symbol && sql[t.Pos] == u';')
            trailing.push_back(t.Pos);
        else
            trailing.clear();
    }
    QString text = sql;
    // Removing from the back keeps the earlier positions valid: for "SELECT 1; ;" index 10 goes
    // first, then 8.
    for (auto p = trailing.rbegin(); p != trailing.rend(); ++p) text.remove(*p, 1);
    return text;
}

QString FDMaterialisedQuery(const QString& sql, bool materializedKeyword, int* prefixLength) {
    const QString prefix = materializedKeyword ? QStringLiteral("WITH kx_rows AS MATERIALIZED (")
                                               : QStringLiteral("WITH kx_rows AS (");
    // The prefix is plain ASCII, so its size in UTF-16 units is also its count of code points: 17
    // without the key word, 30 with it.
    if (prefixLength) *prefixLength = int(prefix.size());
    return prefix + FDWithoutTrailingSemicolons(sql) + QStringLiteral("\n) SELECT * FROM kx_rows");
}

int FDNulPosition(const QString& text) {
    const qsizetype i = text.indexOf(QChar(0));
    // Zero can mean "none" because positions start at 1.
    return i < 0 ? 0 : CodePointOfIndex(text, i);
}

// Walks both texts in step, i in the caller's and j in the translated one, until j reaches the
// error. For "a = :id AND b" sent as "a = $1 AND b" with no prefix, position 8 is index 7; the
// placeholder moves i from 4 to 7 and j from 4 to 6, the blank moves both on, and the result is 9.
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
        // Where the texts differ other than by a placeholder, the walk stops and the last matching
        // place is reported.
        if (translated[j] != u'$' || userSQL[i] != u':') break;
        qsizetype k = j + 1;
        while (k < translated.size() && translated[k].isDigit()) ++k;
        const int n = translated.mid(j + 1, k - j - 1).toInt();
        if (n < 1 || n > names.size()) break;
        const QString& name = names[n - 1];
        // Names keeps the first spelling only, so a later :ID must still match a stored "id".
        if (userSQL.mid(i + 1, name.size()).compare(name, Qt::CaseInsensitive) != 0) break;
        if (target < k) break;  // inside the placeholder: point at its ':'
        i += 1 + name.size();
        j = k;
    }
    return CodePointOfIndex(userSQL, i);
}

namespace {

// A token at parenthesis depth 0: a key word or name (upper-cased), a quoted name, a whole
// parenthesised group (its inner text kept), or one other character.
struct TKindToken {
    enum TType { Word, QuotedName, Group, Symbol } Type;
    QString Text;
};

// Flattens the text to its top level, so that key words inside subqueries cannot be mistaken for
// those of the statement itself.
std::vector<TKindToken> KindTokens(const QString& s) {
    using fdlex::TToken;
    std::vector<TKindToken> tokens;
    int depth = 0;
    qsizetype groupStart = 0;
    for (const TToken& t : fdlex::Tokens(s)) {
        if (t.Type == TToken::Open) {
            // Only the outermost "(" sets the start; inner parentheses stay in the group's text,
            // to be tokenised again if that group is classified.
            if (depth++ == 0) groupStart = t.End;
        } else if (t.Type == TToken::Close) {
            if (depth > 0 && --depth == 0)
                tokens.push_back({TKindToken::Group, s.mid(groupStart, t.Pos - groupStart)});
        } else if (depth == 0) {
            switch (t.Type) {
                case TToken::Word:
                    tokens.push_back({TKindToken::Word, t.Text});
                    break;
                case TToken::QuotedName:
                    tokens.push_back({TKindToken::QuotedName, QString()});
                    break;
                case TToken::String:
                    // Literals and numbers shrink to a one-character mark: they hold a place in
                    // the sequence, but their content plays no part in the kind.
                    tokens.push_back({TKindToken::Symbol, QStringLiteral("'")});
                    break;
                case TToken::Dollar:
                    tokens.push_back({TKindToken::Symbol, QStringLiteral("$")});
                    break;
                case TToken::Number:
                    tokens.push_back({TKindToken::Symbol, QStringLiteral("0")});
                    break;
                default:
                    tokens.push_back({TKindToken::Symbol, t.Text});
                    break;
            }
        }
    }
    if (depth > 0) tokens.push_back({TKindToken::Group, s.mid(groupStart)});  // unclosed
    return tokens;
}

bool IsWord(const std::vector<TKindToken>& t, size_t k, const char16_t* word) {
    return k < t.size() && t[k].Type == TKindToken::Word && t[k].Text == word;
}

// Index of the main statement's first token after a WITH list that starts at k (just past
// WITH): [RECURSIVE] name [(columns)] AS [NOT] [MATERIALIZED] (body) [SEARCH … SET col]
// [CYCLE … USING col] [, …].
size_t PastWithList(const std::vector<TKindToken>& t, size_t k) {
    if (IsWord(t, k, u"RECURSIVE")) ++k;
    while (k < t.size()) {
        ++k;  // the name
        if (k < t.size() && t[k].Type == TKindToken::Group) ++k;
        if (!IsWord(t, k, u"AS")) return t.size();
        ++k;
        if (IsWord(t, k, u"NOT")) ++k;
        if (IsWord(t, k, u"MATERIALIZED")) ++k;
        if (k >= t.size() || t[k].Type != TKindToken::Group) return t.size();
        ++k;
        // CYCLE has a SET of its own before USING, so each clause is skipped to its last key word.
        const char16_t* clauses[2][2] = {{u"SEARCH", u"SET"}, {u"CYCLE", u"USING"}};
        for (const auto& clause : clauses) {
            if (!IsWord(t, k, clause[0])) continue;
            while (k < t.size() && !IsWord(t, k, clause[1])) ++k;
            // This can step beyond the end of the tokens when the clause is cut short; the checks
            // that follow, and the caller's, compare against t.size() before indexing.
            k += 2;  // its last key word and that word's column
        }
        if (k < t.size() && t[k].Type == TKindToken::Symbol && t[k].Text == u",") {
            ++k;
            continue;
        }
        return k;
    }
    return k;
}

TFDCommandKind KindOfWord(const QString& w);

TFDCommandKind KindOfTokens(const std::vector<TKindToken>& t, size_t k) {
    if (k >= t.size()) return TFDCommandKind::Unknown;
    if (t[k].Type == TKindToken::Group) {
        // The group's text goes through the whole classification again, so "((SELECT 1))" unwraps
        // one level per call. Empty parentheses become Other, keeping Unknown for text without
        // tokens.
        const TFDCommandKind inner = FDCommandKindOf(t[k].Text);
        return inner == TFDCommandKind::Unknown ? TFDCommandKind::Other : inner;
    }
    if (t[k].Type != TKindToken::Word) return TFDCommandKind::Other;
    const QString& w = t[k].Text;
    if (w == u"WITH") {
        const size_t main = PastWithList(t, k + 1);
        return main < t.size() ? KindOfTokens(t, main) : TFDCommandKind::Other;
    }
    if (w == u"SELECT") {
        // Groups are single tokens here, so only an INTO at the statement's own level is found.
        for (size_t j = k + 1; j < t.size(); ++j)
            if (IsWord(t, j, u"INTO")) return TFDCommandKind::Create;
        return TFDCommandKind::Select;
    }
    return KindOfWord(w);
}

// The kind a first word other than WITH and SELECT gives.
TFDCommandKind KindOfWord(const QString& w) {
    if (w == u"VALUES" || w == u"TABLE" || w == u"SHOW" || w == u"EXPLAIN") return TFDCommandKind::Select;
    if (w == u"INSERT") return TFDCommandKind::Insert;
    if (w == u"UPDATE") return TFDCommandKind::Update;
    if (w == u"DELETE") return TFDCommandKind::Delete;
    if (w == u"MERGE") return TFDCommandKind::Merge;
    if (w == u"CREATE") return TFDCommandKind::Create;
    if (w == u"ALTER") return TFDCommandKind::Alter;
    if (w == u"DROP") return TFDCommandKind::Drop;
    if (w == u"COMMIT" || w == u"END") return TFDCommandKind::Commit;
    if (w == u"ROLLBACK" || w == u"ABORT") return TFDCommandKind::Rollback;
    return TFDCommandKind::Other;
}

}  // namespace

TFDCommandKind FDCommandKindOf(const QString& sql) {
    // Most statements are known by their first word: only a group, WITH and SELECT are read on.
    fdlex::TToken t{};
    qsizetype i = 0;
    if (fdlex::NextToken(sql, i, t) && t.Type == fdlex::TToken::Word) {
        // KindOfWord compares exactly, so the word has to be upper-cased first.
        const QString w = sql.mid(t.Pos, t.End - t.Pos).toUpper();
        if (w == u"SELECT") {
            // SELECT … INTO at the statement's own depth creates a table.
            TWordReader words(sql);
            TWord word;
            while (words.Next(word))
                if (word.depth == 0 && Is(word.text, "INTO")) return TFDCommandKind::Create;
            return TFDCommandKind::Select;
        }
        if (w != u"WITH") return KindOfWord(w);
    }
    // Reached for WITH, for a leading parenthesis or other non-word, and for empty text, whose
    // empty token list yields Unknown.
    return KindOfTokens(KindTokens(sql), 0);
}
