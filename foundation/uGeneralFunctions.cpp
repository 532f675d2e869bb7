/*
 * Helpers that convert, format and classify the texts of fields, numbers, dates and flags, with a
 * few for screen geometry and colours. Most work on their arguments alone; the exceptions are
 * digit grouping, which by default follows the session's Millions setting, the shared menu grid
 * colours, and LocateFloat, which moves the cursor of the dataset it is given. The strict
 * converters TextToInt, TextToFloat and TextToDate give blank text a default value and raise
 * EConvertError on malformed text, whereas LeadingDigitsToInt takes what it can read.
 */
#include "foundation/uGeneralFunctions.h"

#include "foundation/CurrentValues.h"
#include "foundation/uSkin.h"
#include "platform/TQuery.h"

#include <limits>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <cmath>

QString GetCommaItem(const QString &text, int n)
{
    return GetDelimitedItem(text, n, u',');
}

// Items count from 1 and empty ones keep their place: in "a,,c" item 2 is empty and item 3 is "c".
// A number outside the list also answers an empty text, so callers can't tell a missing item from
// an empty one.
QString GetDelimitedItem(const QString &text, int n, QChar delimiter)
{
    if (n < 1)
        return QString();
    const QStringList items = text.split(delimiter, Qt::KeepEmptyParts);
    return n <= items.size() ? items.at(n - 1) : QString();
}

// Text that is already wide enough is returned whole, never cut.
QString PadRight(const QString &text, int width, QChar fill)
{
    return text.size() >= width ? text : text + QString(width - text.size(), fill);
}

QString PadLeft(const QString &text, int width, QChar fill)
{
    return text.size() >= width ? text : QString(width - text.size(), fill) + text;
}

namespace {
QString Without(const QString &text, QChar c)
{
    QString result = text;
    result.remove(c);
    return result;
}
} // namespace

QString StripSeparators(const QString &text)
{
    return Without(text, u',');
}

QString StripAmpersands(const QString &text)
{
    return Without(text, u'&');
}

QString StripSlashes(const QString &text)
{
    return Without(text, u'/');
}

QString RemoveBlanks(const QString &text)
{
    return Without(text, u' ');
}

QString ReplaceAll(const QString &text, const QString &oldText, const QString &newText)
{
    // QString::replace with an empty search text would insert the new text between all characters.
    if (oldText.isEmpty())
        return text;
    QString result = text;
    return result.replace(oldText, newText, Qt::CaseSensitive);
}

bool IsSessionVariable(const QString &name)
{
    // The array size must equal the number of names: a spare element would be an empty string, and
    // an empty name would then match.
    static const std::array<QLatin1String, 11> names{
        QLatin1String("username"), QLatin1String("recordid"),     QLatin1String("finyrst"),
        QLatin1String("finyred"),  QLatin1String("afinyrst"),     QLatin1String("afinyred"),
        QLatin1String("usercategory"), QLatin1String("userdepartment"), QLatin1String("dbrep"),
        QLatin1String("crrep"),    QLatin1String("_maincurr")};
    const QString lower = name.toLower();
    for (const QLatin1String &n : names)
        if (lower == n)
            return true;
    return false;
}

// Commas are dropped wherever they stand, so "1,234" gives 1234. Blank text gives 0, but a lone
// "," raises, since nothing is left to convert; so does a number beyond 64 bits.
qint64 TextToInt(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = StripSeparators(t).toLongLong(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// Reads blanks, one optional sign and then digits up to the first other character: " -12ab" gives
// -12 and "ab" gives 0. Nothing is raised.
qint64 LeadingDigitsToInt(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Stops while value * 10 + 9 still fits, so the multiplication can't overflow. Digits
        // beyond that are ignored: twenty nines give eighteen.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

double TextToFloat(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const double value = QLocale::c().toDouble(StripSeparators(t), &ok);
    // The parser accepts "inf" and "nan" as numbers, so they are turned away here.
    if (!ok || !std::isfinite(value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

QDate TextToDate(const QString &text)
{
    const QString t = text.trimmed();
    // Blank text stands for 1 January 1900, not for an invalid date.
    if (t.isEmpty())
        return QDate(1900, 1, 1);
    // Day and month may be written with one digit ("1/2/2024"); the year always has four.
    QDate date;
    if (!ReadShortDate(t, date))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return date;
}

bool ReadShortDate(QStringView text, QDate &date)
{
    // Evaluators read a date for every date operand, so the usual form is read without Qt's format parser.
    const auto digits = [&](qsizetype &at, int least, int most, int &value) {
        value = 0;
        int n = 0;
        while (at < text.size() && n < most && text[at] >= u'0' && text[at] <= u'9') {
            value = value * 10 + (text[at].unicode() - u'0');
            ++at;
            ++n;
        }
        return n >= least;
    };
    qsizetype at = 0;
    int day = 0, month = 0, year = 0;
    // Each ++at steps over a slash and hands the same position on to the next read. The final test
    // rejects trailing characters, so "1/2/20245" does not pass as the year 2024.
    if (digits(at, 1, 2, day) && at < text.size() && text[at] == u'/' && digits(++at, 1, 2, month)
        && at < text.size() && text[at] == u'/' && digits(++at, 4, 4, year) && at == text.size()) {
        date = QDate(year, month, day);
        if (date.isValid())
            return true;
    }
    // Also reached by impossible dates such as 31/2/2024; on failure the caller's date is left
    // invalid.
    date = QDate::fromString(text.toString(), QStringLiteral("d/M/yyyy"));
    return date.isValid();
}

QString ShortDateText(const QDate &date)
{
    const int year = date.year();
    // The digits below are computed for four-digit years only, so other dates go through Qt's
    // formatter.
    if (!date.isValid() || year < 1 || year > 9999)
        return date.toString(ShortDateFormat);
    char16_t out[10] = {char16_t(u'0' + date.day() / 10), char16_t(u'0' + date.day() % 10), u'/',
                        char16_t(u'0' + date.month() / 10), char16_t(u'0' + date.month() % 10), u'/',
                        char16_t(u'0' + year / 1000), char16_t(u'0' + year / 100 % 10),
                        char16_t(u'0' + year / 10 % 10), char16_t(u'0' + year % 10)};
    // The array has no terminating zero, so the length must be given.
    return QString(reinterpret_cast<const QChar *>(out), 10);
}

QString FloatToText(double value)
{
    constexpr double exactLimit = 9007199254740992.0;   // 2^53
    // Whole numbers are printed without an exponent: 1e15 gives "1000000000000000", where the
    // format below would give "1e+15". Below 2^53 the cast to an integer is exact.
    if (std::isfinite(value) && std::fabs(value) < exactLimit && value == std::trunc(value))
        return QString::number(qint64(value));
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 is written as "0.3".
    return QString::number(value, 'g', 15);
}

QString FormatDigitGroups(const QString &numberText)
{
    return FormatDigitGroups(numberText, Current().Millions);
}

QString FormatDigitGroups(const QString &numberText, bool millions)
{
    QString s = StripSeparators(numberText.trimmed());
    // The sign is set aside so that it isn't counted as a digit; otherwise "-123" would become
    // "-,123".
    const bool negative = s.startsWith(u'-');
    if (negative)
        s.remove(0, 1);

    const qsizetype point = s.indexOf(u'.');
    const qsizetype wholeDigits = point < 0 ? s.size() : point;
    if (wholeDigits <= 3)
        return negative ? u'-' + s : s;

    // The last three whole digits always form one group; only the groups before them vary.
    // "1234567.5" splits into "1234" and "567.5", giving "1,234,567.5" with groups of three and
    // "12,34,567.5" with groups of two.
    const int group = millions ? 3 : 2;
    QString result = s.mid(wholeDigits - 3);     // last three whole digits and the decimal part
    QString rest = s.left(wholeDigits - 3);
    while (rest.size() >= group) {
        result.prepend(rest.right(group) + u',');
        rest.chop(group);
    }
    if (!rest.isEmpty())
        result.prepend(rest + u',');
    return negative ? u'-' + result : result;
}

QString FixDecimals(const QString &numberText, int n)
{
    if (numberText.isEmpty() || n <= 0)
        return numberText;
    const qsizetype point = numberText.indexOf(u'.');
    // Extra decimals are cut, not rounded: with n = 2, "12.345" gives "12.34" and "12.5" gives
    // "12.50". At most five zeros are added.
    if (point >= 0)
        return (numberText + QStringLiteral("00000")).left(point + 1 + n);
    // A number without a point gets at least two zeros, even for n = 1.
    return numberText + u'.' + QString(qMax(n, 2), u'0');
}

// Rounds halves away from zero, on decimal digits rather than in binary. For 1.005 and n = 2 the
// digit after the kept ones is 5, so "100" becomes "101" and the result is 1.01.
double RoundDecimals(int n, double x)
{
    if (x == 0 || !std::isfinite(x))
        return x == 0 ? 0 : x;
    n = qMax(n, 0);

    // Work on the shortest decimal text of x, so that 1.005 is the decimal 1.005 and not the binary value below it.
    QString text = QString::number(std::fabs(x), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(u'.');
    // With no more than n decimals there is nothing to round, and x is returned untouched.
    if (point < 0 || text.size() - point - 1 <= n)
        return x;

    const bool up = text.at(point + 1 + n) >= u'5';
    QString digits = text.left(point) + text.mid(point + 1, n);   // kept digits without the point
    if (up) {
        // Carries through trailing nines. For 9.996 and n = 2 the digits "999" turn to "000" and,
        // with no digit left to raise, get a "1" in front: "1000".
        qsizetype i = digits.size() - 1;
        while (i >= 0 && digits.at(i) == u'9') {
            digits[i] = u'0';
            --i;
        }
        if (i < 0)
            digits.prepend(u'1');
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    // Counted from the right after the carry, because the whole part may have grown: "1000" with n
    // = 2 splits into "10.00".
    const qsizetype wholeDigits = digits.size() - n;
    const QString rounded = n > 0 ? digits.left(wholeDigits) + u'.' + digits.mid(wholeDigits) : digits;
    const double magnitude = QLocale::c().toDouble(rounded);
    // Keeps a small negative such as -0.001 from becoming minus zero.
    if (magnitude == 0)
        return 0;
    return x < 0 ? -magnitude : magnitude;
}

bool IsNullText(QStringView text)
{
    return text.trimmed().compare(u"null", Qt::CaseInsensitive) == 0;
}

QString IsEmptyValue(const QString &value, const QString &typeLetter)
{
    const QString t = value.trimmed();
    if (t.isEmpty() || IsNullText(t))
        return QStringLiteral("T");
    // What trimming leaves of an unfilled date mask, "  /  /    ".
    if (typeLetter.compare(QLatin1String("d"), Qt::CaseInsensitive) == 0 && t == QLatin1String("/  /"))
        return QStringLiteral("T");
    return QStringLiteral("F");
}

bool IsYesFlag(const QString &value)
{
    const QString v = value.trimmed().toLower();
    return v == QLatin1String("t") || v == QLatin1String("true") || v == QLatin1String("-1") || v == QLatin1String("1");
}

// Stricter than IsYesFlag: only the single letter counts, in either case, and surrounding blanks
// are not removed.
bool IsTFlag(QStringView value)
{
    return value.compare(u"t", Qt::CaseInsensitive) == 0;
}

// Kinds are compared case-sensitively, so they must arrive in lower case; an unlisted kind gets
// the default code.
QString ActionKindCode(const QString &kind)
{
    struct Code
    {
        const char *kind;
        const char *code;
    };
    static constexpr std::array<Code, 19> codes{{
        {"fillgrid", "F_B"},   {"refquery", "R_B"},   {"match", "M_B"},       {"approvedoc", "A_A"},
        {"rejectdoc", "A_R"},  {"pendingdoc", "A_K"}, {"sendtodoc", "A_S"},   {"search", "S_B"},
        {"group iview", "S_B"}, {"subform", "S_F"},   {"docopen", "D_C"},     {"fillgridpq", "F_Q"},
        {"dynamic", "D_Y"},    {"copyfrom", "C_F"},   {"bulkpost", "B_P"},    {"exprset", "E_S"},
        {"dataseek", "D_S"},   {"opendialog", "O_D"}, {"savedialog", "S_D"},
    }};
    for (const Code &c : codes)
        if (kind == QLatin1String(c.kind))
            return QString::fromLatin1(c.code);
    return QStringLiteral("ASB");
}

int FunctionKeyCode(const QString &keyName)
{
    const QString name = keyName.trimmed().toLower();
    if (name == QLatin1String("f12"))
        return 123;
    // F1 and F11 are not accepted and answer 0, as does any other name.
    static const QRegularExpression fKey(QStringLiteral("^f([2-9]|10)$"));
    const auto match = fKey.match(name);
    return match.hasMatch() ? 111 + match.captured(1).toInt() : 0;   // F2 is 113
}

QRect FitToWorkArea(const QRect &workArea)
{
    // The strip for the main bar is taken off the top, and the height shrinks by the same amount,
    // so the bottom edge stays in place.
    const int below = MainBarHeight + MainBarGap;
    return QRect(workArea.left(), workArea.top() + below, workArea.width(), workArea.height() - below);
}

double SkinScaleFactor(int skinPixelsPerInch, double screenPixelsPerInch)
{
    // Avoids a division by zero and leaves the size unscaled when a resolution is unknown.
    if (skinPixelsPerInch <= 0 || screenPixelsPerInch <= 0)
        return 1.0;
    return skinPixelsPerInch / screenPixelsPerInch;
}

QPoint PopupMenuBelowPoint(const QRect &controlGeometry)
{
    // Uses top plus height because QRect::bottom() is one pixel less: top 10 and height 20 give y
    // = 33.
    return QPoint(controlGeometry.left() + 2, controlGeometry.top() + controlGeometry.height() + 3);
}

// Answers a reference to the one shared set, so a caller's change is seen everywhere until
// ResetColourGlobals. The defaults are written in both functions and must be kept equal.
TMenuGridColours &MenuGridColours()
{
    static TMenuGridColours colours{VclTextToColor(QStringLiteral("clBtnFace")), VclTextToColor(QStringLiteral("$A00000")),
                                    VclTextToColor(QStringLiteral("clWindowText"))};
    return colours;
}

void ResetColourGlobals()
{
    MenuGridColours() = {VclTextToColor(QStringLiteral("clBtnFace")), VclTextToColor(QStringLiteral("$A00000")),
                         VclTextToColor(QStringLiteral("clWindowText"))};
}

// Leaves the dataset on the first matching row, or at its end when none matches; a caller that
// needs its old position must restore it. The comparison is exact, without a tolerance.
bool LocateFloat(TQuery &dataset, const QString &fieldName, double value)
{
    for (dataset.First(); !dataset.Eof(); dataset.Next()) {
        if (dataset.FieldByName(fieldName).AsFloat() == value)
            return true;
    }
    return false;
}

bool IsDateTextEmpty(const QString &text)
{
    // Relies on the third character of the format being its separator, so a changed format must
    // keep it there.
    const QChar separator = ShortDateFormat.at(2);
    return QString(text).replace(separator, u' ').trimmed().isEmpty();
}

QString NumericDisplayMask(int width, int decimals)
{
    // Two places go to the "0" and the point: width 10 with 2 decimals gives "######0.00", ten
    // characters. A width too small for the decimals still yields "0.00".
    if (decimals > 0)
        return QString(qMax(0, width - decimals - 2), u'#') + QStringLiteral("0.") + QString(decimals, u'0');
    return QString(qMax(0, width), u'#');
}
