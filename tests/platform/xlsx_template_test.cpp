/*
 * Checks what happens to an existing workbook when it is opened, filled and saved under another
 * name. The templates come from Python: one is zipped from a folder of XML files, the other is
 * made with openpyxl. The layer then copies rows, sheets or pasted text, and the saved file is
 * read back as JSON by the dump helpers. Where the JSON is not enough, a Python script opens the
 * archive itself and fails the test by an assert. Each test builds its template in its own
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "platform/xlsx/xlsx.h"
#include "support/xlsxdump.h"

// Global, because GoogleTest looks for the printer in the namespace of QString.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// Zips the folder given as first argument into the file given as second. The content types part
// goes in first and is skipped in the walk, so it is not stored twice. Sorting dirs in place
// steers os.walk, which together with the sorted files gives the same entry order on each run.
const char* ZipFolder = R"(
import os, sys, zipfile
src, dst = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED) as z:
    z.write(os.path.join(src, '[Content_Types].xml'), '[Content_Types].xml')
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for f in sorted(files):
            p = os.path.join(root, f)
            n = os.path.relpath(p, src)
            if n != '[Content_Types].xml':
                z.write(p, n)
)";

// A cell missing from the dump gives an empty object, so a comparison of its value fails instead
// of crashing.
QJsonObject Cell(const QJsonObject& Sheet, const char* Name) {
    return Sheet[u"cells"].toObject()[QString::fromLatin1(Name)].toObject();
}

class XlsxTemplate : public ::testing::Test {
protected:
    QString Path(const QString& Name) const { return Temp.filePath(Name); }
    // The hand-written template (shared strings, a shared formula, a calculation chain).
    QString SharedTemplate() {
        // The file is made in the test's own folder, so the fixture in the source tree is left
        // alone. KXP_SOURCE_DIR must be a string literal, as it is joined to the path at compile
        // time.
        const QString File = Path(u"form.xlsx"_qs);
        XlsxPython(QString::fromUtf8(ZipFolder),
                   {QStringLiteral(KXP_SOURCE_DIR "/tests/fixtures/xlsx_shared"), File});
        return File;
    }
    QTemporaryDir Temp;
    TXlsxApplication App;
};

// Rows 3 and 4 of the template serve as a block to be repeated, as a form repeats its detail
// lines. Values, styles, merges and heights must come along, and relative references must follow
// the new row.
TEST_F(XlsxTemplate, BlockCopiesRepeatStylesHeightsMergesAndMoveFormulas) {
    const QString Form = SharedTemplate();
    TXlsxWorkbook* Book = App.WorkBooks().Open(Form);
    TXlsxWorksheet* Sheet = Book->WorkSheets(u"Form"_qs);
    EXPECT_EQ(Book->ActiveSheet(), Sheet);
    EXPECT_EQ(Sheet->Cells(1, 1).Value(), QVariant(u"件名"_qs));
    EXPECT_EQ(Sheet->Cells(1, 2).Value(), QVariant(u"太字 と普通"_qs));
    EXPECT_EQ(Sheet->Cells(1, 3).Value(), QVariant(u"漢字"_qs));  // without its reading
    EXPECT_EQ(Sheet->Cells(4, 4).Formula(), u"=A4*2"_qs);         // a shared formula, spelt out
    EXPECT_EQ(Sheet->Cells(3, 1).ColumnWidth(), 12.5);
    EXPECT_EQ(Sheet->Cells(4, 1).RowHeight(), 40);

    // Copies the block in both ways: straight to a target, rows 5 and 6, and by Copy without a
    // target followed by PasteSpecial, rows 7 and 8. The checks below expect the same result from
    // both.
    Sheet->Rows(3, 4).Copy(Sheet->Cells(5, 1));
    Sheet->Rows(3, 4).Copy();
    Sheet->Cells(7, 1).PasteSpecial();
    // a block not from column 1 leaves heights alone
    Sheet->Range(u"D3:E3"_qs).Copy(Sheet->Cells(10, 4));
    const QString Out = Path(u"out.xlsx"_qs);
    Book->SaveAs(Out);

    const QJsonObject S = XlsxDumpSheet(Out, u"Form"_qs);
    for (const char* Name : {"A5", "A7"}) {
        EXPECT_EQ(Cell(S, Name)[u"v"].toInt(), 3) << Name;
        EXPECT_EQ(Cell(S, Name)[u"fill"], u"FFFFFF00"_qs) << Name;
    }
    // The one merge of the template, A3:C3, is repeated with each copy of row 3. The copy of D3:E3
    // adds none.
    EXPECT_EQ(S[u"merged"].toArray(), (QJsonArray{u"A3:C3"_qs, u"A5:C5"_qs, u"A7:C7"_qs}));
    const QJsonObject Heights = S[u"heights"].toObject();
    // Whole rows carry their heights, 30 for row 3 and 40 for row 4. The part of a row copied to
    // row 10 does not.
    EXPECT_EQ(Heights[u"5"].toDouble(), 30);
    EXPECT_EQ(Heights[u"6"].toDouble(), 40);
    EXPECT_EQ(Heights[u"7"].toDouble(), 30);
    EXPECT_EQ(Heights[u"8"].toDouble(), 40);
    EXPECT_FALSE(Heights.contains(u"10"));
    // The reference moves by the distance of the copy: D3 holds A3*2 and lands two rows down as
    // A5*2, four down as A7*2, seven down as A10*2. With dollar signs $A$3 stays put in E5.
    EXPECT_EQ(Cell(S, "D5")[u"v"], u"=A5*2"_qs);
    EXPECT_EQ(Cell(S, "D6")[u"v"], u"=A6*2"_qs);
    EXPECT_EQ(Cell(S, "D7")[u"v"], u"=A7*2"_qs);
    EXPECT_EQ(Cell(S, "E5")[u"v"], u"=$A$3*2"_qs);
    EXPECT_EQ(Cell(S, "D10")[u"v"], u"=A10*2"_qs);
    EXPECT_EQ(Cell(S, "A1")[u"v"], u"件名"_qs);
    EXPECT_EQ(S[u"widths"].toObject()[u"D"].toDouble(), 20);

    // untouched parts stay byte for byte; changed cells drop the calculation chain
    EXPECT_TRUE(
        XlsxPython(uR"(
import sys, zipfile
a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
for n in ['docProps/custom.xml', 'xl/sharedStrings.xml', 'xl/worksheets/sheet2.xml', '_rels/.rels']:
    assert a.read(n) == b.read(n), n
assert 'xl/calcChain.xml' not in b.namelist()
for n in ['[Content_Types].xml', 'xl/_rels/workbook.xml.rels']:
    assert b'calcChain' not in b.read(n), n
)"_qs,
                   {Form, Out}));
}

// Fills a copy of the template sheet and deletes the original, a way to get a form without its
// blank. Names scoped to the sheet have to follow the copy, or they would point to a sheet that is
// gone.
TEST_F(XlsxTemplate, SheetCopyTakesItsScopedNamesAndPasteKeepsTemplateFormats) {
    TXlsxWorkbook* Book = App.WorkBooks().Open(SharedTemplate());
    TXlsxWorksheet* Form = Book->WorkSheets(1);
    TXlsxWorksheet* Copy = Form->Copy(Form);
    EXPECT_EQ(Copy->Name(), u"Form (2)"_qs);
    Copy->Cells(1, 1).SetValue(u"複写"_qs);
    Form->Delete();  // the template sheet goes, its copy stays
    // The copy and the sheet Notes, which is hidden.
    EXPECT_EQ(Book->WorkSheets().Count(), 2);
    const QString Out = Path(u"copy.xlsx"_qs);
    Book->SaveAs(Out);
    const QJsonObject Dump = XlsxDump(Out);
    EXPECT_EQ(Dump[u"sheets"].toArray(), (QJsonArray{u"Form (2)"_qs, u"Notes"_qs}));
    const QJsonObject S = Dump[u"data"].toObject()[u"Form (2)"].toObject();
    EXPECT_EQ(Cell(S, "A1")[u"v"], u"複写"_qs);
    EXPECT_EQ(Cell(S, "B1")[u"v"], u"太字 と普通"_qs);
    EXPECT_EQ(Cell(S, "E3")[u"v"], u"=$A$3*2"_qs);
    // Reads workbook.xml itself, for things not compared in the dump. One defined name is left; it
    // belongs to sheet 0, the copy, and its text has the copy's name in quotes because of the
    // space and parentheses. Notes must still be hidden.
    EXPECT_TRUE(
        XlsxPython(uR"(
import sys, zipfile, xml.etree.ElementTree as ET
ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/workbook.xml'))
names = [(d.get('localSheetId'), d.text) for d in root.iter(ns + 'definedName')]
assert names == [('0', "'Form (2)'!$A$1:$D$4")], names
states = [s.get('state') for s in root.iter(ns + 'sheet')]
assert states == [None, 'hidden'], states
)"_qs,
                   {Out}));
}

TEST_F(XlsxTemplate, TemplatesFromOpenpyxlKeepWidthsStylesAndTextCells) {
    const QString Form = Path(u"made.xlsx"_qs);
    // ASSERT, because without the file there is nothing to open. The script needs openpyxl; it
    // sets a bold title, a width for column B and the text format on B2 alone.
    ASSERT_TRUE(
        XlsxPython(uR"(
import sys, openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Data'
ws['A1'] = 'タイトル'
ws['A1'].font = Font(bold=True)
ws.column_dimensions['B'].width = 30
ws['B2'].number_format = '@'
wb.save(sys.argv[1])
)"_qs,
                   {Form}));
    TXlsxWorkbook* Book = App.WorkBooks().Open(Form);
    TXlsxWorksheet* Data = Book->WorkSheets(u"Data"_qs);
    // Two cells from one line: B2 has the text format and keeps "007", while C2 has none and takes
    // 12 as a number.
    Data->Cells(2, 2).PasteSpecial(u"007\t12\r\n"_qs);
    EXPECT_THROW(Book->WorkSheets(u"結果"_qs), EXlsxError);
    // The added sheet goes in front of Data and becomes the active one, which the order and the
    // active name in the dump confirm.
    TXlsxWorksheet* Result = Book->WorkSheets().Add();
    Result->SetName(u"結果"_qs);
    Result->Cells(1, 1).SetValue(1);
    const QString Out = Path(u"made-out"_qs);
    Book->SaveAs(Out);

    // SaveAs got a name without extension and added it, so the dump has to ask for the full name.
    const QJsonObject Dump = XlsxDump(Out + u".xlsx"_qs);
    EXPECT_EQ(Dump[u"sheets"].toArray(), (QJsonArray{u"結果"_qs, u"Data"_qs}));
    EXPECT_EQ(Dump[u"active"], u"結果"_qs);
    const QJsonObject S = Dump[u"data"].toObject()[u"Data"].toObject();
    EXPECT_EQ(Cell(S, "A1")[u"v"], u"タイトル"_qs);
    EXPECT_EQ(Cell(S, "B2")[u"v"], u"007"_qs);
    EXPECT_EQ(Cell(S, "B2")[u"fmt"], u"@"_qs);
    EXPECT_EQ(Cell(S, "C2")[u"v"].toInt(), 12);
    EXPECT_EQ(S[u"widths"].toObject()[u"B"].toDouble(), 30);
}

}  // namespace
