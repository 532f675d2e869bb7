#pragma once
// TTDM: the data module of one entry window. It owns the window's named queries: the design-table queries it
// makes at once ("Parameters", "TransDefMaster", "InputSql", "MapTable", "DQColWidth", "SearchTreeQry",
// "TreeDefQuery") and every further one the screen asks for by name. It has no logic of its own.
#include "foundation/TKorvexQueryDM.h"

class TTDM : public TKorvexQueryDM
{
    Q_OBJECT
public:
    // databaseName: the company database every query of the window runs on.
    explicit TTDM(const QString &databaseName, QObject *parent = nullptr);
};
