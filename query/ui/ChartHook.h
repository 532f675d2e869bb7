#pragma once
// The chart of a result grid, shown by the print windows: the result window hands its grid over through this hook,
// which the print windows fill when they are registered (the query windows never link them).
#include <QImage>
#include <QString>

#include <functional>

class QWidget;
class ResultGrid;

struct TChartRequest
{
    QWidget *Owner = nullptr;   // the result window: owns the chart's controller and windows
    QString Title;
    QImage Background;          // the chart's back picture; none when null
    qint64 QueryMasterId = 0;
    const ResultGrid *Grid = nullptr;
    QString DatabaseName;
};

using TShowChartHook = std::function<void(const TChartRequest &request)>;
// Installs the chart window (an empty hook unsets it).
void SetShowChartHook(TShowChartHook hook);
// Shows the chart of the request; false when no chart window is installed.
bool ShowChart(const TChartRequest &request);
