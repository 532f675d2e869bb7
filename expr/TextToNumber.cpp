/*
 * Undoes display formatting step by step, then parses in the C locale, so the point is the decimal
 * sign whatever the user's locale.
 */
#include "expr/TextToNumber.h"

#include "foundation/uGeneralFunctions.h"

#include <QLocale>

#include <cmath>

double TextToNumber(const QString &Text)
{
    QString text = StripSeparators(Text);
    if (text.isEmpty())
        return 0;
    if (text.startsWith(u'('))
        text = text.mid(1, text.size() - 2);
    const qsizetype blank = text.indexOf(u' ');
    if (blank >= 0)
        text.truncate(blank);
    // Counted after the cut: "1234.50 Dr" has 2 decimals, not 5.
    const qsizetype point = text.indexOf(u'.');
    const int decimals = point < 0 ? 0 : int(text.size() - point - 1);
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return 0;
    return RoundDecimals(decimals, value);
}
