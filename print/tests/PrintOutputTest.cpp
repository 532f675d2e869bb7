// Whole printouts: golden PDF text and pictures, page ranges, saved files, the preview, and the spools.
#include "PrintFixture.h"
#include "StatementReport.h"

#include "testing/PrintGolden.h"

#include <QDir>
#include <QFile>

namespace {

using namespace PrintSamples;

// The file without its last line, as the print-from-file window hands a saved report to an engine.
void CopyWithoutTrailer(const QString &from, const QString &to)
{
    QFile in(from);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    // The last newline goes first, so that lastIndexOf finds the one in front of the trailer:
    // "1\n2\ntrailer\n" becomes "1\n2\n". A file of a single line would come out empty, as
    // lastIndexOf then gives -1 and the length becomes 0.
    bytes.chop(1);
    bytes.truncate(bytes.lastIndexOf('\n') + 1);
    QFile out(to);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

} // namespace

class PrintOutputTest : public PrintFixture
{
};

// Checks the same print twice: first through the draw log, sheet by sheet, then through the
// finished PDF once the engine is gone.
TEST_F(PrintOutputTest, ThreePageStatementMatchesItsGoldens)
{
    // Declared outside the block because the engine is given a bare pointer to it, so the writer
    // has to outlive the engine.
    auto writer = Writer("statement.pdf");
    {
        TPrintReport engine(writer.get());
        Statement(engine, 3, false);
        // Switched on before Print, since Joined and the loop over DrawLog below read what that
        // print recorded.
        engine.SetDrawLog(true);
        engine.Print();
        ASSERT_EQ(engine.PageCount(), 3);
        ASSERT_EQ(Sheets(engine), 3);
        for (int sheet = 1; sheet <= 3; ++sheet) {
            SCOPED_TRACE(sheet);
            const QString texts = Joined(engine, sheet);
            // Page header, then the repeated table header, at the top of every page.
            EXPECT_TRUE(texts.startsWith("Korvex Trading Stock statement as on 04/03/2026 Code Item Quantity Amount I"))
                << texts.toStdString();
            EXPECT_TRUE(texts.contains("Goods once sold are not taken back"));
            EXPECT_TRUE(texts.contains(QStringLiteral("Page : %1 of 3").arg(sheet)));
            EXPECT_TRUE(texts.contains(Logo()));
            // One comparison covers both directions: the closing text must be on sheet 3 and must
            // be missing from sheets 1 and 2.
            EXPECT_EQ(texts.contains("End of statement"), sheet == 3);
        }
        // The rows follow on without a gap or a repeat.
        QStringList codes;
        // Collects the item codes over all sheets in the order they were drawn. The prefix I0
        // keeps out the column title Item, which also begins with an I.
        for (const auto &d : engine.DrawLog())
            if (d.text.trimmed().startsWith("I0"))
                codes << d.text.trimmed();
        // The index is padded to three digits: i = 0 expects I001 and i = 9 expects I010, so a row
        // lost or repeated at a page break shifts every later code and fails.
        for (int i = 0; i < codes.size(); ++i)
            EXPECT_EQ(codes[i], QStringLiteral("I%1").arg(i + 1, 3, 10, QLatin1Char('0')));
    }
    const QString pdf = Path("statement.pdf");
    EXPECT_TRUE(PrintGolden::PdfMatches(pdf, PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "statement.txt")));
    EXPECT_TRUE(PrintGolden::PngNotFlat(PrintGolden::PagePng(pdf, 1, "statement-page1")));
}

// The body ends on sheet 1 and the whole footer moves to sheet 2, directly under the repeated page
// header. The preview of the same sample stays at one page, see
// AReportFooterThatDoesNotFitIsNotShown.
TEST_F(PrintOutputTest, ATooTallReportFooterGetsAPageOfItsOwn)
{
    auto writer = Writer("footer.pdf");
    TPrintReport engine(writer.get());
    TooTallReportFooter(engine, false);
    engine.SetDrawLog(true);
    engine.Print();
    ASSERT_EQ(Sheets(engine), 2);
    EXPECT_FALSE(Joined(engine, 1).contains("Note"));
    EXPECT_TRUE(Joined(engine, 1).endsWith("Body 60"));
    EXPECT_TRUE(Joined(engine, 2).startsWith("Korvex Trading Note 1 Note 2"));
    EXPECT_TRUE(Joined(engine, 2).endsWith("Note 100"));
}

TEST_F(PrintOutputTest, PageRangesOfASavedReport)
{
    {
        // This engine only saves the report. The prints below are made by fresh engines that know
        // nothing but the copied file.
        auto writer = Writer("five.pdf");
        TPrintReport engine(writer.get());
        FivePages(engine, true);
        engine.SaveToFile(Path("five.txt"));
    }
    CopyWithoutTrailer(Path("five.txt"), Path("five-spool.txt"));
    // Pages hold 15 rows, so page 3 ends with I045 and I046 would belong to page 4. The two ranges
    // differ in their last sheet: for 2 to 3 it carries the page footer, the page number and the
    // closing text, for 1 to 2 it has none of them.
    const struct
    {
        int first, last;
        QStringList lastSheetHas, lastSheetLacks;
        QString firstSheetNumber;
    } cases[] = {
        {2, 3, {"End of statement", "Goods once", "Page : 3 of 5", "I045"}, {"I046"}, "Page : 2 of 5"},
        {1, 2, {"I030"}, {"Goods once", "Page : 2 of 5", "End of statement", "I031"}, "Page : 1 of 5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        auto writer = Writer("range.pdf");
        TPrintReport engine(writer.get());
        engine.UseSpoolFile(Path("five-spool.txt"));
        // Set by hand, because a saved report keeps this flag in its trailer and the copy has
        // none.
        engine.PrintPageNumbers = true;
        engine.SetDrawLog(true);
        engine.PrintPages(c.first, c.last);
        // Sheets are counted within the print, not within the report: for the range 2 to 3, sheet
        // 1 is page 2 and sheet 2 is page 3.
        ASSERT_EQ(Sheets(engine), 2);
        const QString first = Joined(engine, 1), last = Joined(engine, 2);
        EXPECT_TRUE(first.startsWith("Korvex Trading Stock statement")) << first.toStdString();
        EXPECT_TRUE(last.startsWith("Korvex Trading Stock statement")) << last.toStdString();
        // The first row of page n is (n - 1) * 15 + 1, so a range starting at page 2 must begin
        // with I016.
        EXPECT_TRUE(first.contains(QStringLiteral("I%1").arg((c.first - 1) * 15 + 1, 3, 10, QLatin1Char('0'))));
        EXPECT_TRUE(first.contains(c.firstSheetNumber));
        EXPECT_TRUE(first.contains("Goods once"));
        for (const QString &t : c.lastSheetHas)
            EXPECT_TRUE(last.contains(t)) << t.toStdString();
        for (const QString &t : c.lastSheetLacks)
            EXPECT_FALSE(last.contains(t)) << t.toStdString();
    }
}

// Two parts: the exact bytes of a small saved file for each combination of flags, then one
// statement printed directly, printed from its saved file and previewed from it, with the same
// texts expected each time.
TEST_F(PrintOutputTest, SavedFilesCarryTheirFlagsAndPrintAsTheDirectPrint)
{
    // The bytes C2 BF and C2 B6 are U+00BF and U+00B6 in UTF-8. The first stands for page numbers
    // and the second for the logo, in that order when both are on.
    const struct
    {
        bool numbers, logo;
        QByteArray trailer;
    } trailers[] = {
        {false, false, "printreportfile savedsuccessfully \n"},
        {true, false, "printreportfile savedsuccessfully \xC2\xBF\n"},
        {false, true, "printreportfile savedsuccessfully \xC2\xB6\n"},
        {true, true, "printreportfile savedsuccessfully \xC2\xBF\xC2\xB6\n"},
    };
    for (const auto &t : trailers) {
        auto writer = Writer("saved.pdf");
        TPrintReport engine(writer.get());
        engine.BeginReport(true);
        engine.AddLine("Saved line");
        // Both flags are set after the line was added and must still reach the trailer.
        engine.PrintPageNumbers = t.numbers;
        engine.PrintLogo = t.logo;
        engine.SaveToFile(Path("saved.txt"));
        QFile f(Path("saved.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The whole file is compared. Each report line is its number, U+00BF and the text, and the
        // first one is the page start that nobody added by hand.
        EXPECT_EQ(f.readAll(), QByteArray("1\xC2\xBF{/NEWPAGE}\n2\xC2\xBFSaved line\n") + t.trailer);
    }

    // The texts of each sheet of the direct print, with sheet n at index n - 1. Both later
    // comparisons are made against it.
    std::vector<QStringList> direct;
    {
        auto writer = Writer("direct.pdf");
        TPrintReport engine(writer.get());
        Statement(engine, 3, false);
        engine.SetDrawLog(true);
        engine.Print();
        for (int sheet = 1; sheet <= Sheets(engine); ++sheet)
            direct.push_back(Texts(engine, sheet));
    }
    // Stops the test here if a sheet is missing, because the loops below index direct without
    // checking its size.
    ASSERT_EQ(direct.size(), 3u);
    {
        auto writer = Writer("tosave.pdf");
        TPrintReport engine(writer.get());
        Statement(engine, 3, true);
        engine.SaveToFile(Path("statement-saved.txt"));
    }
    CopyWithoutTrailer(Path("statement-saved.txt"), Path("statement-spool.txt"));
    {
        auto writer = Writer("fromfile.pdf");
        TPrintReport engine(writer.get());
        engine.UseSpoolFile(Path("statement-spool.txt"));
        engine.PrintPageNumbers = engine.PrintLogo = true;
        engine.SetDrawLog(true);
        engine.PrintPages(1, 3);
        ASSERT_EQ(Sheets(engine), 3);
        // Compared in drawing order. The separator shows where each text ends, so the same letters
        // cut into different pieces do not pass as equal.
        for (int sheet = 1; sheet <= 3; ++sheet)
            EXPECT_EQ(Texts(engine, sheet).join('|').toStdString(), direct[size_t(sheet - 1)].join('|').toStdString()) << sheet;
    }
    {
        auto writer = Writer("preview.pdf");
        TPrintReport engine(writer.get());
        engine.UseSpoolFile(Path("statement-spool.txt"));
        engine.PrintPageNumbers = engine.PrintLogo = true;
        std::vector<QStringList> shown;
        // The presenter is static and the lambda refers to locals of this block, so it is taken
        // away again right after PreviewSpool.
        TPrintReport::SetPreviewPresenter([&](TPrintReport &preview) {
            for (int page = 1; page <= preview.PageCount(); ++page) {
                // Each rendering starts with an empty log, so that Texts returns this one drawing
                // of the page and nothing recorded before it.
                preview.ClearDrawLog();
                QImage image;
                preview.RenderPreviewPage(page, image);
                EXPECT_TRUE(PrintGolden::NotFlat(image));
                shown.push_back(Texts(preview, page));
            }
        });
        engine.SetDrawLog(true);
        engine.PreviewSpool();
        TPrintReport::SetPreviewPresenter(nullptr);
        ASSERT_EQ(shown.size(), 3u);
        for (size_t i = 0; i < shown.size(); ++i) {
            // Both lists are sorted, so the preview may draw in another order than the print. A
            // text missing or drawn twice still makes them differ.
            QStringList a = shown[i], b = direct[i];
            a.sort();
            b.sort();
            EXPECT_EQ(a.join('|').toStdString(), b.join('|').toStdString()) << i + 1;
        }
    }
}

// Drives the preview's page functions without a window. Each returns an empty string when the page
// changed and otherwise the message for the user, which begins with a blank; after a refusal the
// page stays.
TEST_F(PrintOutputTest, PreviewNavigation)
{
    auto writer = Writer("nav.pdf");
    TPrintReport engine(writer.get());
    FivePages(engine, true);
    int presented = 0;
    TPrintReport::SetPreviewPresenter([&](TPrintReport &preview) {
        ++presented;
        EXPECT_EQ(preview.PageCount(), 5);
        // The position counts from 0 while page numbers count from 1, so page 5 is position 4
        // further down.
        EXPECT_EQ(preview.PreviewPosition(), 0);
    });
    engine.SetDrawLog(true);
    engine.Preview();
    TPrintReport::SetPreviewPresenter(nullptr);
    EXPECT_EQ(presented, 1);

    const QSize page = engine.PreviewPageSize();
    // The paper is 2479 pixels wide at 300 dots per inch and the preview shows it at 108, which
    // gives 892.44, rounded to 892.
    EXPECT_EQ(page.width(), qRound(108.0 * 2479 / 300));
    // The picture is larger than the page: a tenth is added to the width, here 892 + 89 = 981, and
    // a fifth to the height.
    EXPECT_EQ(engine.PreviewImage().size(), QSize(page.width() + qRound(page.width() / 10.0),
                                                  page.height() + qRound(0.2 * page.height())));
    EXPECT_TRUE(PrintGolden::NotFlat(engine.PreviewImage()));
    const QString pictures = QDir(QCoreApplication::applicationDirPath()).filePath("print-png");
    ASSERT_TRUE(QDir().mkpath(pictures));
    EXPECT_TRUE(engine.PreviewImage().save(QDir(pictures).filePath("preview-page1.png")));

    // True when the log of the page begins with page header, table header and that page's first
    // row, for page 3 I031. The log has to be cleared before the step that leads to the page, or
    // an earlier drawing could answer for it.
    const auto headerOnTop = [&](int page) {
        return Joined(engine, page).startsWith(QStringLiteral("Korvex Trading Stock statement as on 04/03/2026 Code Item "
                                                              "Quantity Amount I%1")
                                                   .arg((page - 1) * 15 + 1, 3, 10, QLatin1Char('0')));
    };
    EXPECT_EQ(engine.FirstPageClick(), " This is the First Page");
    EXPECT_EQ(engine.PrevPageClick(), " This is the First Page");
    EXPECT_EQ(engine.GoToPageChange(1), " This is the Same Page");
    EXPECT_EQ(engine.NextPageClick(), "");
    engine.ClearDrawLog();
    EXPECT_EQ(engine.NextPageClick(), "");   // page 3 by Next
    EXPECT_TRUE(headerOnTop(3));
    EXPECT_EQ(engine.LastPageClick(), "");
    EXPECT_EQ(engine.PreviewPosition(), 4);
    EXPECT_EQ(engine.NextPageClick(), " This is the Last Page");
    EXPECT_EQ(engine.LastPageClick(), " This is the Last Page");
    EXPECT_TRUE(Joined(engine, 5).contains("End of statement"));
    // Goes from page 5 to page 4. Only the next step reaches page 3, and the log is cleared in
    // between.
    EXPECT_EQ(engine.PrevPageClick(), "");
    engine.ClearDrawLog();
    EXPECT_EQ(engine.PrevPageClick(), "");   // page 3 by Prev
    EXPECT_TRUE(headerOnTop(3));
    // Back to page 1, so that the list is tested with a jump over page 2.
    EXPECT_EQ(engine.GoToPageChange(1), "");
    engine.ClearDrawLog();
    EXPECT_EQ(engine.GoToPageChange(3), "");   // page 3 by the list
    EXPECT_TRUE(headerOnTop(3));
    EXPECT_EQ(engine.PreviewPosition(), 2);
}

// Both engines are alive at once and their calls alternate, so a shared spool would mix the two
// reports or lose one of them.
TEST_F(PrintOutputTest, EachEngineHasItsOwnSpool)
{
    // Reads the folder anew at each call, so the same lambda serves before and after the engines
    // are destroyed.
    const auto spools = [&] { return QDir(Folder()).entryList({"Preview*"}, QDir::Files); };
    auto writerA = Writer("a.pdf");
    auto writerB = Writer("b.pdf");
    auto a = std::make_unique<TPrintReport>(writerA.get());
    auto b = std::make_unique<TPrintReport>(writerB.get());
    a->BeginReport(false);
    b->BeginReport(false);
    a->AddLine("Report A");
    b->AddLine("Report B");
    EXPECT_NE(a->SpoolFileName(), b->SpoolFileName());
    EXPECT_EQ(QFileInfo(a->SpoolFileName()).absolutePath(), QFileInfo(Folder()).absoluteFilePath());
    EXPECT_EQ(spools().size(), 2);
    a->SetDrawLog(true);
    b->SetDrawLog(true);
    a->Print();
    b->Print();
    EXPECT_EQ(Joined(*a, 1), "Report A");
    EXPECT_EQ(Joined(*b, 1), "Report B");
    const QString bSpool = b->SpoolFileName();
    // Destroying one engine removes its own spool and must leave the other's, which is then the
    // only file left.
    a.reset();
    EXPECT_EQ(spools(), QStringList{QFileInfo(bSpool).fileName()});
    b.reset();
    EXPECT_TRUE(spools().isEmpty());
}
