// The print-format printout of the "Sales Docket" document of testing/docs: two rich-text formats saved by the
// print-format designer, "b.rtf" first so that their keys run the other way than their names, each with an SQL
// field of its own; the designer writes their templates into the installation's "BIN" folder, the templates'
// folder of a designer working in BIN.
#include "platform/ui/ProgramPrinter.h"
#include "reportdesign/USDDButtons.h"
#include "reportdesign/USDDReports.h"
#include "reportdesign/tests/PrintFormatFixture.h"
#include "reportdesign/tests/SddModelTexts.h"
#include "testing/PrintGolden.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the print-format report by two routes: TfrmSDDButtons called directly with template
// paths, whose page items are read back, and the TfrmSDDReports dialog worked by keys and mouse,
// whose PDF is read back. SetUp saves the formats through the base fixture and points the program
// printer at a temporary folder, where the first print run leaves job1.pdf. The tests share the
// templates in Bin() as their input, and some rewrite or delete one before printing. Scripted
// answers must be queued before OpenAndClickPrintFormats, because the questions come up during its
// last click.
class SDDPrintFormatTest : public PrintFormatTest
{
protected:
    void SetUp() override
    {
        PrintFormatTest::SetUp();
        ASSERT_TRUE(pdfs.isValid());
        SetProgramPrinterPdfFolder(pdfs.path());
        // The order of this list decides the keys: b.rtf is saved first and gets the lower one, so
        // a printout in key order would put it before a.rtf.
        const std::tuple<const char *, const char *, const char *, QStringList> formats[] = {
            {"b.rtf", "{\\rtf1\\ansi Bravo template\\par}", "select Z from U", {"Z"}},
            {"a.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Alpha \\b template\\b0  words\\par}",
             "select X,Y\r\nfrom T", {"X", "Y"}},
        };
        for (const auto &[name, layout, sql, columns] : formats) {
            auto f = NewFormat("PrintDoc", "SD", "Sales Docket");
            f->FormatName = name;
            f->LayoutText = layout;
            AddSql(*f, sql, columns);
            Save(*f);
            ids << f->DocTableId;
            // Overwritten in each round, so the value left is a.rtf's. The first test expects it
            // in the rows of both formats, which therefore need the same frame number.
            sqlFrame = f->SqlFields.front()->FrameNos.value(0);
        }
    }

    void TearDown() override
    {
        // The printer folder is a program-wide setting and must not outlast the temporary folder.
        // The window goes before the base class's teardown because it was opened on that company's
        // database.
        SetProgramPrinterPdfFolder(QString());
        window.reset();
        PrintFormatTest::TearDown();
    }

    QString Bin() { return TfrmSDDReports::TemplateFolder(fx->Installation().BinPath()); }

    // An empty folder means Bin(). Opening with WriteOnly truncates, so an existing template is
    // replaced whole, and the text is flushed when f is destroyed on return.
    void WriteTemplate(const QString &name, const QByteArray &text, const QString &folder = QString())
    {
        QFile f(QDir(folder.isEmpty() ? Bin() : folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Opens a new window, picks the document by typing, ticks the print box and clicks Button1. On
    // a second call the new window is made before the assignment destroys the old one. A failed
    // ASSERT returns from this helper only, so the calling test still has to check the messages
    // and the PDF.
    void OpenAndClickPrintFormats()
    {
        window = std::make_unique<TfrmSDDReports>(Db);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        auto *combo = window->findChild<QComboBox *>("cboTStruct");
        combo->setFocus();
        QTest::keyClicks(combo, "Sales Docket");
        ASSERT_EQ(combo->currentText(), "Sales Docket");
        auto *print = window->findChild<QCheckBox *>("chkPrint");
        // A QCheckBox reacts only over its indicator and label. The centre of a wide box may lie
        // beyond both, so the click goes near the left edge.
        QTest::mouseClick(print, Qt::LeftButton, {}, QPoint(6, print->height() / 2));
        ASSERT_TRUE(print->isChecked());
        QTest::mouseClick(window->findChild<QToolButton *>("Button1"), Qt::LeftButton);
    }

    QList<qint64> ids;   // b.rtf, a.rtf
    QString sqlFrame;
    std::unique_ptr<TfrmSDDReports> window;
    // Each test has a fixture object of its own and so a new folder: a job1.pdf found here was
    // printed by that test.
    QTemporaryDir pdfs;
};

TEST_F(SDDPrintFormatTest, EachFormatShowsItsFieldsSqlColumnsAndItsOwnTemplate)
{
    ASSERT_LT(ids[0], ids[1]);
    TfrmSDDButtons form(Db);
    form.TransId = "SD";
    form.TransDesc = "Sales Docket";
    form.PrintFormatReport({Bin() + "/a.rtf", Bin() + "/b.rtf"});
    QStringList placed = PlacedTexts(form);
    // The Fields Selected rows are dropped along with the headings and footers because they also
    // hold the document's own fields; their ends are checked separately below.
    placed.removeIf([](const QString &p) {
        return p.startsWith("SectionHeading") || p.startsWith("GroupFooter") || p.startsWith("Row:Fields Selected");
    });
    const QString frame = " (No: " + sqlFrame + ")";
    // a.rtf comes out as number 1 although its key is the higher one. Its SQL shows the text being
    // tidied: the comma gains a blank and the line break becomes one, so "select X,Y" and "from T"
    // print as "select X, Y from T ". Two columns share one DocSqlCol row.
    EXPECT_EQ(placed, (QStringList{
                          "GroupHeader:Sl No|1|Document Name|a.rtf|Type (TransId)|SD|Transaction Structure|Sales Docket",
                          "Row:a.rtf|select X, Y from T ",
                          "DocSqlCol:X|" + frame + "|Chr|Y|" + frame + "|Chr",
                          "GroupHeader:Sl No|2|Document Name|b.rtf|Type (TransId)|SD|Transaction Structure|Sales Docket",
                          "Row:b.rtf|select Z from U ",
                          "DocSqlCol:Z|" + frame + "|Chr",
                      }));
    // The fields a format prints are its document's fields and its SQL field's columns.
    const QStringList selected = PlacedTexts(form).filter("Row:Fields Selected");
    ASSERT_EQ(selected.size(), 2);
    EXPECT_TRUE(selected[0].contains("DocNo")) << selected[0].toStdString();
    EXPECT_TRUE(selected[0].endsWith("X, Y")) << selected[0].toStdString();
    EXPECT_TRUE(selected[1].endsWith(", Z")) << selected[1].toStdString();
    // Each template follows its own format's rows.
    QStringList order;
    for (const SddPage &page : form.Report()->Pages())
        for (const SddItem &item : page.items)
            if (item.kind == SddItem::RichText || item.text == "Print Format Template")
                order << item.text;
    // The items hold plain text without RTF codes. Of the two blanks after \b0 the first ends the
    // control word and the second is text, which gives "Alpha template words" with single blanks.
    EXPECT_EQ(order, (QStringList{"Print Format Template", "Alpha template words", "Print Format Template",
                                  "Bravo template"}));
}

TEST_F(SDDPrintFormatTest, ALongTemplateRunsOnOverPagesEndingSlicesAtLines)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    QStringList expected;
    for (int i = 1; i <= 120; ++i) {
        // The blank after \par ends the control word and is not text, so every line begins with
        // "Template". The last \par must not add an empty line, as expected holds exactly 120
        // entries.
        rtf += "Template line " + QByteArray::number(i) + "\\par ";
        expected << QString("Template line %1").arg(i);
    }
    WriteTemplate("b.rtf", rtf + "}");
    TfrmSDDButtons form(Db);
    form.TransId = "SD";
    form.PrintFormatReport({Bin() + "/a.rtf", Bin() + "/b.rtf"});
    QStringList lines;
    int slices = 0;
    // The lowest edge a slice may reach: the page height less the bottom margin and the footer.
    const qreal bottom = SddBandReport::PageHeight - SddBandReport::BottomMargin - SddBandReport::FooterHeight;
    for (const SddPage &page : form.Report()->Pages())
        for (const SddItem &item : page.items)
            if (item.kind == SddItem::RichText && item.text.startsWith("Template")) {
                ++slices;
                lines += item.text.split('\n');
                EXPECT_LE(item.rect.bottom(), bottom);
            }
    EXPECT_GE(slices, 2);
    // Equality of the joined slices shows that no line is lost, repeated or cut in two at a page
    // break.
    EXPECT_EQ(lines, expected);
}

TEST_F(SDDPrintFormatTest, PrintedFromTheDialogWithoutWarningsMatchesItsGolden)
{
    OpenAndClickPrintFormats();
    EXPECT_EQ(dialogs.texts(), QStringList{});
    const QString pdf = pdfs.filePath("job1.pdf");
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = PrintGolden::PdfText(pdf);
    // indexOf gives -1 for text that is not there, so a template missing from the PDF fails its
    // comparison below.
    const qsizetype alpha = text.indexOf("Alpha template words"), bravo = text.indexOf("Bravo template");
    EXPECT_GT(alpha, text.indexOf("a.rtf"));
    EXPECT_GT(bravo, text.indexOf("b.rtf"));
    EXPECT_GT(bravo, alpha);
    EXPECT_TRUE(PrintGolden::PdfMatches(pdf, PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "sdd_printformats_sd.txt")));
    EXPECT_TRUE(PrintGolden::NotFlat(QImage(PrintGolden::PagePng(pdf, 1, "sdd_printformats_sd"))));
}

TEST_F(SDDPrintFormatTest, AMissingTemplateIsAskedForAndANameWithFoldersIsNeverRead)
{
    ASSERT_TRUE(QFile::remove(Bin() + "/b.rtf"));
    const QString question = "Document b.rtf not exist in path " + Bin() + "/b.rtf. Do you want to select it instead?";
    // No: nothing prints.
    dialogs.answer(mrNo);
    OpenAndClickPrintFormats();
    EXPECT_EQ(dialogs.texts(), QStringList{question});
    EXPECT_FALSE(QFile::exists(pdfs.filePath("job1.pdf")));

    // Yes: the chosen file prints in its place, as text when it is not RTF.
    QTemporaryDir elsewhere;
    // The chooser's filter offers RTF files only, yet the scripted answer returns a .txt file in
    // order to reach the plain-text case.
    WriteTemplate("chosen.txt", "Plain chosen words", elsewhere.path());
    dialogs.clear();
    dialogs.answer(mrYes);
    dialogs.answerFile(elsewhere.filePath("chosen.txt"));
    OpenAndClickPrintFormats();
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[1].filter, "RichText Document|*.rtf;*.RTF");
    // The number is still 1 because the run answered with No printed no job.
    ASSERT_TRUE(QFile::exists(pdfs.filePath("job1.pdf")));
    const QString text = PrintGolden::PdfText(pdfs.filePath("job1.pdf"));
    EXPECT_TRUE(text.contains("Plain chosen words"));
    EXPECT_TRUE(text.contains("Alpha template words"));

    // A name that leaves the folder is asked for like a missing one, though the file is there.
    fx->Exec("update DOCTABLE set DocName = '../x.rtf' where DocTableid = :id", {{"id", ids[0]}});
    WriteTemplate("x.rtf", "{\\rtf1 Outside words\\par}", Bin() + "/..");
    dialogs.clear();
    dialogs.answer(mrNo);
    OpenAndClickPrintFormats();
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].startsWith("Document ../x.rtf not exist in path ")) << dialogs.texts()[0].toStdString();
    EXPECT_FALSE(QFile::exists(pdfs.filePath("job2.pdf")));

    // Either kind of slash is refused, and so are a name starting with two dots that has no
    // separator and a name with a control character, here a tab. A blank inside the name is
    // allowed.
    EXPECT_FALSE(TfrmSDDReports::IsBareFileName("a/b.rtf"));
    EXPECT_FALSE(TfrmSDDReports::IsBareFileName("a\\b.rtf"));
    EXPECT_FALSE(TfrmSDDReports::IsBareFileName("..rtf"));
    EXPECT_FALSE(TfrmSDDReports::IsBareFileName(QString("a") + QChar(9) + ".rtf"));
    EXPECT_TRUE(TfrmSDDReports::IsBareFileName("Sales Invoice.rtf"));
}

} // namespace
