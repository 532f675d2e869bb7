/*
 * Turns numeric amounts into English words by formatting the amount once as fixed-decimal text and
 * wording the digits on either side of the point separately. NumberToWords does the basic work on
 * up to nine digits; NumberToWordsIntl splits a larger value into groups of three digits and hands
 * each to it. The two amount functions choose the grouping through WholeWords, leave out a part
 * that comes out blank, and append " only". The current values' Millions flag is read during the
 * call, so the same amount can be worded differently after it changes.
 */
#include "expr/AmountInWords.h"

#include "foundation/CurrentValues.h"
#include "foundation/uGeneralFunctions.h"
#include "platform/Exception.h"

#include <cmath>

namespace {

// Indexed by the value itself. Entry 0 is empty so that a zero adds nothing, and the trailing
// blanks let words be joined without separators.
const char *const Units[] = {"",         "One ",      "Two ",       "Three ",    "Four ",
                             "Five ",    "Six ",      "Seven ",     "Eight ",    "Nine ",
                             "Ten ",     "Eleven ",   "Twelve ",    "Thirteen ", "Fourteen ",
                             "Fifteen ", "Sixteen ",  "Seventeen ", "Eighteen ", "Nineteen "};
const char *const Tens[] = {"",       "Ten ",   "Twenty ",  "Thirty ", "Forty ",
                            "Fifty ", "Sixty ", "Seventy ", "Eighty ", "Ninety "};

// Nine digits end at a two-digit crore group, and fifteen at a three-digit trillion group, so no
// group outgrows what NumberToWords accepts.
constexpr qint64 IndianLimit = 999999999;
constexpr qint64 IntlLimit = 999999999999999;

[[noreturn]] void TooLarge()
{
    throw Exception(QStringLiteral("Amount too large to write in words"));
}

// The amount rounded to the decimals, as "<whole digits>.<fraction digits>" (no "." with 0 decimals).
QString FixedText(double amount, int decimals)
{
    return QString::number(RoundDecimals(decimals, amount), 'f', decimals);
}

// Digits too long for a 64-bit integer fail the conversion and are reported as too large, just
// like a value above the limit.
qint64 WholeValue(QStringView digits, qint64 limit)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok || value > limit)
        TooLarge();
    return value;
}

QString WholeWords(QStringView digits, bool international)
{
    if (international)
        return NumberToWordsIntl(WholeValue(digits, IntlLimit));
    return NumberToWords(QString::number(WholeValue(digits, IndianLimit)));
}

} // namespace

QString NumberToWords(QStringView digits)
{
    // Leading zeros would shift nothing but count toward the nine-digit limit; "005" becomes "5",
    // while a lone "0" stays and gives no words.
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    if (digits.size() > 9)
        TooLarge();
    const qsizetype length = digits.size();
    QString words;
    bool afterHundreds = false;     // the last non-empty group was the hundreds digit
    // For "1234567" the groups are 12 (left 7, Lakhs), 34 (left 5, Thousand), 5 (left 3, Hundred)
    // and 67 (left 2).
    for (qsizetype i = 0; i < length;) {
        const qsizetype left = length - i;      // digits still to read, the current group included
        // Groups are aligned from the right: the last two digits, the hundreds digit, then pairs.
        const qsizetype size = left == 3 ? 1 : left <= 2 ? left : (left % 2 == 1 ? 2 : 1);
        int v = 0;
        for (qsizetype k = 0; k < size; ++k) {
            const char16_t c = digits[i + k].unicode();
            if (c < u'0' || c > u'9')
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(digits.toString()));
            v = v * 10 + (c - u'0');
        }
        i += size;
        // Skipping a zero group also skips its scale word and leaves afterHundreds as it was, so
        // "1005" gives "One Thousand Five " without "and".
        if (v == 0)
            continue;
        if (left <= 2 && afterHundreds && !Current().Millions)
            words += QStringLiteral(" and ");
        words += QLatin1String(v < 20 ? Units[v] : Tens[v / 10]);
        if (v >= 20 && v % 10 != 0)
            words += QLatin1String(Units[v % 10]);
        // left was taken before i advanced, so it still gives the position of the group just
        // worded.
        if (left == 3)
            words += QStringLiteral("Hundred ");
        else if (left == 4 || left == 5)
            words += QStringLiteral("Thousand ");
        else if (left >= 6)
            words += QLatin1String(left <= 7 ? "Lakh" : "Crore") + QLatin1String(v == 1 ? " " : "s ");
        afterHundreds = left == 3;
    }
    return words;
}

QString NumberToWordsIntl(qint64 value)
{
    if (value < 0 || value > IntlLimit)
        TooLarge();
    // Largest scale first, because each pass takes its group off value and leaves the remainder
    // for the next.
    static const struct
    {
        qint64 scale;
        const char *name;
    } scales[] = {{1000000000000, "Trillion"}, {1000000000, "Billion"}, {1000000, "Million"}, {1000, "Thousand"}};
    QString words;
    for (const auto &s : scales) {
        // A whole group of 0 still adds its leading blank, as the printed layout has always had.
        if (double(value) / double(s.scale) > 0) {
            const qint64 g = value / s.scale;
            value -= g * s.scale;
            words += u' ' + NumberToWords(QString::number(g));
            if (g != 0) {
                // The scale word takes either an "s" or a blank, never both: 2000000 gives
                // "Millions", 1000000 "Million ", and thousands stay singular.
                words += u' ' + QLatin1String(s.name);
                words += g != 1 && s.scale != 1000 ? QStringLiteral("s") : QStringLiteral(" ");
            }
        }
    }
    return words + u' ' + NumberToWords(QString::number(value));
}

QString AmountInWords(double amount)
{
    if (amount < 0) {
        const QString words = AmountInWords(-amount);
        return words.isEmpty() ? words : QStringLiteral("Minus ") + words;
    }
    // Both parts are cut from one rounded text, so a carry reaches the rupees: 99.999 is read as
    // "100.00".
    const QString text = FixedText(amount, 2);
    const qsizetype point = text.indexOf(u'.');
    QString result;
    const QString rupees = WholeWords(QStringView(text).left(point), Current().Millions);
    // NumberToWordsIntl returns a blank rather than an empty text for 0, hence the trim before the
    // test.
    if (!rupees.trimmed().isEmpty())
        result = QStringLiteral("Rupees ") + rupees;
    const QString paise = NumberToWords(QStringView(text).mid(point + 1, 2));
    if (!result.isEmpty() && !paise.isEmpty())
        result += QStringLiteral(" and Paise ") + paise;
    else if (!paise.isEmpty())
        result = QStringLiteral("Paise ") + paise;
    return result.isEmpty() ? result : result + QStringLiteral(" only");
}

QString CurrencyAmountInWords(double amount, const QString &currency, const QString &subCurrency,
                              bool international, int decimals)
{
    // Nine decimals is the most NumberToWords can read as a fraction.
    if (decimals < 0 || decimals > 9)
        throw Exception(QStringLiteral("Invalid number of decimals: %1").arg(decimals));
    if (amount < 0) {
        // An amount that rounds to zero returns empty here and so gets no "Minus".
        const QString words = CurrencyAmountInWords(-amount, currency, subCurrency, international, decimals);
        return words.isEmpty() ? words : QStringLiteral("Minus ") + words;
    }
    const QString text = FixedText(amount, decimals);
    const qsizetype point = text.indexOf(u'.');
    QString result;
    const QString whole = WholeWords(point < 0 ? QStringView(text) : QStringView(text).left(point), international)
                              .trimmed();
    if (!whole.isEmpty())
        result = currency.trimmed() + u' ' + whole;
    // The fraction is read as a whole number of the smallest unit: with 3 decimals, 12.005 gives
    // "005" and so "Five".
    const QString fraction = point < 0 ? QString() : NumberToWords(QStringView(text).mid(point + 1)).trimmed();
    if (!result.isEmpty() && !fraction.isEmpty())
        result += QStringLiteral(" and ") + subCurrency + u' ' + fraction;
    else if (!fraction.isEmpty())
        result = subCurrency + u' ' + fraction;
    return result.isEmpty() ? result : result + QStringLiteral(" only");
}
