// Page layout and printing through the print dialog into the PDF entry, read back with
// poppler-utils.

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "controls/kxstdctl.h"
#include "core/kxsub_msg.h"
#include "print_fixture.h"

using kxtest::PrintTest;

namespace {

// The first body line of each page (after the title line when Titled).
QStringList FirstLines(const QList<QStringList>& Pages, bool Titled) {
    // A page with too few lines gives an empty string instead of being skipped, so entry N of the
    // result still belongs to page N. A titled page needs two lines before index 1 may be read.
    QStringList R;
    for (const QStringList& P : Pages) R << (P.size() > (Titled ? 1 : 0) ? P[Titled ? 1 : 0] : QString());
    return R;
}

// Relies on the page number being the last line read back from a page; a blank page gives an empty
// entry and keeps the positions aligned.
QStringList PageNumbers(const QList<QStringList>& Pages) {
    QStringList R;
    for (const QStringList& P : Pages) R << (P.isEmpty() ? QString() : P.last());
    return R;
}

}  // namespace

// Each source has K + 1 lines and so takes two pages; two sources make four. With Reset the count
// starts again at the second source (1 2 1 2), without it the count runs on (1 2 3 4).
TEST_F(PrintTest, PageNumbersRestartOnlyWithReset) {
    const int K = LinesPerPage();
    ASSERT_GT(K, 10);
    const QStringList TwoPages = NumberedLines(K + 1);
    struct {
        bool Reset;
        QStringList Numbers;
    } Cases[] = {{true, {u"1"_qs, u"2"_qs, u"1"_qs, u"2"_qs}}, {false, {u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs}}};
    for (const auto& C : Cases) {
        const auto Pages = PrintViaDialog(u"T"_qs, PrintTexts({TwoPages, TwoPages}, u"T"_qs, C.Reset));
        EXPECT_EQ(PageNumbers(Pages), C.Numbers) << "reset " << C.Reset;
        // Stops before the page list is indexed, since a missing page would otherwise be read out
        // of range.
        ASSERT_EQ(Pages.size(), 4);
        EXPECT_EQ(Pages[0].first(), u"T"_qs);
        // K was measured on untitled pages, and the same K is expected under a title, so the title
        // line must not use up a body row. NumberedLines(1, K + 1)[0] is the single label of line
        // K + 1: with K = 50 it is "L0051".
        EXPECT_EQ(FirstLines(Pages, true), QStringList({u"L0001"_qs, NumberedLines(1, K + 1)[0], u"L0001"_qs,
                                                        NumberedLines(1, K + 1)[0]}));
    }
}

// Pins the page break from both sides: K lines fill one page, which reads back as K + 1 lines with
// its number, and one line more opens a second page.
TEST_F(PrintTest, FullPageStaysWholeAndTheCutStartsTheNextPage) {
    const int K = LinesPerPage();
    ASSERT_GT(K, 10);
    auto Pages = PrintViaDialog(QString(), PrintTexts({NumberedLines(K)}, QString(), true));
    ASSERT_EQ(Pages.size(), 1);
    EXPECT_EQ(Pages[0].size(), K + 1);

    Pages = PrintViaDialog(QString(), PrintTexts({NumberedLines(K + 1)}, QString(), true));
    ASSERT_EQ(Pages.size(), 2);
    EXPECT_EQ(Pages[1].first(), NumberedLines(1, K + 1)[0]);

    // The last line wraps: what does not fit on page 1 begins page 2.
    QStringList Text = NumberedLines(K - 1);
    // 20 times 5 characters plus "TAILWORD" gives 108 characters, wider than a row. The K - 1
    // short lines before it leave one free row, so the first part lands at index K - 1 and the
    // rest has to move on to page 2.
    QString Long = u"aaaa "_qs.repeated(20) + u"TAILWORD"_qs;
    Text << Long;
    Pages = PrintViaDialog(QString(), PrintTexts({Text}, QString(), true));
    ASSERT_EQ(Pages.size(), 2);
    ASSERT_EQ(Pages[0].size(), K + 1);
    EXPECT_TRUE(Pages[0][K - 1].startsWith(u"aaaa"_qs));
    EXPECT_TRUE(Pages[1].first().endsWith(u"TAILWORD"_qs));
    // Joining both parts proves that nothing is lost or printed twice at the cut. Spaces are left
    // out of the comparison because the break may fall on one.
    EXPECT_EQ(QString(Pages[0][K - 1] + Pages[1].first()).remove(u' '), Long.remove(u' '));
}

TEST_F(PrintTest, LongLinePrintsWholeAndAmpersandsAsTyped) {
    QString Long;
    // Each word takes 8 characters with its space, so w000000 to w024999 make up the 200000. The
    // running numbers make a lost, repeated or swapped row show up in the comparison.
    for (int I = 0; Long.size() < 200000; ++I) Long += u"w%1 "_qs.arg(I, 6, 10, QLatin1Char('0'));
    Long.truncate(200000);
    const QString Amp = u"'R&D' && x"_qs;
    const auto Pages = PrintViaDialog(QString(), PrintTexts({{Amp, Long}}, QString(), true));
    ASSERT_GT(Pages.size(), 5);
    EXPECT_EQ(Pages[0].first(), Amp);
    QString Body;
    // Drops the page number, the last line of each page, so that the body text joins up again
    // across page breaks.
    for (const QStringList& P : Pages) Body += P.mid(0, P.size() - 1).join(QString());
    Body.remove(u' ');
    QString Expected = Amp + Long;
    // remove() changes Expected in place, which is why the two constant texts are joined into a
    // copy first. Body lost its spaces above, so both sides are compared without them.
    EXPECT_EQ(Body, Expected.remove(u' '));
}

TEST_F(PrintTest, RangeAndCopiesChooseThePagesPrinted) {
    const int K = LinesPerPage();
    ASSERT_GT(K, 10);
    const QString A = u"L0001"_qs, B = NumberedLines(1, K + 1)[0];
    // 2 * K + 1 lines make three pages, the last one holding a single line.
    const auto Proc = PrintTexts({NumberedLines(2 * K + 1)}, QString(), true);

    // From page 2 with an open end.
    auto Pages = PrintViaDialog(QString(), Proc, [](TfrmPrint* F) {
        F->rdoRangeSelect->setChecked(true);
        F->txtRangeFrom->setText(u"2"_qs);
        // A 0 as the end of the range stands for the last page, so pages 2 and 3 of the three are
        // expected, still under their own numbers.
        F->txtRangeTo->setText(u"0"_qs);
    });
    EXPECT_EQ(PageNumbers(Pages), QStringList({u"2"_qs, u"3"_qs}));

    // The PDF entry makes no copies itself: the program repeats the document or each page.
    const auto TwoPages = PrintTexts({NumberedLines(K + 1)}, QString(), true);
    struct {
        // Collated copies repeat the whole document, A B A B A B; otherwise each page is repeated
        // before the next one, A A A B B B.
        bool Collate;
        QStringList Order;
    } Cases[] = {{true, {A, B, A, B, A, B}}, {false, {A, A, A, B, B, B}}};
    for (const auto& Case : Cases) {
        Pages = PrintViaDialog(QString(), TwoPages, [&](TfrmPrint* F) {
            F->txtCopies->setText(u"3"_qs);
            // The box is disabled while the dialog stands at its opening values; entering 3 copies
            // has to enable it at once.
            EXPECT_TRUE(F->chkCollate->isEnabled());
            F->chkCollate->setChecked(Case.Collate);
        });
        EXPECT_EQ(FirstLines(Pages, false), Case.Order) << "collate " << Case.Collate;
    }
}

TEST_F(PrintTest, JobTitleAndLeftMargin) {
    // The two titles go different ways: the one given to ShowWindow names the job, with a prefix,
    // while the one given to PrintTexts is printed as the first line of the page.
    const auto Pages =
        PrintViaDialog(u"選択したオブジェクト"_qs, PrintTexts({{u"LINE"_qs}}, u"s.t1"_qs, true));
    ASSERT_EQ(Pages.size(), 1);
    EXPECT_EQ(Pages[0], QStringList({u"s.t1"_qs, u"LINE"_qs, u"1"_qs}));
    EXPECT_EQ(kxtest::PdfInfo(PdfFile).value(u"Title"_qs), u"KXP24 - 選択したオブジェクト"_qs);
    // value(0) gives an empty string when the file name hook was never called, so the check fails
    // without reading out of range.
    EXPECT_EQ(AskedDocNames.value(0), u"KXP24 - 選択したオブジェクト"_qs);

    const int Dpi = 254;  // 10 pixels a millimetre
    const QImage Image = kxtest::PdfPageImage(PdfFile, 1, Dpi);
    ASSERT_FALSE(Image.isNull());
    // At 10 pixels a millimetre, ink starting at column 200 means 20.0 mm, the left margin set in
    // SetUp. The tolerance of 1 mm leaves room for the blank edge of the first glyph.
    EXPECT_NEAR(kxtest::FirstInkColumn(Image) / 10.0, 20.0, 1.0);
}

TEST_F(PrintTest, DialogRefusesTooManyCopiesAndKeepsOptions) {
    TkxMsgAnswerScope Answers;
    bool Printed = false;
    // A face that is not installed matches no entry of the font list, which is why the dialog
    // opens with nothing selected there.
    GlobalPrintOption.FontName = u"No Such Face"_qs;
    Drive({[&](QWidget* W) {
              auto* F = qobject_cast<TfrmPrint*>(W);
              ASSERT_TRUE(F);
              EXPECT_EQ(F->windowTitle(), u"印刷"_qs);
              EXPECT_EQ(F->cmbPrinterName->currentText(), TkxPrinter::PdfPrinterName());
              EXPECT_EQ(F->lstFontName->selectedItems().size(), 0);
              EXPECT_FALSE(F->txtRangeFrom->isEnabled());
              EXPECT_FALSE(F->chkCollate->isEnabled());
              // One more than the 999 copies the PDF entry allows. The refusal has to leave the
              // dialog open, because the same step goes on to correct the value and press OK
              // again.
              F->txtCopies->setText(u"1000"_qs);
              F->btnOk->click();
              EXPECT_TRUE(F->isVisible());
              EXPECT_EQ(Answers.Requests.value(0).Text, u"印刷部数の値を小さくして下さい。"_qs);
              // OK without a chosen face keeps the option's face; the margins are stored.
              F->txtCopies->setText(u"1"_qs);
              F->txtLeftMargin->setText(u"15"_qs);
              // A negative margin is accepted but stored as 0, as checked after the dialog has
              // closed.
              F->txtTopMargin->setText(u"-5"_qs);
              F->btnOk->click();
          }},
          [&] {
              TfrmPrint::ShowWindow(u"x"_qs, [&] {
                  Printed = true;
                  PrintTexts({{u"a"_qs}}, QString(), true)();
              });
          });
    EXPECT_TRUE(Printed);
    EXPECT_EQ(GlobalPrintOption.FontName, u"No Such Face"_qs);
    EXPECT_EQ(GlobalPrintOption.MMLeftMargin, 15);
    EXPECT_EQ(GlobalPrintOption.MMTopMargin, 0);

    // Cancel draws nothing.
    Printed = false;
    Drive({[](QWidget* W) { qobject_cast<TfrmPrint*>(W)->btnCancel->click(); }},
          [&] { TfrmPrint::ShowWindow(u"x"_qs, [&] { Printed = true; }); });
    EXPECT_FALSE(Printed);
}
