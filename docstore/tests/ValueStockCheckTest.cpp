// The negative-stock check of a changed document line, on a real company.
#include "docstore/tests/ValueStockFixture.h"

#include <gtest/gtest.h>

namespace {

// One movement already in stock before the line under test is checked. When a case changes an
// existing line, that line's old state is among the rows too.
struct Row
{
    double item;
    QDate date;
    // "p" brings stock in and "m" takes it out, so quantities are written as positive numbers for
    // both.
    const char *kind;
    double qty;
};

// One row of the test table: the stock already stored, the arguments of a CheckStock call and the
// answer it must give.
struct CheckCase
{
    const char *why;
    std::vector<Row> rows;
    // The line: new date, old date, new item, old item, kind, new and old quantity, decimals.
    const char *newDate;
    // Empty for a new line. If it is empty while oldItem is set, the new date stands in for it
    // when the old item is checked.
    const char *oldDate;
    // An oldItem of 0 means the line had no item before; a different nonzero oldItem means both
    // items' balances matter.
    double newItem, oldItem;
    const char *kind;
    double newQty, oldQty;
    // Kept as text because empty differs from a number: empty falls back to 2 decimals.
    const char *decimals;
    // "T" when no balance drops below zero, otherwise a message naming the date on which one does.
    const char *answer;
};

QDate Apr(int day) { return QDate(2024, 4, day); }

// Each case stores its rows, then asks whether saving the changed line would push a balance below
// zero on its own date or a later one. A balance of exactly zero passes: an amended issue with 3
// received and 2 issued gets its 2 back, so 3 - 2 + 2 - 3 = 0 gives "T".
TEST(ValueStockCheck, ChangedLinesLeaveNoStockNegative)
{
    // Within one date receipts count before issues, so a receipt of 5 moved onto the date of an
    // issue of 3 still covers it.
    const std::vector<CheckCase> cases = {
        {"a new issue of 5 with 3 on hand", {{1, Apr(1), "p", 3}}, "10/04/2024", "", 1, 0, "m", 5, 0, "",
         "Not enough stock on 10/04/2024"},
        {"a new issue of 3 with 3 on hand", {{1, Apr(1), "p", 3}}, "10/04/2024", "", 1, 0, "m", 3, 0, "", "T"},
        {"an issue of 2 with 3 on hand goes short at a later issue of 2", {{1, Apr(1), "p", 3}, {1, Apr(15), "m", 2}},
         "10/04/2024", "", 1, 0, "m", 2, 0, "", "Not enough stock on 15/04/2024"},
        {"an issue of 1 leaves the later issue covered", {{1, Apr(1), "p", 3}, {1, Apr(15), "m", 2}}, "10/04/2024", "",
         1, 0, "m", 1, 0, "", "T"},
        {"a new receipt never goes short", {{1, Apr(15), "m", 2}}, "10/04/2024", "", 1, 0, "p", 2, 0, "", "T"},
        {"an amended issue counts its old quantity back", {{1, Apr(1), "p", 3}, {1, Apr(10), "m", 2}}, "10/04/2024",
         "10/04/2024", 1, 1, "m", 3, 2, "", "T"},
        {"a receipt moved to another item leaves its old item short later",
         {{1, Apr(1), "p", 5}, {1, Apr(5), "m", 3}}, "01/04/2024", "01/04/2024", 2, 1, "p", 5, 5, "",
         "Not enough stock on 05/04/2024"},
        {"an issue moved to another item is checked on the new item",
         {{1, Apr(1), "p", 5}, {1, Apr(3), "m", 2}, {2, Apr(1), "p", 1}}, "03/04/2024", "03/04/2024", 2, 1, "m", 2, 2,
         "", "Not enough stock on 03/04/2024"},
        {"an item changed without an old date takes the new date for the old item",
         {{1, Apr(1), "p", 5}, {1, Apr(5), "m", 3}}, "01/04/2024", "", 2, 1, "p", 5, 5, "",
         "Not enough stock on 05/04/2024"},
        {"a receipt moved later past an issue", {{1, Apr(1), "p", 5}, {1, Apr(5), "m", 3}}, "10/04/2024",
         "01/04/2024", 1, 1, "p", 5, 5, "", "Not enough stock on 05/04/2024"},
        {"a receipt moved later, still before the issue", {{1, Apr(1), "p", 5}, {1, Apr(5), "m", 3}}, "04/04/2024",
         "01/04/2024", 1, 1, "p", 5, 5, "", "T"},
        {"a receipt moved onto an issue's date counts before it", {{1, Apr(1), "p", 5}, {1, Apr(5), "m", 3}},
         "05/04/2024", "01/04/2024", 1, 1, "p", 5, 5, "", "T"},
        {"a smaller receipt moved earlier leaves a later issue short",
         {{1, Apr(1), "p", 4}, {1, Apr(10), "p", 5}, {1, Apr(12), "m", 6}}, "02/04/2024", "10/04/2024", 1, 1, "p", 1,
         5, "", "Not enough stock on 12/04/2024"},
        {"a receipt moved earlier", {{1, Apr(1), "p", 4}, {1, Apr(10), "p", 5}, {1, Apr(12), "m", 6}}, "02/04/2024",
         "10/04/2024", 1, 1, "p", 2, 5, "", "T"},
        {"an issue moved later counts after its date's receipts and before its issues",
         {{1, Apr(1), "p", 4}, {1, Apr(2), "m", 3}, {1, Apr(10), "m", 2}, {1, Apr(12), "p", 5}}, "10/04/2024",
         "02/04/2024", 1, 1, "m", 3, 3, "", "Not enough stock on 10/04/2024"},
        {"an issue moved later goes short on its new date even when a later receipt comes",
         {{1, Apr(1), "p", 4}, {1, Apr(2), "m", 3}, {1, Apr(15), "p", 5}}, "10/04/2024", "02/04/2024", 1, 1, "m", 6, 3,
         "", "Not enough stock on 10/04/2024"},
        {"an issue moved later is covered by its date's receipt", {{1, Apr(1), "p", 4}, {1, Apr(2), "m", 3}, {1, Apr(10), "p", 2}},
         "10/04/2024", "02/04/2024", 1, 1, "m", 5, 3, "", "T"},
        {"an issue moved later beyond every movement", {{1, Apr(1), "p", 4}, {1, Apr(2), "m", 3}}, "20/04/2024",
         "02/04/2024", 1, 1, "m", 5, 3, "", "Not enough stock on 20/04/2024"},
        {"an issue moved earlier than the receipt it needs", {{1, Apr(1), "p", 4}, {1, Apr(5), "p", 3}, {1, Apr(10), "m", 5}},
         "03/04/2024", "10/04/2024", 1, 1, "m", 5, 5, "", "Not enough stock on 03/04/2024"},
        {"an issue moved earlier, after the receipt", {{1, Apr(1), "p", 4}, {1, Apr(5), "p", 3}, {1, Apr(10), "m", 5}},
         "06/04/2024", "10/04/2024", 1, 1, "m", 5, 5, "", "T"},
        {"balances round to 2 decimals when none are given", {{1, Apr(1), "p", 3}}, "10/04/2024", "", 1, 0, "m",
         3.004, 0, "", "T"},
        {"balances round to the decimals given", {{1, Apr(1), "p", 3}}, "10/04/2024", "", 1, 0, "m", 3.004, 0, "3",
         "Not enough stock on 10/04/2024"},
    };
    // One company; the items of each case are numbered apart (item 0 stays "no old item").
    StockCompany company;
    double base = 0;
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.why);
        // All cases share one company, so each gets its own block of item numbers: item 1 is 11 in
        // the first case and 21 in the second. Items within a case must stay below 10, or the
        // blocks would overlap.
        base += 10;
        // The lambda copies base, so it must be created after the increment. Zero passes through
        // unshifted, since base + 0 would look like a real old item.
        const auto item = [base](double i) { return i == 0 ? 0 : base + i; };
        for (const Row &r : c.rows)
            company.Add(item(r.item), r.date, QString::fromLatin1(r.kind), r.qty, r.qty * 10);
        // A fresh valuer for each case keeps the decimals of one check from reaching the next.
        TValueStock valuer;
        company.Setup(valuer);
        EXPECT_EQ(valuer.CheckStock(QString::fromLatin1(c.newDate), QString::fromLatin1(c.oldDate), item(c.newItem),
                                    item(c.oldItem), QString::fromLatin1(c.kind), c.newQty, c.oldQty,
                                    QString::fromLatin1(c.decimals))
                      .toStdString(),
                  c.answer);
        // CheckStock leaves the decimals it used in the valuer. They decide the last two cases: 3
        // - 3.004 = -0.004 rounds to zero at 2 decimals and passes, but stays negative at 3.
        EXPECT_EQ(valuer.Decimals, *c.decimals ? QString::fromLatin1(c.decimals).toInt() : 2);
    }
}

TEST(ValueStockCheck, TheDateNamedCarriesItsTimeWhenNotMidnight)
{
    StockCompany company;
    company.Receive(1, Apr(1), 3, 30);
    // This issue is added with a QDateTime, because Row holds only a date and the table above
    // cannot express a time.
    company.Add(1, QDateTime(Apr(15), QTime(14, 30)), QStringLiteral("m"), 2);
    TValueStock valuer;
    company.Setup(valuer);
    // The new issue itself is covered, 3 - 2 = 1, but the stored issue of 2 then leaves -1, so the
    // answer names that later movement with its time.
    EXPECT_EQ(valuer.CheckStock(QStringLiteral("10/04/2024"), {}, 1, 0, QStringLiteral("m"), 2, 0, {}),
              QStringLiteral("Not enough stock on 15/04/2024 14:30:00"));
}

} // namespace
