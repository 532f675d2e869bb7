// Sorting and grouping a filled result grid's value rows by one column, on hand-made tagged grids over the
// columns of a real IView (grp text, amount number with two decimals and digit groups, dt date).
#include "QueryFixture.h"

#include "query/uPQSortAndGroup.h"

namespace {

// Feeds small hand-written grids to TPQSortAndGroupIV and compares the whole result as text. The
// fixture stores an IView over an empty table and runs it, so that the engine knows the types and
// number format of the columns before a test builds a sorter on it. Grid turns row strings into a
// grid, SortGrid or GroupGrid changes that grid in place, and Rows turns it back into strings of
// the same form for the comparison.
class SortGroupTestBase : public QueryTest
{
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        fx.Exec(QStringLiteral("CREATE TABLE T (ID Double PRIMARY KEY, GRP Text(10), AMOUNT Double, DT Date)"));
        IViewFixture::IView &v = fx.NewIView(QStringLiteral("Sorted"));
        TSQL &s = v.AddSql(QStringLiteral("T"), QStringLiteral("select * from T"));
        v.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), &s);
        TReportCol &amount = v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &s);
        // Two decimals and the comma shape the sums that grouping writes: 1,234.50 plus 10 comes
        // back as 1,244.50.
        amount.Decimals = 2;
        amount.ApplyComma = true;
        v.AddColumn(QStringLiteral("dt"), QStringLiteral("Date/Time"), &s);
        fx.Save(v);
        engine.SetQueryName(QStringLiteral("Sorted"));
        // T holds no rows; the run is there for the columns. They are added in the order grp,
        // amount, dt, which matches grid columns 1, 2 and 3 in the cases.
        engine.RunQuery();
    }
    // Rows "mark|grp|amount|dt|tag" after one heading row.
    static ResultGrid Grid(const QStringList &rows)
    {
        ResultGrid g;
        g.SetColCount(5);
        // One row more than the strings, for the heading in row 0, so string r lands in grid row r
        // + 1.
        g.SetRowCount(int(rows.size()) + 1);
        g.SetFixedRows(1);
        for (int c = 0; c < 5; ++c)
            g.SetColWidth(c, 60);
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList cells = rows[r].split(u'|');
            // value(c) gives an empty text past the end of the list, so a string with too few bars
            // still fills a row.
            for (int c = 0; c < 5; ++c)
                g.SetCell(c, r + 1, cells.value(c));
        }
        return g;
    }
    // The inverse of Grid: skips the heading and joins all columns, mark and tag included, so a
    // row that moved without its tag fails the comparison.
    static QStringList Rows(const ResultGrid &g)
    {
        QStringList out;
        for (int r = g.FixedRows(); r < g.RowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < g.ColCount(); ++c)
                cells << g.Cell(c, r);
            out << cells.join(u'|');
        }
        return out;
    }
};

using SortGroupTest = OnBothEngines<SortGroupTestBase>;
BOTH_ENGINES(SortGroupTest);

TEST_P(SortGroupTest, SortByBlocks)
{
    // The column counts grid columns from the mark at 0, so 1 is grp. The expected list is as long
    // as the input, since a sort moves rows and blanks leftover ones but removes none.
    struct Case
    {
        const char *why;
        QStringList rows;
        int column;
        bool descending, spacing;
        QStringList expected;
    };
    const QString t = QStringLiteral("|Total|||[b][T][ST]");
    // Descending: B, a, b sort upwards as a, B, b, the equal B and b in their old order, and the
    // reverse is b, B, a. As text 1,000.00 would come before 200.00; by value it comes after.
    // Dates read day first, so 01/02/2024 is 1 February and follows 15/01/2024.
    const QList<Case> cases = {
        {"blocks between total rows sorted apart", {"|b|2||[v]", "|a|1||[v]", t, "|d|||[v]", "|c|||[v]", "|Grand|||[GT]"},
         1, false, false, {"|a|1||[v]", "|b|2||[v]", t, "|c|||[v]", "|d|||[v]", "|Grand|||[GT]"}},
        {"a plain list without total rows is one block", {"|b|||[v]", "|a|||[v]", "||||"}, 1, false, false,
         {"|a|||[v]", "|b|||[v]", "||||"}},
        {"the rows after the last total row are a block", {"|b|||[v]", "|a|||[v]", t, "|d|||[v]", "|c|||[v]"}, 1, false,
         false, {"|a|||[v]", "|b|||[v]", t, "|c|||[v]", "|d|||[v]"}},
        {"a continuation row moves with its row", {"|b|2||[v]", "|more|||", "|a|1||[v]", t}, 1, false, false,
         {"|a|1||[v]", "|b|2||[v]", "|more|||", t}},
        {"descending is the exact reverse, equal keys included", {"|B|1||[v]", "|a|2||[v]", "|b|3||[v]", t}, 1, true,
         false, {"|b|3||[v]", "|B|1||[v]", "|a|2||[v]", t}},
        {"line spacing: every second row", {"|b|||[v]", "||||", "|a|||[v]", "||||", t}, 1, false, true,
         {"|a|||[v]", "||||", "|b|||[v]", "||||", t}},
        {"numbers by value, one that is no number as 0", {"|x|1,000.00||[v]", "|y|200.00||[v]", "|z|x||[v]", t}, 2,
         false, false, {"|z|x||[v]", "|y|200.00||[v]", "|x|1,000.00||[v]", t}},
        {"dates by value, one that is no date first",
         {"|x||01/02/2024|[v]", "|y||15/01/2024|[v]", "|z||bad|[v]", t}, 3, false, false,
         {"|z||bad|[v]", "|y||15/01/2024|[v]", "|x||01/02/2024|[v]", t}},
        {"rows the entries no longer take are emptied", {"|b|||[v]", "||||", "|a|||[v]", t}, 1, false, false,
         {"|a|||[v]", "|b|||[v]", "||||", t}},
        {"a cell holding ~ moves whole, its text kept", {"|b~x|2||[v]", "|a|1||[v]", t}, 1, false, false,
         {"|a|1||[v]", "|b~x|2||[v]", t}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ResultGrid g = Grid(c.rows);
        TPQSortAndGroupIV sorter(engine);
        sorter.SortColumn = c.column;
        sorter.Descending = c.descending;
        sorter.LineSpacing = c.spacing;
        sorter.SortGrid(g);
        EXPECT_EQ(Rows(g), c.expected);
    }
}

TEST_P(SortGroupTest, GroupSumsTheNumbersOfEqualKeys)
{
    // Grouping takes the column by name, not by number. The expected lists end in one blank row,
    // whatever the length of the input.
    struct Case
    {
        const char *why;
        QStringList rows;
        QString column;
        QStringList expected;
    };
    const QString t = QStringLiteral("|Total|||[b][T][ST]");
    // A key met once keeps its text, so 4 stays 4, while 1 plus 2 is written as 3.00. Three times
    // 0.005 runs as 0.005 + 0.005 = 0.01, then 0.01 + 0.005 = 0.015, cut to 0.01; a sum kept in
    // full and rounded at the end could give 0.02.
    const QList<Case> cases = {
        {"B, a, B: a, then one B with the sums; no total row, still written",
         {".|B|1,234.50|01/01/2024|[v]", "|a|5.00||[v]", "|B|10||[v]"}, QStringLiteral("grp"),
         {"|a|5.00||[v]", ".|B|1,244.50|01/01/2024|[v]", "||||"}},
        {"total rows stay between the groups", {"|b|1||[v]", "|b|2||[v]", t, "|c|4||[v]"}, QStringLiteral("grp"),
         {"|b|3.00||[v]", t, "|c|4||[v]", "||||"}},
        {"an unknown column drops the value rows and keeps the totals", {"|b|1||[v]", t, "|c|4||[v]"},
         QStringLiteral("nosuch"), {t, "||||"}},
        {"each sum of three is the cut text of the one before plus the next number",
         {"|c|0.005||[v]", "|c|0.005||[v]", "|c|0.005||[v]"}, QStringLiteral("grp"), {"|c|0.01||[v]", "||||"}},
        {"a key longer than a block's texts groups and is written whole",
         {"|" + QString(3000, u'k') + "|1||[v]", "|a|2||[v]", "|" + QString(3000, u'k') + "|3||[v]"},
         QStringLiteral("grp"), {"|a|2||[v]", "|" + QString(3000, u'k') + "|4.00||[v]", "||||"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        ResultGrid g = Grid(c.rows);
        TPQSortAndGroupIV grouper(engine);
        grouper.LineSpacing = false;
        grouper.GroupGrid(g, c.column);
        EXPECT_EQ(Rows(g), c.expected);
    }
}

} // namespace
