// The text-mode engine: golden byte files of table reports and edge cases, page numbers, printing through the spool,
// and the errors of bad markup.
#include "PrintFixture.h"

#include "foundation/uKorvexIni.h"
#include "platform/RecordingPrintSpool.h"
#include "platform/ScriptedDialogs.h"
#include "print/UDosPrint.h"
#include "testing/PrintGolden.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

QString Golden(const QString &name)
{
    return PrintGolden::GoldenPath(QStringLiteral(KORVEX_TEST_SOURCE_DIR), QStringLiteral("text/") + name);
}

QByteArray ReadFile(const QString &path)
{
    // A file that cannot be opened gives empty bytes, so it shows up as a failed comparison in the
    // test that reads it.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The output's lines without their CR LF.
QList<QByteArray> Lines(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    // Splitting text that ends in a line feed leaves one empty piece at the end. Just that piece
    // goes, so a real blank last line stays: "A", CR LF, CR LF gives "A" and "".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// The pages: the lines before each form-feed line.
QList<QList<QByteArray>> Pages(const QByteArray &bytes)
{
    // Starting with one empty page keeps last() valid for the first line, whatever that line is.
    QList<QList<QByteArray>> pages(1);
    for (const QByteArray &line : Lines(bytes)) {
        if (line == QByteArray(1, TDosPrint::FormFeed))
            pages.append(QList<QByteArray>());
        else
            pages.last().append(line);
    }
    // The form feed that closes the report opens a page with nothing on it, which is dropped;
    // empty input therefore gives no pages. An empty page between two form feeds stays and is
    // counted.
    if (pages.last().isEmpty())
        pages.removeLast();
    return pages;
}

// The visible text of a line: printer codes removed.
QByteArray Visible(QByteArray line)
{
    // The codes are cut wherever they stand and the blanks stay, so columns can still be checked.
    // A new code at the start of a line must be added here, or the startsWith checks on visible
    // text fail.
    for (const char *code : {"\x1B" "F", "\x1B" "H", "\x14", "\x12", "\x0F", "\x1B" "E", "\x1B" "P", "\x1B" "G"})
        line.replace(code, "");
    return line;
}

// The raw line is searched, so a text with a printer code in the middle of it is not found.
bool AnyLineHolds(const QList<QByteArray> &lines, const QByteArray &text)
{
    for (const QByteArray &line : lines)
        if (line.contains(text))
            return true;
    return false;
}

// The lines between the start and end tags are kept and come back on each page; "Sales Register"
// is the text by which the test finds them.
const QStringList PageHeader = {
    "{/PHSTART}",
    "{/ALIGN = CENTER; VALUE = Sales Register}{/NewLine}",
    "Korvex Test Co",
    "{/PHEND}",
};

QStringList TableHeader(bool line)
{
    // The arg call binds to the last literal alone, so a %1 in the column definitions would not be
    // filled.
    return {
        "{/THSTART TABLEWIDTH = 1650}{/TCOL WIDTH = 10; ALIGN = LEFT; VALUE = Item}"
        "{/TCOL WIDTH = 6; ALIGN = RIGHT; VALUE = Qty}{/TCOL WIDTH = 12; ALIGN = RIGHT; FONTSTYLE = [fsBold]; VALUE = Amount}"
        "{/TCOL}" + QStringLiteral("{/TCOLEND LINE = %1}{/THEND}").arg(line ? "TRUE" : "FALSE"),
        "{/TABLESTART}",
    };
}

QString Row(int i)
{
    // Row 5 gives "Item 5", 15 and 85.50 with LINE = TRUE; a rule is asked for under every fifth
    // row.
    return QStringLiteral("{/TRSTART}{/TD VALUE = Item %1}{/TD VALUE = %2}{/TD VALUE = %3.50}{/TREND LINE = %4}")
        .arg(i)
        .arg(i * 3)
        .arg(i * 17)
        .arg(i % 5 == 0 ? "TRUE" : "FALSE");
}

class DosPrintTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the recorders must be in place before a test makes an
        // engine that prints.
        PrintFixture::SetUp();
        m_spool.installAsService();
        m_dialogs.installAsService();
    }

    // Lines through the engine as a writer hands them: the page asked after every row.
    QByteArray Run(TDosPrint &engine, const QStringList &lines)
    {
        // The output file is opened before BeginReport and the lines, since the engine writes to
        // it as the report goes on.
        engine.OpenOutputFile(Path("out.txt"));
        engine.BeginReport(false);
        for (const QString &line : lines) {
            engine.AddLine(line);
            // The answer is dropped: the call is there to follow what a writer does after a row.
            // Lines without a row end do not ask.
            if (line.contains(QLatin1String("{/TREND")))
                engine.IsPageFull();
        }
        engine.Print();
        // The file is read while the engine is still alive, so Print itself must have written
        // everything out.
        return ReadFile(Path("out.txt"));
    }

    // Lists what a print could leave in the working folder. The report's own out.txt does not
    // match these patterns, so an empty list means that the spool was cleared.
    QStringList SpoolFiles() const
    {
        return QDir(Folder()).entryList({"DPFile*", "Preview*", "*.bat"}, QDir::Files);
    }

    RecordingPrintSpool m_spool;
    ScriptedDialogs m_dialogs;
};

TEST_F(DosPrintTest, TableReportsMatchTheirGoldenFiles)
{
    struct Case
    {
        const char *golden;
        bool condensed, graphic, pageHeader;
        // The row counts are chosen to give three pages each. Without a page header the table
        // header is not repeated either, so more rows fit and 36 are needed instead of 27.
        int width, rows;
    } cases[] = {
        {"table-normal-80-box.txt", false, true, true, 80, 27},
        {"table-condensed-132-plain.txt", true, false, true, 132, 27},
        {"table-no-page-header.txt", false, true, false, 80, 36},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        TDosPrint engine;
        engine.CondensedMode = c.condensed;
        engine.GraphicMode = c.graphic;
        engine.SetPageWidth(c.width);
        // Twenty given lines leave a body of 15, five fewer; the padding check below counts from
        // that 15.
        engine.SetLinesPerPage(20);
        QStringList lines = c.pageHeader ? PageHeader : QStringList();
        lines += TableHeader(true);
        for (int i = 1; i <= c.rows; ++i)
            lines << Row(i);
        lines << "{/REPORTEND}";
        const QByteArray out = Run(engine, lines);
        EXPECT_TRUE(PrintGolden::BytesMatch(out, Golden(c.golden)));

        const auto pages = Pages(out);
        // An ASSERT, because the checks below index the pages and would read past the list if one
        // were absent.
        ASSERT_EQ(pages.size(), 3);
        EXPECT_EQ(engine.PageCount(), 3);
        for (int p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(p + 1);
            const auto &page = pages[p];
            // Every page that a row filled is padded to 15 + 3 lines before its page-number line.
            if (p < 2)
                EXPECT_EQ(page.size(), 15 + 3 + 1);
            EXPECT_TRUE(Visible(page.last()).trimmed() == "Page No : " + QByteArray::number(p + 1));
            const bool header = AnyLineHolds(page, "Sales Register");
            EXPECT_EQ(header, c.pageHeader);
            // The table header comes back on a new page only under a page header.
            EXPECT_EQ(AnyLineHolds(page, "Amount"), p == 0 || c.pageHeader);
        }
        // The row that arrived on a full page is printed with the bottom border under it.
        const QByteArray bottom = c.graphic ? QByteArray("\xC0") : QByteArray("|-");
        const auto &first = pages[0];
        // The title "Item" padded to its column can match as well; keeping the last match makes
        // sure that a row is found and not the table header.
        int lastRow = -1;
        for (int i = 0; i < first.size(); ++i)
            if (first[i].contains("Item "))
                lastRow = i;
        ASSERT_GE(lastRow, 0);
        // The index stays inside the page, because the page-number line comes after the last row
        // and its border.
        EXPECT_TRUE(Visible(first[lastRow + 1]).startsWith(bottom)) << first[lastRow + 1].toStdString();
        // Condensed lines start with SI, normal ones with the reset.
        EXPECT_TRUE(first[0].startsWith(c.condensed ? QByteArray("\x0F") : TDosPrint::ResetCodes()));
    }
}

TEST_F(DosPrintTest, EdgeCasesMatchTheirGoldenFiles)
{
    struct Case
    {
        // Centring in normal mode leaves (80 - 4) / 2 = 38 blanks before the four letters on 80
        // columns and (132 - 4) / 2 = 64 on 132. Condensed mode centres over a wider line and
        // leaves 68 and 114.
        const char *golden;
        // Runs after the page length is set to 10, so a case can still override what the loop has
        // set.
        std::function<void(TDosPrint &)> setup;
        // A cell takes one character more than its WIDTH: with 10, "ABCDEFGHIJKL" is cut to the 11
        // letters up to "K", and with 6, "Caf?" is filled up to 7. A character that the printer's
        // set lacks becomes one "?".
        QStringList lines;
        QByteArray expected;   // a line the output must hold (visible text), empty when the golden says all
    } cases[] = {
        {"centre-condensed-80.txt", [](TDosPrint &e) { e.CondensedMode = true; },
         {"{/ALIGN = CENTER; VALUE = ABCD}{/NewLine}"}, QByteArray(68, ' ') + "ABCD"},
        {"centre-condensed-132.txt", [](TDosPrint &e) { e.CondensedMode = true; e.SetPageWidth(132); },
         {"{/ALIGN = center; VALUE = ABCD}{/NewLine}"}, QByteArray(114, ' ') + "ABCD"},
        {"centre-normal-80.txt", [](TDosPrint &) {}, {"{/ALIGN = CENTER; VALUE = ABCD}{/NewLine}"},
         QByteArray(38, ' ') + "ABCD"},
        {"centre-normal-132.txt", [](TDosPrint &e) { e.SetPageWidth(132); }, {"{/ALIGN = CENTER; VALUE = ABCD}{/NewLine}"},
         QByteArray(64, ' ') + "ABCD"},
        {"right-cell-too-long.txt", [](TDosPrint &) {},
         {"{/THSTART}{/TCOL WIDTH = 10; ALIGN = RIGHT; VALUE = Name}{/TCOL}{/TCOLEND}{/THEND}", "{/TABLESTART}",
          "{/TRSTART}{/TD VALUE = ABCDEFGHIJKL}{/TREND LINE = FALSE}", "{/REPORTEND}"},
         "|ABCDEFGHIJK|"},
        {"empty-line.txt", [](TDosPrint &) {}, {"One", "", "Two"}, ""},
        {"line-ending-in-open-tag.txt", [](TDosPrint &) {}, {"Left {/BOLDSTART", "more"}, "Left more"},
        {"cell-before-table-header.txt", [](TDosPrint &) {}, {"{/TD VALUE = lost}After"}, "After"},
        {"align-justify.txt", [](TDosPrint &) {}, {"{/ALIGN = JUSTIFY; VALUE = lost}Kept"}, "Kept"},
        {"skipline.txt", [](TDosPrint &) {}, {"Before", "{/SKIPLINE}", "After"}, ""},
        {"page-header-sales.txt", [](TDosPrint &) {},
         {"{/PHSTART}", "Sales", "{/PHEND}", "Body one", "{/NEWPAGE}", "Body two"}, "Sales"},
        {"total-newline.txt", [](TDosPrint &) {}, {"Total {/NewLine}", "Next"}, "Total "},
        {"two-words-past-width.txt", [](TDosPrint &e) { e.SetPageWidth(10); }, {"Alpha Bravo"}, "Bravo"},
        {"unmappable-text.txt", [](TDosPrint &) {},
         {"{/THSTART}{/TCOL WIDTH = 6; ALIGN = LEFT; VALUE = Name}{/TCOL}{/TCOLEND}{/THEND}", "{/TABLESTART}",
          "{/TRSTART}{/TD VALUE = Caf\u20AC}{/TREND LINE = FALSE}", "{/REPORTEND}"},
         "|Caf?   |"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        TDosPrint engine;
        engine.SetLinesPerPage(10);
        c.setup(engine);
        const QByteArray out = Run(engine, c.lines);
        EXPECT_TRUE(PrintGolden::BytesMatch(out, Golden(QStringLiteral("edge-") + c.golden)));
        if (!c.expected.isEmpty()) {
            bool found = false;
            // Only the start of a line is compared, so text or padding after the expected part
            // does not matter.
            for (const QByteArray &line : Lines(out))
                found = found || Visible(line).startsWith(c.expected);
            EXPECT_TRUE(found) << c.expected.toStdString();
        }
    }
}

TEST_F(DosPrintTest, LinesPerPageAndPageLength)
{
    const struct
    {
        // Zero and negative values fall back to 62 and 62 itself is kept; the two larger values
        // lose 5, so 66 gives 61 and 72 gives 67.
        int given, body;
    } cases[] = {{0, 62}, {-5, 62}, {62, 62}, {66, 61}, {72, 67}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        TDosPrint engine;
        engine.SetLinesPerPage(c.given);
        EXPECT_EQ(engine.LinesPerPage, c.body);
        // A page that a NEWPAGE ends holds body + 3 lines, the page-number line and the form feed.
        const QByteArray out = Run(engine, {"Only line", "{/NEWPAGE}", "Second page"});
        const auto pages = Pages(out);
        ASSERT_EQ(pages.size(), 2);
        // For 66 given lines this is 61 + 3 + 1 = 65, and the form-feed line makes 66.
        EXPECT_EQ(pages[0].size(), c.body + 3 + 1);
        EXPECT_EQ(Visible(pages[0].last()).trimmed(), "Page No : 1");
    }
}

TEST_F(DosPrintTest, StartingPageNumberServesOneReport)
{
    WriteIniValue(Folder(), "startingpageno", "5");
    {
        // The inner block is needed: the stored number is still "5" while the engine lives and
        // goes back to "0" when the engine is destroyed at the closing brace.
        TDosPrint engine;
        const auto pages = Pages(Run(engine, {"First", "{/NEWPAGE}", "Second"}));
        ASSERT_EQ(pages.size(), 2);
        EXPECT_EQ(Visible(pages[0].last()).trimmed(), "Page No : 5");
        EXPECT_EQ(Visible(pages[1].last()).trimmed(), "Page No : 6");
        EXPECT_EQ(ReadIniValue(Folder(), "startingpageno"), "5");
    }
    EXPECT_EQ(ReadIniValue(Folder(), "startingpageno"), "0");

    TDosPrint engine;
    engine.PrintPageNumbers = false;
    const auto pages = Pages(Run(engine, {"First"}));
    ASSERT_EQ(pages.size(), 1);
    // With page numbers off their line is still there but empty, so the page keeps its length.
    EXPECT_EQ(Visible(pages[0].last()), "");
}

TEST_F(DosPrintTest, PrintHandsOneJobPerPrintToTheTextCommand)
{
    // The quotes keep the printer name together: it arrives as one argument, with its blank and
    // without the quotes.
    WriteIniValue(Folder(), "TextPrintCommand", "lpr -P \"Line printer\"");
    const struct
    {
        bool condensed;
        // The code that sets the character width after the reset: ESC "P" for normal print, SI for
        // condensed.
        QByteArray pitch;
    } cases[] = {{false, "\x1B" "P"}, {true, "\x0F"}};
    for (const auto &c : cases) {
        TDosPrint engine;
        engine.CondensedMode = c.condensed;
        const QByteArray out = Run(engine, {"Total 12.50"});
        engine.PrintFile();
        ASSERT_FALSE(m_spool.jobs().isEmpty());
        const auto &job = m_spool.jobs().last();
        EXPECT_EQ(job.program, "lpr");
        EXPECT_EQ(job.arguments.mid(0, 2), QStringList({"-P", "Line printer"}));
        // Exactly one argument follows the two configured ones.
        EXPECT_EQ(job.arguments.size(), 3);
        // The job is one line with the reset and pitch codes, then the report file byte for byte.
        EXPECT_EQ(job.bytes, TDosPrint::ResetCodes() + c.pitch + "\r\n" + out);
        EXPECT_FALSE(QFile::exists(job.file)) << "the spool goes when the command ends";
    }
    ASSERT_EQ(m_spool.jobs().size(), 2);
    // The names must differ even though the first file is gone before the second print starts.
    EXPECT_NE(m_spool.jobs()[0].file, m_spool.jobs()[1].file);
    EXPECT_TRUE(SpoolFiles().isEmpty()) << SpoolFiles().join(' ').toStdString();

    // Without a configured command the default one; the index page's spool keeps its name.
    WriteIniValue(Folder(), "TextPrintCommand", "");
    TDosPrint index;
    // A name set here is used as it stands instead of a generated one, and the file is still there
    // after the print, unlike the other spools.
    index.SpoolFileName = "prnindex.txt";
    Run(index, {"Index"});
    index.PrintFile();
    ASSERT_EQ(m_spool.jobs().size(), 3);
    // An empty configured command counts as none.
    EXPECT_EQ(m_spool.jobs()[2].command, "lp -o raw");
    EXPECT_EQ(QFileInfo(m_spool.jobs()[2].file).fileName(), "prnindex.txt");
    EXPECT_TRUE(QFile::exists(Path("prnindex.txt")));
}

TEST_F(DosPrintTest, SavedOutputEndsWithTheTrailer)
{
    TDosPrint engine;
    engine.OpenOutputFile(Path("saved.txt"));
    engine.AddLine("Closing stock");
    // The trailer goes into the file that is already open; the name passed here creates no file.
    engine.SaveOutput("ignored.txt");
    const auto lines = Lines(ReadFile(Path("saved.txt")));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.last(), "dosfile savedsuccessfully");
    // The form feed closes the last page before the trailer, so the trailer stands after the
    // report's pages.
    EXPECT_EQ(lines[lines.size() - 2], QByteArray(1, TDosPrint::FormFeed));
    EXPECT_FALSE(QFile::exists(Path("ignored.txt")));
}

TEST_F(DosPrintTest, BadMarkupStopsThePrintWithItsError)
{
    const QString header = "{/THSTART}{/TCOL WIDTH = 5; ALIGN = LEFT; VALUE = A}{/TCOL}{/TCOLEND}{/THEND}";
    const struct
    {
        const char *name;
        QStringList lines;
        // Tells which of the two errors the case must raise: EListError for too many cells,
        // EConvertError for a bad number.
        bool listError;
    } cases[] = {
        {"width no number", {"{/THSTART}{/TCOL WIDTH = ten; VALUE = A}{/TCOL}{/TCOLEND}{/THEND}", "{/TABLESTART}"}, false},
        {"margin no number", {"{/LEFTMARGIN VALUE = 1,5}"}, false},
        {"cell past the last column",
         {header, "{/TABLESTART}", "{/TRSTART}{/TD VALUE = 1}{/TD VALUE = 2}{/TD VALUE = 3}{/TREND}"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TDosPrint engine;
        engine.OpenOutputFile(Path("bad.txt"));
        // Stays false when no error comes, and is set to false when the wrong one of the two
        // comes, so one check after the loop covers both.
        bool thrown = false;
        for (const QString &line : c.lines) {
            try {
                engine.AddLine(line);
            } catch (const EListError &e) {
                thrown = c.listError;
                EXPECT_EQ(e.Message(), "Too many cells in table row");
                break;
            } catch (const EConvertError &) {
                thrown = !c.listError;
                break;
            }
        }
        EXPECT_TRUE(thrown);
        // Asking for a print after the error must do nothing: no job and no spool file.
        engine.PrintFile();
        EXPECT_TRUE(m_spool.jobs().isEmpty());
        EXPECT_TRUE(SpoolFiles().isEmpty());
        // The output file is closed: another writer can replace it.
        QFile f(Path("bad.txt"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
}

TEST_F(DosPrintTest, UnwritableWorkingFolderGivesTheFileErrorAndNoJob)
{
    // A plain file stands where the folder should be, so no file can be created below it, whatever
    // rights the user running the test has.
    QFile blocker(Path("notafolder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TDosPrint engine;
    // The report is written while the working folder is still good, so the error below can come
    // from the spool file alone.
    Run(engine, {"Line"});
    CurrentValues values = Current();
    values.ProgramPath = Path("notafolder") + "/";
    SetCurrent(values);
    EXPECT_THROW(engine.PrintFile(), EInOutError);
    EXPECT_TRUE(m_spool.jobs().isEmpty());
}

} // namespace
