// Sheets and ranges: names, cells, formats, sizes, pasting and block copies.

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "platform/xlsx/xlsx_p.h"
#include "platform/xlsx/xlsxsheetxml.h"
#include "platform/xlsx/xlsxtext.h"

namespace {

// Rows count from 1, so 0 is refused just like 1048577.
void CheckRow(int Row) {
    if (Row < 1 || Row > XlsxMaxRows)
        throw EXlsxError(u"行番号が範囲 (1 ～ 1048576) を超えています: %1"_qs.arg(Row));
}

void CheckColumn(int Column) {
    if (Column < 1 || Column > XlsxMaxColumns)
        throw EXlsxError(u"列番号が範囲 (1 ～ 16384) を超えています: %1"_qs.arg(Column));
}

// Turns a sheet pointer into its data, or throws: for no sheet, for whatever the workbook's
// Check() refuses, and for a deleted sheet. The sheet is dereferenced to read Deleted, so the
// object must outlive its deletion for as long as ranges point to it.
TXlsxSheetData& Live(TXlsxWorksheet* Sheet) {
    if (!Sheet) throw EXlsxError(u"範囲にシートがありません。"_qs);
    Sheet->Workbook()->Data().Check();
    TXlsxSheetData& D = Sheet->Data();
    if (D.Deleted) throw EXlsxError(u"シートは削除されています。"_qs);
    return D;
}

TXlsxStyles& StylesOf(TXlsxWorksheet* Sheet) {
    return Sheet->Workbook()->Data().Styles;
}

// Dirty makes Save() write the sheet from its cells instead of its raw bytes; CellsDirty also
// makes it drop the calculation chain. Changes of format or size set Dirty alone.
void CellsChanged(TXlsxSheetData& D) {
    D.Dirty = D.CellsDirty = true;
}

// The style a new cell at (Row, Column) takes: its row's, else its column's.
quint32 DefaultStyle(const TXlsxSheetData& D, int Row, int Column) {
    // A row's Style counts only with CustomFormat set; otherwise the column decides, and 0 is the
    // last resort.
    if (const auto R = D.RowInfo.find(Row); R != D.RowInfo.end() && R->second.CustomFormat)
        return R->second.Style;
    if (const auto C = D.ColInfo.find(Column); C != D.ColInfo.end()) return C->second.Style;
    return 0;
}

// A cell with its payload held.
struct TNewCell {
    // View.Data only refers to bytes held elsewhere. ReplaceRowCells() points it at Bytes just
    // before writing, so code that builds or changes a cell sets Bytes and leaves View.Data alone.
    TXlsxCellView View;
    QByteArray Bytes;
};

// Replaces the cells of Row in columns From..To by Cells (rising columns, inside From..To).
void ReplaceRowCells(TXlsxSheetData& D, int Row, int From, int To, std::vector<TNewCell>& Cells) {
    // The row is merged in one pass: cells left of From, then Cells, then those right of To. With
    // columns 1, 2 and 4 stored, From 2 and To 3, the old column 2 is dropped while 1 and 4
    // survive. An empty Cells clears the span. PutRow comes last because the reader walks the
    // stored row until then.
    TXlsxCellStore::TReader Reader(D.Cells.FindRow(Row));
    TXlsxCellStore::TWriter Writer;
    TXlsxCellView Old;
    bool Have = Reader.Next(Old);
    while (Have && Old.Column < From) {
        Writer.Add(Old);
        Have = Reader.Next(Old);
    }
    for (TNewCell& C : Cells) {
        C.View.Data = C.Bytes;
        Writer.Add(C.View);
    }
    while (Have) {
        if (Old.Column > To) Writer.Add(Old);
        Have = Reader.Next(Old);
    }
    D.Cells.PutRow(Row, Writer.Bytes());
}

// The existing cells of Row between From and To, in column order.
std::vector<TNewCell> RowCells(const TXlsxSheetData& D, int Row, int From, int To) {
    std::vector<TNewCell> Cells;
    TXlsxCellStore::TReader Reader(D.Cells.FindRow(Row));
    TXlsxCellView Cell;
    while (Reader.Next(Cell)) {
        if (Cell.Column < From) continue;
        if (Cell.Column > To) break;
        // The payload is copied out of the store, so the cells stay usable after their row is
        // rewritten.
        Cells.push_back({Cell, Cell.Data.toByteArray()});
    }
    return Cells;
}

// Rewrites the cells From..To of Row with Make(Column, existing cell or null, its style): the
// style the cell has, or the one a new cell there takes.
template <class TMake>
void WriteRowCells(TXlsxSheetData& D, int Row, int From, int To, TMake Make) {
    std::vector<TNewCell> Cells = RowCells(D, Row, From, To);
    std::vector<TNewCell> New;
    auto Old = Cells.begin();
    // Make is called for each column, so gaps are filled too: with only C stored, a call for B to
    // D makes three cells, and B and D come with a null Have and their default style.
    for (int C = From; C <= To; ++C) {
        while (Old != Cells.end() && Old->View.Column < C) ++Old;
        TNewCell* Have = Old != Cells.end() && Old->View.Column == C ? &*Old : nullptr;
        New.push_back(Make(C, Have, Have ? Have->View.Style : DefaultStyle(D, Row, C)));
    }
    ReplaceRowCells(D, Row, From, To, New);
}

// A size set on a column or row, else the sheet's default for it.
template <class TInfo>
double SizeOf(const TXlsxSheetData& D, const std::map<int, TInfo>& Infos, int Index, double TInfo::*Size,
              const QString& DefaultName, double Fallback) {
    // Three stages: the size of the index itself, the sheet's default, then Fallback. A missing
    // attribute converts to 0 and so falls through to the last.
    const auto It = Infos.find(Index);
    if (It != Infos.end() && It->second.*Size > 0) return It->second.*Size;
    const QDomElement Format = D.Shell.documentElement().firstChildElement(u"sheetFormatPr"_qs);
    const double Default = Format.attribute(DefaultName).toDouble();
    return Default > 0 ? Default : Fallback;
}

template <class TInfo>
void SetSize(TXlsxSheetData& D, std::map<int, TInfo>& Infos, int First, int Last, double TInfo::*Size,
             bool TInfo::*Custom, double Value) {
    for (int I = First; I <= Last; ++I) {
        // Indexing the map adds an entry where there is none and keeps the other fields, such as
        // the style, where there is one.
        TInfo& Info = Infos[I];
        Info.*Size = Value;
        Info.*Custom = true;
    }
    D.Dirty = true;
}

// Chooses the cell kind by the variant's type, not by its text: the string "12" stays text, while
// the int 12 becomes a number. Types without a case of their own, dates included, are stored as
// the text QVariant gives them; an empty text makes an empty cell that still carries its style.
TNewCell CellFromValue(const QVariant& Value, int Column, quint32 Style) {
    TNewCell C;
    C.View.Column = Column;
    C.View.Style = Style;
    switch (Value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            break;
        case QMetaType::Bool:
            C.View.Kind = xkBool;
            C.Bytes = Value.toBool() ? "1" : "0";
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            C.View.Kind = xkNumber;
            C.Bytes = Value.toString().toUtf8();
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double D = Value.toDouble();
            // NaN and infinity cannot be written as a number cell, so they become an error cell.
            if (std::isfinite(D)) {
                C.View.Kind = xkNumber;
                // Writes the shortest digits that read back to the same double: 0.1 gives "0.1". A
                // float is widened first, so 0.1f gives "0.10000000149011612".
                C.Bytes = QByteArray::number(D, 'g', QLocale::FloatingPointShortest);
            } else {
                C.View.Kind = xkError;
                C.Bytes = "#NUM!";
            }
            break;
        }
        default:
            C.Bytes = Value.toString().toUtf8();
            C.View.Kind = C.Bytes.isEmpty() ? xkEmpty : xkText;
    }
    return C;
}

// One cell's value as the caller sees it.
QVariant CellValue(TXlsxWorksheet* Sheet, const TXlsxCellView& Cell) {
    switch (Cell.Kind) {
        case xkNumber:
            return Cell.Data.toByteArray().toDouble();
        case xkText:
        case xkError:
            return QString::fromUtf8(Cell.Data);
        case xkShared:
            // The cell holds just an index into the workbook's string table; value() answers with
            // a default for an index outside it.
            return Sheet->Workbook()->Data().SharedStrings.value(int(Cell.Index));
        case xkBool:
            return Cell.Data == "1";
        // A formula gives no result here and reads like an empty cell; TXlsxRange::Formula() tells
        // the two apart.
        case xkFormula:
        case xkEmpty:
            break;
    }
    return QVariant();
}

bool WholeColumns(int Row, int LastRow) {
    return Row == 1 && LastRow == XlsxMaxRows;
}
bool WholeRows(int Column, int LastColumn) {
    return Column == 1 && LastColumn == XlsxMaxColumns;
}

// Full columns are tested first, so the whole sheet reads "A:XFD". All rows of columns 2 to 4 give
// "B:D", rows 3 to 5 in full "3:5", a single cell "B3" and a block "B3:D5".
QString AddressOf(int Row, int Column, int LastRow, int LastColumn) {
    if (WholeColumns(Row, LastRow)) return XlsxColumnName(Column) + u':' + XlsxColumnName(LastColumn);
    if (WholeRows(Column, LastColumn)) return QString::number(Row) + u':' + QString::number(LastRow);
    QString Text = XlsxColumnName(Column) + QString::number(Row);
    if (LastRow != Row || LastColumn != Column)
        Text += u':' + XlsxColumnName(LastColumn) + QString::number(LastRow);
    return Text;
}

// Copies the block Rect of Src with its top left to (Row, Column) of Dst.
void BlockCopy(TXlsxWorksheet* Src, const TXlsxRect& Rect, TXlsxWorksheet* Dst, int Row, int Column) {
    TXlsxSheetData& S = Live(Src);
    TXlsxSheetData& D = Live(Dst);
    // Style numbers and shared string indexes refer to tables of their own workbook, so cells
    // cannot be carried across as they are.
    if (Src->Workbook() != Dst->Workbook()) throw EXlsxError(u"別のワークブックへは貼り付けられません。"_qs);
    // Copying B2:C4 to E10 gives DR 8 and DC 3, so To is E10:F12. Full columns fit only at row 1:
    // from row 2 the last row would be 1048577 and CheckRow() throws, before anything has changed.
    const int DR = Row - Rect.Row, DC = Column - Rect.Column;
    const TXlsxRect To{Row, Column, Rect.LastRow + DR, Rect.LastColumn + DC};
    CheckRow(To.LastRow);
    CheckColumn(To.LastColumn);

    // what goes, taken before anything changes (the blocks may overlap)
    std::vector<std::pair<int, std::vector<TNewCell>>> Rows;
    for (const auto& Ref : S.Cells.Rows()) {
        if (int(Ref.Row) < Rect.Row) continue;
        // Stopping here relies on Rows() listing the rows in rising order.
        if (int(Ref.Row) > Rect.LastRow) break;
        std::vector<TNewCell> Cells = RowCells(S, int(Ref.Row), Rect.Column, Rect.LastColumn);
        for (TNewCell& C : Cells) {
            C.View.Column += DC;
            if (C.View.Kind == xkFormula)
                C.Bytes = XlsxShiftFormula(QString::fromUtf8(C.Bytes), DR, DC).toUtf8();
        }
        Rows.emplace_back(int(Ref.Row) + DR, std::move(Cells));
    }
    std::vector<std::pair<int, TXlsxRowInfo>> Heights;
    const bool WithHeights = Rect.Column == 1;
    if (WithHeights)
        for (auto It = S.RowInfo.lower_bound(Rect.Row); It != S.RowInfo.end() && It->first <= Rect.LastRow;
             ++It)
            Heights.emplace_back(It->first + DR, It->second);
    // Only merges lying wholly within the block travel; one that reaches beyond its edge is left
    // out.
    QList<TXlsxRect> Merges;
    for (const TXlsxRect& M : S.Merges)
        if (M.Inside(Rect)) Merges.append({M.Row + DR, M.Column + DC, M.LastRow + DR, M.LastColumn + DC});

    // rows of the target that hold cells now, then the new ones
    std::vector<int> Targets;
    // The rows are collected first, since the clearing below changes the store being listed.
    // Clearing is a step of its own because a source row without stored cells has no entry in Rows
    // and would leave old target cells standing.
    for (const auto& Ref : D.Cells.Rows())
        if (int(Ref.Row) >= To.Row && int(Ref.Row) <= To.LastRow) Targets.push_back(int(Ref.Row));
    std::vector<TNewCell> None;
    for (int R : Targets) ReplaceRowCells(D, R, To.Column, To.LastColumn, None);
    for (auto& [R, Cells] : Rows) ReplaceRowCells(D, R, To.Column, To.LastColumn, Cells);
    if (WithHeights) {
        // Old entries go first, so a source row without an entry also resets its target row.
        for (auto It = D.RowInfo.lower_bound(To.Row); It != D.RowInfo.end() && It->first <= To.LastRow;)
            It = D.RowInfo.erase(It);
        for (const auto& [R, Info] : Heights) D.RowInfo[R] = Info;
    }
    // This must run before the append, as the new merges lie inside To and would be removed as
    // well.
    D.Merges.removeIf([&](const TXlsxRect& M) { return M.Overlaps(To); });
    D.Merges.append(Merges);
    CellsChanged(D);
}

}  // namespace

// ---- range

QString TXlsxRange::Address() const {
    return AddressOf(FRow, FColumn, FLastRow, FLastColumn);
}

// Row and Column count from 1 at the range's top left and are not held to its size: on B2:C3,
// Cells(5, 1) is B6. Only the limits of the sheet apply.
TXlsxRange TXlsxRange::Cells(int Row, int Column) const {
    Live(FSheet);
    CheckRow(FRow + Row - 1);
    CheckColumn(FColumn + Column - 1);
    return TXlsxRange(FSheet, FRow + Row - 1, FColumn + Column - 1, FRow + Row - 1, FColumn + Column - 1);
}

QVariant TXlsxRange::Value() const {
    TXlsxSheetData& D = Live(FSheet);
    TXlsxCellView Cell;
    return D.Cells.FindCell(FRow, FColumn, Cell) ? CellValue(FSheet, Cell) : QVariant();
}

void TXlsxRange::SetValue(const QVariant& Value) const {
    TXlsxSheetData& D = Live(FSheet);
    for (int R = FRow; R <= FLastRow; ++R)
        WriteRowCells(D, R, FColumn, FLastColumn,
                      [&](int C, TNewCell*, quint32 Style) { return CellFromValue(Value, C, Style); });
    CellsChanged(D);
}

// Only the top left of the range matters; the list sets the size. Rows may differ in length: at
// B2, rows of 3 and 1 values fill B2:D2 and B3, while C3 and D3 stay as they are. Bounds are
// checked for the widest row first, so a list that does not fit changes nothing.
void TXlsxRange::SetValue(const QList<QVariantList>& Values) const {
    TXlsxSheetData& D = Live(FSheet);
    qsizetype Width = 0;
    for (const QVariantList& Row : Values) Width = std::max(Width, Row.size());
    if (Values.isEmpty() || Width == 0) return;
    CheckRow(FRow + int(Values.size()) - 1);
    CheckColumn(FColumn + int(Width) - 1);
    for (qsizetype I = 0; I < Values.size(); ++I) {
        const QVariantList& Row = Values[I];
        if (Row.isEmpty()) continue;
        WriteRowCells(
            D, FRow + int(I), FColumn, FColumn + int(Row.size()) - 1,
            [&](int C, TNewCell*, quint32 Style) { return CellFromValue(Row[C - FColumn], C, Style); });
    }
    CellsChanged(D);
}

QString TXlsxRange::Formula() const {
    TXlsxSheetData& D = Live(FSheet);
    TXlsxCellView Cell;
    if (!D.Cells.FindCell(FRow, FColumn, Cell)) return QString();
    if (Cell.Kind == xkFormula) return u'=' + QString::fromUtf8(Cell.Data);
    return CellValue(FSheet, Cell).toString();
}

// Text without a leading '=' is stored as a value. A formula is kept without its '=', which
// Formula() puts back, and is shifted by each cell's distance from the top left: set on B2:C3, B2
// gets the shift (0, 0) and C3 gets (1, 1).
void TXlsxRange::SetFormula(const QString& Formula) const {
    if (!Formula.startsWith(u'=')) {
        SetValue(Formula);
        return;
    }
    TXlsxSheetData& D = Live(FSheet);
    for (int R = FRow; R <= FLastRow; ++R)
        WriteRowCells(D, R, FColumn, FLastColumn, [&](int C, TNewCell*, quint32 Style) {
            TNewCell Cell;
            Cell.View.Column = C;
            Cell.View.Style = Style;
            Cell.View.Kind = xkFormula;
            Cell.Bytes = XlsxShiftFormula(Formula.mid(1), R - FRow, C - FColumn).toUtf8();
            return Cell;
        });
    CellsChanged(D);
}

QString TXlsxRange::NumberFormat() const {
    TXlsxSheetData& D = Live(FSheet);
    TXlsxCellView Cell;
    const quint32 Style = D.Cells.FindCell(FRow, FColumn, Cell) ? Cell.Style : DefaultStyle(D, FRow, FColumn);
    return StylesOf(FSheet).FormatCode(Style);
}

// Whole columns or rows keep the format in their column or row entries, and only cells that exist
// are restyled. A bounded block has no such entry, so each of its cells is written, blank ones
// too. The whole sheet is treated as columns. Only Dirty is set, since no value or formula
// changes.
void TXlsxRange::SetNumberFormat(const QString& Format) const {
    TXlsxSheetData& D = Live(FSheet);
    TXlsxStyles& Styles = StylesOf(FSheet);
    const bool Columns = WholeColumns(FRow, FLastRow);
    const bool Rows = WholeRows(FColumn, FLastColumn);
    if (Columns)
        for (int C = FColumn; C <= FLastColumn; ++C) {
            TXlsxColInfo& Info = D.ColInfo[C];
            Info.Style = Styles.WithFormat(Info.Style, Format);
        }
    if (Rows && !Columns)
        for (int R = FRow; R <= FLastRow; ++R) {
            TXlsxRowInfo& Info = D.RowInfo[R];
            // Without CustomFormat the stored Style does not count, so the new style is built on
            // 0, in line with DefaultStyle().
            Info.Style = Styles.WithFormat(Info.CustomFormat ? Info.Style : 0, Format);
            Info.CustomFormat = true;
        }
    // existing cells; inside a bounded block also the empty ones
    std::vector<int> Targets;
    if (Columns || Rows) {
        for (const auto& Ref : D.Cells.Rows())
            if (int(Ref.Row) >= FRow && int(Ref.Row) <= FLastRow) Targets.push_back(int(Ref.Row));
    } else {
        for (int R = FRow; R <= FLastRow; ++R) Targets.push_back(R);
    }
    for (int R : Targets) {
        if (Columns || Rows) {
            std::vector<TNewCell> Cells = RowCells(D, R, FColumn, FLastColumn);
            for (TNewCell& C : Cells) C.View.Style = Styles.WithFormat(C.View.Style, Format);
            ReplaceRowCells(D, R, FColumn, FLastColumn, Cells);
            continue;
        }
        WriteRowCells(D, R, FColumn, FLastColumn, [&](int C, TNewCell* Have, quint32 Style) {
            TNewCell Cell = Have ? std::move(*Have) : TNewCell{};
            Cell.View.Column = C;
            Cell.View.Style = Styles.WithFormat(Style, Format);
            return Cell;
        });
    }
    D.Dirty = true;
}

double TXlsxRange::ColumnWidth() const {
    // A range of several columns answers for its first one; RowHeight() likewise takes the first
    // row.
    return SizeOf(Live(FSheet), Live(FSheet).ColInfo, FColumn, &TXlsxColInfo::Width, u"defaultColWidth"_qs,
                  8.43);
}

void TXlsxRange::SetColumnWidth(double Width) const {
    TXlsxSheetData& D = Live(FSheet);
    // The test is a negated range check so that NaN, for which both comparisons are false, is
    // refused too. SetRowHeight() does the same.
    if (!(Width >= 0 && Width <= 255)) throw EXlsxError(u"列の幅は 0 ～ 255 です: %1"_qs.arg(Width));
    SetSize(D, D.ColInfo, FColumn, FLastColumn, &TXlsxColInfo::Width, &TXlsxColInfo::CustomWidth, Width);
}

double TXlsxRange::RowHeight() const {
    return SizeOf(Live(FSheet), Live(FSheet).RowInfo, FRow, &TXlsxRowInfo::Height, u"defaultRowHeight"_qs,
                  15);
}

void TXlsxRange::SetRowHeight(double Height) const {
    TXlsxSheetData& D = Live(FSheet);
    if (!(Height >= 0 && Height <= 409)) throw EXlsxError(u"行の高さは 0 ～ 409 です: %1"_qs.arg(Height));
    SetSize(D, D.RowInfo, FRow, FLastRow, &TXlsxRowInfo::Height, &TXlsxRowInfo::CustomHeight, Height);
}

void TXlsxRange::Activate() const {
    TXlsxSheetData& D = Live(FSheet);
    // For B2:C4 the active cell is B2 and the selection "B2:C4". This does not make the sheet
    // itself the active one.
    D.ActiveCell = XlsxColumnName(FColumn) + QString::number(FRow);
    D.Selection = Address();
    D.Dirty = true;
}

void TXlsxRange::Select() const {
    Activate();
}

void TXlsxRange::Copy() const {
    Live(FSheet);
    // Only the sheet and the rectangle are noted, no cells. PasteSpecial() reads the cells when it
    // runs, so edits made in between are pasted as well.
    TXlsxApplication::TClip& Clip = FSheet->Workbook()->Application()->Clip();
    Clip.Sheet = FSheet;
    Clip.Rect = {FRow, FColumn, FLastRow, FLastColumn};
}

void TXlsxRange::Copy(const TXlsxRange& Destination) const {
    Live(FSheet);
    BlockCopy(FSheet, {FRow, FColumn, FLastRow, FLastColumn}, Destination.FSheet, Destination.FRow,
              Destination.FColumn);
}

void TXlsxRange::PasteSpecial() const {
    Live(FSheet);
    const TXlsxApplication::TClip& Clip = FSheet->Workbook()->Application()->Clip();
    if (!Clip.Sheet) throw EXlsxError(u"コピーされた範囲がありません。"_qs);
    BlockCopy(Clip.Sheet, Clip.Rect, FSheet, FRow, FColumn);
}

// Splits the text into rows and fields and writes them from the top left on, whatever the size of
// the range. Old holds views into the stored row, not copies, so PutRow has to stay the last step
// for each row.
void TXlsxRange::PasteSpecial(const QString& Text) const {
    TXlsxSheetData& D = Live(FSheet);
    const TXlsxStyles& Styles = StylesOf(FSheet);
    const QByteArray Utf8 = Text.toUtf8();
    const TXlsxPasteRows Split = XlsxSplitPaste(Utf8);
    const auto& Rows = Split.Rows;
    size_t Width = 0;
    for (const auto& Row : Rows) Width = std::max(Width, Row.size());
    if (Rows.empty()) return;
    CheckRow(FRow + int(Rows.size()) - 1);
    CheckColumn(FColumn + int(Width) - 1);
    std::vector<TXlsxCellView> Old, New;
    TXlsxCellStore::TWriter Writer;
    for (size_t I = 0; I < Rows.size(); ++I) {
        const auto& Fields = Rows[I];
        const int R = FRow + int(I);
        // The last column this row's fields cover: two fields from C give D, and the cells from E
        // on are kept. A shorter row thus leaves more of the old cells in place.
        const int Last = FColumn + int(Fields.size()) - 1;
        // the row as it is: its cells keep their styles
        Old.clear();
        TXlsxCellStore::TReader Reader(D.Cells.FindRow(R));
        for (TXlsxCellView Cell; Reader.Next(Cell);) Old.push_back(Cell);
        New.clear();
        auto At = Old.begin();
        for (size_t J = 0; J < Fields.size(); ++J) {
            const int C = FColumn + int(J);
            while (At != Old.end() && At->Column < C) ++At;
            TXlsxCellView Cell;
            Cell.Column = C;
            Cell.Style = At != Old.end() && At->Column == C ? At->Style : DefaultStyle(D, R, C);
            if (!Fields[J].isEmpty()) {
                // A field becomes a number only if it is a plain decimal and the cell's format is
                // not text, so digits pasted into a text cell stay text. An empty field skips this
                // and blanks the cell, which keeps its style.
                Cell.Kind = !Styles.IsText(Cell.Style) && XlsxIsPlainDecimal(Fields[J]) ? xkNumber : xkText;
                Cell.Data = Fields[J];
            }
            New.push_back(Cell);
        }
        Writer.Reset();
        for (const TXlsxCellView& Cell : Old)
            if (Cell.Column < FColumn) Writer.Add(Cell);
        for (const TXlsxCellView& Cell : New) Writer.Add(Cell);
        for (const TXlsxCellView& Cell : Old)
            if (Cell.Column > Last) Writer.Add(Cell);
        D.Cells.PutRow(R, Writer.Bytes());
    }
    CellsChanged(D);
}

// ---- worksheet

TXlsxWorksheet::TXlsxWorksheet(TXlsxWorkbook* Book, std::unique_ptr<TXlsxSheetData> Data)
    : FBook(Book), FData(std::move(Data)) {}

TXlsxWorksheet::~TXlsxWorksheet() = default;

TXlsxSheetData& TXlsxWorksheet::Data() const {
    return *FData;
}

int TXlsxWorksheet::Index() const {
    Live(const_cast<TXlsxWorksheet*>(this));
    const auto& Sheets = FBook->Data().Sheets;
    // The result counts from 1; Copy() takes 1 off again to get a position in the list.
    return int(std::find(Sheets.begin(), Sheets.end(), this) - Sheets.begin()) + 1;
}

QString TXlsxWorksheet::Name() const {
    return Live(const_cast<TXlsxWorksheet*>(this)).Name;
}

void TXlsxWorksheet::SetName(const QString& Name) {
    TXlsxSheetData& D = Live(this);
    if (const QString Error = XlsxSheetNameError(Name); !Error.isEmpty()) throw EXlsxError(Error);
    // Names are compared without regard to case, and the sheet itself is left out: "data" can
    // become "Data", but not while another sheet is called "DATA".
    for (TXlsxWorksheet* S : FBook->Data().Sheets)
        if (S != this && S->Data().Name.compare(Name, Qt::CaseInsensitive) == 0)
            throw EXlsxError(u"同じ名前のシートがすでにあります: "_qs + Name);
    if (D.Name == Name) return;
    D.Name = Name;
    FBook->Data().SetStructureDirty();
}

void TXlsxWorksheet::Activate() {
    Live(this);
    TXlsxBookData& B = FBook->Data();
    if (B.Active == this) return;
    // The sheet being left is marked too. Being active is passed on when a sheet's XML is written,
    // and an unmarked sheet would go out with its old raw bytes and its old state.
    if (B.Active) B.Active->Data().Dirty = true;
    B.Active = this;
    FData->Dirty = true;
    B.SetStructureDirty();
}

// The copy goes in front of Before, or to the end without it. Its name is derived from this
// sheet's by FreeSheetName(), its data and parts are copied, and only then does it become the
// active sheet.
TXlsxWorksheet* TXlsxWorksheet::Copy(TXlsxWorksheet* Before) {
    TXlsxSheetData& D = Live(this);
    TXlsxBookData& B = FBook->Data();
    int Position = int(B.Sheets.size());
    if (Before) {
        Live(Before);
        if (Before->Workbook() != FBook)
            throw EXlsxError(u"別のワークブックへはシートをコピーできません。"_qs);
        Position = Before->Index() - 1;
    }
    TXlsxWorksheet* Copy = B.NewSheet(B.FreeSheetName(D.Name), Position, &D);
    B.CopySheetParts(this, Copy);
    Copy->Activate();
    return Copy;
}

void TXlsxWorksheet::Delete() {
    Live(this);
    TXlsxBookData& B = FBook->Data();
    if (B.Sheets.size() <= 1) throw EXlsxError(u"ワークブックの最後のシートは削除できません。"_qs);
    B.RemoveSheet(this);
}

TXlsxRange TXlsxWorksheet::Cells(int Row, int Column) {
    Live(this);
    CheckRow(Row);
    CheckColumn(Column);
    return TXlsxRange(this, Row, Column, Row, Column);
}

// The ends may come in either order: Columns(4, 2) is B:D. Spanning rows 1 to XlsxMaxRows is what
// makes Address() and SetNumberFormat() treat the range as whole columns.
TXlsxRange TXlsxWorksheet::Columns(int First, int Last) {
    Live(this);
    CheckColumn(First);
    CheckColumn(Last);
    return TXlsxRange(this, 1, std::min(First, Last), XlsxMaxRows, std::max(First, Last));
}

TXlsxRange TXlsxWorksheet::Rows(int First, int Last) {
    Live(this);
    CheckRow(First);
    CheckRow(Last);
    return TXlsxRange(this, std::min(First, Last), 1, std::max(First, Last), XlsxMaxColumns);
}

TXlsxRange TXlsxWorksheet::Range(const QString& Address) {
    Live(this);
    int R = 0, C = 0, LR = 0, LC = 0;
    if (!XlsxParseAddress(Address, R, C, LR, LC)) throw EXlsxError(u"セル範囲が不正です: "_qs + Address);
    return TXlsxRange(this, R, C, LR, LC);
}

// Gives the smallest rectangle around both ranges, so the corners may come in any order: B5 and D2
// give B2:D5.
TXlsxRange TXlsxWorksheet::Range(const TXlsxRange& TopLeft, const TXlsxRange& BottomRight) {
    Live(this);
    if (TopLeft.FSheet != this || BottomRight.FSheet != this)
        throw EXlsxError(u"範囲が別のシートのものです。"_qs);
    return TXlsxRange(this, std::min(TopLeft.FRow, BottomRight.FRow),
                      std::min(TopLeft.FColumn, BottomRight.FColumn),
                      std::max(TopLeft.FLastRow, BottomRight.FLastRow),
                      std::max(TopLeft.FLastColumn, BottomRight.FLastColumn));
}
