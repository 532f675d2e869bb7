#pragma once
// A read-only table model over the rows of an open TQuery: the pick list, the grid's look-up list and the
// dialogs that show query rows. Reload() takes the rows once (one model reset); the query's current row is
// left where it stood.
#include "platform/TQuery.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>

class TQueryTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TQueryTableModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void SetQuery(TQuery *query);       // not owned; reloads
    TQuery *Query() const { return m_query; }
    // Takes the rows of the query again; a closed query (or none) gives no rows.
    void Reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QPointer<TQuery> m_query;   // not owned
    QStringList m_columns;
    QVector<QStringList> m_rows;
};

// Moves the query to its 1-based row (the first row for 0 or less, the last for more than it holds).
void MoveToRecNo(TQuery &query, int recNo);
