/*
 * Converts the evaluator's text arguments to numbers and date-times, and results back to text, for
 * built-ins such as the date functions. Blank or null text counts as a value, 0 or 01/01/1900, so
 * a caller that must reject it has to test IsEmptyOrNull first, as CTOD does. ReadDateTime reports
 * bad text by returning false, while DateTime wraps it and throws.
 */
#include "expr/BuiltinImpl.h"

#include "foundation/uGeneralFunctions.h"

#include <QTime>

#include <limits>

namespace Builtins {

// The caller trims first; a text of blanks alone is not caught by the empty test here.
bool IsEmptyOrNull(const QString &trimmed)
{
    return trimmed.isEmpty() || IsNullText(trimmed);
}

double Number(const QString &arg)
{
    const QString t = arg.trimmed();
    return IsEmptyOrNull(t) ? 0 : TextToFloat(t);
}

int Whole(const QString &arg)
{
    const QString t = arg.trimmed();
    if (IsEmptyOrNull(t))
        return 0;
    // Checked in 64 bits before narrowing, so 3000000000 raises the conversion error instead of
    // wrapping to a negative int.
    const qint64 value = TextToInt(t);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(arg));
    return int(value);
}

bool ReadDateTime(const QString &arg, QDateTime &out)
{
    const QString t = arg.trimmed();
    if (IsEmptyOrNull(t)) {
        out = QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
        return true;
    }
    // The first blank separates date from time: "15/03/2024 2:30 PM" splits into "15/03/2024" and
    // "2:30 PM". Without a blank the time stays midnight.
    const qsizetype blank = t.indexOf(u' ');
    QDate date;
    if (!ReadShortDate(blank < 0 ? QStringView(t) : QStringView(t).left(blank), date))
        return false;
    QTime time(0, 0);
    if (blank >= 0) {
        const QString clock = t.mid(blank + 1).trimmed();
        static const char *const formats[] = {"H:mm:ss", "H:mm", "H:mm:ss.zzz", "h:mm:ss AP", "h:mm AP",
                                              "h:mm:ssAP", "h:mmAP"};
        time = QTime();
        // The first format that fits the whole clock text wins; "2:30 PM" fails the 24-hour forms
        // and is read by "h:mm AP" as 14:30.
        for (const char *format : formats) {
            time = QTime::fromString(clock, QLatin1String(format));
            if (time.isValid())
                break;
        }
        if (!time.isValid())
            return false;
    }
    // Kept in UTC so that arithmetic on date-times never meets a change of summer time.
    out = QDateTime(date, time, Qt::UTC);
    return true;
}

QDateTime DateTime(const QString &arg)
{
    QDateTime at;
    if (!ReadDateTime(arg, at))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(arg));
    return at;
}

QString NumberText(double x)
{
    return FloatToText(x);
}

QString DateText(const QDate &date)
{
    return ShortDateText(date);
}

QString TimeText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

QString DateTimeText(const QDateTime &at)
{
    const QTime time = at.time();
    if (!time.isValid() || time == QTime(0, 0))
        return DateText(at.date());
    return DateText(at.date()) + u' ' + TimeText(time);
}

} // namespace Builtins
