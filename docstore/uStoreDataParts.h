#pragma once
// Helpers shared by the store's units (uStoreData*.cpp): number and date texts as the store reads and writes them,
// name comparisons, and the store's errors. Internal to docstore.
#include "foundation/uGeneralFunctions.h"
#include "platform/DecimalText.h"
#include "platform/Exception.h"
#include "platform/NoCaseKey.h"
#include "platform/SqlDialect.h"
#include "platform/TQuery.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cmath>

namespace StoreDataParts {

inline QString IdText(double id)
{
    return QString::number(qint64(std::llround(id)));
}

inline bool SameName(const QString &a, const QString &b)
{
    return NoCaseKey::Same(a, b);
}

// Whether the name is the table's row-number column ("<table>row").
inline bool IsRowColumn(const QString &name, const QString &table)
{
    return name.size() == table.size() + 3 && name.startsWith(table, Qt::CaseInsensitive)
           && name.endsWith(QLatin1String("row"), Qt::CaseInsensitive);
}

// Numbers of the store's arithmetic: "," separators dropped, an empty text is 0.
inline double NumberOf(const QString &text, bool *ok = nullptr)
{
    QString t = text.trimmed();
    t.remove(u',');
    if (t.isEmpty()) {
        if (ok)
            *ok = true;
        return 0;
    }
    return DecimalToDouble(t, ok);
}

[[noreturn]] inline void RaiseNotANumber(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

// The value a number field writes: its text read exactly (separators dropped, empty is 0). A text that is no
// number is refused rather than stored as 0 or infinity.
inline double StoredNumber(const QString &text)
{
    if (text.isEmpty())
        return 0;
    double x = 0;
    if (ReadNumberText(text, x))
        return x;
    QString t = text;
    t.remove(u',');
    if (t.trimmed().isEmpty())
        return 0;
    if (!ReadNumberText(t, x))
        RaiseNotANumber(text);
    return x;
}

// The text a number field loads from its column: NULL is empty; a stored text must be a number.
inline QString LoadedNumberText(const TField &f)
{
    const QVariant v = f.Value();
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double) {
        const double x = v.toDouble();
        if (!std::isfinite(x))
            RaiseNotANumber(NumberText(x));
        return NumberText(x);
    }
    const QString text = f.AsString();
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        StoredNumber(text);
    return text;
}

// Whether two number texts of the store hold the same value; an empty text is 0.
inline bool SameNumber(const QString &a, const QString &b)
{
    const bool emptyA = QStringView(a).trimmed().isEmpty(), emptyB = QStringView(b).trimmed().isEmpty();
    if (emptyA || emptyB)
        return SameNumberText(emptyA ? QStringView(u"0") : QStringView(a), emptyB ? QStringView(u"0") : QStringView(b));
    return SameNumberText(a, b);
}

// A date text made only of separators and blanks is no date.
inline bool IsBlankDateText(const QString &text)
{
    for (const QChar c : text)
        if (c != u'/' && c != u'-' && c != u'.' && !c.isSpace())
            return false;
    return true;
}

// Dates travel as "dd/MM/yyyy" and are stored as ISO text; a value already in a stored form stays as it is. A
// text that reads as no date is refused, naming the field: it is never written as text.
inline QVariant StoredDate(const QString &value, const QString &fieldName)
{
    if (IsDateTextEmpty(value))
        return QVariant();
    const QDateTime dt = SqlDialect::ParseStoredDateTime(value);
    if (!dt.isValid())
        throw EDatabaseError(QStringLiteral("Invalid date in field %1: %2").arg(fieldName, value.trimmed()));
    return value.contains(u':') ? QVariant(value) : QVariant(SqlDialect::IsoDate(dt.date()));
}

inline QString ShownDate(const TField &f)
{
    if (f.IsNull())
        return QString();
    const QString text = f.AsString();
    const QDateTime dt = SqlDialect::ParseStoredDateTime(text);
    return dt.isValid() ? dt.date().toString(QStringLiteral("dd/MM/yyyy")) : text;
}

inline void Raise(const QString &message)
{
    throw EDatabaseError(message);
}

// A numbering error inside a post is final: retrying the post would only draw further numbers.
class ENumberingError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

} // namespace StoreDataParts
