// The demo's printed statements as a user meets them from the menu explorer: the customer statement printed one
// form per customer, the payment advices printed as cheques from Cheque Writing, the line picker of the vertical
// marking over the account tree; and a second run of the maker that keeps what a user changed.
#include "demo/tests/DemoRoadFixture.h"

#include "accounting/ui/uBlsPlMarkingWindow.h"
#include "accounting/ui/uTBMarkingWindow.h"
#include "accounting/ui/uVBPListsWindow.h"
#include "demo/DemoStatements.h"
#include "platform/Clock.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/UPrintReport.h"
#include "print/ui/RegisterPrintWindows.h"
#include "print/ui/UChequePrinting.h"
#include "query/uKorvexQuery.h"
#include "query/ui/ResultGridModel.h"
#include "query/ui/uKorvexQueryMain.h"
#include "testing/ModalWindow.h"
#include "testing/BoundSql.h"
#include "testing/PrintGolden.h"
#include "testing/TestInstallation.h"

#include <QListWidget>
#include <QLocale>
#include <QPrintDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace {

class DemoStatements : public DemoRoad
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.isValid());
        // The company is made on one day: the invoices and the cheques carry it.
        Clock::setFixed(QDateTime(QDate(2026, 3, 4), QTime(10, 30)));
        Clock::setReadingHook([] { Clock::advance(1); });
        QLocale::setDefault(QLocale::c());
        DemoRoad::SetUp();
        SetProgramPrinterPdfFolder(m_jobs.path());
        SignIn();
        RegisterPrintWindows();
        RegisterAccountingHandlers();
        RegisterQueryHandlers();
    }
    void TearDown() override
    {
        DemoRoad::TearDown();
        SetProgramPrinterPdfFolder(QString());
        QLocale::setDefault(QLocale::system());
        Clock::reset();
    }

    static void Click(QWidget *parent, const char *name)
    {
        auto *b = parent->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void WhenModal(const QString &objectName, std::function<void(QDialog *)> work)
    {
        WhenModalWindow(objectName, [work](QWidget *window) {
            if (auto *dialog = qobject_cast<QDialog *>(window))
                work(dialog);
        });
    }

    QStringList Jobs() const
    {
        return QDir(m_jobs.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }
    // The lines of a printed job's pages, simplified and without empty ones, one list per page.
    QList<QStringList> Pages(const QString &job) const
    {
        QList<QStringList> pages;
        for (const QString &page : PrintGolden::PdfText(QDir(m_jobs.path()).filePath(job)).split(QChar(0x0C))) {
            QStringList lines;
            for (const QString &line : page.split(u'\n'))
                if (!line.trimmed().isEmpty())
                    lines << line.simplified();
            if (!lines.isEmpty())
                pages << lines;
        }
        return pages;
    }

    static TFrmChequePrinting *ChequeWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *c = qobject_cast<TFrmChequePrinting *>(w); c && c->isVisible())
                return c;
        return nullptr;
    }
    // The value rows of a result window as its grid shows them, columns from..to joined by "|".
    static QStringList ValueRows(TfrmKorvexQuery *w, int from, int to)
    {
        QStringList rows;
        const ResultGrid &grid = *w->Engine().Grid();
        for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
            QStringList cells;
            for (int c = from; c <= to; ++c)
                cells << grid.Cell(c, r).trimmed();
            if (!cells.join(QString()).isEmpty())
                rows << cells.join(u'|');
        }
        return rows;
    }

    QTemporaryDir m_jobs;
};

// Reports > Customer Statement: the form report over the invoices prints a page per customer with that customer's
// invoices and nothing of the others'.
TEST_F(DemoStatements, TheCustomerStatementPrintsAFormPerCustomer)
{
    bool opened = false;
    QStringList listed;
    WhenModal(QStringLiteral("FrmPQProvidePrintDoc"), [&](QDialog *d) {
        opened = true;
        // The window lists the IView's rows: customer, city, invoice.
        if (auto *grid = d->findChild<QTableView *>(QStringLiteral("SGFormReport")))
            for (int r = 0; r < grid->model()->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < grid->model()->columnCount(); ++c)
                    cells << grid->model()->index(r, c).data().toString().trimmed();
                if (!cells.join(QString()).isEmpty())
                    listed << cells.join(u'|');
            }
        Click(d, "BtnPrint");
        Click(d, "btnclose");
    });
    DoubleClickOption(QStringLiteral("Reports"), QStringLiteral("Customer Statement"));
    EXPECT_TRUE(opened) << m_dialogs.texts().join('|').toStdString();
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    EXPECT_EQ(listed.size(), 3) << listed.join(QStringLiteral(" / ")).toStdString();
    for (const char *invoice : {"Asha Traders|Pune|SINV000001", "Bharat Stores|Mumbai|SINV000002", "City Mart|Chennai|SINV000003"})
        EXPECT_TRUE(listed.join(u'/').contains(QString::fromLatin1(invoice))) << invoice << ": " << listed.join(QStringLiteral(" / ")).toStdString();
    ASSERT_EQ(Jobs(), QStringList{QStringLiteral("job1.pdf")});
    // The demo's invoices: Asha Traders' two lines (100 x 2.50 and 2 x 245.00) on the first day of the year, Bharat
    // Stores' 10 x 380.00 on that day, City Mart's 4 x 245.00 on the day the company was made.
    const QList<QStringList> expected{
        {"Statement of Account", "Customer Asha Traders Pune", "SINV000001 01/04/2025 740.00"},
        {"Statement of Account", "Customer Bharat Stores Mumbai", "SINV000002 01/04/2025 3,800.00"},
        {"Statement of Account", "Customer City Mart Chennai", "SINV000003 04/03/2026 980.00"}};
    EXPECT_EQ(Pages(QStringLiteral("job1.pdf")), expected);
}

// Accounts > Cheque Writing: the advices not printed yet, both marked and printed on the bank account's cheque
// form from its first cheque book; each advice records its cheque, the book moves on and the list empties.
TEST_F(DemoStatements, ChequeWritingPrintsTheMarkedAdvicesOnTheBanksChequeForm)
{
    DoubleClickOption(QStringLiteral("Accounts"), QStringLiteral("Cheque Writing"));
    TFrmChequePrinting *w = ChequeWindow();
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QStringList shown = ValueRows(w, 3, 7);
    EXPECT_EQ(shown, (QStringList{"Fennmark Bank Current A/c|Rent|Fennmark Estates|12000.00|04/03/2026",
                                  "Fennmark Bank Current A/c|Wages|Kiran Rao|5500.50|04/03/2026"}));
    for (int row : {0, 1}) {
        const QModelIndex at = w->Grid()->model()->index(row, 4);
        QTest::mouseDClick(w->Grid()->viewport(), Qt::LeftButton, {}, w->Grid()->visualRect(at).center());
        QCoreApplication::processEvents();
    }
    m_dialogs.answer(mrYes);   // one cheque after the other
    bool chose = false;
    WhenModal(QStringLiteral("frmChequeSequence"), [&](QDialog *d) {
        chose = true;
        WhenModal(QStringLiteral("PrintDialog1"), [](QDialog *p) { p->accept(); });
        Click(d, "BtOk");
    });
    QToolButton *print = nullptr;
    for (QToolButton *b : w->findChildren<QToolButton *>())
        if (b->text() == QLatin1String("Print &Cheque"))
            print = b;
    ASSERT_NE(print, nullptr);
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_TRUE(chose);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Do you want to print continously?"});
    ASSERT_EQ(Jobs(), (QStringList{"job1.pdf", "job2.pdf"}));
    EXPECT_EQ(Pages(QStringLiteral("job1.pdf")),
              (QList<QStringList>{{"FENNMARK BANK Date 04/03/2026", "Pay Fennmark Estates",
                                  "*Rupees Twelve Thousand only*", "Rs. *******12000/-"}}));
    EXPECT_EQ(Pages(QStringLiteral("job2.pdf")),
              (QList<QStringList>{{"FENNMARK BANK Date 04/03/2026", "Pay Kiran Rao",
                                  "*Rupees Five Thousand Five Hundred and Paise Fifty only*", "Rs. *****5500.50"}}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT infavof, printStatus, chqno FROM PAYADNH ORDER BY infavof")),
              (QStringList{"Fennmark Estates|T|100201", "Kiran Rao|T|100202"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT lastno, lastno2 FROM BANKMASTER")), QStringList{"100203|500001"});
    EXPECT_EQ(ValueRows(w, 3, 7), QStringList()) << "printed advices leave the list";
    w->close();

    // Masters > Bank Accounts shows the first book's next cheque moved on (a number field shows its digit groups).
    TFRMGenInputForm *bank = OpenOption(QStringLiteral("Bank Accounts"));
    ASSERT_NE(bank, nullptr) << m_dialogs.texts().join('|').toStdString();
    QTest::mouseClick(ToolButton(bank, QStringLiteral("&Prior")), Qt::LeftButton);
    const auto text = [bank](const char *field) {
        auto *edit = bank->findChild<TKorvexEdit *>(QString::fromLatin1(field));
        return edit ? edit->text() : QStringLiteral("(no %1)").arg(QLatin1String(field));
    };
    EXPECT_EQ(QStringList({text("BankName"), text("lastno"), text("endchqno"), text("lastno2")}),
              (QStringList{"Fennmark Bank Current A/c", "1,00,203", "1,00,250", "5,00,001"}));
}

// Transactions > Payment Advice typed by keys, the bank account and the account by type-ahead: the new advice is
// among those Cheque Writing offers, with the bank account's name and the account it pays.
TEST_F(DemoStatements, APaymentAdviceTypedByKeysIsOfferedForACheque)
{
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Payment Advice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    auto *bank = w->findChild<TFromListEdit *>(QStringLiteral("Bank"));
    auto *account = w->findChild<TFromListEdit *>(QStringLiteral("Account"));
    auto *payee = w->findChild<TKorvexEdit *>(QStringLiteral("infavof"));
    auto *amount = w->findChild<TKorvexEdit *>(QStringLiteral("AMT"));
    ASSERT_TRUE(bank && account && payee && amount);
    Enter(bank->InnerEdit);
    QTest::keyClicks(bank->InnerEdit, QStringLiteral("fenn"));
    Enter(account->InnerEdit);
    EXPECT_EQ(bank->Text(), QStringLiteral("Fennmark Bank Current A/c")) << "leaving takes the list's row";
    QTest::keyClicks(account->InnerEdit, QStringLiteral("Capi"));
    Enter(payee);
    EXPECT_EQ(account->Text(), QStringLiteral("Capital"));
    QTest::keyClicks(payee, QStringLiteral("O'Brien; \"Jr\" {partner}"));
    Enter(amount);
    QTest::keyClicks(amount, QStringLiteral("1,25,000.75"));
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    EXPECT_EQ(Rows(QStringLiteral("SELECT b.BankName, m.MNAME, p.AMT, p.printStatus FROM PAYADNH p JOIN BANKMASTER b ON "
                                  "b.BANKMASTERid = p.Bank JOIN MASTER m ON m.MASTERID = p.Account WHERE p.infavof LIKE 'O''Brien%'")),
              QStringList{"Fennmark Bank Current A/c|Capital|125000.75|"});
    // Prior brings the saved advice back with the names of its look-ups.
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Prior")), Qt::LeftButton);
    EXPECT_EQ(QStringList({bank->Text(), account->Text(), payee->text(), amount->text()}),
              (QStringList{"Fennmark Bank Current A/c", "Capital", "O'Brien; \"Jr\" {partner}", "1,25,000.75"}));
    w->close();

    DoubleClickOption(QStringLiteral("Accounts"), QStringLiteral("Cheque Writing"));
    TFrmChequePrinting *cheques = ChequeWindow();
    ASSERT_NE(cheques, nullptr) << m_dialogs.texts().join('|').toStdString();
    // The cheque date is the day's, filled in by the window.
    EXPECT_EQ(ValueRows(cheques, 3, 7), (QStringList{"Fennmark Bank Current A/c|Rent|Fennmark Estates|12000.00|04/03/2026",
                                                     "Fennmark Bank Current A/c|Wages|Kiran Rao|5500.50|04/03/2026",
                                                     "Fennmark Bank Current A/c|Capital|O'Brien; \"Jr\" {partner}|125000.75|04/03/2026"}));
}

// Accounts > Vertical Balance Sheet Marking: a double-click on an account opens the picker of its statement's lines;
// the line double-clicked is the account's.
TEST_F(DemoStatements, TheVerticalMarkingsPickerAssignsAnAccountToALine)
{
    const struct
    {
        const char *account, *title;
        QStringList lines;
        int choose;
        const char *ids;   // VBID|VPID afterwards
    } cases[] = {
        {"Bank", "Vertical Balance Sheet Lists",
         {"Share Capital", "Reserves and Surplus", "Secured Loans", "Unsecured Loans", "Current Liabilities and Provisions",
          "Fixed Assets", "Investments", "Current Assets, Loans and Advances"},
         7, "225|0"},
        {"Rent", "Vertical Profit and Loss Lists",
         {"Sales", "Other Income", "Cost of Materials", "Employee Costs", "Rent and Other Expenses"}, 4, "0|50"},
    };
    struct Seen
    {
        QString title;
        QStringList lines;
    };
    QList<Seen> seen;
    bool marking = false;
    WhenModal(QStringLiteral("Tfrmtbmarking"), [&](QDialog *d) {
        auto *m = qobject_cast<Tfrmtbmarking *>(d);
        ASSERT_NE(m, nullptr);
        marking = true;
        for (const auto &c : cases) {
            QTreeWidgetItem *node = nullptr;
            for (QTreeWidgetItemIterator it(m->AccTree); *it; ++it)
                if ((*it)->text(0).trimmed() == QLatin1String(c.account))
                    node = *it;
            ASSERT_NE(node, nullptr) << c.account;
            const int choose = c.choose;
            WhenModal(QStringLiteral("Tfrmvbplist"), [&seen, choose](QDialog *p) {
                auto *picker = qobject_cast<Tfrmvbplist *>(p);
                ASSERT_NE(picker, nullptr);
                Seen s{picker->windowTitle(), {}};
                for (int k = 0; k < picker->VBPLists->count(); ++k)
                    s.lines << picker->VBPLists->item(k)->text();
                seen << s;
                QListWidget *list = picker->VBPLists;
                ASSERT_LT(choose, list->count());
                list->scrollToItem(list->item(choose));
                const QPoint at = list->visualItemRect(list->item(choose)).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            });
            DoubleClickItem(m->AccTree, node);
        }
        Click(d, "BitBtn2");   // Cancel: the trial balance stays as it is
    });
    DoubleClickOption(QStringLiteral("Accounts"), QStringLiteral("Vertical Balance Sheet Marking"));
    ASSERT_TRUE(marking) << m_dialogs.texts().join('|').toStdString();
    ASSERT_EQ(seen.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].account);
        EXPECT_EQ(seen[i].title, QString::fromLatin1(cases[i].title));
        EXPECT_EQ(seen[i].lines, cases[i].lines);
        EXPECT_EQ(Rows(QStringLiteral("SELECT VBID, VPID FROM MASTER WHERE MNAME = '%1'").arg(QLatin1String(cases[i].account))),
                  QStringList{QString::fromLatin1(cases[i].ids)});
    }
    EXPECT_EQ(m_dialogs.texts(), QStringList());
}

} // namespace

// A second run over a company a user changed: nothing made twice, the user's changes kept.
TEST(DemoStatementsRun, ASecondRunKeepsTheStatementsAsTheUserChangedThem)
{
    TestInstallation inst;
    ScriptedDialogs dialogs;
    dialogs.installAsService();
    const QString savedFolder = QDir::currentPath();
    QDir::setCurrent(inst.Root());   // a failed save writes its journal into the working folder
    const QString root = inst.Root() + QStringLiteral("demo/Fennmark/Korvex");
    const CurrentValues saved = Current();
    ASSERT_TRUE(MakeDemoCompany(root, QStringLiteral(KORVEX_TEMPLATE_DB), QStringLiteral("Demo1234"), 1000).Made);
    TDatabase db(QStringLiteral("DemoCheck"));
    db.SetTemplateFile(root + QStringLiteral("/BIN/TARNSOURCE.mdb"));
    const QString company = root + QStringLiteral("/DATA/DEMO.mdb");
    const auto rows = [&](const QString &sql) {
        db.Open(company);
        const QStringList out = BoundTexts(db.DatabaseName(), sql);
        db.Close();
        return out;
    };
    const QString dump = QStringLiteral(
        "SELECT (SELECT group_concat(TRANSID) FROM TRANSDEFMASTER), (SELECT group_concat(QUERYNAME) FROM QUERYMASTER), "
        "(SELECT group_concat(Caption || '/' || OptionType) FROM KORVEXFUNCTIONS WHERE Caption IN ('Cheque Writing', "
        "'Customer Statement', 'Bank Accounts', 'Payment Advice', 'Print &Cheque')), "
        "(SELECT group_concat(FORMREPORTNAME || '/' || DOCNAME) FROM DOCTABLE WHERE FORMREPORTNAME IS NOT NULL), "
        "(SELECT group_concat(PARTICULARS) FROM VerticalBal), (SELECT group_concat(PARTICULARS) FROM VerticalPl), "
        "(SELECT group_concat(BankName || '/' || lastno) FROM BANKMASTER), "
        "(SELECT group_concat(infavof || '/' || AMT) FROM PAYADNH)");
    db.Open(company);
    for (const char *sql : {"UPDATE BANKMASTER SET lastno = 100240",
                            "UPDATE PAYADNH SET AMT = 13000 WHERE infavof = 'Fennmark Estates'",
                            "UPDATE VerticalPl SET PARTICULARS = 'Turnover' WHERE VerticalPlId = 10"}) {
        TQuery change(nullptr, db.DatabaseName());
        change.SetSQL(QString::fromLatin1(sql));
        change.ExecSQL();
    }
    db.Close();
    const QStringList before = rows(dump);
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before.first().section(u'|', 2, 3),
              QStringLiteral("Bank Accounts/Entry,Payment Advice/Entry,Cheque Writing/Query,Print &Cheque/,"
                             "Customer Statement/FormReport|Customer Statement/Customer Statement.rtf"));
    EXPECT_TRUE(before.first().contains(QStringLiteral("Fennmark Bank Current A/c/100240.0|Fennmark Estates/13000.0,Kiran Rao/5500.5")))
        << before.first().toStdString();
    const TDemoInstallation again = MakeDemoCompany(root, QStringLiteral(KORVEX_TEMPLATE_DB), QString(), 1000);
    EXPECT_FALSE(again.Made);
    EXPECT_FALSE(again.Completed) << "nothing lacked";
    EXPECT_EQ(rows(dump), before);
    EXPECT_TRUE(rows(dump).value(0).contains(QStringLiteral("|Turnover,Other Income,")));
    QDir::setCurrent(savedFolder);
    SetCurrent(saved);
}
