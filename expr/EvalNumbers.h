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
// -1, 0 or 1.
int Compare(const Decimal &a, const Decimal &b);
// The general-form text, the same as GeneralText of the value.
QString DecimalText(const Decimal &x);
// Writes the general-form text into out (at least 40 characters) and answers its length.
int WriteDecimal(const Decimal &x, char *out);

} // namespace EvalNumbers
