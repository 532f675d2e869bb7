// The demo's accounts as a user meets them from the menu explorer: the account tree in the tree window with its
// groups' opening balances rolled up, the trial balance over it, whose sides agree with the company file, a journal
// voucher posted to it, and the accounting windows of the Accounts folder.
#include "demo/tests/DemoRoadFixture.h"
#include "demo/tests/DemoVoucherKeys.h"

#include "accounting/tests/TreeWindowKeys.h"
#include "accounting/ui/UDataTreeEX.h"
#include "accounting/ui/uBlsPlMarkingWindow.h"
#include "accounting/ui/uRenumberingWindow.h"
#include "accounting/ui/uTBMarkingWindow.h"
#include "accounting/ui/uTreeDocForm.h"
#include "query/uKorvexQuery.h"
#include "query/ui/ResultGridModel.h"
#include "query/ui/uKorvexQueryMain.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

namespace {

// Drives the demo company through its windows with mouse and keys, then compares what the windows
// show with what the company file holds. The expected figures come from the demo's opening
// balances, so a change to those balances has to be carried into these tests.
class DemoAccounts : public DemoRoad
{
protected:
    // The base fixture comes first, then the sign-in. The accounting and query handlers are
    // registered here so that they are in place before a test opens a menu option.
    void SetUp() override
    {
        DemoRoad::SetUp();
        SignIn();
        RegisterAccountingHandlers();
        RegisterQueryHandlers();
    }

    // Account names from top to bottom as the tree lists them. An index in this list is also the
    // row number that ClickRow takes.
    static QStringList Names(TfrmTreeDocForm *w)
    {
        QStringList out;
        for (int r = 0; r < w->Tree()->RowCount(); ++r)
            out << w->Tree()->Field(r, QStringLiteral("MNAME"));
        return out;
    }
    // Selects the row by a real click in the middle of its first cell. A failed assertion here
    // ends this helper alone, not the calling test.
    static void ClickRow(TfrmTreeDocForm *w, int row)
    {
        ASSERT_GE(row, 0);
        QTableView *grid = w->Tree()->TreeGrid;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
    }
    // Returns null when the window did not open, did not become active or has no tree, so callers
    // assert on the result before using it. The messages shown so far are printed when no tree
    // window came.
    TfrmTreeDocForm *OpenAccounts()
    {
        DoubleClickOption(QStringLiteral("Accounts"), QStringLiteral("Accounts"));
        auto *w = qobject_cast<TfrmTreeDocForm *>(NewestEntryWindow());
        EXPECT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
        if (!w || !QTest::qWaitForWindowActive(w) || !w->Tree())
            return nullptr;
        return w;
    }
    // The text in the window's control for the selected account, formatted as the user sees it. A
    // missing control gives a text naming the field, so the comparison fails with a readable
    // reason instead of a crash.
    static QString Shown(TfrmTreeDocForm *w, const QString &field)
    {
        auto *edit = qobject_cast<TKorvexEdit *>(w->Manager()->FieldControl(field));
        return edit ? edit->text() : QStringLiteral("(no control %1)").arg(field);
    }
};

// Checks the order of the tree and then the opening balance of chosen groups and accounts. Assets
// is 15,000 + 85,000 + 6,020 = 1,06,020, and Liabilities is -80,000 - 25,000 = -1,05,000.
TEST_F(DemoAccounts, TheAccountTreeOpensFromTheMenuInTheTreeWindowWithItsGroupsRolledUp)
{
    TfrmTreeDocForm *w = OpenAccounts();
    ASSERT_NE(w, nullptr) << "the tree window, not a plain entry window";
    // The loan's name holds quotes, a semicolon and braces on purpose here: it has to come through
    // storage and display unchanged.
    EXPECT_EQ(Names(w), (QStringList{"Assets", "Cash", "Bank", "Debtors", "Liabilities", "Capital",
                                     "Loan; \"Term\" {5 yr}", "Income", "Sales", "Expenses", "Rent", "Wages"}));
    // A group holds the sum of its accounts; an account its own; a credit shows below 0.
    const struct
    {
        int row;
        // The amounts are compared as text, so the grouping counts too: lakhs are set off, as in
        // 1,06,020.00.
        const char *name, *opening;
    } nodes[] = {{0, "Assets", "1,06,020.00"}, {2, "Bank", "85,000.00"}, {4, "Liabilities", "-1,05,000.00"},
                 {6, "Loan; \"Term\" {5 yr}", "-25,000.00"}, {9, "Expenses", "17,500.00"}};
    for (const auto &n : nodes) {
        SCOPED_TRACE(n.name);
        ClickRow(w, n.row);
        EXPECT_EQ(Shown(w, QStringLiteral("MNAME")), QString::fromLatin1(n.name));
        EXPECT_EQ(Shown(w, QStringLiteral("MOPBAL")), QString::fromLatin1(n.opening));
    }
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

// Compares the report row by row with the known balances, then its grand total with sums taken
// straight from the company file, so a fault in the report's own adding up would show.
TEST_F(DemoAccounts, TheTrialBalanceListsTheAccountsByGroupAndItsSidesAgreeWithTheFile)
{
    DoubleClickOption(QStringLiteral("Reports"), QStringLiteral("Trial Balance"));
    TfrmKorvexQuery *w = QueryWindow();
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("Heading1"))->text(), QStringLiteral("Trial Balance"));
    // Each row is its four columns joined by a bar: group, account, debit, credit. A group's total
    // row leaves the account column empty.
    const QStringList rows = GridRows(w, 4);
    const QStringList expected{"Assets|Cash|15000.00|0.00",
                               "Assets|Bank|85000.00|0.00",
                               "Assets|Debtors|6020.00|0.00",
                               "Total  Assets||106020.00|0.00",
                               "Liabilities|Capital|0.00|80000.00",
                               "Liabilities|Loan; \"Term\" {5 yr}|0.00|25000.00",
                               "Total  Liabilities||0.00|105000.00",
                               "Income|Sales|0.00|18520.00",
                               "Total  Income||0.00|18520.00",
                               "Expenses|Rent|12000.00|0.00",
                               "Expenses|Wages|5500.00|0.00",
                               "Total  Expenses||17500.00|0.00"};
    // The extra row is the grand total, left out of the list above and checked separately below.
    ASSERT_EQ(rows.size(), expected.size() + 1) << rows.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(rows.mid(0, expected.size()), expected);
    // The grand total's two sides, each as the file sums the accounts' balances of its side.
    const QStringList sides = Rows(QStringLiteral("SELECT printf('%.2f', SUM(CASE WHEN MOPBAL > 0 THEN MOPBAL ELSE 0 END)), "
                                                  "printf('%.2f', -SUM(CASE WHEN MOPBAL < 0 THEN MOPBAL ELSE 0 END)) "
                                                  "FROM MASTER WHERE MSTATUS = 'a'"));
    ASSERT_EQ(sides.size(), 1);
    EXPECT_EQ(sides.first(), QStringLiteral("123520.00|123520.00"));
    // Compares the end of the row alone, so the wording of the total's label is free to change.
    EXPECT_TRUE(rows.last().endsWith(sides.first())) << rows.last().toStdString();
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

// An account typed under its group: it goes in as the group's last child and the group's balance follows.
TEST_F(DemoAccounts, AnAccountTypedUnderItsGroupChangesTheGroupsBalance)
{
    TfrmTreeDocForm *w = OpenAccounts();
    ASSERT_NE(w, nullptr);
    // Row 9 is Expenses. It has to be selected before New is pressed, as the new account goes
    // under the selected group; the next line makes sure of the row.
    ClickRow(w, 9);
    ASSERT_EQ(Shown(w, QStringLiteral("MNAME")), QStringLiteral("Expenses"));
    QTest::mouseClick(ToolButton(w, QStringLiteral("&New")), Qt::LeftButton);
    TypeIntoTreeField(w, QStringLiteral("MNAME"), QStringLiteral("Travel; \"Local\" {cab}"));
    TypeIntoTreeField(w, QStringLiteral("MSTATUS"), QStringLiteral("a"));
    TypeIntoTreeField(w, QStringLiteral("MALIE"), QStringLiteral("e"));
    // Typed with a thousands comma and below 0, a credit in an expense group. It lowers the group:
    // 17,500.00 - 2,500.50 = 14,999.50.
    TypeIntoTreeField(w, QStringLiteral("MOPBAL"), QStringLiteral("-2,500.50"));
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    // Looks from Expenses to the end of the tree, so the new account must come after Wages, and
    // its punctuation must survive the typing and the save.
    EXPECT_EQ(Names(w).mid(9), (QStringList{"Expenses", "Rent", "Wages", "Travel; \"Local\" {cab}"}))
        << m_dialogs.texts().join('|').toStdString();
    // The group is selected again because the controls show the selected account, which was the
    // new one until now.
    ClickRow(w, 9);
    EXPECT_EQ(Shown(w, QStringLiteral("MOPBAL")), QStringLiteral("14,999.50"));
    // Reads the same result from the file, joining the account to its group through MPARENT. The
    // stored numbers have no grouping or padding, hence -2500.5 and 14999.5.
    EXPECT_EQ(Rows(QStringLiteral("SELECT a.MOPBAL, g.MNAME, g.MOPBAL FROM MASTER a JOIN MASTER g ON g.MASTERID = a.MPARENT "
                                  "WHERE a.MNAME LIKE 'Travel%'")),
              QStringList{"-2500.5|Expenses|14999.5"});
}

// A journal voucher typed by keys from the menu explorer: a debit line and the credit line that the window
// balances, saved to their accounts, and the trial balance that follows them.
TEST_F(DemoAccounts, AJournalVoucherTypedByKeysPostsToTheAccountsOfTheTrialBalance)
{
    using namespace VoucherGrid;
    DoubleClickOption(QStringLiteral("Transactions"), QStringLiteral("Journal Voucher"));
    auto *w = qobject_cast<TfrmVoucher *>(NewestEntryWindow());
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_NE(w->AccountGrid(), nullptr) << "the voucher window with its account grid";
    QString offered;
    // Types Rent with 1500.5 and then Cash. The amount the window proposes for the second line
    // comes back in offered, and it must be what is needed to balance the first.
    TypeTwoLineVoucher(w, QStringLiteral("Rent"), QStringLiteral("1500.5"), QStringLiteral("Cash"), &offered);
    EXPECT_EQ(offered, QStringLiteral("1,500.50")) << "the balance";
    EXPECT_EQ(QStringList({Cell(w, "DbCr", 1), Cell(w, "mid", 1), Cell(w, "DbCr", 2), Cell(w, "mid", 2)}),
              (QStringList{"Db", "Rent", "Cr", "Cash"}))
        << "the company's markers";
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    // Each line carries its amount on one side and 0 on the other, in the order the lines were
    // typed.
    EXPECT_EQ(Rows(QStringLiteral("SELECT m.MNAME, t.NDbAmount, t.NCrAmount FROM TRANS2 t JOIN MASTER m ON m.MASTERID = "
                                  "t.mid ORDER BY t.TRANS2Row")),
              (QStringList{"Rent|1500.5|0", "Cash|0|1500.5"}))
        << m_dialogs.texts().join('|').toStdString();
    // Drops the messages of the voucher part, so that a failure below prints those of the trial
    // balance alone.
    m_dialogs.clear();

    DoubleClickOption(QStringLiteral("Reports"), QStringLiteral("Trial Balance"));
    TfrmKorvexQuery *tb = QueryWindow();
    ASSERT_NE(tb, nullptr) << m_dialogs.texts().join('|').toStdString();
    const QStringList rows = GridRows(tb, 4);
    QStringList moved;
    for (const QString &row : rows)
        if (row.startsWith(QLatin1String("Assets|Cash|")) || row.startsWith(QLatin1String("Expenses|Rent|")))
            moved << row;
    // Cash falls to 15,000 - 1,500.50 = 13,499.50 and Rent rises to 12,000 + 1,500.50 = 13,500.50.
    // Both stay on the debit side, so the grand total remains 1,23,520.00 on each side.
    EXPECT_EQ(moved, (QStringList{"Assets|Cash|13499.50|0.00", "Expenses|Rent|13500.50|0.00"}));
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.last().endsWith(QStringLiteral("123520.00|123520.00"))) << rows.last().toStdString();
}

// The accounting windows the accounts' folder opens, each a dialog over the account tree or the document types.
TEST_F(DemoAccounts, TheMarkingsAndRenumberingOpenFromTheAccountsFolder)
{
    // The top-level texts of the trial-balance tree.
    const auto tbRoots = [](QDialog *d) {
        // A dialog of another type leaves w null and gives an empty text, so the comparison fails
        // without touching a wrong window.
        auto *w = qobject_cast<Tfrmtbmarking *>(d);
        QStringList out;
        for (int i = 0; w && i < w->AccTree->topLevelItemCount(); ++i)
            out << w->AccTree->topLevelItem(i)->text(0).trimmed();
        return out.join(u'|');
    };
    // The lines of a statement's two sides, as "left/right".
    const auto sides = [](QDialog *d) {
        auto *grid = d->findChild<QTableWidget *>(QStringLiteral("TableGrid"));
        QStringList out;
        const auto text = [grid](int r, int c) { return grid->item(r, c) ? grid->item(r, c)->text().trimmed() : QString(); };
        // The loop's test of grid also protects the text helper above, which uses grid unchecked.
        // Columns 1 and 5 hold the captions of the left and right sides; a cell without an item
        // reads as empty.
        for (int r = 0; grid && r < grid->rowCount(); ++r)
            out << text(r, 1) + u'/' + text(r, 5);
        return out.join(u'|');
    };
    const auto documentTypes = [](QDialog *d) {
        auto *w = qobject_cast<TFrmRenumbering *>(d);
        QStringList out;
        for (int i = 0; w && i < w->CbTstructNames->count(); ++i)
            out << w->CbTstructNames->itemText(i).trimmed();
        // Sorted so that the test checks which document types are offered and not their order. A
        // new demo document type has to be added to the expected list.
        out.sort();
        return out.join(u'|');
    };
    // One row per menu option: the title its dialog must carry, the function that reads the
    // dialog's content and the text expected from it. Two options share the trial balance dialog,
    // so they share title and reader.
    const struct
    {
        const char *option, *title;
        std::function<QString(QDialog *)> shown;
        const char *expected;
    } cases[] = {
        {"Trial Balance Marking", "Trial Balance report setup", tbRoots, "Assets|Liabilities|Income|Expenses"},
        {"Balance Sheet Marking", "Balance Sheet Marking", sides, "Liabilities/Assets|[+] Liabilities/[+] Assets"},
        {"Profit and Loss Marking", "Profit and Loss Marking", sides, "Expenses/Income|[+] Expenses/[+] Income"},
        {"Vertical Balance Sheet Marking", "Trial Balance report setup", tbRoots, "Assets|Liabilities|Income|Expenses"},
        {"Renumbering", "Renumbering", documentTypes, "Accounts|Bank Accounts|Bill of Materials|Bills|Customers|Demand|Item Tree|Items|Journal Voucher|Payment Advice|Sales Invoice"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        QString title, shown;
        QObject inThisCase;   // the check goes with the case when no dialog came
        // Set before the double click because a modal dialog holds that call until it closes; the
        // check runs from the dialog's own event loop. A failed assertion leaves just this lambda,
        // and title and shown then stay empty, so the comparisons below fail as well.
        QTimer::singleShot(0, &inThisCase, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr) << "no dialog";
            // Takes the title up to the first double space, so whatever the window adds after that
            // is not compared.
            title = d->windowTitle().section(QStringLiteral("  "), 0, 0);
            shown = c.shown(d);
            // Closing the dialog lets DoubleClickOption return; without it the test would hang on
            // this case.
            d->reject();
        });
        DoubleClickOption(QStringLiteral("Accounts"), QString::fromLatin1(c.option));
        EXPECT_EQ(title, QString::fromLatin1(c.title));
        EXPECT_EQ(shown, QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

} // namespace
