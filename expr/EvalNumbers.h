#pragma once
// Number reading and writing of the evaluator's operators, without heap allocation: operators run once per
// operand of every row of an IView, so they must not build texts they do not need.
#include <QString>
#include <QStringView>

namespace EvalNumbers {

// Reads an operand of a numeric operation: blanks around it are ignored, an empty text or "null" (any case) reads
// as 0, anything else must be a decimal with "." as the point, an optional sign and an optional exponent. Answers
// false when the text is no number.
bool ReadOperand(QStringView text, double &value);

// The number that the general-form text of x (FloatToText) reads back as: whole numbers below 2^53 are exact,
// others keep 15 significant digits. x must be finite.
double ThroughText(double x);

// The general-form text of x, the same text as FloatToText of foundation/uGeneralFunctions.h writes (whole
// numbers below 2^53 with all digits, else 15 significant digits), written through std::to_chars: Qt's
// conversion takes its slow big-number path for most fractions at 15 digits, and an IView writes one result per
// cell.
QString GeneralText(double x);

} // namespace EvalNumbers

namespace EvalNumbers {

// A number of the evaluator's operators: an exact decimal m * 10^-scale when it has at most 18 digits and scale is
// at most 18, else a binary float that already went through the 15-digit step. Sums, differences, products and
// comparisons of exact decimals are exact; a result of more than 15 significant digits (other than a whole number
// below 2^53) is rounded to 15, as its general-form text would be, so that a number always reads as its text.
struct Decimal
{
    qint64 m = 0;
    qint8 scale = 0;
    bool exact = true;
    double d = 0;               // the value when not exact

    static Decimal Whole(qint64 value) { return Decimal{value, 0, true, 0}; }
    double ToDouble() const;
};

// As ReadOperand, into a decimal.
bool ReadDecimal(QStringView text, Decimal &value);
// The number of a binary float after the 15-digit step; throws EConvertError for infinity and NaN.
Decimal FromDouble(double x);
Decimal Add(const Decimal &a, const Decimal &b);
Decimal Subtract(const Decimal &a, const Decimal &b);
Decimal Multiply(const Decimal &a, const Decimal &b);
// a / b through the 15-digit step; 0 when b is 0.
Decimal Divide(const Decimal &a, const Decimal &b);
// The same, for a quotient that ShortQuotient has not found (it is not tried again).
Decimal LongQuotient(const Decimal &a, const Decimal &b);

// The usual quotient of amounts, one that ends within three more digits (7/2, 3.5/1.25), found with one 64-bit
// division: |a| * 1000 (below 10^17) is a multiple of the divisor exactly when the quotient ends within three
// digits, and that multiple less its trailing zeros is the quotient. False when a or b is not exact, b is 0 or the
// quotient is no such one.
inline bool ShortQuotient(const Decimal &a, const Decimal &b, Decimal &out)
{
    constexpr qint64 Small = 100000000000000;      // 10^14: times 10^4 stays within 64 bits
    if (!a.exact || !b.exact || b.m == 0 || a.m <= -Small || a.m >= Small)
        return false;
    const qint64 ma = a.m < 0 ? -a.m : a.m;
    const qint64 mb = b.m < 0 ? -b.m : b.m;
    const qint64 n = ma * 1000;
    qint64 q = n / mb;
    if (q * mb != n)
        return false;
    int j = 3;                                     // the digits the quotient takes after the point of a
    while (j > 0 && q % 10 == 0) {
        q /= 10;
        --j;
    }
    // A scale below 0 takes more digits of the same quotient.
    int scale = a.scale + j - b.scale;
    while (scale < 0 && j < 3) {
        q *= 10;
        ++j;
        ++scale;
    }
    if (scale < 0 || scale > 18 || q >= Small)
        return false;
    out.m = (a.m < 0) != (b.m < 0) ? -q : q;
    out.scale = qint8(scale);
    out.exact = true;
    return true;
}
// -1, 0 or 1.
int Compare(const Decimal &a, const Decimal &b);
// The general-form text, the same as GeneralText of the value.
QString DecimalText(const Decimal &x);
// Writes the general-form text into out (at least 40 characters) and answers its length.
int WriteDecimal(const Decimal &x, char *out);
// Writes an exact x of scale at most decimals (at most 18) in fixed notation with exactly that many decimals into
// out (at least 44 characters) and answers its length.
int WriteFixed(const Decimal &x, int decimals, char *out);

} // namespace EvalNumbers
