// The evaluator's stock functions on the valuation of a real company.
#include "docstore/tests/ValueStockFixture.h"
#include "expr/UKorvexEVAL.h"
#include "foundation/CurrentValues.h"

#include <gtest/gtest.h>

namespace {

TEST(ValueStockEvaluator, StockFunctionsValueTheCompanysMovements)
{
    StockCompany company;
    company.Receive(7, QDate(2024, 4, 1), 10, 50);
    company.Receive(7, QDate(2024, 4, 2), 10, 70);
    company.Issue(7, QDate(2024, 4, 3), 15);
    TValueStock valuer;
    company.Setup(valuer);
    valuer.Reset(false);

    const CurrentValues saved = Current();
    Current().TraceOn = true;
    TKorvexEVAL eval;
    QStringList trace;
    eval.SetTraceHook([&trace](const QString &line) { trace.append(line); });
    eval.StockValuer = &valuer;
    eval.RegisterVariable(QStringLiteral("recordid"), u'n', QStringLiteral("0"));   // a new document
    const auto run = [&eval](const char *expression) {
        EXPECT_TRUE(eval.Evaluate(QString::fromLatin1(expression))) << expression << ": " << eval.LastError.toStdString();
        return eval.Result.toString().toStdString();
    };

    EXPECT_EQ(run("GetClosingStock(7,{30/04/2024},f)"), "0");
    EXPECT_EQ(run("Rec_StockQty - Iss_StockQty"), "5");
    EXPECT_EQ(run("Rec_StockValue - Iss_StockValue"), "35");
    EXPECT_EQ(run("GetCostRate(7,{30/04/2024},5,w)"), "6");
    EXPECT_EQ(run("GetStockAge(7,{30/04/2024},{0-27,28-60})"), "");
    EXPECT_EQ(run("Age_Qty1"), "0");
    EXPECT_EQ(run("Age_Qty2"), "5") << "the 5 on hand are of the receipt 28 days old";
    // The line's movement kind is its plusorminus: a receipt cannot go short, an issue can.
    EXPECT_EQ(run("CheckStock(7,0,{04/04/2024},{},p,6,0,)"), "T");
    EXPECT_EQ(run("CheckStock(7,0,{04/04/2024},{},m,6,0,)"), "Not enough stock on 04/04/2024");

    // A bound that is not a whole number is a conversion error the valuation raises; no value comes of it.
    trace.clear();
    const bool ok = eval.Evaluate(QStringLiteral("GetStockAge(7,{30/04/2024},{0-2.5})"));
    EXPECT_TRUE(!ok || eval.Result.toString().isEmpty());
    EXPECT_TRUE(eval.LastError.contains(u"'2.5' is not a valid integer value")
                || trace.join(u'\n').contains(u"'2.5' is not a valid integer value"))
        << eval.LastError.toStdString();
    SetCurrent(saved);
}

} // namespace
