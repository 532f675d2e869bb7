#pragma once
// The helpers the IView fill and its print writer share: texts read into exact decimals, rounding, fixed and cut
// (digit-grouped) texts written from the decimal itself, the tests of a column's type and of a flag, and where a
// text wrapped to a column's width is cut.
#include "expr/EvalNumbers.h"
#include "foundation/CurrentValues.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/TextMeasurer.h"
#include "query/uKorvexQuery.h"

#include <QVarLengthArray>

#include <algorithm>

namespace FillHelpers {

using Number = EvalNumbers::Decimal;

inline bool IsNumberType(const TColData &c)
{
    return c.TypeLetter() == u'n';
}

// A cell or value text as a number: blanks around it ignored, empty as 0; false (and 0) for no number.
inline bool ReadNumber(QStringView text, Number &n)
{
    if (EvalNumbers::ReadDecimal(text, n))
        return true;
    n = Number{};
    return false;
}

inline Number NumberOf(QStringView text)
{
    Number n;
    ReadNumber(text, n);
    return n;
}

inline bool IsZero(const Number &n)
{
    return n.exact ? n.m == 0 : n.d == 0;
}

inline QString NumberText(const Number &n)
{
    return EvalNumbers::DecimalText(n);
}

inline qint64 Pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Rounded half away from zero to d decimals.
inline Number Rounded(const Number &x, int d)
{
    d = std::max(d, 0);
    if (!x.exact)
        return EvalNumbers::FromDouble(RoundDecimals(d, x.d));
    if (x.scale <= d)
        return x;
    const qint64 p = Pow10(x.scale - d);
    const qint64 a = x.m < 0 ? -x.m : x.m;
    qint64 q = a / p;
    if ((a % p) * 2 >= p)
        ++q;
    return Number{x.m < 0 ? -q : q, qint8(d), true, 0};
}

// The digits of |m|, with zeros before them up to scale + 1 digits when scale > 0, split into the whole digits and
// the scale digits after them. They are written from the last one back and end at End, before room that copies
// of whole words may read into.
struct Digits
{
    static constexpr int End = 40;
    char16_t Text[48];
    int First = End; // where the digits start
    int Size = 0;
    int Whole = 0;
    const char16_t *begin() const { return Text + First; }
};

inline Digits SplitDigits(qint64 m, int scale)
{
    // Two digits at a time, from the last.
    static constexpr char Pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
    Digits d;
    quint64 a = m < 0 ? 0 - quint64(m) : quint64(m);
    int at = Digits::End;
    while (a >= 100) {
        const unsigned r = unsigned(a % 100);
        a /= 100;
        d.Text[--at] = char16_t(Pairs[2 * r + 1]);
        d.Text[--at] = char16_t(Pairs[2 * r]);
    }
    if (a >= 10) {
        d.Text[--at] = char16_t(Pairs[2 * a + 1]);
        d.Text[--at] = char16_t(Pairs[2 * a]);
    } else {
        d.Text[--at] = char16_t(u'0' + a);
    }
    // Zeros before them up to scale + 1 digits (scale is at most 18 for an exact number).
    const int n = Digits::End - at;
    for (int pad = scale > 0 && n <= scale ? scale - n + 1 : 0; pad > 0; --pad)
        d.Text[--at] = u'0';
    d.First = at;
    d.Size = Digits::End - at;
    d.Whole = d.Size - std::max(scale, 0);
    return d;
}

// Fixed notation with exactly d decimals (rounded); read, when given, is set to the number the text reads as.
inline QString FixedText(const Number &x, int d, Number *read = nullptr)
{
    d = std::max(d, 0);
    if (!x.exact) {
        QString text = QString::number(x.d, 'f', d);
        if (read)
            *read = NumberOf(text);
        return text;
    }
    const Number r = Rounded(x, d);
    bool parse = read != nullptr;
    if (read) {
        // The digits of the text with d decimals, as reading them keeps them while they have at most 15.
        constexpr qint64 Digits15 = 1000000000000000;
        const qint64 p = d <= 18 ? Pow10(d - r.scale) : 0;
        const qint64 a = r.m < 0 ? -r.m : r.m;
        if (p > 0 && a < Digits15 / p) {
            *read = Number{r.m * p, qint8(d), true, 0};
            parse = false;
        }
    }
    const Digits digits = SplitDigits(r.m, r.scale);
    const bool negative = r.m < 0;
    QString out(qsizetype(negative) + digits.Whole + (d > 0 ? 1 + d : 0), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    if (negative)
        *o++ = u'-';
    o = std::copy(digits.begin(), digits.begin() + digits.Whole, o);
    if (d > 0) {
        *o++ = u'.';
        o = std::copy(digits.begin() + digits.Whole, digits.begin() + digits.Size, o);
        std::fill(o, o + (d - (digits.Size - digits.Whole)), u'0');
    }
    if (parse)
        *read = NumberOf(out);
    return out;
}

// The number FixedText(x, d) reads as, when it is found without writing the text: x exact and the rounded
// digits at most 15. False when only the text tells.
inline bool FixedNumber(const Number &x, int d, Number &read)
{
    d = std::max(d, 0);
    if (!x.exact || d > 18)
        return false;
    const Number r = Rounded(x, d);
    constexpr qint64 Digits15 = 1000000000000000;
    const qint64 p = Pow10(d - r.scale);
    const qint64 a = r.m < 0 ? -r.m : r.m;
    if (p <= 0 || a >= Digits15 / p)
        return false;
    read = Number{r.m * p, qint8(d), true, 0};
    return true;
}

inline Number Divided(const Number &x, int factor)
{
    return EvalNumbers::Divide(x, Number::Whole(factor));
}

// FormatNumber of the number's text, written from the number itself into out: cut (never rounded) to the decimals.
// False (out untouched) for a number only its text can be cut from. Written a character at a time: the texts are
// a few characters long, too short for a call to a copy to pay.
using CutText = QVarLengthArray<char16_t, 64>;
inline bool CutDigits(const Number &x, int decimals, bool comma, CutText &out)
{
    constexpr qint64 Exact = qint64(1) << 53;
    if (!x.exact || x.m >= Exact || x.m <= -Exact)
        return false;
    const Digits digits = SplitDigits(x.m, x.scale);
    const char16_t *text = digits.begin();
    const char16_t *fraction = text + digits.Whole;
    // The general text drops trailing zeros of the fraction; a whole number has no point.
    int kept = digits.Size - digits.Whole;
    while (kept > 0 && fraction[kept - 1] == u'0')
        --kept;
    const int shown = decimals > 0 ? decimals : kept;
    const int copied = std::min(kept, shown);
    // Digit groups: the last three whole digits, groups of three (or two in the Indian grouping) before them. A
    // comma goes before whole digit p (1 <= p <= rest) when rest - p is a multiple of the group.
    const int whole = digits.Whole;
    const int group = Current().Millions ? 3 : 2;
    const bool grouped = comma && whole > 3;
    const int rest = whole - 3;
    const int commas = grouped ? (rest + group - 1) / group : 0;
    const bool negative = x.m < 0;
    out.resize(qsizetype(negative) + whole + commas + (shown > 0 ? 1 + shown : 0));
    char16_t *o = out.data();
    if (negative)
        *o++ = u'-';
    int nextComma = grouped ? (rest % group == 0 ? group : rest % group) : whole;
    for (int p = 0; p < whole; ++p) {
        if (p == nextComma) {
            *o++ = u',';
            nextComma = nextComma < rest ? nextComma + group : whole;
        }
        *o++ = text[p];
    }
    if (shown > 0) {
        *o++ = u'.';
        for (int k = 0; k < shown; ++k)
            *o++ = k < copied ? fraction[k] : u'0';
    }
    return true;
}

// CutDigits as a text.
inline QString CutNumber(const Number &x, int decimals, bool comma)
{
    CutText out;
    if (!CutDigits(x, decimals, comma, out))
        return TKorvexQuery::FormatNumber(NumberText(x), decimals, comma);
    return QStringView(out.data(), out.size()).toString();
}

// Whether the text reads as the number zero once its digit separators are taken out.
inline bool IsZeroText(const QString &text)
{
    Number n;
    return EvalNumbers::ReadDecimal(StripSeparators(text), n) && IsZero(n);
}

// A flag of the definition or a variable set to "F" (any case).
inline bool IsOff(const QString &flag)
{
    return flag.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0;
}

// How many characters from the start of the text are narrower together than limit.
inline qsizetype FittingPrefix(QStringView text, const TextMeasurer::Font &font, qreal limit)
{
    qsizetype fit = 0;
    qreal w = 0;
    while (fit < text.size() && w + font.Width(text[fit]) < limit)
        w += font.Width(text[fit++]);
    return fit;
}

// Where a wrapped line ends: after the last blank, comma or point of the first from characters (one of them past
// the first character), else otherwise.
inline qsizetype LineCut(QStringView text, qsizetype from, qsizetype otherwise)
{
    for (qsizetype p = from; p >= 2; --p) {
        const QChar ch = text[p - 1];
        if (ch == u' ' || ch == u',' || ch == u'.')
            return p;
    }
    return otherwise;
}

} // namespace FillHelpers
