#include "query/ResultGrid.h"

#include <algorithm>

void ResultGrid::SetColCount(int count)
{
    count = std::max(count, 0);
    if (count != m_colCount) {
        QVector<QString> cells(qsizetype(m_roomRows) * count);
        const int kept = std::min(count, m_colCount);
        for (int r = 0; r < m_rowCount; ++r)
            for (int c = 0; c < kept; ++c)
                cells[qsizetype(r) * count + c] = std::move(m_cells[at(c, r)]);
        m_cells = std::move(cells);
        m_colCount = count;
    }
    m_widths.resize(count, 64);
    m_col = std::min(m_col, std::max(count - 1, 0));
}

void ResultGrid::reserveRows(int count)
{
    if (count <= m_roomRows)
        return;
    m_roomRows = std::max(count, m_roomRows * 2);
    m_cells.resize(qsizetype(m_roomRows) * m_colCount);
}

void ResultGrid::SetRowCount(int count)
{
    count = std::max(count, 0);
    reserveRows(count);
    // Rows given up are emptied, so rows added again later start empty.
    if (count < m_rowCount)
        std::fill(m_cells.begin() + at(0, count), m_cells.begin() + at(0, m_rowCount), QString());
    m_rowCount = count;
    m_fixedRows = std::min(m_fixedRows, count);
    m_row = std::min(m_row, std::max(count - 1, 0));
}

void ResultGrid::SetFixedRows(int count)
{
    m_fixedRows = std::clamp(count, 0, m_rowCount);
}

QString ResultGrid::Cell(int col, int row) const
{
    if (col < 0 || col >= m_colCount || row < 0 || row >= m_rowCount)
        return {};
    return m_cells[at(col, row)];
}

void ResultGrid::SetCell(int col, int row, const QString &text)
{
    if (col < 0 || col >= m_colCount || row < 0 || row >= m_rowCount)
        return;
    m_cells[at(col, row)] = text;
}

int ResultGrid::ColWidth(int col) const
{
    return col >= 0 && col < m_colCount ? m_widths[col] : 0;
}

void ResultGrid::SetColWidth(int col, int width)
{
    if (col >= 0 && col < m_colCount)
        m_widths[col] = width;
}

void ResultGrid::SetCurrentCell(int col, int row)
{
    m_col = std::clamp(col, 0, std::max(m_colCount - 1, 0));
    m_row = std::clamp(row, 0, std::max(m_rowCount - 1, 0));
}

void ResultGrid::ClearRows()
{
    SetRowCount(m_fixedRows + 1);
    std::fill(m_cells.begin() + at(0, m_fixedRows), m_cells.begin() + at(0, m_fixedRows + 1), QString());
    m_row = std::min(m_row, m_fixedRows);
}

int ResultGrid::AddRow()
{
    SetRowCount(m_rowCount + 1);
    return m_rowCount - 1;
}
