#include "query/ResultGrid.h"

#include <algorithm>

void ResultGrid::SetColCount(int count)
{
    count = std::max(count, 0);
    m_colCount = count;
    m_widths.resize(count, 64);
    for (QVector<QString> &row : m_rows)
        row.resize(count);
    m_col = std::min(m_col, std::max(count - 1, 0));
}

void ResultGrid::reserveRows(int count)
{
    if (count <= m_rows.size())
        return;
    const int room = std::max<int>(count, int(m_rows.size()) * 2);
    m_rows.reserve(room);
    while (m_rows.size() < room)
        m_rows.append(QVector<QString>(m_colCount));
}

void ResultGrid::SetRowCount(int count)
{
    count = std::max(count, 0);
    reserveRows(count);
    // Rows given up are emptied, so rows added again later start empty.
    for (int r = count; r < m_rowCount; ++r)
        std::fill(m_rows[r].begin(), m_rows[r].end(), QString());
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
    return m_rows[row][col];
}

void ResultGrid::SetCell(int col, int row, const QString &text)
{
    if (col < 0 || col >= m_colCount || row < 0 || row >= m_rowCount)
        return;
    m_rows[row][col] = text;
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
    std::fill(m_rows[m_fixedRows].begin(), m_rows[m_fixedRows].end(), QString());
    m_row = std::min(m_row, m_fixedRows);
}

int ResultGrid::AddRow()
{
    SetRowCount(m_rowCount + 1);
    return m_rowCount - 1;
}
