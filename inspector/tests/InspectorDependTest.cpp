// What a value chosen from a drop-down changes in the object's other rows: widths and types, sources and their
// keys, mappings that belong to one target document, and frame types that keep the normal containers first.
#include "InspectorFixture.h"

#include "platform/TQuery.h"

#include <QAbstractItemView>

// Picks a value in the real inspector window and checks what that one choice does to the other
// rows of the same object. SetUp extends the catalogue first, because the designer opened by a
// test reads its source documents from there. A test then selects an object, lets Choose click a
// row and a drop-down item, and compares the outcome both as grid text through Rows and in the
// object's own attributes. The choices of a test build on each other, so their order matters.
class InspectorDependTest : public InspectorTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first: it installs the fixture whose database the two Exec
        // calls write to.
        InspectorTest::SetUp();
        // The document the fields take values from (a quote in its description): its main table, a key field and
        // two more; and a match document.
        Exec("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, TableName, EdocType) VALUES "
             "(960, 'PM', 'Party''s Master', 'CUSTOMER,CUSTADDR', ''), (961, 'SI', 'Sales Invoice', 'SALESINV', 'M')");
        // The three fields differ on purpose. Name is the key field, City sits in the second table
        // and is multiline, and Limit is a number of 12 with 2 decimals. The source tables, widths
        // and key flags expected in the tests follow from these rows, for example width 60 for
        // Name and 40 for City.
        Exec("INSERT INTO [PARAMETERS] (Parameterid, Transid, Name, Type, Width, Decimals, FrameNo, Orders, "
             "SaveTableName, KeyField, Multiline) VALUES "
             "(9601, 'PM', 'Name', 'C', 60, 0, 1, 1, 'CUSTOMER', 'T', 'F'), "
             "(9602, 'PM', 'City', 'C', 40, 0, 1, 2, 'CUSTADDR', 'F', 'T'), "
             "(9603, 'PM', 'Limit', 'N', 12, 2, 1, 3, 'CUSTOMER', 'F', 'F')");
    }

    // Opens the row's drop-down with a click and clicks the item, as the implementer chooses a value.
    void Choose(const QString &key, const QString &item)
    {
        // The row must be current before the list is looked at, since the same cmbList serves
        // different rows. A failed assertion here leaves only this helper; the calling test goes
        // on with its next line.
        ClickRow(key);
        QComboBox *list = inspector->cmbList;
        ASSERT_FALSE(list->isHidden()) << key.toStdString();
        ASSERT_TRUE(list->isEnabled()) << key.toStdString();
        Pick(list, item);
    }

    // The rows' values, "KEY=value" each.
    QStringList Rows(std::initializer_list<const char *> keys)
    {
        QStringList rows;
        // Values are read through the inspector, so a comparison with Rows proves what the grid
        // reports; the object's own attribute needs a check of its own.
        for (const char *key : keys)
            rows << QString::fromLatin1(key) + u'=' + Value(QString::fromLatin1(key));
        return rows;
    }
};

TEST_F(InspectorDependTest, AChosenValueResetsOrDerivesTheFieldsOtherRows)
{
    TfrmProperties &p = OpenDesigner();
    auto *remarks = static_cast<TDesignerField *>(Named("Remarks"));
    auto *unit = static_cast<TDesignerField *>(Named("Unit"));
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    auto *docNo = static_cast<TDesignerField *>(Named("DocNo"));
    auto *party = static_cast<TDesignerField *>(Named("Party"));
    auto *item = static_cast<TDesignerField *>(Named("Item"));
    // Gives Item a document to take values from, which the three SOURCEFIELD cases need for their
    // choices.
    item->ModeOfEntry = "From Party's Master";
    // A precondition for the end of the test, where this saved width must have dropped to 0.
    ASSERT_EQ(remarks->OldWidth, 200) << "saved";

    struct Case
    {
        TDesignerField *field;
        // Runs just before the field is selected and sets attributes to values the choice has to
        // change, so an expected "False" or blank is not simply what was there already.
        std::function<void()> state;
        const char *key;
        const char *choice;
        // An initializer_list only refers to its strings. They live as long as the cases array
        // because the entries are initialised in place; a Case copied elsewhere would not carry
        // them along.
        std::initializer_list<const char *> keys;
        QStringList after;
    };
    // The order counts, as a field keeps what an earlier case left. Party becomes a source key and
    // is then switched back, which must empty the selection just built. Item goes from CUSTOMERID
    // to Name, which makes it a source key of width 60, and then to City, which must undo the key
    // and give width 40.
    const Case cases[] = {
        {remarks, [] {}, "DATATYPE", "Numeric", {"DATAWIDTH", "DECIMALS", "MULTILINE", "UPDATEPARENTS"},
         {"DATAWIDTH=10", "DECIMALS=0", "MULTILINE=False", "UPDATEPARENTS=False"}},
        {unit, [] {}, "DATATYPE", "Date/Time", {"MODEOFENTRY", "DATAWIDTH", "UPDATEPARENTS"},
         {"MODEOFENTRY=To Be Entered", "DATAWIDTH=10", "UPDATEPARENTS=False"}},
        {amount, [&] { amount->SourceField = "Rate"; amount->SQL = "Select 1"; }, "MODEOFENTRY", "Autogenerate",
         {"DATATYPE", "DECIMALS", "ALLOWEMPTY", "SOURCEFIELD", "SQL", "SOURCEKEY"},
         {"DATATYPE=Character", "DECIMALS=0", "ALLOWEMPTY=False", "SOURCEFIELD=", "SQL=", "SOURCEKEY=False"}},
        {docNo, [&] { docNo->AllowDuplicate = "True"; docNo->AllowEmpty = "True"; }, "KEYFIELD", "True",
         {"ALLOWDUPLICATE", "ALLOWEMPTY"}, {"ALLOWDUPLICATE=False", "ALLOWEMPTY=False"}},
        {docNo, [&] { docNo->Suggestive = "True"; }, "DATAREADONLY", "True", {"SUGGESTIVE"}, {"SUGGESTIVE=False"}},
        {party, [&] { party->SourceKey = "False"; party->LinkField = "Item"; }, "SOURCEKEY", "True",
         {"SOURCEKEY", "TARGETKEYFIELD", "SQL"},
         {"SOURCEKEY=True", "TARGETKEYFIELD=", "SQL=Select PARTYID ,  Name From PARTY "}},
        {party, [] {}, "SOURCEKEY", "False", {"SOURCEKEY", "SQL"}, {"SOURCEKEY=False", "SQL="}},
        // A table's id column that no field of the source document carries.
        {item, [] {}, "SOURCEFIELD", "CUSTOMERID",
         {"SOURCETABLE", "DATATYPE", "DATAWIDTH", "DECIMALS", "SOURCEKEY", "SQL"},
         {"SOURCETABLE=CUSTOMER", "DATATYPE=Numeric", "DATAWIDTH=38", "DECIMALS=0", "SOURCEKEY=False", "SQL="}},
        // The source document's key field: the field becomes a source key with its selection.
        {item, [] {}, "SOURCEFIELD", "Name",
         {"SOURCETABLE", "DATATYPE", "DATAWIDTH", "SOURCEKEY", "SQL"},
         {"SOURCETABLE=CUSTOMER", "DATATYPE=Character", "DATAWIDTH=60", "SOURCEKEY=True",
          "SQL=Select CUSTOMERID ,  Name From CUSTOMER "}},
        {item, [] {}, "SOURCEFIELD", "City",
         {"SOURCETABLE", "DATAWIDTH", "SOURCEKEY", "SQL"},
         {"SOURCETABLE=CUSTADDR", "DATAWIDTH=40", "SOURCEKEY=False", "SQL="}},
    };
    for (const Case &c : cases) {
        // The state is written straight into the object, past the inspector, so it comes before
        // the click that selects the field.
        c.state();
        Click(c.field);
        // Starts each case from the same row instead of the one the previous case left current.
        ClickRow("NAME");
        Choose(QString::fromLatin1(c.key), QString::fromLatin1(c.choice));
        EXPECT_EQ(Rows(c.keys), c.after) << c.field->Name.toStdString() << " " << c.key << " " << c.choice;
        // Compared in upper case, so the row may spell the value with other capitals than the
        // drop-down item.
        EXPECT_EQ(Value(QString::fromLatin1(c.key)).toUpper(), QString::fromLatin1(c.choice).toUpper());
    }
    // FromListValues is in no row list above, and SourceField is checked in the object as well as
    // in the grid.
    EXPECT_TRUE(amount->FromListValues.isEmpty() && amount->SourceField.isEmpty());
    EXPECT_EQ(item->Multiline, "True") << "as City";
    // City is not a key field, so the flag set by the earlier choice of Name must be gone.
    EXPECT_EQ(item->SourceKey, "False");
    EXPECT_EQ(dialogs.texts(), QStringList{});

    // The saved width no longer holds the field back: a smaller width may be typed.
    EXPECT_EQ(remarks->OldWidth, 0);
    Click(remarks);
    ClickRow("DATAWIDTH");
    // The old text is removed first; otherwise the 5 would be added to the 10 already in the
    // editor. Return commits the entry.
    p.edtValue->selectAll();
    QTest::keyClick(p.edtValue, Qt::Key_Delete);
    QTest::keyClicks(p.edtValue, "5");
    QTest::keyClick(p.edtValue, Qt::Key_Return);
    EXPECT_EQ(remarks->DataWidth, 5);
    EXPECT_EQ(dialogs.texts(), QStringList{});
}

TEST_F(InspectorDependTest, ButtonsAndMapsFollowTheirChosenTargets)
{
    TfrmProperties &p = OpenDesigner();
    TDesignerButton button(QStringLiteral("btnFind"));
    button.CAPTION = "Find";
    TDesignerUpdateDetails md(QStringLiteral("Post"));
    md.MASTERID = "SD";
    md.FIELDTOBEUPDATED = "Amount";
    md.MASTERTABLE = "SDDETAIL";
    md.UPDATETYPE = "1";
    TDesignerLED gen(QStringLiteral("Gen"));
    gen.TARGETTRANSID = "SD";
    // The surface receives the addresses of local objects, so they have to be taken out again
    // before the test body ends.
    Surface().AllObjects << &button << &md << &gen;

    // The selection is set directly, not by a click, so the inspector has to be told to load the
    // rows.
    Surface().Selection = {&button};
    p.RefreshSelection();
    Choose("OPTIONTYPE", "Search");
    // Search drops the caption "Find" and proposes DocNo as the search field; the next choice,
    // ApproveDoc, must take that proposal back.
    EXPECT_EQ(Rows({"CAPTION", "SEARCHFIELD"}), (QStringList{"CAPTION=", "SEARCHFIELD=DocNo"}));
    EXPECT_EQ(button.CAPTION, "");
    Choose("OPTIONTYPE", "ApproveDoc");
    EXPECT_EQ(Rows({"CAPTION", "SEARCHFIELD"}), (QStringList{"CAPTION=", "SEARCHFIELD="}));

    Surface().Selection = {&md};
    p.RefreshSelection();
    // The field, table and update type were set for "SD" and mean nothing in the new target, so
    // all three are emptied.
    Choose("MASTERID", "Party's Master");
    EXPECT_EQ(Rows({"FIELDTOBEUPDATED", "MASTERTABLE", "UPDATETYPE"}),
              (QStringList{"FIELDTOBEUPDATED=", "MASTERTABLE=", "UPDATETYPE="}));
    // The table follows the chosen field: City is stored in CUSTADDR, not in CUSTOMER, the first
    // table of the document.
    Choose("FIELDTOBEUPDATED", "City");
    EXPECT_EQ(md.MASTERTABLE, "CUSTADDR");

    // The generator map: without a mapping nothing is asked and the lists are emptied.
    auto map = [&] {
        // Filled through a lambda because an accepted change of target empties the lists, and the
        // second part needs them again.
        gen.SourceFieldNames = {"Amount"};
        gen.TargetFieldNames = {"Limit"};
        gen.FieldValues = {"1"};
    };
    map();
    Surface().Selection = {&gen};
    p.RefreshSelection();
    Choose("TARGETTRANSID", "Party's Master");
    EXPECT_EQ(dialogs.texts(), QStringList{});
    EXPECT_TRUE(gen.SourceFieldNames.isEmpty() && gen.TargetFieldNames.isEmpty() && gen.FieldValues.isEmpty());

    // With a mapping the question comes first: No keeps the target and the mapping.
    map();
    // MAPDETAIL alone makes the difference to the first pass, which had the same three lists and
    // asked nothing.
    gen.MAPDETAIL = "Mapped";
    p.RefreshSelection();
    // The answer is scripted beforehand, because the question appears while Choose is still
    // running.
    dialogs.answer(mrNo);
    Choose("TARGETTRANSID", "Sales Docket");
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, "This action will delete the Mapping details.\rDo you like to continue?");
    EXPECT_EQ(dialogs.shown()[0].type, TMsgDlgType::mtWarning);
    // The target is still the "PM" of the first pass. The row and the drop-down must also return
    // to it, or they would show a document the object does not have.
    EXPECT_EQ(gen.TARGETTRANSID, "PM");
    EXPECT_EQ(Value("TARGETTRANSID"), "Party's Master");
    EXPECT_EQ(p.cmbList->currentText(), "Party's Master");
    EXPECT_EQ(gen.SourceFieldNames, QStringList{"Amount"});
    EXPECT_EQ(gen.MAPDETAIL, "Mapped");
    dialogs.clear();
    dialogs.answer(mrYes);
    // The same choice answered with Yes: the target moves from "PM" to "SD" and the mapping goes
    // with it.
    Choose("TARGETTRANSID", "Sales Docket");
    EXPECT_EQ(gen.TARGETTRANSID, "SD");
    EXPECT_EQ(gen.MAPDETAIL, "");
    EXPECT_TRUE(gen.SourceFieldNames.isEmpty() && gen.TargetFieldNames.isEmpty());

    // A group map's relations and a fill grid's mapping belong to their target.
    TDesignerMatchForm match(QStringLiteral("Match"));
    match.SourceFields = {"DocNo"};
    match.TargetFields = {"InvNo"};
    match.IDFIELD = "InvNo";
    TDesignerFillGrid fill(QStringLiteral("Fill"));
    fill.SourceFieldNames = {"Item"};
    fill.TargetFieldNames = {"Item"};
    fill.CollateTypes = {"C"};
    fill.SQL = "Select Item from SDLINES";
    Surface().AllObjects << &match << &fill;
    Surface().Selection = {&match};
    p.RefreshSelection();
    Choose("MATCHTRANSID", "Sales Invoice");
    // The drop-down offers the description, while the object stores the Transid.
    EXPECT_EQ(match.MATCHTRANSID, "SI");
    EXPECT_TRUE(match.SourceFields.isEmpty() && match.TargetFields.isEmpty());
    EXPECT_EQ(match.IDFIELD, "");
    Surface().Selection = {&fill};
    p.RefreshSelection();
    Choose("TARGETFRAME", "Lines");
    // The grid's SQL is not part of the mapping check; it is the next choice that has to empty it.
    EXPECT_TRUE(fill.SourceFieldNames.isEmpty() && fill.TargetFieldNames.isEmpty() && fill.CollateTypes.isEmpty());
    Choose("FROMKORVEXQUERY", "True");
    EXPECT_EQ(fill.SQL, "");

    // The objects leave the selection and the list before the refresh, so the inspector drops them
    // while they still exist. TearDown deletes the designer only after these locals are gone.
    Surface().Selection.clear();
    for (DesignObject *o : std::initializer_list<DesignObject *>{&button, &md, &gen, &match, &fill})
        Surface().AllObjects.removeAll(o);
    p.RefreshSelection();
}

TEST_F(InspectorDependTest, AFrameTypeThatWouldPutANormalContainerLastIsRefused)
{
    TfrmProperties &p = OpenDesigner();
    const QList<TDesignerFrame *> frames = Surface().DataContainers;
    ASSERT_EQ(frames.size(), 4);
    // The two texts are markers: a refused change must leave DETAILS alone, an accepted one
    // empties it.
    frames[1]->DETAILS = "kept";
    frames[3]->DETAILS = "old";
    // The drop-downs were filled while "Show Valid Frame Type" was off; it is switched on before the choice. (The
    // first container keeps the normal type by a rule of its own.)
    QList<QStringList> messages;
    for (TDesignerFrame *frame : {frames[1], frames[3]}) {
        Surface().Selection = {frame};
        p.RefreshSelection();
        ClickRow("FRAMETYPE");
        // Four items show that the list was filled without the filter, so the type about to be
        // refused can be picked at all.
        ASSERT_EQ(p.cmbList->count(), 4);
        p.mnuShowValidFrameType->trigger();
        ASSERT_TRUE(p.ShowValidFrameTypes);
        // Cleared in each pass, so that messages gets one separate entry per container.
        dialogs.clear();
        Pick(p.cmbList, "DynamicForm");
        messages << dialogs.texts();
        // Switches the option off again, as the next pass also expects the unfiltered list of
        // four.
        p.mnuShowValidFrameType->trigger();
    }
    // The second container is refused with one message. The fourth is accepted silently, having no
    // container after it that could be a normal one.
    EXPECT_EQ(messages, (QList<QStringList>{{"You can not change the frame type."}, {}}));
    EXPECT_EQ(frames[1]->FRAMETYPE, FrameKind::Normal);
    EXPECT_EQ(frames[1]->DETAILS, "kept");
    EXPECT_EQ(frames[3]->FRAMETYPE, FrameKind::Dynamic);
    EXPECT_EQ(frames[3]->DETAILS, "");
    EXPECT_EQ(frames[3]->AsGrid(), "False");
    // Reads the container selected last, the fourth.
    EXPECT_EQ(Value("FRAMETYPE"), "DynamicForm");
}

TEST_F(InspectorDependTest, IViewColumnsAndParametersClearTheirDependentRows)
{
    TfrmProperties &p = Inspector("REPORT");
    TReport report;
    TReportCol column;
    column.ColumnName = column.FullName = "amount";
    column.DataType = "Numeric";
    column.OpeningCaption = "Opening";
    column.ClosingCaption = "Closing";
    column.BalanceColumnName = "balance";
    column.HeaderCaption = "Head";
    TPrmField prm;
    prm.Name = "Party";
    prm.ModeOfEntry = "From Sales Docket";
    prm.DataType = "Character";
    prm.ParamValue = "Acme";
    QList<TReportComponent *> selection{&column}, all{&report, &column, &prm};
    // The inspector is given the addresses of both lists, not copies, which is why assigning to
    // selection further down and refreshing is enough to change the object shown.
    AttachIView(selection, all, report);

    Choose("PRINTBALANCE", "True");
    EXPECT_EQ(Rows({"OPENINGCAPTION", "CLOSINGCAPTION", "BALANCECOLUMNNAME"}),
              (QStringList{"OPENINGCAPTION=", "CLOSINGCAPTION=", "BALANCECOLUMNNAME="}));
    EXPECT_EQ(column.BalanceColumnName, "");
    EXPECT_EQ(column.ColumnName, "amount") << "the balance column's name is its own attribute";
    Choose("CONTROLBREAK", "True");
    EXPECT_EQ(column.HeaderCaption, "");

    // Changed directly in the object before it is selected, so that the fields of Party's Master,
    // Name among them, can be chosen as the source.
    prm.ModeOfEntry = "From Party's Master";
    prm.Expression = "1+1";
    selection = {&prm};
    p.RefreshSelection();
    // The table is derived from the field, Name giving CUSTOMER, and the value "Acme" that came
    // from the former source is dropped.
    Choose("SOURCEFIELD", "Name");
    EXPECT_EQ(Rows({"SOURCETABLE", "PARAMVALUE"}), (QStringList{"SOURCETABLE=CUSTOMER", "PARAMVALUE="}));
    // A value that is typed in has no source, so the field and table just chosen are emptied
    // together with the expression "1+1".
    Choose("MODEOFENTRY", "To Be Entered");
    EXPECT_EQ(Rows({"SOURCEFIELD", "SOURCETABLE", "EXPRESSION"}),
              (QStringList{"SOURCEFIELD=", "SOURCETABLE=", "EXPRESSION="}));
}

TEST_F(InspectorDependTest, TheRulesOfSeveralSelectedObjectsWriteEveryOneOfThem)
{
    TfrmProperties &p = OpenDesigner();
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    auto *remarks = static_cast<TDesignerField *>(Named("Remarks"));
    Click(amount);
    // Shift adds the second field to the selection instead of replacing the first.
    Click(remarks, Qt::ShiftModifier);
    ASSERT_TRUE(p.SeveralSelected);
    Choose("DATATYPE", "Date/Time");
    // The objects themselves are checked, because the grid shows one set of rows for both and
    // could not reveal a field that was missed.
    for (TDesignerField *f : {amount, remarks}) {
        EXPECT_EQ(f->DataType, "Date/Time") << f->Name.toStdString();
        EXPECT_EQ(f->DataWidth, 10) << f->Name.toStdString();
        EXPECT_EQ(f->Decimals, 0) << f->Name.toStdString();
        EXPECT_EQ(f->Multiline, "False") << f->Name.toStdString();
        EXPECT_EQ(f->OldWidth, 0) << f->Name.toStdString();
    }

    // A field and a label: a colour chosen for the two reaches both, the field's rules running for it.
    auto *label = static_cast<TDesignerLabel *>(Named("lblTitle"));
    auto *note = static_cast<TDesignerField *>(Named("Note"));
    Click(note);
    Click(label, Qt::ShiftModifier);
    ASSERT_TRUE(p.SeveralSelected);
    ClickRow("FORECOLOR");
    // Colours have a drop-down of their own, so Choose, which insists on cmbList, cannot be used
    // here.
    ASSERT_FALSE(p.clrList->isHidden());
    Pick(p.clrList, "clRed");
    EXPECT_EQ(note->FORECOLOR, "clRed");
    EXPECT_EQ(label->FORECOLOR, "clRed");
    EXPECT_EQ(dialogs.texts(), QStringList{});
}

// A field linked to a source key field: choosing its source field builds the key field's selection again, so it
// reads the new column at once.
TEST_F(InspectorDependTest, LinkingAFieldToAKeyFieldRebuildsTheKeysSelection)
{
    OpenDesigner();
    auto *party = static_cast<TDesignerField *>(Named("Party"));
    auto *item = static_cast<TDesignerField *>(Named("Item"));
    party->ModeOfEntry = item->ModeOfEntry = "From Party's Master";
    party->SourceKey = "True";
    party->SourceField = "Name";
    party->SourceTable = "CUSTOMER";
    // With BUILDSQL at "True" the selection may be built again; the last part of the test sets it
    // to "False" and expects the text to stay.
    party->BUILDSQL = "True";
    party->SQL = "Select CUSTOMERID ,  Name From CUSTOMER ";
    Click(item);
    // The link has to exist before the source field is chosen, as it tells which key field's
    // selection needs the column.
    Choose("TARGETKEYFIELD", "Party");
    Choose("SOURCEFIELD", "Limit");
    EXPECT_EQ(Rows({"SOURCETABLE", "SOURCEFIELD"}), (QStringList{"SOURCETABLE=CUSTOMER", "SOURCEFIELD=Limit"}));
    // Limit joins the columns after Name, and the table stays CUSTOMER because both fields are
    // stored there.
    EXPECT_EQ(party->SQL, "Select CUSTOMERID ,  Name, Limit From CUSTOMER ");

    // A selection the implementer wrote is his: it is left alone.
    party->BUILDSQL = "False";
    party->SQL = "Select CUSTOMERID, Name From CUSTOMER where Active = 'T'";
    Choose("SOURCEFIELD", "Name");
    EXPECT_EQ(party->SQL, "Select CUSTOMERID, Name From CUSTOMER where Active = 'T'");
    EXPECT_EQ(dialogs.texts(), QStringList{});
}
