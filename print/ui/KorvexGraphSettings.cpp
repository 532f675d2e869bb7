// The chart window's column choice and settings: read from the IView's rows, given to the window as the user's
// commands would give them, and taken back from the window for a save.
#include "print/ui/KorvexGraph.h"

#include "foundation/uSkin.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"

#include <QAction>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QSlider>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// Looks the database up by name on each call and throws when there is none, so callers can use the
// reference without a null check. The load and save methods below do not catch EDatabaseError, so
// it passes on to their caller.
TDatabase &Database(const QString &name)
{
    TDatabase *db = TDatabase::Find(name);
    if (!db)
        throw EDatabaseError(QStringLiteral("No database named %1").arg(name));
    return *db;
}

} // namespace

// Returns true only when a stored choice was read and both axis names match a column through
// FindColumn. The row is read into a local first: on a mismatch the two axis names are still
// copied into m_columns, while its other fields keep their earlier values.
bool TKorvexGraph::LoadColumnChoice()
{
    ChartColumns read;
    if (!ReadChartColumns(Database(m_databaseName), m_queryMasterId, read))
        return false;
    // The names read are what the column dialog shows where they match.
    m_columns.XAxis = read.XAxis;
    m_columns.YAxis = read.YAxis;
    if (read.XAxis.trimmed().isEmpty() || FindColumn(read.XAxis) < 0)
        return false;
    if (read.YAxis.trimmed().isEmpty() || FindColumn(read.YAxis) < 0)
        return false;
    // Both axes are known to exist here, so the whole stored choice can replace the current one.
    m_columns = read;
    return true;
}

// Lays a stored font over the group's present one, so fields without a value leave it as it is.
// For example, Size 0, Name "Arial" and Bold 1 keep the present size, change the family and turn
// bold on.
void TKorvexGraph::applyFontSetting(int group, const ChartFontSetting &font)
{
    QFont &f = m_fonts[group];
    if (font.Size > 0)
        f.setPointSize(font.Size);
    if (!font.Name.isEmpty())
        f.setFamily(font.Name);
    // A style column of 0 adds nothing and takes nothing away.
    if (font.Bold > 0)
        f.setBold(true);
    if (font.Italic > 0)
        f.setItalic(true);
    if (font.Underline > 0)
        f.setUnderline(true);
    if (font.StrikeOut > 0)
        f.setStrikeOut(true);
    if (!font.Color.isEmpty())
        m_fontColours[group] = VclTextToColor(font.Color);
}

// The reverse of applyFontSetting, with each style written as 1 or 0. A font sized in pixels
// reports a point size of -1, which applyFontSetting later skips because it is not above 0.
ChartFontSetting TKorvexGraph::fontSetting(int group) const
{
    const QFont &f = m_fonts[group];
    ChartFontSetting s;
    s.Size = f.pointSize();
    s.Name = f.family();
    s.Bold = f.bold() ? 1 : 0;
    s.Italic = f.italic() ? 1 : 0;
    s.Underline = f.underline() ? 1 : 0;
    s.StrikeOut = f.strikeOut() ? 1 : 0;
    s.Color = VclColorToText(m_fontColours[group]);
    return s;
}

// Call this after the columns and title are set, since the defaults are built from m_columns and
// m_title. When no settings are read, the fonts stay as they are; otherwise each group's font is
// merged before m_settings is replaced. The window itself changes only in ApplySettings.
void TKorvexGraph::LoadSettings()
{
    ChartSettings s;
    if (!ReadChartSettings(Database(m_databaseName), m_queryMasterId, s)) {
        m_settings = DefaultChartSettings(screenSize(), m_columns.XAxis, m_columns.YAxis, m_title);
        return;
    }
    for (int g = 0; g < ChartFontGroupCount; ++g)
        applyFontSetting(g, s.Fonts[g]);
    m_settings = s;
}

// Index 0 holds the horizontal grid pen and index 1 the vertical one. The present pen goes in as
// the last argument and is then replaced by the result.
void TKorvexGraph::applyGridPens()
{
    m_gridPens[0] = GridPenOf(m_settings.HorizLineWidth, m_settings.HorizLineColor, m_settings.HLineStyle, m_gridPens[0]);
    m_gridPens[1] = GridPenOf(m_settings.VertLineWidth, m_settings.VertLineColor, m_settings.VLineStyle, m_gridPens[1]);
}

// Runs the bar style command once per group, and once even when there are no groups. The series
// list is moved to entry i first, so the command runs with that series current; the list is left
// on the last entry reached. A style of 2 becomes command 7.
void TKorvexGraph::applyBarStyles()
{
    const int n = std::max<int>(1, int(m_groups.size()));
    for (int i = 0; i < n; ++i) {
        if (i < m_seriesList->count())
            m_seriesList->setCurrentIndex(i);
        runChoice(5 + m_settings.BarStyleOf(i));
    }
}

// Replays m_settings through the window's own commands. A choice command is a base plus the stored
// value, where the base is one below the group's first tag: LegendPosition 2 runs 23 + 2 = 25,
// within the range 24 to 27 that SaveSettings reads back. m_batch stays set throughout, so the
// chart is drawn once, by the render at the end.
void TKorvexGraph::ApplySettings()
{
    const ChartSettings &s = m_settings;
    m_batch = true;
    runChoice(s.GraphStyle);
    applyBarStyles();
    runChoice(12 + s.BarPosition);
    runChoice(56 + s.FormBorderStyle);
    // The order here must match the slider indexes that SaveSettings reads.
    const int positions[5] = {s.BottomAxis, s.LeftAxis, s.Rotation, s.DValue, s.XLabelAngle};
    for (int i = 0; i < 5; ++i)
        m_sliders[i]->setValue(positions[i]);
    const std::pair<int, int> checks[] = {{19, s.HorizontalLines}, {20, s.VerticalLines}, {21, s.ShowLegend},
                                          {22, s.View3D},          {23, s.Marks},         {55, s.InvertYAxis},
                                          {56, s.InvertXAxis},     {32, s.ShowToolBar},   {33, s.ShowSettingBar},
                                          {17, s.PieCircled},      {18, s.PiePattern}};
    // Only a stored 1 checks the item; any other value clears it.
    for (const auto &[tag, on] : checks)
        runCheck(tag, on == 1);
    runChoice(23 + s.LegendPosition);
    runChoice(27 + s.LegendValues);
    runChoice(33 + s.MarkStyle);
    runChoice(42 + s.LegendDrawing);
    runChoice(44 + s.LegendTextStyle);
    const QSize screen = screenSize();
    // Size is stored as a percentage of the screen, but position is stored in pixels.
    m_window->resize(ChartPercentToPixels(screen.width(), s.FormWidth), ChartPercentToPixels(screen.height(), s.FormHeight));
    m_window->move(s.FormLeft, s.FormTop);
    applyGridPens();
    // A higher speed gives a shorter interval: speed 1 waits 500 ms and speed 500 waits 1 ms.
    // Above 501 the result would be negative, so it is held at 0.
    m_timer->setInterval(std::max(0, 501 - s.PieRotationSpeed));
    m_batch = false;
    render();
}

// Puts the settings back on a rebuilt chart without touching the sliders or the window's size and
// place. The checks in the loop come from the window's present state, so the user's unsaved
// toggles survive, while the pie checks and the choices come from m_settings.
void TKorvexGraph::ReapplySettings()
{
    const ChartSettings &s = m_settings;
    const bool wasBatch = m_batch;
    m_batch = true;
    for (int tag : {19, 20, 21, 22, 23, 55, 56, 32, 33})
        applyCommand(tag, checked(tag));
    runCheck(17, s.PieCircled == 1);
    runCheck(18, s.PiePattern == 1);
    applyBarStyles();
    runChoice(23 + s.LegendPosition);
    // A rebuild takes the stored arrangement of bars and legend style again.
    runChoice(12 + s.BarPosition);
    runChoice(27 + s.LegendValues);
    runChoice(33 + s.MarkStyle);
    runChoice(42 + s.LegendDrawing);
    runChoice(44 + s.LegendTextStyle);
    applyGridPens();
    m_timer->setInterval(std::max(0, 501 - s.PieRotationSpeed));
    // The earlier flag is restored rather than cleared, so a caller that is already batching keeps
    // its batch and does its own drawing.
    m_batch = wasBatch;
    if (!m_batch)
        render();
}

// Starts from a copy of m_settings, so values not read from the window here, such as grid line
// widths, colours and the pie speed, are written back as they were loaded.
void TKorvexGraph::SaveSettings()
{
    ChartSettings s = m_settings;
    // A result of 0 means nothing in the group is checked, and the earlier value is then kept.
    auto choice = [this](int first, int last, int &value) {
        if (const int n = checkedInGroup(first, last))
            value = n;
    };
    choice(1, 5, s.GraphStyle);
    choice(13, 16, s.BarPosition);
    choice(24, 27, s.LegendPosition);
    choice(28, 29, s.LegendValues);
    choice(34, 42, s.MarkStyle);
    choice(43, 44, s.LegendDrawing);
    choice(45, 50, s.LegendTextStyle);
    choice(57, 58, s.FormBorderStyle);
    s.HorizontalLines = checked(19);
    s.VerticalLines = checked(20);
    s.ShowLegend = checked(21);
    s.View3D = checked(22);
    s.Marks = checked(23);
    s.PieCircled = checked(17);
    s.PiePattern = checked(18);
    s.InvertYAxis = checked(55);
    s.InvertXAxis = checked(56);
    s.ShowToolBar = checked(32);
    s.ShowSettingBar = checked(33);
    s.BottomAxis = m_sliders[0]->value();
    s.LeftAxis = m_sliders[1]->value();
    s.Rotation = m_sliders[2]->value();
    s.DValue = m_sliders[3]->value();
    s.XLabelAngle = m_sliders[4]->value();
    const QSize screen = screenSize();
    s.FormHeight = ChartPixelsToPercent(m_window->height(), screen.height());
    s.FormWidth = ChartPixelsToPercent(m_window->width(), screen.width());
    s.FormTop = m_window->y();
    s.FormLeft = m_window->x();
    for (int g = 0; g < ChartFontGroupCount; ++g)
        s.Fonts[g] = fontSetting(g);
    // One number per group is joined without a separator, so styles 1, 2 and 1 give "121". The
    // loop also stops at the end of m_series, and chart kinds other than the two bar kinds save an
    // empty text.
    s.BarStyle.clear();
    if (!m_series.isEmpty() && (m_kind == Bar || m_kind == HorizBar))
        for (int i = 0; i < std::max<int>(1, int(m_groups.size())) && i < m_series.size(); ++i)
            s.BarStyle += QString::number(m_series[i].BarStyle);
    // The columns are passed only when they were changed; otherwise the writer gets null.
    // m_settings is replaced after the write, so an exception leaves it at its earlier state.
    WriteChartSettings(Database(m_databaseName), m_queryMasterId, s, m_columnsChanged ? &m_columns : nullptr);
    m_settings = s;
}
