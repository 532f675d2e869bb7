// Applying values to document objects, the checks of typed and chosen values, the re-pointing of modes of entry,
// new names and the document checks.
#include "InspectorFixture.h"

#include "platform/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QSet>
#include <QTextEdit>
#include <QTimer>

#include <functional>

// Adds to the fixture a way to work the inspector as a user does. Type makes a row current,
// replaces the text of its edit box and commits it. ExpectTyped wraps that in a refresh of the
// rows and a comparison of the messages, which Shown collects and clears. Tests that aim at a
// setter or a check itself call ApplyPropertyValue, CheckEditValue or CheckListValue directly,
// after pointing the selection at their objects and refreshing.
class InspectorApplyTest : public InspectorTest
{
protected:
    // Types the text into the current row's edit box over what it holds, and commits it with Enter.
    void Type(const QString &key, const QString &text)
    {
        // The edit box serves whichever row is current, so the row has to be chosen before any key
        // is sent.
        ClickRow(key);
        // Select and Delete are sent even when the new text is empty. In that case no further
        // character follows, and this is what makes the box blank.
        inspector->edtValue->selectAll();
        QTest::keyClick(inspector->edtValue, Qt::Key_Delete);
        QTest::keyClicks(inspector->edtValue, text);
        QTest::keyClick(inspector->edtValue, Qt::Key_Return);
    }

    // Types into the row of the refreshed selection and expects the message (none for an empty one).
    void ExpectTyped(const char *key, const char *typed, const char *message)
    {
        // Callers replace the selection list directly, which the rows don't follow until they are
        // refreshed.
        inspector->RefreshSelection();
        // Drops messages left by earlier steps, so that the comparison below sees those of this
        // edit alone.
        Shown();
        Type(QString::fromLatin1(key), QString::fromLatin1(typed));
        const QStringList shown = Shown();
        // Tests the first character: an empty literal means the value must be accepted without a
        // message.
        if (*message)
            EXPECT_EQ(shown, QStringList{QString::fromLatin1(message)}) << key << " " << typed;
        else
            EXPECT_TRUE(shown.isEmpty()) << key << " " << typed << ": " << shown.join("; ").toStdString();
    }

    // The messages shown since the last call.
    QStringList Shown()
    {
        // The copy is taken before the list is cleared, which is why a second call in a row
        // returns nothing.
        const QStringList texts = dialogs.texts();
        dialogs.clear();
        return texts;
    }
};

// Writes go in through ApplyPropertyValue instead of the edit box, so the cases show what the
// setters do with a text: they cut numbers short, turn descriptions into codes and names into
// pointers, and clear the field when nothing matches.
TEST_F(InspectorApplyTest, SettersOfTheDocumentKindsWriteEveryObjectOfTheSelection)
{
    // The MATCHTRANSID cases need a document whose EDocType is M. "match doc" then resolves to the
    // id "MD", while "sales docket" leaves the id empty.
    Exec("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, EDocType) VALUES (901, 'MD', "
         "'Match Doc', 'M')");
    TfrmProperties &p = OpenDesigner();
    auto *docNo = static_cast<TDesignerField *>(Named("DocNo"));
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    QList<TDesignerFrame *> frames = Surface().DataContainers;
    // These three objects are never placed on the surface. Being in the selection is enough for
    // the setters to reach them.
    TDesignerMatchForm group(QStringLiteral("Group"));
    TDesignerUpdateDetails master(QStringLiteral("Post"));
    TDesignerFillGrid fill(QStringLiteral("Fill"));
    // A reference to the surface's own list, so assigning to it changes the selection without any
    // mouse events. The inspector has to be refreshed after each assignment.
    QList<DesignObject *> &selection = Surface().Selection;
    struct Case { QList<DesignObject *> objects; const char *key; const char *value; std::function<bool()> holds; };
    // Numbers are read as far as they go: "25 wide" gives 25, and "12.7" gives 12. A name isn't
    // written to two objects at once, so both fields keep theirs. "Twice" has to clear the "6"
    // that the case before it stored, and renaming the fill grid changes its caption too.
    const Case cases[] = {
        {{docNo, amount}, "HIDDEN", "True", [&] { return docNo->Hidden() == "True" && amount->Hidden() == "True"; }},
        {{amount}, "DATAWIDTH", "25 wide", [&] { return amount->DataWidth == 25; }},
        {{amount}, "OLDDECIMALS", "3", [&] { return amount->OldDecimals == 3; }},
        {{amount}, "COLOR", "clRed", [&] { return amount->BackColor == "clRed"; }},
        {{amount}, "APPLYRULE", "parent exclusive", [&] { return amount->APPLYRULE == "PE"; }},
        {{amount}, "MODEOFENTRY", "From Sales Docket", [&] { return amount->HideFromList() == "FALSE"; }},
        {{amount}, "MODEOFENTRY", "To Be Entered", [&] { return amount->HideFromList() == "TRUE"; }},
        {{amount}, "TARGETKEYFIELD", "DocNo", [&] { return amount->LinkField == "DocNo"; }},
        {{docNo, amount}, "NAME", "Same", [&] { return docNo->Name == "DocNo" && amount->Name == "Amount"; }},
        {{&group}, "MATCHTRANSID", "sales docket", [&] { return group.MATCHTRANSID.isEmpty(); }},
        {{&group}, "MATCHTRANSID", "match doc", [&] { return group.MATCHTRANSID == "MD"; }},
        {{&group}, "FRAMENAME", "lines", [&] { return group.FRAMENAME == frames.last(); }},
        {{&master}, "UPDATETYPE", "Replace", [&] { return master.UPDATETYPE == "6"; }},
        {{&master}, "UPDATETYPE", "Twice", [&] { return master.UPDATETYPE.isEmpty(); }},
        {{&master}, "MASTERID", "Sales Docket", [&] { return master.MASTERID == "SD"; }},
        {{&master}, "PTOP", "12.7", [&] { return master.PTop == 12.0; }},
        {{&fill}, "TARGETFRAME", "Header", [&] { return fill.TARGETFRAME == frames.first(); }},
        {{&fill}, "SOURCEDC", "nowhere", [&] { return fill.SOURCEFRAME == nullptr; }},
        {{&fill}, "NAME", "Refill", [&] { return fill.Name == "Refill" && fill.CAPTION == "Refill"; }},
        {{frames.first()}, "ASGRID", "True", [&] { return frames.first()->IsGrid(); }},
        {{frames.first()}, "BASEDONFRAME", "Lines", [&] { return frames.first()->BASEDONFRAME == frames.last(); }},
    };
    for (const Case &c : cases) {
        selection = c.objects;
        p.RefreshSelection();
        p.ApplyPropertyValue(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        EXPECT_TRUE(c.holds()) << c.key << " " << c.value;
    }

    // Blank expression and SQL make the field not suggestive; a match-field type moves from field to field.
    selection = {amount};
    p.RefreshSelection();
    // Set on the field after the refresh, so that the change to "False" below can only come from
    // the two writes that follow.
    amount->Suggestive = "True";
    amount->Expression = "DocNo";
    p.ApplyPropertyValue("SQL", "");
    EXPECT_EQ(amount->Suggestive, "True") << "the expression is still there";
    // Blanks count as empty. The SQL was emptied by the write before, so now neither source of
    // suggestions is left.
    p.ApplyPropertyValue("EXPRESSION", "  ");
    EXPECT_EQ(amount->Suggestive, "False");
    // The SUGGESTIVE row follows as well, although a different row was written.
    EXPECT_EQ(Value("SUGGESTIVE"), "False");
    selection = {docNo};
    p.RefreshSelection();
    p.ApplyPropertyValue("MATCHFIELDTYPE", "IDField");
    selection = {amount};
    p.RefreshSelection();
    // The other field holding this type is found without regard to case and loses it, while the
    // new holder stores the text as it was written.
    p.ApplyPropertyValue("MATCHFIELDTYPE", "idfield");
    EXPECT_EQ(docNo->MATCHFIELDTYPE, "");
    EXPECT_EQ(amount->MATCHFIELDTYPE, "idfield");
}

// Folders are told apart by their place in the list, not by their caption: two folders may share one.
TEST_F(InspectorApplyTest, TheFolderIsTakenByItsPlaceInTheList)
{
    // Both folders show the caption "Sales" and sit on the same level, so position is all that
    // tells them apart: tree order AB puts folder 7 before folder 8 with AC.
    Exec("UPDATE KORVEXFUNCTIONS SET TreeOrder = 'AB' WHERE KorvexFunctionsId = 7");
    Exec("INSERT INTO KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, TreeOrder, CTreeOrder) "
         "VALUES (8, 0, 'Sales', 'F', 'AC', 'AC')");
    TfrmProperties &p = OpenDesigner();
    // The document's own box on the surface shows its properties.
    Click(Named("Amount"));
    // Makes sure that another object's rows are on display first; otherwise the document's rows
    // might simply have been there from the start.
    ASSERT_EQ(Value("NAME"), "Amount");
    Click(&designer->Document);
    ASSERT_EQ(Surface().Selection, QList<DesignObject *>{&designer->Document});
    ASSERT_EQ(p.cmbPropertiesList->currentText(), p.ObjectCaption(p.Selected().value(0)));
    ASSERT_EQ(Value("TRANSID"), "SD");
    ClickRow("FOLDER");
    ASSERT_EQ(ShownEditor(), "cmbList");
    // With exactly two entries, End reaches folder 8 and Home folder 7. The ids are stored at each
    // key press, without Enter.
    ASSERT_EQ(p.cmbList->count(), 2);
    QTest::keyClick(p.cmbList, Qt::Key_End);
    EXPECT_EQ(designer->Document.FOLDER, "8");
    QTest::keyClick(p.cmbList, Qt::Key_Home);
    EXPECT_EQ(designer->Document.FOLDER, "7");

    // Chosen by name in the object list, the root shows its properties too.
    Click(Named("Amount"));
    ASSERT_EQ(Value("NAME"), "Amount");
    // Key events need the inspector to be the active window, and activation is asynchronous, so
    // the test waits for it.
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
    QTest::mouseClick(p.cmbPropertiesList, Qt::LeftButton);
    // The click is there for the focus, but it can open the drop-down list, which would take the
    // arrow keys for itself. Escape closes it.
    if (QWidget *popup = QApplication::activePopupWidget())
        QTest::keyClick(popup, Qt::Key_Escape);
    const int root = p.cmbPropertiesList->findText(QStringLiteral("SD  :  Document"));
    ASSERT_GE(root, 0);
    // The sign gives the direction: from index 3 to a root at 0 it is -3, which means three
    // presses of Up. It is computed once before the loop because the current index moves with each
    // press.
    const int steps = root - p.cmbPropertiesList->currentIndex();
    for (int i = 0; i < qAbs(steps); ++i)
        QTest::keyClick(p.cmbPropertiesList, steps < 0 ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(Surface().Selection, QList<DesignObject *>{&designer->Document});
    EXPECT_EQ(Value("TRANSID"), "SD");
}

// A field is known to the designer's evaluator by its type's sample value, so expressions naming it can be checked.
TEST_F(InspectorApplyTest, FieldsAreRegisteredWithTheSampleValueOfTheirType)
{
    TfrmProperties &p = OpenDesigner();
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    TKorvexEVAL *evaluator = &Surface().Evaluator;
    // The letter serves twice, as the ending of the field's name and as the type the evaluator
    // must report. The numeric row registers "Samplen" and expects the value "197509" with the
    // type "n".
    const struct { const char *type; const char *value; const char *letter; } cases[] = {
        {"Character", "1", "c"}, {"Numeric", "197509", "n"}, {"Date", "01/01/2002", "d"},
    };
    for (const auto &c : cases) {
        amount->DataType = QString::fromLatin1(c.type);
        // A new name for each type keeps the lookup from finding the variable registered for the
        // type before.
        amount->Name = QStringLiteral("Sample") + QString::fromLatin1(c.letter);
        p.RegisterFieldVariable(amount);
        EXPECT_EQ(evaluator->GetVariable(amount->Name), QString::fromLatin1(c.value)) << c.type;
        EXPECT_EQ(evaluator->LastVarType, QString::fromLatin1(c.letter)) << c.type;
    }
    // Gives the designer's field its own name back, since the loop wrote to the name directly.
    amount->Name = QStringLiteral("Amount");
}

TEST_F(InspectorApplyTest, ARenamedFieldTakesItsGeneratedCaptionAlong)
{
    TfrmProperties &p = OpenDesigner();
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    // Name and caption are made equal, which is how a generated caption is recognised. A caption
    // that differs from the name counts as the user's own.
    amount->Name = "Field9";
    amount->SetLabelCaption("Field9");
    Click(amount);
    Type("NAME", "NetAmount");
    EXPECT_EQ(amount->Name, "NetAmount");
    EXPECT_EQ(amount->LabelCaption(), "NetAmount");
    // Renaming touches more than its own row: the caption row, the entry in the object list and
    // the surface's list of used names must all agree with the field.
    EXPECT_EQ(Value("LABELCAPTION"), "NetAmount");
    EXPECT_EQ(p.cmbPropertiesList->currentText(), "NetAmount  :  Field");
    EXPECT_TRUE(Surface().UsedNames.contains("NetAmount"));

    // A caption of its own stays.
    auto *docNo = static_cast<TDesignerField *>(Named("DocNo"));
    // The caption no longer matches the name "DocNo", so the rename below has to leave it alone.
    docNo->SetLabelCaption("Docket No");
    Click(docNo);
    Type("NAME", "DocketNo");
    EXPECT_EQ(docNo->Name, "DocketNo");
    EXPECT_EQ(docNo->LabelCaption(), "Docket No");
    EXPECT_TRUE(Shown().isEmpty());
}

// A container renamed keeps its table; the next new container takes a name whose table no container holds, so
// two containers never share a table by accident.
TEST_F(InspectorApplyTest, ANewContainerNeverTakesTheTableOfARenamedOne)
{
    OpenDesigner();
    const auto place = [this]() -> TDesignerFrame * {
        // Puts the container tool in hand and clicks near the corner of the header, which places a
        // container there. The new one is taken from the end of the surface's list, so a click
        // that placed nothing would return the previous container; the comparison of second with
        // first catches that.
        Surface().Tool = TTool{TermFrame, 0, 0, false, nullptr};
        QTest::mouseClick(Surface().ViewOf(Named("Header")), Qt::LeftButton, {}, QPoint(2, 2));
        return Surface().DataContainers.isEmpty() ? nullptr : Surface().DataContainers.last();
    };
    TDesignerFrame *first = place();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name, "DataContainer1");
    // The generated table name is the document id "SD" followed by the container's name.
    EXPECT_EQ(first->TABLENAME, "SDDataContainer1");
    Click(first);
    Type("NAME", "Extra");
    EXPECT_EQ(first->Name, "Extra");
    EXPECT_EQ(first->TABLENAME, "SDDataContainer1") << "a rename keeps the table";

    TDesignerFrame *second = place();
    ASSERT_NE(second, first);
    // After the rename the name "DataContainer1" is free again, but its table still belongs to
    // "Extra". The search for a name must look at the tables too, and so moves on to 2.
    EXPECT_EQ(second->Name, "DataContainer2");
    EXPECT_EQ(second->TABLENAME, "SDDataContainer2");
    QStringList tables;
    // Upper case makes two names that differ in case alone count as one table. A duplicate would
    // leave the set smaller than the list.
    for (const TDesignerFrame *f : Surface().DataContainers)
        tables << f->TABLENAME.toUpper();
    EXPECT_EQ(tables.size(), QSet<QString>(tables.begin(), tables.end()).size()) << tables.join(u' ').toStdString();
    EXPECT_TRUE(Shown().isEmpty());
}

// A field's expression is typed into its row as well as built in the "...." window; what the designer cannot
// evaluate is refused with the window's message and the expression before stays.
TEST_F(InspectorApplyTest, AnExpressionIsTypedIntoItsRow)
{
    OpenDesigner();
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    Click(amount);
    Type("EXPRESSION", "Qty * 2");
    EXPECT_EQ(amount->Expression, "Qty * 2");
    EXPECT_EQ(Value("EXPRESSION"), "Qty * 2");
    EXPECT_TRUE(inspector->btnLink->isVisible()) << "the \"....\" window is still at hand";
    EXPECT_TRUE(Shown().isEmpty());
    // The closing brace has no opening one, so the expression can't be evaluated. The good
    // expression typed before has to survive the refusal.
    Type("EXPRESSION", "Qty * 2}");
    EXPECT_EQ(Shown(), QStringList{"Invalid Expression"});
    EXPECT_EQ(amount->Expression, "Qty * 2");
}

// A normal container isn't valid after a special one. The test checks this first through the
// setter, which corrects the type without asking, and then through the two questions the inspector
// can be asked about a container.
TEST_F(InspectorApplyTest, FrameTypesFollowTheOrderOfTheContainers)
{
    TfrmProperties &p = OpenDesigner();
    QList<TDesignerFrame *> frames = Surface().DataContainers;
    ASSERT_GE(frames.size(), 4);
    // A sub grid counts as special just as a dynamic container does, so the container after it
    // can't be normal.
    frames[1]->FRAMETYPE = FrameKind::SubGrid;
    frames[1]->SetAsGrid("True");
    p.mnuShowValidFrameType->trigger();
    Surface().Selection = {frames[2]};
    p.RefreshSelection();
    // The write asks for normal and ends up dynamic with the grid flag off, because the type of
    // the container before it decides.
    p.ApplyPropertyValue("FRAMETYPE", "normal");
    EXPECT_EQ(frames[2]->FRAMETYPE, FrameKind::Dynamic);
    EXPECT_EQ(frames[2]->AsGrid(), "False");
    Surface().Selection = {frames[0]};
    p.RefreshSelection();
    p.ApplyPropertyValue("FRAMETYPE", "Normal");
    EXPECT_EQ(frames[0]->FRAMETYPE, FrameKind::Normal) << "the first container may stay normal";

    // Two normal containers: only the second may become a special one.
    for (TDesignerFrame *f : frames)
        f->FRAMETYPE = FrameKind::Normal;
    // Cutting the surface's list down to two fixes the neighbours. The first has a normal
    // container after it and so may not become special; the second has nothing after it and may be
    // either.
    QList<TDesignerFrame *> two{frames[0], frames[1]};
    Surface().DataContainers = two;
    EXPECT_FALSE(p.SpecialFrameAllowed(frames[0]));
    EXPECT_TRUE(p.SpecialFrameAllowed(frames[1]));
    EXPECT_TRUE(p.NormalFrameAllowed(frames[1]));
    // The surface gets its full list of containers back before the test ends.
    Surface().DataContainers = frames;
}

// Values go in through the edit box, where a refused one is replaced and a message tells why. The
// replacement isn't always the value before the edit, so the cases name both the message and the
// value that the row ends up with.
TEST_F(InspectorApplyTest, TypedValuesAreCheckedBeforeTheyAreApplied)
{
    // This second document is what the id "xx" and the description "other doc" collide with.
    Exec("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc) VALUES (902, 'XX', 'Other Doc')");
    TfrmProperties &p = OpenDesigner();
    auto *docNo = static_cast<TDesignerField *>(Named("DocNo"));
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    auto *docDate = static_cast<TDesignerField *>(Named("DocDate"));
    // The case that types 15 depends on this width: it is the lower limit, and also the value put
    // in place of a smaller one.
    ASSERT_EQ(docNo->OldWidth, 20) << "a saved field remembers its width";
    auto *details = Surface().DataContainers[1];
    // Gives another container the table that the "items" case tries to take, in a different case.
    Surface().DataContainers.last()->TABLENAME = "ITEMS";

    struct Case
    {
        DesignObject *object;
        const char *key;
        const char *typed;
        const char *message;   // empty: accepted
        const char *kept;      // the row's value afterwards
    };
    // The cases build on each other. After 4000 is accepted, 4001 falls back to 4000, but 15 falls
    // back to the remembered width 20, and so does an empty text, without a message. A name is
    // compared with those of other objects and not with its own, so "AMOUNT" for Amount and "sd"
    // for SD are accepted.
    const Case cases[] = {
        {docNo, "DATAWIDTH", "4000", "", "4000"},
        {docNo, "DATAWIDTH", "4001", "For Character datatype maximum datawidth is 4000.", "4000"},
        {docNo, "DATAWIDTH", "15", "Current DataWidth should not be less than old DataWidth : 20", "20"},
        {docNo, "DATAWIDTH", "", "", "20"},
        {amount, "DATAWIDTH", "38", "", "38"},
        {amount, "DATAWIDTH", "39", "For Numeric datatype maximum datawidth is 38.", "38"},
        {amount, "DECIMALS", "1", "Current Decimal place should not be less than old Decimal Place : 2", "2"},
        {amount, "DECIMALS", "3", "", "3"},
        {amount, "NAME", "1Amount", "First character should not be numeric.", "Amount"},
        {amount, "NAME", "select", "Typed name is a keyword or function name.", "Amount"},
        {amount, "NAME", "SDDETAILID", "Invalid name.", "Amount"},
        {amount, "NAME", "DocNo", "Name already exists.", "Amount"},
        {amount, "NAME", "AMOUNT", "", "AMOUNT"},
        {details, "CAPTION", "   ", "Invalid Property Value.", "Details"},
        {details, "TABLENAME", "items", "Invalid TableName.", "SDDETAIL"},
        {details, "TABLENAME", "a%b", "Invalid name or name already exists.", "SDDETAIL"},
        {details, "TABLENAME", "SDPARTS", "", "SDPARTS"},
        {&designer->Document, "TRANSID", "X Y", "Invalid name or name already exists.", "SD"},
        {&designer->Document, "TRANSID", "xx", "Invalid name or name already exists.", "SD"},
        {&designer->Document, "TRANSID", "a%b", "Invalid name or name already exists.", "SD"},
        {&designer->Document, "TRANSID", "sd", "", "sd"},
        {&designer->Document, "TRANSDESC", "other doc", "Invalid Property Value.", "Sales Docket"},
        {&designer->Document, "TRANSDESC", "Sales Docket", "", "Sales Docket"},
    };
    for (const Case &c : cases) {
        Surface().Selection = {c.object};
        ExpectTyped(c.key, c.typed, c.message);
        // This reads the row, not the object, so a refused text must also be gone from the
        // display. The objects themselves are checked after the loop.
        EXPECT_EQ(Value(QString::fromLatin1(c.key)), QString::fromLatin1(c.kept)) << c.key << " " << c.typed;
    }
    EXPECT_EQ(amount->Name, "AMOUNT") << "a rename in case only is taken";
    EXPECT_EQ(details->TABLENAME, "SDPARTS");
    EXPECT_EQ(amount->Decimals, 3);

    // A date field's width box is disabled; the check refuses a width above 10 all the same.
    Surface().Selection = {docDate};
    p.RefreshSelection();
    // The check is called without an edit having begun, so the value it may fall back to has to be
    // supplied here.
    p.ValueBeforeEdit = "10";
    EXPECT_EQ(p.CheckEditValue("DATAWIDTH", "10"), "10");
    EXPECT_EQ(p.CheckEditValue("DATAWIDTH", "11"), "10");
    EXPECT_EQ(Shown(), QStringList{"For Date/Time datatype maximum datawidth is 10."});

    // A blank in a field's name never gets past the keys; the check refuses it all the same.
    Surface().Selection = {amount};
    p.RefreshSelection();
    EXPECT_FALSE(p.ValidateObjectName("AMOUNT", "Net Amount"));
    // This check shows no message itself. It returns false and leaves the reason in FailureText
    // for the caller.
    EXPECT_EQ(p.FailureText, "Spaces are not allowed in field name.");
}

// Names of IView components are compared without regard to case, each with others of its kind: the
// report with the stored IViews, a query with the other queries, a parameter with the other
// parameters. Buttons have rules of their own.
TEST_F(InspectorApplyTest, TypedNamesOfIViewComponentsAreChecked)
{
    Exec("INSERT INTO QUERYMASTER (QueryMasterid, QueryName) VALUES (801, 'Day Book')");
    TfrmProperties &p = Inspector("REPORT");
    TReport report;
    report.Caption = "Stock";
    TSQL main, other;
    main.QueryName = "Main";
    other.QueryName = "Lookup";
    TPrmField from, to;
    from.Name = "FromDate";
    to.Name = "ToDate";
    TReportButton save, custom;
    // Marks a default button, whose caption is fixed. The ampersand isn't part of the comparison,
    // so another button can't be called "Save" either.
    save.Caption = "&Save";
    custom.Caption = "Export";
    QList<TReportComponent *> selection, all{&report, &main, &other, &from, &to, &save, &custom};
    QStringList used;
    ReportDesignerLinks links;
    links.Selection = &selection;
    links.AllObjects = &all;
    links.Report = &report;
    links.UsedNames = &used;
    QStringList renames;
    // Records each rename as a text so that the order can be checked. Inside the function, from
    // and to are the old and new names and hide the two parameter fields declared above.
    links.RenameComponent = [&](TReportComponent *, const QString &from, const QString &to) {
        renames << from + " -> " + to;
    };
    // All links, the rename callback among them, are filled in before they are handed over.
    p.AttachReportDesigner(links);
    struct Case { TReportComponent *object; const char *key; const char *typed; const char *message; };
    const Case cases[] = {
        {&report, "CAPTION", "day book", "Invalid IView Name"},
        {&report, "CAPTION", "Stock Summary", ""},
        {&save, "CAPTION", "Store", "Default button caption cannot be changed"},
        {&custom, "CAPTION", "Save", "Invalid Report Button Caption"},
        {&custom, "CAPTION", "Export All", ""},
        {&main, "QUERYNAME", "lookup", "Invalid SQL  name."},
        {&from, "NAME", "todate", "Invalid param  name."},
        {&from, "NAME", "StartDate", ""},
    };
    for (const Case &c : cases) {
        selection = {c.object};
        ExpectTyped(c.key, c.typed, c.message);
    }
    EXPECT_EQ(report.Caption, "Stock Summary");
    // A refused caption is applied as it was before the edit; only the accepted one renames.
    EXPECT_EQ(renames.last(), "Stock -> Stock Summary");
    // The button's new caption and the parameter's new name were accepted after the report's, yet
    // the report's rename is still the last entry, so those two don't go through the callback.
    EXPECT_TRUE(renames.filter("day book", Qt::CaseInsensitive).isEmpty());
    EXPECT_EQ(from.Name, "StartDate");
}

TEST_F(InspectorApplyTest, ChosenValuesAreCheckedAgainstTheListAndTheOtherRows)
{
    // An IView with one parameter. It can follow another IView only if that one has a column named
    // like the parameter.
    Exec("INSERT INTO QUERYMASTER (QueryMasterid, QueryName) VALUES (802, 'Ledger')");
    Exec("INSERT INTO QUERYPARAMS (QueryParamsid, QueryMasterid, ParamName) VALUES (1, 802, 'PartyId')");
    TfrmProperties &p = OpenDesigner();
    auto *docNo = static_cast<TDesignerField *>(Named("DocNo"));
    // Written to the field directly to get a combination that the check refuses: a generated value
    // in a numeric field.
    docNo->ModeOfEntry = "Autogenerate";
    docNo->DataType = "Numeric";
    Click(docNo);
    ClickRow("DATATYPE");
    // The check returns the value to use in place of the chosen one, and the row takes it over as
    // well.
    EXPECT_EQ(p.CheckListValue("DATATYPE", "Numeric"), "Character");
    EXPECT_EQ(Shown(), QStringList{"For Autogenerate Field datatype should be Character only."});
    EXPECT_EQ(Value("DATATYPE"), "Character");
    ClickRow("MODEOFENTRY");
    Shown();
    // A text that isn't in the list is replaced by the list's first entry.
    EXPECT_EQ(p.CheckListValue("MODEOFENTRY", "Nonsense"), p.cmbList->itemText(0));
    EXPECT_EQ(Shown(), QStringList{"Invalid Property Value."});

    // The next IView must find each of its parameters among this IView's columns.
    p.Release();
    // The same window now turns into the IView inspector. The designer's links were released
    // first, and new ones are attached before the refresh.
    p.SetEditorKind("REPORT");
    TReport report;
    TReportCol party;
    // The column is spelled in lower case, unlike the parameter "PartyId", and isn't in the list
    // of all objects yet.
    party.ColumnName = party.FullName = "partyid";
    QList<TReportComponent *> selection{&report}, all{&report};
    ReportDesignerLinks links;
    links.Selection = &selection;
    links.AllObjects = &all;
    p.AttachReportDesigner(links);
    p.RefreshSelection();
    // Refused because no column matches the parameter. Clearing the row with an empty name is
    // accepted right after, and the two calls together produce a single message.
    EXPECT_FALSE(p.CheckNextQueryName("ledger"));
    EXPECT_EQ(p.CheckListValue("NEXTQUERYNAME", ""), "");
    EXPECT_EQ(Shown(), QStringList{"Invalid NextQueryName.Parameters belongs to NextQueryName should be available as "
                                   "ReportColumn in current query."});
    // The inspector holds the address of this list, so the new column counts at once, without
    // attaching again.
    all << &party;
    EXPECT_TRUE(p.CheckNextQueryName("LEDGER"));
    EXPECT_FALSE(p.CheckNextQueryName("No Such View"));
}

// A mode such as "From Sales" names its source document by description. When the description
// changes, the modes naming it must follow, while built-in modes and descriptions that merely look
// alike must not. The first part works on fields in memory, the second on stored rows.
TEST_F(InspectorApplyTest, ADescriptionChangeRePointsOnlyModesNamingThatDocument)
{
    TfrmProperties &p = Inspector("TI");
    QWidget tiWindow;
    TDesignerEDoc doc;
    // The list of all objects keeps plain pointers to these fields. Holding each through a
    // unique_ptr keeps its address fixed while the vector grows.
    std::vector<std::unique_ptr<TDesignerField>> fields;
    QList<DesignObject *> all, selection;
    // The second entry differs from the first in case and blanks and must still match. "From Sales
    // Return" merely begins with the description, "From List" and "From SQL" are built-in modes,
    // and "Generate" and "E Entered" are the tails of two others, so cutting off a fixed number of
    // characters would match them by mistake.
    const QStringList modes{"From Sales", "from  sales ", "From List", "From SQL", "Autogenerate", "To Be Entered",
                            "From Sales Return"};
    for (const QString &mode : modes) {
        fields.push_back(std::make_unique<TDesignerField>(QStringLiteral("F%1").arg(fields.size())));
        fields.back()->ModeOfEntry = mode;
        all << fields.back().get();
    }
    TextInterfaceLinks links;
    links.Selection = &selection;
    links.AllObjects = &all;
    links.Document = &doc;
    links.Window = &tiWindow;
    p.AttachTextInterface(links);
    struct Case { const char *oldDescription; QStringList after; };
    const Case cases[] = {
        {"List", modes},
        {"SQL", modes},
        {"Generate", modes},
        {"E Entered", modes},
        {"Sales", {"From Orders", "From Orders", "From List", "From SQL", "Autogenerate", "To Be Entered",
                   "From Sales Return"}},
    };
    for (const Case &c : cases) {
        // The modes are set anew each time, so that no case sees what an earlier one re-pointed.
        for (std::size_t i = 0; i < fields.size(); ++i)
            fields[i]->ModeOfEntry = modes[qsizetype(i)];
        p.RenameSourceDocument(QString::fromLatin1(c.oldDescription), "Orders", false);
        QStringList after;
        for (const auto &f : fields)
            after << f->ModeOfEntry;
        EXPECT_EQ(after, c.after) << c.oldDescription;
    }

    // Write-through: the [PARAMETERS] rows change inside the caller's transaction and go back with its rollback.
    Exec("INSERT INTO [PARAMETERS] (Parameterid, Transid, Name, ModeOfEntry) VALUES (7001, 'ZZ', 'A', "
         "'From O''Brien Sales')");
    Exec("INSERT INTO [PARAMETERS] (Parameterid, Transid, Name, ModeOfEntry) VALUES (7002, 'ZZ', 'B', 'From List')");
    Exec("INSERT INTO [PARAMETERS] (Parameterid, Transid, Name, ModeOfEntry) VALUES (7003, 'ZZ', 'C', "
         "'From O''Brien')");
    const QString rows = "SELECT ModeOfEntry FROM [PARAMETERS] WHERE Transid = 'ZZ' ORDER BY Parameterid";
    // The stored modes as they were, to compare with after the rollback.
    const QStringList before = fx->Rows(rows);
    fx->Db().StartTransaction();
    // The apostrophes have to survive inside the SQL, and the old description is matched without
    // regard to case. "From O'Brien" is only the beginning of the old mode and stays.
    p.RenameSourceDocument("o'brien sales", "O'Brien Orders", true, Db);
    EXPECT_EQ(fx->Rows(rows), (QStringList{"From O'Brien Orders", "From List", "From O'Brien"}));
    // The method must neither commit nor open a transaction of its own, or the caller's rollback
    // could not bring the rows back.
    fx->Db().Rollback();
    EXPECT_EQ(fx->Rows(rows), before);
    // Descriptions that differ in case alone count as the same, so the row "From O'Brien" keeps
    // its spelling.
    p.RenameSourceDocument("O'Brien", "o'brien", true, Db);
    EXPECT_EQ(fx->Rows(rows), before) << "an unchanged description writes nothing";

    // A statement that fails reaches the caller.
    Exec("DROP TABLE [PARAMETERS]");
    // With the table gone the update fails. The exception has to come through, as it is how the
    // caller learns that its transaction must be rolled back.
    EXPECT_THROW(p.RenameSourceDocument("Sales", "Orders", true, Db), EDatabaseError);
}

// The description has to pass its check before any mode is re-pointed. In the other order, a
// refused text would leave fields pointing to a document that doesn't have that description.
TEST_F(InspectorApplyTest, ARefusedDescriptionRePointsNothing)
{
    Exec("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc) VALUES (903, 'YY', 'Taken')");
    TfrmProperties &p = OpenDesigner();
    // This field belongs to the text interface alone and isn't on the designer's surface, so a
    // change to it shows that the rename reaches the objects of the other attached window.
    TDesignerField linked(QStringLiteral("Linked"));
    linked.ModeOfEntry = "From Sales Docket";
    QList<DesignObject *> tiObjects{&linked};
    QWidget tiWindow;
    TextInterfaceLinks ti;
    ti.AllObjects = &tiObjects;
    ti.Window = &tiWindow;
    p.AttachTextInterface(ti);
    Surface().Selection = {&designer->Document};
    p.RefreshSelection();
    Type("TRANSDESC", "Taken");
    EXPECT_EQ(Shown(), QStringList{"Invalid Property Value."});
    EXPECT_EQ(linked.ModeOfEntry, "From Sales Docket");
    // The accepted text changes the document and, in the same step, the mode of the linked field.
    Type("TRANSDESC", "Sales Note");
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(linked.ModeOfEntry, "From Sales Note");
    EXPECT_EQ(designer->Document.TRANSDESC, "Sales Note");
}

TEST_F(InspectorApplyTest, NewNamesCountOnUntilOneIsFree)
{
    TfrmProperties &p = Inspector();
    // Fixes the words that the new names are built from, so the expected results below can be
    // spelled out.
    TermEDocName = "TStructName";
    TermMatchForm = "TGroupMap";
    // A document id has five characters: the word gives way to the number.
    const auto id = [](int n) {
        // The number keeps all its digits and the word fills the rest of the five places: 3 gives
        // "TStr3", 10 gives "TSt10" and 121 gives "TS121".
        const QString number = QString::number(n);
        return QStringLiteral("TStructName").left(5 - int(number.size())) + number;
    };
    // Ids 1 and 2 are taken, so the next free one is 3.
    for (int n : {1, 2})
        Exec(QStringLiteral("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid) VALUES (%1, '%2')").arg(n).arg(id(n)));
    EXPECT_EQ(p.NewTransId(), "TStr3");
    // These ids are stored in lower case, so the search must ignore case to see them as taken.
    // Running to 120 takes the number from one digit through two to three, with the word getting
    // shorter each time.
    for (int n = 3; n <= 120; ++n)
        Exec(QStringLiteral("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid) VALUES (%1, '%2')")
                 .arg(n)
                 .arg(id(n).toLower()));
    EXPECT_EQ(p.NewTransId(), "TS121");
    // The name taken is in upper case and the new one comes back in lower case, so case is ignored
    // here too. The limit of five characters doesn't apply to this name.
    Exec("INSERT INTO QUERYMASTER (QueryMasterid, QueryName) VALUES (803, 'TGROUPMAP1')");
    EXPECT_EQ(p.NewMatchQueryName(), "tgroupmap2");
}

// The report window is modal, so the call that opens it doesn't return until it is closed. A timer
// started beforehand reads and closes it from inside, while queued answers reply to the question
// asked on closing.
TEST_F(InspectorApplyTest, TheIntegrityCheckReportsFindingsInItsWindow)
{
    TfrmProperties &p = OpenDesigner();
    auto *amount = static_cast<TDesignerField *>(Named("Amount"));
    Click(Named("lblDocNo"));
    p.mnuCheckDependencies->trigger();
    Click(amount);
    p.mnuCheckIntegrity->trigger();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << "nothing is shown when every object passes";

    // No field has this name, which gives the check something to report.
    amount->LinkField = "Nowhere";
    QTemporaryDir dir;
    const QString file = dir.filePath("report.txt");
    QStringList steps;
    QString reportText;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // A tick may come while no modal window is up; it then does nothing and waits for the next
        // one.
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!modal)
            return;
        steps << modal->windowTitle();
        // The text is read before the window is closed, because the window may not exist
        // afterwards.
        if (auto *text = modal->findChild<QTextEdit *>("reReport"))
            reportText = text->toPlainText();
        // Cancel keeps it open; the next close answers as queued.
        modal->reject();
        // Tells whether the first attempt to close was stopped. If so, the second attempt below
        // uses up the next answer and closes the window, so that the menu call can return.
        steps << (modal->isVisible() ? "open" : "closed");
        if (modal->isVisible())
            modal->reject();
    });
    // Must be running before the menu item is triggered, since the code after the trigger isn't
    // reached while the window is open.
    driver.start(20);
    // Answers are used in the order they are queued: Cancel for the first attempt to close, No for
    // the second.
    dialogs.answer(mrCancel);
    dialogs.answer(mrNo);
    p.mnuCheckIntegrity->trigger();
    EXPECT_EQ(steps, (QStringList{"Integrity Check", "open"}));
    EXPECT_TRUE(reportText.contains("Amount")) << reportText.toStdString();
    // Closing with No saves nothing, so the file must not exist before the next part of the test.
    EXPECT_FALSE(QFile::exists(file));

    // Forgets the first round, so that the steps compared below belong to the second window alone.
    steps.clear();
    // Yes leads to a question for the file name, which is why a path is queued along with it. One
    // attempt to close is enough this time.
    dialogs.answer(mrYes);
    dialogs.answerFile(file);
    p.mnuCheckIntegrity->trigger();
    // Stops the ticks once the last window is closed.
    driver.stop();
    EXPECT_EQ(steps, (QStringList{"Integrity Check", "closed"}));
    QFile saved(file);
    // Opening fails if nothing was saved, and there would then be no content to compare.
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(saved.readAll()).contains("Amount"));
}
