// The report tree set-up: the type letters from its TREESETUP row, Mark/Unmark and the type menu on the rows of
// the tree table, each change under the record lock on the table's name, and order mode with the line picker.
#include "accounting/tests/TreeTableFixture.h"
#include "accounting/ui/UDataTreeEX.h"
#include "accounting/ui/UTreeSetUpWindow.h"
#include "entry/tests/ModalDriver.h"
#include "foundation/uConnection.h"
#include "foundation/uDispatch.h"
#include "testing/AgentProcess.h"

#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Holds one set-up window over the RPTTREE table of the base fixture and clicks its rows by name,
// which works because the twelve names there are distinct.
class TreeSetUpTest : public TreeTableTest
{
protected:
    // The window is destroyed before the base fixture takes down what it works on. The connection
    // limits outlive a test, so they go back to their defaults in case a test shortened them.
    void TearDown() override
    {
        window.reset();
        ConnectionLimits() = TConnectionLimits();
        TreeTableTest::TearDown();
    }
    // A further call destroys the window of the call before, so pointers from an earlier Open must
    // not be used after it. The window is shown and exposed first because row positions are only
    // meaningful once the table is laid out.
    TfrmTreeSetup *Open(const QString &option)
    {
        window = std::make_unique<TfrmTreeSetup>();
        EXPECT_TRUE(window->Setup(option));
        window->resize(600, 500);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window.get();
    }
    // Gives the middle of the first column in the viewport's coordinates. An unknown name records
    // a failure and answers the point (0, 0), so the test runs on but is reported as failed.
    QPoint RowCentre(const QString &name)
    {
        TDataTreeEx *t = window->Tree;
        for (int r = 0; r < t->RowCount(); ++r)
            if (t->Field(r, "MNAME") == name)
                return t->TreeGrid->visualRect(t->TreeGrid->model()->index(r, 0)).center();
        ADD_FAILURE() << name.toStdString();
        return {};
    }
    void ClickRow(const QString &name, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(window->Tree->TreeGrid->viewport(), button, {}, RowCentre(name));
    }
    // The position is worked out again after the first click, so a table that scrolls on selection
    // still gets the double click on the right row.
    void DoubleClickRow(const QString &name)
    {
        ClickRow(name);
        QTest::mouseDClick(window->Tree->TreeGrid->viewport(), Qt::LeftButton, {}, RowCentre(name));
    }
    // Counts the locks on any table, so 0 means that none is held at all.
    int Locks() { return Texts("select count(*) from RECORDLOCKS").value(0).toInt(); }

    std::unique_ptr<TfrmTreeSetup> window;
};

// Blanks between the letters don't count, so the first string gives G, S and T. There are four
// descriptions for three letters, and the surplus one stays with T, comma included.
TEST_F(TreeSetUpTest, TypeListFromTheLetters)
{
    const QList<TTreeSetup> types = TTreeSetUp::TypeList(" G S  T ", "General,Special,Third,Extra");
    ASSERT_EQ(types.size(), 3);
    EXPECT_EQ(types[0].Code + types[1].Code + types[2].Code, QStringLiteral("GST"));
    EXPECT_EQ(types[1].Description, QStringLiteral("Special"));
    EXPECT_EQ(types[2].Description, QStringLiteral("Third,Extra")) << "the last letter takes the rest";
}

TEST_F(TreeSetUpTest, MarkingRulesOnTheRows)
{
    struct Case
    {
        const char *why;
        QStringList before; // "id=type" set before
        // Runs the step and answers its message, which is empty when the change was accepted.
        std::function<QString(TTreeSetUp &)> act;
        QStringList types;  // RTYPE in tree order, names left out: Assets, Current, Cash, Banks, Bank One,
                            // Bank Two, Fixed, Land, Liabilities, Empty, Capital, Equity
        QString message;
    };
    // Binds an id into a step for the table below. The id is captured by value because the outer
    // call has ended by the time the step runs.
    auto mark = [](double id) { return [id](TTreeSetUp &s) { return s.MarkUnmark(id); }; };
    // In the third case Current is S and Bank One G. Unmarking Current makes it x, its direct
    // children Cash and Banks take S, and Bank One, one level deeper, loses its G. In the second
    // case the S moves the other way, from Banks up to Current.
    const Case cases[] = {
        {"a group whose descendants are all x takes the default type", {}, mark(1011),
         {"x", "G", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x"}, {}},
        {"a group with a marked subgroup takes its type and turns it x", {"1112=S"}, mark(1011),
         {"x", "S", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x"}, {}},
        {"unmarking gives each direct child the group's type and deeper rows x", {"1011=S", "1121=G"}, mark(1011),
         {"x", "x", "S", "S", "x", "x", "x", "x", "x", "x", "x", "x"}, {}},
        {"an account is not unmarked", {"1111=G"}, mark(1111),
         {"x", "x", "G", "x", "x", "x", "x", "x", "x", "x", "x", "x"}, "Cannot unmark an a/c"},
        {"a childless group", {}, mark(1021), {"x", "x", "x", "x", "x", "x", "x", "x", "x", "G", "x", "x"}, {}},
        {"the type a row has already changes nothing", {"1011=S"}, [](TTreeSetUp &s) { return s.SetType(1011, "S"); },
         {"x", "S", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x"}, {}},
        {"another type", {"1011=S"}, [](TTreeSetUp &s) { return s.SetType(1011, "G"); },
         {"x", "G", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // The cases share one table, so both columns that marking writes are reset. GRPID matters
        // too, since it would otherwise carry the ids of the case before.
        Exec("update RPTTREE set RTYPE = 'x', GRPID = NULL");
        for (const QString &b : c.before)
            Exec("update RPTTREE set RTYPE = :t where RPTTREEid = :id",
                 {{"t", b.section('=', 1)}, {"id", b.section('=', 0, 0).toLongLong()}});
        // Loaded after the rows are prepared, so the set-up starts from the types of this case.
        // The name has other letter case and outer blanks than the stored ACCOUNT GROUPING and
        // must still be found.
        TTreeSetUp setup;
        ASSERT_TRUE(setup.Load(" account grouping "));
        EXPECT_EQ(c.act(setup), c.message);
        QStringList types;
        for (const QString &row : Types())
            types << row.section('|', 1);
        EXPECT_EQ(types, c.types);
        // Checked for each case, so the lock must also be gone after the refused unmarking and
        // after the change to the type already set.
        EXPECT_EQ(Locks(), 0);
    }
}

TEST_F(TreeSetUpTest, GroupFieldGetsTheMarkedIdOrTheRowsOwn)
{
    TTreeSetUp setup;
    ASSERT_TRUE(setup.Load("ACCOUNT GROUPING"));
    // The first call marks Current, and its id 1011 goes to itself and the four rows below it. The
    // second call finds it marked and unmarks it, after which each of the five rows holds its own
    // id.
    setup.MarkUnmark(1011);
    EXPECT_EQ(Groups().mid(1, 5), (QStringList{"Current|1011", "Cash|1011", "Banks|1011", "Bank One|1011",
                                               "Bank Two|1011"}));
    setup.MarkUnmark(1011);
    EXPECT_EQ(Groups().mid(1, 5), (QStringList{"Current|1011", "Cash|1111", "Banks|1112", "Bank One|1121",
                                               "Bank Two|1122"}));
}

TEST_F(TreeSetUpTest, WindowMarksByDoubleClickAndTypesByThePopUpMenu)
{
    RegisterTreeSetupHandler();
    EXPECT_TRUE(HasOptionHandler("ShowTreeSetup"));
    // The handler was registered just to see that its name is known. The table of handlers is
    // shared, so it is emptied again, and the window is opened directly.
    ClearOptionHandlers();
    TfrmTreeSetup *w = Open("Account Grouping");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Account Grouping"));
    EXPECT_TRUE(w->SetType->isVisible());
    EXPECT_FALSE(w->SetType->isEnabled());
    EXPECT_FALSE(w->Tree->TreeGrid->isColumnHidden(1));

    DoubleClickRow("Current");
    EXPECT_EQ(Texts("select RTYPE from RPTTREE where RPTTREEid = 1011"), QStringList{"G"});
    EXPECT_EQ(w->Tree->StatusText(1), QStringLiteral("General")) << "the status column shows the description";
    EXPECT_EQ(w->Tree->Field(w->Tree->CurrentRow(), "MNAME"), QStringLiteral("Current")) << "back on the row";
    EXPECT_EQ(Locks(), 0);

    ClickRow("Current", Qt::RightButton);
    ASSERT_TRUE(w->TypeMenu->isVisible());
    // The menu's actions are found by object name, which is the type letter. The check mark must
    // stand on G, the type the double click gave the row.
    QAction *special = w->TypeMenu->findChild<QAction *>("S");
    ASSERT_TRUE(special);
    EXPECT_TRUE(w->TypeMenu->findChild<QAction *>("G")->isChecked());
    EXPECT_FALSE(special->isChecked());
    QTest::mouseClick(w->TypeMenu, Qt::LeftButton, {}, w->TypeMenu->actionGeometry(special).center());
    EXPECT_EQ(Texts("select RTYPE from RPTTREE where RPTTREEid = 1011"), QStringList{"S"});

    // Cash is x, as marking Current gives no type to the rows below it, so the right click has
    // nothing to change and opens no menu.
    ClickRow("Cash", Qt::RightButton);
    EXPECT_FALSE(w->TypeMenu->isVisible()) << "no menu on a row without a type";
    ClickRow("Cash");
    QTest::mouseClick(w->Search, Qt::LeftButton);
    EXPECT_TRUE(w->Tree->SearchVisible());
}

TEST_F(TreeSetUpTest, OneLetterHidesSetTypeAndBadSetUpsShowNoTree)
{
    // The three rows differ in what is wrong or reduced: a single type letter, a group field that
    // RPTTREE lacks, and a document type ZZ without a tree definition.
    SetUpRow("ONE TYPE", "One", "", "F", "", "G", "General", "MNAME,RTYPE");
    SetUpRow("BAD FIELD", "Bad", "NOSUCH", "F", "", "G S", "General,Special", "MNAME,RTYPE");
    SetUpRow("NO TREE", "No tree", "", "F", "", "G S", "General,Special", "MNAME,RTYPE", "ZZ");
    TfrmTreeSetup *w = Open("one type");
    EXPECT_FALSE(w->SetType->isVisible());
    EXPECT_EQ(w->TypeMenu->actions().size(), 1);

    w = Open("bad field");
    EXPECT_EQ(dialogs.texts(), QStringList{"Unknown column RPTTREE.NOSUCH"});
    EXPECT_FALSE(w->Tree);
    const QStringList before = Types();
    // Tree is null here, so both buttons have to do nothing rather than reach for a current row.
    QTest::mouseClick(w->MarkUnmark, Qt::LeftButton);
    QTest::mouseClick(w->Search, Qt::LeftButton);
    EXPECT_EQ(Types(), before);

    dialogs.clear();
    w = Open("no tree");
    EXPECT_FALSE(w->Tree);
    QTest::mouseClick(w->MarkUnmark, Qt::LeftButton);
    // Unlike the unknown column, a missing tree definition is passed over in silence, both at
    // opening and at the click.
    EXPECT_TRUE(dialogs.texts().isEmpty());

    // Uses a window of its own because Open expects Setup to succeed.
    TfrmTreeSetup none;
    EXPECT_FALSE(none.Setup("no such option"));
}

TEST_F(TreeSetUpTest, OrderModeOpensThePickerForAccountsUnderTheLock)
{
    SetUpRow("VERTICAL ORDER", "Order", "", "T", "CATEGORY", "A B", "First,Second", "MNAME,RTYPE");
    TfrmTreeSetup *w = Open("Vertical Order");
    EXPECT_EQ(w->SetType->text(), QStringLiteral("&Reorder"));
    const QStringList before = Types();
    ClickRow("Current");
    QTest::mouseClick(w->MarkUnmark, Qt::LeftButton); // a group: nothing
    EXPECT_EQ(Types(), before);

    ModalDriver driver;
    // Starts at -1 so that a picker that never opened can be told from one that opened without a
    // lock.
    int locksWhileOpen = -1;
    QString picker;
    // Set before the click, because the picker is modal and the code after the click runs only
    // once it has closed. The lock count therefore has to be taken from inside the callback.
    driver.When([&](QDialog *d) {
        picker = d->objectName() + "|" + d->windowTitle();
        locksWhileOpen = Locks();
    });
    ClickRow("Cash");
    QTest::mouseClick(w->MarkUnmark, Qt::LeftButton);
    EXPECT_EQ(picker, QStringLiteral("Tfrmvbplist|Vertical Balance Sheet Lists"));
    EXPECT_EQ(locksWhileOpen, 1) << "the lock is held while the picker is open";
    EXPECT_EQ(Locks(), 0) << "and released afterwards";
    EXPECT_EQ(Types(), before);
}

TEST_F(TreeSetUpTest, ALockHeldElsewhereRefusesTheChange)
{
    // The lock is taken by another process, as a second workstation would do it. A reply such as
    // "ok 17" carries the lock's number, and "ok 0" means that none was obtained.
    AgentProcess agent(QStringLiteral(KORVEX_AGENT));
    ASSERT_EQ(agent.Ask("connect " + inst.CompanyFile("ACME")), "ok");
    ASSERT_EQ(agent.Ask("claim").left(2), "ok");
    const QString lock = agent.Ask("lock RPTTREE");
    ASSERT_TRUE(lock.startsWith("ok ") && lock != "ok 0") << lock.toStdString();
    // Three attempts with a pause of 1 ms let the refusal come quickly instead of after the
    // default waiting time.
    ConnectionLimits().LockAttempts = 3;
    ConnectionLimits().LockPauseMs = 1;

    TfrmTreeSetup *w = Open("account grouping");
    const QStringList before = Types();
    DoubleClickRow("Current");
    EXPECT_EQ(dialogs.texts(), QStringList{"The tree is being changed at another workstation. Try again."});
    EXPECT_EQ(Types(), before);
    EXPECT_EQ(Groups().filter("1011").size(), 0);

    // mid(3) cuts off "ok " and leaves the number to release. The same double click must then
    // succeed in the same window, so the refusal has left it usable.
    ASSERT_EQ(agent.Ask("unlock " + lock.mid(3)), "ok");
    dialogs.clear();
    DoubleClickRow("Current");
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_EQ(Texts("select RTYPE from RPTTREE where RPTTREEid = 1011"), QStringList{"G"});
}

} // namespace
