#include "expr/EvalNumbers.h"

#include "foundation/uGeneralFunctions.h"

#include <QByteArray>

#include <bit>
#include <charconv>
#include <cmath>
#include <string>

namespace EvalNumbers {

namespace {
constexpr double ExactLimit = 9007199254740992.0;   // 2^53
constexpr qint64 Digits14 = 100000000000000;         // 10^14
constexpr qint64 Digits15 = 1000000000000000;        // 10^15
constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool IsNumberChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E';
}

bool IsWhole(double x)
{
    return std::fabs(x) < ExactLimit && x == double(qint64(x));
}

// |x| rounded to 15 significant digits as FloatToText rounds (on the exact value, halfway cases away from zero):
// |x| is close to m * 10^-k with 10^14 <= m <= 10^15. The product |x| * 10^k is taken exactly (with its FMA
// remainder), so the rounding is decided on the exact value. False for magnitudes beyond the exact powers of ten;
// those go through Qt's own conversion.
bool Round15(double x, qint64 &m, int &k)
{
    const double a = std::fabs(x);
    if (!(a >= 1e-8 && a < 1e15))
        return false;
    // Decimal exponent from the binary one, corrected against the powers of ten (the loop below checks it).
    const int exponent2 = int((std::bit_cast<quint64>(a) >> 52) & 0x7ff) - 1023;
    const double estimate = exponent2 * 0.30102999566398120;
    int e = int(estimate);
    if (double(e) > estimate)
        --e;        // floor for negative exponents
    if (e + 1 >= 0 && e + 1 <= 22 && a >= Pow10[e + 1])
        ++e;
    for (int attempt = 0; attempt < 3; ++attempt) {
        k = 14 - e;
        if (k < 0 || k > 22)
            return false;
        const double p = Pow10[k];
        const double product = a * p;
        const double remainder = std::fma(a, p, -product);     // a * p == product + remainder exactly
        const double nearest = double(qint64(product + 0.5));  // exact: product < 2^52, so + 0.5 is exact
        const double fraction = product - nearest;             // exact, in (-0.5, 0.5]
        double rounded = nearest;
        if (remainder >= 0.5 - fraction)
            rounded += 1;       // above the half, or exactly on it: away from zero
        else if (remainder < -0.5 - fraction)
            rounded -= 1;
        m = qint64(rounded);
        if (m < Digits14)
            --e;        // fewer than 15 digits at this scale
        else if (m > Digits15)
            ++e;
        else
            return true;
    }
    return false;
}

double Through15Slow(double x)
{
    const QByteArray text = QByteArray::number(x, 'g', 15);
    double value = x;
    std::from_chars(text.constData(), text.constData() + text.size(), value, std::chars_format::general);
    return value;
}

// Writes m * 10^-k in the form of printf's "%.15g": fixed notation for decimal exponents from -5 to 14, else
// d.ddde+XX; no trailing zeros.
int WriteGeneral(bool negative, qint64 m, int k, char *out)
{
    char digits[20];
    int n = int(std::to_chars(digits, digits + sizeof digits, m).ptr - digits);
    const int exponent = n - 1 - k;             // decimal exponent of the first digit
    while (n > 1 && digits[n - 1] == '0')
        --n;
    char *p = out;
    if (negative)
        *p++ = '-';
    if (exponent < -4 || exponent >= 15) {
        *p++ = digits[0];
        if (n > 1) {
            *p++ = '.';
            for (int i = 1; i < n; ++i)
                *p++ = digits[i];
        }
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            *p++ = '0';
        p = std::to_chars(p, p + 4, magnitude).ptr;
    } else if (exponent >= 0) {
        for (int i = 0; i <= exponent; ++i)
            *p++ = i < n ? digits[i] : '0';
        if (n > exponent + 1) {
            *p++ = '.';
            for (int i = exponent + 1; i < n; ++i)
                *p++ = digits[i];
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        for (int i = 0; i < -exponent - 1; ++i)
            *p++ = '0';
        for (int i = 0; i < n; ++i)
            *p++ = digits[i];
    }
    return int(p - out);
}
} // namespace

bool ReadOperand(QStringView text, double &value)
{
    text = text.trimmed();
    if (text.isEmpty() || IsNullText(text)) {
        value = 0;
        return true;
    }
    // A leading "+" is allowed; from_chars takes only "-".
    if (text.front() == u'+') {
        text = text.mid(1);
        if (text.isEmpty() || text.front() == u'-' || text.front() == u'+')
            return false;
    }
    char small[64];
    std::string large;
    char *buffer = small;
    if (text.size() >= qsizetype(sizeof small)) {
        large.resize(size_t(text.size()));
        buffer = large.data();
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!IsNumberChar(c))
            return false;      // also keeps out "inf", "nan" and hexadecimal forms
        buffer[i] = char(c);
    }
    const char *end = buffer + text.size();
    const auto [ptr, ec] = std::from_chars(buffer, end, value, std::chars_format::general);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

double ThroughText(double x)
{
    if (IsWhole(x))
        return x + 0.0;     // also turns -0 into 0, as its text "0" reads back
    qint64 m = 0;
    int k = 0;
    if (!Round15(x, m, k))
        return Through15Slow(x);
    const double value = double(m) / Pow10[k];      // both exact: the quotient is the nearest double
    return x < 0 ? -value : value;
}

QString GeneralText(double x)
{
    char buffer[40];
    int length = 0;
    qint64 m = 0;
    int k = 0;
    if (IsWhole(x))
        length = int(std::to_chars(buffer, buffer + sizeof buffer, qint64(x)).ptr - buffer);
    else if (Round15(x, m, k))
        length = WriteGeneral(x < 0, m, k, buffer);
    else
        return QString::number(x, 'g', 15);
    return QString::fromLatin1(buffer, length);
}

} // namespace EvalNumbers
