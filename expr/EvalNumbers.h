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
