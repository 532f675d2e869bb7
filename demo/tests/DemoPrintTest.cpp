// The demo's Sales Invoice printed from its entry window through its Options menu, in both of its print formats: the
// graphic one to the program's printer (a PDF here), the text-mode one to the text printer's spool.
#include "demo/tests/DemoRoadFixture.h"
#include "entry/tests/ModalDriver.h"

#include "entry/EntryHooks.h"
#include "platform/Clock.h"
#include "platform/RecordingPrintSpool.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/UPrintReport.h"
#include "print/ui/PrintPreviewWindow.h"
#include "print/ui/RegisterPrintWindows.h"
#include "query/tests/PreviewWords.h"
#include "testing/PrintGolden.h"

#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QTemporaryDir>
#include <QLabel>
#include <QPrinterInfo>

namespace {

class DemoPrint : public DemoRoad
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_jobs.isValid());
        // The invoices' dates come from the clock; it stands at one day and moves on at each reading, as keys need.
        Clock::setFixed(QDateTime(QDate(2026, 3, 4), QTime(10, 30)));
        Clock::setReadingHook([] { Clock::advance(1); });
        QLocale::setDefault(QLocale::c());
        DemoRoad::SetUp();
        m_spool.installAsService();
        SetProgramPrinterPdfFolder(m_jobs.path());
        RegisterPrintWindows();
    }
    void TearDown() override
    {
        m_modal.Stop();
        DemoRoad::TearDown();
        EntryHooks::Instance() = {};
        TPrintReport::SetPreviewPresenter(nullptr);
        SetProgramPrinterPdfFolder(QString());
        QLocale::setDefault(QLocale::system());
        Clock::reset();
    }

    // Chooses the Options menu's item, as the user clicks it.
    void ChooseOption(TFRMGenInputForm *w, const QString &item, std::function<void(QDialog *)> drive)
    {
        QTest::mouseClick(ToolButton(w, QStringLiteral("&Options")), Qt::LeftButton);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction *action = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == item)
                action = a;
        ASSERT_NE(action, nullptr) << item.toStdString();
        m_modal.When(std::move(drive));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // The format dialog: every format ticked, the names offered kept, then OK.
    static void TickEvery(QDialog *d, QStringList &offered)
    {
        auto *list = d->findChild<QListWidget *>(QStringLiteral("Clist"));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *item = list->item(i);
            offered << item->text();
            const QRect box = list->visualItemRect(item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(box.left() + 8, box.center().y()));
            if (item->checkState() != Qt::Checked)
                QTest::keyClick(list, Qt::Key_Space);
        }
        QTest::mouseClick(d->findChild<QAbstractButton *>(QStringLiteral("cmdOk")), Qt::LeftButton);
    }
    // "Print" with every offered format ticked, then OK; answers the formats offered.
    QStringList PrintAllFormats(TFRMGenInputForm *w)
    {
        QStringList offered;
        ChooseOption(w, QStringLiteral("Print"), [&](QDialog *d) { TickEvery(d, offered); });
        return offered;
    }
    QString Job(int n) const { return QDir(m_jobs.path()).filePath(QStringLiteral("job%1.pdf").arg(n)); }

    QTemporaryDir m_jobs;
    RecordingPrintSpool m_spool;
    ModalDriver m_modal;
};

} // namespace

TEST_F(DemoPrint, TheSalesInvoicePrintsInItsGraphicAndTextFormats)
{
    SignIn();
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Prior")), Qt::LeftButton);
    ASSERT_FALSE(w->IsNew) << "the last invoice is on the screen";

    // Previewing shows the graphic format at once: the text format is not offered.
    bool previewed = false;
    ChooseOption(w, QStringLiteral("Preview"), [&](QDialog *d) {
        previewed = qobject_cast<PrintPreviewWindow *>(d) != nullptr;
        d->reject();
    });
    EXPECT_TRUE(previewed) << m_dialogs.texts().join('|').toStdString();
    EXPECT_TRUE(m_spool.jobs().isEmpty());

    // Printing offers both: both ticked, then OK.
    EXPECT_EQ(PrintAllFormats(w), QStringList({"Invoice.rtf", "Invoice Slip.txt"}));
    EXPECT_TRUE(m_dialogs.texts().isEmpty()) << m_dialogs.texts().join('|').toStdString();
    const QString pdf = QDir(m_jobs.path()).filePath(QStringLiteral("job1.pdf"));
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(PrintGolden::PdfMatches(pdf, PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "text/sales-invoice.txt")));
    EXPECT_TRUE(PrintGolden::PngNotFlat(PrintGolden::PagePng(pdf, 1, QStringLiteral("sales-invoice"))));
    ASSERT_EQ(m_spool.jobs().size(), 1);
    EXPECT_TRUE(PrintGolden::BytesMatch(m_spool.jobs()[0].bytes,
                                        PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "text/sales-invoice-slip.txt")));
}

// On a machine with no printer, Print writes the invoice as a PDF into the file the user names in a save dialog
// that starts in the documents folder, and says where it is; a cancelled dialog writes no PDF.
TEST_F(DemoPrint, WithoutAPrinterTheInvoicePrintsToAPdfTheUserNames)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed here: the job would go to it";
    SetProgramPrinterPdfFolder(QString());
    SignIn();
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    QTest::mouseClick(ToolButton(w, QStringLiteral("&Prior")), Qt::LeftButton);
    ASSERT_FALSE(w->IsNew);
    // Both formats: the graphic one asks for its file, the text one goes to the text printer's spool.
    QStringList offered;
    auto bothFormats = [&offered](QDialog *d) { TickEvery(d, offered); };
    m_dialogs.answerFile(QString());
    ChooseOption(w, QStringLiteral("Print"), bothFormats);
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Print to PDF"}) << "cancelled: nothing said, no PDF";
    EXPECT_EQ(m_spool.jobs().size(), 1);

    m_dialogs.clear();
    const QString chosen = m_jobs.filePath(QStringLiteral("my invoice"));
    m_dialogs.answerFile(chosen);
    ChooseOption(w, QStringLiteral("Print"), bothFormats);
    const QString pdf = chosen + QStringLiteral(".pdf");
    EXPECT_EQ(m_dialogs.texts(), QStringList({"Print to PDF", "File saved at \r" + pdf}));
    ASSERT_FALSE(m_dialogs.shown().isEmpty());
    EXPECT_EQ(QFileInfo(m_dialogs.shown().first().folder).fileName(), QStringLiteral("Invoice.pdf"));
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(PrintGolden::PdfMatches(pdf, PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "text/sales-invoice.txt")));
    EXPECT_EQ(m_spool.jobs().size(), 2);
}

// An invoice of several lines prints once, every line on its one form and the amount due below them, in the
// preview and in both formats: a five-line invoice typed and printed, and the demo's stored two-line invoice.
TEST_F(DemoPrint, AnInvoiceOfSeveralLinesPrintsEveryLineOnceAndItsTotal)
{
    SignIn();
    TFRMGenInputForm *w = OpenOption(QStringLiteral("Sales Invoice"));
    ASSERT_NE(w, nullptr) << m_dialogs.texts().join('|').toStdString();
    InvoiceScreen s(w);
    ASSERT_TRUE(s.Complete());
    QStringList previews;
    TPrintReport::SetPreviewPresenter([&previews](TPrintReport &report) {
        previews << PreviewWords(report);
        PrintPreviewWindow::Present(report);
    });
    const struct
    {
        const char *number, *golden, *total;
        QStringList lines;   // item, quantity, amount as printed
    } invoices[] = {
        {"SINV000004", "sales-invoice-five-lines", "2,732.50",
         {"Bolt M8 1.00 2.50 2.50", "Cement Bag 2.00 380.00 760.00", "Paint 1L 3.00 245.00 735.00",
          "Bolt M8 4.00 2.50 10.00", "Paint 1L 5.00 245.00 1,225.00"}},
        {"SINV000001", "sales-invoice-two-lines", "740.00", {"Bolt M8 100.00 2.50 250.00", "Paint 1L 2.00 245.00 490.00"}},
    };
    int job = 0;
    for (const auto &invoice : invoices) {
        SCOPED_TRACE(invoice.number);
        if (invoice.lines.size() == 2) {
            // The first of the demo's invoices, browsed to from the new screen.
            for (int k = 0; k < 5 && s.number->text() != QLatin1String(invoice.number); ++k)
                QTest::mouseClick(ToolButton(w, QStringLiteral("&Prior")), Qt::LeftButton);
            ASSERT_EQ(s.number->text(), QString::fromLatin1(invoice.number));
        } else {
            Enter(s.customer->InnerEdit);
            QTest::keyClicks(s.customer->InnerEdit, QStringLiteral("ash"));
            Enter(s.remarks);
            ASSERT_EQ(s.customer->Text(), QStringLiteral("Asha Traders"));
            Enter(s.lines->InnerGrid());
            for (const auto &[item, qty] : {std::pair{"bo", "1"}, {"ce", "2"}, {"pa", "3"}, {"bo", "4"}, {"pa", "5"}}) {
                s.Keys(QString::fromLatin1(item));
                s.Key(Qt::Key_Tab);
                s.Keys(QString::fromLatin1(qty));
                s.Key(Qt::Key_Tab);
                s.Key(Qt::Key_Tab);
            }
            ASSERT_EQ(s.Line(5), QStringLiteral("Paint 1L|5.00|245.00|1,225.00")) << m_dialogs.texts().join('|').toStdString();
        }
        // The preview: the form once, each line once, the total.
        previews.clear();
        ChooseOption(w, QStringLiteral("Preview"), [](QDialog *d) { d->reject(); });
        ASSERT_EQ(previews.size(), 1) << m_dialogs.texts().join('|').toStdString();
        const QString shown = previews[0].simplified();
        EXPECT_EQ(shown.count(QStringLiteral("Sales Invoice")), 1) << shown.toStdString();
        for (const QString &line : invoice.lines)
            EXPECT_EQ(shown.count(line), 1) << line.toStdString() << " in " << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("TOTAL ") + QString::fromLatin1(invoice.total))) << shown.toStdString();

        // Both formats printed (a new invoice is saved first).
        PrintAllFormats(w);
        EXPECT_TRUE(m_dialogs.texts().isEmpty() || m_dialogs.texts() == QStringList{"InvoiceNo = SINV000004"})
            << m_dialogs.texts().join('|').toStdString();
        m_dialogs.clear();
        ++job;
        const QString pdf = Job(job);
        ASSERT_TRUE(QFile::exists(pdf));
        const QString printed = PrintGolden::PdfText(pdf).simplified();
        EXPECT_EQ(printed.count(QStringLiteral("Sales Invoice ") + QString::fromLatin1(invoice.number)), 1) << printed.toStdString();
        for (const QString &line : invoice.lines)
            EXPECT_EQ(printed.count(line), 1) << line.toStdString() << " in " << printed.toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("TOTAL ") + QString::fromLatin1(invoice.total))) << printed.toStdString();
        const QString golden = QStringLiteral("text/") + QString::fromLatin1(invoice.golden);
        EXPECT_TRUE(PrintGolden::PdfMatches(pdf, PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, golden + QStringLiteral(".txt"))));
        ASSERT_EQ(m_spool.jobs().size(), job);
        EXPECT_TRUE(PrintGolden::BytesMatch(m_spool.jobs().last().bytes,
                                            PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, golden + QStringLiteral("-slip.txt"))));
        const QString slip = QString::fromLatin1(m_spool.jobs().last().bytes).simplified();
        EXPECT_EQ(slip.count(QStringLiteral("Sales Invoice")), 1) << slip.toStdString();
        EXPECT_TRUE(slip.contains(QStringLiteral("TOTAL ") + QString::fromLatin1(invoice.total))) << slip.toStdString();
        QTest::mouseClick(ToolButton(w, QStringLiteral("&New")), Qt::LeftButton);
    }
}
