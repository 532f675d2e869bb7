// Printing the result window's grid from the buttons of its menu design: the printer dialog check, the graphic
// report through the program's printer (one PDF per job) and the preview, the text-mode report through the
// recording print spool, the file commands, and a schedule asked of a plain query.
#include "PreviewWords.h"
#include "ResultWindowFixture.h"

#include "platform/RecordingPrintSpool.h"
#include "platform/TQuery.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/UDosPrint.h"
#include "print/UPrintReport.h"
#include "testing/PrintGolden.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

class ResultPrintTest : public ResultWindowTest
{
protected:
    void SetUp() override
    {
        ResultWindowTest::SetUp();
        spool.installAsService();
        Item(1, QStringLiteral("C1"), QStringLiteral("Bolts"), 10);
        Item(2, QStringLiteral("C2"), QStringLiteral("Washers"), 20);
        SetProgramPrinterPdfFolder(jobs.path());
        ProgramPrinter().setOutputFileName(jobs.filePath(QStringLiteral("unused.pdf")));
        TPrintReport::SetPreviewPresenter([this](TPrintReport &report) { previews << report.PageCount(); });
        TDosPrint::SetTextPreviewPresenter([this](TDosPrint &engine) { textPreviews << engine.PreviewPageText(); });
    }
    void TearDown() override
    {
        TPrintReport::SetPreviewPresenter(nullptr);
        TDosPrint::SetTextPreviewPresenter(nullptr);
        SetProgramPrinterPdfFolder(QString());
        ProgramPrinter().setPageOrientation(QPageLayout::Portrait);
        ProgramPrinter().setPageSize(QPageSize(QPageSize::A4));
        ProgramPrinter().setCopyCount(1);
        ResultWindowTest::TearDown();
    }
    // The IView with one tool button per caption, opened, and its QUERYMASTER row changed by the assignments.
    TfrmKorvexQuery *OpenWithButtons(IViewFixture::IView &v, const QStringList &captions, const QString &master)
    {
        TfrmKorvexQuery *w = ResultWindowTest::OpenWithButtons(v, captions);
        if (w && !master.isEmpty())
            Master(w, master);
        return w;
    }
    using ResultWindowTest::OpenWithButtons;
    void Master(TfrmKorvexQuery *w, const QString &assignments)
    {
        fx.Exec(QStringLiteral("UPDATE QUERYMASTER SET ") + assignments);
        w->Engine().DefinitionQuery(QStringLiteral("QueryMaster"))->Close();
        w->Engine().DefinitionQuery(QStringLiteral("QueryMaster"))->Open();
    }
    static void Press(TfrmKorvexQuery *w, const QString &caption)
    {
        QToolButton *b = ToolBarButton(w, caption);
        ASSERT_NE(b, nullptr) << caption.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QStringList PdfJobs() const
    {
        return QDir(jobs.path()).entryList({QStringLiteral("job*.pdf")}, QDir::Files, QDir::Name);
    }
    QString Job(int n) const { return jobs.filePath(QStringLiteral("job%1.pdf").arg(n)); }
    // pdfinfo's "Page size" line of the PDF, e.g. "612 x 792 pts (letter)".
    static QString PageSize(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished(60000);
        for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
            if (line.startsWith(QLatin1String("Page size:")))
                return line.mid(10).trimmed();
        return QString();
    }

    // Where the word stands on the first page of the PDF, in points from the top left corner.
    static QPointF WordAt(const QString &pdf, const QString &word)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                              QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        const QRegularExpression at(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>") + word + u'<');
        const QRegularExpressionMatch m = at.match(QString::fromUtf8(p.readAllStandardOutput()));
        return m.hasMatch() ? QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QPointF(-1000, -1000);
    }

    RecordingPrintSpool spool;
    QTemporaryDir jobs, files;
    QList<int> previews;
    QStringList textPreviews;
};

// SHOWDIALOG "T": the print dialog comes first and its Cancel prints nothing; accepted, the report prints.
TEST_F(ResultPrintTest, ThePrintDialogComesFirstAndItsCancelPrintsNothing)
{
    TfrmKorvexQuery *w = OpenWithButtons(View(QStringLiteral("Items")), {QStringLiteral("Print Report")},
                                         QStringLiteral("SHOWDIALOG = 'T'"));
    ASSERT_NE(w, nullptr);
    int shown = 0;
    for (const bool accept : {false, true}) {
        WhenModal(QStringLiteral("PrinterDlg"), [&shown, accept](QDialog *d) {
            ++shown;
            accept ? d->accept() : d->reject();
        });
        Press(w, QStringLiteral("Print Report"));
        EXPECT_EQ(shown, accept ? 2 : 1);
        EXPECT_EQ(PdfJobs().size(), accept ? 1 : 0) << accept;
    }
    EXPECT_TRUE(PrintGolden::PdfText(Job(1)).contains(QLatin1String("Washers")));
    EXPECT_EQ(dialogs.messages(), QStringList());
}

// QUERYMASTER's paper, orientation and margins reach the printed page.
TEST_F(ResultPrintTest, ThePageSetUpOfTheIViewReachesThePrintedPage)
{
    TfrmKorvexQuery *w = OpenWithButtons(View(QStringLiteral("Items")), {QStringLiteral("Print Report")},
                                         QStringLiteral("PaperSizenew = 'Legal, 8 1/2- by 14-inches', OrientationNew = 'Landscape', "
                                                        "PLeft = 2, Top = 1.5"));
    ASSERT_NE(w, nullptr);
    Press(w, QStringLiteral("Print Report"));
    ASSERT_EQ(PdfJobs().size(), 1);
    EXPECT_EQ(PageSize(Job(1)).section(u' ', 0, 2), QStringLiteral("1008 x 612")) << "Legal, landscape";
    // The margins move the table: the same report without them starts further left and higher.
    const QPointF withMargins = WordAt(Job(1), QStringLiteral("Washers"));
    Master(w, QStringLiteral("PLeft = 0, Top = 0"));
    Press(w, QStringLiteral("Print Report"));
    ASSERT_EQ(PdfJobs().size(), 2);
    const QPointF without = WordAt(Job(2), QStringLiteral("Washers"));
    // Left 2 inches (144 points) and top 1.5 inches (108): the engine places its table within them.
    EXPECT_GT(withMargins.x() - without.x(), 100);
    EXPECT_GT(withMargins.y() - without.y(), 50);
}

// The file commands: ".txt" added when the name lacks it (the test is on the lower-cased name), "File Saved at ".
TEST_F(ResultPrintTest, TheFileCommandsNameTheirFiles)
{
    TfrmKorvexQuery *w = OpenWithButtons(View(QStringLiteral("Items")), {QStringLiteral("Send To File"),
                                                                         QStringLiteral("Send To File Dos")});
    ASSERT_NE(w, nullptr);
    const struct
    {
        const char *button, *chosen, *written;
    } cases[] = {
        {"Send To File", "report.TXT", "report.TXT"},
        {"Send To File", "report", "report.txt"},
        {"Send To File Dos", "dos", "dos.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        dialogs.clear();
        dialogs.answerFile(files.filePath(QString::fromLatin1(c.chosen)));
        Press(w, QString::fromLatin1(c.button));
        const QString written = files.filePath(QString::fromLatin1(c.written));
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("File Saved at ") + written});
        QFile f(written);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("Washers"));
    }
    // A cancelled save dialog writes nothing and keeps the window.
    dialogs.clear();
    dialogs.answerFile(QString());
    Press(w, QStringLiteral("Send To File"));
    EXPECT_EQ(dialogs.messages(), QStringList());
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(w->isVisible());
}

// The text-mode commands: printed through the print command, previewed, 132 columns on the paper "custom 132 column".
TEST_F(ResultPrintTest, TextModeReportsGoToTheSpoolAndThePreview)
{
    TfrmKorvexQuery *w = OpenWithButtons(View(QStringLiteral("Items")), {QStringLiteral("Print in Dos Mode"),
                                                                         QStringLiteral("Preview in Dos Mode")});
    ASSERT_NE(w, nullptr);
    dialogs.answerFile(files.filePath(QStringLiteral("printed")));
    Press(w, QStringLiteral("Print in Dos Mode"));
    ASSERT_EQ(spool.jobs().size(), 1);
    EXPECT_TRUE(spool.jobs()[0].bytes.contains("Washers"));
    EXPECT_TRUE(QFile::exists(files.filePath(QStringLiteral("printed.txt"))));
    auto pageNumberColumn = [&] {
        for (const QString &line : textPreviews.value(textPreviews.size() - 1).split(u'\n'))
            if (line.contains(QLatin1String("Page No")))
                return int(line.indexOf(QLatin1String("Page No")));
        return -1;
    };
    dialogs.answerFile(files.filePath(QStringLiteral("narrow.txt")));
    Press(w, QStringLiteral("Preview in Dos Mode"));
    ASSERT_EQ(textPreviews.size(), 1);
    EXPECT_TRUE(textPreviews[0].contains(QLatin1String("Washers")));
    const int narrow = pageNumberColumn();
    Master(w, QStringLiteral("PaperSizenew = 'custom 132 column'"));
    dialogs.answerFile(files.filePath(QStringLiteral("wide.txt")));
    Press(w, QStringLiteral("Preview in Dos Mode"));
    ASSERT_EQ(textPreviews.size(), 2);
    EXPECT_EQ(pageNumberColumn() - narrow, (132 - 80) / 2);
    EXPECT_EQ(dialogs.messages(), QStringList());
}

// "Preview Report" shows the report; "print schedule" on a plain query does nothing.
TEST_F(ResultPrintTest, PreviewAndASchedulesOfAPlainQuery)
{
    TfrmKorvexQuery *w = OpenWithButtons(View(QStringLiteral("Items")), {QStringLiteral("Preview Report"),
                                                                         QStringLiteral("print schedule")});
    ASSERT_NE(w, nullptr);
    Press(w, QStringLiteral("Preview Report"));
    EXPECT_EQ(previews, QList<int>{1});
    Press(w, QStringLiteral("print schedule"));
    EXPECT_EQ(previews.size(), 1);
    EXPECT_EQ(PdfJobs(), QStringList());
    EXPECT_EQ(spool.jobs().size(), 0);
    EXPECT_EQ(dialogs.texts(), QStringList());
}

} // namespace

// A cell's text prints whole, whatever it holds: the graphic report (printed and previewed) and the text-mode
// report show every character of each cell, and no cell changes the page or ends the report.
TEST_F(ResultPrintTest, CellsHoldingMarkupCharactersPrintWhole)
{
    const QString names[] = {QStringLiteral("Nut; hex"), QStringLiteral("Bolt {M8}"), QStringLiteral("a {x} b"),
                             QStringLiteral("{/NEWPAGE}"), QStringLiteral("{/ENDOFFILE}"), QStringLiteral("}{/TD v=;"),
                             QStringLiteral("/PAGENO=7"), QStringLiteral("NEWPAGE")};
    int id = 10;
    for (const QString &name : names) {
        ++id;
        Item(id, QStringLiteral("X%1").arg(id), name, id);
    }
    TfrmKorvexQuery *w = OpenWithButtons(View(QStringLiteral("Items")), {QStringLiteral("Print Report"),
                                                                         QStringLiteral("Preview Report"),
                                                                         QStringLiteral("Print in Dos Mode")});
    ASSERT_NE(w, nullptr);
    QStringList shown;
    TPrintReport::SetPreviewPresenter([&shown](TPrintReport &report) { shown << PreviewWords(report); });
    Press(w, QStringLiteral("Print Report"));
    Press(w, QStringLiteral("Preview Report"));
    dialogs.answerFile(files.filePath(QStringLiteral("printed")));
    Press(w, QStringLiteral("Print in Dos Mode"));
    EXPECT_EQ(dialogs.messages(), QStringList());
    ASSERT_EQ(PdfJobs().size(), 1);
    const QString pdf = PrintGolden::PdfText(Job(1));
    EXPECT_EQ(pdf.count(QChar(0x0C)), 1) << "one page: " << pdf.toStdString();
    ASSERT_EQ(shown.size(), 1);
    ASSERT_EQ(spool.jobs().size(), 1);
    const QString text = QString::fromLatin1(spool.jobs()[0].bytes);
    // Every cell as the grid shows it (a long text wraps onto the next grid row there).
    const ResultGrid &grid = *w->Engine().Grid();
    QString columns;
    for (int c = 1; c < grid.ColCount() - 1; ++c)
        for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
            const QString cell = grid.Cell(c, r).trimmed();
            if (cell.isEmpty())
                continue;
            columns += cell;
            SCOPED_TRACE(cell.toStdString());
            EXPECT_TRUE(pdf.contains(cell)) << pdf.toStdString();
            EXPECT_TRUE(shown[0].contains(cell)) << shown[0].toStdString();
            EXPECT_TRUE(text.contains(cell)) << text.toStdString();
        }
    columns.remove(u' ');
    for (const QString &name : names)
        EXPECT_TRUE(columns.contains(QString(name).remove(u' '))) << name.toStdString();
}
