/*
 * Answers questions about a grid whose row 0 is built from the column names and whose data row n
 * is entry n - 1 of the row list. Cell reads go through RawCell, which turns any position outside
 * the grid, or beyond a short row, into an empty string.
 */
#include "testing/MemoryGridFrame.h"

MemoryGridFrame::MemoryGridFrame(QList<Column> columns, QList<QStringList> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

int MemoryGridFrame::FindColumn(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QChar MemoryGridFrame::GetColumnDataType(int column) const
{
    // An unknown column, such as the -1 from FindColumn, counts as text.
    return column >= 0 && column < m_columns.size() ? m_columns[column].type : QChar(u'C');
}

QString MemoryGridFrame::RawCell(int column, int row) const
{
    if (row == 0)
        return column >= 0 && column < m_columns.size() ? m_columns[column].name : QString();
    if (row < 1 || row > m_rows.size())
        return {};
    const QStringList &cells = m_rows[row - 1];
    return column >= 0 && column < cells.size() ? cells[column] : QString();
}

QString MemoryGridFrame::GetCellValue(int column, int row) const
{
    QString text = RawCell(column, row);
    // Numbers lose their thousands separators, so 1,250.50 reads as 1250.50; headings are left
    // alone.
    if (row > 0 && GetColumnDataType(column) == u'N')
        text.remove(u',');
    return text;
}

int MemoryGridFrame::GetRowState(int row) const
{
    bool filled = false;
    bool missing = false;
    for (int c = 0; c < m_columns.size(); ++c) {
        const bool empty = RawCell(c, row).trimmed().isEmpty();
        filled = filled || !empty;
        missing = missing || (empty && m_columns[c].required);
    }
    // A wholly blank row is 0 even when it has required columns. Otherwise a blank required cell
    // gives -1, and a row with none gives 1.
    if (!filled)
        return 0;
    return missing ? -1 : 1;
}
