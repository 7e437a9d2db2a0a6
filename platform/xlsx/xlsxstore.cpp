/*
 * Packs the cells of a sheet into byte blocks and finds them again through a row index sorted by
 * row number. TWriter encodes a row, PutRow copies it into the last block and updates the index,
 * and TReader decodes it in the same field order. Row bytes and the Data of a decoded cell are
 * views into the blocks, so they must not be used after Clear or after a PutRow, which may
 * compact.
 */
#include "platform/xlsx/xlsxstore.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr quint32 BlockSize = 4u << 20;
// The head byte has the kind in its low four bits and the flags above: styled text right after the
// previous cell is 0x22.
constexpr quint8 KindMask = 0x0F;
constexpr quint8 HasColumn = 0x10;
constexpr quint8 HasStyle = 0x20;

// Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
void PutVarint(QByteArray& Out, quint32 Value) {
    while (Value >= 0x80) {
        Out.append(char((Value & 0x7F) | 0x80));
        Value >>= 7;
    }
    Out.append(char(Value));
}

quint32 GetVarint(const char*& Pos, const char* End) {
    quint32 Value = 0;
    int Shift = 0;
    while (Pos < End) {
        const quint8 Byte = quint8(*Pos++);
        Value |= quint32(Byte & 0x7F) << Shift;
        if (!(Byte & 0x80)) break;
        Shift += 7;
    }
    return Value;
}

}  // namespace

// Copies only the rows in use, so the copy starts without waste.
TXlsxCellStore::TXlsxCellStore(const TXlsxCellStore& Other) {
    FRows.reserve(Other.FRows.size());
    for (const TRowRef& Ref : Other.FRows) FRows.push_back(Store(int(Ref.Row), Other.RowBytes(Ref)));
}

bool TXlsxCellStore::TReader::Next(TXlsxCellView& Cell) {
    if (FPos >= FEnd) return false;
    const quint8 Head = quint8(*FPos++);
    Cell.Kind = TXlsxKind(Head & KindMask);
    Cell.Column = Head & HasColumn ? int(GetVarint(FPos, FEnd)) : FPrev + 1;
    FPrev = Cell.Column;
    Cell.Style = Head & HasStyle ? GetVarint(FPos, FEnd) : 0;
    Cell.Data = {};
    Cell.Index = 0;
    if (Cell.Kind == xkShared) {
        Cell.Index = GetVarint(FPos, FEnd);
    } else if (Cell.Kind != xkEmpty) {
        const quint32 Len = GetVarint(FPos, FEnd);
        Cell.Data = QByteArrayView(FPos, Len);
        FPos += Len;
    }
    return true;
}

void TXlsxCellStore::TWriter::Add(const TXlsxCellView& Cell) {
    // A skipped cell leaves FPrev alone, so the next cell sees a gap and stores its column.
    if (Cell.Kind == xkEmpty && Cell.Style == 0) return;
    quint8 Head = Cell.Kind;
    if (Cell.Column != FPrev + 1) Head |= HasColumn;
    if (Cell.Style) Head |= HasStyle;
    FBytes.append(char(Head));
    if (Head & HasColumn) PutVarint(FBytes, quint32(Cell.Column));
    if (Cell.Style) PutVarint(FBytes, Cell.Style);
    if (Cell.Kind == xkShared) {
        PutVarint(FBytes, Cell.Index);
    } else if (Cell.Kind != xkEmpty) {
        PutVarint(FBytes, quint32(Cell.Data.size()));
        FBytes.append(Cell.Data.data(), Cell.Data.size());
    }
    FPrev = Cell.Column;
}

std::vector<TXlsxCellStore::TRowRef>::iterator TXlsxCellStore::Locate(int Row) {
    // Shortcut for rows added in rising order, as when a sheet is read.
    if (!FRows.empty() && FRows.back().Row < quint32(Row)) return FRows.end();
    return std::lower_bound(FRows.begin(), FRows.end(), quint32(Row),
                            [](const TRowRef& Ref, quint32 R) { return Ref.Row < R; });
}

std::vector<TXlsxCellStore::TRowRef>::const_iterator TXlsxCellStore::Locate(int Row) const {
    return std::lower_bound(FRows.begin(), FRows.end(), quint32(Row),
                            [](const TRowRef& Ref, quint32 R) { return Ref.Row < R; });
}

QByteArrayView TXlsxCellStore::FindRow(int Row) const {
    const auto It = Locate(Row);
    if (It == FRows.end() || It->Row != quint32(Row)) return {};
    return RowBytes(*It);
}

bool TXlsxCellStore::FindCell(int Row, int Column, TXlsxCellView& Cell) const {
    TReader Reader(FindRow(Row));
    while (Reader.Next(Cell)) {
        if (Cell.Column == Column) return true;
        // Columns rise within a row, so the wanted one cannot follow.
        if (Cell.Column > Column) break;
    }
    return false;
}

TXlsxCellStore::TRowRef TXlsxCellStore::Store(int Row, QByteArrayView Bytes) {
    const quint32 Len = quint32(Bytes.size());
    // A row never spans two blocks, which lets RowBytes return one view. A row larger than
    // BlockSize gets a block of its own length.
    if (FBlocks.empty() || FBlocks.back().Size - FBlocks.back().Used < Len) {
        TBlock Block;
        Block.Size = std::max(BlockSize, Len);
        Block.Data.reset(new char[Block.Size]);
        FBlocks.push_back(std::move(Block));
    }
    TBlock& Block = FBlocks.back();
    std::memcpy(Block.Data.get() + Block.Used, Bytes.data(), Len);
    const TRowRef Ref{quint32(Row), Len, quint32(FBlocks.size() - 1), Block.Used};
    Block.Used += Len;
    FLive += Len;
    return Ref;
}

void TXlsxCellStore::PutRow(int Row, QByteArrayView Bytes) {
    auto It = Locate(Row);
    const bool Found = It != FRows.end() && It->Row == quint32(Row);
    if (Found) {
        FWaste += It->Len;
        FLive -= It->Len;
    }
    if (Bytes.isEmpty()) {
        if (Found) FRows.erase(It);
    } else {
        const qsizetype At = It - FRows.begin();
        const TRowRef Ref = Store(Row, Bytes);
        if (Found)
            FRows[At] = Ref;
        else
            FRows.insert(FRows.begin() + At, Ref);
    }
    // Compacts above 16 MiB of waste, if that also exceeds the live bytes: 17 against 10 does, 17
    // against 40 does not.
    if (FWaste > qint64(BlockSize) * 4 && FWaste > FLive) Compact();
}

void TXlsxCellStore::Compact() {
    // Old keeps the former blocks alive while the rows are copied out of them. Store counts FLive
    // up again, hence the zero.
    std::vector<TBlock> Old = std::move(FBlocks);
    FBlocks.clear();
    FLive = 0;
    FWaste = 0;
    for (TRowRef& Ref : FRows) {
        const TBlock& From = Old[Ref.Block];
        Ref = Store(int(Ref.Row), QByteArrayView(From.Data.get() + Ref.Pos, Ref.Len));
    }
}

void TXlsxCellStore::Clear() {
    FBlocks.clear();
    FRows.clear();
    FLive = 0;
    FWaste = 0;
}
