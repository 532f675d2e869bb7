// The stock valuation on a real company: the valuation rules over fixtures of movements, the walk of a query
// window, and invisible cancelled rows.
#include "docstore/tests/ValueStockFixture.h"
#include "foundation/uGeneralFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// The date most checks value at. CheckStock's refusal in the cancelled-rows test spells it out as
// 30/06/2024, so moving it means changing that text too.
const QDate Day0(2024, 6, 30);
QDate Ago(int days) { return Day0.addDays(-days); }
// The valuer takes a date with a time, while the rows are mostly written with plain dates.
// Midnight UTC stands for the whole day: movements dated Day0 still count in a closing stock asked
// at At(Day0).
QDateTime At(const QDate &d) { return QDateTime(d, QTime(0, 0), Qt::UTC); }

class ValueStockTest : public ::testing::Test
{
protected:
    ValueStockTest() { company.Setup(valuer); }

    // Declared before the valuer so that it is destroyed after it. Setup leaves the valuer holding
    // a pointer to an object the company owns.
    StockCompany company;
    TValueStock valuer;
};

// One fixture of movements of an item and what the operations answer on it.
struct ValuationCase
{
    const char *why;
    // Runs before check and with the same item number, so both halves speak of the same rows.
    std::function<void(StockCompany &, double item)> rows;
    std::function<void(TValueStock &, double item)> check;
};

// Rows and expectations sit side by side in each case, and the loop at the end writes the rows,
// then checks them with a new valuer. GetClosingStock answers 0 throughout; what it finds is read
// from the totals it leaves on the valuer, so those must be read before the next call overwrites
// them.
TEST(ValueStockRules, FixturesOfTheValuationRules)
{
    const std::vector<ValuationCase> cases = {
        {"receipts at 5.00 and 7.00, then an issue of 15: weighted and first in, first out",
         [](StockCompany &c, double i) {
             // Weighted, 20 units worth 120 average 6, so the issue of 15 costs 90 and 30 remains.
             // First in, first out, it takes 10 at 5 and 5 at 7, which is 85, and leaves 5 at 7,
             // which is 35.
             c.Receive(i, Ago(20), 10, 50);
             c.Receive(i, Ago(15), 10, 70);
             c.Issue(i, Ago(10), 15);
         },
         [](TValueStock &v, double i) {
             EXPECT_EQ(v.GetClosingStock(QStringLiteral("w"), i, At(Day0)), 0);
             EXPECT_NEAR(double(v.ReceiptQty - v.IssueQty), 5, 1e-9);
             EXPECT_NEAR(double(v.ReceiptValue - v.IssueValue), 30, 1e-9);
             EXPECT_NEAR(double(v.IssueValue), 90, 1e-9);
             EXPECT_EQ(v.GetClosingStock(QStringLiteral("f"), i, At(Day0)), 0);
             EXPECT_NEAR(double(v.ReceiptQty - v.IssueQty), 5, 1e-9);
             EXPECT_NEAR(double(v.ReceiptValue - v.IssueValue), 35, 1e-9);
             EXPECT_NEAR(double(v.GetCostRate(QStringLiteral("f"), i, At(Day0), 5)), 7, 1e-9) << "the later layer is left";
             EXPECT_NEAR(double(v.GetCostRate(QStringLiteral("w"), i, At(Day0), 5)), 6, 1e-9);
         }},
        {"a receipt sorts before an issue of its date whatever their times",
         [](StockCompany &c, double i) {
             // The issue is written first and carries the earlier time, so neither writing order
             // nor time would put the receipt ahead. With the receipt first there is a rate of 100
             // / 10 = 10 to take the issue at: 4 * 10 = 40, leaving 60.
             c.Add(i, Ago(1), QStringLiteral("m"), 4, 0, 0, QStringLiteral("08:00:00"));
             c.Add(i, Ago(1), QStringLiteral("p"), 10, 100, 0, QStringLiteral("17:00:00"));
         },
         [](TValueStock &v, double i) {
             for (const char *method : {"w", "f"}) {
                 v.GetClosingStock(QString::fromLatin1(method), i, At(Day0));
                 EXPECT_NEAR(double(v.IssueValue), 40, 1e-9) << method << ": the issue is taken at the receipt's rate";
                 EXPECT_NEAR(double(v.ReceiptValue - v.IssueValue), 60, 1e-9) << method;
             }
         }},
        {"opening stock is what lies before the date; the date's own movements are receipts and issues",
         [](StockCompany &c, double i) {
             c.Receive(i, Ago(5), 10, 100);
             c.Receive(i, Day0, 10, 300);
             c.Issue(i, Day0, 4);
         },
         [](TValueStock &v, double i) {
             v.GetClosingStock(QStringLiteral("w"), i, At(Day0));
             // Opening figures stop before Day0, yet the receipt total below is 20: it includes
             // the 10 of opening stock as well as the 10 received on the day. The average is (100
             // + 300) / 20 = 20, so the issue of 4 costs 80.
             EXPECT_NEAR(double(v.OpeningQty), 10, 1e-9);
             EXPECT_NEAR(double(v.OpeningValue), 100, 1e-9);
             EXPECT_NEAR(double(v.ReceiptQty), 20, 1e-9);
             EXPECT_NEAR(double(v.IssueValue), 80, 1e-9) << "4 at the average of 20";
         }},
        {"ages 0-30 and 31-60: receipts 10, 45 and 100 days old and one dated after the date",
         [](StockCompany &c, double i) {
             c.Receive(i, Ago(100), 1, 10);
             c.Receive(i, Ago(45), 2, 20);
             c.Receive(i, Ago(10), 4, 40);
             c.Receive(i, Day0.addDays(5), 8, 80);
         },
         [](TValueStock &v, double i) {
             // The ages must not depend on the mode given to Reset, so the same expectations run
             // in both.
             for (const bool whole : {false, true}) {
                 v.Reset(whole);
                 EXPECT_EQ(v.GetStockAge(QStringLiteral("0-30,31-60"), i, At(Day0)), QString());
                 EXPECT_EQ(v.AgeQty, QStringList({QStringLiteral("4"), QStringLiteral("2")}))
                     << "whole history " << whole << ": 100 days old and the later receipt count nowhere";
                 EXPECT_EQ(v.AgeFrom, QStringList({QStringLiteral("0"), QStringLiteral("31")}));
                 EXPECT_EQ(v.AgeTo, QStringList({QStringLiteral("30"), QStringLiteral("60")}));
             }
         }},
        {"stored issues that span two layers: first in, first out answers from the layers they leave",
         [](StockCompany &c, double i) {
             // The issue of 15 takes 10 at 5 and 5 at 7, leaving 5 at 7. After the receipt of 5 at
             // 10, the issue of 8 takes those 5 and 3 at 10. The issues cost 50 + 35 + 35 + 30 =
             // 150 of the 170 received, so 2 units worth 20 stay.
             c.Receive(i, Ago(5), 10, 50);
             c.Receive(i, Ago(4), 10, 70);
             c.Issue(i, Ago(3), 15);
             c.Receive(i, Ago(2), 5, 50);
             c.Issue(i, Ago(1), 8);
         },
         [](TValueStock &v, double i) {
             EXPECT_NEAR(double(v.GetCostRate(QStringLiteral("f"), i, At(Day0), 2)), 10, 1e-9) << "2 left of the last receipt";
             v.GetClosingStock(QStringLiteral("f"), i, At(Day0));
             EXPECT_NEAR(double(v.ReceiptQty - v.IssueQty), 2, 1e-9);
             EXPECT_NEAR(double(v.IssueValue), 10 * 5 + 5 * 7 + 5 * 7 + 3 * 10, 1e-9);
             EXPECT_NEAR(double(v.ReceiptValue - v.IssueValue), 20, 1e-9);
         }},
        {"an issue beyond every layer: first in, first out values the rest at the last rate",
         [](StockCompany &c, double i) {
             c.Receive(i, Ago(20), 10, 50);
             c.Receive(i, Ago(15), 10, 70);
         },
         [](TValueStock &v, double i) {
             // Asking for 25 with 20 on hand uses up both layers, 50 + 70, and prices the missing
             // 5 at 7, the rate of the last layer: 155 / 25 = 6.2.
             EXPECT_NEAR(double(v.GetCostRate(QStringLiteral("f"), i, At(Day0), 25)), (50 + 70 + 5 * 7) / 25.0, 1e-9);
         }},
        {"an item without movements answers 0 and zero totals",
         [](StockCompany &c, double i) { c.Receive(i + 1, Ago(5), 10, 100); },
         [](TValueStock &v, double i) {
             for (const char *method : {"w", "f"}) {
                 const QString m = QString::fromLatin1(method);
                 EXPECT_EQ(v.GetCostRate(m, i, At(Day0), 5), 0) << method;
                 // Drops what the valuer holds for the item, so the movement value starts afresh
                 // for each method instead of continuing from earlier calls.
                 v.ResetItem();
                 EXPECT_EQ(v.GetStockValue(m, i, At(Day0), 5), 0) << method;
                 EXPECT_EQ(v.GetClosingStock(m, i, At(Day0)), 0) << method;
                 const IStockValuer::Balances b = v.LastBalances();
                 EXPECT_EQ(b.OpQty + b.OpValue + b.RecQty + b.RecValue + b.IssQty + b.IssValue, 0) << method;
             }
             v.GetStockAge(QStringLiteral("0-30"), i, At(Day0));
             // A range still gets its entry when the item has no movements: one range, one "0".
             EXPECT_EQ(v.AgeQty, QStringList({QStringLiteral("0")}));
         }},
    };
    // One company; each case has items of its own.
    StockCompany company;
    double item = 0;
    for (const ValuationCase &c : cases) {
        SCOPED_TRACE(c.why);
        // Steps of 10 keep the cases apart in the shared company. A case may therefore use i + 1
        // as a neighbouring item, as the one without movements does.
        item += 10;
        c.rows(company, item);
        // A new valuer per case keeps the totals, mode and held item of one case out of the next;
        // the company is shared, so the database is set up once.
        TValueStock valuer;
        company.Setup(valuer);
        c.check(valuer, item);
    }
}

// Stock on hand is everything received less everything issued, and it is spread over the receipts
// from the newest back. The age of a receipt then decides which range its share falls in.
TEST(ValueStockRules, AgesOfTheStockOnHand)
{
    struct Move
    {
        int ago;        // days before the date
        double qty;     // > 0 received, < 0 issued
    };
    struct AgeCase
    {
        const char *why;
        std::vector<Move> moves;
        // Passed to GetStockAge as it stands, including the blanks some cases put around the
        // numbers.
        const char *ranges;
        // The expected quantities, one for each range the list yields, in the order of the ranges.
        QStringList ages;
    };
    // In the first case 15 received less 3 issued leaves 12: the newest receipt takes 5 at 20
    // days, and the older one the remaining 7 at 50 days. In the second only 3 are left, fewer
    // than the newest receipt of 5, so nothing reaches the older one. A lone "0" means day 0 to
    // day 0: the receipt of that day counts and the one 10 days old does not.
    const std::vector<AgeCase> cases = {
        {"the newest receipt counts in full, the one before it with what is left on hand", {{50, 10}, {20, 5}, {10, -3}},
         "0-30,31-60", {"5", "7"}},
        {"what is on hand is the newest receipt's; older ones count nothing", {{50, 10}, {20, 5}, {10, -12}},
         "0-30, 31 - 60", {"3", "0"}},
        {"receipts 10, 10, issue 15, receipt 5, issue 8: the 2 on hand are 2 days old",
         {{5, 10}, {4, 10}, {3, -15}, {2, 5}, {1, -8}}, "0-2,3-10", {"2", "0"}},
        {"nothing on hand after more was issued than received", {{10, 4}, {5, -6}}, "0-30", {"0"}},
        {"overlapping ranges: the first that holds the age wins", {{10, 4}}, "0-60,0-30", {"4", "0"}},
        {"an empty range ends the list", {{10, 4}}, "0-30,,31-60", {"4"}},
        {"a range without an upper bound ends at day 0", {{0, 4}, {10, 1}}, "0", {"4"}},
        {"no ranges", {{10, 4}}, "", {}},
    };
    StockCompany company;
    double item = 0;
    for (const AgeCase &c : cases) {
        SCOPED_TRACE(c.why);
        item += 10;
        // The sign picks the movement kind, and the quantity is stored without it. The value of 10
        // a unit is filler, since only quantities are checked here.
        for (const Move &m : c.moves)
            company.Add(item, Ago(m.ago), m.qty > 0 ? QStringLiteral("p") : QStringLiteral("m"), std::abs(m.qty),
                        std::abs(m.qty) * 10);
        TValueStock valuer;
        company.Setup(valuer);
        // The empty answer says nothing about the ages; they are left in AgeQty.
        EXPECT_EQ(valuer.GetStockAge(QString::fromLatin1(c.ranges), item, At(Day0)), QString());
        EXPECT_EQ(valuer.AgeQty, c.ages);
    }
}

TEST_F(ValueStockTest, CancelledRowsAreInvisibleToEveryOperation)
{
    // The one receipt that counts. A flag of T and a missing flag both hide a row: were the two
    // receipts of 900 counted, the quantity received would be 30 and the rate far above 10.
    company.Receive(1, Ago(30), 10, 100);
    company.Add(1, Ago(25), QStringLiteral("p"), 10, 900, 0, QStringLiteral("00:00:00"), QStringLiteral("T"));
    company.Add(1, Ago(25), QStringLiteral("p"), 10, 900, 0, QStringLiteral("00:00:00"), QVariant());
    company.Add(1, Ago(20), QStringLiteral("m"), 4, 0, 0, QStringLiteral("00:00:00"), QStringLiteral("T"));

    for (const char *method : {"w", "f"}) {
        const QString m = QString::fromLatin1(method);
        EXPECT_NEAR(double(valuer.GetCostRate(m, 1, At(Day0), 5)), 10, 1e-9) << method;
        valuer.GetClosingStock(m, 1, At(Day0));
        EXPECT_EQ(double(valuer.ReceiptQty), 10) << method;
        EXPECT_EQ(double(valuer.IssueQty), 0) << method;
        valuer.ResetItem();
        // Reset is not called here, and the answers match those after Reset(false) in the document
        // mode test: weighted gives 5 * 10 = 50, first in, first out gives 0, and both still fill
        // in the opening stock.
        EXPECT_NEAR(double(valuer.GetStockValue(m, 1, At(Day0), 5)), *method == 'w' ? 50 : 0, 1e-9) << method;
        EXPECT_EQ(double(valuer.OpeningQty), 10) << method;
        EXPECT_EQ(double(valuer.OpeningValue), 100) << method;
    }
    valuer.GetStockAge(QStringLiteral("0-60"), 1, At(Day0));
    EXPECT_EQ(valuer.AgeQty, QStringList({QStringLiteral("10")}));
    // Asking for 11 and then 10 pins the stock at exactly 10. A counted cancelled receipt would
    // let 11 through, and the counted cancelled issue of 4 would refuse 10.
    EXPECT_EQ(valuer.CheckStock(Day0.toString(ShortDateFormat), {}, 1, 0, QStringLiteral("m"), 11, 0, {}),
              QStringLiteral("Not enough stock on 30/06/2024"));
    EXPECT_EQ(valuer.CheckStock(Day0.toString(ShortDateFormat), {}, 1, 0, QStringLiteral("m"), 10, 0, {}),
              QStringLiteral("T"));
}

TEST_F(ValueStockTest, WithoutACancelColumnEveryRowCounts)
{
    TDatabase &db = company.Database();
    // The table is replaced before the valuer's first call, so that call already meets the one
    // without CANCEL.
    db.ExecSQL(QStringLiteral("DROP TABLE STOCKVALUE"));
    db.ExecSQL(QStringLiteral("CREATE TABLE STOCKVALUE (STOCKVALUEID Double PRIMARY KEY, ITEMID Double, DOCDATE Date, "
                              "DOCTIME Date, PLUSORMINUS Text(1), QTY Double, STOCKVALUE Double, T1SourceId Double)"));
    // StockCompany's own insert names the CANCEL column and cannot write to this table, so the
    // rows go in through a separate query.
    TQuery insert(nullptr, company.DatabaseName());
    insert.SetSQL(QStringLiteral("insert into STOCKVALUE (STOCKVALUEID, ITEMID, DOCDATE, PLUSORMINUS, QTY, STOCKVALUE) "
                                 "values (:id, 1, :d, :k, :q, :v)"));
    const struct { double id; int ago; const char *kind; double qty, value; } rows[] = {
        {1, 30, "p", 10, 100}, {2, 20, "p", 10, 300}, {3, 10, "m", 5, 0}};
    for (const auto &r : rows) {
        insert.ParamByName(QStringLiteral("id")).SetAsFloat(r.id);
        insert.ParamByName(QStringLiteral("d")).SetAsDate(Ago(r.ago));
        insert.ParamByName(QStringLiteral("k")).SetAsString(QString::fromLatin1(r.kind));
        insert.ParamByName(QStringLiteral("q")).SetAsFloat(r.qty);
        insert.ParamByName(QStringLiteral("v")).SetAsFloat(r.value);
        insert.ExecSQL();
    }
    valuer.GetClosingStock(QStringLiteral("w"), 1, At(Day0));
    EXPECT_EQ(valuer.CancelFilter, QString());
    EXPECT_EQ(double(valuer.ReceiptQty), 20);
    EXPECT_EQ(double(valuer.IssueQty), 5);
    // 20 received less 5 issued leaves 15, and an issue of exactly that much is still allowed.
    EXPECT_EQ(valuer.CheckStock(Day0.toString(ShortDateFormat), {}, 1, 0, QStringLiteral("m"), 15, 0, {}),
              QStringLiteral("T"));
}

// An unknown method letter must answer 0 without reading rows, changing the held item or using up
// a movement. Otherwise one stray call in a listing would shift the value of each movement after
// it.
TEST_F(ValueStockTest, AnotherMethodLeavesTheWalkAsItWas)
{
    valuer.Reset(true);
    company.Receive(1, Ago(3), 10, 100);
    company.Receive(1, Ago(2), 10, 300);
    // A receipt is valued at its own stored value, and the call moves the walk past the first row.
    EXPECT_EQ(double(valuer.GetStockValue(QStringLiteral("w"), 1, At(Ago(3)), 10)), 100);
    ASSERT_EQ(valuer.WalkPosition(), 1);
    const int reads = company.StockReads();

    EXPECT_EQ(double(valuer.GetStockValue(QStringLiteral("x"), 1, At(Ago(2)), 10)), 0);
    EXPECT_EQ(double(valuer.GetCostRate(QStringLiteral("x"), 1, At(Ago(2)), 10)), 0);
    EXPECT_EQ(double(valuer.GetClosingStock(QStringLiteral("x"), 1, At(Ago(2)))), 0);
    EXPECT_EQ(double(valuer.GetStockValue(QStringLiteral("W"), 1, At(Ago(2)), 10)), 0) << "method letters are lower case";
    EXPECT_EQ(valuer.WalkPosition(), 1);
    EXPECT_EQ(double(valuer.CachedItemId), 1);
    EXPECT_EQ(company.StockReads(), reads);
    // 300 is the second receipt's own value, which shows that the four calls before it did not
    // step over that row.
    EXPECT_EQ(double(valuer.GetStockValue(QStringLiteral("w"), 1, At(Ago(2)), 10)), 300) << "the walk goes on";

    for (const char *method : {"w", "f"})
        EXPECT_EQ(double(valuer.GetCostRate(QString::fromLatin1(method), 1, At(Day0), 0)), 0) << method << ": quantity 0";
}

// Item 5: two receipts before 05/04, two issues on it, a receipt on 06/04 and an issue on 07/04.
class ValueStockWalkTest : public ValueStockTest
{
protected:
    void SetUp() override
    {
        company.Receive(5, QDate(2024, 4, 1), 10, 100);
        company.Receive(5, QDate(2024, 4, 2), 10, 200);
        // The two issues share a date, so their times settle the order: the 4 before the 6, as the
        // listing below expects.
        company.Add(5, QDate(2024, 4, 5), QStringLiteral("m"), 4, 0, 0, QStringLiteral("10:00:00"));
        company.Add(5, QDate(2024, 4, 5), QStringLiteral("m"), 6, 0, 0, QStringLiteral("11:00:00"));
        company.Receive(5, QDate(2024, 4, 6), 10, 400);
        company.Issue(5, QDate(2024, 4, 7), 5);
        // A second item at a very different rate; if its row slipped into item 5's figures, the
        // values would be far off.
        company.Receive(6, QDate(2024, 4, 1), 1, 1000);
    }
    struct Movement
    {
        QDate date;
        double qty;
        double weighted, fifo;   // the value each method gives the movement
    };
    // Weighted, the issues of 05/04 go at 300 / 20 = 15, giving 60 and 90 and leaving 10 worth
    // 150. The receipt of 400 lifts the average to 550 / 20 = 27.5, so the last 5 cost 137.5.
    // First in, first out, those issues use up the layer at 10, and the last 5 come from the layer
    // at 20, which is 100.
    const std::vector<Movement> listing = {
        {QDate(2024, 4, 1), 10, 100, 100}, {QDate(2024, 4, 2), 10, 200, 200}, {QDate(2024, 4, 5), 4, 60, 40},
        {QDate(2024, 4, 5), 6, 90, 60},     {QDate(2024, 4, 6), 10, 400, 400}, {QDate(2024, 4, 7), 5, 137.5, 100}};
};

TEST_F(ValueStockWalkTest, WholeHistoryValuesSuccessiveMovementsFromOneRead)
{
    valuer.Reset(true);
    for (const char *method : {"w", "f"}) {
        SCOPED_TRACE(method);
        // Puts the walk back to the first movement before the second method starts; otherwise it
        // would still stand after the last movement of the first.
        valuer.ResetItem();
        const int reads = company.StockReads();
        int statementsAfterFirst = 0;
        for (std::size_t k = 0; k < listing.size(); ++k) {
            const Movement &m = listing[k];
            const int before = company.Statements();
            const double value = double(valuer.GetStockValue(QString::fromLatin1(method), 5, At(m.date), m.qty));
            EXPECT_NEAR(value, *method == 'w' ? m.weighted : m.fifo, 1e-9) << "movement " << k + 1;
            EXPECT_EQ(valuer.WalkPosition(), int(k) + 1) << "one movement per call";
            // The first call reads the rows, so its statements are left out; the later ones must
            // work from what it read.
            if (k > 0)
                statementsAfterFirst += company.Statements() - before;
        }
        EXPECT_EQ(company.StockReads() - reads, 1) << "the item's rows are read once";
        EXPECT_EQ(statementsAfterFirst, 0);

        valuer.ResetItem();
        EXPECT_NEAR(double(valuer.GetStockValue(QString::fromLatin1(method), 5, At(listing[0].date), 10)), 100, 1e-9)
            << "ResetItem starts again from the first movement";
        // Starting over costs a second read: ResetItem drops the rows as well as the position.
        EXPECT_EQ(company.StockReads() - reads, 2);
    }
}

// The first call names 05/04, so the two receipts before it become the opening stock, 20 worth
// 300, and the issue goes at 15. The calls after it carry on row by row from the same read.
TEST_F(ValueStockWalkTest, AWalkThatStartsAtAnIssueValuesItAtTheRateBeforeItsDate)
{
    valuer.Reset(true);
    EXPECT_NEAR(double(valuer.GetStockValue(QStringLiteral("w"), 5, At(QDate(2024, 4, 5)), 4)), 60, 1e-9);
    EXPECT_NEAR(double(valuer.OpeningQty), 20, 1e-9);
    EXPECT_NEAR(double(valuer.OpeningValue), 300, 1e-9);
    EXPECT_NEAR(double(valuer.GetStockValue(QStringLiteral("w"), 5, At(QDate(2024, 4, 5)), 6)), 90, 1e-9);
    EXPECT_NEAR(double(valuer.GetStockValue(QStringLiteral("w"), 5, At(QDate(2024, 4, 6)), 10)), 400, 1e-9);
    EXPECT_EQ(company.StockReads(), 1);

    // Another item reads its own rows.
    EXPECT_NEAR(double(valuer.GetStockValue(QStringLiteral("w"), 6, At(QDate(2024, 4, 1)), 1)), 1000, 1e-9);
    EXPECT_EQ(company.StockReads(), 2);
}

// In this mode a line is valued at the average rate before its date, here 300 / 20 = 15, so a
// second line of the same item and date gets the same rate: 6 * 15 = 90.
TEST_F(ValueStockWalkTest, DocumentModeValuesAtTheRateBeforeTheDate)
{
    valuer.Reset(false);
    EXPECT_NEAR(double(valuer.GetStockValue(QStringLiteral("w"), 5, At(QDate(2024, 4, 5)), 4)), 60, 1e-9);
    EXPECT_NEAR(double(valuer.OpeningQty), 20, 1e-9);
    EXPECT_NEAR(double(valuer.GetStockValue(QStringLiteral("w"), 5, At(QDate(2024, 4, 5)), 6)), 90, 1e-9)
        << "a second line of the item: the same rate, nothing read again";
    EXPECT_EQ(company.StockReads(), 1);

    // Without this the item stays held from the weighted calls. First in, first out gives no line
    // value in this mode, but the opening stock is still worked out.
    valuer.ResetItem();
    EXPECT_EQ(double(valuer.GetStockValue(QStringLiteral("f"), 5, At(QDate(2024, 4, 5)), 4)), 0);
    EXPECT_NEAR(double(valuer.OpeningQty), 20, 1e-9) << "the opening stock is still given";
    EXPECT_NEAR(double(valuer.OpeningValue), 300, 1e-9);
}

// CurrentRowId is matched against the source id of the rows, the last number given to Receive,
// Issue and Add, to keep a document's own movements out of the rate it asks for.
TEST_F(ValueStockTest, TheDocumentsOwnMovementsStayOutOfItsCostRate)
{
    company.Receive(1, QDate(2024, 4, 1), 10, 100, 1);
    company.Receive(1, QDate(2024, 4, 2), 10, 200);
    company.Add(1, QDate(2024, 4, 5), QStringLiteral("m"), 8, 0, 900, QStringLiteral("10:00:00"));
    company.Add(1, QDate(2024, 4, 5), QStringLiteral("m"), 4, 0, 901, QStringLiteral("11:00:00"));
    const QDateTime date = At(QDate(2024, 4, 5));

    valuer.CurrentRowId = 0;
    // With 0 nothing is kept out, although the second receipt also has source id 0. The issues
    // take 12, leaving 8 at 20; the 4 asked for beyond that go at the last rate, so the answer is
    // 20.
    EXPECT_NEAR(double(valuer.GetCostRate(QStringLiteral("f"), 1, date, 12)), 20, 1e-9)
        << "both issues taken first: the rest of the second layer";
    valuer.CurrentRowId = 900;
    // Both layers are whole again, so 12 units are 10 at 10 and 2 at 20: 140 / 12, about 11.67.
    EXPECT_NEAR(double(valuer.GetCostRate(QStringLiteral("f"), 1, date, 12)), (100 + 2 * 20) / 12.0, 1e-9)
        << "the document's issue and the later one stay out";

    // Weighted: the walk stops at the document's issue, so the receipt after it stays out.
    company.Receive(2, QDate(2024, 4, 1), 10, 100);
    company.Issue(2, QDate(2024, 4, 3), 4, 902);
    company.Receive(2, QDate(2024, 4, 4), 10, 300);
    valuer.CurrentRowId = 902;
    EXPECT_NEAR(double(valuer.GetCostRate(QStringLiteral("w"), 2, date, 1)), 10, 1e-9);
    valuer.CurrentRowId = 0;
    EXPECT_NEAR(double(valuer.GetCostRate(QStringLiteral("w"), 2, date, 1)), 360 / 16.0, 1e-9) << "60 left of the first receipt and 300";

    // The document's receipt is the item's first movement: it is passed over, the later ones count.
    valuer.CurrentRowId = 1;
    // Were the first receipt counted, the rate would be 300 / 20 = 15. Passing it over leaves 200
    // / 10 = 20; stopping at it, as the walk did at document 902, would leave nothing to value.
    EXPECT_NEAR(double(valuer.GetCostRate(QStringLiteral("w"), 1, date, 1)), 20, 1e-9);
}

TEST_F(ValueStockTest, ConversionErrorsOfBadNumbers)
{
    // With 4 on hand the requests themselves could be met, so the errors come from the numbers in
    // the text.
    company.Receive(1, Ago(10), 4, 40);
    EXPECT_THROW(valuer.GetStockAge(QStringLiteral("0-3x"), 1, At(Day0)), EConvertError);
    // A valid first range does not save the list: one bound that is not a whole number fails the
    // call.
    EXPECT_THROW(valuer.GetStockAge(QStringLiteral("0-30,30.5-60"), 1, At(Day0)), EConvertError);
    // The last argument of CheckStock must be a whole number when it is given; other tests leave
    // it empty without an error.
    EXPECT_THROW(valuer.CheckStock(Day0.toString(ShortDateFormat), {}, 1, 0, QStringLiteral("m"), 1, 0,
                                   QStringLiteral("2.5")),
                 EConvertError);
    EXPECT_THROW(valuer.CheckStock(Day0.toString(ShortDateFormat), {}, 1, 0, QStringLiteral("m"), 1, 0,
                                   QStringLiteral("two")),
                 EConvertError);
}

} // namespace
