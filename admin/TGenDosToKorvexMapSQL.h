#pragma once
// Turns the conversion map rows (DOSTOKORVEXMAP) of one master kind into one SELECT over the DOS-era tables: each
// DOS column named after its target field, the kind's tables joined on the key column, deleted and unwanted rows
// left out, the result ordered by the key.
//
// Every DOS table and column name and every target name from the map must be an identifier and is quoted; a map
// row that holds any other name fails the whole kind, naming it. The kind is bound in the read of the map and put
// into the statement only when it is letters and digits.
#include <QObject>
#include <QPointer>
#include <QString>

class TQuery;

class TGenDosToKorvexMapSQL
{
public:
    // The map is read on the connection named ProjectDatabaseName, by a query that Owner owns (made on first use).
    explicit TGenDosToKorvexMapSQL(const QString &projectDatabaseName = {}, QObject *owner = nullptr);
    ~TGenDosToKorvexMapSQL();
    TGenDosToKorvexMapSQL(const TGenDosToKorvexMapSQL &) = delete;
    TGenDosToKorvexMapSQL &operator=(const TGenDosToKorvexMapSQL &) = delete;

    QString ProjectDatabaseName;
    QObject *Owner = nullptr;

    // The statement for the kind; "" when the kind has no mapping rows or a row names something that is not a
    // name (shown, and kept in LastError).
    QString BuildSQL(const QString &kind);

    // Of the last statement: whether a key mapping row was found, and the target field it maps the key to. A kind
    // without one delivers no key column.
    bool KeyMapped() const { return !m_keyTarget.isEmpty(); }
    const QString &KeyTarget() const { return m_keyTarget; }
    const QString &LastError() const { return m_lastError; }

private:
    TQuery *query();

    QPointer<TQuery> m_query;
    QString m_keyColumn;
    QString m_keyTarget;
    QString m_lastError;
};
