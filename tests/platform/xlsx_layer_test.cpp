/*
 * Drives the workbook layer from application to workbook, sheet and cell, then checks the result
 * twice: through the layer's own getters and, after SaveAs, through XlsxDump, which gives the
 * saved file as JSON. What a test sets in memory therefore has to be saved before the dump can
 * show it. Refused calls are expected to throw EXlsxError and to leave cells, workbook list and
 * files on disk as they were. Every test gets a new application and an empty temporary folder from
 * the fixture, so none depends on another.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "platform/xlsx/xlsx.h"
#include "platform/xlsx/xlsxseam.h"
#include "support/xlsxdump.h"

// GoogleTest finds this printer by the type of its argument. QString lives in the global
// namespace, so the function must stay outside the unnamed one, or failures would print raw bytes.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// A file that can't be opened gives an empty array, the same as an empty file, so the save test
// first asserts that its file exists.
QByteArray Content(const QString& Path) {
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// A missing sheet, cell or key turns into an empty object instead of an error. That is how the
// test of C4 sees a cell that was not written.
QJsonObject Cell(const QJsonObject& Sheet, const char* Name) {
    return Sheet[u"cells"].toObject()[QString::fromLatin1(Name)].toObject();
}

// Members are destroyed in reverse order, so App goes before Temp removes the folder with the
// workbooks in it.
class XlsxLayer : public ::testing::Test {
protected:
    QString Path(const QString& Name) const { return Temp.filePath(Name); }
    QTemporaryDir Temp;
    TXlsxApplication App;
};

TEST_F(XlsxLayer, NewWorkbookKeepsTextAsTextAndFillsArrays) {
    EXPECT_EQ(App.Version(), u"16.0"_qs);
    App.SetDisplayAlerts(false);
    // Must come before Add, which makes the sheets; the count of 1 is checked below.
    App.SetSheetsInNewWorkbook(1);
    TXlsxWorkbook* Book = App.WorkBooks().Add();
    TXlsxWorksheet* Sheet = App.ActiveSheet();
    ASSERT_EQ(Sheet, Book->ActiveSheet());
    EXPECT_EQ(Sheet->Name(), u"Sheet1"_qs);
    EXPECT_EQ(Book->WorkSheets().Count(), 1);

    // The type of the value decides the type of the cell: a string of digits stays text with its
    // zeros, a double becomes a number.
    Sheet->Cells(1, 1).SetValue(u"001"_qs);
    Sheet->Cells(1, 2).SetValue(12.5);
    Sheet->Cells(1, 3).SetValue(u"日本語 'x' \"y\""_qs);
    // Fills B2:C4 from a list of rows: B2 is 1 and C2 "a", B3 is 2.25 and C3 "001", B4 is true.
    // The invalid QVariant leaves C4 empty, both in memory and in the file.
    Sheet->Range(Sheet->Cells(2, 2), Sheet->Cells(4, 3))
        .SetValue(QList<QVariantList>{{1, u"a"_qs}, {2.25, u"001"_qs}, {true, QVariant()}});
    Sheet->Columns(1).SetColumnWidth(50);
    Sheet->Rows(2).SetRowHeight(30);
    EXPECT_EQ(Sheet->Cells(1, 1).Value(), QVariant(u"001"_qs));
    EXPECT_EQ(Sheet->Cells(1, 2).Value(), QVariant(12.5));
    EXPECT_FALSE(Sheet->Cells(4, 3).Value().isValid());
    Sheet->Range(u"A1"_qs).Activate();
    Book->SaveAs(Path(u"new.xlsx"_qs));
    EXPECT_EQ(Book->FullName(), Path(u"new.xlsx"_qs));

    const QJsonObject Dump = XlsxDump(Path(u"new.xlsx"_qs));
    EXPECT_EQ(Dump[u"sheets"].toArray(), QJsonArray{u"Sheet1"_qs});
    const QJsonObject S = Dump[u"data"].toObject()[u"Sheet1"].toObject();
    EXPECT_EQ(Cell(S, "A1")[u"v"], u"001"_qs);
    // The value alone would not tell text from number, so the cell type is compared too: s for
    // text, n for a number.
    EXPECT_EQ(Cell(S, "A1")[u"t"], u"s"_qs);
    EXPECT_EQ(Cell(S, "B1")[u"v"].toDouble(), 12.5);
    EXPECT_EQ(Cell(S, "B1")[u"t"], u"n"_qs);
    EXPECT_EQ(Cell(S, "C1")[u"v"], u"日本語 'x' \"y\""_qs);
    EXPECT_EQ(Cell(S, "B2")[u"v"].toInt(), 1);
    EXPECT_EQ(Cell(S, "C2")[u"v"], u"a"_qs);
    EXPECT_EQ(Cell(S, "B3")[u"v"].toDouble(), 2.25);
    EXPECT_EQ(Cell(S, "C3")[u"v"], u"001"_qs);
    EXPECT_EQ(Cell(S, "B4")[u"v"], true);
    EXPECT_TRUE(Cell(S, "C4").isEmpty());
    EXPECT_EQ(S[u"max_row"].toInt(), 4);
    EXPECT_EQ(S[u"max_column"].toInt(), 3);
    EXPECT_EQ(S[u"widths"].toObject()[u"A"].toDouble(), 50);
    EXPECT_EQ(S[u"heights"].toObject()[u"2"].toDouble(), 30);

    // A workbook the layer saved opens in the layer again, as a template does.
    TXlsxWorkbook* Again = App.WorkBooks().Open(Path(u"new.xlsx"_qs));
    EXPECT_EQ(Again->WorkSheets(1)->Cells(1, 1).Value(), QVariant(u"001"_qs));
    EXPECT_EQ(Again->WorkSheets(1)->Cells(3, 2).Value(), QVariant(2.25));
}

// Pastes one block into an ordinary sheet and into one with a text column, to show that the target
// cell's format decides whether digits become a number.
TEST_F(XlsxLayer, PastedTextLandsCellByCellAndTextColumnsStayText) {
    TXlsxWorksheet* Sheet = App.WorkBooks().Add()->ActiveSheet();
    // Rows end with CR LF and cells with a tab. The quotes keep the tab of the last field inside
    // one cell, so the block is two rows of two cells.
    const QString Block = u"a\tb\r\n1\t\"x\ty\"\r\n"_qs;
    Sheet->Cells(5, 1).PasteSpecial(Block);
    EXPECT_EQ(Sheet->Cells(5, 1).Value(), QVariant(u"a"_qs));
    EXPECT_EQ(Sheet->Cells(5, 2).Value(), QVariant(u"b"_qs));
    EXPECT_EQ(Sheet->Cells(6, 1).Value(), QVariant(1.0));
    EXPECT_EQ(Sheet->Cells(6, 2).Value(), QVariant(u"x\ty"_qs));

    // the same paste into a sheet whose column A is text; a third cell empties what it covers
    TXlsxWorksheet* Text = App.ActiveWorkbook()->WorkSheets().Add();
    // The format has to be set before the paste, since it decides how "1" and "007" are stored.
    // Cells of column A report it although none was formatted singly, and column B stays General.
    Text->Columns(1).SetNumberFormat(u"@"_qs);
    EXPECT_EQ(Text->Cells(6, 1).NumberFormat(), u"@"_qs);
    EXPECT_EQ(Text->Cells(6, 2).NumberFormat(), u"General"_qs);
    Text->Cells(7, 3).SetValue(u"old"_qs);
    // The block fills rows 5 and 6, the added line row 7. Its trailing tab makes a third, empty
    // cell, which must clear the "old" put into C7 above.
    Text->Cells(5, 1).PasteSpecial(Block + u"007\t-2.5\t\r\n"_qs);
    EXPECT_EQ(Text->Cells(6, 1).Value(), QVariant(u"1"_qs));
    EXPECT_EQ(Text->Cells(7, 1).Value(), QVariant(u"007"_qs));
    EXPECT_EQ(Text->Cells(7, 2).Value(), QVariant(-2.5));
    EXPECT_FALSE(Text->Cells(7, 3).Value().isValid());
    // The name has no extension, so the file becomes paste.xlsx, the name read back below.
    App.ActiveWorkbook()->SaveAs(Path(u"paste"_qs));

    const QJsonObject Dump = XlsxDump(Path(u"paste.xlsx"_qs));
    const QJsonObject S = Dump[u"data"].toObject()[Text->Name()].toObject();
    EXPECT_EQ(Cell(S, "A6")[u"v"], u"1"_qs);
    EXPECT_EQ(Cell(S, "A6")[u"fmt"], u"@"_qs);
    EXPECT_EQ(Cell(S, "B6")[u"v"], u"x\ty"_qs);
    EXPECT_EQ(Cell(S, "B7")[u"v"].toDouble(), -2.5);
    EXPECT_EQ(Dump[u"active"], Text->Name());
    const QJsonObject First = Dump[u"data"].toObject()[u"Sheet1"].toObject();
    // A6 of the first sheet came from the same "1" but is a number there.
    EXPECT_EQ(Cell(First, "A6")[u"t"], u"n"_qs);
}

TEST_F(XlsxLayer, SheetNamesCopiesAndDeletes) {
    App.SetSheetsInNewWorkbook(2);
    TXlsxWorkbook* Book = App.WorkBooks().Add();
    ASSERT_EQ(Book->WorkSheets().Count(), 2);
    // The lookup ignores case: "sheet1" finds Sheet1. For the same reason "sheet2" is refused
    // below as a name already taken.
    TXlsxWorksheet* Sheet1 = Book->WorkSheets(u"sheet1"_qs);
    EXPECT_EQ(Book->WorkSheets(2)->Name(), u"Sheet2"_qs);
    EXPECT_THROW(Book->WorkSheets(u"nosuch"_qs), EXlsxError);
    // Four ways to be refused: a forbidden character, the name of another sheet, no name, and 32
    // characters where 31 are the limit. The sheet keeps its old name after each.
    for (const QString& Bad : {u"a/b"_qs, u"sheet2"_qs, QString(), QString(32, u'x')})
        EXPECT_THROW(Sheet1->SetName(Bad), EXlsxError) << Bad.toStdString();
    EXPECT_EQ(Sheet1->Name(), u"Sheet1"_qs);
    // A sheet may be given the name it already has; the duplicate check must not trip over the
    // sheet itself.
    Sheet1->SetName(u"Sheet1"_qs);

    Sheet1->Cells(1, 1).SetValue(u"orig"_qs);
    // The argument is the sheet to insert before, so the copy gets index 1 and becomes active. The
    // number in its name is the first one free: the second copy is "(3)" because "(2)" exists. The
    // order is then Sheet1 (2), Sheet1 (3), Sheet1, Sheet2.
    TXlsxWorksheet* Copy = Sheet1->Copy(Sheet1);
    EXPECT_EQ(Copy->Name(), u"Sheet1 (2)"_qs);
    EXPECT_EQ(App.ActiveSheet(), Copy);
    EXPECT_EQ(Copy->Index(), 1);
    EXPECT_EQ(Sheet1->Copy(Sheet1)->Name(), u"Sheet1 (3)"_qs);
    // Writes to the copy and reads the source, to show that they share no cells.
    Copy->Cells(1, 1).SetValue(u"copy"_qs);
    EXPECT_EQ(Sheet1->Cells(1, 1).Value(), QVariant(u"orig"_qs));

    Book->WorkSheets(u"Sheet2"_qs)->Delete();
    Book->WorkSheets(u"Sheet1 (3)"_qs)->Delete();
    Book->SaveAs(Path(u"sheets.xlsx"_qs));
    const QJsonObject Dump = XlsxDump(Path(u"sheets.xlsx"_qs));
    EXPECT_EQ(Dump[u"sheets"].toArray(), (QJsonArray{u"Sheet1 (2)"_qs, u"Sheet1"_qs}));
    EXPECT_EQ(Cell(Dump[u"data"].toObject()[u"Sheet1 (2)"].toObject(), "A1")[u"v"], u"copy"_qs);

    // Index 1 is Copy, which leaves Sheet1 as the last sheet. Both pointers are used again below,
    // so the layer has to keep a deleted sheet's object alive for it to throw.
    Book->WorkSheets(1)->Delete();
    EXPECT_THROW(Sheet1->Delete(), EXlsxError);  // the last one stays
    EXPECT_THROW(Copy->Name(), EXlsxError);      // a deleted sheet refuses every call
}

TEST_F(XlsxLayer, SaveReplacesOnlyWithACompleteFileAndKeepsTheRules) {
    TXlsxWorkbook* Book = App.WorkBooks().Add();
    TXlsxWorksheet* Sheet = Book->ActiveSheet();
    // A control character, which XML can't hold, and a text that looks like the escape for one;
    // the file is checked for both at the end.
    Sheet->Cells(1, 1).SetValue(u"a\u0001b"_qs);
    Sheet->Cells(2, 1).SetValue(u"_x0041_"_qs);
    // Fills B3 to B2999, so the workbook has real bulk when the save is made to fail, and its last
    // row can be looked for afterwards.
    for (int R = 3; R < 3000; ++R) Sheet->Cells(R, 2).SetValue(R);

    Book->SaveAs(Path(u"x"_qs));
    ASSERT_TRUE(QFile::exists(Path(u"x.xlsx"_qs)));
    const QByteArray Old = Content(Path(u"x.xlsx"_qs));

    try {
        // Another extension is refused, not replaced or extended: neither x.xls nor x.xls.xlsx may
        // appear. The message names the file in native path form on its second line.
        Book->SaveAs(Path(u"x.xls"_qs));
        ADD_FAILURE() << ".xls was written";
    } catch (const EXlsxError& E) {
        EXPECT_EQ(E.Kind(), EXlsxError::xeSave);
        EXPECT_TRUE(E.Message().startsWith(u"ワークブックを保存できませんでした。\r\n"_qs +
                                           QDir::toNativeSeparators(Path(u"x.xls"_qs)) + u"\r\n"_qs));
    }
    EXPECT_FALSE(QFile::exists(Path(u"x.xls"_qs)));
    EXPECT_FALSE(QFile::exists(Path(u"x.xls.xlsx"_qs)));

    // Without a change, a finished save could write the same bytes again, and the comparison with
    // Old would prove nothing.
    Sheet->Cells(1, 1).SetValue(u"changed"_qs);
    XlsxFailSavesAfter(2000);
    EXPECT_THROW(Book->SaveAs(Path(u"x.xlsx"_qs)), EXlsxError);
    // The forced failure is set by a free function, not on App, so it has to be switched off here
    // or it would reach later saves.
    XlsxFailSavesAfter(-1);
    // The failed save must leave the earlier file byte for byte and no partly written file beside
    // it.
    EXPECT_EQ(Content(Path(u"x.xlsx"_qs)), Old);
    EXPECT_EQ(QDir(Temp.path()).entryList(QDir::Files), QStringList{u"x.xlsx"_qs});
    EXPECT_THROW(Book->SaveAs(Path(u"nofolder/y.xlsx"_qs)), EXlsxError);

    const QJsonObject S = XlsxDumpSheet(Path(u"x.xlsx"_qs), u"Sheet1"_qs);
    // The dump shows the text as stored, not decoded. In A2 the first underscore itself is escaped
    // as _x005F_, so that a reader gets _x0041_ back and not the letter A.
    EXPECT_EQ(Cell(S, "A1")[u"v"], u"a_x0001_b"_qs);
    EXPECT_EQ(Cell(S, "A2")[u"v"], u"_x005F_x0041_"_qs);
    EXPECT_EQ(Cell(S, "B2999")[u"v"].toInt(), 2999);
}

TEST_F(XlsxLayer, LimitsQuitAndErrorsRaise) {
    TXlsxWorkbook* Book = App.WorkBooks().Add();
    TXlsxWorksheet* Sheet = Book->ActiveSheet();
    // The last cell of a sheet, row 1048576 and column 16384, is still valid; one further either
    // way throws.
    Sheet->Cells(1048576, 16384).SetValue(1);
    EXPECT_THROW(Sheet->Cells(1048577, 1), EXlsxError);
    EXPECT_THROW(Sheet->Cells(1, 16385), EXlsxError);
    // Two rows from the last row, and two columns from the last column, don't fit. The whole size
    // has to be checked before the first cell is written, or "a" would be left behind.
    EXPECT_THROW(Sheet->Cells(1048576, 1).PasteSpecial(u"a\r\nb"_qs), EXlsxError);
    EXPECT_THROW(Sheet->Cells(1, 16384).PasteSpecial(u"a\tb"_qs), EXlsxError);
    EXPECT_FALSE(Sheet->Cells(1048576, 1).Value().isValid());  // nothing half-pasted
    // Three rows from row 1048575 would end at 1048577, one too many.
    EXPECT_THROW(Sheet->Cells(1048575, 1).SetValue(QList<QVariantList>{{1}, {2}, {3}}), EXlsxError);
    EXPECT_THROW(Sheet->Range(u"A0"_qs), EXlsxError);
    EXPECT_THROW(Sheet->Cells(1, 1).PasteSpecial(), EXlsxError);  // nothing copied

    try {
        App.WorkBooks().Open(Path(u"missing.xlsx"_qs));
        ADD_FAILURE();
    } catch (const EXlsxError& E) {
        EXPECT_TRUE(E.Message().startsWith(u"ワークブックを開けませんでした。\r\n"_qs));
    }
    // A file that exists but is no zip archive fails as the missing one does. Neither attempt may
    // add a workbook, so the count is still 1.
    QFile Junk(Path(u"junk.xlsx"_qs));
    ASSERT_TRUE(Junk.open(QIODevice::WriteOnly));
    Junk.write("not a zip");
    Junk.close();
    EXPECT_THROW(App.WorkBooks().Open(Path(u"junk.xlsx"_qs)), EXlsxError);
    EXPECT_EQ(App.WorkBooks().Count(), 1);

    // Opening, saving and other operations each have their own first line of the message; this is
    // the one for operations.
    try {
        Sheet->SetName(u"a/b"_qs);
        ADD_FAILURE();
    } catch (const EXlsxError& E) {
        EXPECT_TRUE(E.Message().startsWith(u"ワークブックの操作に失敗しました。\r\n"_qs));
    }

    // Book and Sheet are still called after Quit, so their objects must survive it and throw.
    App.Quit();
    EXPECT_THROW(App.WorkBooks(), EXlsxError);
    EXPECT_THROW(Sheet->Cells(1, 1), EXlsxError);
    EXPECT_THROW(Book->SaveAs(Path(u"after.xlsx"_qs)), EXlsxError);
    EXPECT_FALSE(QFile::exists(Path(u"after.xlsx"_qs)));
}

}  // namespace
