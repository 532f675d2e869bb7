// What the drop-down rows offer: fixed vocabularies, other design objects, documents, IViews, the fields of another
// document and the menu folders.
#include "InspectorFixture.h"

#include "platform/TQuery.h"

// These tests check which values the inspector offers for a row, given the selected object, its
// state and the rows in the database. Each table of cases sets a state, selects an object,
// refreshes the inspector and compares the list for one key. The cases of a table run in order on
// shared objects, so a state set by one stays in force for those after it. The last test reads the
// drop-down box itself, to see the list as a restricted designer level gets it.
class InspectorListsTest : public InspectorTest
{
protected:
    QStringList Offered(const QString &key)
    {
        const int row = inspector->FindPropertyRow(key);
        // ASSERT cannot be used in a function that returns a value, so a missing row is recorded
        // as a failure and a marker is returned. The marker matches no expected list, and the
        // remaining cases still run.
        EXPECT_GE(row, 0) << key.toStdString();
        return row < 0 ? QStringList{"<no row>"} : inspector->ValueListFor(row);
    }
};

TEST_F(InspectorListsTest, DocumentRowsOfferTheirVocabulariesAndObjects)
{
    TfrmProperties &p = OpenDesigner();
    QList<TDesignerFrame *> frames = Surface().DataContainers;
    // The indexes below go up to 3, so a different number of frames has to stop the test before
    // they are used.
    ASSERT_EQ(frames.size(), 4);
    frames[1]->FRAMETYPE = FrameKind::SubGrid;
    frames[3]->FRAMETYPE = FrameKind::Dynamic;
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    auto *remarks = static_cast<TDesignerField *>(Named("Remarks"));
    TDesignerButton button(QStringLiteral("Open"));
    // The surface now points to a local object. It has to be taken out again before the test ends.
    Surface().AllObjects << &button;

    struct Case { QList<DesignObject *> objects; std::function<void()> state; const char *key; QStringList items; };
    const QStringList allTypes{"Normal", "SubForm", "DynamicForm", "Approval"};
    // The order of the cases matters: the second switches on the valid frame types, which cuts the
    // first frame's list to Normal, and the third relies on the same setting. The CAPTION cases
    // depend on the frame types set above: DynamicForm offers the dynamic frames and SubForm the
    // frame set to SubGrid.
    const Case cases[] = {
        {{frames[0]}, [] {}, "FRAMETYPE", allTypes},
        {{frames[0]}, [&] { p.mnuShowValidFrameType->trigger(); }, "FRAMETYPE", {"Normal"}},
        {{frames[2]}, [] {}, "FRAMETYPE", {"SubForm", "DynamicForm", "Approval"}},
        {{amount}, [] {}, "MODEOFENTRY", {"To Be Entered", "To Be Calculated", "Autogenerate", "From Sales Docket"}},
        {{remarks}, [] {}, "MODEOFENTRY",
         {"To Be Entered", "To Be Calculated", "Autogenerate", "From List", "From Sales Docket"}},
        {{amount}, [] {}, "APPLYRULE", {"", "Parent Copy", "Parent Exclusive"}},
        {{amount}, [] {}, "KEYFIELD", {"True", "False"}},
        {{amount}, [] {}, "MATCHFIELDTYPE", {"", "DocID", "DocDate", "IDField", "ValidateField"}},
        // Notes became dynamic when its frame type was read under the frame order rule.
        {{&button}, [&] { button.OPTIONTYPE = "DynamicForm"; }, "CAPTION", {"Notes", "Lines"}},
        {{&button}, [&] { button.OPTIONTYPE = "SubForm"; }, "CAPTION", {"Details"}},
        {{&button}, [&] { button.OPTIONTYPE = ""; }, "CAPTION", {}},
        {{&designer->Document}, [] {}, "FOLDER", {"    Sales"}},
        {{&designer->Document}, [] {}, "STORECLASS", {"Default", "Voucher"}},
    };
    for (const Case &c : cases) {
        c.state();
        // The selection is replaced directly and not by a click, so the refresh that follows is
        // what brings the rows up to date.
        Surface().Selection = c.objects;
        p.RefreshSelection();
        EXPECT_EQ(Offered(QString::fromLatin1(c.key)), c.items) << c.key;
    }
    Surface().Selection = {&button};
    p.RefreshSelection();
    const QStringList search = Offered("SEARCHFIELD");
    EXPECT_TRUE(search.contains("Amount") && search.contains("DocNo") && !search.contains("")) << search.join(",").toStdString();

    // A field taking its values from a document lists its tables' id columns, then its saved fields.
    Surface().Selection = {amount};
    // The mode is written in lower case on purpose. It is still recognised, and the drop-down
    // below shows it in the vocabulary's own spelling.
    amount->ModeOfEntry = "From sales docket";
    p.RefreshSelection();
    const QStringList source = Offered("SOURCEFIELD");
    ASSERT_GE(source.size(), 5);
    // Adjacent string literals are joined, so the list begins with an empty entry, SDMAINID and
    // SDDETAILID.
    EXPECT_EQ(source.mid(0, 3), (QStringList{"", "SDMAIN" "ID", "SDDETAIL" "ID"})) << source.join(",").toStdString();
    EXPECT_TRUE(source.contains("Party") && source.contains("Qty")) << source.join(",").toStdString();

    // The drop-down shows the list and selects the value.
    ClickRow("MODEOFENTRY");
    EXPECT_EQ(ShownEditor(), "cmbList");
    EXPECT_EQ(p.cmbList->count(), 4);
    EXPECT_EQ(p.cmbList->currentText(), "From Sales Docket");
    // The button is about to go out of scope. The selection and the object list let go of it
    // first, and the refresh then makes the inspector drop what it showed.
    Surface().Selection.clear();
    Surface().AllObjects.removeAll(&button);
    p.RefreshSelection();
}

TEST_F(InspectorListsTest, IViewRowsOfferTheirVocabulariesAndOtherIViews)
{
    // Stock and Ledger are plain queries and Tree is a tree query. The report under test is Stock
    // itself, so it must be missing from the lists of other IViews.
    Exec("INSERT INTO QUERYMASTER (QueryMasterid, QueryName) VALUES (811, 'Stock')");
    Exec("INSERT INTO QUERYMASTER (QueryMasterid, QueryName) VALUES (812, 'Ledger')");
    Exec("INSERT INTO QUERYMASTER (QueryMasterid, QueryName) VALUES (813, 'Tree')");
    Exec("INSERT INTO QUERYSQL (QuerySQLid, QueryMasterid, TreeQuery) VALUES (1, 811, 'F')");
    Exec("INSERT INTO QUERYSQL (QuerySQLid, QueryMasterid, TreeQuery) VALUES (2, 812, 'F')");
    Exec("INSERT INTO QUERYSQL (QuerySQLid, QueryMasterid, TreeQuery) VALUES (3, 813, 'T')");
    Exec("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, TreeOrder, CTreeOrder, Hidden) "
         "VALUES (8, 7, 'Secret', 'F', 'ABAA', 'ABAA', 'T')");
    TfrmProperties &p = Inspector("REPORT");
    TReport report;
    report.Caption = "Stock";
    TPrmField prm;
    prm.Name = "Party";
    TReportButton next, other;
    next.Caption = "&Next";
    next.OptionTypes = QStringList{"Query"};
    other.Caption = "Print";
    QList<TReportComponent *> selection, all{&report, &prm, &next, &other};
    ReportDesignerLinks links;
    links.Selection = &selection;
    links.AllObjects = &all;
    links.Report = &report;
    p.AttachReportDesigner(links);
    struct Case { TReportComponent *object; std::function<void()> state; const char *key; QStringList items; };
    // States carry over here too. MULTISELECT offers only False until prm has a source field, and
    // OPTIONVALUE follows the button's option type: Query gives Ledger, TreeQuery gives Tree.
    // FOLDER lists the hidden folders for a hidden report and the visible ones otherwise, with
    // leading blanks as indentation.
    const Case cases[] = {
        {&prm, [] {}, "MODEOFENTRY", {"To Be Entered", "To Be Calculated", "From SQL", "From Sales Docket"}},
        {&prm, [] {}, "MULTISELECT", {"False"}},
        {&prm, [&] { prm.SourceField = "Name"; }, "MULTISELECT", {"True", "False"}},
        {&prm, [] {}, "PARAMORDER", {"1"}},
        {&next, [] {}, "OPTIONTYPE", {"", "Query", "TreeQuery"}},
        {&other, [] {}, "OPTIONTYPE", {}},
        {&next, [] {}, "OPTIONVALUE", {"", "Ledger"}},
        {&next, [&] { next.OptionTypes = QStringList{"TreeQuery"}; }, "OPTIONVALUE", {"", "Tree"}},
        {&report, [] {}, "ORIENTATION", {"Portraite", "Landscape"}},
        {&report, [] {}, "FACTOR", {"Actuals", "Hundreds", "Thousands", "Lacks", "Millions", "Ten Millions", "Billions"}},
        {&report, [&] { report.Hidden = "true"; }, "FOLDER", {"            Secret"}},
        {&report, [&] { report.Hidden = "False"; }, "FOLDER", {"    Sales"}},
    };
    for (const Case &c : cases) {
        c.state();
        selection = {c.object};
        p.RefreshSelection();
        EXPECT_EQ(Offered(QString::fromLatin1(c.key)), c.items) << c.key;
    }

    // A parameter's values from its source table: a table name that is no identifier lists nothing.
    prm.ModeOfEntry = "From Sales Docket";
    prm.SourceField = "Name";
    prm.SourceTable = "party";
    selection = {&prm};
    p.RefreshSelection();
    EXPECT_EQ(Offered("PARAMVALUE"), (QStringList{"Acme", "O'Brien & Co"}));
    prm.SourceTable = "party; drop table party";
    p.RefreshSelection();
    EXPECT_EQ(Offered("PARAMVALUE"), QStringList{});
    // Both rows are still there, so the second statement inside the table name was not run.
    EXPECT_EQ(fx->Rows("SELECT COUNT(*) FROM PARTY"), QStringList{"2"});
}

TEST_F(InspectorListsTest, ARestrictedLevelKeepsOnlyTheAllowedValues)
{
    // The names are stored in other cases than the document uses, here sd and amount, so the
    // restriction has to be found without regard to case.
    Exec("INSERT INTO RESTRICTIONS (RESTRICTIONSID, USERTYPE, TRANSID, CONTROLNAME, PROPERTYNAME) VALUES "
         "(1, 'U', 'sd', 'amount', 'ModeOfEntry')");
    // The allowed values are kept in one text, separated by $#@$. This one splits into two, and
    // the match ignores case: "to be entered" keeps the vocabulary's "To Be Entered".
    Exec("INSERT INTO ALLOWEDVALUES (RESTRICTIONSID, [VALUE]) VALUES (1, 'to be entered$#@$Autogenerate')");
    Exec("INSERT INTO RESTRICTIONS (RESTRICTIONSID, USERTYPE, TRANSID, CONTROLNAME, PROPERTYNAME) VALUES "
         "(2, 'U', 'SD', 'DocNo', 'MODEOFENTRY')");
    // A restriction holding only blanks allows nothing, so the list becomes empty instead of
    // staying full.
    Exec("INSERT INTO ALLOWEDVALUES (RESTRICTIONSID, [VALUE]) VALUES (2, '  ')");
    TfrmProperties &p = OpenDesigner();
    const QStringList full{"To Be Entered", "To Be Calculated", "Autogenerate", "From Sales Docket"};
    struct Case { const char *level; const char *field; QStringList items; };
    // Level u matches the stored U, while P has no restriction rows and an empty level has no
    // limits, so both of those keep the full list.
    const Case cases[] = {
        {"", "Amount", full},
        {"u", "Amount", {"To Be Entered", "Autogenerate"}},
        {"U", "DocNo", {}},
        {"P", "Amount", full},
    };
    auto items = [&] {
        QStringList list;
        for (int i = 0; i < p.cmbList->count(); ++i)
            list << p.cmbList->itemText(i);
        return list;
    };
    for (const Case &c : cases) {
        DesignerLevel() = QString::fromLatin1(c.level);
        Click(Named(QString::fromLatin1(c.field)));
        // The current key survives a change to another field, so going to NAME first makes the
        // next click enter MODEOFENTRY anew and fill the list for this level.
        ClickRow("NAME");
        ClickRow("MODEOFENTRY");
        EXPECT_EQ(items(), c.items) << c.level << " " << c.field;
    }
    // The level is reached through a reference and outlives this test, so it is emptied for the
    // tests that follow. The loop uses no ASSERT, which would return early and skip this.
    DesignerLevel().clear();
}
