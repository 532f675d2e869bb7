/*
 * Turns the value rows of a result grid into chart series. FindChartColumn gives the column
 * numbers, ChartGroupList the series titles, and ChartSeriesPoints the points for one such title;
 * the -1 of a column not found can be passed on to the last two.
 */
#include "print/ChartSeries.h"

#include "foundation/uGeneralFunctions.h"
#include "query/ResultGrid.h"

#include <cmath>

namespace {

// The most series a chart takes: adding stops once the list holds more.
constexpr int MaxGroups = 250;

QString CellOf(const ResultGrid &grid, int col, int row)
{
    return col < 0 ? QString() : grid.Cell(col, row);
}

} // namespace

QString ChartColumnHeading(const ResultGrid &grid, int col)
{
    QString heading;
    // Heading rows reading "Sales" and "2020" give "Sales2020", and a name must have that joined
    // form to be found.
    for (int r = 0; r < grid.FixedRows(); ++r)
        heading += grid.Cell(col, r);
    return heading;
}

int FindChartColumn(const ResultGrid &grid, const QString &name)
{
    if (name.trimmed().isEmpty())
        return -1;
    const QString wanted = name.toUpper();
    for (int c = 0; c < grid.ColCount(); ++c)
        if (ChartColumnHeading(grid, c).toUpper() == wanted)
            return c;
    return -1;
}

bool IsChartValueRow(const ResultGrid &grid, int row)
{
    return grid.Tag(row).contains(QLatin1String("[v]"));
}

QStringList ChartGroupList(const ResultGrid &grid, int groupCol)
{
    QStringList groups;
    if (groupCol < 0)
        return groups;
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
        if (!IsChartValueRow(grid, r))
            continue;
        const QString value = grid.Cell(groupCol, r).toUpper().trimmed();
        // Only the title added last is compared, so cells A, A, B, A give the titles A, B, A.
        if (value.isEmpty() || (!groups.isEmpty() && groups.last() == value))
            continue;
        groups << value;
        // Tested after adding, so the 251st title is still taken before the loop stops.
        if (groups.size() > MaxGroups)
            break;
    }
    return groups;
}

QList<ChartPoint> ChartSeriesPoints(const ResultGrid &grid, int xCol, int yCol, int groupCol, const QString &title)
{
    QList<ChartPoint> points;
    const QString wanted = title.toUpper();
    for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
        if (!IsChartValueRow(grid, r))
            continue;
        if (groupCol >= 0) {
            const QString group = grid.Cell(groupCol, r);
            if (!group.isEmpty() && group.toUpper() != wanted)
                continue;
        }
        points.append({CellOf(grid, xCol, r), ChartValue(CellOf(grid, yCol, r))});
    }
    return points;
}

double ChartValue(const QString &cell)
{
    bool ok = false;
    const double value = StripSeparators(cell).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}
