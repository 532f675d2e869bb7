// The inspector's grid as the implementer meets it: the rows of the selection, the picker, the editor of each row,
// the keys, the splitter, the menus and the window's place.
#include "InspectorFixture.h"

#include "platform/TQuery.h"
#include "testing/BoundSql.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

// These tests drive the inspector window with simulated clicks and keys and read the result back
// from the grid, the shown editor and the design objects. Most open the designer and select
// objects by clicking on its surface; the override test instead attaches its own objects through
// the link structs. Selecting objects fills the grid, choosing a row shows the editor that suits
// it, and Enter or leaving the window writes the typed text back. The window must be active before
// activation itself is tested, so those steps wait for it.
TEST_F(InspectorTest, AFieldShowsItsCatalogueRowsAndThePickerSelectsAnother)
{
    TfrmProperties &p = OpenDesigner();
    Click(Named("Amount"));
    const QStringList keys = Column(TfrmProperties::KeyCol);
    // The count is compared with the catalogue itself, so a row added below the first five does
    // not break this test.
    ASSERT_EQ(keys.size(), p.CatalogueOf(QStringLiteral("TDESIGNERFIELD")).size());
    EXPECT_EQ(keys.mid(0, 5), (QStringList{"NAME", "LABELCAPTION", "DATATYPE", "DATAWIDTH", "DECIMALS"}));
    EXPECT_EQ(Column(0).mid(0, 4), (QStringList{"Name", "Label Caption", "Data Type", "Data Width"}));
    EXPECT_EQ(Value("NAME"), "Amount");
    EXPECT_EQ(Value("DATATYPE"), "Numeric");
    EXPECT_EQ(Value("DATAWIDTH"), "10");
    EXPECT_EQ(Value("DECIMALS"), "2");
    EXPECT_EQ(p.cmbPropertiesList->currentText(), "Amount  :  Field");
    // Widths are not negative, so a sum of 0 means that both columns are hidden.
    EXPECT_EQ(p.sgdProperties->columnWidth(2) + p.sgdProperties->columnWidth(6), 0) << "the letter columns are hidden";
    // The Suggestive row says what it decides.
    const int suggestive = int(keys.indexOf("SUGGESTIVE"));
    // indexOf gives -1 for a missing key, and item(-1, 0) would be a null pointer in the next
    // check, so the test has to stop here.
    ASSERT_GE(suggestive, 0);
    EXPECT_TRUE(p.sgdProperties->item(suggestive, 0)->toolTip().contains("type over"));
    EXPECT_TRUE(p.sgdProperties->item(int(keys.indexOf("NAME")), 0)->toolTip().isEmpty());

    // The picker lists every object; choosing one selects it on the surface.
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
    QTest::mouseClick(p.cmbPropertiesList, Qt::LeftButton);
    // The click may open the drop-down list. Escape closes it, so that the arrow keys sent below
    // reach the box itself and not its popup.
    if (QWidget *popup = QApplication::activePopupWidget())
        QTest::keyClick(popup, Qt::Key_Escape);
    QStringList items;
    for (int i = 0; i < p.cmbPropertiesList->count(); ++i)
        items << p.cmbPropertiesList->itemText(i);
    EXPECT_TRUE(items.contains("Header  :  DataContainer"));
    EXPECT_TRUE(items.contains("DocNo  :  Field"));
    EXPECT_EQ(p.cmbPropertiesList->currentText(), "Amount  :  Field");
    const int docNo = int(items.indexOf("DocNo  :  Field"));
    ASSERT_GE(docNo, 0);
    // The order of the list is not assumed. With the current entry at 5 and DocNo at 2, steps is
    // -3 and Up is pressed three times; a positive result presses Down instead.
    const int steps = docNo - p.cmbPropertiesList->currentIndex();
    for (int i = 0; i < qAbs(steps); ++i)
        QTest::keyClick(p.cmbPropertiesList, steps < 0 ? Qt::Key_Up : Qt::Key_Down);
    EXPECT_EQ(Surface().Selection, QList<DesignObject *>{Named("DocNo")});
    EXPECT_EQ(Value("NAME"), "DocNo");
}

TEST_F(InspectorTest, SeveralKindsShowTheirCommonRowsWithoutValues)
{
    TfrmProperties &p = OpenDesigner();
    Click(Named("DocNo"));
    Click(Named("lblDocNo"), Qt::ShiftModifier);
    ASSERT_EQ(Surface().Selection.size(), 2);
    // The label has the fewer rows: its captions and order, NAME left out as not shared.
    EXPECT_EQ(Column(TfrmProperties::KeyCol), (QStringList{"FORECOLOR", "FONT"}));
    EXPECT_EQ(Column(0), (QStringList{"Fore Color", "Font"}));
    // The two objects may hold different values, so the shared rows stay blank instead of showing
    // those of one object.
    EXPECT_EQ(Column(1), (QStringList{"", ""}));
    EXPECT_EQ(p.cmbPropertiesList->currentText(), "2 Items Selected");
    // ShownKind names a single kind, so a mixed selection leaves it empty.
    EXPECT_TRUE(p.ShownKind.isEmpty());
    EXPECT_EQ(p.GetObjectProperty("CAPTION"), "") << "a label does not answer GetObjectProperty";

    // Another field of the same kind keeps the current key.
    Click(Named("Amount"));
    ClickRow("DECIMALS");
    Click(Named("Qty"));
    // The key stays while the object changes: the editor now holds the 0 of Qty and no longer the
    // 2 of Amount, so it was filled again.
    EXPECT_EQ(Key(), "DECIMALS");
    EXPECT_EQ(p.edtValue->text(), "0");
}

TEST_F(InspectorTest, TheEditorFollowsTheCatalogueLetters)
{
    // Rows of a kind of their own, so each letter can be seen alone.
    struct Case { const char *key; const char *dataType; const char *showType; const char *editor; };
    // Each case gives the letters stored in the catalogue and the editor they must bring up.
    // XNOSHOW has no show letter and falls back to the list; XODD has a data type letter that is
    // not known but still gets the text box its show letter asks for.
    const Case cases[] = {
        {"XCOLOUR", "C", "R", "clrList"},  {"XLINK", "C", "B", "btnLink"}, {"XLIST", "C", "C", "cmbList"},
        {"XEDIT", "C", "E", "edtValue"},   {"XDATE", "D", "D", "DatePicker"},
        {"XNOSHOW", "C", "", "cmbList"},   {"XODD", "Q", "E", "edtValue"},
    };
    // The numbers run 100, 101 and so on, one for each row. A single arg call replaces all four %4
    // markers, so a row has the same place in all four order columns.
    int order = 100;
    for (const Case &c : cases)
        Exec(QStringLiteral("INSERT INTO CONTROLMASTER (PNAME, DATATYPE, MAXLENGTH, READONLY, SHOWTYPE, CTYPE, "
                            "COMMONPNAME, SHARED, Porder, Porder1, Porder2, Porder3) VALUES ('%1', '%2', '', 'F', "
                            "'%3', 'TDesignerLabel', '%1', 'T', %4, %4, %4, %4)")
                 .arg(QString::fromLatin1(c.key), QString::fromLatin1(c.dataType), QString::fromLatin1(c.showType))
                 .arg(order++));
    // The rows are inserted before the inspector opens, because a catalogue already read is not
    // read again on each refresh.
    TfrmProperties &p = OpenDesigner();
    Click(Named("lblTitle"));
    for (const Case &c : cases) {
        ClickRow(QString::fromLatin1(c.key));
        EXPECT_EQ(ShownEditor(), QString::fromLatin1(c.editor)) << c.key;
    }
    // An unknown data type letter is character: "-" is typed; an empty length allows ten characters.
    ClickRow("XODD");
    QTest::keyClicks(p.edtValue, "-a.b");
    EXPECT_EQ(p.edtValue->text(), "-a.b");
    EXPECT_EQ(p.edtValue->maxLength(), 10);
    // The table holds Q for this row, but the grid's data type column shows C, so the letter was
    // replaced when the row was filled.
    EXPECT_EQ(p.CellText(2, p.CurrentRow()), "C");
}

TEST_F(InspectorTest, TheOverridesChooseTheEditorByTheObjectsOwnRows)
{
    TfrmProperties &p = Inspector();
    TDesignerFillGrid grid(QStringLiteral("Fill"));
    TDesignerButton button(QStringLiteral("Find"));
    // Only all is filled here; selection starts empty and is set anew for each case.
    QList<DesignObject *> selection, all{&grid, &button};
    QList<TDesignerFrame *> frames;
    QStringList names;
    DesignSurfaceLinks links;
    // The links hold addresses, not copies. A later assignment to selection is therefore seen
    // without attaching again, and these locals must live as long as the inspector uses them.
    links.Selection = &selection;
    links.AllObjects = &all;
    links.DataContainers = &frames;
    links.UsedNames = &names;
    p.AttachDesigner(links);

    struct Case { DesignObject *object; std::function<void()> state; const char *key; const char *letter; };
    // For the grid's NAME, "False" gives the text box, while " true " and an empty value both give
    // the list. For the button's CAPTION only DynamicForm gives the list, and its OPTIONTYPE row
    // has no override, shown by an empty letter.
    const Case cases[] = {
        {&grid, [&] { grid.FROMKORVEXQUERY = "False"; }, "NAME", "E"},
        {&grid, [&] { grid.FROMKORVEXQUERY = " true "; }, "NAME", "C"},
        {&grid, [&] { grid.FROMKORVEXQUERY = ""; }, "NAME", "C"},
        {&button, [&] { button.OPTIONTYPE = ""; }, "CAPTION", "E"},
        {&button, [&] { button.OPTIONTYPE = "search"; }, "CAPTION", "E"},
        {&button, [&] { button.OPTIONTYPE = "CopyFrom"; }, "CAPTION", "E"},
        {&button, [&] { button.OPTIONTYPE = "DynamicForm"; }, "CAPTION", "C"},
        {&button, [&] { button.OPTIONTYPE = "DynamicForm"; }, "OPTIONTYPE", ""},
    };
    for (const Case &c : cases) {
        c.state();
        selection = {c.object};
        // The state is written straight into the object, so the inspector has to be told to read
        // the selection again before its rows are examined.
        p.RefreshSelection();
        const int row = p.FindPropertyRow(QString::fromLatin1(c.key));
        ASSERT_GE(row, 0);
        EXPECT_EQ(p.EditorOverride(row), QString::fromLatin1(c.letter)) << c.key << " " << c.letter;
    }

    // A parameter's value: typed when entered, picked otherwise, a date for a date parameter.
    p.Release();
    // The same inspector moves from a document to a report: the old links are released, the kind
    // is switched, and the report's links are attached last.
    p.SetEditorKind("REPORT");
    TPrmField prm;
    prm.Name = "FromDate";
    QList<TReportComponent *> picked{&prm}, components{&prm};
    ReportDesignerLinks report;
    report.Selection = &picked;
    report.AllObjects = &components;
    p.AttachReportDesigner(report);
    struct ParamCase { const char *mode; const char *type; const char *letter; };
    // The third case writes the mode in lower case and still counts as entered, so the mode is
    // matched without regard to case; its Date/Time type then turns the text box into the date
    // picker.
    for (const ParamCase &c : {ParamCase{"To Be Entered", "Character", "E"}, ParamCase{"From SQL", "Numeric", "C"},
                               ParamCase{"to be entered", "Date/Time", "D"}}) {
        prm.ModeOfEntry = QString::fromLatin1(c.mode);
        prm.DataType = QString::fromLatin1(c.type);
        p.RefreshSelection();
        const int row = p.FindPropertyRow("PARAMVALUE");
        ASSERT_GE(row, 0);
        EXPECT_EQ(p.EditorOverride(row), QString::fromLatin1(c.letter)) << c.mode;
        p.ShowRowEditor(row);
        // EditorOverride only returns a letter. This checks that ShowRowEditor acts on it: E
        // brings edtValue, C brings cmbList and D brings DatePicker.
        EXPECT_EQ(ShownEditor(), c.letter[0] == 'E' ? "edtValue" : c.letter[0] == 'C' ? "cmbList" : "DatePicker");
    }
}

TEST_F(InspectorTest, TypedKeysAreFilteredAndEnterOrLeavingCommits)
{
    TfrmProperties &p = OpenDesigner();
    Click(Named("DocNo"));
    ClickRow("DATAWIDTH");
    p.edtValue->selectAll();
    // The keys arrive one at a time, and the minus and the point are dropped as they are typed,
    // which leaves 1, 2 and 5.
    QTest::keyClicks(p.edtValue, "1-2.5");
    EXPECT_EQ(p.edtValue->text(), "125") << "a numeric row takes digits only";
    QTest::keyClick(p.edtValue, Qt::Key_Return);
    EXPECT_EQ(Value("DATAWIDTH"), "125");
    EXPECT_EQ(Key(), "DATAWIDTH") << "Enter commits in place";
    EXPECT_FALSE(p.edtValue->isHidden());

    // A field's name takes no blank; a container's does.
    ClickRow("NAME");
    p.edtValue->selectAll();
    QTest::keyClicks(p.edtValue, "Net Amt%");
    // Both the blank and the percent sign are refused, while the letters around them are kept.
    EXPECT_EQ(p.edtValue->text(), "NetAmt");
    Click(Named("Header"));
    // Going through CAPTION makes the click on NAME a real change of row, whichever row was
    // current before.
    ClickRow("CAPTION");
    ClickRow("NAME");
    p.edtValue->selectAll();
    QTest::keyClicks(p.edtValue, "Top Part");
    EXPECT_EQ(p.edtValue->text(), "Top Part");

    // Leaving the window commits what was typed.
    ClickRow("HEADING1");
    QTest::keyClicks(p.edtValue, "Sales");
    designer->activateWindow();
    // Enter is not pressed here, so the commit depends on the window losing activation. The value
    // may only be read once the designer is really active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer));
    EXPECT_EQ(Value("HEADING1"), "Sales");
}

TEST_F(InspectorTest, ArrowsAltInitialsAndF12MoveAround)
{
    TfrmProperties &p = OpenDesigner();
    Click(Named("Amount"));
    ClickRow("DATATYPE");
    const int at = p.CurrentRow();
    // Each key goes to the editor of the current row: the list for DATATYPE, then the text box for
    // DATAWIDTH. A list would normally use Down to change its own value, but here the key moves to
    // the next row.
    QTest::keyClick(p.cmbList, Qt::Key_Down);
    EXPECT_EQ(p.CurrentRow(), at + 1);
    EXPECT_EQ(Key(), "DATAWIDTH");
    QTest::keyClick(p.edtValue, Qt::Key_Up);
    EXPECT_EQ(Key(), "DATATYPE");
    // With Alt held the arrows are left to the editor.
    QTest::keyPress(p.cmbList, Qt::Key_Alt);
    QTest::keyClick(p.cmbList, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Key(), "DATATYPE");
    ClickRow("NAME");
    QTest::keyClick(p.edtValue, Qt::Key_Up);
    EXPECT_EQ(Key(), "NAME") << "no row above the first";

    // A typed initial in the caption box jumps to the next row whose key begins with it, then wraps.
    QTest::mouseClick(p.lblPropertyName, Qt::LeftButton);
    // The search starts below the current row and ignores case. From NAME a d finds DATATYPE, and
    // a second d finds DATAWIDTH instead of stopping at the same row.
    QTest::keyClick(p.lblPropertyName, 'd');
    EXPECT_EQ(Key(), "DATATYPE");
    QTest::keyClick(p.lblPropertyName, 'd');
    EXPECT_EQ(Key(), "DATAWIDTH");
    QTest::keyClick(p.lblPropertyName, 'n');
    EXPECT_EQ(Key(), "NAME") << "wrapped to the top";

    // F12 brings the designer forward.
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
    QTest::keyClick(p.edtValue, Qt::Key_F12);
    EXPECT_TRUE(QTest::qWaitForWindowActive(designer));
}

TEST_F(InspectorTest, SplitterSizeArrangementAndMenus)
{
    TfrmProperties &p = OpenDesigner();
    Click(Named("Amount"));
    QTableWidget *grid = p.sgdProperties;
    // Mouse positions are given in the coordinates of the widget that receives them, so x is
    // mapped from the grid through the window to the handle. It is mapped again for the release,
    // as the handle may have moved in between.
    auto dragTo = [&](int x) {
        QTest::mousePress(p.drag, Qt::LeftButton, {}, QPoint(1, 5));
        QTest::mouseMove(p.drag, p.drag->mapFrom(&p, grid->mapTo(&p, QPoint(x, 10))));
        QTest::mouseRelease(p.drag, Qt::LeftButton, {}, p.drag->mapFrom(&p, grid->mapTo(&p, QPoint(x, 10))));
    };
    // 100 is refused and the column keeps its 130; the drag to 150 below is accepted.
    dragTo(100);
    EXPECT_EQ(grid->columnWidth(0), 130) << "100 pixels or less do not move the border";
    dragTo(150);
    EXPECT_EQ(grid->columnWidth(0), 150);
    // The caption box has to follow the border, so it ends where the middle line begins.
    EXPECT_EQ(p.lblPropertyName->width(), p.pnlMiddleLine->x());

    p.resize(200, 400);
    EXPECT_EQ(p.width(), TfrmProperties::MinimumWindowWidth);
    const QRect place = FlushRightPlace(QRect(0, 0, 1280, 1000), QRect(10, 40, 200, 500));
    // The narrow 200 is raised to 266 and the left edge becomes 1280 - 266 = 1014. The old left
    // edge of 10 is dropped, while the top of 40 and the height of 500 stay.
    EXPECT_EQ(place, QRect(1280 - 266, 40, 266, 500));

    // "Arrange by": a new order re-reads the catalogue; the checked one again only empties ShownKind.
    Exec("UPDATE CONTROLMASTER SET Porder1 = 1000 - Porder WHERE CTYPE = 'TDesignerField'");
    p.mnuOrder1->trigger();
    EXPECT_TRUE(p.mnuOrder1->isChecked());
    EXPECT_FALSE(p.mnuDefault->isChecked());
    EXPECT_EQ(Column(TfrmProperties::KeyCol).first(), "FROMLISTVALUES");
    // The table goes back to its normal order, under which NAME would lead. FROMLISTVALUES still
    // being first afterwards proves that the stored rows were used.
    Exec("UPDATE CONTROLMASTER SET Porder1 = Porder");
    p.RefreshSelection();
    // ShownKind must be filled at this point, or finding it empty after the trigger would prove
    // nothing.
    ASSERT_FALSE(p.ShownKind.isEmpty());
    p.mnuOrder1->trigger();
    EXPECT_TRUE(p.mnuOrder1->isChecked());
    EXPECT_TRUE(p.ShownKind.isEmpty());
    EXPECT_EQ(Column(TfrmProperties::KeyCol).first(), "FROMLISTVALUES") << "the catalogue is not read again";

    // "&Hide" hides the window and unchecks the main window's "Property Box".
    p.mnuHide->trigger();
    EXPECT_FALSE(p.isVisible());
    EXPECT_FALSE(propertyBox->isChecked());
}

TEST_F(InspectorTest, CtrlSSavesOnlyTheTextInterfacesDocument)
{
    TfrmProperties &p = OpenDesigner();
    int saves = 0;
    QList<DesignObject *> none;
    TextInterfaceLinks ti;
    ti.Selection = &none;
    ti.SaveDocument = [&] { ++saves; };
    // Both the visual designer and the text interface are attached from here on; the editor kind
    // decides which of them Ctrl+S serves.
    p.AttachTextInterface(ti);
    Click(Named("Amount"));
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
    QTest::keyClick(p.edtValue, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 0) << "the visual designer is attached";
    // Only the kind changes between the two key presses, so it alone accounts for the one save.
    p.SetEditorKind("TI");
    QTest::keyClick(p.edtValue, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
}

TEST_F(InspectorTest, EmptyGridsFailingLookupsAndTheRenderedWindow)
{
    TfrmProperties &p = OpenDesigner();
    Surface().ClearSelection(true);
    EXPECT_EQ(p.sgdProperties->rowCount(), 0);
    EXPECT_TRUE(p.pnlMove->isHidden());
    DesignObject *picture = nullptr;
    for (DesignObject *o : Surface().AllObjects)
        if (o->Kind() == DesignKind::Image)
            picture = o;
    // The image is searched for by kind, and without one there would be nothing to click.
    ASSERT_NE(picture, nullptr);
    Click(picture);
    // The grid was already empty, so a click that missed the picture would pass the next check as
    // well. The selection is verified first for that reason.
    ASSERT_EQ(Surface().Selection, QList<DesignObject *>{picture});
    EXPECT_EQ(p.sgdProperties->rowCount(), 0) << "a picture has no catalogue rows";

    Click(Named("Amount"));
    QTemporaryDir dir;
    const QString file = dir.filePath("inspector.png");
    ASSERT_TRUE(p.grab().save(file));
    const QImage image(file);
    // The image is measured in device pixels and the window in logical ones; they agree at a pixel
    // ratio of 1.
    ASSERT_EQ(image.width(), p.width());
    bool varied = false;
    // Every third pixel in both directions is compared with the top left one, stopping at the
    // first difference. A window painted in one flat colour leaves varied false.
    for (int y = 0; y < image.height() && !varied; y += 3)
        for (int x = 0; x < image.width() && !varied; x += 3)
            varied = image.pixel(x, y) != image.pixel(0, 0);
    EXPECT_TRUE(varied);

    // A look-up table that cannot be read is reported and leaves its rows empty.
    Exec("DROP TABLE ALLOWEDVALUES");
    p.OpenLookupQueries(Db);
    // Exactly one message is expected, so the failure is reported once and nothing earlier in this
    // test raised a dialog.
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().first().contains("ALLOWEDVALUES", Qt::CaseInsensitive)) << dialogs.texts().first().toStdString();
    EXPECT_TRUE(p.AllowedValueRows.isEmpty());
    EXPECT_FALSE(p.TransDescRows.isEmpty()) << "the other look-ups are read";
}
