// The demo's document types in the runtime's entry window, opened as the menu opens them.
#include "demo/DemoDocuments.h"

#include "docstore/uStoreData.h"
#include "entry/UFromListEdit.h"
#include "entry/UKorvexGrid.h"
#include "entry/uGenInputForm.h"
#include "entry/uICManager.h"
#include "foundation/CurrentValues.h"
#include "foundation/OpenWindows.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "foundation/uDispatch.h"
#include "platform/ScriptedDialogs.h"
#include "testing/DataModuleSession.h"
#include "testing/TestInstallation.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Makes the demo company anew for each test and signs in to it within the test's own process, so
// that a window opens on real tables with the entry handlers registered. TearDown takes this apart
// in the opposite direction: windows first, then handlers and data module, then folder and current
// values.
class DemoEntry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = Current();
        m_savedFolder = QDir::currentPath();
        m_dialogs.installAsService();
        m_demo = MakeDemoCompany(m_inst.Root() + QStringLiteral("demo/Fennmark/Korvex"), QStringLiteral(KORVEX_TEMPLATE_DB),
                                 QStringLiteral("Demo1234"), 1000);
        // Root ends with a separator here, unlike the path given to the maker. The data module is
        // created and signed in with BIN as the working folder.
        QDir::setCurrent(m_demo.Root + QStringLiteral("BIN"));
        m_pdm = std::make_unique<TPDM>();
        // A fatal failure in SetUp makes googletest skip the test body but still run TearDown, so
        // the folder and the current values are put back even then.
        ASSERT_TRUE(SignInCompany(*m_pdm, QStringLiteral("DEMO"), m_demo.CompanyFile));
        // Handlers left by an earlier test in the same process are dropped first, so that the
        // entry handlers are the ones in force.
        ClearOptionHandlers();
        RegisterEntryHandlers();
    }

    void TearDown() override
    {
        // The windows go while the data module is still there, since they work on its connection.
        // This also removes a window that a failed ASSERT left open in the middle of the loop.
        DeleteTopLevelWindows();
        OpenWindows::Instance().Clear();
        ClearOptionHandlers();
        EndDataModule(m_pdm);
        QDir::setCurrent(m_savedFolder);
        SetCurrent(m_saved);
    }

    TestInstallation m_inst;
    ScriptedDialogs m_dialogs;
    TDemoInstallation m_demo;
    std::unique_ptr<TPDM> m_pdm;
    CurrentValues m_saved;
    QString m_savedFolder;
};

// Opens one document after another by its menu caption and compares the window with a table of
// expected controls, so a new document type needs just one more row in the table.
TEST_F(DemoEntry, EveryTypeOpensWithItsFieldsAndToolBar)
{
    struct Case
    {
        const char *option;
        const char *mainTable;
        QStringList fields;       // controls of the header frame
        QStringList gridColumns;  // columns of the second frame's grid, after the serial column
    };
    // An empty last list means that no grid is looked for. Sales Invoice is the one case with a
    // second frame to check.
    const Case cases[] = {
        {"Customers", "CUSTOMERS", {"CustomerName", "City", "CreditLimit", "CustomerSince"}, {}},
        {"Items", "ITEMS", {"ItemName", "Unit", "Rate"}, {}},
        {"Sales Invoice", "SINVMAIN", {"InvoiceNo", "InvoiceDate", "Customer", "City", "Remarks"},
         {"Item", "Qty", "Rate", "Amount"}},
        {"Bank Accounts", "BANKMASTER",
         {"BankName", "Account", "lastno", "endchqno", "lastno2", "endchqno2", "linelength", "chqtemplateid"}, {}},
        {"Payment Advice", "PAYADNH", {"Bank", "Account", "infavof", "AMT", "chdt", "printStatus", "chqno"}, {}},
        {"Demand", "DEMAND", {"DemandDate", "ItemId", "DemandQty"}, {}},
        // The records that adjust the invoices, which the journal voucher's match form writes.
        {"Bills", "BILLS", {"parentdocid", "groupno", "grouporder", "T1VchDt", "Customer", "Amount"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        TFRMGenInputForm *w = OpenEntryDocument(QString::fromLatin1(c.option), false, 0, {}, 0, 0, 0);
        // Later checks use the window, so a null one ends the test, with the texts of the dialogs
        // as the likely reason.
        ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
        EXPECT_EQ(w->Caption, c.option);
        EXPECT_EQ(w->Store()->MainTable, c.mainTable);
        // Each field has its caption to its left, clear of the frame's edge and of the field.
        for (const QString &name : c.fields) {
            SCOPED_TRACE(name.toStdString());
            auto *field = w->findChild<QWidget *>(name);
            // A field's caption label carries the field's name with SLB in front: the label of
            // City is SLBCity.
            auto *label = w->findChild<QLabel *>(QStringLiteral("SLB") + name);
            ASSERT_NE(field, nullptr);
            ASSERT_NE(label, nullptr);
            // Positions are relative to the parent, so the comparisons below mean something just
            // when label and field share one.
            ASSERT_EQ(label->parentWidget(), field->parentWidget());
            EXPECT_GE(label->x(), 8);
            // right() is the last column inside the label, x + width - 1: a label at 8 that is 60
            // wide ends at 67, and the field may start at 68.
            EXPECT_LT(label->geometry().right(), field->x());
        }
        // The seven default buttons make the tool bar.
        QStringList captions;
        // Entries of ToolButtons that are not a QToolButton are passed over, so the list holds the
        // captions in the bar's own order.
        for (QWidget *b : w->ToolButtons)
            if (auto *t = qobject_cast<QToolButton *>(b))
                captions << t->text();
        EXPECT_EQ(captions, QStringList({"&New", "&Save", "&Prior", "Nex&t", "&Delete", "&Options", "&Close"}));
        if (!c.gridColumns.isEmpty()) {
            // The cast gives null when the second frame is missing or is no grid, which the next
            // line turns into a clear failure.
            auto *grid = qobject_cast<TKorvexGrid *>(w->Manager()->GetFrame(2));
            ASSERT_NE(grid, nullptr);
            QStringList columns;
            // Starts at 1 because column 0 holds the serial number, which the expected lists leave
            // out.
            for (int col = 1; col < grid->ColCount(); ++col)
                columns << grid->GetColumnName(col);
            EXPECT_EQ(columns, c.gridColumns);
        }
        // Closes this case's window before the next opens, so the cases do not pile up and each
        // lookup by name starts from a new window.
        delete w;
    }
    // Checked once after the loop: the script gathers the texts of all the cases, so a message
    // from an earlier window shows here too.
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
}

} // namespace
