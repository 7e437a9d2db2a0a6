#include "controls/kxcomctrls.h"

#include <QApplication>
#include <QClipboard>
#include <QLocale>

#include <cmath>
#include <limits>

double KxListNumber(const QString& S) {
    QString T = S;
    T.remove(u',');
    bool Ok = false;
    const double V = QLocale::c().toDouble(T.trimmed(), &Ok);
    return Ok && std::isfinite(V) ? V : 0.0;
}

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
    TListView::OnCompare = [this](QObject* Sender, TListItem* A, TListItem* B, std::intptr_t Data, int& R) {
        Compare(Sender, A, B, Data, R);
    };
}

void TkxListView::ColumnClick(QObject* Sender, int Column) {
    const int Pos = Column + 1;
    FSortKey = Pos == std::abs(FSortKey) ? -FSortKey : Pos;
    CustomSort(nullptr, 0);
    if (OnColumnClick) OnColumnClick(Sender, Column);
}

QString TkxListView::SortText(TListItem* Item, int Key) const {
    if (Key == 1) return Item->Caption();
    const QStringList& L = Item->SubItems();
    return Key - 2 < L.size() ? L.at(Key - 2) : QString();
}

void TkxListView::SortStarting(const std::vector<TListItem*>& Items) {
    FNumberKeys.clear();
    FTextKeys.clear();
    FKeyColumn = std::abs(FSortKey);
    if (FSortKey == 0 || FKeyColumn > ColumnCount()) return;
    if (Column(FKeyColumn - 1).Alignment == TAlignment::taRightJustify) {
        FNumberKeys.reserve(Items.size());
        for (TListItem* It : Items) FNumberKeys.push_back(KxListNumber(SortText(It, FKeyColumn)));
    } else {
        FTextKeys.reserve(Items.size());
        for (TListItem* It : Items) FTextKeys.push_back(FCollator.sortKey(SortText(It, FKeyColumn)));
    }
}

void TkxListView::SortFinished() {
    FNumberKeys.clear();
    FTextKeys.clear();
}

void TkxListView::Compare(QObject* Sender, TListItem* Item1, TListItem* Item2, std::intptr_t Data,
                          int& Result) {
    const int K = std::abs(FSortKey);
    if (FSortKey == 0 || K > ColumnCount()) return;
    TListItem* First = FSortKey > 0 ? Item1 : Item2;
    TListItem* Second = FSortKey > 0 ? Item2 : Item1;
    const int S1 = First->SortSlot(), S2 = Second->SortSlot();
    const bool Keyed = K == FKeyColumn && S1 >= 0 && S2 >= 0;
    if (Column(K - 1).Alignment == TAlignment::taRightJustify) {
        if (Keyed && size_t(std::max(S1, S2)) < FNumberKeys.size())
            Result = KxListCompareNumbers(FNumberKeys[S1], FNumberKeys[S2]);
        else
            Result = KxListCompareNumbers(KxListNumber(SortText(First, K)), KxListNumber(SortText(Second, K)));
    } else {
        if (Keyed && size_t(std::max(S1, S2)) < FTextKeys.size())
            Result = FTextKeys[S1].compare(FTextKeys[S2]);
        else
            Result = FCollator.compare(SortText(First, K), SortText(Second, K));
    }
    if (OnCompare) OnCompare(Sender, Item1, Item2, Data, Result);
}

void TkxListView::CopyToClipboard() {
    if (IsEditing()) return;
    QString S;
    for (int I = 0; I < ItemCount(); ++I) {
        if (!Item(I)->isSelected()) continue;
        if (!S.isEmpty()) S += u"\r\n";
        S += Item(I)->Caption();
    }
    if (!S.isEmpty()) QApplication::clipboard()->setText(S);
}

void TkxListView::SelectAllItems() {
    if (IsEditing() || !MultiSelect()) return;
    BeginUpdate();
    selectAll();
    EndUpdate();
}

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
