// The graphic engine's layout: what its tags do, read from the draw log of a print into a PDF.
#include "PrintFixture.h"

#include "foundation/uKorvexIni.h"
#include "platform/TextMeasurer.h"

#include <QFile>
#include <QPainter>

#include <functional>

namespace {

using Drawn = TPrintReport::Drawn;

// Picks the horizontal or the vertical lines out of the log, by which coordinate is the same at
// both ends. The drawing order is kept, and the tests rely on it when they index the result.
std::vector<Drawn> Lines(const TPrintReport &engine, bool horizontal)
{
    std::vector<Drawn> out;
    for (const Drawn &d : engine.DrawLog())
        if (d.kind == Drawn::Line && (horizontal ? d.y == d.y2 : d.x == d.x2))
            out.push_back(d);
    return out;
}

int Width(const QString &family, int size, const QString &text)
{
    // Measures at 300 dots per inch, the resolution of the page under test, so that the widths can
    // be compared with logged positions. It is static and so built only once.
    static TextMeasurer measurer(300);
    return qRound(measurer.Get(family, size).Width(text));
}

// Two columns of 500 fill the table width of 1000. The header is left open on purpose: each test
// adds its own ending, with or without the empty TCOL that closes the right edge.
const QString Header = QStringLiteral("{/THStart Tablewidth = 1000}{/TCOL Width = 500; Align = Left; Value = Name}"
                                      "{/TCOL Width = 500; Align = Right; Value = Amount}");

} // namespace

class PrintReportTest : public PrintFixture
{
};

// Each case gives the lines of a small report and a check on its draw log. The cases are
// independent and each one names the rule it stands for.
TEST_F(PrintReportTest, SyntaxAndLines)
{
    struct Case
    {
        const char *why;
        QStringList lines;
        std::function<void(const TPrintReport &)> check;
    };
    const auto at = [](const TPrintReport &e, const char *text) {
        const Drawn *d = Find(e, QString::fromUtf8(text));
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value. A missing
        // text therefore yields an empty Drawn, and the check goes on without touching a null
        // pointer.
        EXPECT_NE(d, nullptr) << text << " not drawn";
        static Drawn none;
        return d ? *d : none;
    };
    const std::vector<Case> cases = {
        {"NewLine in any case moves down",
         {"A{/NewLine}B", "C{/NEWLINE}D"},
         [&](const TPrintReport &e) {
             EXPECT_GT(at(e, "B").y, at(e, "A").y);
             // The new line begins exactly under the old one, not indented.
             EXPECT_EQ(at(e, "B").x, at(e, "A").x);
             EXPECT_GT(at(e, "D").y, at(e, "C").y);
         }},
        {"a blank after the brace makes no tag",
         {"A{ /NEWLINE}B"},
         [&](const TPrintReport &e) {
             // The text after the faulty tag stays on the same line and further to the right, so
             // no line break took place.
             EXPECT_EQ(at(e, "B").y, at(e, "A").y);
             EXPECT_GT(at(e, "B").x, at(e, "A").x);
         }},
        {"ALIGN center cuts its text at a semicolon",
         {"{/Align = center; Value = Hello; world}"},
         [&](const TPrintReport &e) {
             const auto g = e.CurrentGeometry();
             // The centre lies at the left margin plus half the page width, and half the text
             // width is taken off. Only Hello is measured, as the rest after the semicolon is
             // never drawn.
             EXPECT_EQ(at(e, "Hello").x, g.left + g.pageWidth / 2 - Width("Arial", 8, "Hello") / 2);
             EXPECT_EQ(Find(e, "world"), nullptr);
         }},
        {"ALIGN right ends 60 pixels before the page width",
         {"{/Align = Right; Value = Total}"},
         [&](const TPrintReport &e) {
             const auto g = e.CurrentGeometry();
             // The left margin is added to the page width before the text width and the 60 pixels
             // are taken off.
             EXPECT_EQ(at(e, "Total").x, g.pageWidth + g.left - Width("Arial", 8, "Total") - 60);
         }},
        {"FSSTRIKOUT strikes a cell out; TD keys count only in capitals",
         {Header + "{/TCOL}{/TCOLEND}{/THEND}", "{/TableStart}",
          "{/TRSTART}{/TD FONTSTYLE=[fsStrikOut]; Value = gone}{/TD fontsize = 20; Value = 5}{/TREND}"},
         [&](const TPrintReport &e) {
             // FONTSTYLE takes effect, while fontsize = 20 leaves its cell at the usual 8. The
             // title Name is bold although no tag asks for it.
             EXPECT_EQ(at(e, "gone").style, TextMeasurer::StrikeOut);
             EXPECT_EQ(at(e, "5").size, 8);
             EXPECT_EQ(at(e, "Name").style, TextMeasurer::Bold);
         }},
        {"TCOLEND false in small letters keeps the header line, TREND FALSE drops the row line",
         {Header + "{/TCOL}{/TCOLEND LINE = false}{/THEND}", "{/TableStart}",
          "{/TRSTART}{/TD Value = a}{/TD Value = 1}{/TREND LINE = false}",
          "{/TRSTART}{/TD Value = b}{/TD Value = 2}{/TREND LINE = TRUE}"},
         [&](const TPrintReport &e) {
             const auto h = Lines(e, true);
             // Four lines would be possible with two rows; the one under the first row is missing
             // because of its LINE = false.
             ASSERT_EQ(h.size(), 3u);   // header top, under the header, under the second row
             EXPECT_LT(h[1].y, at(e, "a").y);
             EXPECT_GT(h[2].y, at(e, "b").y);
             // The text of a cell starts 5 pixels inside its column, so taking 5 off gives the
             // left edge of the table.
             const int left = at(e, "a").x - 5;
             EXPECT_EQ(h[0].x, left);
             EXPECT_EQ(h[0].x2, left + 1000);   // to the terminal column
             // A set, because the same vertical edge may be drawn in several pieces; only the
             // places count, here 0, 500 and 1000 from the left edge.
             std::set<int> xs;
             for (const Drawn &v : Lines(e, false))
                 xs.insert(v.x);
             EXPECT_EQ(xs, (std::set<int>{left, left + 500, left + 1000}));
         }},
        {"without a closing TCOL there is no right edge",
         {Header + "{/TCOLEND}{/THEND}", "{/TableStart}", "{/TRSTART}{/TD Value = a}{/TD Value = 1}{/TREND}"},
         [&](const TPrintReport &e) {
             // Without the closing TCOL the lines end where the last column begins, at 500,
             // instead of at 1000 as in the case before.
             const int left = at(e, "a").x - 5;
             for (const Drawn &h : Lines(e, true))
                 EXPECT_EQ(h.x2, left + 500);
             std::set<int> xs;
             for (const Drawn &v : Lines(e, false))
                 xs.insert(v.x);
             EXPECT_EQ(xs, (std::set<int>{left, left + 500}));
         }},
        {"nested boxes close the inner first",
         {"{/BoxStart}Outer {/BoxStart}Inner {/BoxEnd}after {/BoxEnd}"},
         [&](const TPrintReport &e) {
             std::vector<Drawn> boxes;
             for (const Drawn &d : e.DrawLog())
                 if (d.kind == Drawn::Box)
                     boxes.push_back(d);
             // Boxes are logged when they close, so the inner one comes first and begins at its
             // own text.
             ASSERT_EQ(boxes.size(), 2u);
             EXPECT_EQ(boxes[0].x, at(e, "Inner ").x);
             EXPECT_EQ(boxes[1].x, at(e, "Outer ").x);
         }},
        {"a line ending in NewLine moves once",
         {"A B{/NewLine}", "C", "D E", "F"},
         [&](const TPrintReport &e) { EXPECT_EQ(at(e, "C").y - at(e, "A ").y, at(e, "F").y - at(e, "D ").y); }},
        {"collected header lines get a new line only after plain text",
         {"{/PHStart}", "Line1", "Line2{/BoldStart}", "Line3", "{/PHEnd}", "Body"},
         [&](const TPrintReport &e) {
             // Line1 is plain text and pushes Line2 down. Line2 ends in a tag, so Line3 continues
             // beside it and is already bold.
             EXPECT_GT(at(e, "Line2").y, at(e, "Line1").y);
             EXPECT_EQ(at(e, "Line3").y, at(e, "Line2").y);
             EXPECT_EQ(at(e, "Line3").style, TextMeasurer::Bold);
             EXPECT_GT(at(e, "Body").y, at(e, "Line3").y);
         }},
        {"a Terminal run reads its high bytes as code page 437",
         {QStringLiteral("{/FontStart FontName = Terminal; FontSize = 9}\u00C4\u00C4\u00B3")},
         [&](const TPrintReport &e) { at(e, "\u2500\u2500\u2502"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Every case gets a fresh writer and engine, so a font or a table left open by one cannot
        // change the next.
        auto writer = Writer("syntax.pdf");
        TPrintReport engine(writer.get());
        Run(engine, c.lines);
        c.check(engine);
    }
}

// Pins the exact text of the spool, with its line numbers, for a report with a page break in its
// markup and for a report of one page.
TEST_F(PrintReportTest, SpoolText)
{
    const auto spool = [](const TPrintReport &e) {
        // Read while the engine still exists, as it removes its own spool when it is destroyed.
        QFile f(e.SpoolFileName());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    };
    {
        auto writer = Writer("small.pdf");
        TPrintReport engine(writer.get());
        engine.BeginReport(false);
        // The margin reaches the spool as a tag with a line number of its own, so it is stored in
        // its place between the other lines.
        engine.SetLeftMargin(0.5f);
        engine.AddLine("Hello world");
        engine.AddLine("{/NEWPAGE}");
        engine.AddLine("Second");
        engine.SetDrawLog(true);
        engine.Print();
        // A markup page end writes no marks but counts as a page.
        EXPECT_EQ(spool(engine), QStringLiteral("1\u00BF{/NEWPAGE}\n2\u00BF{/LEFTMARGIN VALUE = 0.5}\n3\u00BFHello world\n"
                                                "4\u00BF{/NEWPAGE}\n5\u00BFSecond\n"));
        EXPECT_EQ(engine.PageCount(), 2);
        ASSERT_NE(Find(engine, "Second"), nullptr);
        EXPECT_EQ(Find(engine, "Second")->sheet, 2);
    }
    {
        auto writer = Writer("one.pdf");
        TPrintReport engine(writer.get());
        engine.BeginReport(false);
        engine.PrintPageNumbers = true;
        engine.AddLine("Only line");
        engine.SetDrawLog(true);
        engine.Print();
        // Page numbers are on, yet a report of a single page gets no number, neither as a mark in
        // the spool nor as text on the sheet.
        EXPECT_EQ(spool(engine), QStringLiteral("1\u00BF{/NEWPAGE}\n2\u00BFOnly line\n"));
        EXPECT_EQ(engine.PageCount(), 1);
        for (const QString &t : Texts(engine, 1))
            EXPECT_FALSE(t.startsWith("Page")) << t.toStdString();
    }
}

// Nothing is printed here. The engine works out its layout while the lines are added, and
// CurrentGeometry shows the state after each call.
TEST_F(PrintReportTest, GeometryAtTheEdges)
{
    auto writer = Writer("geometry.pdf");
    const struct
    {
        const char *why;
        float left, top;
        int expectLeft, expectTop;
    } margins[] = {
        {"under 0.15 inch", 0.1f, 0.25f, 0, 60},
        {"at 0.15 inch", 0.15f, 0.5f, 0, 60},
        {"above", 0.65f, 0.8f, 150, 150},
    };
    // The expected values agree with (left - 0.15) * 300, so 0.65 gives 150 and anything up to
    // 0.15 gives 0. For the top they agree with (top - 0.3) * 300: 0.8 gives 150 and 0.5 gives 60,
    // and 0.25 gives 60 as well.
    for (const auto &m : margins) {
        TPrintReport engine(writer.get());
        engine.BeginReport(false);
        engine.SetLeftMargin(m.left);
        engine.SetTopMargin(m.top);
        const auto g = engine.CurrentGeometry();
        EXPECT_EQ(g.left, m.expectLeft) << m.why;
        EXPECT_EQ(g.x, m.expectLeft) << m.why;
        EXPECT_EQ(g.top, m.expectTop) << m.why;
        EXPECT_EQ(g.y, m.expectTop) << m.why;
    }

    // The table's left edge: centred in the page less 5 %, clamped to the left margin.
    const struct
    {
        float left;
        int width;
        int expect;
    } tables[] = {
        {0.1f, 1650, (2479 - 124) / 2 - 825}, {0.65f, 1650, (2479 - 124) / 2 + 150 - 825},
        {0.1f, 2470, 0},                      {0.65f, 2400, 150},
    };
    // Five percent of 2479 is 124, so the centre is 2355 / 2 = 1177 and a table of 1650 begins at
    // 1177 - 825 = 352, or at 502 with the margin of 150. A width of 2470 would give -58 and is
    // held at 0; 2400 with the margin would give 127 and is held at 150.
    for (const auto &t : tables) {
        TPrintReport engine(writer.get());
        engine.BeginReport(false);
        engine.SetLeftMargin(t.left);
        // The expected values above are built on this width, so another paper ends the test here.
        ASSERT_EQ(engine.CurrentGeometry().pageWidth, 2479);   // A4 at 300 dots per inch
        engine.AddLine(QStringLiteral("{/THStart Tablewidth = %1}{/THEnd}").arg(t.width));
        EXPECT_EQ(engine.CurrentGeometry().tableLeft, t.expect) << t.width;
    }

    // IsPageFull and the row fit, with and without a page footer.
    for (bool footer : {false, true}) {
        SCOPED_TRACE(footer ? "with page footer" : "without page footer");
        TPrintReport engine(writer.get());
        engine.BeginReport(false);
        engine.SetTopMargin(0.5f);
        // Only the flag is set and no footer lines are given. The space kept free for a footer is
        // the height of the page header, so a header is needed in both rounds.
        engine.HasPageFooter = footer;
        engine.AddLine("{/PHStart}");
        engine.AddLine("Heading");
        engine.AddLine("{/PHEnd}");
        engine.AddLine(Header + "{/TCOL}{/TCOLEND}{/THEND}");
        engine.AddLine("{/TableStart}");
        // Holds the position before the latest row. Together with the position after it, this pins
        // the limit from both sides: the last row crossed it and the one before did not.
        int previous = engine.CurrentGeometry().y;
        while (!engine.IsPageFull()) {
            previous = engine.CurrentGeometry().y;
            engine.AddLine("{/TRSTART}{/TD Value = x}{/TD Value = 1}{/TREND}");
            // The page must be reported full before it breaks. This also ends the loop should
            // IsPageFull never become true.
            ASSERT_EQ(engine.PageNo, 0);
        }
        auto g = engine.CurrentGeometry();
        ASSERT_GT(g.pageHeaderHeight, 0);
        // IsPageFull keeps free a tenth of the bottom, the footer if there is one, one more row
        // and 10 pixels. With a bottom of 3000, a header of 100 and rows of 50 that is 300 + 50 +
        // 10 = 360, or 460 with a footer.
        const int reserve = qRound(0.1 * g.bottom) + (footer ? g.pageHeaderHeight : 0) + g.rowHeight + 10;
        EXPECT_GT(g.y, g.bottom - reserve);
        EXPECT_LE(previous, g.bottom - reserve);

        // Rows still go onto the page after IsPageFull says yes; the engine's own limit lies
        // further down and is found in the same way.
        while (!engine.PageBreakPending) {
            previous = engine.CurrentGeometry().y;
            engine.AddLine("{/TRSTART}{/TD Value = x}{/TD Value = 1}{/TREND}");
            ASSERT_EQ(engine.PageNo, 0);
        }
        g = engine.CurrentGeometry();
        // With the same example figures the limit is 3000 - 100 = 2900 with a footer and 3000 -
        // 300 = 2700 without one. Here the footer replaces the tenth and is not added to it.
        const int limit = footer ? g.bottom - g.pageHeaderHeight : g.bottom - qRound(0.1 * g.bottom);
        EXPECT_GT(g.y, limit);
        EXPECT_LE(previous, limit);
        // Crossing the limit only sets PageBreakPending. The page ends when the next line arrives,
        // so a report that stops exactly there gets no empty page.
        engine.AddLine("{/TRSTART}{/TD Value = x}{/TD Value = 1}{/TREND}");
        EXPECT_EQ(engine.PageNo, 1);   // the pending break ended the page
        EXPECT_FALSE(engine.PageBreakPending);
    }
}

// Covers the two keys for page numbers: the first number to print, and whether the total is left
// out.
TEST_F(PrintReportTest, PageNumbersFromTheConfiguration)
{
    const struct
    {
        const char *start;        // nullptr: key missing
        const char *onlyNumber;
        int sheet;
        // The number shown is start + sheet - 1, so 5 on sheet 3 gives 7. The total stays the real
        // count of 7 pages, even for a start of 5, and a start that is no number counts as 1. The
        // switch is accepted in capitals and in small letters.
        const char *text;
    } cases[] = {
        {nullptr, "", 3, "Page : 3 of 7"},
        {"5", "", 1, "Page : 5 of 7"},
        {"abc", "", 1, "Page : 1 of 7"},
        {nullptr, "TRUE", 3, "Page : 3"},
        {"5", "true", 3, "Page : 7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Removes the keys of the round before; otherwise a start of 5 would still be there in a
        // case that needs the key to be missing.
        QFile::remove(Path("Korvex.INI"));
        if (c.start)
            WriteIniValue(Folder(), KorvexIniKey::StartingPageNo, c.start);
        WriteIniValue(Folder(), KorvexIniKey::PrintOnlyPageNo, c.onlyNumber);
        auto writer = Writer("numbers.pdf");
        TPrintReport engine(writer.get());
        engine.BeginReport(false);
        engine.PrintPageNumbers = true;
        // PageNo counts finished pages and is 0 on the first one, so the loop stops on page 7 and
        // the last line lands there.
        for (int i = 0; engine.PageNo < 6; ++i)
            engine.AddLine(QStringLiteral("Line %1").arg(i));
        engine.AddLine("Last line");
        engine.SetDrawLog(true);
        engine.Print();
        ASSERT_EQ(engine.PageCount(), 7);
        // The search is limited to one sheet, because the same number on another sheet would prove
        // nothing.
        EXPECT_NE(Find(engine, QString::fromUtf8(c.text), c.sheet), nullptr) << Texts(engine, c.sheet).join('|').toStdString();
    }
}

// A page number inside the page header is drawn with the header on every sheet, also on the sheet the report footer
// is moved to, instead of starting the header again from within itself; with page numbers on, the footer's number on
// every sheet, the last one too, agrees with the header's.
TEST_F(PrintReportTest, PageNumberInsideThePageHeader)
{
    // All four combinations, since the number in the header must not depend on PrintPageNumbers
    // nor on where the report footer goes.
    for (bool numbers : {true, false})
        for (bool footerOnNewSheet : {false, true}) {
            SCOPED_TRACE(footerOnNewSheet ? "report footer on a sheet of its own" : "no report footer");
            SCOPED_TRACE(numbers ? "page numbers on" : "page numbers off");
            auto writer = Writer("header-number.pdf");
            TPrintReport engine(writer.get());
            engine.BeginReport(false);
            engine.PrintPageNumbers = numbers;
            engine.AddLine("{/PHStart}");
            engine.AddLine("Statement {/PAGENO}");
            engine.AddLine("{/PHEnd}");
            // Stops once two pages are finished, so at least three sheets carry the header.
            for (int i = 0; engine.PageNo < 2; ++i)
                engine.AddLine(QStringLiteral("Line %1").arg(i));
            engine.AddLine("Last line");
            if (footerOnNewSheet) {
                // Fills the page up to the point where IsPageFull answers yes, so that the eight
                // footer lines no longer fit and move to a new sheet.
                while (!engine.IsPageFull())
                    engine.AddLine("Filler");
                engine.AddLine("{/RFStart}");
                for (int i = 0; i < 8; ++i)
                    engine.AddLine(QStringLiteral("Closing %1").arg(i));
                engine.AddLine("{/RFEnd}");
            }
            engine.SetDrawLog(true);
            engine.Print();
            ASSERT_GE(engine.PageCount(), 3);
            // Taken from the engine, because the footer's sheet changes the total and both numbers
            // have to include it.
            const int pages = engine.PageCount();
            for (int sheet = 1; sheet <= pages; ++sheet) {
                const QString texts = Texts(engine, sheet).join('|');
                // The header writes "Page No: 1 of 3" and the footer "Page : 1 of 3". The
                // different wording lets the log tell the two apart.
                EXPECT_NE(Find(engine, QStringLiteral("Page No: %1 of %2").arg(sheet).arg(pages), sheet), nullptr)
                    << sheet << ": " << texts.toStdString();
                // Compares presence with the switch, so a footer number that shows up although
                // numbers are off fails as well.
                EXPECT_EQ(Find(engine, QStringLiteral("Page : %1 of %2").arg(sheet).arg(pages), sheet) != nullptr,
                          numbers)
                    << sheet << ": " << texts.toStdString();
            }
        }
}

// Bad values are reported while the lines are being added, not first at the print. The later
// blocks cover input that converts, errors that only come up while printing, and tags that are
// passed over.
TEST_F(PrintReportTest, BadInputStopsThePrintAndRemovesTheSpool)
{
    // One named column; with the empty TCOL added below, a third cell in a row is one too many.
    const QString oneColumn = QStringLiteral("{/THStart Tablewidth = 1000}{/TCOL Width = 500; Align = Left; Value = A}");
    const struct
    {
        QStringList lines;
        const char *message;
        bool listError;
    } cases[] = {
        {{"{/FontStart FontSize = x}"}, "Invalid value \"X\" for FONTSIZE in FONTSTART", false},
        {{"{/THStart Tablewidth = 1000}{/TCOL Width = 1.5; Value = A}{/TCOLEND}{/THEND}", "{/TableStart}"},
         "Invalid value \"1.5\" for WIDTH in TCOL", false},
        {{"{/HLineStart Thickness = thin}"}, "Invalid value \"THIN\" for THICKNESS in HLINESTART", false},
        {{"{/FontStart FontColor = clPink}"}, "Invalid value \"clPink\" for FONTCOLOR in FONTSTART", false},
        {{"{/ColourEnd}"}, "Invalid value \"\" for COLOUR in COLOUREND", false},
        {{"{/ColourStart clRed}"}, "Invalid value \"CLRED}\" for COLOUR in COLOURSTART", false},
        {{oneColumn + "{/TCOL}{/TCOLEND}{/THEND}", "{/TableStart}",
          "{/TRSTART}{/TD Value = 1}{/TD Value = 2}{/TD Value = 3}{/TREND}"},
         "Too many cells in table row", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        auto writer = Writer("bad.pdf");
        TPrintReport engine(writer.get());
        engine.BeginReport(false);
        // The name is fetched first, because the file is expected to be gone after the error.
        const QString spool = engine.SpoolFileName();
        ASSERT_TRUE(QFile::exists(spool));
        QString message;
        bool listError = false;
        // If no line throws, the message stays empty and the first check below fails. The flag
        // tells the two kinds of error apart, as a message alone would not.
        try {
            for (const QString &line : c.lines)
                engine.AddLine(line);
        } catch (const EListError &e) {
            message = e.Message();
            listError = true;
        } catch (const EConvertError &e) {
            message = e.Message();
        }
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        EXPECT_EQ(listError, c.listError);
        EXPECT_FALSE(QFile::exists(spool));
        // The engine itself is still there, but its spool is not, so a later Print has to report
        // that and must not print half a report.
        EXPECT_THROW(engine.Print(), EInOutError);   // nothing left to print
    }

    // Seven characters of a colour name convert.
    {
        auto writer = Writer("colour.pdf");
        TPrintReport engine(writer.get());
        EXPECT_NO_THROW(Run(engine, {"{/ColourStart clBlack}dark{/ColourEnd}"}));
    }

    // An error while rendering ends the painter begun on the device.
    {
        QFile f(Path("foreign.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A spool written by hand, with a bad tag in its third line that no AddLine has seen. The
        // literal is split before the word because its first letters are hexadecimal digits and
        // would be read as part of the escape.
        f.write("1\xC2\xBF{/NEWPAGE}\n2\xC2\xBF" "before\n3\xC2\xBF{/FontStart FontSize = x}\n");
        f.close();
        auto writer = Writer("render.pdf");
        {
            TPrintReport engine(writer.get());
            engine.UseSpoolFile(Path("foreign.txt"));
            EXPECT_THROW(engine.Print(), EConvertError);
            // A paint device takes one painter at a time, so begin succeeds only if the engine has
            // ended its own. The engine is still alive here, so its destructor cannot have done
            // it.
            QPainter painter;
            EXPECT_TRUE(painter.begin(writer.get()));
            painter.end();
        }
        EXPECT_TRUE(QFile::exists(Path("foreign.txt")));   // a spool the engine did not make stays
    }

    // Unknown tags and end tags without their start are ignored.
    {
        auto writer = Writer("ignored.pdf");
        TPrintReport engine(writer.get());
        EXPECT_NO_THROW(Run(engine, {"{/Frobnicate Value = 1}A", "{/HLineEnd}{/VLineEnd}{/BoxEnd}{/PHEnd}B"}));
        EXPECT_NE(Find(engine, "A"), nullptr);
        EXPECT_NE(Find(engine, "B"), nullptr);
        // Only text may be in the log: an end tag without its start must not draw a line or a box.
        for (const auto &d : engine.DrawLog())
            EXPECT_EQ(d.kind, Drawn::Text);
    }
}

TEST_F(PrintReportTest, AnUnwritableWorkingFolderIsNamed)
{
    // A plain file stands where the folder would have to be, so nothing can be created below it.
    QFile blocker(Path("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The present values are copied and only the program path is changed, so the failure can come
    // from nothing else.
    CurrentValues values = Current();
    values.ProgramPath = Path("blocked") + "/BIN/";
    SetCurrent(values);
    auto writer = Writer("none.pdf");
    TPrintReport engine(writer.get());
    try {
        engine.BeginReport(false);
        // Reached only when BeginReport did not throw; without it the test would pass in silence.
        ADD_FAILURE() << "the spool was made";
    } catch (const EInOutError &e) {
        // The message shows the path as the platform writes it, so the expected one is converted
        // too.
        EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(Path("blocked") + "/BIN/"))) << e.Message().toStdString();
    }
}
