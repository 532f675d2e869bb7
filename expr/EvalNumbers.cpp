#include "expr/EvalNumbers.h"

#include "foundation/uGeneralFunctions.h"

#include <QByteArray>

#include <algorithm>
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

// ---------------------------------------------------------------------------------------------------------------
// Exact decimals

namespace {
constexpr int MaxScale = 18;
constexpr qint64 Pow10i[] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL,
                             1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL,
                             100000000000000LL, 1000000000000000LL, 10000000000000000LL, 100000000000000000LL,
                             1000000000000000000LL};
constexpr qint64 Limit18 = 1000000000000000000LL;     // 10^18
constexpr qint64 ExactWhole = 9007199254740992LL;     // 2^53

using Wide = __int128;

int DigitCount(Wide v)
{
    if (v < 0)
        v = -v;
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

Decimal Inexact(double x)
{
    Decimal r;
    r.exact = false;
    r.d = x;
    return r;
}

// Drops trailing zeros of the fraction, eight, four, two and one at a time.
void StripZeros(qint64 &m, int &scale)
{
    if (m == 0) {
        scale = 0;
        return;
    }
    // An odd mantissa ends in no zero, as a rounded quotient often does.
    if (m & 1)
        return;
    while (scale >= 8 && m % 100000000 == 0) {
        m /= 100000000;
        scale -= 8;
    }
    if (scale >= 4 && m % 10000 == 0) {
        m /= 10000;
        scale -= 4;
    }
    if (scale >= 2 && m % 100 == 0) {
        m /= 100;
        scale -= 2;
    }
    if (scale >= 1 && m % 10 == 0) {
        m /= 10;
        scale -= 1;
    }
}

// The digits of a magnitude (1 for 0): from its bit width, the digits less one or exactly, and one comparison.
int DigitCount64(qint64 magnitude)
{
    const int bits = 64 - std::countl_zero(quint64(magnitude) | 1);
    const int t = (bits * 1233) >> 12;             // 1233 / 4096 just above log10(2)
    return std::max(1, t + (magnitude >= Pow10i[t] ? 1 : 0));
}

// m * 10^-scale after the 15-digit step, as an exact decimal when it fits, else as a float.
Decimal NormaliseWide(Wide m, int scale);

Decimal Normalise(Wide wide, int scale)
{
    // The usual case fits 64 bits, where no 128-bit division is needed.
    if (wide <= -Wide(Limit18) || wide >= Wide(Limit18))
        return NormaliseWide(wide, scale);
    qint64 m = qint64(wide);
    // Up to 15 digits there is nothing to round: trailing zeros may stay, the text drops them.
    if (m > -Digits15 && m < Digits15 && scale <= MaxScale && (scale > 0 || (m > -ExactWhole && m < ExactWhole)))
        return Decimal{m, qint8(scale), true, 0};
    StripZeros(m, scale);
    const qint64 magnitude = m < 0 ? -m : m;
    if (scale == 0 && magnitude < ExactWhole)
        return Decimal{m, 0, true, 0};
    const int digits = DigitCount64(magnitude);
    if (digits > 15) {
        const int drop = digits - 15;
        if (drop > scale)
            return NormaliseWide(m, scale);
        const qint64 p = Pow10i[drop];
        // The usual drops by constants, which need no division instruction.
        const qint64 q = drop == 1 ? magnitude / 10 : drop == 2 ? magnitude / 100 : drop == 3 ? magnitude / 1000
                                                                                              : magnitude / p;
        const qint64 rounded = (magnitude - q * p) * 2 >= p ? q + 1 : q;       // halfway away from zero
        m = m < 0 ? -rounded : rounded;
        scale -= drop;
        StripZeros(m, scale);
    }
    if (scale > MaxScale)
        return NormaliseWide(m, scale);
    return Decimal{m, qint8(scale), true, 0};
}

// The double nearest to m * 10^exponent, m of at most 16 digits: both factors are exact, so the one product or
// quotient is rounded once; beyond the exact powers of ten the text "<m>e<exponent>" is read.
double NearestDouble(qint64 m, int exponent)
{
    if (exponent >= 0 && exponent <= 22)
        return double(m) * Pow10[exponent];
    if (exponent < 0 && exponent >= -22)
        return double(m) / Pow10[-exponent];
    char text[48];
    char *end = std::to_chars(text, text + 24, m).ptr;
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, exponent).ptr;
    double x = 0;
    std::from_chars(text, end, x, std::chars_format::general);
    return x;
}

Decimal NormaliseWide(Wide m, int scale)
{
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
    const Wide magnitude = m < 0 ? -m : m;
    if (!(scale == 0 && magnitude < ExactWhole)) {
        const int digits = DigitCount(m);
        if (digits > 15) {
            // Rounded once, on the exact decimal, to 15 significant digits.
            const int drop = digits - 15;
            Wide p = 1;
            for (int i = 0; i < drop; ++i)
                p *= 10;
            const Wide q = magnitude / p;
            const Wide rest = magnitude % p;
            const Wide rounded = rest * 2 >= p ? q + 1 : q;       // halfway away from zero
            m = m < 0 ? -rounded : rounded;
            scale -= drop;
            if (scale < 0) {
                // A whole number of more than 15 digits: exact when it stays below 2^53, else the double of its
                // 15 digits.
                Wide whole = rounded;
                for (int i = 0; i < -scale && whole < Wide(ExactWhole); ++i)
                    whole *= 10;
                if (whole < Wide(ExactWhole))
                    return Decimal::Whole(qint64(m < 0 ? -whole : whole));
                return Inexact(NearestDouble(qint64(m), -scale));
            }
            while (scale > 0 && m % 10 == 0) {
                m /= 10;
                --scale;
            }
        }
    }
    if (scale > MaxScale || m >= Limit18 || m <= -Limit18)
        return Inexact(NearestDouble(qint64(m), -scale));
    Decimal r;
    r.m = qint64(m);
    r.scale = qint8(scale);
    return r;
}

// Both at the larger scale (at most 18 digits times 10^18: within 128 bits).
void Align(const Decimal &a, const Decimal &b, Wide &x, Wide &y, int &scale)
{
    scale = std::max(a.scale, b.scale);
    x = Wide(a.m) * Pow10i[scale - a.scale];
    y = Wide(b.m) * Pow10i[scale - b.scale];
}
} // namespace

double Decimal::ToDouble() const
{
    if (!exact)
        return d;
    return double(m) / Pow10[scale];
}

Decimal FromDouble(double x)
{
    if (!std::isfinite(x))
        throw EConvertError(QStringLiteral("Floating point overflow"));
    if (IsWhole(x))
        return Decimal::Whole(qint64(x));
    qint64 m = 0;
    int k = 0;
    if (Round15(x, m, k) && k >= 0 && k <= MaxScale)
        return Normalise(x < 0 ? -Wide(m) : Wide(m), k);
    return Inexact(ThroughText(x));
}

bool ReadDecimal(QStringView text, Decimal &value)
{
    // The usual operand, digits with an optional sign and point, is read exactly; everything else as ReadOperand
    // reads it.
    qsizetype i = 0;
    qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    while (n > i && text[n - 1].isSpace())
        --n;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 m = 0;
    int digits = 0;
    int significant = 0;
    int scale = 0;
    bool point = false;
    bool plain = i < n;
    for (qsizetype j = i; j < n && plain; ++j) {
        const char16_t c = text[j].unicode();
        if (c >= u'0' && c <= u'9') {
            ++digits;
            if (point)
                ++scale;
            if (significant > 0 || c != u'0')
                ++significant;
            if (significant > 18 || scale > MaxScale)
                plain = false;
            else
                m = m * 10 + (c - u'0');
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            plain = false;
        }
    }
    if (plain && digits > 0) {
        value = Normalise(negative ? -Wide(m) : Wide(m), scale);
        return true;
    }
    double x = 0;
    if (!ReadOperand(text, x))
        return false;
    value = FromDouble(x);
    return true;
}

Decimal Add(const Decimal &a, const Decimal &b)
{
    if (!a.exact || !b.exact)
        return FromDouble(a.ToDouble() + b.ToDouble());
    if (a.scale == b.scale) {
        // The usual sum of amounts, within 15 digits, is what Normalise keeps as it is.
        qint64 sum = 0;
        if (!__builtin_add_overflow(a.m, b.m, &sum) && sum > -Digits15 && sum < Digits15 && a.scale <= MaxScale)
            return Decimal{sum, a.scale, true, 0};
        return Normalise(Wide(a.m) + b.m, a.scale);
    }
    Wide x, y;
    int scale;
    Align(a, b, x, y, scale);
    return Normalise(x + y, scale);
}

Decimal Subtract(const Decimal &a, const Decimal &b)
{
    if (!a.exact || !b.exact)
        return FromDouble(a.ToDouble() - b.ToDouble());
    if (a.scale == b.scale)
        return Normalise(Wide(a.m) - b.m, a.scale);
    Wide x, y;
    int scale;
    Align(a, b, x, y, scale);
    return Normalise(x - y, scale);
}

Decimal Multiply(const Decimal &a, const Decimal &b)
{
    if (!a.exact || !b.exact)
        return FromDouble(a.ToDouble() * b.ToDouble());
    return Normalise(Wide(a.m) * Wide(b.m), a.scale + b.scale);
}

namespace {

// The quotient ma / mb (a divisor of at most four digits, ma of at most 15 + its digits) rounded to 15 significant
// digits, halfway away from zero, at 10^-(its scale + shift), in one 64-bit division: the short path of Divide. False
// when the quotient ends within those 15 digits or its scale falls outside 0..MaxScale: those go the general way.
bool RoundedQuotient(qint64 ma, qint64 mb, int da, int db, int shift, Decimal &out)
{
    const int k = 15 + db - da;                    // the quotient of ma * 10^k has 15 or 16 digits
    const quint64 n = quint64(ma) * quint64(Pow10i[k]);   // below 10^(15 + db), at most 10^19
    const quint64 d = quint64(mb);
    quint64 q = n / d;
    quint64 rest = n - q * d;                      // the rest of the quotient is rest / divisor
    quint64 divisor = d;
    int scale = k + shift;
    if (q >= quint64(Digits15)) {
        rest += (q % 10) * d;
        divisor = 10 * d;
        q /= 10;
        --scale;
    }
    if (rest == 0)
        return false;
    if (2 * rest >= divisor)
        ++q;
    qint64 m = qint64(q);
    StripZeros(m, scale);
    if (scale < 0 || scale > MaxScale)
        return false;
    out = Decimal{m, qint8(scale), true, 0};
    return true;
}

} // namespace

Decimal Divide(const Decimal &a, const Decimal &b)
{
    Decimal quotient;
    if (ShortQuotient(a, b, quotient))
        return quotient;
    return LongQuotient(a, b);
}

Decimal LongQuotient(const Decimal &a, const Decimal &b)
{
    if (b.exact ? b.m == 0 : b.d == 0)
        return Decimal::Whole(0);
    if (a.exact && b.exact) {
        // The quotient of the mantissas to at least 16 digits, with a last digit 1 standing for a remainder, so
        // that the 15-digit step rounds the exact quotient.
        const qint64 ma = a.m < 0 ? -a.m : a.m;
        const qint64 mb = b.m < 0 ? -b.m : b.m;
        const int da = DigitCount64(ma), db = DigitCount64(mb);
        const int k = std::max(0, 16 + db - da);
        int scale = k + a.scale - b.scale;
        if (ma == 0)
            return Decimal::Whole(0);
        Decimal quick;
        if (scale >= 0 && db <= 4 && da <= 15 + db && RoundedQuotient(ma, mb, da, db, a.scale - b.scale, quick)) {
            if ((a.m < 0) != (b.m < 0))
                quick.m = -quick.m;
            return quick;
        }
        if (scale >= 0) {
            const unsigned __int128 n = k <= 18 ? (unsigned __int128)ma * quint64(Pow10i[k])
                                                : (unsigned __int128)ma * quint64(Pow10i[18]) * quint64(Pow10i[k - 18]);
            Wide q;
            bool remainder;
#if defined(__x86_64__)
            // The quotient has at most 18 digits, so one 128-by-64-bit division gives it.
            quint64 q64;
            quint64 r64;
            asm("divq %4" : "=a"(q64), "=d"(r64) : "a"(quint64(n)), "d"(quint64(n >> 64)), "rm"(quint64(mb)));
            q = Wide(q64);
            remainder = r64 != 0;
#else
            q = Wide(n / quint64(mb));
            remainder = n % quint64(mb) != 0;
#endif
            if (remainder) {
                q = q * 10 + 1;
                ++scale;
            }
            return Normalise((a.m < 0) != (b.m < 0) ? -q : q, scale);
        }
    }
    return FromDouble(a.ToDouble() / b.ToDouble());
}

int Compare(const Decimal &a, const Decimal &b)
{
    if (!a.exact || !b.exact) {
        const double x = a.ToDouble();
        const double y = b.ToDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.scale == b.scale)
        return a.m < b.m ? -1 : a.m > b.m ? 1 : 0;
    Wide x, y;
    int scale;
    Align(a, b, x, y, scale);
    return x < y ? -1 : x > y ? 1 : 0;
}

int WriteDecimal(const Decimal &x, char *out)
{
    if (!x.exact) {
        const QString text = GeneralText(x.d);
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = char(text[i].unicode());
        return int(text.size());
    }
    if (x.scale == 0 || x.m == 0)
        return int(std::to_chars(out, out + 24, x.scale == 0 ? x.m : 0).ptr - out);
    const qint64 magnitude = x.m < 0 ? -x.m : x.m;
    return WriteGeneral(x.m < 0, magnitude, x.scale, out);
}

int WriteFixed(const Decimal &x, int decimals, char *out)
{
    char digits[24];
    const quint64 magnitude = x.m < 0 ? 0 - quint64(x.m) : quint64(x.m);
    const int n = int(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
    const int whole = n - x.scale;
    char *p = out;
    if (x.m < 0)
        *p++ = '-';
    if (whole <= 0)
        *p++ = '0';
    else
        p = std::copy(digits, digits + whole, p);
    if (decimals > 0) {
        *p++ = '.';
        p = std::fill_n(p, std::max(-whole, 0), '0');
        p = std::copy(digits + std::max(whole, 0), digits + n, p);
        p = std::fill_n(p, decimals - x.scale, '0');
    }
    return int(p - out);
}

QString DecimalText(const Decimal &x)
{
    char buffer[48];
    return QString::fromLatin1(buffer, WriteDecimal(x, buffer));
}

} // namespace EvalNumbers
