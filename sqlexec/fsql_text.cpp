#include "sqlexec/fsql_text.h"

#include <algorithm>

#include "platform/db/fdlex.h"
#include "platform/db/fdsqltext.h"

using namespace Qt::StringLiterals;

namespace {

using fdlex::TToken;

bool IsControl(QChar C) {
    return C.unicode() <= 0x20;
}

bool IsTrimmedBlank(QChar C) {
    return C == u'\t' || C == u'\n' || C == u'\r' || C == u' ';
}

// Line is a remark or blank: trimmed of TAB, LF, CR and blanks it is empty, or REM or REMARK
// alone or followed by a TAB, LF, CR or blank, in any letter case.
bool IsRemLine(QStringView Line) {
    qsizetype B = 0, E = Line.size();
    while (B < E && IsTrimmedBlank(Line[B])) ++B;
    while (E > B && IsTrimmedBlank(Line[E - 1])) --E;
    const QStringView S = Line.sliced(B, E - B);
    if (S.isEmpty()) return true;
    for (const QLatin1StringView Word : {QLatin1StringView("REMARK"), QLatin1StringView("REM")}) {
        if (!S.startsWith(Word, Qt::CaseInsensitive)) continue;
        if (S.size() == Word.size() || IsTrimmedBlank(S[Word.size()])) return true;
    }
    return false;
}

// Every TAB outside string literals, quoted names, dollar-quoted bodies and comments becomes a
// blank; the lexical state runs on from one line to the next.
void ReplaceTabsOutsideLiterals(QString& Text) {
    if (!Text.contains(u'\t')) return;
    qsizetype From = 0;
    auto Blank = [&Text, &From](qsizetype To) {
        for (qsizetype I = Text.indexOf(u'\t', From); I >= 0 && I < To; I = Text.indexOf(u'\t', I + 1))
            Text[I] = u' ';
    };
    TToken T{};
    for (qsizetype I = 0; fdlex::NextToken(Text, I, T, true);) {
        if (T.Type != TToken::String && T.Type != TToken::QuotedName && T.Type != TToken::Dollar &&
            T.Type != TToken::Comment)
            continue;
        Blank(T.Pos);
        From = T.End;
    }
    Blank(Text.size());
}

bool StartsWithSelect(QStringView Line) {
    qsizetype I = 0;
    while (I < Line.size() && Line[I] == u' ') ++I;
    return Line.sliced(I).startsWith(u"select", Qt::CaseInsensitive);
}

// The cutting of a run's text: one pass of the tokenizer over it.
class TCutter {
public:
    explicit TCutter(const QString& Text) : S(Text), N(Text.size()) {}

    std::vector<TSqlStatement> Cut() {
        StartBlock(0, 0);
        TToken T{};
        for (;;) {
            PassBlanks();
            if (!fdlex::NextToken(S, I, T, true)) break;
            if (T.Type == TToken::Comment) continue;
            if (T.Type == TToken::Symbol && S[T.Pos] == u';') {
                if (IsSemicolonLine(T.Pos)) {
                    const int Last = LineOf(T.Pos);
                    EndBlock(WithoutLineBreak(LineStart(T.Pos)), Last);
                    I = LineEnd(T.Pos);
                    StartBlock(I, Last + 1);
                    continue;
                }
                if (Depth == 0 && Atomic == 0 && !Whole) {
                    CutAt(T.End);
                    continue;
                }
            }
            Token(T);
        }
        const int Last = LineOf(N);
        EndBlock(N, Last);
        for (TSqlStatement& St : Out) St.More = St.More || St.LastLine < Last;
        return std::move(Out);
    }

private:
    enum class TKind { Other, Routine, Trigger };

    const QString& S;
    const qsizetype N;
    qsizetype I = 0;
    std::vector<TSqlStatement> Out;
    // Line numbers: Line line ends lie before Counted.
    qsizetype Counted = 0;
    int Line = 0;
    // The block.
    qsizetype BlockPos = 0;
    int BlockLine = 0;
    size_t BlockFirst = 0;  // its first entry of Out
    bool BlockCut = false;
    // The piece being read.
    qsizetype PiecePos = 0;
    int Words = 0;  // its tokens, comments and remarks aside
    QStringView Head[5];
    int Depth = 0;
    TKind Kind = TKind::Other;
    int Atomic = 0;      // depth inside BEGIN ATOMIC … END
    bool Whole = false;  // a body without quotes: no in-line cut up to the block's end
    bool AfterAs = false;
    bool AfterIs = false;
    bool AfterBegin = false;

    int LineOf(qsizetype P) {
        if (P < Counted) {
            Line -= int(QStringView(S).sliced(P, Counted - P).count(u'\n'));
            Counted = P;
        }
        while (Counted < P) {
            const qsizetype Nl = S.indexOf(u'\n', Counted);
            if (Nl < 0 || Nl >= P) {
                Counted = P;
                break;
            }
            ++Line;
            Counted = Nl + 1;
        }
        return Line;
    }
    qsizetype LineStart(qsizetype P) const { return P == 0 ? 0 : S.lastIndexOf(u'\n', P - 1) + 1; }
    // Index just past the line end of the line holding P (N on the last line).
    qsizetype LineEnd(qsizetype P) const {
        const qsizetype Nl = S.indexOf(u'\n', P);
        return Nl < 0 ? N : Nl + 1;
    }
    // P, the start of a line, less the line break before it.
    qsizetype WithoutLineBreak(qsizetype P) const {
        if (P > 0 && S[P - 1] == u'\n') --P;
        if (P > 0 && S[P - 1] == u'\r') --P;
        return P;
    }
    bool IsSemicolonLine(qsizetype P) const {
        for (qsizetype K = P - 1; K >= 0 && S[K] != u'\n'; --K)
            if (!IsControl(S[K])) return false;
        for (qsizetype K = P + 1; K < N && S[K] != u'\n'; ++K)
            if (!IsControl(S[K])) return false;
        return true;
    }
    // A REM or REMARK line starting at From.
    bool IsRemarkLine(qsizetype From, qsizetype& End) const {
        qsizetype K = From;
        while (K < N && (S[K] == u' ' || S[K] == u'\t' || S[K] == u'\r')) ++K;
        if (K >= N || (S[K] != u'r' && S[K] != u'R')) return false;
        End = S.indexOf(u'\n', K);
        if (End < 0) End = N;
        return IsRemLine(QStringView(S).sliced(From, End - From));
    }
    // Blanks, and remark lines, which read as comments.
    void PassBlanks() {
        for (;;) {
            qsizetype End = 0;
            if (I < N && (I == 0 || S[I - 1] == u'\n') && IsRemarkLine(I, End)) I = End;
            if (I < N && S[I].isSpace()) {
                ++I;
                continue;
            }
            return;
        }
    }

    void StartBlock(qsizetype Pos, int FirstLine) {
        BlockPos = Pos;
        BlockLine = FirstLine;
        BlockFirst = Out.size();
        BlockCut = false;
        StartPiece(Pos);
    }
    void StartPiece(qsizetype Pos) {
        PiecePos = Pos;
        Words = 0;
        Depth = 0;
        Kind = TKind::Other;
        Atomic = 0;
        Whole = AfterAs = AfterIs = AfterBegin = false;
    }
    // An in-line ";" ended the piece just before End.
    void CutAt(qsizetype End) {
        if (Words > 0) {
            TSqlStatement St;
            St.Pos = PiecePos;
            St.End = End;
            St.FirstLine = BlockCut ? LineOf(PiecePos) : BlockLine;
            St.LastLine = LineOf(End - 1);
            Out.push_back(St);
        }
        BlockCut = true;
        // The next piece starts at its first character: the blank rest of a line is none of it.
        qsizetype P = End;
        while (P < N && S[P].isSpace()) ++P;
        StartPiece(P);
    }
    // The block's text ends at End; Last is its ";" line, or the last line.
    void EndBlock(qsizetype End, int Last) {
        if (!BlockCut) {
            TSqlStatement St;
            St.Pos = BlockPos;
            St.End = std::max(End, BlockPos);
            St.FirstLine = BlockLine;
            St.LastLine = Last;
            Out.push_back(St);
            return;
        }
        if (Words > 0) {
            while (End > PiecePos && S[End - 1].isSpace()) --End;
            TSqlStatement St;
            St.Pos = PiecePos;
            St.End = End;
            St.FirstLine = LineOf(PiecePos);
            St.LastLine = Last;
            Out.push_back(St);
        } else if (Out.size() > BlockFirst) {
            Out.back().LastLine = Last;
        }
        for (size_t K = BlockFirst; K + 1 < Out.size(); ++K) Out[K].More = true;
    }

    static bool Is(QStringView W, const char* Word) {
        return W.compare(QLatin1StringView(Word), Qt::CaseInsensitive) == 0;
    }

    static bool IsTestWord(QStringView W) {
        for (const char* T : {"NULL", "NOT", "TRUE", "FALSE", "UNKNOWN", "DISTINCT", "DOCUMENT", "NORMALIZED",
                              "NFC", "NFD", "NFKC", "NFKD", "JSON", "OF"})
            if (Is(W, T)) return true;
        return false;
    }

    // A token of the piece other than a ";" that cuts.
    void Token(const TToken& T) {
        const bool Word = T.Type == TToken::Word;
        const QStringView W = Word ? QStringView(S).sliced(T.Pos, T.End - T.Pos) : QStringView();
        if (Words < 5) {
            Head[Words] = W;
            Classify(Words);
        }
        ++Words;
        if (T.Type == TToken::Open) ++Depth;
        if (T.Type == TToken::Close && Depth > 0) --Depth;
        if (Whole) return;
        if (Kind == TKind::Routine) {
            // IS or AS followed by a name, not by a literal: the body follows unquoted. After
            // IS, the words of a test ("RETURN a IS NULL") are no body.
            if (Word && (AfterAs || (AfterIs && !IsTestWord(W)))) Whole = true;
            AfterAs = AfterIs = false;
            if (Whole) return;
            if (Atomic > 0) {
                if (Is(W, "BEGIN") || Is(W, "CASE")) ++Atomic;
                if (Is(W, "END")) --Atomic;
            } else if (AfterBegin && Is(W, "ATOMIC")) {
                Atomic = 1;
            } else if (Depth == 0 && Word) {
                AfterIs = Is(W, "IS");
                AfterAs = Is(W, "AS");
            }
            AfterBegin = Atomic == 0 && Depth == 0 && Is(W, "BEGIN");
        } else if (Kind == TKind::Trigger && Depth == 0 && (Is(W, "BEGIN") || Is(W, "DECLARE"))) {
            Whole = true;
        }
    }
    // What the piece creates, from its first words: CREATE [OR REPLACE] kind.
    void Classify(int K) {
        if (K == 0 || !Is(Head[0], "CREATE")) return;
        if (K == 1 && Is(Head[1], "OR")) return;
        const int At = Is(Head[1], "OR") && Is(Head[2], "REPLACE") ? 3 : 1;
        if (K == At) {
            if (Is(Head[K], "FUNCTION") || Is(Head[K], "PROCEDURE")) Kind = TKind::Routine;
            if (Is(Head[K], "TRIGGER")) Kind = TKind::Trigger;
            if (Is(Head[K], "PACKAGE")) Whole = true;
        } else if (K == At + 1 && Is(Head[At], "TYPE") && Is(Head[K], "BODY")) {
            Whole = true;
        }
    }
};

}  // namespace

QString CollectRunText(QString EditorText, const QString& SelText, bool UsePartial) {
    return UsePartial && !SelText.isEmpty() ? SelText : EditorText;
}

std::vector<TSqlStatement> CutStatements(const QString& Text) {
    return TCutter(Text).Cut();
}

void StripRemLines(QString& Text) {
    const QStringView V(Text);
    qsizetype B = 0, E = Text.size();
    // Leading lines.
    for (;;) {
        const qsizetype Nl = V.indexOf(u'\n', B);
        const qsizetype LineEnd = Nl < 0 || Nl >= E ? E : Nl;
        if (!IsRemLine(V.sliced(B, LineEnd - B))) break;
        if (LineEnd >= E) {
            Text.clear();
            return;
        }
        B = LineEnd + 1;
    }
    // Trailing lines, each with the line end before it.
    for (;;) {
        const qsizetype Nl = V.lastIndexOf(u'\n', E - 1);
        if (Nl < B) break;
        if (!IsRemLine(V.sliced(Nl + 1, E - Nl - 1))) break;
        E = Nl > B && V[Nl - 1] == u'\r' ? Nl - 1 : Nl;
    }
    const QStringView Body = V.sliced(B, E - B);
    const qsizetype FirstEnd = Body.indexOf(u'\n');
    const bool Select = StartsWithSelect(FirstEnd < 0 ? Body : Body.first(FirstEnd)) ||
                        StartsWithSelect(Body.sliced(Body.lastIndexOf(u'\n') + 1));
    Text.truncate(E);
    Text.remove(0, B);
    if (Select) ReplaceTabsOutsideLiterals(Text);
}

bool IsBlankStatement(const QString& Text) {
    for (const QChar C : Text)
        if (!IsControl(C)) return false;
    return true;
}

bool ParamCreateFor(const QString& SQLText) {
    return FDFirstKeyword(SQLText) != u"CREATE";
}

QString TextToRun(TFDCommandKind Kind, const QString& SQLText) {
    using K = TFDCommandKind;
    // Views until the result: a long text is copied once at most.
    QStringView Trimmed(SQLText);
    while (!Trimmed.isEmpty() && IsControl(Trimmed.front())) Trimmed = Trimmed.sliced(1);
    while (!Trimmed.isEmpty() && IsControl(Trimmed.back())) Trimmed.chop(1);
    const auto Text = [&](QStringView V) { return V.size() == SQLText.size() ? SQLText : V.toString(); };
    const auto WithoutSemicolon = [&] { return Text(Trimmed.endsWith(u';') ? Trimmed.chopped(1) : Trimmed); };
    switch (Kind) {
        case K::Select:
            return Trimmed.endsWith(u';') ? Text(Trimmed.chopped(1)) : SQLText;
        case K::Delete:
        case K::Insert:
        case K::Update:
        case K::Create:
        case K::Alter:
        case K::Drop:
        case K::Commit:
        case K::Rollback:
            if (Trimmed.contains(u"CREATE "_s))
                for (const QString& Word :
                     {u" PROCEDURE "_s, u" FUNCTION "_s, u" PACKAGE "_s, u" TRIGGER "_s, u" TYPE "_s})
                    if (Trimmed.contains(Word)) return SQLText;
            return WithoutSemicolon();
        default:
            return SQLText;
    }
}

bool TypeNameToFieldType(const QString& TypeName, TFieldType& Type) {
    struct TEntry {
        const char16_t* Name;
        TFieldType Type;
    };
    // Numbers of the numeric type go as decimal text so that no digit is lost; the serial types
    // as 64-bit integers.
    static const TEntry Table[] = {
        {u"smallint", ftSmallint},
        {u"integer", ftInteger},
        {u"bigint", ftLargeint},
        {u"numeric", ftBCD},
        {u"real", ftFloat},
        {u"double precision", ftFloat},
        {u"smallserial", ftLargeint},
        {u"serial", ftLargeint},
        {u"bigserial", ftLargeint},
        {u"char", ftString},
        {u"varchar", ftString},
        {u"character", ftString},
        {u"character varying", ftString},
        {u"text", ftString},
        {u"time(6) without time zone", ftTime},
        {u"timestamp(6) without time zone", ftDateTime},
        {u"date", ftDate},
        {u"boolean", ftBoolean},
    };
    QString Name = TypeName;
    if (Name.endsWith(u"[]"_s)) Name.chop(2);
    for (const TEntry& E : Table)
        if (Name == QStringView(E.Name)) {
            Type = E.Type;
            return true;
        }
    Type = ftString;
    return false;
}

QString ExecTimeText(qint64 Milliseconds) {
    const qint64 Ms = std::max<qint64>(Milliseconds, 0);
    const qint64 Hours = Ms / 3600000;
    return u"処理時間(HH:MM:SS.Ms)："_s + u"%1:%2:%3.%4"_s.arg(Hours, 2, 10, QChar(u'0'))
                                              .arg(Ms / 60000 % 60, 2, 10, QChar(u'0'))
                                              .arg(Ms / 1000 % 60, 2, 10, QChar(u'0'))
                                              .arg(Ms % 1000, 3, 10, QChar(u'0'));
}
