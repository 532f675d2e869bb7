#pragma once
// Internal to expr/: the implementations behind the built-in function table and the argument readers they
// share. Each implementation takes the argument texts (the empty-value marker already turned into empty text)
// and answers its result text; an argument that does not convert throws, which fails the evaluation.
#include "expr/UParse.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace Builtins {

// Argument readers. Blanks around a value are ignored; an empty text or "null" (any case) reads as 0, or as the
// date 01/01/1900.
double Number(const QString &arg);
bool IsEmptyOrNull(const QString &trimmed);     // an empty argument: empty or "null" (any case)
int Whole(const QString &arg);                  // a whole number that fits 32 bits
bool ReadDateTime(const QString &arg, QDateTime &out);   // "dd/MM/yyyy", optionally followed by a time
QDateTime DateTime(const QString &arg);         // throws when the text is no date

// Writers: numbers in general form, dates in the short date format, date-and-time texts with the time only
// when it is not midnight, times in the long time format.
QString NumberText(double x);
QString DateText(const QDate &date);
QString DateTimeText(const QDateTime &at);
QString TimeText(const QTime &time);
// The date-time formatted with the format letters of "FormatDateTime".
QString FormatDateTimeText(const QString &format, const QDateTime &at);

// Text and variable functions
QString IsEmpty(TEVAL &, const TParamArray &a);
QString IsEmptyValue(TEVAL &, const TParamArray &a);
QString Upper(TEVAL &, const TParamArray &a);
QString Lower(TEVAL &, const TParamArray &a);
QString Stuff(TEVAL &, const TParamArray &a);
QString IIF(TEVAL &, const TParamArray &a);
QString Val(TEVAL &, const TParamArray &a);
QString Str(TEVAL &, const TParamArray &a);
QString SubStr(TEVAL &, const TParamArray &a);
QString HashChar(TEVAL &, const TParamArray &a);
QString Trim(TEVAL &, const TParamArray &a);
QString RegVar(TEVAL &, const TParamArray &a);
QString IsVarEmpty(TEVAL &, const TParamArray &a);

// Number functions
QString Power(TEVAL &, const TParamArray &a);
QString Abs(TEVAL &, const TParamArray &a);
QString Rnd(TEVAL &, const TParamArray &a);
QString Round(TEVAL &, const TParamArray &a);
QString AmtWord(TEVAL &, const TParamArray &a);
QString CurrAmtWord(TEVAL &, const TParamArray &a);
QString Convert(TEVAL &, const TParamArray &a);
QString RevConvert(TEVAL &, const TParamArray &a);
QString GenId(TEVAL &, const TParamArray &a);

// Date functions
QString DTOC(TEVAL &, const TParamArray &a);
QString CMonthYear(TEVAL &, const TParamArray &a);
QString CTOD(TEVAL &, const TParamArray &a);
QString MakeDate(TEVAL &, const TParamArray &a);
QString AddToDate(TEVAL &, const TParamArray &a);
QString Time(TEVAL &, const TParamArray &a);
QString Encode(TEVAL &, const TParamArray &a);
QString DayOfDate(TEVAL &, const TParamArray &a);
QString MonthOfDate(TEVAL &, const TParamArray &a);
QString YearOfDate(TEVAL &, const TParamArray &a);
QString MandY(TEVAL &, const TParamArray &a);
QString DaysElapsed(TEVAL &, const TParamArray &a);
QString TimeElapsed(TEVAL &, const TParamArray &a);
QString AddToTime(TEVAL &, const TParamArray &a);
QString FormatDateTimeFn(TEVAL &, const TParamArray &a);
QString AddToMonth(TEVAL &, const TParamArray &a);
QString LastDayOfMonth(TEVAL &, const TParamArray &a);
QString ValidEncodeDate(TEVAL &, const TParamArray &a);

// Host-hook functions
QString SqlGet(TEVAL &, const TParamArray &a);
QString FindRecord(TEVAL &, const TParamArray &a);
QString FireSql(TEVAL &, const TParamArray &a);
QString DpImport(TEVAL &, const TParamArray &a);
QString DpExport(TEVAL &, const TParamArray &a);
QString FixTree(TEVAL &, const TParamArray &a);
QString PostMdMap(TEVAL &, const TParamArray &a);
QString Repost(TEVAL &, const TParamArray &a);
QString Regenerate(TEVAL &, const TParamArray &a);
QString PostGenMap(TEVAL &, const TParamArray &a);
QString GetTransId(TEVAL &, const TParamArray &a);
QString GetDelimitedStr(TEVAL &, const TParamArray &a);
QString CsvImport(TEVAL &, const TParamArray &a);

} // namespace Builtins
