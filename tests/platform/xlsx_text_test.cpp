/*
 * Tests the text functions below the workbook layer on plain strings, without workbook or file:
 * moving formula references, splitting pasted text, recognising numbers, escaping for XML, and
 * reading addresses and sheet names. Most tests run over a table of cases and print the failing
 * input, since one line of code serves them all. A new rule is best added as a new row.
 */
#include <gtest/gtest.h>

#include "platform/xlsx/xlsxtext.h"

// Must be in the global namespace with QString, or GoogleTest won't find it.
static void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// Rows and Columns say how far the formula moves. In $A3+B$3, moved by 2 rows and 1 column, each
// part without a dollar sign changes: $A3 becomes $A5 and B$3 becomes C$3. A reference pushed past
// an edge, above row 1 or right of XFD, becomes #REF! and the rest of the formula stays.
TEST(XlsxText, FormulaReferencesMoveUnlessAbsolute) {
    struct {
        const char16_t* Formula;
        int Rows, Columns;
        const char16_t* Moved;
    } Cases[] = {
        {u"A3*2", 2, 0, u"A5*2"},
        {u"$A$3*2", 4, 3, u"$A$3*2"},
        {u"$A3+B$3", 2, 1, u"$A5+C$3"},
        {u"SUM(A3:C4)", 2, 0, u"SUM(A5:C6)"},
        {u"SUM(A:A)+SUM(3:4)", 2, 1, u"SUM(B:B)+SUM(5:6)"},
        {u"LOG10(A1)", 1, 0, u"LOG10(A2)"},  // a function name is no reference
        {u"\"A3\"&A3", 1, 0, u"\"A3\"&A4"},  // nor is a string
        {u"'My A1'!B2+Sheet1!C3", 1, 0, u"'My A1'!B3+Sheet1!C4"},
        {u"A1-1", -1, 0, u"#REF!-1"},  // moved off the sheet
        {u"XFD1", 0, 1, u"#REF!"},
        {u"A1+3", 1, 0, u"A2+3"},  // a bare number stays
    };
    for (const auto& C : Cases)
        EXPECT_EQ(XlsxShiftFormula(QString::fromUtf16(C.Formula), C.Rows, C.Columns),
                  QString::fromUtf16(C.Moved))
            << QString::fromUtf16(C.Formula).toStdString();
}

TEST(XlsxText, PastedTextSplitsCellsRowsAndQuotedFields) {
    using Rows = QList<QStringList>;
    // The final CR LF ends the second row and does not start a third.
    EXPECT_EQ(XlsxSplitPasteText(u"a\tb\r\n1\t\"x\ty\"\r\n"_qs),
              (Rows{{u"a"_qs, u"b"_qs}, {u"1"_qs, u"x\ty"_qs}}));
    // Inside quotes a line break belongs to the cell, and two quotes stand for one.
    EXPECT_EQ(XlsxSplitPasteText(u"\"say \"\"hi\"\"\nthere\"\tz"_qs),
              (Rows{{u"say \"hi\"\nthere"_qs, u"z"_qs}}));
    // A trailing tab adds an empty cell, so the first row has three. The blank line counts as a
    // row with one empty cell, which keeps the rows after it in place.
    EXPECT_EQ(XlsxSplitPasteText(u"a\t\t\r\n\r\nb"_qs),
              (Rows{{u"a"_qs, u""_qs, u""_qs}, {u""_qs}, {u"b"_qs}}));
    EXPECT_EQ(XlsxSplitPasteText(u"v1\r\nv2\r\n\t"_qs), (Rows{{u"v1"_qs}, {u"v2"_qs}, {u""_qs, u""_qs}}));
    // No text gives no rows at all, unlike a blank line.
    EXPECT_TRUE(XlsxSplitPasteText(QString()).isEmpty());
}

// Leading zeros pass, so "007" counts as a number by its form. Signs other than a leading minus,
// exponents, separators, spaces, full-width digits and a point without digits on both sides do
// not.
TEST(XlsxText, PlainDecimalsOnly) {
    for (const char16_t* Yes : {u"0", u"12.5", u"-3", u"007", u"123456789012345678"})
        EXPECT_TRUE(XlsxIsPlainDecimal(QString::fromUtf16(Yes).toUtf8()))
            << QString::fromUtf16(Yes).toStdString();
    for (const char16_t* No :
         {u"", u"1e5", u" 1", u"1 ", u"+1", u"1.", u".5", u"1,000", u"0x10", u"１２", u"-"})
        EXPECT_FALSE(XlsxIsPlainDecimal(QString::fromUtf16(No).toUtf8()))
            << QString::fromUtf16(No).toStdString();
}

// An underscore is escaped only where it begins something that reads as an escape: _x0041_ is, the
// unfinished _x00 is not. CR is escaped because an XML parser would turn it into LF, while LF and
// tab stay as they are.
TEST(XlsxText, EscapingRoundTrips) {
    struct {
        const char16_t* Text;
        const char* Xml;
    } Cases[] = {
        {u"a\u0001b", "a_x0001_b"},
        {u"_x0041_", "_x005F_x0041_"},
        {u"<a&b>", "&lt;a&amp;b&gt;"},
        {u"cr\rlf\ntab\t", "cr_x000D_lf\ntab\t"},
        {u"_x00", "_x00"},
        {u"日本語", "日本語"},
    };
    for (const auto& C : Cases) {
        const QString Text = QString::fromUtf16(C.Text);
        QByteArray Xml;
        XlsxAppendEscaped(Xml, Text.toUtf8());
        EXPECT_EQ(Xml, QByteArray(C.Xml));
        // what the file holds between entities comes back as it was
        QString Read = QString::fromUtf8(Xml);
        // The ampersand comes last: replaced first, it would turn an escaped "&lt;" in the text
        // into a real bracket.
        Read.replace(u"&lt;"_qs, u"<"_qs).replace(u"&gt;"_qs, u">"_qs).replace(u"&amp;"_qs, u"&"_qs);
        EXPECT_EQ(XlsxUnescape(Read), Text);
    }
}

TEST(XlsxText, AddressesAndSheetNames) {
    int R, C, LR, LC;
    // The results are first row, first column, last row and last column, counted from 1. B2:C4
    // gives 2, 2, 4, 3. Whole rows or columns are filled up to the sheet's limits, so 3:4 ends at
    // column 16384.
    ASSERT_TRUE(XlsxParseAddress(u"B2:C4"_qs, R, C, LR, LC));
    EXPECT_EQ((std::vector<int>{R, C, LR, LC}), (std::vector<int>{2, 2, 4, 3}));
    ASSERT_TRUE(XlsxParseAddress(u"3:4"_qs, R, C, LR, LC));
    EXPECT_EQ((std::vector<int>{R, C, LR, LC}), (std::vector<int>{3, 1, 4, 16384}));
    ASSERT_TRUE(XlsxParseAddress(u"$A:$C"_qs, R, C, LR, LC));
    EXPECT_EQ((std::vector<int>{R, C, LR, LC}), (std::vector<int>{1, 1, 1048576, 3}));
    // Row 0, one column or row past the end, a column or row alone without a colon, and a cell
    // paired with a row are all refused.
    for (const char16_t* Bad : {u"A0", u"XFE1", u"A1048577", u"A", u"1", u"A1:3"})
        EXPECT_FALSE(XlsxParseAddress(QString::fromUtf16(Bad), R, C, LR, LC))
            << QString::fromUtf16(Bad).toStdString();
    // X, F and D are 24, 6 and 4 in base 26: 24*676 + 6*26 + 4 = 16384.
    EXPECT_EQ(XlsxColumnName(16384), u"XFD"_qs);

    // The last name has 32 characters, one more than allowed. An empty result means that the name
    // is fine, as for the one with quotes and parentheses below.
    for (const char16_t* Bad :
         {u"", u"a/b", u"a\\b", u"[x]", u"a:b", u"a*", u"a?", u"1234567890123456789012345678901x"})
        EXPECT_FALSE(XlsxSheetNameError(QString::fromUtf16(Bad)).isEmpty())
            << QString::fromUtf16(Bad).toStdString();
    EXPECT_TRUE(XlsxSheetNameError(u"実行計画 'x' (2)"_qs).isEmpty());
    EXPECT_EQ(XlsxSheetPrefix(u"Sheet1"_qs), u"Sheet1!"_qs);
    // Quoted names double their apostrophes. A1 needs quotes although it has no special character,
    // because it would read as a cell.
    EXPECT_EQ(XlsxSheetPrefix(u"It's"_qs), u"'It''s'!"_qs);
    EXPECT_EQ(XlsxSheetPrefix(u"A1"_qs), u"'A1'!"_qs);
}

}  // namespace
