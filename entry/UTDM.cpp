#include "entry/UTDM.h"

#include "platform/TQuery.h"

TTDM::TTDM(const QString &databaseName, QObject *parent) : QObject(parent), m_databaseName(databaseName)
{
    setObjectName(QStringLiteral("TTDM"));
    for (const char *name : {"Parameters", "TransDefMaster", "InputSql", "MapTable", "DQColWidth", "SearchTreeQry",
                             "TreeDefQuery"})
        Query(QString::fromLatin1(name));
}

TQuery *TTDM::Query(const QString &name)
{
    return TQuery::GetQuery(name, m_databaseName, this);
}

TQuery *TTDM::FindQuery(const QString &name) const
{
    for (QObject *child : children()) {
        auto *q = qobject_cast<TQuery *>(child);
        if (q && q->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return q;
    }
    return nullptr;
}

#include "moc_UTDM.cpp"
