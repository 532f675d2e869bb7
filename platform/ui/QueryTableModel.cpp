/*
 * Copies the rows of a query into string lists, so that views read cells without moving the query.
 * Reload walks the query from first to last inside a model reset and then puts it back with
 * MoveToRecNo; later changes to the query show only after another Reload.
 */
#include "platform/ui/QueryTableModel.h"

#include "platform/TQuery.h"

void TQueryTableModel::SetQuery(TQuery *query)
{
    m_query = query;
    Reload();
}

void TQueryTableModel::Reload()
{
    beginResetModel();
    m_columns.clear();
    m_rows.clear();
    if (m_query && m_query->Active()) {
        m_columns = m_query->FieldNames();
        // Taken before the walk, which leaves the query at its end.
        const int at = m_query->RecNo();
        for (m_query->First(); !m_query->Eof(); m_query->Next()) {
            QStringList row;
            for (int c = 0; c < m_columns.size(); ++c)
                row << m_query->Fields(c).AsString();
            m_rows << row;
        }
        MoveToRecNo(*m_query, at);
    }
    endResetModel();
}

int TQueryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TQueryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TQueryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_rows.at(index.row()).at(index.column());
    return {};
}

QVariant TQueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_columns.size() ? QVariant(m_columns.at(section)) : QVariant();
    return section + 1;
}

void MoveToRecNo(TQuery &query, int recNo)
{
    query.First();
    // For row 3 this steps twice from the first row; for 1 or less it does not step.
    for (int i = 1; i < recNo && !query.Eof(); ++i)
        query.Next();
    // Having run past the end, the query goes back to its last row.
    if (query.Eof() && !query.IsEmpty())
        query.Last();
}

#include "moc_QueryTableModel.cpp"
