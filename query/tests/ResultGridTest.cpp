// The engine's result grid and the evaluator's view of it.
#include "query/ResultGrid.h"
#include "query/ResultGridQueryResult.h"
#include "testing/DocServicesContract.h"

#include <gtest/gtest.h>

namespace {

// The grid a fill makes of the rows: the mark column before them, the tag column after them, row 0 the headings.
struct GridResultFactory
{
    static inline ResultGrid grid;
    static std::unique_ptr<IQueryResult> Make(const QList<QStringList> &rows)
    {
        const int columns = rows.isEmpty() ? 0 : int(rows.front().size());
        grid = ResultGrid();
        grid.SetColCount(columns + 2);
        grid.SetRowCount(int(rows.size()));
        grid.SetFixedRows(1);
        for (int r = 0; r < rows.size(); ++r) {
            grid.SetMark(r, QStringLiteral("*"));
            grid.SetTag(r, r == 0 ? QStringLiteral("[b][l]") : QStringLiteral("[v]"));
            for (int c = 0; c < columns; ++c)
                grid.SetCell(c + 1, r, rows[r][c]);
        }
        return std::make_unique<ResultGridQueryResult>(&grid);
    }
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(ResultGrid, QueryResultContract, ::testing::Types<GridResultFactory>);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DocumentStoreContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GridFrameContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(StockValuerContract);

TEST(ResultGrid, CellsMarksTagsAndWidths)
{
    ResultGrid g;
    g.SetColCount(4);
    g.SetRowCount(3);
    g.SetFixedRows(1);
    g.SetCell(1, 1, QStringLiteral("Acme"));
    g.SetTag(1, QStringLiteral("[v]"));
    g.SetMark(2, QStringLiteral("x"));
    EXPECT_EQ(g.TagColumn(), 3);
    EXPECT_EQ(g.Cell(3, 1), QStringLiteral("[v]"));
    EXPECT_EQ(g.Mark(2), QStringLiteral("x"));
    g.SetCell(9, 1, QStringLiteral("lost"));
    EXPECT_EQ(g.Cell(9, 1), QString()) << "outside the grid";
    EXPECT_EQ(g.Cell(1, -1), QString());
    g.SetColWidth(3, -1);
    EXPECT_EQ(g.ColWidth(3), -1) << "hidden";
    g.SetCurrentCell(2, 9);
    EXPECT_EQ(g.Row(), 2) << "the current cell stays inside";
    EXPECT_EQ(g.Col(), 2);

    g.SetCell(1, 0, QStringLiteral("Party"));
    g.ClearRows();
    EXPECT_EQ(g.RowCount(), 2) << "the heading row and one empty row";
    EXPECT_EQ(g.Cell(1, 0), QStringLiteral("Party")) << "headings stay";
    EXPECT_EQ(g.Cell(1, 1), QString());
    EXPECT_EQ(g.Tag(1), QString());
    g.SetRowCount(3);
    EXPECT_EQ(g.Mark(2), QString()) << "a row given up and added again starts empty";
}

TEST(ResultGrid, RowsGrowOneAtATimeAndKeepTheirCells)
{
    ResultGrid g;
    g.SetColCount(3);
    for (int r = 0; r < 5000; ++r) {
        const int row = g.AddRow();
        ASSERT_EQ(row, r);
        g.SetCell(1, row, QString::number(r));
    }
    EXPECT_EQ(g.RowCount(), 5000);
    EXPECT_EQ(g.Cell(1, 0), QStringLiteral("0"));
    EXPECT_EQ(g.Cell(1, 4999), QStringLiteral("4999"));
    g.SetColCount(2);
    EXPECT_EQ(g.Cell(1, 4999), QStringLiteral("4999")) << "the columns that stay keep their cells";
    EXPECT_EQ(g.Cell(2, 4999), QString());
}

TEST(ResultGrid, EvaluatorSeesTheIViewColumnsOnly)
{
    GridResultFactory::Make({{QStringLiteral("Party"), QStringLiteral("Amount")},
                             {QStringLiteral("Acme"), QStringLiteral("1,000.00")}});
    ResultGridQueryResult view(&GridResultFactory::grid);
    EXPECT_EQ(view.ColCount(), 2);
    EXPECT_EQ(view.Cell(0, 1), QStringLiteral("Acme")) << "grid column 1";
    EXPECT_EQ(view.Cell(-1, 1), QString()) << "the mark column is not a column of the view";
    EXPECT_EQ(view.Cell(2, 1), QString()) << "nor the tag column";
    ResultGridQueryResult none;
    EXPECT_EQ(none.RowCount(), 0);
    EXPECT_EQ(none.Cell(0, 0), QString());
}

// Texts written over again and again: each cell reads its last text, and the room of the texts given up is taken
// back, so a cell rewritten a million times holds no more than a few blocks. Long texts, shared tags and copies.
TEST(ResultGrid, TextsWrittenOverGiveTheirRoomBack)
{
    ResultGrid g;
    g.SetColCount(4);
    g.SetRowCount(200);
    for (int round = 0; round < 5000; ++round)
        for (int r = 0; r < 200; ++r)
            g.SetCell(1 + r % 2, r, QStringLiteral("round %1 row %2").arg(round).arg(r) + QString(round % 7, u'.'));
    for (int r = 0; r < 200; ++r)
        ASSERT_EQ(g.Cell(1 + r % 2, r), QStringLiteral("round 4999 row %1").arg(r) + QString(4999 % 7, u'.'));
    EXPECT_LE(g.HeldCharacters(), 8 * 32768) << "the room given up is taken back";

    // A shorter text over a longer one, an empty one, a long one and back.
    g.SetCell(1, 0, QStringLiteral("a much longer text"));
    g.SetCell(1, 0, QStringLiteral("short"));
    EXPECT_EQ(g.Cell(1, 0), QStringLiteral("short"));
    g.SetCell(1, 0, QString());
    EXPECT_EQ(g.Cell(1, 0), QString());
    const QString big(50000, u'y');
    g.SetCell(1, 0, big);
    g.SetCell(2, 0, big + u'!');
    EXPECT_EQ(g.Cell(1, 0), big);
    g.SetCell(1, 0, QStringLiteral("small again"));
    EXPECT_EQ(g.Cell(1, 0), QStringLiteral("small again"));
    EXPECT_EQ(g.Cell(2, 0), big + u'!');

    // Tags are shared among the rows; other columns take them as any text when the columns change.
    for (int r = 0; r < 200; ++r)
        g.SetTag(r, r % 2 ? QStringLiteral("[v]") : QStringLiteral("[b][ST1]"));
    EXPECT_EQ(g.Tag(7), QStringLiteral("[v]"));
    EXPECT_EQ(g.Tag(8), QStringLiteral("[b][ST1]"));
    g.SetColCount(5);
    EXPECT_EQ(g.Cell(3, 7), QStringLiteral("[v]")) << "the old tag column keeps its texts";
    EXPECT_EQ(g.Tag(7), QString());

    // A copy holds its own texts.
    ResultGrid copy = g;
    g.SetCell(2, 0, QStringLiteral("changed"));
    g.SetFixedRows(1);
    g.ClearRows();
    EXPECT_EQ(copy.Cell(2, 0), big + u'!');
    EXPECT_EQ(copy.Cell(2, 199), QStringLiteral("round 4999 row 199") + QString(4999 % 7, u'.'));
    EXPECT_EQ(copy.Cell(3, 8), QStringLiteral("[b][ST1]"));
    EXPECT_EQ(g.Cell(2, 0), QStringLiteral("changed")) << "the heading row stays";
    EXPECT_EQ(g.RowCount(), 2);
}

// Tags written row after row read as written: the same string again, another string of the same text, a string
// rebuilt in one buffer and changed after it was written.
TEST(ResultGrid, TagsWrittenRowAfterRowReadAsWritten)
{
    ResultGrid g;
    g.SetColCount(3);
    g.SetRowCount(300);
    const QString value = QStringLiteral("[v]");
    QString rebuilt;
    QStringList expected;
    for (int r = 0; r < 300; ++r) {
        QString tag = value;
        if (r % 5 == 4)
            tag = QStringLiteral("[v]") + QStringLiteral("[skip]");
        if (r % 7 == 3)
            tag = QStringLiteral("[b][ST1]");
        if (r % 11 == 0) {
            rebuilt.resize(0);
            rebuilt += QStringLiteral("[x");
            rebuilt += QString::number(r % 3);
            rebuilt += u']';
            tag = rebuilt;
        }
        g.SetTag(r, tag);
        if (r % 11 == 0)
            rebuilt.data()[1] = u'y'; // the grid's copy stays as it was written
        expected << tag;
    }
    for (int r = 0; r < 300; ++r)
        ASSERT_EQ(g.Tag(r), r % 11 == 0 ? QStringLiteral("[x%1]").arg(r % 3) : expected[r]) << "row " << r;
}

// Rows put in a new order keep their texts, long ones and tags included; a row taken twice gives two rows of the same
// texts that change apart; a row no target takes is emptied; rows outside the block stay.
TEST(ResultGrid, ReorderedRowsCarryTheirTexts)
{
    ResultGrid g;
    g.SetColCount(3);
    g.SetRowCount(6);
    const QString longText(5000, u'L');
    for (int r = 0; r < 6; ++r) {
        g.SetCell(1, r, QStringLiteral("row %1").arg(r));
        g.SetTag(r, r % 2 ? QStringLiteral("[v]") : QStringLiteral("[b][ST1]"));
    }
    g.SetCell(1, 3, longText);
    g.ReorderRows(1, 4, {3, -1, 1, 1});
    auto column = [&g] {
        QStringList out;
        for (int r = 0; r < g.RowCount(); ++r)
            out << g.Cell(1, r).left(6) + u'/' + g.Tag(r);
        return out;
    };
    EXPECT_EQ(column(), (QStringList{"row 0/[b][ST1]", "LLLLLL/[v]", "/", "row 1/[v]", "row 1/[v]", "row 5/[v]"}));
    EXPECT_EQ(g.Cell(1, 1), longText);
    g.SetCell(1, 3, QStringLiteral("one"));
    g.SetCell(1, 4, QStringLiteral("two"));
    EXPECT_EQ(g.Cell(1, 3), QStringLiteral("one"));
    EXPECT_EQ(g.Cell(1, 4), QStringLiteral("two"));

    // Reordered again and again (an odd number of times), the grid holds no more room than its texts need.
    for (int round = 0; round < 20001; ++round)
        g.ReorderRows(1, 4, {4, 3, 2, 1});
    EXPECT_EQ(g.Cell(1, 1), QStringLiteral("two"));
    EXPECT_EQ(g.Cell(1, 4), longText);
    EXPECT_LE(g.HeldCharacters(), 4 * 32768);
}
