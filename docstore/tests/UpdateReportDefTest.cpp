// The statement layouts kept in step with the account master: trial balance, balance-sheet lines with their
// closing lines, horizontal and vertical schedules, renumbering, renaming and removing a node.
#include "docstore/tests/TreeFixture.h"
#include "docstore/uUpdateReportDef.h"
#include "foundation/uConnection.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

#include <gtest/gtest.h>

namespace {

// Saves, renames and removes account nodes and checks how the report layout tables follow. Add
// saves a node through the tree store, and the layout changes come about inside that save; Run
// drives TUpdateReportDef directly in a transaction of its own. The tests lay out starting rows by
// SQL, make one change, then read the tables back through Side and RowsOf. Steps within a test
// build on each other, because each new line moves or renumbers the lines left by the step before.
// The clock and the store limits are shared by the whole process, so TearDown puts them back.
class UpdateReportDefTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 20, 30)));
        StoreLimits().PauseMs = 0;
        fx.InstallAccountType(5);
        tree = fx.MakeTree(QStringLiteral("mast"), 5);
        // Add never calls the updater itself, so the layout rows the tests look for after an Add
        // must come from the store. This flag is the precondition for that.
        EXPECT_TRUE(tree->ReportDef);
    }
    void TearDown() override
    {
        // The tree goes while the fixed clock and the test limits still hold, and before fx, whose
        // database it works on.
        tree.reset();
        StoreLimits() = TStoreLimits();
        Clock::reset();
    }
    // The malie letter decides which statement the node belongs to, so callers give it each time.
    // A nonzero id is passed on as MASTERID for a test that needs a particular account number; 0
    // leaves the choice of id to the store.
    double Add(const QString &name, double parent, const QString &status, const QString &malie, double id = 0)
    {
        QVariantMap values{{"malie", malie}};
        if (id != 0)
            values.insert(QStringLiteral("MASTERID"), qint64(id));
        return fx.AddNode(*tree, name, parent, status, values);
    }
    // A balance-sheet row: asset cell, liability cell; an absent id leaves the cell empty.
    struct Cell
    {
        // Null and 0 mean different things here. A default Cell binds null and leaves that half of
        // the row empty, while the closing lines carry id 0 and are real lines with a name and a
        // desc code.
        QVariant id;
        QString name, mark, desc;
        int order = 0, level = 0, schNo = 0;
    };
    void BlsRow(int rowId, const Cell &a, const Cell &l)
    {
        fx.Exec(QStringLiteral("insert into BlsTable (BlsTableId, AssetId, AssetName, AOrder, AMark, ALevel, ADesc, ASchNo, "
                               "LiabId, LiabName, LOrder, LMark, LLevel, LDesc, LSchNo) values (:r, :ai, :an, :ao, :am, "
                               ":al, :ad, :as, :li, :ln, :lo, :lm, :ll, :ld, :ls)"),
                {{"r", rowId}, {"ai", a.id}, {"an", a.name}, {"ao", a.order}, {"am", a.mark}, {"al", a.level},
                 {"ad", a.desc}, {"as", a.schNo}, {"li", l.id}, {"ln", l.name}, {"lo", l.order}, {"lm", l.mark},
                 {"ll", l.level}, {"ld", l.desc}, {"ls", l.schNo}});
    }
    // One side as "name/mark/desc/order/schno" per row, "-" for an empty cell.
    QStringList Side(const char *prefixId, const char *name, const char *mark, const char *desc, const char *order,
                     const char *sch)
    {
        // The list has one entry for each table row, empty cells included, so an index means the
        // same row in Assets() and in Liabilities().
        QStringList out;
        for (const QVariantMap &r : fx.Rows(QStringLiteral("select * from BlsTable order by BlsTableId"))) {
            // The id decides, not the name: a closing line has id 0, which is not null, and is
            // printed like an account line.
            if (r.value(prefixId).isNull()) {
                out << QStringLiteral("-");
                continue;
            }
            // All five values go in with one arg call, so a percent sign in a name is not taken
            // for a place marker. A line without a desc shows two slashes in a row, as in
            // "Current/E//1/3".
            out << QStringLiteral("%1/%2/%3/%4/%5")
                       .arg(r.value(name).toString(), r.value(mark).toString(), r.value(desc).toString(),
                            r.value(order).toString(), r.value(sch).toString());
        }
        return out;
    }
    QStringList Assets() { return Side("assetid", "assetname", "amark", "adesc", "aorder", "aschno"); }
    QStringList Liabilities() { return Side("liabid", "liabname", "lmark", "ldesc", "lorder", "lschno"); }
    QList<QVariantMap> RowsOf(const QString &table, double masterId)
    {
        // This works for tables that have a MasterId column and a key named after the table, such
        // as TrialBalanceId for TrialBalance. BlsTable has neither a MasterId nor one account per
        // row, so tests query it directly. Key order makes vb[0] and vb[1] stable where an account
        // has two rows.
        return fx.Rows(QStringLiteral("select * from ") + table + QStringLiteral(" where MasterId = :m order by ") + table
                           + QStringLiteral("Id"),
                       {{"m", qint64(masterId)}});
    }
    void Run(const QString &mode, double node, double parent)
    {
        // owner is declared before def and so outlives it. Update runs inside the guard's
        // transaction; if it throws, Commit is not reached and the changes are not kept. Run
        // itself leaves the MASTER row alone, so "delete" here tests the layout side of a removal.
        QObject owner;
        TUpdateReportDef def(&owner, fx.DatabaseName);
        def.Mode = mode;
        def.NodeId = node;
        def.ParentId = parent;
        TransactionGuard tx(fx.Db());
        def.Update();
        tx.Commit();
    }

    // Members are destroyed in reverse order, so the tree goes before the fixture it was made
    // from.
    TreeFixture fx;
    std::unique_ptr<TStoreTree> tree;
};

TEST_F(UpdateReportDefTest, IndentName)
{
    // Level 2 keeps the name as typed, outer blanks included. At levels 3 and 4 the name is
    // trimmed and gets level minus 2 leading blanks: one for level 3, two for level 4.
    EXPECT_EQ(TUpdateReportDef::IndentName(QStringLiteral(" Cash "), 2), QStringLiteral(" Cash "));
    EXPECT_EQ(TUpdateReportDef::IndentName(QStringLiteral(" Cash "), 3), QStringLiteral(" Cash"));
    EXPECT_EQ(TUpdateReportDef::IndentName(QStringLiteral(" Cash "), 4), QStringLiteral("  Cash"));
}

TEST_F(UpdateReportDefTest, TrialBalanceGroups)
{
    const double root = Add("Assets", 0, "g", "a");
    const double group = Add("Current assets", root, "g", "a");
    // Saving the two groups may already have written rows. Clearing them leaves the hand-made row
    // of "Current assets" as the one trial-balance group, so that "Assets" has none.
    fx.Exec(QStringLiteral("delete from TrialBalance"));
    fx.Exec(QStringLiteral("insert into TrialBalance (TrialBalanceId, MasterId, MName, GroupId) values (1, :g, 'Current assets', 0)"),
            {{"g", qint64(group)}});
    const double cash = Add("Cash", group, "a", "a");
    QList<QVariantMap> tb = RowsOf(QStringLiteral("TrialBalance"), cash);
    ASSERT_EQ(tb.size(), 1);
    EXPECT_EQ(tb[0].value("groupid").toDouble(), group);
    EXPECT_EQ(tb[0].value("mname").toString(), QStringLiteral("Cash"));
    EXPECT_EQ(tb[0].value("mtreeid").toString(), fx.Node(QStringLiteral("MASTER"), cash).value("mtreeid").toString());
    EXPECT_TRUE(RowsOf(QStringLiteral("TrialBalance"), Add("Banks", group, "g", "a")).isEmpty())
        << "a group under a trial-balance group gets no row";
    // The parent "Assets" has no trial-balance row now, so the account still gets its row but with
    // group 0, unlike "Cash", whose parent has one.
    const double other = Add("Other", root, "a", "a");
    ASSERT_EQ(RowsOf(QStringLiteral("TrialBalance"), other).size(), 1);
    EXPECT_EQ(RowsOf(QStringLiteral("TrialBalance"), other)[0].value("groupid").toDouble(), 0);
}

TEST_F(UpdateReportDefTest, BalanceSheetLinesClosingLinesAndNumbers)
{
    // The groups are saved with malie "x", which puts no line into BlsTable, so the rows written
    // below are the whole table. The real letters are then set by plain SQL, past the store and
    // its layout update.
    const double assets = Add("Assets", 0, "g", "x");
    const double current = Add("Current", assets, "g", "x");
    const double liabs = Add("Liabilities", 0, "g", "x");
    const double capital = Add("Capital", liabs, "g", "x"), loans = Add("Loans", liabs, "g", "x");
    fx.Exec(QStringLiteral("update MASTER set malie = 'a' where MASTERID in (:a, :c)"), {{"a", qint64(assets)}, {"c", qint64(current)}});
    // This must follow the update above: it takes the rows that still hold "x", which by now are
    // the three liability groups.
    fx.Exec(QStringLiteral("update MASTER set malie = 'l' where MLEVEL >= 1 and malie = 'x'"));
    // The schedule number 9 is deliberately not what a renumbering gives. "Cash" copies it as it
    // stands, and the later 1, 2 and 3 show that the numbers were written anew.
    BlsRow(1, {qint64(current), "Current", "E", "", 1, 2, 9}, {qint64(capital), "Capital", "E", "", 1, 2, 9});
    BlsRow(2, {0, "CURRENT YEAR LOSS", "", "NL", 2, 0, 0}, {qint64(loans), "Loans", "E", "", 2, 2, 9});
    BlsRow(3, {0, "DIFF IN OPENING BALANCE", "", "AD", 3, 0, 0}, {0, "NET PROFIT", "", "NP", 3, 0, 0});
    BlsRow(4, {}, {0, "DIFF IN OPENING BALANCE", "", "LD", 4, 0, 0});

    // An asset under an "E" line goes to the horizontal schedule with that line's number.
    const double cash = Add("Cash", current, "a", "a");
    // The account went to the schedule alone, so the balance sheet keeps its four rows.
    EXPECT_EQ(fx.Count(QStringLiteral("BlsTable")), 4);
    QList<QVariantMap> hb = RowsOf(QStringLiteral("HBPSchedule"), cash);
    ASSERT_EQ(hb.size(), 1);
    EXPECT_EQ(hb[0].value("groupid").toDouble(), current);
    EXPECT_EQ(hb[0].value("schno").toInt(), 9);
    EXPECT_EQ(hb[0].value("malie").toString(), QStringLiteral("a"));

    // An asset with no ancestor on the asset side takes the first closing line's place.
    const double land = Add("Land", assets, "a", "a");
    // "Land" gets order 2, and NL and AD each move down one, from 2 and 3 to 3 and 4. Row 4 had an
    // empty asset cell, which takes AD, so no row is added. "Land" is marked "a", not "E", and
    // keeps schedule number 0.
    EXPECT_EQ(Assets(), (QStringList{"Current/E//1/3", "Land/a//2/0", "CURRENT YEAR LOSS//NL/3/0",
                                     "DIFF IN OPENING BALANCE//AD/4/0"}));
    EXPECT_EQ(Liabilities(), (QStringList{"Capital/E//1/1", "Loans/E//2/2", "NET PROFIT//NP/3/0",
                                          "DIFF IN OPENING BALANCE//LD/4/0"}))
        << "the E lines are numbered liabilities first";
    EXPECT_TRUE(RowsOf(QStringLiteral("HBPSchedule"), land).isEmpty());
    // Kept as the state to come back to: the two deletions below are compared with it row by row,
    // numbers and liability cells included.
    const QList<QVariantMap> afterLand = fx.Rows(QStringLiteral("select * from BlsTable order by BlsTableId"));

    // With "AD" on the table's last row, a row is appended for it.
    const double plant = Add("Plant", assets, "a", "a");
    EXPECT_EQ(Assets(), (QStringList{"Current/E//1/3", "Land/a//2/0", "Plant/a//3/0", "CURRENT YEAR LOSS//NL/4/0",
                                     "DIFF IN OPENING BALANCE//AD/5/0"}));
    EXPECT_EQ(fx.Value(QStringLiteral("select max(BlsTableId) from BlsTable")).toInt(), 5);
    // The appended row 5 exists for the asset side alone, so its liability cell stays null.
    EXPECT_EQ(Liabilities().last(), QStringLiteral("-"));

    // Deleting the line closes the gap and drops the row that holds nothing any more.
    Run(QStringLiteral("delete"), plant, assets);
    EXPECT_EQ(fx.Rows(QStringLiteral("select * from BlsTable order by BlsTableId")), afterLand);
    EXPECT_TRUE(RowsOf(QStringLiteral("TrialBalance"), plant).isEmpty());
    EXPECT_TRUE(RowsOf(QStringLiteral("VBPSchedule"), plant).isEmpty());
    // "Cash" has a schedule row but no line of its own, so removing it must leave every row of
    // BlsTable as it was.
    Run(QStringLiteral("delete"), cash, current);
    EXPECT_TRUE(RowsOf(QStringLiteral("HBPSchedule"), cash).isEmpty()) << "a node without a line leaves the schedule";
    EXPECT_EQ(fx.Rows(QStringLiteral("select * from BlsTable order by BlsTableId")), afterLand);
}

TEST_F(UpdateReportDefTest, IncomeAndExpenseLinesNumberTradingThenProfitAndLoss)
{
    const double expenses = Add("Expenses", 0, "g", "e"), income = Add("Income", 0, "g", "i");
    const double purchases = Add("Purchases", expenses, "g", "e"), admin = Add("Admin", expenses, "g", "e");
    const double sales = Add("Sales", income, "g", "i"), other = Add("Other income", income, "g", "i");
    // Saving the accounts above may have placed lines already. Both tables are emptied so that the
    // rows below are their whole content.
    for (const char *t : {"Trading", "PlsTable"})
        fx.Exec(QStringLiteral("delete from ") + QLatin1String(t));
    // Trading and PlsTable have the same columns, and both use PlsTableId as key, so one statement
    // serves for both. Both schedule number columns start at 0; a number found later was written
    // by the updater.
    const QString insert = QStringLiteral(
        "insert into %1 (PlsTableId, ExpId, ExpName, EOrder, EMark, ELevel, EDesc, ESchNo, IncId, IncName, IOrder, IMark, "
        "ILevel, IDesc, ISchNo) values (:r, :ei, :en, :eo, :em, :el, :ed, 0, :ii, :in, :io, :im, :il, :id, 0)");
    auto row = [&](const char *table, int r, QVariant ei, const char *en, const char *em, int el, const char *ed,
                   QVariant ii, const char *in, const char *im, int il, const char *id) {
        fx.Exec(insert.arg(QLatin1String(table)),
                {{"r", r}, {"ei", ei}, {"en", en}, {"eo", r}, {"em", em}, {"el", el}, {"ed", ed}, {"ii", ii}, {"in", in},
                 {"io", ii.isNull() ? QVariant() : QVariant(r)}, {"im", im}, {"il", il}, {"id", id}});
    };
    row("Trading", 1, 76, "OPENING STOCK", "a", 0, "OP", qint64(sales), "Sales", "E", 2, "");
    // "Purchases" is marked "C", not "E": an account below it gets a line of its own here, where
    // an "E" line would send it to the schedule.
    row("Trading", 2, qint64(purchases), "Purchases", "C", 2, "", 0, "GROSS LOSS", "", 0, "GL");
    row("Trading", 3, 0, "GROSS PROFIT", "", 0, "GP", QVariant(), "", "", 0, "");
    row("PlsTable", 1, 0, "GROSS LOSS", "a", 0, "", qint64(other), "Other income", "E", 2, "");
    row("PlsTable", 2, qint64(admin), "Admin", "E", 2, "", 0, "NET LOSS", "", 0, "NL");
    row("PlsTable", 3, 0, "NET PROFIT", "", 0, "NP", QVariant(), "", "", 0, "");

    // The parent has a Trading line: the account's line follows it there, "GP" moves to an appended row.
    const double freight = Add("Freight", purchases, "a", "e");
    const QList<QVariantMap> trading = fx.Rows(QStringLiteral("select * from Trading order by PlsTableId"));
    // Three rows became four: "Freight" took row 3 right after "Purchases", and the closing line
    // that stood there moved to row 4 with order 4.
    ASSERT_EQ(trading.size(), 4);
    EXPECT_EQ(trading[2].value("expid").toDouble(), freight);
    EXPECT_EQ(trading[3].value("edesc").toString(), QStringLiteral("GP"));
    EXPECT_EQ(trading[3].value("eorder").toInt(), 4);
    EXPECT_EQ(trading[0].value("ischno").toInt(), 1) << "Trading income";
    const QList<QVariantMap> pl = fx.Rows(QStringLiteral("select * from PlsTable order by PlsTableId"));
    EXPECT_EQ(pl[1].value("eschno").toInt(), 2) << "then the profit-and-loss expenses from the second row";
    EXPECT_EQ(pl[0].value("ischno").toInt(), 3) << "and its income from the first row";

    // An income account under an "E" line of the profit-and-loss account goes to its schedule.
    const double interest = Add("Interest", other, "a", "i");
    EXPECT_EQ(fx.Count(QStringLiteral("PlsTable")), 3);
    const QList<QVariantMap> hb = RowsOf(QStringLiteral("HBPSchedule"), interest);
    ASSERT_EQ(hb.size(), 1);
    EXPECT_EQ(hb[0].value("groupid").toDouble(), other);
    // The 3 is the number the save of "Freight" gave to "Other income", not the 0 it was inserted
    // with.
    EXPECT_EQ(hb[0].value("schno").toInt(), 3);
}

TEST_F(UpdateReportDefTest, RenamingALineAtLevelFour)
{
    const double a1 = Add("Assets", 0, "g", "a");
    const double a2 = Add("Fixed", a1, "g", "a");
    const double a3 = Add("Buildings", a2, "g", "a");
    // With "C" on the lines of the groups, "Office" gets a line in BlsTable rather than a schedule
    // row, so there is a line to rename.
    fx.Exec(QStringLiteral("update BlsTable set AMark = 'C'"));
    const double office = Add("Office", a3, "a", "a");
    QList<QVariantMap> line = fx.Rows(QStringLiteral("select * from BlsTable where AssetId = :n"), {{"n", qint64(office)}});
    ASSERT_EQ(line.size(), 1);
    EXPECT_EQ(line[0].value("assetname").toString(), QStringLiteral("  Office"));
    EXPECT_EQ(line[0].value("alevel").toInt(), 4);
    // The blanks around the new name tell the two treatments apart. The balance-sheet line is
    // trimmed and indented again for level 4, while the trial balance and the vertical schedule
    // keep the name as typed.
    fx.SaveExisting(*tree, office, {{"mname", " Head office "}});
    line = fx.Rows(QStringLiteral("select * from BlsTable where AssetId = :n"), {{"n", qint64(office)}});
    EXPECT_EQ(line[0].value("assetname").toString(), QStringLiteral("  Head office"));
    EXPECT_EQ(RowsOf(QStringLiteral("TrialBalance"), office)[0].value("mname").toString(), QStringLiteral(" Head office "));
    EXPECT_EQ(RowsOf(QStringLiteral("VBPSchedule"), office)[0].value("mname").toString(), QStringLiteral(" Head office "));
    EXPECT_EQ(Assets().value(1), QStringLiteral("  Head office/a///0")) << "after the block of its group's line";
}

TEST_F(UpdateReportDefTest, VerticalSchedulesAndFreshWorkingValues)
{
    // The id is forced to the one the updater treats specially. An account below it gets two
    // vertical schedule rows, with vbid 80 and 510, where "Goods" further down gets one.
    const double special = Add("Special", 0, "g", "l", TUpdateReportDef::SecondScheduleAccountId);
    EXPECT_EQ(special, 72);
    const double member = Add("Member", special, "a", "l");
    QList<QVariantMap> vb = RowsOf(QStringLiteral("VBPSchedule"), member);
    ASSERT_EQ(vb.size(), 2);
    EXPECT_EQ(vb[0].value("groupid").toDouble(), 72) << "no vertical group: the parent";
    EXPECT_EQ(vb[0].value("vbid").toDouble(), 80);
    EXPECT_EQ(vb[1].value("groupid").toDouble(), 72);
    EXPECT_EQ(vb[1].value("vbid").toDouble(), 510);

    const double assets = Add("Assets", 0, "g", "a");
    const double stock = Add("Stock", assets, "g", "a");
    // This makes "Stock" a vertical group. "Goods" then takes 5 and 9 from this row with its
    // parent as group, while its horizontal group is "Assets", one level higher: the two schedules
    // find their group separately.
    fx.Exec(QStringLiteral("insert into VerticalBal (VerticalBalanceId, Mid, SchNo) values (9, :s, 5)"), {{"s", qint64(stock)}});
    const double goods = Add("Goods", stock, "a", "a");
    // The group line of "Assets" is the second "E" line (after the liability group 72).
    EXPECT_EQ(RowsOf(QStringLiteral("HBPSchedule"), goods).value(0).value("groupid").toDouble(), assets);
    EXPECT_EQ(RowsOf(QStringLiteral("HBPSchedule"), goods).value(0).value("schno").toInt(), 2);
    vb = RowsOf(QStringLiteral("VBPSchedule"), goods);
    ASSERT_EQ(vb.size(), 1);
    EXPECT_EQ(vb[0].value("groupid").toDouble(), stock);
    EXPECT_EQ(vb[0].value("schno").toInt(), 5);
    EXPECT_EQ(vb[0].value("vbid").toDouble(), 9);
    // The next updates write no number or vertical id of that one.
    const double odd = Add("Suspense", stock, "a", "z");
    QList<QVariantMap> hb = RowsOf(QStringLiteral("HBPSchedule"), odd);
    ASSERT_EQ(hb.size(), 1);
    EXPECT_EQ(hb[0].value("groupid").toDouble(), 0);
    EXPECT_EQ(hb[0].value("schno").toInt(), 0);
    vb = RowsOf(QStringLiteral("VBPSchedule"), odd);
    ASSERT_EQ(vb.size(), 1);
    EXPECT_EQ(vb[0].value("schno").toInt(), 0);
    EXPECT_EQ(vb[0].value("vbid").toDouble(), 0);
    // An income account below an asset group does not take that group's vertical entry either,
    // although its parent is the same as that of "Goods".
    const double sales = Add("Sales", stock, "a", "i");
    vb = RowsOf(QStringLiteral("VBPSchedule"), sales);
    ASSERT_EQ(vb.size(), 1);
    EXPECT_EQ(vb[0].value("groupid").toDouble(), 0);
    EXPECT_EQ(vb[0].value("schno").toInt(), 0);
    EXPECT_EQ(vb[0].value("vbid").toDouble(), 0);
}

TEST_F(UpdateReportDefTest, AFailingLayoutRollsTheTreeBack)
{
    const double root = Add("Income", 0, "g", "i");
    // Whole rows are compared, not just their count, so a change the failed save made to the
    // parent would be seen too. The snapshot must be taken after "Income" is saved and before the
    // table goes.
    const QList<QVariantMap> before = fx.AllRows(QStringLiteral("MASTER"), QStringLiteral("MASTERID"));
    const int trial = fx.Count(QStringLiteral("TrialBalance"));
    // Without Trading the layout update of an income account fails. Since that update is part of
    // the save, the new node, its trial-balance row and its lock must all be gone after the
    // rollback.
    fx.Exec(QStringLiteral("drop table Trading"));
    EXPECT_FALSE(fx.TryAddNode(*tree, QStringLiteral("Sales"), root, QStringLiteral("a"), {{"malie", "i"}}).isEmpty());
    EXPECT_EQ(fx.AllRows(QStringLiteral("MASTER"), QStringLiteral("MASTERID")), before);
    EXPECT_EQ(fx.Count(QStringLiteral("TrialBalance")), trial);
    EXPECT_EQ(fx.Count(QStringLiteral("RECORDLOCKS")), 0);
}

} // namespace
