// The connection window's print of the selected objects into the PDF entry, with the test
// writer for tables: titles, page numbers, the rows that print nothing, failures and enabling.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "controls/fprint.h"
#include "controls/kxcomctrls.h"
#include "controls/kxprinter.h"
#include "core/kxsub_kinds.h"
#include "core/kxsub_msg.h"
#include "core/kxsub_records.h"
#include "fobject_fixture.h"
#include "modalsteps.h"
#include "pdfread.h"
#include "platform/ui/msgbox.h"
#include "script_writer.h"

namespace {

// Drives the connection window's actPrint action against a real database and reads back the PDF it
// makes. SetUp puts the test table writer in place, chooses the PDF entry of the global printer
// and creates schema s with its objects. A test then logs on, picks rows with Select and calls
// Print, which answers the dialog and returns the text of the pages. Print works on the rows
// selected at that moment, so Select has to come first, and both go through the same PdfFile.
class ObjectPrint : public kxtest::ConnectionWindow {
protected:
    void SetUp() override {
        ConnectionWindow::SetUp();
        if (IsSkipped()) return;
        GlobalOption.TreeSort = 0;
        Writer = std::make_unique<kxtest::TestTableWriterScope>();
        // Copied before the font is changed below, so that TearDown can put the options back.
        SavedPrint = GlobalPrintOption;
        GlobalPrintOption.FontName = u"Noto Sans Mono CJK JP"_qs;
        GlobalPrintOption.FontSize = 10;
        GlobalPrinter->SetPrinterIndex(TkxPrinter::PrinterNames().indexOf(TkxPrinter::PdfPrinterName()));
        PdfFile = Temp.path() + u"/objects.pdf"_qs;
        // The lambda reads PdfFile through this each time it is called, so the hook must not
        // outlive the fixture; TearDown clears it first.
        TfrmPrint::SetPrintFileNameHook([this](QWidget*, const QString&) { return PdfFile; });
        // Statements are sent one by one. The names are chosen for the tests: the primary key of
        // t1 gives the index t1_pkey, to be told apart from plain_idx, and boom is the table whose
        // script fails.
        for (const QString& S : kxtest::SplitSqlScript(u"CREATE SCHEMA s;"
                                                       "CREATE TABLE s.t1 (id int PRIMARY KEY);"
                                                       "COMMENT ON TABLE s.t1 IS 'it''s $$one$$';"
                                                       "CREATE TABLE s.t2 (id int);"
                                                       "CREATE TABLE s.\"Mixed \"\"Q\"\".x\" (id int);"
                                                       "CREATE INDEX plain_idx ON s.t2 (id);"
                                                       "CREATE TABLE s.boom (id int);"
                                                       "CREATE VIEW s.v AS SELECT 1 AS a"_qs))
            Conn().ExecSQL(S);
    }
    void TearDown() override {
        TfrmPrint::SetPrintFileNameHook({});
        GlobalPrintOption = SavedPrint;
        Writer.reset();
        ConnectionWindow::TearDown();
    }

    // Sets the state of every row, not just the named ones, so an earlier selection is cleared and
    // an empty Names leaves nothing selected.
    void Select(TfrmObject* W, const QString& Kind, const QStringList& Names) {
        SelectKind(W, u"s"_qs, Kind);
        // Let the tree's deferred reload of the list pass before rows are selected.
        QTest::qWait(150);
        for (int I = 0; I < W->lstObject->ItemCount(); ++I) {
            TListItem* It = W->lstObject->Item(I);
            It->SetSelected(Names.contains(It->Caption()));
        }
        // Catches a name that is not in the list: {boom, t2} must give exactly 2 rows. ASSERT
        // returns from the function it stands in, which is why Select is void.
        ASSERT_EQ(W->lstObject->SelCount(), Names.size());
        // The rows were set from code, so the window's click handler is run by hand before a test
        // looks at the actions.
        W->mnuObjectClick();
    }
    // Prints through the dialog; the pages and the messages shown.
    QList<QStringList> Print(TfrmObject* W, QList<TkxMsgRequest>* Messages = nullptr) {
        // Tests print more than once to the same path; without this, pages of an earlier print
        // could pass for the new ones.
        QFile::remove(PdfFile);
        QAction* A = W->ObjectAction(u"actPrint"_qs);
        EXPECT_TRUE(A->isVisible());
        EXPECT_TRUE(A->isEnabled());
        // Has to exist before the action is triggered, so that the messages of this print are
        // collected in Requests.
        TkxMsgAnswerScope Msg;
        // The dialog is modal, so OK is pressed from a step that runs while trigger() has not yet
        // returned.
        kxtest::DriveModalSteps({[&](QWidget* Dialog) {
                                    auto* F = qobject_cast<TfrmPrint*>(Dialog);
                                    ASSERT_TRUE(F);
                                    F->btnOk->click();
                                }},
                                [&] { A->trigger(); });
        if (Messages) *Messages = Msg.Requests;
        return kxtest::PdfPages(PdfFile);
    }

    QTemporaryDir Temp;
    QString PdfFile;
    TkxPrintOption SavedPrint;
    std::unique_ptr<kxtest::TestTableWriterScope> Writer;
};

TEST_F(ObjectPrint, EachTableUnderItsNameFromPageOne) {
    TfrmObject* W = Logon(u"s"_qs);
    ASSERT_TRUE(W);
    Select(W, u"TABLE"_qs, {u"t1"_qs, u"t2"_qs, u"Mixed \"Q\".x"_qs});
    QList<TkxMsgRequest> Msg;
    const QList<QStringList> Pages = Print(W, &Msg);
    for (const auto& M : Msg) ADD_FAILURE() << M.Text.toStdString();
    // Each page reads as title, script line, page number. The number is 1 on all three because it
    // starts again with each table, and Mixed "Q".x comes first although Select was given it last.
    // The quotes are doubled inside the SQL but not in the title.
    const QList<QStringList> Expected = {
        {u"s.Mixed \"Q\".x"_qs, u"COMMENT ON TABLE \"s\".\"Mixed \"\"Q\"\".x\" IS '';"_qs, u"1"_qs},
        {u"s.t1"_qs, u"COMMENT ON TABLE \"s\".\"t1\" IS 'it''s $$one$$';"_qs, u"1"_qs},
        {u"s.t2"_qs, u"COMMENT ON TABLE \"s\".\"t2\" IS '';"_qs, u"1"_qs}};
    EXPECT_EQ(Pages, Expected);
    EXPECT_EQ(kxtest::PdfInfo(PdfFile).value(u"Title"_qs), u"KXP24 - 選択したオブジェクト"_qs);
    // The finished walk leaves the selection as it was, for a print after the preview.
    EXPECT_EQ(W->lstObject->SelCount(), 3);
}

TEST_F(ObjectPrint, PartitionsAndKeyIndexesPrintNothing) {
    // Indexes get the same stand-in writer, so that only the key check keeps one from printing.
    TkxDefinitionWindow Entry;
    // The creator returns no window, as this test needs only the script half of the entry.
    Entry.Create = TkxTableWindowCreate(
        [](TfrmObjectIntf*, const QString&, const QString&, TOpenMode, int) -> QWidget* { return nullptr; });
    Entry.GetScript = kxtest::TestTableWriter;
    RegisterDefinitionWindow(u"TfrmIndex"_qs, Entry);
    // Clears the registration on every way out, a failed ASSERT included, so that later tests do
    // not find an index writer.
    struct TUnregister {
        ~TUnregister() { RegisterDefinitionWindow(u"TfrmIndex"_qs, {}); }
    } Unregister;
    TfrmObject* W = Logon(u"s"_qs);
    ASSERT_TRUE(W);
    Select(W, u"INDEX"_qs, {u"t1_pkey"_qs, u"plain_idx"_qs});
    QList<QStringList> Pages = Print(W);
    ASSERT_EQ(Pages.size(), 1);
    EXPECT_EQ(Pages[0].value(0), u"s.plain_idx"_qs);
    Select(W, u"INDEX"_qs, {u"t1_pkey"_qs});
    // The job holds no text at all (an empty job may still give one blank sheet).
    for (const QStringList& Page : Print(W)) EXPECT_EQ(Page, QStringList());
    // A partition row among tables: only the table prints.
    Select(W, u"TABLE"_qs, {u"t1"_qs, u"t2"_qs});
    // Only the image index of the row is changed; t2 is still an ordinary table on the server.
    // That it then prints nothing shows that the row's image index decides.
    for (int I = 0; I < W->lstObject->ItemCount(); ++I)
        if (W->lstObject->Item(I)->Caption() == u"t2"_qs)
            W->lstObject->Item(I)->SetImageIndex(okTablePartition);
    Pages = Print(W);
    ASSERT_EQ(Pages.size(), 1);
    EXPECT_EQ(Pages[0].value(0), u"s.t1"_qs);
}

TEST_F(ObjectPrint, FailedScriptsAreCountedInAWarning) {
    TfrmObject* W = Logon(u"s"_qs);
    ASSERT_TRUE(W);
    Select(W, u"TABLE"_qs, {u"boom"_qs, u"t2"_qs});
    QList<TkxMsgRequest> Msg;
    const QList<QStringList> Pages = Print(W, &Msg);
    ASSERT_EQ(Pages.size(), 1);
    EXPECT_EQ(Pages[0].value(0), u"s.t2"_qs);
    // boom fails and t2 still prints, so one failure does not end the walk; the single message at
    // the end carries the count, here 1.
    ASSERT_EQ(Msg.size(), 1);
    EXPECT_EQ(Msg[0].Text, u"印刷しました。\r\nエラー: 1 件"_qs);
    // Flags can hold button bits as well, so only the icon part is compared.
    EXPECT_EQ(Msg[0].Flags & MB_ICONMASK, MB_ICONWARNING);
}

TEST_F(ObjectPrint, EnabledWhenTheFirstRowHasAWriter) {
    TfrmObject* W = Logon(u"s"_qs);
    ASSERT_TRUE(W);
    QAction* A = W->ObjectAction(u"actPrint"_qs);
    Select(W, u"TABLE"_qs, {u"t2"_qs});
    EXPECT_TRUE(A->isVisible());
    EXPECT_TRUE(A->isEnabled());
    // No writer is registered for views here, so the action goes from enabled to disabled with the
    // change of kind.
    Select(W, u"VIEW"_qs, {u"v"_qs});
    EXPECT_FALSE(A->isEnabled());
    // With no names every row is deselected, so there is no first row to ask for a writer.
    Select(W, u"TABLE"_qs, {});
    EXPECT_FALSE(A->isEnabled());
}

}  // namespace
