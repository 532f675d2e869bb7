// The demo's Day Book as a user opens it from the menu explorer: the parameter form with its two dates typed, the
// demo's invoices of the period with a subtotal per date and the grand total, an invoice opened from its row, a
// document opened over the window by a script, and the window closed again.
#include "demo/tests/DemoRoadFixture.h"

#include "entry/tests/RenderCheck.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"
#include "query/uKorvexQuery.h"
#include "query/ui/ResultGridModel.h"
#include "query/ui/uKorvexQueryMain.h"
#include "query/ui/uQueryParamsWindow.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/UPrintReport.h"
#include "query/tests/PreviewWords.h"
#include "testing/PrintGolden.h"

#include <QDateEdit>
#include <QMenu>
#include <QPrinter>
#include <QTemporaryDir>
#include <QLabel>
#include <QTimer>

namespace {

class DayBook : public DemoRoad
{
protected:
    // Double-clicks "Day Book" in the menu explorer, types the period into the parameter form and views the report.
    TfrmKorvexQuery *Open(const QDate &from, const QDate &to)
    {
        SignIn();
        RegisterQueryHandlers();
        auto *tree = Child<QTreeWidget>(m_form->Explorer(), QStringLiteral("tvwFunction"));
        if (!tree)
            return nullptr;
        tree->expandAll();
        const QList<QTreeWidgetItem *> found =
            tree->findItems(QStringLiteral("Day Book"), Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1);
        if (found.isEmpty())
            return nullptr;
        bool asked = false;
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<TfrmKorvexQueryParams *>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr) << "the parameter form";
            asked = true;
            auto *fromDate = form->findChild<QDateEdit *>(QStringLiteral("FromDate"));
            auto *toDate = form->findChild<QDateEdit *>(QStringLiteral("ToDate"));
            ASSERT_TRUE(fromDate && toDate);
            EXPECT_EQ(fromDate->date(), start) << "the company's year start";
            EXPECT_EQ(toDate->date(), Clock::today());
            for (auto [edit, date] : {std::pair{fromDate, from}, std::pair{toDate, to}}) {
                QTest::mouseClick(edit->findChild<QLineEdit *>(), Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
                QTest::keyClicks(QApplication::focusWidget(), ShortDateText(date));
            }
            EXPECT_EQ(fromDate->date(), from);
            EXPECT_EQ(toDate->date(), to);
            SaveAndCheck(form, QStringLiteral("DayBookParameters.png"));
            QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("SBPreview")), Qt::LeftButton);
        });
        DoubleClickItem(tree, found.first());
        EXPECT_TRUE(asked);
        return Shown();
    }

    // The Day Book window in the open-window list.
    static TfrmKorvexQuery *Shown()
    {
        for (const TOpenWindow &o : OpenWindows::Instance().Windows())
            if (o.Kind == QLatin1String("query"))
                return qobject_cast<TfrmKorvexQuery *>(o.Window.data());
        return nullptr;
    }

    // The grid's rows that show something, as "date|number|customer|city|amount".
    static QStringList Rows(TfrmKorvexQuery *w)
    {
        QStringList rows;
        const ResultGrid &grid = *w->Engine().Grid();
        for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c <= 5; ++c)
                cells << grid.Cell(c, r).trimmed();
            if (!cells.join(QString()).isEmpty())
                rows << cells.join(u'|');
        }
        return rows;
    }

    // Double-clicks the grid row that shows the invoice number, as the mouse does.
    static void DoubleClickInvoice(TfrmKorvexQuery *w, const QString &number)
    {
        TResultGridView *grid = w->Grid();
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 2).data().toString().trimmed() == number) {
                const QPoint at = grid->visualRect(grid->model()->index(r, 2)).center();
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
                return;
            }
        ADD_FAILURE() << "no row of " << number.toStdString();
    }

    const QDate today = Clock::today();
    // The demo company's year runs from April to March; its first invoices are dated on the year's first day.
    const QDate start = QDate(today.month() >= 4 ? today.year() : today.year() - 1, 4, 1);
};

TEST_F(DayBook, TheInvoicesOfThePeriodWithTheirSubtotalsAndAnInvoiceOpenedFromItsRow)
{
    TfrmKorvexQuery *w = Open(start, today);
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("Heading1"))->text(), QStringLiteral("Day Book"));
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral("Total Records : 3"));
    // Dates show as the rest of the program shows them; a subtotal per date, then the grand total.
    const QString s = ShortDateText(start), t = ShortDateText(today);
    QStringList expected{s + "|SINV000001|Asha Traders|Pune|740.00", s + "|SINV000002|Bharat Stores|Mumbai|3800.00"};
    if (start != today)
        expected << "Total  " + s + "||||4540.00" << t + "|SINV000003|City Mart|Chennai|980.00"
                 << "Total  " + t + "||||980.00";
    else
        expected << t + "|SINV000003|City Mart|Chennai|980.00" << "Total  " + t + "||||5520.00";
    const QStringList rows = Rows(w);
    ASSERT_EQ(rows.size(), expected.size() + 1) << rows.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(rows.mid(0, expected.size()), expected);
    EXPECT_TRUE(rows.last().endsWith(QStringLiteral("5520.00"))) << "the grand total: " << rows.last().toStdString();
    SaveAndCheck(w, QStringLiteral("DayBook.png"));

    // A double click opens the invoice of the row; the Day Book waits hidden until the invoice closes.
    DoubleClickInvoice(w, QStringLiteral("SINV000002"));
    TFRMGenInputForm *invoice = NewestEntryWindow();
    ASSERT_NE(invoice, nullptr) << m_dialogs.texts().join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(invoice));
    InvoiceScreen screen(invoice);
    ASSERT_TRUE(screen.Complete());
    EXPECT_EQ(screen.Header(), "SINV000002|" + s + "|Bharat Stores|Mumbai|");
    EXPECT_EQ(screen.Line(1), "Cement Bag|10.00|380.00|3,800.00");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(Shown(), nullptr) << "out of the switch box while the invoice is open";
    // Another workstation changes the first invoice meanwhile: a plain close does not run the Day Book again.
    ExecBound(m_pdm->DatabaseName,
              QStringLiteral("UPDATE SINVLINES SET Amount = Amount + 1 WHERE SINVLINESid = (SELECT MIN(SINVLINESid) FROM "
                             "SINVLINES WHERE SINVMAINId = (SELECT SINVMAINid FROM SINVMAIN WHERE InvoiceNo = 'SINV000001'))"),
              {});
    QPointer<TFRMGenInputForm> open(invoice);
    m_dialogs.answer(mrYes);
    QTest::mouseClick(ToolButton(invoice, QStringLiteral("&Close")), Qt::LeftButton);
    KORVEX_TRY_VERIFY(open.isNull() || !open->isVisible());
    EXPECT_TRUE(w->isVisible()) << "back when the invoice closes";
    EXPECT_EQ(Shown(), w);
    EXPECT_EQ(Rows(w).mid(0, expected.size()), expected) << "not run again after a plain close";
    m_dialogs.clear();

    // The invoice opened again, a line's quantity changed and saved: the Day Book comes back run again.
    DoubleClickInvoice(w, QStringLiteral("SINV000002"));
    invoice = NewestEntryWindow();
    ASSERT_NE(invoice, nullptr) << m_dialogs.texts().join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(invoice));
    InvoiceScreen edit(invoice);
    ASSERT_TRUE(edit.Complete());
    Enter(edit.lines->InnerGrid());
    edit.lines->SelectCell(2, 1);
    edit.Keys(QStringLiteral("12"));
    edit.Key(Qt::Key_Tab);
    edit.Key(Qt::Key_Tab);
    EXPECT_EQ(edit.Line(1), "Cement Bag|12.00|380.00|4,560.00");
    QTest::mouseClick(ToolButton(invoice, QStringLiteral("&Save")), Qt::LeftButton);
    m_dialogs.clear();
    EXPECT_FALSE(w->isVisible());
    QPointer<TFRMGenInputForm> saved(invoice);
    m_dialogs.answer(mrYes);
    QTest::mouseClick(ToolButton(invoice, QStringLiteral("&Close")), Qt::LeftButton);
    KORVEX_TRY_VERIFY(saved.isNull() || !saved->isVisible());
    EXPECT_TRUE(w->isVisible());
    QStringList rerun{s + "|SINV000001|Asha Traders|Pune|741.00", s + "|SINV000002|Bharat Stores|Mumbai|4560.00"};
    if (start != today)
        rerun << "Total  " + s + "||||5301.00" << t + "|SINV000003|City Mart|Chennai|980.00" << "Total  " + t + "||||980.00";
    else
        rerun << t + "|SINV000003|City Mart|Chennai|980.00" << "Total  " + t + "||||6281.00";
    const QStringList after = Rows(w);
    EXPECT_EQ(after.mid(0, rerun.size()), rerun) << after.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(after.last().endsWith(QStringLiteral("6281.00"))) << "the grand total: " << after.last().toStdString();
    m_dialogs.clear();

    QTest::mouseClick(w->findChild<QToolButton *>(QStringLiteral("SBClose")), Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenWindows::Instance().Count(), 0) << "out of the switch box";
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
}

// "opentransform" from a script: the invoice window opens over the Day Book with the row's and the parameters'
// values as "Q_" variables, and the Day Book runs again when it closes.
TEST_F(DayBook, AScriptOpensADocumentOverTheWindowAndTheResultRunsAgain)
{
    TfrmKorvexQuery *w = Open(start, today);
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    TKorvexEVAL &eval = w->Engine().Evaluator();
    QStringList variables;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        TFRMGenInputForm *invoice = NewestEntryWindow();
        ASSERT_NE(invoice, nullptr);
        opened = true;
        EXPECT_TRUE(invoice->isModal());
        EXPECT_EQ(invoice->geometry().topLeft(), QPoint(30, 20));
        variables = invoice->InitialVars;
        // Another workstation saves an invoice of today meanwhile.
        ExecBound(m_pdm->DatabaseName,
                  QStringLiteral("INSERT INTO SINVMAIN (SINVMAINid, InvoiceNo, InvoiceDate, City) VALUES (90, 'SINV000090', "
                                 ":d, 'Pune')"),
                  {{"d", Clock::today()}});
        ExecBound(m_pdm->DatabaseName,
                  QStringLiteral("INSERT INTO SINVLINES (SINVLINESid, SINVMAINId, Qty, Rate, Amount) VALUES (9001, 90, 1, 5, 5)"), {});
        m_dialogs.answer(mrYes);
        QTest::mouseClick(ToolButton(invoice, QStringLiteral("&Close")), Qt::LeftButton);
    });
    ASSERT_TRUE(eval.Evaluate(QStringLiteral("opentransform({Sales Invoice}, 20, 30, 500, 760, {})")));
    ASSERT_TRUE(opened) << m_dialogs.texts().join('|').toStdString();
    for (const QString &line : {QStringLiteral("Q_InvoiceNo,c~SINV000001"), QStringLiteral("Q_Total,n~740.00"),
                                QStringLiteral("Q_FromDate,D~") + ShortDateText(start),
                                QStringLiteral("Q_ToDate,D~") + ShortDateText(today)})
        EXPECT_TRUE(variables.contains(line)) << line.toStdString() << " in " << variables.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral("Total Records : 4"))
        << "the result ran again";
    EXPECT_TRUE(w->isVisible());
}

// "Preview Report" of the fixed tool bar's preview menu shows the Day Book's pages with the subtotals and the grand
// total (the first page rendered to a PNG in the build folder); "&Print Report" prints them to the program's printer.
TEST_F(DayBook, ThePreviewAndThePrintoutHoldTheSubtotalsAndTheGrandTotal)
{
    QTemporaryDir jobs;
    SetProgramPrinterPdfFolder(jobs.path());
    ProgramPrinter().setOutputFileName(jobs.filePath(QStringLiteral("unused.pdf")));
    QStringList pages;
    QString png;
    TPrintReport::SetPreviewPresenter([&](TPrintReport &report) {
        for (int page = 1; page <= report.PageCount(); ++page) {
            QImage image;
            pages << PreviewWords(report, page, &image);
            if (page == 1) {
                const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/print-png");
                QDir().mkpath(folder);
                png = folder + QStringLiteral("/DayBookPreview.png");
                EXPECT_TRUE(image.save(png, "PNG"));
                EXPECT_TRUE(PrintGolden::NotFlat(image));
            }
        }
    });
    struct Reset
    {
        ~Reset()
        {
            TPrintReport::SetPreviewPresenter(nullptr);
            SetProgramPrinterPdfFolder(QString());
        }
    } reset;
    TfrmKorvexQuery *w = Open(start, today);
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto choose = [w](const char *button, const char *menuName, const QString &entry) {
        QTest::mouseClick(w->findChild<QToolButton *>(QString::fromLatin1(button)), Qt::LeftButton);
        auto *menu = w->findChild<QMenu *>(QString::fromLatin1(menuName));
        ASSERT_TRUE(menu && menu->isVisible()) << menuName;
        for (QAction *a : menu->actions())
            if (a->text() == entry) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        ADD_FAILURE() << "no entry " << entry.toStdString();
    };
    choose("SpPreview", "pmPreview", QStringLiteral("Preview Report"));
    ASSERT_FALSE(pages.isEmpty()) << m_dialogs.texts().join('|').toStdString();
    EXPECT_FALSE(png.isEmpty());
    const QString shown = pages.join(u' ');
    for (const QString &text : {QStringLiteral("Day Book"), QStringLiteral("SINV000001"), QStringLiteral("SINV000003"),
                                QStringLiteral("Total"), QStringLiteral("980.00"), QStringLiteral("5520.00")})
        EXPECT_TRUE(shown.contains(text)) << text.toStdString() << " in " << shown.toStdString();
    if (start != today)
        EXPECT_TRUE(shown.contains(QStringLiteral("4540.00"))) << "the first date's subtotal";

    choose("SBPrint", "PMPrint", QStringLiteral("&Print Report"));
    const QString printed = PrintGolden::PdfText(jobs.filePath(QStringLiteral("job1.pdf")));
    for (const QString &text : {QStringLiteral("SINV000002"), QStringLiteral("Total"), QStringLiteral("980.00"),
                                QStringLiteral("5520.00")})
        EXPECT_TRUE(printed.contains(text)) << text.toStdString() << " in " << printed.toStdString();
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
}

} // namespace
