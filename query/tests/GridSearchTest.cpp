// The grid search: the cell test and the six searches over a hand-made grid, then the "Search" dialog as a person
// uses it from a result window (Ctrl+F, OK, F3), from a plain table of a dialog and from the controls that are no
// plain grid.
#include "ResultWindowFixture.h"

#include "entry/EntryHooks.h"
#include "entry/UKorvexGrid.h"
#include "entry/tests/RenderCheck.h"
#include "query/uGridSearch.h"
#include "query/ui/uGridSearchWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

namespace {

// Rows of cells separated by "|"; the widths per column.
class TextGrid : public ISearchGrid
{
public:
    TextGrid(const QStringList &rows, QList<int> widths) : m_widths(std::move(widths))
    {
        for (const QString &r : rows)
            m_cells << r.split(u'|');
    }
    int RowCount() const override { return int(m_cells.size()); }
    int ColCount() const override { return int(m_widths.size()); }
    QString CellText(int row, int col) const override { return m_cells[row][col]; }
    int ColumnWidth(int col) const override { return m_widths[col]; }
    int CurrentRow() const override { return m_row; }
    int CurrentCol() const override { return m_col; }
    void MoveTo(int row, int col) override
    {
        m_row = row;
        m_col = col;
    }

private:
    QList<QStringList> m_cells;
    QList<int> m_widths;
    int m_row = 0, m_col = 0;
};

TEST(GridSearchTest, TheCellTest)
{
    const struct
    {
        const char *cell, *text;
        bool caseSensitive, whole, hidden, matches;
    } cases[] = {
        {"xABCx", "abc", false, false, false, true},
        {"xABCx", "abc", true, false, false, false},
        {"xabcx", "abc", true, false, false, true},
        {" abc ", "abc", false, true, false, true},      // cells are trimmed
        {"abc def", "abc", false, true, false, false},
        {"abc", " ABC ", false, false, false, true},     // the text is trimmed without case sensitivity
        {"abc", " abc", true, false, false, false},      // and used as typed with it
        {"abc", "abc", false, false, true, false},       // a hidden column never matches
        {"", "", false, false, false, false},            // an empty text occurs in no cell
        {"  ", "", false, true, false, true},            // but equals an empty one
    };
    for (const auto &c : cases) {
        TextGrid grid({QString::fromLatin1(c.cell)}, {c.hidden ? -1 : 50});
        TGridSearchOptions o;
        o.Text = QString::fromLatin1(c.text);
        o.CaseSensitive = c.caseSensitive;
        o.WholeWords = c.whole;
        EXPECT_EQ(CellMatches(grid, 0, 0, o), c.matches) << c.cell << " / " << c.text;
    }
}

TEST(GridSearchTest, EachSearchStartsAtTheCursorAndStopsAtItsEnd)
{
    using D = TGridSearchOptions;
    const QStringList rows{"Code|Name|abc|abc", "1|abc|q|abc", "abc def|w|ABC|abc"};
    const struct
    {
        bool backward;
        D::Direction mode;
        int row, col, toRow, toCol;
    } cases[] = {
        {false, D::Column, 1, 1, 1, 1},       // the current cell is tested first
        {false, D::Column, 0, 0, 2, 0},
        {false, D::Column, 0, 3, 0, 3},       // a hidden column: nothing
        {false, D::Row, 1, 0, 1, 1},
        {false, D::Row, 1, 1, 1, 1},          // right of the cursor only q and the hidden column: nothing
        {false, D::Row, 1, 3, 2, 0},          // from the last column: the next row's first cell
        {false, D::Row, 2, 3, 2, 3},          // from the last cell: nothing
        {false, D::EntireGrid, 1, 1, 2, 0},   // after the last column, the first column of the next row
        {false, D::EntireGrid, 0, 2, 1, 1},
        {false, D::EntireGrid, 2, 2, 2, 2},
        {true, D::Column, 2, 2, 2, 2},        // backward searches test the current cell first
        {true, D::Column, 1, 2, 0, 2},        // the heading row is tested too
        {true, D::Row, 2, 1, 2, 0},
        {true, D::Row, 1, 0, 1, 0},
        {true, D::EntireGrid, 1, 0, 0, 2},    // before column 0, the last column of the row above
        {true, D::EntireGrid, 0, 1, 0, 1},    // from (0, 1) only Code and Name are left: nothing
    };
    for (const auto &c : cases) {
        TextGrid grid(rows, {20, 80, 80, -1});
        grid.MoveTo(c.row, c.col);
        TGridSearchOptions o;
        o.Text = QStringLiteral("abc");
        o.Backward = c.backward;
        o.Mode = c.mode;
        SearchGrid(grid, o);
        EXPECT_EQ(QPoint(grid.CurrentCol(), grid.CurrentRow()), QPoint(c.toCol, c.toRow))
            << (c.backward ? "backward " : "forward ") << int(c.mode) << " from " << c.row << "," << c.col;
    }
}

class GridSearchWindowTest : public ResultWindowTest
{
protected:
    void SetUp() override
    {
        ResultWindowTest::SetUp();
        RegisterGridSearch(&search);
    }
    void TearDown() override
    {
        RegisterGridSearch(nullptr);
        ResultWindowTest::TearDown();
    }
    // The search dialog shown and active, the text typed into its focused box, the options clicked, OK.
    void Find(const QString &text, const QList<const char *> &clicks = {})
    {
        ASSERT_TRUE(search.isVisible());
        search.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &search; }));
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused == search.SearchText() || focused == search.SearchText()->lineEdit()) << (focused ? focused->metaObject()->className() : "none") << " " << (focused ? focused->objectName().toStdString() : "");
        QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused, text);
        for (const char *name : clicks)
            Click(&search, name);
        Click(&search, "btnOk");
        EXPECT_FALSE(search.isVisible());
    }
    // A key pressed in the grid, its window active and the grid focused as after a click into it.
    static void Keys(QWidget *w, int key, Qt::KeyboardModifiers mods = {})
    {
        w->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
        w->setFocus();
        QTest::keyClick(w, Qt::Key(key), mods);
    }

    TfrmGridSearch search;
};

TEST_F(GridSearchWindowTest, CtrlFThenF3SearchTheResultGrid)
{
    Item(1, QStringLiteral("B2"), QStringLiteral("beta"), 20);
    Item(2, QStringLiteral("a1"), QStringLiteral("alphabet"), 300);
    Item(3, QStringLiteral("C3"), QStringLiteral("Beta"), 5);
    TfrmKorvexQuery *w = Open(View(QStringLiteral("Searchable")));
    ASSERT_NE(w, nullptr);
    QTableView *grid = w->Grid();
    Keys(grid, Qt::Key_F3);
    EXPECT_EQ(dialogs.texts(), QStringList{"Use CTRL-F to search & then F3 to continue search."}) << "F3 before Ctrl+F";
    grid->setCurrentIndex(grid->model()->index(0, 0));
    Keys(grid, Qt::Key_F, Qt::ControlModifier);
    Find(QStringLiteral("BET"));
    EXPECT_EQ(QPoint(grid->currentIndex().column(), grid->currentIndex().row()), QPoint(2, 0));
    Keys(grid, Qt::Key_F3);
    EXPECT_EQ(QPoint(grid->currentIndex().column(), grid->currentIndex().row()), QPoint(2, 1)) << "alphabet";
    Keys(grid, Qt::Key_F3);
    EXPECT_EQ(QPoint(grid->currentIndex().column(), grid->currentIndex().row()), QPoint(2, 2));
    // Case sensitive, whole words: only "Beta"; the text and options are kept for the next Ctrl+F.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    Keys(grid, Qt::Key_F, Qt::ControlModifier);
    SaveAndCheck(&search, QStringLiteral("GridSearch.png"));
    Find(QStringLiteral("Beta"), {"cbcase", "cbpartial"});
    EXPECT_EQ(QPoint(grid->currentIndex().column(), grid->currentIndex().row()), QPoint(2, 2));
    EXPECT_EQ(search.SearchText()->count(), 2) << "the history, sorted";
    EXPECT_EQ(search.SearchText()->itemText(0), QStringLiteral("BET"));
    // The hidden id column never matches.
    Keys(grid, Qt::Key_F, Qt::ControlModifier);
    Find(QStringLiteral("3"), {"cbcase", "cbpartial"});
    EXPECT_EQ(QPoint(grid->currentIndex().column(), grid->currentIndex().row()), QPoint(2, 2));
    EXPECT_EQ(dialogs.texts().size(), 1);
}

// The "Search" button of a plain query opens the grid search as Ctrl+F does.
TEST_F(GridSearchWindowTest, TheSearchButtonOfAPlainQuerySearchesTheGrid)
{
    Item(1, QStringLiteral("B2"), QStringLiteral("beta"), 20);
    Item(2, QStringLiteral("a1"), QStringLiteral("alphabet"), 300);
    TfrmKorvexQuery *w = OpenWithButtons(View(QStringLiteral("Searched")), QStringList{QStringLiteral("Search")});
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    QTableView *grid = w->Grid();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::mouseClick(ToolBarButton(w, QStringLiteral("Search")), Qt::LeftButton);
    Find(QStringLiteral("alpha"));
    EXPECT_EQ(QPoint(grid->currentIndex().column(), grid->currentIndex().row()), QPoint(2, 1));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

TEST_F(GridSearchWindowTest, APlainTableIsSearchedAndOtherControlsAreNot)
{
    QTableWidget table(3, 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            table.setItem(r, c, new QTableWidgetItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
    table.show();
    table.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
    table.setCurrentCell(0, 0);
    EntryHooks &hooks = EntryHooks::Instance();
    // The keys of the table's dialog reach the hooks while the table is the active window.
    auto inTable = [&table](const std::function<void()> &key) {
        table.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
        key();
    };
    inTable([&] { hooks.ShowGridSearch(&table); });
    Find(QStringLiteral("r1"), {"cbbackWard"});
    EXPECT_EQ(table.currentRow(), 0) << "backward from the first cell finds nothing";
    inTable([&] { hooks.ShowGridSearch(&table); });
    Find(QString(), {"cbbackWard"});     // forward again
    EXPECT_EQ(QPoint(table.currentColumn(), table.currentRow()), QPoint(0, 1));
    inTable([&] { hooks.GridSearchNext(&table); });
    EXPECT_EQ(QPoint(table.currentColumn(), table.currentRow()), QPoint(1, 1));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());

    // An entry grid or an edit box given to Ctrl+F: F3 searches nothing and says how to search.
    TKorvexGrid entry;
    QLineEdit edit;
    for (QWidget *control : {static_cast<QWidget *>(&entry), static_cast<QWidget *>(&edit)}) {
        dialogs.clear();
        hooks.ShowGridSearch(control);
        search.hide();
        hooks.GridSearchNext(control);
        hooks.GridSearchNext(&table);
        EXPECT_EQ(dialogs.texts(), (QStringList{"Use CTRL-F to search & then F3 to continue search.",
                                                "Use CTRL-F to search & then F3 to continue search."}));
        EXPECT_EQ(QPoint(table.currentColumn(), table.currentRow()), QPoint(1, 1));
    }
}

TEST_F(GridSearchWindowTest, TheDesignersFormSearchesTheGridItWasOpenedFor)
{
    QTableWidget table(2, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            table.setItem(r, c, new QTableWidgetItem(QStringLiteral("x")));
    table.setCurrentCell(0, 0);
    TfrmGridSearch designer(TfrmGridSearch::Variant::Designer);
    QLineEdit other;
    designer.ShowSearch(&other);
    designer.SearchNext(&table);
    EXPECT_EQ(dialogs.texts(), QStringList{"Invalid component selection"});
    designer.ShowSearch(&table);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&designer));
    QTest::keyClicks(designer.SearchText()->lineEdit(), QStringLiteral("x"));
    Click(&designer, "btnOk");
    EXPECT_EQ(QPoint(table.currentColumn(), table.currentRow()), QPoint(1, 0));
    designer.SearchNext(&other);      // the remembered grid, whatever has the key
    EXPECT_EQ(QPoint(table.currentColumn(), table.currentRow()), QPoint(0, 1));
    EXPECT_EQ(dialogs.texts().size(), 1);
}

} // namespace
