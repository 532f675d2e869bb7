// Filling print templates: placeholders and commands, lifted sections, tables over several passes with carried,
// brought-down and grand totals, AutoSize and AutoGrow, and templates that are not well formed.
#include "ColumnOptions.h"
#include "PrintFixture.h"

#include "foundation/CurrentValues.h"
#include "foundation/uDebugForm.h"
#include "platform/RecordingPrintSpool.h"
#include "platform/ScriptedDialogs.h"
#include "testing/PrintGolden.h"
#include "platform/TQuery.h"
#include "print/UDocObject.h"
#include "print/UDosPrintDoc.h"
#include "testing/TestInstallation.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// An engine that keeps the lines it gets; breakAt names the line count at which it reports a full page once.
class RecordingEngine : public TPrintReport
{
public:
    RecordingEngine() : TPrintReport(nullptr) {}
    void AddLine(const QString &line) override
    {
        // The flag is lowered with each new line and raised after a matching one, so a break can
        // be seen only between that line and the next; the filler has to look at it before it adds
        // more.
        PageBreakPending = false;
        lines << line;
        // Tested first because calling an empty std::function throws; tests that set no condition
        // get no page break from this engine.
        if (breakWhen && breakWhen(line))
            PageBreakPending = true;
    }
    QStringList lines;
    std::function<bool(const QString &)> breakWhen;
};

// Gives each test one document wired to the recording engine, with table 7 described as a caption
// column Item and two totalled columns, Qty and Amount. engine is declared before doc, so doc,
// which keeps its address, is destroyed first.
class TemplateFillerTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        m_dialogs.installAsService();
        m_spool.installAsService();
        m_db = m_install.Connect(QStringLiteral("KorvexPDM"), m_install.CreateCompany(QStringLiteral("FILL")));
        ASSERT_TRUE(m_db);
        // Item carries the caption flag, so the TOTAL, C/F and B/D texts go into its column; the
        // "T" in the fourth argument has Qty and Amount added up.
        Option("Item", "", "F", "F", "t");
        Option("Qty", "", "F", "T", "f");
        Option("Amount", "", "F", "T", "f");
        doc.Engine = &engine;
        doc.Mode = "D";
        doc.SetDocTableId(7);
    }

    void Option(const QString &column, const QString &collate, const QString &zero, const QString &total,
                const QString &caption)
    {
        AddColumnOption(++m_nextId, 7, column, collate, zero, total, caption);
    }

    // Row r has quantity r and amount 10r, so after k rows the totals are k(k+1)/2 and ten times
    // that: 4 rows give 10 and 100.00. InvNo is added as well, so tests that call this needn't add
    // it.
    void Rows(int n)
    {
        for (int r = 1; r <= n; ++r) {
            doc.AddField(2, "Item", true, r, QStringLiteral("Item %1").arg(r), 0, 12, "c");
            doc.AddField(2, "Qty", true, r, QString::number(r), 0, 4, "n");
            doc.AddField(2, "Amount", true, r, QString::number(r * 10), 2, 8, "n");
        }
        doc.AddField(1, "InvNo", false, 1, "INV-1", 0, 10, "c");
    }

    // The pattern row plus the reserved empty lines give the value lines of one form: Table(3)
    // holds 4, and the totals row is printed in addition. The default placeholders are 12, 6 and
    // 10 characters wide, braces included, so a filled line has 28.
    static QString Table(int reserved, const QString &row = "{Item      }{Qty }{Amount  }")
    {
        QString t = "Invoice {InvNo}\n{TableStart}\n" + row + "\n";
        for (int k = 0; k < reserved; ++k)
            t += "\n";
        return t + "{TableEnd}\n{NewPage}";
    }

    // The item column of every table line, pass by pass: rows, totals rows, "" for an empty row.
    QStringList Items() const
    {
        // Twelve characters are the width of the default Item placeholder. The marker lines are
        // left out, and the tables of successive forms run on in one list.
        QStringList out;
        bool inTable = false;
        for (const QString &line : engine.lines) {
            if (line.startsWith("</TableStart"))
                inTable = true;
            else if (line == "</TableEnd>")
                inTable = false;
            else if (inTable)
                out << line.left(12).trimmed();
        }
        return out;
    }
    // Returns the first match: of two TOTAL C/F rows, the one from the first form. Without a match
    // the result is a null string, which fails the comparison at the caller.
    QString LineOf(const QString &item) const
    {
        for (const QString &line : engine.lines)
            if (line.left(12).trimmed() == item)
                return line;
        return QString();
    }

    int m_spool_jobs() const { return int(m_spool.jobs().size()); }

    ScriptedDialogs m_dialogs;
    RecordingPrintSpool m_spool;
    TestInstallation m_install;
    std::unique_ptr<TDatabase> m_db;
    int m_nextId = 0;
    RecordingEngine engine;
    Tprintdocument doc;
};

// Each form has 4 value lines and a totals row. With 8 rows the first form takes items 1 to 4; the
// second gives one line to B/D and takes 5 to 7; the third takes item 8 and leaves two lines
// blank. With 7 rows the second form is exactly full and ends in TOTAL.
TEST_F(TemplateFillerTest, PassesCarryTotalsForwardAndBringThemDown)
{
    const struct
    {
        int rows;
        QStringList items;
    } cases[] = {
        {8, {"Item 1", "Item 2", "Item 3", "Item 4", "TOTAL C/F", "TOTAL B/D", "Item 5", "Item 6", "Item 7", "TOTAL C/F",
             "TOTAL B/D", "Item 8", "", "", "TOTAL"}},
        {7, {"Item 1", "Item 2", "Item 3", "Item 4", "TOTAL C/F", "TOTAL B/D", "Item 5", "Item 6", "Item 7", "TOTAL"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        engine.lines.clear();
        // Fields stay in the document after Execute, so without this the 8 rows of the first case
        // would still be there in the second.
        doc.ClearFields();
        Rows(c.rows);
        doc.TemplateBox = Table(3);
        doc.Execute();
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(engine.lines.count("</NewPage>"), c.rows == 8 ? 3 : 2);
        EXPECT_EQ(engine.lines.last(), "{/ENDOFFILE}");
        EXPECT_EQ(engine.lines.first(), "Invoice INV-1  ");
    }
    // The totals: rows printed so far, formatted to the width and right-aligned in the placeholder.
    EXPECT_EQ(LineOf("Item 1"), "Item 1           1     10.00");
    // These lines are from the last case, the one with 7 rows: 1 to 4 make the 10 carried forward,
    // 1 to 7 the final 28.
    EXPECT_EQ(LineOf("TOTAL C/F"), "TOTAL C/F       10    100.00");
    EXPECT_EQ(LineOf("TOTAL B/D"), "TOTAL B/D       10    100.00");
    EXPECT_EQ(LineOf("TOTAL"), "TOTAL           28    280.00");
}

TEST_F(TemplateFillerTest, PlaceholdersAreFittedToTheirLength)
{
    doc.AddField(1, "Amount", false, 1, "1234.50", 2, 8, "n");
    doc.AddField(1, "Amt", false, 1, "1234.50", 2, 8, "n");
    doc.AddField(1, "Product", false, 1, "Nails", 0, 20, "c");
    doc.AddField(1, "Remark", false, 1, "NULL", 0, 20, "c");
    doc.AddField(1, "Long", false, 1, "Galvanised steel", 0, 20, "c");
    // The length includes the braces: {Amount} has 8 places and holds 1,234.50 exactly, {Amt} has
    // 5 and shows stars instead of a cut number. Text is padded or cut, so {Long} gives Galvan; a
    // hyphen before the closing brace drops the padding. "NULL" and unknown names leave blanks of
    // the placeholder's length.
    doc.TemplateBox = "[{Amount}][{Amt}]\n[{Product }][{Product-}][{Remark}]\n[{Long}][{Missing}]\n{NewPage}\n"
                      "{LinesPerPage 40}";
    doc.Execute();
    // LinesPerPage comes first although it is last in the template; what remains of its line is
    // the empty string. The end marker has braces in text mode too, hence the replacement in the
    // expected list.
    EXPECT_EQ(engine.lines, QStringList({"</LinesPerPage 40>", "[1,234.50][*****]", "[Nails     ][Nails][        ]",
                                         "[Galvan][         ]", "</NewPage>", "", "</ENDOFFILE>"}).replaceInStrings(
                                         "</ENDOFFILE>", "{/ENDOFFILE}"));
}

// While tracing, the filling is framed by its start and end lines and each replaced placeholder is traced with its
// value; without tracing nothing is written.
TEST_F(TemplateFillerTest, TracesTheReplacedPlaceholders)
{
    doc.AddField(1, "Product", false, 1, "Nails", 0, 20, "c");
    doc.AddField(1, "Amount", false, 1, "1234.50", 2, 8, "n");
    doc.TemplateBox = "[{Product }][{Amount}]";
    QStringList traced;
    const QString programPath = Current().ProgramPath;
    Current().ProgramPath = Folder();   // the trace file goes there
    TTraceProtocol::Instance().SetVisible(true);
    // The callback writes into a local list, so Reset is called below while that list still
    // exists.
    TTraceProtocol::Instance().SetLineShown([&](const QString &line) { traced << line; });
    for (bool on : {false, true}) {
        Current().TraceOn = on;
        traced.clear();
        engine.lines.clear();
        doc.Execute();
        if (!on) {
            EXPECT_TRUE(traced.isEmpty()) << traced.join('\n').toStdString();
            continue;
        }
        ASSERT_FALSE(traced.isEmpty());
        EXPECT_EQ(traced.first(), "# 2#Replacing print fields");
        EXPECT_EQ(traced.last(), "#level=1#");
        EXPECT_TRUE(traced.contains("# 3#Product[1] = Nails")) << traced.join('\n').toStdString();
        // The traced value is the formatted one, with its thousands separator.
        EXPECT_TRUE(traced.contains("# 3#Amount[1] = 1,234.50")) << traced.join('\n').toStdString();
    }
    TTraceProtocol::Instance().Reset();
    Current().TraceOn = false;
    Current().ProgramPath = programPath;
}

TEST_F(TemplateFillerTest, SectionsAndCommandsAreLiftedInOrder)
{
    doc.AddField(1, "InvNo", false, 1, "INV-1", 0, 10, "c");
    doc.TemplateBox = "Body {InvNo}\n{RFStart}\nSigned\n{RFEnd}\n{PFStart}\nFooter\n{PFEnd}\n{commandstart}\n"
                      "<pagestart>\n#27 #69\n{commandend}\n{PHStart}\nHeader\n{PHEnd}\n{LinesPerPage 60}";
    TDosPrintDoc text;
    doc.Engine = &text;
    doc.Execute();
    EXPECT_EQ(text.PrinterCommands.first(), "{commandstart}");
    // The engine gets the parts in another order than the template has them: lines per page, page
    // header, page footer, report footer, then the body. The printer commands aren't among these
    // lines; they are kept in PrinterCommands.
    EXPECT_EQ(text.Received(), QStringList({"</LinesPerPage 60>", "</PHStart>", "Header", "</PHEnd>", "</PFStart>",
                                            "Footer", "</PFEnd>", "</RFStart>", "Signed", "</RFEnd>", "Body INV-1  ",
                                            "", "</ENDOFFILE>"}));
    EXPECT_TRUE(m_dialogs.texts().isEmpty());

    // Missing end markers are reported and the filling goes on with the part left in the template.
    Tprintdocument broken;
    broken.Engine = &engine;
    broken.Mode = "D";
    broken.AddField(1, "InvNo", false, 1, "INV-2", 0, 10, "c");
    // Neither section is closed. Each missing end gives one message, the header's text is still
    // filled, and its start marker is passed on as a line.
    broken.TemplateBox = "{commandstart}\n#27\n{PHStart}\nHeader {InvNo}";
    broken.Execute();
    EXPECT_EQ(m_dialogs.texts(), QStringList({"{commandend} not found.", "{PHEnd} not found."}));
    EXPECT_TRUE(engine.lines.contains("Header INV-2  "));
    EXPECT_TRUE(engine.lines.contains("</PHStart>"));
}

TEST_F(TemplateFillerTest, RichModeWritesBraceMarkup)
{
    doc.Mode = "R";
    doc.AddField(1, "Product", false, 1, QString::fromUtf16(u"Nails\uE001"), 0, 20, "c");
    // The bar becomes {/TCol} with a space after it, the tab two spaces, and the empty line
    // {/NewLine}. This template isn't RTF, and U+E001 in the value passes unchanged.
    doc.TemplateBox = "A|B\tC {Product-}\n\n{NewPage}";
    doc.Execute();
    EXPECT_EQ(engine.lines, QStringList({QString::fromUtf16(u"A{/TCol} B  C Nails\uE001"), "{/NewLine}", "{/NEWPAGE}",
                                         "{/ENDOFFILE}"}));
}

TEST_F(TemplateFillerTest, RichModeCarriesTheFormatsOfAnRtfTemplate)
{
    doc.Mode = "R";
    Rows(2);
    doc.AddField(1, "Note", false, 1, QString::fromUtf16(u"x\uE7FFy"), 0, 10, "c");   // no format of the template's
    doc.TemplateBox = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fmodern Courier New;}}"
                      "{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\fs20 Dear \\cf1\\b Sir\\cf0\\b0 ,\\par\n"
                      "\\i No. \\{In{\\b vNo\\} b}\\i0  end \\{Note-\\}\\par\n"
                      "\\{TableStart\\}\\par\\f1 \\{Item      \\}|\\{Amount  \\}\\tab x\\par\\par\\par\\par \\{TableEnd\\}\\par"
                      "\\{NewPage\\}\\par}";
    doc.Execute();
    const QString arial = "{/FontEnd}{/FontStart FontName = Arial; FontSize = 10; FontColor = clBlack}";
    // Colour is part of the font command, so the red word needs a font change of its own, and so
    // does the return to black. Each change closes the font in force first, and bold is switched
    // after it.
    EXPECT_EQ(engine.lines.value(0), arial + "Dear {/FontEnd}{/FontStart FontName = Arial; FontSize = 10; FontColor = "
                                             "clRed}{/BoldStart}Sir" + arial + "{/BoldEnd},");
    // The value takes the format of its "{"; the text after the "}" keeps the format it had there.
    // A value's own private-use character is no format: it prints as the replacement character.
    EXPECT_EQ(engine.lines.value(1), QString::fromUtf16(u"{/ItalicStart}No. INV-1  {/BoldStart} b{/BoldEnd}{/ItalicEnd} end x\uFFFDy"));
    EXPECT_EQ(engine.lines.value(2), "{/TABLESTART}");
    EXPECT_EQ(engine.lines.value(3), "{/TRSTART}{/FontEnd}{/FontStart FontName = Courier New; FontSize = 10; FontColor = "
                                     "clBlack}Item 1      {/TCol}      10.00  x{/TREND}");
    // Totals rows are bold.
    EXPECT_EQ(engine.lines.value(7), "{/TRSTART}{/BoldStart}TOTAL       {/BoldEnd}{/TCol} {/BoldStart}     30.00"
                                     "{/BoldEnd}  x{/TREND}");
    EXPECT_EQ(engine.lines.mid(8), QStringList({"{/TABLEEND}", "{/NEWPAGE}", "{/ENDOFFILE}"}));
    for (const QString &line : engine.lines)
        EXPECT_FALSE(std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; })) << line.toStdString();
}

TEST_F(TemplateFillerTest, CaptionsNarrowerThanTheirPlaceholder)
{
    Rows(8);
    // TOTAL C/F has 9 characters and doesn't fit in the 6 of {Item}, so the word TOTAL is dropped
    // and C/F kept; TOTAL alone fits. In the 4 of {Id} even that is shortened, to TOT.
    const struct
    {
        const char *row;
        int width;
        QStringList captions;
    } cases[] = {
        {"{Item}{Qty }{Amount  }", 6, {"C/F   ", "B/D   ", "C/F   ", "B/D   ", "TOTAL "}},
        // Without a caption column known the caption goes to the row's first placeholder.
        {"{Id}{Qty }{Amount  }", 4, {"C/F ", "B/D ", "C/F ", "B/D ", "TOT "}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        engine.lines.clear();
        doc.TemplateBox = Table(3, c.row);
        doc.Execute();
        QStringList captions;
        for (const QString &line : engine.lines)
            if (line.startsWith("C/F") || line.startsWith("B/D") || line.startsWith("TOT"))
                captions << line.left(c.width);
        EXPECT_EQ(captions, c.captions);
    }
}

TEST_F(TemplateFillerTest, ATotalsRowWithoutTotalledValuesStaysEmpty)
{
    // Remark has no column option, so nothing in it is totalled and no caption is printed, but the
    // totals row still takes its line, 12 blanks wide.
    for (int r = 1; r <= 2; ++r)
        doc.AddField(2, "Remark", true, r, QStringLiteral("Note %1").arg(r), 0, 12, "c");
    doc.TemplateBox = "{TableStart}\n{Remark    }\n\n{TableEnd}";
    doc.Execute();
    EXPECT_EQ(engine.lines, QStringList({"</TableStart>", "Note 1      ", "Note 2      ", "            ", "</TableEnd>",
                                         "{/ENDOFFILE}"}));
}

TEST_F(TemplateFillerTest, AutoSizeLeavesOutBlankRows)
{
    doc.AutoSize = true;
    Rows(2);
    // Table(5) has 6 value lines; the 4 that two rows leave over are dropped and TOTAL follows at
    // once.
    doc.TemplateBox = Table(5);
    doc.Execute();
    EXPECT_EQ(Items(), QStringList({"Item 1", "Item 2", "TOTAL"}));
}

TEST_F(TemplateFillerTest, AutoGrowBreaksWithCarriedTotals)
{
    doc.AutoGrow = true;
    Rows(30);
    engine.breakWhen = [](const QString &line) { return line.startsWith("Item 12 "); };
    // The two value lines of this table don't limit it: with AutoGrow the rows go on until the
    // engine reports a full page, here once, after row 12.
    doc.TemplateBox = Table(1);
    doc.Execute();
    QStringList expected;
    for (int r = 1; r <= 12; ++r)
        expected << QStringLiteral("Item %1").arg(r);
    expected << "TOTAL C/F" << "TOTAL B/D";
    for (int r = 13; r <= 30; ++r)
        expected << QStringLiteral("Item %1").arg(r);
    expected << "TOTAL";
    EXPECT_EQ(Items(), expected);
    // The rows printed up to the break, 1 to 12, add up to 78.
    EXPECT_EQ(LineOf("TOTAL C/F"), "TOTAL C/F       78    780.00");
    EXPECT_EQ(engine.lines.count("</NewPage>"), 1);
}

// A table with fewer lines than the document has rows: each further copy of the form carries the next rows. A
// table without a printed column total has no B/D row to bring down, so its lines are all value rows; one with
// totals and a single line gets a line of its own for the B/D row.
TEST_F(TemplateFillerTest, EachFurtherFormCarriesTheNextRows)
{
    // The blank last entry of each form without totals is its totals row, printed even with
    // nothing to total. In the third case the first form has two table lines and the later ones
    // three, as B/D is added to the single value line instead of taking it; otherwise no form
    // after the first could print a row.
    const struct
    {
        const char *what, *layout;
        bool totals;
        int forms;
        QStringList items;
    } cases[] = {
        {"one line, no totals", "{TableStart}\n{Remark      }\n{TableEnd}\n{NewPage}", false, 3,
         {"Note 1", "", "Note 2", "", "Note 3", ""}},
        {"two lines, no totals", "{TableStart}\n{Remark      }\n\n{TableEnd}\n{NewPage}", false, 2,
         {"Note 1", "Note 2", "", "Note 3", "", ""}},
        {"one line with totals", "{TableStart}\n{Item      }{Qty }{Amount  }\n{TableEnd}\n{NewPage}", true, 3,
         {"Item 1", "TOTAL C/F", "TOTAL B/D", "Item 2", "TOTAL C/F", "TOTAL B/D", "Item 3", "TOTAL"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        engine.lines.clear();
        doc.ClearFields();
        if (c.totals)
            Rows(3);
        else
            for (int r = 1; r <= 3; ++r)
                doc.AddField(2, "Remark", true, r, QStringLiteral("Note %1").arg(r), 0, 12, "c");
        doc.TemplateBox = QString::fromLatin1(c.layout);
        doc.Execute();
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(engine.lines.count("</NewPage>"), c.forms);
        EXPECT_EQ(engine.lines.last(), "{/ENDOFFILE}");
    }
    EXPECT_EQ(LineOf("TOTAL B/D"), "TOTAL B/D        1     10.00");
    EXPECT_EQ(LineOf("TOTAL"), "TOTAL            6     60.00");
}

TEST_F(TemplateFillerTest, TemplatesThatAreNotWellFormedEnd)
{
    // A table without its end is refused before any line reaches the engine.
    Rows(3);
    doc.TemplateBox = "Before\n{TableStart}\n{Item}\nAfter";
    try {
        doc.Execute();
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "{TableEnd} not found.");
    }
    EXPECT_TRUE(engine.lines.isEmpty());

    // A "{" without "}" prints the rest of its line as text.
    doc.TemplateBox = "Total {InvNo\nEnd";
    // The same document is executed again after the exception. InvNo has a value, yet it isn't put
    // in, as the name has no closing brace.
    doc.Execute();
    EXPECT_EQ(engine.lines.mid(0, 2), QStringList({"Total {InvNo", "End"}));
}

TEST_F(TemplateFillerTest, BarCodeDataFileFollowsItsLayout)
{
    Rows(3);
    // Lines between the table markers are repeated for each row: 2 lines for each of 3 rows, with
    // one line before and one after, make 8, each ended by \r\n. Values aren't padded here, so
    // only the layout's own space stands between INV-1 and "end".
    doc.BarCodeFormat = {"INV {InvNo} end", "{tablestart}", "{Item}|", "{Amount}", "{tableend}", "Done"};
    doc.BarCodeFileName = Path("barcode/INV-1.txt");
    ASSERT_TRUE(QDir().mkpath(Path("barcode")));
    doc.TemplateBox = "Invoice {InvNo} {BarCode}";
    EXPECT_TRUE(doc.PrepareBarCode());
    QFile data(doc.BarCodeFileName);
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_EQ(data.readAll(), "INV INV-1 end\r\nItem 1|\r\n10.00\r\nItem 2|\r\n20.00\r\nItem 3|\r\n30.00\r\nDone\r\n");
    doc.Execute();
    EXPECT_EQ(engine.lines.first(), "Invoice INV-1   B a r C o d e");

    // A data file that cannot be saved: the message, and nothing of the document reaches the engine.
    engine.lines.clear();
    Tprintdocument failing;
    failing.Engine = &engine;
    failing.Mode = "D";
    failing.AddField(1, "InvNo", false, 1, "INV-2", 0, 10, "c");
    failing.BarCodeFormat = {"{InvNo}"};
    failing.BarCodeFileName = Path("barcode");   // a folder
    failing.TemplateBox = "Invoice {InvNo} {BarCode}";
    EXPECT_FALSE(failing.PrepareBarCode());
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Unable to save bar-code file " + QDir::toNativeSeparators(Path("barcode"))});
    // The failed preparation stays with the document: Execute adds no line at all, not even the
    // invoice number.
    failing.Execute();
    EXPECT_TRUE(engine.lines.isEmpty());
}

TEST_F(TemplateFillerTest, TextInvoiceThroughTheDocumentPrinterMatchesItsGolden)
{
    Rows(12);
    doc.AddField(1, "CustName", false, 1, "Fennmark Traders", 0, 20, "c");
    TDosPrintDoc text;
    doc.Engine = &text;
    // The table has 5 value lines, so 12 rows need three forms: items 1 to 5, then B/D with 6 to
    // 9, then B/D with 10 to 12. The first C/F is therefore 15 and the total 78.
    doc.TemplateBox = "{commandstart}\n<reportstart>\n#27 #64\n<pageend>\n#27 #70\n{commandend}\n"
                      "{LinesPerPage 24}\n{PHStart}\nTAX INVOICE {InvNo}\n{PHEnd}\n"
                      "{PFStart}\nGoods once sold are not taken back\n{PFEnd}\n"
                      "To: {CustName            }\n{TableStart}\n{Item      }{Qty }{Amount  }\n\n\n\n\n{TableEnd}\n"
                      "{NewPage}";
    doc.Execute();
    text.Print();
    ASSERT_EQ(m_spool_jobs(), 1);
    EXPECT_TRUE(PrintGolden::BytesMatch(text.OutputBytes(),
                                        PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "text/doc-invoice.txt")));
    const QStringList &out = text.Output();
    // #27 #64 of the report start are the bytes ESC and @, which come ahead of all text.
    EXPECT_EQ(out.first(), "\x1B@");
    EXPECT_TRUE(out.contains("Item 12         12    120.00"));
    EXPECT_TRUE(out.contains("TOTAL           78    780.00"));
    EXPECT_EQ(out.count("TOTAL C/F       15    150.00"), 1);
}

TEST_F(TemplateFillerTest, RtfInvoiceThroughTheGraphicEngineMatchesItsGoldens)
{
    doc.Mode = "R";
    Rows(12);
    doc.AddField(1, "CustName", false, 1, "Fennmark Traders", 0, 20, "c");
    // The row and six empty paragraphs give seven value lines: items 1 to 7 on the first form, B/D
    // and 8 to 12 on the second with one line blank, thus two pages.
    doc.TemplateBox = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fmodern Courier New;}}"
                      "{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\fs20\n"
                      "\\{PHStart\\}\\par\n{\\b\\fs28 TAX INVOICE} No. \\{InvNo\\}\\par\n\\{PHEnd\\}\\par\n"
                      "\\{PFStart\\}\\par\n{\\i Goods once sold are not taken back}   \\{PageNo\\}\\par\n\\{PFEnd\\}\\par\n"
                      "To: {\\cf1\\b \\{CustName            \\}}\\par\n"
                      "\\f1\\{TableStart\\}\\par\n\\{Item      \\}\\{Qty \\}\\{Amount  \\}\\par\n"
                      "\\par\\par\\par\\par\\par\\par\n\\{TableEnd\\}\\par\n\\{NewPage\\}\\par\n}";
    auto writer = Writer("rtf-invoice.pdf");
    {
        // This engine is destroyed at the end of the block, before the PDF is read. doc.Engine
        // keeps its address, so doc must not be executed after that.
        TPrintReport pdf(writer.get());
        doc.Engine = &pdf;
        pdf.BeginReport(true);
        doc.Execute();
        pdf.Print();
        EXPECT_EQ(pdf.PageCount(), 2);
    }
    const QString pdf = Path("rtf-invoice.pdf");
    EXPECT_TRUE(PrintGolden::PdfMatches(pdf, PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "rtf-invoice.txt")));
    EXPECT_TRUE(PrintGolden::PngNotFlat(PrintGolden::PagePng(pdf, 1, "rtf-invoice-page1")));
    EXPECT_TRUE(PrintGolden::PngNotFlat(PrintGolden::PagePng(pdf, 2, "rtf-invoice-page2")));
}

} // namespace
