/*
 * Tests cells one at a time, starting from the grid's cursor, and moves that cursor to the first
 * match. SearchGrid chooses the walk from the options and passes its cells to CellMatches through
 * one helper, so the matching rules are the same for the different walks.
 */
#include "query/uGridSearch.h"

bool CellMatches(const ISearchGrid &grid, int row, int col, const TGridSearchOptions &options)
{
    if (grid.ColumnWidth(col) <= 0)
        return false;
    QString cell = grid.CellText(row, col).trimmed();
    QString text = options.Text;
    if (!options.CaseSensitive) {
        cell = cell.toLower();
        text = text.trimmed().toLower();
    }
    if (options.WholeWords)
        return cell == text;
    // QString::contains answers true for an empty text, so without the first test an empty search
    // would hit the first visible cell.
    return !text.isEmpty() && cell.contains(text);
}

bool SearchGrid(ISearchGrid &grid, const TGridSearchOptions &options)
{
    const int lastRow = grid.RowCount() - 1, lastCol = grid.ColCount() - 1;
    int row = grid.CurrentRow(), col = grid.CurrentCol();
    // An empty grid or a cursor outside it ends the search here; the loops below rely on a valid
    // start.
    if (lastRow < 0 || lastCol < 0 || row < 0 || col < 0 || row > lastRow || col > lastCol)
        return false;
    auto hit = [&](int r, int c) {
        if (!CellMatches(grid, r, c, options))
            return false;
        grid.MoveTo(r, c);
        return true;
    };
    // Column mode tests the current cell first, in both directions.
    if (options.Mode == TGridSearchOptions::Column) {
        const int step = options.Backward ? -1 : 1;
        for (int r = row; r >= 0 && r <= lastRow; r += step)
            if (hit(r, col))
                return true;
        return false;
    }
    if (options.Backward) {
        // From the current cell leftwards; in entire-grid mode on from the last column of the row above.
        for (int r = row, c = col; r >= 0;) {
            if (hit(r, c))
                return true;
            // With three columns, the cell after (2,0) is (1,2).
            if (--c < 0) {
                if (options.Mode == TGridSearchOptions::Row)
                    return false;
                c = lastCol;
                --r;
            }
        }
        return false;
    }
    // Forward: from the cell right of the current one (from the last column: the first cell of the next row).
    int r = row, c = col + 1;
    if (c > lastCol) {
        c = 0;
        if (++r > lastRow)
            return false;
    }
    while (r <= lastRow) {
        if (hit(r, c))
            return true;
        if (++c > lastCol) {
            if (options.Mode == TGridSearchOptions::Row)
                return false;
            c = 0;
            ++r;
        }
    }
    return false;
}
