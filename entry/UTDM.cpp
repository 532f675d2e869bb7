/*
 * Asks the base class for each design-table query by name while constructing, so they exist before
 * the window uses them.
 */
#include "entry/UTDM.h"

TTDM::TTDM(const QString &databaseName, QObject *parent) : TKorvexQueryDM(databaseName, parent)
{
    setObjectName(QStringLiteral("TTDM"));
    for (const char *name : {"Parameters", "TransDefMaster", "InputSql", "MapTable", "DQColWidth", "SearchTreeQry",
                             "TreeDefQuery"})
        Query(QString::fromLatin1(name));
}

#include "moc_UTDM.cpp"
