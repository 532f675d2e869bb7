#pragma once
// TTDM: the data module of one entry window. It owns the window's named queries: the design-table queries it
// makes at once ("Parameters", "TransDefMaster", "InputSql", "MapTable", "DQColWidth", "SearchTreeQry",
// "TreeDefQuery") and every further one the screen asks for by name. It has no logic of its own.
#include <QObject>
#include <QString>

class TQuery;

class TTDM : public QObject
{
    Q_OBJECT
public:
    // databaseName: the company database every query of the window runs on.
    explicit TTDM(const QString &databaseName, QObject *parent = nullptr);

    const QString &DatabaseName() const { return m_databaseName; }
    // The query of that component name, made on the company database when there is none.
    TQuery *Query(const QString &name);
    // The query of that name when it exists, else none.
    TQuery *FindQuery(const QString &name) const;

private:
    QString m_databaseName;
};
