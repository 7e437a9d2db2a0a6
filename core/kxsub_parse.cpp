#include "core/kxsub_parse.h"

#include <vector>

#include "core/kxsub_script.h"
#include "platform/db/fdlex.h"

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------------------------
// TkxParseList

void TkxParseList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= FCount) throw EListIndexError(Index);
}

void TkxParseList::Grow() {
    // The storage itself grows by doubling: a reserve at each step would copy every item again.
    const int Delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
    FCapacity += Delta;
}

int TkxParseList::Add(const QString& AObjectName, const QString& AAlias) {
    Insert(FCount, AObjectName, AAlias);
    return FCount - 1;
}

void TkxParseList::Insert(int Index, const QString& AObjectName, const QString& AAlias) {
    if (Index < 0 || Index > FCount) throw EListIndexError(Index);
    if (FCount == FCapacity) Grow();
    FList.insert(Index, TkxParseItem{AObjectName, AAlias});
    ++FCount;
}

void TkxParseList::Delete(int Index) {
    CheckIndex(Index);
    FList.remove(Index);
    --FCount;
}

void TkxParseList::Clear() {
    if (FCount == 0) return;
    FList = QList<TkxParseItem>();
    FCount = 0;
    FCapacity = 0;
}

int TkxParseList::IndexOf(const QString& AObjectName, const QString& AAlias) const {
    for (int I = 0; I < FCount; ++I)
        if (FList[I].FObjectName == AObjectName && FList[I].FAlias == AAlias) return I;
    return -1;
}

const TkxParseItem& TkxParseList::Item(int Index) const {
    CheckIndex(Index);
    return FList[Index];
}

void TkxParseList::SetObjectName(int Index, const QString& Value) {
    CheckIndex(Index);
    FList[Index].FObjectName = Value;
}

void TkxParseList::SetAlias(int Index, const QString& Value) {
    CheckIndex(Index);
    FList[Index].FAlias = Value;
}

// ---------------------------------------------------------------------------------------------
// ParseSQL

namespace {

bool IsBlank(QChar C) {
    const char16_t U = C.unicode();
    return U == u' ' || U == u'\t' || U == u'\n' || U == u'\r';
}

bool IsWordChar(QChar C) {
    const char16_t U = C.unicode();
    return (U >= u'A' && U <= u'Z') || (U >= u'a' && U <= u'z') || (U >= u'0' && U <= u'9') || U == u'_' ||
           U == u'#' || U == u'$';
}

bool IsOperator(QChar C) {
    const char16_t U = C.unicode();
    return U == u'!' || U == u'<' || U == u'=' || U == u'>';
}

QChar Upper(QChar C) {
    const char16_t U = C.unicode();
    if (U < 0x80) return (U >= u'a' && U <= u'z') ? QChar(char16_t(U - 32)) : C;
    return C.toUpper();
}

// Whether the text at Pos reads Word (upper-case ASCII) without regard to case.
bool MatchAt(const QString& S, qsizetype Pos, QLatin1StringView Word) {
    if (Pos + Word.size() > S.size()) return false;
    for (qsizetype I = 0; I < Word.size(); ++I)
        if (Upper(S[Pos + I]) != QLatin1Char(Word[I])) return false;
    return true;
}

// Whether the single quote at I opens an E'' string, whose backslashes escape.
bool OpensEscapeString(const QString& S, qsizetype I) {
    return I > 0 && (S[I - 1] == u'E' || S[I - 1] == u'e') && !(I > 1 && fdlex::IsIdentChar(S[I - 2]));
}

// When a $tag$ starts at I: the position past its closing tag, or -1 with Closed false when the
// text ends first. -1 with Closed true when no tag starts at I.
qsizetype DollarQuoteEnd(const QString& S, qsizetype I, bool& Closed) {
    Closed = true;
    if (S[I] != u'$' || (I > 0 && fdlex::IsIdentChar(S[I - 1]))) return -1;
    const qsizetype E = fdlex::SkipDollarBody(S, I);
    if (E == I + 1) return -1;
    const qsizetype TagLength = S.indexOf(u'$', I + 1) - I + 1;
    Closed = E - TagLength >= I + TagLength &&
             QStringView(S).mid(E - TagLength, TagLength) == QStringView(S).mid(I, TagLength);
    return Closed ? E : -1;
}

// Past the literal, quoted name or dollar-quoted string that starts at I; I when none does.
qsizetype SkipQuotedRun(const QString& S, qsizetype I) {
    const QChar C = S[I];
    if (C == u'\'') return fdlex::SkipQuoted(S, I, C, OpensEscapeString(S, I));
    if (C == u'"') return fdlex::SkipQuoted(S, I, C, false);
    if (C == u'$') {
        bool Closed;
        const qsizetype E = DollarQuoteEnd(S, I, Closed);
        if (E >= 0) return E;
        if (!Closed) return S.size();
    }
    return I;
}

QString TrimBlanks(QStringView S) {
    qsizetype B = 0, E = S.size();
    while (B < E && IsBlank(S[B])) ++B;
    while (E > B && IsBlank(S[E - 1])) --E;
    return S.mid(B, E - B).toString();
}

// An object text ends before its first " AS" outside parentheses and quotes, or before its first
// CR LF, whichever comes first.
QString CutObject(const QString& Object) {
    qsizetype Cut = Object.indexOf(u"\r\n"_s);
    if (Cut < 0) Cut = Object.size();
    int Depth = 0;
    for (qsizetype I = 0; I < Cut; ++I) {
        if (const qsizetype E = SkipQuotedRun(Object, I); E > I) {
            I = E - 1;
            continue;
        }
        const QChar C = Object[I];
        if (C == u'(') {
            ++Depth;
        } else if (C == u')') {
            --Depth;
        } else if (C == u' ' && Depth == 0 && MatchAt(Object, I, " AS"_L1)) {
            Cut = I;
        }
    }
    return TrimBlanks(QStringView(Object).left(Cut));
}

enum TClause { csNone, csSelect, csSet, csColumns, csValues, csTables, csWhere, csGroup, csHaving, csOrder };
enum TQuote { qtNone, qtLiteral, qtIdent };

// One statement of the text. Run() scans from Start and gives the position where a further
// statement begins (tolerant mode), or -1.
class TStatementScan {
public:
    TStatementScan(const QString& SQL, TkxParseList& SelectItems, TkxParseList& Tables, TkxParseList& OrderBy,
                   QStringList& Where, QStringList& GroupBy, QStringList& Having, const QString& ErrorText,
                   QString& ViewName)
        : S(SQL),
          N(SQL.size()),
          FSelectItems(SelectItems),
          FTables(Tables),
          FOrderBy(OrderBy),
          FWhere(Where),
          FGroupBy(GroupBy),
          FHaving(Having),
          FErrorText(ErrorText),
          FViewName(ViewName),
          FTolerant(ErrorText.isEmpty()),
          FItemsBase(SelectItems.Count()) {}

    TkxSQLType Kind() const { return FKind; }
    qsizetype Run(qsizetype Start);
    // After it raised: where the next statement may begin, or -1.
    qsizetype ResumeAt() const;

private:
    // What a clause word leaves to the scan: where it goes on, or that the statement ends there.
    struct TWordResult {
        qsizetype ContinueAt;
        bool EndsStatement = false;
        bool StartsNext = false;
    };

    [[noreturn]] void Fail() const { throw ESQLParseError(FErrorText); }
    // Tolerant mode first keeps the item that ends at P, such as the table before FOR UPDATE or
    // before the ")" that closes a WITH query.
    [[noreturn]] void FailAfterItem(qsizetype P) {
        if (FTolerant && HasText(FItemStart, P)) Flush(P);
        Fail();
    }

    // The trimmed text from A to before B; empty when B is not after A.
    QString Text(qsizetype A, qsizetype B) const {
        A = qBound<qsizetype>(0, A, N);
        B = qBound<qsizetype>(0, B, N);
        return B > A ? TrimBlanks(QStringView(S).mid(A, B - A)) : QString();
    }
    bool HasText(qsizetype A, qsizetype B) const {
        A = qBound<qsizetype>(0, A, N);
        B = qBound<qsizetype>(0, B, N);
        for (qsizetype I = A; I < B; ++I)
            if (!IsBlank(S[I])) return true;
        return false;
    }

    void SetMarks(qsizetype Pos) { FItemStart = FLastWord = FEquals = Pos; }
    void Nest(qsizetype P);
    void CloseParenthesis(qsizetype I);
    bool InConditions() const { return FState == csWhere || FState == csHaving; }
    // Adds the text from the last word to before Pos to Where or Having.
    void AddToken(qsizetype Pos) {
        const QString T = Text(FLastWord, Pos);
        if (!T.isEmpty()) (FState == csHaving ? FHaving : FWhere).append(T);
    }

    qsizetype FindKind(qsizetype Start);
    TWordResult TreatWord(qsizetype P, qsizetype E);
    void Flush(qsizetype Pos);
    void FlushTable(qsizetype Pos);
    void AddParseItem(TkxParseList& List, QString Object, QString Alias);
    void EndStatement(qsizetype Pos);

    const QString& S;
    const qsizetype N;
    TkxParseList& FSelectItems;
    TkxParseList& FTables;
    TkxParseList& FOrderBy;
    QStringList& FWhere;
    QStringList& FGroupBy;
    QStringList& FHaving;
    const QString& FErrorText;
    QString& FViewName;
    const bool FTolerant;

    const int FItemsBase;  // SelectItems of earlier statements

    TkxSQLType FKind = sqltNone;
    TClause FState = csNone;
    TQuote FQuote = qtNone;
    bool FEscapes = false;  // the open literal is an E'' string
    int FDepth = 0;
    qsizetype FItemStart = 0, FLastWord = 0, FEquals = 0;
    bool FLeftRight = false, FInner = false, FOuter = false, FJoin = false;
    QStringList FValues;
    qsizetype FAt = 0;     // where the scan stands
    qsizetype FNext = -1;  // the statement word that ends this statement

    // Tolerant mode: the depth of the parentheses at which the current clause began; commas
    // count there. A clause word inside parentheses of a table, condition, set, values or
    // GROUP BY/ORDER BY item starts a nested statement: the outer clause waits on FNested
    // until the ")" that ends the nested one.
    struct TContext {
        TClause State;
        int ClauseDepth;
        qsizetype ItemStart, LastWord, Equals;
        bool LeftRight, Inner, Outer, Join;
    };
    int FClauseDepth = 0;
    std::vector<TContext> FNested;
};

qsizetype TStatementScan::FindKind(qsizetype Start) {
    static const struct {
        QLatin1StringView Word;
        TkxSQLType Kind;
    } Kinds[] = {{"SELECT"_L1, sqltSelect},
                 {"INSERT"_L1, sqltInsert},
                 {"UPDATE"_L1, sqltUpdate},
                 {"DELETE"_L1, sqltDelete},
                 {"CREATE VIEW"_L1, sqltCreateView}};
    for (qsizetype I = Start; I < N; ++I) {
        // A statement word inside a literal, quoted name or dollar-quoted body starts nothing.
        if (const qsizetype E = SkipQuotedRun(S, I); E > I) {
            I = E - 1;
            continue;
        }
        for (const auto& K : Kinds) {
            if (!MatchAt(S, I, K.Word)) continue;
            FKind = K.Kind;
            FState = K.Kind == sqltSelect ? csSelect : csTables;
            return I + K.Word.size() + (K.Kind == sqltCreateView ? 1 : 0);
        }
    }
    return -1;
}

void TStatementScan::AddParseItem(TkxParseList& List, QString Object, QString Alias) {
    if (!Object.isEmpty()) Object = CutObject(Object);
    if (FState == csTables && Alias.isEmpty()) {
        qsizetype Blank = 0;
        while (Blank < Object.size() && !IsBlank(Object[Blank])) ++Blank;
        if (Blank < Object.size()) {
            List.Add(Object.left(Blank), TrimBlanks(QStringView(Object).mid(Blank + 1)));
            return;
        }
    }
    if (Object.isEmpty() && Alias.isEmpty()) return;
    if (Object.isEmpty())
        List.Add(Alias, QString());
    else
        List.Add(Object, Alias);
}

// The current item, ended at Pos, by the clause state.
void TStatementScan::Flush(qsizetype Pos) {
    switch (FState) {
        case csSelect:
        case csTables:
        case csOrder: {
            if (FLastWord == FItemStart) FLastWord = Pos;
            TkxParseList& List = FState == csSelect ? FSelectItems : FState == csTables ? FTables : FOrderBy;
            AddParseItem(List, Text(FItemStart, FLastWord), Text(FLastWord, Pos));
            break;
        }
        case csSet:
            AddParseItem(FSelectItems, Text(FItemStart, FEquals), Text(FEquals + 1, Pos));
            break;
        case csColumns:
            AddParseItem(FSelectItems, Text(FItemStart, Pos), QString());
            break;
        case csValues:
        case csGroup: {
            const QString T = Text(FItemStart, Pos);
            if (!T.isEmpty()) (FState == csValues ? FValues : FGroupBy).append(T);
            break;
        }
        case csWhere:
        case csHaving:
            AddToken(Pos);
            break;
        case csNone:
            break;
    }
}

// The table item ended by a join word, VALUES or the "(" of a column list: the last word stays.
void TStatementScan::FlushTable(qsizetype Pos) {
    AddParseItem(FTables, Text(FItemStart, FLastWord), Text(FLastWord, Pos));
}

TStatementScan::TWordResult TStatementScan::TreatWord(qsizetype P, qsizetype E) {
    const qsizetype Len = E - P;
    auto Is = [&](QLatin1StringView W) { return Len == W.size() && MatchAt(S, P, W); };
    auto Marks = [&](qsizetype M, qsizetype C) {
        SetMarks(P + M);
        return TWordResult{P + C};
    };
    const QChar At = P < N ? S[P] : QChar();

    if (Is("FROM"_L1)) {
        Nest(P);
        if (FLastWord == FItemStart) FLastWord = P;
        if (FState == csSelect) Flush(P);
        FState = csTables;
        return Marks(5, 4);
    }
    if (FState == csTables) {
        if (Is("LEFT"_L1) || Is("RIGHT"_L1)) {
            FlushTable(P);
            FLeftRight = true;
            return Marks(Len + 1, Len);
        }
        if (Is("INNER"_L1) || Is("OUTER"_L1)) {
            if (!FLeftRight) FlushTable(P);
            (Len == 5 && Upper(S[P]) == u'I' ? FInner : FOuter) = true;
            return Marks(6, 5);
        }
        if (Is("JOIN"_L1)) {
            if (!FLeftRight && !FInner && !FOuter) FlushTable(P);
            FJoin = true;
            return Marks(5, 4);
        }
        if (FJoin && Is("ON"_L1)) {
            FlushTable(P);
            FState = csWhere;
            FLeftRight = FInner = FOuter = FJoin = false;
            return Marks(3, 2);
        }
    }
    if (Is("WHERE"_L1) || Is("GROUP"_L1) || Is("ORDER"_L1)) {
        Nest(P);
        if (FLastWord == FItemStart) FLastWord = P;
        if (FState == csSelect) Fail();
        if (FState == csSet || FState == csTables || FState == csWhere || FState == csGroup ||
            FState == csHaving || FState == csOrder)
            Flush(P);
        const QChar First = Upper(S[P]);
        FState = First == u'W' ? csWhere : First == u'G' ? csGroup : csOrder;
        return Marks(6, 5);
    }
    if (Is("HAVING"_L1)) {
        Nest(P);
        if (FLastWord == FItemStart) FLastWord = P;
        if (FState == csSelect || FState == csOrder) Fail();
        if (FState == csSet || FState == csTables || FState == csWhere || FState == csGroup ||
            FState == csHaving)
            Flush(P);
        FState = csHaving;
        return Marks(7, 6);
    }
    if (FKind == sqltUpdate && Is("SET"_L1)) {
        Nest(P);
        if (FLastWord == FItemStart) FLastWord = P;
        if (FState == csTables) Flush(P);
        FState = csSet;
        return Marks(4, 3);
    }
    if (Is("INTO"_L1)) return Marks(5, 4);
    if (Len == 0 && At == u'(' && FKind == sqltInsert && FState == csTables) {
        FlushTable(P);
        FState = csColumns;
        FItemStart = FEquals = P + 1;
        return TWordResult{P};
    }
    if (FKind == sqltInsert && Is("VALUES"_L1)) {
        Nest(P);
        if (FState == csTables) FlushTable(P);
        FState = csValues;
        return Marks(7, 6);
    }
    if (FKind == sqltCreateView && Is("AS"_L1)) {
        if (FState == csTables) FViewName = Text(FItemStart, P);
        return Marks(3, 2);
    }
    if (FKind == sqltCreateView && !FViewName.isEmpty() && Is("SELECT"_L1)) {
        FState = csSelect;
        return Marks(7, 6);
    }
    if (Is("BY"_L1)) return Marks(3, 2);
    if (Is("UNION"_L1) || Is("FOR"_L1)) FailAfterItem(P);
    if (Is("SELECT"_L1) || Is("INSERT"_L1) || Is("UPDATE"_L1) || Is("DELETE"_L1)) {
        if (FTolerant) return TWordResult{P, true, true};
        return TWordResult{P};
    }
    if (Len == 0 && At == u';') return TWordResult{P};  // the terminator: the scan ends the statement there
    FLastWord = P;
    return TWordResult{P};
}

void TStatementScan::EndStatement(qsizetype Pos) {
    if (HasText(FItemStart, Pos)) Flush(Pos);
    if (FQuote != qtNone) Fail();
    if (FDepth > 0 && !FTolerant) Fail();
    if (FKind != sqltInsert) return;
    // The columns of this statement; those of earlier statements in the same list do not count.
    const int Columns = FSelectItems.Count() - FItemsBase;
    if (Columns == 0) {
        for (const QString& V : std::as_const(FValues)) FSelectItems.Add(QString(), V);
        return;
    }
    if (FValues.size() != Columns) Fail();
    for (int I = 0; I < Columns; ++I) FSelectItems.SetAlias(FItemsBase + I, FValues[I]);
}

void TStatementScan::Nest(qsizetype P) {
    if (FDepth <= FClauseDepth) return;
    // An open "(" of the select list (or before any clause) is only accepted, as it stands.
    if (FState != csSelect && FState != csNone) {
        FNested.push_back(
            {FState, FClauseDepth, FItemStart, FLastWord, FEquals, FLeftRight, FInner, FOuter, FJoin});
        FState = csNone;
        SetMarks(P);
        FLeftRight = FInner = FOuter = FJoin = false;
    }
    FClauseDepth = FDepth;
}

// The ")" at I ended a nested statement (FDepth fell below its clause depth): its item ends
// here, and the clause that waited goes on.
void TStatementScan::CloseParenthesis(qsizetype I) {
    if (HasText(FItemStart, I)) Flush(I);
    if (!FNested.empty() && FNested.back().ClauseDepth <= FDepth) {
        const TContext& C = FNested.back();
        FState = C.State;
        FClauseDepth = C.ClauseDepth;
        FItemStart = C.ItemStart;
        FLastWord = C.LastWord;
        FEquals = C.Equals;
        FLeftRight = C.LeftRight;
        FInner = C.Inner;
        FOuter = C.Outer;
        FJoin = C.Join;
        FNested.pop_back();
    } else {
        FClauseDepth = FDepth;
        SetMarks(I + 1);
    }
}

qsizetype TStatementScan::Run(qsizetype Start) {
    qsizetype I = FindKind(Start);
    if (I < 0) return -1;
    SetMarks(I);
    while (I < N) {
        FAt = I;
        const QChar C = S[I];
        if (FQuote == qtLiteral && FEscapes && C == u'\\') {
            I += 2;
            continue;
        }
        if (FQuote == qtNone && IsBlank(C) && (FDepth == 0 || FTolerant)) {
            if (InConditions()) {
                AddToken(I);
                FLastWord = I;
            }
            while (I < N && IsBlank(S[I])) ++I;
            if (I >= N) break;
            FAt = I;
            qsizetype E = I;
            while (E < N && IsWordChar(S[E])) ++E;
            const TWordResult R = TreatWord(I, E);
            if (R.EndsStatement) {
                FNext = R.StartsNext ? R.ContinueAt : -1;
                EndStatement(R.ContinueAt);
                return R.StartsNext ? R.ContinueAt : -1;
            }
            I = R.ContinueAt;
            continue;
        }
        if (C == u'\'' || C == u'"') {
            const TQuote Q = C == u'\'' ? qtLiteral : qtIdent;
            const bool PassOver = Q == qtIdent && FKind == sqltCreateView && FViewName.isEmpty();
            if (!PassOver && (FQuote == qtNone || FQuote == Q)) {
                const bool Opens = FQuote == qtNone;
                if (!Opens && I + 1 < N && S[I + 1] == C) {  // a doubled quote stays inside
                    I += 2;
                    continue;
                }
                if (Opens) FEscapes = Q == qtLiteral && OpensEscapeString(S, I);
                if (FDepth == 0 && InConditions()) {
                    AddToken(Opens ? I : I + 1);
                    FLastWord = Opens ? I : I + 1;
                }
                FQuote = Opens ? Q : qtNone;
            }
            ++I;
            continue;
        }
        if (FQuote != qtNone) {
            ++I;
            continue;
        }
        if (C == u'$') {
            // A dollar-quoted string is one literal, whatever it holds.
            bool Closed;
            const qsizetype E = DollarQuoteEnd(S, I, Closed);
            if (E >= 0 || !Closed) {
                const bool Token = FDepth == 0 && InConditions();
                if (Token) {
                    AddToken(I);
                    FLastWord = I;
                }
                if (!Closed) {
                    FQuote = qtLiteral;
                    FEscapes = false;
                    break;
                }
                if (Token) {
                    AddToken(E);
                    FLastWord = E;
                }
                I = E;
                continue;
            }
        }
        if (C == u';') {
            // The terminator ends the statement; in tolerant mode the text goes on with the next.
            EndStatement(I);
            return FTolerant ? I + 1 : -1;
        }
        if (C == u'(') {
            if (FDepth == 0) {
                if (FKind == sqltInsert && FState == csTables) {
                    if (FLastWord == FItemStart) FLastWord = I;
                    FlushTable(I);
                    FState = csColumns;
                    FItemStart = FEquals = I + 1;
                } else if (FState == csValues) {
                    FValues.clear();
                    FItemStart = FEquals = I + 1;
                } else if (InConditions()) {
                    AddToken(I);
                }
                FLastWord = I;
            }
            ++FDepth;
        } else if (C == u')') {
            if (--FDepth < 0) FailAfterItem(I);
            if (FDepth < FClauseDepth) CloseParenthesis(I);
            if (FDepth == 0) {
                if (InConditions()) {
                    AddToken(I + 1);
                } else if (FState == csColumns) {
                    AddParseItem(FSelectItems, Text(FItemStart, I), QString());
                    FState = csValues;
                    FItemStart = I + 1;
                }
                if (FState == csValues) {
                    const QString T = Text(FItemStart, I);
                    if (!T.isEmpty()) FValues.append(T);
                    FItemStart = I + 1;
                }
                FLastWord = I + 1;
            }
        } else if (IsOperator(C) && (FDepth == 0 || FTolerant)) {
            if (FState == csWhere) {
                AddToken(I);
                qsizetype E = I;
                while (E < N && IsOperator(S[E])) ++E;
                FWhere.append(S.mid(I, E - I));
                FLastWord = E;
                I = E;
                continue;
            }
            if (C == u'=' && FEquals == FItemStart) FEquals = I;
        } else if (C == u',' && (FDepth == FClauseDepth || (FDepth == FClauseDepth + 1 &&
                                                            (FState == csColumns || FState == csValues)))) {
            if (InConditions()) Fail();
            Flush(I);
            SetMarks(I + 1);
        }
        ++I;
    }
    FAt = N;
    EndStatement(N);
    return -1;
}

// After a statement that raised in tolerant mode: where the next one may begin (past a ";", or
// at a SELECT, INSERT, UPDATE or DELETE word after a blank or a "(", as in a WITH query), or -1.
qsizetype NextStatement(const QString& S, qsizetype From) {
    const qsizetype N = S.size();
    for (qsizetype I = From; I < N; ++I) {
        if (const qsizetype E = SkipQuotedRun(S, I); E > I) {
            I = E - 1;
            continue;
        }
        if (S[I] == u';') return I + 1;
        if ((!IsBlank(S[I]) && S[I] != u'(') || I + 1 >= N) continue;
        qsizetype E = I + 1;
        while (E < N && IsWordChar(S[E])) ++E;
        if (E - I - 1 != 6) continue;
        for (QLatin1StringView W : {"SELECT"_L1, "INSERT"_L1, "UPDATE"_L1, "DELETE"_L1})
            if (MatchAt(S, I + 1, W)) return I + 1;
    }
    return -1;
}

qsizetype TStatementScan::ResumeAt() const {
    return FNext >= 0 ? FNext : NextStatement(S, FAt);
}

struct TLists {
    TkxParseList &SelectItems, &Tables, &OrderBy;
    QStringList &Where, &GroupBy, &Having;
    QString& ViewName;
};

// The statements of SQL, one after the other, into the lists; the kind of the first. Tolerant
// mode: each further statement is scanned afresh from its first word; one that raises does not
// hide the next (Failed is set instead).
TkxSQLType ParseStatements(const QString& SQL, TLists& L, const QString& ErrorText, bool& Failed) {
    TkxSQLType Result = sqltNone;
    bool First = true;
    qsizetype Start = 0;
    while (Start >= 0) {
        L.ViewName.clear();
        TStatementScan Scan(SQL, L.SelectItems, L.Tables, L.OrderBy, L.Where, L.GroupBy, L.Having, ErrorText,
                            L.ViewName);
        try {
            Start = Scan.Run(Start);
        } catch (const ESQLParseError&) {
            if (!ErrorText.isEmpty()) throw;
            Failed = true;
            Start = Scan.ResumeAt();
        }
        if (First) Result = Scan.Kind();
        First = false;
    }
    return Result;
}

// Tolerant mode: the statements inside the dollar-quoted bodies of SQL (a function's body, a DO
// block), which its own reading passes over as literals, each body cleaned of its comments as the
// text around it was; bodies within bodies down to Levels.
void ParseBodies(const QString& SQL, TLists& L, bool& Failed, int Levels) {
    if (Levels == 0) return;
    const qsizetype N = SQL.size();
    for (qsizetype I = 0; I < N; ++I) {
        if (SQL[I] != u'$') {
            if (const qsizetype E = SkipQuotedRun(SQL, I); E > I) I = E - 1;
            continue;
        }
        bool Closed;
        const qsizetype E = DollarQuoteEnd(SQL, I, Closed);
        if (E < 0 && Closed) continue;
        const qsizetype Tag = SQL.indexOf(u'$', I + 1) - I + 1;
        const qsizetype End = Closed ? E - Tag : N;  // a body still being typed runs to the end
        QString Body = SQL.mid(I + Tag, End - I - Tag);
        Body.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
        QStringList Lines = Body.split(u'\n');
        PrepareScript(Lines, false);
        Body = Lines.join(u"\r\n"_s);
        ParseStatements(Body, L, QString(), Failed);
        ParseBodies(Body, L, Failed, Levels - 1);
        I = (Closed ? E : N) - 1;
    }
}

}  // namespace

TkxSQLType ParseSQL(const QString& SQL, TkxParseList& SelectItems, TkxParseList& Tables,
                    TkxParseList& OrderBy, QStringList& Where, QStringList& GroupBy, QStringList& Having,
                    const QString& ErrorText, QString& ViewName) {
    TLists L{SelectItems, Tables, OrderBy, Where, GroupBy, Having, ViewName};
    bool Failed = false;
    const TkxSQLType Result = ParseStatements(SQL, L, ErrorText, Failed);
    if (ErrorText.isEmpty()) ParseBodies(SQL, L, Failed, 8);
    // The error of a statement is raised once all were read.
    if (Failed) throw ESQLParseError(ErrorText);
    return Result;
}
