#pragma once
// Where a grid's look-up list opens: under the cell, or above it when under it the list would reach the limit
// below. All rectangles in the coordinates of the widget that holds the list.
#include <QRect>
#include <QSize>
#include <climits>

struct GridLookupPlacement
{
    int RowHeight = 20;           // the grid's default row height
    int BelowGap = 5;             // under the cell: top = cell top + RowHeight + BelowGap
    int AboveGap = 7;             // above the cell: top = cell top - list height - RowHeight - AboveGap
    int BottomLimit = INT_MAX;    // the list opens above when its bottom would pass this line
    bool LimitInclusive = true;   // also when the bottom would just reach it
    int RightLimit = INT_MAX;     // a list whose right edge passes this line is moved left to end on it

    QRect Place(const QRect &cell, const QSize &list) const;
};
