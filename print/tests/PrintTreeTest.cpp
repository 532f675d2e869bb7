// Tree printing: the branch prefixes, the refusals, and a tree document saved through the tree store printed to a
// PDF through the program's printer, with and without a page set-up.
#include "docstore/uStoreTree.h"
#include "foundation/CurrentValues.h"
#include "foundation/UPDM.h"
#include "foundation/uConnection.h"
#include "platform/ScriptedDialogs.h"
#include "platform/SqlDialect.h"
#include "platform/TransactionGuard.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/ui/uPrintTree.h"
#include "query/uTPrinterSettings.h"
#include "query/ui/uTPrinterSettingsWindow.h"
#include "testing/DataModuleSession.h"
#include "testing/PrintGolden.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A digit 0 or 1 gives two characters, and the digits are read from right to left: the leftmost
// stands for the node itself, the others for its ancestors. 1 means more siblings follow, 0 that
// none do. So "110" gives two blanks for the 0, a space and bar for the middle 1, then a space and
// tee for the node. The first node gets the top corner instead of the tee. A leading 2 adds
// nothing, so "21" ends after the bar.
TEST(PrintTreePrefix, BranchCharactersByTheSiblingDigits)
{
    // QChar takes these numbers as code points, so the expected strings hold the DOS line-drawing
    // codes unchanged, not the Unicode box characters.
    const QChar v(0xB3), tee(0xC3), last(0xC0), top(0xDA);
    struct Case
    {
        const char *digits;
        bool first;
        QString prefix;
    } cases[] = {
        {"1", true, QStringLiteral(" ") + top},
        {"01", false, QStringLiteral(" ") + v + QStringLiteral(" ") + last},
        {"10", false, QStringLiteral("   ") + tee},
        {"110", false, QStringLiteral("   ") + v + QStringLiteral(" ") + tee},
        {"0", false, QStringLiteral(" ") + last},
        {"21", false, QStringLiteral(" ") + v},
        {"", false, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TfrmPrintTree::TreePrefix(QString::fromLatin1(c.digits), c.first), c.prefix) << c.digits;
}

// Builds a tree document type in a test installation, signs in to its company and saves six nodes
// through the tree store, so the window under test reads real rows. The current values, the data
// module instance and the printer's PDF folder are shared beyond the fixture, so TearDown has to
// put them back for the next test.
class PrintTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before anything that may show a message, so that the tests can read the texts
        // from this object.
        dialogs.installAsService();
        TDesignerEDoc &doc = docs.doc;
        doc.TRANSID = QStringLiteral("AC");
        doc.TRANSDESC = QStringLiteral("Account Tree");
        doc.FOLDER = QStringLiteral("7");
        doc.Bounds = QRect(0, 0, 800, 400);
        auto *frame = new TDesignerFrame(QStringLiteral("Account"));
        frame->Parent = &doc;
        frame->SetCaption(QStringLiteral("Account"));
        frame->TABLENAME = QStringLiteral("ACTREE");
        frame->Bounds = QRect(0, 0, 400, 400);
        docs.objects.emplace_back(frame);
        docs.objectList << frame;
        docs.frameList << frame;
        int top = 10;
        // The first element names the tuple type and the braced ones after it convert to it. The
        // fields are stacked 30 apart, at 10, 40 and 70.
        for (const auto &[name, type, width] : {std::tuple{"MNAME", "Character", 100}, {"Mparent", "Numeric", 15}, {"MSTATUS", "Character", 1}}) {
            TDesignerField *f = docs.AddField(QString::fromLatin1(name), frame, QString::fromLatin1(type), width);
            f->SavedTop = top;
            f->SavedLeft = 100;
            f->SavedWidth = 200;
            top += 30;
        }
        ScreenLayout &layout = doc.Layout;
        layout.Size = QSize(800, 400);
        layout.CreateRootPanel();
        layout.AddFrame(frame);
        docs.Save();
        // Comes after Save because an update of a missing row changes nothing and raises no error.
        // The alter statements below likewise need the table to exist.
        docs.Exec("update TRANSDEFMASTER set StoreClass = 'treedoc' where Transid = 'AC'");
        const QString t = SqlDialect::quoteIdent(QStringLiteral("ACTREE"));
        docs.Exec(QStringLiteral("Alter table ") + t + QStringLiteral(" add MTREEID Text(255) COLLATE BINARY"));
        docs.Exec(QStringLiteral("Alter table ") + t + QStringLiteral(" add MLEVEL Integer"));
        for (int k = 1; k <= 19; ++k)
            docs.Exec(QStringLiteral("Alter table ") + t + QStringLiteral(" add MPARENT%1 Double").arg(k));
        docs.Exec(QStringLiteral("Alter table ") + t + QStringLiteral(" add MNSIBBLESTR Text(20)"));
        docs.Exec(QStringLiteral("Alter table ") + t + QStringLiteral(" add MLCHILD Double"));
        docs.Exec(QStringLiteral("Alter table ") + t + QStringLiteral(" add MNOOFCHILD Integer"));
        docs.Exec("insert into TREEDEF (transid, nooflevels, FontName, FontSize, PrimaryField, SecondaryField, TreeType) "
                  "values ('AC', 4, 'DejaVu Sans', 9, 'MNAME', 'MNAME', 'a')");

        // Taken before the sign-in and the new company name, so TearDown restores what was there
        // before either.
        m_saved = Current();
        m_pdm = std::make_unique<TPDM>(nullptr, QStringLiteral("PrintTreePDM"));
        TPDM::SetInstance(m_pdm.get());
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs; it
        // copes because m_saved and m_pdm are already set and resetting an empty m_store does
        // nothing.
        ASSERT_TRUE(SignInCompany(*m_pdm, QStringLiteral("DEMO"), docs.Installation().CompanyFile(QStringLiteral("DEMO"))));
        // Read again after the sign-in, so only the company name is replaced and the rest of the
        // session stays. The print test looks for this name on the page.
        CurrentValues values = Current();
        values.CompanyName = QStringLiteral("Korvex Test Co");
        SetCurrent(values);
        m_store = std::make_unique<TStoreTree>();
        m_store->SetDatabaseName(m_pdm->DatabaseName);
        m_store->UserName = QStringLiteral("tester");
        m_store->NoOfLevels = 4;
        m_store->SetTransId(QStringLiteral("AC"));
        m_store->SetMainTable(QStringLiteral("ACTREE"));
        m_store->SetSiteNo(1);
        // A parent is saved before its children because they need its NodeId; parent 0 makes a
        // root. The result is Assets with Current (Cash, Bank) and Fixed below it, then Capital as
        // a second root, three levels deep and within the 4 allowed.
        const double assets = Add(QStringLiteral("Assets"), 0, "g");
        const double current = Add(QStringLiteral("Current"), assets, "g");
        Add(QStringLiteral("Cash"), current, "a");
        Add(QStringLiteral("Bank"), current, "a");
        Add(QStringLiteral("Fixed"), assets, "a");
        Add(QStringLiteral("Capital"), 0, "a");
        ASSERT_TRUE(m_pdfs.isValid());
        SetProgramPrinterPdfFolder(m_pdfs.path());
    }
    // The store goes first, as it works on the data module's database. The instance pointer is
    // cleared so that it does not outlast the module.
    void TearDown() override
    {
        SetProgramPrinterPdfFolder(QString());
        m_store.reset();
        EndDataModule(m_pdm);
        TPDM::SetInstance(nullptr);
        SetCurrent(m_saved);
    }
    // Saves one node and returns its id for use as a parent. Clear comes first because the one
    // store is reused and would otherwise still hold the previous node's values.
    double Add(const QString &name, double parent, const char *status)
    {
        m_store->Clear();
        m_store->StoreFieldByName(QStringLiteral("MSTATUS"), 1, QString::fromLatin1(status));
        m_store->StoreFieldByName(QStringLiteral("MNAME"), 1, name);
        // The cast to an integer keeps every digit: a double such as 1234567 would be written with
        // six significant digits, as 1.23457e+06, and name another parent.
        m_store->StoreFieldByName(QStringLiteral("Mparent"), 1, QString::number(qint64(parent)));
        // AcceptChanges follows the commit, so the store treats the node as saved only once the
        // database has it. If Save throws, neither step is reached.
        TransactionGuard tx(*TDatabase::Find(m_pdm->DatabaseName));
        m_store->Save();
        tx.Commit();
        m_store->AcceptChanges();
        return m_store->NodeId;
    }
    // The window shown, the tree's name typed into its combo box.
    void Choose(TfrmPrintTree &w, const QString &typed)
    {
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        auto *combo = w.findChild<QComboBox *>(QStringLiteral("TreeCombo"));
        QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
        // With the old text selected, the first key replaces it instead of adding to it.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), typed);
    }
    // The click is delivered before this returns, so callers can look at the job file or the
    // dialogs straight away.
    void Press(TfrmPrintTree &w, const char *button)
    {
        QTest::mouseClick(w.findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    // Jobs are counted from 1 within a test, so the second print of the same test is job2.pdf.
    QString Job(int n) const { return QDir(m_pdfs.path()).filePath(QStringLiteral("job%1.pdf").arg(n)); }

    // Declared first and so destroyed last, after the objects that use its installation.
    DocumentTypeFixture docs;
    ScriptedDialogs dialogs;
    std::unique_ptr<TPDM> m_pdm;
    CurrentValues m_saved;
    std::unique_ptr<TStoreTree> m_store;
    QTemporaryDir m_pdfs;
};

TEST_F(PrintTreeTest, PrintsTheOutlineWithBoxCharacters)
{
    TfrmPrintTree w;
    Choose(w, QStringLiteral("Account Tree"));
    // The combo box lists just the one tree document type that the fixture made.
    EXPECT_EQ(w.findChild<QComboBox *>(QStringLiteral("TreeCombo"))->count(), 1);
    Press(w, "btnPrint");
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join(u'\n').toStdString();
    ASSERT_TRUE(QFile::exists(Job(1)));
    const QString text = PrintGolden::PdfText(Job(1));
    EXPECT_TRUE(text.contains(QStringLiteral("Korvex Test Co")));
    EXPECT_FALSE(text.contains(QStringLiteral("Page"))) << "no page numbers without a page set-up";
    EXPECT_TRUE(PrintGolden::PdfMatches(Job(1), PrintGolden::GoldenPath(QStringLiteral(KORVEX_TEST_SOURCE_DIR),
                                                                         QStringLiteral("PrintTree.txt"))));
    // Extracted text does not show how a page looks, so a picture of page 1 is checked as well.
    EXPECT_TRUE(PrintGolden::PngNotFlat(PrintGolden::PagePng(Job(1), 1, QStringLiteral("PrintTree"))));

    // With a page set-up its margins go to the engine (wide ones leave room for a few rows a page) and the pages
    // are numbered.
    QTimer::singleShot(0, [] {
        // The timer is started before the button is pressed because the press does not return
        // while the modal dialog is open; this code runs in the dialog's own event loop and closes
        // it with OK.
        auto *d = qobject_cast<TPrinterSettingsDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        for (const char *edit : {"edTop", "edBottom"}) {
            auto *e = d->findChild<QLineEdit *>(QString::fromLatin1(edit));
            // The dialog over the window is not made the active window offscreen: the keys go to the edit clicked.
            QTest::mouseClick(e, Qt::LeftButton);
            QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(e, QStringLiteral("5.6"));
        }
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    Press(w, "btnPrintSettings");
    ASSERT_NE(w.PageSettings(), nullptr);
    // The exact comparison works because the typed 5.6 and the literal become the same double.
    EXPECT_EQ(w.PageSettings()->TopMargin, 5.6) << dialogs.texts().join(u'|').toStdString();
    Press(w, "btnPrint");
    const QString numbered = PrintGolden::PdfText(Job(2));
    // The total is left out, as it depends on how many rows fit. Capital, the last node, shows
    // that the rows run to the end of the tree.
    EXPECT_TRUE(numbered.contains(QStringLiteral("Page : 1 of "))) << numbered.toStdString();
    EXPECT_TRUE(numbered.contains(QStringLiteral("Capital")));
}

// A node's name prints as it was saved, braces and semicolons too.
TEST_F(PrintTreeTest, ANodeNamedWithBracesPrintsItsNameWhole)
{
    // Saved as a root after Capital. The test looks for both names, so a brace that swallowed
    // neighbouring text would show too.
    Add(QStringLiteral("Loans {secured}; long"), 0, "a");
    TfrmPrintTree w;
    Choose(w, QStringLiteral("Account Tree"));
    Press(w, "btnPrint");
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.texts().join(u'\n').toStdString();
    ASSERT_TRUE(QFile::exists(Job(1)));
    const QString text = PrintGolden::PdfText(Job(1));
    EXPECT_TRUE(text.contains(QStringLiteral("Loans {secured}; long"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Capital"))) << text.toStdString();
}

// Each refusal gives the same single message, leaves the window open and starts no job. The first
// case keeps the correct table name, so the typed name alone causes it: the match is
// case-sensitive.
TEST_F(PrintTreeTest, RefusedTreesPrintNothing)
{
    struct Case
    {
        const char *name;
        QString typed;
        QString tableName;
    } cases[] = {
        {"a name differing in case", QStringLiteral("account tree"), QStringLiteral("ACTREE")},
        {"no table", QStringLiteral("Account Tree"), QString()},
        {"a table that is no plain name", QStringLiteral("Account Tree"), QStringLiteral("ACTREE; drop table x")},
    };
    for (const Case &c : cases) {
        // Changed before the window is made, so each new window starts from this case's table
        // name.
        docs.Exec("update TRANSDEFMASTER set TableName = :t where Transid = 'AC'", {{"t", c.tableName}});
        dialogs.clear();
        TfrmPrintTree w;
        Choose(w, c.typed);
        Press(w, "btnPrint");
        EXPECT_EQ(dialogs.texts(), QStringList{"Unable to Print tree"}) << c.name;
        EXPECT_TRUE(w.isVisible()) << c.name;
        EXPECT_FALSE(QFile::exists(Job(1))) << c.name;
        w.close();
    }
}

} // namespace
