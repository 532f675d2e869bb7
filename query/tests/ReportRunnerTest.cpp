// The "report" option as a user runs it from the dispatcher: the parameter form with its output buttons, each output
// action through the real print engines (PDF jobs of the program's printer, the recording print spool and recording
// previews), the index page, and the form staying open through several outputs until "&Close".
#include "PreviewWords.h"
#include "QueryFixture.h"

#include "foundation/uDispatch.h"
#include "platform/RecordingPrintSpool.h"
#include "platform/ScriptedDialogs.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/UDosPrint.h"
#include "print/UPrintReport.h"
#include "query/UInformationView.h"
#include "query/ui/uKorvexQueryMain.h"
#include "query/ui/uQueryParamsWindow.h"
#include "testing/ModalWindow.h"
#include "testing/PrintGolden.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

using IView = IViewFixture::IView;

// Runs each test against a fresh set of recorders. Output that would reach a printer, a spooler or
// a preview window ends up in the members below, so a test drives the form and then compares
// counts and texts.
class ReportRunnerTest : public QueryTest
{
protected:
    // The base set-up comes first, since the handlers, the ITEM table and the redirections are put
    // on top of the state it prepares.
    void SetUp() override
    {
        QueryTest::SetUp();
        dialogs.installAsService();
        spool.installAsService();
        RegisterQueryHandlers();
        fx.Exec(QStringLiteral("CREATE TABLE ITEM (ITEMID Double PRIMARY KEY, GRP Text(10), CODE Text(10), AMOUNT Double)"));
        int id = 0;
        // Only the first row names std::tuple; the other braces convert to the type it fixes. The
        // ids run 1 to 3, so in the order GRP, ITEMID "washer" is the last row of the report.
        for (const auto &[grp, code, amount] : {std::tuple{"A", "bolt", 10}, {"A", "nut", 20}, {"B", "washer", 5}})
            fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (:i, :g, :c, :a)"),
                    {{"i", ++id}, {"g", QString::fromLatin1(grp)}, {"c", QString::fromLatin1(code)}, {"a", amount}});
        SetProgramPrinterPdfFolder(jobs.path());
        // A file name of its own, so that no printer is looked for before the first job names its file.
        ProgramPrinter().setOutputFileName(jobs.filePath(QStringLiteral("unused.pdf")));
        // Both presenters capture this and are set through static functions, so they would outlive
        // the fixture if TearDown did not reset them. Each call appends one entry, which is why
        // list sizes count previews.
        TPrintReport::SetPreviewPresenter([this](TPrintReport &report) { previews << PreviewWords(report); });
        TDosPrint::SetTextPreviewPresenter([this](TDosPrint &engine) { textPreviews << engine.PreviewPageText(); });
        // The path comes from a static function and not from one view, so a page left by an
        // earlier test could otherwise be taken for this one's.
        QFile::remove(TInformationView::IndexPageFile());
    }
    // Undoes the hooks while the members they write to still exist, then hands over to the base
    // class, in the reverse order of SetUp.
    void TearDown() override
    {
        TPrintReport::SetPreviewPresenter(nullptr);
        TDosPrint::SetTextPreviewPresenter(nullptr);
        SetProgramPrinterPdfFolder(QString());
        ClearOptionHandlers();
        QFile::remove(TInformationView::IndexPageFile());
        QueryTest::TearDown();
    }
    // Builds the view but does not save it, so a caller can still add a group block before
    // fx.Save. AMOUNT is totalled and has two decimals: an amount of 1 prints as "1.00".
    IView &Report(const QString &name = QStringLiteral("Stock Report"))
    {
        IView &v = fx.NewIView(name);
        TSQL &s = v.AddSql(QStringLiteral("Items"), QStringLiteral("select * from ITEM order by GRP, ITEMID"));
        v.AddColumn(QStringLiteral("grp"), QStringLiteral("Character"), &s).ColumnHeading = QStringLiteral("Group");
        v.AddColumn(QStringLiteral("code"), QStringLiteral("Character"), &s).ColumnHeading = QStringLiteral("Code");
        TReportCol &amount = v.AddColumn(QStringLiteral("amount"), QStringLiteral("Numeric"), &s);
        amount.ColumnHeading = QStringLiteral("Amount");
        amount.DisplayTotal = QStringLiteral("True");
        amount.Decimals = 2;
        return v;
    }
    // The text is spliced into the UPDATE as it stands, so callers quote their own values. There
    // is no WHERE, so it changes all rows present, and none if the table is empty; the tests
    // therefore call it after fx.Save.
    void Master(const QString &assignments)
    {
        fx.Exec(QStringLiteral("UPDATE QUERYMASTER SET ") + assignments);
    }
    // Runs the option; work gets the shown form, which is closed with "&Close" after it.
    void Run(const std::function<void(TfrmKorvexQueryParams &)> &work, const QString &name = QStringLiteral("Stock Report"))
    {
        // Without this flag a form that never opened would leave the checks inside work unrun and
        // the test green.
        bool shown = false;
        // Registered before the dispatch, because the handler has to act while the form is up. It
        // captures shown and work by reference, so it is valid only until Run returns.
        WhenModalWindow(QStringLiteral("TfrmKorvexQueryParams"), [&](QWidget *w) {
            shown = true;
            work(*static_cast<TfrmKorvexQueryParams *>(w));
            // Reached even when a Click or Option inside work fails an ASSERT, as that returns
            // from the helper alone. The form is thus closed and the test does not hang on it.
            Click(w, "SpeedButton4");
        });
        DispatchOption(QStringLiteral("Reports\\") + name, QStringLiteral("report"));
        EXPECT_TRUE(shown) << "the parameter form";
    }
    // Searches by object name and as QAbstractButton, which covers tool buttons and push buttons
    // alike. The ASSERT needs a void function and ends only this call, so the caller goes on.
    static void Click(QWidget *parent, const char *name)
    {
        auto *b = parent->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // "&Options", then the entry of that caption in its menu.
    static void Option(TfrmKorvexQueryParams &form, const QString &caption)
    {
        Click(&form, "SBoption");
        // The menu has to be open before the entry is clicked, because the click is aimed at the
        // position the entry has in the shown menu.
        auto *menu = form.findChild<QMenu *>(QStringLiteral("PMoptions"));
        ASSERT_TRUE(menu && menu->isVisible());
        for (QAction *a : menu->actions())
            if (a->text() == caption && a->isVisible()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        ADD_FAILURE() << "no entry " << caption.toStdString();
        // Closes the popup so that a missing entry fails this one step and does not leave a menu
        // open over the form for the clicks that follow.
        menu->close();
    }
    // The print dialog of the set-up, answered once it shows; counted.
    void AnswerPrintDialog(bool accept)
    {
        // Arms an answer for one dialog, so it must be called before the click that opens it, and
        // again for the next. The count rises only when the dialog really shows; accept is copied
        // because the handler runs after this method has returned.
        WhenModalWindow(QStringLiteral("PrinterDlg"), [this, accept](QWidget *w) {
            ++printDialogs;
            accept ? static_cast<QDialog *>(w)->accept() : static_cast<QDialog *>(w)->reject();
        });
    }
    // The pattern leaves out other files such as "unused.pdf". The list is sorted by name, and the
    // tests take its last entry as the latest job.
    QStringList PdfJobs() const
    {
        return QDir(jobs.path()).entryList({QStringLiteral("job*.pdf")}, QDir::Files, QDir::Name);
    }
    // Gives a path without creating the file. The folder is separate from the one for PDF jobs, so
    // a test can check that nothing at all was saved.
    QString File(const QString &name) const { return QDir(files.path()).filePath(name); }
    // A file that cannot be opened reads as empty, so a missing report fails the content check
    // that follows it.
    static QByteArray Bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ScriptedDialogs dialogs;
    RecordingPrintSpool spool;
    // Both folders are deleted with the fixture, so file names can repeat from test to test.
    QTemporaryDir jobs, files;
    QStringList previews, textPreviews;
    int printDialogs = 0;
};

TEST_F(ReportRunnerTest, TheFormOffersTheOutputButtonsOfReportMode)
{
    fx.Save(Report());
    Run([](TfrmKorvexQueryParams &form) {
        auto *preview = form.findChild<QToolButton *>(QStringLiteral("SBPreview"));
        auto *print = form.findChild<QToolButton *>(QStringLiteral("SBPrint"));
        EXPECT_EQ(preview->text(), QStringLiteral("Pre&view"));
        EXPECT_TRUE(print->isVisible() && print->isEnabled());
        EXPECT_FALSE(form.findChild<QToolButton *>(QStringLiteral("SBBulkPost"))->isVisible());
        QStringList entries;
        for (QAction *a : form.findChild<QMenu *>(QStringLiteral("PMoptions"))->actions())
            if (a->isVisible() && a->isEnabled())
                entries << a->text();
        // List equality also checks the order of the entries; hidden and disabled ones were left
        // out above.
        EXPECT_EQ(entries, (QStringList{"Print in Dos Mode", "Send To File", "Send To File Dos Mode", "Preview in Dos Mode"}));
    });
    EXPECT_EQ(dialogs.texts(), QStringList());
}

// Each output action with its set-up step (the print dialog, as SHOWDIALOG asks), its file step and its output.
TEST_F(ReportRunnerTest, EachOutputActionWithItsSetUpAndFileSteps)
{
    fx.Save(Report());
    Master(QStringLiteral("SHOWDIALOG = 'T'"));
    // One row per action: which dialogs it must ask for, the start of its closing message (null
    // for none), and how many new outputs of each kind it must yield.
    struct Case
    {
        const char *caption;
        bool setUp, file;
        const char *saved;     // the message after the output
        int pdfs, graphicPreviews, spoolJobs, textPreviews;
    };
    // The two "Send To File" actions skip the print dialog, while the Dos print and Dos preview
    // ask for a file as well as the print dialog. "Print in Dos Mode", for example, takes one
    // accepted dialog and one file name and gives one spool job, with no message.
    const Case cases[] = {
        {"Pre&view", true, false, nullptr, 0, 1, 0, 0},
        {"&Print", true, false, nullptr, 1, 0, 0, 0},
        {"Send To File", false, true, "File Saved at ", 0, 0, 0, 0},
        {"Print in Dos Mode", true, true, nullptr, 0, 0, 1, 0},
        {"Send To File Dos Mode", false, true, "File Saved at ", 0, 0, 0, 0},
        {"Preview in Dos Mode", true, true, nullptr, 0, 0, 0, 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        const QString caption = QString::fromLatin1(c.caption);
        // A new name for each case, out1.txt to out6.txt, so a file written by an earlier case
        // cannot satisfy a later check.
        const QString file = File(QStringLiteral("out%1.txt").arg(++n));
        dialogs.clear();
        previews.clear();
        textPreviews.clear();
        printDialogs = 0;
        // PDF files and spool jobs pile up over the loop, so they are compared by difference,
        // unlike the lists cleared above.
        const int pdfsBefore = int(PdfJobs().size());
        const int jobsBefore = int(spool.jobs().size());
        // Answers are queued before the click, since the dialogs open while the click is being
        // handled.
        Run([&](TfrmKorvexQueryParams &form) {
            if (c.setUp)
                AnswerPrintDialog(true);
            if (c.file)
                dialogs.answerFile(file);
            if (caption == QLatin1String("Pre&view"))
                Click(&form, "SBPreview");
            else if (caption == QLatin1String("&Print"))
                Click(&form, "SBPrint");
            else
                Option(form, caption);
        });
        EXPECT_EQ(printDialogs, c.setUp ? 1 : 0);
        // Zero shows that a queued file name was really asked for, not just that the action
        // finished.
        EXPECT_EQ(dialogs.pendingAnswers(), 0);
        EXPECT_EQ(int(PdfJobs().size()) - pdfsBefore, c.pdfs);
        EXPECT_EQ(previews.size(), c.graphicPreviews);
        EXPECT_EQ(int(spool.jobs().size()) - jobsBefore, c.spoolJobs);
        EXPECT_EQ(textPreviews.size(), c.textPreviews);
        // The whole list is compared, so an extra message fails too. The third case expects
        // exactly "File Saved at " plus the path of out3.txt.
        EXPECT_EQ(dialogs.messages(), c.saved ? QStringList{QString::fromLatin1(c.saved) + file} : QStringList());
        // "washer" is in the last row, so finding it shows that the output ran to the end of the
        // data.
        for (const QString &shown : previews + textPreviews)
            EXPECT_TRUE(shown.contains(QLatin1String("washer"))) << shown.toStdString();
        if (c.pdfs)
            EXPECT_TRUE(PrintGolden::PdfText(QDir(jobs.path()).filePath(PdfJobs().last())).contains(QLatin1String("washer")));
        if (c.spoolJobs)
            EXPECT_TRUE(spool.jobs().last().bytes.contains("washer"));
        if (c.saved)
            EXPECT_TRUE(Bytes(file).contains("washer")) << "the report in the chosen file";
    }
}

// Cancel in the print dialog and in the save dialog stops the action; the form stays for the next one.
TEST_F(ReportRunnerTest, ACancelledDialogProducesNothingAndKeepsTheForm)
{
    fx.Save(Report());
    Master(QStringLiteral("SHOWDIALOG = 'T'"));
    Run([&](TfrmKorvexQueryParams &form) {
        AnswerPrintDialog(false);
        Click(&form, "SBPrint");
        // The null name plays the part of Cancel in the save dialog.
        dialogs.answerFile(QString());
        Option(form, QStringLiteral("Send To File Dos Mode"));
        EXPECT_TRUE(form.isVisible());
        AnswerPrintDialog(true);
        Click(&form, "SBPreview");
    });
    // One refused for "&Print" and one accepted for "Pre&view"; "Send To File Dos Mode" asks only
    // for a file.
    EXPECT_EQ(printDialogs, 2);
    EXPECT_EQ(PdfJobs(), QStringList());
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(previews.size(), 1) << "the preview after both cancels";
    EXPECT_EQ(dialogs.messages(), QStringList());
}

// A second "Pre&view" from the same form shows the same report.
TEST_F(ReportRunnerTest, ASecondPreviewShowsTheSameReport)
{
    fx.Save(Report());
    Run([&](TfrmKorvexQueryParams &form) {
        Click(&form, "SBPreview");
        Click(&form, "SBPreview");
    });
    // Stops here if a preview is missing, because the next lines index the list.
    ASSERT_EQ(previews.size(), 2);
    EXPECT_EQ(previews[1], previews[0]);
    EXPECT_TRUE(previews[0].contains(QLatin1String("bolt")));
}

// "Custom 132 Column" (in any case) gives text output 132 columns wide: the page-number line is centred further in.
TEST_F(ReportRunnerTest, A132ColumnPaperWidensTheTextOutput)
{
    fx.Save(Report());
    // Runs the whole option for one paper and returns the column where "Page No" starts, or -1
    // when no preview or no such line came out.
    auto pageNumberColumn = [this](const QString &paper) {
        Master(QStringLiteral("PaperSizenew = '") + paper + u'\'');
        textPreviews.clear();
        Run([&](TfrmKorvexQueryParams &form) {
            // The text preview has a file step too, so it needs a name even though the file is not
            // looked at here.
            dialogs.answerFile(File(QStringLiteral("wide.txt")));
            Option(form, QStringLiteral("Preview in Dos Mode"));
        });
        for (const QString &line : textPreviews.value(0).split(u'\n'))
            if (line.contains(QLatin1String("Page No")))
                return int(line.indexOf(QLatin1String("Page No")));
        return -1;
    };
    const int narrow = pageNumberColumn(QStringLiteral("A4"));
    const int wide = pageNumberColumn(QStringLiteral("Custom 132 Column"));
    // A line of width w centred in n columns starts at (n - w) / 2, so w cancels out and the shift
    // is 26. Two failed searches would give 0 and still fail.
    EXPECT_EQ(wide - narrow, (132 - 80) / 2) << narrow << " " << wide;
}

// With PrintIndexPage the index page follows every output; saved, it goes beside the report.
TEST_F(ReportRunnerTest, TheIndexPageFollowsTheReport)
{
    // Added here because the other tests run without this column; it has to exist before Master
    // can set it.
    fx.Exec(QStringLiteral("ALTER TABLE QUERYMASTER ADD COLUMN PrintIndexPage Text(1)"));
    IView &v = Report();
    v.AddBlock(QStringLiteral("grp"), QStringLiteral("Group {grp}"), QStringLiteral("Total {grp}"));
    fx.Save(v);
    Master(QStringLiteral("PrintIndexPage = 't'"));
    Run([&](TfrmKorvexQueryParams &form) {
        // One answer per action is enough: the name for the index page is derived from the
        // report's, out.txt giving outindexpage.txt.
        dialogs.answerFile(File(QStringLiteral("out.txt")));
        Option(form, QStringLiteral("Send To File"));
        dialogs.answerFile(File(QStringLiteral("dos.txt")));
        Option(form, QStringLiteral("Send To File Dos Mode"));
        Click(&form, "SBPreview");
    });
    // Two messages for four files: saving an index page announces nothing of its own.
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("File Saved at ") + File(QStringLiteral("out.txt")),
                                            QStringLiteral("File Saved at ") + File(QStringLiteral("dos.txt"))}));
    EXPECT_TRUE(Bytes(File(QStringLiteral("out.txt"))).contains("washer"));
    const QString golden = QStringLiteral(KORVEX_TEST_SOURCE_DIR);
    // The graphic and the text engine lay the page out differently, so each has its own golden
    // file, compared byte for byte.
    EXPECT_TRUE(PrintGolden::BytesMatch(Bytes(File(QStringLiteral("outindexpage.txt"))),
                                        PrintGolden::GoldenPath(golden, QStringLiteral("ReportIndexPage.txt"))));
    EXPECT_TRUE(PrintGolden::BytesMatch(Bytes(File(QStringLiteral("dosindexpage.txt"))),
                                        PrintGolden::GoldenPath(golden, QStringLiteral("ReportIndexPageText.txt"))));
    // Both entries come from the one "Pre&view" click, as the two saves before it show no preview.
    ASSERT_EQ(previews.size(), 2) << "the report, then its index page";
    EXPECT_TRUE(previews[1].contains(QLatin1String("INDEX PAGE")));
    EXPECT_TRUE(previews[1].contains(QLatin1String("Particulars Page No"))) << previews[1].toStdString();
}

TEST_F(ReportRunnerTest, AMissingIndexFileIsReported)
{
    fx.Save(Report());
    Run([&](TfrmKorvexQueryParams &form) {
        // Deleted right before the call, so the file is sure to be absent when PrintIndexPage
        // looks for it.
        QFile::remove(TInformationView::IndexPageFile());
        // False means the call failed inside the guard, which turns the error into the dialog text
        // checked below.
        EXPECT_FALSE(RunGuarded([&] { form.PrintIndexPage(QStringLiteral("preview"), QString()); }));
    });
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].startsWith(QStringLiteral("Cannot open file \""))) << dialogs.texts()[0].toStdString();
    EXPECT_EQ(previews, QStringList());
}

TEST_F(ReportRunnerTest, AnUnknownReportIsReported)
{
    // Dispatched directly and not through Run, which would report a failure when no parameter form
    // opens.
    DispatchOption(QStringLiteral("Reports\\No Such Report"), QStringLiteral("report"));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Query not found")});
}

} // namespace

// The report's cells and group lines print whole whatever they hold: "{", "}" and ";" are data, never markup.
TEST_F(ReportRunnerTest, CellsHoldingBracesAndSemicolonsPrintWhole)
{
    // Replaces the rows from SetUp, so the totals below come from these four alone.
    fx.Exec(QStringLiteral("DELETE FROM ITEM"));
    int id = 0;
    for (const auto &[grp, code] : {std::pair{"G;1", "n;h"}, {"G;1", "{M8}"}, {"{G}", "{x}"}, {"{G}", "a;b}{c"}})
        fx.Exec(QStringLiteral("INSERT INTO ITEM VALUES (:i, :g, :c, 1)"),
                {{"i", ++id}, {"g", QString::fromLatin1(grp)}, {"c", QString::fromLatin1(code)}});
    IView &v = Report();
    // The templates use braces for their own placeholder, so the group value "{G}" put in for
    // {grp} must not be read as another one.
    v.AddBlock(QStringLiteral("grp"), QStringLiteral("Group {grp}"), QStringLiteral("Total {grp}"));
    fx.Save(v);
    Run([&](TfrmKorvexQueryParams &form) {
        Click(&form, "SBPreview");
        Click(&form, "SBPrint");
    });
    ASSERT_EQ(previews.size(), 1);
    // The dialog texts are added to the failure, since an error shown to the user would explain a
    // missing job.
    ASSERT_EQ(PdfJobs().size(), 1) << dialogs.texts().join('|').toStdString();
    const QString pdf = PrintGolden::PdfText(QDir(jobs.path()).filePath(PdfJobs()[0]));
    // The cells, and a group value in its heading and its total line.
    for (const char *text : {"n;h 1.00", "{M8} 1.00", "{x} 1.00", "a;b}{c 1.00", "G;1 2.00"}) {
        // "G;1 2.00" is the end of the total line "Total G;1", with 1.00 + 1.00 from its two rows;
        // the other texts are a code followed by its amount.
        EXPECT_TRUE(previews[0].contains(QLatin1String(text))) << text << " in " << previews[0].toStdString();
        // simplified() folds line breaks and runs of spaces into single spaces, so the match does
        // not depend on how the PDF text is spaced.
        EXPECT_TRUE(pdf.simplified().contains(QLatin1String(text))) << text << " in " << pdf.toStdString();
    }
}
