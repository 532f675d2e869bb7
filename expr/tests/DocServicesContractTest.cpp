// The in-memory document services of testing/ against the contract that the real ones must pass too.
#include "testing/DocServicesContract.h"
#include "testing/MemoryDocumentStore.h"
#include "testing/MemoryGridFrame.h"
#include "testing/MemoryQueryResult.h"
#include "testing/MemoryStockValuer.h"

namespace {

// Type parameter for the typed suite, which reaches the store through the static Make and the
// interface it returns. Each call builds a new store, so documents saved in one do not show up in
// another.
struct MemoryStoreFactory
{
    static std::unique_ptr<IDocumentStore> Make()
    {
        auto store = std::make_unique<MemoryDocumentStore>();
        // The fields are defined here while the concrete type is still at hand; the caller
        // receives just an IDocumentStore pointer.
        store->DefineField(QStringLiteral("name"), u'c', 1);
        store->DefineField(QStringLiteral("item"), u'n', 2, 1);
        store->DefineField(QStringLiteral("qty"), u'n', 2, 2);
        return store;
    }
};

struct MemoryGridFactory
{
    static std::unique_ptr<IGridFrame> Make(const QList<QPair<QString, QChar>> &columns, const QList<QStringList> &rows)
    {
        QList<MemoryGridFrame::Column> cols;
        for (const auto &c : columns)
            cols.append({c.first, c.second});
        return std::make_unique<MemoryGridFrame>(cols, rows);
    }
};

struct MemoryResultFactory
{
    static std::unique_ptr<IQueryResult> Make(const QList<QStringList> &rows)
    {
        return std::make_unique<MemoryQueryResult>(rows);
    }
};

struct MemoryStockFactory
{
    static std::unique_ptr<IStockValuer> Make() { return std::make_unique<MemoryStockValuer>(); }
    static void Receive(IStockValuer &v, double item, const QDate &date, double qty, double value, double recordId)
    {
        // The cast is unchecked: v must be a valuer made by this factory's Make, since any other
        // IStockValuer would be undefined behaviour here.
        static_cast<MemoryStockValuer &>(v).Receive(item, date, qty, value, recordId);
    }
    static void Issue(IStockValuer &v, double item, const QDate &date, double qty, double recordId)
    {
        // This signature carries no value for an issue, so 0 fills that argument.
        static_cast<MemoryStockValuer &>(v).Issue(item, date, qty, 0, recordId);
    }
};

} // namespace

// The prefix Memory becomes part of the test names, so another implementation can run the same
// suites under its own prefix.
INSTANTIATE_TYPED_TEST_SUITE_P(Memory, DocumentStoreContract, ::testing::Types<MemoryStoreFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Memory, GridFrameContract, ::testing::Types<MemoryGridFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Memory, QueryResultContract, ::testing::Types<MemoryResultFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Memory, StockValuerContract, ::testing::Types<MemoryStockFactory>);
