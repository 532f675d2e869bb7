// The marking window as a person uses it: Set Default, double-clicks and Enter on the names, the move, hide and
// un-hide buttons, the trading flag typed into its column, the close with its final layout and schedules.
#include "accounting/tests/AccountingFixture.h"
#include "accounting/ui/uBlsPlMarkingWindow.h"
#include "accounting/ui/uTBMarkingWindow.h"
#include "entry/tests/ModalDriver.h"
#include "entry/tests/RenderCheck.h"
#include "foundation/uDispatch.h"
#include "platform/Exception.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

using Statement = TBlsPlMarking::Statement;

class BlsPlMarkingWindowTest : public AccountingTest
{
protected:
    void TearDown() override
    {
        // The window goes first, while the data module it works with still exists; the base class
        // ends that module.
        window.reset();
        AccountingTest::TearDown();
    }
    // A second call replaces the first window and destroys it, so pointers from an earlier call
    // must not be used afterwards. The wait matters because the clicks are aimed at positions on
    // the shown grid.
    TFrmBlsPlMarking *Open(Statement statement)
    {
        window = std::make_unique<TFrmBlsPlMarking>(statement);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window.get();
    }
    void Click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    QPoint CellCentre(int row, int column)
    {
        QTableWidget *g = window->TableGrid;
        // An empty cell may have no item to scroll to; the first cell of its row stands in. The
        // rectangle is read after scrolling, in viewport coordinates, which is why the clicks go
        // to the viewport.
        g->scrollToItem(g->item(row, column) ? g->item(row, column) : g->item(row, 0));
        return g->visualRect(g->model()->index(row, column)).center();
    }
    void ClickCell(int row, int column)
    {
        QTest::mouseClick(window->TableGrid->viewport(), Qt::LeftButton, {}, CellCentre(row, column));
    }
    // A double click: the first click, then the second as a double click.
    void DoubleClickCell(int row, int column)
    {
        ClickCell(row, column);
        // The position is worked out again because the first click may have scrolled the grid.
        QTest::mouseDClick(window->TableGrid->viewport(), Qt::LeftButton, {}, CellCentre(row, column));
    }
    // The grid's column from row 1 on, empty cells as "".
    QStringList Column(int column)
    {
        QStringList out;
        // Row 0 holds the headings, so entry 0 of the list is grid row 1.
        for (int r = 1; r < window->TableGrid->rowCount(); ++r)
            out << (window->TableGrid->item(r, column) ? window->TableGrid->item(r, column)->text() : QString());
        return out;
    }
    // The two sides differ in length and the shorter one is padded with empty cells, which are
    // dropped here. A "0" stays, as it is the number of an expanded line or an account.
    QStringList Numbers(int column)
    {
        QStringList out = Column(column);
        out.removeAll(QString());
        return out;
    }

    std::unique_ptr<TFrmBlsPlMarking> window;
};

TEST_F(BlsPlMarkingWindowTest, ExpandAndCollapseRenumberTheSchedules)
{
    TFrmBlsPlMarking *w = Open(Statement::BalanceSheet);
    EXPECT_EQ(w->windowTitle(),
              QStringLiteral("Balance Sheet Marking     [+] - Expand     [-] - Collapse     [a] - Account"));
    EXPECT_EQ(w->TableGrid->rowCount(), 1) << "no layout stored yet";
    Click(w->btnDefault);
    EXPECT_EQ(Column(1), (QStringList{"[+] Capital Account", "[+] Loans", "[+] Current Liabilities"}));
    EXPECT_EQ(Numbers(2), (QStringList{"1", "2", "3"}));
    // The numbering runs on from the left side to the right: three liability groups take 1 to 3,
    // so the assets start at 4.
    EXPECT_EQ(Numbers(6), (QStringList{"4", "5"}));
    EXPECT_EQ(w->TableGrid->item(0, 1)->text(), QStringLiteral("Liabilities"));

    DoubleClickCell(2, 1);
    EXPECT_EQ(Column(1), (QStringList{"[+] Capital Account", "[-] Loans", "[+]  Secured Loans", "[a]  Loan A",
                                      "[a]  Loan B", "[+] Current Liabilities"}));
    // Expanded Loans gives up its number and Secured Loans takes 2, while accounts get 0. The
    // count of numbered lines is unchanged, so the assets keep 4 and 5.
    EXPECT_EQ(Column(2), (QStringList{"1", "0", "2", "0", "0", "3"}));
    EXPECT_EQ(Numbers(6), (QStringList{"4", "5"}));
    EXPECT_EQ(w->TableGrid->currentRow(), 2) << "the current cell returns to the toggled line";
    EXPECT_EQ(Texts("select LIABID, LSCHNO, LMARK from BLSTABLE where LIABID = 120"), QStringList{"120|0|C"});
    EXPECT_TRUE(Stored("BLSTABLE").filter("DIFF IN OPENING").isEmpty()) << "no fixed lines while marking";

    // Enter toggles too: collapsing gives the line 2 and the old line 3 the number 3 again.
    ClickCell(2, 1);
    // The key acts on the current cell, so the click on Loans before it is needed.
    QTest::keyClick(w->TableGrid, Qt::Key_Return);
    EXPECT_EQ(Column(1), (QStringList{"[+] Capital Account", "[+] Loans", "[+] Current Liabilities"}));
    EXPECT_EQ(Numbers(2), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Numbers(6), (QStringList{"4", "5"}));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(" / ").toStdString();
}

TEST_F(BlsPlMarkingWindowTest, RenumberingCarriesIntoTheStoredSchedules)
{
    TFrmBlsPlMarking *w = Open(Statement::BalanceSheet);
    Click(w->btnDefault);
    Click(w->closebtn);
    EXPECT_FALSE(w->isVisible());
    // The schedule lists accounts, not subgroups: Bank Loan, 122, lies in Secured Loans but
    // appears under Loans, 120, the line shown. Cash is listed although it is not shown in
    // reports.
    EXPECT_EQ(Schedules(), (QStringList{"140|4|a|141", "150|5|a|151", "110|1|l|111", "120|2|l|122", "120|2|l|123",
                                        "120|2|l|124", "130|3|l|131"}));
    EXPECT_EQ(Stored("BLSTABLE").size(), 5) << "the closing layout has its fixed lines";

    // Set Default is not clicked again: the reopened window has to start from the layout stored by
    // the close.
    w = Open(Statement::BalanceSheet);
    DoubleClickCell(1, 1); // Capital Account into its one account
    EXPECT_EQ(Column(2), (QStringList{"0", "0", "1", "2"}));
    EXPECT_EQ(Numbers(6), (QStringList{"3", "4"}));
    // The schedules follow the toggle at once, without a close: Capital Account drops to 0 and the
    // later lines move up by one, the assets from 4 and 5 to 3 and 4.
    EXPECT_EQ(Schedules(), (QStringList{"140|3|a|141", "150|4|a|151", "110|0|l|111", "120|1|l|122", "120|1|l|123",
                                        "120|1|l|124", "130|2|l|131"}));
}

TEST_F(BlsPlMarkingWindowTest, RefusalsAndCellsThatDoNothing)
{
    // A row without a status and one without a level: shown as accounts, never expanded.
    Node(132, "Odd Row", 130, "NULL", "l");
    Node(133, "Below Odd", 132, "a", "l");
    Node(134, "No Level", 130, "g", "l", "T", true);
    TFrmBlsPlMarking *w = Open(Statement::BalanceSheet);
    Click(w->btnDefault);
    const QStringList layout = Stored("BLSTABLE");

    DoubleClickCell(2, 5); // Current Assets: its only child is not shown in reports
    EXPECT_EQ(dialogs.texts(), QStringList{"No Child to Expand/Collapse"});
    EXPECT_EQ(Stored("BLSTABLE"), layout);

    dialogs.clear();
    DoubleClickCell(3, 5); // an empty cell
    // Only the name columns toggle; column 2 holds the schedule numbers.
    DoubleClickCell(1, 2); // a schedule cell
    ClickCell(1, 1);
    Click(w->UpBtn);       // the first line
    ClickCell(3, 1);
    Click(w->DownBtn);     // the last line
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(" / ").toStdString();
    EXPECT_EQ(Stored("BLSTABLE"), layout);

    // The grid now reads Capital Account, Loans, Secured Loans, Loan A, Loan B, Current
    // Liabilities in rows 1 to 6, the positions that the clicks below count on.
    DoubleClickCell(2, 1); // Loans
    ClickCell(2, 1);
    Click(w->UpBtn);
    ClickCell(3, 1); // Secured Loans below Loans, a level higher
    Click(w->UpBtn);
    ClickCell(1, 1); // Capital Account above the expanded Loans
    Click(w->DownBtn);
    // One text for each of the three moves, in order: an expanded line moved itself, a level 3
    // line against a level 2 line, and a line moved past an expanded one. Since no move succeeded,
    // the row numbers above still hold.
    EXPECT_EQ(dialogs.texts(), (QStringList{"Not Possible to Move the Record having Child",
                                            "Source Level and Target Level Not Same ! Not Possible to Move",
                                            "Not Possible to Move the Record having Child"}));
    ClickCell(4, 1); // Loan A down past Loan B: both keep their numbers
    Click(w->DownBtn);
    EXPECT_EQ(Column(1).mid(3, 2), (QStringList{"[a]  Loan B", "[a]  Loan A"}));
    EXPECT_EQ(w->TableGrid->currentRow(), 5) << "the current row follows the moved line";

    dialogs.clear();
    DoubleClickCell(6, 1); // Current Liabilities: Creditors, the row without a status, the row without a level
    // Level 3 names are indented by one more space than level 2 names; the row without a level has
    // no such indent.
    EXPECT_EQ(Column(1).mid(6), (QStringList{"[a]  Creditors", "[a]  Odd Row", "[a] No Level"}));
    const QStringList expanded = Stored("BLSTABLE");
    DoubleClickCell(8, 1);
    // No Level has the group status "g" in MASTER, so its missing level alone makes it an account
    // here.
    DoubleClickCell(9, 1);
    EXPECT_EQ(Stored("BLSTABLE"), expanded);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(" / ").toStdString();
}

TEST_F(BlsPlMarkingWindowTest, HidingGroupsAndShowingThemAgain)
{
    // A group without accounts, since a group that has some is refused, as the attempt on Loans
    // shows.
    Node(160, "Suspense", 6, "g", "a");
    TFrmBlsPlMarking *w = Open(Statement::BalanceSheet);
    Click(w->btnDefault);
    EXPECT_EQ(Column(5), (QStringList{"[+] Fixed Assets", "[+] Current Assets", "[+] Suspense"}));
    const QStringList layout = Stored("BLSTABLE");

    DoubleClickCell(2, 1); // Loans, then its account Loan A
    ClickCell(4, 1);
    Click(w->HideBtn);
    EXPECT_EQ(dialogs.texts(), QStringList{"Can Not Hide Account(s)"});
    // The refused hide also collapses Loans again, so Loans is still row 2 and the next click
    // finds it there.
    EXPECT_EQ(Stored("BLSTABLE"), layout) << "the layout is back to the default";

    dialogs.clear();
    ClickCell(2, 1);
    Click(w->HideBtn);
    EXPECT_EQ(dialogs.texts(), QStringList{"Can Not Hide the Group(s) Having Account(s)"});
    EXPECT_EQ(Texts("select DISPLAYINREPORTS from MASTER where MASTERID = 120"), QStringList{"T"});

    dialogs.clear();
    ClickCell(3, 5);
    Click(w->HideBtn);
    EXPECT_TRUE(dialogs.texts().isEmpty());
    // The left side still has three lines, so the hidden group leaves an empty cell and not a
    // shorter column.
    EXPECT_EQ(Column(5), (QStringList{"[+] Fixed Assets", "[+] Current Assets", ""}));
    EXPECT_EQ(Texts("select DISPLAYINREPORTS from MASTER where MASTERID = 160"), QStringList{"F"});

    Click(w->UnHideBtn);
    EXPECT_EQ(Column(5), (QStringList{"[+] Fixed Assets", "[+] Current Assets", "[+] Suspense"}));
    // Un-hide works on the whole of MASTER: Cash, which the fixture stores with "F", is shown as
    // well, not just Suspense.
    EXPECT_EQ(Texts("select count(*) from MASTER where DISPLAYINREPORTS <> 'T'"), QStringList{"0"});
}

TEST_F(BlsPlMarkingWindowTest, TradingFlagsTypedIntoTheirColumn)
{
    TFrmBlsPlMarking *w = Open(Statement::IncomeStatement);
    EXPECT_EQ(w->windowTitle(),
              QStringLiteral("Profit and Loss Marking     [+] - Expand     [-] - Collapse     [a] - Account"));
    Click(w->btnDefault);
    EXPECT_EQ(Column(1), (QStringList{"[+] Purchases", "[+] Indirect Expenses"}));
    EXPECT_EQ(Column(5), (QStringList{"[+] Sales", "[+] Other Income"})) << "the row 103 is left out";
    EXPECT_FALSE(w->TableGrid->isColumnHidden(3));

    // Rent becomes row 3 through this, which gives the test both an expanded group and an account
    // to type on.
    DoubleClickCell(2, 1); // Indirect Expenses expanded: no flag on it, nor on its account Rent
    ClickCell(2, 3);
    QTest::keyClicks(w->TableGrid, "t");
    ClickCell(3, 3);
    QTest::keyClicks(w->TableGrid, "t");
    EXPECT_EQ(Column(3), (QStringList{"False", "False", "False"}));
    ClickCell(1, 3); // Purchases, a collapsed level-2 group
    // The "x" is ignored and the capital "T" works like a small one.
    QTest::keyClicks(w->TableGrid, "xT");
    ClickCell(1, 7); // Sales: set, then taken back
    QTest::keyClicks(w->TableGrid, "tf");
    EXPECT_EQ(Column(3), (QStringList{"True", "False", "False"}));
    // The right side has two lines against three on the left, hence the empty last cell.
    EXPECT_EQ(Column(7), (QStringList{"False", "False", ""}));

    // Typing changed only the grid so far; expanding Sales saves the layout and carries the flags
    // into the tables with it.
    DoubleClickCell(1, 5); // the next save stores the flags: Purchases opens the trading account
    EXPECT_EQ(Texts("select EXPID, ETRADING_OR_MFG from TRADING where EXPID > 77"), QStringList{"210|T"});
    // With Purchases moved to TRADING, the profit and loss table begins with the gross result
    // line.
    EXPECT_EQ(Texts("select EXPNAME from PLSTABLE order by PLSTABLEID").first(), QStringLiteral("GROSS LOSS"));
    EXPECT_EQ(Column(5), (QStringList{"[-] Sales", "[a]  Local Sales", "[+] Other Income"}));

    Click(w->closebtn);
    EXPECT_EQ(Texts("select EXPID, ETRADING_OR_MFG from TRADING where EXPID > 77"), QStringList{"210|T"});
    // Indirect Expenses and Sales, expanded, lost their numbers; Other Income went on from Sales' number.
    EXPECT_EQ(Schedules(), (QStringList{"210|1|e|211", "240|2|i|241"}));
}

TEST_F(BlsPlMarkingWindowTest, FailedCloseKeepsEveryTableAndShowsTheStoredLayout)
{
    TFrmBlsPlMarking *w = Open(Statement::BalanceSheet);
    Click(w->btnDefault);
    // This first close fills the schedules, so that the comparison after the failure is made
    // against real rows and not an empty table.
    Click(w->closebtn);
    w = Open(Statement::BalanceSheet);
    // Expanding Loans makes the stored layout differ from the default, so a fall back to the
    // default would be noticed.
    DoubleClickCell(2, 1);
    const QStringList layout = Stored("BLSTABLE"), schedules = Schedules();
    const QStringList grid = Column(1);
    // The hook throws once the final layout has been written, the point at which an incomplete
    // undo would leave fixed lines in BLSTABLE or altered schedules.
    w->Engine().AfterFinalLayout = [] { throw Exception(QStringLiteral("disk full")); };
    Click(w->closebtn);
    EXPECT_EQ(dialogs.texts(), QStringList{"disk full"});
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Stored("BLSTABLE"), layout);
    EXPECT_EQ(Schedules(), schedules);
    // The grid is compared as well as the tables, since it must go back to the marking layout with
    // them.
    EXPECT_EQ(Column(1), grid);
    EXPECT_TRUE(Stored("BLSTABLE").filter("DIFF IN OPENING").isEmpty());

    // The same window is closed again without being reopened, which shows that the failure left it
    // usable.
    w->Engine().AfterFinalLayout = nullptr;
    Click(w->closebtn);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Stored("BLSTABLE").filter("DIFF IN OPENING").size(), 2);
}

TEST_F(BlsPlMarkingWindowTest, DispatcherOpensTheWindowModallyAndItRenders)
{
    RegisterAccountingHandlers();
    EXPECT_TRUE(HasOptionHandler(QStringLiteral("ShowBalanceSheetMarking")));
    EXPECT_TRUE(HasOptionHandler(QStringLiteral("ShowPLMarking")));
    EXPECT_TRUE(HasOptionHandler(QStringLiteral("ShowTrialBalanceMarking")));
    EXPECT_TRUE(HasOptionHandler(QStringLiteral("ShowVerticalBalanceSheetMarking")));
    EXPECT_TRUE(HasOptionHandler(QStringLiteral("ShowTreeSetup")));
    EXPECT_TRUE(HasOptionHandler(QStringLiteral("ShowRenumbering")));
    ModalDriver driver;
    bool seen = false;
    // The action is set before the window is opened, because the call that opens it returns only
    // when the window has closed.
    driver.When([&](QDialog *d) {
        auto *w = qobject_cast<TFrmBlsPlMarking *>(d);
        // A failed assertion leaves only this lambda, not the test; "seen" then stays false and is
        // checked after the call.
        ASSERT_TRUE(w);
        seen = true;
        EXPECT_EQ(w->size(), QSize(749, 424));
        EXPECT_EQ(w->BottomPanel->height(), 36);
        QTest::mouseClick(w->btnDefault, Qt::LeftButton);
        SaveAndCheck(w, QStringLiteral("BlsPlMarking.png"));
        // Closing is part of the action: it ends the modal call and writes the final layout whose
        // five rows are counted below.
        QTest::mouseClick(w->closebtn, Qt::LeftButton);
    });
    ShowBalanceSheetMarking();
    EXPECT_TRUE(seen);
    EXPECT_EQ(Stored("BLSTABLE").size(), 5);

    seen = false;
    driver.When([&](QDialog *d) {
        // The second window is told by its object name and its button is found by name, so no cast
        // to its class is needed.
        seen = d->objectName() == u"Tfrmtbmarking";
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    });
    ShowVerticalBalanceSheetMarking();
    EXPECT_TRUE(seen);
    // The handlers were registered outside the fixture, so they are removed here and do not carry
    // over into other tests.
    ClearOptionHandlers();
}

} // namespace
