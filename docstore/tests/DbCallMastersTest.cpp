// The headless document's master rows: the type's script blocks are loaded with the pipeline, a save writes what
// it gathered, and a save that fails leaves nothing gathered for the next one.
#include "docstore/StoreFactory.h"
#include "docstore/tests/DbCallFixture.h"
#include "docstore/uMDMap.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"

#include <sqlite3.h>

namespace {

class DbCallMastersTest : public DbCallFixture
{
protected:
    void SetUp() override
    {
        DbCallFixture::SetUp();
        MDMapLimits() = TMDMapLimits();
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
    double Qty(const QString &code)
    {
        return fx.Value("select qty from ITEMQ where code = :c", {{"c", code}}).toDouble();
    }
};

TEST_F(DbCallMastersTest, FailedSaveClearsWhatItGathered)
{
    auto d = Make();
    ASSERT_TRUE(d->MDMap);
    ASSERT_EQ(d->MDMap->Definitions.size(), 1u);
    ASSERT_EQ(sqlite3_exec(fx.Db().Handle(),
                           "create trigger qtylock before update on ITEMQ begin select raise(abort, 'locked'); end",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    try {
        TransactionGuard tx(fx.Db());
        Fill(*d, QStringLiteral("Acme"), QStringLiteral("7"), 2);
        d->SaveDocument();
        ADD_FAILURE() << "the save succeeded";
    } catch (const Exception &) {
        EXPECT_TRUE(d->MDMap->Targets.empty()) << "cleared by the failed save itself";
        d->ResetDocument();
    }
    EXPECT_EQ(fx.Count("DCMAIN"), 0);
    ASSERT_EQ(sqlite3_exec(fx.Db().Handle(), "drop trigger qtylock", nullptr, nullptr, nullptr), SQLITE_OK);

    // The next save posts its own rows once.
    TransactionGuard tx(fx.Db());
    Fill(*d, QStringLiteral("Acme"), QStringLiteral("7"), 2);
    d->SaveDocument();
    ASSERT_EQ(d->ValidationText, QString());
    tx.Commit();
    EXPECT_EQ(Qty("Bolt 1"), 1);
    EXPECT_EQ(Qty("Bolt 2"), 2);
    EXPECT_TRUE(d->MDMap->Targets.empty());
}

TEST_F(DbCallMastersTest, ResetDropsRowsGatheredForADocumentNotSaved)
{
    auto d = Make();
    TransactionGuard tx(fx.Db());
    Fill(*d, QStringLiteral("Acme"), QStringLiteral("7"), 1);
    d->SaveDocument();
    tx.Commit();
    ASSERT_EQ(Qty("Bolt 1"), 1);
    const double id = fx.Value("select DCMAINid from DCMAIN").toDouble();
    // A stored row deleted in a loaded document gathers its reversal at once; a reset drops it.
    d->LoadRecord(id);
    d->Store->DeleteRow(2, 1);
    EXPECT_FALSE(d->MDMap->Targets.empty());
    d->ResetDocument();
    EXPECT_TRUE(d->MDMap->Targets.empty());
    EXPECT_EQ(Qty("Bolt 1"), 1);
}

// One map serves a document and its link targets: a type met again adds no rules, so its rows post once.
TEST_F(DbCallMastersTest, EachTypesRulesAreLoadedOnceForAllItsStores)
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
