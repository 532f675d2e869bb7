// A query window listing one item's movements in order values them in one pass: one statement reads the item's
// rows, every later call runs none and moves the walk one row, for 1,000 movements as for 10,000. The time per
// call is reported, never asserted.
#include "docstore/tests/ValueStockFixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cstdio>

namespace {

// Each day one receipt of 10 and one issue of 10, so every issue takes exactly that day's receipt.
double ReceiptValue(int day) { return 100 + (day % 7) * 10; }

TEST(ValueStockPerformance, ListingAnItemsMovementsIsOnePass)
{
    StockCompany company;
    const QDate first(2000, 1, 1);
    const int sizes[] = {1000, 10000};
    company.Database().StartTransaction();
    for (int size : sizes) {
        for (int day = 0; day < size / 2; ++day) {
            company.Receive(size, first.addDays(day), 10, ReceiptValue(day));
            company.Issue(size, first.addDays(day), 10);
        }
    }
    company.Database().Commit();

    for (const char *method : {"w", "f"}) {
        double firstCall[2] = {0, 0}, perCall[2] = {0, 0};
        for (int s = 0; s < 2; ++s) {
            const int size = sizes[s];
            SCOPED_TRACE(std::string(method) + " over " + std::to_string(size));
            TValueStock valuer;
            company.Setup(valuer);
            valuer.Reset(true);
            const int reads = company.StockReads();
            int statementsAfterFirst = 0;
            int wrong = 0;
            QElapsedTimer timer;
            timer.start();
            for (int k = 0; k < size; ++k) {
                const int day = k / 2;
                const int before = company.Statements();
                const long double value = valuer.GetStockValue(QString::fromLatin1(method), size,
                                                               QDateTime(first.addDays(day), QTime(0, 0), Qt::UTC), 10);
                if (k == 0) {
                    firstCall[s] = double(timer.nsecsElapsed());
                    timer.restart();
                } else {
                    statementsAfterFirst += company.Statements() - before;
                }
                if (std::fabs(double(value) - ReceiptValue(day)) > 1e-6)
                    ++wrong;
            }
            perCall[s] = double(timer.nsecsElapsed()) / (size - 1);
            EXPECT_EQ(wrong, 0) << "every movement valued at its day's receipt";
            EXPECT_EQ(company.StockReads() - reads, 1) << "the item's rows are read once";
            EXPECT_EQ(statementsAfterFirst, 0) << "no statement per call after the first";
            EXPECT_EQ(valuer.WalkPosition(), size) << "the walk moved one row per call";
        }
        std::printf("[ stock walk ] %s: first call (the read) %.1f ms / %.1f ms, then %.2f us / %.2f us per call, "
                    "over 1,000 / 10,000 movements\n",
                    method, firstCall[0] / 1e6, firstCall[1] / 1e6, perCall[0] / 1000, perCall[1] / 1000);
        ::testing::Test::RecordProperty(std::string("ns_first_call_1000_") + method, int(firstCall[0]));
        ::testing::Test::RecordProperty(std::string("ns_first_call_10000_") + method, int(firstCall[1]));
        ::testing::Test::RecordProperty(std::string("ns_per_call_1000_") + method, int(perCall[0]));
        ::testing::Test::RecordProperty(std::string("ns_per_call_10000_") + method, int(perCall[1]));
    }
}

} // namespace
