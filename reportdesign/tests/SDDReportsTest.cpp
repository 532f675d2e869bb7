// The "SDD Reports" dialog and the screen-layout printout on the band engine, on a company holding the "Sales
// Docket" document of testing/docs and a document "GD" made for the layout cases.
#include "designer/Terminology.h"
#include "platform/ScriptedDialogs.h"
#include "platform/ui/ProgramPrinter.h"
#include "reportdesign/SddBandReport.h"
#include "reportdesign/USDDReports.h"
#include "reportdesign/USDDScreens.h"
#include "reportdesign/tests/SddModelTexts.h"
#include "testing/PrintGolden.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the layout and the dialog separately. Layout tests insert document GD with
// AddLayoutDocument, make a TfrmSDD with LayoutForm and, after Build, read its bands and pages, so
// neither window nor printer takes part. Dialog tests insert their rows first, because the dialog
// loads the header data as it opens, and then go through OpenDialog, ChooseStructure, Type,
// TickPrint and Click. Their results are read from the message texts, the tables and the PDF
// folder. Company, scripted dialogs and printer folder are set up anew for each test.
const QString Db = DocumentTypeFixture::DatabaseName;

// The helpers that look up widgets work on the one window held here, so a test must call
// OpenDialog before it uses them.
class SDDReportsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialogs.installAsService();
        fx = std::make_unique<DocumentTypeFixture>();
        fx->Install();
        ASSERT_TRUE(pdfs.isValid());
        SetProgramPrinterPdfFolder(pdfs.path());
        // Makes the dialog keep the form of its last screen printout, which the golden test reads
        // through LastScreenForm after the click.
        TfrmSDDReports::KeepLastForm = true;
    }

    void TearDown() override
    {
        // This flag and the printer folder are program-wide and would otherwise reach the next
        // test. The window is destroyed before fx because it was opened on the database fx
        // installs.
        TfrmSDDReports::KeepLastForm = false;
        SetProgramPrinterPdfFolder(QString());
        window.reset();
        fx.reset();
    }

    // The layout document "GD": DC 1 ordinary (a wide field, a hidden one), DC 2 a grid of five wide columns,
    // DC 3 without a grid flag, DC 5 without a FRAMENAMES entry; FRAMENAMES lists more DCs than FRAMECOUNT.
    void AddLayoutDocument(const QString &purpose)
    {
        fx->Exec("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, FrameNames, FrameCount, AsGrids) "
                 "values (950, 'GD', 'Grid Doc', 'Main,Lines,Extra,Spare', 2, 'F,T')");
        fx->Exec("insert into PURPOSE (PURPOSEID, TRANSID, DEFID, PURPOSE) values (951, 'GD', 950, :p)", {{"p", purpose}});
        // The numbers skip 4, so a DC's number is not its position in the list. The keys become
        // 961, 962, 963 and 965 and stay below the field keys, which start at 970.
        for (int dc : {1, 2, 3, 5})
            fx->Exec("insert into FRAMEDETAILS (FrameDetailsid, Transid, Name, caption, FrameType, Tablename, ASGrid, "
                     "FrameOrder) values (:id, 'GD', :name, :name, 'Normal', :table, :grid, :dc)",
                     {{"id", 960 + dc}, {"name", QString("dc%1").arg(dc)}, {"table", QString("GDT%1").arg(dc)},
                      {"grid", dc == 2 ? "T" : "F"}, {"dc", dc}});
        struct F
        {
            const char *name, *caption;
            int width, dc, order;
            const char *hidden;
        };
        // Put before each caption that starts with G, so G1 reads "Column heading of a good length
        // G1". Headings this long do not fit side by side, which forces the grid to break into
        // blocks.
        const QString wide = "Column heading of a good length ";
        const F fields[] = {
            {"Wide", "Wide Field", 80, 1, 1, "F"},     {"Secret", "Secret Field", 10, 1, 2, "T"},
            {"G1", "G1", 10, 2, 1, "F"},               {"G2", "G2", 10, 2, 2, "F"},
            {"G3", "G3", 10, 2, 3, "F"},               {"G4", "G4", 10, 2, 4, "F"},
            {"G5", "G5", 10, 2, 5, "F"},               {"NoFlag", "No Flag", 10, 3, 1, "F"},
            {"NoName", "No Name", 10, 5, 1, "F"},
        };
        int id = 970;
        for (const F &f : fields)
            fx->Exec("insert into [PARAMETERS] (Parameterid, Transid, Name, caption, Type, Width, Decimals, FrameNo, "
                     "Orders, Hidden) values (:id, 'GD', :name, :caption, 'C', :width, 0, :dc, :orders, :hidden)",
                     {{"id", id++}, {"name", f.name},
                      {"caption", QString(f.caption).startsWith('G') ? wide + f.caption : QString(f.caption)},
                      {"width", f.width}, {"dc", f.dc}, {"orders", f.order}, {"hidden", f.hidden}});
    }

    // Makes a form for GD, whose rows must already be in the tables when LoadStructureHeader runs;
    // TransId has to be set before that call. The flags text has the form of AsGrids, one letter
    // for each DC, parted by commas. Build is left to the caller, who may set options such as
    // DCsOnNewPage first.
    std::unique_ptr<TfrmSDD> LayoutForm(const QString &flags = "F,T")
    {
        auto form = std::make_unique<TfrmSDD>(Db);
        form->TransId = "GD";
        form->TransDesc = "Grid Doc";
        form->Company = "Acme";
        form->Module = "Sales";
        form->GridFlags = TfrmSDD::SplitGridFlags(flags);
        form->LoadStructureHeader();
        return form;
    }

    static QStringList Texts(const SddBand &band) { return ItemTexts(band.items); }

    // Returns pointers into the form's own band list in the order the bands were placed. They hold
    // only while the form lives and is not built again.
    static QList<const TfrmSDD::Placed *> OfKind(const TfrmSDD &form, const QString &kind)
    {
        QList<const TfrmSDD::Placed *> found;
        for (const TfrmSDD::Placed &p : form.Bands())
            if (p.kind == kind)
                found << &p;
        return found;
    }

    void OpenDialog()
    {
        window = std::make_unique<TfrmSDDReports>(Db);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // EXPECT is used because gtest's ASSERT macros need a function returning void. An unknown
    // name, or one of another widget class, is reported and still comes back as null.
    template <typename T>
    T *Find(const char *name)
    {
        T *w = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    void Click(const char *button) { QTest::mouseClick(Find<QToolButton>(button), Qt::LeftButton); }
    // The keys go in at the cursor and nothing is cleared first, so typing "'9" into a field that
    // shows D-1 gives D-1'9.
    void Type(const char *name, const QString &text)
    {
        QWidget *w = Find<QWidget>(name);
        w->setFocus();
        QTest::keyClicks(w, text);
    }
    // Sends the description as single keys, so the combo has to reach the entry through its own
    // key handling, and then checks that it did.
    void ChooseStructure(const QString &description)
    {
        QComboBox *combo = Find<QComboBox>("cboTStruct");
        combo->setFocus();
        QTest::keyClicks(combo, description);
        ASSERT_EQ(combo->currentText(), description);
    }
    // The box must start unticked, since one click has to leave it ticked: call this once for each
    // window opened. The click goes near the left edge to hit the indicator however wide the box
    // is.
    void TickPrint()
    {
        QCheckBox *box = Find<QCheckBox>("chkPrint");
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        ASSERT_TRUE(box->isChecked());
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<DocumentTypeFixture> fx;
    std::unique_ptr<TfrmSDDReports> window;
    QTemporaryDir pdfs;
};

TEST_F(SDDReportsTest, OpeningFillsBlankTerminologyWordsButTheApprovalWord)
{
    // The words are set before the dialog opens because opening is what fills them. A word of
    // blanks counts as blank just like an empty one, while "Knob" is a word already chosen and
    // must stay.
    TermEDoc = " ";
    TermFrame.clear();
    TermButton = "Knob";
    TermApproval.clear();
    OpenDialog();
    EXPECT_EQ(TermEDoc, "TStruct");
    EXPECT_EQ(TermFrame, "DC");
    EXPECT_EQ(TermButton, "Knob");
    EXPECT_EQ(TermApproval, "");
}

TEST_F(SDDReportsTest, HeaderDataLoadAndScreensSavesThemAsOneRowBoundAsTyped)
{
    // The doubled quote is one quote in the stored name, so loading and saving both have to carry
    // it through unharmed.
    fx->Exec("insert into SDDINFO (COMPANY, MODULE, DOCNO, PREPBY, PROJECT, PROJECTINCHARGE) values "
             "('O''Brien & Co', 'Sales', 'D-1', 'Ann', 'Alpha', 'Bob')");
    OpenDialog();
    EXPECT_EQ(Find<QComboBox>("cboCompany")->currentText(), "O'Brien & Co");
    EXPECT_EQ(Find<QLineEdit>("edtModule")->text(), "Sales");
    EXPECT_EQ(Find<QLineEdit>("edtDocNo")->text(), "D-1");
    EXPECT_EQ(Find<QLineEdit>("edtPreparedBy")->text(), "Ann");
    EXPECT_EQ(Find<QComboBox>("cboProject")->currentText(), "Alpha");
    EXPECT_EQ(Find<QLineEdit>("edtProjectIncharge")->text(), "Bob");
    // Revision 1 and the ticked box are not among the values inserted above; the dialog opens with
    // them.
    EXPECT_EQ(Find<QLineEdit>("edtRevisionNo")->text(), "1");
    EXPECT_TRUE(Find<QCheckBox>("chkShowExprn")->isChecked());

    ChooseStructure("Sales Docket");
    Type("edtDocNo", "'9");
    TickPrint();
    Click("btnShowScrLayout");
    EXPECT_EQ(dialogs.texts(), QStringList{});
    // A single row shows that the loaded one was replaced, not added to. The quotes in O'Brien and
    // D-1'9 would end a literal early if the values were pasted into the SQL text.
    EXPECT_EQ(fx->Rows("select COMPANY, MODULE, DOCNO, PREPBY, PROJECT, PROJECTINCHARGE from SDDINFO"),
              QStringList{"O'Brien & Co|Sales|D-1'9|Ann|Alpha|Bob"});
}

TEST_F(SDDReportsTest, AFailedSaveKeepsTheOldRowAndEndsTheRun)
{
    // The table refuses a document number with a "!": the new row's insert fails after the old row's delete.
    fx->Exec("drop table SDDINFO");
    fx->Exec("create table SDDINFO (COMPANY Text(100), MODULE Text(100), DOCNO Text(50) CHECK (DOCNO NOT LIKE '%!%'), "
             "PREPBY Text(100), PROJECT Text(100), PROJECTINCHARGE Text(100))");
    // DOCNO stays null here. A CHECK whose condition comes out null passes, so the table accepts
    // this row, and the document number field has no text before "D!1" is typed.
    fx->Exec("insert into SDDINFO (COMPANY, MODULE) values ('Old', 'Kept')");
    OpenDialog();
    ChooseStructure("Sales Docket");
    Type("edtDocNo", "D!1");
    TickPrint();
    Click("btnShowScrLayout");
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].contains("CHECK", Qt::CaseInsensitive)) << dialogs.texts()[0].toStdString();
    // The old row is still there, so its delete was undone together with the failed insert.
    EXPECT_EQ(fx->Rows("select COMPANY, MODULE from SDDINFO"), QStringList{"Old|Kept"});
    EXPECT_FALSE(QFile::exists(pdfs.filePath("job1.pdf")));
}

TEST_F(SDDReportsTest, ChecksBeforeAPrintout)
{
    // HD has one DC whose only field is hidden, and it gets neither an IView nor a print format,
    // so each of the three buttons finds nothing to print.
    fx->Exec("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc) values (900, 'HD', 'Hidden Doc')");
    fx->Exec("insert into FRAMEDETAILS (FrameDetailsid, Transid, Name, FrameOrder) values (901, 'HD', 'h', 1)");
    fx->Exec("insert into [PARAMETERS] (Parameterid, Transid, Name, FrameNo, Orders, Hidden) values "
             "(902, 'HD', 'Gone', 1, 1, 'T')");
    OpenDialog();
    struct Case
    {
        const char *structure, *button, *message;
    };
    // The cases without a structure must come first: one window serves them all, and nothing
    // clears a structure once it is chosen.
    const Case cases[] = {
        {"", "btnShowScrLayout", "Please select TStruct."},
        {"", "btnPQ", "Please select TStruct."},
        {"Hidden Doc", "btnShowScrLayout", "Records not Found."},
        {"Hidden Doc", "btnPQ", "No IView exist for the selected TStruct."},
        {"Hidden Doc", "Button1", "No Print document exist for the selected TStruct."},
    };
    for (const Case &c : cases) {
        dialogs.clear();
        // Queued before the click, because the message opens and waits for its answer while the
        // click is being handled.
        dialogs.answer(mrOk);
        if (*c.structure)
            ChooseStructure(c.structure);
        Click(c.button);
        EXPECT_EQ(dialogs.texts(), QStringList{c.message}) << c.structure << " " << c.button;
    }
    EXPECT_FALSE(QFile::exists(pdfs.filePath("job1.pdf")));
}

TEST_F(SDDReportsTest, RowNumbersAreMadeOrTopped)
{
    fx->Exec("insert into QUERYMASTER (QueryMasterid, QueryName) values (501, 'Party List')");
    for (int i = 0; i < 2; ++i)
        fx->Exec("insert into QUERYSQL (QuerySQLid, QueryMasterid, SQLText) values (:id, 501, 'select 1')", {{"id", 510 + i}});
    for (int i = 0; i < 7; ++i)
        fx->Exec("insert into QUERYPARAMS (QueryParamsid, QueryMasterid, ParamName) values (:id, 501, :n)",
                 {{"id", 520 + i}, {"n", QString("p%1").arg(i)}});
    for (int i = 0; i < 4; ++i)
        fx->Exec("insert into QUERYCOLS (QueryColsid, QueryMasterid, ColumnName) values (:id, 501, :n)",
                 {{"id", 530 + i}, {"n", QString("c%1").arg(i)}});
    TfrmSDDReports dialog(Db);
    // IView 501 has two SQLs, seven parameters and four columns and counts 36 rows; an IView that
    // does not exist still counts 6.
    EXPECT_EQ(dialog.CountIViewRows("501"), 36);
    EXPECT_EQ(dialog.CountIViewRows("999"), 6);

    QStringList upTo36, upTo16;
    // The loop puts 1 to 16 into one list and 17 to 36 into the other; the line after it joins
    // them into the full run.
    for (int i = 1; i <= 36; ++i)
        (i <= 16 ? upTo16 : upTo36) << QString::number(i);
    upTo36 = upTo16 + upTo36;

    // With the table gone, EnsureRowNumbers has to create it as well as fill it.
    fx->Exec("drop table SDDTEMP");
    dialog.EnsureRowNumbers(36);
    EXPECT_EQ(fx->Rows("select RowNumber from SDDTEMP order by RowNumber"), upTo36);

    fx->Exec("delete from SDDTEMP where RowNumber > 10");
    // Rows 1 to 10 are left, so only 11 to 16 may be added. A repeated or skipped number would
    // show in the list.
    dialog.EnsureRowNumbers(16);
    EXPECT_EQ(fx->Rows("select RowNumber from SDDTEMP order by RowNumber"), upTo16);
    // Asking for fewer rows than there are removes none: the 16 stay.
    dialog.EnsureRowNumbers(5);
    EXPECT_EQ(fx->Rows("select count(*) from SDDTEMP"), QStringList{"16"});
}

TEST_F(SDDReportsTest, GridFlagsAndTemplateFolder)
{
    // Only commas part the flags, and a part gives just its first letter: "TF" is the single flag
    // T, not T and F. An empty text gives one empty flag, not an empty list.
    const std::pair<QString, QStringList> flags[] = {
        {"T,F,T", {"T", "F", "T"}}, {"T", {"T"}}, {"", {""}}, {"TF", {"T"}}, {"F,T", {"F", "T"}}};
    for (const auto &[text, expected] : flags)
        EXPECT_EQ(TfrmSDD::SplitGridFlags(text), expected) << text.toStdString();

    QTemporaryDir root;
    QDir(root.path()).mkpath("P/D");
    QDir(root.path()).mkpath("P/Bin");
    // The templates' folder lies beside the given one, so P/D leads to P/Bin. The results keep the
    // folder's spelling, Bin here and BIN in the installation, which matters on a case-sensitive
    // file system. The root has no parent and gives /bin.
    EXPECT_EQ(TfrmSDDReports::TemplateFolder(root.filePath("P/D")), root.filePath("P/Bin"));
    EXPECT_EQ(TfrmSDDReports::TemplateFolder(fx->Installation().BinPath()), fx->Installation().Root() + "BIN");
    EXPECT_EQ(TfrmSDDReports::TemplateFolder("/"), "/bin");
}

TEST_F(SDDReportsTest, ScreenLayoutDrawsOrdinaryAndGridDCs)
{
    AddLayoutDocument("A short purpose.");
    auto form = LayoutForm();
    form->Build();

    // The title lists every FRAMENAMES entry, more than FRAMECOUNT.
    const auto title = OfKind(*form, "Title");
    ASSERT_EQ(title.size(), 1);
    const QStringList titleTexts = Texts(title[0]->band);
    for (const char *dc : {"Main", "Lines", "Extra", "Spare"})
        EXPECT_TRUE(titleTexts.contains(dc)) << dc;
    // A short purpose is printed within the title, so there must be no Purpose band besides it.
    EXPECT_TRUE(titleTexts.contains("Purpose:"));
    EXPECT_TRUE(OfKind(*form, "Purpose").isEmpty());

    // DCs 1, 2, 3 and 5: the one without a FRAMENAMES entry has an empty name.
    QStringList headers;
    for (const auto *p : OfKind(*form, "GroupHeader"))
        headers << Texts(p->band).join("|");
    EXPECT_EQ(headers, (QStringList{"DC No:|1|DC Name:|Main", "DC No:|2|DC Name:|Lines", "DC No:|3|DC Name:|Extra",
                                    "DC No:|5|DC Name:|"}));

    const auto details = OfKind(*form, "Detail");
    ASSERT_EQ(details.size(), 4);   // the wide field, the grid once, the two fields without a flag or name
    // The wide field's box: 80 % of the page is 653 pixels, cut back in steps of 10 to end inside the band.
    const SddBand &wide = details[0]->band;
    EXPECT_EQ(Texts(wide), QStringList{"Wide Field"});
    bool boxFound = false;
    for (const SddItem &item : wide.items)
        if (item.kind == SddItem::Box) {
            boxFound = true;
            EXPECT_EQ(item.rect.x(), 300);
            // From x 300 a width of 653 would end at 953. Taking off 24 steps of 10 leaves 413 and
            // a right edge at 713.
            EXPECT_EQ(item.rect.width(), 413);
        }
    EXPECT_TRUE(boxFound);
    for (const TfrmSDD::Placed &p : form->Bands())
        EXPECT_FALSE(Texts(p.band).join("|").contains("Secret"));

    // The grid: five columns in three blocks, two pairs of markers.
    const SddBand &grid = details[1]->band;
    EXPECT_EQ(grid.height, 470);
    int markersOut = 0, markersIn = 0;
    qreal lastHeadingTop = 0, lastCellBottom = 0;
    for (const SddItem &item : grid.items) {
        if (item.kind == SddItem::Text && item.text == TfrmSDD::MarkerOut)
            ++markersOut;
        if (item.kind == SddItem::Text && item.text == TfrmSDD::MarkerIn) {
            ++markersIn;
            EXPECT_EQ(item.color, QColor(Qt::red));
        }
        // G5 is the last column, so the top of its heading and the lowest box edge fix the
        // position of the third block: from 325 to 450, with 20 left below it in the band of 470.
        if (item.kind == SddItem::Text && item.text.endsWith("G5"))
            lastHeadingTop = item.rect.top();
        if (item.kind == SddItem::Box)
            lastCellBottom = std::max(lastCellBottom, item.rect.bottom());
    }
    // Three blocks have two breaks between them, and each break takes one marker where the row
    // leaves off and one where it goes on.
    EXPECT_EQ(markersOut, 2);
    EXPECT_EQ(markersIn, 2);
    EXPECT_EQ(lastHeadingTop, 325);
    EXPECT_EQ(lastCellBottom, 450);
    for (const SddItem &item : grid.items)
        EXPECT_LE(item.rect.right(), SddBandReport::BandWidth) << item.text.toStdString();
}

TEST_F(SDDReportsTest, LongPurposeMovesToItsOwnBand)
{
    const QString threeLines = QString("word ").repeated(26).trimmed();
    const QString fourLines = QString("word ").repeated(36).trimmed();
    // These checks pin the font measure the test relies on. At a width of 359, 26 words take three
    // lines, which still fit in the title, and 36 words take four, which do not.
    ASSERT_EQ(SddBandReport::MeasureLines(threeLines, 359), 3);
    ASSERT_EQ(SddBandReport::MeasureLines(fourLines, 359), 4);
    for (const auto &[purpose, ownBand] : {std::pair{threeLines, false}, std::pair{fourLines, true}}) {
        // AddLayoutDocument uses fixed keys, so the rows of the first round must go before the
        // second can insert its own. In the first round there are no GD rows to delete.
        fx->Exec("delete from TRANSDEFMASTER where Transid = 'GD'");
        fx->Exec("delete from PURPOSE");
        fx->Exec("delete from FRAMEDETAILS where Transid = 'GD'");
        fx->Exec("delete from [PARAMETERS] where Transid = 'GD'");
        AddLayoutDocument(purpose);
        auto form = LayoutForm();
        form->Build();
        EXPECT_EQ(OfKind(*form, "Purpose").size(), ownBand ? 1 : 0);
        EXPECT_EQ(Texts(OfKind(*form, "Title")[0]->band).contains("Purpose:"), !ownBand);
    }
}

TEST_F(SDDReportsTest, DCsOnNewPageStartAPagePerDC)
{
    AddLayoutDocument("Purpose.");
    for (bool newPage : {false, true}) {
        auto form = LayoutForm();
        form->DCsOnNewPage = newPage;
        const QList<SddPage> &pages = form->Build().Pages();
        QList<int> pageOfDC;
        // Each DC's header holds one "DC No:" item, so the list gets one page index for each DC,
        // counted from 0.
        for (int p = 0; p < pages.size(); ++p)
            for (const SddItem &item : pages[p].items)
                if (item.text == "DC No:")
                    pageOfDC << p;
        ASSERT_EQ(pageOfDC.size(), 4);
        // With the option on, the title has page 0 to itself and the four DCs start pages 1 to 4.
        if (newPage)
            EXPECT_EQ(pageOfDC, (QList<int>{1, 2, 3, 4}));
        else
            EXPECT_EQ(pageOfDC.first(), 0);   // the first DC follows the title on its page
        // Both texts belong to the page heading and must be on every page, including those a DC
        // merely runs on to.
        for (const SddPage &page : pages) {
            QStringList texts;
            for (const SddItem &item : page.items)
                texts << item.text;
            EXPECT_TRUE(texts.contains("Solution Definition Document - Screen Layout"));
            EXPECT_TRUE(texts.contains("Acme/Sales/Grid Doc"));
        }
    }
}

TEST_F(SDDReportsTest, PrintedScreenLayoutOfSalesDocketMatchesItsGolden)
{
    // No SDDINFO row is inserted here, so the header fields start without saved data and the
    // values typed below are what the golden text has to show.
    OpenDialog();
    ChooseStructure("Sales Docket");
    Type("cboCompany", "Acme Traders");
    Type("edtModule", "Sales");
    Type("edtDocNo", "SDD-7");
    Type("edtPreparedBy", "Ann");
    TickPrint();
    Click("btnShowScrLayout");
    EXPECT_EQ(dialogs.texts(), QStringList{});
    const QString pdf = pdfs.filePath("job1.pdf");
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(PrintGolden::PdfMatches(pdf, PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "sdd_screens_sd.txt")));
    EXPECT_TRUE(PrintGolden::NotFlat(QImage(PrintGolden::PagePng(pdf, 1, "sdd_screens_sd"))));
    // The form is there to read only because SetUp turned KeepLastForm on. The flags count from 0,
    // so value(3) below is the fourth DC's; it gives an empty text, and so a plain failure, if the
    // list is shorter.
    ASSERT_NE(window->LastScreenForm(), nullptr);
    // The lines DC of the document is a grid, drawn once.
    EXPECT_EQ(window->LastScreenForm()->GridFlags.value(3), "T");
}

} // namespace
