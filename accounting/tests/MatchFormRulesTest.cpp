// The bill-wise match form's amount rules over a grid held in memory: one table of lines, open items, clicks and
// the cells, balance and messages they leave; the delete refusal across two document rows; Cancel.
#include "accounting/uMatchFormRules.h"

#include "docstore/uMatchDoc.h"
#include "expr/UKorvexEVAL.h"
#include "platform/Exception.h"
#include "platform/ScriptedDialogs.h"

#include <gtest/gtest.h>

// Plays the clicks of the match form on a grid held in memory and checks the rows, balance and
// messages they leave. The fixture builds the line's fields, the header row and the services the
// rules call; a test then sets the amounts, adds open items, and calls FindColumns() and Show()
// before any click. The grid and the entries of the match are shared state, which lets two rule
// objects act for two lines of a document. PrintTo makes failed comparisons of QString readable
// and stands outside the unnamed namespace, because argument-dependent lookup searches the
// namespace of QString.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The helpers below address these columns by number: 1 group, 2 order, 3 and 4 the amounts, 7
// date, 8 company. A change of order here has to be made there too. The titles differ in case from
// the field names set in Reset().
const QStringList Columns{"",          "GroupNo",      "GroupOrder", "amount",   "amount2", "Balance", "parentdocid",
                          "MatchDate", "CompanyName", "pCompanyName", "billdate", "MTMAINid", ""};

class MatchFormRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialogs.installAsService();
        Reset();
    }
    // A line without entries and a grid without rows.
    void Reset()
    {
        match.MatchFields.clear();
        match.Entries.clear();
        grid.Rows.clear();
        // New groups count up from here, so the first one a test adds is 901 and cannot be
        // confused with the open items' groups 1 and 2.
        groups = 900;
        match.ValidateField1 = QStringLiteral("amount");
        match.DateFieldName = QStringLiteral("billdate");
        match.MatchTable = QStringLiteral("MTMAIN");
        for (const char *name : {"parentdocid", "groupno", "grouporder", "amount", "amount2", "matchdate", "companyname",
                                 "billdate"}) {
            TMatchFields f;
            f.Name = QString::fromLatin1(name);
            f.Decimals = 2;
            match.MatchFields.push_back(f);
        }
        Field("parentdocid") = QStringLiteral("0");
        Field("companyname") = QStringLiteral("Acme");
        Field("billdate") = QStringLiteral("01/03/2026");
        // Row 0 is the header, so the rows of the open items and adjustments start at 1.
        grid.Rows << Columns;
        rules.Match = &match;
        rules.Grid = &grid;
        rules.DocRow = 1;
        rules.Evaluator = &eval;
        // The company of the document is the same for any field and row asked for, and matches the
        // one on the open items.
        rules.DocumentValue = [](const QString &, int) { return QStringLiteral("Acme"); };
        rules.NewGroupNo = [this] { return double(++groups); };
    }
    // The name must be one of those set in Reset(); the index is used without a check.
    QString &Field(const char *name) { return match.MatchFields[size_t(match.FieldIndex(QString::fromLatin1(name)))].Value; }
    // An open item: "group:amount" or "group:amount|amount2".
    void OpenItem(const QString &item)
    {
        // "1:-600.00|-60.00" is cut into group 1, amount -600.00 and second amount -60.00; without
        // a bar the second amount stays empty. Order 1 marks the row that opens a group, and the
        // adjustments follow from 2.
        QStringList cells(Columns.size());
        cells[1] = item.section(u':', 0, 0);
        cells[2] = QStringLiteral("1");
        cells[3] = item.section(u':', 1).section(u'|', 0, 0);
        cells[4] = item.section(u'|', 1);
        cells[7] = QStringLiteral("15/02/2026");
        cells[8] = QStringLiteral("Acme");
        grid.Rows << cells;
    }
    // The rows as "group/order:amount", with "|amount2" where it is set.
    QStringList Cells() const
    {
        QStringList out;
        for (int r = 1; r < grid.RowCount(); ++r)
            out << grid.Cell(1, r) + u'/' + grid.Cell(2, r) + u':' + grid.Cell(3, r)
                       + (grid.Cell(4, r).isEmpty() ? QString() : u'|' + grid.Cell(4, r));
        return out;
    }

    ScriptedDialogs dialogs;
    TMatchDoc match;
    TMatchGridRows grid;
    TKorvexEVAL eval;
    TMatchFormRules rules;
    int groups = 900;
};

TEST_F(MatchFormRules, ClicksAgainstOpenItems)
{
    // Row numbers in the steps are those of the grid at that moment. An adjustment is inserted
    // below its bill, so after adjusting row 1 the second bill has moved from row 2 to row 3.
    enum Click { Adjust, Add, Edit, Ok };
    struct Step
    {
        Click click;
        int row = 0;
        const char *text = "";
    };
    const struct
    {
        const char *why;
        // The line and the bill it settles carry opposite signs: 1000 against -600 writes an
        // adjustment of 600 and leaves 400. The smaller of the two remainders is taken, so a bill
        // of -700 then gets 400 and the balance is 0. A group with the line's own sign is refused.
        const char *line;    // "amount" or "amount|amount2"
        QStringList items;
        std::vector<Step> steps;
        QStringList cells;
        const char *balance;
        QStringList messages;
    } cases[] = {
        {"a receipt of 1000 against a bill of 600", "1000.00", {"1:-600.00"}, {{Adjust, 1}},
         {"1/1:-600.00", "1/2:600.00"}, "Balance = 400.00", {}},
        {"a second bill of 700 takes the 400 left; Add then does nothing", "1000.00", {"1:-600.00", "2:-700.00"},
         {{Adjust, 1}, {Adjust, 3}, {Add}}, {"1/1:-600.00", "1/2:600.00", "2/1:-700.00", "2/2:400.00"},
         "Balance = 0.00", {}},
        {"a group on the line's own side", "1000.00", {"1:500.00"}, {{Adjust, 1}}, {"1/1:500.00"},
         "Balance = 1000.00", {"You cann't insert in this Group"}},
        {"a settled bill", "1000.00", {"1:-600.00"}, {{Adjust, 1}, {Adjust, 1}}, {"1/1:-600.00", "1/2:600.00"},
         "Balance = 400.00", {"Acc.Total Equals or Exceeds  Grp.Total"}},
        {"an adjustment typed above its bill comes back", "1000.00", {"1:-600.00"}, {{Adjust, 1}, {Edit, 2, "650.00"}},
         {"1/1:-600.00", "1/2:600.00"}, "Balance = 400.00", {"Acc.Total Exceeds the Group Total"}},
        {"OK with 1100 adjusted against 1000 shows the excess", "1000.00", {"1:-600.00", "2:-700.00"},
         {{Adjust, 1}, {Adjust, 3}, {Edit, 4, "500.00"}, {Ok}},
         {"1/1:-600.00", "1/2:600.00", "2/1:-700.00", "2/2:500.00"}, "Balance = -100.00",
         {"Total Transaction Exceeds by Rs  ' 100.00 '"}},
        {"the rest of the line becomes a group of its own", "1000.00", {"1:-600.00"}, {{Adjust, 1}, {Add}},
         {"1/1:-600.00", "1/2:600.00", "901/1:400.00"}, "Balance = 0.00", {}},
        {"a second amount column in step", "1000.00|100.00", {"1:-600.00|-60.00"}, {{Adjust, 1}},
         {"1/1:-600.00|-60.00", "1/2:600.00|60.00"}, "Balance = 400.00", {}},
        {"a payment of 300 against a bill of 1000", "-300.00", {"1:1000.00"}, {{Adjust, 1}},
         {"1/1:1000.00", "1/2:-300.00"}, "Balance = 0.00", {}},
    };
    for (const auto &c : cases) {
        Reset();
        const QString line = QString::fromLatin1(c.line);
        Field("amount") = line.section(u'|', 0, 0);
        Field("amount2") = line.section(u'|', 1);
        // Without a second amount on the line the rules get no second field to keep in step.
        match.ValidateField2 = Field("amount2").isEmpty() ? QString() : QStringLiteral("amount2");
        for (const QString &item : c.items)
            OpenItem(item);
        // The rules object is carried over from case to case, so columns and view are set up anew
        // once the line and the open items are in place.
        rules.FindColumns();
        rules.Show();
        // Starts as true so that the check after the steps can pass only if Ok() itself answered
        // false.
        bool okAnswer = true;
        for (const Step &s : c.steps) {
            switch (s.click) {
            case Adjust:
                rules.Adjust(s.row);
                break;
            case Add:
                rules.Add();
                break;
            case Edit: {
                // As in the form, the new text is in the cell before it is checked, and the old
                // text goes along so that a refused edit can be put back. An accepted one is
                // recorded. 650 on a bill of 600 is refused; 500 on a bill of 700 passes here, and
                // the excess of 600 + 500 over 1000 comes up at OK.
                const QString before = grid.Cell(rules.AmountCol, s.row);
                grid.SetCell(rules.AmountCol, s.row, QString::fromLatin1(s.text));
                if (rules.CheckEdit(s.row, rules.AmountCol, before))
                    rules.RecordRow(s.row);
                break;
            }
            case Ok:
                okAnswer = rules.Ok();
                break;
            }
        }
        EXPECT_EQ(Cells(), c.cells) << c.why;
        EXPECT_EQ(rules.Balance(), QString::fromLatin1(c.balance)) << c.why;
        EXPECT_EQ(dialogs.texts(), c.messages) << c.why;
        if (c.steps.back().click == Ok)
            EXPECT_FALSE(okAnswer) << c.why;
        // The messages of this case would otherwise be compared with those of the next.
        dialogs.clear();
    }
}

TEST_F(MatchFormRules, OkSetsTheAdjustedAmountPerCompanyAndCancelPutsTheEntriesBack)
{
    Field("amount") = QStringLiteral("1000.00");
    OpenItem(QStringLiteral("1:-600.00"));
    OpenItem(QStringLiteral("2:-700.00"));
    // A saved adjustment of an earlier save, typed over since.
    TMatchSaveFields saved;
    // Unlike the entries made below, this one has a record id and an old value, so Cancel can tell
    // what to restore.
    saved.FieldName = QStringLiteral("note");
    saved.Row = 1;
    saved.EntryNo = 9;
    saved.RecordId = 55;
    saved.Value = QStringLiteral("typed");
    saved.OldValue = QStringLiteral("as saved");
    match.Entries.push_back(saved);
    rules.FindColumns();
    rules.Show();
    // Adjust() answers with the row of the new adjustment; the second bill is at row 3 by then.
    ASSERT_EQ(rules.Adjust(1), 2);
    ASSERT_EQ(rules.Adjust(3), 4);
    ASSERT_TRUE(rules.Ok());
    // 600 and 400 for Acme add up to the whole line.
    EXPECT_EQ(eval.GetVariable(QStringLiteral("AdjustedAmountAcme")), "1000");
    // One entry per match field for each of the two adjustments, 2 * 8, beside the saved one.
    EXPECT_EQ(match.Entries.size(), 1 + 2 * match.MatchFields.size());
    rules.Cancel();
    ASSERT_EQ(match.Entries.size(), 1u) << "the entries of this opening go";
    EXPECT_EQ(match.Entries.front().Value, "as saved");
}

TEST_F(MatchFormRules, AGroupWithAdjustmentsIsNotDeletedAndAnAdjustmentIs)
{
    Field("amount") = QStringLiteral("1000.00");
    rules.FindColumns();
    rules.Show();
    ASSERT_EQ(rules.Add(), 1);
    // Another line of the document, a payment of 300, adjusts the new group.
    TMatchFormRules other;
    other.Match = &match;
    other.Grid = &grid;
    other.DocRow = 2;
    Field("amount") = QStringLiteral("-300.00");
    other.FindColumns();
    other.Show();
    ASSERT_EQ(other.Adjust(1), 2);
    EXPECT_EQ(Cells(), QStringList({"901/1:1000.00", "901/2:-300.00"}));
    try {
        rules.Delete(1);
        ADD_FAILURE() << "deleted";
    } catch (const Exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Adjustment have been made. Remove adjustments & delete");
    }
    // Row 2 belongs to the other line, so nothing happens: header, group and adjustment make 3
    // rows.
    rules.Delete(2);
    EXPECT_EQ(grid.RowCount(), 3) << "only the line's own rows are deleted";
    other.Delete(2);
    EXPECT_EQ(Cells(), QStringList{"901/1:1000.00"});
    EXPECT_EQ(other.Balance(), "Balance = -300.00");
    // A deleted adjustment keeps its entries in the list, marked by a negative entry number.
    for (const TMatchSaveFields &e : match.Entries)
        if (e.Row == 2)
            EXPECT_LT(e.EntryNo, 0) << "the deleted adjustment's entries";
}

} // namespace
