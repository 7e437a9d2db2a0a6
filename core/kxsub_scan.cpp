/*
 * Cuts a text into tokens once, in the constructor, and then finds words and parentheses by
 * walking that list. The class works with token indexes, and the Pos and End of a token lead back
 * to the text. Each free function builds a scan of its own, so several questions about one text
 * cost less on a single TkxScan.
 */
#include "core/kxsub_scan.h"

TkxScan::TkxScan(const QString& Text) : FText(Text) {
    int Depth = 0;
    for (const fdlex::TToken& T : fdlex::Tokens(FText)) {
        TkxScanToken S;
        static_cast<fdlex::TToken&>(S) = T;
        // Closing lowers the depth before it is stored and opening raises it afterwards, so a pair
        // shares its outer depth: in "f(a)" only a gets 1. CloseOf relies on this.
        if (T.Type == fdlex::TToken::Close && Depth > 0) --Depth;
        S.Depth = Depth;
        if (T.Type == fdlex::TToken::Open) ++Depth;
        FTokens.push_back(std::move(S));
    }
}

bool TkxScan::IsWord(qsizetype I, QStringView Word) const {
    if (I < 0 || I >= Count()) return false;
    const TkxScanToken& T = FTokens[size_t(I)];
    return T.Type == fdlex::TToken::Word && QStringView(T.Text).compare(Word, Qt::CaseInsensitive) == 0;
}

qsizetype TkxScan::FindWord(QStringView Word, qsizetype From, int Depth) const {
    for (qsizetype I = qMax<qsizetype>(From, 0); I < Count(); ++I)
        if (FTokens[size_t(I)].Depth == Depth && IsWord(I, Word)) return I;
    return -1;
}

qsizetype TkxScan::FindWords(const QStringList& Words, qsizetype From, int Depth) const {
    if (Words.isEmpty()) return -1;
    for (qsizetype I = FindWord(Words.first(), From, Depth); I >= 0;
         I = FindWord(Words.first(), I + 1, Depth)) {
        qsizetype K = 1;
        // IsWord has to come before the second depth test: it refuses an index past the end, which
        // FTokens would not.
        while (K < Words.size() && FTokens[size_t(I)].Depth == Depth && IsWord(I + K, Words[K]) &&
               FTokens[size_t(I + K)].Depth == Depth)
            ++K;
        if (K == Words.size()) return I;
    }
    return -1;
}

// A Pos inside a token gives the token after it.
qsizetype TkxScan::IndexAt(qsizetype Pos) const {
    qsizetype I = 0;
    while (I < Count() && FTokens[size_t(I)].Pos < Pos) ++I;
    return I;
}

qsizetype TkxScan::CloseOf(qsizetype Open) const {
    if (Open < 0 || Open >= Count() || FTokens[size_t(Open)].Type != fdlex::TToken::Open) return -1;
    const int Depth = FTokens[size_t(Open)].Depth;
    for (qsizetype I = Open + 1; I < Count(); ++I) {
        const TkxScanToken& T = FTokens[size_t(I)];
        // Pairs nested inside stand deeper, so the first ")" of equal depth is the partner.
        if (T.Type == fdlex::TToken::Close && T.Depth == Depth) return I;
    }
    return -1;
}

QString TkxScan::Between(qsizetype First, qsizetype Last) const {
    if (First < 0 || Last >= Count() || First > Last) return {};
    const qsizetype P = FTokens[size_t(First)].Pos;
    return FText.mid(P, FTokens[size_t(Last)].End - P);
}

QString TkxScan::From(qsizetype First) const {
    if (First < 0 || First >= Count()) return {};
    return FText.mid(FTokens[size_t(First)].Pos);
}

qsizetype FindKeyword(const QString& Text, QStringView Word, qsizetype From) {
    const TkxScan S(Text);
    const qsizetype I = S.FindWord(Word, S.IndexAt(From));
    return I < 0 ? -1 : S[I].Pos;
}

QString GroupAfter(const QString& Text, QStringView Word, qsizetype From) {
    const TkxScan S(Text);
    const qsizetype W = S.FindWord(Word, S.IndexAt(From));
    if (W < 0) return {};
    // When the word is the last token, W + 1 is out of range and CloseOf answers -1.
    const qsizetype C = S.CloseOf(W + 1);
    return C < 0 ? QString() : S.Between(W + 1, C);
}

bool IsEnclosed(const QString& Text) {
    const TkxScan S(Text);
    // Without the count test an empty text would pass, since CloseOf(0) and Count() - 1 are both
    // -1.
    return S.Count() >= 2 && S.CloseOf(0) == S.Count() - 1;
}

QString StripEnclosing(const QString& Text) {
    const TkxScan S(Text);
    if (S.Count() >= 2 && S.CloseOf(0) == S.Count() - 1) {
        const qsizetype P = S[0].End;
        return Text.mid(P, S[S.Count() - 1].Pos - P).trimmed();
    }
    return Text.trimmed();
}

QStringList SplitTopLevel(const QString& Text, QChar Sep) {
    const TkxScan S(Text);
    QStringList Parts;
    if (S.Count() == 0) return Parts;
    qsizetype Start = 0;
    for (qsizetype I = 0; I < S.Count(); ++I) {
        const TkxScanToken& T = S[I];
        if (T.Type == fdlex::TToken::Symbol && T.Depth == 0 && T.Text == Sep) {
            Parts << Text.mid(Start, T.Pos - Start).trimmed();
            Start = T.End;
        }
    }
    // The rest after the last separator counts even when empty: "a,f(b,c)," gives "a", "f(b,c)"
    // and "".
    Parts << Text.mid(Start).trimmed();
    return Parts;
}
