/*
 * Hands out named queries held as children of one QObject, so the child list is the register:
 * Query passes this module to TQuery::GetQuery as owner, while FindQuery and CloseQueries walk the
 * direct children and skip other types.
 */
#include "foundation/TKorvexQueryDM.h"

#include "platform/TQuery.h"

TKorvexQueryDM::TKorvexQueryDM(const QString &databaseName, QObject *parent)
    : QObject(parent), m_databaseName(databaseName)
{
    setObjectName(QStringLiteral("TKorvexQueryDM"));
}

TQuery *TKorvexQueryDM::Query(const QString &name)
{
    return TQuery::GetQuery(name, m_databaseName, this);
}

TQuery *TKorvexQueryDM::FindQuery(const QString &name) const
{
    for (QObject *child : children()) {
        auto *q = qobject_cast<TQuery *>(child);
        if (q && q->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return q;
    }
    return nullptr;
}

void TKorvexQueryDM::CloseQueries()
{
    for (QObject *child : children())
        if (auto *q = qobject_cast<TQuery *>(child))
            q->Close();
}
