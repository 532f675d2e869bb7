// Number functions of the evaluator: powers, rounding, pack conversion, amounts in words.
#include "expr/BuiltinImpl.h"

#include "expr/AmountInWords.h"
#include "expr/EvalNumbers.h"
#include "foundation/CurrentValues.h"
#include "foundation/uConnection.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"

#include <cmath>

namespace Builtins {

namespace {
constexpr double CurrencyLimit = 922337203685477.0;     // the largest value a four-decimal currency holds
constexpr double WholeLimit = 9.2e18;                   // whole numbers of 64 bits

[[noreturn]] void DivisionByZero()
{
    throw Exception(QStringLiteral("Division by zero"));
}

qint64 Truncated(double x, const QString &text)
{
    if (!(std::fabs(x) < WholeLimit))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return qint64(std::trunc(x));
}
} // namespace

// Both operands are currency values (four decimals); the result keeps four decimals, "0" when there is none.
QString Power(TEVAL &, const TParamArray &a)
{
    const double x = RoundDecimals(4, Number(a[0]));
    const double y = RoundDecimals(4, Number(a[1]));
    const double r = std::pow(x, y);
    if (!std::isfinite(r) || std::fabs(r) > CurrencyLimit)
        return QStringLiteral("0");
    return NumberText(RoundDecimals(4, r));
}

QString Abs(TEVAL &, const TParamArray &a)
{
    return NumberText(std::fabs(Number(a[0])));
}

// x in hundredths, rounded to a multiple of n hundredths: up when the remainder reaches half of n.
QString Rnd(TEVAL &, const TParamArray &a)
{
    const double x = Number(a[0]);
    const qint64 n = Whole(a[1]);
    if (n == 0)
        DivisionByZero();
    // Hundredths as the decimal text of x shows them: 2.57 is 257, not the 256.999... of binary arithmetic.
    const qint64 hundredths = Truncated(EvalNumbers::ThroughText(x * 100), a[0]);
    const qint64 half = n / 2;
    const qint64 rest = hundredths - n * (hundredths / n);
    const qint64 rounded = rest >= half ? hundredths + n - rest : hundredths - rest;
    return NumberText(double(rounded) / 100);
}

QString Round(TEVAL &, const TParamArray &a)
{
    const int n = Whole(a[1]);
    const double x = Number(a[0]);
    if (n >= 0)
        return NumberText(RoundDecimals(n, x));
    // Before the point: to a multiple of 10^-n (to -1 decimals 123.456 is 120), halfway away from zero.
    if (n < -308)
        return QStringLiteral("0");
    const double unit = std::pow(10.0, -n);
    const double rounded = RoundDecimals(0, EvalNumbers::ThroughText(x / unit)) * unit;
    return std::isfinite(rounded) ? NumberText(EvalNumbers::ThroughText(rounded)) : QStringLiteral("0");
}

QString AmtWord(TEVAL &, const TParamArray &a)
{
    return AmountInWords(Number(a[0]));
}

QString CurrAmtWord(TEVAL &eval, const TParamArray &a)
{
    const double amount = Number(a[0]);
    const QString grouping = a[3].trimmed();
    if (eval.Variant() == TEVAL::TVariant::Designer) {
        // Two decimals always; international unless told "false" while the company groups in lakhs.
        const bool international = Current().Millions || grouping.compare(u"false", Qt::CaseInsensitive) != 0;
        return CurrencyAmountInWords(amount, a[1], a[2], international, 2);
    }
    const bool international = Current().Millions || grouping.startsWith(u't', Qt::CaseInsensitive);
    return CurrencyAmountInWords(amount, a[1], a[2], international, Whole(a[4]));
}

// Quantity in packs-dot-units form: 17 units in packs of 12 are 1.05.
QString Convert(TEVAL &, const TParamArray &a)
{
    const qint64 quantity = Truncated(Number(a[0]), a[0]);
    const qint64 size = Whole(a[1]);
    if (size == 0)
        DivisionByZero();
    return NumberText(double(quantity / size) + double(quantity % size) / 100);
}

// Packs-dot-units back to units: 1.05 in packs of 12 is 17.
QString RevConvert(TEVAL &, const TParamArray &a)
{
    const double value = Number(a[0]);
    const qint64 size = Whole(a[1]);
    const qint64 packs = Truncated(value, a[0]);
    if (size <= 0)
        return value <= 0 ? QStringLiteral("0") : QString::number(packs);
    // The units are the fraction's hundredths as its decimal text shows them: 25.20 has 20, not 19.99999...
    const EvalNumbers::Decimal fraction
        = EvalNumbers::Subtract(EvalNumbers::FromDouble(value), EvalNumbers::Decimal::Whole(packs));
    const double units = EvalNumbers::Multiply(fraction, EvalNumbers::Decimal::Whole(100)).ToDouble();
    return NumberText(EvalNumbers::ThroughText(double(packs) * double(size) + units));
}

// Mode 1 a temporary identifier of the run, any other mode a permanent one.
QString GenId(TEVAL &, const TParamArray &a)
{
    return QString::number(GenerateRecordId(a[0], Whole(a[1])));
}

} // namespace Builtins
