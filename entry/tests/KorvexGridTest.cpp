// The entry grid: its column table and values without a window, and on a real window driven with keys: the walk
// over cells, the checks of a cell being left, rows, events, the totals bar and look-ups on a company table.
#include "entry/tests/GridFixture.h"

#include "shell/GridTotalsBar.h"
#include "shell/TPGDate.h"
#include "testing/DocServicesContract.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Structure and values

struct KorvexGridFactory
{
    // Builds the grid that the shared frame contract runs on. Row 0 is the caption row, so two
    // data rows make a RowCount of 3 and rows.at(0) lands in row 1.
    static std::unique_ptr<IGridFrame> Make(const QList<QPair<QString, QChar>> &columns, const QList<QStringList> &rows)
    {
        auto g = std::make_unique<TKorvexGrid>();
        // Set before the cells are filled: the contract's columns begin at 0, which would
        // otherwise be the serial number column.
        g->ShowSerialNo = false;
        g->SetColCount(int(columns.size()));
        g->SetRowCount(int(rows.size()) + 1);
        for (int c = 0; c < columns.size(); ++c) {
            g->SetColumnName(c, columns.at(c).first);
            g->SetColumnDataType(c, QString(columns.at(c).second));
        }
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows.at(r).size(); ++c)
                g->SetCells(c, r + 1, rows.at(r).at(c));
        return g;
    }
};

// A grid with no window and no parent, for what works without focus or painting. Columns run from
// 0 to 3, with AMOUNT at 1 as the number column; of the five rows, row 0 is the caption row and 1
// to 4 hold data.
class GridStructure : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.SetColCount(4);
        grid.SetRowCount(5);
        grid.SetColumnName(1, QStringLiteral("AMOUNT"));
        grid.SetColumnDataType(1, QStringLiteral("N"));
        grid.SetColumnName(2, QStringLiteral("item"));
        grid.SetColumnName(3, QStringLiteral("unit"));
    }
    TKorvexGrid grid;
};

TEST_F(GridStructure, ColumnsAreFoundAndCheckedByIndex)
{
    // The search trims the name and ignores case, and reports an unknown name as -1 rather than by
    // an exception.
    EXPECT_EQ(grid.FindColumn(QStringLiteral(" amount ")), 1);
    EXPECT_EQ(grid.FindColumn(QStringLiteral("nosuch")), -1);
    // Caught by hand because the text matters too. With four columns the last index is 3, so
    // ColCount() is the first one out of bounds.
    try {
        grid.GetColumnDataSet(grid.ColCount());
        FAIL() << "no error";
    } catch (const EKorvexGrid &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Index Out of bounds 4"));
    }
    EXPECT_THROW(grid.SetColumnName(-1, QStringLiteral("x")), EKorvexGrid);
    EXPECT_NO_THROW(grid.SetColumnTotalFlag(99, true)) << "the total flag ignores an index outside the grid";
}

TEST_F(GridStructure, DataTypeDecimalsAndTotals)
{
    // A type letter the grid does not know falls back to C.
    grid.SetColumnDataType(2, QStringLiteral("x"));
    EXPECT_EQ(grid.GetColumnDataType(2), u'C');
    grid.SetColumnDecimals(2, 3);
    EXPECT_EQ(grid.GetColumnDecimals(2), 0) << "a character column keeps no decimals";

    // Decimals, total flag and width are set first so that the change to a date below has
    // something to reset. The width of 8 counts digits, six before the point and two after; two
    // commas and the point make 11 characters.
    grid.SetColumnDecimals(1, 2);
    grid.SetColumnTotalFlag(1, true);
    grid.SetColumnWidth(1, 8);
    EXPECT_EQ(grid.GetColumnMaxWidth(1), 11) << "\"9,99,999\" and \".99\"";
    // Becoming a date overrides what the number column had: width 8 becomes 10, the length of the
    // mask, decimals go to 0 and the total flag is dropped.
    grid.SetColumnDataType(1, QStringLiteral("d"));
    EXPECT_EQ(grid.GetColumnDataType(1), u'D');
    EXPECT_EQ(grid.GetColumnWidth(1), 10);
    EXPECT_EQ(grid.GetColumnDecimals(1), 0);
    EXPECT_FALSE(grid.GetColumnTotalFlag(1));
    EXPECT_EQ(grid.GetEditMask(1), QStringLiteral("99/99/9999"));
    EXPECT_EQ(grid.GetEditMask(2), QString());
}

TEST_F(GridStructure, NumbersFormatAndTotal)
{
    struct Case
    {
        const char *text;
        int decimals;
        const char *expected;
    };
    // Halves go away from zero on the decimal text: -2.005 gives -2.01, although the nearest
    // double lies just short of the half, and 0.125 gives 0.13. A result that rounds to zero loses
    // its minus, as -0.001 does, and an empty text stays empty instead of becoming 0.00.
    const Case cases[] = {
        {"1,234.5", 2, "1234.50"}, {"1234.4", 0, "1234"}, {"", 2, ""},        {"-2.005", 2, "-2.01"},
        {"7", 3, "7.000"},         {"0.125", 2, "0.13"},  {"1.999", 0, "2"}, {"-0.001", 2, "0.00"},
        // Texts already written as the column writes them, or short of decimals, and near misses.
        {"1234.50", 2, "1234.50"}, {"-12.5", 2, "-12.50"}, {"0.5", 2, "0.50"}, {"-0.00", 2, "0.00"},
        {"007", 2, "7.00"},        {"12.", 2, "12.00"},    {" 12.50", 2, "12.50"}, {"12.50", 0, "13"},
        {"123456789012.345", 3, "123456789012.345"},       {"0.1234", 2, "0.12"},
    };
    for (const Case &c : cases) {
        // FormatNumber takes its decimals from the column, so they are set anew for each case. The
        // last case leaves 2 behind, which the cell values below rely on.
        grid.SetColumnDecimals(1, c.decimals);
        EXPECT_EQ(grid.FormatNumber(QString::fromLatin1(c.text), 1), QString::fromLatin1(c.expected)) << c.text;
    }
    const QStringList cells = {QStringLiteral("1,000.50"), QString(), QStringLiteral("abc"), QStringLiteral("-0.50")};
    for (int r = 0; r < cells.size(); ++r)
        grid.SetCells(1, r + 1, cells.at(r));
    // 1000.50 and -0.50 add up to 1000; the empty cell and "abc" count as nothing.
    EXPECT_EQ(grid.GetColumnTotal(1), 1000.0);
    EXPECT_EQ(grid.GetCellValue(1, 1), QStringLiteral("1000.50"));
    grid.SetCells(1, 2, QStringLiteral("5"));
    EXPECT_EQ(grid.GetColumnTotal(1), 1005.0) << "a changed cell changes the total";
    // Row 1 takes its 1000.50 with it, so 5 - 0.50 = 4.5 is left, and the 10 in the inserted row
    // brings it to 14.5.
    grid.DeleteRow(1);
    EXPECT_EQ(grid.GetColumnTotal(1), 4.5) << "so does a deleted row";
    grid.InsertRow(1);
    grid.SetCells(1, 1, QStringLiteral("10"));
    EXPECT_EQ(grid.GetColumnTotal(1), 14.5);
    // The total of a column outside the grid is 0, not an error, unlike the data set asked for by
    // such an index.
    EXPECT_EQ(grid.GetColumnTotal(7), 0.0);
}

TEST_F(GridStructure, ResetColumnsResetsEverySlotAndIdsSkipValueLists)
{
    // With 128 columns the last index is 127, and setting that one shows that the reset goes
    // through to the end.
    grid.SetColCount(128);
    // The query is a local and ends before the fixture's grid does; ResetColumns has let go of the
    // pointer by then.
    TQuery q;
    grid.SetColumnName(127, QStringLiteral("last"));
    grid.SetColumnWidth(127, 9);
    grid.SetColumnReadOnly(127, true);
    grid.SetColumnCanBeEmpty(127, false);
    grid.SetColumnAllowDuplicates(127, false);
    grid.SetColumnExpression(127, QStringLiteral("1+1"));
    grid.SetColumnModeOfEntry(127, QStringLiteral(" to be calculated "));
    grid.SetColumnDataSet(127, &q);
    EXPECT_EQ(grid.GetColumnModeOfEntry(127), QStringLiteral("TO BE CALCULATED"));
    grid.ResetColumns();
    EXPECT_EQ(grid.GetColumnName(127), QString());
    EXPECT_EQ(grid.GetColumnWidth(127), 0);
    EXPECT_FALSE(grid.GetColumnReadOnly(127));
    // The defaults are not all false: a reset column may be empty and may hold duplicates, but it
    // allows no entry.
    EXPECT_TRUE(grid.GetColumnCanBeEmpty(127));
    EXPECT_TRUE(grid.GetColumnAllowDuplicates(127));
    EXPECT_FALSE(grid.GetColumnAllowEntry(127));
    EXPECT_EQ(grid.GetColumnExpression(127), QString());
    EXPECT_EQ(grid.GetColumnModeOfEntry(127), QString());
    EXPECT_EQ(grid.GetColumnDataSet(127), nullptr);

    // The mode decides whether an id is kept. Column 3 takes its values from a list and drops the
    // id without an error, while column 2 keeps 42 until ClearCellIds.
    grid.SetColumnModeOfEntry(3, QStringLiteral("From List"));
    grid.SetCellId(3, 1, 42);
    EXPECT_EQ(grid.GetCellId(3, 1), 0) << "a value-list column keeps no id";
    grid.SetCellId(2, 1, 42);
    EXPECT_EQ(grid.GetCellId(2, 1), 42);
    grid.ClearCellIds();
    EXPECT_EQ(grid.GetCellId(2, 1), 0);
}

// The first font given to a column stays and a later call changes nothing, so the second call
// below differs in every argument to make an overwrite visible.
TEST_F(GridStructure, ColumnFontsFirstEntryThenTheModelEdit)
{
    QLineEdit model;
    QFont modelFont(QStringLiteral("DejaVu Serif"), 13);
    model.setFont(modelFont);
    grid.ModelEdit = &model;
    // The four letters stand for bold, italic, underline and strike-out in this order, T for on:
    // TFTF is bold and underlined.
    grid.SetColumnFont(2, QStringLiteral("DejaVu Sans"), QStringLiteral("clRed"), QStringLiteral("TFTF"), 9);
    grid.SetColumnFont(2, QStringLiteral("DejaVu Sans Mono"), QStringLiteral("clBlue"), QStringLiteral("FFFF"), 11);
    const QFont f = grid.GetColumnFont(2);
    EXPECT_EQ(f.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(f.pointSize(), 9);
    EXPECT_TRUE(f.bold());
    EXPECT_FALSE(f.italic());
    EXPECT_TRUE(f.underline());
    EXPECT_FALSE(f.strikeOut());
    EXPECT_EQ(grid.GetColumnFontColour(2), QColor(Qt::red));
    EXPECT_EQ(grid.GetColumnFont(3), modelFont) << "a column without a font of its own";
}

// A state of 1 is a complete row, -1 one that is started but lacks a mandatory value, and 0 an
// empty one. Row 2 has an item but no amount, hence -1. The count of filled rows takes in both
// kinds of started row, so it is 3.
TEST_F(GridStructure, RowStates)
{
    grid.SetColumnCanBeEmpty(1, false);
    grid.SetCells(1, 1, QStringLiteral("0"));
    grid.SetCells(2, 2, QStringLiteral("bolt"));
    grid.SetCells(1, 3, QStringLiteral("5"));
    EXPECT_EQ(grid.GetRowState(1), -1) << "a 0 in a mandatory number";
    EXPECT_EQ(grid.GetRowState(2), -1);
    EXPECT_EQ(grid.GetRowState(3), 1);
    EXPECT_EQ(grid.GetRowState(4), 0);
    EXPECT_EQ(grid.GetFilledRowCount(), 3);
    // The frame number is part of the status column's name: with FrameNo 2, a column counts as the
    // row status if it is called validrow2.
    grid.FrameNo = 2;
    grid.SetColumnName(3, QStringLiteral("validrow2"));
    EXPECT_EQ(grid.GetRowState(3), 0) << "an empty row status counts nothing";
    grid.SetCells(3, 3, QStringLiteral("B"));
    // Blocked does not mean invalid: with B the row has state 1 again, and IsRowBlocked tells the
    // difference.
    EXPECT_EQ(grid.GetRowState(3), 1);
    EXPECT_TRUE(grid.IsRowBlocked(3));
}

} // namespace

// Runs the tests of the shared contract against TKorvexGrid, through the factory's Make.
INSTANTIATE_TYPED_TEST_SUITE_P(KorvexGrid, GridFrameContract, ::testing::Types<KorvexGridFactory>);
// The other services of the header are not this folder's.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DocumentStoreContract);
// GoogleTest adds a failing test for a parameterized suite that is defined but not instantiated,
// and the contract header defines these as well.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(QueryResultContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(StockValuerContract);

namespace {

// ---------------------------------------------------------------------------------------------------------------
// On a window

class GridOnWindow : public GridFixture
{
protected:
    // item, qty (2 decimals, mandatory), rate, amount (read-only, calculated), date
    TKorvexGrid *LineGrid(int rows = 2)
    {
        // Column 0 is "S No", so the tests address item as 1, qty as 2, rate as 3, amount as 4 and
        // when as 5. AddGrid adds the caption row to rows. A test that needs qty to be mandatory
        // switches CanBeEmpty off itself.
        TKorvexGrid *g = AddGrid({{QStringLiteral("item")},
                                  {QStringLiteral("qty"), QStringLiteral("N"), 8, 2},
                                  {QStringLiteral("rate"), QStringLiteral("N"), 8, 2},
                                  {QStringLiteral("amount"), QStringLiteral("N"), 10, 2},
                                  {QStringLiteral("when"), QStringLiteral("D")}},
                                 rows);
        g->SetColumnReadOnly(4, true);
        g->SetColumnExpression(4, QStringLiteral("qty*rate"));
        g->SetColumnModeOfEntry(4, QStringLiteral("TO BE CALCULATED"));
        g->SetColumnTotalFlag(4, true);
        return g;
    }
};

// Starts with a single data row, so the Tab from its last cell has to make the next one.
TEST_F(GridOnWindow, TabWalksOverReadOnlyAndSerialColumnsAndAppendsAtTheEnd)
{
    TKorvexGrid *g = LineGrid(1);
    ShowWindow();
    EnterGrid(g);
    EXPECT_EQ(CurrentGrid(), g);
    EXPECT_EQ(g->Col(), 1) << "\"S No\" is passed over";
    EXPECT_EQ(g->Row(), 1);
    Keys(g, QStringLiteral("bolt"));
    Key(g, Qt::Key_Tab);
    Keys(g, QStringLiteral("3"));
    Key(g, Qt::Key_Tab);
    Keys(g, QStringLiteral("2.5"));
    Key(g, Qt::Key_Tab);
    EXPECT_EQ(g->Col(), 5) << "the read-only amount is skipped";
    // 3 times 2.5, worked out while the walk passes over the cell, which never becomes the current
    // one.
    EXPECT_EQ(g->Cells(4, 1), QStringLiteral("7.50")) << "but its expression ran";
    EXPECT_EQ(g->Cells(2, 1), QStringLiteral("3.00"));
    Key(g, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(g->Col(), 3) << "Shift+Tab skips it too";

    // Shift+Tab went back to rate, so the first Tab returns to the date in column 5 and the second
    // leaves the row.
    Key(g, Qt::Key_Tab);
    Key(g, Qt::Key_Tab);
    EXPECT_EQ(g->RowCount(), 3) << "Tab from the last cell appends a row";
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Cells(0, 2), QStringLiteral("2"));
    // The view's model has no caption row: grid row 2 is model row 1, while column numbers are the
    // same in both.
    EXPECT_EQ(View(g)->currentIndex().row(), 1) << "the view follows";
    EXPECT_EQ(View(g)->currentIndex().column(), 1);
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
}

TEST_F(GridOnWindow, ArrowsEnterAndFrameKeys)
{
    TKorvexGrid *g = LineGrid(3);
    // Adds column 6 for the row status. AddGrid has set FrameNo to 2, so the name validrow2 makes
    // it count, and B blocks row 2.
    g->SetColCount(7);
    g->SetColumnName(6, QStringLiteral("validrow2"));
    g->SetCells(6, 1, QStringLiteral("T"));
    g->SetCells(6, 2, QStringLiteral("B"));
    g->SetCells(6, 3, QStringLiteral("T"));
    QList<QPair<int, int>> frameKeys;
    g->OnFrameKey = [&](int direction, int frame) { frameKeys.append({direction, frame}); };
    ShowWindow();
    EnterGrid(g);
    Key(g, Qt::Key_Down);
    EXPECT_EQ(g->Row(), 3) << "the blocked row is passed over";

    Key(g, Qt::Key_Up);
    EXPECT_EQ(g->Row(), 1) << "also upward";
    // Going back past the blocked row, the walk comes into row 1 from its end, so it stops at the
    // last column and not at the one it started from. Home then brings it to the first cell that
    // may be entered.
    EXPECT_EQ(g->Col(), 6);
    Key(g, Qt::Key_Home);
    Key(g, Qt::Key_Return);
    EXPECT_EQ(g->Col(), 1) << "Enter alone leaves the cell editor; moving on is the window's Enter navigation";
    g->MoveToNextCell();
    EXPECT_EQ(g->Col(), 2) << "Enter navigation moves to the next column";
    // RunCell puts the grid on the last column, so that the next step has to change rows; row 2 is
    // blocked and row 3 follows.
    g->RunCell(6, 1);
    g->MoveToNextCell();
    EXPECT_EQ(g->Row(), 3) << "from the last column to the next row that may be entered";
    EXPECT_EQ(g->Col(), 1);

    // A click goes through the same walk: on the read-only amount above it moves on backward.
    const QRect amount = View(g)->visualRect(View(g)->model()->index(0, 4));
    // Model row 0 is grid row 1. The current cell is in row 3, so the click counts as a move
    // backward and ends on rate, left of the amount.
    QTest::mouseClick(View(g)->viewport(), Qt::LeftButton, Qt::NoModifier, amount.center());
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->Col(), 3);
    Key(g, Qt::Key_Home);
    // The first Down goes from row 1 over the blocked row to 3. The second finds no row below and
    // stays; unlike Tab at the end, it appends nothing.
    Key(g, Qt::Key_Down);
    Key(g, Qt::Key_Down);
    EXPECT_EQ(g->Row(), 3);

    Key(g, Qt::Key_Tab, Qt::ControlModifier);
    Key(g, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    // Ctrl+Tab reports direction 1 and Ctrl+Shift+Tab direction 0, each with the grid's own frame
    // number, 2.
    EXPECT_EQ(frameKeys, (QList<QPair<int, int>>{{1, 2}, {0, 2}}));
    EXPECT_EQ(g->Col(), 1) << "frame keys move no cell";
}

// The steps build on one another: cells, rows and the number of beeps carry over from one to the
// next, so moving a step changes what the later ones find.
TEST_F(GridOnWindow, CellChecksOnLeaving)
{
    TKorvexGrid *g = LineGrid(3);
    g->SetColumnCanBeEmpty(2, false);
    g->SetColumnAllowDuplicates(1, false);
    g->SetColumnWidth(1, 5);
    ShowWindow();
    EnterGrid(g);

    // Text set by a script is checked on exit; typing refuses the letter at once.
    g->SelectCell(2, 1);
    // SetCells goes past the filter on typing, so the letter gets as far as the check on exit,
    // which shows the message and empties the cell.
    g->SetCells(2, 1, QStringLiteral("12a"));
    Key(g, Qt::Key_Tab);
    EXPECT_EQ(m_dialogs.texts(), QStringList{QStringLiteral("Invalid value entered in Qty [qty]")});
    EXPECT_EQ(g->Cells(2, 1), QString());
    EXPECT_EQ(g->Col(), 2) << "the selection stays";
    m_dialogs.clear();
    // The letter beeps and is dropped and typing goes on, so 1, 2 and 5 arrive as 125.
    Keys(g, QStringLiteral("12a5"));
    EXPECT_EQ(m_dialogs.beeps(), 1);
    Key(g, Qt::Key_Tab);
    EXPECT_EQ(g->Cells(2, 1), QStringLiteral("125.00")) << "the digits typed are kept";
    EXPECT_TRUE(m_dialogs.texts().isEmpty());

    // Width: the sixth character of a width-5 column beeps and is dropped.
    g->SelectCell(1, 1);
    Keys(g, QStringLiteral("abcdef"));
    // One more beep than before: the count is a running one, with the refused letter above as the
    // first.
    EXPECT_EQ(m_dialogs.beeps(), 2);
    Key(g, Qt::Key_Down);
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("abcde"));

    // A duplicate: left forward it is held, backward it goes.
    g->SetCells(2, 2, QStringLiteral("1"));
    // The same text as in row 1, typed into row 2. Row 2 already has its mandatory quantity, so
    // the duplicate is the one thing wrong with it.
    Keys(g, QStringLiteral("abcde"));
    Key(g, Qt::Key_Tab);
    EXPECT_EQ(m_dialogs.texts(), QStringList{QStringLiteral("Item [item] - Duplicate column values not allowed.")});
    EXPECT_EQ(g->Col(), 1);
    m_dialogs.clear();
    Key(g, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
    EXPECT_EQ(g->Row(), 1) << "backward leaves without a message";

    // A mandatory number holding 0.
    g->SelectCell(1, 3);
    g->SelectCell(2, 3);
    // In a mandatory number column 0 counts as empty, so the cell is refused although something
    // was typed.
    Keys(g, QStringLiteral("0"));
    Key(g, Qt::Key_Tab);
    EXPECT_EQ(m_dialogs.texts(), QStringList{QStringLiteral("Qty [qty] - Cannot be left empty")});
    EXPECT_EQ(g->Col(), 2);
    m_dialogs.clear();

    // A date goes into its cell as typed; one that is no date keeps its editor.
    g->SetCells(2, 3, QStringLiteral("1"));
    g->SelectCell(5, 3);
    // Eight digits are enough, as the date editor's mask supplies the slashes.
    Keys(g, QStringLiteral("15032024"));
    Key(g, Qt::Key_Tab);
    EXPECT_EQ(g->Cells(5, 3), QStringLiteral("15/03/2024"));
    g->SelectCell(5, 3);
    Keys(g, QStringLiteral("31022024"));
    // PGDate returns the date editor while it is open and null otherwise, so it is checked before
    // its text is read.
    ASSERT_NE(g->PGDate(), nullptr);
    EXPECT_EQ(g->PGDate()->text(), QStringLiteral("31/02/2024"));
    Key(g, Qt::Key_Tab);
    EXPECT_EQ(m_dialogs.texts(), QStringList{QStringLiteral("When [when] - Invalid Date")});
    EXPECT_NE(g->PGDate(), nullptr) << "the editor stays open";
    EXPECT_EQ(g->Col(), 5);
    // The cell is written when the date is valid. Until then it keeps the earlier one, and the
    // wrong text lives in the editor alone.
    EXPECT_EQ(g->Cells(5, 3), QStringLiteral("15/03/2024"));
}

// Covers the row operations first without focus and then on the entered grid, where the current
// row has to be moved as well.
TEST_F(GridOnWindow, RowsDeleteAndInsert)
{
    TKorvexGrid *g = LineGrid(1);
    g->SetCells(1, 1, QStringLiteral("bolt"));
    g->SetCellId(1, 1, 7);
    // A grid keeps at least one data row, so deleting the last one clears its cells and ids and
    // leaves the number 1 in "S No".
    g->DeleteRow(1);
    EXPECT_EQ(g->RowCount(), 2) << "the only row stays, emptied";
    EXPECT_EQ(g->Cells(1, 1), QString());
    EXPECT_EQ(g->GetCellId(1, 1), 0);
    EXPECT_EQ(g->Cells(0, 1), QStringLiteral("1"));

    g->SetRowCount(4);
    for (int r = 1; r <= 3; ++r) {
        g->SetCells(1, r, QStringLiteral("item%1").arg(r));
        g->SetCellId(1, r, r * 10);
    }
    // The new row pushes item2 with id 20 to row 3 and item3 with id 30 to row 4. If the ids
    // stayed behind, a look-up cell would point to the wrong record.
    g->InsertRow(2);
    EXPECT_EQ(g->RowCount(), 5);
    EXPECT_EQ(g->Cells(1, 2), QString());
    EXPECT_EQ(g->GetCellId(1, 2), 0);
    EXPECT_EQ(g->Cells(1, 3), QStringLiteral("item2"));
    EXPECT_EQ(g->GetCellId(1, 3), 20) << "ids move with their cells";
    EXPECT_EQ(g->GetCellId(1, 4), 30);
    EXPECT_EQ(g->Cells(0, 4), QStringLiteral("4"));
    g->DeleteRow(2);

    ShowWindow();
    EnterGrid(g);
    g->SelectCell(1, 3);
    // Deletes the current row, which is also the last. Three rows become two, and the selection
    // has to go to row 2, as row 3 is gone.
    g->DeleteRow(3);
    EXPECT_EQ(g->RowCount(), 3) << "two rows left";
    EXPECT_EQ(g->Row(), 2) << "the second is current";
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("item2"));

    g->SetColCount(7);
    g->SetColumnName(6, QStringLiteral("validrow2"));
    // A status of "a" locks the row against deletion. The exception comes before anything is
    // removed, as the unchanged item1 shows.
    g->SetCells(6, 1, QStringLiteral("a"));
    try {
        g->DeleteRow(1);
        FAIL() << "a locked row was deleted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("This row is locked. Cannot delete."));
    }
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("item1"));
    // Lifts the lock for an owner that empties the whole document. Without it a locked row would
    // stand in the way of a new document.
    g->ClearingRows = true;
    g->DeleteRow(1);
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("item2")) << "the owner clearing the document removes it";
}

TEST_F(GridOnWindow, EventsInOrder)
{
    TKorvexGrid *g = AddGrid({{QStringLiteral("item")}, {QStringLiteral("qty"), QStringLiteral("N"), 8, 0}}, 2);
    // A second widget that takes the focus, so that the grid can be left.
    auto *after = Add<QLineEdit>(QStringLiteral("after"), 10, 250, 80, 24);
    QStringList changes;
    g->OnValueChange = [&](TKorvexGrid *, const QString &name, int row, int) { changes << name + QString::number(row); };
    ShowWindow();
    EnterGrid(g);
    Key(g, Qt::Key_Tab);
    Key(g, Qt::Key_Down);
    g->DeleteRow(2);
    after->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Entering the grid passes through "S No", which has no name, so its events begin with a bare
    // colon. Tab then leaves item for qty, and Down leaves qty and enters it again in the next
    // row. The scroll event carries the frame number, and the frame's own events its name.
    const QStringList expected = {
        QStringLiteral("Lines:ondcenter"), QStringLiteral(":onenter"),  QStringLiteral("2:onscroll"),
        QStringLiteral(":onexit"),         QStringLiteral("item:onenter"), QStringLiteral("item:onexit"),
        QStringLiteral("qty:onenter"),     QStringLiteral("qty:onexit"),   QStringLiteral("qty:onenter"),
        QStringLiteral("2:onscroll"),      QStringLiteral("Lines:ondeleterow"), QStringLiteral("Lines:ondcexit")};
    EXPECT_EQ(m_events, expected);
    EXPECT_EQ(changes, (QStringList{QStringLiteral("item1"), QStringLiteral("qty1")}))
        << "cells left empty count as changed, except while the grid is entered";

    m_events.clear();
    g->SetCells(2, 1, QStringLiteral("12a"));
    g->SetColumnCanBeEmpty(2, false);
    // The grid has lost the focus by now; RunCell enters the cell and runs its exit check from
    // code. It reports the bad value by returning false and by clearing the cell, so a caller has
    // to look at the result.
    EXPECT_FALSE(g->RunCell(2, 1));
    EXPECT_EQ(g->Cells(2, 1), QString());
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << "RunCell shows no message";
    EXPECT_EQ(m_events, QStringList{QStringLiteral("qty:onenter")}) << "the failed exit stops before its events";
}

// Twelve columns are more than fit in the view, so it can be scrolled sideways, and 1000 rows of
// 1.5 give each column a total of 1500.
TEST_F(GridOnWindow, TotalsBarFollowsTheHeaderAndOneEditorAtMost)
{
    QList<GridColumn> cols;
    for (int i = 1; i <= 12; ++i)
        cols.append({QStringLiteral("n%1").arg(i), QStringLiteral("N"), 10, 2});
    TKorvexGrid *g = AddGrid(cols, 1000);
    for (int c = 1; c <= 12; ++c) {
        g->SetColumnTotalFlag(c, true);
        for (int r = 1; r <= 1000; ++r)
            g->SetCells(c, r, QStringLiteral("1.5"));
    }
    ShowWindow();
    EnterGrid(g);
    QHeaderView *header = View(g)->horizontalHeader();
    GridTotalsBar *bar = g->KorvexBar();
    // Panel 0 belongs to the first visible column, whichever that is. The widths of the panels are
    // added up and must meet the left edge of each header section.
    auto checkAligned = [&](const char *when) {
        const int first = header->logicalIndexAt(0);
        int x = 0;
        for (int c = first, panel = 0; c < g->ColCount(); ++c, ++panel) {
            const int pos = header->sectionViewportPosition(c);
            // Stops at the first column that is cut off on the right, as its panel need not have
            // the full width.
            if (pos + header->sectionSize(c) > View(g)->viewport()->width())
                break;
            EXPECT_EQ(x, pos) << when << " column " << c;
            EXPECT_EQ(bar->PanelWidth(panel), header->sectionSize(c)) << when << " column " << c;
            x += bar->PanelWidth(panel);
        }
        // The bar has to start where the cells do, so both left edges are mapped to the grid
        // before they are compared.
        EXPECT_EQ(bar->mapTo(g, QPoint(0, 0)).x(), View(g)->viewport()->mapTo(g, QPoint(0, 0)).x()) << when;
    };
    checkAligned("at first");
    // Nothing is scrolled yet, so panel 0 is "S No" and panel 2 is column 2. After the scroll by
    // three columns, panel 0 is column 3.
    EXPECT_EQ(bar->PanelText(2), QStringLiteral("1,500.00")) << "the total of n2 under it, as its cells show numbers";
    header->resizeSection(1, 120);
    checkAligned("after a resize");
    View(g)->horizontalScrollBar()->setValue(3);
    EXPECT_EQ(header->logicalIndexAt(0), 3);
    checkAligned("after a scroll");
    EXPECT_EQ(bar->PanelText(0), QStringLiteral("1,500.00")) << "column n3 leads the bar";

    for (int r = 0; r < 5; ++r) {
        Keys(g, QStringLiteral("2"));
        Key(g, Qt::Key_Down);
    }
    Keys(g, QStringLiteral("4"));
    // Widgets given to deleteLater wait for the event loop. Sending these events now removes the
    // editors already closed, so the count shows those still in use.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LE(View(g)->viewport()->findChildren<QLineEdit *>().size(), 1);
    EXPECT_EQ(g->Cells(1, 3), QStringLiteral("2.00"));
}

TEST_F(GridOnWindow, PasteFollowsTheTypingRule)
{
    TKorvexGrid *g = LineGrid(1);
    ShowWindow();
    EnterGrid(g);
    Keys(g, QStringLiteral("a"));
    // The paste goes to the end of the "a" already typed; its line break turns into one blank.
    Paste(g->CellEditor(), QStringLiteral("b\nc"));
    Key(g, Qt::Key_Tab);
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("ab c")) << "line breaks become blanks";
    Keys(g, QStringLiteral("1"));
    // One bad letter refuses the whole paste, where typing would have dropped the x and kept the
    // 2. A comma is allowed in a number, so 2,000 after the 1 gives 12,000.
    Paste(g->CellEditor(), QStringLiteral("2x"));
    EXPECT_EQ(qobject_cast<QLineEdit *>(g->CellEditor())->text(), QStringLiteral("1")) << "refused whole";
    EXPECT_EQ(m_dialogs.texts(), QStringList{QStringLiteral("Qty [qty] : ") + PasteRefusedMessage});
    Paste(g->CellEditor(), QStringLiteral("2,000"));
    EXPECT_EQ(qobject_cast<QLineEdit *>(g->CellEditor())->text(), QStringLiteral("12,000"));
}

// ---------------------------------------------------------------------------------------------------------------
// Look-ups on the company's customer table

class GridLookup : public GridOnWindow
{
protected:
    TKorvexGrid *CustomerGrid()
    {
        TKorvexGrid *g = AddGrid({{QStringLiteral("cust"), QStringLiteral("C"), 20}, {QStringLiteral("city")}}, 2);
        // Binding also hands the grid the fixture's auto-fill list by address, so the link added
        // on the next line reaches it.
        m_query = BindCustomers(g, 1);
        m_autoFill.Add(QStringLiteral("cust"), QStringLiteral("city"), u'C', QStringLiteral("City"), QStringLiteral("CUSTOMER"));
        return g;
    }
    TQuery *m_query = nullptr;
};

TEST_F(GridLookup, ChoosingPutsTheNameTheIdAndFillsLinkedCells)
{
    TKorvexGrid *g = CustomerGrid();
    QStringList selected;
    g->OnSelectElement = [&](QObject *, const QString &text, int col, int row) {
        selected << QStringLiteral("%1@%2,%3").arg(text).arg(col).arg(row);
    };
    ShowWindow();
    EnterGrid(g);
    QStringList items;
    // Hidden actions are listed too, because they keep their places: another test triggers Refresh
    // as number 1 and Calculate as number 2.
    for (const QAction *a : g->PopupMenu()->actions())
        items << a->text() + (a->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    EXPECT_EQ(items, (QStringList{QStringLiteral("New Value (hidden)"), QStringLiteral("Refresh"),
                                  QStringLiteral("Calculate (hidden)"), QStringLiteral("Insert Row"),
                                  QStringLiteral("Delete Row")}))
        << "a look-up column without expression or value list";
    Keys(g, QStringLiteral("ab"));
    ASSERT_TRUE(g->LookupListVisible());
    // The list is a child of the window, not of the grid, so the edges of the grid do not cut it
    // off.
    EXPECT_EQ(g->LookupList()->parentWidget(), m_window);
    EXPECT_EQ(g->LookupList()->currentIndex().row(), 0) << "Abacus";
    // The list opened on Abacus, so one step down gives Abbey, and Return takes that row with its
    // id 2 and its city.
    Key(g, Qt::Key_Down);
    EXPECT_TRUE(g->ListNavigating);
    Key(g, Qt::Key_Return);
    EXPECT_FALSE(g->LookupListVisible());
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("Abbey"));
    EXPECT_EQ(g->GetCellId(1, 1), 2);
    EXPECT_EQ(g->Cells(2, 1), QStringLiteral("Bhopal")) << "the auto-fill ran";
    EXPECT_EQ(selected, QStringList{QStringLiteral("Abbey@1,1")});
    Key(g, Qt::Key_Tab);
    EXPECT_EQ(g->Col(), 2);
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();

    // A typed name that the list does not hold.
    g->SelectCell(1, 2);
    Keys(g, QStringLiteral("zed"));
    // Escape closes the list but leaves the typed text, which the check on leaving then refuses.
    Key(g, Qt::Key_Escape);
    EXPECT_FALSE(g->LookupListVisible());
    Key(g, Qt::Key_Tab);
    EXPECT_EQ(m_dialogs.texts(), QStringList{QStringLiteral("Invalid selection inCust [cust]")});
    EXPECT_EQ(g->Col(), 1);
    m_dialogs.clear();
    Keys(g, QStringLiteral("q"));
    // Shift+Return on a text without a match gives a message of its own and empties the cell
    // together with its id.
    Key(g, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(m_dialogs.texts(), QStringList{QStringLiteral("Invalid selection")});
    EXPECT_EQ(g->Cells(1, 2), QString());
    EXPECT_EQ(g->GetCellId(1, 2), 0);

    m_dialogs.clear();
    Keys(g, QStringLiteral("ba"));
    Key(g, Qt::Key_Tab);
    EXPECT_EQ(g->Cells(1, 2), QStringLiteral("Baker")) << "Tab chooses and moves on";
    EXPECT_EQ(g->GetCellId(1, 2), 3);
    EXPECT_EQ(g->Cells(2, 2), QStringLiteral("Chennai"));
    EXPECT_EQ(g->Col(), 2);
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
}

TEST_F(GridLookup, RefreshAndCalculateFromThePopup)
{
    TKorvexGrid *g = CustomerGrid();
    // Adds column 3 as fee, a number with a default expression and no look-up, beside the two
    // customer columns.
    g->SetColCount(4);
    g->SetColumnName(3, QStringLiteral("fee"));
    g->SetColumnDataType(3, QStringLiteral("N"));
    g->SetColumnDecimals(3, 2);
    g->SetColumnExpression(3, QStringLiteral("2*3"));
    g->SetColumnModeOfEntry(3, QStringLiteral("TO BE ENTERED"));
    ShowWindow();
    EnterGrid(g);
    Keys(g, QStringLiteral("a"));
    ASSERT_TRUE(g->LookupListVisible());
    EXPECT_EQ(g->LookupList()->model()->rowCount(), 3);
    // Goes to the database past the grid's query, so the open list knows nothing of the fourth
    // customer until Refresh.
    m_db->ExecSQL(QStringLiteral("INSERT INTO CUSTOMER VALUES (4, 'Aardvark', 'Delhi', '444')"));
    g->PopupMenu()->actions().at(1)->trigger();
    EXPECT_EQ(g->LookupList()->model()->rowCount(), 4) << "the query ran again";
    Key(g, Qt::Key_Escape);
    // Takes the typed "a" away again. Left in the cell, it would fail the look-up check when the
    // next line leaves it.
    Key(g, Qt::Key_Backspace);

    g->SelectCell(3, 1);
    EXPECT_EQ(g->Cells(3, 1), QStringLiteral("6.00")) << "the default expression of an empty cell";
    g->SetCells(3, 1, QStringLiteral("1"));
    ASSERT_TRUE(g->PopupMenu()->actions().at(2)->isVisible());
    // On entry the expression fills an empty cell; Calculate runs it again over a value that is
    // there, so the 1 becomes 2*3 = 6.00.
    g->PopupMenu()->actions().at(2)->trigger();
    EXPECT_EQ(g->Cells(3, 1), QStringLiteral("6.00"));
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join(u'|').toStdString();
}

TEST_F(GridLookup, AutoFillSourceMustBeInTheQuery)
{
    TKorvexGrid *g = CustomerGrid();
    // The SELECT brings CustomerId, CustName and City, so RATE cannot be filled. The gap shows
    // when a customer is chosen, not when the link is added.
    m_autoFill.Add(QStringLiteral("CUST"), QStringLiteral("RATE"), u'N', QStringLiteral("RATE"), QStringLiteral("CUSTOMER"));
    ShowWindow();
    EnterGrid(g);
    Keys(g, QStringLiteral("b"));
    Key(g, Qt::Key_Return);
    EXPECT_EQ(m_dialogs.texts(), QStringList{QStringLiteral("RATE defined as source field for RATE not found in SQL")});
}

TEST_F(GridLookup, ListOpensUnderTheCellAboveItNearTheBottomInsideTheWindow)
{
    TKorvexGrid *g = CustomerGrid();
    // Wider than the 70 pixels of the column, so the width of the list must come from this
    // setting.
    g->SetColumnListWidth(1, 150);
    ShowWindow();
    EnterGrid(g);
    Keys(g, QStringLiteral("a"));
    ASSERT_TRUE(g->LookupListVisible());
    // Gives the cell of column 1 in the window's coordinates, which the list uses as well; row - 1
    // turns the grid's row into the model's.
    auto cellInWindow = [&](int row) {
        const QRect r = View(g)->visualRect(View(g)->model()->index(row - 1, 1));
        return QRect(View(g)->viewport()->mapTo(m_window, r.topLeft()), r.size());
    };
    QRect list = g->LookupList()->geometry();
    EXPECT_EQ(list.top(), cellInWindow(1).top() + g->DefaultRowHeight() + 5);
    EXPECT_EQ(list.left(), cellInWindow(1).left());
    EXPECT_EQ(list.width(), 150) << "at least the list width";
    EXPECT_EQ(list.height(), 7 * g->DefaultRowHeight() - 1);
    Key(g, Qt::Key_Escape);
    EXPECT_FALSE(g->LookupListVisible());

    // Leaves 120 pixels down to the window's lower edge, too few for the list, and 200 to the
    // right, fewer than the list width of 250 set next. Both corrections are needed at once.
    g->move(m_window->width() - 200, m_window->height() - 120);
    g->SetColumnListWidth(1, 250);
    Keys(g, QStringLiteral("a"));
    list = g->LookupList()->geometry();
    EXPECT_EQ(list.top(), cellInWindow(1).top() - g->DefaultRowHeight() - list.height() - 5) << "opens above";
    // QRect::right() is left + width - 1, so a list that touches the window's edge ends at width -
    // 1.
    EXPECT_EQ(list.right(), m_window->width() - 1) << "kept inside the window";
}

TEST_F(GridLookup, AQueryThatDoesNotOpenLeavesTheCellUsable)
{
    TKorvexGrid *g = CustomerGrid();
    // Binding again replaces the query of column 1 by one that names a column the table does not
    // have.
    BindCustomers(g, 1, QStringLiteral("SELECT CustomerId, NoSuch FROM CUSTOMER"));
    ShowWindow();
    EnterGrid(g);
    // The one message comes on entering, when the query is first opened. After that the column
    // takes text like a plain one, so "acme" passes without a look-up.
    ASSERT_EQ(m_dialogs.texts().size(), 1);
    Keys(g, QStringLiteral("acme"));
    Key(g, Qt::Key_Tab);
    EXPECT_EQ(m_dialogs.texts().size(), 1) << "the error is shown once";
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("acme"));
    EXPECT_EQ(g->Col(), 2);
}

} // namespace
