#pragma once
// Shared routines for values that travel as text: list items, padding, number and date conversions, digit groups,
// decimals, empty tests, tool-bar action codes and function-key codes, and the geometry of window placement.
// Numbers use "." as the decimal separator and may carry "," group separators; dates are "dd/MM/yyyy".
#include "platform/Exception.h"

#include <QColor>
#include <QDate>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringView>

class TQuery;

// A text that is not a number or a date of the expected form. The message carries the text.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// The program's short date format, everywhere.
inline const QString ShortDateFormat = QStringLiteral("dd/MM/yyyy");
// What an empty date text counts as.
inline const QString EmptyDateText = QStringLiteral("01/01/1900");

// Text routines
QString GetCommaItem(const QString &text, int n);
QString GetDelimitedItem(const QString &text, int n, QChar delimiter);
// The name the input routines use for GetCommaItem: the n-th item (from 1) of a comma-separated text.
inline QString ExtractListItem(const QString &text, int n) { return GetCommaItem(text, n); }
QString PadRight(const QString &text, int width, QChar fill = u' ');
QString PadLeft(const QString &text, int width, QChar fill = u' ');
QString StripSeparators(const QString &text);
QString StripAmpersands(const QString &text);
QString StripSlashes(const QString &text);
QString RemoveBlanks(const QString &text);
QString ReplaceAll(const QString &text, const QString &oldText, const QString &newText);
bool IsSessionVariable(const QString &name);

// Number and date routines. The conversions raise EConvertError on a text that does not parse.
qint64 TextToInt(const QString &text);
// The number formed by the text's leading digits, after leading blanks and an optional sign; 0 when no digit comes
// first. Never raises.
qint64 LeadingDigitsToInt(const QString &text);
double TextToFloat(const QString &text);
QDate TextToDate(const QString &text);
// "d/M/yyyy" (one or two digits of day and month, four of the year) read by hand, the rest of what
// QDate::fromString reads in that format through it; false when the text is no valid date.
bool ReadShortDate(QStringView text, QDate &date);
// The date in "dd/MM/yyyy", written by hand.
QString ShortDateText(const QDate &date);
// The number as text: whole numbers below 2^53 with all their digits, others in the general form of 15 digits.
QString FloatToText(double value);
// Groups of three digits when `millions` is set, else the Indian grouping; the first form reads the company's
// Millions flag from the current values.
QString FormatDigitGroups(const QString &numberText);
QString FormatDigitGroups(const QString &numberText, bool millions);
QString FixDecimals(const QString &numberText, int n);
// Rounds half away from zero at the n-th decimal, on the shortest decimal text of x.
double RoundDecimals(int n, double x);
// The text "null" in any case, blanks around it ignored: an empty value as expressions and stored texts write it.
bool IsNullText(QStringView text);
// "T" or "F".
QString IsEmptyValue(const QString &value, const QString &typeLetter);
// A yes/no flag of the stored tables: "T", "True", "-1" and "1", trimmed and in any case, mean yes.
bool IsYesFlag(const QString &value);
// A "T"/"F" flag as written: true for "T" or "t" only (no blanks, none of the other yes forms of IsYesFlag).
bool IsTFlag(QStringView value);
// True when the text, with the program's date separator read as a blank, trims to nothing.
bool IsDateTextEmpty(const QString &text);
// A display mask for a number: "#" for each leading digit, "0." and a "0" per decimal.
QString NumericDisplayMask(int width, int decimals);

// Moves the dataset to its first row, then forward to the first row whose field, read as a number, equals the
// value exactly: true, and the dataset stays there; false, with the dataset after its last row, when none does.
bool LocateFloat(TQuery &dataset, const QString &fieldName, double value);

// Naming conventions
QString ActionKindCode(const QString &kind);
int FunctionKeyCode(const QString &keyName);

// Window placement geometry; the shell applies the results to its windows.
inline constexpr int MainBarHeight = 71;
inline constexpr int MainBarGap = 2;
// The window rectangle below the main bar in the given work area.
QRect FitToWorkArea(const QRect &workArea);
// The factor by which a window is scaled: the skin's pixels per inch over the screen's (1 when unknown).
double SkinScaleFactor(int skinPixelsPerInch, double screenPixelsPerInch);
// Where a control's popup menu opens, in the coordinates of the control's parent.
QPoint PopupMenuBelowPoint(const QRect &controlGeometry);

// Colours of the menu grid of the menu tree window.
struct TMenuGridColours
{
    QColor RowColour;    // current-row background
    QColor TextColour;
    QColor LineColour;
};
TMenuGridColours &MenuGridColours();
void ResetColourGlobals();
