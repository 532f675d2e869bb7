// The trial-balance marks: building the tree from the rows, the marking rules, the rewrite of TrialBalance, and
// the window with its search, OK and Cancel, and the vertical mode that opens the line picker.
#include "accounting/tests/AccountingFixture.h"
#include "accounting/ui/uTBMarkingWindow.h"
#include "accounting/ui/uVBPListsWindow.h"
#include "docstore/uUpdateReportDef.h"
#include "entry/tests/ModalDriver.h"
#include "foundation/CurrentValues.h"
#include "foundation/uDebugForm.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The tree of these tests, after the company's own first row:
//   300 Ledger: 310 Group One (311 Alpha, 312 Beta), 320 Group Two (321 GAMMA), 330 Empty Group,
//               340 Loan Account
class TBMarkingTest : public AccountingTest
{
protected:
    // Replaces the base fixture's accounts, all but row 1, with a small known tree; a parent is
    // always added before its children. The last argument matters in vertical mode: "l" accounts
    // get balance sheet lines, "e" and "A" accounts get profit and loss lines.
    void SetUp() override
    {
        AccountingTest::SetUp();
        Exec("delete from MASTER where MASTERID <> 1");
        Node(300, "Ledger", 0, "g", "l");
        Node(310, "Group One", 300, "g", "l");
        Node(311, "Alpha", 310, "a", "l");
        Node(312, "Beta", 310, "a", "l");
        Node(320, "Group Two", 300, "g", "l");
        Node(321, "GAMMA", 320, "a", "e");
        Node(330, "Empty Group", 300, "g", "l");
        Node(340, "Loan Account", 300, "a", "A");
    }
    // The window goes first, while everything the base fixture set up for it still exists.
    void TearDown() override
    {
        window.reset();
        AccountingTest::TearDown();
    }
    // Answers the index of the first node with this shown text, which has no leading blanks even
    // where the stored name has them. A missing name fails the test and answers -1.
    static int Find(const TTBMarking &m, const QString &name)
    {
        for (int k = 0; k < m.Nodes.size(); ++k)
            if (m.Nodes[k].Text == name)
                return k;
        ADD_FAILURE() << "no node " << name.toStdString();
        return -1;
    }
    // Sets the flags directly, without the marking rules, so a test can start from any state.
    // Nodes not named lose their mark, including marks just loaded from the table.
    static void SetMarks(TTBMarking &m, const QStringList &names)
    {
        for (TTBNode &n : m.Nodes)
            n.Marked = names.contains(n.Text);
    }
    // The names come out in node order, not in the order of marking, so expected lists must follow
    // the tree.
    static QStringList Marks(const TTBMarking &m)
    {
        QStringList out;
        for (const TTBNode &n : m.Nodes)
            if (n.Marked)
                out << n.Text;
        return out;
    }
    QStringList TrialBalance()
    {
        return Texts("select MASTERID, MNAME, GROUPID from TRIALBALANCE order by TRIALBALANCEID");
    }

    // Shows a new window and destroys the one before it, so a pointer from an earlier call must be
    // replaced by the new one. The fixture keeps ownership. Waiting for the exposure matters
    // because the mouse helpers need a window that is laid out.
    Tfrmtbmarking *Open(bool vertical)
    {
        window = std::make_unique<Tfrmtbmarking>(vertical);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window.get();
    }
    // Searches all levels for the exact name and answers null when there is none. A name found
    // more than once fails the test, so names must be unique in the tree.
    QTreeWidgetItem *Item(const QString &name)
    {
        const QList<QTreeWidgetItem *> found = window->AccTree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << name.toStdString();
        return found.value(0);
    }
    // Clicks once and then double-clicks at the centre of the item's row. The item must be
    // visible, since an item below a collapsed parent has no rectangle to aim at.
    void DoubleClick(QTreeWidgetItem *item)
    {
        const QPoint at = window->AccTree->visualItemRect(item).center();
        QTest::mouseClick(window->AccTree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(window->AccTree->viewport(), Qt::LeftButton, {}, at);
    }
    QStringList Checked()
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(window->AccTree); *it; ++it)
            if ((*it)->checkState(0) == Qt::Checked)
                out << (*it)->text(0);
        return out;
    }

    std::unique_ptr<Tfrmtbmarking> window;
};

// The rule goes by position in the tree and not by parentage. With Group One and Empty Group
// marked, GAMMA goes to 310 although its parent is Group Two, and Loan Account goes to 330
// although it is a sibling of Empty Group.
TEST_F(TBMarkingTest, OkWritesEveryAccountUnderTheLastMarkedGroupBeforeIt)
{
    struct Case
    {
        const char *why;
        QStringList marks, rows;
    };
    const Case cases[] = {
        {"G1 marked with A1 and A2, then G2 unmarked with A3: A3 too under G1; unmarked groups write nothing",
         {"Group One"},
         {"310|Group One|0", "311|Alpha|310", "312|Beta|310", "321|GAMMA|310", "340|Loan Account|310"}},
        {"a marked account has group 0 and does not become the current group",
         {"Group One", "GAMMA"},
         {"310|Group One|0", "311|Alpha|310", "312|Beta|310", "321|GAMMA|0", "340|Loan Account|310"}},
        {"a later marked group takes over", {"Group One", "Empty Group"},
         {"310|Group One|0", "311|Alpha|310", "312|Beta|310", "321|GAMMA|310", "330|Empty Group|0",
          "340|Loan Account|330"}},
        {"no marks: every account with group 0", {},
         {"311|Alpha|0", "312|Beta|0", "321|GAMMA|0", "340|Loan Account|0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TTBMarking m;
        m.Load();
        // From the second case on, Load has already set marks from the rows of the case before;
        // this call overwrites them.
        SetMarks(m, c.marks);
        // The table is not emptied between the cases, so the comparison also shows that a save
        // replaces the old rows.
        m.Save();
        EXPECT_EQ(TrialBalance(), c.rows);
        // Every written row must carry a tree code as well; the rows compared above do not show
        // that column.
        EXPECT_EQ(Texts("select count(*) from TRIALBALANCE where MTREEID is null or MTREEID = ''"), QStringList{"0"});
    }
}

// Each case sets the marks directly, makes one click and compares all marks with the message.
// GAMMA, for example, keeps its mark when Group One is marked, because it lies below Group Two.
TEST_F(TBMarkingTest, MarkingRules)
{
    struct Case
    {
        const char *why;
        QStringList before;
        const char *click; // a node's name, or "" for Mark All Accounts
        QStringList after;
        QString message;
    };
    const Case cases[] = {
        {"a marked childless group only unmarks", {"Empty Group"}, "Empty Group", {}, {}},
        {"a marked group with children passes its mark to its direct children", {"Ledger"}, "Ledger",
         {"Group One", "Group Two", "Empty Group", "Loan Account"}, {}},
        {"marking a group clears its descendants", {"Alpha", "Beta", "GAMMA"}, "Group One", {"Group One", "GAMMA"}, {}},
        {"a node below a marked group is refused", {"Group One"}, "Alpha", {"Group One"}, "Parent Marked"},
        {"two levels below a marked group too", {"Ledger"}, "GAMMA", {"Ledger"}, "Parent Marked"},
        {"an unmarked account is marked", {"Group One"}, "GAMMA", {"Group One", "GAMMA"}, {}},
        {"Mark All Accounts: groups unmarked, accounts marked", {"Group One", "Empty Group"}, "",
         {"Alpha", "Beta", "GAMMA", "Loan Account"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TTBMarking m;
        m.Load();
        SetMarks(m, c.before);
        QString message;
        // An empty name selects Mark All Accounts, which answers no text, so the message stays
        // empty for that case.
        if (*c.click)
            message = m.ToggleMark(Find(m, QString::fromLatin1(c.click)));
        else
            m.MarkAllAccounts();
        EXPECT_EQ(Marks(m), c.after);
        EXPECT_EQ(message, c.message);
    }
}

TEST_F(TBMarkingTest, TreeBuiltFromTheRowsAndTheStoredMarks)
{
    // The leading blanks in these two names are deliberate: depth must come from the tree and not
    // from the indentation. Ledger is 0, Group One 1, Beta 2, so Sub Group is 3 and Deep Account
    // 4.
    Node(313, "  Sub Group", 312, "g", "l");   // below Beta, which the rows make a parent
    Node(314, "   Deep Account", 313, "a", "l");
    TTBMarking m;
    m.Load();
    EXPECT_EQ(m.Nodes[Find(m, "Ledger")].Depth, 0);
    EXPECT_EQ(m.Nodes[Find(m, "Beta")].Depth, 2);
    const int sub = Find(m, "Sub Group"), deep = Find(m, "Deep Account");
    EXPECT_EQ(m.Nodes[sub].Depth, 2 + 1) << "the leading blanks of a name do not change its depth";
    EXPECT_EQ(m.Nodes[deep].Depth, 4);
    EXPECT_EQ(m.Nodes[deep].Parent, sub);
    // The node's text is trimmed, but its detail keeps the name exactly as stored.
    EXPECT_EQ(m.Nodes[sub].Detail.Name, QStringLiteral("  Sub Group"));
    EXPECT_TRUE(m.SearchNames().contains(QStringLiteral("Deep Account")));
    const QStringList names = m.SearchNames();
    // The order is that of QString's plain comparison, in which capitals come before small
    // letters.
    EXPECT_TRUE(std::is_sorted(names.cbegin(), names.cend()));

    SetMarks(m, {"Group One", "GAMMA"});
    m.Save();
    TTBMarking again;
    again.Load();
    // The marks come back from the group numbers: only 310 and 321 were stored with group 0, while
    // the other accounts were stored under 310.
    EXPECT_EQ(Marks(again), (QStringList{"Group One", "GAMMA"}));
    EXPECT_EQ(again.Nodes[Find(again, "Deep Account")].Detail.TreeId, m.Nodes[deep].Detail.TreeId);
}

// Loan Account has depth 1, so by its level the new row would have depth 3. The loader must give
// it depth 2 with Loan Account as parent, and trace the row once.
TEST_F(TBMarkingTest, ARowTwoLevelsDeeperIsPlacedOneBelowItsPredecessorAndTraced)
{
    // 350 at level 4 directly after the level-2 account Loan Account: a damaged tree.
    Exec("insert into MASTER (MASTERID, MNAME, MLEVEL, MSTATUS, MALIE, MTREEID) values (350, 'Stray', 4, 'a', 'l', :t)",
         {{"t", Texts("select MTREEID from MASTER where MASTERID = 340").value(0) + "01"}});
    QStringList traced;
    // The path and the trace switch are shared by the whole program, so both are put back after
    // the load for the tests that follow.
    const QString programPath = Current().ProgramPath;
    Current().ProgramPath = inst.BinPath(); // the trace file goes there
    Current().TraceOn = true;
    TTraceProtocol::Instance().SetVisible(true);
    // The callback holds a reference to the local list and must not be called once this test has
    // returned; the reset follows directly after the load.
    TTraceProtocol::Instance().SetLineShown([&](const QString &line) { traced << line; });
    TTBMarking m;
    m.Load();
    TTraceProtocol::Instance().Reset();
    Current().TraceOn = false;
    Current().ProgramPath = programPath;
    const int stray = Find(m, "Stray");
    EXPECT_EQ(m.Nodes[stray].Depth, m.Nodes[Find(m, "Loan Account")].Depth + 1);
    EXPECT_EQ(m.Nodes[stray].Parent, Find(m, "Loan Account"));
    EXPECT_EQ(traced.filter("350").size(), 1) << traced.join('\n').toStdString();
}

// Follows one account through two rules for its group. The layout upkeep stores Delta with group
// 0, and a plain load and save keeps that. Only removing its mark lets the window's rule apply,
// which gives 310.
TEST_F(TBMarkingTest, NewAccountsKeepTheStoreRuleUntilTheNextOk)
{
    TTBMarking m;
    m.Load();
    SetMarks(m, {"Group One"});
    m.Save();
    // An account added below the unmarked Group Two: the layout upkeep looks for its nearest ancestor with a
    // row and finds none (group 0); the window's rule takes the last marked group before it.
    Node(322, "Delta", 320, "a", "l");
    {
        QObject owner;
        TUpdateReportDef def(&owner, db);
        def.Mode = QStringLiteral("new");
        def.NodeId = 322;
        def.ParentId = 320;
        // The update runs inside a transaction opened here, and its row counts only after the
        // commit.
        TransactionGuard tx(*TDatabase::Find(db));
        def.Update();
        tx.Commit();
    }
    EXPECT_EQ(Texts("select GROUPID from TRIALBALANCE where MASTERID = 322"), QStringList{"0"});
    // Group 0 reads as a line of its own: the window shows the account marked, and an OK keeps it so.
    TTBMarking again;
    again.Load();
    EXPECT_EQ(Marks(again), (QStringList{"Group One", "Delta"}));
    again.Save();
    EXPECT_EQ(Texts("select GROUPID from TRIALBALANCE where MASTERID = 322"), QStringList{"0"});
    // Unmarked in the window, the next OK puts it under the last marked group before it.
    again.ToggleMark(Find(again, "Delta"));
    // Delta has no children, so the toggle only removed its mark. Group One is the last marked
    // group before it, hence 310.
    again.Save();
    EXPECT_EQ(Texts("select GROUPID from TRIALBALANCE where MASTERID = 322"), QStringList{"310"});
}

TEST_F(TBMarkingTest, WindowSearchOkAndCancel)
{
    Tfrmtbmarking *w = Open(false);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Trial Balance report setup"));
    EXPECT_EQ(w->size(), QSize(359, 527));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(Item("Alpha")->parent() == Item("Group One"));
    EXPECT_TRUE(Item("Alpha")->isExpanded() || Item("Alpha")->childCount() == 0);
    EXPECT_TRUE(Item("Group One")->isExpanded());

    QTest::mouseClick(w->SearchBox->lineEdit(), Qt::LeftButton);
    // Three small letters must be enough to reach GAMMA, so the search depends neither on the full
    // name nor on its case.
    QTest::keyClicks(w->SearchBox->lineEdit(), "gam");
    QTest::mouseClick(w->sb_findNode, Qt::LeftButton);
    EXPECT_EQ(w->AccTree->currentItem(), Item("GAMMA"));
    EXPECT_TRUE(w->AccTree->hasFocus());

    // Marks the group first, so that the second double-click meets a marked parent and is refused
    // with a message.
    DoubleClick(Item("Group One"));
    DoubleClick(Item("Alpha"));
    EXPECT_EQ(dialogs.texts(), QStringList{"Parent Marked"});
    // In a Qt item view the space bar normally switches a check box, which would get round the
    // marking rules.
    QTest::keyClicks(w->AccTree, " x"); // typed keys do nothing
    EXPECT_EQ(Checked(), QStringList{"Group One"});
    QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(TrialBalance().isEmpty()) << "Cancel writes nothing";

    w = Open(false);
    DoubleClick(Item("Group One"));
    // The same single mark as before, now confirmed with OK, must store the rows known from the
    // save test.
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(TrialBalance(),
              (QStringList{"310|Group One|0", "311|Alpha|310", "312|Beta|310", "321|GAMMA|310", "340|Loan Account|310"}));

    w = Open(false);
    EXPECT_EQ(Checked(), QStringList{"Group One"}) << "the stored marks";
    QTest::mouseClick(w->MarkAccBtn, Qt::LeftButton);
    EXPECT_EQ(Checked(), (QStringList{"Alpha", "Beta", "GAMMA", "Loan Account"}));
}

// The stored rows and the window's marks are made different on purpose, one marked group against
// four marked accounts. After the failure the table must show the first and the window the second,
// so the user can press OK again.
TEST_F(TBMarkingTest, FailedOkKeepsTheTableAndTheWindowWithItsMarks)
{
    TTBMarking m;
    m.Load();
    SetMarks(m, {"Group One"});
    m.Save();
    const QStringList stored = TrialBalance();
    Tfrmtbmarking *w = Open(false);
    QTest::mouseClick(w->MarkAccBtn, Qt::LeftButton);
    // The exception comes after the old rows are deleted, so they can only reappear if the
    // deletion is rolled back.
    w->Engine().AfterDelete = [] { throw Exception(QStringLiteral("disk full")); };
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), QStringList{"disk full"});
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(TrialBalance(), stored);
    EXPECT_EQ(Checked(), (QStringList{"Alpha", "Beta", "GAMMA", "Loan Account"}));
}

TEST_F(TBMarkingTest, VerticalModeAssignsTheChosenLine)
{
    Exec("insert into VERTICALBAL (VERTICALBALANCEID, PARTICULARS) values (10, 'Share Capital')");
    Exec("insert into VERTICALBAL (VERTICALBALANCEID, PARTICULARS) values (20, 'Reserves')");
    // A line without an id cannot be assigned to an account; the expected picker lists below leave
    // it out.
    Exec("insert into VERTICALBAL (VERTICALBALANCEID, PARTICULARS) values (NULL, 'No Line')");
    Exec("insert into VERTICALPL (VERTICALPLID, PARTICULARS) values (7, 'Revenue')");
    Exec("insert into VERTICALPL (VERTICALPLID, PARTICULARS) values (8, 'Cost of Sales')");
    Tfrmtbmarking *w = Open(true);
    ModalDriver driver;

    struct Case
    {
        const char *node;
        QString title;
        QStringList items;
        int choose; // the item double-clicked, -1 to close without a choice
        // The ids expected in MASTER afterwards. A choice fills just one of the two columns, and
        // the text "NULL" stands for an empty one.
        QString vbid, vpid;
    };
    // The choice counts from 0: item 1 for Alpha is Reserves with id 20, item 1 for GAMMA is Cost
    // of Sales with id 8, and item 0 for Loan Account is Revenue with id 7. Beta closes the picker
    // without a choice and keeps both columns empty.
    const Case cases[] = {
        {"Alpha", "Vertical Balance Sheet Lists", {"Share Capital", "Reserves"}, 1, "20", "NULL"},
        {"GAMMA", "Vertical Profit and Loss Lists", {"Revenue", "Cost of Sales"}, 1, "NULL", "8"},
        {"Loan Account", "Vertical Profit and Loss Lists", {"Revenue", "Cost of Sales"}, 0, "NULL", "7"},
        {"Beta", "Vertical Balance Sheet Lists", {"Share Capital", "Reserves"}, -1, "NULL", "NULL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node);
        bool seen = false;
        // The handler must be set before the double-click, because the picker is modal and the
        // click does not return until it is closed.
        driver.When([&](QDialog *d) {
            auto *picker = qobject_cast<Tfrmvbplist *>(d);
            ASSERT_TRUE(picker);
            seen = true;
            EXPECT_EQ(picker->windowTitle(), c.title);
            QStringList items;
            for (int k = 0; k < picker->VBPLists->count(); ++k)
                items << picker->VBPLists->item(k)->text();
            EXPECT_EQ(items, c.items);
            // The picker takes 78 percent of the usable screen height; one pixel of tolerance
            // covers rounding.
            const int height = int(picker->screen()->availableGeometry().height() * 0.78);
            EXPECT_NEAR(picker->height(), height, 1);
            // A double-click where there is no item does nothing and leaves the picker open.
            QListWidget *list = picker->VBPLists;
            // Two items fill only the top of the list, so a point five pixels above its lower edge
            // hits none.
            const QPoint empty(10, list->viewport()->height() - 5);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, empty);
            EXPECT_TRUE(picker->isVisible());
            if (c.choose < 0)
                return; // the driver closes it
            const QPoint at = list->visualItemRect(list->item(c.choose)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            EXPECT_FALSE(picker->isVisible());
        });
        DoubleClick(Item(QString::fromLatin1(c.node)));
        // Without this check the case of Beta would pass even if no picker had opened, as its
        // columns stay empty either way.
        EXPECT_TRUE(seen);
        const QStringList ids = Texts("select VBID, VPID from MASTER where MASTERID = (select MASTERID from MASTER "
                                      "where MNAME = :n)",
                                      {{"n", QString::fromLatin1(c.node)}});
        EXPECT_EQ(ids, QStringList{c.vbid + "|" + c.vpid});
    }
    EXPECT_TRUE(Checked().isEmpty()) << "a double-click in vertical mode marks nothing";
    QTest::mouseClick(w->MarkAccBtn, Qt::LeftButton);
    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    // Mark All Accounts leaves the groups unmarked, and unmarked groups write no row, so only the
    // four accounts are stored.
    EXPECT_EQ(TrialBalance().size(), 4) << "OK still rewrites the trial balance";
}

} // namespace
