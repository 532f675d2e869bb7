#pragma once
// Numbers as text. A number text is read as the exact decimal it holds (to the nearest double, rounded once);
// a double is written as the shortest text that reads back as the same double, in plain digits from 10^-10 up to
// below 10^21. Stored numbers travel through these routines, so a value comes back as it was typed.
#include <QString>
#include <QStringView>

#include <charconv>

// Reads a number text: blanks around it, an optional sign, digits with at most one ".", an optional exponent ("e"
// or "E", an optional sign, digits). False for any other text and for a value beyond the range of a double (no
// infinity, no NaN, no hexadecimal form).
bool ReadNumberText(QStringView text, double &value);

// Room that WriteNumberText needs.
constexpr int NumberTextSize = 40;
// Writes the text of x (see above; "0" for both zeros; "inf", "-inf" and "nan" for the values that are no number)
// into out and answers its length.
int WriteNumberText(double x, char *out);
int WriteNumberText(float x, char *out);
QString NumberText(double x);
// The shortest text of x as the decimal m * 10^-scale, for amounts: nonzero, below 10^9 in magnitude, with at most
// four decimals (m then has no trailing zero unless scale is 0). False for every other number.
bool ShortDecimal(double x, qint64 &m, int &scale);
QString NumberText(float x);

// Whether two texts hold the same exact decimal ("1.50" and "1.5", "5e-05" and "0.00005", "-0" and "0"); a text
// that is no number is the same only as the same text.
bool SameNumberText(QStringView a, QStringView b);

// Whether the text is a number that reads into a double whose text holds the same decimal (ReadNumberText, then
// SameNumberText with NumberText of the value). A plain decimal of at most 15 digits always does, and is answered
// without the conversions.
bool ReadsBackAsWritten(QStringView text);

// QString::toDouble, read directly when the text is a plain decimal of digits, '-' and '.' only: the same number
// (correctly rounded) and the same refusal of anything else, without the conversions of the general reader.
inline double DecimalToDouble(const QString &text, bool *ok = nullptr)
{
    char buffer[64];
    const qsizetype n = text.size();
    bool plain = n > 0 && n < qsizetype(sizeof buffer);
    for (qsizetype i = 0; plain && i < n; ++i) {
        const char16_t c = text[i].unicode();
        plain = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
        buffer[i] = char(c);
    }
    if (!plain)
        return text.toDouble(ok);
    double x = 0;
    const auto [end, ec] = std::from_chars(buffer, buffer + n, x);
    const bool read = ec == std::errc() && end == buffer + n;
    if (ok)
        *ok = read;
    return read ? x : 0;
}
