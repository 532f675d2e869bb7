// The button and automation printouts on a document "AU" made for their cases: buttons of both node types and of
// every kind of option, fill grids from SQL, from an IView and from another DC, master-detail maps, a generator
// map and a group map; a master document "MS" for the structure look-ups and a document "EM" without automations.
#include "designer/Terminology.h"
#include "platform/ScriptedDialogs.h"
#include "platform/ui/ProgramPrinter.h"
#include "reportdesign/USDDButtons.h"
#include "reportdesign/USDDReports.h"
#include "reportdesign/tests/SddModelTexts.h"
#include "testing/PrintGolden.h"
#include "testing/docs/DocumentTypeFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The fixture installs its tables under this name, and each form is built with it, so the forms
// read the rows that SetUp writes.
const QString Db = DocumentTypeFixture::DatabaseName;

// Each test starts from the rows SetUp inserts and takes one of two ways. Either it calls a report
// method on a form from Form() and reads the placed bands, or it drives the real dialog with
// OpenDialog() and Click() and reads the PDFs and the recorded messages.
class SDDButtonsTest : public ::testing::Test
{
protected:
    // Ids go up in tens by table (700, 710, 720 and so on), because PURPOSE points to its rows by
    // id alone: DEFID 720 is a fill grid, 740 a master-detail row, 750 a generator map and 760 a
    // group map.
    void SetUp() override
    {
        dialogs.installAsService();
        // The expected texts contain these words, as in "(FillGrid)", "(TGroupMap)" and "Target
        // TStruct", so they are set before a form is made.
        TermEDoc = "TStruct";
        TermFillGrid = "FillGrid";
        TermMatchForm = "TGroupMap";
        fx = std::make_unique<DocumentTypeFixture>();
        fx->Install();
        // A fatal failure here ends SetUp, and the test body is then skipped, so nothing prints
        // without a valid folder.
        ASSERT_TRUE(pdfs.isValid());
        SetProgramPrinterPdfFolder(pdfs.path());
        // "ZZ", named as a master further down, has no row here on purpose: its look-up has to
        // fall back to the id.
        fx->Exec("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc) values (700, 'AU', 'Automation Doc'), "
                 "(701, 'MS', 'Stock Master'), (702, 'EM', 'Empty Doc')");
        // The blanks around "Header" test trimming: the group map prints "Based On DC|Header".
        // There is no frame 9, so the grid that targets it prints the bare number.
        fx->Exec("insert into FRAMEDETAILS (FrameDetailsid, Transid, Name, caption, FrameType, FrameOrder) values "
                 "(703, 'AU', 'hdr', ' Header ', 'Normal', 1), (704, 'AU', 'lns', 'Lines', 'Normal', 2)");
        struct Button
        {
            const char *caption, *node, *type, *order;
        };
        // The three spellings of the fill-grid type must all print "(FillGrid)". "Lost Grid" has
        // no FILLGRID row, the "F" node must not be printed at all, and "  9" has to come last
        // although as plain text it would sort before "01".
        const Button buttons[] = {
            {"Fill Lines", "B", "fillgrid", "01"}, {"Lost Grid", "S", "FillGrid", "02"},
            {"Blank Grid", "S", "FILLGRID", "03"}, {"Match Bills", "B", "match", "04"},
            {"Print", "B", "print", "05"},        {"Plain", "S", "", "06"},
            {"Folder", "F", "", "07"},            {"Last", "B", "", "  9"},
        };
        // The eight buttons take 710 to 717, which stays clear of the fill grids from 720.
        int id = 710;
        for (const Button &b : buttons)
            fx->Exec("insert into KORVEXFUNCTIONS (KorvexFunctionsId, Transid, Caption, NodeType, OptionType, TreeOrder) "
                     "values (:id, 'AU', :caption, :node, :type, :order)",
                     {{"id", id++}, {"caption", b.caption}, {"node", b.node}, {"type", b.type}, {"order", b.order}});

        // Fill grids: from SQL with five mapping rows, from an IView without any, from another DC without an SQL
        // text, and one with a long statement.
        fx->Exec("insert into FILLGRID (FillGridiD, TransiD, Name, FromKorvexQuery, TargetFrameNo, SourceFrameNo, "
                 "MultiSelect, AutoShow) values (720, 'AU', 'Fill Lines', 'F', 2, NULL, 't', 'T'), "
                 "(721, 'AU', 'Blank Grid', 'T', 9, NULL, 'F', 'F'), (722, 'AU', 'Copy Lines', 'F', 2, 1, 'F', 'F'), "
                 "(723, 'AU', 'Long Grid', 'F', 2, NULL, 'F', 'F')");
        // Sixty names make a statement that wraps to several lines; the check of the long grid's
        // height needs at least three.
        QStringList columns;
        for (int i = 1; i <= 60; ++i)
            columns << QString("column%1").arg(i);
        // The id "au" and the name " fill lines " differ from the FILLGRID row in case and blanks
        // and must still be found. The texts are bound, so both quotes in 'it''s' reach the table,
        // whereas a doubled quote inside a literal statement is stored as one. "Copy Lines" gets
        // no row and prints an empty SQL cell.
        fx->Exec("insert into INPUTSQL (InputSqlId, TransId, FieldName, SqlText) values "
                 "(724, 'au', ' fill lines ', :sql), (725, 'AU', 'Long Grid', :long)",
                 {{"sql", "select Item,Qty\r\nfrom ORDERS where Kind = 'it''s'"},
                  {"long", "select " + columns.join(',') + " from ORDERS"}});
        // "Item" is mapped twice to show that a repeated source keeps both pairs, and the blank
        // source must leave "Remark" standing alone.
        const std::tuple<const char *, const char *, const char *> pairs[] = {
            {"Fill Lines", "Item", "Item"}, {"Fill Lines", "Qty", "Qty"},   {"Fill Lines", "Item", "Code"},
            {"Fill Lines", "", "Remark"},   {"Fill Lines", "Rate", "Rate"}, {"Long Grid", "A", "B"},
            {"Long Grid", "C", "D"},
        };
        id = 730;
        for (const auto &[grid, source, target] : pairs)
            fx->Exec("insert into SQLGRIDMAP (SQLGridmapid, OptionName, Transid, SourceFieldName, TargetfieldName) "
                     "values (:id, :grid, 'AU', :source, :target)",
                     {{"id", id++}, {"grid", grid}, {"source", source}, {"target", target}});

        // "MS " with its trailing blank must still find "Stock Master", and type " 0" must read as
        // "Add". Two rows share the name "Stock Update", so they form one group with two rows.
        fx->Exec("insert into UPDATEDETAILS (Updatedetailsid, Transid, name, DetailFieldName, Masterid, MasterFieldName, "
                 "UpdateType, MasterTable, MasterSearchField, MasterLinkField, ControlField) values "
                 "(740, 'AU', 'Stock Update', 'Qty', 'MS ', 'QtyOnHand', '4', 'STOCKM', 'ItemCode', 'Item', 'Post'), "
                 "(741, 'AU', 'Stock Update', 'Rate', 'ZZ', 'LastRate', '7', 'STOCKM', 'ItemCode', 'Item', NULL), "
                 "(742, 'AU', 'Balance', 'Amount', 'MS', 'Bal', ' 0', 'PARTY', 'Code', 'Party', NULL)");
        // The source id has a leading blank and must still match "AU"; frame 2 prints as "Lines".
        fx->Exec("insert into LINKENTRYDOC (LinkentryDocid, LinkdefName, SourceTransid, TargetTransid, ControlFieldName, "
                 "BasedonFrame) values (750, 'Make Invoice', ' AU', 'MS', 'DoPost', 2)");
        // The second row leaves its last three texts NULL, which print as empty cells, while its
        // row numbers of 0 print as "0".
        fx->Exec("insert into LINKENTRYDOCDETAIL (LinkEntryDocDetailid, LinkEntryDocid, SourceTransid, SourceFieldName, "
                 "SourceRowNo, TargetFieldName, TargetRowno, GroupfieldName, FieldValue, ControlFieldname, RowOrder) "
                 "values (751, 750, 'AU', 'Item', 1, 'Code', 2, 'Grp', 'x', 'RowCtl', 1), "
                 "(752, 750, 'AU', 'Qty', 0, 'Units', 0, NULL, NULL, NULL, 2)");
        // The name equals the caption of the "Match Bills" button, which is how that button comes
        // to show the purpose kept for id 760.
        fx->Exec("insert into MATCHDEF (MatchDefid, MatchName, Transid, MatchTransid, ControlField, ValidateField1, "
                 "FrameNo) values (760, 'Match Bills', 'AU', 'MS', 'Ctl', 'Amt', 1)");
        fx->Exec("insert into MATCHRELATION (MatchRelationid, Matchdefid, Transid, SourceField, TargetField) values "
                 "(761, 760, 'AU', 'BillNo', 'RefNo'), (762, 760, 'AU', 'Amount', 'Paid')");
        // Purposes are kept against the row they describe; the blank one of "Blank Grid" counts as none.
        fx->Exec("insert into PURPOSE (PURPOSEID, TRANSID, DEFID, PURPOSE) values "
                 "(770, 'AU', 720, 'Copies the order''s lines'), (771, 'AU', 721, '  '), (772, 'AU', 760, 'Pairs bills'), "
                 "(773, 'AU', 740, 'Adds to stock'), (774, 'AU', 750, 'Raises the invoice')");
    }

    // The printer is turned away from the temporary folder first, since that folder is deleted
    // with the test object afterwards. The window goes before the fixture whose database it works
    // on.
    void TearDown() override
    {
        SetProgramPrinterPdfFolder(QString());
        window.reset();
        fx.reset();
    }

    // Builds the form without the dialog. The four texts feed the page heads and feet, for example
    // "Acme/Stock/Automation Doc". The caller then runs a report method and reads Bands() or
    // Report(); one form can run several reports, and each leaves only its own bands.
    std::unique_ptr<TfrmSDDButtons> Form(const QString &transId = "AU", const QString &desc = "Automation Doc")
    {
        auto f = std::make_unique<TfrmSDDButtons>(Db);
        f->TransId = transId;
        f->TransDesc = desc;
        f->Company = "Acme";
        f->Module = "Stock";
        return f;
    }

    // One string per band: its kind, a colon and its item texts joined by bars, as in
    // "Button:Print| - PRINT".
    static QStringList Placed(const TfrmSDDButtons &form) { return PlacedTexts(form); }

    // Finds the band of that kind by its place among its own kind, counted from 0, or null if
    // there are too few. The pointer leads into the form's bands, so use it before the form runs
    // another report.
    static const SddBand *Band(const TfrmSDDButtons &form, const QString &kind, int index)
    {
        // The index is counted down only when the kind matches, because && stops at the first
        // false side. With "MapRow" and 2, the first two map rows lower it to 0 and the third is
        // returned.
        for (const TfrmSDDButtons::Placed &p : form.Bands())
            if (p.kind == kind && index-- == 0)
                return &p.band;
        return nullptr;
    }

    // Fills in the dialog as a user would, taking the structure's description rather than its id.
    // A failed ASSERT leaves only this function; the calling test goes on.
    void OpenDialog(const QString &structure)
    {
        // On a second call the new window is built before the assignment destroys the old one.
        window = std::make_unique<TfrmSDDReports>(Db);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        auto *combo = window->findChild<QComboBox *>("cboTStruct");
        combo->setFocus();
        QTest::keyClicks(combo, structure);
        // Catches typing that the combo box completed or changed to another entry.
        ASSERT_EQ(combo->currentText(), structure);
        auto *company = window->findChild<QComboBox *>("cboCompany");
        company->setFocus();
        QTest::keyClicks(company, "Acme Traders");
        auto *print = window->findChild<QCheckBox *>("chkPrint");
        // A click near the left edge hits the box itself; the middle of a wide check box may lie
        // beyond its label and toggle nothing.
        QTest::mouseClick(print, Qt::LeftButton, {}, QPoint(6, print->height() / 2));
        ASSERT_TRUE(print->isChecked());
    }

    // Needs OpenDialog() first, as the window is null until then. The argument is the tool
    // button's object name.
    void Click(const char *button)
    {
        QTest::mouseClick(window->findChild<QToolButton *>(QString::fromLatin1(button)), Qt::LeftButton);
    }

    // Declared first and so destroyed last: the scripted dialogs outlive the window and the
    // fixture.
    ScriptedDialogs dialogs;
    std::unique_ptr<DocumentTypeFixture> fx;
    std::unique_ptr<TfrmSDDReports> window;
    QTemporaryDir pdfs;
};

// Checks the description built from type and purpose. "Fill Lines" has both, "Blank Grid" has a
// purpose of blanks only and so gets no dash, "Print" shows its type in capitals, and "Plain" has
// neither.
TEST_F(SDDButtonsTest, ButtonsAreDescribedByTheirUpperCasedKindAndSubButtonsIndented)
{
    auto form = Form();
    form->ButtonReport();
    EXPECT_EQ(Placed(*form), (QStringList{
                                 "Title:Transaction Structure|Automation Doc",
                                 "Button:Fill Lines| (FillGrid)  - Copies the order's lines",
                                 "Button:Lost Grid| (FillGrid) ",
                                 "Button:Blank Grid| (FillGrid) ",
                                 "Button:Match Bills| (TGroupMap)  - Pairs bills",
                                 "Button:Print| - PRINT",
                                 "Button:Plain|",
                                 "Button:Last|",
                             }));
    // Caption and description at 32 and 185 for a button, 75 and 225 for a sub-button.
    const std::tuple<int, qreal, qreal> places[] = {{0, 32, 185}, {1, 75, 225}, {5, 75, 225}, {6, 32, 185}};
    // The indexes count "Button" bands only, not the title: 0 is "Fill Lines" and 6 "Last", both
    // of node type B; 1 is "Lost Grid" and 5 "Plain", both of type S.
    for (const auto &[index, captionX, descriptionX] : places) {
        const SddBand *row = Band(*form, "Button", index);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->items.value(0).rect.left(), captionX) << index;
        EXPECT_EQ(row->items.value(1).rect.left(), descriptionX) << index;
    }
    // The page footer has the page number.
    const QStringList page = ItemTexts(form->Report()->Pages().first().items);
    // The list's contains() compares whole item texts, so each of these must be an item of its own
    // on the page.
    EXPECT_TRUE(page.contains("Solution Definition Document - Buttons"));
    EXPECT_TRUE(page.contains("Acme/Stock/Automation Doc"));
    EXPECT_TRUE(page.contains("Page 1"));
}

TEST_F(SDDButtonsTest, FillGridsPrintTheirSqlOrIViewAndTheirMappingPairs)
{
    auto form = Form();
    form->FillGridReport();
    QStringList placed = Placed(*form);
    // Without the footers each grid leaves exactly four bands, so the long grid's map row, the
    // last of four grids, stands at index 15.
    placed.removeIf([](const QString &p) { return p.startsWith("GroupFooter"); });
    // Grids come by name, not by id: "Blank Grid" (721) precedes "Fill Lines" (720). The last
    // entry is taken from the result itself, because the long statement is checked by its
    // beginning below; value() still lets a list that is too short fail on its size.
    EXPECT_EQ(placed, (QStringList{
                          "GroupHeader:Name|Blank Grid|Options|All|Target Data Container|9|Display Method|Selective Display",
                          "Purpose:Purpose|  ",
                          "MapHeading:Information View|Source Field|Target Field",
                          "MapRow:Refer IView: Blank Grid",
                          "GroupHeader:Name|Copy Lines|Options|All|Target Data Container|Lines|Display Method|"
                          "Selective Display",
                          "Purpose:Purpose|",
                          "MapHeading:SQL|Source Field|Target Field",
                          "MapRow: ",
                          "GroupHeader:Name|Fill Lines|Options|Multiselect|Target Data Container|Lines|Display Method|"
                          "Auto show",
                          "Purpose:Purpose|Copies the order's lines",
                          "MapHeading:SQL|Source Field|Target Field",
                          "MapRow:Item|Item|Qty|Qty|Item|Code|Remark|Rate|Rate|"
                          "select Item, Qty from ORDERS where Kind = 'it''s' ",
                          "GroupHeader:Name|Long Grid|Options|All|Target Data Container|Lines|Display Method|"
                          "Selective Display",
                          "Purpose:Purpose|",
                          "MapHeading:SQL|Source Field|Target Field",
                          placed.value(15),
                      }));
    // The space after each comma is added by the printout; the stored statement has none.
    EXPECT_TRUE(placed.value(15).startsWith("MapRow:A|B|C|D|select column1, column2,"));

    // Rules of the mapping rows: the pairs' rules 17 pixels apart from 21, the column rules as tall as the taller
    // of the SQL text and the pairs allow.
    const auto rules = [](const SddBand &band) {
        // Sorts the lines that start at x = 420 by direction: equal top and bottom is a horizontal
        // rule, kept by its position, and equal left and right is a vertical one, kept by its
        // height.
        QList<qreal> across, columns;
        for (const SddItem &item : band.items)
            if (item.kind == SddItem::Line && item.rect.top() == item.rect.bottom() && item.rect.left() == 420)
                across << item.rect.top();
            else if (item.kind == SddItem::Line && item.rect.left() == item.rect.right() && item.rect.left() == 420)
                columns << item.rect.height();
        return std::pair{across, columns};
    };
    // Map rows follow the name order of the grids: 0 "Blank Grid", 1 "Copy Lines", 2 "Fill Lines",
    // 3 "Long Grid".
    const SddBand *blank = Band(*form, "MapRow", 0);
    const SddBand *fill = Band(*form, "MapRow", 2);
    const SddBand *longGrid = Band(*form, "MapRow", 3);
    ASSERT_TRUE(blank && fill && longGrid);
    // Five pairs give five rules, the last at 21 + 4 * 17 = 89.
    EXPECT_EQ(rules(*fill).first, (QList<qreal>{21, 38, 55, 72, 89}));
    // Here the pairs decide: 40 below the last rule gives 129, which is also the height of the
    // band.
    EXPECT_EQ(rules(*fill).second, QList<qreal>{89 + 40});
    EXPECT_EQ(fill->height, 129);
    // Without pairs there is no rule across, yet the column rule keeps a height of 60.
    EXPECT_EQ(rules(*blank).first, QList<qreal>{});
    EXPECT_EQ(rules(*blank).second, QList<qreal>{60});
    // Pairs stand 17 pixels apart from 6; the target alone where the source is blank.
    QList<qreal> targetTops;
    // Items at x = 573 are the target fields. All five appear, so the blank source of "Remark"
    // does not move or drop its target.
    for (const SddItem &item : fill->items)
        if (item.kind == SddItem::Text && item.rect.left() == 573)
            targetTops << item.rect.top();
    EXPECT_EQ(targetTops, (QList<qreal>{6, 23, 40, 57, 74}));
    const QString longSql = ItemTexts(longGrid->items).last();
    // The line count depends on the font, so it is measured at run time instead of being written
    // down.
    const int lines = SddBandReport::MeasureLines(longSql, 414);
    // Makes sure the SQL text is the taller side. Two pairs reckoned as above need 21 + 17 + 40 =
    // 78; three lines need 20 * 3 + 20 = 80, but two lines only 60.
    ASSERT_GE(lines, 3);
    EXPECT_EQ(rules(*longGrid).second, QList<qreal>{20.0 * lines + 20});

    // The structure's DC caption heads the page.
    const QStringList page = ItemTexts(form->Report()->Pages().first().items);
    EXPECT_TRUE(page.contains("TStruct- Automation Doc"));
    EXPECT_TRUE(page.contains("Solution Definition Document - FillGrids"));
}

TEST_F(SDDButtonsTest, MasterDetailGeneratorAndGroupMaps)
{
    // The leading number decides and what follows is ignored, so " 6x" counts as 6. An unknown
    // number or an empty text gives an empty word.
    EXPECT_EQ(TfrmSDDButtons::UpdateTypeText("4"), "Inc");
    EXPECT_EQ(TfrmSDDButtons::UpdateTypeText("7"), "");
    EXPECT_EQ(TfrmSDDButtons::UpdateTypeText(" 6x"), "Replace");
    EXPECT_EQ(TfrmSDDButtons::UpdateTypeText(""), "");

    auto form = Form();
    form->MasterDetailReport();
    QStringList placed = Placed(*form);
    // The headings are dropped along with the footers to keep the list short; their texts are
    // checked once on their own below.
    placed.removeIf([](const QString &p) { return p.startsWith("GroupFooter") || p.startsWith("MapHeading"); });
    // Names and fields print in lower case, but the master's description and the purpose keep
    // theirs. A purpose belongs to a single row, not to the group: id 740 has one and 741 of the
    // same group does not.
    EXPECT_EQ(placed, (QStringList{
                          "GroupHeader:Name|balance",
                          "Row:amount|Stock Master|bal|Add|party|code|party|",
                          "Purpose:Purpose|",
                          "GroupHeader:Name|stock update",
                          "Row:qty|Stock Master|qtyonhand|Inc|stockm|itemcode|item|post",
                          "Purpose:Purpose|Adds to stock",
                          // a master without its structure row prints its id, lower-cased; type 7 has no word
                          "Row:rate|zz|lastrate||stockm|itemcode|item|",
                          "Purpose:Purpose|",
                      }));
    EXPECT_EQ(ItemTexts(Band(*form, "MapHeading", 0)->items),
              (QStringList{"Detail Field", "MasterId", "Master Field", "Type", "Master Table", "Master Search Fld",
                           "Detail Search Fld", "Control Field"}));

    // The same form is used again, and the bands of the master-detail report must be gone from the
    // result.
    form->GeneratorMapReport();
    EXPECT_EQ(Placed(*form), (QStringList{
                                 "GroupHeader:Name|Make Invoice|Target TStruct|Stock Master|Control Field|DoPost|"
                                 "Based On DC|Lines",
                                 "Purpose:Purpose|Raises the invoice",
                                 "MapHeading:Mapping Details",
                                 "MapHeading:Source Field|Source Row No.|Target Field|Target Row No.|Group Field|"
                                 "Field Value|Row Control Field",
                                 "Row:Item|1|Code|2|Grp|x|RowCtl",
                                 "Row:Qty|0|Units|0|||",
                                 "GroupFooter:",
                             }));

    // Group-map rows come in the order the database gives them.
    form->GroupMapReport();
    QStringList groupMap = Placed(*form);
    // The range is half open, so only entries 4 and 5, the two mapping rows, are sorted; the four
    // bands before them and the footer keep their places.
    std::sort(groupMap.begin() + 4, groupMap.begin() + 6);
    EXPECT_EQ(groupMap, (QStringList{
                                 "GroupHeader:Name|Match Bills|Match TStruct|Stock Master|Control Field|Ctl|"
                                 "Validate Field|Amt|Based On DC|Header",
                                 "Purpose:Purpose|Pairs bills",
                                 "MapHeading:Mapping Details",
                                 "MapHeading:Source Field|Target Field",
                                 "Row:Amount|Paid",
                                 "Row:BillNo|RefNo",
                                 "GroupFooter:",
                             }));
    // The group map's footer has no page number.
    const QStringList page = ItemTexts(form->Report()->Pages().first().items);
    EXPECT_TRUE(page.contains("Solution Definition Document - Transaction Group Map"));
    EXPECT_TRUE(page.contains("Acme/Stock/Automation Doc"));
    // The pattern finds any page number, whereas contains() would rule out only one exact text.
    EXPECT_FALSE(page.filter(QRegularExpression("^Page ")).size());
}

TEST_F(SDDButtonsTest, AutomationsPrintEachKindOnItsOwnAndMatchTheirGoldens)
{
    OpenDialog("Automation Doc");
    // One click runs all four printouts in a row, each as a print job with its own PDF.
    Click("btnAutomations");
    EXPECT_EQ(dialogs.texts(), QStringList{});
    // The order matters: the n-th entry is compared with the n-th PDF.
    const std::pair<const char *, const char *> printouts[] = {
        {"sdd_fillgrids_au", "Document - FillGrids"},
        {"sdd_masterdetail_au", "Document - Master Detail Maps"},
        {"sdd_generatormaps_au", "Document - Transaction Generator Maps"},
        {"sdd_groupmaps_au", "Document - Transaction Group Map"},
    };
    int job = 0;
    for (const auto &[golden, title] : printouts) {
        const QString pdf = pdfs.filePath(QString("job%1.pdf").arg(++job));
        // A missing file ends the test here, before the PDF is read.
        ASSERT_TRUE(QFile::exists(pdf)) << golden;
        const QString text = PrintGolden::PdfText(pdf);
        EXPECT_TRUE(text.contains(title)) << golden;
        // Each printout numbers its own pages, but the group map prints none.
        EXPECT_EQ(text.contains("Page 1"), job != 4) << golden;
        // Compares the PDF with the stored golden text of the same name.
        EXPECT_TRUE(PrintGolden::PdfMatches(pdf, PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, QString(golden) + ".txt")));
        EXPECT_TRUE(PrintGolden::NotFlat(QImage(PrintGolden::PagePng(pdf, 1, golden))));
    }
    // There is no fifth job: the buttons are not part of the automations.
    EXPECT_FALSE(QFile::exists(pdfs.filePath("job5.pdf")));
}

TEST_F(SDDButtonsTest, DialogRunsWithoutRowsAndWithADatabaseError)
{
    // A structure with none of the four kinds prints nothing and says nothing; without buttons it says so.
    OpenDialog("Empty Doc");
    Click("btnAutomations");
    EXPECT_EQ(dialogs.texts(), QStringList{});
    // The answer has to be ready before the click, because the message comes up while the click is
    // being handled.
    dialogs.answer(mrOk);
    Click("btnShowButtons");
    EXPECT_EQ(dialogs.texts(), QStringList{"Records not Found."});
    // Neither click may use up a job, so the first real printout below is still job1.
    EXPECT_FALSE(QFile::exists(pdfs.filePath("job1.pdf")));

    // The buttons of the case document print.
    dialogs.clear();
    OpenDialog("Automation Doc");
    Click("btnShowButtons");
    EXPECT_EQ(dialogs.texts(), QStringList{});
    ASSERT_TRUE(QFile::exists(pdfs.filePath("job1.pdf")));
    EXPECT_TRUE(PrintGolden::PdfText(pdfs.filePath("job1.pdf")).contains("Pairs bills"));

    // A failing statement ends the chain with its message: no fill grids and nothing after them.
    fx->Exec("drop table SQLGRIDMAP");
    // The buttons took job1, so the fill grids would have become job2. Their mapping table is
    // gone, and a single message shows that the three later kinds were not tried.
    Click("btnAutomations");
    // Must be fatal, since the next line reads the first message.
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].contains("SQLGRIDMAP", Qt::CaseInsensitive)) << dialogs.texts()[0].toStdString();
    EXPECT_FALSE(QFile::exists(pdfs.filePath("job2.pdf")));
}

} // namespace
