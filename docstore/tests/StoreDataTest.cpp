// The document store on a real company: field records and rows in memory, and loading, saving, deleting and
// cancelling documents of a type written as the designer writes one.
#include "docstore/tests/DocTypeFixture.h"
#include "docstore/uStoreData.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/TransactionGuard.h"
#include "testing/DocServicesContract.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------------------------------------------------------
// The contract of the document services, on a type with the header field "name" and the grid fields "item" and
// "qty".

class ContractStore : public TStoreData
{
public:
    ContractStore()
    {
        DocTypeFixture::Type t;
        t.transId = QStringLiteral("CT");
        t.trackChanges = false;
        DocTypeFixture::Frame header{QStringLiteral("Head"), QStringLiteral("CTMAIN"), false, 0, true, {}};
        header.fields = {{QStringLiteral("name"), u'c', 20}};
        DocTypeFixture::Frame grid{QStringLiteral("Grid"), QStringLiteral("CTDTL"), true, 0, true, {}};
        grid.fields = {{QStringLiteral("item"), u'n', 10, 0}, {QStringLiteral("qty"), u'n', 10, 2}};
        t.frames = {header, grid};
        fixture.Install(t);
        SetDatabaseName(fixture.DatabaseName);
        SetTransId(QStringLiteral("CT"));
        SetMainTable(QStringLiteral("CTMAIN"));
    }
    DocTypeFixture fixture;
};

struct StoreFactory
{
    static std::unique_ptr<IDocumentStore> Make() { return std::make_unique<ContractStore>(); }
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(StoreData, DocumentStoreContract, ::testing::Types<StoreFactory>);
// The other services of the header are not this folder's.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GridFrameContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(QueryResultContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(StockValuerContract);

namespace {

class StoreDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clock::setFixed(QDateTime(QDate(2026, 3, 14), QTime(10, 20, 30)));
        StoreLimits() = TStoreLimits();
        StoreLimits().PauseMs = 0;
        fx.Install(DocTypeFixture::StandardType());
        store = fx.MakeStore(QStringLiteral("SI"));
    }
    void TearDown() override
    {
        store.reset();
        StoreLimits() = TStoreLimits();
        Clock::reset();
    }

    // A document of three lines: batches under lines 1 and 3 (by parent record id), serials under line 3 (by
    // parent row).
    void FillDocument(TStoreData &s)
    {
        s.StoreFieldByName(QStringLiteral("docno"), 1, QStringLiteral("INV/1"));
        s.StoreFieldByName(QStringLiteral("docdate"), 1, QStringLiteral("14/03/2026"));
        s.StoreFieldByName(QStringLiteral("party"), 1, QStringLiteral("Acme"), QString(), 501, 0, 0);
        s.StoreFieldByName(QStringLiteral("amount"), 1, QStringLiteral("1,250.75"));
        s.StoreFieldByName(QStringLiteral("remarks"), 1, QStringLiteral("it's 100% \"done\"\nsecond line"));
        for (int row = 1; row <= 3; ++row) {
            s.AppendEmptyRow(2);
            s.StoreFieldByName(QStringLiteral("item"), row, QStringLiteral("item %1").arg(row));
            s.StoreFieldByName(QStringLiteral("qty"), row, QString::number(row * 2));
            s.StoreFieldByName(QStringLiteral("rate"), row, QStringLiteral("10.25"));
        }
        const QList<QPair<int, QString>> batches = {{1, "B1"}, {1, "B2"}, {3, "B3"}};
        for (int i = 0; i < batches.size(); ++i) {
            s.AppendEmptyRow(3);
            s.StoreFieldByName(QStringLiteral("batch"), i + 1, batches[i].second);
            s.StoreFieldByName(QStringLiteral("bqty"), i + 1, QStringLiteral("1.5"));
            for (const char *f : {"batch", "bqty"})
                s.SetFieldParentRow(QString::fromLatin1(f), i + 1, batches[i].first);
        }
        s.AppendEmptyRow(4);
        s.StoreFieldByName(QStringLiteral("serial"), 1, QStringLiteral("S-9"));
        s.SetFieldParentRow(QStringLiteral("serial"), 1, 3);
    }

    // Save in one transaction and accept the changes after the commit, as the owner does.
    // Answers the saved main record id.
    double SaveCommitted(TStoreData &s)
    {
        TransactionGuard tx(fx.Db());
        s.Save();
        tx.Commit();
        const double id = s.SavedMainRecordId;
        s.AcceptChanges();
        return id;
    }

    double SaveNew()
    {
        FillDocument(*store);
        return SaveCommitted(*store);
    }

    struct Rec
    {
        QString name;
        int row;
        QString value;
        double recordId;
        int parentRow;
        bool operator==(const Rec &) const = default;
        friend void PrintTo(const Rec &r, std::ostream *os)
        {
            *os << r.name.toStdString() << "/" << r.row << "=" << r.value.toStdString() << " id " << qint64(r.recordId)
                << " parent " << r.parentRow;
        }
    };
    // The records that a save table holds.
    static QList<Rec> SavedRecords(const TStoreData &s)
    {
        QList<Rec> out = Records(s);
        out.removeIf([&](const Rec &r) { return s.Fields[size_t(s.IndexOfField(r.name, r.row))]->SaveTable.isEmpty(); });
        return out;
    }
    static QList<Rec> Records(const TStoreData &s)
    {
        QList<Rec> out;
        for (const auto &r : s.Fields)
            out.append({r->FieldName, r->Row, r->Value, r->RecordId, r->ParentRow});
        std::sort(out.begin(), out.end(), [](const Rec &a, const Rec &b) {
            return std::tie(a.name, a.row) < std::tie(b.name, b.row);
        });
        return out;
    }

    DocTypeFixture fx;
    std::unique_ptr<TStoreData> store;
};

TEST_F(StoreDataTest, RoundTripGivesEqualRecordsRowIdsAndParentRows)
{
    const double id = SaveNew();
    ASSERT_GT(id, 0);
    const QList<Rec> saved = SavedRecords(*store);
    const QStringList savedRowIds = store->RowIdTable;

    auto loaded = fx.MakeStore(QStringLiteral("SI"));
    loaded->Load(id);
    EXPECT_TRUE(loaded->DataFound);
    EXPECT_EQ(SavedRecords(*loaded), saved);
    for (int frame = 1; frame <= 4; ++frame)
        for (int row = 1; row <= 3; ++row)
            EXPECT_EQ(loaded->GetRowRecordId(frame, row), store->GetRowRecordId(frame, row)) << frame << "/" << row;
    EXPECT_EQ(loaded->RowIdTable.size(), savedRowIds.size());
    EXPECT_EQ(loaded->GetFieldValue(QStringLiteral("party"), 1), QStringLiteral("Acme")) << "shown from PARTY";
    EXPECT_EQ(loaded->LastIdValue, 501);
    EXPECT_EQ(loaded->GetFieldValue(QStringLiteral("remarks"), 1), QStringLiteral("it's 100% \"done\"\nsecond line"));
    EXPECT_EQ(loaded->GetFieldValue(QStringLiteral("docdate"), 1), QStringLiteral("14/03/2026"));
    EXPECT_EQ(loaded->GetFieldValue(QStringLiteral("amount"), 1), QStringLiteral("1250.75"));
    EXPECT_EQ(loaded->GetFieldValue(QStringLiteral("batch"), 3), QStringLiteral("B3"));
    EXPECT_EQ(loaded->ParentRowOf(3, 3), 3) << "by ParentRecordid";
    EXPECT_EQ(loaded->ParentRowOf(4, 1), 3) << "by parentrow";
    EXPECT_EQ(loaded->MainRecordId, id);
    EXPECT_EQ(store->MainRecordId, 0) << "a new document's ids are dropped once it is accepted";
}

} // namespace
