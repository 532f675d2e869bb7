// The material requirements run on a company's demand, bills of material, stock and receipts, worked by hand; and
// the dialog that starts it.
#include "accounting/tests/AccountingFixture.h"
#include "accounting/uMRPRun.h"
#include "accounting/ui/uCallMRPWindow.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TransactionGuard.h"

#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

// Plans material for small companies built row by row in the test database and compares the rows
// left in MRPTABLE with figures worked by hand. The helpers write items, bills of material, stock,
// receipts and demand; Engine() sets up a run for March 2024, and RunPlan() carries it out and
// gathers the status lines, while Plan() reads the result. One test takes the steps singly, in the
// order open, explode, net by item, propagate down the tree, write. The last one starts the run
// from its dialog, with the dates the dialog itself proposes.
class MRPRun : public AccountingTest
{
public:
    using AccountingTest::Exec;
    // An item with its planning policy.
    void Item(int id, double safety = 0, double lotSize = 0)
    {
        Exec("insert into ITEMMASTER (ITEMMASTERID, ITEMID, SafetyStock, LotSize) values (:i, :n, :s, :l)",
             {{"i", id}, {"n", QStringLiteral("Item %1").arg(id)}, {"s", safety}, {"l", lotSize}});
    }
    // A bill of material of the product: rows "item level bomqty leadtime" in tree order; a NULL quantity or
    // lead time is written as "-".
    void Bom(int product, int bomId, const QStringList &rows)
    {
        // BOMID is written as text, while the row ids are numbers built from it: BOM 100 has the
        // rows 1001, 1002 and so on. Ten rows fit before the ids run into those of the next BOM
        // number.
        Exec("insert into BOMMASTER (BOMID, ITEMID) values (:b, :p)", {{"b", QString::number(bomId)}, {"p", product}});
        QStringList path;
        for (int k = 0; k < rows.size(); ++k) {
            const QStringList r = rows[k].split(u' ');
            const int level = r[1].toInt();
            // A row's path is its parent's path plus its own two-digit number, so the path is
            // first cut back to the ancestors. Rows of level 1, 2 and 3 give 01, 0102 and 010203;
            // a further row of level 2 would give 0104. The fixed width keeps text order equal to
            // tree order.
            path = path.mid(0, level - 1);
            path << QStringLiteral("%1").arg(k + 1, 2, 10, QLatin1Char('0'));
            auto value = [](const QString &s) { return s == u"-" ? QVariant() : QVariant(s.toDouble()); };
            Exec("insert into BOMTREE (BOMTREEID, BOMID, MTREEID, MLEVEL, ITEMID, BOMQTY, LEADTIME) "
                 "values (:id, :b, :t, :l, :i, :q, :lt)",
                 {{"id", bomId * 10 + k + 1}, {"b", QString::number(bomId)}, {"t", path.join(QString())}, {"l", level},
                  {"i", r[0].toInt()}, {"q", value(r[2])}, {"lt", value(r[3])}});
        }
    }
    // The quantity is written unsigned and the sign letter gives the direction. Without a cancel
    // argument the column is NULL, which is a different case from an "F".
    void Stock(int item, const char *sign, double qty, const char *cancel = nullptr)
    {
        Exec("insert into STOCKVALUE (STOCKVALUEID, ITEMID, PLUSORMINUS, QTY, CANCEL) values (:id, :i, :s, :q, :c)",
             {{"id", ++m_key}, {"i", item}, {"s", QString::fromLatin1(sign)}, {"q", qty},
              {"c", cancel ? QVariant(QString::fromLatin1(cancel)) : QVariant()}});
    }
    // What counts for the plan is the part still to come, received less issued: 20 and 5 leave 15.
    void Receipt(int item, const char *date, double rec, double iss)
    {
        Exec("insert into SCHREC (SCHRECID, Itemid, RecDate, RecQty, IssQty) values (:id, :i, :d, :r, :s)",
             {{"id", ++m_key}, {"i", item}, {"d", QString::fromLatin1(date)}, {"r", rec}, {"s", iss}});
    }
    // The date goes in as text, so that a test can also write one that is no date.
    void Demand(int item, const char *date, double qty)
    {
        Exec("insert into DEMAND (DEMANDID, DemandDate, ItemId, DemandQty) values (:id, :d, :i, :q)",
             {{"id", ++m_key}, {"d", QString::fromLatin1(date)}, {"i", item}, {"q", qty}});
    }
    // The key counter runs on after the tables are emptied; the keys need to be unique, not to
    // start at a given number.
    void ClearData()
    {
        for (const char *t : {"ITEMMASTER", "BOMMASTER", "BOMTREE", "STOCKVALUE", "SCHREC", "DEMAND", "MRPTABLE"})
            Exec(QStringLiteral("delete from ") + QString::fromLatin1(t));
    }

    // The company of the worked example: P (BOM: P lead 1; A 2 per P, lead 3; B 3 per A, so 6 per P, lead 2), P's stock 4,
    // A's stock 5 with lot size 10, B with a receipt of 15 on 5 March, a demand of 10 P on 10 March.
    void Example()
    {
        Item(1);
        Item(2, 0, 10);
        Item(3);
        Bom(1, 100, {"1 1 1 1", "2 2 2 3", "3 3 6 2"});
        // Stock on hand is 6 - 2 = 4. The sign letters are in mixed case on purpose of the count,
        // and the cancelled 100 must not show up in it.
        Stock(1, "P", 6);
        Stock(1, "m", 2);
        Stock(1, "p", 100, "T");
        Stock(2, "p", 5);
        Receipt(3, "2024-03-05", 20, 5);
        Demand(1, "2024-03-10", 10);
    }

    // A fresh engine for each call, so no records pass from one run to the next. The status
    // callback holds the fixture's pointer, so the engine must not outlive the test.
    std::unique_ptr<TMRPRun> Engine()
    {
        auto run = std::make_unique<TMRPRun>();
        run->StartDate = QDate(2024, 3, 1);
        run->EndDate = QDate(2024, 3, 31);
        run->OnStatus = [this](const QString &text) { status << text; };
        return run;
    }
    void RunPlan()
    {
        // Cleared first, so that a check on the status sees the messages of this run and not those
        // of an earlier one.
        status.clear();
        Engine()->Run();
    }
    // ITEMID|REQDATE|PLANDATE|DEMANDQTY|FINALQTY|AVLQTY|ACTUALQTY by MRPTABLEID.
    QStringList Plan()
    {
        return Texts("select ITEMID, REQDATE, PLANDATE, DEMANDQTY, FINALQTY, AVLQTY, ACTUALQTY from MRPTABLE order by MRPTABLEID");
    }

    QStringList status;
    // Shared by stock, receipts and demand. Demands are therefore numbered in the order they are
    // written, which need not be the order of their dates.
    int m_key = 1000;
};

TEST_F(MRPRun, TheWorkedExampleStepByStep)
{
    Example();
    auto run = Engine();
    TDatabase &database = *TDatabase::Find(QStringLiteral("KorvexPDM"));
    // The steps are called here without Run(), so the test opens the transaction around them
    // itself; the plan is read back while it is still open.
    TransactionGuard tx(database);
    run->OpenDemand();
    run->ExplodeDemand();
    // BOMQTY counts per unit of the product, not per parent: B needs 10 * 6 = 60. A row is
    // required on its parent's plan date and planned its own lead time earlier, so 10 March goes
    // back to the 9th, 6th and 4th.
    EXPECT_EQ(Texts("select MRPTABLEID, ITEMID, BOMQTY, BOMTREEID, MLEVEL, REQDATE, PLANDATE, DEMANDQTY, FINALQTY "
                    "from MRPTABLE order by MRPTABLEID"),
              (QStringList{"1|1|1|1001|1|2024-03-10|2024-03-09|10|0", "2|2|2|1002|2|2024-03-09|2024-03-06|20|0",
                           "3|3|6|1003|3|2024-03-06|2024-03-04|60|0"}));
    run->NetItemwise();
    QStringList itemwise;
    // The net by item is the gross need less what is available, before any lot size: A has 20 - 5
    // = 15 here, although its lot is 10.
    for (const TPlanningRecord *r : run->ByItem())
        itemwise << QStringLiteral("%1 %2 avl %3 net %4").arg(r->MrpTableId).arg(r->ItemId).arg(r->AvailableBefore).arg(r->Planned);
    EXPECT_EQ(itemwise, (QStringList{"1 1 avl 4 net 6", "2 2 avl 5 net 15", "3 3 avl 15 net 45"}));
    // Going down the tree, the need follows what the parent really plans. P plans 6, so A needs
    // 12, less 5 is 7, and the lot makes it 10. B needs 3 per A, which is 30, less the receipt of
    // 15 leaves 15, not the 45 of the netting by item.
    run->PropagateTreewise();
    run->WriteResults();
    EXPECT_EQ(Plan(), (QStringList{"1|2024-03-10|2024-03-09|10|6|4|10", "2|2024-03-09|2024-03-06|20|10|5|12",
                                   "3|2024-03-06|2024-03-04|60|15|15|30"}));
}

TEST_F(MRPRun, TheRunsCases)
{
    const struct
    {
        const char *what;
        std::function<void(MRPRun &)> data;
        QStringList plan;
    } cases[] = {
        {"a lot size of 10 and a net of 23 plan 30; the 7 left serve the next requirement",
         [](MRPRun &t) {
             // The second row shows the 7 left over as its available quantity and plans 0, since 5
             // is covered.
             t.Item(7, 0, 10);
             t.Bom(7, 700, {"7 1 1 0"});
             t.Demand(7, "2024-03-10", 23);
             t.Demand(7, "2024-03-12", 5);
         },
         {"7|2024-03-10|2024-03-10|23|30|0|23", "7|2024-03-12|2024-03-12|5|0|7|5"}},
        {"a safety stock of 5 with no stock and a requirement of 10 plans 15",
         [](MRPRun &t) {
             t.Item(8, 5, 0);
             t.Bom(8, 800, {"8 1 1 0"});
             t.Demand(8, "2024-03-10", 10);
         },
         {"8|2024-03-10|2024-03-10|10|15|0|10"}},
        {"a component of two products is netted once across both, the earlier requirement first",
         [](MRPRun &t) {
             t.Item(11);
             t.Item(12);
             t.Item(13);
             // Item 13 has 8 in stock. The need of 10 March takes 5 of them and the one of 12
             // March finds 3 and plans 2, although its demand was written first. The plan rows
             // keep the order of the demands.
             t.Bom(11, 110, {"11 1 1 0", "13 2 1 0"});
             t.Bom(12, 120, {"12 1 1 0", "13 2 1 0"});
             t.Stock(13, "p", 8);
             t.Demand(11, "2024-03-12", 5);
             t.Demand(12, "2024-03-10", 5);
         },
         {"11|2024-03-12|2024-03-12|5|5|0|5", "13|2024-03-12|2024-03-12|5|2|3|5", "12|2024-03-10|2024-03-10|5|5|0|5",
          "13|2024-03-10|2024-03-10|5|0|8|5"}},
        {"a receipt after the item's last requirement is never counted",
         [](MRPRun &t) {
             t.Item(9);
             t.Bom(9, 900, {"9 1 1 0"});
             t.Receipt(9, "2024-03-20", 50, 0);
             t.Demand(9, "2024-03-10", 10);
         },
         {"9|2024-03-10|2024-03-10|10|10|0|10"}},
        {"lead time 3 under a parent planned for 10 March",
         [](MRPRun &t) {
             t.Item(21);
             t.Item(22);
             // The parent has lead time 0, so its plan date is its required date; the component is
             // required that day and planned on 7 March.
             t.Bom(21, 210, {"21 1 1 0", "22 2 1 3"});
             t.Demand(21, "2024-03-10", 1);
         },
         {"21|2024-03-10|2024-03-10|1|1|0|1", "22|2024-03-10|2024-03-07|1|1|0|1"}},
        {"no BOM, a BOM without rows, a quantity of 0 and a demand outside the range add nothing",
         [](MRPRun &t) {
             t.Item(31);
             t.Item(32);
             t.Item(33);
             t.Exec("insert into BOMMASTER (BOMID, ITEMID) values ('320', 32)");
             t.Bom(33, 330, {"33 1 1 0"});
             // Item 31 has no BOM, 32 has one without rows, and 33 has a good one, so that its
             // three demands fail for their quantity or date alone: 1 April and 29 February lie
             // just outside the March range.
             t.Demand(31, "2024-03-10", 4);
             t.Demand(32, "2024-03-10", 4);
             t.Demand(33, "2024-03-10", 0);
             t.Demand(33, "2024-04-01", 4);
             t.Demand(33, "2024-02-29", 4);
         },
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The demands of the earlier cases fall in the same March range and would otherwise be
        // planned again with this case.
        ClearData();
        c.data(*this);
        RunPlan();
        EXPECT_EQ(Plan(), c.plan);
    }
}

TEST_F(MRPRun, RoundUpToMultiple)
{
    const struct
    {
        // A multiple of 0 means no lot size and leaves the quantity as it is; a quantity of 0 or
        // less gives 0. In the last case the quotient lies a rounding error above 3, and a plain
        // ceiling would give 0.4.
        double m, q, expected;
    } cases[] = {{0, 7.5, 7.5}, {10, 20, 20}, {10, 20.01, 30}, {10, -7, 0}, {10, 0, 0}, {0.1, 0.30000000000000004, 0.3}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(TMRPRun::RoundUpToMultiple(c.m, c.q), c.expected) << c.m << " " << c.q;
}

TEST_F(MRPRun, StockCountsPByItemAndLeavesCancelledRowsOut)
{
    // The count is 6 - 2 + 1 = 5: the "T" row is left out, the "F" row counts, and the 50 belong
    // to another item. An item without rows has 0.
    Stock(1, "P", 6);
    Stock(1, "m", 2);
    Stock(1, "p", 100, "T");
    Stock(1, "p", 1, "F");
    Stock(2, "p", 50);
    EXPECT_DOUBLE_EQ(Engine()->StockOnHand(1), 5);
    EXPECT_DOUBLE_EQ(Engine()->StockOnHand(3), 0);
}

TEST_F(MRPRun, AnImproperBomTreeKeepsThePreviousPlan)
{
    Example();
    RunPlan();
    const QStringList first = Plan();
    ASSERT_EQ(first.size(), 3);
    // A second row of level 1 beside the root 01 of BOM 100, which makes the run refuse the tree.
    Exec("insert into BOMTREE (BOMTREEID, BOMID, MTREEID, MLEVEL, ITEMID, BOMQTY, LEADTIME) values (1009, '100', '02', 1, 3, 1, 0)");
    try {
        RunPlan();
        ADD_FAILURE() << "the run went through";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), "Improper bom tree");
    }
    EXPECT_EQ(Plan(), first);
    EXPECT_FALSE(status.contains(QStringLiteral("Completed")));
}

TEST_F(MRPRun, EmptyBomValuesAndDatesThatAreNoneAreNamed)
{
    Item(41);
    Item(42);
    // The first row lacks its lead time and the second its quantity. Both count as 0 and stay in
    // the plan: item 42 is listed with 0 needed, yet its lead time of 2 still moves its date to 8
    // March.
    Bom(41, 410, {"41 1 1 -", "42 2 - 2"});
    Demand(41, "2024-03-10", 3);
    Demand(41, "2024-03-1x", 3);
    RunPlan();
    EXPECT_EQ(Plan(), (QStringList{"41|2024-03-10|2024-03-10|3|3|0|3", "42|2024-03-10|2024-03-08|0|0|0|0"}));
    EXPECT_TRUE(status.contains(QStringLiteral("BOM 410 row 4101: leadtime is empty, taken as 0"))) << status.join(u'\n').toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("BOM 410 row 4102: bomqty is empty, taken as 0")));
    EXPECT_TRUE(status.contains(QStringLiteral("Demand of item 41 skipped: 2024-03-1x is not a date")));
}

TEST_F(MRPRun, TheDialogRunsThePlanAndShowsAnErrorWithoutClosing)
{
    Example();
    // The dates start on today's; the demand falls on today.
    Clock::setFixed(QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
    // The dialog takes its dates while it is constructed, so the clock can go back to normal right
    // after.
    TfrmCallMRP dialog;
    Clock::reset();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "MRP RUN");
    EXPECT_EQ(dialog.StartDate->text(), "10/03/2024");
    EXPECT_EQ(dialog.EndDate->text(), "10/03/2024");
    QTest::mouseClick(dialog.btnRun, Qt::LeftButton);
    const QStringList lines = dialog.StatusBox->toPlainText().split(u'\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "Opening demand");
    EXPECT_EQ(lines.last(), "Completed");
    EXPECT_EQ(Plan().size(), 3);
    EXPECT_TRUE(dialog.StatusBox->isReadOnly());

    Exec("insert into BOMTREE (BOMTREEID, BOMID, MTREEID, MLEVEL, ITEMID, BOMQTY, LEADTIME) values (1009, '100', '02', 1, 3, 1, 0)");
    QTest::mouseClick(dialog.btnRun, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), QStringList{"Improper bom tree"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Plan().size(), 3);
    Exec("delete from BOMTREE where BOMTREEID = 1009");
    // Without its stock P must plan the full 10 instead of 6, which tells the new plan from the
    // one kept after the error.
    Exec("delete from STOCKVALUE where ITEMID = 1");
    QTest::mouseClick(dialog.btnRun, Qt::LeftButton);
    EXPECT_EQ(dialog.StatusBox->toPlainText().split(u'\n').last(), "Completed");
    EXPECT_EQ(Plan().first(), "1|2024-03-10|2024-03-09|10|10|0|10") << "the plan of the second run";
}

} // namespace
