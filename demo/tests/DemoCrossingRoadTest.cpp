// One road through every program of a fresh demo installation, each driven through its own windows and menus:
// KorvexBuilder adds a field to the Sales Invoice and saves it; Korvex enters an invoice with that field by keys,
// prints it to a PDF, posts a journal voucher, runs the Day Book and the trial balance (their totals the file's), and
// exports the invoices from the Tool Kit; KorvexVault backs DEMO up, and its restore takes back a change made after;
// a second demo company, given the same field, imports the packet.
#include "demo/tests/DemoRoadFixture.h"
#include "demo/tests/DemoToolKitRun.h"
#include "demo/tests/DemoVoucherKeys.h"
#include "entry/tests/ModalDriver.h"

#include "accounting/ui/uBlsPlMarkingWindow.h"
#include "designer/Terminology.h"
#include "designer/UFormwrightDM.h"
#include "designer/ui/DesignServices.h"
#include "designer/ui/DesignerEditors.h"
#include "designer/ui/TSelection.h"
#include "designer/ui/uEDocDesigner.h"
#include "designer/ui/uMainForm.h"
#include "designer/ui/uOpen.h"
#include "entry/EntryHooks.h"
#include "foundation/uGeneralFunctions.h"
#include "inspector/uProperties.h"
#include "platform/Clock.h"
#include "platform/RecordingPrintSpool.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/ui/RegisterPrintWindows.h"
#include "query/uKorvexQuery.h"
#include "query/ui/ResultGridModel.h"
#include "query/ui/uKorvexQueryMain.h"
#include "query/ui/uQueryParamsWindow.h"
#include "testing/KeySignIn.h"
#include "vault/uKorvexVault.h"
#include "testing/PrintGolden.h"

#include <QDateEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class DemoCrossingRoad : public DemoRoad
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_outside.isValid());
        DemoRoad::SetUp();
        m_spool.installAsService();
        SetProgramPrinterPdfFolder(m_outside.path());
        RegisterPrintWindows();
        RegisterQueryHandlers();
        RegisterAccountingHandlers();
        RegisterToolKitHandlers();
    }
    void TearDown() override
    {
        m_modal.Stop();
        EntryHooks::Instance() = {};
        SetProgramPrinterPdfFolder(QString());
        DeleteTopLevelWindows([](QWidget *w) { return w->inherits("TfrmBuilder"); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DeleteTopLevelWindows([](QWidget *w) { return w->inherits("TfrmEDocDesigner"); });
        m_builderDm.reset();
        BuilderServices() = {};
        for (QString *term : {&TermEDoc, &TermEDocName, &TermEDocDesc, &TermField, &TermLabel, &TermFrame, &TermButton,
                              &TermFillGrid, &TermMatchForm, &TermLED, &TermUpdateDetails, &TermNormalForm,
                              &TermDynamicForm, &TermSubForm, &TermRefQuery, &TermSearch, &TermCopyFrom})
            term->clear();
        DemoRoad::TearDown();
    }


    // KorvexBuilder signed in as the demo's sign-in file says, the invoice opened from the pick list, a field placed
    // right of the date with the field tool, named and captioned in the Object Inspector, and the invoice saved.
    void AddFieldInTheDesigner(const QString &name, const QString &caption)
    {
        TBuilderServices &services = BuilderServices();
        services.PickFromList = PickFromOpenList;
        services.CreateVisualDesigner = CreateVisualDesignerEditor;
        services.CreateInspector = CreateInspector;
        m_builderDm = std::make_unique<TFormwrightDM>();
        auto *builder = new TfrmBuilder;
        builder->SetDataModule(m_builderDm.get());
        builder->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return builder->LoginForm() && builder->LoginForm()->isVisible(); }, 5000));
        KeySignIn(builder->LoginForm(), QStringLiteral("DEMO"), m_demo.UserName, QString::fromLatin1(Password));
        ASSERT_TRUE(QTest::qWaitFor([&] { return builder->windowTitle() == QStringLiteral("DEMO    -   Access Version"); }, 5000))
            << m_dialogs.texts().join('|').toStdString();
        const auto tool = [&](const char *name) {
            QTest::mouseClick(Child<QToolButton>(builder, QString::fromLatin1(name)), Qt::LeftButton);
        };
        QTimer::singleShot(0, [&] {
            auto *list = qobject_cast<TfrmOpen *>(QApplication::activeModalWidget());
            if (!list)
                return;
            QTest::keyClicks(list->edtFind, QStringLiteral("Sales"));
            QTest::mouseClick(list->btnOK, Qt::LeftButton);
        });
        tool("tbnOpenTStructD");
        auto *w = VisibleTopLevel<TfrmEDocDesigner>();
        ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
        auto *p = VisibleTopLevel<TfrmProperties>();
        ASSERT_NE(p, nullptr);
        TSelection &s = w->Surface();
        ASSERT_EQ(s.DataContainers.size(), 2);
        tool("tbnField1");
        QWidget *header = s.ViewOf(s.DataContainers.first());
        QTest::mousePress(header, Qt::LeftButton, {}, QPoint(690, 15));
        QTest::mouseMove(header, QPoint(700, 25));
        QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(700, 25));
        ASSERT_EQ(s.Selection.size(), 1);
        ASSERT_EQ(s.Selection.first()->Kind(), DesignKind::Field) << "the placed field is selected";
        auto *field = static_cast<TDesignerField *>(s.Selection.first());

        // The field's name and then its label's caption, each typed into its row and committed with Enter.
        const auto type = [&](const char *row, const QString &text) {
            p->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(p));
            const int r = p->FindPropertyRow(QString::fromLatin1(row));
            ASSERT_GE(r, 0) << row;
            p->sgdProperties->scrollToItem(p->sgdProperties->item(r, 0));
            QTest::mouseClick(p->sgdProperties->viewport(), Qt::LeftButton, {},
                              p->sgdProperties->visualItemRect(p->sgdProperties->item(r, 0)).center());
            p->edtValue->selectAll();
            QTest::keyClick(p->edtValue, Qt::Key_Delete);
            QTest::keyClicks(p->edtValue, text);
            QTest::keyClick(p->edtValue, Qt::Key_Return);
        };
        type("NAME", name);
        ASSERT_EQ(field->Name, name) << m_dialogs.texts().join('|').toStdString();
        ASSERT_NE(field->Label, nullptr);
        QTest::mouseClick(s.ViewOf(field->Label), Qt::LeftButton, {}, QPoint(3, 3));
        ASSERT_EQ(s.Selection, QList<DesignObject *>{field->Label});
        type("CAPTION", caption);
        ASSERT_EQ(field->Label->CAPTION, caption);

        m_dialogs.clear();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        tool("tbnSave");
        EXPECT_EQ(m_dialogs.texts(), QStringList{"TStruct SINV Saved Successfully"});
        m_dialogs.clear();
        m_dialogs.answer(mrNo);   // the designer asks again when it closes
        builder->close();
        EXPECT_EQ(m_dialogs.texts(), QStringList{"Do you want to save TStruct?"});
        m_dialogs.clear();
        // The designer program ends: its windows and its connection go.
        DeleteTopLevelWindows([](QWidget *w) { return w->inherits("TfrmBuilder"); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DeleteTopLevelWindows([](QWidget *w) { return w->inherits("TfrmEDocDesigner"); });
        m_builderDm.reset();
    }

    // Korvex ends (its windows closed, its connection released) and starts again in the installation's BIN folder,
    // at its login.
    void RestartKorvex(const QString &root)
    {
        DeleteTopLevelWindows([this](QWidget *w) { return w->isWindow() && !w->parentWidget() && w != m_form.get(); });
        m_form.reset();
        OpenWindows::Instance().Clear();
        EndDataModule(m_pdm);
        StartRuntime(root + QStringLiteral("BIN"));
        RegisterEntryHandlers();
        RegisterQueryHandlers();
        RegisterAccountingHandlers();
        RegisterToolKitHandlers();
    }

    // KorvexVault's window as the program shows it; the company chosen by typing the start of its name.
    std::unique_ptr<TfrmKorvexVault> OpenVault(int page)
    {
        auto vault = std::make_unique<TfrmKorvexVault>();
        vault->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(vault.get()));
        vault->activateWindow();
        QTabBar *bar = vault->pgcKorvexVault->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
        QTest::keyClicks(vault->Ecomp, QStringLiteral("de"));
        return vault;
    }

    // The invoices of a company file with their lines: number, date, customer and item by name, the added field,
    // quantity and amount (an empty added field reads as empty, whether the save wrote it or it was added after).
    static QStringList InvoicesOf(const QString &file)
    {
        TDatabase db(QStringLiteral("RoadCheck"));
        db.Open(file);
        const QStringList rows = BoundTexts(
            db.DatabaseName(),
            QStringLiteral("SELECT m.SINVMAINid, m.InvoiceNo, m.InvoiceDate, c.CustomerName, m.City, coalesce(m.OrderRef, ''), l.SINVLINESRow, "
                           "i.ItemName, l.Qty, l.Rate, l.Amount FROM SINVMAIN m JOIN SINVLINES l ON l.SINVMAINId = "
                           "m.SINVMAINid LEFT JOIN CUSTOMERS c ON c.CUSTOMERSid = m.Customer LEFT JOIN ITEMS i ON "
                           "i.ITEMSid = l.Item ORDER BY m.SINVMAINid, l.SINVLINESRow"));
        db.Close();
        return rows;
    }
    static QStringList Sql(const QString &file, const QString &sql)
    {
        TDatabase db(QStringLiteral("RoadCheck"));
        db.Open(file);
        const QStringList rows = BoundTexts(db.DatabaseName(), sql);
        db.Close();
        return rows;
    }

    std::unique_ptr<TFormwrightDM> m_builderDm;
    QTemporaryDir m_outside;   // the PDFs and the packet, outside the installation
    RecordingPrintSpool m_spool;
    ModalDriver m_modal;
};

TEST_F(DemoCrossingRoad, EveryProgramOnOneRoad)
{
    AddFieldInTheDesigner(QStringLiteral("OrderRef"), QStringLiteral("Order Ref"));
    if (HasFatalFailure())
        return;

    // Korvex: an invoice with the new field, typed by keys.
    SignIn();
    EXPECT_EQ(Rows(QStringLiteral("SELECT Name, Type, Width FROM [PARAMETERS] WHERE Transid = 'SINV' AND Name = 'OrderRef'")),
              QStringList{"OrderRef|C|10"});
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    InvoiceScreen s(w);
    ASSERT_TRUE(s.Complete());
    auto *ref = w->findChild<TKorvexEdit *>(QStringLiteral("OrderRef"));
    ASSERT_NE(ref, nullptr) << "the field the designer added";
    StartInvoice(s, QStringLiteral("29022024"), QStringLiteral("asha"));
    s.Keys(QStringLiteral("ce"));
    s.Key(Qt::Key_Tab);
    s.Keys(QStringLiteral("3"));
    s.Key(Qt::Key_Tab);
    s.Key(Qt::Key_Tab);
    Enter(ref);
    QTest::keyClicks(ref, QStringLiteral("PO;{7}\"A\""));
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"InvoiceNo = SINV000004"});
    m_dialogs.clear();
    EXPECT_EQ(Rows(QStringLiteral("SELECT m.InvoiceNo, m.InvoiceDate, m.OrderRef, l.Qty, l.Amount FROM SINVMAIN m JOIN SINVLINES l "
                                  "ON l.SINVMAINId = m.SINVMAINid WHERE m.InvoiceNo > 'SINV000003'")),
              QStringList{"SINV000004|2024-02-29|PO;{7}\"A\"|3|1140"});

    // The invoice printed from its Options menu: the graphic format goes to a PDF.
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Prior")), Qt::LeftButton);
    ASSERT_EQ(s.number->text(), QStringLiteral("SINV000004"));
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Options")), Qt::LeftButton);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction *print = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == QLatin1String("Print"))
            print = a;
    ASSERT_NE(print, nullptr);
    m_modal.When([](QDialog *d) {
        auto *list = d->findChild<QListWidget *>(QStringLiteral("Clist"));
        ASSERT_NE(list, nullptr);
        QListWidgetItem *item = list->findItems(QStringLiteral("Invoice.rtf"), Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr);
        const QRect box = list->visualItemRect(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 8, box.center().y()));
        if (item->checkState() != Qt::Checked)
            QTest::keyClick(list, Qt::Key_Space);
        QTest::mouseClick(d->findChild<QAbstractButton *>(QStringLiteral("cmdOk")), Qt::LeftButton);
    });
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(print).center());
    const QString pdf = m_outside.filePath(QStringLiteral("job1.pdf"));
    ASSERT_TRUE(QFile::exists(pdf)) << m_dialogs.texts().join('|').toStdString();
    const QString printed = PrintGolden::PdfText(pdf).simplified();
    for (const char *text : {"SINV000004", "29/02/2024", "Asha Traders", "Cement Bag", "1,140.00"})
        EXPECT_TRUE(printed.contains(QLatin1String(text))) << text << " in " << printed.toStdString();
    m_dialogs.clear();

    // A journal voucher typed by keys.
    auto *voucher = qobject_cast<TfrmVoucher *>(OpenOption(QStringLiteral("Journal Voucher")));
    ASSERT_NE(voucher, nullptr) << m_dialogs.texts().join('|').toStdString();
    TypeTwoLineVoucher(voucher, QStringLiteral("Rent"), QStringLiteral("2,400.75"), QStringLiteral("Bank"));
    QTest::mouseClick(ToolButton(voucher, QStringLiteral("&Save")), Qt::LeftButton);
    EXPECT_EQ(Rows(QStringLiteral("SELECT m.MNAME, t.NDbAmount, t.NCrAmount FROM TRANS2 t JOIN MASTER m ON m.MASTERID = t.mid "
                                  "ORDER BY t.TRANS2Row")),
              (QStringList{"Rent|2400.75|0", "Bank|0|2400.75"}))
        << m_dialogs.texts().join('|').toStdString();
    m_dialogs.clear();

    // The Day Book from the leap day to today: the new invoice among the others, the grand total the file's.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TfrmKorvexQueryParams *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr) << "the parameter form";
        auto *from = form->findChild<QDateEdit *>(QStringLiteral("FromDate"));
        ASSERT_NE(from, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        QTest::mouseClick(from->findChild<QLineEdit *>(), Qt::LeftButton, {}, QPoint(4, from->height() / 2));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("29/02/2024"));
        EXPECT_EQ(from->date(), QDate(2024, 2, 29)) << from->text().toStdString();
        QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("SBPreview")), Qt::LeftButton);
    });
    DoubleClickOption(QStringLiteral("Reports"), QStringLiteral("Day Book"));
    TfrmKorvexQuery *dayBook = QueryWindow();
    ASSERT_NE(dayBook, nullptr) << m_dialogs.texts().join('|').toStdString();
    const QStringList days = GridRows(dayBook, 5);
    ASSERT_FALSE(days.isEmpty());
    EXPECT_EQ(days.first(), QStringLiteral("29/02/2024|SINV000004|Asha Traders|Pune|1140.00"));
    EXPECT_EQ(days.last().section(u'|', 4),
              Rows(QStringLiteral("SELECT printf('%.2f', SUM(Amount)) FROM SINVLINES")).value(0));
    dayBook->close();

    // The trial balance: its two sides are the file's, and they agree.
    DoubleClickOption(QStringLiteral("Reports"), QStringLiteral("Trial Balance"));
    TfrmKorvexQuery *tb = QueryWindow();
    ASSERT_NE(tb, nullptr) << m_dialogs.texts().join('|').toStdString();
    const QStringList sides = Rows(QStringLiteral(
        "SELECT printf('%.2f', SUM(CASE WHEN b > 0 THEN b ELSE 0 END)), printf('%.2f', -SUM(CASE WHEN b < 0 THEN b ELSE 0 END)) "
        "FROM (SELECT coalesce(m.MOPBAL, 0) + coalesce((SELECT SUM(coalesce(t.NDbAmount, 0) - coalesce(t.NCrAmount, 0)) FROM "
        "TRANS2 t WHERE t.mid = m.MASTERID), 0) AS b FROM MASTER m WHERE m.MSTATUS = 'a')"));
    ASSERT_EQ(sides.size(), 1);
    EXPECT_EQ(sides.first(), QStringLiteral("123520.00|123520.00"));
    const QStringList balances = GridRows(tb, 4);
    ASSERT_FALSE(balances.isEmpty());
    EXPECT_TRUE(balances.last().endsWith(sides.first())) << balances.last().toStdString();
    EXPECT_TRUE(balances.contains(QStringLiteral("Assets|Bank|82599.25|0.00"))) << balances.join(" / ").toStdString();
    tb->close();

    // The invoices exported from the Tool Kit.
    const QString packet = m_outside.filePath(QStringLiteral("invoices.pkt"));
    EXPECT_EQ(RunDemoUtility(Explorer(), QStringLiteral("Export Invoices"), packet), QStringLiteral("Completed."));
    EXPECT_TRUE(QFile::exists(packet));
    m_dialogs.clear();

    // KorvexVault backs DEMO up while no program has it open.
    RestartKorvex(m_demo.Root);
    {
        auto vault = OpenVault(0);
        m_dialogs.answerFolder(m_outside.path());
        QTest::mouseClick(vault->btnBrowseBackupPath, Qt::LeftButton);
        QTest::mouseClick(vault->bbBackupOk, Qt::LeftButton);
        ASSERT_EQ(m_dialogs.texts().size(), 2) << m_dialogs.texts().join('|').toStdString();
        EXPECT_TRUE(m_dialogs.texts()[1].startsWith(QStringLiteral("Backup completed: "))) << m_dialogs.texts()[1].toStdString();
    }
    const QStringList archives = QDir(m_outside.path()).entryList({QStringLiteral("DEMO On *.zip")}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    const QString archive = m_outside.filePath(archives.first());
    m_dialogs.clear();

    // A change in Korvex after the backup: a customer typed into "Customers" and saved.
    SignIn();
    TFRMGenInputForm *customers = OpenOption(QStringLiteral("Customers"));
    ASSERT_NE(customers, nullptr) << m_dialogs.texts().join('|').toStdString();
    auto *name = customers->findChild<TKorvexEdit *>(QStringLiteral("CustomerName"));
    ASSERT_NE(name, nullptr);
    Enter(name);
    QTest::keyClicks(name, QStringLiteral("After; \"Backup\" {1}"));
    QTest::mouseClick(ToolButton(customers, QStringLiteral("&Save")), Qt::LeftButton);
    const QString changed = QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CustomerName = 'After; \"Backup\" {1}'");
    EXPECT_EQ(Sql(m_demo.CompanyFile, changed), QStringList{"1"}) << m_dialogs.texts().join('|').toStdString();
    m_dialogs.clear();
    const QStringList invoices = InvoicesOf(m_demo.CompanyFile);

    // The restore refused while Korvex has DEMO open, then done once it is closed: the change is gone.
    {
        auto vault = OpenVault(1);
        m_dialogs.answerFile(archive);
        QTest::mouseClick(vault->btnBrowseRestorePath, Qt::LeftButton);
        m_dialogs.answer(mrYes);
        QTest::mouseClick(vault->bbBackupOk, Qt::LeftButton);
        EXPECT_EQ(m_dialogs.texts().value(2), QStringLiteral("Company DEMO is in use. Close it in every program first."))
            << m_dialogs.texts().join('|').toStdString();
    }
    RestartKorvex(m_demo.Root);
    m_dialogs.clear();
    {
        auto vault = OpenVault(1);
        m_dialogs.answerFile(archive);
        QTest::mouseClick(vault->btnBrowseRestorePath, Qt::LeftButton);
        m_dialogs.answer(mrYes);
        QTest::mouseClick(vault->bbBackupOk, Qt::LeftButton);
        EXPECT_EQ(m_dialogs.texts().mid(1), (QStringList{"Do you want overwrite the data?", "Restore completed."}));
        EXPECT_FALSE(vault->isVisible()) << "a restore ends the program";
    }
    EXPECT_EQ(Sql(m_demo.CompanyFile, changed), QStringList{"0"});
    EXPECT_EQ(InvoicesOf(m_demo.CompanyFile), invoices) << "what was there at the backup is there";
    m_dialogs.clear();

    // A second demo installation, given the same field in its designer, imports the packet in its Tool Kit: the
    // invoices it receives are the sender's, line by line, and their totals equal.
    const TDemoInstallation second = MakeDemoCompany(m_inst.Root() + QStringLiteral("second/Fennmark/Korvex"),
                                                     QStringLiteral(KORVEX_TEMPLATE_DB), QString::fromLatin1(Password), 1000);
    ASSERT_TRUE(second.Made);
    const QString first = m_demo.CompanyFile;
    const QStringList sent = InvoicesOf(first);
    RestartKorvex(second.Root);
    m_demo = second;
    AddFieldInTheDesigner(QStringLiteral("OrderRef"), QStringLiteral("Order Ref"));
    if (HasFatalFailure())
        return;
    SignIn();
    EXPECT_EQ(RunDemoUtility(Explorer(), QStringLiteral("Import Packet"), packet), QStringLiteral("Completed."));
    EXPECT_EQ(m_dialogs.texts(), QStringList());
    const QStringList received = InvoicesOf(second.CompanyFile);
    // The three invoices both demos start with are the same documents under the same ids: the packet updates them.
    EXPECT_EQ(received, sent);
    const QString total = QStringLiteral("SELECT printf('%.2f', SUM(Amount)) FROM SINVLINES");
    EXPECT_EQ(Sql(second.CompanyFile, total), QStringList{"6660.00"});
    EXPECT_EQ(Sql(first, total), QStringList{"6660.00"});
}

} // namespace
