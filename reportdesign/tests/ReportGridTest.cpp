// The IView design grid on the offscreen platform: a grid filled as the engine fills it (a heading row, "[v]" value
// rows and a "[T]" total row) with a column model bound to each IView column; the models' setters change the cells.
#include "designer/Report.h"
#include "expr/UParse.h"
#include "foundation/uGeneralFunctions.h"
#include "query/ui/ResultGridModel.h"
#include "query/uKorvexQuery.h"
#include "reportdesign/ReportGridNew.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
void PrintTo(const QStringList &list, std::ostream *os) { *os << '[' << list.join(u'|').toStdString() << ']'; }

// Aggregate that Fill takes one of per column; the tests brace-initialise it, so the order of the
// members matters. `{"Amount", "Numeric", 2, "Amount"}` is name, type, decimals, heading.
struct ColumnSpec
{
    QString Name;
    QString DataType;
    int Decimals = 0;
    QString Heading;
};

class ReportGridTest : public ::testing::Test
{
protected:
    // Columns: 0 the mark, 1 Party (character), 2 Amount (numeric, 2 decimals), 3 Qty (numeric, 0 decimals), 4 the
    // tag. Rows: 0 the headings, 1 to 3 values, 4 the total unless withTotal is false.
    void Fill(bool withTotal = true)
    {
        // An empty list as the last argument means no total row at all, which is how Fill(false)
        // gives a grid of four rows instead of five.
        Fill({{"Party", "Character", 0, "Party"}, {"Amount", "Numeric", 2, "Amount"}, {"Qty", "Numeric", 0, "Qty"}},
             {{"Asha", "12.50", "2"}, {"Asha", "0.00", "4"}, {"Ravi", "3.00", "6"}},
             withTotal ? QStringList{"Total", "15.50", "12"} : QStringList{});
    }

    // Writes the cells and tags straight into the grid, reloads the view, then binds one new model
    // per column. Each call replaces all models, so a reference got from Model before it is dead
    // afterwards.
    void Fill(const std::vector<ColumnSpec> &columns, const std::vector<QStringList> &rows, const QStringList &total)
    {
        // The models of an earlier fill leave the grid before they go.
        for (int c = 0; c < int(grid->ColumnModels.size()); ++c)
            grid->SetColumnModel(c, nullptr);
        models.clear();
        ResultGrid &g = grid->Grid();
        const int n = int(columns.size());
        // Two more than the data columns: the mark in column 0 and the tag in the last one. Three
        // columns give five, and data column c sits at grid column c + 1.
        g.SetColCount(n + 2);
        g.SetRowCount(1 + int(rows.size()) + (total.isEmpty() ? 0 : 1));
        g.SetFixedRows(1);
        for (int c = 0; c < n; ++c)
            g.SetCell(c + 1, 0, columns[size_t(c)].Heading);
        // QStringList::value gives an empty string past the end, so a row shorter than the columns
        // leaves its last cells blank.
        for (int r = 0; r < int(rows.size()); ++r) {
            for (int c = 0; c < n; ++c)
                g.SetCell(c + 1, r + 1, rows[size_t(r)].value(c));
            g.SetTag(r + 1, QStringLiteral("[v]"));
        }
        if (!total.isEmpty()) {
            const int last = g.RowCount() - 1;
            for (int c = 0; c < n; ++c)
                g.SetCell(c + 1, last, total.value(c));
            g.SetTag(last, QStringLiteral("[b][T]"));
        }
        for (int c = 1; c <= n; ++c)
            g.SetColWidth(c, 80);
        // The cells were set behind the view's back, so the view is reloaded before the models are
        // bound to its columns.
        grid->Reload();
        // The fields are assigned directly, not through the setters, since the setters are what
        // the tests exercise.
        for (int c = 0; c < n; ++c) {
            auto m = std::make_unique<TReportCol>();
            const ColumnSpec &s = columns[size_t(c)];
            m->ColumnName = s.Name;
            m->DataType = s.DataType;
            m->Decimals = s.Decimals;
            m->ColumnHeading = s.Heading;
            m->ColumnWidth = 80;
            m->ColumnNo = c + 1;
            grid->SetColumnModel(c + 1, m.get());
            models.push_back(std::move(m));
        }
    }

    // Takes the column number the model was filled with, not where it stands now. After an insert
    // or a move, Model(2) is still the model made for column 2, while grid->ColumnModel(2) is the
    // one bound there at present.
    TReportCol &Model(int col) { return *models[size_t(col - 1)]; }

    // The column's cells below the heading rows.
    QStringList Cells(int col)
    {
        // Starting at FixedRows keeps the result about data rows even when a two-line heading has
        // added a heading row.
        QStringList cells;
        for (int r = grid->Grid().FixedRows(); r < grid->Grid().RowCount(); ++r)
            cells << grid->Grid().Cell(col, r);
        return cells;
    }

    // Writes below the headings without going through a model, so no formatting takes place. A
    // list shorter than the rows leaves the remaining cells as they were.
    void SetCells(int col, const QStringList &cells)
    {
        for (int i = 0; i < cells.size(); ++i)
            grid->Grid().SetCell(col, grid->Grid().FixedRows() + i, cells[i]);
    }

    // Drags the header section of grid column from onto the middle of the section of column to.
    void DragHeader(int from, int to)
    {
        QHeaderView *header = grid->horizontalHeader();
        QWidget *vp = header->viewport();
        const int y = header->height() / 2;
        const QPoint start(header->sectionViewportPosition(from) + header->sectionSize(from) / 2, y);
        // The drop point is 3 pixels inside the left edge of the target section, so a leftward
        // drag ends before that column.
        const QPoint end(header->sectionViewportPosition(to) + 3, y);
        QTest::mousePress(vp, Qt::LeftButton, {}, start);
        // Two moves are sent: a short one of 10 pixels towards the target to start the drag, then
        // the one to the drop point.
        for (const QPoint &at : {start + QPoint(start.x() < end.x() ? 10 : -10, 0), end}) {
            // A move event has no button of its own but must report the left button as held,
            // otherwise the header does not take it as part of a drag.
            QMouseEvent move(QEvent::MouseMove, QPointF(at), vp->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, {}, end);
    }

    void SetUp() override
    {
        grid = std::make_unique<TReportGrid>(engine);
        grid->resize(700, 300);
        grid->show();
        // The header and mouse tests need real geometry, so the window must be shown first. A
        // fatal failure here makes googletest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    void TearDown() override
    {
        // The grid holds plain pointers to the models, so it has to go first. Left to the
        // destructors, the members would go in reverse order of declaration, models before grid.
        grid.reset();
        models.clear();
    }

    // Declared before the grid, which is built on it and shows its grid, so that it is destroyed
    // after it.
    TKorvexQuery engine;
    std::unique_ptr<TReportGrid> grid;
    // Owns the models; the grid only gets their addresses. Entry i belongs to the column filled at
    // i + 1.
    std::vector<std::unique_ptr<TReportCol>> models;
};

TEST_F(ReportGridTest, TheGridIsTheEnginesGridShownThroughTheResultModel)
{
    EXPECT_EQ(engine.Grid(), &grid->Grid());
    Fill();
    // The heading row is shown by the header and is not counted: five grid rows less one fixed
    // row.
    EXPECT_EQ(grid->Model().rowCount(), 4);
    EXPECT_EQ(grid->Model().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Amount"));
    EXPECT_TRUE(grid->isColumnHidden(4)) << "the tag column";
    EXPECT_EQ(grid->Grid().ColWidth(4), 0);
    EXPECT_EQ(grid->ColumnCount(), 5);
    // There is a slot for each grid column, with null for the mark and the tag columns, so the
    // slots can be indexed by grid column directly.
    EXPECT_EQ(grid->ColumnModels.size(), 5u);
    EXPECT_EQ(grid->ColumnModel(0), nullptr);
    EXPECT_EQ(grid->ColumnModel(4), nullptr);
}

TEST_F(ReportGridTest, HeadingsSplitAtTheTildeAndAddOrRemoveHeadingRows)
{
    Fill();
    // The text splits at the tilde and the blank before it is trimmed, giving "Net" and "Amount".
    // The one heading row becomes two, pushing the data down by one.
    Model(2).SetColumnHeading(QStringLiteral("Net ~Amount"));
    ResultGrid &g = grid->Grid();
    ASSERT_EQ(g.FixedRows(), 2);
    EXPECT_EQ(g.Cell(2, 0), QStringLiteral("Net"));
    EXPECT_EQ(g.Cell(2, 1), QStringLiteral("Amount"));
    EXPECT_EQ(g.Tag(1), QStringLiteral("[b][l]"));
    EXPECT_EQ(Cells(2), (QStringList{"12.50", "0.00", "3.00", "15.50"})) << "the data rows move down";
    // The header joins a column's heading rows with a line break.
    EXPECT_EQ(grid->Model().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Net\nAmount"));
    EXPECT_EQ(grid->Model().rowCount(), 4);

    // A second column of two lines keeps the second heading row when the first goes back to one line.
    Model(1).SetColumnHeading(QStringLiteral("Party~Name"));
    // The number of heading rows follows the column with the most lines. Column 1 still needs two,
    // so the row stays although column 2 no longer uses it.
    Model(2).SetColumnHeading(QStringLiteral("Amount"));
    EXPECT_EQ(g.FixedRows(), 2);
    EXPECT_EQ(g.Cell(2, 0), QStringLiteral("Amount"));
    EXPECT_EQ(g.Cell(2, 1), QString()) << "the column's remaining heading rows are emptied";

    // No column needs two lines any more, so the extra row is removed and the data move back up:
    // row 1 is a value row again.
    Model(1).SetColumnHeading(QStringLiteral("Party"));
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(Cells(1), (QStringList{"Asha", "Asha", "Ravi", "Total"}));
    EXPECT_EQ(g.Tag(1), QStringLiteral("[v]"));
}

// One table of column options: the setters run on one column, its cells below the headings afterwards.
TEST_F(ReportGridTest, ColumnOptionsRewriteTheColumnsCells)
{
    using Step = std::function<void(TReportGrid &, TReportCol &)>;
    // One run of the table: `before` is written into column `col` of a fresh grid, the steps run
    // in order, and the cells must then equal `after`. The last cell in each list is the total
    // row's.
    struct Case
    {
        const char *name;
        int col;
        std::vector<Step> steps;
        QStringList before;
        QStringList after;
    };
    const auto zeroOff = [](const char *v) { return Step([=](TReportGrid &, TReportCol &m) { m.SetZeroOff(v); }); };
    const auto noRepeat = [](const char *v) { return Step([=](TReportGrid &, TReportCol &m) { m.SetNoRepeat(v); }); };
    const auto running = [](const char *v) { return Step([=](TReportGrid &, TReportCol &m) { m.SetRunningTotal(v); }); };
    const auto decimals = [](int v) { return Step([=](TReportGrid &, TReportCol &m) { m.SetDecimals(v); }); };
    // The divisor is a property of the grid, while the model's setter only switches its use on or
    // off, so the grid's value has to be there first.
    const auto factor = [](const char *v) {
        return Step([=](TReportGrid &g, TReportCol &m) {
            g.Factor = QStringLiteral("1000");
            m.SetSetFactor(v);
        });
    };
    // Some expectations need a second look. Zero off compares with the column's own zero text
    // after trimming: " 0.00" is emptied at 2 decimals, but "0.00" stays in a 0-decimal column,
    // whose zero is "0". No repeat ignores the trailing blank of "Asha ". The running total goes
    // 10.50, 10.50 + 20.25 = 30.75, + 5.00 = 35.75, and leaves the total row alone. A thousands
    // comma is read and dropped: "1,000.25" becomes "1000.25000". Rounding differs by decimals: at
    // 0 they go to the even neighbour (12.50 to 12, 13.50 to 14), at 1 away from zero (0.25 to
    // 0.3).
    const std::vector<Case> cases = {
        {"zero off empties zero value cells, not the total", 2, {zeroOff("True")},
         {"0.00", "4.00", " 0.00", "0.00"}, {"", "4.00", "", "0.00"}},
        {"zero off then on gives empty value cells the zero text", 2, {zeroOff("t"), zeroOff("False")},
         {"0.00", "4.00", "", "0.00"}, {"0.00", "4.00", "0.00", "0.00"}},
        {"zero off on a whole-number column", 3, {zeroOff("true")}, {"0", "0.00", "5", "0"}, {"", "0.00", "5", "0"}},
        {"no repeat empties repeated values", 1, {noRepeat("True")},
         {"Asha", "Asha ", "Ravi", "Total"}, {"Asha", "", "Ravi", "Total"}},
        {"no repeat off gives them back", 1, {noRepeat("True"), noRepeat("False")},
         {"Asha", "Asha", "Ravi", "Total"}, {"Asha", "Asha", "Ravi", "Total"}},
        {"running total adds the cell above", 2, {running("True")},
         {"10.50", "20.25", "5.00", "35.75"}, {"10.50", "30.75", "35.75", "35.75"}},
        {"running total off gives the values back", 2, {running("True"), running("False")},
         {"10.50", "20.25", "5.00", "35.75"}, {"10.50", "20.25", "5.00", "35.75"}},
        {"0 decimals round halves to even", 2, {decimals(0)},
         {"12.50", "13.50", "-2.50", "23.50"}, {"12", "14", "-2", "24"}},
        {"more decimals, exact at four places", 2, {decimals(5)},
         {"0.1", "1234.5678", "-3", "1,000.25"}, {"0.10000", "1234.56780", "-3.00000", "1000.25000"}},
        {"one decimal rounds halves away from zero", 2, {decimals(1)},
         {"0.25", "0.35", "-0.25", "2.04"}, {"0.3", "0.4", "-0.3", "2.0"}},
        {"the factor divides", 2, {factor("True")},
         {"1500.00", "2250.00", "0.00", "3750.00"}, {"1.50", "2.25", "0.00", "3.75"}},
        {"the factor off multiplies back", 2, {factor("True"), factor("False")},
         {"1500.00", "2250.00", "0.00", "3750.00"}, {"1500.00", "2250.00", "0.00", "3750.00"}},
        {"the factor leaves cells that are no number", 1, {factor("True")},
         {"Asha", "Asha", "Ravi", "Total"}, {"Asha", "Asha", "Ravi", "Total"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for each case so that options set on the models by one case do not reach the
        // next.
        Fill();
        SetCells(c.col, c.before);
        // The model is looked up after Fill, which has just replaced the models.
        for (const Step &step : c.steps)
            step(*grid, Model(c.col));
        EXPECT_EQ(Cells(c.col), c.after);
    }
}

TEST_F(ReportGridTest, DisplayTotalSumsThePlainValuesIntoOneTotalRow)
{
    Fill(false);
    // This reference, and `qty` below, hold only until the second Fill(false), which frees these
    // models; the last part therefore calls Model(3) anew.
    TReportCol &amount = Model(2);
    SetCells(2, {"10.50", "20.25", "5.00"});
    amount.SetRunningTotal(QStringLiteral("True"));
    ASSERT_EQ(Cells(2), (QStringList{"10.50", "30.75", "35.75"}));

    // With the running total on, the cells show 10.50, 30.75 and 35.75, whose sum would be 77.00.
    // The total must come from the plain values instead: 35.75.
    amount.SetDisplayTotal(QStringLiteral("True"));
    ResultGrid &g = grid->Grid();
    ASSERT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.Tag(4), QStringLiteral("[T]"));
    EXPECT_EQ(Cells(2), (QStringList{"10.50", "30.75", "35.75", "35.75"})) << "the sum of 10.50, 20.25 and 5.00";
    EXPECT_EQ(Cells(1), (QStringList{"Asha", "Asha", "Ravi", ""})) << "the last value row stays a value row";
    EXPECT_EQ(grid->Model().rowCount(), 4);

    // Switching off clears this column's cell but keeps the total row, so switching on again fills
    // the same row rather than adding another.
    amount.SetDisplayTotal(QStringLiteral("False"));
    EXPECT_EQ(g.Cell(2, 4), QString());
    amount.SetDisplayTotal(QStringLiteral("True"));
    EXPECT_EQ(g.RowCount(), 5) << "one total row only";
    EXPECT_EQ(g.Cell(2, 4), QStringLiteral("35.75"));

    // Cells that are no number count as nothing; a character column gets no total.
    TReportCol &qty = Model(3);
    SetCells(3, {"2", "n/a", "6"});
    qty.SetDisplayTotal(QStringLiteral("True"));
    // 2 + 6, with "n/a" skipped and no error raised.
    EXPECT_EQ(g.Cell(3, 4), QStringLiteral("8"));
    Model(1).SetDisplayTotal(QStringLiteral("True"));
    EXPECT_EQ(g.Cell(1, 4), QString());

    // A grand-total row at the end moves down below an empty row and becomes the total row.
    Fill(false);
    g.SetTag(3, QStringLiteral("[b][GT]"));
    SetCells(1, {"Asha", "Ravi", "Grand Total"});
    SetCells(3, {"2", "4", "6"});
    // The grand-total row is the third of three data rows. It ends up at row 4 with an empty row 3
    // above it, and its 6 is the sum of 2 and 4, not counting the row itself.
    Model(3).SetDisplayTotal(QStringLiteral("True"));
    ASSERT_EQ(g.RowCount(), 5);
    EXPECT_EQ(Cells(1), (QStringList{"Asha", "Ravi", "", "Grand Total"}));
    EXPECT_EQ(Cells(3), (QStringList{"2", "4", "", "6"}));
    EXPECT_EQ(g.Tag(4), QStringLiteral("[T]"));
}

// Covers both directions of the width: from the model's setters to the view, and from a drag in
// the header back to the model and the grid.
TEST_F(ReportGridTest, HiddenKeepsTheWidthForShowingAgainAndAMouseResizeReachesTheModel)
{
    Fill();
    TReportCol &amount = Model(2);
    amount.SetColumnWidth(90);
    EXPECT_EQ(grid->columnWidth(2), 90);
    amount.SetHidden(QStringLiteral("True"));
    EXPECT_TRUE(grid->isColumnHidden(2));
    // A hidden column reports width 0, so the 90 has to be remembered separately for the column to
    // come back at its old width.
    EXPECT_EQ(amount.ColumnWidth, 0);
    amount.SetHidden(QStringLiteral("False"));
    EXPECT_FALSE(grid->isColumnHidden(2));
    EXPECT_EQ(amount.ColumnWidth, 90);
    EXPECT_EQ(grid->columnWidth(2), 90);

    QHeaderView *header = grid->horizontalHeader();
    QWidget *vp = header->viewport();
    // The last pixel of the section lies in the header's resize handle; a press further inside
    // would start a column move instead.
    const int edge = header->sectionViewportPosition(2) + header->sectionSize(2) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(edge, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + 40, y), vp->mapToGlobal(QPointF(edge + 40, y)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(edge + 40, y));
    // Only growth is checked against a number; the model and the grid are compared with whatever
    // width the view ended up with.
    EXPECT_GT(grid->columnWidth(2), 90);
    EXPECT_EQ(amount.ColumnWidth, grid->columnWidth(2));
    EXPECT_EQ(grid->Grid().ColWidth(2), grid->columnWidth(2));
}

TEST_F(ReportGridTest, ACharacterColumnHoldingTextCannotBecomeNumeric)
{
    Fill();
    TReportCol &party = Model(1);
    try {
        party.SetDataType(QStringLiteral("Numeric"));
        // FAIL returns from the test and does not throw, so the handler below sees only what the
        // setter raises.
        FAIL() << "the type change went through";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid numeric column."));
    }
    // The refused change leaves the model's old type in place.
    EXPECT_EQ(party.DataType, QStringLiteral("Character"));

    // Numbers and blanks are accepted.
    SetCells(1, {"1", "", "2.5", "1,000"});
    party.SetDataType(QStringLiteral("Numeric"));
    EXPECT_EQ(party.DataType, QStringLiteral("Numeric"));
}

TEST_F(ReportGridTest, FormattingStopsAtTheFirstCellThatIsNoNumber)
{
    Fill();
    SetCells(2, {"1.5", "x", "2.5", "4"});
    try {
        Model(2).SetDecimals(3);
        FAIL() << "no conversion error";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'x' is not a valid floating point value"));
    }
    // The cells are rewritten from the top and nothing is rolled back: "1.5" is already "1.500"
    // when "x" raises the error, and the two cells below are never reached.
    EXPECT_EQ(Cells(2), (QStringList{"1.500", "x", "2.5", "4"}));
    // An empty text formats to an empty text instead of raising the conversion error.
    EXPECT_EQ(TReportGrid::FormatNumber(QString(), 2), QString());

    // The caption of a total row in a numeric first column is no value: it stays, and nothing is raised.
    Fill({{"Amount", "Numeric", 2, "Amount"}}, {{"12.5"}, {"-1,250.75"}}, {"Grand Total"});
    // At one decimal -1,250.75 loses its comma and rounds away from zero to -1250.8. The caption
    // in the total row would raise the error seen above if it were treated as a value.
    Model(1).SetDecimals(1);
    EXPECT_EQ(Cells(1), (QStringList{"12.5", "-1250.8", "Grand Total"}));
}

TEST_F(ReportGridTest, AnExpressionColumnComputesFromTheColumnsOnItsLeft)
{
    Fill({{"Qty", "Numeric", 0, "Qty"}, {"Rate", "Numeric", 2, "Rate"}, {"Amount", "Numeric", 2, "Amount"}},
         {{"2", "3.00", ""}, {"4", "2.50", ""}}, {"6", "", "16.00"});
    TEVAL eval(TEVAL::TVariant::Designer);
    // The grid is given only the address, so the evaluator must live as long as expressions are
    // being set.
    grid->Evaluator = &eval;
    // Column names match regardless of case. The rows give 2 * 3.00 = 6 and 4 * 2.50 = 10, written
    // as they come out and not padded to the column's 2 decimals; the total keeps its 16.00.
    Model(3).SetExpression(QStringLiteral("qty * rate"));
    EXPECT_EQ(Cells(3), (QStringList{"6", "10", "16.00"})) << "value rows only";

    // The unmatched parenthesis makes the expression fail, and the earlier results stay in the
    // cells.
    Model(3).SetExpression(QStringLiteral("qty * rate)"));
    EXPECT_EQ(Cells(3), (QStringList{"6", "10", "16.00"})) << "an expression that does not evaluate";

    // A computed column on the left feeds the columns on its right with what it shows.
    Model(2).SetExpression(QStringLiteral("qty + 1"));
    EXPECT_EQ(Cells(2), (QStringList{"3", "5", ""}));
    Model(3).SetExpression(QStringLiteral("qty * rate"));
    EXPECT_EQ(Cells(3), (QStringList{"6", "20", "16.00"}));
}

TEST_F(ReportGridTest, InsertingAndDeletingColumnsMovesCellsAndModels)
{
    Fill();
    // Keeps ownership of the models the factory hands out as plain pointers, so `fresh` can still
    // be used after its column has been deleted.
    std::vector<std::unique_ptr<TReportCol>> made;
    QStringList calls;
    // Both callbacks log to one list, which lets the test check their order: the factory makes the
    // model, then OnColumnCreated receives that same model.
    grid->ColumnFactory = [&](const QString &name, const QString &type, TSQL *sql) {
        calls << QStringLiteral("factory '%1' %2 %3").arg(name, type, sql ? "sql" : "none");
        auto m = std::make_unique<TReportCol>();
        m->DataType = type;
        m->ColumnWidth = 100;
        made.push_back(std::move(m));
        return made.back().get();
    };
    grid->OnColumnCreated = [&](TReportCol *m, TSQL *sql) {
        calls << QStringLiteral("created %1 %2").arg(m == made.back().get()).arg(sql ? "sql" : "none");
    };

    // Column 0 is the mark column, so an insert there is refused before the factory is asked for a
    // model.
    grid->InsertColumns(0, 1);
    EXPECT_EQ(grid->ColumnCount(), 5) << "nothing at column 0";
    EXPECT_TRUE(calls.isEmpty());

    grid->InsertColumns(2, 1);
    ResultGrid &g = grid->Grid();
    ASSERT_EQ(grid->ColumnCount(), 6);
    // The factory is asked for type "C", but the model bound in the end reads "Character": the
    // short form is widened on the way in.
    EXPECT_EQ(calls, (QStringList{"factory '' C none", "created 1 none"}));
    ASSERT_EQ(made.size(), 1u);
    TReportCol *fresh = made.front().get();
    EXPECT_EQ(grid->ColumnModel(2), fresh);
    EXPECT_EQ(fresh->ColumnNo, 2);
    EXPECT_EQ(fresh->DataType, QStringLiteral("Character"));
    EXPECT_EQ(fresh->ColumnWidth, 100);
    EXPECT_EQ(grid->columnWidth(2), 100);
    // The new model's heading is empty and is laid out as a single blank.
    EXPECT_EQ(g.Cell(2, 0), QStringLiteral(" ")) << "the heading laid out";
    EXPECT_EQ(Cells(2), (QStringList{"", "", "", ""}));
    EXPECT_EQ(Cells(3), (QStringList{"12.50", "0.00", "3.00", "15.50"}));
    // The old column 2 is now column 3; its model moved along with the cells and had its ColumnNo
    // raised to match.
    EXPECT_EQ(grid->ColumnModel(3), &Model(2));
    EXPECT_EQ(Model(2).ColumnNo, 3);
    EXPECT_EQ(Model(3).ColumnNo, 4);
    EXPECT_EQ(g.Tag(1), QStringLiteral("[v]")) << "the tags moved into the new last column";
    EXPECT_EQ(grid->ColumnModel(5), nullptr);
    // The tag column went from 4 to 5 and must take its zero width, hidden state and missing model
    // with it.
    EXPECT_EQ(g.ColWidth(5), 0);
    EXPECT_TRUE(grid->isColumnHidden(5));
    EXPECT_EQ(grid->ColumnModels.size(), 6u);

    // The moved model still reaches its new column.
    Model(2).SetDecimals(1);
    EXPECT_EQ(Cells(3), (QStringList{"12.5", "0.0", "3.0", "15.5"}));

    // Undoes the insert: the columns to the right close up and are renumbered, and the cells keep
    // the one-decimal format set in between.
    grid->DeleteColumns(2, 1);
    ASSERT_EQ(grid->ColumnCount(), 5);
    EXPECT_EQ(Cells(2), (QStringList{"12.5", "0.0", "3.0", "15.5"}));
    EXPECT_EQ(grid->ColumnModel(2), &Model(2));
    EXPECT_EQ(Model(2).ColumnNo, 2);
    EXPECT_EQ(Model(3).ColumnNo, 3);
    EXPECT_EQ(g.Tag(1), QStringLiteral("[v]"));
    EXPECT_EQ(grid->ColumnModel(4), nullptr);
    EXPECT_EQ(g.ColWidth(4), 0);
    EXPECT_EQ(grid->ColumnModels.size(), 5u);
    fresh->SetDecimals(2);   // unbound from the grid: no effect, no crash
    EXPECT_EQ(Cells(2), (QStringList{"12.5", "0.0", "3.0", "15.5"}));
}

TEST_F(ReportGridTest, MovingAColumnByItsHeaderRenumbersTheModels)
{
    Fill();
    // The order Party, Amount, Qty becomes Qty, Party, Amount.
    DragHeader(3, 1);
    ResultGrid &g = grid->Grid();
    EXPECT_EQ(Cells(1), (QStringList{"2", "4", "6", "12"}));
    EXPECT_EQ(Cells(2), (QStringList{"Asha", "Asha", "Ravi", "Total"}));
    EXPECT_EQ(Cells(3), (QStringList{"12.50", "0.00", "3.00", "15.50"}));
    EXPECT_EQ(Model(3).ColumnNo, 1);
    EXPECT_EQ(Model(1).ColumnNo, 2);
    EXPECT_EQ(Model(2).ColumnNo, 3);
    EXPECT_EQ(grid->ColumnModel(1), &Model(3));
    // The move is carried out on the cells and models, and the header's own reordering is undone.
    // Otherwise the view would apply the move a second time on top of the moved data.
    EXPECT_EQ(grid->horizontalHeader()->visualIndex(3), 3) << "the view keeps the grid's order";
    EXPECT_EQ(g.Cell(3, 0), QStringLiteral("Amount"));

    // A column dropped on column 0 lands on column 1; the mark column stays first.
    g.SetMark(1, QStringLiteral("."));
    // Amount goes from last to first, giving Amount, Qty, Party.
    DragHeader(3, 0);
    EXPECT_EQ(Cells(1), (QStringList{"12.50", "0.00", "3.00", "15.50"}));
    EXPECT_EQ(g.Mark(1), QStringLiteral("."));
    EXPECT_EQ(Model(2).ColumnNo, 1);

    // A drop on the hidden tag column (a drag cannot reach a hidden section, so the header is told the move)
    // puts the column before it.
    grid->horizontalHeader()->moveSection(1, 4);
    EXPECT_EQ(Cells(3), (QStringList{"12.50", "0.00", "3.00", "15.50"}));
    EXPECT_EQ(g.Tag(1), QStringLiteral("[v]"));
    EXPECT_EQ(Model(2).ColumnNo, 3);
    EXPECT_EQ(grid->ColumnModel(4), nullptr);
    EXPECT_TRUE(grid->isColumnHidden(4));

    // The mark column itself does not move.
    grid->horizontalHeader()->moveSection(0, 2);
    EXPECT_EQ(g.Mark(1), QStringLiteral("."));
    EXPECT_EQ(Model(2).ColumnNo, 3);
}

// Wide grid: the slots, setters and heading split must work for the last of 150 columns as they do
// for the first.
TEST_F(ReportGridTest, AGridOfOneHundredAndFiftyColumnsKeepsAModelForEach)
{
    std::vector<ColumnSpec> columns;
    QStringList row;
    for (int c = 1; c <= 150; ++c) {
        columns.push_back({QStringLiteral("C%1").arg(c), "Numeric", 0, QStringLiteral("C%1").arg(c)});
        row << QString::number(c) + QStringLiteral(".5");
    }
    Fill(columns, {row}, {});
    // 150 data columns plus the mark and the tag.
    ASSERT_EQ(grid->ColumnModels.size(), 152u);
    EXPECT_EQ(grid->ColumnModel(150), &Model(150));
    Model(150).SetDecimals(2);
    // The row was filled with "150.5", so two decimals show that the setter reached this column.
    EXPECT_EQ(Cells(150), QStringList{"150.50"});
    Model(150).SetColumnHeading(QStringLiteral("Last~Column"));
    EXPECT_EQ(grid->Grid().Cell(150, 1), QStringLiteral("Column"));
}

TEST_F(ReportGridTest, CtrlF11AsksForTheObjectTreeAndAChosenCellHighlightsItsColumn)
{
    Fill();
    int shown = 0;
    grid->OnShowObjectTree = [&] { ++shown; };
    // The key event is handled by the grid, so it is given the focus first.
    grid->setFocus();
    QTest::keyClick(grid.get(), Qt::Key_F11, Qt::ControlModifier);
    EXPECT_EQ(shown, 1);

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->Model().index(1, 2)).center());
    EXPECT_EQ(grid->SelectedCol, 2);
    // The clicked model row 1 is grid row 2, because the view's rows leave out the one heading
    // row.
    EXPECT_EQ(grid->SelectedRow, 2);
    EXPECT_EQ(grid->HighlightedColumn(), 2);
    // A click on one cell selects the whole column: three value rows and the total.
    EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), 4) << "the column's rows";
}

// The drawing: a model's background colour, a blank or "0" colour leaving the default, a colour text that names
// none ignored, the row tag's colour, numbers right-aligned.
TEST_F(ReportGridTest, AFilledGridIsDrawnWithTheModelsColours)
{
    Fill();
    Model(1).SetColor(QStringLiteral("clYellow"));
    Model(2).SetColor(QStringLiteral("0"));
    Model(3).SetColor(QStringLiteral("no colour"));
    Model(3).FontColor = QStringLiteral("0");
    // A colour name between tildes in the row tag sets the text colour of that row. Grid row 3 is
    // model row 2, the row read at the end of this test.
    grid->Grid().SetTag(3, QStringLiteral("[v]~clRed~"));
    // Without a current cell or selection no highlight covers the background colours that are
    // measured below.
    grid->setCurrentIndex({});
    grid->clearSelection();
    grid->viewport()->repaint();
    const QImage image = grid->grab().toImage();
    // The saved picture goes into a directory that is removed with this object.
    QTemporaryDir dir;
    ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("ReportGrid.png"))));

    // Reads one pixel at an offset inside a cell. The picture covers the whole grid including its
    // headers, so the position is mapped from the viewport to the grid.
    const auto pixel = [&](int col, int row, int dx, int dy) {
        const QRect r = grid->visualRect(grid->Model().index(row, col));
        return image.pixelColor(grid->viewport()->mapTo(grid.get(), r.topLeft() + QPoint(dx, dy)));
    };
    const QColor base = grid->palette().base().color();
    // The sample near the top right of the 80-pixel cell keeps clear of the short left-aligned
    // name.
    EXPECT_EQ(pixel(1, 0, 70, 2), QColor(Qt::yellow));
    EXPECT_EQ(pixel(2, 0, 5, 2), base);
    EXPECT_EQ(pixel(3, 0, 5, 2), base);

    // Some pixel of a right-aligned number lies in the right half of its cell, none of the left quarter does.
    const auto inked = [&](int col, int row, int x0, int x1, const std::function<bool(QColor)> &ink) {
        const QRect r = grid->visualRect(grid->Model().index(row, col));
        for (int x = x0; x < x1; ++x)
            for (int y = 2; y < r.height() - 2; ++y)
                if (ink(image.pixelColor(grid->viewport()->mapTo(grid.get(), r.topLeft() + QPoint(x, y)))))
                    return true;
        return false;
    };
    const auto dark = [](QColor c) { return c.lightness() < 128; };
    EXPECT_TRUE(inked(2, 0, 40, 78, dark));
    EXPECT_FALSE(inked(2, 0, 0, 20, dark));
    // The limits accept softened edges of the glyphs, not only pure red. The model's font colour
    // "0" counts as not set, so the tag's colour shows.
    EXPECT_TRUE(inked(3, 2, 40, 78, [](QColor c) { return c.red() > 150 && c.green() < 100; })) << "the tag's red";
}

} // namespace
