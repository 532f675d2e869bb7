#pragma once
// A data-entry grid held in memory for tests of the document evaluator: one heading row, typed columns, cell
// texts and look-up identifiers.
#include "expr/DocServices.h"

#include <QList>
#include <QMap>
#include <QPair>

class MemoryGridFrame : public IGridFrame
{
public:
    struct Column
    {
        QString name;
        QChar type;             // 'C', 'N' or 'D'
        bool required = false;
    };

    // Data rows are rows 1, 2, ... of the grid.
    MemoryGridFrame(QList<Column> columns, QList<QStringList> rows);

    void SetCellId(int column, int row, double id) { m_ids[{column, row}] = id; }
    void AddRow(const QStringList &cells) { m_rows.append(cells); }

    int FindColumn(const QString &name) const override;
    QChar GetColumnDataType(int column) const override;
    QString GetCellValue(int column, int row) const override;
    int GetRowCount() const override { return int(m_rows.size()) + 1; }
    int GetFixedRows() const override { return 1; }
    int GetRowState(int row) const override;
    double GetCellId(int column, int row) const override { return m_ids.value({column, row}, 0); }

private:
    QString RawCell(int column, int row) const;

    QList<Column> m_columns;
    QList<QStringList> m_rows;
    QMap<QPair<int, int>, double> m_ids;
};
