/*
 * Wraps a QPrinter with measures in dots and millimetres, and records print pages as pictures that
 * can be played later. The QPrinter is created on first use, and Refresh copies its resolution,
 * paper size and margins into fields that the conversion methods read. A print job runs from
 * BeginDoc through NewPage to EndDoc, with one painter open on the latest page; finished pages can
 * be fetched after EndDoc.
 */
#include "controls/kxprinter.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

#include "controls/kxstdctl.h"

using namespace Qt::Literals::StringLiterals;

// Print data created without a printer of its own falls back to this one, so it must be set before
// such an object is used.
TkxPrinter* GlobalPrinter = nullptr;

TkxPrinter::TkxPrinter() = default;
TkxPrinter::~TkxPrinter() = default;

QStringList TkxPrinter::PrinterNames() {
    QStringList Names = QPrinterInfo::availablePrinterNames();
    // The PDF entry is appended last, and SelectPrinter recognises it by that position.
    Names << PdfPrinterName();
    return Names;
}

QString TkxPrinter::PdfPrinterName() {
    return u"PDF ファイル"_s;
}

QPrinter& TkxPrinter::Printer() {
    if (!FPrinter) {
        const QStringList Names = PrinterNames();
        const int Default = Names.indexOf(QPrinterInfo::defaultPrinterName());
        // Without a usable default printer the PDF entry is chosen. With two printers and PDF as
        // index 2, a default found at 1 gives 1 and a missing one gives 2.
        SelectPrinter(Default >= 0 && Default < Names.size() - 1 ? Default : Names.size() - 1);
    }
    return *FPrinter;
}

int TkxPrinter::PrinterIndex() {
    // Called for its side effect: it selects a printer if none is chosen yet, which sets
    // FPrinterIndex.
    Printer();
    return FPrinterIndex;
}

void TkxPrinter::SetPrinterIndex(int Index) {
    if (Index != PrinterIndex()) SelectPrinter(Index);
}

void TkxPrinter::SelectPrinter(int Index) {
    const QStringList Names = PrinterNames();
    // The check comes before anything is replaced, so a bad index leaves the current printer in
    // place. A valid one creates a new QPrinter, and the measures keep their former values until
    // Refresh is called.
    if (Index < 0 || Index >= Names.size()) throw EListIndexError(Index);
    if (Index == Names.size() - 1) {
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        FPrinter->setOutputFormat(QPrinter::PdfFormat);
    } else {
        FPrinter =
            std::make_unique<QPrinter>(QPrinterInfo::printerInfo(Names[Index]), QPrinter::HighResolution);
    }
    // The page margins stand for the unprintable edges of the device.
    FPrinter->setPageMargins(FPrinter->pageLayout().minimumMargins(), FPrinter->pageLayout().units());
    FPrinterIndex = Index;
}

bool TkxPrinter::IsPdf() {
    return Printer().outputFormat() == QPrinter::PdfFormat;
}

int TkxPrinter::Orientation() {
    return Printer().pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
}

void TkxPrinter::SetOrientation(int Value) {
    Printer().setPageOrientation(Value == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TkxPrinter::Refresh() {
    QPrinter& P = Printer();
    FDevice = IsPdf() ? PdfPrinterName() : P.printerName();
    FDriver = IsPdf() ? u"PDF"_s : QString();
    FPort = P.outputFileName();
    // The resolution must be read before the millimetre values below, whose conversions divide by
    // it.
    FDPI = {P.logicalDpiX(), P.logicalDpiY()};
    const QPageLayout Layout = P.pageLayout();
    const QRect Paper = Layout.fullRectPixels(P.resolution());
    const QRect Printable = Layout.paintRectPixels(P.resolution());
    FPaperSize = {Paper.width(), Paper.height()};
    FPrintableSize = {Printable.width(), Printable.height()};
    FLeftMargin = Printable.left();
    FTopMargin = Printable.top();
    // The far margins are what remains of the paper: 4960 dots wide, 4800 printable and 80 on the
    // left leave 80 on the right.
    FRightMargin = FPaperSize.Width - FPrintableSize.Width - FLeftMargin;
    FBottomMargin = FPaperSize.Height - FPrintableSize.Height - FTopMargin;
    FMMPaperSize = {DPIXToMM(FPaperSize.Width), DPIYToMM(FPaperSize.Height)};
    FMMPrintableSize = {DPIXToMM(FPrintableSize.Width), DPIYToMM(FPrintableSize.Height)};
    FMMLeftMargin = DPIXToMM(FLeftMargin);
    FMMTopMargin = DPIYToMM(FTopMargin);
    FMMRightMargin = DPIXToMM(FRightMargin);
    FMMBottomMargin = DPIYToMM(FBottomMargin);
    // No driver scaling here: the scaled values are the millimetre values.
    FScaleFactor = 100;
    FScaledPaperSize = FMMPaperSize;
    FScaledPrintableSize = FMMPrintableSize;
    FScaledLeftMargin = FMMLeftMargin;
    FScaledTopMargin = FMMTopMargin;
    FScaledRightMargin = FMMRightMargin;
    FScaledBottomMargin = FMMBottomMargin;
    // PDF output counts as colour without asking the printer information.
    FSupportColor = IsPdf() || QPrinterInfo(P).supportedColorModes().contains(QPrinter::Color);
    // A device that makes copies also collates them; without it the program repeats pages.
    FSupportCopies = P.supportsMultipleCopies();
    FSupportCollate = FSupportCopies;
    FMaxCopies = 999;
}

int TkxPrinter::MMToDPIX(double MMValue) const {
    // At 600 dpi, 10 mm gives 600 * 10 / 25.4 = 236.2, rounded to 236 dots.
    return RoundToInt32(FDPI.cx * MMValue / 25.4);
}

int TkxPrinter::MMToDPIY(double MMValue) const {
    return RoundToInt32(FDPI.cy * MMValue / 25.4);
}

double TkxPrinter::DPIXToMM(int DPIValue) const {
    // Returns 0 while no resolution has been read, avoiding a division by zero. 300 dots at 600
    // dpi are 12.7 mm.
    return FDPI.cx ? double(DPIValue) / FDPI.cx * 25.4 : 0;
}

double TkxPrinter::DPIYToMM(int DPIValue) const {
    return FDPI.cy ? double(DPIValue) / FDPI.cy * 25.4 : 0;
}

double TkxPrinter::ScreenToPrinterRate() const {
    // The screen is taken as 96 dpi, so a 600 dpi printer gives 6.25. The vertical resolution
    // serves for both directions.
    return FDPI.cy / 96.0;
}

double TkxPrinter::PrinterToScreenRate() const {
    return FDPI.cy ? 96.0 / FDPI.cy : 0;
}

int TkxPrinter::GetPrintableWidth(double MMLeftMargin, double MMRightMargin) const {
    // A requested margin smaller than the device's own is raised to it. On paper 4960 dots wide at
    // 600 dpi with device margins of 80, asking for 10 mm each side leaves 4960 - 236 - 236 =
    // 4488, and asking for 0 leaves 4800.
    return FPaperSize.Width - std::max(MMToDPIX(MMLeftMargin), FLeftMargin) -
           std::max(MMToDPIX(MMRightMargin), FRightMargin);
}

int TkxPrinter::GetPrintableHeight(double MMTopMargin, double MMBottomMargin) const {
    return FPaperSize.Height - std::max(MMToDPIY(MMTopMargin), FTopMargin) -
           std::max(MMToDPIY(MMBottomMargin), FBottomMargin);
}

QFont TkxPrinter::PrinterFont(const QFont& Font, double PointSize) const {
    QFont F(Font);
    // A point is 1/72 inch, so 9 points at 600 dpi are 75 pixels. Qt does not accept a pixel size
    // of 0 or less, hence the minimum of 1.
    F.setPixelSize(std::max(1, RoundToInt32(PointSize * FDPI.cy / 72.0)));
    return F;
}

void TMetafileEx::Play(QPainter& P, QPointF At) const {
    // A picture plays scaled from its own resolution to the device's; the page's pixels are
    // the printer's, so scale from those instead.
    P.save();
    P.setClipping(false);
    P.translate(At);
    // This cancels the scaling done by drawPicture. For a page recorded at 600 dpi, a picture
    // resolution of 96 and a 600 dpi device, 96 / 600 times 600 / 96 is 1, so one recorded pixel
    // covers one device pixel.
    P.scale(double(logicalDpiX()) / FDpiX, double(logicalDpiY()) / FDpiY);
    P.drawPicture(0, 0, *this);
    P.restore();
}

TkxPrintdata::TkxPrintdata(TkxPrinter* Printer) : FPrinter(Printer) {}

TkxPrintdata::~TkxPrintdata() {
    // The painter has to end while the page picture it draws on still exists.
    if (FCanvas) FCanvas->end();
}

TkxPrinter& TkxPrintdata::Printer() const {
    return FPrinter ? *FPrinter : *GlobalPrinter;
}

void TkxPrintdata::BeginDoc() {
    if (FPrinting) throw TkxPrintdataError(u"既に印刷が開始されています。"_s);
    FPages.clear();
    // Set before NewPage, which throws while no job is running.
    FPrinting = true;
    NewPage();
}

void TkxPrintdata::NewPage() {
    if (!FPrinting) throw TkxPrintdataError(u"印刷が開始されていません。"_s);
    TkxPrinter& Pr = Printer();
    // A resolution of 0 means the printer has not been read yet; the page and its font need real
    // values.
    if (Pr.DPI().cy <= 0) Pr.Refresh();
    FPages.push_back(std::make_unique<TMetafileEx>(Pr.DPI().cx, Pr.DPI().cy));
    auto Canvas = std::make_unique<QPainter>(FPages.back().get());
    // A new painter starts with Qt's defaults, so the font, pen, brush and modes are carried over
    // from the previous page, whose painter is then ended to complete its picture. The first page
    // gets a 9 point font.
    if (FCanvas) {
        Canvas->setFont(FCanvas->font());
        Canvas->setPen(FCanvas->pen());
        Canvas->setBrush(FCanvas->brush());
        Canvas->setCompositionMode(FCanvas->compositionMode());
        Canvas->setLayoutDirection(FCanvas->layoutDirection());
        FCanvas->end();
    } else {
        Canvas->setFont(Pr.PrinterFont(QFont(), 9));
    }
    FCanvas = std::move(Canvas);
}

void TkxPrintdata::EndDoc() {
    if (!FPrinting) throw TkxPrintdataError(u"印刷が開始されていません。"_s);
    FCanvas->end();
    FCanvas.reset();
    FPrinting = false;
}

QPainter& TkxPrintdata::Canvas() {
    if (!FPrinting) throw TkxPrintdataError(u"印刷が開始されていません。"_s);
    // The reference holds until the next NewPage or EndDoc, which destroy this painter, so fetch
    // it again after either.
    return *FCanvas;
}

const TMetafileEx& TkxPrintdata::GetPage(int Index) const {
    // The last page's picture is complete only once EndDoc has ended its painter.
    if (FPrinting) throw TkxPrintdataError(u"印刷が完了していません。"_s);
    if (Index < 0 || Index >= PageCount()) throw EListIndexError(Index);
    return *FPages[size_t(Index)];
}
