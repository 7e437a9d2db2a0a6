// Printing long SQL texts into a PDF file: PrintSource lays out 10,000 and 40,000 lines (80
// characters, every 500th line 2,000) and its pages are played onto a PDF printer, as the print
// dialog does; QTextDocument::print prints the same 40,000 lines with the same font and page into
// a PDF file. Both sides lay out and write the file. Two figures in interleaved pairs, printed
// last with the median of the ratios taken pair by pair: 40,000 / 10,000 lines (target <= 5,
// linear) and PrintSource / QTextDocument at 40,000 lines (target <= 2). The layout's share and
// the page counts are printed before them.

#include <QApplication>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/benchdb.h"
#include "controls/fprint.h"
#include "controls/kxcontrols.h"
#include "controls/kxmemo_prop.h"
#include "controls/kxprinter.h"
#include "core/kxmainintf.h"
#include "core/kxmemoprop.h"
#include "core/kxsub_records.h"
#include "platform/ui/application.h"

namespace {

// Just enough of a main window: the print job and the editor settings.
class TPrintMain : public TfrmMainIntf {
public:
    QWidget* Form() override { return nullptr; }
    QMdiArea* mdiArea() const override { return nullptr; }
    QList<QWidget*> MDIChildren() override { return {}; }
    QWidget* FindWindow(const QMetaObject*, const QString&, bool) override { return nullptr; }
    TfrmObjectIntf* CurrentForm() override { return nullptr; }
    QComboBox* cmbDBName() override { return nullptr; }
    TkxMemoProp& prpEditor() override { return FEditor; }
    QMenu* popEditor() override { return nullptr; }
    QAction* Action(const QString&) override { return nullptr; }
    QTabBar* pagTaskBar() override { return nullptr; }
    const TImageList* imgMain() override { return nullptr; }
    const TImageList* imgButton() override { return nullptr; }
    TkxPrintdata& prtData() override { return FData; }

private:
    TkxMemoProp FEditor;
    TkxPrintdata FData;
};

QStringList SqlLines(int Count) {
    QStringList Lines;
    Lines.reserve(Count);
    for (int I = 0; I < Count; ++I) {
        QString L = QStringLiteral(
                        "SELECT o.id, o.\"Mixed Name\", sum(l.qty) FROM orders o JOIN lines l ON l.id = %1")
                        .arg(I);
        const int Width = I % 500 == 499 ? 2000 : 80;
        while (L.size() < Width) L += QStringLiteral(" AND l.k <> 'x'");
        L.truncate(Width);
        Lines << L;
    }
    return Lines;
}

// Lays Lines out and plays every page into File; LayoutSeconds gets the layout's share.
double TimePrint(const QStringList& Lines, const QString& File, int& Pages, double& LayoutSeconds) {
    QElapsedTimer T;
    T.start();
    TfrmPrint::BeginPrint();
    TfrmPrint::PrintSource(QString(), Lines, true);
    TfrmPrint::EndPrint();
    const TkxPrintdata& D = GlobalMainWindow->prtData();
    Pages = D.PageCount();
    LayoutSeconds = double(T.nsecsElapsed()) / 1e9;

    TkxPrinter& Pr = *GlobalPrinter;
    const TkxPrintOption& O = GlobalPrintOption;
    const QPointF At(std::max(0, Pr.MMToDPIX(O.MMLeftMargin) - Pr.LeftMargin()),
                     std::max(0, Pr.MMToDPIY(O.MMTopMargin) - Pr.TopMargin()));
    QPrinter& P = Pr.Printer();
    P.setOutputFileName(File);
    QPainter Painter;
    if (!Painter.begin(&P)) {
        std::fprintf(stderr, "bench_print: cannot write %s\n", qPrintable(File));
        std::exit(2);
    }
    for (int Page = 0; Page < Pages; ++Page) {
        if (Page > 0) P.newPage();
        D.GetPage(Page).Play(Painter, At);
    }
    Painter.end();
    return double(T.nsecsElapsed()) / 1e9;
}

double TimeDocument(const QString& Text, const QString& File) {
    QElapsedTimer T;
    T.start();
    QPrinter P(QPrinter::HighResolution);
    P.setOutputFormat(QPrinter::PdfFormat);
    P.setOutputFileName(File);
    const TkxPrintOption& O = GlobalPrintOption;
    P.setPageMargins(QMarginsF(O.MMLeftMargin, O.MMTopMargin, O.MMRightMargin, O.MMBottomMargin),
                     QPageLayout::Millimeter);
    QTextDocument Doc;
    Doc.setDefaultFont(QFont(MapFontFamily(O.FontName, true), O.FontSize));
    QTextOption Wrap;
    Wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Doc.setDefaultTextOption(Wrap);
    Doc.setPlainText(Text);
    Doc.print(&P);
    return double(T.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TkxApplication App(argc, argv);
    InitializeControls();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    TPrintMain Main;
    GlobalMainWindow = &Main;
    GlobalPrintOption = TkxPrintOption{poPortrait, 20, 20, 20, 20, QStringLiteral("ＭＳ ゴシック"), 10};
    GlobalPrinter->SetPrinterIndex(TkxPrinter::PrinterNames().indexOf(TkxPrinter::PdfPrinterName()));
    GlobalPrinter->Refresh();
    QTemporaryDir Files;
    const QString Pdf = Files.filePath(QStringLiteral("doc.pdf"));
    const QString OwnPdf = Files.filePath(QStringLiteral("own.pdf"));

    const QStringList Small = SqlLines(10000), Large = SqlLines(40000);
    const QString LargeText = Large.join(QLatin1Char('\n'));
    int Pages10 = 0, Pages40 = 0;
    double Layout10 = 0, Layout40 = 0;
    const auto Own10 = [&] { return TimePrint(Small, OwnPdf, Pages10, Layout10); };
    const auto Own40 = [&] { return TimePrint(Large, OwnPdf, Pages40, Layout40); };
    constexpr int Pairs = 5;
    const benchdb::TPairFigure Linear = benchdb::RunPairs(Pairs, Own40, Own10);
    const benchdb::TPairFigure Document =
        benchdb::RunPairs(Pairs, Own40, [&] { return TimeDocument(LargeText, Pdf); });
    std::printf("10,000 lines: %d pages, layout %.3f s; 40,000 lines: %d pages, layout %.3f s (last run)\n\n",
                Pages10, Layout10, Pages40, Layout40);
    GlobalMainWindow = nullptr;
    const bool Ok =
        benchdb::PrintFigure("print 40,000 / 10,000 lines", Linear, 5.0) &
        benchdb::PrintFigure("PrintSource + pages / QTextDocument::print, 40,000 lines", Document, 2.0);
    return Ok ? 0 : 1;
}
