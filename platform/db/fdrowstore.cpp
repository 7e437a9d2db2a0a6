/*
 * Packs result rows into pages of one byte buffer plus per-cell end offsets and NULL bits,
 * numbering cells row by row. The builder measures a row, opens a new page when the current one is
 * full, and lets the page copy the values out of the libpq result. Reading reverses the layout by
 * computing a cell number and taking its bytes between two neighbouring offsets.
 */
#include "platform/db/fdrowstore.h"

#include <libpq-fe.h>

const char* TFDRowPage::Value(int row, int column, int* length) const {
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns) return nullptr;
    // With 3 columns, row 1, column 2 is cell 5: bit 5 of null byte 0, with bytes running from
    // m_ends[4] to m_ends[5].
    const size_t cell = size_t(row) * size_t(m_columns) + size_t(column);
    // The NULL bit must be tested first, since a NULL cell stores the same lone NUL as an empty
    // string. length stays unset on this path.
    if (m_nulls[cell / 8] & (1u << (cell % 8))) return nullptr;
    const std::uint32_t start = cell == 0 ? 0 : m_ends[cell - 1];
    *length = int(m_ends[cell] - start) - 1;
    return m_data.data() + start;
}

bool TFDRowPage::IsNull(int row, int column) const {
    int length = 0;
    return Value(row, column, &length) == nullptr;
}

void TFDRowPage::AppendCell(const char* value, int length) {
    const size_t cell = m_ends.size();
    // A fresh byte every eighth cell keeps m_nulls.back() the byte that holds this cell's bit.
    if (cell % 8 == 0) m_nulls.push_back(0);
    if (value) {
        m_data.insert(m_data.end(), value, value + length);
    } else {
        m_nulls.back() |= std::uint8_t(1u << (cell % 8));
        length = 0;
    }
    m_data.push_back('\0');
    m_ends.push_back(std::uint32_t(m_data.size()));
}

void TFDRowPage::AppendRow(const char* const* values, const int* lengths) {
    for (int c = 0; c < m_columns; ++c) AppendCell(values[c], values[c] ? lengths[c] : 0);
    ++m_rows;
}

void TFDRowPage::AppendRow(const pg_result* result, int row) {
    for (int c = 0; c < m_columns; ++c) {
        if (PQgetisnull(result, row, c))
            AppendCell(nullptr, 0);
        else
            AppendCell(PQgetvalue(result, row, c), PQgetlength(result, row, c));
    }
    ++m_rows;
}

qsizetype TFDRowPage::Footprint() const {
    return qsizetype(m_data.capacity() + m_ends.capacity() * sizeof(std::uint32_t) + m_nulls.capacity());
}

void TFDRowPage::Reserve(int rows, qsizetype bytesPerRow) {
    const size_t cells = size_t(rows) * size_t(m_columns);
    // Beyond a few MiB the buffer grows as it fills: a page of long values is no guide to the next.
    constexpr qint64 MostReserved = qint64(8) << 20;
    // 1000 rows of 9000 bytes ask for 9000000 bytes and get 8388608.
    m_data.reserve(size_t(std::min<qint64>(qint64(rows) * bytesPerRow, MostReserved)));
    m_ends.reserve(cells);
    m_nulls.reserve((cells + 7) / 8);
}

void TFDRowPage::Squeeze() {
    m_data.shrink_to_fit();
    m_ends.shrink_to_fit();
    m_nulls.shrink_to_fit();
}

// --- builder ---

void TFDRowPageBuilder::Add(const pg_result* result, int row) {
    const int columns = PQnfields(result);
    qsizetype bytes = columns;  // the NULs
    for (int c = 0; c < columns; ++c) bytes += PQgetlength(result, row, c);
    const bool full = !m_pages.empty() && (m_pages.back().Rows() >= m_pageRows ||
                                           m_pages.back().DataBytes() + bytes > TFDRowPage::MaxDataBytes);
    if (m_pages.empty() || full) {
        if (!m_pages.empty()) {
            TFDRowPage& last = m_pages.back();
            // The average includes the NULs; max() keeps the divisor above zero.
            m_bytesPerRow = last.DataBytes() / std::max(last.Rows(), 1);
            last.Squeeze();
        }
        m_pages.emplace_back(columns);
        // Sized from the page before, with a little room: the pages of a result look alike.
        if (m_bytesPerRow > 0) m_pages.back().Reserve(m_pageRows, m_bytesPerRow + m_bytesPerRow / 8);
    }
    m_pages.back().AppendRow(result, row);
    ++m_rowCount;
}

void TFDRowPageBuilder::AddAll(const pg_result* result) {
    const int rows = PQntuples(result);
    for (int row = 0; row < rows; ++row) Add(result, row);
}

std::vector<TFDRowPage> TFDRowPageBuilder::Take() {
    // Add squeezes a page only when the next one opens, so the last is still untrimmed here.
    if (!m_pages.empty()) m_pages.back().Squeeze();
    std::vector<TFDRowPage> pages = std::move(m_pages);
    m_pages.clear();
    return pages;
}
