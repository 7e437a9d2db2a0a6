/*
 * Converts the XML of one worksheet into a TXlsxSheetData and back. Reading cuts the sheetData
 * block out of the raw bytes and streams its rows through a TWriter into the packed cell store,
 * while the remaining XML becomes a DOM tree, the shell, with an empty sheetData left as a marker.
 * Columns and merges move from the shell into fields; elements not handled here stay in it and so
 * survive a round trip. Writing puts the fields back into the shell, turns it into text and
 * streams the rows in at the marker. The shell must therefore be filled before XlsxWriteSheet
 * runs.
 */
#include "platform/xlsx/xlsxsheetxml.h"

#include <QIODevice>
#include <QLocale>
#include <QXmlStreamReader>

#include "platform/xlsx/xlsx_p.h"
#include "platform/xlsx/xlsxtext.h"

namespace {

// Children of a worksheet in the order the format wants them.
const QStringList SheetOrder = {u"sheetPr"_qs,
                                u"dimension"_qs,
                                u"sheetViews"_qs,
                                u"sheetFormatPr"_qs,
                                u"cols"_qs,
                                u"sheetData"_qs,
                                u"sheetCalcPr"_qs,
                                u"sheetProtection"_qs,
                                u"protectedRanges"_qs,
                                u"scenarios"_qs,
                                u"autoFilter"_qs,
                                u"sortState"_qs,
                                u"dataConsolidate"_qs,
                                u"customSheetViews"_qs,
                                u"mergeCells"_qs,
                                u"phoneticPr"_qs,
                                u"conditionalFormatting"_qs,
                                u"dataValidations"_qs,
                                u"hyperlinks"_qs,
                                u"printOptions"_qs,
                                u"pageMargins"_qs,
                                u"pageSetup"_qs,
                                u"headerFooter"_qs,
                                u"rowBreaks"_qs,
                                u"colBreaks"_qs,
                                u"customProperties"_qs,
                                u"cellWatches"_qs,
                                u"ignoredErrors"_qs,
                                u"smartTags"_qs,
                                u"drawing"_qs,
                                u"legacyDrawing"_qs,
                                u"legacyDrawingHF"_qs,
                                u"drawingHF"_qs,
                                u"picture"_qs,
                                u"oleObjects"_qs,
                                u"controls"_qs,
                                u"webPublishItems"_qs,
                                u"tableParts"_qs,
                                u"extLst"_qs};

// The child Name of the worksheet, made in its place when missing.
QDomElement SheetChild(QDomDocument& Doc, const QString& Name) {
    QDomElement Root = Doc.documentElement();
    QDomElement E = Root.firstChildElement(Name);
    if (!E.isNull()) return E;
    E = Doc.createElement(Name);
    // The new element goes before the first sibling of higher rank: mergeCells added to a sheet
    // with sheetData and pageMargins lands between them. A sibling missing from SheetOrder has
    // rank -1, never exceeds Rank, and is passed over.
    const qsizetype Rank = SheetOrder.indexOf(Name);
    for (QDomElement C = Root.firstChildElement(); !C.isNull(); C = C.nextSiblingElement()) {
        const qsizetype R = SheetOrder.indexOf(C.tagName());
        if (R > Rank) {
            Root.insertBefore(E, C);
            return E;
        }
    }
    Root.appendChild(E);
    return E;
}

// Gives the A1 form of a range. One cell has no colon part, so row 2, column 2 alone is "B2", and
// stretched to row 5, column 4 it is "B2:D5".
QString RectText(const TXlsxRect& R) {
    QString Text = XlsxColumnName(R.Column) + QString::number(R.Row);
    if (R.LastRow != R.Row || R.LastColumn != R.Column)
        Text += u':' + XlsxColumnName(R.LastColumn) + QString::number(R.LastRow);
    return Text;
}

// Finds an opening tag by searching the bytes, without parsing. The character after the name must
// end it, so a longer name that merely starts with Name does not match. Returns -1 when there is
// none.
qsizetype FindTag(const QByteArray& Xml, const char* Name, qsizetype From = 0) {
    const QByteArray Open = QByteArray("<") + Name;
    for (qsizetype At = Xml.indexOf(Open, From); At >= 0; At = Xml.indexOf(Open, At + 1)) {
        const char Next = At + Open.size() < Xml.size() ? Xml[At + Open.size()] : 0;
        if (Next == '>' || Next == '/' || Next == ' ' || Next == '\t' || Next == '\r' || Next == '\n')
            return At;
    }
    return -1;
}

// Streams the sheetData block so that the cells never become DOM nodes. Three nested loops follow
// row, cell and cell content, each leaving at its own end tag. A reader error makes atEnd true and
// so ends them all; it is raised after the loops, when earlier rows may already be in Data.
void ReadCells(TXlsxSheetData& Data, const QByteArray& Xml, const QString& FileName, int SharedCount) {
    QXmlStreamReader Reader(Xml);
    // Xml is a fragment cut from its root, where the prefixes are declared. With namespace
    // processing on, a prefixed attribute on a row would be an error here.
    Reader.setNamespaceProcessing(false);
    struct TShared {
        QString Formula;
        int Row, Column;
    };
    // Master formulas by their si attribute. They are kept for the whole sheet, because the cells
    // that share one may sit in later rows.
    QHash<QString, TShared> Shared;
    TXlsxCellStore::TWriter Writer;
    int RowNo = 0, Col = 0;
    QByteArray Value, Formula, Text;
    auto Fail = [&](const QString& Why) {
        throw EXlsxError(EXlsxError::xeOpen, FileName, Data.PartName + u": "_qs + Why);
    };
    while (!Reader.atEnd()) {
        Reader.readNext();
        if (!Reader.isStartElement()) continue;
        if (Reader.name() == u"row"_qs) {
            const QXmlStreamAttributes A = Reader.attributes();
            // A row without r follows the previous one: after row 5 it is row 6. An r that is not
            // a number gives 0 and fails the range check.
            RowNo = A.hasAttribute(u"r"_qs) ? A.value(u"r"_qs).toInt() : RowNo + 1;
            if (RowNo < 1 || RowNo > XlsxMaxRows) Fail(u"行番号が不正です。"_qs);
            Col = 0;
            TXlsxRowInfo Info;
            for (const QXmlStreamAttribute& At : A) {
                const QString N = At.qualifiedName().toString();
                if (N == u"r"_qs || N == u"spans"_qs) continue;
                if (N == u"ht"_qs)
                    Info.Height = At.value().toDouble();
                else if (N == u"customHeight"_qs)
                    Info.CustomHeight = At.value() == u"1"_qs || At.value() == u"true"_qs;
                else if (N == u"s"_qs)
                    Info.Style = At.value().toUInt();
                else if (N == u"customFormat"_qs)
                    Info.CustomFormat = At.value() == u"1"_qs || At.value() == u"true"_qs;
                else
                    Info.Extra.append({N, At.value().toString()});
            }
            // A style counts only together with customFormat; clearing it here keeps a stray s
            // attribute from making the row look formatted.
            if (!Info.CustomFormat) Info.Style = 0;
            if (!Info.IsDefault()) Data.RowInfo[RowNo] = Info;
            // One writer serves the whole sheet. Without the reset a row would also contain the
            // bytes of the rows before it.
            Writer.Reset();
            // cells of the row
            while (!Reader.atEnd()) {
                Reader.readNext();
                if (Reader.isEndElement() && Reader.name() == u"row"_qs) break;
                if (!Reader.isStartElement() || Reader.name() != u"c"_qs) continue;
                const QXmlStreamAttributes C = Reader.attributes();
                // Defaults for a cell without r: the current row and the column after the previous
                // cell.
                int R = RowNo, K = Col + 1;
                if (C.hasAttribute(u"r"_qs) && !XlsxParseCell(C.value(u"r"_qs), R, K))
                    Fail(u"セル番地が不正です: "_qs + C.value(u"r"_qs).toString());
                // Columns must rise strictly, since the store's search stops at the first higher
                // column. A repeated column is refused too: C after C gives K = 3 and Col = 3.
                if (K <= Col) Fail(u"セルの順序が不正です。"_qs);
                Col = K;
                const QString Type = C.value(u"t"_qs).toString();
                TXlsxCellView Cell;
                Cell.Column = K;
                Cell.Style = C.value(u"s"_qs).toUInt();
                // Cell.Data is only a view into one of these three buffers, so they must stay
                // unchanged from the moment it is set until Writer.Add has copied the bytes.
                Value.clear(), Formula.clear(), Text.clear();
                bool HasValue = false, HasFormula = false, HasText = false;
                while (!Reader.atEnd()) {
                    Reader.readNext();
                    if (Reader.isEndElement() && Reader.name() == u"c"_qs) break;
                    if (!Reader.isStartElement()) continue;
                    if (Reader.name() == u"v"_qs) {
                        Value = Reader.readElementText().toUtf8();
                        HasValue = true;
                    } else if (Reader.name() == u"f"_qs) {
                        const QXmlStreamAttributes F = Reader.attributes();
                        const QString Si = F.value(u"si"_qs).toString();
                        const bool IsShared = F.value(u"t"_qs) == u"shared"_qs;
                        QString Body = Reader.readElementText();
                        // The cell that carries the text of a shared formula is its master; its
                        // position is stored because the followers' references are shifted
                        // relative to it.
                        if (IsShared && !Body.isEmpty()) Shared.insert(Si, {Body, RowNo, K});
                        if (IsShared && Body.isEmpty() && Shared.contains(Si)) {
                            const TShared& M = Shared[Si];
                            // A follower has no text of its own. With the master in C2 and this
                            // cell in D5, the formula is shifted by 3 rows and 1 column.
                            Body = XlsxShiftFormula(M.Formula, RowNo - M.Row, K - M.Column);
                        }
                        Formula = Body.toUtf8();
                        HasFormula = true;
                    } else if (Reader.name() == u"rPh"_qs) {
                        // Phonetic runs contain t elements as well. Skipping them whole keeps the
                        // reading aid out of the cell's text.
                        Reader.skipCurrentElement();
                    } else if (Reader.name() == u"t"_qs) {
                        // Rich text is split into several runs, each with its own t, so the pieces
                        // are joined; their formatting is not kept.
                        Text += XlsxUnescape(Reader.readElementText()).toUtf8();
                        HasText = true;
                    }
                }
                // A formula takes precedence over the type and the stored result: a cell with both
                // f and v keeps only the formula.
                if (HasFormula) {
                    Cell.Kind = xkFormula;
                    Cell.Data = Formula;
                } else if (Type == u"s"_qs && HasValue) {
                    Cell.Kind = xkShared;
                    Cell.Index = Value.toUInt();
                    if (int(Cell.Index) >= SharedCount) Fail(u"共有文字列の番号が不正です。"_qs);
                } else if (Type == u"inlineStr"_qs && HasText) {
                    Cell.Kind = xkText;
                    Cell.Data = Text;
                } else if ((Type == u"str"_qs || Type == u"d"_qs) && HasValue) {
                    // Value is rewritten before Cell.Data is pointed at it; the other way round
                    // the view would refer to the old buffer.
                    Value = XlsxUnescape(QString::fromUtf8(Value)).toUtf8();
                    Cell.Kind = xkText;
                    Cell.Data = Value;
                } else if (Type == u"b"_qs && HasValue) {
                    Cell.Kind = xkBool;
                    Cell.Data = Value;
                } else if (Type == u"e"_qs && HasValue) {
                    Cell.Kind = xkError;
                    Cell.Data = Value;
                } else if (HasValue) {
                    Cell.Kind = xkNumber;
                    Cell.Data = Value;
                }
                // Added even when no branch above matched: the cell is then xkEmpty, and the
                // writer keeps it if it has a style.
                Writer.Add(Cell);
            }
            // PutRow copies the bytes, so the writer's buffer can be reused. A row number that
            // occurs twice keeps the cells of its last non-empty occurrence.
            if (!Writer.Bytes().isEmpty()) Data.Cells.PutRow(RowNo, Writer.Bytes());
        }
    }
    if (Reader.hasError()) Fail(Reader.errorString());
}

}  // namespace

// Works in two passes over Data.Raw: ReadCells takes the block between the sheetData tags, then
// the DOM parser takes what is left. The number of DOM nodes thus does not depend on the number of
// cells.
void XlsxReadSheet(TXlsxSheetData& Data, const QString& FileName, int SharedCount) {
    const QByteArray& Raw = Data.Raw;
    QByteArray Shell;
    const qsizetype Start = FindTag(Raw, "sheetData");
    if (Start < 0) {
        Shell = Raw;
    } else {
        const qsizetype TagEnd = Raw.indexOf('>', Start);
        qsizetype End = TagEnd + 1;
        // A slash before the bracket means a self-closing tag: there are no cells to read and End
        // is already right behind it.
        if (TagEnd > 0 && Raw[TagEnd - 1] != '/') {
            const qsizetype Close = Raw.indexOf("</sheetData>", TagEnd);
            if (Close < 0) throw EXlsxError(EXlsxError::xeOpen, FileName, Data.PartName + u": sheetData"_qs);
            // 12 is the length of the closing tag, so End points just past it.
            End = Close + 12;
            ReadCells(Data, Raw.mid(Start, End - Start), FileName, SharedCount);
        }
        Shell = Raw.left(Start) + "<sheetData/>" + Raw.mid(End);
    }
    QString Message;
    int Line = 0;
    // Namespace processing is off, so prefixes and xmlns declarations are kept as plain names and
    // attributes and come out again as they were.
    if (!Data.Shell.setContent(Shell, false, &Message, &Line))
        throw EXlsxError(EXlsxError::xeOpen, FileName,
                         u"%1 (%2): %3"_qs.arg(Data.PartName).arg(Line).arg(Message));
    QDomElement Root = Data.Shell.documentElement();
    // Adds the marker when the sheet had no sheetData at all; XlsxWriteSheet needs it to know
    // where the rows go.
    SheetChild(Data.Shell, u"sheetData"_qs);

    const QDomElement Cols = Root.firstChildElement(u"cols"_qs);
    for (QDomElement C = Cols.firstChildElement(u"col"_qs); !C.isNull();
         C = C.nextSiblingElement(u"col"_qs)) {
        TXlsxColInfo Info;
        const QDomNamedNodeMap Attrs = C.attributes();
        for (int I = 0; I < Attrs.count(); ++I) {
            const QDomAttr A = Attrs.item(I).toAttr();
            if (A.name() == u"min"_qs || A.name() == u"max"_qs) continue;
            if (A.name() == u"width"_qs)
                Info.Width = A.value().toDouble();
            else if (A.name() == u"customWidth"_qs)
                Info.CustomWidth = A.value() == u"1"_qs || A.value() == u"true"_qs;
            else if (A.name() == u"style"_qs)
                Info.Style = A.value().toUInt();
            else
                Info.Extra.append({A.name(), A.value()});
        }
        // The attribute map has no fixed order. Sorting makes equal sets compare equal, which lets
        // the writer join neighbouring columns again.
        std::sort(Info.Extra.begin(), Info.Extra.end());
        const int Min = std::max(1, C.attribute(u"min"_qs).toInt());
        const int Max = std::min(XlsxMaxColumns, C.attribute(u"max"_qs).toInt());
        // A range is spread to one entry per column: min 2 and max 4 fill 2, 3 and 4. A missing
        // min becomes 1; a missing max becomes 0, so nothing is stored. Where ranges overlap the
        // later one wins.
        for (int K = Min; K <= Max; ++K) Data.ColInfo[K] = Info;
    }
    // From here on ColInfo is what counts, and the writer builds a new cols element from it.
    if (!Cols.isNull()) Root.removeChild(Cols);
    const QDomElement Merges = Root.firstChildElement(u"mergeCells"_qs);
    for (QDomElement M = Merges.firstChildElement(u"mergeCell"_qs); !M.isNull();
         M = M.nextSiblingElement(u"mergeCell"_qs)) {
        TXlsxRect R;
        if (XlsxParseAddress(M.attribute(u"ref"_qs), R.Row, R.Column, R.LastRow, R.LastColumn))
            Data.Merges.append(R);
    }
    if (!Merges.isNull()) Root.removeChild(Merges);
    // Dropped because the writer works the range out from the cells.
    const QDomElement Dimension = Root.firstChildElement(u"dimension"_qs);
    if (!Dimension.isNull()) Root.removeChild(Dimension);
    // A view split into panes can have several selections; the last one is used, and the writer
    // updates the same one. Without a selection the fields keep their values.
    const QDomElement Selection = Root.firstChildElement(u"sheetViews"_qs)
                                      .firstChildElement(u"sheetView"_qs)
                                      .lastChildElement(u"selection"_qs);
    if (!Selection.isNull()) {
        Data.ActiveCell = Selection.attribute(u"activeCell"_qs, u"A1"_qs);
        Data.Selection = Selection.attribute(u"sqref"_qs, Data.ActiveCell);
    }
}

namespace {

// Uses the shortest text that reads back as the same double, so 15.75 stays "15.75" and repeated
// saving does not change it.
void AppendNumber(QByteArray& Out, double Value) {
    Out.append(QByteArray::number(Value, 'g', QLocale::FloatingPointShortest));
}

void AppendAttributes(QByteArray& Out, const TXlsxAttributes& Extra) {
    for (const auto& [Name, Value] : Extra) {
        Out.append(' ').append(Name.toUtf8()).append("=\"");
        QByteArray Escaped;
        XlsxAppendEscaped(Escaped, Value.toUtf8());
        // The value stands in double quotes, so quotes inside it must be replaced. This comes
        // after the general escaping, which therefore does not see the ampersand it adds.
        Out.append(Escaped.replace("\"", "&quot;")).append('"');
    }
}

// Writes one c element. Row is the row number as text, formatted once by the caller for all the
// cells of the row.
void AppendCell(QByteArray& Out, const QByteArray& Row, const TXlsxCellView& Cell) {
    Out.append("<c r=\"");
    // Column letters come out last first and are then reversed. Column 28 gives B (27 % 26 = 1),
    // then 27 / 26 = 1 gives A, hence "AB". Four places are enough up to column 475254.
    char Letters[4];
    int N = 0;
    for (int Column = Cell.Column; Column > 0; Column = (Column - 1) / 26)
        Letters[N++] = char('A' + (Column - 1) % 26);
    while (N > 0) Out.append(Letters[--N]);
    Out.append(Row).append('"');
    if (Cell.Style) Out.append(" s=\"").append(QByteArray::number(Cell.Style)).append('"');
    switch (Cell.Kind) {
        case xkEmpty:
            Out.append("/>");
            return;
        case xkNumber:
            Out.append("><v>").append(Cell.Data.data(), Cell.Data.size()).append("</v></c>");
            return;
        case xkShared:
            Out.append(" t=\"s\"><v>").append(QByteArray::number(Cell.Index)).append("</v></c>");
            return;
        case xkBool:
            Out.append(" t=\"b\"><v>").append(Cell.Data.data(), Cell.Data.size()).append("</v></c>");
            return;
        case xkError:
            Out.append(" t=\"e\"><v>");
            XlsxAppendEscaped(Out, Cell.Data);
            Out.append("</v></c>");
            return;
        // No v element is written, as the store has no result for a formula.
        case xkFormula:
            Out.append("><f>");
            XlsxAppendEscaped(Out, Cell.Data);
            Out.append("</f></c>");
            return;
        case xkText: {
            // Without xml:space a reader may drop blanks at the ends of the text. Blanks inside it
            // need no mark.
            const bool Blank =
                !Cell.Data.isEmpty() &&
                (Cell.Data.front() == ' ' || Cell.Data.back() == ' ' || Cell.Data.front() == '\n' ||
                 Cell.Data.back() == '\n' || Cell.Data.front() == '\t' || Cell.Data.back() == '\t');
            Out.append(Blank ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                             : " t=\"inlineStr\"><is><t>");
            XlsxAppendEscaped(Out, Cell.Data);
            Out.append("</t></is></c>");
            return;
        }
    }
}

}  // namespace

// Edits the shell in place, then sends it out with the rows inserted. What an earlier read or
// write left in the rebuilt elements is removed or overwritten first, so the function can run
// repeatedly on the same Data. After a false result Out may hold part of the sheet.
bool XlsxWriteSheet(QIODevice& Out, TXlsxSheetData& Data, bool Active) {
    QDomDocument& Doc = Data.Shell;
    QDomElement Root = Doc.documentElement();

    // bounds of the cells
    int MinRow = 0, MaxRow = 0, MinCol = 0, MaxCol = 0;
    for (const auto& Ref : Data.Cells.Rows()) {
        TXlsxCellStore::TReader Reader(Data.Cells.RowBytes(Ref));
        TXlsxCellView Cell;
        while (Reader.Next(Cell)) {
            // MinRow is 0 until the first cell is seen. Rows come in rising order, so that cell's
            // row is the minimum and the last one seen the maximum; MinCol needs a real start
            // value, or it would stay 0.
            if (!MinRow) MinRow = int(Ref.Row), MinCol = Cell.Column;
            MinCol = std::min(MinCol, Cell.Column);
            MaxCol = std::max(MaxCol, Cell.Column);
            MaxRow = int(Ref.Row);
        }
    }
    SheetChild(Doc, u"dimension"_qs)
        .setAttribute(u"ref"_qs, MinRow ? RectText({MinRow, MinCol, MaxRow, MaxCol}) : u"A1"_qs);

    QDomElement Cols = Root.firstChildElement(u"cols"_qs);
    if (!Cols.isNull()) Root.removeChild(Cols);
    if (!Data.ColInfo.empty()) {
        Cols = SheetChild(Doc, u"cols"_qs);
        for (auto It = Data.ColInfo.begin(); It != Data.ColInfo.end();) {
            auto Last = It;
            // Extends the run while the column numbers are adjacent and the settings equal.
            // Columns 2, 3, 4 and 6 with the same settings become two elements, 2 to 4 and 6 to 6.
            for (auto Next = std::next(It);
                 Next != Data.ColInfo.end() && Next->first == Last->first + 1 && Next->second == It->second;
                 ++Next)
                Last = Next;
            const TXlsxColInfo& Info = It->second;
            QDomElement Col = Doc.createElement(u"col"_qs);
            Col.setAttribute(u"min"_qs, It->first);
            Col.setAttribute(u"max"_qs, Last->first);
            // The width is written in every case, with a fallback for a column that is held only
            // for its style or other attributes.
            Col.setAttribute(u"width"_qs, Info.Width > 0 ? Info.Width : 8.43);
            if (Info.Style) Col.setAttribute(u"style"_qs, Info.Style);
            if (Info.CustomWidth) Col.setAttribute(u"customWidth"_qs, 1);
            for (const auto& [N, V] : Info.Extra) Col.setAttribute(N, V);
            Cols.appendChild(Col);
            It = std::next(Last);
        }
    }
    QDomElement Merges = Root.firstChildElement(u"mergeCells"_qs);
    if (!Merges.isNull()) Root.removeChild(Merges);
    // The element is made only when there is something to put in it, so a sheet whose merges are
    // all gone has no empty mergeCells.
    if (!Data.Merges.isEmpty()) {
        Merges = SheetChild(Doc, u"mergeCells"_qs);
        Merges.setAttribute(u"count"_qs, Data.Merges.size());
        for (const TXlsxRect& R : Data.Merges) {
            QDomElement M = Doc.createElement(u"mergeCell"_qs);
            M.setAttribute(u"ref"_qs, RectText(R));
            Merges.appendChild(M);
        }
    }
    QDomElement View = SheetChild(Doc, u"sheetViews"_qs).firstChildElement(u"sheetView"_qs);
    if (View.isNull()) {
        View = Doc.createElement(u"sheetView"_qs);
        View.setAttribute(u"workbookViewId"_qs, 0);
        Root.firstChildElement(u"sheetViews"_qs).appendChild(View);
    }
    // The flag read from the file is overridden both ways, so the caller alone decides which sheet
    // is marked.
    if (Active)
        View.setAttribute(u"tabSelected"_qs, 1);
    else
        View.removeAttribute(u"tabSelected"_qs);
    QDomElement Selection = View.lastChildElement(u"selection"_qs);
    if (Selection.isNull()) Selection = View.appendChild(Doc.createElement(u"selection"_qs)).toElement();
    Selection.setAttribute(u"activeCell"_qs, Data.ActiveCell);
    Selection.setAttribute(u"sqref"_qs, Data.Selection);

    // Indent -1 adds no whitespace between elements. The childless sheetData comes out in its
    // short form, which is the text searched for next.
    const QByteArray Whole = Doc.toByteArray(-1);
    const qsizetype Mark = Whole.indexOf("<sheetData/>");
    QByteArray Buffer;
    Buffer.reserve(1 << 18);
    Buffer.append(Whole.left(Mark)).append("<sheetData>");
    // Writes the buffer once it holds at least Over bytes; Flush(0) writes whatever is left. A
    // short write counts as failure.
    auto Flush = [&](qsizetype Over) {
        if (Buffer.size() < Over) return true;
        const bool Ok = Out.write(Buffer) == Buffer.size();
        Buffer.resize(0);  // keeps the capacity
        return Ok;
    };
    const auto& Rows = Data.Cells.Rows();
    auto RowIt = Rows.begin();
    auto InfoIt = Data.RowInfo.begin();
    // Merges two lists sorted by row: rows with cells and rows with settings. Cells in 1 and 4
    // with settings for 4 and 6 give rows 1, 4 and 6, and at 4 both iterators advance.
    while (RowIt != Rows.end() || InfoIt != Data.RowInfo.end()) {
        // When the cells have run out, a number above the last possible row lets the settings win
        // the comparison.
        int Row = RowIt != Rows.end() ? int(RowIt->Row) : XlsxMaxRows + 1;
        if (InfoIt != Data.RowInfo.end()) Row = std::min(Row, InfoIt->first);
        Buffer.append("<row r=\"").append(QByteArray::number(Row)).append('"');
        if (InfoIt != Data.RowInfo.end() && InfoIt->first == Row) {
            const TXlsxRowInfo& Info = InfoIt->second;
            if (Info.CustomFormat)
                Buffer.append(" s=\"").append(QByteArray::number(Info.Style)).append("\" customFormat=\"1\"");
            if (Info.Height > 0) {
                Buffer.append(" ht=\"");
                AppendNumber(Buffer, Info.Height);
                Buffer.append('"');
                if (Info.CustomHeight) Buffer.append(" customHeight=\"1\"");
            }
            AppendAttributes(Buffer, Info.Extra);
            ++InfoIt;
        }
        if (RowIt != Rows.end() && int(RowIt->Row) == Row) {
            Buffer.append('>');
            TXlsxCellStore::TReader Reader(Data.Cells.RowBytes(*RowIt));
            TXlsxCellView Cell;
            const QByteArray Digits = QByteArray::number(Row);
            while (Reader.Next(Cell)) AppendCell(Buffer, Digits, Cell);
            Buffer.append("</row>");
            ++RowIt;
        } else {
            Buffer.append("/>");
        }
        if (!Flush(1 << 18)) return false;
    }
    // The marker is 12 bytes long; the rest of the shell follows it.
    Buffer.append("</sheetData>").append(Whole.mid(Mark + 12));
    return Flush(0);
}
