// The journal voucher's bill-wise matching as a user meets it: a receipt from a customer typed by keys, the "Bills"
// button's match form listing the customer's invoices, one adjusted, and the adjustment saved with the voucher and
// shown again.
#include "demo/tests/DemoRoadFixture.h"

#include "accounting/tests/VoucherGridKeys.h"
#include "accounting/ui/uBlsPlMarkingWindow.h"
#include "accounting/ui/uMatchForm.h"

#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>

namespace {

class DemoBillMatching : public DemoRoad
{
protected:
    void SetUp() override
    {
        DemoRoad::SetUp();
        SignIn();
        RegisterAccountingHandlers();
        RegisterMatchForm();
    }

    // The match form's rows as "invoice|order|amount", by the columns' names.
    static QStringList Shown(QDialog *d)
    {
        auto *grid = d->findChild<QTableWidget *>(QStringLiteral("AdjustGrid"));
        if (!grid)
            return {QStringLiteral("(no grid)")};
        auto column = [grid](const char *name) {
            for (int c = 0; c < grid->columnCount(); ++c)
                if (grid->horizontalHeaderItem(c) && grid->horizontalHeaderItem(c)->text().trimmed().compare(
                                                         QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return c;
            return -1;
        };
        const int invoice = column("InvoiceNo"), order = column("grouporder"), amount = column("Amount");
        if (invoice < 0 || order < 0 || amount < 0)
            return {QStringLiteral("(columns missing)")};
        QStringList rows;
        for (int r = 0; r < grid->rowCount(); ++r)
            rows << QStringList{grid->item(r, invoice)->text(), grid->item(r, order)->text(), grid->item(r, amount)->text()}
                        .join(u'|');
        return rows;
    }
    static void ClickRow(QDialog *d, int row)
    {
        auto *grid = d->findChild<QTableWidget *>(QStringLiteral("AdjustGrid"));
        ASSERT_NE(grid, nullptr);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 1)).center());
    }
    // Clicks "Bills" with the form's work done by the handler while it is shown; answers whether it came.
    bool WithBills(TFRMGenInputForm *w, const std::function<void(QDialog *)> &work)
    {
        bool shown = false;
        QObject context;   // the check goes with the test when no form came
        QTimer::singleShot(0, &context, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            shown = true;
            work(d);
            if (d->isVisible())
                d->reject();
        });
        QTest::mouseClick(ToolButton(w, QStringLiteral("Bills")), Qt::LeftButton);
        return shown;
    }
};

// Asha Traders' invoice of 740.00 stands open; a receipt of 500.00 from her on Debtors is matched to it.
TEST_F(DemoBillMatching, AReceiptLineIsMatchedToTheCustomersOpenInvoice)
{
    using namespace VoucherGrid;
    auto *w = qobject_cast<TfrmVoucher *>(OpenOption(QStringLiteral("Journal Voucher")));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    auto *customer = w->findChild<TFromListEdit *>(QStringLiteral("Customer"));
    ASSERT_NE(customer, nullptr);
    Enter(customer->InnerEdit);
    QTest::keyClicks(customer->InnerEdit, QStringLiteral("Asha Traders"));
    ClickCell(w, "DbCr", 1);
    Keys(w, QStringLiteral("c"));
    Keys(w, QStringLiteral("Debtors"));
    Key(w, Qt::Key_Tab);
    Keys(w, QStringLiteral("500"));
    Key(w, Qt::Key_Tab);
    Keys(w, QStringLiteral("2"));
    Key(w, Qt::Key_Tab);
    Keys(w, QStringLiteral("d"));
    Keys(w, QStringLiteral("Bank"));
    Key(w, Qt::Key_Tab);
    Key(w, Qt::Key_Tab);
    Keys(w, QStringLiteral("1"));
    Key(w, Qt::Key_Tab);
    EXPECT_EQ(QStringList({Cell(w, "mid", 1), Cell(w, "NCrAmount", 1), Cell(w, "mid", 2), Cell(w, "NDbAmount", 2)}),
              (QStringList{"Debtors", "500.00", "Bank", "500.00"}));
    ClickCell(w, "NCrAmount", 1);

    QString heading, balance;
    QStringList listed, adjusted;
    ASSERT_TRUE(WithBills(w, [&](QDialog *d) {
        heading = d->findChild<QLabel *>(QStringLiteral("STHead1"))->text();
        listed = Shown(d);
        ClickRow(d, 0);
        QTest::mouseClick(d->findChild<QWidget *>(QStringLiteral("SBAdjust")), Qt::LeftButton);
        adjusted = Shown(d);
        balance = d->findChild<QLabel *>(QStringLiteral("PanBalance"))->text();
        QTest::mouseClick(d->findChild<QWidget *>(QStringLiteral("SBOK")), Qt::LeftButton);
    })) << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(heading.simplified(), QStringLiteral("Bills of Asha Traders"));
    EXPECT_EQ(listed, QStringList{"SINV000001|1|-740"}) << "her one invoice, open";
    EXPECT_EQ(adjusted, (QStringList{"SINV000001|1|-740", "0|2|500.00"}));
    EXPECT_EQ(balance, QStringLiteral("Balance = 0.00"));
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_EQ(Rows(QStringLiteral("SELECT m.InvoiceNo, b.grouporder, b.Amount, b.Customer FROM BILLS b JOIN SINVMAIN m ON "
                                  "m.SINVMAINid = b.groupno")),
              QStringList{"SINV000001|2|500|Asha Traders"})
        << m_dialogs.texts().join('|').toStdString();

    // The saved voucher brought back (the window starts a new one after a save): its adjustment stands under the
    // invoice.
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Prior")), Qt::LeftButton);
    ASSERT_EQ(customer->Text(), QStringLiteral("Asha Traders")) << m_dialogs.texts().join('|').toStdString();
    ClickCell(w, "NCrAmount", 1);
    ASSERT_TRUE(WithBills(w, [&](QDialog *d) { listed = Shown(d); }));
    EXPECT_EQ(listed, (QStringList{"SINV000001|1|-740", "SINV000001|2|500"}));
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

} // namespace
