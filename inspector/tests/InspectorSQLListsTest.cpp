// The lists taken from SQL: the output fields of a field's SQL opened with sample values, the columns, field names
// and values of an IView's SQL objects, and the source-key selection the field-SQL dialog builds.
#include "InspectorFixture.h"

#include "platform/TQuery.h"
#include "repository/uInputSQL.h"
#include "repository/ui/uInputSQLWindow.h"

#include <QCheckBox>
#include <QPlainTextEdit>

// Checks the lists the inspector and the field-SQL dialog derive from SQL text, both on document
// fields and on the objects of an IView. The document tests set field values, click a row and read
// the drop-down, or call the listing directly and compare the messages shown. The IView test
// supplies its own hooks for refreshing and opening an SQL, so it can also see which queries a row
// asked for. Opening an SQL leaves its output fields on the SQL object, and the end of that test
// relies on them after the open hook is gone.
class InspectorSQLListsTest : public InspectorTest
{
protected:
    QStringList Items()
    {
        QStringList list;
        for (int i = 0; i < inspector->cmbList->count(); ++i)
            list << inspector->cmbList->itemText(i);
        return list;
    }
    QString Count(const char *table) { return fx->Rows(QStringLiteral("SELECT COUNT(*) FROM ") + table).value(0); }
};

TEST_F(InspectorSQLListsTest, AFieldsSqlListsItsOutputFieldsAndNeverChangesData)
{
    TfrmProperties &p = OpenDesigner();
    // Taken before the first case and compared after each one, so a DELETE that got through would
    // show at the case that ran it.
    const QString parties = Count("PARTY");
    struct Case { const char *sql; QStringList names; QStringList messages; };
    // Braces mark a dynamic part of the SQL: a closed one is accepted, an unclosed one is
    // reported. An unknown parameter is named in capitals in its message. A missing table, a
    // DELETE, a second statement and blank text all give an empty list without any message.
    const Case cases[] = {
        {"Select PARTYID, Name from PARTY where Name = :Party", {"PARTYID", "Name"}, {}},
        {"Select Name from PARTY where 1=1 {and Name = :Party}", {"Name"}, {}},
        // Two parameters with only a comma between are both fields, so the listing goes on.
        {"Select PARTYID from PARTY where PARTYID in (:Amount,:Qty)", {"PARTYID"}, {}},
        {"Select Name from PARTY where {Name = :Party", {}, {"Please check dynamic part of the SQL."}},
        {"Select Name from PARTY where Name = :Nobody", {}, {"Invalid Field Name :NOBODY"}},
        {"Select Name from NOSUCHTABLE", {}, {}},
        {"DELETE FROM PARTY", {}, {}},
        {"Select Name from PARTY; DELETE FROM PARTY", {}, {}},
        {"   ", {}, {}},
    };
    for (const Case &c : cases) {
        // Messages pile up across calls, so they are cleared to leave only those of this case.
        dialogs.clear();
        EXPECT_EQ(p.ListSQLFields(QString::fromLatin1(c.sql)), c.names) << c.sql;
        EXPECT_EQ(dialogs.texts(), c.messages) << c.sql;
        EXPECT_EQ(Count("PARTY"), parties) << c.sql;
    }
}

TEST_F(InspectorSQLListsTest, ASourceFieldOffersTheKeyFieldsHandWrittenSqlOfTheSameMode)
{
    // Two table names in one column: each gives its own id entry in the expected list, PMMAINID
    // and PMADDRESSID.
    Exec("INSERT INTO TRANSDEFMASTER (TransDefMasterid, Transid, TransDesc, TableName, EdocType) VALUES "
         "(960, 'PM', 'Party Master', 'PMMAIN,PMADDRESS', '')");
    // Orders decides the sequence, so Name (1) is expected before City (2) although it is inserted
    // after it. Scratch has no SaveTableName and is not offered.
    Exec("INSERT INTO [PARAMETERS] (Parameterid, Transid, Name, Type, FrameNo, Orders, SaveTableName) VALUES "
         "(9601, 'PM', 'City', 'C', 1, 2, 'PMMAIN'), (9602, 'PM', 'Name', 'C', 1, 1, 'PMMAIN'), "
         "(9603, 'PM', 'Scratch', 'C', 1, 3, NULL)");
    TfrmProperties &p = OpenDesigner();
    auto *party = static_cast<TDesignerField *>(Named("Party"));
    auto *item = static_cast<TDesignerField *>(Named("Item"));
    item->ModeOfEntry = "From Party Master";
    item->SourceKey = "False";
    item->LinkField = "Party";
    party->SQL = "Select PARTYID, Name from PARTY order by Name";
    struct Case { const char *buildSql; const char *mode; QStringList items; };
    // Party's own SQL is used only when BUILDSQL is "False" and its mode equals Item's, which
    // gives PARTYID and Name. If either condition fails, the list comes from the Party Master
    // definition instead.
    const Case cases[] = {
        {"True", "From Party Master", {"", "PMMAINID", "PMADDRESSID", "Name", "City"}},
        {"False", "From Party Master", {"", "PARTYID", "Name"}},
        {"False", "From Parties", {"", "PMMAINID", "PMADDRESSID", "Name", "City"}},
    };
    for (const Case &c : cases) {
        party->BUILDSQL = QString::fromLatin1(c.buildSql);
        party->ModeOfEntry = QString::fromLatin1(c.mode);
        Click(item);
        // Going to NAME first leaves the SOURCEFIELD row, so the next click enters it anew after
        // the values have changed.
        ClickRow("NAME");
        ClickRow("SOURCEFIELD");
        EXPECT_EQ(Items(), c.items) << c.buildSql << " " << c.mode;
    }
}

TEST_F(InspectorSQLListsTest, IViewRowsListTheColumnsFieldsAndValuesOfItsSqls)
{
    TfrmProperties &p = Inspector("REPORT");
    TReport report;
    report.Caption = "Parties";
    TSQL main, tree, params, broken, function;
    main.QueryName = "Main";
    main.SQLText = "Select PARTYID, Name from PARTY order by Name";
    tree.QueryName = "Tree";
    tree.TreeQuery = "True";
    tree.SQLText = "Select Name as MLEVEL, PARTYID as MTREEID from PARTY";
    params.QueryName = "Names";
    params.ForParams = "True";
    params.SQLText = "Select PARTYID, Name from PARTY order by Name";
    // A parameter's pick list runs the SQL's text on its inner query.
    params.SetDatabaseName(Db);
    broken.QueryName = "Broken";
    broken.SQLText = "Select Nothing from NOSUCHTABLE";
    function.QueryName = "Fn";
    function.FunctionSQL = "True";
    function.SQLText = "Select Name as FNAME from PARTY";
    TPrmField prm;
    prm.Name = "Party";
    prm.ModeOfEntry = "From SQL";
    prm.ParamSQL = &params;

    // The IView designer's test open: a real run on the company, rolled back, filling the output fields.
    std::vector<std::unique_ptr<TQuery>> opened;
    QStringList refreshed;
    QList<TReportComponent *> selection, all{&report, &main, &tree, &params, &broken, &function, &prm};
    ReportDesignerLinks links;
    // Records the order in which queries are refreshed and hands back the same object, so the
    // cases can tell which SQLs a row touched.
    links.SQLRefreshHook = [&](TSQL *sql) {
        refreshed << sql->QueryName;
        return sql;
    };
    links.OpenSQL = [&](TSQL *sql) {
        auto q = std::make_unique<TQuery>(nullptr, Db);
        q->SetSQL(sql->SQLText);
        OpenRolledBack(*q);
        // Emptied first, so opening the same SQL for several rows does not pile up duplicate
        // columns.
        sql->OutputFields.clear();
        for (const QString &name : q->FieldNames())
            sql->OutputFields << TSelectedFields{name, QStringLiteral("C"), 80};
        // The hook returns a bare pointer, so the vector keeps the query alive until the test
        // ends. Growing the vector moves only the owning pointers, and queries handed out earlier
        // stay where they are.
        opened.push_back(std::move(q));
        return opened.back().get();
    };
    AttachIView(selection, all, report, links);

    struct Case { TReportComponent *object; const char *key; QStringList items; QStringList refreshed; };
    // GROUPFIELD gathers the columns of all the SQLs in list order and keeps duplicates: PARTYID
    // and Name appear once for Main and once for Names. Broken is refreshed but adds nothing.
    // RELATIONFIELD is blank for a function SQL, and PRIMARYFIELD is filled only for the tree.
    // PARAMSQLNAME lists query names without opening anything, while PARAMVALUE reads the Name
    // values of the linked SQL.
    const Case cases[] = {
        {&report, "GROUPFIELD", {"", "PARTYID", "Name", "MLEVEL", "MTREEID", "PARTYID", "Name", "FNAME"},
         {"Main", "Tree", "Names", "Broken", "Fn"}},
        {&main, "RELATIONFIELD", {"", "PARTYID", "Name"}, {"Main"}},
        {&function, "RELATIONFIELD", {""}, {}},
        {&tree, "PRIMARYFIELD", {"", "MLEVEL", "MTREEID"}, {"Tree"}},
        {&main, "PRIMARYFIELD", {""}, {}},
        {&prm, "PARAMSQLNAME", {"Names"}, {}},
        {&prm, "PARAMVALUE", {"", "Acme", "O'Brien & Co"}, {"Names"}},
    };
    for (const Case &c : cases) {
        selection = {c.object};
        p.RefreshSelection();
        // Cleared after the selection is refreshed, so only what the click on the row asks for is
        // compared.
        refreshed.clear();
        ClickRow(QString::fromLatin1(c.key));
        EXPECT_EQ(Items(), c.items) << c.key;
        EXPECT_EQ(refreshed, c.refreshed) << c.key;
    }

    // Without the designer's test open the columns of the last run are listed; names and values need an open.
    links.OpenSQL = nullptr;
    selection = {&main};
    AttachIView(selection, all, report, links);
    QStringList names, types;
    p.CollectSQLColumns(false, names, types);
    // These come from the output fields that the open hook stored on Main during the cases above,
    // which is also where the type "C" was set.
    EXPECT_EQ(names, (QStringList{"PARTYID", "Name"}));
    EXPECT_EQ(types, (QStringList{"C", "C"}));
    EXPECT_EQ(p.CollectSQLValues("Names"), QStringList{});
    EXPECT_EQ(p.CollectSQLFieldNames("Main"), QStringList{});
}

TEST_F(InspectorSQLListsTest, TheFieldSqlDialogShowsTheSourceKeySelectionWhenBuildSqlIsTicked)
{
    TfrmProperties &p = OpenDesigner();
    auto *party = static_cast<TDesignerField *>(Named("Party"));
    auto *item = static_cast<TDesignerField *>(Named("Item"));
    // Item now has the same mode as Party and takes its value from City, so the selection built
    // for Party must also fetch City.
    item->ModeOfEntry = party->ModeOfEntry;
    item->SourceField = "City";
    party->BUILDSQL = "False";
    Click(party);
    ClickRow("SQL");
    TfrmInputSQL dlg(&p);
    dlg.SetEditMode(2, QStringLiteral("SQL"));
    dlg.show();
    // Simulated input needs an active window, so the test stops here if the dialog does not become
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_EQ(dlg.memInputSQL->toPlainText(), "Select PARTYID, Name from PARTY order by Name");
    EXPECT_FALSE(dlg.chkBuildSQL->isChecked());
    // Clicked near the left edge, where the tick box is drawn; the middle of a wide check box can
    // lie outside the part that reacts.
    QTest::mouseClick(dlg.chkBuildSQL, Qt::LeftButton, {}, QPoint(5, dlg.chkBuildSQL->height() / 2));
    EXPECT_TRUE(dlg.chkBuildSQL->isChecked());
    // The built text replaces the written one: City is added for Item and the "order by" is gone.
    // The comparison includes the builder's spacing.
    EXPECT_EQ(dlg.memInputSQL->toPlainText(), "Select PARTYID ,  Name, City From PARTY ");
    EXPECT_TRUE(dlg.memInputSQL->isReadOnly());

    // A field that is no source key has nothing to build: the box does not stay ticked.
    dlg.close();
    Click(Named("Amount"));
    ClickRow("SQL");
    TfrmInputSQL plain(&p);
    plain.SetEditMode(2, QStringLiteral("SQL"));
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&plain));
    QTest::mouseClick(plain.chkBuildSQL, Qt::LeftButton, {}, QPoint(5, plain.chkBuildSQL->height() / 2));
    EXPECT_FALSE(plain.chkBuildSQL->isChecked());
    EXPECT_FALSE(plain.memInputSQL->isReadOnly());
}
