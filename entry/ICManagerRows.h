#pragma once
// Reading the design rows of the screen builder: a column missing from a row, or a value that does not convert,
// reads as empty (or as no value).
#include "foundation/uGeneralFunctions.h"
#include "platform/TQuery.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QStringList>

namespace ICManagerRows {

// A column of the current row; empty when the query has no such column.
inline QString Col(TQuery &q, const QString &name)
{
    return q.HasField(name) ? q.FieldByName(name).AsString() : QString();
}

// A yes/no column as the design rows hold it ("T", "True", "F", ...).
inline bool Flag(TQuery &q, const QString &name)
{
    return IsYesFlag(Col(q, name));
}

// A field whose value a link field reads from its look-up's row and that is not suggestive: the save writes it
// again from the look-up, so the screen shows it and takes no typing.
inline bool IsFilledFromLink(TQuery &row, const QString &mode)
{
    return mode.startsWith(QLatin1String("FROM")) && mode != QLatin1String("FROM LIST")
           && !Col(row, QStringLiteral("LinkField")).trimmed().isEmpty() && !Flag(row, QStringLiteral("Suggestive"));
}

inline bool IsT(const QString &text)
{
    return text.trimmed().toUpper() == QLatin1String("T");
}

// A number column; false when missing or not a number.
inline bool Number(TQuery &q, const QString &name, double &value)
{
    if (!q.HasField(name))
        return false;
    bool ok = false;
    value = q.FieldByName(name).AsString().trimmed().toDouble(&ok);
    return ok;
}

inline qint64 IdColumn(TQuery &q, const QString &name)
{
    double v = 0;
    return Number(q, name, v) ? qint64(v) : 0;
}

inline QStringList SplitLines(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineEnd);
}

// Lines of a properties text split at the first "=": key trimmed and lower-cased, value trimmed.
inline QList<QPair<QString, QString>> PropertyPairs(const QStringList &lines)
{
    QList<QPair<QString, QString>> pairs;
    for (const QString &line : lines) {
        const int eq = int(line.indexOf(u'='));
        if (eq >= 0)
            pairs.append({line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed()});
    }
    return pairs;
}

} // namespace ICManagerRows
