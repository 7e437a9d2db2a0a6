// The print preview over the main window's job, opened directly and from the print dialog.

#include <QAction>

#include "controls/fpreview.h"
#include "controls/kxstdctl.h"
#include "print_fixture.h"

using kxtest::PrintTest;

TEST_F(PrintTest, PreviewTurnsPagesAndStopsZoomAtItsBounds) {
    struct {
        int Lines;
        // Three lines fit on one page, so there is no next page to turn to; 400 lines run over
        // several.
        bool NextAtFirst;
    } Cases[] = {{3, false}, {400, true}};
    for (const auto& Case : Cases) {
        // ShowWindow takes no job as an argument: the pages must have been drawn and ended before
        // the preview opens.
        PrintTexts({NumberedLines(Case.Lines)}, QString(), true)();
        // Starts as true so that the false expected below can only come from ShowWindow.
        bool Result = true;
        Drive({[&](QWidget* W) {
                  auto* F = qobject_cast<TfrmPreview*>(W);
                  ASSERT_TRUE(F);
                  EXPECT_EQ(F->windowTitle(), u"印刷プレビュー"_qs);
                  // The main window is hidden while the preview is up and must be back once
                  // ShowWindow returns.
                  EXPECT_FALSE(Main.isVisible());
                  EXPECT_FALSE(F->actPrevPage->isEnabled());
                  EXPECT_EQ(F->actNextPage->isEnabled(), Case.NextAtFirst);
                  if (Case.NextAtFirst) {
                      F->actNextPage->trigger();
                      EXPECT_EQ(F->Page(), 2);
                      EXPECT_TRUE(F->actPrevPage->isEnabled());
                      return;
                  }
                  // More presses than needed do no harm: at the bound the action is disabled, and
                  // triggering a disabled QAction does nothing. The same holds for the presses
                  // down to 0.5.
                  for (int I = 0; I < 5; ++I) F->actZoomUp->trigger();
                  EXPECT_DOUBLE_EQ(F->Rate(), 2.0);
                  EXPECT_FALSE(F->actZoomUp->isEnabled());
                  for (int I = 0; I < 8; ++I) F->actZoomDown->trigger();
                  EXPECT_DOUBLE_EQ(F->Rate(), 0.5);
                  EXPECT_FALSE(F->actZoomDown->isEnabled());
                  EXPECT_TRUE(F->actZoomUp->isEnabled());
                  F->actExit->trigger();
              }},
              [&] { Result = TfrmPreview::ShowWindow(); });
        EXPECT_FALSE(Result);
        EXPECT_TRUE(Main.isVisible());
    }
}

TEST_F(PrintTest, MainWindowReturnsWhenRenderingRaises) {
    // A job still being drawn has no pages to show.
    TfrmPrint::BeginPrint();
    // Called between BeginPrint and EndPrint on purpose. The exception must not leave the main
    // window hidden, and EndPrint afterwards closes the job the test opened.
    EXPECT_THROW(TfrmPreview::ShowWindow(), TkxPrintdataError);
    EXPECT_TRUE(Main.isVisible());
    TfrmPrint::EndPrint();
}

// Three dialogs follow one another, a step for each: print dialog, preview, print dialog again.
// The values typed into the first must come back in the third.
TEST_F(PrintTest, PrintFromPreviewReopensTheDialogWithTheStoredValues) {
    int Drawn = 0;
    const auto Proc = [&] {
        ++Drawn;
        PrintTexts({{u"x"_qs}}, QString(), true)();
    };
    QFile::remove(PdfFile);
    Drive({[](QWidget* W) {
               auto* F = qobject_cast<TfrmPrint*>(W);
               ASSERT_TRUE(F);
               F->txtLeftMargin->setText(u"15"_qs);
               F->SetOrientationIndex(1);
               F->btnPreview->click();
           },
           [](QWidget* W) {
               auto* F = qobject_cast<TfrmPreview*>(W);
               ASSERT_TRUE(F);
               F->actPrint->trigger();
           },
           [](QWidget* W) {
               auto* F = qobject_cast<TfrmPrint*>(W);
               ASSERT_TRUE(F);
               EXPECT_EQ(F->txtLeftMargin->text(), u"15"_qs);
               EXPECT_EQ(F->OrientationIndex(), 1);
               F->btnCancel->click();
           }},
          [&] { TfrmPrint::ShowWindow(QString(), Proc); });
    // The drawing done for the preview is the sole one, since the reopened dialog is cancelled
    // before it prints. For the same reason no PDF file appears.
    EXPECT_EQ(Drawn, 1);
    EXPECT_FALSE(QFile::exists(PdfFile));
    // The margin and orientation were stored when the preview was opened, so the later Cancel does
    // not take them back.
    EXPECT_EQ(GlobalPrintOption.MMLeftMargin, 15);
    EXPECT_EQ(GlobalPrintOption.Orientation, poLandscape);
    EXPECT_TRUE(Main.isVisible());
}
