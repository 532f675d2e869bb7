// Tree queries in the result window, used as a person uses them: an account tree of MASTER saved through the tree
// store, shown with its top level, expanded and collapsed by double clicks and Enter, walked with Home and End,
// searched in the tree search, and its node kept in "querylist.txt" between windows.
#include "TreeQueryFixture.h"

#include "entry/tests/RenderCheck.h"
#include "foundation/uDispatch.h"
#include "platform/TQuery.h"
#include "query/UTreeKorvexQuery.h"
#include "query/ui/UDataTreeEXCollWindow.h"

#include <QDir>
#include <QHeaderView>
#include <QToolButton>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

namespace {

// Each step is checked by the full list of names after it: expanding puts the children right below
// their parent, collapsing takes the whole branch away. A double click and Enter on the current
// row toggle alike.
TEST_F(TreeQueryTest, DoubleClicksAndEnterExpandAndCollapseTheTree)
{
    TfrmKorvexQuery *w = OpenTree(Accounts());
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    EXPECT_TRUE(w->TreeMode());
    EXPECT_TRUE(IsTreeQueryOpen()) << "listed as a tree query";
    // A first run: the top level, the first data row selected.
    EXPECT_EQ(Names(w), (QStringList{"Assets", "Other", "Capital"}));
    EXPECT_EQ(CurrentName(w), QStringLiteral("Assets"));

    DoubleClick(w, QStringLiteral("Assets"));
    EXPECT_EQ(Names(w), (QStringList{"Assets", "Current", "Other", "Other", "Capital"}));
    ClickRow(w, QStringLiteral("Current"));
    QTest::keyClick(w->Grid(), Qt::Key_Return);
    EXPECT_EQ(Names(w), (QStringList{"Assets", "Current", "Cash", "Bank", "Other", "Other", "Capital"}));
    EXPECT_EQ(CurrentName(w), QStringLiteral("Current")) << "the clicked row stays current";
    // repaint() draws at once instead of waiting for the event loop, so the picture saved next has
    // the expanded rows.
    w->Grid()->viewport()->repaint();
    SaveAndCheck(w, QStringLiteral("TreeQueryExpanded.png"));

    // Collapsing forgets the expanded nodes below: expanding again shows the children collapsed.
    DoubleClick(w, QStringLiteral("Assets"));
    EXPECT_EQ(Names(w), (QStringList{"Assets", "Other", "Capital"}));
    DoubleClick(w, QStringLiteral("Assets"));
    EXPECT_EQ(Names(w), (QStringList{"Assets", "Current", "Other", "Other", "Capital"}));

    // Of two nodes named "Other" the first is the one toggled, whichever row was clicked.
    DoubleClick(w, QStringLiteral("Other"), 2);
    EXPECT_EQ(Names(w), (QStringList{"Assets", "Current", "Other", "Deposit", "Other", "Capital"}));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

// Makes sixteen top-level rows: three from the fixture, twelve leaves and the group "Zeta" with
// four children. With Zeta at the bottom edge of a low window its children have no room, so
// expanding has to scroll.
TEST_F(TreeQueryTest, ExpandingNearTheBottomScrollsTheNewRowsIntoView)
{
    // Padding to two digits gives "Top 01" to "Top 12". The bytes behind constData() live until
    // the end of the full expression, so the pointer is valid while Node() runs.
    for (int i = 1; i <= 12; ++i)
        Node(QStringLiteral("Top %1").arg(i, 2, 10, QChar(u'0')).toLatin1().constData(), 0, "a", "9");
    const double last = Node("Zeta", 0, "g", "10");
    for (int i = 1; i <= 4; ++i)
        Node(QStringLiteral("Zeta %1").arg(i).toLatin1().constData(), last, "a", "10.1");
    TfrmKorvexQuery *w = OpenTree(Accounts());
    ASSERT_NE(w, nullptr) << Show(dialogs.texts());
    w->resize(500, 260);
    QApplication::processEvents();
    TResultGridView *grid = w->Grid();
    const QModelIndex zeta = RowOf(w, QStringLiteral("Zeta"));
    grid->scrollTo(zeta, QAbstractItemView::PositionAtBottom);
    QApplication::processEvents();
    const int topBefore = grid->rowAt(0);
    const int shown = grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
    ASSERT_LT(shown, 12) << "the window shows only part of the rows";
    ASSERT_GT(topBefore, 0);

    DoubleClick(w, QStringLiteral("Zeta"));
    EXPECT_EQ(CurrentName(w), QStringLiteral("Zeta"));
    const QModelIndex clicked = RowOf(w, QStringLiteral("Zeta"));
    // Zeta is model row 15, counted from 0, and its last child becomes row 19. Bringing row 19 to
    // where row 15 stood moves the top by 19 - 15 = 4.
    EXPECT_EQ(grid->rowAt(0), topBefore + 4) << "moved down by the four rows added";
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(clicked).center())) << "the clicked row in view";
    // A node with room below it for its children expands without scrolling.
    grid->scrollToTop();
    QApplication::processEvents();
    DoubleClick(w, QStringLiteral("Assets"));
    EXPECT_EQ(RowOf(w, QStringLiteral("Current")).row(), 1);
    EXPECT_EQ(grid->rowAt(0), 0);
}

// Home goes to the previous sibling, or from a first child to its parent; End goes to the next
// sibling. Where there is no such row the current row stays. Assets and Current are opened first
// so that three levels are on show.
TEST_F(TreeQueryTest, HomeAndEndWalkParentsSiblingsAndChildren)
{
    TfrmKorvexQuery *w = OpenTree(Accounts());
    ASSERT_NE(w, nullptr);
    DoubleClick(w, QStringLiteral("Assets"));
    DoubleClick(w, QStringLiteral("Current"));
    ASSERT_EQ(Names(w), (QStringList{"Assets", "Current", "Cash", "Bank", "Other", "Other", "Capital"}));
    const struct
    {
        const char *from;
        Qt::Key key;
        const char *to;
    } cases[] = {
        {"Current", Qt::Key_End, "Other"},  // the next sibling
        {"Cash", Qt::Key_End, "Bank"},
        {"Bank", Qt::Key_End, "Bank"},      // the last sibling with no child shown stays
        {"Cash", Qt::Key_Home, "Current"},  // the parent
        {"Bank", Qt::Key_Home, "Cash"},     // the previous sibling
        {"Assets", Qt::Key_Home, "Assets"}, // the first row stays
        {"Capital", Qt::Key_End, "Capital"},
    };
    for (const auto &c : cases) {
        ClickRow(w, QString::fromLatin1(c.from));
        QTest::keyClick(w->Grid(), c.key);
        EXPECT_EQ(CurrentName(w), QString::fromLatin1(c.to)) << c.from << (c.key == Qt::Key_End ? " End" : " Home");
        // The engine counts rows with the fixed ones and the view without them, so ModelRow()
        // translates before the two are compared.
        EXPECT_EQ(w->Grid()->currentIndex().row(), w->Grid()->Model().ModelRow(w->Engine().Grid()->Row()))
            << "the view shows the row";
    }
}

// The cell is 20 high, so its middle is y = 10. Each level moves the tree 10 to the right: the
// node's own vertical line is at x = 5, 15 or 25 for levels 1 to 3, and a horizontal line runs 10
// to the right from it. Text starts 15 after the own line for a leaf (25 + 15 = 40 for Cash) and
// 30 after it for a group, which leaves room for the sign (15 + 30 = 45 for Current).
TEST_F(TreeQueryTest, TheTreeCellIsDrawnFromTheSiblingFlagsAndTheChildren)
{
    TfrmKorvexQuery *w = OpenTree(Accounts());
    ASSERT_NE(w, nullptr);
    DoubleClick(w, QStringLiteral("Assets"));
    DoubleClick(w, QStringLiteral("Current"));
    auto &engine = dynamic_cast<TTreeKorvexQuery &>(w->Engine());
    TDataTreeExColl &tg = engine.TreeGrid();
    const ResultGrid &grid = *engine.Grid();
    using P = TTreeCellDrawing::Picture;
    const struct
    {
        const char *name;
        // The first character is the node's own flag, the following ones belong to its ancestors
        // up to the top level; 1 means a later sibling exists. "011" for Bank: nothing follows it,
        // but Current and Assets have later siblings. Its own line therefore stops at y = 10,
        // while the lines at x = 5 and 15 go through the cell.
        const char *flags;     // MNSIBBLESTR as stored
        QList<QLine> lines;
        P sign;
        int textX;
    } cases[] = {
        // The first node of the tree, a group, expanded: its line starts lower.
        {"Assets", "1", {QLine(5, 10, 5, 22), QLine(5, 10, 15, 10)}, P::Minus, 35},
        // A group with a later sibling, below an ancestor with later siblings.
        {"Current", "11", {QLine(5, 0, 5, 20), QLine(15, 0, 15, 24), QLine(15, 10, 25, 10)}, P::Minus, 45},
        // Leaves: a long line while siblings follow, a short one for the last.
        {"Cash", "111", {QLine(5, 0, 5, 20), QLine(15, 0, 15, 20), QLine(25, 0, 25, 24), QLine(25, 10, 35, 10)}, P::None, 40},
        {"Bank", "011", {QLine(5, 0, 5, 20), QLine(15, 0, 15, 20), QLine(25, 0, 25, 10), QLine(25, 10, 35, 10)}, P::None, 40},
        // The last group of its level under Assets, collapsed.
        {"Other", "01", {QLine(5, 0, 5, 20), QLine(15, 0, 15, 10), QLine(15, 10, 25, 10)}, P::Plus, 45},
        {"Capital", "0", {QLine(5, 0, 5, 10), QLine(5, 10, 15, 10)}, P::None, 20},
    };
    for (const auto &c : cases) {
        int row = -1;
        // The loop ends at the first match, so "Other" is the group under Assets, with flags "01",
        // and not the top-level node.
        for (int r = grid.FixedRows(); r < grid.RowCount() && row < 0; ++r)
            if (grid.Cell(1, r) == QLatin1String(c.name))
                row = r;
        ASSERT_GT(row, 0) << c.name;
        EXPECT_EQ(grid.Cell(engine.ColumnIndex(QStringLiteral("mnsibblestr")), row), QLatin1String(c.flags)) << c.name;
        const TTreeCellDrawing d = tg.DrawTreeCell(1, row, QSize(200, 20));
        ASSERT_TRUE(d.Drawn) << c.name;
        EXPECT_EQ(d.Lines, c.lines) << c.name;
        EXPECT_EQ(d.Sign, c.sign) << c.name;
        EXPECT_EQ(d.TextAt, QPoint(c.textX, 2)) << c.name;
        EXPECT_EQ(d.Pen, QColor(255, 128, 64));
        // The double click on Current left it as the current row, so in this table just that case
        // is bold and blue.
        const bool current = row == grid.Row();
        EXPECT_EQ(d.Bold, current) << c.name;
        EXPECT_EQ(d.TextColour, current ? QColor(Qt::blue) : QColor(Qt::black)) << c.name;
    }
    EXPECT_EQ(CurrentName(w), QStringLiteral("Current"));
    EXPECT_FALSE(tg.DrawTreeCell(2, 1, QSize(80, 20)).Drawn) << "only column 1 is a tree";
}

// Two windows show the same IView. The second closes first, at Capital, and the first one after
// it, at Current, so Current has to be the node that remains in the file.
TEST_F(TreeQueryTest, TheWindowClosedLastDecidesTheNodeToOpenAt)
{
    IViewFixture::IView &v = Accounts();
    TfrmKorvexQuery *first = OpenTree(v);
    TfrmKorvexQuery *second = TfrmKorvexQuery::ShowTreeQuery(v.Report.Caption);
    ASSERT_TRUE(first && second);
    // Another IView's line in the file stays.
    {
        QFile f(TTreeKorvexQuery::PositionsFile());
        ASSERT_TRUE(f.open(QIODevice::Append | QIODevice::Text));
        f.write("999999,5,x,1,Elsewhere\n");
    }
    DoubleClick(first, QStringLiteral("Assets"));
    ClickRow(first, QStringLiteral("Current"));
    ClickRow(second, QStringLiteral("Capital"));
    QTest::mouseClick(second->findChild<QToolButton *>(QStringLiteral("SBClose")), Qt::LeftButton);
    QTest::mouseClick(first->findChild<QToolButton *>(QStringLiteral("SBClose")), Qt::LeftButton);
    // Delivers pending deleteLater() calls now, so windows waiting for deletion are gone before
    // the file is read.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QString key = fx.Rows(QStringLiteral("SELECT QUERYMASTERID FROM QUERYMASTER WHERE QUERYNAME = 'accounts'")).value(0);
    QStringList lines = Lines(TTreeKorvexQuery::PositionsFile());
    EXPECT_TRUE(lines.contains(QStringLiteral("999999,5,x,1,Elsewhere"))) << Show(lines);
    lines.removeAll(QStringLiteral("999999,5,x,1,Elsewhere"));
    // One line is left once the foreign one is taken out: the later close replaced the line of the
    // earlier one instead of adding its own.
    ASSERT_EQ(lines.size(), 1) << Show(lines);
    EXPECT_TRUE(lines.first().startsWith(key + u',' + Id("Current") + u',')) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral(",2,Current"))) << lines.first().toStdString();

    // The next window opens with the path to Current expanded and Current selected.
    TfrmKorvexQuery *again = TfrmKorvexQuery::ShowTreeQuery(v.Report.Caption);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Names(again), (QStringList{"Assets", "Current", "Cash", "Bank", "Other", "Other", "Capital"}));
    EXPECT_EQ(CurrentName(again), QStringLiteral("Current"));
    QTest::mouseClick(again->findChild<QToolButton *>(QStringLiteral("SBClose")), Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A file that cannot be read gives no position and no message.
    QFile::remove(TTreeKorvexQuery::PositionsFile());
    ASSERT_TRUE(QDir().mkpath(TTreeKorvexQuery::PositionsFile()));
    TfrmKorvexQuery *plain = TfrmKorvexQuery::ShowTreeQuery(v.Report.Caption);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Names(plain), (QStringList{"Assets", "Other", "Capital"}));
    EXPECT_EQ(CurrentName(plain), QStringLiteral("Assets"));
    delete plain;
    // Removed after the window, so that closing it cannot put a file at the path again, and here
    // rather than in TearDown(), because QFile::remove() does not delete a directory.
    QDir().rmdir(TTreeKorvexQuery::PositionsFile());
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

// The search has a data set of its own beside the tree, and the grid of the dialog follows its
// current record. The steps build on each other: the kinds end with both, as a filter left on
// groups would hide Capital and Cash from the typing that follows.
TEST_F(TreeQueryTest, TheSearchFiltersByKindFindsByPrefixAndOpensTheTreeAtThePick)
{
    TfrmKorvexQuery *w = OpenTree(Accounts(QStringLiteral("Accounts"), true));
    ASSERT_NE(w, nullptr);
    w->SearchTree();
    auto *dialog = w->findChild<TfrmTreeSearch *>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(dialog->width(), 400);
    EXPECT_EQ(dialog->height(), w->height());
    auto &engine = dynamic_cast<TTreeKorvexQuery &>(w->Engine());
    TQuery &search = *engine.SearchDataSet;
    QTableView *grid = dialog->SearchGrid();
    // Collects the cells of the columns not hidden; one entry per row in the lists below shows
    // that just the name column is visible.
    auto shownRows = [grid] {
        QStringList rows;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                if (!grid->isColumnHidden(c))
                    rows << grid->model()->index(r, c).data().toString();
        return rows;
    };
    // Both kinds, by name, at first; every other column hidden.
    EXPECT_EQ(shownRows(), (QStringList{"Assets", "Bank", "Capital", "Cash", "Current", "Deposit", "Misc", "Other", "Other"}));
    const struct
    {
        const char *button;
        QStringList rows;
    } kinds[] = {
        {"rbElements", {"Bank", "Capital", "Cash", "Deposit", "Misc"}},
        {"rbGroup", {"Assets", "Current", "Other", "Other"}},
        {"rbBoth", {"Assets", "Bank", "Capital", "Cash", "Current", "Deposit", "Misc", "Other", "Other"}},
    };
    for (const auto &k : kinds) {
        // A radio button reacts to clicks on its indicator and label, not on the empty rest of the
        // widget, so the click goes near the left edge rather than to the centre.
        QTest::mouseClick(dialog->findChild<QRadioButton *>(QString::fromLatin1(k.button)), Qt::LeftButton, {}, QPoint(4, 6));
        EXPECT_EQ(shownRows(), k.rows) << k.button;
    }
    // Typing finds by prefix, any case; a text that matches nothing keeps the place.
    QLineEdit *text = dialog->SearchText();
    text->setFocus();
    // Sorted by name, Capital comes before Cash: "ca" stops at Capital, "cas" moves on to Cash,
    // and "casq" matches nothing and stays there.
    QTest::keyClicks(text, QStringLiteral("ca"));
    EXPECT_EQ(search.FieldByName(QStringLiteral("MNAME")).AsString(), QStringLiteral("Capital"));
    QTest::keyClicks(text, QStringLiteral("s"));
    EXPECT_EQ(search.FieldByName(QStringLiteral("MNAME")).AsString(), QStringLiteral("Cash"));
    QTest::keyClicks(text, QStringLiteral("q"));
    EXPECT_EQ(search.FieldByName(QStringLiteral("MNAME")).AsString(), QStringLiteral("Cash"));
    EXPECT_EQ(grid->currentIndex().data().toString(), QStringLiteral("Cash"));
    SaveAndCheck(dialog, QStringLiteral("TreeSearch.png"));

    // The short id takes digits and points only and searches its own column.
    auto *shortId = dialog->findChild<QRadioButton *>(QStringLiteral("rbShortId"));
    ASSERT_TRUE(shortId->isVisible());
    QTest::mouseClick(shortId, Qt::LeftButton, {}, QPoint(4, 6));
    EXPECT_TRUE(text->text().isEmpty());
    text->setFocus();
    // The letters are dropped from the input: "1a.2x.1" leaves "1.2.1", the short id of Deposit.
    QTest::keyClicks(text, QStringLiteral("1a.2x.1"));
    EXPECT_EQ(text->text(), QStringLiteral("1.2.1"));
    EXPECT_EQ(search.FieldByName(QStringLiteral("MNAME")).AsString(), QStringLiteral("Deposit"));

    // Enter picks the node: the tree opens at it and the grid selects its row.
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    // Just the way to the picked node is opened, Assets and the "Other" below it; Current stays
    // closed.
    EXPECT_EQ(Names(w), (QStringList{"Assets", "Current", "Other", "Deposit", "Other", "Capital"}));
    EXPECT_EQ(CurrentName(w), QStringLiteral("Deposit"));
    EXPECT_EQ(w->Grid()->currentIndex().data().toString(), QStringLiteral("Deposit"));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << Show(dialogs.texts());
}

// The engine runs without a window, so its exceptions reach the test directly. Each case spoils
// one thing: the tree SQL, the presence of the primary field, or the form of its name.
TEST_F(TreeQueryTest, ATreeIViewWithoutItsTreeSqlOrPrimaryFieldIsRefused)
{
    const struct
    {
        const char *name;
        bool treeSql;
        const char *primary;
        const char *message;
    } cases[] = {
        {"No tree", false, "MNAME", "DataSet Not Assigned Yet"},
        {"No primary", true, "", "Primary Field may not be set!"},
        {"Bad primary", true, "MNAME, MASTERID FROM MASTER --", "Invalid name: MNAME, MASTERID FROM MASTER --"},
    };
    for (const auto &c : cases) {
        IViewFixture::IView &v = fx.NewIView(QString::fromLatin1(c.name));
        TSQL &s = v.AddSql(QStringLiteral("Tree"), QStringLiteral("select * from MASTER where MLEVEL > 0 order by MTREEID"));
        s.TreeQuery = c.treeSql ? QStringLiteral("True") : QStringLiteral("False");
        s.PrimaryField = QString::fromLatin1(c.primary);
        v.AddColumn(QStringLiteral("mname"), QStringLiteral("Character"), &s);
        fx.Save(v);
        TTreeKorvexQuery engine;
        engine.DatabaseName = IViewFixture::DatabaseName;
        // Declared after the engine and so destroyed before it; the engine then finds its Grid()
        // null, as the last test checks.
        ResultGrid g;
        engine.SetGrid(&g);
        engine.SetQueryName(QString::fromLatin1(c.name));
        try {
            engine.RunQuery();
            ADD_FAILURE() << c.name << " ran";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message)) << c.name;
        }
    }
    TDataTreeExColl bare;
    EXPECT_THROW(bare.SetTreeDataSet(nullptr), Exception);
    EXPECT_THROW(bare.SetSearchDataSet(nullptr), Exception);
    ResultGrid g;
    // Cell (1, 1) lies below the one fixed row and is a data cell, so it is the missing tree that
    // makes the drawing fail.
    g.SetColCount(3);
    g.SetRowCount(3);
    g.SetFixedRows(1);
    bare.SetGrid(&g);
    try {
        bare.DrawTreeCell(1, 1, QSize(80, 20));
        ADD_FAILURE() << "drawn without a tree";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Tree DataSet is not assigned!!"));
    }
    EXPECT_THROW(bare.PrimaryText(), Exception);
}

// An engine keeps its place in the tree when it closes, from the grid it was given; a grid destroyed before the
// engine is no longer reached, and the place is then not written.
TEST_F(TreeQueryTest, AnEngineClosedAfterItsGridWritesNoPositionFromIt)
{
    fx.Save(Accounts());
    for (const bool gridOutlivesEngine : {true, false}) {
        // Removed in each pass, so a file found afterwards was written by that pass.
        QFile::remove(TTreeKorvexQuery::PositionsFile());
        auto grid = std::make_unique<ResultGrid>();
        auto engine = std::make_unique<TTreeKorvexQuery>();
        engine->DatabaseName = IViewFixture::DatabaseName;
        engine->SetGrid(grid.get());
        engine->SetQueryName(QStringLiteral("Accounts"));
        engine->RunQuery();
        ASSERT_EQ(engine->Grid(), grid.get());
        // The first pass destroys the engine while the grid lives and expects one line; the second
        // destroys the grid first and expects no file.
        if (gridOutlivesEngine) {
            engine.reset();
            EXPECT_EQ(Lines(TTreeKorvexQuery::PositionsFile()).size(), 1);
        } else {
            grid.reset();
            // The engine's pointer is cleared when the grid is destroyed, so closing the engine
            // does not read a dead grid.
            EXPECT_EQ(engine->Grid(), nullptr);
            engine.reset();
            EXPECT_FALSE(QFile::exists(TTreeKorvexQuery::PositionsFile()));
        }
    }
}

} // namespace
