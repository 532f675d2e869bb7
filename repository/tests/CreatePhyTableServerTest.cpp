// A document's tables made and changed on a company that lives on the PostgreSQL server of the test run: the
// same builder and statements as on a file, the server's own column types, every value kept.
#include "repository/tests/PhyTableFixture.h"

#include "platform/ServerCompany.h"
#include "testing/TestServer.h"

namespace {

// Runs the table builder against a live server by moving the fixture's database there. SetUp
// copies the company file to a test server and reopens Db on it, so the inherited helpers then
// work on the server unchanged. The test builds a document, adds rows and an index, alters three
// field definitions and runs the builder again with the matching change lists. The rows and the
// index must exist before that second run, because the checks at the end are about what outlasts
// it.
class PhyTableServerTest : public PhyTableTest
{
protected:
    void SetUp() override
    {
        QString whyNot;
        // Without a server the skip returns from SetUp at once and the test body does not run, so
        // Server stays null.
        if (!TestServer::Available(&whyNot))
            GTEST_SKIP() << whyNot.toStdString();
        Server = std::make_unique<TestServer>();
        {
            // The copying connection lives only in this block and is gone before Db opens the same
            // source.
            TDatabase copy(QStringLiteral("ServerCopy"));
            copy.OpenServer(Server->Source());
            CopyFileToServer(Db->FilePath(), copy);
        }
        Db->OpenServer(Server->Source());
    }


    std::unique_ptr<TestServer> Server;
};

TEST_F(PhyTableServerTest, ADocumentsTablesAreMadeAndChangedWithEveryValueKept)
{
    ASSERT_TRUE(Db->IsServer());
    AddContainer("SI", 1, "SIMAIN");
    AddContainer("SI", 2, "SIDTL", "Normal", "T");
    AddField("SI", 1, {"DocNo", "C", 20, 0, "SIMAIN"});
    AddField("SI", 2, {"Qty", "N", 5, 0, "SIDTL"});
    AddField("SI", 2, {"Rate", "N", 5, 0, "SIDTL"});
    AddField("SI", 2, {"Code", "C", 10, 0, "SIDTL"});
    Build("SI", true);
    EXPECT_TRUE(Dialogs.shown().isEmpty()) << Dialogs.texts().join("\n").toStdString();
    EXPECT_EQ(ColumnNames("SIDTL"), QStringList({"sidtlid", "simainid", "sidtlrow", "username", "modifiedon", "parentrow",
                                                 "siteno", "qty", "rate", "code"}));
    EXPECT_EQ(ColumnType("SIDTL", "code"), "CHARACTER VARYING(10)");
    EXPECT_EQ(ColumnType("SIDTL", "qty"), "INTEGER");
    EXPECT_TRUE(TableExists("SIHISTORY"));
    Exec("insert into SIDTL (SIDTLid, SIMAINId, qty, rate, code) values (1, 10, 7, 12, '00123')");
    // The doubled quote stores a single one. Quote, semicolon and braces must come through the
    // column change as plain text.
    Exec("insert into SIDTL (SIDTLid, SIMAINId, qty, rate, code) values (2, 10, 8, 13, 'O''Br; {42}')");
    Exec("CREATE INDEX SIDTL_CODE ON SIDTL (code)");

    // A rename, a number that gets decimals and a longer text: the column change of the server.
    UpdateField("SI", "Qty", "Name = 'Quantity'");
    UpdateField("SI", "Rate", "Width = 10, Decimals = 2");
    UpdateField("SI", "Code", "Width = 30");
    // The builder is given the addresses of these lists, so they must outlive CreateTables.
    // Entries read "column,table", and the new name quantity pairs with the former name qty.
    const QStringList changed{"quantity,sidtl"}, former{"qty"}, resized{"rate,sidtl", "code,sidtl"}, dropped;
    auto b = Builder();
    b->DroppedColumns = &dropped;
    b->ChangedNames = &changed;
    b->FormerNames = &former;
    b->ResizedColumns = &resized;
    b->CreateTables("SI");
    EXPECT_TRUE(Dialogs.shown().isEmpty()) << Dialogs.texts().join("\n").toStdString();

    const QStringList columns = ColumnNames("SIDTL");
    EXPECT_FALSE(columns.contains("qty"));
    EXPECT_EQ(columns.filter("POSTGRESTEMP", Qt::CaseInsensitive), QStringList());
    EXPECT_EQ(Column("quantity"), "7|8");
    EXPECT_EQ(Column("rate"), "12|13");
    EXPECT_EQ(ColumnType("SIDTL", "rate"), "DOUBLE PRECISION");
    EXPECT_EQ(Column("code"), "00123|O'Br; {42}");
    EXPECT_EQ(ColumnType("SIDTL", "code"), "CHARACTER VARYING(30)");
    // Thirty characters fit only the widened column; PostgreSQL would refuse them at the old
    // length of 10.
    Exec("insert into SIDTL (SIDTLid, SIMAINId, code) values (3, 10, :c)", {{"c", QString(30, u'x')}});
    // The index on the retyped column is made again.
    bool indexed = false;
    // Names are compared without case because PostgreSQL folds unquoted names to lower case.
    for (const TDatabase::TableIndex &index : Db->MainTableIndexes(QStringLiteral("SIDTL")))
        indexed = indexed || (index.name.compare(QLatin1String("sidtl_code"), Qt::CaseInsensitive) == 0
                              && index.columns == QStringList{QStringLiteral("code")});
    EXPECT_TRUE(indexed);
}

} // namespace
