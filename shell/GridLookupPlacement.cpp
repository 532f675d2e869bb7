#include "shell/GridLookupPlacement.h"

QRect GridLookupPlacement::Place(const QRect &cell, const QSize &list) const
{
    QRect r(cell.left(), cell.top() + RowHeight + BelowGap, list.width(), list.height());
    // The bottom edge as the line just below the list's last pixel row.
    const int bottom = r.top() + r.height();
    if (LimitInclusive ? bottom >= BottomLimit : bottom > BottomLimit)
        r.moveTop(cell.top() - list.height() - RowHeight - AboveGap);
    if (RightLimit != INT_MAX && r.left() + r.width() > RightLimit)
        r.moveLeft(RightLimit - r.width());
    return r;
}
