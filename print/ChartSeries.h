#pragma once
// The chart's view of a result grid: columns found by their heading (the texts of all heading rows joined), the
// series as the runs of values of a group column among the value rows, and each series' points.
#include <QList>
#include <QString>
#include <QStringList>

class ResultGrid;

struct ChartPoint
{
    QString Label;
    double Value = 0;
};

// The heading of a column: the texts of its heading rows joined without separator.
QString ChartColumnHeading(const ResultGrid &grid, int col);
// The first column whose heading equals the name without regard to case; -1 for a blank name or none.
int FindChartColumn(const ResultGrid &grid, const QString &name);
// The series titles: the group cells of the value rows, upper-cased and trimmed, one per run of equal cells (empty
// cells skipped), at most 251. Empty without a group column.
QStringList ChartGroupList(const ResultGrid &grid, int groupCol);
// The points of one series: every value row whose group cell, upper-cased, is the title upper-cased or is empty;
// every value row without a group column. A column of -1 reads as an empty cell.
QList<ChartPoint> ChartSeriesPoints(const ResultGrid &grid, int xCol, int yCol, int groupCol, const QString &title);
// A cell as the number it shows: separators removed, sign and decimals kept; 0 when it is none.
double ChartValue(const QString &cell);
// Whether the row is a value row (its tag holds "[v]").
bool IsChartValueRow(const ResultGrid &grid, int row);
