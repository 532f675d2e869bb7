// Printing saved report files again, as a person does it in the Print From File window: choosing files of both
// kinds and edited copies, page ranges, graphic pages on the program's printer and text pages through the spool.
#include "PrintFixture.h"
#include "StatementReport.h"

#include "foundation/uDispatch.h"
#include "foundation/uKorvexIni.h"
#include "platform/PrintSpool.h"
#include "platform/RecordingPrintSpool.h"
#include "platform/ScriptedDialogs.h"
#include "platform/ui/ProgramPrinter.h"
#include "print/UDosPrint.h"
#include "print/ui/PrintFromFile.h"
#include "print/ui/RegisterPrintWindows.h"
#include "testing/PrintGolden.h"
#include "testing/TryVerify.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

using namespace PrintSamples;

// A file that cannot be opened gives the same empty array as an empty file, so a wrong path is
// seen only in what the caller does with the bytes.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open leaves only this function, as ASSERT_TRUE does; the calling test goes on. The
// bytes are on disk once the QFile is destroyed on return, before the test chooses the file.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Each test drives one real window with mouse and keys and looks at three places for the result:
// the messages in m_dialogs, the text jobs in m_spool and the PDF jobs in m_pdfs. The helpers that
// save sample files write them to the base fixture's folder, apart from the printed PDFs.
class PrintFromFileTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: it points ProgramPath to the test's own folder and fixes the clock
        // and title before the window exists.
        PrintFixture::SetUp();
        m_dialogs.installAsService();
        m_spool.installAsService();
        ASSERT_TRUE(m_pdfs.isValid());
        // A folder apart from Folder(), where SavedGraphic leaves its writer's own PDF, so that
        // Jobs() counts printed jobs only.
        SetProgramPrinterPdfFolder(m_pdfs.path());
        m_window = std::make_unique<TPrintFileFrm>();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void TearDown() override
    {
        // The window goes first, while the dialogs, the spool and the PDF folder it was used with
        // are still in place.
        m_window.reset();
        SetProgramPrinterPdfFolder(QString());
        // The presenters set by the tests capture local variables by reference; one left installed
        // would reach into a test that has ended.
        TPrintReport::SetPreviewPresenter(nullptr);
        TDosPrint::SetTextPreviewPresenter(nullptr);
        // Runs after each test, though only the menu test calls RegisterPrintWindows.
        UnregisterOptionHandler("ShowPrintFile");
        PrintFixture::TearDown();
    }

    // A five-page statement saved by the graphic engine, with the page-number and logo flags.
    QString SavedGraphic(const QString &name, bool numbers, bool logo)
    {
        auto writer = Writer(name + ".pdf");
        TPrintReport engine(writer.get());
        FivePages(engine, true);
        // Both flags are set before SaveToFile, because the tests expect to read them back from
        // the saved file.
        engine.PrintPageNumbers = numbers;
        engine.PrintLogo = logo;
        engine.SaveToFile(Path(name));
        return Path(name);
    }
    // Four text pages saved by the text engine.
    QString SavedText(const QString &name)
    {
        TDosPrint engine;
        engine.SetLinesPerPage(10);
        engine.OpenOutputFile(Path(name));
        for (int page = 1; page <= 4; ++page) {
            engine.AddLine(QStringLiteral("Text page %1").arg(page));
            // Three tags part four pages. Each page has one line, far below the ten allowed, so
            // only the tags break pages.
            if (page < 4)
                engine.AddLine("{/NEWPAGE}");
        }
        engine.SaveOutput(QString());
        return Path(name);
    }

    // The answer is laid ready before the click, since the click runs the button's handler before
    // it returns.
    void Choose(const QString &path)
    {
        m_dialogs.answerFile(path);
        Click("BrowseBtn");
    }
    // A missing button ends only this helper, not the test, so later expectations may fail as
    // well; the first failure names the button.
    void Click(const char *name)
    {
        auto *button = m_window->findChild<QPushButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Selecting all and pressing Delete empties the edit even when the new text is "", for which
    // keyClicks sends nothing.
    void Type(const char *edit, const QString &text)
    {
        auto *e = m_window->findChild<QLineEdit *>(edit);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }
    // Looks for a label first, then for an edit; the name must belong to one of the two.
    QString Text(const char *name) const
    {
        if (auto *label = m_window->findChild<QLabel *>(name))
            return label->text();
        return m_window->findChild<QLineEdit *>(name)->text();
    }
    bool Enabled(const char *name) const { return m_window->findChild<QWidget *>(name)->isEnabled(); }
    // Sorted as text, so job10.pdf would stand before job2.pdf; the lists compared in these tests
    // hold at most one job.
    QStringList Jobs() const { return QDir(m_pdfs.path()).entryList({"job*.pdf"}, QDir::Files, QDir::Name); }

    ScriptedDialogs m_dialogs;
    RecordingPrintSpool m_spool;
    QTemporaryDir m_pdfs;
    std::unique_ptr<TPrintFileFrm> m_window;
};

TEST_F(PrintFromFileTest, FilesAreKnownByTheirTrailers)
{
    const QString graphic = SavedGraphic("graphic.txt", true, true);
    const QString plain = SavedGraphic("plain.txt", false, false);
    const QString text = SavedText("text.txt");
    const QByteArray textBytes = ReadFile(text);
    // A copy that differs from the valid text file only in its closing words, which now read like
    // a line of a report. If the trailer's wording changed, the replacement would find nothing and
    // the file would still count as valid, failing its case.
    QByteArray notTrailer = textBytes;
    notTrailer.replace("dosfile savedsuccessfully", "Closing balance 12.50");
    QByteArray noSaved = ReadFile(graphic);
    // Here the first word of the trailer stays and only the second is lost; half a trailer must
    // not be enough.
    noSaved.replace("printreportfile savedsuccessfully", "printreportfile");
    WriteFile(Path("empty.txt"), "");
    WriteFile(Path("not-trailer.txt"), notTrailer);
    WriteFile(Path("no-saved.txt"), noSaved);
    QByteArray binary;
    // 37 is odd, so its multiples run through all 256 byte values before repeating (0, 37, 74, ...
    // 222, 3, ...). 4096 bytes make 16 such rounds, zero bytes and control characters included.
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 37) % 256);
    WriteFile(Path("binary.txt"), binary);

    // The order counts: the valid files come first, so the invalid ones are chosen over text.txt.
    // For them the kind, pages and flags are not compared.
    const struct
    {
        QString file;
        bool valid;
        SavedReportFile::Kind kind;
        int pages;
        bool numbers, logo;
    } cases[] = {
        {graphic, true, SavedReportFile::Kind::Graphic, 5, true, true},
        {plain, true, SavedReportFile::Kind::Graphic, 5, false, false},
        {text, true, SavedReportFile::Kind::Text, 4, false, false},
        {Path("empty.txt"), false, {}, 0, false, false},
        {Path("not-trailer.txt"), false, {}, 0, false, false},
        {Path("no-saved.txt"), false, {}, 0, false, false},
        {Path("binary.txt"), false, {}, 0, false, false},
    };
    // After a valid file, an invalid choice leaves the window as it was.
    Choose(text);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        m_dialogs.clear();
        // For all four invalid files this is the label of text.txt, "Total Number of Pages 4", as
        // none of them may change it.
        const QString before = Text("Label1");
        Choose(c.file);
        if (!c.valid) {
            EXPECT_EQ(m_dialogs.messages(), QStringList{"Selected File not Valid..."});
            EXPECT_EQ(Text("Label1"), before);
            EXPECT_TRUE(Enabled("PrintBtn"));
            continue;
        }
        EXPECT_TRUE(m_dialogs.messages().isEmpty());
        const SavedReportFile &f = m_window->ChosenFile();
        EXPECT_EQ(f.FileKind(), c.kind);
        EXPECT_EQ(f.PageCount(), c.pages);
        EXPECT_EQ(f.PageNumbers(), c.numbers);
        EXPECT_EQ(f.Logo(), c.logo);
        EXPECT_EQ(Text("Label1"), QStringLiteral("Total Number of Pages %1").arg(c.pages));
        EXPECT_EQ(Text("Label4"), "Selected File is " + QDir::toNativeSeparators(c.file));
        EXPECT_EQ(Text("Edit1"), QDir::toNativeSeparators(c.file));
        for (const char *control : {"PrintBtn", "PreviewBtn", "FromEdt", "ToEdt"})
            EXPECT_TRUE(Enabled(control)) << control;
    }
}

TEST_F(PrintFromFileTest, AFreshWindowWaitsForAFile)
{
    for (const char *control : {"PrintBtn", "PreviewBtn", "FromEdt", "ToEdt"})
        EXPECT_FALSE(Enabled(control)) << control;
    EXPECT_EQ(m_window->windowTitle(), "Print From File");
    EXPECT_EQ(m_window->size(), QSize(614, 338));
    const QImage picture = m_window->grab().toImage();
    EXPECT_TRUE(PrintGolden::NotFlat(picture));
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("print-png");
    // Saving a picture does not create its folder. It lies beside the test program, not in the
    // temporary folder, so it remains after the run.
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(QDir(folder).filePath("print-from-file.png")));

    // A file that cannot be read says so and leaves the window waiting.
    Choose(Path("missing.txt"));
    // ASSERT, because the next line reads the first message.
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_TRUE(m_dialogs.messages()[0].startsWith("Unable to read the print file"));
    EXPECT_FALSE(Enabled("PrintBtn"));
}

TEST_F(PrintFromFileTest, PageRangesAreCheckedBeforeAnyPrint)
{
    Choose(SavedGraphic("five.txt", true, false));
    // The file has five pages. Zero, a start after the end, and a start or end beyond 5 share one
    // message; text that is no number fails earlier, in the conversion, with its own.
    const struct
    {
        const char *from, *to;
        const char *message;   // nullptr: one job is printed
    } cases[] = {
        {"", "", nullptr},
        {"0", "", "Entered Page Number not Valid... Try Agn !!!"},
        {"3", "2", "Entered Page Number not Valid... Try Agn !!!"},
        {"4", "6", "Entered Page Number not Valid... Try Agn !!!"},
        {"6", "", "Entered Page Number not Valid... Try Agn !!!"},
        {"x", "", "'x' is not a valid integer value"},
    };
    // The number of PDFs expected so far. Only the first row prints, so it stays at 1 and each
    // refused range must leave no new file.
    int jobs = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + "-" + c.to);
        m_dialogs.clear();
        Type("FromEdt", c.from);
        Type("ToEdt", c.to);
        Click("PrintBtn");
        if (c.message) {
            EXPECT_EQ(m_dialogs.messages(), QStringList{c.message});
        } else {
            EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.messages().join('|').toStdString();
            ++jobs;
        }
        EXPECT_EQ(Jobs().size(), jobs);
        EXPECT_TRUE(m_window->isVisible());
    }
    // Both edits empty printed every page.
    const QString all = PrintGolden::PdfText(QDir(m_pdfs.path()).filePath("job1.pdf"));
    // The extracted text has one form feed for each page.
    EXPECT_EQ(all.count(QChar(0x0C)), 5);
    EXPECT_TRUE(all.contains("I001") && all.contains("I075"));
}

TEST_F(PrintFromFileTest, GraphicPagesPrintWithTheNumbersOfTheDirectPrint)
{
    Choose(SavedGraphic("five.txt", true, true));
    Type("FromEdt", "2");
    Type("ToEdt", "3");
    Click("PrintBtn");
    ASSERT_EQ(Jobs(), QStringList{"job1.pdf"});
    const QString text = PrintGolden::PdfText(QDir(m_pdfs.path()).filePath("job1.pdf"));
    EXPECT_EQ(text.count(QChar(0x0C)), 2);
    // The sample has 15 items on a page: page 2 starts at I016 and page 3 ends at I045. The total
    // in "2 of 5" stays that of the whole file, not of the two pages printed.
    for (const char *has : {"I016", "I045", "Page : 2 of 5", "Page : 3 of 5", "Goods once sold"})
        EXPECT_TRUE(text.contains(has)) << has;
    for (const char *lacks : {"I015", "I046", "Page : 1 of 5"})
        EXPECT_FALSE(text.contains(lacks)) << lacks;
    EXPECT_TRUE(text.contains(Logo().left(14))) << "the logo line of a file saved with it";
    EXPECT_TRUE(m_spool.jobs().isEmpty());
    EXPECT_EQ(QDir(Folder()).entryList({"Preview*", "*.bat"}, QDir::Files), QStringList());

    // The preview of the same range opens at page 1 with every page reachable.
    int presented = 0;
    // The edits still hold 2 and 3, yet the preview must have all five pages. Positions count from
    // 0, so the last page is 4.
    TPrintReport::SetPreviewPresenter([&](TPrintReport &preview) {
        ++presented;
        EXPECT_EQ(preview.PreviewPosition(), 0);
        EXPECT_EQ(preview.PageCount(), 5);
        EXPECT_EQ(preview.LastPageClick(), "");
        EXPECT_EQ(preview.PreviewPosition(), 4);
    });
    Click("PreviewBtn");
    // Without this count the test would pass even if the presenter, and the checks inside it,
    // never ran.
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(QDir(Folder()).entryList({"Preview*"}, QDir::Files), QStringList());
}

TEST_F(PrintFromFileTest, TextPagesGoThroughTheTextCommand)
{
    WriteIniValue(Folder(), "TextPrintCommand", "lp -d Dispatch -o raw");
    const QString text = SavedText("text.txt");
    const QString graphic = SavedGraphic("graphic.txt", false, false);

    // A text file after a graphic one prints through the spool.
    Choose(graphic);
    Choose(text);
    Type("FromEdt", "2");
    Type("ToEdt", "3");
    Click("PrintBtn");
    ASSERT_EQ(m_spool.jobs().size(), 1);
    const auto &job = m_spool.jobs()[0];
    EXPECT_EQ(job.program, "lp");
    const QList<QByteArray> lines = job.bytes.split('\n');
    QStringList shown;
    int formFeeds = 0;
    for (const QByteArray &line : lines) {
        QByteArray bare = line;
        // With the reset codes and the carriage return gone, a line that ends a page is exactly
        // one form feed and can be counted by comparison.
        bare.replace(TDosPrint::ResetCodes(), "").replace("\r", "");
        formFeeds += bare == "\x0C";
        if (bare.contains("Text page"))
            shown << QString::fromLatin1(bare.trimmed());
    }
    EXPECT_EQ(shown, QStringList({"Text page 2", "Text page 3"}));
    // Two pages give two form feeds, so the last page is ended by one too, as the check of the
    // job's final bytes also shows.
    EXPECT_EQ(formFeeds, 2);
    EXPECT_FALSE(job.bytes.contains("savedsuccessfully"));
    EXPECT_TRUE(job.bytes.endsWith("\x0C\r\n"));
    EXPECT_TRUE(Jobs().isEmpty());

    // A graphic file after a text one prints on the program's printer.
    Choose(graphic);
    // From is emptied on purpose: a 2 left there with To at 1 would be a reversed range and be
    // refused.
    Type("FromEdt", "");
    Type("ToEdt", "1");
    Click("PrintBtn");
    EXPECT_EQ(Jobs(), QStringList{"job1.pdf"});
    EXPECT_EQ(m_spool.jobs().size(), 1);

    // The text preview shows the copy of the file without its trailer.
    QString firstPage;
    TDosPrint::SetTextPreviewPresenter([&](TDosPrint &preview) {
        EXPECT_EQ(preview.PreviewPageCount(), 4);
        firstPage = preview.PreviewPageText();
    });
    Choose(text);
    Click("PreviewBtn");
    EXPECT_TRUE(firstPage.startsWith("  Text page 1")) << firstPage.toStdString();
}

TEST_F(PrintFromFileTest, AWindows1252FileIsRecognisedAndPrints)
{
    QByteArray bytes = ReadFile(SavedGraphic("utf8.txt", true, true));
    // In UTF-8 these two characters take a C2 byte before their own; in Windows-1252 they are the
    // single bytes BF and B6. Alone, those bytes are not valid UTF-8, so the file can no longer be
    // read as such.
    bytes.replace("\xC2\xBF", "\xBF");
    bytes.replace("\xC2\xB6", "\xB6");
    WriteFile(Path("ansi.txt"), bytes);
    Choose(Path("ansi.txt"));
    ASSERT_TRUE(m_window->ChosenFile().Valid());
    EXPECT_EQ(m_window->ChosenFile().PageCount(), 5);
    EXPECT_TRUE(m_window->ChosenFile().PageNumbers());
    EXPECT_TRUE(m_window->ChosenFile().Logo());
    Type("FromEdt", "2");
    Type("ToEdt", "3");
    Click("PrintBtn");
    ASSERT_EQ(Jobs(), QStringList{"job1.pdf"}) << m_dialogs.messages().join('|').toStdString();
    const QString printed = PrintGolden::PdfText(QDir(m_pdfs.path()).filePath("job1.pdf"));
    EXPECT_TRUE(printed.contains("Page : 2 of 5")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("I016") && printed.contains(Logo().left(14)));
}

TEST_F(PrintFromFileTest, FailuresShowTheirMessagesAndTheWindowStays)
{
    Choose(SavedText("text.txt"));
    // A working folder that cannot be written.
    QFile blocker(Path("blocked"));
    // A plain file stands where the folder should be, so nothing can be created below it, whatever
    // rights the user running the test has.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CurrentValues values = Current();
    const QString folder = values.ProgramPath;
    values.ProgramPath = Path("blocked") + "/";
    SetCurrent(values);
    Click("PrintBtn");
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_TRUE(m_dialogs.messages()[0].startsWith("Unable to create the print spool in"));
    EXPECT_TRUE(m_spool.jobs().isEmpty());
    // The real folder returns before the second half, which must get as far as starting the print
    // command.
    values.ProgramPath = folder;
    SetCurrent(values);

    // A failing print command.
    WriteIniValue(Folder(), "TextPrintCommand", "false");
    // The recording spool runs no command, so the real one takes its place here. The command
    // "false" ends with an error and prints nothing, which is why the expected message stops after
    // the colon.
    ProcessPrintSpool process;
    PrintSpool::install(&process);
    m_dialogs.clear();
    Click("PrintBtn");
    // The command runs beside the test, so the message is looked at only after the process has
    // ended.
    KORVEX_TRY_VERIFY(process.Running() == 0);
    // The recorder is put back before the local spool object goes out of scope at the end of the
    // test.
    PrintSpool::install(&m_spool);
    EXPECT_EQ(m_dialogs.messages(), QStringList{"The print command false failed: "});
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(PrintFromFileTest, TheMenuOptionOpensTheWindowModally)
{
    RegisterPrintWindows();
    bool closed = false;
    // Queued before the dispatch, which does not return while the modal window is open; the timer
    // fires inside that window's event loop and closes it. The fixture's own window is also open
    // but not modal, so activeModalWidget finds the new one.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        EXPECT_EQ(modal->objectName(), "PrintFileFrm");
        QTest::mouseClick(modal->findChild<QPushButton *>("CloseBtn"), Qt::LeftButton);
        closed = true;
    });
    DispatchOption("Utilities\\Print File", "");
    // True only if the timer found the modal window and got past the click on its close button.
    EXPECT_TRUE(closed);
}

} // namespace
