// Which editors may be used: restrictions by designer level, system documents and IViews, and the rules over the
// object's other rows.
#include "InspectorFixture.h"

// Changes what the inspector's enabling rules read and checks whether the editor shown for a row
// can be used. Those inputs are the designer level, the system flag of the document or IView, the
// RESTRICTIONS and CONTROLMASTER tables, and the other values of the selected object. Table rows
// are written before the designer is opened, while flags and object values are changed on the live
// objects and the row is shown again. Cases run in order on the same objects, so a case can start
// from what an earlier one left behind.
class InspectorRulesTest : public InspectorTest
{
protected:
    void TearDown() override
    {
        // The first test ends at level "U"; clearing it here keeps that value out of whatever runs
        // next.
        DesignerLevel().clear();
        InspectorTest::TearDown();
    }

    // Whether the editor the row shows is enabled.
    bool Enabled(const QString &key)
    {
        const int row = inspector->FindPropertyRow(key);
        EXPECT_GE(row, 0) << key.toStdString();
        inspector->ShowRowEditor(row);
        // The row shows its value in one of these five editors, and the first one not hidden
        // answers for the row. isHidden looks at the widget's own flag, whereas isVisible would
        // also fail when a parent window is not shown. A row with no editor at all counts as
        // disabled.
        for (QWidget *w : std::initializer_list<QWidget *>{inspector->edtValue, inspector->cmbList, inspector->clrList,
                                                             inspector->btnLink, inspector->DatePicker})
            if (!w->isHidden())
                return w->isEnabled();
        return false;
    }
};

TEST_F(InspectorRulesTest, RestrictionsFollowTheLevelTheObjectAndTheTable)
{
    // The row works as a grant: at level "U" the listed property stays editable and the others are
    // locked. The names are stored in capitals, yet they match the field "Amount".
    Exec("INSERT INTO RESTRICTIONS (RESTRICTIONSID, USERTYPE, TRANSID, CONTROLNAME, PROPERTYNAME) VALUES "
         "(1, 'U', 'SD', 'AMOUNT', 'LABELCAPTION')");
    TfrmProperties &p = OpenDesigner();
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    Click(amount);
    struct Case { const char *level; bool isNew; const char *key; bool enabled; };
    // With no level everything is open. Level "U" opens only the listed LABELCAPTION, in either
    // letter case. Level "P" locks existing objects, LABELCAPTION included, but leaves a new
    // object open: NAME goes from false to true through isNew alone.
    const Case cases[] = {
        {"", false, "NAME", true},          {"", false, "COLOR", true},
        {"u", false, "NAME", false},        {"u", false, "LABELCAPTION", true},  {"U", false, "COLOR", false},
        {"P", false, "LABELCAPTION", false}, {"P", false, "MODEOFENTRY", false}, {"P", false, "FONT", false},
        {"P", true, "NAME", true},          {"P", true, "MODEOFENTRY", true},
    };
    for (const Case &c : cases) {
        DesignerLevel() = QString::fromLatin1(c.level);
        amount->IsNew = c.isNew;
        EXPECT_EQ(Enabled(QString::fromLatin1(c.key)), c.enabled) << c.level << " " << c.isNew << " " << c.key;
    }

    // A system document disables every row, new objects included.
    DesignerLevel().clear();
    // Amount still has IsNew set by the last case and the level is empty, so only the system flag
    // can lock these rows.
    designer->Document.System = true;
    for (const char *key : {"NAME", "COLOR", "MODEOFENTRY", "FONT"})
        EXPECT_FALSE(Enabled(QString::fromLatin1(key))) << key;
    designer->Document.System = false;

    // In the IView designer the header's system flag decides for every row.
    p.Release();
    p.SetEditorKind("REPORT");
    TReport report;
    TReportCol column;
    column.DataType = "Numeric";
    QList<TReportComponent *> selection{&column}, all{&report, &column};
    ReportDesignerLinks links;
    // The links hold the addresses of these local lists, so the lists must outlive the inspector's
    // use of them.
    links.Selection = &selection;
    links.AllObjects = &all;
    p.AttachReportDesigner(links);
    p.RefreshSelection();
    // In the document designer this level locked an unlisted property; here COLUMNHEADING stays
    // enabled without any restriction row.
    DesignerLevel() = "U";
    EXPECT_TRUE(Enabled("COLUMNHEADING"));
    report.System = true;
    EXPECT_FALSE(Enabled("COLUMNHEADING"));
    EXPECT_FALSE(Enabled("ALIGNMENT"));
}

TEST_F(InspectorRulesTest, RowsAreEnabledByTheObjectsOtherValues)
{
    TfrmProperties &p = OpenDesigner();
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    auto *docDate = static_cast<TDesignerField *>(Named("DocDate"));
    auto *docNo = static_cast<TDesignerField *>(Named("DocNo"));
    TDesignerButton save(QStringLiteral("btnSave")), copy(QStringLiteral("btnCopy"));
    save.CAPTION = "&Save";
    copy.CAPTION = "Save Copy";
    struct Case { DesignObject *object; std::function<void()> state; const char *key; bool enabled; };
    // Changes made by a state function stay for the cases below it. DocNo, for example, gets
    // "Autogenerate" to open SEQUENCE, and the next case must set "To Be Entered" to see it locked
    // again.
    const Case cases[] = {
        {amount, [] {}, "DATAWIDTH", true},
        {amount, [] {}, "DECIMALS", true},
        {amount, [&] { amount->SourceField = "Rate"; }, "DATAWIDTH", false},
        {amount, [&] { amount->SourceField.clear(); }, "SOURCETABLE", false},
        {docDate, [] {}, "DATAWIDTH", false},
        {docNo, [] {}, "DECIMALS", false},
        {docNo, [&] { docNo->KeyField = "True"; docNo->AllowDuplicate = "True"; }, "ALLOWDUPLICATE", true},
        {docNo, [&] { docNo->AllowDuplicate = "False"; }, "ALLOWDUPLICATE", false},
        {docNo, [&] { docNo->ModeOfEntry = "To Be Entered"; }, "SOURCEFIELD", false},
        {docNo, [&] { docNo->ModeOfEntry = "From Sales Docket"; docNo->SourceKey = "False"; }, "SUGGESTIVE", true},
        {docNo, [&] { docNo->ModeOfEntry = "To Be Entered"; docNo->Expression.clear(); docNo->SQL.clear(); },
         "SUGGESTIVE", false},
        {docNo, [&] { docNo->ModeOfEntry = "Autogenerate"; }, "SEQUENCE", true},
        {docNo, [&] { docNo->ModeOfEntry = "To Be Entered"; }, "SEQUENCE", false},
        {docNo, [&] { docNo->System = true; }, "NAME", false},
        {docNo, [&] { docNo->System = true; }, "MODEOFENTRY", false},
        {docNo, [&] { docNo->System = true; }, "SQL", false},
        {&save, [] {}, "CAPTION", false},
        {&save, [] {}, "OPTIONTYPE", false},
        {&copy, [] {}, "CAPTION", true},
        {&copy, [] {}, "OPTIONTYPE", true},
    };
    for (const Case &c : cases) {
        // Only the system flag is reset for each case, so the cases that need it set it
        // themselves.
        docNo->System = false;
        c.state();
        Surface().Selection = {c.object};
        p.RefreshSelection();
        EXPECT_EQ(Enabled(QString::fromLatin1(c.key)), c.enabled) << c.object->Name.toStdString() << " " << c.key;
    }
    // The last case selected a button that is local to this test; the selection is emptied and
    // refreshed before that object is destroyed.
    Surface().Selection.clear();
    docNo->System = false;
    p.RefreshSelection();
}

TEST_F(InspectorRulesTest, TheReadOnlyMarkDisablesAnEditBoxButNotADropDown)
{
    // Both properties get the same mark, but NAME is edited in a box and KEYFIELD in a drop-down,
    // which is the only difference the two checks below rest on.
    Exec("UPDATE CONTROLMASTER SET READONLY = 'T' WHERE CTYPE = 'TDesignerField' AND PNAME IN ('NAME', 'KEYFIELD')");
    TfrmProperties &p = OpenDesigner();
    Click(Named("Amount"));
    EXPECT_FALSE(Enabled("NAME"));
    EXPECT_TRUE(Enabled("KEYFIELD"));
    // Several fields: the rules read an empty value column, so DECIMALS is not numeric.
    Click(Named("Remarks"), Qt::ShiftModifier);
    ASSERT_TRUE(p.SeveralSelected);
    EXPECT_FALSE(Enabled("DECIMALS"));
}
