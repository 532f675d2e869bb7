// The IView designer as a person meets it: the builder signed in on a company of this system, "New IView" on the main
// window's tool bar, the object inspector beside it, components added and deleted through the window's pop-up menus
// and the main window's tools, the header memos typed into, and the refusals confirmed with OK.
#include "reportdesign/tests/ReportDesignerFixture.h"

// ---------------------------------------------------------------------------------------------------------------

TEST_F(ReportDesignerTest, NewIViewIsNamedAfterTheStoredOnesAndTheSelectionIsHighlightedAndInspected)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(d->windowTitle(), "IView Designer");
    EXPECT_EQ(d->Header->Caption, "IView3");
    EXPECT_EQ(d->Header->StoredName, "IView3");
    EXPECT_EQ(d->ReportName->text(), "IView3");
    EXPECT_EQ(d->H1->text(), "IView3");
    EXPECT_EQ(d->H2->text(), "");
    EXPECT_EQ(d->UsedNames, QStringList{"IView3"});
    // The header comes first, the standard tool bar after it.
    EXPECT_EQ(d->Components.value(0), d->Header);
    EXPECT_EQ(d->Components.size(), 20);
    // The designer stands below the main window, the inspector in the strip to its right.
    EXPECT_EQ(EditorBesideInspector(QRect(0, 0, 1024, 768), 266, 100), QRect(0, 100, 758, 638));
    EXPECT_EQ(ReportInspectorPlace(QRect(0, 100, 758, 638), 266), QRect(758, 100, 266, 638));

    TSQL *sql = AddSQL(QStringLiteral("select CODE, AMOUNT from ITEM"));
    ParamMenu(QStringLiteral("Add Parameter"));
    auto *param = d->All<TPrmField>(ReportKind::Parameter).value(0);
    ASSERT_NE(param, nullptr);
    GridMenu(QStringLiteral("Add"));
    auto *column = d->All<TReportCol>(ReportKind::Column).value(0);
    ASSERT_NE(column, nullptr);

    // Each selection is highlighted, the one before it no longer, and the inspector shows it.
    Click(d->NameLabelOf(sql));
    EXPECT_EQ(d->Selection, QList<TReportComponent *>{sql});
    EXPECT_TRUE(Highlighted(d->NameLabelOf(sql)));
    EXPECT_TRUE(PickerText().startsWith("Query1")) << PickerText().toStdString();
    EXPECT_EQ(d->focusWidget(), d->edtSetFocus);
    auto *picture = qobject_cast<QLabel *>(sql->IconImage);
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());

    ClickParameter(param);
    EXPECT_EQ(d->Selection, QList<TReportComponent *>{param});
    EXPECT_TRUE(Highlighted(d->NameLabelOf(param)));
    EXPECT_FALSE(Highlighted(d->NameLabelOf(sql)));
    EXPECT_EQ(d->PgReport->currentWidget(), d->TSPrmDefinition);
    EXPECT_EQ(d->pnlHeader->parentWidget(), d->Panel2);
    EXPECT_TRUE(PickerText().startsWith("ParamField1")) << PickerText().toStdString();

    Page(0);
    EXPECT_EQ(d->pnlHeader->parentWidget(), d->PnlRGBase);
    ClickGridColumn(column->ColumnNo);
    EXPECT_EQ(d->Selection, QList<TReportComponent *>{column});
    EXPECT_FALSE(Highlighted(d->NameLabelOf(param)));
    EXPECT_TRUE(PickerText().startsWith(column->FullName)) << PickerText().toStdString();
    EXPECT_EQ(Messages(), QStringList());

    // The inspector's object picker moves the grid to the column it picks.
    GridMenu(QStringLiteral("Add"));
    auto *second = d->All<TReportCol>(ReportKind::Column).value(1);
    ASSERT_NE(second, nullptr);
    ClickGridColumn(second->ColumnNo);
    ClickGridColumn(column->ColumnNo);
    d->SelectComponent(d->Header);
    d->ColumnFromList = true;
    d->SelectComponent(second);
    EXPECT_EQ(d->Grid->Grid().Col(), second->ColumnNo);
    EXPECT_FALSE(d->ColumnFromList);
    EXPECT_EQ(d->FindComponent(QStringLiteral("&Query1"), ReportKind::SQL), sql);
    EXPECT_EQ(d->FindComponent(QStringLiteral("query1"), ReportKind::SQL), sql);
    EXPECT_EQ(d->FindComponent(QStringLiteral("Query1"), ReportKind::Parameter), nullptr);
}

TEST_F(ReportDesignerTest, SqlAndBlockIconsTakeTheirNamesAndPlaces)
{
    ASSERT_TRUE(Start());
    TSQL *q1 = AddSQL(QStringLiteral("select CODE from ITEM"));
    TSQL *q2 = AddSQL(QStringLiteral("select AMOUNT from ITEM"));
    TSQL *q3 = AddSQL();
    ASSERT_TRUE(q1 && q2 && q3);
    EXPECT_EQ(QStringList({q1->QueryName, q2->QueryName, q3->QueryName}), QStringList({"Query1", "Query2", "Query3"}));
    EXPECT_EQ(q3->SQLOrder, 3);
    EXPECT_EQ(QPoint(q3->IconLeft, q3->IconTop), QPoint(160, 20));
    EXPECT_EQ(d->NameLabelOf(q3)->pos(), QPoint(155, 38));

    // The last SQL has no text yet: "Add SQL" warns with its name and adds nothing.
    m_dialogs.answer(mrOk);
    IconMenu(QStringLiteral("Add SQL"));
    EXPECT_EQ(Messages(), QStringList{"Query3 doesn't contain any SQL Text."});
    EXPECT_EQ(d->All<TSQL>(ReportKind::SQL).size(), 3);

    // Query2 deleted through the icon menu: its icon goes to the recycle panel, and a new SQL is named Query2 and
    // takes the next free place after the ones in use.
    TypeSQL(q3, QStringLiteral("select 1"));
    Click(d->NameLabelOf(q2));
    IconMenu(QStringLiteral("Delete"));
    EXPECT_FALSE(d->Components.contains(q2));
    EXPECT_EQ(q2->Container, d->PnlRecycle);
    EXPECT_TRUE(d->Selection.isEmpty());
    TSQL *again = AddSQL();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->QueryName, "Query2");
    EXPECT_EQ(QPoint(again->IconLeft, again->IconTop), IconPlace(3));

    // The "SQL" tool of the main window: the next click on the icon strip adds an SQL (the last one has no text, so
    // it warns) and the main window's pointer comes back.
    Click(child<QAbstractButton>(m_builder, "tbnIViewBlock"));
    EXPECT_EQ(d->PendingTool, "BLOCK");
    Click(d->IconArea, FreeIconPlace());
    EXPECT_EQ(d->All<TReportBlock>(ReportKind::Block).size(), 1);
    EXPECT_EQ(d->PendingTool, "");
    EXPECT_TRUE(child<QAbstractButton>(m_builder, "tbnIviewPointer")->isChecked());
    // Without a tool a click only clears it.
    Click(d->IconArea, FreeIconPlace());
    EXPECT_EQ(d->All<TReportBlock>(ReportKind::Block).size(), 1);
    EXPECT_EQ(Messages(), QStringList());
}

TEST_F(ReportDesignerTest, IconStripRowsOfEightAndFreedPlaces)
{
    ASSERT_TRUE(Start());
    for (int i = 0; i < 9; ++i)
        IconMenu(QStringLiteral("Add Block"));
    const QList<TReportBlock *> blocks = d->All<TReportBlock>(ReportKind::Block);
    ASSERT_EQ(blocks.size(), 9);
    EXPECT_EQ(blocks[0]->Caption, "Block1");
    EXPECT_EQ(blocks[8]->Caption, "Block9");
    EXPECT_EQ(blocks[8]->TotalOrder, 9);
    EXPECT_EQ(QPoint(blocks[7]->Left, blocks[7]->Top), QPoint(460, 20));
    EXPECT_EQ(QPoint(blocks[8]->Left, blocks[8]->Top), QPoint(30, 80));
    const struct
    {
        int place;
        QPoint at;
    } places[] = {{0, {30, 20}}, {1, {100, 20}}, {7, {460, 20}}, {8, {30, 80}}, {16, {30, 120}}, {17, {100, 120}}};
    for (const auto &p : places)
        EXPECT_EQ(IconPlace(p.place), p.at) << p.place;
}

TEST_F(ReportDesignerTest, DeletingTheFirstOfTwoIconsLeavesItsPlaceEmpty)
{
    ASSERT_TRUE(Start());
    TSQL *first = AddSQL(QStringLiteral("select CODE from ITEM"));
    TSQL *second = AddSQL(QStringLiteral("select AMOUNT from ITEM"));
    Click(d->NameLabelOf(first));
    IconMenu(QStringLiteral("Delete"));
    TSQL *third = AddSQL();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(QPoint(second->IconLeft, second->IconTop), IconPlace(1));
    EXPECT_EQ(QPoint(third->IconLeft, third->IconTop), IconPlace(2));
}

TEST_F(ReportDesignerTest, SystemIViewRefusesEveryAdditionAndDeletion)
{
    ASSERT_TRUE(Start());
    TSQL *sql = AddSQL(QStringLiteral("select CODE from ITEM"));
    ParamMenu(QStringLiteral("Add Parameter"));
    Click(d->NameLabelOf(sql));
    const QList<TReportComponent *> before = d->Components;
    d->Header->System = true;
    const struct
    {
        std::function<void()> act;
        const char *message;
    } cases[] = {
        {[&] { IconMenu(QStringLiteral("Add SQL")); }, "You can not add SQL Component."},
        {[&] { IconMenu(QStringLiteral("Add Block")); }, "You can not add Block."},
        {[&] { ParamMenu(QStringLiteral("Add Parameter")); }, "You can not add Param Field."},
        {[&] { GridMenu(QStringLiteral("Add")); }, "You can not add Column."},
        {[&] { IconMenu(QStringLiteral("Delete")); }, "You can not delete any control."},
    };
    for (const auto &c : cases) {
        ConfirmNext();
        c.act();
        ASSERT_EQ(m_dialogs.shown().size(), 1) << c.message;
        EXPECT_EQ(m_dialogs.shown()[0].type, TMsgDlgType::mtInformation) << c.message;
        EXPECT_EQ(Messages(), QStringList{c.message});
        EXPECT_EQ(d->Components, before) << c.message;
    }
    // The main window's Delete on the selected SQL is refused the same way.
    Click(d->NameLabelOf(sql));
    ConfirmNext();
    child<QAction>(m_builder, "Delete1")->trigger();
    EXPECT_EQ(Messages(), QStringList{"You can not delete any control."});
    EXPECT_EQ(d->Components, before);
}

TEST_F(ReportDesignerTest, ParametersByHandMultiselectAndUse)
{
    ASSERT_TRUE(Start());
    for (int i = 0; i < 3; ++i)
        ParamMenu(QStringLiteral("Add Parameter"));
    QList<TPrmField *> params = d->All<TPrmField>(ReportKind::Parameter);
    ASSERT_EQ(params.size(), 3);
    // The newest one comes first.
    EXPECT_EQ(params[0]->PrmOrder, 3);
    ParamMenu(QStringLiteral("Add Parameter"));
    params = d->All<TPrmField>(ReportKind::Parameter);
    ASSERT_EQ(params.size(), 4);
    const int base = d->H3Bottom();
    EXPECT_EQ(base, 84);
    const int orders[] = {4, 3, 2, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(params[i]->PrmOrder, orders[i]) << i;
        EXPECT_EQ(params[i]->Top, orders[i] * 30 + base) << i;
        EXPECT_EQ(d->ParameterControl(params[i])->y(), params[i]->Top) << i;
    }
    EXPECT_EQ(params[3]->Name, "ParamField4");
    EXPECT_EQ(params[3]->Caption, "ParamField4");
    EXPECT_EQ(params[3]->DataType, "Character");
    EXPECT_EQ(params[3]->ModeOfEntry, "To Be Entered");
    EXPECT_EQ(params[3]->NonQueryParam, "True");
    EXPECT_EQ(params[3]->ParamValue, "0");
    EXPECT_TRUE(d->UsedNames.contains("ParamField4"));

    // One multi-select parameter: it moves to the right panel; a second one is refused. Both take their values
    // from a source table's field.
    for (TPrmField *p : {params[0], params[1]}) {
        p->SetSourceField(QStringLiteral("CODE"));
        p->SetSourceTable(QStringLiteral("ITEM"));
    }
    ClickParameter(params[0]);
    ParamMenu(QStringLiteral("Multiselect"));
    EXPECT_EQ(params[0]->Multiselect, "True");
    EXPECT_EQ(d->ParameterControl(params[0])->parentWidget(), d->PnlMultiSelect);
    EXPECT_GT(d->PnlMultiSelect->width(), 0);
    ClickParameter(params[1]);
    ParamMenu(QStringLiteral("Multiselect"));
    EXPECT_EQ(Messages(), QStringList{"Other parameter exists with multiselect"});
    EXPECT_EQ(params[1]->Multiselect, "False");
    // Off again: back on the page at its order's place, the right panel empty.
    ClickParameter(params[0]);
    ParamMenu(QStringLiteral("Multiselect"));
    EXPECT_EQ(params[0]->Multiselect, "False");
    EXPECT_EQ(d->ParameterControl(params[0])->parentWidget(), d->ParamArea);
    EXPECT_EQ(d->PnlMultiSelect->width(), 0);
    EXPECT_EQ(params[0]->Top, 4 * 30 + base);

    // A parameter that a shown SQL uses stays; once the SQL is deleted it goes.
    TSQL *sql = AddSQL(QStringLiteral("select CODE from ITEM where ITEMID = :ParamField4"));
    ClickParameter(params[3]);
    ASSERT_EQ(d->Selection, QList<TReportComponent *>{params[3]});
    m_dialogs.answer(mrOk);
    ParamMenu(QStringLiteral("Delete Parameter"));
    EXPECT_EQ(Messages(), QStringList{"This parameter is referred in some SQL"});
    EXPECT_TRUE(d->Components.contains(params[3]));
    // The SQL's text made the parameter one of its query parameters: deleting the SQL drops it with it.
    EXPECT_TRUE(params[3]->QryParam);
    Click(d->NameLabelOf(sql));
    IconMenu(QStringLiteral("Delete"));
    EXPECT_FALSE(d->Components.contains(params[3]));
    EXPECT_EQ(d->ParameterControl(params[3])->parentWidget(), d->PnlRecycle);
    EXPECT_EQ(Messages(), QStringList());
}

TEST_F(ReportDesignerTest, ColumnsGetTheirDefaultsAndDeletionDetachesThem)
{
    ASSERT_TRUE(Start());
    GridMenu(QStringLiteral("Add"));
    GridMenu(QStringLiteral("Add"));
    QList<TReportCol *> columns = d->All<TReportCol>(ReportKind::Column);
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns[0]->ColumnName, "Column1");
    EXPECT_EQ(columns[1]->ColumnName, "Column2");
    EXPECT_EQ(columns[0]->ColumnNo, 1);
    EXPECT_EQ(columns[1]->ColumnNo, 2);
    EXPECT_EQ(columns[0]->Color, "Clwindow");
    EXPECT_EQ(columns[0]->Alignment, "Left");
    EXPECT_EQ(columns[0]->DisplayTotal, "False");
    EXPECT_EQ(columns[0]->FontName, "Arial");
    EXPECT_EQ(columns[0]->ColumnWidth, 100);
    // "Insert" at the current column puts the new one before it.
    ClickGridColumn(1);
    GridMenu(QStringLiteral("Insert"));
    columns = d->All<TReportCol>(ReportKind::Column);
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns[2]->ColumnNo, 1);
    EXPECT_EQ(columns[0]->ColumnNo, 2);
    EXPECT_EQ(d->Grid->ColumnModel(1), columns[2]);

    // The defaults by type and the evaluator's test value of the column's name.
    const struct
    {
        const char *letter;
        const char *alignment;
        const char *total;
        const char *value;
    } types[] = {{"N", "Right", "True", "4031977"}, {"C", "Left", "False", "4031977"}, {"D", "Left", "False", "04/03/1977"}};
    for (const auto &t : types) {
        TReportCol *c = d->NewColumn(QStringLiteral("T") + QString::fromLatin1(t.letter), QString::fromLatin1(t.letter),
                                     nullptr, 80);
        d->CreateComponent(c);
        EXPECT_EQ(c->Alignment, t.alignment) << t.letter;
        EXPECT_EQ(c->DisplayTotal, t.total) << t.letter;
        EXPECT_EQ(c->ColumnNo, -1) << t.letter;
        EXPECT_EQ(d->Engine->Evaluator().GetVariable(c->ColumnName), t.value) << t.letter;
        d->DeleteComponent(c, false);
    }

    // A column of an SQL cannot be deleted by the user.
    TSQL *sql = AddSQL(QStringLiteral("select CODE from ITEM"));
    TReportCol *owned = d->NewColumn(QStringLiteral("CODE"), QStringLiteral("C"), sql, 80);
    EXPECT_EQ(owned->FullName, "Query1.CODE");
    d->SelectComponent(owned);
    child<QAction>(m_builder, "Delete1")->trigger();
    EXPECT_EQ(Messages(), QStringList{"Query defined column cannot be deleted"});
    EXPECT_TRUE(d->Components.contains(owned));

    // A column named by another's expression is deleted only on Yes.
    columns[1]->SetExpression(QStringLiteral("Column1*2"));
    ClickGridColumn(columns[0]->ColumnNo);
    ASSERT_EQ(d->Selection, QList<TReportComponent *>{columns[0]});
    for (TModalResult answer : {mrNo, mrCancel}) {
        m_dialogs.answer(answer);
        GridMenu(QStringLiteral("Delete"));
        EXPECT_EQ(Messages(), QStringList{"The following functions are refering the selected column\rColumn1*2\r"
                                          "Do you like to continue."});
        EXPECT_TRUE(d->Components.contains(columns[0]));
    }
    // The header's group column, deleted: nothing refers to it any more.
    TReportCol *group = columns[0];
    // As a stored IView's loader sets them (the setter would run the IView at once).
    d->Header->GroupColumn = group;
    d->Header->SummaryColumn = group;
    m_dialogs.answer(mrYes);
    GridMenu(QStringLiteral("Delete"));
    // The header's run for its group column comes after the deletion; without a folder it is refused.
    EXPECT_EQ(Messages(), (QStringList{"The following functions are refering the selected column\rColumn1*2\r"
                                       "Do you like to continue.",
                                       "Select Parent Folder"}));
    EXPECT_FALSE(d->Components.contains(group));
    EXPECT_EQ(d->Header->GroupColumn, nullptr);
    EXPECT_EQ(d->Header->SummaryColumn, nullptr);
    // The refused run selected the header for its folder.
    EXPECT_EQ(d->Selection, QList<TReportComponent *>{d->Header});
    for (int c = 0; c < d->Grid->ColumnCount(); ++c)
        EXPECT_NE(d->Grid->ColumnModel(c), group) << c;
    EXPECT_EQ(d->Grid->ColumnModel(2), columns[1]);
    EXPECT_EQ(columns[1]->ColumnNo, 2);
}

TEST_F(ReportDesignerTest, GridMenuFollowsTheCurrentColumn)
{
    ASSERT_TRUE(Start());
    GridMenu(QStringLiteral("Add"));
    GridMenu(QStringLiteral("Add"));
    const QList<TReportCol *> columns = d->All<TReportCol>(ReportKind::Column);
    ASSERT_EQ(columns.size(), 2);
    columns[1]->Hidden = QStringLiteral("T");

    // Nothing selected: only "Add" and "Unhide"; the marks still follow the current column.
    d->Grid->Grid().SetCurrentCell(2, 1);
    OpenAndClose(d->Grid->viewport(), QPoint(5, 5), d->Pop);
    QStringList enabled;
    for (QAction *a : d->Pop->actions())
        if (a->isEnabled() && !a->text().isEmpty())
            enabled << a->text();
    EXPECT_EQ(enabled, (QStringList{"Unhide", "Add"}));
    EXPECT_TRUE(GridItem(QStringLiteral("Hide"))->isChecked());
    QStringList hidden;
    for (QAction *a : d->Unhide->actions())
        hidden << a->text();
    EXPECT_EQ(hidden, QStringList{"Column2"});

    // A selected column: its items, and "Hide" sets its flag.
    ClickGridColumn(1);
    GridMenu(QStringLiteral("Hide"));
    EXPECT_EQ(columns[0]->Hidden, "True");
    OpenAndClose(d->Grid->viewport(), QPoint(5, 5), d->Pop);
    enabled.clear();
    for (QAction *a : d->Pop->actions())
        if (a->isEnabled() && !a->text().isEmpty())
            enabled << a->text();
    EXPECT_EQ(enabled, (QStringList{"Hide", "Unhide", "NoRepeat", "Add", "Insert", "Delete", "Font", "Color", "Column Width"}));
    EXPECT_TRUE(GridItem(QStringLiteral("Hide"))->isChecked());
    GridMenu(QStringLiteral("NoRepeat"));
    EXPECT_EQ(columns[0]->NoRepeat, "True");
}

TEST_F(ReportDesignerTest, NameMemoEnterWithNothingSelectedRenamesOnlyTheNameEntry)
{
    ASSERT_TRUE(Start());
    Click(d->ReportName);
    EXPECT_EQ(d->Selection, QList<TReportComponent *>{d->Header});
    EXPECT_EQ(CurrentKey(), "CAPTION");
    // The main window's Delete on the header removes nothing and empties the selection.
    child<QAction>(m_builder, "Delete1")->trigger();
    ASSERT_TRUE(d->Selection.isEmpty());
    ASSERT_EQ(QApplication::focusWidget(), d->ReportName);
    QTest::keyClick(d->ReportName, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d->ReportName, QStringLiteral("Sales"));
    QTest::keyClick(d->ReportName, Qt::Key_Return);
    EXPECT_EQ(d->UsedNames, QStringList{"Sales"});
    EXPECT_EQ(PickerText(), "Sales");
    EXPECT_EQ(d->Header->Caption, "IView3");
    EXPECT_TRUE(d->Selection.isEmpty());

    // A heading typed and left goes to the header.
    Click(d->H2);
    EXPECT_EQ(CurrentKey(), "HEADINGDETAILS");
    QTest::keyClicks(d->H2, QStringLiteral("North"));
    EXPECT_EQ(d->Header->Heading2, "");
    QTest::keyClick(d->H2, Qt::Key_Return);
    EXPECT_EQ(d->Header->Heading2, "North");

    // A name typed while the header is selected is taken over when the window loses the activation.
    Click(d->ReportName);
    QTest::keyClick(d->ReportName, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d->ReportName, QStringLiteral("Stock"));
    m_builder->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_builder));
    EXPECT_EQ(d->Header->Caption, "Stock");
    EXPECT_EQ(d->UsedNames, QStringList{"Stock"});
    EXPECT_EQ(PickerText(), "Stock  :  Report");

    // F12 brings the inspector back.
    Inspector().hide();
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    QTest::keyClick(d->H3, Qt::Key_F12);
    EXPECT_TRUE(Inspector().isVisible());
    EXPECT_EQ(Messages(), QStringList());
}

TEST_F(ReportDesignerTest, OrderWarnsOnEqualNumbersAndTheOrderDialogRenumbers)
{
    ASSERT_TRUE(Start());
    TSQL *a = AddSQL(QStringLiteral("select CODE from ITEM"));
    TSQL *b = AddSQL(QStringLiteral("select AMOUNT from ITEM"));
    TSQL *c = AddSQL(QStringLiteral("select ITEMID from ITEM"));
    // No folder: the header is selected, the inspector shows FOLDER and nothing is shown.
    Click(d->NameLabelOf(a));
    IconMenu(QStringLiteral("SQL Taborder"));
    EXPECT_EQ(Messages(), QStringList{"Select Parent Folder"});
    EXPECT_EQ(d->Selection, QList<TReportComponent *>{d->Header});
    EXPECT_EQ(CurrentKey(), "FOLDER");

    d->Header->Folder = QStringLiteral("7");
    a->SQLOrder = 2;
    b->SQLOrder = 1;
    c->SQLOrder = 1;
    bool shown = false;
    WhenModal<QDialog>([&](QDialog *dlg) {
        shown = true;
        EXPECT_EQ(dlg->windowTitle(), "Order");
        auto *tree = dlg->findChild<TOrderTree *>();
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItem *root = tree->topLevelItem(0);
        ASSERT_EQ(root->text(0), "SQL");
        ASSERT_EQ(root->childCount(), 3);
        // The sort swapped a behind b and c, then met two equal numbers and stopped.
        EXPECT_EQ(root->child(0)->text(0), "Query2");
        EXPECT_EQ(root->child(1)->text(0), "Query3");
        EXPECT_EQ(root->child(2)->text(0), "Query1");
        QTreeWidgetItem *first = root->child(0);
        QTreeWidgetItem *last = root->child(2);
        EXPECT_FALSE(tree->AcceptsDrop(root, first));
        EXPECT_FALSE(tree->AcceptsDrop(first, root));
        EXPECT_FALSE(tree->AcceptsDrop(first, first));
        EXPECT_TRUE(tree->AcceptsDrop(last, first));
        tree->setCurrentItem(last);
        tree->DropOnto(last, first);
        EXPECT_EQ(root->child(0)->text(0), "Query1");
        EXPECT_EQ(root->child(1)->text(0), "Query2");
        Click(dlg->findChild<QPushButton *>(QStringLiteral("OK")));
    });
    m_dialogs.answer(mrOk);
    child<QAction>(m_builder, "SQL1")->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(Messages(), QStringList{"SQL order not proper."});
    EXPECT_EQ(a->SQLOrder, 1);
    EXPECT_EQ(b->SQLOrder, 2);
    EXPECT_EQ(c->SQLOrder, 3);
    // The drop moved Query1 in the component list to the place Query2 held.
    EXPECT_EQ(d->All<TSQL>(ReportKind::SQL), (QList<TSQL *>{a, b, c}));
}

TEST_F(ReportDesignerTest, LoadErrorsAreOfferedOnceAndTheirWindowHidesWhenTheSaveIsCancelled)
{
    ASSERT_TRUE(Start());
    d->LoadErrors << QStringLiteral("Invalid ParamSQL: select x from nowhere");
    d->NoLoadErrors = false;
    m_builder->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_builder));
    m_dialogs.answer(mrYes);
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    ASSERT_TRUE(Until([&] { return d->LoadErrorsWindow() && d->LoadErrorsWindow()->isVisible(); }));
    EXPECT_EQ(Messages(), QStringList{"There were some errors while opening the IView. Do you want to view those errors?"});
    TFrmLoadErrors *errors = d->LoadErrorsWindow();
    EXPECT_EQ(errors->windowTitle(), "IView Errors");
    EXPECT_EQ(errors->Errors->toPlainText(), "Invalid ParamSQL: select x from nowhere");

    // Activated again: no second question.
    m_builder->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_builder));
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    EXPECT_EQ(Messages(), QStringList());

    // Closing: Cancel keeps it, Yes with a cancelled file dialog only hides it, Yes with a file writes and frees it.
    m_dialogs.answer(mrCancel);
    errors->close();
    EXPECT_TRUE(errors->isVisible());
    m_dialogs.answer(mrYes);
    m_dialogs.answerFile(QString());
    errors->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(d->LoadErrorsWindow(), errors);
    EXPECT_FALSE(errors->isVisible());
    d->ShowLoadErrors();
    const QString file = m_inst.BinPath() + QStringLiteral("/errors.txt");
    m_dialogs.answer(mrYes);
    m_dialogs.answerFile(file);
    errors->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(d->LoadErrorsWindow(), nullptr);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), "Invalid ParamSQL: select x from nowhere\n");
}

TEST_F(ReportDesignerTest, NameLookUpFailureIsShownAndTheWindowStaysUsable)
{
    SignIn();
    Exec(m_file, QStringLiteral("ALTER TABLE QUERYMASTER RENAME TO QUERYMASTER_OLD"));
    ASSERT_TRUE(Start(false));
    // The inspector's look-ups and the designer's name look-up each show the database's message.
    const QStringList shown = Messages();
    ASSERT_FALSE(shown.isEmpty());
    for (const QString &text : shown)
        EXPECT_TRUE(text.contains("QUERYMASTER", Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_EQ(d->Header->Caption, "");
    IconMenu(QStringLiteral("Add Block"));
    EXPECT_EQ(d->All<TReportBlock>(ReportKind::Block).size(), 1);
}

TEST_F(ReportDesignerTest, ClosingFreesTheIViewAndTellsTheMainWindow)
{
    ASSERT_TRUE(Start());
    AddSQL(QStringLiteral("select CODE from ITEM"));
    GridMenu(QStringLiteral("Add"));
    // The window drawn is not one flat colour.
    const QImage picture = d->grab().toImage();
    const QString png = m_inst.BinPath() + QStringLiteral("/designer.png");
    ASSERT_TRUE(picture.save(png));
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 3);

    QPointer<TFrmReport> window(d);
    m_dialogs.answer(mrNo);
    d->close();
    EXPECT_EQ(Messages(), QStringList{"Do you want to save IView?"});
    EXPECT_EQ(m_builder->EditMode, "NOTHING");
    EXPECT_TRUE(m_builder->IViewDesignerClosed);
    EXPECT_TRUE(window->Components.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Until([&] { return window.isNull(); }));
}
