// Date functions of the evaluator. Dates are read as "dd/MM/yyyy" texts, optionally with a time, and written in
// the short date format; a date-and-time text whose time is midnight is written as the date alone.
#include "expr/BuiltinImpl.h"

#include "foundation/uGeneralFunctions.h"
#include "platform/Clock.h"
#include "platform/Exception.h"

#include <QLocale>
#include <QTime>

namespace Builtins {

namespace {

const QString EmptyText;

bool ValidYear(int year)
{
    return year >= 1 && year <= 9999;
}

// The date, or the same month with the day one, two or three lower when the day does not exist.
QDate EncodeValid(int year, int month, int day)
{
    if (ValidYear(year)) {
        for (int back = 0; back <= 3; ++back) {
            // A day below 1 is never valid; the subtraction is kept from overflowing.
            if (day < 1 + back)
                break;
            const QDate date(year, month, day - back);
            if (date.isValid())
                return date;
        }
    }
    throw EConvertError(QStringLiteral("Invalid argument to date encode"));
}

QString Pad(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QChar(u'0'));
}

bool StartsWithAt(const QString &text, qsizetype at, QLatin1String what)
{
    return QStringView(text).mid(at).startsWith(what, Qt::CaseInsensitive);
}

// A 12-hour clock is used when an am/pm marker follows in the format, outside quotes.
bool TwelveHourFrom(const QString &format, qsizetype from)
{
    QChar quote;
    for (qsizetype i = from; i < format.size(); ++i) {
        const QChar c = format[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'')
            quote = c;
        else if (StartsWithAt(format, i, QLatin1String("am/pm")) || StartsWithAt(format, i, QLatin1String("a/p"))
                 || StartsWithAt(format, i, QLatin1String("ampm")))
            return true;
    }
    return false;
}

} // namespace

// The date formatted with the letters of the program's format texts: d dd ddd dddd ddddd dddddd, m mm mmm mmmm
// (minutes right after an hour), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p ampm, "/" and ":", and
// quoted literals; other characters are copied.
QString FormatDateTimeText(const QString &format, const QDateTime &at)
{
    const QDate d = at.date();
    const QTime t = at.time().isValid() ? at.time() : QTime(0, 0);
    const QLocale c = QLocale::c();
    QString out;
    char16_t lastLetter = 0;
    bool twelve = false;
    qsizetype i = 0;
    const qsizetype n = format.size();
    const auto run = [&](char16_t letter) {
        qsizetype k = i;
        while (k < n && format[k].toLower().unicode() == letter)
            ++k;
        const qsizetype count = k - i;
        i = k;
        return count;
    };
    while (i < n) {
        const QChar ch = format[i];
        if (ch == u'"' || ch == u'\'') {
            qsizetype end = format.indexOf(ch, i + 1);
            if (end < 0)
                end = n;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        char16_t letter = ch.toLower().unicode();
        if (letter == u'm' && lastLetter == u'h')
            letter = u'n';
        if (letter >= u'a' && letter <= u'z')
            lastLetter = letter;
        switch (letter) {
        case u'd': {
            const qsizetype count = run(u'd');
            if (count == 1)
                out += QString::number(d.day());
            else if (count == 2)
                out += Pad(d.day(), 2);
            else if (count == 3)
                out += c.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else if (count == 4)
                out += c.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (count == 5)
                out += DateText(d);
            else
                out += c.toString(d, QStringLiteral("dd MMMM yyyy"));
            break;
        }
        case u'm': {
            const qsizetype count = run(u'm');
            if (count == 1)
                out += QString::number(d.month());
            else if (count == 2)
                out += Pad(d.month(), 2);
            else if (count == 3)
                out += c.monthName(d.month(), QLocale::ShortFormat);
            else
                out += c.monthName(d.month(), QLocale::LongFormat);
            break;
        }
        case u'n': {
            const qsizetype count = ch.toLower() == u'm' ? run(u'm') : run(u'n');
            out += count == 1 ? QString::number(t.minute()) : Pad(t.minute(), 2);
            break;
        }
        case u'y':
            out += run(u'y') <= 2 ? Pad(d.year() % 100, 2) : Pad(d.year(), 4);
            break;
        case u'h': {
            twelve = TwelveHourFrom(format, i);
            const qsizetype count = run(u'h');
            int hour = t.hour();
            if (twelve)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            out += count == 1 ? QString::number(hour) : Pad(hour, 2);
            break;
        }
        case u's': {
            const qsizetype count = run(u's');
            out += count == 1 ? QString::number(t.second()) : Pad(t.second(), 2);
            break;
        }
        case u'z': {
            const qsizetype count = run(u'z');
            out += count <= 2 ? QString::number(t.msec()) : Pad(t.msec(), 3);
            break;
        }
        case u't': {
            const qsizetype count = run(u't');
            out += t.toString(count == 1 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
            break;
        }
        case u'c':
            ++i;
            out += DateTimeText(QDateTime(d, t, Qt::UTC));
            break;
        case u'a':
            // The marker is copied in the case the format writes it.
            if (StartsWithAt(format, i, QLatin1String("am/pm"))) {
                out += format.mid(t.hour() >= 12 ? i + 3 : i, 2);
                i += 5;
            } else if (StartsWithAt(format, i, QLatin1String("a/p"))) {
                out += format.mid(t.hour() >= 12 ? i + 2 : i, 1);
                i += 3;
            } else if (StartsWithAt(format, i, QLatin1String("ampm"))) {
                out += t.hour() >= 12 ? QStringLiteral("PM") : QStringLiteral("AM");
                i += 4;
            } else {
                out += ch;
                ++i;
            }
            break;
        default:
            out += ch;
            ++i;
            break;
        }
    }
    return out;
}

QString DTOC(TEVAL &, const TParamArray &a)
{
    return DateText(DateTime(a[0]).date());
}

QString CMonthYear(TEVAL &, const TParamArray &a)
{
    return FormatDateTimeText(QStringLiteral("mmmm yyyy"), DateTime(a[0]));
}

QString MandY(TEVAL &, const TParamArray &a)
{
    return FormatDateTimeText(QStringLiteral("mmm yyyy"), DateTime(a[0]));
}

// Today when the text is no date.
QString CTOD(TEVAL &, const TParamArray &a)
{
    // An empty text is no date either (elsewhere it reads as 01/01/1900).
    QDateTime at;
    return DateText(!IsEmptyOrNull(a[0].trimmed()) && ReadDateTime(a[0], at) ? at.date() : Clock::today());
}

QString MakeDate(TEVAL &, const TParamArray &a)
{
    const int day = Whole(a[0]);
    const int month = Whole(a[1]);
    const int year = Whole(a[2]);
    const QDate date(year, month, day);
    return ValidYear(year) && date.isValid() ? DateText(date) : EmptyText;
}

// "01/01/1990" when the date or the number of days does not convert.
QString AddToDate(TEVAL &, const TParamArray &a)
{
    static const QString fallback = QStringLiteral("01/01/1990");
    QDateTime at;
    if (IsEmptyOrNull(a[0].trimmed()) || !ReadDateTime(a[0], at))
        return fallback;
    int days = 0;
    try {
        days = Whole(a[1]);
    } catch (const EConvertError &) {
        return fallback;
    }
    const QDate date = at.date().addDays(days);
    return date.isValid() && ValidYear(date.year()) ? DateText(date) : fallback;
}

QString Time(TEVAL &, const TParamArray &)
{
    return TimeText(Clock::time());
}

// Reads its arguments as whole numbers and answers nothing.
QString Encode(TEVAL &, const TParamArray &a)
{
    Whole(a[0]);
    Whole(a[1]);
    Whole(a[2]);
    return EmptyText;
}

QString DayOfDate(TEVAL &, const TParamArray &a)
{
    return QString::number(DateTime(a[0]).date().day());
}

QString MonthOfDate(TEVAL &, const TParamArray &a)
{
    return QString::number(DateTime(a[0]).date().month());
}

QString YearOfDate(TEVAL &, const TParamArray &a)
{
    return QString::number(DateTime(a[0]).date().year());
}

// Whole days from "from" to "to", cut toward zero; 0 when either is no date.
QString DaysElapsed(TEVAL &, const TParamArray &a)
{
    QDateTime from, to;
    if (IsEmptyOrNull(a[0].trimmed()) || IsEmptyOrNull(a[1].trimmed()) || !ReadDateTime(a[0], from)
        || !ReadDateTime(a[1], to))
        return QStringLiteral("0");
    return QString::number(from.msecsTo(to) / 86400000);
}

// Hours and minutes as "<hours>.<two-digit minutes>" read as a number: 1 day 2 h 5 min is 26.05.
QString TimeElapsed(TEVAL &, const TParamArray &a)
{
    QDateTime from, to;
    if (IsEmptyOrNull(a[0].trimmed()) || IsEmptyOrNull(a[1].trimmed()) || !ReadDateTime(a[0], from)
        || !ReadDateTime(a[1], to))
        return QStringLiteral("0");
    const qint64 msecs = from.msecsTo(to);
    const qint64 minutes = (msecs < 0 ? -msecs : msecs) / 60000;
    const QString text = QString::number(minutes / 60) + u'.' + Pad(int(minutes % 60), 2);
    const double value = TextToFloat(text);
    return NumberText(msecs < 0 ? -value : value);
}

// Reads the amount as a number and answers nothing.
QString AddToTime(TEVAL &, const TParamArray &a)
{
    Number(a[1]);
    return EmptyText;
}

// An empty format writes date and time, as "c" does.
QString FormatDateTimeFn(TEVAL &, const TParamArray &a)
{
    return FormatDateTimeText(a[0].isEmpty() ? QStringLiteral("c") : a[0], DateTime(a[1]));
}

// The date moved by n months, the day kept where the month has it, else the month's last day.
QString AddToMonth(TEVAL &, const TParamArray &a)
{
    const QDate date = DateTime(a[0]).date();
    const int n = Whole(a[1]);
    const qint64 months = qint64(date.year()) * 12 + (date.month() - 1) + n;
    const qint64 year = months >= 0 ? months / 12 : -((-months + 11) / 12);
    const int month = int(months - year * 12) + 1;
    if (year < 1 || year > 9999)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    // Written as a date-and-time text; the time is midnight, so the date alone.
    return DateText(EncodeValid(int(year), month, date.day()));
}

QString LastDayOfMonth(TEVAL &, const TParamArray &a)
{
    const QDate date = DateTime(a[0]).date();
    return DateText(QDate(date.year(), date.month(), date.daysInMonth()));
}

QString ValidEncodeDate(TEVAL &, const TParamArray &a)
{
    return DateText(EncodeValid(Whole(a[0]), Whole(a[1]), Whole(a[2])));
}

} // namespace Builtins
