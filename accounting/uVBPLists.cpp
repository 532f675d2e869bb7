/*
 * Offers the lines of one of two statements and stores the chosen line in the account row. Both
 * methods take the statement from Side through BalanceSheet(), so Side and RowId must be set
 * before the calls and Side must not change between Lines and Choose, or an id from one table
 * would land in the other's column.
 */
#include "accounting/uVBPLists.h"

#include "platform/TQuery.h"

#include <cmath>

TVBPLists::TVBPLists(const QString &databaseName) : m_databaseName(databaseName)
{
}

QList<QPair<qint64, QString>> TVBPLists::Lines() const
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(BalanceSheet()
                 ? QStringLiteral("select VERTICALBALANCEID, PARTICULARS from VERTICALBAL where VERTICALBALANCEID is not "
                                  "null order by VERTICALBALANCEID")
                 : QStringLiteral("select VERTICALPLID, PARTICULARS from VERTICALPL where VERTICALPLID is not null "
                                  "order by VERTICALPLID"));
    q.Open();
    QList<QPair<qint64, QString>> lines;
    // Both queries return the id first and the text second, so one loop serves either table.
    for (; !q.Eof(); q.Next())
        lines << qMakePair(qint64(std::llround(q.Fields(0).AsFloat())), q.Fields(1).AsString());
    q.Close();
    return lines;
}

void TVBPLists::Choose(qint64 lineId) const
{
    TQuery q(nullptr, m_databaseName);
    q.SetSQL(BalanceSheet() ? QStringLiteral("update MASTER set VBID = :v where MASTERID = :id")
                            : QStringLiteral("update MASTER set VPID = :v where MASTERID = :id"));
    q.ParamByName(QStringLiteral("v")).SetValue(lineId);
    q.ParamByName(QStringLiteral("id")).SetValue(qint64(std::llround(RowId)));
    q.ExecSQL();
}
