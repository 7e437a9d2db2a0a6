#pragma once
// The printing layer: the current printer and its measures (TkxPrinter, one instance
// GlobalPrinter), and a print job recorded as pages (TkxPrintdata). Pages are pictures drawn in
// printer pixels; the preview shows them and the printer plays them, as often as the copies
// need.

#include <QFont>
#include <QPicture>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "platform/exception.h"

class QPainter;
class QPrinter;

struct TSizeI {
    int Width = 0;
    int Height = 0;
};
struct TSizeD {
    double Width = 0;
    double Height = 0;
};
struct TDotsPerInch {
    int cx = 0;
    int cy = 0;
};

class TkxPrinter {
public:
    TkxPrinter();
    ~TkxPrinter();
    TkxPrinter(const TkxPrinter&) = delete;
    TkxPrinter& operator=(const TkxPrinter&) = delete;

    // The printers offered: the system's printers, then the PDF entry.
    static QStringList PrinterNames();
    static QString PdfPrinterName();

    // The current printer, made on first use: the system's default printer, else the PDF entry.
    QPrinter& Printer();
    // Index into PrinterNames(); writing another index selects that printer with its defaults.
    int PrinterIndex();
    void SetPrinterIndex(int Index);
    // The current printer writes a PDF file.
    bool IsPdf();
    // 0 portrait, 1 landscape, passed through to the printer.
    int Orientation();
    void SetOrientation(int Value);

    // Reads every measure below from the current printer. The printer's page margins are its
    // unprintable edges; drawing starts at the corner of the printable area.
    void Refresh();

    QString Device() const { return FDevice; }
    QString Driver() const { return FDriver; }
    QString Port() const { return FPort; }
    TDotsPerInch DPI() const { return FDPI; }
    TSizeI PrintableSize() const { return FPrintableSize; }
    TSizeI PaperSize() const { return FPaperSize; }
    int LeftMargin() const { return FLeftMargin; }
    int TopMargin() const { return FTopMargin; }
    int RightMargin() const { return FRightMargin; }
    int BottomMargin() const { return FBottomMargin; }
    TSizeD MMPrintableSize() const { return FMMPrintableSize; }
    TSizeD MMPaperSize() const { return FMMPaperSize; }
    double MMLeftMargin() const { return FMMLeftMargin; }
    double MMTopMargin() const { return FMMTopMargin; }
    double MMRightMargin() const { return FMMRightMargin; }
    double MMBottomMargin() const { return FMMBottomMargin; }
    int ScaleFactor() const { return FScaleFactor; }
    TSizeD ScaledPrintableSize() const { return FScaledPrintableSize; }
    TSizeD ScaledPaperSize() const { return FScaledPaperSize; }
    double ScaledLeftMargin() const { return FScaledLeftMargin; }
    double ScaledTopMargin() const { return FScaledTopMargin; }
    double ScaledRightMargin() const { return FScaledRightMargin; }
    double ScaledBottomMargin() const { return FScaledBottomMargin; }
    bool SupportColor() const { return FSupportColor; }
    bool SupportCollate() const { return FSupportCollate; }
    bool SupportCopies() const { return FSupportCopies; }
    int MaxCopies() const { return FMaxCopies; }

    // Millimetres to printer pixels, to the nearest integer (a half to the even neighbour).
    int MMToDPIX(double MMValue) const;
    int MMToDPIY(double MMValue) const;
    double DPIXToMM(int DPIValue) const;
    double DPIYToMM(int DPIValue) const;
    double ScreenToPrinterRate() const;
    double PrinterToScreenRate() const;
    // The paper less each margin, a margin never smaller than the unprintable edge.
    int GetPrintableWidth(double MMLeftMargin, double MMRightMargin) const;
    int GetPrintableHeight(double MMTopMargin, double MMBottomMargin) const;

    // Font at PointSize for this printer's vertical resolution. The size is kept in pixels, so
    // it stays the same on a page and wherever the page is played.
    QFont PrinterFont(const QFont& Font, double PointSize) const;

private:
    void SelectPrinter(int Index);

    std::unique_ptr<QPrinter> FPrinter;
    int FPrinterIndex = -1;
    QString FDevice, FDriver, FPort;
    TDotsPerInch FDPI;
    TSizeI FPrintableSize, FPaperSize;
    int FLeftMargin = 0, FTopMargin = 0, FRightMargin = 0, FBottomMargin = 0;
    TSizeD FMMPrintableSize, FMMPaperSize;
    double FMMLeftMargin = 0, FMMTopMargin = 0, FMMRightMargin = 0, FMMBottomMargin = 0;
    int FScaleFactor = 0;
    TSizeD FScaledPrintableSize, FScaledPaperSize;
    double FScaledLeftMargin = 0, FScaledTopMargin = 0, FScaledRightMargin = 0, FScaledBottomMargin = 0;
    bool FSupportColor = false, FSupportCollate = false, FSupportCopies = false;
    int FMaxCopies = 0;
};

// Made by InitializeControls; lives for the whole run.
extern TkxPrinter* GlobalPrinter;

class TkxPrintdataError : public EKxException {
public:
    using EKxException::EKxException;
};

// One page, drawn in the pixels of a printer of DpiX x DpiY. Play draws it on any device at
// that device's own resolution, with the painter's clipping off meanwhile, so the title and
// page-number bands outside the text frame show.
class TMetafileEx : public QPicture {
public:
    TMetafileEx(int DpiX, int DpiY) : FDpiX(DpiX), FDpiY(DpiY) {}
    // At is in the device pixels of P.
    void Play(QPainter& P, QPointF At) const;

private:
    int FDpiX, FDpiY;
};

class TkxPrintdata {
public:
    // Printer: whose resolution the pages take (null: GlobalPrinter).
    explicit TkxPrintdata(TkxPrinter* Printer = nullptr);
    ~TkxPrintdata();
    TkxPrintdata(const TkxPrintdata&) = delete;
    TkxPrintdata& operator=(const TkxPrintdata&) = delete;

    // Drops the pages of the last job and opens the first page of a new one.
    void BeginDoc();
    // Completes the page being drawn and opens another, which takes over font, pen and brush.
    void NewPage();
    // Completes the last page.
    void EndDoc();
    bool Printing() const { return FPrinting; }
    // The painter of the page being drawn.
    QPainter& Canvas();
    // A finished page; EListIndexError outside 0..PageCount()-1.
    const TMetafileEx& GetPage(int Index) const;
    // Pages so far, the one being drawn included.
    int PageCount() const { return int(FPages.size()); }

private:
    TkxPrinter& Printer() const;

    TkxPrinter* FPrinter;
    bool FPrinting = false;
    std::vector<std::unique_ptr<TMetafileEx>> FPages;
    std::unique_ptr<QPainter> FCanvas;
};
