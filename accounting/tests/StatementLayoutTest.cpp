// The statement layout writers: the default layout, the balance sheet with and without its fixed lines, the
// income statement with and without a trading account, indentation, and the schedules of the lines.
#include "accounting/tests/AccountingFixture.h"
#include "accounting/uBlsPlMarking.h"
#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TransactionGuard.h"

#include <functional>

namespace {

using Statement = TBlsPlMarking::Statement;

// Builds a line record by hand from the six fields these tests need; the other fields keep their
// defaults. The flag stays empty for balance sheet lines. For income statement lines it is "T" or
// "F", which decides whether the line is stored in Trading or in PlsTable.
TExpRec Line(double id, const QString &name, int level, const QString &mark, int schNo, const QString &flag = {})
{
    TExpRec r;
    r.Id = id;
    r.Name = name;
    r.Level = level;
    r.Mark = mark;
    r.SchNo = schNo;
    r.TradingOrMfg = flag;
    return r;
}

class StatementLayoutTest : public AccountingTest
{
protected:
    // Runs the writer steps in one transaction, as the marking operations do.
    void Write(TBlsPlMarking &m, const std::function<void()> &steps)
    {
        // The commit is reached only when the steps return normally, so a writer that throws
        // leaves its changes uncommitted.
        TransactionGuard tx(*TDatabase::Find(db));
        steps();
        tx.Commit();
    }
};

// One run of a writer and what the three tables must hold afterwards. An empty list means that the
// table must stay empty, so a writer that touches the other statement's table fails too.
struct WriterCase
{
    const char *why;
    Statement statement;
    std::function<void(TBlsPlMarking &)> write;
    QStringList blsTable, plsTable, trading;
};

TEST_F(StatementLayoutTest, WritersStoreTheRowsOfTheirRules)
{
    // The four fixed lines have id, schedule number and level 0 and no mark. The %1 takes the
    // order: 0 in the default layout, the place within the side after the closing rewrite.
    const QString cyp = QStringLiteral("0|CURRENT YEAR PROFIT|0||0|%1|NP");
    const QString ldiff = QStringLiteral("0|DIFF IN OPENING BALANCE|0||0|%1|LD");
    const QString cyl = QStringLiteral("0|CURRENT YEAR LOSS|0||0|%1|NL");
    const QString adiff = QStringLiteral("0|DIFF IN OPENING BALANCE|0||0|%1|AD");
    const TLineList threeLiabilities{Line(110, "Capital Account", 2, "E", 1), Line(120, "Loans", 2, "E", 2),
                                     Line(130, "Current Liabilities", 2, "E", 3)};
    // The level-3 names stand here without a blank but are expected with one, since the writer
    // indents by the level less two.
    const TLineList fiveAssets{Line(140, "Fixed Assets", 2, "E", 4), Line(141, "Machinery", 3, "a", 0),
                               Line(150, "Current Assets", 2, "E", 5), Line(151, "Cash", 3, "a", 0),
                               Line(160, "Deposits", 2, "a", 6)};
    const WriterCase cases[] = {
        {"default balance sheet: level-2 rows numbered left 1, 2, 3 and right 4, 5, fixed lines with order 0",
         Statement::BalanceSheet, [](TBlsPlMarking &m) { m.WriteDefaultLayout(); },
         {"110|Capital Account|1|E|2|1| ; 140|Fixed Assets|4|E|2|1|", "120|Loans|2|E|2|2| ; 150|Current Assets|5|E|2|2|",
          "130|Current Liabilities|3|E|2|3| ; " + cyl.arg(0), cyp.arg(0) + " ; " + adiff.arg(0), ldiff.arg(0) + " ; -"},
         {}, {}},
        {"three liability and five asset lines: five rows, the short side empty in rows 4 and 5",
         Statement::BalanceSheet,
         [&](TBlsPlMarking &m) {
             m.Left = threeLiabilities;
             m.Right = fiveAssets;
             m.SaveBalanceSheetLines();
         },
         {"110|Capital Account|1|E|2|1| ; 140|Fixed Assets|4|E|2|1|", "120|Loans|2|E|2|2| ; 141| Machinery|0|a|3|2|",
          "130|Current Liabilities|3|E|2|3| ; 150|Current Assets|5|E|2|3|", "- ; 151| Cash|0|a|3|4|",
          "- ; 160|Deposits|6|a|2|5|"},
         {}, {}},
        {"the closing rewrite: seven rows, the fixed lines in the last places of each side", Statement::BalanceSheet,
         [&](TBlsPlMarking &m) {
             // Three lines and two fixed lines give the left side orders 1 to 5, five and two give
             // the right side 1 to 7. The longer side sets the number of rows, so the left half is
             // empty in the last two.
             m.Left = threeLiabilities;
             m.Right = fiveAssets;
             m.SaveBalanceSheetLines();
             m.SaveClosingBalanceSheet();
         },
         {"110|Capital Account|1|E|2|1| ; 140|Fixed Assets|4|E|2|1|", "120|Loans|2|E|2|2| ; 141| Machinery|0|a|3|2|",
          "130|Current Liabilities|3|E|2|3| ; 150|Current Assets|5|E|2|3|", cyp.arg(4) + " ; 151| Cash|0|a|3|4|",
          ldiff.arg(5) + " ; 160|Deposits|6|a|2|5|", "- ; " + cyl.arg(6), "- ; " + adiff.arg(7)},
         {}, {}},
        {"a level-4 name trimmed and indented by two blanks, stable when stored again; level 2 kept as it is",
         Statement::BalanceSheet,
         [](TBlsPlMarking &m) {
             m.Left = {Line(122, " Bank Loan ", 4, "a", 0), Line(110, "  Capital Account ", 2, "E", 1)};
             m.Right = {};
             // The first save turns " Bank Loan " into the name with two leading blanks. The
             // second must trim those before it indents again, or the name would grow to four.
             m.SaveBalanceSheetLines();
             m.SaveBalanceSheetLines(); // the lists as read back
         },
         {"122|  Bank Loan|0|a|4|1| ; -", "110|  Capital Account |1|E|2|2| ; -"}, {}, {}},
        {"default income statement: 103 left out, opening and closing stock 76, net lines 77, no trading rows",
         Statement::IncomeStatement, [](TBlsPlMarking &m) { m.WriteDefaultLayout(); }, {},
         {"76|OPENING STOCK|0||0|0|OP|F ; 230|Sales|3|E|2|1||F",
          "210|Purchases|1|E|2|1||F ; 240|Other Income|4|E|2|2||F",
          "220|Indirect Expenses|2|E|2|2||F ; 76|CLOSING STOCK|0||0|0|CS|F",
          "77|NET PROFIT|0||0|0|NP|F ; 77|NET LOSS|0||0|0|NL|F"},
         {}},
        {"no trading line: Trading empty, OPENING STOCK (76) first among the expenses, orders by row",
         Statement::IncomeStatement,
         [](TBlsPlMarking &m) {
             // The left side gets OPENING STOCK, the two lines and NET PROFIT as 1 to 4. On the
             // right CLOSING STOCK comes after Sales, and NET LOSS ends the side at 3.
             m.Left = {Line(210, "Purchases", 2, "E", 1, "F"), Line(221, "Rent", 3, "a", 0, "F")};
             m.Right = {Line(230, "Sales", 2, "E", 2, "F")};
             m.SaveIncomeStatement(true);
         },
         {},
         {"76|OPENING STOCK|0||0|1|OP|F ; 230|Sales|2|E|2|1||F",
          "210|Purchases|1|E|2|2||F ; 76|CLOSING STOCK|0||0|2|CS|F",
          "221| Rent|0|a|3|3||F ; 77|NET LOSS|0||0|3|NL|F", "77|NET PROFIT|0||0|4|NP|F ; -"},
         {}},
        {"one line T: OPENING STOCK with id 0 in Trading, GROSS LOSS (76) first in PlsTable, orders continued",
         Statement::IncomeStatement,
         [](TBlsPlMarking &m) {
             // The left side of Trading ends at order 3 with GROSS PROFIT, the right side at 2.
             // PlsTable still starts both sides at 4, because it continues from the number of
             // Trading rows and not from each side's last order.
             m.Left = {Line(210, "Purchases", 2, "E", 1, "T"), Line(220, "Indirect Expenses", 2, "E", 2, "F")};
             m.Right = {Line(230, "Sales", 2, "E", 3, "F")};
             m.SaveIncomeStatement(true);
         },
         {},
         {"76|GROSS LOSS|0||0|4|GL|F ; 76|GROSS PROFIT|0||0|4|GP|F",
          "220|Indirect Expenses|2|E|2|5||F ; 230|Sales|3|E|2|5||F", "77|NET PROFIT|0||0|6|NP|F ; 77|NET LOSS|0||0|6|NL|F"},
         {"0|OPENING STOCK|0||0|1|OP| ; 0|CLOSING STOCK|0||0|1|CS|", "210|Purchases|1|E|2|2||T ; 0|GROSS LOSS|0||0|2|GL|",
          "0|GROSS PROFIT|0||0|3|GP| ; -"}},
        {"a trading account of 4 rows: the first PlsTable row has orders 5", Statement::IncomeStatement,
         [](TBlsPlMarking &m) {
             m.Left = {Line(210, "Purchases", 2, "E", 1, "T"), Line(220, "Indirect Expenses", 2, "E", 2, "T")};
             m.Right = {Line(230, "Sales", 2, "E", 3, "T"), Line(240, "Other Income", 2, "E", 4, "F")};
             m.SaveIncomeStatement(true);
         },
         {},
         {"76|GROSS LOSS|0||0|5|GL|F ; 76|GROSS PROFIT|0||0|5|GP|F",
          "77|NET PROFIT|0||0|6|NP|F ; 240|Other Income|4|E|2|6||F", "- ; 77|NET LOSS|0||0|7|NL|F"},
         {"0|OPENING STOCK|0||0|1|OP| ; 230|Sales|3|E|2|1||T", "210|Purchases|1|E|2|2||T ; 0|CLOSING STOCK|0||0|2|CS|",
          "220|Indirect Expenses|2|E|2|3||T ; 0|GROSS LOSS|0||0|3|GL|", "0|GROSS PROFIT|0||0|4|GP| ; -"}},
    };
    for (const WriterCase &c : cases) {
        SCOPED_TRACE(c.why);
        // All three tables are emptied, whichever statement the case writes, so that the
        // comparisons below see only the rows of this case.
        Exec("delete from BLSTABLE");
        Exec("delete from PLSTABLE");
        Exec("delete from TRADING");
        TBlsPlMarking m(c.statement);
        Write(m, [&] { c.write(m); });
        EXPECT_EQ(Stored("BLSTABLE"), c.blsTable);
        EXPECT_EQ(Stored("PLSTABLE"), c.plsTable);
        EXPECT_EQ(Stored("TRADING"), c.trading);
    }
}

TEST_F(StatementLayoutTest, ReadingGivesTheTradingLinesFirstWithTheirFlags)
{
    TBlsPlMarking m(Statement::IncomeStatement);
    Write(m, [&] {
        // The list order is 210, 220, but only 220 is a trading line. The reading below must
        // therefore turn the two round.
        m.Left = {Line(210, "Purchases", 2, "E", 1, "F"), Line(220, "Indirect Expenses", 2, "E", 2, "T")};
        m.Right = {Line(230, "Sales", 2, "E", 3, "F")};
        m.SaveIncomeStatement(true);
    });
    // A second object is used so that the lines can only come from the stored rows, not from the
    // lists filled above.
    TBlsPlMarking again(Statement::IncomeStatement);
    again.LoadLayout();
    ASSERT_EQ(again.Left.size(), 2);
    EXPECT_EQ(again.Left[0].Id, 220);
    EXPECT_EQ(again.Left[0].TradingOrMfg, QStringLiteral("T"));
    EXPECT_EQ(again.Left[1].Id, 210);
    EXPECT_EQ(again.Left[1].TradingOrMfg, QStringLiteral("F"));
    ASSERT_EQ(again.Right.size(), 1) << "the fixed lines 76 and 77 are not read as lines";
    EXPECT_EQ(again.Right[0].Id, 230);
}

TEST_F(StatementLayoutTest, SchedulesListTheAccountsBelowEachNumberedGroupLine)
{
    TBlsPlMarking m(Statement::BalanceSheet);
    Write(m, [&] {
        m.Left = {Line(110, "Capital Account", 2, "E", 1), Line(120, "Loans", 2, "E", 2)};
        // Each of the first two lines lacks one condition for a schedule: 140 has no number, and
        // 141 has a number but is an account line. Only 150 has both an "E" mark and a number.
        m.Right = {Line(140, "Fixed Assets", 2, "C", 0), Line(141, "Machinery", 3, "a", 3),
                   Line(150, "Current Assets", 2, "E", 4)};
        m.SaveBalanceSheetLines();
        m.RebuildSchedules();
    });
    // Loans lists the accounts below its subgroup too; the account line Machinery lists nothing although it has
    // a number; the unnumbered expanded line lists nothing; Cash is listed although not shown in reports.
    EXPECT_EQ(Schedules(), (QStringList{"150|4|a|151", "110|1|l|111", "120|2|l|122", "120|2|l|123", "120|2|l|124"}));
    // The text after the bar must be the bare name; a name stored with its indentation would have
    // blanks there and fail.
    for (const QString &row : Texts("select HBPSCHEDULEID, MNAME from HBPSCHEDULE where MASTERID = 122"))
        EXPECT_TRUE(row.endsWith(u"|Bank Loan")) << row.toStdString();

    // A rebuild replaces the side's rows: no duplicates.
    Write(m, [&] { m.RebuildSchedule(QStringLiteral("l")); });
    // The "l" side has four of the five rows. Adding them again without deleting would give nine,
    // and deleting the "a" side as well would leave four.
    EXPECT_EQ(Schedules().size(), 5);
}

TEST_F(StatementLayoutTest, ScheduleSelectionThatCannotRunNamesItsText)
{
    // With the table gone the selection for the expense side cannot run, although the part of its
    // text checked below names PLSTABLE.
    Exec("drop table TRADING");
    TBlsPlMarking m(Statement::IncomeStatement);
    TransactionGuard tx(*TDatabase::Find(db));
    try {
        m.RebuildSchedule(QStringLiteral("e"));
        FAIL() << "no error";
    } catch (const Exception &e) {
        // Only the beginning is compared, so the rest of the statement and any text of the
        // database driver may change freely.
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("Invalid Sql command :select EXPID, ESCHNO from PLSTABLE")))
            << e.Message().toStdString();
    }
}

} // namespace
