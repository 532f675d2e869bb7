// The text-mode page and its printer-code writer: coloured pages against printer bytes, line ends, the stored
// coloured page, and the printer file read back by the runtime's document printer.
#include "PrintFormatFixture.h"

#include "platform/RecordingPrintSpool.h"
#include "platform/RtfCodec.h"
#include "print/UDocObject.h"
#include "print/UDosPrintDoc.h"
#include "reportdesign/TextPage.h"
#include "testing/PrintGolden.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Opens each printer file that has text in it and closes each attributed run.
const QByteArray Reset("\x1B\x46\x1B\x48\x14\x12");
// The colour picks the prefix of a run: Red gives \x0E, Teal \x0F and Green \x1B\x47\x1B\x45,
// while Blue gets none and prints as plain text.
const QColor Red(255, 0, 0), Green(0, 128, 0), Teal(0, 128, 128), Blue(0, 0, 255);

// A coloured stretch within one line; line and column count from zero, and a length of 256 covers
// a full line of the page.
struct Span
{
    int line, column, length;
    QColor colour;
};

// A new page with the texts written from the first column of its first lines and the spans coloured as a person
// colours a selection in the editor.
TextPage ColouredPage(const std::vector<QByteArray> &texts, const std::vector<Span> &spans)
{
    // The texts overwrite the first bytes of blank lines, so a line keeps its 256 bytes as long as
    // its text is no longer than that. There may be at most 73 texts, the lines of one page.
    TextPage page;
    page.AddFirstPage();
    for (size_t l = 0; l < texts.size(); ++l)
        page.Lines[l].bytes.replace(0, texts[l].size(), texts[l]);
    // The colours take the way through a document, so FromDocument has to turn them into the
    // attributes of the page.
    QTextDocument document;
    page.ToDocument(document, TextPage::Mapping::Glyphs);
    for (const Span &s : spans) {
        QTextCursor c(document.findBlockByNumber(s.line));
        // The cursor counts the break between two lines as one character, so a column and length
        // reaching past the line would colour the start of the next one.
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, s.column);
        c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, s.length);
        QTextCharFormat f;
        f.setForeground(s.colour);
        c.mergeCharFormat(f);
    }
    return TextPage::FromDocument(document, TextPage::Mapping::Glyphs);
}

// Comparing hex text makes control bytes readable in a failure: a line end shows as "0d 0a".
std::string Hex(const QByteArray &b) { return b.toHex(' ').toStdString(); }

} // namespace

TEST(TextPageTest, ANewPageIsSeventyThreeBlankLinesAndPrintsNothing)
{
    TextPage page;
    page.AddFirstPage();
    ASSERT_EQ(page.Lines.size(), 73u);
    // A blank line is 255 blanks and the end mark, 256 bytes in all.
    const QByteArray blank = QByteArray(255, ' ') + char(0xFF);
    for (const auto &line : page.Lines)
        ASSERT_EQ(line.bytes, blank);
    // A page without text gives an empty file, without even the opening Reset.
    EXPECT_EQ(page.PrinterFile(), QByteArray());
    page.AddBlankPage();
    EXPECT_EQ(page.Lines.size(), 146u);
}

// Each case is printed twice, once from the coloured page and once after a trip through its stored
// form, and both must give the same bytes.
TEST(TextPageTest, AttributedRunsGetTheirPrefixAndTheReset)
{
    struct Case
    {
        const char *name;
        std::vector<QByteArray> texts;
        std::vector<Span> spans;
        QByteArray printed;
    };
    // Blanks at the start of a run print before its prefix, those at its end before the Reset: the
    // green run over columns 2 to 11 of "ab   word   cd" puts its codes around "word   ". A run
    // ending with the line keeps 4 + 251 + 1 = 256 bytes, while one going on to the next line
    // loses the blanks at the break and is not reset there. Empty lines before text print as bare
    // line ends; blank lines after the last text do not print. Literals are split before letters
    // such as "EB", which would otherwise be read as part of the hex escape.
    const std::vector<Case> cases = {
        {"red word", {"Total INVOICE due"}, {{0, 6, 7, Red}},
         Reset + "Total \x0EINVOICE" + Reset + " due\r\n"},
        {"green run from blanks keeps its trailing blanks", {"ab   word   cd"}, {{0, 2, 10, Green}},
         Reset + "ab   \x1B\x47\x1B\x45word   " + Reset + "cd\r\n"},
        {"adjacent runs", {"REDTEAL x"}, {{0, 0, 3, Red}, {0, 3, 4, Teal}},
         Reset + "\x0ERED" + Reset + "\x0FTEAL" + Reset + " x\r\n"},
        {"blue prints plain", {"blue words"}, {{0, 0, 10, Blue}}, Reset + "blue words\r\n"},
        {"run to the end of the text", {"plain", "tail"}, {{1, 0, 256, Red}},
         Reset + "plain\r\n\x0Etail" + QByteArray(251, ' ') + "\xFF" + Reset + "\r\n"},
        {"run over a line break", {"", "one", "two"},
         {{1, 0, 256, Green}, {2, 0, 3, Green}},
         Reset + "\r\n\x1B\x47\x1B\x45one\r\ntwo" + Reset + "\r\n"},
        {"first line empty", {"", "x"}, {}, Reset + "\r\nx\r\n"},
        {"purple and sky blue", {"EB BC"}, {{0, 0, 2, QColor(128, 0, 128)}, {0, 3, 2, QColor(166, 202, 240)}},
         Reset + "\x0E\x1B\x47\x1B\x45" "EB" + Reset + " \x1B\x47\x1B\x45\x0F" "BC" + Reset + "\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TextPage page = ColouredPage(c.texts, c.spans);
        EXPECT_EQ(Hex(page.PrinterFile()), Hex(c.printed));
        // The stored coloured page prints the same.
        EXPECT_EQ(Hex(TextPage::FromRtf(page.ToRtf()).PrinterFile()), Hex(c.printed));
    }
}

// The end mark goes with the blanks when blanks stand before it, but stays when it directly
// follows text. Blanks after a mark that stays are dropped, and so is a stray carriage return.
TEST(TextPageTest, LineEndsLoseTheirBlanksButNotAnEndMarkAfterText)
{
    const struct
    {
        QByteArray line, printed;
    } cases[] = {
        {"abc" + QByteArray(252, ' ') + "\xFF", "abc"},
        {"abc\xFF", "abc\xFF"},
        {"abc\xFF  ", "abc\xFF"},
        {"", ""},
        {"a b \r", "a b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.left(8).toStdString());
        // The empty case shows that a blank last line keeps its line end here, unlike the unused
        // lines of a page, which PrinterFile leaves out.
        EXPECT_EQ(Hex(TextPage::FinishTextModeFile("x\r\n" + c.line + "\r\n")), Hex(Reset + "x\r\n" + c.printed + "\r\n"));
    }
}

// Sends box and control bytes through the document and through the stored form, and expects the
// same bytes and attributes back from both.
TEST(TextPageTest, BoxBytesAndControlBytesKeepTheirValues)
{
    TextPage page;
    page.AddFirstPage();
    page.Lines[0].bytes.replace(0, 5, QByteArray("\xDA\xC4\x1B\xBF\xB3"));
    // Only the second byte is bold, so an attribute that slipped to another column would show.
    page.Lines[0].attributes[1] = TextPage::Bold;
    QTextDocument shown;
    page.ToDocument(shown, TextPage::Mapping::Glyphs);
    EXPECT_EQ(shown.firstBlock().text().left(5),
              QString::fromUtf16(u"\u250C\u2500") + QChar(TextPage::ControlGlyph) + QString::fromUtf16(u"\u2510\u2502"));
    const TextPage back = TextPage::FromDocument(shown, TextPage::Mapping::Glyphs);
    EXPECT_EQ(Hex(back.Lines[0].bytes), Hex(page.Lines[0].bytes));
    EXPECT_EQ(back.Lines[0].attributes, page.Lines[0].attributes);
    const TextPage stored = TextPage::FromRtf(page.ToRtf());
    // Asserted before indexing, since a shorter page would make the next lines read past its end.
    ASSERT_EQ(stored.Lines.size(), 73u);
    EXPECT_EQ(Hex(stored.Lines[0].bytes), Hex(page.Lines[0].bytes));
    EXPECT_EQ(stored.Lines[0].attributes, page.Lines[0].attributes);
}

// A format saved with its page: the printer file is PRINTDOCFORMAT, the coloured page PRINTDOCFORMATTEXT, and the
// runtime's document printer sends the codes to the printer as written.
TEST_F(PrintFormatTest, AStoredTextFormatPrintsItsCodesThroughTheDocumentPrinter)
{
    RecordingPrintSpool spool;
    spool.installAsService();
    const TextPage page = ColouredPage({"SALES DOCKET", "", "No. {DocNo}", "\xDA\xC4\xC4\xBF", "\xB3  \xB3",
                                        "\xC0\xC4\xC4\xD9"},
                                       {{0, 0, 5, Red}, {0, 6, 6, Green}, {2, 0, 3, Teal}});
    auto f = NewFormat(QStringLiteral("PrintDoc"), QStringLiteral("SD"), QStringLiteral("Sales Docket"));
    f->TextMode = true;
    f->FormatName = QStringLiteral("docket.rtf");
    f->LayoutText = page.ToRtf();
    // Latin-1 maps each byte to one character and back, so bytes above 0x7F such as the box lines
    // survive the text field.
    f->PrinterText = QString::fromLatin1(page.PrinterFile());
    Save(*f);

    // The format is opened anew, so what follows tests what was stored and not the object in
    // memory.
    auto back = Open(QStringLiteral("PrintDoc"), QStringLiteral("docket.rtf"), QStringLiteral("Sales Docket"));
    ASSERT_TRUE(back->TextMode);
    const QByteArray stored = back->PrinterText.toLatin1();
    EXPECT_TRUE(PrintGolden::BytesMatch(stored, PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "text/docket.prn")));
    const TextPage reopened = TextPage::FromRtf(back->LayoutText);
    ASSERT_EQ(reopened.Lines.size(), page.Lines.size());
    // Only the first six lines hold text or colour; the blank rest is covered by the line count.
    for (size_t l = 0; l < 6; ++l) {
        EXPECT_EQ(Hex(reopened.Lines[l].bytes), Hex(page.Lines[l].bytes)) << l;
        EXPECT_EQ(reopened.Lines[l].attributes, page.Lines[l].attributes) << l;
    }

    // The printer is declared before the filler that points to it and so outlives it. Execute
    // fills the template and hands it to the printer, so Print and OutputBytes come after it.
    TDosPrintDoc printer;
    Tprintdocument filler;
    filler.DatabaseName = Db;
    filler.Mode = QStringLiteral("D");
    filler.Engine = &printer;
    filler.TemplateBox = back->PrinterText;
    filler.SetDocTableId(double(back->DocTableId));
    filler.AddField(1, QStringLiteral("DocNo"), false, 1, QStringLiteral("SD-7"), 0, 7, QStringLiteral("c"));
    filler.Execute();
    printer.Print();
    const QByteArray out = printer.OutputBytes();
    // Parts of the output are looked for instead of comparing it as a whole.
    EXPECT_TRUE(out.contains(Reset + "\x0ESALES" + Reset + " \x1B\x47\x1B\x45" "DOCKET" + Reset)) << Hex(out);
    // The field has been replaced by its value, and it prints after the Reset because only "No."
    // was coloured.
    EXPECT_TRUE(out.contains("\x0FNo." + Reset + " SD-7")) << Hex(out);
    EXPECT_TRUE(out.contains("\xDA\xC4\xC4\xBF\r\n\xB3  \xB3\r\n\xC0\xC4\xC4\xD9")) << Hex(out);
}

// An empty printer text must not make the format lose its text mode when it is opened again.
TEST_F(PrintFormatTest, ABlankTextFormatReopensAsATextFormat)
{
    TextPage page;
    page.AddFirstPage();
    auto f = NewFormat(QStringLiteral("PrintDoc"), QStringLiteral("SD"), QStringLiteral("Sales Docket"));
    f->TextMode = true;
    f->FormatName = QStringLiteral("blank.rtf");
    f->LayoutText = page.ToRtf();
    f->PrinterText = QString::fromLatin1(page.PrinterFile());
    Save(*f);
    // The coalesce lets a null column and an empty one pass alike.
    EXPECT_EQ(fx->Rows(QStringLiteral("select coalesce(PRINTDOCFORMAT, '') from DOCTABLE where DOCNAME = 'blank.rtf'")), QStringList{QString()});

    auto back = Open(QStringLiteral("PrintDoc"), QStringLiteral("blank.rtf"), QStringLiteral("Sales Docket"));
    EXPECT_TRUE(back->TextMode);
    EXPECT_EQ(back->PrinterText, QString());
    EXPECT_EQ(TextPage::FromRtf(back->LayoutText).Lines.size(), 73u);
}
