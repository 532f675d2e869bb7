// The field-list printout on a document "FL" made for its cases: DC 1 normal with fields of every kind, DC 2 a
// dynamic form with sub-form expressions and a purpose, DC 3 a sub-form without expressions, DC 4 an approval DC,
// DC 5 a dynamic form without a SUBFORMDEF row.
#include "platform/ScriptedDialogs.h"
#include "platform/ui/ProgramPrinter.h"
#include "reportdesign/USDDFieldList.h"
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

#include <memory>

namespace {

const QString Db = DocumentTypeFixture::DatabaseName;
// A long statement without blanks after its commas.
QString LongSql()
{
    // The 60 names are joined by bare commas and a CR LF comes before "from", so the printout has
    // to put in blanks after the commas and turn the line end into a blank before the text can
    // wrap.
    QStringList columns;
    for (int i = 1; i <= 60; ++i)
        columns << QString("column%1").arg(i);
    return "select " + columns.join(',') + "\r\nfrom STOCK";
}

// Each test starts on a newly filled database. Most tests build the form directly through Form and
// read its placed bands back as strings of the band's kind, a colon and its texts joined by "|".
// The last test goes through the dialog to a PDF instead. The ids given in SetUp refer to one
// another across the tables, so a changed id has to be followed through the other inserts.
class SDDFieldListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Messages go to the scripted dialogs from here on, so a test can read them with texts()
        // after a click.
        dialogs.installAsService();
        fx = std::make_unique<DocumentTypeFixture>();
        fx->Install();
        fx->Exec("insert into TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc) values (800, 'FL', 'Field Doc')");
        // Indexed by dc - 1. The fourth kind has outer blanks on purpose: the group heading is
        // expected to show "approval" without them, and the DC still has to get a sub-form
        // section.
        const char *kinds[] = {"Normal", "DynamicForm", "SubForm", " approval ", "DynamicForm"};
        // Row ids are 800 + dc, so DC 2 is 802, the DEFID under which its purpose is stored below.
        for (int dc = 1; dc <= 5; ++dc)
            fx->Exec("insert into FRAMEDETAILS (FrameDetailsid, Transid, Name, caption, FrameType, FrameOrder) values "
                     "(:id, 'FL', :name, :caption, :kind, :dc)",
                     {{"id", 800 + dc}, {"name", QString("dc%1").arg(dc)}, {"caption", QString("DC %1").arg(dc)},
                      {"kind", kinds[dc - 1]}, {"dc", dc}});
        // The last two values of the DC 2 row, 821 and 822, are ids in REPEXPR. DC 3 has NULL
        // there, which shows whether expression texts of DC 2 are carried over to it. DC 4 and DC
        // 5 get no row at all.
        fx->Exec("insert into SUBFORMDEF (SubformDefid, Transid, FrameNo, InvokeField, InvokeFrame, QueryName, "
                 "Basedonframe, ValidateColumn1, Heading1, Heading2, ValidateExprn1, ControlExprn) values "
                 "(811, 'FL', 2, 'Qty', 1, 'Stock View', 1, 'Qty', 'Dyn Head', 'Dyn Sub', 821, 822), "
                 "(812, 'FL', 3, 'Rate', 1, NULL, NULL, NULL, 'Sub Head', NULL, NULL, NULL)");
        // 821 and 822 belong to the sub-form of DC 2, 823 and 824 to the field Amount. There is no
        // 899, the id that the field Lower refers to.
        fx->Exec("insert into REPEXPR (Exprid, Transid, Expression) values (821, 'FL', 'qty>0'), "
                 "(822, 'FL', 'ctl=1'), (823, 'FL', 'amount*2'), (824, 'FL', 'rate<>0')");
        // Purposes are kept against the row they describe: DC 2, 4 and 5, the field Remark.
        fx->Exec("insert into PURPOSE (PURPOSEID, TRANSID, DEFID, PURPOSE) values (850, 'FL', 802, 'Dynamic lines'), "
                 "(851, 'FL', 804, 'Approval purpose'), (852, 'FL', 805, 'No settings purpose'), "
                 "(853, 'FL', 832, 'Remark''s purpose')");
        // One row of PARAMETERS. The table below fills it by position, so a member added or moved
        // here shifts the values in each row.
        struct F
        {
            const char *name, *caption, *type;
            int width, decimals, dc;
            const char *mode, *sourceTable, *sourceField, *link;
            // The flags are stored as text, "T" or "F", so that a row can also hold lower-case
            // letters. An empty saveTable is what gives a field the attribute "No Save".
            const char *readOnly, *hidden, *multiline, *key, *empty, *carry, *noDup, *suggestive, *saveTable;
            // Ids in REPEXPR. They are QVariant so that a row can write {} where the field has no
            // expression.
            QVariant exprn, validate;
        };
        // The order of the rows sets both the ids and the Orders values: Amount is 830, Since 831,
        // Remark 832. A row put in before Remark would move it away from the purpose stored for
        // 832 and change the serial numbers the tests expect.
        const F fields[] = {
            {"Amount", "Amount", "N", 12, 2, 1, "Accept", "", "", "", "T", "F", "F", "F", "F", "F", "F", "F", "", 823, 824},
            {"Since", "Date of the first delivery to the customer", "D", 10, 0, 1, "Select", "ITEMS", "ITEMNAME", "",
             "F", "F", "F", "F", "T", "F", "F", "F", "FLT", {}, {}},
            {"Remark", "Remark", "C", 30, 0, 1, "Accept", "ITEMS", "ITEMNAME", "ID", "F", "F", "T", "T", "T", "T", "T",
             "T", "FLT", {}, {}},
            {"Lower", "Lower", "c", 5, 0, 1, "", "", "", "", "t", "f", "t", "t", "f", "t", "t", "t", "FLT", {}, 899},
            {"Secret", "Secret", "C", 5, 0, 1, "", "", "", "", "F", "T", "F", "F", "T", "F", "F", "F", "FLT", {}, {}},
            {"Listing", "Listing", "C", 40, 0, 1, "", "", "", "", "F", "F", "F", "F", "T", "F", "F", "F", "FLT", {}, {}},
            {"Qty", "Qty", "N", 5, 0, 2, "", "", "", "", "F", "F", "F", "F", "T", "F", "F", "F", "FLT", {}, {}},
            {"Rate", "Rate", "N", 5, 0, 3, "", "", "", "", "F", "F", "F", "F", "T", "F", "F", "F", "FLT", {}, {}},
            {"Approver", "Approver", "C", 20, 0, 4, "", "", "", "", "F", "F", "F", "F", "T", "F", "F", "F", "FLT", {}, {}},
            {"Extra", "Extra", "C", 20, 0, 5, "", "", "", "", "F", "F", "F", "F", "T", "F", "F", "F", "FLT", {}, {}},
        };
        // The id is used before it is raised and the order after, so the first field gets id 830
        // and Orders 1.
        int id = 830, order = 0;
        for (const F &f : fields)
            fx->Exec("insert into [PARAMETERS] (Parameterid, Transid, Name, caption, Type, Width, Decimals, FrameNo, "
                     "Orders, ModeofEntry, SourceTable, SourceField, LinkField, ReadOnly, Hidden, multiline, KeyField, "
                     "Empty, SetCarry, NoDuplicate, suggestive, SaveTableName, Exprn, ValidateExpr) values (:id, 'FL', "
                     ":name, :caption, :type, :width, :dec, :dc, :orders, :mode, :st, :sf, :lf, :ro, :hidden, :ml, "
                     ":key, :empty, :carry, :nodup, :sugg, :save, :exprn, :validate)",
                     {{"id", id++}, {"name", f.name}, {"caption", f.caption}, {"type", f.type}, {"width", f.width},
                      {"dec", f.decimals}, {"dc", f.dc}, {"orders", ++order}, {"mode", f.mode}, {"st", f.sourceTable},
                      {"sf", f.sourceField}, {"lf", f.link}, {"ro", f.readOnly}, {"hidden", f.hidden},
                      {"ml", f.multiline}, {"key", f.key}, {"empty", f.empty}, {"carry", f.carry},
                      {"nodup", f.noDup}, {"sugg", f.suggestive}, {"save", f.saveTable}, {"exprn", f.exprn},
                      {"validate", f.validate}});
        // These texts are found by field name, not by id. The one for Remark mixes a comma without
        // a blank, a CR LF and a single LF, which all have to come out as one line. Amount also
        // has an expression, so its text must not show up in the printout.
        fx->Exec("insert into INPUTSQL (InputSqlId, TransId, FieldName, SqlText) values (840, 'FL', 'Remark', :sql), "
                 "(841, 'FL', 'Listing', :long), (842, 'FL', 'Amount', 'select never')",
                 {{"sql", "select a,b\r\nfrom t where c = 'it''s'\nand d = 1"}, {"long", LongSql()}});
    }

    void TearDown() override
    {
        // Only the dialog test sets this folder, but resetting it here also covers the case where
        // an ASSERT ends that test early. Otherwise the setting would outlast the test's temporary
        // folder.
        SetProgramPrinterPdfFolder(QString());
        fx.reset();
    }

    // The options and heading texts are set before Build, which lays out the bands and pages from
    // them. A change to these members on the returned form would come too late for what is already
    // placed.
    std::unique_ptr<TfrmSDDFieldList> Form(bool showSql, bool hidden = false, bool newPage = false)
    {
        auto f = std::make_unique<TfrmSDDFieldList>(Db);
        f->TransId = "FL";
        f->TransDesc = "Field Doc";
        f->Company = "Acme";
        f->Module = "Stock";
        f->ShowExprnSQL = showSql;
        f->WithHiddenFields = hidden;
        f->DCsOnNewPage = newPage;
        f->Build();
        return f;
    }

    static QStringList Texts(const SddBand &band) { return ItemTexts(band.items); }

    static QStringList Placed(const TfrmSDDFieldList &form) { return PlacedTexts(form); }

    // The placed band of that kind whose second text is the field's name.
    static const TfrmSDDFieldList::Placed *FieldRow(const TfrmSDDFieldList &form, const QString &name)
    {
        // The result points into the form's own list, so the form has to outlive it. A field that
        // was not placed gives nullptr, which the test of hidden fields relies on. Bands with
        // fewer than two texts compare as an empty name and are passed over.
        for (const TfrmSDDFieldList::Placed &p : form.Bands())
            if (p.kind == "Detail" && Texts(p.band).value(1) == name)
                return &p;
        return nullptr;
    }

    // The height of the column rules of a band.
    static qreal RuleHeight(const SddBand &band)
    {
        // A column rule is a line without width, so its left and right are equal; horizontal lines
        // fail that check. A band without rules gives 0.
        qreal height = 0;
        for (const SddItem &item : band.items)
            if (item.kind == SddItem::Line && item.rect.left() == item.rect.right())
                height = std::max(height, item.rect.height());
        return height;
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<DocumentTypeFixture> fx;
};

TEST_F(SDDFieldListTest, FieldRowsShowTheirCells)
{
    // Hidden fields are switched on, since Secret is one of the rows compared, and so are the SQL
    // texts.
    auto form = Form(true, true);
    struct Row
    {
        const char *name;
        QStringList cells;   // from "Datatype/Width" on
    };
    // A cell without content is printed as two blanks, not as an empty string. Amount shows how
    // attributes come about: ReadOnly "T" gives "Read-only", Empty "F" gives "Not Empty", and the
    // empty save table gives "No Save".
    const Row rows[] = {
        {"Amount", {"Num 12,2", "Accept", "  ", "Read-only, Not Empty, No Save", "rate<>0"}},
        {"Since", {"Date", "Select", "ITEMS/ ITEMNAME", "  ", "  "}},
        {"Remark", {"Chr 30", "Accept", "ITEMS/ ITEMNAME/ ID",
                    "Multiline, Key-field, Setcarry, No Duplicates, Suggestive", "  "}},
        // Flags and types are tested exactly: lower case sets nothing; an expression id without a row is empty.
        {"Lower", {"  ", "  ", "  ", "  ", "  "}},
        {"Secret", {"Chr 5", "  ", "  ", "Hidden", "  "}},
    };
    for (const Row &r : rows) {
        const auto *row = FieldRow(*form, r.name);
        // This has to stop the test, as the next line reads through the pointer.
        ASSERT_NE(row, nullptr) << r.name;
        // Texts 0 to 2 are the serial number, the name and the caption, so mid(3) starts at the
        // data type.
        const QStringList texts = Texts(row->band);
        EXPECT_EQ(texts.mid(3), r.cells) << r.name;
        EXPECT_EQ(texts.value(2), r.name == QString("Since") ? "Date of the first delivery to the customer" : r.name);
    }
    // The serial number counts within a DC.
    QStringList serials;
    // Secret is the fifth field of DC 1. Qty and Rate are the first fields of DC 2 and DC 3, so
    // both start at 1 again.
    for (const char *name : {"Amount", "Since", "Remark", "Lower", "Secret", "Qty", "Rate"})
        serials << Texts(FieldRow(*form, name)->band).value(0);
    EXPECT_EQ(serials, (QStringList{"1", "2", "3", "4", "5", "1", "1"}));

    // A one-line row's rules are 52 pixels, 26 more when an expression line follows; the tallest cell sets the
    // row's lines, the serial number and the data type not counted.
    const auto width = [](int c) { return TfrmSDDFieldList::Columns[c + 1] - TfrmSDDFieldList::Columns[c] - 6; };
    // The index passed to width is the same as the text's index in the row: 2 is the caption, 6
    // the attributes.
    const int captionLines = SddBandReport::MeasureLines("Date of the first delivery to the customer", width(2));
    const int attributeLines = SddBandReport::MeasureLines("Read-only, Not Empty, No Save", width(6));
    // These two checks make sure that the texts do wrap with the fonts in use. With one-line cells
    // the height checks below would say nothing about tall rows.
    ASSERT_GE(captionLines, 3);
    ASSERT_EQ(attributeLines, 2);
    EXPECT_EQ(RuleHeight(FieldRow(*form, "Secret")->band), 52);
    // A row takes 26 pixels for each line and 26 more, plus another 26 for a following expression
    // line. Amount has two attribute lines and an expression: 2 * 26 + 26 + 26 = 104.
    EXPECT_EQ(RuleHeight(FieldRow(*form, "Amount")->band), 26 * attributeLines + 52);
    // Since has no expression line, so a caption of three lines gives 3 * 26 + 26 = 104.
    EXPECT_EQ(RuleHeight(FieldRow(*form, "Since")->band), 26 * captionLines + 26);
}

TEST_F(SDDFieldListTest, ExpressionsAlwaysAndSqlTextsWithTheOptionOnOneLine)
{
    // Holds the rule height of Remark first without and then with the SQL texts, so the order of
    // the loop's two values matters for the difference taken below.
    QList<qreal> heights;
    for (bool show : {false, true}) {
        auto form = Form(show);
        const QStringList placed = Placed(*form);
        // An expression wins over the field's SQL text.
        const int amount = int(placed.indexOf(QRegularExpression("^Detail:1\\|Amount\\|.*")));
        ASSERT_GE(amount, 0);
        EXPECT_EQ(placed.value(amount + 1), "Exprn:Expression/SQL:|amount*2 ");
        // The serial number is 3 in both passes, since the hidden field Secret comes after Remark.
        const int remark = int(placed.indexOf(QRegularExpression("^Detail:3\\|Remark\\|.*")));
        ASSERT_GE(remark, 0);
        // The doubled quote stays as it is, because the text was stored through a bound value and
        // not written into the insert statement.
        if (show)
            EXPECT_EQ(placed.value(remark + 1), "Exprn:Expression/SQL:|select a, b from t where c = 'it''s' and d = 1 ");
        // With the option on, the SQL band stands between the field and its purpose, so the
        // purpose moves from the next place to the one after it.
        EXPECT_EQ(placed.value(remark + (show ? 2 : 1)), "Purpose:Purpose:|Remark's purpose");
        heights << RuleHeight(FieldRow(*form, "Remark")->band);
        EXPECT_EQ(placed.filter("select never").size(), 0);
    }
    EXPECT_EQ(heights[1] - heights[0], 26);
    // A long statement gets its blanks after commas and wraps onto lines enough for all of it.
    auto form = Form(true);
    // FieldRow gives a pointer into the list that Bands() returns, so subtracting the start of the
    // list gives the row's index. This works as long as Bands() hands out the same list each time
    // and not a copy.
    const auto *listing = FieldRow(*form, "Listing");
    const auto &bands = form->Bands();
    const auto &exprn = bands[int(listing - bands.data()) + 1];
    ASSERT_EQ(exprn.kind, "Exprn");
    const QString text = Texts(exprn.band).value(1);
    EXPECT_TRUE(text.startsWith("select column1, column2, column3,")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("column60 from STOCK ")) << text.toStdString();
    // The statement wraps in the band's width less 113 pixels. Measuring with another width here
    // would give a different line count from the one the band's height was made for.
    const int lines = SddBandReport::MeasureLines(text, SddBandReport::BandWidth - 113);
    EXPECT_GE(lines, 3);
    // The same sum as for a field row without an expression: three lines would give 3 * 26 + 26 =
    // 104.
    EXPECT_EQ(exprn.band.height, 26 * lines + 26);
}

TEST_F(SDDFieldListTest, SubFormRowsByDCKind)
{
    auto form = Form(false);
    QStringList placed = Placed(*form);
    // With field rows and group footers taken out, the rest can be compared as one list, which
    // also fixes the order of the bands.
    placed.removeIf([](const QString &p) { return p.startsWith("Detail:") || p.startsWith("GroupFooter"); });
    const QString heading = "SubFormHeading:Header1|Header2|Invoked Field|Invoked DC|IView|Based on DC|Validate Field|"
                            "  Validate Exprn|Control Exprn";
    // Nine cells, one for each title in the heading above.
    const QString empty = "SubFormData:" + QStringList(9, "  ").join('|');
    // The normal DC 1 gets no sub-form section. DC 4 and DC 5 have no SUBFORMDEF row, so they
    // print the heading over a blank row, and the purposes stored for 804 and 805 do not appear.
    EXPECT_EQ(placed, (QStringList{
                          "GroupHeader:DC No:|1|Name:|dc1|Caption:|DC 1|Type:|Normal",
                          "Exprn:Expression/SQL:|amount*2 ",
                          "Purpose:Purpose:|Remark's purpose",
                          "GroupHeader:DC No:|2|Name:|dc2|Caption:|DC 2|Type:|DynamicForm",
                          heading,
                          "SubFormData:Dyn Head|Dyn Sub|Qty|1|Stock View|1|Qty|qty>0|ctl=1",
                          "DCPurpose:Purpose:|Dynamic lines",
                          "GroupHeader:DC No:|3|Name:|dc3|Caption:|DC 3|Type:|SubForm",
                          heading,
                          // never the expressions of the DC before
                          "SubFormData:Sub Head|  |Rate|1|  |  |  |  |  ",
                          "GroupHeader:DC No:|4|Name:|dc4|Caption:|DC 4|Type:|approval",
                          heading,
                          empty,
                          "GroupHeader:DC No:|5|Name:|dc5|Caption:|DC 5|Type:|DynamicForm",
                          heading,
                          empty,
                      }));
}

TEST_F(SDDFieldListTest, HiddenFieldsPagesAndTheHeadingBlock)
{
    // The form is a temporary that lives until the end of this statement, which is enough to
    // compare the pointer with nullptr.
    EXPECT_EQ(FieldRow(*Form(false), "Secret"), nullptr);
    EXPECT_NE(FieldRow(*Form(false, true), "Secret"), nullptr);

    auto paged = Form(false, false, true);
    const QList<SddPage> &pages = paged->Report()->Pages();
    // One page for each of the five DCs, so none of them may overflow here.
    ASSERT_EQ(pages.size(), 5);
    for (int p = 0; p < pages.size(); ++p) {
        QStringList texts;
        // Stays at -1 on a page without the heading block, so the position check below fails there
        // too.
        qreal headingTop = -1;
        for (const SddItem &item : pages[p].items)
            if (item.kind == SddItem::Text) {
                texts << item.text;
                if (item.text == "TStruct Name:")
                    headingTop = item.rect.top();
            }
        EXPECT_EQ(headingTop, SddBandReport::TopMargin + SddBandReport::HeaderHeight + 4) << p;
        EXPECT_EQ(texts.count("  Validate Expression"), 1) << p;
        EXPECT_EQ(texts.count("DC No:"), 1) << p;
        EXPECT_TRUE(texts.contains(QString("DC %1").arg(p + 1))) << p;
        EXPECT_TRUE(texts.contains("Solution Definition Document - Field List")) << p;
        EXPECT_TRUE(texts.contains("Acme/Stock/Field Doc")) << p;
    }
    // Without the option the DCs follow one another, and the heading block comes again on a page a DC overflows to.
    for (int i = 0; i < 40; ++i)
        fx->Exec("insert into [PARAMETERS] (Parameterid, Transid, Name, caption, Type, Width, FrameNo, Orders, Hidden) "
                 "values (:id, 'FL', :name, :name, 'C', 10, 3, :orders, 'F')",
                 {{"id", 900 + i}, {"name", QString("More%1").arg(i)}, {"orders", 100 + i}});
    auto longer = Form(true);
    const QList<SddPage> &longPages = longer->Report()->Pages();
    // DCs do not start new pages here, so a second page can only come from the 40 fields added to
    // DC 3. They have Orders from 100 on and so follow its field Rate.
    ASSERT_GE(longPages.size(), 2);
    for (const SddPage &page : longPages) {
        // The comparison adds 1 for each matching text, so this counts the column headings on the
        // page.
        int headings = 0;
        for (const SddItem &item : page.items)
            headings += item.text == "   Src Table/Src   Field/Target Field";
        EXPECT_EQ(headings, 1);
    }
}

TEST_F(SDDFieldListTest, PrintedFromTheDialogMatchesItsGoldenAndADatabaseErrorEndsTheRun)
{
    QTemporaryDir pdfs;
    ASSERT_TRUE(pdfs.isValid());
    SetProgramPrinterPdfFolder(pdfs.path());
    TfrmSDDReports window(Db);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *combo = window.findChild<QComboBox *>("cboTStruct");
    combo->setFocus();
    QTest::keyClicks(combo, "Field Doc");
    // The text was typed key by key, so this confirms that the combo box ended on the wanted
    // structure before anything is printed.
    ASSERT_EQ(combo->currentText(), "Field Doc");
    auto *company = window.findChild<QComboBox *>("cboCompany");
    company->setFocus();
    QTest::keyClicks(company, "Acme Traders");
    auto *print = window.findChild<QCheckBox *>("chkPrint");
    // The click goes near the left edge, onto the box itself. The middle of the widget, where
    // QTest clicks by default, can lie beyond the label when the check box is stretched.
    QTest::mouseClick(print, Qt::LeftButton, {}, QPoint(6, print->height() / 2));
    ASSERT_TRUE(print->isChecked());
    QTest::mouseClick(window.findChild<QToolButton *>("btnShowFldLst"), Qt::LeftButton);
    // A message at this point would mean that the run failed, and the missing PDF alone would not
    // tell why.
    EXPECT_EQ(dialogs.texts(), QStringList{});
    const QString pdf = pdfs.filePath("job1.pdf");
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(PrintGolden::PdfMatches(pdf, PrintGolden::GoldenPath(KORVEX_TEST_SOURCE_DIR, "sdd_fieldlist_fl.txt")));
    EXPECT_TRUE(PrintGolden::NotFlat(QImage(PrintGolden::PagePng(pdf, 1, "sdd_fieldlist_fl"))));

    // Without its expressions table the run ends with the database's message and prints nothing.
    fx->Exec("drop table REPEXPR");
    // The dialog is still open with the same choices, so the dropped table is all that differs
    // from the run that printed. A second print job would have been written as job2.pdf.
    QTest::mouseClick(window.findChild<QToolButton *>("btnShowFldLst"), Qt::LeftButton);
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].contains("REPEXPR", Qt::CaseInsensitive)) << dialogs.texts()[0].toStdString();
    EXPECT_FALSE(QFile::exists(pdfs.filePath("job2.pdf")));
}

} // namespace
