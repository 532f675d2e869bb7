#pragma once
// Value rules shared by the writers of the definition rows (document, menu, field side rows, maps, IViews): flags,
// texts that are NULL when empty or '' when null, and numbers that are written bare.
#include "platform/Exception.h"

#include <QString>
#include <QVariant>

#include <cmath>

namespace StoreRows {

inline QString TF(bool on) { return on ? QStringLiteral("T") : QStringLiteral("F"); }
inline QString First(const QString &text) { return text.left(1); }
inline QString FirstUpper(const QString &text) { return text.left(1).toUpper(); }
inline QVariant NullWhenEmpty(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }
inline QVariant TrimmedOrNull(const QString &text) { return NullWhenEmpty(text.trimmed()); }
// Texts the menu and IView rows store as '' rather than NULL.
inline QVariant EmptyWhenNull(const QString &text) { return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text); }

// A stored number as a bound value: whole numbers as integers, others as doubles.
inline QVariant NumberValue(double value)
{
    if (std::abs(value) < 9007199254740992.0 && value == std::floor(value))
        return QVariant(qint64(value));
    return QVariant(value);
}

// A number the row holds bare: NULL when the text is empty; a text that is no number is refused, naming what it is.
inline QVariant BareNumber(const QString &text, const QString &what)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    bool ok = false;
    const qint64 whole = t.toLongLong(&ok);
    if (ok)
        return QVariant(whole);
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw Exception(QStringLiteral("%1 is not a number: '%2'").arg(what, text));
    return QVariant(value);
}

} // namespace StoreRows
