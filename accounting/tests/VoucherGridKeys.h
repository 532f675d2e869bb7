#pragma once
// Clicks and keys into the voucher window's account grid, as a user gives them.
#include "accounting/ui/UVoucher.h"
#include "entry/UKorvexGrid.h"
#include "entry/uICManager.h"

#include <QTableView>
#include <QTest>

namespace VoucherGrid {

inline TKorvexGrid *Grid(TfrmVoucher *w)
{
    return qobject_cast<TKorvexGrid *>(w->Manager()->GetFrame(2));
}
inline QString Cell(TfrmVoucher *w, const char *column, int row)
{
    return Grid(w)->Cells(Grid(w)->FindColumn(QString::fromLatin1(column)), row);
}
inline void ClickCell(TfrmVoucher *w, const char *column, int row)
{
    TKorvexGrid *g = Grid(w);
    QTableView *view = g->InnerGrid();
    const QRect cell = view->visualRect(view->model()->index(row - g->FixedRows(), g->FindColumn(QString::fromLatin1(column))));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}
// The grid's cell editor while a cell is edited, else the grid.
inline QWidget *KeyTarget(TfrmVoucher *w)
{
    TKorvexGrid *g = Grid(w);
    return g->CellEditor() ? g->CellEditor() : static_cast<QWidget *>(g->InnerGrid());
}
// Keys into the grid's current cell, one at a time, as its editor takes them.
inline void Keys(TfrmVoucher *w, const QString &keys)
{
    for (QChar c : keys)
        QTest::keyClicks(KeyTarget(w), QString(c));
}
inline void Key(TfrmVoucher *w, Qt::Key key, Qt::KeyboardModifiers mods = {})
{
    QTest::keyClick(KeyTarget(w), key, mods);
}

} // namespace VoucherGrid
