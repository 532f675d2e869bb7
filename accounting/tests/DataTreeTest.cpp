// The data tree control: connectors drawn from the sibling digits, the sibling keys, the search panel, the
// marks held by id across reloads, and the once-only property assignments.
#include "accounting/tests/TreeTableFixture.h"
#include "accounting/ui/UDataTreeEX.h"
#include "entry/tests/RenderCheck.h"
#include "platform/Exception.h"
#include "platform/TQuery.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

namespace {

// LineAt compares pixels with this value exactly, so it has to stay the colour that TreeColor
// "clRed" gives in SetUp; a blended or lighter red counts as no line.
const QRgb Red = qRgb(255, 0, 0);
// No test sets this colour on the control, so a change to the colour the control draws its mark in
// has to be made here too.
const QRgb MarkGreen = qRgb(0, 128, 0);

// Runs the control in a real window over RPTTREE and checks it from outside, by mouse, keys and
// pixels of the grabbed viewport. The fixture owns both queries and the tree; the tree is given
// only raw pointers to them.
class DataTreeTest : public TreeTableTest
{
protected:
    void SetUp() override
    {
        TreeTableTest::SetUp();
        treeSet = std::make_unique<TQuery>(nullptr, db);
        // Both queries read the same table in different orders: MTREEID puts children right below
        // their parent for the tree, while MNAME gives the alphabetical order that the search
        // tests rely on.
        treeSet->SetSQL("select MNAME, SHORTID, RPTTREEid, MTREEID, MLEVEL, MNSIBBLESTR, MSTATUS, MPARENT, canmove, "
                        "RTYPE from RPTTREE order by MTREEID");
        treeSet->Open();
        searchSet = std::make_unique<TQuery>(nullptr, db);
        searchSet->SetSQL("select MNAME, SHORTID, RPTTREEid, MTREEID, MLEVEL, MNSIBBLESTR, MSTATUS, MPARENT from RPTTREE "
                          "order by MNAME");
        searchSet->Open();
        tree = std::make_unique<TDataTreeEx>();
        tree->TableName = "RPTTREE";
        tree->TreeColor = "clRed";
        tree->SetDataSet(treeSet.get());
        tree->SetSearchDataSet(searchSet.get());
        // The primary field can be assigned once, so every test of this class works with MNAME; a
        // later call is ignored.
        tree->SetPrimaryField("MNAME");
        tree->resize(400, 400);
        tree->TreeGrid->setColumnWidth(0, 380);
        tree->show();
        // Clicks, focus and grabs need a window that is really on screen. A failure here skips the
        // test body, but TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    }
    void TearDown() override
    {
        // The tree goes first because it points to both queries, and the queries go before the
        // base class tears down what lies under them.
        tree.reset();
        treeSet.reset();
        searchSet.reset();
        TreeTableTest::TearDown();
    }
    // Finds the first row of that name in tree order, so with duplicate names the later one is
    // never reached. A missing name fails the test without stopping it, and the caller goes on
    // with -1.
    int RowOf(const QString &name)
    {
        for (int r = 0; r < tree->RowCount(); ++r)
            if (tree->Field(r, "MNAME") == name)
                return r;
        ADD_FAILURE() << "no row " << name.toStdString();
        return -1;
    }
    QString Current() { return tree->Field(tree->CurrentRow(), "MNAME"); }
    void ClickRow(const QString &name)
    {
        const int r = RowOf(name);
        // visualRect gives viewport coordinates, so the row must be scrolled into view before its
        // centre can be clicked.
        tree->TreeGrid->scrollTo(tree->TreeGrid->model()->index(r, 0));
        QTest::mouseClick(tree->TreeGrid->viewport(), Qt::LeftButton, {},
                          tree->TreeGrid->visualRect(tree->TreeGrid->model()->index(r, 0)).center());
    }
    // Whether the connector column x (from the cell's left) of the row is drawn in the upper and lower half.
    struct Halves
    {
        bool upper, lower;
    };
    // Each half is sampled at two heights, 3 and 9 pixels below the cell's top for the upper, 15
    // and 21 for the lower, and both must be red. For "Fixed" at x 17 the first two are red and
    // the last two are not, giving {true, false}. The row must be in view, at least 22 pixels
    // high, with its middle between 9 and 15.
    Halves LineAt(const QString &name, int x)
    {
        // A selected row is painted with another background, which could disturb the colours read
        // below.
        tree->TreeGrid->clearSelection();
        const QRect cell = tree->TreeGrid->visualRect(tree->TreeGrid->model()->index(RowOf(name), 0));
        const QImage image = tree->TreeGrid->viewport()->grab().toImage();
        auto red = [&](int y) { return image.pixel(cell.left() + x, y) == Red; };
        return {red(cell.top() + 3) && red(cell.top() + 9), red(cell.top() + 15) && red(cell.top() + 21)};
    }
    // One pixel of the exact green within the first 80 columns of the cell is enough, so the
    // mark's shape and exact place are left open. The row must be in view.
    bool HasMarkColour(const QString &name)
    {
        const QRect cell = tree->TreeGrid->visualRect(tree->TreeGrid->model()->index(RowOf(name), 0));
        const QImage image = tree->TreeGrid->viewport()->grab().toImage();
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x < cell.left() + 80; ++x)
                if (image.pixel(x, y) == MarkGreen)
                    return true;
        return false;
    }

    std::unique_ptr<TQuery> treeSet, searchSet;
    std::unique_ptr<TDataTreeEx> tree;
};

TEST_F(DataTreeTest, ConnectorsFollowTheSiblingDigits)
{
    struct Case
    {
        const char *row;
        int x;          // from the cell's left: 5 + 12 per level above the node
        Halves drawn;
        const char *why;
    };
    const Case cases[] = {
        {"Assets", 5, {false, true}, "the first root: only the lower half"},
        {"Liabilities", 5, {true, true}, "a later root with a sibling after it: the whole height"},
        {"Equity", 5, {true, false}, "the last root: only the upper half"},
        {"Fixed", 17, {true, false}, "a last sibling: the upper half"},
        {"Current", 5, {true, true}, "its root has a later sibling: a line in the root's column"},
        {"Land", 17, {false, false}, "below an ancestor that was a last sibling: blank"},
        {"Cash", 17, {true, true}, "below an ancestor with a later sibling: a line"},
        {"Bank Two", 29, {false, false}, "Banks was the last of its siblings"},
        {"Bank Two", 41, {true, false}, "Bank Two itself is the last"},
    };
    // The halves are compared as pairs because Halves has no equality operator; LineAt therefore
    // grabs the viewport twice for each case.
    for (const Case &c : cases)
        EXPECT_EQ((std::pair{LineAt(c.row, c.x).upper, LineAt(c.row, c.x).lower}),
                  (std::pair{c.drawn.upper, c.drawn.lower}))
            << c.row << ": " << c.why;
    SaveAndCheck(tree.get(), QStringLiteral("DataTree.png"));
}

TEST_F(DataTreeTest, MarksAreHeldByIdAndDrawnBeforeTheText)
{
    ClickRow("Cash");
    tree->ToggleMark();
    ClickRow("Land");
    tree->ToggleMark();
    EXPECT_EQ(tree->MarkedEntries, (QStringList{"1111,f", "1211,t"})) << "canmove f forbids, empty allows";
    EXPECT_EQ(tree->MarkedIds, (QStringList{"1111", "1211"}));
    EXPECT_TRUE(HasMarkColour("Cash"));
    EXPECT_FALSE(HasMarkColour("Bank One"));

    ClickRow("Banks");
    // The answer is queued before the call because marking a group brings up a message that waits
    // for one.
    dialogs.answer(mrOk);
    tree->ToggleMark();
    EXPECT_EQ(dialogs.texts(), QStringList{"Can not mark a group"});
    ClickRow("Land");
    tree->ToggleMark();
    EXPECT_EQ(tree->MarkedIds, QStringList{"1111"}) << "toggled twice is gone";

    // Only the name changes and the id stays 1111, so a mark kept by name or by row would be lost
    // in the reload.
    Exec("update RPTTREE set MNAME = 'Cash in hand' where RPTTREEid = 1111");
    tree->ReloadTree();
    EXPECT_EQ(tree->MarkedIds, QStringList{"1111"});
    EXPECT_TRUE(HasMarkColour("Cash in hand")) << "marks survive a reload";
    EXPECT_EQ(Current(), QStringLiteral("Land")) << "back to the current row";
    tree->ClearMarks();
    EXPECT_TRUE(tree->MarkedEntries.isEmpty());
}

TEST_F(DataTreeTest, ReloadReturnsToTheIdAndFindsTheFirstRootAgain)
{
    Exec("update RPTTREE set MNAME = 'Cash' where RPTTREEid = 1121"); // two rows named Cash
    // Column 1 is shown on purpose, so that the check after the reload proves the reload hides it.
    tree->TreeGrid->setColumnHidden(1, false);
    tree->ReloadTree(1121);
    EXPECT_EQ(tree->Field(tree->CurrentRow(), "RPTTREEid"), QStringLiteral("1121"));
    EXPECT_TRUE(tree->TreeGrid->isColumnHidden(1)) << "column 1 hidden again";
    tree->LocateValue = "Cash";
    tree->ReloadTree();
    EXPECT_EQ(tree->Field(tree->CurrentRow(), "RPTTREEid"), QStringLiteral("1111")) << "without an id: by the name";

    // Removes the branch whose keys start with 01, which leaves Liabilities as the first root. Its
    // connector had both halves before and must now lose the upper one.
    Exec("delete from RPTTREE where MTREEID like '01%'");
    tree->LocateValue.clear();
    tree->ReloadTree(1002);
    EXPECT_EQ(tree->FirstRoot(), RowOf("Liabilities"));
    EXPECT_EQ(LineAt("Liabilities", 5).upper, false) << "the first root now";
    EXPECT_EQ(LineAt("Liabilities", 5).lower, true);
}

TEST_F(DataTreeTest, SiblingKeysAndTheKeyEvent)
{
    QStringList keyed;
    // The handler notes the current value and parent at the moment of the event. Two Downs from
    // Assets give "Current/1001" and "Cash/1011", so the tree has already moved to the new row
    // when it is called.
    tree->KeyDown = [&](QObject *sender, int, Qt::KeyboardModifiers) {
        EXPECT_EQ(sender, tree->TreeGrid);
        keyed << tree->CurrentValue + "/" + tree->CurrentParent;
    };
    struct Case
    {
        const char *from;
        Qt::Key key;
        const char *to;
    };
    const Case cases[] = {
        {"Bank Two", Qt::Key_End, "Bank Two"},   // a last sibling without children stays
        {"Fixed", Qt::Key_End, "Land"},          // a last sibling with children enters the first child
        {"Current", Qt::Key_End, "Fixed"},       // the next sibling, over the subtree
        {"Assets", Qt::Key_Home, "Assets"},      // the first root stays
        {"Cash", Qt::Key_Home, "Current"},       // a first child goes to its parent
        {"Fixed", Qt::Key_Home, "Current"},      // the previous sibling
        {"Equity", Qt::Key_Home, "Liabilities"},
    };
    for (const Case &c : cases) {
        // Each case clicks its own starting row, so no case depends on where the one before it
        // ended.
        ClickRow(c.from);
        QTest::keyClick(tree->TreeGrid, c.key);
        EXPECT_EQ(Current(), QString::fromLatin1(c.to)) << c.from;
    }
    ClickRow("Assets");
    QTest::keyClick(tree->TreeGrid, Qt::Key_Right);
    EXPECT_EQ(Current(), QStringLiteral("Assets")) << "Left and Right are swallowed";
    // Drops what the keys above recorded, leaving only the two Downs to compare.
    keyed.clear();
    QTest::keyClick(tree->TreeGrid, Qt::Key_Down);
    QTest::keyClick(tree->TreeGrid, Qt::Key_Down);
    EXPECT_EQ(keyed, (QStringList{"Current/1001", "Cash/1011"}));
}

TEST_F(DataTreeTest, SearchPanelFindsAndLocates)
{
    EXPECT_THROW(tree->SetDataSet(nullptr), Exception);
    // This query ends with the test body, before TearDown frees the tree, so the tree must not
    // keep a pointer to it.
    TQuery other(nullptr, db);
    tree->SetSearchDataSet(&other);
    tree->SetPrimaryField("SHORTID");
    EXPECT_EQ(tree->SearchDataSet(), searchSet.get()) << "a second assignment is ignored";
    EXPECT_EQ(tree->PrimaryField(), QStringLiteral("MNAME"));

    int clicks = 0;
    tree->CellClick = [&](int) { ++clicks; };
    tree->ShowSearch();
    EXPECT_TRUE(tree->SearchVisible());
    EXPECT_TRUE(tree->SearchEdit->hasFocus());
    EXPECT_FALSE(tree->ShortIdChoice) << "no secondary field set";
    EXPECT_TRUE(tree->BothChoice->isChecked());

    QTest::mouseClick(tree->GroupChoice, Qt::LeftButton);
    QStringList shown;
    for (int r = 0; r < tree->SearchGrid->model()->rowCount(); ++r)
        shown << tree->SearchGrid->model()->index(r, 0).data().toString();
    EXPECT_EQ(shown, (QStringList{"Assets", "Banks", "Current", "Empty", "Equity", "Fixed", "Liabilities"}));

    // Bank Two is not among the groups listed above, so the choice goes back to both kinds before
    // it is searched for.
    QTest::mouseClick(tree->BothChoice, Qt::LeftButton);
    // The case of the typed text does not matter. "bank" alone would also fit Bank One and Banks;
    // the space and the t single out Bank Two.
    QTest::keyClicks(tree->SearchEdit, "bank t");
    EXPECT_EQ(tree->FoundValue, QStringLiteral("Bank Two"));
    QTest::mouseClick(tree->CancelButton, Qt::LeftButton);
    EXPECT_FALSE(tree->SearchVisible());
    EXPECT_EQ(clicks, 0);
    EXPECT_NE(Current(), QStringLiteral("Bank Two")) << "Cancel changes nothing";

    tree->ShowSearch();
    QTest::keyClick(tree->SearchEdit, Qt::Key_A, Qt::ControlModifier); // the text typed before, selected
    // Typing replaces the selected text; otherwise "la" would be added to the earlier "bank t". OK
    // then moves the tree to Land and fires CellClick once, which Cancel did not.
    QTest::keyClicks(tree->SearchEdit, "la");
    QTest::mouseClick(tree->OkButton, Qt::LeftButton);
    EXPECT_EQ(Current(), QStringLiteral("Land"));
    EXPECT_EQ(tree->CurrentValue, QStringLiteral("Land"));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(tree->TreeGrid->hasFocus());
}

TEST_F(DataTreeTest, ShortIdIsOfferedOnceASecondaryFieldIsSet)
{
    tree->SetSecondaryField("SHORTID");
    tree->SetSecondaryField("MNAME");
    EXPECT_EQ(tree->SecondaryField(), QStringLiteral("SHORTID"));
    tree->ShowSearch();
    // An assertion, not an expectation, because the next line uses the pointer.
    ASSERT_TRUE(tree->ShortIdChoice);
    QTest::mouseClick(tree->ShortIdChoice, Qt::LeftButton);
    // The text is matched against SHORTID, yet FoundValue answers with the name from the primary
    // field.
    QTest::keyClicks(tree->SearchEdit, "b1");
    EXPECT_EQ(tree->FoundValue, QStringLiteral("Bank One"));
    QTest::keyClick(tree->SearchEdit, Qt::Key_Down); // the next row of the search set, by name
    EXPECT_EQ(tree->SearchEdit->text(), QStringLiteral("Bank Two"));
    QTest::keyClick(tree->SearchEdit, Qt::Key_Up);
    EXPECT_EQ(tree->SearchEdit->text(), QStringLiteral("Bank One"));
    // Return in the edit does the work of the OK button: it moves the tree to the found row and
    // closes the panel.
    QTest::keyClick(tree->SearchEdit, Qt::Key_Return);
    EXPECT_EQ(Current(), QStringLiteral("Bank One"));
    EXPECT_FALSE(tree->SearchVisible());
}

} // namespace
