// The printer's measures and the print job's states, on a PDF printer of chosen resolution
// and edges.

#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <functional>

#include "controls/kxprinter.h"

namespace {

// A PDF printer at Dpi with an unprintable edge of EdgeMM on every side.
void MakePdfPrinter(TkxPrinter& P, int Dpi, double EdgeMM) {
    P.SetPrinterIndex(TkxPrinter::PrinterNames().indexOf(TkxPrinter::PdfPrinterName()));
    P.Printer().setResolution(Dpi);
    P.Printer().setPageMargins(QMarginsF(EdgeMM, EdgeMM, EdgeMM, EdgeMM), QPageLayout::Millimeter);
    P.Refresh();
}

template <typename E>
QString RaisedText(const std::function<void()>& Work) {
    try {
        Work();
    } catch (const E& Error) {
        return Error.Message();
    }
    return u"(nothing raised)"_qs;
}

}  // namespace

TEST(PrintLayer, MillimetresAndPixelsAt600Dpi) {
    TkxPrinter P;
    MakePdfPrinter(P, 600, 0);
    EXPECT_EQ(P.DPI().cx, 600);
    EXPECT_EQ(P.MMToDPIX(25.4), 600);
    EXPECT_EQ(P.MMToDPIX(10), 236);  // 236.22
    EXPECT_EQ(P.MMToDPIY(10), 236);
    EXPECT_DOUBLE_EQ(P.DPIXToMM(600), 25.4);
    // A4 at 600 DPI, the PDF entry without copies of its own.
    EXPECT_NEAR(P.MMPaperSize().Width, 210, 0.5);
    EXPECT_EQ(P.ScaleFactor(), 100);
    EXPECT_FALSE(P.SupportCopies());
    EXPECT_EQ(P.MaxCopies(), 999);
}

TEST(PrintLayer, MarginsNeverCutIntoTheUnprintableEdge) {
    TkxPrinter P;
    MakePdfPrinter(P, 600, 4);
    const int Edge = P.MMToDPIX(4);
    // Paper and edges come in whole points: a pixel or two off the millimetres.
    EXPECT_NEAR(P.LeftMargin(), Edge, 3);
    EXPECT_NEAR(P.RightMargin(), Edge, 3);
    EXPECT_EQ(P.PrintableSize().Width, P.PaperSize().Width - P.LeftMargin() - P.RightMargin());
    // 0 mm still leaves the edge; a wider margin replaces it.
    EXPECT_EQ(P.GetPrintableWidth(0, 0), P.PaperSize().Width - P.LeftMargin() - P.RightMargin());
    EXPECT_EQ(P.GetPrintableWidth(20, 0), P.PaperSize().Width - P.MMToDPIX(20) - P.RightMargin());
    EXPECT_EQ(P.GetPrintableHeight(0, 30), P.PaperSize().Height - P.TopMargin() - P.MMToDPIY(30));
}

TEST(PrintLayer, JobStatesRaiseTheirTexts) {
    TkxPrinter P;
    MakePdfPrinter(P, 300, 0);
    TkxPrintdata D(&P);
    EXPECT_EQ(RaisedText<TkxPrintdataError>([&] { D.NewPage(); }), u"印刷が開始されていません。"_qs);
    EXPECT_EQ(RaisedText<TkxPrintdataError>([&] { D.EndDoc(); }), u"印刷が開始されていません。"_qs);
    EXPECT_EQ(RaisedText<TkxPrintdataError>([&] { D.Canvas(); }), u"印刷が開始されていません。"_qs);

    D.BeginDoc();
    D.Canvas().drawText(10, 10, u"A"_qs);
    D.NewPage();
    EXPECT_EQ(D.PageCount(), 2);
    // A second BeginDoc leaves the job as it was.
    EXPECT_EQ(RaisedText<TkxPrintdataError>([&] { D.BeginDoc(); }), u"既に印刷が開始されています。"_qs);
    EXPECT_EQ(D.PageCount(), 2);
    EXPECT_EQ(RaisedText<TkxPrintdataError>([&] { D.GetPage(0); }), u"印刷が完了していません。"_qs);
    D.EndDoc();

    EXPECT_NO_THROW(D.GetPage(1));
    EXPECT_THROW(D.GetPage(2), EListIndexError);
    EXPECT_THROW(D.GetPage(-1), EListIndexError);
    // The next job starts from no pages.
    D.BeginDoc();
    EXPECT_EQ(D.PageCount(), 1);
    D.EndDoc();
}

TEST(PrintLayer, NextPageKeepsTheFontAtPrinterPixels) {
    TkxPrinter P;
    MakePdfPrinter(P, 600, 0);
    TkxPrintdata D(&P);
    D.BeginDoc();
    EXPECT_EQ(D.Canvas().font().pixelSize(), 75);  // 9 pt at 600 DPI
    D.Canvas().setFont(P.PrinterFont(QFont(u"Noto Sans Mono CJK JP"_qs), 12));
    D.NewPage();
    EXPECT_EQ(D.Canvas().font().pixelSize(), 100);
    EXPECT_EQ(D.Canvas().font().family(), u"Noto Sans Mono CJK JP"_qs);
    D.EndDoc();
}
