// The designer's editable grid driven with keys and the mouse on the offscreen platform; look-ups read a
// company file of a temporary installation.
#include "shell/GridLookupPlacement.h"
#include "shell/GridTotalsBar.h"
#include "designer/ui/KorvexStringGrid.h"
#include "designer/ui/MyKorvexGrid.h"
#include "platform/ScriptedDialogs.h"
#include "platform/TQuery.h"
#include "shell/TPGDate.h"
#include "testing/TestInstallation.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Drives the editable grid as a user would, with synthesized clicks and keys in a shown window,
// and checks cell texts, cursor, row count and fired handlers. The fixture builds a host widget
// holding the grid and a line edit that can take the focus away. Mouse helpers aim at the inner
// grid's viewport, while keys go to whichever widget has the focus, so an open cell editor or
// look-up list gets them first. Tests on stored look-ups must call connectCompany before making
// queries, and the grid must be destroyed before the queries it points to. QString failures print
// as quoted text.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Field 0 is the id and field 1 the text shown. Because of the ORDER BY the list rows are 0 Amber,
// 1 Blue, 2 Brown, 3 Green, 4 Red, whatever order the values were inserted in; tests that step
// through the list or click a row number rely on this.
constexpr const char *ColoursSql =
    "SELECT FromListValueid, FromListValue FROM FROMLISTVALUES WHERE Name = 'Colours' ORDER BY FromListValue";

class MyKorvexGridTest : public ::testing::Test
{
protected:
    // The dialog script is installed before the grid exists, so a message raised while it is built
    // is captured too. The window has to be active before a test begins: without an active window
    // there is no focus widget for the key helpers. A failed assertion here makes the framework
    // skip the test body.
    void SetUp() override
    {
        m_dialogs.installAsService();
        m_host = std::make_unique<QWidget>();
        m_host->resize(420, 480);
        m_other = new QLineEdit(m_host.get());
        m_other->setObjectName("other");
        m_other->setGeometry(10, 440, 100, 24);
        grid = new TMyKorvexGrid(m_host.get());
        grid->move(10, 10);
        grid->SetColCount(4);
        grid->SetRowCount(2);
        for (int c = 0; c < 4; ++c)
            grid->Grid->SetCells(c, 0, QStringLiteral("H%1").arg(c));
        m_host->show();
        m_host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
    }

    // Goes from user to used: the grid keeps plain pointers to the look-up queries, and the
    // queries work on the database connection. A test may already have reset the host itself; a
    // second reset does nothing.
    void TearDown() override
    {
        m_host.reset();
        m_queries.clear();
        m_db.reset();
    }

    // A company file with the value list "Colours" and a connection "GridDB" on it.
    void connectCompany()
    {
        // The connection has to be registered as "GridDB" before the query below is run, since the
        // query refers to it by that name. The installation is kept in a member so that the
        // company file outlives this call.
        m_inst = std::make_unique<TestInstallation>();
        m_db = m_inst->Connect(QStringLiteral("GridDB"), m_inst->CreateCompany(QStringLiteral("GRID1")));
        TQuery q(nullptr, QStringLiteral("GridDB"));
        q.SetSQL(QStringLiteral("INSERT INTO FROMLISTVALUES (FromListValueid, TransType, Name, FromListValue) VALUES (:id, 'T1', :n, :v)"));
        const QStringList values{"Red", "Blue", "Amber", "Green", "Brown"};
        for (int i = 0; i < values.size(); ++i) {
            // Ids follow the insertion order: Red 101, Blue 102, Amber 103, Green 104, Brown 105.
            // The values are deliberately unsorted here, so an id cannot be mistaken for a list
            // position; Green is record 104 but row 3 of the sorted list.
            q.ParamByName("id").SetAsFloat(101 + i);
            q.ParamByName("n").SetAsString(QStringLiteral("Colours"));
            q.ParamByName("v").SetAsString(values[i]);
            q.ExecSQL();
        }
    }

    // The fixture owns the query, so the returned pointer stays valid until TearDown. The query is
    // handed out with its SQL set but not opened, which lets a test observe the grid opening it.
    TQuery *lookupQuery(const QString &sql)
    {
        m_queries.push_back(std::make_unique<TQuery>(nullptr, QStringLiteral("GridDB")));
        m_queries.back()->SetSQL(sql);
        return m_queries.back().get();
    }

    // Enters a look-up cell: its query opens when the cursor comes into it.
    void enterCell(int col, int row)
    {
        // The cursor starts on (1, 1), where a single click would be no move and therefore no
        // entry. Clicking the right-hand neighbour first guarantees a real change of cell, so col
        // + 1 must still be a column: with four columns, col may be at most 2.
        clickCell(col + 1, row);
        clickCell(col, row);
    }

    // Puts the cursor on a cell as a click does.
    void clickCell(int col, int row)
    {
        // The model takes row before column, the reverse of this helper's arguments. The rectangle
        // is in viewport coordinates, which is why the click goes to the viewport and not to the
        // grid; the cell must be scrolled into view.
        const QRect r = grid->Grid->visualRect(grid->Grid->model()->index(row, col));
        QTest::mouseClick(grid->Grid->viewport(), Qt::LeftButton, {}, r.center());
    }

    // The focus widget is looked up at the moment of the key press, because an earlier key may
    // have moved the focus into an editor or list.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
    }

    // Each key goes to the widget that has the focus then: the first one opens the cell editor.
    void type(const QString &text)
    {
        // Characters pass through toLatin1, which turns anything outside Latin-1 into a null
        // character, so test texts have to stay within that range.
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }

    // x is the column and y the row, so QPoint(3, 1) is the fourth column of the first row under
    // the headings.
    QPoint cursor() const { return {grid->Grid->Col(), grid->Grid->Row()}; }
    QString cell(int col, int row) const { return grid->Grid->Cells(col, row); }

    // The declaration order matters: members are destroyed in reverse, so the installation goes
    // after the connection on its file, and the dialog script outlives everything that might still
    // report something.
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TestInstallation> m_inst;
    std::unique_ptr<TDatabase> m_db;
    std::vector<std::unique_ptr<TQuery>> m_queries;
    std::unique_ptr<QWidget> m_host;
    // Both pointers belong to m_host as Qt children and dangle once it is reset; they must never
    // be deleted separately.
    QLineEdit *m_other = nullptr;
    TMyKorvexGrid *grid = nullptr;
};

} // namespace

TEST_F(MyKorvexGridTest, StartsWithNumberedRowsAndItsChildren)
{
    EXPECT_EQ(grid->FixedCols(), 0);
    EXPECT_EQ(grid->DefaultRowHeight(), 20);
    EXPECT_EQ(cursor(), QPoint(1, 1));
    EXPECT_EQ(cell(0, 1), "1");
    grid->SetRowCount(4);
    EXPECT_EQ(cell(0, 3), "3") << "writing RowCount renumbers the rows";
    // Valid columns are 0 to 3, so 4 is the first value outside.
    grid->SetFixedCols(4);
    EXPECT_EQ(grid->FixedCols(), 0) << "a fixed column outside the columns is ignored";
    // This text stands where the row number will go when column 1 becomes the fixed one, so the
    // checks below show that numbering overwrites what a data cell held.
    grid->Grid->SetCells(1, 2, "moved over");
    grid->SetFixedCols(1);
    EXPECT_EQ(grid->FixedCols(), 1);
    EXPECT_EQ(cell(0, 2), "") << "the old fixed column is emptied";
    EXPECT_EQ(cell(1, 2), "2") << "the numbers go into the new fixed column";
    EXPECT_EQ(grid->FirstDataColumn(), 2);
    ASSERT_NE(grid->findChild<GridTotalsBar *>("TotalBar"), nullptr);
    // The positions matter beyond this check: other tests trigger "New Value" as action 0 and
    // "Refresh" as action 1.
    const QStringList items{grid->PopupMenu()->actions()[0]->text(), grid->PopupMenu()->actions()[1]->text(),
                            grid->PopupMenu()->actions()[2]->text()};
    EXPECT_EQ(items, (QStringList{"New Value", "Refresh", "Calculate"}));
    EXPECT_FALSE(grid->LinkButton()->isVisible());
}

TEST_F(MyKorvexGridTest, TabFromTheLastCellAppendsOnlyAfterAFilledRow)
{
    struct Case
    {
        int filledCol; // -1: the last row holds only its number
        int rows;
        QPoint cursorAfter;
        const char *why;
    };
    // Second case traced: "x" stands in column 2 of row 1 and the cursor in column 3. Tab finds
    // the last row filled, raises the row count from 2 to 3 and skips read-only column 0, ending
    // on (1, 2). In the first case the row's number in column 0 does not count as content.
    const Case cases[] = {
        {-1, 2, QPoint(1, 1), "an empty last row gets no new row; column 0 (read-only) is passed to column 1 of the same row"},
        {2, 3, QPoint(1, 2), "text in column 2 appends a row, the cursor goes to its first editable cell"},
    };
    for (const Case &c : cases) {
        // The cases share one grid. Cutting it back to two rows removes a row appended by an
        // earlier case, and emptying columns 1 to 3 removes its text.
        grid->SetRowCount(2);
        for (int col = 1; col < 4; ++col)
            grid->Grid->SetCells(col, 1, QString());
        grid->SetColumnReadOnly(0, true);
        if (c.filledCol >= 0)
            grid->Grid->SetCells(c.filledCol, 1, "x");
        clickCell(3, 1);
        ASSERT_EQ(cursor(), QPoint(3, 1));
        key(Qt::Key_Tab);
        EXPECT_EQ(grid->RowCount(), c.rows) << c.why;
        EXPECT_EQ(cursor(), c.cursorAfter) << c.why;
        if (c.rows == 3)
            EXPECT_EQ(cell(0, 2), "2") << "the new row is numbered";
    }
}

TEST_F(MyKorvexGridTest, TypedTextIsInTheCellBeforeTheExitDecidesOnAppending)
{
    std::vector<std::pair<int, int>> exits;
    // The handler receives row before column, while the pairs are stored as column, row to match
    // the cursor helper.
    grid->OnCellExit = [&](QObject *sender, int &row, int &col) {
        EXPECT_EQ(sender, grid);
        exits.emplace_back(col, row);
    };
    clickCell(3, 1);
    type("abc");
    key(Qt::Key_Tab);
    // When Tab is pressed "abc" exists in the editor alone. If the grid decided about the new row
    // before storing the text, row 1 would still look empty and the count would stay at 2.
    EXPECT_EQ(cell(3, 1), "abc");
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(cursor(), QPoint(0, 2)) << "column 0 is not read-only here";
    ASSERT_FALSE(exits.empty());
    // Compares the last exit, because the click that moved the cursor from (1, 1) may have
    // reported an exit of its own.
    EXPECT_EQ(exits.back(), std::make_pair(3, 1));
}

TEST_F(MyKorvexGridTest, AHeadingIsNeverSelectedAndADoubleClickEdits)
{
    int selects = 0;
    grid->OnSelectCell = [&](QObject *, int, int, bool &) { ++selects; };
    clickCell(2, 0);
    EXPECT_EQ(cursor(), QPoint(1, 1));
    EXPECT_EQ(selects, 0);
    const QRect r = grid->Grid->visualRect(grid->Grid->model()->index(1, 3));
    QTest::mouseClick(grid->Grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(grid->Grid->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_NE(grid->Grid->Editor(), nullptr);
    type("z");
    key(Qt::Key_Return);
    EXPECT_EQ(cell(3, 1), "z");
    // The one selection is the click that moved from (1, 1) to (3, 1). Neither the double click on
    // the cell already selected nor Return after typing adds another, and the heading click added
    // none.
    EXPECT_EQ(selects, 1);
}

TEST_F(MyKorvexGridTest, ShiftTabFromTheFirstCellStays)
{
    clickCell(0, 1);
    ASSERT_EQ(cursor(), QPoint(0, 1));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(cursor(), QPoint(0, 1));
    EXPECT_EQ(grid->RowCount(), 2);
}

TEST_F(MyKorvexGridTest, ReadOnlyColumnsArePassedOverBothWays)
{
    grid->SetRowCount(3);
    grid->SetColumnReadOnly(0, true);
    grid->SetColumnReadOnly(2, true);
    clickCell(1, 2);
    key(Qt::Key_Tab);
    EXPECT_EQ(cursor(), QPoint(3, 2)) << "forward past column 2";
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(cursor(), QPoint(1, 2)) << "backward past column 2";
    // Going back from (1, 2), the next candidate is (0, 2), which is read-only, so the search
    // continues at the end of row 1.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(cursor(), QPoint(3, 1)) << "from column 0 to the last column of the row above";
    key(Qt::Key_Tab);
    EXPECT_EQ(cursor(), QPoint(1, 2)) << "from the last column over column 0 of the next row";

    clickCell(1, 1);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(cursor(), QPoint(1, 1)) << "a backward move reaching column 0 of row 1 through read-only cells is refused";
    key(Qt::Key_Right);
    EXPECT_EQ(cursor(), QPoint(3, 1)) << "arrow keys pass read-only cells too";
}

TEST_F(MyKorvexGridTest, AGridOfReadOnlyColumnsStopsWhereItIs)
{
    for (int c = 0; c < 4; ++c)
        grid->SetColumnReadOnly(c, true);
    // A filled last row is what normally lets Tab append one. With no editable column, a search
    // that appended rows would find each new row just as closed and never end.
    grid->Grid->SetCells(2, 1, "filled");
    const QPoint before = cursor();
    key(Qt::Key_Tab);
    EXPECT_EQ(cursor(), before);
    EXPECT_EQ(grid->RowCount(), 2) << "no row appended while searching";
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(cursor(), before);
}

TEST_F(MyKorvexGridTest, DeletingRows)
{
    int asked = -1;
    // Starts as the grid so that the null seen later must have come from the handler call and
    // cannot be a leftover initial value.
    QObject *sender = grid;
    grid->OnDeleteElement = [&](QObject *s, int &row) {
        sender = s;
        asked = row;
    };
    grid->Grid->SetCells(1, 1, "only");
    grid->DeleteRow(1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(sender, nullptr);
    EXPECT_EQ(grid->RowCount(), 2) << "the only data row stays";
    EXPECT_EQ(cell(1, 1), "");
    EXPECT_EQ(cell(0, 1), "1");

    grid->SetRowCount(4);
    for (int r = 1; r <= 3; ++r)
        grid->Grid->SetCells(1, r, QStringLiteral("row%1").arg(r));
    // The veto works through a member and not a return value: the handler runs before the row is
    // removed and clears AllowDelete. The later Ctrl+Delete succeeds without anything here setting
    // it back, so the grid must restore it itself.
    grid->OnDeleteElement = [&](QObject *, int &) { grid->AllowDelete = false; };
    grid->DeleteRow(2);
    EXPECT_EQ(grid->RowCount(), 4) << "a refused deletion leaves the grid as it was";
    EXPECT_EQ(cell(1, 2), "row2");

    grid->OnDeleteElement = nullptr;
    clickCell(1, 2);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid->RowCount(), 3) << "Ctrl+Delete deletes the cursor's row (a refusal holds for one deletion only)";
    EXPECT_EQ(cell(1, 1), "row1");
    EXPECT_EQ(cell(1, 2), "row3");
    EXPECT_EQ(cell(0, 2), "2") << "renumbered";

    // Two data rows are left, row1 and row3. Removing row 2 takes the row under the cursor, which
    // therefore has to move up to row 1.
    clickCell(1, 2);
    grid->DeleteRow(2);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(cursor().y(), 1) << "deleting the last row puts the cursor on the row above";

    EXPECT_THROW(grid->DeleteRow(5), EKorvexGrid);
    EXPECT_EQ(grid->RowCount(), 2);
}

TEST_F(MyKorvexGridTest, ColumnDataTypes)
{
    struct Case
    {
        QChar letter;
        QChar stored;
        int width;
    };
    // An unknown letter such as x falls back to C, and lower case is stored as upper case. The D
    // type also sets a width of 10, the length of a date like 31/12/2024; the others leave it at
    // 0.
    const Case cases[] = {{u'x', u'C', 0}, {u'd', u'D', 10}, {u'n', u'N', 0}, {u'c', u'C', 0}};
    for (const Case &c : cases) {
        TMyKorvexGrid g;
        g.SetColumnDataType(1, c.letter);
        EXPECT_EQ(g.GetColumnDataType(1), c.stored) << c.letter.toLatin1();
        EXPECT_EQ(g.GetColumnWidth(1), c.width) << c.letter.toLatin1();
        EXPECT_EQ(g.GetColumnDecimals(1), 0);
    }
    EXPECT_TRUE(grid->GetColumnDataType(2).isNull()) << "no type until set";
}

TEST_F(MyKorvexGridTest, ColumnIndexesOutOfRangeRaiseAndChangeNothing)
{
    const std::vector<std::pair<const char *, std::function<void(int)>>> ops = {
        {"SetColumnDataType", [&](int i) { grid->SetColumnDataType(i, u'N'); }},
        {"GetColumnDataType", [&](int i) { grid->GetColumnDataType(i); }},
        {"SetColumnReadOnly", [&](int i) { grid->SetColumnReadOnly(i, true); }},
        {"SetColumnAllowEmpty", [&](int i) { grid->SetColumnAllowEmpty(i, true); }},
        {"SetColumnLinkButton", [&](int i) { grid->SetColumnLinkButton(i, true); }},
        {"SetColumnQuery", [&](int i) { grid->SetColumnQuery(i, nullptr); }},
        {"GetColumnQuery", [&](int i) { grid->GetColumnQuery(i); }},
    };
    for (const auto &[name, op] : ops) {
        // With four columns, 4 is the first index past the end although a definition slot exists
        // for it, -1 lies below the range, and 200 is beyond both the columns and the 128 slots.
        // The check must therefore use the current column count.
        for (int index : {4, -1, 200}) {
            try {
                op(index);
                ADD_FAILURE() << name << " accepted " << index;
            } catch (const EKorvexGrid &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Index Out of bounds %1").arg(index)) << name;
            }
        }
    }
    // Raising a column count brings the slot back exactly as it was: the failed calls wrote nothing.
    grid->SetColCount(5);
    EXPECT_TRUE(grid->GetColumnDataType(4).isNull());
    EXPECT_FALSE(grid->GetColumnReadOnly(4));
    EXPECT_FALSE(grid->GetColumnLinkButton(4));
}

TEST_F(MyKorvexGridTest, DatabaseNameKeepsTheOldNameWhenAssigningFails)
{
    connectCompany();
    grid->SetDatabaseName("GridDB");
    EXPECT_EQ(grid->DatabaseName(), "GridDB");
    try {
        // A valid name was set first, so the check after the exception can tell a kept name from
        // one that was cleared or half replaced.
        grid->SetDatabaseName("NoSuchDatabase");
        ADD_FAILURE() << "an unknown database was taken";
    } catch (const EKorvexGrid &e) {
        EXPECT_EQ(e.Message(), "Error : In assigning the DatabaseName ");
    }
    EXPECT_EQ(grid->DatabaseName(), "GridDB");
}

TEST_F(MyKorvexGridTest, NumberCellsAreFormattedOnExit)
{
    struct Case
    {
        const char *typed;
        const char *expected;
    };
    // Grouping puts the last three digits together and then goes by pairs: 1234567 becomes
    // 12,34,567. The minus sign stays in front and takes no part in the grouping. Text that is no
    // number and a zero both leave an empty cell.
    const Case cases[] = {
        {"1234567", "12,34,567"},
        {"abc", ""},
        {"-1234", "-1,234"},
        {"0", ""},
        {"123", "123"},
    };
    grid->SetColumnDataType(2, u'N');
    grid->Grid->SetCells(2, 0, "Amount");
    for (const Case &c : cases) {
        // The cell is not emptied between cases: typing on a selected cell replaces its content.
        // Typing 0 over -1,234 has to give an empty cell, which it would not if the key were
        // appended.
        clickCell(2, 1);
        type(QString::fromLatin1(c.typed));
        key(Qt::Key_Tab);
        EXPECT_EQ(cell(2, 1), QString::fromLatin1(c.expected)) << c.typed;
    }
    EXPECT_EQ(cell(2, 0), "Amount") << "the heading is not a number";
}

TEST_F(MyKorvexGridTest, DateCellsAreTypedIntoTheMask)
{
    grid->SetColumnDataType(2, u'D');
    clickCell(2, 1);
    type("31122024");
    key(Qt::Key_Tab);
    EXPECT_EQ(cell(2, 1), "31/12/2024");
    clickCell(2, 1);
    // The earlier date is replaced and not edited. The single digit fills the first place and the
    // separators stay, so the stored text still has all 10 characters.
    type("3");
    key(Qt::Key_Tab);
    EXPECT_EQ(cell(2, 1), "3 /  /    ") << "digits not typed stay blank";
}

TEST_F(MyKorvexGridTest, LookupListOpensUnderTheCellAndChoosesWithDownUpTabAndEnter)
{
    connectCompany();
    grid->resize(348, 400);
    grid->SetRowCount(3);
    grid->SetColumnQuery(1, lookupQuery(ColoursSql));
    struct Choice
    {
        QString text;
        int col, row;
    };
    std::vector<Choice> chosen;
    grid->OnSelectElement = [&](QObject *sender, QString &text, int &col, int &row) {
        EXPECT_EQ(sender, nullptr);
        chosen.push_back({text, col, row});
    };
    struct Case
    {
        Qt::Key chooseKey;
        int row;
        const char *expected;
    };
    // Amber, Blue, Brown, Green, Red: "b" finds Blue, Down Brown, Down Green, Up Brown.
    const Case cases[] = {{Qt::Key_Return, 1, "Brown"}, {Qt::Key_Tab, 2, "Brown"}};
    // Each round uses its own row, so the second starts from an empty cell and the typed "b" alone
    // decides which entry is found. Three rows are set above so that row 2 exists.
    for (const Case &c : cases) {
        enterCell(1, c.row);
        type("b");
        QTableView *list = grid->LookupList();
        ASSERT_TRUE(grid->LookupListVisible());
        EXPECT_EQ(list->objectName(), "LookupList");
        EXPECT_TRUE(list->isColumnHidden(0)) << "the id field is hidden";
        EXPECT_EQ(list->currentIndex().data().toString(), "Blue");
        // The cell rectangle is relative to the viewport and the list's geometry is compared in
        // the host's coordinates, so the cell's corner has to be mapped before the two can be
        // measured against each other.
        const QRect cellRect = grid->Grid->visualRect(grid->Grid->model()->index(c.row, 1));
        const QPoint cellTop = grid->Grid->viewport()->mapTo(m_host.get(), cellRect.topLeft());
        EXPECT_GT(list->geometry().top(), cellTop.y() + cellRect.height()) << "under the cell";
        EXPECT_EQ(list->geometry().left(), cellTop.x());
        EXPECT_EQ(list->width(), grid->Grid->ColWidths(1));
        EXPECT_EQ(list->height(), 7 * 20 - 1) << "ScrollableRows 6";
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        EXPECT_EQ(list->currentIndex().data().toString(), "Green");
        EXPECT_EQ(cursor(), QPoint(1, c.row)) << "Up and Down move in the list, not in the grid";
        key(Qt::Key_Up);
        key(c.chooseKey);
        EXPECT_FALSE(grid->LookupListVisible());
        EXPECT_EQ(cell(1, c.row), QString::fromLatin1(c.expected));
        ASSERT_FALSE(chosen.empty());
        EXPECT_EQ(chosen.back().text, QString::fromLatin1(c.expected));
        EXPECT_EQ(chosen.back().col, 1);
        EXPECT_EQ(chosen.back().row, c.row);
        EXPECT_FALSE(grid->DropDownMoving);
    }
    // One event per completed choice: moving through the list with Down and Up reports nothing.
    EXPECT_EQ(chosen.size(), 2u);
}

TEST_F(MyKorvexGridTest, LookupListOpensAboveACellNearTheBottom)
{
    connectCompany();
    grid->resize(348, 400);
    grid->SetRowCount(14);
    grid->SetColumnQuery(1, lookupQuery(ColoursSql));
    // A direct click is enough here, because the cursor comes from row 1. At 20 pixels a row, row
    // 12 starts at least 240 pixels down; the cell and a list of 139 pixels would end at about
    // 399, the very edge of the 400 pixel grid, so the list has to go above.
    clickCell(1, 12);
    type("g");
    ASSERT_TRUE(grid->LookupListVisible());
    const QRect cellRect = grid->Grid->visualRect(grid->Grid->model()->index(12, 1));
    const QPoint cellTop = grid->Grid->viewport()->mapTo(m_host.get(), cellRect.topLeft());
    EXPECT_LT(grid->LookupList()->geometry().bottom(), cellTop.y()) << "above the cell";
    EXPECT_EQ(grid->LookupList()->currentIndex().data().toString(), "Green");
    clickCell(2, 12);
    EXPECT_FALSE(grid->LookupListVisible()) << "leaving the cell closes its list";
    EXPECT_EQ(cursor(), QPoint(2, 12));
}

TEST_F(MyKorvexGridTest, EscapeEmptiesTheCellAndGivesOnExitBack)
{
    connectCompany();
    grid->resize(348, 400);
    grid->SetColumnQuery(1, lookupQuery(ColoursSql));
    int exits = 0;
    grid->OnExit = [&](QObject *) { ++exits; };
    enterCell(1, 1);
    type("r");
    ASSERT_TRUE(grid->LookupListVisible());
    EXPECT_FALSE(grid->OnExit) << "parked while the list is open";
    key(Qt::Key_Down);
    EXPECT_TRUE(grid->DropDownMoving);
    key(Qt::Key_Escape);
    EXPECT_FALSE(grid->LookupListVisible());
    EXPECT_EQ(cell(1, 1), "");
    EXPECT_FALSE(grid->DropDownMoving);
    key(Qt::Key_Tab);
    EXPECT_EQ(cursor(), QPoint(2, 1)) << "the grid moves again after the list is gone";
    ASSERT_TRUE(grid->OnExit);
    // The count was zero through opening the list, moving in it and Escape, though the focus may
    // change hands inside the grid meanwhile. The focus going to a sibling widget is the first
    // real exit.
    m_other->setFocus();
    EXPECT_EQ(exits, 1) << "leaving the grid fires the handler given back";
}

TEST_F(MyKorvexGridTest, AClickInTheListCopiesAndADoubleClickChooses)
{
    connectCompany();
    grid->resize(348, 400);
    grid->SetColumnQuery(1, lookupQuery(ColoursSql));
    QString chosen;
    grid->OnSelectElement = [&](QObject *, QString &text, int &, int &) { chosen = text; };
    enterCell(1, 1);
    type("a");
    QTableView *list = grid->LookupList();
    ASSERT_TRUE(grid->LookupListVisible());
    // Model row 4 of the sorted list is Red, and column 1 is the visible text. The five entries
    // fit the list without scrolling, so both rows can be clicked where they stand.
    const QRect red = list->visualRect(list->model()->index(4, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, red.center());
    EXPECT_EQ(cell(1, 1), "Red");
    // A single click writes the text into the cell but leaves the list open and OnSelectElement
    // silent; the choice is reported when the double click completes it.
    EXPECT_TRUE(chosen.isEmpty());
    const QRect green = list->visualRect(list->model()->index(3, 1));
    // The window system's order: press, release, double click, release.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, green.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, green.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, green.center());
    EXPECT_EQ(cell(1, 1), "Green");
    EXPECT_EQ(chosen, "Green");
    EXPECT_FALSE(grid->LookupListVisible());
}

TEST_F(MyKorvexGridTest, EnteringALookupCellFindsItsRecord)
{
    connectCompany();
    TQuery *query = lookupQuery(ColoursSql);
    grid->SetColumnQuery(1, query);
    grid->Grid->SetCells(1, 1, "green");
    clickCell(2, 1);
    clickCell(1, 1);
    ASSERT_TRUE(query->Active()) << "the query opens on entry";
    // Green was the fourth value inserted, hence 104. The open query itself stands on that record,
    // so other fields of the row can be read from it.
    EXPECT_EQ(query->Fields(0).AsInteger(), 104) << "the cell text is found without regard to case";
}

TEST_F(MyKorvexGridTest, ABadLookupQueryIsReportedAndTheGridGoesOn)
{
    connectCompany();
    grid->SetColumnQuery(1, lookupQuery("SELECT a, b FROM NOSUCHTABLE"));
    grid->SetColumnQuery(2, lookupQuery(""));
    // Visits column 2 first, so that the click on column 1 is a real entry that tries to open the
    // bad query. Column 1 is entered last, which is why the last dialog text is the one examined.
    clickCell(2, 1);
    clickCell(1, 1);
    ASSERT_FALSE(m_dialogs.texts().isEmpty());
    EXPECT_TRUE(m_dialogs.texts().last().contains("NOSUCHTABLE", Qt::CaseInsensitive)) << m_dialogs.texts().last().toStdString();
    EXPECT_EQ(cursor(), QPoint(1, 1));
    type("x");
    EXPECT_FALSE(grid->LookupListVisible()) << "no list while the query is not open";
    key(Qt::Key_Tab);
    EXPECT_EQ(cell(1, 1), "x");
    EXPECT_EQ(cursor(), QPoint(2, 1));
    type("y");
    EXPECT_FALSE(grid->LookupListVisible()) << "a query without SQL gives no list";
    // The text is read from the editor because it has not been stored in the cell yet; the missing
    // list did not close the editor or swallow the key.
    EXPECT_EQ(grid->Grid->Editor()->text(), "y");
}

TEST_F(MyKorvexGridTest, LinkButtonSitsAtTheRightEdgeOfAFlaggedCell)
{
    grid->SetColumnLinkButton(2, true);
    std::pair<int, int> clicked{-1, -1};
    QObject *sender = nullptr;
    grid->OnLinkButtonClick = [&](QObject *s, int &col, int &row) {
        sender = s;
        clicked = {col, row};
    };
    clickCell(2, 1);
    QPushButton *button = grid->LinkButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), "....");
    const QRect cellRect = grid->Grid->visualRect(grid->Grid->model()->index(1, 2));
    // QRect::right is the last pixel inside the rectangle, hence the minus 1: in a column 64 wide
    // the button ends 63 pixels after the cell's left edge.
    EXPECT_EQ(button->geometry().right(), cellRect.left() + grid->Grid->ColWidths(2) - 1);
    EXPECT_EQ(button->geometry().top(), cellRect.top() + 2);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(sender, button);
    EXPECT_EQ(clicked, std::make_pair(2, 1));
    clickCell(3, 1);
    EXPECT_FALSE(button->isVisible());
}

TEST_F(MyKorvexGridTest, NewValueOpensTheValueListDialogAndReopensTheLookup)
{
    connectCompany();
    grid->SetDatabaseName("GridDB");
    TQuery *query = lookupQuery(ColoursSql);
    grid->SetColumnQuery(1, query);
    enterCell(1, 1);
    QAction *newValue = grid->PopupMenu()->actions()[0];
    newValue->trigger(); // no dialog plugged in: nothing happens

    QStringList calls;
    // The dialog hook is static and shared by all grids, and this lambda captures locals of the
    // test. It is set back to null after use so that no later test calls into a finished stack
    // frame.
    TMyKorvexGrid::ShowValueList() = [&](const QString &list, const QString &type, const QString &db) {
        calls << list + "|" + type + "|" + db;
        TQuery add(nullptr, db);
        add.SetSQL("INSERT INTO FROMLISTVALUES (FromListValueid, Name, FromListValue) VALUES (200, 'Colours', 'Violet')");
        add.ExecSQL();
    };
    const int before = query->RecordCount();
    newValue->trigger();
    TMyKorvexGrid::ShowValueList() = nullptr;
    EXPECT_EQ(calls, QStringList{"||GridDB"});
    // The record is added through a separate query, so an already open look-up would still show
    // its old rows. The count goes from 5 to 6 because the look-up is opened afresh when the
    // dialog returns.
    EXPECT_EQ(query->RecordCount(), before + 1) << "the column's look-up was opened again";
}

TEST_F(MyKorvexGridTest, TotalsBarHasAPanelPerColumn)
{
    grid->Grid->SetColWidths(2, 100);
    grid->RebuildTotalBar();
    GridTotalsBar *bar = grid->KorvexBar();
    ASSERT_EQ(bar->PanelCount(), 4);
    // A panel is one pixel wider than its column, so 100 gives 101 and the default 64 gives 65.
    // The total of 65 * 3 + 101 + 25 is 321, used unless the grid's own width less 5 is larger.
    EXPECT_EQ(bar->PanelWidth(2), 101);
    EXPECT_EQ(bar->PanelWidth(0), 65);
    EXPECT_EQ(grid->GridWidth(), qMax(65 * 3 + 101 + 25, grid->width() - 5));
    grid->Grid->SetColWidths(1, 80);
    QTest::mouseClick(bar, Qt::LeftButton);
    EXPECT_EQ(bar->PanelWidth(1), 81) << "a click on the bar sets the panel widths again";
    grid->SetColCount(6);
    EXPECT_EQ(bar->PanelCount(), 6) << "writing ColCount rebuilds the panels";
    EXPECT_EQ(grid->Grid->width(), grid->GridWidth());
}

TEST(GridLookupPlacement, UnderTheCellOrAboveWhenItWouldReachTheLimit)
{
    struct Case
    {
        QRect cell;
        int limit;
        bool inclusive;
        int right;
        QRect expected;
        const char *why;
    };
    const QSize list(80, 139);
    // Below the cell the list starts 5 pixels under its bottom: 30 + 20 + 5 = 55. For a cell at
    // 236 it starts at 261 and ends at 261 + 139 = 400, exactly the limit: an inclusive limit
    // sends it above, an exclusive one leaves it below. On the right, 300 + 80 passes 350, so the
    // left edge becomes 350 - 80 = 270. INT_MAX stands for no right limit.
    const Case cases[] = {
        {QRect(10, 30, 64, 20), 400, true, INT_MAX, QRect(10, 55, 80, 139), "room below"},
        {QRect(10, 300, 64, 20), 400, true, INT_MAX, QRect(10, 134, 80, 139), "no room below"},
        {QRect(10, 236, 64, 20), 400, true, INT_MAX, QRect(10, 70, 80, 139), "the bottom just reaches the limit"},
        {QRect(10, 236, 64, 20), 400, false, INT_MAX, QRect(10, 261, 80, 139), "reaching is allowed"},
        {QRect(300, 30, 64, 20), 400, true, 350, QRect(270, 55, 80, 139), "moved left to end on the right limit"},
    };
    for (const Case &c : cases) {
        GridLookupPlacement p;
        p.BottomLimit = c.limit;
        p.LimitInclusive = c.inclusive;
        p.RightLimit = c.right;
        EXPECT_EQ(p.Place(c.cell, list), c.expected) << c.why;
    }
}

TEST_F(MyKorvexGridTest, OwnerEventsComeAfterTheGridsOwnHandling)
{
    // A digits-only column as the owner dialogs make one: the key-press handler drops other characters.
    grid->OnKeyPress = [&](QObject *sender, QChar &key) {
        EXPECT_EQ(sender, grid->Grid);
        if (grid->Grid->Col() == 2 && !key.isDigit())
            key = QChar();
    };
    std::vector<std::pair<int, int>> selected;
    grid->OnSelectCell = [&](QObject *, int col, int row, bool &) { selected.emplace_back(col, row); };
    int downs = 0;
    grid->OnKeyDown = [&](QObject *, int &key, Qt::KeyboardModifiers) {
        ++downs;
        if (key == Qt::Key_F5)
            key = 0;
    };
    clickCell(2, 1);
    type("1a2b");
    key(Qt::Key_Down);
    EXPECT_EQ(cell(2, 1), "12");
    // Four typed characters and Down make five. The dropped letters count too, since key-down
    // fires before the key-press handler rejects them, and a key passing from the editor to the
    // grid must not be counted twice.
    EXPECT_EQ(downs, 5) << "once per key, also for a key the editor passes on";
    EXPECT_EQ(selected, (std::vector<std::pair<int, int>>{{2, 1}}))
        << "Down from the last row stays, so only the click selected";

    grid->SetRowCount(3);
    // With a third row there is now somewhere to go, so the same key that stayed put before moves
    // to (2, 2) and reports a selection.
    key(Qt::Key_Down);
    EXPECT_EQ(cursor(), QPoint(2, 2));
    EXPECT_EQ(selected.back(), std::make_pair(2, 2));

    QTest::mouseClick(grid->Grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      grid->Grid->visualRect(grid->Grid->model()->index(2, 3)).center());
    EXPECT_EQ(grid->Tag, 1) << "a mouse button released with Shift";
}

TEST_F(MyKorvexGridTest, CellsAreDrawnByTheirColumnsType)
{
    grid->SetRowCount(3);
    grid->SetColumnDataType(2, u'N');
    grid->SetColumnDataType(3, u'C');
    grid->Grid->SetCells(2, 2, "12");
    grid->Grid->SetCells(3, 2, "ab");
    int drawn = 0;
    grid->OnDrawCell = [&](QObject *, int, int, const QRect &, QPainter *) { ++drawn; };
    const QImage image = grid->Grid->viewport()->grab().toImage();
    EXPECT_GT(drawn, 0);
    // The horizontal extent of the text's dark pixels in a cell.
    auto inkColumns = [&](int col, int row) {
        // One pixel is trimmed on each side so that grid lines are not taken for text.
        const QRect r = grid->Grid->visualRect(grid->Grid->model()->index(row, col)).adjusted(1, 1, -1, -1);
        int left = INT_MAX, right = -1;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(image.pixel(x, y)) < 100) {
                    left = qMin(left, x - r.left());
                    right = qMax(right, x - r.left());
                }
        // Gives the free pixels to the left and to the right of the text. A cell without dark
        // pixels yields INT_MAX on the left and the full width on the right, so the upper bounds
        // below fail for an empty cell instead of passing by accident.
        return std::make_pair(left, r.width() - 1 - right);
    };
    const auto number = inkColumns(2, 2);
    const auto text = inkColumns(3, 2);
    ASSERT_GE(number.second, 0) << "the number is drawn";
    EXPECT_LE(number.second, 5) << "a number ends 2 pixels from the right edge";
    EXPECT_GT(number.first, 30);
    EXPECT_LE(text.first, 5) << "a text starts 2 pixels from the left edge";
    EXPECT_GT(text.second, 30);
    const auto heading = inkColumns(2, 0);
    EXPECT_LE(std::abs(heading.first - heading.second), 3) << "row 0 is centred";
}

TEST_F(MyKorvexGridTest, TheScrollBoxFollowsTheSelectedColumn)
{
    grid->SetColCount(10);
    ASSERT_GT(grid->GridWidth(), grid->width());
    clickCell(1, 1);
    grid->Grid->FocusCell(6, 1);
    // Columns 0 to 6 at 65 pixels end at 455. The scroll value puts that edge 40 pixels inside the
    // visible right border: were the grid 300 wide, it would be 455 - 300 + 40 = 195.
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 7 * 65 - grid->width() + 40);
}

TEST_F(MyKorvexGridTest, TheDateEditorWritesItsTextIntoTheCurrentCell)
{
    TPGDate *date = grid->PGDate();
    ASSERT_NE(date, nullptr);
    EXPECT_FALSE(date->isVisible());
    clickCell(2, 1);
    date->SetDataType(u'D');
    date->show();
    date->setFocus();
    // Digits are entered at the caret of the mask, so the caret has to stand at the start for
    // 01022024 to become 01/02/2024. The focus is set before that because typed keys follow it,
    // and the target is whatever cell the grid cursor is on.
    date->setCursorPosition(0);
    type("01022024");
    key(Qt::Key_Return);
    EXPECT_EQ(cell(2, 1), "01/02/2024");
    EXPECT_FALSE(date->isVisible());
}

TEST_F(MyKorvexGridTest, ColumnsBeyondTheSlotsAndQueriesThatGoFirst)
{
    grid->SetColCount(130);
    // Column 128 exists in a grid of 130 but has no definition slot, since slots run from 0 to
    // 127. Setting a definition there is refused, while merely visiting such a column has to work.
    EXPECT_THROW(grid->SetColumnDataType(128, u'N'), EKorvexGrid) << "a grid keeps definitions for 128 columns";
    grid->SetColumnDataType(127, u'N');
    EXPECT_EQ(grid->GetColumnDataType(127), u'N');
    EXPECT_TRUE(grid->Grid->FocusCell(129, 1)) << "a column without a slot is a plain text column";

    connectCompany();
    // Owned locally and not by the fixture, because this query must die while the grid still
    // refers to it. The grid then has to report no query and treat the column as having no
    // look-up.
    auto query = std::make_unique<TQuery>(nullptr, QStringLiteral("GridDB"));
    query->SetSQL(QString::fromLatin1(ColoursSql));
    grid->SetColumnQuery(1, query.get());
    query.reset();
    EXPECT_EQ(grid->GetColumnQuery(1), nullptr);
    grid->Grid->FocusCell(1, 1);
    type("b");
    EXPECT_FALSE(grid->LookupListVisible());
    m_host.reset(); // the grid goes after its query without touching it
}

// A column whose look-up is a list of pairs the owner hands over: no database, no table behind it; it is found,
// chosen and refreshed as a query's rows are, and a new list replaces the old one.
TEST_F(MyKorvexGridTest, ALookupListOfPairsWorksWithoutADatabase)
{
    grid->SetRowCount(3);
    // Each pair is an id followed by the text shown, in the same field order as the SQL look-up.
    // The apostrophe in the last entry checks that searching for typed text copes with a quote
    // character.
    grid->SetColumnList(1, {{"1", "Amber"}, {"2", "Blue"}, {"3", "Brown"}, {"4", "O'Neil Street"}});
    std::vector<QString> chosen;
    grid->OnSelectElement = [&](QObject *, QString &text, int &, int &) { chosen.push_back(text); };
    enterCell(1, 1);
    type("b");
    ASSERT_TRUE(grid->LookupListVisible());
    EXPECT_TRUE(grid->LookupList()->isColumnHidden(0));
    EXPECT_EQ(grid->LookupList()->currentIndex().data().toString(), "Blue");
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(cell(1, 1), "Brown");
    EXPECT_EQ(chosen, std::vector<QString>{"Brown"});

    // "Refresh" keeps the list; entering the cell finds its entry.
    grid->PopupMenu()->actions()[1]->trigger();
    // The list is reached through the same query accessor as an SQL look-up. Refresh has nothing
    // to read again from a table, so it has to keep the four entries it was given.
    EXPECT_EQ(grid->GetColumnQuery(1)->RecordCount(), 4);
    enterCell(1, 2);
    type("o'");
    key(Qt::Key_Return);
    EXPECT_EQ(cell(1, 2), "O'Neil Street");
    enterCell(1, 1);
    // Cell (1, 1) still holds "Brown" from the first choice. Entering it moves the list's current
    // record from O'Neil Street back to the entry with id 3.
    EXPECT_EQ(grid->GetColumnQuery(1)->Fields(0).AsString(), "3");

    grid->SetColumnList(1, {});
    // An empty list leaves a look-up with no records in place of removing it, so the accessor
    // still returns an object.
    EXPECT_EQ(grid->GetColumnQuery(1)->RecordCount(), 0);
    EXPECT_TRUE(m_dialogs.texts().isEmpty());
}
