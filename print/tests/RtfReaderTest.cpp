// Rich-text templates read into lines of character runs.
#include "print/RtfReader.h"

#include "platform/RtfCodec.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

namespace {

// "[text|font size colour BIU]" per run, "/" between lines; the format letters only where set.
QString Describe(const std::vector<RtfLine> &lines)
{
    QStringList out;
    for (const RtfLine &line : lines) {
        QString text;
        for (const RtfRun &run : line) {
            QString styles = QString(run.bold ? "B" : "") + (run.italic ? "I" : "") + (run.underline ? "U" : "");
            // The size is made a string first because this arg overload takes strings only. It
            // replaces all five markers in one pass, so a "%1" inside a run's text stays as it is.
            text += QStringLiteral("[%1|%2 %3 %4%5]")
                        .arg(run.text, run.fontName, QString::number(run.fontSize), run.colour.name(),
                             styles.isEmpty() ? QString() : u' ' + styles);
        }
        out << text;
    }
    return out.join(u'/');
}

// Opens the document group and leaves it open; each body appended to it closes it with its own
// last brace. The colour table begins with an empty entry, so \cf1 is red, \cf2 blue and \cf0 the
// default black; \deff0 makes Arial the font of text that names none.
constexpr const char *Header = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fmodern Courier New;}}"
                               "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";

} // namespace

TEST(RtfReader, FormatsOfTheSubset)
{
    const struct
    {
        const char *body;
        const char *lines;
        const char *why;
    } cases[] = {
        {"\\f0\\fs20 Dear \\cf1\\b Sir\\cf0\\b0 ,\\par\\f1\\fs24 next\\par}",
         "[Dear |Arial 10 #000000][Sir|Arial 10 #ff0000 B][,|Arial 10 #000000]/[next|Courier New 12 #000000]",
         "font, size, colour and bold change at their words; a closing \\par adds no line"},
        {"{\\b\\i bold}plain\\ul u\\ulnone n\\ul x\\ul0 y\\i1 z\\i0}",
         "[bold|Arial 12 #000000 BI][plain|Arial 12 #000000][u|Arial 12 #000000 U][n|Arial 12 #000000]"
         "[x|Arial 12 #000000 U][y|Arial 12 #000000][z|Arial 12 #000000 I]",
         "a group's formats end with it; \\ulnone, \\ul0 and \\i0 switch off"},
        {"\\cf2\\b\\fs30\\f1 a\\plain b}", "[a|Courier New 15 #0000ff B][b|Arial 12 #000000]",
         "\\plain returns to the default font and format"},
        {"a\\tab b\\line c\\par\\par d}", "[a\tb|Arial 12 #000000]/[c|Arial 12 #000000]//[d|Arial 12 #000000]",
         "\\tab is a tab, \\line and \\par end lines, an empty paragraph stays"},
        {"\\{Amount\\} \\\\x\r\ny}", "[{Amount} \\xy|Arial 12 #000000]",
         "escaped braces and backslash are text; the source's line ends are not"},
        {"caf\\'e9 \\'80 \\u8364?\\u-10?\\uc0\\u8364 x{\\uc2\\u8364\\'80\\'80y}}",
         "[caf\u00e9 \u20ac \u20ac\ufff6\u20acx\u20acy|Arial 12 #000000]",
         "\\'hh in Windows-1252, \\uN with its \\ucN stand-ins dropped, negative \\uN"},
        {"a\\uc0\\u10 b\\'0d\\'0ac}", "[abc|Arial 12 #000000]", "line-end characters written as codes end no line"},
        {"\\cf9 out of range\\cf-1 x}", "[out of rangex|Arial 12 #000000]", "a colour not in the table is black"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after one fails, and the failure
    // prints the reason.
    for (const auto &c : cases)
        EXPECT_EQ(Describe(RtfReader::Read(QString::fromUtf8(Header) + QString::fromUtf8(c.body))),
                  QString::fromUtf8(c.lines))
            << c.why;
}

TEST(RtfReader, UnknownGroupsAndMissingBracesStillGiveTheText)
{
    // Whole documents here, without the shared header, as font tables and outer braces are what
    // varies. Where no font table is given the font name is empty, so the bar is followed directly
    // by the space before the size.
    const struct
    {
        const char *rtf;
        // In the clamping case the parameter stops at 2147483647; halved that is 1073741823.5,
        // which six significant digits show as 1.07374e+09.
        const char *lines;
        const char *why;
    } cases[] = {
        {"{\\rtf1{\\*\\generator Riched20 10.0;}{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}"
         "\\viewkind4\\uc1\\pard\\lang1033 Total{\\lang2057 kept}{\\*\\bkmkstart x}\\par}",
         "[Totalkept| 12 #000000]", "destinations skipped whole, unknown words passed over, their groups' text kept"},
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 text {\\b bold", "[text |Arial 12 #000000][bold|Arial 12 #000000 B]",
         "the braces missing at the end"},
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset255 Terminal;}}\\f1\\'c4\\f0\\'c4}",
         "[\u2500|Terminal 12 #000000][\u00c4|Arial 12 #000000]", "an OEM font reads its bytes in code page 437"},
        {"{\\rtf1{\\fonttbl\\f0\\fswiss Helvetica;\\f1 Times;}\\f1 t\\f7 u}", "[t|Times 12 #000000][u| 12 #000000]",
         "a font table without inner groups; a font not in the table has no name"},
        {"{\\rtf1 a}b{\\b c}", "[a| 12 #000000]", "nothing after the document's group"},
        {"{\\rtf1 a\\", "[a| 12 #000000]", "a backslash at the very end"},
        {"{\\rtf1\\fs99999999999999 big\\fs-4 d}", "[big| 1.07374e+09 #000000][d| 12 #000000]",
         "a parameter too large is clamped, a size below one is the default"},
        {"", "", "an empty template has no line"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Describe(RtfReader::Read(QString::fromUtf8(c.rtf))), QString::fromUtf8(c.lines)) << c.why;
}

TEST(RtfReader, TextThatIsNotRtfIsPlainLines)
{
    // The text doesn't begin with an RTF header, so the braces and the \b further on stay literal.
    // \r\n counts as one line end, the \n after it gives the empty middle line, and the \n at the
    // very end opens no fourth line.
    const auto lines = RtfReader::Read(u"{Amount}\tx\r\n\n{\\b no}\n");
    EXPECT_EQ(Describe(lines), "[{Amount}\tx| 12 #000000]//[{\\b no}| 12 #000000]");
    // Fatal, because lines[2] is read next.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(RtfReader::PlainText(lines[2]), "{\\b no}");
}

// What the print-format designer writes: its placeholders as text, a bullet as its dot and a tab.
TEST(RtfReader, ReadsTheDesignersRichText)
{
    // A new document already has one empty block, which takes the first text; insertBlock adds the
    // second, and createList turns only the block with the cursor into a list item. Hence two
    // lines, the first without a bullet.
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("{DocNo}"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("item"));
    cursor.createList(QTextListFormat::ListDisc);
    const std::vector<RtfLine> lines = RtfReader::Read(RtfCodec::Write(doc));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(RtfReader::PlainText(lines[0]), QStringLiteral("{DocNo}"));
    EXPECT_EQ(RtfReader::PlainText(lines[1]), QStringLiteral("\u00b7\titem"));
    // A byte inside a skipped group or a table is no text either.
    EXPECT_EQ(RtfReader::PlainText(RtfReader::Read(u"{\\rtf1{\\fonttbl{\\f0 Caf\\'e9;}}{\\*\\x \\'b7}a}").at(0)),
              QStringLiteral("a"));
}
