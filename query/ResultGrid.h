#pragma once
// The IView result grid without widgets: rows of cell texts, column 0 the row mark, the last column the row tag,
// the first FixedRows rows the headings; a width per column (-1 hidden) and a current cell. The cells lie row after
// row in one block that grows in steps doubling the room, so a fill that adds one row at a time moves each cell a
// bounded number of times and makes no allocation per row.
#include <QString>
#include <QVector>

class ResultGrid
{
public:
    int ColCount() const { return m_colCount; }
    int RowCount() const { return m_rowCount; }
    int FixedRows() const { return m_fixedRows; }
    // New columns start empty, with width 64; rows keep their cells in the columns that stay.
    void SetColCount(int count);
    // New rows start empty.
    void SetRowCount(int count);
    void SetFixedRows(int count);

    // Empty outside the grid.
    QString Cell(int col, int row) const;
    // Ignored outside the grid.
    void SetCell(int col, int row, const QString &text);

    int TagColumn() const { return m_colCount - 1; }
    QString Tag(int row) const { return Cell(TagColumn(), row); }
    void SetTag(int row, const QString &tag) { SetCell(TagColumn(), row, tag); }
    QString Mark(int row) const { return Cell(0, row); }
    void SetMark(int row, const QString &mark) { SetCell(0, row, mark); }

    // -1 for a hidden column; 0 outside the grid.
    int ColWidth(int col) const;
    void SetColWidth(int col, int width);

    int Col() const { return m_col; }
    int Row() const { return m_row; }
    void SetCurrentCell(int col, int row);
    // The first data row in view and how many data rows the view shows; the view keeps both in step with the
    // screen and scrolls to the top row when it shows the grid again.
    int TopRow() const { return m_topRow; }
    void SetTopRow(int row) { m_topRow = row; }
    int VisibleRowCount() const { return m_visibleRows; }
    void SetVisibleRowCount(int count) { m_visibleRows = count; }

    // Empties every cell of the rows below the heading rows and keeps one of them.
    void ClearRows();
    // One more row at the end; answers its index.
    int AddRow();

private:
    void reserveRows(int count);

    int m_colCount = 0;
    int m_rowCount = 0;
    int m_fixedRows = 0;
    int m_col = 0;
    int m_row = 0;
    int m_topRow = 0;
    int m_visibleRows = 0;
    qsizetype at(int col, int row) const { return qsizetype(row) * m_colCount + col; }

    int m_roomRows = 0;       // rows the block has room for, at least m_rowCount
    QVector<QString> m_cells; // m_roomRows rows of m_colCount cells
    QVector<int> m_widths;
};
