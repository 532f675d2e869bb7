/*
 * Drives the tree document window as a user does, with clicks on rows, tool bar buttons and typed
 * keys, and compares three views of the result: the rows of the tree, the fields of the entry
 * screen and the records in ACTREE. Rows are mostly looked up by node id, because two nodes are
 * named Cash and because row numbers shift as nodes come and go. Tests that need another tree
 * definition change TREEDEF before the window is opened. Scripted dialogs are cleared before a
 * step whose messages are compared, so the texts belong to that step alone.
 */
#include "accounting/tests/TreeDocFixture.h"

#include "accounting/tests/MenuRoad.h"

#include "entry/tests/RenderCheck.h"

TEST_F(TreeDocWindow, ShowsTheTreeBesideTheScreenAndLoadsNodesByClickAndKeys)
{
    TfrmTreeDocForm *w = Open();
    ASSERT_NE(w, nullptr) << dialogs.texts().join(u'|').toStdString();
    ASSERT_NE(w->Tree(), nullptr);
    EXPECT_EQ(Shown(w), (QStringList{"Assets", "Current", "Cash", "Bank", "Petty", "Fixed", "Cash", "Other", "Liabilities",
                                     "Loans", "Loan A", "Loan B", "Loan C", "Capital"}));
    EXPECT_EQ(Screen(w, "MNAME"), "Assets");
    // Rows count from 0, so row 3 is Bank. Down goes to row 4, Petty, and two Ups lead back over
    // Bank to row 2, the Cash under Current. The keys go to whatever widget has the focus, so the
    // click must have left it on the tree.
    ClickRow(w, 3);
    EXPECT_EQ(Screen(w, "MNAME"), "Bank");
    EXPECT_FALSE(w->IsNew);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(Screen(w, "MNAME"), "Petty");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(Screen(w, "MNAME"), "Cash");
    EXPECT_EQ(Screen(w, "SHORTID"), "CAS");
    SaveAndCheck(w, QStringLiteral("TreeDocForm.png"));
}

TEST_F(TreeDocWindow, AddsChildrenSiblingsAndTopNodesWithTheStorePaths)
{
    TfrmTreeDocForm *w = Open();
    ASSERT_NE(w, nullptr);
    // NEW on a group: a child saved under it, placed by the store, selected after its save.
    ClickRow(w, RowOf(w, ids["Loans"]));
    Click(w, "ASBNew");
    EXPECT_TRUE(w->IsNew);
    Type(w, "MNAME", "Loan D");
    Type(w, "MSTATUS", "a");
    Click(w, "ASBSave");
    const QStringList loanD = docs.Rows("select ACTREEid from ACTREE where MNAME = 'Loan D'");
    ASSERT_EQ(loanD.size(), 1) << dialogs.texts().join(u'|').toStdString();
    // Ids are doubles here. They pass through qint64 before being printed, since QString::number
    // on a double keeps six significant digits and would turn a longer id into exponent form.
    const double d = loanD[0].toDouble();
    EXPECT_EQ(Stored(d).section(u'|', 0, 1), "Loan D|" + QString::number(qint64(ids["Loans"])));
    EXPECT_EQ(w->Tree()->CurrentRow(), RowOf(w, d));
    EXPECT_EQ(Screen(w, "MNAME"), "Loan D");
    EXPECT_FALSE(w->IsNew);
    // Loans stands at row 9, so the five rows from there end with the new node, which follows its
    // three siblings and pushes Capital down to row 14.
    EXPECT_EQ(Shown(w).mid(9, 5), (QStringList{"Loans", "Loan A", "Loan B", "Loan C", "Loan D"}));

    // INSERT on the second of three sibling groups: the new node stands before it, under the same parent.
    ClickRow(w, RowOf(w, ids["Fixed"]));
    Click(w, "ASBInsert");
    Type(w, "MNAME", "Deposits");
    Type(w, "MSTATUS", "g");
    Click(w, "ASBSave");
    // Deposits takes row 5, where Fixed stood, and Fixed moves to row 6 with its own Cash still
    // below it.
    EXPECT_EQ(Shown(w).mid(5, 4), (QStringList{"Deposits", "Fixed", "Cash", "Other"}));
    EXPECT_EQ(w->Tree()->Field(w->Tree()->CurrentRow(), "MNAME"), "Deposits");
    EXPECT_EQ(w->Tree()->Field(w->Tree()->CurrentRow(), "MPARENT"), QString::number(qint64(ids["Assets"])));

    // ADDATFIRST from any node: parent 0, a new root.
    ClickRow(w, RowOf(w, ids["Petty"]));
    Click(w, "ASBAddAtFirst");
    Type(w, "MNAME", "Income");
    Type(w, "MSTATUS", "g");
    Click(w, "ASBSave");
    // Parent 0 and level 1 make the node a root. Despite the button's name it is shown as the last
    // row, not the first.
    EXPECT_EQ(docs.Rows("select MPARENT, MLEVEL from ACTREE where MNAME = 'Income'"), QStringList{"0|1"});
    EXPECT_EQ(Shown(w).last(), "Income");
    // The stored paths are the store's: every row's path continues its parent's, in the tree's order.
    EXPECT_EQ(Paths().size(), w->Tree()->RowCount());
    for (int r = 0; r < w->Tree()->RowCount(); ++r)
        EXPECT_EQ(Paths()[r].section(u'|', 0, 0), Shown(w)[r]);
}

// An element can't have children, and INSERT is refused on it with the same message as NEW. The
// screen must stay on the loaded node rather than switch to an empty new one, and the stored paths
// must not change.
TEST_F(TreeDocWindow, RefusesChildrenUnderAnElement)
{
    TfrmTreeDocForm *w = Open();
    ASSERT_NE(w, nullptr);
    const QStringList before = Paths();
    for (const char *button : {"ASBNew", "ASBInsert"}) {
        ClickRow(w, RowOf(w, ids["Bank"]));
        dialogs.clear();
        dialogs.answer(mrOk);
        Click(w, button);
        EXPECT_EQ(dialogs.texts(), QStringList{"Can not add child under a child."}) << button;
        EXPECT_FALSE(w->IsNew) << button;
        EXPECT_EQ(Screen(w, "MNAME"), "Bank") << button;
    }
    EXPECT_EQ(Paths(), before);
}

// After a delete the window goes to the row above the deleted one, whatever its level: Bank at row
// 3 gives way to Cash at row 2, and Capital, by then at row 12, to Loan C at row 11.
TEST_F(TreeDocWindow, DeletesLeavesAndReturnsToTheRowBefore)
{
    TfrmTreeDocForm *w = Open();
    ASSERT_NE(w, nullptr);
    struct Case
    {
        const char *node, *returnsTo;
    };
    // A leaf inside the tree, then the last row of the tree.
    for (const Case &c : {Case{"Bank", "Cash"}, Case{"Capital", "Loan C"}}) {
        ClickRow(w, RowOf(w, ids[c.node]));
        dialogs.clear();
        dialogs.answer(mrYes);
        Click(w, "ASBDelete");
        EXPECT_EQ(dialogs.texts(), QStringList{"Deleted entries cannot be recovered proceed ?"}) << c.node;
        EXPECT_TRUE(docs.Rows("select 1 from ACTREE where ACTREEid = :id", {{"id", qint64(ids[c.node])}}).isEmpty());
        // A search by name is enough here because Bank and Capital each occur once. It would not
        // do for Cash, which stays in the tree under its other parent.
        EXPECT_FALSE(Shown(w).contains(QString::fromLatin1(c.node)));
        EXPECT_EQ(w->Tree()->Field(w->Tree()->CurrentRow(), "MNAME"), c.returnsTo) << c.node;
        EXPECT_EQ(Screen(w, "MNAME"), c.returnsTo) << c.node;
    }
    // A group with children is refused before anything is asked or written.
    const QStringList before = Paths();
    ClickRow(w, RowOf(w, ids["Loans"]));
    dialogs.clear();
    dialogs.answer(mrOk);
    Click(w, "ASBDelete");
    EXPECT_EQ(dialogs.texts(), QStringList{"Can not delete the Parent with child"});
    EXPECT_EQ(Paths(), before);
    EXPECT_EQ(Screen(w, "MNAME"), "Loans");
}

// The marked rows are what moves and the clicked row is where they go. Each element is committed
// by itself, so a refusal halfway keeps the moves already done instead of rolling them back.
TEST_F(TreeDocWindow, MovesMarkedElementsOneByOneAndStopsAtARestrictedOne)
{
    TfrmTreeDocForm *w = Open();
    ASSERT_NE(w, nullptr);
    for (const char *name : {"Loan A", "Loan B", "Loan C"}) {
        ClickRow(w, RowOf(w, ids[name]));
        Click(w, "ASBMark");
    }
    ASSERT_EQ(w->Tree()->MarkedIds.size(), 3);
    ClickRow(w, RowOf(w, ids["Fixed"]));
    dialogs.clear();
    Click(w, "ASBMove");
    EXPECT_EQ(dialogs.texts(), QStringList{"Can not move restricted account"});
    const QString fixed = QString::number(qint64(ids["Fixed"])), loans = QString::number(qint64(ids["Loans"]));
    // The first moved and committed, the restricted one and the one after it where they were, the marks kept.
    EXPECT_EQ(docs.Rows("select MPARENT from ACTREE where MNAME like 'Loan _' order by MNAME"),
              (QStringList{fixed, loans, loans}));
    EXPECT_EQ(w->Tree()->MarkedIds.size(), 3);

    // Loan B unmarked: the rest moves, and the tree shows Fixed's rows as the store wrote them.
    ClickRow(w, RowOf(w, ids["Loan B"]));
    Click(w, "ASBMark");
    ClickRow(w, RowOf(w, ids["Fixed"]));
    dialogs.clear();
    Click(w, "ASBMove");
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_TRUE(w->Tree()->MarkedIds.isEmpty());
    EXPECT_EQ(docs.Rows("select MPARENT from ACTREE where MNAME like 'Loan _' order by MNAME"),
              (QStringList{fixed, loans, fixed}));
    const QStringList stored = docs.Rows("select MNAME, MTREEID, MLEVEL, MNSIBBLESTR from ACTREE where MPARENT = :p "
                                         "order by MTREEID",
                                         {{"p", qint64(ids["Fixed"])}});
    QStringList shown;
    const int at = RowOf(w, ids["Fixed"]);
    TDataTreeEx *tree = w->Tree();
    // Fixed is at level 2, so the rows below it with a higher level are its subtree, and the loop
    // ends at Other, again level 2. It collects Cash, Loan A and Loan C. The query above reads
    // direct children alone, which gives the same rows because none of the three has children.
    for (int r = at + 1; r < tree->RowCount() && tree->Field(r, "MLEVEL").toInt() > 2; ++r)
        shown << QStringList{tree->Field(r, "MNAME"), tree->Field(r, "MTREEID"), tree->Field(r, "MLEVEL"),
                             tree->Field(r, "MNSIBBLESTR")}
                     .join(u'|');
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(shown, stored);
}

// The trailing blank is a real change to save, yet the two names still look alike. A return by
// name could land on the Cash at row 2, so the check compares the id of the one under Fixed.
TEST_F(TreeDocWindow, ASavedRenameReturnsToTheSameNodeOfTwoWithOneName)
{
    TfrmTreeDocForm *w = Open();
    ASSERT_NE(w, nullptr);
    ClickRow(w, RowOf(w, fixedCash));
    Type(w, "MNAME", "Cash ");
    Click(w, "ASBSave");
    EXPECT_EQ(w->Tree()->Field(w->Tree()->CurrentRow(), "ACTREEid").toDouble(), fixedCash)
        << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Screen(w, "MNAME").trimmed(), "Cash");
    // NEW after the save works on the node returned to, an element.
    dialogs.clear();
    dialogs.answer(mrOk);
    Click(w, "ASBNew");
    EXPECT_EQ(dialogs.texts(), QStringList{"Can not add child under a child."});
}

TEST_F(TreeDocWindow, ExpandCollapseTwiceLeavesTheQueryAndTheDefinitionAsTheyWere)
{
    // EXPAND is set before the window opens so that the starting state is known: the first click
    // must then turn it on and the second off.
    docs.Exec("update TREEDEF set EXPAND = 'F' where transid = 'AC'");
    TfrmTreeDocForm *w = Open();
    ASSERT_NE(w, nullptr);
    TQuery *q = w->DataModule()->Query(QStringLiteral("TreeDefQuery"));
    const QString first = q->SQL();
    ClickRow(w, RowOf(w, ids["Petty"]));
    Click(w, "ASBExpand/Collapse");
    EXPECT_TRUE(w->ExpandAll);
    EXPECT_EQ(docs.Rows("select EXPAND from TREEDEF where transid = 'AC'"), QStringList{"T"});
    Click(w, "ASBExpand/Collapse");
    EXPECT_FALSE(w->ExpandAll);
    // The query text must be the same after both clicks. A toggle that added to the SQL without
    // taking it back would show up here, even if the tree still had its 14 rows.
    EXPECT_EQ(q->SQL(), first);
    EXPECT_EQ(docs.Rows("select EXPAND from TREEDEF where transid = 'AC'"), QStringList{"F"});
    EXPECT_EQ(w->Tree()->RowCount(), 14);
    EXPECT_EQ(Screen(w, "MNAME"), "Petty");
}

TEST_F(TreeDocWindow, ActionsOnTheTreeWaitWhileANewNodeIsEntered)
{
    TfrmTreeDocForm *w = Open();
    ASSERT_NE(w, nullptr);
    ClickRow(w, RowOf(w, ids["Current"]));
    Click(w, "ASBNew");
    for (const char *button : {"ASBMark", "ASBMove", "ASBDelete"}) {
        dialogs.clear();
        Click(w, button);
        // Skipping three characters drops the ASB prefix, so ASBMark gives a message ending in
        // MARK. value(0) answers an empty string when no dialog came up, which fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(dialogs.texts().value(0), QStringLiteral("Click on tree and use ") + QString::fromLatin1(button + 3).toUpper());
    }
    EXPECT_TRUE(w->Tree()->MarkedIds.isEmpty());
}

// A missing TREEDEF row isn't an error: Tree() is then null and the window still opens with its
// entry fields, so code using the tree has to allow for null.
TEST_F(TreeDocWindow, WithoutATreeDefinitionOpensAsAPlainEntryWindow)
{
    docs.Exec("delete from TREEDEF where transid = 'AC'");
    TfrmTreeDocForm *w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Tree(), nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_NE(w->Manager()->FieldControl("MNAME"), nullptr);
}

TEST_F(TreeDocWindow, RefusesTreeFieldsTheTableLacksByName)
{
    const QList<QPair<const char *, const char *>> cases{
        {"PrimaryField", "NOSUCH"},
        {"SecondaryField", "SHORTID from ACTREE; drop table ACTREE --"},
    };
    for (const auto &[column, value] : cases) {
        // Both fields are set to valid columns and then the one under test is assigned again in
        // the same statement, which relies on the last assignment winning. That way each round has
        // a single bad field, and the message must name that one.
        docs.Exec(QStringLiteral("update TREEDEF set PrimaryField = 'MNAME', SecondaryField = 'SHORTID', ") + column
                      + QStringLiteral(" = :v"),
                  {{"v", QString::fromLatin1(value)}});
        dialogs.clear();
        DispatchOption(QStringLiteral("Accounts\\Account Tree"), QStringLiteral("treedoc"));
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("The tree field ") + value + " is not a column of ACTREE"});
        // Queued events run before the list of open windows is read, so what is checked is the
        // state after the refusal has finished.
        QApplication::processEvents();
        EXPECT_TRUE(OpenWindows::Instance().Windows().isEmpty()) << column;
        // The second value carries a drop statement, so a count that still answers 14 shows that
        // the table is there with its rows.
        EXPECT_EQ(docs.Rows("select count(*) from ACTREE"), QStringList{"14"});
    }
}

TEST_F(TreeDocWindow, SearchFindsANodeAndLoadsIt)
{
    TfrmTreeDocForm *w = Open();
    ASSERT_NE(w, nullptr);
    Click(w, "ASBSearch");
    ASSERT_TRUE(w->Tree()->SearchVisible());
    // The text is typed into the focused widget, so opening the search has to give its input the
    // focus. Return then closes the search, makes the found row current and loads it.
    QTest::keyClicks(QApplication::focusWidget(), "Loan B");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(w->Tree()->SearchVisible());
    EXPECT_EQ(w->Tree()->Field(w->Tree()->CurrentRow(), "MNAME"), "Loan B");
    EXPECT_EQ(Screen(w, "MNAME"), "Loan B");
    // This flag is what makes Loan B the restricted element in the move test.
    EXPECT_EQ(Screen(w, "canmove"), "f");
}

// The account tree as its designer's save leaves it, its option type set to "TreeDoc" in Access Control: the
// runtime's menu explorer opens it in the tree window with its nodes.
TEST_F(TreeDocWindow, AnAccountTreeSetInAccessControlOpensFromTheMenuInTheTreeWindow)
{
    auto *w = MenuRoad::OpenAfterAccessControl<TfrmTreeDocForm>(dialogs, docs.Installation(), QStringLiteral("AC"),
                                                                QStringLiteral("Account Tree"), QStringLiteral("TreeDoc"));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->Tree(), nullptr);
    EXPECT_EQ(Shown(w).mid(0, 3), (QStringList{"Assets", "Current", "Cash"}));
    ClickRow(w, 3);
    EXPECT_EQ(Screen(w, "MNAME"), "Bank");
    EXPECT_EQ(dialogs.texts(), QStringList());
}
