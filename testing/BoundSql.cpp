/*
 * Runs test SQL through TQuery. BoundQuery prepares the statement with its values, and the other
 * functions build on it: each owns its query for one call and copies the results out before the
 * query is destroyed.
 */
#include "testing/BoundSql.h"

#include "platform/TQuery.h"

std::unique_ptr<TQuery> BoundQuery(const QString &databaseName, const QString &sql, const QVariantMap &params)
{
    auto q = std::make_unique<TQuery>(nullptr, databaseName);
    q->SetSQL(sql);
    // The text is set first because the parameters are looked up by the names it contains.
    for (auto it = params.begin(); it != params.end(); ++it)
        q->ParamByName(it.key()).SetValue(it.value());
    return q;
}

void ExecBound(const QString &databaseName, const QString &sql, const QVariantMap &params)
{
    BoundQuery(databaseName, sql, params)->ExecSQL();
}

QList<QVariantMap> BoundRows(const QString &databaseName, const QString &sql, const QVariantMap &params)
{
    auto q = BoundQuery(databaseName, sql, params);
    q->Open();
    QList<QVariantMap> rows;
    for (; !q->Eof(); q->Next()) {
        QVariantMap row;
        // Columns whose names differ only in case share one key, and the later one wins.
        for (int c = 0; c < q->FieldCount(); ++c)
            row.insert(q->FieldNames()[c].toLower(), q->Fields(c).Value());
        rows.append(row);
    }
    return rows;
}

QStringList BoundTexts(const QString &databaseName, const QString &sql, const QVariantMap &params)
{
    auto q = BoundQuery(databaseName, sql, params);
    q->Open();
    QStringList rows;
    for (; !q->Eof(); q->Next()) {
        QStringList cells;
        // A null and the text "NULL" give the same cell.
        for (int i = 0; i < q->FieldCount(); ++i)
            cells << (q->Fields(i).IsNull() ? QStringLiteral("NULL") : q->Fields(i).AsString());
        rows << cells.join(u'|');
    }
    return rows;
}

QVariant BoundValue(const QString &databaseName, const QString &sql, const QVariantMap &params)
{
    auto q = BoundQuery(databaseName, sql, params);
    q->Open();
    return q->Eof() ? QVariant() : q->Fields(0).Value();
}
