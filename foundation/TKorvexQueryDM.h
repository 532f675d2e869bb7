#pragma once
// TKorvexQueryDM: a data module that owns named queries for one showing of a window that runs queries of its
// own (a sub-form, an IView inside a document). The window creates it, asks it for its queries by component name
// and frees it, with every query it made, when it closes.
#include <QObject>
#include <QString>

class TQuery;

class TKorvexQueryDM : public QObject
{
    Q_OBJECT
public:
    // databaseName: the company database the queries it makes run on.
    explicit TKorvexQueryDM(const QString &databaseName, QObject *parent = nullptr);

    const QString &DatabaseName() const { return m_databaseName; }
    // The query of that component name (any case), made on the company database when there is none.
    TQuery *Query(const QString &name);
    // The query of that component name when it exists, else none.
    TQuery *FindQuery(const QString &name) const;
    // Closes every query it owns.
    void CloseQueries();

private:
    QString m_databaseName;
};
