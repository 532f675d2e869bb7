#pragma once
// What the chart window of an IView keeps in the company: the grid columns of its categories, values and series
// (KORVEXGRAPHCOLS) and every visual setting of the window (KORVEXGRAPHSETTING), one row each per IView. Reading
// applies the ranges of the settings and answers the defaults where a value has no meaning; writing replaces a row
// in one transaction with bound values, so that a failed save keeps the rows there were. Colours are colour texts
// ("clRed", "$00BBGGRR"); window sizes are percentages of the screen handed in.
#include <QSize>
#include <QString>

class TDatabase;

struct ChartColumns
{
    QString XAxis, YAxis, GroupBy;
    QString Filter;   // read with the others and not used; always written empty
};

// The font groups of the chart, in the order of the row's columns.
enum ChartFontGroup { XAxisTitleFont, XAxisLabelFont, YAxisTitleFont, YAxisLabelFont, ChartTitleFont, ChartLegendFont };
inline constexpr int ChartFontGroupCount = 6;
// The column prefix of a font group: "XAxis", "XCaption", "YAxis", "YCaption", "Title", "Legend".
QString ChartFontPrefix(int group);

struct ChartFontSetting
{
    int Size = 0;
    QString Name;
    int Bold = 0, Italic = 0, Underline = 0, StrikeOut = 0;
    QString Color;
};

struct ChartSettings
{
    bool Stored = false;   // read from a row (else the defaults)
    int GraphStyle = 1;    // 1 bar, 2 line, 3 pie, 4 area, 5 horizontal bar
    QString BarStyle = QStringLiteral("1");   // one digit 1-7 per series
    int BarPosition = 1;   // 1 behind, 2 side to side, 3 stacked, 4 stacked 100%
    int BottomAxis = 100, LeftAxis = 100, Rotation = 360, DValue = 15, XLabelAngle = 0;
    int HorizontalLines = 1, VerticalLines = 1, ShowLegend = 1, View3D = 0, Marks = 1;
    int LegendPosition = 1;   // 1 left, 2 right, 3 top, 4 bottom
    int LegendValues = 1;     // 1 series, 2 values
    int MarkStyle = 1;        // 1 label ... 9 X value
    int PieCircled = 0, PiePattern = 0;
    int FormHeight = 50, FormWidth = 100, FormTop = 0, FormLeft = 0;
    ChartFontSetting Fonts[ChartFontGroupCount];
    QString BarColor = QStringLiteral("clRed"), LineColor = QStringLiteral("clYellow"), AreaColor = QStringLiteral("clRed");
    QString XCaption, YCaption, Title;
    int LegendDrawing = 1;     // 1 default, 2 custom
    int LegendTextStyle = 1;   // 1 left percent ... 6 X value
    int HorizLineWidth = 1;
    QString HorizLineColor = QStringLiteral("clWhite");
    int VertLineWidth = 1;
    QString VertLineColor = QStringLiteral("clWhite");
    int PieRotationSpeed = 200;
    int InvertYAxis = 0, InvertXAxis = 0, ShowToolBar = 1, ShowSettingBar = 1;
    int HLineStyle = 4, VLineStyle = 4;   // 0 clear, 1 dash, 2 dash-dot, 3 dash-dot-dot, 4 dot, 5 inside frame, 6 solid
    int FormBorderStyle = 2;              // 1 none, 2 sizeable

    // The bar style of series i (from 0): its digit, 1 when the text has none or the digit means no style.
    int BarStyleOf(int series) const;
};

// The settings of an IView without a row: the captions from the column names, the title given, the window across
// the screen's width in its lower half.
ChartSettings DefaultChartSettings(const QSize &screen, const QString &xName, const QString &yName, const QString &title);

// The columns row of the IView; false when it has none.
bool ReadChartColumns(TDatabase &db, qint64 queryMasterId, ChartColumns &columns);
// The settings row of the IView with the ranges applied (null numbers 0, null texts empty); false when it has none
// (settings untouched).
bool ReadChartSettings(TDatabase &db, qint64 queryMasterId, ChartSettings &settings);
// Replaces the settings row and, when columns is given, the columns row, all in one transaction.
void WriteChartSettings(TDatabase &db, qint64 queryMasterId, const ChartSettings &settings, const ChartColumns *columns);
// Replaces the columns row (in a transaction of its own).
void WriteChartColumns(TDatabase &db, qint64 queryMasterId, const ChartColumns &columns);

// A window dimension from its percentage of the screen's, and back (the percentage rounded up).
int ChartPercentToPixels(int screenPixels, int percent);
int ChartPixelsToPercent(int pixels, int screenPixels);
