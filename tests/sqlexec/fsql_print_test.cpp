// The SQL window's printing on a real main window: the output menu, and the editor text
// printed untitled into the PDF entry.

#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "controls/fprint.h"
#include "controls/kxmemo.h"
#include "controls/kxprinter.h"
#include "core/kxsub_records.h"
#include "fsql_fixture.h"
#include "modalsteps.h"
#include "pdfread.h"
#include "platform/ui/actionlist.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Prints to a PDF file in the test's own temporary folder, with a fixed font and size, so the
// tests can read back what was printed. The print options and the file name hook are global, so
// they are set only once the base window exists and are put back before the base class tears down.
class SqlPrint : public kxtest::SqlWindowTest {
protected:
    void SetUp() override {
        SqlWindowTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked again here.
        if (HasFatalFailure() || !Main) return;
        SavedPrint = GlobalPrintOption;
        GlobalPrintOption.FontName = u"Noto Sans Mono CJK JP"_s;
        GlobalPrintOption.FontSize = 10;
        GlobalPrinter->SetPrinterIndex(TkxPrinter::PrinterNames().indexOf(TkxPrinter::PdfPrinterName()));
        PdfFile = Temp.path() + u"/sql.pdf"_s;
        TfrmPrint::SetPrintFileNameHook([this](QWidget*, const QString&) { return PdfFile; });
    }
    void TearDown() override {
        // The hook captures this fixture, so it must not outlive the test.
        TfrmPrint::SetPrintFileNameHook({});
        GlobalPrintOption = SavedPrint;
        SqlWindowTest::TearDown();
    }
    // Refreshes the actions at once, so the enabled states checked next match the text just set.
    static void Update(TfrmSQL* W) { W->actObject->UpdateActions(); }

    TkxPrintOption SavedPrint;
    QString PdfFile;
};

TEST_F(SqlPrint, OutputMenuFollowsTheEditorText) {
    KX_REQUIRE_SERVER();
    TfrmSQL* W = Open(Logon(u"public"_s));
    ASSERT_TRUE(W);
    EXPECT_FALSE(W->btnOutput->isHidden());
    EXPECT_EQ(W->btnOutput->menu(), W->popOutput);
    EXPECT_EQ(W->popOutput->actions(), QList<QAction*>({W->actPrint, W->actSave}));
    W->fraMemo->txtSQL->Lines.SetText(QString());
    Update(W);
    EXPECT_FALSE(W->actOutput->isEnabled());
    // Empty text disables only the output action; the print entry keeps its own state.
    EXPECT_TRUE(W->actPrint->isEnabled());
    W->fraMemo->txtSQL->Lines.SetText(u"SELECT 1"_s);
    Update(W);
    EXPECT_TRUE(W->actOutput->isEnabled());
}

TEST_F(SqlPrint, PrintsTheEditorLinesUntitledFromPageOne) {
    KX_REQUIRE_SERVER();
    TfrmSQL* W = Open(Logon(u"public"_s));
    ASSERT_TRUE(W);
    // Quotes, doubled quotes, an ampersand and dollar signs must all reach the page unchanged.
    const QStringList Lines = {u"SELECT 'R&D' AS \"Mixed \"\"Case\"\"\", a"_s, u"FROM \"s.t\" -- $$body$$"_s,
                               u"WHERE \"a b\" = 1"_s};
    W->fraMemo->txtSQL->Lines.SetText(Lines.join(u"\r\n"_s));
    // The dialog is modal, so the step that presses OK is handed over together with the call that
    // triggers printing.
    kxtest::DriveModalSteps({[&](QWidget* Dialog) {
                                auto* F = qobject_cast<TfrmPrint*>(Dialog);
                                ASSERT_TRUE(F);
                                F->btnOk->click();
                            }},
                            [&] { W->actPrint->trigger(); });
    const QList<QStringList> Pages = kxtest::PdfPages(PdfFile);
    ASSERT_EQ(Pages.size(), 1);
    // Three editor lines plus the page number "1" give four entries.
    EXPECT_EQ(Pages[0], Lines + QStringList{u"1"_s});
    // With no title to add, nothing follows the dash.
    EXPECT_EQ(kxtest::PdfInfo(PdfFile).value(u"Title"_s), u"KXP24 -"_s);
}

}  // namespace
