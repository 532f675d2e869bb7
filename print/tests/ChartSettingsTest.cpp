// The chart's view of a result grid (columns by heading, series by runs of a group column, values) and the two
// settings rows of an IView read, bounded and replaced on a company file.
#include "print/ChartSeries.h"
#include "print/ChartSettings.h"
#include "query/ResultGrid.h"
#include "testing/docs/IViewFixture.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// A grid of the given heading rows (one text per visible column) and value rows; a row's tag comes first in it.
ResultGrid MakeGrid(const QList<QStringList> &headings, const QList<QStringList> &rows)
{
    ResultGrid g;
    // One column comes before the visible ones and one after them: three headings give five
    // columns, with the texts in 1 to 3.
    const int cols = int(headings.value(0).size()) + 2;
    g.SetColCount(cols);
    g.SetRowCount(int(headings.size() + rows.size()));
    g.SetFixedRows(int(headings.size()));
    int r = 0;
    for (const QStringList &h : headings) {
        // Headings carry no tag, so text c goes to column c + 1.
        for (int c = 0; c < h.size(); ++c)
            g.SetCell(c + 1, r, h[c]);
        ++r;
    }
    for (const QStringList &row : rows) {
        // The tag takes place 0 of the list, so the other texts already have their column numbers:
        // in {"[v]", "North", "Jan", "1"} "Jan" lands in column 2, below "Month".
        g.SetTag(r, row.first());
        for (int c = 1; c < row.size(); ++c)
            g.SetCell(c, r, row[c]);
        ++r;
    }
    return g;
}

QStringList Labels(const QList<ChartPoint> &points)
{
    QStringList out;
    for (const ChartPoint &p : points)
        out << p.Label;
    return out;
}

QList<double> Values(const QList<ChartPoint> &points)
{
    QList<double> out;
    for (const ChartPoint &p : points)
        out << p.Value;
    return out;
}

TEST(ChartSeries, GroupsAndPointsOfTheValueRows)
{
    const QList<QStringList> heading{{"Region", "Month", "Amount"}};
    struct Case
    {
        const char *name;
        QList<QStringList> headings;
        // The first text is the row's tag. Points are expected from "[v]" rows alone: the
        // "[b][GT]" row and the "[V]" row add neither a title nor a point.
        QList<QStringList> rows;
        QString group;
        // Titles follow the runs of the group column, trimmed and in upper case, so "north ",
        // "South", "North" expect three titles although two of them are equal.
        QStringList groups;                // the series titles
        // Points are picked by title and not by run, which is why both NORTH series expect the
        // same list. That list is only "Mar": the cell "North" matches without regard to case,
        // while "north " with its trailing blank does not.
        QList<QStringList> labels;         // the points of each series (one untitled series without groups)
    } cases[] = {
        {"no group column: one untitled series of every value row",
         heading,
         {{"[v]", "North", "Jan", "1"}, {"[v]", "South", "Feb", "2"}, {"[b][GT]", "", "", "3"}},
         "",
         {},
         {{"Jan", "Feb"}}},
        {"a group value in two runs gives two series with the same points",
         heading,
         {{"[v]", "north ", "Jan", "1"}, {"[v]", "South", "Feb", "2"}, {"[v]", "North", "Mar", "3"}},
         "region",
         {"NORTH", "SOUTH", "NORTH"},
         {{"Mar"}, {"Feb"}, {"Mar"}}},
        {"an empty group cell is in every series",
         heading,
         {{"[v]", "North", "Jan", "1"}, {"[v]", "", "Feb", "2"}, {"[v]", "South", "Mar", "3"}},
         "Region",
         {"NORTH", "SOUTH"},
         {{"Jan", "Feb"}, {"Feb", "Mar"}}},
        {"[V] is no value row",
         heading,
         {{"[V]", "North", "Jan", "1"}, {"[v]", "South", "Feb", "2"}},
         "Region",
         {"SOUTH"},
         {{"Feb"}}},
        {"two heading rows join into one heading; the last row is read",
         {{"Sales", "Sales", "Net"}, {"Region", "Month", "Amount"}},
         {{"[v]", "North", "Jan", "1"}, {"[v]", "North", "Feb", "2"}},
         "SalesRegion",
         {"NORTH"},
         {{"Jan", "Feb"}}},
    };
    for (const Case &c : cases) {
        const ResultGrid g = MakeGrid(c.headings, c.rows);
        const int group = FindChartColumn(g, c.group);
        // Two heading rows are joined from top to bottom without a separator, so "Sales" above
        // "Month" is found as "salesmonth".
        const int x = FindChartColumn(g, c.headings.size() == 2 ? QStringLiteral("salesmonth") : QStringLiteral("MONTH"));
        // The points below are read through this column, so a wrong one ends the test instead of
        // giving misleading differences.
        ASSERT_EQ(x, 2) << c.name;
        EXPECT_EQ(ChartGroupList(g, group), c.groups) << c.name;
        // Without titles the loop must still run once, with a null title, to fetch the single
        // untitled series.
        const QStringList titles = c.groups.isEmpty() ? QStringList{QString()} : c.groups;
        QList<QStringList> labels;
        for (const QString &t : titles)
            labels << Labels(ChartSeriesPoints(g, x, 3, group, t));
        EXPECT_EQ(labels, c.labels) << c.name;
    }
    // A blank name and a name that is no heading find nothing.
    const ResultGrid g = MakeGrid(heading, {});
    // -1 stands for no column. Case is ignored in a name but blanks are not: "region" was found
    // above, "Region " is not.
    EXPECT_EQ(FindChartColumn(g, QStringLiteral("  ")), -1);
    EXPECT_EQ(FindChartColumn(g, QStringLiteral("Region ")), -1);
}

TEST(ChartSeries, ThreeHundredValuesInRunsGiveTwoHundredFiftyOneSeries)
{
    QList<QStringList> rows;
    // Each value differs from the one before, so every row starts a run of its own, G0 to G299.
    for (int i = 0; i < 300; ++i)
        rows << QStringList{"[v]", QStringLiteral("G%1").arg(i), "x", "1"};
    const ResultGrid g = MakeGrid({{"Group", "X", "Y"}}, rows);
    const QStringList groups = ChartGroupList(g, 1);
    // The list is expected to stop after 251 titles, G0 to G250, with the other 49 values left
    // out.
    EXPECT_EQ(groups.size(), 251);
    EXPECT_EQ(groups.last(), QStringLiteral("G250"));
}

TEST(ChartSeries, ACellPlotsAsTheNumberItShows)
{
    // Covers commas in any grouping, negative numbers, an empty cell, a plain word, surrounding
    // blanks and a number beyond the range of a double.
    const char *cells[] = {"1,23,456.00", "-7.5", "-7", "", "x", " 12 ", "1e400"};
    const ResultGrid g =
        MakeGrid({{"X", "Y"}}, [&] {
            QList<QStringList> rows;
            for (const char *c : cells)
                rows << QStringList{"[v]", "p", QString::fromLatin1(c)};
            return rows;
        }());
    // Seven cells give seven points. The empty cell, "x" and "1e400" plot as 0 and are not left
    // out, so the points keep step with the rows.
    EXPECT_EQ(Values(ChartSeriesPoints(g, 1, 2, -1, QString())), (QList<double>{123456, -7.5, -7, 0, 0, 12, 0}));
    // A column that was not found reads as empty cells.
    EXPECT_EQ(Values(ChartSeriesPoints(g, -1, -1, -1, QString())), (QList<double>(7, 0)));
}

class ChartSettingsStore : public ::testing::Test
{
protected:
    TDatabase &Db() { return fx.Db(); }
    // Google Test makes a new object of this class for each test, and with it a new fixture.
    IViewFixture fx;
};

TEST_F(ChartSettingsStore, ChoicesOutsideTheirMenusReadAsTheDefaults)
{
    struct Case
    {
        const char *column;
        int stored;
        // A pointer to member lets one loop check a different setting in each case.
        int ChartSettings::*field;
        // The cases stand on both sides of a limit: GraphStyle 5 is kept and 7 reads as 1,
        // MarkStyle 9 is kept and 10 reads as 1. The default is not 1 everywhere: FormBorderStyle
        // 0 and 3 read as 2.
        int read;
    } cases[] = {
        {"GraphStyle", 0, &ChartSettings::GraphStyle, 1},        {"GraphStyle", 7, &ChartSettings::GraphStyle, 1},
        {"GraphStyle", 5, &ChartSettings::GraphStyle, 5},        {"MarkStyle", 10, &ChartSettings::MarkStyle, 1},
        {"MarkStyle", 9, &ChartSettings::MarkStyle, 9},          {"LegendValues", 3, &ChartSettings::LegendValues, 1},
        {"LegendValues", 2, &ChartSettings::LegendValues, 2},    {"BarPosition", 5, &ChartSettings::BarPosition, 1},
        {"LegendPosition", 0, &ChartSettings::LegendPosition, 1}, {"LegendDrawing", 3, &ChartSettings::LegendDrawing, 1},
        {"LegendTextStyle", 7, &ChartSettings::LegendTextStyle, 1}, {"FormBorderStyle", 0, &ChartSettings::FormBorderStyle, 2},
        {"FormBorderStyle", 3, &ChartSettings::FormBorderStyle, 2}, {"FormBorderStyle", 1, &ChartSettings::FormBorderStyle, 1},
    };
    for (const Case &c : cases) {
        // All cases share one fixture and the same id, so the previous case's row has to go or the
        // read could find it instead.
        fx.Exec(QStringLiteral("DELETE FROM KORVEXGRAPHSETTING"));
        // A column name cannot be a bound parameter, so it is put into the text; the value is
        // bound.
        fx.Exec(QStringLiteral("INSERT INTO KORVEXGRAPHSETTING (QueryMasterID, %1) VALUES (5, :v)").arg(QLatin1String(c.column)),
                {{"v", c.stored}});
        ChartSettings s;
        ASSERT_TRUE(ReadChartSettings(Db(), 5, s));
        EXPECT_EQ(s.*c.field, c.read) << c.column << " " << c.stored;
    }
}

TEST_F(ChartSettingsStore, NullsReadAsZeroAndEmptyAndBarStyleDigitsOutsideTheMenuAsRectangles)
{
    // Only the id and BarStyle are given, which leaves the other columns to be read without a
    // stored choice.
    fx.Exec(QStringLiteral("INSERT INTO KORVEXGRAPHSETTING (QueryMasterID, BarStyle) VALUES (5, '2905')"));
    ChartSettings s;
    ASSERT_TRUE(ReadChartSettings(Db(), 5, s));
    EXPECT_EQ(s.PieRotationSpeed, 0);
    // QString() equals any empty string, so this accepts a null and an empty text alike.
    EXPECT_EQ(s.Title, QString());
    EXPECT_EQ(s.BarColor, QString());
    EXPECT_EQ(s.Fonts[ChartTitleFont].Bold, 0);
    // BarStyle holds one digit per series. In "2905" series 0 reads 2 and series 3 reads 5; 9 and
    // 0 are outside the menu and give 1, as does series 4, which lies past the end of the text.
    EXPECT_EQ((QList<int>{s.BarStyleOf(0), s.BarStyleOf(1), s.BarStyleOf(2), s.BarStyleOf(3), s.BarStyleOf(4)}),
              (QList<int>{2, 1, 1, 5, 1}));
    ChartSettings none;
    // No row exists for id 6: the read reports false and Stored stays false.
    EXPECT_FALSE(ReadChartSettings(Db(), 6, none));
    EXPECT_FALSE(none.Stored);
}

TEST_F(ChartSettingsStore, EverySettingRoundTripsWithQuotesAndSemicolonsBound)
{
    ChartSettings s = DefaultChartSettings(QSize(1024, 768), QStringLiteral("Month"), QStringLiteral("Amount"),
                                           QStringLiteral("Sales"));
    // The quotes and the semicolon would break or end a statement built by pasting the text in;
    // the title comes back unchanged when it is passed as a value.
    s.Title = QStringLiteral("O'Brien's \"sales\"; DROP TABLE KORVEXGRAPHCOLS; --");
    s.XCaption = QStringLiteral("it's");
    s.BarStyle = QStringLiteral("257");
    s.GraphStyle = 5;
    // Italic is the one flag that is off, so an exchange with its neighbours Bold or Underline
    // would show in the comparison below.
    s.Fonts[XAxisLabelFont] = {9, QStringLiteral("Liberation Sans"), 1, 0, 1, 1, QStringLiteral("$00112233")};
    s.HLineStyle = 6;
    const ChartColumns columns{QStringLiteral("Mon'th"), QStringLiteral("Amount;"), QString(), QStringLiteral("ignored")};
    WriteChartSettings(Db(), 9, s, &columns);
    WriteChartSettings(Db(), 9, s, &columns);   // a second save replaces the rows

    ChartSettings read;
    ASSERT_TRUE(ReadChartSettings(Db(), 9, read));
    EXPECT_EQ(read.Title, s.Title);
    EXPECT_EQ(read.XCaption, s.XCaption);
    EXPECT_EQ(read.BarStyle, s.BarStyle);
    EXPECT_EQ(read.GraphStyle, 5);
    // Height and top were not set by this test: they are the defaults for a screen 768 pixels high
    // and show that these are stored too.
    EXPECT_EQ(read.FormHeight, 50);
    EXPECT_EQ(read.FormTop, 354);
    EXPECT_EQ(read.HLineStyle, 6);
    const ChartFontSetting &f = read.Fonts[XAxisLabelFont];
    EXPECT_EQ(QStringList({QString::number(f.Size), f.Name, QString::number(f.Bold), QString::number(f.Italic),
                           QString::number(f.Underline), QString::number(f.StrikeOut), f.Color}),
              QStringList({"9", "Liberation Sans", "1", "0", "1", "1", "$00112233"}));
    // Two saves under id 9 must leave one row. Rows gives a row as one text with "|" between the
    // columns, so the text expected next ends in an empty group and an empty filter.
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT COUNT(*) FROM KORVEXGRAPHSETTING")), QStringList{"1"});
    // The filter column is written empty whatever the choice holds.
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT QUERYMASTERID, XAxisColumn, YAxisColumn, GroupByColumn, FilterColumn "
                                     "FROM KORVEXGRAPHCOLS")),
              QStringList{"9|Mon'th|Amount;||"});
    ChartColumns back;
    ASSERT_TRUE(ReadChartColumns(Db(), 9, back));
    EXPECT_EQ(back.Filter, QString());
}

TEST_F(ChartSettingsStore, ASaveWhoseInsertFailsKeepsThePreviousRows)
{
    ChartSettings first;
    first.Title = QStringLiteral("first");
    const ChartColumns columns{QStringLiteral("Month"), QStringLiteral("Amount"), QString(), QString()};
    WriteChartSettings(Db(), 4, first, &columns);
    // The trigger is added after the first save, which therefore succeeds, and makes each later
    // insert into KORVEXGRAPHCOLS fail. Without it the second save would go through and the test
    // would show nothing, hence the assert.
    ASSERT_EQ(sqlite3_exec(Db().Handle(),
                           "create trigger chartlock before insert on KORVEXGRAPHCOLS begin "
                           "select raise(abort, 'columns locked'); end",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ChartSettings second;
    second.Title = QStringLiteral("second");
    const ChartColumns other{QStringLiteral("Region"), QStringLiteral("Amount"), QString(), QString()};
    // The error has to reach the caller; its type is left open.
    EXPECT_ANY_THROW(WriteChartSettings(Db(), 4, second, &other));
    // The failing insert concerns the other table, yet the settings row must be the old one too:
    // both tables have to change together or not at all.
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT Title FROM KORVEXGRAPHSETTING WHERE QueryMasterID = 4")), QStringList{"first"});
    EXPECT_EQ(fx.Rows(QStringLiteral("SELECT XAxisColumn FROM KORVEXGRAPHCOLS WHERE QUERYMASTERID = 4")), QStringList{"Month"});
}

TEST(ChartWindowSize, PercentagesOfTheScreen)
{
    EXPECT_EQ(ChartPercentToPixels(768, 50), 384);
    EXPECT_EQ(ChartPercentToPixels(1024, 100), 1024);
    EXPECT_EQ(ChartPixelsToPercent(384, 768), 50);
    // 385 of 768 is 50.13 percent and gives 51, while the exact half above stays 50.
    EXPECT_EQ(ChartPixelsToPercent(385, 768), 51);   // rounded up
    // Half of 767 is no whole number of pixels. The height is expected as 51 percent, where 768
    // gave 50, and the top is 354 for both.
    const ChartSettings odd = DefaultChartSettings(QSize(1024, 767), QString(), QString(), QString());
    EXPECT_EQ(odd.FormHeight, 51);
    EXPECT_EQ(odd.FormTop, 354);
}

} // namespace
