#pragma once
// Internal to expr/: argument readers and writers of the document functions. A reader that throws makes the
// function answer empty (the dispatch traces the error).
#include "expr/EvalNumbers.h"
#include "foundation/uGeneralFunctions.h"

#include <QString>

#include <climits>
#include <cmath>

namespace DocFunctions {

// A whole number; throws EConvertError when the text is none. Empty reads as 0.
inline int Whole(const QString &text)
{
    const qint64 value = TextToInt(text);
    if (value < INT_MIN || value > INT_MAX)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return int(value);
}

// The largest width (or number of decimals) of a text the functions build: a larger one would allocate without
// bound, so it fails the function as an argument that is no number does.
inline constexpr int MaxBuiltWidth = 65535;
inline int BuiltWidth(const QString &text)
{
    const int width = Whole(text);
    if (width > MaxBuiltWidth)
        throw EConvertError(QStringLiteral("'%1' is wider than a text can be built (%2 characters)").arg(text).arg(MaxBuiltWidth));
    return width;
}

// False when the text (separators allowed, empty is 0) is no number.
inline bool ReadNumber(const QString &text, double &value)
{
    try {
        value = TextToFloat(text);
        return true;
    } catch (const EConvertError &) {
        value = 0;
        return false;
    }
}

// The number, or 0 when the text is none.
inline double LenientNumber(const QString &text)
{
    double x = 0;
    ReadNumber(text, x);
    return x;
}

inline QString NumberText(double x)
{
    return FloatToText(x);
}

// Amounts held as currency: four decimals.
inline double CurrencyValue(double x)
{
    return std::round(x * 10000.0) / 10000.0;
}

inline QString CurrencyText(double x)
{
    return FloatToText(CurrencyValue(x));
}

// A column total: each amount (as its text reads, through the 15-digit step) is added as an exact decimal, so that
// 0.1, 0.2 and -0.3 total 0 and not a binary remainder.
class ExactSum
{
public:
    void Add(double x) { m_sum = EvalNumbers::Add(m_sum, EvalNumbers::FromDouble(x)); }
    void Add(const EvalNumbers::Decimal &x) { m_sum = EvalNumbers::Add(m_sum, x); }
    const EvalNumbers::Decimal &Value() const { return m_sum; }
    QString Text() const { return EvalNumbers::DecimalText(m_sum); }

private:
    EvalNumbers::Decimal m_sum;
};

} // namespace DocFunctions
