// The JSON layout of the text value dialog: one pass over the text into one growing buffer.

#include "controls/fmemo.h"

#include <algorithm>
#include <cstring>

namespace {

// Output buffer written through a raw pointer; it grows by doubling, so appends stay amortised O(1).
class TLayoutBuffer {
public:
    explicit TLayoutBuffer(qsizetype Capacity) {
        FText.resize(std::max<qsizetype>(Capacity, 16));
        FPos = Begin();
        FEnd = FPos + FText.size();
    }

    // Room for More characters.
    void Reserve(qsizetype More) {
        if (FEnd - FPos >= More) return;
        const qsizetype Used = FPos - Begin();
        FText.resize(std::max(FText.size() * 2, Used + More));
        FPos = Begin() + Used;
        FEnd = Begin() + FText.size();
    }
    void Put(const char16_t* From, qsizetype Count) {
        Reserve(Count);
        FPos = std::copy_n(From, Count, FPos);
    }
    void Put(char16_t C) {
        Reserve(1);
        *FPos++ = C;
    }
    // CR LF and four blanks for each level of Depth.
    void PutLineBreak(qsizetype Depth) {
        const qsizetype Blanks = Depth * 4;
        Reserve(2 + Blanks);
        FPos[0] = u'\r';
        FPos[1] = u'\n';
        FPos += 2;
        // One 8-byte store of four blanks for each level.
        static constexpr char16_t Four[4] = {u' ', u' ', u' ', u' '};
        for (qsizetype L = 0; L < Depth; ++L, FPos += 4) std::memcpy(FPos, Four, sizeof Four);
    }
    QString Take() {
        FText.truncate(FPos - Begin());
        return std::move(FText);
    }

private:
    char16_t* Begin() { return reinterpret_cast<char16_t*>(FText.data()); }

    QString FText;
    char16_t* FPos;
    char16_t* FEnd;
};

}  // namespace

QString JsonShaping(const QString& Text) {
    const char16_t* S = reinterpret_cast<const char16_t*>(Text.constData());
    const qsizetype N = Text.size();
    // A first guess; the buffer doubles when the layout needs more.
    TLayoutBuffer Out(N + N / 2);

    bool InString = false;
    bool Escaped = false;  // the previous character inside a string was an escaping backslash
    char16_t Prev = 0;     // none yet
    qsizetype Depth = 0;

    for (qsizetype I = 0; I < N; ++I) {
        const char16_t C = S[I];
        // Every CR LF pair of the text is dropped before the layout.
        if (C == u'\r' && I + 1 < N && S[I + 1] == u'\n') {
            ++I;
            continue;
        }
        if (InString) {
            if (Escaped) {
                Escaped = false;
            } else if (C == u'\\') {
                Escaped = true;
            } else if (C == u'"') {
                InString = false;
            } else {
                // A run of plain string characters goes over in one copy.
                qsizetype J = I + 1;
                while (J < N && S[J] != u'"' && S[J] != u'\\' && S[J] != u'\r') ++J;
                Out.Put(S + I, J - I);
                Prev = S[J - 1];
                I = J - 1;
                continue;
            }
            Out.Put(C);
            Prev = C;
            continue;
        }
        if (C == u' ') continue;  // not even the previous character
        const bool Opened = Prev == u'{' || Prev == u'[';
        const bool Closing = C == u'}' || C == u']';
        if (Opened) ++Depth;
        if (Closing && Depth > 0) --Depth;
        if (Opened || Prev == u',' || Closing) Out.PutLineBreak(Depth);
        Out.Put(C);
        if (C == u':') Out.Put(u' ');
        if (C == u'"') InString = true;
        Prev = C;
    }
    return Out.Take();
}
