#include "core/kxsub_script.h"

#include <algorithm>
#include <vector>

#include "platform/db/fdlex.h"

namespace {

bool IsBlank(QChar C) {
    const char16_t U = C.unicode();
    return U == u' ' || U == u'\t' || U == u'\n' || U == u'\r';
}

QString Trimmed(const QString& S) {
    qsizetype B = 0, E = S.size();
    while (B < E && IsBlank(S[B])) ++B;
    while (E > B && IsBlank(S[E - 1])) --E;
    return (B == 0 && E == S.size()) ? S : S.mid(B, E - B);
}

// Whether C could form one token with the character on its other side: not a blank, and not one
// of the characters that always stand alone.
bool Joins(QChar C) {
    return !IsBlank(C) && !QStringView(u"(),;[]").contains(C);
}

bool IsRemarkLine(const QString& Line) {
    const QString T = Trimmed(Line).toUpper();
    if (T.isEmpty()) return true;
    auto Word = [&T](QLatin1StringView W) {
        return T.startsWith(W) && (T.size() == W.size() || IsBlank(T[W.size()]));
    };
    return Word(QLatin1StringView("REM")) || Word(QLatin1StringView("REMARK"));
}

}  // namespace

void PrepareScript(QStringList& Lines, bool CutAtSemicolon) {
    qsizetype First = 0;
    while (First < Lines.size() && IsRemarkLine(Lines[First])) ++First;
    Lines.remove(0, First);
    qsizetype Last = Lines.size();
    while (Last > 0 && IsRemarkLine(Lines[Last - 1])) --Last;
    Lines.remove(Last, Lines.size() - Last);

    // The trimmed lines as one text, read by the data layer's tokenizer, so that literals (E'…'
    // with its escapes), quoted names, dollar-quoted bodies and nested comments end where the
    // server ends them.
    QString Text;
    std::vector<qsizetype> Starts;
    Starts.reserve(Lines.size() + 1);
    for (const QString& Line : Lines) {
        Starts.push_back(Text.size());
        Text += Trimmed(Line);
        Text += u'\n';
    }
    Starts.push_back(Text.size());

    // The comments, without the line end of a "--" comment, and where the text is cut.
    struct TRange {
        qsizetype Pos, End;
    };
    std::vector<TRange> Comments;
    qsizetype Stop = Text.size();
    fdlex::TToken T;
    for (qsizetype At = 0; fdlex::NextToken(Text, At, T, true);) {
        if (T.Type == fdlex::TToken::Comment) {
            qsizetype End = T.End;
            if (Text[T.Pos] == u'-' && (Text[End - 1] == u'\n' || Text[End - 1] == u'\r')) --End;
            Comments.push_back({T.Pos, End});
        } else if (CutAtSemicolon && T.Type == fdlex::TToken::Symbol && Text[T.Pos] == u';') {
            Stop = T.Pos;
            break;
        }
    }

    // Each line again from what is left of it; a removed comment leaves a blank where the text on
    // its two sides would otherwise join.
    std::size_t C = 0;
    for (qsizetype L = 0; L < Lines.size(); ++L) {
        const qsizetype LineEnd = Starts[L + 1] - 1;  // before the joining LF
        const qsizetype End = std::min(LineEnd, Stop);
        QString Out;
        bool Gap = false;
        for (qsizetype P = Starts[L]; P < End;) {
            while (C < Comments.size() && Comments[C].End <= P) ++C;
            if (C < Comments.size() && Comments[C].Pos <= P) {
                P = Comments[C].End;
                Gap = true;
                continue;
            }
            const qsizetype Next = C < Comments.size() ? std::min(Comments[C].Pos, End) : End;
            if (Gap && !Out.isEmpty() && Joins(Out.back()) && Joins(Text[P])) Out += u' ';
            Gap = false;
            Out += QStringView(Text).mid(P, Next - P);
            P = Next;
        }
        Lines[L] = Out;
        if (Stop < LineEnd) {
            Lines.remove(L + 1, Lines.size() - L - 1);
            return;
        }
    }
}
