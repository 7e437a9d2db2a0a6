#pragma once
// Printing on a test main window into the PDF entry: the print options of the test, the PDF
// file in the test's own folder, and the print dialog and preview driven through their real
// modal loops.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

#include "controls/fprint.h"
#include "controls/kxprinter.h"
#include "core/kxsub_records.h"
#include "fakemainwindow.h"
#include "modalsteps.h"
#include "pdfread.h"

namespace kxtest {

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedOption = GlobalPrintOption;
        GlobalPrintOption.Orientation = poPortrait;
        GlobalPrintOption.MMLeftMargin = 20;
        GlobalPrintOption.MMTopMargin = 20;
        GlobalPrintOption.MMRightMargin = 20;
        GlobalPrintOption.MMBottomMargin = 20;
        GlobalPrintOption.FontName = u"Noto Sans Mono CJK JP"_qs;
        GlobalPrintOption.FontSize = 10;
        GlobalPrinter->SetPrinterIndex(TkxPrinter::PrinterNames().indexOf(TkxPrinter::PdfPrinterName()));
        GlobalPrinter->Refresh();
        PdfFile = Temp.path() + u"/out.pdf"_qs;
        TfrmPrint::SetPrintFileNameHook([this](QWidget*, const QString& DocName) {
            AskedDocNames << DocName;
            return PdfFile;
        });
        Main.resize(800, 600);
        Main.show();
    }
    void TearDown() override {
        TfrmPrint::SetPrintFileNameHook({});
        GlobalPrintOption = SavedOption;
    }

    using TStep = TModalStep;
    static void Drive(const QList<TStep>& Steps, const std::function<void()>& Work) {
        DriveModalSteps(Steps, Work);
    }

    // The print procedure of Texts, each a source of its own.
    static std::function<void()> PrintTexts(const QList<QStringList>& Texts, const QString& Title,
                                            bool Reset) {
        return [=] {
            TfrmPrint::BeginPrint();
            try {
                for (const QStringList& T : Texts) TfrmPrint::PrintSource(Title, T, Reset);
            } catch (...) {
                TfrmPrint::EndPrint();
                throw;
            }
            TfrmPrint::EndPrint();
        };
    }

    // Numbered lines "L0001" … "Lnnnn".
    static QStringList NumberedLines(int Count, int First = 1) {
        QStringList Lines;
        for (int I = First; I < First + Count; ++I) Lines << u"L%1"_qs.arg(I, 4, 10, QLatin1Char('0'));
        return Lines;
    }

    // Prints through the dialog's print button after Setup; the pages as pdftotext reads them.
    QList<QStringList> PrintViaDialog(const QString& Title, const std::function<void()>& Proc,
                                      const std::function<void(TfrmPrint*)>& Setup = {}) {
        QFile::remove(PdfFile);
        Drive({[&](QWidget* W) {
                  auto* F = qobject_cast<TfrmPrint*>(W);
                  ASSERT_TRUE(F);
                  if (Setup) Setup(F);
                  F->btnOk->click();
              }},
              [&] { TfrmPrint::ShowWindow(Title, Proc); });
        return PdfPages(PdfFile);
    }

    // Lines of body text on a full untitled page.
    int LinesPerPage() {
        const QList<QStringList> Pages =
            PrintViaDialog(QString(), PrintTexts({NumberedLines(400)}, QString(), true));
        return Pages.isEmpty() ? 0 : int(Pages[0].size()) - 1;  // less the page number
    }

    QTemporaryDir Temp;
    QString PdfFile;
    QStringList AskedDocNames;
    TkxPrintOption SavedOption;
    TFakeMainWindow Main;
};

}  // namespace kxtest
