// One master-detail map for a document and its link targets: each document type's rules are loaded once, however
// many stores of that type post through the map, so a target type met twice does not post its rows twice.
#include "docstore/StoreFactory.h"
#include "docstore/tests/DbCallFixture.h"
#include "docstore/uMDMap.h"
#include "platform/TransactionGuard.h"

namespace {

class MDMapTypesTest : public DbCallFixture
{
protected:
    void SetUp() override
    {
        DbCallFixture::SetUp();
        MDMapLimits().PauseMs = 0;
        fx.Exec("Create Table [ITEMQ] (ITEMQid Double, code Text(30), qty Double, Constraint QPKITEMQid Primary Key(ITEMQid))");
        fx.Exec("insert into ITEMQ (ITEMQid, code, qty) values (1, 'Bolt 1', 0), (2, 'Bolt 2', 0)");
        SetScript({"{mdmap}", "transid=dc", "sourceframe=2", "tablename=ITEMQ", "@code=item", "+qty=qty"});
    }
    void TearDown() override
    {
        MDMapLimits() = TMDMapLimits();
        DbCallFixture::TearDown();
    }
};

TEST_F(MDMapTypesTest, EachTypesRulesAreLoadedOnceForAllItsStores)
{
    auto d = Make();
    TMDMap *map = d->MDMap.get();
    ASSERT_EQ(map->Definitions.size(), 1u);
    ASSERT_EQ(d->Store->MDMap, map);

    // Two more stores of the same type, as two link targets of it would be.
    std::vector<std::unique_ptr<TStoreData>> targets;
    for (int i = 0; i < 2; ++i) {
        targets.push_back(CreateStore(QString(), QStringLiteral("DC"), fx.DatabaseName));
        targets.back()->SetTransId(QStringLiteral("DC"));
        map->UseForStore(*targets.back(), d->ExpressionSet);
        EXPECT_EQ(targets.back()->MDMap, map);
    }
    EXPECT_EQ(map->Definitions.size(), 1u);

    TransactionGuard tx(fx.Db());
    Fill(*d, QStringLiteral("Acme"), QStringLiteral("7"), 2);
    d->SaveDocument();
    ASSERT_EQ(d->ValidationText, QString());
    tx.Commit();
    EXPECT_EQ(fx.Value("select qty from ITEMQ where code = 'Bolt 2'").toDouble(), 2) << "posted once";
}

} // namespace
