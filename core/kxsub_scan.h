#pragma once
// Reading SQL text that the server prints (definitions, conditions, expressions) by its tokens:
// key words are found as words, never inside a quoted name, a string literal (E'…' too), a
// dollar-quoted body or a comment, and every token knows how deep in parentheses it stands.
// Built on the lexer of platform/db (fdlex), so the text is cut as everywhere else.

#include <QString>
#include <QStringList>

#include <vector>

#include "platform/db/fdlex.h"

// One token with its depth: the number of "(" open around it. An "(" and its ")" stand at the
// depth outside them; a ")" without its "(" stays at depth 0. Comments give no token.
struct TkxScanToken : fdlex::TToken {
    int Depth = 0;
};

class TkxScan {
public:
    explicit TkxScan(const QString& Text);

    const QString& Text() const { return FText; }
    const std::vector<TkxScanToken>& Tokens() const { return FTokens; }
    qsizetype Count() const { return qsizetype(FTokens.size()); }
    const TkxScanToken& operator[](qsizetype I) const { return FTokens[size_t(I)]; }

    // Whether token I is the word Word (any letter case; a quoted name never is).
    bool IsWord(qsizetype I, QStringView Word) const;
    // Index of the first token at or after From that is the word Word at Depth, or -1.
    qsizetype FindWord(QStringView Word, qsizetype From = 0, int Depth = 0) const;
    // Index of the first token at or after From that begins the words Words, one after the
    // other at Depth (e.g. FOR EACH ROW), or -1.
    qsizetype FindWords(const QStringList& Words, qsizetype From = 0, int Depth = 0) const;
    // Index of the first token that begins at or after the text position Pos (Count() if none).
    qsizetype IndexAt(qsizetype Pos) const;
    // Index of the ")" that closes the "(" at Open, or -1 (not an "(", or never closed).
    qsizetype CloseOf(qsizetype Open) const;
    // The text from the start of token First to the end of token Last; empty when First > Last.
    QString Between(qsizetype First, qsizetype Last) const;
    // The text from the start of token First to the end of the text.
    QString From(qsizetype First) const;

private:
    QString FText;
    std::vector<TkxScanToken> FTokens;
};

// Position in Text of the first key word Word at depth 0 that begins at or after From, or -1.
qsizetype FindKeyword(const QString& Text, QStringView Word, qsizetype From = 0);

// The parenthesised group right after the first key word Word at depth 0 (at or after From),
// with its parentheses, as in "WHEN (…)"; empty when no "(" follows the word or it never closes.
QString GroupAfter(const QString& Text, QStringView Word, qsizetype From = 0);

// Whether Text, trimmed, begins with an "(" that closes at its last ")": "(a > 0)" and
// "((a) OR (b))" are, "(a>0) AND (b>0)" and "f(x)" are not.
bool IsEnclosed(const QString& Text);

// Text trimmed, less its enclosing pair when IsEnclosed (one pair only).
QString StripEnclosing(const QString& Text);

// Text cut at every Sep that stands at depth 0 outside quoted parts, each part trimmed; an
// empty or blank text gives an empty list.
QStringList SplitTopLevel(const QString& Text, QChar Sep = u',');
