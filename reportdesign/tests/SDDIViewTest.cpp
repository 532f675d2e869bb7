// The IView printouts and the change-request form of the solution-definition dialog, on a company whose IViews of
// a structure "IV" are written by the IView designer's save: "Stock List" with every section, "Plain View" without
// parameters and sub-totals, "Third View" with one column.
#include "platform/ScriptedDialogs.h"
#include "platform/ui/ProgramPrinter.h"
#include "reportdesign/USDDButtons.h"
#include "reportdesign/USDDReports.h"
#include "reportdesign/tests/SddModelTexts.h"
#include "testing/PrintGolden.h"
#include "testing/docs/IViewFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString Db = IViewFixture::DatabaseName;

// SetUp stores the three IViews through the designer's save. The tests then either build the host
// form directly with Printout and look at its bands, or run the dialog with OpenDialog, Choose and
// Click and read the PDFs it leaves in the temporary folder. Each PDF is found by its job number,
// so the order of clicks within a test matters.
class SDDIViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialogs.installAsService();
        fx = std::make_unique<IViewFixture>();
        ASSERT_TRUE(pdfs.isValid());
        // Set for each test here, as the dialog tests look for their output under this folder as
        // job1.pdf and onwards.
        SetProgramPrinterPdfFolder(pdfs.path());
        fx->Exec("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc) values (1, 'IV', 'IView Doc')");
        // The dialog tests choose no company or module. The footers and the change-request form
        // get those texts from this row.
        fx->Exec("insert into SDDINFO (COMPANY, MODULE, DOCNO, PREPBY, PROJECT, PROJECTINCHARGE) values "
                 "('Acme Traders', 'Stock', 'CR-7', 'Ann', 'Warehouse', 'Bob')");

        // The IViews are made in the order in which the dialog test expects their print jobs:
        // Stock List, Plain View, Third View. Each one has to be filled completely before it is
        // saved.
        IViewFixture::IView &stock = fx->NewIView("Stock List");
        stock.Report.TransId = "IV";
        stock.Report.Heading1 = "Stock Statement";
        stock.Report.Heading2 = "As on today";
        // Paper size 2 is printed as "80 Column" and orientation 2 as "Landscape".
        stock.Report.PaperSize = 2;
        stock.Report.Orientation = 2;
        stock.Report.FontName = "Arial";
        stock.Report.FontSize = 8;
        // The columns below keep a pointer to this statement while two more are added, so AddSql
        // must leave earlier ones where they are.
        TSQL &main = stock.AddSql("main", "select ITEM,QTY\r\nfrom STOCK where KIND = 'it''s'");
        stock.AddSql("more", "select RATE from RATES");
        // As a statement of the parameter kind it has to stay out of the SQL section and print
        // with the parameter Party instead.
        TSQL &partySql = stock.AddSql("parties", "select CODE from PARTY", IViewFixture::SqlKind::Parameter);
        // Twelve columns of width 100 are more than one line of the sample output takes, so it
        // breaks into eight and four.
        for (int i = 1; i <= 12; ++i) {
            TReportCol &c = stock.AddColumn(QString("C%1").arg(i), "Numeric", &main, 100);
            c.Hidden = "False";
            // "True" adds nothing to the attributes cell; "False", set on the first column below,
            // prints "No Zerooff".
            c.ZeroOff = "True";
        }
        // The first column gets all the attributes the test looks for, so its row can be compared
        // with that of C12, which has none.
        TReportCol &red = *stock.Columns.front();
        red.Color = "clRed";
        red.ZeroOff = "False";
        red.NoRepeat = "True";
        stock.AddParameter("FromDate", "Date/Time");
        // Party has a statement and FromDate has none, so one "SQL Text for" row is expected and
        // not two.
        stock.AddParameter("Party", "Character").ParamSQL = &partySql;
        // Just the first of the two sub-totals prints its balance, so both forms of the last cell
        // occur.
        stock.AddBlock("C1", "Item head", "Item foot").PrintBalance = "True";
        stock.AddBlock("C2", "Kind head", "Kind foot");
        fx->Save(stock);

        // Neither parameters nor blocks are added, so the two sections for them have to be left
        // out together with their headings.
        IViewFixture::IView &plain = fx->NewIView("Plain View");
        plain.Report.TransId = "IV";
        TSQL &plainSql = plain.AddSql("main", "select A from T");
        plain.AddColumn("A", "Character", &plainSql).Hidden = "False";
        plain.AddColumn("B", "Character", &plainSql).Hidden = "False";
        fx->Save(plain);

        IViewFixture::IView &third = fx->NewIView("Third View");
        third.Report.TransId = "IV";
        TSQL &thirdSql = third.AddSql("main", "select X from T");
        third.AddColumn("X", "Character", &thirdSql).Hidden = "False";
        fx->Save(third);
    }

    void TearDown() override
    {
        SetProgramPrinterPdfFolder(QString());
        // The dialog works on the fixture's database, so it goes first. Tests that never opened it
        // reset an empty pointer, which does nothing.
        window.reset();
        fx.reset();
    }

    QString IdOf(const QString &name)
    {
        // An unknown name finds no row, and value(0) then gives an empty string.
        return fx->Rows("select QueryMasterid from QUERYMASTER where QueryName = :n", {{"n", name}}).value(0);
    }

    // The host form of a structure IView run, its row numbers made as the dialog makes them.
    std::unique_ptr<TfrmSDDButtons> Printout(const QString &name)
    {
        // The dialog is needed just for the row numbers. They have to cover the count before
        // IViewReport runs, which is given the same n.
        TfrmSDDReports dialog(Db);
        const QString id = IdOf(name);
        const int n = dialog.CountIViewRows(id);
        dialog.EnsureRowNumbers(n);
        auto form = std::make_unique<TfrmSDDButtons>(Db);
        form->TransId = "IV";
        form->TransDesc = "IView Doc";
        form->Company = "Acme";
        form->Module = "Stock";
        form->IViewReport(id, n, "IV");
        return form;
    }

    static QStringList Placed(const TfrmSDDButtons &form) { return PlacedTexts(form); }

    void OpenDialog()
    {
        window = std::make_unique<TfrmSDDReports>(Db);
        window->show();
        // A failed ASSERT in a helper like this one ends the helper and not the test, which
        // carries on with its next line.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        auto *print = window->findChild<QCheckBox *>("chkPrint");
        // Near the left edge the click hits the box, even when the widget is wider than its label.
        QTest::mouseClick(print, Qt::LeftButton, {}, QPoint(6, print->height() / 2));
        ASSERT_TRUE(print->isChecked());
    }
    void Choose(const char *combo, const QString &text)
    {
        // The text is typed as a user would, and the check afterwards shows whether the box
        // settled on exactly that entry.
        auto *box = window->findChild<QComboBox *>(QString::fromLatin1(combo));
        box->setFocus();
        QTest::keyClicks(box, text);
        ASSERT_EQ(box->currentText(), text);
    }
    void Click(const char *button)
    {
        // The run is finished when the click returns, so the tests look for messages and PDFs
        // right after it.
        QTest::mouseClick(window->findChild<QToolButton *>(QString::fromLatin1(button)), Qt::LeftButton);
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<IViewFixture> fx;
    std::unique_ptr<TfrmSDDReports> window;
    QTemporaryDir pdfs;
};

TEST_F(SDDIViewTest, SectionsPrintTheirRowsUnderOneHeadingEach)
{
    auto form = Printout("Stock List");
    const QStringList placed = Placed(*form);
    // The heading shows the name in capitals, while the page footer checked further down has it in
    // small letters.
    EXPECT_TRUE(placed.contains("GroupHeader:1|Name|STOCK LIST"));
    EXPECT_TRUE(placed.contains("GroupHeader:|TStruct|IView Doc"));
    EXPECT_TRUE(placed.contains("GroupHeader:|Report Settings|Paper Size: 80 Column, Orientation: Landscape, Font: "
                                "Arial, Font Size: 8"));
    // Each heading once, in section order.
    QStringList headings;
    // Column titles are placed as SectionHeading bands too, but with several texts and so with a
    // "|". Leaving those out keeps the section titles, and mid(15) cuts off "SectionHeading:".
    for (const QString &p : placed)
        if (p.startsWith("SectionHeading:") && !p.contains('|'))
            headings << p.mid(15);
    EXPECT_EQ(headings, (QStringList{"The definitions for the above IView is further depicted as below :", "SQL",
                                     "Parameter Type Definition", "View Columns", "Totals"}));
    // The statement comes out on one line with a blank after the comma and one at its end,
    // followed by an empty third cell.
    EXPECT_TRUE(placed.contains("Row:1|select ITEM, QTY from STOCK where KIND = 'it''s' |"));
    EXPECT_TRUE(placed.contains("Row:2|select RATE from RATES |"));
    EXPECT_EQ(placed.filter("select CODE from PARTY").size(), 1);   // only as the parameter's SQL
    EXPECT_TRUE(placed.contains("Row:SQL Text for Party|select CODE from PARTY"));
    EXPECT_EQ(placed.filter("SQL Text for FromDate").size(), 0);
    // The type "Date/Time" is shortened to "Date", as "Numeric" is to "Num" in the column rows.
    EXPECT_TRUE(placed.contains("Row:FromDate|FromDate|Date|1||||False"));
    EXPECT_TRUE(placed.contains("Row:1|C1|C1|Num|100|0||Red, No Zerooff, No Repeat"));
    EXPECT_TRUE(placed.contains("Row:12|C12|C12|Num|100|0||"));
    EXPECT_TRUE(placed.contains("Row:1|C1|Item head|Item foot||||Print Balance "));
    EXPECT_TRUE(placed.contains("Row:2|C2|Kind head|Kind foot||||"));
    EXPECT_EQ(placed.last(), "GroupFooter:");

    // The page footer names the IView; the definitions start a page of their own.
    const QList<SddPage> &pages = form->Report()->Pages();
    // The next lines read pages 0 and 1, so the test has to stop here if there are fewer.
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(ItemTexts(pages[0].items).contains("Acme/Stock/stock list"));
    EXPECT_TRUE(ItemTexts(pages[1].items).contains("The definitions for the above IView is further depicted as below :"));

    // Without parameters and sub-totals the SQL section is followed by the columns.
    auto plain = Printout("Plain View");
    headings.clear();
    for (const QString &p : Placed(*plain))
        if (p.startsWith("SectionHeading:") && !p.contains('|'))
            headings << p.mid(15);
    EXPECT_EQ(headings, (QStringList{"The definitions for the above IView is further depicted as below :", "SQL",
                                     "View Columns"}));
}

TEST_F(SDDIViewTest, SampleOutputWrapsItsBoxesAtTheBreakWithMarkers)
{
    auto form = Printout("Stock List");
    // Points into the form's bands, so it can be used as long as the form lives.
    const SddBand *sample = nullptr;
    for (const TfrmSDDButtons::Placed &p : form->Bands())
        if (p.kind == "Sample")
            sample = &p.band;
    ASSERT_NE(sample, nullptr);
    QList<QPointF> headingBoxes;
    int cells = 0;
    QList<std::pair<QString, QPointF>> markers;
    for (const SddItem &item : sample->items) {
        // The box height separates the sample's boxes from any other boxes in the band. With all
        // columns 100 wide, heading boxes lie at 35, 135, 235 and so on, a multiple of 100 from
        // the left edge, while cells at 38, 138, 238 leave a remainder of 3. Other column widths
        // would break this test.
        if (item.kind == SddItem::Box && item.rect.height() == TfrmSDDButtons::SampleBoxHeight) {
            // heading boxes stand at the line's x; their cells 3 pixels to the right
            if (int(item.rect.x() - TfrmSDDButtons::SampleLeft) % 100 == 0)
                headingBoxes << item.rect.topLeft();
            else
                ++cells;
        }
        if (item.kind == SddItem::Text && (item.text == TfrmSDDButtons::MarkerOut || item.text == TfrmSDDButtons::MarkerIn))
            markers << std::pair{item.text, item.rect.topLeft()};
    }
    // Eight boxes fill the first line, from x 35 to 835, and the other four start again at 35. The
    // second line's top is 11 + 5 * 20 + 20 = 131: a heading box and four rows of cells, then a
    // gap of 20.
    QList<QPointF> expected;
    for (int i = 0; i < 8; ++i)
        expected << QPointF(35 + 100 * i, 11);
    for (int i = 0; i < 4; ++i)
        expected << QPointF(35 + 100 * i, 11 + 5 * 20 + 20);
    EXPECT_EQ(headingBoxes, expected);
    // Twelve columns with four rows of cells each.
    EXPECT_EQ(cells, 48);
    // The first marker stands just right of the eighth box, which ends at 835. The second stands
    // left of the line that goes on below.
    EXPECT_EQ(markers, (QList<std::pair<QString, QPointF>>{{TfrmSDDButtons::MarkerOut, QPointF(840, 105)},
                                                           {TfrmSDDButtons::MarkerIn, QPointF(10, 130)}}));
    // The second line's top, its heading box, 1 pixel, four rows of 20 and 10 pixels below: 242 in
    // all.
    EXPECT_EQ(sample->height, 131 + 20 + 1 + 80 + 10);
}

TEST_F(SDDIViewTest, SettingsTexts)
{
    // Blanks around a code or a font name do not count: " 3" is still the 132-column paper. An
    // empty paper size falls back to A4, while the other settings keep their label with nothing
    // after it.
    const std::tuple<const char *, const char *, const char *, const char *, const char *> cases[] = {
        {"2", "2", "Arial", "8", "Paper Size: 80 Column, Orientation: Landscape, Font: Arial, Font Size: 8"},
        {" 3", "1", " Verdana ", "10", "Paper Size: 132 Column, Orientation: Portrait, Font: Verdana, Font Size: 10"},
        {"", "", "", "", "Paper Size: A4, Orientation: , Font: , Font Size: "},
    };
    for (const auto &[paper, orientation, font, size, expected] : cases)
        EXPECT_EQ(TfrmSDDButtons::ReportSettingsText(paper, orientation, font, size), expected) << expected;
    // A leading blank and a small letter are accepted here, unlike in the field list, where a type
    // "c" leaves the cell blank.
    EXPECT_EQ(TfrmSDDButtons::DataTypeText(" n"), "Num");
    EXPECT_EQ(TfrmSDDButtons::DataTypeText("x"), "");
    // No IView has been run on this form, so the expression lookup has to work without one. An id
    // without a row gives an empty text, and so does an empty id.
    TfrmSDDButtons form(Db);
    EXPECT_EQ(form.ExpressionText("99999"), "");
    EXPECT_EQ(form.ExpressionText(""), "");

    // An IView without SQL texts, parameters or columns still prints its header and an empty sample.
    fx->Exec("insert into QUERYMASTER (QueryMasterid, QueryName, Transid, FilterExprn) values (77, 'empty view', 'IV', 4242)");
    // The row was inserted directly, so nothing else belongs to it. Its filter expression 4242 has
    // no text either, which leaves that cell empty.
    auto empty = Printout("empty view");
    const QStringList placed = Placed(*empty);
    EXPECT_TRUE(placed.contains("GroupHeader:1|Name|EMPTY VIEW"));
    EXPECT_TRUE(placed.contains("GroupHeader:|Filter Expression|"));
    EXPECT_EQ(placed.filter(QRegularExpression("^Sample:")).size(), 1);
    EXPECT_EQ(placed.filter(QRegularExpression("^Row:")).size(), 0);
}

TEST_F(SDDIViewTest, DialogPrintsEachIViewOfTheStructureOrTheSelectedOne)
{
    OpenDialog();
    Choose("cboTStruct", "IView Doc");
    Click("btnPQ");
    EXPECT_EQ(dialogs.texts(), QStringList{});
    QStringList footers;
    // Each job adds the names found in its footers, so the list below comes out right only if each
    // PDF holds one IView and the jobs are in order.
    for (int job = 1; job <= 3; ++job) {
        const QString pdf = pdfs.filePath(QString("job%1.pdf").arg(job));
        ASSERT_TRUE(QFile::exists(pdf)) << job;
        const QString text = PrintGolden::PdfText(pdf);
        for (const char *name : {"stock list", "plain view", "third view"})
            if (text.contains(QString("Acme Traders/Stock/") + name))
                footers << name;
    }
    EXPECT_EQ(footers, (QStringList{"stock list", "plain view", "third view"}));
    EXPECT_FALSE(QFile::exists(pdfs.filePath("job4.pdf")));
    const QString first = pdfs.filePath("job1.pdf");
    EXPECT_TRUE(PrintGolden::PdfMatches(first, PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "sdd_iview_stock.txt")));
    EXPECT_TRUE(PrintGolden::NotFlat(QImage(PrintGolden::PagePng(first, 1, "sdd_iview_stock"))));

    // "View Selected IView" prints that one by its own structure, with no structure chosen.
    window.reset();
    // A new dialog has no structure chosen. The job numbers go on from the first run, so its
    // printout is job4.pdf.
    OpenDialog();
    auto *selected = window->findChild<QCheckBox *>("chkViewSelected");
    QTest::mouseClick(selected, Qt::LeftButton, {}, QPoint(6, selected->height() / 2));
    ASSERT_TRUE(selected->isChecked());
    Choose("cboIView", "plain view");
    Click("btnPQ");
    EXPECT_EQ(dialogs.texts(), QStringList{});
    ASSERT_TRUE(QFile::exists(pdfs.filePath("job4.pdf")));
    const QString text = PrintGolden::PdfText(pdfs.filePath("job4.pdf"));
    // The structure's description is printed although none was chosen, so it was found through the
    // IView itself.
    EXPECT_TRUE(text.contains("IView Doc"));
    EXPECT_TRUE(text.contains("plain view"));
    EXPECT_FALSE(QFile::exists(pdfs.filePath("job5.pdf")));

    // A database error ends the run with its message.
    fx->Exec("drop table QUERYBALANCEDEF");
    // The same dialog and choices printed job4 a moment ago, so the dropped table accounts for the
    // message, and job5 must not appear.
    Click("btnPQ");
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].contains("QUERYBALANCEDEF", Qt::CaseInsensitive)) << dialogs.texts()[0].toStdString();
    EXPECT_FALSE(QFile::exists(pdfs.filePath("job5.pdf")));
}

TEST_F(SDDIViewTest, ChangeRequestFormIsOnePageWithTheProjectData)
{
    OpenDialog();
    Choose("cboTStruct", "IView Doc");
    Click("SpeedButton5");
    EXPECT_EQ(dialogs.texts(), QStringList{});
    const QString pdf = pdfs.filePath("job1.pdf");
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = PrintGolden::PdfText(pdf);
    // The extracted text has a form feed at the end of each page, so counting them counts the
    // pages.
    EXPECT_EQ(text.count('\f'), 1);   // one page
    for (const char *expected : {"Change Request Form", "Acme Traders", "Warehouse", "Stock", "IView Doc", "CR-7", "Bob",
                                 "No. of Changes Requested:", "For Acme Traders", "Name & Designation"})
        EXPECT_TRUE(text.contains(expected)) << expected;
    EXPECT_TRUE(PrintGolden::PdfMatches(pdf, PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "sdd_crform.txt")));
    EXPECT_TRUE(PrintGolden::NotFlat(QImage(PrintGolden::PagePng(pdf, 1, "sdd_crform"))));
    // The header data are saved first.
    EXPECT_EQ(fx->Rows("select COMPANY, PROJECT from SDDINFO"), QStringList{"Acme Traders|Warehouse"});
}

} // namespace
