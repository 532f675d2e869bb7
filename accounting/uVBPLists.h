#pragma once
// The lines of the vertical statements and the choice of one for a row of the account tree: a balance-sheet row
// (side exactly "a" or "l") belongs to a VerticalBal line, kept in MASTER.VBID; any other row to a VerticalPl line,
// kept in MASTER.VPID.
#include <QList>
#include <QPair>
#include <QString>

class TVBPLists
{
public:
    explicit TVBPLists(const QString &databaseName = QStringLiteral("KorvexPDM"));

    QString Side;     // the row's MALIE as stored
    double RowId = 0; // the row's MASTERID

    bool BalanceSheet() const { return Side == u"a" || Side == u"l"; }
    // The lines of the statement in id order: id and particulars. A line without an id is not offered.
    QList<QPair<qint64, QString>> Lines() const;
    // Writes the line's id into the row's VBID or VPID.
    void Choose(qint64 lineId) const;

private:
    QString m_databaseName;
};
