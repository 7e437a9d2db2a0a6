// Printing long SQL texts into a PDF file: PrintSource lays out 10,000 and 40,000 lines (80
// characters, every 500th line 2,000) and its pages are played onto a PDF printer, as the print
// dialog does; QTextDocument::print prints the same 40,000 lines with the same font and page into
// a PDF file. Both sides lay out and write the file. Rounds of the three in turn; printed last
// are the medians of the ratios taken round by round: 40,000 / 10,000 lines (target <= 5,
// linear) and PrintSource / QTextDocument at 40,000 lines (target <= 2). The layout alone is
// printed per round beside the whole print.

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

int g_missed = 0;

void Line(const char* What, const std::vector<double>& A, const std::vector<double>& B, double Target) {
    std::vector<double> R;
    for (size_t I = 0; I < A.size() && I < B.size(); ++I) R.push_back(B[I] > 0 ? A[I] / B[I] : 0);
    const double Median = benchdb::Median(R);
    const bool Ok = Median <= Target;
    if (!Ok) ++g_missed;
    std::printf("%-40s %7.3f s / %7.3f s  ratio %.2f (min %.2f, max %.2f)  target %.2f  %s\n", What,
                benchdb::Median(A), benchdb::Median(B), Median, *std::min_element(R.begin(), R.end()),
                *std::max_element(R.begin(), R.end()), Target, Ok ? "ok" : "over target");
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
    std::vector<double> T10, T40, TDoc;
    int Pages10 = 0, Pages40 = 0;
    double Layout10 = 0, Layout40 = 0;
    TimePrint(Small, OwnPdf, Pages10, Layout10);  // warm-up
    const int Rounds = 5;
    for (int R = 0; R < Rounds; ++R) {
        T10.push_back(TimePrint(Small, OwnPdf, Pages10, Layout10));
        T40.push_back(TimePrint(Large, OwnPdf, Pages40, Layout40));
        TDoc.push_back(TimeDocument(LargeText, Pdf));
        std::printf(
            "round %d: 10,000 lines %.3f s (layout %.3f s, %d pages), 40,000 lines %.3f s "
            "(layout %.3f s, %d pages), QTextDocument %.3f s\n",
            R + 1, T10.back(), Layout10, Pages10, T40.back(), Layout40, Pages40, TDoc.back());
    }
    GlobalMainWindow = nullptr;
    Line("print 40,000 / 10,000 lines", T40, T10, 5.0);
    Line("PrintSource + pages / QTextDocument::print", T40, TDoc, 2.0);
    return g_missed ? 1 : 0;
}
