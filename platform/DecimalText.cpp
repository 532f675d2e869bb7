#include "platform/DecimalText.h"

#include <cmath>
#include <string>
#include <type_traits>
#include <algorithm>

namespace {

// The parts of a number text: where its digits are (the point skipped) and its exponent.
struct NumberParts
{
    bool negative = false;
    qsizetype begin = 0, end = 0;   // the digits and the point, without sign and exponent
    qsizetype point = -1;           // position of the point, -1 when there is none
    qint64 exponent = 0;            // of the exponent part, capped far beyond any double
};

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool Parse(QStringView text, NumberParts &p, qsizetype &from, qsizetype &to)
{
    qsizetype i = 0, n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    while (n > i && text[n - 1].isSpace())
        --n;
    from = i;
    to = n;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        p.negative = text[i] == u'-';
        ++i;
    }
    p.begin = i;
    bool digits = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (IsDigit(c))
            digits = true;
        else if (c == u'.' && p.point < 0)
            p.point = i;
        else
            break;
    }
    p.end = i;
    if (!digits)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negative = false;
        if (i < n && (text[i] == u'-' || text[i] == u'+')) {
            negative = text[i] == u'-';
            ++i;
        }
        if (i == n)
            return false;
        for (; i < n && IsDigit(text[i].unicode()); ++i)
            p.exponent = std::min<qint64>(p.exponent * 10 + (text[i].unicode() - u'0'), 1000000000);
        if (negative)
            p.exponent = -p.exponent;
    }
    return i == n;
}

// The exact decimal of a number text: significant digits (no leading or trailing zeros) and the power of ten of
// the last one. Zero has no digits.
struct Exact
{
    bool negative = false;
    qsizetype first = 0, last = -1;     // positions in the text of the first and last significant digit
    qint64 scale = 0;                   // value = digits * 10^scale
};

bool ExactOf(QStringView text, Exact &x)
{
    NumberParts p;
    qsizetype from, to;
    if (!Parse(text, p, from, to))
        return false;
    x.negative = p.negative;
    qsizetype first = p.begin;
    while (first < p.end && (text[first] == u'0' || text[first] == u'.'))
        ++first;
    qsizetype last = p.end - 1;
    while (last >= first && (text[last] == u'0' || text[last] == u'.'))
        --last;
    if (last < first) {
        x.first = 0;
        x.last = -1;
        return true;
    }
    x.first = first;
    x.last = last;
    // The power of ten of the last digit: the digits between it and the point (or the end of the digits).
    const qsizetype point = p.point < 0 ? p.end : p.point;
    x.scale = p.exponent + (last < point ? point - last - 1 : -(last - point));
    return true;
}

qsizetype DigitCount(QStringView text, const Exact &x)
{
    qsizetype n = 0;
    for (qsizetype i = x.first; i <= x.last; ++i)
        n += text[i] != u'.';
    return n;
}

} // namespace

bool ShortDecimal(double x, qint64 &m, int &scale)
{
    // Below 10^9 in magnitude two texts with the same number of decimals (at most four) cannot read as one
    // double, so the decimal of the fewest decimals that reads back as x is its shortest text; it is found with a
    // multiplication and a division or a few.
    static constexpr double Powers[] = {1, 10, 100, 1000, 10000};
    if (!(std::fabs(x) < 1e9) || x == 0)
        return false;
    for (int t = 0; t < 5; ++t) {
        const double r = std::nearbyint(x * Powers[t]);
        if (r / Powers[t] == x) {
            m = qint64(r);
            scale = t;
            return true;
        }
    }
    return false;
}

namespace {

template<typename F>
int WriteShortest(F x, char *out)
{
    if (x == 0) {
        *out = '0';
        return 1;
    }
    if (!std::isfinite(x)) {
        const char *text = std::isnan(x) ? "nan" : x < 0 ? "-inf" : "inf";
        const int n = int(std::char_traits<char>::length(text));
        std::char_traits<char>::copy(out, text, size_t(n));
        return n;
    }
    if constexpr (std::is_same_v<F, double>) {
        qint64 m = 0;
        int t = 0;
        if (ShortDecimal(x, m, t)) {
            char digits[24];
            const int count = int(std::to_chars(digits, digits + sizeof digits, m < 0 ? -m : m).ptr - digits);
            char *p = out;
            if (m < 0)
                *p++ = '-';
            if (count <= t) {
                *p++ = '0';
                *p++ = '.';
                for (int i = count; i < t; ++i)
                    *p++ = '0';
                p = std::copy(digits, digits + count, p);
            } else {
                p = std::copy(digits, digits + count - t, p);
                if (t > 0) {
                    *p++ = '.';
                    p = std::copy(digits + count - t, digits + count, p);
                }
            }
            return int(p - out);
        }
    }
    // The shortest digits with their exponent ("-d.ddde+XX"), laid out in plain digits for ordinary magnitudes.
    // (The fixed form of to_chars would print every digit of the binary value of a large whole number.)
    char text[NumberTextSize];
    const int n = int(std::to_chars(text, text + sizeof text, x, std::chars_format::scientific).ptr - text);
    const F a = std::fabs(x);
    if (!(a >= F(1e-10) && a < F(1e21))) {
        std::char_traits<char>::copy(out, text, size_t(n));
        return n;
    }
    const int sign = x < 0 ? 1 : 0;
    int e = n - 1;
    while (text[e] != 'e')
        --e;
    int exponent = 0;
    for (int i = e + 2; i < n; ++i)
        exponent = exponent * 10 + (text[i] - '0');
    if (text[e + 1] == '-')
        exponent = -exponent;
    char digits[24];
    int count = 0;
    for (int i = sign; i < e; ++i)
        if (text[i] != '.')
            digits[count++] = text[i];
    char *p = out;
    if (sign)
        *p++ = '-';
    if (exponent < 0) {
        *p++ = '0';
        *p++ = '.';
        for (int i = 1; i < -exponent; ++i)
            *p++ = '0';
        for (int i = 0; i < count; ++i)
            *p++ = digits[i];
    } else {
        for (int i = 0; i <= exponent; ++i)
            *p++ = i < count ? digits[i] : '0';
        if (count > exponent + 1) {
            *p++ = '.';
            for (int i = exponent + 1; i < count; ++i)
                *p++ = digits[i];
        }
    }
    return int(p - out);
}

} // namespace

bool ReadNumberText(QStringView text, double &value)
{
    NumberParts p;
    qsizetype from, to;
    if (!Parse(text, p, from, to))
        return false;
    // from_chars takes no "+": the text from the digits on, with the sign put back.
    char small[64];
    std::string large;
    char *buffer = small;
    const qsizetype n = to - p.begin + 1;
    if (n > qsizetype(sizeof small)) {
        large.resize(size_t(n));
        buffer = large.data();
    }
    qsizetype k = 0;
    if (p.negative)
        buffer[k++] = '-';
    for (qsizetype i = p.begin; i < to; ++i)
        buffer[k++] = char(text[i].unicode());
    double x = 0;
    const auto [end, ec] = std::from_chars(buffer, buffer + k, x, std::chars_format::general);
    if (ec != std::errc() || end != buffer + k || !std::isfinite(x))
        return false;
    value = x + 0.0;        // -0 reads as 0
    return true;
}

int WriteNumberText(double x, char *out)
{
    return WriteShortest(x, out);
}

int WriteNumberText(float x, char *out)
{
    return WriteShortest(x, out);
}

QString NumberText(double x)
{
    char buffer[NumberTextSize];
    return QString::fromLatin1(buffer, WriteNumberText(x, buffer));
}

QString NumberText(float x)
{
    char buffer[NumberTextSize];
    return QString::fromLatin1(buffer, WriteNumberText(x, buffer));
}

bool SameNumberText(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    Exact x, y;
    if (!ExactOf(a, x) || !ExactOf(b, y))
        return false;
    const bool zeroX = x.last < x.first, zeroY = y.last < y.first;
    if (zeroX || zeroY)
        return zeroX && zeroY;
    if (x.negative != y.negative || x.scale != y.scale || DigitCount(a, x) != DigitCount(b, y))
        return false;
    for (qsizetype i = x.first, j = y.first; i <= x.last && j <= y.last; ++i, ++j) {
        if (a[i] == u'.')
            ++i;
        if (b[j] == u'.')
            ++j;
        if (a[i] != b[j])
            return false;
    }
    return true;
}

bool ReadsBackAsWritten(QStringView text)
{
    // [-]digits[.digits] of at most 15 digits: a double tells every decimal of 15 significant digits apart, so
    // the shortest text of the nearest double is that decimal (its magnitude lies well inside the normal range).
    qsizetype i = !text.isEmpty() && text[0] == u'-' ? 1 : 0;
    int digits = 0, point = -1;
    bool plain = i < text.size();
    for (; plain && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.' && point < 0 && digits > 0)
            point = digits;
        else
            plain = false;
    }
    if (plain && digits <= 15 && digits > point)
        return true;
    double x = 0;
    return ReadNumberText(text, x) && SameNumberText(text, NumberText(x));
}
