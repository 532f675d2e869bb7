// The voucher grid's key and cell rules over a grid held in memory, one table of lines, cell, key and outcome.
#include "accounting/UVoucherRules.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <set>

namespace {

// Columns: 0 S No, 1 DbCr, 2 mid, 3 NDbAmount, 4 NCrAmount, 5 DbAmount, 6 CrAmount, 7 mcategory. A line is written
// "marker|account|debit|credit|category"; amounts are formatted to two decimals.
class MemoryVoucherGrid : public IVoucherGrid
{
public:
    // Each line is split at the bars into marker, account, debit, credit and category, and parts
    // that are absent read as empty, so "|||" is a line with nothing filled in. Without the
    // category the grid has no mcategory column at all, which is how the rules meet a grid that
    // cannot tell its bank lines.
    explicit MemoryVoucherGrid(const QStringList &lines, bool withCategory = true)
    {
        // The name goes before any row is built, because each row takes its width from m_names. A
        // row is then 7 cells wide, and writing cells[7] would run past its end.
        if (!withCategory)
            m_names.removeLast();
        for (const QString &line : lines) {
            const QStringList parts = line.split(u'|');
            QStringList cells(m_names.size());
            cells[1] = parts.value(0);
            cells[2] = parts.value(1);
            cells[3] = parts.value(2);
            cells[4] = parts.value(3);
            if (withCategory)
                cells[7] = parts.value(4);
            m_rows << cells;
        }
    }
    // Names are matched without regard to case, and an unknown name gives -1.
    int FindColumn(const QString &name) const override
    {
        for (int i = 0; i < m_names.size(); ++i)
            if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    // Rows count from 1, as row 0 is the header, so row 1 is m_rows[0]. A row or column out of
    // range reads as an empty string.
    QString Cell(int col, int row) const override { return m_rows.value(row - 1).value(col); }
    // Unlike Cell, this needs an existing row and column; an index outside the grid is an error
    // here.
    void SetCell(int col, int row, const QString &text) override { m_rows[row - 1][col] = text; }
    // Text that is not a number, the empty string included, stays as it is. "250" becomes
    // "250.00", while "abc" is left alone.
    void FormatNumericCell(int col, int row) override
    {
        bool ok = false;
        const double v = Cell(col, row).toDouble(&ok);
        if (ok)
            SetCell(col, row, QString::number(v, 'f', 2));
    }
    // The sum goes through the rules' own amount parser, so a total reads a cell's text just as
    // the rules do.
    double ColumnTotal(int col) const override
    {
        double sum = 0;
        for (const QStringList &r : m_rows)
            sum += TVoucherRules::Amount(r.value(col));
        return sum;
    }
    // Records the access in a set of column numbers, which the tests compare with the set they
    // expect.
    void SetColumnReadOnly(int col, bool on) override
    {
        if (on)
            readOnly.insert(col);
        else
            readOnly.erase(col);
    }
    // The header row is counted, so the last line's row number is RowCount() - 1. Three lines give
    // 4.
    int RowCount() const override { return int(m_rows.size()) + 1; }
    int CurrentCol() const override { return col; }
    int CurrentRow() const override { return row; }
    void MoveTo(int c, int r) override
    {
        col = c;
        row = r;
    }

    // Joins marker, account, debit and credit only. A change to the category or to DbAmount and
    // CrAmount would not show in a comparison of lines.
    QString Line(int r) const
    {
        const QStringList &c = m_rows[r - 1];
        QString s = c[1] + u'|' + c[2] + u'|' + c[3] + u'|' + c[4];
        return s;
    }
    QStringList Lines() const
    {
        QStringList out;
        for (int r = 1; r < RowCount(); ++r)
            out << Line(r);
        return out;
    }

    // The cursor starts in DbCr of the first line. Both are public so that a test can read where
    // the rules have moved it.
    int col = 1, row = 1;
    std::set<int> readOnly;

private:
    QStringList m_names{"S No", "DbCr", "mid", "NDbAmount", "NCrAmount", "DbAmount", "CrAmount", "mcategory"};
    QList<QStringList> m_rows;
};

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

const char *const Swallowed = "";

// Each case puts the cursor in a cell, gives the rules one key and checks four results: the lines,
// the cursor's column, the key that is passed on and whether the grid is left.
TEST(VoucherRules, KeysInTheAccountGrid)
{
    const struct
    {
        const char *what;
        QStringList lines;
        const char *column;
        int row;
        char key;
        bool moveOnEnter;
        // On a change of marker the former amount is parsed and formatted, while the other is
        // carried over as text. So 'd' on "Cr|Cash|1,234.50|300" gives "300" as debit and
        // "1234.50" as credit, and on an empty line the credit turns from empty into "0.00".
        QStringList expected;
        const char *focus;      // the current column afterwards
        const char *keyAfter;   // Swallowed, or the key passed on
        // True needs an unmarked line and equal totals other than 0. The case with 0.10 and 0.20
        // against 0.30 holds the rules to a comparison that bears rounding, since the sum of the
        // two doubles is not exactly 0.30.
        bool leaves;
    } cases[] = {
        {"d marks the line with the debit text and moves on", {"|||"}, "DbCr", 1, 'd', false, {"Dr|||0.00"}, "mid", Swallowed, false},
        {"D as well", {"|||"}, "DbCr", 1, 'D', false, {"Dr|||0.00"}, "mid", Swallowed, false},
        {"c marks it a credit line", {"|||"}, "DbCr", 1, 'c', false, {"Cr||0.00|"}, "mid", Swallowed, false},
        {"another letter does nothing in DbCr", {"|||"}, "DbCr", 1, 'x', false, {"|||"}, "DbCr", Swallowed, false},
        {"a digit does nothing in DbCr", {"Dr|Cash|5.00|"}, "DbCr", 1, '7', false, {"Dr|Cash|5.00|"}, "DbCr", Swallowed, false},
        {"an unmarked line takes no account", {"|||"}, "mid", 1, 'C', false, {"|||"}, "mid", Swallowed, false},
        {"an unmarked line takes no amount", {"|||"}, "NDbAmount", 1, '5', false, {"|||"}, "NDbAmount", Swallowed, false},
        {"a marked line takes its account", {"Dr|||"}, "mid", 1, 'C', false, {"Dr|||"}, "mid", "C", false},
        {"re-marking a credit line as debit moves its amount", {"Cr|Cash||250.00"}, "DbCr", 1, 'd', false,
         {"Dr|Cash|250.00|0.00"}, "mid", Swallowed, false},
        {"re-marking a debit line as credit moves its amount", {"Dr|Cash|250.00|"}, "DbCr", 1, 'C', false,
         {"Cr|Cash|0.00|250.00"}, "mid", Swallowed, false},
        {"the line's own letter again keeps both amounts", {"Dr|Cash|250.00|"}, "DbCr", 1, 'd', false,
         {"Dr|Cash|250.00|"}, "mid", Swallowed, false},
        {"an unmarked line keeps an amount its marked column holds", {"|Cash|120.00|"}, "DbCr", 1, 'd', false,
         {"Dr|Cash|120.00|"}, "mid", Swallowed, false},
        {"the former amount is parsed without separators", {"Cr|Cash|1,234.50|300"}, "DbCr", 1, 'd', false,
         {"Dr|Cash|300|1234.50"}, "mid", Swallowed, false},
        {"an amount that does not parse moves as 0", {"Cr|Cash|abc|300"}, "DbCr", 1, 'd', false,
         {"Dr|Cash|300|0.00"}, "mid", Swallowed, false},
        {"a digit into the debit amount of a debit line", {"Dr|Cash||"}, "NDbAmount", 1, '4', false, {"Dr|Cash||"}, "NDbAmount", "4", false},
        {"a digit into the credit amount of a debit line", {"Dr|Cash||"}, "NCrAmount", 1, '4', false, {"Dr|Cash||"}, "NCrAmount", Swallowed, false},
        {"a digit into the debit amount of a credit line", {"Cr|Cash||"}, "NDbAmount", 1, '4', false, {"Cr|Cash||"}, "NDbAmount", Swallowed, false},
        {"the minus sign into a debit amount", {"Dr|Cash||"}, "NDbAmount", 1, '-', false, {"Dr|Cash||"}, "NDbAmount", Swallowed, false},
        {"the minus sign into a credit amount", {"Cr|Cash||"}, "NCrAmount", 1, '-', false, {"Cr|Cash||"}, "NCrAmount", Swallowed, false},
        {"a letter into an amount", {"Dr|Cash||"}, "NDbAmount", 1, 'e', false, {"Dr|Cash||"}, "NDbAmount", Swallowed, false},
        {"the point into an amount", {"Dr|Cash||"}, "NDbAmount", 1, '.', false, {"Dr|Cash||"}, "NDbAmount", ".", false},
        {"Backspace in an amount", {"Dr|Cash|5|"}, "NDbAmount", 1, '\b', false, {"Dr|Cash|5|"}, "NDbAmount", "\b", false},
        {"Tab on an unmarked line of a balanced voucher leaves the grid", {"Dr|A|500.00|", "Cr|B||500.00", "|||"}, "mid", 3,
         '\t', false, {"Dr|A|500.00|", "Cr|B||500.00", "|||"}, "DbCr", Swallowed, true},
        {"Tab with both totals 0 stays", {"|||"}, "DbCr", 1, '\t', false, {"|||"}, "DbCr", "\t", false},
        {"Tab on a marked line stays", {"Dr|A|500.00|", "Cr|B||500.00"}, "mid", 2, '\t', false,
         {"Dr|A|500.00|", "Cr|B||500.00"}, "mid", "\t", false},
        {"Tab while the totals differ stays", {"Dr|A|500.00|", "Cr|B||400.00", "|||"}, "DbCr", 3, '\t', false,
         {"Dr|A|500.00|", "Cr|B||400.00", "|||"}, "DbCr", "\t", false},
        {"Enter leaves a balanced voucher only with MoveOnEnter", {"Dr|A|0.10|", "Dr|B|0.20|", "Cr|C||0.30", "|||"}, "DbCr", 4,
         '\r', true, {"Dr|A|0.10|", "Dr|B|0.20|", "Cr|C||0.30", "|||"}, "DbCr", Swallowed, true},
        {"Enter without MoveOnEnter stays", {"Dr|A|500.00|", "Cr|B||500.00", "|||"}, "DbCr", 3, '\r', false,
         {"Dr|A|500.00|", "Cr|B||500.00", "|||"}, "DbCr", "\r", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new grid for each case keeps the changes of one case out of the next.
        MemoryVoucherGrid grid(c.lines);
        TVoucherRules rules(grid, QStringLiteral("Dr"), QStringLiteral("Cr"));
        grid.MoveTo(grid.FindColumn(QString::fromLatin1(c.column)), c.row);
        // KeyPress changes its argument, setting it to null when the key is swallowed, so the key
        // has to be a variable of its own.
        QChar key = QChar::fromLatin1(c.key);
        const auto outcome = rules.KeyPress(key, c.moveOnEnter);
        EXPECT_EQ(grid.Lines(), c.expected);
        EXPECT_EQ(grid.col, grid.FindColumn(QString::fromLatin1(c.focus)));
        // A null QChar would turn into a string of one zero character, not an empty one, so it is
        // mapped by hand before the comparison.
        EXPECT_EQ(key.isNull() ? QString() : QString(key), QString::fromLatin1(c.keyAfter));
        EXPECT_EQ(outcome == TVoucherRules::KeyOutcome::LeaveGrid, c.leaves);
    }
}

// With no marker texts set, an empty DbCr cell equals both markers. The test makes sure that such
// a line still counts as neither debit nor credit and that the letters leave it unchanged.
TEST(VoucherRules, WithoutMarkerTextsNothingIsMarked)
{
    MemoryVoucherGrid grid({"|||"});
    TVoucherRules rules(grid, QString(), QString());
    // The three keys go into the same grid one after another, so the check of the lines below
    // covers what they do together.
    for (char k : {'d', 'c', ' '}) {
        QChar key = QChar::fromLatin1(k);
        rules.KeyPress(key, false);
        EXPECT_TRUE(key.isNull());
    }
    EXPECT_EQ(grid.Lines(), QStringList{"|||"});
    EXPECT_FALSE(rules.IsDebit(1));
    EXPECT_FALSE(rules.IsCredit(1));
}

// Each case leaves one cell and checks the amounts, the columns that are shut and whether the
// cursor has to return. In the first one debits of 1000 less credits of 750 leave 250, which the
// last credit line takes as "250.00"; the amounts already there keep their text.
TEST(VoucherRules, LeavingACell)
{
    const struct
    {
        const char *what;
        QStringList lines;
        const char *column;
        int row;
        QStringList expected;
        // The result of CellExit: true when a marked line is left without an account, which keeps
        // the cursor in the cell.
        bool backToAccount;
        std::set<int> readOnly;   // 3 NDbAmount, 4 NCrAmount
    } cases[] = {
        {"the last credit line's account takes the balance", {"Dr|A|1000.00|", "Cr|B||750.00", "Cr|C||"}, "mid", 3,
         {"Dr|A|1000.00|", "Cr|B||750.00", "Cr|C||250.00"}, false, {3}},
        {"the last debit line's account takes the balance", {"Cr|A||400", "Dr|B||"}, "mid", 2,
         {"Cr|A||400", "Dr|B|400.00|"}, false, {4}},
        {"a balanced voucher fills nothing", {"Dr|A|500|", "Cr|B||500", "Cr|C||"}, "mid", 3,
         {"Dr|A|500|", "Cr|B||500", "Cr|C||"}, false, {3}},
        {"credits above debits fill no credit line", {"Cr|A||100", "Cr|C||"}, "mid", 2, {"Cr|A||100", "Cr|C||"}, false, {3}},
        {"a filled amount is kept", {"Dr|A|1000.00|", "Cr|C||10.00"}, "mid", 2, {"Dr|A|1000.00|", "Cr|C||10.00"}, false, {3}},
        {"only the last line balances", {"Dr|A|1000.00|", "Cr|C||", "Cr|D||5"}, "mid", 2,
         {"Dr|A|1000.00|", "Cr|C||", "Cr|D||5"}, false, {3}},
        {"only leaving the account balances", {"Dr|A|1000.00|", "Cr|C||"}, "DbCr", 2, {"Dr|A|1000.00|", "Cr|C||"}, false, {3}},
        {"a debit line loses its credit amount", {"Dr|A|10|7"}, "NDbAmount", 1, {"Dr|A|10|"}, false, {4}},
        {"a credit line loses its debit amount", {"Cr|A|10|7"}, "NCrAmount", 1, {"Cr|A||7"}, false, {3}},
        {"an unmarked line opens both amounts", {"|A|10|7"}, "DbCr", 1, {"|A|10|7"}, false, {}},
        {"an empty account on a marked line keeps the cell", {"Dr||10|"}, "mid", 1, {"Dr||10|"}, true, {}},
        {"an empty account on an unmarked line is left", {"||10|"}, "mid", 1, {"||10|"}, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MemoryVoucherGrid grid(c.lines);
        TVoucherRules rules(grid, QStringLiteral("Dr"), QStringLiteral("Cr"));
        EXPECT_EQ(rules.CellExit(c.row, grid.FindColumn(QString::fromLatin1(c.column))), c.backToAccount);
        EXPECT_EQ(grid.Lines(), c.expected);
        // When the cursor is kept, the columns' access is not compared, so the empty set in that
        // case claims nothing.
        if (!c.backToAccount)
            EXPECT_EQ(grid.readOnly, c.readOnly);
    }
}

// Covers which amount column may be selected on a line, how a bank line is found, and the type
// codes behind the button captions.
TEST(VoucherRules, SelectionBankLinesAndTypeCodes)
{
    // One debit line, one credit line with the bank category "B" and one unmarked line, so that
    // each kind of line is met once.
    MemoryVoucherGrid grid({"Dr|A|10||s", "Cr|B||10|B", "|||"});
    TVoucherRules rules(grid, QStringLiteral("Dr"), QStringLiteral("Cr"));
    EXPECT_TRUE(rules.CanSelect(3, 1));
    EXPECT_FALSE(rules.CanSelect(4, 1));
    EXPECT_FALSE(rules.CanSelect(3, 2));
    EXPECT_TRUE(rules.CanSelect(4, 2));
    // An unmarked line lets both amount columns be selected, though KeyPress still takes no digit
    // there.
    EXPECT_TRUE(rules.CanSelect(3, 3) && rules.CanSelect(4, 3));
    EXPECT_EQ(rules.HasBankLine(), std::optional<bool>(true));
    MemoryVoucherGrid noBank({"Dr|A|10||s"});
    EXPECT_EQ(TVoucherRules(noBank, "Dr", "Cr").HasBankLine(), std::optional<bool>(false));
    // Without the category column the answer is nullopt, which differs from false: false says that
    // the lines were looked at and none is a bank line.
    MemoryVoucherGrid noCategory({"Dr|A|10|"}, false);
    EXPECT_EQ(TVoucherRules(noCategory, "Dr", "Cr").HasBankLine(), std::nullopt);

    const struct
    {
        // The last two captions guard against matching by a few letters: "SAVE" begins like
        // "SALES" and "PA" like "PAYMENT", yet both give no code.
        const char *caption, *code;
    } codes[] = {{"SALES", "sa"}, {"PURCHASE", "pr"}, {"RECEIPT", "rc"}, {"PAYMENT", "pm"}, {"JOURNAL", "jn"},
                 {"CONTRA", "ct"}, {"DEBIT NOTE", "dn"}, {"CREDIT NOTE", "cn"}, {"SAVE", ""}, {"PA", ""}};
    for (const auto &c : codes)
        EXPECT_EQ(TVoucherRules::TypeCodeOfCaption(QString::fromLatin1(c.caption)), QString::fromLatin1(c.code)) << c.caption;
}

} // namespace
