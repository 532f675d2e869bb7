/*
 * Loads and stores the chart set-up of a query: one row of appearance settings and one row naming
 * the chart's columns, both keyed by the query master id. A single list of column descriptions
 * drives both reading and writing of the settings, so the two directions cannot drift apart.
 * Writing replaces a row by deleting and inserting it inside a transaction; reading corrects
 * choice numbers that lie outside their range. The percentage helpers convert between pixels and
 * shares of the screen.
 */
#include "print/ChartSettings.h"

#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platform/TransactionGuard.h"

#include <QList>
#include <QStringList>

#include <cmath>
#include <functional>

namespace {

// One column of the settings row: how it is written from the settings and read into them.
struct SettingColumn
{
    QString Name;
    std::function<QVariant(const ChartSettings &)> Get;
    std::function<void(ChartSettings &, const TField &)> Set;
};

// Ties a table column to an int member through a pointer to member. The lambdas capture that
// pointer by value, because they live on in the static column list after this function has
// returned.
SettingColumn IntColumn(const char *name, int ChartSettings::*field)
{
    return {QString::fromLatin1(name), [field](const ChartSettings &s) { return QVariant(s.*field); },
            [field](ChartSettings &s, const TField &f) { s.*field = int(f.AsInteger()); }};
}

// A text as a bound value: an empty text is written as one, not as NULL.
QVariant TextValue(const QString &text)
{
    // A null QString inside a QVariant can be bound as NULL; the literal "" is empty but not null.
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

SettingColumn TextColumn(const char *name, QString ChartSettings::*field)
{
    return {QString::fromLatin1(name), [field](const ChartSettings &s) { return TextValue(s.*field); },
            [field](ChartSettings &s, const TField &f) { s.*field = f.AsString(); }};
}

void AddFontColumns(QList<SettingColumn> &columns, int group)
{
    // Joined with each suffix to form the column name: group 0 has the prefix "XAxis", so its size
    // is stored in XAxisFSize.
    const QString prefix = ChartFontPrefix(group);
    auto intPart = [&](const char *suffix, int ChartFontSetting::*field) {
        // The stored lambdas copy group and field; only the outer helper, which is used up within
        // this call, may capture by reference.
        columns.append({prefix + QLatin1String(suffix),
                        [group, field](const ChartSettings &s) { return QVariant(s.Fonts[group].*field); },
                        [group, field](ChartSettings &s, const TField &f) { s.Fonts[group].*field = int(f.AsInteger()); }});
    };
    auto textPart = [&](const char *suffix, QString ChartFontSetting::*field) {
        columns.append({prefix + QLatin1String(suffix),
                        [group, field](const ChartSettings &s) { return TextValue(s.Fonts[group].*field); },
                        [group, field](ChartSettings &s, const TField &f) { s.Fonts[group].*field = f.AsString(); }});
    };
    intPart("FSize", &ChartFontSetting::Size);
    textPart("FName", &ChartFontSetting::Name);
    intPart("FBold", &ChartFontSetting::Bold);
    // The spelling is part of the column name in both the SELECT result and the INSERT, so it has
    // to match the table.
    intPart("FItallic", &ChartFontSetting::Italic);
    intPart("FUnderline", &ChartFontSetting::Underline);
    intPart("FST", &ChartFontSetting::StrikeOut);
    textPart("FColor", &ChartFontSetting::Color);
}

// The columns of KORVEXGRAPHSETTING after QueryMasterID, in the order in which they are written.
const QList<SettingColumn> &SettingColumns()
{
    // Built once, at the first call. A further setting needs a member in ChartSettings, an entry
    // here and a column of that name in the table.
    static const QList<SettingColumn> columns = [] {
        using S = ChartSettings;
        QList<SettingColumn> c{
            IntColumn("GraphStyle", &S::GraphStyle),           TextColumn("BarStyle", &S::BarStyle),
            IntColumn("BarPosition", &S::BarPosition),         IntColumn("BottomAxis", &S::BottomAxis),
            IntColumn("LeftAxis", &S::LeftAxis),               IntColumn("Rotation", &S::Rotation),
            IntColumn("DValue", &S::DValue),                   IntColumn("XLabelAngle", &S::XLabelAngle),
            IntColumn("HorizontalLines", &S::HorizontalLines), IntColumn("VerticalLines", &S::VerticalLines),
            IntColumn("ShowLegend", &S::ShowLegend),           IntColumn("View3D", &S::View3D),
            IntColumn("Marks", &S::Marks),                     IntColumn("LegendPosition", &S::LegendPosition),
            IntColumn("LegendValues", &S::LegendValues),       IntColumn("MarkStyle", &S::MarkStyle),
            IntColumn("PieCircled", &S::PieCircled),           IntColumn("PiePattern", &S::PiePattern),
            IntColumn("FormHeight", &S::FormHeight),           IntColumn("FormWidth", &S::FormWidth),
            IntColumn("FormTop", &S::FormTop),                 IntColumn("FormLeft", &S::FormLeft),
        };
        // Adds seven columns for each font group, named by ChartFontPrefix.
        for (int g = 0; g < ChartFontGroupCount; ++g)
            AddFontColumns(c, g);
        c << TextColumn("BarColor", &S::BarColor) << TextColumn("LineColor", &S::LineColor)
          << TextColumn("AreaColor", &S::AreaColor) << TextColumn("XCaption", &S::XCaption)
          << TextColumn("YCaption", &S::YCaption) << TextColumn("Title", &S::Title)
          << IntColumn("LegendDrawing", &S::LegendDrawing) << IntColumn("LegendTextStyle", &S::LegendTextStyle)
          << IntColumn("HorizLineWidth", &S::HorizLineWidth) << TextColumn("HorizLineColor", &S::HorizLineColor)
          << IntColumn("VertLineWidth", &S::VertLineWidth) << TextColumn("VertLineColor", &S::VertLineColor)
          << IntColumn("PieRotationSpeed", &S::PieRotationSpeed) << IntColumn("InvertYAxis", &S::InvertYAxis)
          << IntColumn("InvertXAxis", &S::InvertXAxis) << IntColumn("ShowToolBar", &S::ShowToolBar)
          << IntColumn("ShowSettingBar", &S::ShowSettingBar) << IntColumn("HLineStyle", &S::HLineStyle)
          << IntColumn("VLineStyle", &S::VLineStyle) << IntColumn("FormBorderStyle", &S::FormBorderStyle);
        return c;
    }();
    return columns;
}

// A choice number outside its menu reads as the menu's default.
int InRange(int value, int low, int high, int fallback)
{
    // Both ends belong to the range: with 1 to 5, a 5 is kept, while 0 and 6 give the fallback.
    return value < low || value > high ? fallback : value;
}

// Leaves exactly one row for the id, whether there was none, one or several before. The caller
// must hold a transaction, since a failure between the two statements would otherwise lose the old
// row. Table and column names go into the SQL as text and must come from the program itself; the
// id and the values are bound.
void Replace(TDatabase &db, const QString &table, const QString &idColumn, qint64 id, const QStringList &names,
             const QVariantList &values)
{
    TQuery q(nullptr, db.DatabaseName());
    q.SetSQL(QStringLiteral("DELETE FROM %1 WHERE %2 = :id").arg(table, idColumn));
    q.ParamByName(QStringLiteral("id")).SetAsFloat(double(id));
    q.ExecSQL();
    QStringList params;
    // Two names A and B give "(id column,A,B) VALUES (:id,:p0,:p1)", so the parameter number is
    // the index of the name.
    for (int i = 0; i < names.size(); ++i)
        params << QStringLiteral(":p%1").arg(i);
    q.SetSQL(QStringLiteral("INSERT INTO %1 (%2,%3) VALUES (:id,%4)")
                 .arg(table, idColumn, names.join(u','), params.join(u',')));
    q.ParamByName(QStringLiteral("id")).SetAsFloat(double(id));
    // Pairs by index: values must hold at least as many entries as names, in the same order.
    for (int i = 0; i < names.size(); ++i)
        q.ParamByName(QStringLiteral("p%1").arg(i)).SetValue(values[i]);
    q.ExecSQL();
}

void ReplaceColumns(TDatabase &db, qint64 id, const ChartColumns &columns)
{
    // The names and the values below are matched by position, so the Y axis comes first in both
    // lists.
    Replace(db, QStringLiteral("KORVEXGRAPHCOLS"), QStringLiteral("QUERYMASTERID"), id,
            {QStringLiteral("YAxisColumn"), QStringLiteral("XAxisColumn"), QStringLiteral("GroupByColumn"),
             QStringLiteral("FilterColumn")},
            {TextValue(columns.YAxis), TextValue(columns.XAxis), TextValue(columns.GroupBy), TextValue(QString())});
}

// The first row of the IView in the table, opened; false when there is none.
bool OpenRow(TQuery &q, const QString &table, const QString &idColumn, qint64 id)
{
    // The row stays open on q after the return, so the caller reads its fields from the same query
    // object.
    q.SetSQL(QStringLiteral("SELECT * FROM %1 WHERE %2 = :id").arg(table, idColumn));
    q.ParamByName(QStringLiteral("id")).SetAsFloat(double(id));
    q.Open();
    q.First();
    return !q.Eof();
}

} // namespace

QString ChartFontPrefix(int group)
{
    // The order is that of the font group numbers. Changing it would make stored fonts load into
    // other groups.
    static const char *const prefixes[ChartFontGroupCount] = {"XAxis", "XCaption", "YAxis", "YCaption", "Title", "Legend"};
    return group >= 0 && group < ChartFontGroupCount ? QString::fromLatin1(prefixes[group]) : QString();
}

// Each character of BarStyle is the style of the series at that position. With "3x9", series 0 has
// style 3, while series 1 (no digit), series 2 (above 7) and series 3 (past the end) all have
// style 1.
int ChartSettings::BarStyleOf(int series) const
{
    if (series < 0 || series >= BarStyle.size())
        return 1;
    // digitValue gives -1 for a character that is no digit, which the range test then turns into
    // 1.
    const int digit = BarStyle.at(series).digitValue();
    return digit >= 1 && digit <= 7 ? digit : 1;
}

ChartSettings DefaultChartSettings(const QSize &screen, const QString &xName, const QString &yName, const QString &title)
{
    ChartSettings s;
    // Half the screen, rounded half to even, and that as a percentage rounded up.
    const int half = int(std::nearbyint(screen.height() / 2.0));
    // A screen 1083 high gives 541.5, rounded to 542, and 542 of 1083 is just over 50 percent,
    // stored as 51. At 1080 it is 540 and exactly 50.
    s.FormHeight = ChartPixelsToPercent(half, screen.height());
    s.FormWidth = 100;
    // Unlike the height and width, which are percentages, the top is in pixels: 510 on a screen
    // 1080 high.
    s.FormTop = half - 30;
    s.FormLeft = 0;
    s.XCaption = xName;
    s.YCaption = yName;
    s.Title = title;
    return s;
}

bool ReadChartColumns(TDatabase &db, qint64 queryMasterId, ChartColumns &columns)
{
    TQuery q(nullptr, db.DatabaseName());
    // Without a row the caller's columns are left as they were.
    if (!OpenRow(q, QStringLiteral("KORVEXGRAPHCOLS"), QStringLiteral("QUERYMASTERID"), queryMasterId))
        return false;
    columns.XAxis = q.FieldByName(QStringLiteral("XAxisColumn")).AsString();
    columns.YAxis = q.FieldByName(QStringLiteral("YAxisColumn")).AsString();
    columns.GroupBy = q.FieldByName(QStringLiteral("GroupByColumn")).AsString();
    columns.Filter = q.FieldByName(QStringLiteral("FilterColumn")).AsString();
    return true;
}

bool ReadChartSettings(TDatabase &db, qint64 queryMasterId, ChartSettings &settings)
{
    TQuery q(nullptr, db.DatabaseName());
    if (!OpenRow(q, QStringLiteral("KORVEXGRAPHSETTING"), QStringLiteral("QueryMasterID"), queryMasterId))
        return false;
    // Works on a copy, so the caller's settings change only once the whole row has been read and
    // checked.
    ChartSettings s = settings;
    for (const SettingColumn &c : SettingColumns())
        c.Set(s, q.FieldByName(c.Name));
    // Fresh defaults supply the fallbacks, not the values passed in, which the caller may already
    // have changed.
    const ChartSettings defaults;
    // Only these choice numbers are checked; the other columns are taken as stored.
    s.GraphStyle = InRange(s.GraphStyle, 1, 5, defaults.GraphStyle);
    s.BarPosition = InRange(s.BarPosition, 1, 4, defaults.BarPosition);
    s.LegendPosition = InRange(s.LegendPosition, 1, 4, defaults.LegendPosition);
    s.LegendValues = InRange(s.LegendValues, 1, 2, defaults.LegendValues);
    s.MarkStyle = InRange(s.MarkStyle, 1, 9, defaults.MarkStyle);
    s.LegendDrawing = InRange(s.LegendDrawing, 1, 2, defaults.LegendDrawing);
    s.LegendTextStyle = InRange(s.LegendTextStyle, 1, 6, defaults.LegendTextStyle);
    s.FormBorderStyle = InRange(s.FormBorderStyle, 1, 2, defaults.FormBorderStyle);
    // Set only here, after a successful read, to tell settings that came from the table from mere
    // defaults.
    s.Stored = true;
    settings = s;
    return true;
}

void WriteChartSettings(TDatabase &db, qint64 queryMasterId, const ChartSettings &settings, const ChartColumns *columns)
{
    QStringList names;
    QVariantList values;
    // Names and values are filled in the same pass, which keeps them paired for Replace.
    for (const SettingColumn &c : SettingColumns()) {
        names << c.Name;
        values << c.Get(settings);
    }
    // Both replacements share one transaction, committed only after the last statement, so
    // settings and columns change together.
    TransactionGuard guard(db);
    Replace(db, QStringLiteral("KORVEXGRAPHSETTING"), QStringLiteral("QueryMasterID"), queryMasterId, names, values);
    // A null pointer leaves the stored column choice untouched.
    if (columns)
        ReplaceColumns(db, queryMasterId, *columns);
    guard.Commit();
}

void WriteChartColumns(TDatabase &db, qint64 queryMasterId, const ChartColumns &columns)
{
    // Covers the delete and the insert that ReplaceColumns runs.
    TransactionGuard guard(db);
    ReplaceColumns(db, queryMasterId, columns);
    guard.Commit();
}

int ChartPercentToPixels(int screenPixels, int percent)
{
    // Halves round away from zero: 50 percent of 1083 is 541.5 and gives 542. Since
    // ChartPixelsToPercent rounds up, going there and back need not return the same pixels: 542
    // becomes 51 percent, and that is 552.
    return int(std::lround(double(screenPixels) * percent / 100.0));
}

int ChartPixelsToPercent(int pixels, int screenPixels)
{
    // An unknown screen size gives 0 instead of a division by zero.
    if (screenPixels <= 0)
        return 0;
    // Whole numbers only, so that an exact fraction is not pushed up by a rounding error.
    const qint64 scaled = qint64(pixels) * 100;
    // Integer division drops the fraction and any positive remainder adds one: 54200 / 1083 is 50
    // with 50 left over, giving 51. A negative position has no positive remainder and is cut
    // toward zero, which is also upward.
    return int(scaled / screenPixels + (scaled % screenPixels > 0 ? 1 : 0));
}
