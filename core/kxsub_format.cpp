/*
 * Reformats SQL text and block code in one pass over its tokens. TTokens cuts the source into
 * slices on demand, and TFormatter::Run hands each token it stands on to Statement inside a SQL
 * statement or to Plain outside one. Statement lays clauses, lists and conditions out in columns,
 * while Plain keeps most of the input's layout and rebuilds indentation. Conditions and
 * assignments wait in Buf and must be flushed to Out before a clause changes or a statement ends.
 * The word-case functions read the global format options and are used by the formatter too.
 */
#include "core/kxsub_format.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <vector>

#include "core/kxsub_keywords.h"
#include "core/kxsub_records.h"
#include "platform/db/fdlex.h"

namespace {

// Built once, on first use. IsBuiltinKeyword looks words up in upper case, so an entry in another
// case would not be found.
const QSet<QString>& Keywords() {
    static const QSet<QString> words = [] {
        QStringList list;
        FillKeywords(list);
        return QSet<QString>(list.begin(), list.end());
    }();
    return words;
}

// ASCII letters only, as the server folds unquoted names: "straße" and "STRAßE" name the same thing,
// "STRASSE" does not.
QString Convert(QString Word, int Trans) {
    // 0 makes upper case and 1 lower case; other values leave the word as it is.
    if (Trans != 0 && Trans != 1) return Word;
    const char16_t from = Trans == 0 ? u'a' : u'A';
    // The two cases of an ASCII letter differ in the bit 0x20: a is 0x61 and A is 0x41.
    for (QChar& c : Word)
        if (c.unicode() >= from && c.unicode() <= from + 25) c = QChar(c.unicode() ^ 0x20);
    return Word;
}

// ---------------------------------------------------------------------------------------------------
// Tokens

enum class TTokKind {
    Space,
    Newline,
    Word,
    Op,
    Comma,
    Semi,
    LParen,
    RParen,
    Quoted,
    LineComment,
    BlockComment
};

// A slice of the source by position and length, so a token holds no text of its own.
struct TTok {
    TTokKind Kind;
    qsizetype Pos;
    qsizetype Len;
};

// The colon is not an operator character: x::int stays one word, and ReadNext treats :=
// separately.
bool IsOpChar(QChar c) {
    switch (c.unicode()) {
        case '+':
        case '-':
        case '*':
        case '/':
        case '<':
        case '>':
        case '=':
        case '~':
        case '!':
        case '@':
        case '#':
        case '%':
        case '^':
        case '&':
        case '|':
        case '`':
        case '?':
            return true;
        default:
            return false;
    }
}

// Whatever is not a blank, quote, bracket, comma, semicolon or operator belongs to a word, so a
// qualified name such as a.b is one token.
bool IsWordChar(QChar c) {
    switch (c.unicode()) {
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case '\'':
        case '"':
        case '(':
        case ')':
        case ',':
        case ';':
            return false;
        default:
            return !IsOpChar(c);
    }
}

// Characters from 0x80 up count as part of a name without further test.
bool IsIdentChar(QChar c) {
    return c.unicode() >= 0x80 || c.isLetterOrNumber() || c == u'_' || c == u'$';
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Whether the word is a number that stops at its exponent letter, as "1.5e" of "1.5e-3".
bool IsOpenExponent(QStringView w) {
    // One digit and the exponent letter are the least that can match. For 1.5e the scan stops at
    // index 3, the letter, with two digits counted; x1e fails because it does not start with a
    // digit.
    if (w.size() < 2 || (w.back() != u'e' && w.back() != u'E')) return false;
    qsizetype i = 0, digits = 0;
    while (i < w.size() - 1 && IsDigit(w[i])) ++i, ++digits;
    if (i < w.size() - 1 && w[i] == u'.') {
        ++i;
        while (i < w.size() - 1 && IsDigit(w[i])) ++i, ++digits;
    }
    // The digit count rejects a lone point before the letter, as in ".e".
    return digits > 0 && i == w.size() - 1;
}

// Index after the string literal that starts at s[i], with the parts that continue it: a literal
// followed by blanks holding a line break and another quote goes on there, as the server joins it,
// so the line break between the parts stays.
qsizetype SkipLiteral(const QString& s, qsizetype i, bool Escapes) {
    // Each turn skips one quoted part. i moves over the blanks only when a continuing quote
    // follows; otherwise the blanks are left for tokens of their own.
    for (;;) {
        i = fdlex::SkipQuoted(s, i, u'\'', Escapes);
        qsizetype j = i;
        bool line = false;
        while (j < s.size() && (s[j] == u' ' || s[j] == u'\t' || s[j] == u'\r' || s[j] == u'\n' ||
                                s[j] == u'\f' || s[j] == u'\v')) {
            line = line || s[j] == u'\r' || s[j] == u'\n';
            ++j;
        }
        if (!line || j >= s.size() || s[j] != u'\'') return i;
        i = j;
    }
}

// Whether a dollar-quoted string starts at s[i]: a $tag$ that does not go on from a name.
bool DollarBodyAt(const QString& s, qsizetype i) {
    // A skip that gets no further than i + 1 means that no dollar-quoted body starts here, just a
    // single dollar sign.
    return s[i] == u'$' && (i == 0 || !IsIdentChar(s[i - 1])) && fdlex::SkipDollarBody(s, i) > i + 1;
}

// Length of the operator at p[i], by the server's rule: it stops before "--" and "/*", and a longer
// operator ending in + or - loses that end unless it holds one of ~ ! @ # % ^ & | ` ?.
qsizetype OperatorLength(const QChar* p, qsizetype n, qsizetype i) {
    qsizetype j = i;
    while (j < n && IsOpChar(p[j])) {
        // The test spares the first character, since ReadNext has already ruled out a comment
        // starting there. In "<--" it stops after one character and leaves the comment whole.
        if (j > i && j + 1 < n && ((p[j] == u'-' && p[j + 1] == u'-') || (p[j] == u'/' && p[j + 1] == u'*')))
            break;
        ++j;
    }
    qsizetype len = j - i;
    // "=-" is cut to "=", so the minus in a=-1 becomes a token of its own, while "@-" stays whole
    // because of its @. The length does not fall below 1, which keeps the reader moving.
    if (len > 1 && (p[i + len - 1] == u'+' || p[i + len - 1] == u'-')) {
        bool special = false;
        for (qsizetype k = i; k < i + len - 1 && !special; ++k)
            special = QStringView(u"~!@#%^&|`?").contains(p[k]);
        if (!special) {
            do --len;
            while (len > 1 && (p[i + len - 1] == u'+' || p[i + len - 1] == u'-'));
        }
    }
    return len;
}

// The tokens of the text, read as the formatter asks for them: only those near the one it
// stands on are held, so a long text costs no token list of its own.
class TTokens {
public:
    // The source is held by reference and must outlive this object.
    explicit TTokens(const QString& s) : S(s), P(s.constData()), N(s.size()) {}

    // Whether token k exists, reading on until it does or the text ends.
    bool Has(qsizetype k) {
        while (k >= Base + qsizetype(Toks.size()) && At < N) ReadNext();
        // One ReadNext may add two tokens, and positions are absolute: Base is the number of
        // tokens already dropped from the front.
        return k < Base + qsizetype(Toks.size());
    }
    // Token k, which Has(k) made sure of.
    const TTok& operator[](qsizetype k) const { return Toks[size_t(k - Base)]; }
    // Tokens before k are no longer needed, but for a few looked back on.
    void Release(qsizetype k) {
        // Dropping waits until 4096 tokens have gathered, because erasing from the front of a
        // vector moves the rest. The eight kept back cover SlashAlone, which looks at most two
        // tokens behind the current one.
        const qsizetype Drop = k - Base - Keep;
        if (Drop < 4096) return;
        Toks.erase(Toks.begin(), Toks.begin() + Drop);
        Base += Drop;
    }

private:
    static constexpr qsizetype Keep = 8;

    // The token or two (a prefix letter and its string) that start at At.
    void ReadNext();

    const QString& S;
    const QChar* const P;
    const qsizetype N;
    qsizetype At = 0;    // where reading goes on
    qsizetype Base = 0;  // the index of Toks[0]
    std::vector<TTok> Toks;
};

// Appends at least one token and moves At past it. The order of the tests matters: comments come
// before operators because they start with operator characters, and dollar bodies before words
// because a dollar sign is also a word character.
void TTokens::ReadNext() {
    const QString& s = S;
    const QChar* const p = P;
    const qsizetype n = N;
    qsizetype& i = At;
    // The length is taken from i, so i has to be advanced before the push.
    auto push = [&](TTokKind k, qsizetype from) { Toks.push_back({k, from, i - from}); };
    const qsizetype st = i;
    const QChar c = p[i];
    if (c == u' ' || c == u'\t') {
        while (i < n && (p[i] == u' ' || p[i] == u'\t')) ++i;
        push(TTokKind::Space, st);
    } else if (c == u'\r' || c == u'\n') {
        ++i;
        // A CR LF pair is one line break; taken as two tokens it would count as an empty line.
        if (c == u'\r' && i < n && p[i] == u'\n') ++i;
        push(TTokKind::Newline, st);
    } else if (c == u'-' && i + 1 < n && p[i + 1] == u'-') {
        while (i < n && p[i] != u'\r' && p[i] != u'\n') ++i;
        push(TTokKind::LineComment, st);
    } else if (c == u'/' && i + 1 < n && p[i + 1] == u'*') {
        i = fdlex::SkipBlockComment(s, i);
        push(TTokKind::BlockComment, st);
    } else if (c == u'\'' || c == u'"') {
        i = c == u'"' ? fdlex::SkipQuoted(s, i, c, false) : SkipLiteral(s, i, false);
        push(TTokKind::Quoted, st);
    } else if (DollarBodyAt(s, i)) {
        i = fdlex::SkipDollarBody(s, i);
        push(TTokKind::Quoted, st);
    } else if (c == u'(' || c == u')' || c == u',' || c == u';') {
        ++i;
        push(c == u'('   ? TTokKind::LParen
             : c == u')' ? TTokKind::RParen
             : c == u',' ? TTokKind::Comma
                         : TTokKind::Semi,
             st);
    } else if (c == u':' && i + 1 < n && p[i + 1] == u'=') {
        i += 2;
        push(TTokKind::Op, st);
    } else if (IsOpChar(c)) {
        i += OperatorLength(p, n, i);
        push(TTokKind::Op, st);
    } else {
        // The first character passes all these tests, as the branches above have taken the others,
        // so the word has at least one character and p[i - 1] below is valid.
        while (i < n && IsWordChar(p[i]) && !(p[i] == u':' && i + 1 < n && p[i + 1] == u'=') &&
               !DollarBodyAt(s, i))
            ++i;
        // 1.5e-3 is one number
        while (i + 1 < n && (p[i] == u'-' || p[i] == u'+') && IsDigit(p[i + 1]) &&
               IsOpenExponent(QStringView(p + st, i - st))) {
            i += 2;
            while (i < n && IsWordChar(p[i]) && !(p[i] == u':' && i + 1 < n && p[i + 1] == u'=')) ++i;
        }
        // a prefix letter glued to its string: E'…' (with escapes), B'…', X'…', N'…', U&'…', U&"…"
        const QChar last = p[i - 1];
        // The letter counts as a prefix only when it does not end a longer name: in typE'x' the
        // word stays whole and the string follows as a separate token.
        const bool alone = i - st == 1 || !IsIdentChar(p[i - 2]);
        if (alone && i < n && p[i] == u'\'' && QStringView(u"EeBbXxNn").contains(last)) {
            // Text before the prefix, as in x::E'a', becomes its own word first, which makes two
            // tokens in one call.
            if (i - 1 > st) Toks.push_back({TTokKind::Word, st, i - 1 - st});
            const qsizetype from = i - 1;
            i = SkipLiteral(s, i, last == u'E' || last == u'e');
            push(TTokKind::Quoted, from);
        } else if (alone && i + 1 < n && p[i] == u'&' && (p[i + 1] == u'\'' || p[i + 1] == u'"') &&
                   (last == u'U' || last == u'u')) {
            if (i - 1 > st) Toks.push_back({TTokKind::Word, st, i - 1 - st});
            const qsizetype from = i - 1;
            i = p[i + 1] == u'"' ? fdlex::SkipQuoted(s, i + 1, u'"', false)
                                 : SkipLiteral(s, i + 1, false);
            push(TTokKind::Quoted, from);
        } else {
            push(TTokKind::Word, st);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// The formatter

enum class EStmt { None, Select, Insert, Update, Delete };
// The clause decides the columns and whether text goes through the buffer. There is one current
// value and no stack, so a subquery's clause replaces that of the statement around it.
enum class EClause { SelList, SetList, InsertInto, Values, Tables, Conds, GroupBy, Having, OrderBy };

// Empty text counts as a line start, so no line break is put before the first output.
bool AtLineStart(const QString& s) {
    return s.isEmpty() || s.back() == u'\n' || s.back() == u'\r';
}

void AddBlanks(QString& s, int n) {
    if (n > 0) s.resize(s.size() + n, u' ');
}

void StripTrailingBlanks(QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ') --n;
    s.truncate(n);
}

class TFormatter {
public:
    explicit TFormatter(const QString& sql) : S(sql), T(sql), O(GlobalFormatOption) {}

    QString Run() {
        Out.reserve(S.size() + S.size() / 4 + 16);
        for (I = 0; T.Has(I); ++I) {
            // Releasing follows Has, so the current token is present and the erased range stays
            // within the held tokens.
            T.Release(I);
            if (Kind == EStmt::None)
                Plain();
            else
                Statement();
        }
        // A statement without a closing semicolon may leave its last condition in the buffer.
        FlushBuf();
        return Out;
    }

private:
    const QString& S;
    // Mutable because the const lookahead methods may have to read further tokens.
    mutable TTokens T;
    // A copy taken at construction, whereas the word-case functions read the global options for
    // each word; the two agree as long as the options do not change during Run.
    const TFormatOption O;
    qsizetype I = 0;

    QString Out;
    QString Buf;  // the current condition or assignment, held back until AND, OR, a comma or a clause

    EStmt Kind = EStmt::None;
    EClause Clause = EClause::SelList;
    int Indent = 0;
    int Depth = 0;            // open parentheses
    int InsertDepth = -1;     // depth of an open INSERT column or value list
    int StmtDepth = -1;       // depth a statement began at inside block text; its ")" ends it
    bool SoftBlank = false;   // a blank of the input, written if the next item stays on the line
    bool ParenBlank = false;  // a ")" was written: a blank goes before the next item on the line
    bool JoinPending = false;
    bool BetweenPending = false;
    bool CommentBreak = false;  // a comma or AND left its line break to the comment after it

    bool UnitStart = true;
    bool DeclareSeen = false;
    bool ExceptSeen = false;
    bool FirstWhen = false;
    bool ForSeen = false;
    bool WhileSeen = false;
    bool CursorSeen = false;
    bool CreatePending = false;  // a CREATE whose statement has not ended: IS may open its block
    int BlockDepth = 0;
    QString PrevWord;

    // The view points into the source, not into the token list, so it stays valid when tokens are
    // read or dropped.
    QStringView Text(qsizetype k) const { return QStringView(S).mid(T[k].Pos, T[k].Len); }
    QString Str(qsizetype k) const { return Text(k).toString(); }
    QString Upper(qsizetype k) const { return Text(k).toString().toUpper(); }
    TTokKind KindAt(qsizetype k) const { return T[k].Kind; }

    // In these clauses the text is collected in Buf; in the others it goes straight to Out.
    bool InBuffer() const {
        return Clause == EClause::SetList || Clause == EClause::Conds || Clause == EClause::Having;
    }

    // ---- columns

    int BaseCol() const {
        // Columns are counted without Indent. Words of up to six letters fill columns 0 to 5;
        // GROUP BY and ORDER BY have eight letters, and one blank more in front when ReservePos is
        // 0.
        switch (Clause) {
            case EClause::InsertInto:
            case EClause::Values:
                return 7;
            case EClause::GroupBy:
            case EClause::OrderBy:
                return O.ReservePos == 0 ? 9 : 8;
            default:
                return 6;
        }
    }
    int ClauseCol() const {
        const bool conds = Clause == EClause::Conds || Clause == EClause::Having;
        // With leading commas the comma stands in the base column and its item one further on.
        // With trailing ones the line starts with the item, so one column is added and the items
        // still line up.
        return BaseCol() + ((O.CommaPos == 1 || (conds && O.AndPos == 1)) ? 1 : 0);
    }
    int ItemCol() const { return BaseCol() + 1; }

    QString Align(const QString& w) const {
        const bool blanks = w.trimmed().isEmpty();
        QString r;
        // With ReservePos 0, FROM is padded to two blanks and the word and OR to four blanks and
        // the word. The blank added at the end makes seven columns, so what follows starts in
        // column 7 in both cases.
        if (Clause == EClause::GroupBy || Clause == EClause::OrderBy)
            r = (O.ReservePos == 0 || blanks) ? QStringLiteral(" ") + w : w;
        else if (w.size() <= 6)
            r = O.ReservePos == 0 ? w.rightJustified(6) : w.leftJustified(6);
        else
            r = w;
        if (!blanks) r += u' ';
        return r;
    }

    // ---- lookahead

    qsizetype SkipSpace(qsizetype k, bool lines) const {
        while (T.Has(k) && (KindAt(k) == TTokKind::Space || (lines && KindAt(k) == TTokKind::Newline)))
            ++k;
        return k;
    }
    // Index of the next word if it is Word (after blanks, and line breaks when lines), else -1.
    qsizetype NextWordIs(QStringView word, bool lines) const {
        // The search starts behind the current token, and a comment in between ends it, so INSERT,
        // a comment and INTO are not joined.
        const qsizetype k = SkipSpace(I + 1, lines);
        if (T.Has(k) && KindAt(k) == TTokKind::Word && Text(k).compare(word, Qt::CaseInsensitive) == 0)
            return k;
        return -1;
    }
    bool CommentFollows() const {
        const qsizetype k = SkipSpace(I + 1, false);
        return T.Has(k) && (KindAt(k) == TTokKind::LineComment || KindAt(k) == TTokKind::BlockComment);
    }
    bool OnlyBlanksToLineEnd(qsizetype k) const {
        k = SkipSpace(k, false);
        return !T.Has(k) || KindAt(k) == TTokKind::Newline;
    }
    bool SlashAlone() const {
        if (Text(I) != u"/") return false;
        qsizetype k = I - 1;
        // One step back is enough, because a run of blanks is a single token.
        if (k >= 0 && KindAt(k) == TTokKind::Space) --k;
        return (k < 0 || KindAt(k) == TTokKind::Newline) && OnlyBlanksToLineEnd(I + 1);
    }
    // Tells the UPDATE of a locking clause from an UPDATE statement by what was written last, in
    // the buffer if it holds text and in the output otherwise.
    bool OutEndsWithFor() const {
        const QString& s = Buf.isEmpty() ? Out : Buf;
        qsizetype n = s.size();
        while (n > 0 && (s[n - 1] == u' ' || s[n - 1] == u'\r' || s[n - 1] == u'\n')) --n;
        if (n < 3 || QStringView(s).mid(n - 3, 3).compare(u"FOR", Qt::CaseInsensitive) != 0) return false;
        // The character before must not belong to a word, or a name ending in "for" would match
        // too.
        return n == 3 || !IsWordChar(s[n - 4]);
    }

    // ---- writing

    void FlushBuf() {
        Out += Buf;
        Buf.clear();
    }
    // Ends the output's line (blanks at its end dropped) unless it is at a line start already.
    void LineBreak() {
        // This works on Out alone, so held-back text has to be flushed first or it would end up
        // after the break. The pending blanks are cancelled because the line they belonged to has
        // ended.
        StripTrailingBlanks(Out);
        if (!AtLineStart(Out)) Out += u"\r\n";
        SoftBlank = ParenBlank = false;
    }
    void EnsureBlank(QString& s) {
        if (!AtLineStart(s) && s.back() != u' ') s += u' ';
    }
    // Writes the blank the input or a ")" left before an item on the same line.
    void FlushSoft() {
        bool want = ParenBlank;
        // A comma takes no blank from the input, so with leading commas the item follows directly:
        // "SELECT a, b" gives a in column 7, then a comma in column 6 and b in column 7 of the
        // next line.
        if (!want && SoftBlank) want = !Out.isEmpty() && Out.back() != u',';
        if (want) EnsureBlank(Out);
        SoftBlank = ParenBlank = false;
    }
    // A new line at Col in the buffer, or in the output while the buffer is empty.
    void BreakAt(int Col) {
        if (InBuffer() && !Buf.isEmpty()) {
            StripTrailingBlanks(Buf);
            Buf += u"\r\n";
            AddBlanks(Buf, Col);
        } else {
            LineBreak();
            AddBlanks(Out, Col);
        }
    }

    enum class EItem { Word, Open, Close, Other };

    void Item(const QString& text, EItem cls) {
        // Outside the buffer the blanks follow the input, except that a closing bracket asks for
        // one before the next item.
        if (!InBuffer()) {
            FlushSoft();
            Out += text;
            if (cls == EItem::Close) ParenBlank = true;
            return;
        }
        // Inside the buffer the input's blanks were dropped, so the last character held and the
        // class of the item decide. In a condition a=1 becomes "a = 1": the operator gets a blank
        // after a, and the word 1 gets one after the operator. Brackets get none in front.
        bool blank = false;
        if (!Buf.isEmpty()) {
            const QChar last = Buf.back();
            const bool open = last == u' ' || last == u'\n' || last == u'\r' || last == u'(';
            if (cls == EItem::Word) {
                if (Clause == EClause::SetList)
                    blank = !open && !QStringView(u"-/<>").contains(last);
                else
                    blank = !open && last != u')';
            } else if (cls == EItem::Other) {
                blank = !open;
            }
        }
        if (blank) Buf += u' ';
        Buf += text;
    }

    void Comment() {
        // After a comma or a trailing AND the buffer is empty and the line still open, so the
        // comment is written to Out behind it. In other cases it stays in order with the text held
        // back.
        QString& tgt = InBuffer() && !(Buf.isEmpty() && CommentBreak) ? Buf : Out;
        if (&tgt == &Out) SoftBlank = ParenBlank = false;
        // With an empty buffer the character before the comment is the last one of Out, and that
        // decides about the blank.
        const QString& ref = tgt.isEmpty() ? Out : tgt;
        if (!ref.isEmpty() && !AtLineStart(ref) && ref.back() != u' ' && ref.back() != u'(') tgt += u' ';
        tgt += Text(I);
        const bool line = KindAt(I) == TTokKind::LineComment;
        const bool ended = line && T.Has(I + 1) && KindAt(I + 1) == TTokKind::Newline;
        // The line break after the comment is consumed here, because the code below writes its
        // own; otherwise Statement would handle it once more.
        if (ended) ++I;
        if (!T.Has(I + 1)) {  // the end of the text: its line break, no indentation after it
            // A line comment must be followed by a line break, or the next item would become part
            // of it. A block comment stays in its line unless it took over the break of a comma or
            // AND.
            if (ended) tgt += u"\r\n";
        } else if (line || CommentBreak) {
            const int col = Indent + (CommentBreak && O.CommaPos == 1 && !line ? ClauseCol() : ItemCol());
            if (&tgt == &Buf) {
                StripTrailingBlanks(Buf);
                Buf += u"\r\n";
                AddBlanks(Buf, col);
            } else {
                LineBreak();
                AddBlanks(Out, col);
            }
        }
        CommentBreak = false;
    }

    // ---- statements

    void StartStatement() {
        // In FOR r IN (SELECT ...) LOOP the statement starts at depth 1, and the bracket that
        // closes depth 1 ends it and returns to block text. At depth 0 the value is -1 and no
        // bracket ends the statement.
        StmtDepth = Depth > 0 ? Depth : -1;
        InsertDepth = -1;
        JoinPending = BetweenPending = CommentBreak = false;
        SoftBlank = ParenBlank = false;
        Kind = EStmt::Select;  // replaced by the clause word
    }
    // Does not flush, so callers must empty the buffer first; Plain writes to Out directly and
    // would overtake text still held.
    void EndStatement() {
        Kind = EStmt::None;
        StmtDepth = InsertDepth = -1;
        JoinPending = BetweenPending = CommentBreak = false;
        SoftBlank = ParenBlank = false;
    }

    // A clause word at a new line (or inline), aligned in the keyword column.
    void WriteClause(EStmt kind, EClause clause, const QString& word) {
        // The flush comes before the clause changes, so the old condition is written ahead of the
        // new clause word.
        FlushBuf();
        LineBreak();
        Kind = kind;
        Clause = clause;
        AddBlanks(Out, Indent);
        Out += Align(ApplyKeywordCase(word));
    }

    bool ClauseWord(const QString& up) {
        const QString raw = Str(I);
        const bool sel = Kind == EStmt::Select;
        if (up == u"SELECT") {
            WriteClause(EStmt::Select, EClause::SelList, raw);
        } else if (up == u"FROM" && (sel || Kind == EStmt::Delete)) {
            WriteClause(Kind, EClause::Tables, raw);
        } else if (up == u"WHERE") {
            // An unfinished BETWEEN must not claim the first AND of the new condition.
            BetweenPending = false;
            WriteClause(Kind, EClause::Conds, raw);
        } else if ((up == u"GROUP" || up == u"ORDER") && sel) {
            const qsizetype by = NextWordIs(u"BY", true);
            if (by < 0) return false;
            I = by;
            WriteClause(Kind, up == u"GROUP" ? EClause::GroupBy : EClause::OrderBy, raw + u' ' + Str(by));
        } else if (up == u"HAVING" && sel) {
            WriteClause(Kind, EClause::Having, raw);
        } else if (sel && (up == u"LEFT" || up == u"RIGHT" || up == u"INNER" || up == u"OUTER" ||
                           up == u"FULL" || up == u"CROSS" || up == u"NATURAL" || up == u"JOIN")) {
            const bool join = up == u"JOIN";
            // In LEFT OUTER JOIN, LEFT opens the line and sets the flag, OUTER and JOIN are added
            // to the same line, and JOIN clears it. A plain JOIN opens a line itself and leaves
            // the flag clear.
            if (JoinPending) {
                FlushBuf();
                SoftBlank = ParenBlank = false;
                EnsureBlank(Out);
                Out += ApplyKeywordCase(raw);
                Out += u' ';  // also before a condition held back in the buffer
            } else {
                WriteClause(Kind, Clause, raw);
            }
            JoinPending = !join;
        } else if (up == u"INSERT") {
            const qsizetype into = NextWordIs(u"INTO", true);
            if (into < 0) return false;
            I = into;
            InsertDepth = -1;
            WriteClause(EStmt::Insert, EClause::InsertInto, raw + u' ' + Str(into));
        } else if (up == u"VALUES" && Kind == EStmt::Insert) {
            // The column list is done; clearing the depth lets the next bracket open the value
            // list.
            InsertDepth = -1;
            WriteClause(Kind, EClause::Values, raw);
        } else if (up == u"UPDATE" && !OutEndsWithFor()) {
            WriteClause(EStmt::Update, EClause::Tables, raw);
        } else if (up == u"SET" && Kind == EStmt::Update) {
            WriteClause(Kind, EClause::SetList, raw);
        } else if (up == u"DELETE") {
            WriteClause(EStmt::Delete, EClause::Tables, raw);
        } else if (up == u"UNION") {
            WriteClause(EStmt::Select, EClause::SelList, raw);
        } else if (up == u"FOR" && (sel || Kind == EStmt::Update)) {
            // The clause is kept. The word written here is what OutEndsWithFor finds when UPDATE
            // follows, so that UPDATE stays on this line.
            WriteClause(Kind, Clause, raw);
        } else {
            return false;
        }
        SoftBlank = ParenBlank = false;
        return true;
    }

    void AndOr(const QString& raw) {
        FlushBuf();
        // The conditions of a JOIN start out unbuffered in the table clause, and a closed subquery
        // leaves its own clause behind; from this AND or OR on, the text is a condition and is
        // buffered.
        Clause = EClause::Conds;
        const QString word = ApplyKeywordCase(raw);
        if (O.ItemReturn == 1) {
            SoftBlank = ParenBlank = false;
            EnsureBlank(Out);
            Out += word + u' ';
        } else if (O.AndPos == 1) {
            SoftBlank = ParenBlank = false;
            EnsureBlank(Out);
            Out += word;
            // A line break now would part the comment from its AND, so Comment writes the break
            // after it.
            if (CommentFollows()) {
                CommentBreak = true;
            } else {
                LineBreak();
                AddBlanks(Out, Indent + ClauseCol());
            }
        } else {
            if (CommentFollows()) {  // the comment stays on the line before the AND
                // "a = 1 AND -- x" with b = 2 on the next line becomes "a = 1 -- x", and the new
                // line starts with AND and b = 2. The line break token is skipped because
                // LineBreak below writes one.
                I = SkipSpace(I + 1, false);
                EnsureBlank(Out);
                Out += Text(I);
                if (KindAt(I) == TTokKind::LineComment && T.Has(I + 1) &&
                    KindAt(I + 1) == TTokKind::Newline)
                    ++I;
            }
            LineBreak();
            AddBlanks(Out, Indent);
            Out += Align(word);
        }
    }

    // Separates list items and SET assignments. ItemReturn 1 keeps them on one line, CommaPos 1
    // breaks after the comma, and other settings break before it. Text held for an assignment must
    // be flushed by the caller.
    void CommaOutside() {
        if (O.ItemReturn == 1 || O.CommaPos == 1) {
            if (ParenBlank) EnsureBlank(Out);
            SoftBlank = ParenBlank = false;
            if (O.ItemReturn == 1) {
                Out += u", "_qs;
            } else {
                Out += u',';
                if (CommentFollows()) {
                    CommentBreak = true;
                } else {
                    LineBreak();
                    AddBlanks(Out, Indent + ClauseCol());
                }
            }
        } else {
            LineBreak();
            AddBlanks(Out, Indent + ClauseCol());
            Out += u',';
        }
    }

    void StatementWord() {
        const QString up = Upper(I);
        // Clause words are tried at every depth, so a subquery inside brackets is broken into
        // lines like the outer statement.
        if (ClauseWord(up)) return;
        const QString raw = Str(I);
        if (up == u"AND" || (up == u"OR" && Kind != EStmt::Insert)) {
            // In a BETWEEN 1 AND 2 AND b = 3 the first AND belongs to BETWEEN and stays in the
            // line; the second opens a new condition. Inside brackets AND and OR also stay in the
            // line.
            if (up == u"AND" && BetweenPending) {
                BetweenPending = false;
            } else if (Depth == 0) {
                AndOr(raw);
                return;
            }
        } else if (up == u"WHEN" || up == u"ELSE" || up == u"END") {
            // The parts of a CASE get lines of their own. In a select list with Indent 0, an
            // indent step of 2 and leading commas, WHEN and ELSE stand in column 9 and END in
            // column 7.
            BreakAt(Indent + (up == u"END" ? 0 : O.Indent) + ClauseCol() + 1);
        } else if (up == u"LOOP" && (ForSeen || WhileSeen) && Depth == 0) {
            // The query of FOR r IN SELECT ... LOOP has no semicolon, so LOOP ends it and is then
            // handled as block text, where ForSeen is still set.
            FlushBuf();
            EndStatement();
            PlainWord();
            return;
        } else if (up == u"BETWEEN") {
            BetweenPending = true;
        }
        Item(ApplyItemCase(raw), EItem::Word);
    }

    void Statement() {
        switch (KindAt(I)) {
            case TTokKind::Space:
                if (!InBuffer()) SoftBlank = true;
                break;
            case TTokKind::Newline: {
                // A comment that had a line to itself keeps one. Other line breaks inside a
                // statement shrink to at most one blank, as the layout is made anew.
                const qsizetype k = SkipSpace(I + 1, false);
                if (T.Has(k) &&
                    (KindAt(k) == TTokKind::LineComment || KindAt(k) == TTokKind::BlockComment))
                    BreakAt(Indent + ItemCol());
                else if (!InBuffer())
                    SoftBlank = true;
                break;
            }
            case TTokKind::Word:
                StatementWord();
                break;
            case TTokKind::Op:
                if (SlashAlone()) {
                    // A lone slash ends the statement as a semicolon would. Blanks and empty lines
                    // before it are removed so that it stands at the start of the very next line.
                    FlushBuf();
                    qsizetype n = Out.size();
                    while (n > 0 && (Out[n - 1] == u' ' || Out[n - 1] == u'\r' || Out[n - 1] == u'\n')) --n;
                    Out.truncate(n);
                    if (!Out.isEmpty()) Out += u"\r\n";
                    Out += u'/';
                    EndStatement();
                    Depth = 0;
                } else {
                    Item(Str(I), EItem::Other);
                }
                break;
            case TTokKind::Quoted:
                Item(Str(I), EItem::Other);
                break;
            case TTokKind::LineComment:
            case TTokKind::BlockComment:
                Comment();
                break;
            case TTokKind::Comma: {
                // Separates items of the statement, at depth 0 or directly inside an INSERT list,
                // from commas in function calls and subqueries, which cause no break.
                const bool outside = Depth == 0 || (InsertDepth > 0 && Depth == InsertDepth);
                if (InBuffer()) {
                    if (Clause == EClause::SetList && outside) {
                        FlushBuf();
                        CommaOutside();
                    } else {
                        Item(u","_qs, EItem::Other);
                    }
                } else if (!outside) {
                    FlushSoft();
                    Out += u", "_qs;
                } else {
                    CommaOutside();
                }
                break;
            }
            case TTokKind::LParen:
                ++Depth;
                // The first bracket after the table name opens the column list on a new line.
                // InsertDepth remembers its depth, so brackets nested inside are treated as
                // ordinary items.
                if (Kind == EStmt::Insert && Clause == EClause::InsertInto && InsertDepth < 0) {
                    LineBreak();
                    AddBlanks(Out, Indent + 7);
                    Out += u'(';
                    InsertDepth = Depth;
                } else if (Kind == EStmt::Insert && Clause == EClause::Values && InsertDepth < 0 &&
                           Depth == 1) {
                    FlushSoft();
                    Out += u'(';
                    InsertDepth = Depth;
                } else {
                    Item(u"("_qs, EItem::Open);
                }
                break;
            case TTokKind::RParen:
                if (StmtDepth > 0 && Depth <= StmtDepth) {  // the parenthesis the statement began in
                    FlushBuf();
                    FlushSoft();
                    Out += u')';
                    Depth = std::max(0, Depth - 1);
                    EndStatement();
                } else if (InsertDepth > 0 && Depth == InsertDepth) {
                    FlushBuf();  // a subquery's condition still held back
                    FlushSoft();
                    Out += u')';
                    InsertDepth = -1;
                    --Depth;
                    // After the column list a new line begins for VALUES or SELECT. A closed value
                    // list resets InsertDepth too, so in VALUES (1), (2) the second bracket opens
                    // a list again.
                    if (Clause == EClause::InsertInto)
                        LineBreak();
                    else
                        ParenBlank = true;
                } else {
                    // The depth is held at 0, so a surplus closing bracket cannot make later
                    // commas and ANDs look nested.
                    Depth = std::max(0, Depth - 1);
                    Item(u")"_qs, EItem::Close);
                }
                break;
            case TTokKind::Semi:
                FlushBuf();
                FlushSoft();
                Out += u';';
                EndStatement();
                // Resetting the depth keeps an unclosed bracket from affecting the next statement.
                Depth = 0;
                break;
        }
    }

    // ---- block text outside statements

    void WriteIndent() {
        // Adds the indentation for the first item of a line alone; later items on that line are
        // left as they are.
        if (AtLineStart(Out)) AddBlanks(Out, Indent);
    }
    void PlNewLine() {
        if (!AtLineStart(Out)) Out += u"\r\n";
    }
    // A line break after the word unless only blanks and a line break follow in the input.
    void BreakAfter() {
        // When the input breaks the line here itself, Plain copies that break, and a second one
        // would leave an empty line.
        if (!OnlyBlanksToLineEnd(I + 1)) Out += u"\r\n";
    }
    void Lower() { Indent = std::max(0, Indent - O.Indent); }
    void WriteWord() {
        WriteIndent();
        Out += ApplyItemCase(Str(I));
    }

    // The tests for UPDATE and INSERT repeat those of ClauseWord, so a word accepted here is also
    // written there and PlainWord may ignore the result.
    bool StartsStatement(const QString& up) const {
        return up == u"SELECT" || up == u"DELETE" || (up == u"UPDATE" && !OutEndsWithFor()) ||
               (up == u"INSERT" && NextWordIs(u"INTO", true) >= 0);
    }

    void PlainWord() {
        const QString up = Upper(I);
        if (StartsStatement(up)) {
            StartStatement();
            ClauseWord(up);
            return;
        }
        if (up == u"CREATE") {
            PlNewLine();
            // A CREATE starts from column 0 and clears the block state, so blocks left open by
            // earlier text do not shift it.
            Indent = 0;
            UnitStart = CreatePending = true;
            DeclareSeen = ExceptSeen = FirstWhen = ForSeen = WhileSeen = CursorSeen = false;
            BlockDepth = 0;
            WriteWord();
        } else if (up == u"DECLARE") {
            PlNewLine();
            if (!UnitStart) AddBlanks(Out, Indent);
            // The declarations are indented one step; the BEGIN that follows takes that step back,
            // so it stands below its DECLARE.
            Indent += O.Indent;
            Out += ApplyItemCase(Str(I));
            DeclareSeen = true;
            BreakAfter();
        } else if (up == u"IS" && CursorSeen) {
            // The IS of a cursor declaration introduces its query and must not open a block.
            CursorSeen = false;
            WriteWord();
        } else if ((up == u"IS" && Indent == 0 && Depth == 0 && CreatePending) ||
                   (up == u"BEGIN" && !BeginsTransaction())) {
            PlNewLine();
            if (UnitStart) {
                // The first IS or BEGIN of a unit goes to column 0, whatever the declarations
                // added. Later blocks keep their level, less the step of a DECLARE before them.
                Indent = 0;
                UnitStart = false;
            } else if (DeclareSeen) {
                Lower();
            }
            DeclareSeen = false;
            WriteWord();
            BreakAfter();
            Indent += O.Indent;
            ++BlockDepth;
        } else if (up == u"EXCEPTION" && PrevWord != u"RAISE") {
            // RAISE EXCEPTION is an ordinary statement, which the previous word tells. Otherwise
            // the word stands level with BEGIN, and the handlers one step further in.
            ExceptSeen = FirstWhen = true;
            PlNewLine();
            Lower();
            WriteWord();
            BreakAfter();
            Indent += O.Indent;
        } else if (up == u"WHEN" && ExceptSeen) {
            // With a step of 2 and BEGIN in column 0, the first WHEN stands in column 2 and its
            // THEN raises the indent to 4. The next WHEN takes that step back first; the first one
            // has none to take back.
            if (FirstWhen)
                FirstWhen = false;
            else
                Lower();
            PlNewLine();
            WriteWord();
        } else if (up == u"THEN") {
            WriteWord();
            Indent += O.Indent;
            BreakAfter();
        } else if (up == u"ELSE" || up == u"ELSIF") {
            PlNewLine();
            Lower();
            WriteWord();
            // ELSIF adds no step, because its own THEN will do so.
            if (up == u"ELSE") {
                BreakAfter();
                Indent += O.Indent;
            }
        } else if (up == u"END") {
            PlNewLine();
            Lower();
            // END IF and END LOOP are recognised on the same line only, and they close no block.
            qsizetype next = NextWordIs(u"IF", false);
            if (next < 0) next = NextWordIs(u"LOOP", false);
            if (next < 0) {
                // The last handler's THEN left one more step open, so the END of a block with
                // handlers goes back two steps.
                if (ExceptSeen && !FirstWhen) Lower();
                ExceptSeen = FirstWhen = false;
                BlockDepth = std::max(0, BlockDepth - 1);
            }
            WriteWord();
            if (next >= 0) {
                I = next;
                Out += u' ';
                Out += ApplyItemCase(Str(I));
                const qsizetype semi = SkipSpace(I + 1, false);
                if (T.Has(semi) && KindAt(semi) == TTokKind::Semi) {
                    // The semicolon is taken along here so that the line break comes after it.
                    I = semi;
                    Out += u';';
                }
                BreakAfter();
            }
        } else if (up == u"IF" && BlockDepth > 0) {
            PlNewLine();
            WriteWord();
        } else if (up == u"LOOP") {
            // LOOP stays on the line of its FOR or WHILE. Clearing the flags makes the next bare
            // LOOP start a line of its own.
            if (ForSeen || WhileSeen) {
                WriteIndent();
                EnsureBlank(Out);
                ForSeen = WhileSeen = false;
            } else {
                PlNewLine();
                WriteIndent();
            }
            Out += ApplyItemCase(Str(I));
            Indent += O.Indent;
            BreakAfter();
        } else {
            if (up == u"FOR") ForSeen = true;
            if (up == u"WHILE") WhileSeen = true;
            if (up == u"CURSOR") CursorSeen = true;
            WriteWord();
        }
        PrevWord = up;
    }

    // BEGIN; and BEGIN TRANSACTION/WORK/ISOLATION start a transaction, not a block.
    bool BeginsTransaction() const {
        const qsizetype k = SkipSpace(I + 1, false);
        // A BEGIN at the end of the text counts as the start of a block.
        if (!T.Has(k)) return false;
        if (KindAt(k) == TTokKind::Semi) return true;
        if (KindAt(k) != TTokKind::Word) return false;
        const QString w = Upper(k);
        return w == u"TRANSACTION" || w == u"WORK" || w == u"ISOLATION";
    }

    void Plain() {
        switch (KindAt(I)) {
            case TTokKind::Space:
                // Blanks at a line start are dropped because WriteIndent supplies the indentation.
                // Elsewhere the run keeps its length, with a tab becoming one blank.
                if (!AtLineStart(Out)) AddBlanks(Out, int(T[I].Len));
                break;
            case TTokKind::Newline:
                Out += Text(I);
                break;
            case TTokKind::Word:
                PlainWord();
                break;
            case TTokKind::Op:
                // A slash alone on its line stays in column 0.
                if (!SlashAlone()) WriteIndent();
                Out += Text(I);
                break;
            case TTokKind::LParen:
                ++Depth;
                WriteIndent();
                Out += u'(';
                break;
            case TTokKind::RParen:
                Depth = std::max(0, Depth - 1);
                WriteIndent();
                Out += u')';
                break;
            case TTokKind::Semi:
                WriteIndent();
                Out += u';';
                Depth = 0;
                // Semicolons inside a body do not end the CREATE; one outside a block does, after
                // which IS no longer opens a block.
                if (BlockDepth == 0) CreatePending = false;
                break;
            default:
                WriteIndent();
                Out += Text(I);
                break;
        }
    }
};

}  // namespace

// The word is raised to upper case first, so the case it was typed in does not matter.
bool IsBuiltinKeyword(const QString& Word) {
    return Keywords().contains(Convert(Word, 0));
}

QString ApplyKeywordCase(const QString& Word) {
    return Convert(Word, GlobalFormatOption.ReserveTrans);
}

// Keywords follow the case setting for reserved words and other words the one for items. Quoted
// text does not pass through here, so its case is kept.
QString ApplyItemCase(const QString& Word) {
    if (Word.isEmpty()) return Word;
    return Convert(Word,
                   IsBuiltinKeyword(Word) ? GlobalFormatOption.ReserveTrans : GlobalFormatOption.ItemTrans);
}

QString FormatSQL(const QString& SQL) {
    // The formatter refers to SQL without copying it, which holds because Run finishes within this
    // expression.
    return TFormatter(SQL).Run();
}
