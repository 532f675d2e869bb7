// The evaluator's own number writer and rounding must agree with the shared FloatToText on every value: the
// operators keep results as numbers and write or round them only when read.
#include "expr/EvalNumbers.h"
#include "foundation/uGeneralFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

std::vector<double> Values()
{
    std::vector<double> values = {0.1 + 0.2, 1.0 / 3, 2.0 / 3, 100.0 / 7, 0.0001, 0.00001, 1.5e-7, 123456789.125,
                                  99999999999999.95, 999999999999999.9, 1e15 + 0.5, 9007199254740993.0, 1e20, 1e-9,
                                  -2.5, -0.1, 12.25, 0.7708333333333334, 4.35, 1.005, 1e300, 5e-324,
                                  98356107676008.25, 653832973500410.5, 9.9999999999999995, 0.29999999999999999,
                                  std::numeric_limits<double>::infinity()};
    std::mt19937_64 random(20240315);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 17);
    for (int i = 0; i < 20000; ++i) {
        const double x = mantissa(random) * std::pow(10.0, exponent(random));
        values.push_back(i % 2 ? x : -x);
        values.push_back(std::round(x * 100) / 100);        // money-like values
        values.push_back(std::round(x * 100) / 100 / 3);
    }
    return values;
}

TEST(EvalNumbersTest, TextAndRoundingAgreeWithFloatToText)
{
    int mismatches = 0;
    for (const double x : Values()) {
        const QString text = FloatToText(x);
        const QString ours = EvalNumbers::GeneralText(x);
        const double through = std::isfinite(x) ? EvalNumbers::ThroughText(x) : x;
        const double expected = std::isfinite(x) ? text.toDouble() : x;
        if (ours != text || through != expected) {
            if (++mismatches <= 10)
                ADD_FAILURE() << "x=" << x << " FloatToText=" << text.toStdString() << " ours=" << ours.toStdString()
                              << " through=" << through << " expected=" << expected;
        }
        // Below 10^15 the rounded value writes the same text again (above, a fraction writes in exponent form
        // and the whole number it rounds to with all its digits, as FloatToText does).
        if (std::fabs(through) < 1e15)
            EXPECT_EQ(EvalNumbers::GeneralText(through), text) << x;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(EvalNumbersTest, OperandReading)
{
    const struct { const char *text; bool ok; double value; } cases[] = {
        {" 12.5 ", true, 12.5}, {"", true, 0}, {"NULL", true, 0}, {"-3", true, -3}, {"+4", true, 4},
        {"1e3", true, 1000}, {".5", true, 0.5}, {"5.", true, 5}, {"1,200", false, 0}, {"12a", false, 0},
        {"inf", false, 0}, {"nan", false, 0}, {"0x10", false, 0}, {"+-1", false, 0}, {"1e999", false, 0},
        {"-", false, 0}, {".", false, 0},
    };
    for (const auto &c : cases) {
        double value = -1;
        EXPECT_EQ(EvalNumbers::ReadOperand(QString::fromLatin1(c.text), value), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(value, c.value) << c.text;
    }
}

} // namespace
