// The self-sorting report list with 100,000 items (a text caption, a right-aligned number with
// thousands separators, two more sub items): filling it with its repaint, then sorting by each of
// the two columns and reversing. The peer, interleaved pair by pair: a plain QTreeView over a
// table model of the same rows that sorts by keys made once per column (collation keys of the
// case-sensitive collator, parsed numbers with the same comparison) and reset in one go.
// Prints each ratio against its target.

#include <QAbstractTableModel>
#include <QApplication>
#include <QCollator>
#include <QElapsedTimer>
#include <QLocale>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "bench/benchdb.h"
#include "controls/kxcomctrls.h"
#include "platform/ui/mergesort.h"

namespace {

constexpr int Items = 100000;
constexpr int Pairs = 7;

struct TRow {
    QString Caption;
    QString Number;
    QString Sub2;
    QString Sub3;
};

const std::vector<TRow>& Rows() {
    static const std::vector<TRow> R = [] {
        std::vector<TRow> V;
        V.reserve(Items);
        std::mt19937 Gen(42);
        std::uniform_int_distribution<int> Num(0, 99999999);
        const QLocale En(QLocale::English);
        for (int I = 0; I < Items; ++I) {
            TRow Row;
            Row.Caption = QStringLiteral("object_%1_%2").arg(Gen() % 100000, 5, 10, QChar(u'0')).arg(I);
            Row.Number = En.toString(Num(Gen));
            Row.Sub2 = QStringLiteral("public");
            Row.Sub3 = QStringLiteral("comment %1").arg(I % 977);
            V.push_back(std::move(Row));
        }
        return V;
    }();
    return R;
}

// The peer: rows in a vector, sorted through an index by keys kept per column until the rows
// change.
class TKeyedModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& P = {}) const override { return P.isValid() ? 0 : int(FOrder.size()); }
    int columnCount(const QModelIndex& P = {}) const override { return P.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& I, int Role) const override {
        const TRow& R = FRows[size_t(FOrder[size_t(I.row())])];
        if (Role == Qt::TextAlignmentRole)
            return int(I.column() == 1 ? Qt::AlignRight | Qt::AlignVCenter
                                       : Qt::AlignLeft | Qt::AlignVCenter);
        if (Role != Qt::DisplayRole) return {};
        switch (I.column()) {
            case 0:
                return R.Caption;
            case 1:
                return R.Number;
            case 2:
                return R.Sub2;
            default:
                return R.Sub3;
        }
    }
    void Fill(const std::vector<TRow>& Rows) {
        beginResetModel();
        FRows = Rows;
        FOrder.resize(FRows.size());
        std::iota(FOrder.begin(), FOrder.end(), 0);
        FKeyColumn = -1;
        endResetModel();
    }
    void sort(int Column, Qt::SortOrder Order) override {
        const size_t N = FRows.size();
        if (FKeyColumn != Column) {
            FTexts.clear();
            FNumbers.clear();
            if (Column == 1) {
                FNumbers.reserve(N);
                for (const TRow& R : FRows) FNumbers.push_back(KxListNumber(R.Number));
            } else {
                FTexts.reserve(N);
                for (const TRow& R : FRows) FTexts.push_back(FCollator.sortKey(R.Caption));
            }
            FKeyColumn = Column;
        }
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const bool Up = Order == Qt::AscendingOrder;
        if (Column == 1)
            StableMergeSort(FOrder, [&](int R, int L) {
                const int C = KxListCompareNumbers(FNumbers[size_t(L)], FNumbers[size_t(R)]);
                return Up ? C > 0 : C < 0;
            });
        else
            StableMergeSort(FOrder, [&](int R, int L) {
                const int C = FTexts[size_t(L)].compare(FTexts[size_t(R)]);
                return Up ? C > 0 : C < 0;
            });
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    TKeyedModel() { FCollator.setCaseSensitivity(Qt::CaseSensitive); }

private:
    std::vector<TRow> FRows;
    std::vector<int> FOrder;
    QCollator FCollator;
    int FKeyColumn = -1;
    std::vector<QCollatorSortKey> FTexts;
    std::vector<double> FNumbers;
};

void Columns(TkxListView& View) {
    View.AddColumn({QStringLiteral("名前"), 200, TAlignment::taLeftJustify});
    View.AddColumn({QStringLiteral("行数"), 100, TAlignment::taRightJustify});
    View.AddColumn({QStringLiteral("スキーマ"), 100, TAlignment::taLeftJustify});
    View.AddColumn({QStringLiteral("コメント"), 100, TAlignment::taLeftJustify});
}

// The items made apart and put in with one model change, as the object list fills.
void Fill(TkxListView& View) {
    View.BeginUpdate();
    View.ClearItems();
    std::vector<TListItem*> Made;
    Made.reserve(Rows().size());
    for (const TRow& R : Rows()) {
        auto* It = new TListItem;
        It->SetCaption(R.Caption);
        It->SetSubItems({R.Number, R.Sub2, R.Sub3});
        Made.push_back(It);
    }
    View.AddItems(std::move(Made));
    View.EndUpdate();
}

double Seconds(const QElapsedTimer& T) {
    return double(T.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication App(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Rows();

    TkxListView Ours;
    Columns(Ours);
    Ours.resize(800, 600);
    Ours.show();
    TKeyedModel Model;
    QTreeView Peer;
    Peer.setRootIsDecorated(false);
    Peer.setUniformRowHeights(true);
    Peer.setModel(&Model);
    Peer.resize(800, 600);
    Peer.show();

    const benchdb::TPairFigure FillFigure = benchdb::RunPairs(
        Pairs,
        [&] {
            Ours.SetSortKey(0);
            QElapsedTimer T;
            T.start();
            Fill(Ours);
            Ours.viewport()->repaint();
            return Seconds(T);
        },
        [&] {
            QElapsedTimer T;
            T.start();
            Model.Fill(Rows());
            Peer.viewport()->repaint();
            return Seconds(T);
        });

    // Sort by the column, then by it again reversed, each with its repaint; the fill before it
    // is not timed.
    auto SortFigure = [&](int Column) {
        return benchdb::RunPairs(
            Pairs,
            [&] {
                Ours.SetSortKey(0);
                Fill(Ours);
                QElapsedTimer T;
                T.start();
                Ours.SetSortKey(Column + 1);
                Ours.CustomSort(nullptr, 0);
                Ours.viewport()->repaint();
                Ours.SetSortKey(-(Column + 1));
                Ours.CustomSort(nullptr, 0);
                Ours.viewport()->repaint();
                return Seconds(T);
            },
            [&] {
                Model.Fill(Rows());
                QElapsedTimer T;
                T.start();
                Model.sort(Column, Qt::AscendingOrder);
                Peer.viewport()->repaint();
                Model.sort(Column, Qt::DescendingOrder);
                Peer.viewport()->repaint();
                return Seconds(T);
            });
    };
    const benchdb::TPairFigure TextFigure = SortFigure(0);
    const benchdb::TPairFigure NumberFigure = SortFigure(1);

    bool Ok = benchdb::PrintFigure("fill of 100,000 items with the repaint", FillFigure, 1.5);
    Ok = benchdb::PrintFigure("sort by caption and reverse", TextFigure, 1.5) && Ok;
    Ok = benchdb::PrintFigure("sort by number and reverse", NumberFigure, 1.5) && Ok;
    return Ok ? 0 : 2;
}
