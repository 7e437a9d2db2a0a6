#pragma once
// TXlsxCellStore: the cells of one sheet, row by row, packed into large byte blocks.
//
// A row is one run of bytes: per cell a head byte (kind, whether the column and the style
// follow), the column as a varint when it is not the one after the previous cell, the style
// as a varint when not 0, and the payload (text and numbers as UTF-8 with a varint length, a
// shared string as its index). Rows are never changed in place: a changed row is appended and
// the old bytes counted as waste, which is reclaimed once it outweighs the rows in use.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <vector>

enum TXlsxKind : quint8 {
    xkEmpty = 0,  // style only
    xkNumber,     // decimal text
    xkText,
    xkShared,  // index into the workbook's shared strings
    xkBool,    // "0" or "1"
    xkError,   // "#N/A" …
    xkFormula  // formula text without "="
};

struct TXlsxCellView {
    int Column = 0;
    TXlsxKind Kind = xkEmpty;
    quint32 Style = 0;
    QByteArrayView Data;  // number, text, bool, error and formula
    quint32 Index = 0;    // shared string
};

class TXlsxCellStore {
public:
    struct TRowRef {
        quint32 Row;
        quint32 Len;
        quint32 Block;
        quint32 Pos;
    };

    TXlsxCellStore() = default;
    TXlsxCellStore(const TXlsxCellStore& Other);
    TXlsxCellStore& operator=(const TXlsxCellStore&) = delete;

    const std::vector<TRowRef>& Rows() const { return FRows; }
    QByteArrayView RowBytes(const TRowRef& Ref) const {
        return QByteArrayView(FBlocks[Ref.Block].Data.get() + Ref.Pos, Ref.Len);
    }
    // The row's bytes, empty when it has no cells.
    QByteArrayView FindRow(int Row) const;
    bool FindCell(int Row, int Column, TXlsxCellView& Cell) const;
    // Replaces a row's cells (empty bytes remove the row).
    void PutRow(int Row, QByteArrayView Bytes);
    void Clear();
    qint64 UsedBytes() const { return FLive; }

    // Walks a row's bytes: Next fills Cell and returns false at the end.
    class TReader {
    public:
        explicit TReader(QByteArrayView Bytes) : FPos(Bytes.data()), FEnd(Bytes.data() + Bytes.size()) {}
        bool Next(TXlsxCellView& Cell);

    private:
        const char* FPos;
        const char* FEnd;
        int FPrev = 0;
    };
    // Builds a row's bytes; cells go in rising column order. An empty cell of style 0 is skipped.
    class TWriter {
    public:
        void Add(const TXlsxCellView& Cell);
        QByteArray& Bytes() { return FBytes; }
        void Reset() { FBytes.clear(), FPrev = 0; }

    private:
        QByteArray FBytes;
        int FPrev = 0;
    };

private:
    struct TBlock {
        std::unique_ptr<char[]> Data;
        quint32 Size = 0;
        quint32 Used = 0;
    };
    std::vector<TRowRef>::iterator Locate(int Row);
    std::vector<TRowRef>::const_iterator Locate(int Row) const;
    TRowRef Store(int Row, QByteArrayView Bytes);
    void Compact();

    std::vector<TBlock> FBlocks;
    std::vector<TRowRef> FRows;  // by row
    qint64 FLive = 0;
    qint64 FWaste = 0;
};
