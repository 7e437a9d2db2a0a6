#include "core/kxsub_script.h"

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

bool IsRemarkLine(const QString& Line) {
    const QString T = Trimmed(Line).toUpper();
    if (T.isEmpty()) return true;
    auto Word = [&T](QLatin1StringView W) {
        return T.startsWith(W) && (T.size() == W.size() || IsBlank(T[W.size()]));
    };
    return Word(QLatin1StringView("REM")) || Word(QLatin1StringView("REMARK"));
}

enum class TLineEnd { Done, CutHere };

// Quote and comment state carried from line to line.
struct TScanState {
    bool InLiteral = false;
    bool InIdent = false;
    bool InComment = false;
};

// Cleans one trimmed line. Comment text is never copied to the output, so removing a comment costs
// nothing. After a closed comment the line is scanned again from its start with the current quote
// states. A comment starts only outside quotes, so those states are then both off, and the rescan can
// differ from the scan before only when that scan began inside a quote (at most once per line), or at
// the last kept character, which now stands beside the text after the comment.
TLineEnd CleanLine(QString& Line, TScanState& St, bool CutAtSemicolon) {
    QString In = Line;
    QString Out;
    Out.reserve(In.size());
    bool StartLiteral = St.InLiteral, StartIdent = St.InIdent;
    qsizetype I = 0;
    while (I < In.size()) {
        const QChar C = In[I];
        const QChar Next = I + 1 < In.size() ? In[I + 1] : QChar();
        if (St.InComment) {
            if (C == u'*' && Next == u'/') {
                St.InComment = false;
                I += 2;
                // Out already ends at the comment's start.
                if (St.InLiteral != StartLiteral || St.InIdent != StartIdent) {
                    In = Out + In.mid(I);
                    Out.clear();
                    I = 0;
                    StartLiteral = St.InLiteral;
                    StartIdent = St.InIdent;
                } else if (!Out.isEmpty() && (Out.back() == u'-' || Out.back() == u'/')) {
                    // The rescan meets the last kept character beside the text after the comment
                    // ("-/**/-" is a line comment): scan that character again.
                    In[--I] = Out.back();
                    Out.chop(1);
                }
                continue;
            }
            ++I;
            continue;
        }
        if (C == u'\'' && !St.InIdent) {
            St.InLiteral = !St.InLiteral;
        } else if (C == u'"' && !St.InLiteral) {
            St.InIdent = !St.InIdent;
        } else if (!St.InLiteral && !St.InIdent) {
            if (C == u'-' && Next == u'-') {
                Line = Out;
                return TLineEnd::Done;
            }
            if (C == u'/' && Next == u'*') {
                St.InComment = true;
                I += 2;
                continue;
            }
            if (C == u';' && CutAtSemicolon) {
                Line = Out;
                return TLineEnd::CutHere;
            }
        }
        Out += C;
        ++I;
    }
    Line = Out;
    return TLineEnd::Done;
}

}  // namespace

void PrepareScript(QStringList& Lines, bool CutAtSemicolon) {
    qsizetype First = 0;
    while (First < Lines.size() && IsRemarkLine(Lines[First])) ++First;
    Lines.remove(0, First);
    qsizetype Last = Lines.size();
    while (Last > 0 && IsRemarkLine(Lines[Last - 1])) --Last;
    Lines.remove(Last, Lines.size() - Last);

    TScanState St;
    for (qsizetype L = 0; L < Lines.size(); ++L) {
        QString Line = Trimmed(Lines[L]);
        const TLineEnd End = CleanLine(Line, St, CutAtSemicolon);
        Lines[L] = Line;
        if (End == TLineEnd::CutHere) {
            Lines.remove(L + 1, Lines.size() - L - 1);
            return;
        }
    }
}
