// The document text printer: golden byte files of angle-tag documents, printing through the spool, and bad markup.
#include "PrintFixture.h"

#include "foundation/uKorvexIni.h"
#include "platform/RecordingPrintSpool.h"
#include "platform/ScriptedDialogs.h"
#include "print/UDosPrintDoc.h"
#include "testing/PrintGolden.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// A form feed stands in Output() as a line of its own, so counting the lines equal to this one
// counts the page ends.
const QString FF = QString(QChar(0x0C));

// The codes after a section mark are decimal character numbers: "#27 #64" becomes ESC and "@". The
// order of the sections here is not the order in which they reach the output.
const QStringList Commands = {
    "{commandstart}", "<reportstart>", "#27 #64", "<pageend>", "#27 #70", "<pagestart>", "#27 #69", "<reportend>",
    "#18", "{commandend}",
};

// The text holds one %1, which becomes 1 to n inclusive; n of 0 gives an empty list.
QStringList Numbered(const QString &text, int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << text.arg(i);
    return lines;
}

// Page header, page number and table header take three lines, so row 30 is the 33rd counted line
// and rows 31 to 40 are left for a second page.
QStringList LongTable()
{
    QStringList lines = {"</LINESPERPAGE 40>", "</PHSTART>", "Acme Traders", "</PHEND>", "</PFSTART>",
                         "Page footer one", "Page footer two", "</PFEND>", "</TFSTART>", "Table footer", "</TFEND>",
                         "</PAGENO>", "</THSTART>", "Item      Qty", "</THEND>", "</TABLESTART>"};
    lines += Numbered("row %1", 40);
    lines << "</TABLEEND>" << "</ENDOFFILE>";
    return lines;
}

class DosPrintDocTest : public PrintFixture
{
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        m_spool.installAsService();
        m_dialogs.installAsService();
    }

    // The filler's order: the report-start commands, the lines, the end mark, the report-end commands; then Print.
    static void Feed(TDosPrintDoc &doc, const QStringList &commands, const QStringList &lines)
    {
        // Set before InsertCommands, which takes the codes of the named section from this list;
        // with an empty list the output carries no codes.
        doc.PrinterCommands = commands;
        doc.InsertCommands("<reportstart>");
        for (const QString &line : lines)
            doc.AddLine(line);
        // The report-end codes go in before Print closes the last page, so they come ahead of that
        // page's end codes and its form feed.
        doc.InsertCommands("<reportend>");
    }

    RecordingPrintSpool m_spool;
    ScriptedDialogs m_dialogs;
};

TEST_F(DosPrintDocTest, DocumentsMatchTheirGoldenFiles)
{
    struct Case
    {
        const char *golden;
        QStringList commands;
        // The spelling of a tag matters: a capital NEWPAGE right before the end mark adds no page,
        // so "Signed" follows "Body" directly, while the small one ends the page first and
        // "Signed" moves to the next.
        QStringList lines;
        // An ASSERT inside one of these lambdas leaves just the lambda, so the golden comparison
        // still runs after it.
        std::function<void(const QStringList &out)> check;
    } cases[] = {
        {"no-tags.txt", {}, {"Invoice 12", "Total 40.00"},
         [](const QStringList &out) { EXPECT_EQ(out, QStringList({"Invoice 12", "Total 40.00", FF})); }},
        {"no-tags-commands.txt", Commands, {"Invoice 12", "Total 40.00"},
         [](const QStringList &out) {
             // Report end, page end, form feed, page start: the page-start codes follow even the
             // last form feed. The literals are split because a hex escape takes in all hex digits
             // after it, and "\x1BF" would be one character.
             EXPECT_EQ(out, QStringList({"\x1B" "@", "Invoice 12", "Total 40.00", "\x12", "\x1B" "F", FF, "\x1B" "E"}));
         }},
        {"long-table.txt", {}, LongTable(),
         [](const QStringList &out) {
             // The page length leads the output as ESC, "C" and the length as one character, not
             // as the digits "40".
             EXPECT_EQ(out.first(), QString("\x1B" "C") + QChar(40));
             const qsizetype at = out.indexOf("row 30");
             ASSERT_GE(at, 0);
             // 32 counted lines mark the page full (40 - 2 - 1 - 6 = 31 exceeded); the 33rd is printed first.
             EXPECT_EQ(out.mid(at + 1, 7), QStringList({"Table footer", "Page footer one", "Page footer two", FF,
                                                        "Acme Traders", "Page No 2", "Item      Qty"}));
             EXPECT_EQ(out.count(FF), 2);
         }},
        {"no-break-outside-table.txt", {}, QStringList{"</LINESPERPAGE 20>"} + Numbered("line %1", 60),
         [](const QStringList &out) { EXPECT_EQ(out.count(FF), 1); }},
        {"page-number-line.txt", {}, {"</PAGENO>", "Body"},
         [](const QStringList &out) { EXPECT_EQ(out, QStringList({"Page No 1", "Body", FF})); }},
        {"page-number-in-header.txt", {}, {"</PHSTART>", "Head </PAGENO>", "</PHEND>", "First", "Second"},
         [](const QStringList &out) { EXPECT_EQ(out, QStringList({"Head </PAGENO>", "Page No 1", "Second", FF})); }},
        {"report-footer-fits.txt", {},
         {"</LINESPERPAGE 10>", "</RFSTART>", "Signed", "</RFEND>", "</PFSTART>", "Footer", "</PFEND>", "Body 1",
          "Body 2", "</ENDOFFILE>"},
         [](const QStringList &out) {
             // The first line is the page-length command. The report footer comes before the page
             // footer when both fit.
             EXPECT_EQ(out.mid(1), QStringList({"Body 1", "Body 2", "Signed", "Footer", FF}));
         }},
        {"report-footer-new-page.txt", {},
         QStringList{"</LINESPERPAGE 10>", "</RFSTART>", "Signed", "Checked", "</RFEND>"} + Numbered("Body %1", 8) +
             QStringList{"</ENDOFFILE>"},
         [](const QStringList &out) {
             // Nine lines are skipped: the page-length command and the eight body lines. The two
             // footer lines no longer fit, so a form feed comes before them.
             EXPECT_EQ(out.mid(9), QStringList({FF, "Signed", "Checked", FF}));
         }},
        {"final-newpage-capitals.txt", {},
         {"</RFSTART>", "Signed", "</RFEND>", "Body", "</NEWPAGE>", "</ENDOFFILE>"},
         [](const QStringList &out) { EXPECT_EQ(out, QStringList({"Body", "Signed", FF})); }},
        {"final-newpage-small.txt", {},
         {"</RFSTART>", "Signed", "</RFEND>", "Body", "</newpage>", "</ENDOFFILE>"},
         [](const QStringList &out) { EXPECT_EQ(out, QStringList({"Body", FF, "Signed", FF})); }},
        {"no-page-skip.txt", Commands, {"</NOPAGESKIP>", "One", "</NEWPAGE>", "Two"},
         [](const QStringList &out) {
             // NOPAGESKIP holds back the form feed of the NEWPAGE tag as well as the final one,
             // and the page-end codes go with it.
             EXPECT_EQ(out.count(FF), 0);
             EXPECT_FALSE(out.contains("\x1B" "F"));
         }},
        {"unknown-tag-as-text.txt", {}, {"</BOXSTART> Total </BOXEND>"},
         [](const QStringList &out) { EXPECT_EQ(out.first(), "</BOXSTART> Total </BOXEND>"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        TDosPrintDoc doc;
        Feed(doc, c.commands, c.lines);
        doc.Print();
        c.check(doc.Output());
        EXPECT_TRUE(PrintGolden::BytesMatch(
            doc.OutputBytes(),
            PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, QStringLiteral("text/doc-") + c.golden)));
    }
}

TEST_F(DosPrintDocTest, CommandLinesBecomeBytes)
{
    EXPECT_EQ(TDosPrintDoc::CommandText("#27 #69"), "\x1B" "E");
    EXPECT_EQ(TDosPrintDoc::CommandText("#12"), FF);
    // ESC, the plain "W" and "1" for #49 are taken; the double blank makes an empty item, so #50
    // is not reached.
    EXPECT_EQ(TDosPrintDoc::CommandText("#27 W #49  #50"), "\x1B" "W1");   // an empty item ends the line
    // A "#" without a number raises an error instead of being skipped.
    EXPECT_THROW(TDosPrintDoc::CommandText("#27 # #69"), EConvertError);
}

TEST_F(DosPrintDocTest, PrintKeepsTheReceivedLinesAndSpoolsTheOutput)
{
    WriteIniValue(Folder(), "DocPrintCommand", "lp -d Counter");
    TDosPrintDoc doc;
    Feed(doc, Commands, {"Invoice 12", "</ENDOFFILE>"});
    doc.Print();
    ASSERT_EQ(m_spool.jobs().size(), 1);
    const auto &job = m_spool.jobs()[0];
    EXPECT_EQ(job.program, "lp");
    // The configured command is split into program and arguments; what follows these two is not
    // compared here.
    EXPECT_EQ(job.arguments.mid(0, 2), QStringList({"-d", "Counter"}));
    EXPECT_EQ(job.bytes, doc.OutputBytes());
    EXPECT_FALSE(QFile::exists(job.file));
    // This file holds the lines as they were received: the end tag is still in it and the printer
    // codes are not.
    QFile received(Path("DPFile1.txt"));
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), "Invoice 12\r\n</ENDOFFILE>\r\n");

    // No batch file and no output file is left in the working folder: only the received lines.
    EXPECT_EQ(QDir(Folder()).entryList({"*.bat", "dpfile*"}, QDir::Files), QStringList{"DPFile1.txt"});

    // A second document must get a spool file name of its own, although the first file is already
    // gone.
    TDosPrintDoc second;
    Feed(second, {}, {"Invoice 13"});
    second.Print();
    ASSERT_EQ(m_spool.jobs().size(), 2);
    EXPECT_NE(m_spool.jobs()[0].file, m_spool.jobs()[1].file);
}

TEST_F(DosPrintDocTest, PreviewIsRefusedWithItsMessage)
{
    TDosPrintDoc doc;
    // The document has a line, so the refusal cannot come from an empty document.
    doc.AddLine("Invoice 12");
    doc.Preview();
    EXPECT_EQ(m_dialogs.texts(), QStringList{"Preview option not available for text format."});
    EXPECT_TRUE(m_spool.jobs().isEmpty());
}

TEST_F(DosPrintDocTest, BadNumbersRaiseConversionErrors)
{
    const QStringList bad[] = {{"</LINESPERPAGE forty>"}, {"</LINESPERPAGE 40, zten>"}};
    for (const QStringList &lines : bad) {
        TDosPrintDoc doc;
        // The numbers are converted while the lines are fed, so the error comes before Print is
        // reached. In the second case it is the number after the "z" that is bad.
        EXPECT_THROW(Feed(doc, {}, lines), EConvertError) << lines.join(' ').toStdString();
    }
    TDosPrintDoc doc;
    EXPECT_THROW(Feed(doc, {"{commandstart}", "<reportstart>", "#27 #", "{commandend}"}, {"Body"}), EConvertError);
    EXPECT_TRUE(m_spool.jobs().isEmpty());

    // A reverse feed option makes every later page length carry the reverse feed.
    TDosPrintDoc feed;
    // Print is not needed here: the length commands are in Output() as soon as their lines are
    // added.
    Feed(feed, {}, {"</LINESPERPAGE 40, z12>", "</LINESPERPAGE 30>", "Body"});
    EXPECT_EQ(feed.Output().mid(0, 4), QStringList({QString("\x1B" "C") + QChar(40), QString("\x1B" "j") + QChar(12),
                                                    QString("\x1B" "C") + QChar(30), QString("\x1B" "j") + QChar(12)}));
}

} // namespace
