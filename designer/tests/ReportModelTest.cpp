/*
 * Checks the values that new reports, columns, parameters and queries start with, how a column
 * keeps its earlier width, and how text flags are read. The tests share no state, so each can run
 * alone.
 */
#include "designer/PrmField.h"
#include "designer/ReportButton.h"
#include "designer/SQL.h"

#include <gtest/gtest.h>

// Most of these defaults are texts, flags included, and the comparison is exact: "false" in place
// of "False" would fail.
TEST(ReportModel, NewComponentsCarryTheStoredDefaults)
{
    TReport report;
    EXPECT_EQ(report.OrientationNew, "Portrait");
    EXPECT_EQ(report.PaperSizeNew, "A4 Sheet, 210- by 297-millimeters");
    EXPECT_EQ(report.Source, "Auto sheet feeder");
    EXPECT_EQ(report.ShowDialog, "False");
    EXPECT_EQ(report.Kind(), ReportKind::Report);

    TReportCol column;
    EXPECT_EQ(column.FontColor, "clBlack");
    EXPECT_EQ(column.ApplySum, "False");
    EXPECT_EQ(column.ComputePost, "False");
    EXPECT_EQ(column.QueryColsId, 0);

    TPrmField parameter;
    EXPECT_EQ(parameter.SaveValue, "True");
    EXPECT_EQ(parameter.DynamicParam, "False");
    EXPECT_EQ(parameter.Width, 250);
    EXPECT_EQ(parameter.Height, 21);

    TSQL sql;
    EXPECT_EQ(sql.ForParams, "False");
    EXPECT_EQ(sql.TreeQuery, "False");
    EXPECT_EQ(sql.FunctionSQL, "False");
    EXPECT_EQ(sql.UtilSQL, "False");
}

// Hiding a column sets its width to 0; the width it had before stays as PreviousWidth, which the save stores.
TEST(ReportModel, ColumnWidthKeepsThePreviousWidth)
{
    TReportCol column;
    column.SetColumnWidth(120);
    column.SetColumnWidth(0);
    EXPECT_EQ(column.ColumnWidth, 0);
    EXPECT_EQ(column.PreviousWidth, 120);
    column.SetColumnWidth(-1);   // a negative width leaves the previous one alone
    EXPECT_EQ(column.ColumnWidth, -1);
    EXPECT_EQ(column.PreviousWidth, 120);
}

TEST(ReportModel, FlagsAreOnByTheirFirstLetter)
{
    // Blanks in front and the case of the letter do not matter, so " t" is on. An empty text is
    // off, and so is "yes", because just a leading T counts.
    const struct { const char *text; bool on; } cases[] = {
        {"True", true}, {" t", true}, {"TRUE", true}, {"False", false}, {"", false}, {"yes", false}};
    for (const auto &c : cases)
        EXPECT_EQ(ReportFlagOn(QString::fromLatin1(c.text)), c.on) << c.text;
}
