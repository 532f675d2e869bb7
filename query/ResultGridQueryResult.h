#pragma once
// The evaluator's view of an engine's result grid: the IView columns only, without the mark column before them
// and the tag column after them. Cell(c, r) is grid cell (c + 1, r); the rows are the grid's, heading rows
// included.
#include "expr/DocServices.h"
#include "query/ResultGrid.h"

#include <algorithm>

class ResultGridQueryResult : public IQueryResult
{
public:
    explicit ResultGridQueryResult(const ResultGrid *grid = nullptr) : m_grid(grid) {}
    void SetGrid(const ResultGrid *grid) { m_grid = grid; }
    const ResultGrid *Grid() const { return m_grid; }

    int RowCount() const override { return m_grid ? m_grid->RowCount() : 0; }
    int ColCount() const override { return m_grid ? std::max(m_grid->ColCount() - 2, 0) : 0; }
    QString Cell(int column, int row) const override
    {
        if (!m_grid || column < 0 || column >= ColCount())
            return {};
        return m_grid->Cell(column + 1, row);
    }

private:
    const ResultGrid *m_grid;
};
