#pragma once
// Statements and reads of test fixtures on a named connection, every value bound by name.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class TQuery;

std::unique_ptr<TQuery> BoundQuery(const QString &databaseName, const QString &sql, const QVariantMap &params = {});
void ExecBound(const QString &databaseName, const QString &sql, const QVariantMap &params = {});
// Every row as column name (lower case) to value.
QList<QVariantMap> BoundRows(const QString &databaseName, const QString &sql, const QVariantMap &params = {});
// Every row as its values joined by "|" ("NULL" for a null), in the statement's column order.
QStringList BoundTexts(const QString &databaseName, const QString &sql, const QVariantMap &params = {});
// The first column of the first row; an invalid value when there is no row.
QVariant BoundValue(const QString &databaseName, const QString &sql, const QVariantMap &params = {});
