// The IView designer's store-and-reload pipeline through its window: "Show Report" and "Save Report" store the whole
// IView and run it into the design grid, the IView is opened again through the main window, and the close question
// keeps or undoes what the trial runs stored. The stored rows are read back as row dumps of the IView tables.
#include "reportdesign/tests/ReportPipelineFixture.h"

TEST_F(ReportPipelineTest, ShowReportMakesTheColumnsStoresTheIViewAndItOpensAgainTheSame)
{
    ASSERT_TRUE(NewItemIView());
    ShowReport();
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(ColumnNames(), (QStringList{"Query1.ITEMID@1", "Query1.CODE@2", "Query1.AMOUNT@3"}));
    const QList<TReportCol *> columns = d->All<TReportCol>(ReportKind::Column);
    EXPECT_EQ(columns[1]->DataType, "Character");
    EXPECT_EQ(columns[2]->DataType, "Numeric");
    EXPECT_EQ(columns[2]->Alignment, "Right");
    EXPECT_TRUE(d->Grid->isVisible());
    const int firstRow = d->Grid->Grid().FixedRows();
    EXPECT_EQ(GridCell(2, firstRow), "B");
    EXPECT_EQ(d->Grid->ColumnModel(2), columns[1]);
    EXPECT_EQ(d->SBPanel1->text(), "");
    EXPECT_EQ(Rows(QStringLiteral("SELECT QueryName FROM QUERYMASTER WHERE QueryName = 'iview3'")), QStringList{"iview3"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT ColumnName FROM QUERYCOLS ORDER BY ColumnNo")),
              (QStringList{"ITEMID", "CODE", "AMOUNT"}));
    // The first store of a new IView left its "absent" snapshot: one row with an empty statement.
    EXPECT_EQ(Rows(QStringLiteral("SELECT Query FROM QUERYUPDATE")), QStringList{""});

    CloseAnswering(mrYes);
    EXPECT_EQ(SnapshotRows(), 0);
    const QStringList stored = Dump();

    // The stored names come back as the writer keeps them.
    ASSERT_TRUE(Open(QStringLiteral("iview3")));
    EXPECT_EQ(d->Header->Caption, "IView3");
    EXPECT_EQ(d->ReportName->text(), "IView3");
    ASSERT_EQ(d->All<TSQL>(ReportKind::SQL).size(), 1);
    EXPECT_EQ(d->All<TSQL>(ReportKind::SQL).first()->SQLText, "select ITEMID, CODE, AMOUNT from ITEM");
    EXPECT_EQ(ColumnNames(), (QStringList{"query1.ITEMID@1", "query1.CODE@2", "query1.AMOUNT@3"}));
    EXPECT_TRUE(d->Grid->isVisible());
    EXPECT_EQ(GridCell(2, d->Grid->Grid().FixedRows()), "B");
    EXPECT_EQ(d->Grid->ColumnModel(3), d->All<TReportCol>(ReportKind::Column).value(2));
    EXPECT_EQ(Messages(), QStringList());
    CloseAnswering(mrNo);
    EXPECT_EQ(Dump(), stored);
}

TEST_F(ReportPipelineTest, ClosingWithoutSavingPutsBackWhatWasStoredBefore)
{
    // A new IView tried and answered No leaves neither its header row nor its menu node.
    const QStringList empty = Dump();
    ASSERT_TRUE(NewItemIView());
    ShowReport();
    ASSERT_EQ(Messages(), QStringList());
    ASSERT_NE(Dump(), empty);
    CloseAnswering(mrNo);
    EXPECT_EQ(Dump(), empty);
    EXPECT_EQ(SnapshotRows(), 0);

    StoreSample();
    const QStringList opened = Dump();
    ASSERT_FALSE(opened.filter("iview3|", Qt::CaseInsensitive).isEmpty()) << opened.join("\n").toStdString();

    // Two trial runs, then No: the rows stored before the opening.
    ASSERT_TRUE(Open(QStringLiteral("iview3")));
    TypeHeading(QStringLiteral("First try"));
    ShowReport();
    TypeHeading(QStringLiteral("Second try"));
    ShowReport();
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_TRUE(Dump().contains("iview3|Second try"));
    CloseAnswering(mrNo);
    EXPECT_EQ(Dump(), opened);
    EXPECT_EQ(SnapshotRows(), 0);

    // Save, then a trial run, then No: the rows of that save.
    ASSERT_TRUE(Open(QStringLiteral("iview3")));
    TypeHeading(QStringLiteral("Saved"));
    SaveReport();
    EXPECT_EQ(Messages(), QStringList{"IView IView3 Saved Successfully"});
    const QStringList saved = Dump();
    EXPECT_TRUE(saved.contains("iview3|Saved"));
    TypeHeading(QStringLiteral("Tried"));
    ShowReport();
    EXPECT_EQ(Messages(), QStringList());
    CloseAnswering(mrNo);
    EXPECT_EQ(Dump(), saved);

    // Yes keeps the current state and leaves no snapshot.
    ASSERT_TRUE(Open(QStringLiteral("iview3")));
    TypeHeading(QStringLiteral("Kept"));
    ShowReport();
    CloseAnswering(mrYes);
    EXPECT_TRUE(Dump().contains("iview3|Kept"));
    EXPECT_EQ(SnapshotRows(), 0);

    // Renamed and tried but not saved, answered No: the old name comes back and the snapshot goes.
    const QStringList kept = Dump();
    ASSERT_TRUE(Open(QStringLiteral("iview3")));
    Click(d->ReportName);
    QTest::keyClick(d->ReportName, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d->ReportName, QStringLiteral("Renamed"));
    QTest::keyClick(d->ReportName, Qt::Key_Return);
    ASSERT_EQ(d->Header->Caption, "Renamed");
    ShowReport();
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(Rows(QStringLiteral("SELECT QueryName FROM QUERYMASTER WHERE QueryName = 'renamed'")),
              QStringList{"renamed"});
    CloseAnswering(mrNo);
    EXPECT_EQ(Dump(), kept);
    EXPECT_EQ(SnapshotRows(), 0);
}

TEST_F(ReportPipelineTest, UtilitySqlRunsAtEveryTrialAndChangesNothing)
{
    ASSERT_TRUE(NewItemIView());
    TSQL *utility = AddSQL(QStringLiteral("delete from ITEM"));
    ASSERT_NE(utility, nullptr);
    utility->UtilSQL = QStringLiteral("True");
    for (int run = 0; run < 2; ++run) {
        ShowReport();
        EXPECT_EQ(Messages(), QStringList()) << run;
        EXPECT_EQ(Rows(QStringLiteral("SELECT ITEMID, CODE FROM ITEM")), QStringList{"1|B"}) << run;
    }
    EXPECT_EQ(ColumnNames(), (QStringList{"Query1.ITEMID@1", "Query1.CODE@2", "Query1.AMOUNT@3"}));
}

TEST_F(ReportPipelineTest, ColumnsFollowWhatTheirSqlProducesAndTheirGridPlaces)
{
    TSQL *sql = NewItemIView();
    ASSERT_NE(sql, nullptr);
    ShowReport();
    ASSERT_EQ(Messages(), QStringList());
    QList<TReportCol *> columns = d->All<TReportCol>(ReportKind::Column);
    ASSERT_EQ(columns.size(), 3);
    // CODE keeps an expression, so it stays when its SQL stops producing it; ITEMID goes.
    columns[1]->SetExpression(QStringLiteral("AMOUNT*2"));
    TypeSQL(sql, QStringLiteral("select AMOUNT from ITEM"));
    // The reconciled IView is stored; the run that follows cannot give the kept column its field and says so.
    ConfirmNext();
    ShowReport();
    const QStringList shown = Messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("Field 'CODE' not found")) << shown[0].toStdString();
    EXPECT_EQ(ColumnNames(), (QStringList{"Query1.CODE@-1", "Query1.AMOUNT@1"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT ColumnName, ColumnNo FROM QUERYCOLS ORDER BY ColumnName")),
              (QStringList{"AMOUNT|1", "CODE|-1"}));

}

TEST_F(ReportPipelineTest, GridPlacesAndWidthsBecomeTheColumnsPlaces)
{
    TSQL *sql = NewItemIView();
    ASSERT_NE(sql, nullptr);
    ShowReport();
    ASSERT_EQ(Messages(), QStringList());
    // A column moved in the grid takes its new place, and a width set there becomes its width.
    TReportCol *amount = d->Grid->ColumnModel(3);
    ASSERT_NE(amount, nullptr);
    ASSERT_EQ(amount->ColumnName, "AMOUNT");
    QHeaderView *header = d->Grid->horizontalHeader();
    header->moveSection(header->visualIndex(3), header->visualIndex(1));
    header->resizeSection(1, 140);
    ShowReport();
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(ColumnNames(), (QStringList{"Query1.ITEMID@2", "Query1.CODE@3", "Query1.AMOUNT@1"}));
    EXPECT_EQ(amount->ColumnWidth, 140);
    EXPECT_EQ(Rows(QStringLiteral("SELECT ColumnName, Width FROM QUERYCOLS WHERE ColumnNo = 1")),
              QStringList{"AMOUNT|140"});

    // The middle one of three no longer produced: it goes, and the third takes its place.
    TypeSQL(sql, QStringLiteral("select ITEMID, AMOUNT from ITEM"));
    ShowReport();
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(ColumnNames(), (QStringList{"Query1.ITEMID@2", "Query1.AMOUNT@1"}));
}

TEST_F(ReportPipelineTest, MissingParameterComponentsEndTheSave)
{
    TSQL *sql = NewItemIView(QStringLiteral("select CODE from ITEM where ITEMID = :Item"));
    ASSERT_NE(sql, nullptr);
    // The SQL's parameter became a component when its text was typed.
    ASSERT_NE(d->FindComponent(QStringLiteral("Item"), ReportKind::Parameter), nullptr);
    ShowReport();
    ASSERT_EQ(Messages(), QStringList());

    // Without its component the binding names it.
    auto *p = static_cast<TPrmField *>(d->FindComponent(QStringLiteral("Item"), ReportKind::Parameter));
    d->Components.removeAll(p);
    EXPECT_THROW(d->BindSQLParameters(sql), Exception);
    try {
        d->BindSQLParameters(sql);
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "No Field has been created For \"Item\" ");
    }

    // A System IView cannot make it: the refusal, then the save fails with an empty warning.
    d->Header->System = true;
    ConfirmNext(2);
    ShowReport();
    EXPECT_EQ(Messages(), (QStringList{"You can not add Param Field.", ""}));
    EXPECT_EQ(d->SBPanel1->text(), "");
    d->Components << p;
}

TEST_F(ReportPipelineTest, ValidateReportsNamesNoParameterOrColumnCarries)
{
    ASSERT_TRUE(NewItemIView(QStringLiteral("select CODE from ITEM where ITEMID = :Item")));
    ShowReport();
    ASSERT_EQ(Messages(), QStringList());
    const struct
    {
        const char *heading;
        const char *message;
    } cases[] = {
        {"Items of {ITEM}", ""},                                                           // a parameter, other case
        {"Items of {CODE}", "CODE is refering to Heading1 of Report,which is not available"}, // only a column
        {"item", ""},                                                                      // whole text, a parameter
        {"Item list", "Item list is refering to Heading1 of Report,which is not available"}, // whole text
        {"", ""},
    };
    for (const auto &c : cases) {
        TypeHeading(QString::fromLatin1(c.heading));
        Choose(d->pnlHeader, QPoint(5, 5), d->OptionPop, QStringLiteral("Validate"));
        EXPECT_EQ(Messages(), QStringList{QString::fromLatin1(c.message)}) << c.heading;
    }
    // A block's caption column and an SQL's relation field are plain names: only columns satisfy them.
    IconMenu(QStringLiteral("Add Block"));
    TReportBlock *block = d->All<TReportBlock>(ReportKind::Block).first();
    block->CaptionColumn = QStringLiteral("Item");
    block->FooterCaption = QStringLiteral("Sum of {Total}");
    d->All<TSQL>(ReportKind::SQL).first()->RelationField = QStringLiteral("code");
    EXPECT_EQ(d->CheckReferences(),
              "Total is refering to FooterCaption of ReportBlock Block1,which is not available\n"
              "Item is refering to CaptionColumn of ReportBlock Block1,which is not available");
}

TEST_F(ReportPipelineTest, ParametersInBracesAndByHandKeepTheirKind)
{
    ASSERT_TRUE(NewItemIView(QStringLiteral("select CODE from ITEM where CODE <> '{Brand}' and ITEMID <> :Item")));
    auto *brand = static_cast<TPrmField *>(d->FindComponent(QStringLiteral("Brand"), ReportKind::Parameter));
    auto *item = static_cast<TPrmField *>(d->FindComponent(QStringLiteral("Item"), ReportKind::Parameter));
    ASSERT_TRUE(brand && item);
    EXPECT_EQ(brand->DynamicParam, "True");
    EXPECT_EQ(brand->Hidden, "True");
    EXPECT_FALSE(brand->QryParam);
    EXPECT_TRUE(item->QryParam);
    EXPECT_EQ(item->DynamicParam, "False");
    // A hand-made parameter without expression keeps its place and order through the trial runs.
    ParamMenu(QStringLiteral("Add Parameter"));
    TPrmField *hand = d->All<TPrmField>(ReportKind::Parameter).last();
    const int order = hand->PrmOrder;
    for (int run = 0; run < 2; ++run) {
        ShowReport();
        EXPECT_EQ(Messages(), QStringList()) << run;
    }
    EXPECT_TRUE(d->Components.contains(hand));
    EXPECT_EQ(hand->PrmOrder, order);
    EXPECT_TRUE(d->Components.contains(brand));
    EXPECT_EQ(Rows(QStringLiteral("SELECT ParamName FROM QUERYPARAMS ORDER BY ParamName")),
              (QStringList{"Brand", "Item", hand->Name}));
}

TEST_F(ReportPipelineTest, AnIViewWhoseParameterSqlFailsOpensWithItsLoadErrorAndIsNotRun)
{
    TSQL *report = NewItemIView(QStringLiteral("select CODE from ITEM where CODE <> :Code"));
    ASSERT_NE(report, nullptr);
    TSQL *list = AddSQL(QStringLiteral("select ITEMID, CODE from ITEM"));
    ASSERT_NE(list, nullptr);
    list->ForParams = QStringLiteral("True");
    auto *code = static_cast<TPrmField *>(d->FindComponent(QStringLiteral("Code"), ReportKind::Parameter));
    ASSERT_NE(code, nullptr);
    code->SetParamSQL(list);
    ShowReport();
    ASSERT_EQ(Messages(), QStringList());
    CloseAnswering(mrYes);
    Exec(m_file, QStringLiteral("UPDATE QUERYSQL SET SQLText = 'select x from nowhere' WHERE QueryName = 'query2'"));

    // The first activation offers the errors (answered No here); later ones do not ask again.
    m_dialogs.answer(mrNo);
    ASSERT_TRUE(Open(QStringLiteral("iview3")));
    EXPECT_FALSE(d->Grid->isVisible());
    EXPECT_EQ(d->LoadErrors, QStringList{"Invalid ParamSQL: select x from nowhere"});
    EXPECT_EQ(Messages(), QStringList{"There were some errors while opening the IView. Do you want to view those errors?"});
    m_builder->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_builder));
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(d->LoadErrorsWindow(), nullptr);
}

TEST_F(ReportPipelineTest, AFailingStepStoresNothingAndTheStatusBarShowsTheTimeAgain)
{
    // Without a folder the ordering refuses before anything is stored.
    ASSERT_TRUE(Start());
    ASSERT_TRUE(AddSQL(QStringLiteral("select CODE from ITEM")));
    ShowReport();
    EXPECT_EQ(Messages(), QStringList{"Select Parent Folder"});
    EXPECT_EQ(CurrentKey(), "FOLDER");
    EXPECT_TRUE(Rows(QStringLiteral("SELECT QueryName FROM QUERYMASTER WHERE QueryName = 'iview3'")).isEmpty());

    // An SQL that does not open: its warning, nothing stored, panel 0 back to the date and time.
    d->Header->Folder = QStringLiteral("7");
    TypeSQL(d->All<TSQL>(ReportKind::SQL).first(), QStringLiteral("select CODE from NOWHERE"));
    ConfirmNext();
    ShowReport();
    const QStringList shown = Messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(". Error in Opening SQL -Query1")) << shown[0].toStdString();
    EXPECT_TRUE(Rows(QStringLiteral("SELECT QueryName FROM QUERYMASTER WHERE QueryName = 'iview3'")).isEmpty());
    EXPECT_EQ(d->SBPanel1->text(), "");
    EXPECT_TRUE(QDateTime::fromString(d->SBPanel0->text(), QStringLiteral("dd/MM/yyyy hh:mm:ss")).isValid())
        << d->SBPanel0->text().toStdString();
}

TEST_F(ReportPipelineTest, TheToolBarIsStoredAsAMenuTreeAndOpensInItsDropDownsAgain)
{
    ASSERT_TRUE(NewItemIView());
    // The implementer's own button in the drop-down of "&Options", below the standard ones.
    TReportButton *options = nullptr;
    for (TReportButton *b : d->BarButtons())
        if (b->Caption == "&Options")
            options = b;
    ASSERT_NE(options, nullptr);
    Click(d->ButtonView(options));
    TButtonDropDown *panel = d->ButtonView(options)->SubPanel();
    Choose(panel, QPoint(5, panel->height() - 3), panel->Menu(), QStringLiteral("Add Button"));
    const QString own = d->DropDownButtons(options).last()->Caption;
    ShowReport();
    ASSERT_EQ(Messages(), QStringList());
    CloseAnswering(mrYes);

    const QStringList tree{"&Load Transaction", "Printer &Settings", "&Options", "&Prior", "&Next",
                           "Change Paramvalue", "&Graph", "Mark/Unmark", "Mark All/UnMark All", "Send To Excel",
                           "Set Factor", own, "Previe&w", "Preview Report", "Preview Document", "P&rint",
                           "&Print Report", "Print in Dos Mode", "Print &Document", "&Close"};
    EXPECT_EQ(Rows(QStringLiteral("SELECT Caption FROM KORVEXFUNCTIONS WHERE NodeType = 'O' ORDER BY CTreeOrder")),
              tree);

    // Opened again, each button stands where it stood: in the bar or in its button's drop-down.
    ASSERT_TRUE(Open(QStringLiteral("iview3")));
    QStringList shown;
    for (TReportButton *top : d->BarButtons()) {
        EXPECT_TRUE(top->IsTopLevel);
        shown << top->Caption;
        for (TReportButton *b : d->DropDownButtons(top)) {
            EXPECT_FALSE(b->IsTopLevel);
            shown << b->Caption;
        }
    }
    EXPECT_EQ(shown, tree);
    EXPECT_EQ(d->All<TReportButton>(ReportKind::Button).size(), tree.size());
    CloseAnswering(mrNo);
}

TEST_F(ReportPipelineTest, TheDayBookSavedWithOneHeadingChangedKeepsEveryOtherValue)
{
    MakeDemo();
    SignIn();
    const QStringList before = ColumnsAndParameters(QStringLiteral("day book"));
    ASSERT_EQ(before.size(), 8) << before.join("\n").toStdString();
    ASSERT_TRUE(Open(QStringLiteral("Day Book")));
    TReportCol *city = nullptr;
    for (TReportCol *c : d->All<TReportCol>(ReportKind::Column))
        if (c->ColumnName == "City")
            city = c;
    ASSERT_NE(city, nullptr);
    ClickGridColumn(city->ColumnNo);
    ASSERT_EQ(d->Selection, QList<TReportComponent *>{city});
    TypeIntoRow(QStringLiteral("COLUMNHEADING"), QStringLiteral("Town; {x} \"y\""));
    ASSERT_EQ(city->ColumnHeading, "Town; {x} \"y\"");
    // A trial run first evaluates the parameters (today's dates); then the save.
    ShowReport();
    SaveReport();
    EXPECT_EQ(Messages(), QStringList{"IView Day Book Saved Successfully"});
    QStringList expected = before;
    for (QString &row : expected)
        if (row.startsWith("City|"))
            row.replace("|City|", "|Town; {x} \"y\"|");
    EXPECT_EQ(ColumnsAndParameters(QStringLiteral("day book")), expected);
    CloseAnswering(mrNo);
    EXPECT_EQ(ColumnsAndParameters(QStringLiteral("day book")), expected) << "saved, so No keeps it";
}

TEST_F(ReportPipelineTest, AFailedSaveIsNoSaveAndNoOnClosingPutsTheStoredIViewBack)
{
    StoreSample();
    const QStringList opened = Dump();
    ASSERT_TRUE(Open(QStringLiteral("iview3")));
    TypeHeading(QStringLiteral("Tried"));
    ShowReport();
    ASSERT_TRUE(Dump().contains("iview3|Tried"));
    TypeSQL(d->All<TSQL>(ReportKind::SQL).first(), QStringLiteral("select CODE from NOWHERE"));
    ConfirmNext();
    SaveReport();
    const QStringList shown = Messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], "no such table: NOWHERE. Error in Opening SQL -query1");
    EXPECT_FALSE(d->RealSave);
    CloseAnswering(mrNo);
    EXPECT_EQ(Dump(), opened);
    EXPECT_EQ(SnapshotRows(), 0);
}

TEST_F(ReportPipelineTest, SavingAnOpenedIViewKeepsItsReportDocumentType)
{
    // A grouped IView as the writer stores it for a document's "Save As".
    SignIn();
    StoreIView(QStringLiteral("Grouped"), QStringLiteral("select ITEMID, CODE from ITEM"), QStringLiteral("TRUE"));
    const QString transId = QStringLiteral("SELECT ReportTransid FROM QUERYMASTER WHERE QueryName = 'grouped'");
    ASSERT_EQ(Rows(transId), QStringList{"TRUE"});
    ASSERT_TRUE(Open(QStringLiteral("Grouped")));
    SaveReport();
    EXPECT_EQ(Messages(), QStringList{"IView Grouped Saved Successfully"});
    EXPECT_EQ(Rows(transId), QStringList{"TRUE"});
    // A changed SQL is another report: the type goes with the next save.
    TypeSQL(d->All<TSQL>(ReportKind::SQL).first(), QStringLiteral("select ITEMID, CODE, AMOUNT from ITEM"));
    SaveReport();
    EXPECT_EQ(Messages(), QStringList{"IView Grouped Saved Successfully"});
    EXPECT_EQ(Rows(transId), QStringList{""});
    CloseAnswering(mrNo);
}

TEST_F(ReportPipelineTest, AParameterTakesWhatTheInspectorSetsAndIsStoredSo)
{
    // The date picker of the default: the day typed part by part, kept when the next row is clicked.
    TPrmField *since = NewDateParameter(QStringLiteral("select CODE, AMOUNT from ITEM where :Since <> ''"),
                                        QStringLiteral("Since; {day}"), QStringLiteral("01/06/2024"));
    ASSERT_NE(since, nullptr);
    EXPECT_EQ(since->Caption, "Since; {day}");
    EXPECT_EQ(since->DataType, "Date/Time");
    EXPECT_EQ(since->SourceTable, "ITEM");
    EXPECT_EQ(since->ParamValue, "01/06/2024");
    EXPECT_EQ(since->Date, QDate(2024, 6, 1));
    Messages();
    SaveReport();
    EXPECT_EQ(Messages(), QStringList{"IView IView3 Saved Successfully"});
    const QString stored = QStringLiteral("SELECT ParamCaption, ParamType, SourceTable, ParamValue FROM QUERYPARAMS "
                                          "WHERE ParamName = 'Since'");
    EXPECT_EQ(Rows(stored), QStringList{"Since; {day}|D|ITEM|01/06/2024"});
    CloseAnswering(mrNo);
    EXPECT_EQ(Rows(stored), QStringList{"Since; {day}|D|ITEM|01/06/2024"}) << "saved";

    // Opened again, the inspector shows what was set.
    ASSERT_TRUE(Open(QStringLiteral("iview3")));
    since = static_cast<TPrmField *>(d->FindComponent(QStringLiteral("Since"), ReportKind::Parameter));
    ASSERT_NE(since, nullptr);
    ClickParameter(since);
    EXPECT_EQ(Inspector().GetPropertyValue(QStringLiteral("PARAMCAPTION")), "Since; {day}");
    EXPECT_EQ(Inspector().GetPropertyValue(QStringLiteral("DATATYPE")), "Date/Time");
    EXPECT_EQ(Inspector().GetPropertyValue(QStringLiteral("SOURCETABLE")), "ITEM");
    EXPECT_EQ(Inspector().GetPropertyValue(QStringLiteral("PARAMVALUE")), "01/06/2024");
    // Another mode of entry clears the source and the default in the component, and so in what is stored.
    PickInRow(QStringLiteral("MODEOFENTRY"), QStringLiteral("To Be Calculated"));
    EXPECT_EQ(since->SourceTable, "");
    SaveReport();
    Messages();
    EXPECT_EQ(Rows(stored), QStringList{"Since; {day}|D||"});
    CloseAnswering(mrNo);
}

// The road of a date parameter: set in the inspector (a leap day as its default), saved, then asked by the
// runtime's parameter form; the date typed there is the one the SQL is run with.
TEST_F(ReportPipelineTest, ADateParameterSetInTheInspectorIsAskedByTheRuntimeAndRunsWithTheTypedDate)
{
    TPrmField *since = NewDateParameter(QStringLiteral("select CODE, AMOUNT from ITEM where :Since < '2027'"),
                                        QStringLiteral("Since"), QStringLiteral("29/02/2028"));
    ASSERT_NE(since, nullptr);
    EXPECT_EQ(since->ParamValue, "29/02/2028");
    EXPECT_EQ(since->Date, QDate(2028, 2, 29));
    Messages();
    SaveReport();
    ASSERT_EQ(Messages(), QStringList{"IView IView3 Saved Successfully"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT ParamCaption, ParamType, SourceTable, ParamValue FROM QUERYPARAMS "
                                  "WHERE ParamName = 'Since'")),
              QStringList{"Since|D|ITEM|29/02/2028"});
    CloseAnswering(mrNo);

    // The runtime opens the stored IView as a user does: the parameter form first.
    StartRuntime();
    ASSERT_FALSE(HasFatalFailure());
    // The form shows what it showed last for the IView (its remembered value); the date typed over it is run.
    const auto run = [&](const QString &typed, QDate &shown) {
        bool asked = false;
        AnswerDateForm(QStringLiteral("Since"), shown, asked, typed);
        std::unique_ptr<TfrmKorvexQuery> w(TfrmKorvexQuery::ShowQuery(QStringLiteral("iview3")));
        EXPECT_TRUE(asked);
        QStringList rows;
        if (w) {
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            const ResultGrid &grid = *w->Engine().Grid();
            for (int r = grid.FixedRows(); r < grid.RowCount(); ++r)
                if (!grid.Cell(1, r).trimmed().isEmpty())
                    rows << grid.Cell(1, r).trimmed() + u'|' + grid.Cell(2, r).trimmed();
        }
        OpenWindows::Instance().RemoveOpenWindow(w.get());
        return rows;
    };
    QDate shown;
    EXPECT_EQ(run(QStringLiteral("29/02/2028"), shown), QStringList()) << "no item before 2027 on a later date";
    EXPECT_EQ(run(QStringLiteral("31/03/2026"), shown), (QStringList{"B|20", "Grand Total|20"}));
    EXPECT_EQ(shown, QDate(2028, 2, 29)) << "the leap day typed in the form the time before";
    EXPECT_EQ(Messages(), QStringList());
    StopRuntime();
}

// A column's factor shows in the grid at once: with the IView's factor set to hundreds in the inspector, turning
// the amount column's factor on shows its values divided, turning it off shows them as run; a new factor rescales
// them, after a trial run too.
TEST_F(ReportPipelineTest, AColumnsFactorShowsInTheGridAtOnce)
{
    ASSERT_TRUE(NewItemIView());
    ShowReport();
    ASSERT_EQ(Messages(), QStringList());
    const int first = d->Grid->Grid().FixedRows();
    ASSERT_EQ(d->Grid->ColumnModel(3)->ColumnName, "AMOUNT");
    // Two decimals, so that a hundredth of the amount can show.
    ClickGridColumn(3);
    ASSERT_EQ(d->Selection, QList<TReportComponent *>{d->Grid->ColumnModel(3)});
    TypeIntoRow(QStringLiteral("DECIMALS"), QStringLiteral("2"));
    const QString run = GridCell(3, first);
    ASSERT_EQ(run, "20.00");
    Click(d->ReportName);
    ASSERT_EQ(d->Selection, QList<TReportComponent *>{d->Header});
    PickInRow(QStringLiteral("FACTOR"), QStringLiteral("Hundreds"));
    ASSERT_EQ(d->Header->Factor, "100");
    EXPECT_EQ(GridCell(3, first), run) << "no column has its factor on";
    ClickGridColumn(2);
    ClickGridColumn(3);
    ASSERT_EQ(d->Selection, QList<TReportComponent *>{d->Grid->ColumnModel(3)});
    PickInRow(QStringLiteral("SETFACTOR"), QStringLiteral("True"));
    EXPECT_EQ(GridCell(3, first), "0.20");
    PickInRow(QStringLiteral("SETFACTOR"), QStringLiteral("False"));
    EXPECT_EQ(GridCell(3, first), run);
    PickInRow(QStringLiteral("SETFACTOR"), QStringLiteral("True"));
    Click(d->ReportName);
    ShowReport();
    EXPECT_EQ(GridCell(3, first), "0.20") << "the trial run divides as the grid did";
    PickInRow(QStringLiteral("FACTOR"), QStringLiteral("Thousands"));
    EXPECT_EQ(GridCell(3, first), "0.02");
    PickInRow(QStringLiteral("FACTOR"), QStringLiteral("Actuals"));
    EXPECT_EQ(GridCell(3, first), run) << "the factor back to one";
    EXPECT_EQ(Messages(), QStringList());
    CloseAnswering(mrNo);
}

TEST_F(ReportPipelineTest, AHiddenColumnKeepsItsWidthThroughTrialRunsASaveAndUnhide)
{
    ASSERT_TRUE(NewItemIView());
    ShowReport();
    ASSERT_EQ(Messages(), QStringList());
    TReportCol *code = d->Grid->ColumnModel(2);
    ASSERT_NE(code, nullptr);
    ASSERT_EQ(code->ColumnName, "CODE");
    const int width = d->Grid->columnWidth(2);
    ASSERT_GT(width, 0);
    ClickGridColumn(2);
    GridMenu(QStringLiteral("Hide"));
    EXPECT_TRUE(d->Grid->isColumnHidden(2));
    for (int run = 0; run < 2; ++run) {
        ShowReport();
        EXPECT_EQ(Messages(), QStringList()) << run;
    }
    SaveReport();
    EXPECT_EQ(Messages(), QStringList{"IView IView3 Saved Successfully"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT Width, Hidden FROM QUERYCOLS WHERE ColumnName = 'CODE'")),
              QStringList{QStringLiteral("%1|T").arg(width)});
    // Opened again, "Unhide" shows it as wide as it was.
    CloseAnswering(mrNo);
    ASSERT_TRUE(Open(QStringLiteral("iview3")));
    code = nullptr;
    for (TReportCol *c : d->All<TReportCol>(ReportKind::Column))
        if (c->ColumnName == "CODE")
            code = c;
    ASSERT_NE(code, nullptr);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), d->Grid->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(d->Grid->viewport(), &event);
    ASSERT_TRUE(Until([&] { return d->Pop->isVisible(); }));
    // The sub-menu is opened from the keyboard: down to "Unhide", then right.
    for (int i = 0; i < 30 && d->Pop->activeAction() != d->Unhide->menuAction(); ++i)
        QTest::keyClick(d->Pop, Qt::Key_Down);
    ASSERT_EQ(d->Pop->activeAction(), d->Unhide->menuAction());
    QTest::keyClick(d->Pop, Qt::Key_Right);
    ASSERT_TRUE(Until([&] { return d->Unhide->isVisible(); }));
    QAction *item = nullptr;
    for (QAction *a : d->Unhide->actions())
        if (a->text() == code->FullName)
            item = a;
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(d->Unhide, Qt::LeftButton, {}, d->Unhide->actionGeometry(item).center());
    const int col = code->ColumnNo;
    EXPECT_FALSE(d->Grid->isColumnHidden(col));
    EXPECT_EQ(d->Grid->columnWidth(col), width);
    SaveReport();
    EXPECT_EQ(Messages(), QStringList{"IView IView3 Saved Successfully"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT Width, Hidden FROM QUERYCOLS WHERE ColumnName = 'CODE'")),
              QStringList{QStringLiteral("%1|F").arg(width)});
    CloseAnswering(mrNo);
}

TEST_F(ReportPipelineTest, TheNameBoxRefusesANameAnotherIViewHoldsAndNothingIsStoredUnderIt)
{
    ASSERT_TRUE(NewItemIView());
    const QStringList masters = Rows(QStringLiteral("SELECT QueryName FROM QUERYMASTER ORDER BY QueryName"));
    for (const char *name : {"IVIEW1", ""}) {
        Click(d->ReportName);
        QTest::keyClick(d->ReportName, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(d->ReportName, Qt::Key_Delete);
        QTest::keyClicks(d->ReportName, QString::fromLatin1(name));
        QTest::keyClick(d->ReportName, Qt::Key_Return);
        EXPECT_EQ(Messages(), QStringList{"Invalid IView Name"}) << name;
        EXPECT_EQ(d->ReportName->text(), "IView3") << name;
        EXPECT_EQ(d->Header->Caption, "IView3") << name;
    }
    SaveReport();
    EXPECT_EQ(Messages(), QStringList{"IView IView3 Saved Successfully"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT QueryName FROM QUERYMASTER ORDER BY QueryName")),
              (QStringList{"iview1", "iview2", "iview3"}));
    ASSERT_EQ(masters, (QStringList{"iview1", "iview2"}));
    CloseAnswering(mrNo);
}

TEST_F(ReportPipelineTest, AnIViewWhoseSqlNoLongerRunsOpensWithTheWarningAndIsMended)
{
    SignIn();
    StoreIView(QStringLiteral("Broken"), QStringLiteral("select CODE from NOWHERE"));
    ConfirmNext();
    ASSERT_TRUE(Open(QStringLiteral("Broken")));
    // The warning names the engine's query of the SQL ("Q" and its id).
    TSQL *sql = d->All<TSQL>(ReportKind::SQL).value(0);
    ASSERT_NE(sql, nullptr);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Error while Opening SQL -Q%1").arg(sql->QuerySQLId)});
    TypeSQL(sql, QStringLiteral("select ITEMID, CODE from ITEM"));
    SaveReport();
    EXPECT_EQ(Messages(), QStringList{"IView Broken Saved Successfully"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT SQLText FROM QUERYSQL WHERE QueryName = 'query1'")),
              QStringList{"select ITEMID, CODE from ITEM"});
    EXPECT_EQ(ColumnNames(), (QStringList{"query1.ITEMID@1", "query1.CODE@2"}));
    CloseAnswering(mrNo);
}

TEST_F(ReportPipelineTest, AParameterisedIViewTriedWithATypedValueShowsItsRows)
{
    ASSERT_TRUE(NewItemIView(QStringLiteral("select CODE, AMOUNT from ITEM where CODE = :Code")));
    EXPECT_EQ(d->Header->ShowWithRecord, "True");
    auto *code = static_cast<TPrmField *>(d->FindComponent(QStringLiteral("Code"), ReportKind::Parameter));
    ASSERT_NE(code, nullptr);
    Page(1);
    auto *control = qobject_cast<TPrmFieldWindow *>(d->ParameterControl(code));
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->ValueEdit->isVisible());
    Click(control->ValueEdit);
    QTest::keyClick(control->ValueEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(control->ValueEdit, QStringLiteral("B"));
    ShowReport();
    EXPECT_EQ(Messages(), QStringList());
    const int first = d->Grid->Grid().FixedRows();
    EXPECT_EQ(GridCell(1, first), "B");
    EXPECT_EQ(GridCell(2, first), "20");
    // The user's save keeps the parameter's default, not the value tried.
    SaveReport();
    EXPECT_EQ(Messages(), QStringList{"IView IView3 Saved Successfully"});
    EXPECT_EQ(Rows(QStringLiteral("SELECT ParamValue FROM QUERYPARAMS WHERE ParamName = 'Code'")), QStringList{"0"});
    CloseAnswering(mrNo);
}

// A column added by hand in the grid and named after a field of the SQL is that field's column: the trial run binds
// it to the SQL with the field's type, and neither the run nor the save makes a second column for the field.
TEST_F(ReportPipelineTest, AColumnAddedByHandIsTheColumnOfTheSqlFieldItNames)
{
    TSQL *sql = NewItemIView();
    ASSERT_NE(sql, nullptr);
    GridMenu(QStringLiteral("Add"));
    QList<TReportCol *> columns = d->All<TReportCol>(ReportKind::Column);
    ASSERT_EQ(columns.size(), 1);
    TReportCol *hand = columns.first();
    ClickGridColumn(1);
    ASSERT_EQ(d->Selection, QList<TReportComponent *>{hand});
    TfrmProperties &p = Inspector();
    const int row = p.FindPropertyRow(QStringLiteral("COLUMNNAME"));
    ASSERT_GE(row, 0);
    QTest::mouseClick(p.sgdProperties->viewport(), Qt::LeftButton, {},
                      p.sgdProperties->visualItemRect(p.sgdProperties->item(row, 0)).center());
    QTest::keyClicks(p.edtValue, QStringLiteral("AMOUNT"));
    QTest::keyClick(p.edtValue, Qt::Key_Return);
    ASSERT_EQ(hand->ColumnName, "AMOUNT") << Messages().join("\n").toStdString();

    ShowReport();
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(ColumnNames(), (QStringList{"Query1.AMOUNT@1", "Query1.ITEMID@2", "Query1.CODE@3"}));
    EXPECT_EQ(hand->OwnerSQL, sql);
    EXPECT_EQ(hand->DataType, "Numeric");
    const QString stored = QStringLiteral("SELECT c.ColumnName, c.ColumnNo FROM QUERYCOLS c JOIN QUERYSQL s ON s.QuerySQLid = c.QuerySQLid "
                                          "ORDER BY c.ColumnNo");
    EXPECT_EQ(Rows(stored), (QStringList{"AMOUNT|1", "ITEMID|2", "CODE|3"}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM QUERYCOLS")), QStringList{"3"});
    SaveReport();
    EXPECT_EQ(Messages(), QStringList{"IView IView3 Saved Successfully"});
    EXPECT_EQ(Rows(stored), (QStringList{"AMOUNT|1", "ITEMID|2", "CODE|3"})) << "the save adds no column";
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM QUERYCOLS")), QStringList{"3"});

    // The runtime's engine runs the stored IView with the designed column filled, and no other.
    TKorvexQuery runtime;
    runtime.DatabaseName = d->DesignDatabase();
    ResultGrid result;
    runtime.SetGrid(&result);
    runtime.SetQueryName(d->Header->Caption);
    runtime.RunQuery();
    QStringList first;
    for (int c = 1; c < result.ColCount(); ++c)
        first << result.Cell(c, result.FixedRows());
    EXPECT_EQ(first.mid(0, 3), (QStringList{"20", "1", "B"})) << first.join(u'|').toStdString();
    EXPECT_EQ(result.ColCount() - 2, 3) << "three columns between the serial and the mark column: "
                                         << first.join(u'|').toStdString();
}

// The inspector's value box shows the row's value selected: the click that takes the person into it keeps the
// selection, and what is typed replaces the value (the IView's name, a column's width).
TEST_F(ReportPipelineTest, TypingIntoTheInspectorsBoxReplacesTheValueItShows)
{
    ASSERT_TRUE(NewItemIView());
    ShowReport();
    ASSERT_EQ(Messages(), QStringList());
    TfrmProperties &p = Inspector();
    const auto typeInto = [&](const QString &key, const QString &text) {
        const int row = p.FindPropertyRow(key);
        ASSERT_GE(row, 0) << key.toStdString();
        p.sgdProperties->scrollToItem(p.sgdProperties->item(row, 0));
        QTest::mouseClick(p.sgdProperties->viewport(), Qt::LeftButton, {},
                          p.sgdProperties->visualItemRect(p.sgdProperties->item(row, 0)).center());
        ASSERT_TRUE(p.edtValue->isVisible()) << key.toStdString();
        // The person works in the designer, then clicks into the box in the middle of its text.
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        QTest::mouseClick(p.edtValue, Qt::LeftButton, {}, QPoint(p.edtValue->width() / 4, p.edtValue->height() / 2));
        EXPECT_EQ(p.edtValue->selectedText(), p.edtValue->text()) << key.toStdString();
        QTest::keyClicks(p.edtValue, text);
        QTest::keyClick(p.edtValue, Qt::Key_Return);
    };
    Click(d->ReportName);
    ASSERT_EQ(d->Selection, QList<TReportComponent *>{d->Header});
    typeInto(QStringLiteral("CAPTION"), QStringLiteral("Orders by Supplier"));
    EXPECT_EQ(d->Header->Caption, "Orders by Supplier");

    TReportCol *code = d->Grid->ColumnModel(2);
    ASSERT_NE(code, nullptr);
    ClickGridColumn(2);
    ASSERT_EQ(d->Selection, QList<TReportComponent *>{code});
    typeInto(QStringLiteral("COLUMNWIDTH"), QStringLiteral("150"));
    EXPECT_EQ(code->ColumnWidth, 150);
    EXPECT_EQ(Messages(), QStringList());
    ShowReport();
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(code->ColumnWidth, 150) << "the next run keeps it";
    EXPECT_EQ(Rows(QStringLiteral("SELECT Width FROM QUERYCOLS WHERE ColumnName = 'CODE'")), QStringList{"150"});
}

TEST_F(ReportPipelineTest, InformationViewSaveOnTheMainMenuSaysItSaved)
{
    StoreSample();
    ASSERT_TRUE(Open(QStringLiteral("iview3")));
    TypeHeading(QStringLiteral("Stock; {x} \"y\""));
    Messages();
    // Information View > Save on the main window's menu bar, clicked as a person does.
    QMenuBar *bar = m_builder->menuBar();
    auto *menu = m_builder->findChild<QMenu *>(QStringLiteral("mnuIView"));
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(Until([&] { return menu->isVisible(); }));
    QAction *save = m_builder->findChild<QAction *>(QStringLiteral("mnuIViewSave"));
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(save).center());
    EXPECT_EQ(Messages(), QStringList{"IView IView3 Saved Successfully"});
    EXPECT_TRUE(Dump().contains("iview3|Stock; {x} \"y\""));
    CloseAnswering(mrNo);
    EXPECT_TRUE(Dump().contains("iview3|Stock; {x} \"y\"")) << "saved, so No keeps it";
}
