/*
 * Sorts a report-style list by a clicked column, comparing numbers where the column is
 * right-justified and collated text elsewhere, and answers copy and select-all commands. A header
 * click sets the signed sort key and starts the sort. Each row's sort key is worked out once as a
 * double and cached, so that ordering needs no text parsing. Sorting goes by those keys alone, or
 * pair by pair through Compare when a handler wants a say. Both ways read the same cache, which
 * must stay in step with the row order.
 */
#include "controls/kxcomctrls.h"

#include "platform/ui/mergesort.h"

#include <QApplication>
#include <QClipboard>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// A plain "-1,234.5" text (an optional minus, digits without a leading zero, an optional
// fraction; commas anywhere) read without the locale machinery; false for anything else.
bool PlainNumber(QStringView S, double& Value) {
    char Buf[64];
    int N = 0;
    for (QChar Ch : S) {
        const char16_t C = Ch.unicode();
        if (C == u',') continue;
        // Counts only the characters kept, as commas are already skipped. A longer text is left to
        // the slower parser in KxListNumber.
        if (N == int(sizeof Buf)) return false;
        if ((C >= u'0' && C <= u'9') || C == u'.' || C == u'-')
            Buf[N++] = char(C);
        else
            return false;
    }
    int I = N > 0 && Buf[0] == '-' ? 1 : 0;
    const int IntStart = I;
    while (I < N && Buf[I] >= '0' && Buf[I] <= '9') ++I;
    const int IntDigits = I - IntStart;
    // "0.5" passes with its single zero, while "007" and ".5" are turned down here and go to the
    // slower parser.
    if (IntDigits == 0 || (IntDigits > 1 && Buf[IntStart] == '0')) return false;
    if (I < N) {
        if (Buf[I] != '.') return false;
        const int FracStart = ++I;
        while (I < N && Buf[I] >= '0' && Buf[I] <= '9') ++I;
        if (I == FracStart || I != N) return false;
    }
    const auto R = std::from_chars(Buf, Buf + N, Value);
    return R.ec == std::errc() && R.ptr == Buf + N && std::isfinite(Value);
}

// KxListCompareNumbers(A, B) > 0: the difference rounds (halves to even) to at least 1.
inline bool NumberAfter(double A, double B) {
    // Strictly above 0.5, because a difference of exactly half a hundredth rounds to the even 0
    // and counts as a tie.
    return (A - B) * 100.0 > 0.5;
}

}  // namespace

// Text that is no finite number, the empty one included, yields 0 and so sorts among the zeros.
// The fallback takes forms the quick reader refuses, such as "1e3" or surrounding blanks.
double KxListNumber(const QString& S) {
    double Fast = 0;
    if (PlainNumber(S, Fast)) return Fast;
    QString T = S;
    T.remove(u',');
    bool Ok = false;
    const double V = QLocale::c().toDouble(T.trimmed(), &Ok);
    return Ok && std::isfinite(V) ? V : 0.0;
}

// The result is the difference in hundredths: 1.5 against 1.25 gives 25. Huge differences are
// clamped before the cast, which would be undefined outside the range of int.
int KxListCompareNumbers(double A, double B) {
    const double D = std::nearbyint((A - B) * 100.0);
    if (std::isnan(D)) return 0;
    if (D >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (D <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(D);
}

TkxListView::TkxListView(QWidget* Parent) : TListView(Parent) {
    SetViewStyle(TViewStyle::vsReport);
    FCollator.setCaseSensitivity(Qt::CaseSensitive);
    TListView::OnColumnClick = [this](QObject* Sender, int Column) { ColumnClick(Sender, Column); };
    // A named functor type, so that SortByKeys can recognise through target() that the base's
    // comparison is still this one.
    TListView::OnCompare = TOwnCompare{this};
}

void TkxListView::ColumnClick(QObject* Sender, int Column) {
    const int Pos = Column + 1;
    // The key is the one-based column, negative for descending. Clicking column 0 repeatedly gives
    // 1, -1, 1; another column starts ascending.
    FSortKey = Pos == std::abs(FSortKey) ? -FSortKey : Pos;
    CustomSort(nullptr, 0);
    if (OnColumnClick) OnColumnClick(Sender, Column);
}

// Key 1 is the caption and key 2 the first subitem. A row with too few subitems gives the static
// empty text, which keeps the returned reference valid.
const QString& TkxListView::SortText(TListItem* Item, int Key) {
    static const QString Empty;
    if (Key == 1) return Item->Caption();
    const QStringList& L = Item->SubItems();
    return Key - 2 < L.size() ? L.at(Key - 2) : Empty;
}

template <class Fn>
void TkxListView::ForEachSortText(int Key, Fn Take) const {
    // The items and their texts lie scattered on the heap: item, list and text are fetched
    // ahead, a few rows apart, so the reads overlap.
    const size_t N = size_t(ItemCount());
    // The distances are staggered so that each stage reads what an earlier one fetched: the item
    // 24 rows ahead, its text entry at 16, the characters at 8.
    for (size_t I = 0; I < N; ++I) {
        if (I + 24 < N) __builtin_prefetch(Item(int(I + 24)));
        if (Key > 1 && I + 16 < N) {
            const QStringList& L = Item(int(I + 16))->SubItems();
            if (Key - 2 < L.size()) __builtin_prefetch(L.constData() + (Key - 2));
        }
        if (I + 8 < N) __builtin_prefetch(SortText(Item(int(I + 8)), Key).constData());
        Take(I, SortText(Item(int(I)), Key));
    }
}

// Fills the keys while the rows still have their old indexes, then lets Compare use them.
void TkxListView::SortStarting() {
    FPairKeys = false;
    const int K = std::abs(FSortKey);
    if (FSortKey == 0 || K > ColumnCount()) return;
    KeepRowKeys(K, Column(K - 1).Alignment == TAlignment::taRightJustify);
    FPairKeys = true;
}

void TkxListView::KeepRowKeys(int K, bool Numeric) {
    const size_t N = size_t(ItemCount());
    if (FRowKeysValid && FRowKeysGeneration == ItemsGeneration() && FRowKeysColumn == K &&
        FRowKeysNumeric == Numeric && FRowKeys.size() == N)
        return;
    // Stays false until the rebuild is complete, so an exception midway cannot leave half-filled
    // keys looking usable.
    FRowKeysValid = false;
    FRowKeys.assign(N, 0.0);
    if (Numeric) {
        ForEachSortText(K, [&](size_t I, const QString& S) { FRowKeys[I] = KxListNumber(S); });
    } else {
        // Collation orders texts totally: the rows are ranked once, equal texts alike, and
        // sorts by the column compare the ranks.
        std::vector<QCollatorSortKey> Texts;
        Texts.reserve(N);
        ForEachSortText(K, [&](size_t, const QString& S) { Texts.push_back(FCollator.sortKey(S)); });
        std::vector<int> Rows(N);
        for (size_t I = 0; I < N; ++I) Rows[I] = int(I);
        StableMergeSort(Rows, [&](int R, int L) { return Texts[size_t(L)].compare(Texts[size_t(R)]) > 0; });
        double Rank = 0;
        for (size_t I = 0; I < N; ++I) {
            const size_t Row = size_t(Rows[I]);
            // The rank rises only where the text changes: "b", "a", "b" are visited as rows 1, 0,
            // 2 and get the ranks 1, 0, 1.
            if (I > 0 && Texts[Row].compare(Texts[size_t(Rows[I - 1])]) != 0) ++Rank;
            FRowKeys[Row] = Rank;
        }
    }
    FRowKeysColumn = K;
    FRowKeysNumeric = Numeric;
    FRowKeysValid = true;
    FRowKeysGeneration = ItemsGeneration();
}

bool TkxListView::SortByKeys(std::vector<int>& Order) {
    // A handler may alter any single comparison, so keys alone cannot decide; false declines the
    // shortcut.
    if (OnCompare || !TListView::OnCompare.target<TOwnCompare>()) return false;
    const int K = std::abs(FSortKey);
    if (FSortKey == 0 || K > ColumnCount()) return true;
    const bool Ascending = FSortKey > 0;
    const bool Numeric = Column(K - 1).Alignment == TAlignment::taRightJustify;
    const size_t N = Order.size();
    KeepRowKeys(K, Numeric);
    const double* Keys = FRowKeys.data();
    for (size_t I = 0; I < N; ++I) Order[I] = int(I);
    // The predicate tells whether the left row must come after the right one. Descending swaps the
    // operands instead of reversing the result, so ties keep their present order in both
    // directions.
    if (Numeric && Ascending)
        StableMergeSort(Order, [Keys](int R, int L) { return NumberAfter(Keys[L], Keys[R]); });
    else if (Numeric)
        StableMergeSort(Order, [Keys](int R, int L) { return NumberAfter(Keys[R], Keys[L]); });
    else if (Ascending)
        StableMergeSort(Order, [Keys](int R, int L) { return Keys[L] > Keys[R]; });
    else
        StableMergeSort(Order, [Keys](int R, int L) { return Keys[R] > Keys[L]; });
    // The keys move with their rows, so the next click on this column can reuse them. Keys 3, 1, 2
    // ascending give Order 1, 2, 0 and become 1, 2, 3.
    std::vector<double> Moved(N);
    for (size_t I = 0; I < N; ++I) Moved[I] = Keys[Order[I]];
    FRowKeys.swap(Moved);
    // The base applies Order without changing the generation.
    FRowKeysValid = true;
    FRowKeysGeneration = ItemsGeneration();
    return true;
}

void TkxListView::SortFinished() {
    // Once rows have moved, their indexes no longer match keys taken before the sort, so Compare
    // goes back to reading the texts.
    FPairKeys = false;
}

void TkxListView::Compare(QObject* Sender, TListItem* Item1, TListItem* Item2, std::intptr_t Data,
                          int& Result) {
    const int K = std::abs(FSortKey);
    if (FSortKey == 0 || K > ColumnCount()) return;
    // Descending swaps the items for the built-in comparison only; the handler below still gets
    // them as passed, with Result already filled in for it to keep or change.
    TListItem* First = FSortKey > 0 ? Item1 : Item2;
    TListItem* Second = FSortKey > 0 ? Item2 : Item1;
    const bool Numeric = Column(K - 1).Alignment == TAlignment::taRightJustify;
    if (FPairKeys && K == FRowKeysColumn) {
        // The keys of the rows as they stood when the sort began.
        const double A = FRowKeys[size_t(First->Index())], B = FRowKeys[size_t(Second->Index())];
        Result = Numeric ? KxListCompareNumbers(A, B) : (A > B) - (A < B);
    } else if (Numeric) {
        Result = KxListCompareNumbers(KxListNumber(SortText(First, K)), KxListNumber(SortText(Second, K)));
    } else {
        Result = FCollator.compare(SortText(First, K), SortText(Second, K));
    }
    if (OnCompare) OnCompare(Sender, Item1, Item2, Data, Result);
}

void TkxListView::CopyToClipboard() {
    if (IsEditing()) return;
    QString S;
    for (TListItem* It : SelectedItems()) {
        if (!S.isEmpty()) S += u"\r\n";
        S += It->Caption();
    }
    // With nothing selected the clipboard keeps its content.
    if (!S.isEmpty()) QApplication::clipboard()->setText(S);
}

void TkxListView::SelectAllItems() {
    if (IsEditing() || !MultiSelect()) return;
    BeginUpdate();
    selectAll();
    EndUpdate();
}

// True means the command is one handled here, even if the call did nothing, as during a caption
// edit.
bool TkxListView::EditCommand(TEditCommand Command) {
    switch (Command) {
        case TEditCommand::Copy:
            CopyToClipboard();
            return true;
        case TEditCommand::SelectAll:
            SelectAllItems();
            return true;
        default:
            return false;
    }
}
