// The definition writer with the menu and IView writers plugged in: the document's menu row, the rights kept from
// its stored row, the removal of a removed group map's generated IView, and the IView save through the writer.
#include "DefinitionFixture.h"

#include "designer/ReportButton.h"
#include "designer/SQL.h"

namespace {

class StorePropertyMenuTest : public DefinitionTest
{
};

TEST_F(StorePropertyMenuTest, DocumentSaveWritesItsMenuRowAndKeepsRightsGrantedMeanwhile)
{
    Exec("insert into KORVEXUSERS (KorvexUsersid, UserName, Enabled, NodeLevel, Position) values (2, 'clerk', 'T', 2, 7)");
    auto store = MakeStore();
    ASSERT_TRUE(Save(*store)) << progress.Messages.join('\n').toStdString();
    EXPECT_EQ(Rows("select NodeType, ParentId, Caption, OptionType, MenuItem, Hidden, CTreeOrder, length(UserPermissions) "
                   "from KORVEXFUNCTIONS where NodeType = 'E'"),
              QStringList{"E|7|" + doc.TRANSDESC + "|Entry|T|F|AB\x01|255"});

    // The user manager revokes position 3 and grants 7 meanwhile; the next save keeps both and the place.
    QString rights(255, u'T');
    rights[2] = u'F';
    Exec("update KORVEXFUNCTIONS set UserPermissions = :u where NodeType = 'E'", {{"u", rights}});
    Exec("insert into KORVEXFUNCTIONS (KorvexFunctionsId, ParentId, Caption, NodeType, CTreeOrder) "
         "values (9, 7, 'Later', 'E', 'AB\x02')");
    store = MakeStore();
    ASSERT_TRUE(Save(*store));
    EXPECT_EQ(Rows("select CTreeOrder, UserPermissions from KORVEXFUNCTIONS where NodeType = 'E' and Transid = 'SO'"),
              QStringList{"AB\x01|" + rights});
}

// A document save removes the generated IView of a group map removed since the last save.
TEST_F(StorePropertyMenuTest, DocumentSaveRemovesTheIViewOfARemovedGroupMap)
{
    TReport report;
    report.Caption = "so match";
    report.Folder = "7";
    TSQL sql;
    sql.SQLText = "select * from SOMAIN";
    TReportButton button;
    button.Caption = "&Close";
    button.ButtonOrder = 1;
    button.Report = &report;
    TStoreProperty iview;
    iview.Owner = &owner;
    iview.DatabaseName = "FormwrightDB";
    iview.Progress = &progress;
    iview.IViewObjects = {&report, &sql, &button};
    ASSERT_TRUE(iview.SaveQuery({}, "7")) << progress.Messages.join('\n').toStdString();
    const QString id = QString::number(report.QueryMasterId);
    EXPECT_EQ(Value("select count(*) from KORVEXFUNCTIONS where QUERYMASTERID = " + id), "2");

    auto first = MakeStore();
    ASSERT_TRUE(Save(*first));
    TDesignerMatchForm removed(QStringLiteral("Match1"));
    removed.GeneratedQueryId = id;
    auto store = MakeStore();
    store->RemovedGroupMaps = {&removed};
    ASSERT_TRUE(Save(*store)) << progress.Messages.join('\n').toStdString();
    for (const char *table : {"QUERYMASTER", "QUERYSQL", "EXPRSET", "KORVEXFUNCTIONS"})
        EXPECT_EQ(Value(QStringLiteral("select count(*) from %1 where QUERYMASTERID = %2").arg(table, id)), "0")
            << table;
}

// The writer's IView save, removal and edit end run on its own statement runner, in its journal.
TEST_F(StorePropertyMenuTest, IViewSaveThroughTheWriter)
{
    TReport report;
    report.Caption = "Stock";
    TStoreProperty iview;
    iview.Owner = &owner;
    iview.DatabaseName = "FormwrightDB";
    iview.Progress = &progress;
    iview.IViewObjects = {&report};
    iview.SnapshotWanted = true;
    iview.RealSave = true;
    ASSERT_TRUE(iview.SaveQuery({}, "7"));
    EXPECT_TRUE(iview.Journal().join('\n').contains("QUERYMASTER"));
    EXPECT_GT(Value("select count(*) from QUERYUPDATE").toInt(), 0);
    iview.EndQueryEdit(true, report.QueryMasterId);
    EXPECT_EQ(Value("select count(*) from QUERYUPDATE"), "0");
    EXPECT_TRUE(iview.RemoveQuery("stock", true));
    EXPECT_EQ(Value("select count(*) from QUERYMASTER"), "0");
    EXPECT_EQ(Value("select count(*) from KORVEXFUNCTIONS where NodeType = 'Q'"), "0");
}

} // namespace
