#pragma once
// Rows of a result kept compactly: one byte buffer per page of rows, holding each value's
// text followed by a NUL, one end offset per cell and one null flag per cell.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <QtGlobal>

struct pg_result;

class TFDRowPage {
public:
    explicit TFDRowPage(int columns) : m_columns(columns) {}

    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    // The value's bytes, NUL-terminated; nullptr for NULL.
    const char* Value(int row, int column, int* length) const;
    bool IsNull(int row, int column) const;

    // Appends a row of columns values; nullptr stands for NULL.
    void AppendRow(const char* const* values, const int* lengths);
    // Appends one row of a libpq result with the page's column count.
    void AppendRow(const pg_result* result, int row);
    // Bytes the values take; what a caller weighs before adding another row.
    qsizetype DataBytes() const { return qsizetype(m_data.size()); }
    // Memory held, buffers' capacity included.
    qsizetype Footprint() const;
    // Room for rows of about bytesPerRow each, so that filling the page does not grow it twice.
    void Reserve(int rows, qsizetype bytesPerRow);
    // Gives back what the buffers hold beyond their use.
    void Squeeze();

    // Values of a page stay below this, so that 32-bit offsets reach every one.
    static inline constexpr qsizetype MaxDataBytes = qsizetype(1) << 30;

private:
    void AppendCell(const char* value, int length);

    int m_columns = 0;
    int m_rows = 0;
    std::vector<char> m_data;           // every value's bytes and its NUL, in cell order
    std::vector<std::uint32_t> m_ends;  // per cell: offset just past its NUL
    std::vector<std::uint8_t> m_nulls;  // per cell: one bit, 1 for NULL
};

// Fills pages of at most pageRows rows (fewer where a page's values would pass MaxDataBytes).
class TFDRowPageBuilder {
public:
    explicit TFDRowPageBuilder(int pageRows) : m_pageRows(std::max(pageRows, 1)) {}
    void Add(const pg_result* result, int row);
    // All rows of result.
    void AddAll(const pg_result* result);
    // The pages filled so far; the builder starts over.
    std::vector<TFDRowPage> Take();
    qint64 RowCount() const { return m_rowCount; }

private:
    int m_pageRows;
    qint64 m_rowCount = 0;
    qsizetype m_bytesPerRow = 0;
    std::vector<TFDRowPage> m_pages;
};
