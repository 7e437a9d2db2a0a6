// Replace all of 10,000 matches in a 2 MB text in the SQL editor (one undo step, one repaint),
// beside QString::replace on the same text, in interleaved pairs. Targets: the editor's median
// within 1 s; the ratio to QString::replace is printed for reference.

#include <QApplication>
#include <QString>

#include <cstdio>

#include "bench/benchdb.h"
#include "controls/kxmemo.h"

namespace {

constexpr int Matches = 10000;
constexpr int Pairs = 5;

// Rows of SQL about 200 bytes each, one "needle_col" in each; 2 MB in all.
const QString& Text() {
    static const QString T = [] {
        QString S;
        const QString Filler = QStringLiteral(
            "SELECT a.id, a.name, a.created_at, b.total FROM sales.orders a JOIN sales.totals b ON b.id = "
            "a.id "
            "WHERE a.state = 'open' AND b.total > 100 ORDER BY a.created_at DESC;\r\n");
        for (int I = 0; I < Matches; ++I) {
            S += QStringLiteral("-- %1 needle_col\r\n").arg(I, 6, 10, QChar(u'0'));
            S += Filler;
            if (I % 2 == 0) S += Filler;
        }
        return S;
    }();
    return T;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    std::printf("text: %lld UTF-16 units, %d matches\n", static_cast<long long>(Text().size()), Matches);
    TkxMemo Memo(nullptr, nullptr);
    // The text is loaded untimed on both sides; each times the replacement alone.
    const auto Editor = [&] {
        Memo.setText(Text());
        Memo.SearchState.SearchValue = QStringLiteral("needle_col");
        Memo.SearchState.ReplaceValue = QStringLiteral("replaced_column");
        Memo.SearchState.SearchOptions = sfrDown | sfrMatchCase;
        int N = 0;
        const double S = benchdb::Seconds([&] { N = ReplaceAll(&Memo, Memo.SearchState); });
        return N == Matches ? S : -1;
    };
    const auto Plain = [] {
        QString S = Text();
        S.detach();
        return benchdb::Seconds(
            [&] { S.replace(QStringLiteral("needle_col"), QStringLiteral("replaced_column")); });
    };
    const benchdb::TPairFigure F = benchdb::RunPairs(Pairs, Editor, Plain);
    std::printf("\n");
    benchdb::PrintFigure("replace all in the editor / QString::replace", F, 0);
    const bool Ok =
        benchdb::PrintLimit("replace all in the editor", benchdb::Median(F.Ours) * 1e3, 1000, "ms");
    return F.Failed ? 1 : Ok ? 0 : 2;
}
