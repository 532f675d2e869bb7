// The stock valuation over STOCKVALUE against the contract of the evaluator's stock services.
#include "docstore/tests/ValueStockFixture.h"
#include "testing/DocServicesContract.h"

namespace {

struct CompanyStockFactory
{
    static std::unique_ptr<IStockValuer> Make() { return std::make_unique<CompanyValuer>(); }
    static void Receive(IStockValuer &v, double item, const QDate &date, double qty, double value, double recordId)
    {
        static_cast<CompanyValuer &>(v).Company.Receive(item, date, qty, value, recordId);
    }
    static void Issue(IStockValuer &v, double item, const QDate &date, double qty, double recordId)
    {
        static_cast<CompanyValuer &>(v).Company.Issue(item, date, qty, recordId);
    }
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Company, StockValuerContract, ::testing::Types<CompanyStockFactory>);
// The other services of the contract belong to other test files of this binary, or to other subsystems.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DocumentStoreContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GridFrameContract);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(QueryResultContract);
