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

// The quotient ma / mb * 10^-shift rounded once to 15 significant digits by brute force in 128 bits (halfway away
// from zero, trailing zeros dropped); false when it ends within those digits.
bool RoundedByHand(qint64 ma, qint64 mb, int shift, qint64 &m, int &scale)
{
    int k = 0;
    unsigned __int128 n = ma, q = n / mb;
    while (q < 1000000000000000ull) {               // until the quotient has 16 digits
        n *= 10;
        ++k;
        q = n / mb;
    }
    const unsigned __int128 rest = (q % 10) * mb + (n - q * mb);
    if (rest == 0)
        return false;
    q /= 10;
    if (2 * rest >= 10 * (unsigned __int128)mb)
        ++q;
    scale = k - 1 + shift;
    while (scale > 0 && q % 10 == 0) {
        q /= 10;
        --scale;
    }
    m = qint64(q);
    return true;
}

// Quotients that do not end within 15 digits, of small and of larger divisors, are the exact quotient rounded once
// to 15 significant digits; the operators and the plain division agree.
TEST(EvalNumbersTest, QuotientsAreTheExactQuotientRoundedOnce)
{
    const qint64 dividends[] = {1, 2, 7, 10, 13, 4625, 99999, 123456789, 31415926535, 99999999999999};
    std::vector<qint64> divisors;
    for (qint64 d = 1; d < 10000; d += 7)
        divisors.push_back(d);
    for (qint64 d : {9999LL, 12345LL, 99999LL, 999999LL, 1234567LL, 98765432109LL})
        divisors.push_back(d);
    int checked = 0, mismatches = 0;
    for (qint64 ma : dividends)
        for (qint64 mb : divisors)
            for (int sa = 0; sa <= 4; ++sa)
                for (int sb = 0; sb <= 4; ++sb) {
                    qint64 m = 0;
                    int scale = 0;
                    if (!RoundedByHand(ma, mb, sa - sb, m, scale) || scale < 0 || scale > 18)
                        continue;
                    const bool negative = (ma + mb + sa) % 3 == 0;
                    const EvalNumbers::Decimal a{negative ? -ma : ma, qint8(sa), true, 0};
                    const EvalNumbers::Decimal b{mb, qint8(sb), true, 0};
                    const EvalNumbers::Decimal q = EvalNumbers::Divide(a, b);
                    ++checked;
                    if (!q.exact || q.m != (negative ? -m : m) || q.scale != scale) {
                        if (++mismatches <= 10)
                            ADD_FAILURE() << ma << "e-" << sa << " / " << mb << "e-" << sb << ": " << q.m << "e-"
                                          << int(q.scale) << " (exact " << q.exact << "), by hand " << m << "e-" << scale;
                    }
                    EvalNumbers::Decimal shortOne;
                    EXPECT_FALSE(EvalNumbers::ShortQuotient(a, b, shortOne));
                }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(checked, 100000);
}

// A quotient that ends within three more digits is found whole, with its own scale, as the operators take it.
TEST(EvalNumbersTest, ShortQuotientsEndWithinThreeDigits)
{
    const struct { qint64 am; int as; qint64 bm; int bs; bool found; qint64 m; int scale; } cases[] = {
        {7, 0, 2, 0, true, 35, 1},           {35, 1, 125, 2, true, 28, 1},      {1, 0, 8, 0, true, 125, 3},
        {1, 0, 16, 0, false, 0, 0},          {1, 0, 3, 0, false, 0, 0},         {12, 0, 4, 0, true, 3, 0},
        {5, 0, 5, 3, true, 1000, 0},         {5, 0, 5, 4, false, 0, 0},         {0, 2, 7, 0, true, 0, 2},
        {-9, 0, 4, 0, true, -225, 2},        {9, 0, -4, 0, true, -225, 2},      {1, 0, 2000000000000000, 0, false, 0, 0},
        {5, 0, 2000000000000000, 15, false, 0, 0},                             {4625, 3, 6, 0, false, 0, 0},
        {50000000000000, 0, 2000000000000000, 0, true, 25, 3}, {99999999999999, 0, 3, 0, true, 33333333333333, 0},
        {12345678901234, 0, 8, 0, false, 0, 0},                {123456789012, 0, -8, 0, true, -154320986265, 1},
        {-99999999999999, 5, 99999999999999, 2, true, -1, 3},  {37, 2, 1000, 0, true, 37, 5},          {37, 2, 10000, 0, false, 0, 0},
    };
    for (const auto &c : cases) {
        const EvalNumbers::Decimal a{c.am, qint8(c.as), true, 0}, b{c.bm, qint8(c.bs), true, 0};
        EvalNumbers::Decimal q;
        ASSERT_EQ(EvalNumbers::ShortQuotient(a, b, q), c.found) << c.am << "e-" << c.as << " / " << c.bm << "e-" << c.bs;
        if (c.found) {
            EXPECT_EQ(q.m, c.m) << c.am << " / " << c.bm;
            EXPECT_EQ(int(q.scale), c.scale) << c.am << " / " << c.bm;
        }
    }
}

} // namespace
