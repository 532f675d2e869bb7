// The demo's Tool Kit utilities as a user runs them from the Utilities folder of the menu explorer: the window of
// the one utility, its packet file typed on the parameter page, Run clicked, and what the run left in the company.
#include "demo/tests/DemoRoadFixture.h"
#include "demo/tests/DemoToolKitRun.h"
#include "demo/tests/DemoVoucherKeys.h"

#include "accounting/tests/TreeWindowKeys.h"
#include "accounting/ui/UDataTreeEX.h"
#include "accounting/ui/uBlsPlMarkingWindow.h"
#include "accounting/ui/uTreeDocForm.h"
#include "demo/DemoToolKit.h"
#include "exchange/ui/uToolKitWindow.h"

#include <QFile>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class DemoToolKit : public DemoRoad
{
protected:
    void SetUp() override
    {
        DemoRoad::SetUp();
        SignIn();
        RegisterToolKitHandlers();
        RegisterAccountingHandlers();
    }

    QString Run(const QString &utility, const QString &typed = QString())
    {
        return RunDemoUtility(Explorer(), utility, typed);
    }

    // The invoices with their lines, one text each.
    QStringList Invoices() const
    {
        return Rows(QStringLiteral("SELECT m.SINVMAINid, m.InvoiceNo, m.InvoiceDate, m.Customer, m.City, l.SINVLINESRow, l.Item, "
                                   "l.Qty, l.Rate, l.Amount FROM SINVMAIN m JOIN SINVLINES l ON l.SINVMAINId = m.SINVMAINid "
                                   "ORDER BY m.InvoiceNo, l.SINVLINESRow"));
    }
    QString Packet(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("(no packet)");
    }

    QTemporaryDir m_outside;   // a folder outside the installation, where the packets go
};

TEST_F(DemoToolKit, TheUtilitiesAreOnTheMenuAndInTheToolKitsList)
{
    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<TfmToolKit *>(QApplication::activeModalWidget());
        if (!w)
            return;
        for (int row = 0; row < w->sg->rowCount(); ++row)
            listed << w->sg->item(row, 0)->text();
        w->reject();
    });
    auto *tree = Child<QTreeWidget>(m_form->Explorer(), QStringLiteral("tvwFunction"));
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    const QList<QTreeWidgetItem *> kit = tree->findItems(QStringLiteral("Tool Kit"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(kit.size(), 1);
    DoubleClickItem(tree, kit.first());
    EXPECT_EQ(listed, DemoToolKitUtilities());
    QStringList onMenu;
    for (int i = 0; i < kit.first()->parent()->childCount(); ++i)
        onMenu << kit.first()->parent()->child(i)->text(0);
    for (const QString &utility : DemoToolKitUtilities())
        EXPECT_TRUE(onMenu.contains(utility)) << utility.toStdString();
}

// The invoices go to the packet typed on the parameter page; a packet brings back the invoices the company lost,
// each with the id, number and lines it had.
TEST_F(DemoToolKit, TheInvoicesGoToAPacketThatBringsThemBack)
{
    const QString packet = m_outside.filePath(QStringLiteral("invoices.pkt"));
    const QStringList before = Invoices();
    ASSERT_EQ(before.size(), 4) << "three invoices, one of two lines";
    EXPECT_EQ(Run(QStringLiteral("Export Invoices"), packet), QStringLiteral("Completed."));
    const QString written = Packet(packet);
    for (const char *number : {"SINV000001", "SINV000002", "SINV000003"})
        EXPECT_TRUE(written.contains(QLatin1String(number))) << number;
    EXPECT_TRUE(written.contains(QStringLiteral("Bolt M8")) || written.contains(QStringLiteral("250"))) << "the lines";

    ExecBound(m_pdm->DatabaseName, QStringLiteral("DELETE FROM SINVLINES WHERE SINVMAINId IN (SELECT SINVMAINid FROM SINVMAIN "
                                                  "WHERE InvoiceNo <> 'SINV000002')"));
    ExecBound(m_pdm->DatabaseName, QStringLiteral("DELETE FROM SINVMAIN WHERE InvoiceNo <> 'SINV000002'"));
    ASSERT_EQ(Invoices().size(), 1);
    EXPECT_EQ(Run(QStringLiteral("Import Packet"), packet), QStringLiteral("Completed."));
    EXPECT_EQ(Invoices(), before);
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

// A packet file inside the installation's DATA folder is refused and nothing is written there.
TEST_F(DemoToolKit, APacketInTheDataFolderIsRefused)
{
    const QString packet = m_demo.Root + QStringLiteral("DATA/invoices.pkt");
    EXPECT_EQ(Run(QStringLiteral("Export Invoices"), packet),
              QStringLiteral("Error in line 10 of the script: ") + packet + QStringLiteral(" is not a data packet"));
    EXPECT_FALSE(QFile::exists(packet));
}

// The customers of the delimited file in the program's folder: a new one is added, one of the same name updated.
TEST_F(DemoToolKit, CustomersComeFromTheDelimitedFileInTheProgramsFolder)
{
    QFile file(m_demo.Root + QStringLiteral("BIN/") + CustomersImportFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\"Kumar; \"\"Sons\"\" {Pvt}\",\"Delhi\",\"1,25,000.50\"\r\n\"Asha Traders\",\"Pune\",\"65000\"\r\n");
    file.close();
    EXPECT_EQ(Run(QStringLiteral("Import Customers")), QStringLiteral("Completed."));
    EXPECT_EQ(Rows(QStringLiteral("SELECT CustomerName, City, CreditLimit FROM CUSTOMERS ORDER BY CUSTOMERSid")),
              (QStringList{"Asha Traders|Pune|65000", "Bharat Stores|Mumbai|75000", "City Mart|Chennai|30000",
                           "Kumar; \"Sons\" {Pvt}|Delhi|125000.5"}));
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

// Without the file the run ends with the message it showed, and no customer is saved.
TEST_F(DemoToolKit, WithoutTheDelimitedFileTheRunSaysSo)
{
    const QStringList before = Rows(QStringLiteral("SELECT CustomerName FROM CUSTOMERS ORDER BY CUSTOMERSid"));
    EXPECT_EQ(Run(QStringLiteral("Import Customers")), CustomersImportFile + QStringLiteral(" File not found"));
    EXPECT_EQ(m_dialogs.texts(), QStringList{CustomersImportFile + QStringLiteral(" File not found")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT CustomerName FROM CUSTOMERS ORDER BY CUSTOMERSid")), before);
}

// A broken account tree (ancestor columns, descendant counts, last children and a group's balance wrong) is rebuilt
// as it was.
TEST_F(DemoToolKit, TheAccountTreeIsRepaired)
{
    // The nodes in path order, each path over the tree's four levels (the repair pads it for more levels than the tree
    // store does).
    const QString tree = QStringLiteral("SELECT MNAME, hex(substr(MTREEID, 1, 8)), MLEVEL, MPARENT1, MNOOFCHILD, MLCHILD, MOPBAL "
                                        "FROM MASTER WHERE MTREEID IS NOT NULL ORDER BY MTREEID");
    const QStringList before = Rows(tree);
    ASSERT_EQ(before.size(), 12);
    ExecBound(m_pdm->DatabaseName, QStringLiteral("UPDATE MASTER SET MPARENT1 = 0 WHERE MNAME IN ('Bank', 'Rent')"));
    ExecBound(m_pdm->DatabaseName, QStringLiteral("UPDATE MASTER SET MOPBAL = 1, MNOOFCHILD = 7, MLCHILD = 0 WHERE MSTATUS = 'g'"));
    ASSERT_NE(Rows(tree), before);
    EXPECT_EQ(Run(QStringLiteral("Repair Account Tree")), QStringLiteral("Completed."));
    EXPECT_EQ(Rows(tree), before);
    EXPECT_EQ(m_dialogs.texts(), QStringList());

    // The repaired tree takes a new account under its first group in the tree window.
    DoubleClickOption(QStringLiteral("Accounts"), QStringLiteral("Accounts"));
    auto *w = qobject_cast<TfrmTreeDocForm *>(NewestEntryWindow());
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTableView *grid = w->Tree()->TreeGrid;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    QTest::mouseClick(ToolButton(w, QStringLiteral("&New")), Qt::LeftButton);
    TypeIntoTreeField(w, QStringLiteral("MNAME"), QStringLiteral("Petty Cash"));
    TypeIntoTreeField(w, QStringLiteral("MSTATUS"), QStringLiteral("a"));
    TypeIntoTreeField(w, QStringLiteral("MALIE"), QStringLiteral("a"));
    TypeIntoTreeField(w, QStringLiteral("MOPBAL"), QStringLiteral("500"));
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_EQ(Rows(QStringLiteral("SELECT MNAME, MLEVEL, MOPBAL FROM MASTER WHERE MTREEID IS NOT NULL ORDER BY MTREEID")).mid(0, 6),
              (QStringList{"Assets|1|106520", "Cash|2|15000", "Bank|2|85000", "Debtors|2|6020", "Petty Cash|2|500",
                           "Liabilities|1|-105000"}))
        << m_dialogs.texts().join('|').toStdString();
}

// A journal voucher typed by keys adds to its accounts' and their groups' totals; totals gone wrong are recomputed
// from the vouchers.
TEST_F(DemoToolKit, TheAccountsTotalsAreRecomputedFromTheVouchers)
{
    DoubleClickOption(QStringLiteral("Transactions"), QStringLiteral("Journal Voucher"));
    auto *w = qobject_cast<TfrmVoucher *>(NewestEntryWindow());
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    TypeTwoLineVoucher(w, QStringLiteral("Rent"), QStringLiteral("1500.5"), QStringLiteral("Cash"));
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    const QString totals = QStringLiteral("SELECT MNAME, printf('%.2f', coalesce(MNDEBIT, 0)), printf('%.2f', coalesce(MNCREDIT, 0)) "
                                          "FROM MASTER WHERE MNAME IN ('Assets', 'Cash', 'Expenses', 'Rent', 'Bank') ORDER BY "
                                          "MASTERID");
    const QStringList posted{"Assets|0.00|1500.50", "Cash|0.00|1500.50", "Bank|0.00|0.00", "Expenses|1500.50|0.00",
                             "Rent|1500.50|0.00"};
    EXPECT_EQ(Rows(totals), posted) << m_dialogs.texts().join('|').toStdString();
    m_dialogs.clear();

    ExecBound(m_pdm->DatabaseName, QStringLiteral("UPDATE MASTER SET MNDEBIT = 999, MNCREDIT = NULL"));
    EXPECT_EQ(Run(QStringLiteral("Recompute Account Totals")), QStringLiteral("Completed."));
    EXPECT_EQ(Rows(totals), posted);
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

} // namespace
