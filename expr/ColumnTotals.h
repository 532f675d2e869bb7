#pragma once
// Total takes a grid column's name. On a screen, and in a store's validation, every field is also a variable
// holding its current value, so a bare column name (as the expression window inserts it) would hand Total a
// number: a bare name that is a grid column is given as the name ({name}).
#include <QRegularExpression>
#include <QString>

#include <functional>

inline QString NameTotalColumns(QString expression, const std::function<bool(const QString &)> &isColumn)
{
    static const QRegularExpression bare(QStringLiteral("\\b(total\\s*\\(\\s*)([A-Za-z_][A-Za-z0-9_]*)(\\s*\\))"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (qsizetype from = 0;;) {
        const QRegularExpressionMatch m = bare.match(expression, from);
        if (!m.hasMatch())
            return expression;
        from = m.capturedEnd();
        if (!isColumn(m.captured(2)))
            continue;
        const QString named = m.captured(1) + u'{' + m.captured(2) + u'}' + m.captured(3);
        expression.replace(m.capturedStart(), m.capturedLength(), named);
        from = m.capturedStart() + named.size();
    }
}
