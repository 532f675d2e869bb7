#pragma once
// An IView result grid held in memory for tests: row 0 the headings, then the result rows.
#include "expr/DocServices.h"

#include <QList>

class MemoryQueryResult : public IQueryResult
{
public:
    explicit MemoryQueryResult(QList<QStringList> rows) : m_rows(std::move(rows)) {}

    int RowCount() const override { return int(m_rows.size()); }
    int ColCount() const override { return m_rows.isEmpty() ? 0 : int(m_rows.front().size()); }
    QString Cell(int column, int row) const override
    {
        if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
            return {};
        return m_rows[row][column];
    }

private:
    QList<QStringList> m_rows;
};
