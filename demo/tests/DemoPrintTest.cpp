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
    QStringList offered;
    ChooseOption(w, QStringLiteral("Print"), [&](QDialog *d) { TickEvery(d, offered); });

    EXPECT_EQ(offered, QStringList({"Invoice.rtf", "Invoice Slip.txt"}));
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
