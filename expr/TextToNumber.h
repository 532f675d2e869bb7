#pragma once
// Turns a grid or display text back into the number it shows: "," separators go, an empty text is 0, a text in
// brackets loses them (without being negated), the text is cut before its first blank ("1,234.50 Dr"), and the
// number is rounded to as many decimals as the text has after its ".". A text that is no number gives 0.
#include <QString>

double TextToNumber(const QString &Text);
